// The fixed-assets register and the pallet orders.
#include "outils_depenses.h"
#include "components/registre_ecrans.h"
#include "depenses/gerer_commandes.h"
#include "depenses/immobilisation.h"
#include "services/nombres.h"
#include <QLineEdit>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// Only the cases that need the database or a page use this setup; the Immobilisation cases above
// them are plain calculations and run without it.
class ImmobilisationsEtCommandes : public AvecDepenses {};

TEST(Immobilisation, BookValuesFallOnAStraightLineByCalendarYears)
{
    // The loss is 1000 / 5 = 200 for each calendar year after the year of purchase, and buying on
    // 31 December does not shorten the first one. So 2028 gives 1000 - 2 * 200 = 600. The value
    // stops at 0 from 2031 on, but has no upper limit: 2025 gives 1200.
    Immobilisation i;
    i.dateAcquisition = "2026-12-31";
    i.dureeAmortissement = 5;
    i.valeurAcquisition = 1000;
    const QList<QPair<int, double>> cas{{2026, 1000}, {2027, 800}, {2028, 600}, {2031, 0}, {2040, 0}, {2025, 1200}};
    for (const auto& [annee, valeur] : cas) EXPECT_DOUBLE_EQ(i.calculValeurComptable(annee), valeur) << annee;
}

TEST(Immobilisation, AnUnreadableDateOrPeriodIsRefused)
{
    // Each entry holds a date, a period and the refusal expected, with nullopt for an accepted
    // pair. "2026-02-30" has the right shape but is no real day. The period must be a whole number
    // above zero, so "1e2" and "2,5" fail even though they read as numbers.
    const QList<std::tuple<QString, QString, std::optional<QString>>> cas{
        {"2026-03-01", "5", std::nullopt},
        {"01/03/2026", "5", "Date d'acquisition invalide"},
        {"2026-02-30", "5", "Date d'acquisition invalide"},
        {"2026-03-01", "0", "Durée d'amortissement invalide"},
        {"2026-03-01", "-2", "Durée d'amortissement invalide"},
        {"2026-03-01", "cinq", "Durée d'amortissement invalide"},
        {"2026-03-01", "1e2", "Durée d'amortissement invalide"},
        {"2026-03-01", "2,5", "Durée d'amortissement invalide"}};
    for (const auto& [date, duree, refus] : cas) EXPECT_EQ(Immobilisation::refus(date, duree), refus) << date.toStdString() << " " << duree.toStdString();
    // The value is money: a comma and grouped thousands read, anything that is no sum of cents is refused.
    for (const char* v : {"", "1500", "1 500,50"}) EXPECT_EQ(Immobilisation::refus("2026-03-01", "5", v), std::nullopt) << v;
    // The refusal joins a fixed beginning to the parser's own reason, so the expected text is
    // built the same way.
    for (const char* v : {"inf", "nan", "1e308", "-5", "1500.505"})
        EXPECT_EQ(Immobilisation::refus("2026-03-01", "5", v),
                  QStringLiteral("Valeur d'acquisition invalide : ") + nombres::lireSaisie(v).erreur) << v;
}

TEST_F(ImmobilisationsEtCommandes, TheRegisterRecordsSearchesTotalsAndDeletes)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ImmobilisationPage;
    f->nav->push(e);
    // The page loads its register after it is pushed; acting earlier could mix that loading with
    // the saves below.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    // A period of 0 has to be stopped before the save, because the yearly loss divides the value
    // by it.
    EXPECT_FALSE(attendre(e->_saveImmobilisation("Camion", "Véhicules", "2026-03-01", "0", "1000")));
    EXPECT_TRUE(f->aAffiche("Durée d'amortissement invalide"));
    EXPECT_TRUE(attendre(e->_saveImmobilisation("Camion", "Véhicules", "2024-06-01", "5", "1000")));
    EXPECT_TRUE(attendre(e->_saveImmobilisation("Ordinateur", "Matériel informatique", "2026-01-10", "4", "1500")));
    // A value of more than cents is refused; an empty one is 0.
    EXPECT_FALSE(attendre(e->_saveImmobilisation("Bureau", "Meubles et agencements", "2026-01-10", "2", "1500,505")));
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Valeur d'acquisition invalide : Au plus 2 décimales après la virgule.")));
    EXPECT_TRUE(attendre(e->_saveImmobilisation("Bureau", "Meubles et agencements", "2026-01-10", "2", "")));
    ASSERT_EQ(e->immobilisations().size(), 3);
    EXPECT_DOUBLE_EQ(e->immobilisations().at(0).amortissementAnnuel, 200);
    // The total adds book values in 2026, not purchase prices: the truck of 2024 has lost 2 * 200
    // and counts 600, the computer bought this year its full 1500, and the desk with no value 0.
    EXPECT_DOUBLE_EQ(e->totalValeurImmobilisations(), 600 + 1500 + 0);
    EXPECT_EQ(trouver<QLabel>(e, "totalImmobilisations")->text(), "Total: 2100.00");
    const QStringList cles{colonne("SELECT iu FROM immobilisations WHERE nom_bien = 'Ordinateur'"), colonne("SELECT iu FROM immobilisations WHERE nom_bien = 'Bureau'")};
    EXPECT_NE(cles.at(0), cles.at(1));   // recorded within one second
    // The search finds the computer by its value, as its name holds no digits. The total stays at
    // 2100 because it covers the whole register, not just the rows found.
    saisir(e, "recherche", "1500");
    ASSERT_EQ(e->filteredImmobilisations().size(), 1);
    EXPECT_EQ(e->filteredImmobilisations().first().nomBien, "Ordinateur");
    EXPECT_DOUBLE_EQ(e->totalValeurImmobilisations(), 2100);
    // Row 0 is counted in the filtered list, where it is the computer; in the full register it is
    // the truck. Deleting by that index without the filter would remove the wrong asset.
    trouver<QListWidget>(e, "listeImmobilisations")->setCurrentRow(0);
    cliquer(e, "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueConfirmer") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueConfirmer"), "Supprimer");
    ASSERT_TRUE(attendreQue([e] { return e->immobilisations().size() == 2; }));
    // Unlike a cancelled expense, a deleted asset leaves the table for good.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM immobilisations WHERE nom_bien = 'Ordinateur'").size(), 0);
}

TEST_F(ImmobilisationsEtCommandes, AnOrderCollectsItsExpensesUnderItsKey)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = qobject_cast<GererCommandesPage*>(
        creerEcran("GererCommandesPage", {{"email", "kasa@boutique.cd"}, {"idm", "M1"}, {"idsuc", "S1"}}));
    // The screen is created from its name, and the cast gives null if the result is of another
    // type, so the test stops here before using it.
    ASSERT_NE(e, nullptr);
    f->nav->push(e);
    // Blanks alone count as an empty field. The same trimming turns " Palettes 120x80 " into the
    // description checked below.
    EXPECT_FALSE(e->_addCommande("Palettes 120x80", "  "));
    EXPECT_TRUE(f->aAffiche("Veuillez remplir tous les champs"));
    EXPECT_TRUE(e->_addCommande(" Palettes 120x80 ", "Brasserie"));
    EXPECT_TRUE(e->_addCommande("Caisses", "Minoterie"));
    ASSERT_TRUE(attendreQue([e] { return e->commandes().size() == 2; }));
    const QString iu = e->commandes().first().iu;
    // 36 characters is the length of a UUID written with its hyphens.
    EXPECT_EQ(iu.size(), 36);
    EXPECT_EQ(e->commandes().first().description, "Palettes 120x80");
    // The amount "12,5" is readable, so the missing motif is the only cause of this refusal; the
    // next attempt reverses the roles with a negative amount.
    EXPECT_FALSE(e->_ajouterDepense(iu, "", "12,5", ""));
    EXPECT_TRUE(f->aAffiche("Motif et montant valide requis"));
    EXPECT_FALSE(e->_ajouterDepense(iu, "Clous", "-5", ""));
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Motif et montant valide requis : Le montant ne peut pas être négatif.")));
    EXPECT_TRUE(e->_ajouterDepense(iu, "Bois", "100", "Scierie"));
    EXPECT_TRUE(e->_ajouterDepense(iu, "Clous", "50.5", "Quincaillerie"));
    // 100 and 50.5 make 150.5 for this order, while the other one has no expense and gives 0
    // rather than an error.
    EXPECT_DOUBLE_EQ(GererCommandesPage::_getTotalDepensesForCommande(iu), 150.5);
    EXPECT_DOUBLE_EQ(GererCommandesPage::_getTotalDepensesForCommande(e->commandes().at(1).iu), 0);
    // The text keeps at least one decimal, so 0 is shown as "0.0".
    EXPECT_EQ(GererCommandesPage::reel(150.5), "150.5");
    EXPECT_EQ(GererCommandesPage::reel(0), "0.0");
    const Lignes depenses = GererCommandesPage::_getDepensesForCommande(iu);
    ASSERT_EQ(depenses.size(), 2);
    // Two expenses of one second keep distinct keys, both leading with the order's.
    EXPECT_NE(depenses.at(0).value("iu"), depenses.at(1).value("iu"));
    for (const auto& d : depenses) {
        // The order's key followed by "_" begins the key of its expenses. This prefix ties the two
        // together, so changing its form would cut existing expenses off from their order.
        EXPECT_TRUE(d.value("iu").toString().startsWith(iu + "_"));
        EXPECT_EQ(d.value("categorie").toString(), "Frais Generaux");
        EXPECT_EQ(d.value("devise").toString(), "USD");
        EXPECT_EQ(d.value("etat").toString(), "no");
    }
    EXPECT_TRUE(trouver<QListWidget>(e, "listeCommandes")->item(0)->text().contains("Total: 150.5"));
    // Deleting the order leaves its expenses in the ledger.
    trouver<QListWidget>(e, "listeCommandes")->setCurrentRow(0);
    cliquer(e, "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueConfirmer") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueConfirmer"), "Oui");
    ASSERT_TRUE(attendreQue([e] { return e->commandes().size() == 1; }));
    // The two expenses survive the order: the money was spent, and they remain ordinary rows of
    // depenses.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM depenses").size(), 2);
}
}
