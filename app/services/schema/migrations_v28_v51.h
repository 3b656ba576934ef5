/*
 * Declares one Migration subclass per schema version, each pairing a number and a description with
 * an upgrade step. The classes hold no fields, so what one version leaves for the next is in the
 * database itself, and they are meant to run in ascending order. The preferences argument belongs
 * to the inherited signature; none of these upgrades reads it.
 */
#pragma once
#include "services/migration_service.h"

namespace zolt {

// Schema versions 28 to 51 that add columns, tables and indexes for later features (the stock
// repairs of this range live with the stock switch, the hotel tables with their own version).
class MigrationV28 : public Migration {
public:
    // The number tells this step apart from the others, so two classes must not return the same
    // one.
    int version() const override { return 28; }
    QString description() const override { return QStringLiteral("Colonne frais_detail sur inscriptions_ecole (barème des frais figé par année)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// A database without fraisAutres passes this version unchanged.
class MigrationV29 : public Migration {
public:
    int version() const override { return 29; }
    QString description() const override { return QStringLiteral("Colonnes portee_classes + public_cible sur fraisAutres (frais ciblés)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Adds indexes and touches no row or column, so a failure costs speed and not correctness.
class MigrationV30 : public Migration {
public:
    int version() const override { return 30; }
    QString description() const override { return QStringLiteral("Index sur le panier de caisse : ventes (status, facture) et (status, tableid)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// A database without the clients table passes this version unchanged.
class MigrationV31 : public Migration {
public:
    int version() const override { return 31; }
    QString description() const override { return QStringLiteral("Colonnes clients manquantes pour le miroir : validate, sys, points, total_achat, derniere_visite"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// A table that cannot be created fails the version; an index that cannot be created is logged and
// passed over.
class MigrationV32 : public Migration {
public:
    int version() const override { return 32; }
    QString description() const override { return QStringLiteral("Tables horaires_classe (profils horaire/jours par classe) et jours_feries"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV33 : public Migration {
public:
    int version() const override { return 33; }
    QString description() const override { return QStringLiteral("Colonne ecole_provenance sur apprenants"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Widens the jours_feries table of version 32, so it depends on that version having run.
class MigrationV34 : public Migration {
public:
    int version() const override { return 34; }
    QString description() const override { return QStringLiteral("jours_feries.annuel, anneescolaire.date_debut/date_fin, table vacances_ecole"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV35 : public Migration {
public:
    int version() const override { return 35; }
    QString description() const override { return QStringLiteral("table categories_depenses (catégories dépenses personnalisables, tous secteurs)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Goes further than its description: hotel_sejours also gets montant_paye and paiement_timing, and
// hotel_reservations gets mode_tarif, prix_unitaire and tarif_iu.
class MigrationV37 : public Migration {
public:
    int version() const override { return 37; }
    QString description() const override { return QStringLiteral("Hôtel : colonnes infos_json (identité client) + acompte sur hotel_sejours"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV38 : public Migration {
public:
    int version() const override { return 38; }
    QString description() const override { return QStringLiteral("Hôtel : colonne paiements_json (loyer payé en tranches, historique)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Completes whether or not the column could be added, and logs nothing in either case.
class MigrationV41 : public Migration {
public:
    int version() const override { return 41; }
    QString description() const override { return QStringLiteral("Colonne nom_service sur operations_paiement_taxes (paiement taxe hybride)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV44 : public Migration {
public:
    int version() const override { return 44; }
    QString description() const override { return QStringLiteral("Journal de course transport (courses_transport, depenses.numero_course)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Also adds ventes.vendre_sans_stock and comptes_credit.taux_interet, which the description does
// not list.
class MigrationV46 : public Migration {
public:
    int version() const override { return 46; }
    QString description() const override { return QStringLiteral("Colonnes manquantes : ventes.controle_stock / vente_stock_insuffisant, comptes_credit.taux"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Builds on the inventaire_lignes table of version 22 and fills both columns on the lines already
// counted.
class MigrationV47 : public Migration {
public:
    int version() const override { return 47; }
    QString description() const override { return QStringLiteral("Inventaire : lignes comptées synchronisables (iu + etat)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Deletes rows as well as adding columns, and there is no reverse step: a merged category does not
// come back. A failure during the merge is logged and the version completes, whereas a failure to
// add the columns fails it.
class MigrationV48 : public Migration {
public:
    int version() const override { return 48; }
    QString description() const override { return QStringLiteral("Catégories : suppression des doublons locaux et identifiant stable"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV50 : public Migration {
public:
    int version() const override { return 50; }
    QString description() const override { return QStringLiteral("Coût de revient : charges détaillées par produit (charges_produit)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Follows the pattern of version 50: a new table whose indexes are optional, with failures there
// left out of the log.
class MigrationV51 : public Migration {
public:
    int version() const override { return 51; }
    QString description() const override { return QStringLiteral("Transport : catalogue des services supplémentaires (services_transport)"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

}
