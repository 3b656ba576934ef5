#pragma once
#include "tableau_de_bord/profit_service.h"
#include <QDateTime>

namespace zolt {

// What the profits report lays out: the screen's figures for its period and branch, and the
// header texts of the preferences.
struct DonneesRapportBenefices {
    DonneesProfit donnees;
    QDate debut;
    QDate fin;
    QString idSuc;
    QString libelleSuc;
    QString entreprise;
    QString succursaleUtilisateur;
    QString adresse;
    QString telephone;
    QString agent;
    QDateTime generation;
};

// The A4 report: title band, information box, the days table over as many pages as needed
// (its header on each), the totals per currency, and "page n/N" at the foot of every page.
QByteArray construireRapportBenefices(const DonneesRapportBenefices& d);
}
