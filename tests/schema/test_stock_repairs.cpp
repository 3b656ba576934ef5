#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include "services/schema/reparations_stock.h"
#include "services/stock_service.h"

using namespace zolt;

namespace {

const char* const motifBascule = "Report de solde a la bascule stock par mouvements";
QString motifAjustement(const QString& q)
{
    return "Journal incomplet : stock initial reconstitue = " + q
        + " (quantite de la fiche produit) — des entrees anciennes (ex. import de fichier) n'avaient pas laisse de "
          "trace au journal";
}

class ReparationsStockTest : public test::ZoltTest {
public:
    qint64 produit(const QString& barcode, const QVariant& qte, const QString& idm = "M1", const QString& suc = "S1",
                   const QVariant& status = 0, const QVariant& nature = {})
    {
        db.execute("INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
                   "VALUES (?, ?, 2, 3, ?, ?, ?, ?, ?)",
                   {"Produit " + barcode, barcode, qte, idm, suc, status, nature});
        return db.dernierId();
    }
    qint64 mouvement(const QString& barcode, const QString& operation, double qte, const QString& idm = "M1",
                     const QString& suc = "S1", const QString& num = {}, const QString& motif = {})
    {
        db.execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, num, iu, motif) "
                   "VALUES (?, ?, ?, '0', ?, ?, ?, ?, ?)",
                   {barcode, operation, qte, idm, suc, num.isEmpty() ? QVariant() : num, num.isEmpty() ? QVariant() : num,
                    motif.isEmpty() ? QVariant() : motif});
        return db.dernierId();
    }
    void vente(const QString& barcode, double qte, const QVariant& nature = "Produit", const QString& status = "0",
               const QVariant& sansStock = {}, const QString& idm = "M1", const QString& suc = "S1")
    {
        db.execute("INSERT INTO ventes (barcode, qte, nature, status, vendre_sans_stock, idm, id_suc) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {barcode, qte, nature, status, sansStock, idm, suc});
    }
    QVariant qteProduit(qint64 id) { return db.scalaire("SELECT qte FROM produits WHERE id = ?", {id}); }
    Lignes reports(const QString& where = "1")
    {
        return db.query("SELECT * FROM entre_sorties WHERE operation = 'Report initial' AND " + where + " ORDER BY idm, id_suc, barcode, num");
    }
    // The opening balances carry the clock's day, never the calendar's.
    static QString aujourdhui() { return QStringLiteral("2026-03-05"); }

protected:
    SqliteDb db;
};

// ---- An older file at version 19, brought to 51 ----------------------------------------------

class FichierV19Test : public ReparationsStockTest {
protected:
    void SetUp() override
    {
        ReparationsStockTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 50)));
        construire(db, dossier() + "/v19.db");
    }
    void TearDown() override
    {
        Horloge::liberer();
        ReparationsStockTest::TearDown();
    }

    // The three stock tables as older builds wrote them, brought to version 19, then filled.
    void construire(SqliteDb& base, const QString& chemin)
    {
        base.ouvrir(chemin);
        base.exec("PRAGMA synchronous = OFF");
        base.exec("CREATE TABLE produits (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, barcode TEXT, pa REAL, "
                  "pv REAL, qte REAL, idm TEXT, id_suc TEXT, tot_pa REAL, tot_pv REAL, nature TEXT, etat TEXT, "
                  "status INTEGER, id_categorie TEXT)");
        base.exec("CREATE TABLE entre_sorties (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, id_produit TEXT, "
                  "operation TEXT, qte REAL, user TEXT, date_operation TEXT, pa REAL, pv REAL, provenance TEXT, "
                  "destination TEXT, barcode TEXT, status TEXT, id_user TEXT, idm TEXT, id_suc TEXT, num TEXT, "
                  "etat TEXT DEFAULT 'no', id_enligne INTEGER NOT NULL DEFAULT 0)");
        base.exec("CREATE TABLE ventes (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, id_produit TEXT, "
                  "qte REAL NOT NULL DEFAULT 0, pa REAL, pv REAL, facture TEXT, date_operation TEXT, status TEXT, "
                  "idm TEXT, id_suc TEXT, barcode TEXT, etat TEXT DEFAULT 'no', iu TEXT, nature TEXT, "
                  "id_categorie TEXT, tableid TEXT)");
        // Each file keeps its version in its own table; the preference must not stand for it.
        prefs().remove("database_version");
        MigrationService(test::etapesDe(1, 19)).migrate(base, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(base), 19);
        remplir(base);
    }

    void remplir(SqliteDb& d)
    {
        auto p = [&](const QString& bc, const QVariant& qte, const QString& idm = "M1", const QString& suc = "S1",
                     const QVariant& status = 0, const QVariant& nature = {}) {
            d.execute("INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
                      "VALUES (?, ?, 2, 3, ?, ?, ?, ?, ?)",
                      {"Produit " + bc, bc, qte, idm, suc, status, nature});
            return d.dernierId();
        };
        // Older movements have no motif column: the switch adds it, empty.
        auto m = [&](const QString& bc, const QString& op, double qte, const QString& num = {}) {
            d.execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, num) "
                      "VALUES (?, ?, ?, '0', 'M1', 'S1', ?)",
                      {bc, op, qte, num.isEmpty() ? QVariant() : num});
        };
        auto v = [&](const QString& bc, double qte, const QVariant& nature = "Produit", const QString& status = "0") {
            d.execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc) VALUES (?, ?, ?, ?, 'M1', 'S1')",
                      {bc, qte, nature, status});
        };
        ids["A"] = p("A1", 10);
        v("A1", 3);
        ids["B"] = p("B1", 5, "M1", "S1", 0, "Produit");
        m("B1", "Entree", 8);
        ids["C"] = p("C1", -4);
        m("C1", "Sortie", 6);
        ids["D"] = p("D1", 5.0);
        m("D1", "Sortie", 5);
        v("D1", 1);
        ids["F"] = p("F1", 7);
        v("F1", 100, "PAIEMENT FRAIS");
        v("F1", 20, {}, "1");
        v("F1", 2);
        ids["G"] = p("G1", 9);
        m("G1", "Report initial", 4, "REPINIT_G1_S1");
        ids["H"] = p("H1", 3);
        ids["H2"] = p("H1", 3);
        ids["I"] = p("123.0", 4);
        v("123.0", 1);
        ids["N"] = p("N1", 2);
        m("N1", "Report initial", -3, "REPINIT_N1_S1");
        m("N1", "Entree", 5);
        ids["Z"] = p("Z1", 0);
        ids["S"] = p("S1X", 5, "M1", "S1", 1);
        ids["V"] = p("V1", 5, "M1", "S1", 0, "Service");
        ids["E"] = p("", 5);
        ids["A-S2"] = p("A1", 20, "M1", "S2");
        ids["A-M2"] = p("A1", 1, "M2", "S1");
    }

    std::map<QString, qint64> ids;
};

TEST_F(FichierV19Test, OpeningBalancesAndRepairsReachVersion51AsSpecified)
{
    test::CaptureConsole console;
    MigrationService(test::etapesDe(20, 51)).migrate(db, prefs());
    const QString sortie = console.texte();
    ASSERT_EQ(MigrationService::readDbVersion(db), 51);

    // Cached quantities after the switch, the repairs, the barcode cleaning and the de-duplication.
    const std::map<QString, double> quantites = {
        {"A", 10}, {"B", 8}, {"C", 0}, {"D", 5}, {"F", 7}, {"G", 4}, {"H", 3}, {"I", 4}, {"N", 5},
        {"Z", 0}, {"S", 5}, {"V", 5}, {"E", 5}, {"A-S2", 20}, {"A-M2", 1}};
    for (const auto& [cle, q] : quantites) EXPECT_DOUBLE_EQ(qteProduit(ids[cle]).toDouble(), q) << cle.toStdString();
    EXPECT_TRUE(qteProduit(ids["H2"]).isNull()) << "la fiche en double est supprimée";
    EXPECT_EQ(db.scalaire("SELECT barcode FROM produits WHERE id = ?", {ids["I"]}).toString(), "123");
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT tot_pa FROM produits WHERE id = ?", {ids["D"]}).toDouble(), 10);

    struct Report { const char* idm; const char* suc; const char* num; const char* barcode; double qte; QVariant newQte;
                    QString motif; };
    const std::vector<Report> attendus = {
        {"M1", "S1", "REPINIT_123_S1", "123", 5, 4.0, motifBascule},
        {"M1", "S1", "REPINIT_A1_S1", "A1", 13, 10.0, motifBascule},
        {"M1", "S1", "REPINITAJUST_C1_S1", "C1", 6, 0, motifAjustement("0")},
        {"M1", "S1", "REPINITAJUST_D1_S1", "D1", 11, 5.0, motifAjustement("5.0")},
        {"M1", "S1", "REPINIT_F1_S1", "F1", 9, 7.0, motifBascule},
        {"M1", "S1", "REPINIT_G1_S1", "G1", 4, 0, ""},
        {"M1", "S1", "REPINIT_H1_S1", "H1", 3, 3.0, motifBascule},
        {"M1", "S2", "REPINIT_A1_S2", "A1", 20, 20.0, motifBascule},
        {"M2", "S1", "REPINIT_A1_S1", "A1", 1, 1.0, motifBascule},
    };
    const Lignes obtenus = reports();
    ASSERT_EQ(obtenus.size(), qsizetype(attendus.size()));
    for (size_t i = 0; i < attendus.size(); ++i) {
        const auto& a = attendus[i];
        const auto& r = obtenus[qsizetype(i)];
        SCOPED_TRACE(a.num);
        EXPECT_EQ(r.value("idm").toString(), a.idm);
        EXPECT_EQ(r.value("id_suc").toString(), a.suc);
        EXPECT_EQ(r.value("num").toString(), a.num);
        EXPECT_EQ(r.value("barcode").toString(), a.barcode);
        EXPECT_DOUBLE_EQ(r.value("qte").toDouble(), a.qte);
        EXPECT_DOUBLE_EQ(r.value("new_qte").toDouble(), a.newQte.toDouble());
        EXPECT_EQ(r.value("motif").toString(), a.motif);
        EXPECT_EQ(r.value("etat").toString(), "ok");
        EXPECT_EQ(r.value("status").toString(), "0");
        if (QString(a.num) != "REPINIT_G1_S1") {
            EXPECT_EQ(r.value("iu").toString(), a.num);
            EXPECT_EQ(r.value("user").toString(), "SYSTEME");
            EXPECT_EQ(r.value("id_user").toString(), "SYSTEME");
            EXPECT_EQ(r.value("date_operation").toString(), aujourdhui());
            EXPECT_EQ(r.value("provenance").toString(), "");
            EXPECT_EQ(r.value("destination").toString(), "");
        }
    }
    const auto ajust = reports("num = 'REPINITAJUST_D1_S1'").value(0);
    EXPECT_EQ(ajust.value("id_produit").toLongLong(), ids["D"]);
    EXPECT_EQ(ajust.value("produit").toString(), "Produit D1");
    for (const char* c : {"type_entree", "numero_facture", "fournisseur", "devise", "numero_lot", "date_expiration"})
        EXPECT_EQ(ajust.value(c).toString(), "") << c;
    for (const char* c : {"qte_gros", "qte_detail", "qte_par_gros"}) EXPECT_DOUBLE_EQ(ajust.value(c).toDouble(), 0) << c;

    // After all this the journal and the cached quantity agree for every stocked product.
    for (const auto& l : db.query("SELECT idm, id_suc, barcode, qte FROM produits WHERE COALESCE(nature, '') <> 'Service' "
                                  "AND status = 0 AND barcode <> ''"))
        EXPECT_DOUBLE_EQ(StockService::sommeJournal(db, l.value("barcode"), l.value("id_suc").toString(),
                                                    l.value("idm").toString(), false),
                         l.value("qte").toDouble())
            << l.value("barcode").toString().toStdString();

    EXPECT_EQ(prefs().getBool("stock_rebase_requis"), std::optional<bool>(true));
    EXPECT_TRUE(sortie.contains("MigrationV45 : 1 fiche(s) en double, 1 baseline(s) en double supprimée(s)")) << sortie.toStdString();
    EXPECT_TRUE(sortie.contains("🧹 V49 : 1 report(s) negatif(s) corrige(s)"));
    EXPECT_TRUE(sortie.contains("ℹ️ Réparation stock déjà effectuée dans ce lancement — ignorée"));

    // The next start finds the file up to date and changes nothing.
    const QStringList avant = test::instantane(db);
    MigrationService(test::etapesDe(1, 51)).migrate(db, prefs());
    EXPECT_EQ(test::instantane(db), avant);
}

TEST_F(FichierV19Test, EveryStepRunTwiceInARowEndsWhereOneRunEnds)
{
    SqliteDb une;
    construire(une, dossier() + "/une.db");
    MigrationService(test::etapesDe(20, 51)).migrate(une, prefs());

    // A step stopped part-way runs again from its beginning: the same step twice must change nothing more.
    for (auto& e : test::etapesDe(20, 51)) {
        MigrationV39::reinitialiserGarde();
        e->upgrade(db, prefs());
        MigrationV39::reinitialiserGarde();
        e->upgrade(db, prefs());
    }
    // The rows of the two files are the same (the file names and the version table aside).
    auto lignes = [](SqliteDb& base) {
        QStringList l = test::instantane(base);
        l.removeIf([](const QString& s) { return s.startsWith("_zolt_meta") || s.startsWith("table _zolt_meta"); });
        return l;
    };
    EXPECT_EQ(lignes(db), lignes(une));
}

// ---- The switch ------------------------------------------------------------------------------

class BasculeTest : public ReparationsStockTest {
protected:
    void SetUp() override
    {
        ReparationsStockTest::SetUp();
        db.ouvrir(dossier() + "/bascule.db");
        db.exec("PRAGMA synchronous = OFF");
        test::etape(1)->upgrade(db, prefs());
        MigrationService::addColumnIfNotExists(db, "entre_sorties", "motif", "TEXT", " DEFAULT ''");
    }
};

TEST_F(BasculeTest, EveryStockedProductGetsOneOpeningBalanceThatKeepsItsStock)
{
    produit("E1", 4);
    mouvement("E1", "Entree", 4);
    const qint64 vendu = produit("V1", 10);
    vente("V1", 3);
    vente("V1", 5, "Service");
    produit("S1X", 5, "M1", "S1", 1);
    produit("SV1", 5, "M1", "S1", 0, "Service");
    produit("", 5);
    const qint64 sansSuc = produit("N1", 5, "M1", QString());
    db.execute("UPDATE produits SET id_suc = NULL WHERE id = ?", {sansSuc});
    produit("D1", 8);
    mouvement("D1", "Report initial", 2, "M1", "S1", "REPINIT_D1_S1", "autre");
    produit("X1", 6);
    mouvement("X1", "Report initial", 1, "M1", "S1", "ANCIEN_X1", "autre");

    MigrationV20::executerBascule(db);
    auto qteReport = [&](const QString& num) { return reports("num = '" + num + "'"); };
    EXPECT_DOUBLE_EQ(qteReport("REPINIT_E1_S1").value(0).value("qte").toDouble(), 0);
    EXPECT_DOUBLE_EQ(qteReport("REPINIT_V1_S1").value(0).value("qte").toDouble(), 13);
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(db, "V1", "S1", "M1", false), 10);
    EXPECT_DOUBLE_EQ(qteReport("REPINIT_X1_S1").value(0).value("qte").toDouble(), 5) << "le report déjà présent compte";
    EXPECT_EQ(qteReport("REPINIT_D1_S1").size(), 1);
    EXPECT_EQ(reports().size(), 5);
    EXPECT_EQ(reports("barcode IN ('S1X', 'SV1', '', 'N1')").size(), 0);
    EXPECT_EQ(qteReport("REPINIT_V1_S1").value(0).value("id_produit").toLongLong(), vendu);

    // The second switch (version 21) adds nothing.
    const QStringList avant = test::instantane(db);
    test::etape(21)->upgrade(db, prefs());
    EXPECT_EQ(test::instantane(db), avant);
    for (const char* index : {"idx_es_recalc", "idx_v_recalc"})
        EXPECT_FALSE(db.query("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", {index}).isEmpty()) << index;
}

TEST_F(BasculeTest, AFailingInsertIsLoggedAndTheVersionSucceeds)
{
    produit("A1", 3);
    db.exec("CREATE TRIGGER refus BEFORE INSERT ON entre_sorties BEGIN SELECT RAISE(ABORT, 'insertion refusée'); END");
    test::CaptureConsole console;
    EXPECT_NO_THROW(test::etape(20)->upgrade(db, prefs()));
    EXPECT_TRUE(console.texte().contains("Bascule stock report initial (non bloquant) : insertion refusée"));
}

// ---- The repair ------------------------------------------------------------------------------

class ReparationTest : public BasculeTest {};

TEST_F(ReparationTest, NegativeJournalsGetAnAdjustmentAndSwitchBaselinesGiveWayToRealMovements)
{
    const qint64 negatif = produit("N1", -4);
    mouvement("N1", "Sortie", 6);
    const qint64 purge = produit("P1", 5);
    const qint64 baseline = mouvement("P1", "Report initial", 5, "M1", "S1", "REPINIT_P1_S1", motifBascule);
    mouvement("P1", "Entree", 2);
    const qint64 garde = produit("K1", 5);
    const qint64 autre = mouvement("K1", "Report initial", 5, "M1", "S1", "REPINIT_K1_S1", "saisie manuelle");
    mouvement("K1", "Entree", 2);
    const qint64 importe = produit("I1", 5);
    mouvement("I1", "Report initial", 5, "M1", "S1", "REPINIT_I1_S1", "Report issu de l'import du stock serveur");
    const qint64 sansMouvement = produit("Q1", 7);
    const qint64 nulle = produit("Z1", QVariant());
    mouvement("Z1", "Sortie", 2);
    db.execute("UPDATE entre_sorties SET etat = 'no'");

    MigrationV39::executerReparationStock(db);
    const auto ajust = reports("num = 'REPINITAJUST_N1_S1'");
    ASSERT_EQ(ajust.size(), 1);
    EXPECT_DOUBLE_EQ(ajust[0].value("qte").toDouble(), 6);
    EXPECT_EQ(ajust[0].value("motif").toString(), motifAjustement("0"));
    EXPECT_DOUBLE_EQ(qteProduit(negatif).toDouble(), 0);

    EXPECT_TRUE(db.query("SELECT 1 FROM entre_sorties WHERE id = ?", {baseline}).isEmpty());
    EXPECT_DOUBLE_EQ(qteProduit(purge).toDouble(), 2);
    EXPECT_FALSE(db.query("SELECT 1 FROM entre_sorties WHERE id = ?", {autre}).isEmpty());
    EXPECT_DOUBLE_EQ(qteProduit(garde).toDouble(), 7);
    EXPECT_DOUBLE_EQ(qteProduit(importe).toDouble(), 5) << "sans autre mouvement, le report importé reste";
    EXPECT_DOUBLE_EQ(qteProduit(sansMouvement).toDouble(), 7);
    // An unknown cached quantity counts as none: the baseline brings the journal to 0.
    EXPECT_DOUBLE_EQ(reports("num = 'REPINITAJUST_Z1_S1'").value(0).value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(qteProduit(nulle).toDouble(), 0);
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Report initial' AND etat <> 'ok'").toInt(), 0);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT tot_pv FROM produits WHERE id = ?", {garde}).toDouble(), 21);

    // Version 40 in the same run only says so.
    const QStringList avant = test::instantane(db);
    test::CaptureConsole console;
    test::etape(40)->upgrade(db, prefs());
    EXPECT_TRUE(console.texte().contains("ℹ️ Réparation stock déjà effectuée dans ce lancement — ignorée"));
    EXPECT_EQ(test::instantane(db), avant);
}

// ---- Barcodes and duplicates -----------------------------------------------------------------

TEST_F(ReparationTest, Version43CleansSpreadsheetBarcodesAndMarksUnflaggedProductsSent)
{
    const std::vector<std::pair<const char*, const char*>> cas = {
        {"12345.0", "12345"}, {"AB12.0", "AB12.0"}, {".0", ".0"}, {"1.0", "1"}, {"1.5.0", "1.5"}, {"12345", "12345"}};
    for (const auto& [avant, apres] : cas) {
        (void)apres;
        produit(avant, 1);
        vente(avant, 1);
        mouvement(avant, "Entree", 1);
    }
    db.execute("UPDATE produits SET etat = NULL WHERE id = 1");
    db.execute("UPDATE produits SET etat = '' WHERE id = 2");
    db.execute("UPDATE produits SET etat = 'no' WHERE id = 3");
    test::etape(43)->upgrade(db, prefs());
    for (const char* table : {"produits", "ventes", "entre_sorties"}) {
        const Lignes l = db.query(QString("SELECT barcode FROM %1 ORDER BY id").arg(table));
        for (size_t i = 0; i < cas.size(); ++i)
            EXPECT_EQ(l[qsizetype(i)].value("barcode").toString(), cas[i].second) << table << " " << cas[i].first;
    }
    EXPECT_EQ(db.scalaire("SELECT group_concat(etat, '|') FROM (SELECT etat FROM produits WHERE id <= 3 ORDER BY id)").toString(),
              "ok|ok|no");
}

TEST_F(ReparationTest, Version45KeepsTheOldestOfEachDuplicateAndRenumbersOpeningBalances)
{
    const qint64 vivant = produit("D1", 1);
    const qint64 supprime = produit("D1", 1, "M1", "S1", 1);
    const qint64 premier = produit("T1", 1);
    const qint64 second = produit("T1", 1);
    const qint64 base = mouvement("B1", "Report initial", 4, "M1", "S1", "REPINIT_B1_S1");
    const qint64 ajust = mouvement("B1", "Report initial", 3, "M1", "S1", "REPINITAJUST_B1_S1");
    const qint64 suffixe = mouvement("R1", "Report initial", 2, "M1", "S1", "REPINIT_R1_S1_ancien");
    produit("B1", 0);
    produit("R1", 0);

    test::CaptureConsole console;
    test::etape(45)->upgrade(db, prefs());
    EXPECT_TRUE(console.texte().contains("MigrationV45 : 1 fiche(s) en double, 1 baseline(s) en double supprimée(s)"));
    EXPECT_FALSE(qteProduit(vivant).isNull());
    EXPECT_FALSE(qteProduit(supprime).isNull());
    EXPECT_FALSE(qteProduit(premier).isNull());
    EXPECT_TRUE(qteProduit(second).isNull());
    EXPECT_FALSE(db.query("SELECT 1 FROM entre_sorties WHERE id = ?", {base}).isEmpty());
    EXPECT_TRUE(db.query("SELECT 1 FROM entre_sorties WHERE id = ?", {ajust}).isEmpty());
    const auto r = db.query("SELECT num, iu FROM entre_sorties WHERE id = ?", {suffixe}).value(0);
    EXPECT_EQ(r.value("num").toString(), "REPINIT_R1_S1");
    EXPECT_EQ(r.value("iu").toString(), "REPINIT_R1_S1");
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT qte FROM produits WHERE barcode = 'B1'").toDouble(), 4);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT qte FROM produits WHERE barcode = 'R1'").toDouble(), 2);
    EXPECT_EQ(prefs().getBool("stock_rebase_requis"), std::optional<bool>(true));
}

TEST_F(ReparationTest, Version49CorrectsEachMerchantAndNeverFailsTheVersion)
{
    mouvement("A1", "Report initial", -3, "M1", "S1", "REPINIT_A1_S1");
    db.execute("UPDATE entre_sorties SET new_qte = 2");
    mouvement("A1", "Report initial", -2, "M2", "S1", "REPINIT_A1_S1");
    db.execute("UPDATE entre_sorties SET new_qte = 1 WHERE idm = 'M2'");
    {
        test::CaptureConsole console;
        test::etape(49)->upgrade(db, prefs());
        EXPECT_TRUE(console.texte().contains("🧹 V49 : 2 report(s) negatif(s) corrige(s)"));
    }
    EXPECT_EQ(reports().size(), 0);

    mouvement("B1", "Report initial", -3, "M1", "S1", "REPINIT_B1_S1");
    db.execute("UPDATE entre_sorties SET new_qte = 2");
    db.exec("CREATE TRIGGER refus BEFORE DELETE ON entre_sorties BEGIN SELECT RAISE(ABORT, 'refus'); END");
    test::CaptureConsole console;
    EXPECT_NO_THROW(test::etape(49)->upgrade(db, prefs()));
    EXPECT_TRUE(console.texte().contains("⚠️ V49 (non bloquant) : refus"));
    EXPECT_DOUBLE_EQ(reports().value(0).value("qte").toDouble(), -3);
}
}
