// Which stored lines fall in a period: both histories find the period through raw text bounds
// on the date and must keep exactly the lines whose date is a day of the period.
#include "components/navigateur.h"
#include "fixture.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"
#include "navigateur_de_test.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {
// The dates the devices and the server really write, and texts around the period's edges.
struct Cas {
    // The text is also stored as the product and invoice of its line, so a kept line can be
    // recognised in either history. The texts must stay distinct, since the tests compare sets.
    const char* date;
    // Whether the line belongs to 1-31 March 2026 and to the whole of 2026. Both false means that
    // neither period may show it.
    bool mars, annee;
};
// The hard cases are those where text order and calendar disagree. "2026-03" sorts between
// "2026-01-01" and "2026-12-31" yet names no day, so the year must drop it. "2026-03-31T18:45:00"
// sorts after "2026-03-31 23:59:59", because T follows the space, yet March must keep it.
const Cas cas[] = {
    {"2026-02-28 23:59:59", false, true},  {"2026-03-01", true, true},           {"2026-03-01 00:00:00", true, true},
    {"2026-03-31", true, true},            {"2026-03-31 23:59:59", true, true},  {"2026-03-31T18:45:00", true, true},
    {"2026-03-31T23:59:59.999Z", true, true}, {"2026-04-01", false, true},       {"2026-04-01 00:00:00", false, true},
    {"2026-3-15", false, false},           {"2026-03", false, false},            {"15/03/2026", false, false},
    {"2026-12-31 23:59:59", false, true},  {"2027-01-01", false, false},         {"2025-12-31 23:59:59", false, false},
    {"", false, false},
};

class Periode : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("role", "Admin");
        nav = navigateurAffiche();
        for (const Cas& c : cas)
            bdd().insert("ventes", {{"produit", QString::fromLatin1(c.date)}, {"qte", 1}, {"pv", 10}, {"tot_pv", 10}, {"devise", "FC"},
                                    {"facture", QString::fromLatin1(c.date)}, {"client", "Kabila"}, {"idm", "M1"}, {"id_suc", "S1"},
                                    {"status", "0"}, {"date_operation", QString::fromLatin1(c.date)}});
        // Another merchant's and a deleted line of the period stay out.
        bdd().insert("ventes", {{"produit", "autre"}, {"facture", "autre"}, {"idm", "M2"}, {"status", "0"}, {"date_operation", "2026-03-10"}});
        // Its date lies inside both periods, so the status alone can keep it out.
        bdd().insert("ventes", {{"produit", "supprimee"}, {"facture", "supprimee"}, {"idm", "M1"}, {"status", "1"}, {"date_operation", "2026-03-10"}});
    }
    void TearDown() override
    {
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // The pointer to member picks the column to read, &Cas::mars or &Cas::annee, so one function
    // serves both periods.
    static QSet<QString> attendues(bool Cas::*periode)
    {
        QSet<QString> r;
        for (const Cas& c : cas)
            if (c.*periode) r.insert(QString::fromLatin1(c.date));
        return r;
    }
    std::unique_ptr<Navigateur> nav;
};
}

TEST_F(Periode, TheSalesHistoryKeepsExactlyTheDaysOfThePeriod)
{
    auto* h = new HistoriqueVentes;
    nav->push(h);
    // The screen's own first load must end before a period is asked for, or its lines could be
    // mistaken for the answer.
    ASSERT_TRUE(attendreQue([&] { return !h->chargement() && !h->occupe(); }));
    for (const auto& [debut, fin, periode] : {std::tuple{QDate(2026, 3, 1), QDate(2026, 3, 31), &Cas::mars},
                                              std::tuple{QDate(2026, 1, 1), QDate(2026, 12, 31), &Cas::annee}}) {
        attendre(h->chargerPeriode(debut, fin));
        QSet<QString> vues;
        for (const LigneVente& l : h->toutes()) vues.insert(l.date);
        EXPECT_EQ(vues, attendues(periode)) << debut.toString().toStdString();
        // The set hides a line listed twice; equal sizes prove that no date came back more than
        // once.
        EXPECT_EQ(h->toutes().size(), vues.size());
    }
}

TEST_F(Periode, TheInvoiceHistoryKeepsExactlyTheDaysOfThePeriod)
{
    auto* e = new HistoriqueFactureScreen;
    nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    for (const auto& [debut, fin, periode] : {std::tuple{QDate(2026, 3, 1), QDate(2026, 3, 31), &Cas::mars},
                                              std::tuple{QDate(2026, 1, 1), QDate(2026, 12, 31), &Cas::annee}}) {
        attendre(e->charger(debut, fin));
        QSet<QString> vues;
        // Invoice numbers are the date texts here, so comparing them tells which dates were kept.
        // As they all differ, grouping by invoice cannot merge two cases.
        for (const auto& f : e->affichees()) vues.insert(f.facture);
        EXPECT_EQ(vues, attendues(periode)) << debut.toString().toStdString();
    }
}
