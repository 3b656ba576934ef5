// The transport scripts: the generic rows of a transport merchant (buses, drivers, destinations,
// seats, extra services, trips, rental items and contracts), the home's figures, the trip
// journal, and the trip page's seats, sales and closing. Rows are kept in the store's own
// tables, made from the device's table definitions, so that what an online device writes is
// what a second device or a test reads back. Table and column names come only from the lists
// below: a field never puts its text into a statement.
#include "plateforme/horloge.h"
#include "scripts_registres_transport.h"
#include "serveur_demo.h"
#include "services/nombres.h"
#include "services/schema/tables_v1.h"
#include "services/schema/tables_v19_v51.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

namespace demo::transport {

namespace {
using zolt::Lignes;

// The tables the generic actions reach.
const QStringList tablesGeneriques = {"bus", "chauffeurs", "destination_libelle", "sieges_engins", "services_transport",
                                      "courses_transport", "loc_items", "loc_contrats"};

// The newer group of definitions is searched first, so a table present in both groups takes its
// shape from the newer one. A name found in neither gives a null pointer, which base() tests
// before it builds a statement.
const schema::Table* definition(const QString& nom)
{
    if (const auto* t = schema::tableV19aV51(nom)) return t;
    return schema::tableV1(nom);
}

// The scripts below reach the store through here, so the tables exist before their first
// statement. The work is repeatable: creation uses IF NOT EXISTS and a column is added after a
// check that it is missing.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    // These two tables stand for the whole set: once both exist, neither the creation loop nor the
    // column additions run. A table or column added to the lists below therefore does not reach a
    // store that already holds these two.
    if (db.tableExiste(QStringLiteral("courses_transport")) && db.tableExiste(QStringLiteral("passagers"))) return db;
    QStringList toutes = tablesGeneriques;
    toutes << QStringLiteral("passagers") << QStringLiteral("ventes") << QStringLiteral("depenses");
    for (const QString& nom : toutes)
        if (const auto* t = definition(nom)) db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(nom, t->definition()));
    // Columns the device's later schema steps add to its older tables.
    const QList<QPair<QString, QString>> ajouts = {{"depenses", "numero_course TEXT DEFAULT ''"}, {"sieges_engins", "etat_sync TEXT DEFAULT 'no'"},
                                                     {"loc_items", "occupant TEXT DEFAULT ''"},
                                                     {"loc_contrats", "iu_item TEXT DEFAULT ''"}};
    // SQLite refuses to add a column that exists, hence the look-up before each ALTER. The
    // column's name is the text before the first space: "occupant TEXT DEFAULT ''" gives
    // "occupant", while the whole text goes into the ALTER statement.
    for (const auto& a : ajouts) {
        const QString col = a.second.section(QLatin1Char(' '), 0, 0);
        if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE name=?").arg(a.first), {col}).isEmpty())
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(a.first, a.second));
    }
    return db;
}

// The names come from the database itself, so columns added later by base() are included. Callers
// use the set as the list of names that may be joined into SQL text, because a column name cannot
// be bound as a parameter.
QSet<QString> colonnes(zolt::SqliteDb& db, const QString& table)
{
    QSet<QString> c;
    for (const auto& l : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) c << l.value(QStringLiteral("name")).toString();
    return c;
}

QJsonObject versJson(const QVariantMap& ligne)
{
    QJsonObject o;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) o.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return o;
}

// An empty result is still a success, with an empty array under the chosen key.
Reponse lignes(const Lignes& l, const char* champ = "data")
{
    QJsonArray a;
    for (const auto& r : l) a.append(versJson(r));
    return Reponse::json({{"status", "success"}, {QString::fromLatin1(champ), a}});
}

Reponse ok() { return Reponse::json({{"status", "success"}}); }

// Returns false for malformed JSON and for valid JSON that is not an object, such as an array, and
// then leaves sortie untouched. An empty object {} is accepted and gives an empty map, so callers
// that need a field must test for it themselves.
bool objetDe(const Requete& r, const QString& champ, QVariantMap& sortie)
{
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    if (!d.isObject()) return false;
    sortie = d.object().toVariantMap();
    return true;
}

// A JSON value as a bound value: texts stay texts, numbers stay numbers.
QVariant valeur(const QVariant& v)
{
    // A nested list or object has no SQLite type, so it is stored as compact JSON text: the list
    // [1, 2] becomes the text "[1,2]".
    if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
    return v;
}

// The statement grows in the order SQL requires: merchant, filters, sort, limit. Names are checked
// against the table's columns before being joined in, and filter values are bound, so args must be
// extended in the same order as the question marks.
Reponse lister(const Requete& r, ServeurDemo& s)
{
    const QString table = r.champ(QStringLiteral("table")), idm = r.champ(QStringLiteral("idm"));
    if (!tablesGeneriques.contains(table)) return Reponse::erreur(QStringLiteral("Table non autorisée"));
    auto& db = base(s);
    const QSet<QString> cols = colonnes(db, table);
    QVariantMap where;
    // An empty filter means no filter, but one that cannot be read is refused; ignoring it would
    // return the merchant's whole table as if it had been filtered.
    if (!r.champ(QStringLiteral("where")).isEmpty() && !objetDe(r, QStringLiteral("where"), where))
        return Reponse::erreur(QStringLiteral("Filtre illisible"));
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE idm = ?").arg(table);
    QVariantList args{idm};
    for (auto it = where.cbegin(); it != where.cend(); ++it) {
        // The merchant is fixed by the idm field in the first condition, so a filter may not name
        // that column again. An unknown column ends the request instead of being skipped, which
        // would widen the result.
        if (!cols.contains(it.key()) || it.key() == QLatin1String("idm")) return Reponse::erreur(QStringLiteral("Colonne inconnue : ") + it.key());
        // Both sides are compared as text, so a posted "12" finds a column holding the integer 12
        // as well as the text "12". A null filter value matches no row, since SQL equality with
        // NULL is never true.
        sql += QStringLiteral(" AND CAST(%1 AS TEXT) = CAST(? AS TEXT)").arg(it.key());
        args << valeur(it.value());
    }
    const QString ordre = r.champ(QStringLiteral("order_by"));
    if (!ordre.isEmpty()) {
        if (!cols.contains(ordre)) return Reponse::erreur(QStringLiteral("Colonne de tri inconnue"));
        // The direction becomes part of the statement, so nothing but these two words passes. It
        // is required as soon as a sort column is given: an empty direction is an error, not a
        // default.
        const QString sens = r.champ(QStringLiteral("order_dir")).toLower();
        if (sens != QLatin1String("asc") && sens != QLatin1String("desc")) return Reponse::erreur(QStringLiteral("Sens de tri invalide"));
        sql += QStringLiteral(" ORDER BY %1 %2").arg(ordre, sens);
    }
    // The test is on the field's presence, so a limit sent empty is refused rather than ignored.
    // Zero and negative numbers are refused too; SQLite would read a negative LIMIT as no limit at
    // all.
    if (r.champs.contains(QStringLiteral("limit"))) {
        bool okLimite = false;
        const int limite = r.champ(QStringLiteral("limit")).toInt(&okLimite);
        if (!okLimite || limite <= 0) return Reponse::erreur(QStringLiteral("Limite invalide"));
        sql += QStringLiteral(" LIMIT %1").arg(limite);
    }
    return lignes(db.query(sql, args));
}

// Only the table's own columns; the merchant is the posted one and the server's row number
// is never taken from a field.
QVariantMap filtrer(const QVariantMap& l, const QSet<QString>& cols)
{
    // Keys that are not columns are dropped silently here; a caller that wants them reported, as
    // updateChamps does, must check them before. Because idm is dropped as well, a caller about to
    // insert has to put it back.
    QVariantMap m;
    for (auto it = l.cbegin(); it != l.cend(); ++it)
        if (cols.contains(it.key()) && it.key() != QLatin1String("id") && it.key() != QLatin1String("idm")) m.insert(it.key(), valeur(it.value()));
    return m;
}

// Without a condition this inserts, with one it updates. The keys of m are joined into the
// statement, so they must already have been matched against the table's columns, and m must hold
// at least one entry for the SQL to be well formed.
void ecrire(zolt::SqliteDb& db, const QString& table, const QVariantMap& m, const QString& where = {}, const QVariantList& whereArgs = {})
{
    QStringList noms, marques;
    QVariantList args;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        noms << it.key();
        // For a column nom, an insert adds "?" to the VALUES list and an update adds "nom = ?" to
        // the SET list. The values of an update come before those of its condition, which is why
        // whereArgs is appended last.
        marques << (where.isEmpty() ? QStringLiteral("?") : it.key() + QStringLiteral(" = ?"));
        args << it.value();
    }
    if (where.isEmpty()) db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), args);
    else db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, marques.join(QLatin1Char(',')), where), args + whereArgs);
}

// The pair idm and iu identifies a row, so two merchants may use the same iu without touching each
// other's rows. Columns unknown to the table are ignored, but a row without iu is refused since it
// could not be found again.
Reponse upsert(const Requete& r, ServeurDemo& s)
{
    const QString table = r.champ(QStringLiteral("table")), idm = r.champ(QStringLiteral("idm"));
    if (!tablesGeneriques.contains(table)) return Reponse::erreur(QStringLiteral("Table non autorisée"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    QVariantMap ligne;
    if (!objetDe(r, QStringLiteral("ligne"), ligne)) return Reponse::erreur(QStringLiteral("Ligne illisible"));
    auto& db = base(s);
    QVariantMap m = filtrer(ligne, colonnes(db, table));
    const QString iu = m.value(QStringLiteral("iu")).toString();
    if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé iu manquante"));
    // The registers' rows meet the rule every other road into them meets.
    if (registres::tenueUneFois(table)) {
        // m carries no idm at this point, as filtrer removed it; the merchant is passed
        // separately.
        registres::stocker(s, table, idm, {m});
        return ok();
    }
    // An update writes just the columns that were posted, so a partial row leaves the stored
    // values of its other columns in place.
    if (!db.query(QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? AND iu = ?").arg(table), {idm, iu}).isEmpty()) {
        ecrire(db, table, m, QStringLiteral("idm = ? AND iu = ?"), {idm, iu});
    } else {
        m.insert(QStringLiteral("idm"), idm);
        ecrire(db, table, m);
    }
    return ok();
}

// Changes some columns of rows that already exist. Unlike upsert, it creates nothing and refuses
// an unknown column by name.
Reponse updateChamps(const Requete& r, ServeurDemo& s)
{
    const QString table = r.champ(QStringLiteral("table")), idm = r.champ(QStringLiteral("idm"));
    if (!tablesGeneriques.contains(table)) return Reponse::erreur(QStringLiteral("Table non autorisée"));
    QVariantMap champs;
    if (!objetDe(r, QStringLiteral("champs"), champs)) return Reponse::erreur(QStringLiteral("Champs illisibles"));
    auto& db = base(s);
    const QSet<QString> cols = colonnes(db, table);
    for (auto it = champs.cbegin(); it != champs.cend(); ++it)
        if (!cols.contains(it.key())) return Reponse::erreur(QStringLiteral("Colonne inconnue : ") + it.key());
    // id and idm are real columns, so they pass the check above and are dropped here without an
    // error. iu is removed next so that a row keeps its key. A post holding nothing but these
    // three ends with the "Aucun champ à modifier" answer.
    QVariantMap m = filtrer(champs, cols);
    m.remove(QStringLiteral("iu"));
    if (m.isEmpty()) return Reponse::erreur(QStringLiteral("Aucun champ à modifier"));
    const QString iu = r.champ(QStringLiteral("iu")), id = r.champ(QStringLiteral("id"));
    QString where;
    QVariantList args{idm};
    // iu wins when both keys are sent. In either case idm is the first placeholder, matching the
    // value already placed in args.
    if (!iu.isEmpty()) { where = QStringLiteral("idm = ? AND iu = ?"); args << iu; }
    else if (!id.isEmpty()) { where = QStringLiteral("idm = ? AND id = ?"); args << id.toLongLong(); }
    else return Reponse::erreur(QStringLiteral("Ligne non désignée"));
    // An UPDATE that matches nothing is not an error in SQL, so the rows are read first to be able
    // to answer that none exists. Their full content also serves the register case below.
    const Lignes designees = db.query(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where), args);
    if (designees.isEmpty()) return Reponse::erreur(QStringLiteral("Ligne introuvable"));
    if (registres::tenueUneFois(table)) {
        QList<QVariantMap> lignes;
        // The registers take whole rows, so the posted columns are laid over a copy of each stored
        // row. With a stored row {nom: A, etat: X} and a posted {etat: Y}, the row handed on is
        // {nom: A, etat: Y}.
        for (QVariantMap l : designees) {
            for (auto it = m.cbegin(); it != m.cend(); ++it) l.insert(it.key(), it.value());
            lignes << l;
        }
        registres::stocker(s, table, idm, lignes);
        return ok();
    }
    ecrire(db, table, m, where, args);
    return ok();
}

// Receipts (tot_pv - remise + tva) or expenses per currency of the branch's live rows.
QJsonArray totauxDuJour(zolt::SqliteDb& db, const QString& table, const QString& idm, const QString& suc, const QString& jour)
{
    // For a sale with tot_pv 100, remise 10 and tva 5, the receipt is 95. SUM skips a row where
    // one of the three is NULL, because the whole expression is then NULL.
    const QString somme = table == QLatin1String("ventes") ? QStringLiteral("SUM(tot_pv - remise + tva)") : QStringLiteral("SUM(montant)");
    QJsonArray a;
    // Amounts in different currencies are never added together: there is one entry per currency,
    // sorted by its code. A currency without rows that day is absent from the array rather than
    // present with zero.
    for (const auto& l : db.query(QStringLiteral("SELECT devise, %1 AS total FROM %2 WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation = ? "
                                                 "AND devise IS NOT NULL GROUP BY devise ORDER BY devise").arg(somme, table),
                                  {idm, suc, jour}))
        a.append(QJsonObject{{"devise", l.value("devise").toString()}, {"total", l.value("total").toDouble()}});
    return a;
}

// The counters cover the branch's live rows whatever their date; the posted day limits the sales
// and expenses totals.
Reponse statsDashboard(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc")), jour = r.champ(QStringLiteral("date"));
    QJsonObject compteurs;
    for (const char* t : {"passagers", "sieges_engins", "destination_libelle", "loc_items"}) {
        // COUNT without GROUP BY gives exactly one row even on an empty table, and the call to
        // first() below relies on that.
        const auto n = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE status = '0' AND idm = ? AND id_suc = ?").arg(QString::fromLatin1(t)), {idm, suc});
        compteurs.insert(QString::fromLatin1(t), n.first().value(QStringLiteral("n")).toInt());
    }
    return Reponse::json({{"status", "success"}, {"compteurs", compteurs}, {"ventes", totauxDuJour(db, QStringLiteral("ventes"), idm, suc, jour)},
                          {"depenses", totauxDuJour(db, QStringLiteral("depenses"), idm, suc, jour)}});
}

// BETWEEN includes both end dates, and the period is tested on date_operation while the order
// follows date_depart, with the higher id first on a tie. Receipts and expenses are then queried
// once per trip found.
Reponse journalCourses(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    QJsonArray courses;
    for (const auto& c : db.query(QStringLiteral("SELECT * FROM courses_transport WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? "
                                                 "ORDER BY date_depart DESC, id DESC"),
                                  {idm, suc, r.champ(QStringLiteral("date_debut")), r.champ(QStringLiteral("date_fin"))})) {
        // This number links the three tables: a sale carries it in tableid, an expense in
        // numero_course. Both sums also match merchant and branch, so an equal number in another
        // branch does not mix in.
        const QString numero = c.value(QStringLiteral("numero_course")).toString();
        QJsonObject recettes, depenses;
        // The status rule differs from the dashboard's: every status except '1' and '3' counts, so
        // a sale with status '2' is in the trip's receipts but not in the day's total. A NULL
        // status fails NOT IN and is left out.
        for (const auto& l : db.query(QStringLiteral("SELECT devise, SUM(tot_pv - remise + tva) AS t FROM ventes WHERE status NOT IN ('1', '3') AND idm = ? "
                                                     "AND id_suc = ? AND tableid = ? GROUP BY devise"), {idm, suc, numero}))
            recettes.insert(l.value("devise").toString(), l.value("t").toDouble());
        for (const auto& l : db.query(QStringLiteral("SELECT devise, SUM(montant) AS t FROM depenses WHERE status = '0' AND idm = ? AND id_suc = ? "
                                                     "AND numero_course = ? GROUP BY devise"), {idm, suc, numero}))
            depenses.insert(l.value("devise").toString(), l.value("t").toDouble());
        QJsonObject o;
        // These columns are sent as text, a NULL becoming an empty string; the two mileages that
        // follow are sent as numbers, a NULL becoming 0.
        for (const char* k : {"numero_course", "destination", "chauffeur", "bus", "devise", "date_depart", "date_retour", "statut"})
            o.insert(QString::fromLatin1(k), c.value(QString::fromLatin1(k)).toString());
        o.insert(QStringLiteral("km_depart"), c.value(QStringLiteral("km_depart")).toDouble());
        o.insert(QStringLiteral("km_retour"), c.value(QStringLiteral("km_retour")).toDouble());
        o.insert(QStringLiteral("recettes"), recettes);
        o.insert(QStringLiteral("depenses"), depenses);
        courses.append(o);
    }
    return Reponse::json({{"status", "success"}, {"courses", courses}});
}

// A receipts or passenger row posted by a sale, stored once per key: a post sent again after a
// lost answer records nothing twice.
void stockerUneFois(zolt::SqliteDb& db, const QString& table, const QString& idm, const QVariantMap& ligne)
{
    QVariantMap m = filtrer(ligne, colonnes(db, table));
    const QString iu = m.value(QStringLiteral("iu")).toString();
    // The row stored first wins: a second post with the same key changes nothing, even if its
    // values differ. A row without iu cannot be recognised, so it is inserted each time it is
    // sent.
    if (!iu.isEmpty() && !db.query(QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? AND iu = ?").arg(table), {idm, iu}).isEmpty()) return;
    m.insert(QStringLiteral("idm"), idm);
    // A sale is stored with etat 'ok' whatever value was posted. For a passenger, the line after
    // takes the entry out again, so ecrire never names that column in that table.
    m.insert(QStringLiteral("etat"), QStringLiteral("ok"));
    if (table == QLatin1String("passagers")) m.remove(QStringLiteral("etat"));
    ecrire(db, table, m);
}

}

// The merchant is checked once here, before the action is looked at, so the three actions below
// can rely on a non-empty idm.
Reponse scriptCourses(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (action == QLatin1String("get_sieges"))
        return lignes(db.query(QStringLiteral("SELECT * FROM sieges_engins WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY nom"), {idm, suc}));
    if (action == QLatin1String("add_passager")) {
        QVariantMap vente, passager;
        if (!objetDe(r, QStringLiteral("vente"), vente)) return Reponse::erreur(QStringLiteral("Vente illisible"));
        // Presence is tested apart from readability: a sale without a passenger is valid, whereas
        // a passenger that was sent but cannot be read stops the request before anything is
        // written.
        const bool avecPassager = r.champs.contains(QStringLiteral("passager"));
        if (avecPassager && !objetDe(r, QStringLiteral("passager"), passager)) return Reponse::erreur(QStringLiteral("Passager illisible"));
        const qint64 siege = r.champ(QStringLiteral("engin_id")).toLongLong();
        // The seat must exist for this merchant before the savepoint opens; otherwise the UPDATE
        // would match nothing and the sale would be recorded with no seat taken.
        if (db.query(QStringLiteral("SELECT 1 FROM sieges_engins WHERE idm = ? AND id = ?"), {idm, siege}).isEmpty())
            return Reponse::erreur(QStringLiteral("Siège introuvable"));
        // The passenger, the seat and the receipt belong to one sale, so they are written under
        // one savepoint. Sending the same keyed post again is harmless to the rows: the two
        // inserts are skipped and the seat receives the same values.
        db.pointDeSauvegarde(QStringLiteral("vente_transport"), [&] {
            // A passenger with an empty nom is not stored, but the seat is still taken and the
            // sale still recorded.
            if (avecPassager && !passager.value(QStringLiteral("nom")).toString().isEmpty()) stockerUneFois(db, QStringLiteral("passagers"), idm, passager);
            db.execute(QStringLiteral("UPDATE sieges_engins SET etat = 'Occupé', occupant = ? WHERE idm = ? AND id = ?"),
                       {r.champ(QStringLiteral("occupant")), idm, siege});
            stockerUneFois(db, QStringLiteral("ventes"), idm, vente);
        });
        return ok();
    }
    if (action == QLatin1String("cloturer_course")) {
        // Seats are released by merchant and branch; the trip number plays no part in this
        // condition. Rows whose status is not '0' keep their state.
        db.execute(QStringLiteral("UPDATE sieges_engins SET etat = 'Disponible', occupant = '' WHERE status = '0' AND idm = ? AND id_suc = ?"), {idm, suc});
        // The posted mileage is kept in the numero_lot column of the trip's sales, which are found
        // by tableid as in the trip journal.
        db.execute(QStringLiteral("UPDATE ventes SET numero_lot = ? WHERE idm = ? AND id_suc = ? AND tableid = ?"),
                   {r.champ(QStringLiteral("kilometre")), idm, suc, r.champ(QStringLiteral("numero_course"))});
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Course clôturée")}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

namespace {
// The passengers' own script: the branch's rows of a period, added, corrected, deleted.
Reponse passagers(const Requete& r, ServeurDemo& s)
{
    // Here a passenger's columns arrive as separate posted fields, not as one JSON object as in
    // the sale above.
    auto& db = base(s);
    const QString action = r.champ(QStringLiteral("action"));
    if (action == QLatin1String("get_passagers"))
        return lignes(db.query(QStringLiteral("SELECT * FROM passagers WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? ORDER BY id DESC"),
                               {r.champ("idm"), r.champ("id_suc"), r.champ("date_debut"), r.champ("date_fin")}));
    const QSet<QString> cols = colonnes(db, QStringLiteral("passagers"));
    QVariantMap ligne;
    // A field becomes a column value if its name is a column of the table, so others such as
    // action fall away by themselves. id is kept out because it designates the row to change.
    for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
        if (cols.contains(it.key()) && it.key() != QLatin1String("id")) ligne.insert(it.key(), it.value());
    // Adding is handled before the id look-up below, since a new passenger has no row number yet.
    if (action == QLatin1String("add_passager")) {
        if (r.champ("idm").isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        stockerUneFois(db, QStringLiteral("passagers"), r.champ("idm"), ligne);
        return ok();
    }
    // From here on a row must be designated. An unknown action sent without a valid id therefore
    // answers "Passager introuvable", and "Action inconnue" appears when the id exists.
    const qint64 id = r.champ(QStringLiteral("id")).toLongLong();
    if (db.query(QStringLiteral("SELECT 1 FROM passagers WHERE id = ?"), {id}).isEmpty()) return Reponse::erreur(QStringLiteral("Passager introuvable"));
    if (action == QLatin1String("update_passager")) {
        // A correction must not move a passenger to another merchant, so the posted idm is left
        // out of the SET list.
        ligne.remove(QStringLiteral("idm"));
        ecrire(db, QStringLiteral("passagers"), ligne, QStringLiteral("id = ?"), {id});
        return ok();
    }
    if (action == QLatin1String("update_status")) {
        // Deletion is a change of status: get_passagers reads rows with status '0', so any other
        // value hides the row from that list without removing it.
        db.execute(QStringLiteral("UPDATE passagers SET status = ? WHERE id = ?"), {r.champ("status"), id});
        return ok();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// The manual exchange: rows of a period sent whole, stored by key; the period's rows read back.
Reponse syncPassagers(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("passagers")).toUtf8());
    // An empty list is valid and leads to a success that reports 0 rows.
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste passagers illisible."));
    const QSet<QString> cols = colonnes(db, QStringLiteral("passagers"));
    for (const QJsonValue& v : d.array()) {
        QVariantMap m = filtrer(v.toObject().toVariantMap(), cols);
        const QString iu = m.value(QStringLiteral("iu")).toString();
        // In contrast to stockerUneFois, a known key is overwritten with the columns received, so
        // the sender's version replaces the stored one. A row without a key is inserted as new.
        if (!iu.isEmpty() && !db.query(QStringLiteral("SELECT 1 FROM passagers WHERE idm = ? AND iu = ?"), {idm, iu}).isEmpty()) {
            ecrire(db, QStringLiteral("passagers"), m, QStringLiteral("idm = ? AND iu = ?"), {idm, iu});
        } else {
            m.insert(QStringLiteral("idm"), idm);
            ecrire(db, QStringLiteral("passagers"), m);
        }
    }
    // The number is that of the rows received, not of the rows created: three sent with two
    // already known still answers 3.
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 passager(s) reçu(s)").arg(d.array().size())}});
}

Reponse recupererPassagers(const Requete& r, ServeurDemo& s)
{
    if (r.champ("idm").isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // There is no condition on status, so deleted rows are returned too and the device can learn
    // of the deletion; get_passagers hides them. The order is also reversed, lowest id first.
    return lignes(base(s).query(QStringLiteral("SELECT * FROM passagers WHERE idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? ORDER BY id"),
                                {r.champ("idm"), r.champ("id_suc"), r.champ("date_debut"), r.champ("date_fin")}));
}

// A rental contract: a new one marks its item rented to the client, an extension changes the
// contract's dates and amounts; a payment comes as one receipts row, stored once by its key.
Reponse saveContrat(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm"));
    QVariantMap contrat;
    if (idm.isEmpty() || !objetDe(r, QStringLiteral("contrat"), contrat)) return Reponse::erreur(QStringLiteral("Contrat illisible"));
    QVariantMap m = filtrer(contrat, colonnes(db, QStringLiteral("loc_contrats")));
    const QString iu = m.value(QStringLiteral("iu")).toString();
    if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé iu manquante"));
    db.pointDeSauvegarde(QStringLiteral("contrat_location"), [&] {
        // The presence of item_id decides the case: with it the contract is inserted and its item
        // updated, without it the contract bearing this iu is updated and no item is touched.
        if (r.champs.contains(QStringLiteral("item_id"))) {
            m.insert(QStringLiteral("idm"), idm);
            ecrire(db, QStringLiteral("loc_contrats"), m);
            // The item's new state and occupant are taken from the post as they are, and the item
            // is matched on merchant and row number together.
            db.execute(QStringLiteral("UPDATE loc_items SET etat = ?, occupant = ? WHERE idm = ? AND id = ?"),
                       {r.champ(QStringLiteral("item_etat")), r.champ(QStringLiteral("occupant")), idm, r.champ(QStringLiteral("item_id")).toLongLong()});
        } else {
            // iu serves to find the contract in the condition, so it is taken out of the columns
            // to write. idm is already absent thanks to filtrer.
            m.remove(QStringLiteral("iu"));
            ecrire(db, QStringLiteral("loc_contrats"), m, QStringLiteral("idm = ? AND iu = ?"), {idm, iu});
        }
        QVariantMap vente;
        // The payment is optional: without a readable vente object, the contract is recorded
        // alone.
        if (objetDe(r, QStringLiteral("vente"), vente)) stockerUneFois(db, QStringLiteral("ventes"), idm, vente);
    });
    return ok();
}

Reponse cloturerContrat(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm"));
    QVariantMap champs;
    if (!objetDe(r, QStringLiteral("champs"), champs)) return Reponse::erreur(QStringLiteral("Champs illisibles"));
    const QVariantMap m = filtrer(champs, colonnes(db, QStringLiteral("loc_contrats")));
    if (m.isEmpty()) return Reponse::erreur(QStringLiteral("Aucun champ à modifier"));
    const QString iu = r.champ(QStringLiteral("contrat_iu"));
    // The condition and its second argument must follow the same choice: iu when it was sent,
    // otherwise the row number. Both sides of the conditional below are wrapped in QVariant
    // because text and integer have no common type.
    const QString where = iu.isEmpty() ? QStringLiteral("idm = ? AND id = ?") : QStringLiteral("idm = ? AND iu = ?");
    const QVariantList args{idm, iu.isEmpty() ? QVariant(r.champ(QStringLiteral("contrat_id")).toLongLong()) : QVariant(iu)};
    // Checked before both writes, so that a wrong key cannot free the item while no contract is
    // closed.
    if (db.query(QStringLiteral("SELECT 1 FROM loc_contrats WHERE ") + where, args).isEmpty()) return Reponse::erreur(QStringLiteral("Contrat introuvable"));
    ecrire(db, QStringLiteral("loc_contrats"), m, where, args);
    // Rental items use 'DISPONIBLE' in capitals, seats use 'Disponible'. SQLite compares text
    // case-sensitively by default, so the two spellings are not interchangeable in a query.
    db.execute(QStringLiteral("UPDATE loc_items SET etat = 'DISPONIBLE', occupant = '' WHERE idm = ? AND id = ?"), {idm, r.champ(QStringLiteral("item_id")).toLongLong()});
    return ok();
}

Reponse transport(const Requete& r, ServeurDemo& s)
{
    // Dispatch is by exact action name, and each handler reads and checks its own fields. A new
    // action needs a line here to be reachable.
    const QString action = r.champ(QStringLiteral("action"));
    if (action == QLatin1String("lister")) return lister(r, s);
    if (action == QLatin1String("upsert")) return upsert(r, s);
    if (action == QLatin1String("update_champs")) return updateChamps(r, s);
    if (action == QLatin1String("stats_dashboard")) return statsDashboard(r, s);
    if (action == QLatin1String("journal_courses")) return journalCourses(r, s);
    if (action == QLatin1String("save_contrat")) return saveContrat(r, s);
    if (action == QLatin1String("cloturer_contrat")) return cloturerContrat(r, s);
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// A namespace-scope object, so it is constructed during static initialisation without being called
// from elsewhere. It is given the function that ties each path to its handler; scriptCourses is
// the one handler here with external linkage.
Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_transport_mobile.php"), transport);
    s.route(QStringLiteral("/zolt/mob/api_courses.php"), scriptCourses);
    s.route(QStringLiteral("/zolt/mob/api_passagers.php"), passagers);
    s.route(QStringLiteral("/zolt/mob/sync_passagers.php"), syncPassagers);
    s.route(QStringLiteral("/zolt/mob/recuperer_passagers.php"), recupererPassagers);
});
}

// Tests: the store's rows of a transport table of the merchant.
Lignes lignesTransport(ServeurDemo& s, const QString& table, const QString& idm)
{
    // The table's name goes into the statement, so it is limited to the known ones. Another name
    // gives an empty list, which looks the same as a merchant without rows; rows of every status
    // are returned.
    if (!tablesGeneriques.contains(table) && table != QLatin1String("passagers") && table != QLatin1String("ventes") && table != QLatin1String("depenses")) return {};
    return base(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(table), {idm});
}

void ajouterLigneTransport(ServeurDemo& s, const QString& table, const QVariantMap& ligne)
{
    // Unlike filtrer, this keeps id and idm, so a test can choose both. The row must bring its own
    // idm for lignesTransport to find it again, and values are bound as given, without the
    // conversion of nested lists to JSON text.
    auto& db = base(s);
    QVariantMap m;
    const QSet<QString> cols = colonnes(db, table);
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it)
        if (cols.contains(it.key())) m.insert(it.key(), it.value());
    ecrire(db, table, m);
}
}
