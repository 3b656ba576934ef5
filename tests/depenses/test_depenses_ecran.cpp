// The expenses screen: the list of a period and branch, the search, the cancellation, the form
// and its recording, the upload and the exit voucher.
#include "outils_depenses.h"
#include "depenses/depenses_donnees.h"
#include "scripts_depenses.h"
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// The empty subclass only gives these cases a suite name of their own; the setup comes from
// AvecDepenses. The expectations rest on what that setup leaves in place: the clock at 2026-03-18
// 10:15:30, merchant M1 and own branch S1.
class EcranDepenses : public AvecDepenses {};

TEST_F(EcranDepenses, ListsTheLiveExpensesOfTheMonthNewestFirstComparingTheDayPart)
{
    // After the amount, the arguments are currency, branch, status and merchant. Rows c to f each
    // miss the list for one reason: c is dated before the month, d is cancelled, e belongs to S2
    // and f to M2. A row that slips in therefore tells which filter failed.
    depense("a", "2026-03-01", "Loyer mars", 100);
    depense("b", "2026-03-18 18:20", "Carburant du soir", 20);   // date and time: counts on the 18th
    depense("c", "2026-02-28", "Février", 5);
    depense("d", "2026-03-05", "Annulée", 7, "FC", "S1", "1");
    depense("e", "2026-03-06", "Autre branche", 8, "FC", "S2");
    depense("f", "2026-03-06", "Autre marchand", 9, "FC", "S1", "0", "M2");
    auto* e = ouvrir<DepensesScreen>();
    // Row a is inserted before b, so the reversed result shows the sort by date. Compared as whole
    // texts, "2026-03-18 18:20" would come after the end day "2026-03-18" and row b would be lost,
    // which is why the day part alone counts.
    EXPECT_EQ(motifs(e->lignes()), QStringList({"Carburant du soir", "Loyer mars"}));
    EXPECT_EQ(e->debut(), QDate(2026, 3, 1));
    // The month period ends on the current day, not on the 31st, and the button shows the same two
    // bounds.
    EXPECT_EQ(e->fin(), QDate(2026, 3, 18));
    EXPECT_EQ(trouver<QPushButton>(e, "periode")->text(), "01/03/2026 - 18/03/2026");
    EXPECT_TRUE(trouver<QPushButton>(e, "chip_month")->isChecked());
    EXPECT_TRUE(e->titre()->text().contains("Gombe"));

    // The search hides rows without a new query: motif, category or date.
    saisir(e, "recherche", "CARBU");
    EXPECT_EQ(motifsAffiches(e), QStringList({"Carburant du soir"}));
    saisir(e, "recherche", "2026-03-01");
    EXPECT_EQ(motifsAffiches(e), QStringList({"Loyer mars"}));
    saisir(e, "recherche", "loyer");   // the category of both
    EXPECT_EQ(motifsAffiches(e).size(), 2);
}

TEST_F(EcranDepenses, QuickPeriodsStartOnTheirFirstDay)
{
    // aujourdhui is the day given to the clock, cle the ending of the chip's name and debut the
    // start expected. The end needs no field because a quick period stops on the current day.
    struct Cas {
        QDate aujourdhui;
        const char* cle;
        QDate debut;
    };
    // Monday and Sunday are the two edges of a week that starts on Monday. With a week starting on
    // Sunday, the second case would begin on the 22nd instead of the 16th.
    const Cas cas[] = {{QDate(2026, 3, 16), "week", QDate(2026, 3, 16)},    // a Monday: one day
                       {QDate(2026, 3, 22), "week", QDate(2026, 3, 16)},    // a Sunday: seven days
                       {QDate(2026, 3, 18), "today", QDate(2026, 3, 18)},
                       {QDate(2026, 3, 18), "year", QDate(2026, 1, 1)}};
    auto* e = ouvrir<DepensesScreen>();
    for (const Cas& c : cas) {
        // The clock moves after the screen has been opened, and one screen serves the four cases.
        // The chip must therefore read the day at the moment of the click; a date kept from the
        // opening would fail here.
        Horloge::fixer(QDateTime(c.aujourdhui, QTime(9, 0)));
        cliquer(e, QStringLiteral("chip_") + c.cle);
        EXPECT_EQ(e->debut(), c.debut) << c.cle;
        EXPECT_EQ(e->fin(), c.aujourdhui) << c.cle;
        EXPECT_EQ(e->cleRapide(), c.cle);
    }
}

TEST_F(EcranDepenses, AnotherRoleSeesOnlyItsBranchAndAnAdministratorMaySeeThemAll)
{
    depense("a", "2026-03-02", "Ici", 1);
    depense("b", "2026-03-03", "Là-bas", 2, "FC", "S2");
    // Role and branch are set before the screen opens, since its first list already depends on
    // them. With idsuc empty, the rows of S1 and S2 both come back.
    prefs().setString("role", "Caissier");
    prefs().setString("idsuc", "");
    auto* e = ouvrir<DepensesScreen>();
    // An empty own branch leaves the branch out.
    EXPECT_EQ(motifs(e->lignes()).size(), 2);
    EXPECT_FALSE(e->titre()->text().contains("succursales"));
    // The first argument is the branch asked for, empty here, and S1 in the context is the user's
    // own. A cashier is brought back to S1, while an administrator keeps the empty value, which
    // stands for no branch filter.
    EXPECT_EQ(depenses::filtreSuccursale("", depenses::Contexte{"M1", "S1", "", "", "", "Caissier"}), "S1");
    EXPECT_EQ(depenses::filtreSuccursale("", depenses::Contexte{"M1", "S1", "", "", "", "Admin"}), "");
}

TEST_F(EcranDepenses, ACancellationKeepsTheRowWithWhoAndWhenAndUploadsIt)
{
    depense("a", "2026-03-02", "Loyer mars", 100);
    auto* e = ouvrir<DepensesScreen>();
    choisirLigne(e, "Loyer mars");
    cliquer(e, "Supprimer");
    // The dialog opens after the click has returned, so the test waits for it. ASSERT is needed
    // rather than EXPECT because the next lines use the dialog's pointer.
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueConfirmer") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("dialogueConfirmer"), "texte")->text(), "Supprimer définitivement ?");
    cliquer(dialogue<QDialog>("dialogueConfirmer"), "Confirmer");
    // The row leaves the list but not the table: it is read back below with status 1. A physical
    // delete would also empty the list, so only the query that follows tells the two apart.
    ASSERT_TRUE(attendreQue([e] { return e->lignes().isEmpty(); }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM depenses WHERE iu = 'a'").value(0);
    EXPECT_EQ(l.value("status").toString(), "1");
    EXPECT_EQ(l.value("delete_user").toString(), "Kasa");
    EXPECT_EQ(l.value("delete_time").toString(), "2026-03-18 à 10:15");
    // The upload that follows takes the cancelled row like a new one.
    ASSERT_TRUE(attendreQue([&] { return colonne("SELECT etat FROM depenses WHERE iu = 'a'") == "ok"; }));
    EXPECT_EQ(demo::lignesStockees(serveur(), "depenses", "M1").value(0).value("status").toString(), "1");
}

TEST_F(EcranDepenses, TheFormKeepsToItsWidthAndClosesOnItsCloseButton)
{
    // The panel takes the window's width up to 760 and stays centred. At 1366 it is 760 wide and
    // starts at (1366 - 760) / 2 = 303; at 600 it fills the window and starts at 0.
    for (const int largeur : {1366, 600}) {
        auto* e = ouvrir<DepensesScreen>(largeur);
        cliquer(e, "ajouterDepense");
        FormulaireDepense* fo = e->formulaire();
        ASSERT_NE(fo, nullptr);
        // Pending layout events must run first, otherwise the geometry read next could be the one
        // from before the panel was placed.
        QCoreApplication::processEvents();
        const QRect p = fo->panneau()->geometry();
        EXPECT_EQ(p.width(), std::min(largeur, 760)) << largeur;
        EXPECT_EQ(p.left(), (largeur - p.width()) / 2) << largeur;
        EXPECT_LE(p.height(), 720) << largeur;
        // Pictures are written only when ZOLT_CAPTURES names a folder; no check depends on them.
        if (qEnvironmentVariableIsSet("ZOLT_CAPTURES"))
            e->window()->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + QStringLiteral("/formulaire_depense_%1.png").arg(largeur));
        cliquer(fo, "fermerFormulaire");
        // Closing may leave the form object alive for a while, so the wait accepts either no form
        // or one that reports itself closed.
        EXPECT_TRUE(attendreQue([&] { return !e->formulaire() || e->formulaire()->estFermee(); })) << largeur;
    }
}

TEST_F(EcranDepenses, TheFormRefusesMissingFieldsUnreadableAmountsAndUsedNumbers)
{
    // This row is cancelled and belongs to another merchant and branch, so it shows in no list of
    // this user, yet its number must still count as taken further down.
    depense("20260318101530XXXX", "2026-03-01", "Ancienne", 1, "FC", "S9", "1", "M9");
    auto* e = ouvrir<DepensesScreen>();
    cliquer(e, "ajouterDepense");
    FormulaireDepense* fo = e->formulaire();
    ASSERT_NE(fo, nullptr);
    // Only an amount and a date: refused.
    saisir(fo, "montant", "15");
    cliquer(fo, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez remplir tous les champs obligatoires"); }));
    saisir(fo, "motif", "Carburant");
    fo->setCategorie("Frais de Transport");
    saisir(fo, "beneficiaire", "Station");
    // An emptied voucher number counts as a missing field.
    trouver<QLineEdit>(fo, "numeroBon")->clear();
    cliquer(fo, "enregistrer");
    // The query keeps to status 0 because the cancelled row set up above is still in the table. No
    // live row means that neither refused save wrote anything.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM depenses WHERE status = '0'").size(), 0);
    saisir(fo, "numeroBon", "20260318101530XXXX");
    // The number typed just before is already a used one, yet the amount is what gets reported: an
    // unreadable amount stops the save with its own message. The expected text takes its ending
    // from the parser, so the two wordings cannot drift apart.
    saisir(fo, "montant", "douze");
    cliquer(fo, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Montant invalide : ") + nombres::lireSaisieMontant("douze", "FC").erreur); }));
    // A number used by any row of the table, even cancelled, of another merchant.
    saisir(fo, "montant", "12,5");
    cliquer(fo, "enregistrer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueNumeroExistant") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("dialogueNumeroExistant"), "texte")->text(), "Le numéro 20260318101530XXXX existe déjà.");
    cliquer(dialogue<QDialog>("dialogueNumeroExistant"), "OK");
    // The refusal leaves the form open with its entries, so the user only has to change the
    // number.
    EXPECT_FALSE(fo->estFermee());
    // The form is usable again once the dialog has gone.
    EXPECT_TRUE(attendreQue([fo] { return trouver<QPushButton>(fo, "enregistrer")->isEnabled(); }));
}

TEST_F(EcranDepenses, ASavedExpenseIsWrittenUploadedAndItsVoucherPrinted)
{
    // The fake dialogue has to exist before the save, since it catches the voucher that the save
    // opens; its PDF is read back further down.
    FauxDialogue impression;
    prefs().setString("numero_course", "C7");
    auto* e = ouvrir<DepensesScreen>();
    cliquer(e, "ajouterDepense");
    FormulaireDepense* fo = e->formulaire();
    // Two openings within one second propose different numbers.
    const QString numero = trouver<QLineEdit>(fo, "numeroBon")->text();
    // The number starts with the 14 digits of the clock, 20260318101530, followed by four more
    // characters, hence 18. Those last four are what keeps two numbers of the same second apart.
    EXPECT_TRUE(numero.startsWith("20260318101530"));
    EXPECT_EQ(numero.size(), 18);
    cliquer(fo, "renouvelerNumero");
    EXPECT_NE(trouver<QLineEdit>(fo, "numeroBon")->text(), numero);
    saisir(fo, "motif", "Carburant");
    fo->setCategorie("Primes");
    // isVisibleTo asks whether the field would show if the form did, so the answer does not depend
    // on the window really being on screen.
    EXPECT_TRUE(trouver<QLineEdit>(fo, "travailleur")->isVisibleTo(fo));
    // Choosing a worker also fills the beneficiary, which is why "Mbuyi" is found there below
    // without being typed.
    fo->setTravailleur("Mbuyi", "TRV1");
    fo->setCategorie("Logiciel");   // hides the worker, keeps its key
    EXPECT_FALSE(trouver<QLineEdit>(fo, "travailleur")->isVisibleTo(fo));
    EXPECT_EQ(trouver<QLineEdit>(fo, "beneficiaire")->text(), "Mbuyi");
    saisir(fo, "montant", "1234,5");
    choisir(fo, "devise", "USD");
    choisir(fo, "typeDepense", "Investissement");
    // The number is read again because it was renewed above; the one held in numero no longer
    // matches the row about to be saved.
    const QString iu = trouver<QLineEdit>(fo, "numeroBon")->text();
    cliquer(fo, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM depenses WHERE iu = ?", {iu}).value(0);
    EXPECT_EQ(l.value("montant").toDouble(), 1234.5);
    // The category saved is Logiciel, whose form hides the worker, but the key chosen under Primes
    // is still written. Clearing it on a change of category would break this link.
    EXPECT_EQ(l.value("id_user").toString(), "TRV1");
    EXPECT_EQ(l.value("categorie").toString(), "Logiciel");
    // The month is kept as two-digit text, "03" and not "3", so a query on this column must use
    // the same form.
    EXPECT_EQ(l.value("mois").toString(), "03");
    EXPECT_EQ(l.value("annee").toString(), "2026");
    EXPECT_EQ(l.value("type_depense").toString(), "Investissement");
    EXPECT_EQ(l.value("mode_paiement").toString(), "Cash");
    EXPECT_EQ(l.value("numero_course").toString(), "C7");
    EXPECT_EQ(l.value("id_suc").toString(), "S1");
    EXPECT_EQ(motifs(e->lignes()), QStringList({"Carburant"}));

    // The voucher: one A4 page with the amount in the French format.
    const QByteArray pdf = impression.ouvertures().first().pdf;
    // A4 is 210 x 297 mm; at 72 points to the inch, 210 / 25.4 * 72 gives 595.28 and 297 gives
    // 841.89. Half a point is left for rounding.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 0.5);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 841.89, 0.5);
    const QString texte = pdftotext(pdf);
    for (const QString& attendu : {QString("BON DE SORTIE"), QString("Gombe"), "N°: " + iu, QString("Date: 2026-03-18"), QString("Caissier(ère):"),
                                   QString("1 234,50 USD"), QString("Signature Bénéficiaire"), QString("Signature Caissier")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();

    // The upload marks the row sent and the server keeps it once per key.
    ASSERT_TRUE(attendreQue([&] { return colonne("SELECT etat FROM depenses WHERE iu = '" + iu + "'") == "ok"; }));
    // The count is read only after the row is marked ok, because the upload runs on after the save
    // and the server could still be empty before that.
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "depenses", "M1"), 1);
    // The category stays for the next form.
    cliquer(e, "ajouterDepense");
    ASSERT_TRUE(attendreQue([e] { return e->formulaire() != nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(e->formulaire(), "categorie")->text(), "Logiciel");
}

TEST_F(EcranDepenses, OnlineTheListAndTheRecordingGoThroughTheServer)
{
    // The mode is set before the screen opens so that the first list already comes from the
    // server.
    prefs().setString("internet_only", "oui");
    demo::stockerLignes(serveur(), "depenses", "M1",
                        {QJsonObject{{"iu", "x1"}, {"motif", "Eau"}, {"montant", "1500"}, {"date_operation", "2026-03-04"}, {"status", "0"},
                                     {"id_suc", "S1"}, {"idm", "M1"}},
                         QJsonObject{{"iu", "x2"}, {"motif", "Texte"}, {"montant", "abc"}, {"date_operation", "2026-03-05"}, {"status", "0"},
                                     {"id_suc", "S1"}, {"idm", "M1"}}});
    auto* e = ouvrir<DepensesScreen>();
    ASSERT_EQ(e->lignes().size(), 2);
    // The server sends amounts as text: "1500" becomes 1500.0, and "abc" becomes 0 without
    // dropping its row. x2 carries the later date, so it comes first and x1 second.
    EXPECT_EQ(e->lignes().at(1).value("montant").toDouble(), 1500.0);
    EXPECT_EQ(e->lignes().at(0).value("montant").toDouble(), 0.0);
    cliquer(e, "ajouterDepense");
    FormulaireDepense* fo = e->formulaire();
    saisir(fo, "motif", "Internet");
    fo->setCategorie("Communication");
    saisir(fo, "beneficiaire", "FAI");
    saisir(fo, "montant", "40");
    cliquer(fo, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Dépense enregistrée sur le serveur"); }));
    // Online, the expense goes to the server alone; a local copy would remain here as a row.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM depenses").size(), 0);
    const auto adds = serveur().requetesVers("/zolt/mob/api_depenses.php");
    // vu holds the verdict on the last add_depense request and stays false if none was sent. The
    // amount typed as 40 must travel as "40.0", and with no worker chosen id_user carries the
    // signed-in user.
    bool vu = false;
    for (const auto& r : adds)
        if (r.champ("action") == "add_depense") vu = r.champ("montant") == "40.0" && r.champ("id_user") == "kasa@boutique.cd";
    EXPECT_TRUE(vu);
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 3; }));
}

TEST_F(EcranDepenses, InTheExchangeSectorAnExpenseNeedsTheCashAndWritesAnOutflow)
{
    // Together the three settings make an expense depend on the cash in hand: the exchange sector,
    // the managed cash balance, and outflows conditioned on that balance. The next case turns the
    // last one off.
    prefs().setString("secteur", "CHANGE ET MOBILE MONEY");
    prefs().setString("gestion_solde_caisse", "oui");
    prefs().setString("solde_conditionne_sortie", "oui");
    // The balance falls short of 100 by 0.00005, as sums of doubles can. It is announced as 100
    // and an expense of exactly 100 passes, while 101 is refused, so the comparison needs a small
    // tolerance.
    bdd().insert("caisse_change", {{"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@boutique.cd"}, {"devise", "USD"}, {"sens", "entree"},
                                   {"montant", 99.99995}, {"status", "0"}});
    auto* e = ouvrir<DepensesScreen>();
    const auto ligne = [](const QString& iu, double montant) {
        return QVariantMap{{"iu", iu}, {"motif", "Change"}, {"montant", montant}, {"devise", "USD"}, {"id_suc", "S1"}, {"idm", "M1"},
                           {"date_operation", "2026-03-18"}, {"status", "0"}};
    };
    EXPECT_FALSE(attendre(e->_saveDepense(ligne("trop", 101))));
    EXPECT_TRUE(f->aAffiche("Fonds insuffisants : disponible 100 USD"));
    EXPECT_TRUE(attendre(e->_saveDepense(ligne("juste", 100))));
    // The outflow points back to its expense through reference, which holds the expense's key, and
    // its label is "Dépense " followed by the motif.
    const QVariantMap m = bdd().rawQuery("SELECT * FROM caisse_change WHERE sens = 'sortie'").value(0);
    EXPECT_EQ(m.value("type").toString(), "DEPENSE");
    EXPECT_EQ(m.value("reference").toString(), "juste");
    EXPECT_EQ(m.value("libelle").toString(), "Dépense Change");
    // One row, not two: the refused expense was stopped before anything was written.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM depenses").size(), 1);
}

TEST_F(EcranDepenses, InTheExchangeSectorAFailedMovementLeavesNoExpenseLocallyAndIsShownOnline)
{
    prefs().setString("secteur", "CHANGE ET MOBILE MONEY");
    prefs().setString("gestion_solde_caisse", "oui");
    // With the condition off, the empty cash does not stop the expense, so the case gets as far as
    // writing the movement, which is the step made to fail.
    prefs().setString("solde_conditionne_sortie", "non");
    auto* e = ouvrir<DepensesScreen>();
    const auto ligne = [](const QString& iu) {
        return QVariantMap{{"iu", iu}, {"motif", "Loyer"}, {"montant", 10.0}, {"devise", "USD"}, {"id_suc", "S1"}, {"idm", "M1"},
                           {"date_operation", "2026-03-18"}, {"status", "0"}};
    };
    // Locally the expense and its movement are one write: without the ledger, neither stays.
    bdd().execute("ALTER TABLE caisse_change RENAME TO caisse_change_ailleurs");
    // With the table renamed, the insert of the movement fails, and the expense written with it
    // must be rolled back too.
    EXPECT_FALSE(attendre(e->_saveDepense(ligne("local"))));
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM depenses").size(), 0);
    bdd().execute("ALTER TABLE caisse_change_ailleurs RENAME TO caisse_change");
    // Online the expense stands and the failed movement is said in orange.
    prefs().setString("internet_only", "oui");
    serveur().forcer("/zolt/mob/api_caisse_change.php", demo::Reponse::erreur("Caisse fermée"));
    // A second screen is opened so that it starts in online mode, with the cash service already
    // forced to answer with an error.
    auto* enLigne = ouvrir<DepensesScreen>();
    // The save still returns true: the server has accepted the expense, and only its movement is
    // missing. A false here would invite the user to enter the expense twice.
    EXPECT_TRUE(attendre(enLigne->_saveDepense(ligne("serveur"))));
    bool orange = false;
    for (auto* b : BarreMessage::visibles(f->fenetre.get()))
        if (b->text() == "Mouvement de caisse non enregistré (DEPENSE) : Caisse fermée" && b->fond() == BarreMessage::orange()) orange = true;
    EXPECT_TRUE(orange);
}
}
