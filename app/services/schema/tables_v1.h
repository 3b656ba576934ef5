#pragma once
#include "services/schema/table_def.h"

namespace schema {
// The 54 tables of the first schema version, in their order of creation.
const std::vector<Table>& tablesV1();
// Looks a table of the first version up by name; nullptr when it is not one of them.
const Table* tableV1(const QString& nom);
}
