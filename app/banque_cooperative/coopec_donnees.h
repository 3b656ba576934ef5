#pragma once
#include "services/sqlite_db.h"
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

// A failure of the cooperative's data work, with the French text a screen shows.
class ErreurCoopec : public std::runtime_error {
public:
    explicit ErreurCoopec(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// The cooperative bank's data: its members and savings accounts received from the server, the
// deposits with their two ledger rows, their uploads, the history and the treasury report. No
// widget here; the screens show what these functions return or throw.
namespace coopec {

using MontantsParDevise = QList<QPair<QString, double>>;

// The home's figures of the merchant and branch of the preferences.
struct Chiffres {
    int totalMembres = 0;
    int hommes = 0;
    int femmes = 0;
    MontantsParDevise sommesParDevise;   // the day's deposits and withdrawals per currency
};
// Fails with "Informations de session manquantes" when `email`, `idm` or `idsuc` is missing.
Chiffres chargerChiffres(const QString& jour);

// Live members of the branch, newest first; the search matches names and telephone.
Lignes membres(const QString& idm, const QString& idsuc, const QString& recherche);
// Hides a member on this device.
bool masquerMembre(qint64 id);

// Counts of a download.
struct Bilan {
    int nouveaux = 0;
    int modifies = 0;
    int inchanges = 0;
};
// Downloads the branch's members, or their savings accounts; each applies all its rows or none.
// Texts shown as they stand throw ErreurCoopec (missing ids, an HTTP status, the server's
// refusal); any other failure throws its text, which the screen puts after
// "Erreur lors de la synchronisation : ".
QCoro::Task<Bilan> recevoirMembres();
QCoro::Task<Bilan> recevoirSoldes();
// The merges of received rows into the branch's local copies, in one batch each: the local
// rows are read once into a lookup by key and compared in memory.
Bilan fusionnerMembres(const QJsonArray& recus, const QString& idm, const QString& idsuc, const QByteArray& cle);
Bilan fusionnerSoldes(const QJsonArray& recus, const QString& idm, const QString& idsuc);

// The digest kept for a member's password: HMAC-SHA-256 of the member key and the password
// under the installation's key, in lower-case hex. The password itself is never stored.
QString empreinteMotDePasse(const QByteArray& cle, const QString& tmp, const QString& mdp);
// The installation's key, made once and kept in the credential store.
QCoro::Task<QByteArray> cleMotsDePasse();
// How the download tells a changed value: numbers by value, everything else as text.
bool memeValeur(const QVariant& a, const QVariant& b);

// A member's savings accounts and their deposit totals per currency, of this merchant and branch.
Lignes comptesMembre(const QString& idm, const QString& tmp);
double totalDepots(const QString& tmp, const QString& devise, const QString& idm, const QString& idsuc);

// The transaction number of a deposit recorded at that moment by that user for that member:
// second, minute, hour, day, month, two-digit year, "E", user, "D", member.
QString numeroTransaction(const QDateTime& quand, const QString& user, const QString& tmp);

// The settings a deposit writes when the preferences lack them, kept as installation settings.
QString idGuichet();
QString exercice();
double taux();
// Tests: the next use of each installation value is said again.
void oublierReglagesDits();

// Records a cash deposit into the account (`iu`): one operation row and its two ledger rows in
// one transaction. The number is unique for the merchant: when it is taken, every time of the
// deposit moves to the next free second. Returns the receipt data.
QVariantMap enregistrerDepot(const QVariantMap& membre, const QString& compteIu, double montant);

// Sends the operation rows, or the ledger rows, of a transaction; throws the error's text.
// Uploads run one at a time, so two uploads of the same rows never cross on the way.
QCoro::Task<> envoyerOperations(QString idtrans);
QCoro::Task<> envoyerLivre(QString idtrans);
// Texts of the two routines.
struct TextesEnvoi {
    const char* succes;
    const char* debut;
    const char* fin;
    const char* erreur;
};
extern const TextesEnvoi textesOperations;
extern const TextesEnvoi textesLivre;

// Live operations of the branch between two days (both included), newest day first.
Lignes operationsPeriode(const QDate& debut, const QDate& fin);
// Marks a deposit and its ledger rows deleted; false without a transaction number.
bool marquerSupprimee(const QVariantMap& operation);
// The receipt data of a listed operation, its member and account looked up.
QVariantMap donneesReimpression(const QVariantMap& operation);

// The treasury report of a period: the PDF, or nothing when the period holds no operation.
struct LigneTresorerie {
    QString numero, date, operation, montant, devise, membre;
};
struct Tresorerie {
    QList<LigneTresorerie> lignes;
    MontantsParDevise totaux;
};
Tresorerie donneesTresorerie(const QDate& debut, const QDate& fin);
QByteArray pdfTresorerie(const Tresorerie& t, const QDate& debut, const QDate& fin, const QDateTime& impression);

// A date text of a row ("yyyy-MM-dd", with or without a time) as "dd/MM/yyyy HH:mm".
QString dateHeure(const QVariant& v);

// Live products of the merchant whose name matches the search, newest first.
Lignes produits(const QString& table, const QString& idm, const QString& recherche);
}
}
