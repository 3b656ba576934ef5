/*
 * Shows the merchant's live treasury accounts and lets the user add, delete, import and export
 * them or open the report. The constructor builds the widgets and queues initti, which prepares
 * the table and loads the list. Later changes go through comptes_tresorerie, and _afficher redraws
 * from the rows held in `_comptes`. `_chargement` counts the work under way and decides whether
 * the waiting page is shown. The screen can be destroyed during a co_await, so the coroutines hold
 * a QPointer to it and test it before using members again.
 */
#include "tresorerie/gestion_compte.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "tresorerie/comptes_tresorerie.h"
#include "tresorerie/dialogues_tresorerie.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace ct = comptes_tresorerie;

GestionCompteScreen::GestionCompteScreen(QWidget* parent)
    : EcranModule(QStringLiteral("GestionCompteScreen"), QStringLiteral("Comptes de Trésorerie"), parent)
{
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuComptes"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    auto* menu = new QMenu(menuBtn);
    menu->setObjectName(QStringLiteral("menuComptesTresorerie"));
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(new Logo(32));
    ajouterAction(menuBtn);
    menu->addAction(QStringLiteral("Importer les Comptes"), this, [this] { synchroniserComptesTresorerie(); })->setObjectName(QStringLiteral("importer"));
    menu->addAction(QStringLiteral("Exporter les Comptes"), this, [this] { envoiComptes(); })->setObjectName(QStringLiteral("exporter"));
    menu->addAction(QStringLiteral("Rapport de Tresorerie"), this, [this] {
        // The sector is read at each click, so a changed preference counts without reopening the
        // screen. The match is exact, case included: "ong" would open the ordinary report.
        const QString secteur = prefs().texte(QStringLiteral("secteur"));
        const bool finances = secteur == QLatin1String("EPARGNE ET CREDIT") || secteur == QLatin1String("ONG");
        if (auto* nav = navigateurDe(this))
            nav->push(creerEcran(finances ? QStringLiteral("RapportCaisseScreenFinances") : QStringLiteral("RapportCaisseScreen")));
    })->setObjectName(QStringLiteral("rapport"));

    QVBoxLayout* c = corps();
    // Takes the first item out of the body's layout. Deleting a widget's layout item does not
    // delete the widget, and takeAt gives null on an empty layout, which delete accepts.
    delete c->takeAt(0);
    // The count line stands under the title, in the bar.
    _compteur = new QLabel(QStringLiteral("0 comptes"), titre()->parentWidget());
    _compteur->setObjectName(QStringLiteral("nombreComptes"));
    QFont petit = _compteur->font();
    petit.setPointSizeF(petit.pointSizeF() * 0.85);
    _compteur->setFont(petit);
    // The title is replaced, at its own position, by a column holding the title and the count. The
    // position must be read before removeWidget, since indexOf gives -1 afterwards.
    if (auto* barre = qobject_cast<QBoxLayout*>(titre()->parentWidget()->layout())) {
        const int place = barre->indexOf(titre());
        barre->removeWidget(titre());
        auto* colonne = new QVBoxLayout;
        colonne->setSpacing(0);
        colonne->addWidget(titre());
        colonne->addWidget(_compteur);
        barre->insertLayout(place, colonne, 1);
    } else {
        // When the bar has no box layout, the count goes into the body, above the list.
        c->addWidget(_compteur);
    }
    _pile = new QStackedWidget(this);
    auto* attente = new QWidget(_pile);
    auto* la = new QVBoxLayout(attente);
    auto* barre = new QProgressBar(attente);
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    la->addStretch(1);
    la->addWidget(barre);
    la->addWidget(new QLabel(QStringLiteral("Chargement des comptes..."), attente), 0, Qt::AlignHCenter);
    la->addStretch(1);
    auto* vide = new QWidget(_pile);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch(1);
    auto* v1 = new QLabel(QStringLiteral("Aucun compte trouvé"), vide);
    v1->setObjectName(QStringLiteral("aucunCompte"));
    lv->addWidget(v1, 0, Qt::AlignHCenter);
    lv->addWidget(new QLabel(QStringLiteral("Ajoutez votre premier compte !"), vide), 0, Qt::AlignHCenter);
    lv->addStretch(1);
    _liste = new QListWidget(_pile);
    _liste->setObjectName(QStringLiteral("listeComptes"));
    _liste->setAccessibleName(QStringLiteral("Comptes de trésorerie"));
    // The order of these three calls fixes the page numbers _afficher uses: 0 waiting, 1 no
    // account, 2 the list.
    _pile->addWidget(attente);
    _pile->addWidget(vide);
    _pile->addWidget(_liste);
    c->addWidget(_pile, 1);

    _ajouter = tresorerie::boutonFlottant(this, QStringLiteral("ajouterCompte"), QStringLiteral("Ajouter un compte"));
    connect(_ajouter, &QToolButton::clicked, this, [this] { ajouterParDialogue(); });
    _afficher();
    // Waits for the event loop, so the database work starts after construction has ended. With
    // `this` as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { initti(); });
}

// The floating button is in no layout, so it is placed again at each resize, including the one
// that comes with the first display.
void GestionCompteScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    tresorerie::placerBoutonFlottant(this, _ajouter);
}

// Prepares the table in three steps, each with its own try: a step that fails is logged and the
// next ones still run, so the list is loaded in any case.
QCoro::Task<> GestionCompteScreen::initti()
{
    // The coroutine does not keep the screen alive. `moi` turns null when the screen is destroyed,
    // and has to be tested after a co_await before any member is used.
    QPointer<GestionCompteScreen> moi(this);
    _idm = prefs().texte(QStringLiteral("idm"));
    co_await bdd().database();
    if (!moi) co_return;
    try {
        ct::supprimerDoublons();
        journal(QStringLiteral("Doublons supprimés avec succès (basés sur le champ 'compte')."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la suppression des doublons: ") + QString::fromUtf8(e.what()));
    }
    try {
        ct::creerSiAbsente(_idm);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'compte_tresorerie': ") + QString::fromUtf8(e.what()));
    }
    try {
        ct::retirerContraintes();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur reconstruction compte_tresorerie: ") + QString::fromUtf8(e.what()));
    }
    _getAccountCount();
    _ouvert = true;
    // Gives back the count the screen starts with, as nothing above raises it here. _loadComptes
    // raises it again before drawing, so from 1 it goes to 0, then 1, then 0 once the rows are
    // read, and the waiting page stays up throughout.
    --_chargement;
    co_await _loadComptes();
}

// Counts in the database, not in `_comptes`, so it does not depend on the list being loaded. If
// the query fails, `_nombre` keeps its last value and the label shows that.
void GestionCompteScreen::_getAccountCount()
{
    try {
        _nombre = ct::nombreVivants(_idm);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du comptage des comptes : ") + QString::fromUtf8(e.what()));
    }
    _compteur->setText(QString::number(_nombre) + QStringLiteral(" comptes"));
}

// Reads the rows again and redraws. If the read fails, `_comptes` keeps its former rows and these
// are shown.
QCoro::Task<> GestionCompteScreen::_loadComptes()
{
    QPointer<GestionCompteScreen> moi(this);
    ++_chargement;
    _afficher();
    co_await bdd().database();
    if (!moi) co_return;
    try {
        _comptes = ct::vivants(_idm);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement comptes: ") + QString::fromUtf8(e.what()));
    }
    // Stands after the catch so that it runs on failure too. With two loads under way the counter
    // goes from 2 to 1, and the waiting page stays until the second one ends.
    --_chargement;
    _afficher();
}

// Rebuilds the whole list from `_comptes` without reading the database. Call it after each change
// to `_comptes` or `_chargement`, otherwise the display stays behind.
void GestionCompteScreen::_afficher()
{
    // While work is under way the list is not rebuilt; the call made once the counter is back to 0
    // does it.
    if (_chargement > 0) {
        _pile->setCurrentIndex(0);
        return;
    }
    _liste->clear();
    for (const auto& l : _comptes) {
        const QString nom = texteOuVide(l.value(QStringLiteral("compte")));
        auto* it = new QListWidgetItem(_liste);
        auto* rang = new QWidget(_liste);
        auto* h = new QHBoxLayout(rang);
        h->setContentsMargins(8, 4, 8, 4);
        auto* libelle = new QLabel(nom, rang);
        h->addWidget(libelle, 1);
        // A system account gets an information button where others get the delete button. The name
        // ends up in the button's object name: an ordinary account "abc" gives "supprimer_abc".
        const bool systeme = ct::estParDefaut(nom);
        auto* b = boutonOutil(rang, systeme ? QStringLiteral("info_") + nom : QStringLiteral("supprimer_") + nom,
                              systeme ? QStringLiteral("Compte système") : QStringLiteral("Supprimer"), systeme ? QStringLiteral("info") : QStringLiteral("delete"));
        if (!systeme) poserIcone(b, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
        h->addWidget(b);
        // The handler keeps its own copy of the row, because `_comptes` can be replaced or
        // shortened while the button exists.
        const QVariantMap ligne = l;
        connect(b, &QToolButton::clicked, this, [this, ligne, systeme, nom] {
            if (systeme)
                tresorerie::informer(this, QStringLiteral("dialogueInformation"), QStringLiteral("Information"),
                                     QLatin1Char('"') + nom + QStringLiteral("\" est un compte système et ne peut pas être supprimé."));
            else
                _demanderSuppression(ligne);
        });
        // The item has no text of its own, so it needs the row widget's size to leave room for the
        // label and button.
        it->setSizeHint(rang->sizeHint());
        // The name is set for screen readers here, since the item's text is empty and the label
        // belongs to a separate widget.
        it->setData(Qt::AccessibleTextRole, nom);
        _liste->setItemWidget(it, rang);
    }
    _pile->setCurrentIndex(_comptes.isEmpty() ? 1 : 2);
}

// The row is taken by value because it must outlast the wait for the answer. Its name serves for
// the question, its id for the deletion.
QCoro::Task<> GestionCompteScreen::_demanderSuppression(QVariantMap ligne)
{
    QPointer<GestionCompteScreen> moi(this);
    const QString nom = texteOuVide(ligne.value(QStringLiteral("compte")));
    const bool oui = co_await tresorerie::confirmer(this, QStringLiteral("dialogueConfirmation"), QStringLiteral("Confirmation"),
                                                    QStringLiteral("Voulez-vous vraiment supprimer le compte \"") + nom + QStringLiteral("\" ?"),
                                                    QStringLiteral("Supprimer"));
    // `moi` is tested as well as the answer, since _deleteCompte is a member call and the screen
    // may have closed behind the dialog.
    if (!moi || !oui) co_return;
    co_await _deleteCompte(ligne.value(QStringLiteral("id")));
}

QCoro::Task<> GestionCompteScreen::ajouterParDialogue()
{
    QPointer<GestionCompteScreen> moi(this);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueNouveauCompte"));
    d->setWindowTitle(QStringLiteral("Nouveau Compte"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Nouveau Compte"), d);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Nom du compte"), d));
    auto* champ = new QLineEdit(d);
    champ->setObjectName(QStringLiteral("nomCompte"));
    champ->setAccessibleName(QStringLiteral("Nom du compte"));
    champ->setPlaceholderText(QStringLiteral("Entrez le nom du compte"));
    l->addWidget(champ);
    auto* rang = new QHBoxLayout;
    rang->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("Enregistrer"));
    rang->addWidget(annuler);
    rang->addWidget(enregistrer);
    l->addLayout(rang);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // A name made only of spaces trims to nothing, so the click has no effect and the dialog stays
    // open for correction.
    connect(enregistrer, &QPushButton::clicked, d, [d, champ] {
        if (!champ->text().trimmed().isEmpty()) d->accept();
    });
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    // `champ` is a child of the dialog: it may be read only while `garde` is set, and before
    // deleteLater.
    const QString nom = garde ? champ->text().trimmed() : QString();
    if (garde) garde->deleteLater();
    if (!moi || r != QDialog::Accepted) co_return;
    co_await _addCompte(nom);
}

// Expects a trimmed, non-empty name, which the dialog ensures.
QCoro::Task<> GestionCompteScreen::_addCompte(QString nom)
{
    QPointer<GestionCompteScreen> moi(this);
    co_await bdd().database();
    if (!moi) co_return;
    try {
        // A name that is on a row no longer live also counts as existing. Nothing was written in
        // that case, so the list is not reloaded.
        if (ct::ajouter(_idm, nom) == ct::Ajout::Existe) {
            BarreMessage::afficher(this, QStringLiteral("Ce compte existe déjà !"), BarreMessage::orange(), 4000);
            co_return;
        }
        BarreMessage::afficher(this, QStringLiteral("Compte créé avec succès !"), BarreMessage::vert(), 4000);
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le compte n'a pas été créé.")), BarreMessage::rouge(), 4000);
        co_return;
    }
    // Reloading, instead of appending to `_comptes`, puts the new account at its place in the name
    // order.
    co_await _loadComptes();
    if (moi) _getAccountCount();
}

// Drops the row from memory instead of reloading, so the list changes at once without going
// through the waiting page.
QCoro::Task<> GestionCompteScreen::_deleteCompte(QVariant id)
{
    QPointer<GestionCompteScreen> moi(this);
    co_await bdd().database();
    if (!moi) co_return;
    try {
        // The database comes first: if it throws, the lines below are skipped and the account
        // stays in the list.
        ct::supprimer(id);
        // remove_if moves the kept rows forward in their order and erase cuts the rest: with ids
        // 4, 7 and 9, deleting 7 leaves 4 and 9.
        _comptes.erase(std::remove_if(_comptes.begin(), _comptes.end(), [&](const QVariantMap& l) { return l.value(QStringLiteral("id")) == id; }),
                       _comptes.end());
        _afficher();
        BarreMessage::afficher(this, QStringLiteral("Compte supprimé avec succès"), BarreMessage::vert(), 4000);
        _getAccountCount();
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le compte n'a pas été supprimé.")), BarreMessage::rouge(), 4000);
    }
}

// Sends the accounts with the waiting page up. A refusal by the server comes back as text, other
// failures as exceptions; success shows no message.
QCoro::Task<> GestionCompteScreen::envoiComptes()
{
    QPointer<GestionCompteScreen> moi(this);
    const QString idm = prefs().texte(QStringLiteral("idm"));
    ++_chargement;
    _afficher();
    try {
        const QString refus = co_await ct::envoyer(idm);
        if (moi && !refus.isEmpty()) BarreMessage::afficher(this, refus, BarreMessage::rouge(), 4000);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les comptes n'ont pas été envoyés.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur envoi comptes: ") + QString::fromUtf8(e.what()));
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur Exception"), BarreMessage::rouge(), 4000);
    }
    // Reached after success and after either catch, so the counter raised above comes down on each
    // path while the screen exists.
    if (!moi) co_return;
    --_chargement;
    _afficher();
}

QCoro::Task<> GestionCompteScreen::synchroniserComptesTresorerie()
{
    QPointer<GestionCompteScreen> moi(this);
    const QString idm = prefs().texte(QStringLiteral("idm"));
    // Without a merchant id nothing is requested, and the counter has not been raised yet, so
    // returning here leaves the display as it was.
    if (idm.isEmpty()) {
        journal(QStringLiteral("Erreur : ID utilisateur manquant !"));
        co_return;
    }
    ++_chargement;
    _afficher();
    // Together they tell three endings apart: `echec` for an exception, `recu` for a list
    // received, neither when the server had nothing to give.
    bool recu = false, echec = false;
    try {
        recu = co_await ct::recevoir(idm);
    } catch (const SqliteErreur& e) {
        echec = true;
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les comptes reçus n'ont pas été enregistrés.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& e) {
        echec = true;
        const QString texte = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur lors de la synchronisation des comptes : ") + texte);
        // Only the text "Erreur serveur" is shown to the user; other errors, such as a network
        // failure, go to the journal alone.
        if (moi && texte == QLatin1String("Erreur serveur")) BarreMessage::afficher(this, texte, BarreMessage::rouge(), 4000);
    }
    if (!moi) co_return;
    // Must come before _loadComptes, which raises and lowers the counter itself: left at 1, it
    // would go to 2 and back to 1, and the waiting page would never leave.
    --_chargement;
    if (!echec) {
        BarreMessage::afficher(this, recu ? QStringLiteral("Synchronisation des comptes terminée avec succès !") : QStringLiteral("Aucune donnée de comptes à synchroniser."),
                               recu ? BarreMessage::vert() : BarreMessage::neutre(), 4000);
        if (recu) {
            // _loadComptes filters on `_idm`, while the import used the id read on entry; reading
            // the preference again brings the list in line with the current merchant.
            _idm = prefs().texte(QStringLiteral("idm"));
            co_await _loadComptes();
            co_return;
        }
    }
    // Reached after a failure or when nothing was received: no reload follows, so this call is
    // what takes the waiting page away.
    _afficher();
}
}
