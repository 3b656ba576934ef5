// The cost-price lines: the service's arithmetic and storage, and the sheet from both forms.
#include "../stock/outils_stock_tests.h"
#include "components/feuille_bas.h"
#include "produits/ajoutproduit.h"
#include "produits/modifier_produit.h"
#include "scripts_produits.h"
#include "services/cout_revient_service.h"
#include "services/sqlite_db.h"
#include <QPushButton>
#include <QComboBox>
#include <QLabel>

namespace zolt::test {
namespace {

// Checks the lines that make up a product's cost price, first through the service alone, then
// through the sheet opened from the edit form and from the add form. Service tests build lines
// with this helper, where an empty iu stands for a line not stored yet, save them under a barcode
// and read charges_produit back. Form tests open the sheet from the price field, report the total
// and compare the field, the table and the lines the add form still holds. The internet_only
// preference switches the data mode.
ChargeRevient ligne(const QString& libelle, double montant, const QString& iu = {})
{
    ChargeRevient c;
    c.iu = iu;
    c.libelle = libelle;
    c.montant = montant;
    return c;
}

class CoutRevient : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        AvecStock::TearDown();
    }
    // The filter is pasted into the SQL as a condition. Its default "1" is true for every row, so
    // lines taken out (status 1) are returned too; ordering by id keeps the indexes used by the
    // tests stable.
    Lignes lignes(const QString& filtre = "1")
    {
        return bdd().rawQuery("SELECT * FROM charges_produit WHERE " + filtre + " ORDER BY id");
    }
    // Waits for an amount field as well as for the sheet, so that callers can use the lines
    // straight away. After a timeout the pointer may be null, which is why callers assert it.
    FeuilleBas* feuille()
    {
        FeuilleBas* s = nullptr;
        EXPECT_TRUE(attendreQue([&] {
            s = f->superpose<FeuilleBas>("feuilleCoutRevient");
            return s && s->findChild<QLineEdit*>("montantCharge");
        }));
        return s;
    }
    // The action is a child of the line edit and is triggered directly. A failed ASSERT here
    // leaves this helper only; the calling test goes on.
    void declencher(QWidget* dans, const QString& champ, const QString& action)
    {
        auto* e = trouver<QLineEdit>(dans, champ);
        ASSERT_NE(e, nullptr);
        auto* a = e->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action.toStdString();
        a->trigger();
    }
};

TEST_F(CoutRevient, TotalsAndAmountsReadAsTyped)
{
    struct Cas {
        QList<double> montants;
        double total;
    };
    // The comparison is exact, so total has to round: 0.1 + 0.2 in plain doubles is not 0.3.
    // Rounding applies to the sum and not to each line: 0.00004 twice is 0.00008, which becomes
    // 0.0001, whereas each amount rounded alone to four decimals would give 0.
    const Cas cas[] = {{{1200, 0.35}, 1200.35}, {{0.1, 0.2}, 0.3}, {{0.00004, 0.00004}, 0.0001}, {{}, 0}};
    for (const auto& c : cas) {
        QList<ChargeRevient> l;
        for (double m : c.montants) l << ligne("x", m);
        EXPECT_EQ(CoutRevientService::total(l), c.total);
    }
    EXPECT_EQ(ChargeRevient::_d(QVariant(12.5)), 12.5);
    EXPECT_EQ(ChargeRevient::_d(QVariant("12,5")), 12.5);
    EXPECT_EQ(ChargeRevient::_d(QVariant(" 300 ")), 300);
    // A comma is read as the decimal sign, so a text that also has a dot for thousands is no
    // number. Unreadable text and a null value both count as 0 and raise no error.
    EXPECT_EQ(ChargeRevient::_d(QVariant("1.200,50")), 0);
    EXPECT_EQ(ChargeRevient::_d(QVariant()), 0);
}

TEST_F(CoutRevient, ASaveKeepsKeysAndRemovesWhatWasTakenOut)
{
    auto& s = CoutRevientService::instance();
    // Three lines go in and two are stored: the one with neither label nor amount is dropped,
    // while "Douane" is kept despite its zero amount and loses the blanks around it.
    attendre(s.enregistrer("111", {ligne("Transport", 300), ligne("", 0), ligne("  Douane ", 0)}));
    Lignes l = lignes();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("libelle").toString(), "Transport");
    EXPECT_EQ(l[1].value("libelle").toString(), "Douane");
    EXPECT_TRUE(l[0].value("iu").toString().startsWith("VEK7"));
    EXPECT_EQ(l[0].value("user").toString(), "Kasa Mbuyi");
    EXPECT_EQ(l[0].value("date_operation").toString(), "2026-12-15");
    EXPECT_EQ(l[0].value("etat").toString(), "no");

    // Reading with "111.0" finds the lines saved under "111", so both spellings lead to the same
    // barcode.
    QList<ChargeRevient> lues = attendre(s.lire("111.0"));
    ASSERT_EQ(lues.size(), 2);
    lues.removeAt(1);
    lues[0].montant = 350;
    // The list passed is the complete wanted state. The line that kept its iu is updated in place,
    // from 300 to 350, and the one missing from the list is marked with status 1, so the table
    // still has two rows.
    attendre(s.enregistrer("111", lues));
    l = lignes();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("iu").toString(), lues[0].iu);
    EXPECT_DOUBLE_EQ(l[0].value("montant").toDouble(), 350);
    EXPECT_EQ(l[1].value("status").toString(), "1");
    EXPECT_EQ(attendre(s.lire("111")).size(), 1);
    EXPECT_TRUE(attendre(s.lire("")).isEmpty());
}

TEST_F(CoutRevient, OnlineAFailedSaveIsReported)
{
    prefs().setString("internet_only", "oui");
    auto& s = CoutRevientService::instance();
    attendre(s.enregistrer("111", {ligne("Transport", 300)}));
    EXPECT_EQ(attendre(s.lire("111")).value(0).libelle, "Transport");
    serveur().forcer("/zolt/mob/api_produits.php", demo::Reponse::erreur("Base en maintenance"));
    EXPECT_THROW(attendre(s.enregistrer("111", {ligne("Transport", 400)})), std::runtime_error);
    // The forced error also answers this read. Unlike a save, a read does not throw, so online an
    // empty list does not prove that the product has no lines.
    EXPECT_TRUE(attendre(s.lire("111")).isEmpty()) << "une réponse qui n'est pas un succès donne une liste vide";
}

TEST_F(CoutRevient, TheEditFormComposesItsCostAndSaysWhenLinesWereNotStored)
{
    const qint64 id = produit("Fanta", "111", 0, "Produit", {}, {{"pa", 1500.0}});
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ModifierProduitScreen(bdd().rawQuery("SELECT * FROM produits WHERE id = ?", {id}).value(0));
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->charge(); }));
    declencher(e, "pa", "composerCoutRevient");
    FeuilleBas* s = feuille();
    ASSERT_NE(s, nullptr);
    // With nothing stored for this product, the sheet starts with one line that carries the form's
    // purchase price of 1500.
    EXPECT_EQ(trouver<QLineEdit>(s, "libelleCharge")->text(), "Prix d'achat");
    EXPECT_EQ(trouver<QLabel>(s, "totalCharges")->text(), "Total : 1500 USD");
    cliquer(s, "ajouterCharge");
    // Fetched after the click so that the list includes the new line, which is index 1 below.
    auto champs = s->findChildren<QLineEdit*>("montantCharge");
    ASSERT_EQ(champs.size(), 2);
    s->findChildren<QLineEdit*>("libelleCharge")[1]->setText("Transport");
    // What is no amount of the currency's cents holds the report back and says why.
    for (const char* refuse : {"12,505", "1.2.3", "99999999999999"}) {
        champs[1]->clear();
        // Typed key by key because setText would bypass the field's input checks. "12,505" has one
        // decimal too many and "1.2.3" is not a number.
        QTest::keyClicks(champs[1], refuse);
        EXPECT_TRUE(trouver<QLabel>(s, "totalCharges")->text().startsWith("Montant invalide : ")) << refuse;
        EXPECT_FALSE(trouver<QPushButton>(s, "reporterCharges")->isEnabled()) << refuse;
    }
    champs[1]->clear();
    QTest::keyClicks(champs[1], "12,5");
    EXPECT_EQ(trouver<QLabel>(s, "totalCharges")->text(), "Total : 1512.5 USD");
    EXPECT_TRUE(trouver<QPushButton>(s, "reporterCharges")->isEnabled());
    // The condition never holds, so this only lets the event loop run for the given delay before
    // the picture is taken.
    attendreQue([] { return false; }, 300);
    photo(f->fenetre.get(), "cout_revient_1366");
    cliquer(s, "reporterCharges");
    ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("feuilleCoutRevient") == nullptr; }));
    EXPECT_TRUE(attendreQue([e] { return trouver<QLineEdit>(e, "pa")->text() == "1512.5"; })) << trouver<QLineEdit>(e, "pa")->text().toStdString();
    // The product exists, so reporting stores its two lines at once.
    EXPECT_EQ(lignes("status = '0'").size(), 2);
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT pa FROM produits WHERE id = ?", {id}).value(0).value("pa").toDouble(), 1500)
        << "la fiche change seulement quand on la modifie";

    // Online with the server refusing: the total still comes back, and the form says the lines
    // were not stored.
    prefs().setString("internet_only", "oui");
    serveur().forcer("/zolt/mob/api_produits.php", demo::Reponse::erreur("Base en maintenance"));
    // The new form starts from the price in the table, still 1500, which is why 1500 and not
    // 1512.5 is expected back.
    e = new ModifierProduitScreen(bdd().rawQuery("SELECT * FROM produits WHERE id = ?", {id}).value(0));
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->charge(); }));
    declencher(e, "pa", "composerCoutRevient");
    s = feuille();
    ASSERT_NE(s, nullptr);
    cliquer(s, "reporterCharges");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Charges non enregistrées : Base en maintenance"); }));
    EXPECT_TRUE(attendreQue([e] { return trouver<QLineEdit>(e, "pa")->text() == "1500"; })) << trouver<QLineEdit>(e, "pa")->text().toStdString();
}

TEST_F(CoutRevient, TheAddFormStoresItsLinesOnlyOnceItsProductExists)
{
    bdd().insert("categories", {{"categorie", "Boissons"}, {"id_enligne", "A1"}, {"idm", idm}, {"status", "0"}, {"iu", "A1"}});
    // Takes barcode 333, so that the first save below is refused.
    produit("Coca", "333", 0);
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new AjouterProduitScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->demarre(); }));
    saisir(e, "coutRevient", "100");
    declencher(e, "coutRevient", "composerCoutRevient");
    FeuilleBas* s = feuille();
    ASSERT_NE(s, nullptr);
    cliquer(s, "reporterCharges");
    ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("feuilleCoutRevient") == nullptr; }));
    EXPECT_TRUE(lignes().isEmpty()) << "sans produit, rien n'est écrit";
    // With no product to attach it to, the reported line waits in the form.
    ASSERT_EQ(e->chargesEnAttente().size(), 1);

    // A save refused for another product's barcode writes no line under that barcode.
    saisir(e, "nom", "Eau");
    saisir(e, "prixVente", "150");
    choisir(e, "nature", "Produit");
    saisir(e, "quantite", "0");
    choisir(e, "categorie", "Boissons");
    saisir(e, "barcode", "333");
    cliquer(e, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Exception: Code-barres déjà utilisé"); }));
    EXPECT_TRUE(lignes().isEmpty());
    // Only the barcode changes: the line has to survive the refused save, because it is not
    // reported again before this second attempt.
    saisir(e, "barcode", "444");
    cliquer(e, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("✅ Produit ajouté avec succès !"); }));
    const Lignes l = lignes();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("barcode").toString(), "444");
    EXPECT_EQ(l[0].value("libelle").toString(), "Prix d'achat");
    // The waiting list is emptied after the save, otherwise the next product would inherit these
    // lines.
    EXPECT_TRUE(e->chargesEnAttente().isEmpty());
}
}
}
