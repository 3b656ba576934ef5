#include "arrets_import.h"
#include "outils_sync.h"
#include "services/sync_mark_util.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

using namespace zolt;
using namespace zolt::test;

namespace {
class EnvoiTest : public SyncTest {};
}

TEST_F(EnvoiTest, PendingRowsAreSentOnceAndMarkedOnlyWhenAcknowledged)
{
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i) ids << vente(i + 1);
    const qint64 panier = bdd().insert("ventes", {{"produit", "Panier"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "3"}, {"etat", "no"}, {"iu", newIu()}});
    const qint64 sansSuccursale = bdd().insert("ventes", {{"produit", "X"}, {"idm", "M1"}, {"id_suc", ""}, {"status", "0"}, {"etat", "no"}, {"iu", newIu()}});
    passe();
    for (qint64 id : ids) EXPECT_EQ(etat("ventes", id), "ok");
    EXPECT_EQ(etat("ventes", panier), "no");
    EXPECT_EQ(etat("ventes", sansSuccursale), "no");
    EXPECT_EQ(stockees("ventes"), 5);
    EXPECT_EQ(sync().status().resumeParTable.value("Ventes"), "5 envoyé(s)");
    EXPECT_EQ(sync().status().pendingParTable.value("ventes"), 0) << "the open cart line and the row without branch are never sent";
    EXPECT_FALSE(sync().status().running);
    ASSERT_TRUE(sync().status().lastOkMs.has_value());

    // A second pass sends nothing more and stores nothing twice.
    passe();
    EXPECT_EQ(stockees("ventes"), 5);
    EXPECT_EQ(sync().status().resumeParTable.value("Ventes"), "À jour");
}

// Each fault of the server or the network, then clean passes: every row ends "ok", each stored
// once on the server with the local content, none lost.
TEST_F(EnvoiTest, NoFaultLosesARowOrStoresItTwice)
{
    // Short enough for the held answer (2 s) to pass it, long enough for a loaded machine's
    // ordinary answers to come within it.
    sync().setDelaiEnvoi(1500);
    struct Cas {
        const char* nom;
        demo::Panne panne;
    };
    const std::vector<Cas> cas = {
        // Twice: the network layer sends a request again by itself once after a cut.
        {"coupure avant stockage", {demo::Panne::Type::CouperAvant, 0, 0, {}, 2}},
        {"coupure après stockage", {demo::Panne::Type::CouperApres, 0, 0, {}, 2}},
        {"erreur 500 après stockage", {demo::Panne::Type::Erreur500Apres}},
        {"réponse retenue au-delà du délai", {demo::Panne::Type::RetenirApres, 2}},
        {"réponse non JSON", {demo::Panne::Type::NonJson}},
        {"statut error", {demo::Panne::Type::StatutErreur}},
        {"acquittement partiel", {demo::Panne::Type::AckPartiel, 0, 2}},
    };
    int attendues = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QList<qint64> ids;
        for (int i = 0; i < 4; ++i) ids << vente(i + 1, 10 * (attendues + i + 1), QString::number(500 + attendues + i));
        attendues += 4;
        demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_ventes", c.panne);
        passe();
        if (c.panne.type != demo::Panne::Type::AckPartiel) {
            EXPECT_TRUE(sync().status().erreursParTable.contains("ventes"));
            EXPECT_TRUE(sync().status().resumeParTable.value("Ventes").startsWith("Erreur : "));
            for (qint64 id : ids) EXPECT_EQ(etat("ventes", id), "no");
        }
        passe();
        patienter(c.panne.type == demo::Panne::Type::RetenirApres ? 2200 : 0);
        passe();
        for (qint64 id : ids) EXPECT_EQ(etat("ventes", id), "ok");
        EXPECT_EQ(stockees("ventes"), attendues);
    }
    // The server holds the local content of every row.
    for (const auto& l : bdd().rawQuery("SELECT iu, pv, qte FROM ventes")) {
        bool trouve = false;
        for (const auto& o : demo::lignesStockees(serveur(), "ventes", "M1"))
            if (o.value("iu").toString() == l.value("iu").toString()) {
                trouve = true;
                EXPECT_DOUBLE_EQ(o.value("pv").toDouble(), l.value("pv").toDouble());
                EXPECT_DOUBLE_EQ(o.value("qte").toDouble(), l.value("qte").toDouble());
            }
        EXPECT_TRUE(trouve) << l.value("iu").toString().toStdString();
    }
}

TEST_F(EnvoiTest, ARowEditedDuringTheRequestIsSentAgainWithItsNewContent)
{
    const qint64 a = vente(1, 100);
    const qint64 b = vente(2, 100);
    demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_ventes", {demo::Panne::Type::RetenirApres, 1});
    bool fini = false;
    executerEnBoucle(sync().syncNow(true, true), [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/api_auto_sync.php").size() == 1; }));
    // A column outside the usual watched ones: the price.
    bdd().update("ventes", {{"pv", 250}}, "id = ?", {b});
    ASSERT_TRUE(attendreQue([&] { return fini; }, 10000));
    EXPECT_EQ(etat("ventes", a), "ok");
    EXPECT_EQ(etat("ventes", b), "no");
    passe();
    EXPECT_EQ(etat("ventes", b), "ok");
    const auto iu = bdd().rawQuery("SELECT iu FROM ventes WHERE id = ?", {b}).value(0).value("iu").toString();
    for (const auto& o : demo::lignesStockees(serveur(), "ventes", "M1"))
        if (o.value("iu").toString() == iu) EXPECT_DOUBLE_EQ(o.value("pv").toDouble(), 250);
    EXPECT_EQ(stockees("ventes"), 2);
}

TEST_F(EnvoiTest, AnAcknowledgementForAnIdNotSentChangesNothing)
{
    const qint64 envoyee = vente();
    // A pending row of another table, whose id the server names by mistake.
    const qint64 autre = bdd().insert("ventes", {{"produit", "Panier"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "3"}, {"etat", "no"}, {"iu", newIu()}});
    demo::Panne p{demo::Panne::Type::AckInconnu};
    p.lids = {autre};
    demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_ventes", p);
    passe();
    EXPECT_EQ(etat("ventes", envoyee), "ok");
    EXPECT_EQ(etat("ventes", autre), "no");
}

TEST_F(EnvoiTest, RejectedRowsGoToQuarantineAtTheFifthRejectionAndComeBackOnRequest)
{
    const qint64 id = vente();
    demo::Panne p{demo::Panne::Type::Rejeter};
    p.lids = {id};
    p.fois = 5;
    demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_ventes", p);
    for (int i = 1; i <= 4; ++i) {
        passe();
        EXPECT_EQ(etat("ventes", id), "no");
        EXPECT_EQ(prefs().getInt(QStringLiteral("sync_rejet_ventes_%1").arg(id)).value_or(0), i);
        EXPECT_EQ(sync().status().resumeParTable.value("Ventes"), "0 envoyé(s), 1 rejeté(s)");
    }
    passe();
    EXPECT_EQ(etat("ventes", id), "rejete");
    EXPECT_FALSE(prefs().contient(QStringLiteral("sync_rejet_ventes_%1").arg(id)));
    EXPECT_EQ(sync().quarantaine(), 1);
    EXPECT_EQ(stockees("ventes"), 0);

    EXPECT_EQ(attendre(sync().relancerQuarantaine()), 1);
    EXPECT_EQ(sync().quarantaine(), 0);
    passe();
    EXPECT_EQ(etat("ventes", id), "ok");
    EXPECT_EQ(stockees("ventes"), 1);
}

TEST_F(EnvoiTest, TheBackOffGrowsWithTheClockAndAWriteOrAForcedPassGetsThrough)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    serveur().forcer("/zolt/mob/ping.php", demo::Reponse::erreur("panne", 503));
    vente();
    const QList<int> minutes = {1, 2, 4, 8, 16, 16};
    for (int m : minutes) {
        attendre(sync().syncNow(true, false));
        ASSERT_TRUE(sync().reportJusqua().has_value());
        EXPECT_EQ(Horloge::maintenant().secsTo(*sync().reportJusqua()), m * 60);
    }
    // An unforced pass waits for the end of the pause.
    serveur().nePlusForcer("/zolt/mob/ping.php");
    serveur().oublierRequetes();
    attendre(sync().syncNow());
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/ping.php").isEmpty());
    Horloge::avancer(16 * 60 * 1000);
    attendre(sync().syncNow());
    EXPECT_EQ(enAttente("ventes"), 0);
    EXPECT_EQ(sync().echecs(), 0);
    EXPECT_FALSE(sync().reportJusqua().has_value());
}

TEST_F(EnvoiTest, PausesHoldPassesBackUntilTheLastOneCloses)
{
    vente();
    attendre(AutoSyncService::pauserEnvoi());
    attendre(AutoSyncService::pauserEnvoi());
    attendre(sync().syncNow(true, true));
    EXPECT_EQ(enAttente("ventes"), 1);
    AutoSyncService::reprendreEnvoi();
    EXPECT_FALSE(sync().kickArme());
    AutoSyncService::reprendreEnvoi();
    EXPECT_TRUE(sync().kickArme());
    EXPECT_EQ(AutoSyncService::pausesOuvertes(), 0);
}

TEST_F(EnvoiTest, AStopCancelsTheTablesAfterTheOneUnderWay)
{
    vente();
    bdd().insert("clients", {{"client", "Awa"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", newIu()}});
    demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_ventes", {demo::Panne::Type::RetenirApres, 1});
    bool fini = false;
    executerEnBoucle(sync().syncNow(true, true), [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(attendreQue([&] { return sync().status().tableEnCours == QStringLiteral("Ventes"); }));
    sync().demanderArret();
    ASSERT_TRUE(attendreQue([&] { return fini; }, 10000));
    EXPECT_EQ(sync().status().resumeParTable.value("Ventes"), "1 envoyé(s)");
    EXPECT_EQ(sync().status().resumeParTable.value("Clients"), "Annulé");
    EXPECT_EQ(enAttente("clients"), 1);
}

TEST_F(EnvoiTest, MarkingABatchSkipsRowsChangedSinceTheyWereRead)
{
    vente(1, 100);
    vente(2, 100);
    const auto lues = bdd().rawQuery("SELECT * FROM ventes ORDER BY id");
    bdd().update("ventes", {{"qte", 7}}, "id = ?", {lues[1].value("id")});
    EXPECT_EQ(marquerLotEnvoye(bdd().db(), "ventes", lues), 1);
    EXPECT_EQ(etat("ventes", lues[0].value("id").toLongLong()), "ok");
    EXPECT_EQ(etat("ventes", lues[1].value("id").toLongLong()), "no");
    // Through the gateway the flag given stays "ok" and the write is announced.
    const auto relues = bdd().rawQuery("SELECT * FROM ventes WHERE id = ?", {lues[1].value("id")});
    EXPECT_EQ(marquerLotEnvoye(bdd(), "ventes", relues), 1);
    EXPECT_EQ(etat("ventes", lues[1].value("id").toLongLong()), "ok");
    EXPECT_TRUE(sync().debounceArme());
}

TEST_F(EnvoiTest, ForcedExportResendsThePeriodButNeverCartLines)
{
    const qint64 dansPeriode = vente();
    bdd().update("ventes", {{"date_operation", "2026-11-30 18:00:00"}, {"etat", "ok"}}, "id = ?", {dansPeriode});
    const qint64 avant = vente();
    bdd().update("ventes", {{"date_operation", "2026-10-01"}, {"etat", "ok"}}, "id = ?", {avant});
    const qint64 panier = bdd().insert("ventes", {{"idm", "M1"}, {"id_suc", "S1"}, {"status", "3"}, {"etat", "ok"}, {"iu", newIu()},
                                                  {"date_operation", "2026-11-15"}});
    attendre(sync().exportForce(QDate(2026, 11, 1), QDate(2026, 11, 30)));
    EXPECT_EQ(etat("ventes", dansPeriode), "ok");
    EXPECT_EQ(etat("ventes", avant), "ok");
    EXPECT_EQ(etat("ventes", panier), "ok");
    EXPECT_EQ(stockees("ventes"), 1);
}

// The batch is written as JSON text by hand: what the server reads back must be the local value,
// whatever the text holds and whatever the number.
TEST_F(EnvoiTest, EveryValueReachesTheServerAsItIsHeldLocally)
{
    struct Cas { const char* nom; const char* colonne; QVariant valeur; QJsonValue attendu; };
    const Cas cas[] = {
        {"guillemets et barre oblique inverse", "produit", QString("Pain \"maison\" C:\\caisse"), QJsonValue("Pain \"maison\" C:\\caisse")},
        {"retours à la ligne et tabulation", "produit", QString("ligne 1\nligne 2\r\n\tfin"), QJsonValue("ligne 1\nligne 2\r\n\tfin")},
        {"caractères de contrôle", "produit", QString(QChar(0x01)) + "x" + QChar(0x1f), QJsonValue(QString(QChar(0x01)) + "x" + QChar(0x1f))},
        {"accents et écritures", "produit", QString("Crème brûlée · 面包 · 🍞"), QJsonValue("Crème brûlée · 面包 · 🍞")},
        {"décimal court", "pv", 0.1, QJsonValue(0.1)},
        {"décimal long", "pv", 1234567.891, QJsonValue(1234567.891)},
        {"entier", "pv", qint64(9007199254740991), QJsonValue(qint64(9007199254740991))},
        {"négatif", "pv", -42.5, QJsonValue(-42.5)},
        {"vide", "produit", QString(""), QJsonValue("")},
    };
    QList<qint64> ids;
    for (const auto& c : cas)
        ids << bdd().insert("ventes", {{"produit", "P"}, {"pv", 1}, {c.colonne, c.valeur}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "no"}, {"iu", newIu("V")}});
    const qint64 sansValeur = bdd().insert("ventes", {{"produit", "Sans nature"}, {"nature", QVariant()}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                                      {"etat", "no"}, {"iu", newIu("V")}});
    passe();
    QHash<QString, QJsonObject> parIu;
    for (const auto& o : demo::lignesStockees(serveur(), "ventes", "M1")) parIu.insert(o.value("iu").toString(), o);
    for (int i = 0; i < std::size(cas); ++i) {
        SCOPED_TRACE(cas[i].nom);
        EXPECT_EQ(etat("ventes", ids[i]), "ok");
        const QString iu = bdd().rawQuery("SELECT iu FROM ventes WHERE id = ?", {ids[i]}).value(0).value("iu").toString();
        ASSERT_TRUE(parIu.contains(iu));
        EXPECT_EQ(parIu.value(iu).value(cas[i].colonne), cas[i].attendu);
    }
    const QString iu = bdd().rawQuery("SELECT iu FROM ventes WHERE id = ?", {sansValeur}).value(0).value("iu").toString();
    ASSERT_TRUE(parIu.contains(iu));
    EXPECT_TRUE(parIu.value(iu).value("nature").isNull());
    EXPECT_EQ(etat("ventes", sansValeur), "ok");
}

// A pending row left without its key (an earlier program's, or a path that forgot it) is given one
// by the pass that sends it, so the server takes it once rather than refusing it at every pass;
// a keyed row keeps its own.
TEST_F(EnvoiTest, AKeylessRowIsKeyedAsItIsSentAndTakenOnce)
{
    const qint64 sansCle = bdd().insert("categories", {{"categorie", "Boissons"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", ""}});
    const qint64 cleNo = bdd().insert("categories", {{"categorie", "Savons"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", "no"}});
    const qint64 avecCle = bdd().insert("categories", {{"categorie", "Pains"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", "CAT1"}});
    passe();
    QStringList cles;
    for (const qint64 id : {sansCle, cleNo, avecCle}) {
        EXPECT_EQ(etat("categories", id), "ok") << id;
        cles << bdd().rawQuery("SELECT iu FROM categories WHERE id = ?", {id}).value(0).value("iu").toString();
    }
    EXPECT_TRUE(cles[0].startsWith(QStringLiteral("LEG%1_").arg(sansCle))) << cles[0].toStdString();
    EXPECT_TRUE(cles[1].startsWith(QStringLiteral("LEG%1_").arg(cleNo))) << cles[1].toStdString();
    EXPECT_EQ(cles[2], "CAT1");
    QStringList recues;
    for (const QJsonObject& o : demo::lignesStockees(serveur(), "categories", "M1")) recues << o.value("iu").toString();
    recues.sort();
    cles.sort();
    EXPECT_EQ(recues, cles);
    EXPECT_EQ(sync().status().resumeParTable.value("Catégories"), "3 envoyé(s)");
}

// The pending rows of several branches go in the order of their ids, whatever the branch, each
// once, among rows sent long ago: each branch's are read through the index of the merchant, the
// branch and the flag that the schema makes, so the pass builds no index of its own (one built
// over a large table held the write lock for the whole read of it), and no statement of the
// pass takes more steps among ten times as many rows sent long ago.
TEST_F(EnvoiTest, PendingRowsOfEveryBranchGoInIdOrderThroughTheSchemaIndexes)
{
    serveur().garderRequetes(200);
    const auto semer = [](int debut, int n, const char* etat) {
        bdd().db().execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM k WHERE i < ?2) "
                                          "INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, idm, id_suc, status, etat, iu, date_operation) "
                                          "SELECT 'Pain', '123', 1, 100, 100, 'M1', 'S' || (1 + i % 3), '0', ?3, 'VB' || i, '2026-12-01' FROM k"),
                           {debut, debut + n - 1, etat});
    };
    // The indexes of the table the rows are in (the pass may make those of empty tables).
    const auto index = [] {
        return bdd().db().scalaire(QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'index' "
                                                  "AND tbl_name = 'ventes' ORDER BY name)")).toString();
    };
    // Three branches' rows interleaved, more of them than a batch holds.
    const int enAttenteParPasse = 2 * AutoSyncService::tailleLot + 100;
    const auto passeMesuree = [&](test::RelevePas& releve, test::RelevePas::Releve& pas) {
        const QString avant = index();
        releve.mesurer(pas, [&] { passe(); });
        EXPECT_EQ(index(), avant) << "la passe a fait un index";
    };
    test::RelevePas releve(bdd().chemin());
    semer(0, 1000, "ok");
    semer(1000, enAttenteParPasse, "no");
    test::RelevePas::Releve petit, grand;
    passeMesuree(releve, petit);
    EXPECT_EQ(enAttente("ventes"), 0);
    semer(1000 + enAttenteParPasse, 10'000, "ok");
    semer(11'000 + enAttenteParPasse, enAttenteParPasse, "no");
    passeMesuree(releve, grand);
    EXPECT_EQ(enAttente("ventes"), 0);
    EXPECT_EQ(stockees("ventes"), 2 * enAttenteParPasse);
    const QStringList fautes = test::RelevePas::quiCroissent(petit, grand);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join('\n').toStdString();

    // Every row sent once, in the order of the ids across the branches.
    QList<qint64> envoyees;
    for (const demo::Requete& r : serveur().requetesVers(QStringLiteral("/zolt/mob/api_auto_sync.php"))) {
        if (r.champ("action") != QLatin1String("sync_ventes")) continue;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.champ("data").toUtf8()).array()) envoyees << v.toObject().value("_lid").toInteger();
    }
    ASSERT_EQ(envoyees.size(), 2 * enAttenteParPasse);
    EXPECT_TRUE(std::is_sorted(envoyees.cbegin(), envoyees.cend()));
    EXPECT_EQ(QSet<qint64>(envoyees.cbegin(), envoyees.cend()).size(), envoyees.size());
}
