// The cash ledger's and the exchange operations' « Exporter »: two at once and beside a background
// pass, in either order, each waiting row reaches the server once and none is left waiting; a
// batch the server refuses after it took the first leaves the first marked sent and the rest
// waiting.
#include "../transport/envois_a_la_main.h"
#include "change/change_services.h"
#include "change/journal_caisse.h"
#include "outils_change.h"
#include "services/caisse_change_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisJournalCaisse : public AvecEnvoisALaMain<ChangeTest> {
protected:
    void SetUp() override
    {
        AvecEnvoisALaMain<ChangeTest>::SetUp();
        serveur().garderRequetes(2000);
    }
    static void mouvement(const QString& iu)
    {
        bdd().insert("caisse_change", {{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"}, {"caissier_nom", "Kasa"},
                                       {"devise", "USD"}, {"sens", "entree"}, {"montant", 10.0}, {"type", "INITIAL"}, {"date_operation", "2026-12-17"},
                                       {"heure", "08:00:00"}, {"status", "0"}});
    }
    static QCoro::Task<> exporter()
    {
        ContexteCaisse ctx;
        ctx.idm = QStringLiteral("M1");
        try {
            co_await JournalCaisse::exporter(ctx, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"));
        } catch (const std::exception&) {
        }
    }
};

TEST_F(EnvoisJournalCaisse, DeuxExportsOuUnExportAuxCotesDeLaPasseEnvoientChaqueMouvementUneFois)
{
    const QPointer<ChangeServicesPage> page = ouvrirEcran<ChangeServicesPage>();
    const QList<RouteALaMain> cas{
        {"journal", "caisse_change", "etat", &mouvement, &exporter, CaisseChangeService::script(), "operations", "sync_caisse_change"},
        {"operations",
         "operations_changes",
         "etat",
         [](const QString& iu) {
             bdd().insert("operations_changes", {{"iu", iu}, {"date_operation", "2026-12-10 08:00:00"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
         },
         [page]() -> QCoro::Task<> {
             if (page) co_await page->_exporterOperations(QDate(2026, 12, 1), QDate(2026, 12, 31));
         },
         "/zolt/mob/api_operations_change.php",
         "operations",
         "sync_operations_changes"},
    };
    for (const RouteALaMain& c : cas) chaqueLigneUneFois(c);
}

TEST_F(EnvoisJournalCaisse, UnLotRefuseApresLePremierLaisseLePremierMarqueEtLeResteEnAttente)
{
    // Written past the gateway, which would call a background pass: the export alone sends them.
    for (int i = 1; i <= 450; ++i)
        bdd().db().execute("INSERT INTO caisse_change (iu, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant, type, date_operation, heure, "
                           "status, etat) VALUES (?, 'M1', 'S1', 'kasa@change.cd', 'Kasa', 'USD', 'entree', 10, 'INITIAL', '2026-12-17', '08:00:00', "
                           "'0', 'no')",
                           {QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'))});
    int recus = 0;
    serveur().routeAction(CaisseChangeService::script(), "sync_export", [&recus](const demo::Requete&, demo::ServeurDemo&) {
        return ++recus == 1 ? demo::Reponse::json({{"status", "success"}, {"inserted", 400}, {"updated", 0}})
                            : demo::Reponse::erreur(QStringLiteral("Quota atteint"));
    });
    ContexteCaisse ctx;
    ctx.idm = QStringLiteral("M1");
    EXPECT_ANY_THROW(attendre(JournalCaisse::exporter(ctx, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"))));
    EXPECT_EQ(recus, 2);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM caisse_change WHERE etat = 'ok'").toInt(), 400);
    // The rows of the refused batch go with the next export, and only they.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM caisse_change WHERE etat = 'no'").toInt(), 50);
    EXPECT_EQ(bdd().db().scalaire("SELECT MIN(iu) FROM caisse_change WHERE etat = 'no'").toString(), "M401");
}
}
