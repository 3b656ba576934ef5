/*
 * Builds the widgets and dialogs that transport screens share, so that they look and answer alike.
 * The bar's back arrow goes through remplacerParAccueil, which swaps the calling screen for the
 * home by way of its navigator. The period dialog blocks until it is answered, while the
 * print-format dialog is a coroutine awaited by its caller, so its dialog is held through a
 * guarded pointer. Nothing is kept here between calls: choices come back as return values or
 * through the callback.
 */
#include "transport/outils_ecrans_transport.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/barre_message.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/logo_telechargement.h"
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::transport {

// One string serves as object name, spoken name and tooltip, so changing it also changes what a
// lookup by name finds.
QToolButton* boutonOutil(QWidget* parent, const QString& nom, const QString& icone, const QColor& couleur)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setAccessibleName(nom);
    b->setToolTip(nom);
    b->setAutoRaise(true);
    poserIcone(b, icone, couleur);
    return b;
}

void remplacerParAccueil(QWidget* ecran)
{
    // Without a navigator around the screen nothing happens. The home replaces the screen instead
    // of being stacked on it.
    if (auto* nav = navigateurDe(ecran)) nav->replaceScreen(ecran, creerEcran(QStringLiteral("TransportLogistiqueDashboard")));
}

QHBoxLayout* barreRetourAccueil(QWidget* ecran, const QString& titre)
{
    auto* barre = new QWidget(ecran);
    barre->setObjectName(QStringLiteral("barreTransport"));
    // Lets a plain QWidget paint the background given by its style sheet.
    barre->setAttribute(Qt::WA_StyledBackground);
    barre->setStyleSheet(QStringLiteral("#barreTransport{background:#0D47A1;} QLabel{color:white;font-size:18px;font-weight:bold;}"));
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(8, 6, 8, 6);
    auto* retour = boutonOutil(barre, QStringLiteral("Retour"), QStringLiteral("arrow_back"), Qt::white);
    QObject::connect(retour, &QToolButton::clicked, ecran, [ecran] { remplacerParAccueil(ecran); });
    lb->addWidget(retour);
    auto* t = new QLabel(titre, barre);
    t->setObjectName(QStringLiteral("titreTransport"));
    lb->addWidget(t, 1);
    // The bar is placed only when the screen already has a QVBoxLayout, so the caller sets that
    // layout first. Callers reach the bar itself through the returned row's parentWidget().
    if (auto* l = qobject_cast<QVBoxLayout*>(ecran->layout())) l->addWidget(barre);
    return lb;
}

QWidget* pageAttente(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* l = new QVBoxLayout(page);
    auto* b = new QProgressBar(page);
    // An empty range turns the progress bar into a moving busy indicator.
    b->setRange(0, 0);
    b->setMaximumWidth(200);
    l->addWidget(b, 0, Qt::AlignCenter);
    return page;
}

std::optional<QPair<QDate, QDate>> demanderPeriode(QWidget* parent, const QString& titre, const QDate& debut, const QDate& fin, const QDate& dernier)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("dialoguePeriode"));
    d.setWindowTitle(titre);
    auto* f = new QFormLayout(&d);
    auto* du = new QDateEdit(debut, &d);
    auto* au = new QDateEdit(fin, &d);
    for (auto* e : {du, au}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // The range also clamps the starting values: a first day in 2019 shows as 01/01/2020.
        e->setDateRange(QDate(2020, 1, 1), dernier);
    }
    du->setAccessibleName(QStringLiteral("Du"));
    au->setAccessibleName(QStringLiteral("Au"));
    f->addRow(QStringLiteral("Du"), du);
    f->addRow(QStringLiteral("Au"), au);
    auto* b = new QDialogButtonBox(&d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    b->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    f->addRow(b);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // The two fields are not tied together, so the days are sorted here: Du 20/03 with Au 05/03
    // gives 05/03 to 20/03.
    return qMakePair(qMin(du->date(), au->date()), qMax(du->date(), au->date()));
}

QCoro::Task<bool> dialogueFormatImpression(QWidget* parent, QString formatActuel, QString libelleRouleau, std::function<void(const QString&)> choisi)
{
    // The parent owns the dialog and may be destroyed during the wait; the guarded pointer then
    // reads null instead of dangling.
    QPointer<QDialog> d = new QDialog(parent);
    d->setObjectName(QStringLiteral("dialogueFormat"));
    d->setWindowTitle(QStringLiteral("Format d'impression"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Format d'impression"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
    l->addWidget(titre);
    auto* thermique = new QRadioButton(libelleRouleau, d);
    thermique->setObjectName(QStringLiteral("formatThermique"));
    auto* a4 = new QRadioButton(QStringLiteral("Format A4"), d);
    a4->setObjectName(QStringLiteral("formatA4"));
    (formatActuel == QLatin1String("thermique") ? thermique : a4)->setChecked(true);
    // Connected after the initial check, so opening the dialog reports no choice. Switching
    // toggles both buttons; testing b keeps the one being turned on, which gives one call per
    // choice.
    QObject::connect(thermique, &QRadioButton::toggled, d, [choisi](bool b) { if (b) choisi(QStringLiteral("thermique")); });
    QObject::connect(a4, &QRadioButton::toggled, d, [choisi](bool b) { if (b) choisi(QStringLiteral("a4")); });
    l->addWidget(thermique);
    l->addWidget(a4);
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    boutons->addButton(QStringLiteral("Imprimer"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("Imprimer"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    const int r = co_await executerDialogue(d);
    if (d) d->deleteLater();
    co_return r == QDialog::Accepted;
}

void partagerTexte(QWidget* ecran, const QString& texte, const QString& sujet)
{
    // The file list goes empty: this share carries text and a subject.
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::partage), QStringLiteral("partager"),
                                                      QCborMap{{QStringLiteral("fichiers"), QCborArray{}}, {QStringLiteral("texte"), texte},
                                                               {QStringLiteral("sujet"), sujet}});
    // The channel's code stands in when it gives no message, so the notice still carries a reason.
    if (!r.ok) BarreMessage::afficher(ecran, QStringLiteral("Partage impossible : ") + (r.message.isEmpty() ? r.code : r.message), BarreMessage::rouge());
}
}
