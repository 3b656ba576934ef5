// The product import stores the same rows whichever way it goes: a sheet read straight from its
// bytes gives the rows the XML reader gives, and the rows written by the import's statements
// prepared once are, column for column, those that one insertion of the rules' maps per row writes.
#include "catalogue/import_produits_service.h"
#include "produits/reference_categorie.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "services/spreadsheet_reader.h"

using namespace zolt;
using namespace zolt::test;

namespace {
using Table = SpreadsheetReader::Table;

const QByteArray cheminsDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// A workbook where each awkward spelling occurs: shared and inline texts, numbers stored as text,
// empty and missing cells, date serials and written dates, an entity, formulas, accents, a
// prefixed attribute, barcodes used twice (in the sheet and by a product already there), a row
// without a name, a name the branch holds already. `commentaire` puts a comment between two rows:
// the XML reader passes over it, the bytes reader leaves such a sheet to the XML reader.
QByteArray classeurDifficile(bool commentaire)
{
    const QByteArray partagees = cheminsDeclaration +
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\" uniqueCount=\"4\">"
        "<si><t>Produit</t></si><si><t>Savon Lux</t></si><si><t xml:space=\"preserve\"> Hygiène </t></si><si><t>Qté</t></si></sst>";
    auto en = [](const char* ref, const char* texte) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + texte + "</t></is></c>";
    };
    auto val = [](const char* ref, const char* v) { return QByteArray("<c r=\"") + ref + "\"><v>" + v + "</v></c>"; };
    auto par = [](const char* ref, int i) { return QByteArray("<c r=\"") + ref + "\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c>"; };
    QByteArray lignes;
    lignes += "<row r=\"1\" spans=\"1:10\" x14ac:dyDescent=\"0.25\">" + par("A1", 0) + en("B1", "Prix d&apos;Achat") + en("C1", "Prix de Vente") +
              par("D1", 3) + en("E1", "Catégorie") + "</row>\n";
    lignes += "<row r=\"2\">" + par("A2", 1) + val("B2", "800") + en("C2", "1 000,50") + val("D2", "12") + par("E2", 2) + en("F2", " 5 ") +
              val("G2", "46387") + en("I2", "6001") + en("J2", "FC") + "</row>\n";
    lignes += "<row r=\"3\">\n  " + en("A3", "Café moulu &amp; grains") + "<c r=\"B3\"/>" + val("C3", "2500") +
              "<c r=\"D3\"><f>C3/100</f><v>25</v></c>" + en("E3", "  boissons ") + en("G3", "31/12/2026") + en("H3", "Produit") +
              en("I3", "6001") + "\n</row>\n";
    if (commentaire) lignes += "<!-- relu par le lecteur XML -->";
    lignes += "<row r=\"4\">" + val("B4", "10") + val("C4", "12") + "</row>";
    lignes += "<row r=\"5\">" + en("A5", "éclair") + val("C5", "1") + val("D5", "1") + "</row>";
    lignes += "<row r=\"6\">" + en("A6", "Coupe de cheveux") + val("C6", "5000") + val("D6", "3") + en("H6", "Service") + en("I6", "555") +
              "</row>";
    lignes += "<row r=\"7\"><c r=\"A7\" t=\"str\"><f>\"Riz\"&amp;\" 5 kg\"</f><v>Riz 5 kg</v></c>" + val("B7", "0") + val("C7", "16500.5") +
              en("D7", "2,5") + en("E7", "Nouvelle catégorie") + val("F7", "07") + en("G7", "2027-01-31") + "</row>";
    lignes += "<row r=\"9\">" + en("A9", "Bougie") + val("B9", "300") + val("C9", "500") + val("D9", "-1") + par("E9", 2) + en("J9", "") +
              "</row><row r=\"10\"/>";
    const QByteArray feuille = cheminsDeclaration +
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"><dimension ref=\"A1:J10\"/><sheetData>" +
        lignes + "</sheetData></worksheet>";
    return archiveZip({{"xl/sharedStrings.xml", partagees}, {"xl/worksheets/sheet1.xml", feuille}});
}

class CheminsImport : public AvecImporteur {
protected:
    void SetUp() override
    {
        AvecImporteur::SetUp();
        bdd().insert("categories", {{"categorie", "Boissons"}, {"idm", "M1"}, {"id_enligne", "12"}, {"status", "0"}});
        bdd().insert("produits", {{"produit", "Éclair"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"barcode", "555"}});
    }

    // Every row the import may have written, in order. The keys a table gives count on from the
    // rows taken away before, so each row id is replaced by its rank (and a product's id where
    // another row points to it by the product's rank); the random part of each product and
    // category key is cut.
    QMap<QString, Lignes> ecrits()
    {
        QMap<QString, Lignes> r;
        QHash<qint64, int> rangProduit;
        for (const char* table : {"produits", "entre_sorties", "categories", "produits_fragments_attente"}) {
            Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
            const QString nom = QString::fromLatin1(table);
            for (int i = 0; i < lignes.size(); ++i) {
                Ligne& l = lignes[i];
                if (nom == "produits") {
                    rangProduit.insert(l.value("id").toLongLong(), i);
                    l.insert("iu", l.value("iu").toString().chopped(4));
                }
                if (nom == "categories") {
                    const QString cle = l.value("iu").toString();
                    l.insert("iu", cle.size() > 5 ? cle.left(cle.size() - 5) + cle.right(1) : cle);
                }
                if (nom == "entre_sorties") l.insert("id_produit", rangProduit.value(l.value("id_produit").toLongLong(), -1));
                l.insert("id", nom == "produits_fragments_attente" ? rangProduit.value(l.value("id").toLongLong(), -1) : i);
            }
            r.insert(nom, lignes);
        }
        return r;
    }

    // Takes away what the import added, so that the other way writes into the same tables.
    void oterImport()
    {
        bdd().execute("DELETE FROM entre_sorties");
        bdd().execute("DELETE FROM produits WHERE produit <> 'Éclair'");
        bdd().execute("DELETE FROM categories WHERE categorie <> 'Boissons'");
        bdd().execute("DELETE FROM produits_fragments_attente WHERE id NOT IN (SELECT id FROM produits)");
    }

    // The rules' maps written one insertion per row, in one transaction on a connection of its
    // own, with what the branch held before.
    void importerParLesCartes(QList<LigneImport> lignes)
    {
        for (LigneImport& l : lignes)
            if (l.value("devise").trimmed().isEmpty()) l.insert("devise", "USD");
        ReglesImportProduits::Contexte c{"M1", "S1", "Amani", "amani@ex.cd", "U7", Horloge::maintenant().toMSecsSinceEpoch() * 1000, "2026-05-04"};
        ReglesImportProduits regles(c, {"ÉCLAIR"}, {"555"}, {{"boissons", "12"}});
        SqliteDb db;
        db.ouvrir(bdd().db().chemin());
        db.exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL");
        db.exec("BEGIN IMMEDIATE");
        Transaction t(db);
        const ReglesImportProduits::CreerCategorie creer = [&](const QString& nom) {
            t.insert("categories", {{"categorie", nom}, {"idm", "M1"}, {"status", "0"}, {"etat", "no"}, {"id_enligne", 0}, {"iu", referenceCategorie(Horloge::maintenant())}},
                     Conflit::Remplacer);
            return QStringLiteral("0");
        };
        for (int i = 0; i < lignes.size(); ++i) {
            auto e = regles.preparer(lignes.at(i), i, creer);
            if (!e) continue;
            const qint64 id = t.insert("produits", e->produit, Conflit::Remplacer);
            if (!e->mouvement) continue;
            e->mouvement->insert("id_produit", id);
            t.insert("entre_sorties", *e->mouvement, Conflit::Remplacer);
        }
        db.exec("COMMIT");
    }
};
}

TEST_F(CheminsImport, BothReadersAndBothWritersStoreTheSameRows)
{
    // The two readers, with the import's columns and with every column.
    const Table rapide = SpreadsheetReader::lireOctets("difficile.xlsx", classeurDifficile(false), ProduitsExcelService::limitesLecture());
    const Table xml = SpreadsheetReader::lireOctets("difficile.xlsx", classeurDifficile(true), ProduitsExcelService::limitesLecture());
    EXPECT_EQ(rapide, xml);
    EXPECT_EQ(SpreadsheetReader::lireOctets("difficile.xlsx", classeurDifficile(false)),
              SpreadsheetReader::lireOctets("difficile.xlsx", classeurDifficile(true)));
    ASSERT_EQ(rapide.size(), 9);
    EXPECT_EQ(rapide.at(0), QStringList({"Produit", "Prix d'Achat", "Prix de Vente", "Qté", "Catégorie"}));
    EXPECT_EQ(rapide.at(1), QStringList({"Savon Lux", "800", "1 000,50", "12", "Hygiène", "5", "46387", "", "6001", "FC"}));
    EXPECT_EQ(rapide.at(2), QStringList({"Café moulu & grains", "", "2500", "25", "boissons", "", "31/12/2026", "Produit", "6001"}));
    EXPECT_EQ(rapide.at(6).at(0), "Riz 5 kg");
    EXPECT_TRUE(rapide.at(8).isEmpty());

    const QList<LigneImport> lignes = ProduitsExcelService::parser(rapide);
    ASSERT_EQ(lignes.size(), 6) << "le titre, la ligne sans nom et la ligne vide ne sont pas des produits";

    ProduitsExcelService service(bdd());
    const ResultatImport r = attendre(service.importer(lignes, [](int, int) {}));
    EXPECT_EQ(r.imported, 5);
    EXPECT_EQ(r.ignored, 1);
    const QMap<QString, Lignes> parLesInstructions = ecrits();
    oterImport();
    importerParLesCartes(lignes);
    const QMap<QString, Lignes> parLesCartes = ecrits();

    ASSERT_EQ(parLesInstructions.keys(), parLesCartes.keys());
    for (auto it = parLesCartes.cbegin(); it != parLesCartes.cend(); ++it) {
        const Lignes& attendues = it.value();
        const Lignes& obtenues = parLesInstructions.value(it.key());
        ASSERT_EQ(obtenues.size(), attendues.size()) << it.key().toStdString();
        for (qsizetype i = 0; i < attendues.size(); ++i)
            for (auto c = attendues.at(i).cbegin(); c != attendues.at(i).cend(); ++c)
                EXPECT_EQ(obtenues.at(i).value(c.key()), c.value())
                    << it.key().toStdString() << " ligne " << i << " colonne " << c.key().toStdString() << " : "
                    << obtenues.at(i).value(c.key()).toString().toStdString() << " au lieu de " << c.value().toString().toStdString();
    }
    // What the rows hold is what the rules say, so the comparison is not between two empty tables.
    const Lignes produits = parLesCartes.value("produits");
    ASSERT_EQ(produits.size(), 6);
    EXPECT_EQ(produits.at(1).value("produit").toString(), "Savon Lux");
    EXPECT_DOUBLE_EQ(produits.at(1).value("pv").toDouble(), 1000.5);
    EXPECT_EQ(produits.at(1).value("dateexp").toString(), "2026-12-31");
    EXPECT_EQ(produits.at(2).value("produit").toString(), "Café moulu & grains");
    EXPECT_NE(produits.at(2).value("barcode").toString(), "6001") << "code barre déjà pris dans la feuille";
    EXPECT_EQ(produits.at(2).value("devise").toString(), "USD");
    EXPECT_EQ(produits.at(2).value("id_categorie").toString(), "12");
    EXPECT_NE(produits.at(3).value("barcode").toString(), "555");
    EXPECT_EQ(parLesCartes.value("entre_sorties").size(), 3) << "ni le service ni la quantité négative n'ont de mouvement d'ouverture";
    EXPECT_EQ(parLesCartes.value("categories").size(), 3);
}

namespace {
// What a reading gave: its rows, or the kind and words of its refusal.
struct LectureDonnee {
    Table lignes;
    QString refus;
};

const QByteArray partageesSimples = cheminsDeclaration + "<sst><si><t>zéro</t></si><si><t>un</t></si></sst>";

// `commentaire` adds a comment to the sheet's rows, or to the shared strings when they are given.
LectureDonnee lectureDe(const QByteArray& lignes, bool commentaire, const LimitesTableur& limites, const QByteArray& sst = {})
{
    const QByteArray feuille = cheminsDeclaration +
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"><sheetData>" +
        lignes + (commentaire && sst.isEmpty() ? "<!-- fin -->" : "") + "</sheetData></worksheet>";
    QByteArray partagees = sst.isEmpty() ? partageesSimples : sst;
    if (commentaire && !sst.isEmpty()) {
        const qsizetype fin = partagees.lastIndexOf("</");
        if (fin > 0) partagees.insert(fin, "<!-- fin -->");
    }
    LectureDonnee r;
    try {
        r.lignes = SpreadsheetReader::lireOctets("cas.xlsx", archiveZip({{"xl/sharedStrings.xml", partagees}, {"xl/worksheets/sheet1.xml", feuille}}),
                                                 limites);
    } catch (const ErreurFormatTableur& e) {
        r.refus = "format : " + QString::fromUtf8(e.what());
    } catch (const ErreurLectureTableur& e) {
        r.refus = "lecture : " + QString::fromUtf8(e.what());
    }
    return r;
}
}

// Each spelling a sheet may use gives the same rows, or the same refusal, whether the bytes reader
// reads it or leaves it to the XML reader (which a comment after the rows makes it do).
TEST(CheminsLecture, TheBytesReaderGivesTheRowsAndRefusalsOfTheXmlReader)
{
    const QByteArray cas[] = {
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a &lt;b&gt; &quot;c&quot; &apos;d&apos; &amp; &#233;&#x20AC;&#13;x</t></is></c></row>",
        "<row r='1'><c r='B1' t='s'><v> 1 </v></c><c r=\"A1\"><v>x</v></c></row>",
        "<row r=\"1\" ><c r=\"A1\" ><v >12</v ></c ></row >",
        "<row><c><v>1</v></c><c><v>2</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><f>SUM(B1:B2)</f><v>3</v></c><c r=\"B1\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>ok</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>riche</t></r><r><t> texte</t></r></is></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xC2\x85</t></is></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>&#1;</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>a]]>b</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" t=\"s\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  espaces  </t></is></c><c r=\"C1\"/></row><row r=\"2\"/>"
        "<row r=\"3\"><c r=\"AB3\"><v>loin</v></c><c r=\"D3\" t=\"inlineStr\"><is>\n <t>a</t> <t>b</t>\n</is></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\n\t<row r=\"2\"><c r=\"A2\"><v>2</v><v>3</v></c></row>",
        "<row r=\"1\" x14ac:dyDescent=\"0.25\"><c r=\"A1\"><v>1</v></c></row>",
        "<row r=\"1\" y:z=\"1\"><c r=\"A1\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"a1\"><v>minuscule</v></c><c r=\"C1\" t=\"s\"><v>7</v></c><c r=\"D1\" t=\"s\"/><c r=\"E1\" t=\"s\"><v>0</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</v></c></row>",
        "<row r=\"2000000\"><c r=\"A1\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>a\r\nb</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>sans fin</v></c>",
        "<row r=\"1\"><c r=\"A1\"><v>\xC3\x28</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>\xEF\xBF\xBE</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>&nbsp;</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x') + "</t></is></c></row>",
    };
    LimitesTableur etroites = ProduitsExcelService::limitesLecture();
    etroites.colonnes = 2;
    for (const LimitesTableur& limites : {LimitesTableur{}, etroites}) {
        for (const QByteArray& c : cas) {
            const LectureDonnee rapide = lectureDe(c, false, limites), xml = lectureDe(c, true, limites);
            EXPECT_EQ(rapide.refus, xml.refus) << c.left(200).constData();
            EXPECT_EQ(rapide.lignes, xml.lignes) << c.left(200).constData();
        }
    }
    // The shared strings likewise, read by a sheet that shows them all.
    QByteArray toutes;
    for (int i = 0; i < 4; ++i) toutes += "<c r=\"" + SpreadsheetReader::lettresColonne(i).toUtf8() + "1\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
    const QByteArray feuillePartagees = "<row r=\"1\">" + toutes + "</row>";
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray partagees[] = {
        cheminsDeclaration + "<sst " + ns + " count=\"4\" uniqueCount=\"4\"><si><t>a</t></si><si><t xml:space=\"preserve\"> b </t></si>"
                             "<si><r><rPr><b/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr><t>gras</t></r><r><t xml:space=\"preserve\"> et maigre</t></r></si>"
                             "<si><t/></si></sst>",
        "<sst " + ns + " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x\">\n <si>\n  <t>&amp;&#233;</t>\n </si>\n</sst>\n",
        cheminsDeclaration + "<sst " + ns + " y:z=\"1\"><si><t>a</t></si></sst>",
        cheminsDeclaration + "<sst " + ns + "><si><t>a</t><rPh sb=\"0\" eb=\"1\"><t>phonétique</t></rPh><phoneticPr fontId=\"1\"/></si></sst>",
        cheminsDeclaration + "<sst " + ns + "><si><t>\xC2\x85</t></si></sst>",
        cheminsDeclaration + "<sst " + ns + "><si><t>ouvert</t></si>",
        cheminsDeclaration + "<sst " + ns + "><si><t>a</t></si></sst><autre/>",
        cheminsDeclaration + "<!DOCTYPE sst [<!ENTITY e \"x\">]><sst " + ns + "><si><t>&e;</t></si></sst>",
        "\xEF\xBB\xBF" + cheminsDeclaration + "<sst " + ns + "><si><t>marque</t></si></sst>",
        cheminsDeclaration + "<sst " + ns + "/>",
        cheminsDeclaration + "<sst " + ns + "><si><t>\xC3\x28</t></si></sst>",
        cheminsDeclaration + "<sst " + ns + "><si><t>" + QByteArray(40000, 'y') + "</t></si></sst>",
    };
    for (const QByteArray& sst : partagees) {
        const LectureDonnee rapide = lectureDe(feuillePartagees, false, {}, sst), xml = lectureDe(feuillePartagees, true, {}, sst);
        EXPECT_EQ(rapide.refus, xml.refus) << sst.left(200).constData();
        EXPECT_EQ(rapide.lignes, xml.lignes) << sst.left(200).constData();
    }
    EXPECT_EQ(lectureDe(feuillePartagees, false, {}, partagees[0]).lignes, Table({{"a", "b", "gras et maigre", ""}}));

    // The cases are read, not all refused.
    EXPECT_EQ(lectureDe(cas[0], false, {}).lignes, Table({{QString::fromUtf8("a <b> \"c\" 'd' & é€\rx")}}));
    EXPECT_EQ(lectureDe(cas[1], false, {}).lignes, Table({{"x", "un"}}));
    EXPECT_FALSE(lectureDe(cas[7], false, {}).refus.isEmpty());
}
