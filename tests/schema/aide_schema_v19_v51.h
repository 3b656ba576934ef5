#pragma once
// Helpers shared by the tests of the later schema versions and of the stock repairs.
#include "capture_console.h"
#include "services/migration_service.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace zolt::test {

// Stands for a version that the program does not register yet, so that a run can reach the
// versions after it. Does nothing.
class EtapeVide : public Migration {
public:
    explicit EtapeVide(int v) : _v(v) {}
    int version() const override { return _v; }
    QString description() const override { return QStringLiteral("(étape absente)"); }
    void upgrade(SqliteDb&, PreferencesStore&) override {}
private:
    int _v;
};

// The program's steps from `de` to `a`, a missing one replaced by a step that does nothing.
inline std::vector<std::unique_ptr<Migration>> etapesDe(int de, int a)
{
    std::vector<std::unique_ptr<Migration>> l;
    const auto& r = registreMigrations();
    for (int v = de; v <= a; ++v) {
        if (r.count(v))
            l.push_back(r.at(v)());
        else
            l.push_back(std::make_unique<EtapeVide>(v));
    }
    return l;
}

// The program's step of one version (the test fails when it is not registered).
inline std::unique_ptr<Migration> etape(int v)
{
    const auto& r = registreMigrations();
    if (!r.count(v)) throw std::runtime_error("étape non enregistrée");
    return r.at(v)();
}

// Every table's rows and the schema, as text, to compare two states of a file.
inline QStringList instantane(SqliteDb& db)
{
    QStringList sortie;
    for (const auto& o : db.query("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"))
        sortie << o.value("type").toString() + ' ' + o.value("name").toString() + ' ' + o.value("sql").toString();
    for (const auto& t : db.query("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
        const QString nom = t.value("name").toString();
        for (const auto& l : db.query("SELECT * FROM " + identifiant(nom) + " ORDER BY rowid")) {
            QStringList champs;
            for (auto it = l.begin(); it != l.end(); ++it)
                champs << it.key() + '=' + (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
            sortie << nom + ": " + champs.join(", ");
        }
    }
    return sortie;
}
}
