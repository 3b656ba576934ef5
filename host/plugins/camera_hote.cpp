// The camera service: the video inputs through Qt Multimedia, their pictures read by the
// application over the camera channel. With ZOLT_CAMERA_IMAGES=<folder>, a machine without a
// camera gets one that plays the folder's pictures in turn (demos and tests).
#include "plugins/module_camera.h"
#include "plateforme/camera.h"
#include <QCamera>
#include <QCameraDevice>
#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImageReader>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>
#include <unordered_map>

namespace hote {
using zolt::ReponseCanal;

namespace {

const QString& aucuneCameraHote()
{
    static const QString t = QStringLiteral("Aucune caméra détectée sur cet ordinateur.");
    return t;
}

// One opened stream, from a device or from still pictures.
class FluxHote {
public:
    // `CameraHote` owns its streams through this base; without a virtual destructor, closing one
    // would not properly run the destructor of its real class.
    virtual ~FluxHote() = default;
    virtual void demarrer() = 0;
    virtual void arreter() = 0;
    virtual bool lampe() = 0;
    // "demarrage", "actif", "arrete" or "erreur" (with its message).
    virtual QString etat(QString* erreur) const = 0;
    // The newest picture and its number.
    virtual QImage image(qint64* numero) = 0;
};

// Still pictures shown in turn, half a second each, as a camera would show what passes before it.
class FluxImages : public FluxHote {
public:
    explicit FluxImages(QList<QImage> images) : _images(std::move(images)) { demarrer(); }
    void demarrer() override
    {
        // Numbers keep growing across a stop, so a reader never takes a new picture for an old one.
        _decalage = _dernier + 1;
        // Restarts the time at zero, so play begins again at the first picture while the numbers
        // go on: after a last number of 3, the next start gives 4.
        _horloge.start();
        _marche = true;
    }
    void arreter() override { _marche = false; }
    bool lampe() override { return false; }
    QString etat(QString*) const override { return _marche ? QStringLiteral("actif") : QStringLiteral("arrete"); }
    QImage image(qint64* numero) override
    {
        if (!_marche || _images.isEmpty()) return {};
        // Worked out from the clock, without a timer: on a first start with 2 pictures, 1200 ms
        // give rank 2, number 3 and picture 0.
        const qint64 rang = _horloge.elapsed() / 500;
        *numero = _dernier = _decalage + rang;
        return _images.at(int(rang % _images.size()));
    }

private:
    QList<QImage> _images;
    QElapsedTimer _horloge;
    qint64 _decalage = 0;
    qint64 _dernier = 0;
    bool _marche = false;
};

// A device through Qt Multimedia. Its frames may come on the back end's own thread: the newest
// is kept under a lock and turned into a picture only when asked for.
class FluxAppareil : public FluxHote {
public:
    FluxAppareil(const QCameraDevice& appareil, bool photo) : _camera(appareil)
    {
        const QList<QCameraFormat> formats = appareil.videoFormats();
        if (!formats.isEmpty()) {
            // A photo takes the largest picture; codes read well and fast from about 1280 x 720.
            auto meilleur = formats.first();
            // Distance in pixels from 921600. Between 1920 x 1080 (1152000 away) and 640 x 480
            // (614400 away), the smaller one wins.
            auto ecart = [](const QCameraFormat& f) { return std::abs(f.resolution().width() * f.resolution().height() - 1280 * 720); };
            for (const QCameraFormat& f : formats) {
                const qint64 aire = qint64(f.resolution().width()) * f.resolution().height();
                const qint64 aireMeilleur = qint64(meilleur.resolution().width()) * meilleur.resolution().height();
                if (photo ? aire > aireMeilleur : ecart(f) < ecart(meilleur)) meilleur = f;
            }
            _camera.setCameraFormat(meilleur);
        }
        _session.setCamera(&_camera);
        _session.setVideoSink(&_puits);
        // The direct connection runs this on the thread that delivers the frame, so `_trame` and
        // `_numero` change together under the lock and a reader never gets a picture with
        // another's number.
        QObject::connect(&_puits, &QVideoSink::videoFrameChanged, &_puits, [this](const QVideoFrame& f) {
            QMutexLocker verrou(&_verrou);
            _trame = f;
            ++_numero;
        }, Qt::DirectConnection);
        QObject::connect(&_camera, &QCamera::errorOccurred, &_camera, [this](QCamera::Error, const QString& message) {
            QMutexLocker verrou(&_verrou);
            // `etat` takes a non-empty text for a failure, so an error without a message must
            // still be given one.
            _erreur = message.isEmpty() ? QStringLiteral("Impossible de démarrer la caméra.") : message;
        });
        // Comes after both connections, so that neither an early error nor the first frame is
        // missed.
        demarrer();
    }
    void demarrer() override
    {
        {
            // An old error would otherwise hide the restarted camera, since `etat` looks at it
            // first. The clearing comes before the start, so it cannot wipe an error the start
            // itself raises.
            QMutexLocker verrou(&_verrou);
            _erreur.clear();
        }
        // Called with the lock released: an error raised during the call can run the handler above
        // on this same thread, and that handler takes the same non-recursive mutex.
        _camera.start();
    }
    void arreter() override { _camera.stop(); }
    bool lampe() override
    {
        if (!_camera.isTorchModeSupported(QCamera::TorchOn)) return false;
        _camera.setTorchMode(_camera.torchMode() == QCamera::TorchOn ? QCamera::TorchOff : QCamera::TorchOn);
        return true;
    }
    QString etat(QString* erreur) const override
    {
        QMutexLocker verrou(&_verrou);
        if (!_erreur.isEmpty()) {
            *erreur = _erreur;
            return QStringLiteral("erreur");
        }
        if (!_camera.isActive()) return QStringLiteral("demarrage");
        // An active camera may not have delivered a frame yet; it stays in `demarrage` until the
        // first one has come.
        return _numero > 0 ? QStringLiteral("actif") : QStringLiteral("demarrage");
    }
    QImage image(qint64* numero) override
    {
        QVideoFrame trame;
        {
            // Only the frame's handle is copied under the lock. The costly conversion comes after
            // it, so the thread that delivers frames does not wait for it.
            QMutexLocker verrou(&_verrou);
            trame = _trame;
            *numero = _numero;
        }
        return trame.isValid() ? trame.toImage() : QImage();
    }

private:
    QCamera _camera;
    QMediaCaptureSession _session;
    QVideoSink _puits;
    // Guards `_trame`, `_numero` and `_erreur`; mutable because the const `etat` takes it too.
    mutable QMutex _verrou;
    QVideoFrame _trame;
    qint64 _numero = 0;
    QString _erreur;
};

}

// Answers the camera channel's calls. Each open stream is known to callers by a number: `ouvrir`
// gives it, the reading and control methods need it in `flux`, and `fermer` ends it.
class CameraHote : public QObject, public ModuleCamera {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOLT_MODULE_CAMERA_IID)
    Q_INTERFACES(hote::ModuleCamera)
public:
    ReponseCanal appeler(const QString& m, const QCborValue& a) override
    {
        if (m == QLatin1String("appareils")) return ReponseCanal::succes(appareils());
        if (m == QLatin1String("permission") || m == QLatin1String("demanderPermission"))
            // Linux asks nobody: whoever may open a video input may use it.
            return ReponseCanal::succes(appareils().isEmpty() ? QStringLiteral("aucune_camera") : QStringLiteral("accorde"));
        if (m == QLatin1String("ouvrir")) return ouvrir(a[QStringLiteral("appareil")].toString(), a[QStringLiteral("mode")].toString());
        // From here on a call needs an open stream. Numbers start at 1, so the -1 of a missing
        // `flux` matches none.
        const qint64 id = a[QStringLiteral("flux")].toInteger(-1);
        const auto trouve = _flux.find(id);
        FluxHote* flux = trouve == _flux.end() ? nullptr : trouve->second.get();
        if (!flux) return ReponseCanal::echec(QStringLiteral("ferme"), QStringLiteral("Caméra fermée"));
        // Reads the state and, if the caller has not seen it, the newest picture. With `apres` at
        // 5, picture 5 gives the state alone and picture 6 is sent with its number; without
        // `apres`, any picture counts as new.
        if (m == QLatin1String("releve")) {
            QString erreur;
            QCborMap r{{QStringLiteral("etat"), flux->etat(&erreur)}};
            if (!erreur.isEmpty()) r.insert(QStringLiteral("erreur"), erreur);
            qint64 numero = 0;
            if (r.value(QStringLiteral("etat")).toString() == QLatin1String("actif")) {
                const QImage image = flux->image(&numero);
                if (!image.isNull() && numero > a[QStringLiteral("apres")].toInteger(-1)) {
                    r.insert(QStringLiteral("image"), zolt::imageVersCanal(image));
                    r.insert(QStringLiteral("numero"), numero);
                }
            }
            return ReponseCanal::succes(r);
        }
        if (m == QLatin1String("capturer")) {
            qint64 numero = 0;
            const QImage image = flux->image(&numero);
            if (image.isNull()) return ReponseCanal::echec(QStringLiteral("vide"), QStringLiteral("aucune image reçue de la caméra"));
            return ReponseCanal::succes(zolt::imageVersCanal(image));
        }
        // Closing erases through the iterator found above, which destroys the stream: `flux`
        // dangles after it, so nothing below may use it.
        if (m == QLatin1String("demarrer")) flux->demarrer();
        else if (m == QLatin1String("arreter")) flux->arreter();
        else if (m == QLatin1String("lampe")) {
            if (!flux->lampe()) return ReponseCanal::echec(QStringLiteral("sans_lampe"), QStringLiteral("Pas de lampe sur cette caméra"));
        } else if (m == QLatin1String("fermer")) _flux.erase(trouve);
        else return ReponseCanal::echec(QStringLiteral("methode_inconnue"), QStringLiteral("Méthode inconnue : ") + m);
        return ReponseCanal::succes(true);
    }

private:
    static QString dossierImages() { return qEnvironmentVariable("ZOLT_CAMERA_IMAGES"); }

    QCborArray appareils() const
    {
        QCborArray liste;
        if (const QString dossier = dossierImages(); !dossier.isEmpty()) {
            liste.append(QCborMap{{QStringLiteral("id"), QStringLiteral("images")},
                                  {QStringLiteral("nom"), QStringLiteral("Images de ") + QDir(dossier).dirName()}});
            return liste;
        }
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            liste.append(QCborMap{{QStringLiteral("id"), QString::fromUtf8(d.id())}, {QStringLiteral("nom"), d.description()}});
        return liste;
    }

    ReponseCanal ouvrir(const QString& appareil, const QString& mode)
    {
        std::unique_ptr<FluxHote> flux;
        if (const QString dossier = dossierImages(); !dossier.isEmpty()) {
            QList<QImage> images;
            const QDir d(dossier);
            // Sorted by name, which sets the order of play. Files that do not decode as pictures
            // are skipped, and the format is told from the content, so a wrong extension does no
            // harm.
            for (const QString& nom : d.entryList(QDir::Files, QDir::Name)) {
                QImageReader lecteur(d.filePath(nom));
                lecteur.setDecideFormatFromContent(true);
                if (const QImage i = lecteur.read(); !i.isNull()) images.append(i);
            }
            if (images.isEmpty()) return ReponseCanal::echec(QStringLiteral("aucune_camera"), aucuneCameraHote());
            flux = std::make_unique<FluxImages>(images);
        } else {
            // The default input stands unless a listed one has the asked id, so an empty or
            // outdated id can still open a camera.
            QCameraDevice choisi = QMediaDevices::defaultVideoInput();
            for (const QCameraDevice& d : QMediaDevices::videoInputs())
                if (QString::fromUtf8(d.id()) == appareil) choisi = d;
            if (choisi.isNull()) return ReponseCanal::echec(QStringLiteral("aucune_camera"), aucuneCameraHote());
            flux = std::make_unique<FluxAppareil>(choisi, mode == QLatin1String("photo"));
        }
        // Taken only once a stream exists. Numbers are not reused, so a caller holding a closed
        // one gets `ferme`, not another's stream.
        const qint64 id = ++_dernier;
        _flux.emplace(id, std::move(flux));
        return ReponseCanal::succes(id);
    }

    std::unordered_map<qint64, std::unique_ptr<FluxHote>> _flux;
    qint64 _dernier = 0;
};
}

#include "camera_hote.moc"
