/*
 * Hands the caller ownership of a shown navigator, and queues leftover top-level dialogs for
 * deletion when the event loop next runs.
 */
#include "navigateur_de_test.h"
#include <QApplication>
#include <QDialog>

namespace zolt {

std::unique_ptr<Navigateur> navigateurAffiche()
{
    auto nav = std::make_unique<Navigateur>();
    nav->push(new QWidget);
    nav->resize(1366, 800);
    nav->show();
    return nav;
}

void supprimerDialoguesOuverts()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w)) w->deleteLater();
}
}
