#pragma once
#include <QString>
#include <chrono>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

// Why a logo was not replaced, with the text a home shows.
class ErreurLogo : public std::runtime_error {
public:
    explicit ErreurLogo(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// Downloads the company logo from its address into the folder (made when missing) as
// "logo.jpg", "logo.jpeg" or "logo.png" after the address's ending. The logo in place is
// removed only once a whole new one has been received, decodes as an image and is written, so
// a cut download or a page that is not an image leaves the old logo. Returns the file written,
// or nothing when the address is empty. A status other than 200 fails with
// "Échec du téléchargement: " and the status.
QCoro::Task<QString> telechargerLogo(QString dossier, QString adresse, std::chrono::milliseconds delai = std::chrono::seconds(30));

// The first of logo.png, logo.jpg, logo.jpeg (names compared in lower case) in the folder;
// empty when there is none.
QString fichierLogo(const QString& dossier);
}
