#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace zolt {

// One payment request to the mobile-money gateway.
struct DemandePaiementMobile {
    QString mode;             // the network's name ("MPESA", "Orange Money", ...)
    QString client;           // the payer's name
    QString numero;           // the payer's number as typed
    double montant = 0;       // the amount typed, in `devise`
    QString devise;           // the currency chosen ("FC" goes out as "CDF")
    double montantTotal = 0;  // the amount due, in the caller's currency, never converted
    // Refuses an amount that is not above 0 before anything is sent.
    bool montantObligatoire = false;
    // Only the texts "0" and "1" end the wait; a number 0 or 1 counts as still pending.
    bool codeTexteSeul = false;
    // The reference ends with four random characters (two payments of one second differ).
    bool referenceUnique = false;
};

// The exchange with the mobile-money gateway, shared by every screen that collects from a
// payer's account: the payment request, then status checks every 5 s (never two in flight)
// under a 60 s countdown (twelve checks, the wait ends at 61 s), and a re-check of the same reference once the wait ran out. The
// screens only draw its state and act on `paye`.
//
// Status keys: "idle" (nothing sent), "envoi" (request sent; stays there after a refusal),
// "pin" (accepted, the payer must enter the PIN), "reseau" (still being validated),
// "succes", "echec", "delai" (the wait ran out).
class PasserelleMobileMoney : public QObject {
    Q_OBJECT
public:
    explicit PasserelleMobileMoney(QObject* parent = nullptr);
    ~PasserelleMobileMoney() override;

    QString statut() const { return _statut; }
    QString message() const { return _message; }
    // A request or a check is under way (the confirmation is disabled).
    bool occupe() const { return _occupe; }
    // A status check sent and not answered yet.
    bool verificationEnVol() const { return _enVol; }
    int secondesRestantes() const { return _secondesRestantes; }
    // The gateway's reference of the accepted request.
    QString transactionId() const { return _transactionId; }
    // The "produit" reference of the last request sent ("FS" + local date and time).
    QString reference() const { return _reference; }
    // The wait ran out: the same reference may be checked again.
    bool relanceProposee() const { return _relanceProposee; }
    // A reference was accepted and has had no final answer yet: leaving now may abandon a
    // payment the payer is about to validate.
    bool referenceEnAttente() const;
    // What the accepted request asked for: what a confirmation means was paid.
    double montantEnvoye() const { return _montantEnvoye; }
    QString deviseEnvoyee() const { return _deviseEnvoyee; }
    QString telephoneEnvoye() const { return _telephoneEnvoye; }
    // The gateway reported the payment made: it is never asked again.
    bool paiementConfirme() const { return _statut == QLatin1String("succes"); }

    // Sends a payment request; with an accepted reference, the status checks start.
    QCoro::Task<> demander(DemandePaiementMobile d);
    // Checks the same reference again (after the wait ran out); sends no new request.
    void reprendre();
    // Stops the checks (the screen is closing).
    void arreter();

    static QString numeroEnvoye(const QString& saisi);
    static QString codeDevise(const QString& devise);
    static QString couleurReseau(const QString& mode);
    static QString couleurStatut(const QString& statut, bool occupe);
    // The banner's icon name; empty when there is none (idle, or a progress wheel instead).
    static QString iconeStatut(const QString& statut, bool occupe);
    // The request's members (a QJsonObject: sorted by name).
    static QJsonObject corpsDemande(const DemandePaiementMobile& d, const QDateTime& envoi);
    // The request's JSON text, its sixteen members in the gateway's order, under that reference.
    static QByteArray corpsDemandeTexte(const DemandePaiementMobile& d, const QString& reference);
    // The sixteen members of a request whose caller names another payer than the signed-in
    // user (a parent paying a fee): the caller fills each one, the gateway keeps their order.
    struct MembresDemande {
        double montant = 0;
        QString telephone;     // as sent
        QString codeDevise;    // the gateway's code ("CDF")
        QString email, nom, adresse, modePaiement, produit;
        double montantTotal = 0, montantPaye = 0;
        QString idm, idsuc, nomClient, user;
    };
    static QByteArray corpsDemandeTexte(const MembresDemande& m);
    // "FS" and the local date and time as yyyyMMddHHmmss; with `unique`, then four random
    // characters, so that two payments of one second never share their reference.
    static QString nouvelleReference(const QDateTime& envoi, bool unique = true);
    // Tests: the period of the status checks and the length of one countdown second (the checks
    // run every period / second ticks of the countdown).
    static void setCadences(int verificationMs, int secondeMs);
    // One status check of a reference, outside any wait: "0" paid, "1" failed, anything else
    // still pending (empty when the gateway could not be read). A number counts as its text.
    static QCoro::Task<QString> etatReference(QString transactionId, std::chrono::milliseconds delai = std::chrono::seconds(20));
    // The same check with the gateway's `message` beside the code.
    struct Etat {
        QString code;
        QString message;
    };
    static QCoro::Task<Etat> etatTransaction(QString transactionId, std::chrono::milliseconds delai);

    // One payment request with a body its caller made (another payer than the signed-in user),
    // sent once: accepted with its reference, refused with the gateway's text, or not read.
    struct Acceptation {
        bool lue = false;         // a JSON object came back
        bool acceptee = false;    // ResponseStatus "Success"
        QString transactionId;    // may be empty even when accepted
        QString erreur;           // ResponseError, when the gateway gave one
    };
    static QCoro::Task<Acceptation> envoyerDemande(QByteArray corps, std::chrono::milliseconds delai);

signals:
    void change();
    // The gateway reported the payment as made, with its message.
    void paye(const QString& message);

private:
    void demarrerVerification();
    QCoro::Task<> verifier();
    void tic();

    QString _statut = QStringLiteral("idle"), _message;
    bool _occupe = false, _enVol = false, _arrete = false, _relanceProposee = false, _codeTexteSeul = false;
    QString _transactionId, _reference, _telephoneEnvoye, _deviseEnvoyee;
    double _montantEnvoye = 0;
    int _secondesRestantes = 60, _tics = 0;
    QTimer _compteARebours;
};
}
