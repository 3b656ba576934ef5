#include "restaurant/echange_tables.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt::restaurant {

namespace {
// A manual upload waits 30 s at most, so a server that never answers does not hold the till.
constexpr auto delaiEnvoi = std::chrono::seconds(30);
constexpr auto delaiReception = std::chrono::seconds(20);

QString messageOu(const ReponseApi& r, const QString& repli) { return r.message().isEmpty() ? repli : r.message(); }

QString json(const Lignes& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Sends the branch's rows waiting to go up and marks them sent, unless changed meanwhile; the
// message to show. Within the table's turn of the uploads: a second press, or the background pass,
// reads the rows once this one marked them, and sends none of them again. A row the server holds
// already is not sent: this device's older copy would undo another device's later change.
QCoro::Task<QString> envoyer(QString table, QString script, QString champ, QString champSuc, QString succes)
{
    co_await bdd().database();
    if (!bdd().db().tableExiste(table)) co_return QStringLiteral("Exception: Aucune donnée à synchroniser !");
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    EnvoiEnAttente envoi;
    envoi.table = table;
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {idm, idsuc};
    const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [script, champ, champSuc, idm, idsuc](const Lignes& lignes) -> QCoro::Task<QString> {
        const ReponseApi rep = co_await ApiHttp::postUnique(script, champsDe(champ, json(lignes), "idm", idm, champSuc, idsuc), delaiEnvoi);
        QString refus;
        if (!rep.ok) refus = rep.erreur;
        else if (rep.statutHttp != 200) refus = QStringLiteral("Exception: Erreur serveur");
        else if (!rep.jsonValide) refus = rep.erreurJson;
        else if (rep.status() == QLatin1String("success")) co_return QString();
        else refus = messageOu(rep, QStringLiteral("Exception: Réponse sans message"));
        // A refusal without words is still one: it is not taken for the server's consent.
        co_return refus.isEmpty() ? QStringLiteral(" ") : refus;
    });
    if (r.lignes == 0) co_return QStringLiteral("Exception: Aucune donnée à synchroniser !");
    if (r.refus.isEmpty()) co_return succes;
    co_return r.refus == QLatin1String(" ") ? QString() : r.refus;
}

// Writes the received rows one by one, each as sent (the server's copy never goes back up over
// another device's newer change); the failure's message, empty when all were written.
QString ecrireTables(const QJsonArray& lignes)
{
    try {
        for (const auto& v : lignes) {
            const QJsonObject o = v.toObject();
            const auto t = [&](const char* c) { return o.value(QString::fromLatin1(c)).toVariant().toString(); };
            // A table without its key is none a later change could find.
            if (t("iu").trimmed().isEmpty()) continue;
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT id, etat FROM tbl WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"), {t("iu"), t("idm"), t("id_suc")});
            const QVariantMap valeurs{{QStringLiteral("nom_tbl"), t("nom_tbl")}, {QStringLiteral("serveur"), t("serveur")}, {QStringLiteral("status"), t("status")}};
            if (!l.isEmpty()) {
                // A table changed here that waits to go up keeps its change.
                if (l.first().value(QStringLiteral("etat")).toString() == QLatin1String("no")) continue;
                bdd().updateRecu(QStringLiteral("tbl"), valeurs, QStringLiteral("id = ?"), {l.first().value(QStringLiteral("id"))});
            } else {
                QVariantMap nouvelle = valeurs;
                nouvelle.insert({{QStringLiteral("iu"), t("iu")}, {QStringLiteral("idm"), t("idm")}, {QStringLiteral("id_suc"), t("id_suc")}});
                bdd().insertRecu(QStringLiteral("tbl"), nouvelle, Conflit::Remplacer);
            }
        }
    } catch (const std::exception& e) {
        return QStringLiteral("Erreur lors de la synchronisation : ") + texteEchec(e, QStringLiteral("Les tables reçues n'ont pas été enregistrées."));
    }
    return QString();
}

// Writes the received rows one by one, each as sent over the waiter of the same key; the failure's
// message, empty when all were written.
QString ecrireServeurs(const QJsonArray& lignes)
{
    try {
        FusionLignes f(bdd().db(), QStringLiteral("serveurs"));
        for (const auto& v : lignes) {
            const QJsonObject o = v.toObject();
            const auto t = [&](const char* c) { return texteValeur(o.value(QString::fromLatin1(c))); };
            // A waiter without his key is none a later change could find.
            if (cleImportAbsente(t("iu").trimmed()) || t("nom").trimmed().isEmpty()) continue;
            const QString iu = t("iu").trimmed();
            std::optional<FusionLignes::Trouvee> ici = f.chercher({{QStringLiteral("iu"), iu}, {QStringLiteral("idm"), t("idm")}, {QStringLiteral("id_suc"), t("id_suc")}});
            if (!ici) {
                // A waiter added here has no key before his first upload: one of that name (the
                // register holds a name once) takes the server's, which his change goes up under.
                const Lignes sansCle = bdd().rawQuery(QStringLiteral("SELECT id, etat FROM serveurs WHERE nom = ? AND idm = ? AND id_suc = ? "
                                                                     "AND COALESCE(iu, '') IN ('', 'no', '0', 'null') ORDER BY id LIMIT 1"),
                                                      {t("nom"), t("idm"), t("id_suc")});
                if (!sansCle.isEmpty()) {
                    ici = FusionLignes::Trouvee{sansCle.first().value(QStringLiteral("id")).toLongLong(),
                                                sansCle.first().value(QStringLiteral("etat")).toString() == QLatin1String("no")};
                    f.prendreCle(ici->id, iu);
                }
            }
            const QVariantMap copie{{QStringLiteral("nom"), t("nom")}, {QStringLiteral("status"), t("status")}, {QStringLiteral("etat"), QStringLiteral("ok")}};
            if (!ici) {
                QVariantMap nouveau = copie;
                nouveau.insert({{QStringLiteral("iu"), iu}, {QStringLiteral("idm"), t("idm")}, {QStringLiteral("id_suc"), t("id_suc")}});
                f.inserer(f.valeurs(nouveau, {}, {}));
            } else if (!ici->enAttente) {
                // A waiter renamed or deleted here and not sent yet keeps his change.
                f.mettreAJour(ici->id, f.valeurs(copie, {}, {}));
            }
        }
    } catch (const std::exception& e) {
        return QStringLiteral("Erreur lors de la synchronisation : ") + texteEchec(e, QStringLiteral("Les serveurs reçus n'ont pas été enregistrés."));
    }
    return QString();
}

QCoro::Task<ReponseApi> recevoir(QString script, ChampsFormulaire champs) { co_return co_await ApiHttp::instance().postLecture(script, champs, delaiReception); }
}

QCoro::Task<QString> envoiTables()
{
    if (estEnLigne()) co_return QString();
    co_return co_await envoyer(QStringLiteral("tbl"), QStringLiteral("/zolt/mob/sync_tables.php"), QStringLiteral("tables"), QStringLiteral("idsuc"),
                               QStringLiteral("Tables synchronisées en ligne avec succès !"));
}

QCoro::Task<QString> envoiServeurs()
{
    if (estEnLigne()) co_return QStringLiteral("Mode 100% internet : les données sont déjà en ligne.");
    co_return co_await envoyer(QStringLiteral("serveurs"), QStringLiteral("/zolt/mob/sync_serveurs.php"), QStringLiteral("serveurs"), QStringLiteral("id_suc"),
                               QStringLiteral("Serveurs synchronisées en ligne avec succès !"));
}

QCoro::Task<QString> recevoirTables()
{
    if (estEnLigne()) co_return QStringLiteral("Mode 100% internet : les tables sont déjà lues en ligne.");
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    if (idm.isEmpty() || idsuc.isEmpty()) co_return QStringLiteral("Erreur : ID utilisateur ou succursale manquant !");
    const ReponseApi r = co_await recevoir(QStringLiteral("/zolt/mob/recuperer_tables.php"), champsDe("idm", idm, "id_suc", idsuc));
    if (r.delaiDepasse) co_return QStringLiteral("Erreur lors de la synchronisation : Délai d’attente de la requête dépassé");
    if (!r.ok) co_return QStringLiteral("Erreur lors de la synchronisation : ") + r.erreur;
    if (r.statutHttp != 200) co_return QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp) + QLatin1Char('.');
    if (!r.jsonValide) co_return QStringLiteral("Erreur lors de la synchronisation : ") + r.erreurJson;
    if (r.status() != QLatin1String("success") || !r.json.contains(QStringLiteral("data")))
        co_return messageOu(r, QStringLiteral("Aucune donnée trouvée"));
    const QString erreur = ecrireTables(r.json.value(QStringLiteral("data")).toArray());
    if (!erreur.isEmpty()) co_return erreur;
    co_return QStringLiteral("Tables importées avec succès !");
}

QCoro::Task<QString> recevoirServeurs()
{
    if (estEnLigne()) co_return QStringLiteral("Mode 100% internet : les serveurs sont déjà lus en ligne.");
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) co_return QStringLiteral("Erreur : ID utilisateur manquant !");
    const ReponseApi r = co_await recevoir(QStringLiteral("/zolt/mob/recuperer_serveurs.php"), champsDe("idm", idm, "idsuc", idsuc));
    if (r.delaiDepasse) co_return QStringLiteral("Erreur lors de la synchronisation : Délai d attente de la requête dépassé");
    if (!r.ok) co_return QStringLiteral("Erreur lors de la synchronisation : ") + r.erreur;
    if (r.statutHttp != 200) co_return QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp) + QLatin1Char('.');
    if (!r.jsonValide) co_return QStringLiteral("Erreur lors de la synchronisation : ") + r.erreurJson;
    if (r.status() != QLatin1String("success") || !r.json.value(QStringLiteral("serveurs")).isArray())
        co_return messageOu(r, QStringLiteral("Erreur lors de la synchronisation : réponse sans message"));
    const QString erreur = ecrireServeurs(r.json.value(QStringLiteral("serveurs")).toArray());
    if (!erreur.isEmpty()) co_return erreur;
    co_return QStringLiteral("Serveurs importés avec succès!");
}
}
