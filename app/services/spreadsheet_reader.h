#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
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

// Reads .csv and .xlsx files into rows of trimmed cell texts and writes a minimal one-sheet .xlsx
// workbook (the import templates). Holds no state.
class SpreadsheetReader {
public:
    using Table = QList<QStringList>;

    // A part of a workbook, or a .csv file, larger than this once unpacked is refused, so that a
    // small crafted archive cannot fill the memory.
    static constexpr qint64 tailleMaxPartie = 100LL * 1024 * 1024;
    // The last column a workbook may address (XFD).
    static constexpr int colonneMax = 16383;

    // The rows of the file, read in a worker thread. Throws ErreurFormatTableur or
    // ErreurLectureTableur; nothing partial is returned.
    static QCoro::Task<Table> readRows(QString chemin);
    // Throws the format error of a name whose extension the reader refuses.
    static void verifierExtension(const QString& nom);
    // The same reading on bytes already in memory, the kind chosen by the name's extension.
    static Table lireOctets(const QString& nom, const QByteArray& octets);

    static QByteArray buildXlsxBytes(const Table& rows, const QString& sheetName = QStringLiteral("Abonnes"));

    static Table _readXlsx(const QByteArray& octets);
    static Table _readCsv(const QString& texte);
    static QStringList _splitCsvLine(const QString& ligne, QChar delimiteur);
    // "A" -> 0, "Z" -> 25, "AA" -> 26; the leading letters of a cell reference.
    static qint64 _colIndex(const QString& reference);
    static QString lettresColonne(int index);
    // Trims Unicode white space and the byte-order mark.
    static QString rogner(const QString& texte);
};
}
