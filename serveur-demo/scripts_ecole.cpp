// The school scripts: the online school script (structure tables, learners, payments), the
// structure uploads and the current-year check. Everything lives in the synchronisation's row
// store, so the regular upload, these scripts and the reads all see the same rows. Learners are
// told apart by their matricule within a merchant and branch; structure rows by their key `iu`.
#include "champs_remplaces.h"
#include "ligne_en_texte.h"
#include "formulaire_multipart.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace demo {

namespace scripts_ecole {

// Serves the school data of a merchant's branches and keeps the paid totals in step with the
// payments. Request handlers read rows with `lignesStockees` or `duSuc`, change JSON objects and
// store them whole; deleting sets status "1". Apart from the routes, three rules are registered
// with `tenirFigures`: those for learners and enrolments work out the paid figure before storing,
// and the one for `ventes` stores the payments first and then stores the learners and enrolments
// concerned again. Payments are tied to a learner by `barcode` = `code` within one branch, with
// the school year in `operation` and the fee in `id_categorie`.
const QSet<QString>& tablesReference()
{
    static const QSet<QString> t{"anneescolaire", "sections",       "optionsEcole",  "classes",
                                 "fraisAutres",   "horaires_classe", "vacances_ecole", "jours_feries"};
    return t;
}

// Reads a number sent as such or as text: " 12.5 " gives 12.5. A missing or unreadable value
// counts as 0, so one bad row does not spoil a sum.
double nombre(const QJsonValue& v)
{
    if (v.isDouble()) return v.toDouble();
    bool ok = false;
    const double d = texte(v).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// A row that lacks the status column counts as live, but one whose status is there and empty does
// not.
bool vivant(const QJsonObject& o) { return texte(o.value(QStringLiteral("status"))) == QLatin1String("0") || !o.contains(QStringLiteral("status")); }

Reponse succes(QJsonObject o = {})
{
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    return Reponse::json(o);
}

Reponse liste(const QList<QJsonObject>& lignes)
{
    QJsonArray data;
    for (const auto& o : lignes) data.append(o);
    return succes({{"data", data}});
}

// Live rows of a table in the branch.
QList<QJsonObject> duSuc(ServeurDemo& s, const QString& table, const QString& idm, const QString& suc)
{
    // The branch is compared exactly, so an empty `suc` selects the rows without a branch and not
    // those of all branches. `apprenant` treats an empty branch differently.
    QList<QJsonObject> r;
    for (const QJsonObject& o : lignesStockees(s, table, idm))
        if (vivant(o) && texte(o.value(QStringLiteral("id_suc"))) == suc) r << o;
    return r;
}

// The request's fields beyond those the protocol fixes, as the row's new values.
QJsonObject champsLigne(const Requete& r, std::initializer_list<const char*> fixes)
{
    QJsonObject o;
    for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it) {
        // `action` is left out for all callers; `fixes` names what else must not become a column,
        // such as a key that an update may not change.
        bool fixe = it.key() == QLatin1String("action");
        for (const char* f : fixes) fixe = fixe || it.key() == QLatin1String(f);
        if (!fixe) o.insert(it.key(), it.value());
    }
    return o;
}

// Fourteen digits with a resolution of one second, so two calls within the same second give the
// same text. Callers that need a free value have to add to it or look for a collision.
QString seconde() { return zolt::Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")); }

// A paid total set to `v`, the value sent kept where it says the same (its text, its form).
void poserTotal(QJsonObject& o, const QString& colonne, double v)
{
    const QJsonValue envoye = o.value(colonne);
    // Counts as readable if it is a number or a text that parses. A missing column is neither, so
    // the total is then written.
    bool ok = envoye.isDouble();
    if (envoye.isString()) texte(envoye).trimmed().toDouble(&ok);
    // With 150 computed, a sent "150.00" stays as that text and 150.004 stays too, being less than
    // half a cent away; 150.01 is replaced by 150. Keeping the sender's form avoids changing a row
    // that already says the same.
    if (!ok || std::abs(nombre(envoye) - v) >= 0.005) o.insert(colonne, v);
}

// Finds a live learner by matricule; an empty branch searches all the merchant's branches. Deleted
// learners are not found, so `add_apprenant` can give their matricule out again.
std::optional<QJsonObject> apprenant(ServeurDemo& s, const QString& idm, const QString& suc, const QString& code)
{
    if (code.isEmpty()) return std::nullopt;
    for (const QJsonObject& o : lignesStockees(s, QStringLiteral("apprenants"), idm))
        if (vivant(o) && texte(o.value(QStringLiteral("code"))) == code && (suc.isEmpty() || texte(o.value(QStringLiteral("id_suc"))) == suc))
            return o;
    return std::nullopt;
}

// One match is enough: the search text may stand anywhere in a name, the matricule or a guardian's
// telephone number, whatever the case.
bool correspond(const QJsonObject& o, const QString& q)
{
    for (const char* c : {"nom", "postnom", "prenom", "code", "tel_tutaire", "tel_pere", "tel_mere"})
        if (texte(o.value(QLatin1String(c))).contains(q, Qt::CaseInsensitive)) return true;
    return false;
}

// The column's name is also the key in the answer, giving rows such as {"section": "A", "n": 12}.
// Learners without a value are counted together under an empty text.
Reponse compter(ServeurDemo& s, const QString& idm, const QString& suc, const QString& colonne)
{
    QMap<QString, int> n;
    for (const QJsonObject& o : duSuc(s, QStringLiteral("apprenants"), idm, suc)) ++n[texte(o.value(colonne))];
    QList<QJsonObject> lignes;
    for (auto it = n.cbegin(); it != n.cend(); ++it) lignes << QJsonObject{{colonne, it.key()}, {"n", it.value()}};
    return liste(lignes);
}

// Returns all live sales lines of the branch, shop sales included. The callers narrow them down by
// `barcode`, `id_categorie` or `operation`.
QList<QJsonObject> paiements(ServeurDemo& s, const QString& idm, const QString& suc)
{
    return duSuc(s, QStringLiteral("ventes"), idm, suc);
}

// Dispatches the school actions, with the merchant required for all of them. The plain reads are
// looked up first in a table from action to stored table; the rest are tested one after the other.
Reponse ecoleMobile(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));

    static const QHash<QString, QString> lectures{{"get_annees", "anneescolaire"},       {"get_sections", "sections"},
                                                  {"get_options", "optionsEcole"},       {"get_classes", "classes"},
                                                  {"get_frais", "fraisAutres"},          {"get_vacances_ecole", "vacances_ecole"},
                                                  {"get_jours_feries", "jours_feries"}, {"get_horaires_classe", "horaires_classe"}};
    if (lectures.contains(action)) {
        QList<QJsonObject> l = duSuc(s, lectures.value(action), idm, suc);
        const bool annees = action == QLatin1String("get_annees");
        std::stable_sort(l.begin(), l.end(), [annees](const QJsonObject& a, const QJsonObject& b) {
            const QString na = texte(a.value(QStringLiteral("nom"))), nb = texte(b.value(QStringLiteral("nom")));
            // Years sort in descending text order, so "2024-2025" comes before "2023-2024"; the
            // other tables sort by name without regard to case.
            return annees ? na > nb : na.compare(nb, Qt::CaseInsensitive) < 0;
        });
        return liste(l);
    }

    const QString table = r.champ(QStringLiteral("table"));
    if (action == QLatin1String("ref_add") || action == QLatin1String("ref_update") || action == QLatin1String("ref_delete")) {
        // The table's name comes from the request, so it is checked against the fixed list before
        // any read or write: "sections" passes and "ventes" is refused.
        if (!tablesReference().contains(table)) return Reponse::erreur(QStringLiteral("Table inconnue."));
        if (action == QLatin1String("ref_add")) {
            const QString nom = r.champ(QStringLiteral("nom")), code = r.champ(QStringLiteral("code"));
            // Only live rows of the same branch block a name or code, and an empty one is not
            // compared. Two rows without a code therefore do not clash, and a deleted name can be
            // used again.
            for (const QJsonObject& o : duSuc(s, table, idm, suc))
                if ((!nom.isEmpty() && texte(o.value(QStringLiteral("nom"))) == nom) || (!code.isEmpty() && texte(o.value(QStringLiteral("code"))) == code))
                    return Reponse::erreur(QStringLiteral("Ce nom ou ce code existe déjà."));
            QJsonObject o = champsLigne(r, {"table"});
            QString iu = r.champ(QStringLiteral("iu"));
            // The second alone could repeat, so a number from 1000 to 9998 is appended (`bounded`
            // leaves out its upper limit), which makes a key of 18 digits.
            if (iu.isEmpty()) iu = seconde() + QString::number(QRandomGenerator::global()->bounded(1000, 9999));
            o.insert(QStringLiteral("iu"), iu);
            o.insert(QStringLiteral("status"), QStringLiteral("0"));
            stockerLignes(s, table, idm, {o});
            return succes({{"iu", iu}});
        }
        const QString iu = r.champ(QStringLiteral("iu"));
        for (QJsonObject o : lignesStockees(s, table, idm)) {
            // The row is found by key in any branch of the merchant. A deleted one is passed over,
            // so deleting twice ends in "Ligne introuvable."
            if (iu.isEmpty() || texte(o.value(QStringLiteral("iu"))) != iu || !vivant(o)) continue;
            if (action == QLatin1String("ref_delete")) {
                o.insert(QStringLiteral("status"), QStringLiteral("1"));
            } else {
                // `iu` and `idm` stay out of the update because rows are stored under them:
                // changing one would write a second row and leave the first in place.
                const QJsonObject champs = champsLigne(r, {"table", "idm", "iu"});
                for (auto it = champs.begin(); it != champs.end(); ++it) o.insert(it.key(), it.value());
            }
            stockerLignes(s, table, idm, {o});
            return succes();
        }
        return Reponse::erreur(QStringLiteral("Ligne introuvable."));
    }

    if (action == QLatin1String("get_apprenants")) {
        const QString section = r.champ(QStringLiteral("section")), option = r.champ(QStringLiteral("optiona")),
                      classe = r.champ(QStringLiteral("classe")), q = r.champ(QStringLiteral("q")).trimmed();
        QList<QJsonObject> l;
        for (const QJsonObject& o : duSuc(s, QStringLiteral("apprenants"), idm, suc)) {
            if (!section.isEmpty() && texte(o.value(QStringLiteral("section"))) != section) continue;
            if (!option.isEmpty() && texte(o.value(QStringLiteral("optiona"))) != option) continue;
            if (!classe.isEmpty() && texte(o.value(QStringLiteral("classe"))) != classe) continue;
            if (!q.isEmpty() && !correspond(o, q)) continue;
            l << o;
        }
        // By `nom`, then by `postnom` when the names are equal apart from case; the stable sort
        // keeps remaining ties in store order, so pages cut from the list below do not shuffle
        // them.
        std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
            const int c = texte(a.value(QStringLiteral("nom"))).compare(texte(b.value(QStringLiteral("nom"))), Qt::CaseInsensitive);
            return c != 0 ? c < 0 : texte(a.value(QStringLiteral("postnom"))).compare(texte(b.value(QStringLiteral("postnom"))), Qt::CaseInsensitive) < 0;
        });
        // The offset counts only together with a positive limit: limit 20 and offset 40 give the
        // 41st to 60th learner, and without a limit the whole list is returned. Filters and sort
        // must come first, or a page would be cut from the wrong list.
        const int limite = r.champ(QStringLiteral("limit")).toInt(), decalage = std::max(0, r.champ(QStringLiteral("offset")).toInt());
        if (limite > 0) l = l.mid(decalage, limite);
        return liste(l);
    }
    if (action == QLatin1String("get_apprenant_by_matricule")) {
        const auto a = apprenant(s, idm, suc, r.champ(QStringLiteral("matricule")));
        // An unknown matricule is a success with a null `data`, so the caller can tell it from a
        // failed request.
        return a ? succes({{"data", *a}}) : succes({{"data", QJsonValue()}});
    }
    if (action == QLatin1String("count_apprenants_by_annee")) return compter(s, idm, suc, QStringLiteral("annee_entree"));
    if (action == QLatin1String("count_apprenants_by_section")) return compter(s, idm, suc, QStringLiteral("section"));
    if (action == QLatin1String("count_apprenants_by_option")) return compter(s, idm, suc, QStringLiteral("optiona"));

    if (action == QLatin1String("add_apprenant")) {
        QJsonObject o = champsLigne(r, {});
        QString code = r.champ(QStringLiteral("code")).trimmed();
        // The word "no" stands for an absent value, as an empty one does; the learner then gets
        // the current second as matricule.
        if (code.isEmpty() || code == QLatin1String("no")) code = seconde();
        // A matricule held in the branch moves on to the next free number.
        while (apprenant(s, idm, suc, code)) code = QString::number(code.toLongLong() + 1);
        QString iu = r.champ(QStringLiteral("iu"));
        if (iu.isEmpty() || iu == QLatin1String("no")) return Reponse::erreur(QStringLiteral("Clé de ligne manquante."));
        // Written after the fields were copied, because the matricule may have been generated or
        // moved on since. The answer returns the one kept, which the device must take over.
        o.insert(QStringLiteral("code"), code);
        o.insert(QStringLiteral("status"), QStringLiteral("0"));
        stockerLignes(s, QStringLiteral("apprenants"), idm, {o});
        return succes({{"code", code}, {"message", QStringLiteral("Apprenant ajouté.")}});
    }
    if (action == QLatin1String("update_apprenant") || action == QLatin1String("delete_apprenant")) {
        auto a = apprenant(s, idm, suc, r.champ(QStringLiteral("code")));
        if (!a) return Reponse::erreur(QStringLiteral("Apprenant introuvable."));
        if (action == QLatin1String("delete_apprenant")) {
            a->insert(QStringLiteral("status"), QStringLiteral("1"));
        } else {
            // The matricule and the row key cannot be changed by an update: payments and
            // enrolments refer to the learner by the matricule, and the row is stored under `iu`.
            const QJsonObject champs = champsLigne(r, {"idm", "code", "iu"});
            for (auto it = champs.begin(); it != champs.end(); ++it) a->insert(it.key(), it.value());
        }
        stockerLignes(s, QStringLiteral("apprenants"), idm, {*a});
        return succes();
    }

    if (action == QLatin1String("get_paiements_eleve")) {
        QList<QJsonObject> l;
        for (const QJsonObject& o : paiements(s, idm, suc))
            if (texte(o.value(QStringLiteral("barcode"))) == r.champ(QStringLiteral("barcode"))) l << o;
        // Newest first, as the device reads its own: the later of two rows of one date first.
        std::reverse(l.begin(), l.end());
        std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return texte(a.value(QStringLiteral("date_operation"))) > texte(b.value(QStringLiteral("date_operation")));
        });
        return liste(l);
    }
    if (action == QLatin1String("get_paye_resume") || action == QLatin1String("get_paye_eleve")) {
        // Adds up `pv` per learner for one fee and one school year. The same map serves both
        // actions: the summary lists all learners who paid, and the single read gives 0 for one
        // who is not in it.
        QMap<QString, double> t;
        for (const QJsonObject& o : paiements(s, idm, suc))
            if (texte(o.value(QStringLiteral("id_categorie"))) == r.champ(QStringLiteral("id_categorie"))
                && texte(o.value(QStringLiteral("operation"))) == r.champ(QStringLiteral("operation")))
                t[texte(o.value(QStringLiteral("barcode")))] += nombre(o.value(QStringLiteral("pv")));
        if (action == QLatin1String("get_paye_eleve")) return succes({{"paye", t.value(r.champ(QStringLiteral("barcode")))}});
        QList<QJsonObject> l;
        for (auto it = t.cbegin(); it != t.cend(); ++it) l << QJsonObject{{"barcode", it.key()}, {"t", it.value()}};
        return liste(l);
    }
    if (action == QLatin1String("add_paiement_scolaire")) {
        const QString iu = r.champ(QStringLiteral("iu"));
        // The key is what makes a repeated payment recognisable, so one without it is refused
        // rather than stored under nothing.
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé de paiement manquante."));
        // A payment sent again under its key is already kept: it is stored once.
        for (const QJsonObject& o : lignesStockees(s, QStringLiteral("ventes"), idm))
            if (texte(o.value(QStringLiteral("iu"))) == iu) return succes({{"message", QStringLiteral("Paiement déjà enregistré.")}});
        QJsonObject o = champsLigne(r, {});
        // A status sent by the device is kept, so a payment cancelled before it was sent arrives
        // as cancelled.
        if (!o.contains(QStringLiteral("status"))) o.insert(QStringLiteral("status"), QStringLiteral("0"));
        stockerLignes(s, QStringLiteral("ventes"), idm, {o});
        return succes({{"message", QStringLiteral("Paiement enregistré.")}});
    }
    if (action == QLatin1String("get_inscriptions")) {
        const QString annee = r.champ(QStringLiteral("annee_scolaire")), matricule = r.champ(QStringLiteral("matricule"));
        QList<QJsonObject> l;
        for (const QJsonObject& o : duSuc(s, QStringLiteral("inscriptions_ecole"), idm, suc)) {
            if (!annee.isEmpty() && texte(o.value(QStringLiteral("annee_scolaire"))) != annee) continue;
            if (!matricule.isEmpty() && texte(o.value(QStringLiteral("matricule"))) != matricule) continue;
            bool garde = true;
            // An empty filter lets all values pass, so the four combine freely: class alone, or
            // class and status together.
            for (const char* c : {"classe", "section", "optiona", "statut"})
                garde = garde && (r.champ(QLatin1String(c)).isEmpty() || texte(o.value(QLatin1String(c))) == r.champ(QLatin1String(c)));
            if (garde) l << o;
        }
        // Latest year first, then by name, as the local table is read.
        std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
            const QString ya = texte(a.value(QStringLiteral("annee_scolaire"))), yb = texte(b.value(QStringLiteral("annee_scolaire")));
            if (ya != yb) return ya > yb;
            return texte(a.value(QStringLiteral("nom_complet"))).compare(texte(b.value(QStringLiteral("nom_complet"))), Qt::CaseInsensitive) < 0;
        });
        return liste(l);
    }
    if (action == QLatin1String("apply_bareme")) {
        const QString annee = r.champ(QStringLiteral("annee_scolaire")), classe = r.champ(QStringLiteral("classe"));
        if (annee.isEmpty()) return Reponse::erreur(QStringLiteral("Année manquante."));
        // The scale must parse as a JSON array, but it is the text as sent that is stored in each
        // enrolment.
        if (!QJsonDocument::fromJson(r.champ(QStringLiteral("frais_detail")).toUtf8()).isArray()) return Reponse::erreur(QStringLiteral("Barème illisible."));
        const bool ecraser = r.champ(QStringLiteral("ecraser")) == QLatin1String("1");
        QList<QJsonObject> ecrites;
        for (QJsonObject o : duSuc(s, QStringLiteral("inscriptions_ecole"), idm, suc)) {
            if (texte(o.value(QStringLiteral("annee_scolaire"))) != annee) continue;
            if (!classe.isEmpty() && texte(o.value(QStringLiteral("classe"))) != classe) continue;
            const QString actuel = texte(o.value(QStringLiteral("frais_detail"))).trimmed();
            // Without `ecraser`, an enrolment that already has its own fee details keeps them;
            // empty and "no" both count as having none. The answer's `touches` counts just the
            // rows written.
            if (!ecraser && !actuel.isEmpty() && actuel != QLatin1String("no")) continue;
            o.insert(QStringLiteral("frais_detail"), r.champ(QStringLiteral("frais_detail")));
            ecrites << o;
        }
        stockerLignes(s, QStringLiteral("inscriptions_ecole"), idm, ecrites);
        return succes({{"touches", QString::number(ecrites.size())}});
    }
    if (action == QLatin1String("upsert_inscription")) {
        const QString annee = r.champ(QStringLiteral("annee_scolaire")), matricule = r.champ(QStringLiteral("matricule"));
        if (matricule.isEmpty() || annee.isEmpty()) return Reponse::erreur(QStringLiteral("Matricule ou année manquant."));
        const QJsonObject champs = champsLigne(r, {"idm", "id_suc"});
        for (QJsonObject o : duSuc(s, QStringLiteral("inscriptions_ecole"), idm, suc)) {
            // An enrolment is identified by matricule and year within the branch, not by its `iu`.
            // A second device that made its own key for the same pupil and year therefore updates
            // the existing row, whose key stays.
            if (texte(o.value(QStringLiteral("matricule"))) != matricule || texte(o.value(QStringLiteral("annee_scolaire"))) != annee) continue;
            // An existing enrolment takes only the fields sent; its first source stays.
            for (auto it = champs.begin(); it != champs.end(); ++it)
                if (it.key() != QLatin1String("iu") && !(it.key() == QLatin1String("source") && !texte(o.value(it.key())).isEmpty()))
                    o.insert(it.key(), it.value());
            stockerLignes(s, QStringLiteral("inscriptions_ecole"), idm, {o});
            return succes();
        }
        QJsonObject o = champs;
        // A new enrolment sent without a key gets one from the clock, such as "INS20240903081500".
        if (texte(o.value(QStringLiteral("iu"))).isEmpty()) o.insert(QStringLiteral("iu"), QStringLiteral("INS") + seconde());
        o.insert(QStringLiteral("idm"), idm);
        o.insert(QStringLiteral("id_suc"), suc);
        o.insert(QStringLiteral("status"), QStringLiteral("0"));
        stockerLignes(s, QStringLiteral("inscriptions_ecole"), idm, {o});
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// The learners sent one by one after a local save: rows without a key of their own are refused.
Reponse envoiApprenants(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("apprenants")).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste illisible."));
    QList<QJsonObject> lignes;
    for (const QJsonValue& v : d.array()) {
        QJsonObject o = v.toObject();
        const QString iu = texte(o.value(QStringLiteral("iu")));
        // One row without a key refuses the whole batch, and since storing comes after the loop
        // nothing of it is kept. "no" counts as a missing key here too.
        if (iu.isEmpty() || iu == QLatin1String("no")) return Reponse::erreur(QStringLiteral("Clé de ligne manquante."));
        // The status is turned into text, so that a number 0 and a "0" are stored alike.
        o.insert(QStringLiteral("status"), texte(o.value(QStringLiteral("status"))));
        lignes << o;
    }
    stockerLignes(s, QStringLiteral("apprenants"), idm, lignes);
    return succes({{"message", QStringLiteral("%1 apprenant(s) reçu(s)").arg(lignes.size())}});
}

// The structure uploads: the whole table of the branch, every row under its key.
Gestionnaire envoiStructure(const QString& table, const QString& cle)
{
    // Builds the handler for one table. The lambda copies both names because it outlives this
    // call: `cle` is the request field holding the JSON list, `table` the place where its rows go.
    return [table, cle](const Requete& r, ServeurDemo& s) {
        const QString idm = r.champ(QStringLiteral("idm"));
        if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        const QJsonDocument d = QJsonDocument::fromJson(r.champ(cle).toUtf8());
        if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste illisible."));
        QList<QJsonObject> lignes;
        for (const QJsonValue& v : d.array()) {
            QJsonObject o = v.toObject();
            // Unlike a learner, a structure row without a key is skipped and the rest of the list
            // is still stored. The count in the answer covers the rows kept.
            if (texte(o.value(QStringLiteral("iu"))).isEmpty()) continue;
            o.insert(QStringLiteral("status"), texte(o.value(QStringLiteral("status"))));
            lignes << o;
        }
        // Another device's older copy never makes live again a row deleted since.
        stockerSansRanimer(s, table, idm, lignes);
        return succes({{"message", QStringLiteral("%1 ligne(s) reçue(s)").arg(lignes.size())}});
    };
}

// A learner's photo sent as multipart: kept under the pictures folder and served from
// /zolt/images_apprenants/<name> from the next turn of the event loop on.
Reponse photoApprenant(const Requete& r, ServeurDemo& s)
{
    const FormulaireMultipart f = FormulaireMultipart::lire(r);
    const QString idm = f.champs.value(QStringLiteral("idm")), matricule = f.champs.value(QStringLiteral("matricule"));
    const auto fichier = f.fichiers.value(QStringLiteral("photo"));
    if (idm.isEmpty() || matricule.isEmpty() || fichier.octets.isEmpty()) return Reponse::erreur(QStringLiteral("Photo ou matricule manquant."));
    static const QRegularExpression interdit(QStringLiteral("[^A-Za-z0-9._-]"));
    // Characters outside letters, digits, dot, underscore and hyphen become "_": merchant 12,
    // matricule 45 and "ma photo.jpg" give "12_45_ma_photo.jpg". Slashes are replaced as well, so
    // the name stays a single path segment, both on disk and in the route.
    const QString nom = QString(idm + QLatin1Char('_') + matricule + QLatin1Char('_') + fichier.nomFichier).replace(interdit, QStringLiteral("_"));
    const QString dossier = s.dossier() + QStringLiteral("/zolt/images_apprenants");
    QDir().mkpath(dossier);
    QFile sortie(dossier + QLatin1Char('/') + nom);
    // The number of bytes written is compared with the size received, so a partial write is
    // reported as a failure.
    if (!sortie.open(QIODevice::WriteOnly) || sortie.write(fichier.octets) != fichier.octets.size())
        return Reponse::erreur(QStringLiteral("Photo non enregistrée."));
    // The route's handler keeps its own copy of the picture and answers from memory, without
    // reading the file again.
    const QByteArray octets = fichier.octets;
    // The route is added from the event loop and not from inside the handler still running. With
    // the server as context object, the call is dropped if the server is destroyed first.
    QTimer::singleShot(0, &s, [&s, nom, octets] {
        s.route(QStringLiteral("/zolt/images_apprenants/") + nom, [octets](const Requete&, ServeurDemo&) { return Reponse::brut(octets, "image/jpeg"); });
    });
    return succes({{"photo", nom}});
}

// The card designers' bundles, one per merchant and kind.
Reponse modelesCartes(const Requete& r, ServeurDemo& s)
{
    const FormulaireMultipart f = FormulaireMultipart::lire(r);
    // Reads a field from either form of request: a save brings its file as multipart, while a
    // plain form is read through the usual fields.
    auto champ = [&](const char* c) { return f.valide ? f.champs.value(QLatin1String(c)) : r.champ(QLatin1String(c)); };
    const QString idm = champ("idm"), kind = champ("kind").isEmpty() ? QStringLiteral("ecole") : champ("kind");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // The kind makes the row key, "modele_ecole" when none is given. Saving again under the same
    // key replaces the bundle, which keeps one per merchant and kind.
    const QString cle = QStringLiteral("modele_") + kind;
    if (champ("action") == QLatin1String("save")) {
        const QString bundle = QString::fromUtf8(f.fichiers.value(QStringLiteral("bundle")).octets);
        stockerLignes(s, QStringLiteral("card_templates"), idm, {QJsonObject{{"iu", cle}, {"bundle", bundle}}});
        return succes();
    }
    if (champ("action") == QLatin1String("get")) {
        for (const QJsonObject& o : lignesStockees(s, QStringLiteral("card_templates"), idm))
            if (texte(o.value(QStringLiteral("iu"))) == cle) return succes({{"bundle", o.value(QStringLiteral("bundle"))}});
        // No bundle saved yet is a success without `bundle`, not an error.
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// A class of learners from a spreadsheet: rows without names and names the merchant already holds
// are ignored; the others get a 12-digit matricule free in the branch, which is also their key.
Reponse importApprenants(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("data")).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste illisible."));
    // Builds the name used to spot duplicates, in lower case. The separator keeps "ab" + "c" apart
    // from "a" + "bc".
    auto cle = [](const QJsonObject& o) {
        return (texte(o.value(QStringLiteral("nom"))) + QLatin1Char('|') + texte(o.value(QStringLiteral("postnom"))) + QLatin1Char('|')
                + texte(o.value(QStringLiteral("prenom"))))
            .toLower();
    };
    QSet<QString> connus, codes;
    for (const QJsonObject& o : lignesStockees(s, QStringLiteral("apprenants"), idm)) {
        // Names are collected over all the merchant's branches, matricules just for the target
        // branch. Neither looks at the status, so a deleted learner's name is still ignored and
        // his matricule is not reused.
        connus.insert(cle(o));
        if (texte(o.value(QStringLiteral("id_suc"))) == suc) codes.insert(texte(o.value(QStringLiteral("code"))));
    }
    // Twelve digits from the current second serve as the starting number, and each new learner
    // takes the next free one.
    qint64 numero = zolt::Horloge::maintenant().toString(QStringLiteral("yyMMddHHmmss")).toLongLong();
    QList<QJsonObject> lignes;
    int ignores = 0;
    for (const QJsonValue& v : d.array()) {
        QJsonObject o = v.toObject();
        if (texte(o.value(QStringLiteral("nom"))).trimmed().isEmpty() && texte(o.value(QStringLiteral("prenom"))).trimmed().isEmpty()) {
            ++ignores;
            continue;
        }
        if (connus.contains(cle(o))) {
            ++ignores;
            continue;
        }
        // Remembered at once, so a name that appears twice in the spreadsheet is imported one time
        // and then counted as ignored.
        connus.insert(cle(o));
        QString code;
        // The conversion to a number loses a leading zero, so the text is padded back to twelve
        // digits. The number moves on at each attempt, whether or not it was free.
        do code = QString::number(numero++).rightJustified(12, QLatin1Char('0'));
        while (codes.contains(code));
        codes.insert(code);
        // Class, section and option are those chosen for the whole import and replace whatever the
        // spreadsheet's row says.
        for (const char* c : {"classe", "section", "optiona"}) o.insert(QLatin1String(c), r.champ(QLatin1String(c)));
        o.insert(QStringLiteral("code"), code);
        o.insert(QStringLiteral("iu"), code);
        o.insert(QStringLiteral("idm"), idm);
        o.insert(QStringLiteral("id_suc"), suc);
        o.insert(QStringLiteral("photo"), QStringLiteral("no"));
        o.insert(QStringLiteral("tot_frais"), 0);
        o.insert(QStringLiteral("paye"), 0);
        o.insert(QStringLiteral("status"), QStringLiteral("0"));
        lignes << o;
    }
    stockerLignes(s, QStringLiteral("apprenants"), idm, lignes);
    return succes({{"imported", int(lignes.size())}, {"ignored", ignores}});
}

// The learners' and enrolments' paid totals the synchronisation stores: the server keeps them from
// the school payments it holds (`ventes` rows of nature "PAIEMENT FRAIS"), as the devices'
// database does, whatever figure a sender's copy carries; a holder none of whose payments the
// server holds keeps the figure it came with.
const QString natureFrais = QStringLiteral("PAIEMENT FRAIS");

// The store's indexes these rules read through, made where missing: the school payments of a
// learner, the learners and the enrolments of a matricule.
void preparerFigures(zolt::SqliteDb& m)
{
    // SQLite uses these partial indexes only when a query repeats their condition and the same
    // `json_extract` expression. That is why the queries below spell out the table and 'PAIEMENT
    // FRAIS' as literals instead of binding them; changing the text in one place means changing it
    // in the other. Repeated calls cost little because of IF NOT EXISTS.
    m.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sync_lignes_frais_ecole ON sync_lignes (idm, id_suc, json_extract(donnees, '$.barcode')) "
                          "WHERE tbl = 'ventes' AND json_extract(donnees, '$.nature') = 'PAIEMENT FRAIS';"
                          "CREATE INDEX IF NOT EXISTS sync_lignes_apprenants_code ON sync_lignes (idm, id_suc, json_extract(donnees, '$.code')) "
                          "WHERE tbl = 'apprenants';"
                          "CREATE INDEX IF NOT EXISTS sync_lignes_inscriptions_matricule ON sync_lignes (idm, id_suc, json_extract(donnees, '$.matricule')) "
                          "WHERE tbl = 'inscriptions_ecole';"));
}

QList<QJsonObject> lignesDe(const zolt::Lignes& l)
{
    QList<QJsonObject> r;
    for (const auto& x : l) {
        QJsonObject o = QJsonDocument::fromJson(x.value(QStringLiteral("donnees")).toByteArray()).object();
        // The rowid is set last, so it replaces an `id` that the stored JSON may carry.
        o.insert(QStringLiteral("id"), x.value(QStringLiteral("rowid")).toLongLong());
        r << o;
    }
    return r;
}

// The school payments the store holds of a learner of a branch, any status.
QList<QJsonObject> fraisPayes(zolt::SqliteDb& m, const QString& idm, const QString& suc, const QString& matricule)
{
    // Cancelled payments come back too. The rules need them to tell "all payments cancelled",
    // which makes the total 0, from "no payment known here", which leaves the sender's figure
    // alone.
    return lignesDe(m.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = 'ventes' AND json_extract(donnees, '$.nature') = 'PAIEMENT FRAIS' "
                                           "AND idm = ? AND id_suc = ? AND json_extract(donnees, '$.barcode') = ?"),
                            {idm, suc, matricule}));
}

// The school year a learner's paid school fee counts on the server: the branch's latest live
// school year, or without one the latest year of the learner's payments held.
QString anneeCourante(zolt::SqliteDb& m, const QString& idm, const QString& suc, const QList<QJsonObject>& paiements)
{
    QString annee;
    for (const auto& l : m.query(QStringLiteral("SELECT donnees FROM sync_lignes WHERE idm = ? AND tbl = 'anneescolaire' AND id_suc = ?"), {idm, suc})) {
        const QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
        // Years are compared as text, and "2024-2025" is greater than "2023-2024", so the greatest
        // name is the latest year.
        if (vivant(o)) annee = std::max(annee, texte(o.value(QStringLiteral("nom"))));
    }
    if (!annee.isEmpty()) return annee;
    // Reached only if the branch has no live school year with a name. The result stays empty when
    // there are no payments either, and the caller then leaves the total alone.
    for (const QJsonObject& p : paiements) annee = std::max(annee, texte(p.value(QStringLiteral("operation"))));
    return annee;
}

// Adds `pv` over the payments of one year whose status is exactly "0"; a missing status is not
// counted here, unlike in `vivant`. An empty `frais` takes all fees together: 100 of "FRSC" and 20
// of another fee give 100 for "FRSC" and 120 for the empty one.
double payeDe(const QList<QJsonObject>& paiements, const QString& annee, const QString& frais)
{
    double t = 0;
    for (const QJsonObject& p : paiements)
        if (texte(p.value(QStringLiteral("status"))) == QLatin1String("0") && texte(p.value(QStringLiteral("operation"))) == annee
            && (frais.isEmpty() || texte(p.value(QStringLiteral("id_categorie"))) == frais))
            t += nombre(p.value(QStringLiteral("pv")));
    return t;
}

// A holder row sent over the copy the server holds: a column the copy lacks keeps the server's
// value. (Its other columns are taken as sent: a promotion and its cancellation set a learner's
// and an enrolment's columns back, which no older copy can be told apart from.)
void completer(zolt::SqliteDb& m, const QString& table, const QString& idm, QJsonObject& o)
{
    const QString iu = texte(o.value(QStringLiteral("iu")));
    // Without a key there is no held copy to look up, and the row goes on as it was sent.
    if (iu.isEmpty()) return;
    if (const auto avant = ligneStockee(m, table, idm, iu)) garderChangements(m, table, idm, *avant, o, {});
}

// A learner's `paye`: his live school fee ("FRSC") of the current year.
void regleApprenants(zolt::SqliteDb& m, const QString& idm, const QList<QJsonObject>& lignes, const StockerLignes& stocker)
{
    preparerFigures(m);
    QList<QJsonObject> gardees;
    for (QJsonObject o : lignes) {
        // Must run before the matricule and branch are read: a sent copy may lack them, and the
        // payments are looked up by both.
        completer(m, QStringLiteral("apprenants"), idm, o);
        const QString code = texte(o.value(QStringLiteral("code"))), suc = texte(o.value(QStringLiteral("id_suc")));
        const QList<QJsonObject> paiements = code.isEmpty() ? QList<QJsonObject>() : fraisPayes(m, idm, suc, code);
        const QString annee = anneeCourante(m, idm, suc, paiements);
        // The total is set if at least one payment is held, cancelled or not. A learner whose sole
        // payment was cancelled therefore goes down to 0 rather than keeping the old figure.
        if (!paiements.isEmpty() && !annee.isEmpty()) poserTotal(o, QStringLiteral("paye"), payeDe(paiements, annee, QStringLiteral("FRSC")));
        gardees << o;
    }
    stocker(gardees);
}

// An enrolment's `montant_paye`: the learner's live payments of its year, every fee, where one of
// that year is held.
void regleInscriptions(zolt::SqliteDb& m, const QString& idm, const QList<QJsonObject>& lignes, const StockerLignes& stocker)
{
    preparerFigures(m);
    QList<QJsonObject> gardees;
    for (QJsonObject o : lignes) {
        completer(m, QStringLiteral("inscriptions_ecole"), idm, o);
        const QString matricule = texte(o.value(QStringLiteral("matricule"))), annee = texte(o.value(QStringLiteral("annee_scolaire")));
        if (!matricule.isEmpty() && !annee.isEmpty()) {
            const QList<QJsonObject> paiements = fraisPayes(m, idm, texte(o.value(QStringLiteral("id_suc"))), matricule);
            // A payment of another year is not enough: an enrolment for a year without payments
            // here keeps the figure it was sent with. The status is not tested, so a year whose
            // payments were all cancelled still gets its 0.
            const bool ici = std::any_of(paiements.cbegin(), paiements.cend(),
                                         [&annee](const QJsonObject& p) { return texte(p.value(QStringLiteral("operation"))) == annee; });
            // The empty fee name makes `payeDe` add up all fees, whereas a learner's `paye` counts
            // "FRSC" alone.
            if (ici) poserTotal(o, QStringLiteral("montant_paye"), payeDe(paiements, annee, QString()));
        }
        gardees << o;
    }
    stocker(gardees);
}

// School payments stored: the learners and enrolments they leave or join take their totals again
// (stored anew only where one changed). A shop's sale line moves none of them.
void regleVentes(zolt::SqliteDb& m, const QString& idm, const QList<QJsonObject>& lignes, const StockerLignes& stocker)
{
    // A set, because a batch often holds several payments of one learner, whose rows are then read
    // and stored once.
    QSet<QPair<QString, QString>> eleves;   // (branch, matricule)
    const auto suivre = [&eleves](const QJsonObject& p) {
        if (texte(p.value(QStringLiteral("nature"))) == natureFrais && !texte(p.value(QStringLiteral("barcode"))).isEmpty())
            eleves.insert({texte(p.value(QStringLiteral("id_suc"))), texte(p.value(QStringLiteral("barcode")))});
    };
    for (const QJsonObject& p : lignes) {
        if (texte(p.value(QStringLiteral("nature"))) != natureFrais) continue;
        suivre(p);
        // The held copy is followed as well as the new one: a payment corrected from one learner
        // to another must lower the first total and raise the second. It has to be read before
        // `stocker` replaces it.
        if (const auto avant = ligneStockee(m, QStringLiteral("ventes"), idm, texte(p.value(QStringLiteral("iu"))))) suivre(*avant);
    }
    // Stored before the totals are worked out, since the sums are read back from the store and
    // would otherwise miss this batch.
    stocker(lignes);
    // A batch of shop sales ends here, without the cost of the indexes and reads below.
    if (eleves.isEmpty()) return;
    preparerFigures(m);
    QList<QJsonObject> apprenants, inscriptions;
    for (const auto& [suc, matricule] : std::as_const(eleves)) {
        apprenants << lignesDe(m.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = 'apprenants' AND idm = ? AND id_suc = ? "
                                                      "AND json_extract(donnees, '$.code') = ?"),
                                       {idm, suc, matricule}));
        inscriptions << lignesDe(m.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = 'inscriptions_ecole' AND idm = ? AND id_suc = ? "
                                                        "AND json_extract(donnees, '$.matricule') = ?"),
                                         {idm, suc, matricule}));
    }
    // The rows are handed over as they were read; the new `paye` and `montant_paye` come from the
    // rules registered for these two tables. Neither of those rules writes to `ventes`, so the
    // chain ends there.
    stockerDans(m, QStringLiteral("apprenants"), idm, apprenants);
    stockerDans(m, QStringLiteral("inscriptions_ecole"), idm, inscriptions);
}

Inscription inscription([](ServeurDemo& s) {
    // Ties each rule to the table whose rows it receives. All three are needed together: without
    // the one for `ventes`, a payment arriving after its learner would not reach the learner's
    // total.
    tenirFigures(QStringLiteral("apprenants"), regleApprenants);
    tenirFigures(QStringLiteral("inscriptions_ecole"), regleInscriptions);
    tenirFigures(QStringLiteral("ventes"), regleVentes);
    s.route(QStringLiteral("/zolt/mob/api_import_apprenants.php"), importApprenants);
    // One address serves two kinds of request, told apart by the content type: a multipart body is
    // a learner's photo, and the rest goes to the action dispatcher.
    s.route(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), [](const Requete& r, ServeurDemo& serveur) {
        return r.entetes.value("content-type").startsWith("multipart/") ? photoApprenant(r, serveur) : ecoleMobile(r, serveur);
    });
    s.route(QStringLiteral("/zolt/mob/api_card_templates.php"), modelesCartes);
    // The guardian's notices and texts are only received: the requests stay in the server's log.
    s.route(QStringLiteral("/zolt/mob/api_push.php"), [](const Requete&, ServeurDemo&) { return succes({{"message", QStringLiteral("Notification reçue.")}}); });
    s.route(QStringLiteral("/zolt/mob/sms.php"), [](const Requete&, ServeurDemo&) { return succes({{"message", QStringLiteral("SMS reçu.")}}); });
    // The second name is the request field and may differ from the table: here the list arrives in
    // `annees_scolaires` and is stored in `anneescolaire`.
    s.route(QStringLiteral("/zolt/mob/sync_annees_scolaires.php"), envoiStructure(QStringLiteral("anneescolaire"), QStringLiteral("annees_scolaires")));
    s.route(QStringLiteral("/zolt/mob/sync_sections.php"), envoiStructure(QStringLiteral("sections"), QStringLiteral("sections")));
    s.route(QStringLiteral("/zolt/mob/sync_options_ecole.php"), envoiStructure(QStringLiteral("optionsEcole"), QStringLiteral("options_ecole")));
    // Learners have their own handler, which refuses a batch holding a row without a key where the
    // structure uploads skip that row.
    s.route(QStringLiteral("/zolt/mob/sync_apprenants.php"), envoiApprenants);
    s.route(QStringLiteral("/zolt/mob/sync_classes.php"), envoiStructure(QStringLiteral("classes"), QStringLiteral("classes")));
    s.route(QStringLiteral("/zolt/mob/sync_frais_autres.php"), envoiStructure(QStringLiteral("fraisAutres"), QStringLiteral("frais_autres")));
    // The current-year check answers a plain word.
    s.route(QStringLiteral("/zolt/mob/checkanne.php"), [](const Requete&, ServeurDemo&) { return Reponse::brut("success", "text/plain; charset=utf-8"); });
});
}
}
