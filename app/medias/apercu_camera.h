#pragma once
#include <QImage>
#include <QWidget>

class QLabel;

namespace zolt {

// The live picture of a camera on a black area. The scanner's picture covers the whole area (its
// overflow cut off) under a dimmed layer with a clear square of 250 x 250 in the middle, outlined
// in white, and a hint below; the webcam's picture is fitted whole inside the area.
class ApercuCamera : public QWidget {
    Q_OBJECT
public:
    enum class Remplissage { Couvrir, Ajuster };
    static constexpr int coteCadre = 250;

    ApercuCamera(Remplissage remplissage, const QString& indice, QWidget* parent = nullptr);
    void montrer(const QImage& image);
    QImage image() const { return _image; }
    // Where the guide square stands in the area (empty without a guide).
    QRect cadre() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    Remplissage _remplissage;
    QImage _image;
    QLabel* _indice = nullptr;
};
}
