// A long work written by batches: another process that asks for the write lock every few
// milliseconds gets it between two batches, every batch is whole, and a work that throws keeps
// the batches it committed and loses only the one in progress.
#include "fixture.h"
#include "sonde_verrou.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include <stdexcept>

using namespace zolt;
using namespace zolt::test;

namespace {

class EcritureParLotsTest : public ZoltTest {
protected:
    DatabaseService& base()
    {
        auto& service = DatabaseService::instance();
        service.ouvrirSynchrone();
        service.db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS essai_lots (iu TEXT PRIMARY KEY, valeur TEXT)"));
        return service;
    }
    int lignesEcrites() { return base().rawQuery(QStringLiteral("SELECT count(*) AS n FROM essai_lots")).first().value("n").toInt(); }
};

// Rows by their key, so that a re-run adds only what is missing.
int ecrireLignes(Transaction& t, int de, int a, int echecA = -1)
{
    for (int i = de; i < a; ++i) {
        if (i == echecA) throw std::runtime_error("panne simulée");
        t.execute(QStringLiteral("INSERT OR IGNORE INTO essai_lots (iu, valeur) VALUES (?, hex(randomblob(200)))"), {QStringLiteral("K%1").arg(i)});
        t.pointDeLot();
    }
    return a - de;
}

TEST_F(EcritureParLotsTest, UnAutreProcessusObtientLeVerrouEntreDeuxLots)
{
    auto& service = base();
    // Two hundred batches whatever the machine's pace.
    constexpr int lignes = 20000;
    EcritureParLots::fixerUnitesParLot(100);
    int ecrites = 0;
    const SondeVerrou::Bilan b = SondeVerrou::pendant(service.chemin(), [&] {
        ecrites = attendre(ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, lignes); }));
    });
    EXPECT_EQ(b.ecart(20), "") << b.resume();
    EXPECT_EQ(ecrites, lignes);
    EXPECT_EQ(lignesEcrites(), lignes);
}

TEST_F(EcritureParLotsTest, UnePanneGardeLesLotsFaitsEtUneRepriseComplete)
{
    auto& service = base();
    constexpr int lignes = 12000;
    EcritureParLots::fixerUnitesParLot(1000);
    auto cassee = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, lignes, 10500); });
    EXPECT_THROW(attendre(std::move(cassee)), std::runtime_error);
    // Whole batches only: what was committed is the ten batches before the failure, a prefix of
    // the rows.
    EXPECT_EQ(lignesEcrites(), 10000);
    EXPECT_EQ(service.rawQuery(QStringLiteral("SELECT max(CAST(substr(iu, 2) AS INTEGER)) AS m FROM essai_lots")).first().value("m").toInt(), 9999);
    auto reprise = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, lignes); });
    attendre(std::move(reprise));
    EXPECT_EQ(lignesEcrites(), lignes);
}
}

namespace {
// A batch counted in units ends after that many whatever the machine's pace: a failure in the
// middle keeps exactly the whole batches before it, in a worker as on the window's thread.
TEST_F(EcritureParLotsTest, UnLotCompteEnUnitesFinitApresCeCompteSurToutesLesMachines)
{
    auto& service = base();
    EcritureParLots::fixerUnitesParLot(1000);
    auto cassee = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, 10000, 5500); });
    EXPECT_THROW(attendre(std::move(cassee)), std::runtime_error);
    EXPECT_EQ(lignesEcrites(), 5000);

    service.db().exec(QStringLiteral("DELETE FROM essai_lots"));
    EcritureParLots::fixerUnitesParLot(10);
    auto fenetre = EcritureParLots::surLaFenetre(100, [&](qsizetype i) {
        if (i == 25) throw std::runtime_error("panne simulée");
        service.db().execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, 'f')"), {QStringLiteral("F%1").arg(i)});
    });
    EXPECT_THROW(attendre(std::move(fenetre)), std::runtime_error);
    EXPECT_EQ(lignesEcrites(), 20);

    // As large as the work: one batch, so nothing stays of a work that fails at its end.
    service.db().exec(QStringLiteral("DELETE FROM essai_lots"));
    EcritureParLots::fixerUnitesParLot(1'000'000);
    auto entiere = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, 10000, 9999); });
    EXPECT_THROW(attendre(std::move(entiere)), std::runtime_error);
    EXPECT_EQ(lignesEcrites(), 0);
}
}
