#pragma once
#include "services/migration_service.h"

namespace zolt {

// The switch to stock by movements: movement columns, recompute indexes, and one opening
// balance per product so that the journal gives the cached quantity it had.
class MigrationV20 : public Migration {
public:
    int version() const override { return 20; }
    QString description() const override
    {
        return QStringLiteral("Stock par mouvements : Report initial par produit + index de recalcul");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
    static void executerBascule(SqliteDb& db);
};

// The same switch again, for files on which the first one left something missing.
class MigrationV21 : public Migration {
public:
    int version() const override { return 21; }
    QString description() const override
    {
        return QStringLiteral("Réparation bascule stock par mouvements (colonnes + reports manquants)");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Purge of wrong opening balances, adjustment baselines where the journal went negative,
// recompute of the cached quantities.
class MigrationV39 : public Migration {
public:
    int version() const override { return 39; }
    QString description() const override
    {
        return QStringLiteral("Réparation stock : purge des Reports initiaux erronés + recalcul journal");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
    // Runs at most once per process (versions 39 and 40 run it together on older files).
    static void executerReparationStock(SqliteDb& db);
    // Tests: forget that the repair ran.
    static void reinitialiserGarde();
};

class MigrationV40 : public Migration {
public:
    int version() const override { return 40; }
    QString description() const override
    {
        return QStringLiteral("Rattrapage réparation stock (idempotent, builds V39 antérieurs)");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV42 : public Migration {
public:
    int version() const override { return 42; }
    QString description() const override
    {
        return QStringLiteral("Index locaux dédup iu/barcode + purge paniers (étape 5 stock)");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV43 : public Migration {
public:
    int version() const override { return 43; }
    QString description() const override
    {
        return QStringLiteral("produits.etat NULL → ok ; codes-barres « .0 » nettoyés (audit stock)");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV45 : public Migration {
public:
    int version() const override { return 45; }
    QString description() const override
    {
        return QStringLiteral("Dédoublonnage fiches produits / baselines + rebase serveur (audit stock n°3)");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV49 : public Migration {
public:
    int version() const override { return 49; }
    QString description() const override
    {
        return QStringLiteral("Stock : suppression des reports initiaux négatifs fautifs");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
