#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/sync_mark_util.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

int marquerEnvoyesEnUneTransaction(const QString& table, const Lignes& lignes)
{
    return bdd().transaction([&](Transaction& t) {
        int n = 0;
        for (qsizetype i = 0; i < lignes.size(); i += 400) n += marquerLotEnvoye(t, table, lignes.mid(i, 400));
        return n;
    });
}
}
