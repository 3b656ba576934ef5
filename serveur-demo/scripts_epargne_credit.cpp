// The savings-and-credit scripts: the online script's actions (catalogues, a member's accounts,
// statistics and history, deletion, recording, the day's figures, the report filters), the
// upload of operations and the member download. Rows live in the store's own tables, made from
// the device's table definitions; accounts and totals are computed from the live operations as
// the device computes them.
#include "scripts_epargne_credit.h"
#include "scripts_banque_cooperative.h"
#include "formulaire_multipart.h"
#include "services/archive_zip.h"
#include "services/nombres.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include "services/schema/tables_v1.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace demo::epargne {

namespace {
using zolt::Lignes;

// The tables base creates and the two functions at the end of the file accept. Their names are
// written into SQL text, where a parameter cannot stand for a name, so a request's own words are
// not used to choose one.
const QStringList tablesEpargne = {"operations", "produit_epargne", "produit_credit", "membres_epargne", "depenses", "devises", "compte_tresorerie", "utilisateurs"};

// Hands over the store after creating the tables it lacks, which lets each handler start its
// queries at once. A name for which tableV1 gives no definition is passed over, so a table of the
// list can still be absent afterwards; get_users tests for that.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    for (const QString& nom : tablesEpargne)
        if (!db.tableExiste(nom))
            if (const auto* t = schema::tableV1(nom)) db.exec(QStringLiteral("CREATE TABLE %1 %2").arg(nom, t->definition()));
    // Members carry their photo's file name, as the device's register adds it.
    if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('membres_epargne') WHERE name = 'image_name'")).isEmpty())
        db.exec(QStringLiteral("ALTER TABLE membres_epargne ADD COLUMN image_name TEXT"));
    return db;
}

QJsonArray tableau(const Lignes& l)
{
    QJsonArray a;
    for (const auto& ligne : l) a.append(QJsonObject::fromVariantMap(ligne));
    return a;
}

// Adds up montant over the rows whose operation is exactly this word, capitals included. The
// accounts, the statistics and the balance check are built from it, so a new operation name counts
// nowhere until one of them asks for it.
double somme(const Lignes& l, const QString& operation)
{
    double s = 0;
    for (const auto& r : l)
        if (r.value(QStringLiteral("operation")).toString() == operation) s += r.value(QStringLiteral("montant")).toDouble();
    return s;
}

// Adds a row without looking for an earlier one of the same key: keeping one row per key is the
// caller's task, by a test or a deletion beforehand.
void inserer(zolt::SqliteDb& db, const QString& table, const QVariantMap& ligne)
{
    QSet<QString> cols;
    for (const auto& c : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) cols << c.value(QStringLiteral("name")).toString();
    QStringList noms, marques;
    QVariantList valeurs;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        // Fields unknown to the table are dropped, as one of them would make the statement fail.
        // The sender's id is dropped so that the store gives its own number.
        if (!cols.contains(it.key()) || it.key() == QLatin1String("id")) continue;
        noms << it.key();
        marques << QStringLiteral("?");
        valeurs << it.value();
    }
    db.query(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), valeurs);
}

// Newest first, deleted rows left out, whatever the branch. comptes relies on this order to choose
// the row that names an account.
Lignes operationsMembre(zolt::SqliteDb& db, const QString& idm, const QString& membre)
{
    return db.query(QStringLiteral("SELECT * FROM operations WHERE idm = ? AND iu_membre = ? AND status = '0' ORDER BY id DESC"), {idm, membre});
}

// The member's accounts, one per number, product and currency of the live operations.
QPair<QJsonArray, QJsonArray> comptes(zolt::SqliteDb& db, const QString& idm, const QString& membre)
{
    // The rows are sorted into two groups of accounts under a common form of key, and tete keeps
    // one row per key to supply the names and numbers shown for the account.
    QMap<QString, Lignes> epargne, credit;
    QMap<QString, QVariantMap> tete;
    for (const auto& l : operationsMembre(db, idm, membre)) {
        const QString type = l.value(QStringLiteral("type")).toString();
        // A row without an account number belongs to no account and is left out here, though
        // statsMembre still counts it in the member's totals.
        if (l.value(QStringLiteral("numero_compte")).toString().isEmpty()) continue;
        // Number 12 of product P3 in USD gives the key 12|P3|USD. The same number held in two
        // currencies is therefore shown as two accounts, and their amounts are not added together.
        const QString cle = l.value(QStringLiteral("numero_compte")).toString() + QLatin1Char('|') + l.value(QStringLiteral("iu_produit")).toString() +
                            QLatin1Char('|') + l.value(QStringLiteral("devise")).toString();
        if (type == QLatin1String("Epargne") || type == QLatin1String("Cotisation")) epargne[cle] << l;
        else if (type == QLatin1String("Credit")) credit[cle] << l;
        else continue;
        // insert replaces the row kept before. As the rows come newest first, the one left at the
        // end is the account's oldest operation, and the product name shown is the one recorded
        // then.
        tete.insert(cle, l);
    }
    QJsonArray e, c;
    for (auto it = epargne.cbegin(); it != epargne.cend(); ++it) {
        const auto& t = tete[it.key()];
        // Interest is counted within entree and also given on its own. With deposits of 100,
        // interest of 5, withdrawals of 40 and fees of 2, entree is 105 and sortie 42, so the
        // balance is 63; adding interet again would count it twice.
        const double interet = somme(*it, QStringLiteral("interet"));
        e.append(QJsonObject{{"iu_membre", membre}, {"iu_produit", t.value("iu_produit").toString()}, {"nom_produit", t.value("nom_produit").toString()},
                             {"numero_compte", t.value("numero_compte").toString()}, {"devise", t.value("devise").toString()},
                             {"entree", somme(*it, QStringLiteral("depot")) + interet},
                             {"sortie", somme(*it, QStringLiteral("retrait")) + somme(*it, QStringLiteral("frais"))}, {"interet", interet}, {"status", "0"}});
    }
    for (auto it = credit.cbegin(); it != credit.cend(); ++it) {
        const auto& t = tete[it.key()];
        // Repayments are recorded under two words, rembours and remboursement, and a row bears one
        // of them, so adding both sums counts each repayment once. Here the interest stays apart
        // in taux, whereas statsMembre adds it to the amount granted.
        c.append(QJsonObject{{"iu_membre", membre}, {"iu_produit", t.value("iu_produit").toString()}, {"nom_produit", t.value("nom_produit").toString()},
                             {"numero_compte", t.value("numero_compte").toString()}, {"devise", t.value("devise").toString()},
                             {"octroi", somme(*it, QStringLiteral("octroi"))},
                             {"rembours", somme(*it, QStringLiteral("rembours")) + somme(*it, QStringLiteral("remboursement"))},
                             {"penalite", somme(*it, QStringLiteral("penalite"))}, {"taux", somme(*it, QStringLiteral("Taux interet"))}, {"status", "0"}});
    }
    return {e, c};
}

Reponse statsMembre(const Requete& r, zolt::SqliteDb& db)
{
    // Grouped by currency alone: accounts and types are mixed, and the operation names separate
    // savings from credit in the sums below.
    QMap<QString, Lignes> parDevise;
    for (const auto& l : operationsMembre(db, r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("iu_membre"))))
        parDevise[l.value(QStringLiteral("devise")).toString()] << l;
    QJsonArray e, c;
    for (auto it = parDevise.cbegin(); it != parDevise.cend(); ++it) {
        const double dep = somme(*it, "depot") + somme(*it, "interet"), ret = somme(*it, "retrait") + somme(*it, "frais");
        // What is owed is the loan with its interest, less what was paid. A loan of 1000 with 100
        // of interest, 300 repaid and 20 of penalty gives a total_octroi of 1100 and a solde of
        // 1100 - (300 + 20) = 780.
        const double oct = somme(*it, "octroi") + somme(*it, "Taux interet"), rem = somme(*it, "rembours") + somme(*it, "remboursement"),
                     pen = somme(*it, "penalite");
        // A currency found in the operations enters both lists, with zeros on the side where it
        // has no movement.
        e.append(QJsonObject{{"devise", it.key()}, {"total_depot", dep}, {"total_retrait", ret}, {"solde", dep - ret}});
        c.append(QJsonObject{{"devise", it.key()}, {"total_octroi", oct}, {"total_rembours", rem}, {"total_penalite", pen}, {"solde", oct - (rem + pen)}});
    }
    return Reponse::json({{"status", "success"}, {"epargne", e}, {"credit", c}});
}

Reponse enregistrer(const Requete& r, zolt::SqliteDb& db)
{
    bool ok = false;
    const double montant = r.champ(QStringLiteral("montant")).toDouble(&ok);
    // Text that is not a number is refused as well as zero and negative amounts. The direction of
    // a movement comes from its operation name, so a stored amount is positive.
    if (!ok || montant <= 0) return Reponse::erreur(QStringLiteral("Montant invalide"));
    // The key is what recognises a retry, and the member is what the accounts are gathered by; a
    // row lacking either could not be found by them afterwards.
    if (r.champ(QStringLiteral("iu")).isEmpty() || r.champ(QStringLiteral("iu_membre")).isEmpty()) return Reponse::erreur(QStringLiteral("Opération incomplète"));
    const double frais = r.champ(QStringLiteral("frais_montant")).toDouble();
    // An operation is applied once per key: a retry of one already recorded only says so.
    if (!db.query(QStringLiteral("SELECT 1 FROM operations WHERE idm = ? AND iu = ?"), {r.champ("idm"), r.champ("iu")}).isEmpty())
        return Reponse::json({{"status", "success"}, {"message", "Opération déjà enregistrée"}});
    // This check comes after the search for the key. A retried withdrawal that had already emptied
    // the account would otherwise be answered as lacking funds, although it was recorded the first
    // time.
    if (r.champ(QStringLiteral("verifier_solde")) == QLatin1String("1")) {
        // The same account as in comptes, restricted to savings: one number, product and currency.
        // The branch is not part of the condition, so movements recorded elsewhere for the
        // merchant count too.
        const Lignes l = db.query(QStringLiteral("SELECT operation, montant FROM operations WHERE idm = ? AND iu_membre = ? AND numero_compte = ? AND iu_produit = ? "
                                                 "AND devise = ? AND status = '0' AND type IN ('Epargne','Cotisation')"),
                                  {r.champ("idm"), r.champ("iu_membre"), r.champ("numero_compte"), r.champ("iu_produit"), r.champ("devise")});
        // Deposits of 100, interest of 5, withdrawals of 40 and fees of 2 leave 63. For a
        // withdrawal of 60 with a fee of 2, couvre is asked about 63 against 62: the fee must be
        // covered along with the amount. The refusal returns the balance and a code the caller can
        // test.
        const double solde = somme(l, "depot") + somme(l, "interet") - somme(l, "retrait") - somme(l, "frais");
        if (!zolt::nombres::couvre(solde, montant + frais, r.champ(QStringLiteral("devise"))))
            return Reponse::json({{"status", "error"}, {"code", "solde_insuffisant"}, {"solde", solde}, {"message", "Solde insuffisant"}});
    }
    // The listed fields are copied from the request. montant is then stored as the number already
    // checked, and status is set to 0 whatever was sent, so a new operation starts live.
    QVariantMap ligne;
    for (const char* c : {"iu_membre", "iu_produit", "nom_produit", "numero_compte", "type", "devise", "operation", "sys", "id_user", "date_operation",
                          "telephone", "depose_par", "idm", "id_suc", "iu", "mode_paiement"})
        ligne.insert(QString::fromLatin1(c), r.champ(QString::fromLatin1(c)));
    ligne.insert(QStringLiteral("montant"), montant);
    ligne.insert(QStringLiteral("status"), QStringLiteral("0"));
    inserer(db, QStringLiteral("operations"), ligne);
    if (frais > 0 && !r.champ(QStringLiteral("frais_operation")).isEmpty()) {
        // The fee is a second row with the same member, account, date and user; the map is changed
        // in place, which is why the main operation has to be inserted before this line. Its key
        // is the one sent in frais_iu. A fee without an operation name is not recorded.
        ligne.insert({{"montant", frais}, {"operation", r.champ("frais_operation")}, {"iu", r.champ("frais_iu")}});
        inserer(db, QStringLiteral("operations"), ligne);
    }
    return Reponse::json({{"status", "success"}, {"message", "Opération enregistrée"}});
}

// The day's figures of a branch: members, the user's entries and exits, the branch's expenses.
Reponse statsJour(const Requete& r, zolt::SqliteDb& db)
{
    // Values for the four marks of the query in groupes, in their order: merchant, branch, day,
    // user.
    const QVariantList base{r.champ("idm"), r.champ("id_suc"), r.champ("date"), r.champ("id_user")};
    // Totals by currency for a set of operation names. ops is put into the SQL text as it is, so
    // it must remain a list written in this code, as in the two calls below, and not come from a
    // request.
    const auto groupes = [&](const QString& ops) {
        QJsonArray a;
        for (const auto& l : db.query(QStringLiteral("SELECT devise, SUM(montant) AS total FROM operations WHERE idm = ? AND id_suc = ? AND date_operation = ? "
                                                     "AND id_user = ? AND status = '0' AND operation IN (%1) GROUP BY devise")
                                          .arg(ops),
                                      base))
            a.append(QJsonObject{{"devise", l.value("devise").toString()}, {"total", l.value("total").toDouble()}});
        return a;
    };
    // Expenses are not filtered by user, so the values are given again with three marks instead of
    // four.
    QJsonArray depenses;
    for (const auto& l : db.query(QStringLiteral("SELECT devise, SUM(montant) AS total FROM depenses WHERE idm = ? AND id_suc = ? AND date_operation = ? "
                                                 "AND status = '0' GROUP BY devise"),
                                  {r.champ("idm"), r.champ("id_suc"), r.champ("date")}))
        depenses.append(QJsonObject{{"devise", l.value("devise").toString()}, {"total", l.value("total").toDouble()}});
    // Counts the live members of the branch as they are now; the requested day plays no part in
    // this figure.
    const int membres = db.scalaire(QStringLiteral("SELECT COUNT(*) FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0'"),
                                    {r.champ("idm"), r.champ("id_suc")})
                            .toInt();
    // Entries and exits are seen from the till: a loan granted goes out and its repayment comes
    // in. Operations under other names, such as fees and interest, appear in neither group.
    return Reponse::json({{"status", "success"},
                          {"total_membres", membres},
                          {"entrees", groupes(QStringLiteral("'depot','rembours'"))},
                          {"sorties", groupes(QStringLiteral("'retrait','octroi'"))},
                          {"depenses", depenses}});
}

Reponse apiEpargne(const Requete& r, ServeurDemo& s)
{
    // The tables have to exist before an action runs its query. The merchant is then required
    // once, ahead of the actions, since their queries filter on it.
    auto& db = base(s);
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    if (action == QLatin1String("get_produits")) {
        // The request selects one of two names written here; a type other than credit, or none,
        // means savings products.
        const QString table = r.champ(QStringLiteral("type")) == QLatin1String("credit") ? QStringLiteral("produit_credit") : QStringLiteral("produit_epargne");
        return Reponse::json({{"status", "success"}, {"data", tableau(db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND status = '0'").arg(table), {idm}))}});
    }
    if (action == QLatin1String("get_situation_membre")) {
        const auto c = comptes(db, idm, r.champ(QStringLiteral("iu_membre")));
        return Reponse::json({{"status", "success"}, {"comptes_epargne", c.first}, {"comptes_credit", c.second}});
    }
    if (action == QLatin1String("get_stats_membre")) return statsMembre(r, db);
    if (action == QLatin1String("get_operations_membre"))
        return Reponse::json({{"status", "success"}, {"data", tableau(operationsMembre(db, idm, r.champ(QStringLiteral("iu_membre"))))}});
    if (action == QLatin1String("delete_operation")) {
        // The row is designated by its key or by its number. The test iu <> '' stops a request
        // without a key from matching the rows that have none. Requiring status 0 means that
        // deleting the same operation again changes nothing and is answered as not found.
        db.query(QStringLiteral("UPDATE operations SET status = '1' WHERE idm = ? AND status = '0' AND ((iu <> '' AND iu = ?) OR id = ?)"),
                 {idm, r.champ(QStringLiteral("iu")), r.champ(QStringLiteral("id"))});
        // changes() reports on the last write made through this connection, so no other write may
        // come between the update and this line.
        if (db.scalaire(QStringLiteral("SELECT changes()")).toInt() == 0) return Reponse::erreur(QStringLiteral("Opération introuvable"));
        return Reponse::json({{"status", "success"}});
    }
    if (action == QLatin1String("save_operation")) return enregistrer(r, db);
    if (action == QLatin1String("get_rapport_tresorerie")) {
        // The period's live rows of the branch, filtered by user and mode as the device filters.
        QString cond = QStringLiteral("idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? AND IFNULL(status, '') <> '1'");
        // Four values for the four marks of cond. Its IFNULL treats a row with no status as live,
        // where other actions of this script ask for status 0 exactly.
        QVariantList args{idm, r.champ("id_suc"), r.champ("date_debut"), r.champ("date_fin")};
        // The condition is split in two because the user is in id_user for operations and in user
        // for expenses. Each text grows together with its own list of values, which keeps marks
        // and values matched.
        QString condOps = cond, condDep = cond;
        QVariantList argsOps = args, argsDep = args;
        if (!r.champ(QStringLiteral("id_user")).isEmpty()) {
            condOps += QStringLiteral(" AND id_user = ?");
            argsOps << r.champ("id_user");
            condDep += QStringLiteral(" AND user = ?");
            argsDep << r.champ("id_user");
        }
        // The word Tous lifts this filter; another value is compared with the stored mode.
        if (r.champ(QStringLiteral("mode_paiement")) != QLatin1String("Tous")) {
            condOps += QStringLiteral(" AND mode_paiement = ?");
            argsOps << r.champ("mode_paiement");
            condDep += QStringLiteral(" AND mode_paiement = ?");
            argsDep << r.champ("mode_paiement");
        }
        const Lignes ops = db.query(QStringLiteral("SELECT * FROM operations WHERE %1 ORDER BY date_operation").arg(condOps), argsOps);
        const Lignes dep = db.query(QStringLiteral("SELECT * FROM depenses WHERE %1 ORDER BY date_operation").arg(condDep), argsDep);
        // Lists the currencies met in the rows, once each and in order of first appearance,
        // leaving out the empty one. It is run on each table's rows separately, so the two lists
        // may differ.
        const auto devises = [](const Lignes& l) {
            QJsonArray a;
            QSet<QString> vues;
            for (const auto& x : l) {
                const QString d = x.value(QStringLiteral("devise")).toString();
                if (!d.isEmpty() && !vues.contains(d)) a.append(QJsonObject{{"devise", d}});
                vues.insert(d);
            }
            return a;
        };
        return Reponse::json({{"status", "success"}, {"operations", tableau(ops)}, {"depenses", tableau(dep)}, {"soldes_initiaux", QJsonArray()},
                              {"devises_operations", devises(ops)}, {"devises_depenses", devises(dep)}});
    }
    if (action == QLatin1String("get_rapport_recouvrement")) {
        // One row per live member of the branch with its sums in the currency (one product or all).
        const bool epargne = r.champ(QStringLiteral("type")) == QLatin1String("epargne");
        const QString produit = r.champ(QStringLiteral("iu_produit"));
        // The product condition goes into the join below, together with the currency, and brings
        // its own mark; args has to gain a value in the same case.
        const QString filtre = produit.isEmpty() ? QString() : QStringLiteral(" AND o.iu_produit = ?");
        const QString entree = epargne ? QStringLiteral("'depot'") : QStringLiteral("'octroi'");
        const QString sortie = epargne ? QStringLiteral("'retrait'") : QStringLiteral("'rembours','remboursement'");
        // The conditions on operations stand in ON and not in WHERE, so a member without any in
        // this currency keeps a row with totals of 0. For credit, 1000 granted, 300 as rembours
        // and 200 as remboursement give total_octroi 1000, total_rembours 500 and solde 500. Other
        // operations fall through CASE as NULL, which SUM ignores.
        const QString sql = QStringLiteral("SELECT m.iu, m.nom, m.postnom, m.prenom, m.civilite, m.telephone, %1 "
                                           "COALESCE(SUM(CASE WHEN o.operation IN (%2) THEN o.montant END), 0) AS %3, "
                                           "COALESCE(SUM(CASE WHEN o.operation IN (%4) THEN o.montant END), 0) AS %5, "
                                           "COALESCE(SUM(CASE WHEN o.operation IN (%2) THEN o.montant WHEN o.operation IN (%4) THEN -o.montant END), 0) AS solde "
                                           "FROM membres_epargne m LEFT JOIN operations o ON o.iu_membre = m.iu AND o.devise = ? "
                                           "AND IFNULL(o.status, '') <> '1'%6 %7 WHERE m.idm = ? AND m.id_suc = ? AND IFNULL(m.status, '') <> '1' "
                                           "GROUP BY m.iu ORDER BY m.nom")
                                .arg(epargne ? QStringLiteral("0 AS montant_cotisation,") : QStringLiteral("COALESCE(p.taux, 0) AS taux,"), entree,
                                     epargne ? QStringLiteral("total_depot") : QStringLiteral("total_octroi"), sortie,
                                     epargne ? QStringLiteral("total_retrait") : QStringLiteral("total_rembours"), filtre,
                                     epargne ? QString() : QStringLiteral("LEFT JOIN produit_credit p ON p.iu = o.iu_produit"));
        // Values follow the marks as the text places them: the currency and the product in the
        // join come before the merchant and the branch in WHERE, although those are the main
        // filter.
        QVariantList args{r.champ("devise")};
        if (!produit.isEmpty()) args << produit;
        args << idm << r.champ("id_suc");
        QJsonObject reponse{{"status", "success"}, {"membres", tableau(db.query(sql, args))}};
        // For one savings product, its category and contribution amount go with the list. An
        // unknown product leaves the field out of the answer, and the members are still returned.
        if (epargne && !produit.isEmpty()) {
            const Lignes p = db.query(QStringLiteral("SELECT categorie, montant_cotisation FROM produit_epargne WHERE iu = ? AND idm = ?"), {produit, idm});
            if (!p.isEmpty()) reponse.insert("produit", QJsonObject::fromVariantMap(p.first()));
        }
        return Reponse::json(reponse);
    }
    if (action == QLatin1String("get_membres")) {
        const QString suc = r.champ(QStringLiteral("id_suc"));
        // Counted with the same conditions as the page, but without its limits, so the caller can
        // tell how many rows remain. Of 25 members, limit 10 and offset 20 return 5 rows and a
        // total of 25.
        const int total = db.scalaire(QStringLiteral("SELECT COUNT(*) FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0'"), {idm, suc}).toInt();
        // The newest members come first. A limit that is missing or not a number reads as 0 and
        // gives an empty page, with the total still filled in.
        const Lignes l = db.query(QStringLiteral("SELECT * FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY id DESC LIMIT ? OFFSET ?"),
                                  {idm, suc, r.champ(QStringLiteral("limit")).toInt(), r.champ(QStringLiteral("offset")).toInt()});
        return Reponse::json({{"status", "success"}, {"total", total}, {"data", tableau(l)}});
    }
    if (action == QLatin1String("get_stats_jour")) return statsJour(r, db);
    if (action == QLatin1String("get_devises"))
        return Reponse::json({{"status", "success"}, {"data", tableau(db.query(QStringLiteral("SELECT * FROM devises WHERE idm = ?"), {idm}))}});
    // This case must come before the next one, whose query would fail on a table that does not
    // exist.
    if (action == QLatin1String("get_users") && !db.tableExiste(QStringLiteral("utilisateurs")))
        return Reponse::json({{"status", "success"}, {"data", QJsonArray()}});
    if (action == QLatin1String("get_users"))
        return Reponse::json({{"status", "success"}, {"data", tableau(db.query(QStringLiteral("SELECT * FROM utilisateurs WHERE idm = ?"), {idm}))}});
    if (action == QLatin1String("get_comptes_tresorerie"))
        return Reponse::json({{"status", "success"},
                              {"data", tableau(db.query(QStringLiteral("SELECT * FROM compte_tresorerie WHERE idm = ? AND status = '0'"), {idm}))}});
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// A row of an upload, its merchant and branch taken from the request when it has none.
QVariantMap ligneRecue(const QJsonValue& v, const Requete& r)
{
    // A value that is not an object gives an empty row, which gets a merchant and a branch below
    // but has no key, and the callers then skip it.
    QVariantMap l = v.toObject().toVariantMap();
    if (l.value(QStringLiteral("idm")).toString().isEmpty()) l.insert(QStringLiteral("idm"), r.champ(QStringLiteral("idm")));
    // The branch is named idsuc in these requests, while the column and the other actions say
    // id_suc.
    if (l.value(QStringLiteral("id_suc")).toString().isEmpty()) l.insert(QStringLiteral("id_suc"), r.champ(QStringLiteral("idsuc")));
    return l;
}

// Upload: each row is kept once per key, merchant and branch; a row sent again replaces it, but
// a deletion is final: a live copy sent later (another device's, which had not heard of it) keeps
// the row deleted. A row without a key is not kept, and the answer still says success: it names
// the keys it took, so that the sender marks sent only those.
Reponse envoi(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(QStringLiteral("operations")).toUtf8());
    // Text that is not JSON, or is not a list, is refused as a whole. Without this test it would
    // read as an empty list and be answered as a success with no rows.
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Données invalides"));
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    int n = 0;
    QJsonArray prises;
    for (const auto& v : doc.array()) {
        QVariantMap l = ligneRecue(v, r);
        const QString iu = l.value(QStringLiteral("iu")).toString();
        if (iu.isEmpty()) continue;
        // The key is noted as soon as it is seen to be present, before the status is adjusted: a
        // live copy of a deleted operation is also acknowledged, so its sender need not send it
        // again.
        prises.append(iu);
        const QVariantList cle{iu, l.value("idm"), l.value("id_suc")};
        // This search must come before the DELETE below, which removes the row that tells of the
        // deletion. For example, when O5 is stored with status 1 and arrives with status 0, it is
        // changed to 1 here and stored again as deleted.
        if (!db.query(QStringLiteral("SELECT 1 FROM operations WHERE iu = ? AND idm = ? AND id_suc = ? AND status = '1'"), cle).isEmpty())
            l.insert(QStringLiteral("status"), QStringLiteral("1"));
        // Replacing means deleting and inserting, so nothing of the old row survives: a column the
        // new copy lacks takes its default and not its earlier value.
        db.query(QStringLiteral("DELETE FROM operations WHERE iu = ? AND idm = ? AND id_suc = ?"), cle);
        inserer(db, QStringLiteral("operations"), l);
        ++n;
    }
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 opérations reçues").arg(n)}, {"iu_recus", prises}});
}

// Member download: the member's rows of the merchant, deleted ones included, whatever branch
// recorded them.
Reponse reception(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    if (r.champ(QStringLiteral("idm")).isEmpty() || r.champ(QStringLiteral("iumembre")).isEmpty()) return Reponse::erreur(QStringLiteral("Paramètres manquants"));
    // In order of the store's numbers, which is the order of arrival: an operation sent again was
    // inserted anew and so comes last.
    const Lignes l = db.query(QStringLiteral("SELECT * FROM operations WHERE idm = ? AND iu_membre = ? ORDER BY id"), {r.champ("idm"), r.champ("iumembre")});
    // A member without operations is an ordinary case and is answered as a success with an empty
    // list; the message is there for display.
    if (l.isEmpty()) return Reponse::json({{"status", "success"}, {"data", QJsonArray()}, {"message", "Aucune opération trouvée"}});
    return Reponse::json({{"status", "success"}, {"data", tableau(l)}});
}

// The columns a member upload compares and writes.
const QStringList colonnesMembre{"nom", "postnom", "image_name", "prenom", "civilite", "date_naissance", "telephone", "adresse",
                                 "commune", "ville", "type_membre", "piece_identite", "numero_piece", "date_entree", "sys", "status"};

// Members upload: each member is kept once per key, merchant and branch; the answer counts the
// new, changed and unchanged members.
Reponse envoiMembres(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(QStringLiteral("membres_epargne")).toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Données invalides"));
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    int nouveaux = 0, modifies = 0, inchanges = 0;
    for (const auto& v : doc.array()) {
        const QVariantMap l = ligneRecue(v, r);
        const QString iu = l.value(QStringLiteral("iu")).toString();
        if (iu.isEmpty()) continue;
        const QVariantList cle{iu, l.value("idm"), l.value("id_suc")};
        // Looks for the member under the three parts of the key, so the same iu in two branches
        // makes two members.
        const Lignes existants = db.query(QStringLiteral("SELECT * FROM membres_epargne WHERE iu = ? AND idm = ? AND id_suc = ?"), cle);
        if (existants.isEmpty()) {
            inserer(db, QStringLiteral("membres_epargne"), l);
            ++nouveaux;
            continue;
        }
        // The comparison is made as text on the listed columns. A difference in another column
        // does not count as a change, and the update below would not write it either. A column
        // added to the table must join the list to be followed.
        bool pareil = true;
        for (const QString& c : colonnesMembre)
            pareil = pareil && zolt::texteOuVide(existants.first().value(c)) == zolt::texteOuVide(l.value(c));
        if (pareil) {
            ++inchanges;
            continue;
        }
        QStringList affect;
        QVariantList valeurs;
        // The listed columns are written together, not just those that differ, so one missing from
        // the upload does not keep its stored value. status is among them: a later live copy
        // brings a deleted member back, unlike an operation in envoi.
        for (const QString& c : colonnesMembre) {
            affect << c + QStringLiteral(" = ?");
            valeurs << l.value(c);
        }
        // The values of SET come first and those of the key after them, as the marks stand in the
        // text.
        db.query(QStringLiteral("UPDATE membres_epargne SET %1 WHERE iu = ? AND idm = ? AND id_suc = ?").arg(affect.join(QLatin1Char(','))), valeurs + cle);
        ++modifies;
    }
    // Two new members, one changed and three unchanged are announced as 6 received; members
    // without a key are in none of the counts.
    return Reponse::json({{"status", "success"},
                          {"message", QStringLiteral("%1 membres reçus").arg(nouveaux + modifies + inchanges)},
                          {"details", QJsonObject{{"nouveaux_inseres", nouveaux}, {"existants_modifies", modifies}, {"existants_inchanges", inchanges}}}});
}

// Members download: every member of the branch, deleted ones included.
Reponse receptionMembres(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    const Lignes l = db.query(QStringLiteral("SELECT * FROM membres_epargne WHERE idm = ? AND id_suc = ? ORDER BY id"), {r.champ("idm"), r.champ("id_suc")});
    return Reponse::json({{"status", "success"}, {"data", tableau(l)}});
}

// Products upload: each row is kept once per key, merchant and branch; a row sent again replaces
// it. A row may carry the device's row number or not: it is never stored.
Reponse envoiProduits(const Requete& r, ServeurDemo& s, const QString& table, const QString& champ)
{
    // One routine for both kinds of product: the routes below give it the table and the name of
    // the request field, which differ from each other.
    auto& db = base(s);
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Données invalides"));
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    int n = 0;
    for (const auto& v : doc.array()) {
        const QVariantMap l = ligneRecue(v, r);
        const QString iu = l.value(QStringLiteral("iu")).toString();
        if (iu.isEmpty()) continue;
        // The earlier copy is removed first, as inserer does not look for one. The status received
        // is stored as it is: the last copy sent decides whether the product is live.
        db.query(QStringLiteral("DELETE FROM %1 WHERE iu = ? AND idm = ? AND id_suc = ?").arg(table), {iu, l.value("idm"), l.value("id_suc")});
        inserer(db, table, l);
        ++n;
    }
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 produits reçus").arg(n)}});
}

// Products download: the branch's products, deleted ones included.
Reponse receptionProduits(const Requete& r, ServeurDemo& s, const QString& table)
{
    auto& db = base(s);
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    // Limited to the branch and without a condition on status, where get_produits shows the live
    // products of the whole merchant.
    const Lignes l = db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? ORDER BY id").arg(table), {r.champ("idm"), r.champ("id_suc")});
    return Reponse::json({{"status", "success"}, {"data", tableau(l)}});
}

// Members' photos kept by the store: one folder per merchant and branch, and the member each
// photo was sent for.
QString dossierPhotos(ServeurDemo& s, const QString& idm, const QString& suc)
{
    // Merchant 12 and branch 3 give images_membres/12_3. A slash in either becomes an underscore,
    // so it does not open a further folder level. The copies made by QString(...) are needed
    // because replace changes the string it is called on.
    const QString d = s.dossier() + QStringLiteral("/images_membres/") + QString(idm).replace(QLatin1Char('/'), QLatin1Char('_')) +
                      QLatin1Char('_') + QString(suc).replace(QLatin1Char('/'), QLatin1Char('_'));
    // Creates the missing parents too and does nothing when the folder exists, so reading and
    // writing handlers can both call this first.
    QDir().mkpath(d);
    return d;
}

// Adds the table that links members to photos, which is made here and not from the device's
// definitions. It is not in tablesEpargne, so the two functions at the end of the file do not
// reach it.
zolt::SqliteDb& basePhotos(ServeurDemo& s)
{
    auto& db = base(s);
    if (!db.tableExiste(QStringLiteral("srv_images_membres")))
        db.exec(QStringLiteral("CREATE TABLE srv_images_membres (idm TEXT, id_suc TEXT, iu TEXT, image_name TEXT, file_size INTEGER, modified TEXT)"));
    return db;
}

// Photos upload: a zip of photos and their description; each photo replaces the one of its name.
Reponse envoiPhotos(const Requete& r, ServeurDemo& s)
{
    // The request is a multipart form, so its fields are read from f.champs and not through
    // r.champ as elsewhere.
    const FormulaireMultipart f = FormulaireMultipart::lire(r);
    if (!f.valide || !f.fichiers.contains(QStringLiteral("images_zip"))) return Reponse::erreur(QStringLiteral("Archive manquante"));
    const QString idm = f.champs.value(QStringLiteral("idm")), suc = f.champs.value(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    auto& db = basePhotos(s);
    const QString dossier = dossierPhotos(s, idm, suc);
    // The archive is read in full before the loop starts, so one that cannot be read writes no
    // photo. The handler then returns ahead of the descriptions, and the table keeps its rows.
    try {
        for (const auto& [nom, octets] : zolt::archive_zip::lire(f.fichiers.value(QStringLiteral("images_zip")).octets)) {
            // An entry whose name is turned down is passed over and the rest of the archive is
            // still taken.
            if (!zolt::archive_zip::nomSimple(nom)) continue;
            QFile photo(dossier + QLatin1Char('/') + nom);
            if (photo.open(QIODevice::WriteOnly | QIODevice::Truncate)) photo.write(octets);
        }
    } catch (const std::exception& e) {
        return Reponse::erreur(QString::fromUtf8(e.what()));
    }
    // Descriptions that are missing or unreadable count as an empty list. The photos are then on
    // disk, but listePhotos does not show them until a row names them.
    for (const auto& v : QJsonDocument::fromJson(f.champs.value(QStringLiteral("metadata")).toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        // One row per member: the earlier one goes first, so a photo sent under a new name takes
        // the place of the old one in the listing.
        db.query(QStringLiteral("DELETE FROM srv_images_membres WHERE idm = ? AND id_suc = ? AND iu = ?"), {idm, suc, o.value("iu").toString()});
        // No column names are given, so the six values must keep the order of the columns created
        // in basePhotos. A column added there needs a value here.
        db.query(QStringLiteral("INSERT INTO srv_images_membres VALUES (?, ?, ?, ?, ?, ?)"),
                 {idm, suc, o.value("iu").toString(), o.value("image_name").toString(), o.value("file_size").toInteger(), o.value("modified").toString()});
    }
    // A long set of photos can come in several requests. Each is handled on its own, and its
    // number is returned to the sender.
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Lot %1 reçu").arg(f.champs.value(QStringLiteral("batch_index")))}});
}

// Photos listing: each member's photo with the SHA-256 digest of the stored file.
Reponse listePhotos(const Requete& r, ServeurDemo& s)
{
    auto& db = basePhotos(s);
    const QString dossier = dossierPhotos(s, r.champ("idm"), r.champ("id_suc"));
    QJsonArray images;
    for (const auto& l : db.query(QStringLiteral("SELECT iu, image_name FROM srv_images_membres WHERE idm = ? AND id_suc = ?"), {r.champ("idm"), r.champ("id_suc")})) {
        QFile f(dossier + QLatin1Char('/') + l.value("image_name").toString());
        // A photo that was described but whose file is not there is left out of the listing.
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The digest, in hexadecimal, lets a device compare its own file with the stored one and
        // ask for a download when they differ.
        images.append(QJsonObject{{"iu", l.value("iu").toString()}, {"image_name", l.value("image_name").toString()},
                                  {"hash", QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex())}});
    }
    return Reponse::json({{"status", "success"}, {"images", images}});
}

// Photos download: the asked photos in one zip body.
Reponse telechargementPhotos(const Requete& r, ServeurDemo& s)
{
    const QString dossier = dossierPhotos(s, r.champ("idm"), r.champ("id_suc"));
    QList<QPair<QString, QByteArray>> entrees;
    // images is a JSON list of file names. One that is missing or unreadable is treated as empty,
    // and the answer is an archive without entries.
    for (const auto& v : QJsonDocument::fromJson(r.champ(QStringLiteral("images")).toUtf8()).array()) {
        const QString nom = v.toString();
        QFile f(dossier + QLatin1Char('/') + nom);
        // The name is tested before the file is opened, and && stops there when it is turned down.
        // Names turned down or not found are left out, so the archive may hold fewer photos than
        // were asked for.
        if (zolt::archive_zip::nomSimple(nom) && f.open(QIODevice::ReadOnly)) entrees.append(qMakePair(nom, f.readAll()));
    }
    // The body is the archive itself, not JSON, hence the content type given here.
    return Reponse::brut(zolt::archive_zip::ecrire(entrees), "application/zip");
}

Inscription inscriptionEpargne([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/sync_images_export.php"), envoiPhotos);
    s.route(QStringLiteral("/zolt/mob/sync_images_import.php"), listePhotos);
    s.route(QStringLiteral("/zolt/mob/sync_images_download.php"), telechargementPhotos);
    // The cooperative bank shares these scripts with its own rows.
    s.route(QStringLiteral("/zolt/mob/sync_produits_epargne.php"), [](const Requete& r, ServeurDemo& s) {
        // The cooperative bank's handler looks at the request first. When it returns an answer,
        // that answer is final; when it returns none, the request goes on to this script's own
        // products.
        if (auto coopec = demo::coopec::envoiProduitsCoopec(r, s, QStringLiteral("produits_epargne"))) return *coopec;
        // The request field is in the plural and the table in the singular; inverting the two
        // arguments would read a field that is not sent.
        return envoiProduits(r, s, QStringLiteral("produit_epargne"), QStringLiteral("produits_epargne"));
    });
    s.route(QStringLiteral("/zolt/mob/sync_produits_credit.php"), [](const Requete& r, ServeurDemo& s) {
        if (auto coopec = demo::coopec::envoiProduitsCoopec(r, s, QStringLiteral("produits_credit"))) return *coopec;
        return envoiProduits(r, s, QStringLiteral("produit_credit"), QStringLiteral("produits_credit"));
    });
    // Savings products are read straight from their table, while the credit download below first
    // asks the cooperative bank, as the uploads do.
    s.route(QStringLiteral("/zolt/mob/recuperer_produits_epargne.php"),
            [](const Requete& r, ServeurDemo& s) { return receptionProduits(r, s, QStringLiteral("produit_epargne")); });
    s.route(QStringLiteral("/zolt/mob/recuperer_produits_credit.php"), [](const Requete& r, ServeurDemo& s) {
        if (auto coopec = demo::coopec::recuperationProduitsCreditCoopec(r, s)) return *coopec;
        return receptionProduits(r, s, QStringLiteral("produit_credit"));
    });
    s.route(QStringLiteral("/zolt/mob/sync_membres.php"), envoiMembres);
    s.route(QStringLiteral("/zolt/mob/recuperer_comptes_membres.php"), receptionMembres);
    s.route(QStringLiteral("/zolt/mob/api_epargne_credit_mobile.php"), apiEpargne);
    s.route(QStringLiteral("/zolt/mob/sync_operationsFinances.php"), envoi);
    s.route(QStringLiteral("/zolt/mob/recuperer_operations.php"), reception);
});
}

void ajouterLigneEpargne(ServeurDemo& s, const QString& table, const QVariantMap& ligne)
{
    // A table outside the list is ignored without an error. The row is added without a search for
    // its key, so adding it twice gives two rows, unlike the uploads.
    if (!tablesEpargne.contains(table)) return;
    inserer(base(s), table, ligne);
}

zolt::Lignes lignesEpargne(ServeurDemo& s, const QString& table, const QString& idm)
{
    // An unknown table gives an empty result. For a known one the merchant's rows come in order of
    // arrival, from its various branches and with deleted ones included.
    if (!tablesEpargne.contains(table)) return {};
    return base(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(table), {idm});
}
}
