#pragma once
#include "services/schema/table_def.h"

namespace schema {
// A hotel table with the columns of the index its lists read (the index is named "idx_" + table).
struct TableHotel {
    Table table;
    const char* colonnesIndex;
};
// The eleven hotel, apartment and long-stay tables, in their order of creation.
const std::vector<TableHotel>& tablesHotel();
}
