/*
 * Shows a round photo or initials on a button whose menu replaces them from the webcam or a file.
 * The constructor picks the first source and draws it; a web picture is fetched afterwards and
 * drawn when it arrives. Both menu paths end in garder, which records the file, redraws the disc
 * and calls the callback. A recorded choice also makes a late download give up.
 */
#include "medias/photo_picker_avatar.h"
#include "components/icone.h"
#include "medias/photo_service.h"
#include "medias/webcam_capture_screen.h"
#include "services/api_http.h"
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace zolt {

namespace {
const QColor bleuMarqueAvatar(0x00, 0x20, 0x60);
}

PhotoPickerAvatar::PhotoPickerAvatar(QString photoUrl, QString photoLocale, QString initiales, int rayon,
                                     std::function<void(const QString&)> choisi, QWidget* parent)
    : QToolButton(parent), _url(std::move(photoUrl)), _locale(std::move(photoLocale)), _initiales(std::move(initiales)), _rayon(rayon),
      _choisi(std::move(choisi))
{
    setObjectName(QStringLiteral("photoAvatar"));
    setAccessibleName(QStringLiteral("Photo"));
    setToolTip(QStringLiteral("Changer la photo"));
    // A radius of 40 gives an 80 pixel picture in an 84 pixel button, with 2 to spare on each
    // side.
    setFixedSize(2 * rayon + 4, 2 * rayon + 4);
    setIconSize(QSize(2 * rayon, 2 * rayon));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    QAction* webcam = menu->addAction(icone(QStringLiteral("videocam")), QStringLiteral("Webcam"));
    webcam->setObjectName(QStringLiteral("Webcam"));
    webcam->setToolTip(QStringLiteral("Ouvrir la webcam et capturer la photo"));
    webcam->setStatusTip(webcam->toolTip());
    menu->setToolTipsVisible(true);
    QAction* fichier = menu->addAction(icone(QStringLiteral("photo_library")), QStringLiteral("Fichier image"));
    fichier->setObjectName(QStringLiteral("Fichier image"));
    setMenu(menu);
    connect(webcam, &QAction::triggered, this, [this] { choisirWebcam(); });
    connect(fichier, &QAction::triggered, this, [this] { choisirFichier(); });
    // A web address wins over the stored file, even while it loads or when it fails (a plain disc).
    if (!_url.isEmpty()) {
        _source = QStringLiteral("web");
        dessiner({}, false);
        chargerWeb();
    } else if (!_locale.isEmpty() && _locale != QLatin1String("no") && QFileInfo(_locale).isFile()) {
        _source = QStringLiteral("locale");
        dessiner(QImage(_locale), true);
    } else {
        // Also reached when the stored path is "no" or names no existing file.
        _source = QStringLiteral("initiales");
        dessiner({}, true);
    }
}

// Redraws the whole disc: the picture when there is one, else the initials if allowed, else the
// bare background. The badge goes on top in each case.
void PhotoPickerAvatar::dessiner(const QImage& image, bool initiales)
{
    const int d = 2 * _rayon;
    QImage rendu(d, d, QImage::Format_ARGB32_Premultiplied);
    rendu.fill(Qt::transparent);
    QPainter peintre(&rendu);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath cercle;
    cercle.addEllipse(0, 0, d, d);
    peintre.setClipPath(cercle);
    peintre.fillRect(0, 0, d, d, QColor(0xE8, 0xEE, 0xFB));
    if (!image.isNull()) {
        peintre.drawImage(QRect(0, 0, d, d), image.scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    } else if (initiales) {
        QFont f = font();
        f.setBold(true);
        // 55% of the radius but at least 8: a radius of 40 gives 22, while a radius of 10 would
        // give 5 and gets 8.
        f.setPixelSize(std::max(8, int(_rayon * 0.55)));
        peintre.setFont(f);
        peintre.setPen(bleuMarqueAvatar);
        peintre.drawText(QRect(0, 0, d, d), Qt::AlignCenter, _initiales.isEmpty() ? QStringLiteral("?") : _initiales);
    }
    // The badge sits in the corner of the square and would lose its outer part to the circular
    // clip.
    peintre.setClipping(false);
    // The badge: a white camera of 16 in a brand-blue disc ringed in white, at the lower right.
    const int badge = 16 + 2 * 4;
    const QRect disque(d - badge, d - badge, badge, badge);
    peintre.setBrush(bleuMarqueAvatar);
    peintre.setPen(QPen(Qt::white, 2));
    peintre.drawEllipse(QRectF(disque).adjusted(1, 1, -1, -1));
    // QRect::center rounds down: with d at 80 the disc spans 56 to 79 and its centre is 67, so 67
    // - 7 = 60 leaves 4 on both sides of the 16 pixel icon.
    peintre.drawPixmap(disque.center().x() - 7, disque.center().y() - 7, pixmapIcone(QStringLiteral("photo_camera"), 16, Qt::white));
    peintre.end();
    _rendu = rendu;
    setIcon(QIcon(QPixmap::fromImage(rendu)));
}

QCoro::Task<> PhotoPickerAvatar::chargerWeb()
{
    QPointer<PhotoPickerAvatar> moi(this);
    const QString url = _url;
    const ReponseApi r = co_await ApiHttp::getUnique(url, std::chrono::seconds(20));
    // After the wait the avatar may be gone, or the user may have picked a photo that this picture
    // must not cover.
    if (!moi || !_choisie.isEmpty()) co_return;
    QImage image;
    if (r.ok && r.statutHttp == 200 && image.loadFromData(r.corps)) dessiner(image, false);
}

void PhotoPickerAvatar::garder(const QString& fichier)
{
    _choisie = fichier;
    _source = QStringLiteral("choisie");
    dessiner(QImage(_choisie), false);
    if (_choisi) _choisi(_choisie);
}

void PhotoPickerAvatar::prendre(const QString& fichier)
{
    if (fichier.isEmpty()) return;
    garder(PhotoService::compressFile(fichier));
}

QCoro::Task<> PhotoPickerAvatar::choisirFichier()
{
    const std::optional<QString> fichier = PhotoService::pickAndCompress();
    // The file comes back already compressed, so it goes straight to garder; prendre would encode
    // it a second time.
    if (fichier) garder(*fichier);
    co_return;
}

QCoro::Task<> PhotoPickerAvatar::choisirWebcam()
{
    QPointer<PhotoPickerAvatar> moi(this);
    const std::optional<QString> photo = co_await WebcamCaptureScreen::ouvrir(this);
    if (!moi || !photo || photo->isEmpty()) co_return;
    // The webcam screen hands over its shot unreduced, so this one still has to be compressed.
    prendre(*photo);
}
}
