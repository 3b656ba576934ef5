#pragma once
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

namespace zolt {

// "<prefixe><ms since the epoch>.<extension>" in the temporary folder (made when missing). A name
// already taken moves to the next free millisecond, so two pictures of one instant never
// overwrite each other. Empty when the temporary folder cannot be had (never the current folder).
QString cheminTemporaireHorodate(const QString& prefixe, const QString& extension);

// Writes the bytes whole (flushed to the disk before the file takes its name); false when the path
// is empty or anything fails, and then no file is left.
bool ecrireFichierTemporaire(const QString& chemin, const QByteArray& octets);

// The picture encoded ("jpeg" at that quality, opaque on white, or "png") and written to the path,
// away from the interface thread and on copies; the French reason of a failure, empty when written.
enum class FormatImage { Jpeg, Png };
QFuture<QString> ecrireImageEnFond(const QImage& image, const QString& chemin, FormatImage format, int qualite = 92);
}
