// The members register: pages of 20, the page bar, "Charger plus", the local search, deletion by
// an administrator, the exchanges with the server, the member sheet and the members' photos.
#include "epargne_credit/feuille_membre.h"
#include "epargne_credit/membres_echanges.h"
#include "epargne_credit/membres_epargne_screen.h"
#include "epargne_credit/photos_membres.h"
#include "outils_epargne.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QCryptographicHash>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {

// Base of all the fixtures below. It adds two branches, a way to fill the register, and helpers
// that open the screen, find its dialogs and stand in for the image picker.
class Membres : public EpargneTest {
protected:
    // The base prepares the database first. The last call makes sure that the image_name column
    // exists, since several tests write it directly in SQL.
    void SetUp() override
    {
        EpargneTest::SetUp();
        bdd().insert("succursal", {{"id_suc", "S1"}, {"nom_succursal", "Agence Centre"}, {"idm", "M1"}});
        bdd().insert("succursal", {{"id_suc", "S2"}, {"nom_succursal", "Agence Nord"}, {"idm", "M1"}});
        membres_echanges::assurerColonneImage();
    }
    // n more live members of the branch, named N001, N002...; their telephones 08100001...
    void peupler(int n, const QString& suc = "S1")
    {
        for (int i = 1; i <= n; ++i)
            bdd().insert("membres_epargne", {{"nom", QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0'))}, {"postnom", "P"}, {"prenom", "Q"},
                                             {"telephone", QStringLiteral("0810%1").arg(i, 4, 10, QLatin1Char('0'))}, {"iu", QStringLiteral("K%1").arg(i)},
                                             {"idm", "M1"}, {"id_suc", suc}, {"status", "0"}, {"type_membre", "Effectif"}});
    }
    // Opens a window of 1366 by 800, kept in f, and returns once the first page is loaded, so that
    // callers may read the cards at once. EXPECT is used because ASSERT cannot leave a function
    // that returns a value.
    MembresEpargneScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new MembresEpargneScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe(); }));
        return e;
    }
    // Returns the names of the buttons shown in the page bar. isHidden is asked rather than
    // isVisible because it tells whether the button itself was hidden, whatever the state of its
    // parents. Buttons without an object name are left out.
    QStringList pagesBoutons(MembresEpargneScreen* e)
    {
        QStringList l;
        for (auto* b : e->findChild<QWidget*>("barrePages")->findChildren<QPushButton*>())
            if (!b->objectName().isEmpty() && !b->isHidden()) l << b->objectName();
        return l;
    }
    // Waits for a visible dialog of that name. If none comes the failure is recorded but the test
    // goes on with a null pointer, which is why several callers assert on the result before using
    // it.
    QDialog* dialogueOuvert(const QString& nom)
    {
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(nom)) != nullptr; })) << nom.toStdString();
        return d;
    }
    // Writes a small image of one plain colour in the test's folder. The extension in the name
    // decides the file format, and the colour lets a test recognise the picture later.
    QString imageTest(const QString& nom, QColor couleur = Qt::red)
    {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(couleur);
        const QString chemin = dossier() + '/' + nom;
        i.save(chemin);
        return chemin;
    }
    // Answers the image channel in place of the platform's picker. Each "choisir" returns the same
    // path until another handler is registered, and an empty path returns an undefined value
    // instead of a text.
    void choisirImage(const QString& chemin)
    {
        Canaux::instance().enregistrer(canal::images, gestionnaireCbor([chemin](const QString& m, const QCborValue&) {
            if (m != QLatin1String("choisir")) return ReponseCanal::echec("methode_inconnue", m);
            return ReponseCanal::succes(chemin.isEmpty() ? QCborValue() : QCborValue(chemin));
        }));
    }
    QStringList photos() { return QDir(Dossiers::donnees() + "/images_membres").entryList(QDir::Files); }
    std::unique_ptr<Fenetre> f;
};

TEST_F(Membres, ThePageBarShowsAtMostFiveNumbersAroundTheCurrentPage)
{
    struct Cas {
        int courante, total;
        QList<int> attendu;
    };
    // The window is the current page with two on each side, cut to what exists: 7 of 10 gives 5 to
    // 9, 1 of 10 stops at 3. A single page shows no number. A current page past the end, 4 of 3,
    // asks for 2 to 6 and keeps 2 and 3.
    for (const auto& c : QList<Cas>{{1, 1, {}}, {1, 2, {1, 2}}, {7, 10, {5, 6, 7, 8, 9}}, {1, 10, {1, 2, 3}}, {10, 10, {8, 9, 10}}, {4, 3, {2, 3}}})
        EXPECT_EQ(MembresEpargneScreen::pagesAffichees(c.courante, c.total), c.attendu) << c.courante << "/" << c.total;
}

TEST_F(Membres, PagesOf20NewestFirstOfTheBranchOnlyAndTheEmptyRegister)
{
    bdd().rawUpdate("UPDATE membres_epargne SET status = '1'");   // the fixture's member leaves
    auto* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "aucunMembre")->isVisibleTo(e));
    EXPECT_TRUE(e->titre()->text().contains("0 enregistrés"));
    EXPECT_TRUE(pagesBoutons(e).isEmpty());
    peupler(20);
    // These three belong to the other branch and must change neither the total of 20 nor the
    // number of pages.
    peupler(3, "S2");
    e->refreshMembres();
    // The reload is started without being awaited, so the condition tests the new total as well: a
    // screen that has not begun loading would also say it is not busy.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->_totalMembres == 20; }));
    EXPECT_EQ(e->_totalPages, 1);
    EXPECT_TRUE(pagesBoutons(e).isEmpty());
    // Twenty members fill one page exactly. The twenty-first is what makes a second page, and with
    // it the page bar, appear.
    peupler(1);
    e->refreshMembres();
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->_totalMembres == 21; }));
    EXPECT_EQ(e->_totalPages, 2);
    // A button that would lead nowhere is not shown: no previous one on the first page, and
    // further down no next one on the last.
    EXPECT_EQ(pagesBoutons(e), (QStringList{"page_1", "page_2", "pageSuivante"}));
    auto* liste = trouver<QListView>(e, "listeMembres");
    ASSERT_EQ(liste->model()->rowCount(), 20);
    EXPECT_TRUE(textesLignes(liste).value(0).startsWith("N001 P Q")) << textesLignes(liste).value(0).toStdString();   // the newest
    EXPECT_TRUE(e->titre()->text().contains("21 enregistrés"));
    cliquer(e, "pageSuivante");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->_currentPage == 2 && liste->model()->rowCount() == 1; }));
    // Twenty-one rows from newest to oldest leave one for page 2: the N001 of the first filling,
    // not the one added last.
    EXPECT_TRUE(textesLignes(liste).value(0).startsWith("N001"));
    EXPECT_EQ(pagesBoutons(e), (QStringList{"pagePrecedente", "page_1", "page_2"}));
    // The captures go to the folder named by ZOLT_CAPTURES when it is set, otherwise to the test's
    // own folder. They are for looking at; no test reads them back.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membres_page2_1366.png"));
    f->fenetre->resize(420, 800);
    f->nav->setGeometry(0, 0, 420, 800);
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membres_page2_420.png"));
}

TEST_F(Membres, LoadMoreAppendsTheNextPageOnceAndTheSearchReadsEveryPage)
{
    // With the fixture's own member this makes 45 live members, hence three pages: 20, 20 and 5.
    peupler(44);
    bdd().insert("membres_epargne", {{"nom", "Parti"}, {"telephone", "0812"}, {"iu", "X12"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}});
    auto* e = ouvrir();
    ASSERT_EQ(e->_totalPages, 3);
    cliquer(e, "chargerPlus");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->_currentPage == 2; })) << e->_currentPage;
    // The pause gives a second load, if the click had started one, the time to show. The page must
    // still be 2 afterwards.
    patienter(50);
    EXPECT_EQ(e->_currentPage, 2);
    QSet<QString> cles;
    for (const auto& m : e->cartesAffichees()) cles.insert(m.value("iu").toString());
    EXPECT_EQ(e->cartesAffichees().size(), 40);
    // The set removes repeated keys. 40 cards and 40 keys together prove that the second page was
    // added to the first without any member shown twice.
    EXPECT_EQ(cles.size(), 40);
    EXPECT_TRUE(pagesBoutons(e).contains("page_2"));
    // "12" in a telephone or a key, on any page; the deleted member is never found.
    cliquer(e, "basculerRecherche");
    // Member 12 answers through both its telephone 08100012 and its key K12, and must come once.
    // X12 contains the text too but has been deleted.
    saisir(e, "rechercheMembres", "12");
    ASSERT_TRUE(attendreQue([e] { return e->cartesAffichees().size() != 40; }));
    QStringList trouves;
    for (const auto& m : e->cartesAffichees()) trouves << m.value("iu").toString();
    trouves.sort();
    EXPECT_EQ(trouves, QStringList{"K12"}) << trouves.join(",").toStdString();
    cliquer(e, "basculerRecherche");
    // Closing the search brings back the two pages already loaded and not just the first one.
    EXPECT_EQ(e->cartesAffichees().size(), 40);
}

TEST_F(Membres, EachKeystrokeFindsWhatSqliteLikeFindsInTheSameOrder)
{
    // Capitals, accents, NULL columns, literal "%" and "_" in the data, another branch and a
    // deleted member: the search held in memory must answer as the table's LIKE does.
    const QList<QVariantMap> lignes{
        {{"nom", "Élodie"}, {"postnom", QVariant()}, {"prenom", "Kasongo"}, {"telephone", "0810001"}, {"numero_piece", "A_1"}, {"iu", "E1"}},
        {{"nom", "élodie"}, {"postnom", "Mbuyi"}, {"prenom", "Ruth"}, {"telephone", QVariant()}, {"numero_piece", "50%"}, {"iu", "E2"}},
        {{"nom", "KASA"}, {"postnom", "wa Ilunga"}, {"prenom", ""}, {"telephone", "+243 81"}, {"numero_piece", QVariant()}, {"iu", "E3"}},
        {{"nom", "Banza"}, {"postnom", "Ab1"}, {"prenom", "Zoé"}, {"telephone", "0990"}, {"numero_piece", "AB-1"}, {"iu", "E4"}},
        {{"nom", "Kasa"}, {"postnom", "Autre"}, {"prenom", "Suc"}, {"iu", "E5"}, {"id_suc", "S2"}},
        {{"nom", "Kasa"}, {"postnom", "Parti"}, {"prenom", "Ancien"}, {"iu", "E6"}, {"status", "1"}},
    };
    // Each row is copied so that it can be completed. The three defaults are added only where the
    // row does not set them, which lets E5 keep its other branch and E6 its deleted status.
    for (QVariantMap l : lignes) {
        for (const auto& [k, v] : {std::pair{"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}})
            if (!l.contains(k)) l.insert(k, v);
        bdd().insert("membres_epargne", l);
    }
    auto* e = ouvrir();
    cliquer(e, "basculerRecherche");
    auto* champ = trouver<QLineEdit>(e, "rechercheMembres");
    auto* liste = trouver<QListView>(e, "listeMembres");
    // The reference answer comes from SQLite itself. One bound value serves the six columns
    // through ?1, a column holding NULL does not match, and a "%" or "_" typed by the user acts as
    // a wildcard.
    const auto attendu = [](const QString& texte) {
        QStringList l;
        for (const auto& r : bdd().rawQuery("SELECT iu FROM membres_epargne WHERE idm = 'M1' AND id_suc = 'S1' AND status = '0' AND (nom LIKE ?1 OR "
                                            "postnom LIKE ?1 OR prenom LIKE ?1 OR telephone LIKE ?1 OR numero_piece LIKE ?1 OR iu LIKE ?1) ORDER BY id DESC",
                                            {"%" + texte + "%"}))
            l << r.value("iu").toString();
        return l;
    };
    const auto trouves = [e] {
        QStringList l;
        for (const auto& m : e->cartesAffichees()) l << m.value("iu").toString();
        return l;
    };
    // The texts cover what a search in memory easily gets wrong. LIKE ignores case for ASCII
    // letters only, so "é" and "É" find different rows. "A%1" must cross other characters, as in
    // "Ab1" and "AB-1", and "_" must match any character. "Ancien" and "Suc" are found only in the
    // deleted member and in the other branch.
    for (const QString& texte : QStringList{"kas", "KASA", "Kasongo", "é", "É", "élo", "lodie", "zo", "zoé", "_", "a_1", "A%1", "%", "50%", "0%1", "+243",
                                            "81", "wa i", "ab1", "b_1", "Ancien", "Suc", "zzz", "e", "1"}) {
        // Typed a letter at a time, so that each keystroke looks only among the previous result.
        saisir(e, "rechercheMembres", texte);
        // The cards are compared right after the typing, without any wait: the search must answer
        // within the keystroke itself.
        const QStringList sql = attendu(texte);
        EXPECT_EQ(trouves(), sql) << texte.toStdString();
        EXPECT_EQ(liste->model()->rowCount(), sql.size()) << texte.toStdString();
        EXPECT_EQ(trouver<QLabel>(e, "aucunMembre")->isVisibleTo(e), sql.isEmpty()) << texte.toStdString();
    }
    // A shorter text after a longer one looks among every member again.
    saisir(e, "rechercheMembres", "kasongo");
    ASSERT_EQ(trouves(), QStringList{"E1"});
    // Four deletions take "kasongo" back to "kas". The previous result holds E1 alone, so a search
    // that narrowed it further would miss the other members whose name contains "kas".
    QTest::keyClick(champ, Qt::Key_Backspace);
    QTest::keyClick(champ, Qt::Key_Backspace);
    QTest::keyClick(champ, Qt::Key_Backspace);
    QTest::keyClick(champ, Qt::Key_Backspace);
    EXPECT_EQ(champ->text(), "kas");
    EXPECT_EQ(trouves(), attendu("kas"));
    // A search card names its row as the actions read it: NULL columns stay null.
    saisir(e, "rechercheMembres", "Élodie");
    // One card and not two: the capital accented letter does not match the "élodie" of E2, because
    // LIKE does not fold the case of accented letters.
    ASSERT_EQ(e->cartesAffichees().size(), 1);
    const QVariantMap carte = e->cartesAffichees().first();
    EXPECT_TRUE(carte.value("postnom").isNull());
    EXPECT_EQ(carte.value("nom"), "Élodie");
    // The apercu value marks a card made by the search, which holds part of the row. Cards loaded
    // as a page do not have it, as the next test checks.
    EXPECT_EQ(carte.value("apercu"), 1);
    // The missing middle name leaves no double blank between the two others.
    EXPECT_TRUE(textesLignes(liste).value(0).startsWith("Élodie Kasongo\n")) << textesLignes(liste).value(0).toStdString();
}

TEST_F(Membres, AMemberChangedDuringASearchIsSearchedAsItNowStands)
{
    prefs().setString("role", "Admin");
    auto* e = ouvrir();
    cliquer(e, "basculerRecherche");
    saisir(e, "rechercheMembres", "kas");
    ASSERT_EQ(e->cartesAffichees().size(), 1);
    // The call is not awaited because it stops at a confirmation dialog, which the next statement
    // answers.
    e->deleteMember(e->cartesAffichees().first());
    cliquer(dialogueOuvert("confirmerSuppressionMembre"), "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Membre supprimé !") && !e->occupe(); }));
    // Added behind the screen's back, then a page load: the next keystroke reads the table again.
    peupler(1);
    attendre(e->refreshMembres());
    saisir(e, "rechercheMembres", "ka");
    // The deleted member matched "ka" and the new one does not. A card here would mean that the
    // search still worked on the members it had read before the deletion.
    EXPECT_TRUE(e->cartesAffichees().isEmpty());
    EXPECT_TRUE(trouver<QLabel>(e, "aucunMembre")->isVisibleTo(e));
    saisir(e, "rechercheMembres", "N001");
    ASSERT_EQ(e->cartesAffichees().size(), 1);
    // Closing the search shows the page again.
    cliquer(e, "basculerRecherche");
    EXPECT_EQ(e->cartesAffichees().size(), 1);
    EXPECT_EQ(e->cartesAffichees().first().value("iu"), "K1");
    // The absence of apercu shows that this is the page's own card and not the one left by the
    // search.
    EXPECT_FALSE(e->cartesAffichees().first().contains("apercu"));
}

TEST_F(Membres, TheRowActionsTheContextMenuAndTheAvatarActOnTheirOwnMember)
{
    peupler(3);
    auto* e = ouvrir();
    auto* liste = trouver<QListView>(e, "listeMembres");
    // Newest first, the rows are N003, N002, N001 and the fixture's member. The row numbers used
    // below rely on this order.
    ASSERT_EQ(liste->model()->rowCount(), 4);
    ASSERT_TRUE(textesLignes(liste).value(0).startsWith("N003 P Q\n"));
    EXPECT_EQ(textesLignes(liste).value(0), "N003 P Q\n • Effectif\n08100003 • K3");
    // These members have no photo, yet the card still gets an icon.
    EXPECT_FALSE(liste->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Nothing chosen: the buttons say so.
    cliquer(e, "modifierMembre");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Choisissez un membre dans la liste."); }));
    // The chosen card's member, kept when the list is filled again.
    liste->setCurrentIndex(liste->model()->index(1, 0));
    // Filling the list again would normally lose the current row. The screen has to put the
    // selection back, or the edit below would open no sheet.
    attendre(e->refreshMembres());
    ASSERT_EQ(liste->currentIndex().row(), 1);
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membres_choisi_1366.png"));
    cliquer(e, "modifierMembre");
    FeuilleMembre* feuille = nullptr;
    ASSERT_TRUE(attendreQue([&] {
        // The search keeps to visible sheets, so that one created but not shown is not taken for
        // the sheet just opened.
        for (auto* x : f->fenetre->findChildren<FeuilleMembre*>())
            if (x->isVisible()) feuille = x;
        return feuille != nullptr;
    }));
    EXPECT_EQ(feuille->membre().value("iu"), "K2");
    feuille->fermer();
    // The context menu of the third card: its three entries, "Photo" opening that member's photo.
    const QRect zone = liste->visualRect(liste->model()->index(2, 0));
    QStringList entrees;
    // The timer is set before the menu is asked for because the emit below has to return with the
    // menu already dealt with: the entries are compared on the very next statement. The lambda
    // therefore runs while the menu is open. It uses locals by reference, and an ASSERT failing
    // inside it leaves the lambda, not the test.
    QTimer::singleShot(0, [&] {
        QMenu* m = nullptr;
        ASSERT_TRUE(attendreQue([&] {
            for (QMenu* x : e->findChildren<QMenu*>())
                if (x->isVisible()) m = x;
            return m != nullptr;
        }));
        for (QAction* a : m->actions()) entrees << a->text();
        for (QAction* a : m->actions())
            if (a->text() == "Photo") a->trigger();
        m->close();
    });
    emit liste->customContextMenuRequested(zone.center());
    EXPECT_EQ(entrees, (QStringList{"Modifier", "Supprimer", "Photo"}));
    QDialog* d = dialogueOuvert("photoMembreDialogue");
    ASSERT_NE(d, nullptr);
    // The title names the member of the third card, although the second card is still the selected
    // one: the menu acts on the row under the pointer.
    EXPECT_EQ(d->findChild<QLabel*>()->text(), "N001 P Q");
    d->close();
    // A tap on the avatar of the first card opens its photo, not its operations.
    const QRect premiere = liste->visualRect(liste->model()->index(0, 0));
    // The avatar sits at the left edge of the card, so half its size from that edge, at mid
    // height, falls in its centre.
    const QPoint avatar(premiere.left() + ModeleMembres::tailleAvatar / 2, premiere.center().y());
    QTest::mouseMove(liste->viewport(), avatar);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, avatar);
    d = dialogueOuvert("photoMembreDialogue");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>()->text(), "N003 P Q");
    // The route is unchanged, so the tap was taken by the avatar and did not also count as a tap
    // on the card.
    EXPECT_EQ(f->route(), "MembresEpargneScreen");
    d->close();
    f->fenetre->resize(420, 800);
    f->nav->setGeometry(0, 0, 420, 800);
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membres_choisi_420.png"));
}

TEST_F(Membres, OnlyTheAdministratorDeletesAndTheMembersPhotoGoesWithIt)
{
    const QString photo = photos_membres::dossier() + "/mado.png";
    QImage(4, 4, QImage::Format_RGB32).save(photo);
    bdd().rawUpdate("UPDATE membres_epargne SET image_name = 'mado.png'");
    // The role is compared letter for letter: "admin" is refused where "Admin" is accepted further
    // down.
    prefs().setString("role", "admin");
    auto* e = ouvrir();
    ASSERT_EQ(e->cartesAffichees().size(), 1);
    // A copy is kept because the same card is used for two attempts, and the list may be filled
    // again in between.
    const QVariantMap mado = e->cartesAffichees().first();
    e->deleteMember(mado);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Seul un administrateur peut supprimer des membres."); }));
    prefs().setString("role", "Admin");
    e->deleteMember(mado);
    QDialog* d = dialogueOuvert("confirmerSuppressionMembre");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->findChild<QLabel*>()->text() == "Êtes-vous sûr de vouloir supprimer \"Mado Kasa\" ?");
    cliquer(d, "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Membre supprimé !"); }));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->cartesAffichees().isEmpty(); }));
    // The row stays in the table with a status of '1'. This is what lets a later upload tell the
    // server about the deletion. The photo file, on the other hand, is really removed.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM membres_epargne WHERE iu = 'MB1' AND status = '1'"), 1);
    EXPECT_FALSE(QFile::exists(photo));
    EXPECT_TRUE(trouver<QLabel>(e, "aucunMembre")->isVisibleTo(e));
}

TEST_F(Membres, OnlineThePagesAreTheServersAndADeletionAddressesTheMemberByKeyAndPostsItAtOnce)
{
    enLigne(true);
    serveur().garderRequetes(50);
    // The server knows a member the device lacks.
    demo::epargne::ajouterLigneEpargne(serveur(), "membres_epargne",
                                       {{"nom", "Serveur"}, {"postnom", "Seul"}, {"iu", "SV1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir();
    // The fixture's member and the one added to the server. The second is not in the local table,
    // so the page can only come from the server.
    ASSERT_EQ(e->_totalMembres, 2);
    const auto req = serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php");
    ASSERT_FALSE(req.isEmpty());
    EXPECT_EQ(req.last().champ("action"), "get_membres");
    EXPECT_EQ(req.last().champ("limit"), "20");
    EXPECT_EQ(req.last().champ("offset"), "0");
    EXPECT_EQ(req.last().champ("id_suc"), "S1");
    QVariantMap serveurSeul;
    for (const auto& m : e->cartesAffichees())
        if (m.value("iu") == "SV1") serveurSeul = m;
    ASSERT_FALSE(serveurSeul.isEmpty());
    // The card is all the device has of this member. To record the deletion, its values must first
    // be copied into the local table.
    e->deleteMember(serveurSeul);
    cliquer(dialogueOuvert("confirmerSuppressionMembre"), "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return e->_totalMembres == 1 && !e->occupe(); }));
    // Copied from the card, then deleted; the server has the deletion.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM membres_epargne WHERE iu = 'SV1' AND status = '1'"), 1);
    const auto envois = serveur().requetesVers("/zolt/mob/sync_membres.php");
    // One request with one member: the deletion is sent alone and at once, without the rest of the
    // branch.
    ASSERT_EQ(envois.size(), 1);
    const QJsonArray a = QJsonDocument::fromJson(envois[0].champ("membres_epargne").toUtf8()).array();
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0]["iu"].toString(), "SV1");
    EXPECT_EQ(a[0]["status"].toString(), "1");
}

// ---- Exchanges ---------------------------------------------------------------------------

class EchangesMembres : public Membres {};

TEST_F(EchangesMembres, TheUploadSendsEveryMemberOfTheBranchDeletedOnesIncludedAndTellsTheCounts)
{
    serveur().garderRequetes(20);
    bdd().insert("membres_epargne", {{"nom", "Parti"}, {"iu", "MB9"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}});
    bdd().insert("membres_epargne", {{"nom", "Ailleurs"}, {"iu", "MB8"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}});
    const auto r = attendre(membres_echanges::envoyer("M1", "S1"));
    EXPECT_TRUE(r.ok);
    // The deleted member is new to the server, while the fixture's member is already known there
    // with the same values. The member of S2 appears in none of the three counts.
    EXPECT_EQ(r.texte, "✅ Synchronisation terminée\n📥 Nouveaux: 1\n✏️ Modifiés: 0\n⏸️ Inchangés: 1") << r.texte.toStdString();
    const auto req = serveur().requetesVers("/zolt/mob/sync_membres.php");
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].champ("idsuc"), "S1");
    const QJsonArray a = QJsonDocument::fromJson(req[0].champ("membres_epargne").toUtf8()).array();
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1]["status"].toString(), "1");
    // The two empty columns travel differently: a missing address is sent as null, a missing photo
    // name as an empty text. The row's local id is not sent, since the key in iu is what the
    // devices share.
    EXPECT_TRUE(a[0]["adresse"].isNull());
    EXPECT_EQ(a[0]["image_name"].toString(), "");
    EXPECT_FALSE(a[0].toObject().contains("id"));
    // A branch with nothing to send posts nothing.
    EXPECT_EQ(attendre(membres_echanges::envoyer("M1", "S7")).texte, "Aucune donnée à synchroniser !");
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_membres.php").size(), 1);
}

TEST_F(EchangesMembres, UploadRefusalsAndServerErrorsAreShownInTheirWords)
{
    struct Cas {
        demo::Reponse reponse;
        QString attendu;
    };
    // An HTTP error shows its code, an error without a message falls back on a general sentence,
    // and an error with one shows it as received. A success without counts gets a plain
    // confirmation instead of the three totals.
    const QList<Cas> cas{{demo::Reponse::brut("panne", "text/plain", 500), "❌ Erreur : Exception: Erreur serveur : 500"},
                         {demo::Reponse::json({{"status", "error"}}), "❌ Erreur : Exception: Erreur de synchronisation"},
                         {demo::Reponse::json({{"status", "error"}, {"message", "Quota"}}), "❌ Erreur : Exception: Quota"},
                         {demo::Reponse::json({{"status", "success"}}), "Membres synchronisés avec succès"}};
    for (const auto& c : cas) {
        // The handler stays registered after this turn of the loop, so it keeps its own copy of
        // the answer.
        const demo::Reponse rep = c.reponse;
        serveur().route("/zolt/mob/sync_membres.php", [rep](const demo::Requete&, demo::ServeurDemo&) { return rep; });
        EXPECT_EQ(attendre(membres_echanges::envoyer("M1", "S1")).texte, c.attendu);
    }
}

TEST_F(EchangesMembres, TheDownloadMergesByKeyAndCountsNewChangedAndUnchangedMembers)
{
    // Every other column is filled with an empty text. The address is left out on purpose: the
    // counts below depend on its absence.
    const auto objet = [](const QString& iu, const QString& suc, const QString& nom) {
        QJsonObject o{{"iu", iu}, {"idm", "M1"}, {"id_suc", suc}, {"nom", nom}, {"status", "0"}};
        for (const char* c : {"postnom", "image_name", "prenom", "civilite", "date_naissance", "telephone", "commune", "ville", "type_membre",
                              "piece_identite", "numero_piece", "date_entree", "sys"})
            o.insert(c, "");
        return o;
    };
    QJsonArray data{objet("MB1", "S1", "Mado"), objet("MB5", "S1", "Neuf"), objet("MB6", "S2", "Nord"), objet("", "S1", "SansCle")};
    // The list is captured by reference, so emptying it later in the test changes what the server
    // answers without another registration.
    serveur().route("/zolt/mob/recuperer_comptes_membres.php", [&data](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"}, {"data", data}});
    });
    auto r = attendre(membres_echanges::recevoir("M1", "S1"));
    // MB5 and MB6 are new and MB1 is known but differs. The fourth object has no key, so it is
    // neither stored nor counted.
    EXPECT_EQ(r.texte, "Membres synchronisés : 2 nouveaux, 1 modifiés, 0 inchangés");
    // The answer has no address: a null address is never equal to it, so the member stays "modified".
    r = attendre(membres_echanges::recevoir("M1", "S1"));
    EXPECT_EQ(r.texte, "Membres synchronisés : 0 nouveaux, 3 modifiés, 0 inchangés");
    // Once the local addresses are empty texts they equal what the answer is read as, and the same
    // three members become unchanged.
    bdd().rawUpdate("UPDATE membres_epargne SET adresse = ''");
    r = attendre(membres_echanges::recevoir("M1", "S1"));
    EXPECT_EQ(r.texte, "Membres synchronisés : 0 nouveaux, 0 modifiés, 3 inchangés");
    // The download was asked for S1, yet a member of S2 present in the answer is stored, and under
    // its own branch.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM membres_epargne WHERE iu = 'MB6' AND id_suc = 'S2'"), 1);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM membres_epargne WHERE nom = 'SansCle'"), 0);
    data = QJsonArray();
    // An empty list is a success with three zeros. It is told apart from an answer in error, which
    // gives "Aucun membre trouvé" at the end of the test.
    EXPECT_EQ(attendre(membres_echanges::recevoir("M1", "S1")).texte, "Membres synchronisés : 0 nouveaux, 0 modifiés, 0 inchangés");
    EXPECT_EQ(attendre(membres_echanges::recevoir("M1", "")).texte, "Erreur : ID utilisateur ou succursale manquant !");
    serveur().route("/zolt/mob/recuperer_comptes_membres.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::brut("x", "text/plain", 503);
    });
    EXPECT_EQ(attendre(membres_echanges::recevoir("M1", "S1")).texte, "Erreur serveur : 503.");
    serveur().route("/zolt/mob/recuperer_comptes_membres.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "error"}});
    });
    EXPECT_EQ(attendre(membres_echanges::recevoir("M1", "S1")).texte, "Aucun membre trouvé");
}

TEST_F(EchangesMembres, WhatOneDeviceUploadsAnotherDownloadsUnchanged)
{
    // The address is set to an empty text first, so the member does not carry a null.
    bdd().rawUpdate("UPDATE membres_epargne SET adresse = '', telephone = '0990'");
    attendre(membres_echanges::envoyer("M1", "S1"));
    // A second device: the member is missing, then received whole.
    bdd().rawUpdate("DELETE FROM membres_epargne");
    EXPECT_EQ(attendre(membres_echanges::recevoir("M1", "S1")).texte, "Membres synchronisés : 1 nouveaux, 0 modifiés, 0 inchangés");
    EXPECT_EQ(bdd().rawQuery("SELECT telephone FROM membres_epargne WHERE iu = 'MB1'").value(0).value("telephone").toString(), "0990");
}

TEST_F(EchangesMembres, TheRegisterMenuRunsTheDownloadAndReloadsThePage)
{
    auto* e = ouvrir();
    demo::epargne::ajouterLigneEpargne(serveur(), "membres_epargne", {{"nom", "Venu"}, {"iu", "V1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    entreeMenu(e, "menuMembres", "importerMembres");
    // The new member comes from the server. The fixture's member counts as modified because its
    // local address is null.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Membres synchronisés : 1 nouveaux, 1 modifiés, 0 inchangés"); }));
    EXPECT_EQ(e->_totalMembres, 2);
}

// ---- The member sheet --------------------------------------------------------------------

class FormulaireMembre : public Membres {
protected:
    // Opens the sheet for a new member and fills what most tests need. Passing false for the last
    // argument leaves out the entry date, which is compulsory, and so produces an incomplete form.
    FeuilleMembre* remplir(MembresEpargneScreen* e, const QString& nom, const QString& postnom, const QString& prenom, bool dateEntree = true)
    {
        FeuilleMembre* s = e->showAddBottomSheet();
        s->champ("nom")->setText(nom);
        s->champ("postnom")->setText(postnom);
        s->champ("prenom")->setText(prenom);
        s->civilite()->setCurrentIndex(1);
        s->typeMembre()->setCurrentIndex(1);
        if (dateEntree) s->setDate("date_entree", QDate(2026, 12, 1));
        return s;
    }
};

TEST_F(FormulaireMembre, ANewMemberGetsItsKeyIsSavedInTheChosenBranchAndPostedAlone)
{
    serveur().garderRequetes(20);
    auto* e = ouvrir();
    FeuilleMembre* s = remplir(e, "Kabila", "", "Jo");
    EXPECT_EQ(s->champ("succursale")->text(), "Agence Centre");
    s->champ("ville")->setText("Kinshasa");
    cliquer(s, "enregistrerMembre");
    // Two messages may follow one another: that of the save, then that of the upload it starts.
    // Either proves that the row was written, so the wait accepts whichever is showing.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Membre ajouté avec succès !") || f->aAffiche("✅ Synchronisation terminée\n📥 Nouveaux: 1\n✏️ Modifiés: 0\n⏸️ Inchangés: 0"); }));
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/sync_membres.php").size() == 1; }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM membres_epargne WHERE nom = 'Kabila'").value(0);
    // The key is the clock on twelve digits, the year on two (261218100000), followed by four
    // drawn digits.
    EXPECT_TRUE(QRegularExpression("^261218100000\\d{4}$").match(l.value("iu").toString()).hasMatch()) << l.value("iu").toString().toStdString();
    EXPECT_EQ(l.value("id_suc").toString(), "S1");
    EXPECT_EQ(l.value("civilite").toString(), "Mme");
    EXPECT_EQ(l.value("date_entree").toString(), "2026-12-01");
    EXPECT_EQ(l.value("sys").toString(), "2026-12-18 10:00:00");
    // Without a photo the column stays NULL, while a name left blank is stored as an empty text.
    EXPECT_TRUE(l.value("image_name").isNull());
    EXPECT_EQ(l.value("postnom").toString(), "");
    const QJsonArray a = QJsonDocument::fromJson(serveur().requetesVers("/zolt/mob/sync_membres.php")[0].champ("membres_epargne").toUtf8()).array();
    // A save posts the new member alone. Sending the whole branch would give two entries here.
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0]["iu"].toString(), l.value("iu").toString());
    EXPECT_TRUE(attendreQue([&] { return !e->occupe() && e->_totalMembres == 2; }));
    EXPECT_TRUE(photos().isEmpty());
    // The town is proposed for the next member of the branch, in any letter case.
    EXPECT_EQ(e->suggestions("ville", "ki"), QStringList{"Kinshasa"});
    // An empty text proposes nothing, rather than every town known.
    EXPECT_TRUE(e->suggestions("ville", "").isEmpty());
}

TEST_F(FormulaireMembre, MissingFieldsAndNamesakesAreRefusedAndNothingIsWritten)
{
    auto* e = ouvrir();
    FeuilleMembre* s = remplir(e, "Kabila", "", "Jo", false);
    cliquer(s, "enregistrerMembre");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez remplir les champs obligatoires !"); }));
    // These are the three names of the fixture's own member. The test for an existing member
    // compares them together and exactly as typed, as the capitals tried further down show.
    s = remplir(e, "Mado", "Kasa", "Lunda");
    cliquer(s, "enregistrerMembre");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Ce membre existe déjà !"); }));
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM membres_epargne"), 1);
    // Another letter case is another member.
    s = remplir(e, "MADO", "Kasa", "Lunda");
    cliquer(s, "enregistrerMembre");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Membre ajouté avec succès !"); }));
    EXPECT_TRUE(attendreQue([&] { return !e->occupe() && scalaire("SELECT COUNT(*) FROM membres_epargne") == 2; }));
    patienter(100);
}

TEST_F(FormulaireMembre, TheKeyIsDrawnTwelveTimesAtMost)
{
    int essais = 0;
    // The function given answers whether a key is already used. Here it always says yes, so each
    // draw is rejected until the limit is reached, and the result is empty instead of a duplicate
    // key.
    EXPECT_FALSE(membres_echanges::genererCle([&](const QString&) { return ++essais > 0; }).has_value());
    EXPECT_EQ(essais, 12);
    essais = 0;
    // The first two draws are declared used and the third free, so the drawing stops there. The
    // key has 12 digits for the clock and 4 drawn, 16 in all.
    const auto cle = membres_echanges::genererCle([&](const QString&) { return ++essais < 3; });
    ASSERT_TRUE(cle.has_value());
    EXPECT_EQ(essais, 3);
    EXPECT_EQ(cle->left(12), "261218100000");
    EXPECT_EQ(cle->size(), 16);
}

TEST_F(FormulaireMembre, TheBirthDatePickerStarts6570DaysBackAndRefusesTheFuture)
{
    auto* e = ouvrir();
    FeuilleMembre* s = e->showAddBottomSheet();
    // From the test's date this is 2008-12-22. The entry date starts on the current day instead.
    EXPECT_EQ(s->dateDepart("date_naissance"), QDate(2026, 12, 18).addDays(-6570));
    EXPECT_EQ(s->dateDepart("date_entree"), QDate(2026, 12, 18));
    // A date outside the accepted range is ignored without a message and leaves the field as it
    // was. Both ends are tried: the day after the year of the clock, and the last day of 1899.
    s->setDate("date_naissance", QDate(2027, 1, 1));
    EXPECT_EQ(s->champ("date_naissance")->text(), "");
    s->setDate("date_naissance", QDate(1899, 12, 31));
    EXPECT_EQ(s->champ("date_naissance")->text(), "");
    s->setDate("date_naissance", QDate(1990, 5, 4));
    EXPECT_EQ(s->champ("date_naissance")->text(), "1990-05-04");
    s->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membre_feuille_1366.png"));
    s->fermer();
}

// A search lists what the cards show; editing one of its cards opens the sheet on the whole row.
TEST_F(FormulaireMembre, AnEditFromASearchShowsTheMembersWholeRow)
{
    bdd().rawUpdate("UPDATE membres_epargne SET id_suc = 'S1', adresse = 'Av. du Fleuve 12', numero_piece = 'CI-778'");
    auto* e = ouvrir();
    attendre(e->searchMembres("Mado"));
    ASSERT_EQ(e->cartesAffichees().size(), 1);
    const QVariantMap carte = e->cartesAffichees().value(0);
    // The card lacks the column, so the address shown below can only have been read again from the
    // table. Saving a sheet filled from the card alone would erase it.
    EXPECT_FALSE(carte.contains("adresse"));
    FeuilleMembre* s = e->showEditBottomSheet(carte);
    EXPECT_EQ(s->champ("adresse")->text(), "Av. du Fleuve 12");
    EXPECT_EQ(s->champ("numero_piece")->text(), "CI-778");
    s->fermer();
}

TEST_F(FormulaireMembre, AnEditMovesAMemberOfAnUnknownBranchHomeAndAPhotoReplacedThereKeepsItsName)
{
    // "Dr" is not among the titles the sheet proposes. Its list then shows no choice, and the save
    // must keep the stored value and not replace it with an empty one.
    bdd().rawUpdate("UPDATE membres_epargne SET id_suc = 'S1', civilite = 'Dr', image_name = 'ancien.png'");
    QImage(4, 4, QImage::Format_RGB32).save(photos_membres::dossier() + "/ancien.png");
    auto* e = ouvrir();
    QVariantMap mado = e->cartesAffichees().value(0);
    // The unknown branch is put into the card handed to the sheet, not into the table. The sheet
    // finds no name for it and shows an empty field, and the save writes S1.
    mado.insert("id_suc", "S9");
    FeuilleMembre* s = e->showEditBottomSheet(mado);
    EXPECT_EQ(s->findChild<QLabel*>("titreFeuilleMembre")->text(), "Modifier: Mado Kasa");
    EXPECT_EQ(s->civilite()->currentIndex(), -1);
    EXPECT_EQ(s->champ("succursale")->text(), "");
    EXPECT_EQ(s->legendePhoto()->text(), "Appuyez pour changer la photo");
    // An edit accepts an emptied name, which the row read below confirms.
    s->champ("nom")->setText("");
    s->setPhotoChoisie(imageTest("nouvelle.bmp", Qt::blue));
    EXPECT_EQ(s->legendePhoto()->text(), "Nouvelle photo sélectionnée");
    cliquer(s, "enregistrerMembre");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Membre modifié avec succès !"); }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM membres_epargne WHERE iu = 'MB1'").value(0);
    EXPECT_EQ(l.value("nom").toString(), "");
    EXPECT_EQ(l.value("civilite").toString(), "Dr");
    EXPECT_EQ(l.value("id_suc").toString(), "S1");
    EXPECT_EQ(l.value("image_name").toString(), "ancien.png");
    // One file under the old name, with the new colour inside: the photo was overwritten in place.
    // The chosen file's own extension, bmp, is not used here, unlike for a new photo.
    EXPECT_EQ(photos(), QStringList{"ancien.png"});
    EXPECT_EQ(QImage(photos_membres::chemin("ancien.png")).pixelColor(0, 0), QColor(Qt::blue));
    attendreQue([e] { return !e->occupe(); });
}

// ---- Photos ------------------------------------------------------------------------------

class PhotosMembres : public Membres {};

TEST_F(PhotosMembres, ANewPhotoIsNamedByTheClockAndSevenDigitsWithItsOwnExtension)
{
    const QString nom = photos_membres::_generateImageFileName("JPG");
    // Fourteen digits of the clock, an underscore, seven digits of which the first is not zero,
    // then the extension in the letter case it was given.
    EXPECT_TRUE(QRegularExpression("^20261218100000_[1-9]\\d{6}\\.JPG$").match(nom).hasMatch()) << nom.toStdString();
    EXPECT_EQ(photos_membres::extensionDe("/tmp/a.b/photo.PnG"), "PnG");
    // A dot in a folder's name does not count. With no extension on the file itself, jpg is
    // assumed.
    EXPECT_EQ(photos_membres::extensionDe("/tmp/a.b/photo"), "jpg");
    // A name that carries a folder yields an empty path, so it cannot point outside the folder of
    // photos.
    EXPECT_TRUE(photos_membres::chemin("../x.png").isEmpty());
    EXPECT_TRUE(photos_membres::chemin("a/x.png").isEmpty());
}

TEST_F(PhotosMembres, ThePhotoDialogOffersDeletionOnlyWithAPhotoAndAChangeLeavesOneFile)
{
    auto* e = ouvrir();
    e->_showPhotoModal(e->cartesAffichees().value(0));
    QDialog* d = dialogueOuvert("photoMembreDialogue");
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->findChild<QPushButton*>("Modifier"), nullptr);
    // There is nothing to delete yet. The same button is expected below, once a photo has been
    // stored.
    EXPECT_EQ(d->findChild<QPushButton*>("Supprimer"), nullptr);
    choisirImage(imageTest("a.png"));
    cliquer(d, "Modifier");
    QDialog* source = dialogueOuvert("sourcePhoto");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->findChild<QPushButton*>("Appareil photo"), nullptr);   // no camera here
    cliquer(source, "Galerie");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Photo mise à jour"); }));
    const QString premier = bdd().rawQuery("SELECT image_name FROM membres_epargne WHERE iu = 'MB1'").value(0).value("image_name").toString();
    EXPECT_EQ(photos(), QStringList{premier});
    // The name of a photo contains the clock, so moving it puts the second photo at another
    // instant than the first.
    Horloge::avancer(1000);
    e->_showPhotoModal(e->cartesAffichees().value(0));
    d = dialogueOuvert("photoMembreDialogue");
    ASSERT_NE(d->findChild<QPushButton*>("Supprimer"), nullptr);
    cliquer(d, "Modifier");
    cliquer(dialogueOuvert("sourcePhoto"), "Galerie");
    // The message of the first change may still be on screen, so the wait watches the stored name
    // and not the text.
    ASSERT_TRUE(attendreQue([&] {
        return bdd().rawQuery("SELECT image_name FROM membres_epargne WHERE iu = 'MB1'").value(0).value("image_name").toString() != premier;
    }));
    const QString second = bdd().rawQuery("SELECT image_name FROM membres_epargne WHERE iu = 'MB1'").value(0).value("image_name").toString();
    // The first file has gone: changing a photo gives it a new name and removes the old file.
    // Editing through the member sheet keeps the name instead.
    EXPECT_EQ(photos(), QStringList{second});
    // The dialog is opened from a card, so the page must have been reloaded with the photo's name
    // before the deletion is tried.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->cartesAffichees().value(0).value("image_name").toString().isEmpty(); }));
    e->_showPhotoModal(e->cartesAffichees().value(0));
    cliquer(dialogueOuvert("photoMembreDialogue"), "Supprimer");
    QDialog* c = dialogueOuvert("confirmerSuppressionPhoto");
    ASSERT_NE(c, nullptr);
    cliquer(c, "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Photo supprimée"); }));
    // Deleting a photo sets the column back to NULL and removes the file, while the member stays.
    EXPECT_TRUE(bdd().rawQuery("SELECT image_name FROM membres_epargne WHERE iu = 'MB1'").value(0).value("image_name").isNull());
    EXPECT_TRUE(photos().isEmpty());
    attendreQue([e] { return !e->occupe(); });
}

TEST_F(PhotosMembres, TheCardsAvatarIsThePhotoAsItsFileNowStandsAfterAPageLoad)
{
    const auto photo = [](QColor couleur) {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(couleur);
        i.save(photos_membres::chemin("mado.png"));
    };
    photo(Qt::red);
    bdd().rawUpdate("UPDATE membres_epargne SET image_name = 'mado.png'");
    auto* e = ouvrir();
    auto* liste = trouver<QListView>(e, "listeMembres");
    // Reads the colour in the middle of the avatar as the model gives it, which tells which
    // version of the file was drawn.
    const auto centre = [&] {
        const QIcon i = liste->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
        return i.pixmap(ModeleMembres::tailleAvatar).toImage().pixelColor(ModeleMembres::tailleAvatar / 2, ModeleMembres::tailleAvatar / 2);
    };
    ASSERT_EQ(liste->model()->rowCount(), 1);
    EXPECT_EQ(centre(), QColor(Qt::red));
    // Replaced under the same name (as the member sheet and the photos import do).
    photo(Qt::blue);
    // The name has not changed, so a picture remembered by name alone would still be red here.
    // Loading the page must look at the file again.
    attendre(e->refreshMembres());
    EXPECT_EQ(centre(), QColor(Qt::blue));
    attendre(e->searchMembres("Mado"));
    ASSERT_EQ(liste->model()->rowCount(), 1);
    EXPECT_EQ(centre(), QColor(Qt::blue));
}

TEST_F(PhotosMembres, APhotoPickedForANewMemberIsStoredUnderItsNewName)
{
    auto* e = ouvrir();
    auto* s = e->showAddBottomSheet();
    s->champ("nom")->setText("Photo");
    s->champ("prenom")->setText("Pierre");
    s->civilite()->setCurrentIndex(0);
    s->typeMembre()->setCurrentIndex(0);
    s->setDate("date_entree", QDate(2026, 12, 2));
    EXPECT_EQ(s->legendePhoto()->text(), "Appuyez pour ajouter une photo");
    // The picker's file is copied, not moved: its extension is kept in the new name and the
    // original is still there at the end.
    s->setPhotoChoisie(imageTest("pris.jpeg"));
    EXPECT_EQ(s->legendePhoto()->text(), "Photo sélectionnée");
    cliquer(s, "enregistrerMembre");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Membre ajouté avec succès !"); }));
    const QString nom = bdd().rawQuery("SELECT image_name FROM membres_epargne WHERE nom = 'Photo'").value(0).value("image_name").toString();
    EXPECT_TRUE(nom.endsWith(".jpeg"));
    EXPECT_EQ(photos(), QStringList{nom});
    EXPECT_TRUE(QFile::exists(dossier() + "/pris.jpeg"));   // the picker's file stays
    attendreQue([e] { return !e->occupe() && e->_totalMembres == 2; });
    patienter(100);
}
}

// ---- Photos with the server ------------------------------------------------------------------

#include "epargne_credit/photos_echanges.h"
#include "services/archive_zip.h"

namespace {

// Adds members with photos to the register's fixture, for the tests that exchange image files with
// the demonstration server.
class PhotosServeur : public Membres {
protected:
    // n members of the branch with a photo each, named p1.png, p2.png...
    void photosMembres(int n)
    {
        for (int i = 1; i <= n; ++i) {
            const QString nom = QStringLiteral("p%1.png").arg(i);
            QImage img(2, 2, QImage::Format_RGB32);
            // The shade follows the index so that the files differ and their digests with them.
            // The test with 201 photos stays below 256, where the colours would begin to repeat.
            img.fill(QColor(i % 256, 0, 0));
            img.save(photos_membres::chemin(nom));
            bdd().insert("membres_epargne", {{"nom", QStringLiteral("P%1").arg(i)}, {"iu", QStringLiteral("PH%1").arg(i)}, {"idm", "M1"}, {"id_suc", "S1"},
                                             {"status", "0"}, {"image_name", nom}});
        }
    }
};

TEST_F(PhotosServeur, ArchivesKeepTheirEntriesAndNamesAreOnlyPlainFileNames)
{
    const QByteArray zip = archive_zip::ecrire({{"a.png", "AAA"}, {"b.jpg", QByteArray(5000, 'b')}});
    const auto entrees = archive_zip::lire(zip);
    ASSERT_EQ(entrees.size(), 2);
    EXPECT_EQ(entrees[1].first, "b.jpg");
    EXPECT_EQ(entrees[1].second.size(), 5000);
    // Bytes that are not an archive raise an exception rather than giving an empty list, so a bad
    // answer is not mistaken for an archive without photos.
    EXPECT_THROW(archive_zip::lire("pas une archive"), std::runtime_error);
    // A name is accepted only if it designates a file in the current folder: no separator, neither
    // of the two special folder names, and not empty.
    for (auto [nom, simple] : QList<QPair<QString, bool>>{{"a.png", true}, {"../a.png", false}, {"d/a.png", false}, {"..", false}, {".", false}, {"", false}})
        EXPECT_EQ(archive_zip::nomSimple(nom), simple) << nom.toStdString();
    QFile f(dossier() + "/h.bin");
    f.open(QIODevice::WriteOnly);
    f.write("abc");
    f.close();
    // This is the published SHA-256 of "abc", in lower-case hexadecimal. The letter case counts,
    // because digests are compared as texts.
    EXPECT_EQ(photos_echanges::_computeFileHash(dossier() + "/h.bin"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(PhotosServeur, ExportedPhotosComeBackOnAnotherDeviceAndOnlyChangedOnesAreDownloaded)
{
    serveur().garderRequetes(20);
    // With no photo named in the table, the result is 0 and no request leaves.
    EXPECT_EQ(attendre(photos_echanges::exportImagesToServer("M1", "S1")), 0);   // no photo yet
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_images_export.php").isEmpty());
    photosMembres(201);
    QFile::remove(photos_membres::chemin("p3.png"));   // named but missing: counted, not sent
    EXPECT_EQ(attendre(photos_echanges::exportImagesToServer("M1", "S1")), 201);
    const auto lots = serveur().requetesVers("/zolt/mob/sync_images_export.php");
    // 201 photos take two requests, so the export crosses the limit between two batches. The
    // result of 201 counts names, the missing p3 included.
    ASSERT_EQ(lots.size(), 2);
    // Another device: the photos are gone, one is kept but differs, one is identical.
    const QByteArray p2 = [] {
        QFile f(photos_membres::chemin("p2.png"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const QString& nom : photos()) QFile::remove(photos_membres::chemin(nom));
    QFile garde(photos_membres::chemin("p2.png"));
    garde.open(QIODevice::WriteOnly);
    garde.write(p2);
    garde.close();
    QFile autre(photos_membres::chemin("p4.png"));
    autre.open(QIODevice::WriteOnly);
    // p4 is present under the right name but with other bytes. A test on the file's existence
    // alone would leave it as it is.
    autre.write("différent");
    autre.close();
    bdd().rawUpdate("UPDATE membres_epargne SET image_name = NULL");
    const auto r = attendre(photos_echanges::importImagesFromServer("M1", "S1"));
    EXPECT_TRUE(r.nomsEcrits);
    // The server holds 201 - 1 photos because p3 was never sent. Taking away p2, already identical
    // here, leaves 199.
    EXPECT_EQ(r.telecharges, 199);   // 200 listed, p2 already here
    const auto demandes = serveur().requetesVers("/zolt/mob/sync_images_download.php");
    ASSERT_EQ(demandes.size(), 1);
    EXPECT_FALSE(demandes[0].champ("images").contains("\"p2.png\""));
    EXPECT_TRUE(demandes[0].champ("images").contains("\"p4.png\""));
    EXPECT_FALSE(QImage(photos_membres::chemin("p4.png")).isNull());   // the differing photo was replaced
    // Names are restored for the 200 listed photos, p2 included although it was not downloaded.
    // The member of p3 stays without one.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM membres_epargne WHERE image_name IS NOT NULL"), 200);
    EXPECT_FALSE(QFile::exists(photos_membres::chemin("p3.png")));
    // Everything up to date: nothing more is downloaded, names are still written.
    bdd().rawUpdate("UPDATE membres_epargne SET image_name = NULL");
    const auto encore = attendre(photos_echanges::importImagesFromServer("M1", "S1"));
    EXPECT_EQ(encore.telecharges, 0);
    // The total is still one: an import with nothing to fetch does not send an empty download
    // request.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_images_download.php").size(), 1);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM membres_epargne WHERE image_name IS NOT NULL"), 200);
}

// The listing's compare: a present photo of the same digest is up to date, a missing or
// differing one is asked for, a name with a folder is never a path; the names land on the
// branch's members only, a later entry of a key winning.
TEST_F(PhotosServeur, TheCompareAsksOnlyForMissingOrChangedPhotosAndNamesLandOnTheBranch)
{
    photosMembres(2);
    // The same key exists in another branch with another photo. It is there to show that the
    // update filters on the branch and not on the key alone.
    bdd().insert("membres_epargne", {{"nom", "Ailleurs"}, {"iu", "PH1"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}, {"image_name", "x.png"}});
    const auto empreinte = [](const QString& nom) { return photos_echanges::_computeFileHash(photos_membres::chemin(nom)); };
    // The entries are, in order: a photo that is identical, one whose digest differs, one absent
    // from the folder, a name with a folder, and a present photo without a digest.
    const QJsonArray liste{QJsonObject{{"iu", "PH1"}, {"image_name", "p1.png"}, {"hash", empreinte("p1.png")}},
                           QJsonObject{{"iu", "PH2"}, {"image_name", "p2.png"}, {"hash", QString(64, QLatin1Char('0'))}},
                           QJsonObject{{"iu", "PH2"}, {"image_name", "p9.png"}, {"hash", empreinte("p2.png")}},
                           QJsonObject{{"iu", "PH3"}, {"image_name", "../p1.png"}, {"hash", empreinte("p1.png")}},
                           QJsonObject{{"iu", "PH4"}, {"image_name", "p1.png"}}};
    const auto c = photos_echanges::_comparerImages(liste);
    // p1 is on the list because of the last entry: with no digest nothing proves the file is
    // current, so it is asked for. The name with a folder is left out.
    EXPECT_EQ(c.aTelecharger, (QStringList{"p2.png", "p9.png", "p1.png"}));
    EXPECT_EQ(c.noms.value("PH2"), "p9.png");
    photos_echanges::_updateLocalImageNames(c.noms, "M1", "S1");
    EXPECT_EQ(bdd().db().scalaire("SELECT image_name FROM membres_epargne WHERE iu = 'PH2'").toString(), "p9.png");
    EXPECT_EQ(bdd().db().scalaire("SELECT image_name FROM membres_epargne WHERE iu = 'PH1' AND id_suc = 'S2'").toString(), "x.png");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM membres_epargne WHERE image_name LIKE '%..%'").toInt(), 0);
}

TEST_F(PhotosServeur, AnUpperCaseDigestNeverMatchesAndARefusedBatchStopsTheExport)
{
    photosMembres(1);
    // The server gives the right digest in capitals. The comparison does not fold the case, so the
    // photo is taken for a changed one and downloaded again.
    serveur().route("/zolt/mob/sync_images_import.php", [](const demo::Requete&, demo::ServeurDemo&) {
        QFile f(photos_membres::chemin("p1.png"));
        f.open(QIODevice::ReadOnly);
        const QString h = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()).toUpper();
        return demo::Reponse::json({{"status", "success"}, {"images", QJsonArray{QJsonObject{{"iu", "PH1"}, {"image_name", "p1.png"}, {"hash", h}}}}});
    });
    serveur().route("/zolt/mob/sync_images_download.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::brut(archive_zip::ecrire({{"p1.png", "neuf"}, {"../evade.png", "x"}}), "application/zip");
    });
    // The archive holds two entries and one is counted: the name that climbs out of the folder is
    // skipped, and the next check finds no file one level up.
    EXPECT_EQ(attendre(photos_echanges::importImagesFromServer("M1", "S1")).telecharges, 1);
    EXPECT_FALSE(QFile::exists(Dossiers::donnees() + "/evade.png"));
    serveur().route("/zolt/mob/sync_images_export.php", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::json({{"status", "error"}}); });
    // A try block is used, not EXPECT_THROW, because the text of the exception matters too.
    // ADD_FAILURE records the failure without throwing, so the handler below does not catch it.
    try {
        attendre(photos_echanges::exportImagesToServer("M1", "S1"));
        ADD_FAILURE() << "l'envoi refusé doit échouer";
    } catch (const std::exception& e) {
        // Batches are numbered from 0, so a refusal of the first one names lot 0.
        EXPECT_EQ(QString::fromUtf8(e.what()), "Erreur lot 0");
    }
}

TEST_F(PhotosServeur, TheRegisterMenuSendsAndFetchesThePhotosAndReloadsItsPage)
{
    serveur().garderRequetes(20);
    photosMembres(2);
    auto* e = ouvrir();
    entreeMenu(e, "menuMembres", "exporterPhotos");
    // The wait asks for both the request and an idle screen, so that the names are not erased
    // while the export is still reading them.
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/sync_images_export.php").size() == 1 && !e->occupe(); }));
    bdd().rawUpdate("UPDATE membres_epargne SET image_name = NULL");
    entreeMenu(e, "menuMembres", "importerPhotos");
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/sync_images_import.php").size() == 1 && !e->occupe(); }));
    // The names were erased from the table before the import, so two cards with a photo prove both
    // that the names were written and that the page was read again. The fixture's own member has
    // none.
    ASSERT_TRUE(attendreQue([&] {
        int n = 0;
        for (const auto& m : e->cartesAffichees()) n += !m.value("image_name").toString().isEmpty();
        return n == 2;
    }));
}
}
