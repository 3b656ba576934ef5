#pragma once
#include "services/spreadsheet_reader.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The learners of a spreadsheet: rows read by position into learner records, written into the
// branch's learners table (or sent to the server when working online), and the blank template.
class ApprenantsExcelService {
public:
    using Ligne = QHash<QString, QString>;
    using Progres = std::function<void(int fait, int total)>;

    // The 17 record keys in the order of the sheet's columns.
    static const QStringList& cles();

    // One record per non-blank row; a first row that is a header is dropped.
    static QList<Ligne> parser(const SpreadsheetReader::Table& lignes);
    // What the reader may build for a learners' sheet: its 17 columns, each field capped.
    static LimitesTableur limitesLecture();
    // Reads and parses a learners' sheet in a worker thread. Throws ErreurFormatTableur (its
    // message is shown as is) or ErreurLectureTableur.
    static QCoro::Task<QList<Ligne>> lireFichier(QString chemin);
    static bool _estEntete(const QStringList& ligne);
    // A spreadsheet serial day or a written date as yyyy-MM-dd; any other text unchanged.
    static QString _date(const QString& texte);
    static QString _fmt(int annee, int mois, int jour);
    // The header and twenty sample learners.
    static SpreadsheetReader::Table modeleRows();

    // Writes the records in the chosen class: `imported`, `ignored` and `online` (1 or 0). Local
    // writes go in a worker, in short batches, and fail to the caller; a learner already in the
    // merchant's register (by his names) is ignored, so the same sheet imported again after a
    // stop completes it. Online batches of 100 that fail count nothing.
    QCoro::Task<QHash<QString, int>> importer(QList<Ligne> lignes, QString classe, Progres progres, QString option, QString section);

    // The matricule of the record at a position: base + position on 12 digits.
    static QString matricule(qint64 base, int position);
};
}
