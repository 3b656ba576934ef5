/*
 * Checks the update banner and the profile's update section through their visible texts and
 * buttons. The banner tests push states straight into the service with proposer, infoBandeau or
 * setBandeau and read the widget it builds, with no server answer involved. The section tests
 * click real buttons and wait for the fake server's answers, since a check runs asynchronously. In
 * both, widgets are found by object name, so renaming one breaks the tests that look for it.
 */
#include "maj/maj_bandeau.h"
#include "maj/section_mise_a_jour.h"
#include "outils_maj.h"
#include "verif_icones.h"
#include "plateforme/horloge.h"
#include "services/preferences_store.h"
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>

using namespace zolt;
using namespace zolt::test;

namespace {
class BandeauMajTest : public MajTest {
protected:
    static VersionDistante version(const QString& texte, qint64 build)
    {
        // The size stays unset, which is why titles built from this version alone carry no "Mo"
        // part. No test of this fixture starts a download, so the address is never fetched.
        VersionDistante v;
        v.version = texte;
        v.build = build;
        v.url = "https://maj.exemple.cd/p.deb";
        return v;
    }
    // Null when the banner or the button is missing, so a test that expects a button to be absent
    // should also check something the banner does show.
    QAbstractButton* boutonBandeau(const QString& nom) const { return bandeau() ? bandeau()->findChild<QAbstractButton*>(nom) : nullptr; }

    void glisser(QWidget* w, QPoint depuis, QPoint vers)
    {
        // Sends a press and one move with no release. Both events are delivered before the call
        // returns, so the new position can be checked at once.
        QMouseEvent appui(QEvent::MouseButtonPress, depuis, w->mapToGlobal(depuis), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &appui);
        // As in a real drag, the move names no button of its own but reports the left one as held.
        // The global position is the press point plus the distance travelled.
        QMouseEvent deplacement(QEvent::MouseMove, vers, w->mapToGlobal(depuis) + (vers - depuis), Qt::NoButton, Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(w, &deplacement);
    }
};
}

TEST_F(BandeauMajTest, PlacementFollowsTheWindowAndTheDrag)
{
    struct Cas { QSize fenetre; std::optional<QPoint> deplace; QRect attendu; };
    // Undragged, the banner ends 112 above the bottom edge: 600 - 50 - 112 = 438 and 300 - 50 -
    // 112 = 138. In the 200-wide window it leaves 8 on each side, 200 - 16 = 184; in the 800-wide
    // one it is 300 wide and centred, (800 - 300) / 2 = 250. A dragged place is clamped: x = 1000
    // becomes 200 - 184 - 4 = 12, -30 becomes 4, and y = 1000 becomes 300 - 50 - 10 = 240.
    const Cas cas[] = {
        {{200, 600}, std::nullopt, {8, 438, 184, 50}},
        {{200, 600}, QPoint(1000, 100), {12, 100, 184, 50}},   // 4 from the right edge
        {{200, 600}, QPoint(-30, -30), {4, 4, 184, 50}},
        {{800, 300}, std::nullopt, {250, 138, 300, 50}},
        {{800, 300}, QPoint(10, 1000), {10, 240, 300, 50}},
    };
    for (const auto& c : cas) EXPECT_EQ(BandeauMiseAJour::placer(c.fenetre, 50, c.deplace), c.attendu) << c.fenetre.width();
}

TEST_F(BandeauMajTest, BannerSitsOnTheWindowAndKeepsItsDraggedPlace)
{
    QWidget* f = fenetre({200, 300});
    // One minute is far longer than the test, so the message can't expire while the banner is
    // being dragged.
    service().infoBandeau("Message de test", 60'000);
    ASSERT_NE(bandeau(), nullptr);
    EXPECT_EQ(bandeau()->parentWidget(), f);
    // The placement may settle after the banner is created, hence the wait. With a height of 50, y
    // is 300 - 50 - 112 = 138.
    EXPECT_TRUE(attendreQue([&] { return bandeau()->geometry().topLeft() == QPoint(8, 138); }));
    EXPECT_EQ(bandeau()->width(), 184);

    // A move of 390 to the right would put x at 398; the clamp stops it at 12.
    glisser(bandeau(), {10, 10}, {400, 10});
    EXPECT_EQ(bandeau()->x(), 200 - 184 - 4);
    // A new content redraws in place.
    service().setBandeau(MajBandeau{MajPhase::proposition, version("3.2", 45), false, {}, std::nullopt, false});
    EXPECT_EQ(bandeau()->x(), 200 - 184 - 4);
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Nouvelle version 3.2 disponible");
}

TEST_F(BandeauMajTest, EachPhaseShowsItsLinesAndButtons)
{
    fenetre();
    VersionDistante v = version("3.2", 45);
    // Sizes are shown in units of 1024 × 1024 bytes: 3,500,000 / 1,048,576 = 3.34, shown as 3.3
    // Mo.
    v.taille = 3'500'000;
    // The surrounding spaces must be gone from the banner's text.
    v.notes = "  Caisse plus rapide  ";

    service().proposer(v, false);
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Nouvelle version 3.2 disponible · 3.3 Mo");
    EXPECT_EQ(texteBandeau("bandeauNotes"), "Caisse plus rapide");
    EXPECT_NE(boutonBandeau("boutonPlusTard"), nullptr);
    EXPECT_NE(boutonBandeau("boutonMettreAJour"), nullptr);
    EXPECT_EQ(texteBandeau("bandeauObligatoire"), "");
    // Its sign and buttons draw their icons from the icon font.
    EXPECT_EQ(glyphesRestants(bandeau()), QStringList());
    // Without a minimum count, the empty list of defects below could also come from a banner where
    // no icon was found.
    EXPECT_GE(bilanIcones(bandeau()).vues, 2);
    EXPECT_EQ(bilanIcones(bandeau()).defauts, QStringList());

    service().proposer(v, true);
    // A mandatory offer can't be put off, so its "Plus tard" button isn't built at all rather than
    // disabled.
    EXPECT_EQ(boutonBandeau("boutonPlusTard"), nullptr);
    EXPECT_EQ(texteBandeau("bandeauObligatoire"), "Mise à jour requise.");

    // The ready banner of a mandatory build still offers "Plus tard".
    service().setBandeau(MajBandeau{MajPhase::pret, v, true, {}, std::nullopt, false});
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Version 3.2 téléchargée");
    EXPECT_EQ(texteBandeau("bandeauMessage"), "Le fichier est déjà sur l'appareil. L'installer ne retéléchargera rien.");
    EXPECT_NE(boutonBandeau("boutonPlusTard"), nullptr);
    EXPECT_NE(boutonBandeau("boutonInstaller"), nullptr);
    EXPECT_EQ(glyphesRestants(bandeau()), QStringList());
    EXPECT_GE(bilanIcones(bandeau()).vues, 2);
    EXPECT_EQ(bilanIcones(bandeau()).defauts, QStringList());

    // The message and the fraction are independent inputs: the banner shows the text as given and
    // takes the bar and the ring from 0.5.
    service().setBandeau(MajBandeau{MajPhase::telechargement, v, false, "50 % · 10.0 Mo / 20.0 Mo", 0.5, false});
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Téléchargement de la version 3.2");
    EXPECT_EQ(texteBandeau("bandeauMessage"), "50 % · 10.0 Mo / 20.0 Mo");
    EXPECT_EQ(texteBandeau("bandeauContinuer"), "Vous pouvez continuer à travailler.");
    ASSERT_NE(boutonBandeau("boutonAnnuler"), nullptr);
    auto* barre = bandeau()->findChild<QProgressBar*>("bandeauProgression");
    ASSERT_NE(barre, nullptr);
    // Compares proportions so that the test doesn't depend on the bar's scale: half means value ×
    // 2 = maximum, and below three quarters means value × 4 = maximum × 3, as with 75 out of 100.
    EXPECT_EQ(barre->value() * 2, barre->maximum());
    // A step of the download moves the same ring, bar and line on; nothing is built again.
    auto* anneau = bandeau()->findChild<AnneauProgression*>("anneauProgression");
    ASSERT_NE(anneau, nullptr);
    service().setBandeau(MajBandeau{MajPhase::telechargement, v, false, "75 % · 15.0 Mo / 20.0 Mo", 0.75, false});
    // Equal pointers prove that the widgets were kept. Rebuilding them at each progress step would
    // also replace the cancel button, possibly in the middle of a click.
    EXPECT_EQ(bandeau()->findChild<QProgressBar*>("bandeauProgression"), barre);
    EXPECT_EQ(bandeau()->findChild<AnneauProgression*>("anneauProgression"), anneau);
    EXPECT_EQ(barre->value() * 4, barre->maximum() * 3);
    EXPECT_DOUBLE_EQ(anneau->fraction().value_or(0), 0.75);
    EXPECT_EQ(texteBandeau("bandeauMessage"), "75 % · 15.0 Mo / 20.0 Mo");

    service().setBandeau(MajBandeau{MajPhase::verification, v, false, "Vérification du fichier…", std::nullopt, false});
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Vérification de la version 3.2…");
    EXPECT_EQ(texteBandeau("bandeauMessage"), "Vérification du fichier…");
    EXPECT_EQ(boutonBandeau("boutonAnnuler"), nullptr);
    // Looked up again because a change of phase may rebuild the content, which would leave the
    // earlier pointer dangling.
    barre = bandeau()->findChild<QProgressBar*>("bandeauProgression");
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->maximum(), 0);   // runs without end

    // Without a version, the buttons that act on one are disabled.
    service().setBandeau(MajBandeau{MajPhase::proposition, std::nullopt, false, {}, std::nullopt, false});
    ASSERT_NE(boutonBandeau("boutonMettreAJour"), nullptr);
    // Both buttons exist but can't be clicked, since there would be no version to download or to
    // put off.
    EXPECT_FALSE(boutonBandeau("boutonMettreAJour")->isEnabled());
    EXPECT_FALSE(boutonBandeau("boutonPlusTard")->isEnabled());
}

TEST_F(BandeauMajTest, InformationMessageHidesItselfOrIsClosed)
{
    fenetre();
    service().proposer(version("3.2", 45), false);
    // The offer made just before gives the message something to replace; 50 ms keeps the wait for
    // its expiry short.
    service().infoBandeau("Téléchargement annulé.", 50);
    EXPECT_EQ(texteBandeau("bandeauMessage"), "Téléchargement annulé.");
    EXPECT_EQ(boutonBandeau("boutonMettreAJour"), nullptr);   // the message replaced the offer
    // Two waits, because the state is cleared first and the widget may be destroyed a little
    // later.
    ASSERT_TRUE(attendreQue([&] { return !service().bandeau().has_value(); }));
    EXPECT_TRUE(attendreQue([&] { return bandeau() == nullptr; }));

    // An offer made before the time is up stays.
    service().infoBandeau("Serveur injoignable : réessayez avec une connexion.", 80);
    service().proposer(version("3.2", 45), false);
    // Waits well past the 80 ms of the message, so its timer has had time to fire. That timer must
    // not take down the offer that replaced it.
    patienter(200);
    EXPECT_TRUE(phase(MajPhase::proposition));

    // With a minute to run, the disappearance can come only from the click.
    service().infoBandeau("À fermer", 60'000);
    cliquer(bandeau(), "boutonFermer");
    EXPECT_FALSE(service().bandeau().has_value());
}

TEST_F(BandeauMajTest, BannerWaitsForTheFirstScreen)
{
    AppUpdateService::Delais d;
    // Set before the message is posted, so that the retries for it already use the short delay.
    d.reessaiBandeau = 20;
    service().setDelais(d);
    service().infoBandeau("Bonjour", 60'000);
    EXPECT_EQ(bandeau(), nullptr);
    // Long enough for several retries of 20 ms to find no window; the message must survive them
    // and appear once a root navigator exists.
    patienter(100);
    fenetre();
    ASSERT_TRUE(attendreQue([&] { return bandeau() != nullptr; }));
    EXPECT_EQ(texteBandeau("bandeauMessage"), "Bonjour");
}

// ---------------------------------------------------------------------------------------------
// The profile's update section

namespace {
// Opens the section in a real window and reads its labels by name.
class SectionMajTest : public MajTest {
protected:
    MiseAJourSection* ouvrirSection()
    {
        // The section is a child of the window, so it is destroyed with it. Calling this again
        // builds a new window and destroys the previous section.
        QWidget* f = fenetre();
        auto* s = new MiseAJourSection(f);
        s->resize(600, 300);
        s->show();
        return s;
    }
    static QString texte(QWidget* s, const QString& nom)
    {
        // Gives an empty text for a missing label, so an expected empty text doesn't prove that
        // the label exists.
        auto* l = s->findChild<QLabel*>(nom);
        return l ? l->text() : QString();
    }
    static QString ligneEtat(QWidget* s)
    {
        QString t;
        // Several labels may share the name, so the one visible inside the zone is taken. The text
        // is cleared on each pass so that no stale one is returned, and it stays empty if the wait
        // runs out.
        attendreQue([&] {
            auto* zone = s->findChild<QWidget*>("ligneEtat");
            t.clear();
            for (auto* l : zone->findChildren<QLabel*>("ligneEtatTexte"))
                if (l->isVisibleTo(zone)) t = l->text();
            return !t.isEmpty();
        });
        return t;
    }
};
}

TEST_F(SectionMajTest, OpensWithoutCheckingAndChecksByHand)
{
    // A fixed clock makes the footer after the check predictable: 05/03/2025 09:07.
    Horloge::fixer(QDateTime(QDate(2025, 3, 5), QTime(9, 7)));
    MiseAJourSection* s = ouvrirSection();
    EXPECT_EQ(texte(s, "versionInstallee"), "Version installée : 1.0.0 (build 40)");
    EXPECT_EQ(ligneEtat(s), "Appuyez sur « Vérifier » pour interroger le serveur.");
    EXPECT_EQ(texte(s, "piedVerification"), "contrôle automatique en arrière-plan toutes les 6 h avec internet.");
    EXPECT_FALSE(s->findChild<QAbstractButton*>("boutonMettreAJour")->isVisible());
    // Opening the section must not contact the server; the first request comes from the click
    // below.
    EXPECT_TRUE(serveur().requetes().isEmpty());

    cliquer(s, "boutonVerifier");
    // Checked before the event loop runs again: the button is disabled for the duration of the
    // check, which prevents a second one in parallel.
    EXPECT_FALSE(s->findChild<QAbstractButton*>("boutonVerifier")->isEnabled());
    ASSERT_TRUE(attendreQue([&] { return !s->verificationEnCours(); }));
    // Nothing has been published yet, and an answer without a version counts as up to date.
    EXPECT_EQ(ligneEtat(s), "Votre application est à jour.");
    EXPECT_EQ(texte(s, "piedVerification"),
              "Dernière vérification : 05/03/2025 09:07 · contrôle automatique en arrière-plan toutes les 6 h avec internet.");

    auto p = publication(45, "1.1.0", 3'500'000);
    p.date = "2025-03-04";
    p.notes = " Caisse plus rapide ";
    publier(p);
    cliquer(s, "boutonVerifier");
    // Waits for both the new state and the end of the check, because the button can be clicked
    // again only then.
    ASSERT_TRUE(attendreQue([&] { return s->etat() == EtatMaj::disponible && !s->verificationEnCours(); }));
    // The publication date is shown as the server gives it, unlike the last check, which is
    // written day first.
    EXPECT_EQ(ligneEtat(s), "Nouvelle version 1.1.0 (build 45) · 3.3 Mo · 2025-03-04");
    EXPECT_EQ(texte(s, "ligneEtatNotes"), "Caisse plus rapide");
    auto* maj = s->findChild<QAbstractButton*>("boutonMettreAJour");
    EXPECT_TRUE(maj->isVisible());
    EXPECT_EQ(maj->accessibleName(), "Mettre à jour");
    // No banner comes from a check by hand.
    EXPECT_FALSE(service().bandeau().has_value());

    // A stopped server must give its own state, not "up to date". The longer limit leaves time for
    // the connection to fail.
    serveur().arreter();
    cliquer(s, "boutonVerifier");
    ASSERT_TRUE(attendreQue([&] { return s->etat() == EtatMaj::injoignable && !s->verificationEnCours(); }, 30'000));
    EXPECT_EQ(ligneEtat(s), "Serveur injoignable. Vérifiez la connexion internet et réessayez.");
}

TEST_F(SectionMajTest, ReadyPackageIsInstalledFromTheSection)
{
    // The same publication supplies the server's record and the file on disk, so size and digest
    // agree and the file counts as ready.
    const auto p = publication(45, "1.1.0");
    publier(p);
    QDir().mkpath(dossierMaj());
    QFile f(dossierMaj() + "/Norvanta_ZOLT_45.deb");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(p.paquet);
    // Closed explicitly so that the bytes are on disk before the section looks for the file; f
    // itself lives until the end of the test.
    f.close();

    MiseAJourSection* s = ouvrirSection();
    cliquer(s, "boutonVerifier");
    ASSERT_TRUE(attendreQue([&] { return s->etat() == EtatMaj::disponible && !s->verificationEnCours(); }));
    auto* maj = s->findChild<QAbstractButton*>("boutonMettreAJour");
    // The label depends on the file: build 45 is already there, so the button announces an
    // installation and not a download.
    EXPECT_EQ(maj->accessibleName(), "Installer (déjà téléchargée)");
    QTest::mouseClick(maj, Qt::LeftButton);
    QDialog* d = dialogue("DialogueInstallerMaj");
    ASSERT_NE(d, nullptr);
    cliquer(d, "boutonTelechargerInstaller");
    ASSERT_TRUE(attendreQue([&] { return !ouverts.isEmpty(); }));
    EXPECT_EQ(ouverts[0].second, p.paquet);
    // The bytes handed over came from the disk: the server saw no request for the package.
    EXPECT_TRUE(serveur().requetesVers("/zolt/app/paquet.php").isEmpty());
}

TEST_F(SectionMajTest, HistorySheetMarksEachBuildAgainstTheInstalledOne)
{
    // Build 57 becomes the reference before the section opens; the three published builds are one
    // above, one equal and one below it.
    installer("1.9+57");
    // 52,428,800 / 64 = 819,200 bytes, or 0.78 of a megabyte, shown as 0.8 Mo.
    auto beta = publication(58, "2.0", 52'428'800 / 64);
    beta.canal = "beta";
    beta.date = "2025-03-05";
    beta.notes = "Nouveautés";
    publier(beta);
    // An empty package with no date or notes must give an empty detail line, with no size of zero
    // and no stray separators.
    publier(publication(57, "1.9", 0));
    publier(publication(55, "1.8", 0));

    MiseAJourSection* s = ouvrirSection();
    cliquer(s, "boutonHistorique");
    QListWidget* liste = nullptr;
    // Searched from the window because the sheet is not looked for inside the section; it fills
    // its list once the server has answered.
    ASSERT_TRUE(attendreQue([&] { return (liste = s->window()->findChild<QListWidget*>("listeHistorique")) != nullptr; }));
    // An ASSERT, because the loop below reads the items by index.
    ASSERT_EQ(liste->count(), 3);
    struct Attendu { const char* titre; const char* sorte; };
    const Attendu attendus[] = {{"2.0 (build 58) · beta", "nouvelle"}, {"1.9 (build 57) · installée", "installee"}, {"1.8 (build 55)", "ancienne"}};
    for (int i = 0; i < 3; ++i) {
        // Each item keeps its title in UserRole, its detail line in UserRole + 1 and its kind in
        // UserRole + 2, so the test reads data and not painted text.
        EXPECT_EQ(liste->item(i)->data(Qt::UserRole).toString(), attendus[i].titre);
        EXPECT_EQ(liste->item(i)->data(Qt::UserRole + 2).toString(), attendus[i].sorte);
    }
    EXPECT_EQ(liste->item(0)->data(Qt::UserRole + 1).toString(), "2025-03-05 · 0.8 Mo · Nouveautés");
    EXPECT_EQ(liste->item(1)->data(Qt::UserRole + 1).toString(), "");
    EXPECT_EQ(liste->accessibleName(), "Historique des versions");

    // A tap outside the sheet closes it; with the server gone the sheet says so.
    auto* feuille = s->window()->findChild<FeuilleHistoriqueVersions*>();
    QTest::mouseClick(feuille, Qt::LeftButton, {}, QPoint(5, 5));
    // The sheet is destroyed after the click, possibly with a delay. Waiting for it to go keeps
    // the second opening from finding the old one; feuille must not be used after this.
    ASSERT_TRUE(attendreQue([&] { return s->window()->findChild<FeuilleHistoriqueVersions*>() == nullptr; }));
    serveur().arreter();
    cliquer(s, "boutonHistorique");
    ASSERT_TRUE(attendreQue([&] { return s->window()->findChild<QLabel*>("historiqueVide") != nullptr; }, 30'000));
    EXPECT_EQ(s->window()->findChild<QLabel*>("historiqueVide")->text(), "Aucune version publiée (ou serveur injoignable).");
}

TEST_F(SectionMajTest, SectionClosedBeforeTheAnswerDropsIt)
{
    auto lente = demo::Reponse::json({{"status", "ok"}, {"version", QJsonValue()}});
    // The delay keeps the request in flight while the section is deleted below.
    lente.delaiMs = 300;
    serveur().forcer("/zolt/mob/app_update.php", lente);
    MiseAJourSection* s = ouvrirSection();
    cliquer(s, "boutonVerifier");
    delete s;
    // The request belongs to the service, so it completes without the section. Its callback must
    // not touch the deleted widget.
    ASSERT_TRUE(attendreQue([&] { return !service().interrogationEnCours(); }));
    // The service keeps the answer, yet the section opened next must not show it as a state of its
    // own.
    EXPECT_TRUE(service().dernierResultat().has_value());
    // A section opened again starts with no state.
    MiseAJourSection* encore = ouvrirSection();
    EXPECT_EQ(ligneEtat(encore), "Appuyez sur « Vérifier » pour interroger le serveur.");
}
