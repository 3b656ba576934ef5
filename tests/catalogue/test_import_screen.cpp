// The product import screen: file choice and preview pages, the template saved, the import's
// progress and its summary, locally and online.
#include "capture_console.h"
#include "catalogue/import_produits_screen.h"
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "services/ecriture_par_lots.h"
#include "verif_icones.h"
#include <QCborMap>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// The tests drive the real screen through its buttons and fake only the file dialogs: a click on
// "choisirFichier" or "modele" reaches the handler set in SetUp, which answers with whatever path
// the test has stored in the fields below. Loading and importing finish later, so each result has
// to be awaited before it is checked.
class EcranImport : public AvecBranche {
protected:
    std::unique_ptr<Fenetre> f;
    // Answer to the "ouvrir" request. An empty string plays the part of a cancelled dialog.
    QString fichierChoisi;
    // Answer to any request other than "ouvrir", in these tests the path under which the template
    // is to be saved.
    QString cheminEnregistre;
    // Arguments of the latest such request; each new one overwrites them.
    QCborMap argumentsEnregistrer;

    void SetUp() override
    {
        AvecBranche::SetUp();
        // The default currency, quoted by the summaries as « FC » for the rows that name none.
        prefs().setString("devise", "FC");
        // The handler captures this and reads the fields when it is called, not when it is
        // registered, so a test can change the answer between two clicks.
        Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([this](const QString& m, const QCborValue& a) {
            if (m == "ouvrir") return ReponseCanal::succes(fichierChoisi);
            argumentsEnregistrer = a.toMap();
            return ReponseCanal::succes(cheminEnregistre);
        }));
    }
    void TearDown() override
    {
        // The window goes first, so that no screen is left alive while the base class takes down
        // what it was using.
        f.reset();
        ZoltTest::TearDown();
    }
    // Builds a new window of the given width and pushes the screen on its navigation. Calling it
    // again in the same test replaces f and destroys the previous window, so work with the newly
    // returned pointer.
    ImportProduitsScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = creerEcranDisponible("ImportProduitsScreen");
        auto* ecran = qobject_cast<ImportProduitsScreen*>(e);
        EXPECT_NE(ecran, nullptr) << "l'écran est inscrit sous son nom";
        f->nav->push(e);
        return ecran;
    }
    // Writes a semicolon-separated sheet and returns its path. Odd rows are in USD and even rows
    // leave the currency blank, so n rows hold n / 2, rounded down, without currency: 325 for 650,
    // 75 for 150, 1 for 3. The summaries' counts rest on this. With 0 rows only the titles are
    // written; with titre false only the products are.
    QString csv(const QString& nom, int lignes, bool titre = true)
    {
        QByteArray t = titre ? "Produit;Prix d'Achat;Prix de Vente;Qté;Catégorie;Stock minimum;Date expiration;Nature;Code barre;Devise\n" : "";
        // The row number serves as both name and quantity, which lets a preview line be matched to
        // its row. Expiry date, nature and barcode stay empty: row 2 reads "Article
        // 2;100;150;2;Divers;2;;;;".
        for (int i = 1; i <= lignes; ++i) t += QStringLiteral("Article %1;100;150;%1;Divers;2;;;;%2\n").arg(i).arg(i % 2 ? "USD" : "").toUtf8();
        const QString chemin = dossier() + "/" + nom;
        QFile fichier(chemin);
        fichier.open(QIODevice::WriteOnly);
        fichier.write(t);
        return chemin;
    }
    // The path must be stored before the click, since the click is what makes the handler read it.
    // This returns without waiting for the rows; callers wait on lignes().
    void charger(ImportProduitsScreen* e, const QString& chemin)
    {
        fichierChoisi = chemin;
        cliquer(e, "choisirFichier");
    }
    // Reads the page on display only. The number comes from the item's data and counts through the
    // whole file, so the third page starts at "41 Article 41", not at 1.
    QStringList apercu(ImportProduitsScreen* e)
    {
        QStringList r;
        auto* l = trouver<QListWidget>(e, "apercu");
        for (int i = 0; i < l->count(); ++i) r << l->item(i)->data(Qt::UserRole + 1).toString() + " " + l->item(i)->text();
        return r;
    }
    // The summary's texts, in order, once it shows; closes it with "OK".
    QStringList resume(const QString& photoDialogue = {})
    {
        QDialog* d = nullptr;
        // The lambda keeps the dialog it finds in d. The long limit leaves time for the whole
        // import, which runs between the click and this dialog.
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resumeImport")) != nullptr; }, 20000));
        // EXPECT_TRUE records a failure but carries on, so a dialog that never came must be
        // handled here before d is used.
        if (!d) return {};
        const BilanIcones icones = bilanIcones(d);
        EXPECT_GE(icones.vues, 3);
        EXPECT_EQ(icones.defauts, QStringList());
        if (!photoDialogue.isEmpty()) photo(d, photoDialogue, false);
        QStringList textes;
        // Labels without text are skipped, so the returned list holds only what can be read, and
        // tests can compare it whole: an extra or missing sentence fails.
        for (auto* l : d->findChildren<QLabel*>())
            if (!l->text().isEmpty()) textes << l->text();
        cliquer(d, "ok");
        // Waits until the dialog is really gone; otherwise a second import in the same test could
        // pick up the first one's summary.
        attendreQue([] { return dialogue<QDialog>("resumeImport") == nullptr; });
        return textes;
    }
    // Saves a picture in the folder named by ZOLT_CAPTURES, or in the test's own folder when that
    // is not set. With fenetre false only the given widget is taken, as for the summary dialog.
    // Pending events are handled first so that the picture shows the current layout.
    void photo(QWidget* e, const QString& nom, bool fenetre = true)
    {
        QCoreApplication::processEvents();
        (fenetre ? e->window() : e)->grab().save(QStringLiteral("%1/%2.png").arg(qEnvironmentVariable("ZOLT_CAPTURES", dossier()), nom));
    }
};
}

TEST_F(EcranImport, ALoadedFileIsPreviewedByPagesOfTwenty)
{
    auto* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "apercuVide")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "apercuVide")->text(), "Choisissez un fichier Excel/CSV.");
    EXPECT_FALSE(trouver<QPushButton>(e, "importer")->isVisible());
    // 45 rows make pages of 20, 20 and 5, so the last page is a partial one.
    charger(e, csv("stock.csv", 45));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 45; }));
    EXPECT_EQ(trouver<QLabel>(e, "fichierCharge")->text(), "Fichier : stock.csv — 45 produit(s) détecté(s)");
    EXPECT_EQ(trouver<QPushButton>(e, "importer")->text(), "Importer 45 produit(s)");
    EXPECT_EQ(apercu(e).size(), 20);
    // Item 1 is Article 2, an even row and so one without currency; item 0 is Article 1, in USD.
    // Together they show the detail line with and without its last part.
    auto* sous = trouver<QListWidget>(e, "apercu")->item(1);
    EXPECT_EQ(sous->data(Qt::UserRole + 2).toString(), "PA 100 • PV 150 • Qté 2 • Divers • Produit") << "sans devise, pas de devise affichée";
    EXPECT_EQ(trouver<QListWidget>(e, "apercu")->item(0)->data(Qt::UserRole + 2).toString(), "PA 100 • PV 150 • Qté 1 • Divers • Produit • USD");
    EXPECT_FALSE(trouver<QToolButton>(e, "pagePrecedente")->isEnabled());
    EXPECT_EQ(trouver<QLabel>(e, "numeroPage")->text(), "Page 1 / 3");
    photo(e, "import_apercu_1366");
    cliquer(e, "pageSuivante");
    cliquer(e, "pageSuivante");
    EXPECT_EQ(trouver<QLabel>(e, "numeroPage")->text(), "Page 3 / 3");
    EXPECT_EQ(apercu(e), QStringList({"41 Article 41", "42 Article 42", "43 Article 43", "44 Article 44", "45 Article 45"}));
    EXPECT_FALSE(trouver<QToolButton>(e, "pageSuivante")->isEnabled());
    EXPECT_TRUE(trouver<QToolButton>(e, "pagePrecedente")->isEnabled());
    const BilanIcones icones = bilanIcones(e);
    EXPECT_GE(icones.vues, 5);
    EXPECT_EQ(icones.defauts, QStringList());

    // Twenty rows or fewer: no pager; a new file replaces the rows and shows its first page.
    charger(e, csv("court.csv", 20, false));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 20; }));
    // page() counts from 0 while the label counts from 1. The screen was on "Page 3 / 3", so 0
    // here shows that loading went back to the start.
    EXPECT_EQ(e->page(), 0);
    // isVisibleTo asks whether the label would show if the screen did, so the answer does not
    // depend on the state of the window around it.
    EXPECT_FALSE(trouver<QWidget>(e, "numeroPage")->isVisibleTo(e));
}

TEST_F(EcranImport, FilesThatGiveNoRowsLeaveTheLoadedRows)
{
    auto* e = ouvrir(400);
    charger(e, csv("bon.csv", 3));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 3; }));
    photo(e, "import_apercu_400");
    const QString xls = dossier() + "/ancien.xls";
    // The temporary QFile creates an empty file and closes it at the end of the statement. No real
    // workbook is needed to obtain the message about the .xls format.
    QFile(xls).open(QIODevice::WriteOnly);
    QFile casse(dossier() + "/casse.xlsx");
    casse.open(QIODevice::WriteOnly);
    // The first four bytes are the signature of a zip archive, which an .xlsx file is; what
    // follows is not one. The file therefore starts like a workbook and fails when it is opened as
    // an archive.
    casse.write("PK\x03\x04 pas une archive");
    // Closing writes the buffered bytes out before the screen reads the file.
    casse.close();
    struct Cas { QString chemin; QString message; };
    const Cas cas[] = {
        {csv("titres.csv", 0), "Aucun produit exploitable dans le fichier."},
        {xls, "Le format .xls (Excel 97-2003) n'est pas supporté. Veuillez enregistrer le fichier au format .xlsx ou .csv."},
        {casse.fileName(), "Erreur lecture : Fichier Excel endommagé ou qui n'est pas un classeur .xlsx."},
        {dossier() + "/absent.csv", "Erreur lecture : impossible d'ouvrir le fichier (No such file or directory)"},
    };
    // The cases run on one screen, one after the other, so the three rows of bon.csv must outlast
    // every failure, not just the first.
    for (const Cas& c : cas) {
        charger(e, c.chemin);
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << c.message.toStdString() << " / " << f->messages().join(" | ").toStdString();
        EXPECT_EQ(e->lignes().size(), 3);
    }
    // A cancelled choice changes nothing.
    charger(e, "");
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
    // unwanted load the time to show itself.
    QTest::qWait(100);
    EXPECT_EQ(trouver<QLabel>(e, "fichierCharge")->text(), "Fichier : bon.csv — 3 produit(s) détecté(s)");
}

TEST_F(EcranImport, TheTemplateIsSavedAsAnXlsxWorkbook)
{
    auto* e = ouvrir();
    struct Cas { QString saisi; QString ecrit; };
    // The extension is added when missing and recognised whatever its case: "modele" becomes
    // "modele.xlsx", while "MODELE.XLSX" is kept and does not become "MODELE.XLSX.xlsx".
    const Cas cas[] = {{dossier() + "/modele", dossier() + "/modele.xlsx"}, {dossier() + "/MODELE.XLSX", dossier() + "/MODELE.XLSX"}};
    for (const Cas& c : cas) {
        cheminEnregistre = c.saisi;
        cliquer(e, "modele");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Modèle enregistré : " + c.ecrit); }));
        // Reads the written file back through the spreadsheet reader, so the check covers the
        // workbook's content and not only the message.
        EXPECT_EQ(attendre(SpreadsheetReader::readRows(c.ecrit)), ProduitsExcelService::modeleRows());
    }
    EXPECT_EQ(argumentsEnregistrer.value(QStringLiteral("nom")).toString(), "modele_produits.xlsx");
    EXPECT_EQ(argumentsEnregistrer.value(QStringLiteral("filtre")).toString(), "Excel (*.xlsx)");
    // The folder "absent" does not exist, so the write fails. Only the start of the message is
    // checked below, leaving the cause's wording free.
    cheminEnregistre = dossier() + "/absent/modele.xlsx";
    cliquer(e, "modele");
    EXPECT_TRUE(attendreQue([&] {
        for (const auto& m : f->messages())
            if (m.startsWith("Erreur modèle : ")) return true;
        return false;
    }));
}

TEST_F(EcranImport, ALocalImportShowsItsProgressThenItsSummary)
{
    prefs().setString("id", "U1");
    auto* e = ouvrir();
    charger(e, csv("stock.csv", 650));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 650; }));
    QList<int> vus;
    auto* barre = trouver<QProgressBar>(e, "progresImport");
    // valueChanged is emitted only when the value differs from the last one, so the list holds the
    // distinct steps the bar went through, including its move to 0 at the start.
    QObject::connect(barre, &QProgressBar::valueChanged, barre, [&](int v) {
        vus << v;
        if (v == 300) e->window()->grab().save(QStringLiteral("%1/import_progres_1366.png").arg(qEnvironmentVariable("ZOLT_CAPTURES", dossier())));
    });
    cliquer(e, "importer");
    const QStringList textes = resume("import_resume_local");
    // One report for every 300 rows and a last one for the remainder: 650 gives 300, 600, then
    // 650.
    EXPECT_EQ(vus, QList<int>({0, 300, 600, 650}));
    EXPECT_EQ(textes, QStringList({"Import terminé", "650 produit(s) importé(s) sur 650",
                                   "Enregistrées en local — seront synchronisées en ligne automatiquement",
                                   "325 ligne(s) sans devise → devise par défaut « FC » appliquée",
                                   "Astuce : à la prochaine connexion, la synchro pousse ces produits vers le serveur."}));
    // A completed import empties the preview, which is why the file has to be loaded again below.
    EXPECT_TRUE(trouver<QLabel>(e, "apercuVide")->isVisible());
    EXPECT_FALSE(trouver<QPushButton>(e, "importer")->isVisible());

    // The same file again: every row exists already.
    charger(e, csv("stock.csv", 650));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 650; }));
    cliquer(e, "importer");
    // Nothing new was written, so the tip about the next synchronisation is absent. The currency
    // line still counts the 325 rows of the file that name none, although they were all ignored.
    EXPECT_EQ(resume(), QStringList({"Import terminé", "0 produit(s) importé(s) sur 650", "650 ignoré(s) — déjà existant(s), non ré-insérés",
                                     "Enregistrées en local — seront synchronisées en ligne automatiquement",
                                     "325 ligne(s) sans devise → devise par défaut « FC » appliquée"}));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits").value(0).value("n").toInt(), 650);
}

// A report comes every few hundred rows: it moves the bar and its text, and leaves the preview's
// entries as they are rather than building them again each time.
TEST_F(EcranImport, ProgressReportsMoveTheBarAndLeaveThePreviewAlone)
{
    auto* e = ouvrir();
    charger(e, csv("stock.csv", 650));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 650; }));
    auto* liste = trouver<QListWidget>(e, "apercu");
    auto* barre = trouver<QProgressBar>(e, "progresImport");
    // The first entry is marked once the import has started and laid the screen out; every
    // report after that must find the same entry.
    constexpr int roleTemoin = Qt::UserRole + 50;
    // What the screen shows at the moment of one report: the bar's value, its text, whether the
    // first entry still bears the mark, and the number of entries.
    struct Vu { int valeur; QString texte; bool temoin; int entrees; };
    QList<Vu> vus;
    QObject::connect(barre, &QProgressBar::valueChanged, barre, [&](int v) {
        // The label is read inside the bar's own signal, so the screen has to set the text before
        // it moves the bar; in the other order each report would show the previous text.
        vus << Vu{v, trouver<QLabel>(e, "texteProgres")->text(), liste->count() > 0 && liste->item(0)->data(roleTemoin).isValid(), int(liste->count())};
        // The zero timer puts the marking off until control is back in the event loop, after the
        // code that moved the bar to 0 has finished. An entry rebuilt later would be a new item
        // without this mark.
        if (v == 0) QTimer::singleShot(0, liste, [liste, roleTemoin] { liste->item(0)->setData(roleTemoin, QStringLiteral("témoin")); });
    });
    cliquer(e, "importer");
    // The texts are not needed here; the call waits for the import's end and closes the dialog.
    resume();
    // The mark is missing at 0 because it is set only after that report. The count stays at 20,
    // one page, whatever the size of the file.
    const Vu attendus[] = {{0, "Import en cours… 0 / 650", false, 20}, {300, "Import en cours… 300 / 650", true, 20},
                           {600, "Import en cours… 600 / 650", true, 20}, {650, "Import en cours… 650 / 650", true, 20}};
    // Must stop the test when the sizes differ, since the loop below indexes both lists.
    ASSERT_EQ(vus.size(), std::size(attendus));
    for (size_t i = 0; i < std::size(attendus); ++i) {
        EXPECT_EQ(vus.at(i).valeur, attendus[i].valeur) << i;
        EXPECT_EQ(vus.at(i).texte, attendus[i].texte) << i;
        EXPECT_EQ(vus.at(i).temoin, attendus[i].temoin) << i;
        EXPECT_EQ(vus.at(i).entrees, attendus[i].entrees) << i;
    }
}

// The database refusing the import's write, for real: a value refused by a trigger, and the file
// held by another connection's write. The summary says in French what was written and why the
// rest was not, SQLite's own text left to the log. The batches are counted in rows, so that where
// they end is the same on any machine: in one batch the refused row undoes the whole import; in
// batches of one row the row before it stays, the summary says so and how to finish, and the same
// sheet imported again completes it. A write held from the start writes nothing however the
// batches go.
TEST_F(EcranImport, AFailedLocalImportSaysWhatItWroteAndWhyInFrench)
{
    const QString reprise = QStringLiteral("Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.");
    const QString refus = QStringLiteral("Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez.");
    const QString occupee = QStringLiteral("La base de données est occupée par un autre enregistrement : réessayez dans un instant.");
    // One refused import: how many rows go in a batch, how the database is made to refuse, then
    // what the summary, the log and the table must show.
    struct Cas {
        const char* quoi;
        int lignesParLot;
        int largeur;
        std::function<void()> preparer;
        QStringList resume;
        QString technique;   // SQLite's own words, for the log only
        QString journal;     // what the log says was not saved
        int ecrits;
    };
    prefs().setString("auto_sync_active", "non");
    // Declared outside the loop because the last case leaves its transaction open until the
    // ROLLBACK after the loop.
    SqliteDb autre;
    // Gives each case the same start: empty tables and a fresh trigger. IF EXISTS lets it run both
    // the first time and after a case that left the trigger in place.
    const auto refuserArticle2 = [&] {
        bdd().execute("DROP TRIGGER IF EXISTS refus");
        bdd().execute("DELETE FROM entre_sorties");
        bdd().execute("DELETE FROM produits");
        // RAISE(ABORT) cancels the INSERT but leaves the transaction open, so the fate of Article
        // 1 in the same batch is settled by the import's own rollback. The raised text is an
        // arbitrary marker, looked for in the log afterwards.
        bdd().execute("CREATE TRIGGER refus BEFORE INSERT ON produits WHEN NEW.produit = 'Article 2' BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    };
    const QString local = QStringLiteral("Enregistrées en local — seront synchronisées en ligne automatiquement");
    // With batches of 3, Articles 1 to 3 share one transaction and the refusal of Article 2 leaves
    // 0 rows. With batches of 1, Article 1 is already committed, Article 2 is refused and Article
    // 3 is not written: 1 row stays and "2 derniers" are missing.
    const Cas cas[] = {
        {"valeur refusée, un seul lot", 3, 1366, refuserArticle2,
         {"Import échoué", "0 produit(s) importé(s) sur 3", local, "Erreur : Aucun produit n'a été importé. " + refus}, "disque plein",
         "Aucun produit n'a été importé.", 0},
        {"valeur refusée, un lot par ligne", 1, 1366, refuserArticle2,
         {"Import incomplet", "1 produit(s) importé(s) sur 3", local, "Erreur : Les 2 derniers produits du fichier n'ont pas été écrits. " + refus, reprise},
         "disque plein", "Les 2 derniers produits du fichier n'ont pas été écrits.", 1},
        {"valeur refusée, un lot par ligne, écran étroit", 1, 400, refuserArticle2,
         {"Import incomplet", "1 produit(s) importé(s) sur 3", local, "Erreur : Les 2 derniers produits du fichier n'ont pas été écrits. " + refus, reprise},
         "disque plein", "Les 2 derniers produits du fichier n'ont pas été écrits.", 1},
        {"base tenue par une autre écriture", 1, 1366,
         [&] {
             // There is no IF EXISTS here: this case counts on the trigger left by the one before
             // it. The clean-up must also come before the other connection takes the lock, which
             // would block these statements.
             bdd().execute("DROP TRIGGER refus");
             bdd().execute("DELETE FROM entre_sorties");
             bdd().execute("DELETE FROM produits");
             autre.ouvrir(bdd().chemin());
             // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
             // first write. Reading stays possible, which the row count at the end of the case
             // needs.
             autre.exec("BEGIN IMMEDIATE");
         },
         {"Import échoué", "0 produit(s) importé(s) sur 3", local, "Erreur : Aucun produit n'a été importé. " + occupee}, "database is locked",
         "Aucun produit n'a été importé.", 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        auto* e = ouvrir(c.largeur);
        c.preparer();
        EcritureParLots::fixerUnitesParLot(c.lignesParLot);
        charger(e, csv("stock.csv", 3));
        ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 3; }));
        // Opened after the file is loaded, so that the captured text is that of the import; each
        // case gets its own capture.
        CaptureConsole console;
        cliquer(e, "importer");
        // c refers to an element of the array, so &c - cas is its index, 0 to 3, which keeps the
        // pictures of the cases apart.
        const QStringList textes = resume(QStringLiteral("import_resume_echec_%1_%2").arg(&c - cas).arg(c.largeur));
        EXPECT_EQ(textes, c.resume);
        const QString journal = console.texte();
        // The log must hold both the French sentence and SQLite's words. The exact comparison of
        // the summary just above already rules those words out there.
        EXPECT_TRUE(journal.contains("⚠️ [Base] " + c.journal + " — ") && journal.contains(c.technique)) << journal.toStdString();
        EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits").value(0).value("n").toInt(), c.ecrits);
    }
    // Frees the write lock; the deletions below would otherwise meet the same busy database.
    autre.exec("ROLLBACK");

    // The same sheet again, once the database takes every row: the rest is written, once.
    auto* e = ouvrir();
    bdd().execute("DELETE FROM entre_sorties");
    bdd().execute("DELETE FROM produits");
    EcritureParLots::fixerUnitesParLot(1);
    bdd().execute("CREATE TRIGGER refus BEFORE INSERT ON produits WHEN NEW.produit = 'Article 2' BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    charger(e, csv("stock.csv", 3));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 3; }));
    cliquer(e, "importer");
    // Sets the stage for the second import: Article 1 is committed, Articles 2 and 3 are missing.
    ASSERT_EQ(resume().value(0), "Import incomplet");
    bdd().execute("DROP TRIGGER refus");
    charger(e, csv("stock.csv", 3));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 3; }));
    cliquer(e, "importer");
    // Article 1 is recognised and ignored, Articles 2 and 3 are written. The one row without
    // currency is Article 2.
    EXPECT_EQ(resume(), QStringList({"Import terminé", "2 produit(s) importé(s) sur 3", "1 ignoré(s) — déjà existant(s), non ré-insérés", local,
                                     "1 ligne(s) sans devise → devise par défaut « FC » appliquée",
                                     "Astuce : à la prochaine connexion, la synchro pousse ces produits vers le serveur."}));
    // The sheet gives no barcode, so three distinct ones mean that each product received its own.
    // COUNT(DISTINCT) skips NULL, so a product left without a code would lower the figure.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n, COUNT(DISTINCT barcode) AS codes FROM produits").value(0),
              (QVariantMap{{"n", 3}, {"codes", 3}}));
    // One stock entry per product: the second import added none for the ignored Article 1.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM entre_sorties").value(0).value("n").toInt(), 3);
}

// While its worker holds the database's write lock, the screen answers: its pages turn and its
// file button waits. Nothing of the import writes on the window's thread meanwhile: such a write
// would wait for the import's own commit and land after it.
TEST_F(EcranImport, TheScreenAnswersWhileItsImportHoldsTheDatabase)
{
    prefs().setString("auto_sync_active", "non");
    auto* e = ouvrir();
    charger(e, csv("stock.csv", 45));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 45; }));

    // The worker is held after its first product, inside its transaction, until the test lets
    // it go; the window's own statements that write are noted.
    QThread* const fenetre = QThread::currentThread();
    // Set by the worker and read by the window's thread, hence atomic.
    std::atomic<bool> tenu{false};
    // Starts with no permit, so the worker's acquire blocks until a release.
    QSemaphore lacher;
    QMutex verrou;
    QStringList ecrituresFenetre;
    // Anchored at the start of the statement, so a SELECT that merely contains one of these words
    // is not counted as a write.
    static const QRegularExpression ecriture("^\\s*(INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER)\\b", QRegularExpression::CaseInsensitiveOption);
    // The observer runs on the thread that executes the statement, which is how the window's
    // statements are told from the worker's. It captures local variables by reference and so must
    // be removed before they go out of scope.
    SqliteDb::observerPas([&](const PasInstruction& m) {
        if (QThread::currentThread() == fenetre) {
            if (ecriture.match(m.sql).hasMatch()) {
                QMutexLocker l(&verrou);
                ecrituresFenetre << m.sql.left(120);
            }
        } else if (m.sql.startsWith("INSERT OR REPLACE INTO \"produits\"") && !tenu.exchange(true)) {
            // exchange returns the former value, so only the first product's INSERT stops here;
            // the 44 others pass straight through.
            lacher.acquire();
        }
    });
    // Whatever happens below, the worker is let go before the observer is taken off.
    struct Garde {
        QSemaphore& s;
        std::atomic<bool>& t;
        ~Garde()
        {
            // Releases only if the worker has been held and no permit is waiting. After a normal
            // run this adds one permit that nobody takes.
            if (t.load() && s.available() == 0) s.release();
        }
    };
    struct Retrait {
        ~Retrait() { SqliteDb::observerPas({}); }
    } retrait;
    // Declared after retrait and therefore destroyed before it: the worker is let go first, then
    // the observer is removed. An ASSERT that leaves the test early follows the same path.
    Garde garde{lacher, tenu};

    cliquer(e, "importer");
    ASSERT_TRUE(attendreQue([&] { return tenu.load(); }));
    EXPECT_TRUE(e->importEnCours());
    EXPECT_FALSE(trouver<QPushButton>(e, "choisirFichier")->isEnabled());
    EXPECT_FALSE(trouver<QPushButton>(e, "importer")->isVisible());
    cliquer(e, "pageSuivante");
    EXPECT_EQ(trouver<QLabel>(e, "numeroPage")->text(), "Page 2 / 3");
    EXPECT_EQ(apercu(e).value(0), "21 Article 21");
    // The worker's first row is not committed yet, so this connection still counts 0, and the read
    // returns without waiting for the import.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits").value(0).value("n").toInt(), 0) << "la fenêtre lit la base d'avant";

    lacher.release();
    const QStringList textes = resume();
    EXPECT_EQ(textes.value(1), "45 produit(s) importé(s) sur 45");
    // The list is shared with the observer, so it is read under the same lock.
    QMutexLocker l(&verrou);
    EXPECT_EQ(ecrituresFenetre, QStringList());
}

TEST_F(EcranImport, OnlineImportsSayWhatTheServerTook)
{
    prefs().setString("internet_only", "oui");
    auto* e = ouvrir();
    // An empty forcee leaves the demo server to give its own answer; otherwise the forced one
    // replaces it.
    struct Cas { const char* quoi; std::optional<demo::Reponse> forcee; QStringList attendu; };
    const Cas cas[] = {
        {"serveur muet", demo::Reponse::brut("", "text/plain"),
         {"Import échoué", "0 produit(s) importé(s) sur 150", "Données envoyées en ligne (MySQL)",
          "150 ligne(s) non importée(s) — le serveur ne les a pas prises", "75 ligne(s) sans devise → devise par défaut « FC » appliquée",
          "Erreur : réponse inattendue du serveur"}},
        {"serveur qui répond", std::nullopt,
         {"Import terminé", "150 produit(s) importé(s) sur 150", "Données envoyées en ligne (MySQL)",
          "75 ligne(s) sans devise → devise par défaut « FC » appliquée"}},
    };
    for (const Cas& c : cas) {
        // A forced answer lasts until it is lifted, so the second case has to lift it explicitly.
        if (c.forcee) serveur().forcer("/zolt/mob/api_import_produits.php", *c.forcee);
        else serveur().nePlusForcer("/zolt/mob/api_import_produits.php");
        charger(e, csv("stock.csv", 150));
        ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 150; })) << c.quoi;
        cliquer(e, "importer");
        // Checked right after the click, before resume waits for the end; the button must come
        // back once the summary is closed.
        EXPECT_FALSE(trouver<QPushButton>(e, "choisirFichier")->isEnabled()) << c.quoi;
        EXPECT_EQ(resume(QStringLiteral("import_resume_en_ligne_%1").arg(&c - cas)), c.attendu) << c.quoi;
        EXPECT_TRUE(trouver<QPushButton>(e, "choisirFichier")->isEnabled()) << c.quoi;
    }
}

TEST_F(EcranImport, AnIncompleteOnlineImportNamesTheRowsLeftOut)
{
    prefs().setString("internet_only", "oui");
    int appels = 0;
    // The second slice of three gets no usable answer.
    serveur().routeAction("/zolt/mob/api_import_produits.php", "", [&](const demo::Requete&, demo::ServeurDemo&) {
        ++appels;
        // The 250 rows go in slices of 100, 100 and 50. An error on the second does not stop the
        // third from being sent.
        if (appels == 2) return demo::Reponse::erreur("Base verrouillée");
        // The count comes as a string and must still be added up. The same 100 is answered for the
        // last slice, although it holds only 50 rows.
        return demo::Reponse::json(QJsonObject{{"status", "success"}, {"imported", "100"}, {"ignored", 0}});
    });
    auto* e = ouvrir();
    charger(e, csv("stock.csv", 250));
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 250; }));
    cliquer(e, "importer");
    // The 200 imported are the sum of the server's two answers, while the 100 left out are the
    // rows of the refused slice. The second figure is not 250 minus the first, so the two need not
    // add up to the file's size.
    EXPECT_EQ(resume("import_resume_incomplet"), QStringList({"Import incomplet", "200 produit(s) importé(s) sur 250", "Données envoyées en ligne (MySQL)",
                                     "100 ligne(s) non importée(s) — le serveur ne les a pas prises",
                                     "125 ligne(s) sans devise → devise par défaut « FC » appliquée", "Erreur : Base verrouillée"}));
}
