// The member QR and its sheet, and the three member lists: their rows by due date, their PDF
// text, the empty report's message.
#include "outils_impression.h"
#include "outils_salle.h"
#include "historique/scanner_screen.h"
#include "plateforme/dossiers.h"
#include "salle_sport/abonnes_salle_screen.h"
#include "salle_sport/rapports_abonnes_salle.h"
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Each test fills the tables through SalleTest's helpers, then either computes report rows
// directly or drives AbonnesSalleScreen in the window held by f and reads back the PDF it
// produced. Expected dates and day counts are all relative to 2026-12-18.
class RapportsSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window is released before the base teardown, so nothing it owns is still alive while
        // SalleTest takes its own state down.
        f.reset();
        SalleTest::TearDown();
    }
    // Five members around today's date (2026-12-18), in name order.
    void peupler()
    {
        abonne("A1", "Amani", "0811", {{"profession", "Enseignant"}, {"qr_token", "TOK-A1"}});
        abonne("B1", "Bora", "0822");
        abonne("C1", "Chance", "0833", {{"coaching", "non"}});
        abonne("D1", "Dede", "");
        abonne("E1", "Eli", "0855", {{"coaching", "oui"}});
        const auto paye = [this](const QString& iu, const QString& cat, int jours) {
            // The counter is static, so it keeps rising from one test to the next in the same run:
            // payment keys stay unique, but no test can count on a given P number.
            static int n = 0;
            // The offset counts days from the test's day: 0 gives 2026-12-18, 3 gives 2026-12-21
            // and -20 gives 2026-11-28.
            ajouter("abonnements_salle", {{"iu", QStringLiteral("P%1").arg(++n)}, {"iu_abonne", iu}, {"categorie", cat}, {"date_echeance", jour(jours)},
                                          {"date_paiement", jour(-30)}, {"montant", 10}});
        };
        paye("A1", "ACCES", 0);
        paye("B1", "ACCES", 3);
        paye("C1", "ACCES", 10);
        paye("C1", "COACHING", -5);
        paye("D1", "JOUR", -20);
        // Eli is coached and has both categories lapsed, so the expired report holds two rows for
        // this one member.
        paye("E1", "ACCES", -2);
        paye("E1", "COACHING", -1);
    }
    AbonnesSalleScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new AbonnesSalleScreen(true);   // coached-only: the reports still cover everyone
        f->nav->push(e);
        // EXPECT and not ASSERT, because this helper returns a value and gtest's ASSERT macros
        // only compile in functions returning void. The wait lets callers start from a loaded
        // list.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    static QByteArray dernierPdf(const QString& prefixe) { return dernierPdfSalle(prefixe); }
};
}

TEST_F(RapportsSalle, LignesDesTroisRapports)
{
    peupler();
    // Due dates and members are loaded separately and joined only by rapportAbonnes, so the test
    // covers both loaders along with the report.
    const salle::EcheancesResume e = attendre(salle::chargerEcheances(salle::ContexteSalle::lire()));
    const QList<salle::AbonneSalle> membres = attendre(salle::chargerRegistre(salle::ContexteSalle::lire()));
    struct Cas {
        QString genre, titre;
        QList<QStringList> lignes;
    };
    // The fourth cell is the profession for active members and the category in the other two
    // reports. The bounds matter: Amani, due on the day itself, is active and due soon but not
    // expired, and Bora, exactly three days ahead, still counts as due soon. Dede's 2026-11-28 is
    // 2 days to the end of November plus 18, hence "20 j".
    const QList<Cas> cas{
        {"actifs", "Abonnés actifs",
         {{"1", "Amani", "0811", "Enseignant", "2026-12-18", "J-0"}, {"2", "Bora", "0822", "", "2026-12-21", "J-3"}, {"3", "Chance", "0833", "", "2026-12-28", "J-10"}}},
        // Chance's lapsed coaching is left out: Chance is no longer coached.
        {"expires", "Abonnements expirés",
         {{"1", "Dede", "", "Journalier", "2026-11-28", "20 j"}, {"2", "Eli", "0855", "Accès", "2026-12-16", "2 j"}, {"3", "Eli", "0855", "Coaching", "2026-12-17", "1 j"}}},
        {"bientot", "Expirent dans moins de 3 jours",
         {{"1", "Amani", "0811", "Accès", "2026-12-18", "Ce jour"}, {"2", "Bora", "0822", "Accès", "2026-12-21", "J-3"}}},
    };
    for (const Cas& c : cas) {
        // The day is passed in, so the counts depend on this date and not on the clock.
        const salle::RapportSalle r = salle::rapportAbonnes(c.genre, membres, e, QDate(2026, 12, 18));
        EXPECT_EQ(r.titre, c.titre);
        EXPECT_EQ(r.entetes.size(), 6);
        EXPECT_EQ(r.lignes, c.lignes) << c.genre.toStdString();
    }
}

TEST_F(RapportsSalle, RapportPdfEtRapportVide)
{
    prefs().setString("entreprise", "Gym Kivu");
    prefs().setString("adresse", "Av. du Lac 12");
    auto* e = ouvrir();
    // No member yet: nothing to report.
    attendre(e->_generateReport("expires"));
    // The empty case must end in a message alone, with no report dialog.
    EXPECT_TRUE(f->aAffiche("Aucune donnée pour ce rapport."));
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
    peupler();
    // The members were written to the tables behind the open screen, so it must load again before
    // the report can see them.
    attendre(e->_fetch());
    // The result is not awaited this time: the test waits for the dialog to appear and closes it
    // itself at the end.
    e->_generateReport("expires");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
    // simplified() folds line breaks and runs of spaces into one space, so a phrase still matches
    // when the PDF wraps it.
    const QString t = pdftotext(dernierPdf("salle_expires")).simplified();
    // The count is of rows, not people: Dede gives one and Eli two, hence 3. Case is ignored
    // because the name is stored as "Gym Kivu" and looked for in capitals.
    for (const char* attendu : {"GYM KIVU", "Salle Centre", "ABONNEMENTS EXPIRÉS", "Av. du Lac 12", "2026-12-18", "3 abonné(s)/ligne(s)", "Journalier",
                                "Expiré depuis", "ZOLT par Norvanta • Page 1/1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu), Qt::CaseInsensitive)) << attendu << "\n" << t.toStdString();
    dialogue<QDialog>("DialogueRapportGenere")->reject();
}

TEST_F(RapportsSalle, QrDuMembreEtSaFeuille)
{
    peupler();
    auto* e = ouvrir();
    struct Cas {
        QVariantMap abonne;
        QString valeur;
    };
    // A member without a token shows a QR of its key.
    for (const Cas& c : {Cas{{{"iu", "A1"}, {"nom", "Amani"}, {"qr_token", "TOK-A1"}}, "TOK-A1"}, Cas{{{"iu", "B1"}, {"nom", "Bora"}, {"qr_token", ""}}, "B1"}}) {
        // The member is handed over as a map, so B1's empty qr_token is what leads to the key
        // being encoded.
        QDialog* d = e->_showQr(c.abonne);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QLabel*>("titreQr")->text(), c.abonne.value("nom").toString());
        EXPECT_EQ(d->findChild<QLabel*>("texteQr")->text(), "QR personnel — à scanner à l'accueil (modèle A).");
        // The picture is decoded with the scanner screen's own reader, which proves what a scan
        // gives and not just that an image is shown.
        EXPECT_EQ(ScannerScreen::decoderImage(d->findChild<QLabel*>("imageQr")->pixmap().toImage()), c.valeur);
        cliquer(d, "PDF / Partager");
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
        const QByteArray pdf = dernierPdf("qr_abonne");
        EXPECT_EQ(pagesPdf(pdf), 1);
        EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
        const QString t = pdftotext(pdf);
        EXPECT_TRUE(t.contains(c.abonne.value("nom").toString()) && t.contains("À scanner à l'accueil pour enregistrer la présence (modèle A)."))
            << t.toStdString();
        EXPECT_TRUE(t.contains("ZOLT"));
        // The code is read a second time from the PDF, since the sheet could differ from the one
        // on screen.
        EXPECT_EQ(lireCode(pdf), c.valeur);
        dialogue<QDialog>("DialogueRapportGenere")->reject();
        // The dialog must be gone before the next pass; otherwise its wait would find this one and
        // read the PDF of the previous member.
        attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") == nullptr; });
    }
}
