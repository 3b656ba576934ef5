#include "medias/image_crop_screen.h"
#include "components/barre_message.h"
#include "components/ecran_titre.h"
#include "components/navigateur.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace zolt {

ImageCropScreen::ImageCropScreen(const QString& image, bool, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageCropScreen"));
    QImageReader lecteur(image);
    lecteur.setAutoTransform(true);
    _image = lecteur.read();

    auto* racine = construireEcranTitre(this, QStringLiteral("Recadrer"));

    _apercu = new QLabel(this);
    _apercu->setObjectName(QStringLiteral("apercuRecadrage"));
    _apercu->setAlignment(Qt::AlignCenter);
    _apercu->setMinimumSize(120, 120);
    _apercu->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    _apercu->setStyleSheet(QStringLiteral("background:#202020;border-radius:8px;"));
    if (_image.isNull()) _apercu->setText(QStringLiteral("Image illisible"));
    racine->addWidget(_apercu, 1);

    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("annulerRecadrage"));
    auto* valider = new QPushButton(QStringLiteral("Valider"), this);
    valider->setObjectName(QStringLiteral("validerRecadrage"));
    valider->setEnabled(!_image.isNull());
    for (auto* b : {annuler, valider}) b->setAccessibleName(b->text());
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    racine->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, [this] { quitter(); });
    connect(valider, &QPushButton::clicked, this, [this] { this->valider(); });
}

void ImageCropScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ajusterApercu();
}

void ImageCropScreen::ajusterApercu()
{
    if (_image.isNull() || _apercu->width() <= 0 || _apercu->height() <= 0) return;
    _apercu->setPixmap(QPixmap::fromImage(_image.scaled(_apercu->size() - QSize(16, 16), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ImageCropScreen::valider()
{
    const QImage sortie = _image.scaledToWidth(largeurSortie, Qt::SmoothTransformation);
    const QString chemin = QDir(Dossiers::temporaire()).filePath(QStringLiteral("crop_%1.png").arg(Horloge::msDepuisEpoque()));
    if (sortie.isNull() || !sortie.save(chemin, "PNG")) {
        BarreMessage::afficher(this, QStringLiteral("Image non enregistrée."), BarreMessage::rouge());
        return;
    }
    *_resultat = chemin;
    quitter();
}

void ImageCropScreen::quitter()
{
    if (auto* nav = navigateurDe(this)) nav->pop();
    else deleteLater();
}

QCoro::Task<std::optional<QString>> ImageCropScreen::ouvrir(QWidget* ecran, QString image)
{
    auto* nav = navigateurDe(ecran);
    if (!nav) co_return std::nullopt;
    auto* recadrage = new ImageCropScreen(image, false);
    auto resultat = recadrage->_resultat;
    nav->push(recadrage);
    // The screen is deleted once left, whichever way; its own signals end with it, so it is
    // watched from here.
    QPointer<ImageCropScreen> garde(recadrage);
    const std::chrono::milliseconds pas(50);
    while (garde) co_await QCoro::sleepFor(pas);
    co_return *resultat;
}
}
