// The record of the products' codes and the one call that resolves a code to the product that
// holds it now.
#include "codes_produits.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QRegularExpression>

namespace demo::codes {

namespace {
// A row key the devices hold as none.
bool cleDeCodeVide(const QString& iu)
{
    return iu.trimmed().isEmpty() || iu == QLatin1String("no") || iu == QLatin1String("0") || iu == QLatin1String("null");
}

// The last code the record gives a product's key, empty when it holds nothing of it.
QString dernierCodeDeCle(zolt::SqliteDb& db, const QString& idm, const QString& cle)
{
    return db.scalaire(QStringLiteral("SELECT nouveau FROM sync_codes WHERE idm = ? AND iu = ? ORDER BY rowid DESC LIMIT 1"), {idm, cle}).toString();
}
}

QString schema()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_codes (idm TEXT NOT NULL, id_suc TEXT NOT NULL, iu TEXT NOT NULL, ancien TEXT NOT NULL, "
        "nouveau TEXT NOT NULL, num INTEGER NOT NULL, quand TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS sync_codes_ancien ON sync_codes (idm, ancien, id_suc);"
        "CREATE INDEX IF NOT EXISTS sync_codes_nouveau ON sync_codes (idm, nouveau, id_suc);"
        "CREATE INDEX IF NOT EXISTS sync_codes_cle ON sync_codes (idm, iu);"
        // The keys devices sent for a product the store holds under another key.
        "CREATE TABLE IF NOT EXISTS sync_cles_envoyees (idm TEXT NOT NULL, id_suc TEXT NOT NULL, envoyee TEXT NOT NULL, iu TEXT NOT NULL, "
        "PRIMARY KEY (idm, id_suc, envoyee));");
}

void noter(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& cle, const QString& ancien, const QString& nouveau,
           qint64 num, const QString& quand)
{
    db.execute(QStringLiteral("INSERT INTO sync_codes (idm, id_suc, iu, ancien, nouveau, num, quand) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {idm, suc, cleDeCodeVide(cle) ? QString() : cle, ancien, nouveau, num, quand});
}

void noterCle(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& envoyee, const QString& cle)
{
    if (cleDeCodeVide(envoyee) || cleDeCodeVide(cle) || envoyee == cle) return;
    db.execute(QStringLiteral("INSERT INTO sync_cles_envoyees (idm, id_suc, envoyee, iu) VALUES (?, ?, ?, ?) "
                              "ON CONFLICT (idm, id_suc, envoyee) DO UPDATE SET iu = excluded.iu WHERE iu <> excluded.iu"),
               {idm, suc, envoyee, cle});
}

QString cleDuServeur(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& cle)
{
    if (cleDeCodeVide(cle)) return cle;
    const QString tenue =
        db.scalaire(QStringLiteral("SELECT iu FROM sync_cles_envoyees WHERE idm = ? AND id_suc = ? AND envoyee = ?"), {idm, suc, cle}).toString();
    return tenue.isEmpty() ? cle : tenue;
}

bool aChange(zolt::SqliteDb& db, const QString& idm, const QString& code)
{
    if (code.isEmpty()) return false;
    return !db.query(QStringLiteral("SELECT 1 FROM sync_codes WHERE idm = ? AND ancien = ? LIMIT 1"), {idm, code}).isEmpty();
}

QString codeActuel(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& code, const QString& cle, const QString& moment)
{
    if (!cleDeCodeVide(cle)) {
        // A product row names its product by its key (the store's, which a device's own key it
        // recorded stands for): its code is the last one the record gives it.
        const QString dernier = dernierCodeDeCle(db, idm, cleDuServeur(db, idm, suc, cle));
        return dernier.isEmpty() ? code : dernier;
    }
    QString bc = code;
    // A code given up, then given to a product that gave it up too: a few steps at most; the
    // bound only stops a record that would go round.
    for (int pas = 0; pas < 8; ++pas) {
        if (!aChange(db, idm, bc)) return bc;
        // The entries of the code, the branch's and the merchant's, in the record's order.
        const zolt::Lignes entrees = db.query(
            QStringLiteral("SELECT rowid AS r, iu, ancien, nouveau, quand FROM sync_codes WHERE idm = ?1 AND ancien = ?2 AND id_suc IN (?3, '') "
                           "UNION ALL SELECT rowid AS r, iu, ancien, nouveau, quand FROM sync_codes WHERE idm = ?1 AND nouveau = ?2 AND id_suc IN (?3, '') "
                           "ORDER BY r"),
            {idm, bc, suc});
        if (entrees.isEmpty()) return bc;
        const zolt::Ligne* tenue = &entrees.first();
        if (!moment.isEmpty())
            for (const auto& e : entrees)
                if (e.value(QStringLiteral("quand")).toString() <= moment) tenue = &e;
        if (moment.isEmpty()) tenue = &entrees.last();
        const QString tenant = tenue->value(QStringLiteral("iu")).toString();
        if (!tenant.isEmpty()) {
            const QString dernier = dernierCodeDeCle(db, idm, tenant);
            return dernier.isEmpty() ? bc : dernier;
        }
        // The merchant's own entry: the code it gave up goes to the one it took. A code the
        // merchant took stays with the products that took it until a later entry gives it up:
        // then it goes where they went (a row made before a first change, sent under the code it
        // took after a second one by a device that had received only the first).
        if (tenue->value(QStringLiteral("ancien")).toString() != bc) {
            const qint64 pris = tenue->value(QStringLiteral("r")).toLongLong();
            const zolt::Ligne* rendu = nullptr;
            for (const auto& e : entrees)
                if (e.value(QStringLiteral("r")).toLongLong() > pris && e.value(QStringLiteral("ancien")).toString() == bc) {
                    rendu = &e;
                    break;
                }
            if (!rendu) return bc;
            const QString tenantRendu = rendu->value(QStringLiteral("iu")).toString();
            if (!tenantRendu.isEmpty()) {
                const QString dernier = dernierCodeDeCle(db, idm, tenantRendu);
                return dernier.isEmpty() ? bc : dernier;
            }
            const QString suivant = rendu->value(QStringLiteral("nouveau")).toString();
            if (suivant.isEmpty() || suivant == bc) return bc;
            bc = suivant;
            continue;
        }
        const QString suivant = tenue->value(QStringLiteral("nouveau")).toString();
        if (suivant.isEmpty() || suivant == bc) return bc;
        bc = suivant;
    }
    return bc;
}

QString momentDe(const QJsonObject& ligne)
{
    const QJsonValue d = ligne.value(QStringLiteral("date_operation"));
    const QString date = d.isString() ? d.toString().trimmed() : QString();
    if (!QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd")).isValid()) return {};
    static const QRegularExpression heureLue(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2})?$"));
    if (date.size() >= 19 && heureLue.match(date.mid(11, 8)).hasMatch()) return date.left(19);
    const QJsonValue h = ligne.value(QStringLiteral("heure"));
    const QString heure = h.isString() ? h.toString().trimmed() : QString();
    if (heureLue.match(heure).hasMatch()) return date.left(10) + QLatin1Char(' ') + (heure.size() == 5 ? heure + QStringLiteral(":00") : heure);
    return date.left(10) + QStringLiteral(" 23:59:59");
}
}
