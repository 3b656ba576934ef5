// The program's schema steps, in version order. A step is registered only once it does its
// whole work: a database marked at a version never runs that version's step again.
#include "services/migration_service.h"
#include "services/schema/migration_v1.h"

namespace zolt {

std::vector<std::unique_ptr<Migration>> migrationsDuProgramme()
{
    std::vector<std::unique_ptr<Migration>> etapes;
    etapes.push_back(std::make_unique<MigrationV1>());
    return etapes;
}
}
