#pragma once
#include "services/sqlite_db.h"
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace zolt {

class PreferencesStore;
class Transaction;

// What is left of one lot of a product in a branch. An empty lot number stands for the stock
// that no lot covers (entered without a lot, or the opening balance).
struct LotRestant {
    QString numeroLot;
    QString dateExpiration;   // earliest recorded expiry, "yyyy-MM-dd", or empty
    double restant = 0;
};

// One part of a sold quantity, drawn from one lot (an empty number: outside every lot).
struct AllocationLot {
    QString numeroLot;
    QString dateExpiration;
    double quantite = 0;
};

// Lot balances of a product and the split of a sold quantity over its lots in expiry order.
// Stateless: balances are read again from the stored rows at every call, so a cart line written
// earlier in the caller's transaction already counts when the caller passes that transaction.
class LotService {
public:
    // Balances and parts of this size or less count as nothing.
    static constexpr double seuil = 0.0001;

    // The numbered lots with a positive balance, in the order the database groups them, then at
    // most one unnumbered entry for the stock (`stock`, the product's cached quantity) that
    // they do not cover. A database error reaches the caller.
    static QList<LotRestant> lotsRestants(SqliteDb& ex, const QVariant& barcode, const QString& idSuc,
                                          const QString& idm, double stock);
    static QList<LotRestant> lotsRestants(Transaction& t, const QVariant& barcode, const QString& idSuc,
                                          const QString& idm, double stock);

    // The balances from the movement groups (numero_lot, date_min, solde: entries and returns
    // less exits, in the order given) and the quantities sold per lot number.
    static QList<LotRestant> composer(const Lignes& groupes, const QHash<QString, double>& vendus, double stock);

    // Lots with a number first, dated ones before undated ones, then by expiry: earliest first,
    // or latest first when `ordre` is exactly "decroissant". Stable.
    static QList<LotRestant> trier(const QList<LotRestant>& lots, const QString& ordre);
    // Draws `quantite` from the sorted lots; what no lot holds becomes a last unnumbered part.
    static QList<AllocationLot> allouer(const QList<LotRestant>& lots, const QString& ordre, double quantite);

    // The drawing order the merchant chose ("croissant" when unset).
    static QString ordre(PreferencesStore& prefs);
    // Whether a product's sold lines are split over its lots: the merchant manages expiry
    // dates, the product is goods, and selling without stock is off.
    static bool lotsGeres(PreferencesStore& prefs, const QString& nature);

    // The server's balances: `data` of a "success" answer, in the order received; any other
    // answer means that the product has no lots.
    static QList<LotRestant> depuisReponse(const QJsonObject& reponse);
    // Asks the server for the balances (action get_lots); no lots when the call fails.
    static QCoro::Task<QList<LotRestant>> lotsEnLigne(QString barcode, QString idSuc, QString idm, double stock,
                                                     int delaiMs = 20000);
};
}
