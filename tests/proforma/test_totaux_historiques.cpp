// The histories' totals when a number's lines bear several customers, suppliers or dates and are
// written in any order, the same on the device and on the server; and the searches of the
// histories and of the builder as the user types, narrows and widens a text.
#include "outils_proforma.h"
#include "proforma/historique_bon.h"
#include "proforma/historique_proforma.h"
#include "proforma/proforma.h"
#include <QAbstractItemModel>
#include <QStringList>

using namespace zolt;
using namespace zolt::test;

namespace test_totaux_historiques {

// Fills the device's tables with interleaved lines, opens a real screen over them and compares
// what its model holds and what its search leaves visible. An entry of a history is one
// combination of number, customer or supplier, and date, yet it carries the total of its whole
// number. The pro-forma case runs the same expectations on local data and then on the server's.
// The two static helpers are shared: one flattens a model's entries to sortable text, the other
// types a series of searches in the same screen.
class Totaux : public ProformaTest {
protected:
    // Reads toutes(), so a search in progress does not shorten the result. Sorting removes the
    // display order from the comparison, and totals become text with two decimals, which avoids
    // comparing doubles.
    static QStringList entrees(const ModeleDocuments* m)
    {
        QStringList r;
        for (const auto& e : m->toutes()) r << e.numero + "|" + e.tiers + "|" + e.date + "|" + QString::number(e.total, 'f', 2);
        r.sort();
        return r;
    }
    struct Frappe {
        const char* texte;
        int lignes;
    };
    // Each text replaces the previous one in the same field, so the order of the list matters: a
    // longer text tests narrowing, a shorter or empty one tests that hidden rows come back. The
    // count is read right after typing, with no wait.
    static void taper(QWidget* ecran, const QAbstractItemModel* modele, const QList<Frappe>& frappes)
    {
        for (const auto& f : frappes) {
            saisir(ecran, "champRecherche", f.texte);
            EXPECT_EQ(modele->rowCount(), f.lignes) << f.texte;
        }
    }
};

TEST_F(Totaux, EveryProFormaEntryCarriesItsNumbersWholeTotalOnTheDeviceAndOnTheServer)
{
    // Written interleaved: PF-B's lines before, between and after PF-A's.
    ligne({{"facture", "PF-B"}, {"client", "Zoé"}, {"date_operation", "2026-02-01"}, {"qte", 2.0}, {"pv", 10.0}, {"remise", 1.0}, {"tva", 0.5}});
    ligne({{"facture", "PF-A"}, {"client", "Amani"}, {"date_operation", "2026-02-03"}, {"qte", 1.0}, {"pv", 4.0}});
    ligne({{"facture", "PF-B"}, {"client", "Amani"}, {"date_operation", "2026-02-01"}, {"qte", 1.0}, {"pv", 3.0}, {"tva", 0.3}});
    ligne({{"facture", "PF-A"}, {"client", "Amani"}, {"date_operation", "2026-02-04"}, {"qte", 3.0}, {"pv", 2.0}, {"remise", 0.5}});
    ligne({{"facture", "PF-B"}, {"client", "Zoé"}, {"date_operation", "2026-02-02"}, {"qte", 1.0}, {"pv", 1.0}});
    // Neither a deleted line, nor another branch's, nor an open line counts.
    ligne({{"facture", "PF-B"}, {"client", "Zoé"}, {"date_operation", "2026-02-01"}, {"qte", 100.0}, {"pv", 100.0}, {"status", "1"}});
    ligne({{"facture", "PF-A"}, {"client", "Amani"}, {"date_operation", "2026-02-03"}, {"qte", 9.0}, {"pv", 9.0}, {"id_suc", "S2"}});
    ligne({{"facture", "7"}, {"client", QVariant()}, {"qte", 5.0}, {"pv", 5.0}, {"status", "3"}});
    // PF-B: 2 × 10 - 1 + 0.5 = 19.50, then 3 + 0.3 and 1, makes 23.80. PF-A: 4 + (3 × 2 - 0.5)
    // makes 9.50. Three lines of PF-B give three entries because customer or date differs, and
    // each repeats the 23.80.
    const QStringList attendues = {"PF-A|Amani|2026-02-03|9.50", "PF-A|Amani|2026-02-04|9.50", "PF-B|Amani|2026-02-01|23.80",
                                   "PF-B|Zoé|2026-02-01|23.80", "PF-B|Zoé|2026-02-02|23.80"};
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "en ligne" : "local");
        enLigne(online);
        if (online) serveurConnaitLesLignes();
        Fenetre f(1366, 800);
        auto* h = new HistoriqueProformaScreen;
        f.nav->push(h);
        ASSERT_TRUE(attendreQue([&] { return h->modele()->toutes().size() == 5; }));
        EXPECT_EQ(entrees(h->modele()), attendues);
        // Case is ignored, accented letters included. "zoé 2" finds nothing although both Zoé
        // entries have a date starting with 2: the text is not matched across customer and date.
        taper(h, h->modele(),
              {{"z", 2}, {"zo", 2}, {"ZOÉ", 2}, {"zoé 2", 0}, {"", 5}, {"2026-02-0", 5}, {"2026-02-01", 2}, {"amani", 3}, {"am", 3}, {"pf-a", 2}});
    }
}

TEST_F(Totaux, EveryOrderEntryCarriesItsNumbersWholeCost)
{
    // The status is part of iu, so the deleted N1 line gets another iu than the live line with the
    // same number, date and supplier.
    const auto bon = [&](const QString& num, const QString& fournisseur, const QString& date, int qte, double pa, const QString& status = "0") {
        bdd().insert("bons_commandes", {{"produit", "Ciment"}, {"qte", qte}, {"pa", pa}, {"status", status}, {"num", num}, {"fournisseur", fournisseur},
                                        {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", date}, {"iu", num + date + fournisseur + status}, {"etat", "ok"}});
    };
    bon("N2", "Lukala", "2026-03-01", 2, 5);
    bon("N1", "Kabila", "2026-03-02", 1, 4);
    bon("N2", "Lukala", "2026-03-03", 1, 1.5);
    bon("N2", "Mputu", "2026-03-01", 4, 0.25);
    bon("N1", "Kabila", "2026-03-02", 3, 100, "1");   // deleted
    Fenetre f(1366, 800);
    auto* h = new HistoriqueBonScreen;
    f.nav->push(h);
    ASSERT_TRUE(attendreQue([&] { return h->modele()->toutes().size() == 4; }));
    // N2 costs 2 × 5 + 1 × 1.5 + 4 × 0.25 = 12.50 over two suppliers and two dates. N1 stays at
    // 4.00 because the deleted 3 × 100 is left out.
    EXPECT_EQ(entrees(h->modele()),
              (QStringList{"N1|Kabila|2026-03-02|4.00", "N2|Lukala|2026-03-01|12.50", "N2|Lukala|2026-03-03|12.50", "N2|Mputu|2026-03-01|12.50"}));
    taper(h, h->modele(), {{"l", 3}, {"luk", 2}, {"lukala", 2}, {"k", 3}, {"", 4}, {"n2", 3}});
}

TEST_F(Totaux, TheBuilderSearchNarrowsAndWidensByNameOrBarcode)
{
    produit("Riz long", 6, 10, 0);
    produit("Riz rond", 6, 10, 0);
    produit("Sel", 1, 2, 0);
    Fenetre f;
    auto* e = new ProformaScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return e->charge(); }));
    // No product name contains "bc", so its three hits come from the barcodes. "RIZ R" leaves Riz
    // rond alone, then "riz" brings Riz long back.
    taper(e, e->affiches(), {{"r", 2}, {"ri", 2}, {"RIZ R", 1}, {"riz", 2}, {"", 3}, {"bcsel", 1}, {"bcs", 1}, {"bc", 3}});
}
}
