// The school attendance script: a class's roster for a date, one live record per learner and
// date (an arrival, a departure or both), its removal, a learner found by his matricule and the
// guardian's notice. Records live in the synchronisation's row store under their key `iu`.
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace demo {

namespace scripts_presence_ecole {

// Reads a field as text whatever its JSON type, so that a matricule sent as the number 1024 equals
// one stored as "1024". Numbers keep 15 significant digits; a missing field, a null or a boolean
// gives an empty string.
QString txt(const QJsonObject& o, const char* c)
{
    const QJsonValue v = o.value(QLatin1String(c));
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// A row without a status counts as live, as does 0 sent as a number or as text. Any other value
// hides the row from the readers that call this, which is how a removal works here.
bool vivante(const QJsonObject& o) { return txt(o, "status").isEmpty() || txt(o, "status") == QLatin1String("0"); }

Reponse ok(QJsonObject o = {})
{
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    return Reponse::json(o);
}

QString nomComplet(const QJsonObject& a)
{
    QStringList n;
    // The order of the list is the order of the name. The text "no" is taken as an absent part:
    // nom "Alpha ", postnom "no" and prenom "Gamma" give "Alpha Gamma".
    for (const char* c : {"nom", "postnom", "prenom"})
        if (const QString t = txt(a, c).trimmed(); !t.isEmpty() && t != QLatin1String("no")) n << t;
    return n.join(QLatin1Char(' '));
}

// Reads the merchant's whole attendance table on each call and drops the removed records. Callers
// narrow by class, learner and date themselves, and since a removed record is never returned, a
// new arrival after a removal starts a fresh one.
QList<QJsonObject> presences(ServeurDemo& s, const QString& idm)
{
    QList<QJsonObject> r;
    for (const QJsonObject& o : lignesStockees(s, QStringLiteral("presences_ecole"), idm))
        if (vivante(o)) r << o;
    return r;
}

// Every action needs the merchant's identifier, checked once here. The date and matricule are read
// ahead for several actions, but only "pointer" refuses them when empty.
Reponse presenceMobile(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QString date = r.champ(QStringLiteral("date_presence")), matricule = r.champ(QStringLiteral("matricule"));

    // The roster is built in two passes: the class's present learners, each with the day's record
    // if there is one, then the records of that day whose learner the first pass did not list.
    if (action == QLatin1String("get_presences_classe")) {
        const QString classe = r.champ(QStringLiteral("classe")), section = r.champ(QStringLiteral("section")),
                      option = r.champ(QStringLiteral("optiona"));
        QList<QJsonObject> eleves;
        for (const QJsonObject& a : lignesStockees(s, QStringLiteral("apprenants"), idm)) {
            if (!vivante(a) || txt(a, "classe") != classe) continue;
            // Section and option narrow the roster only when the request names them; left empty,
            // they let every section or option of the class through.
            if ((!section.isEmpty() && txt(a, "section") != section) || (!option.isEmpty() && txt(a, "optiona") != option)) continue;
            eleves << a;
        }
        // Only `nom` is compared, ignoring case. The stable sort keeps learners of the same name
        // in their stored order, so the list does not shuffle between calls.
        std::stable_sort(eleves.begin(), eleves.end(),
                         [](const QJsonObject& a, const QJsonObject& b) { return txt(a, "nom").compare(txt(b, "nom"), Qt::CaseInsensitive) < 0; });
        // The hash gives a learner's record of the day in one lookup, the last one read winning if
        // there are several; the list keeps the reading order for the second pass.
        QHash<QString, QJsonObject> parMatricule;
        QList<QJsonObject> duJour;
        for (const QJsonObject& p : presences(s, idm))
            if (txt(p, "classe") == classe && txt(p, "date_presence") == date) {
                parMatricule.insert(txt(p, "matricule"), p);
                duJour << p;
            }
        QJsonArray data;
        QSet<QString> vus;
        // Puts the four attendance fields on every line, as null when the learner has no record or
        // the record lacks the field, so that the receiver finds the same keys everywhere. It
        // reads `parMatricule`, which must be filled before the first call.
        auto completer = [&](QJsonObject ligne, const QString& m) {
            const QJsonObject p = parMatricule.value(m);
            for (const char* c : {"heure_arrivee", "heure_sortie", "sortie_prematuree", "motif_sortie"})
                ligne.insert(QLatin1String(c), p.contains(QLatin1String(c)) ? p.value(QLatin1String(c)) : QJsonValue());
            return ligne;
        };
        for (const QJsonObject& a : std::as_const(eleves)) {
            const QString m = txt(a, "code");
            vus.insert(m);
            data.append(completer({{"matricule", m}, {"nom_complet", nomComplet(a)}, {"classe", txt(a, "classe")}, {"section", txt(a, "section")},
                                   {"optiona", txt(a, "optiona")}},
                                  m));
        }
        // These learners' names and classes come from the copy kept in the record itself, as the
        // roster has no row for them. `vus` grows here too, so two records of one matricule give
        // one line.
        for (const QJsonObject& p : std::as_const(duJour)) {
            const QString m = txt(p, "matricule");
            if (m.isEmpty() || vus.contains(m)) continue;
            vus.insert(m);
            QJsonObject ligne = completer({{"matricule", m}, {"nom_complet", txt(p, "nom_complet")}, {"classe", txt(p, "classe")},
                                           {"section", txt(p, "section")}, {"optiona", txt(p, "optiona")}},
                                          m);
            ligne.insert(QStringLiteral("ancien"), 1);
            data.append(ligne);
        }
        return ok({{"data", data}});
    }

    // Arrival and departure are two calls on one record. An arrival at 07:30 creates it, a
    // departure at 12:45 completes the same one, and a second arrival that day answers "complet"
    // and writes nothing.
    if (action == QLatin1String("pointer")) {
        if (matricule.isEmpty() || date.isEmpty()) return Reponse::erreur(QStringLiteral("Matricule ou date manquant."));
        // Any direction other than "arrivee", an empty one included, is taken as a departure.
        const bool arrivee = r.champ(QStringLiteral("sens")) == QLatin1String("arrivee");
        const QString heure = r.champ(QStringLiteral("heure")), source = r.champ(QStringLiteral("source"));
        std::optional<QJsonObject> existante;
        for (const QJsonObject& p : presences(s, idm))
            if (txt(p, "matricule") == matricule && txt(p, "date_presence") == date) existante = p;
        QJsonObject o;
        if (!existante) {
            // The learner's name, class and year are copied from the request only when the record
            // is created; a later departure leaves them as they were.
            for (const char* c : {"matricule", "nom_complet", "classe", "section", "optiona", "annee_scolaire", "date_presence", "user", "idm", "id_suc"})
                o.insert(QLatin1String(c), r.champ(QLatin1String(c)));
            o.insert(QStringLiteral("status"), QStringLiteral("0"));
            // Multiplying the milliseconds by 1000 leaves three digits for the count of live
            // records, which tells apart two records created in the same millisecond. With
            // 1700000000123 ms and 5 records, the sum is 1700000000123005 and the key
            // "PRE000000123005".
            o.insert(QStringLiteral("iu"), QStringLiteral("PRE") + QString::number(zolt::Horloge::msDepuisEpoque() * 1000 + presences(s, idm).size()).right(12));
            o.insert(QStringLiteral("sortie_prematuree"), QStringLiteral("non"));
        } else {
            o = *existante;
            // Only the hour of the direction asked blocks the call, so a departure without an
            // arrival is accepted. Returning before the write keeps the first hour, and the
            // success status lets a repeated request pass without an error.
            if ((arrivee && !txt(o, "heure_arrivee").isEmpty()) || (!arrivee && !txt(o, "heure_sortie").isEmpty())) return ok({{"fait", "complet"}});
        }
        if (arrivee) {
            o.insert(QStringLiteral("heure_arrivee"), heure);
            o.insert(QStringLiteral("source_arrivee"), source);
        } else {
            o.insert(QStringLiteral("heure_sortie"), heure);
            o.insert(QStringLiteral("source_sortie"), source);
            const QString motif = r.champ(QStringLiteral("motif_sortie"));
            o.insert(QStringLiteral("motif_sortie"), motif.isEmpty() ? QJsonValue() : QJsonValue(motif));
            o.insert(QStringLiteral("sortie_prematuree"), r.champ(QStringLiteral("sortie_prematuree")));
        }
        // An existing record goes back with the `iu` it was read with, so it replaces itself
        // instead of adding a second one for the day.
        stockerLignes(s, QStringLiteral("presences_ecole"), idm, {o});
        return ok({{"fait", arrivee ? "arrivee" : "sortie"}});
    }

    // The record is stored again with status "1" rather than erased, which `vivante` then filters
    // out. Finding none is still a success, with 0 in the message.
    if (action == QLatin1String("delete_presence_ecole")) {
        QList<QJsonObject> retirees;
        for (QJsonObject p : presences(s, idm))
            if (txt(p, "matricule") == matricule && txt(p, "date_presence") == date) {
                p.insert(QStringLiteral("status"), QStringLiteral("1"));
                retirees << p;
            }
        stockerLignes(s, QStringLiteral("presences_ecole"), idm, retirees);
        return ok({{"message", QStringLiteral("%1 présence(s) supprimée(s).").arg(retirees.size())}});
    }

    if (action == QLatin1String("get_analyse")) {
        // Each learner of the class, then those who left it but have records in the period.
        const QString classe = r.champ(QStringLiteral("classe")), debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
        const QString annee = r.champ(QStringLiteral("annee_scolaire"));
        // Turns "07:45" into 7 * 60 + 45 = 465 and ignores seconds. A text without two numeric
        // parts gives no value, which lets the callers tell a missing hour from midnight.
        auto minutes = [](const QString& t) -> std::optional<int> {
            const QStringList p = t.split(QLatin1Char(':'));
            bool a = false, b = false;
            const int h = p.value(0).toInt(&a), m = p.value(1).toInt(&b);
            if (p.size() < 2 || !a || !b) return std::nullopt;
            return h * 60 + m;
        };
        // A reference hour that is missing or unreadable counts as 0, and the totals are then
        // plain minutes since midnight.
        const int s0 = minutes(r.champ(QStringLiteral("heure_debut"))).value_or(0), e0 = minutes(r.champ(QStringLiteral("heure_fin"))).value_or(0);
        QList<QJsonObject> eleves;
        for (const QJsonObject& a : lignesStockees(s, QStringLiteral("apprenants"), idm))
            if (vivante(a) && txt(a, "classe") == classe) eleves << a;
        std::stable_sort(eleves.begin(), eleves.end(),
                         [](const QJsonObject& a, const QJsonObject& b) { return txt(a, "nom").compare(txt(b, "nom"), Qt::CaseInsensitive) < 0; });
        QJsonArray data;
        QHash<QString, int> index;
        for (const QJsonObject& a : std::as_const(eleves)) {
            index.insert(txt(a, "code"), int(data.size()));
            data.append(QJsonObject{{"matricule", txt(a, "code")}, {"nom_complet", nomComplet(a)}, {"ancien", 0}});
        }
        QHash<QString, QSet<QString>> jours;
        QHash<QString, int> arr, sor;
        for (const QJsonObject& p : presences(s, idm)) {
            const QString d = txt(p, "date_presence"), m = txt(p, "matricule");
            // Dates are compared as text, which follows the calendar only for the year-month-day
            // form with leading zeros. Both bounds are included.
            if (txt(p, "classe") != classe || d < debut || d > fin) continue;
            // A record that carries no school year counts for whichever year is asked; one that
            // carries a year must match exactly.
            if (!txt(p, "annee_scolaire").isEmpty() && txt(p, "annee_scolaire") != annee) continue;
            if (!index.contains(m) && !m.isEmpty()) {
                index.insert(m, int(data.size()));
                data.append(QJsonObject{{"matricule", m}, {"nom_complet", txt(p, "nom_complet")}, {"ancien", 1}});
            }
            // Only a readable arrival makes a day of presence, and the set counts a date once. The
            // gap is signed: with a start at 07:30, arrivals at 07:45 and 07:20 add 15 and -10, a
            // total of 5.
            if (const auto a = minutes(txt(p, "heure_arrivee"))) {
                jours[m].insert(d);
                arr[m] += *a - s0;
            }
            if (const auto so = minutes(txt(p, "heure_sortie"))) sor[m] += *so - e0;
        }
        // An element of the array is read out as a copy, so the completed object must be put back.
        // A learner without records gets zeros, the default of each lookup.
        for (int i = 0; i < data.size(); ++i) {
            QJsonObject o = data[i].toObject();
            const QString m = txt(o, "matricule");
            o.insert(QStringLiteral("jours_present"), int(jours.value(m).size()));
            o.insert(QStringLiteral("retard_arrivee_min"), arr.value(m));
            o.insert(QStringLiteral("retard_sortie_min"), sor.value(m));
            data[i] = o;
        }
        return ok({{"data", data}});
    }
    if (action == QLatin1String("get_apprenant_by_matricule")) {
        for (const QJsonObject& a : lignesStockees(s, QStringLiteral("apprenants"), idm))
            if (vivante(a) && txt(a, "code") == matricule) return ok({{"data", a}});
        return Reponse::erreur(QStringLiteral("Apprenant introuvable."));
    }

    // The answer is built from the request alone and nothing is stored. `sms` is true unless the
    // request sends exactly "0", so leaving the field out also gives true.
    if (action == QLatin1String("notifier_presence")) {
        const bool sms = r.champ(QStringLiteral("envoyer_sms")) != QLatin1String("0");
        return ok({{"notif", QJsonObject{{"sms", sms}, {"push", 1}, {"solde", 250}, {"message", QStringLiteral("Notification envoyée.")}}}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Static initialisation builds this object and hands it the function that binds the route; nothing
// else in this file refers to `presenceMobile`.
Inscription inscription([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_ecole_presence_mobile.php"), presenceMobile); });
}
}
