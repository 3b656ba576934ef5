#include "comptes/logout_service.h"
#include "components/etat_ecran.h"
#include "components/logo.h"
#include "comptes/login_page.h"
#include "comptes/login_page_windows.h"
#include "components/navigateur.h"
#include "plateforme/secrets.h"
#include "services/jeton_operateur.h"
#include "services/auto_sync_service.h"
#include "services/preferences_service.h"
#include "services/travail_pour.h"
#include <QPointer>
#include <stdexcept>

namespace zolt {

const QStringList& LogoutService::clesConservees()
{
    static const QStringList cles = {
        // The administrator password lives in the credential store, which sign-out leaves as is.
        "dime_autorisee", "dime_active", "messagerie_financiere", "mf_entete", "mf_sous_titre", "mf_lieu", "mf_objet",
        "mf_corps", "mf_civilite", "mf_banque", "mf_pour", "mf_signataire", "mf_fonction", "mf_pied", "mf_logo", "mf_signature",
        "mf_cachet", "mf_taille_logo", "mf_taille_signature", "mf_taille_cachet", "cachet_recu_actif", "cachet_recu_chemin",
        "cachet_recu_taille", "cachet_recu_position", "cachet_recu_opacite", "scillage_bois", "conditionner_suppression_commande",
        "tot_ca", "ventes_credit_actif", "qte_dans_proforma", "aligner_entete_pied_gauche", "ne_pas_afficher_reste_payer",
        "operation_change", "clients_pre", "vente_par_total", "service_abonnement", "hotel_pms_actif", "hotel_ancienne_config",
        "payer_abonnement_date_stricte", "reseau_local", "reseau_local_serveur", "colonne_emplacement_produit", "afficher_qrcode",
        "afficher_logo", "envoyer_sms", "vente_gros_detail", "gerer_fournisseur", "fidelite_client",
        "gerer_les_produits_avec_date_expiration", "taux_achat", "taux_vente", "valeur_marge_commercial", "activer_marge_commercial",
        "points_fidelite", "montant_points", "points_fidelite_utilisation", "montant_points_utilisation",
        "ne_pas_considerer_point_par_produit", "onboarding", "reservation_facture", "valeur_initial_facture",
        "mention_facture_personalise", "ne_pas_afficher_total_converti_sur_facture", "internet_only", "import_initial_fait",
        "maj_device_id", "maj_build_attendu", "maj_version_attendue", "maj_build_precedent", "maj_derniere_verif",
        "maj_reportee_build", "maj_reportee_a", "maj_canal", "taille_entete", "taille_normal", "ecole_heure_debut", "ecole_heure_fin",
        "ecole_samedi_ouvre", "ecole_card_mention", "ecole_card_model", "ecole_commerce", "gym_checkin_model", "prix_carte_epargne",
        "devise_carte", "gerer_par_zone", "quantite_vente", "carte_service_mention", "gestion_solde_caisse",
        "solde_conditionne_sortie", "personaliser_facture", "nombre_jour_point", "mention_proforma", "auto_sync_active",
        "auto_sync_last_ok_ms", "vente_stock_insuffisant", "ordre_lots_vente", "convertir_total_usd",
    };
    return cles;
}

QCoro::Task<> LogoutService::logout(QWidget* ecran, PreferencesStore* store)
{
    QPointer<QWidget> garde(ecran);
    PreferencesStore& p = store ? *store : prefs();
    // First of all: the works started for this user (receptions, imports, the online copy,
    // uploads) write nothing of theirs from here on, so that the rewrite below is the last word.
    TravailPour::changerDeCompte();
    AutoSyncService::instance().masquerBadgeImport();
    // One atomic rewrite keeps the listed keys with their values and types (and the theme):
    // a failure leaves the file as it was and reaches the caller.
    QStringList garder = clesConservees();
    garder.append(QStringLiteral("isDarkMode"));
    if (!p.garderSeulement(garder)) throw std::runtime_error("réécriture des préférences impossible");
    co_await Secrets::effacer(QString::fromLatin1(secret::motDePasse));
    co_await Secrets::effacer(QString::fromLatin1(secret::mdpAdminDefaut));
    // The gym's check-in key signs the check-in QR codes of the branch signed in.
    co_await Secrets::effacer(QStringLiteral("cle_pointage"));
    co_await JetonOperateur::oublier();

    if (!ecranToujoursAffiche(garde)) co_return;
    auto* nav = navigateurDe(garde);
    if (!nav) co_return;
    const QWidget* f = garde->window();
    QWidget* connexion = f->width() > f->height() ? static_cast<QWidget*>(new LoginPageWindows) : static_cast<QWidget*>(new LoginPage);
    nav->replaceScreen(garde, connexion);
}
}
