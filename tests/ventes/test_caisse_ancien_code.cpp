// A product's code changed (by this device's edit form, or on the server and received here); the
// old label still on the shelf is scanned at the till or typed in the sales screens' search: it
// finds the product under the code it holds now, and the cart line it makes is that product's,
// under that code, its stock moved once. The new code goes on finding it, to the same line.
#include "../stock/boutique_appareils.h"
#include "services/api_http.h"
#include "ventes/caisse_screen.h"
#include "ventes/caisse_service.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QLineEdit>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

enum class Changement { Formulaire, Recu };
enum class Route { EcranCaisse, RechercheVentes };

struct CasScan {
    const char* nom;
    Changement changement;
    Route route;
};
void PrintTo(const CasScan& c, std::ostream* os) { *os << c.nom; }

const CasScan casScan[] = {
    {"formulaire, scan de l'ancien code à la caisse", Changement::Formulaire, Route::EcranCaisse},
    {"reçu du serveur, scan de l'ancien code à la caisse", Changement::Recu, Route::EcranCaisse},
    {"formulaire, ancien code tapé dans la recherche des ventes", Changement::Formulaire, Route::RechercheVentes},
    {"reçu du serveur, ancien code tapé dans la recherche des ventes", Changement::Recu, Route::RechercheVentes},
};

class CaisseAncienCode : public BoutiqueAppareils, public ::testing::WithParamInterface<CasScan> {
protected:
    const QString ancien = QStringLiteral("6100200300");
    const QString nouveau = QStringLiteral("6100200777");

    void TearDown() override
    {
        fen.reset();
        BoutiqueAppareils::TearDown();
    }
    // The product made by the form with 10 in stock, sent and received back; then its code changed
    // by the form here, or on the server and received.
    void produitPuisChangement(Changement c)
    {
        sur("A");
        produitAuFormulaire("Savon", ancien, 10);
        if (HasFatalFailure()) return;
        passe();
        recevoir();
        ASSERT_EQ(stockDe(ancien), std::optional<double>(10));
        if (c == Changement::Formulaire) {
            QStringList messages;
            ASSERT_TRUE(changerCodeAuFormulaire(ancien, nouveau, &messages)) << messages.join(" | ").toStdString();
        } else {
            const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                                   champsDe("action", "changer_barcode", "idm", idm, "ancien", ancien, "nouveau", nouveau)));
            ASSERT_TRUE(r.succes()) << r.message().toStdString();
            recevoir();
        }
        ASSERT_EQ(stockDe(ancien), std::nullopt) << "le changement n'a pas atteint l'appareil";
        ASSERT_EQ(stockDe(nouveau), std::optional<double>(10));
    }
    // The code scanned at the till as the wedge scanner types it: one unit into the cart.
    void scanner(const QString& code, qsizetype lignesAttendues)
    {
        if (!fen) {
            fen = std::make_unique<Fenetre>(1366, 800);
            caisse = new CaisseScreen;
            fen->nav->push(caisse);
            fen->fenetre->activateWindow();
            ASSERT_TRUE(attendreQue([this] { return !caisse->occupe(); }));
        }
        auto* champ = trouver<QLineEdit>(caisse, "champRecherche");
        QTest::keyClicks(champ, code);
        QTest::keyClick(champ, Qt::Key_Return);
        ASSERT_TRUE(attendreQue([&] { return !caisse->occupe() && champ->text().isEmpty(); }))
            << "le code " << code.toStdString() << " n'a rien trouvé : " << fen->messages().join(" | ").toStdString();
        EXPECT_EQ(caisse->ventes().size(), lignesAttendues);
    }
    // The product's open cart lines: "code x quantity" each, with the product's own row id.
    QStringList lignesDuPanier(qint64 idProduit)
    {
        QStringList r;
        for (const auto& l : bdd().db().query("SELECT barcode, qte, id_produit FROM ventes WHERE idm = ? AND id_suc = ? AND status = '3' ORDER BY id",
                                              {idm, idsuc}))
            r << QStringLiteral("%1 x %2%3")
                     .arg(StockService::bcStr(l.value("barcode")))
                     .arg(l.value("qte").toDouble())
                     .arg(l.value("id_produit").toLongLong() == idProduit ? QString() : QStringLiteral(" (autre produit)"));
        return r;
    }
    std::unique_ptr<Fenetre> fen;
    CaisseScreen* caisse = nullptr;
};

TEST_P(CaisseAncienCode, LAncienCodeTrouveLeProduitSousSonCodeDeMaintenant)
{
    const CasScan& c = GetParam();
    produitPuisChangement(c.changement);
    if (HasFatalFailure()) return;
    const qint64 id = bdd().db().scalaire("SELECT id FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, nouveau}).toLongLong();
    ASSERT_GT(id, 0);

    if (c.route == Route::EcranCaisse) {
        scanner(ancien, 1);
        if (HasFatalFailure()) return;
        EXPECT_EQ(lignesDuPanier(id), QStringList{nouveau + " x 1"});
        verifier(nouveau, 9, "après le scan de l'ancien code");
        // The new code and the old one again: the same line.
        scanner(nouveau, 1);
        scanner(ancien, 1);
        if (HasFatalFailure()) return;
        EXPECT_EQ(lignesDuPanier(id), QStringList{nouveau + " x 3"});
        verifier(nouveau, 7, "après trois scans");
    } else {
        VentesServeurDonnees::resetAllCaches();
        const Lignes trouves = VentesServeurDonnees::page(ancien, 0);
        ASSERT_EQ(trouves.size(), 1) << "l'ancien code ne trouve pas le produit";
        EXPECT_EQ(trouves.first().value("id").toLongLong(), id);
        EXPECT_EQ(StockService::bcStr(trouves.first().value("barcode")), nouveau);
        // A piece of the old code is no code: it finds nothing, as before.
        EXPECT_TRUE(VentesServeurDonnees::page(ancien.left(6) + "999", 0).isEmpty());
        // The product found is sold as found: its line under the code it holds now.
        CaisseService::ajouterLocal(trouves.first(), 2);
        EXPECT_EQ(lignesDuPanier(id), QStringList{nouveau + " x 2"});
        verifier(nouveau, 8, "après la vente");
    }
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0)
        << "une ligne écrite sous l'ancien code";
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE idm = ? AND id_suc = ? AND status = 0", {idm, idsuc}).toInt(), 1)
        << "un second produit";
}

INSTANTIATE_TEST_SUITE_P(Cas, CaisseAncienCode, ::testing::ValuesIn(casScan),
                         [](const ::testing::TestParamInfo<CasScan>& i) { return std::to_string(i.index); });

// A code given up may be given to a new product (the add form takes it): from then on it names
// that product at the till, and the first product keeps its lines under its own code.
class CaisseCodeRepris : public CaisseAncienCode {};

TEST_F(CaisseCodeRepris, UnCodeQuitteReprisParUnNouveauProduitDesigneCeluiQuiLeTient)
{
    produitPuisChangement(Changement::Formulaire);
    if (HasFatalFailure()) return;
    produitAuFormulaire("Lessive", ancien, 4);
    if (HasFatalFailure()) return;
    const auto idDe = [&](const QString& bc) {
        return bdd().db().scalaire("SELECT id FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, bc}).toLongLong();
    };
    const qint64 savon = idDe(nouveau), lessive = idDe(ancien);
    ASSERT_GT(lessive, 0);
    ASSERT_NE(savon, lessive);
    scanner(ancien, 1);
    if (HasFatalFailure()) return;
    EXPECT_EQ(lignesDuPanier(lessive), QStringList{ancien + " x 1"});
    verifier(ancien, 3, "la lessive après le scan");
    verifier(nouveau, 10, "le savon, que le scan laisse");
}
}
