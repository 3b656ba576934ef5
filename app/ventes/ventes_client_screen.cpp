/*
 * Sells from a product list fetched from the shop's server device and writes the cart lines on
 * this device. demarrer loads the address and key, then inittt starts a timer that asks for the
 * list again after each finished request, and afficherListe turns the state into one of four
 * pages. A tap goes through _handleTap to _enregistrerVente, while the line editor ends in
 * enregistrerVente2; both queue their writes through EcrituresVentes, report stock through the
 * EnvoisServeurLocal outbox and reload the figures. _busy bars a second recording meanwhile, and
 * the coroutines hold a QPointer because the screen can be destroyed while they wait.
 */
#include "ventes/ventes_client_screen.h"
#include "components/barre_message.h"
#include "components/dialogue_serveur_local.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"
#include "historique/sales_report_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/journal_attente.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/envois_serveur_local.h"
#include "synchronisation/server_api.h"
#include "synchronisation/sync_stats_screen.h"
#include "ventes/caisse_service.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/panier.h"
#include "ventes/ventes_serveur_barre.h"
#include "ventes/ventes_client_donnees.h"
#include "ventes/ventes_serveur_tuiles.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

namespace {
// The till's writes as data, made by these appliers in their turn of the sales' line (after a
// long write, or at the next start when the program was killed during it).
const InscriptionEcriture viderClient{"client.vider", [](const QJsonObject&) { return QJsonValue(VentesClientDonnees::supprimerLignesVides()); }};
// The product row travels as JSON, so the applier needs nothing from the screen and can run after
// it is gone. The keys read here must match those _enregistrerVente hands to
// EcrituresVentes::ecrire: a missing one reads as 0, false or an empty row without any error.
const InscriptionEcriture pasClient{"client.pas", [](const QJsonObject& d) {
    VentesClientDonnees::ajouterPas(d.value("produit").toObject().toVariantMap(), d.value("pas").toDouble(), d.value("sansStock").toBool());
    return QJsonValue();
}};
// The line and its report to the serving device in one turn: gives the report's row in the outbox.
const InscriptionEcriture ligneClient{"client.ligne", [](const QJsonObject& d) {
    // The line is written before its report is queued, so an exception from enregistrer leaves no
    // stock report for a line that wasn't recorded.
    VentesClientDonnees::enregistrer(d.value("produit").toObject().toVariantMap(), d.value("quantite").toDouble(), d.value("remise").toDouble(),
                                     d.value("prix").toDouble(), d.value("gros").toBool(), d.value("sansStock").toBool());
    const QString chemin = d.value("chemin").toString();
    // An empty path means there is no stock to report. The null value then reads as row 0 through
    // toInteger(), which the caller doesn't look up in that case.
    return chemin.isEmpty() ? QJsonValue() : QJsonValue(EnvoisServeurLocal::mettreEnAttente(QStringLiteral("GET"), chemin));
}};
}

namespace {
// The match is exact, so a health sector in another spelling or case falls back to "Ventes".
QString clientTitre(const QString& secteur)
{
    static const QStringList sante{"HOPITAL", "CENTRE DE SANTE", "CLINIQUE", "CABINET MEDICAL"};
    return sante.contains(secteur) ? QStringLiteral("Réception") : QStringLiteral("Ventes");
}

// A figure sent in a path: the shortest decimal text of a real (9.0, 2.5, -1.0).
QString clientReel(double v) { return CaisseService::reelTexte(v); }

// A received price as the tile shows it: the shortest decimal form, a whole real keeps ".0".
QString clientPrix(const QVariant& v)
{
    // A missing price shows as 0 instead of leaving the currency alone on the tile.
    if (!v.isValid() || v.isNull()) return QStringLiteral("0");
    if (v.typeId() == QMetaType::Double) return CaisseService::reelTexte(v.toDouble());
    return v.toString();
}

// Builds a placeholder page with its text and optional button centred between two stretches.
// Adding the button to the layout makes the page its parent, so it is deleted with the page.
QWidget* clientPage(const QString& texte, const QString& nom, QPushButton* bouton)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->addStretch();
    auto* t = new QLabel(texte, w);
    t->setObjectName(nom);
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    if (bouton) l->addWidget(bouton, 0, Qt::AlignCenter);
    l->addStretch();
    return w;
}
}

// The widgets come first: demarrer runs at once up to its first wait, and it fills the subtitle,
// pages and buttons that construire creates.
VentesClientScreen::VentesClientScreen(QWidget* parent) : EcranModule(QStringLiteral("VentesClientScreen"), QString(), parent)
{
    construire();
    demarrer();
}

VentesClientScreen::~VentesClientScreen() = default;

QDialog* VentesClientScreen::dialogueServeur() const { return _dialogue.data(); }

bool VentesClientScreen::affiche() const { return ecranToujoursAffiche(this); }

void VentesClientScreen::resizeEvent(QResizeEvent* e)
{
    // The veil lies outside the layouts, so its size has to follow the screen by hand.
    EcranModule::resizeEvent(e);
    _voile->setGeometry(rect());
}

void VentesClientScreen::construire()
{
    const barreTill::Till till = barreTill::construireTill(this, [this](QMenu* m) { remplirMenu(m); });
    _sousTitre = till.sousTitre;
    _panier = till.panier;
    _menu = till.menu;
    _champ = till.champ;
    connect(till.scanner, &QToolButton::clicked, this, [this] {
        allerAccueilSeul(this);
    });

    // The order in which pages are added fixes the indexes afficherListe uses: 0 no server, 1
    // waiting, 2 no product, 3 the list. A page added in between would shift them.
    _pages = new QStackedWidget;
    auto* configurer = new QPushButton(QStringLiteral("Configurer le serveur"));
    configurer->setObjectName(QStringLiteral("configurerServeur"));
    connect(configurer, &QPushButton::clicked, this, &VentesClientScreen::_showServerUrlDialog);
    _pages->addWidget(clientPage(QStringLiteral("Serveur non configuré"), QStringLiteral("serveurNonConfigure"), configurer));
    auto* attente = new QWidget;
    auto* la = new QVBoxLayout(attente);
    auto* roue = new QProgressBar;
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    roue->setMaximumWidth(200);
    la->addStretch();
    la->addWidget(roue, 0, Qt::AlignCenter);
    la->addStretch();
    _pages->addWidget(attente);
    auto* actualiser = new QPushButton(QStringLiteral("Actualiser"));
    actualiser->setObjectName(QStringLiteral("actualiser"));
    connect(actualiser, &QPushButton::clicked, this, [this] { fetchProduitsFromServer(); });
    _pages->addWidget(clientPage(QStringLiteral("Aucun produit trouvé."), QStringLiteral("aucunProduit"), actualiser));
    // The model asks apparence for the look of a tile, and that reads the cart from the database.
    // A change in the cart therefore shows after redessiner, not by itself.
    _modele = new ModeleTuiles([this](const QVariantMap& p) { return apparence(p); }, this);
    _liste = listeTuiles(_modele);
    connect(_liste, &QListView::doubleClicked, this, [this](const QModelIndex& i) { _handleTap(_modele->produit(i.row())); });
    // This hangs on the view's present selection model. Setting another model on the view would
    // replace it, and the buttons would stop following the choice.
    connect(_liste->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { majBoutons(); });
    _pages->addWidget(_liste);
    corps()->addWidget(_pages, 1);

    const barreTill::BoutonsProduit boutons = barreTill::boutonsProduit(this, _liste);
    _ajouter = boutons.ajouter;
    _vendre = boutons.vendre;
    connect(_vendre, &QPushButton::clicked, this, [this] {
        const QVariantMap p = produitChoisi();
        if (p.isEmpty()) return;
        // "Vendre" starts from an empty line; "Modifier" from the product's cart figures.
        const StatsPanier s = VentesClientDonnees::stats(p.value("id"));
        _showModifyModal(p, s.totalCount > 0 ? s : StatsPanier{});
    });
    connect(_ajouter, &QPushButton::clicked, this, [this] {
        const QVariantMap p = produitChoisi();
        if (!p.isEmpty() && !_busy) _handleTap(p);
    });
    _valider = new QPushButton(QStringLiteral("Valider Total"));
    _valider->setObjectName(QStringLiteral("validerTotal"));
    _valider->setAccessibleName(QStringLiteral("Valider Total"));
    _valider->setMinimumHeight(60);
    _valider->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;font-size:20px;border-radius:8px;}"));
    connect(_valider, &QPushButton::clicked, this, [this] {
        // Started, not awaited: the checkout reads the cart once the writes asked before it are made.
        EcrituresVentes::ecrire(QStringLiteral("client.vider"));
        if (!barreTill::ouvrirApercu(this)) message(QStringLiteral("L'aperçu des ventes n'est pas disponible."), true);
    });
    corps()->addWidget(_valider);
    // Laid over the whole screen while a sale is being recorded. It takes the mouse clicks, but
    // the keyboard can still reach the widgets below, so the handlers' own tests of _busy still
    // matter.
    _voile = new QWidget(this);
    _voile->setObjectName(QStringLiteral("voileOccupe"));
    _voile->setStyleSheet(QStringLiteral("background:rgba(255,255,255,120);"));
    auto* lv = new QVBoxLayout(_voile);
    auto* rv = new QProgressBar;
    rv->setRange(0, 0);
    rv->setTextVisible(false);
    rv->setMaximumWidth(200);
    lv->addWidget(rv, 0, Qt::AlignCenter);
    _voile->hide();

    connect(_champ, &QLineEdit::textChanged, this, &VentesClientScreen::_filterProduits);
    _minuteurFetch = new QTimer(this);
    // Single shot: the next countdown starts once the request has ended, so requests don't pile up
    // behind a slow server.
    _minuteurFetch->setSingleShot(true);
    _minuteurFetch->setInterval(periodeProduitsMs);
    connect(_minuteurFetch, &QTimer::timeout, this, [this] {
        // The pointer is a parameter because parameters are copied into the coroutine's frame. A
        // capture would live in the temporary lambda, which is gone once the coroutine has been
        // suspended.
        [](QPointer<VentesClientScreen> moi) -> QCoro::Task<> {
            if (!moi) co_return;
            co_await moi->fetchProduitsFromServer();
            // Starts the next countdown whatever the request gave, so polling goes on after an
            // error, and also while no server is configured.
            if (moi) moi->planifierFetch();
        }(this);
    });
}

void VentesClientScreen::remplirMenu(QMenu* m)
{
    barreTill::Entrees e(m, this);
    QPointer<VentesClientScreen> self(this);
    // The conditions read the preferences at each call, not the copies kept by _loadBusinessName,
    // so a changed mode shows when the menu is next filled.
    if (prefs().texte("mode") == QLatin1String("payant")) {
        e.pousser(QStringLiteral("option1"), QStringLiteral("Importer les ventes"), QStringLiteral("cloud_download"), [] { return new SyncStatsScreen(1); });
        e.pousser(QStringLiteral("option2"), QStringLiteral("Exporter les ventes"), QStringLiteral("cloud_upload"), [] { return new SyncStatsScreen(0); });
    }
    e.pousser(QStringLiteral("Ventes avec Codes-barres"), QStringLiteral("Ventes avec Codes-barres"), QStringLiteral("qr_code_scanner"),
              [] { return nouvelAccueil(); });
    if (prefs().texte("voir_rapport_vente") == QLatin1String("oui")) {
        e.pousser(QStringLiteral("Historique des Ventes"), QStringLiteral("Historique des Ventes - Recettes"), QStringLiteral("history"),
                  [] { return new HistoriqueVentes; });
        e.ajouter(QStringLiteral("Rapport des Ventes"), QStringLiteral("Rapport des Ventes - Recettes"), QStringLiteral("assessment"),
                  [self] { if (self) SalesReportService::generateSalesReport(self); });
        e.pousser(QStringLiteral("Factures"), QStringLiteral("Factures"), QStringLiteral("receipt"), [] { return new HistoriqueFactureScreen; });
    }
    e.ajouter(QStringLiteral("Configurer Serveur"), QStringLiteral("Configurer Serveur"), QStringLiteral("settings"), [self] {
        if (self) self->_showServerUrlDialog();
    });
}

QCoro::Task<> VentesClientScreen::demarrer()
{
    QPointer<VentesClientScreen> moi(this);
    _adresse = prefs().texte("server_url");
    _configure = !_adresse.isEmpty();
    // Reading the secret store can suspend the start, and the screen may be closed meanwhile. An
    // absent key becomes an empty text below.
    const auto cle = co_await Secrets::lire(QString::fromLatin1(ServeurLocal::cleSecrete));
    if (!moi) co_return;
    _cle = cle.value_or(QString());
    // What a run stopped before sending still waits here: it leaves once the serving device answers.
    EnvoisServeurLocal::instance().relancer();
    _loadBusinessName();
    // Shows a page before anything has been fetched: the one asking for a server when there is no
    // address, else the waiting one.
    afficherListe();
    if (!_configure) {
        _showServerUrlDialog();
        // The start goes on once the address dialog is closed.
        if (_dialogue) {
            // finished is emitted whether the dialog is accepted or dismissed, so the cart figures
            // and the timer start even without an address. The co_return below keeps inittt from
            // running a second time.
            connect(_dialogue, &QDialog::finished, this, [this] {
                _loadBusinessName();
                inittt();
            });
            co_return;
        }
    }
    _loadBusinessName();
    inittt();
}

// _scillage and _emplacement are copies that taps and tiles use later, so a change to these two
// preferences takes effect at the next call here.
void VentesClientScreen::_loadBusinessName()
{
    auto& p = prefs();
    _secteur = p.texte("secteur", "secteur");
    _mode = p.texte("mode");
    _voirRapport = p.texte("voir_rapport_vente");
    _scillage = p.texte("scillage_bois");
    _emplacement = p.texte("colonne_emplacement_produit");
    setTitre(clientTitre(_secteur));
    _sousTitre->setText(Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")));
}

// Waits for the database before the cart figures are first loaded. Products aren't requested here:
// the first request leaves when the timer runs out, unless the address dialog, the refresh button
// or a sale brings it forward.
void VentesClientScreen::inittt()
{
    [](QPointer<VentesClientScreen> moi) -> QCoro::Task<> {
        co_await bdd().database();
        if (!moi) co_return;
        Panier::reparerDevises(prefs());
        moi->_getSalesCount();
        moi->_loadTotalVentes();
        moi->planifierFetch();
    }(this);
}

void VentesClientScreen::planifierFetch()
{
    // start() on a running timer would begin the countdown again, so repeated calls could keep
    // pushing the fetch back.
    if (!_minuteurFetch->isActive()) _minuteurFetch->start();
}

void VentesClientScreen::_showServerUrlDialog()
{
    // One dialog at a time. The pointer also tells demarrer whether a dialog did open and has to
    // be waited for.
    if (_dialogue) return;
    QPointer<VentesClientScreen> moi(this);
    _dialogue = ouvrirDialogueServeurLocal(this, QStringLiteral("configurationServeur"), _cle, [moi](const QString& adresse, const QString& cle) {
        if (!moi) return;
        moi->_adresse = adresse;
        moi->_configure = true;
        // An empty key from the dialog leaves the present one in use, both in memory and in the
        // secret store.
        if (!cle.isEmpty()) {
            moi->_cle = cle;
            Secrets::ecrire(QString::fromLatin1(ServeurLocal::cleSecrete), cle);
        }
        // _configure is already true here, so the page asking for a server goes away at once,
        // before the new address has answered.
        moi->afficherListe();
        moi->checkServer(adresse);
        EnvoisServeurLocal::instance().relancer();
    });
}

QCoro::Task<ReponseServeurLocal> VentesClientScreen::appeler(QString chemin)
{
    // Address and key are taken at the moment of the call, so a change made in the dialog counts
    // from the next request on.
    return client_serveur_local::appeler(_adresse, _cle, "GET", chemin, {}, delaiRequeteMs);
}

QCoro::Task<> VentesClientScreen::checkServer(QString adresse)
{
    QPointer<VentesClientScreen> moi(this);
    // Set before the request, because appeler reads the member and not this parameter.
    _adresse = adresse;
    const ReponseServeurLocal r = co_await appeler(QStringLiteral("/utilisateurs"));
    if (!moi) co_return;
    // The request above serves as a probe of the address: products are fetched once
    // journaliserVerification accepts its answer.
    if (client_serveur_local::journaliserVerification(r)) fetchProduitsFromServer();
}

QCoro::Task<> VentesClientScreen::fetchProduitsFromServer()
{
    // The timer, the refresh button, the address check and a recorded sale can ask at nearly the
    // same time. A call that finds a request under way is dropped, not queued.
    if (!_configure || _fetchEnCours) co_return;
    QPointer<VentesClientScreen> moi(this);
    _fetchEnCours = true;
    // Encoding keeps a slash or a space in an identifier from breaking the path: "A/1" becomes
    // "A%2F1". Both values go into one arg call, since with chained calls the %2 inside that text
    // would be taken for the second placeholder.
    const ReponseServeurLocal r =
        co_await appeler(QStringLiteral("/produits/%1/%2").arg(QString::fromUtf8(QUrl::toPercentEncoding(prefs().texte("idm"))),
                                                               QString::fromUtf8(QUrl::toPercentEncoding(prefs().texte("idsuc")))));
    if (!moi) co_return;
    // Cleared before the answer is looked at, so a failed request doesn't block the following
    // ones.
    _fetchEnCours = false;
    ++_fetches;
    switch (r.etat) {
    case ReponseServeurLocal::Etat::Ok: {
        Lignes l;
        // A body that isn't the expected JSON raises no exception: it reads as zero products and
        // leads to the page "Aucun produit trouvé."
        for (const auto& v : QJsonDocument::fromJson(r.corps).object().value("produits").toArray()) l << v.toObject().toVariantMap();
        _produits = l;
        // Stays true from the first answer on. A later failure shows a message and leaves the last
        // list in use.
        _recue = true;
        afficherListe();
        break;
    }
    case ReponseServeurLocal::Etat::Connexion:
        journal(QStringLiteral("Pas de connexion au serveur"));
        message(QStringLiteral("Pas de connexion au serveur"), true);
        break;
    case ReponseServeurLocal::Etat::Delai: message(QStringLiteral("Timeout - Serveur non joignable"), true); break;
    case ReponseServeurLocal::Etat::Occupe:
    case ReponseServeurLocal::Etat::Autre:
        journal(QStringLiteral("Erreur: ") + r.erreur);
        message(QStringLiteral("Erreur: ") + r.erreur, true);
        break;
    }
}

// Filters the rows already received, so typing sends no request.
void VentesClientScreen::_filterProduits() { afficherListe(); }

void VentesClientScreen::afficherListe()
{
    // The tests run from the least ready state to the most ready one, so a list received earlier
    // stays hidden as long as no server is configured.
    if (!_configure) {
        _pages->setCurrentIndex(0);
    } else if (!_recue) {
        _pages->setCurrentIndex(1);
    } else if (_produits.isEmpty()) {
        _pages->setCurrentIndex(2);
    } else {
        // An empty filter is contained in any text, so the whole list passes. With "sav", a
        // product named "Savon" passes, and so does one whose barcode contains these letters.
        const QString filtre = _champ->text().toLower();
        Lignes l;
        for (const auto& p : _produits)
            if (texteOuVide(p.value("produit")).toLower().contains(filtre) || texteOuVide(p.value("barcode")).toLower().contains(filtre)) l << p;
        // Read before definir replaces the rows and then looked up again by id, because a row
        // number changes with the filter. A chosen product that no longer matches isn't selected
        // again.
        const QVariant courant = produitChoisi().value("id");
        _modele->definir(l);
        for (int i = 0; i < l.size(); ++i)
            if (l[i].value("id") == courant) _liste->setCurrentIndex(_modele->index(i));
        _pages->setCurrentIndex(3);
    }
    majBoutons();
}

QVariantMap VentesClientScreen::produitChoisi() const { return produitCourant(_liste, _modele); }

void VentesClientScreen::occuper(bool oui)
{
    _busy = oui;
    majBoutons();
    // On release the tiles are drawn again, so they drop their enCours mark and show the cart as
    // it now stands.
    if (!oui) _modele->redessiner();
}

void VentesClientScreen::majBoutons()
{
    const QVariantMap p = produitChoisi();
    _ajouter->setEnabled(!p.isEmpty() && !_busy);
    _vendre->setEnabled(!p.isEmpty());
    // Queries the cart at each call, hence at each change of selection, so the label follows the
    // database and not a remembered state.
    const bool dans = !p.isEmpty() && VentesClientDonnees::stats(p.value("id")).totalCount > 0;
    _vendre->setText(dans ? QStringLiteral("Modifier") : QStringLiteral("Vendre"));
    _vendre->setAccessibleName(_vendre->text());
    _voile->setGeometry(rect());
    _voile->setVisible(_busy);
    // Raised each time, since a sibling widget created or raised later would otherwise lie above
    // the veil.
    _voile->raise();
}

void VentesClientScreen::majValidation()
{
    // An amount is shown for a single currency, because _total adds the lines without converting
    // them: 1500.5 gives "Valider Total : 1500.50". With no currency or several, the button keeps
    // its plain text.
    _valider->setText(_nombreDevises == 1 ? QStringLiteral("Valider Total : ") + QString::number(_total, 'f', 2) : QStringLiteral("Valider Total"));
    barreTill::afficherCompte(_panier, _nombreLignes);
}

void VentesClientScreen::_loadTotalVentes()
{
    _total = VentesClientDonnees::total();
    _nombreDevises = VentesClientDonnees::nombreDevises();
    majValidation();
    _modele->redessiner();
}

void VentesClientScreen::_getSalesCount()
{
    // A missing user id or a failed query gives no value, and the badge then keeps its last count.
    if (const auto n = VentesClientDonnees::nombreLignes()) _nombreLignes = *n;
    majValidation();
}

ApparenceTuile VentesClientScreen::apparence(const QVariantMap& p) const
{
    // One query per call, so drawing many tiles reads the cart as many times.
    const StatsPanier s = VentesClientDonnees::stats(p.value("id"));
    ApparenceTuile a;
    a.nom = p.value("produit").isNull() ? QStringLiteral("Sans nom") : texteOuVide(p.value("produit"));
    a.chiffres = QStringLiteral("Quantité : %1  Total: %2").arg(QString::number(s.totalCount, 'f', 2), QString::number(s.totalMontant, 'f', 2));
    if (_emplacement == QLatin1String("oui")) a.emplacement = QStringLiteral("Empl : ") + texteOuVide(p.value("emplacement")) + QLatin1Char(' ');
    a.prix = QStringLiteral("Prix: ") + clientPrix(p.value("pv")) + texteOuVide(p.value("devise"));
    // This is the stock of the last list received. A sale made here lowers it on the tile once a
    // newer list has come in.
    a.stock = QStringLiteral("En stock : ") + QString::number(CaisseService::nnum(p.value("qte")), 'f', 2);
    a.dansPanier = s.totalCount > 0;
    a.bouton = a.dansPanier ? QStringLiteral("Modifier") : QStringLiteral("Vendre");
    a.enCours = _busy;
    return a;
}

void VentesClientScreen::message(const QString& texte, bool rouge, int ms)
{
    // An answer can arrive when the screen is no longer shown; its text is then dropped.
    if (affiche()) BarreMessage::afficher(this, texte, rouge ? BarreMessage::rouge() : BarreMessage::neutre(), ms);
}

// ---- Recording -----------------------------------------------------------------------------------

bool VentesClientScreen::echecTu(const ReponseServeurLocal& r, bool montrerAutre)
{
    // True means that the request or report failed. A lost connection or a timeout goes to the
    // journal alone, a busy server is also announced on the screen, and montrerAutre chooses
    // between the two places for other errors.
    switch (r.etat) {
    case ReponseServeurLocal::Etat::Ok: return false;
    case ReponseServeurLocal::Etat::Connexion: journal(QStringLiteral("Pas de connexion au serveur")); break;
    case ReponseServeurLocal::Etat::Delai: journal(QStringLiteral("Timeout - Serveur non joignable")); break;
    case ReponseServeurLocal::Etat::Occupe:
        // Busy with a long write of its own: the report stays in the outbox and leaves again by itself.
        journal(QStringLiteral("⏳ ") + EnvoisServeurLocal::texteRenvoi());
        message(EnvoisServeurLocal::texteRenvoi(), false);
        break;
    case ReponseServeurLocal::Etat::Autre:
        if (montrerAutre)
            message(QStringLiteral("Erreur: ") + r.erreur, true);
        else
            journal(QStringLiteral("Erreur: ") + r.erreur);
        break;
    }
    return true;
}

QCoro::Task<> VentesClientScreen::_handleTap(QVariantMap produit)
{
    QPointer<VentesClientScreen> moi(this);
    if (_busy) co_return;
    const bool sansStock = prefs().texte("vendre_sans_stock") == QLatin1String("oui");
    // In this mode the tap is handed over before any stock test, together with the quantity
    // already in the cart.
    if (prefs().texte("vente_par_total") == QLatin1String("oui")) {
        barreTill::ouvrirVenteParTotal(this, produit, VentesClientDonnees::stats(produit.value("id")).totalCount);
        co_return;
    }
    const QString nature = texteOuVide(produit.value("nature"));
    if (nature == QLatin1String("Produit")) {
        // Zero or negative stock stops a product of nature "Produit" unless selling without stock
        // is allowed. Other natures skip this test.
        if (!sansStock && CaisseService::nnum(produit.value("qte")) <= 0) {
            message(QStringLiteral("Quantité insuffisante dans le stock pour ce produit"), true, 4000);
            co_return;
        }
    } else if (_scillage == QLatin1String("oui")) {
        // With scillage_bois set to "oui", a tap adds nothing for an item that isn't of nature
        // "Produit".
        co_return;
    }
    co_await _enregistrerVente(produit);
    // The sound waits for the recording to end, and by then the screen may be gone.
    if (moi) jouerSon(moi.data(), QStringLiteral("audio/click.mp3"));
}

// Stock and cart quantity are fixed when the editor opens and travel with its result.
// enregistrerVente2 needs the two as they stood at the same moment, and a fetch can renew the
// product list while the editor is open.
void VentesClientScreen::_showModifyModal(const QVariantMap& produit, const StatsPanier& panier)
{
    journal(QStringLiteral("Bouton pressé pour ") + texteOuVide(produit.value("produit")));
    const qint64 id = produit.value("id").toLongLong();
    const double stock = CaisseService::nnum(produit.value("qte"));
    const double qtePanier = panier.totalCount;
    QPointer<VentesClientScreen> moi(this);
    barreTill::ouvrirEditeurLigne(this, produit, qtePanier, panier.remise, prefs().texte("modifier_vente") == QLatin1String("oui"),
                                  prefs().texte("vendre_sans_stock") == QLatin1String("oui"),
                                  [moi, id, stock, qtePanier](double q, double r, double prix, bool gros) {
                                      if (moi) moi->enregistrerVente2(id, q, r, prix, gros, stock, qtePanier);
                                  });
}

QCoro::Task<> VentesClientScreen::_enregistrerVente(QVariantMap produit)
{
    QPointer<VentesClientScreen> moi(this);
    occuper(true);
    const bool sansStock = prefs().texte("vendre_sans_stock") == QLatin1String("oui");
    const double pas = VentesClientDonnees::pas();
    try {
        const bool stocke = texteOuVide(produit.value("nature")) == QLatin1String("Produit");
        if (stocke && CaisseService::nnum(produit.value("qte")) <= 0 && !sansStock) {
            message(QStringLiteral("Stock insuffisant pour cette vente."), true, 4000);
        } else {
            if (stocke) {
                // The report carries the new stock and its purchase and sale values, not the
                // difference: stock 10, a step of 1, pa 5 and pv 8 send 9.0, 45.0 and 72.0.
                const double nouveau = CaisseService::nnum(produit.value("qte")) - pas;
                const QString chemin = QStringLiteral("/produits/updateStock/%1/%2/%3/%4")
                                           .arg(produit.value("id").toLongLong())
                                           .arg(clientReel(nouveau), clientReel(CaisseService::nnum(produit.value("pa")) * nouveau),
                                                clientReel(CaisseService::nnum(produit.value("pv")) * nouveau));
                // The report waits in this device's outbox until the serving device has answered it.
                const qint64 envoi = (co_await EcrituresVentes::ecrire(EnvoisServeurLocal::genreEnAttente(),
                                                                       EnvoisServeurLocal::donneesEnAttente(QStringLiteral("GET"), chemin)))
                                         .toInteger();
                const QString adresse = _adresse, cle = _cle;
                const EnvoisServeurLocal::Issue issue = co_await EnvoisServeurLocal::instance().envoyer(adresse, cle);
                if (!moi) co_return;
                // Whatever the server device answered, the line is written here.
                if (const auto r = issue.pour(envoi); r && !echecTu(*r, false)) {
                    journal(QStringLiteral("✅ Update Server Success"));
                    fetchProduitsFromServer();
                }
            }
            // Awaited, so the count and total loaded below are read after the line has been
            // written.
            co_await EcrituresVentes::ecrire(QStringLiteral("client.pas"), {{"produit", QJsonObject::fromVariantMap(produit)}, {"pas", pas}, {"sansStock", sansStock}});
            if (!moi) co_return;
        }
        _getSalesCount();
        _loadTotalVentes();
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("L'article n'a pas été ajouté au panier.")), true);
    }
    // An exception caught above ends up here as well, so the veil is lifted after a failure too.
    if (!moi) co_return;
    occuper(false);
}

QCoro::Task<> VentesClientScreen::enregistrerVente2(qint64 idProduit, double quantite, double remise, double prix, bool gros, double stock,
                                                    double qtePanier)
{
    // The editor can hand in its result while another sale is being recorded, or when the screen
    // is no longer shown. The result is then dropped.
    if (_busy || !affiche()) co_return;
    QPointer<VentesClientScreen> moi(this);
    occuper(true);
    const bool sansStock = prefs().texte("vendre_sans_stock") == QLatin1String("oui");
    try {
        // The product is read again by its id, since its prices, nature or pack size may have
        // changed after the list was fetched. Without an answer no line is written.
        const ReponseServeurLocal r = co_await appeler(QStringLiteral("/searchProduits/%1").arg(idProduit));
        if (!moi) co_return;
        if (r.etat == ReponseServeurLocal::Etat::Ok) {
            const QJsonArray l = QJsonDocument::fromJson(r.corps).array();
            if (l.isEmpty()) {
                message(QStringLiteral("Produit non trouvé."), true, 4000);
            } else {
                const QVariantMap produit = l.first().toObject().toVariantMap();
                // When this is false, chemin stays empty and the client.ligne write queues no
                // report.
                const bool signaler = texteOuVide(produit.value("nature")) == QLatin1String("Produit") && !sansStock;
                QString chemin;
                if (signaler) {
                    const double parPaquet = CaisseService::nnum(produit.value("qte_par_gros"));
                    // The same pack rule as in VentesClientDonnees::enregistrer. The two must
                    // agree, or the reported stock would drift away from the qte of the line.
                    const double pieces = gros && parPaquet > 0 ? quantite * parPaquet : quantite;
                    // What the cart already held is given back before the new quantity is taken:
                    // stock 10, 3 in the cart and one pack of 6 give 10 + 3 - 6 = 7.
                    const double nouveau = stock + qtePanier - pieces;
                    chemin = QStringLiteral("/actualiserStock/%1/%2/%3/%4")
                                 .arg(idProduit)
                                 .arg(clientReel(nouveau), clientReel(CaisseService::nnum(produit.value("pa")) * nouveau),
                                      clientReel(CaisseService::nnum(produit.value("pv")) * nouveau));
                }
                // The line and its report in one turn: the report waits in this device's outbox
                // until the serving device has answered it.
                const qint64 envoi = (co_await EcrituresVentes::ecrire(QStringLiteral("client.ligne"),
                                                                       {{"produit", QJsonObject::fromVariantMap(produit)}, {"quantite", quantite},
                                                                        {"remise", remise}, {"prix", prix}, {"gros", gros}, {"sansStock", sansStock},
                                                                        {"chemin", chemin}}))
                                         .toInteger();
                if (!moi) co_return;
                // Turns false for one outcome, when this report's answer is Etat::Autre. A lost
                // connection, a timeout, a busy server or no answer at all leave it true.
                bool recharger = true;
                if (signaler) {
                    // The copies stay the same for the whole send, even if the address dialog
                    // changes the members meanwhile.
                    const QString adresse = _adresse, cle = _cle;
                    const EnvoisServeurLocal::Issue issue = co_await EnvoisServeurLocal::instance().envoyer(adresse, cle);
                    if (!moi) co_return;
                    // The answer is picked out by the row of this report and can be absent, in
                    // which case neither branch below applies.
                    const auto s = issue.pour(envoi);
                    if (s && !echecTu(*s, true))
                        journal(QStringLiteral("✅ Serveur Updated"));
                    else if (s && s->etat == ReponseServeurLocal::Etat::Autre)
                        recharger = false;
                }
                if (recharger) {
                    fetchProduitsFromServer();
                    _getSalesCount();
                    _loadTotalVentes();
                }
            }
        } else {
            // The product couldn't be read again, so neither the line nor a report is queued, and
            // the cart stays as it was.
            echecTu(r, true);
        }
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La ligne n'a pas été enregistrée.")), true);
    }
    if (!moi) co_return;
    occuper(false);
}
}
