#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace zolt::cartes {

// One thing drawn on a card face, in the face's own units (points on a PDF page; the same
// units, scaled, on screen). A face is a list of them drawn back to front, so the PDF page and
// the on-screen preview come from one description.
struct ElementCarte {
    enum class Sorte { Rectangle, Degrade, Image, Texte, Qr };
    Sorte sorte = Sorte::Rectangle;
    QRectF zone;
    // Rectangle: fill; Degrade: the colour at the bottom edge, `couleurHaut` at the top edge.
    QColor couleur, couleurHaut;
    QColor bordure;
    double epaisseur = 0, rayon = 0;
    bool rond = false;
    double opacite = 1;
    // Image: scaled to cover the zone, centred, clipped to its shape.
    QImage image;
    // Texte: at most `lignes` lines (0: no limit) of the zone's width; the last one kept ends
    // with "…" when `ellipse` and text is left over. Qr: the data of a level-L QR code.
    QString texte;
    QFont police;
    int lignes = 1;
    Qt::Alignment alignement = Qt::AlignLeft;
    bool ellipse = false;
    double interligne = 0;
    // Clip of the element (empty: the face).
    QRectF coupe;
};

struct FaceElements {
    QSizeF taille;
    double rayonCoins = 0;
    QList<ElementCarte> elements;
};

// The height the text takes in that width, at most `lignes` lines (0: no limit), measured on a
// device of 72 units to the inch as both targets are.
double hauteurTexte(const QString& texte, const QFont& police, double largeur, int lignes, double interligne = 0);
double largeurTexte(const QString& texte, const QFont& police);

// Draws the face from (0, 0) in its units; the painter's device counts 72 units to the inch.
void dessinerElements(QPainter& p, const FaceElements& face);
// The face as an image of the given width (the preview).
QImage imageElements(const FaceElements& face, int largeurPixels);

// A face shown on screen: the face's image stretched to the widget's width, height in
// proportion.
class ApercuElements : public QWidget {
    Q_OBJECT
public:
    explicit ApercuElements(int largeur, QWidget* parent = nullptr);
    void setFace(const FaceElements& face);
    // An image drawn some other way (a preset model's face), shown at the same width.
    void setImage(const QImage& image);
    const FaceElements& face() const { return _face; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FaceElements _face;
    QImage _image;
    int _largeur;
};
}
