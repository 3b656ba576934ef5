#pragma once
#include <QAbstractTableModel>

namespace zolt {

class RegistreAbonnes;

// The shown subscribers of a register as a table: name, category, key, monthly total and pending
// total. The texts are made when the view asks for a cell, so a register of tens of thousands
// of subscribers fills in one reset.
class ModeleAbonnes : public QAbstractTableModel {
public:
    ModeleAbonnes(const RegistreAbonnes& registre, QObject* parent);
    // The register's shown list changed.
    void recharger();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const RegistreAbonnes& _r;
};
}
