// The learners' sheet itself: its columns, its header, its dates and its template. Apart from
// the import's writes, so that the fuzz targets build it with the reader alone.
#include "ecole/apprenants_excel_service.h"
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace zolt {

// The position in this list is the column number in the sheet: parser() stores cell 0 under "nom",
// cell 3 under "sexe" and cell 16 under "ecole_provenance". The header and the sample rows of
// modeleRows() follow the same order, so a key added, removed or moved here must be changed there
// too.
const QStringList& ApprenantsExcelService::cles()
{
    // Static, so the returned reference stays valid for the whole run and the list is built once.
    static const QStringList c{QStringLiteral("nom"),        QStringLiteral("postnom"),     QStringLiteral("prenom"),     QStringLiteral("sexe"),
                               QStringLiteral("lieu_naissance"), QStringLiteral("date_naissance"), QStringLiteral("nom_pere"), QStringLiteral("nom_mere"),
                               QStringLiteral("tel_pere"),   QStringLiteral("tel_mere"),    QStringLiteral("tutaire"),    QStringLiteral("tel_tutaire"),
                               QStringLiteral("adresse"),    QStringLiteral("email"),       QStringLiteral("date_entree"), QStringLiteral("annee_entree"),
                               QStringLiteral("ecole_provenance")};
    return c;
}

// Decides whether a row is a header by looking for words in its cells, joined and lower-cased, so
// order and case do not matter. "Nom | Prénom | Sexe" passes through "sexe" even though the
// accented "prénom" does not contain "prenom". A single "nom" is not enough: a second column word
// must be there.
bool ApprenantsExcelService::_estEntete(const QStringList& ligne)
{
    QStringList bas;
    for (const QString& c : ligne) bas << c.toLower();
    const QString t = bas.join(QLatin1Char(' '));
    return t.contains(QLatin1String("nom"))
           && (t.contains(QLatin1String("postnom")) || t.contains(QLatin1String("prenom")) || t.contains(QLatin1String("sexe")));
}

// Pads with zeros to the yyyy-MM-dd form: _fmt(2014, 3, 5) gives "2014-03-05".
QString ApprenantsExcelService::_fmt(int annee, int mois, int jour)
{
    return QStringLiteral("%1-%2-%3").arg(annee, 4, 10, QLatin1Char('0')).arg(mois, 2, 10, QLatin1Char('0')).arg(jour, 2, 10, QLatin1Char('0'));
}

// Brings the ways a sheet may hold a date to yyyy-MM-dd, trying the serial number first, then
// year-first text, day-first text and the compact form. Text that matches none of them comes back
// trimmed but otherwise unchanged, so nothing typed is lost.
QString ApprenantsExcelService::_date(const QString& texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty()) return t;
    static const QRegularExpression entier(QStringLiteral("^[+-]?\\d+$"));
    if (entier.match(t).hasMatch()) {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        // A spreadsheet stores a date as a count of days from 1899-12-30, so 45292 becomes
        // 2024-01-01. The bounds keep to the years 1954 to 2119; a bare year such as 2014 falls
        // below them and eight digits such as 20140305 above them, so neither is taken for a
        // serial.
        if (ok && n >= 20000 && n <= 80000) {
            const QDate d = QDate(1899, 12, 30).addDays(n);
            return _fmt(d.year(), d.month(), d.day());
        }
    }
    // No end anchor, so a time after the date is dropped: "2014-03-05 00:00:00" gives
    // "2014-03-05".
    static const QRegularExpression amj(QStringLiteral("^(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})"));
    if (const auto m = amj.match(t); m.hasMatch()) return _fmt(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The day comes before the month: "03/04/2014" is 3 April and gives "2014-04-03".
    static const QRegularExpression jma(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})"));
    if (const auto m = jma.match(t); m.hasMatch()) return _fmt(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    QDate iso = QDate::fromString(t, Qt::ISODate);
    // Reads the eight digits that the serial test let through: "20140305" gives "2014-03-05".
    if (!iso.isValid()) iso = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!iso.isValid()) iso = QDateTime::fromString(t, Qt::ISODate).date();
    if (iso.isValid()) return _fmt(iso.year(), iso.month(), iso.day());
    return t;
}

// Turns sheet rows into records by column position, not by header text, so a sheet with its
// columns in another order would fill the wrong keys. Every record carries all the keys of cles(),
// with an empty string where the cell is missing.
QList<ApprenantsExcelService::Ligne> ApprenantsExcelService::parser(const SpreadsheetReader::Table& lignes)
{
    QList<Ligne> r;
    for (int i = 0; i < lignes.size(); ++i) {
        const QStringList& l = lignes[i];
        // Only the first row may be a header. When it does not look like one it is read as a
        // learner, so a sheet without titles loses nobody.
        if (i == 0 && _estEntete(l)) continue;
        bool vide = true;
        // A row with no cells, or with blanks only, leaves this true and is skipped.
        for (const QString& c : l) vide = vide && c.trimmed().isEmpty();
        if (vide) continue;
        Ligne rec;
        for (int c = 0; c < cles().size(); ++c) {
            // value() gives an empty string past the end of a short row; cells beyond the last key
            // are ignored.
            QString v = l.value(c).trimmed();
            if (cles()[c] == QLatin1String("date_naissance") || cles()[c] == QLatin1String("date_entree")) v = _date(v);
            rec.insert(cles()[c], v);
        }
        r << rec;
    }
    return r;
}

// The template's header row is what the reader's import limits are built from, so they follow the
// template when its columns change.
LimitesTableur ApprenantsExcelService::limitesLecture() { return SpreadsheetReader::limitesImport(modeleRows().first()); }

// Builds the template: the header, then 20 sample learners computed from the loop index, so two
// calls give the same table. The samples deliberately vary in date style, address style and
// missing first names, in forms that _date() and parser() accept.
SpreadsheetReader::Table ApprenantsExcelService::modeleRows()
{
    SpreadsheetReader::Table t;
    t << QStringList{QStringLiteral("Nom"),          QStringLiteral("Postnom"),        QStringLiteral("Prenom"),     QStringLiteral("Sexe"),
                     QStringLiteral("Lieu Naissance"), QStringLiteral("Date Naissance"), QStringLiteral("Nom Père"),  QStringLiteral("Nom Mère"),
                     QStringLiteral("Tel Père"),     QStringLiteral("Tel Mère"),       QStringLiteral("Tutaire"),    QStringLiteral("Tel Tutaire"),
                     QStringLiteral("Adresse"),      QStringLiteral("Email"),          QStringLiteral("Date Entrée"), QStringLiteral("Année Entrée"),
                     QStringLiteral("École de provenance")};
    // This list, the postnoms, the prenoms and the ecoles are indexed directly by the row, so they
    // need at least 20 entries; the shorter lists below are indexed with a modulo. The text goes
    // through fromUtf8 because some entries have accents.
    const char* noms[] = {"Mbala", "Kasongo", "Ilunga", "Mukendi", "Tshibangu", "Lukusa", "Kabeya", "Ngoy", "Mwamba", "Banza",
                          "Kalala", "Mutombo", "Kapinga", "Nsimba", "Lusamba", "Kitenge", "Mayala", "Bokele", "Nzuzi", "Makiese"};
    const char* postnoms[] = {"Ndaya", "Kanku", "Mbuyi", "Ntumba", "Kazadi", "Mpiana", "Tshiala", "Kabedi", "Mujinga", "Kalenga",
                              "Luboya", "Mbombo", "Tumba", "Lokwa", "Kiese", "Mabiala", "Ngalula", "Bilonda", "Matondo", "Kiala"};
    const char* prenoms[] = {"Grace", "Josué", "", "Esther", "", "Daniel", "", "Ruth", "", "David",
                             "", "Sarah", "", "", "Samuel", "", "", "Naomie", "", "Caleb"};
    const char* villes[] = {"Kinshasa", "Lubumbashi", "Mbuji-Mayi", "Kananga", "Kisangani", "Bukavu", "Goma", "Matadi", "Kolwezi", "Likasi"};
    const char* peres[] = {"Jean", "Pierre", "Paul", "André", "Joseph"};
    const char* meres[] = {"Marie", "Anne", "Claire", "Agnès", "Louise"};
    const char* ecoles[] = {"Lumière", "Espoir", "Avenir", "Bonté", "Victoire", "Sagesse", "Paix", "Aurore", "Étoile", "Horizon",
                            "Source", "Colline", "Rivière", "Savane", "Soleil", "Jardin", "Matin", "Rocher", "Clarté", "Riviera"};
    for (int i = 0; i < 20; ++i) {
        const int r = i + 1;   // the sample row's number
        // The day stays within 1 to 28, so it exists in every month. For i = 3 this gives day 22,
        // month 4, year 2013.
        const int jour = 1 + (i * 7) % 28, mois = 1 + (i * 5) % 12, annee = 2013 + i % 3;
        const QString jj = QStringLiteral("%1").arg(jour, 2, 10, QLatin1Char('0')), mm = QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0'));
        QString naissance;
        // Three date styles: row 5 gives "2014-09-01", row 3 "15-11-2015" and row 4 "22/04/2013".
        // All three come out of _date() as yyyy-MM-dd.
        if (QList<int>{2, 5, 8, 11, 15, 18}.contains(r))
            naissance = QString::number(annee) + QLatin1Char('-') + mm + QLatin1Char('-') + jj;
        else if (QList<int>{3, 9, 13, 19}.contains(r))
            naissance = jj + QLatin1Char('-') + mm + QLatin1Char('-') + QString::number(annee);
        else
            naissance = jj + QLatin1Char('/') + mm + QLatin1Char('/') + QString::number(annee);
        const QString pere = QString::fromUtf8(noms[i]) + QLatin1Char(' ') + QString::fromUtf8(peres[i % 5]);
        // The shift by 3 keeps the mother's name different from the learner's own postnom; the
        // modulo wraps it round for the last three rows.
        const QString mere = QString::fromUtf8(postnoms[(i + 3) % 20]) + QLatin1Char(' ') + QString::fromUtf8(meres[i % 5]);
        // Seven digits after the prefix make ten in all: i = 1 gives "0811000037".
        const QString telPere = QStringLiteral("081%1").arg(1000000 + i * 37, 7, 10, QLatin1Char('0'));
        const QString telMere = QStringLiteral("099%1").arg(2000000 + i * 53, 7, 10, QLatin1Char('0'));
        const QString adresse = QList<int>{3, 6, 10, 16, 20}.contains(r) ? QStringLiteral("Q. ") + QString::fromUtf8(villes[i % 10])
                                                                         : QStringLiteral("Av. du Marché %1").arg(10 + i);
        // Stays within 1 to 3, so the single "0" written before it below is enough padding.
        const int jourEntree = 1 + i % 3;
        const QString entree = QList<int>{2, 5, 8, 12, 16}.contains(r) ? QStringLiteral("2024-09-0%1").arg(jourEntree)
                                                                       : QStringLiteral("0%1/09/2024").arg(jourEntree);
        // The cells follow cles() one by one. The guardian's two columns repeat the father's name
        // and telephone.
        t << QStringList{QString::fromUtf8(noms[i]),
                         QString::fromUtf8(postnoms[i]),
                         QString::fromUtf8(prenoms[i]),
                         i % 2 == 0 ? QStringLiteral("F") : QStringLiteral("M"),
                         QString::fromUtf8(villes[i % 10]),
                         naissance,
                         pere,
                         mere,
                         telPere,
                         telMere,
                         pere,
                         telPere,
                         adresse,
                         QStringLiteral("parent%1@exemple.cd").arg(r),
                         entree,
                         QStringLiteral("2024-2025"),
                         QStringLiteral("EP ") + QString::fromUtf8(ecoles[i])};
    }
    return t;
}
}
