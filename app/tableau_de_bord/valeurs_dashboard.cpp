/*
 * Copies the dashboard's settings out of the preferences store into a plain value, so its readers
 * need no store access, and recognises the health sectors.
 */
#include "tableau_de_bord/valeurs_dashboard.h"
#include "services/preferences_store.h"

namespace zolt {

ValeursDashboard ValeursDashboard::depuis(const PreferencesStore& p)
{
    // Without a second argument the fallback is an empty text. The lambda holds the store by
    // reference and is used only within this call.
    auto t = [&p](const char* cle, const char* repli = "") { return p.texte(QLatin1String(cle), QString::fromUtf8(repli)); };
    ValeursDashboard v;
    v.entreprise = t("entreprise", "Entreprise");
    v.reservation_facture = t("reservation_facture");
    v.scillage_bois = t("scillage_bois", "non");
    v.secteur = t("secteur", "secteur");
    v.role = t("role", "role");
    v.idm = t("idm");
    v.nomsuccursale = t("nomsuccursale");
    v.service_abonnement = t("service_abonnement");
    v.caissier = t("caissier");
    v.ecole_commerce = t("ecole_commerce", "non");
    v.voir_vente_jour = t("voir_vente_jour");
    v.ajouter_stock = t("ajouter_stock");
    v.ajouter_produit = t("ajouter_produit");
    v.acces_caisse = t("acces_caisse");
    v.faire_vente = t("faire_vente");
    v.colonne_emplacement_produit = t("colonne_emplacement_produit");
    v.internet_only = t("internet_only", "non");
    return v;
}

bool secteurSanteDashboard(const QString& s)
{
    // Exact comparison, case included: "Clinique" or "CLINIQUE " is not recognised.
    return s == QLatin1String("HOPITAL") || s == QLatin1String("CLINIQUE") || s == QLatin1String("CENTRE DE SANTE") ||
           s == QLatin1String("CABINET MEDICAL");
}
}
