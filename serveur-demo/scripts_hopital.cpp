// The hospital's direct uploads: each script takes the JSON list of a branch's rows in its own
// form field, with `idm` and `idsuc`, and keeps every row by its key and its merchant in the
// same store as the background synchronisation, under the same rule (the later write of a key
// wins, a deletion as an edit). So the server holds one copy of each row, whichever road
// brought it, and a row sent both ways is the same row, never served twice.
#include "scripts_hopital.h"
#include "scripts_sync.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace demo::hopital {
namespace {

struct ScriptHopital {
    const char* chemin;
    const char* table;
    const char* champ;
};

const ScriptHopital scriptsHopital[] = {
    {"/zolt/mob/sync_patients.php", "patients", "patients"},
    {"/zolt/mob/sync_admissions_hopital.php", "admissionHopital", "admissions"},
    {"/zolt/mob/sync_consultations.php", "consultations", "consultations"},
    {"/zolt/mob/sync_chambres_hopital.php", "chambresHopital", "chambres"},
    {"/zolt/mob/sync_medecins.php", "medecins", "medecins"},
    {"/zolt/mob/sync_personnels_hopital.php", "personnelsHopital", "personnels"},
    {"/zolt/mob/sync_soins.php", "soins", "soins"},
    {"/zolt/mob/sync_factures_patient.php", "facturepatient", "factures"},
    {"/zolt/mob/sync_litiges_hopital.php", "litigeHopital", "litiges"},
};

QString cleDe(const QJsonValue& v)
{
    if (v.isString()) return v.toString().trimmed();
    if (v.isDouble()) return QString::number(qint64(v.toDouble()));
    return {};
}

Reponse recevoir(const ScriptHopital& sh, const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(QString::fromLatin1(sh.champ)).toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Champ ") + QString::fromLatin1(sh.champ) + QStringLiteral(" invalide"));
    const QString idsuc = r.champ(QStringLiteral("idsuc"));
    QList<QJsonObject> lignes;
    for (const auto& v : doc.array()) {
        QJsonObject o = v.toObject();
        const QString iu = cleDe(o.value(QStringLiteral("iu")));
        if (iu.isEmpty() || iu == QLatin1String("no")) return Reponse::erreur(QStringLiteral("Ligne sans clé iu"));
        // Rows of another merchant or branch are not this request's to keep.
        if (cleDe(o.value(QStringLiteral("idm"))) != idm || cleDe(o.value(QStringLiteral("id_suc"))) != idsuc) continue;
        // Kept under its key as text, as the background synchronisation keeps it.
        o.insert(QStringLiteral("iu"), iu);
        lignes << o;
    }
    stockerLignes(s, QString::fromLatin1(sh.table), idm, lignes);
    return Reponse::json(QJsonObject{{"status", "success"}, {"message", QStringLiteral("%1 ligne(s) reçue(s)").arg(lignes.size())}});
}

Inscription inscription([](ServeurDemo& s) {
    for (const auto& sh : scriptsHopital)
        s.route(QString::fromLatin1(sh.chemin), [&sh](const Requete& r, ServeurDemo& sd) { return recevoir(sh, r, sd); });
});
}

QList<QJsonObject> lignesHopital(ServeurDemo& s, const QString& table, const QString& idm, const QString& idsuc)
{
    QList<QJsonObject> r;
    for (const auto& o : lignesStockees(s, table, idm))
        if (cleDe(o.value(QStringLiteral("id_suc"))) == idsuc) r << o;
    return r;
}
}
