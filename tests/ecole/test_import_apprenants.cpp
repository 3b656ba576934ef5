// Learners from a spreadsheet: rows read by position, dates normalised, the template read back,
// the local import (duplicates, matricules, enrolments, batches) and the online one, and the
// import screen from the file choice to the summary.
#include "cles_synchronisees.h"
#include "components/registre_ecrans.h"
#include "ecole/apprenants_excel_service.h"
#include "ecole/import_apprenants_screen.h"
#include "ecole/section_option_classe_selector.h"
#include "outils_import_apprenants.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

namespace zolt::test {
namespace {

using ServiceExcel = ApprenantsExcelService;

// Each entry must come out as year-month-day, or unchanged when no rule applies. Whole numbers
// from 20000 to 80000 are spreadsheet day numbers: 42076 gives 2015-03-13, while 19999 and 80001
// stay as they are. Eight digits are cut as year, month and day. The parts are put in order
// without a calendar check, so 31/02/2015 gives 2015-02-31, and a time after the date is dropped.
TEST(ApprenantsExcel, LaRegleDesDates)
{
    struct Cas {
        const char* entree;
        const char* sortie;
    };
    for (const Cas& c : {Cas{"12/03/2015", "2015-03-12"}, Cas{"2014-7-2", "2014-07-02"}, Cas{"5.11.2013", "2013-11-05"},
                         Cas{"28-04-2015", "2015-04-28"}, Cas{"42076", "2015-03-13"}, Cas{"45536", "2024-09-01"}, Cas{"20000", "1954-10-03"},
                         Cas{"80000", "2119-01-11"}, Cas{"19999", "19999"}, Cas{"80001", "80001"}, Cas{"20150312", "2015-03-12"},
                         Cas{"31/02/2015", "2015-02-31"}, Cas{"2015-03-12 08:30", "2015-03-12"}, Cas{"42076.5", "42076.5"},
                         Cas{"mars 2015", "mars 2015"}, Cas{"  ", ""}, Cas{"2015/3-9", "2015-03-09"}}) {
        EXPECT_EQ(ServiceExcel::_date(QString::fromUtf8(c.entree)), QString::fromUtf8(c.sortie)) << c.entree;
    }
}

TEST(ApprenantsExcel, EnteteLignesVidesEtCellulesManquantes)
{
    // Nom and Prénom alone do not make a header, and Nomade shows that a cell merely starting with
    // Nom is not enough either. Taking a learner's row for a header would drop that learner
    // without a word.
    EXPECT_TRUE(ServiceExcel::_estEntete({"Nom", "Prénom", "Sexe"}));
    EXPECT_FALSE(ServiceExcel::_estEntete({"Nom", "Prénom"}));
    EXPECT_FALSE(ServiceExcel::_estEntete({"Nomade", "Kin"}));
    // Five rows give two learners: the header is skipped, as are the row of blanks and the row
    // without cells.
    const SpreadsheetReader::Table t{{"Nom", "Postnom", "Prenom"}, {"Kabila", "Mutombo", "Jean"}, {" ", ""}, {}, {"Amisi", "", "", "F", "", "12/03/2015"}};
    const auto r = ServiceExcel::parser(t);
    ASSERT_EQ(r.size(), 2);
    // Kabila's row has three cells but still gets all 17 keys, the absent ones holding an empty
    // string, so that readers need not test for a missing column.
    EXPECT_EQ(r[0].size(), 17);
    EXPECT_EQ(r[0].value("prenom"), "Jean");
    EXPECT_EQ(r[0].value("ecole_provenance"), "");
    // The sixth cell is read as the birth date because of its position, and it goes through the
    // date rule on the way.
    EXPECT_EQ(r[1].value("date_naissance"), "2015-03-12");
    // Without a header the first row is a learner.
    EXPECT_EQ(ServiceExcel::parser({{"Nom seul", "x"}}).size(), 1);
}

TEST(ApprenantsExcel, LeModeleReluDonneVingtApprenants)
{
    const SpreadsheetReader::Table modele = ServiceExcel::modeleRows();
    // One header row and twenty learners, each with the 17 columns the parser expects.
    ASSERT_EQ(modele.size(), 21);
    for (const QStringList& l : modele) EXPECT_EQ(l.size(), 17);
    // The template is written to real xlsx bytes and read back before parsing, so the test also
    // covers what a cell's type does to its value.
    const QByteArray octets = SpreadsheetReader::buildXlsxBytes(modele, QStringLiteral("Apprenants"));
    const auto r = ServiceExcel::parser(SpreadsheetReader::lireOctets(QStringLiteral("modele_apprenants.xlsx"), octets));
    ASSERT_EQ(r.size(), 20);
    int sansPrenom = 0;
    for (const auto& l : r) {
        EXPECT_FALSE(l.value("nom").isEmpty());
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(l.value("date_naissance")).hasMatch()) << l.value("date_naissance").toStdString();
        EXPECT_TRUE(l.value("date_entree").startsWith("2024-09-0"));
        EXPECT_EQ(l.value("annee_entree"), "2024-2025");
        // A phone number stored as a numeric cell would lose its leading zero, so this fails if
        // the writer stops keeping it as text.
        EXPECT_TRUE(l.value("tel_pere").startsWith("0")) << l.value("tel_pere").toStdString();
        EXPECT_EQ(l.value("tel_tutaire"), l.value("tel_pere"));
        // Adds 1 for each learner without a first name; half of the twenty must be in that case,
        // so the template shows the column may stay empty.
        sansPrenom += l.value("prenom").isEmpty();
    }
    EXPECT_EQ(sansPrenom, 10);
}

class ImportApprenants : public AvecImportApprenants {};

TEST_F(ImportApprenants, EnLocalLesDoublonsSontIgnoresEtLesMatriculesSontLibresDansLaBranche)
{
    semerApprenant("X1", "Kabila", "Jean", {{"postnom", ""}});
    // The matricule the first imported row would get is already the branch's.
    const qint64 base = Horloge::msDepuisEpoque() * 1000;
    // Takes the matricule computed for row 0 from the current clock value, so the import has to
    // pass over it if it starts from the same value. The last checks of the test look for this
    // code among the new learners and in the whole table.
    semerApprenant(ServiceExcel::matricule(base, 0), "Autre", "Personne");
    // Two of the five rows go in, Mbala and Ngoy. KABILA jean is the seeded learner in another
    // case, the third row has no name, and the last one repeats the first row of the same list, so
    // duplicates are looked for in the file as well as in the table.
    QList<ServiceExcel::Ligne> lignes{ligne("Mbala", "Grace"), ligne("KABILA", "jean"), ligne("", "", "Seul"), ligne("Ngoy", "Ruth"), ligne("mbala", "GRACE")};
    QList<QPair<int, int>> progres;
    ServiceExcel s;
    const auto r = attendre(s.importer(lignes, "6B", [&](int a, int b) { progres << qMakePair(a, b); }, "BIO", "SC"));
    EXPECT_TRUE(clesSynchronisees(bdd().db()));
    EXPECT_EQ(r.value("imported"), 2);
    EXPECT_EQ(r.value("ignored"), 3);
    EXPECT_EQ(r.value("online"), 0);
    // Progress counts the rows dealt with, ignored ones included, and is reported once per batch;
    // five rows fit in one batch, hence a single (5, 5).
    EXPECT_EQ(progres, (QList<QPair<int, int>>{{5, 5}}));
    const Lignes l = bdd().rawQuery("SELECT * FROM apprenants WHERE classe='6B' ORDER BY nom");
    ASSERT_EQ(l.size(), 2);
    QSet<QString> codes;
    for (const auto& a : l) {
        // The synchronisation key of an imported learner is his matricule, so a matricule given
        // twice would also be a key given twice.
        EXPECT_EQ(a.value("iu").toString(), a.value("code").toString());
        EXPECT_EQ(a.value("code").toString().size(), 12);
        EXPECT_EQ(a.value("section").toString(), "SC");
        EXPECT_EQ(a.value("optiona").toString(), "BIO");
        EXPECT_EQ(a.value("photo").toString(), "no");
        codes << a.value("code").toString();
    }
    EXPECT_FALSE(codes.contains(ServiceExcel::matricule(base, 0)));
    // The matricule still belongs to one learner, the one seeded before the import.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM apprenants WHERE code=?", {ServiceExcel::matricule(base, 0)}).value(0).value("n").toInt(), 1);
    // Each imported learner is enrolled in the current year.
    const Lignes ins = bdd().rawQuery("SELECT * FROM inscriptions_ecole WHERE annee_scolaire='2025-2026'");
    EXPECT_EQ(ins.size(), 2);
}

TEST_F(ImportApprenants, EnLocalParTransactionsDeCinqCents)
{
    QList<ServiceExcel::Ligne> lignes;
    // The number 1201 makes two full batches of 500 and a last one of 201, so that the partial
    // batch at the end is covered too.
    for (int i = 0; i < 1201; ++i) lignes << ligne(QStringLiteral("Nom%1").arg(i), QStringLiteral("P"));
    QList<int> faits;
    ServiceExcel s;
    const auto r = attendre(s.importer(lignes, "6B", [&](int a, int) { faits << a; }, {}, {}));
    EXPECT_TRUE(clesSynchronisees(bdd().db()));
    EXPECT_EQ(r.value("imported"), 1201);
    EXPECT_EQ(faits, (QList<int>{500, 1000, 1201}));
    // Consecutive matricules.
    const Lignes l = bdd().rawQuery("SELECT code FROM apprenants WHERE nom IN ('Nom0','Nom1') ORDER BY nom");
    // Nom0 and Nom1 are the first two rows, so their matricules must differ by exactly 1.
    EXPECT_EQ(l[1].value("code").toLongLong() - l[0].value("code").toLongLong(), 1);
    // Every learner is enrolled in the current year, each enrolment under a key of its own.
    const QVariantMap ins = bdd().rawQuery("SELECT COUNT(*) n, COUNT(DISTINCT iu) cles, COUNT(DISTINCT matricule) matricules FROM inscriptions_ecole "
                                           "WHERE annee_scolaire='2025-2026' AND classe='6B' AND source='saisie'").value(0);
    // The three counts must agree: fewer distinct keys would mean enrolments sharing one, and
    // fewer distinct matricules would mean a learner enrolled twice.
    EXPECT_EQ(ins.value("n").toInt(), 1201);
    EXPECT_EQ(ins.value("cles").toInt(), 1201);
    EXPECT_EQ(ins.value("matricules").toInt(), 1201);
}

TEST_F(ImportApprenants, EnLigneParLotsDeCentEtUnLotRefuseNeCompteRien)
{
    enLigne(true);
    semerApprenant("X1", "Kabila", "Jean", {{"postnom", ""}});
    QList<ServiceExcel::Ligne> lignes;
    for (int i = 0; i < 150; ++i) lignes << ligne(QStringLiteral("Nom%1").arg(i), QStringLiteral("P"));
    // The duplicate comes last, as row 151, and falls in the second batch: 150 are imported, 1 is
    // ignored, and progress goes to 100 and then 151.
    lignes << ligne("Kabila", "Jean");
    ServiceExcel s;
    QList<int> faits;
    auto r = attendre(s.importer(lignes, "6B", [&](int a, int) { faits << a; }, "BIO", "SC"));
    EXPECT_EQ(r.value("imported"), 150);
    EXPECT_EQ(r.value("ignored"), 1);
    EXPECT_EQ(r.value("online"), 1);
    EXPECT_EQ(faits, (QList<int>{100, 151}));
    EXPECT_EQ(requetesVers("api_import_apprenants.php").size(), 2);
    // Online, the learners are written on the server alone; the local table receives none of them.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM apprenants WHERE classe='6B'").value(0).value("n").toInt(), 0);
    // A server answering anything but an object counts nothing.
    serveur().forcer("/zolt/mob/api_import_apprenants.php", demo::Reponse::brut("<html>erreur</html>", "text/html"));
    // The reply is HTML instead of a JSON object, so the row counts neither as imported nor as
    // ignored. The empty callback also shows that progress reporting is optional.
    r = attendre(s.importer({ligne("Neuf", "N")}, "6B", {}, {}, {}));
    EXPECT_EQ(r.value("imported"), 0);
    EXPECT_EQ(r.value("ignored"), 0);
}

// Adds the screen to the import fixture and stands in for the system's file dialogs. A test sets
// the path first and then clicks, because the handler reads these fields when the screen asks for
// a file.
class EcranImportApprenants : public ImportApprenants {
protected:
    std::unique_ptr<Fenetre> f;
    QString fichierChoisi, cheminEnregistre;

    void SetUp() override
    {
        ImportApprenants::SetUp();
        // The three rows form a chain: the option names section SC as its parent and the class
        // names option BIO. Without these links the selector could not lead to class 6B.
        semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Biochimie"), QStringLiteral("BIO"), QStringLiteral("SC"));
        semerReference(QStringLiteral("classes"), QStringLiteral("Sixième B"), QStringLiteral("6B"), QStringLiteral("BIO"));
        // Answers the method "ouvrir" with the file to read and any other with the path to save
        // to. It captures this, so it is of use only while the fixture lives.
        Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([this](const QString& m, const QCborValue&) {
            return ReponseCanal::succes(m == "ouvrir" ? fichierChoisi : cheminEnregistre);
        }));
    }
    void TearDown() override
    {
        // The window goes first, so that the screen is destroyed while what the base fixture set
        // up is still there.
        f.reset();
        ImportApprenants::TearDown();
    }
    ImportApprenantsScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        // The screen is created through the registry by its name, so a lost registration fails
        // here as well.
        auto* e = qobject_cast<ImportApprenantsScreen*>(creerEcranDisponible("ImportApprenantsScreen"));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        // The selector loads its lists after the screen is shown; choosing earlier would find no
        // code in them.
        EXPECT_TRUE(attendreQue([e] { return !e->selecteur()->chargement(); }));
        return e;
    }
    void choisirClasse(ImportApprenantsScreen* e)
    {
        auto* s = e->selecteur();
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the
        // lambda emits it for the selector to react. A failed ASSERT leaves the lambda only: the
        // following choices are still tried.
        auto choisir = [](QComboBox* c, const char* code) {
            const int i = c->findData(QString::fromLatin1(code));
            ASSERT_GE(i, 0) << code;
            c->setCurrentIndex(i);
            emit c->activated(i);
        };
        // Goes from parent to child, since the options depend on the section and the classes on
        // the option.
        choisir(s->listeSections(), "SC");
        choisir(s->listeOptions(), "BIO");
        choisir(s->listeClasses(), "6B");
    }
    // Replaces a file of the same name and returns its full path, ready to be given to
    // fichierChoisi.
    QString ecrire(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = dossier() + "/" + nom;
        QFile fichier(chemin);
        fichier.open(QIODevice::WriteOnly);
        fichier.write(contenu);
        return chemin;
    }
};

TEST_F(EcranImportApprenants, DuChoixDuFichierAuResume)
{
    auto* e = ouvrir();
    // No class is chosen yet, so the click must end in the message asking for one.
    cliquer(e, "boutonChoisirFichier");
    EXPECT_TRUE(f->aAffiche("Choisissez d'abord la section, l'option et la classe."));
    choisirClasse(e);
    ASSERT_TRUE(e->selecteur()->classe().has_value()) << "the selector offers the class by its code";
    // A header and a row of empty cells: the file is readable but has no learner in it.
    fichierChoisi = ecrire("vide.csv", "Nom;Postnom;Prenom\n;;\n");
    cliquer(e, "boutonChoisirFichier");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucune ligne exploitable dans le fichier."); }));
    // The content is not a workbook at all; the message about the old format has to come from the
    // file name.
    fichierChoisi = ecrire("ancien.xls", "x");
    cliquer(e, "boutonChoisirFichier");
    EXPECT_TRUE(attendreQue([&] {
        return f->aAffiche("Le format .xls (Excel 97-2003) n'est pas supporté. Veuillez enregistrer le fichier au format .xlsx ou .csv.");
    }));
    QByteArray csv = "Nom;Postnom;Prenom;Sexe;Lieu;Naissance\n";
    for (int i = 1; i <= 25; ++i) csv += QStringLiteral("Nom%1;Post;Pre;F;Kin;12/03/2015\n").arg(i).toUtf8();
    fichierChoisi = ecrire("classe.csv", csv);
    cliquer(e, "boutonChoisirFichier");
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 25; }));
    EXPECT_EQ(trouver<QLabel>(e, "ligneFichier")->text(), "Fichier : classe.csv — 25 apprenant(s) détecté(s)");
    // The preview shows 20 rows a page, so 25 learners make a full page and a second one of 5.
    EXPECT_EQ(trouver<QListWidget>(e, "apercuImport")->count(), 20);
    EXPECT_EQ(trouver<QLabel>(e, "numeroPage")->text(), "Page 1 / 2");
    cliquer(e, "pageSuivante");
    EXPECT_EQ(trouver<QListWidget>(e, "apercuImport")->count(), 5);
    // Numbering goes on from one page to the next, so the first row here is 21, and 12/03/2015
    // already appears as 2015-03-12.
    EXPECT_TRUE(trouver<QListWidget>(e, "apercuImport")->item(0)->text().startsWith("21.  Nom21 Post Pre\nF • 2015-03-12 • "));
    EXPECT_EQ(trouver<QPushButton>(e, "boutonImporter")->text(), "Importer 25 apprenant(s)");
    cliquer(e, "boutonImporter");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resultatImport")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(d, "titreResultat")->text(), "Import terminé");
    EXPECT_EQ(trouver<QLabel>(d, "ligneImportes")->text(), "25 apprenant(s) importé(s) sur 25");
    EXPECT_EQ(trouver<QLabel>(d, "ligneStockage")->text(), "Enregistrées en local — seront synchronisées en ligne automatiquement");
    // The line about ignored rows is left out when there are none; the second import below must
    // show it.
    EXPECT_EQ(trouver<QLabel>(d, "ligneIgnores"), nullptr);
    EXPECT_TRUE(clesSynchronisees(bdd().db()));
    cliquer(d, "boutonOk");
    // Closing the summary empties the preview and brings the hint back, which keeps the same rows
    // from being imported again by a second click.
    EXPECT_TRUE(e->lignes().isEmpty());
    EXPECT_TRUE(trouver<QLabel>(e, "indicationImport")->isVisibleTo(e));
    // The same file again: all ignored.
    cliquer(e, "boutonChoisirFichier");
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 25; }));
    cliquer(e, "boutonImporter");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resultatImport")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(d, "ligneImportes")->text(), "0 apprenant(s) importé(s) sur 25");
    EXPECT_EQ(trouver<QLabel>(d, "ligneIgnores")->text(), "25 ignoré(s) — déjà existant(s), non ré-insérés");
    d->accept();
}

// The database refusing the write: nothing is written, and the summary says it in French, without
// SQLite's text nor the statement.
TEST_F(EcranImportApprenants, UnEchecDeLaBaseSeDitEnFrancais)
{
    // The refusal hits the second of three rows, when Nom1 has already been inserted, so the test
    // shows that the whole batch is undone and not just the row at fault.
    bdd().execute("CREATE TRIGGER refus BEFORE INSERT ON apprenants WHEN NEW.nom = 'Nom2' BEGIN SELECT RAISE(ABORT, 'refus technique'); END");
    const auto inscriptions = [&] { return bdd().rawQuery("SELECT COUNT(*) n FROM inscriptions_ecole").value(0).value("n").toInt(); };
    // Enrolments are compared with their number before the import, so one left behind for Nom1
    // would be noticed.
    const int avant = inscriptions();
    auto* e = ouvrir();
    choisirClasse(e);
    fichierChoisi = ecrire("classe.csv", "Nom;Postnom;Prenom\nNom1;Post;Pre\nNom2;Post;Pre\nNom3;Post;Pre\n");
    cliquer(e, "boutonChoisirFichier");
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 3; }));
    cliquer(e, "boutonImporter");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resultatImport")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(d, "titreResultat")->text(), "Import échoué");
    EXPECT_EQ(trouver<QLabel>(d, "ligneImportes")->text(), "0 apprenant(s) importé(s) sur 3");
    EXPECT_EQ(trouver<QLabel>(d, "ligneErreur")->text(),
              "Erreur : Aucun apprenant n'a été importé. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, "
              "puis réessayez.");
    cliquer(d, "boutonOk");
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM apprenants WHERE classe = '6B'").value(0).value("n").toInt(), 0);
    EXPECT_EQ(inscriptions(), avant);
}

TEST_F(EcranImportApprenants, LeModeleEnregistreEstLuParOpenpyxl)
{
    auto* e = ouvrir();
    // The name has no extension, so .xlsx must be added to the file and appear in the message.
    cheminEnregistre = dossier() + "/mon_modele";
    cliquer(e, "boutonModele");
    const QString chemin = cheminEnregistre + ".xlsx";
    EXPECT_TRUE(f->aAffiche("Modèle enregistré : " + chemin));
    // Reads the file with openpyxl, a reader independent of the application's own, so an error
    // shared by its writer and reader would show. The test needs python3 at this path with
    // openpyxl installed.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; print(ws.title, ws.max_row, ws.max_column, "
                               "ws['A1'].value, ws['Q1'].value, ws['P2'].value)",
                         chemin});
    ASSERT_TRUE(py.waitForFinished(30000));
    // The sheet name, 21 rows by 17 columns, the first and last headings, then the entry year of
    // the first learner in column P.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "Apprenants 21 17 Nom École de provenance 2024-2025")
        << py.readAllStandardError().toStdString();
    // A path already ending in capitals keeps its name.
    cheminEnregistre = dossier() + "/MODELE.XLSX";
    cliquer(e, "boutonModele");
    EXPECT_TRUE(QFile::exists(cheminEnregistre));
    // Nobody can create a folder under /proc, not even root, so this write fails whoever runs the
    // tests.
    cheminEnregistre = "/proc/interdit/modele.xlsx";
    cliquer(e, "boutonModele");
    EXPECT_TRUE(attendreQue([&] {
        for (const QString& m : f->messages())
            if (m.startsWith("Erreur modèle : ")) return true;
        return false;
    }));
}
}
}
