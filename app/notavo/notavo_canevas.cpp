/*
 * Draws one page picture with its elements as child widgets above it, and turns mouse drags into
 * fractions of the page. montrer() keeps a borrowed document pointer and rebuilds the views when
 * the element indices differ; replacer() then places views, handle and zoom buttons from
 * boitePage(), which combines fit, zoom and pan. The canvas holds the document as const: gestures
 * leave through onSelect, onDeplacer and onRedimensionner, and whoever sets these applies the
 * change and calls montrer() again.
 */
#include "notavo/notavo_canevas.h"
#include "components/icone.h"
#include "notavo/notavo_polices.h"
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

namespace zolt {
namespace {
const QColor ambre(0xFF, 0xB3, 0x00);
constexpr int margeVue = 2;

// The page picture decoded once for every canvas that shows it (the edition and the preview
// panes show the same page): decoding a 2200-pixel JPEG costs tens of milliseconds.
QImage pageDecodee(const QByteArray& octets)
{
    // One entry, recognised by buffer address and length instead of comparing bytes. Keeping a
    // shared copy in derniers holds that buffer alive, so its address cannot be reused by another
    // picture. A failed decode is remembered too, as a null image.
    static QByteArray derniers;
    static QImage image;
    if (octets.constData() != derniers.constData() || octets.size() != derniers.size()) {
        derniers = octets;
        image = QImage::fromData(octets);
    }
    return image;
}
}

VueElement::VueElement(CanevasPage* canevas, int index) : QWidget(canevas), _canevas(canevas), _index(index)
{
    setObjectName(QStringLiteral("element_%1").arg(index));
    setAttribute(Qt::WA_TranslucentBackground);
    if (canevas->editable()) setCursor(Qt::SizeAllCursor);
}

const Elem* VueElement::elem() const
{
    // The element is looked up at each use because a pointer kept across edits could dangle when
    // the list changes. An index past the end gives null, which callers treat as nothing to show.
    const DocumentNotavo* d = _canevas->document();
    return d && _index < d->elems.size() ? &d->elems[_index] : nullptr;
}

// Positions are fractions of the page box, so this must run again after each zoom, pan or resize.
// With a page 600 pixels wide, x = 0.25 puts the element 150 pixels right of the page's left edge.
void VueElement::placer()
{
    const Elem* e = elem();
    if (!e) return;
    const QRectF boite = _canevas->boitePage();
    const double W = boite.width(), H = boite.height();
    const QPointF coin = boite.topLeft() + QPointF(e->x * W, e->y * H);
    QSizeF taille;
    int marge = margeVue;
    if (e->type == QLatin1String("text")) {
        const FacePolice face = faceEcran(e->police, _canevas->policeDefaut(), e->gras, e->italique);
        QFont f = face.font(1);
        // The text size is a fraction of the page height: 0.02 on an 800-pixel page gives 16
        // pixels. The floor of 1 is needed because Qt refuses a pixel size of zero.
        f.setPixelSize(std::max(1, int(std::lround(e->taille * H))));
        const QFontMetricsF fm(f);
        const QStringList lignes = e->texte.split(QLatin1Char('\n'));
        double largeur = 0;
        for (const QString& l : lignes) largeur = std::max(largeur, fm.horizontalAdvance(l));
        // Lines are 1.1 font sizes apart, so two lines at 16 pixels take 35.2. paintEvent()
        // repeats this font and spacing; changing one side alone would cut the text.
        taille = QSizeF(largeur + 1, lignes.size() * 1.1 * f.pixelSize());
        setAccessibleName(e->texte);
    } else if (e->type == QLatin1String("cover")) {
        // A mask gets no margin, so its widget and the colour filling it span its own area.
        marge = 0;
        taille = QSizeF(e->largeur * W, e->hauteur * H);
        setAccessibleName(QStringLiteral("Masque"));
    } else {
        // placer() runs on every pan step, so the picture is decoded again only when its buffer
        // has changed.
        if (_octetsImage.constData() != e->image.constData() || _octetsImage.size() != e->image.size()) {
            _octetsImage = e->image;
            _image = QImage::fromData(e->image);
        }
        const double largeur = e->largeur * W;
        // The height follows the picture's own proportions: 300 x 100 shown 90 wide is 30 high. An
        // undecodable picture takes half its width, which leaves something to select.
        taille = QSizeF(largeur, _image.isNull() || _image.width() == 0 ? largeur * 0.5 : largeur * _image.height() / _image.width());
        setAccessibleName(QStringLiteral("Signature"));
    }
    // The margin leaves room for the selection frame. toAlignedRect() rounds outwards, so
    // fractional sizes lose no edge pixels.
    setGeometry(QRectF(coin - QPointF(marge, marge), taille + QSizeF(2 * marge, 2 * marge)).toAlignedRect());
    update();
}

void VueElement::paintEvent(QPaintEvent*)
{
    const Elem* e = elem();
    if (!e) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF boite = _canevas->boitePage();
    const double H = boite.height();
    if (e->type == QLatin1String("text")) {
        const FacePolice face = faceEcran(e->police, _canevas->policeDefaut(), e->gras, e->italique);
        QFont f = face.font(1);
        f.setPixelSize(std::max(1, int(std::lround(e->taille * H))));
        p.setFont(f);
        p.setPen(QColor::fromRgba(e->couleur));
        const QStringList lignes = e->texte.split(QLatin1Char('\n'));
        for (int l = 0; l < lignes.size(); ++l)
            p.drawText(QRectF(margeVue, margeVue + l * 1.1 * f.pixelSize(), width() * 2, f.pixelSize() * 2), Qt::AlignLeft | Qt::AlignTop,
                       lignes[l]);
    } else if (e->type == QLatin1String("cover")) {
        p.fillRect(rect(), QColor::fromRgba(e->couleur));
    } else if (!_image.isNull()) {
        p.drawImage(QRectF(rect()).adjusted(margeVue, margeVue, -margeVue, -margeVue), _image);
    }
    const DocumentNotavo* d = _canevas->document();
    // sel is compared as an optional, so an empty selection matches no index. The frame is inset
    // by half its 1.5-pixel pen to stay inside the widget.
    if (_canevas->editable() && d && d->sel == _index) {
        p.setPen(QPen(ambre, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

// The event stays accepted even when ignored here, so a press on an element does not start a pan
// of the canvas beneath.
void VueElement::mousePressEvent(QMouseEvent* e)
{
    if (!_canevas->editable() || e->button() != Qt::LeftButton) return;
    _glisse = true;
    // Global coordinates are required: the widget moves under the pointer during the drag, which
    // would distort local ones.
    _dernier = e->globalPosition();
    if (_canevas->onSelect) _canevas->onSelect(_index);
}

void VueElement::mouseMoveEvent(QMouseEvent* e)
{
    if (!_glisse || !_canevas->editable()) return;
    // Each call reports the step since the previous event, not since the press, so the receiver
    // must add it up. A 30-pixel move on a 600-pixel page is 0.05.
    const QPointF delta = e->globalPosition() - _dernier;
    _dernier = e->globalPosition();
    const QRectF boite = _canevas->boitePage();
    if (_canevas->onDeplacer && boite.width() > 0 && boite.height() > 0)
        _canevas->onDeplacer(_index, delta.x() / boite.width(), delta.y() / boite.height());
}

void VueElement::mouseReleaseEvent(QMouseEvent*) { _glisse = false; }

PoigneeRedim::PoigneeRedim(CanevasPage* canevas) : QWidget(canevas), _canevas(canevas)
{
    setObjectName(QStringLiteral("poigneeRedim"));
    setAccessibleName(QStringLiteral("Redimensionner"));
    setFixedSize(20, 20);
    setCursor(Qt::SizeFDiagCursor);
    hide();
}

void PoigneeRedim::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(ambre);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    p.drawPixmap(QRect(4, 4, 12, 12), pixmapIcone(QStringLiteral("open_in_full"), 12, Qt::white));
}

void PoigneeRedim::mousePressEvent(QMouseEvent* e) { _dernier = e->globalPosition(); }

// No drag flag is needed: without mouse tracking, Qt sends moves only while a button is held.
// Testing the width is enough, since the fitted height is derived from it by a positive ratio.
void PoigneeRedim::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF delta = e->globalPosition() - _dernier;
    _dernier = e->globalPosition();
    const QRectF boite = _canevas->boitePage();
    if (_canevas->onRedimensionner && index >= 0 && boite.width() > 0)
        _canevas->onRedimensionner(index, delta.x() / boite.width(), delta.y() / boite.height());
}

CanevasPage::CanevasPage(bool editable, QWidget* parent) : QWidget(parent), _editable(editable)
{
    setObjectName(editable ? QStringLiteral("canevasEdition") : QStringLiteral("canevasApercu"));
    setAccessibleName(editable ? QStringLiteral("Page en édition") : QStringLiteral("Aperçu de la page"));
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _poignee = new PoigneeRedim(this);
    // The order matters: the connections below use these positions, and replacer() stacks the
    // buttons from top to bottom in the same order.
    _zooms = {boutonZoom(QStringLiteral("zoom_in"), QStringLiteral("zoomPlus"), QStringLiteral("Zoom avant")),
              boutonZoom(QStringLiteral("zoom_out"), QStringLiteral("zoomMoins"), QStringLiteral("Zoom arrière")),
              boutonZoom(QStringLiteral("fit_screen"), QStringLiteral("zoomAjuster"), QStringLiteral("Ajuster"))};
    // 1.25 and 0.8 are inverses, so one step in and one step out restore the zoom unless a limit
    // was hit.
    connect(_zooms[0], &QToolButton::clicked, this, [this] { zoom(1.25); });
    connect(_zooms[1], &QToolButton::clicked, this, [this] { zoom(0.8); });
    connect(_zooms[2], &QToolButton::clicked, this, &CanevasPage::ajuster);
}

void CanevasPage::setEditable(bool e)
{
    if (e == _editable) return;
    _editable = e;
    for (const auto& v : _vues)
        if (v) v->setCursor(e ? Qt::SizeAllCursor : Qt::ArrowCursor);
    // The handle depends on the mode, so it is shown or hidden here; the views are repainted below
    // for their selection frame.
    replacer();
    update();
    for (const auto& v : _vues)
        if (v) v->update();
}

QToolButton* CanevasPage::boutonZoom(const QString& nomIcone, const QString& nom, const QString& texte)
{
    auto* b = new QToolButton(this);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    b->setToolTip(texte);
    poserIcone(b, nomIcone, Qt::white);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(36, 36);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,140);border-radius:18px;border:none;}"));
    return b;
}

// The pointer is kept, not copied: the document must outlive its use here, or be replaced by
// another call. A null document or a page number out of range leaves an empty canvas.
void CanevasPage::montrer(const DocumentNotavo* doc, const QString& policeDefaut)
{
    _doc = doc;
    _policeDefaut = policeDefaut;
    const DocPage* page = doc && doc->page >= 0 && doc->page < doc->pages.size() ? &doc->pages[doc->page] : nullptr;
    const QByteArray octets = page ? page->image : QByteArray();
    if (octets.constData() != _octetsPage.constData() || octets.size() != _octetsPage.size()) {
        // Decoded when first painted: a hidden canvas never pays for it.
        _octetsPage = octets;
        _page = QImage();
        // The scaled copy is checked by size alone when painting, so a new page of equal size
        // would keep showing the old picture without this reset.
        _pageAffichee = QPixmap();
    }
    const QList<int> indices = doc ? doc->elemsPage() : QList<int>();
    // Views are kept when the same indices come in the same order. Rebuilding them on each drag
    // step would destroy the widget that holds the mouse.
    bool memes = indices.size() == _vues.size();
    for (int i = 0; memes && i < indices.size(); ++i) memes = _vues[i] && _vues[i]->index() == indices[i];
    if (!memes) {
        for (auto& v : _vues)
            if (v) {
                v->hide();
                // Deletion is deferred because this call can come from the view's own mouse
                // handler, through onSelect.
                v->deleteLater();
            }
        _vues.clear();
        for (int i : indices) {
            auto* v = new VueElement(this, i);
            // A child created after its parent is visible stays hidden until shown.
            v->show();
            _vues << v;
        }
    }
    replacer();
    update();
}

QSizeF CanevasPage::tailleAjustee() const
{
    const DocPage* page = _doc && _doc->page >= 0 && _doc->page < _doc->pages.size() ? &_doc->pages[_doc->page] : nullptr;
    const double ratio = page && page->ratio > 0 ? page->ratio : 1;
    double W = width(), H = W / ratio;
    if (H > height()) {
        H = height();
        W = ratio * H;
    }
    return {W, H};
}

// The centring offset is scaled with the page, so zoom grows from the canvas corner. In an 800 x
// 600 canvas, a 300 x 600 page starts at x = 250; at zoom 2 it starts at 500 and is 600 wide.
QRectF CanevasPage::boitePage() const
{
    const QSizeF t = tailleAjustee();
    const QPointF coin((width() - t.width()) / 2, (height() - t.height()) / 2);
    return QRectF(coin * _echelle + _decalage, t * _echelle);
}

VueElement* CanevasPage::vue(int index) const
{
    for (const auto& v : _vues)
        if (v && v->index() == index) return v;
    return nullptr;
}

void CanevasPage::replacer()
{
    // Views come first, because the handle is placed from the geometry they have just received.
    for (const auto& v : _vues)
        if (v) v->placer();
    const Elem* sel = _doc ? _doc->selection() : nullptr;
    VueElement* vueSel = sel ? vue(*_doc->sel) : nullptr;
    if (_editable && vueSel && sel->type != QLatin1String("text")) {
        _poignee->index = *_doc->sel;
        const QRect g = vueSel->geometry();
        const int marge = sel->type == QLatin1String("cover") ? 0 : margeVue;
        // The handle ends 8 pixels beyond the element's drawn corner, margin removed.
        // QRect::right() is the last pixel inside, hence the + 1: with right 199 and margin 2, the
        // 20-pixel handle starts at 186.
        _poignee->move(g.right() - marge + 8 - 20 + 1, g.bottom() - marge + 8 - 20 + 1);
        _poignee->show();
        _poignee->raise();
    } else {
        _poignee->index = -1;
        _poignee->hide();
    }
    const int x = width() - 8 - 36;
    for (int i = 0; i < _zooms.size(); ++i) {
        // Steps of 42 leave 6 pixels between 36-pixel buttons; the last sits 8 above the bottom
        // edge. Raising them keeps them above views created later.
        _zooms[i]->move(x, height() - 8 - 36 - (int(_zooms.size()) - 1 - i) * 42);
        _zooms[i]->raise();
    }
}

void CanevasPage::zoom(double facteur)
{
    // Zoom stays within 1 to 6, and each change drops the pan, whose limits depend on the scale.
    _echelle = std::clamp(_echelle * facteur, 1.0, 6.0);
    _decalage = {};
    _pageAffichee = QPixmap();
    replacer();
    update();
}

void CanevasPage::ajuster()
{
    _echelle = 1;
    _decalage = {};
    _pageAffichee = QPixmap();
    replacer();
    update();
}

void CanevasPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xEE, 0xF1, 0xF6));
    const QRectF boite = boitePage();
    if (_page.isNull() && !_octetsPage.isEmpty()) _page = pageDecodee(_octetsPage);
    if (_page.isNull() || boite.isEmpty()) return;
    // The page is scaled once per size: redrawing a 2200-pixel picture on every move would lag.
    const QSize cible = (boite.size() * devicePixelRatioF()).toSize();
    if (_pageAffichee.size() != cible) {
        _pageAffichee = QPixmap::fromImage(_page.scaled(cible, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The pixmap holds device pixels; this ratio makes it draw at its logical size. At ratio
        // 2, a 600-pixel page uses 1200 pixels and still covers 600.
        _pageAffichee.setDevicePixelRatio(devicePixelRatioF());
    }
    p.drawPixmap(boite.topLeft(), _pageAffichee);
    p.setPen(QColor(0, 0, 0, 40));
    p.drawRect(boite.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void CanevasPage::resizeEvent(QResizeEvent*)
{
    _pageAffichee = QPixmap();
    replacer();
}

void CanevasPage::mousePressEvent(QMouseEvent* e) { _dernier = e->position(); }

void CanevasPage::mouseMoveEvent(QMouseEvent* e)
{
    // A zoomed page pans, keeping at most 60 pixels of margin beyond its edges.
    if (_echelle <= 1) return;
    _decalage += e->position() - _dernier;
    _dernier = e->position();
    // The limits are computed on the box without its pan, since they bound the pan itself.
    const QRectF b = boitePage().translated(-_decalage);
    const double minX = width() - 60 - b.right(), maxX = 60 - b.left();
    const double minY = height() - 60 - b.bottom(), maxY = 60 - b.top();
    // The bounds swap when the page is narrower than the canvas less 120, and std::clamp is
    // undefined with reversed bounds. For a canvas 800 wide and a box from 500 to 1100, they are
    // -360 and -440, so the pan stays between -440 and -360.
    _decalage.setX(std::clamp(_decalage.x(), std::min(minX, maxX), std::max(minX, maxX)));
    _decalage.setY(std::clamp(_decalage.y(), std::min(minY, maxY), std::max(minY, maxY)));
    replacer();
    update();
}
}
