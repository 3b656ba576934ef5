/*
 * Lists the branch's goods that are running short as cards, one per product row. The constructor
 * builds the pages and queues a first _charger, which takes the rows from the server or from the
 * local tables according to the internet_only preference. The rows are kept in _produits and
 * turned into model items through contenu. An error from either source is logged and ends as an
 * empty list.
 */
#include "inventaire/stock_rupture_screen.h"
#include "components/etat_ecran.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QJsonArray>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Goes through text, so a numeric column and a text column read alike: " 12.5 " gives 12.5, while
// null, empty text or "12,5" gives 0.
double valeurRupture(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// A number in its plain form: no grouping, no fixed decimals.
QString simple(const QVariant& v) { return QString::number(valeurRupture(v), 'g', QLocale::FloatingPointShortest); }
}

StockRuptureScreen::StockRuptureScreen(QWidget* parent)
    : EcranModule(QStringLiteral("StockRuptureScreen"), QStringLiteral("Produits en rupture de Stock"), parent),
      _modele(new QStandardItemModel(this))
{
    QVBoxLayout* c = corps();
    // takeAt hands the first layout item to the caller, hence the delete; on an empty layout it
    // returns null, which delete accepts.
    delete c->takeAt(0);
    _pages = carte::pages(_modele, QStringLiteral("listeRuptures"), QStringLiteral("Produits en rupture de Stock"),
                          QStringLiteral("inventory_2"), QStringLiteral("Aucun produit en rupture de stock trouvé."), this);
    c->addWidget(_pages.pile, 1);
    _pages.montrerChargement();
    // The load starts from the event loop, once the constructor has returned. With the screen as
    // context object, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _charger(); });
}

// With stoc_risque 10, a stock of 10 is listed and 11 is not; with stoc_risque 0, a stock of 3 is
// listed and 4 is not.
Lignes StockRuptureScreen::ruptureLocale(const QString& idm, const QString& idSuc)
{
    // An absent alert level never matches: NULL compares to nothing.
    return bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE idm = ? AND id_suc = ? AND status = 0 AND nature <> 'Service' "
                                         "AND ((stoc_risque > 0 AND qte <= stoc_risque) OR (stoc_risque = 0 AND qte <= 3))"),
                          {idm, idSuc});
}

carte::Contenu StockRuptureScreen::contenu(const QVariantMap& p)
{
    const QVariant nom = p.value(QStringLiteral("produit"));
    const double qte = valeurRupture(p.value(QStringLiteral("qte")));
    carte::Contenu c;
    // A null or absent name shows N/A; an empty text stays an empty title.
    c.titre = nom.isNull() || !nom.isValid() ? QStringLiteral("N/A") : nom.toString();
    c.lignes = {QStringLiteral("Quantité: ") + simple(p.value(QStringLiteral("qte"))), QStringLiteral("PA: ") + simple(p.value(QStringLiteral("pa")))};
    // Totals are unit price times stock with two decimals: 3 pieces at a purchase price of 2.5
    // give 7.50.
    c.droite = {QStringLiteral("Tot. PA: ") + QString::number(valeurRupture(p.value(QStringLiteral("pa"))) * qte, 'f', 2),
                QStringLiteral("PV: ") + simple(p.value(QStringLiteral("pv"))),
                QStringLiteral("Tot. PV: ") + QString::number(valeurRupture(p.value(QStringLiteral("pv"))) * qte, 'f', 2)};
    // Positions in droite, here the two totals; reordering droite means changing these too.
    c.grasDroite = {0, 2};
    c.icone = QStringLiteral("warning");
    c.couleurIcone = QColor(0xd3, 0x2f, 0x2f);
    return c;
}

QCoro::Task<> StockRuptureScreen::_charger()
{
    // The screen can be closed while the load is suspended, so the coroutine holds a pointer that
    // turns null with it.
    QPointer<StockRuptureScreen> moi(this);
    const QString idm = prefs().getString(QStringLiteral("idm")).value_or(QString());
    const QString idSuc = prefs().getString(QStringLiteral("idsuc")).value_or(QString());
    Lignes produits;
    try {
        if (prefs().getString(QStringLiteral("internet_only")).value_or(QString()) == QLatin1String("oui")) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_produits.php"), champsDe("action", QStringLiteral("get_ruptures"), "idm", idm, "id_suc", idSuc),
                std::chrono::seconds(30));
            // Thrown so that a failed request ends in the same handler as a database error. An
            // answer that arrives without success adds no row and is not logged.
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (r.succes())
                for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) produits << v.toObject().toVariantMap();
        } else {
            co_await bdd().init();
            produits = ruptureLocale(idm, idSuc);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("produitenRupture: ") + QString::fromUtf8(e.what()));
        produits.clear();
    }
    // Tested before any member is touched: after the awaits the screen may be gone or no longer
    // shown.
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    _produits = produits;
    _modele->clear();
    for (const auto& p : _produits) _modele->appendRow(carte::item(contenu(p), p));
    _chargement = false;
    _pages.montrer(_produits.isEmpty());
}
}
