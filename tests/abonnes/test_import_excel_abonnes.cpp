// The subscribers' spreadsheet: reading its columns and numbers, the model written and read back,
// the import through the register (branch, zone, preview, writing, counts) locally and online,
// and the register's menus that lead there.
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/tableur_abonnes.h"
#include "cles_synchronisees.h"
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "serveur_demo.h"
#include "services/mot_de_passe.h"
#include "services/ecriture_par_lots.h"
#include "services/spreadsheet_reader.h"
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Both spellings and accents vary in real sheets, so headers are matched on meaning rather than on
// the field's own name. An empty result means the column is ignored: "Nom user" contains "Nom" and
// must still give no field, so a search for a part of the header would not do.
TEST(TableurAbonnes, HeadersNameTheirFields)
{
    const QList<std::pair<QString, QString>> cas{{"Téléphone", "telephone"},        {"Mot de passe", "password"},     {"E-mail", "email"},
                                                 {"Nombre de prestations", "nombre_prestation"}, {"Prix unitaire", "cout_unit_prestation"},
                                                 {"Catégorie", "categorie"},        {"Adresse", "adresse"},           {"Monnaie", "devise"},
                                                 {"Nom complet", "nom"},            {"Nom user", ""},        {"Remarque", ""}};
    for (const auto& [entete, champ] : cas) EXPECT_EQ(SpreadsheetReader::_matchField(entete), champ) << entete.toStdString();
    // Spaces and hyphens go, accents are stripped, letters are lowered and digits stay: "ca",
    // "ete", "iou" and "2" join into one word.
    EXPECT_EQ(SpreadsheetReader::_norm(" Çà Été-ÎÔÛ 2 "), "caeteiou2");
}

// The first row counts as a header only when at least two of its cells name known fields.
// Otherwise it is data, and the columns are read by position in the order of champsAbonnes().
TEST(TableurAbonnes, AHeaderNeedsTwoKnownColumns)
{
    struct Cas {
        const char* nom;
        SpreadsheetReader::Table table;
        bool enTete;
        QStringList noms;
        QStringList colonnes;
    };
    // In the first case the rows with a blank name are dropped, even the one with a phone and a
    // price, so only Awa is left. In the second, "Prénom" and "Nom" lead to the same field: the
    // first column wins, giving "Awa" and not "Kabila", and the field is listed once. In the
    // third, "Nom" alone is not enough for a header, so the word itself becomes a subscriber.
    const QList<Cas> cas{
        {"en-tête de trois champs", {{"Nom complet", "Téléphone", "Prix"}, {"Awa", "0811", "5"}, {"", " ", ""}, {"  ", "0822", "3"}},
         true, {"Awa"}, {"nom", "telephone", "cout_unit_prestation"}},
        {"le prénom prend le nom", {{"Prénom", "Nom", "Tel"}, {"Awa", "Kabila", "0811"}}, true, {"Awa"}, {"nom", "telephone"}},
        {"un seul champ connu", {{"Nom", "x"}, {"Bola", "Société"}}, false, {"Nom", "Bola"},
         SpreadsheetReader::champsAbonnes()},
        {"vide", {}, false, {}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const AbonnesDuTableur r = SpreadsheetReader::mapToAbonnes(c.table);
        EXPECT_EQ(r.enTeteReconnu, c.enTete);
        EXPECT_EQ(r.colonnes, c.colonnes);
        QStringList noms;
        for (const auto& a : r.abonnes) noms << a.value("nom").toString();
        EXPECT_EQ(noms, c.noms);
    }
    // A short row reads its missing cells as empty texts.
    const auto court = SpreadsheetReader::mapToAbonnes({{"Nom", "Tel", "Devise"}, {"Awa"}});
    ASSERT_EQ(court.abonnes.size(), 1);
    EXPECT_EQ(court.abonnes.first().value("devise"), QString());
    // Checked apart from the value, because QVariantMap::value() on a missing key returns an
    // invalid variant that also converts to an empty text.
    EXPECT_TRUE(court.abonnes.first().contains("devise"));
}

TEST(TableurAbonnes, NumbersAndPrestationCounts)
{
    // With a comma present, dots are thousands separators and the comma is the decimal point:
    // "1.500,50" gives 1500.5, and by the same rule "1,234.50" becomes 1,23450, that is 1.2345.
    // Plain and non-breaking spaces are dropped, a value that is already a number is kept, and
    // text that is no number gives 0.
    const QList<std::pair<QVariant, double>> nombres{{QString("1.500,50"), 1500.5}, {QString("12,5"), 12.5}, {QString("1 000"), 1000},
                                                     {QString("1,234.50"), 1.2345}, {QString("abc"), 0},         {QString(""), 0},
                                                     {QVariant(), 0},               {QVariant(7.25), 7.25},      {QString::fromUtf8("2\u00A0000"), 2000}};
    for (const auto& [v, attendu] : nombres) EXPECT_DOUBLE_EQ(abonnes::_num(v), attendu) << v.toString().toStdString();
    // Counts are rounded to the nearest whole, a half going up (2.5 gives 3, 2.4 gives 2).
    // Negative counts and words give 0, so they create no prestation.
    const QList<std::pair<QString, int>> comptes{{"2.5", 3}, {"2.4", 2}, {"0", 0}, {"-3", 0}, {"deux", 0}, {"4", 4}};
    for (const auto& [texte, n] : comptes) EXPECT_EQ(abonnes::nombrePrestations({{"nombre_prestation", texte}}), n) << texte.toStdString();
}

// Writes the model to bytes and reads them back without touching the disk, so the writer and the
// reader are held to the same column order and cell texts.
TEST(TableurAbonnes, TheModelReadsBackAsWritten)
{
    const QByteArray octets = SpreadsheetReader::buildXlsxBytes(SpreadsheetReader::templateRows(), "Abonnes");
    const SpreadsheetReader::Table t = SpreadsheetReader::lireOctets("modele_abonnes.xlsx", octets);
    // One header row and two example rows.
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t.at(0), SpreadsheetReader::champsAbonnes());
    EXPECT_EQ(t.at(1).at(1), "Société");
    // The price must come back with its two decimals, as the text that was written.
    EXPECT_EQ(t.at(1).at(6), "5.00");
    EXPECT_EQ(t.at(2).at(1), "ONG");
    EXPECT_EQ(t.at(2).at(5), "4");
    // The leading plus sign must survive the round trip, which it would not if the cell were
    // stored as a number; the size check then catches any lost or added digit.
    EXPECT_TRUE(t.at(1).at(2).startsWith("+243"));
    EXPECT_EQ(t.at(1).at(2).size(), 13);
    // The model has to pass the reader's own rules: its header is recognised and both examples
    // count as subscribers.
    const auto lu = SpreadsheetReader::mapToAbonnes(t);
    EXPECT_TRUE(lu.enTeteReconnu);
    EXPECT_EQ(lu.abonnes.size(), 2);
}

// Runs each test twice, with the parameter true for online and false for local. The file picker
// and the file opener are replaced by handlers that answer from the fields below, and one
// subscriber exists before the screen opens. The helpers hide the mode: they read results from the
// local tables, or from the requests the demo server received.
class ImportExcel : public AvecFenetre, public ::testing::WithParamInterface<bool> {
protected:
    // Path the fake picker returns. It is read when the picker is called, so it has to be set
    // before _showExcelImport().
    QString fichier;
    // Whether the fake opener reports success; by default it reports that no application could
    // open the file.
    bool ouvertureAcceptee = false;
    // Path of the last opening request, kept even when the opener then answers with a failure.
    QString cheminOuvert;
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"email", "lubo@zolt.cd"}, {"devise", "FC"}, {"role", "Admin"}, {"gerer_par_zone", "non"}});
        // This preference is what switches the code under test between the two modes, so it is set
        // before a screen is created.
        prefs().setString("internet_only", enLigne() ? "oui" : "non");
        // Only "ouvrir" is answered; any other method on this channel gets a "non_implemente"
        // failure.
        Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([this](const QString& m, const QCborValue&) {
            return m == "ouvrir" ? ReponseCanal::succes(fichier) : ReponseCanal::echec("non_implemente", "");
        }));
        Canaux::instance().enregistrer(canal::ouvrirFichier, gestionnaireCbor([this](const QString&, const QCborValue& a) {
            cheminOuvert = a.toMap().value(QStringLiteral("chemin")).toString();
            return ouvertureAcceptee ? ReponseCanal::succes(true) : ReponseCanal::echec("echec", "aucune application");
        }));
        // A subscriber already live, whom a row of the file repeats.
        if (enLigne())
            attendre(abonnes::ApiAbonnes::appeler(abonnes::cheminApiAbonnes, "add_abonne",
                                                  champsDe(QStringLiteral("iu"), QStringLiteral("111111111111"), QStringLiteral("nom"), QStringLiteral("Mwamba"),
                                                           QStringLiteral("telephone"), QStringLiteral("0998877665")),
                                                  std::chrono::seconds(15), abonnes::ApiAbonnes::Genre::Ecriture));
        else
            db.insert("abonnes_service", {{"nom", "Mwamba"}, {"telephone", "0998877665"}, {"iu", "111111111111"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    bool enLigne() const { return GetParam(); }
    // Opens the register in a new window and returns once it is ready. The new window replaces the
    // one held in f, so pointers to a screen or sheet of the earlier window must not be used after
    // a second call.
    AbonnesServiceScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = qobject_cast<AbonnesServiceScreen*>(creerEcran("AbonnesServiceScreen"));
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        return e;
    }
    // Writes the sheet and makes it the picker's next answer. Each call overwrites the same path.
    // The local QFile hides the window member f, and its destructor flushes and closes the file
    // before the import reads it.
    void ecrireCsv(const QString& texte)
    {
        fichier = dossier() + "/abonnes.csv";
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texte.toUtf8());
    }
    // Picks "Toutes les succursales" in the branch sheet the import opens first.
    void toutesSuccursales()
    {
        // The list is looked up again at each poll because the sheet opens asynchronously. A
        // failed ASSERT here leaves only this helper, not the calling test.
        QListWidget* l = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (l = trouver<QListWidget>(f->superpose<FeuilleBas>("FeuilleChoixSuccursale"), "listeSuccursales")) != nullptr; }, 20000));
        // The signal is emitted by hand, so the choice depends neither on the mouse nor on the row
        // being visible.
        emit l->itemClicked(l->item(0));
    }
    // Returns null after a recorded failure if the preview never opens, so callers assert on the
    // result before using it.
    FeuilleBas* apercu()
    {
        FeuilleBas* a = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (a = f->superpose<FeuilleBas>("feuilleApercuImport")) != nullptr; }));
        return a;
    }
    // Subscribers written by the import, oldest first, without the one made in SetUp. Online these
    // are the "add_abonne" requests as sent, limited to the seven fields copied below, and not
    // what the server stored.
    QList<QVariantMap> abonnesImportes()
    {
        QList<QVariantMap> r;
        if (!enLigne()) {
            // Only the row with both the seeded name and the seeded key is left out, so an
            // imported subscriber of the same name is still counted.
            for (const auto& l : db.rawQuery("SELECT * FROM abonnes_service WHERE nom <> 'Mwamba' OR iu <> '111111111111' ORDER BY id")) r << l;
        } else {
            for (const auto& q : serveur().requetesVers(abonnes::cheminApiAbonnes))
                if (q.champ("action") == "add_abonne" && q.champ("iu") != "111111111111") {
                    QVariantMap m;
                    for (const char* c : {"nom", "telephone", "password", "id_suc", "zone", "devise", "cout_unit_prestation"}) m.insert(c, q.champ(c));
                    r << m;
                }
        }
        return r;
    }
    // The uploads the import started end before the test does.
    void attendreEnvois()
    {
        // Online the rows went to the server directly, so there is no local row waiting to be
        // sent.
        if (enLigne()) return;
        EXPECT_TRUE(attendreQue([&] {
            // Rows marked 'no' are those still to be sent. The seeded subscriber is excluded
            // because the import did not create it. Tests that turn automatic sync off do not call
            // this helper.
            return db.rawQuery("SELECT 1 FROM abonnes_service WHERE etat = 'no' AND iu <> '111111111111' UNION ALL SELECT 1 FROM prestation_abonnes WHERE etat = 'no'").isEmpty();
        }, 15000));
    }
    // Counts only prestations labelled "Importé"; locally they must also be pending, so one
    // written with another payment status shows up as a missing one.
    int prestationsImportees()
    {
        if (!enLigne()) return db.rawQuery("SELECT COUNT(*) AS n FROM prestation_abonnes WHERE observation = 'Importé' AND status_paie = 'pending'").first().value("n").toInt();
        int n = 0;
        for (const auto& q : serveur().requetesVers(abonnes::cheminApiAbonnes))
            if (q.champ("action") == "add_prestation" && q.champ("observation") == "Importé") ++n;
        return n;
    }
};

TEST_P(ImportExcel, ThePreviewFlagsKnownSubscribersAndTheImportWritesRowsAndPrestations)
{
    auto* e = ouvrir();
    // Four data rows exercise the rules together: a comma in the count and in the price, a known
    // subscriber in another case, a blank name, and a row with nothing but a name.
    ecrireCsv("Nom;Téléphone;Nombre;Prix;Devise;Mot de passe\n"
              "Awa;0811111111;2,5;1.500,50;USD;1234\n"
              "mwamba;0998877665;1;10;FC;\n"
              "   ;0800000000;3;1;USD;\n"
              "Seul;;;;;\n");
    e->_showExcelImport();
    toutesSuccursales();
    FeuilleBas* a = apercu();
    ASSERT_NE(a, nullptr);
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("apercu_import_abonnes.png"));
    // The blank name is dropped, which leaves 3 subscribers. Their counts are 3 (2,5 rounded), 1
    // and 0 (empty cell), so 4 prestations.
    EXPECT_EQ(trouver<QLabel>(a, "resumeImport")->text(),
              "Succursale : Toutes les succursales\n3 abonné(s) • 4 prestation(s) à générer\nEn-tête reconnu\n"
              "1 ligne(s) semblent déjà enregistrées (signalées ci-dessous).");
    auto* liste = trouver<QListWidget>(a, "listeApercuImport");
    ASSERT_EQ(liste->count(), 3);
    EXPECT_EQ(liste->item(0)->text(), "1. Awa\n0811111111 • 1.500,50 USD • Nb prest: 3");
    // The flag ignores case: "mwamba" in the file matches "Mwamba" in the register because the
    // phone is the same too. It only warns, as this row is written with the others below.
    EXPECT_TRUE(liste->item(1)->text().endsWith("Déjà enregistré : même nom et même téléphone"));
    // Missing phone and price leave no empty segment or stray separator in the line.
    EXPECT_EQ(liste->item(2)->text(), "3. Seul\nNb prest: 0");
    // The code typed in the file must not be shown in any line of the preview.
    for (int i = 0; i < liste->count(); ++i) EXPECT_FALSE(liste->item(i)->text().contains("1234"));
    cliquer(a, "boutonConfirmerImport");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("3 abonné(s) et 4 prestation(s) importés."); }, 15000));
    EXPECT_EQ(prestationsImportees(), 4);
    const auto lignes = abonnesImportes();
    ASSERT_EQ(lignes.size(), 3);
    // The code is written only as its hash, in the register's own branch.
    const QString code = lignes.at(0).value("password").toString();
    EXPECT_TRUE(MotDePasse::estEmpreinte(code)) << code.toStdString();
    EXPECT_TRUE(MotDePasse::verifier("1234", code));
    // Choosing all the branches still writes the subscriber in the branch of the preferences, S1.
    EXPECT_EQ(lignes.at(0).value("id_suc").toString(), "S1");
    EXPECT_DOUBLE_EQ(lignes.at(0).value("cout_unit_prestation").toDouble(), 1500.5);
    // An empty currency stays empty; the "FC" of the preferences is not put in its place.
    EXPECT_EQ(lignes.at(2).value("devise").toString(), "");
    if (!enLigne()) {
        EXPECT_TRUE(clesSynchronisees(db.db()));
        const auto p = db.rawQuery("SELECT iu FROM prestation_abonnes UNION ALL SELECT iu FROM abonnes_service");
        QSet<QString> cles;
        for (const auto& l : p) cles.insert(l.value("iu").toString());
        // UNION ALL keeps duplicates while the set drops them, so equal sizes prove that no key is
        // shared, within a table or between the two.
        EXPECT_EQ(cles.size(), p.size()) << "une clé donnée deux fois";
    }
    // The register reloads by itself after the import: 3 new subscribers and the seeded one.
    ASSERT_TRUE(attendreQue([&] { return e->registre().tous.size() == 4; }));
    attendreEnvois();
}

// Ten thousand rows: the preview's lines are made beside the interface and the list fills by turns
// to its last row, a known subscriber flagged there as at the top.
TEST_P(ImportExcel, ALargeSheetIsPreviewedWholeWithItsKnownSubscribersFlagged)
{
    auto* e = ouvrir();
    QString csv = "Nom;Téléphone;Nombre\n";
    // The number is padded to eight digits after "08", so row 1 has 0800000001. The loop makes
    // 9999 rows and the known subscriber is the 10000th.
    for (int i = 1; i < 10000; ++i) csv += QStringLiteral("Abonne%1;08%2;1\n").arg(i).arg(i, 8, 10, QLatin1Char('0'));
    csv += "MWAMBA;0998877665;2\n";
    ecrireCsv(csv);
    e->_showExcelImport();
    toutesSuccursales();
    FeuilleBas* a = apercu();
    ASSERT_NE(a, nullptr);
    // The totals cover the whole sheet even while the list is still filling: 9999 rows of 1
    // prestation and one of 2 make 10001.
    EXPECT_EQ(trouver<QLabel>(a, "resumeImport")->text(),
              "Succursale : Toutes les succursales\n10000 abonné(s) • 10001 prestation(s) à générer\nEn-tête reconnu\n"
              "1 ligne(s) semblent déjà enregistrées (signalées ci-dessous).");
    auto* liste = trouver<QListWidget>(a, "listeApercuImport");
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 10000; }, 20000)) << liste->count();
    EXPECT_EQ(liste->item(0)->text(), "1. Abonne1\n0800000001 • Nb prest: 1");
    EXPECT_EQ(liste->item(9999)->text(), "10000. MWAMBA\n0998877665 • Nb prest: 2\nDéjà enregistré : même nom et même téléphone");
    // The neighbour of the flagged row must stay unflagged, which would fail if the flags were
    // shifted by one row.
    EXPECT_FALSE(liste->item(9998)->text().contains("Déjà"));
}

// A row the database refuses leaves nothing of itself; the rows around it are written.
TEST_P(ImportExcel, OneRowIsOneTransaction)
{
    if (enLigne()) GTEST_SKIP() << "en ligne, le serveur écrit les lignes";
    auto* e = ouvrir();
    // The trigger fires on the prestation and not on the subscriber, so the test shows that a
    // refused prestation also takes its subscriber away. RAISE(ABORT) is reported by SQLite as a
    // constraint failure, which the import treats as a refusal of that row alone.
    db.rawUpdate("CREATE TRIGGER casse BEFORE INSERT ON prestation_abonnes WHEN NEW.nom_client = 'Casse' BEGIN SELECT RAISE(ABORT, 'refus'); END");
    ecrireCsv("Nom;Nombre;Prix;Devise\nAvant;1;5;USD\nCasse;2;5;USD\nApres;1;5;USD\n");
    e->_showExcelImport();
    toutesSuccursales();
    FeuilleBas* a = apercu();
    ASSERT_NE(a, nullptr);
    cliquer(a, "boutonConfirmerImport");
    // "Casse" and its two prestations are left out of the totals, so only what is really in the
    // tables is announced.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("2 abonné(s) et 2 prestation(s) importés."); }, 15000));
    EXPECT_TRUE(db.rawQuery("SELECT 1 FROM abonnes_service WHERE nom = 'Casse'").isEmpty());
    EXPECT_EQ(db.rawQuery("SELECT 1 FROM abonnes_service WHERE nom IN ('Avant', 'Apres')").size(), 2);
    EXPECT_TRUE(clesSynchronisees(db.db()));
    attendreEnvois();
}

// A failure that is no refused value (here an error SQLite raises inside the write, as a full or
// damaged file would) stops the import: in one batch nothing is written and the register says why;
// in batches of one row the row before it stays, and the register says what was written, why the
// rest was not and how to finish, rather than reporting the rows after it as imported. The same
// sheet imported again, once the database takes every row, writes the rest and nothing twice.
TEST_P(ImportExcel, ADatabaseThatCanTakeNoRowStopsTheImportAndSaysWhatItWrote)
{
    if (enLigne()) GTEST_SKIP() << "en ligne, le serveur écrit les lignes";
    prefs().setString("auto_sync_active", "non");
    auto* e = ouvrir();
    // Malformed JSON raises a general SQLite error instead of a constraint failure. That
    // difference makes the import stop here, where the trigger of the previous test only made it
    // skip a row.
    db.rawUpdate("CREATE TRIGGER casse BEFORE INSERT ON prestation_abonnes WHEN NEW.nom_client = 'Casse' BEGIN SELECT json('illisible'); END");
    ecrireCsv("Nom;Nombre;Prix;Devise\nAvant;1;5;USD\nCasse;2;5;USD\nApres;1;5;USD\n");
    const QString pourquoi = QStringLiteral("Une erreur de la base de données l'en a empêché : réessayez ; si elle revient, redémarrez le programme.");
    struct Cas {
        int lignesParLot;
        QString message;
        int abonnes, prestations;
    };
    // With three rows in a batch, "Avant" is rolled back along with "Casse" and nothing stays.
    // With one row in a batch, "Avant" is already committed when "Casse" fails, and "Apres" is not
    // tried, hence the 2 last rows. The order matters: the first case leaves the tables empty for
    // the second.
    const Cas cas[] = {
        {3, "Aucun abonné n'a été importé. " + pourquoi, 0, 0},
        {1,
         "1 abonné(s) et 1 prestation(s) importés. Les 2 derniers abonnés du fichier n'ont pas été écrits. " + pourquoi +
             " Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.",
         1, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.lignesParLot);
        // The batch size is a static setting that outlives the loop, so the later imports of this
        // test also run one row at a time.
        EcritureParLots::fixerUnitesParLot(c.lignesParLot);
        e->_showExcelImport();
        toutesSuccursales();
        FeuilleBas* a = apercu();
        ASSERT_NE(a, nullptr);
        cliquer(a, "boutonConfirmerImport");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(c.message); }, 15000)) << "[" << f->messages().join("|").toStdString() << "]";
        EXPECT_EQ(abonnesImportes().size(), c.abonnes);
        EXPECT_EQ(prestationsImportees(), c.prestations);
        // The closed preview must be gone before the next import, or apercu() could return the old
        // sheet.
        ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("feuilleApercuImport") == nullptr; }));
    }
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("import_abonnes_coupe_1366.png"));
    // Again on a narrow window, the database still refusing: the row written before is already
    // there, and the message says so too.
    e = ouvrir(480);
    e->_showExcelImport();
    toutesSuccursales();
    FeuilleBas* etroit = apercu();
    ASSERT_NE(etroit, nullptr);
    cliquer(etroit, "boutonConfirmerImport");
    // "Avant" is recognised as already present and not written again, then "Casse" stops the
    // import as before, so the count of unwritten rows is still 2.
    const QString encore = "0 abonné(s) et 0 prestation(s) importés. 1 abonné(s) déjà présent(s). Les 2 derniers abonnés du fichier n'ont pas été écrits. " +
                           pourquoi + " Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.";
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(encore); }, 15000)) << "[" << f->messages().join("|").toStdString() << "]";
    ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("feuilleApercuImport") == nullptr; }));
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("import_abonnes_coupe_480.png"));
    db.rawUpdate("DROP TRIGGER casse");
    e->_showExcelImport();
    toutesSuccursales();
    FeuilleBas* a = apercu();
    ASSERT_NE(a, nullptr);
    cliquer(a, "boutonConfirmerImport");
    // What remained is written: "Casse" with 2 prestations and "Apres" with 1.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("2 abonné(s) et 3 prestation(s) importés. 1 abonné(s) déjà présent(s)."); }, 15000))
        << "[" << f->messages().join("|").toStdString() << "]";
    EXPECT_EQ(abonnesImportes().size(), 3);
    // Over all the runs: 1 for "Avant", 2 for "Casse" and 1 for "Apres". A larger total would mean
    // that a resumed import had repeated some.
    EXPECT_EQ(prestationsImportees(), 4);
    EXPECT_TRUE(clesSynchronisees(db.db()));
}

// The file held by another connection's write for the whole import: nothing is written, and the
// register says why in French, SQLite's own text left to the log.
TEST_P(ImportExcel, ADatabaseHeldElsewhereWritesNothingAndSaysSoInFrench)
{
    if (enLigne()) GTEST_SKIP() << "en ligne, le serveur écrit les lignes";
    prefs().setString("auto_sync_active", "non");
    auto* e = ouvrir();
    ecrireCsv("Nom;Nombre;Prix;Devise\nAvant;1;5;USD\nApres;2;5;USD\n");
    e->_showExcelImport();
    toutesSuccursales();
    FeuilleBas* a = apercu();
    ASSERT_NE(a, nullptr);
    SqliteDb autre;
    autre.ouvrir(db.chemin());
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything. It comes after the
    // preview has opened, so the file is read normally and only the import's write meets the lock.
    autre.exec("BEGIN IMMEDIATE");
    cliquer(a, "boutonConfirmerImport");
    const QString attendu = QStringLiteral("Aucun abonné n'a été importé. La base de données est occupée par un autre enregistrement : réessayez dans un instant.");
    // The outcome is kept rather than asserted here, because a failed ASSERT would leave the test
    // before the ROLLBACK below releases the lock.
    const bool dit = attendreQue([&] { return f->aAffiche(attendu); }, 30000);
    autre.exec("ROLLBACK");
    ASSERT_TRUE(dit) << "[" << f->messages().join("|").toStdString() << "]";
    EXPECT_TRUE(abonnesImportes().isEmpty());
    EXPECT_EQ(prestationsImportees(), 0);
}

// A few hundred bytes asking millions of prestations are refused in French before anything is
// written, when the file is read and again by the writer whatever its caller checked; at the cap
// the file is taken.
TEST_P(ImportExcel, PrestationsPastTheImportsCapAreRefusedBeforeAnythingIsWritten)
{
    auto* e = ouvrir();
    QString csv = "Nom;Nombre\n";
    QList<QVariantMap> lignes;
    for (int i = 0; i < 20; ++i) {
        csv += QStringLiteral("A%1;100000\n").arg(i);
        lignes.append({{"nom", QStringLiteral("A%1").arg(i)}, {"nombre_prestation", "100000"}});
    }
    // 20 rows of 100000 make 2 000 000. The thousands are separated by the narrow non-breaking
    // space U+202F, so an ordinary space would not match.
    const QString refus = QStringLiteral("Le fichier demande 2\u202F000\u202F000 prestations ; une importation en crée au plus 20\u202F000. "
                                         "Réduisez le nombre de prestations puis choisissez le fichier à nouveau.");
    ASSERT_LT(csv.size(), 400);
    ecrireCsv(csv);
    e->_showExcelImport();
    toutesSuccursales();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(refus); })) << "[" << f->messages().join("|").toStdString() << "]";
    EXPECT_EQ(f->superpose<FeuilleBas>("feuilleApercuImport"), nullptr);
    // Calls the writer directly with the same rows, bypassing the screen: it must refuse by
    // itself, with the same text.
    const ResultatImportAbonnes r = attendre(AbonnesService::insertAbonnesBulk(lignes, "S1"));
    EXPECT_EQ(r.erreur, refus);
    EXPECT_EQ(r.abonnes, 0);
    EXPECT_TRUE(abonnesImportes().isEmpty());
    EXPECT_EQ(prestationsImportees(), 0);
    // Exactly 20000 is accepted. The nameless row's 9 must not be added, since 20009 would pass
    // the cap; rows that will not be imported do not count.
    EXPECT_EQ(abonnes::refusPrestations({{{"nom", "B"}, {"nombre_prestation", "20000"}}, {{"nom", ""}, {"nombre_prestation", "9"}}}), QString());
}

TEST_P(ImportExcel, WithZonesTheChosenZoneGoesOnEveryRow)
{
    // Set before the register opens, so that it loads its zones and the import asks for one.
    prefs().setString("gerer_par_zone", "oui");
    if (enLigne())
        attendre(abonnes::ApiAbonnes::appeler(abonnes::cheminApiZones, "add_zone", champsDe(QStringLiteral("iu"), QStringLiteral("Z1"), QStringLiteral("nom"), QStringLiteral("Gombe")),
                                              std::chrono::seconds(15), abonnes::ApiAbonnes::Genre::Ecriture));
    else
        db.insert("zones_abonnes", {{"nom", "Gombe"}, {"iu", "Z1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return !e->registre().zones.isEmpty(); }));
    // Pairs the row to click with the zone expected on the subscriber: the first row means no zone
    // and gives an empty text.
    for (const auto& [choix, zone] : QList<std::pair<int, QString>>{{1, "Z1"}, {0, ""}}) {
        SCOPED_TRACE(zone.toStdString());
        ecrireCsv("nom,telephone\nKabila,0811\n");
        e->_showExcelImport();
        toutesSuccursales();
        QListWidget* zones = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (zones = trouver<QListWidget>(f->superpose<FeuilleBas>("feuilleZoneImport"), "listeZoneImport")) != nullptr; }));
        ASSERT_EQ(zones->count(), 2);
        EXPECT_EQ(zones->item(0)->text(), "Aucune zone (tout)");
        EXPECT_EQ(zones->item(1)->text(), "Gombe");
        emit zones->itemClicked(zones->item(choix));
        FeuilleBas* a = apercu();
        ASSERT_NE(a, nullptr);
        // The second pass imports the same one-line sheet and must still add a row, so the count
        // is compared with the one before the import and not with a fixed number.
        const int avant = abonnesImportes().size();
        cliquer(a, "boutonConfirmerImport");
        ASSERT_TRUE(attendreQue([&] { return abonnesImportes().size() == avant + 1; }, 15000));
        EXPECT_EQ(abonnesImportes().last().value("zone").toString(), zone);
        ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("feuilleApercuImport") == nullptr; }));
        attendreEnvois();
    }
}

TEST_P(ImportExcel, UnreadableFilesAndEmptySheetsWriteNothing)
{
    auto* e = ouvrir();
    struct Cas {
        const char* nom;
        QString contenu;
        const char* message;
    };
    // A null message means that the expected text is obtained from the reader itself below.
    // "vide.csv" has a valid header but only blank cells, so it can be read and yields no
    // subscriber.
    const QList<Cas> cas{{"ancien.xls", "x", nullptr}, {"vide.csv", "Nom;Tel\n;\n", "Aucune ligne exploitable dans le fichier."},
                         {"abime.xlsx", "pas un zip", nullptr}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        fichier = dossier() + "/" + c.nom;
        QFile fi(fichier);
        ASSERT_TRUE(fi.open(QIODevice::WriteOnly));
        fi.write(c.contenu.toUtf8());
        // Closed explicitly because the QFile lives until the end of the iteration, and its
        // buffered bytes might not be on the disk when the reader opens the path.
        fi.close();
        // A refused or damaged file shows the reader's own message.
        QString attendu = c.message ? QString(c.message) : QString();
        if (!c.message) {
            try {
                // Reads the file as the screen will, to learn the error. A format error is shown
                // as it is, while any other exception gets a prefix, hence the two handlers. If
                // nothing is thrown the expected text stays empty and the assertion below fails.
                attendre(SpreadsheetReader::readRows(fichier));
            } catch (const ErreurFormatTableur& x) {
                attendu = QString::fromUtf8(x.what());
            } catch (const std::exception& x) {
                attendu = "Erreur lecture du fichier: " + QString::fromUtf8(x.what());
            }
            ASSERT_FALSE(attendu.isEmpty());
        }
        e->_showExcelImport();
        toutesSuccursales();
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(attendu); })) << "[" << f->messages().join("|").toStdString() << "]";
        EXPECT_EQ(f->superpose<FeuilleBas>("feuilleApercuImport"), nullptr);
    }
    EXPECT_TRUE(abonnesImportes().isEmpty());
}

TEST_P(ImportExcel, TheModelIsWrittenThenOpened)
{
    auto* e = ouvrir();
    // The opener refuses this first time, and the model must be saved and its path announced all
    // the same.
    attendre(e->_downloadTemplate());
    // Copied because the second download overwrites cheminOuvert; comparing the two shows that the
    // same path is reused.
    const QString chemin = cheminOuvert;
    ASSERT_TRUE(chemin.endsWith("/Norvanta/modele_abonnes.xlsx")) << chemin.toStdString();
    EXPECT_TRUE(f->aAffiche("Modèle enregistré : " + chemin));
    const auto t = attendre(SpreadsheetReader::readRows(chemin));
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t.first(), SpreadsheetReader::champsAbonnes());
    ouvertureAcceptee = true;
    attendre(e->_downloadTemplate());
    EXPECT_EQ(cheminOuvert, chemin);
}

// The app-bar menu's entries and the cards of the shown subscribers.
TEST_P(ImportExcel, TheMenusLeadToTheSpreadsheetAndTheCards)
{
    {
        // At a phone's width the register still fits its window.
        auto* etroit = ouvrir(480);
        etroit->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("abonnes_480.png"));
        // A larger minimum width would force the window wider than the phone's screen.
        EXPECT_LE(etroit->minimumSizeHint().width(), 480);
    }
    auto* e = ouvrir();
    auto* menu = trouver<QMenu>(e, "menuAbonnes");
    ASSERT_NE(menu, nullptr);
    QStringList entrees;
    for (auto* a : menu->actions()) entrees << a->text();
    QStringList attendues{"Historique des paiements", "Importer depuis Excel", "Télécharger le modèle Excel", "Générer les cartes"};
    // The data export and import entries are offered only in local mode.
    if (!enLigne()) attendues << "Exporter les données" << "Importer les données";
    EXPECT_EQ(entrees, attendues);
    // Position 3 is "Générer les cartes", as the list compared just above guarantees.
    menu->actions().at(3)->trigger();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "CarteAbonneScreen"; }));
    f->nav->pop();
    // The search is set directly on the register, so the filter has to be applied by hand. It
    // leaves no subscriber shown, and the cards are made from those shown: a message appears and
    // the route does not change.
    e->registre().recherche = "personne";
    e->registre()._applyFilter();
    e->_genererCartes();
    EXPECT_TRUE(f->aAffiche("Aucun abonné à imprimer."));
    EXPECT_EQ(f->route(), "AbonnesServiceScreen");
}

// Bool() gives false then true, and the last argument turns them into the readable suffixes
// "Local" and "EnLigne" in the test names.
INSTANTIATE_TEST_SUITE_P(DeuxModes, ImportExcel, ::testing::Bool(), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });
}
