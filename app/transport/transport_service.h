#pragma once
#include "services/sqlite_db.h"
#include "transport/course_en_cours.h"
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt::transport {

// Who works and how: the merchant, the branch and whether the device works online only.
struct Contexte {
    QString idm, idsuc;
    bool enLigne = false;
    static Contexte lire();
};

// The transport home's figures: four counters and the day's money per currency.
struct Stats {
    int passagers = 0, sieges = 0, destinations = 0, locations = 0;
    QStringList devises;
    QMap<QString, double> ventes, depenses, solde;
};

// Lenient reading of a row value: numbers stay, texts are read with a comma taken as the
// decimal point, anything else counts 0.
double nombre(const QVariant& v);
// A row value as text, empty when absent or null.
QString texte(const QVariant& v);
// "$ 1 234,50": the home's symbol for the currency, then the amount in French grouping.
QString formatMontant(double montant, const QString& devise);
// An amount written without decimals when whole, else in its shortest decimal form ("6500", "2.5").
QString montantCourt(double v);
// Kilometres typed at a trip's start or end, as its row keeps them: a count of at most three
// decimals (a comma or a point) under the longest distance a bus's counter shows; anything else
// (letters, « inf », an exponent, a sign) is kept as typed elsewhere and counts 0 here.
double kilometresSaisis(const QString& texte);
constexpr double kilometrageMaximal = 1e7;

QCoro::Task<Stats> chargerStats(Contexte c, QString jour);

// The branch's live destinations, drivers or buses, in their order.
QCoro::Task<QVariantList> destinations(Contexte c);
QCoro::Task<QVariantList> chauffeurs(Contexte c);
QCoro::Task<QVariantList> bus(Contexte c);

// What the opening sheet hands over once checked.
struct Ouverture {
    QVariantMap destination, chauffeur, bus;   // the bus is empty when none was chosen
    double montant = 0;
    QString kilometre;                         // as typed
};
// Writes the trip row first (server or local table), then the trip-in-progress preferences.
// A failure of the row stores nothing and rethrows: no trip is open.
QCoro::Task<CourseEnCours> ouvrirCourse(Contexte c, Ouverture o);

// The trip page's seats: local table or the server's get_sieges.
QCoro::Task<QVariantList> sieges(Contexte c);
// The branch's live extra services, by label.
QCoro::Task<QVariantList> servicesSupplementaires(Contexte c);
// A passenger as the passengers screen lists, searches and edits it: its columns as the screen
// reads them (texts empty when absent, the amount as stored).
struct Passager {
    QVariant id, montant;
    QString iu, nom, telephone, adresse, destination, siege, heure, modePaiement, dateOperation;
    // From a row (a server's answer): each text as `texte` reads it.
    static Passager depuis(const QVariantMap& ligne);
    // Back to a row under the table's column names.
    QVariantMap ligne() const;
};
// The branch's live passengers of the period (days "yyyy-MM-dd", both included) on this device,
// newest first (latest `sys`, then latest id).
QList<Passager> passagersDeLaPeriode(const Contexte& c, const QString& du, const QString& au);

// A sale as the sheet makes it.
struct Vente {
    QVariantMap siege;
    QString nom, telephone, adresse;
    double montant = 0;
    QVariantList services;   // the chosen service rows, in the order of the services list
};
struct Ticket {
    QVariantMap donnees;            // the ticket screen's data
    QStringList servicesRefuses;    // online: the services the server did not record
};
// The rows of a sale (the passenger, the fare's receipts row, one receipts row per service),
// made from the trip in progress and the clock.
struct LignesVente {
    QVariantMap passager, venteTransport;
    QVariantList ventesServices;
};
LignesVente lignesDeVente(const Vente& v, const CourseEnCours& course, const Contexte& c);
// Records the sale: online through the server (each service post checked), locally in one
// transaction followed by one synchronisation notice; locally it returns once the rows are
// written, the direct upload of each receipts row running on behind it.
// A failure of the fare records nothing and rethrows.
QCoro::Task<Ticket> vendre(Contexte c, Vente v);
// Posts one local receipts row to the server at once; the row stays pending for the
// synchronisation whatever happens.
QCoro::Task<> envoiVente(QString iu);

// The ticket's totals: one per currency, the trip's first.
QMap<QString, double> totauxParDevise(const QVariantMap& ticket);

// Closes the trip: frees the seats, stamps the trip's receipts rows with the return kilometres
// and closes the trip row, all or nothing; then removes the trip preferences. Online, a refused
// closing or trip row leaves the trip open.
QCoro::Task<> cloturer(Contexte c, QString kilometre);
}

// A passenger is its texts and values, each a pointer to shared data: a list of them grows by
// moving its bytes, not by moving each of a month's rows in turn.
Q_DECLARE_TYPEINFO(zolt::transport::Passager, Q_RELOCATABLE_TYPE);
