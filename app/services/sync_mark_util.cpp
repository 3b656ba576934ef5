/*
 * Marks uploaded rows as sent, provided the table still holds what was sent. The overloads differ
 * only in how the update is run: all reach marquerLignes, which builds one condition per row and
 * hands it to the callback it was given. The test and the write are one UPDATE statement, so no
 * edit can slip in between them.
 */
#include "services/sync_mark_util.h"

namespace zolt {

// With id 7, etat "no" and a NULL nom, the condition tests id and nom, and args receives 7 then
// NULL. The flag is left out because it is the column about to change.
QString conditionInchangee(const QVariantMap& envoyee, const QSet<QString>& colonnes, const QString& drapeau,
                           QVariantList& args)
{
    QString c = QStringLiteral("id = ?");
    args << envoyee.value(QStringLiteral("id"));
    for (auto it = envoyee.cbegin(); it != envoyee.cend(); ++it) {
        if (it.key() == QLatin1String("id") || it.key() == drapeau || !colonnes.contains(it.key())) continue;
        c += QStringLiteral(" AND ") + identifiant(it.key()) + QStringLiteral(" IS ?");
        args << it.value();
    }
    return c;
}

// The filter must stay identical to the one in conditionInchangee, or values would bind to the
// wrong placeholders. The order agrees because a QVariantMap iterates by sorted key.
QVariantList argumentsInchanges(const QVariantMap& envoyee, const QSet<QString>& colonnes, const QString& drapeau)
{
    QVariantList args{envoyee.value(QStringLiteral("id"))};
    for (auto it = envoyee.cbegin(); it != envoyee.cend(); ++it)
        if (it.key() != QLatin1String("id") && it.key() != drapeau && colonnes.contains(it.key())) args << it.value();
    return args;
}

namespace {
// Runs one update per row that has an id; `executer` gives the rows changed.
int marquerLignes(SqliteDb& db, const QString& table, const QList<QVariantMap>& lignes, const QString& extraWhere,
                  const QVariantList& extraArgs, const std::function<int(const QString&, const QVariantList&)>& executer)
{
    const auto colonnes = DatabaseService::colonnesDe(db, table).value_or(QSet<QString>{});
    int marques = 0;
    for (const auto& l : lignes) {
        // A comparison with a NULL id matches nothing in SQL, so such a row is passed over.
        if (!l.contains(QStringLiteral("id")) || l.value(QStringLiteral("id")).isNull()) continue;
        QVariantList args;
        QString where = conditionInchangee(l, colonnes, QStringLiteral("etat"), args);
        // The parentheses keep an OR inside extraWhere from escaping the id and column tests. Its
        // arguments go last, as its placeholders do.
        if (!extraWhere.isEmpty()) {
            where += QStringLiteral(" AND (") + extraWhere + QLatin1Char(')');
            args += extraArgs;
        }
        marques += executer(where, args);
    }
    return marques;
}
}

int marquerLotEnvoye(DatabaseService& passerelle, const QString& table, const QList<QVariantMap>& lignes,
                     const QString& extraWhere, const QVariantList& extraArgs)
{
    return marquerLignes(passerelle.db(), table, lignes, extraWhere, extraArgs, [&](const QString& w, const QVariantList& a) {
        return passerelle.update(table, {{QStringLiteral("etat"), QStringLiteral("ok")}}, w, a);
    });
}

int marquerLotEnvoye(SqliteDb& db, const QString& table, const QList<QVariantMap>& lignes, const QString& extraWhere,
                     const QVariantList& extraArgs)
{
    const QString sql = QStringLiteral("UPDATE %1 SET etat = 'ok' WHERE ").arg(identifiant(table));
    return marquerLignes(db, table, lignes, extraWhere, extraArgs,
                         [&](const QString& w, const QVariantList& a) { return db.execute(sql + w, a); });
}

int marquerLotEnvoye(Transaction& t, const QString& table, const QList<QVariantMap>& lignes, const QString& extraWhere,
                     const QVariantList& extraArgs)
{
    return marquerLotEnvoye(t.db(), table, lignes, extraWhere, extraArgs);
}
}
