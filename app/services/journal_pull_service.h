#pragma once
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include "services/stock_service.h"
#include <qcoro/qcorotask.h>

namespace zolt {

class SqliteDb;
class PreferencesStore;

// Brings into the local database what other devices of the merchant and branch recorded in
// the sales, stock movements and products, page by page from a stored cursor. Each page is one
// transaction whose rows are flagged "ok"; the cursor moves only after the commit, so a page
// cut short is fetched again and nothing is inserted twice.
class JournalPullService {
public:
    static JournalPullService& instance();

    // The barcodes whose sales or movements this call inserted or updated (no repeats).
    QCoro::Task<QStringList> pullDelta(bool force = false);
    // Back-fills every journal row the device lacks; the number added at the end of the server's
    // journal, none otherwise. Network errors reach the caller, and TravailCoupe when the user
    // signs out or leaves the branch meanwhile.
    QCoro::Task<std::optional<int>> completerJournalLocal();
    // The server's product sheets of the branch (status "0"), by canonical barcode.
    QCoro::Task<std::optional<QHash<QString, QVariantMap>>> fichesServeur();
    // Takes the server's quantity for these products; gives how many changed.
    QCoro::Task<int> alignerSurServeur(QStringList barcodes, QHash<QString, QVariantMap> fiches);

    QString dernierResume() const { return _dernierResume; }
    // A reception of the journal (this one or the completion) is under way.
    bool receptionEnCours() const { return _enCours; }
    static QString cleDelta(const QString& idm, const QString& idsuc);
    static QString cleComplet(const QString& idm, const QString& idsuc);
    void reinitialiser();

    // One page of `ventes` or `entre_sorties` rows: the barcodes touched.
    static QSet<QString> appliquerJournal(SqliteDb& db, const QString& table, const QList<QVariantMap>& lignes,
                                          const QString& idm, const QString& idsuc);
    // One page of product rows: the barcodes of the products inserted. `figures`, when given,
    // receives each of them with the opening stock its sender holds for it when its row carries
    // one, for their opening balances (StockService::poserReportsRecus).
    static QStringList appliquerProduits(SqliteDb& db, const QList<QVariantMap>& lignes, const QString& idm,
                                         const QString& idsuc, bool seulementManquants = false,
                                         QList<StockService::FigureRecue>* figures = nullptr);
    static int completerTable(SqliteDb& db, const QString& table, const QList<QVariantMap>& lignes, const QString& idm,
                              const QString& idsuc, const QSet<QString>& suivis = {});

private:
    JournalPullService() = default;
    int recul() const;
    QCoro::Task<bool> doitInterroger(QString idm, QString idsuc, QString curseur);
    QCoro::Task<bool> sentinelleDitRien(QString idm, QString idsuc, QString curseur);

    bool _enCours = false;
    std::optional<QDateTime> _dernierEssai;
    int _videsConsecutifs = 0;
    std::optional<QDateTime> _prochaineSonde;
    std::optional<QDateTime> _dernierAppel;
    std::optional<QDateTime> _echecSentinelle;
    QString _dernierResume;
    quint64 _numeroSession = 0;   // the sign-in the back-off above belongs to
};

// The answer of a pull: an object only when the body, blanks removed, begins with "{".
std::optional<QJsonObject> reponseJsonStricte(const QByteArray& corps);
}
