#pragma once
#include "plateforme/canaux.h"
#include <QCborMap>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace zolt {

// The camera as the host's camera service gives it over its channel: the video inputs, the
// permission to use them, and streams whose pictures the application reads while they run.
// Methods of the channel (arguments and answers as CBOR maps):
//   "appareils"           -> [{id, nom}] in the system's order
//   "permission", "demanderPermission"
//                         -> "accorde" | "refuse" | "bloque" | "restreint" | "aucune_camera"
//   "ouvrir" {appareil, mode: "photo" | "codes"} -> flux (an integer)
//   "releve" {flux, apres} -> {etat: "demarrage" | "actif" | "arrete" | "erreur", erreur,
//                             image (only one newer than the picture numbered `apres`), numero}
//   "demarrer", "arreter", "lampe", "fermer" {flux}; "capturer" {flux} -> image
struct AppareilVideo {
    QString id;
    QString nom;
};

// Pictures cross the channel as their pixels in 32-bit RGB.
QCborMap imageVersCanal(const QImage& image);
QImage imageDuCanal(const QCborValue& valeur);

namespace camera {
// The video inputs; nothing when the service failed (its message in *erreur).
std::optional<QList<AppareilVideo>> appareils(QString* erreur = nullptr);
// The camera permission's state; `demander` asks for it where the system asks the user.
ReponseCanal permission(bool demander);
}

// One running camera stream, read every few tens of milliseconds while it runs.
class FluxCamera : public QObject {
    Q_OBJECT
public:
    enum class Mode { Photo, Codes };
    FluxCamera(const QString& appareil, Mode mode, QObject* parent = nullptr);
    ~FluxCamera() override;

    // Opens the stream: false (and `erreur` emitted) when the service refused.
    bool ouvrir();
    // Start, stop and torch never report their failure.
    void demarrer();
    void arreter();
    void basculerLampe();
    // The latest full picture of the running camera; nothing (reason in *erreur) otherwise.
    std::optional<QImage> capturer(QString* erreur = nullptr);

    bool actif() const { return _actif; }
    QImage derniereImage() const { return _derniere; }

signals:
    void demarre();                        // the camera runs (once per start)
    void image(const QImage& image);       // each new picture
    void erreur(const QString& message);   // the camera could not start or stopped on a fault

private:
    void relever();
    ReponseCanal appelerFlux(const QString& methode, QCborMap arguments = {}) const;

    QString _appareil;
    Mode _mode;
    qint64 _flux = -1;
    qint64 _numero = -1;
    bool _actif = false;
    bool _enErreur = false;
    QImage _derniere;
    QTimer _releve;
};
}
