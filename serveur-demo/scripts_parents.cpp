// The parents' script: a parent is known only by the telephone or e-mail address a school wrote
// in a learner's record. Before the one-time code the script tells only how many children
// match; the code check hands out a token, and every call inside the parents' space must carry
// the telephone and that token. Fees are computed from the school's own rows (school fee,
// other fee types, recorded payments), so what a school device uploads is what a parent sees.
#include "plateforme/horloge.h"
#include "scripts_appercu_ventes.h"
#include "scripts_parents.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace demo {

namespace scripts_parents {

// Reads a field as text whether the device uploaded it as a string or a number, so codes compare
// equal either way. A whole number prints without decimals (12.0 gives "12", 12.5 gives "12.5"); a
// missing field, null or a boolean gives an empty string.
QString txt(const QJsonObject& o, const char* c)
{
    const QJsonValue v = o.value(QLatin1String(c));
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    return v.toString();
}

// Amounts arrive as JSON numbers or as text typed with a comma or a point: "12,5" gives 12.5. Text
// that does not parse whole, such as "1 200,50", and non-finite values count as 0, so one bad row
// cannot spoil a sum.
double num(const QJsonValue& v)
{
    if (v.isDouble()) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// A row with no status field is live, and so is one whose status is 0 or "0". A status that is
// present but empty or null makes the row not live.
bool vivant(const QJsonObject& o) { return !o.contains(QStringLiteral("status")) || txt(o, "status") == QLatin1String("0"); }

// The parents_* tables and communiques are reached through this function, which creates them when
// absent. That spares the script a set-up step: whichever call comes first finds its tables, and
// later calls leave them as they are.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS parents_codes (destinataire TEXT PRIMARY KEY, code TEXT NOT NULL);"
                           "CREATE TABLE IF NOT EXISTS parents_jetons (jeton TEXT PRIMARY KEY, telephone TEXT NOT NULL);"
                           "CREATE TABLE IF NOT EXISTS parents_profils (telephone TEXT PRIMARY KEY, nom TEXT, email TEXT);"
                           "CREATE TABLE IF NOT EXISTS parents_paiements (transaction_id TEXT PRIMARY KEY, facture TEXT, reponse TEXT);"
                           "CREATE TABLE IF NOT EXISTS communiques (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, id_suc TEXT, titre TEXT, "
                           "message TEXT, cible TEXT, code_cible TEXT, auteur TEXT, date_creation TEXT, par_sms TEXT, nb_sms INTEGER, "
                           "destinataires TEXT)"));
    return db;
}

// The status is inserted last, so it replaces any "status" key the caller may have put in the
// object.
Reponse ok(QJsonObject o = {})
{
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    return Reponse::json(o);
}

// Keeps the digits only, so spaces, dashes and a leading + do not count when numbers are measured
// or compared.
QString chiffres(const QString& t)
{
    QString r;
    for (const QChar c : t)
        if (c.isDigit()) r.append(c);
    return r;
}

// Two numbers are the same line when their last nine digits agree (with or without the
// country code or the leading 0).
bool memeTelephone(const QString& a, const QString& b)
{
    const QString x = chiffres(a), y = chiffres(b);
    // Without this check two empty fields would count as the same line. With it, "+243812345678"
    // and "0812345678" match on 812345678, while a record holding "no" matches nobody.
    if (x.size() < 9 || y.size() < 9) return false;
    return x.right(9) == y.right(9);
}

// The schools are found from the learners they have stored, not from the accounts. The order by
// idm keeps the order of a parent's children steady, which matters because several callers take
// the first child's details.
QStringList marchands(ServeurDemo& s)
{
    QStringList r;
    lignesStockees(s, QStringLiteral("apprenants"), QString());   // makes sure the store exists
    for (const auto& l : s.stockage().query(QStringLiteral("SELECT DISTINCT idm FROM sync_lignes WHERE tbl = 'apprenants' ORDER BY idm")))
        r << l.value(QStringLiteral("idm")).toString();
    return r;
}

// Reads one column of a school's account, or gives an empty string when the table or the account
// is absent. Callers supply their own fallback.
QString valeurCompte(ServeurDemo& s, const QString& idm, const char* colonne)
{
    // The table may not exist yet in this store, so its presence is looked up before a query names
    // it.
    if (s.stockage().query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'comptes'")).isEmpty()) return {};
    // A column name cannot be bound as a parameter, so it is written into the SQL text. Every
    // caller passes a literal; keep it so, and never pass a request field here.
    const auto l = s.stockage().query(QStringLiteral("SELECT %1 AS v FROM comptes WHERE idm = ? LIMIT 1").arg(QLatin1String(colonne)), {idm});
    return l.isEmpty() ? QString() : l.first().value(QStringLiteral("v")).toString();
}

// Turns a class, section or option code into its name. An empty code or "no" means none was
// chosen. The row's status is not looked at, so a learner still shows the name of a class that is
// no longer live.
QString nomStructure(ServeurDemo& s, const QString& table, const QString& idm, const QString& code)
{
    if (code.isEmpty() || code == QLatin1String("no")) return {};
    for (const QJsonObject& o : lignesStockees(s, table, idm))
        if (txt(o, "code") == code) return txt(o, "nom");
    return {};
}

// The live learners of every school whose guardian, father or mother telephone, or e-mail, is the one given.
QList<QJsonObject> apprenantsDe(ServeurDemo& s, const QString& telephone, const QString& email)
{
    // One criterion applies at a time: a non-empty email wins and the telephone is then ignored.
    // With both empty the list is empty, because memeTelephone refuses numbers under nine digits.
    QList<QJsonObject> r;
    for (const QString& idm : marchands(s))
        for (const QJsonObject& o : lignesStockees(s, QStringLiteral("apprenants"), idm)) {
            if (!vivant(o)) continue;
            bool lie = false;
            // The test for an empty email also decides which criterion is used; without it, a
            // telephone search would match every record that has no e-mail.
            if (!email.isEmpty()) lie = txt(o, "email").trimmed().compare(email.trimmed(), Qt::CaseInsensitive) == 0;
            else
                for (const char* c : {"tel_tutaire", "tel_pere", "tel_mere"}) lie = lie || memeTelephone(txt(o, c), telephone);
            if (lie) r << o;
        }
    return r;
}

// The guardian's number comes before the father's, and the father's before the mother's. A field
// with fewer than nine digits, "no" included, is passed over. The number is returned as the school
// wrote it, so callers that compare or count must normalise it.
QString telephoneDe(const QJsonObject& a)
{
    for (const char* c : {"tel_tutaire", "tel_pere", "tel_mere"})
        if (chiffres(txt(a, c)).size() >= 9) return txt(a, c);
    return {};
}

// Builds what the parent sees of a child, with codes replaced by names. Each name lookup reads the
// school's rows again, so the cost grows with the number of children.
QJsonObject ficheEnfant(ServeurDemo& s, const QJsonObject& a)
{
    const QString idm = txt(a, "idm");
    QStringList nom;
    // The records use "no" for a part left blank; such parts are dropped so that the joined name
    // has neither the word nor double spaces.
    for (const char* c : {"nom", "postnom", "prenom"})
        if (!txt(a, c).trimmed().isEmpty() && txt(a, c) != QLatin1String("no")) nom << txt(a, c).trimmed();
    // The photo field is expected to hold a bare file name, which is appended to the pictures
    // folder. An empty value, "no" or anything with a slash gives an empty address.
    const QString photo = txt(a, "photo");
    const QString sexe = txt(a, "sexe").toUpper();
    QString ecole = valeurCompte(s, idm, "entreprise");
    // The card always needs a school label, so a school without an account name is shown by its
    // idm.
    if (ecole.isEmpty()) ecole = QStringLiteral("École ") + idm;
    return {{"nom_complet", nom.join(QLatin1Char(' '))},
            {"matricule", txt(a, "code")},
            {"idm", idm},
            {"id_suc", txt(a, "id_suc")},
            {"ecole", ecole},
            {"classe_nom", nomStructure(s, QStringLiteral("classes"), idm, txt(a, "classe"))},
            {"section_nom", nomStructure(s, QStringLiteral("sections"), idm, txt(a, "section"))},
            {"option_nom", nomStructure(s, QStringLiteral("optionsEcole"), idm, txt(a, "optiona"))},
            {"genre", sexe == QLatin1String("F") ? QStringLiteral("Fille") : sexe == QLatin1String("M") ? QStringLiteral("Garçon") : QString()},
            {"photo_url", photo.isEmpty() || photo == QLatin1String("no") || photo.contains(QLatin1Char('/'))
                              ? QString()
                              : s.url() + QStringLiteral("/zolt/images_apprenants/") + photo}};
}

QString nouveauJeton()
{
    QString j;
    // Four 64-bit draws from the system generator, sixteen hexadecimal digits each, make 64
    // characters. The padding keeps the length fixed when a draw starts with zeros.
    for (int i = 0; i < 4; ++i) j += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    return j;
}

// The telephone a token was handed to, when the token is known and matches it.
bool jetonValide(ServeurDemo& s, const QString& telephone, const QString& jeton)
{
    if (jeton.isEmpty()) return false;
    const auto l = base(s).query(QStringLiteral("SELECT telephone FROM parents_jetons WHERE jeton = ?"), {jeton});
    // The token must belong to the telephone sent with it. The comparison uses the last nine
    // digits, so a parent who signed in with the leading 0 may later send the country code.
    return !l.isEmpty() && memeTelephone(l.first().value(QStringLiteral("telephone")).toString(), telephone);
}

// The school years of a school, latest first.
QStringList anneesDe(ServeurDemo& s, const QString& idm)
{
    QStringList r;
    // The same year may be stored once per branch, so duplicates are dropped by name.
    for (const QJsonObject& o : lignesStockees(s, QStringLiteral("anneescolaire"), idm))
        if (vivant(o) && !txt(o, "nom").isEmpty() && !r.contains(txt(o, "nom"))) r << txt(o, "nom");
    // The sort is on text. It gives the latest first as long as names begin with the year, as
    // "2024-2025" comes before "2023-2024". Callers rely on it by taking the first entry as the
    // current year.
    std::sort(r.begin(), r.end(), std::greater<QString>());
    return r;
}

// An account with no currency set, or no account at all, is treated as working in USD.
QString deviseEcole(ServeurDemo& s, const QString& idm)
{
    const QString d = valeurCompte(s, idm, "devise");
    return d.isEmpty() ? QStringLiteral("USD") : d;
}

// One fee of one learner: du is the amount owed and paye the sum of recorded payments. The code
// ties it to the id_categorie of the ventes rows. Values are filled in by position in fraisDe, so
// the order of the fields matters.
struct Frais {
    QString code, libelle, devise;
    double du = 0, paye = 0;
};

// A learner's fees for a school year: the school fee, then the branch's other fee types, each
// with what the recorded payments of that year have paid.
QList<Frais> fraisDe(ServeurDemo& s, const QJsonObject& a, const QString& annee)
{
    const QString idm = txt(a, "idm"), suc = txt(a, "id_suc"), matricule = txt(a, "code"), devise = deviseEcole(s, idm);
    // The school fee comes first and is present even when its amount is 0. Its amount is the one
    // in the learner's record, whatever the year asked for; parcoursParent replaces it with the
    // amount of the enrolment.
    QList<Frais> f{{QStringLiteral("FRSC"), QStringLiteral("Frais Scolaire"), devise, num(a.value(QStringLiteral("tot_frais"))), 0}};
    for (const QJsonObject& o : lignesStockees(s, QStringLiteral("fraisAutres"), idm))
        if (vivant(o) && txt(o, "id_suc") == suc) f.append({txt(o, "code"), txt(o, "nom"), devise, num(o.value(QStringLiteral("montant"))), 0});
    for (const QJsonObject& v : lignesStockees(s, QStringLiteral("ventes"), idm)) {
        // A payment belongs to the learner when barcode holds the matricule, operation holds the
        // school year and the branch is the same. The year must match as text, so a row without a
        // year counts only when the year asked for is empty too.
        if (!vivant(v) || txt(v, "barcode") != matricule || txt(v, "id_suc") != suc || txt(v, "operation") != annee) continue;
        // The loop needs references, since it adds to the list that is returned. For a school fee
        // of 300, rows of 100 and 50 coded FRSC give paye 150. A payment whose code matches no fee
        // is left out.
        for (Frais& x : f)
            if (x.code == txt(v, "id_categorie")) x.paye += num(v.value(QStringLiteral("tot_pv")));
    }
    return f;
}

QJsonObject ligneFrais(const Frais& f)
{
    // An overpayment never shows as a negative balance: 100 due and 120 paid gives solde 0, while
    // paye still says 120.
    const double solde = std::max(0.0, f.du - f.paye);
    return {{"code", f.code}, {"libelle", f.libelle}, {"devise", f.devise}, {"du", f.du}, {"paye", f.paye}, {"solde", solde}};
}

// The year sent by the client wins. Otherwise the school's latest year is used, or an empty string
// when it has none.
QString anneeDemandee(ServeurDemo& s, const Requete& r, const QString& idm)
{
    const QString a = r.champ(QStringLiteral("annee"));
    if (!a.isEmpty()) return a;
    const QStringList annees = anneesDe(s, idm);
    return annees.isEmpty() ? QString() : annees.first();
}

Reponse refus(const QString& message) { return Reponse::erreur(message); }

// The learner of the request among the parent's children.
std::optional<QJsonObject> enfantDemande(ServeurDemo& s, const Requete& r)
{
    // The calls about one child go through this lookup. The idm and matricule are searched only
    // among the children tied to the telephone, so knowing another learner's matricule is not
    // enough. Both are compared because two schools may use the same matricule.
    const QString idm = r.champ(QStringLiteral("idm")), matricule = r.champ(QStringLiteral("matricule"));
    for (const QJsonObject& a : apprenantsDe(s, r.champ(QStringLiteral("telephone")), {}))
        if (txt(a, "idm") == idm && txt(a, "code") == matricule) return a;
    return std::nullopt;
}

// The destinataire is the address as typed, used for sending; cle is its normalised form, used for
// storing. verify_otp must build cle in the same way or the code will not be found.
Reponse envoyerCode(ServeurDemo& s, const QString& destinataire, const QString& cle)
{
    // The upper bound is excluded, so the code runs from 100000 to 999999 and always has six
    // digits.
    const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    // There is one row per key, so a new request replaces the earlier code, which stops working.
    base(s).execute(QStringLiteral("INSERT OR REPLACE INTO parents_codes (destinataire, code) VALUES (?, ?)"), {cle, code});
    s.emettreCode(destinataire, code, QStringLiteral("espace parent"));
    return ok({{"message", QStringLiteral("Code envoyé.")}});
}

// The order of the branches is the access rule. The checks and the one-time code come first and
// need no token, then the token is required, then come the actions for the parent as a whole, and
// last those about one child. A new action must be placed after the barrier it needs.
Reponse parentMobile(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString telephone = r.champ(QStringLiteral("telephone")), email = r.champ(QStringLiteral("email")).trimmed();
    // Worked out before the dispatch because check_phone and check_email answer in both states,
    // with counts before sign-in and full cards after it.
    const bool signe = jetonValide(s, telephone, r.champ(QStringLiteral("token")));

    if (action == QLatin1String("check_phone") || action == QLatin1String("check_email")) {
        const bool parEmail = action == QLatin1String("check_email");
        if (parEmail ? email.isEmpty() : chiffres(telephone).size() < 9)
            return refus(parEmail ? QStringLiteral("Email non reconnu.") : QStringLiteral("Numéro non reconnu."));
        // One of the two arguments is left empty on purpose, so that the search follows the action
        // and not whatever other field the client sent.
        const QList<QJsonObject> enfants = apprenantsDe(s, parEmail ? QString() : telephone, parEmail ? email : QString());
        if (!signe) {
            // Before the code, nothing that names a child or reveals a telephone.
            QJsonObject o{{"nb_enfants", int(enfants.size())}};
            // Tells the client whether a sign-in by e-mail can succeed: verify_otp refuses an
            // e-mail when no linked record has a usable telephone.
            if (parEmail) {
                bool telephoneConnu = false;
                for (const auto& a : enfants) telephoneConnu = telephoneConnu || !telephoneDe(a).isEmpty();
                o.insert(QStringLiteral("telephone_associe"), telephoneConnu);
            }
            return ok(o);
        }
        QJsonArray liste;
        for (const auto& a : enfants) liste.append(ficheEnfant(s, a));
        // Until the parent has saved a profile, the name and e-mail come from the first child's
        // record.
        QJsonObject tuteur{{"nom", enfants.isEmpty() ? QString() : txt(enfants.first(), "tutaire")},
                           {"email", enfants.isEmpty() ? QString() : txt(enfants.first(), "email")}};
        const auto profil = base(s).query(QStringLiteral("SELECT nom, email FROM parents_profils WHERE telephone = ?"), {chiffres(telephone).right(9)});
        // A saved profile replaces both values together, so a field the parent saved empty stays
        // empty and does not fall back to the school's record.
        if (!profil.isEmpty()) tuteur = {{"nom", profil.first().value(QStringLiteral("nom")).toString()}, {"email", profil.first().value(QStringLiteral("email")).toString()}};
        return ok({{"enfants", liste}, {"telephone", telephone}, {"tuteur", tuteur}});
    }
    // A number tied to no live learner gets no code. The key is the last nine digits, so the code
    // can be checked with the number written another way.
    if (action == QLatin1String("request_otp")) {
        if (apprenantsDe(s, telephone, {}).isEmpty()) return refus(QStringLiteral("Numéro non reconnu."));
        return envoyerCode(s, telephone, chiffres(telephone).right(9));
    }
    if (action == QLatin1String("request_otp_email")) {
        // The empty case is refused first, since a search with neither e-mail nor telephone says
        // nothing about the e-mail.
        if (email.isEmpty() || apprenantsDe(s, {}, email).isEmpty()) return refus(QStringLiteral("Email non reconnu."));
        return envoyerCode(s, email, email.toLower());
    }
    if (action == QLatin1String("verify_otp")) {
        // The same keys as when the code was sent: lower-case e-mail, or the last nine digits. If
        // both are sent, the e-mail decides.
        const QString cle = email.isEmpty() ? chiffres(telephone).right(9) : email.toLower();
        const auto l = base(s).query(QStringLiteral("SELECT code FROM parents_codes WHERE destinataire = ?"), {cle});
        // The key, the stored row and the code are tested together, so an unknown address and a
        // wrong code get the same answer.
        if (cle.isEmpty() || l.isEmpty() || l.first().value(QStringLiteral("code")).toString() != r.champ(QStringLiteral("code")).trimmed())
            return refus(QStringLiteral("Code incorrect ou expiré."));
        QString tel = telephone;
        // The signed-in space is keyed by telephone, so a sign-in by e-mail must be turned into
        // one. It is the first usable number among the linked children, not the telephone sent in
        // the request.
        if (!email.isEmpty()) {
            tel.clear();
            for (const auto& a : apprenantsDe(s, {}, email))
                if (tel.isEmpty()) tel = telephoneDe(a);
            // This refusal comes before the code is deleted, so the code is not used up by a
            // sign-in that gives no token.
            if (tel.isEmpty()) return refus(QStringLiteral("Aucun numéro de téléphone n'est associé à cet email."));
        }
        // A code serves once: it is removed before the token is made.
        base(s).execute(QStringLiteral("DELETE FROM parents_codes WHERE destinataire = ?"), {cle});
        const QString jeton = nouveauJeton();
        base(s).execute(QStringLiteral("INSERT INTO parents_jetons (jeton, telephone) VALUES (?, ?)"), {jeton, tel});
        // The telephone goes back with the token because later calls must send the pair, and after
        // a sign-in by e-mail the client may not know the number.
        return ok({{"token", jeton}, {"telephone", tel}});
    }

    // Everything below belongs to the signed-in space.
    if (!signe) return refus(QStringLiteral("Session expirée. Veuillez vous reconnecter."));

    // Adds up the fees of all the parent's children in one school for one year, so brothers and
    // sisters appear as one line per fee.
    if (action == QLatin1String("get_situation_globale")) {
        const QString idm = r.champ(QStringLiteral("idm")), annee = anneeDemandee(s, r, idm);
        QList<Frais> total;
        for (const QJsonObject& a : apprenantsDe(s, telephone, {})) {
            if (txt(a, "idm") != idm) continue;
            for (const Frais& f : fraisDe(s, a, annee)) {
                // A child's fee enters the total only once something has been paid on it. With two
                // children owing 300 each, one having paid 100 and the other nothing, the line
                // reads du 300, paye 100, solde 200.
                if (f.paye <= 0) continue;
                // Amounts are added only under the same fee code and the same currency; otherwise
                // a separate line is started.
                auto it = std::find_if(total.begin(), total.end(), [&](const Frais& x) { return x.code == f.code && x.devise == f.devise; });
                if (it == total.end()) total.append(f);
                else {
                    it->du += f.du;
                    it->paye += f.paye;
                }
            }
        }
        QJsonArray data;
        // The balance is taken after the sums, so one child's overpayment lowers the family's
        // balance: 120 paid of 100 and 50 paid of 100 give 170 of 200, solde 30.
        for (const Frais& f : total) data.append(ligneFrais(f));
        return ok({{"data", data}, {"annees", QJsonArray::fromStringList(anneesDe(s, idm))}, {"annee", annee}});
    }
    if (action == QLatin1String("get_profil")) {
        // The same nine-digit key as save_profil, so the profile is found however the number is
        // written.
        const auto profil = base(s).query(QStringLiteral("SELECT nom, email FROM parents_profils WHERE telephone = ?"), {chiffres(telephone).right(9)});
        QString nom, mail;
        if (!profil.isEmpty()) {
            nom = profil.first().value(QStringLiteral("nom")).toString();
            mail = profil.first().value(QStringLiteral("email")).toString();
        } else {
            const QList<QJsonObject> enfants = apprenantsDe(s, telephone, {});
            if (!enfants.isEmpty()) {
                nom = txt(enfants.first(), "tutaire");
                mail = txt(enfants.first(), "email");
            }
        }
        return ok({{"nom", nom}, {"email", mail}});
    }
    if (action == QLatin1String("save_profil")) {
        // The whole row is replaced. A field missing from the request is therefore stored empty,
        // and from then on hides the value from the school's record.
        base(s).execute(QStringLiteral("INSERT OR REPLACE INTO parents_profils (telephone, nom, email) VALUES (?, ?, ?)"),
                        {chiffres(telephone).right(9), r.champ(QStringLiteral("nom")).trimmed(), r.champ(QStringLiteral("email")).trimmed()});
        return ok({{"message", QStringLiteral("Profil mis à jour.")}});
    }
    // Placed before the child lookup because the messages cover all the parent's children in a
    // school and the request need not name one.
    if (action == QLatin1String("get_communiques")) return communiquesParent(s, r);

    // From here on the request must name one of the parent's children. An unknown action without a
    // valid child therefore gets this refusal and not "Action inconnue".
    const auto enfant = enfantDemande(s, r);
    if (!enfant) return refus(QStringLiteral("Apprenant introuvable pour ce parent."));
    const QString idm = txt(*enfant, "idm");

    // Two views of the same fees: the situation lists them all with their totals, the payable list
    // keeps only those with something left to pay.
    if (action == QLatin1String("get_situation_frais") || action == QLatin1String("list_frais_payables")) {
        const QString annee = anneeDemandee(s, r, idm);
        QJsonArray data;
        for (const Frais& f : fraisDe(s, *enfant, annee)) {
            // The margin of half a cent keeps rounding remainders out of the payable list: 99.996
            // paid of 100 is treated as settled, 99.99 still offers 0.01.
            if (action == QLatin1String("get_situation_frais")) data.append(ligneFrais(f));
            else if (f.du - f.paye > 0.005) data.append(QJsonObject{{"code", f.code}, {"libelle", f.libelle}, {"montant", f.du - f.paye}, {"devise", f.devise}});
        }
        if (action == QLatin1String("list_frais_payables")) return ok({{"data", data}});
        return ok({{"data", data}, {"annees", QJsonArray::fromStringList(anneesDe(s, idm))}, {"annee", annee}});
    }
    if (action == QLatin1String("get_presences_enfant")) {
        const QString debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
        QJsonArray data;
        int jours = 0, sorties = 0;
        for (const QJsonObject& p : lignesStockees(s, QStringLiteral("presences_ecole"), idm)) {
            // The time part is cut off so that a row of the last day is kept: with it, the text
            // would sort after date_fin.
            const QString jour = txt(p, "date_presence").left(10);
            // Dates are compared as text, which works for year-month-day, and both ends are
            // included. An empty date_debut sets no lower limit, but an empty date_fin excludes
            // every dated row.
            if (txt(p, "matricule") != txt(*enfant, "code") || jour < debut || jour > fin) continue;
            data.append(QJsonObject{{"date_presence", txt(p, "date_presence")},
                                    {"heure_arrivee", txt(p, "heure_arrivee")},
                                    {"heure_sortie", txt(p, "heure_sortie")},
                                    {"sortie_prematuree", txt(p, "sortie_prematuree")},
                                    {"motif_sortie", txt(p, "motif_sortie")}});
            // This counts rows with an arrival time, so a row without one is listed but not
            // counted as a day present.
            if (!txt(p, "heure_arrivee").isEmpty()) ++jours;
            if (txt(p, "sortie_prematuree") == QLatin1String("oui")) ++sorties;
        }
        return ok({{"data", data}, {"resume", QJsonObject{{"jours", jours}, {"sorties_prematurees", sorties}}}});
    }
    if (action == QLatin1String("get_solde_frais")) {
        const QString annee = anneeDemandee(s, r, idm), code = r.champ(QStringLiteral("frais_code"));
        // The fee is looked up in the same list as the situation, so the balance shown before a
        // payment agrees with it.
        for (const Frais& f : fraisDe(s, *enfant, annee))
            if (f.code == code)
                return ok({{"solde", std::max(0.0, f.du - f.paye)}, {"du", f.du}, {"paye", f.paye}, {"plein", f.du}, {"remise", QString()}});
        return refus(QStringLiteral("Frais introuvable."));
    }
    if (action == QLatin1String("enregistrer_paiement_frais")) return enregistrerPaiement(s, r, *enfant);
    if (action == QLatin1String("get_recus")) return recusParent(s, *enfant);
    if (action == QLatin1String("get_parcours_enfant")) return parcoursParent(s, *enfant);
    return refus(QStringLiteral("Action inconnue"));
}

// A fee paid through the gateway: recorded once per transaction, and only when the gateway
// reported that very transaction paid, for the amount and currency sent.
Reponse enregistrerPaiement(ServeurDemo& s, const Requete& r, const QJsonObject& enfant)
{
    const QString transaction = r.champ(QStringLiteral("TransactionID"));
    if (transaction.isEmpty()) return refus(QStringLiteral("Transaction manquante."));
    // A client may send the same transaction again, for instance after losing the answer. It gets
    // the stored answer back and no second payment row is written, so this test must stay ahead of
    // the one that stores.
    const auto deja = base(s).query(QStringLiteral("SELECT reponse FROM parents_paiements WHERE transaction_id = ?"), {transaction});
    if (!deja.isEmpty()) return Reponse::brut(deja.first().value(QStringLiteral("reponse")).toByteArray(), "application/json; charset=utf-8");
    // Gives back the request the gateway confirmed; the values sent by the client are checked
    // against it below.
    const auto demande = paiementPasserelleConfirme(s, transaction);
    if (!demande) return refus(QStringLiteral("Paiement non confirmé par la passerelle."));
    const double montant = num(r.champ(QStringLiteral("montant")));
    const QString devise = r.champ(QStringLiteral("devise")).toUpper();
    // The schools write FC where the gateway uses the code CDF. Only the comparison uses the
    // converted code; the stored row keeps the currency as sent.
    const QString codeDevise = devise == QLatin1String("FC") ? QStringLiteral("CDF") : devise;
    // The amount may differ by half a cent at most, for rounding. The gateway's produit must equal
    // the facture, which ties the transaction to this invoice.
    if (std::fabs(demande->value(QStringLiteral("Amount")).toDouble() - montant) > 0.005
        || demande->value(QStringLiteral("CurrencyCode")).toString() != codeDevise || demande->value(QStringLiteral("produit")).toString() != r.champ(QStringLiteral("facture")))
        return refus(QStringLiteral("Le paiement ne correspond pas à la transaction."));
    const QString idm = txt(enfant, "idm"), maintenant = zolt::Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The row's identifier is fourteen digits of time followed by the last six characters of the
    // transaction, so two payments in the same second differ when those endings differ.
    const QString iu = zolt::Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + transaction.right(6);
    // The row has the shape of the school's own sales rows. fraisDe finds it by barcode,
    // operation, id_suc and id_categorie and adds tot_pv; vivant needs status "0"; recusParent
    // reads transaction_id to know that a parent paid. Changing one of these fields would drop the
    // payment from the balance or the receipts.
    QJsonObject v{{"iu", iu},
                  {"facture", r.champ(QStringLiteral("facture"))},
                  {"produit", r.champ(QStringLiteral("frais_label"))},
                  {"id_produit", r.champ(QStringLiteral("frais_code"))},
                  {"id_categorie", r.champ(QStringLiteral("frais_code"))},
                  {"barcode", txt(enfant, "code")},
                  {"operation", r.champ(QStringLiteral("annee"))},
                  {"qte", 1},
                  {"pv", montant},
                  {"tot_pv", montant},
                  {"pa", 0},
                  {"tot_pa", 0},
                  {"devise", r.champ(QStringLiteral("devise"))},
                  {"mode_paiement", r.champ(QStringLiteral("mode"))},
                  {"nature", QStringLiteral("PAIEMENT FRAIS")},
                  {"client", txt(enfant, "nom") + QLatin1Char(' ') + txt(enfant, "prenom")},
                  {"tel_client", r.champ(QStringLiteral("telephone"))},
                  {"user", QStringLiteral("Parent")},
                  {"date_operation", maintenant},
                  {"idm", idm},
                  {"id_suc", txt(enfant, "id_suc")},
                  {"transaction_id", transaction},
                  {"status", QStringLiteral("0")}};
    stockerLignes(s, QStringLiteral("ventes"), idm, {v});
    const QJsonObject reponse{{"status", QStringLiteral("success")}, {"message", QStringLiteral("Paiement enregistré.")}, {"facture", r.champ(QStringLiteral("facture"))}};
    // Keeps the exact answer under the transaction number, which is what a repeated call returns.
    base(s).execute(QStringLiteral("INSERT INTO parents_paiements (transaction_id, facture, reponse) VALUES (?, ?, ?)"),
                    {transaction, r.champ(QStringLiteral("facture")), QString::fromUtf8(QJsonDocument(reponse).toJson(QJsonDocument::Compact))});
    return Reponse::json(reponse);
}

// The child's recorded fee payments, newest first, one line per fee paid, with the school, the
// learner, the guardian and the fees situation of the latest school year.
Reponse recusParent(ServeurDemo& s, const QJsonObject& enfant)
{
    const QString idm = txt(enfant, "idm");
    QList<QJsonObject> l;
    // All school years are kept here, unlike fraisDe, which takes one.
    for (const QJsonObject& v : lignesStockees(s, QStringLiteral("ventes"), idm))
        if (vivant(v) && txt(v, "barcode") == txt(enfant, "code") && txt(v, "id_suc") == txt(enfant, "id_suc")) l << v;
    // The dates are year-first text, so comparing text orders them by time. The stable sort keeps
    // the stored order for lines with the same time, such as several fees of one invoice.
    std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) { return txt(a, "date_operation") > txt(b, "date_operation"); });
    QJsonArray data;
    for (const QJsonObject& v : l) {
        // Only payments recorded by enregistrerPaiement set this field in this script, so it tells
        // a parent's payment from one entered at the school.
        const bool parParent = !txt(v, "transaction_id").isEmpty();
        // The pv sent is the line total, tot_pv, and not the unit price. When a row has no sys,
        // its operation date stands in for it.
        data.append(QJsonObject{{"facture", txt(v, "facture")},
                                {"date_operation", txt(v, "date_operation")},
                                {"sys", v.contains(QStringLiteral("sys")) ? txt(v, "sys") : txt(v, "date_operation")},
                                {"mode_paiement", txt(v, "mode_paiement")},
                                {"operation", txt(v, "operation")},
                                {"paye_par_parent", parParent ? QStringLiteral("1") : QStringLiteral("0")},
                                {"produit", txt(v, "produit")},
                                {"pv", num(v.value(QStringLiteral("tot_pv")))},
                                {"devise", txt(v, "devise")}});
    }
    // The card is built for its names only, so the receipt shows class, section and option as the
    // child's card does.
    const QJsonObject fiche = ficheEnfant(s, enfant);
    QJsonArray situation;
    const QStringList annees = anneesDe(s, idm);
    for (const Frais& f : fraisDe(s, enfant, annees.isEmpty() ? QString() : annees.first())) situation.append(ligneFrais(f));
    return ok({{"ecole", QJsonObject{{"entreprise", valeurCompte(s, idm, "entreprise")},
                                     {"adresse", valeurCompte(s, idm, "adresse")},
                                     {"telephone", valeurCompte(s, idm, "telephone")}}},
               {"apprenant", QJsonObject{{"matricule", txt(enfant, "code")},
                                         {"nom_complet", fiche.value(QStringLiteral("nom_complet"))},
                                         {"classe", fiche.value(QStringLiteral("classe_nom"))},
                                         {"section", fiche.value(QStringLiteral("section_nom"))},
                                         {"optiona", fiche.value(QStringLiteral("option_nom"))}}},
               {"tuteur", txt(enfant, "tutaire") == QLatin1String("no") ? QString() : txt(enfant, "tutaire")},
               {"situation", situation},
               {"data", data}});
}

// The child's career: his enrolments, every attendance row, each enrolled year's fees and the
// school's calendar (timetable profiles, public holidays, school holidays, school years). Classes
// are sent by name, the profiles' classes too, as a parent reads them.
Reponse parcoursParent(ServeurDemo& s, const QJsonObject& enfant)
{
    const QString idm = txt(enfant, "idm"), suc = txt(enfant, "id_suc"), matricule = txt(enfant, "code");
    // A code with no matching class is shown as it is, so an enrolment in a class that was removed
    // does not appear blank.
    const auto nomClasse = [&](const QString& code) {
        const QString nom = nomStructure(s, QStringLiteral("classes"), idm, code);
        return nom.isEmpty() ? code : nom;
    };
    QList<QJsonObject> lignes;
    for (const QJsonObject& i : lignesStockees(s, QStringLiteral("inscriptions_ecole"), idm))
        if (vivant(i) && txt(i, "matricule") == matricule && txt(i, "id_suc") == suc) lignes << i;
    // School years are compared as text, latest first, as in anneesDe.
    std::stable_sort(lignes.begin(), lignes.end(), [](const QJsonObject& a, const QJsonObject& b) { return txt(a, "annee_scolaire") > txt(b, "annee_scolaire"); });
    QJsonArray inscriptions;
    QJsonObject fraisResume;
    for (const QJsonObject& i : lignes) {
        const QString annee = txt(i, "annee_scolaire");
        inscriptions.append(QJsonObject{{"annee_scolaire", annee}, {"classe", nomClasse(txt(i, "classe"))}, {"statut", txt(i, "statut")}});
        QJsonArray frais;
        // Each fee is taken by copy because the next step may change its amount due.
        for (Frais f : fraisDe(s, enfant, annee)) {
            // The school fee of an enrolled year is the one agreed at that enrolment, when it is
            // above 0. With 300 in the learner's record but 250 in the enrolment, 250 paid leaves
            // solde 0 and not 50.
            if (f.code == QLatin1String("FRSC") && num(i.value(QStringLiteral("frais_total"))) > 0) f.du = num(i.value(QStringLiteral("frais_total")));
            frais.append(ligneFrais(f));
        }
        // The summary is keyed by year, so if a learner has two enrolments in one year both are
        // listed above, but the later one in the list sets the fees.
        fraisResume.insert(annee, frais);
    }
    QJsonArray presences;
    for (const QJsonObject& p : lignesStockees(s, QStringLiteral("presences_ecole"), idm))
        if (vivant(p) && txt(p, "matricule") == matricule)
            presences.append(QJsonObject{{"date_presence", txt(p, "date_presence")}, {"heure_arrivee", txt(p, "heure_arrivee")}});
    const auto table = [&](const char* nom) {
        QJsonArray r;
        for (QJsonObject o : lignesStockees(s, QString::fromLatin1(nom), idm)) {
            // A row with no branch applies to the whole school; one with a branch is sent only to
            // learners of that branch.
            if (!txt(o, "id_suc").isEmpty() && txt(o, "id_suc") != suc) continue;
            // The classes field is a comma-separated list of codes. Each is trimmed before the
            // lookup, since "A1, B2" would otherwise search for " B2". The row is a copy, so the
            // stored one keeps its codes.
            if (o.contains(QStringLiteral("classes"))) {
                QStringList noms;
                for (const QString& code : txt(o, "classes").split(QLatin1Char(','), Qt::SkipEmptyParts)) noms << nomClasse(code.trimmed());
                o.insert(QStringLiteral("classes"), noms.join(QLatin1Char(',')));
            }
            r.append(o);
        }
        return r;
    };
    return ok({{"inscriptions", inscriptions},
               {"presences", presences},
               {"frais_resume", fraisResume},
               {"horaires", table("horaires_classe")},
               {"feries", table("jours_feries")},
               {"vacances", table("vacances_ecole")},
               {"annees", table("anneescolaire")}});
}

Reponse communiquesParent(ServeurDemo& s, const Requete& r)
{
    const QString idm = r.champ(QStringLiteral("idm")), telephone = r.champ(QStringLiteral("telephone"));
    // A message is shown when at least one of these matricules is among its recipients. Only
    // children in the school asked for count, as another school may use the same matricules.
    QSet<QString> mesEnfants;
    for (const QJsonObject& a : apprenantsDe(s, telephone, {}))
        if (txt(a, "idm") == idm) mesEnfants.insert(txt(a, "code"));
    QJsonArray data;
    for (const auto& c : base(s).query(QStringLiteral("SELECT * FROM communiques WHERE idm = ? ORDER BY id DESC"), {idm})) {
        // The recipients were fixed when the message was created. A learner who joins the class
        // later does not see earlier messages, and one who changes class keeps those already
        // received.
        const QStringList destinataires = c.value(QStringLiteral("destinataires")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool pourMoi = false;
        for (const QString& m : destinataires) pourMoi = pourMoi || mesEnfants.contains(m);
        if (!pourMoi) continue;
        data.append(QJsonObject{{"id", c.value(QStringLiteral("id")).toLongLong()},
                                {"titre", c.value(QStringLiteral("titre")).toString()},
                                {"message", c.value(QStringLiteral("message")).toString()},
                                {"date_creation", c.value(QStringLiteral("date_creation")).toString()},
                                {"auteur", c.value(QStringLiteral("auteur")).toString()},
                                {"cible", c.value(QStringLiteral("cible")).toString()}});
    }
    return ok({{"data", data}});
}

// The learners a communiqué reaches: a matricule names one; otherwise the non-empty section,
// option and class codes narrow the school's live learners.
QList<QJsonObject> cibles(ServeurDemo& s, const Requete& r)
{
    const QString idm = r.champ(QStringLiteral("idm")), matricule = r.champ(QStringLiteral("cible_matricule")).trimmed();
    QList<QJsonObject> l;
    for (const QJsonObject& a : lignesStockees(s, QStringLiteral("apprenants"), idm)) {
        if (!vivant(a)) continue;
        // A matricule settles the matter alone: the section, option and class filters are then
        // ignored, and an unknown one gives an empty list.
        if (!matricule.isEmpty()) {
            if (txt(a, "code") == matricule) l << a;
            continue;
        }
        bool garde = true;
        // An empty filter lets everyone through and the filled ones must all match. A section and
        // a class together keep the learners who are in both; no filter at all keeps the whole
        // school.
        for (const auto& [champ, colonne] : {std::pair{"cible_section", "section"}, std::pair{"cible_optiona", "optiona"}, std::pair{"cible_classe", "classe"}})
            garde = garde && (r.champ(QLatin1String(champ)).isEmpty() || txt(a, colonne) == r.champ(QLatin1String(champ)));
        if (garde) l << a;
    }
    return l;
}

// Each learner's guardian is reached once, by the first usable number of the record.
int tuteursDe(const QList<QJsonObject>& apprenants)
{
    // The set holds the last nine digits, so brothers and sisters whose guardian's number is
    // written in two ways count once. A learner without a usable number adds nothing.
    QSet<QString> numeros;
    for (const auto& a : apprenants)
        if (!telephoneDe(a).isEmpty()) numeros.insert(chiffres(telephoneDe(a)).right(9));
    return int(numeros.size());
}

Reponse communiquesEcole(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm"));
    // Uses the same selection and the same count as create_communique, so the number announced
    // beforehand is the one reported after sending.
    if (action == QLatin1String("count_destinataires")) return ok({{"nb_destinataires", tuteursDe(cibles(s, r))}});
    if (action == QLatin1String("list_communiques")) {
        QJsonArray data;
        // The list shows nb_sms as the number of recipients, so a message created without SMS
        // shows 0 there.
        for (const auto& c : base(s).query(QStringLiteral("SELECT * FROM communiques WHERE idm = ? ORDER BY id DESC"), {idm}))
            data.append(QJsonObject{{"id", c.value(QStringLiteral("id")).toLongLong()},
                                    {"titre", c.value(QStringLiteral("titre")).toString()},
                                    {"message", c.value(QStringLiteral("message")).toString()},
                                    {"sms_envoye", c.value(QStringLiteral("par_sms")).toString()},
                                    {"nb_destinataires", c.value(QStringLiteral("nb_sms")).toString()},
                                    {"date_creation", c.value(QStringLiteral("date_creation")).toString()}});
        return ok({{"data", data}});
    }
    if (action == QLatin1String("create_communique")) {
        if (idm.isEmpty()) return refus(QStringLiteral("Identifiant de l'école manquant."));
        const QString message = r.champ(QStringLiteral("message")).trimmed();
        if (message.isEmpty()) return refus(QStringLiteral("Message vide."));
        const QList<QJsonObject> apprenants = cibles(s, r);
        // The matricules are saved with the message, joined by commas, and communiquesParent
        // splits them again. A matricule must therefore contain no comma.
        QStringList matricules;
        for (const auto& a : apprenants) matricules << txt(a, "code");
        const int tuteurs = tuteursDe(apprenants);
        const bool sms = r.champ(QStringLiteral("send_sms")) == QLatin1String("1");
        // The number of guardians is stored only when SMS was asked for, and is 0 otherwise. The
        // author is stored empty.
        base(s).execute(QStringLiteral("INSERT INTO communiques (idm, id_suc, titre, message, cible, code_cible, auteur, date_creation, par_sms, nb_sms, "
                                       "destinataires) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?)"),
                        {idm, r.champ(QStringLiteral("id_suc")), r.champ(QStringLiteral("titre")).trimmed(), message, r.champ(QStringLiteral("type")),
                         r.champ(QStringLiteral("cible_matricule")), zolt::Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         sms ? QStringLiteral("oui") : QStringLiteral("non"), sms ? tuteurs : 0, matricules.join(QLatin1Char(','))});
        // An SMS is a line in the server's log here, written for each selected learner with a
        // usable number.
        for (const auto& a : apprenants)
            if (sms && !telephoneDe(a).isEmpty()) qInfo().noquote() << QStringLiteral("📨 [communiqué] SMS à ") + telephoneDe(a) + QStringLiteral(" : ") + message;
        return ok({{"sms", QJsonObject{{"message", sms ? QStringLiteral("SMS envoyé à %1 tuteur(s).").arg(tuteurs) : QStringLiteral("SMS non demandé.")}}},
                   {"push", QJsonObject{{"message", QStringLiteral("Notification envoyée à %1 parent(s).").arg(tuteurs)}}}});
    }
    if (action == QLatin1String("delete_communique")) {
        const QString id = r.champ(QStringLiteral("id"));
        // The row is looked up first because deleting nothing raises no error, and the school must
        // be told when the message does not exist. The idm is part of both conditions, so an id
        // from another school is not found.
        if (base(s).query(QStringLiteral("SELECT 1 FROM communiques WHERE id = ? AND idm = ?"), {id, idm}).isEmpty())
            return refus(QStringLiteral("Communiqué introuvable."));
        base(s).execute(QStringLiteral("DELETE FROM communiques WHERE id = ? AND idm = ?"), {id, idm});
        return ok({{"message", QStringLiteral("Communiqué supprimé.")}});
    }
    return refus(QStringLiteral("Action inconnue"));
}

// The constant is built during static initialisation and hands over a function that binds the two
// addresses. No other code in this script calls the handlers by route, so a new endpoint must be
// added here.
const Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_parent_mobile.php"), parentMobile);
    s.route(QStringLiteral("/zolt/mob/api_communiques_ecole.php"), communiquesEcole);
});
}

QString dernierJetonParent(ServeurDemo& s, const QString& telephone)
{
    // The numbers are stored as typed, so they are compared here rather than in the SQL. Reading
    // by descending rowid makes the first match the latest token; an empty string means the
    // telephone has none.
    for (const auto& l : scripts_parents::base(s).query(QStringLiteral("SELECT jeton, telephone FROM parents_jetons ORDER BY rowid DESC")))
        if (scripts_parents::memeTelephone(l.value(QStringLiteral("telephone")).toString(), telephone)) return l.value(QStringLiteral("jeton")).toString();
    return {};
}

// Counts transactions, not requests: a payment sent twice has one row.
int nombrePaiementsParents(ServeurDemo& s)
{
    return scripts_parents::base(s).scalaire(QStringLiteral("SELECT COUNT(*) FROM parents_paiements")).toInt();
}
}
