// The patient search by the first letters of a name, bounded and per branch, and the history
// read a page at a time: what keeps each keystroke and each opening fast on a large branch.
#include "hopital/historique_consultations.h"
#include "hopital/patients_screen.h"
#include "outils_hopital.h"
#include "pilotage_ecrans.h"
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
class Recherche : public HopitalTest {};

// Rows keep the order the search gave them, so comparing this list with an expected one checks the
// sort as well as the matches.
QStringList noms(const Lignes& l)
{
    QStringList n;
    for (const auto& p : l) n << p.value("nom").toString() + " " + p.value("prenom").toString();
    return n;
}
}

TEST_F(Recherche, UnPatientSeTrouveParLeDebutDeSonNomOuPrenomDansSaSuccursale)
{
    patient("P1", "KABILA", "Jean");
    patient("P2", "Mukendi", "Kabedi");
    patient("P3", "Tshala", "Rose");
    patient("P4", "Kabongo", "Paul", "S2");
    // P5 would match "ka" and sits in S1, but it carries status 1. Its absence from the expected
    // lists shows that such rows are left out, as P4 shows for another branch.
    bdd().insert("patients", {{"iu", "P5"}, {"nom", "Kabuya"}, {"prenom", "Eve"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}});
    struct Cas {
        const char* texte;
        QStringList attendus;
    };
    // "ka" reaches Mukendi through the first name Kabedi, " KAB " must be trimmed and compared
    // without regard to case, and an empty text lists the branch's three remaining patients.
    const std::vector<Cas> cas{{"ka", {"KABILA Jean", "Mukendi Kabedi"}},
                               {" KAB ", {"KABILA Jean", "Mukendi Kabedi"}},
                               {"kabi", {"KABILA Jean"}},
                               // The middle of a name is not a beginning.
                               {"abi", {}},
                               {"ros", {"Tshala Rose"}},
                               {"", {"KABILA Jean", "Mukendi Kabedi", "Tshala Rose"}}};
    for (const auto& c : cas) EXPECT_EQ(noms(PatientsScreen::rechercher("M1", "S1", c.texte)), c.attendus) << c.texte;
}

TEST_F(Recherche, LaRechercheRendAuPlusCentPatients)
{
    bdd().transaction([](Transaction& t) {
        // The number is padded to three digits so that text order equals numeric order. Without it
        // "Nom10" would sort before "Nom2" and the hundredth row would not be Nom099.
        for (int i = 0; i < 130; ++i)
            t.insert("patients", {{"iu", QString("P%1").arg(i)}, {"nom", QString("Nom%1").arg(i, 3, 10, QChar('0'))}, {"prenom", "X"},
                                  {"idm", "M1"}, {"id_suc", "S1"}});
    });
    const Lignes l = PatientsScreen::rechercher("M1", "S1", "n");
    ASSERT_EQ(l.size(), PatientsScreen::limiteRecherche);
    EXPECT_EQ(l.first().value("nom"), "Nom000");
    EXPECT_EQ(l.last().value("nom"), "Nom099");
    // Nom120 to Nom129 lie beyond the first hundred rows, so finding all ten shows that the limit
    // applies after the filter.
    EXPECT_EQ(PatientsScreen::rechercher("M1", "S1", "nom12").size(), 10);
}

TEST_F(Recherche, LHistoriqueSeLitParPagesEtAfficherPlusLitLaSuivante)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(12, 0)));
    // Thirty rows more than a page leave the second page partly filled, which is what hides the
    // button at the end.
    const int n = HistoriqueConsulationsScreen::taillePage + 30;
    bdd().transaction([n](Transaction& t) {
        // Odd numbers fall on the 18th and even ones on the 17th, so n / 2 rows of 4.0 make the
        // day's total. Row n - 1 comes first only while n is even, and its unpadded key below
        // needs n above 100.
        for (int i = 0; i < n; ++i)
            t.insert("consultations", {{"iu", QString("K%1").arg(i, 3, 10, QChar('0'))}, {"nom", "Kabila"}, {"prenom", "J"},
                                       {"date_consultation", i % 2 ? "2026-12-18" : "2026-12-17"}, {"cout_consultation", 10.0},
                                       {"montant_paye", 4.0}, {"idm", "M1"}, {"id_suc", "S1"}});
    });
    // The sum covers the whole day in the database and not just the rows of a loaded page; the
    // screen's own total is held to the same figure after the second page.
    EXPECT_DOUBLE_EQ(HistoriqueConsulationsScreen::payeDuJour("M1", "S1", "2026-12-18"), 4.0 * (n / 2));
    auto* e = ouvrir<HistoriqueConsulationsScreen>(1366);
    ASSERT_EQ(e->cartes().size(), HistoriqueConsulationsScreen::taillePage);
    // Newest first.
    EXPECT_EQ(e->cartes().first()->property("iu").toString(), QString("K%1").arg(n - 1));
    auto* plus = trouver<QPushButton>(e, "afficherPlus");
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(attendreQue([plus] { return plus->isVisible(); }));
    cliquer(e, "afficherPlus");
    EXPECT_EQ(e->cartes().size(), n);
    EXPECT_EQ(e->cartes().last()->property("iu").toString(), "K000");
    // The last page was not full: nothing more to read.
    EXPECT_FALSE(plus->isVisible());
    EXPECT_DOUBLE_EQ(e->totalDuJour(), 4.0 * (n / 2));
}
