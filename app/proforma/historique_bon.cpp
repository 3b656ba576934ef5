#include "proforma/historique_bon.h"
#include "proforma/imprimer_bon.h"
#include "proforma/lecture_directe.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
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
    // every entry carries its number's whole cost. The groups come in number order from one
    // pass over a covering index, and a number's groups are added up as they follow each other.
    proforma::LectureDirecte l(bdd().db(),
                               QStringLiteral("SELECT num, fournisseur, date_operation, TOTAL(pa * qte) FROM bons_commandes "
                                              "WHERE idm = ? AND id_suc = ? AND fournisseur IS NOT NULL AND status <> '1' "
                                              "GROUP BY num, fournisseur, date_operation ORDER BY num, fournisseur, date_operation"),
                               {idm, idsuc});
    return proforma::entreesParNumero(l);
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
        messageRouge(messageEchecBase(e, QStringLiteral("Le bon de commande n'a pas été supprimé.")));
        co_return;
    }
    co_await _loadBons();
}
}
