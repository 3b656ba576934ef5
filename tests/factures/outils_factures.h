/*
 * Gives the invoice tests an open database and the preferences as they stand after a cash payment.
 * ligne() takes its invoice and client from those preferences at the moment of the call, so a test
 * that changes `facture` afterwards leaves the earlier rows on the old number. donnees() then
 * loads the invoice through chargerDonneesFacture and waits for the result.
 */
#pragma once
#include "fixture.h"
#include "factures/donnees_facture.h"
#include "services/database_service.h"
#include <QString>
#include <QVariantMap>

namespace zolt::test {

// A branch with a sale recorded: the preferences a payment leaves behind and its `ventes` rows.
class FactureTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("facture", "F100");
        p.setString("client", "Kabila Jean");
        p.setString("entreprise", "ZOLTSHOP");
        p.setString("nomsuccursale", "ZOLTSHOP");
        p.setString("nom", "Agent Un");
        p.setString("modepai", "Cash");
        p.setString("taux", "2800");
    }

    // One sale line of the invoice (today, paid) with the given columns on top.
    qint64 ligne(const QString& produit, double qte, double pv, const QString& devise, const QVariantMap& autres = {})
    {
        QVariantMap v{{"produit", produit}, {"qte", qte},       {"pv", pv},       {"tot_pv", qte * pv},
                      {"devise", devise},   {"facture", prefs().texte("facture")}, {"client", prefs().texte("client")},
                      {"idm", "M1"},        {"id_suc", "S1"},   {"status", "0"},  {"barcode", "B-" + produit},
                      {"date_operation", aujourdhui()}};
        // Applied last, so a given column replaces its default; tot_pv stays qte * pv when only pv
        // is overridden.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        return bdd().insert("ventes", v);
    }

    static QString aujourdhui();

    DonneesFacture donnees(bool enLigne = false)
    {
        return attendre(chargerDonneesFacture(bdd(), enLigne, QImage()));
    }
};
}
