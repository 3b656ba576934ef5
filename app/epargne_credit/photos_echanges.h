#pragma once
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>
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

// What the server's photo list asks of this device: the name to record for each member key (a
// later entry of a key replaces an earlier one) and the names to download, those missing here or
// whose digest differs from the listed `hash`.
struct Comparaison {
    QMap<QString, QString> noms;
    QStringList aTelecharger;
};
Comparaison _comparerImages(const QJsonArray& images);
// Writes each listed name on the member of that key in the branch, in one transaction.
void _updateLocalImageNames(const QMap<QString, QString>& noms, const QString& idm, const QString& idsuc);

// The SHA-256 digest of a file's bytes, 64 lower-case hexadecimal characters; empty when unreadable.
QString _computeFileHash(const QString& fichier);
}
