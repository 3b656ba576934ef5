/*
 * Checks the school history that ParcoursEleve builds for one learner from enrolments, payments
 * and attendance. The fixture seeds these under a fixed clock; _charger then gathers them into one
 * entry per year, from which _calculerStats, _totalGeneral and the PDF documents take their
 * figures. The last test opens the sheet that shows the same history in tabs. The seeded amounts
 * differ from year to year, so a figure taken from the wrong source shows up in the assertions.
 */
#include "ecole/parcours_eleve_ecole.h"
#include "outils_ecole.h"
#include "outils_impression.h"
#include "plateforme/horloge.h"
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>

namespace zolt::test {
namespace {

// A learner with two years of enrolments, payments in three years and attendance in one.
class Parcours : public AvecEcole {
protected:
    // The word "no" in postnom and email stands for a blank value: neither the PDF nor the sheet
    // may print a line for it.
    QVariantMap apprenant{{"code", "M1"}, {"nom", "Amani"}, {"postnom", "no"}, {"prenom", "Grace"}, {"classe", "5A"}, {"tot_frais", 300},
                          {"sexe", "F"}, {"nom_pere", "Jean Amani"}, {"email", "no"}};

    void SetUp() override
    {
        AvecEcole::SetUp();
        // Holds today inside 2025-2026, so that 2024-2025 is a past year whatever day the tests
        // run.
        Horloge::fixer(QDateTime(QDate(2025, 11, 14), QTime(10, 0)));
        prefs().setString("annee", "2025-2026");
        prefs().setString("entreprise", "Complexe Lumière");
        // Gives class code 6A a full name, which the statement and the sheet must show. 5A has
        // none here.
        semerReference(QStringLiteral("classes"), QStringLiteral("Sixième A"), QStringLiteral("6A"), QStringLiteral("GEN"));
        semer(QStringLiteral("fraisAutres"), {{"nom", "Bulletin"}, {"code", "BUL"}, {"montant", 5}, {"devise", "USD"}});
        semer(QStringLiteral("anneescolaire"), {{"nom", "2024-2025"}, {"code", "A24"}, {"date_debut", "2024-09-02"}, {"date_fin", "2024-09-13"}});
        // This past year keeps its own fee schedule, 250 for FRSC. The learner's present fee is
        // 300, so reading 250 proves that the recorded schedule wins.
        semer(QStringLiteral("inscriptions_ecole"), {{"matricule", "M1"}, {"annee_scolaire", "2024-2025"}, {"classe", "6A"}, {"statut", "promu"},
                                                     {"frais_detail", R"([{"code":"FRSC","libelle":"Frais scolaire","montant":250,"devise":"USD"}])"},
                                                     {"iu", "I24"}});
        // Here frais_detail is "no", meaning no recorded schedule: the year's fee comes from the
        // 300 instead, without a currency.
        semer(QStringLiteral("inscriptions_ecole"), {{"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"classe", "5A"}, {"statut", "inscrit"},
                                                     {"type_inscription", "nouveau"}, {"frais_detail", "no"}, {"frais_total", 300}, {"iu", "I25"}});
        payer("2024-2025", "FRSC", 100, "USD", "Frais scolaire");
        // An empty label must still join the FRSC line by its code: 100 + 50 = 150 paid.
        payer("2024-2025", "FRSC", 50, "USD", "");
        payer("2024-2025", "BUL", 5, "USD", "Bulletin");
        // No enrolment exists for 2023-2024, so the year is known from its payments alone.
        payer("2023-2024", "FRSC", 200, "USD", "Minerval");
        payer("2023-2024", "FRSC", 20, "FC", "Minerval");
        // This row has status 1 and must be left out; counting its 999 would spoil the 220
        // expected for that year.
        semer(QStringLiteral("ventes"), {{"barcode", "M1"}, {"id_categorie", "FRSC"}, {"operation", "2023-2024"}, {"pv", 999}, {"status", "1"}, {"iu", "VX"}});
        // Two weeks of a past year (2024-09-02 .. 13: 10 working days), present 8 days, late 10 min on 2 of them.
        int n = 0;
        // The 12th and 13th are missing, which makes two absences. Days below 4, the 2nd and 3rd,
        // arrive at 08:10; the others come early, at 07:55. The two time formats must both be
        // read.
        for (int j : {2, 3, 4, 5, 6, 9, 10, 11})
            semer(QStringLiteral("presences_ecole"), {{"matricule", "M1"}, {"annee_scolaire", "2024-2025"}, {"classe", "6A"},
                                                      {"date_presence", QDate(2024, 9, j).toString(Qt::ISODate)},
                                                      {"heure_arrivee", j < 4 ? "08:10:00" : "07:55"}, {"iu", "P" + QString::number(++n)}});
    }

    void TearDown() override
    {
        Horloge::liberer();
        AvecEcole::TearDown();
    }

    // The counter gives each payment its own key, V1, V2 and so on, in the order of the calls.
    void payer(const QString& annee, const QString& code, double pv, const QString& devise, const QString& produit)
    {
        semer(QStringLiteral("ventes"), {{"barcode", "M1"}, {"id_categorie", code}, {"operation", annee}, {"pv", pv}, {"devise", devise},
                                         {"produit", produit}, {"nature", "PAIEMENT FRAIS"}, {"iu", "V" + QString::number(++_v)}});
    }

    // The pointer leads into the list held by p, so p must outlive it and not be loaded again
    // meanwhile. An unknown year gives nullptr, hence the ASSERT_TRUE before most uses.
    static const AnneeParcours* annee(const ParcoursEleve& p, const QString& nom)
    {
        for (const auto& a : p.annees())
            if (a.annee == nom) return &a;
        return nullptr;
    }

private:
    int _v = 0;
};

TEST_F(Parcours, LesAnneesLeursFraisEtLeTotalSeLisentDesInscriptionsEtDesPaiements)
{
    // Both sources must give the same years, fees and totals; attendance is the one figure
    // expected to differ.
    for (bool online : {false, true}) {
        enLigne(online);
        ParcoursEleve p(apprenant);
        attendre(p._charger());
        ASSERT_TRUE(p.erreur().isEmpty()) << p.erreur().toStdString();
        QStringList noms;
        for (const auto& a : p.annees()) noms << a.annee;
        // Newest year first; the tab order checked in the last test depends on it.
        EXPECT_EQ(noms, (QStringList{"2025-2026", "2024-2025", "2023-2024"})) << online;

        const AnneeParcours* a24 = annee(p, "2024-2025");
        ASSERT_TRUE(a24);
        EXPECT_EQ(p.statutAffiche(*a24), QStringLiteral("Promu(e)"));
        EXPECT_TRUE(a24->baremeEnregistre);
        ASSERT_EQ(a24->lignes.size(), 2);
        EXPECT_EQ(a24->lignes[0].code, QStringLiteral("FRSC"));
        // The amount is an optional: empty means that no fee is known, which is not the same as a
        // fee of 0.
        EXPECT_DOUBLE_EQ(*a24->lignes[0].montant, 250);
        EXPECT_DOUBLE_EQ(a24->lignes[0].paye, 150);
        EXPECT_EQ(a24->lignes[1].libelle, QStringLiteral("Bulletin"));
        // Bulletin was paid that year but is not in its recorded schedule, so its line has a
        // payment and no amount.
        EXPECT_FALSE(a24->lignes[1].montant);
        EXPECT_EQ(a24->joursPresence, online ? 0 : 8);

        const AnneeParcours* a23 = annee(p, "2023-2024");   // payments only, in two currencies
        ASSERT_TRUE(a23);
        EXPECT_EQ(a23->classe, QString());
        EXPECT_EQ(p.statutAffiche(*a23), QStringLiteral("Non clôturée"));
        EXPECT_FALSE(a23->baremeEnregistre);
        ASSERT_EQ(a23->lignes.size(), 1);
        EXPECT_DOUBLE_EQ(a23->lignes[0].paye, 220);
        EXPECT_EQ(a23->lignes[0].devise, QStringLiteral("FC"));   // the newest payment's

        const AnneeParcours* a25 = annee(p, "2025-2026");   // current: the learner's yearly fee
        ASSERT_TRUE(a25);
        EXPECT_EQ(p.statutAffiche(*a25), QStringLiteral("En cours"));
        // Nothing was paid this year, yet two lines appear: the yearly fee and the fee from
        // fraisAutres.
        ASSERT_EQ(a25->lignes.size(), 2);
        EXPECT_DOUBLE_EQ(*a25->lignes[0].montant, 300);
        EXPECT_EQ(a25->lignes[1].code, QStringLiteral("BUL"));

        // Merged by code and currency: the current year's school fee has no currency of its own.
        const auto total = p._totalGeneral();
        QStringList cles;
        for (const auto& l : total) cles << l.libelle + "|" + l.devise;
        // Sorted by label, then currency, the empty one first. The 300 and the 250 stay apart
        // because one of them has no currency.
        EXPECT_EQ(cles, (QStringList{"Bulletin|USD", "Frais scolaire|", "Frais scolaire|USD", "Minerval|FC"}));
        // Bulletin counts two years: 2024-2025, where it was paid, and 2025-2026, where 5 is due.
        EXPECT_EQ(total[0].annees, 2);
        EXPECT_DOUBLE_EQ(*total[0].montant, 5);   // the year without amount adds none
        EXPECT_DOUBLE_EQ(total[0].paye, 5);
        EXPECT_FALSE(total[3].montant);
        const auto devises = ParcoursEleve::totauxParDevise(total);
        // Currencies come in the order the lines above first use them: USD, none, FC.
        ASSERT_EQ(devises.size(), 3);
        EXPECT_EQ(devises[0].libelle(), QStringLiteral("TOTAL USD"));
        EXPECT_EQ(devises[1].libelle(), QStringLiteral("TOTAL"));
        // Minerval has no amount, so 0 is due against 220 paid.
        EXPECT_DOUBLE_EQ(devises[2].du - devises[2].paye, -220);
    }
}

TEST_F(Parcours, LaPresenceDUneAnneePasseeSeCompteDansSesBornes)
{
    ParcoursEleve p(apprenant);
    attendre(p._charger());
    // Must follow _charger, since the statistics are computed from the years it loaded.
    p._calculerStats();
    const StatsPresence s = p.stats().value("2024-2025");
    EXPECT_EQ(s.joursOuvres, 10);
    EXPECT_EQ(s.presents, 8);
    EXPECT_EQ(s.absents, 2);
    // 20 minutes over 8 arrivals is 2.5, rounded up to 3.
    EXPECT_EQ(s.retardMoyen, 3);   // 2 x 10 min over 8 arrivals (early ones count 0)
    // Present 8 days out of 10 is short of "Régulier", but an average delay of 3 minutes is still
    // punctual.
    EXPECT_EQ(s.mention, QStringLiteral("Ponctuel"));
    // A year without attendance or known dates gets a dash instead of a judgement.
    EXPECT_EQ(p.stats().value("2023-2024").mention, QStringLiteral("—"));
}

TEST(ParcoursCalculs, MentionsDureesEtNomsDeFichiers)
{
    struct Cas {
        int jours, presents, retard;
        const char* mention;
    };
    // The cases sit on the limits: at 9 days out of 10, a delay of 5 is punctual and 6 is not; 7
    // days still pass, 6 are irregular even with no delay. Zero working days gives a dash, and 12
    // days present out of 10 counts as full attendance.
    for (const Cas& c : {Cas{0, 0, 0, "—"}, Cas{10, 9, 5, "Régulier et ponctuel"}, Cas{10, 9, 6, "Régulier"}, Cas{10, 7, 0, "Ponctuel"},
                         Cas{10, 7, 6, "Assez régulier"}, Cas{10, 6, 0, "Irrégulier"}, Cas{10, 12, 0, "Régulier et ponctuel"}})
        EXPECT_EQ(ParcoursEleve::mentionPour(c.jours, c.presents, c.retard), QString::fromUtf8(c.mention)) << c.presents << c.retard;
    for (const auto& [m, t] : {std::pair{0, "0 min"}, std::pair{59, "59 min"}, std::pair{60, "1h00"}, std::pair{61, "1h01"}})
        EXPECT_EQ(ParcoursEleve::_fmtDuree(m), QString::fromLatin1(t));
    EXPECT_EQ(ParcoursEleve::nomFichier(QStringLiteral("fiche_M/1_2024 2025")), QStringLiteral("fiche_M_1_2024_2025"));
    EXPECT_EQ(ParcoursEleve::nomFichier(QStringLiteral("frais_2024-2025")), QStringLiteral("frais_2024-2025"));
    // Each refused character becomes one underscore: é, two dots and a slash add four to the one
    // already there.
    EXPECT_EQ(ParcoursEleve::nomFichier(QStringLiteral("frais_é../x")), QStringLiteral("frais_____x"));
}

TEST_F(Parcours, LeReleveDesFraisEtLaFicheSeLisentEnPdf)
{
    ParcoursEleve p(apprenant);
    attendre(p._charger());
    // Runs of blanks between columns shrink to one space, so a whole table row can be matched as
    // one string.
    const QString releve = pdftotext(p.documentFrais(annee(p, "2024-2025"))).replace(QRegularExpression("[ \\t]+"), " ");
    EXPECT_TRUE(releve.contains("FRAIS - 2024-2025")) << releve.toStdString();
    EXPECT_TRUE(releve.contains("Classe: Sixième A"));
    EXPECT_TRUE(releve.contains("Statut: Promu(e)"));
    EXPECT_TRUE(releve.contains("Jours de présence: 8"));
    EXPECT_TRUE(releve.contains("Frais scolaire 250.00 150.00 100.00 USD"));
    // Without an amount, both the fee and the balance print as a dash.
    EXPECT_TRUE(releve.contains("Bulletin - 5.00 - USD"));
    // Paid is 150 + 5 = 155, so the balance is 250 - 155 = 95: Bulletin's payment counts although
    // it has no amount.
    EXPECT_TRUE(releve.contains("TOTAL USD 250.00 155.00 95.00 USD"));
    // A null year asks for the general total over all years.
    const QString total = pdftotext(p.documentFrais(nullptr)).replace(QRegularExpression("[ \\t]+"), " ");
    EXPECT_TRUE(total.contains("FRAIS - TOTAL GENERAL"));
    EXPECT_TRUE(total.contains("Années: 2025-2026, 2024-2025, 2023-2024"));
    EXPECT_FALSE(total.contains("Bareme non enregistre"));
    const QString fiche = pdftotext(p.documentFiche(*annee(p, "2023-2024"))).replace(QRegularExpression("[ \\t]+"), " ");
    EXPECT_TRUE(fiche.contains("FICHE APPRENANT - 2023-2024"));
    EXPECT_TRUE(fiche.contains("Père Jean Amani"));
    EXPECT_FALSE(fiche.contains("Post-nom"));
    EXPECT_FALSE(fiche.contains("Email"));
    EXPECT_TRUE(fiche.contains("Section -"));
    EXPECT_TRUE(fiche.contains("Bareme non enregistre pour cette annee"));
    EXPECT_TRUE(fiche.contains("Minerval — 220.00 — FC"));
}

TEST_F(Parcours, LaFicheSAfficheParAnneeEtExporteSonReleve)
{
    Fenetre f(1366, 800);
    auto* s = showParcoursEleveSheet(f.fenetre.get(), apprenant);
    // QPointer turns null when the sheet is destroyed, which the last check relies on.
    QPointer<ParcoursEleveSheet> garde(s);
    ASSERT_TRUE(attendreQue([s] { return !s->occupe(); }));
    auto* onglets = trouver<QTabWidget>(s, "ongletsParcours");
    ASSERT_NE(onglets, nullptr);
    // Three years plus the general total.
    ASSERT_EQ(onglets->count(), 4);
    EXPECT_EQ(onglets->tabText(3), QStringLiteral("TOTAL GÉNÉRAL"));
    // Tab 1 is 2024-2025, the year with attendance.
    onglets->setCurrentIndex(1);
    QCoreApplication::processEvents();
    f.fenetre->grab();
    s->grab().save("/tmp/cap32_parcours_1366.png");
    bool trouve = false;
    for (auto* l : onglets->widget(1)->findChildren<QLabel*>("presenceAnnee")) trouve = trouve || l->text().startsWith("Appréciation : Ponctuel");
    EXPECT_TRUE(trouve);
    // The details open on demand and name the year's class; blank values have no line.
    cliquer(onglets->widget(1), "detailsApprenant");
    QStringList details;
    for (auto* l : onglets->widget(1)->findChild<QWidget*>("contenuDetails")->findChildren<QLabel*>()) details << l->text();
    EXPECT_TRUE(details.contains("Sixième A"));
    EXPECT_TRUE(details.contains("Jean Amani"));
    EXPECT_FALSE(details.contains("Email"));
    EXPECT_FALSE(details.contains("Post-nom"));
    cliquer(onglets->widget(1), "exporterFrais");
    QDialog* options = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (options = dialogue<QDialog>(QStringLiteral("DialogueRapportGenere"))) != nullptr; }));
    options->reject();
    // The export must be over before the sheet is closed.
    ASSERT_TRUE(attendreQue([s] { return !s->occupe(); }));
    s->close();
    // Runs the deletion that closing has queued; until then the sheet would still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(garde.isNull());
}
}
}
