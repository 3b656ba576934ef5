/*
 * Seeds two weeks of attendance for one class, has the screen produce its report, and checks the
 * text read back from the PDF. The class report is tested in two forms, an analysis over a period
 * and the sheet of one day, each with the local data and then online, so both sources must give
 * the same lines. The path is the same each time: open the screen, pick the class and dates,
 * click, close the options dialog, then read the document. The clock is fixed before any row is
 * seeded and released at the end. The last test also covers refused input and the formatting of
 * durations.
 */
#include "ecole/rapport_presence_ecole.h"
#include "outils_ecole.h"
#include "outils_impression.h"
#include "plateforme/horloge.h"
#include <QDialog>
#include <QRegularExpression>

namespace zolt::test {
namespace {

// A class over two weeks with a public holiday; one learner left the class.
class RapportPresence : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // A Friday evening after the 16:00 closing hour, so the last day of the period is today
        // and already over.
        Horloge::fixer(QDateTime(QDate(2025, 3, 14), QTime(18, 0)));
        prefs().setString("annee", "2024-2025");
        prefs().setString("ecole_heure_debut", "08:00");
        prefs().setString("ecole_heure_fin", "16:00");
        semerReference(QStringLiteral("classes"), QStringLiteral("Sixième A"), QStringLiteral("6A"), QStringLiteral("GEN"));
        semer(QStringLiteral("jours_feries"), {{"date_ferie", "2025-03-05"}, {"annuel", "0"}, {"libelle", "Fête"}});
        semerApprenant("M1", "Amani", "Grace", {{"classe", "6A"}});
        semerApprenant("M2", "Bolamba", "Paul", {{"classe", "6A"}});
        int n = 0;
        // The running number gives each row its own key, P1 to P18. A non-empty reason is what
        // turns the early leave to "oui".
        auto presence = [&](const QString& m, const QString& nom, int jour, const QVariant& arrivee, const QVariant& sortie, const QString& motif = {}) {
            semer(QStringLiteral("presences_ecole"), {{"matricule", m}, {"nom_complet", nom}, {"classe", "6A"}, {"annee_scolaire", "2024-2025"},
                                                      {"date_presence", QDate(2025, 3, jour).toString(Qt::ISODate)}, {"heure_arrivee", arrivee},
                                                      {"heure_sortie", sortie}, {"sortie_prematuree", motif.isEmpty() ? "non" : "oui"},
                                                      {"motif_sortie", motif.isEmpty() ? QVariant() : QVariant(motif)}, {"iu", "P" + QString::number(++n)}});
        };
        // M1 present the 9 working days (3..14 March without the 5th), 07:50 then 08:20 on the first two.
        for (int j : {3, 4, 6, 7, 10, 11, 12, 13, 14}) presence("M1", "Amani Grace", j, j == 3 ? "07:50" : j == 4 ? "08:20" : "08:00", QVariant());
        // M2 present 6 days; a departure without arrival on the 14th, early leave "no" on the 13th.
        for (int j : {3, 4, 6, 7, 10, 11}) presence("M2", "Bolamba Paul", j, "08:00", "16:00");
        // No arrival, so this day does not count as present, yet its departure one hour before
        // 16:00 still enters the departure total.
        presence("M2", "Bolamba Paul", 14, QVariant(), "15:00");
        presence("M2", "Bolamba Paul", 13, "08:00", "14:00", "no");
        // M9 has attendance but no learner record, which is how a learner who left the class is
        // represented.
        presence("M9", "Zola Ancien", 12, "08:05", QVariant());
    }
    void TearDown() override
    {
        Horloge::liberer();
        AvecEcole::TearDown();
    }
    RapportPresenceEcoleScreen* ouvrir(Fenetre& f)
    {
        auto* e = new RapportPresenceEcoleScreen;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe(); }));
        e->choisirClasse("6A");
        return e;
    }
    QString rapport(RapportPresenceEcoleScreen* e)
    {
        QDialog* options = nullptr;
        // The lambda stores the dialog it finds, so the pointer is set once the wait succeeds. If
        // it never opens, the empty text makes the callers' checks fail.
        if (!attendreQue([&] { return (options = dialogue<QDialog>(QStringLiteral("DialogueRapportGenere"))) != nullptr; })) return {};
        options->reject();
        EXPECT_TRUE(attendreQue([e] { return !e->occupe(); }));
        return pdftotext(e->dernierPdf()).replace(QRegularExpression("[ \\t]+"), " ");
    }
};

TEST_F(RapportPresence, LAnalyseComptePresencesAbsencesTauxEtRetardsCumules)
{
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        e->choisirMode(1);
        e->choisirPeriode(QDate(2025, 3, 3), QDate(2025, 3, 14));
        cliquer(e, "genererRapport");
        const QString t = rapport(e);
        EXPECT_EQ(e->dernierPrefixe(), QStringLiteral("analyse_presence"));
        EXPECT_TRUE(t.contains("ANALYSE PRESENCE - SIXIÈME A")) << online << t.toStdString();
        EXPECT_TRUE(t.contains("Jours ouvrés: 9")) << t.toStdString();
        // Arrivals add up with their sign: 10 minutes early on the 3rd and 20 late on the 4th
        // leave 0h10.
        EXPECT_TRUE(t.contains("1 Amani Grace M1 9 9 0 100% 0h10 0h00")) << t.toStdString();
        // Present on 7 of 9 days gives 78%. Leaving at 14:00 on the 13th and at 15:00 on the 14th
        // adds up to -3h00.
        EXPECT_TRUE(t.contains("2 Bolamba Paul M2 9 7 2 78% 0h00 -3h00"));
        EXPECT_TRUE(t.contains("3 Zola Ancien (hist.) M9 9 1 8 11% 0h05"));
        EXPECT_EQ(taillePagePdf(e->dernierPdf()).toSize(), QSize(842, 595));
    }
}

TEST_F(RapportPresence, LeRapportDuJourDitRetardsSortiesEtAbsents)
{
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        // No mode is chosen here: the daily report is what the screen offers at first.
        e->choisirJour(QDate(2025, 3, 13));
        cliquer(e, "genererRapport");
        const QString t = rapport(e);
        EXPECT_EQ(e->dernierPrefixe(), QStringLiteral("presence_classe"));
        EXPECT_TRUE(t.contains("PRESENCE - SIXIÈME A - 2025-03-13")) << online << t.toStdString();
        EXPECT_TRUE(t.contains("Présents: 2 / 2")) << t.toStdString();
        EXPECT_TRUE(t.contains("1 Amani Grace M1 08:00 à l'heure - - -")) << t.toStdString();
        EXPECT_TRUE(t.contains("2 Bolamba Paul M2 08:00 à l'heure 14:00 -2h00 Oui"));
    }
    // Refusals.
    Fenetre f(1366, 800);
    // Built without ouvrir(), which would already choose 6A and hide the missing class refusal.
    auto* e = new RapportPresenceEcoleScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    cliquer(e, "genererRapport");
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Choisissez une classe.")));
    e->choisirClasse("6A");
    e->choisirMode(1);
    e->choisirPeriode(QDate(2025, 3, 14), QDate(2025, 3, 3));
    cliquer(e, "genererRapport");
    EXPECT_TRUE(f.aAffiche(QStringLiteral("La date de fin précède la date de début.")));
    EXPECT_EQ(RapportPresenceEcoleScreen::duree(75, false), QStringLiteral("1h15"));
    EXPECT_EQ(RapportPresenceEcoleScreen::duree(10, true), QStringLiteral("+0h10"));
    // The sign must be written apart from the hours, since -5 minutes has zero hours and would
    // otherwise lose its minus.
    EXPECT_EQ(RapportPresenceEcoleScreen::duree(-5, true), QStringLiteral("-0h05"));
}
}
}
