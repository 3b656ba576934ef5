#pragma once
// Helpers shared by the schema tests of versions 2 to 18, 23 and 36: expected columns checked
// against PRAGMA table_info, steps taken from the program's registry, console capture, and the
// fixture that opens the file they run on.
#include "capture_console.h"
#include "fixture.h"
#include "services/migration_service.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace zolt::test::attendu {

// One column as PRAGMA table_info reports it; defaut is the default's SQL text, nullptr for none.
struct Colonne {
    const char* nom;
    const char* type;
    bool nonNul;
    const char* defaut;
};

struct Table {
    const char* nom;
    std::vector<Colonne> colonnes;
};

inline QString decrire(const QVariant& v) { return v.isNull() ? QStringLiteral("<aucun>") : v.toString(); }

// The table holds `id` INTEGER PRIMARY KEY first, then exactly the expected columns in order.
inline ::testing::AssertionResult colonnesConformes(SqliteDb& db, const Table& t)
{
    const Lignes info = db.query(QStringLiteral("PRAGMA table_info(") + identifiant(QString::fromUtf8(t.nom)) + ')');
    if (info.isEmpty()) return ::testing::AssertionFailure() << "table " << t.nom << " absente";
    const auto& id = info.first();
    if (id.value("name").toString() != "id" || id.value("type").toString() != "INTEGER" || id.value("pk").toInt() != 1)
        return ::testing::AssertionFailure() << t.nom << " : la première colonne n'est pas id INTEGER PRIMARY KEY";
    if (info.size() - 1 != qsizetype(t.colonnes.size()))
        return ::testing::AssertionFailure() << t.nom << " : " << info.size() - 1 << " colonnes après id, "
                                             << t.colonnes.size() << " attendues";
    for (size_t i = 0; i < t.colonnes.size(); ++i) {
        const auto& c = t.colonnes[i];
        const auto& l = info[qsizetype(i) + 1];
        const QString defaut = decrire(l.value("dflt_value"));
        const QString defautAttendu = c.defaut ? QString::fromUtf8(c.defaut) : QStringLiteral("<aucun>");
        if (l.value("name").toString() != QLatin1String(c.nom) || l.value("type").toString() != QLatin1String(c.type)
            || (l.value("notnull").toInt() == 1) != c.nonNul || defaut != defautAttendu)
            return ::testing::AssertionFailure()
                << t.nom << " colonne " << i + 1 << " : " << l.value("name").toString().toStdString() << ' '
                << l.value("type").toString().toStdString() << " notnull=" << l.value("notnull").toInt()
                << " défaut=" << defaut.toStdString() << " ; attendu " << c.nom << ' ' << c.type
                << " notnull=" << c.nonNul << " défaut=" << defautAttendu.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// The columns of an index, in order; empty when the index does not exist on that table.
inline QString colonnesIndex(SqliteDb& db, const QString& table, const QString& index)
{
    bool trouve = false;
    for (const auto& l : db.query(QStringLiteral("PRAGMA index_list(") + identifiant(table) + ')'))
        if (l.value("name").toString() == index) trouve = true;
    if (!trouve) return {};
    QStringList noms;
    for (const auto& l : db.query(QStringLiteral("PRAGMA index_info(") + identifiant(index) + ')'))
        noms << l.value("name").toString();
    return noms.join(QStringLiteral(", "));
}

inline bool tableExiste(SqliteDb& db, const QString& nom)
{
    return !db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"), {nom}).isEmpty();
}

// Every table, index and view with its SQL, to compare a schema before and after a run.
inline QStringList instantaneSchema(SqliteDb& db)
{
    QStringList r;
    for (const auto& l : db.query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")))
        r << l.value("type").toString() + '|' + l.value("name").toString() + '|' + l.value("tbl_name").toString() + '|'
                 + l.value("sql").toString();
    return r;
}

// The program's own steps for the given versions, as the engine would run them.
inline std::vector<std::unique_ptr<Migration>> etapes(const std::vector<int>& versions)
{
    std::vector<std::unique_ptr<Migration>> r;
    for (int v : versions) r.push_back(registreMigrations().at(v)());
    return r;
}

inline std::vector<int> deA(int premiere, int derniere)
{
    std::vector<int> r;
    for (int v = premiere; v <= derniere; ++v) r.push_back(v);
    return r;
}

// A file opened with the gateway's journal settings, and the program's steps run on it.
class SchemaAttenduTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/produits.db");
        // The same journal settings as the gateway's connection.
        db.query("PRAGMA journal_mode = WAL");
        db.query("PRAGMA synchronous = NORMAL");
    }
    void TearDown() override
    {
        db.fermer();
        ZoltTest::TearDown();
    }

    // Runs the given steps through the engine, from the stored version.
    void migrer(const std::vector<int>& versions) { MigrationService(etapes(versions)).migrate(db, prefs()); }
    int version() { return MigrationService::readDbVersion(db); }

    SqliteDb db;
};

using test::CaptureConsole;
}
