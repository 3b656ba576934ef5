#pragma once
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::salle {

// Who works: merchant, branch, and whether through the gym script only.
struct ContexteSalle {
    QString idm, idSuc;
    bool enLigne = false;
    static ContexteSalle lire();
};

// A member key: the last 12 digits of the clock's microseconds, strictly greater than the
// previous key made by this process (two members made in the same instant differ).
QString nouvelleCle();

// One member of the register, as its screen, sheets and reports read it.
struct AbonneSalle {
    QString iu, nom, telephone, sexe, adresse, profession, qrToken, coaching, devise;
    double montantAcces = 0, montantCoaching = 0;
    // The row as the server sent it, fees as reals (online only; empty for a row of the device).
    QVariantMap serveur;
    bool coache() const { return coaching == QLatin1String("oui"); }
    // The member as the forms, sheets and receipts take it: the server's row, or the columns of
    // the device's row by name.
    QVariantMap versMap() const;
    // A member from a row of the server (fees read as reals).
    static AbonneSalle deMap(QVariantMap m);
};
// The live members of the branch, ordered by name without regard to case.
QCoro::Task<QList<AbonneSalle>> chargerRegistre(ContexteSalle c);
// The same as rows by column name.
QCoro::Task<QVariantList> chargerAbonnes(ContexteSalle c);
// Per member key, per category ("ACCES", "COACHING", "JOUR"), the latest due date.
using EcheancesResume = QMap<QString, QMap<QString, QString>>;
QCoro::Task<EcheancesResume> chargerEcheances(ContexteSalle c);
// Writes a new member (empty key; the values then get their key, days and flags) or the edited
// values of a member.
QCoro::Task<> enregistrerAbonne(ContexteSalle c, QVariantMap valeurs, QString iu);
// A gym table written by the register screens: its name, the action's suffix on the server
// ("abonne" for add_abonne...), the fields a form edits and those only a new row sends.
struct TableSalle {
    QString table, action;
    QStringList champs, champsCreation;
};
// Writes a new row (empty key: the values already hold their key and flags) or the edited
// fields of a row, on the device or through the gym script.
QCoro::Task<> ecrireLigneSalle(ContexteSalle c, TableSalle t, QVariantMap valeurs, QString iu);
// Marks the row deleted ("Échec suppression" when the server refuses).
QCoro::Task<> supprimerLigneSalle(ContexteSalle c, TableSalle t, QString iu);
// Marks the member deleted; their payments stay.
QCoro::Task<> supprimerAbonne(ContexteSalle c, QString iu);

// The members a search shows: name or telephone holding the trimmed query whatever its case;
// only the coached ones when asked. The loaded order is kept.
QList<AbonneSalle> filtrerAbonnes(const QList<AbonneSalle>& abonnes, const QString& requete, bool coachesSeulement);
// Whole days from the day to the due date (first 10 characters); none for a shorter text.
std::optional<int> joursRestants(const QString& echeance, const QDate& aujourdhui);
// The state after a chip's label: " : —", " : expiré (n j)", " : expire ce jour", " : J-n", " : n j".
QString etatEcheance(std::optional<int> jours);
// A fee as sent to the server: the decimal text, whole amounts with one decimal ("15000.0").
QString montantEnvoye(double v);
// A fee as shown: "#,##0.00" in French.
QString montantAffiche(double v);
// The professions offered, in their order (the last is "Autre").
const QStringList& professions();
}

// Moved as plain memory when a list grows: every member is.
Q_DECLARE_TYPEINFO(zolt::salle::AbonneSalle, Q_RELOCATABLE_TYPE);
