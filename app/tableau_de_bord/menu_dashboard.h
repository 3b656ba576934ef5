#pragma once
#include "tableau_de_bord/valeurs_dashboard.h"
#include <QHash>
#include <QList>

namespace zolt {

// One entry of the dashboard's menu: the key its handler receives, the label the user reads and
// its Material icon name.
struct EntreeMenu {
    QString cle;
    QString libelle;
    QString icone;
};

// The entries for the user's role, rights, sector and options, in menu order (the header is not
// an entry). idmOperateur: the merchant whose administrator operates the service (empty: none).
QList<EntreeMenu> entreesMenuDashboard(const ValeursDashboard& v, const QString& idmOperateur);
// The screen a menu entry pushes, by class name; empty for the entries the dashboard handles
// itself (dialogs, synchronisation, sign-out).
QString ecranDuMenu(const QString& cle, const QString& secteur);
// The screens a menu can push, by entry key (the entries that depend on the sector aside).
const QHash<QString, QString>& ecransDuMenu();
// A school sells only when its school-also-trades option is on; every other sector always does.
bool commerceVisible(const ValeursDashboard& v);
}
