#include "historique/suppression_vente.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/totaux_ecole.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <stdexcept>

namespace zolt {

namespace {
constexpr auto delaiEnvoiSuppression = std::chrono::seconds(30);

// A push's outcome as the user reads it.
QString issue(const ReponseApi& r, const QString& succes)
{
    if (!r.ok) return QStringLiteral("Pas de connexion internet");
    if (r.statutHttp == 200 && r.succes()) return succes;
    const QString m = r.message();
    return m.isEmpty() ? QStringLiteral("Erreur serveur (HTTP %1)").arg(r.statutHttp) : m;
}
}

bool SuppressionVente::autorise(const QString& role, const QString& droit)
{
    return role != QLatin1String("User") || droit == QLatin1String("oui");
}

QString SuppressionVente::horodatage()
{
    const QDateTime m = Horloge::maintenant();
    return m.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" à ") + m.toString(QStringLiteral("HH:mm"));
}

QString SuppressionVente::supprimerLocale(DatabaseService& db, qint64 id, const QString& idm, const QString& brancheUtilisateur,
                                         const QString& utilisateur)
{
    const Lignes lu = db.rawQuery(QStringLiteral("SELECT * FROM ventes WHERE id = ?"), {id});
    if (lu.isEmpty()) return QStringLiteral("Vente non trouvée dans la base de données.");
    const QVariantMap v = lu.first();
    const QString barcode = StockService::bcStr(v.value("barcode"));
    const QString nature = texteOuVide(v.value("nature"));
    const QString branche = texteOuVide(v.value("id_suc")).isEmpty() ? brancheUtilisateur : texteOuVide(v.value("id_suc"));
    const bool stock = nature != QLatin1String("Service") && nombres::lireMontant(v.value("qte")) > 0 && !barcode.isEmpty();
    bool trouve = false;
    // A school payment, of any fee, moves the enrolment's paid total of its own year, and a
    // school fee the learner's paid total of the current year: the database moves both with the
    // row, in the deletion's transaction, whatever year or fee the row carries.
    const bool fraisScolaire = !barcode.isEmpty() && (texteOuVide(v.value("id_produit")) == QLatin1String("FRSC") ||
                                                      texteOuVide(v.value("nature")) == QLatin1String("PAIEMENT FRAIS"));
    const QString facture = texteOuVide(v.value("facture"));
    bool loyer = false;
    // The year whose school fee the learner's paid total counts, told first: a deletion that
    // fails leaves the totals as their rows give them for that year.
    if (fraisScolaire) totaux_ecole::suivreAnnee(db.db(), prefs().texte(QStringLiteral("annee")));
    db.transaction([&](Transaction& t) {
        if (!barcode.isEmpty()) StockService::ensureReportInitial(t, barcode, branche, idm);
        t.update(QStringLiteral("ventes"), {{"status", "1"}, {"etat", "no"}, {"delete_user", utilisateur}, {"delete_time", horodatage()}},
                 QStringLiteral("id = ?"), {id});
        if (stock) {
            trouve = !t.rawQuery(QStringLiteral("SELECT 1 FROM produits WHERE barcode = ? AND idm = ? AND id_suc = ? LIMIT 1"), {barcode, idm, branche})
                          .isEmpty();
            if (trouve) StockService::recomputeProduit(t, barcode, branche, idm);
        }
        // The receipt's rent payments belong to the same merchant: found by the merchant and the
        // number, through their index.
        if (!facture.isEmpty() && t.db().tableExiste(QStringLiteral("paiementloyer")) &&
            !t.rawQuery(QStringLiteral("SELECT 1 FROM paiementloyer WHERE idm = ? AND facture = ? LIMIT 1"), {idm, facture}).isEmpty()) {
            t.update(QStringLiteral("paiementloyer"), {{"status", 1}}, QStringLiteral("idm = ? AND facture = ?"), {idm, facture});
            loyer = true;
        }
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    if (trouve) AutoSyncService::instance().notifyWrite(QStringLiteral("produits"));
    if (fraisScolaire) {
        AutoSyncService::instance().notifyWrite(QStringLiteral("apprenants"));
        AutoSyncService::instance().notifyWrite(QStringLiteral("inscriptions_ecole"));
    }
    if (loyer) AutoSyncService::instance().notifyWrite(QStringLiteral("paiementloyer"));
    // A stay's or a consultation's receipt: the database moved their paid totals and the
    // patient's copies with the row, and marked them for upload.
    if (nature == QLatin1String("HOSPITALISATION") || nature == QLatin1String("CONSULTATION"))
        for (const char* t : {"litigeHopital", "consultations", "patients"}) AutoSyncService::instance().notifyWrite(QString::fromLatin1(t));

    if (stock && trouve) return QStringLiteral("Vente supprimée avec succès et stock mis à jour.");
    if (stock) return QStringLiteral("Vente supprimée mais produit non trouvé pour mise à jour du stock.");
    if (nature == QLatin1String("Service")) return QStringLiteral("Vente de service supprimée avec succès.");
    return QStringLiteral("Vente supprimée.");
}

QCoro::Task<> SuppressionVente::supprimerEnLigne(QVariantMap ligne, QString utilisateur)
{
    auto& p = prefs();
    const QString branche = texteOuVide(ligne.value("id_suc")).isEmpty() ? p.texte(QStringLiteral("idsuc")) : texteOuVide(ligne.value("id_suc"));
    ChampsFormulaire champs;
    champs << qMakePair(QStringLiteral("action"), QStringLiteral("delete_vente")) << qMakePair(QStringLiteral("id"), texteOuVide(ligne.value("id")))
           << qMakePair(QStringLiteral("idm"), p.texte(QStringLiteral("idm"))) << qMakePair(QStringLiteral("id_suc"), branche)
           << qMakePair(QStringLiteral("delete_user"), utilisateur) << qMakePair(QStringLiteral("delete_time"), horodatage());
    const QString script = QStringLiteral("/zolt/mob/api_historique.php");
    const ReponseApi r = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(15));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error("HTTP " + std::to_string(r.statutHttp));
    if (!r.corps.trimmed().startsWith('{')) throw std::runtime_error("Reponse serveur invalide");
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur lors de la suppression") : r.message()).toStdString());
}

QCoro::Task<QString> SuppressionVente::envoyerVentes(DatabaseService& db)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    co_await db.init();
    // The branch's waiting sales, within the sales' turn of the uploads: a sale the background
    // pass or another upload sent and marked is not read again here. Open cart lines and unpaid
    // credit lines go up but stay pending; a line changed since it was read stays pending too.
    EnvoiEnAttente envoi;
    envoi.table = QStringLiteral("ventes");
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {idm, idsuc};
    envoi.conditionMarque = QStringLiteral("CAST(status AS TEXT) NOT IN ('3', '5')");
    const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [idm](const Lignes& lignes) -> QCoro::Task<QString> {
        ChampsFormulaire champs;
        champs << qMakePair(QStringLiteral("ventes"), jsonDesLignes(lignes)) << qMakePair(QStringLiteral("idm"), idm);
        const ReponseApi rep = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/sync_ventes.php"), champs, delaiEnvoiSuppression);
        co_return rep.ok && rep.statutHttp == 200 && rep.succes() ? QString() : issue(rep, {});
    });
    if (r.lignes == 0) co_return QStringLiteral("Aucune donnée à synchroniser");
    co_return r.refus.isEmpty() ? QStringLiteral("Ventes synchronisées en ligne avec succès !") : r.refus;
}

QCoro::Task<QString> SuppressionVente::envoyerProduit(DatabaseService& db, QString barcode)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    RequeteOptions o;
    o.where = QStringLiteral("idm = ? AND id_suc = ? AND barcode = ?");
    o.whereArgs = {idm, idsuc, barcode};
    const Lignes lignes = db.query(QStringLiteral("produits"), o);
    if (lignes.isEmpty()) co_return QStringLiteral("Aucune donnée à synchroniser");
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    ChampsFormulaire champs;
    champs << qMakePair(QStringLiteral("produits"), QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)))
           << qMakePair(QStringLiteral("idm"), idm) << qMakePair(QStringLiteral("idsuc"), idsuc)
           << qMakePair(QStringLiteral("vendre_sans_stock"), p.texte(QStringLiteral("vendre_sans_stock")));
    const QString script = QStringLiteral("/zolt/mob/sync_produits.php");
    const ReponseApi r = co_await ApiHttp::instance().post(script, champs, delaiEnvoiSuppression);
    co_return issue(r, QStringLiteral("✅ Produits synchronisés en ligne avec succès !"));
}
}
