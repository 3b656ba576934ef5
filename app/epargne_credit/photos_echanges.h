#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt::photos_echanges {

// Sends the photos of the branch's live members in zip batches of 200 with their description;
// the number of members sent. Throws with the reason (a refusal: its message or "Erreur lot N").
QCoro::Task<int> exportImagesToServer(QString idm, QString idsuc);

// What an import did: the names recorded in the member rows and the photos downloaded.
struct Import {
    bool nomsEcrits = false;
    int telecharges = 0;
};
// Lists the server's photos with their digests, downloads in batches of 500 those missing or
// different here, unpacks them into the photos folder and records the names. Throws with the
// reason; names are then not written.
QCoro::Task<Import> importImagesFromServer(QString idm, QString idsuc);

// The SHA-256 digest of a file's bytes, 64 lower-case hexadecimal characters; empty when unreadable.
QString _computeFileHash(const QString& fichier);
}
