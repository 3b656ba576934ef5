#pragma once
#include "hopital/hopital_commun.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace zolt::hopital {

// The bed a treatment screen belongs to, with its occupant and the running stay.
struct LitOccupe {
    QString codeLit, codeChambre, idPatient, nomPatient, iuHospital;
    double tarif = 0;
};

// A care line as its dialogs type it: every text as entered.
struct SoinSaisi {
    QString description, prixUnitaire, quantite, jours, dosage, posologie, heures, forme, dateDebut, infirmier, idInfirmier;
};

// The 25 pharmaceutical forms the form picker offers, in its order.
const QStringList& formesPharmaceutiques();

// A care line's state word on `jour`: "administré" only when it was given that day and the day
// lies within its dates; "en attente" otherwise (dates that do not read included).
QString etatSoin(const QVariantMap& soin, QDate jour);

// Adds a care line to the bed; the new row number, or 0 with the message in `erreur`.
qint64 ajouterSoin(const LitOccupe& lit, const SoinSaisi& s, QString* erreur);
// Rewrites line `id` from the edit dialog (its key and last administration kept); false with
// the message in `erreur`.
bool modifierSoin(qint64 id, const LitOccupe& lit, const SoinSaisi& s, QString* erreur);
// Marks line `id` deleted; false when no row changed, with the message in `erreur` when the
// database refused it.
bool supprimerSoin(qint64 id, QString* erreur = nullptr);

// One day's share of a care's cost; the whole cost when the care has no days.
double fraisJournalier(double prixUnitaire, int quantite, int duree);

// Writes the patient's billed total (live items of the open stay) and paid total (receipts of
// the stay) as the database keeps them; the number of patient rows changed.
int rafraichirTotaux(Transaction& t, const QString& idPatient, const QString& iuHospital);

// A check-off of care line `idSoin`: billed ("Ajouter à la facture") or not ("Externe").
struct Pointage {
    qint64 idSoin = 0;
    QString description, medecin;
    double prixUnitaire = 0;
    int quantite = 0, duree = 0;
    bool facturer = true;
    QString montantPaye;   // "Montant à payer" as typed
};
// Item, totals and the line's day in one transaction; false (nothing kept) when the patient or
// the line is missing.
bool pointerSoin(const LitOccupe& lit, const Pointage& p, QString* erreur);

// A payment towards the stay, with the totals, in one transaction; the receipt number ("FS" +
// 14 digits), or empty with the message in `erreur`.
QString payerSejour(const LitOccupe& lit, double montant, QString* erreur);

// What a discharge wrote: the exit key and the figures recorded.
struct Sortie {
    QString cle;
    int jours = 0;
    double totalAPayer = 0, totalPaye = 0;
};
// The discharge in one transaction, the figures read afresh inside it: the closed stay, the
// patient out of the room, the stay's items and care lines archived, the bed freed. Empty
// `cle` with the message in `erreur` when nothing was written.
Sortie sortirPatient(const LitOccupe& lit, QString* erreur);

// The exit voucher of the closed stay `cleSortie` as a PDF.
QByteArray bonDeSortie(const LitOccupe& lit, const QString& cleSortie, int jours, const QDateTime& maintenant);
}

namespace zolt::hopital {
// The treatment detail of the bed's open care lines; empty when the patient is not found.
QByteArray detailTraitement(const LitOccupe& lit, const QDateTime& maintenant);
// The prescription of the bed's open care lines signed by doctor `iuMedecin`; empty when the
// patient or the doctor is not found.
QByteArray ordonnance(const LitOccupe& lit, const QString& iuMedecin, const QDateTime& maintenant);
// The branch's active doctors as "nom prenom" with their key.
QList<QPair<QString, QString>> medecinsActifs();
}
