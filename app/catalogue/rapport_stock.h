#pragma once
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zolt {

// The list of a branch's products with their stock, prices and stock values, and one total line
// per currency ("LISTE DES PRODUITS"). The rows are prepared as texts on the interface thread;
// the layout and the encoding run in a worker that receives only this request.
namespace rapport_stock {

struct Demande {
    QStringList headers;
    QList<QStringList> rows;
    QList<QStringList> totalRows;
    int numericFrom = 3;
    QString entreprise, adresse, telephone, user, nomSuccursale, dateGen;
    QString titre = QStringLiteral("LISTE DES PRODUITS");
};

// Columns, product rows and totals per currency (in the order currencies first occur; an empty
// currency counts under "FC"). The purchase price, its totals and the profit only for an
// administrator.
Demande preparer(const Lignes& produits, bool admin);
// The document: A4 landscape, the header on every page, the table, "Page n / N".
QByteArray rendre(const Demande& d);
// Local rows of the branch (status "0"), by name without regard to case.
Lignes lireLocal(const QString& idm, const QString& idSuc, bool stockSeul);
}
}
