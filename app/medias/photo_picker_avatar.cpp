#include "medias/photo_picker_avatar.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "medias/photo_service.h"
#include "plateforme/canaux.h"
#include "services/api_http.h"
#include <QCborMap>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace zolt {

PhotoPickerAvatar::PhotoPickerAvatar(QString photoUrl, QString photoLocale, QString initiales, int rayon,
                                     std::function<void(const QString&)> choisi, QWidget* parent)
    : QToolButton(parent), _url(std::move(photoUrl)), _locale(std::move(photoLocale)), _initiales(std::move(initiales)), _rayon(rayon),
      _choisi(std::move(choisi))
{
    setObjectName(QStringLiteral("photoAvatar"));
    setAccessibleName(QStringLiteral("Photo"));
    setToolTip(QStringLiteral("Changer la photo"));
    setFixedSize(2 * rayon + 4, 2 * rayon + 4);
    setIconSize(QSize(2 * rayon, 2 * rayon));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    QAction* webcam = menu->addAction(QStringLiteral("Webcam"));
    webcam->setObjectName(QStringLiteral("Webcam"));
    webcam->setToolTip(QStringLiteral("Ouvrir la webcam et capturer la photo"));
    QAction* fichier = menu->addAction(QStringLiteral("Fichier image"));
    fichier->setObjectName(QStringLiteral("Fichier image"));
    setMenu(menu);
    connect(webcam, &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("WebcamCaptureScreen")));
    });
    connect(fichier, &QAction::triggered, this, [this] { choisirFichier(); });
    if (!_locale.isEmpty() && _locale != QLatin1String("no") && QFileInfo::exists(_locale)) {
        _source = QStringLiteral("locale");
        dessiner(QImage(_locale));
    } else {
        _source = QStringLiteral("initiales");
        dessiner({});
    }
    if (!_url.isEmpty()) chargerWeb();
}

void PhotoPickerAvatar::dessiner(const QImage& image)
{
    const int d = 2 * _rayon;
    QPixmap p(d, d);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath cercle;
    cercle.addEllipse(0, 0, d, d);
    peintre.setClipPath(cercle);
    if (!image.isNull()) {
        peintre.drawImage(QRect(0, 0, d, d), image.scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    } else {
        peintre.fillRect(0, 0, d, d, QColor(0xE3, 0xF2, 0xFD));
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(8, int(_rayon * 0.7)));
        peintre.setFont(f);
        peintre.setPen(QColor(0x0D, 0x47, 0xA1));
        peintre.drawText(QRect(0, 0, d, d), Qt::AlignCenter, _initiales.isEmpty() ? QStringLiteral("?") : _initiales);
    }
    peintre.setClipping(false);
    const int badge = std::max(12, _rayon / 2);
    peintre.setBrush(QColor(0x0D, 0x47, 0xA1));
    peintre.setPen(Qt::NoPen);
    peintre.drawEllipse(d - badge, d - badge, badge, badge);
    peintre.drawPixmap(d - badge + 2, d - badge + 2, pixmapIcone(QStringLiteral("photo_camera"), badge - 4, Qt::white));
    peintre.end();
    setIcon(QIcon(p));
}

QCoro::Task<> PhotoPickerAvatar::chargerWeb()
{
    QPointer<PhotoPickerAvatar> moi(this);
    const ReponseApi r = co_await ApiHttp::getUnique(_url, std::chrono::seconds(20));
    if (!moi || !_choisie.isEmpty()) co_return;
    QImage image;
    if (r.ok && r.statutHttp == 200 && image.loadFromData(r.corps)) {
        _source = QStringLiteral("web");
        dessiner(image);
    }
}

void PhotoPickerAvatar::prendre(const QString& fichier)
{
    if (fichier.isEmpty()) return;
    _choisie = PhotoService::compressFile(fichier);
    _source = QStringLiteral("choisie");
    dessiner(QImage(_choisie));
    if (_choisi) _choisi(_choisie);
}

QCoro::Task<> PhotoPickerAvatar::choisirFichier()
{
    const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
                                                          QCborMap{{QStringLiteral("titre"), QStringLiteral("Fichier image")},
                                                                   {QStringLiteral("filtre"), QStringLiteral("Images (*.jpg *.jpeg *.png *.webp)")}});
    if (!choix.ok) co_return;
    const QString chemin = choix.valeur.toString();
    if (chemin.isEmpty()) co_return;
    // The picked picture is read at most 1200 pixels wide, then made small for storing.
    const QString lu = PhotoService::compressFile(chemin, 1200, 90);
    prendre(lu);
}
}
