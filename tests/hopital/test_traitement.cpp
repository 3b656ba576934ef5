// The treatment screen: the running stay's care lines, the stay's figures and its invoice.
#include "hopital/admission_hopital.h"
#include "hopital/traitement_patient.h"
#include "outils_hopital.h"
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// Runs the treatment screen of a patient in bed L1 against rows written straight into the
// database. Each test starts from the stay opened in SetUp, adds care, billed items or payments,
// then reads back the listed lines, the computed figures or the text of the invoice PDF. Care and
// billed items are tied to the patient P1, while payments are tied to the stay's key. The day
// count depends on the time handed to the figures.
class Traitement : public HopitalTest {
protected:
    // Key of the running stay: the screen is opened with it, and a payment belongs to the stay by
    // carrying it as id_produit.
    QString stay;
    void SetUp() override
    {
        // This override replaces the base SetUp, so the base has to be called by hand, before the
        // stay is opened.
        HopitalTest::SetUp();
        stay = sejourKabila();
    }
    // The defaults describe a line that must be listed; each test row departs from them in one
    // column only, so a wrong listing points to its cause.
    static void soin(const QString& iu, const QString& description, const QString& etat = "no", const QString& status = "no",
                     const QString& suc = "S1")
    {
        bdd().insert("soins", {{"iu", iu}, {"description", description}, {"dosage", "2 cp"}, {"frequence", "Matin et soir"},
                               {"codechambre", "A"}, {"codelit", "L1"}, {"idpatient", "P1"}, {"etat", etat}, {"status", status},
                               {"idm", "M1"}, {"id_suc", suc}, {"date_debut", "2026-12-15"}, {"date_fin", "2026-12-20"}});
    }
};

TEST_F(Traitement, TheRunningStaysLinesAreListedEvenOnceUploadedAndSearched)
{
    soin("S-1", "Paracétamol");
    soin("S-2", "Perfusion");
    // Three rows that must stay out: one archived, one with status 1, one of another branch.
    soin("S-3", "Ancienne", "archive");
    soin("S-4", "Effacée", "no", "1");
    soin("S-5", "Ailleurs", "no", "no", "S2");
    // The upload marked one line sent: it stays a line of the running stay.
    bdd().db().exec("UPDATE soins SET etat_sync = 'ok' WHERE iu = 'S-1'");
    auto* e = ouvrir<Traitementpatient>(1366, QString("L1"), QString("A"), 20.0, QString("P1"), QString("Kabila Jean"), stay);
    QStringList d;
    for (const auto& s : e->soinsAffiches()) d << s.value("description").toString();
    EXPECT_EQ(d, QStringList({"Paracétamol", "Perfusion"}));
    struct Cas { const char* texte; int n; };
    // The search ignores case and reaches beyond the description: "matin" finds both lines by
    // their frequency and the date finds both by date_fin. Clearing the text brings both back.
    for (const auto& c : std::vector<Cas>{{"PERF", 1}, {"matin", 2}, {"2026-12-20", 2}, {"zzz", 0}, {"", 2}}) {
        saisir(e, "rechercheSoins", c.texte);
        EXPECT_EQ(e->soinsAffiches().size(), c.n) << c.texte;
        EXPECT_EQ(trouver<QListWidget>(e, "listeSoins")->count(), c.n) << c.texte;
    }
    for (const char* entree : {"exporterSoins", "importerSoins", "imprimerFacture"}) EXPECT_TRUE(aEntreeMenu(e, "menuTraitement", entree));
    capture(e, "traitement_1366");
}

TEST_F(Traitement, TheFiguresAreReadFromTheDatabaseAtEachCall)
{
    auto* e = ouvrir<Traitementpatient>(1366, QString("L1"), QString("A"), 20.0, QString("P1"), QString("Kabila Jean"), stay);
    FiguresSejour f = e->infoPatient();
    EXPECT_EQ(f.jours, 3);
    // 3 days at 20 a day; with nothing billed or paid yet, the balance equals the lodging.
    EXPECT_DOUBLE_EQ(f.hebergement, 60);
    EXPECT_DOUBLE_EQ(f.solde, 60);
    bdd().insert("facturepatient", {{"idpatient", "P1"}, {"designation", "Radio"}, {"prix", 45.5}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "F1"}});
    // An archived item stays out of the total: 60 of lodging + 45.5 = 105.5, and less the 30 paid
    // leaves 75.5.
    bdd().insert("facturepatient", {{"idpatient", "P1"}, {"designation", "Vieux"}, {"prix", 99.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "F2"},
                                    {"etat", "archive"}});
    bdd().insert("ventes", {{"id_produit", stay}, {"pv", 30.0}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"produit", "Paiement"}});
    // Asked again on the same open screen, which must see the rows inserted since the first call.
    f = e->infoPatient();
    EXPECT_DOUBLE_EQ(f.totalAPayer, 105.5);
    EXPECT_DOUBLE_EQ(f.totalPaye, 30);
    EXPECT_DOUBLE_EQ(f.solde, 75.5);
    EXPECT_EQ(f.telephone, "0990000000");
    // Admitted today: no day counted yet.
    const FiguresSejour aujourdhui = Traitementpatient::figures("P1", stay, 20, QDateTime(QDate(2026, 12, 15), QTime(23, 59)));
    EXPECT_EQ(aujourdhui.jours, 0);
}

TEST_F(Traitement, TheInvoiceListsItemsLodgingPaymentsAndBalanceInTheDocumentsCurrency)
{
    prefs().setString("entreprise", "Clinique Espoir");
    prefs().setString("devise", "USD");
    prefs().setString("zolt", "oui");
    bdd().insert("facturepatient", {{"idpatient", "P1"}, {"designation", "Radio"}, {"prix", 10.0}, {"idm", "M1"}, {"id_suc", "S1"},
                                    {"iu", "F1"}, {"date_operation", "2026-12-16"}});
    bdd().insert("ventes", {{"id_produit", stay}, {"pv", 10.0}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"produit", "Acompte"},
                            {"date_operation", "2026-12-17"}});
    // Amounts owed are 10 + 60 = 70, less 10 paid = 60. At 2500 they become 175 000 and 150 000,
    // and the rate is read even with a space in it. A rate of 0 leaves the amounts in USD although
    // conversion is on. Payment lines print a plain number, 10.0 or 25000.0.
    struct Cas { const char* convertir; const char* taux; QStringList attendus; };
    const std::vector<Cas> cas = {
        {"non", "2500", {"Radio", "10,00 USD", "Frais d'hébergement 3 jours", "60,00 USD", "Total à payer", "70,00 USD", "Acompte", "10.0",
                         "Total payé", "Solde restant : 60,00 USD"}},
        {"oui", "2 500", {"25 000,00 FC", "Total à payer", "175 000,00 FC", "25000.0", "Solde restant : 150 000,00 FC"}},
        {"oui", "0", {"Solde restant : 60,00 USD"}},
    };
    for (const auto& c : cas) {
        prefs().setString("convertir_enfc", c.convertir);
        prefs().setString("taux", c.taux);
        // The preferences are not arguments of the invoice, so they are set before each rendering.
        const QString t = texteDePdf(Traitementpatient::facture(Traitementpatient::figures("P1", stay, 20, Horloge::maintenant()), Horloge::maintenant()));
        for (const auto& a : c.attendus) EXPECT_TRUE(t.contains(a)) << c.convertir << " " << c.taux << " : " << a.toStdString() << "\n" << t.toStdString();
        EXPECT_TRUE(t.contains("Clinique Espoir"));
        EXPECT_TRUE(t.contains("Patient(e) : Mr. Kabila Jean"));
        EXPECT_TRUE(t.contains("Application: ZOLT"));
    }
    // The application line depends on this preference alone here; the stay and its rows are
    // unchanged.
    prefs().setString("zolt", "non");
    const QString sans = texteDePdf(Traitementpatient::facture(Traitementpatient::figures("P1", stay, 20, Horloge::maintenant()), Horloge::maintenant()));
    EXPECT_FALSE(sans.contains("Application: ZOLT"));
}
}
