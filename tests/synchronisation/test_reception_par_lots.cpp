// The journal's delta received from the server, pages of 500 sale lines that each touch every
// product of a branch whose journal is long: each group of a page's lines, with the stock of each
// product it touches recomputed from its journal, is written in a short transaction on the
// window's thread, so a writer of another process that asks for the lock every few milliseconds gets it
// between two of them and never waits long beside the reception's length; every line lands once,
// each stock is its journal's, and the same pages received again double nothing.
#include "outils_sync.h"
#include "services/ecriture_par_lots.h"
#include "services/journal_pull_service.h"
#include "sonde_verrou.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class ReceptionParLots : public SyncTest {
protected:
    static constexpr int produits = 500;
    static constexpr int mouvementsParProduit = 100;
    static constexpr int lignesRecues = 3000;   // six pages, each touching every product

    // Products BC0000 to BC0499, each with a hundred entries of one in its journal.
    void produitsAuLongJournal() { produitsAvecJournal(bdd().db(), produits, mouvementsParProduit, 1); }
    void recevoir()
    {
        prefs().remove(JournalPullService::cleDelta("M1", "S1"));
        attendre(JournalPullService::instance().pullDelta(true));
    }
    double scalaire(const QString& sql) { return bdd().db().scalaire(sql).toDouble(); }
};

TEST_F(ReceptionParLots, DesPagesQuiTouchentChaqueProduitLaissentLeVerrouAuxAutresEtNeDoublentRien)
{
    produitsAuLongJournal();
    demo::stockerLignes(serveur(), "ventes", "M1",
                        ventesDUnAutreAppareil(lignesRecues, Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))));

    // Per page, 10 groups of lines, each with the stocks of the products it touched recomputed in
    // its transaction: 60 batches in all.
    EcritureParLots::fixerUnitesParLot(1);
    const SondeVerrou::Bilan s = SondeVerrou::pendant(DatabaseService::instance().chemin(), [&] { recevoir(); });
    EXPECT_EQ(s.ecart(20), "") << s.resume();
    EXPECT_EQ(JournalPullService::instance().dernierResume(),
              QStringLiteral("réception delta : %1 vente(s), 0 mouvement(s), 0 produit(s) (0 nouveau(x)) · %2 stock(s) recalculé(s) · 6 pages")
                  .arg(lignesRecues)
                  .arg(produits));

    // Every line once; each product holds its hundred entries less its six lines sold.
    const QString recues = QStringLiteral("SELECT COUNT(%1) FROM ventes WHERE idm = 'M1' AND iu LIKE 'VR%'");
    EXPECT_EQ(int(scalaire(recues.arg(QStringLiteral("*")))), lignesRecues);
    EXPECT_EQ(int(scalaire(recues.arg(QStringLiteral("DISTINCT iu")))), lignesRecues);
    const QString stockFaux = QStringLiteral("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND qte <> %1")
                                  .arg(mouvementsParProduit - lignesRecues / produits);
    EXPECT_EQ(int(scalaire(stockFaux)), 0);
    EXPECT_EQ(ecartsDesTotaux(), QString());

    // The same pages received again: nothing doubles, no stock moves.
    recevoir();
    EXPECT_EQ(int(scalaire(recues.arg(QStringLiteral("*")))), lignesRecues);
    EXPECT_EQ(int(scalaire(stockFaux)), 0);
    EXPECT_EQ(ecartsDesTotaux(), QString());
}
}
