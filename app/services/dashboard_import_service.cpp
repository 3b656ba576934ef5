#include "services/dashboard_import_service.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/fusion_lignes.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>

namespace zolt {

namespace {
struct EtapeImport {
    QString libelle;
    QString action;
    QString table;
};

QList<EtapeImport> etapesDuSecteur(const QString&)
{
    return {{QStringLiteral("Produits"), QStringLiteral("get_produits"), QStringLiteral("produits")},
            {QStringLiteral("Ventes"), QStringLiteral("get_ventes"), QStringLiteral("ventes")},
            {QStringLiteral("Mouvements de stock"), QStringLiteral("get_entrees"), QStringLiteral("entre_sorties")},
            {QStringLiteral("Clients"), QStringLiteral("get_clients"), QStringLiteral("clients")},
            {QStringLiteral("Proformas"), QStringLiteral("get_proformas"), QStringLiteral("proforma")}};
}

void ecrireEtape(SqliteDb& db, const EtapeImport& e, const QList<QVariantMap>& lignes, const QString& idm, const QString& idsuc)
{
    FusionLignes f(db, e.table);
    if (!f.existe()) return;
    const bool aSuc = f.aColonne(QStringLiteral("id_suc"));
    QStringList produits;
    for (const auto& l : lignes) {
        if (e.table == QLatin1String("entre_sorties") && texteOuVide(l.value(QStringLiteral("operation"))) == QLatin1String("Report initial")) continue;
        const bool parCodeBarre = e.table == QLatin1String("produits");
        const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
        QVariantMap imposer{{"idm", idm}, {"etat", QStringLiteral("ok")}};
        if (aSuc && !idsuc.isEmpty()) imposer.insert(QStringLiteral("id_suc"), idsuc);
        // Pro-forma lines keep a mark of where they came from.
        if (e.table == QLatin1String("proforma")) imposer.insert(QStringLiteral("id_enligne"), 1);
        if (f.aColonne(QStringLiteral("barcode")) && l.contains(QStringLiteral("barcode"))) imposer.insert(QStringLiteral("barcode"), bc);
        const QVariantMap v = f.valeurs(l, {"id", "id_local", "sync"}, imposer);
        QList<QPair<QString, QVariant>> cles{{"idm", idm}};
        if (aSuc && !idsuc.isEmpty()) cles.append({QStringLiteral("id_suc"), idsuc});
        if (parCodeBarre) {
            if (bc.isEmpty()) continue;
            f.fusionner(cles, v, bc);
            produits << bc;
        } else {
            const QString iu = texteOuVide(l.value(QStringLiteral("iu")));
            if (iu.isEmpty() || iu == QLatin1String("no") || iu == QLatin1String("0") || iu == QLatin1String("null")) continue;
            cles.prepend({QStringLiteral("iu"), iu});
            f.fusionner(cles, v);
        }
    }
    if (!produits.isEmpty() && !idsuc.isEmpty())
        for (qsizetype i = 0; i < produits.size(); i += 400) StockService::reconstruireBaselineApresImport(db, idsuc, idm, produits.mid(i, 400));
}
}

QString DashboardImportService::cleReprise(const QString& idm, const QDate& debut, const QDate& fin)
{
    return QStringLiteral("import_step2_") + idm + '_' + debut.toString(QStringLiteral("yyyy-MM-dd")) + '_' + fin.toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<bool> DashboardImportService::importAllSilencieux(QDate debut, QDate fin, Progression progression, QString secteur)
{
    auto& p = PreferencesService::instance().init();
    const QString idm = p.texte(QStringLiteral("idm"));
    const QString idsuc = p.texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) co_return false;
    const QList<EtapeImport> etapes = etapesDuSecteur(secteur);
    const QString cle = cleReprise(idm, debut, fin);
    qint64 reprise = p.getInt(cle).value_or(0);
    if (reprise < 0 || reprise >= etapes.size()) reprise = 0;
    co_await DatabaseService::instance().database();
    bool tout = true;
    bool suite = true;   // the stored index moves only over steps that succeeded one after the other
    for (qsizetype i = reprise; i < etapes.size(); ++i) {
        const EtapeImport& e = etapes[i];
        if (progression) progression(int(i + 1), int(etapes.size()), e.libelle);
        bool ok = false;
        try {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_dashboard_import.php"),
                champsDe("action", e.action, "idm", idm, "id_suc", idsuc, "start_date", debut.toString(QStringLiteral("yyyy-MM-dd")), "end_date",
                         fin.toString(QStringLiteral("yyyy-MM-dd"))),
                std::chrono::seconds(180));
            QJsonObject o;
            if (r.ok && ApiHttp::lireJsonStrict(r.corps, o) && o.value(QStringLiteral("status")).toString() == QLatin1String("success")) {
                const auto lignes = FusionLignes::depuisJson(o.value(QStringLiteral("data")).toArray());
                DatabaseService::instance().transaction([&](Transaction& t) { ecrireEtape(t.db(), e, lignes, idm, idsuc); });
                ok = true;
            } else {
                journal(QStringLiteral("⚠️ [Import] %1 : %2").arg(e.libelle, r.ok ? o.value(QStringLiteral("message")).toString() : r.erreur));
            }
        } catch (const std::exception& ex) {
            journal(QStringLiteral("⚠️ [Import] %1 : %2").arg(e.libelle, QString::fromUtf8(ex.what())));
        }
        tout = tout && ok;
        suite = suite && ok;
        if (suite) p.setInt(cle, i + 1);
    }
    if (tout) p.remove(cle);
    co_return tout;
}
}
