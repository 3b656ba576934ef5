#pragma once
#include "services/migration_service.h"

namespace zolt {

// Schema versions 2 to 18: the tables of the sectors added after the base schema, the indexes
// their screens filter on, and a few columns. None of them reads or writes a preference. The
// engine runs each one in its own savepoint: a step that fails leaves nothing of itself behind,
// and the steps before it stay done.

class MigrationV2 : public Migration {
public:
    int version() const override { return 2; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV3 : public Migration {
public:
    int version() const override { return 3; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV4 : public Migration {
public:
    int version() const override { return 4; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV5 : public Migration {
public:
    int version() const override { return 5; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV6 : public Migration {
public:
    int version() const override { return 6; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV7 : public Migration {
public:
    int version() const override { return 7; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV8 : public Migration {
public:
    int version() const override { return 8; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV9 : public Migration {
public:
    int version() const override { return 9; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV10 : public Migration {
public:
    int version() const override { return 10; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

// Versions 11, 12, 13 and 15 run each table creation and index as a step of its own: a failing
// step is logged and the version goes on, so these versions always complete.
class MigrationV11 : public Migration {
public:
    int version() const override { return 11; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV12 : public Migration {
public:
    int version() const override { return 12; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV13 : public Migration {
public:
    int version() const override { return 13; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV14 : public Migration {
public:
    int version() const override { return 14; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV15 : public Migration {
public:
    int version() const override { return 15; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV16 : public Migration {
public:
    int version() const override { return 16; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV17 : public Migration {
public:
    int version() const override { return 17; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

class MigrationV18 : public Migration {
public:
    int version() const override { return 18; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
