/*
 * Turns the class name of a module screen, given as text, into a newly built widget. A table,
 * filled on the first call and kept for the rest of the run, pairs each name with a small function
 * that builds that class, so filling the table builds no screen. The caller gets a separate widget
 * on each successful call, and a null pointer for a name outside the table. Making another screen
 * available by name takes both its header here and a row in the table.
 */
#include "tableau_de_bord/ecrans_modules.h"
#include "change/ecrans_change.h"
#include "clients/ecrans_clients.h"
#include "depenses/ecrans_depenses.h"
#include "ecole/ecrans_ecole.h"
#include "fichiers/ecrans_fichiers.h"
#include "hopital/ecrans_hopital.h"
#include "import_export/ecrans_import_export.h"
#include "inventaire/ecrans_inventaire.h"
#include "location/ecrans_location.h"
#include "mobile_money/ecrans_mobile_money.h"
#include "notifications/ecrans_notifications.h"
#include "personnel/ecrans_personnel.h"
#include "produits/categories.h"
#include "produits/emplacement_page.h"
#include "produits/fournisseurs.h"
#include "catalogue/produits_screen.h"
#include "profil/profile_screen.h"
#include "proforma/proforma.h"
#include "restaurant/ecrans_restaurant.h"
#include "salon/ecrans_salon.h"
#include "stock/bon_commandes.h"
#include "stock/entree_stock.h"
#include "tableau_de_bord/profit_chart.h"
#include "tresorerie/ecrans_tresorerie.h"
#include "utilisateurs/succursales_screen.h"
#include "ventes/ecrans_ventes.h"
#include <QHash>
#include <functional>

namespace zolt {

namespace {
// Gives a function that builds a T and hands it back as a plain QWidget pointer, which lets
// screens of different classes sit in one table. T must be a complete type derived from QWidget
// that can be built with no arguments; a class that breaks this stops the build at its row instead
// of failing when the screen is opened.
template <typename T>
std::function<QWidget*()> fabrique()
{
    // The widget is given no parent here: whoever receives the pointer has to give it one or
    // delete it.
    return [] { return new T; };
}
}

// Names match whole and with their case: "LitScreen" gives a new LitScreen, "litscreen" gives
// nullptr. The result has to be tested before it is shown.
QWidget* creerEcranModule(const QString& nomClasse)
{
    // Later calls only read this table. The key is text that the compiler does not tie to the
    // class beside it: renaming a class leaves its key as it was, and a mistyped key shows only as
    // a null result at run time. Keys must stay unique, since QHash keeps the last of two rows
    // with the same name.
    static const QHash<QString, std::function<QWidget*()>> fabriques{
        {QStringLiteral("ProduitsScreen"), fabrique<ProduitsScreen>()},
        {QStringLiteral("CategoriesScreen"), fabrique<CategoriesScreen>()},
        {QStringLiteral("GestionFournisseurs"), fabrique<GestionFournisseurs>()},
        {QStringLiteral("EmplacementPage"), fabrique<EmplacementPage>()},
        {QStringLiteral("EntreesScreen"), fabrique<EntreesScreen>()},
        {QStringLiteral("BonEntreesScreen"), fabrique<BonEntreesScreen>()},
        {QStringLiteral("ApprenantsScreen"), fabrique<ApprenantsScreen>()},
        {QStringLiteral("ChercherApprenantScreen"), fabrique<ChercherApprenantScreen>()},
        {QStringLiteral("ClassesScreen"), fabrique<ClassesScreen>()},
        {QStringLiteral("SectionsScreen"), fabrique<SectionsScreen>()},
        {QStringLiteral("OptionsScreen"), fabrique<OptionsScreen>()},
        {QStringLiteral("AnneesScreen"), fabrique<AnneesScreen>()},
        {QStringLiteral("FraisScreen"), fabrique<FraisScreen>()},
        {QStringLiteral("PresenceEcoleScreen"), fabrique<PresenceEcoleScreen>()},
        {QStringLiteral("CommuniquesEcoleScreen"), fabrique<CommuniquesEcoleScreen>()},
        {QStringLiteral("ServicesSalonScreen"), fabrique<ServicesSalonScreen>()},
        {QStringLiteral("VenteServiceSalonScreen"), fabrique<VenteServiceSalonScreen>()},
        {QStringLiteral("CoiffeursScreen"), fabrique<CoiffeursScreen>()},
        {QStringLiteral("RevenuSalonScreen"), fabrique<RevenuSalonScreen>()},
        {QStringLiteral("StockRuptureScreen"), fabrique<StockRuptureScreen>()},
        {QStringLiteral("ExpiredProductsScreen"), fabrique<ExpiredProductsScreen>()},
        {QStringLiteral("JaugeageScreen"), fabrique<JaugeageScreen>()},
        {QStringLiteral("VentesScreen"), fabrique<VentesScreen>()},
        {QStringLiteral("GestionClients"), fabrique<GestionClients>()},
        {QStringLiteral("FormuleScreen"), fabrique<FormuleScreen>()},
        {QStringLiteral("ProformaScreen"), fabrique<ProformaScreen>()},
        {QStringLiteral("DeleteScreen"), fabrique<DeleteScreen>()},
        {QStringLiteral("DepensesScreen"), fabrique<DepensesScreen>()},
        {QStringLiteral("RetraitScreen"), fabrique<RetraitScreen>()},
        {QStringLiteral("ApprovisionCaissePage"), fabrique<ApprovisionCaissePage>()},
        {QStringLiteral("RapportCaisseScreen"), fabrique<RapportCaisseScreen>()},
        {QStringLiteral("GestionCompteScreen"), fabrique<GestionCompteScreen>()},
        {QStringLiteral("RestaurantManagementScreen"), fabrique<RestaurantManagementScreen>()},
        {QStringLiteral("ReservationsScreen"), fabrique<ReservationsScreen>()},
        {QStringLiteral("ServeursScreen"), fabrique<ServeursScreen>()},
        {QStringLiteral("TablesScreen"), fabrique<TablesScreen>()},
        {QStringLiteral("PatientsScreen"), fabrique<PatientsScreen>()},
        {QStringLiteral("MedecinsScreen"), fabrique<MedecinsScreen>()},
        {QStringLiteral("HistoriqueConsulationsScreen"), fabrique<HistoriqueConsulationsScreen>()},
        {QStringLiteral("PersonnelMedecinsScreen"), fabrique<PersonnelMedecinsScreen>()},
        {QStringLiteral("ChambreHopitalScreen"), fabrique<ChambreHopitalScreen>()},
        {QStringLiteral("LitScreen"), fabrique<LitScreen>()},
        {QStringLiteral("LitigeHopitalScreen"), fabrique<LitigeHopitalScreen>()},
        {QStringLiteral("BiensLocationScreen"), fabrique<BiensLocationScreen>()},
        {QStringLiteral("BureauChangeScreen"), fabrique<BureauChangeScreen>()},
        {QStringLiteral("TransactionMobileMoneyScreen"), fabrique<TransactionMobileMoneyScreen>()},
        {QStringLiteral("GestionPersonnel"), fabrique<GestionPersonnel>()},
        {QStringLiteral("SaasNotificationsScreen"), fabrique<SaasNotificationsScreen>()},
        {QStringLiteral("AnnoncesScreen"), fabrique<AnnoncesScreen>()},
        {QStringLiteral("ContactPage"), fabrique<ContactPage>()},
        {QStringLiteral("MesFichiers"), fabrique<MesFichiers>()},
        {QStringLiteral("ProfitChart"), fabrique<ProfitChart>()},
        {QStringLiteral("SuccursalPage"), fabrique<SuccursalPage>()},
        {QStringLiteral("ProfileScreen"), fabrique<ProfileScreen>()},
    };
    // For an absent name value() returns an empty std::function, which tests false. Without the
    // test, calling it would throw std::bad_function_call.
    if (const auto f = fabriques.value(nomClasse)) return f();
    return nullptr;
}
}
