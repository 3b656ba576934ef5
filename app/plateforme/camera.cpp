/*
 * Turns the camera channel's CBOR answers into QImage values and Qt signals. ouvrir() obtains the
 * stream number that the later calls send along, then starts a timer; each tick runs relever(),
 * which asks for a picture newer than the last one read and emits it. A negative _flux means no
 * stream is open, and the public controls then do nothing or report a closed camera. A fault stops
 * the timer until demarrer() starts it again.
 */
#include "plateforme/camera.h"
#include <QCborArray>

namespace zolt {

QCborMap imageVersCanal(const QImage& image)
{
    // RGB32 fixes four bytes a pixel, which imageDuCanal counts on. The QByteArray below copies
    // the pixels, so the map stays valid after this local image is gone.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return QCborMap{{QStringLiteral("largeur"), rgb.width()},
                    {QStringLiteral("hauteur"), rgb.height()},
                    {QStringLiteral("ligne"), qint64(rgb.bytesPerLine())},
                    {QStringLiteral("octets"), QByteArray(reinterpret_cast<const char*>(rgb.constBits()), qsizetype(rgb.sizeInBytes()))}};
}

QImage imageDuCanal(const QCborValue& valeur)
{
    const int largeur = int(valeur[QStringLiteral("largeur")].toInteger());
    const int hauteur = int(valeur[QStringLiteral("hauteur")].toInteger());
    const qint64 ligne = valeur[QStringLiteral("ligne")].toInteger();
    const QByteArray octets = valeur[QStringLiteral("octets")].toByteArray();
    // Missing keys read as 0 and end here as a null image. A 640 by 480 picture needs rows of at
    // least 2560 bytes and, at that length, 1228800 bytes in all.
    if (largeur <= 0 || hauteur <= 0 || ligne < qint64(largeur) * 4 || octets.size() < ligne * hauteur) return {};
    const QImage vue(reinterpret_cast<const uchar*>(octets.constData()), largeur, hauteur, qsizetype(ligne), QImage::Format_RGB32);
    return vue.copy();   // the bytes die with this call
}

namespace camera {
std::optional<QList<AppareilVideo>> appareils(QString* erreur)
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::camera), QStringLiteral("appareils"));
    if (!r.ok) {
        if (erreur) *erreur = r.message;
        return std::nullopt;
    }
    QList<AppareilVideo> liste;
    // An answer that is not an array gives an empty list, as does a machine with no input; nullopt
    // is kept for a failed call.
    for (const QCborValue& v : r.valeur.toArray()) liste.append({v[QStringLiteral("id")].toString(), v[QStringLiteral("nom")].toString()});
    return liste;
}

ReponseCanal permission(bool demander)
{
    return Canaux::instance().appeler(QString::fromLatin1(canal::camera), demander ? QStringLiteral("demanderPermission") : QStringLiteral("permission"));
}
}

FluxCamera::FluxCamera(const QString& appareil, Mode mode, QObject* parent) : QObject(parent), _appareil(appareil), _mode(mode)
{
    // About 25 pictures a second: the preview stays fluid, and a slow decoder only skips pictures.
    _releve.setInterval(40);
    connect(&_releve, &QTimer::timeout, this, &FluxCamera::relever);
}

FluxCamera::~FluxCamera()
{
    if (_flux >= 0) appelerFlux(QStringLiteral("fermer"));
}

ReponseCanal FluxCamera::appelerFlux(const QString& methode, QCborMap arguments) const
{
    arguments.insert(QStringLiteral("flux"), _flux);
    return Canaux::instance().appeler(QString::fromLatin1(canal::camera), methode, arguments);
}

bool FluxCamera::ouvrir()
{
    const ReponseCanal r = Canaux::instance().appeler(
        QString::fromLatin1(canal::camera), QStringLiteral("ouvrir"),
        QCborMap{{QStringLiteral("appareil"), _appareil},
                 {QStringLiteral("mode"), _mode == Mode::Photo ? QStringLiteral("photo") : QStringLiteral("codes")}});
    if (!r.ok || !r.valeur.isInteger()) {
        _enErreur = true;
        emit erreur(r.message);
        return false;
    }
    // Reading starts at once, without demarrer(). _actif stays false until a reading reports
    // "actif".
    _flux = r.valeur.toInteger();
    _releve.start();
    return true;
}

void FluxCamera::demarrer()
{
    if (_flux < 0) return;
    // Cleared so that a fault after this restart is signalled again. _numero is kept, so reading
    // resumes after the last picture received.
    _enErreur = false;
    appelerFlux(QStringLiteral("demarrer"));
    _releve.start();
}

void FluxCamera::arreter()
{
    if (_flux < 0) return;
    _releve.stop();
    // Reset so that the next "actif" reading emits demarre() again.
    _actif = false;
    appelerFlux(QStringLiteral("arreter"));
}

void FluxCamera::basculerLampe()
{
    if (_flux >= 0) appelerFlux(QStringLiteral("lampe"));
}

std::optional<QImage> FluxCamera::capturer(QString* erreur)
{
    const ReponseCanal r = _flux < 0 ? ReponseCanal::echec(QStringLiteral("ferme"), QStringLiteral("caméra fermée"))
                                     : appelerFlux(QStringLiteral("capturer"));
    const QImage image = r.ok ? imageDuCanal(r.valeur) : QImage();
    if (image.isNull()) {
        // A null image covers both a failed call and an answer without usable pixels. The
        // service's text is passed on only for a failure that has one; otherwise the general text
        // is used.
        if (erreur) *erreur = r.ok || r.message.isEmpty() ? QStringLiteral("aucune image reçue de la caméra") : r.message;
        return std::nullopt;
    }
    return image;
}

void FluxCamera::relever()
{
    const ReponseCanal r = appelerFlux(QStringLiteral("releve"), QCborMap{{QStringLiteral("apres"), _numero}});
    if (!r.ok) {
        _releve.stop();
        _actif = false;
        if (!_enErreur) {
            _enErreur = true;
            emit erreur(r.message);
        }
        return;
    }
    const QString etat = r.valeur[QStringLiteral("etat")].toString();
    if (etat == QLatin1String("erreur")) {
        _releve.stop();
        _actif = false;
        if (!_enErreur) {
            _enErreur = true;
            emit erreur(r.valeur[QStringLiteral("erreur")].toString());
        }
        return;
    }
    // Only the change to active is signalled, not each later reading that finds the camera still
    // running.
    if (etat == QLatin1String("actif") && !_actif) {
        _actif = true;
        emit demarre();
    }
    const QCborValue v = r.valeur[QStringLiteral("image")];
    if (!v.isMap()) return;
    const QImage i = imageDuCanal(v);
    if (i.isNull()) return;
    // The number moves on only once the picture has decoded: after picture 42 the next request
    // sends apres = 42, while an unreadable one leaves the old number in place. Both members are
    // set before the signal, so a slot calling derniereImage() gets this picture.
    _numero = r.valeur[QStringLiteral("numero")].toInteger();
    _derniere = i;
    emit image(i);
}
}
