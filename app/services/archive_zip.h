#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace zolt::archive_zip {

// A zip archive written in memory: one entry per (name, bytes), permissions 0644. Throws with
// the archive library's words when it cannot be written.
QByteArray ecrire(const QList<QPair<QString, QByteArray>>& entrees);
// The file entries of an archive, folders left out. Throws when the bytes are no archive.
QList<QPair<QString, QByteArray>> lire(const QByteArray& archive);
// True for a plain file name: no path separator, not "." or "..", not empty.
bool nomSimple(const QString& nom);
}
