#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/sync_mark_util.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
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

namespace {
// One line per table, until the services are reset.
std::map<QString, FileTours>& filesEnvoi()
{
    static std::map<QString, FileTours> files;
    return files;
}
}

QCoro::Task<FileTours::Tour> tourEnvoi(QString table)
{
    // The background pass takes the same turn for each table it sends, so a pass under way on this
    // table ends its batches, marking what it sent, before an upload by hand reads the rows, and
    // one started meanwhile waits for it.
    co_return co_await filesEnvoi().try_emplace(table).first->second.prendre();
}

void reinitialiserToursEnvoi() { filesEnvoi().clear(); }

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
