#pragma once
#include <QAbstractButton>

class QVariantAnimation;

namespace zolt {

// An on/off switch: a rounded track with a round thumb that slides to the right when on. It is
// a checkable button, so a click, the space bar or setChecked turn it, and screen readers hear
// its name and its checked state.
class Interrupteur : public QAbstractButton {
    Q_OBJECT
public:
    explicit Interrupteur(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void glisserVers(bool on);
    qreal _position = 0;   // 0: thumb at the left (off), 1: at the right (on)
    QVariantAnimation* _glissement;
};
}
