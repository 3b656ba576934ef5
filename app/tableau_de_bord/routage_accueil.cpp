/*
 * Chooses the home screen of a user by a chain of tests in which the first match wins: role first,
 * then the table of sectors, then the hotel case. An empty result means that no test matched.
 */
#include "tableau_de_bord/routage_accueil.h"
#include "services/sector_terms.h"
#include <QHash>

namespace zolt {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QHash<QString, QString>& accueilsParSecteur()
{
    static const QHash<QString, QString> t{
        {QStringLiteral("EPARGNE ET CREDIT"), QStringLiteral("DashboardPage")},
        {QStringLiteral("ONG"), QStringLiteral("DashboardPage")},
        {QStringLiteral("TRANSPORT ET LOGISTIQUE"), QStringLiteral("TransportLogistiqueDashboard")},
        {QStringLiteral("CHANGE ET MOBILE MONEY"), QStringLiteral("DashboardMobileMoney")},
        {QStringLiteral("LUMBank"), QStringLiteral("DashboardCoopecScreen")},
        {QStringLiteral("SERVICE ABONNEMENT"), QStringLiteral("DashboardServiceAbonnement")},
        {QStringLiteral("LOCATION BUS AUX ENTREPRISES"), QStringLiteral("DashboardBusScreen")},
        {QStringLiteral("SALLE DE SPORT"), QStringLiteral("DashboardSalleSportScreen")},
        {QStringLiteral("EPARGNE A LA CARTE"), QStringLiteral("DashboardEpargneCarteScreen")},
        {QStringLiteral("COLLECTE DES TAXES / PAIEMENTS"), QStringLiteral("DashboardTaxesScreen")},
        {QStringLiteral("PARKING"), QStringLiteral("DashboardParkingScreen")},
    };
    return t;
}

QString cibleAccueil(const QString& role, const QString& secteur, const QString& hotelAncienneConfig)
{
    if (role == QLatin1String("PRESENCE")) return QStringLiteral("PresenceQrScreen");
    // This role outside a school is not an end: it falls through to the sector tests, so with
    // "PARKING" it gets DashboardParkingScreen.
    if (role == QLatin1String("PRESENCE_CARTE") && isEcoleSector(secteur)) return QStringLiteral("PresenceCartesScreen");
    if (const auto it = accueilsParSecteur().constFind(secteur); it != accueilsParSecteur().constEnd()) return *it;
    // Hotels are tested apart because their home also depends on a setting; with "oui" they fall
    // to the empty result.
    if (isHotelSector(secteur) && hotelAncienneConfig != QLatin1String("oui")) return QStringLiteral("HotelDashboard");
    return {};
}
}
