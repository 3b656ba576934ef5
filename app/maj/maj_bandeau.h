#pragma once
#include <QFrame>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace zolt {

// A small ring that shows a fraction, or turns without end when there is none.
class AnneauProgression : public QWidget {
    Q_OBJECT
public:
    explicit AnneauProgression(std::optional<double> fraction, QWidget* parent = nullptr);
    std::optional<double> fraction() const { return _fraction; }
    // A new fraction for a ring that shows one (a turning ring keeps turning).
    void setFraction(double fraction);
    QSize sizeHint() const override { return {18, 18}; }
protected:
    void paintEvent(QPaintEvent*) override;
private:
    std::optional<double> _fraction;
    int _angle = 0;
};

// The update banner: a floating card over every screen of the window that shows the update
// service's banner content (offer, download, verification, ready package, passing message).
// It redraws itself when the content changes and stays where it was dragged.
class BandeauMiseAJour : public QFrame {
    Q_OBJECT
public:
    explicit BandeauMiseAJour(QWidget* fenetre);

    // Where the card goes in a window of that size, for a card of that height.
    static QRect placer(QSize fenetre, int hauteur, std::optional<QPoint> deplace, int margeHaut = 0, int margeBas = 0);
    std::optional<QPoint> positionDeplacee() const { return _deplace; }
    void replacer();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void reconstruire();
    // A download or check that only moved on: the ring, bar and line take the new values.
    bool avancer();

    QWidget* _contenu = nullptr;
    QString _forme;                     // what the built content shows, besides the progress
    QPointer<AnneauProgression> _anneau;
    QPointer<QProgressBar> _barre;
    QPointer<QLabel> _ligneProgression;
    QVBoxLayout* _racine = nullptr;
    std::optional<QPoint> _deplace;
    QPoint _depart;            // pointer position when the drag began
    QPoint _origine;           // card position when the drag began
};
}
