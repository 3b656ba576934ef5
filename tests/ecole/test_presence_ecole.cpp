/*
 * Drives a class roll call through its screen, offline against the local database and online
 * against the demo server. The fixture freezes the clock and seeds the learners, then each test
 * acts by card, dialog or scanner and compares the roster shown with the rows stored in
 * presences_ecole. A learner has one row per date, which arrival and exit fill in turn. Saving and
 * reloading go through the event loop, so tests wait for occupe() to drop before they read the
 * roster again.
 */
#include "ecole/presence_ecole_screen.h"
#include "historique/scanner_screen.h"
#include <QJsonObject>
#include <QTest>
#include "outils_ecole.h"
#include "plateforme/horloge.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

namespace zolt::test {
namespace {

// A class of three learners; one learner of another class with a record in this one.
class AppelEcole : public AvecEcole {
protected:
    // The base set-up comes first, because the preferences and rows written here need what it
    // prepares. With the clock held at Monday 10 March 2025, 07:50, an action given no time
    // records 07:50.
    void SetUp() override
    {
        AvecEcole::SetUp();
        Horloge::fixer(QDateTime(QDate(2025, 3, 10), QTime(7, 50)));
        prefs().setString("annee", "2024-2025");
        prefs().setString("nom", "Maître Paul");
        semerApprenant("M1", "Amani", "Grace", {{"classe", "6A"}, {"section", "GEN"}, {"optiona", "BIO"}});
        semerApprenant("M2", "Bolamba", "Paul", {{"classe", "6A"}, {"section", "GEN"}, {"optiona", "BIO"}});
        semerApprenant("M3", "Chance", "Eli", {{"classe", "6A"}, {"section", "GEN"}, {"optiona", "BIO"}});
        // M9 now belongs to 5A but has a record in 6A for the day, so 6A must show the learner as
        // a past one, next to its three own.
        semerApprenant("M9", "Zola", "Ancien", {{"classe", "5A"}});
        semer(QStringLiteral("presences_ecole"), {{"matricule", "M9"}, {"nom_complet", "Zola Ancien"}, {"classe", "6A"}, {"date_presence", "2025-03-10"},
                                                  {"heure_arrivee", "07:40"}, {"annee_scolaire", "2024-2025"}, {"iu", "PRE1"}});
    }
    void TearDown() override
    {
        // The frozen time is shared by the whole program, so it is released here or later tests
        // would run with it.
        Horloge::liberer();
        AvecEcole::TearDown();
    }

    // Opens the screen and picks class 6A without section or option. It waits for a filled roster,
    // since an idle screen may simply not have loaded yet. EXPECT is used because ASSERT cannot
    // return from a function that gives a value.
    PresenceEcoleScreen* ouvrir(Fenetre& f)
    {
        auto* e = new PresenceEcoleScreen;
        f.nav->push(e);
        e->choisirClasse("", "", "6A");
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->roster().isEmpty(); }));
        return e;
    }

    // The live records of a learner at a date, where the mode keeps them.
    Lignes records(bool online, const QString& m)
    {
        Lignes r;
        // Online the rows are read from the server's storage, offline from SQLite. Both keep
        // status 0, so a deleted row does not count as a record.
        if (online) {
            for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("presences_ecole"), idm))
                if (o.value("matricule").toString() == m && o.value("status").toString() == "0") r << o.toVariantMap();
            return r;
        }
        return bdd().rawQuery(QStringLiteral("SELECT * FROM presences_ecole WHERE matricule=? AND status='0'"), {m});
    }

    // Scans a code with the keyboard wedge from the roll call's button.
    void scanner(Fenetre& f, PresenceEcoleScreen* e, const QString& code)
    {
        cliquer(e, "scanner");
        // This ASSERT leaves the helper, not the calling test, which goes on to its own waits.
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(f.courant()) != nullptr; }));
        auto* champ = trouver<QLineEdit>(f.courant(), "saisieScanner");
        champ->setText(code);
        // A keyboard wedge types the code and ends with Return, and that key is what submits it.
        QTest::keyClick(champ, Qt::Key_Return);
    }

    // Reads the roster as it is now and returns a copy, so it must be called again after each
    // action. An unknown learner gives an empty map, whose values read as empty strings.
    static QVariantMap ligne(PresenceEcoleScreen* e, const QString& m)
    {
        for (const auto& l : e->roster())
            if (l.value("matricule").toString() == m) return l;
        return {};
    }
};

// Another date of the class keeps its cards and puts that date's marks on them; a card's button
// then acts on the learner's row of the date shown.
TEST_F(AppelEcole, UneAutreDateMetSesMarquesSurLesMemesCartes)
{
    semer(QStringLiteral("presences_ecole"), {{"matricule", "M9"}, {"nom_complet", "Zola Ancien"}, {"classe", "6A"}, {"date_presence", "2025-03-11"},
                                              {"heure_arrivee", "07:41"}, {"annee_scolaire", "2024-2025"}, {"iu", "PRE2"}});
    semer(QStringLiteral("presences_ecole"), {{"matricule", "M1"}, {"nom_complet", "Amani Grace"}, {"classe", "6A"}, {"date_presence", "2025-03-11"},
                                              {"heure_arrivee", "07:55"}, {"annee_scolaire", "2024-2025"}, {"iu", "PRE3"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // The pointer is kept on purpose: comparing it after the date change shows whether the card
    // was reused or rebuilt.
    auto* carte = trouver<QWidget>(e, "carte_M1");
    ASSERT_NE(carte, nullptr);
    EXPECT_TRUE(trouver<QToolButton>(carte, "pointerArrivee")->isEnabled());
    // Without an arrival the card does not offer the exit, although _pointer itself accepts one.
    EXPECT_FALSE(trouver<QToolButton>(carte, "pointerSortie")->isEnabled());
    e->choisirDate(QDate(2025, 3, 11));
    // Waiting for M1's arrival as well as for the idle state makes sure that the rows of the 11th
    // are in.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && !ligne(e, "M1").value("heure_arrivee").toString().isEmpty(); }));
    // The same widget must still be there. The checks below use carte, which would be dangling if
    // the cards were rebuilt.
    EXPECT_EQ(trouver<QWidget>(e, "carte_M1"), carte);
    EXPECT_TRUE(trouver<QLabel>(carte, "texteCarte")->text().contains(QStringLiteral("Arr. 07:55"))) << trouver<QLabel>(carte, "texteCarte")->text().toStdString();
    EXPECT_TRUE(trouver<QLabel>(trouver<QWidget>(e, "carte_M9"), "texteCarte")->text().contains(QStringLiteral("Arr. 07:41")));
    EXPECT_FALSE(trouver<QToolButton>(carte, "pointerArrivee")->isEnabled());
    ASSERT_TRUE(trouver<QToolButton>(carte, "pointerSortie")->isEnabled());
    // The button was made for the 10th; that the exit sheet opens shows that it works on the row
    // of the 11th, which has an arrival.
    cliquer(carte, "pointerSortie");
    auto* d = dialogue<QDialog>("feuilleSortie");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Sortie — Amani Grace"));
    d->reject();
    // M1 has no record on the 10th, so the marks of the other date must be wiped from the card,
    // not just overwritten.
    e->choisirDate(QDate(2025, 3, 10));
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && ligne(e, "M1").value("heure_arrivee").toString().isEmpty(); }));
    EXPECT_FALSE(trouver<QLabel>(carte, "texteCarte")->text().contains(QStringLiteral("Arr.")));
    EXPECT_TRUE(trouver<QToolButton>(carte, "pointerArrivee")->isEnabled());
}

TEST_F(AppelEcole, UnAppelALaMainEnregistreUneSeuleLignePourLApprenantEtLaDate)
{
    // The same steps run in both modes, so a rule kept in just one of the two storages fails here.
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        ASSERT_EQ(e->roster().size(), 4) << online;   // three learners and one history row
        EXPECT_EQ(ligne(e, "M9").value("ancien").toInt(), 1);
        EXPECT_EQ(ligne(e, "M1").value("nom_complet").toString(), QStringLiteral("Amani Grace"));

        attendre(e->_pointerLigne(ligne(e, "M1"), "arrivee", "07:55"));
        EXPECT_EQ(ligne(e, "M1").value("heure_arrivee").toString(), QStringLiteral("07:55"));
        // The second arrival is refused with a message, and the stored row below still says 07:55,
        // not 08:30.
        attendre(e->_pointerLigne(ligne(e, "M1"), "arrivee", "08:30"));
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Déjà pointé (arrivée et sortie).")));
        // An early leave for another reason, typed.
        QDialog* d = e->_pointerSortie(ligne(e, "M1"));
        trouver<QCheckBox>(d, "retourPremature")->setChecked(true);
        // "Autre" makes the typed text the reason: the row stores "Convocation", not the word
        // chosen in the list.
        trouver<QComboBox>(d, "choixMotif")->setCurrentText("Autre");
        saisir(d, "precisionMotif", "Convocation");
        cliquer(d, "enregistrerSortie");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !ligne(e, "M1").value("heure_sortie").toString().isEmpty(); }));
        const Lignes r = records(online, "M1");
        // Arrival and exit were two separate actions but share one row; a second row would count
        // the learner twice.
        ASSERT_EQ(r.size(), 1) << online;
        EXPECT_EQ(r[0].value("heure_arrivee").toString(), QStringLiteral("07:55"));
        // No time is given for the exit, so it takes the frozen clock's 07:50, even though the
        // arrival was entered as 07:55.
        EXPECT_EQ(r[0].value("heure_sortie").toString(), QStringLiteral("07:50"));
        EXPECT_EQ(r[0].value("sortie_prematuree").toString(), QStringLiteral("oui"));
        EXPECT_EQ(r[0].value("motif_sortie").toString(), QStringLiteral("Convocation"));
        EXPECT_EQ(r[0].value("source_arrivee").toString(), QStringLiteral("enseignant"));
        if (!online) {
            // Offline the device makes the identifier itself: PRE followed by twelve more
            // characters.
            EXPECT_TRUE(r[0].value("iu").toString().startsWith("PRE"));
            EXPECT_EQ(r[0].value("iu").toString().size(), 15);
        }
        // The others arrive at once.
        cliquer(e, "toutPresent");
        // M2 and M3 are the two arrivals; M1 and M9 already have one and are skipped, which gives
        // 4 of 4 below.
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("2 arrivée(s) enregistrée(s).")); })) << online;
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        EXPECT_EQ(trouver<QLabel>(e, "comptePresents")->text(), QStringLiteral("4/4 présents"));
        // A second click finds nobody left to mark and says so, instead of reporting zero
        // arrivals.
        cliquer(e, "toutPresent");
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Toute la classe a déjà une arrivée.")));
        // Deletion by an administrator.
        d = e->_deletePresenceEcole(ligne(e, "M2"));
        // The method returns its question dialog, or null when it refuses, so it is checked before
        // a button is looked up in it.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(trouver<QLabel>(d, "questionDialogue")->text(), QStringLiteral("Supprimer la présence de « Bolamba Paul » du 10/03/2025 ?"));
        cliquer(d, "boutonOui");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Présence supprimée.")); }));
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        EXPECT_TRUE(records(online, "M2").isEmpty());
        // M2 still belongs to the class: the deletion empties the marks and the learner can be
        // marked again.
        EXPECT_TRUE(ligne(e, "M2").value("heure_arrivee").toString().isEmpty());
    }
}

TEST_F(AppelEcole, UneSortieSansArriveeSeCompleteEtLesRefusSontDits)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // The result tells what was recorded. An exit may come before any arrival, the arrival then
    // completes the same row, and once both are set the answer is "complet" and nothing changes:
    // the exit stays 12:00, not 13:00.
    EXPECT_EQ(attendre(e->_pointer("6A", "M3", "Chance Eli", "", "", "sortie", "scan", "12:00")), QStringLiteral("sortie"));
    EXPECT_EQ(attendre(e->_pointer("6A", "M3", "Chance Eli", "", "", "arrivee", "scan", "08:00")), QStringLiteral("arrivee"));
    EXPECT_EQ(attendre(e->_pointer("6A", "M3", "Chance Eli", "", "", "sortie", "scan", "13:00")), QStringLiteral("complet"));
    const Lignes r = records(false, "M3");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].value("heure_sortie").toString(), QStringLiteral("12:00"));
    EXPECT_EQ(r[0].value("sortie_prematuree").toString(), QStringLiteral("non"));
    // An ordinary exit stores a null reason, not an empty text.
    EXPECT_TRUE(r[0].value("motif_sortie").isNull());
    prefs().setString("role", "User");
    // A second screen is opened after the role has changed, on top of the first one in the same
    // window.
    auto* e2 = ouvrir(f);
    // For an ordinary user the method refuses before any dialog exists and returns null.
    EXPECT_EQ(e2->_deletePresenceEcole(ligne(e2, "M3")), nullptr);
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Seul un administrateur peut supprimer une présence.")));
    // A past date takes the time of day.
    e2->choisirDate(QDate(2025, 3, 7));
    ASSERT_TRUE(attendreQue([e2] { return !e2->occupe(); }));
    // With no time given, the row takes the date chosen on the screen, the 7th, and the time of
    // the clock.
    attendre(e2->_pointer("6A", "M2", "Bolamba Paul", "", "", "arrivee", "enseignant"));
    EXPECT_EQ(bdd().rawQuery("SELECT heure_arrivee FROM presences_ecole WHERE matricule='M2' AND date_presence='2025-03-07'").value(0).value("heure_arrivee").toString(),
              QStringLiteral("07:50"));
}

TEST_F(AppelEcole, LaBarreDesFiltresMasquesNeParaitQueFiltresMasques)
{
    Fenetre f(1366, 800);
    // The class is not chosen here, because the filters can be shown and hidden without a roster.
    auto* e = new PresenceEcoleScreen;
    f.nav->push(e);
    auto* basculer = trouver<QToolButton>(e, "basculerFiltres");
    auto* barre = trouver<QPushButton>(e, "filtresMasques");
    struct Etape {
        QWidget* clic;
        bool barreVue;
        const char* nomBouton;
    };
    // The screen opens with its filters shown; the toggle hides them, the bar brings them back.
    const Etape etapes[] = {{nullptr, false, "Masquer les filtres"}, {basculer, true, "Afficher les filtres"}, {barre, false, "Masquer les filtres"}};
    for (const Etape& etape : etapes) {
        if (etape.clic) QTest::mouseClick(etape.clic, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(barre->isVisible(), etape.barreVue) << etape.nomBouton;
        EXPECT_EQ(basculer->accessibleName(), QString::fromUtf8(etape.nomBouton));
        if (etape.barreVue) EXPECT_EQ(barre->text(), QStringLiteral("Filtres masqués — appuyez pour afficher"));
    }
}

TEST_F(AppelEcole, LaCarteDeLAnneeCompteLesJoursEtLeTempsRestant)
{
    // The result is whole months, then days. One month after 31 January 2025 would be 31 February,
    // which runs over to 3 March; from there to the 15th is 12 days.
    EXPECT_EQ(PresenceEcoleScreen::_resteCalendaire(QDate(2025, 1, 31), QDate(2025, 3, 15)), std::make_pair(1, 12));
    EXPECT_EQ(PresenceEcoleScreen::_resteCalendaire(QDate(2025, 3, 14), QDate(2025, 3, 15)), std::make_pair(0, 1));
    EXPECT_EQ(PresenceEcoleScreen::_resteCalendaire(QDate(2025, 3, 15), QDate(2025, 3, 15)), std::make_pair(0, 0));
    // February is too short for the 31st's anchor twice over: no month is whole, 29 days remain.
    EXPECT_EQ(PresenceEcoleScreen::_resteCalendaire(QDate(2026, 1, 31), QDate(2026, 3, 1)), std::make_pair(0, 29));
    // In 2026 the same anchor also falls on 3 March, so that date is exactly one month away, while
    // 1 March above is still short of it.
    EXPECT_EQ(PresenceEcoleScreen::_resteCalendaire(QDate(2026, 1, 31), QDate(2026, 3, 3)), std::make_pair(1, 0));
    // The year is cut down to three full weeks, Monday 3 to Friday 21 March, so the counts can be
    // checked by hand.
    semer(QStringLiteral("anneescolaire"), {{"nom", "2024-2025"}, {"code", "A24"}, {"date_debut", "2025-03-03"}, {"date_fin", "2025-03-21"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    ASSERT_TRUE(attendreQue([e] { return !e->texteCarteAnnee().isEmpty(); }));
    // 15 working days; the 3rd to the 10th March: 6 travelled.
    EXPECT_EQ(e->texteCarteAnnee(), QStringLiteral("Année 2024-2025 • Classe 6A   40%\nJours au total : 15   Parcourus : 6   Restants : 9\nIl reste 11 jours"));
}
TEST_F(AppelEcole, UneCarteScanneeEnregistreLApprenantDansSaClasseEtPrevientLeTuteur)
{
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        // The server's request list keeps growing through both passes, so its length is noted to
        // look at the new requests alone.
        const qsizetype avant = requetesVers("api_ecole_presence_mobile.php").size();
        trouver<QCheckBox>(e, "envoyerSms")->setChecked(false);
        // The spaces around the code must be dropped for M9 to be found.
        scanner(f, e, "  M9 ");   // a learner of another class
        QDialog* d = nullptr;
        // The condition also keeps the dialog it finds in d, as the result opens some time after
        // the scan.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resultatScan")) != nullptr; })) << online;
        EXPECT_EQ(trouver<QLabel>(d, "texteResultat")->text(), QStringLiteral("Arrivée et sortie déjà enregistrées"));   // arrived already
        // Closed before the next scan, whose result dialog is looked up under the same name.
        cliquer(d, "boutonFermer");
        // False switches the scanner to exits; the scan above ran in the arrival mode the screen
        // starts with.
        e->choisirModeScan(false);
        scanner(f, e, "M2");
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resultatScan")) != nullptr; }));
        EXPECT_EQ(trouver<QLabel>(d, "texteResultat")->text(), QStringLiteral("Sortie enregistrée à 07:50"));
        cliquer(d, "boutonFermer");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        // With the SMS box unticked, the guardian is told by notification alone.
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Parent notifié notification.")); })) << f.messages().join("|").toStdString();
        const auto notices = requetesVers("api_ecole_presence_mobile.php");
        int n = 0;
        // Skips the requests made before this pass; without it the online pass would also count
        // the notice of the offline one.
        for (const auto& r : notices.mid(avant))
            if (r.champ("action") == "notifier_presence") {
                ++n;
                EXPECT_EQ(r.champ("fait"), QStringLiteral("sortie"));
                EXPECT_EQ(r.champ("envoyer_sms"), QStringLiteral("0"));
                EXPECT_EQ(r.champ("matricule"), QStringLiteral("M2"));
            }
        EXPECT_EQ(n, 1);   // the "complet" scan told nobody
        const Lignes r = records(online, "M2");
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].value("source_sortie").toString(), QStringLiteral("scan"));
        // The scan recorded an exit for a learner who never arrived, and the arrival stays empty
        // instead of being made up.
        EXPECT_TRUE(r[0].value("heure_arrivee").toString().isEmpty());
        EXPECT_FALSE(ligne(e, "M2").value("heure_sortie").toString().isEmpty());   // same class: roster rebuilt
        // A code that matches no learner must be answered with a message, so the person scanning
        // knows that nothing was found.
        scanner(f, e, "INCONNU");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Apprenant introuvable pour ce QR.")); }));
    }
}

TEST(NoticeTuteur, LeMessageDitCeQuiAEteEnvoye)
{
    struct Cas {
        QJsonObject notif;
        const char* texte;
    };
    // push counts as sent when it reads as a number above zero: "2" and 1 do, 0 and "x" do not. A
    // missing balance is shown as "?", and the balance appears only with an SMS. When neither went
    // out and the message is empty, there is no text.
    for (const Cas& c : {Cas{{{"sms", true}, {"push", "2"}, {"solde", 14}}, "Parent notifié par SMS + notification (reste 14 SMS)."},
                         Cas{{{"sms", true}, {"push", 0}}, "Parent notifié par SMS (reste ? SMS)."},
                         Cas{{{"sms", false}, {"push", 1}}, "Parent notifié notification."},
                         Cas{{{"sms", false}, {"push", "x"}, {"message", ""}}, ""}})
        EXPECT_EQ(PresenceEcoleScreen::texteNotification(c.notif).value_or(QString()), QString::fromUtf8(c.texte));
}
}
}
