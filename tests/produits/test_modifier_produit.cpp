// The edit-product form: prices and name for every branch, the barcode change through the
// server and its local rewrite, and the refusals that keep every row as it was.
#include "../stock/outils_stock_tests.h"
#include "produits/modifier_produit.h"
#include "catalogue/produits_screen.h"
#include "scripts_stock.h"
#include "services/sqlite_db.h"
#include <QListWidget>
#include <QDialog>
#include <QLabel>
#include <QMutex>

namespace zolt::test {
namespace {

// Runs the product form against the device's database and the demo server, then reads both back. A
// test seeds rows, has ouvrir() load a form from one of them, types into it and saves, either
// through modifier() or by pressing the button itself when a question about the branches must be
// answered first. A save that succeeds leads to the catalogue and a refusal keeps the form, so the
// current route tells them apart. Saved values are checked by reading the rows again, not by
// trusting the form.
class ModifierProduit : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        AvecStock::SetUp();
        serveur().garderRequetes(50);
    }
    void TearDown() override
    {
        // The window and its forms go first, while what the base fixture set up still stands; in
        // the other order live widgets would outlast it.
        f.reset();
        AvecStock::TearDown();
    }
    // Loads the form from the row as it is now, so a form opened after a save starts from the
    // saved values. A second call replaces the window, so a form pointer returned by an earlier
    // call must not be used after it.
    ModifierProduitScreen* ouvrir(qint64 id, int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new ModifierProduitScreen(bdd().rawQuery("SELECT * FROM produits WHERE id = ?", {id}).value(0));
        f->nav->push(e);
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value; a form
        // that never loads is reported and still returned.
        EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
        return e;
    }
    // Presses "Modifier" and waits until the form is replaced by the catalogue or shows an error.
    void modifier(ModifierProduitScreen* e)
    {
        // The form can be deleted when the catalogue replaces it. The QPointer then turns null,
        // which the wait below takes as finished, where a plain pointer would dangle.
        QPointer<ModifierProduitScreen> p(e);
        cliquer(e, "modifier");
        // This also holds at once when the form refuses before it starts saving, so callers still
        // wait for the message or the route they expect.
        ASSERT_TRUE(attendreQue([&] { return !p || !p->enregistrement(); }));
    }
    // Queries at each call, so it shows what was written since the last one. An id without a row
    // gives an empty map, whose values read as 0 or empty text.
    QVariantMap ligne(qint64 id) { return bdd().rawQuery("SELECT * FROM produits WHERE id = ?", {id}).value(0); }
    // Declares two branches, which the form counts before asking how far a price goes. Other tests
    // that put rows in S2 do so without declaring it here.
    void deuxiemeSuccursale()
    {
        bdd().insert("succursal", {{"nom_succursal", "Principale"}, {"idm", idm}, {"id_suc", idsuc}});
        bdd().insert("succursal", {{"nom_succursal", "Limete"}, {"idm", idm}, {"id_suc", "S2"}});
    }
};

TEST_F(ModifierProduit, BarcodeChangeGoesThroughTheServerThenEveryLocalRow)
{
    const qint64 id = produit("Fanta", "111", 0);
    // The same code in a second branch: the form edits only the first row, yet this one must take
    // the new code too.
    const qint64 autre = produit("Fanta", "111", 0, "Produit", "S2");
    mouvement("111", "Entree", 10);
    // The number and the key both contain the code, so they must be rewritten with it:
    // REPINIT_111_S2 becomes REPINIT_222_S2. The etat of 'ok' is there to show that the rewrite
    // leaves it alone.
    bdd().insert("entre_sorties", {{"barcode", "111"}, {"operation", "Report initial"}, {"qte", 5.0}, {"status", "0"}, {"idm", idm},
                                   {"id_suc", "S2"}, {"num", "REPINIT_111_S2"}, {"iu", "REPINIT_111_S2"}, {"etat", "ok"}});
    // With its currency: the catalogue that the form returns to fills only missing currencies.
    bdd().insert("ventes", {{"barcode", "111"}, {"idm", idm}, {"id_suc", idsuc}, {"qte", 2.0}, {"nature", "Produit"}, {"status", "0"},
                            {"devise", "USD"}});
    // The sale starts as 'ok', or the check at the end could not tell a flag that was kept from
    // one that was never set.
    bdd().execute("UPDATE ventes SET etat = 'ok'");
    // The server needs its own row under the old code, for the test later reads that row's barcode
    // to see the change arrive there.
    demo::stock::base(serveur()).execute("INSERT INTO srv_produits (produit, barcode, idm, id_suc, status) VALUES ('Fanta', '111', ?, ?, '0')",
                                         {idm, idsuc});

    ModifierProduitScreen* e = ouvrir(id);
    // Opening recomputed the cache from the journal: 10 in, 2 sold.
    EXPECT_EQ(trouver<QLineEdit>(e, "qte")->text(), "8");
    EXPECT_DOUBLE_EQ(ligne(id).value("qte").toDouble(), 8.0);
    // The spaces are typed on purpose: the server and the local rows must all receive 222 without
    // them.
    saisir(e, "barcode", " 222 ");
    modifier(e);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ProduitsScreen"; })) << f->messages().join("|").toStdString();
    EXPECT_TRUE(f->aAffiche("✅ Produit modifié avec succès"));

    // Reads the last request made to this script, so another action sent to it after the barcode
    // change would fail here.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_produit_update.php").last().champ("action"), "changer_barcode");
    EXPECT_EQ(demo::stock::base(serveur()).scalaire("SELECT barcode FROM srv_produits WHERE idm = ?", {idm}).toString(), "222");
    EXPECT_EQ(ligne(id).value("barcode").toString(), "222");
    EXPECT_EQ(ligne(autre).value("barcode").toString(), "222");
    // The two rows are this branch's entry of 10 and the opening report of S2; the sale is in
    // another table and is checked below.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM entre_sorties WHERE barcode = '222'").value(0).value("n").toInt(), 2);
    const QVariantMap report = bdd().rawQuery("SELECT * FROM entre_sorties WHERE id_suc = 'S2'").value(0);
    EXPECT_EQ(report.value("num").toString(), "REPINIT_222_S2");
    EXPECT_EQ(report.value("iu").toString(), "REPINIT_222_S2");
    EXPECT_EQ(report.value("etat").toString(), "ok") << "la réécriture garde les drapeaux d'envoi";
    EXPECT_EQ(bdd().rawQuery("SELECT barcode, etat FROM ventes").value(0).value("barcode").toString(), "222");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM ventes").value(0).value("etat").toString(), "ok");
    EXPECT_EQ(ligne(id).value("etat").toString(), "no") << "la fiche modifiée part au serveur";
}

// The barcode change's rewrite finds its rows through the index of merchant, branch and code, in
// every branch, the product's or not: its statements visit as many rows whatever the merchant's
// other rows (SQLite's own count of a statement's steps, at two sizes), and the query planner
// names an index on the code (or the row's number) for each. The rows of a branch that holds the code's rows but not the
// product follow too.
TEST_F(ModifierProduit, TheBarcodeRewriteFindsItsRowsByTheIndexInEveryBranch)
{
    // The product exists in the test's own branch only; S3 and S4 below get movements and sales of
    // the code without a product row.
    const qint64 id = produit("Fanta", "111", 0, "Produit", {}, {{"iu", "PR-FANTA"}});
    mouvement("111", "Entree", 10);
    // One movement and one sale for each branch, which is why changer() expects a count of exactly
    // 1 per table and branch after each change.
    for (const char* suc : {"S3", "S4"}) {
        mouvement("111", "Entree", 4, {{"id_suc", suc}});
        bdd().insert("ventes", {{"barcode", "111"}, {"idm", idm}, {"id_suc", suc}, {"qte", 1.0}, {"nature", "Produit"}, {"status", "0"},
                                {"devise", "USD"}, {"iu", QStringLiteral("V-%1").arg(suc)}});
    }
    demo::stock::base(serveur()).execute("INSERT INTO srv_produits (produit, barcode, idm, id_suc, status) VALUES ('Fanta', '111', ?, ?, '0')",
                                         {idm, idsuc});
    // Other codes' rows of the merchant, in the same branches and in ten more.
    int semes = 0;
    // Adds n rows to each of the three tables under codes X1, X2 and so on, which cannot equal the
    // code being changed. semes carries the numbering from one call to the next: semer(60) makes 1
    // to 60, then semer(6000) makes 61 to 6060, so no key is used twice.
    const auto semer = [&](int n) {
        // Generates the numbers from ?1 to ?2 inside SQLite, so that one statement inserts the
        // whole batch. The same argument list serves the three inserts, with the merchant as ?3.
        const QString suite = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) ");
        const QVariantList a{semes + 1, semes + n, idm};
        // The remainder by 12 spreads the rows over branches B0 to B11: number 61 gives code X61
        // in branch B1.
        bdd().db().execute(QStringLiteral("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, date_operation, etat, iu) ") + suite +
                               QStringLiteral("SELECT 'X' || i, 'Entree', 1, '0', ?3, 'B' || (i % 12), '2026-12-01', 'ok', 'BRUIT-E' || i FROM n"),
                           a);
        bdd().db().execute(QStringLiteral("INSERT INTO ventes (barcode, qte, status, idm, id_suc, nature, devise, etat, iu) ") + suite +
                               QStringLiteral("SELECT 'X' || i, 1, '0', ?3, 'B' || (i % 12), 'Produit', 'USD', 'ok', 'BRUIT-V' || i FROM n"),
                           a);
        bdd().db().execute(QStringLiteral("INSERT INTO produits (produit, barcode, qte, status, idm, id_suc, nature, devise, etat, iu) ") + suite +
                               QStringLiteral("SELECT 'Bruit ' || i, 'X' || i, 0, 0, ?3, 'B' || (i % 12), 'Produit', 'USD', 'ok', 'BRUIT-P' || i FROM n"),
                           a);
        semes += n;
    };
    // The most steps each rewriting statement took during one change of the form, by its text.
    const auto changer = [&](const QString& de, const QString& vers) {
        // Guards the hash in case statements are observed from several threads at once.
        QMutex garde;
        QHash<QString, qint64> pas;
        SqliteDb::observerPas([&](const PasInstruction& i) {
            // Collapsing the white space lets the test on the first word work whatever the layout
            // of the statement, and gives the same key in both runs.
            const QString sql = i.sql.simplified();
            // The device's own statements, not the demo server's of the same process.
            if (!i.fichier.endsWith(QLatin1String("produits.db")) || !sql.startsWith(QLatin1String("UPDATE ")) || !sql.contains(QLatin1String("barcode")))
                return;
            QMutexLocker l(&garde);
            // Keeps the costliest run of a statement that is executed several times. A sum would
            // grow with the number of runs and hide the cost of one.
            pas[sql] = std::max(pas.value(sql), i.pas);
        });
        ModifierProduitScreen* e = ouvrir(id);
        saisir(e, "barcode", vers);
        modifier(e);
        // Kept in a variable so that the observer is removed before the result is judged, whether
        // the change succeeded or not.
        const bool revenu = attendreQue([&] { return f->route() == "ProduitsScreen"; });
        // The observer refers to garde and pas, which are local to this call; left in place after
        // the return, it would write to variables that no longer exist.
        SqliteDb::observerPas({});
        EXPECT_TRUE(revenu) << f->messages().join("|").toStdString();
        EXPECT_EQ(ligne(id).value("barcode").toString(), vers);
        for (const char* suc : {"S3", "S4"})
            for (const char* table : {"entre_sorties", "ventes"})
                EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idm = ? AND id_suc = ? AND barcode = ?").arg(QLatin1String(table)),
                                              {idm, suc, vers}).toInt(), 1)
                    << table << " " << suc << " : la ligne n'a pas suivi " << de.toStdString() << " -> " << vers.toStdString();
        return pas;
    };
    // The first measure is taken with 60 foreign rows per table and the second with 6060, so a
    // statement that reads them all would take thousands of steps more.
    semer(60);
    const QHash<QString, qint64> petit = changer("111", "222");
    semer(6000);
    // Starts from 222, the code the first change left on the product and on the rows of every
    // branch.
    const QHash<QString, qint64> grand = changer("222", "333");
    // Without this, a filter in the observer that matched no statement would leave the loop with
    // nothing to check and the test would pass.
    ASSERT_FALSE(grand.isEmpty());
    for (auto it = grand.cbegin(); it != grand.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // The 60 steps are a margin for small differences, far below the 6000 rows added. A
        // statement seen only in the second run is compared with 0, so it must stay within 60
        // steps by itself.
        EXPECT_LE(it.value(), petit.value(it.key(), 0) + 60) << "les pas croissent avec les lignes que l'instruction ne touche pas";
        QStringList plan;
        // EXPLAIN QUERY PLAN describes the statement without running it, so its parameters can
        // stay unbound and no row changes.
        for (const auto& l : bdd().db().query(QStringLiteral("EXPLAIN QUERY PLAN ") + it.key())) plan << l.value("detail").toString();
        const QString lu = plan.join(QStringLiteral(" ; "));
        // SQLite writes SCAN for a walk through a whole table or index and SEARCH when it goes to
        // the rows by a key.
        EXPECT_FALSE(lu.contains(QLatin1String("SCAN "))) << lu.toStdString();
        // By the code within the index, or a row by its number.
        EXPECT_TRUE(lu.contains(QLatin1String("barcode=?")) || lu.contains(QLatin1String("(rowid=?)"))) << lu.toStdString();
    }
}

// A barcode that another product of the merchant holds, even a deleted one or in another
// branch, is refused before the server changes anything.
TEST_F(ModifierProduit, ABarcodeHeldByAnotherProductIsRefusedBeforeTheServer)
{
    const qint64 id = produit("Fanta", "111", 0);
    // First a deleted product (status 1) in the same branch, then a live one (status 0) in S2:
    // either is enough to hold the code.
    for (const auto& [suc, statut] : {std::pair<QString, QString>{idsuc, "1"}, std::pair<QString, QString>{"S2", "0"}}) {
        // Removes the holder left by the previous case, so that each refusal comes from the one
        // product under test.
        bdd().execute("DELETE FROM produits WHERE id <> ?", {id});
        produit("Coca", "333", 0, "Produit", suc, {{"status", statut}});
        ModifierProduitScreen* e = ouvrir(id);
        saisir(e, "barcode", "333");
        modifier(e);
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Exception: Code-barres déjà utilisé"); })) << suc.toStdString();
        EXPECT_EQ(ligne(id).value("barcode").toString(), "111");
        // The script may have received nothing, and last() must not be called on an empty list,
        // hence the order of the two conditions.
        EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_produit_update.php").isEmpty() ||
                    serveur().requetesVers("/zolt/mob/api_produit_update.php").last().champ("action") != "changer_barcode");
    }
}

TEST_F(ModifierProduit, ServerFailuresOfABarcodeChangeLeaveEveryLocalRow)
{
    const qint64 id = produit("Fanta", "111", 0);
    mouvement("111", "Entree", 4);
    struct Cas {
        demo::Reponse reponse;
        const char* message;
    };
    // A cut connection, an answer that is not JSON, an error without a reason, which shows the
    // fallback "Refus serveur", and an error whose own reason is shown.
    const Cas cas[] = {
        {demo::Reponse::coupure(), "Erreur: Exception: Le changement de code-barres nécessite une connexion internet (il s'applique à toutes "
                                   "vos succursales). Réessayez en ligne."},
        {demo::Reponse::brut("<html>maintenance</html>", "text/html"), "Erreur: Exception: Serveur indisponible pour le changement de code-barres"},
        {demo::Reponse::json(QJsonObject{{"status", "error"}}), "Erreur: Exception: Refus serveur"},
        {demo::Reponse::erreur("Code-barres déjà utilisé par un autre produit."),
         "Erreur: Exception: Code-barres déjà utilisé par un autre produit."},
    };
    for (const auto& c : cas) {
        serveur().forcer("/zolt/mob/api_produit_update.php", c.reponse);
        ModifierProduitScreen* e = ouvrir(id);
        saisir(e, "barcode", "222");
        // The name is edited along with the code, to show that a refused code holds back the rest
        // of the edit as well.
        saisir(e, "produit", "Fanta orange");
        modifier(e);
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << c.message << f->messages().join("|").toStdString();
        EXPECT_EQ(f->route(), "ModifierProduitScreen");
        EXPECT_EQ(trouver<QLineEdit>(e, "produit")->text(), "Fanta orange") << "la saisie reste";
        EXPECT_EQ(ligne(id).value("barcode").toString(), "111");
        EXPECT_EQ(ligne(id).value("produit").toString(), "Fanta");
        EXPECT_EQ(bdd().rawQuery("SELECT barcode FROM entre_sorties").value(0).value("barcode").toString(), "111");
    }
}

// The rewrite, the edited row and the other branches' rows are one transaction: a failure in any
// of them leaves all of them as they were.
TEST_F(ModifierProduit, AFailingRewriteLeavesEveryRowAsItWas)
{
    const qint64 id = produit("Fanta", "111", 0);
    const qint64 autre = produit("Fanta", "111", 0, "Produit", "S2");
    mouvement("111", "Entree", 4);
    // The trigger below fires for each row that is updated, so without a sale under the old code
    // the rewrite would meet no failure.
    bdd().insert("ventes", {{"barcode", "111"}, {"idm", idm}, {"id_suc", idsuc}, {"qte", 1.0}, {"nature", "Produit"}, {"status", "0"}});
    // Makes any update of a sale abort inside the local transaction, while the demo server is left
    // to answer as usual.
    bdd().execute("CREATE TRIGGER ventes_verrouillees BEFORE UPDATE ON ventes BEGIN SELECT RAISE(ABORT, 'ventes verrouillées'); END");
    ModifierProduitScreen* e = ouvrir(id);
    saisir(e, "barcode", "222");
    saisir(e, "produit", "Fanta orange");
    modifier(e);
    // Said in French, the database's own text left to the log.
    EXPECT_TRUE(attendreQue([&] {
        return f->aAffiche("Erreur: Le produit n'a pas été modifié. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la "
                           "saisie, puis réessayez.");
    })) << f->messages().join("|").toStdString();
    // The trigger's text stands for the database's own wording, which must not reach the screen.
    EXPECT_FALSE(f->messages().join("|").contains("ventes verrouillées"));
    EXPECT_EQ(f->route(), "ModifierProduitScreen");
    EXPECT_EQ(ligne(id).value("barcode").toString(), "111");
    EXPECT_EQ(ligne(id).value("produit").toString(), "Fanta");
    // The row of S2 is checked as well, code and name, since the same transaction would have
    // changed it.
    EXPECT_EQ(ligne(autre).value("barcode").toString(), "111");
    EXPECT_EQ(ligne(autre).value("produit").toString(), "Fanta");
    EXPECT_EQ(bdd().rawQuery("SELECT barcode FROM entre_sorties").value(0).value("barcode").toString(), "111");
}

TEST_F(ModifierProduit, ChoiceSheetsOfferOnlyListedEntries)
{
    prefs().setString("vente_gros_detail", "oui");
    bdd().insert("categories", {{"categorie", "Boissons"}, {"id_enligne", "A1"}, {"idm", idm}, {"status", "0"}, {"iu", "A1"}});
    bdd().insert("categories", {{"categorie", "Biscuits"}, {"id_enligne", "A2"}, {"idm", idm}, {"status", "0"}, {"iu", "A2"}});
    const qint64 id = produit("Fanta", "111", 0);
    ModifierProduitScreen* e = ouvrir(id);
    // No unit of the merchant: the units sheet does not open.
    trouver<QLineEdit>(e, "unite_base")->findChild<QAction*>("choisir_unite_base")->trigger();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucune unité disponible"); }));

    trouver<QLineEdit>(e, "id_categorie")->findChild<QAction*>("choisir_id_categorie")->trigger();
    QWidget* s = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (s = f->superpose("feuilleChoix")) != nullptr; }));
    // The search ignores case: BOI finds Boissons, while Biscuits drops out and leaves a single
    // entry.
    saisir(s, "rechercheChoix", "BOI");
    auto* liste = trouver<QListWidget>(s, "listeChoix");
    ASSERT_EQ(liste->count(), 1);
    toucherLigne(liste, "Boissons");
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleChoix") == nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(e, "id_categorie")->text(), "Boissons");

    bdd().insert("unite_mesure", {{"unite", "KG"}, {"contenant", "Sacs"}, {"idm", idm}, {"status", 0}});
    // A new form, so that the unit just inserted is there to choose. The category picked in the
    // previous form was not saved and goes with it.
    e = ouvrir(id);
    trouver<QLineEdit>(e, "unite_base")->findChild<QAction*>("choisir_unite_base")->trigger();
    ASSERT_TRUE(attendreQue([&] { return (s = f->superpose("feuilleUnites")) != nullptr; }));
    toucherLigne(trouver<QListWidget>(s, "listeUnites"), "KG");
    // One choice fills two fields: the unit KG goes to unite_base and its container Sacs to
    // unite_gros.
    ASSERT_TRUE(attendreQue([&] { return trouver<QLineEdit>(e, "unite_gros")->text() == "Sacs"; }));
    EXPECT_EQ(trouver<QLineEdit>(e, "unite_base")->text(), "KG");
    modifier(e);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ProduitsScreen"; })) << f->messages().join("|").toStdString();
    EXPECT_EQ(ligne(id).value("unite_base").toString(), "KG");
    EXPECT_EQ(ligne(id).value("unite_gros").toString(), "Sacs");
}

TEST_F(ModifierProduit, TheMarginDialogWritesTheGeneratedPrice)
{
    const qint64 id = produit("Fanta", "111", 0, "Produit", {}, {{"pa", 1000.0}});
    ModifierProduitScreen* e = ouvrir(id);
    struct Cas {
        const char *pourcentage, *prix;
    };
    // With a purchase price of 1000, 20 % gives 1000 × 1.20 = 1200.00 and 12,5 % gives 1000 ×
    // 1.125 = 1125.00, the comma being read as a decimal mark.
    const Cas cas[] = {{"20", "1200.00"}, {"12,5", "1125.00"}};
    for (const auto& c : cas) {
        trouver<QLineEdit>(e, "pv")->findChild<QAction*>("genererPrix")->trigger();
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueMarge")) != nullptr; }));
        saisir(d, "pourcentage", c.pourcentage);
        cliquer(d, "confirmer");
        EXPECT_TRUE(attendreQue([&] { return trouver<QLineEdit>(e, "pv")->text() == c.prix; })) << c.pourcentage;
        // The wholesale price takes the generated price too, without a second action.
        EXPECT_EQ(trouver<QLineEdit>(e, "prix_gros")->text(), c.prix) << c.pourcentage;
    }
    // A percentage that does not read is refused with its reason: the dialog stays open with
    // it, and the prices keep the last generated one.
    for (const char* illisible : {"abc", "inf", "1e308", "-5", "12,505"}) {
        trouver<QLineEdit>(e, "pv")->findChild<QAction*>("genererPrix")->trigger();
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueMarge")) != nullptr; }));
        saisir(d, "pourcentage", illisible);
        cliquer(d, "confirmer");
        // Only the start is compared, so the reason that follows may differ from one input to
        // another.
        EXPECT_TRUE(trouver<QLabel>(d, "erreurPourcentage")->text().startsWith("Veuillez entrer un nombre valide : ")) << illisible;
        EXPECT_EQ(trouver<QLineEdit>(d, "pourcentage")->text(), illisible);
        // 1125.00 is the result of the last accepted percentage above; the order of the two loops
        // matters to this value.
        EXPECT_EQ(trouver<QLineEdit>(e, "pv")->text(), "1125.00") << illisible;
        // The refused dialog stays open, so it is closed here and its end awaited; otherwise the
        // next turn could find this dialog instead of its own.
        d->reject();
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialogueMarge") == nullptr; }));
    }
}

TEST_F(ModifierProduit, PricesGoToEveryBranchOnlyWhenAsked)
{
    deuxiemeSuccursale();
    const qint64 id = produit("Fanta", "111", 0);
    const qint64 autre = produit("Fanta", "111", 0, "Produit", "S2");
    // The order counts: the first turn saves 3.5 here and leaves the other branch at 3.0, then the
    // second brings both to 4.25. Reversed, the other branch would no longer be at 3.0 when that
    // is checked.
    for (const bool toutes : {false, true}) {
        ModifierProduitScreen* e = ouvrir(id);
        EXPECT_EQ(e->nbSuccursales(), 2);
        // A decimal comma is a decimal mark, on the price and on the wholesale price that follows it.
        saisir(e, "pv", toutes ? "4,25" : "3,5");
        EXPECT_EQ(trouver<QLineEdit>(e, "prix_gros")->text(), toutes ? "4.25" : "3.50");
        // Pressed directly rather than through modifier(), for the question about the branches has
        // to be answered before the save can go on.
        cliquer(e, "modifier");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("porteePrix")) != nullptr; }));
        cliquer(d, toutes ? "toutesSuccursales" : "cetteSuccursale");
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ProduitsScreen"; })) << f->messages().join("|").toStdString();
        EXPECT_DOUBLE_EQ(ligne(id).value("pv").toDouble(), toutes ? 4.25 : 3.5);
        EXPECT_DOUBLE_EQ(ligne(autre).value("pv").toDouble(), toutes ? 4.25 : 3.0);
    }
    // The other branch's row was changed on this device too, and carries the same 'no' as an
    // edited sheet.
    EXPECT_EQ(ligne(autre).value("etat").toString(), "no");
    const auto propagation = serveur().requetesVers("/zolt/mob/api_produit_update.php").last();
    EXPECT_EQ(propagation.champ("action"), "propager_champs");
    // The changed fields travel as JSON text inside one form field, so they are parsed before the
    // price is compared.
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(propagation.champ("champs").toUtf8()).object().value("pv").toDouble(), 4.25);

    // A cancelled question writes nothing.
    ModifierProduitScreen* e = ouvrir(id);
    // A purchase price raises the same question as a selling price.
    saisir(e, "pa", "9");
    cliquer(e, "modifier");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("porteePrix")) != nullptr; }));
    cliquer(d, "annuler");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("porteePrix") == nullptr; }));
    // 2.0 is the purchase price that produit() gives when the test passes none.
    EXPECT_DOUBLE_EQ(ligne(id).value("pa").toDouble(), 2.0);
    EXPECT_EQ(f->route(), "ModifierProduitScreen");
}

TEST_F(ModifierProduit, RefusalsAndTheValuesAsSaved)
{
    const qint64 id = produit("Fanta", "111", 0, "Produit", {}, {{"stoc_risque", 3}});
    ModifierProduitScreen* e = ouvrir(id);
    saisir(e, "pv", "");
    modifier(e);
    EXPECT_TRUE(trouver<QLabel>(e, "pv_requis")->isVisible());
    // Back to the price the row already holds, so the later save changes no price.
    saisir(e, "pv", "3");
    // A code made of spaces counts as empty.
    saisir(e, "barcode", "  ");
    modifier(e);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Le code-barres est obligatoire"); }));
    // Written differently but equal to the stored code, so the save must neither rewrite it nor
    // ask the server to change it; both are checked at the end.
    saisir(e, "barcode", "111.0");
    // A minimum stock is a whole number: 5.5 is refused with its reason, nothing saved.
    saisir(e, "stoc_risque", "5.5");
    modifier(e);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Stock minimum : Saisissez un nombre entier, sans décimales.")); }))
        << f->messages().join("|").toStdString();
    EXPECT_EQ(ligne(id).value("stoc_risque").toInt(), 3);
    // The refused text stays in the field for the user to correct.
    EXPECT_EQ(trouver<QLineEdit>(e, "stoc_risque")->text(), "5.5");
    saisir(e, "stoc_risque", "5");
    saisir(e, "produit", "Fanta 33cl");
    photo(f->fenetre.get(), "modifier_produit_1366");
    modifier(e);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ProduitsScreen"; })) << f->messages().join("|").toStdString();
    EXPECT_EQ(ligne(id).value("stoc_risque").toInt(), 5);
    EXPECT_EQ(ligne(id).value("produit").toString(), "Fanta 33cl");
    EXPECT_EQ(ligne(id).value("barcode").toString(), "111") << "111.0 et 111 sont le même code";
    // Other actions may reach this script during the save; the loop rules out only a barcode
    // change, and passes if there was no request.
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_produit_update.php")) EXPECT_NE(r.champ("action"), "changer_barcode");
    ouvrir(id, 420);
    photo(f->fenetre.get(), "modifier_produit_420");
}

TEST_F(ModifierProduit, OnlineTheWholeChangeTravelsInOneRequest)
{
    prefs().setString("internet_only", "oui");
    auto& srv = demo::stock::base(serveur());
    srv.execute("INSERT INTO srv_produits (produit, barcode, idm, id_suc, status, pv) VALUES ('Fanta', '111', ?, ?, '0', 3)", {idm, idsuc});
    // The product is handed to the form as a map instead of going through ouvrir(), as this test
    // puts it on the server and not in the device's database.
    QVariantMap p = {{"id", 1}, {"produit", "Fanta"}, {"barcode", "111"}, {"pv", 3.0}, {"pa", 2.0}, {"qte", 0}, {"nature", "Produit"}};
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ModifierProduitScreen(p);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->charge(); }));
    saisir(e, "barcode", "222");
    saisir(e, "produit", "Fanta orange");
    modifier(e);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ProduitsScreen"; })) << f->messages().join("|").toStdString();
    const auto r = serveur().requetesVers("/zolt/mob/api_produit_update.php").last();
    EXPECT_EQ(r.champ("action"), "update_produit_v2");
    // The old code still names the product to update, and the new one travels beside it in
    // nouveau_barcode, so no separate changer_barcode request comes last.
    EXPECT_EQ(r.champ("barcode"), "111");
    EXPECT_EQ(r.champ("nouveau_barcode"), "222");
    EXPECT_EQ(QJsonDocument::fromJson(r.champ("champs_toutes").toUtf8()).object().value("produit").toString(), "Fanta orange");
    // Finding the new name under the new code shows that the server applied both parts of the
    // request.
    EXPECT_EQ(srv.scalaire("SELECT produit FROM srv_produits WHERE barcode = '222'").toString(), "Fanta orange");
}
}
}
