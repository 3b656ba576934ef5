// Subscription formulas and the service lines of subscribed customers: each device uploads its
// branch's rows, stored by merchant, branch and row key, and reads them back.
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace demo::formules {
namespace {

// Serves four routes, an upload and a read for each of two tables. Every handler checks merchant
// and branch, then passes through `baseFormules`, which creates the tables on demand, so no
// separate setup step is needed. The column arrays drive both directions: `enregistrer` writes the
// named fields and `lire` returns the same ones, which keeps uploads and downloads in step.
// Merchant and branch come from the request's fields, not from the rows.
zolt::SqliteDb& baseFormules(ServeurDemo& s)
{
    auto& db = s.stockage();
    // The UNIQUE constraint on merchant, branch and key is what lets `INSERT OR REPLACE` overwrite
    // a row sent again; without it each upload would add duplicates. A table that already exists
    // is left as it is, so a column added to this text does not reach it.
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS srv_formules (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, id_suc TEXT, iu TEXT, description TEXT, "
        "prix REAL, frequence TEXT, devise TEXT, status TEXT, UNIQUE(idm, id_suc, iu));"
        "CREATE TABLE IF NOT EXISTS srv_prestations (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, id_suc TEXT, iu TEXT, "
        "description TEXT, prix REAL, qte REAL, date_operation TEXT, iu_formule TEXT, formule TEXT, iu_client TEXT, client TEXT, "
        "mode TEXT, user TEXT, id_user TEXT, date_retrait TEXT, categorie TEXT, etat TEXT, status TEXT, UNIQUE(idm, id_suc, iu));"));
    return db;
}

// Each name serves as JSON field and as SQL column, so it must exist in the matching CREATE TABLE
// above.
const char* const colonnesFormule[] = {"description", "prix", "frequence", "devise", "status"};
// `etat` is missing on purpose: the server sets it itself through `marquerRecu`, whatever the
// device sent.
const char* const colonnesPrestation[] = {"description", "prix", "qte", "date_operation", "iu_formule", "formule", "iu_client",
                                          "client", "mode", "user", "id_user", "date_retrait", "categorie", "status"};

// The list posted in a field, or nothing when it is not a JSON list.
std::optional<QJsonArray> listePostee(const Requete& r, const QString& champ)
{
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    // Malformed text gives a null document and lands here too. An empty list "[]" is a valid list
    // and simply stores nothing.
    if (!d.isArray()) return std::nullopt;
    return d.array();
}

// Gives a key one text form whether it was sent as number or string: 12 and "12" both become "12",
// and 12.5 becomes "12.5". Null, missing and boolean values give an empty text, which
// `enregistrer` treats as no key.
QString texteJson(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    return v.toString();
}

// Stores each row by merchant, branch and key, replacing the server's copy.
template <size_t N>
int enregistrer(zolt::SqliteDb& db, const QString& table, const QJsonArray& lignes, const QString& idm, const QString& idSuc,
                const char* const (&colonnes)[N], bool marquerRecu)
{
    // The order of these names fixes the order of the bound values below: merchant, branch, key,
    // the listed columns, then `etat`. Change both together.
    QStringList noms{QStringLiteral("idm"), QStringLiteral("id_suc"), QStringLiteral("iu")};
    for (const char* c : colonnes) noms << QString::fromLatin1(c);
    if (marquerRecu) noms << QStringLiteral("etat");
    QStringList marques;
    for (int i = 0; i < noms.size(); ++i) marques << QStringLiteral("?");
    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // constants the callers pass; the row values are bound.
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)").arg(table, noms.join(','), marques.join(','));
    int n = 0;
    db.pointDeSauvegarde(QStringLiteral("envoi_") + table, [&] {
        for (const auto& v : lignes) {
            const QJsonObject o = v.toObject();
            const QString iu = texteJson(o.value(QStringLiteral("iu")));
            // An element without a key, or one that is not an object, is skipped and not counted;
            // the rest of the list is still stored.
            if (iu.isEmpty()) continue;
            QVariantList args{idm, idSuc, iu};
            // A replacement rewrites the whole row, so a field absent from the upload does not
            // keep its earlier value.
            for (const char* c : colonnes) args << o.value(QString::fromLatin1(c)).toVariant();
            // A line the server holds has been received: devices that read it back take it as sent.
            if (marquerRecu) args << QStringLiteral("ok");
            db.execute(sql, args);
            // Counts rows written, not distinct keys: the same key twice in one list counts 2 and
            // leaves the later row.
            ++n;
        }
    });
    return n;
}

// Returns the branch's rows of every status, in order of last write. A replaced row takes a new
// `id`: with A at 1 and B at 2, sending A again gives it 3 and the list reads B, A.
template <size_t N>
QJsonArray lire(zolt::SqliteDb& db, const QString& table, const QString& idm, const QString& idSuc, const char* const (&colonnes)[N],
                bool avecEtat)
{
    QJsonArray r;
    for (const auto& l : db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? ORDER BY id").arg(table), {idm, idSuc})) {
        QJsonObject o{{"iu", l.value("iu").toString()}, {"id_suc", l.value("id_suc").toString()}, {"idm", l.value("idm").toString()}};
        // The server's own `id` is not among the columns, so devices know a row by `iu` alone.
        for (const char* c : colonnes) o.insert(QString::fromLatin1(c), QJsonValue::fromVariant(l.value(QString::fromLatin1(c))));
        if (avecEtat) o.insert(QStringLiteral("etat"), l.value("etat").toString());
        r.append(o);
    }
    return r;
}

// Both refusals come before any write, so a bad request leaves the stored formulas untouched. Rows
// missing from the list are not removed.
Reponse syncFormules(const Requete& r, ServeurDemo& s)
{
    // The formula routes read the branch from `idsuc`, while the service line routes read it from
    // `id_suc`.
    const QString idm = r.champ("idm"), idSuc = r.champ("idsuc");
    if (idm.isEmpty() || idSuc.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiants manquants."));
    const auto lignes = listePostee(r, QStringLiteral("formules"));
    if (!lignes) return Reponse::erreur(QStringLiteral("Liste des formules illisible."));
    // Passes false because `srv_formules` has no `etat` column.
    const int n = enregistrer(baseFormules(s), QStringLiteral("srv_formules"), *lignes, idm, idSuc, colonnesFormule, false);
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 formule(s) synchronisée(s) avec succès").arg(n)}});
}

// A branch with nothing stored gets success with an empty list, not an error.
Reponse recupererFormules(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("idsuc");
    if (idm.isEmpty() || idSuc.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiants manquants."));
    const QJsonArray f = lire(baseFormules(s), QStringLiteral("srv_formules"), idm, idSuc, colonnesFormule, false);
    return Reponse::json({{"status", "success"}, {"formules", f}, {"message", QStringLiteral("%1 formule(s)").arg(f.size())}});
}

// Same path as `syncFormules`, but each stored line is also marked "ok" in `etat`.
Reponse syncPrestations(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc");
    if (idm.isEmpty() || idSuc.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiants manquants."));
    const auto lignes = listePostee(r, QStringLiteral("prestations"));
    if (!lignes) return Reponse::erreur(QStringLiteral("Liste des prestations illisible."));
    const int n = enregistrer(baseFormules(s), QStringLiteral("srv_prestations"), *lignes, idm, idSuc, colonnesPrestation, true);
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 prestation(s) enregistrée(s)").arg(n)}});
}

Reponse recupererPrestations(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc");
    if (idm.isEmpty() || idSuc.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiants manquants."));
    // The last argument adds `etat` to each line, so the mark set on upload travels back to the
    // devices.
    const QJsonArray p = lire(baseFormules(s), QStringLiteral("srv_prestations"), idm, idSuc, colonnesPrestation, true);
    return Reponse::json({{"status", "success"}, {"prestations", p}, {"message", QStringLiteral("%1 prestation(s)").arg(p.size())}});
}

Inscription inscriptionFormules([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/sync_formules.php"), syncFormules);
    s.route(QStringLiteral("/zolt/mob/recuperer_formules.php"), recupererFormules);
    s.route(QStringLiteral("/zolt/mob/sync_prestations.php"), syncPrestations);
    s.route(QStringLiteral("/zolt/mob/recuperer_prestations.php"), recupererPrestations);
});
}
}
