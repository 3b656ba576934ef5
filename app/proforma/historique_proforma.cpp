/*
 * Feeds the shared history list with pro-formas, from the server when the screen was opened in
 * online mode and from the local database otherwise. Loading and deleting follow the same split.
 * The mode stays the one held by _p from construction, while idm and idsuc are read again at each
 * operation. Online, a deletion is followed by a reload even when it failed; locally, a failure
 * leaves the list as it is.
 */
#include "proforma/historique_proforma.h"
#include "proforma/imprimer_proforma.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QPointer>

namespace zolt {

namespace pf = proforma;

HistoriqueProformaScreen::HistoriqueProformaScreen(QWidget* parent)
    : HistoriqueDocuments(QStringLiteral("HistoriqueProformaScreen"), QStringLiteral("Historique des Proformas"),
                          QStringLiteral("Rechercher par numéro, client ou date"), QStringLiteral("Aucun pro forma trouvé"),
                          QStringLiteral("Erreur lors du chargement des proformas : "), parent),
      _p(pf::Portee::courante())
{
    // Started here because charger resolves to this class only once the base is built.
    _loadBons();
}

// Only local values are read after each wait, so the answer may arrive once the screen is gone;
// _loadBons then drops it.
QCoro::Task<QList<pf::EntreeHistorique>> HistoriqueProformaScreen::charger()
{
    QList<pf::EntreeHistorique> r;
    const pf::Portee p = pf::Portee::courante();
    if (_p.enLigne) {
        const QString action = QStringLiteral("get_proforma_historique");
        const ChampsFormulaire champs = champsDe("idm", p.idm, "id_suc", p.idsuc);
        const QJsonObject o = co_await pf::appelerApi(action, champs);
        // A reply without a "data" array gives an empty list, since toArray returns an empty array
        // for any other value.
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) {
            const QJsonObject e = v.toObject();
            r.append({texteOuVide(e.value(QStringLiteral("facture")).toVariant()), texteOuVide(e.value(QStringLiteral("client")).toVariant()),
                      texteOuVide(e.value(QStringLiteral("date_operation")).toVariant()), pf::nombre(e.value(QStringLiteral("total")))});
        }
        co_return r;
    }
    co_await bdd().init();
    co_return pf::local::historique(p);
}

QWidget* HistoriqueProformaScreen::ecranReimpression(const pf::EntreeHistorique& e)
{
    // The duplicate names the reprinted pro-forma's own customer.
    return new ImprimerProformaEncoreScreen(e.numero, e.tiers);
}

QCoro::Task<> HistoriqueProformaScreen::_deleteBon(QString numero)
{
    QPointer<HistoriqueProformaScreen> moi(this);
    const pf::Portee p = pf::Portee::courante();
    if (_p.enLigne) {
        // Kept aside until the screen is known to exist still, as the message needs it.
        QString erreur;
        try {
            const QString action = QStringLiteral("delete_proforma_bon");
            const ChampsFormulaire champs = champsDe("idm", p.idm, "id_suc", p.idsuc, "facture", numero);
            co_await pf::appelerApi(action, champs);
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        if (!moi) co_return;
        if (!erreur.isEmpty()) messageRouge(QStringLiteral("Erreur suppression : ") + erreur);
        co_await _loadBons();
        co_return;
    }
    try {
        pf::local::supprimer(p, numero);
    } catch (const std::exception& e) {
        messageRouge(messageEchecBase(e, QStringLiteral("La proforma n'a pas été supprimée.")));
        co_return;
    }
    // Started without being awaited, so the send below does not wait for the list to be refreshed.
    // The local deletion is already done when both begin.
    _loadBons();
    pf::envoiProformas(this);
}
}
