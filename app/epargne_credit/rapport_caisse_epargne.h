#pragma once
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace zolt {
class DocumentPdf;
struct TableauPdf;
}

namespace zolt::caisse_epargne {

// The filters of one cash report run.
struct Filtres {
    QString idm, idsuc, debut, fin;   // dates "yyyy-MM-dd", both included
    QString utilisateur;              // "Tous" / "Tous les utilisateurs", or a user's e-mail
    QString mode = QStringLiteral("Tous");
    QString deviseDefaut = QStringLiteral("FC");
    QString secteur;
    bool enLigne = false;
    bool tous() const { return utilisateur == QLatin1String("Tous") || utilisateur == QLatin1String("Tous les utilisateurs"); }
};

// What a run gathers: the currencies (the default first), the opening balances, the rows in date
// order (the opening row first when there is one) and the totals per currency.
struct Donnees {
    QStringList devises;
    QMap<QString, double> soldesInitiaux;
    Lignes lignes;
    QMap<QString, QMap<QString, double>> totaux;
};

// The report counts cash only: deposits and repayments in, withdrawals and grants out; fees,
// interest and penalties move no cash and are left out.
bool operationDeCaisse(const QString& operation);
bool estEntree(const QString& operation);
QString _formatOperationLibelle(const QString& operation, const QString& type, const QString& secteur);
QMap<QString, QMap<QString, double>> _calculateTotals(const Lignes& lignes, const QStringList& devises, const QMap<QString, double>& soldes);
double _calculateCurrentBalance(const Lignes& lignes, int position, const QString& devise, const QMap<QString, double>& soldes);
// The name the user filter stands for in the expenses ledger: the login's name, else the e-mail.
QString nomUtilisateur(const QString& email);

// One run, from the device or, online, from one request to the server; throws with the reason.
QCoro::Task<Donnees> charger(Filtres f);
// The run's data from the server's answer (online) or the device's tables.
Donnees assembler(const Filtres& f, const QVariantMap& reponseEnLigne);
// The landscape A4 report.
QByteArray pdf(const Filtres& f, const Donnees& d, const QString& entreprise, const QString& adresse, const QString& telephone, const QString& caissier);
// The landscape A4 page of the sector's reports, and its company heading (name, address, phone).
DocumentPdf documentPaysage();
void enteteSociete(DocumentPdf& doc, const QString& entreprise, const QString& adresse, const QString& telephone);
// A table with a black grid, 4-point cell margins, no header band and the given text sizes.
TableauPdf tableauGrille(double tailleEntete, double tailleCorps);
// A file name part: letters, digits, "-" and "_" kept, anything else "_".
QString nomFichierSur(const QString& texte);
}
