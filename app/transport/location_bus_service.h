#pragma once
#include "services/api_http.h"
#include "services/iu_util.h"
#include "services/montants_par_devise.h"
#include "services/nombres.h"
#include "transport/transport_service.h"
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::locationbus {

// The bus-rental screens' script on the product server.
inline constexpr const char* script = "/zolt/mob/api_dashboard_bus.php";

// One exchange with the script: online mode only ("Mode hors ligne" otherwise, nothing sent),
// `action` first then the fields in order, 15 s. The answer object when its status is
// "success"; otherwise an ErreurTransport with the server's message, "Erreur API" or "HTTP nnn".
QCoro::Task<QJsonObject> appeler(bool enLigne, QString action, ChampsFormulaire champs);

// An amount typed in an operation, money of its currency: digits with blanks between the
// thousands, a comma or a point before the currency's cents; letters, « inf », exponents, signs
// and amounts above the bound are refused with the reason.
nombres::Saisie montantSaisi(const QString& texte, const QString& devise = QString());

// The month that holds the day: its first and last days.
struct FenetreMois {
    QDate debut, fin;
    static FenetreMois de(const QDate& jour);
};

// "0" when empty; else "USD: 150.00, FC: 20000.00" in the currencies' order.
QString formatMontants(const MontantsParDevise& m);
// The unpaid revenue under its card: "USD: 150  FC: 20000"; empty when there is none.
QString sousTitreImpayes(const MontantsParDevise& m);
// Revenue less expenses per currency: the revenue's currencies first, then the others.
MontantsParDevise solde(const MontantsParDevise& entrees, const MontantsParDevise& sorties);

// The three counts of the home: "services" (courses and services), "bus" or "clients".
QCoro::Task<int> compter(transport::Contexte c, QString quoi);
struct Revenus {
    MontantsParDevise entrees;   // the month's paid revenue
    MontantsParDevise impayes;   // unpaid rentals of any date
};
QCoro::Task<Revenus> chargerRevenus(transport::Contexte c, FenetreMois m);
QCoro::Task<MontantsParDevise> chargerDepenses(transport::Contexte c, FenetreMois m);

// What the operation form hands over once its checks passed.
struct Operation {
    QString produit, client, clientIu, devise, montant, date, heure;
    QVariantMap course;   // the picked course: barcode, id_categorie
    QVariantMap bus;      // the picked bus: immatriculation, marque, modele
};
// The operation's receipts row, its 28 columns in their order, stamped at the instant with a
// key of "LB", the 14 digits and the suffix.
QList<QPair<QString, QVariant>> ligneOperation(const Operation& o, const transport::Contexte& c, const QDateTime& instant,
                                               const QString& suffixe, const QString& nom, const QString& email);
// The row as one JSON object text with its keys in the row's order.
QString jsonOrdonne(const QList<QPair<QString, QVariant>>& ligne);
// Writes the operation as unpaid revenue: the server's add_operation online, the local table
// (the synchronisation uploads it) otherwise. Refuses an amount that does not read.
QCoro::Task<> enregistrerOperation(transport::Contexte c, Operation o);

// The form's pickers.
QCoro::Task<QVariantList> courses(transport::Contexte c);
QCoro::Task<QVariantList> busDisponibles(transport::Contexte c);
QCoro::Task<QStringList> chercherClients(transport::Contexte c, QString texte);
// The row key of the first live client of that name; empty when none.
QCoro::Task<QString> iuClient(transport::Contexte c, QString nom);

// Invoices. Unpaid rows newest first.
QCoro::Task<QVariantList> impayes(transport::Contexte c);
QCoro::Task<> supprimerImpaye(transport::Contexte c, QString id);
// Unpaid rows grouped by client key, client name and currency: {id_produit, client, devise, total}.
QCoro::Task<QVariantList> groupesClients(transport::Contexte c);
// The unpaid lines of a client: by key, or by name among the rows without a key.
QCoro::Task<QVariantList> lignesClient(transport::Contexte c, QString idProduit, QString client);
// Pays every unpaid row of the client under one new "FACT" number, which it returns.
QCoro::Task<QString> payerClient(transport::Contexte c, QString idProduit, QString client, QDateTime instant);
QCoro::Task<QVariantList> lignesFacture(transport::Contexte c, QString numero);
struct InfoClient {
    QString nom, adresse, tel;
};
QCoro::Task<InfoClient> infoClient(transport::Contexte c, QString iu);
// Paid invoices: both dates or none filter by payment day; the search text matches the number.
QCoro::Task<QVariantList> facturesPayees(transport::Contexte c, QDate debut, QDate fin, QString recherche);
QCoro::Task<> supprimerFacturePayee(transport::Contexte c, QString numero);
// The paid invoices whose number the search matches as the local read's LIKE '%text%' does ("%"
// any run of characters, "_" any one, ASCII letters whatever their case), in their order.
QVariantList filtrerFacturesPayees(const QVariantList& toutes, const QString& recherche);
// The same rule on the numbers alone: the positions of those that match, in order.
QList<qsizetype> facturesCorrespondantes(const QStringList& numeros, const QString& recherche);

// An invoice ("FACT") or statement ("F") number: the prefix, the 14 digits and the suffix.
QString numeroDocument(const QString& prefixe, const QDateTime& instant, const QString& suffixe);
// A fresh number that the branch does not hold yet (locally; online the suffix keeps it apart).
// `tirage` draws the suffix (the secure four characters; tests give their own).
QString nouveauNumero(const transport::Contexte& c, const QString& prefixe, const QDateTime& instant,
                      const std::function<QString()>& tirage = rand4);
}
