#pragma once
#include "services/schema/table_def.h"

namespace schema {

struct ColonneParesseuse {
    const char* table;
    const char* colonne;
    const char* type;
    const char* defaut;   // clause beginning with a blank, or empty
};

// The seven tables made sure of at every open, before any version comparison.
const std::vector<Table>& tablesParesseuses();
// Their later columns, added in this order when missing.
const std::vector<ColonneParesseuse>& colonnesParesseuses();
}
