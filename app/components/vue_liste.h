#pragma once
#include <QString>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QObject;
class QTableView;
class QWidget;

namespace zolt {
// A read-only list of rows over a model: one row selected at a time, no row numbers, its name
// for tests and screen readers.
QTableView* vueListe(QAbstractItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent);

// Calls `suite` on the event loop's next turn each time the view's vertical scroll bar moves (and,
// with `aussiSaPlage`, each time its range changes), for as long as `contexte` lives. The bar also
// moves inside the view's own layout, which anything reading the view runs (a screen reader asking
// where a row is); a page of rows loaded right there would replace the rows under that reader.
void suivreDefilement(QAbstractItemView* vue, QObject* contexte, std::function<void()> suite, bool aussiSaPlage = false);
}
