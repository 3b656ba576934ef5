/*
 * Shows the branch's products and collects the chosen ones as lines of an order in progress,
 * stored in the bons_commandes table. The product rows are read into an item model, filtered by a
 * proxy as the user types, and drawn as cards by a delegate. Choosing a card opens a sheet for
 * prices and quantity; its confirmation inserts a line and reloads both the header figures and the
 * product list. The order has no object in memory: the preferences identify its rows, and its
 * count and total are computed again by SQL. Validation removes the lines of quantity zero, then
 * opens the preview screen.
 */
#include "stock/bon_commandes.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "historique/scanner_screen.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include "synchronisation/sync_stats_screen.h"
#include "components/registre_ecrans.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// Returns a reference to the function kept in the local static, so an assignment through it
// replaces the factory for the whole program. The double call in valider first fetches the
// factory, then builds the screen.
std::function<QWidget*()>& fabriqueApercu()
{
    static std::function<QWidget*()> f = [] { return new EcranModule(QStringLiteral("AppercuBonVentes"), QStringLiteral("Aperçu du bon")); };
    return f;
}
// The menu entry looks this up when it is triggered, so a factory replaced after the screen was
// built still takes effect.
std::function<QWidget*()>& fabriqueHistorique()
{
    static std::function<QWidget*()> f = [] {
        return new EcranModule(QStringLiteral("HistoriqueBonScreen"), QStringLiteral("Historique des Bons"));
    };
    return f;
}

// The three preferences that delimit an order in progress. Its lines hold idm in the column of
// that name, idsuc in id_suc and id in num; the count, the insertion and the clean-up must all use
// the same three.
struct PorteeBon {
    QString idm;
    QString idsuc;
    QString id;
};

// Read again at each call, so a query follows the preferences as they stand at that moment.
PorteeBon porteeBon()
{
    auto& p = PreferencesService::instance().init();
    return {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), p.texte(QStringLiteral("id"))};
}

// The products whose name or barcode holds the search text, letter case aside.
class FiltreProduitsBon : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The text is put in lower case once here, and each row's texts when they are tested.
    // Invalidating the filter makes the proxy test its rows again; without it the list would keep
    // the previous result.
    void definir(const QString& t)
    {
        _texte = t.toLower();
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int ligne, const QModelIndex& parent) const override
    {
        if (_texte.isEmpty()) return true;
        const QModelIndex i = sourceModel()->index(ligne, 0, parent);
        return i.data(Qt::DisplayRole).toString().toLower().contains(_texte) ||
               i.data(BonEntreesScreen::RoleBarcode).toString().toLower().contains(_texte);
    }

private:
    QString _texte;
};

// A product's card: its name over its barcode on the left, its price over its stock on the right.
class CarteProduitBon : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override
    {
        // Two text lines plus 24 pixels, of which the card's margins take 6 and its padding 12.
        // With a line spacing of 16 the row is 56 high and each half gets 19. The height does not
        // depend on the index, which the list's uniform item sizes require.
        return QSize(240, QFontMetrics(o.font).lineSpacing() * 2 + 24);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, i);
        // The view uses one painter for many rows, so the pen, brush, font and antialiasing set
        // here are undone by the restore at the end.
        p->save();
        const QRect carte = opt.rect.adjusted(4, 3, -4, -3);
        const bool survol = opt.state & QStyle::State_MouseOver;
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(opt.palette.color(QPalette::Mid));
        p->setBrush(survol ? opt.palette.color(QPalette::AlternateBase) : opt.palette.color(QPalette::Base));
        p->drawRoundedRect(carte, 6, 6);
        const QVariantMap l = i.data(BonEntreesScreen::RoleLigne).toMap();
        const QRect zone = carte.adjusted(12, 6, -12, -6);
        const int h = zone.height() / 2;
        const QRect haut(zone.left(), zone.top(), zone.width(), h);
        // The lower half takes what the integer division left, so an odd height loses no pixel.
        const QRect bas(zone.left(), zone.top() + h, zone.width(), zone.height() - h);
        QFont gras = opt.font;
        gras.setBold(true);
        const QString prix = QStringLiteral("Prix: ") + ecrireNombre(StockService::_toDouble(l.value(QStringLiteral("pv"))));
        const QString qte = QStringLiteral("Qté: ") + ecrireNombre(StockService::_toDouble(l.value(QStringLiteral("qte"))));
        const QFontMetrics fm(opt.font);
        // The wider of the two right-hand texts, plus a gap of 16, is reserved on both lines. The
        // name and the barcode are shortened to the remaining width, so neither runs under the
        // price or the stock.
        const int droite = qMax(fm.horizontalAdvance(prix), fm.horizontalAdvance(qte)) + 16;
        p->setPen(opt.palette.color(QPalette::Text));
        p->setFont(gras);
        p->drawText(haut.adjusted(0, 0, -droite, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(gras).elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, haut.width() - droite));
        p->setFont(opt.font);
        p->drawText(haut, Qt::AlignRight | Qt::AlignVCenter, prix);
        p->drawText(bas, Qt::AlignRight | Qt::AlignVCenter, qte);
        p->setPen(opt.palette.color(QPalette::PlaceholderText));
        p->drawText(bas.adjusted(0, 0, -droite, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(i.data(BonEntreesScreen::RoleBarcode).toString().isEmpty() ? QStringLiteral("Sans code-barres")
                                                                                              : i.data(BonEntreesScreen::RoleBarcode).toString(),
                                  Qt::ElideRight, bas.width() - droite));
        p->restore();
    }
};

QLineEdit* champNombre(QWidget* parent, const QString& libelle, const QString& nom, const QString& valeur)
{
    auto* e = new QLineEdit(valeur, parent);
    e->setObjectName(nom);
    e->setPlaceholderText(libelle);
    e->setAccessibleName(libelle);
    // This hint only guides an on-screen keyboard. It does not restrict what is typed or pasted,
    // so the text is still checked when the sheet is confirmed.
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

// A price of the product as the sheet fills it: empty when the product has none.
QString prixInitial(const QVariant& v)
{
    if (v.isNull() || texteOuVide(v).trimmed().isEmpty()) return {};
    // A stored price that cannot be read as a number leaves the field empty, as a missing one
    // does.
    const auto d = lireNombre(texteOuVide(v));
    return d ? ecrireNombre(*d) : QString();
}

// A price of the sheet: the product's own while the field still shows it (a cost may carry more
// than cents), else what the reader accepts at the cent.
nombres::Saisie prixSaisiBon(const QLineEdit* champ, const QVariant& stocke)
{
    const QString initial = prixInitial(stocke);
    // An untouched field skips the check at the cent, and its value is read back from the text
    // shown. Typing the same text again counts as untouched. With no initial price, the field goes
    // through the reader below.
    if (!initial.isEmpty() && champ->text() == initial) return {true, lireNombre(initial).value_or(0), {}};
    return nombres::lireSaisie(champ->text());
}
}

void BonEntreesScreen::definirApercu(std::function<QWidget*()> f) { fabriqueApercu() = std::move(f); }
void BonEntreesScreen::definirHistorique(std::function<QWidget*()> f) { fabriqueHistorique() = std::move(f); }

BonEntreesScreen::BonEntreesScreen(QWidget* parent)
    : QWidget(parent), _produits(new QStandardItemModel(this)), _filtre(new FiltreProduitsBon(this))
{
    setObjectName(QStringLiteral("BonEntreesScreen"));
    setAccessibleName(QStringLiteral("Bons des Commandes"));
    _filtre->setSourceModel(_produits);
    // The widgets must exist before the steps that follow: the currency step rewrites the subtitle
    // and the button, and the last connection needs the search field.
    construire();
    // The three opening steps do not wait for each other.
    checkAndCreabons();
    _getRole();
    // The returned task is dropped: the coroutine starts at once and goes on by itself after the
    // constructor has returned. It handles a failed opening of the database itself, since nobody
    // awaits it.
    _initializeDatabase();
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterProduits(); });
}

void BonEntreesScreen::construire()
{
    auto* racine = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retourBtn = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retourBtn, &QToolButton::clicked, this, [this] { retour(); });
    barre->addWidget(retourBtn);
    auto* titres = new QVBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Bons des Commandes"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    _sousTitre = new QLabel(this);
    _sousTitre->setObjectName(QStringLiteral("sousTitre"));
    _sousTitre->setStyleSheet(QStringLiteral("color:grey;font-size:12px;"));
    titres->addWidget(titre);
    titres->addWidget(_sousTitre);
    barre->addLayout(titres, 1);
    barre->addWidget(new Logo(28, this));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuBons"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(menuBtn);
    auto* menu = new QMenu(menuBtn);
    menu->setObjectName(QStringLiteral("menuActions"));
    auto ajouter = [&](const QString& texte, const QString& nom, std::function<QWidget*()> ecran) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(nom);
        connect(a, &QAction::triggered, this, [this, ecran = std::move(ecran)] {
            // The screen is built only once a navigator has been found, so nothing is created that
            // no parent would take over.
            if (auto* nav = navigateurDe(this)) nav->push(ecran());
        });
    };
    ajouter(QStringLiteral("Importer les Bons"), QStringLiteral("importerBons"), [] { return new SyncStatsScreen(1); });
    ajouter(QStringLiteral("Exporter les Bons"), QStringLiteral("exporterBons"), [] { return new SyncStatsScreen(0); });
    ajouter(QStringLiteral("Historique des Bons"), QStringLiteral("historiqueBons"), [] { return fabriqueHistorique()(); });
    menuBtn->setMenu(menu);
    barre->addWidget(menuBtn);
    racine->addLayout(barre);

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    QAction* scanner = actionChamp(_recherche, icone(QStringLiteral("photo_camera")), BordChamp::Fin, QStringLiteral("Scanner un code-barres"));
    scanner->setObjectName(QStringLiteral("scanner"));
    // A barcode read by the scanner becomes the search.
    connect(scanner, &QAction::triggered, this, [this] {
        // The lambda captures nothing and takes the screen as a parameter. Parameters live in the
        // coroutine's frame, whereas captures would die with this temporary lambda while the scan
        // is still awaited. The QPointer becomes null if the screen is destroyed in the meantime.
        [](QPointer<BonEntreesScreen> moi) -> QCoro::Task<> {
            const auto code = co_await ScannerScreen::scanner(moi);
            // Setting the text emits textChanged, so a scanned code filters the list just as
            // typing does. A scan that yields no code leaves the current search in place.
            if (moi && code) moi->_recherche->setText(*code);
        }(this);
    });
    racine->addWidget(_recherche);

    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("pages"));
    auto* chargement = new QWidget(_pages);
    chargement->setObjectName(QStringLiteral("chargement"));
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    // The first page added to a stacked widget becomes the current one, so the screen opens on the
    // loading indicator. The message pages are found again by object name in fetchProduits;
    // renaming one here means renaming it there.
    _pages->addWidget(chargement);
    auto* erreur = new QLabel(QStringLiteral("Erreur lors de la récupération des produits"), _pages);
    erreur->setObjectName(QStringLiteral("erreurProduits"));
    erreur->setAlignment(Qt::AlignCenter);
    _pages->addWidget(erreur);
    auto* vide = new QLabel(QStringLiteral("Aucun produit trouvé."), _pages);
    vide->setObjectName(QStringLiteral("aucunProduit"));
    vide->setAlignment(Qt::AlignCenter);
    _pages->addWidget(vide);
    _liste = new QListView(_pages);
    _liste->setObjectName(QStringLiteral("listeProduits"));
    _liste->setAccessibleName(QStringLiteral("Produits"));
    // The view works on the proxy, so the indexes it emits belong to the filtered list. Reading
    // the row through its role needs no mapping back to the source model.
    _liste->setModel(_filtre);
    _liste->setItemDelegate(new CarteProduitBon(_liste));
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _liste->setUniformItemSizes(true);
    _liste->setMouseTracking(true);
    _liste->setFrameShape(QFrame::NoFrame);
    connect(_liste, &QListView::activated, this, [this](const QModelIndex& i) { _showAddQuantityModal(i.data(RoleLigne).toMap()); });
    connect(_liste, &QListView::clicked, this, [this](const QModelIndex& i) { _showAddQuantityModal(i.data(RoleLigne).toMap()); });
    _pages->addWidget(_liste);
    racine->addWidget(_pages, 1);

    _valider = new QPushButton(this);
    _valider->setObjectName(QStringLiteral("valider"));
    _valider->setMinimumHeight(44);
    _valider->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;border-radius:6px;}"));
    poserIcone(_valider, QStringLiteral("shopping_cart"), Qt::white);
    connect(_valider, &QPushButton::clicked, this, [this] { valider(); });
    racine->addWidget(_valider);
    // Comes last because it writes to both the subtitle and the validation button.
    majEntete();
}

void BonEntreesScreen::checkAndCreabons()
{
    try {
        SqliteDb& db = DatabaseService::instance().db();
        // A table that exists is left exactly as it is; its columns are not compared with the
        // definition below.
        if (db.tableExiste(QStringLiteral("bons_commandes"))) {
            journal(QStringLiteral("La table 'bons_commandes' existe déjà."));
            return;
        }
        // The INTEGER type of qte is only an affinity in SQLite: a quantity of 2.5 is stored as a
        // real and comes back as 2.5, while 2.0 is stored as the integer 2.
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bons_commandes (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, id_produit TEXT,"
                               " operation TEXT, qte INTEGER, user TEXT, date_operation TEXT, pa REAL, pv REAL, provenance TEXT,"
                               " destination TEXT, barcode TEXT, status TEXT, id_user TEXT, idm TEXT DEFAULT NULL, id_suc TEXT DEFAULT NULL,"
                               " num TEXT DEFAULT NULL, etat TEXT DEFAULT 'no', id_enligne INTEGER NOT NULL DEFAULT 0, iu TEXT DEFAULT NULL,"
                               " fournisseur TEXT DEFAULT NULL)"));
        journal(QStringLiteral("La table 'bons_commandes' a été créée avec succès."));
    } catch (const std::exception& e) {
        // A failure is logged and goes no further, so the constructor carries on and the screen
        // still opens.
        journal(QStringLiteral("Erreur lors de la création de la table 'bons_commandes': ") + QString::fromUtf8(e.what()));
    }
}

void BonEntreesScreen::_getRole()
{
    // Reads the currency that the subtitle writes after the total, then refreshes the header
    // because that text depends on it.
    _devise = PreferencesService::instance().init().texte(QStringLiteral("devise"));
    majEntete();
}

QCoro::Task<> BonEntreesScreen::_initializeDatabase()
{
    // Taken before the wait, during which the user may leave the screen. Both the failure path and
    // the normal one test it before touching a member.
    QPointer<BonEntreesScreen> moi(this);
    try {
        co_await DatabaseService::instance().database();
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les produits n'ont pas pu être chargés.")), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    _getProductCount();
    fetchProduits();
    majEntete();
}

void BonEntreesScreen::_getProductCount()
{
    try {
        const PorteeBon p = porteeBon();
        // The total is at purchase price: lines of 2 at 10 and 3 at 5.5 give a count of 2 and a
        // total of 36.5. Without a matching line COUNT still returns a row with 0, while SUM is
        // NULL.
        const Lignes l = DatabaseService::instance().rawQuery(
            QStringLiteral("SELECT COUNT(*) AS n, SUM(pa * qte) AS total FROM bons_commandes WHERE status = '0' AND num = ? AND idm = ? AND id_suc = ?"),
            {p.id, p.idm, p.idsuc});
        _nombre = l.value(0).value(QStringLiteral("n")).toInt();
        _total = StockService::_toDouble(l.value(0).value(QStringLiteral("total")));
    } catch (const std::exception& e) {
        // When the query fails, the previous count and total stay in place, and the header is
        // redrawn with them.
        journal(QStringLiteral("Erreur lors de la récupération des statistiques des produits : ") + QString::fromUtf8(e.what()));
    }
    majEntete();
}

void BonEntreesScreen::fetchProduits()
{
    auto& prefs = PreferencesService::instance().init();
    if (!prefs.contient(QStringLiteral("idm")) || !prefs.contient(QStringLiteral("idsuc"))) {
        journal(QStringLiteral("⚠️ idm ou idsuc manquant dans les préférences"));
        return;
    }
    const PorteeBon p = porteeBon();
    try {
        const Lignes lignes = DatabaseService::instance().rawQuery(
            QStringLiteral("SELECT * FROM produits WHERE status = '0' AND idm = ? AND id_suc = ?"), {p.idm, p.idsuc});
        // Cleared only once the query has succeeded, so a failed read does not empty the model.
        _produits->clear();
        for (const auto& l : lignes) {
            const QString nom = texteOuVide(l.value(QStringLiteral("produit")));
            auto* it = new QStandardItem(nom.isEmpty() ? QStringLiteral("Sans nom") : nom);
            // The item carries its whole row: the card takes its price and stock from it, and the
            // sheet its product, without another query.
            it->setData(l, RoleLigne);
            it->setData(StockService::bcStr(l.value(QStringLiteral("barcode"))), RoleBarcode);
            // Assistive tools read the name followed by the barcode, since the card itself is only
            // painted.
            it->setData(it->text() + QStringLiteral(", ") + StockService::bcStr(l.value(QStringLiteral("barcode"))), Qt::AccessibleTextRole);
            it->setEditable(false);
            _produits->appendRow(it);
        }
        _produitsRecus = true;
        // The page depends on the rows read from the table, not on the search, which acts later in
        // the proxy.
        _pages->setCurrentWidget(lignes.isEmpty() ? _pages->findChild<QWidget*>(QStringLiteral("aucunProduit")) : static_cast<QWidget*>(_liste));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la récupération des produits : ") + QString::fromUtf8(e.what()));
        _pages->setCurrentWidget(_pages->findChild<QWidget*>(QStringLiteral("erreurProduits")));
    }
}

// The cast holds because the constructor is what puts a FiltreProduitsBon in this member.
void BonEntreesScreen::_filterProduits() { static_cast<FiltreProduitsBon*>(_filtre)->definir(_recherche->text()); }

QString BonEntreesScreen::montantBrut(double x, int lignes)
{
    // An order without lines shows a plain "0" rather than "0.0".
    if (lignes == 0) return QStringLiteral("0");
    // A real amount keeps its decimal part even when whole (1250.0).
    if (x == std::round(x) && std::abs(x) < 1e15) return QString::number(x, 'f', 1);
    // A fractional amount gets the fewest digits that identify it: 1250.75 stays "1250.75". Fixed
    // notation keeps a very large amount free of an exponent.
    return QString::number(x, 'f', QLocale::FloatingPointShortest);
}

QString BonEntreesScreen::sousTitre() const
{
    // With a total of 36.5, two lines and the currency "EUR", the text is "36.5EUR (2)"; no space
    // is put before the currency.
    return montantBrut(_total, _nombre) + _devise + QStringLiteral(" (") + QString::number(_nombre) + QLatin1Char(')');
}

void BonEntreesScreen::majEntete()
{
    _sousTitre->setText(sousTitre());
    // The button rounds to two decimals, so a total of 36.5 reads "36.50" here.
    _valider->setText(QStringLiteral("Valider Total : ") + QString::number(_total, 'f', 2));
    _valider->setAccessibleName(_valider->text());
}

QString BonEntreesScreen::cleLigne()
{
    // Fourteen digits of local time, then four random letters from A to Z: 18 characters, with
    // 456,976 possible endings within one second.
    QString r = Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss"));
    // Two lines of the same second stay apart.
    for (int i = 0; i < 4; ++i) r.append(QChar(u'A' + QRandomGenerator::system()->bounded(26)));
    return r;
}

bool BonEntreesScreen::ajouterLigne(const QVariantMap& produit, double pa, double pv, double qte)
{
    auto& prefs = PreferencesService::instance().init();
    const PorteeBon p = porteeBon();
    // The product's id goes to id_produit, while num receives the id from the preferences.
    // Together with idm, id_suc and the status "0", num is what lets the count and the clean-up
    // find this line again. Columns not named here take the table's defaults.
    const QVariantMap ligne = {
        {"produit", texteOuVide(produit.value(QStringLiteral("produit")))},
        {"id_produit", texteOuVide(produit.value(QStringLiteral("id")))},
        {"operation", QStringLiteral("Entree")},
        {"qte", qte},
        {"user", prefs.texte(QStringLiteral("nom"))},
        {"date_operation", Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))},
        {"pa", pa},
        {"pv", pv},
        {"destination", p.idsuc},
        {"barcode", StockService::bcStr(produit.value(QStringLiteral("barcode")))},
        {"status", QStringLiteral("0")},
        {"id_user", prefs.texte(QStringLiteral("email"))},
        {"idm", p.idm},
        {"id_suc", p.idsuc},
        {"num", p.id},
        {"iu", cleLigne()},
    };
    try {
        // The line gives no id, so with the table as created above SQLite assigns a new one:
        // adding the same product twice makes two lines instead of replacing the first.
        DatabaseService::instance().insert(QStringLiteral("bons_commandes"), ligne, Conflit::Remplacer);
        // Starts a fresh reading of the figures and the products without waiting for it; the line
        // is already written, so the result does not depend on that reading.
        _initializeDatabase();
        return true;
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le produit n'a pas été ajouté au bon.")), BarreMessage::rouge(), 4000);
        return false;
    }
}

FeuilleBas* BonEntreesScreen::_showAddQuantityModal(const QVariantMap& produit)
{
    auto* feuille = new FeuilleBas(this, 0.5, QStringLiteral("feuilleQuantite"));
    auto* l = new QVBoxLayout(feuille->panneau());
    l->setContentsMargins(20, 16, 20, 16);
    const QString nom = texteOuVide(produit.value(QStringLiteral("produit")));
    auto* titre = new QLabel(nom.isEmpty() ? QStringLiteral("Sans nom") : nom, feuille->panneau());
    titre->setObjectName(QStringLiteral("nomProduit"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    l->addWidget(titre);
    auto* pa = champNombre(feuille->panneau(), QStringLiteral("Prix d'achat"), QStringLiteral("prixAchat"), prixInitial(produit.value(QStringLiteral("pa"))));
    auto* pv = champNombre(feuille->panneau(), QStringLiteral("Prix de vente"), QStringLiteral("prixVente"), prixInitial(produit.value(QStringLiteral("pv"))));
    auto* qte = champNombre(feuille->panneau(), QStringLiteral("Quantité"), QStringLiteral("quantite"), QString());
    // The order of this list is the order on the sheet. Each label takes its text from the field's
    // accessible name, and the buddy link ties the two together.
    for (QLineEdit* e : {pa, pv, qte}) {
        auto* lab = new QLabel(e->accessibleName(), feuille->panneau());
        lab->setBuddy(e);
        l->addWidget(lab);
        l->addWidget(e);
    }
    auto* ajouter = bouton(QStringLiteral("Ajouter"), feuille->panneau(), QStringLiteral("ajouter"));
    ajouter->setMinimumHeight(40);
    l->addWidget(ajouter);
    l->addStretch();
    QPointer<FeuilleBas> garde(feuille);
    // The product is captured by copy, because the caller's map may be a temporary that is gone by
    // the time of the click. The three fields are captured as plain pointers: they share the
    // button's parent.
    connect(ajouter, &QPushButton::clicked, this, [this, garde, produit, pa, pv, qte] {
        const nombres::Saisie a = prixSaisiBon(pa, produit.value(QStringLiteral("pa")));
        const nombres::Saisie v = prixSaisiBon(pv, produit.value(QStringLiteral("pv")));
        // A quantity has its own rules, three decimals and no zero, while an edited price follows
        // the reader's default ones.
        const nombres::Saisie q = nombres::lireSaisie(qte->text(), {.decimales = 3, .zeroPermis = false, .montant = false});
        // One refused field stops the whole addition: nothing is written, and the sheet stays open
        // with what was typed.
        if (!a || !v || !q) {
            BarreMessage::afficher(this, QStringLiteral("Veuillez remplir les champs correctement."), BarreMessage::rouge(), 4000);
            return;
        }
        // The insertion runs first and the sheet closes only if it succeeded. The guard is read
        // after it, so a sheet already destroyed is not touched.
        if (ajouterLigne(produit, a.valeur, v.valeur, q.valeur) && garde) garde->fermer();
    });
    // Enter in the quantity field presses the button, so both ways go through the same checks.
    connect(qte, &QLineEdit::returnPressed, ajouter, &QPushButton::click);
    feuille->ouvrir();
    // The prices are already filled in when the product has them, so typing starts at the
    // quantity.
    qte->setFocus();
    return feuille;
}

int BonEntreesScreen::deleteZeroQuantityVentes()
{
    // Only the user's order in progress: other users' orders and numbered orders stay as they are.
    const PorteeBon p = porteeBon();
    try {
        // Returns the number of lines removed. A failure returns 0 as well, so the result alone
        // does not tell it from an order with nothing to remove.
        return DatabaseService::instance().remove(QStringLiteral("bons_commandes"), QStringLiteral("qte = 0 AND status = '0' AND num = ? AND idm = ? AND id_suc = ?"),
                                                  {p.id, p.idm, p.idsuc});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

void BonEntreesScreen::valider()
{
    // Done before the preview is built, so that it opens on an order already rid of its empty
    // lines. A failed removal is only logged, and the preview opens all the same.
    deleteZeroQuantityVentes();
    if (auto* nav = navigateurDe(this)) nav->push(fabriqueApercu()());
}

void BonEntreesScreen::retour()
{
    allerAccueil(this);
}
}
