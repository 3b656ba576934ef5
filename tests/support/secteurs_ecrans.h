/*
 * Maps the class name of a screen to the label of the sector it is opened under, from one fixed
 * table searched in order. A name found in no list falls back to the general trade sector, so the
 * function gives a label for every input and never reports an unknown screen. It keeps no state
 * besides the table and depends on no earlier call. Callers compare or store the label as text, so
 * the spelling of each label matters as much as that of the screen names.
 */
#pragma once
// The sector whose merchant is shown a declared screen, for the cases that open every screen of
// the registry: a screen of a sector opens as that sector's user meets it.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zolt::test::secteurs {

// The sector a screen belongs to, when it is not one every merchant has.
inline QString secteurDe(const QString& ecran)
{
    // Built on the first call and kept for the life of the program; as the function is inline,
    // every source file that includes it shares the one table. Each entry pairs a label with its
    // screens. A screen added to a sector has to be listed here under its exact class name, and
    // under one sector only: if two entries held it, the earlier one would win and the later would
    // have no effect.
    static const QList<QPair<QString, QStringList>> secteurs{
        {QStringLiteral("ECOLE"),
         {"AnneesScreen", "ApprenantsClientScreen", "ApprenantsScreen", "ApprenantsServeurScreen", "BaremesFraisAnneeScreen", "CarteEleveScreen",
          "ChercherApprenantScreen", "ClassesScreen", "ConfigPresenceEcoleScreen", "FraisScreen", "ImportApprenantsScreen", "OptionsScreen",
          "PaiementMobileEcoleScreen", "PassageClasseScreen", "PresenceCartesScreen", "PresenceEcoleScreen", "RapportPresenceEcoleScreen",
          "RapportReinscriptionsScreen", "SectionsScreen", "CommuniquesEcoleScreen", "ParentApprenantsScreen", "ParentCommuniquesScreen",
          "ParentDashboard", "ParentEnfantScreen", "ParentParcoursScreen", "ParentProfilScreen", "ParentRecusScreen"}},
        {QStringLiteral("HOTEL"),
         {"HotelChambresScreen", "HotelClientsScreen", "HotelConfigScreen", "HotelConsommationsScreen", "HotelDashboard", "HotelFacturesScreen",
          "HotelFicheClientScreen", "HotelLocatairesScreen", "HotelPlanningScreen", "HotelReservationsScreen", "HotelSejoursScreen",
          "HotelTableauBordScreen"}},
        {QStringLiteral("HOPITAL"),
         {"ChambreHopitalScreen", "HistoriqueConsulationsScreen", "ImprimerConsultationScreen", "LitScreen", "LitigeHopitalScreen", "MedecinsScreen",
          "PatientsScreen", "PersonnelMedecinsScreen"}},
        {QStringLiteral("LOCATION DES BIENS"), {"BiensLocationScreen", "ImpressionLocation", "LocationItemPage", "LocationOperationPage"}},
        {QStringLiteral("EPARGNE ET CREDIT"),
         {"DashboardPage", "ImpressionTransaction", "MembresEpargneScreen", "OperationsScreen", "ProduitCreditScreen", "ProduitEpargneScreen",
          "RapportCaisseScreenFinances", "RecouvrementMembresScreen"}},
        {QStringLiteral("LUMBank"),
         {"DashboardCoopecScreen", "DetailCoopecScreen", "ImpressionCoopecScreen", "MembresCoopecScreen", "ProduitCreditCoopecScreen",
          "ProduitEpargneCoopecScreen"}},
        {QStringLiteral("EPARGNE A LA CARTE"), {"DashboardEpargneCarteScreen", "ImprimerCarteEpargne", "MembresEpargneCarteScreen"}},
        {QStringLiteral("CHANGE ET MOBILE MONEY"),
         {"BureauChangeScreen", "ChangeServicesPage", "DevisesPage", "SoldeCaisseChangePage", "DashboardMobileMoney", "MessagerieFinanciereScreen",
          "ReseauxPage", "TransactionMobileMoneyScreen"}},
        {QStringLiteral("COLLECTE DES TAXES / PAIEMENTS"),
         {"ChercherRecuTaxesScreen", "ContribuablesTaxesScreen", "DashboardTaxesScreen", "LibellesTaxesScreen", "ServicesTaxesScreen"}},
        {QStringLiteral("PARKING"),
         {"DashboardParkingScreen", "ParkingAbonnesScreen", "ParkingLiveScreen", "ParkingPlacesScreen", "ParkingRapportCaisseScreen",
          "ParkingTarifsScreen"}},
        {QStringLiteral("SALON DE COIFFURE MIXTE"),
         {"CoiffeursScreen", "RevenuSalonScreen", "ServicesSalonScreen", "SituationCoiffeursScreen", "VenteServiceSalonScreen"}},
        {QStringLiteral("SERVICE ABONNEMENT"), {"AbonnesServiceScreen", "DashboardServiceAbonnement", "ImprimerPrestationAbonne", "ZonesAbonnesScreen"}},
        {QStringLiteral("SALLE DE SPORT"),
         {"AbonnesSalleScreen", "CoachsSalleScreen", "DashboardSalleSportScreen", "ImprimerAbonnementSalle", "PresencesGymScreen",
          "TestsNiveauSalleScreen"}},
        {QStringLiteral("LOCATION BUS AUX ENTREPRISES"), {"BusScreen", "DashboardBusScreen"}},
        {QStringLiteral("TRANSPORT ET LOGISTIQUE"),
         {"ChauffeursPage", "CoursesPage", "DestinationsPage", "EnginsPage", "ImpressionTransactionTransport", "JournalCourseScreen", "PassagersPage",
          "ServicesTransportScreen", "TransportLogistiqueDashboard"}},
        {QStringLiteral("RESTAURANT"),
         {"ReservationsScreen", "RestaurantManagementScreen", "ServeursScreen", "TablesScreen", "VentesRestoClientScreen", "VentesRestoScreen",
          "VentesRestoServeurScreen"}},
    };
    // contains() compares whole names and respects case, so a name that ends like another is no
    // match. "ReservationsScreen" passes over the HOTEL entry, which holds
    // "HotelReservationsScreen", and goes on to the last entry, giving "RESTAURANT".
    for (const auto& [secteur, ecrans] : secteurs)
        if (ecrans.contains(ecran)) return secteur;
    // Also the answer for an empty name, a misspelt one, or a screen renamed without its entry in
    // the table: such a screen opens under this sector with no error to tell of it.
    return QStringLiteral("VENTE EN GROS ET DETAIL");
}
}
