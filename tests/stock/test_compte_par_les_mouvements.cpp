// A count that goes up by the movements' own upload (the movement dialog's and the history's),
// which sends a device's waiting movements and nothing else. Two devices of a shop (A, B) and the
// demo server: the server weighs such a count as it weighs one of the background upload, whether
// the server holds no product of its code yet or the count comes again with a longer record.
#include "boutique_appareils.h"
#include "inventaire/inventaire_service.h"
#include "stock/outils_stock.h"
#include <QJsonArray>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace compte_par_les_mouvements {

class CompteParLesMouvements : public CompteDUnProduit {
protected:
    CompteParLesMouvements() : CompteDUnProduit(QStringLiteral("6100200777")) {}

    // The movement dialog's upload: this device's waiting movements, its sales and products left.
    void envoyerLesMouvements()
    {
        QString erreur;
        ASSERT_TRUE(attendre(envoyerMouvementsEnAttente(&erreur))) << erreur.toStdString();
        ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt(), 0) << "un mouvement attend encore";
    }
    QString etatDuCompte()
    {
        return bdd().db().scalaire("SELECT etat FROM entre_sorties WHERE barcode = ? AND operation = 'Inventaire'", {bc}).toString();
    }
};

// A makes « Savon » at its form with 20 (an entry waiting to go up), sells 3 at 10:05, not sent,
// and counts 15 at 10:10 against its 17 (a gap of −2, the sale inside it). Its movements go up by
// the movement dialog's road: the server holds no product of the code and keeps their effects
// aside. B, not told, makes a product of the same code at its form with 5 at 10:20, sends its
// entry the same way, then the product by the background upload. The shop's shelf holds the count
// plus B's entry on top: 20. The first product of the code is where the server can first weigh
// the count against the rows it holds, A's sale still on its way: 20 there and on B, and 20 once
// the sale comes.
TEST_F(CompteParLesMouvements, LePremierProduitDuCodePeseLeCompteGardeDeCote)
{
    sur("A");
    a(10, 0);
    ASSERT_NO_FATAL_FAILURE(produitAuFormulaire("Savon", bc, 20));
    a(10, 5);
    vendreALaCaisse(bc, 3);
    a(10, 10);
    ASSERT_NO_FATAL_FAILURE(sauver(15, 17));
    a(10, 10, 30);
    ASSERT_NO_FATAL_FAILURE(valider());
    ASSERT_NO_FATAL_FAILURE(envoyerLesMouvements());
    ASSERT_EQ(figureDuServeur(bc), -1) << "le serveur ne tient encore aucun produit du code";
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE barcode = ? AND etat = 'no'", {bc}).toInt(), 1) << "la vente attend";

    sur("B");
    a(10, 20);
    ASSERT_NO_FATAL_FAILURE(produitAuFormulaire("Savon", bc, 5));
    ASSERT_NO_FATAL_FAILURE(envoyerLesMouvements());
    ASSERT_EQ(figureDuServeur(bc), -1);
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 20) << "le compte de A pesé au premier produit du code";
    recevoir();
    verifier(bc, 20, "B après sa réception");

    partout(bc, 20);
    EXPECT_EQ(lignesDuServeur(bc), 1) << "une ligne du produit sur le serveur";
}

// B counts 15 of 20 at 10:13, validates and sends the count by the movement dialog's road. In the
// count's minute, at 10:13:50, B sells 2: the count's record names the sale as made after it and
// the count waits to go up again, which it does by the same road, before the sale. The sale is on
// top of the count: 13, on the server before and after the sale comes, and on both devices.
TEST_F(CompteParLesMouvements, LeCompteRenvoyeParLesMouvementsGardeLaVenteDeSaMinuteAuDessus)
{
    BoutiqueAppareils::savonSurLesDeux(bc, QStringLiteral("PR-SAVON-MOUVEMENTS"), 20);
    sur("B");
    a(10, 13);
    ASSERT_NO_FATAL_FAILURE(sauver(15, 20));
    a(10, 13, 30);
    ASSERT_NO_FATAL_FAILURE(valider());
    ASSERT_NO_FATAL_FAILURE(envoyerLesMouvements());
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 15);
    a(10, 13, 50);
    vendreALaCaisse(bc, 2);
    ASSERT_EQ(etatDuCompte(), "no") << "le compte remonte avec la vente de sa minute";
    ASSERT_NO_FATAL_FAILURE(envoyerLesMouvements());
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE barcode = ? AND etat = 'no'", {bc}).toInt(), 1) << "la vente attend";
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 13) << "la vente de la minute du compte au-dessus du compte";
    partout(bc, 13);
}

// A count's record sent again by either upload road: a copy naming a row made after the count
// since adds it to the stored record, and a copy of an older state, sent again afterwards, takes
// none of the stored names away.
struct RouteDuCompte {
    const char* nom;
    void (*envoyer)(demo::ServeurDemo&, const QString& idm, const QJsonObject& compte);
};
void PrintTo(const RouteDuCompte& r, std::ostream* os) { *os << r.nom; }

const RouteDuCompte routesDuCompte[] = {
    {"envoi_en_arriere_plan", [](demo::ServeurDemo& s, const QString& idm, const QJsonObject& c) { demo::stockerLignes(s, "entre_sorties", idm, {c}); }},
    {"envoi_des_mouvements", [](demo::ServeurDemo& s, const QString&, const QJsonObject& c) { demo::stock::enregistrerMouvement(s, c); }},
};

class CompteRenvoye : public CompteParLesMouvements, public ::testing::WithParamInterface<RouteDuCompte> {
protected:
    QJsonObject compteNommant(const QJsonArray& apres, const QJsonArray& supprimeesApres)
    {
        const QJsonObject releve{{"compte", 15}, {"moment", "2026-12-15 10:13:00"}, {"tenues", QJsonArray()}, {"apres", apres},
                                 {"supprimees_apres", supprimeesApres}};
        return {{"produit", "Savon"}, {"barcode", bc}, {"operation", "Inventaire"}, {"qte", -5}, {"status", "0"}, {"idm", idm},
                {"id_suc", idsuc}, {"date_operation", "2026-12-15 10:13:30"}, {"iu", "8-INV-RENVOYE"},
                {"releve_compte", QString::fromUtf8(QJsonDocument(releve).toJson(QJsonDocument::Compact))}};
    }
    // The names of one list of the count's record the server's store holds.
    QSet<QString> nomsStockes(const char* liste)
    {
        const auto l = demo::ligneStockee(serveur(), "entre_sorties", idm, "8-INV-RENVOYE");
        if (!l) return {{"aucun compte stocké"}};
        const QJsonValue brut = l->value("releve_compte");
        const QJsonObject r = brut.isObject() ? brut.toObject() : QJsonDocument::fromJson(brut.toString().toUtf8()).object();
        QSet<QString> noms;
        for (const auto& v : r.value(QLatin1String(liste)).toArray()) noms.insert(v.toString());
        return noms;
    }
};

TEST_P(CompteRenvoye, LeReleveStockeGardeLesLignesQuIlNomme)
{
    const auto envoyer = GetParam().envoyer;
    BoutiqueAppareils::savonSurLesDeux(bc, QStringLiteral("PR-SAVON-RENVOYE"), 20);
    envoyer(serveur(), idm, compteNommant({}, {}));
    envoyer(serveur(), idm, compteNommant({"8-V-1"}, {"8-V-0"}));
    EXPECT_EQ(nomsStockes("apres"), QSet<QString>{"8-V-1"});
    EXPECT_EQ(nomsStockes("supprimees_apres"), QSet<QString>{"8-V-0"});
    envoyer(serveur(), idm, compteNommant({}, {}));
    EXPECT_EQ(nomsStockes("apres"), QSet<QString>{"8-V-1"}) << "une copie plus ancienne n'ôte aucun nom";
    EXPECT_EQ(nomsStockes("supprimees_apres"), QSet<QString>{"8-V-0"});
    envoyer(serveur(), idm, compteNommant({"8-V-2"}, {}));
    EXPECT_EQ(nomsStockes("apres"), (QSet<QString>{"8-V-1", "8-V-2"}));
    EXPECT_EQ(nomsStockes("supprimees_apres"), QSet<QString>{"8-V-0"});
}

INSTANTIATE_TEST_SUITE_P(Routes, CompteRenvoye, ::testing::ValuesIn(routesDuCompte),
                         [](const ::testing::TestParamInfo<RouteDuCompte>& i) { return std::string(i.param.nom); });
}
