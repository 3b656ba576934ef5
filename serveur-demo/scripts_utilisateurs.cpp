// The merchants' staff accounts: list, creation, change, deletion, the uniqueness check and the
// upload of a device's users. Passwords are kept only as Argon2id hashes and never sent back.
#include "scripts_utilisateurs.h"
#include "scripts_succursales.h"
#include "serveur_demo.h"
#include "services/mot_de_passe.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {
using demo::Reponse;
using demo::Requete;
using demo::ServeurDemo;

// Each name serves as a column of utilisateurs_geres, as a key in the JSON exchanged and as a form
// field of the update action. The names are joined into SQL text as they stand, so they must
// remain fixed plain identifiers. CREATE TABLE IF NOT EXISTS leaves an existing table unchanged,
// so a new name only reaches a table created afterwards.
const QStringList& permissions()
{
    static const QStringList p = {
        "modifier_vente", "modifier_date", "vente_perte", "afficher_stock", "vendre_sans_stock", "supprimer_vente", "voir_rapport_vente",
        "voir_vente_jour", "ajouter_stock", "ajouter_produit", "tva", "gerer_emplacement", "gestion_client", "gerer_fidelite_client",
        "vente_gros_detail", "gerer_produit_par_fournisseur", "exporter", "sender_sms", "acces_caisse", "faire_vente",
        "ec_voir_tous_membres", "ec_voir_toutes_operations", "ec_ajouter_membre", "ec_modifier_membre", "ec_supprimer_membre",
        "ec_vendre_carte", "ec_depot", "ec_retrait", "ec_historique", "ec_rapports", "ec_archives", "ec_supprimer_operation"};
    return p;
}

const QStringList& reglages()
{
    static const QStringList r = {"pourcentage_remise", "pourcentage_coiffeur", "points_par_montant", "nombre_point", "equivalent_point"};
    return r;
}

const QStringList& positions()
{
    static const QStringList p = {"latitude", "longitude", "pays", "ville", "etat", "commune", "quartier", "avenue", "date_derniere_localisation"};
    return p;
}

// The value becomes the column's DEFAULT, so it applies to each insert that leaves the permission
// out: faire_vente starts as oui, supprimer_vente as non. A permission missing from this list is
// refused by default.
QString defautPermission(const QString& cle)
{
    static const QStringList oui = {"faire_vente", "ec_voir_tous_membres", "ec_voir_toutes_operations", "ec_ajouter_membre",
                                    "ec_modifier_membre", "ec_vendre_carte", "ec_depot", "ec_retrait", "ec_historique", "ec_rapports",
                                    "ec_archives"};
    return oui.contains(cle) ? QStringLiteral("oui") : QStringLiteral("non");
}

// Each way into this code goes through here first, so the table exists before it is queried.
// compte_id is UNIQUE so that a registration account has at most one row; SQLite lets many rows
// hold NULL there, which staff without such an account need.
zolt::SqliteDb& baseUtilisateurs(ServeurDemo& s)
{
    auto& db = demo::succursales::base(s);
    QStringList colonnes = {"id INTEGER PRIMARY KEY AUTOINCREMENT", "idm TEXT", "username TEXT", "mdp TEXT", "nom TEXT", "role TEXT",
                            "id_suc TEXT", "civilite TEXT", "tel_agent TEXT", "sms_sendername TEXT", "compte_id INTEGER UNIQUE"};
    for (const auto& p : permissions()) colonnes.append(p + QStringLiteral(" TEXT DEFAULT '") + defautPermission(p) + QLatin1Char('\''));
    for (const auto& r : reglages())
        colonnes.append(r + QStringLiteral(" TEXT DEFAULT '") + (r == QLatin1String("points_par_montant") ? "1" : "0") + QLatin1Char('\''));
    for (const auto& p : positions()) colonnes.append(p + QStringLiteral(" TEXT"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS utilisateurs_geres (") + colonnes.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return db;
}

// The merchant's own accounts (made at registration) are users of the merchant too.
void reprendreComptes(zolt::SqliteDb& db, const QString& idm)
{
    if (!db.tableExiste(QStringLiteral("comptes"))) return;
    // The inner IS NOT NULL matters: in SQL, NOT IN against a list holding a NULL is never true,
    // so a single staff row without compte_id would stop all accounts from being picked up.
    // Leaving out linked ids keeps repeated calls from inserting an account again.
    const auto comptes = db.query(QStringLiteral("SELECT * FROM comptes WHERE idm = ? AND id NOT IN"
                                                 " (SELECT compte_id FROM utilisateurs_geres WHERE compte_id IS NOT NULL)"),
                                  {idm});
    for (const auto& c : comptes) {
        // An account whose email is already a username, of this merchant or another, is passed
        // over, so no second row with the same login appears.
        if (!db.query(QStringLiteral("SELECT 1 FROM utilisateurs_geres WHERE lower(username) = lower(?)"), {c.value("email")}).isEmpty()) continue;
        // The password is not copied, so mdp stays NULL in the new row, and the permissions take
        // their column defaults. idsuc and telephone go to id_suc and tel_agent.
        db.execute(QStringLiteral("INSERT INTO utilisateurs_geres (idm, username, nom, role, id_suc, civilite, tel_agent, compte_id)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {idm, c.value("email"), c.value("nom"), c.value("role"), c.value("idsuc"), c.value("civilite"), c.value("telephone"),
                    c.value("id")});
    }
}

// Reduces a phone number to its last nine digits so that different spellings compare equal: "+99
// 123 456 789" and "0123456789" both give 123456789. Shorter numbers come back with all their
// digits, and the caller must check the length.
QString chiffres9(const QString& t)
{
    QString d;
    for (const QChar c : t)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d.append(c);
    return d.size() > 9 ? d.right(9) : d;
}

// Looks at the users of all merchants and at the registration accounts, not only at this
// merchant's. exclure is the user's own current username, whose rows do not count; when it is
// empty, each match counts.
bool emailPris(zolt::SqliteDb& db, const QString& email, const QString& exclure)
{
    for (const char* sql : {"SELECT username AS e FROM utilisateurs_geres WHERE lower(username) = lower(?)",
                            "SELECT email AS e FROM comptes WHERE lower(email) = lower(?)"}) {
        if (QString::fromLatin1(sql).contains(QLatin1String("comptes")) && !db.tableExiste(QStringLiteral("comptes"))) continue;
        for (const auto& l : db.query(QString::fromLatin1(sql), {email.trimmed()}))
            if (l.value("e").toString().toLower() != exclure.trimmed().toLower() || exclure.trimmed().isEmpty()) return true;
    }
    return false;
}

bool telPris(zolt::SqliteDb& db, const QString& tel, const QString& exclure)
{
    const QString cle = chiffres9(tel);
    // Fewer than nine digits never count as taken, so several users may have no number or a short
    // one.
    if (cle.size() < 9) return false;
    // Numbers are stored as they were entered, so a plain SQL comparison would miss other
    // spellings; each is reduced by chiffres9 here, for all merchants.
    for (const auto& l : db.query(QStringLiteral("SELECT username, tel_agent FROM utilisateurs_geres WHERE tel_agent IS NOT NULL AND tel_agent <> ''")))
        if (chiffres9(l.value("tel_agent").toString()) == cle &&
            (exclure.isEmpty() || l.value("username").toString().toLower() != exclure.trimmed().toLower()))
            return true;
    return false;
}

QJsonObject enregistrement(ServeurDemo& s, zolt::SqliteDb& db, const zolt::Ligne& u)
{
    QJsonObject o{{"id", u.value("id").toLongLong()}};
    // The fields sent are named one by one, which keeps mdp out of the answer. A NULL column
    // becomes a JSON null, so the receiver can tell it from an empty text.
    for (const char* k : {"nom", "username", "role", "id_suc", "civilite", "tel_agent", "sms_sendername"})
        o.insert(QLatin1String(k), u.value(QLatin1String(k)).isNull() ? QJsonValue() : QJsonValue(u.value(QLatin1String(k)).toString()));
    o.insert(QStringLiteral("nom_succursale"), demo::succursales::nomDe(s, u.value("id_suc").toString()));
    for (const auto& k : permissions() + reglages()) o.insert(k, u.value(k).isNull() ? QJsonValue() : QJsonValue(u.value(k).toString()));
    zolt::Ligne position = u;
    // A registration account's position is the one its sign-ins report.
    if (!u.value("compte_id").isNull() && db.tableExiste(QStringLiteral("comptes"))) {
        const auto c = db.query(QStringLiteral("SELECT latitude, longitude, date_derniere_localisation FROM comptes WHERE id = ?"), {u.value("compte_id")});
        // Only values the account really has replace those of the staff row: with a latitude in
        // comptes but a NULL date_derniere_localisation, the date still comes from u. This works
        // because the three selected names are also names in positions().
        if (!c.isEmpty())
            for (auto it = c.first().cbegin(); it != c.first().cend(); ++it)
                if (!it.value().isNull()) position.insert(it.key(), it.value());
    }
    for (const auto& k : positions()) o.insert(k, position.value(k).isNull() ? QJsonValue() : QJsonValue(position.value(k).toString()));
    return o;
}

Reponse utilisateurs(const Requete& r, ServeurDemo& s)
{
    auto& db = baseUtilisateurs(s);
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // Runs before each action so that lists, uniqueness checks and changes already see the
    // accounts made at registration.
    reprendreComptes(db, idm);

    if (action == QLatin1String("list")) {
        QJsonArray data;
        for (const auto& u : db.query(QStringLiteral("SELECT * FROM utilisateurs_geres WHERE idm = ? ORDER BY nom"), {idm}))
            data.append(enregistrement(s, db, u));
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("check_unique")) {
        const QString exclure = r.champ(QStringLiteral("exclude_username"));
        const QString email = r.champ(QStringLiteral("username"));
        return Reponse::json({{"status", "success"},
                              {"username_taken", !email.trimmed().isEmpty() && emailPris(db, email, exclure)},
                              {"tel_taken", telPris(db, r.champ(QStringLiteral("tel_agent")), exclure)}});
    }
    if (action == QLatin1String("add")) {
        const QString email = r.champ(QStringLiteral("username")).trimmed();
        const QString mdp = r.champ(QStringLiteral("password"));
        if (email.isEmpty() || r.champ(QStringLiteral("nom")).trimmed().isEmpty())
            return Reponse::erreur(QStringLiteral("Nom et email sont obligatoires."));
        if (mdp.isEmpty()) return Reponse::erreur(QStringLiteral("Mot de passe obligatoire."));
        // The table has no UNIQUE constraint on username or tel_agent, so these two checks are
        // what keeps duplicates out; they must come before the insert.
        if (emailPris(db, email, {})) return Reponse::erreur(QStringLiteral("Cette adresse email est déjà utilisée."));
        if (telPris(db, r.champ(QStringLiteral("tel_agent")), {})) return Reponse::erreur(QStringLiteral("Ce numéro de téléphone est déjà utilisé."));
        db.execute(QStringLiteral("INSERT INTO utilisateurs_geres (idm, username, mdp, nom, role, id_suc, civilite, tel_agent, sms_sendername)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {idm, email, zolt::MotDePasse::hacher(mdp), r.champ(QStringLiteral("nom")),
                    r.champ(QStringLiteral("role"), QStringLiteral("User")), r.champ(QStringLiteral("id_suc")),
                    r.champ(QStringLiteral("civilite"), QStringLiteral("Mr.")), r.champ(QStringLiteral("tel_agent")),
                    r.champ(QStringLiteral("sms_sendername"))});
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Utilisateur ajouté")}, {"id", db.dernierId()}});
    }
    if (action == QLatin1String("update")) {
        const QString id = r.champ(QStringLiteral("id"));
        const auto u = db.query(QStringLiteral("SELECT * FROM utilisateurs_geres WHERE id = ? AND idm = ?"), {id, idm});
        if (u.isEmpty()) return Reponse::erreur(QStringLiteral("Utilisateur introuvable."));
        const QString ancien = u.first().value("username").toString();
        const QString email = r.champ(QStringLiteral("username"), ancien).trimmed();
        if (email.isEmpty() || r.champ(QStringLiteral("nom")).trimmed().isEmpty())
            return Reponse::erreur(QStringLiteral("Nom et email sont obligatoires."));
        if (email.toLower() != ancien.toLower() && emailPris(db, email, ancien))
            return Reponse::erreur(QStringLiteral("Cette adresse email est déjà utilisée."));
        // aff and vals grow in step: each clause added needs its value added at the same position,
        // and the two values of the WHERE clause come last.
        QStringList aff = {"username = ?", "nom = ?", "role = ?", "id_suc = ?", "civilite = ?", "tel_agent = ?", "sms_sendername = ?"};
        QVariantList vals = {email,
                             r.champ(QStringLiteral("nom")),
                             r.champ(QStringLiteral("role"), u.first().value("role").toString()),
                             r.champ(QStringLiteral("id_suc")),
                             r.champ(QStringLiteral("civilite")),
                             r.champ(QStringLiteral("tel_agent")),
                             r.champ(QStringLiteral("sms_sendername"))};
        // An empty password keeps the one stored.
        if (!r.champ(QStringLiteral("password")).isEmpty()) {
            aff.append(QStringLiteral("mdp = ?"));
            vals.append(zolt::MotDePasse::hacher(r.champ(QStringLiteral("password"))));
        }
        for (const auto& p : permissions()) {
            // A permission missing from the form keeps its stored value. One that is sent becomes
            // oui only if it is exactly oui; "Oui", "1" or an empty text are stored as non.
            if (!r.champs.contains(p)) continue;
            aff.append(p + QStringLiteral(" = ?"));
            vals.append(r.champ(p) == QLatin1String("oui") ? QStringLiteral("oui") : QStringLiteral("non"));
        }
        vals << id << idm;
        db.execute(QStringLiteral("UPDATE utilisateurs_geres SET ") + aff.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ? AND idm = ?"), vals);
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Utilisateur modifié")}});
    }
    if (action == QLatin1String("delete")) {
        const auto u = db.query(QStringLiteral("SELECT role FROM utilisateurs_geres WHERE id = ? AND idm = ?"), {r.champ(QStringLiteral("id")), idm});
        if (u.isEmpty()) return Reponse::erreur(QStringLiteral("Utilisateur introuvable."));
        // The role is read from the stored row, so what the form says about it does not matter.
        if (u.first().value("role").toString() == QLatin1String("Admin"))
            return Reponse::erreur(QStringLiteral("Impossible de supprimer un administrateur."));
        db.execute(QStringLiteral("DELETE FROM utilisateurs_geres WHERE id = ? AND idm = ?"), {r.champ(QStringLiteral("id")), idm});
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Utilisateur supprimé")}});
    }
    if (action == QLatin1String("sync_batch")) {
        QJsonParseError e{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.champ(QStringLiteral("users")).toUtf8(), &e);
        if (e.error != QJsonParseError::NoError || !doc.isArray()) return Reponse::erreur(QStringLiteral("Liste d'utilisateurs illisible."));
        int n = 0;
        for (const auto& v : doc.array()) {
            const QJsonObject l = v.toObject();
            const QString email = l.value(QStringLiteral("email")).toVariant().toString().trimmed();
            // The email identifies the user; entries without one, and elements that are not
            // objects, are skipped and not counted.
            if (email.isEmpty()) continue;
            // champs gathers only the fields present, under fixed column names. A field left out
            // keeps its stored value on an update and takes the column default on an insert. The
            // upload calls the branch idsuc, while the column is id_suc.
            QVariantMap champs;
            for (const char* k : {"nom", "role", "civilite", "tel_agent", "sms_sendername"})
                if (l.contains(QLatin1String(k))) champs.insert(QLatin1String(k), l.value(QLatin1String(k)).toVariant());
            if (l.contains(QStringLiteral("idsuc"))) champs.insert(QStringLiteral("id_suc"), l.value(QStringLiteral("idsuc")).toVariant());
            for (const auto& k : permissions() + reglages())
                if (l.contains(k)) champs.insert(k, l.value(k).toVariant());
            // Only a hash is ever stored; anything else in `mdp` is ignored.
            const QString mdp = l.value(QStringLiteral("mdp")).toString();
            if (zolt::MotDePasse::estEmpreinte(mdp)) champs.insert(QStringLiteral("mdp"), mdp);
            const auto existant =
                db.query(QStringLiteral("SELECT id FROM utilisateurs_geres WHERE lower(username) = lower(?) AND idm = ?"), {email, idm});
            QStringList cols;
            QVariantList vals;
            for (auto it = champs.cbegin(); it != champs.cend(); ++it) {
                cols.append(it.key());
                vals.append(it.value());
            }
            if (existant.isEmpty()) {
                cols << QStringLiteral("idm") << QStringLiteral("username");
                vals << idm << email;
                // The placeholders are counted from cols after idm and username were added: with
                // nom and role in champs the text is (nom, role, idm, username) VALUES (?, ?, ?,
                // ?).
                db.execute(QStringLiteral("INSERT INTO utilisateurs_geres (%1) VALUES (%2)")
                               .arg(cols.join(QStringLiteral(", ")), QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                           vals);
            } else if (!cols.isEmpty()) {
                // An UPDATE with an empty SET list is not valid SQL, hence the test on cols. An
                // entry with just an email for a known user changes nothing but still counts in n.
                QStringList aff;
                for (const auto& c : cols) aff.append(c + QStringLiteral(" = ?"));
                vals << existant.first().value("id");
                db.execute(QStringLiteral("UPDATE utilisateurs_geres SET ") + aff.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"), vals);
            }
            ++n;
        }
        return Reponse::json({{"status", "success"}, {"message", QString::number(n) + QStringLiteral(" utilisateur(s) synchronisé(s)")}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

demo::Inscription inscriptionUtilisateurs([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_utilisateurs_mobile.php"), utilisateurs); });
}

namespace demo::utilisateurs {
// Searches all merchants and ignores case. The map holds each column as stored, the mdp hash
// included, so it must not be sent as an answer the way enregistrement's object is. An unknown
// username gives an empty map.
QVariantMap fiche(ServeurDemo& s, const QString& username)
{
    const auto l = baseUtilisateurs(s).query(QStringLiteral("SELECT * FROM utilisateurs_geres WHERE lower(username) = lower(?)"), {username});
    return l.isEmpty() ? QVariantMap() : l.first();
}

// A plain insert with no uniqueness check, and values are written as given: a caller that passes
// mdp has to pass the hash, not the password. Columns absent from champs take their defaults.
void enregistrer(ServeurDemo& s, const QString& idm, const QVariantMap& champs)
{
    auto& db = baseUtilisateurs(s);
    QSet<QString> connues;
    // The column names are read from the table itself, and keys not among them are dropped, as one
    // unknown column would make the whole insert fail.
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(utilisateurs_geres)"))) connues.insert(c.value("name").toString());
    QStringList cols = {QStringLiteral("idm")};
    QVariantList vals = {idm};
    for (auto it = champs.cbegin(); it != champs.cend(); ++it) {
        // id is left to SQLite's autoincrement and idm comes from the parameter, so values for
        // them in champs are ignored; otherwise idm would enter the column list twice.
        if (!connues.contains(it.key()) || it.key() == QLatin1String("id") || it.key() == QLatin1String("idm")) continue;
        cols.append(zolt::identifiant(it.key()));
        vals.append(it.value());
    }
    db.execute(QStringLiteral("INSERT INTO utilisateurs_geres (%1) VALUES (%2)")
                   .arg(cols.join(QStringLiteral(", ")), QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
               vals);
}
}
