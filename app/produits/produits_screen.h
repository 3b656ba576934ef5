#pragma once
#include <QWidget>

class QTableWidget;

namespace zolt {

// The products catalogue as the product forms need it: the branch's live products, the add
// button that opens the add form, and the edit of the chosen product.
class ProduitsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProduitsScreen(QWidget* parent = nullptr);
    void recharger();
    int nombreProduits() const;

private:
    QTableWidget* _table;
};
}
