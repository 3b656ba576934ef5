#pragma once
#include "tableau_de_bord/dashboard_stats_service.h"
#include "tableau_de_bord/valeurs_dashboard.h"
#include <QColor>
#include <QList>

namespace zolt {

// One figure card: what it shows and which screen it opens (by class name), replacing the
// dashboard or pushed above it.
struct DefCarte {
    QString libelle;
    QString figure;
    QString sousTitre;
    QString icone;   // Material icon name
    QColor couleur;
    QString ecran;
    bool remplace = true;
};

// The cards of the grid, in order, for the user's role, rights and sector.
QList<DefCarte> cartesDashboard(const ValeursDashboard& v, const DashboardStats& s);
// The sector's sales screen, opened by the sales card.
QString ecranVentesPour(const QString& secteur);
// Columns of the grid for the width it has.
int colonnesGrille(int largeur, bool caissier);
}
