#pragma once
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {

// The picture under a fixed frame: shown whole and centred at first, zoomed from 0.5 to 5 times
// with the wheel and moved with the mouse, never moved past the frame's edges once it covers it.
class VueRecadrage : public QWidget {
    Q_OBJECT
public:
    static constexpr double zoomMin = 0.5;
    static constexpr double zoomMax = 5.0;

    explicit VueRecadrage(QImage image, QWidget* parent = nullptr);
    double zoom() const { return _zoom; }
    QPointF decalage() const { return _decalage; }
    void zoomer(double zoom, QPointF autour);
    void deplacer(QPointF de);
    // What the frame holds now, drawn at that pixel ratio (what lies outside the picture stays
    // transparent; the frame's outline is not part of it).
    QImage capturer(double ratio) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void dessiner(QPainter& p, double ratio) const;
    void borner();

    QImage _image;
    double _zoom = 1.0;
    QPointF _decalage;   // of the zoomed content, in the frame's units
    QPointF _prise;
};

// Frames a picture in a square before it is used (the company logo): "Valider" writes what the
// frame holds as a PNG 800 pixels across, "crop_<ms>.png" in the temporary folder; "Annuler" and
// the back arrow leave without a file.
class ImageCropScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int largeurSortie = 800;

    explicit ImageCropScreen(const QString& image, QWidget* parent = nullptr);

    // Pushes the screen over the given one and completes when it is left: the cropped file,
    // or nothing when the user leaves without validating.
    static QCoro::Task<std::optional<QString>> ouvrir(QWidget* ecran, QString image);

    double coteMemorise() const { return _cote; }
    bool enregistrement() const { return _enregistrement; }
    VueRecadrage* vue() const { return _vue; }
    QCoro::Task<> valider(double cote);

protected:
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    void placer();
    void afficherEtat();
    void quitter();
    double coteCourant() const;

    QWidget* _corps;
    QWidget* _cadre;
    VueRecadrage* _vue;
    QWidget* _bas;
    QPushButton* _validerHaut;
    QPushButton* _valider;
    QPushButton* _annuler;
    double _cote = 0;
    bool _enregistrement = false;
    std::shared_ptr<std::optional<QString>> _resultat = std::make_shared<std::optional<QString>>();
};
}
