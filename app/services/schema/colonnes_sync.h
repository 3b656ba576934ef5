#pragma once
#include "services/sqlite_db.h"

namespace zolt {

// Gives an existing table what the automatic upload needs: the upload flag (TEXT DEFAULT 'no'),
// the row key `iu` (TEXT DEFAULT ''), "no" on rows without a flag, the legacy key "LEG" + id on
// rows without a key, and an index on (idm, id_suc, flag). Every statement is guarded: a table
// that does not exist, or lacks a column, is passed over quietly, and the next statement runs.
struct VarianteColonnesSync {
    QString drapeau = QStringLiteral("etat");   // flag column
    bool marquerSansDrapeau = true;              // rows with an empty flag get "no"
    bool cleInconnue = false;                    // the key "inconnu" counts as missing too
    bool indexDrapeau = false;                   // index idx_<t>_syncflag on (idm, id_suc, flag), no fallback

    // Versions 19 (first wave), 23 (tables created ahead of their screens), 24 (second wave)
    // and 25 (the four tables whose `etat` is a business state).
    static VarianteColonnesSync vague1() { return {}; }
    static VarianteColonnesSync tablesALaDemande() { return {QStringLiteral("etat"), false, false, false}; }
    static VarianteColonnesSync vague2() { return {QStringLiteral("etat"), true, true, false}; }
    static VarianteColonnesSync vague3() { return {QStringLiteral("etat_sync"), true, true, true}; }
};

void appliquerColonnesSync(SqliteDb& db, const QString& table, const VarianteColonnesSync& variante);
}
