#pragma once
#include "services/schema/table_def.h"

namespace schema {
// The 26 tables created by schema versions 2 to 18, in their order of creation, each with the
// columns it has when its version creates it (later versions append the rest).
const std::vector<Table>& tablesV2V18();
// One of them by name; throws std::out_of_range for a name that is not one of them.
const Table& tableV2V18(const QString& nom);
}
