/*
 * Builds the update's two modal dialogs and lets a coroutine wait for one to end. Both get their
 * frame from dialogue(), which hands back an empty body and button row for the caller to fill
 * before opening. The confirmation goes through attendreDialogue() and turns the outcome into a
 * yes or no, while the notice after an update is opened and left to itself.
 */
#include "maj/update_dialogues.h"
#include "components/icone.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt::maj {

namespace {
// The label takes the spare width, so long text wraps beside the icon, which stays level with the
// first line.
QLabel* ligne(QVBoxLayout* colonne, const QString& texte, const QString& nomIcone = {}, const char* couleur = nullptr)
{
    auto* rangee = new QHBoxLayout;
    if (!nomIcone.isEmpty())
        rangee->addWidget(etiquetteIcone(nomIcone, 20, couleur ? QColor(QLatin1String(couleur)) : QColor()), 0, Qt::AlignTop);
    auto* t = new QLabel(texte);
    t->setWordWrap(true);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rangee->addWidget(t, 1);
    colonne->addLayout(rangee);
    return t;
}

// A modal dialog with a title line, a scrollable body and a row of buttons.
QDialog* dialogue(QWidget* parent, const QString& nom, const QString& iconeTitre, const char* couleurTitre,
                  const QString& titre, QVBoxLayout*& corps, QHBoxLayout*& boutons)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setModal(true);
    // The dialog frees itself once closed, so callers must not use the pointer after that. Its
    // parent may also destroy it earlier, together with the window.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* racine = new QVBoxLayout(d);
    auto* entete = new QHBoxLayout;
    if (!iconeTitre.isEmpty())
        entete->addWidget(etiquetteIcone(iconeTitre, 24, couleurTitre ? QColor(QLatin1String(couleurTitre)) : QColor()));
    auto* t = new QLabel(titre);
    t->setObjectName(QStringLiteral("titreDialogue"));
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    t->setFont(f);
    t->setWordWrap(true);
    entete->addWidget(t, 1);
    racine->addLayout(entete);

    auto* zone = new QScrollArea;
    // The content follows the width of the scroll area, so wrapped lines break instead of
    // scrolling sideways.
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    corps = new QVBoxLayout(contenu);
    corps->setContentsMargins(0, 0, 0, 0);
    zone->setWidget(contenu);
    racine->addWidget(zone, 1);

    boutons = new QHBoxLayout;
    boutons->addStretch(1);
    racine->addLayout(boutons);
    return d;
}

QPushButton* bouton(QHBoxLayout* rangee, const QString& nom, const QString& texte)
{
    auto* b = new QPushButton(texte);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    rangee->addWidget(b);
    return b;
}

// Version 2.4.0, build 57, gives "Version 2.4.0 (build 57)"; the size follows when it is not
// empty.
QString ligneVersion(const VersionDistante& v)
{
    QString s = QStringLiteral("Version ") + v.version + QStringLiteral(" (build ") + QString::number(v.build) + ')';
    if (!v.tailleLisible().isEmpty()) s += QStringLiteral(" · ") + v.tailleLisible();
    return s;
}
}

// Both connections are made before open(), so an early end is not missed. relais is their context
// object: it is destroyed when the coroutine finishes and the connections go with it, so the
// lambdas cannot touch locals that no longer exist.
QCoro::Task<int> attendreDialogue(QDialog* d)
{
    RelaisFin relais;
    int resultat = QDialog::Rejected;
    QObject::connect(d, &QDialog::finished, &relais, [&resultat, &relais](int r) {
        resultat = r;
        relais.finir();
    });
    // A dialog destroyed without finished still wakes the wait, and resultat keeps its starting
    // value, Rejected. Without this line the coroutine would stay suspended.
    QObject::connect(d, &QObject::destroyed, &relais, [&relais] { relais.finir(); });
    d->open();
    co_await qCoro(&relais, &RelaisFin::fini);
    co_return resultat;
}

// v is taken by value so that the coroutine's frame holds its own copy across the wait. A hidden
// screen gets no dialog and counts as a refusal.
QCoro::Task<bool> confirmerInstallation(QPointer<QWidget> ecran, VersionDistante v)
{
    if (!ecran || !ecran->isVisible()) co_return false;
    QVBoxLayout* corps = nullptr;
    QHBoxLayout* boutons = nullptr;
    QDialog* d = dialogue(ecran->window(), QStringLiteral("DialogueInstallerMaj"), {}, nullptr,
                          QStringLiteral("Installer la mise à jour maintenant ?"), corps, boutons);
    ligne(corps, ligneVersion(v));
    ligne(corps, QStringLiteral("Le téléchargement se fait en arrière-plan : vous pouvez continuer à travailler pendant ce temps."));
    ligne(corps,
          QStringLiteral("À la fin, ZOLT se fermera quelques secondes pour installer la nouvelle version, puis se rouvrira. "
                         "Terminez et enregistrez vos opérations en cours."),
          QStringLiteral("warning"), rouge);
    ligne(corps, QStringLiteral("Toutes vos données restent en place : ventes, stock, clients et réglages ne sont pas touchés."),
          QStringLiteral("verified_user"), vert);
    corps->addStretch(1);
    auto* plusTard = bouton(boutons, QStringLiteral("boutonPlusTard"), QStringLiteral("Plus tard"));
    auto* oui = bouton(boutons, QStringLiteral("boutonTelechargerInstaller"), QStringLiteral("Télécharger et installer"));
    poserIcone(oui, QStringLiteral("file_download"));
    oui->setDefault(true);
    QObject::connect(plusTard, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, d, &QDialog::accept);
    const int r = co_await attendreDialogue(d);
    // The dialog belongs to the window, not to ecran, so the screen may vanish while it is open;
    // an acceptance then yields false.
    co_return r == QDialog::Accepted && ecran;
}

// ecran must not be null, as its window is read at once. open() returns immediately, and the
// dialog then lives on until it is closed.
void montrerMajInstallee(QWidget* ecran, const QString& version, const QString& build)
{
    QVBoxLayout* corps = nullptr;
    QHBoxLayout* boutons = nullptr;
    QDialog* d = dialogue(ecran->window(), QStringLiteral("DialogueMajInstallee"), QStringLiteral("check_circle"), vert,
                          QStringLiteral("Mise à jour installée"), corps, boutons);
    ligne(corps, QStringLiteral("ZOLT est maintenant en version ") + version + QStringLiteral(" (build ") + build + QStringLiteral(")."));
    ligne(corps, QStringLiteral("Vos données sont intactes : ventes, stock, clients et réglages ont été conservés."),
          QStringLiteral("verified_user"), vert);
    ligne(corps, QStringLiteral("Pour appliquer pleinement la mise à jour, redémarrez l'appareil dès que possible."),
          QStringLiteral("restart_alt"));
    corps->addStretch(1);
    auto* compris = bouton(boutons, QStringLiteral("boutonCompris"), QStringLiteral("Compris"));
    compris->setDefault(true);
    QObject::connect(compris, &QPushButton::clicked, d, &QDialog::accept);
    d->open();
}
}
