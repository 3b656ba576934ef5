// A stay from its care lines to its discharge: lines added, edited and deleted, checked off into
// the invoice, paid, and the patient discharged with the exit voucher.
#include "hopital/admission_hopital.h"
#include "hopital/sejour_hopital.h"
#include "hopital/traitement_patient.h"
#include "outils_hopital.h"
#include <limits>

using namespace zolt;
using namespace zolt::test;
using namespace zolt::hopital;

namespace {

// The stay functions are called directly, and the tables are read back to see what they wrote.
// SetUp builds one occupied bed, `sej`, which is passed to the functions that write for a stay and
// gives them the bed, room, patient, stay key and daily rate. The tests follow a stay's course:
// care lines feed check-offs, these create billed items, payments add receipts, and the discharge
// settles and archives the whole. The clock matters throughout, because end dates, day counts,
// keys and receipt numbers are derived from it.
class Sejour : public HopitalTest {
protected:
    LitOccupe sej;
    void SetUp() override
    {
        HopitalTest::SetUp();
        // Filled by position: bed, room, patient key, name, stay key, daily rate. The first five
        // are all texts, so swapping two would still compile.
        sej = {"L1", "A", "P1", "Kabila Jean", sejourKabila(), 20};
    }
    // Gives a fresh, complete entry on each call, so a test can spoil one field without touching
    // the others. Figures are text as typed: unit price "1 500,5", quantity "3", days "5".
    static SoinSaisi saisie()
    {
        return {"Paracétamol", "1 500,5", "3", "5", "2 cp", "Matin et soir", "08:00\n20:00", "Comprimé", "2026-12-15", "Inf. Mado", "PH1"};
    }
    static double total(const char* sql) { return bdd().db().scalaire(sql).toDouble(); }
};

TEST_F(Sejour, ACareLineIsAddedWithItsCostAndEndDateAndRefusedWithoutNameOrForm)
{
    QString erreur;
    const qint64 id = ajouterSoin(sej, saisie(), &erreur);
    ASSERT_GT(id, 0) << erreur.toStdString();
    const QVariantMap r = ligne("SELECT * FROM soins WHERE id = ?", {id});
    EXPECT_DOUBLE_EQ(r["prix_unitaire"].toDouble(), 1500.5);
    // 1500.5 times 3. The number of days plays no part in the cost.
    EXPECT_DOUBLE_EQ(r["cout"].toDouble(), 4501.5);
    EXPECT_DOUBLE_EQ(r["sous_total"].toDouble(), 4501.5);
    EXPECT_EQ(r["quantite"].toInt(), 3);
    // Five days counted from the fixed current day, 2026-12-18, and not from the start date typed,
    // 2026-12-15, which would give 2026-12-20.
    EXPECT_EQ(r["date_fin"].toString(), "2026-12-23");
    // "no" stands for a line not administered yet; a check-off replaces it with a date.
    EXPECT_EQ(r["date_admi"].toString(), "no");
    EXPECT_EQ(r["codelit"].toString(), "L1");
    EXPECT_EQ(r["patient"].toString(), "Kabila Jean");
    EXPECT_EQ(r["type"].toString(), "Traitement");
    EXPECT_EQ(r["etat"].toString(), "no");
    // 14 digits of date and time, then 4 characters that keep keys of the same second apart.
    EXPECT_TRUE(QRegularExpression("^\\d{14}.{4}$").match(r["iu"].toString()).hasMatch()) << r["iu"].toString().toStdString();

    // Same second: another key all the same.
    const qint64 id2 = ajouterSoin(sej, saisie(), &erreur);
    EXPECT_NE(ligne("SELECT iu FROM soins WHERE id = ?", {id2})["iu"], r["iu"]);

    // Empty figures read 0; a quantity or days that are not whole, or a price that is no amount,
    // are refused with the field and its reason, and nothing is written.
    struct Cas { const char* quantite; const char* prix; const char* jours; double cout; const char* refus; };
    // " 2 " and "1 500" give 3000, so spaces around and inside a figure are accepted. "2.5" is
    // refused as a quantity though it would do as a price, and "1e308" is refused although it is
    // finite, for being over the bound.
    for (const auto& c : std::vector<Cas>{{"", "", "", 0, nullptr},
                                          {" 2 ", "1 500", "3", 3000, nullptr},
                                          {"2.5", "100", "", 0, "Quantité : "},
                                          {"4", "abc", "", 0, "Prix unitaire : "},
                                          {"4", "inf", "", 0, "Prix unitaire : "},
                                          {"4", "1e308", "", 0, "Prix unitaire : "},
                                          {"-4", "100", "", 0, "Quantité : "},
                                          {"4", "100", "nan", 0, "Nombre de jours : "}}) {
        SoinSaisi s = saisie();
        s.quantite = c.quantite;
        s.prixUnitaire = c.prix;
        s.jours = c.jours;
        // Cleared for every case so that a message left by an earlier refusal cannot satisfy the
        // check.
        erreur.clear();
        const int lignes = bdd().db().scalaire("SELECT COUNT(*) FROM soins").toInt();
        const qint64 n = ajouterSoin(sej, s, &erreur);
        if (c.refus) {
            EXPECT_EQ(n, 0) << c.quantite << " " << c.prix;
            EXPECT_TRUE(erreur.startsWith(QString::fromUtf8(c.refus))) << erreur.toStdString();
            EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM soins").toInt(), lignes);
            continue;
        }
        ASSERT_GT(n, 0) << erreur.toStdString();
        EXPECT_DOUBLE_EQ(ligne("SELECT cout FROM soins WHERE id = ?", {n})["cout"].toDouble(), c.cout) << c.quantite << " " << c.prix;
    }
    const int avant = bdd().db().scalaire("SELECT COUNT(*) FROM soins").toInt();
    // Each lambda empties one required field, description or form, so a missing check on either
    // one is caught separately.
    for (auto vider : std::vector<std::function<void(SoinSaisi&)>>{[](SoinSaisi& s) { s.description.clear(); }, [](SoinSaisi& s) { s.forme.clear(); }}) {
        SoinSaisi s = saisie();
        vider(s);
        erreur.clear();
        EXPECT_EQ(ajouterSoin(sej, s, &erreur), 0);
        EXPECT_EQ(erreur, "Tous les champs sont requis!");
    }
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM soins").toInt(), avant);
}

TEST_F(Sejour, AnEditKeepsKeyAndLastDayAndADeletionKeepsTheRowMarked)
{
    QString erreur;
    const qint64 id = ajouterSoin(sej, saisie(), &erreur);
    // Both values are set behind the functions' back: the edit must keep the last administered day
    // but bring the paid amount back to 0.
    bdd().db().exec(QString("UPDATE soins SET date_admi = '2026-12-17', paye = 9 WHERE id = %1").arg(id));
    const QString iu = ligne("SELECT iu FROM soins WHERE id = ?", {id})["iu"].toString();
    // The clock moves on one day so that the new end date shows where counting starts: the 19th
    // plus 2 days is the 21st, although the start date is still the 15th.
    Horloge::fixer(QDateTime(QDate(2026, 12, 19), QTime(9, 0)));
    SoinSaisi s = saisie();
    s.description = "Ibuprofène";
    s.jours = "2";
    ASSERT_TRUE(modifierSoin(id, sej, s, &erreur)) << erreur.toStdString();
    const QVariantMap r = ligne("SELECT * FROM soins WHERE id = ?", {id});
    EXPECT_EQ(r["iu"].toString(), iu);
    EXPECT_EQ(r["date_admi"].toString(), "2026-12-17");
    EXPECT_EQ(r["description"].toString(), "Ibuprofène");
    EXPECT_EQ(r["date_fin"].toString(), "2026-12-21");
    EXPECT_DOUBLE_EQ(r["paye"].toDouble(), 0);
    // The edit requires the start date, the posology and the dosage, not the form.
    for (auto vider : std::vector<std::function<void(SoinSaisi&)>>{[](SoinSaisi& x) { x.dateDebut.clear(); }, [](SoinSaisi& x) { x.posologie.clear(); },
                                                                   [](SoinSaisi& x) { x.dosage.clear(); }}) {
        SoinSaisi x = saisie();
        vider(x);
        erreur.clear();
        EXPECT_FALSE(modifierSoin(id, sej, x, &erreur));
        EXPECT_EQ(erreur, "Tous les champs sont requis!");
    }
    // The same emptied form makes ajouterSoin() refuse; here the edit goes through.
    s.forme.clear();
    EXPECT_TRUE(modifierSoin(id, sej, s, &erreur));
    // An id that matches no line is reported as a failure, not taken as an edit with nothing to
    // do.
    EXPECT_FALSE(modifierSoin(9999, sej, s, &erreur));
    EXPECT_EQ(erreur, "❌ Échec de l'insertion dans soins.");

    ASSERT_TRUE(supprimerSoin(id));
    // The row can still be read after the deletion; only its `status` has changed to "1".
    EXPECT_EQ(ligne("SELECT status FROM soins WHERE id = ?", {id})["status"].toString(), "1");
    EXPECT_FALSE(supprimerSoin(9999));
}

TEST_F(Sejour, ALineIsAdministeredOnlyOnItsDayWithinItsDates)
{
    // The day is handed to etatSoin() by the caller, so this test does not depend on the clock.
    const QDate jour(2026, 12, 18);
    struct Cas { const char* admi; const char* debut; const char* fin; const char* etat; };
    // A line counts as administered only if its last check-off is the given day and that day lies
    // between start and end, both included, as the one-day line at the end shows. A check-off of
    // the day before, dates already over or not begun, or an empty start all leave it waiting.
    for (const auto& c : std::vector<Cas>{{"no", "2026-12-15", "2026-12-20", "en attente"},
                                          {"2026-12-18", "2026-12-15", "2026-12-20", "administré"},
                                          {"2026-12-17", "2026-12-15", "2026-12-20", "en attente"},
                                          {"2026-12-18", "2026-12-19", "2026-12-20", "en attente"},
                                          {"2026-12-18", "2026-12-10", "2026-12-17", "en attente"},
                                          {"2026-12-18", "", "2026-12-20", "en attente"},
                                          {"2026-12-18", "2026-12-18", "2026-12-18", "administré"}})
        EXPECT_EQ(etatSoin({{"date_admi", c.admi}, {"date_debut", c.debut}, {"date_fin", c.fin}}, jour), c.etat) << c.admi << " " << c.debut;
    EXPECT_EQ(formesPharmaceutiques().size(), 25);
    EXPECT_EQ(formesPharmaceutiques().first(), "Comprimé");
    EXPECT_EQ(formesPharmaceutiques().last(), "Autre");
}

TEST_F(Sejour, ACheckOffBillsOneDaysShareAndRefreshesThePatientsTotals)
{
    QString erreur;
    const qint64 id = ajouterSoin(sej, saisie(), &erreur);
    // An item of an earlier stay does not count.
    bdd().insert("facturepatient", {{"idpatient", "P1"}, {"prix", 500.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "OLD"}, {"etat", "archive"}});
    struct Cas { double prix; int quantite, duree; bool facturer; double billed; };
    double cumul = 0;
    // A day's share is price times quantity over duration: 30 x 10 / 5 = 60. A duration of 0 is
    // not divided by and bills the full 300. With billing off the share is 0, so the running total
    // goes 60, 120, 420, 420.
    for (const auto& c : std::vector<Cas>{{30, 10, 5, true, 60}, {30, 10, 5, true, 60}, {30, 10, 0, true, 300}, {30, 10, 5, false, 0}}) {
        ASSERT_TRUE(pointerSoin(sej, {id, "Paracétamol", "Inf. Mado", c.prix, c.quantite, c.duree, c.facturer, "12"}, &erreur)) << erreur.toStdString();
        cumul += c.billed;
        EXPECT_DOUBLE_EQ(total("SELECT total_hospit FROM patients WHERE iu = 'P1'"), cumul) << c.duree << c.facturer;
    }
    // Four check-offs leave four items with distinct keys, the unbilled one included. The archived
    // item is left out by its state.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(DISTINCT iu) FROM facturepatient WHERE etat = '0'").toInt(), 4);
    // The unbilled check-off is the one item with a price of 0. It was given "12" as amount to pay
    // like the others, yet records nothing paid.
    EXPECT_DOUBLE_EQ(total("SELECT paye FROM facturepatient WHERE prix = 0 AND etat = '0'"), 0);
    // A check-off also stamps the care line with the current day, which etatSoin() reads later.
    EXPECT_EQ(ligne("SELECT date_admi FROM soins WHERE id = ?", {id})["date_admi"].toString(), "2026-12-18");

    // A text that is not an amount, or an empty one, writes nothing.
    const int avant = bdd().db().scalaire("SELECT COUNT(*) FROM facturepatient").toInt();
    for (const char* refuse : {"abc", "inf", "-5"}) {
        erreur.clear();
        EXPECT_FALSE(pointerSoin(sej, {id, "Paracétamol", "", 30, 10, 5, true, refuse}, &erreur)) << refuse;
        // The reason is taken from the reader, so the test fixes the label and the fact that the
        // reason is passed on, not its wording.
        EXPECT_EQ(erreur, "Montant à payer : " + nombres::lireSaisie(refuse).erreur);
    }
    erreur.clear();
    EXPECT_FALSE(pointerSoin(sej, {id, "Paracétamol", "", 30, 10, 5, true, ""}, &erreur));
    EXPECT_EQ(erreur, "Tous les champs sont requis!");
    // A line that is gone: the item is not kept either.
    EXPECT_FALSE(pointerSoin(sej, {9999, "Paracétamol", "", 30, 10, 5, true, "1"}, &erreur));
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM facturepatient").toInt(), avant);
}

TEST_F(Sejour, APaymentNeedsAnAmountAboveZeroAndTwoInOneSecondKeepDistinctNumbers)
{
    QString erreur;
    // NaN needs its own case: it compares false with everything, so a test for "zero or less"
    // would let it through. Infinity is above zero and must be refused all the same.
    for (double m : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        erreur.clear();
        EXPECT_TRUE(payerSejour(sej, m, &erreur).isEmpty());
        EXPECT_EQ(erreur, "Veuillez remplir tous les champs.");
    }
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);
    // Both payments fall in the fixed second 14:30:00. The first takes 143000; the second finds
    // that number used and moves on to 143001.
    const QString a = payerSejour(sej, 40, &erreur);
    const QString b = payerSejour(sej, 20, &erreur);
    EXPECT_EQ(a, "FS20261218143000");
    EXPECT_EQ(b, "FS20261218143001");
    const QVariantMap r = ligne("SELECT * FROM ventes WHERE facture = ?", {a});
    EXPECT_EQ(r["produit"].toString(), "Paiement frais hospitalisation");
    // The receipt carries the stay's key as its product, which ties the payment to this stay and
    // not just to the patient.
    EXPECT_EQ(r["id_produit"].toString(), sej.iuHospital);
    // The leading space is part of the stored value.
    EXPECT_EQ(r["id_categorie"].toString(), " HOSPITALISATION");
    EXPECT_EQ(r["nature"].toString(), "HOSPITALISATION");
    EXPECT_EQ(r["client"].toString(), "Kabila Jean");
    EXPECT_EQ(r["tel_client"].toString(), "0990000000");
    EXPECT_DOUBLE_EQ(r["tot_pv"].toDouble(), 40);
    EXPECT_EQ(r["mode_paiement"].toString(), "Cash");
    EXPECT_TRUE(r["iu"].toString().startsWith("20261218143000"));
    // The barcode repeats the receipt's own key, and the next line shows that this key differs
    // between two payments of the same second.
    EXPECT_EQ(r["barcode"], r["iu"]);
    EXPECT_NE(ligne("SELECT iu FROM ventes WHERE facture = ?", {b})["iu"], r["iu"]);
    // 40 plus 20: the patient's paid total is brought up to date by the payments themselves.
    EXPECT_DOUBLE_EQ(total("SELECT total_paye_hospit FROM patients WHERE iu = 'P1'"), 60);
    // A patient who is not in the branch: nothing written.
    LitOccupe autre = sej;
    // A copy of the stay with an unknown patient; the amount is valid, so the patient is the only
    // ground for refusal.
    autre.idPatient = "P9";
    EXPECT_TRUE(payerSejour(autre, 10, &erreur).isEmpty());
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 2);
}

TEST_F(Sejour, TheDischargeRecordsFiguresReadAtThatMomentAndFreesOnlyThisBed)
{
    QString erreur;
    ajouterSoin(sej, saisie(), &erreur);
    // A line of the same patient in another bed is archived too.
    bdd().insert("soins", {{"description", "Ailleurs"}, {"idpatient", "P1"}, {"codechambre", "B"}, {"codelit", "X"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "SX"}});
    // A second bed held by the same patient. The discharge must leave it occupied, although it
    // archives the care line recorded there.
    bdd().insert("admissionHopital", {{"code", "X"}, {"codechambre", "B"}, {"codepatient", "P1"}, {"nompatient", "Kabila Jean"}, {"idm", "M1"},
                                      {"id_suc", "S1"}, {"iu", "LXB"}});
    auto* e = ouvrir<Traitementpatient>(1366, sej.codeLit, sej.codeChambre, sej.tarif, sej.idPatient, sej.nomPatient, sej.iuHospital);
    const FiguresSejour ouverture = e->infoPatient();
    // Three days from the 15th to the 18th at 20 each. The care line adds nothing, because it is
    // billed only when checked off.
    EXPECT_DOUBLE_EQ(ouverture.solde, 60);
    // Written after the screen opened: the discharge still counts them.
    bdd().insert("facturepatient", {{"idpatient", "P1"}, {"prix", 45.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "F1"}});
    payerSejour(sej, 25, &erreur);
    // One more day passes after the screen opened, which makes the stay 4 days long and not 3.
    Horloge::fixer(QDateTime(QDate(2026, 12, 19), QTime(8, 0)));
    const Sortie s = sortirPatient(sej, &erreur);
    ASSERT_FALSE(s.cle.isEmpty()) << erreur.toStdString();
    EXPECT_TRUE(s.cle.startsWith("BS20261219080000"));
    EXPECT_EQ(s.jours, 4);
    const QVariantMap l = ligne("SELECT * FROM litigeHopital WHERE iu = ?", {s.cle});
    // 45 billed plus 4 days at 20 gives 125. The dispute row keeps the 25 paid apart and does not
    // deduct it from the amount.
    EXPECT_DOUBLE_EQ(l["montant"].toDouble(), 45 + 4 * 20);
    EXPECT_DOUBLE_EQ(l["paye"].toDouble(), 25);
    EXPECT_EQ(l["nbrejours"].toInt(), 4);
    EXPECT_EQ(l["date_sortie"].toString(), "2026-12-19");
    EXPECT_EQ(l["user"].toString(), "Agent Mbuyi");
    EXPECT_EQ(l["id_user"].toString(), "agent@clinique.cd");
    const QVariantMap p = ligne("SELECT * FROM patients WHERE iu = 'P1'");
    // "no" marks a patient without a bed or a running stay.
    EXPECT_EQ(p["code_lit"].toString(), "no");
    EXPECT_EQ(p["iu_hospital"].toString(), "no");
    EXPECT_DOUBLE_EQ(p["total_hospit"].toDouble(), 125);
    // Covers the line of the other bed as well, so archiving goes by patient and not by bed.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM soins WHERE etat <> 'archive'").toInt(), 0);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM facturepatient WHERE etat <> 'archive'").toInt(), 0);
    const QVariantMap b = ligne("SELECT * FROM admissionHopital WHERE code = 'L1'");
    EXPECT_EQ(b["codepatient"].toString(), "no");
    // Freeing the bed clears its patient but leaves the key of the stay just ended on the bed's
    // row.
    EXPECT_EQ(b["iu_hospital"].toString(), sej.iuHospital);
    EXPECT_EQ(ligne("SELECT codepatient FROM admissionHopital WHERE code = 'X'")["codepatient"].toString(), "P1");
    // The screen is still open with what it loaded earlier; reloading must come back empty, as no
    // line of the stay is open any more.
    e->_loadSoins();
    EXPECT_TRUE(e->soins().isEmpty());

    prefs().setString("entreprise", "Clinique Espoir");
    prefs().setString("devise", "USD");
    // The voucher is produced twice from the same records, and only this preference changes, so a
    // difference between the two comes from it.
    for (const char* zolt : {"oui", "non"}) {
        prefs().setString("zolt", zolt);
        // The voucher is checked through the text extracted from its PDF. It is built after the
        // discharge, from the dispute's key and the number of days.
        const QString t = texteDePdf(bonDeSortie(sej, s.cle, s.jours, Horloge::maintenant()));
        // The figures agree with the dispute row: 125 billed less 25 paid leaves 100, over 4 days
        // from the 15th to the 19th.
        for (const char* a : {"Clinique Espoir", "Bon de Sortie", "Patient (e) : Kabila Jean", "Genre : Mr.", "Date de naissance : 1990-05-04",
                              "Date de debut : 2026-12-15", "Date de Sortie : 2026-12-19", "Durée : 4 jour(s)", "Total Facture : 125.0 USD",
                              "Total payé : 25.0 USD", "Solde : 100.00 USD"})
            EXPECT_TRUE(t.contains(a)) << a << "\n" << t.toStdString();
        // Comparing the two truth values checks both directions at once: the application line must
        // be there with "oui" and absent with "non".
        EXPECT_EQ(t.contains("Application: ZOLT"), QString(zolt) == "oui");
    }
}
}
