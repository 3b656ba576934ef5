/*
 * Settles one incoming row, column by column, against the row the server holds, and edits `ligne`
 * in place, so the caller must store `ligne` only after the call. The only table written here is
 * sync_valeurs_remplacees, which grows by one line for each guarded value that gets replaced and
 * is read back on later calls.
 */
#include "champs_remplaces.h"
#include "ligne_en_texte.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace demo {

namespace {
// A column's value as one text, the same for a number whether it came as a number or as text.
QString valeurEnTexte(const QJsonValue& v)
{
    if (v.isString() || v.isDouble()) return texte(v);
    if (v.isNull() || v.isUndefined()) return {};
    // Booleans, arrays and objects compare by their JSON, so false gives [false] and stays
    // distinct from the empty text of a null.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
}

bool colonneDeTransport(const QString& c)
{
    return c == QLatin1String("id") || c == QLatin1String("_lid") || c == QLatin1String("_num") || c == QLatin1String("etat");
}
}

void garderChangements(zolt::SqliteDb& m, const QString& table, const QString& idm, const QJsonObject& avant, QJsonObject& ligne,
                       const QSet<QString>& gardees)
{
    if (!gardees.isEmpty())
        m.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_valeurs_remplacees (tbl TEXT NOT NULL, idm TEXT NOT NULL, iu TEXT NOT NULL, "
                              "colonne TEXT NOT NULL, valeur TEXT NOT NULL, PRIMARY KEY (tbl, idm, iu, colonne, valeur)) WITHOUT ROWID"));
    const QString iu = texte(avant.value(QStringLiteral("iu")));
    for (auto it = avant.constBegin(); it != avant.constEnd(); ++it) {
        const QString& c = it.key();
        if (colonneDeTransport(c)) continue;
        if (!ligne.contains(c)) {
            ligne.insert(c, it.value());
            continue;
        }
        if (!gardees.contains(c)) continue;
        const QString tenue = valeurEnTexte(it.value()), envoyee = valeurEnTexte(ligne.value(c));
        if (tenue == envoyee) continue;
        // With 10 held, a device sending 12 is taken and 10 is recorded. Another device then
        // sending its old 10 finds it recorded, and 12 goes back into `ligne`.
        if (!m.query(QStringLiteral("SELECT 1 FROM sync_valeurs_remplacees WHERE tbl = ? AND idm = ? AND iu = ? AND colonne = ? AND valeur = ?"),
                     {table, idm, iu, c, envoyee})
                 .isEmpty()) {
            ligne.insert(c, it.value());
            continue;
        }
        m.execute(QStringLiteral("INSERT OR IGNORE INTO sync_valeurs_remplacees (tbl, idm, iu, colonne, valeur) VALUES (?, ?, ?, ?, ?)"),
                  {table, idm, iu, c, tenue});
    }
}
}
