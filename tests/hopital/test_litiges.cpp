// The balances left at discharge: what is still owed, a payment with its receipt, and the
// administrator's deletion.
#include "hopital/litiges_hopital.h"
#include "outils_hopital.h"
#include <QLineEdit>

using namespace zolt;
using namespace zolt::test;

namespace {

// Three closed stays, of which one counts: a balance of 300 in this branch, an overpaid stay, and
// a balance in another branch.
class Litiges : public HopitalTest {
protected:
    void SetUp() override
    {
        HopitalTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(16, 0, 0)));
        prefs().setString("devise", "USD");
        patient("P1", "Kabila", "Jean");
        patient("P2", "Tshala", "Rose");
        litige("BS1", "P1", "UH1", 500, 200);
        litige("BS2", "P2", "UH2", 100, 150);    // overpaid: owes nothing
        litige("BS3", "P2", "UH3", 80, 0, "S2"); // another branch
    }
    // Seeds a closed stay. The patient's name follows the key: P1 gives Kabila Jean, another key
    // gives Tshala Rose.
    static void litige(const QString& iu, const QString& patient, const QString& sejour, double montant, double paye, const QString& suc = "S1")
    {
        bdd().insert("litigeHopital", {{"iu", iu}, {"idpatient", patient}, {"iu_hospital", sejour}, {"montant", montant}, {"paye", paye},
                                       {"patient", patient == "P1" ? "Kabila Jean" : "Tshala Rose"}, {"idm", "M1"}, {"id_suc", suc},
                                       {"status", "0"}, {"telephone", "0990000000"}});
        // An amount already paid gets a receipt of the same value, so the stay's paid figure
        // agrees with the sum of its receipts before a test adds a payment.
        if (paye > 0)
            bdd().insert("ventes", {{"id_produit", sejour}, {"pv", paye}, {"status", "0"}, {"idm", "M1"}, {"id_suc", suc},
                                    {"id_categorie", " HOSPITALISATION"}, {"nature", "HOSPITALISATION"}});
    }
};

TEST_F(Litiges, OnlyPositiveBalancesAreListedAndCounted)
{
    // 500 less 200. The overpaid stay is left out and not set against the others, which would give
    // 250, and the 80 of branch S2 is not added.
    EXPECT_DOUBLE_EQ(hopital::totalDu(), 300);
    auto* e = ouvrir<LitigeHopitalScreen>(1366);
    EXPECT_EQ(titres(e), QStringList{"Kabila Jean"});
    EXPECT_TRUE(trouver<QLabel>(e, "titreLitiges")->text().contains("300.00USD"));
    EXPECT_TRUE(e->cartes().first()->sousTitre()->text().contains("Solde : 300.00USD"));
    // The stay's key is searched too, whatever its case.
    saisir(e, "recherche", "uh1");
    EXPECT_EQ(titres(e).size(), 1);
    saisir(e, "recherche", "zzz");
    EXPECT_TRUE(titres(e).isEmpty());
    EXPECT_TRUE(trouver<QLabel>(e, "aucunLitige")->isVisible());
    capture(e, "litiges_1366");
}

TEST_F(Litiges, APaymentRaisesTheStaysPaidTotalAndHandsTheReceiptOver)
{
    QString erreur;
    // A payment of 0 is refused with a message and an empty result. The dialog below still
    // proposes 300.00, so the balance has not moved.
    EXPECT_TRUE(hopital::payerLitige(ligne("SELECT * FROM litigeHopital WHERE iu = 'BS1'"), 0, &erreur).isEmpty());
    EXPECT_EQ(erreur, "Veuillez remplir tous les champs.");
    auto* e = ouvrir<LitigeHopitalScreen>(1366);
    actionCarte(e, "Kabila Jean", "payer");
    QDialog* d = dialogueOuvert("DialoguePayerLitige");
    ASSERT_NE(d, nullptr);
    // The field opens with the whole remaining balance; the test then pays a part of it.
    EXPECT_EQ(trouver<QLineEdit>(d, "montant")->text(), "300.00");
    saisir(d, "montant", "120");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
    const QVariantMap l = ligne("SELECT * FROM litigeHopital WHERE iu = 'BS1'");
    // The 200 already paid plus 120. The patient's own figure must reach the same 320.
    EXPECT_DOUBLE_EQ(l.value("paye").toDouble(), 320);
    EXPECT_DOUBLE_EQ(ligne("SELECT total_paye_hospit FROM patients WHERE iu = 'P1'").value("total_paye_hospit").toDouble(), 320);
    // The receipt's number comes from the clock, held at 16:00:00 by SetUp.
    const QVariantMap v = ligne("SELECT * FROM ventes WHERE facture = 'FS20261218160000'");
    // The leading blank is part of the stored category, as in the seeded receipts, and the
    // comparison is exact.
    EXPECT_EQ(v.value("id_categorie").toString(), " HOSPITALISATION");
    EXPECT_EQ(v.value("client").toString(), "Kabila Jean");
    EXPECT_EQ(prefs().getString("iup").value_or(""), "P1");
    // 500 less 320. The list screen is still alive behind the receipt screen, and its total must
    // have followed the payment.
    EXPECT_DOUBLE_EQ(e->total(), 180);
}

TEST_F(Litiges, OnlyTheAdministratorDeletesABalance)
{
    // The cashier goes first: the refusal must leave the balance listed for the administrator's
    // round.
    for (const char* role : {"Caissier", "Admin"}) {
        prefs().setString("role", role);
        auto* e = ouvrir<LitigeHopitalScreen>(1366);
        actionCarte(e, "Kabila Jean", "supprimer");
        QDialog* d = dialogueOuvert("DialogueSupprimerLitige");
        ASSERT_NE(d, nullptr);
        cliquer(d, "accepter");
        if (QString(role) == "Admin")
            EXPECT_TRUE(attendreQue([&] { return titres(e).isEmpty(); }));
        else
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Vous n'êtes pas autorisé à supprimer. Seul Administrateur a cette possibilité."); }));
    }
    // The deletion marks the row and keeps it in the table.
    EXPECT_EQ(ligne("SELECT status FROM litigeHopital WHERE iu = 'BS1'").value("status").toInt(), 1);
}
}

namespace {
TEST_F(Litiges, TheExitVoucherStatesTheStaysFiguresInTheDocumentsCurrency)
{
    prefs().setString("entreprise", "Clinique Espoir");
    // Gives a balance of 1000, and an exit date different from the clock's day, so the voucher's
    // date can be traced to the row.
    bdd().update("litigeHopital", {{"montant", 1500.0}, {"paye", 500.0}, {"date_debut", "2026-12-01"}, {"date_sortie", "2026-12-10"}}, "iu = 'BS1'");
    struct Cas { const char* devise; const char* convertir; const char* taux; const char* zolt; QStringList attendus; bool pied; };
    // With a rate of 2000 the 1500 become 3000000 and the balance of 1000 becomes 2000000. A
    // negative rate is not applied and the amounts stay in USD. The totals take one decimal and
    // the balance two, and the footer appears when "zolt" is "oui".
    const std::vector<Cas> cas = {
        {"FC", "non", "", "oui", {"Total Facture : 1500.0 FC", "Total payé : 500.0 FC", "Solde : 1000.00 FC"}, true},
        {"USD", "oui", "2000", "non", {"Total Facture : 3000000.0 FC", "Solde : 2000000.00 FC"}, false},
        {"USD", "oui", "-3", "non", {"Total Facture : 1500.0 USD"}, false},
    };
    for (const auto& c : cas) {
        prefs().setString("devise", c.devise);
        prefs().setString("convertir_enfc", c.convertir);
        prefs().setString("taux", c.taux);
        prefs().setString("zolt", c.zolt);
        const QString t = texteDePdf(hopital::bonDeSortie("P1", "UH1", "BS1", Horloge::maintenant()));
        EXPECT_TRUE(t.contains("Bon de Sortie"));
        EXPECT_TRUE(t.contains("Patient (e) : Kabila Jean"));
        // The row's date, not the 18 December passed as the last argument.
        EXPECT_TRUE(t.contains("Date de Sortie : 2026-12-10"));
        for (const auto& a : c.attendus) EXPECT_TRUE(t.contains(a)) << a.toStdString() << "\n" << t.toStdString();
        EXPECT_EQ(t.contains("Application: ZOLT"), c.pied);
    }
    // The patient and the stay are valid here; the unknown key of the closed stay is enough to
    // make it throw.
    EXPECT_THROW(hopital::bonDeSortie("P1", "UH1", "inconnu", Horloge::maintenant()), std::runtime_error);
}
}
