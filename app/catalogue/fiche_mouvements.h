#pragma once
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// A product's stock card: its movements and sales of a period merged by date with a running
// balance from the balance carried from before the period, and the one-product PDF statement.
namespace fiche_mouvements {

// Order of two source rows: by date as text, then by rank (opening balance, entries, exits,
// sales last).
int rang(const QVariantMap& source);
int comparer(const QVariantMap& a, const QVariantMap& b);
// The lines from sorted source rows (keys date, libelle, entree, sortie, solde, motif); the
// "Solde reporté" line first when the opening balance is not 0. Throws on a row whose quantity
// is not a number or a journal row without an operation.
Lignes construireLignes(const Lignes& sources, double report, const QString& debut);

struct Lecture {
    Lignes sources;
    double report = 0;
};
// The local reads of the period (both bounds included).
Lecture lireLocal(const QString& idm, const QString& idSuc, const QString& barcode, const QString& debut, const QString& fin);

struct Totaux {
    double entrees = 0, sorties = 0;
    double soldeFinal = 0;   // the last line's balance, carried balance included
};
Totaux totaux(const Lignes& lignes);
// Quantities of the statement: whole without decimals, else two decimals.
QString fmt(double v);

struct Releve {
    QString barcode, produit, debut, fin;
    QString entreprise, succursale, agent, genereLe;
    Lignes lignes;
};
QByteArray construirePdf(const Releve& r);

// "Rapport généré" for a product report already written: share with "Liste des produits", show,
// or save a copy "liste_produits_<yyMMdd_HHmmss>.pdf" in the Norvanta folder and show the file.
QCoro::Task<> proposerRapport(QWidget* ecran, QString fichier);
}
}
