// Accounts: sign-in, registration with its one-time code, password recovery, e-mail
// confirmation, the administrator-password and tithe settings, positions and the first
// reference rows of a new merchant. Passwords are kept as Argon2id hashes only.
#include "plateforme/horloge.h"
#include "scripts_comptes.h"
#include "scripts_console_operateur.h"
#include "scripts_succursales.h"
#include "scripts_sync.h"
#include "scripts_utilisateurs.h"
#include "serveur_demo.h"
#include "services/mot_de_passe.h"
#include "services/reglages_installation.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

namespace {
using demo::Reponse;
using demo::Requete;
using demo::ServeurDemo;

// In milliseconds, to be added directly to the epoch clock: 15 * 60 * 1000 = 900000. Registration
// codes and email confirmation codes share it, and champsEnvoi() turns it back into minutes for
// the client.
constexpr qint64 validiteCodeMs = 15 * 60 * 1000;
// In seconds, unlike the validity above. It is both the wait that inscriptionOtp() enforces
// between two sendings and the delay announced to the client.
constexpr int delaiRenvoiS = 60;

// Safe to repeat because each statement creates its table only when absent. For the same reason, a
// column added to this text does not reach a database that already has the table. The order of
// columns matters in inscriptions_attente, verifications_email and compteurs, whose inserts give
// values by position.
void assurerTables(zolt::SqliteDb& db)
{
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS comptes (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT UNIQUE, mdp TEXT, nom TEXT, role TEXT,"
        " entreprise TEXT, idm TEXT, idsuc TEXT, adresse TEXT, telephone TEXT, code_pays TEXT, devise TEXT, secteur TEXT,"
        " nomsuccursale TEXT, civilite TEXT, taux TEXT, tva TEXT, convertir_enfc TEXT, modifier_vente TEXT, modifier_date TEXT,"
        " mention_facture TEXT, mention_proforma TEXT, supprimer_vente TEXT, voir_rapport_vente TEXT, annee TEXT, exporter TEXT,"
        " logo TEXT, voir_vente_jour TEXT, ajouter_stock TEXT, ajouter_produit TEXT, caissier TEXT, info TEXT, acces_caisse TEXT,"
        " faire_vente TEXT, exiger_mdp_suppression TEXT, mdpadmin TEXT, dime_autorisee TEXT, dime_active TEXT,"
        " email_verifie INTEGER DEFAULT 0, latitude TEXT, longitude TEXT, date_derniere_localisation TEXT, cree_le TEXT);"
        "CREATE TABLE IF NOT EXISTS succursales (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, nom_succursal TEXT, secteur TEXT,"
        " adresse TEXT);"
        "CREATE TABLE IF NOT EXISTS inscriptions_attente (ref TEXT PRIMARY KEY, donnees TEXT, mdp TEXT, code TEXT, expire_ms INTEGER,"
        " envoye_ms INTEGER);"
        "CREATE TABLE IF NOT EXISTS verifications_email (username TEXT PRIMARY KEY, email TEXT, code TEXT, expire_ms INTEGER);"
        "CREATE TABLE IF NOT EXISTS demandes_aide (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT, entreprise TEXT, telephone TEXT,"
        " recue_le TEXT);"
        "CREATE TABLE IF NOT EXISTS categories_serveur (id INTEGER PRIMARY KEY AUTOINCREMENT, iu TEXT, categorie TEXT, idm TEXT,"
        " status TEXT DEFAULT '0');"
        "CREATE TABLE IF NOT EXISTS libelles_serveur (id INTEGER PRIMARY KEY AUTOINCREMENT, iu TEXT, libelle TEXT, idm TEXT, id_suc TEXT,"
        " status TEXT DEFAULT '0');"
        "CREATE TABLE IF NOT EXISTS compteurs (nom TEXT PRIMARY KEY, valeur INTEGER)"));
}

// The handlers take the database from here and not from stockage() directly, so the tables exist
// before their first query, even on a new database.
zolt::SqliteDb& baseComptes(ServeurDemo& s)
{
    auto& db = s.stockage();
    assurerTables(db);
    return db;
}

// The result is text so that leading zeros survive: "004217" must be compared and shown with its
// six digits. The digits come from the operating system's generator, as these codes serve as proof
// of identity.
QString chiffresAuHasard(int n)
{
    QString r;
    for (int i = 0; i < n; ++i) r.append(QChar('0' + int(QRandomGenerator::system()->bounded(10))));
    return r;
}

QString jetonAuHasard()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString r;
    // The array also holds a terminating zero, which sizeof counts. Without the -1 that zero could
    // be drawn and end up inside the token.
    for (int i = 0; i < 16; ++i) r.append(QChar(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return r;
}

QString masquer(const QString& t, int visibles)
{
    // Short texts come back unmasked. The test also keeps the star count below from going
    // negative. With 3 visible characters, "0812345678" becomes "*******678".
    if (t.size() <= visibles) return t;
    return QString(t.size() - visibles, QChar('*')) + t.right(visibles);
}

QString masquerEmail(const QString& e)
{
    const qsizetype a = e.indexOf('@');
    // Covers a missing "@" (index -1) as well as a local part of one letter, where there is
    // nothing to hide after the first. With five letters before the "@", the result is the first
    // letter, four stars, then everything from the "@" on.
    if (a <= 1) return e;
    return e.left(1) + QString(a - 1, QChar('*')) + e.mid(a);
}

// Lets numbers written differently be compared: "+243 81-234" and "24381234" both give "24381234".
// A text without digits gives an empty string, which the caller has to handle.
QString chiffres(const QString& t)
{
    QString r;
    for (const QChar c : t)
        if (c.isDigit()) r.append(c);
    return r;
}

// The record a client stores after signing in or registering (no password hash in it).
QJsonObject fiche(const zolt::Ligne& c)
{
    QJsonObject o;
    // This is a list of exclusions: a column added to `comptes` goes out to clients unless its
    // name is added here. The position columns are left out too, so a client does not get its
    // position back at sign-in.
    static const char* const caches[] = {"mdp", "code_pays", "email_verifie", "cree_le", "latitude", "longitude",
                                          "date_derniere_localisation"};
    for (auto it = c.cbegin(); it != c.cend(); ++it) {
        bool cache = false;
        for (const char* k : caches) cache = cache || it.key() == QLatin1String(k);
        if (!cache) o.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    // With no administrator password set, the key is absent instead of empty or null. That is the
    // case for a new account, whose insert does not fill the column.
    if (o.value(QStringLiteral("mdpadmin")).toString().isEmpty()) o.remove(QStringLiteral("mdpadmin"));
    return o;
}

std::optional<zolt::Ligne> compteParEmail(zolt::SqliteDb& db, const QString& email)
{
    // The address is compared as typed, case included, and the column is unique, so there is at
    // most one row.
    const auto l = db.query(QStringLiteral("SELECT * FROM comptes WHERE email = ?"), {email});
    if (l.isEmpty()) return std::nullopt;
    return l.first();
}

// The account of the e-mail when the password matches it.
std::optional<zolt::Ligne> authentifier(zolt::SqliteDb& db, const QString& email, const QString& mdp)
{
    auto c = compteParEmail(db, email);
    // An unknown address and a wrong password give the same empty result, so callers cannot tell
    // them apart in their message. The first test must stay first, since it protects the access to
    // `c` in the second.
    if (!c || !zolt::MotDePasse::verifier(mdp, c->value(QStringLiteral("mdp")).toString())) return std::nullopt;
    return c;
}

QString nouvelIdm(zolt::SqliteDb& db)
{
    for (;;) {
        // Nine digits, the first from 1 to 9, so the number never starts with a zero and keeps its
        // length if a client handles it as an integer. The loop draws again while an account
        // already uses the value.
        const QString idm = QString::number(1 + QRandomGenerator::system()->bounded(9)) + chiffresAuHasard(8);
        if (db.query(QStringLiteral("SELECT 1 FROM comptes WHERE idm = ?"), {idm}).isEmpty()) return idm;
    }
}

// A new merchant: its administrator account, its first branch and its first references.
zolt::Ligne creerCompte(zolt::SqliteDb& db, const QJsonObject& d, const QString& empreinte)
{
    // `empreinte` must already be a hash, as it is written as it comes. The steps depend on each
    // other: the merchant number goes into every row, and the branch must exist before the account
    // that refers to it.
    const QString idm = nouvelIdm(db);
    db.execute(QStringLiteral("INSERT INTO succursales (idm, nom_succursal, secteur, adresse) VALUES (?, 'Principale', ?, ?)"),
               {idm, d.value("secteur").toString(), d.value("adresse").toString()});
    // Read straight after the branch insert, because the next insert replaces the last row id.
    const QString idsuc = QString::number(db.dernierId());
    const QString oui = QStringLiteral("oui");
    // Values are bound by position, and many of them are the same "oui". The five before the year
    // fill tva, modifier_vente, modifier_date, supprimer_vente and voir_rapport_vente; the six
    // after it fill exporter, voir_vente_jour, ajouter_stock, ajouter_produit, acces_caisse and
    // faire_vente. A column inserted in the middle must move its value in the same way.
    db.execute(QStringLiteral("INSERT INTO comptes (email, mdp, nom, role, entreprise, idm, idsuc, adresse, telephone, code_pays, devise,"
                              " secteur, nomsuccursale, civilite, taux, tva, convertir_enfc, modifier_vente, modifier_date, mention_facture,"
                              " mention_proforma, supprimer_vente, voir_rapport_vente, annee, exporter, logo, voir_vente_jour, ajouter_stock,"
                              " ajouter_produit, caissier, info, acces_caisse, faire_vente, exiger_mdp_suppression, dime_autorisee,"
                              " dime_active, latitude, longitude, cree_le)"
                              " VALUES (?, ?, ?, 'Admin', ?, ?, ?, ?, ?, ?, ?, ?, 'Principale', '', '2800', ?, 'non', ?, ?, '', '', ?, ?, ?, ?,"
                              " 'no', ?, ?, ?, 'non', '', ?, ?, 'non', 'non', 'non', ?, ?, ?)"),
               // The new merchant is its own administrator, not a cashier.
               {d.value("email").toString(), empreinte, d.value("nom").toString(), d.value("entreprise").toString(), idm, idsuc,
                d.value("adresse").toString(), d.value("telephone").toString(), d.value("code_pays").toString(),
                d.value("devise").toString(), d.value("secteur").toString(), oui, oui, oui, oui, oui,
                QString::number(zolt::Horloge::maintenant().date().year()), oui, oui, oui, oui, oui, oui,
                d.value("latitude").toString(), d.value("longitude").toString(),
                zolt::Horloge::maintenant().toString(Qt::ISODate)});
    // Kept before the reference rows are inserted, as they would change the last id and the final
    // query would then read the wrong account.
    const qint64 id = db.dernierId();
    // The category belongs to the merchant as a whole, while the two labels below also carry the
    // first branch, on which libelles() can filter.
    db.execute(QStringLiteral("INSERT INTO categories_serveur (iu, categorie, idm) VALUES (?, 'Divers', ?)"),
               {QStringLiteral("CAT") + jetonAuHasard(), idm});
    for (const char* libelle : {"Approvisionnement", "Retrait"})
        db.execute(QStringLiteral("INSERT INTO libelles_serveur (iu, libelle, idm, id_suc) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("LIB") + jetonAuHasard(), QString::fromLatin1(libelle), idm, idsuc});
    // Read back instead of assembled from `d`, so the caller gets the generated id, the column
    // defaults and the fixed values along with what was entered.
    return db.query(QStringLiteral("SELECT * FROM comptes WHERE id = ?"), {id}).first();
}

// Sign-in and both ways of registering answer with this same record, so a client can store it with
// the same code. The two keys are set after the copy, so they win over any column of that name.
QJsonObject succes(const zolt::Ligne& compte, const QString& message)
{
    QJsonObject o = fiche(compte);
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    o.insert(QStringLiteral("message"), message);
    return o;
}

QJsonObject champsEnvoi(const QJsonObject& d, int delai)
{
    const QString tel = d.value("telephone").toString();
    // The code goes to WhatsApp only when a telephone was given, which is what this flag tells the
    // client. Email is fixed at true because signup() refuses a registration without an address.
    return {{"whatsapp", !tel.isEmpty()},
            {"telephone_masque", masquer(tel, 3)},
            {"email", true},
            {"email_masque", masquerEmail(d.value("email").toString())},
            {"expire_minutes", int(validiteCodeMs / 60000)},
            {"delai_renvoi", delai},
            {"message", QStringLiteral("Un code de vérification vous a été envoyé.")}};
}

void emettreCodeInscription(ServeurDemo& s, const QJsonObject& d, const QString& code)
{
    // One code goes to both channels, so whichever message arrives first can be used.
    s.emettreCode(d.value("email").toString(), code, QStringLiteral("inscription"));
    if (!d.value("telephone").toString().isEmpty()) s.emettreCode(d.value("telephone").toString(), code, QStringLiteral("inscription WhatsApp"));
}

// A staff account the users script added: it signs in with the merchant's company record and
// its own identity, branch and rights.
std::optional<zolt::Ligne> authentifierUtilisateur(ServeurDemo& s, zolt::SqliteDb& db, const QString& email, const QString& mdp)
{
    // Tried by signin() after the accounts table has refused the pair. An empty record means the
    // staff table does not know the address.
    const QVariantMap u = demo::utilisateurs::fiche(s, email);
    // An account made at registration proves its password in the accounts table only.
    if (u.isEmpty() || !u.value("compte_id").isNull()) return std::nullopt;
    if (!zolt::MotDePasse::verifier(mdp, u.value("mdp").toString())) return std::nullopt;
    // A merchant may have several accounts. The sort puts an "Admin" row first and then the lowest
    // id, so the company record is the same at each sign-in.
    const auto marchand = db.query(QStringLiteral("SELECT * FROM comptes WHERE idm = ? ORDER BY (role = 'Admin') DESC, id LIMIT 1"),
                                   {u.value("idm")});
    if (marchand.isEmpty()) return std::nullopt;
    // Starts from the merchant's row and lays the staff member's values over it, so what is not
    // replaced below, such as the company name, currency or rate, stays the merchant's.
    zolt::Ligne c = marchand.first();
    c.insert(QStringLiteral("id"), u.value("id"));
    c.insert(QStringLiteral("email"), u.value("username"));
    for (const char* k : {"nom", "role", "civilite"}) c.insert(QLatin1String(k), u.value(QLatin1String(k)));
    c.insert(QStringLiteral("telephone"), u.value("tel_agent"));
    // The staff record and the account record name the branch differently: `id_suc` there, `idsuc`
    // here. The same holds for `tel_agent` and `telephone`, which is why these are copied by hand
    // and listed as exceptions in the loop below.
    c.insert(QStringLiteral("idsuc"), u.value("id_suc"));
    c.insert(QStringLiteral("nomsuccursale"), demo::succursales::nomDe(s, u.value("id_suc").toString()));
    // The administrator's protected-action password is not handed to staff.
    c.remove(QStringLiteral("mdpadmin"));
    // Its own rights and settings.
    static const QStringList propres = {"id", "idm", "username", "mdp", "nom", "role", "civilite", "compte_id", "id_suc",
                                        "tel_agent", "sms_sendername", "latitude", "longitude", "pays", "ville", "etat", "commune", "quartier", "avenue",
                                        "date_derniere_localisation"};
    // A right set for the person replaces the merchant's, and a null one inherits it. With
    // `exporter` at "oui" for the merchant, "non" on the staff record gives "non", while null
    // leaves "oui". The listed keys are skipped because they were mapped above or do not belong in
    // an account record.
    for (auto it = u.cbegin(); it != u.cend(); ++it)
        if (!propres.contains(it.key()) && !it.value().isNull()) c.insert(it.key(), it.value());
    return c;
}

Reponse signin(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    auto c = authentifier(db, r.champ("email"), r.champ("mdp"));
    // Fixed before `c` is filled a second time; afterwards both kinds of account look alike. It
    // decides below which table the id belongs to, since the same number can exist in both.
    const bool personnel = !c;
    if (!c) c = authentifierUtilisateur(s, db, r.champ("email"), r.champ("mdp"));
    if (!c) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Email ou mot de passe incorrect.")}});
    // Half a position is ignored, so a sign-in without coordinates keeps the last known ones.
    if (!r.champ("latitude").isEmpty() && !r.champ("longitude").isEmpty())
        db.execute(personnel ? QStringLiteral("UPDATE utilisateurs_geres SET latitude = ?, longitude = ? WHERE id = ?")
                             : QStringLiteral("UPDATE comptes SET latitude = ?, longitude = ? WHERE id = ?"),
                   {r.champ("latitude"), r.champ("longitude"), c->value("id")});
    // Adds to the record only after succes() has built it, since fiche() removes the stored hash
    // under the same key `mdp`.
    QJsonObject o = succes(*c, QStringLiteral("Connexion réussie"));
    // The client keeps the password it has just proven for its later calls.
    o.insert(QStringLiteral("mdp"), r.champ("mdp"));
    // Only the operator's administrator gets the token that opens the operator console.
    if (!personnel && c->value("role").toString() == QLatin1String("Admin") &&
        c->value("idm").toString() == zolt::ReglagesInstallation::idmOperateur())
        o.insert(QStringLiteral("jeton_operateur"), demo::console::emettreJeton(s));
    return Reponse::json(o);
}

Reponse signup(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    // The error names the first missing field in this order. Address, country code and position
    // are optional and may be stored empty.
    for (const char* requis : {"nom", "entreprise", "email", "mdp", "devise", "secteur", "telephone"})
        if (r.champ(QLatin1String(requis)).isEmpty())
            return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Informations incomplètes : ") + QLatin1String(requis)}});
    // Tested before the password is hashed and before a code is sent, so a taken address costs no
    // message.
    if (compteParEmail(db, r.champ("email")))
        return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Un compte existe déjà avec cette adresse email.")}});
    // Holds the identity fields without the password. This object may be written as JSON to the
    // waiting table, and the password goes there separately as a hash.
    QJsonObject d;
    for (const char* k : {"nom", "entreprise", "telephone", "code_pays", "email", "devise", "adresse", "secteur", "latitude", "longitude"})
        d.insert(QLatin1String(k), r.champ(QLatin1String(k)));
    const QString empreinte = zolt::MotDePasse::hacher(r.champ("mdp"));
    // A client that does not ask for a code gets its account at once and the full record in reply.
    // With otp = "1" nothing is written to `comptes` yet; the data waits under `ref` until
    // inscriptionOtp() confirms it.
    if (r.champ("otp") != QLatin1String("1"))
        return Reponse::json(succes(creerCompte(db, d, empreinte), QStringLiteral("Compte créé avec succès")));
    const QString ref = jetonAuHasard();
    const QString code = chiffresAuHasard(6);
    const qint64 maintenant = zolt::Horloge::msDepuisEpoque();
    // The last two values are the end of validity and the time of sending. The first limits the
    // check, the second limits how soon a new code may be asked for.
    db.execute(QStringLiteral("INSERT INTO inscriptions_attente VALUES (?, ?, ?, ?, ?, ?)"),
               {ref, QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact)), empreinte, code, maintenant + validiteCodeMs,
                maintenant});
    emettreCodeInscription(s, d, code);
    QJsonObject o = champsEnvoi(d, delaiRenvoiS);
    // Tells the client that it has no account yet. It must send `ref` back with the code; the code
    // itself is not in the reply.
    o.insert(QStringLiteral("status"), QStringLiteral("otp_requis"));
    o.insert(QStringLiteral("ref"), ref);
    return Reponse::json(o);
}

Reponse inscriptionOtp(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    // The same reference serves for checking and for sending again. An empty result also covers a
    // registration already completed, as its row is deleted at the end.
    const auto attente = db.query(QStringLiteral("SELECT * FROM inscriptions_attente WHERE ref = ?"), {r.champ("ref")});
    if (attente.isEmpty())
        return Reponse::json({{"status", "error"}, {"code", "invalide"},
                              {"message", QStringLiteral("Inscription introuvable ou expirée. Recommencez l'inscription.")}});
    const auto& a = attente.first();
    const QJsonObject d = QJsonDocument::fromJson(a.value("donnees").toString().toUtf8()).object();
    const qint64 maintenant = zolt::Horloge::msDepuisEpoque();
    if (r.champ("action") == QLatin1String("verifier")) {
        // The row is left in place on expiry, so the user can ask for a new code without filling
        // in the form again. A code is still accepted at the exact millisecond of its limit.
        if (maintenant > a.value("expire_ms").toLongLong())
            return Reponse::json({{"status", "error"}, {"code", "invalide"}, {"message", QStringLiteral("Code expiré. Demandez un nouveau code.")}});
        if (r.champ("code") != a.value("code").toString())
            return Reponse::json({{"status", "error"}, {"code", "incorrect"}, {"message", QStringLiteral("Code incorrect. Vérifiez le code reçu.")}});
        // signup() made this test too, but minutes may have passed and another registration with
        // the same address may have been completed meanwhile. The address is unique in the table,
        // so the insert would fail.
        if (compteParEmail(db, d.value("email").toString()))
            return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Un compte existe déjà avec cette adresse email.")}});
        // The waiting row already holds the hash, so it is passed as it is; hashing it again would
        // make the chosen password useless.
        const auto compte = creerCompte(db, d, a.value("mdp").toString());
        // Deleted only once the account exists. Sending the same code again then finds no
        // registration instead of creating a second merchant.
        db.execute(QStringLiteral("DELETE FROM inscriptions_attente WHERE ref = ?"), {r.champ("ref")});
        return Reponse::json(succes(compte, QStringLiteral("Compte créé avec succès")));
    }
    if (r.champ("action") == QLatin1String("renvoyer")) {
        // Whole seconds, rounded down: after 59.9 s the value is 59 and one second is still asked
        // for. After 20 s the client is told to wait 40.
        const qint64 ecoule = (maintenant - a.value("envoye_ms").toLongLong()) / 1000;
        if (ecoule < delaiRenvoiS) {
            const int reste = int(delaiRenvoiS - ecoule);
            return Reponse::json({{"status", "error"}, {"code", "attendre"}, {"attendre", reste},
                                  {"message", QStringLiteral("Patientez %1 s avant de demander un nouveau code.").arg(reste)}});
        }
        const QString code = chiffresAuHasard(6);
        // The new code replaces the old one, which stops working at once. Validity and waiting
        // time both restart from now, while `ref` stays the same, so the client can keep the one
        // it has.
        db.execute(QStringLiteral("UPDATE inscriptions_attente SET code = ?, expire_ms = ?, envoye_ms = ? WHERE ref = ?"),
                   {code, maintenant + validiteCodeMs, maintenant, r.champ("ref")});
        emettreCodeInscription(s, d, code);
        QJsonObject o = champsEnvoi(d, delaiRenvoiS);
        o.insert(QStringLiteral("status"), QStringLiteral("otp_envoye"));
        return Reponse::json(o);
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

int decompter(zolt::SqliteDb& db, const QString& nom, int initial)
{
    // Creates the counter the first time and does nothing later, so `initial` has no effect once
    // the row exists. Starting from 500, the first call returns 499. The update below stops at 0,
    // so the balance is never negative.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO compteurs VALUES (?, ?)"), {nom, initial});
    db.execute(QStringLiteral("UPDATE compteurs SET valeur = MAX(valeur - 1, 0) WHERE nom = ?"), {nom});
    return db.scalaire(QStringLiteral("SELECT valeur FROM compteurs WHERE nom = ?"), {nom}).toInt();
}

Reponse recuperation(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    const QString action = r.champ("action");
    if (action == QLatin1String("recover_email")) {
        const auto c = compteParEmail(db, r.champ("email"));
        if (!c) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Aucun compte n'est lié à cette adresse email.")}});
        // Only a hash is kept: a new temporary password is sent instead of the old one.
        const QString provisoire = jetonAuHasard().left(10);
        db.execute(QStringLiteral("UPDATE comptes SET mdp = ? WHERE id = ?"), {zolt::MotDePasse::hacher(provisoire), c->value("id")});
        s.emettreCode(r.champ("email"), provisoire, QStringLiteral("mot de passe provisoire"));
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Un nouveau mot de passe a été envoyé à votre adresse email.")}});
    }
    if (action == QLatin1String("recover_sms")) {
        const QString numero = chiffres(r.champ("telephone"));
        const auto comptes = db.query(QStringLiteral("SELECT id, telephone FROM comptes"));
        for (const auto& c : comptes) {
            const QString t = chiffres(c.value("telephone").toString());
            if (numero.size() < 6 || t.isEmpty() || !(t.endsWith(numero) || numero.endsWith(t))) continue;
            const QString provisoire = jetonAuHasard().left(10);
            db.execute(QStringLiteral("UPDATE comptes SET mdp = ? WHERE id = ?"), {zolt::MotDePasse::hacher(provisoire), c.value("id")});
            s.emettreCode(r.champ("telephone"), provisoire, QStringLiteral("identifiants par SMS"));
            return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Vos identifiants ont été envoyés par SMS.")},
                                  {"solde", decompter(db, QStringLiteral("sms"), 500)}});
        }
        return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Aucun compte n'est lié à ce numéro.")}});
    }
    if (action == QLatin1String("request_help")) {
        // Blank text counts as missing for the name and telephone. The company is optional, and
        // the values are stored as typed, without trimming.
        if (r.champ("nom").trimmed().isEmpty() || r.champ("telephone").trimmed().isEmpty())
            return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Nom et téléphone sont obligatoires.")}});
        db.execute(QStringLiteral("INSERT INTO demandes_aide (nom, entreprise, telephone, recue_le) VALUES (?, ?, ?, ?)"),
                   {r.champ("nom"), r.champ("entreprise"), r.champ("telephone"), zolt::Horloge::maintenant().toString(Qt::ISODate)});
        return Reponse::json({{"status", "success"},
                              {"message", QStringLiteral("Votre demande a été envoyée. Notre équipe vous recontactera sous 24 heures.")}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// The request's `username` is the account's email address. It finds accounts of the `comptes`
// table, not the staff records.
std::optional<zolt::Ligne> compteDe(zolt::SqliteDb& db, const Requete& r)
{
    if (auto c = compteParEmail(db, r.champ("username"))) return c;
    return std::nullopt;
}

Reponse verificationEmail(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    const auto c = compteDe(db, r);
    // Stands before the choice of action, so the code below can rely on an existing account
    // whichever branch runs.
    if (!c) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Compte introuvable.")}});
    const QString action = r.champ("action");
    if (action == QLatin1String("status"))
        return Reponse::json({{"status", "success"}, {"verifie", c->value("email_verifie").toInt()}, {"email", c->value("email").toString()}});
    if (action == QLatin1String("envoyer_otp")) {
        // The address to confirm comes from the request and may differ from the account's own; it
        // waits in verifications_email until its code comes back.
        const QString email = r.champ("email").trimmed();
        if (!email.contains('@')) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Adresse email invalide.")}});
        const QString code = chiffresAuHasard(6);
        // The table has one row per `username`, so asking again overwrites the earlier address and
        // code, and an older message can no longer be used.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO verifications_email VALUES (?, ?, ?, ?)"),
                   {r.champ("username"), email, code, zolt::Horloge::msDepuisEpoque() + validiteCodeMs});
        s.emettreCode(email, code, QStringLiteral("confirmation de l'adresse email"));
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Code envoyé à ") + email + '.'}});
    }
    if (action == QLatin1String("verifier_otp")) {
        const auto v = db.query(QStringLiteral("SELECT * FROM verifications_email WHERE username = ?"), {r.champ("username")});
        // A missing request, a wrong code and an expired one share one message. The emptiness test
        // must come first because the others read the first row.
        if (v.isEmpty() || v.first().value("code").toString() != r.champ("code").trimmed() ||
            zolt::Horloge::msDepuisEpoque() > v.first().value("expire_ms").toLongLong())
            return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Code incorrect ou expiré.")}});
        const QString email = v.first().value("email").toString();
        // The address comes from the waiting row, not from this request, so the one confirmed is
        // the one the code was sent to. It also becomes the account's email, hence the address to
        // sign in with, and the client gets it back to update what it has stored.
        db.execute(QStringLiteral("UPDATE comptes SET email_verifie = 1, email = ? WHERE id = ?"), {email, c->value("id")});
        db.execute(QStringLiteral("DELETE FROM verifications_email WHERE username = ?"), {r.champ("username")});
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Adresse email confirmée.")}, {"email", email}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse securiteAdmin(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    if (r.champ("action") != QLatin1String("set")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    const auto c = authentifier(db, r.champ("email"), r.champ("password"));
    // The password alone is not enough: the account must belong to the merchant named in the
    // request and have the role "Admin". The three cases share one refusal.
    if (!c || c->value("idm").toString() != r.champ("idm") || c->value("role").toString() != QLatin1String("Admin"))
        return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Authentification refusée.")}});
    // Filtered on the merchant number, so the setting reaches all of the merchant's accounts and
    // not just the one that proved itself. Anything but "oui" is stored as "non".
    db.execute(QStringLiteral("UPDATE comptes SET exiger_mdp_suppression = ?, mdpadmin = ? WHERE idm = ?"),
               {r.champ("exiger") == QLatin1String("oui") ? QStringLiteral("oui") : QStringLiteral("non"), r.champ("mdpadmin"), r.champ("idm")});
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Réglage enregistré.")}});
}

Reponse optionsTenant(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    const QString action = r.champ("action");
    const QString oui = QStringLiteral("oui"), non = QStringLiteral("non");
    if (action == QLatin1String("get")) {
        // The first account found is enough, because "autoriser" writes the value to all the
        // accounts of a merchant. No row, a null or any other text reads as "non".
        const QVariant v = db.scalaire(QStringLiteral("SELECT dime_autorisee FROM comptes WHERE idm = ? LIMIT 1"), {r.champ("idm")});
        return Reponse::json({{"status", "success"}, {"dime_autorisee", v.toString() == oui ? oui : non}});
    }
    if (action == QLatin1String("activer")) {
        const auto c = authentifier(db, r.champ("email"), r.champ("password"));
        // Any role is accepted here, as long as the account belongs to the merchant whose setting
        // is changed.
        if (!c || c->value("idm").toString() != r.champ("idm"))
            return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Authentification refusée.")}});
        // `dime_active` is the merchant's own switch. It is separate from `dime_autorisee`, which
        // the operator sets in the branch below.
        db.execute(QStringLiteral("UPDATE comptes SET dime_active = ? WHERE idm = ?"), {r.champ("dime") == oui ? oui : non, r.champ("idm")});
        return Reponse::json({{"status", "success"}});
    }
    if (action == QLatin1String("autoriser")) {
        if (!demo::console::jetonValide(s, r.champ("jeton")))
            return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Accès refusé")}});
        if (r.champ("idm_admin") != zolt::ReglagesInstallation::idmOperateur())
            return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Action réservée à l'opérateur.")}});
        // The number of changed rows shows whether the merchant exists. SQLite also counts a row
        // that already had the value, so repeating the same choice is still a success.
        const int n = db.execute(QStringLiteral("UPDATE comptes SET dime_autorisee = ? WHERE idm = ?"),
                                 {r.champ("dime") == oui ? oui : non, r.champ("idm")});
        if (n == 0) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Marchand introuvable.")}});
        return Reponse::json({{"status", "success"}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse geolocalisation(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    if (r.champ("action") != QLatin1String("update_location")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    // The email decides when there is one; the merchant number is used only if the email is empty,
    // and then the position goes to all the accounts of that merchant. The email is bound twice,
    // once for the search and once for the empty test.
    const int n = db.execute(QStringLiteral("UPDATE comptes SET latitude = ?, longitude = ?, date_derniere_localisation = ?"
                                            " WHERE email = ? OR (? = '' AND idm = ?)"),
                             {r.champ("latitude"), r.champ("longitude"), r.champ("date_maj"), r.champ("email"), r.champ("email"), r.champ("idm")});
    if (n == 0) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Utilisateur introuvable.")}});
    // No place names on this server: the client stores empty ones.
    return Reponse::json({{"status", "success"},
                          {"latitude", r.champ("latitude")},
                          {"longitude", r.champ("longitude")},
                          {"date_derniere_localisation", r.champ("date_maj")}});
}

// The merchant's categories, one copy per key: those the account was made with, and every one the
// background upload stored (a category made or renamed on a device), whose copy of a key is the
// later one.
Reponse categories(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    const QString idm = r.champ("idm");
    // The hash finds an uploaded row by its key but has no order of its own, so `ordre` remembers
    // the sequence in which the rows were read.
    QHash<QString, QJsonObject> envoyees;
    QStringList ordre;
    for (const QJsonObject& o : demo::lignesStockees(s, QStringLiteral("categories"), idm)) {
        const QString iu = zolt::texteValeur(o.value("iu")).trimmed();
        // A row without a key cannot be matched with a category of the account, so it is left out
        // of the reply.
        if (iu.isEmpty()) continue;
        envoyees.insert(iu, o);
        ordre << iu;
    }
    // Gives uploaded rows the same shape and types as those of the table. The id may be stored as
    // text or number and leaves as a number ("12" becomes 12), and a missing status becomes "0".
    const auto enJson = [&idm](const QJsonObject& o) {
        const QString status = zolt::texteValeur(o.value("status"));
        return QJsonObject{{"id", o.value("id").toVariant().toLongLong()},
                           {"iu", zolt::texteValeur(o.value("iu"))},
                           {"status", status.isEmpty() ? QStringLiteral("0") : status},
                           {"categorie", zolt::texteValeur(o.value("categorie"))},
                           {"idm", idm}};
    };
    QJsonArray liste;
    QSet<QString> servies;
    // Follows the table's order and swaps in the uploaded copy where the key matches. With A and B
    // in the table and B and C uploaded, the reply is A, the uploaded B, then C. Rows are not
    // filtered by status; the client receives it and decides.
    for (const auto& c : db.query(QStringLiteral("SELECT * FROM categories_serveur WHERE idm = ? ORDER BY id"), {idm})) {
        const QString iu = c.value("iu").toString();
        if (const auto it = envoyees.constFind(iu); it != envoyees.constEnd()) {
            liste.append(enJson(*it));
            servies.insert(iu);
            continue;
        }
        liste.append(QJsonObject{{"id", c.value("id").toLongLong()},
                                 {"iu", iu},
                                 {"status", c.value("status").toString()},
                                 {"categorie", c.value("categorie").toString()},
                                 {"idm", c.value("idm").toString()}});
    }
    // Adds the categories that exist only as uploads. `servies` keeps out those already placed by
    // the loop above, which would otherwise appear twice.
    for (const QString& iu : std::as_const(ordre))
        if (!servies.contains(iu)) liste.append(enJson(envoyees.value(iu)));
    return Reponse::json({{"status", "success"}, {"categories", liste}});
}

Reponse libelles(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    QJsonArray liste;
    // An empty branch returns the labels of the whole merchant; otherwise only those made for that
    // branch.
    const auto lignes = r.champ("idsuc").isEmpty()
                            ? db.query(QStringLiteral("SELECT * FROM libelles_serveur WHERE idm = ? ORDER BY id"), {r.champ("idm")})
                            : db.query(QStringLiteral("SELECT * FROM libelles_serveur WHERE idm = ? AND id_suc = ? ORDER BY id"),
                                       {r.champ("idm"), r.champ("idsuc")});
    for (const auto& c : lignes)
        liste.append(QJsonObject{{"libelle", c.value("libelle").toString()},
                                 {"idm", c.value("idm").toString()},
                                 {"id_suc", c.value("id_suc").toString()},
                                 {"iu", c.value("iu").toString()},
                                 {"status", c.value("status").toString()}});
    return Reponse::json({{"status", "success"}, {"libelles", liste}});
}

// The profile page's account update: the identity fields, and the password as a new hash.
Reponse miseAJourCompte(const Requete& r, ServeurDemo& s)
{
    auto& db = baseComptes(s);
    const auto c = compteParEmail(db, r.champ("email"));
    if (!c) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Compte introuvable pour cette adresse email.")}});
    // Tested on the plain text, since a hash has the same sort of length whatever was typed. The
    // update below always writes a password, so this field is required even when only the name
    // changes.
    if (r.champ("password").size() < 6)
        return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Le mot de passe doit contenir au moins 6 caractères.")}});
    // All the listed columns are written together, so a field sent empty clears its column. Two
    // form names lack the underscore of their column: `mentionfacture` and `mentionproforma`.
    db.execute(QStringLiteral("UPDATE comptes SET nom = ?, mdp = ?, taux = ?, civilite = ?, entreprise = ?, info = ?, adresse = ?,"
                              " telephone = ?, code_pays = ?, mention_facture = ?, nomsuccursale = ?, mention_proforma = ? WHERE id = ?"),
               {r.champ("nom"), zolt::MotDePasse::hacher(r.champ("password")), r.champ("taux"), r.champ("civilite"),
                r.champ("entreprise"), r.champ("info"), r.champ("adresse"), r.champ("telephone"), r.champ("code_pays"),
                r.champ("mentionfacture"), r.champ("nomsuccursale"), r.champ("mentionproforma"), c->value("id")});
    // Read again after the update so the reply shows what is now stored, including columns this
    // request cannot change, such as `role` or `devise`.
    const zolt::Ligne apres = db.query(QStringLiteral("SELECT * FROM comptes WHERE id = ?"), {c->value("id")}).first();
    // Here `message` carries the account's id as text, not a sentence to display, unlike the other
    // replies of this group.
    QJsonObject o{{"status", "success"}, {"message", apres.value("id").toString()}};
    for (const char* cle : {"role", "email", "idm", "idsuc", "adresse", "telephone", "info", "convertir_enfc", "devise",
                            "modifier_vente", "modifier_date", "mention_facture"})
        o.insert(QLatin1String(cle), apres.value(QLatin1String(cle)).toString());
    return Reponse::json(o);
}

// A constant page that reads neither the request nor the database, so it answers even before the
// tables exist.
Reponse mentionsLegales(const Requete&, ServeurDemo&)
{
    return Reponse::brut(QByteArrayLiteral("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Mentions légales</title>"
                                           "</head><body><h1>Mentions légales</h1><p>Conditions d'utilisation et politique de "
                                           "confidentialité de ZOLT.</p></body></html>"),
                         "text/html; charset=utf-8");
}

// Some paths do not say what they serve: signup10.php updates an existing account and
// recuperer_categories100.php returns the labels. The devices call these exact paths, so the
// handlers can be renamed but the paths cannot.
demo::Inscription inscriptionComptes([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/signin.php"), signin);
    s.route(QStringLiteral("/zolt/mob/signup.php"), signup);
    s.route(QStringLiteral("/zolt/mob/signup10.php"), miseAJourCompte);
    s.route(QStringLiteral("/zolt/mob/api_inscription_otp.php"), inscriptionOtp);
    s.route(QStringLiteral("/zolt/mob/recuperation_mdp.php"), recuperation);
    s.route(QStringLiteral("/zolt/mob/api_email_verification.php"), verificationEmail);
    s.route(QStringLiteral("/zolt/mob/api_securite_admin.php"), securiteAdmin);
    s.route(QStringLiteral("/zolt/mob/api_options_tenant.php"), optionsTenant);
    s.route(QStringLiteral("/zolt/mob/api_geolocation.php"), geolocalisation);
    s.route(QStringLiteral("/zolt/mob/recuperer_categories.php"), categories);
    s.route(QStringLiteral("/zolt/mob/recuperer_categories100.php"), libelles);
    s.route(QStringLiteral("/mentions_legales_norvanta.php"), mentionsLegales);
});
}

namespace demo::comptes {
// Creates a merchant directly, with neither the required-field checks nor the code of signup().
// The caller gives the password in plain text, it is hashed here, and the returned record does not
// contain it.
QJsonObject creer(ServeurDemo& s, const QJsonObject& champs, const QString& motDePasse)
{
    return fiche(creerCompte(baseComptes(s), champs, zolt::MotDePasse::hacher(motDePasse)));
}

void modifier(ServeurDemo& s, const QString& email, const QString& champ, const QString& valeur)
{
    auto& db = baseComptes(s);
    // A column name cannot be bound as a parameter and has to be written into the statement. It is
    // therefore compared with the real columns of the table first.
    const auto colonnes = db.query(QStringLiteral("PRAGMA table_info(comptes)"));
    bool connue = false;
    for (const auto& c : colonnes) connue = connue || c.value(QStringLiteral("name")).toString() == champ;
    // `mdp` is refused although the column exists, because the value would be stored as given and
    // sign-in expects a hash there. Both cases throw std::invalid_argument before anything is
    // written.
    if (!connue || champ == QLatin1String("mdp")) throw std::invalid_argument("champ de compte inconnu");
    // An address without an account changes no row and raises no error, so a caller that needs to
    // know must check it beforehand.
    db.execute(QStringLiteral("UPDATE comptes SET %1 = ? WHERE email = ?").arg(zolt::identifiant(champ)), {valeur, email});
}
}
