#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;
class PreferencesStore;
class SqliteDb;

// The housekeeping the main dashboard runs at each start, whoever the user and wherever the
// routing sends them: default rows, columns older databases lack, the collection journal's
// back-fill and the indexes the dashboard's figures need. None of it fails outward; running it
// again changes only what is still missing.
namespace entretien {
void insertDefaultComptes(DatabaseService& db, const QString& idm);
void insertDefaultUnites(DatabaseService& db, const QString& idm);
// Each adds the columns its table lacks, and only those.
void modifierTableSoins(SqliteDb& db);
void ajouterColonnesUnites(SqliteDb& db);
void ajouterColonnesUnitesEntrees(SqliteDb& db);
void ajouterColonnesUnitesVentes(SqliteDb& db);
// Adds the three columns, then fills the empty payment modes, collectors and user names.
void ajouterColonnesJournalisers(SqliteDb& db, const QString& email, const QString& nom);
void ajouterColonnesJournalisers(DatabaseService& db, const QString& email, const QString& nom);
// Everything after the categories check, in order, on the connection given.
void reparerColonnes(SqliteDb& db, const QString& email, const QString& nom);
// The same on the program's connection, then the gateway forgets the columns it had cached (the
// repairs may have added some).
void reparerColonnes(DatabaseService& db, const PreferencesStore* prefs);
// The same in a worker, on a connection of its own, as the start runs it: each column added made
// SQLite read the whole schema again, and the first start of a database lacking a dozen of them
// held the window's thread for their whole length. The program's connection reads the schema
// once, at its next statement.
QCoro::Task<> reparerColonnesEnFond(const PreferencesStore* prefs);
}
}
