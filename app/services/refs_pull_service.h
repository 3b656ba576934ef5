#pragma once
#include "services/sync_registry.h"
#include <QDateTime>
#include <QJsonArray>
#include <qcoro/qcorotask.h>
#include <optional>

namespace zolt {

class SqliteDb;

// Brings the reference tables of the sector (customers, suppliers, expenses, the sector's own
// tables) from the server since a stored cursor, merged by the identity columns the server
// names; one transaction per page, the cursor stored after it.
class RefsPullService {
public:
    static RefsPullService& instance();

    // Rows inserted or updated by this call.
    QCoro::Task<int> pull();
    QString dernierResume() const { return _dernierResume; }
    static QString cleCurseur(const QString& idm, const QString& idsuc);
    void reinitialiser();

    static int appliquer(SqliteDb& db, const PullSpec& spec, const QStringList& identite, const QList<QVariantMap>& lignes,
                         const QString& idm, const QString& idsuc);

private:
    RefsPullService() = default;
    bool _enCours = false;
    std::optional<QDateTime> _dernierEssai;
    std::optional<QDateTime> _dernierEchec;
    QString _dernierResume;
    quint64 _numeroSession = 0;   // the sign-in the spacing above belongs to
};
}
