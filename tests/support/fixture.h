#pragma once
#include "plateforme/canaux.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorotask.h>

#include "services/preferences_store.h"

namespace zolt::test {

// Runs the event loop until the condition holds or the time is up: the wait of `ZoltTest::attendreQue`,
// for helpers outside a fixture.
bool attendreEnBoucle(const std::function<bool()>& condition, int ms = 20000);

// Every test gets its own home, data and configuration folders, a fresh database and fresh
// preferences, the demo server on a free loopback port (ZOLT_SERVEUR points at it), a free
// clock and no native plug-ins (register fakes with Canaux::instance()).
class ZoltTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dossier() const { return _dossier->path(); }
    QString dossierDonnees() const;
    QString dossierConfiguration() const;
    demo::ServeurDemo& serveur() { return *_serveur; }
    PreferencesStore& prefs();

    // Opens (and migrates) the database through the gateway, waiting for the shared open.
    SqliteDb& ouvrirBase();

    // Runs the event loop until the condition holds or the time is up. The default time is long
    // enough for a loaded two-core machine: a wait that holds returns as soon as it does, so only
    // a failing case pays for it.
    static bool attendreQue(const std::function<bool()>& condition, int ms = 20000);
    static void patienter(int ms);

    template <typename T>
    static T attendre(QCoro::Task<T>&& tache);
    static void attendre(QCoro::Task<>&& tache);

    // The fixture holds the background synchronisation's timers (its passes, start-up jobs, kicks
    // and banner clearing start nothing when they fire): a case runs a pass where it names one. A
    // case about the scheduler itself lets them fire; the next case holds them again.
    static void libererMinuteries();

    // Writes the console lines of the code under test into a buffer.
    struct CaptureJournal;

private:
    std::unique_ptr<QTemporaryDir> _dossier;
    std::unique_ptr<demo::ServeurDemo> _serveur;
    QByteArray _ancienHome;
    QByteArray _ancienTmp;
};

void executerEnBoucle(QCoro::Task<>&& tache, const std::function<void(std::exception_ptr)>& fin);

template <typename T>
T ZoltTest::attendre(QCoro::Task<T>&& tache)
{
    std::optional<T> resultat;
    std::exception_ptr erreur;
    bool fini = false;
    auto enveloppe = [](QCoro::Task<T> t, std::optional<T>& r) -> QCoro::Task<> { r = co_await t; };
    executerEnBoucle(enveloppe(std::move(tache), resultat), [&](std::exception_ptr e) {
        erreur = e;
        fini = true;
    });
    attendreQue([&] { return fini; }, 60000);
    if (erreur) std::rethrow_exception(erreur);
    if (!resultat) throw std::runtime_error("tâche non terminée dans le temps imparti");
    return std::move(*resultat);
}
}
