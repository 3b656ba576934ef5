#pragma once
#include <QString>

namespace zolt {

class PreferencesStore;

// The signed-in user's values that the dashboard's title, cards and menu read. Until they are
// loaded every text is empty, except internet_only which is "non".
struct ValeursDashboard {
    QString entreprise;
    QString reservation_facture;
    QString scillage_bois;
    QString secteur;
    QString role;
    QString idm;
    QString nomsuccursale;
    QString service_abonnement;
    QString caissier;
    QString ecole_commerce;
    QString voir_vente_jour;
    QString ajouter_stock;
    QString ajouter_produit;
    QString acces_caisse;
    QString faire_vente;
    QString colonne_emplacement_produit;
    QString internet_only = QStringLiteral("non");

    // The stored values, each with its default when missing ("secteur" and "role" match no
    // sector and no role).
    static ValeursDashboard depuis(const PreferencesStore& p);
};

bool secteurSanteDashboard(const QString& secteur);
}
