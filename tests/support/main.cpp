#include "components/registre_ecrans.h"
#include "outils_impression.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/travail_en_fond.h"
#include "components/accessibilite.h"
#include <QApplication>
#include <gtest/gtest.h>

namespace {
// A CTest entry runs one slice of the program's cases (GoogleTest's sharding variables). Some
// cases start this same program again for one case of their own: once the slice is chosen, the
// variables go, so that such a child runs its case whatever slice its parent belongs to.
class OubliTranche : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
        qunsetenv("GTEST_SHARD_STATUS_FILE");
    }
};
}

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // Sign-in and user tests make hundreds of password hashes: at the lowest costs here, while
    // one test checks that the program itself keeps the interactive costs.
    zolt::MotDePasse::choisirCout(zolt::MotDePasse::Cout::Minimal);
    // Nearly every case opens a fresh database: the first fresh migration is copied for the next
    // ones (a case about the first run itself turns this off).
    zolt::DatabaseService::garderBasesNeuves(true);
    QApplication app(argc, argv);
    zolt::installerAccessibilite();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OubliTranche);
    // Every table of every document a case builds is read back: no cell may lose text or run
    // into the next column, whatever the report.
    zolt::observerCellulesPdf([](const QByteArray& pdf, const QList<zolt::CellulePdf>& cellules) {
        if (!::testing::UnitTest::GetInstance()->current_test_info()) return;
        for (const QString& d : zolt::test::defautsCellules(pdf, cellules)) ADD_FAILURE() << d.toStdString();
    });
    // A screen opened by a name nobody declares fails the case that opened it: the program
    // would show a titled empty page there, which a test could take for the screen it waits for.
    zolt::RegistreEcrans::instance().siInconnu([](const QString& nom) {
        ADD_FAILURE() << "écran ouvert sous un nom que personne ne déclare : " << nom.toStdString();
    });
    // As the program does at its end: no pool's thread outlives Qt's per-thread storage (a
    // thread that drew text keeps font data there, freed only while Qt still runs).
    const int r = RUN_ALL_TESTS();
    zolt::attendreLesTravaux();
    return r;
}
