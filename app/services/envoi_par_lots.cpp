#include "services/envoi_par_lots.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/sync_mark_util.h"
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace zolt {

QString jsonDesLignes(const Lignes& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QCoro::Task<QString> envoyerParLots(EnvoiParLots envoi, Lignes lignes)
{
    const qsizetype taille = std::max(1, envoi.taille);
    for (qsizetype i = 0; i < lignes.size(); i += taille) {
        ChampsFormulaire champs;
        champs.append(qMakePair(envoi.champLignes, jsonDesLignes(lignes.mid(i, taille))));
        champs += envoi.champs;
        const ReponseApi r = co_await ApiHttp::postUnique(envoi.script, champs, envoi.delai);
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) co_return envoi.prefixeErreurHttp + QString::number(r.statutHttp);
        if (!r.succes()) co_return r.message().isEmpty() ? QStringLiteral("Échec de la synchronisation") : r.message();
    }
    co_return QString();
}

int marquerEnvoyesEnUneTransaction(const QString& table, const Lignes& lignes, const QString& extraWhere, const QVariantList& extraArgs)
{
    return bdd().transaction([&](Transaction& t) {
        int n = 0;
        for (qsizetype i = 0; i < lignes.size(); i += 400) n += marquerLotEnvoye(t, table, lignes.mid(i, 400), extraWhere, extraArgs);
        return n;
    });
}

QCoro::Task<FileTours::Tour> tourEnvoi(QString table)
{
    // One line per table, for the life of the process.
    static std::map<QString, FileTours> files;
    FileTours::Tour tour = co_await files.try_emplace(table).first->second.prendre();
    // The pass marks what it sent at each batch's end: the rows read after it are those it left.
    // Bounded as the pass's own batches are: a pass that never ends does not hold the screen's
    // upload for good.
    QElapsedTimer attente;
    attente.start();
    while (AutoSyncService::instance().passeEnCours() && attente.elapsed() < 120'000)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_return tour;
}

QCoro::Task<ResultatEnAttente> envoyerEnAttente(EnvoiEnAttente envoi, std::function<QCoro::Task<QString>(const Lignes&)> poster)
{
    const FileTours::Tour tour = co_await tourEnvoi(envoi.table);
    co_await bdd().database();
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE etat = 'no'").arg(identifiant(envoi.table));
    if (!envoi.condition.isEmpty()) sql += QStringLiteral(" AND (") + envoi.condition + QLatin1Char(')');
    const Lignes lignes = bdd().rawQuery(sql + QStringLiteral(" ORDER BY id"), envoi.arguments);
    ResultatEnAttente r;
    r.lignes = int(lignes.size());
    if (lignes.isEmpty()) co_return r;
    r.refus = co_await poster(lignes);
    if (r.refus.isEmpty()) {
        co_await bdd().database();
        r.marquees = marquerEnvoyesEnUneTransaction(envoi.table, lignes, envoi.conditionMarque, envoi.argumentsMarque);
    }
    co_return r;
}
}
