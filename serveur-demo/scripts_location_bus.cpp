// The bus-rental home's script: its counts and month figures, the operation form's pickers and
// recording, and the invoices (unpaid rows, per-client payment, paid invoices). Rows live in
// the store's tables made from the device's definitions, so that an online device's rentals
// are what a second device or a test reads back. Every statement binds its values.
#include "scripts_location_bus.h"
#include "services/nombres.h"
#include "services/schema/tables_v1.h"
#include "services/schema/tables_v19_v51.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace demo::locationbus {

namespace {
using zolt::Lignes;

// These names are the only tables base() creates here, and lignes and ajouter check against them
// before a table name is spliced into SQL, where it cannot be bound. A table added to the list
// needs a definition in one of the two schema sets base() consults.
const QStringList tablesBus = {"ventes", "depenses", "produits", "clients", "bus"};

// Reads the live column names from SQLite, so columns added by ALTER TABLE are included. An
// unknown table gives an empty set. base() uses the result to see which columns are missing, and
// the inserts use it to drop keys the table does not have.
QSet<QString> colonnesDe(zolt::SqliteDb& db, const QString& table)
{
    QSet<QString> c;
    for (const auto& l : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) c << l.value(QStringLiteral("name")).toString();
    return c;
}

// Brings the store's tables up to what the queries below expect, then hands back the store. The
// script, lignes and ajouter each come through here first, so none depends on another having run.
// Once the tables and columns exist, a further call changes nothing.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    for (const QString& nom : tablesBus) {
        if (db.tableExiste(nom)) continue;
        // The later schema set is asked first, so its definition wins when both sets know the
        // table; the V1 definition is the fallback.
        const schema::Table* t = schema::tableV19aV51(nom);
        if (!t) t = schema::tableV1(nom);
        if (t) db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(nom, t->definition()));
    }
    // Columns the device's later steps add and these actions read.
    const QList<QPair<QString, QString>> ajouts = {{"clients", "adresse TEXT DEFAULT ''"}, {"produits", "devise TEXT DEFAULT ''"},
                                                     {"produits", "id_categorie TEXT DEFAULT ''"}, {"bus", "status TEXT DEFAULT '0'"}};
    // The first word of the definition is the column name: "devise TEXT DEFAULT ''" gives devise.
    // The test is needed because SQLite refuses to add a column that is already there. Columns are
    // read again for each entry, so the two additions to produits are judged separately.
    for (const auto& [table, def] : ajouts)
        if (!colonnesDe(db, table).contains(def.section(QLatin1Char(' '), 0, 0))) db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, def));
    return db;
}

QJsonObject versJson(const QVariantMap& ligne)
{
    QJsonObject o;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) o.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return o;
}

QJsonArray tableau(const Lignes& l)
{
    QJsonArray a;
    for (const auto& r : l) a.append(versJson(r));
    return a;
}

// Extra keys are inserted after the status, so a "status" key in plus would replace "success".
Reponse succes(const QJsonObject& plus = {})
{
    QJsonObject o{{"status", "success"}};
    for (auto it = plus.begin(); it != plus.end(); ++it) o.insert(it.key(), it.value());
    return Reponse::json(o);
}

// Turns grouped sums into one object keyed by currency: rows (USD, 30) and (CDF, 5000) become
// {"CDF": 5000, "USD": 30}. The query must name its columns devise and s, or the values read here
// come out empty or zero. No rows give an empty object.
QJsonObject parDevise(const Lignes& l)
{
    QJsonObject o;
    for (const auto& r : l) o.insert(r.value(QStringLiteral("devise")).toString(), r.value(QStringLiteral("s")).toDouble());
    return o;
}

struct Branche {
    QString idm, idsuc;
};
Branche branche(const Requete& r) { return {r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("id_suc"))}; }

// Counts a branch's rows of status '0'. An aggregate without GROUP BY returns one row even when
// nothing matches, which is why first() has a row to read. The table name goes into the SQL as
// text, so callers pass literals.
Reponse compter(zolt::SqliteDb& db, const QString& table, const Branche& b)
{
    const Lignes l = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE status = '0' AND idm = ? AND id_suc = ?").arg(table), {b.idm, b.idsuc});
    return succes({{"total", l.first().value(QStringLiteral("n")).toInt()}});
}

// A client's unpaid rows: by key, or by name among the rows without one.
QString filtreClient(const QString& idProduit)
{
    // Both forms hold exactly one placeholder, so the caller binds one value: the key when
    // id_produit is given, otherwise the client's name. Callers must make the same emptiness test
    // when choosing that value. COALESCE lets a NULL key count as no key, like an empty one.
    return idProduit.isEmpty() ? QStringLiteral("COALESCE(id_produit, '') = '' AND client = ?") : QStringLiteral("id_produit = ?");
}

// Shared by the unpaid and paid detail queries, so both answer with rows of the same shape.
const char* const colonnesLigne = "produit, qte, pv, devise, tot_pv, date_operation, heure";

// Picks the work by the "action" field; an unknown action ends in an error that repeats its name.
// In ventes, status '6' marks an unpaid row, and payment turns it into '0' with an invoice number.
// The delete actions set '1' and keep the row, which takes it out of the reads that filter on '0'
// or '6'.
Reponse script(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ(QStringLiteral("action"));
    const Branche b = branche(r);
    if (action == QLatin1String("count_services")) return compter(db, QStringLiteral("produits"), b);
    if (action == QLatin1String("count_bus")) return compter(db, QStringLiteral("bus"), b);
    if (action == QLatin1String("count_clients")) return compter(db, QStringLiteral("clients"), b);
    // Only status '0' is summed, so an unpaid rental enters the income once it is paid, and then
    // under its operation date, not its payment date. Both ends of the period are included, and
    // date() drops any time of day, so an evening operation on the last day still counts.
    if (action == QLatin1String("get_entrees_mois") || action == QLatin1String("get_depenses_mois")) {
        const bool entrees = action == QLatin1String("get_entrees_mois");
        const QString sql = entrees ? QStringLiteral("SELECT devise, SUM(tot_pv) AS s FROM ventes WHERE status = '0' AND idm = ? AND id_suc = ? "
                                                     "AND date(date_operation) BETWEEN ? AND ? GROUP BY devise ORDER BY MIN(id)")
                                    : QStringLiteral("SELECT devise, SUM(montant) AS s FROM depenses WHERE status = '0' AND idm = ? AND id_suc = ? "
                                                     "AND date(date_operation) BETWEEN ? AND ? GROUP BY devise ORDER BY MIN(id)");
        return succes({{"data", parDevise(db.query(sql, {b.idm, b.idsuc, r.champ(QStringLiteral("startDate")), r.champ(QStringLiteral("endDate"))}))}});
    }
    if (action == QLatin1String("get_factures")) {
        const Lignes l = db.query(QStringLiteral("SELECT id, produit, client, id_produit, devise, tot_pv, date_operation, heure FROM ventes "
                                                 "WHERE status = '6' AND idm = ? AND id_suc = ? ORDER BY date_operation DESC, heure DESC"),
                                  {b.idm, b.idsuc});
        // The filter matches the list query above, so the totals cover the rows listed: unpaid
        // rows of 40 and 60 USD give {"USD": 100}.
        const Lignes t = db.query(QStringLiteral("SELECT devise, SUM(tot_pv) AS s FROM ventes WHERE status = '6' AND idm = ? AND id_suc = ? GROUP BY devise"),
                                  {b.idm, b.idsuc});
        return succes({{"factures", tableau(l)}, {"totals", parDevise(t)}});
    }
    if (action == QLatin1String("get_produits"))
        return succes({{"data", tableau(db.query(QStringLiteral("SELECT produit, pv, devise, barcode, id_categorie FROM produits "
                                                                "WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY produit"),
                                                 {b.idm, b.idsuc}))}});
    if (action == QLatin1String("get_bus"))
        return succes({{"data", tableau(db.query(QStringLiteral("SELECT immatriculation, marque, modele, id FROM bus "
                                                                "WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY immatriculation"),
                                                 {b.idm, b.idsuc}))}});
    // The wildcards are part of the bound value, so the text is matched anywhere in the name. An
    // empty query becomes "%%" and returns every active client of the branch that has a name.
    if (action == QLatin1String("search_clients"))
        return succes({{"data", tableau(db.query(QStringLiteral("SELECT client, iu FROM clients WHERE status = '0' AND idm = ? AND id_suc = ? AND client LIKE ?"),
                                                 {b.idm, b.idsuc, QLatin1Char('%') + r.champ(QStringLiteral("query")) + QLatin1Char('%')}))}});
    if (action == QLatin1String("get_client_by_name") || action == QLatin1String("get_client_by_iu")) {
        const bool parNom = action == QLatin1String("get_client_by_name");
        // A column name cannot be bound, so it is chosen between two literals; the request field
        // carrying the value has the same name.
        const Lignes l = db.query(QStringLiteral("SELECT client, iu, adresse, tel FROM clients WHERE %1 = ? AND status = '0' AND idm = ? AND id_suc = ? LIMIT 1")
                                      .arg(parNom ? QStringLiteral("client") : QStringLiteral("iu")),
                                  {r.champ(parNom ? QStringLiteral("client") : QStringLiteral("iu")), b.idm, b.idsuc});
        // An unknown client is still a success, with data set to null, so the caller has to test
        // data and not the status.
        return succes({{"data", l.isEmpty() ? QJsonValue() : QJsonValue(versJson(l.first()))}});
    }
    if (action == QLatin1String("add_operation")) {
        const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("data")).toUtf8());
        if (!d.isObject()) return Reponse::erreur(QStringLiteral("Données illisibles"));
        const QSet<QString> cols = colonnesDe(db, QStringLiteral("ventes"));
        const QVariantMap ligne = d.object().toVariantMap();
        const QString iu = ligne.value(QStringLiteral("iu")).toString();
        // The key and merchant are read from the row itself, not from the request's own fields,
        // because the row is what gets stored. Without a key the repeat test below could not
        // recognise an operation sent twice.
        if (iu.isEmpty() || ligne.value(QStringLiteral("idm")).toString().isEmpty()) return Reponse::erreur(QStringLiteral("Opération incomplète"));
        // Sent again with the same key, the operation is stored once.
        if (!db.query(QStringLiteral("SELECT 1 FROM ventes WHERE iu = ?"), {iu}).isEmpty()) return succes();
        QStringList noms, marques;
        QVariantList args;
        for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
            // Column names are spliced into the INSERT, so only names the table really has may
            // pass. The sender's id is dropped and the store numbers the row itself. For example,
            // keys foo, id, idm and iu give "INSERT INTO ventes (idm,iu) VALUES (?,?)".
            if (!cols.contains(it.key()) || it.key() == QLatin1String("id")) continue;
            noms << it.key();
            marques << QStringLiteral("?");
            args << it.value();
        }
        db.execute(QStringLiteral("INSERT INTO ventes (%1) VALUES (%2)").arg(noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), args);
        return succes();
    }
    if (action == QLatin1String("delete_facture")) {
        // The status test leaves a row already paid untouched, even if its id is sent. The answer
        // is a success whether or not a row matched.
        db.execute(QStringLiteral("UPDATE ventes SET status = '1' WHERE id = ? AND status = '6'"), {r.champ(QStringLiteral("id"))});
        return succes();
    }
    if (action == QLatin1String("get_ventes_by_client")) {
        const QString idp = r.champ(QStringLiteral("id_produit"));
        return succes({{"data", tableau(db.query(QStringLiteral("SELECT %1 FROM ventes WHERE status = '6' AND idm = ? AND id_suc = ? AND %2 ORDER BY date_operation, heure")
                                                     .arg(QLatin1String(colonnesLigne), filtreClient(idp)),
                                                 {b.idm, b.idsuc, idp.isEmpty() ? r.champ(QStringLiteral("client")) : idp}))}});
    }
    if (action == QLatin1String("update_status_by_client")) {
        const QString idp = r.champ(QStringLiteral("id_produit")), facture = r.champ(QStringLiteral("facture"));
        // get_paid_factures skips rows with an empty number, and payment takes them out of the
        // unpaid list, so rows settled without a number would show in neither.
        if (facture.isEmpty()) return Reponse::erreur(QStringLiteral("Numéro de facture manquant"));
        // Settles all the client's unpaid rows at once under one number. The payment date goes
        // into date_expiration, which get_paid_factures filters and sorts on. Rows already settled
        // no longer have status '6', so a repeated call does not renumber them. The bound values
        // follow the placeholders: the SET pair, the branch, then the client.
        db.execute(QStringLiteral("UPDATE ventes SET status = '0', facture = ?, date_expiration = ? WHERE status = '6' AND idm = ? AND id_suc = ? AND %1")
                       .arg(filtreClient(idp)),
                   {facture, r.champ(QStringLiteral("date_paie")), b.idm, b.idsuc, idp.isEmpty() ? r.champ(QStringLiteral("client")) : idp});
        return succes();
    }
    if (action == QLatin1String("get_ventes_by_facture"))
        return succes({{"data", tableau(db.query(QStringLiteral("SELECT %1 FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ? ORDER BY date_operation, heure")
                                                     .arg(QLatin1String(colonnesLigne)),
                                                 {r.champ(QStringLiteral("facture")), b.idm, b.idsuc}))}});
    if (action == QLatin1String("get_paid_factures")) {
        // One line comes out per invoice, client and currency, so amounts in different currencies
        // are never added: rows of 40 USD, 10 USD and 5000 CDF under one number give a line of 50
        // USD and a line of 5000 CDF.
        QString sql = QStringLiteral("SELECT facture, client, SUM(tot_pv) AS total, devise, MAX(date_expiration) AS date_expiration, "
                                     "MAX(id_produit) AS client_iu FROM ventes WHERE status = '0' AND COALESCE(facture, '') <> '' AND idm = ? AND id_suc = ?");
        QVariantList args{b.idm, b.idsuc};
        const QString debut = r.champ(QStringLiteral("startDate")), fin = r.champ(QStringLiteral("endDate")), recherche = r.champ(QStringLiteral("search"));
        // The period applies only when both dates are given; a single one is ignored. Each
        // optional condition adds its values in the same step as its placeholders, which keeps the
        // two in the same order.
        if (!debut.isEmpty() && !fin.isEmpty()) {
            sql += QStringLiteral(" AND date(date_expiration) BETWEEN ? AND ?");
            args << debut << fin;
        }
        if (!recherche.isEmpty()) {
            sql += QStringLiteral(" AND facture LIKE ?");
            args << QLatin1Char('%') + recherche + QLatin1Char('%');
        }
        sql += QStringLiteral(" GROUP BY facture, client, devise ORDER BY date_expiration DESC, facture DESC");
        return succes({{"data", tableau(db.query(sql, args))}});
    }
    if (action == QLatin1String("delete_paid_facture")) {
        // Works on the invoice number alone within the branch, so lines that get_paid_factures
        // shows apart by client or currency are withdrawn together.
        db.execute(QStringLiteral("UPDATE ventes SET status = '1' WHERE facture = ? AND idm = ? AND id_suc = ?"), {r.champ(QStringLiteral("facture")), b.idm, b.idsuc});
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
}

Inscription inscription([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_dashboard_bus.php"), script); });
}

// Returns the merchant's rows across all branches and statuses, in insertion number order. A table
// outside the list gives an empty result.
Lignes lignes(ServeurDemo& s, const QString& table, const QString& idm)
{
    if (!tablesBus.contains(table)) return {};
    return base(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(table), {idm});
}

// Inserts the row as given, with unknown keys dropped. Unlike add_operation, it keeps an id if one
// is supplied, requires no key or merchant, and does not look for an earlier row with the same iu.
void ajouter(ServeurDemo& s, const QString& table, const QVariantMap& ligne)
{
    if (!tablesBus.contains(table)) return;
    auto& db = base(s);
    const QSet<QString> cols = colonnesDe(db, table);
    QStringList noms, marques;
    QVariantList args;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        if (!cols.contains(it.key())) continue;
        noms << it.key();
        marques << QStringLiteral("?");
        args << it.value();
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), args);
}
}
