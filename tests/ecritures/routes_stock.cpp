#include "route_ecriture.h"
#include "inventaire/inventaire_service.h"

namespace zolt::test::ecritures {

namespace {
// A product of the branch with a barcode of its own.
QVariantMap produit(const Banc& b)
{
    return {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"nature", "Produit"}, {"pa", 2.0}, {"pv", 3.0}, {"qte", 10.0},
            {"devise", "USD"}, {"etat", "ok"}};
}

// Two movements of each product seeded: its opening balance and an entry.
void semerProduits(Banc& b, int debut, int n)
{
    b.semer("produits", debut, n, produit(b), {{"produit", "'Autre produit ' || i"}, {"barcode", "'AUTRE' || i"}});
    const QVariantMap mouvement{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"qte", 5.0}, {"pa", 2.0}, {"etat", "ok"},
                                {"date_operation", "2026-12-01"}};
    b.semer("entre_sorties", debut, n, mouvement,
            {{"barcode", "'AUTRE' || i"}, {"operation", "'Report initial'"}, {"num", "'RI' || i"}, {"iu", "'RI' || i"}, {"produit", "'Autre produit ' || i"}});
    b.semer("entre_sorties", debut, n, mouvement,
            {{"barcode", "'AUTRE' || i"}, {"operation", "'Entrée'"}, {"num", "'EN' || i"}, {"iu", "'EN' || i"}, {"produit", "'Autre produit ' || i"}});
}

// The products run k counts: five of its own.
QString codeCompte(int k, int j) { return QStringLiteral("COMPTE%1_%2").arg(k).arg(j); }
}

std::vector<Route> routesStock()
{
    std::vector<Route> r;

    // The inventory's validation: five counted products, each with its gap.
    auto sessions = std::make_shared<QMap<int, QString>>();
    r.push_back({"inventaire_validation",
                 [](Banc& b) {
                     for (int k = 0; k < 3; ++k)
                         for (int j = 0; j < 5; ++j) {
                             QVariantMap p = produit(b);
                             p.insert({{"produit", QStringLiteral("Compté %1").arg(codeCompte(k, j))}, {"barcode", codeCompte(k, j)}});
                             b.db.execute("INSERT INTO produits (idm, id_suc, status, nature, pa, pv, qte, devise, etat, produit, barcode) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                          {p["idm"], p["id_suc"], p["status"], p["nature"], p["pa"], p["pv"], p["qte"], p["devise"], p["etat"],
                                           p["produit"], p["barcode"]});
                         }
                 },
                 semerProduits,
                 [sessions](Banc& b, int k) {
                     InventaireService s;
                     const QString code = Attente::attendre(s.creer("2026-12-18", b.idsuc, QString()));
                     sessions->insert(k, code);
                     for (int j = 0; j < 5; ++j)
                         Attente::attendre(s.sauverLigne(code, codeCompte(k, j), b.idsuc, QStringLiteral("Compté %1").arg(codeCompte(k, j)),
                                                         12.0 + j, 2.0, 10.0));
                 },
                 [sessions](Banc& b, int k) {
                     InventaireService s;
                     const QVariantMap resultat = Attente::attendre(s.valider(sessions->value(k), b.idsuc));
                     EXPECT_EQ(resultat.value("nb_ecarts").toInt(), 5);
                 }});
    return r;
}
}
