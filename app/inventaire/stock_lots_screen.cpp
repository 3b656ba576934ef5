/*
 * Lists a branch's products page by page, each with its remaining lots beneath it, and exports the
 * loaded products as a PDF. _charger fills _produits and _total from the server or the local
 * tables, then afficher rebuilds the tree and starts one lot request per row through _lotsDe.
 * Those requests and the export share _cache, keyed by barcode, which actualiser empties. The work
 * runs in coroutines that may outlive the screen, so they watch it through a QPointer. _affichage
 * numbers each rebuild, to tell late answers from current ones.
 */
#include "inventaire/stock_lots_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "impression/options_rapport.h"
#include "impression/ui_impression.h"
#include "inventaire/lot_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
const QString scriptProduitsLots = QStringLiteral("/zolt/mob/api_produits.php");
const QColor bleuLots(0x00, 0x20, 0x60);
const QColor bandeLots(0xEA, 0xF0, 0xF2);

QString texteLots(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Accepts a number stored or sent as text; an absent, null or unreadable value gives 0.
double nombreLots(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// Drops the services from a server answer, as the local query does in its filter. The page may
// then hold fewer rows than the server sent; a row without a nature stays.
Lignes objetsSansServices(const QJsonArray& data)
{
    Lignes l;
    for (const auto& v : data) {
        const QVariantMap o = v.toObject().toVariantMap();
        if (texteLots(o.value(QStringLiteral("nature"))) != QLatin1String("Service")) l << o;
    }
    return l;
}

StyleTexte styleLots(double taille, bool gras, const QColor& couleur = Qt::black, Qt::Alignment a = Qt::AlignLeft)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.couleur = couleur;
    s.alignement = a;
    return s;
}
}

StockLotsScreen::StockLotsScreen(QWidget* parent)
    : EcranModule(QStringLiteral("StockLotsScreen"), QStringLiteral("Stock par lots"), parent), _modele(new QStandardItemModel(this))
{
    // Read once: the branch and the online or local mode stay the same for the life of the screen.
    _idm = prefs().getString(QStringLiteral("idm")).value_or(QString());
    _idSuc = prefs().getString(QStringLiteral("idsuc")).value_or(QString());
    _nomSuccursale = prefs().getString(QStringLiteral("nomsuccursale")).value_or(QString());
    _enLigne = prefs().getString(QStringLiteral("internet_only")).value_or(QString()) == QLatin1String("oui");
    if (!_nomSuccursale.isEmpty()) setTitre(titre()->text() + QLatin1Char('\n') + _nomSuccursale);
    QFont ft = titre()->font();
    // Smaller type when the title takes a second line for the branch name.
    ft.setPointSizeF(ft.pointSizeF() * (_nomSuccursale.isEmpty() ? 1.0 : 0.85));
    titre()->setFont(ft);

    _exporter = boutonOutil(this, QStringLiteral("exporterPdf"), QStringLiteral("Exporter la vue en PDF"), QStringLiteral("picture_as_pdf"));
    poserIcone(_exporter, QStringLiteral("picture_as_pdf"), Qt::white);
    connect(_exporter, &QToolButton::clicked, this, [this] { _exporterPdf(); });
    ajouterAction(_exporter);
    auto* rafraichir = boutonOutil(this, QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    poserIcone(rafraichir, QStringLiteral("refresh"), Qt::white);
    connect(rafraichir, &QToolButton::clicked, this, [this] { actualiser(); });
    ajouterAction(rafraichir);

    QVBoxLayout* c = corps();
    // takeAt() hands the layout item over to the caller, who must delete it. On an empty layout it
    // returns null and the delete does nothing.
    delete c->takeAt(0);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un produit ou un code-barres..."));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    // Waits for a pause in the typing: each change restarts the 500 ms, so a word typed quickly
    // causes one load instead of one per letter.
    auto* minuterie = new QTimer(this);
    minuterie->setSingleShot(true);
    minuterie->setInterval(500);
    connect(_recherche, &QLineEdit::textChanged, minuterie, qOverload<>(&QTimer::start));
    connect(minuterie, &QTimer::timeout, this, [this] {
        // A new search starts from its first page, since the current one may lie beyond the end of
        // the new result.
        _page = 0;
        _charger();
    });
    c->addWidget(_recherche);
    c->addSpacing(8);

    _pile = new QStackedWidget(this);
    _pageChargement = new QWidget(_pile);
    auto* lc = new QVBoxLayout(_pageChargement);
    auto* barre = new QProgressBar(_pageChargement);
    // An empty range turns the bar into a busy indicator, as the duration is unknown.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setMaximumWidth(160);
    barre->setAccessibleName(QStringLiteral("Chargement"));
    lc->addWidget(barre, 0, Qt::AlignCenter);
    _pageVide = pageVide(QStringLiteral("inbox"), QStringLiteral("Aucun produit"), QStringLiteral("texteVide"), _pile);
    _arbre = new QTreeView(_pile);
    _arbre->setObjectName(QStringLiteral("listeLots"));
    _arbre->setAccessibleName(QStringLiteral("Stock par lots"));
    _arbre->setModel(_modele);
    _arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row heights differ: a product takes two lines, a lot one or two depending on whether it has
    // an expiry date.
    _arbre->setUniformRowHeights(false);
    _arbre->setAlternatingRowColors(true);
    _arbre->setIconSize(QSize(22, 22));
    _arbre->header()->setStretchLastSection(false);
    _pile->addWidget(_pageChargement);
    _pile->addWidget(_pageVide);
    _pile->addWidget(_arbre);
    c->addWidget(_pile, 1);

    _pager = new QWidget(this);
    _pager->setObjectName(QStringLiteral("pager"));
    auto* lp = new QHBoxLayout(_pager);
    lp->setContentsMargins(0, 6, 0, 0);
    _precedent = bouton(QString(), _pager, QStringLiteral("pagePrecedente"));
    _precedent->setAccessibleName(QStringLiteral("Page précédente"));
    _precedent->setToolTip(QStringLiteral("Page précédente"));
    poserIcone(_precedent, QStringLiteral("chevron_left"));
    _suivant = bouton(QString(), _pager, QStringLiteral("pageSuivante"));
    _suivant->setAccessibleName(QStringLiteral("Page suivante"));
    _suivant->setToolTip(QStringLiteral("Page suivante"));
    poserIcone(_suivant, QStringLiteral("chevron_right"));
    _textePager = new QLabel(_pager);
    _textePager->setObjectName(QStringLiteral("textePager"));
    _textePager->setAlignment(Qt::AlignCenter);
    lp->addWidget(_precedent);
    lp->addWidget(_textePager, 1);
    lp->addWidget(_suivant);
    connect(_precedent, &QPushButton::clicked, this, &StockLotsScreen::pagePrecedente);
    connect(_suivant, &QPushButton::clicked, this, &StockLotsScreen::pageSuivante);
    c->addWidget(_pager);
    _pager->hide();
    _pile->setCurrentWidget(_pageChargement);
    // The first load starts from the event loop, once the constructor has returned. With the
    // screen as context, the call is dropped if the screen is destroyed before that.
    QTimer::singleShot(0, this, [this] { _charger(); });
}

// Division rounded up: one product more than a full page opens another page, and no product gives
// 0 pages.
int StockLotsScreen::nombrePages() const { return (_total + taillePage - 1) / taillePage; }

QString StockLotsScreen::textePager() const
{
    return QStringLiteral("Page ") + QString::number(_page + 1) + QStringLiteral(" / ") + QString::number(nombrePages()) +
           QStringLiteral("  —  ") + QString::number(_total) + QStringLiteral(" produits");
}

// An online search is asked for without a page number and shown whole, so there is nothing to
// turn. A local search is paged like the full list.
bool StockLotsScreen::pagerVisible() const
{
    return !_chargement && nombrePages() > 1 && (!_enLigne || _recherche->text().trimmed().isEmpty());
}

void StockLotsScreen::pagePrecedente()
{
    if (_page < 1) return;
    --_page;
    _charger();
}

void StockLotsScreen::pageSuivante()
{
    // With no product the last index is -1, so page 0 already stops here.
    if (_page >= nombrePages() - 1) return;
    ++_page;
    _charger();
}

// Without emptying the cache, the products would be read again but their lots would come back as
// they were. The page and the search stay.
void StockLotsScreen::actualiser()
{
    _cache.clear();
    _charger();
}

// Loads the current page or search, then shows it. A failure is reported in a message bar and the
// display is still rebuilt, from the rows held before, so that the screen does not stay on its
// progress bar.
QCoro::Task<> StockLotsScreen::_charger()
{
    // The screen can be closed during any wait. Once it has resumed, the coroutine must test this
    // pointer before it touches a member.
    QPointer<StockLotsScreen> moi(this);
    _chargement = true;
    _pile->setCurrentWidget(_pageChargement);
    _pager->hide();
    // Search and page are copied before the first wait, so the request keeps to them even if the
    // user types or turns the page meanwhile.
    const QString q = _recherche->text().trimmed().toLower();
    const int page = _page;
    try {
        if (_enLigne) {
            if (!q.isEmpty()) {
                const ReponseApi r = co_await ApiHttp::instance().postLecture(
                    scriptProduitsLots, champsDe("action", QStringLiteral("search_produits"), "idm", _idm, "id_suc", _idSuc, "query", q),
                    std::chrono::seconds(25));
                if (!moi) co_return;
                // Thrown so that network failures join the database errors in the single handler
                // below.
                if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
                if (r.succes()) {
                    _produits = objetsSansServices(r.json.value(QStringLiteral("data")).toArray());
                    // The search answer is not paged, so the rows kept are the whole result.
                    _total = int(_produits.size());
                }
            } else {
                const ReponseApi r = co_await ApiHttp::instance().postLecture(
                    scriptProduitsLots,
                    champsDe("action", QStringLiteral("get_produits"), "idm", _idm, "id_suc", _idSuc, "page", QString::number(page),
                             "pageSize", QString::number(taillePage)),
                    std::chrono::seconds(25));
                if (!moi) co_return;
                if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
                if (r.succes()) {
                    _produits = objetsSansServices(r.json.value(QStringLiteral("data")).toArray());
                    const QJsonValue total = r.json.value(QStringLiteral("total"));
                    // Without a total from the server, the rows of this page stand for it, which
                    // leaves no further page to turn to from the first one.
                    _total = total.isUndefined() || total.isNull() ? int(_produits.size()) : int(nombreLots(total.toVariant()));
                }
            }
        } else {
            co_await bdd().init();
            if (!moi) co_return;
            // The same filter and arguments serve the count and the page, so the number of pages
            // matches the rows listed. Arguments follow the order of the question marks.
            QString filtre = QStringLiteral("CAST(status AS TEXT) = '0' AND nature IS NOT NULL AND nature <> 'Service' AND idm = ? AND id_suc = ?");
            QVariantList args = {_idm, _idSuc};
            if (!q.isEmpty()) {
                filtre += QStringLiteral(" AND (LOWER(produit) LIKE ? OR LOWER(barcode) LIKE ?)");
                // Two copies of the pattern, one for the name and one for the barcode. The search
                // text is already in lower case, to match LOWER() on the columns.
                args << QLatin1Char('%') + q + QLatin1Char('%') << QLatin1Char('%') + q + QLatin1Char('%');
            }
            _total = int(nombreLots(bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM produits WHERE ") + filtre, args).value(0).value("n")));
            // Pages count from 0: page 2 skips two full pages. The two paging values come after
            // the filter's arguments because their marks come last.
            _produits = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE ") + filtre +
                                           QStringLiteral(" ORDER BY produit ASC LIMIT ? OFFSET ?"),
                                       args + QVariantList{taillePage, page * taillePage});
        }
    } catch (const std::exception& e) {
        if (moi && ecranToujoursAffiche(moi))
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Erreur de chargement :")), BarreMessage::rouge());
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    // Must be cleared before afficher, since pagerVisible keeps the pager hidden while a load is
    // running.
    _chargement = false;
    afficher();
}

// Rebuilds the whole tree from _produits. Lots are not waited for: each product first gets a
// provisional child row, which its own request replaces later.
void StockLotsScreen::afficher()
{
    // Taken before the rows are built, so that requests still running for the previous rows carry
    // an older number and are ignored.
    ++_affichage;
    // clear() removes the headers along with the rows, hence the labels set again just after.
    _modele->clear();
    _modele->setHorizontalHeaderLabels({QStringLiteral("Produit"), QStringLiteral("Stock")});
    for (const auto& p : _produits) {
        const double stock = nombreLots(p.value(QStringLiteral("qte")));
        const QString bc = texteLots(p.value(QStringLiteral("barcode")));
        auto* nom = new QStandardItem(texteLots(p.value(QStringLiteral("produit"))) + QLatin1Char('\n') + bc);
        // The whole product is kept on the item: the answer finds its row by comparing it, without
        // holding a pointer to an item that a rebuild would have deleted.
        nom->setData(p, Qt::UserRole);
        auto* badge = new QStandardItem(_fmt(stock));
        badge->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        badge->setForeground(stock > 0 ? QColor(0x2e, 0x7d, 0x32) : QColor(0xd3, 0x2f, 0x2f));
        QFont gras = badge->font();
        gras.setBold(true);
        badge->setFont(gras);
        nom->setFont(gras);
        // Makes the row expandable while its lots are awaited.
        auto* attente = new QStandardItem(QStringLiteral("Chargement…"));
        nom->appendRow({attente, new QStandardItem});
        // The row must be in the model before its lots are asked for: a cached answer can come
        // back at once, and the search through the rows would miss it.
        _modele->appendRow({nom, badge});
        // Every row asks for its lots when it is built; the answers fill the rows as they come.
        // A later page or search replaces the rows: an answer for a row that is gone is dropped.
        [](QPointer<StockLotsScreen> moi, QVariantMap produit, int affichage) -> QCoro::Task<> {
            // The lambda captures nothing and takes its values as parameters, which the coroutine
            // keeps in its own frame. Captures would vanish with the lambda object at the end of
            // the statement, before the answer arrives.
            const Lignes lots = co_await moi->_lotsDe(produit);
            if (!moi || affichage != moi->_affichage) co_return;
            for (int i = 0; i < moi->_modele->rowCount(); ++i) {
                QStandardItem* it = moi->_modele->item(i, 0);
                if (it && it->data(Qt::UserRole).toMap() == produit) moi->remplirLots(it, lots);
            }
        }(QPointer<StockLotsScreen>(this), p, _affichage);
    }
    // The resize modes are set per column, so they wait until the header labels have brought the
    // two columns back.
    _arbre->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    _arbre->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    _pile->setCurrentWidget(_produits.isEmpty() ? _pageVide : static_cast<QWidget*>(_arbre));
    _textePager->setText(textePager());
    _precedent->setEnabled(_page >= 1);
    _suivant->setEnabled(_page < nombrePages() - 1);
    _pager->setVisible(pagerVisible());
}

// Replaces whatever the product row holds, the provisional child included, so it can be called
// again on the same row.
void StockLotsScreen::remplirLots(QStandardItem* produit, const Lignes& lots)
{
    produit->removeRows(0, produit->rowCount());
    // Read once, so that the text and the colours of all these lots refer to the same day.
    const QDate aujourdhui = Horloge::maintenant().date();
    if (lots.isEmpty()) {
        auto* aucun = new QStandardItem(QStringLiteral("Aucun lot restant"));
        aucun->setForeground(QColor(0x75, 0x75, 0x75));
        // The empty second item keeps the row at two columns, like the others.
        produit->appendRow({aucun, new QStandardItem});
        return;
    }
    for (const auto& l : lots) {
        const QString numero = texteLots(l.value(QStringLiteral("numero_lot")));
        const QString date = texteLots(l.value(QStringLiteral("date_expiration")));
        QString texte = numero.isEmpty() ? QStringLiteral("Sans lot") : QStringLiteral("Lot ") + numero;
        const QString exp = ligneExpiration(date, aujourdhui);
        if (!exp.isEmpty()) texte += QLatin1Char('\n') + exp;
        auto* it = new QStandardItem(pixmapIcone(numero.isEmpty() ? QStringLiteral("inventory_2") : QStringLiteral("layers"), 22,
                                                 couleurExpiration(date, aujourdhui)),
                                     texte);
        it->setForeground(couleurExpiration(date, aujourdhui));
        auto* solde = new QStandardItem(_fmt(nombreLots(l.value(QStringLiteral("restant")))));
        solde->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        produit->appendRow({it, solde});
    }
}

// Returns the lots of one product as maps with the same three keys in both modes, so the tree and
// the PDF need not know where they came from. A product without a barcode has no lots, and nothing
// is asked for it.
QCoro::Task<Lignes> StockLotsScreen::_lotsDe(QVariantMap produit)
{
    const QString bc = texteLots(produit.value(QStringLiteral("barcode")));
    if (bc.isEmpty()) co_return Lignes();
    // Serves the rows when a page is shown again, and the export once the rows are filled.
    if (_cache.contains(bc)) co_return _cache.value(bc);
    QPointer<StockLotsScreen> moi(this);
    // The quantity shown on the product row is also the one the lots are set against, so the share
    // outside the lots agrees with the figure on screen.
    const double stock = nombreLots(produit.value(QStringLiteral("qte")));
    Lignes lots;
    try {
        if (_enLigne) {
            for (const auto& l : co_await LotService::lotsEnLigne(bc, _idSuc, _idm, stock, 20000))
                lots << QVariantMap{{"numero_lot", l.numeroLot}, {"date_expiration", l.dateExpiration}, {"restant", l.restant}};
        } else {
            co_await bdd().init();
            for (const auto& l : LotService::lotsRestants(bdd().db(), bc, _idSuc, _idm, stock))
                lots << QVariantMap{{"numero_lot", l.numeroLot}, {"date_expiration", l.dateExpiration}, {"restant", l.restant}};
        }
    } catch (const std::exception& e) {
        // A failure concerns this product alone: it goes to the log, without a message on screen,
        // and the other rows carry on.
        journal(QStringLiteral("lots ") + bc + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        lots.clear();
    }
    // The cache belongs to the screen, which may have gone during the wait; the local list can be
    // returned either way.
    if (moi) moi->_cache.insert(bc, lots);
    co_return lots;
}

// Whole days from today to the expiry: 3 for a date three days ahead, 0 for today, -1 for
// yesterday. A missing or unreadable date gives no value, so that it is not taken for a lot
// expiring today.
std::optional<int> StockLotsScreen::_joursRestants(const QString& date, const QDate& aujourdhui)
{
    if (date.trimmed().isEmpty()) return std::nullopt;
    const QDate d = QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return std::nullopt;
    return int(aujourdhui.daysTo(d));
}

QString StockLotsScreen::_fmt(double v) { return nombres::montantAuPlusDeuxDecimales(v); }

QString StockLotsScreen::ligneExpiration(const QString& date, const QDate& aujourdhui)
{
    if (date.isEmpty()) return {};
    const auto j = _joursRestants(date, aujourdhui);
    // A date that cannot be read is still shown as stored, without a count of days.
    if (!j) return QStringLiteral("Exp. ") + date;
    // The sign is turned for display: -5 reads "(5 j)". A lot that expires today is not expired
    // yet and reads "0 j restants".
    if (*j < 0) return QStringLiteral("Expiré le ") + date + QStringLiteral(" (") + QString::number(-*j) + QStringLiteral(" j)");
    return QStringLiteral("Exp. ") + date + QStringLiteral(" — ") + QString::number(*j) + QStringLiteral(" j restants");
}

// Grey without a usable date, red once the date has passed, orange from 0 to 30 days left, green
// from 31. The expiry day itself is therefore orange.
QColor StockLotsScreen::couleurExpiration(const QString& date, const QDate& aujourdhui)
{
    const auto j = _joursRestants(date, aujourdhui);
    if (!j) return QColor(0x54, 0x6e, 0x7a);
    if (*j < 0) return QColor(0xd3, 0x2f, 0x2f);
    if (*j <= 30) return QColor(0xef, 0x6c, 0x00);
    return QColor(0x2e, 0x7d, 0x32);
}

// Short form for the narrow PDF column: -5 gives "Expire (5 j)", 12 gives "12 j", and a missing or
// unreadable date a dash.
QString StockLotsScreen::joursPdf(const QString& date, const QDate& aujourdhui)
{
    const auto j = _joursRestants(date, aujourdhui);
    if (!j) return QStringLiteral("-");
    if (*j < 0) return QStringLiteral("Expire (") + QString::number(-*j) + QStringLiteral(" j)");
    return QString::number(*j) + QStringLiteral(" j");
}

// Builds the report from its arguments alone, without reading the screen's state: a title band,
// then for each product a shaded heading and either its table of lots or one line saying that none
// is left.
QByteArray StockLotsScreen::rapportPdf(const Lignes& produits, const QHash<QString, Lignes>& lots, const QString& succursale,
                                       const QDateTime& quand)
{
    DocumentPdf doc(FormatPdf::a4().avecMarges(24));
    ColonnePdf bande;
    bande.texte(QStringLiteral("STOCK PAR LOTS"), styleLots(14, true, Qt::white));
    bande.texte(QStringLiteral("Succursale : ") + succursale + QStringLiteral("   —   ") + quand.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                styleLots(9, false, Qt::white));
    StyleCadre fondBleu;
    fondBleu.trait = QColor();
    fondBleu.fond = bleuLots;
    fondBleu.marge = 10;
    doc.cadre(bande, fondBleu);
    doc.espace(10);
    // The remaining days are counted from the day printed in the title band, not from the moment
    // each row is written.
    const QDate jour = quand.date();
    for (const auto& p : produits) {
        const QString bc = texteLots(p.value(QStringLiteral("barcode")));
        ColonnePdf titre;
        titre.texte(texteLots(p.value(QStringLiteral("produit"))) + QStringLiteral("  —  Stock: ") +
                        _fmt(nombreLots(p.value(QStringLiteral("qte")))) + QStringLiteral("  —  ") + bc,
                    styleLots(9.5, true));
        StyleCadre fondBande;
        fondBande.trait = QColor();
        fondBande.fond = bandeLots;
        fondBande.marge = 5;
        doc.cadre(titre, fondBande);
        // A barcode absent from the map gives an empty list, printed like a product without lots.
        const Lignes l = lots.value(bc);
        if (l.isEmpty()) {
            doc.texte(QStringLiteral("Aucun lot restant"), styleLots(8.5, false));
        } else {
            TableauPdf t;
            t.colonnes = {{QStringLiteral("Lot"), 2, Qt::AlignLeft},
                          {QStringLiteral("Expiration"), 1.3, Qt::AlignHCenter},
                          {QStringLiteral("Jours restants"), 1.3, Qt::AlignHCenter},
                          {QStringLiteral("Solde"), 1, Qt::AlignRight}};
            t.entete = styleLots(8.5, true, Qt::white);
            t.corps = styleLots(8, false);
            t.fondEntete = bleuLots;
            t.traits = TableauPdf::Traits::Lignes;
            t.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
            t.marge = 3;
            t.repeterEntete = true;
            for (const auto& x : l) {
                const QString numero = texteLots(x.value(QStringLiteral("numero_lot")));
                const QString date = texteLots(x.value(QStringLiteral("date_expiration")));
                // The cells must follow the order of the columns declared above.
                t.lignes << QStringList{numero.isEmpty() ? QStringLiteral("Sans lot") : numero, date.isEmpty() ? QStringLiteral("-") : date,
                                        joursPdf(date, jour), _fmt(nombreLots(x.value(QStringLiteral("restant"))))};
            }
            doc.tableau(t);
        }
        doc.espace(8);
    }
    return doc.construire(QStringLiteral("Stock par lots"));
}

// Gathers the lots of the listed products, builds the PDF and offers it to the user. _export and
// the disabled button hold back a second export while the lots are being gathered.
QCoro::Task<> StockLotsScreen::_exporterPdf()
{
    if (_export || _produits.isEmpty()) co_return;
    QPointer<StockLotsScreen> moi(this);
    _export = true;
    _exporter->setEnabled(false);
    // Fixed before the waits, so the report bears the time at which it was asked for.
    const QDateTime quand = Horloge::maintenant();
    try {
        // Works on a copy: a page change or a search during the waits replaces _produits, which
        // would break the loop and mix two lists in one report.
        const Lignes produits = _produits;
        QHash<QString, Lignes> lots;
        for (const auto& p : produits) {
            // One product at a time; those already in the cache cost no new request.
            const Lignes l = co_await _lotsDe(p);
            if (!moi) co_return;
            lots.insert(texteLots(p.value(QStringLiteral("barcode"))), l);
        }
        const QByteArray pdf = rapportPdf(produits, lots, _nomSuccursale, quand);
        // The button is released before the report is offered, so it does not stay blocked while
        // that step lasts.
        _export = false;
        _exporter->setEnabled(true);
        co_await proposerRapportPdf(moi, pdf, QStringLiteral("stock_lots"));
        co_return;
    } catch (const std::exception& e) {
        if (moi && ecranToujoursAffiche(moi))
            BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Erreur PDF:")), BarreMessage::rouge());
    }
    if (!moi) co_return;
    // Reached only after a failure, as the successful path has already returned; without this the
    // button would stay disabled.
    _export = false;
    _exporter->setEnabled(true);
}
}
