/*
 * Turns a subscribers' file into records in two stages. `lireOctets` picks a reader from the file
 * name and returns rows of text cells; `mapToAbonnes` then decides which column feeds which field
 * and builds one map per named row. Headings are recognised by `_matchField` on text simplified by
 * `_norm`. The field order of `champsAbonnes` serves both the template and files without a heading
 * row, so a change there changes how such files are read.
 */
#include "services/spreadsheet_reader.h"
#include "services/spreadsheet_reader_commun.h"
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <new>

// What both readers share: the kinds refused by their extension, the trimming and the control
// characters, the choice of reader, the column letters and the subscribers' mapping. The CSV
// reader lives in spreadsheet_reader_csv.cpp, the workbook reader and writer in
// spreadsheet_reader_xlsx.cpp.
namespace zolt {

namespace {

const QString tableurMessageXls = QStringLiteral(
    "Le format .xls (Excel 97-2003) n'est pas supporté. Veuillez enregistrer le fichier au format .xlsx ou .csv.");
const QString tableurMessageInconnu = QStringLiteral("Format de fichier non supporté.");
}

using namespace tableur;

QString SpreadsheetReader::rogner(const QString& texte)
{
    // The byte order mark U+FEFF is not a space for Qt, so it is tested apart; left in place, it
    // would stick to the first heading of a file.
    auto blanc = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && blanc(texte.at(debut))) ++debut;
    while (fin > debut && blanc(texte.at(fin - 1))) --fin;
    return debut == 0 && fin == texte.size() ? texte : texte.mid(debut, fin - debut);
}

void SpreadsheetReader::verifierExtension(const QString& nom)
{
    // Only the name is looked at, whatever its case: "Liste.XLSX" passes.
    const QString bas = nom.toLower();
    if (bas.endsWith(QLatin1String(".csv")) || bas.endsWith(QLatin1String(".xlsx"))) return;
    if (bas.endsWith(QLatin1String(".xls"))) throw ErreurFormatTableur(tableurMessageXls);
    throw ErreurFormatTableur(tableurMessageInconnu);
}

// Returns the position of the first forbidden character, or -1 when there is none. Tab, line feed
// and carriage return are allowed; the other control characters are not, nor are the marks that
// change the direction of displayed text. "a" followed by U+202E gives 1.
qsizetype SpreadsheetReader::controleInterdit(QStringView texte)
{
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char16_t u = texte.at(i).unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069))
            return i;
    }
    return -1;
}

SpreadsheetReader::Table SpreadsheetReader::lireOctets(const QString& nom, const QByteArray& octets, const LimitesTableur& limites)
{
    // Past this check a name ends in .csv or .xlsx, which is why whatever is not CSV goes to the
    // workbook reader.
    verifierExtension(nom);
    try {
        if (nom.toLower().endsWith(QLatin1String(".csv"))) return _readCsv(tableurDecoderUtf8(octets, QStringLiteral("ce fichier CSV")), limites);
        return _readXlsx(octets, limites);
    } catch (const std::bad_alloc&) {
        // What was built is freed on the way here; the user reads why in French.
        throw ErreurFormatTableur(messageMemoire);
    }
}

QString SpreadsheetReader::lettresColonne(int index)
{
    QString lettres;
    // Letters count from 1 with no zero digit, hence the n - 1 at each turn. Index 25 gives Z;
    // index 26 starts at n = 27, gives A, then n = 1 gives A again: "AA". A negative index gives
    // an empty text.
    for (int n = index + 1; n > 0; n = (n - 1) / 26) lettres.prepend(QChar(u'A' + (n - 1) % 26));
    return lettres;
}

const QStringList& SpreadsheetReader::champsAbonnes()
{
    static const QStringList c{QStringLiteral("nom"),     QStringLiteral("categorie"),         QStringLiteral("telephone"),
                               QStringLiteral("adresse"), QStringLiteral("email"),             QStringLiteral("nombre_prestation"),
                               QStringLiteral("cout_unit_prestation"), QStringLiteral("devise"), QStringLiteral("password")};
    return c;
}

SpreadsheetReader::Table SpreadsheetReader::templateRows()
{
    // Each row follows the order of `champsAbonnes`, and `_matchField` recognises all nine
    // headings, so the template reads back by its heading row.
    return {champsAbonnes(),
            {QStringLiteral("Société Kivu Services"), QStringLiteral("Société"), QStringLiteral("+243810000001"), QStringLiteral("12 avenue du Lac, Goma"),
             QStringLiteral("contact@kivuservices.cd"), QStringLiteral("2"), QStringLiteral("5.00"), QStringLiteral("USD"), QStringLiteral("4821")},
            {QStringLiteral("ONG Mains Unies"), QStringLiteral("ONG"), QStringLiteral("+243990000002"), QStringLiteral("7 rue des Palmiers, Bukavu"),
             QStringLiteral("info@mainsunies.org"), QStringLiteral("4"), QStringLiteral("15"), QStringLiteral("USD"), QStringLiteral("3907")}};
}

QString SpreadsheetReader::_norm(const QString& texte)
{
    QString s = texte.toLower().trimmed();
    static const QList<std::pair<QString, QChar>> accents{{QStringLiteral("éèêë"), QLatin1Char('e')}, {QStringLiteral("àâä"), QLatin1Char('a')},
                                                          {QStringLiteral("îï"), QLatin1Char('i')},   {QStringLiteral("ôö"), QLatin1Char('o')},
                                                          {QStringLiteral("ùûü"), QLatin1Char('u')},  {QStringLiteral("ç"), QLatin1Char('c')}};
    for (QChar& c : s)
        for (const auto& [lettres, simple] : accents)
            if (lettres.contains(c)) c = simple;
    // Keeps only a-z and 0-9, so spaces, underscores and punctuation never block a match: "Coût
    // unit." becomes "coutunit". An accented letter outside the table above is dropped, not
    // replaced.
    QString r;
    for (const QChar c : std::as_const(s))
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) r.append(c);
    return r;
}

QString SpreadsheetReader::_matchField(const QString& entete)
{
    const QString n = _norm(entete);
    const auto un = [&n](std::initializer_list<const char*> mots) {
        for (const char* m : mots)
            if (n.contains(QLatin1String(m))) return true;
        return false;
    };
    // The first test that matches wins, so the order counts: "nombre" contains "nom", and tested
    // after the name it would be taken for one.
    if (un({"nombre", "nbr", "qte", "quantite"})) return QStringLiteral("nombre_prestation");
    if (un({"cout", "prix", "montant", "tarif"})) return QStringLiteral("cout_unit_prestation");
    if (un({"categ"})) return QStringLiteral("categorie");
    if (un({"tel", "phone", "contact"})) return QStringLiteral("telephone");
    if (un({"adresse", "address"})) return QStringLiteral("adresse");
    if (un({"mail"})) return QStringLiteral("email");
    if (un({"devise", "monnaie", "currency"})) return QStringLiteral("devise");
    if (un({"passe", "password", "mdp", "motdepasse"})) return QStringLiteral("password");
    // A heading such as "Nom user" is not taken as the subscriber's name.
    if (un({"nom"}) && !un({"user"})) return QStringLiteral("nom");
    return {};
}

AbonnesDuTableur SpreadsheetReader::mapToAbonnes(const Table& rows)
{
    AbonnesDuTableur r;
    if (rows.isEmpty()) return r;
    QList<std::pair<int, QString>> colonnes;
    const QStringList& premiere = rows.first();
    for (int i = 0; i < premiere.size(); ++i) {
        const QString champ = _matchField(premiere.at(i));
        if (champ.isEmpty()) continue;
        // When two headings lead to the same field, the leftmost column keeps it and the later one
        // is ignored.
        if (std::none_of(colonnes.begin(), colonnes.end(), [&](const auto& c) { return c.second == champ; })) colonnes.append({i, champ});
    }
    r.enTeteReconnu = colonnes.size() >= 2;
    if (!r.enTeteReconnu) {
        // The chance match is dropped, and columns are then taken by position, the first being the
        // name.
        colonnes.clear();
        for (int i = 0; i < champsAbonnes().size(); ++i) colonnes.append({i, champsAbonnes().at(i)});
    }
    for (const auto& c : std::as_const(colonnes)) r.colonnes.append(c.second);
    // Without a heading the first row is data and is read like the others.
    for (qsizetype l = r.enTeteReconnu ? 1 : 0; l < rows.size(); ++l) {
        const QStringList& ligne = rows.at(l);
        if (std::all_of(ligne.begin(), ligne.end(), [](const QString& c) { return c.trimmed().isEmpty(); })) continue;
        QVariantMap abonne;
        // A row shorter than its columns gets empty texts, so every record holds the same fields;
        // cells in columns not chosen are left out.
        for (const auto& [i, champ] : std::as_const(colonnes)) abonne.insert(champ, i < ligne.size() ? ligne.at(i) : QString());
        // A row without a name is left out. If a recognised heading has no name column, this drops
        // them all and the list comes back empty.
        if (abonne.value(QStringLiteral("nom")).toString().trimmed().isEmpty()) continue;
        r.abonnes.append(abonne);
    }
    return r;
}
}

