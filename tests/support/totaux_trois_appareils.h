#pragma once
// Three devices of one merchant around one demo server, for the totals a device keeps beside the
// rows it sums and sends as a value: A and B write rows offline, C only downloads. Each device's
// pass is the background synchronisation's (its upload, then its downloads of the journal and the
// reference tables), so what a device sends after a reception is what the program would send.
#include "appareils_de_test.h"
#include "fixture.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/journal_pull_service.h"
#include "services/refs_pull_service.h"
#include "services/schema/totaux_liste.h"
#include <gtest/gtest.h>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

namespace zolt::test {

class TroisAppareils;

// A kept total sent as a value: its holder row, the rows A writes before any exchange, the
// changes A and B make offline to its rows, each device's fresh sum of them, and the figure they
// end at. `s` makes the round's keys its own.
struct TotalPartage {
    const char* nom;
    const char* table;
    const char* colonne;
    std::function<QString(const QString& s)> porteur;   // the holder's key
    std::function<void(TroisAppareils&, const QString& s)> semer, surA, surB;
    std::function<double(TroisAppareils&, const QString& s)> somme;
    double attendu;
};
inline void PrintTo(const TotalPartage& c, std::ostream* os) { *os << c.nom; }

class TroisAppareils : public ZoltTest {
public:
    // The merchant and branch of the three devices, which the cases' rows carry.
    const QString idm = QStringLiteral("M77"), idsuc = QStringLiteral("S1");

protected:
    std::unique_ptr<AppareilsDeTest> appareils;

    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(100000);
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }

    // The sector's preferences each device starts with; `reglages` runs after them on its first use.
    QString secteur;
    std::function<void(const QString& appareil)> reglages;

    void sur(const QString& appareil)
    {
        if (appareils->courant() == appareil) return;
        const bool nouveau = appareils->passerA(appareil);
        ouvrirBase();
        if (!nouveau) return;
        auto& p = prefs();
        for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", idm}, {"idsuc", idsuc}, {"secteur", secteur}, {"role", "Admin"},
                                          {"internet_only", "non"}, {"nom", "Caissier"}})
            p.setString(cle, valeur);
        if (reglages) reglages(appareil);
    }

    // The device's background pass: what waits goes up, then the journal and the reference tables
    // come down.
    void passe(const QString& appareil)
    {
        sur(appareil);
        AutoSyncService& sync = AutoSyncService::instance();
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        attendre(sync.syncNow(true, true));
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        attendre(JournalPullService::instance().pullDelta(true));
        attendre(RefsPullService::instance().pull());
    }
    void tour(const QStringList& ordre)
    {
        for (const QString& a : ordre) {
            passe(a);
            if (HasFatalFailure()) return;
        }
    }

    // The keys of the rows the devices' passes sent since the server's request `depuis`.
    qsizetype marque() { return serveur().requetes().size(); }
    QStringList envoyesDepuis(qsizetype depuis) { return clesEnvoyeesDepuis(serveur(), depuis); }

    // A and B change the total's rows offline after every device synchronised, send in that
    // order, then every device runs two quiet passes: each holds the sum of its rows, the server
    // the same figure, and a further pass sends nothing.
    void derouler(const TotalPartage& c, const QStringList& premiers, const QString& s)
    {
        const QStringList tous{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        sur(QStringLiteral("A"));
        c.semer(*this, s);
        // Each row A wrote goes up once; the devices that receive them, whose totals then stand
        // at the server's figures, send nothing back.
        const qsizetype avantPartage = marque();
        tour(tous + tous);
        if (HasFatalFailure()) return;
        const QStringList partages = envoyesDepuis(avantPartage);
        EXPECT_EQ(QSet<QString>(partages.cbegin(), partages.cend()).size(), partages.size()) << partages.join(' ').toStdString();
        sur(QStringLiteral("A"));
        c.surA(*this, s);
        sur(QStringLiteral("B"));
        c.surB(*this, s);
        tour(premiers);
        tour(tous + tous);
        if (HasFatalFailure()) return;
        const QString iu = c.porteur(s), table = QString::fromUtf8(c.table), colonne = QString::fromUtf8(c.colonne);
        for (const QString& a : tous) {
            SCOPED_TRACE(a.toStdString());
            sur(a);
            EXPECT_NEAR(c.somme(*this, s), c.attendu, 0.001);
            EXPECT_NEAR(ici(table, colonne, iu), c.attendu, 0.001);
            EXPECT_EQ(ecartsIci(), "");
        }
        EXPECT_NEAR(auServeur(table, colonne, iu), c.attendu, 0.001);
        const qsizetype depuis = marque();
        tour(tous);
        EXPECT_EQ(envoyesDepuis(depuis), QStringList());
    }
    // Both orders, each on rows of its own.
    void deroulerDansLesDeuxOrdres(const TotalPartage& c)
    {
        for (const auto& [nom, premiers] : {std::pair{"B puis A", QStringList{"B", "A", "C"}}, std::pair{"A puis B", QStringList{"A", "B", "C"}}}) {
            SCOPED_TRACE(nom);
            derouler(c, premiers, QString::fromLatin1(nom).left(1));
            if (HasFatalFailure()) return;
        }
    }

    // The kept figure `colonne` of the holder row `iu` of `table`, on the current device and on
    // the server; NaN where the row is missing.
    double ici(const QString& table, const QString& colonne, const QString& iu)
    {
        const QVariant v = bdd().db().scalaire(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ?").arg(colonne, table), {iu});
        return v.isNull() ? std::nan("") : v.toDouble();
    }
    double auServeur(const QString& table, const QString& colonne, const QString& iu)
    {
        for (const QJsonObject& o : demo::lignesStockees(serveur(), table, idm))
            if (o.value(QStringLiteral("iu")).toString() == iu) return o.value(colonne).toVariant().toDouble();
        return std::nan("");
    }

    // The totals of the current device that differ from a fresh sum of their rows.
    QString ecartsIci()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db())) r << QStringLiteral("%1 [%2] : %3 tenu, %4 compté").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QLatin1Char('\n'));
    }
};
}
