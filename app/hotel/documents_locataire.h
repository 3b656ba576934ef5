#pragma once
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
class ColonnePdf;
}

namespace zolt::hotel {

// One labelled line of a tenant receipt.
struct LigneRecu {
    QString libelle;
    QString valeur;
    bool gras = false;
};

// What every tenant document prints at its top: the company and branch (preferences
// `entreprise`, `nomsuccursale`) and the tenant's name, property and telephone.
struct EnteteLocataire {
    QString entreprise, succursale, nom, bien, tel;
    static EnteteLocataire depuis(const QVariantMap& locataire);
};

// The rent receipt's lines; with a `tranche` (the instalment of the day) it reads the cumulative
// total, without one it recapitulates the month.
QList<LigneRecu> lignesRecuLoyer(const QString& datePaiement, const QString& periode, const QString& statut, double deduction,
                                 double du, double paye, double reste, std::optional<double> tranche, double soldeGarantie,
                                 const QString& devise);
QList<LigneRecu> lignesRecuGarantie(const QString& motif, const QString& type, double montant, double soldeGarantie,
                                    const QString& devise);

// One-page receipts: on the roll (width from the configured roll, 58 mm by default) or on A4.
QByteArray recuThermique(const EnteteLocataire& e, const QString& titre, const QList<LigneRecu>& lignes);
QByteArray recuA4(const EnteteLocataire& e, const QString& titre, const QList<LigneRecu>& lignes);
// The A4 header block shared by the receipts and the tenant's reports.
void _enteteRecu(ColonnePdf& doc, const EnteteLocataire& e, const QString& titre);

// The tenant's rent records between two months (swapped when reversed), with their totals.
QByteArray historiqueLoyers(const EnteteLocataire& e, const QString& devise, const Lignes& loyers, QString de, QString a);
// The tenant's situation: rent, deposit, unpaid months and arrears, every record and movement.
QByteArray situationLocataire(const EnteteLocataire& e, const QVariantMap& locataire, const Lignes& loyers, const Lignes& garanties,
                              double soldeGarantie, const QString& equivalent);
// All tenants on one report, one line each in its own currency.
QByteArray situationLocataires(const QString& entreprise, const Lignes& locataires);

// A dialog of a text over a column of buttons (text, object name); the index of the button
// pressed, -1 when the dialog is closed otherwise.
QCoro::Task<int> choixParBoutons(QWidget* ecran, QString nom, QString titre, QString texte, QList<QPair<QString, QString>> boutons);
// Writes a document whole (or fails with the file's error); opens the reader on a file.
void ecrireDocument(const QString& chemin, const QByteArray& pdf);
void ouvrirDocument(QWidget* ecran, const QString& chemin);

// Asks "Format du reçu": true for the roll, false for A4, nothing when cancelled.
QCoro::Task<std::optional<bool>> choisirFormatRecu(QWidget* ecran);
// Writes the document to the temporary folder and offers "Document généré": print, show,
// share, save in the Norvanta folder or close. Returns the temporary file's path.
QCoro::Task<QString> _showRecuOptions(QWidget* ecran, QByteArray pdf, QString prefixe);
}
