// The daily marker per key and branch: true on the day's first call only.
#include "capture_console.h"
#include "catalogue/marqueur_produits_attente.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {
// AvecBranche supplies the database and the preferences; this class adds a chosen time of day and
// two shortcuts.
class MarqueurAttente : public AvecBranche {
protected:
    void SetUp() override
    {
        AvecBranche::SetUp();
        // Ten minutes before midnight, so an advance of 15 minutes lands at 00:05 on the 15th.
        Horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(23, 50)));
    }
    bool verifier(const QString& cle) { return attendre(serviceProduitEnAttente().fonctionVerification(cle)); }
    // Counts the rows of all keys and branches together, so an unwanted extra marker shows
    // whatever its key.
    int marqueurs() { return bdd().rawQuery("SELECT COUNT(*) AS n FROM produits_attente").value(0).value("n").toInt(); }
};
}

TEST_F(MarqueurAttente, OneMarkerPerKeyBranchAndDay)
{
    struct Cas { const char* quoi; const char* cle; const char* succursale; qint64 avanceMs; bool attendu; int lignes; };
    // The cases share one database and run in order: each expected count includes the rows left by
    // the cases before it.
    const Cas cas[] = {
        {"premier appel du jour", "6001", "S1", 0, true, 1},
        {"même jour, même succursale", "6001", "S1", 0, false, 1},
        {"autre clé", "Mbuyi", "S1", 0, true, 2},
        {"autre succursale", "6001", "S2", 0, true, 3},
        {"clé vide comme une autre", "", "S2", 0, true, 4},
        {"clé vide, second appel", "", "S2", 0, false, 4},
        {"jour suivant", "6001", "S2", 15 * 60 * 1000, true, 5},
    };
    for (const Cas& c : cas) {
        prefs().setString("idsuc", c.succursale);
        Horloge::avancer(c.avanceMs);
        EXPECT_EQ(verifier(c.cle), c.attendu) << c.quoi;
        EXPECT_EQ(marqueurs(), c.lignes) << c.quoi;
    }
    // The highest id is the row written by the last case, after midnight, hence the date of the
    // 15th.
    const auto l = bdd().rawQuery("SELECT * FROM produits_attente ORDER BY id DESC LIMIT 1").value(0);
    EXPECT_EQ(l.value("barcode").toString(), "6001");
    EXPECT_EQ(l.value("id_suc").toString(), "S2");
    EXPECT_EQ(l.value("idm").toString(), "M1");
    EXPECT_EQ(l.value("date_operation").toString(), "2026-03-15");
    EXPECT_EQ(l.value("status_vente").toInt(), 0);
}

TEST_F(MarqueurAttente, MissingIdentifiersAnswerFalseAndWriteNothing)
{
    for (const char* cle : {"idm", "idsuc"}) {
        // Both identifiers are restored on each turn, so exactly one is missing when verifier
        // runs.
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().remove(cle);
        CaptureConsole console;
        EXPECT_FALSE(verifier("6001")) << cle;
        EXPECT_EQ(marqueurs(), 0) << cle;
        // The failure reaches the caller as false and leaves a single console line.
        EXPECT_EQ(console.contenant("Erreur fonctionVerification: ").size(), 1) << cle;
    }
}

TEST_F(MarqueurAttente, ADatabaseFailureAnswersFalse)
{
    // Without its table the query must fail; marqueurs() reads the same table and cannot be used
    // after this.
    bdd().execute("DROP TABLE produits_attente");
    CaptureConsole console;
    EXPECT_FALSE(verifier("6001"));
    EXPECT_EQ(console.contenant("Erreur fonctionVerification: ").size(), 1);
}
