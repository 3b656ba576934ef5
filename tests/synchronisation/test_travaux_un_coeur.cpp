// Long works beside the roads of the window, as on a machine of one core, whose short works' pool
// has a single thread: a long write (an import, the start's repair) runs in a worker of a
// pool of its own, so a journal reception beside it reads its pages' large answers in that
// pool and writes them between the long write's batches while the long write still runs. And
// each window work of one kind runs alone: asked while one of its kind runs, it is refused.
#include "outils_sync.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_par_lots.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <atomic>

using namespace zolt;
using namespace zolt::test;

namespace {

class TravauxUnCoeur : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        _fils = poolTravauxCourts()->maxThreadCount();
        poolTravauxCourts()->setMaxThreadCount(1);
        bdd().db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS essai_long (id INTEGER PRIMARY KEY, valeur TEXT)"));
    }
    void TearDown() override
    {
        poolTravauxCourts()->setMaxThreadCount(_fils);
        SyncTest::TearDown();
    }
    int ventesRecues() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE idm = 'M1' AND iu LIKE 'VR%'")).toInt(); }

private:
    int _fils = 0;
};

// A long write that goes on, a row a batch, until told to stop (two minutes at most): the
// rows it wrote. `enCours` stays true until it is over.
QCoro::Task<int> ecritureLongue(std::atomic<bool>& arreter, std::atomic<bool>& enCours)
{
    EcritureParLots::fixerUnitesParLot(1);
    enCours = true;
    auto ecriture = ecrireEnFond(DatabaseService::instance().chemin(), [&arreter, &enCours](Transaction& t, const RapportEcriture&) {
        QElapsedTimer depuis;
        depuis.start();
        int n = 0;
        while (!arreter && depuis.elapsed() < 120'000) {
            t.execute(QStringLiteral("INSERT INTO essai_long (valeur) VALUES (hex(randomblob(100)))"));
            t.pointDeLot();
            ++n;
        }
        enCours = false;
        return n;
    });
    co_return co_await std::move(ecriture);
}

TEST_F(TravauxUnCoeur, UneReceptionLitEtEcritSesPagesPendantUneEcritureLongue)
{
    // Two pages of 500 sale lines, each answer some hundreds of kilobytes: read in the shared
    // pool, not on the window's thread.
    constexpr int lignes = 1000;
    demo::stockerLignes(serveur(), "ventes", "M1", ventesDUnAutreAppareil(lignes, Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))));
    std::atomic<bool> arreter{false}, enCours{false};
    std::optional<int> ecrites;
    executerEnBoucle(
        [](std::atomic<bool>& arreter, std::atomic<bool>& enCours, std::optional<int>& ecrites) -> QCoro::Task<> {
            ecrites = co_await ecritureLongue(arreter, enCours);
        }(arreter, enCours, ecrites),
        [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM essai_long")).toInt() > 0; }));

    prefs().remove(JournalPullService::cleDelta("M1", "S1"));
    attendre(JournalPullService::instance().pullDelta(true));
    const bool longueEnCours = enCours;
    const int recues = ventesRecues();
    arreter = true;
    ASSERT_TRUE(attendreQue([&] { return ecrites.has_value(); }, 180'000));

    EXPECT_TRUE(longueEnCours) << "la réception a attendu la fin de l'écriture longue";
    EXPECT_EQ(recues, lignes) << JournalPullService::instance().dernierResume().toStdString();
    EXPECT_GT(*ecrites, 0);
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM essai_long")).toInt(), *ecrites);
}

// A reception at a time: the completion of the journal asked while a reception waits for its
// first page is refused at once and asks the server nothing; asked again once the reception is
// over, it runs. The same the other way round.
TEST_F(TravauxUnCoeur, UneReceptionDemandeePendantUneAutreEstRefusee)
{
    demo::stockerLignes(serveur(), "ventes", "M1", ventesDUnAutreAppareil(20, Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))));
    auto& journal = JournalPullService::instance();
    const auto demandesJournal = [this] {
        int n = 0;
        for (const auto& r : serveur().requetes())
            if (r.champ(QStringLiteral("action")) == QLatin1String("get_journal_depuis")) ++n;
        return n;
    };

    // The reception is under way: its request is out, its answer not read yet.
    std::optional<QStringList> touches;
    executerEnBoucle([](JournalPullService& j, std::optional<QStringList>& t) -> QCoro::Task<> { t = co_await j.pullDelta(true); }(journal, touches),
                     [](std::exception_ptr) {});
    ASSERT_FALSE(touches.has_value());
    const std::optional<int> pendant = attendre(journal.completerJournalLocal());
    EXPECT_FALSE(pendant.has_value());
    ASSERT_TRUE(attendreQue([&] { return touches.has_value(); }));
    EXPECT_EQ(touches->size(), 20);
    EXPECT_EQ(demandesJournal(), 1);
    EXPECT_EQ(ventesRecues(), 20);

    // Alone, the completion runs.
    EXPECT_TRUE(attendre(journal.completerJournalLocal()).has_value());
    const int apresCompletion = demandesJournal();
    EXPECT_GT(apresCompletion, 1);

    // A reception asked while the completion runs is refused the same way.
    std::optional<std::optional<int>> completion;
    executerEnBoucle([](JournalPullService& j, std::optional<std::optional<int>>& c) -> QCoro::Task<> { c = co_await j.completerJournalLocal(); }(
                         journal, completion),
                     [](std::exception_ptr) {});
    ASSERT_FALSE(completion.has_value());
    EXPECT_TRUE(attendre(journal.pullDelta(true)).isEmpty());
    ASSERT_TRUE(attendreQue([&] { return completion.has_value(); }));
    EXPECT_TRUE(completion->has_value());
    EXPECT_EQ(demandesJournal(), apresCompletion + 1);
    EXPECT_EQ(ventesRecues(), 20);
}

// A merge of the server's products at a time: the online mode's silent copy asked while a
// products refresh waits for its answer is refused and asks the server nothing.
TEST_F(TravauxUnCoeur, LaCopieSilencieuseDemandeePendantLeRafraichissementDesProduitsEstRefusee)
{
    prefs().setString("internet_only", "oui");
    demo::stockerLignes(serveur(), "produits", "M1", produitsDuServeur(30));
    auto& miroir = MirrorService::instance();
    const auto demandes = [this] { return int(serveur().requetes().size()); };

    std::optional<QList<QVariantMap>> frais;
    executerEnBoucle([](MirrorService& m, std::optional<QList<QVariantMap>>& f) -> QCoro::Task<> {
        f = co_await m.importProduitsDelta(true, {QStringLiteral("P000000"), QStringLiteral("P000029"), QStringLiteral("P999999")});
    }(miroir, frais),
                     [](std::exception_ptr) {});
    ASSERT_FALSE(frais.has_value());
    const int avant = demandes();
    attendre(miroir.importSilencieux());
    EXPECT_EQ(demandes(), avant) << "la copie silencieuse a interrogé le serveur pendant le rafraîchissement";
    EXPECT_FALSE(prefs().getInt(QStringLiteral("mirror_last_ms")).has_value());
    ASSERT_TRUE(attendreQue([&] { return frais.has_value(); }));
    // The figures of the barcodes asked for that the server sent, and only those.
    QStringList codes;
    for (const auto& f : *frais) codes << f.value("barcode").toString();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"P000000", "P000029"}));
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND id_suc = 'S1'")).toInt(), 30);

    // Alone, it runs.
    attendre(miroir.importSilencieux());
    EXPECT_GT(demandes(), avant);
    EXPECT_TRUE(prefs().getInt(QStringLiteral("mirror_last_ms")).has_value());
}
}
