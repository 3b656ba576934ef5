/*
 * Builds a preset table view and ties a callback to a view's vertical scroll bar.
 */
#include "components/vue_liste.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace zolt {

QTableView* vueListe(QAbstractItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent)
{
    auto* vue = new QTableView(parent);
    vue->setObjectName(nom);
    vue->setAccessibleName(nomAccessible);
    // The view does not take ownership of the model, which must be kept alive elsewhere.
    vue->setModel(modele);
    vue->setSelectionBehavior(QAbstractItemView::SelectRows);
    vue->setSelectionMode(QAbstractItemView::SingleSelection);
    vue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vue->verticalHeader()->hide();
    return vue;
}

void suivreDefilement(QAbstractItemView* vue, QObject* contexte, std::function<void()> suite, bool aussiSaPlage)
{
    QScrollBar* barre = vue->verticalScrollBar();
    QObject::connect(barre, &QScrollBar::valueChanged, contexte, suite, Qt::QueuedConnection);
    // Rows added while the bar stays at 0 change its range but not its value, so only this
    // connection reports them.
    if (aussiSaPlage) QObject::connect(barre, &QScrollBar::rangeChanged, contexte, std::move(suite), Qt::QueuedConnection);
}
}
