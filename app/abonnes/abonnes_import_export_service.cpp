#include "abonnes/abonnes_import_export_service.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/service_locator.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace zolt {

namespace {
const QString cleEtat = QStringLiteral("etat");

QJsonArray enJson(const QList<QVariantMap>& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return a;
}
}

DatabaseService& AbonnesService::_db() { return ServiceLocator().databaseService(); }

QVariantMap AbonnesService::proteger(QVariantMap ligne)
{
    const QString code = ligne.value(QStringLiteral("password")).toString();
    if (code.isEmpty() || MotDePasse::estEmpreinte(code)) return ligne;
    const QString empreinte = MotDePasse::hacher(code);
    _db().rawUpdate(QStringLiteral("UPDATE abonnes_service SET password=? WHERE id=?"), {empreinte, ligne.value(QStringLiteral("id"))});
    ligne.insert(QStringLiteral("password"), empreinte);
    return ligne;
}

QCoro::Task<bool> AbonnesService::envoyerLignes(QString chemin, QString champ, QList<QVariantMap> lignes, QString idm, QString idSuc, int delaiMs)
{
    const QString corps = QString::fromUtf8(QJsonDocument(enJson(lignes)).toJson(QJsonDocument::Compact));
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    const ChampsFormulaire champs = champsDe(champ, corps, QStringLiteral("idm"), idm, QStringLiteral("id_suc"), idSuc);
    const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::milliseconds(delaiMs));
    co_return r.ok && r.statutHttp == 200 && r.succes();
}

int AbonnesService::marquerEnvoyees(const QString& table, const QList<QVariantMap>& envoyees)
{
    auto& db = _db();
    int marquees = 0;
    for (const QVariantMap& envoyee : envoyees) {
        const Lignes actuelles = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id=?").arg(table), {envoyee.value(QStringLiteral("id"))});
        if (actuelles.isEmpty()) continue;
        QVariantMap a = actuelles.first(), e = envoyee;
        a.remove(cleEtat);
        e.remove(cleEtat);
        // A change made while the upload ran goes up with the next one: it stays 'no'.
        if (a != e) continue;
        marquees += db.update(table, {{cleEtat, QStringLiteral("ok")}}, QStringLiteral("id=?"), {envoyee.value(QStringLiteral("id"))});
    }
    return marquees;
}

QCoro::Task<> AbonnesService::syncAbonneBackground(QString idSuc, QString idm, QString iu)
{
    co_await envoyerUne(QStringLiteral("abonnes_service"), QStringLiteral("/zolt/mob/sync_abonnes_service.php"), idSuc, idm, iu);
}

QCoro::Task<> AbonnesService::syncPrestationBackground(QString idSuc, QString idm, QString iu)
{
    co_await envoyerUne(QStringLiteral("prestation_abonnes"), QStringLiteral("/zolt/mob/sync_prestation_abonnes.php"), idSuc, idm, iu);
}

QCoro::Task<> AbonnesService::syncPrestationsBatchBackground(QStringList ius, QString idSuc, QString idm)
{
    for (const QString& iu : std::as_const(ius)) co_await syncPrestationBackground(idSuc, idm, iu);
}

QCoro::Task<> AbonnesService::envoyerUne(QString table, QString chemin, QString idSuc, QString idm, QString iu)
{
    try {
        if (iu.isEmpty()) co_return;
        auto& db = _db();
        co_await db.init();
        const Lignes l = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu=? AND idm=? AND id_suc=? LIMIT 1").arg(table), {iu, idm, idSuc});
        if (l.isEmpty()) co_return;
        QVariantMap ligne = l.first();
        if (table == QLatin1String("abonnes_service")) ligne = proteger(ligne);
        const QList<QVariantMap> envoi{ligne};
        if (!co_await envoyerLignes(chemin, table, envoi, idm, idSuc, 10000)) co_return;
        marquerEnvoyees(table, envoi);
    } catch (...) {
        // A background upload never reaches the user: the row stays 'no' for the next one.
    }
}
}
