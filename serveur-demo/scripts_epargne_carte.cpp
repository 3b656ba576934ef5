// The card-savings script: members, cards of 31 boxes, their deposits (the first one writes the
// fee), withdrawals that close the card, balances, lists of a period, archived cards, and the
// exchange of a period's rows. Rows live in the store's own tables, made from the device's table
// definitions; the viewing filters are applied as the client sends them. The server keeps one copy
// of each row for every road: what this script writes goes into the synchronisation's store too,
// which the background pulls and the merchant import serve, and what the background upload takes
// comes into these tables, which the manual exchange reads. The later write of a key wins.
#include "scripts_epargne_carte.h"
#include "scripts_sync.h"
#include "services/schema/tables_v2_v18.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace demo::epargne_carte {

namespace {
using zolt::Lignes;

// The closed list of tables this script works on. A table name cannot be a bound parameter and
// goes into the SQL text, so ajouterLigne and lignes turn down a name that is not here. A table
// added here is also created by base and entrusted to gardien below.
const QStringList tables = {"membres_epargnes_cartes", "cartes_membres", "operations_epargne_carte"};

// Creates the missing card tables before handing over the store, so whichever request or upload
// comes first finds them. A table that already exists is left as it is: a change in the device's
// definition does not reach it.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    for (const QString& nom : tables)
        if (!db.tableExiste(nom)) {
            db.exec(QStringLiteral("CREATE TABLE %1 %2").arg(nom, schema::tableV2V18(nom).definition()));
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN etat TEXT DEFAULT 'no'").arg(nom));
        }
    return db;
}

QSet<QString> colonnes(zolt::SqliteDb& db, const QString& table)
{
    QSet<QString> cols;
    for (const auto& c : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) cols << c.value(QStringLiteral("name")).toString();
    return cols;
}

// Writes the row, or updates the row of the same (iu, idm): a row sent twice is stored once. The
// row as it then stands is the synchronisation store's copy of its key.
void ecrire(ServeurDemo& s, const QString& table, const QVariantMap& ligne)
{
    zolt::SqliteDb& db = base(s);
    const QSet<QString> cols = colonnes(db, table);
    QStringList noms, marques, affectations;
    QVariantList valeurs;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        // A field with no column would make the whole statement fail, so it is left out. id is
        // left out too: the store numbers its own rows, and the number a device gave may belong to
        // another row here.
        if (!cols.contains(it.key()) || it.key() == QLatin1String("id")) continue;
        // One pass prepares both statements. The map is walked in key order, so {iu: A, idm: 7,
        // status: 1} gives idm,iu,status with three marks for an insertion, or idm = ?,iu =
        // ?,status = ? for an update, and valeurs follows the same order.
        noms << it.key();
        marques << QStringLiteral("?");
        affectations << it.key() + QStringLiteral(" = ?");
        valeurs << it.value();
    }
    const QVariantList cle{ligne.value("iu"), ligne.value("idm")};
    const auto existe = db.query(QStringLiteral("SELECT id FROM %1 WHERE iu = ? AND idm = ?").arg(table), cle);
    if (!existe.isEmpty()) {
        // The update sets just the columns the caller gave, so a short row such as {iu, idm,
        // status} leaves the others as stored. The row number goes last because its mark, in
        // WHERE, comes after those of SET.
        valeurs << existe.first().value("id");
        db.query(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, affectations.join(QLatin1Char(','))), valeurs);
    } else {
        db.query(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), valeurs);
    }
    // A row lacking its key or its merchant stays in this table and is not passed to the
    // synchronisation's store.
    const QString iu = zolt::texteOuVide(ligne.value("iu")), idm = zolt::texteOuVide(ligne.value("idm"));
    if (iu.isEmpty() || idm.isEmpty()) return;
    // The row is read back rather than taken from ligne, which may hold two or three of its
    // fields: the other store then gets the whole row. LIMIT 1 makes this loop run once at most.
    for (QVariantMap l : db.query(QStringLiteral("SELECT * FROM %1 WHERE iu = ? AND idm = ? ORDER BY id LIMIT 1").arg(table), cle)) {
        l.remove(QStringLiteral("id"));
        stockerLignes(s, table, idm, {QJsonObject::fromVariantMap(l)});
    }
}

// Changes the row of that key, when the store holds it.
void changerSiPresente(ServeurDemo& s, const QString& table, const QString& iu, const QString& idm, QVariantMap champs)
{
    // ecrire inserts when the key is unknown. Without this test, a withdrawal on a card the store
    // does not hold would create a card made of a key and a status_retrait, with no member, stake
    // or currency.
    if (base(s).query(QStringLiteral("SELECT 1 FROM %1 WHERE iu = ? AND idm = ?").arg(table), {iu, idm}).isEmpty()) return;
    champs.insert({{"iu", iu}, {"idm", idm}});
    ecrire(s, table, champs);
}

// The rows the background upload took, inside its transaction: kept here as any other write.
void gardien(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    for (const QJsonObject& o : lignes) {
        QVariantMap l = o.toVariantMap();
        // The merchant given for the upload replaces the one written in the row.
        l.insert(QStringLiteral("idm"), idm);
        ecrire(s, table, l);
    }
}

QJsonArray tableau(const Lignes& l)
{
    QJsonArray a;
    for (const auto& ligne : l) a.append(QJsonObject::fromVariantMap(ligne));
    return a;
}

Reponse liste(const Lignes& l) { return Reponse::json({{"status", "success"}, {"data", tableau(l)}}); }
Reponse ok() { return Reponse::json({{"status", "success"}}); }

// Takes the named fields that the request contains. A field sent empty is kept, and clears the
// column on an update; a field not sent is left out, so an update does not touch it and an
// insertion lets the column's default apply.
QVariantMap champsLigne(const Requete& r, const QStringList& noms)
{
    QVariantMap m;
    for (const auto& n : noms)
        if (r.champs.contains(n)) m.insert(n, r.champ(n));
    return m;
}

const QStringList champsOperation = {"date_operation", "montant", "devise", "mise", "nombre_case", "iu_carte", "iu_membre", "membre",
                                     "operation", "iu", "status", "sys", "user", "nom_user", "idm", "id_suc"};

// Sums the live rows of one operation name on one card. SUM over no rows is NULL, which COALESCE
// turns into 0, so a new card has three totals of 0 in get_solde_carte.
double total(zolt::SqliteDb& db, const QString& idm, const QString& carte, const QString& operation)
{
    return db.query(QStringLiteral("SELECT COALESCE(SUM(montant), 0) AS t FROM operations_epargne_carte WHERE idm = ? AND iu_carte = ? AND status = '0' AND operation = ?"),
                    {idm, carte, operation}).value(0).value("t").toDouble();
}

Reponse api(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action"), idm = r.champ("idm"), suc = r.champ("id_suc");
    const QString filtre = r.champ("user_filtre");
    // Limits cards to those of live members recorded by one user. It carries three marks of its
    // own, so a query that appends it must add idm, id_suc and the user, in that order, after its
    // other values.
    const QString proprio = QStringLiteral(" AND iu_membre IN (SELECT iu FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0' AND user = ?)");
    if (action == QLatin1String("get_stats")) {
        // A separate filter: it goes by the user who recorded the operation, where user_filtre
        // goes by the user of the member. The balances may therefore cover members that the two
        // counts leave out.
        const QString ops = r.champ("user_ops");
        QVariantList a{idm, suc};
        if (!filtre.isEmpty()) a << filtre;
        const int membres = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0'") +
                                         (filtre.isEmpty() ? QString() : QStringLiteral(" AND user = ?")), a).value(0).value("n").toInt();
        QVariantList b{idm, suc};
        if (!filtre.isEmpty()) b << idm << suc << filtre;
        // In SQLite a comparison is worth 1 or 0, so summing it counts the open cards: 'en cours',
        // 'fait', 'en cours' give n = 3 and a = 2. Without cards the sum would be NULL, hence
        // COALESCE.
        const auto c = db.query(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(status_retrait = 'en cours'), 0) AS a FROM cartes_membres WHERE idm = ? AND id_suc = ? "
                                               "AND status = '0'") + (filtre.isEmpty() ? QString() : proprio), b);
        QVariantList o{idm, suc};
        if (!ops.isEmpty()) o << ops;
        QJsonArray parDevise;
        // Balance by currency: deposits of 3100, a fee of 100 and a withdrawal of 3000 leave 0.
        // The price of a card, recorded as 'carte', falls under ELSE and does not change it.
        for (const auto& l : db.query(QStringLiteral("SELECT devise, SUM(CASE operation WHEN 'depot' THEN montant WHEN 'retrait' THEN -montant WHEN 'frais' THEN -montant "
                                                     "ELSE 0 END) AS solde FROM operations_epargne_carte WHERE idm = ? AND id_suc = ? AND status = '0'") +
                                          (ops.isEmpty() ? QString() : QStringLiteral(" AND user = ?")) + QStringLiteral(" GROUP BY devise ORDER BY devise"), o))
            parDevise.append(QJsonObject{{"devise", l.value("devise").toString()}, {"solde", l.value("solde").toDouble()}});
        return Reponse::json({{"status", "success"},
                              {"data", QJsonObject{{"membres", membres}, {"cartes", c.value(0).value("n").toInt()}, {"cartes_actives", c.value(0).value("a").toInt()},
                                                   {"epargne_par_devise", parDevise}}}});
    }
    if (action == QLatin1String("get_membres")) {
        QVariantList a{idm, suc};
        QString sql = QStringLiteral("SELECT * FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0'");
        if (!filtre.isEmpty()) {
            sql += QStringLiteral(" AND user = ?");
            a << filtre;
        }
        if (!r.champ("q").trimmed().isEmpty()) {
            const QString m = QLatin1Char('%') + r.champ("q").trimmed() + QLatin1Char('%');
            sql += QStringLiteral(" AND (nom LIKE ? OR prenom LIKE ? OR telephone LIKE ?)");
            a << m << m << m;
        }
        return liste(db.query(sql + QStringLiteral(" ORDER BY nom COLLATE NOCASE, prenom COLLATE NOCASE"), a));
    }
    if (action == QLatin1String("add_membre")) {
        if (r.champ("nom").trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Nom obligatoire"));
        ecrire(s, "membres_epargnes_cartes", champsLigne(r, {"nom", "prenom", "telephone", "profession", "adresse", "civilite", "etat_civil", "axe",
                                                              "nom_parrain", "relation_parrain", "iu", "status", "user", "nom_user", "sys", "idm", "id_suc"}));
        return ok();
    }
    if (action == QLatin1String("update_membre") || action == QLatin1String("delete_membre")) {
        // Deleting a member sets status to 1 and keeps the row: the lists stop showing it, while
        // sync_export, which does not look at status, still hands the deletion on.
        QVariantMap m = action == QLatin1String("delete_membre")
                            ? QVariantMap{{"status", "1"}}
                            : champsLigne(r, {"nom", "prenom", "telephone", "profession", "adresse", "civilite", "etat_civil", "axe", "nom_parrain", "relation_parrain"});
        // ecrire would insert a member for an unknown key, so a change to one the store does not
        // hold has to be stopped here.
        if (db.query(QStringLiteral("SELECT id FROM membres_epargnes_cartes WHERE iu = ? AND idm = ?"), {r.champ("iu"), idm}).isEmpty())
            return Reponse::erreur(QStringLiteral("Membre introuvable"));
        m.insert({{"iu", r.champ("iu")}, {"idm", idm}});
        ecrire(s, "membres_epargnes_cartes", m);
        return ok();
    }
    if (action == QLatin1String("get_cartes")) {
        QVariantList a{idm, suc, r.champ("iu_membre")};
        QString sql = QStringLiteral("SELECT * FROM cartes_membres WHERE idm = ? AND id_suc = ? AND iu_membre = ? AND status = '0'");
        if (r.champ("only_active") == QLatin1String("oui")) sql += QStringLiteral(" AND status_retrait = 'en cours'");
        if (!filtre.isEmpty()) {
            sql += proprio;
            a << idm << suc << filtre;
        }
        return liste(db.query(sql + QStringLiteral(" ORDER BY date_operation DESC, id DESC"), a));
    }
    if (action == QLatin1String("add_carte")) {
        QVariantMap c = champsLigne(r, {"iu_membre", "date_operation", "mise", "devise", "numero", "mois", "annee", "iu", "status", "status_retrait", "user",
                                        "nom_user", "sys", "idm", "id_suc"});
        ecrire(s, "cartes_membres", c);
        const double prix = r.champ("prix_carte").toDouble();
        if (prix > 0) {
            QVariantMap op = champsLigne(r, {"date_operation", "mise", "iu_membre", "membre", "sys", "user", "nom_user", "idm", "id_suc"});
            // The price becomes an operation of its own, in its own currency and with no box
            // filled. Its key derives from the card's, K1 giving K1C, so a card sent twice updates
            // that operation instead of charging the price again.
            op.insert({{"montant", prix}, {"devise", r.champ("devise_carte")}, {"nombre_case", 0}, {"iu_carte", r.champ("iu")}, {"operation", "carte"},
                       {"iu", r.champ("iu") + QStringLiteral("C")}, {"status", "0"}});
            ecrire(s, "operations_epargne_carte", op);
        }
        return ok();
    }
    if (action == QLatin1String("get_operations_carte"))
        return liste(db.query(QStringLiteral("SELECT * FROM operations_epargne_carte WHERE idm = ? AND iu_carte = ? AND status = '0' ORDER BY date_operation, id"),
                              {idm, r.champ("iu_carte")}));
    if (action == QLatin1String("get_solde_carte")) {
        const QString c = r.champ("iu_carte");
        return Reponse::json({{"status", "success"},
                              {"data", QJsonObject{{"depot", total(db, idm, c, "depot")}, {"retrait", total(db, idm, c, "retrait")}, {"frais", total(db, idm, c, "frais")}}}});
    }
    if (action == QLatin1String("has_depot")) {
        const int n = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM operations_epargne_carte WHERE idm = ? AND iu_carte = ? AND status = '0' AND operation = 'depot'"),
                               {idm, r.champ("iu_carte")}).value(0).value("n").toInt();
        return Reponse::json({{"status", "success"}, {"count", n}});
    }
    if (action == QLatin1String("add_depot") || action == QLatin1String("add_retrait")) {
        const QVariantMap op = champsLigne(r, champsOperation);
        // Both keys are needed before anything is written: iu so that a resend finds its row,
        // iu_carte so that the totals find the card's operations.
        if (r.champ("iu").isEmpty() || r.champ("iu_carte").isEmpty()) return Reponse::erreur(QStringLiteral("Opération incomplète"));
        ecrire(s, "operations_epargne_carte", op);
        if (action == QLatin1String("add_depot") && r.champ("premier") == QLatin1String("oui")) {
            QVariantMap frais = op;
            // The first deposit costs one box. With a stake of 100 and a deposit D1 of 300, the
            // store holds D1, depot, 300 and D1F, frais, 100, which leaves 200 on the card. The
            // derived key makes a resend update the same two rows.
            frais.insert({{"montant", r.champ("mise")}, {"nombre_case", 1}, {"operation", "frais"}, {"iu", r.champ("iu") + QStringLiteral("F")}});
            ecrire(s, "operations_epargne_carte", frais);
        }
        if (action == QLatin1String("add_retrait"))
            changerSiPresente(s, "cartes_membres", r.champ("iu_carte"), idm, {{"status_retrait", "fait"}});
        return ok();
    }
    if (action == QLatin1String("delete_operation")) {
        // Read before the row is marked deleted, because its card and its operation name decide
        // what follows: deleting a withdrawal opens the card again. An unknown key is answered as
        // done, there being nothing to delete.
        const auto op = db.query(QStringLiteral("SELECT iu_carte, operation FROM operations_epargne_carte WHERE iu = ? AND idm = ?"), {r.champ("iu"), idm});
        if (op.isEmpty()) return ok();
        ecrire(s, "operations_epargne_carte", {{"iu", r.champ("iu")}, {"idm", idm}, {"status", "1"}});
        if (op.first().value("operation").toString() == QLatin1String("retrait"))
            changerSiPresente(s, "cartes_membres", op.first().value("iu_carte").toString(), idm, {{"status_retrait", "en cours"}});
        return ok();
    }
    if (action == QLatin1String("get_operations_periode")) {
        // idm appears twice: the first is for the card number's subquery, whose mark comes earlier
        // in the text than those of WHERE.
        QVariantList a{idm, idm, suc, r.champ("date_debut"), r.champ("date_fin")};
        // substr keeps the ten characters of the day, so an operation with a time on the last day
        // still falls within the period.
        QString sql = QStringLiteral("SELECT o.*, (SELECT c.numero FROM cartes_membres c WHERE c.idm = ? AND c.iu = o.iu_carte LIMIT 1) AS numero FROM operations_epargne_carte o "
                                     "WHERE o.idm = ? AND o.id_suc = ? AND o.status = '0' AND substr(o.date_operation, 1, 10) BETWEEN ? AND ?");
        if (!r.champ("user").isEmpty()) {
            sql += QStringLiteral(" AND o.user = ?");
            a << r.champ("user");
        }
        if (!r.champ("operation").isEmpty()) {
            sql += QStringLiteral(" AND o.operation = ?");
            a << r.champ("operation");
        }
        return liste(db.query(sql + QStringLiteral(" ORDER BY o.date_operation, o.id"), a));
    }
    if (action == QLatin1String("get_cartes_archivees")) {
        QVariantList a{idm, suc};
        // The inner query computes date_retrait and names the member's columns, so that the outer
        // one can filter on them. LEFT JOIN keeps a card whose member row is absent, and WHERE 1
        // lets the filters below be appended with AND.
        QString sql = QStringLiteral("SELECT * FROM (SELECT c.*, TRIM(COALESCE(m.nom, '') || ' ' || COALESCE(m.prenom, '')) AS membre, m.telephone AS telephone, "
                                     "m.nom AS nom_m, m.prenom AS prenom_m, m.user AS user_m, (SELECT MAX(o.date_operation) FROM operations_epargne_carte o "
                                     "WHERE o.idm = c.idm AND o.iu_carte = c.iu AND o.status = '0' AND o.operation = 'retrait') AS date_retrait "
                                     "FROM cartes_membres c LEFT JOIN membres_epargnes_cartes m ON m.iu = c.iu_membre AND m.idm = c.idm "
                                     "WHERE c.idm = ? AND c.id_suc = ? AND c.status = '0' AND c.status_retrait = 'fait') WHERE 1");
        if (!filtre.isEmpty()) {
            sql += QStringLiteral(" AND user_m = ?");
            a << filtre;
        }
        if (!r.champ("q").trimmed().isEmpty()) {
            const QString m = QLatin1Char('%') + r.champ("q").trimmed() + QLatin1Char('%');
            sql += QStringLiteral(" AND (nom_m LIKE ? OR prenom_m LIKE ? OR numero LIKE ?)");
            a << m << m << m;
        }
        if (!r.champ("date_debut").isEmpty() && !r.champ("date_fin").isEmpty()) {
            sql += QStringLiteral(" AND date_retrait BETWEEN ? AND ?");
            a << r.champ("date_debut") << r.champ("date_fin");
        }
        return liste(db.query(sql + QStringLiteral(" ORDER BY date_retrait DESC, id DESC"), a));
    }
    if (action == QLatin1String("get_users"))
        return liste(db.query(QStringLiteral("SELECT DISTINCT user FROM operations_epargne_carte WHERE idm = ? AND id_suc = ? AND user <> '' ORDER BY user"), {idm, suc}));
    if (action == QLatin1String("get_depenses_periode")) {
        // depenses is not among this script's tables, so it may not exist yet: the answer is then
        // an empty list rather than a failed query.
        if (!db.tableExiste(QStringLiteral("depenses"))) return liste({});
        return liste(db.query(QStringLiteral("SELECT devise, SUM(montant) AS total FROM depenses WHERE idm = ? AND status = '0' AND substr(date_operation, 1, 10) "
                                             "BETWEEN ? AND ? GROUP BY devise ORDER BY devise"), {idm, r.champ("date_debut"), r.champ("date_fin")}));
    }
    if (action == QLatin1String("sync_export")) {
        // Serves cards and operations, which follow the period. Members are exported whole, as a
        // card of the period may belong to a member recorded long before. The three lists include
        // deleted rows.
        const QVariantList p{idm, suc, r.champ("date_debut"), r.champ("date_fin")};
        return Reponse::json(
            {{"status", "success"},
             {"data", QJsonObject{{"membres", tableau(db.query(QStringLiteral("SELECT * FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ?"), {idm, suc}))},
                                  {"cartes", tableau(db.query(QStringLiteral("SELECT * FROM cartes_membres WHERE idm = ? AND id_suc = ? AND substr(date_operation, 1, 10) "
                                                                             "BETWEEN ? AND ?"), p))},
                                  {"operations", tableau(db.query(QStringLiteral("SELECT * FROM operations_epargne_carte WHERE idm = ? AND id_suc = ? AND "
                                                                                 "substr(date_operation, 1, 10) BETWEEN ? AND ?"), p))}}}});
    }
    if (action == QLatin1String("sync_import")) {
        int n = 0;
        const QList<QPair<QString, QString>> ordre = {{"membres", "membres_epargnes_cartes"}, {"cartes", "cartes_membres"}, {"operations", "operations_epargne_carte"}};
        for (const auto& [champ, table] : ordre) {
            // A field that is missing or is not JSON gives an empty array, so one kind of row may
            // be sent without the others.
            const QJsonDocument d = QJsonDocument::fromJson(r.champ(champ).toUtf8());
            for (const auto& v : d.array()) {
                QVariantMap l = v.toObject().toVariantMap();
                // A row without a key could not be found again on the next import, so it is
                // neither stored nor counted.
                if (zolt::texteOuVide(l.value("iu")).isEmpty()) continue;
                l.insert("idm", idm);
                ecrire(s, table, l);
                ++n;
            }
        }
        return Reponse::json({{"status", "success"}, {"count", n}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_epargne_carte_mobile.php"), api);
    // Beside the route, gardien is named for the three tables, which is how rows of the background
    // upload arrive here.
    for (const QString& t : tables) confierTable(t, gardien);
});
}

void ajouterLigne(ServeurDemo& s, const QString& table, const QVariantMap& ligne)
{
    if (tables.contains(table)) ecrire(s, table, ligne);
}

zolt::Lignes lignes(ServeurDemo& s, const QString& table, const QString& idm)
{
    // An unknown table gives no rows; for a known one, deleted rows are included.
    if (!tables.contains(table)) return {};
    return base(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(table), {idm});
}
}
