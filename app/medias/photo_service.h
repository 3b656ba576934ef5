#pragma once
#include <QString>

namespace zolt {

// Pictures taken or picked for a person's photo, made small enough to store and send.
class PhotoService {
public:
    // The picture scaled so that its larger side is at most `maxSize` pixels (only when larger),
    // written as a JPEG of that quality to the temporary folder as "apr_<ms>.jpg"; the file given
    // when it cannot be decoded or written.
    static QString compressFile(const QString& fichier, int maxSize = 600, int quality = 70);
};
}
