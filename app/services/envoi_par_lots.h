#pragma once
#include "services/api_http.h"
#include "services/reveils.h"
#include "services/sqlite_db.h"
#include <chrono>
#include <functional>

namespace zolt {

// An upload of rows to one server script in batches, one request at a time: each batch goes as
// a JSON array in one form field, beside the fields that every batch carries.
struct EnvoiParLots {
    QString script;
    QString champLignes;            // the form field that carries the batch
    ChampsFormulaire champs;        // sent with every batch, after the batch
    int taille = 500;               // rows per request
    std::chrono::milliseconds delai = std::chrono::seconds(60);
    QString prefixeErreurHttp = QStringLiteral("Erreur serveur ");   // followed by the HTTP status
};

// The rows as the compact JSON array of their columns.
QString jsonDesLignes(const Lignes& lignes);

// Sends the batches in order and stops at the first one refused. Gives an empty text when every
// batch was taken, else the refusal: the HTTP status after its prefix, the answer's message or
// "Échec de la synchronisation". A request that got no answer throws its French message. Each
// request is sent once (a batch already taken is sent again only by the next upload).
QCoro::Task<QString> envoyerParLots(EnvoiParLots envoi, Lignes lignes);

// Marks "ok", in one transaction and 400 rows per statement, the rows sent that nobody changed
// since they were read (marquerLotEnvoye), each also meeting `extraWhere` when given. Gives the
// number of rows marked.
int marquerEnvoyesEnUneTransaction(const QString& table, const Lignes& lignes, const QString& extraWhere = {},
                                   const QVariantList& extraArgs = {});

// The turn of the uploads by hand of one table's waiting rows (a screen's « Exporter », a day's
// push, a period's export), taken before the rows are read and held until they are marked sent:
// a second upload of the table asked meanwhile (a second call, another road) reads them after
// the first one marked them, and sends only what changed since. The background pass takes it too
// for each table it sends: the rows one of them sent and marked are not read again by the other.
// Interface thread only.
QCoro::Task<FileTours::Tour> tourEnvoi(QString table);
// With the services' reset: the lines start afresh, and a turn that work left behind (an upload
// whose request or database the reset dropped, never to resume) holds no later upload or pass.
void reinitialiserToursEnvoi();

// The rows of `table` waiting to go up (their upload flag 'no') that meet `condition`, in row order.
struct EnvoiEnAttente {
    QString table;
    QString condition;              // SQL over the table's columns, without "WHERE"
    QVariantList arguments;
    QString conditionMarque;        // what a row sent must still meet to be marked sent, or empty
    QVariantList argumentsMarque;
    QString drapeau;                // the upload flag's column; empty: the table's own ("etat" by default)
};
struct ResultatEnAttente {
    int lignes = 0;      // rows read and posted
    int marquees = 0;    // of them, marked sent
    QString refus;       // the server's refusal, empty when it took them
};
// The one road of an upload by hand of a table's waiting rows. It takes the table's turn itself,
// before it reads the rows, and holds it until those the server took are marked: no caller can
// read, post or mark them outside it, so two uploads, or one beside the background pass, never
// send a row twice. It reads the waiting rows, hands them to `poster` (which gives an empty text
// when the server took them, else its refusal, and throws when no answer came) unless there are
// none, and marks sent those the server took, unless changed meanwhile. `poster` may change the
// rows it was handed: a value it wrote on a row before it left (a key it gave) is compared as
// sent, and a row it takes out (one the server's answer did not take) is not marked. A caller
// must not hold the table's turn when it calls (the turn is not taken twice by one road).
QCoro::Task<ResultatEnAttente> envoyerEnAttente(EnvoiEnAttente envoi, std::function<QCoro::Task<QString>(Lignes&)> poster);
}
