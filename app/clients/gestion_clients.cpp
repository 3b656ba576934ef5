/*
 * Builds the customer screen: a title bar with search, a page area, a floating add button, and the
 * dialogs and sheets opened from them. Widgets never hold the customers themselves: clicks and
 * typed text go to the GestionClientsState object, and its change signal leads back to
 * redessiner(), which refreshes the menu, the rows and the visible page. A card's menu and buttons
 * reach the matching action by a string key, and each action works on a copy of the row taken when
 * the card was used. Database work runs in coroutines, so code after a wait first checks through a
 * QPointer that the screen or sheet still exists. The constructor must connect the signals before
 * it starts the first load.
 */
#include "clients/gestion_clients.h"
#include "components/bandeau_ecran.h"
#include "components/registre_ecrans.h"
#include "clients/abonnement.h"
#include "clients/paiement_abonne.h"
#include "clients/fidelite_client_screen.h"
#include "clients/fidelite_historique.h"
#include "clients/fidelite_rapports.h"
#include "clients/rapport_ca_clients.h"
#include "clients/rapport_clients_listes.h"
#include "clients/client_ajustement.h"
#include "clients/client_bon_paiement.h"
#include "clients/client_carte.h"
#include "clients/client_formulaire.h"
#include "clients/credit_factures_screen.h"
#include "clients/journaliers.h"
#include "clients/gestion_clients_state.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/ecran_module.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/vue_web.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "services/credit_service.h"
#include "services/echec_base.h"
#include "synchronisation/sync_stats_screen.h"
#include <QCborMap>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace ecran_clients {
const QString bleuFonce = QStringLiteral("#002060");

// The text doubles as the accessible name, while nom is the object name by which the button can be
// found. The parent owns the button.
QPushButton* boutonDialogue(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    return b;
}
}

GestionClients::GestionClients(QWidget* parent) : QWidget(parent), _etat(new GestionClientsState(this))
{
    setObjectName(QStringLiteral("GestionClients"));
    // The change and message signals are connected only further down, so nothing emitted during
    // this call would reach the screen. The redessiner() call at the end of the constructor reads
    // the state directly instead.
    _etat->_loadPrefs();
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // Title bar: back, the search as title, the logo, refresh and the screen menu.
    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("barreClients"));
    barre->setAttribute(Qt::WA_StyledBackground);
    // The background is tied to the bar's own object name, so the children do not turn blue as
    // well; the QToolButton rule is meant to cascade to the buttons inside.
    barre->setStyleSheet(QStringLiteral("#barreClients{background:%1;} QToolButton{color:white;}").arg(ecran_clients::bleuFonce));
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(8, 6, 8, 6);
    auto* retourBtn = boutonOutil(barre, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    poserIcone(retourBtn, QStringLiteral("arrow_back"), Qt::white);
    connect(retourBtn, &QToolButton::clicked, this, [this] { retour(); });
    lb->addWidget(retourBtn);
    _recherche = new QLineEdit(barre);
    _recherche->setObjectName(QStringLiteral("rechercheClient"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher Client..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher Client"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    _recherche->setStyleSheet(QStringLiteral("QLineEdit{background:white;border-radius:6px;padding:6px 8px;font-size:14px;}"));
    _recherche->setMaximumWidth(520);
    lb->addWidget(_recherche, 1);
    lb->addStretch();
    lb->addWidget(new Logo(35, barre));
    auto* actualiser = boutonOutil(barre, QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    poserIcone(actualiser, QStringLiteral("refresh"), Qt::white);
    connect(actualiser, &QToolButton::clicked, this, [this] { _etat->_fetchClients(); });
    lb->addWidget(actualiser);
    _menuBouton = boutonOutil(barre, QStringLiteral("menuClients"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    poserIcone(_menuBouton, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(_menuBouton);
    ouvrirMenuAuClic(_menuBouton);
    lb->addWidget(_menuBouton);
    racine->addWidget(barre);
    // The text goes to the state and not to the list view, which shows only what the state puts in
    // clientsAffiches.
    connect(_recherche, &QLineEdit::textChanged, _etat, &GestionClientsState::setRecherche);

    // The order of the addWidget() calls below is fixed: 0 is the loading page, 1 the list and 2
    // the empty page. redessiner() selects them by these numbers, so a page inserted between them
    // would shift its choices.
    _corps = new QStackedWidget(this);
    auto* chargement = new QWidget(_corps);
    auto* lc = new QVBoxLayout(chargement);
    auto* attente = new QProgressBar(chargement);
    attente->setObjectName(QStringLiteral("chargement"));
    // A range from 0 to 0 turns the bar into a busy indicator without a percentage.
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    attente->setMaximumWidth(180);
    attente->setAccessibleName(QStringLiteral("Chargement"));
    lc->addWidget(attente, 0, Qt::AlignCenter);
    _corps->addWidget(chargement);

    _modele = new ClientsModele(this);
    _delegue = new ClientCarteDelegue(*_etat, this);
    _liste = new QListView(_corps);
    _liste->setObjectName(QStringLiteral("listeClients"));
    _liste->setAccessibleName(QStringLiteral("Clients"));
    _liste->setModel(_modele);
    _liste->setItemDelegate(_delegue);
    _delegue->setVue(_liste);
    _liste->setFrameShape(QFrame::NoFrame);
    // By default the list scrolls a whole item at a time, which would make it jump from card to
    // card.
    _liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _liste->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking, the viewport receives mouse moves only while a button is held down, so
    // nothing could follow a mere hover.
    _liste->setMouseTracking(true);
    // A long list is laid out in slices, so that the first cards show at once.
    _liste->setLayoutMode(QListView::Batched);
    // Rows laid out per pass: 1000 customers take five passes, with the event loop running between
    // them.
    _liste->setBatchSize(200);
    // The style's own selection highlight is made transparent, so a selected card keeps the look
    // its delegate gives it.
    _liste->setStyleSheet(QStringLiteral("QListView{background:#f4f6fa;} QListView::item:selected{background:transparent;}"));
    _liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is watched rather than the list, because its width is what the cards really
    // get; eventFilter() handles its resizes.
    _liste->viewport()->installEventFilter(this);
    _corps->addWidget(_liste);

    // Empty: a people icon and "Aucun client" at about a third of the height.
    auto* vide = new QWidget(_corps);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch(35);
    lv->addWidget(pageVide(QStringLiteral("people"), QStringLiteral("Aucun client"), QStringLiteral("aucunClient"), vide));
    lv->addStretch(65);
    _corps->addWidget(vide);
    racine->addWidget(_corps, 1);

    // The button is a child of the screen but belongs to no layout, so that it floats over the
    // list. placerBoutonAjout() positions it, and raise() keeps it above the page area.
    _ajouter = new QPushButton(this);
    _ajouter->setObjectName(QStringLiteral("ajouterClient"));
    _ajouter->setAccessibleName(QStringLiteral("Ajouter un Client"));
    _ajouter->setToolTip(QStringLiteral("Ajouter un Client"));
    poserIcone(_ajouter, QStringLiteral("add"), Qt::white);
    _ajouter->setIconSize(QSize(28, 28));
    _ajouter->setFixedSize(56, 56);
    // The radius is half of the fixed 56 pixel side, which makes the button a circle; change both
    // together.
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:28px;}").arg(ecran_clients::bleuFonce));
    connect(_ajouter, &QPushButton::clicked, this, [this] { _showAddClientModal(); });
    _ajouter->raise();

    // The pickup countdowns follow the clock.
    _horloge = new QTimer(this);
    _horloge->setInterval(1000);
    // This only repaints the viewport: no customer is read again and no card is laid out again.
    // update() has several overloads, and qOverload<> picks the one without arguments.
    connect(_horloge, &QTimer::timeout, _liste->viewport(), qOverload<>(&QWidget::update));
    _horloge->start();

    // popup() returns at once, so the menu has to outlive this handler; it deletes itself when it
    // closes.
    connect(_delegue, &ClientCarteDelegue::menuDemande, this, [this](const QVariantMap& c, const QPoint& ou) {
        QMenu* m = menuCarte(c);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(ou);
    });
    // The same debts page serves two ways in: false here, true from the "Payer" button.
    connect(_delegue, &ClientCarteDelegue::facturesDemandees, this, [this](const QVariantMap& c) { _ouvrirEncaissement(c, false); });
    connect(_delegue, &ClientCarteDelegue::boutonDette, this, [this](const QVariantMap& c, const QString& bouton) {
        // Total less what was paid: a montant of 100 with a montant_paye of 40 gives 60. Only
        // "Ajuster" uses it; the two other buttons work from the row.
        const double dette = GestionClientsState::_d(c.value(QStringLiteral("montant"))) - GestionClientsState::_d(c.value(QStringLiteral("montant_paye")));
        if (bouton == QLatin1String("Payer"))
            _ouvrirEncaissement(c, true);
        else if (bouton == QStringLiteral("Clôturer"))
            _confirmerAnnulation(c);
        else if (bouton == QLatin1String("Ajuster"))
            _ouvrirAjuster(c, dette);
    });
    connect(_etat, &GestionClientsState::bonDePaiement, this, [this](const QString& client, double total, double paye, double reste) {
        _openPrintDialog1(this, client, total, paye, reste);
    });
    connect(_etat, &GestionClientsState::change, this, [this] { redessiner(); });
    connect(_etat, &GestionClientsState::message, this, [this](const QString& t, const QColor& fond, GestionClientsState::Genre g) {
        BarreMessage::afficher(this, t, fond, g == GestionClientsState::Genre::Toast ? 2500 : 4000);
    });
    // The first drawing gives the screen its menu and its starting page before any data is there.
    // initState() comes last, so that whatever it emits finds its slots connected.
    redessiner();
    _etat->initState();
}

ClientFormulaire* GestionClients::formulaire() const { return _formulaire; }

void GestionClients::retour()
{
    // The main dashboard takes this screen's place, whatever opened it.
    auto* nav = navigateurDe(this);
    // Outside a navigator there is nothing to go back to, and the click has no effect.
    if (!nav) return;
    // When no dashboard is available, the screen is popped and the one beneath it shows again.
    if (QWidget* accueil = nouvelAccueil())
        nav->replaceScreen(this, accueil);
    else
        nav->pop();
}

// Which entries appear depends on the settings at the moment of building. redessiner() rebuilds
// the menu when the role, the sector or the loyalty setting changes; an entry that depended on
// another setting would have to be added to its signature, or the menu would go stale.
QMenu* GestionClients::construireMenuEcran(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menuEcranClients"));
    // valeur becomes the action's object name and libelle the visible text. With this screen as
    // context, the action is disconnected when the screen is destroyed.
    auto entree = [this, menu](const QString& valeur, const QString& libelle, auto action) {
        QAction* a = menu->addAction(libelle);
        a->setObjectName(valeur);
        connect(a, &QAction::triggered, this, action);
    };
    // Import and export open the same page; only the number passed to it differs.
    entree(QStringLiteral("Importer"), QStringLiteral("Importer les Clients"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(1));
    });
    entree(QStringLiteral("Exporter"), QStringLiteral("Exporter les Clients"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(0));
    });
    // The reports work on the customers loaded here; the loyalty and turnover reports show
    // the screen's loading state while they run.
    const auto chargement = [moi = QPointer<GestionClients>(this)](bool oui) {
        // A report can end after the screen is gone, hence the weak pointer. The flag is set
        // straight on the state, so change() must be emitted by hand for redessiner() to switch to
        // the loading page, and again to leave it.
        if (!moi) return;
        moi->_etat->loading = oui;
        emit moi->_etat->change();
    };
    const auto& r = _etat->reglages;
    // The list reports receive clients, not the clientsAffiches shown on screen, and read it when
    // the entry is clicked, not when the menu is built.
    entree(QStringLiteral("Clients Liste"), QStringLiteral("Liste des Clients"), [this] { RapportsClients::de(this).listeClients(_etat->clients); });
    entree(QStringLiteral("Fidelite"), QStringLiteral("Points de Fidélité Clients"), [this] { ouvrirFideliteClientScreen(this); });
    if (r.fideliteClient == QLatin1String("oui"))
        entree(QStringLiteral("RapportFidelite"), QStringLiteral("Rapport Fidélité"), [this, chargement] { FeuilleRapportFidelite::ouvrir(this, chargement); });
    entree(QStringLiteral("Journal"), QStringLiteral("Journal de paiement en tranches"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new JournaliersPage);
    });
    if (r.secteur == QLatin1String("IMPRIMERIE") || r.secteur == QLatin1String("PRESSING"))
        entree(QStringLiteral("Liste"), QStringLiteral("Clients à Livrer"), [this] { RapportsClients::de(this).clientsALivrer(_etat->clients); });
    entree(QStringLiteral("Liste1"), QStringLiteral("Liste des Impayés"), [this] { RapportsClients::de(this).listeImpayes(_etat->clients); });
    if (_etat->estAdmin())
        entree(QStringLiteral("CA"), QStringLiteral("Chiffre d'Affaire par Client"), [this, chargement] { RapportCaClients::ouvrir(this, chargement); });
    entree(QStringLiteral("SMS"), QStringLiteral("Envoyer SMS ou Email aux Clients"), [this] { ouvrirVueWeb(this, _etat->adresseSms(), GenreVueWeb::Simple); });
    return menu;
}

// Builds the menu of one card from its row and the settings. The row is copied into each action,
// so a list reloaded while the menu is open does not change which customer is acted on.
QMenu* GestionClients::menuCarte(const QVariantMap& c)
{
    const double reste = GestionClientsState::_d(c.value(QStringLiteral("montant_restant")));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuCarte"));
    // valeur is also the key that _handlePopupMenu() compares, so it must match there letter for
    // letter. The label is free to differ: the key "Envoyer message WhatsApp" shows as "WhatsApp".
    auto entree = [this, menu, c](const QString& valeur, const QString& libelle) {
        QAction* a = menu->addAction(libelle);
        a->setObjectName(valeur);
        connect(a, &QAction::triggered, this, [this, valeur, c] { _handlePopupMenu(valeur, c); });
    };
    entree(QStringLiteral("Voir détail"), QStringLiteral("Voir détail"));
    entree(QStringLiteral("Appeler"), QStringLiteral("Appeler"));
    entree(QStringLiteral("Envoyer message WhatsApp"), QStringLiteral("WhatsApp"));
    if (_etat->reglages.fideliteClient == QLatin1String("oui")) entree(QStringLiteral("HistoriqueFidelite"), QStringLiteral("Historique Fidélité"));
    // Editing, and deleting further down, are offered only when nothing is owed: with a
    // montant_restant of 0 both entries appear, with 12.5 neither does.
    if (reste <= 0) entree(QStringLiteral("Modifier"), QStringLiteral("Modifier"));
    // With the subscription service on, a customer who has not subscribed gets "Souscrire" alone.
    // A subscribed one gets "Prester", and "PaiementAbonne" too unless the role is "User". With
    // the service off, none of the three appears.
    const bool abonnement = _etat->reglages.serviceAbonnement == QLatin1String("oui");
    const bool souscrit = GestionClientsState::_s(c.value(QStringLiteral("nature_garantie"))) == QLatin1String("souscrit");
    if (abonnement && !souscrit) entree(QStringLiteral("Souscrire"), QStringLiteral("Souscrire à un Abonnement"));
    if (abonnement && souscrit && _etat->reglages.role != QLatin1String("User"))
        entree(QStringLiteral("PaiementAbonne"), QStringLiteral("Payer un Abonnement"));
    if (abonnement && souscrit) entree(QStringLiteral("Prester"), QStringLiteral("Enregistrer une Prestation"));
    if (reste <= 0) entree(QStringLiteral("Supprimer"), QStringLiteral("Supprimer"));
    return menu;
}

void GestionClients::ouvrirLien(const QString& url)
{
    // When the system cannot open it, nothing happens.
    Canaux::instance().appeler(QString::fromLatin1(canal::liens), QStringLiteral("ouvrir"), QCborMap{{QStringLiteral("url"), url}});
}

// Carries out the entry chosen in menuCarte(). The fields are read from the row as it was when the
// menu opened, and a key that matches no branch does nothing.
void GestionClients::_handlePopupMenu(const QString& valeur, const QVariantMap& c)
{
    using E = GestionClientsState;
    const QString nom = E::_s(c.value(QStringLiteral("client"))), tel = E::_s(c.value(QStringLiteral("tel"))),
                  email = E::_s(c.value(QStringLiteral("email"))), iu = E::_s(c.value(QStringLiteral("iu"))),
                  adresse = E::_s(c.value(QStringLiteral("adresse")));
    const QVariant id = E::identifiant(c.value(QStringLiteral("id")));
    // Keys with accents are compared through QStringLiteral: QLatin1String would read the two
    // UTF-8 bytes of "é" as two characters and never match.
    if (valeur == QStringLiteral("Voir détail")) {
        auto* d = new QDialog(this);
        d->setObjectName(QStringLiteral("detailsClient"));
        d->setWindowTitle(QStringLiteral("Détails du client"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* l = new QVBoxLayout(d);
        auto* titre = new QLabel(QStringLiteral("Détails du client"), d);
        titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
        l->addWidget(titre);
        auto* texte = new QLabel(QStringLiteral("Nom: ") + nom + QStringLiteral("\nTél: ") + tel + QStringLiteral("\nEmail: ") + email
                                     + QStringLiteral("\nID: ") + iu,
                                 d);
        texte->setObjectName(QStringLiteral("texteDetail"));
        // Plain text keeps a name containing "<" or "&" as typed, instead of having it read as
        // markup.
        texte->setTextFormat(Qt::PlainText);
        texte->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(texte);
        auto* fermer = ecran_clients::boutonDialogue(QStringLiteral("Fermer"), QStringLiteral("fermer"), d);
        connect(fermer, &QPushButton::clicked, d, &QDialog::close);
        l->addWidget(fermer, 0, Qt::AlignRight);
        d->open();
    } else if (valeur == QLatin1String("Appeler")) {
        ouvrirLien(QStringLiteral("tel:") + tel);
    } else if (valeur == QLatin1String("Envoyer message WhatsApp")) {
        ouvrirLien(QStringLiteral("https://wa.me/") + tel);
    } else if (valeur == QLatin1String("HistoriqueFidelite")) {
        HistoriqueFideliteSheet::ouvrir(this, c);
    } else if (valeur == QLatin1String("Modifier")) {
        // The email column fills the form's "detail" field. All these arguments but the first are
        // strings, so a swapped pair would still compile.
        _showEditClientModal(id, email, nom, tel, adresse);
    } else if (valeur == QLatin1String("Supprimer")) {
        // The coroutine starts at once and is not awaited: this call returns while the
        // confirmation is still open.
        _confirmDelete(id);
    } else if (valeur == QLatin1String("Souscrire") || valeur == QLatin1String("PaiementAbonne")) {
        // The subscription sheets reload this list and upload the changed rows at once.
        AppelsClients appels;
        // The sheet may call back after this screen is gone; the reload is then skipped.
        QPointer<GestionClients> moi(this);
        appels.recharger = [moi]() -> QCoro::Task<> {
            if (moi) co_await moi->_etat->_fetchClients();
        };
        // Both uploads go through static functions and need no screen, so they carry no guard and
        // still run once it is closed.
        appels.envoyerClient = [](const QString& iuClient) { GestionClientsState::_syncClientsBackground(std::nullopt, iuClient); };
        appels.envoyerVentes = [] { GestionClientsState::_syncVentesBackground(); };
        if (valeur == QLatin1String("Souscrire")) {
            _showSouscrireClientModal(this, nom, tel, iu, appels);
        } else {
            ClientAbonne a = ClientAbonne::depuisLigne(c);
            // The price shown for payment is the row's prix_loyer, whatever depuisLigne() put
            // there.
            a.prix = E::_d(c.value(QStringLiteral("prix_loyer")));
            _showSouscrireClientModalPaiement(this, a, appels);
        }
    } else if (valeur == QLatin1String("Prester")) {
        // Despite its name, this page serves "Prester"; the "PaiementAbonne" entry opens the sheet
        // above instead.
        if (auto* nav = navigateurDe(this))
            nav->push(new PaiementAbonneScreen(nom, iu, E::_s(c.value(QStringLiteral("description_garantie")))));
    }
}

ClientFormulaire* GestionClients::_showAddClientModal()
{
    // The add and edit sheets share this one pointer, so opening either closes the one before it.
    if (_formulaire) _formulaire->fermer();
    auto* f = new ClientFormulaire(this, QStringLiteral("Ajouter un Client"), QStringLiteral("Enregistrer"));
    _formulaire = f;
    // The handler holds the sheet weakly: a strong capture would not keep the widget alive, only
    // leave a dangling pointer.
    QPointer<ClientFormulaire> garde(f);
    connect(f, &ClientFormulaire::valide, this, [this, garde] {
        if (!garde) return;
        const auto v = garde->valeurs();
        // Set before the save starts, so that the sheet is already busy while the database works.
        garde->setOccupe(true);
        // The lambda captures nothing and takes everything as parameters, because a coroutine
        // copies its parameters into its own frame. Captures would live in the temporary lambda
        // object, which is gone after this statement while the save is still waiting.
        [](QPointer<GestionClients> moi, QPointer<ClientFormulaire> feuille, ClientFormulaire::Valeurs v) -> QCoro::Task<> {
            if (!moi) co_return;
            // The answer tells whether the sheet may close. On false it stays open, no longer
            // busy, with its fields as they were.
            const bool fermer = co_await moi->_etat->_addClient(v.nom, v.tel, v.detail, v.adresse);
            // The sheet may have been closed during the save, so it is checked again before it is
            // touched.
            if (!feuille) co_return;
            feuille->setOccupe(false);
            if (fermer) feuille->fermer();
        }(this, garde, v);
    });
    f->ouvrir();
    return f;
}

// Opens the form already filled in. The order of the texts changes on the way: detail, nom, tel
// here, nom, tel, detail for the form, and detail, tel, nom for _updateClient(). The compiler
// cannot catch a mix-up.
ClientFormulaire* GestionClients::_showEditClientModal(const QVariant& id, const QString& detail, const QString& nom, const QString& tel,
                                                       const QString& adresse)
{
    if (_formulaire) _formulaire->fermer();
    auto* f = new ClientFormulaire(this, QStringLiteral("Modifier"), QStringLiteral("Modifier"), {nom, tel, detail, adresse});
    _formulaire = f;
    QPointer<ClientFormulaire> garde(f);
    connect(f, &ClientFormulaire::valide, this, [this, garde, id] {
        if (!garde) return;
        // The values are copied out before the sheet closes, since it may not outlive fermer().
        const auto v = garde->valeurs();
        // The sheet closes at once; the result shows in messages and in the list.
        garde->setOccupe(true);
        garde->fermer();
        // Not awaited: unlike adding, a failed update does not bring the sheet back.
        _etat->_updateClient(id, v.detail, v.tel, v.nom, v.adresse);
    });
    f->ouvrir();
    return f;
}

// The id is taken by value because the coroutine outlives its caller's variables while the dialog
// waits for an answer.
QCoro::Task<> GestionClients::_confirmDelete(QVariant id)
{
    QPointer<GestionClients> moi(this);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("confirmationSuppression"));
    d->setWindowTitle(QStringLiteral("Confirmation"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Confirmation"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* question = new QLabel(QStringLiteral("Voulez-vous vraiment supprimer ce client ?"), d);
    question->setObjectName(QStringLiteral("question"));
    l->addWidget(question);
    auto* boutons = new QHBoxLayout;
    auto* annuler = ecran_clients::boutonDialogue(QStringLiteral("Annuler"), QStringLiteral("annuler"), d);
    auto* confirmer = ecran_clients::boutonDialogue(QStringLiteral("Confirmer"), QStringLiteral("confirmer"), d);
    confirmer->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold;"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(confirmer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(confirmer, &QPushButton::clicked, d, &QDialog::accept);
    // Answered, or gone with the screen (then -1, and this screen is gone too).
    QPointer<QDialog> garde(d);
    // The coroutine is suspended here while the rest of the application keeps running, so both the
    // dialog and the screen can disappear before it resumes.
    const int resultat = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    // The screen is tested first, because _etat below is one of its members. Cancelling, closing
    // the window and -1 all differ from Accepted and delete nothing.
    if (!moi || resultat != QDialog::Accepted) co_return;
    co_await _etat->_deleteClient(id);
}

// Asks before the whole debt of a customer is cancelled. The row is taken by value, since it is
// needed again after the wait.
QCoro::Task<> GestionClients::_confirmerAnnulation(QVariantMap c)
{
    QPointer<GestionClients> moi(this);
    const QString nom = GestionClientsState::_s(c.value(QStringLiteral("client")));
    // This amount only feeds the question. The state receives the row and not this figure, so the
    // text does not decide what is settled.
    const double reste = GestionClientsState::_d(c.value(QStringLiteral("montant_restant")));
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("annulerDette"));
    d->setWindowTitle(QStringLiteral("Annuler toute la dette"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Annuler toute la dette"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* question = new QLabel(QStringLiteral("Annuler TOUTE la dette de ") + nom + QStringLiteral(" (toutes les factures) ?\n\nSolde actuel : ")
                                    + GestionClientsState::reelCourt(reste)
                                    + QStringLiteral(". Cette action solde toutes les dettes d'un seul coup et ne peut pas être défaite."),
                                d);
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    question->setMinimumWidth(380);
    l->addWidget(question);
    auto* boutons = new QHBoxLayout;
    auto* retourBtn = ecran_clients::boutonDialogue(QStringLiteral("Retour"), QStringLiteral("retour"), d);
    auto* annuler = ecran_clients::boutonDialogue(QStringLiteral("Annuler la dette"), QStringLiteral("annulerLaDette"), d);
    annuler->setStyleSheet(QStringLiteral("QPushButton{background:#c62828;color:white;font-weight:bold;padding:6px 14px;border-radius:6px;}"));
    boutons->addStretch();
    boutons->addWidget(retourBtn);
    boutons->addWidget(annuler);
    l->addLayout(boutons);
    connect(retourBtn, &QPushButton::clicked, d, &QDialog::reject);
    connect(annuler, &QPushButton::clicked, d, &QDialog::accept);
    // Answered, or gone with the screen (then -1, and this screen is gone too).
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (garde) garde->deleteLater();
    // Only an explicit yes on a living screen goes further; every other way out leaves the debt as
    // it is.
    if (!moi || r != QDialog::Accepted) co_return;
    co_await _etat->_annulerToutesDettes(c);
}

void GestionClients::_ouvrirEncaissement(const QVariantMap& c, bool encaisser)
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    // The debts page identifies the customer by name and phone, not by the row's id.
    auto* ecran = new CreditFacturesScreen(GestionClientsState::_s(c.value(QStringLiteral("client"))),
                                           GestionClientsState::_s(c.value(QStringLiteral("tel"))), encaisser);
    // Back from the debts, the settings, the table and the customers are read again.
    apresFermeture(ecran, this, [this] { _etat->_initializeAndFetchData(); });
    nav->push(ecran);
}

// Opens the adjustment sheet only if the customer has no active credit balance. The balance is
// read afresh from the credit service, while dette is the figure computed from the card; the first
// decides, the second is what the sheet shows.
QCoro::Task<> GestionClients::_ouvrirAjuster(QVariantMap c, double dette)
{
    QPointer<GestionClients> moi(this);
    double solde = 0;
    QString erreur;
    try {
        // Created inside the try block, so that a failure while setting up the service is reported
        // like a failed read.
        CreditService credits;
        solde = co_await credits.soldeClient(GestionClientsState::_s(c.value(QStringLiteral("client"))));
    } catch (const std::exception& e) {
        // The message is only kept here; it is shown after the check that the screen still exists.
        erreur = messageEchecBase(e, QStringLiteral("Le solde du client n'a pas pu être lu."));
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        co_return;
    }
    // A balance up to 0.5 counts as none: 0.50 goes on to the adjustment, 0.51 brings up the
    // notice and ends here.
    if (solde > 0.5) {
        auto* d = new QDialog(this);
        d->setObjectName(QStringLiteral("ajusterIndisponible"));
        d->setWindowTitle(QStringLiteral("Ajuster indisponible"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* l = new QVBoxLayout(d);
        auto* titre = new QLabel(QStringLiteral("Ajuster indisponible"), d);
        titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
        l->addWidget(titre);
        auto* texte = new QLabel(QStringLiteral("« Ajuster » est réservé aux dettes antérieures (backfill). Ce client a des factures à crédit actives : "
                                                "réglez-les via « Encaisser », ou retirez un article depuis le détail de la facture."),
                                 d);
        texte->setObjectName(QStringLiteral("texte"));
        texte->setWordWrap(true);
        texte->setMinimumWidth(380);
        l->addWidget(texte);
        auto* fermer = ecran_clients::boutonDialogue(QStringLiteral("Fermer"), QStringLiteral("fermer"), d);
        connect(fermer, &QPushButton::clicked, d, &QDialog::close);
        l->addWidget(fermer, 0, Qt::AlignRight);
        d->open();
        co_return;
    }
    _showPaymentModal10(c, dette);
}

// The sheet asks for the new amount and hands it back through confirme, together with the row
// captured at opening. It is not kept in _formulaire, so redessiner() does not touch its busy
// state.
ClientAjustement* GestionClients::_showPaymentModal10(const QVariantMap& c, double dette)
{
    auto* f = new ClientAjustement(this, GestionClientsState::_s(c.value(QStringLiteral("client"))), dette);
    connect(f, &ClientAjustement::confirme, this, [this, c](double nouvelle) { _etat->_adjustClient(c, nouvelle); });
    f->ouvrir();
    return f;
}

// Brings the widgets in line with the state. It runs on each change signal, so the costly parts,
// menu and rows, are skipped when they have not changed.
void GestionClients::redessiner()
{
    const auto& e = *_etat;
    // The screen menu follows the settings read at the start (and read again later).
    const QString signature = e.reglages.role + QLatin1Char('|') + e.reglages.secteur + QLatin1Char('|') + e.reglages.fideliteClient;
    // Going from "User|PRESSING|oui" to "User|PRESSING|non" rebuilds the menu and drops the
    // loyalty report. The second test covers the first call, when the button has no menu yet.
    if (signature != _signatureMenu || !_menuBouton->menu()) {
        _signatureMenu = signature;
        // The change may have been emitted from an action of this very menu, so it is detached now
        // and deleted only once control is back in the event loop.
        if (QMenu* ancien = _menuBouton->menu()) {
            ancien->setParent(nullptr);
            ancien->deleteLater();
        }
        // setMenu() does not take ownership; the button owns the menu because it is passed as its
        // parent.
        _menuBouton->setMenu(construireMenuEcran(_menuBouton));
    }
    // isSharedWith() compares the lists' storage, not their contents, so the test costs the same
    // for ten rows or ten thousand. While both still share one block nothing can differ, and the
    // model is left alone.
    if (!_modele->lignes().isSharedWith(e.clientsAffiches)) _modele->setLignes(e.clientsAffiches);
    // Loading wins over emptiness: no rows while loading shows page 0, no rows afterwards page 2,
    // and one row or more page 1.
    _corps->setCurrentIndex(e.loading ? 0 : e.clientsAffiches.isEmpty() ? 2 : 1);
    // Each change signal also sets the open sheet's busy state from the state's own flag, on top
    // of the direct calls in the add and edit handlers.
    if (_formulaire && _formulaire->bouton()) _formulaire->setOccupe(e.enregistrementEnCours);
}

void GestionClients::placerBoutonAjout()
{
    // Keeps 24 pixels from the right and bottom edges: on a screen 400 wide and 700 high, the 56
    // pixel button lands at 320, 620.
    _ajouter->move(width() - _ajouter->width() - 24, height() - _ajouter->height() - 24);
    _ajouter->raise();
}

void GestionClients::resizeEvent(QResizeEvent* e)
{
    // Qt also delivers a resize event before a widget is first shown, so the button is in place
    // from the start.
    QWidget::resizeEvent(e);
    placerBoutonAjout();
}

bool GestionClients::eventFilter(QObject* o, QEvent* e)
{
    // Cards are laid out for the width of the list.
    if (o == _liste->viewport() && e->type() == QEvent::Resize) {
        _liste->doItemsLayout();
    }
    // The event is passed on and not consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(o, e);
}
}
