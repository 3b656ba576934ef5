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
#include <QStringList>
#include <functional>
#include <memory>

namespace zolt::test {

class TroisAppareils : public ZoltTest {
protected:
    const QString idm = QStringLiteral("M77"), idsuc = QStringLiteral("S1");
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

    // The totals of the current device that differ from a fresh sum of their rows.
    QString ecartsIci()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db())) r << QStringLiteral("%1 [%2] : %3 tenu, %4 compté").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QLatin1Char('\n'));
    }
};
}
