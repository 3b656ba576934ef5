#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/sync_mark_util.h"
#include "services/sync_registry.h"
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

namespace {
// Marks sent, in one transaction, the rows sent whose flag still waits and that nobody changed
// since they were read, for a table whose flag is not "etat" (its "etat" is then a column of its
// own, compared as any other).
int marquerSelonDrapeau(const QString& table, const QString& drapeau, const Lignes& lignes, const QString& extraWhere,
                        const QVariantList& extraArgs)
{
    return bdd().transaction([&](Transaction& t) {
        const QSet<QString> colonnes = DatabaseService::colonnesDe(t.db(), table).value_or(QSet<QString>{});
        const QString debut = QStringLiteral("UPDATE %1 SET %2 = 'ok' WHERE %2 = 'no' AND ").arg(identifiant(table), identifiant(drapeau));
        int n = 0;
        for (const QVariantMap& l : lignes) {
            if (l.value(QStringLiteral("id")).isNull()) continue;
            QVariantList args;
            QString where = conditionInchangee(l, colonnes, drapeau, args);
            if (!extraWhere.isEmpty()) {
                where += QStringLiteral(" AND (") + extraWhere + QLatin1Char(')');
                args += extraArgs;
            }
            n += t.execute(debut + where, args);
        }
        return n;
    });
}
}

QCoro::Task<ResultatEnAttente> envoyerEnAttente(EnvoiEnAttente envoi, std::function<QCoro::Task<QString>(Lignes&)> poster)
{
    // The turn is taken here, never by the caller: every upload by hand of the table's waiting
    // rows reads them within it.
    const FileTours::Tour tour = co_await tourEnvoi(envoi.table);
    co_await bdd().database();
    const QString drapeau = !envoi.drapeau.isEmpty() ? envoi.drapeau : SyncRegistry::drapeauDe(envoi.table).value_or(QStringLiteral("etat"));
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = 'no'").arg(identifiant(envoi.table), identifiant(drapeau));
    if (!envoi.condition.isEmpty()) sql += QStringLiteral(" AND (") + envoi.condition + QLatin1Char(')');
    Lignes lignes = bdd().rawQuery(sql + QStringLiteral(" ORDER BY id"), envoi.arguments);
    ResultatEnAttente r;
    r.lignes = int(lignes.size());
    if (lignes.isEmpty()) co_return r;
    r.refus = co_await poster(lignes);
    if (r.refus.isEmpty()) {
        co_await bdd().database();
        r.marquees = drapeau == QLatin1String("etat")
                         ? marquerEnvoyesEnUneTransaction(envoi.table, lignes, envoi.conditionMarque, envoi.argumentsMarque)
                         : marquerSelonDrapeau(envoi.table, drapeau, lignes, envoi.conditionMarque, envoi.argumentsMarque);
    }
    co_return r;
}
}
