#pragma once
#include <QLayout>
#include <QList>

namespace zolt {

// Lays its widgets left to right and starts a new line when the next one would not fit: the
// balance tiles and the action buttons of the cash ledger wrap on a narrow window.
class DispositionFluide : public QLayout {
public:
    explicit DispositionFluide(QWidget* parent = nullptr, int ecart = 8);
    ~DispositionFluide() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_elements.size()); }
    QLayoutItem* itemAt(int index) const override { return _elements.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override { return disposer(QRect(0, 0, largeur, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in the rectangle (or only measures); the height used.
    int disposer(const QRect& rect, bool placer) const;

    QList<QLayoutItem*> _elements;
    int _ecart;
};
}
