/*
 * Builds the widgets, menu and dialogs that the school screens have in common, and adds two
 * helpers for their data. The widgets are plain heap objects handed back to the caller, owned by
 * the parent passed in or by the layout that later takes them. The dialogs delete themselves when
 * closed, so a caller that may outlive one needs a guarded pointer to it. Nothing here blocks: a
 * dialog answers through its signals or a callback. The upload helper is a coroutine whose
 * failures are thrown as ErreurEcole and reach the caller when it awaits the task.
 */
#include "ecole/outils_ecrans_ecole.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "components/ecran_module.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/ecole_data_service.h"
#include "plateforme/horloge.h"
#include "services/texte_valeur.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// The field is created without a parent, so it belongs to nobody until the caller adds it to a bar
// or a layout.
QLineEdit* champRechercheEcole(const QString& indication)
{
    auto* e = new QLineEdit;
    e->setObjectName(QStringLiteral("champRecherche"));
    e->setPlaceholderText(indication);
    e->setAccessibleName(indication);
    effacementNomme(e, QStringLiteral("Effacer la recherche"));
    e->setMinimumWidth(120);
    e->setMaximumWidth(320);
    e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    e->setStyleSheet(QStringLiteral("QLineEdit{background:white;color:black;border-radius:4px;padding:4px;}"));
    return e;
}

void retourAuTableauDeBord(EcranModule* ecran)
{
    if (auto* retourBtn = ecran->findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Cuts whatever the button already triggers on this screen; without it a click would run
        // the former way back as well as the new one. Calling the function twice still leaves one
        // connection, since the lambda below is also tied to the screen.
        QObject::disconnect(retourBtn, nullptr, ecran, nullptr);
        QObject::connect(retourBtn, &QToolButton::clicked, ecran, [ecran] { allerAccueil(ecran); });
    }
}

void menuSynchroEcole(EcranModule* ecran, const QString& nomMenu, const QString& pluriel)
{
    auto* menuBtn = boutonOutil(nullptr, nomMenu, QStringLiteral("Menu"), QStringLiteral("more_vert"));
    // QToolButton::setMenu does not take ownership, so the button is made the menu's parent and
    // the two are destroyed together.
    auto* menu = new QMenu(menuBtn);
    // The entries follow this order, import (1) first; the number doubles as the tab handed to the
    // screen that opens.
    for (int onglet : {1, 0}) {
        QAction* a = menu->addAction((onglet == 1 ? QStringLiteral("Importer les ") : QStringLiteral("Exporter les ")) + pluriel);
        a->setObjectName(onglet == 1 ? QStringLiteral("Importer") : QStringLiteral("Exporter"));
        QObject::connect(a, &QAction::triggered, ecran, [ecran, onglet] {
            QVariantMap arguments;
            arguments.insert(QStringLiteral("onglet"), onglet);
            // The navigator is looked up at the click, not when the menu is built; without one the
            // click does nothing.
            if (auto* nav = navigateurDe(ecran)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), arguments));
        });
    }
    menuBtn->setMenu(menu);
    menuBtn->setPopupMode(QToolButton::InstantPopup);
    ecran->ajouterAction(menuBtn);
}

QListView* vueCartesEcole(QAbstractItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent)
{
    auto* v = new QListView(parent);
    v->setObjectName(nom);
    v->setAccessibleName(nomAccessible);
    // The view does not take ownership of the model, which needs an owner of its own.
    v->setModel(modele);
    v->setSpacing(4);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(true);
    // With this policy the view shows no menu itself: it emits customContextMenuRequested, and the
    // caller connects to it.
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    return v;
}

QPushButton* boutonEcole(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    return b;
}

QProgressBar* barreAttenteEcole(const QString& nom, QWidget* parent, int hauteur)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(nom);
    // An empty range, minimum equal to maximum, makes Qt draw a running bar instead of a
    // percentage.
    b->setRange(0, 0);
    b->setMaximumHeight(hauteur);
    b->setTextVisible(false);
    return b;
}

QPushButton* boutonAjoutEcole(const QString& libelle, QWidget* parent)
{
    auto* plus = boutonEcole(QStringLiteral("+"), QStringLiteral("boutonAjouter"), parent);
    // Replaces the "+" that boutonEcole gave as accessible name, which would tell a screen reader
    // nothing.
    plus->setAccessibleName(libelle);
    plus->setToolTip(libelle);
    plus->setFixedSize(56, 56);
    // The radius is half of the fixed 56-pixel side, which makes the square a circle; change the
    // two together.
    plus->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;border-radius:28px;font-size:26px;}"));
    return plus;
}

// `oui` must point to a real variable, as it is written without a test. The button it receives has
// no action yet: the caller connects it, then opens the dialog. It is a child of the dialog and
// dies with it.
QDialog* dialogueSuppressionEcole(QWidget* parent, const QString& question, QPushButton** oui)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("confirmationSuppression"));
    d->setWindowTitle(QStringLiteral("Confirmer la suppression"));
    d->setAccessibleName(d->windowTitle());
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(d->windowTitle(), d);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    auto* texte = new QLabel(question, d);
    texte->setObjectName(QStringLiteral("questionSuppression"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"), d);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    *oui = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("boutonConfirmerSuppression"), d);
    (*oui)->setStyleSheet(QStringLiteral("QPushButton{background:#c62828;color:white;padding:6px 14px;}"));
    boutons->addWidget(annuler);
    boutons->addWidget(*oui);
    l->addLayout(boutons);
    return d;
}

QDialog* dialogueQuestionEcole(QWidget* parent, const QString& nom, const QString& titre, const QString& question, const QString& non,
                               const QString& oui, bool ouiRouge)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    auto* l = new QVBoxLayout(d);
    auto* entete = new QLabel(titre, d);
    QFont f = entete->font();
    f.setBold(true);
    entete->setFont(f);
    l->addWidget(entete);
    auto* texte = new QLabel(question, d);
    texte->setObjectName(QStringLiteral("questionDialogue"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* bNon = boutonEcole(non, QStringLiteral("boutonNon"), d);
    auto* bOui = boutonEcole(oui, QStringLiteral("boutonOui"), d);
    if (ouiRouge) bOui->setStyleSheet(QStringLiteral("QPushButton{background:#c62828;color:white;padding:6px 14px;}"));
    QObject::connect(bNon, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(bOui, &QPushButton::clicked, d, &QDialog::accept);
    boutons->addWidget(bNon);
    boutons->addWidget(bOui);
    l->addLayout(boutons);
    // open() returns at once, so the caller still has time to connect to accepted or rejected on
    // the returned dialog before the user can answer.
    d->open();
    return d;
}

void choisirDateEcole(QWidget* parent, QDate depart, QDate premier, const std::function<void(QDate)>& choisi)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("choixDate"));
    d->setWindowTitle(QStringLiteral("Date"));
    auto* l = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setLocale(QLocale(QLocale::French));
    cal->setDateRange(premier, QDate(2100, 1, 1));
    if (!depart.isValid()) depart = Horloge::maintenant().date();
    cal->setSelectedDate(depart);
    // The signal comes from a double click or Enter; merely selecting a day does not send it.
    // Closing the calendar any other way leaves `choisi` uncalled.
    QObject::connect(cal, &QCalendarWidget::activated, d, [d, choisi](const QDate& j) {
        // Closing first means `choisi` may open another dialog without this one in front. The
        // deletion is deferred to the event loop, so the captured callback is still alive on the
        // next line.
        d->accept();
        choisi(j);
    });
    l->addWidget(cal);
    d->open();
}

QStringList nomsAnneesDecroissants(const Lignes& annees)
{
    QStringList noms;
    for (const auto& a : annees)
        if (const QString n = texteOuVide(a.value(QStringLiteral("nom"))); !n.isEmpty() && !noms.contains(n)) noms << n;
    // The order is that of text, not of numbers: it suits names of one shape. Rows "2022-2023",
    // "", "2023-2024", "2022-2023" give "2023-2024", "2022-2023".
    std::sort(noms.begin(), noms.end(), std::greater<QString>());
    return noms;
}

// The parameters are taken by value because the coroutine outlives the call expression: a
// reference could dangle once it is suspended on the request.
QCoro::Task<> envoyerLignesEcole(QString script, QString cle, QJsonArray lignes, QString idm, QString idsuc)
{
    if (lignes.isEmpty()) throw ErreurEcole(QStringLiteral("Aucune donnée à synchroniser !"));
    // The rows travel as one form field holding a compact JSON array, next to the two identifiers.
    const ChampsFormulaire c = champsDe(cle, QString::fromUtf8(QJsonDocument(lignes).toJson(QJsonDocument::Compact)), "idm", idm, "idsuc", idsuc);
    const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/") + script, c, std::chrono::seconds(10));
    // The checks go from the outside in: no usable answer, then a status other than 200, then a
    // body that does not report success. The last one gives the server's message if the body was
    // readable JSON, otherwise the parsing error.
    if (!r.ok) throw ErreurEcole(r.erreur);
    if (r.statutHttp != 200) throw ErreurEcole(QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp));
    if (!r.succes()) throw ErreurEcole(r.jsonValide ? r.message() : r.erreurJson);
}
}
