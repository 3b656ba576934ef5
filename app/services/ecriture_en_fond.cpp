#include "services/ecriture_en_fond.h"

namespace zolt {

void ouvrirConnexionDeTravail(SqliteDb& db, const QString& cheminBase)
{
    db.ouvrir(cheminBase);
    // A cache that holds the pages a large write touches, so that none is written out before the
    // commit; the log is copied back into the file after it, by a worker. Each row is one
    // statement: one whose table has triggers that write first copies the pages it changes to an
    // undo journal of its own, which past 64 KiB went to a temporary file for every row; in
    // memory it holds one row's pages at a time (the program's own connection keeps it there
    // too). A row replaced by INSERT OR REPLACE leaves through its delete triggers, as it does on
    // the program's connection, so the totals those triggers keep lose it first.
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON; PRAGMA synchronous = NORMAL; "
                           "PRAGMA cache_size = -65536; PRAGMA wal_autocheckpoint = 0; PRAGMA temp_store = MEMORY"));
    // The batches read the log's length at each commit, and keep it bounded themselves.
    db.suivreJournal();
    // The schema (some five hundred tables, indexes and triggers) is read now, without the lock:
    // read at the first statement of the first batch, it held the lock 15 ms and more on top of
    // that batch's share, for every long work.
    db.scalaire(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
}
}
