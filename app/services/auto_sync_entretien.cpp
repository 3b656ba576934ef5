// Requests that ask the server to repair its own copy of the stock: re-anchoring of opening
// balances, realignment of its stock cache, and the consistency maintenance.
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/travail_pour.h"
#include "services/texte_valeur.h"
#include <QCborMap>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt {

namespace {
constexpr auto delaiEntretien = std::chrono::seconds(40);
const char* const versionEntretien = "2026-10-03b";

// An answer judged on its body alone: a JSON object, or an error that says why not.
QJsonObject corpsJson(const ReponseApi& r)
{
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(r.corps, &e);
    if (e.error != QJsonParseError::NoError) throw std::runtime_error(e.errorString().toStdString());
    return d.object();
}

int entier(const QJsonValue& v) { return v.isDouble() ? int(v.toDouble()) : 0; }

QJsonObject ligneAncrage(const QVariantMap& produit)
{
    QJsonObject o;
    o.insert(QStringLiteral("barcode"), texteOuVide(produit.value(QStringLiteral("barcode"))));
    o.insert(QStringLiteral("stock_client"), produit.value(QStringLiteral("qte")).toDouble());
    return o;
}
}

QCoro::Task<> AutoSyncService::reancrerBaselineServeur(QString idm, QString idsuc)
{
    if (idm.isEmpty()) co_return;
    // Held, not referred to: the flag is set after the network's answers, in the store it was
    // read from (after a reset, in none).
    const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
    PreferencesStore& p = *garde;
    // A flag of the merchant and branch of the sign-in the step began in, never set after it.
    const TravailPour pour = TravailPour::courant(p);
    const QString drapeau = QStringLiteral("reancrage_baseline_v2_fait_") + idm + QLatin1Char('_') + idsuc;
    if (p.getBool(drapeau).value_or(false)) {
        logAuto(QStringLiteral("ré-ancrage baseline : déjà fait pour %1/%2 (drapeau posé) → rien à faire").arg(idm, idsuc));
        co_return;
    }
    try {
        SqliteDb& db = *co_await DatabaseService::instance().database();
        const QString porteurs =
            QStringLiteral("FROM produits p WHERE p.idm = ? AND p.id_suc = ? AND CAST(p.status AS TEXT) = '0' "
                           "AND COALESCE(p.nature, '') <> 'Service' AND COALESCE(p.barcode, '') <> '' AND EXISTS (SELECT 1 FROM entre_sorties e "
                           "WHERE e.idm = p.idm AND e.id_suc = p.id_suc AND e.barcode = p.barcode AND e.operation = 'Report initial')");
        // Without the access key nothing can be sent, and every pass asks again: whether one
        // product holds a baseline is enough to know whether to wait for it, rather than reading
        // every product of the branch at each pass.
        const auto cle = co_await Secrets::lire(QString::fromLatin1(secretCleReancrage));
        if (!cle || cle->isEmpty()) {
            // From the branch's opening balances (an index of their own), not from its products:
            // every product the server named a figure of holds one, and the products' walk until
            // the first of them ran at every pass.
            const QString unPorteur = QStringLiteral(
                "SELECT 1 FROM entre_sorties e INDEXED BY idx_es_reports WHERE e.idm = ? AND e.id_suc = ? AND e.operation = 'Report initial' AND EXISTS (SELECT 1 "
                "FROM produits p INDEXED BY idx_produits_idm_suc_barcode WHERE p.idm = e.idm AND p.id_suc = e.id_suc AND p.barcode = e.barcode AND CAST(p.status AS TEXT) = '0' "
                "AND COALESCE(p.nature, '') <> 'Service' AND COALESCE(p.barcode, '') <> '') LIMIT 1");
            if (db.query(unPorteur, {idm, idsuc}).isEmpty()) {
                if (pour.toujours()) p.setBool(drapeau, true);
                logAuto(QStringLiteral("ré-ancrage baseline : rien à envoyer → drapeau posé (ne repassera plus)"));
            } else {
                logAuto(QStringLiteral("ré-ancrage baseline : clé d'accès absente de ce poste (retentera)"));
            }
            co_return;
        }
        // The batches in the order the products were made, whichever index the read takes.
        const Lignes produits = db.query(QStringLiteral("SELECT p.barcode, p.qte ") + porteurs + QStringLiteral(" ORDER BY p.id"), {idm, idsuc});
        logAuto(QStringLiteral("ré-ancrage baseline : %1 produit(s) porteur(s) d'une baseline locale pour %2/%3").arg(produits.size()).arg(idm, idsuc));
        if (produits.isEmpty()) {
            if (pour.toujours()) p.setBool(drapeau, true);
            logAuto(QStringLiteral("ré-ancrage baseline : rien à envoyer → drapeau posé (ne repassera plus)"));
            co_return;
        }
        int crees = 0;
        for (qsizetype debut = 0, lot = 1; debut < produits.size(); debut += tailleLot, ++lot) {
            QJsonArray lignes;
            for (qsizetype i = debut; i < std::min(produits.size(), debut + tailleLot); ++i)
                lignes.append(ligneAncrage(produits[i]));
            const ReponseApi r = co_await ApiHttp::postUnique(
                QStringLiteral("/zolt/mob/reancrer_baseline.php"),
                champsDe("cle", *cle, "idm", idm, "id_suc", idsuc, "lignes", QString::fromUtf8(QJsonDocument(lignes).toJson(QJsonDocument::Compact))),
                delaiEntretien);
            const QJsonObject o = corpsJson(r);
            if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
                logAuto(QStringLiteral("ré-ancrage baseline : réponse serveur en erreur → %1 (retentera)")
                            .arg(o.isEmpty() ? QString::fromUtf8(r.corps) : o.value(QStringLiteral("message")).toString()));
                co_return;
            }
            crees += entier(o.value(QStringLiteral("crees")));
            logAuto(QStringLiteral("ré-ancrage baseline : lot %1 → créées=%2, déjà présentes=%3, delta zéro=%4, inconnues=%5")
                        .arg(lot)
                        .arg(entier(o.value(QStringLiteral("crees"))))
                        .arg(entier(o.value(QStringLiteral("ignores_baseline_existante"))))
                        .arg(entier(o.value(QStringLiteral("ignores_delta_zero"))))
                        .arg(entier(o.value(QStringLiteral("ignores_produit_inconnu")))));
        }
        if (pour.toujours()) p.setBool(drapeau, true);
        logAuto(QStringLiteral("ré-ancrage baseline serveur terminé : %1 baseline(s) recréée(s) sur %2 produit(s)").arg(crees).arg(produits.size()));
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("ré-ancrage baseline: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AutoSyncService::reconcilierCacheServeur()
{
    try {
        // Held, not referred to: the flag is set after the server's answer, in the store it was
        // read from (after a reset, in none).
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        const TravailPour pour = TravailPour::courant(p);
        const QString idm = p.texte(QStringLiteral("idm"));
        const QString drapeau = QStringLiteral("recalc_cache_serveur_v1_") + idm;
        if (idm.isEmpty() || p.getBool(drapeau).value_or(false)) co_return;
        const auto cle = co_await Secrets::lire(QString::fromLatin1(secretCleCacheStock));
        if (!cle || cle->isEmpty()) co_return;
        const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/recalc_cache_stock.php"),
                                                          champsDe("cle", *cle, "idm", idm), delaiEntretien);
        const QJsonObject o = corpsJson(r);
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) co_return;
        if (pour.toujours()) p.setBool(drapeau, true);
        logAuto(QStringLiteral("cache stock serveur réaligné : %1 produit(s)").arg(entier(o.value(QStringLiteral("produits_realignes")))));
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("réconciliation cache serveur: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> AutoSyncService::demanderEntretienServeur(QString idm, QString idSuc)
{
    try {
        const ReponseApi r = co_await ApiHttp::postUnique(
            QStringLiteral("/zolt/mob/maintenance_coherence.php"),
            champsDe("idm", idm, "id_suc", idSuc, "budget", "20"),
            std::chrono::seconds(60));
        if (r.ok && r.statutHttp != 200) {
            logAuto(QStringLiteral("serveur : entretien impossible (HTTP %1) — sera réessayé").arg(r.statutHttp));
            co_return false;
        }
        const QJsonObject o = corpsJson(r);
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = o.value(QStringLiteral("message")).toString();
            logAuto(QStringLiteral("serveur : entretien refusé (%1)").arg(m.isEmpty() ? QStringLiteral("?") : m));
            co_return false;
        }
        const int somme = entier(o.value("reports")) + entier(o.value("ancrages")) + entier(o.value("lignes")) +
                          entier(o.value("categories")) + entier(o.value("produits"));
        if (somme > 0)
            logAuto(QStringLiteral("serveur (succursale %1) : %2 report(s) négatif(s), %3 report(s) posé(s) après coup, %4 ligne(s) en double, "
                                   "%5 catégorie(s) en double, %6 fiche(s) produit en double · %7 ligne(s) laissée(s) de côté · %8 produit(s) recalculé(s)")
                        .arg(idSuc)
                        .arg(entier(o.value("reports")))
                        .arg(entier(o.value("ancrages")))
                        .arg(entier(o.value("lignes")))
                        .arg(entier(o.value("categories")))
                        .arg(entier(o.value("produits")))
                        .arg(entier(o.value("differents")))
                        .arg(entier(o.value("recalcules"))));
        co_return o.value(QStringLiteral("complet")).toBool(true);
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("serveur : entretien impossible (%1)").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
}

QCoro::Task<> AutoSyncService::verifierReportsServeurQuotidien(QString idm, QStringList succursales)
{
    if (idm.isEmpty()) co_return;
    try {
        if (_buildApp == QLatin1String("0")) {
            const auto r = Canaux::instance().appeler(QString::fromLatin1(canal::paquet), QStringLiteral("version"));
            const QString v = r.ok ? r.valeur.toMap().value(QStringLiteral("version")).toString() : QString();
            _buildApp = v.contains(QLatin1Char('+')) ? v.section(QLatin1Char('+'), 1) : QStringLiteral("x");
        }
        // Held, not referred to: each branch's day is kept after the server's answer, in the store
        // it was read from (after a reset, in none).
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        const QString aujourdhui = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
        for (const QString& s : std::as_const(succursales)) {
            if (s.isEmpty()) continue;
            const QString cle = QStringLiteral("entretien_serveur_%1_%2_%3_%4").arg(_buildApp, QLatin1String(versionEntretien), idm, s);
            if (p.texte(cle) == aujourdhui) continue;
            const bool fait = co_await demanderEntretienServeur(idm, s);
            if (fait) p.setString(cle, aujourdhui);
        }
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("entretien serveur : ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AutoSyncService::signalerReportsNegatifsAuServeur(QString idm, QList<QVariantMap> paires)
{
    if (idm.isEmpty()) co_return;
    QStringList vues;
    for (const auto& c : std::as_const(paires)) {
        const QString s = texteOuVide(c.value(QStringLiteral("id_suc")));
        if (!s.isEmpty() && !vues.contains(s)) vues << s;
    }
    for (const QString& s : std::as_const(vues)) co_await demanderEntretienServeur(idm, s);
}
}
