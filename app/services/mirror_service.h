#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QVariantMap>
#include <optional>
#include "services/stock_service.h"
#include "services/travail_pour.h"
#include <qcoro/qcorotask.h>

namespace zolt {

class SqliteDb;
class FusionLignes;

// While the device works online only, keeps a copy of the merchant's server data in the local
// database (products, the last 7 days of the journals, customers, expenses and the sector's
// tables), so that it can switch to offline work at any moment. Rows are written flagged "ok";
// a local row still waiting for upload is never overwritten or deleted.
class MirrorService {
public:
    static MirrorService& instance();

    QCoro::Task<> importSilencieux();
    // The fresh figures (barcode, stock, prices, name, status) of the products this refresh
    // received whose canonical barcode is among `codes`, those the caller's lists show; the
    // other rows are freed in a worker.
    QCoro::Task<QList<QVariantMap>> importProduitsDelta(bool force = false, QSet<QString> codes = {});

    static QString cleMaj(const QString& idm, const QString& idsuc);
    static QString cleComplet(const QString& idm, const QString& idsuc);
    void reinitialiser();

private:
    MirrorService() = default;
    QCoro::Task<std::optional<QJsonObject>> post(QString action, QString idm, QString idsuc, QList<QPair<QString, QString>> extra = {});
    QCoro::Task<QList<QVariantMap>> lire(QString action, QString idm, QString idsuc, std::optional<QPair<QString, QString>> fenetre);
    // Each leaves by TravailCoupe once the user signed out or left the branch of `pour`, before it
    // writes a row or a preference of it.
    QCoro::Task<QList<QVariantMap>> importProduits(bool complet, TravailPour pour, QSet<QString> codes);
    QCoro::Task<> mirrorTable(QString action, QString table, TravailPour pour, std::optional<QPair<QString, QString>> fenetre, QString cle);
    QCoro::Task<> fusionnerParIu(QString action, QString table, TravailPour pour, std::optional<QPair<QString, QString>> fenetre, bool journal);
    static void upsertProduits(SqliteDb& db, const QList<QVariantMap>& lignes, const QString& idm, const QString& idsuc);
    // One received product, updated in place by its canonical barcode; what the server sent of
    // its stock, unless it was not written (no barcode, or a change here still to go up).
    static std::optional<StockService::FigureRecue> upsertProduit(FusionLignes& f, const QVariantMap& ligne, const QString& idm, const QString& idsuc);

    bool _importEnCours = false;
    bool _deltaEnCours = false;
    std::optional<QDateTime> _dernierDelta;
    quint64 _numeroSession = 0;   // the sign-in the last refresh belongs to
};
}
