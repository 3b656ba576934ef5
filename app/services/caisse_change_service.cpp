#include "services/caisse_change_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QJsonArray>
#include <QLocale>

namespace zolt {

namespace {
const QString scriptCaisse = QStringLiteral("/zolt/mob/api_caisse_change.php");

bool enLigneSeulement() { return prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui"); }
bool oui(const char* cle) { return prefs().texte(QString::fromLatin1(cle)) == QLatin1String("oui"); }

// Kept out of the coroutines: g++ 12 may fail on braced lists inside them.
QVariantMap ligneMouvement(const QString& date, const QString& devise, const QString& idSuc, const QString& libelle, const QString& reference,
                           const QString& sens, double montant, const QString& type)
{
    const QDateTime t = Horloge::maintenant();
    const QString nom = prefs().texte(QStringLiteral("nom"));
    return QVariantMap{{QStringLiteral("iu"), QStringLiteral("CC") + t.toString(QStringLiteral("yyyyMMddHHmmsszzz"))},
                            {QStringLiteral("idm"), prefs().texte(QStringLiteral("idm"))},
                            {QStringLiteral("id_suc"), idSuc},
                            {QStringLiteral("caissier_iu"), prefs().texte(QStringLiteral("email"))},
                            {QStringLiteral("caissier_nom"), nom},
                            {QStringLiteral("devise"), devise},
                            {QStringLiteral("sens"), sens},
                            {QStringLiteral("montant"), montant},
                            {QStringLiteral("type"), type},
                            {QStringLiteral("reference"), reference},
                            {QStringLiteral("libelle"), libelle},
                            {QStringLiteral("date_operation"), date},
                            {QStringLiteral("heure"), t.toString(QStringLiteral("HH:mm:ss"))},
                            {QStringLiteral("user"), nom},
                            {QStringLiteral("status"), QStringLiteral("0")}};
}

double soldeLocal(const QString& idm, const QString& idSuc, const QString& caissier, const QString& devise)
{
    const Lignes l = bdd().rawQuery(
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN sens = 'entree' THEN montant WHEN sens = 'sortie' THEN -montant ELSE 0 END), 0) AS solde "
                           "FROM caisse_change WHERE status = '0' AND idm = ? AND id_suc = ? AND caissier_iu = ? AND devise = ?"),
            {idm, idSuc, caissier, devise});
    return l.isEmpty() ? 0.0 : l.first().value(QStringLiteral("solde")).toDouble();
}
}

QCoro::Task<double> CaisseChangeService::soldeDisponible(QString devise, QString idSuc)
{
    const QString idm = prefs().texte(QStringLiteral("idm")), caissier = prefs().texte(QStringLiteral("email"));
    try {
        if (enLigneSeulement()) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                scriptCaisse, champsDe("action", QStringLiteral("get_soldes"), "idm", idm, "id_suc", idSuc, "caissier_iu", caissier),
                std::chrono::seconds(15));
            if (!r.succes()) co_return 0.0;
            for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) {
                const QVariantMap l = v.toObject().toVariantMap();
                if (l.value(QStringLiteral("devise")).toString() == devise) co_return nombres::lireDecimal(l.value(QStringLiteral("solde")));
            }
            co_return 0.0;
        }
        co_await bdd().database();
        co_return soldeLocal(idm, idSuc, caissier, devise);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [CaisseChange] solde indisponible : ") + QString::fromUtf8(e.what()));
    }
    co_return 0.0;
}

QCoro::Task<std::optional<QString>> CaisseChangeService::bloquerSiFondsInsuffisants(QString devise, QString idSuc, double montant)
{
    if (!oui("gestion_solde_caisse") || !oui("solde_conditionne_sortie")) co_return std::nullopt;
    const double solde = co_await soldeDisponible(devise, idSuc);
    if (montant <= solde + 0.0001) co_return std::nullopt;
    co_return QStringLiteral("Fonds insuffisants : disponible ") + nombres::montantAuPlusDeuxDecimales(solde) + QLatin1Char(' ') + devise;
}

QCoro::Task<> CaisseChangeService::enregistrerMouvement(QString date, QString devise, QString idSuc, QString libelle, QString reference,
                                                        QString sens, double montant, QString type)
{
    if (!oui("gestion_solde_caisse") || !(montant > 0)) co_return;
    const QVariantMap ligne = ligneMouvement(date, devise, idSuc, libelle, reference, sens, montant, type);
    try {
        if (enLigneSeulement()) {
            ChampsFormulaire champs = champsDe("action", QStringLiteral("add_mouvement"), "check_funds", QStringLiteral("0"));
            for (auto it = ligne.cbegin(); it != ligne.cend(); ++it)
                champs.append(qMakePair(it.key(), it.key() == QLatin1String("montant") ? nombres::reelCourt(montant) : it.value().toString()));
            const ReponseApi r = co_await ApiHttp::postUnique(scriptCaisse, champs, std::chrono::seconds(20));
            if (!r.succes()) journal(QStringLiteral("⚠️ [CaisseChange] mouvement non enregistré : ") + (r.ok ? r.message() : r.erreur));
            co_return;
        }
        co_await bdd().database();
        bdd().insert(QStringLiteral("caisse_change"), ligne);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [CaisseChange] mouvement non enregistré : ") + QString::fromUtf8(e.what()));
    }
}
}
