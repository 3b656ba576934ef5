// The cooperative home: the branch's member counts, the day's totals per currency, the error
// view without a session, the menu by role and the logo download.
#include "banque_cooperative/dashboard_coopec_screen.h"
#include "outils_coopec.h"
#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

// Keeps its own window instead of using the shared screen fixture, because its `ouvrir` takes a
// width and returns only after the home's first load.
class AccueilCoopec : public CoopecTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        CoopecTest::TearDown();
    }
    // Each call replaces the window, so a screen pointer from an earlier call must not be used
    // again. The wait is an EXPECT because ASSERT cannot be used in a function that returns a
    // value: a load that never ends is reported, and the case goes on.
    DashboardCoopecScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new DashboardCoopecScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([&] { return !e->chargement(); }));
        return e;
    }
    // Returns the day card's lines as a screen reader gets them, one accessible name per currency,
    // such as "USD 50.00".
    static QStringList lignesJour(QWidget* e)
    {
        QStringList l;
        for (auto* w : e->findChildren<QWidget*>()) {
            // isHidden is true only for a widget hidden explicitly, so a line that is merely
            // scrolled away or under another screen still counts.
            if (!w->objectName().startsWith("jour_") || w->isHidden()) continue;
            l << w->accessibleName();
        }
        return l;
    }
};

// Four members remain of six: Mado from the fixture, B, C and D. The deleted one and the one on S2
// are left out.
TEST_F(AccueilCoopec, MembersAreCountedMenAndWomenApartAndTheDaysTotalsPerCurrency)
{
    membre({{"nom", "B"}, {"tmp", "2"}, {"civilite", "F"}});
    membre({{"nom", "C"}, {"tmp", "3"}, {"civilite", "m"}});
    membre({{"nom", "D"}, {"tmp", "4"}, {"civilite", ""}});
    membre({{"nom", "Caché"}, {"tmp", "5"}, {"civilite", "M"}, {"delete_status", 1}});
    membre({{"nom", "Ailleurs"}, {"tmp", "6"}, {"civilite", "M"}, {"idsuc", "S2"}});
    // The one operation that passes every filter: live, on S1, dated today and a withdrawal. The
    // four rows of 999 below each break one condition, so a filter that stopped working would show
    // in the total.
    operation("T1", 50, "USD", "2026-12-18", "retrait");
    operation("T2", 999, "USD", "2026-12-18", "depot", 1);        // deleted
    operation("T3", 999, "USD", "2026-12-18", "depot", 0, "S2");  // another branch
    operation("T4", 999, "USD", "2026-12-17");                    // another day
    operation("T5", 999, "USD", "2026-12-18", "interet");          // neither deposit nor withdrawal
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "totalMembres")->text(), "4");
    // Only the exact letter "M" counts as a man. The lower-case "m" and the empty value go with
    // the women, hence 1 and 3.
    EXPECT_EQ(trouver<QLabel>(e, "hommes")->text(), "Hommes: 1");
    EXPECT_EQ(trouver<QLabel>(e, "femmes")->text(), "Femmes: 3");
    EXPECT_EQ(trouver<QLabel>(e, "titreJour")->text(), "Opérations du 2026-12-18");
    EXPECT_EQ(lignesJour(e), QStringList{"USD 50.00"});
    EXPECT_EQ(e->entreprise(), "Coop Lumière");
    patienter(50);
    // The picture goes to ZOLT_CAPTURES, or to the test's folder when that is not set. The result
    // of the save is not checked, so a failed capture does not fail the case.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_coopec_1366.png"));
}

// The day's figure is the volume handled, not the balance: a deposit of 100 and a withdrawal of
// 25.5 give 125.50, not 74.50. The narrow width also puts the empty card through a phone-sized
// layout.
TEST_F(AccueilCoopec, WithoutOperationsTheDayCardSaysSoAndDepositsAndWithdrawalsAddUp)
{
    auto* e = ouvrir(420);
    EXPECT_NE(trouverAffiche<QLabel>(e, "aucuneOperation"), nullptr);
    EXPECT_TRUE(lignesJour(e).isEmpty());
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_coopec_420.png"));
    operation("T1", 100, "FC");
    operation("T2", 25.5, "FC", "2026-12-18", "retrait");
    // The rows were inserted behind the open screen's back, so the figures are loaded again by
    // hand.
    e->_chargerChiffres();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(lignesJour(e), QStringList{"FC 125.50"});
}

TEST_F(AccueilCoopec, AMissingSessionShowsTheErrorViewAndRetryReloads)
{
    // Emptied before the screen opens, so that its very first load meets the missing branch.
    prefs().setString("idsuc", "");
    auto* e = ouvrir();
    EXPECT_TRUE(e->enErreur());
    EXPECT_EQ(trouver<QLabel>(e, "texteErreur")->text(), "Erreur: Informations de session manquantes");
    prefs().setString("idsuc", "S1");
    cliquer(e, "reessayer");
    // Both conditions are needed: the end of loading alone would also be true of a second failure.
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && !e->enErreur(); }));
    EXPECT_EQ(trouver<QLabel>(e, "totalMembres")->text(), "1");
}

TEST_F(AccueilCoopec, TheAdministratorEntriesFollowTheRoleWhateverItsCase)
{
    const QStringList admin{"Succursales", "Travailleurs", "Transactions Mobile Money"};
    const QStringList tous{"Produit Epargne", "Profil", "Exporter les opérations", "Rapport de Trésorerie", "Historique", "Fichiers Sauvegardés",
                           "Télécharger logo", "Annonces", "Nous contacter", "Déconnexion"};
    // The role is written before each opening, and every role gets a fresh home, so no menu is
    // carried over from the role before.
    for (const auto& [role, voit] : QList<QPair<QString, bool>>{{"Admin", true}, {"admin", true}, {"ADMIN", true}, {"User", false}}) {
        prefs().setString("role", role);
        auto* e = ouvrir();
        const QStringList menu = e->entreesMenu();
        for (const QString& t : tous) EXPECT_TRUE(menu.contains(t)) << role.toStdString() << " " << t.toStdString();
        for (const QString& t : admin) EXPECT_EQ(menu.contains(t), voit) << role.toStdString() << " " << t.toStdString();
        EXPECT_EQ(menu.first(), "Produit Epargne");
        EXPECT_EQ(menu.last(), "Déconnexion");
    }
}

// Each entry must leave the home underneath, which is why the stack holds two screens and one pop
// comes back to it.
TEST_F(AccueilCoopec, EachMenuEntryOpensItsScreenAboveTheHome)
{
    auto* e = ouvrir();
    // These are the values the menu sends, not always its captions: "Exporter" stands behind
    // "Exporter les opérations" and "Contact" behind "Nous contacter".
    for (const auto& [valeur, ecran] : QList<QPair<QString, QString>>{{"Profil", "ProfileScreen"},
                                                                       {"Exporter", "SyncStatsScreen"},
                                                                       {"Succursales", "SuccursalPage"},
                                                                       {"Travailleurs", "GestionPersonnel"},
                                                                       {"Transactions Mobile Money", "TransactionMobileMoneyScreen"},
                                                                       {"Fichiers Sauvegardés", "MesFichiers"},
                                                                       {"Annonces", "AnnoncesScreen"},
                                                                       {"Contact", "ContactPage"}}) {
        e->_onMenu(valeur);
        // The init-capture copies `ecran` because C++17 does not let a lambda capture a structured
        // binding directly.
        ASSERT_TRUE(attendreQue([&, ecran = ecran] { return f->route() == ecran; })) << valeur.toStdString() << " -> " << f->route().toStdString();
        EXPECT_EQ(f->nav->count(), 2);
        f->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardCoopecScreen"; }));
    }
    // The entries handled by the home itself: the history's dialog, the report's sheet, the logo.
    e->_onMenu("Historique");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("periodeHistorique") != nullptr; }));
    cliquer(dialogue<QDialog>("periodeHistorique"), "annulerPeriode");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("periodeHistorique") == nullptr; }));
    e->_onMenu("Rapport de Trésorerie");
    // The report's sheet is looked up among the window's overlays, not among the dialogs. Its
    // cancel button has the same name as the history's, so each click is given its own container.
    ASSERT_TRUE(attendreQue([&] { return f->superpose<QWidget>("periodeTresorerie") != nullptr; }));
    cliquer(f->superpose<QWidget>("periodeTresorerie"), "annulerPeriode");
    ASSERT_TRUE(attendreQue([&] { return f->superpose<QWidget>("periodeTresorerie") == nullptr; }));
    serveur().garderRequetes(5);
    // This case sets no route for the address: it checks that the request left and that the work
    // ended, not that a file was stored.
    prefs().setString("logo", serveur().url() + "/logos/c.png");
    e->_onMenu("Télécharger");
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/logos/c.png").isEmpty() && !e->travailEnCours(); }));
    // A user who is not an administrator reaches none of the administrator's screens.
    prefs().setString("role", "User");
    // The role changed after the home had loaded, so the home's session is loaded again, and
    // awaited, before the entry is tried.
    attendre(e->_loadEntreprise());
    e->_onMenu("Succursales");
    // Nothing is expected to happen, so there is no condition to wait for: the pause gives a
    // wrongly opened screen time to appear.
    patienter(20);
    EXPECT_EQ(f->route(), "DashboardCoopecScreen");
}

TEST_F(AccueilCoopec, TheMembersCardOpensTheMembersAndProductsReplaceTheHome)
{
    auto* e = ouvrir();
    auto* carte = trouver<QWidget>(e, "carteMembres");
    QTest::mouseClick(carte, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "MembresCoopecScreen"; }));
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardCoopecScreen"; }));
    e->_onMenu("Produit Epargne");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ProduitEpargneCoopecScreen"; }));
    // One screen on the stack shows that the products took the home's place, whereas the members'
    // screen was popped to return to it.
    EXPECT_EQ(f->nav->count(), 1);
}

// The stored name is "logo" plus the address's ending in lower case: a.JPEG gives logo.jpeg. An
// ending such as .webp falls back to logo.png, and the logo stored before under another ending is
// removed.
TEST_F(AccueilCoopec, TheLogoIsStoredUnderTheAddresssEndingAndAnEmptyAddressDoesNothing)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    // Both routes answer with the same PNG bytes and type, so the different file names can only
    // come from the address.
    serveur().route("/logos/a.JPEG", [png](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(png, "image/png"); });
    serveur().route("/logos/b.webp", [png](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(png, "image/png"); });
    const QDir img(dossierDonnees() + "/img");
    auto* e = ouvrir();
    prefs().setString("logo", "");
    attendre(e->checkAndDownloadLogo());
    EXPECT_FALSE(img.exists("logo.png"));
    EXPECT_TRUE(f->messages().isEmpty());
    prefs().setString("logo", serveur().url() + "/logos/a.JPEG");
    attendre(e->checkAndDownloadLogo());
    EXPECT_TRUE(QDir(dossierDonnees() + "/img").exists("logo.jpeg"));
    EXPECT_TRUE(f->aAffiche("Logo mis à jour avec succès"));
    prefs().setString("logo", serveur().url() + "/logos/b.webp");
    attendre(e->checkAndDownloadLogo());
    EXPECT_TRUE(QDir(dossierDonnees() + "/img").exists("logo.png"));
    EXPECT_FALSE(QDir(dossierDonnees() + "/img").exists("logo.jpeg"));
    // The missing file ends in .png like the logo already stored: the failed download must leave
    // that one in place.
    prefs().setString("logo", serveur().url() + "/logos/absent.png");
    attendre(e->checkAndDownloadLogo());
    EXPECT_TRUE(QDir(dossierDonnees() + "/img").exists("logo.png"));
    EXPECT_TRUE(attendreQue([&] {
        for (const QString& m : f->messages())
            if (m.startsWith("Erreur: Échec du téléchargement: ")) return true;
        return false;
    }));
}
}
