#pragma once
#include <QWidget>

namespace zolt {

// Holds a scrolling list to a centred column of 760 pixels on a wide window; at 760 pixels or
// less the list fills the width unchanged. It adds no margin, no scroll bar and no state: the
// framed view keeps its own scrolling and inner margins.
class ListeResponsive : public QWidget {
    Q_OBJECT
public:
    static constexpr int largeurMax = 760;
    explicit ListeResponsive(QWidget* vue, QWidget* parent = nullptr);
    QWidget* vue() const { return _vue; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The view's place for the width given: the whole width, or the centred column.
    static QRect placePour(const QSize& disponible);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* const _vue;
};
}
