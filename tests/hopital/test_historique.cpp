// The consultations history: the branch's live rows newest first, today's paid total, the row
// key search and the administrator's deletion.
#include "hopital/historique_consultations.h"
#include "outils_hopital.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class Historique : public HopitalTest {
protected:
    // The key also serves as first name, so a card can be found by a title such as "Kabila K1". By
    // default the row is live and in the current branch.
    static void consultation(const QString& iu, const QString& jour, double cout, double paye, const QString& suc = "S1", const QString& status = "0")
    {
        bdd().insert("consultations", {{"iu", iu}, {"nom", "Kabila"}, {"prenom", iu}, {"date_consultation", jour}, {"cout_consultation", cout},
                                       {"montant_paye", paye}, {"idm", "M1"}, {"id_suc", suc}, {"status", status}, {"medecin", "Dr Lumbala"}});
    }
};

TEST_F(Historique, ListsNewestFirstWithTodaysPaidTotalAndSearchesByKey)
{
    // Fixes which day counts as today for the total.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(12, 0)));
    consultation("20261217080000AB", "2026-12-17", 5000, 5000);
    consultation("20261218090000CD", "2026-12-18", 5000, 2000);
    consultation("20261218100000EF", "2026-12-18", 300, 300.5);
    consultation("X-ailleurs", "2026-12-18", 900, 900, "S2");
    consultation("X-efface", "2026-12-18", 900, 900, "S1", "1");
    auto* e = ouvrir<HistoriqueConsulationsScreen>(1366);
    // 2000 and 300.5, the amounts paid on the 18th. The 5000 of the day before, the 900 of branch
    // S2 and the 900 of the deleted row stay out; costs play no part.
    EXPECT_DOUBLE_EQ(e->totalDuJour(), 2300.5);
    EXPECT_EQ(trouver<QLabel>(e, "titreHistorique")->text(), "Consultations\nTotal : 2300.50");
    QStringList cles;
    for (auto* c : e->cartes()) cles << c->property("iu").toString();
    // The reverse of the order of insertion. Two rows share the 18th, and the later key comes
    // first.
    EXPECT_EQ(cles, QStringList({"20261218100000EF", "20261218090000CD", "20261217080000AB"}));
    // The second card is the one with 2000 paid of 5000, which leaves 3000.
    EXPECT_TRUE(e->cartes().at(1)->sousTitre()->text().contains("Reste : 3000.00"));
    struct Cas { const char* texte; int n; };
    // The search ignores case, so "cd" finds the key ending in CD. It looks at the key and not at
    // the name, so "kabila" finds nothing, and an empty text brings the three rows back.
    for (const auto& c : std::vector<Cas>{{"cd", 1}, {"20261218", 2}, {"kabila", 0}, {"", 3}}) {
        saisir(e, "recherche", c.texte);
        EXPECT_EQ(e->cartes().size(), c.n) << c.texte;
    }
    capture(e, "historique_1366");
}

TEST_F(Historique, OnlyAnAdministratorDeletesAndTheTotalFollows)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(12, 0)));
    consultation("K1", "2026-12-18", 100, 100);
    // The role is compared with its exact case, so "admin" is refused. That round comes first
    // because it must leave K1 in place for the second one.
    for (const char* role : {"admin", "Admin"}) {
        prefs().setString("role", role);
        auto* e = ouvrir<HistoriqueConsulationsScreen>(1366);
        // The entry and the confirmation are offered to both roles; the refusal comes after
        // "accepter".
        actionCarte(e, "Kabila K1", "supprimer");
        QDialog* d = dialogueOuvert("DialogueSupprimerConsultation");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Confirmer l'action");
        cliquer(d, "accepter");
        if (QString(role) == "Admin") {
            ASSERT_TRUE(attendreQue([&] { return e->cartes().isEmpty(); }));
            EXPECT_DOUBLE_EQ(e->totalDuJour(), 0);
        } else {
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Impossible de supprimer. Seul un utilisateur avec le rôle Admin peut supprimer"); }));
            EXPECT_EQ(e->cartes().size(), 1);
        }
    }
    // The row is still there after the deletion, marked by its status.
    EXPECT_EQ(ligne("SELECT status, etat FROM consultations").value("status").toString(), "1");
}
}
