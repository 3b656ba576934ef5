#pragma once
#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace zolt {
// A read-only list of rows over a model: one row selected at a time, no row numbers, its name
// for tests and screen readers.
QTableView* vueListe(QAbstractItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent);
}
