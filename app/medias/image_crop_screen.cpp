/*
 * Lets the user zoom and move a picture under a fixed frame, then saves what the frame shows as a
 * PNG. The view holds one zoom and one offset in frame units, and painting and capture share the
 * same drawing code, so the file matches the screen. The screen places the frame by hand when its
 * body is resized, and the side of the frame sets the scale of the capture. Validating writes in
 * the background, stores the path in a shared result and leaves; cancelling leaves that result
 * empty.
 */
#include "medias/image_crop_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "medias/page_media.h"
#include "medias/fichiers_temporaires.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

namespace zolt {

namespace {
// The frame's white outline, over the picture; it lets every press through to the picture.
class ContourRecadrage : public QWidget {
public:
    explicit ContourRecadrage(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::white, 2));
        // The pen is 2 wide and centred on its line, so the rectangle is drawn 1 inside the edge;
        // otherwise half the stroke would be cut off.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

}

VueRecadrage::VueRecadrage(QImage image, QWidget* parent) : QWidget(parent), _image(std::move(image))
{
    setObjectName(QStringLiteral("vueRecadrage"));
    setAccessibleName(QStringLiteral("Image à recadrer"));
    setCursor(Qt::OpenHandCursor);
}

// Works in the frame's units whatever the target: the ratio is applied first, so the offset and
// the zoom grow with it. At ratio 2, an offset of -100 moves the picture 200 output pixels to the
// left. A null picture or an empty frame draws nothing.
void VueRecadrage::dessiner(QPainter& p, double ratio) const
{
    if (_image.isNull() || width() <= 0 || height() <= 0) return;
    p.scale(ratio, ratio);
    p.translate(_decalage);
    p.scale(_zoom, _zoom);
    // At zoom 1 the whole picture fits the frame, centred.
    const QSizeF ajuste = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF cible(QPointF((width() - ajuste.width()) / 2, (height() - ajuste.height()) / 2), ajuste);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(cible, _image);
}

void VueRecadrage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    dessiner(p, 1.0);
}

QImage VueRecadrage::capturer(double ratio) const
{
    // Rounding absorbs the inexact division behind the ratio: a frame 600 wide at 800/600 gives
    // 800, where truncation could give 799. An empty size yields a null image, which valider
    // reports.
    const QSize taille(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    if (taille.isEmpty()) return {};
    QImage sortie(taille, QImage::Format_ARGB32_Premultiplied);
    sortie.fill(Qt::transparent);
    QPainter p(&sortie);
    dessiner(p, ratio);
    p.end();
    return sortie.convertToFormat(QImage::Format_ARGB32);
}

// Has to follow each change of zoom, offset or size. For a frame 400 wide, zoom 0.5 forces the
// offset to 100, zoom 1 to 0, and zoom 2 keeps it between -400 and 0.
void VueRecadrage::borner()
{
    const double l = width(), h = height();
    if (_zoom <= 1.0) {
        // Smaller than the frame: it stays centred.
        _decalage = QPointF((1 - _zoom) * l / 2, (1 - _zoom) * h / 2);
    } else {
        // Larger: its edges never come inside the frame.
        _decalage.setX(std::clamp(_decalage.x(), l - _zoom * l, 0.0));
        _decalage.setY(std::clamp(_decalage.y(), h - _zoom * h, 0.0));
    }
}

void VueRecadrage::zoomer(double zoom, QPointF autour)
{
    const double nouveau = std::clamp(zoom, zoomMin, zoomMax);
    // The content point under the cursor, found with the old zoom, is to stay under it. In a frame
    // of 400, going from zoom 1 to 2 at x = 100, the point is 100 and the offset becomes 100 - 200
    // = -100. The bounds may then shift it.
    const QPointF point = (autour - _decalage) / _zoom;
    _zoom = nouveau;
    _decalage = autour - point * _zoom;
    borner();
    update();
}

void VueRecadrage::deplacer(QPointF de)
{
    _decalage += de;
    borner();
    update();
}

void VueRecadrage::wheelEvent(QWheelEvent* e)
{
    // A usual notch of 120 multiplies the zoom by about 1.2 and a notch back divides it by as
    // much, so equal turns cancel out unless a limit is met.
    const double pas = std::pow(1.0015, e->angleDelta().y());
    zoomer(_zoom * pas, e->position());
    e->accept();
}

void VueRecadrage::mousePressEvent(QMouseEvent* e) { _prise = e->position(); }

void VueRecadrage::mouseMoveEvent(QMouseEvent* e)
{
    deplacer(e->position() - _prise);
    // Each move counts from the last position, so a drag past a bound is not stored up and the way
    // back acts at once.
    _prise = e->position();
}

void VueRecadrage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    borner();
}

ImageCropScreen::ImageCropScreen(const QString& image, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageCropScreen"));
    QImageReader lecteur(image);
    lecteur.setDecideFormatFromContent(true);
    lecteur.setAutoTransform(true);

    const PageMedia page = construirePageMedia(this, QStringLiteral("Recadrer"));
    _validerHaut = new QPushButton(QStringLiteral("Valider"), this);
    _validerHaut->setObjectName(QStringLiteral("validerRecadrageHaut"));
    _validerHaut->setAccessibleName(QStringLiteral("Valider"));
    _validerHaut->setFlat(true);
    _validerHaut->setStyleSheet(QStringLiteral("QPushButton{color:white;font-weight:bold;border:none;padding:4px 10px;}"
                                               "QPushButton:disabled{color:#8090b0;}"));
    page.actions->addWidget(_validerHaut);

    _corps = new QWidget(this);
    _corps->setObjectName(QStringLiteral("corpsRecadrage"));
    // The body has no layout: its children are placed by placer, which this filter calls.
    _corps->installEventFilter(this);
    _cadre = new QWidget(_corps);
    _cadre->setObjectName(QStringLiteral("cadreRecadrage"));
    _vue = new VueRecadrage(lecteur.read(), _cadre);
    new ContourRecadrage(_cadre);
    _bas = new QWidget(_corps);
    _bas->setObjectName(QStringLiteral("barreBasRecadrage"));
    _bas->setStyleSheet(QStringLiteral("#barreBasRecadrage{background:black;}"));
    auto* boutons = new QHBoxLayout(_bas);
    boutons->setContentsMargins(16, 12, 16, 12);
    boutons->setSpacing(12);
    _annuler = new QPushButton(QStringLiteral("Annuler"), _bas);
    _annuler->setObjectName(QStringLiteral("annulerRecadrage"));
    _annuler->setStyleSheet(QStringLiteral("QPushButton{color:white;border:1px solid white;border-radius:6px;padding:8px;}"));
    _valider = new QPushButton(QStringLiteral("Valider"), _bas);
    _valider->setObjectName(QStringLiteral("validerRecadrage"));
    _valider->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#002060;border-radius:6px;padding:8px;}"));
    for (auto* b : {_annuler, _valider}) {
        b->setAccessibleName(b->text());
        boutons->addWidget(b, 1);
    }
    page.corps->addWidget(_corps, 1);

    connect(_annuler, &QPushButton::clicked, this, &ImageCropScreen::quitter);
    connect(_valider, &QPushButton::clicked, this, [this] { valider(coteCourant()); });
    // This button uses the side remembered after a layout, while the lower one measures the body
    // at the click.
    connect(_validerHaut, &QPushButton::clicked, this, [this] { valider(_cote); });
    afficherEtat();
}

double ImageCropScreen::coteCourant() const { return std::min(_corps->width(), _corps->height()); }

bool ImageCropScreen::eventFilter(QObject* objet, QEvent* e)
{
    if (objet == _corps && e->type() == QEvent::Resize) placer();
    return QWidget::eventFilter(objet, e);
}

// In a body of 600 by 500 with a bar 60 high, the side is 500 and the frame is 500 by 440 at (50,
// 0); its capture then measures 800 by 704.
void ImageCropScreen::placer()
{
    // The side is the body's smaller dimension; the frame is centred above the bottom bar and
    // cut to the height left there.
    const int l = _corps->width(), h = _corps->height();
    const int cote = std::min(l, h);
    const int hauteurBas = _bas->sizeHint().height();
    const int dessus = std::max(0, h - hauteurBas);
    const int hauteurCadre = std::min(cote, dessus);
    _cadre->setGeometry((l - cote) / 2, (dessus - hauteurCadre) / 2, cote, hauteurCadre);
    for (QWidget* enfant : _cadre->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) enfant->setGeometry(_cadre->rect());
    _bas->setGeometry(0, h - hauteurBas, l, hauteurBas);
    if (cote > 0 && cote != _cote) {
        // Kept once this layout has been drawn.
        QTimer::singleShot(0, this, [this, cote] {
            _cote = cote;
            afficherEtat();
        });
    }
}

void ImageCropScreen::afficherEtat()
{
    _validerHaut->setEnabled(!_enregistrement && _cote > 0);
    _valider->setEnabled(!_enregistrement);
    _annuler->setEnabled(!_enregistrement);
    _valider->setText(_enregistrement ? QString() : QStringLiteral("Valider"));
    poserIcone(_valider, _enregistrement ? QStringLiteral("hourglass_top") : QString(), Qt::white);
}

// The flag is raised before the wait, so a second click does nothing while the file is written. A
// side of 0 is refused because the ratio divides by it. After a success the flag stays up, since
// the page is leaving.
QCoro::Task<> ImageCropScreen::valider(double cote)
{
    if (_enregistrement || cote <= 0) co_return;
    QPointer<ImageCropScreen> moi(this);
    _enregistrement = true;
    afficherEtat();
    const QImage capture = _vue->capturer(largeurSortie / cote);
    const QString chemin = cheminTemporaireHorodate(QStringLiteral("crop_"), QStringLiteral("png"));
    QString erreur = capture.isNull() ? QStringLiteral("image vide") : QString();
    if (erreur.isEmpty()) {
        QFuture<QString> ecriture = ecrireImageEnFond(capture, chemin, FormatImage::Png);
        erreur = co_await ecriture;
        // The page may have been closed during the write, and none of its members may be touched
        // then.
        if (!moi) co_return;
    }
    if (!erreur.isEmpty()) {
        _enregistrement = false;
        afficherEtat();
        BarreMessage::afficher(this, QStringLiteral("Erreur lors du recadrage : ") + erreur, BarreMessage::rouge());
        co_return;
    }
    *_resultat = chemin;
    quitter();
}

void ImageCropScreen::quitter() { quitterPage(this); }

QCoro::Task<std::optional<QString>> ImageCropScreen::ouvrir(QWidget* ecran, QString image)
{
    // Made without a parent: pousserEtAttendre pushes it, or deletes it when there is no
    // navigator. The shared result goes along because it is read once the page is gone.
    auto* recadrage = new ImageCropScreen(image);
    return pousserEtAttendre(ecran, recadrage, recadrage->_resultat);
}
}
