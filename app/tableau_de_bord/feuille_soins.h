#pragma once
#include "services/sqlite_db.h"
#include <QByteArray>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// The list of treatments still to give to the admitted patients of the current branch, sorted
// by room, for the nursing staff.
struct EnteteFeuilleSoins {
    QString impression;   // print time
    QString entreprise;
    QString adresse;
    QString telephone;
};

// The live treatments of the merchant's branch that end today or later (deleted lines and lines
// of discharged stays left out).
Lignes soinsAAdministrer(DatabaseService& db, const QString& idm, const QString& idSuc, const QString& aujourdhui);
// The sheet on A4 portrait pages.
QByteArray construireFeuilleSoins(const EnteteFeuilleSoins& entete, const Lignes& soins);
// Reads the preferences and the treatments and prints the sheet as a document.
QCoro::Task<> imprimerFeuilleSoins(DatabaseService& db);
}
