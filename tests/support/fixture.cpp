#include "fixture.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_par_lots.h"
#include "services/preferences_service.h"
#include "demarrage/reinitialisation.h"
#include <QDir>
#include <QThread>

namespace zolt::test {

void executerEnBoucle(QCoro::Task<>&& tache, const std::function<void(std::exception_ptr)>& fin)
{
    [](QCoro::Task<> t, std::function<void(std::exception_ptr)> f) -> QCoro::Task<> {
        try {
            co_await t;
            f(nullptr);
        } catch (...) {
            f(std::current_exception());
        }
    }(std::move(tache), fin);
}

void ZoltTest::SetUp()
{
    _dossier = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(_dossier->isValid());
    _ancienHome = qgetenv("HOME");
    qputenv("HOME", dossier().toUtf8());
    qputenv("XDG_DATA_HOME", (dossier() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dossier() + "/config").toUtf8());
    QDir().mkpath(dossier() + "/data");
    QDir().mkpath(dossier() + "/config");
    // Documents go through the temporary folder under names made of the (test-fixed) clock:
    // a folder of its own keeps parallel tests from reading each other's files.
    _ancienTmp = qgetenv("TMPDIR");
    QDir().mkpath(dossier() + "/tmp");
    qputenv("TMPDIR", (dossier() + "/tmp").toUtf8());
    reinitialiserServices();
    Canaux::instance().toutRetirer();
    // The program's own background passes run only where a case runs one: a loaded machine must
    // never put one in the middle of a case (see libererMinuteries).
    AutoSyncService::retenirMinuteries(true);

    _serveur = std::make_unique<demo::ServeurDemo>();
    QString erreur;
    ASSERT_TRUE(_serveur->demarrer(0, dossier() + "/serveur", &erreur)) << erreur.toStdString();
    _serveur->garderRequetes(10'000);   // the tests read what the server received
    qputenv("ZOLT_SERVEUR", _serveur->url().toUtf8());
}

void ZoltTest::TearDown()
{
    // A case that counted its batches in units, or set the log's marks, leaves the next one to
    // the program's own.
    EcritureParLots::fixerUnitesParLot(0);
    EcritureParLots::fixerPagesJournal(0, 0);
    reinitialiserServices();
    Canaux::instance().toutRetirer();
    if (_serveur) _serveur->arreter();
    _serveur.reset();
    qunsetenv("ZOLT_SERVEUR");
    qputenv("HOME", _ancienHome);
    if (_ancienTmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", _ancienTmp);
    // Let deferred deletions of screens run before the folders go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _dossier.reset();
}

void ZoltTest::libererMinuteries() { AutoSyncService::retenirMinuteries(false); }

QString ZoltTest::dossierDonnees() const { return dossier() + "/data/zolt"; }
QString ZoltTest::dossierConfiguration() const { return dossier() + "/config/zolt"; }

PreferencesStore& ZoltTest::prefs() { return PreferencesService::instance().init(); }

SqliteDb& ZoltTest::ouvrirBase() { return *attendre(DatabaseService::instance().init()); }

bool ZoltTest::attendreQue(const std::function<bool()>& condition, int ms) { return attendreEnBoucle(condition, ms); }

bool attendreEnBoucle(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void ZoltTest::patienter(int ms)
{
    QElapsedTimer t;
    t.start();
    attendreQue([&] { return t.elapsed() >= ms; }, ms + 1000);
}

void ZoltTest::attendre(QCoro::Task<>&& tache)
{
    std::exception_ptr erreur;
    bool fini = false;
    executerEnBoucle(std::move(tache), [&](std::exception_ptr e) {
        erreur = e;
        fini = true;
    });
    if (!attendreQue([&] { return fini; }, 60000)) throw std::runtime_error("tâche non terminée dans le temps imparti");
    if (erreur) std::rethrow_exception(erreur);
}
}
