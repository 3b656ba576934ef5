#pragma once
#include "services/migration_service.h"
#include <functional>
#include <map>

namespace zolt {

// Each schema version registers its factory from its own source file:
//   namespace { InscriptionMigration<MigrationV7> v7; }
// The program's list takes the versions from 1 upward and stops at the first missing one, so
// a version is never marked done while a lower one has no step.
using FabriqueMigration = std::function<std::unique_ptr<Migration>()>;
std::map<int, FabriqueMigration>& registreMigrations();

template <typename M>
struct InscriptionMigration {
    InscriptionMigration()
    {
        const int v = M().version();
        registreMigrations()[v] = [] { return std::make_unique<M>(); };
    }
};
}
