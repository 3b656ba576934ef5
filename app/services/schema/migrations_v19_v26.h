#pragma once
#include "services/migration_service.h"

namespace zolt {

// First wave of the automatic upload: flag and row key on the trade, cash, school and hospital
// tables; sales lines and movements without a real key count as already sent.
class MigrationV19 : public Migration {
public:
    int version() const override { return 19; }
    QString description() const override
    {
        return QStringLiteral("Auto-sync : colonnes etat/iu + index (idm, id_suc, etat) sur les tables Vague 1");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
    static const QStringList& tables();
};

// Physical inventories and their counted lines.
class MigrationV22 : public Migration {
public:
    int version() const override { return 22; }
    QString description() const override
    {
        return QStringLiteral("Module Inventaire physique : tables inventaires + inventaire_lignes");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Second wave of the automatic upload: the sector tables.
class MigrationV24 : public Migration {
public:
    int version() const override { return 24; }
    QString description() const override
    {
        return QStringLiteral("Auto-sync Vague 2 : colonnes etat/iu + index (idm, id_suc, etat) sur les tables sectorielles");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
    static const QStringList& tables();
};

// Third wave: the four tables whose `etat` is a business state get a flag column of their own.
class MigrationV25 : public Migration {
public:
    int version() const override { return 25; }
    QString description() const override
    {
        return QStringLiteral("Auto-sync Vague 3 : colonne etat_sync dédiée sur parking_tickets, sieges_engins, loc_items, loc_contrats");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
    static const QStringList& tables();
};

// School year of the attendance rows that have none.
class MigrationV26 : public Migration {
public:
    int version() const override { return 26; }
    QString description() const override
    {
        return QStringLiteral("Rattrapage annee_scolaire des présences ECOLE + index historique");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
