// The pro-forma table check and the builder screen: taps, the modify dialog, figures in both
// modes, the user's own lines, zero lines at validation, server failures.
#include "capture_console.h"
#include "scripts_sync.h"
#include "components/barre_message.h"
#include "outils_proforma.h"
#include "proforma/appercu_proforma.h"
#include "proforma/proforma.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QRegularExpression>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {
// Checks the pro-forma table's rebuild and the builder screen, where taps and a dialog change a
// user's open lines, locally or on the server. Tests seed products and lines, open the screen
// through ouvrir, act on it, then compare its figures with the stored rows. An open line has
// status 3 and carries the user's id, here 7, in facture. Screen actions are asynchronous, so
// loading and the end of the busy state are awaited before figures are read.
class Constructeur : public ProformaTest {
protected:
    // Uses EXPECT because GoogleTest's ASSERT cannot be used in a function that returns a value.
    // After a failed wait the screen is therefore still returned, not yet loaded.
    ProformaScreen* ouvrir(Fenetre& f)
    {
        auto* e = new ProformaScreen;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([&] { return e->charge(); }));
        return e;
    }
    // A tap on the product's card, as the user makes it.
    static void toucher(ProformaScreen* e, const QString& nom)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // its next line.
        auto* vue = trouver<QListView>(e, "listeProduits");
        ASSERT_NE(vue, nullptr);
        for (int r = 0; r < e->affiches()->rowCount(); ++r) {
            const QModelIndex i = e->affiches()->index(r, 0);
            if (i.data().toString() != nom) continue;
            // The rectangle is in viewport coordinates, hence the click on the viewport and not on
            // the list. Nothing is scrolled, so the card must already be in view.
            const QRect zone = vue->visualRect(i);
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, QPoint(zone.left() + 30, zone.center().y()));
            // Waits for the recording to finish, so that successive taps do not overlap and the
            // figures can be read on return.
            ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
            return;
        }
        FAIL() << "carte absente : " << nom.toStdString();
    }
    static QVariantMap produitDe(ProformaScreen* e, const QString& nom)
    {
        for (int r = 0; r < e->affiches()->rowCount(); ++r)
            if (e->affiches()->index(r, 0).data().toString() == nom) return e->affiches()->index(r, 0).data(ProformaScreen::RoleProduit).toMap();
        // A product that is not displayed gives an empty map, whose "id" then reads as 0.
        return {};
    }
};

// Builds an old table with an integer qte, has it rebuilt, then calls the check again to see that
// a converted table is left as it is.
TEST_F(Constructeur, TheTableIsRebuiltByColumnNameInOneStepAndOnlyOnce)
{
    // An older table: fewer columns, in another order, and its sync index.
    SqliteDb& db = bdd().db();
    db.exec("DROP TABLE proforma");
    db.exec("CREATE TABLE proforma (id INTEGER PRIMARY KEY AUTOINCREMENT, qte INTEGER, facture TEXT, produit TEXT, idm TEXT, iu TEXT)");
    db.exec("CREATE INDEX idx_proforma_sync ON proforma (idm)");
    // The columns stand in another order than usual, so a copy by position would mix up values.
    // Ids 4 and 9 leave a gap, which shows whether rows keep their ids or are renumbered.
    db.execute("INSERT INTO proforma (id, qte, facture, produit, idm, iu) VALUES (4, 2, 'F9', 'Riz', 'M1', 'K4'), (9, 1, 'F9', 'Sel', 'M1', 'K9')");
    // Clears the mark of a finished conversion; the check must set it again once the table is
    // rebuilt.
    prefs().remove("proforma_real");
    CaptureConsole console;
    ASSERT_TRUE(proforma::checkAnddproforma());
    const Lignes l = db.query("SELECT id, qte, facture, produit, idm, iu, etat, mode_paiement, operation, typeof(qte) AS t FROM proforma ORDER BY id");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("id").toInt(), 4);
    EXPECT_EQ(l[0].value("produit").toString(), "Riz");
    EXPECT_EQ(l[0].value("facture").toString(), "F9");
    EXPECT_EQ(l[0].value("iu").toString(), "K4");
    // SQLite types each value, so typeof shows that the stored 2 really became a real, beyond what
    // the column declares.
    EXPECT_EQ(l[0].value("t").toString(), "real");
    EXPECT_EQ(l[1].value("id").toInt(), 9);
    // The old table had no mode_paiement, so this value comes from the new column's default.
    EXPECT_EQ(l[1].value("mode_paiement").toString(), "Cash");
    EXPECT_EQ(db.query("PRAGMA table_info(proforma)").size(), 29);
    EXPECT_FALSE(db.tableExiste("proforma_new"));
    QStringList index;
    for (const auto& i : db.query("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'proforma' ORDER BY name")) index << i.value("name").toString();
    // Index names are unique in an SQLite database and an index disappears with its table. The
    // sync index must therefore be present again, under the same name, after the old table has
    // gone.
    EXPECT_EQ(index, (QStringList{"idx_proforma_historique", "idx_proforma_sync"}));
    EXPECT_TRUE(prefs().getBool("proforma_real").value_or(false));
    EXPECT_TRUE(console.texte().contains("Migration terminée avec succès."));

    // The next opening leaves the table alone.
    db.execute("INSERT INTO proforma (produit, idm) VALUES ('Huile', 'M1')");
    ASSERT_TRUE(proforma::checkAnddproforma());
    EXPECT_TRUE(console.texte().contains("La table 'proforma' est déjà à jour avec qte en REAL."));
    EXPECT_EQ(db.query("SELECT id FROM proforma").size(), 3);
}

// Goes through the same actions in both modes and expects the same figures. Local comes first: its
// pass checks that the server holds no line, which would fail after the online pass.
TEST_F(Constructeur, TapsAndTheModifyDialogGiveTheSameFiguresLocallyAndOnline)
{
    produit("Riz", 6, 10, 16);
    produit("Savon", 1, 2.5, 0, "Bloc");
    // Belongs to S2, so the screen must show two products, not three.
    produit("Sel", 0.5, 1, 0, {}, "S2");
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "en ligne" : "local");
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        ASSERT_EQ(e->affiches()->rowCount(), 2);
        for (int i = 0; i < 3; ++i) toucher(e, "Riz");
        EXPECT_DOUBLE_EQ(e->_statsFor(produitDe(e, "Riz").value("id").toLongLong()).totalCount, 3);
        // The dialog: a decimal comma reads as a point, the discount is per unit.
        QDialog* d = e->_showModifyModal(produitDe(e, "Savon"));
        saisir(d, "champQuantite", "2,5");
        saisir(d, "champRemise", "1");
        saisir(d, "champDetail", "Bloc de 400 g");
        EXPECT_TRUE(trouver<QLineEdit>(d, "champPrix")->isReadOnly());
        // The dialog is destroyed when it closes, and the QPointer then turns null. Waiting for
        // that and for the end of the busy state covers both closing and recording; d must not be
        // used afterwards.
        QPointer<QDialog> garde(d);
        cliquer(d, "modifier");
        ASSERT_TRUE(attendreQue([&] { return !garde && !e->occupe(); }));
        const auto savon = e->_statsFor(produitDe(e, "Savon").value("id").toLongLong());
        EXPECT_DOUBLE_EQ(savon.totalCount, 2.5);
        // The line keeps the discount for the whole quantity: 1 per unit × 2.5 = 2.5.
        EXPECT_DOUBLE_EQ(savon.remise, 2.5);
        EXPECT_EQ(savon.nature, "Bloc de 400 g");
        // Three taps at 10 with 16 % tax: 3 × 10 × 1.16 = 34.80.
        EXPECT_NEAR(e->_statsFor(produitDe(e, "Riz").value("id").toLongLong()).totalMontant, 34.8, 1e-9);
        EXPECT_EQ(e->nombre(), 2);
        // Savon counts for 2.5 × 2.5 = 6.25, the amount before discount; the discount is kept in
        // its own figure. Hence 34.80 + 6.25 = 41.05 on the button.
        EXPECT_NEAR(e->total(), 34.8 + 6.25, 1e-9);
        EXPECT_EQ(trouver<QPushButton>(e, "valider")->text(), "Valider Total : 41.05");
        EXPECT_EQ(trouver<QLabel>(e, "sousTitre")->text(), "2 article·s");
        // The dialog opened again shows the discount per unit.
        QDialog* d2 = e->_showModifyModal(produitDe(e, "Savon"));
        // The stored 2.5 is divided by the quantity 2.5 to show 1.0 again. Showing the stored
        // value would multiply the discount at each new recording.
        EXPECT_EQ(trouver<QLineEdit>(d2, "champRemise")->text(), "1.0");
        EXPECT_EQ(trouver<QLineEdit>(d2, "champQuantite")->text(), "2.5");
        d2->reject();
        photo(e, online ? "proforma_en_ligne" : "proforma_local");
        const int locales = bdd().rawQuery("SELECT COUNT(*) AS n FROM proforma").value(0).value("n").toInt();
        if (online) {
            // Online, the device's table is not touched; the server holds the lines.
            EXPECT_EQ(locales, 2);
            EXPECT_EQ(demo::lignesStockees(serveur(), "proforma", "M1").size(), 2);
        } else {
            EXPECT_EQ(locales, 2);
            const Lignes l = bdd().rawQuery("SELECT qte, facture, status, etat, iu FROM proforma ORDER BY id");
            // Until validation the line carries the user's id as its facture, which is how the
            // screen finds that user's open lines.
            EXPECT_EQ(l[0].value("facture").toString(), "7");
            EXPECT_EQ(l[0].value("status").toString(), "3");
            EXPECT_EQ(l[0].value("etat").toString(), "no");
            EXPECT_TRUE(QRegularExpression("^20261215090503[A-Z]{4}$").match(l[0].value("iu").toString()).hasMatch());
            EXPECT_DOUBLE_EQ(l[1].value("qte").toDouble(), 2.5);
            EXPECT_EQ(demo::lignesStockees(serveur(), "proforma", "M1").size(), 0);
        }
    }
}

// Both seeded lines are open and for the same product, but one has another user's facture and the
// other another branch. The tap must create a third line with quantity 1, not raise 5 to 6 or 4 to
// 5.
TEST_F(Constructeur, OnlyTheUsersOwnOpenLinesOfTheBranchCountAndChange)
{
    const qint64 riz = produit("Riz", 6, 10, 0);
    ligne({{"id_produit", QString::number(riz)}, {"facture", "8"}, {"status", "3"}, {"qte", 5.0}, {"tot_pv", 50.0}});   // another user
    ligne({{"id_produit", QString::number(riz)}, {"facture", "7"}, {"status", "3"}, {"qte", 4.0}, {"tot_pv", 40.0}, {"id_suc", "S2"}});   // another branch
    Fenetre f;
    auto* e = ouvrir(f);
    EXPECT_EQ(e->nombre(), 0);
    EXPECT_DOUBLE_EQ(e->total(), 0);
    EXPECT_DOUBLE_EQ(e->_statsFor(riz).totalCount, 0);
    toucher(e, "Riz");
    EXPECT_EQ(e->nombre(), 1);
    EXPECT_DOUBLE_EQ(e->total(), 10);
    EXPECT_DOUBLE_EQ(e->_statsFor(riz).totalCount, 1);
    const Lignes l = bdd().rawQuery("SELECT facture, id_suc, qte FROM proforma ORDER BY id");
    ASSERT_EQ(l.size(), 3);
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 5);
    EXPECT_DOUBLE_EQ(l[1].value("qte").toDouble(), 4);
    EXPECT_EQ(l[2].value("facture").toString(), "7");
    EXPECT_EQ(l[2].value("id_suc").toString(), "S1");
}

// Two zero lines differ by their user alone. The user's own gets status 1 and etat "no", so the
// deletion can be sent; the other keeps 3 and "ok".
TEST_F(Constructeur, ValidatingMarksTheUsersZeroLinesDeletedAndOpensThePreview)
{
    const qint64 riz = produit("Riz", 6, 10, 0);
    const qint64 mien = ligne({{"id_produit", QString::number(riz)}, {"facture", "7"}, {"status", "3"}, {"qte", 0.0}});
    const qint64 autre = ligne({{"id_produit", QString::number(riz)}, {"facture", "8"}, {"status", "3"}, {"qte", 0.0}});
    Fenetre f;
    auto* e = ouvrir(f);
    cliquer(e, "valider");
    EXPECT_TRUE(attendreQue([&] { return f.route() == "AppercuProformaVentes"; }));
    const auto etat = [&](qint64 id) {
        const auto l = bdd().rawQuery("SELECT status, etat FROM proforma WHERE id = ?", {id}).value(0);
        return l.value("status").toString() + "/" + l.value("etat").toString();
    };
    EXPECT_EQ(etat(mien), "1/no");
    EXPECT_EQ(etat(autre), "3/ok");
}

// Forces four kinds of failure in turn: an HTTP error, an error with a message, one without, and
// an answer that is not JSON. Each new tap also shows that the previous failure did not leave the
// screen busy.
TEST_F(Constructeur, AFailedRecordingShowsItsErrorAndIsNeverSentTwice)
{
    produit("Riz", 6, 10, 0);
    enLigne(true);
    serveur().garderRequetes(50);
    Fenetre f;
    auto* e = ouvrir(f);
    struct Cas {
        const char* nom;
        demo::Reponse reponse;
        QString attendu;
    };
    const QList<Cas> cas = {
        {"HTTP 500", demo::Reponse::erreur("panne", 500), "Erreur: HTTP 500"},
        {"statut error", demo::Reponse::erreur("Base indisponible"), "Erreur: Base indisponible"},
        {"statut sans message", demo::Reponse::json({{"status", "error"}}), "Erreur: Erreur API"},
        {"non JSON", demo::Reponse::brut("Fatal error", "text/html"), "Erreur: Réponse invalide du serveur"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        serveur().forcer("/zolt/mob/api_proforma.php", c.reponse);
        // Forgetting earlier requests makes the count below that of this tap alone; a silent retry
        // would make it 2.
        serveur().oublierRequetes();
        toucher(e, "Riz");
        EXPECT_TRUE(attendreQue([&] {
            for (const auto& t : f.messages())
                if (t.startsWith(c.attendu)) return true;
            return false;
        }));
        EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_proforma.php").size(), 1);
    }
    serveur().nePlusForcer("/zolt/mob/api_proforma.php");
    // None of the failed taps may leave a line in the screen's figures.
    EXPECT_EQ(e->nombre(), 0);
}

TEST_F(Constructeur, AnEmptyListSaysWhichModeAndBranchItRead)
{
    {
        Fenetre f;
        auto* e = ouvrir(f);
        EXPECT_EQ(trouver<QLabel>(e, "aucunProduit")->text(), "Aucun produit trouvé.\n(mode: local · idm: M1 · suc: S1)");
    }
    produit("Riz", 6, 10, 0);
    Fenetre f;
    auto* e = ouvrir(f);
    // Matches the barcode "BCRiz" whatever the case; the name "Riz" alone does not contain this
    // text.
    saisir(e, "champRecherche", "bcriz");
    EXPECT_EQ(e->affiches()->rowCount(), 1);
    saisir(e, "champRecherche", "pates");
    // With products loaded but none matching, the notice speaks of the search and no longer of
    // mode and branch.
    EXPECT_EQ(trouver<QLabel>(e, "aucunProduit")->text(), "Aucun produit ne correspond à votre recherche.");
}
}
