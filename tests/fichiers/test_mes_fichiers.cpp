// The saved files list over PDFs written in the test's own reports folder.
#include "components/navigateur.h"
#include "fichiers/ecrans_fichiers.h"
#include "fichiers/fichiers_pdf.h"
#include "fixture.h"
#include "impression/lire_pdf.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>

namespace zolt::test {
namespace test_mes_fichiers {

// Runs the saved files list against real files on disk, first through the listing, size and search
// functions, then through the screen as a user would drive it. ecrire() places files with a chosen
// size and time, ouvrir() pushes the screen and waits for its loading to end, and noms(), carte()
// and texteAffiche() read back what is visible. Files must exist before the screen opens, because
// it reads the folder while loading. Widgets are found by object name, so renaming one in the
// screen breaks these tests.
class MesFichiersTest : public ZoltTest {
protected:
    QString dossier() const { return Dossiers::norvanta(); }
    // Writes a file of that size in the reports folder, modified at that time.
    QString ecrire(const QString& nom, qint64 octets, const QDateTime& modifie, const QString& sousDossier = {})
    {
        const QString d = sousDossier.isEmpty() ? dossier() : dossier() + "/" + sousDossier;
        // mkpath creates the missing parents and succeeds when the folder already exists, so each
        // call can repeat it.
        QDir().mkpath(d);
        QFile f(d + "/" + nom);
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is plain filler and not a PDF: what the list shows comes from the name, the
        // size and the time.
        f.write(QByteArray(octets, 'x'));
        f.close();
        // Closing writes the data and moves the time: the time is set on the written file.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Qt sets a file's time only while the file is open, hence the second opening, read-only
        // so that nothing more is written.
        EXPECT_TRUE(f.setFileTime(modifie, QFileDevice::FileModificationTime));
        f.close();
        // This is the full path, which the sharing and reader tests compare with what the screen
        // passes on.
        return f.fileName();
    }
    static QDateTime jour(int j, int h = 10, int m = 0) { return QDateTime(QDate(2026, 12, j), QTime(h, m)); }
    // The three reports of most cases, plus files that must stay out of the list.
    void dossierType()
    {
        // The three valid files are written out of date order, so the expected order, 3, 2 then 1
        // December, cannot come from the order of creation.
        ecrire("facture_261201.pdf", 512, jour(1));
        ecrire("Rapport_ventes.pdf", 2048, jour(3, 9, 5));
        ecrire("FACTURE_bus_261202.pdf", 0, jour(2));
        // This file and the two after it are newer than the valid ones. If the capital extension,
        // the other file type or the subfolder were let through, they would show at the top of the
        // list.
        ecrire("ancien.PDF", 100, jour(10));
        ecrire("notes.txt", 100, jour(11));
        ecrire("cache.pdf", 100, jour(12), "sous");
    }
    // A plain file where the reports folder belongs: the folder cannot be listed.
    void bloquerDossier()
    {
        // The directory must go first, since a file cannot be opened for writing under a name a
        // directory holds. The parent is then created in case it was not there yet.
        QDir(dossier()).removeRecursively();
        QDir().mkpath(QFileInfo(dossier()).absolutePath());
        QFile bloque(dossier());
        // ASSERT leaves this helper but not the test that called it, so the caller goes on even
        // when the folder could not be blocked.
        ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
        bloque.close();
    }
    MesFichiers* ouvrir(Fenetre& f)
    {
        auto* e = new MesFichiers;
        f.nav->push(e);
        // Loading ends later, through the event loop. Reading the rows without this wait could
        // find an empty list.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    static QStringList noms(MesFichiers* e)
    {
        QStringList r;
        auto* l = trouver<QListWidget>(e, "listeFichiers");
        // A hidden list counts as having no names, so an empty result covers both no rows and a
        // message shown in place of the list.
        if (!l || !l->isVisible()) return r;
        for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
        return r;
    }
    static QWidget* carte(MesFichiers* e, int rang)
    {
        auto* l = trouver<QListWidget>(e, "listeFichiers");
        // The result can be null for a row that exists, because a card is attached to its row only
        // as it comes into view.
        return l && rang < l->count() ? l->itemWidget(l->item(rang)) : nullptr;
    }
    static QString texteAffiche(MesFichiers* e, const QString& nom)
    {
        auto* t = trouver<QLabel>(e, nom);
        // A hidden label reads as empty, so comparing with a text checks that it is on screen as
        // well.
        return t && t->isVisible() ? t->text() : QString();
    }
    void capturer(Fenetre& f, const QString& nom)
    {
        // ZoltTest:: is needed because this class has its own dossier(), the reports folder;
        // without it the pictures would land among the files under test.
        f.fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", ZoltTest::dossier())).filePath(nom));
    }
    // Answers the deletion question with the button of that name.
    void repondre(MesFichiers* e, int rang, const QString& bouton)
    {
        cliquer(carte(e, rang), "boutonSupprimer");
        QMessageBox* q = nullptr;
        // The dialog appears after the click, through the event loop, so it is polled for. The
        // ASSERT protects the use of q below.
        ASSERT_TRUE(attendreQue([&] { return (q = dialogue<QMessageBox>("confirmationSuppression")) != nullptr; }));
        EXPECT_EQ(q->windowTitle(), "Confirmation");
        // The name comes from the row as listed now, so it must be read before the answer, which
        // may change the list.
        EXPECT_EQ(q->text(), "Voulez-vous vraiment supprimer \"" + noms(e).value(rang) + "\" ?");
        cliquer(q, bouton);
        attendreQue([] { return dialogue<QMessageBox>("confirmationSuppression") == nullptr; });
    }
};

TEST_F(MesFichiersTest, ListsOnlyLowerCasePdfsOfTheFolderNewestFirst)
{
    // A missing folder is an ordinary empty list without error, unlike the blocked folder at the
    // end of this test.
    EXPECT_TRUE(listerFichiersPdf(dossier() + "/absent").entrees.isEmpty());
    EXPECT_TRUE(listerFichiersPdf(dossier() + "/absent").erreur.isEmpty());
    dossierType();
    const ListeFichiers r = listerFichiersPdf(dossier());
    EXPECT_TRUE(r.erreur.isEmpty());
    QStringList vus;
    for (const auto& e : r.entrees) vus << e.nom();
    EXPECT_EQ(vus, QStringList({"Rapport_ventes.pdf", "FACTURE_bus_261202.pdf", "facture_261201.pdf"}));
    // value(0) gives a default entry when the list is empty, so a failure is reported without an
    // out-of-range access.
    EXPECT_EQ(r.entrees.value(0).taille, 2048);
    // A reports "folder" that is a file cannot be listed: the failure is said, not hidden.
    bloquerDossier();
    EXPECT_TRUE(listerFichiersPdf(dossier()).erreur.startsWith("impossible de lire le dossier"));
}

TEST_F(MesFichiersTest, SizesAndSearchFollowTheirRules)
{
    // The unit stays KB at any size: 1048576 / 1024 gives "1024.00 KB". 1000 / 1024 = 0.9766 shows
    // that the division is by 1024 and that the result is rounded.
    const struct {
        qint64 octets;
        const char* attendu;
    } tailles[] = {{0, "0.00 KB"}, {512, "0.50 KB"}, {1536, "1.50 KB"}, {1048576, "1024.00 KB"}, {1000, "0.98 KB"}};
    for (const auto& t : tailles) EXPECT_EQ(tailleEnKo(t.octets), t.attendu) << t.octets;

    const QList<EntreeFichier> toutes{{"/x/facture_1.pdf", {}, 0}, {"/x/Rapport.pdf", {}, 0}, {"/x/FACTURE_2.pdf", {}, 0}};
    const auto filtre = [&](const QString& texte) {
        QStringList r;
        for (const auto& e : filtrerFichiers(toutes, texte)) r << e.nom();
        return r;
    };
    // An empty search keeps all the entries in their given order.
    EXPECT_EQ(filtre(""), QStringList({"facture_1.pdf", "Rapport.pdf", "FACTURE_2.pdf"}));
    // Case is ignored on both sides: capital letters find the lower-case name, and "rapport" below
    // finds "Rapport.pdf".
    EXPECT_EQ(filtre("FACT"), QStringList({"facture_1.pdf", "FACTURE_2.pdf"}));
    EXPECT_EQ(filtre("rapport"), QStringList({"Rapport.pdf"}));
    // The folder's own name is not searched: only the last component of the path.
    EXPECT_TRUE(filtre("x/").isEmpty());
}

TEST_F(MesFichiersTest, ScreenShowsCardsSearchesAndSaysWhenNothingMatches)
{
    dossierType();
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    EXPECT_EQ(e->titre()->text(), "Fichiers Sauvegardés");
    EXPECT_EQ(trouver<QLineEdit>(e, "rechercheFichier")->placeholderText(), "Rechercher un fichier...");
    // ASSERT, because the next checks take cards 0 to 2 and would follow a null pointer if rows
    // were lacking.
    ASSERT_EQ(noms(e), QStringList({"Rapport_ventes.pdf", "FACTURE_bus_261202.pdf", "facture_261201.pdf"}));
    EXPECT_EQ(trouver<QLabel>(carte(e, 0), "dateFichier")->text(), "03/12/2026 09:05");
    EXPECT_EQ(trouver<QLabel>(carte(e, 0), "tailleFichier")->text(), "2.00 KB");
    EXPECT_EQ(trouver<QLabel>(carte(e, 1), "tailleFichier")->text(), "0.00 KB");
    EXPECT_EQ(trouver<QLabel>(carte(e, 2), "tailleFichier")->text(), "0.50 KB");
    capturer(f, "mes_fichiers_1366.png");

    saisir(e, "rechercheFichier", "FACT");
    EXPECT_EQ(noms(e), QStringList({"FACTURE_bus_261202.pdf", "facture_261201.pdf"}));
    saisir(e, "rechercheFichier", "zzz");
    EXPECT_TRUE(noms(e).isEmpty());
    // The message repeats the typed text, which sets a search without match apart from a folder
    // without PDFs.
    EXPECT_EQ(texteAffiche(e, "aucunFichier"), "Aucun résultat pour \"zzz\"");
    saisir(e, "rechercheFichier", "");
    EXPECT_EQ(noms(e).size(), 3);
}

TEST_F(MesFichiersTest, NarrowWindowKeepsTheNameTheDetailsAndBothButtonsApart)
{
    ecrire("facture_bus_location_entreprise_tres_long_nom_de_fichier_261201.pdf", 512, jour(1));
    Fenetre f(360, 740);
    auto* e = ouvrir(f);
    QWidget* c = carte(e, 0);
    ASSERT_NE(c, nullptr);
    // Positions and widths mean something only once the card has been laid out, so the geometry
    // checks wait until it is visible.
    ASSERT_TRUE(attendreQue([c] { return c->isVisible(); }));
    auto* nom = trouver<QLabel>(c, "nomFichier");
    auto* partager = trouver<QWidget>(c, "boutonPartager");
    auto* supprimer = trouver<QWidget>(c, "boutonSupprimer");
    EXPECT_GT(nom->width(), 60);
    // The time and the size are read whole; only the name is cut.
    for (const char* detail : {"dateFichier", "tailleFichier"}) {
        auto* l = trouver<QLabel>(c, detail);
        // A label at least as wide as its size hint shows its whole text. The name label has no
        // such check, only a minimum of 60 pixels.
        EXPECT_GE(l->width(), l->sizeHint().width()) << detail;
    }
    // Name, share button and delete button must follow each other from left to right inside the
    // card, and the card must fit the viewport so that no part is cut off.
    EXPECT_LE(nom->geometry().right(), partager->geometry().left());
    EXPECT_LE(partager->geometry().right(), supprimer->geometry().left());
    EXPECT_LE(supprimer->geometry().right(), c->width());
    EXPECT_LE(c->width(), trouver<QListWidget>(e, "listeFichiers")->viewport()->width());
    capturer(f, "mes_fichiers_360.png");
}

TEST_F(MesFichiersTest, ScrollingShowsACardForEveryRowThatComesIntoView)
{
    // The number is also the size in bytes and the minute of the time. rapport_39 is thus the
    // newest and first, and rapport_00, empty, is the last of the forty.
    for (int i = 0; i < 40; ++i) ecrire(QString("rapport_%1.pdf").arg(i, 2, 10, QChar('0')), i, jour(1, 8, i));
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    auto* liste = trouver<QListWidget>(e, "listeFichiers");
    ASSERT_EQ(liste->count(), 40);
    liste->verticalScrollBar()->setValue(liste->verticalScrollBar()->maximum());
    QListWidgetItem* dernier = liste->item(39);
    // The last card does not exist right after the scroll; it is created when the event loop runs.
    ASSERT_TRUE(attendreQue([&] { return liste->itemWidget(dernier) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(liste->itemWidget(dernier), "nomFichier")->text(), "rapport_00.pdf");
    EXPECT_EQ(trouver<QLabel>(liste->itemWidget(dernier), "tailleFichier")->text(), "0.00 KB");
    // Searching rebuilds the rows: the first match has its card at once.
    saisir(e, "rechercheFichier", "_39");
    ASSERT_EQ(noms(e), QStringList({"rapport_39.pdf"}));
    ASSERT_NE(carte(e, 0), nullptr);
    // 39 / 1024 = 0.038, shown as 0.04.
    EXPECT_EQ(trouver<QLabel>(carte(e, 0), "tailleFichier")->text(), "0.04 KB");
}

TEST_F(MesFichiersTest, MissingFolderAndUnreadableFolderShowTheirTexts)
{
    {
        // This window is closed at the end of the block, so the folder is blocked with no screen
        // open on it and the next window loads afresh.
        Fenetre f;
        auto* e = ouvrir(f);
        EXPECT_EQ(texteAffiche(e, "aucunFichier"), "Aucun fichier PDF trouvé");
    }
    bloquerDossier();
    Fenetre f(360, 740);
    auto* e = ouvrir(f);
    const QString erreur = texteAffiche(e, "erreurFichiers");
    // The screen puts "Erreur: " before the text that listerFichiersPdf returned.
    EXPECT_TRUE(erreur.startsWith("Erreur: impossible de lire le dossier")) << erreur.toStdString();
    // Typing does not hide the failure.
    saisir(e, "rechercheFichier", "a");
    EXPECT_EQ(texteAffiche(e, "erreurFichiers"), erreur);
    capturer(f, "mes_fichiers_erreur_360.png");
}

TEST_F(MesFichiersTest, DeletesOnlyAfterYesThenListsEveryRemainingFile)
{
    dossierType();
    Fenetre f;
    auto* e = ouvrir(f);
    saisir(e, "rechercheFichier", "fact");
    ASSERT_EQ(noms(e), QStringList({"FACTURE_bus_261202.pdf", "facture_261201.pdf"}));

    // Row numbers follow the filtered list: row 1 is facture_261201.pdf here, but would be
    // FACTURE_bus_261202.pdf without the search.
    repondre(e, 1, "boutonAnnuler");
    EXPECT_TRUE(QFile::exists(dossier() + "/facture_261201.pdf"));
    EXPECT_EQ(noms(e).size(), 2);

    repondre(e, 1, "boutonConfirmerSuppression");
    // The count alone proves nothing, since two rows were shown before the deletion too. The file
    // must be gone and the reload finished before the names are compared.
    ASSERT_TRUE(attendreQue([&] { return !QFile::exists(dossier() + "/facture_261201.pdf") && !e->chargement() && noms(e).size() == 2; }));
    EXPECT_TRUE(f.aAffiche("Fichier \"facture_261201.pdf\" supprimé"));
    // The reload shows every remaining file although the search still holds text.
    EXPECT_EQ(noms(e), QStringList({"Rapport_ventes.pdf", "FACTURE_bus_261202.pdf"}));
    EXPECT_EQ(trouver<QLineEdit>(e, "rechercheFichier")->text(), "fact");
    // The files the list leaves out were not touched.
    EXPECT_TRUE(QFile::exists(dossier() + "/ancien.PDF"));
    EXPECT_TRUE(QFile::exists(dossier() + "/sous/cache.pdf"));
}

TEST_F(MesFichiersTest, SharesOneFileOrSaysWhySharingFailed)
{
    const QString chemin = ecrire("facture_261201.pdf", 512, jour(1));
    Fenetre f;
    auto* e = ouvrir(f);
    cliquer(carte(e, 0), "boutonPartager");
    // No sharing handler is registered yet, so the first click must end in a message, and the list
    // must stay as it was.
    ASSERT_EQ(f.messages().size(), 1);
    EXPECT_TRUE(f.messages().first().startsWith("Erreur lors du partage: ")) << f.messages().first().toStdString();
    EXPECT_EQ(noms(e), QStringList({"facture_261201.pdf"}));

    QCborValue partage;
    // From here a handler answers the channel with success and keeps the request, so the second
    // click shows exactly what the screen sends.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    cliquer(carte(e, 0), "boutonPartager");
    // Even a single file travels in an array, with its full path, while the text beside it gives
    // the bare name.
    EXPECT_EQ(partage[QStringLiteral("fichiers")].toArray(), QCborArray({chemin}));
    EXPECT_EQ(partage[QStringLiteral("texte")].toString(), "Partage du fichier facture_261201.pdf");
}

TEST_F(MesFichiersTest, TappingACardOpensTheReaderAndBackReturnsToTheList)
{
    const QString chemin = ecrire("facture_261201.pdf", 10, jour(1));
    Fenetre f;
    auto* e = ouvrir(f);
    QWidget* c = carte(e, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(attendreQue([c] { return c->isVisible(); }));
    // The click lands near the left edge at mid-height, away from the share and delete buttons on
    // the right, which have actions of their own.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(20, c->height() / 2));
    ASSERT_TRUE(attendreQue([&] { return f.route() == "LirePDF"; }));
    auto* lecteur = qobject_cast<LirePDF*>(f.courant());
    ASSERT_NE(lecteur, nullptr);
    // The reader was given this file: its title names it and keeps the path as its tip.
    bool titre = false;
    // The reader has several labels, so the loop looks for one that carries both the name and the
    // path.
    for (auto* l : lecteur->findChildren<QLabel*>()) titre = titre || (l->text() == "facture_261201.pdf" && l->toolTip() == chemin);
    EXPECT_TRUE(titre);
    // The reader is left only after its own loading has ended, so the return to the list is tested
    // from a settled screen.
    ASSERT_TRUE(attendreQue([&] { return !lecteur->chargement(); }));
    f.nav->pop();
    // Comparing pointers shows that going back returns to the same screen object and not to a new
    // one.
    ASSERT_TRUE(attendreQue([&] { return f.courant() == e; }));
    EXPECT_EQ(noms(e), QStringList({"facture_261201.pdf"}));
}
}
}
