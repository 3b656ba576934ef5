// The step engine of the server import: the sector lists, the resume index of silent runs, the
// paging offsets, the generic copy, the server exchange's failures and the step time limit.
#include "outils_import.h"
#include "services/fusion_lignes.h"

using namespace zolt;
using namespace zolt::test;

namespace {
// Runs import steps against the test server, either one at a time or as a whole silent run, then
// checks the requests sent, the rows written and the preferences left behind. Two kinds of
// progress live in the preferences: the step a run resumes from, and the row offset a paged step
// resumes from. Both are keyed by merchant and period, so a test that resumes must repeat the
// dates of its first run. Faults and stored rows are set up before the step that meets them, and
// the request log is cleared between two runs when only the second one's requests count.
class Etapes : public ImportTest {
protected:
    // A whole-table copy of a table made for the case.
    static EtapeImport copieDe(const QString& table)
    {
        // The fields not set here keep their defaults. The action is derived from the table name,
        // so "essai_cle" is asked for as "get_essai_cle".
        EtapeImport e;
        e.libelle = "Essai";
        e.action = "get_" + table;
        e.table = table;
        return e;
    }
};

// One sector name with the length of its list and the label found right after the 18 common steps.
// A sector without a group of its own has the stock rebuild there.
struct CasSecteur {
    const char* secteur;
    int etapes;
    const char* apresCommunes;   // the step after "Charges de revient"
};
class ListeDuSecteur : public ImportTest, public ::testing::WithParamInterface<CasSecteur> {};
}

TEST_P(ListeDuSecteur, HoldsTheCommonStepsItsGroupAndTheStockRebuildLast)
{
    const auto& cas = GetParam();
    const auto etapes = DashboardImportService::_buildSteps(QString::fromUtf8(cas.secteur));
    // Must stop the test on a mismatch, since the fixed indexes below would read past the end of a
    // shorter list. With 19 steps, index 18 is also the last one.
    ASSERT_EQ(int(etapes.size()), cas.etapes);
    EXPECT_EQ(etapes.front().libelle, "Catégories");
    EXPECT_EQ(etapes[3].libelle, "Ventes");
    EXPECT_EQ(etapes[17].libelle, "Charges de revient");
    EXPECT_EQ(etapes[18].libelle, QString::fromUtf8(cas.apresCommunes));
    EXPECT_EQ(etapes.back().libelle, "Recalage du stock");
}

// A count is 18 common steps, plus the sector's group, plus the rebuild: RESTAURANT gives 18 + 2 +
// 1 = 21. Trailing spaces matter: "RESTAURANT " gets the common list only, while "HOTEL " is given
// with its space and gets its group.
INSTANTIATE_TEST_SUITE_P(Secteurs, ListeDuSecteur,
                         ::testing::Values(CasSecteur{"", 19, "Recalage du stock"}, CasSecteur{"RESTAURANT", 21, "Tables"},
                                           CasSecteur{"RESTAURANT ", 19, "Recalage du stock"}, CasSecteur{"ecole", 27, "Années scolaires"},
                                           CasSecteur{"HOTEL ", 30, "Hôtel — config"}, CasSecteur{"CLINIQUE", 28, "Médecins"},
                                           CasSecteur{"SALLE DE SPORT", 25, "Abonnés salle"}, CasSecteur{"PARKING", 24, "Tarifs parking"},
                                           CasSecteur{"COLLECTE DES TAXES / PAIEMENTS", 23, "Services taxes"},
                                           CasSecteur{"CHANGE ET MOBILE MONEY", 25, "Opérations de change"},
                                           CasSecteur{"EPARGNE A LA CARTE", 22, "Membres épargne"},
                                           CasSecteur{"LOCATION BUS AUX ENTREPRISES", 28, "Bus"},
                                           CasSecteur{"SERVICE ABONNEMENT", 22, "Abonnés service"}));

TEST_F(Etapes, ASilentRunWithoutMerchantSendsNothing)
{
    prefs().remove("idm");
    EXPECT_FALSE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, {})));
    EXPECT_TRUE(actions().isEmpty());
}

TEST_F(Etapes, AFailedStepHoldsTheResumeIndexAndTheNextRunBeginsThere)
{
    // The key must be built from the same merchant and dates as the runs below, or the checks
    // would look at another run's index.
    const QString cle = DashboardImportService::cleReprise("M1", QDate(2026, 1, 1), QDate(2026, 12, 31));
    QStringList vus;
    const auto suivre = [&](int n, int total, const QString& libelle) { vus << QStringLiteral("%1/%2 %3").arg(n).arg(total).arg(libelle); };
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_depenses", {demo::Panne::Type::StatutErreur});
    EXPECT_FALSE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), suivre, {})));
    EXPECT_EQ(vus.size(), 19) << "a failed step does not stop the run";
    // The stored index counts from zero while the progress callback counts from one: « Dépenses »
    // is index 4 and is shown as 5/19. Later steps succeed, yet the index stays on the failed one.
    EXPECT_EQ(prefs().getInt(cle).value_or(-1), 4);

    vus.clear();
    serveur().oublierRequetes();
    EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), suivre, {})));
    EXPECT_EQ(vus.value(0), "5/19 Dépenses");
    // Steps 5 to 19 make 15 calls. The steps before the failure, sales among them, are not asked
    // for again, and a run without failure drops the index.
    EXPECT_EQ(vus.size(), 15);
    EXPECT_FALSE(actions().contains("get_ventes"));
    EXPECT_TRUE(actions().contains("get_charges_produit"));
    EXPECT_FALSE(prefs().contient(cle));
}

TEST_F(Etapes, AStoredIndexOutsideTheListStartsAtTheFirstStep)
{
    const QString cle = DashboardImportService::cleReprise("M1", QDate(2026, 1, 1), QDate(2026, 12, 31));
    // Valid indexes go from 0 to 18, so 19 is the first one past the end; taken as it stands, it
    // would leave no step to run.
    for (qint64 stocke : {qint64(-3), qint64(19), qint64(40)}) {
        SCOPED_TRACE(stocke);
        prefs().setInt(cle, stocke);
        QStringList vus;
        const auto suivre = [&](int n, int, const QString&) { vus << QString::number(n); };
        EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), suivre, {})));
        EXPECT_EQ(vus.value(0), "1");
    }
}

TEST_F(Etapes, APageOfExactlyTwoThousandRowsAsksOnceMoreAndThenForgetsItsOffset)
{
    // A full page can't tell whether more rows follow, so a second request at offset 2000 is
    // needed; it brings nothing and ends the step.
    ventesServeur(2000);
    const ResultatEtape r = executer(etapeDe({}, "Ventes"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const auto d = demandes("get_ventes");
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].champ("offset"), "0");
    EXPECT_EQ(d[1].champ("offset"), "2000");
    EXPECT_EQ(d[0].champ("limit"), "2000");
    EXPECT_EQ(d[0].champ("start_date"), "2026-01-01");
    EXPECT_EQ(d[0].champ("end_date"), "2026-12-31");
    EXPECT_EQ(lignes("ventes"), 2000);
    EXPECT_FALSE(prefs().contient(DashboardImportService::cleOffset("M1", "get_ventes", "2026-01-01", "2026-12-31")));
}

TEST_F(Etapes, AShortFirstPageIsTheOnlyRequest)
{
    // One row fewer than the limit of 2000 already proves that the page is the last.
    ventesServeur(1999);
    ASSERT_TRUE(executer(etapeDe({}, "Ventes")).ok);
    EXPECT_EQ(demandes("get_ventes").size(), 1);
    EXPECT_EQ(lignes("ventes"), 1999);
}

TEST_F(Etapes, APagedStepCutOnItsThirdRequestResumesFromTheStoredOffset)
{
    ventesServeur(4500);
    const QString cle = DashboardImportService::cleOffset("M1", "get_ventes", "2026-01-01", "2026-12-31");
    // A read is sent again on a fresh connection (by the client, and by Qt itself): every try
    // of the third page is cut.
    demo::Panne p{demo::Panne::Type::CouperAvant};
    // The 4500 rows make pages of 2000, 2000 and 500. Two requests pass, then up to eight are cut,
    // which outlasts the automatic resends of the third.
    p.sauter = 2;
    p.fois = 8;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_ventes", p);
    EXPECT_FALSE(executer(etapeDe({}, "Ventes")).ok);
    // The offset moves only past pages already written: two full pages give 4000, which is where
    // the next run asks from.
    EXPECT_EQ(prefs().getInt(cle).value_or(-1), 4000);
    EXPECT_EQ(lignes("ventes"), 4000) << "the pages before the cut stay written, whole";

    // Cuts left over from the eight would otherwise hit the resumed request too.
    demo::viderPannes(serveur());
    serveur().oublierRequetes();
    ASSERT_TRUE(executer(etapeDe({}, "Ventes")).ok);
    const auto d = demandes("get_ventes");
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d[0].champ("offset"), "4000");
    EXPECT_EQ(lignes("ventes"), 4500);
    EXPECT_EQ(lignes("ventes", "etat = 'ok'"), 4500);
    EXPECT_FALSE(prefs().contient(cle));
}

TEST_F(Etapes, ServerFailuresBecomeTheStepsMessage)
{
    struct Cas {
        demo::Reponse reponse;
        QString message;
    };
    const QByteArray page = "<!DOCTYPE html><html><head><title>Erreur</title></head><body>Le service est momentanément indisponible</body></html>";
    // In order: a page that isn't JSON is quoted by its first 80 characters, without its leading
    // spaces; an HTTP error wins over a body that is valid JSON; the server's own message is
    // passed on as it is; and a refusal without a message falls back on the action's name.
    const QList<Cas> cas = {
        {demo::Reponse::brut("  " + page, "text/html"), "Reponse non-JSON: " + QString::fromUtf8(page).left(80)},
        {demo::Reponse::brut("{}", "application/json", 500), "HTTP 500"},
        {demo::Reponse::erreur("base pleine"), "base pleine"},
        {demo::Reponse::json({{"status", "fail"}}), "erreur get_charges_produit"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.message.toStdString());
        serveur().forcer(DashboardImportService::scriptImport, c.reponse);
        const ResultatEtape r = executer(etapeDe({}, "Charges de revient"));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST_F(Etapes, AStepPastItsTimeLimitFailsAndTheNextStepStillRuns)
{
    // Far apart, so that a loaded machine neither ends the slow step in time nor the next one late.
    DashboardImportService::setDelaiEtape(std::chrono::milliseconds(1500));
    // The answer itself is a valid, empty success, so only its delay of 8 seconds against a limit
    // of 1.5 can fail the step.
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}, {"data", QJsonArray()}});
    lente.delaiMs = 8000;
    serveur().forcer(DashboardImportService::scriptImport, lente);
    const ResultatEtape r = executer(etapeDe({}, "Clients"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, DashboardImportService::messageDelai);
    // The forced answer holds for the whole script, whatever the action, so the next step would
    // also time out if it stayed.
    serveur().nePlusForcer(DashboardImportService::scriptImport);
    EXPECT_TRUE(executer(etapeDe({}, "Fournisseurs")).ok);
}

TEST_F(Etapes, TheGenericCopyReplacesAKeylessTableButKeepsRowsWaitingForUpload)
{
    // Without an iu column the copy has nothing to match rows by, so it replaces the synced rows
    // of this merchant and branch. The four rows below differ in state, branch or merchant to show
    // how far that deletion reaches.
    bdd().db().exec("CREATE TABLE essai_sans_cle (id INTEGER PRIMARY KEY, idm TEXT, id_suc TEXT, etat TEXT, libelle TEXT, id_enligne INTEGER)");
    bdd().db().exec("INSERT INTO essai_sans_cle (idm, id_suc, etat, libelle) VALUES ('M1', 'S1', 'ok', 'ancien'), ('M1', 'S1', 'no', 'local'), "
                    "('M1', 'S2', 'ok', 'autre branche'), ('M2', 'S1', 'ok', 'autre marchand')");
    const EtapeImport e = copieDe("essai_sans_cle");
    // No rows sent: nothing is deleted.
    ASSERT_TRUE(executer(e).ok);
    EXPECT_EQ(lignes("essai_sans_cle"), 4);

    demo::stockerLignes(serveur(), "essai_sans_cle", "M1",
                        {QJsonObject{{"iu", "A"}, {"libelle", "du serveur"}, {"id_enligne", "0"}, {"colonne_inconnue", 1}},
                         QJsonObject{{"iu", "B"}, {"libelle", "second"}, {"id_enligne", 12}}});
    ASSERT_TRUE(executer(e).ok);
    // Two rows from the server plus the local one still waiting. The columns the table lacks, iu
    // and colonne_inconnue, are dropped without failing the step.
    EXPECT_EQ(lignes("essai_sans_cle", "idm = 'M1' AND id_suc = 'S1'"), 3);
    EXPECT_EQ(lignes("essai_sans_cle", "libelle = 'local' AND etat = 'no'"), 1);
    EXPECT_EQ(lignes("essai_sans_cle", "libelle IN ('autre branche', 'autre marchand')"), 2);
    EXPECT_EQ(lignes("essai_sans_cle", "libelle = 'ancien'"), 0);
    const QJsonObject premier = demo::lignesStockees(serveur(), "essai_sans_cle", "M1").value(0);
    // An id_enligne of "0" counts as missing and takes the id the server gave the row, whereas the
    // 12 sent with the second row is kept.
    EXPECT_EQ(ligne("SELECT id_enligne, etat FROM essai_sans_cle WHERE libelle = 'du serveur'").value("id_enligne").toLongLong(),
              premier.value("id").toInteger());
    EXPECT_EQ(ligne("SELECT id_enligne FROM essai_sans_cle WHERE libelle = 'second'").value("id_enligne").toInt(), 12);
    EXPECT_EQ(ligne("SELECT etat FROM essai_sans_cle WHERE libelle = 'second'").value("etat").toString(), "ok");
}

TEST_F(Etapes, TheGenericCopyMeetsRowsByKeyAndSkipsEmptyKeys)
{
    bdd().db().exec("CREATE TABLE essai_cle (id INTEGER PRIMARY KEY, iu TEXT, idm TEXT, etat TEXT, libelle TEXT)");
    // K1 is already synced and takes the server's label; K2 has a local change waiting for upload
    // and must keep its own.
    bdd().db().exec("INSERT INTO essai_cle (iu, idm, etat, libelle) VALUES ('K1', 'M1', 'ok', 'ancien'), ('K2', 'M1', 'no', 'modifié ici')");
    demo::stockerLignes(serveur(), "essai_cle", "M1",
                        {QJsonObject{{"iu", "K1"}, {"libelle", "nouveau"}}, QJsonObject{{"iu", "K2"}, {"libelle", "du serveur"}},
                         QJsonObject{{"iu", "K3"}, {"libelle", "ajouté"}}});
    // Rows without a usable key never reach the table.
    for (const char* vide : {"no", "0"}) {
        QJsonObject o{{"libelle", QString("sans clé ") + vide}};
        o.insert("iu", vide);
        demo::stockerLignes(serveur(), "essai_cle", "M1", {o});
    }
    const EtapeImport e = copieDe("essai_cle");
    ASSERT_TRUE(executer(e).ok);
    // K1, K2 and the added K3. Storing the rows keyed "no" or "0" would make it more.
    EXPECT_EQ(lignes("essai_cle"), 3);
    EXPECT_EQ(ligne("SELECT libelle FROM essai_cle WHERE iu = 'K1'").value("libelle").toString(), "nouveau");
    EXPECT_EQ(ligne("SELECT libelle, etat FROM essai_cle WHERE iu = 'K2'").value("libelle").toString(), "modifié ici");
    EXPECT_EQ(ligne("SELECT etat FROM essai_cle WHERE iu = 'K3'").value("etat").toString(), "ok");
}

TEST_F(Etapes, AGenericCopyIntoATableThisDeviceLacksSucceedsAndWritesNothing)
{
    // A row is there to be copied, so the success doesn't come from an empty answer.
    demo::stockerLignes(serveur(), "table_absente", "M1", {QJsonObject{{"iu", "X"}}});
    const EtapeImport e = copieDe("table_absente");
    EXPECT_TRUE(executer(e).ok);
}

TEST_F(Etapes, TwoRunsStartedTogetherRunOneAfterTheOther)
{
    bool premierFini = false;
    int secondDebut = 0;
    const auto fin = [&](std::exception_ptr) {};
    // Starts the first run without waiting for it. The flag goes in as a reference parameter, not
    // a capture, because a coroutine's captures would die with the temporary lambda; the flag
    // itself must outlive the run.
    executerEnBoucle(
        [](bool& fini) -> QCoro::Task<> {
            co_await DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, {});
            fini = true;
        }(premierFini),
        fin);
    const auto suivre = [&](int, int, const QString&) {
        // Decided at the second run's first step only: 1 if the first run was over by then, -1 if
        // not. A 0 left at the end means that no step was reported. The two periods differ, so the
        // wait doesn't depend on sharing one.
        if (secondDebut == 0) secondDebut = premierFini ? 1 : -1;
    };
    EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 2, 1), QDate(2026, 2, 28), suivre, {})));
    EXPECT_EQ(secondDebut, 1) << "the second run began while the first was still running";
    ASSERT_TRUE(attendreQue([&] { return premierFini; }));
}

TEST_F(Etapes, TheConnectionsPageCacheAndTemporaryStorageComeBackAfterARunWhetherItsStepsSucceedOrFail)
{
    // Settings of its own, so that a step leaving its larger cache or its storage in memory
    // behind, or SQLite's defaults in their place, all show.
    bdd().db().exec("PRAGMA cache_size = -3000");
    bdd().db().exec("PRAGMA temp_store = FILE");
    // Both settings belong to the connection, so they are read through the one the import uses.
    // SQLite takes a negative cache size as KiB and reports FILE as 1, apart from its default of 0
    // and from 2 for memory.
    const auto reglages = [&] {
        return std::make_pair(bdd().db().scalaire("PRAGMA cache_size").toLongLong(), bdd().db().scalaire("PRAGMA temp_store").toLongLong());
    };
    // The sales, written before the failing step, are written with their journal in memory.
    ventesServeur(10);
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_depenses", {demo::Panne::Type::StatutErreur});
    EXPECT_FALSE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, {})));
    EXPECT_EQ(lignes("ventes"), 10);
    EXPECT_EQ(reglages(), std::make_pair(qint64(-3000), qint64(1)));
    // This run resumes at the failed « Dépenses », so it checks the settings after the remaining
    // steps succeed, without writing the sales again.
    EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, {})));
    EXPECT_EQ(reglages(), std::make_pair(qint64(-3000), qint64(1)));
}
