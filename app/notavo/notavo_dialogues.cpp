/*
 * Collects a drawn signature, a dragged zone or a typed font size in three dialogs. The drawing
 * widgets record strokes or corner points in their own coordinates, and the dialog turns them into
 * a result when its confirming button is clicked. Callers read that result through a getter once
 * the dialog is accepted. The size dialog accepts whatever was typed, so its text still has to go
 * through tailleSaisie().
 */
#include "notavo/notavo_dialogues.h"
#include "notavo/notavo_document.h"
#include <QBuffer>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zolt {
namespace {
const char* styleValider = "QPushButton{background:#002060;color:white;border-radius:6px;padding:6px 14px;}"
                           "QPushButton:disabled{background:#B0B7C6;}";

QPushButton* boutonDialogue(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    // Inside a QDialog, push buttons are auto-default and could be triggered by Enter. A dialog
    // that wants this must name its default button itself.
    b->setAutoDefault(false);
    return b;
}
}

ZoneSignature::ZoneSignature(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zoneSignature"));
    setAccessibleName(QStringLiteral("Zone de signature"));
    // The capture size follows from this one: at ratio 3, 360 x 200 becomes 1080 x 600.
    setFixedSize(360, 200);
    setCursor(Qt::CrossCursor);
}

void ZoneSignature::effacer()
{
    _traits.clear();
    update();
    // Tells the dialog that no stroke is left, which disables its confirming button.
    emit traitsChanges();
}

// Shared by the screen and the capture so both show the same strokes. It paints no background: the
// white belongs to paintEvent(), and adding it here would make the PNG opaque.
void ZoneSignature::dessiner(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen stylo(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stylo);
    for (const QPolygonF& t : _traits)
        if (t.size() > 1) p.drawPolyline(t);
}

QImage ZoneSignature::capturer(double ratioPixels) const
{
    QImage image(QSize(int(width() * ratioPixels), int(height() * ratioPixels)), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when it cannot be allocated; the caller has to test for it.
    if (image.isNull()) return image;
    // A new QImage has uninitialised pixels, so it must be cleared before strokes are laid on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Strokes stay in widget coordinates and the painter enlarges them, pen included: 2.5 pixels
    // become 7.5 at ratio 3.
    p.scale(ratioPixels, ratioPixels);
    dessiner(p);
    return image;
}

void ZoneSignature::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    dessiner(p);
}

void ZoneSignature::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    _glisse = true;
    _traits.append(QPolygonF{e->position()});
    update();
    // Sent on the press and not on moves, because only starting a stroke can change whether the
    // list is empty.
    emit traitsChanges();
}

void ZoneSignature::mouseMoveEvent(QMouseEvent* e)
{
    if (!_glisse || _traits.isEmpty()) return;
    _traits.last().append(e->position());
    update();
}

void ZoneSignature::mouseReleaseEvent(QMouseEvent*) { _glisse = false; }

SignaturePad::SignaturePad(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SignaturePad"));
    setWindowTitle(QStringLiteral("Signer"));
    setAccessibleName(QStringLiteral("Signer"));
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Signer"), this);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;color:#002060;"));
    l->addWidget(titre);
    auto* cadre = new QFrame(this);
    cadre->setStyleSheet(QStringLiteral("QFrame{border:1px solid #BDBDBD;background:white;}"));
    auto* lc = new QVBoxLayout(cadre);
    lc->setContentsMargins(1, 1, 1, 1);
    _zone = new ZoneSignature(cadre);
    lc->addWidget(_zone);
    l->addWidget(cadre, 0, Qt::AlignCenter);
    auto* boutons = new QHBoxLayout;
    auto* effacer = boutonDialogue(QStringLiteral("Effacer"), QStringLiteral("effacerSignature"), this);
    auto* annuler = boutonDialogue(QStringLiteral("Annuler"), QStringLiteral("annulerSignature"), this);
    _valider_ = boutonDialogue(QStringLiteral("Valider"), QStringLiteral("validerSignature"), this);
    _valider_->setStyleSheet(QLatin1String(styleValider));
    _valider_->setEnabled(false);
    boutons->addWidget(effacer);
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(_valider_);
    l->addLayout(boutons);
    connect(effacer, &QPushButton::clicked, _zone, &ZoneSignature::effacer);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(_valider_, &QPushButton::clicked, this, &SignaturePad::_valider);
    // The state is derived from the list each time, so drawing and clearing need no separate
    // handling.
    connect(_zone, &ZoneSignature::traitsChanges, this, [this] { _valider_->setEnabled(!_zone->traits().isEmpty()); });
}

// Captures at three times the pad size. A failed capture or encoding rejects the dialog, so
// acceptance means png() holds data.
void SignaturePad::_valider()
{
    const QImage image = _zone->capturer(3);
    if (image.isNull()) {
        reject();
        return;
    }
    // The buffer writes straight into _png, which is why a failed save must clear it: part of a
    // picture could remain.
    QBuffer tampon(&_png);
    tampon.open(QIODevice::WriteOnly);
    if (!image.save(&tampon, "PNG")) {
        _png.clear();
        reject();
        return;
    }
    if (_png.isEmpty()) return;   // no data: the pad stays open
    accept();
}

ImageZone::ImageZone(const QImage& image, double ratio, QWidget* parent) : QWidget(parent), _image(image), _ratio(ratio > 0 ? ratio : 1)
{
    setObjectName(QStringLiteral("imageZone"));
    setAccessibleName(QStringLiteral("Page"));
    setCursor(Qt::CrossCursor);
}

// The exact size is kept beside the widget's whole-pixel one because the drag is later measured
// against it. Until this is called both are 0.
void ImageZone::fixerTaille(double W, double H)
{
    _largeur = W;
    _hauteur = H;
    setFixedSize(int(W), int(H));
}

void ImageZone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture is stretched to the widget, so its proportions depend on the size given to
    // fixerTaille().
    p.drawImage(rect(), _image);
    if (!_debut || !_fin) return;
    // Sorting the corners lets the drag go in any direction: from (200, 150) to (80, 40) gives a
    // 120 x 110 rectangle at (80, 40).
    const QRectF r(QPointF(std::min(_debut->x(), _fin->x()), std::min(_debut->y(), _fin->y())),
                   QPointF(std::max(_debut->x(), _fin->x()), std::max(_debut->y(), _fin->y())));
    p.fillRect(r, QColor(33, 150, 243, 51));
    p.setPen(QPen(QColor(33, 150, 243), 2));
    p.drawRect(r);
}

void ImageZone::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    _glisse = true;
    // Both ends restart at the press, so a new drag replaces the previous zone.
    _debut = _fin = e->position();
    update();
}

void ImageZone::mouseMoveEvent(QMouseEvent* e)
{
    if (!_glisse) return;
    // Qt keeps sending moves to the pressed widget when the pointer leaves it, so this point can
    // lie outside the picture. It is stored unclamped.
    _fin = e->position();
    update();
}

// The points survive the release: they keep the zone visible and are read when the dialog is
// confirmed.
void ImageZone::mouseReleaseEvent(QMouseEvent*) { _glisse = false; }

ZoneSelector::ZoneSelector(const QByteArray& image, double ratio, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZoneSelector"));
    setWindowTitle(QStringLiteral("Dupliquer zone"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 12, 12, 12);
    auto* titre = new QLabel(QStringLiteral("Glissez pour sélectionner la zone à dupliquer"), this);
    titre->setObjectName(QStringLiteral("titreZone"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;color:#002060;"));
    l->addWidget(titre);
    _vue = new ImageZone(QImage::fromData(image), ratio, this);
    l->addWidget(_vue, 0, Qt::AlignCenter);
    auto* boutons = new QHBoxLayout;
    auto* annuler = boutonDialogue(QStringLiteral("Annuler"), QStringLiteral("annulerZone"), this);
    auto* dupliquer = boutonDialogue(QStringLiteral("Dupliquer"), QStringLiteral("dupliquerZone"), this);
    dupliquer->setStyleSheet(QLatin1String(styleValider));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(dupliquer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(dupliquer, &QPushButton::clicked, this, &ZoneSelector::_valider);
    // The dialog takes the window's width (less its margins) and at most 60 % of the screen's height.
    const QWidget* fenetre = parent ? parent->window() : nullptr;
    // Without a parent window the primary screen is used, and without any screen a height of 800
    // is assumed.
    const QScreen* ecran = fenetre && fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    const int hauteurEcran = ecran ? ecran->availableGeometry().height() : 800;
    const double hauteurMax = 0.6 * hauteurEcran;
    // The width is limited before the height. A 1000-pixel window gives 952, capped to 900; at
    // ratio 0.75 that is 1200 high. On a screen with 1000 pixels available the limit is 600, so
    // the picture ends at 450 x 600.
    double W = std::max(100, std::min(fenetre ? fenetre->width() - 48 : 600, 900)), H = W / (ratio > 0 ? ratio : 1);
    if (H > hauteurMax) {
        H = hauteurMax;
        W = ratio * H;
    }
    // Rounding down first makes the stored size equal the widget's integer size, so pointer
    // positions and divisor agree.
    _vue->fixerTaille(std::floor(W), std::floor(H));
}

// The points and the displayed size go to zoneGlissee(). When it returns no zone the dialog is
// rejected, so an accepted dialog has a value in zone().
void ZoneSelector::_valider()
{
    _zone = zoneGlissee(_vue->debut(), _vue->fin(), _vue->largeurAffichee(), _vue->hauteurAffichee());
    if (_zone) accept();
    else reject();
}

DialogueTaille::DialogueTaille(int points, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogueTaille"));
    setWindowTitle(QStringLiteral("Taille de police"));
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Taille de police"), this);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* ligne = new QHBoxLayout;
    _champ = new QLineEdit(QString::number(points), this);
    _champ->setObjectName(QStringLiteral("champTaille"));
    _champ->setAccessibleName(QStringLiteral("Taille de police"));
    // This is a hint for on-screen keyboards and filters nothing: letters can still be typed or
    // pasted.
    _champ->setInputMethodHints(Qt::ImhDigitsOnly);
    ligne->addWidget(_champ, 1);
    ligne->addWidget(new QLabel(QStringLiteral("pt"), this));
    l->addLayout(ligne);
    auto* boutons = new QHBoxLayout;
    auto* annuler = boutonDialogue(QStringLiteral("Annuler"), QStringLiteral("annulerTaille"), this);
    auto* ok = boutonDialogue(QStringLiteral("OK"), QStringLiteral("okTaille"), this);
    // Enter in the field confirms through this button, since boutonDialogue() turned auto-default
    // off.
    ok->setDefault(true);
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(ok);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    _champ->setFocus();
    // The current size is selected so that typing replaces it.
    _champ->selectAll();
}

QString DialogueTaille::texte() const { return _champ->text().trimmed(); }

std::optional<double> tailleSaisie(const QString& texte)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok);
    // toInt() fails on empty text, decimals such as 12.5 and numbers too large for an int, so
    // these give no size.
    if (!ok || n <= 0) return std::nullopt;
    // 12 gives about 0.0143. 5 would give 0.0059 and is raised to 0.008; 300 would give 0.356 and
    // is lowered to 0.3. The divisor is a double, as integer division would give 0 below 842.
    return std::clamp(n / 842.0, 0.008, 0.3);
}
}
