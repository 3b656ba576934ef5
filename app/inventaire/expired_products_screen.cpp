/*
 * Lists a branch's stock that has expired or will expire within a chosen number of days, one
 * coloured card per row. A load, started once after construction and again by the refresh button
 * or the horizon list, gets its rows from the server or from the local tables, depending on the
 * internet_only preference. Both sources must give rows with the same keys, since one loop turns
 * them into cards. Loads can overlap, so each takes a generation number and the rows of an
 * outdated one are dropped.
 */
#include "inventaire/expired_products_screen.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zolt {

namespace {
// Goes through text so that a number and a numeric string read alike: " 2.5 " gives 2.5. Null,
// empty or unreadable text counts as 0, "2,5" included, because the conversion expects a decimal
// point.
double nombreExpiration(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QString texteExpiration(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
}

ExpiredProductsScreen::ExpiredProductsScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ExpiredProductsScreen"), QStringLiteral("Produits proches de l'expiration"), parent),
      _modele(new QStandardItemModel(this))
{
    // On a narrow window the long title goes on two lines beside the horizon.
    titre()->setWordWrap(true);
    _choixHorizon = new QComboBox(this);
    _choixHorizon->setObjectName(QStringLiteral("horizon"));
    _choixHorizon->setAccessibleName(QStringLiteral("Horizon"));
    for (int j : {30, 60, 90, 180}) _choixHorizon->addItem(QString::number(j) + QStringLiteral(" jours"), j);
    // Index 2 is the 90-day entry and must agree with the initial value of _horizon, which the
    // first load uses.
    _choixHorizon->setCurrentIndex(2);
    // The activated signal comes from a user's choice, not from setCurrentIndex, so choisirHorizon
    // can move the selection without calling itself again.
    connect(_choixHorizon, &QComboBox::activated, this, [this](int i) { choisirHorizon(_choixHorizon->itemData(i).toInt()); });
    ajouterAction(_choixHorizon);
    auto* actualiser = boutonOutil(this, QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    connect(actualiser, &QToolButton::clicked, this, [this] { _charger(); });
    ajouterAction(actualiser);

    QVBoxLayout* c = corps();
    delete c->takeAt(0);
    _pages = carte::pages(_modele, QStringLiteral("listePerimes"), QStringLiteral("Produits proches de l'expiration"),
                          QStringLiteral("check_circle"), QString(), this);
    c->addWidget(_pages.pile, 1);
    _pages.montrerChargement();
    // The first load waits for the event loop, after construction has ended; with this as context,
    // it is cancelled if the screen is destroyed before then.
    QTimer::singleShot(0, this, [this] { _charger(); });
}

// The horizon is stored before the load, which copies it at its start. A number of days absent
// from the list is still loaded, with the selection left where it was.
void ExpiredProductsScreen::choisirHorizon(int jours)
{
    _horizon = jours;
    const int i = _choixHorizon->findData(jours);
    if (i >= 0) _choixHorizon->setCurrentIndex(i);
    _charger();
}

// Joins two sets that cannot overlap: lots with a positive balance, then products that have no lot
// movement. It is static and touches no widget, so a load may call it even after its screen has
// closed.
Lignes ExpiredProductsScreen::lotsExpirantsLocaux(const QString& idm, const QString& idSuc, const QDate& limite)
{
    const QString fin = limite.toString(QStringLiteral("yyyy-MM-dd"));
    // Only the lot movements dated within the horizon make up its balance.
    const Lignes groupes = bdd().rawQuery(
        QStringLiteral("SELECT barcode, numero_lot, MIN(NULLIF(date_expiration, '')) AS date_min, "
                       "SUM(CASE WHEN operation IN ('Entree', 'Retour') THEN CAST(qte AS REAL) "
                       "WHEN operation IN ('Sortie', 'Perdu', 'Avarie', 'Transfert') THEN -CAST(qte AS REAL) ELSE 0 END) AS solde "
                       "FROM entre_sorties WHERE idm = ? AND id_suc = ? AND CAST(status AS TEXT) = '0' "
                       "AND numero_lot IS NOT NULL AND numero_lot <> '' AND date_expiration IS NOT NULL AND date_expiration <> '' "
                       "AND date(date_expiration) <= date(?) GROUP BY barcode, numero_lot"),
        {idm, idSuc, fin});
    const Lignes ventes = bdd().rawQuery(
        QStringLiteral("SELECT barcode, numero_lot, SUM(CAST(qte AS REAL)) AS vendu FROM ventes WHERE idm = ? AND id_suc = ? "
                       "AND CAST(status AS TEXT) <> '1' AND nature IS NOT NULL AND nature <> 'Service' "
                       "AND (vendre_sans_stock IS NULL OR vendre_sans_stock <> 'oui') "
                       "AND numero_lot IS NOT NULL AND numero_lot <> '' GROUP BY barcode, numero_lot"),
        {idm, idSuc});
    // Sales are keyed "barcode|lot", the same key the balance below looks up. Movements of 10 in
    // and 3 out give a solde of 7; with 5 sold, 2 remain. A lot without sales subtracts 0.
    QHash<QString, double> vendus;
    for (const auto& v : ventes)
        vendus.insert(texteExpiration(v.value("barcode")) + QLatin1Char('|') + texteExpiration(v.value("numero_lot")),
                      nombreExpiration(v.value("vendu")));

    Lignes lignes;
    QStringList barcodes;
    for (const auto& g : groupes) {
        const QString bc = texteExpiration(g.value("barcode"));
        const QString lot = texteExpiration(g.value("numero_lot"));
        const double restant = nombreExpiration(g.value("solde")) - vendus.value(bc + QLatin1Char('|') + lot, 0);
        // The margin absorbs rounding left by sums of decimals: 0.1 + 0.2 - 0.3 is slightly above
        // 0 yet is no stock. Negative balances are dropped too.
        if (restant <= 0.0001) continue;
        lignes << QVariantMap{{"barcode", bc}, {"produit", bc}, {"numero_lot", lot},
                              {"date_expiration", texteExpiration(g.value("date_min"))}, {"restant", restant}};
        // One barcode may have several lots; keeping it once avoids repeated placeholders in the
        // name query.
        if (!barcodes.contains(bc)) barcodes << bc;
    }
    if (!barcodes.isEmpty()) {
        QStringList marques;
        // Values are bound by position: the two identifiers first, then the barcodes. Three
        // barcodes give "?,?,?" and five values.
        QVariantList args = {idm, idSuc};
        for (const auto& bc : barcodes) {
            marques << QStringLiteral("?");
            args << bc;
        }
        QHash<QString, QString> noms;
        for (const auto& p : bdd().rawQuery(QStringLiteral("SELECT barcode, produit FROM produits WHERE idm = ? AND id_suc = ? "
                                                           "AND barcode IN (%1) ORDER BY id")
                                                .arg(marques.join(QLatin1Char(','))),
                                            args)) {
            const QString bc = texteExpiration(p.value("barcode"));
            // Rows come in id order, so the lowest id with a non-empty name wins when a barcode is
            // repeated.
            if (!noms.contains(bc) && !texteExpiration(p.value("produit")).isEmpty()) noms.insert(bc, texteExpiration(p.value("produit")));
        }
        for (auto& l : lignes) l.insert("produit", noms.value(l.value("barcode").toString(), l.value("barcode").toString()));
    }
    // NOT EXISTS excludes a product as soon as one active movement names a lot, even a lot beyond
    // the horizon or sold out. The quantity here is the product's own stock.
    for (const auto& p : bdd().rawQuery(
             QStringLiteral("SELECT barcode, produit, qte, dateexp FROM produits p WHERE idm = ? AND id_suc = ? "
                            "AND CAST(status AS TEXT) = '0' AND nature IS NOT NULL AND nature <> 'Service' AND qte > 0 "
                            "AND dateexp IS NOT NULL AND dateexp <> '' AND date(dateexp) <= date(?) "
                            "AND NOT EXISTS (SELECT 1 FROM entre_sorties e WHERE e.idm = p.idm AND e.id_suc = p.id_suc "
                            "AND e.barcode = p.barcode AND CAST(e.status AS TEXT) = '0' AND e.numero_lot IS NOT NULL AND e.numero_lot <> '') "
                            "ORDER BY id"),
             {idm, idSuc, fin}))
        lignes << QVariantMap{{"barcode", texteExpiration(p.value("barcode"))}, {"produit", texteExpiration(p.value("produit"))},
                              {"numero_lot", QString()}, {"date_expiration", texteExpiration(p.value("dateexp"))},
                              {"restant", nombreExpiration(p.value("qte"))}};
    // Year-month-day text sorts in calendar order, so no parsing is needed. On equal dates the
    // stable sort keeps lots before products without a lot.
    std::stable_sort(lignes.begin(), lignes.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value("date_expiration").toString() < b.value("date_expiration").toString();
    });
    return lignes;
}

int ExpiredProductsScreen::joursRestants(const QString& date, const QDateTime& maintenant)
{
    const QDate d = QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // With 9999 an unreadable date is shown in green, as a distant one, rather than as expired.
    if (!d.isValid()) return 9999;
    const qint64 ms = maintenant.msecsTo(QDateTime(d, QTime(0, 0), maintenant.timeSpec()));
    // At 15:00, a lot dated tomorrow is 9 hours away and gives 0; one dated today is at -15 hours
    // and also gives 0; yesterday's is at -39 hours and gives -1. A lot therefore reads as expired
    // from the day after its date.
    return int(ms / 86'400'000);   // truncated toward zero
}

// The tests run from most to least urgent, each relying on the previous one having failed: 7 is
// red, 8 and 30 are orange, 31 is green.
QColor ExpiredProductsScreen::couleurUrgence(int j)
{
    if (j < 0) return QColor(0x8b, 0x00, 0x00);
    if (j <= 7) return QColor(0xd3, 0x2f, 0x2f);
    if (j <= 30) return QColor(0xef, 0x6c, 0x00);
    return QColor(0x2e, 0x7d, 0x32);
}

// French keeps the singular for 0 and 1: "0 jour", "1 jour", "2 jours".
QString ExpiredProductsScreen::libelleUrgence(int j)
{
    if (j < 0) return QStringLiteral("EXPIRÉ");
    return QString::number(j) + QStringLiteral(" jour") + (j >= 2 ? QStringLiteral("s") : QString());
}

// The whole-number test is made before rounding, so 2.999 prints as "3.00", not "3".
QString ExpiredProductsScreen::quantite(double q)
{
    return q == std::floor(q) ? QString::number(q, 'f', 0) : QString::number(q, 'f', 2);
}

QCoro::Task<> ExpiredProductsScreen::_charger()
{
    QPointer<ExpiredProductsScreen> moi(this);
    // If a 90-day load is number 1 and the user picks 30 days, the new load is number 2; when the
    // first one resumes it finds 1 against 2 and leaves the list alone.
    const int generation = ++_generation;
    // A copy, so that the request and the empty-list text speak of the same horizon even if the
    // choice changes during the wait.
    const int horizon = _horizon;
    _chargement = true;
    _pages.montrerChargement();
    const QString idm = prefs().getString(QStringLiteral("idm")).value_or(QString());
    const QString idSuc = prefs().getString(QStringLiteral("idsuc")).value_or(QString());
    Lignes lignes;
    try {
        if (prefs().getString(QStringLiteral("internet_only")).value_or(QString()) == QLatin1String("oui")) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_produits.php"),
                champsDe("action", QStringLiteral("get_lots_expirants"), "idm", idm, "id_suc", idSuc, "jours", QString::number(horizon)),
                std::chrono::seconds(30));
            // Thrown so that a failed request leaves by the same path as a database error: a
            // journal entry and no rows.
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (r.succes())
                for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            co_await bdd().init();
            // The horizon counts from this device's own calendar day.
            lignes = lotsExpirantsLocaux(idm, idSuc, Horloge::maintenant().date().addDays(horizon));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("produitPerimes: ") + QString::fromUtf8(e.what()));
        lignes.clear();
    }
    // The screen may have been destroyed during a wait, so moi is tested before any member is
    // read; until here the code after a wait uses locals, static methods and shared services. An
    // outdated load leaves _chargement set for the newer one to clear.
    if (!moi || !ecranToujoursAffiche(moi) || generation != _generation) co_return;
    _lignes = lignes;
    _modele->clear();
    // One instant serves all the rows, so two lots with the same date cannot get different day
    // counts.
    const QDateTime maintenant = Horloge::maintenant();
    for (const auto& l : _lignes) {
        const QString date = texteExpiration(l.value("date_expiration"));
        const QString lot = texteExpiration(l.value("numero_lot"));
        const int j = joursRestants(date, maintenant);
        carte::Contenu c;
        c.titre = texteExpiration(l.value("produit"));
        c.lignes = {(lot.isEmpty() ? QStringLiteral("Sans lot") : QStringLiteral("Lot ") + lot) + QStringLiteral(" — expire le ") + date};
        c.droite = {libelleUrgence(j), QStringLiteral("Restant: ") + quantite(nombreExpiration(l.value("restant")))};
        c.couleurDroite = couleurUrgence(j);
        c.icone = QStringLiteral("schedule");
        c.couleurIcone = couleurUrgence(j);
        // The source row travels with its card, so the model carries the full data beside the
        // displayed text.
        _modele->appendRow(carte::item(c, l));
    }
    _pages.texteVide->setText(QStringLiteral("Aucun lot n'expire dans les ") + QString::number(horizon) + QStringLiteral(" prochains jours."));
    _chargement = false;
    _pages.montrer(_lignes.isEmpty());
}
}
