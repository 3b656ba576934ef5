#pragma once
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace zolt {

// A small turning arc that says "under way", in the colour it is given.
class RoueAttente : public QWidget {
    Q_OBJECT
public:
    explicit RoueAttente(int taille, const QColor& couleur, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor _couleur;
    QTimer _tour;
    int _angle = 0;
};
}
