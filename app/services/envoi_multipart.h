#pragma once
#include "services/api_http.h"
#include <QByteArray>
#include <chrono>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

// The file part of a multipart form: field name, file name, content type and bytes.
struct PartieMultipart {
    QString nom, nomFichier;
    QByteArray type, octets;
};

class ErreurEnvoiMultipart : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One multipart form POST to a script of the server (fields in their order, then the file); the
// body as it came, whatever the HTTP status. No answer before the deadline, or a transport
// failure, throws with the network's own words.
QCoro::Task<QByteArray> envoyerMultipart(QString chemin, ChampsFormulaire champs, PartieMultipart fichier, std::chrono::milliseconds delai);
}
