#pragma once
#include <QColor>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QPainterPath;

namespace zolt::photos_membres {

// The members' photos folder of the device ("images_membres" in the data folder), made with its
// parents when missing; a folder that cannot be made is said on the console.
QString dossier();
// The file of a photo name in the folder; empty for an empty name.
QString chemin(const QString& nom);
// A new photo name: the clock's time as yyyyMMddHHmmss, "_", seven random digits, "." and the
// extension.
QString _generateImageFileName(const QString& extension);
// The extension of a picked file: what follows its last "." as written; "jpg" when it has none.
QString extensionDe(const QString& fichier);
// Copies the picked file under a new name; the name, or nothing when the copy failed (said on
// the console).
std::optional<QString> _saveNewImage(const QString& source);
// Replaces the photo of that name by the picked file, keeping the name; false when it failed.
bool _updateImage(const QString& source, const QString& nom);
// A round picture of that size; `dessin` paints inside the disc, clipped to it.
QPixmap disque(int taille, const std::function<void(QPainter&, const QPainterPath&)>& dessin);
// Paints the photo file over the ground colour, scaled to fill the disc; false when the file
// does not read as an image (the ground alone is painted).
bool peindrePhoto(QPainter& p, const QPainterPath& rond, int taille, const QString& fichier, const QColor& fond);
// Removes the photo of that plain name when it exists; false when a present file stays.
bool _deleteImageFile(const QString& nom);
}
