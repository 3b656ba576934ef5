// A change of the preferences made in a worker outlives a reset of the services: the work holds
// the store it writes to, and the store the reset left takes none of its writes, so neither freed
// memory nor a file the reset left behind is touched.
#include "demarrage/reinitialisation.h"
#include "fixture.h"
#include "scripts_sync.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>

using namespace zolt;
using namespace zolt::test;

namespace {
// Holds the first write a worker makes to the preferences at its start, until released.
class EcritureRetenue {
public:
    EcritureRetenue()
    {
        PreferencesStore::observerEcritures([this] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread() || _prise.exchange(true)) return;
            _entree.release();
            // Released by the case; the bound only keeps a failing case from hanging the program.
            _liberee.tryAcquire(1, 60'000);
        });
    }
    ~EcritureRetenue()
    {
        liberer();
        PreferencesStore::observerEcritures({});
    }
    bool tenue() const { return _entree.available() > 0; }
    void liberer() { _liberee.release(); }

private:
    std::atomic<bool> _prise{false};
    QSemaphore _entree, _liberee;
};

class PreferencesEnFond : public ZoltTest {
protected:
    QString fichier() const { return dossierConfiguration() + "/preferences.json"; }
    // The keys the file holds, read from the disk.
    QStringList clesDuFichier() const
    {
        QFile f(fichier());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object().keys();
    }
    // Runs `tache` without waiting; `fini` is set at its end.
    static void lancer(QCoro::Task<> tache, bool& fini)
    {
        executerEnBoucle(std::move(tache), [&fini](std::exception_ptr) { fini = true; });
    }
};
}

TEST_F(PreferencesEnFond, AWriteHeldAcrossAResetKeepsItsStoreAliveAndChangesNothing)
{
    prefs().setString("idm", "M1");
    std::weak_ptr<PreferencesStore> ancien = PreferencesService::instance().partage();
    EcritureRetenue retenue;
    bool fini = false;
    std::optional<bool> ecrite;
    lancer([](std::shared_ptr<PreferencesStore> s, std::optional<bool>& r) -> QCoro::Task<> {
        r = co_await changerPreferencesEnFond(std::move(s), [](PreferencesStore& p) { return p.setString("tardive", "oui"); });
    }(PreferencesService::instance().partage(), ecrite), fini);
    ASSERT_TRUE(attendreQue([&] { return retenue.tenue(); }));

    PreferencesService::instance().reinitialiser();
    ASSERT_FALSE(ancien.expired()) << "the work in flight holds the store it writes to";
    EXPECT_TRUE(ancien.lock()->estRetire());
    retenue.liberer();
    ASSERT_TRUE(attendreQue([&] { return fini; }));

    EXPECT_EQ(ecrite, false) << "a retired store takes no write";
    EXPECT_TRUE(ancien.expired()) << "the store goes with the last work that held it";
    EXPECT_EQ(clesDuFichier(), QStringList{"idm"}) << "the late write did not reach the file";
    EXPECT_FALSE(prefs().contient("tardive"));
    EXPECT_EQ(prefs().texte("idm"), "M1");
    // The new store writes as ever.
    EXPECT_TRUE(attendre(changerPreferencesEnFond(PreferencesService::instance().partage(), [](PreferencesStore& p) { return p.setString("apres", "oui"); })));
    EXPECT_EQ(clesDuFichier(), (QStringList{"apres", "idm"}));
}

// The reception of the journal keeps its position from a worker once a page is written: the
// services reset while that write waits (a case's end) leave it nothing freed to write to, and
// the position of the reception the reset cut is not kept.
TEST_F(PreferencesEnFond, AReceptionsPositionWrittenAcrossAResetOfTheServicesGoesNowhere)
{
    ouvrirBase();
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    demo::stockerLignes(serveur(), "ventes", "M1",
                        {QJsonObject{{"iu", "V1"}, {"barcode", "123"}, {"qte", 2}, {"pv", 50}, {"produit", "Savon"}, {"status", "0"},
                                     {"id_suc", "S1"}, {"date_operation", "2026-12-01"}}});
    const QString cle = JournalPullService::cleDelta("M1", "S1");
    std::weak_ptr<PreferencesStore> ancien = PreferencesService::instance().partage();
    EcritureRetenue retenue;
    bool fini = false;
    lancer([]() -> QCoro::Task<> { co_await JournalPullService::instance().pullDelta(true); }(), fini);
    ASSERT_TRUE(attendreQue([&] { return retenue.tenue(); }));

    reinitialiserServices();
    // Freed here, the store would be written by the worker once released.
    ASSERT_FALSE(ancien.expired()) << "the reception and its write hold the store they write to";
    retenue.liberer();
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_TRUE(ancien.expired()) << "the store goes with the reception that held it";

    EXPECT_FALSE(clesDuFichier().contains(cle)) << "the position went to the file the reset left";
    EXPECT_TRUE(clesDuFichier().contains("idsuc"));
    EXPECT_FALSE(prefs().contient(cle));
}
