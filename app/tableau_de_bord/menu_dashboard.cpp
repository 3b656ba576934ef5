/*
 * Decides which entries the dashboard's menu shows and which screen each one opens. The list is
 * built from the user's role and rights and the business sector, and each entry carries a key, a
 * label and an icon. The key is what ties the two halves together: it is later looked up to get a
 * screen's class name, so a key changed in the list must change in the lookup too. Some keys have
 * no screen and give an empty name. Nothing here opens a screen or changes any state.
 */
#include "tableau_de_bord/menu_dashboard.h"
#include "services/sector_terms.h"

namespace zolt {

// The keys are internal names and can differ from the label shown: "Stock" is displayed as "Entrée
// Stock" and "Solde Caisse" as "Rapport de Trésorerie". Labels can therefore be reworded freely,
// but keys cannot. The reference returned stays valid after the call because the table is static.
const QHash<QString, QString>& ecransDuMenu()
{
    static const QHash<QString, QString> e{
        {QStringLiteral("SaasNotifications"), QStringLiteral("SaasNotificationsScreen")},
        {QStringLiteral("Travailleurs"), QStringLiteral("GestionPersonnel")},
        {QStringLiteral("DonneesSupprimees"), QStringLiteral("DeleteScreen")},
        {QStringLiteral("RuptureStock"), QStringLiteral("StockRuptureScreen")},
        {QStringLiteral("ProduitsPerimes"), QStringLiteral("ExpiredProductsScreen")},
        {QStringLiteral("abonnementService"), QStringLiteral("FormuleScreen")},
        {QStringLiteral("Produits"), QStringLiteral("ProduitsScreen")},
        {QStringLiteral("Stock"), QStringLiteral("EntreesScreen")},
        {QStringLiteral("Ventes"), QStringLiteral("VentesScreen")},
        {QStringLiteral("Revenus"), QStringLiteral("RevenuSalonScreen")},
        {QStringLiteral("Tables"), QStringLiteral("TablesScreen")},
        {QStringLiteral("Catégories"), QStringLiteral("CategoriesScreen")},
        {QStringLiteral("Bénéfices"), QStringLiteral("ProfitChart")},
        {QStringLiteral("CommuniquesEcole"), QStringLiteral("CommuniquesEcoleScreen")},
        {QStringLiteral("ChercherApprenant"), QStringLiteral("ChercherApprenantScreen")},
        {QStringLiteral("Biens en location"), QStringLiteral("BiensLocationScreen")},
        {QStringLiteral("Fournisseurs"), QStringLiteral("GestionFournisseurs")},
        {QStringLiteral("Consulations"), QStringLiteral("HistoriqueConsulationsScreen")},
        {QStringLiteral("Chambres"), QStringLiteral("CategoriesScreen")},
        {QStringLiteral("Lits"), QStringLiteral("LitScreen")},
        {QStringLiteral("Personnels"), QStringLiteral("PersonnelMedecinsScreen")},
        {QStringLiteral("Litiges"), QStringLiteral("LitigeHopitalScreen")},
        {QStringLiteral("Bon des Commandes"), QStringLiteral("BonEntreesScreen")},
        {QStringLiteral("Facture Pro Forma"), QStringLiteral("ProformaScreen")},
        {QStringLiteral("Dépenses"), QStringLiteral("DepensesScreen")},
        {QStringLiteral("Immobilisations"), QStringLiteral("ImmobilisationPage")},
        {QStringLiteral("Transactions Mobile Money"), QStringLiteral("TransactionMobileMoneyScreen")},
        {QStringLiteral("Succursales"), QStringLiteral("SuccursalPage")},
        {QStringLiteral("Bureau Change"), QStringLiteral("BureauChangeScreen")},
        {QStringLiteral("Comptes de Trésorerie"), QStringLiteral("GestionCompteScreen")},
        {QStringLiteral("Entrées Caisse"), QStringLiteral("ApprovisionCaissePage")},
        {QStringLiteral("Solde Caisse"), QStringLiteral("RapportCaisseScreen")},
        {QStringLiteral("Fichiers Sauvegardés"), QStringLiteral("MesFichiers")},
        {QStringLiteral("EmplacementProduit"), QStringLiteral("EmplacementPage")},
        {QStringLiteral("Profil"), QStringLiteral("ProfileScreen")},
        {QStringLiteral("Annonces"), QStringLiteral("AnnoncesScreen")},
        {QStringLiteral("Contact"), QStringLiteral("ContactPage")},
    };
    return e;
}

// "Serveurs" is settled before the table is consulted and has no row in it, since its screen
// depends on the sector: "RESTAURANT" gives ServeursScreen and any other sector gives
// CoiffeursScreen.
QString ecranDuMenu(const QString& cle, const QString& secteur)
{
    // One entry serves the restaurant's waiters and the salon's hairdressers.
    if (cle == QLatin1String("Serveurs"))
        return secteur == QLatin1String("RESTAURANT") ? QStringLiteral("ServeursScreen") : QStringLiteral("CoiffeursScreen");
    // A key without a row gives an empty string, as for "Déconnexion", "Telecharger" or
    // "Actualiser". The caller has to handle such entries as actions of their own.
    return ecransDuMenu().value(cle);
}

// Tells whether the trading entries, such as stock alerts, rentals and proformas, are shown.
// Outside the school sectors they always are; a school needs the setting to be exactly "oui", so
// an empty value hides them.
bool commerceVisible(const ValeursDashboard& v)
{
    return !isEcoleSector(v.secteur) || v.ecole_commerce == QLatin1String("oui");
}

// The order of the calls below is the order of the entries in the list. Entries with no condition
// around them are given to every user, whatever the role or sector.
QList<EntreeMenu> entreesMenuDashboard(const ValeursDashboard& v, const QString& idmOperateur)
{
    QList<EntreeMenu> m;
    // Keys go through fromUtf8 because several have accents. Read as Latin-1, the two bytes of "é"
    // would become two characters, and "Dépenses" would no longer match its row in ecransDuMenu.
    auto e = [&m](const char* cle, const QString& libelle, const char* icone) {
        m.append({QString::fromUtf8(cle), libelle, QString::fromUtf8(icone)});
    };
    auto t = [](const char* s) { return QString::fromUtf8(s); };
    // Two tests of the role are used below. A role written "ADMIN" passes only the second: it gets
    // the Mobile Money and branch entries, but not "Travailleurs" or the other entries that depend
    // on the exact spelling.
    const bool admin = v.role == QLatin1String("Admin");
    const bool adminTouteCasse = v.role.toLower() == QLatin1String("admin");
    const bool commerce = commerceVisible(v);
    const bool ecole = isEcoleSector(v.secteur);
    const bool caissier = v.caissier == QLatin1String("oui");

    // The operator's identifier must not be empty; otherwise an administrator whose own idm is
    // empty would match it and be offered the notifications to all customers.
    if (admin && !idmOperateur.isEmpty() && v.idm == idmOperateur)
        e("SaasNotifications", t("Envoi notifications aux clients SaaS"), "notifications_active");
    if (admin) e("Travailleurs", t("Travailleurs"), "groups");
    e("DonneesSupprimees", t("Données supprimées"), "delete");
    if (commerce) {
        e("RuptureStock", t("Rupture de stock"), "warning");
        e("ProduitsPerimes", t("Produits périmés"), "hourglass_empty");
    }
    e("ExporterVentesPeriode", t("Exporter les ventes / Recettes"), "swap_vert");
    e("Telecharger", t("Télécharger le logo"), "download");
    if (v.scillage_bois == QLatin1String("oui")) e("palletes", t("Gérer commandes"), "pallet");
    if (v.service_abonnement == QLatin1String("oui")) e("abonnementService", t("Formules pour les Abonnés"), "pallet");
    // A cashier needs a separate right for products and for stock entries, while sales come with
    // the cashier setting alone.
    if (caissier && v.ajouter_produit == QLatin1String("oui")) e("Produits", t("Produits"), "shopping_bag");
    if (caissier && v.ajouter_stock == QLatin1String("oui")) e("Stock", t("Entrée Stock"), "folder");
    if (caissier) e("Ventes", t("Ventes"), "shopping_cart");
    // The sector is compared with the full text, so a salon under any other wording gets neither
    // the revenue entry nor the tables and staff entries.
    const bool salon = v.secteur == QLatin1String("SALON DE COIFFURE MIXTE");
    if (salon) e("Revenus", t("Revenus"), "folder");
    if (salon || v.secteur == QLatin1String("RESTAURANT")) {
        e("Tables", t("Tables"), "table_restaurant");
        // Only the label changes here, the key being the same for both trades. ecranDuMenu makes
        // the matching choice of screen from the same sector.
        e("Serveurs", salon ? t("Coiffeurs") : t("Serveurs"), "emoji_people");
    }
    // A school without trade keeps only the pupil search from this block, plus the messages to
    // parents for an administrator. With trade, products and stock appear for any role, while
    // categories and profits also need the administrator.
    if (ecole) {
        if (admin && commerce) e("Catégories", t("Catégories"), "menu");
        if (commerce) {
            e("Produits", t("Produits"), "shopping_bag");
            e("Stock", t("Entrée Stock"), "folder");
        }
        if (admin && commerce) e("Bénéfices", t("Bénéfices"), "trending_up");
        if (admin) e("CommuniquesEcole", t("Communiqués aux parents"), "campaign");
        // A university sees "Étudiant" instead of "Apprenant", but the key, and so the screen
        // opened, is the same.
        e("ChercherApprenant", v.secteur == QLatin1String("UNIVERSITE") ? t("Chercher un Étudiant") : t("Chercher un Apprenant"), "qr_code_scanner");
    }
    if (commerce) e("Biens en location", t("Biens en location"), "apartment");
    e("Fournisseurs", t("Fournisseurs"), "local_shipping");
    // Among these health entries, "Administration des soins" has no row in the screen table, so
    // its lookup gives an empty name; the other five each have one.
    if (secteurSanteDashboard(v.secteur)) {
        e("Consulations", t("Historique des Consultations"), "folder");
        e("Chambres", t("Catégories"), "category");
        e("Lits", t("Lits des Patients"), "bed");
        e("Personnels", t("Personnels"), "health_and_safety");
        e("Litiges", t("Litiges"), "report_problem");
        e("Administration des soins", t("Administration des soins"), "volunteer_activism");
    }
    if (commerce) {
        e("Bon des Commandes", t("Bon des Commandes"), "description");
        e("Facture Pro Forma", t("Facture Pro Forma"), "receipt_long");
    }
    e("Dépenses", t("Dépenses"), "money_off");
    e("Immobilisations", t("Immobilisations"), "business");
    if (adminTouteCasse) {
        e("Transactions Mobile Money", t("Transactions Mobile Money"), "smartphone");
        e("Succursales", t("Succursales"), "storefront");
    }
    // These two keys differ by a single digit but go in opposite directions: "Actualiser" sends
    // the data online, "Actualiser1" brings it into the local database. Swapping them would
    // reverse what the user asked for.
    e("Actualiser", t("Exporter les données en ligne"), "upload");
    e("Actualiser1", t("Importer les données en local"), "download");
    if (commerce) e("Bureau Change", t("Bureau de Change"), "currency_exchange");
    e("Comptes de Trésorerie", t("Comptes de Trésorerie"), "account_balance_wallet");
    e("Entrées Caisse", t("Entrées Trésorerie"), "payments");
    e("Solde Caisse", t("Rapport de Trésorerie"), "file_copy");
    e("Fichiers Sauvegardés", t("Fichiers Sauvegardés"), "folder_special");
    if (v.colonne_emplacement_produit == QLatin1String("oui")) e("EmplacementProduit", t("Emplacement Produits"), "inventory");
    e("Profil", t("Profil"), "person");
    e("Annonces", t("Annonces"), "campaign");
    e("Contact", t("Nous contacter"), "contact_phone");
    e("Déconnexion", t("Déconnexion"), "logout");
    return m;
}
}
