// A product is its key: the record of its code changes on the device, the one call that resolves
// a code through it, and an open inventory's line that follows its product when the change of its
// code reaches the device that counts it.
#include "boutique_appareils.h"
#include "inventaire/inventaire_service.h"
#include "saisie_mouvement.h"
#include "services/api_http.h"
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

// The record as a device learns it: each change of a product's key, in its order, then the
// products the branch holds; a code asked for, and the code the call gives.
struct Changement {
    const char* cle;
    const char* ancien;
    const char* nouveau;
};
struct CasCode {
    const char* nom;
    std::vector<Changement> changements;
    std::vector<std::pair<const char*, const char*>> produits;   // key, code held now
    const char* demande;
    const char* attendu;
};
void PrintTo(const CasCode& c, std::ostream* os) { *os << c.nom; }

const CasCode casCodes[] = {
    {"code jamais changé", {}, {{"P", "100"}}, "100", "100"},
    {"code inconnu", {}, {{"P", "100"}}, "555", "555"},
    {"code quitté", {{"P", "100", "200"}}, {{"P", "200"}}, "100", "200"},
    {"deux changements de suite", {{"P", "100", "200"}, {"P", "200", "300"}}, {{"P", "300"}}, "100", "300"},
    {"code repris par un autre produit", {{"P", "100", "200"}}, {{"P", "200"}, {"Q", "100"}}, "100", "100"},
    {"code quitté deux fois, le dernier compte", {{"P", "100", "200"}, {"Q", "100", "400"}}, {{"P", "200"}, {"Q", "400"}}, "100", "400"},
    {"retour au premier code", {{"P", "100", "200"}, {"P", "200", "100"}}, {{"P", "100"}}, "200", "100"},
    {"code qui boucle sans produit", {{"P", "100", "200"}, {"P", "200", "100"}}, {}, "100", "100"},
};

class CodeActuel : public AvecStock, public ::testing::WithParamInterface<CasCode> {};

TEST_P(CodeActuel, UnCodeDesigneLeProduitQuiLeTientMaintenant)
{
    const auto& c = GetParam();
    SqliteDb& db = bdd().db();
    for (const auto& ch : c.changements) StockService::noterChangementDeCode(db, idsuc, idm, ch.cle, ch.ancien, ch.nouveau);
    for (const auto& [cle, code] : c.produits)
        bdd().insert("produits", {{"produit", QString::fromLatin1(cle)}, {"barcode", QString::fromLatin1(code)}, {"qte", 0}, {"idm", idm},
                                  {"id_suc", idsuc}, {"status", "0"}, {"nature", "Produit"}, {"iu", QString::fromLatin1(cle)}});
    EXPECT_EQ(StockService::codeActuel(db, idsuc, idm, c.demande), QString::fromLatin1(c.attendu));
    // Another branch's record says nothing of this one.
    EXPECT_EQ(StockService::codeActuel(db, QStringLiteral("AUTRE"), idm, c.demande), QString::fromLatin1(c.demande));
}

INSTANTIATE_TEST_SUITE_P(Cas, CodeActuel, ::testing::ValuesIn(casCodes),
                         [](const ::testing::TestParamInfo<CasCode>& i) { return std::to_string(i.index); });

// The same change learned twice (the form's change, then its echo from the server) is one entry.
class RegistreDesCodes : public AvecStock {};

TEST_F(RegistreDesCodes, UnChangementApprisDeuxFoisEstNoteUneFois)
{
    SqliteDb& db = bdd().db();
    for (int i = 0; i < 2; ++i) StockService::noterChangementDeCode(db, idsuc, idm, "P", "100", "200");
    StockService::noterChangementDeCode(db, idsuc, idm, "P", "200", "200");
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM codes_quittes WHERE idm = ? AND id_suc = ? AND iu = 'P'", {idm, idsuc}).toInt(), 1);
    StockService::noterChangementDeCode(db, idsuc, idm, "P", "200", "300");
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM codes_quittes WHERE idm = ? AND id_suc = ? AND iu = 'P'", {idm, idsuc}).toInt(), 2);
}

// B counts P in an open inventory; P's code changes (the server's, or A's form); B receives the
// change while the inventory is open: the line is P's under its new code, with its upload mark as
// it was, and nothing is counted under the old one. Its validation moves P under its new code.
enum class Changeur { Serveur, FormulaireDeA };
class LigneDInventaire : public BoutiqueAppareils, public ::testing::WithParamInterface<Changeur> {
protected:
    const QString ancien = QStringLiteral("6100200300");
    const QString nouveau = QStringLiteral("6100200777");
};

TEST_P(LigneDInventaire, LaLigneDUnInventaireOuvertSuitSonProduit)
{
    sur("A");
    produitAuFormulaire("Savon", ancien, 12);
    if (HasFatalFailure()) return;
    passe();
    recevoir();
    sur("B");
    recevoir();
    ASSERT_EQ(stockDe(ancien), std::optional<double>(12));
    InventaireService inv;
    const QString code = attendre(inv.creer(Horloge::maintenant().date().toString(Qt::ISODate), idsuc, QString()));
    ASSERT_FALSE(code.isEmpty());
    attendre(inv.sauverLigne(code, ancien, idsuc, "Savon", 16, 2, 12));
    const auto marque = [&](const QString& bc) {
        return bdd().db().scalaire("SELECT etat FROM inventaire_lignes WHERE idm = ? AND id_suc = ? AND code = ? AND barcode = ?", {idm, idsuc, code, bc});
    };
    const QVariant avant = marque(ancien);
    ASSERT_TRUE(avant.isValid());

    if (GetParam() == Changeur::Serveur) {
        const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                               champsDe("action", "changer_barcode", "idm", idm, "ancien", ancien, "nouveau", nouveau)));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
    } else {
        sur("A");
        ASSERT_TRUE(changerCodeAuFormulaire(ancien, nouveau));
        sur("B");
    }
    recevoir();
    const auto lignes = attendre(inv.lignes(code, idsuc));
    EXPECT_FALSE(lignes.contains(ancien)) << "la ligne est restée sous l'ancien code";
    ASSERT_TRUE(lignes.contains(nouveau)) << "la ligne n'a pas suivi son produit";
    EXPECT_DOUBLE_EQ(lignes.value(nouveau).value("stock_compte").toDouble(), 16);
    EXPECT_EQ(marque(nouveau), avant);
    EXPECT_EQ(stockDe(ancien), std::nullopt);
    verifier(nouveau, 12, "B après la réception");

    attendre(inv.valider(code, idsuc));
    verifier(nouveau, 16, "B après la validation");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0);
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 16);
    EXPECT_EQ(lignesDuServeur(ancien), 0);
}

INSTANTIATE_TEST_SUITE_P(Changements, LigneDInventaire, ::testing::Values(Changeur::Serveur, Changeur::FormulaireDeA),
                         [](const ::testing::TestParamInfo<Changeur>& i) { return std::string(i.param == Changeur::Serveur ? "Serveur" : "FormulaireDeA"); });

// A's entry dialog opened on P under its old code; the server's change of P's code reaches A
// while the dialog is open; the entry saved then is P's, under its new code.
class SaisieOuverte : public BoutiqueAppareils {};

TEST_F(SaisieOuverte, UneEntreeSaisieSousLAncienCodeVaAuProduitQuiLeTenait)
{
    const QString ancien = QStringLiteral("6100200300"), nouveau = QStringLiteral("6100200777");
    sur("A");
    produitAuFormulaire("Savon", ancien, 12);
    if (HasFatalFailure()) return;
    passe();
    recevoir();
    SaisieMouvement saisie;
    auto* d = saisie.ouvrir(ancien);
    ASSERT_NE(d, nullptr);
    const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                           champsDe("action", "changer_barcode", "idm", idm, "ancien", ancien, "nouveau", nouveau)));
    ASSERT_TRUE(r.succes()) << r.message().toStdString();
    recevoir();
    ASSERT_EQ(stockDe(ancien), std::nullopt);
    EXPECT_EQ(SaisieMouvement::enregistrer(d, "Entree", "5"), "✅ Quantité ajoutée avec succès !");
    saisie.fermer();
    verifier(nouveau, 17, "A après son entrée");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0);
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 17);
}
}
