// Attendance by card scan: the code read from the card (typed by a wedge scanner), recorded on
// the device with the service-hours rating, or sent to the server in online mode.
#include "historique/scanner_screen.h"
#include "outils_personnel.h"
#include "personnel/presence_scan_travailleur_screen.h"
#include <QJsonObject>
#include "scripts_sync.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
class ScanPresence : public EcranPersonnelTest<PresenceScanTravailleurScreen> {
protected:
    // Creates a new window for the screen. Tests fix the clock before this call when they check
    // the time shown on opening.
    PresenceScanTravailleurScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new PresenceScanTravailleurScreen;
        f->nav->push(e);
        return e;
    }
    // Goes through the real scanner screen and returns once the result is known. It is void
    // because the ASSERT macros need that; a failure in here ends this helper but not the test
    // that called it.
    void scanner(PresenceScanTravailleurScreen* e, const QString& code)
    {
        cliquer(e, "scanner");
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(f->nav->courant()) != nullptr; }));
        auto* champ = f->nav->courant()->findChild<QLineEdit*>("saisieScanner");
        ASSERT_NE(champ, nullptr);
        champ->setText(code);
        // The Return key ends the code, as a wedge scanner does after typing it.
        QTest::keyClick(champ, Qt::Key_Return);
        // Both conditions are needed: the scanner screen must have closed and the recording must
        // have ended before the message is read.
        ASSERT_TRUE(attendreQue([&] { return f->nav->courant() == e && !e->occupe(); }));
    }
};
}

TEST_F(ScanPresence, ArriveePuisRetourSurLaMemeLigne)
{
    // 18 December 2026 is a Friday, so these are the hours that apply to the scans below.
    horaire("Vendredi", "08:00", "17:00", 10);
    travailleur("261234567890", "Kahindo", {{"id_suc", "S2"}});
    // A worker whose status is "1" is treated as unknown: the scan further down answers that the
    // matricule was not found.
    travailleur("260000000009", "Parti", {{"status", "1"}});
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(8, 5)));
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "horloge")->text(), "08:05:00");
    EXPECT_EQ(trouver<QLabel>(e, "date")->text(), "vendredi 18 décembre 2026");
    EXPECT_EQ(trouver<QLabel>(e, "mode")->text(), "Mode hors-ligne : enregistrement local (SQLite).");
    EXPECT_EQ(trouver<QPushButton>(e, "scanner")->text(), "Scanner la carte (Arrivée)");
    // The spaces around the code are removed before the search.
    scanner(e, "  261234567890 ");
    EXPECT_TRUE(e->succes());
    // 08:05 less the tolerance of 10 gives 07:55, which is 5 minutes before the 08:00 start.
    EXPECT_EQ(e->message(), "Arrivée de Kahindo à 07:55 (scan 08:05, tolérance -10 min) — en avance de 5 min.");
    scanner(e, "261234567890");
    // Offline, a repeated arrival still counts as a success and reports the time first recorded.
    EXPECT_TRUE(e->succes());
    EXPECT_EQ(e->message(), "Arrivée déjà enregistrée à 07:55.");
    scanner(e, "260000000009");
    EXPECT_FALSE(e->succes());
    EXPECT_EQ(e->message(), "Matricule introuvable dans la base locale.");
    // The clock moves while the same screen stays open, so the departure must use the time of the
    // scan and not that of the opening.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(16, 30)));
    cliquer(e, "Retour");
    EXPECT_EQ(trouver<QPushButton>(e, "scanner")->text(), "Scanner la carte (Retour)");
    scanner(e, "261234567890");
    EXPECT_EQ(e->message(), "Départ de Kahindo enregistré à 16:30.");
    const Lignes l = presences();
    // The departure completes the arrival's row instead of adding a second one.
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["id_suc"], "S1");   // the screen's branch, not the worker's
    EXPECT_EQ(l[0]["source"], "qr_app");
    EXPECT_EQ(l[0]["statut_depart"], "anticipe");
    // 16:30 against 17:00; the tolerance of 10 minutes is not applied to departures.
    EXPECT_EQ(l[0]["minutes_ecart_depart"].toInt(), -30);
}

TEST_F(ScanPresence, EnLigneNotesDesEcartsEtRefus)
{
    enLigne(true);
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "mode")->text(), "Mode en ligne : enregistrement sur le serveur.");
    const QString script = "/zolt/mob/api_presence_travailleur.php";
    // The screen builds its sentence from the server's fields. A numeric gap loses its sign, while
    // a gap sent as text is inserted unchanged. A missing name leaves its place empty, an overtime
    // status adds no ending, and an error without a message gets a default text.
    const struct {
        QJsonObject reponse;
        const char* message;
        bool succes;
    } cas[] = {
        {{{"status", "success"}, {"nom", "Kahindo"}, {"heure", "07:53"}, {"statut", "avance"}, {"ecart", -7}}, "Arrivée de Kahindo à 07:53 — en avance de 7 min.", true},
        {{{"status", "success"}, {"nom", "Kahindo"}, {"heure", "07:53"}, {"statut", "avance"}, {"ecart", "-7"}}, "Arrivée de Kahindo à 07:53 — en avance de -7 min.", true},
        {{{"status", "success"}, {"nom", "Kahindo"}, {"heure", "08:20"}, {"statut", "retard"}, {"ecart", 20}}, "Arrivée de Kahindo à 08:20 — en retard de 20 min.", true},
        {{{"status", "success"}, {"heure", "18:00"}, {"statut", "supplementaire"}, {"ecart", 60}}, "Arrivée de  à 18:00.", true},
        {{{"status", "error"}, {"message", "Travailleur inconnu"}}, "Travailleur inconnu", false},
        {{{"status", "error"}}, "Pointage impossible.", false},
    };
    for (const auto& c : cas) {
        serveur().forcer(script, demo::Reponse::json(c.reponse));
        scanner(e, "261234567890");
        EXPECT_EQ(e->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(e->succes(), c.succes) << c.message;
    }
    // A body that is not JSON must end in an error message, not in a success or a screen that
    // stays busy.
    serveur().forcer(script, demo::Reponse::brut("<html>panne</html>", "text/html"));
    scanner(e, "261234567890");
    EXPECT_FALSE(e->succes());
    EXPECT_TRUE(e->message().startsWith("Erreur : ")) << e->message().toStdString();
    // The demo server records and rates the scan itself.
    serveur().nePlusForcer(script);
    // The worker has to exist on the demo server, since the local table is not what answers in
    // online mode. This test seeds no service hours, and the reply carries no early or late part.
    demo::stockerLignes(serveur(), "travailleurs", "M1", {QJsonObject{{"iu", "261234567890"}, {"nom", "Kahindo"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}});
    scanner(e, "261234567890");
    EXPECT_TRUE(e->succes());
    EXPECT_EQ(e->message(), "Arrivée de Kahindo à 10:00.");
    scanner(e, "261234567890");
    // Unlike the offline mode, a repeated arrival is reported here as a failure, with the first
    // time in the message.
    EXPECT_FALSE(e->succes());
    EXPECT_EQ(e->message(), "Arrivée déjà enregistrée à 10:00.");
}
