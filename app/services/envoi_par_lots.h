#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <chrono>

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
// since they were read (marquerLotEnvoye). Gives the number of rows marked.
int marquerEnvoyesEnUneTransaction(const QString& table, const Lignes& lignes);
}
