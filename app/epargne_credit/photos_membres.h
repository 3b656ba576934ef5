#pragma once
#include <QString>
#include <optional>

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
// Removes the photo of that plain name when it exists; false when a present file stays.
bool _deleteImageFile(const QString& nom);
}
