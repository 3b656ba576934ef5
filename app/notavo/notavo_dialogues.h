#pragma once
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <optional>

class QPushButton;
class QLineEdit;

namespace zolt {

// The drawing area of the signature pad: strokes follow the pointer, black, 2.5 pixels wide.
class ZoneSignature : public QWidget {
    Q_OBJECT
public:
    explicit ZoneSignature(QWidget* parent = nullptr);
    const QList<QPolygonF>& traits() const { return _traits; }
    void effacer();
    // The strokes on a transparent picture at that pixel ratio.
    QImage capturer(double ratioPixels) const;

signals:
    void traitsChanges();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void dessiner(class QPainter& p) const;
    QList<QPolygonF> _traits;
    bool _glisse = false;
};

// The dialog "Signer": a 360 x 200 pad, "Effacer", "Annuler" and "Valider" (only with a stroke).
// Accepted, it holds the drawing as PNG (1080 x 600 pixels, strokes on transparent).
class SignaturePad : public QDialog {
    Q_OBJECT
public:
    explicit SignaturePad(QWidget* parent = nullptr);
    QByteArray png() const { return _png; }
    ZoneSignature* zone() const { return _zone; }

private:
    void _valider();
    ZoneSignature* _zone;
    QPushButton* _valider_;
    QByteArray _png;
};

// The page picture over which a drag marks the zone to copy.
class ImageZone : public QWidget {
    Q_OBJECT
public:
    ImageZone(const QImage& image, double ratio, QWidget* parent);
    std::optional<QPointF> debut() const { return _debut; }
    std::optional<QPointF> fin() const { return _fin; }
    void fixerTaille(double W, double H);
    double largeurAffichee() const { return _largeur; }
    double hauteurAffichee() const { return _hauteur; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage _image;
    double _ratio;
    std::optional<QPointF> _debut, _fin;
    bool _glisse = false;
    double _largeur = 0, _hauteur = 0;
};

// "Glissez pour sélectionner la zone à dupliquer": accepted with the zone as fractions of the
// page (left, top, right, bottom), rejected with none.
class ZoneSelector : public QDialog {
    Q_OBJECT
public:
    ZoneSelector(const QByteArray& image, double ratio, QWidget* parent = nullptr);
    std::optional<QRectF> zone() const { return _zone; }
    ImageZone* imageZone() const { return _vue; }

private:
    void _valider();
    ImageZone* _vue;
    std::optional<QRectF> _zone;
};

// "Taille de police": the size in points, typed; accepted with the trimmed text.
class DialogueTaille : public QDialog {
    Q_OBJECT
public:
    DialogueTaille(int points, QWidget* parent = nullptr);
    QString texte() const;
    QLineEdit* champ() const { return _champ; }

private:
    QLineEdit* _champ;
};

// The size a typed text gives, as a fraction of the page height: a whole number of points
// greater than 0, divided by 842 and kept within 0.008 to 0.3; none for anything else.
std::optional<double> tailleSaisie(const QString& texte);
}
