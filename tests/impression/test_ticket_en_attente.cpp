// The pending-ticket guard: a receipt whose print was cut short by a crash is offered once.
#include "fixture.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "impression/ticket_en_attente_rappel.h"
#include "components/navigateur.h"
#include "outils_impression.h"
#include "plateforme/horloge.h"
#include "impression/impression_routee.h"
#include "impression/ticket_en_attente.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {
// The fixture freezes the clock at 2026-03-05 18:00, signs in as idm M42 and shows a Navigateur
// whose base screen is named Dashboard. Records go under M42's preference key, and the dialogs are
// found through Qt's list of top-level widgets.
class TicketEnAttenteTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        // With time standing still, a record written and read in one test has an exact age, so the
        // 12-hour limit can be checked to the millisecond.
        Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
        prefs().setString("idm", "M42");
        nav = std::make_unique<Navigateur>();
        accueil = new QWidget;
        accueil->setObjectName("Dashboard");
        nav->push(accueil);
        nav->resize(900, 700);
        nav->show();
    }
    void TearDown() override
    {
        // topLevelWidgets() returns a copy of the list, and deleteLater() puts the deletion off,
        // so no pointer still to be visited dies during the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w)) d->deleteLater();
        nav.reset();
        ZoltTest::TearDown();
    }
    // Gives the question on screen, or null. The visibility test matters: an answered dialog can
    // stay in Qt's list, hidden, until it is deleted.
    QDialog* question()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TicketNonImprimeDialog" && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    // Stores the text as it is, without going through poserTicketEnAttente, so that a test can
    // plant a malformed record.
    void noter(const QString& json) { prefs().setString(cleTicketEnAttente("M42"), json); }
    std::unique_ptr<Navigateur> nav;
    QWidget* accueil = nullptr;
};

// A timestamp that many milliseconds before the current clock: at the frozen 18:00, ilYa(12 * h)
// is 06:00 the same day.
qint64 ilYa(qint64 ms) { return Horloge::msDepuisEpoque() - ms; }
}

TEST_F(TicketEnAttenteTest, ARecordIsKeptWhileUsefulAndRemovedWhenStaleOrMalformed)
{
    struct Cas {
        const char* nom;
        QString valeur;
        // Whether reading the record must return a ticket; reste tells whether the stored key must
        // survive that same read, since reading also cleans up.
        bool offert;
        bool reste;
    };
    const qint64 h = 3600 * 1000;
    // The limit is exclusive: 12 h less 60000 ms is offered, 12 h exactly is dropped. A missing ms
    // counts as the epoch, so it is far too old. Valid JSON without a usable number is removed,
    // while text that does not parse is not offered but stays stored.
    const QList<Cas> cas = {
        {"11 h 59 min", QStringLiteral(R"({"numero":"F-1","client":"A","date":"d","ms":%1})").arg(ilYa(12 * h - 60000)), true, true},
        {"12 h pile", QStringLiteral(R"({"numero":"F-1","client":"A","date":"d","ms":%1})").arg(ilYa(12 * h)), false, false},
        {"numéro vide", QStringLiteral(R"({"numero":"","ms":%1})").arg(ilYa(0)), false, false},
        {"sans numéro", QStringLiteral(R"({"client":"A","ms":%1})").arg(ilYa(0)), false, false},
        {"liste JSON", QStringLiteral(R"(["F-1"])"), false, false},
        {"nombre JSON", QStringLiteral("42"), false, false},
        {"pas du JSON", QStringLiteral("{numero: F-1"), false, true},
        {"sans ms : l'époque", QStringLiteral(R"({"numero":"F-1"})"), false, false},
        {"numéro en nombre", QStringLiteral(R"({"numero":1207,"ms":%1})").arg(ilYa(1000)), true, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        noter(c.valeur);
        const auto t = ticketEnAttente("M42");
        EXPECT_EQ(t.has_value(), c.offert);
        EXPECT_EQ(prefs().contient(cleTicketEnAttente("M42")), c.reste);
    }
    // This reads what the last row of the table left, so that row must stay last: its numeric 1207
    // comes back as text.
    EXPECT_EQ(ticketEnAttente("M42")->numero, "1207");
    EXPECT_FALSE(ticketEnAttente(""));
}

TEST_F(TicketEnAttenteTest, NotingWritesTheFieldsInOrderAndSkipsAnIncompleteReceipt)
{
    poserTicketEnAttente("M42", "Mama \"Lu\"", "2026-03-05 17:59", "F-0012");
    // The key and the JSON are spelled out here, so a change to the key's name, the order of the
    // fields or the escaping of quotes fails the test.
    EXPECT_EQ(prefs().getString("ticket_en_attente_M42"),
              QStringLiteral(R"({"numero":"F-0012","client":"Mama \"Lu\"","date":"2026-03-05 17:59","ms":%1})").arg(Horloge::msDepuisEpoque()));
    const auto t = ticketEnAttente("M42");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->client, "Mama \"Lu\"");
    // The time comes from ms, the moment of noting (18:00), and not from the receipt's own date
    // text, which says 17:59.
    EXPECT_EQ(t->horodatage, Horloge::maintenant());
    retirerTicketEnAttente("M42");
    EXPECT_FALSE(prefs().contient("ticket_en_attente_M42"));
    poserTicketEnAttente("", "x", "d", "F-1");
    poserTicketEnAttente("M42", "x", "d", "");
    // The search is by prefix, so it would also catch a record written under a key with an empty
    // idm.
    EXPECT_TRUE(prefs().cles().filter("ticket_en_attente").isEmpty());
}

TEST_F(TicketEnAttenteTest, TheQuestionIsAskedOncePerRunAndItsAnswersDoWhatTheySay)
{
    struct Cas {
        const char* nom;
        const char* client;
        const char* bouton;   // nullptr: dismissed
        QString texteAttendu;
        bool reste;
        bool duplicata;
    };
    const QString debut = "La vente, elle, est enregistrée. ZOLT s'est fermé pendant l'impression du ticket de la facture n° F-0012";
    // Either button settles the matter and removes the record; closing the dialog keeps it for a
    // later run. An empty client leaves no parentheses in the sentence.
    const QList<Cas> cas = {
        {"il est sorti", "Mama Lusamba", "boutonIlEstSorti", debut + " (Mama Lusamba) : il n'est peut-être pas sorti.", false, false},
        {"réimprimer, sans client", "", "boutonReimprimer", debut + " : il n'est peut-être pas sorti.", false, true},
        {"fermée sans réponse", "", nullptr, debut + " : il n'est peut-être pas sorti.", true, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        reinitialiserTicketPropose();   // a new run
        nav->pushAndRemoveAll(accueil = new QWidget);
        accueil->setObjectName("Dashboard");
        poserTicketEnAttente("M42", c.client, "2026-03-05 17:59", "F-0012");
        bool fini = false;
        // Started without blocking: the coroutine ends only after an answer, and the test itself
        // has to give it by clicking.
        executerEnBoucle(proposerTicketEnAttente(accueil), [&](std::exception_ptr) { fini = true; });
        ASSERT_TRUE(attendreQue([&] { return question() != nullptr; }));
        QDialog* d = question();
        EXPECT_EQ(d->windowTitle(), "Ticket non imprimé");
        EXPECT_EQ(d->findChild<QLabel*>("texteTicketNonImprime")->text(), c.texteAttendu);
        if (c.bouton) QTest::mouseClick(d->findChild<QPushButton*>(c.bouton), Qt::LeftButton);
        else d->reject();
        if (c.duplicata) {
            ASSERT_TRUE(attendreQue([&] { return nav->nomCourant() == "ImprimerVentesEncoreScreen"; }));
            auto* e = qobject_cast<ImprimerVentesEncoreScreen*>(nav->courant());
            EXPECT_EQ(e->numero(), "F-0012");
            EXPECT_FALSE(fini);   // waits for the duplicate screen to close
            nav->pop();
        }
        // The callback writes to this pass's fini by reference, so the pass waits here for the
        // coroutine to end.
        ASSERT_TRUE(attendreQue([&] { return fini; }));
        EXPECT_EQ(nav->nomCourant(), "Dashboard");
        EXPECT_EQ(prefs().contient(cleTicketEnAttente("M42")), c.reste);
        // The same run never asks again, whatever the record.
        poserTicketEnAttente("M42", "", "d", "F-0013");
        // A fresh record, F-0013, is there to be offered, so the silence comes from this run
        // having already asked. The short wait leaves a late dialog time to appear.
        attendre(proposerTicketEnAttente(accueil));
        patienter(50);
        EXPECT_EQ(question(), nullptr);
    }
}

// Run only by the next test, in a child process (hence disabled): prints a protected receipt and
// dies while the print dialog is up, as when the program is killed during a print.
class EnfantPlantage : public ZoltTest {};

TEST_F(EnfantPlantage, DISABLED_ImpressionInterrompue)
{
    // The variable is both the permission to run and the preferences folder shared with the parent
    // test; without it the test skips itself.
    const QByteArray dossier = qgetenv("ZOLT_TEST_DOSSIER_PLANTAGE");
    if (dossier.isEmpty()) GTEST_SKIP() << "lancé par ACrashDuringPrintingOffersThePendingTicketOnceAtTheNextStart";
    // Set before the preferences are opened again, so that the record is written where the parent
    // will look for it.
    qputenv("XDG_CONFIG_HOME", dossier);
    PreferencesService::instance().reinitialiser();
    PreferencesService::instance().init().setString("idm", "M42");
    FauxDialogue dialogue(FauxDialogue::Reponse::plantage);
    OptionsImpression o;
    o.proteger = TicketAProteger{"M42", "F-0777", "Papa Ndala", "2026-03-05 17:58"};
    bool fini = false;
    // The options are passed as a parameter and not captured: a coroutine keeps its parameters in
    // its own frame, while the captures of this temporary lambda would be gone after the
    // statement.
    test::executerEnBoucle([](OptionsImpression o) -> QCoro::Task<> {
        co_await ImpressionRoutee::layoutPdf(constructeurFixe("%PDF-1.4"), UsageImpression::recu, o);
    }(o), [&](std::exception_ptr) { fini = true; });
    // The crash should come during this wait. Getting past it, by a finished print or after 5
    // seconds, is the failure.
    attendreQue([&] { return fini; }, 5000);
    FAIL() << "l'impression aurait dû planter le programme";
}

TEST_F(TicketEnAttenteTest, ACrashDuringPrintingOffersThePendingTicketOnceAtTheNextStart)
{
    // The child stamps its record with its own clock, so the frozen one is released: otherwise the
    // record's age would be the gap between the two clocks.
    Horloge::liberer();
    QProcess enfant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZOLT_TEST_DOSSIER_PLANTAGE", dossier() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    enfant.setProcessEnvironment(env);
    // Runs this same test program again for one test; the first flag is needed because GoogleTest
    // passes over DISABLED_ tests even when the filter names them.
    enfant.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=EnfantPlantage.DISABLED_ImpressionInterrompue"});
    ASSERT_TRUE(enfant.waitForFinished(60000));
    // A failed test also ends with an error code, but as a normal exit; only a real crash gives
    // CrashExit.
    ASSERT_EQ(enfant.exitStatus(), QProcess::CrashExit) << enfant.readAll().toStdString();

    // The next start reads what the crashed run left.
    PreferencesService::instance().reinitialiser();
    // The already-asked mark lives in this process, so it is cleared by hand to stand for a new
    // start.
    reinitialiserTicketPropose();
    ASSERT_TRUE(ticketEnAttente("M42"));
    int questions = 0;
    for (int i = 0; i < 3; ++i) {   // the dashboard is built again and again in one run
        bool fini = false;
        executerEnBoucle(proposerTicketEnAttente(accueil), [&](std::exception_ptr) { fini = true; });
        // The wait ends on whichever comes first: the first pass gets the question, the later ones
        // finish without any, and question() then tells the two apart.
        if (attendreQue([&] { return question() != nullptr || fini; }) && question()) {
            ++questions;
            EXPECT_TRUE(question()->findChild<QLabel*>("texteTicketNonImprime")->text().contains("F-0777 (Papa Ndala)"));
            QTest::mouseClick(question()->findChild<QPushButton*>("boutonIlEstSorti"), Qt::LeftButton);
        }
        ASSERT_TRUE(attendreQue([&] { return fini; }));
    }
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(ticketEnAttente("M42"));
}
