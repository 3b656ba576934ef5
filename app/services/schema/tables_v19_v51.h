#pragma once
#include "services/schema/table_def.h"

namespace schema {
// The tables that schema versions 22 to 51 create for features of their own (inventories,
// enrolments, school calendar, expense categories, transport trips, cost-price charges,
// transport services), in their order of creation. The hotel tables and the tables created
// ahead of their screens are defined with their own versions.
const std::vector<Table>& tablesV19aV51();
// Looks one of them up by name; nullptr when it is not one of them.
const Table* tableV19aV51(const QString& nom);
}
