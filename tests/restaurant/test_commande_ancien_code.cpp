// A product's code changed (by this device's edit form, or on the server and received here); a
// table's order taken on this device finds the product by its old code (a menu card or label
// printed before the change), by a scan or by the search, and its line is the product's, under the
// code it holds now: one line per product, whether the table ordered it before the change or not.
#include "../stock/boutique_appareils.h"
#include "restaurant/commande_table.h"
#include "services/api_http.h"
#include <ostream>

using namespace zolt;
using namespace zolt::test;
using restaurant::TableCommande;
namespace commande = restaurant::commande;

namespace {

enum class Changement { Formulaire, Recu };

struct CasCommande {
    const char* nom;
    Changement changement;
    bool ligneAvant;   // the table ordered the product under its old code before the change
};
void PrintTo(const CasCommande& c, std::ostream* os) { *os << c.nom; }

const CasCommande casCommande[] = {
    {"formulaire, premier ajout après", Changement::Formulaire, false},
    {"formulaire, ligne d'avant", Changement::Formulaire, true},
    {"reçu du serveur, premier ajout après", Changement::Recu, false},
    {"reçu du serveur, ligne d'avant", Changement::Recu, true},
};

class CommandeAncienCode : public BoutiqueAppareils, public ::testing::WithParamInterface<CasCommande> {
protected:
    const QString ancien = QStringLiteral("5400100200");
    const QString nouveau = QStringLiteral("5400100999");
    const TableCommande table{"T1", "Terrasse", "Jean", false};

    // The table's open lines: "code x quantity" each.
    QStringList lignesDeLaTable()
    {
        QStringList r;
        const auto lignes = attendre(commande::lignes(table));
        for (const auto& l : lignes) r << QStringLiteral("%1 x %2").arg(StockService::bcStr(l.value("barcode"))).arg(l.value("qte").toDouble());
        return r;
    }
};

TEST_P(CommandeAncienCode, LaLigneDeLaTableEstCelleDuProduitSousSonCodeDeMaintenant)
{
    const CasCommande& c = GetParam();
    sur("A");
    prefs().setString("secteur", "RESTAURANT");
    produitAuFormulaire("Fanta", ancien, 10);
    if (HasFatalFailure()) return;
    passe();
    recevoir();
    if (c.ligneAvant) {
        const auto avant = attendre(commande::parCode(table, ancien));
        ASSERT_TRUE(avant.has_value());
        attendre(commande::ajouter(table, *avant));
        ASSERT_EQ(lignesDeLaTable(), QStringList{ancien + " x 1"});
    }
    if (c.changement == Changement::Formulaire) {
        QStringList messages;
        ASSERT_TRUE(changerCodeAuFormulaire(ancien, nouveau, &messages)) << messages.join(" | ").toStdString();
    } else {
        const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                               champsDe("action", "changer_barcode", "idm", idm, "ancien", ancien, "nouveau", nouveau)));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        recevoir();
    }
    ASSERT_EQ(stockDe(ancien), std::nullopt) << "le changement n'a pas atteint l'appareil";

    // The search by the old code lists the product under its code now.
    QStringList trouves;
    for (const auto& p : attendre(commande::rechercher(table, ancien))) trouves << StockService::bcStr(p.value("barcode"));
    EXPECT_EQ(trouves, QStringList{nouveau});

    const auto p = attendre(commande::parCode(table, ancien));
    ASSERT_TRUE(p.has_value()) << "l'ancien code ne trouve plus le produit";
    EXPECT_EQ(StockService::bcStr(p->value("barcode")), nouveau);
    attendre(commande::ajouter(table, *p));
    const double servis = c.ligneAvant ? 2 : 1;
    EXPECT_EQ(lignesDeLaTable(), QStringList{QStringLiteral("%1 x %2").arg(nouveau).arg(servis)});
    verifier(nouveau, 10 - servis, "après l'ajout sous l'ancien code");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0)
        << "une ligne écrite sous l'ancien code";
}

INSTANTIATE_TEST_SUITE_P(Cas, CommandeAncienCode, ::testing::ValuesIn(casCommande),
                         [](const ::testing::TestParamInfo<CasCommande>& i) { return std::to_string(i.index); });
}
