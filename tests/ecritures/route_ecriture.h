#pragma once
// The write roads of the program, each run on a base seeded with rows it does not touch, at two
// sizes, while SQLite counts the steps of every statement it runs: a statement that walks the
// rows it does not touch takes ten times the steps on the base ten times larger.
#include "fixture.h"
#include "services/database_service.h"
#include "services/preferences_store.h"
#include "services/sqlite_db.h"
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zolt::test::ecritures {

// The fixture's waits, for the roads' own functions.
struct Attente : ZoltTest {
    using ZoltTest::attendre;
    using ZoltTest::attendreQue;
    using ZoltTest::patienter;
};

// What a road has at hand: the program's database, the merchant and branch the fixture signed in,
// and the preferences.
struct Banc {
    SqliteDb& db;
    PreferencesStore& prefs;
    QString idm;
    QString idsuc;

    // Inserts `n` rows into `table`, numbered i = debut .. debut + n - 1, in one statement run by
    // SQLite itself: every column of `valeurs` takes its value, every column of `expressions` the
    // SQL expression given, which may use i (for example "'AUTRE' || i" for a key of its own).
    // The table's triggers fire for each row, as they would for rows written one by one.
    void semer(const QString& table, int debut, int n, const QVariantMap& valeurs, const QMap<QString, QString>& expressions = {});
};

struct Route {
    // The name the table shows (letters, digits and underscores).
    std::string nom;
    // Settings and the rows every run of the road needs, once.
    std::function<void(Banc&)> preparer;
    // `n` rows the road never touches (other products, guests, members, invoices of the same
    // merchant and branch), numbered from `debut`.
    std::function<void(Banc&, int debut, int n)> semer;
    // Unmeasured set-up of run `k` (a target of its own: an invoice, a sale, a count); may be empty.
    std::function<void(Banc&, int k)> avant;
    // The road itself, run `k` (0 warms it up, 1 runs on the first size, 2 on the ten times larger).
    std::function<void(Banc&, int k)> parcourir;
    // The road is an upload pass itself, started as the user's « Synchroniser » starts it, which a
    // held synchronisation refuses: for it the merchant's automatic upload is switched off instead
    // (`SynchronisationTenue`). It marks what it sent: it receives, as below.
    bool passeDEnvoi = false;
    // The road writes what the server sent (a download's merge, an import of the server's rows):
    // every row it writes stays marked as sent, so that nothing received goes back up over
    // another device's newer change. Every other road marks each synchronised row it changes to
    // go up.
    bool recoit = false;
    // The program's sources (their paths from `app/`) whose writes of received rows the road runs:
    // a road that writes rows received from the server names each (the census checks that it runs
    // them, and nothing else that writes received rows), and every source that writes received
    // rows is named by a road of the table.
    QStringList sources = {};

    bool ecritCeQuIlRecoit() const { return recoit || passeDEnvoi; }
};

// A failing road is named by its name, not by its bytes.
inline void PrintTo(const Route& r, std::ostream* os) { *os << r.nom; }

// Each statement of the program's database file run while a reading lasts, at its dearest run.
class ReleveDePas {
public:
    explicit ReleveDePas(QString fichier);
    ~ReleveDePas();
    ReleveDePas(const ReleveDePas&) = delete;
    ReleveDePas& operator=(const ReleveDePas&) = delete;
    QMap<QString, PasInstruction> instructions() const;

private:
    QString _fichier;
    mutable QMutex _verrou;
    QMap<QString, PasInstruction> _instructions;
};

// While it lives, the program's own background work stays out of the roads' readings: the
// automatic synchronisation's passes are held (one already running ends first, one that a timer
// asks for meanwhile runs once the hold ends), so that no upload pass, nor the scheduler that a
// road's own pause and resume of the upload would start, runs beside a road. For a road that is an
// upload pass itself (`passeDeLaRoute`), the automatic upload is switched off instead: its own pass
// runs, one that a timer starts does nothing.
class SynchronisationTenue {
public:
    explicit SynchronisationTenue(bool passeDeLaRoute = false);
    ~SynchronisationTenue();
    SynchronisationTenue(const SynchronisationTenue&) = delete;
    SynchronisationTenue& operator=(const SynchronisationTenue&) = delete;

private:
    bool _passeDeLaRoute;
    QString _envoiAutomatique;
};

// Run `k` of the road, its set-up unmeasured, then the steps of each statement it runs, read once
// no pass of the synchronisation is in flight. Within a `SynchronisationTenue`; the case fails when
// a pass stays in flight or the synchronisation's scheduler runs (its download passes would be
// read with the road).
QMap<QString, PasInstruction> mesurerRoute(const Route& route, Banc& b, int k);

// The statements of `grand` whose steps grew past what `petit` took by more than the rows they
// touch allow, each on a line with its two counts and its text; empty when none.
QStringList instructionsQuiCroissent(const QMap<QString, PasInstruction>& petit, const QMap<QString, PasInstruction>& grand);

// The program's database as the roads find it: the merchant and branch signed in, a fixed day.
class BancDeRoutes : public ZoltTest {
protected:
    void SetUp() override;
    void TearDown() override;
    Banc banc();
};

// The roads, by area.
std::vector<Route> routesStock();
std::vector<Route> routesVente();
std::vector<Route> routesHotelHopital();
std::vector<Route> routesEpargne();
std::vector<Route> routesEcoleGuichets();
std::vector<Route> routesServices();
std::vector<Route> routesReceptions();
// Every road of the table above.
std::vector<Route> toutesLesRoutes();
}
