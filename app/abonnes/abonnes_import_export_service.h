#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QDate>
#include "services/spreadsheet_reader.h"
#include <optional>

class QWidget;
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

struct ResultatImportAbonnes {
    int abonnes = 0;
    int prestations = 0;
    int dejaPresents = 0;   // rows a stopped import of the same sheet had written, not written again
    // Why the rows counted above are all that was written (too many prestations, a failed write).
    QString erreur;
    // Not empty when a failure stopped the import after it wrote rows: importing the same sheet
    // again completes it.
    QString reprise;
};

// The subscription sector's own uploads: its tables are outside the shared upload registry, so a
// subscriber or a prestation goes up right after its change, in the background, and the rows
// are marked sent only when the server said "success" and the row has not changed since it was
// read for sending.
class AbonnesService {
public:
    static DatabaseService& _db();

    // Uploads one subscriber (deleted ones too, so the server learns the deletion). Never fails
    // towards its caller and shows nothing; the row keeps etat 'no' on any failure.
    static QCoro::Task<> syncAbonneBackground(QString idSuc, QString idm, QString iu);
    // Uploads one prestation, the same way.
    static QCoro::Task<> syncPrestationBackground(QString idSuc, QString idm, QString iu);
    // Uploads the prestations of these keys one after another, in the order given.
    static QCoro::Task<> syncPrestationsBatchBackground(QStringList ius, QString idSuc, QString idm);

    // The branch's subscribers (all) and the period's prestations, fetched from the server and
    // merged by key, or sent to it in batches of 400; each reports through a message on the
    // context's screen.
    static QCoro::Task<> importAll(QWidget* contexte, std::optional<QDate> debut = std::nullopt, std::optional<QDate> fin = std::nullopt);
    static QCoro::Task<> exportAll(QWidget* contexte, std::optional<QDate> debut = std::nullopt, std::optional<QDate> fin = std::nullopt);
    // Throw with the French text of a transport failure or a body that is not JSON.
    static QCoro::Task<> _importTable(QString idSuc, QString idm, QString cleListe, QString table, QString chemin, QString debut, QString fin);
    static QCoro::Task<bool> _exportTable(QString champ, QString idSuc, QString idm, QString table, QString chemin, QString debut, QString fin);

    // Writes the spreadsheet's subscribers into the branch given, each with its first pending
    // prestations, locally (in a worker, in short batches with a savepoint per row) or through the
    // online script. A row whose values the database refuses leaves nothing of itself locally and
    // the next row follows; a database that can take no row stops the import, whose counts then
    // say what its committed batches wrote and `erreur` why the rest was not. Subscriber codes are
    // hashed in a worker and written only as hashes. A sheet asking more prestations than an
    // import may create writes nothing and says so in `erreur`.
    static QCoro::Task<ResultatImportAbonnes> insertAbonnesBulk(QList<QVariantMap> lignes, QString idSuc);
    // What the reader may build for a subscribers' sheet.
    static LimitesTableur limitesLecture();
    // Reads a subscribers' sheet, maps its columns and checks its prestations in a worker thread.
    // Throws ErreurFormatTableur (its message is shown as is) or ErreurLectureTableur.
    static QCoro::Task<AbonnesDuTableur> lireTableur(QString chemin);

    // A subscriber code still kept in clear is replaced by its hash in the table (and in the
    // row returned), so that no upload, export or sheet ever carries it in clear.
    static QVariantMap proteger(QVariantMap ligne);

    // Posts rows to a table script as `champ` = JSON list, with idm and id_suc; true when the
    // server answered HTTP 200 with status "success".
    static QCoro::Task<bool> envoyerLignes(QString chemin, QString champ, QList<QVariantMap> lignes, QString idm, QString idSuc, int delaiMs);

private:
    static QCoro::Task<> envoyerUne(QString table, QString chemin, QString idSuc, QString idm, QString iu);
};
}
