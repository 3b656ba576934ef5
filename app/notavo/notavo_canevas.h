#pragma once
#include "notavo/notavo_document.h"
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace zolt {

class CanevasPage;

// One element drawn over the page, at its place; on an editable canvas a press selects it and a
// drag moves it (selecting it first when it was not).
class VueElement : public QWidget {
    Q_OBJECT
public:
    VueElement(CanevasPage* canevas, int index);
    int index() const { return _index; }
    void placer();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const Elem* elem() const;
    CanevasPage* _canevas;
    int _index;
    QPointF _dernier;
    bool _glisse = false;
    QByteArray _octetsImage;
    QImage _image;
};

// The corner handle of a selected mask or picture: a drag resizes the element.
class PoigneeRedim : public QWidget {
    Q_OBJECT
public:
    explicit PoigneeRedim(CanevasPage* canevas);
    int index = -1;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    CanevasPage* _canevas;
    QPointF _dernier;
};

// The current page with its elements, fitted in the space it has, with its own zoom (1 to 6,
// from the top-left corner) and pan. A read-only canvas shows no selection and takes no gesture.
class CanevasPage : public QWidget {
    Q_OBJECT
public:
    CanevasPage(bool editable, QWidget* parent = nullptr);
    // Shows the document's current page (the document stays the screen's).
    void montrer(const DocumentNotavo* doc, const QString& policeDefaut);
    bool editable() const { return _editable; }
    void setEditable(bool e);
    const DocumentNotavo* document() const { return _doc; }
    const QString& policeDefaut() const { return _policeDefaut; }
    // The page's box in the canvas, zoom and pan applied.
    QRectF boitePage() const;
    double echelle() const { return _echelle; }
    void zoom(double facteur);
    void ajuster();
    VueElement* vue(int index) const;

    std::function<void(int)> onSelect;
    std::function<void(int, double, double)> onDeplacer, onRedimensionner;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QSizeF tailleAjustee() const;
    void replacer();
    QToolButton* boutonZoom(const QString& icone, const QString& nom, const QString& texte);
    bool _editable;
    const DocumentNotavo* _doc = nullptr;
    QString _policeDefaut;
    QList<QPointer<VueElement>> _vues;
    PoigneeRedim* _poignee;
    QList<QToolButton*> _zooms;
    double _echelle = 1;
    QPointF _decalage;
    QPointF _dernier;
    QByteArray _octetsPage;
    QImage _page;
    QPixmap _pageAffichee;
};
}
