// What a count's own minute holds. Two devices of a shop (A, B) and the demo server hold « Savon »;
// a row carries its minute only (a sale its day and « HH:mm », a deletion « yyyy-MM-dd à HH:mm »),
// and the server reads another device's row of the count's minute as made before the count. What
// the counting device does in that minute after its count (a sale, an entry, the deletion of a sale
// the count held live) is its own knowledge: it names the row in the count's record, and every
// device and the server end at the count plus what came after it, whichever reaches the server
// first. A count received from another device is never changed by this device's rows.
#include "boutique_appareils.h"
#include "inventaire/inventaire_service.h"
#include "saisie_mouvement.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <cctype>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace minute_du_compte {

class MinuteDuCompte : public CompteDUnProduit {
protected:
    MinuteDuCompte() : CompteDUnProduit(QStringLiteral("6100200555")) {}

    // The server holds « Savon » at `qte`, and A and B have received it.
    void savonSurLesDeux(double qte) { BoutiqueAppareils::savonSurLesDeux(bc, QStringLiteral("PR-SAVON-MINUTE"), qte); }
    // B counts 15 at 10:13 against the 20 it holds, validates and sends it; the server reads A's
    // sales sent before as made before the count and holds 15.
    void bCompteQuinzeSurVingt()
    {
        sur("B");
        a(10, 13);
        ASSERT_NO_FATAL_FAILURE(sauver(15, 20));
        a(10, 13, 30);
        ASSERT_NO_FATAL_FAILURE(valider());
        passe();
        ASSERT_DOUBLE_EQ(figureDuServeur(bc), 15) << "le compte de 15, la vente de A dedans";
    }
    // An entry of 1 at the entry screen, which sends it at once and lays the answer's figure.
    void entreeDeUnEnvoyee()
    {
        SaisieMouvement saisie;
        EXPECT_EQ(saisie.enregistrer(bc, "Entree", "1"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
        ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    }
    QVariantMap mouvementDuCompte()
    {
        return bdd().db().query("SELECT etat, releve_compte FROM entre_sorties WHERE barcode = ? AND operation = 'Inventaire'", {bc}).value(0);
    }
    // The day's end on every device and the server, for this case's product.
    void partout(double attendu)
    {
        BoutiqueAppareils::partout(bc, attendu);
    }
};

std::string nomDeCas(const char* nom)
{
    std::string n = nom;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// A holds 20 and counts 14 at 10:13:41 (six gone that the journal does not know). In the count's
// own minute, at 10:13:51, A sells 2 or types an entry of 5, before or after validating the count.
// The shelf then holds 12, or 19. After the validation the count has already gone up once (or not
// yet); the sale and the count's new record reach the server in one pass, or the count's record
// first (the sales' upload refused once). A sale whose line was in the till's cart when the count
// was saved was already out of the stock the count was made against (the page showed 18): the
// shelf holds 14 once the cart closes.
enum class Ligne { Vente, Entree };
struct CasLigne {
    const char* nom;
    Ligne ligne;
    bool apresValidation;
    bool compteEnvoyeAvant;
    bool compteDAbord;
    double attendu;
    // The sale's line was in the till's cart, not sold yet, when the count was saved.
    bool panierOuvertAuCompte = false;
};
void PrintTo(const CasLigne& c, std::ostream* os) { *os << c.nom; }

const CasLigne lignes[] = {
    {"vente apres la validation", Ligne::Vente, true, false, false, 12},
    {"vente apres la validation, le compte deja envoye", Ligne::Vente, true, true, false, 12},
    {"vente apres la validation, le compte deja envoye, son releve arrive avant la vente", Ligne::Vente, true, true, true, 12},
    {"vente apres la validation, le releve arrive avant la vente", Ligne::Vente, true, false, true, 12},
    {"vente avant la validation", Ligne::Vente, false, false, false, 12},
    {"entree apres la validation, le compte deja envoye", Ligne::Entree, true, true, false, 19},
    {"entree avant la validation", Ligne::Entree, false, false, false, 19},
    {"vente du panier ouvert au compte, fermee apres la validation", Ligne::Vente, true, true, false, 14, true},
    {"vente du panier ouvert au compte, fermee avant la validation", Ligne::Vente, false, false, false, 14, true},
};

class LigneDansLaMinute : public MinuteDuCompte, public ::testing::WithParamInterface<CasLigne> {};

TEST_P(LigneDansLaMinute, LaLigneFaiteApresLeCompteEstAuDessus)
{
    const CasLigne& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    sur("A");
    std::optional<QVariantMap> produit;
    if (c.panierOuvertAuCompte) {
        a(10, 13, 30);
        produit = CaisseService::produitParCode(bc, idm, idsuc);
        ASSERT_TRUE(produit.has_value());
        CaisseService::ajouterLocal(*produit, 2);
    }
    a(10, 13, 41);
    ASSERT_NO_FATAL_FAILURE(sauver(14, c.panierOuvertAuCompte ? 18 : 20));
    if (c.apresValidation) {
        a(10, 13, 45);
        ASSERT_NO_FATAL_FAILURE(valider());
        if (c.compteEnvoyeAvant) {
            passe();
            if (!c.panierOuvertAuCompte) ASSERT_DOUBLE_EQ(figureDuServeur(bc), 14) << "le serveur a reçu le compte";
        }
    }
    a(10, 13, 51);
    if (c.panierOuvertAuCompte) {
        encaisserLePanier();
    } else if (c.ligne == Ligne::Vente) {
        vendreALaCaisse(bc, 2);
    } else {
        SaisieMouvement saisie;
        ASSERT_EQ(saisie.enregistrer(bc, "Entree", "5"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
    }
    if (c.apresValidation && c.ligne == Ligne::Vente && !c.panierOuvertAuCompte)
        EXPECT_EQ(mouvementDuCompte().value("etat").toString(), "no") << "le compte remonte avec la vente de sa minute";
    if (!c.apresValidation) {
        a(10, 13, 55);
        ASSERT_NO_FATAL_FAILURE(valider());
    }
    if (c.compteDAbord) {
        demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_ventes", {demo::Panne::Type::StatutErreur});
        passe();
        ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE barcode = ? AND etat = 'no'", {bc}).toInt(), 1)
            << "la vente attend, le compte est parti";
    }
    partout(c.attendu);
}

INSTANTIATE_TEST_SUITE_P(Lignes, LigneDansLaMinute, ::testing::ValuesIn(lignes),
                         [](const ::testing::TestParamInfo<CasLigne>& i) { return nomDeCas(i.param.nom); });

// B sells 3 of 20 at 10:00 and sends; A receives it, or A made it itself. A counts 16 at 10:13:41
// (one gone), the sale live in what it holds; in the same minute, at 10:13:50, A deletes the sale
// (the history writes « 2026-12-15 à 10:13 »), before or after validating. The count saw the
// three gone; their return is on top: 19.
struct CasSuppression {
    const char* nom;
    const char* vendeur;
    bool apresValidation;
    bool compteEnvoyeAvant;
};
void PrintTo(const CasSuppression& c, std::ostream* os) { *os << c.nom; }

const CasSuppression suppressions[] = {
    {"vente de B supprimee par A avant la validation", "B", false, false},
    {"vente de A supprimee par A avant la validation", "A", false, false},
    {"vente de B supprimee par A apres la validation", "B", true, false},
    {"vente de B supprimee par A apres la validation, le compte deja envoye", "B", true, true},
};

class SuppressionDansLaMinute : public MinuteDuCompte, public ::testing::WithParamInterface<CasSuppression> {};

TEST_P(SuppressionDansLaMinute, LaVenteTenueSupprimeeApresLeCompteRendSurLeCompte)
{
    const CasSuppression& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    a(10, 0);
    sur(QString::fromLatin1(c.vendeur));
    vendreALaCaisse(bc, 3);
    passe();
    sur("A");
    recevoir();
    verifier(bc, 17, "A tient la vente");
    a(10, 13, 41);
    ASSERT_NO_FATAL_FAILURE(sauver(16, 17));
    if (c.apresValidation) {
        a(10, 13, 45);
        ASSERT_NO_FATAL_FAILURE(valider());
        if (c.compteEnvoyeAvant) passe();
    }
    a(10, 13, 50);
    supprimerVente(bc, 3);
    if (!c.apresValidation) {
        a(10, 13, 55);
        ASSERT_NO_FATAL_FAILURE(valider());
    }
    partout(19);
}

INSTANTIATE_TEST_SUITE_P(Suppressions, SuppressionDansLaMinute, ::testing::ValuesIn(suppressions),
                         [](const ::testing::TestParamInfo<CasSuppression>& i) { return nomDeCas(i.param.nom); });

// A sale A had already deleted when it counted stays out of the count, whatever the minute its
// deletion is read at: A sells 3 of 20 at 10:13:05 and deletes it at 10:13:20, counts 19 at 10:13:41.
TEST_F(MinuteDuCompte, UneVenteDejaSupprimeeAuCompteResteDedans)
{
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    sur("A");
    a(10, 13, 5);
    vendreALaCaisse(bc, 3);
    a(10, 13, 20);
    supprimerVente(bc, 3);
    a(10, 13, 41);
    ASSERT_NO_FATAL_FAILURE(sauver(19, 20));
    const QJsonObject releve =
        QJsonDocument::fromJson(bdd().db().scalaire("SELECT releve FROM inventaire_lignes WHERE barcode = ?", {bc}).toString().toUtf8()).object();
    EXPECT_EQ(releve.value("supprimees").toArray().size(), 1) << "la ligne nomme la vente tenue déjà supprimée";
    a(10, 13, 45);
    ASSERT_NO_FATAL_FAILURE(valider());
    partout(19);
}

// A sells 3 of 20 at 10:00 and sends, counts 16 at 10:13:41 (one gone), the sale live, deletes it
// in the count's minute at 10:13:50 and sends the deletion. B changes the product's code at its form
// and sends it; A, not told, imports from the dashboard, its products' page refused once, then again:
// the import writes the server's copy of the deleted sale, under the new code, over A's own. The
// deletion is still the one A made after its count: once A validates, its return is on top, 19.
TEST_F(MinuteDuCompte, UneSuppressionRevenueParLImportResteFaiteApresLeCompte)
{
    const QString nouveau = QStringLiteral("6100200557");
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    sur("A");
    a(10, 0);
    vendreALaCaisse(bc, 3);
    passe();
    a(10, 13, 41);
    ASSERT_NO_FATAL_FAILURE(sauver(16, 17));
    a(10, 13, 50);
    supprimerVente(bc, 3);
    passe();
    sur("B");
    a(10, 20);
    ASSERT_TRUE(changerCodeAuFormulaire(bc, nouveau));
    passe();
    sur("A");
    a(10, 25);
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_produits", {demo::Panne::Type::StatutErreur, 0, 0, {}, 50});
    EXPECT_FALSE(importer());
    demo::viderPannes(serveur());
    ASSERT_TRUE(importer());
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes v JOIN copies_recues r ON r.tbl = 'ventes' AND r.id = v.id "
                                  "WHERE v.barcode = ? AND CAST(v.status AS TEXT) = '1'",
                                  {nouveau})
                  .toInt(),
              1)
        << "A tient sa suppression telle que le serveur la lui a rendue";
    a(10, 30);
    ASSERT_NO_FATAL_FAILURE(valider());
    BoutiqueAppareils::partout(nouveau, 19);
}

// B counts 14 of 20 at 10:13:41, validates and sends; A receives the count, then sells 2 in its
// minute, at 10:13:51. A's copy of B's count is the server's: it stays as received and never goes
// up. A sale of another till in the count's minute is read as made before the count, in it: 14.
TEST_F(MinuteDuCompte, UnCompteRecuNeChangePasAvecLesLignesDeSaMinute)
{
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    a(10, 13, 41);
    sur("B");
    ASSERT_NO_FATAL_FAILURE(sauver(14, 20));
    a(10, 13, 45);
    ASSERT_NO_FATAL_FAILURE(valider());
    passe();
    sur("A");
    recevoir();
    const QVariantMap recu = mouvementDuCompte();
    ASSERT_EQ(recu.value("etat").toString(), "ok") << "A a reçu le compte de B";
    a(10, 13, 51);
    vendreALaCaisse(bc, 2);
    EXPECT_EQ(mouvementDuCompte(), recu) << "le compte reçu reste tel que reçu";
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM comptes_ici").toInt(), 0);
    partout(14);
}
// A sells 2 of 20 at 10:05 and sends them; B, not told, counts 15 at 10:13 against its 20 (a gap of
// −5) and sends it: the server, which reads A's sale as made before the count, stores the count at
// −3 and holds 15. A's entry of 1 at 10:20 gets the server's figure, 16, which counts B's count,
// before A holds the count itself. B's « Exporter » then sends its count again with its own gap: the
// server gives it back its −3, the same state under a new number. A's « Recalage du stock » brings
// the count: its figure already counted it, so it counts once: 16.
TEST_F(MinuteDuCompte, UnCompteRenvoyeSansChangementCompteUneFoisSurLAppareilQuiTenaitSaFigure)
{
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    sur("A");
    a(10, 5);
    vendreALaCaisse(bc, 2);
    passe();
    ASSERT_NO_FATAL_FAILURE(bCompteQuinzeSurVingt());
    sur("A");
    a(10, 20);
    ASSERT_NO_FATAL_FAILURE(entreeDeUnEnvoyee());
    ASSERT_EQ(stockDe(bc), std::optional<double>(16)) << "la figure de la réponse, qui compte le compte de B";
    ASSERT_TRUE(mouvementDuCompte().isEmpty()) << "A tient déjà le compte de B";
    sur("B");
    a(10, 25);
    attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 16);
    sur("A");
    ASSERT_TRUE(attendre(StockReconciliationService::reconcilier())) << StockReconciliationService::raisonReport().toStdString();
    ASSERT_FALSE(mouvementDuCompte().isEmpty()) << "le recalage n'a pas apporté le compte de B";
    verifier(bc, 16, "A après son recalage");
    partout(16);
}

// A sells 2 of 20 at 10:05 and sends them, and sells 1 more at 10:06, not sent yet. B, not told,
// counts 15 at 10:13 against its 20 (a gap of −5) and sends it: the server reads A's sale as made
// before the count and stores the count at −3. B's entry of 1 at 10:20 gets the server's figure, 16,
// which counts the count at −3 while B holds it at −5. A's sale of 1 then goes up: made before the
// count too, the server works the count through again, −2, and holds 16. The server changes the
// code; B's « Recalage du stock » brings A's sales and the count's new state under the new code:
// the figure B laid counted the count at −3, not at B's −5, so the change counts from −3: 16.
TEST_F(MinuteDuCompte, UnCompteRetravailleDeuxFoisCompteDepuisLEtatQueLaFigureComptait)
{
    const QString nouveau = QStringLiteral("6100200556");
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    sur("A");
    a(10, 5);
    vendreALaCaisse(bc, 2);
    passe();
    a(10, 6);
    vendreALaCaisse(bc, 1);
    ASSERT_NO_FATAL_FAILURE(bCompteQuinzeSurVingt());
    a(10, 20);
    ASSERT_NO_FATAL_FAILURE(entreeDeUnEnvoyee());
    ASSERT_EQ(stockDe(bc), std::optional<double>(16)) << "la figure de la réponse, qui compte le compte à −3";
    ASSERT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM entre_sorties WHERE barcode = ? AND operation = 'Inventaire'", {bc}).toDouble(), -5)
        << "B tient son compte à son propre écart";
    sur("A");
    a(10, 21);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 16) << "la vente de 10:06 est dans le compte";
    const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                           champsDe("action", "changer_barcode", "idm", idm, "ancien", bc, "nouveau", nouveau)));
    ASSERT_TRUE(r.succes()) << r.message().toStdString();
    sur("B");
    ASSERT_TRUE(attendre(StockReconciliationService::reconcilier())) << StockReconciliationService::raisonReport().toStdString();
    verifier(nouveau, 16, "B après son recalage");
    BoutiqueAppareils::partout(nouveau, 16);
}

// A sells 1 of 20 at 10:05 and C 1 at 10:06, neither sent. B counts 15 at 10:13 against its 20 (a
// gap of −5) and sends it. A's sale goes up: made before the count, the server works the count
// through again (−4), and A lays the answer's figure, 15, which counts the count at −4 while A does
// not hold it. Two changes of the count follow in two uploads: C's sale goes up (−3), then B sells 2
// in the count's own minute, which sends the count again with its record naming the sale. A's
// « Recalage du stock » brings the count for the first time: its figure counted the count two
// states back, at −4, so the count's latest state counts from that one: 13.
TEST_F(MinuteDuCompte, UnCompteChangeDeuxFoisApresLaFigureCompteDepuisLEtatQuElleComptait)
{
    ASSERT_NO_FATAL_FAILURE(savonSurLesDeux(20));
    sur("C");
    recevoir();
    ASSERT_EQ(stockDe(bc), std::optional<double>(20)) << "C tient le produit";
    sur("A");
    a(10, 5);
    vendreALaCaisse(bc, 1);
    sur("C");
    a(10, 6);
    vendreALaCaisse(bc, 1);
    ASSERT_NO_FATAL_FAILURE(bCompteQuinzeSurVingt());
    sur("A");
    a(10, 13, 35);
    passe();
    ASSERT_EQ(stockDe(bc), std::optional<double>(15)) << "la figure de la réponse, qui compte le compte à −4";
    ASSERT_TRUE(mouvementDuCompte().isEmpty()) << "A ne tient pas le compte de B";
    sur("C");
    a(10, 13, 40);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 15) << "la vente de C est dans le compte";
    sur("B");
    a(10, 13, 50);
    vendreALaCaisse(bc, 2);
    ASSERT_EQ(mouvementDuCompte().value("etat").toString(), "no") << "le compte remonte avec la vente de sa minute";
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 13);
    sur("A");
    ASSERT_TRUE(attendre(StockReconciliationService::reconcilier())) << StockReconciliationService::raisonReport().toStdString();
    ASSERT_FALSE(mouvementDuCompte().isEmpty()) << "le recalage n'a pas apporté le compte de B";
    verifier(bc, 13, "A après son recalage");
    partout(13);
}
}
