// The program's schema steps, in version order.
#include "plateforme/journal.h"
#include "services/migration_service.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/migration_v1.h"

namespace zolt {

// The map is built on first call. Registrations run during static initialisation, whose order
// between source files is not fixed, so a plain global could be used before it exists.
std::map<int, FabriqueMigration>& registreMigrations()
{
    static std::map<int, FabriqueMigration> r;
    return r;
}

namespace {
InscriptionMigration<MigrationV1> v1;
}

std::vector<std::unique_ptr<Migration>> migrationsDuProgramme()
{
    std::vector<std::unique_ptr<Migration>> etapes;
    const auto& r = registreMigrations();
    // With versions 1, 2 and 4 registered, this gives 1 and 2; the message then names v2 as the
    // last step kept and v3 as missing, once per run of the program.
    for (int v = 1; r.count(v); ++v) etapes.push_back(r.at(v)());
    if (!r.empty() && int(etapes.size()) < r.rbegin()->first) {
        static bool dit = false;
        if (!dit) {
            dit = true;
            journal(QStringLiteral("ℹ️ Schéma : étapes enregistrées au-delà de v%1 ignorées tant que v%2 manque")
                        .arg(etapes.size()).arg(etapes.size() + 1));
        }
    }
    return etapes;
}
}
