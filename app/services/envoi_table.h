#pragma once
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace zolt {

// One whole-table upload: every row of a table for the signed-in merchant and branch (deleted
// rows and rows already sent included), posted as one JSON list of full rows to a server script.
struct EnvoiTable {
    const char* table;
    const char* script;    // path under the server, "/zolt/mob/sync_x.php"
    const char* champ;     // form field that carries the rows
    const char* message;   // what the screen says once the server took them
};

struct ResultatEnvoi {
    bool ok = false;
    int lignes = 0;
    QString erreur;   // why it failed, for the console
};

struct ReponseApi;
// Why an upload's answer is not the server taking the rows, in French; empty when it took them
// (a 200 carrying JSON whose status is "success").
QString refusEnvoi(const ReponseApi& rep);

// Reads the rows through the database gateway and posts them with `idm` and `idsuc` (the
// preferences; empty when absent), once, giving up after the delay. The local rows are never
// changed: the background synchronisation keeps its own flags. Never throws.
QCoro::Task<ResultatEnvoi> envoyerTableEntiere(EnvoiTable envoi, std::chrono::milliseconds delai = std::chrono::seconds(10));
}
