#pragma once
#include <QString>

namespace zolt {

class DatabaseService;
class PreferencesStore;

// The housekeeping the main dashboard runs at each start, whoever the user and wherever the
// routing sends them: default rows, columns older databases lack, the collection journal's
// back-fill and the indexes the dashboard's figures need. None of it fails outward; running it
// again changes only what is still missing.
namespace entretien {
void insertDefaultComptes(DatabaseService& db, const QString& idm);
void insertDefaultUnites(DatabaseService& db, const QString& idm);
void modifierTableSoins(DatabaseService& db);
void ajouterColonnesUnites(DatabaseService& db);
void ajouterColonnesUnitesEntrees(DatabaseService& db);
void ajouterColonnesUnitesVentes(DatabaseService& db);
// Adds the three columns, then fills the empty payment modes, collectors and user names.
void ajouterColonnesJournalisers(DatabaseService& db, const QString& email, const QString& nom);
// Everything after the categories check, in order, then the gateway forgets the columns it
// had cached (the repairs may have added some).
void reparerColonnes(DatabaseService& db, const PreferencesStore* prefs);
}
}
