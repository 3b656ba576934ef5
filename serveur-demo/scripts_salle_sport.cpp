// The gym script: the home's figures of a merchant, for one branch or all of them (an empty
// `id_suc`). Rows live in the store's own tables, made from the device's table definitions.
#include "scripts_salle_sport.h"
#include "plateforme/horloge.h"
#include "services/schema/tables_v1.h"
#include "services/schema/tables_v2_v18.h"
#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>
#include <QJsonObject>
#include <QSet>

namespace demo::salle {

namespace {
using zolt::Lignes;

// Serves twice: baseSalle creates these tables, and ajouterLigneSalle and lignesSalle accept a
// table name only if it is here or is "ventes", since they write the name into the SQL text. A
// name added here needs a definition in the schema's tables.
const QStringList tablesSalle = {"abonnes_salle", "abonnements_salle", "presences_gym", "presences_coach", "coachs_salle", "tests_niveau_salle"};

// Gives the server's store once the gym tables are there. Handlers get their database through it,
// so no query of theirs meets a missing gym table, whichever action comes first.
zolt::SqliteDb& baseSalle(ServeurDemo& s)
{
    auto& db = s.stockage();
    for (const QString& nom : tablesSalle)
        if (!db.tableExiste(nom)) {
            // The definition applies only when the table is created; a table that already exists
            // keeps its columns. The extra column below is added in the same branch because SQLite
            // refuses to add a column twice.
            db.exec(QStringLiteral("CREATE TABLE %1 %2").arg(nom, schema::tableV2V18(nom).definition()));
            // The device adds the test's coach key in a later version of its schema.
            if (nom == QLatin1String("tests_niveau_salle")) db.exec(QStringLiteral("ALTER TABLE tests_niveau_salle ADD COLUMN iu_coach TEXT"));
        }
    // The sales table comes from another schema list, whose lookup gives a pointer; when that is
    // null nothing is created.
    if (!db.tableExiste(QStringLiteral("ventes")))
        if (const auto* t = schema::tableV1(QStringLiteral("ventes"))) db.exec(QStringLiteral("CREATE TABLE ventes %1").arg(t->definition()));
    return db;
}

// The merchant's rows, and the branch's only when one is asked.
struct Portee {
    // A WHERE fragment and its values, in the same order. Statements put the fragment before their
    // own placeholders, so args must come first in the bound list. With idm 7, branch 2 and alias
    // "a." it reads "a.idm = ? AND a.id_suc = ?" with 7 and 2.
    QString filtre;
    QVariantList args;
    // The alias carries its own dot, because it is put directly in front of the column names.
    Portee(const Requete& r, const QString& alias = {})
    {
        filtre = alias + QStringLiteral("idm = ?");
        args << r.champ(QStringLiteral("idm"));
        // An empty branch adds no condition, which widens the result to all the merchant's
        // branches.
        if (!r.champ(QStringLiteral("id_suc")).isEmpty()) {
            filtre += QStringLiteral(" AND ") + alias + QStringLiteral("id_suc = ?");
            args << r.champ(QStringLiteral("id_suc"));
        }
    }
};

QJsonArray tableau(const Lignes& l)
{
    QJsonArray a;
    for (const auto& ligne : l) a.append(QJsonObject::fromVariantMap(ligne));
    return a;
}

// The statement must name its count `n`, the column read here. No row counts as 0.
int compte(zolt::SqliteDb& db, const QString& sql, const QVariantList& args)
{
    const Lignes l = db.query(sql, args);
    return l.isEmpty() ? 0 : l.first().value(QStringLiteral("n")).toInt();
}

Reponse comptesAccueil(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    const Portee p(r);
    // Read once, so the figures below all refer to the same day even if midnight passes during the
    // request.
    const QDate jour = zolt::Horloge::maintenant().date();
    const QString j = jour.toString(QStringLiteral("yyyy-MM-dd"));
    // Counts live rows (status '0') in the asked scope. `plus` is appended after the scope's
    // condition, so its values follow p.args in the bound list.
    const auto n = [&](const QString& table, const QString& plus, const QVariantList& valeurs = {}) {
        return compte(db, QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 AND status = '0'%3").arg(table, p.filtre, plus), p.args + valeurs);
    };
    // The due dates use a half-open range of seven days counting today: on the 10th, the 10th to
    // the 16th are counted and the 17th is not. Comparing text works because yyyy-MM-dd sorts in
    // date order.
    return Reponse::json({{"status", "success"},
                          {"abonnes_actifs", n(QStringLiteral("abonnes_salle"), {})},
                          {"abonnes_coaching", n(QStringLiteral("abonnes_salle"), QStringLiteral(" AND coaching = 'oui'"))},
                          {"presences_today", n(QStringLiteral("presences_gym"), QStringLiteral(" AND date_presence = ?"), {j})},
                          {"echeances_7j", n(QStringLiteral("abonnements_salle"), QStringLiteral(" AND date_echeance >= ? AND date_echeance < ?"),
                                             {j, jour.addDays(7).toString(QStringLiteral("yyyy-MM-dd"))})},
                          {"coachs_presents_today", n(QStringLiteral("presences_coach"), QStringLiteral(" AND date_presence = ?"), {j})}});
}

Reponse statsPresences(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    // Two forms of the same scope: p for the statements that read the attendance table alone, pa
    // for the one where the members table is aliased "a".
    const Portee p(r), pa(r, QStringLiteral("a."));
    // Same order as the placeholders of `ou`: the scope's values, then the two ends of the period,
    // both included by BETWEEN.
    const QVariantList periode = p.args + QVariantList{r.champ(QStringLiteral("date_debut")), r.champ(QStringLiteral("date_fin"))};
    const QString ou = p.filtre + QStringLiteral(" AND status = '0' AND date_presence BETWEEN ? AND ?");
    bool ok = false;
    int jours = r.champ(QStringLiteral("jours_dormant")).toInt(&ok);
    // A missing, unreadable or negative number of days falls back to 14. Zero is accepted and puts
    // the limit at today.
    if (!ok || jours < 0) jours = 14;
    // With 14 days on the 20th the limit is the 6th. The comparison below is strict, so a last
    // visit on the 6th is not dormant and one on the 5th is.
    const QString limite = zolt::Horloge::maintenant().date().addDays(-jours).toString(QStringLiteral("yyyy-MM-dd"));
    // Hours come from the first two characters of the time, so "09:45" counts under "09". A
    // dormant member's last visit is looked up in all the merchant's branches, so a visit
    // elsewhere counts, and the requested period plays no part. A member who never came gets '' as
    // last visit, which sorts before any date, so they are listed and come first.
    return Reponse::json(
        {{"status", "success"},
         {"par_heure", tableau(db.query(QStringLiteral("SELECT substr(heure,1,2) AS h, COUNT(*) AS n FROM presences_gym WHERE %1 GROUP BY h ORDER BY h").arg(ou), periode))},
         {"top_assidus", tableau(db.query(QStringLiteral("SELECT iu_abonne, nom_abonne, COUNT(*) AS visites FROM presences_gym WHERE %1 "
                                                         "GROUP BY iu_abonne, nom_abonne ORDER BY visites DESC LIMIT 10").arg(ou), periode))},
         {"dormants", tableau(db.query(QStringLiteral("SELECT a.iu AS iu_abonne, a.nom AS nom_abonne, a.telephone, "
                                                      "COALESCE((SELECT MAX(date_presence) FROM presences_gym p WHERE p.iu_abonne = a.iu AND p.idm = a.idm "
                                                      "AND p.status = '0'), '') AS derniere_visite FROM abonnes_salle a WHERE %1 AND a.status = '0' "
                                                      "AND derniere_visite < ? ORDER BY derniere_visite LIMIT 50").arg(pa.filtre),
                                       pa.args + QVariantList{limite}))}});
}

Reponse revenus(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    const Portee p(r);
    // Amounts are grouped by currency as well as category, so different currencies are never added
    // together. The date is cut to ten characters because one with a time would sort after the
    // bare end date, which would drop the last day's sales. The prefix matched here is the one
    // ajouterAbonnement writes.
    return Reponse::json({{"status", "success"},
                          {"data", tableau(db.query(QStringLiteral("SELECT categorie_resto AS categorie, devise, SUM(tot_pv) AS total FROM ventes WHERE %1 "
                                                                   "AND status = '0' AND categorie_resto LIKE 'SALLE_%' AND substr(date_operation,1,10) "
                                                                   "BETWEEN ? AND ? GROUP BY categorie_resto, devise").arg(p.filtre),
                                                    p.args + QVariantList{r.champ(QStringLiteral("date_debut")), r.champ(QStringLiteral("date_fin"))}))}});
}

// Used both to insert a member and to choose what an edit may change. modifierLigne writes these
// names into its SQL, so they must be real columns. The keys `iu`, `idm` and `id_suc` are left
// out, which keeps an edit from moving a row to another merchant or branch.
const QStringList colonnesAbonne = {"nom", "telephone", "sexe", "adresse", "profession", "coaching", "montant_acces", "montant_coaching", "devise"};

Reponse abonnes(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    // The branch is always compared here, unlike with Portee: an empty `id_suc` matches only rows
    // whose branch is empty, not the whole merchant. NOCASE folds ASCII letters only, so a name
    // starting with "É" sorts after "Z".
    return Reponse::json({{"status", "success"},
                          {"data", tableau(db.query(QStringLiteral("SELECT * FROM abonnes_salle WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                                   "ORDER BY nom COLLATE NOCASE"),
                                                    {r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("id_suc"))}))}});
}

// Answers its data without any status, as the device's clients expect of this action.
Reponse resumeEcheances(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    // One row per member and category with the furthest due date, so a member who renewed is
    // judged on the latest payment and not on older ones. MAX on text works as long as the dates
    // are written year first.
    return Reponse::json({{"data", tableau(db.query(QStringLiteral("SELECT iu_abonne, categorie, MAX(date_echeance) AS date_echeance FROM abonnements_salle "
                                                                   "WHERE idm = ? AND id_suc = ? AND status = '0' GROUP BY iu_abonne, categorie"),
                                                    {r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("id_suc"))}))}});
}

Reponse ajouterAbonne(const Requete& r, ServeurDemo& s)
{
    // The name is trimmed for this test only; it is stored as it was sent.
    if (r.champ(QStringLiteral("nom")).trimmed().isEmpty() || r.champ(QStringLiteral("iu")).isEmpty()) return Reponse::erreur(QStringLiteral("Nom et clé obligatoires"));
    baseSalle(s);
    QVariantMap l;
    // Every listed column is set from the request, so a field the client left out is still
    // written, with whatever r.champ gives for it.
    for (const QString& c : colonnesAbonne + QStringList{"iu", "qr_token", "date_inscription", "date_creation", "idm", "id_suc"}) l.insert(c, r.champ(c));
    // Set by the server and not read from the request: a new row is always live.
    l.insert(QStringLiteral("status"), QStringLiteral("0"));
    ajouterLigneSalle(s, QStringLiteral("abonnes_salle"), l);
    return Reponse::json({{"status", "success"}, {"message", "Abonné ajouté"}});
}

// A payment: its subscription row and its receipt row, as the device writes them locally.
Reponse ajouterAbonnement(const Requete& r, ServeurDemo& s)
{
    bool ok = false;
    const double montant = r.champ(QStringLiteral("montant")).toDouble(&ok);
    // An empty or non-numeric amount fails the conversion. Zero and negative amounts are refused
    // too, so no receipt is made for them.
    if (!ok || montant <= 0) return Reponse::erreur(QStringLiteral("Montant invalide"));
    if (r.champ(QStringLiteral("iu")).isEmpty() || r.champ(QStringLiteral("iu_abonne")).isEmpty()) return Reponse::erreur(QStringLiteral("Paiement incomplet"));
    QVariantMap a;
    for (const char* c : {"iu_abonne", "nom_abonne", "categorie", "devise", "date_debut", "date_echeance", "date_paiement", "heure", "mode_paiement",
                          "user", "iu", "iu_vente", "idm", "id_suc"})
        a.insert(QString::fromLatin1(c), r.champ(QString::fromLatin1(c)));
    // Stored as the number already checked, not as the text that was received.
    a.insert(QStringLiteral("montant"), montant);
    a.insert(QStringLiteral("status"), QStringLiteral("0"));
    ajouterLigneSalle(s, QStringLiteral("abonnements_salle"), a);
    const QString cat = r.champ(QStringLiteral("categorie"));
    // `iu_vente` ties the two rows together: the subscription keeps it, and it is the receipt's
    // key and invoice number, which supprimerAbonnement uses to cancel the receipt. The category
    // gets the prefix that revenus looks for, so "X" is stored as "SALLE_X"; without it the
    // payment would be missing from the revenue figures. revenus adds up `tot_pv`.
    ajouterLigneSalle(s, QStringLiteral("ventes"), {{"iu", r.champ(QStringLiteral("iu_vente"))}, {"facture", r.champ(QStringLiteral("iu_vente"))},
                                                   {"idm", r.champ(QStringLiteral("idm"))}, {"id_suc", r.champ(QStringLiteral("id_suc"))},
                                                   {"tot_pv", montant}, {"pv", montant}, {"devise", r.champ(QStringLiteral("devise"))},
                                                   {"date_operation", r.champ(QStringLiteral("date_paiement"))}, {"status", "0"},
                                                   {"categorie_resto", QStringLiteral("SALLE_") + cat}, {"client", r.champ(QStringLiteral("nom_abonne"))}});
    return Reponse::json({{"status", "success"}, {"message", "Paiement enregistré"}});
}

Reponse abonnements(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    // A member's payments from all the merchant's branches, newest first. Payments of the same day
    // are ordered by `id`, so the last one inserted comes first.
    return Reponse::json({{"status", "success"},
                          {"data", tableau(db.query(QStringLiteral("SELECT * FROM abonnements_salle WHERE idm = ? AND iu_abonne = ? AND status = '0' "
                                                                   "ORDER BY date_paiement DESC, id DESC"),
                                                    {r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("iu_abonne"))}))}});
}

Reponse supprimerAbonnement(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    const QString idm = r.champ(QStringLiteral("idm"));
    // Deleting marks the row with status '1' and leaves it in place; the lists ask for status '0'.
    // The merchant is part of the condition, so a key belonging to another merchant matches
    // nothing.
    db.query(QStringLiteral("UPDATE abonnements_salle SET status = '1' WHERE iu = ? AND idm = ?"), {r.champ(QStringLiteral("iu")), idm});
    // changes() counts the rows of the latest write on this connection, so it must be read before
    // another statement writes. The UPDATE does not look at the status, so deleting the same
    // payment twice succeeds both times.
    if (db.query(QStringLiteral("SELECT changes() AS n")).first().value(QStringLiteral("n")).toInt() == 0) return Reponse::erreur(QStringLiteral("Paiement introuvable"));
    // The receipt is cancelled only when its key is sent, and whether a receipt matched does not
    // alter the answer.
    if (!r.champ(QStringLiteral("iu_vente")).isEmpty())
        db.query(QStringLiteral("UPDATE ventes SET status = '1' WHERE iu = ? AND idm = ?"), {r.champ(QStringLiteral("iu_vente")), idm});
    return Reponse::json({{"status", "success"}});
}

// The branch's check-in key, made once from the secure random source and kept in the store.
QString clePointage(ServeurDemo& s, const QString& idm, const QString& suc)
{
    auto& db = baseSalle(s);
    // The primary key on the pair allows one check-in key per merchant and branch.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cles_pointage (idm TEXT, id_suc TEXT, cle TEXT, PRIMARY KEY (idm, id_suc))"));
    const Lignes l = db.query(QStringLiteral("SELECT cle FROM cles_pointage WHERE idm = ? AND id_suc = ?"), {idm, suc});
    // An existing key is always reused. Replacing it would make refusDuLien reject every address
    // signed with the old one.
    if (!l.isEmpty()) return l.first().value(QStringLiteral("cle")).toString();
    // The buffer starts uninitialised and is then wholly filled as eight 32-bit numbers. Its size
    // must stay a multiple of 4, or the last bytes would be left unset.
    QByteArray octets(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(octets.data()), octets.size() / 4);
    // The 32 bytes become 43 characters with no padding. This text itself, not the bytes it
    // encodes, is the signing key, so whoever signs an address must use it undecoded.
    const QString cle = QString::fromLatin1(octets.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    db.query(QStringLiteral("INSERT INTO cles_pointage (idm, id_suc, cle) VALUES (?, ?, ?)"), {idm, suc, cle});
    return cle;
}

Reponse cleDePointage(const Requete& r, ServeurDemo& s)
{
    // Keys belong to one branch, so an empty `id_suc` cannot mean the whole merchant here. The
    // merchant has already been checked by salleSport.
    if (r.champ(QStringLiteral("id_suc")).isEmpty()) return Reponse::erreur(QStringLiteral("Succursale manquante"));
    return Reponse::json({{"status", "success"}, {"cle", clePointage(s, r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("id_suc")))}});
}

// Serves members and coaches alike, since both tables have the columns used here. The table name
// goes into the SQL text and comes from the literals in salleSport, not from the request.
Reponse presences(const Requete& r, ServeurDemo& s, const QString& table)
{
    auto& db = baseSalle(s);
    const Portee p(r);
    return Reponse::json({{"status", "success"},
                          {"data", tableau(db.query(QStringLiteral("SELECT * FROM %2 WHERE %1 AND status = '0' AND date_presence BETWEEN ? AND ? "
                                                                   "ORDER BY date_presence DESC, heure DESC").arg(p.filtre, table),
                                                    p.args + QVariantList{r.champ(QStringLiteral("date_debut")), r.champ(QStringLiteral("date_fin"))}))}});
}

// One check-in per person and day in the whole merchant; true when the row was written.
bool pointerUneFois(zolt::SqliteDb& db, const QString& table, const QString& cle, const QVariantMap& ligne)
{
    const QString idm = ligne.value(QStringLiteral("idm")).toString();
    // The branch is left out of the test, so a check-in at branch 1 blocks another at branch 2 on
    // the same day. A row whose status is no longer '0' does not block a new one.
    if (!db.query(QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? AND %2 = ? AND date_presence = ? AND status = '0'").arg(table, cle),
                  {idm, ligne.value(cle), ligne.value(QStringLiteral("date_presence"))})
             .isEmpty())
        return false;
    // Unlike ajouterLigneSalle, this insert does not filter names against the table, so each key
    // of `ligne` must be an existing column.
    QStringList noms, marques;
    QVariantList valeurs;
    // Names and values are collected in one pass over the map, which keeps each value level with
    // its column.
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        noms << it.key();
        marques << QStringLiteral("?");
        valeurs << it.value();
    }
    db.query(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), valeurs);
    return true;
}

// A check-in posted by a device, for members ("abonne") or coaches ("coach").
Reponse ajouterPresence(const Requete& r, ServeurDemo& s, const QString& table, const QString& qui)
{
    // The suffix gives the column names: "abonne" leads to `iu_abonne` and `nom_abonne`, "coach"
    // to `iu_coach` and `nom_coach`. It must suit the table passed with it.
    const QString cle = QStringLiteral("iu_") + qui, nom = QStringLiteral("nom_") + qui;
    QVariantMap l;
    for (const QString& c : {QStringLiteral("idm"), QStringLiteral("id_suc"), cle, nom, QStringLiteral("date_presence"), QStringLiteral("heure"),
                             QStringLiteral("jour_semaine"), QStringLiteral("source"), QStringLiteral("iu")})
        l.insert(c, r.champ(c));
    // Person and day are what pointerUneFois compares, so a check-in lacking either is refused.
    // The other fields are stored as received.
    if (l.value(cle).toString().isEmpty() || l.value(QStringLiteral("date_presence")).toString().isEmpty()) return Reponse::erreur(QStringLiteral("Champs manquants"));
    l.insert(QStringLiteral("status"), QStringLiteral("0"));
    l.insert(QStringLiteral("etat"), QStringLiteral("oui"));
    const bool ecrit = pointerUneFois(baseSalle(s), table, cle, l);
    // A repeated check-in is still a success, with `duplicate` set to true, so a device sending
    // the same one again gets no error and no second row is written.
    return Reponse::json({{"status", "success"}, {"duplicate", !ecrit}});
}

// Plays the same part for coaches as colonnesAbonne does for members: the columns an insert fills
// and the full list an edit may touch.
const QStringList colonnesCoach = {"nom", "telephone", "sexe", "adresse", "specialite", "date_embauche", "actif", "montant_salaire", "devise"};

Reponse coachs(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    return Reponse::json({{"status", "success"},
                          {"data", tableau(db.query(QStringLiteral("SELECT * FROM coachs_salle WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                                   "ORDER BY nom COLLATE NOCASE"),
                                                    {r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("id_suc"))}))}});
}

Reponse ajouterCoach(const Requete& r, ServeurDemo& s)
{
    // The row's key is chosen by the caller and must be present, because later edits and deletions
    // find the row by `iu` and `idm`.
    if (r.champ(QStringLiteral("nom")).trimmed().isEmpty() || r.champ(QStringLiteral("iu")).isEmpty()) return Reponse::erreur(QStringLiteral("Nom et clé obligatoires"));
    QVariantMap l;
    for (const QString& c : colonnesCoach + QStringList{"iu", "qr_token", "date_creation", "idm", "id_suc"}) l.insert(c, r.champ(c));
    l.insert(QStringLiteral("status"), QStringLiteral("0"));
    ajouterLigneSalle(s, QStringLiteral("coachs_salle"), l);
    return Reponse::json({{"status", "success"}, {"message", "Coach ajouté"}});
}

// The edited columns of a live row of the merchant, or a refusal naming what was not found.
Reponse modifierLigne(const Requete& r, ServeurDemo& s, const QString& table, const QStringList& colonnes, const QString& introuvable)
{
    // Builds the SET list from the allowed columns the request carries, so names come from the
    // fixed list and only values come from the client. With `nom` and `telephone` sent, it reads
    // "nom = ?, telephone = ?" and binds those two values, then `iu` and `idm`.
    auto& db = baseSalle(s);
    QStringList sets;
    QVariantList valeurs;
    for (const QString& c : colonnes) {
        // Tests presence, not content: a column sent empty is written with that empty value, while
        // one not sent keeps its stored value.
        if (!r.champs.contains(c)) continue;
        sets << c + QStringLiteral(" = ?");
        valeurs << r.champ(c);
    }
    // An empty SET list would not be valid SQL, so this answers before any statement is built.
    if (sets.isEmpty()) return Reponse::erreur(QStringLiteral("Rien à modifier"));
    // Added after the column values because the WHERE placeholders come last in the statement.
    valeurs << r.champ(QStringLiteral("iu")) << r.champ(QStringLiteral("idm"));
    db.query(QStringLiteral("UPDATE %1 SET %2 WHERE iu = ? AND idm = ?").arg(table, sets.join(QStringLiteral(", "))), valeurs);
    // Counts matched rows, not altered values, so saving the same values again is a success. Zero
    // means that the merchant has no row with this key.
    if (db.query(QStringLiteral("SELECT changes() AS n")).first().value(QStringLiteral("n")).toInt() == 0) return Reponse::erreur(introuvable);
    return Reponse::json({{"status", "success"}});
}

Reponse supprimerLigne(const Requete& r, ServeurDemo& s, const QString& table, const QString& introuvable)
{
    auto& db = baseSalle(s);
    // The same marking as for payments: the row stays in the table with status '1' and drops out
    // of the lists that ask for '0'. Repeating the deletion succeeds, as the row is still matched.
    db.query(QStringLiteral("UPDATE %1 SET status = '1' WHERE iu = ? AND idm = ?").arg(table), {r.champ(QStringLiteral("iu")), r.champ(QStringLiteral("idm"))});
    if (db.query(QStringLiteral("SELECT changes() AS n")).first().value(QStringLiteral("n")).toInt() == 0) return Reponse::erreur(introuvable);
    return Reponse::json({{"status", "success"}});
}

// A member's live level tests across the merchant's branches, oldest first.
Reponse testsNiveau(const Requete& r, ServeurDemo& s)
{
    auto& db = baseSalle(s);
    // The ascending `id` settles tests of the same date in the order they were inserted.
    return Reponse::json({{"status", "success"},
                          {"data", tableau(db.query(QStringLiteral("SELECT * FROM tests_niveau_salle WHERE idm = ? AND iu_abonne = ? AND status = '0' "
                                                                   "ORDER BY date_test, id"),
                                                    {r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("iu_abonne"))}))}});
}

Reponse ajouterTestNiveau(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("iu")).isEmpty() || r.champ(QStringLiteral("iu_abonne")).isEmpty()) return Reponse::erreur(QStringLiteral("Test incomplet"));
    bool ok = false;
    const double moyenne = r.champ(QStringLiteral("moyenne")).toDouble(&ok);
    // Only text that is not a number is refused; an average of 0 is a valid result.
    if (!ok) return Reponse::erreur(QStringLiteral("Moyenne invalide"));
    QVariantMap l;
    for (const char* c : {"iu", "iu_abonne", "nom_abonne", "date_test", "observation", "coach", "iu_coach", "idm", "id_suc"})
        l.insert(QString::fromLatin1(c), r.champ(QString::fromLatin1(c)));
    l.insert(QStringLiteral("moyenne"), moyenne);
    l.insert(QStringLiteral("status"), QStringLiteral("0"));
    ajouterLigneSalle(s, QStringLiteral("tests_niveau_salle"), l);
    return Reponse::json({{"status", "success"}, {"message", "Test enregistré"}});
}

// Chooses the handler from `action`. The shared handlers receive their table, column list and
// refusal text as literals here, so no table name comes from the request.
Reponse salleSport(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    // Checked once for all actions; the handlers build their conditions on `idm` without testing
    // it again.
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    if (action == QLatin1String("get_dashboard_counts")) return comptesAccueil(r, s);
    if (action == QLatin1String("get_presences_stats")) return statsPresences(r, s);
    if (action == QLatin1String("get_revenus_by_devise")) return revenus(r, s);
    if (action == QLatin1String("get_abonnes")) return abonnes(r, s);
    if (action == QLatin1String("get_echeances_resume")) return resumeEcheances(r, s);
    if (action == QLatin1String("add_abonne")) return ajouterAbonne(r, s);
    if (action == QLatin1String("update_abonne")) return modifierLigne(r, s, QStringLiteral("abonnes_salle"), colonnesAbonne, QStringLiteral("Abonné introuvable"));
    if (action == QLatin1String("delete_abonne")) return supprimerLigne(r, s, QStringLiteral("abonnes_salle"), QStringLiteral("Abonné introuvable"));
    if (action == QLatin1String("add_abonnement")) return ajouterAbonnement(r, s);
    if (action == QLatin1String("get_abonnements")) return abonnements(r, s);
    if (action == QLatin1String("delete_abonnement")) return supprimerAbonnement(r, s);
    if (action == QLatin1String("get_cle_pointage")) return cleDePointage(r, s);
    if (action == QLatin1String("get_coachs")) return coachs(r, s);
    if (action == QLatin1String("get_tests")) return testsNiveau(r, s);
    if (action == QLatin1String("add_test")) return ajouterTestNiveau(r, s);
    if (action == QLatin1String("add_coach")) return ajouterCoach(r, s);
    if (action == QLatin1String("update_coach")) return modifierLigne(r, s, QStringLiteral("coachs_salle"), colonnesCoach, QStringLiteral("Coach introuvable"));
    if (action == QLatin1String("delete_coach")) return supprimerLigne(r, s, QStringLiteral("coachs_salle"), QStringLiteral("Coach introuvable"));
    if (action == QLatin1String("get_presences")) return presences(r, s, QStringLiteral("presences_gym"));
    if (action == QLatin1String("add_presence")) return ajouterPresence(r, s, QStringLiteral("presences_gym"), QStringLiteral("abonne"));
    if (action == QLatin1String("get_presences_coach")) return presences(r, s, QStringLiteral("presences_coach"));
    if (action == QLatin1String("add_presence_coach")) return ajouterPresence(r, s, QStringLiteral("presences_coach"), QStringLiteral("coach"));
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Wraps one message in a small HTML page. The text is escaped because it can contain a stored
// member or coach name: "<" comes out as "&lt;" and cannot act as markup.
Reponse page(const QString& message, int statut = 200)
{
    return Reponse::brut(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Pointage</title></head><body><p>%1</p></body></html>")
                             .arg(message.toHtmlEscaped())
                             .toUtf8(),
                         "text/html; charset=utf-8", statut);
}

// The signed address's check: its fields before "s" in their order, signed with the branch's
// key; a rotating code ("C") carries a second no older than a minute.
std::optional<QString> refusDuLien(const Requete& r, ServeurDemo& s)
{
    // The items are kept as an ordered list because the signature covers their order as well as
    // their values.
    const auto items = r.query.queryItems(QUrl::FullyDecoded);
    // The signature has to be the last item, so that all the others come before it and are signed.
    // A field added after it makes the address invalid.
    if (items.isEmpty() || items.last().first != QLatin1String("s")) return QStringLiteral("Lien de pointage invalide.");
    QStringList paires;
    QMap<QString, QString> champs;
    // Stops one short of the end, which leaves the signature itself out of the signed text.
    for (int i = 0; i + 1 < items.size(); ++i) {
        // Values were decoded above and are encoded again, so the signed text does not depend on
        // how the address was escaped in transit. A branch "A B" is signed as "suc=A%20B", and the
        // signer must encode in the same way.
        paires << items.at(i).first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(items.at(i).second));
        champs.insert(items.at(i).first, items.at(i).second);
    }
    const QString idm = champs.value(QStringLiteral("idm")), suc = champs.value(QStringLiteral("suc"));
    // Both are needed to choose the key the signature is checked against.
    if (idm.isEmpty() || suc.isEmpty()) return QStringLiteral("Lien de pointage invalide.");
    // An HMAC-SHA256 is 32 bytes, hence 43 characters in this URL form without padding. The
    // received code must have the same form, as the texts are compared without decoding.
    const QByteArray attendu = QMessageAuthenticationCode::hash(paires.join(QLatin1Char('&')).toUtf8(), clePointage(s, idm, suc).toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray recu = items.last().second.toLatin1();
    // Compared in constant time: the page must not tell how much of a forged code was right.
    unsigned char difference = attendu.size() == recu.size() ? 0 : 1;
    // Differences are gathered over the common length with no early exit. A different length has
    // already set the flag, so a shortened code with the right beginning is still refused.
    for (int i = 0; i < qMin(attendu.size(), recu.size()); ++i) difference |= static_cast<unsigned char>(attendu.at(i) ^ recu.at(i));
    if (difference) return QStringLiteral("Lien de pointage invalide.");
    // `m` is one of the signed fields, so changing it to skip the time check breaks the signature.
    // An address with another `m`, or none, has no time limit.
    if (champs.value(QStringLiteral("m")) == QLatin1String("C")) {
        bool ok = false;
        const qint64 t = champs.value(QStringLiteral("t")).toLongLong(&ok);
        const qint64 maintenant = zolt::Horloge::msDepuisEpoque() / 1000;
        // The tolerance runs both ways, to allow for a clock that is ahead. With the server at
        // second 1000, 940 to 1060 is accepted, while 939 and 1061 are refused.
        if (!ok || maintenant - t > 60 || t - maintenant > 60) return QStringLiteral("QR expiré : scannez le QR affiché à l'accueil.");
    }
    // No refusal text means that the address is accepted.
    return std::nullopt;
}

// The telephone form of a check-in page: members ("abonne", rows "qr_salle") or coaches
// ("coach", rows "qr_web"), once the signed address is checked.
Reponse pagePointage(const Requete& r, ServeurDemo& s, const QString& qui)
{
    // Runs for the form and again when it is posted, so a rotating code can expire while the
    // number is being typed.
    if (const auto refus = refusDuLien(r, s)) return page(*refus, 403);
    // The form has no action attribute, so the browser posts it to the same address, signed query
    // included. That is how the second check gets its fields.
    if (r.methode != QLatin1String("POST"))
        return Reponse::brut(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Pointage</title></head><body>"
                                            "<form method=\"post\"><label>Numéro de téléphone <input name=\"telephone\"></label>"
                                            "<button>Pointer</button></form></body></html>")
                                 .toUtf8(),
                             "text/html; charset=utf-8");
    const bool coach = qui == QLatin1String("coach");
    const QString table = coach ? QStringLiteral("coachs_salle") : QStringLiteral("abonnes_salle");
    // Merchant and branch are read from the signed address and not from the posted form, which
    // supplies the telephone number alone.
    const QString idm = r.query.queryItemValue(QStringLiteral("idm"), QUrl::FullyDecoded), suc = r.query.queryItemValue(QStringLiteral("suc"), QUrl::FullyDecoded);
    const QString tel = r.champ(QStringLiteral("telephone")).trimmed();
    auto& db = baseSalle(s);
    // An empty number skips the search, as it would otherwise match a person stored without one.
    // The number must equal the stored text exactly apart from outer spaces, and if several people
    // of the branch share it, one row is taken.
    const Lignes a = tel.isEmpty() ? Lignes{}
                                   : db.query(QStringLiteral("SELECT iu, nom FROM %1 WHERE idm = ? AND id_suc = ? AND telephone = ? AND status = '0' LIMIT 1").arg(table),
                                              {idm, suc, tel});
    if (a.isEmpty()) return page(QStringLiteral("Numéro inconnu."), 404);
    // One reading of the clock supplies the day, time, weekday and key, so they cannot disagree
    // around midnight.
    const QDateTime maintenant = zolt::Horloge::maintenant();
    static const QStringList jours{"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
    const QString nom = a.first().value(QStringLiteral("nom")).toString();
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, so subtracting 1 gives the index in
    // `jours`: Sunday is 7 and reads entry 6. The row's key is "W" followed by the time in
    // milliseconds.
    const QVariantMap ligne{{"idm", idm}, {"id_suc", suc}, {QStringLiteral("iu_") + qui, a.first().value(QStringLiteral("iu"))}, {QStringLiteral("nom_") + qui, nom},
                            {"date_presence", maintenant.toString(QStringLiteral("yyyy-MM-dd"))}, {"heure", maintenant.toString(QStringLiteral("HH:mm"))},
                            {"jour_semaine", jours.at(maintenant.date().dayOfWeek() - 1)}, {"source", coach ? "qr_web" : "qr_salle"}, {"status", "0"}, {"etat", "oui"},
                            {"iu", QStringLiteral("W") + QString::number(maintenant.toMSecsSinceEpoch())}};
    // A second check-in on the same day is an ordinary page with status 200, not an error.
    if (!pointerUneFois(db, coach ? QStringLiteral("presences_coach") : QStringLiteral("presences_gym"), QStringLiteral("iu_") + qui, ligne))
        return page(nom + QStringLiteral(" a déjà pointé aujourd'hui."));
    return page(QStringLiteral("Présence enregistrée : ") + nom);
}

// Both check-in pages share pagePointage, and the path decides whether it looks among members or
// coaches. The word passed also forms the column names `iu_` and `nom_`, so it has to be one of
// these two.
Inscription inscriptionSalle([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_salle_sport_mobile.php"), salleSport);
    s.route(QStringLiteral("/zolt/mob/salle_checkin.php"), [](const Requete& r, ServeurDemo& s) { return pagePointage(r, s, QStringLiteral("abonne")); });
    s.route(QStringLiteral("/zolt/mob/salle_checkin_coach.php"), [](const Requete& r, ServeurDemo& s) { return pagePointage(r, s, QStringLiteral("coach")); });
});
}

void ajouterLigneSalle(ServeurDemo& s, const QString& table, const QVariantMap& ligne)
{
    // An unknown table is ignored without an error, so the caller gets no sign that nothing was
    // written. The test must come before the SQL below, which contains the table name as text.
    if (!tablesSalle.contains(table) && table != QLatin1String("ventes")) return;
    auto& db = baseSalle(s);
    QSet<QString> cols;
    // Read after baseSalle has created the tables, since a missing table would list no columns.
    for (const auto& c : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) cols << c.value(QStringLiteral("name")).toString();
    QStringList noms, marques;
    QVariantList valeurs;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        // Keys that the table does not have are dropped, so a caller may pass a map with extra
        // fields and the insert still succeeds.
        if (!cols.contains(it.key())) continue;
        noms << it.key();
        marques << QStringLiteral("?");
        valeurs << it.value();
    }
    db.query(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), valeurs);
}

// Returns all the merchant's rows in order of insertion, including those marked deleted, so a
// caller wanting live rows must look at `status`. An unknown table gives an empty list.
Lignes lignesSalle(ServeurDemo& s, const QString& table, const QString& idm)
{
    if (!tablesSalle.contains(table) && table != QLatin1String("ventes")) return {};
    return baseSalle(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(table), {idm});
}
}
