#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt {

// A file the reader refuses by its kind (an old .xls, an unknown extension) or whose text it
// cannot decode. Its message is shown to the user unchanged.
class ErreurFormatTableur : public std::runtime_error {
public:
    explicit ErreurFormatTableur(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Any other reason a spreadsheet cannot be read (unreadable file, damaged archive or XML, a part
// too large once unpacked); the caller words it.
class ErreurLectureTableur : public std::runtime_error {
public:
    explicit ErreurLectureTableur(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What a reading may build, so that a small file cannot make it fill the memory: the bytes of a
// part once unpacked, the columns kept (cells further right are read but not kept), the cells
// kept in all, the characters of one cell, of one kept field and of all kept cells together,
// and the rows. Past any of them the file is refused, except the columns, which are only cut.
struct LimitesTableur {
    qint64 tailleMaxPartie = 100LL * 1024 * 1024;
    int colonnes = 16384;
    qint64 cellules = 10'000'000;
    int longueurCellule = 32767;   // what a spreadsheet program lets a cell hold
    qint64 lignes = 1048576;       // the last row of a sheet
    // A shared text counts once per cell that shows it: every later step copies it per row.
    qint64 caracteres = 200'000'000;
    // An import's field: a kept cell longer than this is refused with its row and its column's
    // title (from `titres`, else its letter).
    int longueurChamp = 32767;
    QStringList titres;
    // Called as the rows are read, from any of the reading's threads; what it throws stops the
    // reading and leaves it (the program's end, for a file read among the long works).
    void (*arret)() = nullptr;
};

// The service subscribers a spreadsheet holds, and how its columns were understood.
struct AbonnesDuTableur {
    QList<QVariantMap> abonnes;   // field name → cell text
    bool enTeteReconnu = false;   // the first row named at least two known columns
    QStringList colonnes;         // the field of each column used, in column order
};

// Reads .csv and .xlsx files into rows of trimmed cell texts and writes a minimal one-sheet .xlsx
// workbook (the import templates), and reads the subscriber import's rows. Holds no state.
class SpreadsheetReader {
public:
    using Table = QList<QStringList>;

    // A part of a workbook, or a .csv file, larger than this once unpacked is refused, so that a
    // small crafted archive cannot fill the memory.
    static constexpr qint64 tailleMaxPartie = 100LL * 1024 * 1024;
    // Why a reading stopped by the program's end gave nothing.
    static inline const QString messageFin = QStringLiteral("La lecture du fichier s'est arrêtée à la fermeture du programme.");
    // What the user reads when the memory ran out while a file was read or imported.
    static inline const QString messageMemoire =
        QStringLiteral("Mémoire insuffisante pour lire ce fichier : scindez-le en plusieurs fichiers plus petits.");
    // The last column a workbook may address (XFD).
    static constexpr int colonneMax = 16383;

    // The rows of the file, read in a worker thread. Throws ErreurFormatTableur or
    // ErreurLectureTableur (the reading stopped by the program's end is one); nothing partial is
    // returned.
    static QCoro::Task<Table> readRows(QString chemin, LimitesTableur limites = {});
    // The same reading on the calling thread, for a worker that goes on with the rows. Once the
    // program's end is asked, it stops within a few thousand cells by throwing FinDuProgramme.
    static Table lireFichier(const QString& chemin, const LimitesTableur& limites = {});
    // Throws the format error of a name whose extension the reader refuses.
    static void verifierExtension(const QString& nom);
    // The same reading on bytes already in memory, the kind chosen by the name's extension.
    // Nothing partial is returned: what `limites.arret` throws is let through.
    static Table lireOctets(const QString& nom, const QByteArray& octets, const LimitesTableur& limites = {});

    // Throws ErreurFormatTableur for a cell holding a character no workbook can carry.
    static QByteArray buildXlsxBytes(const Table& rows, const QString& sheetName = QStringLiteral("Abonnes"));

    static Table _readXlsx(const QByteArray& octets, const LimitesTableur& limites = {});
    static Table _readCsv(const QString& texte, const LimitesTableur& limites = {});
    // The cells of one line; those past `colonnes` are read but not kept.
    static QStringList _splitCsvLine(const QString& ligne, QChar delimiteur, int colonnes = colonneMax + 1);
    // "A" -> 0, "Z" -> 25, "AA" -> 26; the leading letters of a cell reference.
    static qint64 _colIndex(const QString& reference);
    static QString lettresColonne(int index);
    // Trims Unicode white space and the byte-order mark.
    static QString rogner(const QString& texte);
    // The first control character of a text that no product, name or code may hold (NUL, BEL,
    // ESC and the other C0 and C1 controls but tab and line breaks, and the marks that reverse
    // the writing direction), or -1.
    static qsizetype controleInterdit(QStringView texte);

    // No field of an import (a name, a code, a category, an address...) needs more.
    static constexpr int longueurChampImport = 2000;
    // What an import's reading may build: its columns (those further right are not kept), the
    // field cap, and text enough for the largest sheet a merchant keeps.
    static LimitesTableur limitesImport(const QStringList& titres, int colonnes = -1)
    {
        LimitesTableur l;
        l.colonnes = colonnes > 0 ? colonnes : int(titres.size());
        l.titres = titres;
        l.longueurChamp = longueurChampImport;
        l.caracteres = 100'000'000;
        return l;
    }

    // The nine fields of the subscriber template, in its column order.
    static const QStringList& champsAbonnes();
    // The subscriber template: the field names, then two example rows.
    static Table templateRows();
    // Reads the table's subscribers. A first row that names at least two known fields is a
    // header and the columns follow it; otherwise every row is data in the template's column
    // order. Blank rows and rows without a name are left out.
    static AbonnesDuTableur mapToAbonnes(const Table& rows);
    // A header reduced to plain lower-case letters and digits ("Téléphone" → "telephone").
    static QString _norm(const QString& texte);
    // The subscriber field a header names, or empty.
    static QString _matchField(const QString& entete);
};
}
