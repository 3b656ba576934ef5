/*
 * Puts cart tests on a local database with the clock fixed at 10:00 on 5 March 2026 and the
 * preferences of a shop working in FC, all laid down before the test body runs. The row builders
 * start from a full set of default columns, let the caller replace or add some, and insert through
 * the same bdd() that the readers query afterwards. Builders and preferences share one merchant
 * code and one branch code, so a default row belongs to the signed-in user's shop.
 */
#pragma once
// A signed-in cashier of one branch, products and stock movements written straight into the
// local tables, and readers of the user's open cart.
#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "ventes/panier.h"

namespace zolt::test {

class AvecPanier : public ZoltTest {
protected:
    const QString idm = QStringLiteral("M1"), idsuc = QStringLiteral("S1");

    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        auto& p = ZoltTest::prefs();
        p.setString("idm", idm);
        p.setString("idsuc", idsuc);
        p.setString("id", "7");
        p.setString("nom", "Kasa Mbuyi");
        p.setString("email", "kasa@boutique.cd");
        p.setString("devise", "FC");
        p.setString("internet_only", "non");
        p.setString("secteur", "BOUTIQUE");
        Panier::oublierReparationDevises();
    }
    void TearDown() override
    {
        // The clock is process-wide: left fixed, it would carry this date into the next test.
        Horloge::liberer();
        ZoltTest::TearDown();
    }

    // Reads the preferences at the call, so change a preference first and call this afterwards.
    ContextePanier ctx() { return ContextePanier::depuis(ZoltTest::prefs()); }
    DroitsVente droits() { return DroitsVente::depuis(ZoltTest::prefs()); }

    qint64 produit(const QString& nom, const QString& barcode, double qte, const QVariantMap& autres = {})
    {
        QVariantMap l = {{"produit", nom}, {"barcode", barcode}, {"pa", 600.0}, {"pv", 1000.0}, {"qte", qte},
                         {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"nature", "Produit"},
                         {"devise", "FC"}, {"tva", 0.0}, {"remise", 0.0}, {"etat", "ok"}, {"id_categorie", "C1"}};
        // QVariantMap::insert replaces an existing key, so the caller's value wins: {"devise",
        // "USD"} overrides FC.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        return bdd().insert("produits", l);
    }
    // An unknown id gives an empty map, which stock() then reads as 0.
    QVariantMap fiche(qint64 id) { return bdd().rawQuery("SELECT * FROM produits WHERE id = ?", {id}).value(0); }
    void mouvement(const QString& barcode, const QString& operation, double qte, const QVariantMap& autres = {})
    {
        // Numbered MV-1, MV-2 and so on within a test. Writing a movement leaves produits.qte as
        // it was.
        QVariantMap l = {{"barcode", barcode}, {"operation", operation}, {"qte", qte}, {"status", "0"}, {"idm", idm},
                         {"id_suc", idsuc}, {"date_operation", "2026-03-01"}, {"etat", "ok"},
                         {"iu", QString("MV-%1").arg(++_mouvements)}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        bdd().insert("entre_sorties", l);
    }
    double stock(qint64 id) { return fiche(id).value("qte").toDouble(); }
    Lignes lignesDe(qint64 id)
    {
        return bdd().rawQuery("SELECT * FROM ventes WHERE id_produit = ? AND status = '3' ORDER BY id", {QString::number(id)});
    }
    int reports(const QString& barcode)
    {
        return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = ? AND operation = 'Report initial'", {barcode}).toInt();
    }
    int _mouvements = 0;
};
}
