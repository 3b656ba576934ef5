#pragma once
#include "tableau_de_bord/valeurs_dashboard.h"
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
// A school sells only when its school-also-trades option is on; every other sector always does.
bool commerceVisible(const ValeursDashboard& v);
}
