#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// Pictures taken or picked for a person's photo, made small enough to store and send.
class PhotoService {
public:
    // A new JPEG "apr_<ms>.jpg" in the temporary folder. The picture is decoded by its content;
    // larger than `maxSize` on a side, it is scaled (nearest pixel, no smoothing) to a height of
    // `maxSize` when narrower than high, else to a width of `maxSize`, after its EXIF orientation
    // is applied (the side is chosen before, as the picture is stored). The given file itself
    // when it cannot be decoded or anything fails; never an error.
    static QString compressFile(const QString& fichier, int maxSize = 600, int quality = 70);

    // One picture chosen in an open dialog for image files, compressed; nothing when cancelled.
    static std::optional<QString> pickAndCompress();
};
}
