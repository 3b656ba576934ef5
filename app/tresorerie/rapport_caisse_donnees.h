#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

class QIODevice;

namespace zolt {

// The treasury report's figures: the filters, the operations gathered from the local tables
// (or the server in online-only mode), the report rows with an entry and an exit per currency,
// the running balances and the totals. No widget here.
namespace rapport_caisse {

inline const QString script = QStringLiteral("/zolt/mob/api_rapport_caisse.php");

struct Reglages {
    bool enLigne = false;
    QString idm, idsuc, devise = QStringLiteral("FC"), role, nomSuccursale = QStringLiteral("Ma succursale");
    bool admin() const { return role.toLower() == QLatin1String("admin"); }
};
Reglages lireReglages();

struct Filtres {
    QString debut, fin;          // "yyyy-MM-dd"
    QString utilisateur;         // "Tous" or an e-mail
    QString compte = QStringLiteral("Tous");
    QString idSuc;               // empty: every branch
    bool tousUtilisateurs() const { return utilisateur == QLatin1String("Tous"); }
};

// What a row brings in and takes out in one currency.
struct Montants {
    double entree = 0, sortie = 0;
};

// A report row: its amounts in each currency of the report, in the columns' order.
struct Ligne {
    QString type, libelle, client, date_operation;
    QList<Montants> parDevise;
};

}
}
Q_DECLARE_TYPEINFO(zolt::rapport_caisse::Montants, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(zolt::rapport_caisse::Ligne, Q_RELOCATABLE_TYPE);
namespace zolt {
namespace rapport_caisse {

struct Donnees {
    QStringList devises;                 // the columns' order, the default currency first
    QMap<QString, double> soldesInitiaux;
    QList<Ligne> lignes;                 // report rows
};

struct Totaux {
    double entree = 0, sortie = 0, solde = 0;
};

// One call of the report service; throws "Mode hors ligne" without sending when not online,
// else the answer's message ("Erreur API"), "HTTP <code>" or the network's error.
QCoro::Task<QJsonObject> appel(Reglages r, QString action, QList<QPair<QString, QString>> champs);

// The user choices: {id 0, "Tous", "Tous"} then the merchant's users ({id, nom, email}).
QCoro::Task<QList<QVariantMap>> utilisateurs(Reglages r);
// The account choices: "Tous" then the merchant's live account names, duplicates kept.
QCoro::Task<QStringList> comptes(Reglages r);
// The cashier named in the heading: "Tous les utilisateurs", the e-mail online, else the user's
// name (the e-mail when unknown).
QString nomCaissier(const Reglages& r, const QString& utilisateur);

Donnees donneesLocales(const Reglages& r, const Filtres& f);
QCoro::Task<Donnees> donnees(Reglages r, Filtres f);

// Raw operations {type, libelle, client, date_operation, devise, montant} into report rows.
QList<Ligne> formater(const QList<QVariantMap>& operations, const QStringList& devises, const QString& deviseParDefaut);
// The opening row goes first when there are opening balances.
void ajouterLigneInitiale(Donnees& d);
QMap<QString, Totaux> totaux(const QList<Ligne>& lignes, const QStringList& devises);
// The running balance of each row for one of the report's currencies, in one pass.
QList<double> soldesCourants(const Donnees& d, const QString& devise);

struct Entete {
    QString entreprise, adresse, telephone, debut, fin, caissier, succursale, compte;
};
// A4 landscape, 20 pt margins; the heading on every page; the table's header row again on each
// page it continues on.
QByteArray document(const Entete& e, const Donnees& d);

// The report rows read from where they are kept, each time the document walks them, so that a
// year is never held whole: the currencies of the columns, how many rows (the opening one
// included) and the walk, in the report's order.
struct SourceLignes {
    QStringList devises;
    qint64 nombre = 0;
    std::function<void(const std::function<void(const Ligne&)>&)> parcourir;
};
// The rows `donneesLocales` then `ajouterLigneInitiale` give, read a row at a time from the
// device's tables.
SourceLignes sourceLocale(const Reglages& r, const Filtres& f);
// The rows held.
SourceLignes sourceDe(const Donnees& d);
// The document of those rows, written to `sortie` as its pages come.
void ecrireDocument(QIODevice& sortie, const Entete& e, const SourceLignes& s);
}
}
