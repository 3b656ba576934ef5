#pragma once
#include "services/schema/table_def.h"

namespace schema {
// The 16 tables that screens create on first use and that schema version 23 creates ahead of
// them, in their order of creation.
const std::vector<Table>& tablesV23();
}
