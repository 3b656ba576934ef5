#pragma once
#include <QList>
#include <QVariantMap>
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
    // Opens the edit form over the catalogue for the product of that row.
    void modifier(int ligne);

private:
    QTableWidget* _table;
    QList<QVariantMap> _lignes;
};
}
