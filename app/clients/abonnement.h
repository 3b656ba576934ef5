#pragma once
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include <QDate>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

// What the customers screen lends to the subscription sheets: the reload of its list and the
// immediate uploads of a changed customer and of the branch's pending sale lines. Each may be
// left empty (the background synchronisation then carries the rows).
struct AppelsClients {
    std::function<QCoro::Task<>()> recharger;
    std::function<void(const QString& iuClient)> envoyerClient;
    std::function<void()> envoyerVentes;
};

// The next due date of a subscription: n periods of the frequency (compared in lower case) after
// the date. Months and years move on the calendar fields, a day past the end of the month
// carrying into the next one (31 January + 1 month is 3 March, or 2 March in a leap year); days
// and weeks are calendar days; an unknown frequency counts in days.
QDate calculateDateFin(const QDate& date, int n, const QString& frequence);

// The subscription of a customer as its row of `clients` holds it.
struct ClientAbonne {
    QString client, tel, iu;
    QString formule;     // description_garantie
    QString iutable;     // the formula's key
    double prix = 0;     // prix_loyer: one period; not a plain decimal number counts as 0
    QString frequence;
    QString dateDebut;   // the next due date, yyyy-MM-dd
    QString devise;      // bien
    static ClientAbonne depuisLigne(const QVariantMap& ligne);
};

// A subscription payment as written.
struct PaiementAbonnement {
    QString facture;
    QString iu;
    QDate echeance;
    double total = 0;
};

// A number of periods as typed: a whole number from 1 to 1000; a refusal carries its reason.
nombres::Saisie lireNombrePeriodes(const QString& texte);

// Writes a payment of `nombre` periods (a text read by lireNombrePeriodes) on the day
// typed (`datePaiement`, yyyy-MM-dd): the sale line of nature "Abonnement" and the customer's
// next due date, in one transaction; the synchronisation is told after it. Throws with the
// reason, writing nothing, when the number does not read, the base date is not a date or the
// customer's row is missing.
PaiementAbonnement enregistrerPaiementAbonnement(const ClientAbonne& c, const QString& datePaiement, const QString& nombre);

// "Souscrire un client": the formula picker, the first payment date and the number of times;
// saving writes the subscription on the customer's row.
class FeuilleSouscription : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleSouscription(QWidget* ecran, QString client, QString tel, QString iu, AppelsClients appels);
    QCoro::Task<> showFormules();
    QCoro::Task<> selectDate();
    QCoro::Task<> enregistrer();
    bool enregistrement() const { return _enregistrement; }

private:
    QPointer<QWidget> _ecran;
    QString _client, _tel, _iu;
    AppelsClients _appels;
    QLineEdit *_formule, *_iuFormule, *_montant, *_devise, *_frequence, *_date, *_nombre;
    QPushButton* _bouton;
    bool _enregistrement = false;
};

// "Paiement Abonnement": the day of payment and the number of periods paid; saving writes the
// payment, then opens the print screen over the sheet.
class FeuillePaiementAbonnement : public FeuilleBas {
    Q_OBJECT
public:
    FeuillePaiementAbonnement(QWidget* ecran, ClientAbonne c, AppelsClients appels);
    QCoro::Task<> choisirDatePaiement();
    QCoro::Task<> enregistrer();
    bool enregistrement() const { return _enregistrement; }

private:
    QPointer<QWidget> _ecran;
    ClientAbonne _c;
    AppelsClients _appels;
    QLineEdit *_date, *_nombre;
    QPushButton* _bouton;
    bool _enregistrement = false;
};

// Pushes a screen over `ecran` while its bottom sheets (overlays of the window) step aside; they
// come back when `ecran` is shown again.
void pousserSousLesFeuilles(QWidget* ecran, QWidget* nouvelEcran);

// The entries of a customer's card: they open the sheets over the given screen.
FeuilleSouscription* _showSouscrireClientModal(QWidget* ecran, const QString& client, const QString& tel, const QString& iu,
                                               AppelsClients appels = {});
FeuillePaiementAbonnement* _showSouscrireClientModalPaiement(QWidget* ecran, const ClientAbonne& c, AppelsClients appels = {});
}
