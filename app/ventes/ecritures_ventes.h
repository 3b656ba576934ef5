#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt {

// The writes of the sales screens (a till's cart lines, a checkout's validation), as data: a
// kind and its values, made by the applier its area registered with JournalAttente. Each is made
// at once, where it is asked, on the program's connection: a long write of a worker commits in
// short batches, so a write that meets one waits at most one batch, in SQLite's own busy wait.
class EcrituresVentes {
public:
    // Makes the write of kind `genre` with `donnees` before it returns and gives what its applier
    // gave; its failure comes back to the caller. Awaited by the screens as they await their other
    // work; the task is already finished when it is awaited.
    static QCoro::Task<QJsonValue> ecrire(QString genre, QJsonObject donnees = {});
};
}
