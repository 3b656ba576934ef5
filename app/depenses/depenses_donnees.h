#pragma once
#include "impression/usage_impression.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The expenses ledger `depenses` as its two screens (expenses and office withdrawals) read and
// write it: no widget here.
namespace depenses {

inline const QString table = QStringLiteral("depenses");
inline const QString scriptDepenses = QStringLiteral("/zolt/mob/api_depenses.php");
inline const QString scriptEnvoi = QStringLiteral("/zolt/mob/sync_depenses.php");

// The signed-in user as these screens read it from the preferences (each empty when missing).
struct Contexte {
    QString idm, idsuc, nomsuccursale, nom, email, role;
    bool enLigne = false;   // internet_only is exactly "oui"
    bool admin() const { return role == QLatin1String("Admin"); }
};
Contexte lireContexte();

// Creates the table when it is missing and adds the columns older tables lack; every failure
// (normally a column already there) is written to the console and the opening goes on.
void preparerTable(bool avecRepriseTypeEtMode);

// The branch the list filters on: the chosen one; when none was chosen, every branch for an
// administrator and the user's own branch for anyone else.
QString filtreSuccursale(const QString& choisie, const Contexte& c);

// One expense as the list, its search, its voucher and its cancellation read it.
struct Depense {
    qint64 id = 0;
    QString iu, motif, categorie, devise, dateOperation, beneficiaire, user, typeDepense, modePaiement, status, idm, idSuc;
    double montant = 0;
    // The row by column name when it came as one (from the server, or every column of the
    // device's row); empty for a row read straight from the statement.
    QVariantMap ligne;
    // The row by column name: the one it came as, or the columns read.
    QVariantMap versMap() const;
    // An expense from a row by column name (the amount read as `lireDecimal` reads it).
    static Depense deMap(const QVariantMap& ligne);
};

// The live expenses of the merchant (and branch when given) whose operation day lies in the
// period, newest first, with the columns the list and its actions read.
QList<Depense> depensesLocales(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);
// The same from the server; throws "Erreur chargement distant" when it refuses or fails.
QCoro::Task<QList<QVariantMap>> depensesDistantes(QString idm, QString idSuc, QDate debut, QDate fin);
// The live expenses of a branch, every period, newest first (the withdrawal screen).
Lignes depensesDeLaSuccursale(const QString& idm, const QString& idSuc);

// Whether a row passes the search text (already lower-cased; empty passes everything).
bool visibleDepense(const Depense& ligne, const QString& recherche);   // motif, category, date
bool visibleRetrait(const QVariantMap& ligne, const QString& recherche);   // motif, else the network

// "yyyy-MM-dd à HH:mm", the moment of a cancellation.
QString momentAnnulation(const QDateTime& t);
// Cancels a row in place (status "1", who and when); the row is uploaded again.
void annulerLocal(const QVariant& id, const QString& utilisateur, const QString& moment);
// The same on the server; throws its French message.
QCoro::Task<> annulerDistant(QVariant id, QString utilisateur, QString moment);

// Whether any row of the table, whatever its merchant, branch or status, has that voucher number.
bool numeroExiste(const QString& iu);
// Records a withdrawal voucher's row on this device and gives it back as the table holds it
// (empty when it could not be read back). Throws the database's error.
QVariantMap enregistrerRetrait(const QVariantMap& ligne);

// A typed amount in the cents of its currency: "1500", "1500.50", "1500,50", "1 500,50"; a
// refusal (letters, a sign, an exponent, « inf », more cents, over the bound) says why.
nombres::Saisie lireMontantSaisi(const QString& texte, const QString& devise);

// Earlier motifs and beneficiaries of the branch containing the text: at most five, none for
// an empty text or on error.
QStringList suggestions(const QString& colonne, const QString& texte, const QString& idm, const QString& idSuc);

// The workers to whom a staff expense can be attached ({nom, iu}): local table or server.
QCoro::Task<QList<QVariantMap>> travailleurs(Contexte c);

// The pending rows of the branch (live and cancelled alike), in table order.
Lignes enAttente(const QString& idm, const QString& idSuc);
struct ResultatEnvoi {
    int envoyees = 0;   // rows taken by the server (0 when nothing was pending)
    int marquees = 0;
    QString erreur;     // empty when every batch was taken
};
// Uploads the branch's pending rows in batches and marks those nobody changed meanwhile.
QCoro::Task<ResultatEnvoi> envoyer(QString idm, QString idSuc, int taille, std::chrono::milliseconds delai);

// The exit voucher of a row, A4.
QByteArray bonDeSortie(const QVariantMap& ligne);
// Prints it for the use given (documents or receipts); true when printed.
QCoro::Task<bool> imprimerBonDeSortie(QVariantMap ligne, UsageImpression usage);
}
}

// Moved as plain memory when a list grows: every member is.
Q_DECLARE_TYPEINFO(zolt::depenses::Depense, Q_RELOCATABLE_TYPE);
