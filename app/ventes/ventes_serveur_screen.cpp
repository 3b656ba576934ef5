/*
 * Shows a till: a searchable list of product tiles, the cart's count and totals, and the actions
 * that add, edit or delete cart lines. Reading goes straight to VentesServeurDonnees, while
 * writing goes as JSON through EcrituresVentes::ecrire to the three appliers registered below.
 * Each write ends by dropping the product's cached figures and reading them again, and the tiles
 * draw from that cache. Two timers repeat the reading while the screen is displayed. The write
 * coroutines may outlive the screen, so after each wait they test a QPointer before using a
 * member.
 */
#include "ventes/ventes_serveur_screen.h"
#include "components/vue_liste.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/journal_attente.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/sync_stats_screen.h"
#include "ventes/caisse_screen.h"
#include "ventes/caisse_service.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/panier.h"
#include "ventes/ventes_serveur_barre.h"
#include "ventes/ventes_serveur_tuiles.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The till's writes as data, made by these appliers in their turn of the sales' line (after a
// long write, or at the next start when the program was killed during it).
const InscriptionEcriture ajoutServeur{"serveur.ajout", [](const QJsonObject& d) {
    // The key "produit" must be the one _enregistrerVente sends. A key missing from the JSON
    // raises no error here: it reads as an empty map.
    VentesServeurDonnees::ajouterRapide(d.value("produit").toObject().toVariantMap());
    return QJsonValue();
}};
const InscriptionEcriture ligneServeur{"serveur.ligne", [](const QJsonObject& d) {
    // The keys must match those sent by enregistrerVente2. A missing number reads as 0, and a
    // quantite of 0 means removal to remplacerLigne. The identifier travels as a double, which is
    // exact up to 2^53.
    VentesServeurDonnees::remplacerLigne(qint64(d.value("idProduit").toDouble()), d.value("gros").toBool(), d.value("quantite").toDouble(),
                                         d.value("remise").toDouble(), d.value("prix").toDouble(), d.value("qtePanier").toDouble());
    return QJsonValue();
}};
const InscriptionEcriture suppressionServeur{"serveur.suppression", [](const QJsonObject& d) {
    // The whole line travels, but the deletion uses only its id, id_produit and nature.
    VentesServeurDonnees::supprimerLigne(d.value("ligne").toObject().toVariantMap());
    return QJsonValue();
}};
}

namespace {
QString serveurTitre(const QString& secteur)
{
    // The sector is compared exactly, capitals included; any other value gives "Ventes".
    static const QStringList sante{"HOPITAL", "CENTRE DE SANTE", "CLINIQUE", "CABINET MEDICAL"};
    return sante.contains(secteur) ? QStringLiteral("Réception") : QStringLiteral("Ventes");
}

QString serveurDeux(const QVariant& v) { return QString::number(CaisseService::nnum(v), 'f', 2); }
}

VentesServeurScreen::VentesServeurScreen(QWidget* parent) : EcranModule(QStringLiteral("VentesServeurScreen"), QString(), parent)
{
    // The widgets must exist first: the two calls that follow write into the title, the date line,
    // the list and the cart button.
    construire();
    _loadBusinessName();
    _initializeData();
}

VentesServeurScreen::~VentesServeurScreen() = default;

bool VentesServeurScreen::affiche() const { return ecranToujoursAffiche(this); }

void VentesServeurScreen::construire()
{
    // The menu's filler is handed over as a callback and runs at each opening, so it must not
    // count on entries left from before.
    const barreTill::Till till = barreTill::construireTill(this, [this](QMenu* m) { remplirMenu(m); });
    _sousTitre = till.sousTitre;
    _panier = till.panier;
    connect(_panier, &QToolButton::clicked, this, &VentesServeurScreen::afficherArticlesVentes);
    _menu = till.menu;
    _champ = till.champ;
    connect(till.scanner, &QToolButton::clicked, this, [this] {
        if (Navigateur* n = navigateurDe(this)) n->pushAndRemoveAll(new CaisseScreen);
    });

    // The model holds the products and asks apparence() for the look of each one, so a redraw is
    // enough to show new cart figures.
    _modele = new ModeleTuiles([this](const QVariantMap& p) { return apparence(p); }, this);
    _liste = listeTuiles(_modele);
    connect(_liste, &QListView::doubleClicked, this, [this](const QModelIndex& i) { _handleProductTap(_modele->produit(i.row())); });
    connect(_liste->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { majBoutons(); });
    suivreDefilement(_liste, this, [this] {
        const QScrollBar* b = _liste->verticalScrollBar();
        // The next page is asked for 200 pixels before the end of the scroll range, so that rows
        // are ready when the user gets there. _loadingMore holds back further scroll signals
        // during a load.
        if (!_loadingMore && _plusDePages && b->value() >= b->maximum() - 200) _loadMoreProduits();
    });
    corps()->addWidget(_liste, 1);
    // This label and the list take the same place in the body; publier() shows one and hides the
    // other.
    _vide = new QLabel(QStringLiteral("Aucun produit trouvé."));
    _vide->setObjectName(QStringLiteral("aucunProduit"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->hide();
    corps()->addWidget(_vide, 1);

    // Created after the list because widgets take their place in the body in the order they are
    // added.
    const barreTill::BoutonsProduit boutons = barreTill::boutonsProduit(this, _liste);
    _ajouter = boutons.ajouter;
    _vendre = boutons.vendre;
    connect(_ajouter, &QPushButton::clicked, this, [this] {
        // The product is read at the click, not kept from the selection, so it is the row as last
        // loaded.
        const QVariantMap p = produitChoisi();
        if (!p.isEmpty()) _handleProductTap(p);
    });
    connect(_vendre, &QPushButton::clicked, this, [this] {
        const QVariantMap p = produitChoisi();
        if (!p.isEmpty()) _showModifyModal(p);
    });
    _valider = new QPushButton;
    _valider->setObjectName(QStringLiteral("validerTill"));
    _valider->setAccessibleName(QStringLiteral("Valider"));
    _valider->setMinimumHeight(50);
    _valider->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;border-radius:8px;padding:4px;}"));
    connect(_valider, &QPushButton::clicked, this, [this] {
        if (!barreTill::ouvrirApercu(this)) message(QStringLiteral("L'aperçu des ventes n'est pas disponible."), BarreMessage::rouge());
    });
    corps()->addWidget(_valider);
    // Gives the button its first label; no totals are loaded yet, so it reads just "Valider".
    majValidation();

    _minuteurRecherche = new QTimer(this);
    // Single shot and restarted by each keystroke: the query runs once, after the typing has
    // paused.
    _minuteurRecherche->setSingleShot(true);
    _minuteurRecherche->setInterval(delaiRechercheMs);
    connect(_minuteurRecherche, &QTimer::timeout, this, [this] {
        const QString t = _champ->text().trimmed();
        // Adding a space at the end, or typing a letter and erasing it within the delay, leaves
        // the trimmed text equal to the last search, so nothing is queried.
        if (t == _recherche) return;
        _recherche = t;
        // New results start from the first page; an old page number would make the next scroll
        // skip rows.
        _page = 0;
        _searchProduits(t);
    });
    connect(_champ, &QLineEdit::textChanged, this, &VentesServeurScreen::_onSearchChanged);
    // The two periodic timers are only prepared here; _initializeData() starts them once the
    // database is open and the first page is read.
    _minuteurListe = new QTimer(this);
    _minuteurListe->setInterval(periodeListeMs);
    connect(_minuteurListe, &QTimer::timeout, this, &VentesServeurScreen::_silentRefresh);
    _minuteurStats = new QTimer(this);
    _minuteurStats->setInterval(periodeStatsMs);
    connect(_minuteurStats, &QTimer::timeout, this, &VentesServeurScreen::_refreshStatsSilently);
}

void VentesServeurScreen::remplirMenu(QMenu* m)
{
    // Each entry takes a function that makes its screen, so a screen is built only when its entry
    // is chosen.
    barreTill::Entrees e(m, this);
    e.pousser(QStringLiteral("option1"), QStringLiteral("Importer les ventes"), QStringLiteral("cloud_download"), [] { return new SyncStatsScreen(1); });
    e.pousser(QStringLiteral("option2"), QStringLiteral("Exporter les ventes"), QStringLiteral("cloud_upload"), [] { return new SyncStatsScreen(0); });
    e.pousser(QStringLiteral("Ventes avec Codes-barres"), QStringLiteral("Ventes avec Codes-barres"), QStringLiteral("qr_code_scanner"),
              [] { return new CaisseScreen; });
    // Read from the preferences at each opening, not from _voirRapport, so a right that has just
    // changed is followed.
    if (prefs().texte("voir_rapport_vente") == QLatin1String("oui")) {
        e.pousser(QStringLiteral("Historique des Ventes"), QStringLiteral("Historique des Ventes"), QStringLiteral("history"),
                  [] { return new HistoriqueVentes; });
        e.pousser(QStringLiteral("Factures"), QStringLiteral("Factures"), QStringLiteral("receipt"), [] { return new HistoriqueFactureScreen; });
    }
}

void VentesServeurScreen::_loadBusinessName()
{
    // These settings are copied into members: a change made later shows only when this runs again.
    // The selling preferences, by contrast, are read at each tap.
    auto& p = prefs();
    _secteur = p.texte("secteur", "secteur");
    _voirRapport = p.texte("voir_rapport_vente");
    _scillage = p.texte("scillage_bois");
    _emplacement = p.texte("colonne_emplacement_produit");
    _aujourdhui = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    setTitre(serveurTitre(_secteur));
    _sousTitre->setText(_aujourdhui);
}

void VentesServeurScreen::_initializeData()
{
    // The flag is set only at the end of a successful start, so a failed one can be tried again.
    if (_initialise) return;
    _loading = true;
    QPointer<VentesServeurScreen> moi(this);
    // The pointer is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while the captures would go with this temporary lambda at the first suspension.
    [](QPointer<VentesServeurScreen> moi) -> QCoro::Task<> {
        try {
            co_await bdd().database();
            // The screen may have been closed while the database was opening.
            if (!moi) co_return;
            // The repairs come before the first readings: the product columns before the product
            // page, the currencies before the totals per currency.
            VentesServeurDonnees::reparerColonnes();
            Panier::reparerDevises(prefs());
            moi->_getSalesCount();
            moi->_totaux = VentesServeurDonnees::totauxParDevise();
            moi->_produits = VentesServeurDonnees::page({}, 0);
            // A full page of 50 means there may be more; 49 rows mean the end. With exactly 50
            // products, one further reading comes back empty and settles it.
            moi->_plusDePages = moi->_produits.size() == VentesServeurDonnees::taillePage;
            moi->publier();
            moi->majValidation();
            // Started last, so that no periodic refresh queries the database before it is ready.
            moi->_minuteurListe->start();
            moi->_minuteurStats->start();
            moi->_initialise = true;
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur initialisation: ") + QString::fromUtf8(e.what()));
        }
        // Reached after a failure too. The publication above ran with _loading still true, which
        // hides the "no product" label; this second one can show it.
        if (moi) {
            moi->_loading = false;
            moi->publier();
        }
    }(moi);
}

// start() on a running timer begins the delay again, which is what puts off the search while the
// user types.
void VentesServeurScreen::_onSearchChanged() { _minuteurRecherche->start(); }

void VentesServeurScreen::_searchProduits(const QString& texte)
{
    _loading = true;
    try {
        _produits = VentesServeurDonnees::page(texte, 0);
        _plusDePages = _produits.size() == VentesServeurDonnees::taillePage;
    } catch (const std::exception& e) {
        // After an error the former list stays on the screen.
        journal(QStringLiteral("Erreur recherche: ") + QString::fromUtf8(e.what()));
    }
    // Must be cleared before publier(), which does not show the empty label during a load.
    _loading = false;
    publier();
}

QCoro::Task<> VentesServeurScreen::_loadMoreProduits()
{
    // Tested again here, so the rule holds whoever calls the method.
    if (_loadingMore || !_plusDePages) co_return;
    _loadingMore = true;
    const int p = _page;
    _page = p + 1;
    try {
        // Page numbers start at 0: with _page at 0 the next offset is 1 x 50, the 51st product.
        const Lignes l = VentesServeurDonnees::page(_recherche, (p + 1) * VentesServeurDonnees::taillePage);
        // _produits and the model must stay in step, since rows of one are used as rows of the
        // other. Only the new rows are given to the model, which spares a full publication.
        _produits += l;
        _modele->ajouter(l);
        _plusDePages = l.size() == VentesServeurDonnees::taillePage;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur page: ") + QString::fromUtf8(e.what()));
    }
    _loadingMore = false;
    co_return;
}

void VentesServeurScreen::publier()
{
    // Taken before the model is refilled, then put back by row number if the new list is long
    // enough: row 7 is not restored in a list of 5 products.
    const int courant = _liste->currentIndex().row();
    _modele->definir(_produits);
    if (courant >= 0 && courant < _produits.size()) _liste->setCurrentIndex(_modele->index(courant));
    // An empty list during a load is not yet a result, so the label waits for the end.
    const bool vide = _produits.isEmpty() && !_loading;
    _vide->setVisible(vide);
    _liste->setVisible(!vide);
    majBoutons();
}

void VentesServeurScreen::_loadTotalVentes()
{
    // Errors are not caught here; _refreshStatsSilently() logs them for the periodic refresh.
    _totaux = VentesServeurDonnees::totauxParDevise();
    majValidation();
}

void VentesServeurScreen::_getSalesCount()
{
    try {
        // Without a user there is no count, and the last one known is kept.
        if (const auto n = VentesServeurDonnees::nombreLignes()) _nombreLignes = *n;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur comptage ventes: ") + QString::fromUtf8(e.what()));
    }
    // Outside the try, so the button is brought up to date even when the count failed.
    barreTill::afficherCompte(_panier, _nombreLignes);
}

void VentesServeurScreen::majValidation()
{
    QStringList l{QStringLiteral("Valider")};
    // One text line per currency, in the map's sorted order.
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) l << nombres::montantDeuxDecimales(it.value()) + it.key();
    _valider->setText(l.join(QLatin1Char('\n')));
    // The button grows with its text: one currency makes 2 lines, 48 pixels raised to the minimum
    // of 50; two currencies make 3 lines and 72 pixels.
    _valider->setMinimumHeight(std::max(50, 24 * int(l.size())));
}

void VentesServeurScreen::_refreshStatsSilently()
{
    // A screen that is not displayed skips the queries; the timer goes on and the next tick tests
    // again.
    if (!affiche()) return;
    try {
        _getSalesCount();
        _loadTotalVentes();
        QList<qint64> ids;
        // Covers all the products loaded so far, not only the visible tiles.
        for (const auto& p : _produits) ids << p.value("id").toLongLong();
        const auto s = VentesServeurDonnees::statsGroupees(ids);
        // The figures are merged, not swapped in: a product without an open line is absent from s
        // and keeps its old entry. That is why the writes remove the product from the cache before
        // calling this method.
        for (auto it = s.cbegin(); it != s.cend(); ++it) VentesServeurDonnees::cache().insert(it.key(), it.value());
        // The products themselves have not changed, so the tiles are only drawn again and the
        // scroll position is kept.
        _modele->redessiner();
        majBoutons();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur refresh stats: ") + QString::fromUtf8(e.what()));
    }
}

void VentesServeurScreen::_silentRefresh()
{
    // During a search the list holds its results, and the unfiltered first page read below would
    // replace them.
    if (!affiche() || !_recherche.isEmpty()) return;
    try {
        const Lignes l = VentesServeurDonnees::page({}, 0);
        if (!l.isEmpty() && !VentesServeurDonnees::listesEgales(_produits, l)) {
            _produits = l;
            publier();
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur refresh silencieux: ") + QString::fromUtf8(e.what()));
    }
}

QVariantMap VentesServeurScreen::produitChoisi() const { return produitCourant(_liste, _modele); }

void VentesServeurScreen::majBoutons()
{
    const QVariantMap p = produitChoisi();
    // Adding is blocked while this product's line is being written, as _enregistrerVente() would
    // ignore the tap anyway.
    _ajouter->setEnabled(!p.isEmpty() && !VentesServeurDonnees::enCours().contains(p.value("id").toLongLong()));
    _vendre->setEnabled(!p.isEmpty());
    // The empty map is tested first, so no figures are queried, or cached, for product 0 when
    // nothing is chosen.
    const bool dans = !p.isEmpty() && VentesServeurDonnees::stats(p.value("id").toLongLong()).totalCount > 0;
    _vendre->setText(dans ? QStringLiteral("Modifier") : QStringLiteral("Vendre"));
    _vendre->setAccessibleName(_vendre->text());
}

ApparenceTuile VentesServeurScreen::apparence(const QVariantMap& p) const
{
    const qint64 id = p.value("id").toLongLong();
    // Runs for each tile drawn; the cache behind stats() keeps this from being one query per tile.
    const StatsPanier s = VentesServeurDonnees::stats(id);
    ApparenceTuile a;
    // Only a null name gets the replacement text; a name stored as an empty text stays empty.
    a.nom = p.value("produit").isNull() ? QStringLiteral("Sans nom") : texteOuVide(p.value("produit"));
    a.chiffres = QStringLiteral("Qté: %1  Total: %2").arg(QString::number(s.totalCount, 'f', 2), QString::number(s.totalMontant, 'f', 2));
    if (_emplacement == QLatin1String("oui") && !p.value("emplacement").isNull()) a.emplacement = QStringLiteral("Empl: ") + texteOuVide(p.value("emplacement"));
    a.prix = (p.value("pv").isNull() ? QStringLiteral("0") : serveurDeux(p.value("pv"))) + texteOuVide(p.value("devise"));
    a.stock = QStringLiteral("Stock: ") + (p.value("qte").isNull() ? QStringLiteral("0") : serveurDeux(p.value("qte")));
    // The same rule as in majBoutons(), so the tile and the button under the list say the same
    // word for a product.
    a.dansPanier = s.totalCount > 0;
    a.bouton = a.dansPanier ? QStringLiteral("Modifier") : QStringLiteral("Vendre");
    a.enCours = VentesServeurDonnees::enCours().contains(id);
    return a;
}

void VentesServeurScreen::message(const QString& texte, const QColor& fond, int ms)
{
    // A result that arrives when the screen is no longer displayed is dropped without a message.
    if (affiche()) BarreMessage::afficher(this, texte, fond, ms);
}

void VentesServeurScreen::_showError(const QString& texte) { message(QStringLiteral("Erreur: ") + texte, BarreMessage::rouge()); }

// ---- Writing ------------------------------------------------------------------------------------

QCoro::Task<> VentesServeurScreen::_handleProductTap(QVariantMap produit)
{
    // The product is received by value because the coroutine may wait, and the caller's map would
    // be gone by then.
    QPointer<VentesServeurScreen> moi(this);
    const QString nature = texteOuVide(produit.value("nature"));
    // This preference comes before everything else: the amount screen opens whatever the nature or
    // the stock, and no sound is played from here.
    if (prefs().texte("vente_par_total") == QLatin1String("oui")) {
        barreTill::ouvrirVenteParTotal(this, produit, VentesServeurDonnees::stats(produit.value("id").toLongLong()).totalCount);
        co_return;
    }
    if (nature == QLatin1String("Produit")) {
        const bool court = prefs().texte("vendre_sans_stock") == QLatin1String("oui") || prefs().texte("vente_stock_insuffisant") == QLatin1String("oui");
        // The same test as in ajouterRapide(), made here to answer at once, without a turn in the
        // line of writes. The write repeats it with the product sent to it.
        if (!court && CaisseService::nnum(produit.value("qte")) < VentesServeurDonnees::pas()) {
            message(QStringLiteral("Stock insuffisant pour cette vente."), BarreMessage::rouge());
            co_return;
        }
        co_await _enregistrerVente(produit);
    } else if (_scillage == QLatin1String("oui")) {
        // Only natures other than "Produit" get here; with the setting off they go to the cart
        // like a product, without the stock test above.
        _affichermodalScillage(produit);
    } else {
        co_await _enregistrerVente(produit);
    }
    // The screen may have closed during the write. A refused write is handled inside
    // _enregistrerVente(), so the sound follows it as well.
    if (moi) jouerSon(moi.data(), QStringLiteral("audio/click.mp3"));
}

QCoro::Task<> VentesServeurScreen::_enregistrerVente(QVariantMap produit)
{
    const qint64 id = produit.value("id").toLongLong();
    auto& enCours = VentesServeurDonnees::enCours();
    // A second tap on the same product during its write is ignored, not queued; taps on other
    // products go through.
    if (enCours.contains(id)) co_return;
    // Marked before the first wait, so the next tap already finds it.
    enCours.insert(id);
    ++_ecritures;
    _modele->redessiner();
    majBoutons();
    QPointer<VentesServeurScreen> moi(this);
    try {
        // While a long write holds the database the line waits for its end, behind the taps
        // before it; the product's tile shows it is being written meanwhile.
        co_await EcrituresVentes::ecrire(QStringLiteral("serveur.ajout"), {{"produit", QJsonObject::fromVariantMap(produit)}});
        // Done even if the screen is gone, because the cache belongs to the process and another
        // till would read the old figures. It must come before the refresh, which does not clear
        // entries by itself.
        VentesServeurDonnees::cache().remove(id);
        if (moi) _refreshStatsSilently();
    } catch (const RefusCaisse& r) {
        // A refusal carries its own text for the user and is shown as it stands, without the
        // "Erreur: " prefix of other failures.
        if (moi) message(r.message(), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) _showError(texteEchec(e, QStringLiteral("L'article n'a pas été ajouté au panier.")));
    }
    // Reached after success, refusal or error alike; a product left in the set would stay blocked
    // for the rest of the process. No member is used up to this point, only the static set.
    VentesServeurDonnees::enCours().remove(id);
    if (!moi) co_return;
    --_ecritures;
    _modele->redessiner();
    majBoutons();
    co_return;
}

QCoro::Task<> VentesServeurScreen::enregistrerVente2(qint64 idProduit, bool gros, double quantite, double remise, double prix, double qtePanier)
{
    auto& enCours = VentesServeurDonnees::enCours();
    // The set is shared with the quick add, so an edit and an add of the same product can't
    // overlap.
    if (enCours.contains(idProduit)) co_return;
    enCours.insert(idProduit);
    ++_ecritures;
    _modele->redessiner();
    majBoutons();
    QPointer<VentesServeurScreen> moi(this);
    try {
        // The keys are those the applier "serveur.ligne" reads. qtePanier is the cart quantity
        // seen when the editor opened, which the stock check adds back.
        co_await EcrituresVentes::ecrire(QStringLiteral("serveur.ligne"), {{"idProduit", double(idProduit)}, {"gros", gros}, {"quantite", quantite},
                                                                          {"remise", remise}, {"prix", prix}, {"qtePanier", qtePanier}});
        // The order matters: drop the old figures, read the cart again, then read the list again,
        // since the product's stock may have changed with the line.
        VentesServeurDonnees::cache().remove(idProduit);
        if (moi) {
            _refreshStatsSilently();
            _silentRefresh();
            message(QStringLiteral("Vente enregistrée avec succès"), BarreMessage::vert(), 3000);
        }
    } catch (const std::exception& e) {
        // Refusals from remplacerLigne() come here too and get the same prefix as the other
        // errors.
        if (moi) message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La ligne n'a pas été enregistrée.")), BarreMessage::rouge());
    }
    // As for the quick add, released whatever the outcome and before the test on the screen.
    VentesServeurDonnees::enCours().remove(idProduit);
    if (!moi) co_return;
    --_ecritures;
    _modele->redessiner();
    majBoutons();
    co_return;
}

void VentesServeurScreen::_showModifyModal(const QVariantMap& produit)
{
    const qint64 id = produit.value("id").toLongLong();
    const StatsPanier s = VentesServeurDonnees::stats(id);
    const double qtePanier = s.totalCount;
    const double stock = CaisseService::nnum(produit.value("qte"));
    // A product without a nature is treated as stocked here, so its quantity is limited too.
    const bool stocke = produit.value("nature").isNull() || texteOuVide(produit.value("nature")) == QLatin1String("Produit");
    QPointer<VentesServeurScreen> moi(this);
    // This till never sells beyond the stock, whatever the selling preferences say.
    barreTill::ouvrirEditeurLigne(this, produit, qtePanier, s.remise, true, false, [moi, id, stocke, stock, qtePanier](double q, double r, double prix, bool gros) {
        // The editor calls back later, when the user validates; the screen may have closed in
        // between.
        if (!moi) return;
        // What is already in the cart counts as available, since the new line replaces it: with a
        // stock of 10 and 4 in the cart, 14 is accepted and 15 refused. Both figures date from the
        // opening of the editor.
        if (stocke && q > stock + qtePanier) {
            moi->message(QStringLiteral("Quantité dépasse le stock disponible (%1)").arg(QString::number(stock, 'f', 2)), BarreMessage::rouge());
            return;
        }
        moi->enregistrerVente2(id, gros, q, r, prix, qtePanier);
    });
}

QCoro::Task<> VentesServeurScreen::_supprimerArticle(QVariantMap ligne)
{
    QPointer<VentesServeurScreen> moi(this);
    QMessageBox q(QMessageBox::NoIcon, QStringLiteral("Confirmer suppression"),
                  QStringLiteral("Supprimer \"%1\" ?").arg(texteOuVide(ligne.value("produit"))), QMessageBox::NoButton, this);
    q.setObjectName(QStringLiteral("confirmerSuppression"));
    q.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    QPushButton* oui = q.addButton(QStringLiteral("Supprimer"), QMessageBox::AcceptRole);
    oui->setStyleSheet(QStringLiteral("color:#C62828;"));
    q.exec();
    // Only a click on "Supprimer" goes on; closing the box by the Escape key counts as a refusal.
    if (!moi || q.clickedButton() != oui) co_return;
    try {
        co_await EcrituresVentes::ecrire(QStringLiteral("serveur.suppression"), {{"ligne", QJsonObject::fromVariantMap(ligne)}});
        if (!moi) co_return;
        message(QStringLiteral("Article supprimé"), BarreMessage::neutre(), 4000);
        // The open sheet shows the lines read when it opened and would still list the deleted one,
        // so it is closed instead of updated.
        for (auto* f : window()->findChildren<FeuilleBas*>(QStringLiteral("feuillePanierTill"))) f->fermer();
        // Needed before the refresh: if this was the product's last line, the grouped figures
        // won't mention it, and the tile would go on showing the old quantity.
        VentesServeurDonnees::cache().remove(ligne.value("id_produit").toLongLong());
        _silentRefresh();
        _refreshStatsSilently();
    } catch (const std::exception& e) {
        if (moi) _showError(texteEchec(e, QStringLiteral("La ligne n'a pas été supprimée.")));
    }
}

void VentesServeurScreen::afficherArticlesVentes()
{
    // Without a user there is no cart to show, and the sheet does not open.
    if (prefs().texte("id").isEmpty()) return;
    Lignes lignes;
    try {
        // Read once: the sheet works on this copy, and the table's row numbers are indexes into
        // it.
        lignes = VentesServeurDonnees::lignesUtilisateur();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()));
        return;
    }
    auto* f = new FeuilleBas(this, 0.8, QStringLiteral("feuillePanierTill"));
    auto* l = new QVBoxLayout(f->panneau());
    auto* tete = new QHBoxLayout;
    auto* t = new QLabel(QStringLiteral("Liste des Articles"));
    QFont ft = t->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.2);
    t->setFont(ft);
    tete->addWidget(t);
    tete->addStretch();
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("fermerPanier"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    poserIcone(fermer, QStringLiteral("close"));
    connect(fermer, &QToolButton::clicked, f, &FeuilleBas::fermer);
    tete->addWidget(fermer);
    l->addLayout(tete);
    auto* table = new QTableWidget(int(lignes.size()), 4);
    table->setObjectName(QStringLiteral("tableArticles"));
    table->setAccessibleName(QStringLiteral("Liste des Articles"));
    table->setHorizontalHeaderLabels({QStringLiteral("Article"), QStringLiteral("Qté"), QStringLiteral("P.U"), QStringLiteral("Total")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    double somme = 0;
    for (int i = 0; i < lignes.size(); ++i) {
        const auto& v = lignes[i];
        // tot_pv is preferred because pv may be the price of a pack while qte counts pieces.
        // Without it the total is qte x pv: 3 at 10 with tva 4 and remise 2 gives 32.
        const double totalLigne = (v.value("tot_pv").isNull() ? CaisseService::nnum(v.value("qte")) * CaisseService::nnum(v.value("pv"))
                                                               : CaisseService::nnum(v.value("tot_pv")))
                                  + CaisseService::nnum(v.value("tva")) - CaisseService::nnum(v.value("remise"));
        somme += totalLigne;
        // Three decimals for the quantity, since steps such as 0.25 are possible; two for the
        // amounts.
        const QStringList cellules{texteOuVide(v.value("produit")), QString::number(CaisseService::nnum(v.value("qte")), 'f', 3),
                                   QString::number(CaisseService::nnum(v.value("pv")), 'f', 2), QString::number(totalLigne, 'f', 2)};
        for (int c = 0; c < 4; ++c) {
            auto* it = new QTableWidgetItem(cellules[c]);
            if (c > 0) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(i, c, it);
        }
    }
    l->addWidget(table, 1);
    auto* pied = new QLabel(QStringLiteral("TOTAL    ") + QString::number(somme, 'f', 2));
    pied->setObjectName(QStringLiteral("totalArticles"));
    pied->setStyleSheet(QStringLiteral("background:#E3F2FD;padding:8px;font-weight:bold;"));
    pied->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(pied);
    auto* actions = new QHBoxLayout;
    auto* supprimer = new QPushButton(icone(QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28)), QStringLiteral("Supprimer la ligne"));
    supprimer->setObjectName(QStringLiteral("supprimerLigne"));
    auto* chercher = new QPushButton(icone(QStringLiteral("search")), QStringLiteral("Afficher le produit"));
    chercher->setObjectName(QStringLiteral("afficherProduit"));
    for (QPushButton* b : {supprimer, chercher}) {
        b->setAccessibleName(b->text());
        b->setEnabled(false);
        actions->addWidget(b);
    }
    actions->addStretch();
    l->addLayout(actions);
    // The sheet is the context of these connections, so they end with it. Both buttons need a
    // chosen row and follow the selection.
    connect(table, &QTableWidget::itemSelectionChanged, f, [table, supprimer, chercher] {
        supprimer->setEnabled(table->currentRow() >= 0);
        chercher->setEnabled(table->currentRow() >= 0);
    });
    QPointer<VentesServeurScreen> moi(this);
    // The lines are captured by value because this function has returned by the time of the click.
    // The table is not sortable, so row r is still line r.
    connect(supprimer, &QPushButton::clicked, f, [moi, table, lignes] {
        const int r = table->currentRow();
        if (moi && r >= 0 && r < lignes.size()) moi->_supprimerArticle(lignes[r]);
    });
    // The name leads to the product: its barcode becomes the search.
    auto montrer = [moi, f, table, lignes] {
        const int r = table->currentRow();
        if (!moi || r < 0 || r >= lignes.size()) return;
        // Setting the text starts the search timer as typing would; the list is filtered after the
        // usual delay, while the sheet closes at once.
        moi->_champ->setText(texteOuVide(lignes[r].value("barcode")));
        f->fermer();
    };
    connect(chercher, &QPushButton::clicked, f, montrer);
    // The signal's row and column are ignored: a double click has already made its row the current
    // one, which montrer reads.
    connect(table, &QTableWidget::cellDoubleClicked, f, montrer);
    f->ouvrir();
}

void VentesServeurScreen::_affichermodalScillage(const QVariantMap& produit)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("sciage"));
    // The dialog is opened without waiting for its end, so it lives on the heap and frees itself
    // on closing.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(produit.value("produit").isNull() ? QStringLiteral("Sciage") : texteOuVide(produit.value("produit")));
    auto* f = new QFormLayout(d);
    // Adds a labelled row and returns its field; the order of the calls below is the order on the
    // form.
    auto champ = [d, f](const QString& nom, const QString& libelle) {
        auto* e = new QLineEdit(d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        f->addRow(libelle, e);
        return e;
    };
    QLineEdit* c1 = champ(QStringLiteral("cote1"), QStringLiteral("Côté 1"));
    QLineEdit* c2 = champ(QStringLiteral("cote2"), QStringLiteral("Côté 2"));
    QLineEdit* m = champ(QStringLiteral("metre"), QStringLiteral("Mètre"));
    auto* carburant = new QCheckBox(QStringLiteral("+5$ carburant"), d);
    carburant->setObjectName(QStringLiteral("carburant"));
    f->addRow(carburant);
    auto* volume = new QLabel(d);
    volume->setObjectName(QStringLiteral("volume"));
    auto* total = new QLabel(d);
    total->setObjectName(QStringLiteral("totalSciage"));
    f->addRow(volume);
    f->addRow(total);
    const double pv = CaisseService::nnum(produit.value("pv"));
    // Captures copies of the pointers and of pv. The widgets belong to the dialog, which is also
    // the context of the connections, so the function isn't called after they are gone.
    auto calculerTotaux = [=] {
        const auto s = VentesServeurDonnees::sciage(c1->text(), c2->text(), m->text(), pv, carburant->isChecked());
        volume->setText(QStringLiteral("Volume: %1 m3").arg(QString::number(s.volume, 'f', 3)));
        total->setText(QStringLiteral("Total: %1").arg(QString::number(s.total, 'f', 2)));
    };
    for (QLineEdit* e : {c1, c2, m}) connect(e, &QLineEdit::textChanged, d, calculerTotaux);
    connect(carburant, &QCheckBox::toggled, d, calculerTotaux);
    // Fills the two labels before anything is typed; they have no text until then.
    calculerTotaux();
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerSciage"));
    boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerSciage"));
    connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    f->addRow(boutons);
    // open() returns at once, so the caller's coroutine goes on and plays its sound while the
    // dialog is still showing.
    d->open();
}
}
