/*
 * Runs the till of one restaurant table: product tiles are loaded page by page or searched, and
 * taps, scans and edits are written to the table. Products live in two lists, all loaded and
 * currently displayed, which publier() pushes into the tile model, while per-product figures sit
 * in a separate map read at drawing time. After a write, apresEcriture() reads the totals and
 * figures again and republishes. The work is done in QCoro coroutines that copy what they need
 * before suspending and test a QPointer afterwards, because the screen can be destroyed during a
 * co_await. The server variant replaces the hooks that guard writing and editing.
 */
#include "restaurant/ventes_resto_screen.h"
#include "comptes/admin_guard.h"
#include "components/vue_liste.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "historique/scanner_screen.h"
#include "impression/impression_routee.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/tables_reseau.h"
#include "services/echec_base.h"
#include "services/delta_produits.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/sync_stats_screen.h"
#include "ventes/panier_feuille.h"
#include "ventes/ventes_serveur_barre.h"
#include "ventes/ventes_serveur_tuiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace restaurant;

namespace {
QString deuxDecimales(double v) { return QString::number(v, 'f', 2); }

// Another device holds the table: nothing is written.
struct TableTenueAilleurs : std::exception {};

// Gives one id per row, in row order, with duplicates kept.
QList<qint64> idsDe(const Lignes& produits)
{
    QList<qint64> ids;
    for (const auto& p : produits) ids << commande::pid(p.value(QStringLiteral("id")));
    return ids;
}

// Counts a screen's background work while it runs, so tests and the busy state see it.
struct Travail {
    // The counter is a field of the screen, so the raw pointer below is valid only as long as this
    // QPointer is set.
    QPointer<VentesRestoScreen> ecran;
    int* compteur;
    Travail(VentesRestoScreen* e, int* c) : ecran(e), compteur(c) { ++*compteur; }
    ~Travail()
    {
        // A coroutine can finish after the screen is destroyed; decrementing then would write into
        // freed memory.
        if (ecran) --*compteur;
    }
};
}

VentesRestoScreen::VentesRestoScreen(QString iuTable, QString nomTable, QString nomServeur, QWidget* parent)
    : VentesRestoScreen(QStringLiteral("VentesRestoScreen"), iuTable, nomTable, nomServeur, false, parent)
{
    // Only the standalone screen: the local network's screens read their products on their own.
    _minuterieProduits = new QTimer(this);
    _minuterieProduits->setObjectName(QStringLiteral("minuterieProduits"));
    _minuterieProduits->setInterval(periodeDeltaProduitsMs);
    // The periodic pull passes false, which leaves the pull's own guard in force; the stock signal
    // below passes true.
    connect(_minuterieProduits, &QTimer::timeout, this, [this] { _appliquerDeltaProduits(false); });
    _minuterieProduits->start();
    // Stock changed on this device: patch at once, past the pulls' own guard.
    connect(&PushService::stockSignal(), &SignalStock::change, this, [this] { _appliquerDeltaProduits(true); });
}

VentesRestoScreen::VentesRestoScreen(QString nomClasse, QString iuTable, QString nomTable, QString nomServeur, bool local, QWidget* parent)
    : EcranModule(nomClasse, nomTable, parent)
{
    // The online flag is settled once, at opening, and travels inside the copies of _table that
    // the coroutines take. A local screen gets false whatever the connection says.
    _table = {iuTable, nomTable, nomServeur, !local && estEnLigne()};
    // Read once here: a sector changed in the preferences affects the menu of screens opened
    // afterwards.
    _secteur = prefs().texte(QStringLiteral("secteur"), QStringLiteral("secteur"));
    construire();
    // The zero delay starts the load from the event loop, after the derived constructor has
    // finished, so overrides in a derived class are in effect. A QCoro task starts at once and
    // keeps running when its Task object is dropped, which is why slots here launch coroutines
    // without awaiting them.
    QTimer::singleShot(0, this, [this] { _loadInitialData(); });
}

void VentesRestoScreen::construire()
{
    const barreTill::Till till = barreTill::construireTill(this, [this](QMenu* m) { remplirMenu(m); });
    till.sousTitre->setText(Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")));
    _sousTitre = till.sousTitre;
    _scanner = till.scanner;
    _panier = till.panier;
    _champ = till.champ;
    connect(_panier, &QToolButton::clicked, this, [this] { afficherArticlesVentes(); });
    connect(till.scanner, &QToolButton::clicked, this, [this] { _openScanner(); });

    _modele = new ModeleTuiles([this](const QVariantMap& p) { return apparence(p); }, this);
    _liste = listeTuiles(_modele);
    connect(_liste, &QListView::activated, this, [this](const QModelIndex& i) { toucherProduit(_modele->produit(i.row())); });
    suivreDefilement(_liste, this, [this] {
        const QScrollBar* b = _liste->verticalScrollBar();
        // Loads ahead, 200 units before the end: with a maximum of 1000 the next page is requested
        // from 800 on. A search result is not paged, so scrolling it requests nothing.
        if (!_chargementPlus && _aPlusDeProduits && !_enRecherche && b->value() >= b->maximum() - 200) _loadMoreData();
    });
    // The tile's actions, for the keyboard and screen readers too.
    connect(_liste, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = _liste->indexAt(pos);
        if (!i.isValid()) return;
        _liste->setCurrentIndex(i);
        // The product is copied into the menu's actions, since the model may be refilled while the
        // menu is open and the row could then hold another product.
        const QVariantMap p = _modele->produit(i.row());
        QMenu m(this);
        m.setObjectName(QStringLiteral("menuTuile"));
        m.addAction(QStringLiteral("Ajouter au panier"), this, [this, p] { toucherProduit(p); });
        m.addAction(QStringLiteral("Modifier"), this, [this, p] { _showModifyModal(p); });
        // Offered when the table already has some of this product. It opens the sheet of lines,
        // where the line to delete is picked, because one tile does not identify one line.
        if (_statsParProduit.value(commande::pid(p.value(QStringLiteral("id")))).totalCount > 0)
            m.addAction(QStringLiteral("Supprimer"), this, [this] { afficherArticlesVentes(); });
        m.exec(_liste->viewport()->mapToGlobal(pos));
    });
    corps()->addWidget(_liste, 1);
    _vide = new QLabel(QStringLiteral("Aucun produit trouvé."));
    _vide->setObjectName(QStringLiteral("aucunProduit"));
    _vide->setAlignment(Qt::AlignCenter);
    corps()->addWidget(_vide, 1);
    _liste->hide();

    auto* rang = new QHBoxLayout;
    _ajouter = new QPushButton(QStringLiteral("Ajouter au panier"));
    _ajouter->setObjectName(QStringLiteral("ajouterProduit"));
    _modifier = new QPushButton(QStringLiteral("Modifier"));
    _modifier->setObjectName(QStringLiteral("modifierProduit"));
    for (QPushButton* b : {_ajouter, _modifier}) {
        b->setAccessibleName(b->text());
        // Nothing is current yet; the currentChanged handler below enables both buttons.
        b->setEnabled(false);
        rang->addWidget(b);
    }
    corps()->addLayout(rang);
    connect(_ajouter, &QPushButton::clicked, this, [this] {
        // The product is looked up at click time, so the button acts on the row's present content,
        // including a stock figure patched since the selection.
        if (const QVariantMap p = produitChoisi(); !p.isEmpty()) toucherProduit(p);
    });
    connect(_modifier, &QPushButton::clicked, this, [this] {
        if (const QVariantMap p = produitChoisi(); !p.isEmpty()) _showModifyModal(p);
    });
    // Qt creates a new selection model on setModel(), so this connection has to come after the
    // list has its model, and giving the list another model would silence it.
    connect(_liste->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        const bool choisi = !produitChoisi().isEmpty();
        _ajouter->setEnabled(choisi);
        _modifier->setEnabled(choisi);
    });

    _valider = new QPushButton;
    _valider->setObjectName(QStringLiteral("validerTotal"));
    _valider->setAccessibleName(QStringLiteral("Valider le total"));
    _valider->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;border-radius:8px;padding:6px;}"));
    connect(_valider, &QPushButton::clicked, this, &VentesRestoScreen::valider);
    corps()->addWidget(_valider);
    // Fills the button before any totals are known, so it shows its title alone. It needs both
    // _valider and _panier to exist already.
    majValidation();

    _minuterieRecherche = new QTimer(this);
    _minuterieRecherche->setSingleShot(true);
    _minuterieRecherche->setInterval(delaiRechercheMs);
    // Every change of text restarts the single-shot timer, so the search runs once typing has
    // paused for delaiRechercheMs.
    connect(_champ, &QLineEdit::textChanged, _minuterieRecherche, qOverload<>(&QTimer::start));
    connect(_minuterieRecherche, &QTimer::timeout, this, [this] {
        const QString t = _champ->text();
        // Skips a text that came back to its former value within the delay. A scan that sets the
        // field and clears it again quickly therefore starts no search if the last one was for the
        // empty text.
        if (t == _derniereRecherche) return;
        _derniereRecherche = t;
        _performSearch(t);
    });
}

void VentesRestoScreen::masquerPanierEtScanner()
{
    _panier->hide();
    _scanner->hide();
}

// Reads and writes of the table pass through these small methods, with the shared commande
// functions as default. The table is handed over by value, so a running task does not depend on
// the screen's copy.
QCoro::Task<Lignes> VentesRestoScreen::lirePage(TableCommande t, int numero) { return commande::page(t, numero); }

QCoro::Task<Lignes> VentesRestoScreen::chercher(TableCommande t, QString texte) { return commande::rechercher(t, texte); }

QCoro::Task<std::optional<double>> VentesRestoScreen::ecrireAjout(TableCommande t, QVariantMap produit) { return commande::ajouter(t, produit); }

// The result is the product's new stock when there is one to report; an empty optional makes
// apresEcriture() leave the displayed quantities alone.
QCoro::Task<std::optional<double>> VentesRestoScreen::ecrireModification(TableCommande t, QVariantMap produit, Panier::Modification m)
{
    return commande::modifier(t, produit, m);
}

QCoro::Task<> VentesRestoScreen::ecrireSuppression(TableCommande t, QVariantMap ligne) { return commande::supprimer(t, ligne); }

// Swaps in a complete product list from outside the paging. A failing search leaves through the
// returned task as an exception, so the awaiting caller has to handle it.
QCoro::Task<> VentesRestoScreen::remplacerProduits(Lignes produits)
{
    QPointer<VentesRestoScreen> moi(this);
    _tousLesProduits = produits;
    // The list is already whole: without this, scrolling would append pages to it and repeat
    // products.
    _aPlusDeProduits = false;
    _pageCourante = 1;
    // The user may be in the middle of a search; it is run again so that the new products do not
    // wipe out the filtered view.
    if (_enRecherche) {
        const TableCommande t = _table;
        const QString texte = _derniereRecherche;
        Lignes r = co_await chercher(t, texte);
        if (!moi) co_return;
        _produitsAffiches = r;
    } else {
        _produitsAffiches = _tousLesProduits;
    }
    _chargement = false;
    _demarre = true;
    publier();
    // Tiles are published first and their figures follow, so the list does not wait for the second
    // read.
    co_await rafraichirChiffres(idsDe(_produitsAffiches));
}

void VentesRestoScreen::remplirMenu(QMenu* m)
{
    barreTill::Entrees e(m, this);
    if (_secteur == QLatin1String("RESTAURANT")) {
        e.ajouter(QStringLiteral("Commandes Cuisine"), QStringLiteral("Imprimer Commandes Cuisine"), QStringLiteral("restaurant"),
                  [this] { _printCommande(Ticket::Cuisine); });
        e.ajouter(QStringLiteral("Commandes Boisson"), QStringLiteral("Imprimer Commandes Boisson"), QStringLiteral("local_bar"),
                  [this] { _printCommande(Ticket::Boisson); });
        e.ajouter(QStringLiteral("Commandes Divers"), QStringLiteral("Imprimer Commandes Divers"), QStringLiteral("receipt_long"),
                  [this] { _printCommande(Ticket::Divers); });
        e.ajouter(QStringLiteral("Addition"), QStringLiteral("Addition"), QStringLiteral("receipt"), [this] { _openPrintDialogAddition(); });
    }
    e.pousser(QStringLiteral("option1"), QStringLiteral("Importer les Ventes"), QStringLiteral("cloud_download"), [] { return new SyncStatsScreen(1); });
    e.pousser(QStringLiteral("option2"), QStringLiteral("Exporter les Ventes"), QStringLiteral("cloud_upload"), [] { return new SyncStatsScreen(0); });
}

void VentesRestoScreen::message(const QString& texte, bool erreur, int ms)
{
    // A coroutine may report after the user has moved on; the message is then dropped.
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, erreur ? BarreMessage::rouge() : BarreMessage::vert(), ms);
}

ApparenceTuile VentesRestoScreen::apparence(const QVariantMap& p) const
{
    // A product without recorded figures gets a default ChiffresProduit. With a totalCount of 2.5
    // the tile reads "Commandé: 2.50" and its button "Modifier".
    const ChiffresProduit s = _statsParProduit.value(commande::pid(p.value(QStringLiteral("id"))));
    ApparenceTuile a;
    // A missing name key also counts as null and gives "Sans nom".
    a.nom = p.value(QStringLiteral("produit")).isNull() ? QStringLiteral("Sans nom") : texteOuVide(p.value(QStringLiteral("produit")));
    a.dansPanier = s.totalCount > 0;
    if (a.dansPanier) a.chiffres = QStringLiteral("Commandé: ") + deuxDecimales(s.totalCount);
    const QString code = texteOuVide(p.value(QStringLiteral("barcode")));
    a.emplacement = code.isEmpty() ? QStringLiteral("Sans code-barres") : code;
    a.prix = deuxDecimales(commande::nombre(p.value(QStringLiteral("pv")))) + texteOuVide(p.value(QStringLiteral("devise")));
    a.stock = QStringLiteral("Stock: ") + deuxDecimales(commande::nombre(p.value(QStringLiteral("qte"))));
    a.bouton = a.dansPanier ? QStringLiteral("Modifier") : QStringLiteral("Ajouter");
    // The flag belongs to the whole screen, so during an addition all tiles are drawn as busy, not
    // just the tapped one.
    a.enCours = _enregistrement;
    return a;
}

QVariantMap VentesRestoScreen::produitChoisi() const { return produitCourant(_liste, _modele); }

// Call this after changing _produitsAffiches or its rows: the model is filled from that list here
// and does not follow it by itself.
void VentesRestoScreen::publier()
{
    // Taken before definir() replaces the content, then restored by row number, not by product. It
    // is -1 when no tile is current, and nothing is then selected again.
    const int courant = _liste->currentIndex().row();
    _modele->definir(_produitsAffiches);
    if (courant >= 0 && courant < _produitsAffiches.size()) _liste->setCurrentIndex(_modele->index(courant));
    // While a load is running an empty list is not yet a result, so the "no product" label stays
    // hidden.
    const bool vide = _produitsAffiches.isEmpty() && !_chargement;
    _vide->setText(_enRecherche ? QStringLiteral("Aucun produit ne correspond à votre recherche.") : QStringLiteral("Aucun produit trouvé."));
    _vide->setVisible(vide);
    _liste->setVisible(!vide);
}

void VentesRestoScreen::majValidation()
{
    QStringList l{QStringLiteral("Valider le total")};
    // One line per currency, because amounts in different currencies cannot be added together.
    for (auto it = _totauxDevise.cbegin(); it != _totauxDevise.cend(); ++it) l << nombres::montantDeuxDecimales(it.value()) + QLatin1Char(' ') + it.key();
    _valider->setText(l.join(QLatin1Char('\n')));
    // 22 per text line with a floor of 44: the title and one currency give 2 lines and 44, two
    // currencies give 3 lines and 66.
    _valider->setMinimumHeight(std::max(44, 22 * int(l.size())));
    barreTill::afficherCompte(_panier, _nombreLignes);
    // The hook comes last, when the button and the basket count already show the new figures.
    apresComptes();
}

// Failures are logged and swallowed, so callers carry on with the figures they had.
QCoro::Task<> VentesRestoScreen::rafraichirChiffres(QList<qint64> ids)
{
    QPointer<VentesRestoScreen> moi(this);
    const TableCommande t = _table;
    try {
        const QHash<qint64, ChiffresProduit> c = co_await commande::chiffres(t, ids);
        if (!moi) co_return;
        // Merges into the map instead of replacing it, which keeps the figures of products outside
        // this request. An id absent from the answer keeps its old entry, so a caller expecting a
        // drop to nothing must remove it first.
        for (auto it = c.cbegin(); it != c.cend(); ++it) _statsParProduit.insert(it.key(), it.value());
        _modele->redessiner();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadVentesStatsForIds: ") + QString::fromUtf8(e.what()));
    }
}

// The table's count and totals, then the local clean-up of empty lines.
QCoro::Task<> VentesRestoScreen::rafraichirTable()
{
    QPointer<VentesRestoScreen> moi(this);
    const TableCommande t = _table;
    try {
        const int n = co_await commande::nombreLignes(t);
        if (!moi) co_return;
        // Stored before the totals are read; if that second read fails, the count is kept but the
        // labels are not redrawn until a later majValidation().
        _nombreLignes = n;
        const QMap<QString, double> tot = co_await commande::totaux(t);
        if (!moi) co_return;
        _totauxDevise = tot;
        commande::purger(t);
        majValidation();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur loadTotalVentes: ") + QString::fromUtf8(e.what()));
    }
}

// After a line was written: the product's stock, the table's figures read again rather than
// counted here (a line grows in its own unit), then the list.
QCoro::Task<> VentesRestoScreen::apresEcriture(qint64 id, std::optional<double> stock)
{
    QPointer<VentesRestoScreen> moi(this);
    // An empty optional means that the write reported no stock, for instance after a deletion, and
    // the quantity shown is left as it is.
    if (stock) appliquerStock(id, *stock);
    // rafraichirChiffres() only inserts, so once the product's last line is gone the old count
    // would otherwise stay on the tile.
    _statsParProduit.remove(id);
    co_await rafraichirTable();
    if (!moi) co_return;
    QList<qint64> ids;
    ids << id;
    co_await rafraichirChiffres(ids);
    if (!moi) co_return;
    // appliquerStock() changed the lists alone; this carries the new quantity into the model.
    publier();
}

// The next page of products joins the loaded ones; an empty page means there are no more.
QCoro::Task<Lignes> VentesRestoScreen::pageSuivante()
{
    QPointer<VentesRestoScreen> moi(this);
    const TableCommande t = _table;
    const int numero = _pageCourante;
    // The page number moves on only after a non-empty answer. A read that throws leaves it
    // unchanged, so the next attempt asks for the same page again.
    Lignes page = co_await lirePage(t, numero);
    if (!moi) co_return Lignes{};
    if (page.isEmpty()) {
        _aPlusDeProduits = false;
    } else {
        // Joins the full list only; the caller decides whether the page is displayed too.
        _tousLesProduits += page;
        ++_pageCourante;
    }
    co_return page;
}

QCoro::Task<> VentesRestoScreen::_loadInitialData()
{
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    // Blocks taps on tiles and hides the empty label until the load has ended.
    _chargement = true;
    try {
        co_await pageSuivante();
        if (!moi) co_return;
        _produitsAffiches = _tousLesProduits;
        co_await rafraichirTable();
        if (!moi) co_return;
        // Shows the products already, before the slower round for their figures, which then just
        // redraws the tiles.
        publier();
        co_await rafraichirChiffres(idsDe(_tousLesProduits));
        if (!moi) co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du chargement initial : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    // Reached after a failure as well, so the screen becomes usable with whatever was loaded.
    _chargement = false;
    _chargementPlus = false;
    _demarre = true;
    publier();
}

QCoro::Task<> VentesRestoScreen::_loadMoreData()
{
    // Repeats the scroll handler's test, because this coroutine relies on there being one page
    // read at a time: two at once would ask for the same number.
    if (_chargementPlus || !_aPlusDeProduits || _enRecherche) co_return;
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    // Set before the first suspension, so further scroll events arriving during the read turn back
    // at the guard above.
    _chargementPlus = true;
    try {
        const Lignes page = co_await pageSuivante();
        if (!moi) co_return;
        if (!page.isEmpty()) {
            _produitsAffiches += page;
            // List and model grow by the same page, which keeps row numbers equal in both without
            // refilling the model.
            _modele->ajouter(page);
            co_await rafraichirChiffres(idsDe(page));
            if (!moi) co_return;
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du chargement supplémentaire : ") + QString::fromUtf8(e.what()));
    }
    if (moi) _chargementPlus = false;
}

QCoro::Task<> VentesRestoScreen::_performSearch(QString texte)
{
    QPointer<VentesRestoScreen> moi(this);
    // Clearing the field returns to the pages already loaded, without a new read, and paging
    // resumes where it stopped.
    if (texte.isEmpty()) {
        _enRecherche = false;
        _produitsAffiches = _tousLesProduits;
        publier();
        co_return;
    }
    Travail travail(this, &_travaux);
    const TableCommande t = _table;
    _enRecherche = true;
    _chargement = true;
    try {
        const Lignes r = co_await chercher(t, texte);
        if (!moi) co_return;
        _produitsAffiches = r;
        // The figures are fetched before publier(), so the found tiles appear with their ordered
        // quantities already known.
        co_await rafraichirChiffres(idsDe(r));
        if (!moi) co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la recherche : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _chargement = false;
    publier();
}

QCoro::Task<> VentesRestoScreen::toucherProduit(QVariantMap produit)
{
    if (_chargement) co_return;
    QPointer<VentesRestoScreen> moi(this);
    // The stock rule applies to rows whose nature is "Produit" and is lifted by the preference
    // value "oui". Written as "not greater than 0", it refuses 0, negative quantities and NaN,
    // while 0.5 passes.
    if (texteOuVide(produit.value(QStringLiteral("nature"))) == QLatin1String("Produit") && prefs().texte(QStringLiteral("vendre_sans_stock")) != QLatin1String("oui") &&
        !(commande::nombre(produit.value(QStringLiteral("qte"))) > 0)) {
        message(QStringLiteral("Quantité insuffisante dans le stock pour ce produit"));
        co_return;
    }
    co_await _enregistrerVente(produit);
    if (moi) jouerSon(moi.data(), QStringLiteral("audio/click.mp3"));
}

void VentesRestoScreen::appliquerStock(qint64 id, double stock)
{
    // The two lists hold separate copies of the rows, and a search may show a product that no
    // loaded page contains, so both are patched. Every row with this id is updated; the caller
    // must publish afterwards.
    for (Lignes* l : {&_tousLesProduits, &_produitsAffiches})
        for (auto& p : *l)
            if (commande::pid(p.value(QStringLiteral("id"))) == id) p.insert(QStringLiteral("qte"), stock);
}

QCoro::Task<> VentesRestoScreen::_enregistrerVente(QVariantMap produit)
{
    // One write at a time. Nothing suspends between this test and the moment the flag is set, so a
    // quick second tap cannot slip through.
    if (_enregistrement) co_return;
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    const TableCommande t = _table;
    const DroitsVente d = DroitsVente::depuis(prefs());
    // Checked here too because the scanner comes straight to this method without passing through
    // toucherProduit().
    if (texteOuVide(produit.value(QStringLiteral("nature"))) == QLatin1String("Produit") && !d.depassementPermis() &&
        !(commande::nombre(produit.value(QStringLiteral("qte"))) > 0)) {
        message(QStringLiteral("Stock insuffisant pour cette vente."));
        co_return;
    }
    const qint64 id = commande::pid(produit.value(QStringLiteral("id")));
    _enregistrement = true;
    // Redraws so that apparence() picks up the flag just set.
    _modele->redessiner();
    try {
        const bool permis = co_await avantEcriture();
        if (!moi) co_return;
        // Thrown within the same method to leave the write path and still reach the common reset
        // of the flag. Its handler must stand before the one for std::exception, its base class,
        // which would otherwise catch it.
        if (!permis) throw TableTenueAilleurs();
        const std::optional<double> stock = co_await ecrireAjout(t, produit);
        if (!moi) co_return;
        co_await apresEcriture(id, stock);
        if (!moi) co_return;
    } catch (const TableTenueAilleurs&) {
        if (moi) message(reseau::messageTableServie);
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("L'article n'a pas été ajouté à la table.")), true, 6000);
    }
    if (!moi) co_return;
    // Each handled failure also ends here; left set, the flag would block further additions and
    // edits on this screen.
    _enregistrement = false;
    _modele->redessiner();
}

QCoro::Task<> VentesRestoScreen::_showModifyModal(QVariantMap produit)
{
    QPointer<VentesRestoScreen> moi(this);
    const bool autorise = co_await autoriserEdition();
    if (!moi || !autorise) co_return;
    // Read after the authorisation, which may take a while, so that the editor opens with the
    // current figures. A product not yet on the table starts at quantity 0 and discount 0.
    const ChiffresProduit s = _statsParProduit.value(commande::pid(produit.value(QStringLiteral("id"))));
    const auto& p = prefs();
    const bool prixModifiable = p.texte(QStringLiteral("modifier_vente")) == QLatin1String("oui");
    const bool sansStock = DroitsVente::depuis(p).depassementPermis();
    barreTill::ouvrirEditeurLigne(this, produit, s.totalCount > 0 ? s.totalCount : 0, s.totalCount > 0 ? s.remise : 0, prixModifiable, sansStock,
                                  [moi, produit](double q, double r, double prix, bool gros) {
                                      // The editor calls back later, when the screen may no longer
                                      // exist, hence the captured QPointer and the product held by
                                      // value.
                                      if (moi) moi->_saveModifiedProduct(produit, commande::modification(q, r, prix, gros));
                                  });
}

// The default asks AdminGuard each time and passes the action's wording; false cancels the edit
// before the editor opens.
QCoro::Task<bool> VentesRestoScreen::autoriserEdition()
{
    return AdminGuard::autoriser(this, QStringLiteral("modifier la quantité, le prix ou la remise d'une ligne"));
}

QCoro::Task<> VentesRestoScreen::_saveModifiedProduct(QVariantMap produit, Panier::Modification m)
{
    // Shares its flag with _enregistrerVente(), so an edit and an addition do not overlap.
    if (_enregistrement) co_return;
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    const TableCommande t = _table;
    const qint64 id = commande::pid(produit.value(QStringLiteral("id")));
    _enregistrement = true;
    try {
        const bool permis = co_await avantEcriture();
        if (!moi) co_return;
        if (!permis) throw TableTenueAilleurs();
        const std::optional<double> stock = co_await ecrireModification(t, produit, m);
        if (!moi) co_return;
        co_await apresEcriture(id, stock);
        if (!moi) co_return;
        message(QStringLiteral("Vente modifiée avec succès"), false, 3000);
    } catch (const TableTenueAilleurs&) {
        if (moi) message(reseau::messageTableServie);
    } catch (const RefusResto& r) {
        // This refusal carries its own wording and is shown as it stands; other failures get the
        // prefix and a fallback sentence.
        if (moi) message(r.texte(), true, 6000);
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("La ligne n'a pas été enregistrée.")), true, 6000);
    }
    if (moi) _enregistrement = false;
}

QCoro::Task<> VentesRestoScreen::afficherArticlesVentes()
{
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    const TableCommande t = _table;
    Lignes l;
    try {
        // The lines are read before the sheet is built, so a failed read shows a message and no
        // empty sheet.
        l = co_await commande::lignes(t);
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("Les lignes de la table n'ont pas pu être lues.")), true, 6000);
        co_return;
    }
    if (!moi) co_return;
    auto* f = new FeuillePanier(this, l);
    connect(f, &FeuillePanier::suppressionDemandee, this, [this, f](const QVariantMap& ligne) {
        // The sheet removes its row at once, by line id, while the deletion itself runs on in the
        // background.
        f->retirerLigne(ligne.value(QStringLiteral("id")));
        _supprimerArticle(ligne);
    });
    connect(f, &FeuillePanier::codeChoisi, this, [this, f](const QString& code) {
        // Setting the text emits textChanged, so the chosen code is searched after the usual
        // delay, just as if it had been typed.
        _champ->setText(code);
        f->fermer();
    });
    f->ouvrir();
}

QCoro::Task<> VentesRestoScreen::_supprimerArticle(QVariantMap ligne)
{
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    const TableCommande t = _table;
    // Two ids are in play: "id" names the line, "id_produit" the product whose tile figures must
    // be refreshed.
    const qint64 id = commande::pid(ligne.value(QStringLiteral("id_produit")));
    try {
        co_await ecrireSuppression(t, ligne);
        if (!moi) co_return;
        message(QStringLiteral("Article supprimé"), false);
        // The deletion returns no stock, so the quantity in the lists stays until the next product
        // update.
        co_await apresEcriture(id, std::nullopt);
        if (!moi) co_return;
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("La ligne n'a pas été supprimée.")), true, 6000);
    }
}

QCoro::Task<> VentesRestoScreen::_printCommande(Ticket genre)
{
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    const TableCommande t = _table;
    try {
        co_await commande::imprimerTicket(t, genre);
        if (!moi) co_return;
        // The displayed list is read after the printing, so the ids match what is on screen by
        // then.
        co_await rafraichirChiffres(idsDe(_produitsAffiches));
    } catch (const AucuneCommande& e) {
        // Having nothing to print is an ordinary outcome and is shown in green, not as an error.
        if (moi) message(e.texte(), false);
    } catch (const std::exception& e) {
        if (moi) message(texteEchec(e, QStringLiteral("Le ticket n'a pas été imprimé.")));
    }
}

QCoro::Task<> VentesRestoScreen::_openPrintDialogAddition()
{
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    const TableCommande t = _table;
    try {
        const QByteArray pdf = co_await commande::addition(t);
        if (!moi) co_return;
        // Kept as a named local: it lives in the coroutine frame and so outlasts the suspended
        // print call that uses it.
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu);
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("L'addition n'a pas été imprimée.")));
    }
}

QCoro::Task<> VentesRestoScreen::_openScanner()
{
    QPointer<VentesRestoScreen> moi(this);
    const TableCommande t = _table;
    // Scans one article after another until the scanner returns no code, which is how the user
    // leaves the loop.
    for (;;) {
        const std::optional<QString> code = co_await ScannerScreen::scanner(this);
        if (!moi || !code) co_return;
        _champ->setText(*code);
        jouerSon(moi.data(), QStringLiteral("audio/scannbeep.wav"));
        const std::optional<QVariantMap> produit = co_await commande::parCode(t, *code);
        if (!moi) co_return;
        if (!produit) {
            // The unknown code stays in the field, so the delayed search can still look for it
            // while the scanner opens again.
            message(QStringLiteral("Produit non trouvé !"));
            continue;
        }
        co_await _enregistrerVente(*produit);
        if (!moi) co_return;
        // Empties the field after a known article, so that its code does not filter the tiles.
        _champ->clear();
    }
}

QCoro::Task<> VentesRestoScreen::_appliquerDeltaProduits(bool force)
{
    // The timer keeps ticking while another screen is in front; the read is skipped then and tried
    // again at the next tick.
    if (!ecranToujoursAffiche(this)) co_return;
    QPointer<VentesRestoScreen> moi(this);
    Travail travail(this, &_travaux);
    const bool enLigne = _table.enLigne;
    try {
        const Lignes frais = co_await deltaProduits::lire(enLigne, force, deltaProduits::codesDe({&_tousLesProduits, &_produitsAffiches}));
        // Tested again because the user may have left the screen during the read.
        if (!moi || frais.isEmpty() || !ecranToujoursAffiche(moi.data())) co_return;
        // Patches both lists in place and republishes only when something changed, which spares
        // the tiles a needless refill every period.
        if (deltaProduits::patcher(frais, {&_tousLesProduits, &_produitsAffiches})) publier();
    } catch (const std::exception& e) {
        QString quoi = QStringLiteral("delta journal resto: ");
        if (enLigne) quoi = QStringLiteral("delta produits resto: ");
        journal(quoi + QString::fromUtf8(e.what()));
    }
}

void VentesRestoScreen::valider()
{
    auto& p = prefs();
    p.setString(QStringLiteral("serveur"), _table.serveur);
    p.setString(QStringLiteral("iu"), _table.tableid);
    p.setString(QStringLiteral("tab"), _table.nomTable);
    // The order matters to whoever overrides this hook: the table's three preferences are already
    // written, and the preview is not yet open.
    avantValidation();
    if (!barreTill::ouvrirApercu(this)) message(QStringLiteral("L'aperçu des ventes n'est pas disponible."));
}

// Goes through the general constructor with local set to true, so the table is never marked online
// and neither the product timer nor the stock signal is connected.
VentesRestoServeurScreen::VentesRestoServeurScreen(QString iuTable, QString nomTable, QString nomServeur, QWidget* parent)
    : VentesRestoScreen(QStringLiteral("VentesRestoServeurScreen"), iuTable, nomTable, nomServeur, true, parent)
{
}

VentesRestoServeurScreen::~VentesRestoServeurScreen()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program; it is
    // logged instead.
    try {
        reseau::rendreSiVide(table().tableid, reseau::identifiantAppareil());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Table non rendue : ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> VentesRestoServeurScreen::avantEcriture()
{
    // Asked before each addition or modification, not once at opening. A refusal makes the caller
    // show the "table served" message and write nothing.
    co_return reseau::prendre(table().tableid, reseau::identifiantAppareil()).accordee;
}

// The serving device asks the administrator password whenever the shop guards its orders.
QCoro::Task<bool> VentesRestoServeurScreen::autoriserEdition()
{
    QPointer<VentesRestoServeurScreen> moi(this);
    // Without the preference set to "oui" the edit is allowed with no question asked.
    if (prefs().texte(QString::fromLatin1(AdminGuard::cleExiger)) != QLatin1String("oui")) co_return true;
    const QString raison = QStringLiteral("modifier ou retirer une ligne du panier");
    const bool accepte = co_await AdminGuard::verifier(this, raison);
    if (accepte && moi) jouerSon(moi.data(), QStringLiteral("audio/click.mp3"));
    // The answer is returned even if the screen has gone; the caller tests its own pointer before
    // using it.
    co_return accepte;
}

void VentesRestoServeurScreen::remplirMenu(QMenu* m)
{
    VentesRestoScreen::remplirMenu(m);
    // A second helper on the same menu puts this entry after those of the base class.
    barreTill::Entrees e(m, this);
    e.ajouter(QStringLiteral("Libérer la table"), QStringLiteral("Libérer la table"), QStringLiteral("lock_open"), [this] { libererTable(); });
}

QCoro::Task<> VentesRestoServeurScreen::libererTable()
{
    QPointer<VentesRestoServeurScreen> moi(this);
    // Copied before the wait, so the table released is the one the password was asked for.
    const QString iu = table().tableid;
    const bool autorise = co_await AdminGuard::autoriser(this, QStringLiteral("libérer une table tenue par un autre appareil"));
    if (!moi || !autorise) co_return;
    // Takes no device identifier, unlike the calls that take or return the table, since the hold
    // being lifted may belong to another device.
    reseau::liberer(iu);
    message(QStringLiteral("Table libérée"), false);
}
}
