#pragma once

namespace zolt {
class SqliteDb;

// Older versions kept users' passwords in clear in `login`. Once per database file (the run is
// recorded in `_zolt_meta`), every clear `mdp` becomes its Argon2id hash and the `password` and
// `mdp_admin` columns are emptied, all in one transaction; no other column changes. A failure is
// written to the console and the next open tries again.
void effacerMotsDePasseClairs(SqliteDb& db);
}
