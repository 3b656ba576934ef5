#include "proforma/historique_bon.h"
#include "plateforme/journal.h"
#include "proforma/imprimer_bon.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/bon_commandes.h"

namespace zolt {

namespace {
[[maybe_unused]] const bool branchementHistorique = [] {
    BonEntreesScreen::definirHistorique([] { return new HistoriqueBonScreen; });
    return true;
}();
}

HistoriqueBonScreen::HistoriqueBonScreen(QWidget* parent)
    : HistoriqueDocuments(QStringLiteral("HistoriqueBonScreen"), QStringLiteral("Historique des Bons"), QStringLiteral("Rechercher par numéro ou date"),
                          QStringLiteral("Aucun bon trouvé"), QStringLiteral("Erreur lors du chargement des bons : "), parent)
{
    _loadBons();
}

QList<proforma::EntreeHistorique> HistoriqueBonScreen::entrees(const QString& idm, const QString& idsuc)
{
    // Validated orders only (an order being built has no supplier yet), deleted ones left out;
    // every entry carries its number's whole cost, read in the same pass.
    const Lignes l = bdd().rawQuery(
        QStringLiteral("SELECT fournisseur, num, date_operation, SUM(SUM(pa * qte)) OVER (PARTITION BY num) AS total FROM bons_commandes "
                       "WHERE idm = ? AND id_suc = ? AND fournisseur IS NOT NULL AND status <> '1' GROUP BY num, fournisseur, date_operation"),
        {idm, idsuc});
    QList<proforma::EntreeHistorique> r;
    for (const auto& x : l)
        r.append({texteOuVide(x.value(QStringLiteral("num"))), texteOuVide(x.value(QStringLiteral("fournisseur"))),
                  texteOuVide(x.value(QStringLiteral("date_operation"))), proforma::nombre(x.value(QStringLiteral("total")))});
    return r;
}

QCoro::Task<QList<proforma::EntreeHistorique>> HistoriqueBonScreen::charger()
{
    co_await bdd().init();
    auto& p = PreferencesService::instance().init();
    co_return entrees(p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")));
}

QWidget* HistoriqueBonScreen::ecranReimpression(const proforma::EntreeHistorique& e) { return new ImprimerBonEncoreScreen(e.numero, e.tiers); }

QCoro::Task<> HistoriqueBonScreen::_deleteBon(QString numero)
{
    auto& p = PreferencesService::instance().init();
    try {
        // Marked deleted, not removed: the server learns of it and an import cannot revive it.
        bdd().update(QStringLiteral("bons_commandes"), {{"status", QStringLiteral("1")}, {"etat", QStringLiteral("no")}},
                     QStringLiteral("num = ? AND idm = ? AND id_suc = ? AND status <> '1'"),
                     {numero, p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur suppression : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    co_await _loadBons();
}
}
