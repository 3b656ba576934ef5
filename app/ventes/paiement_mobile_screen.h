#pragma once
#include "paiement_mobile/page_paiement_mobile.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

class SortieParkingMobile;

// What the calling screen hands to the mobile-money payment screen.
struct ParametresPaiementMobile {
    QString mode, client, telephone;
    double montant = 0;
    QString libelle, date, remise, devise;
    bool remplacerParImpression = false;
    bool sortieParking = false;
    QString ticketId, ticketCode, plaque, deviseParking;
    int dureeMinutes = 0;
    // The caller's recording of a confirmed payment; throws when it fails.
    std::function<QCoro::Task<>()> finalisation;
    // The same recording, told the amount and currency that the gateway confirmed (they may
    // differ from what the caller proposed: the cashier can change both on this screen). Used
    // in place of `finalisation` when set.
    std::function<QCoro::Task<>(double montant, QString devise)> finalisationConfirmee;
    // The checkout asks for the amount it computed: the cashier may change its currency (the
    // amount converts), not the amount itself.
    bool montantVerrouille = false;
    // Who asked, kept with a payment left unfinished: "vente", "credit" or "parking" (empty:
    // taken from the route).
    QString appelant;
    // A parking exit's recording (with `sortieParking`).
    std::shared_ptr<SortieParkingMobile> parking;
};

// Collects an amount from a customer's mobile-money account over the gateway exchange
// (PasserelleMobileMoney), then runs the caller's recording and opens the print screen.
//
// A confirmed payment is never asked again: when its recording fails, the screen says so and
// offers to record it again (the caller's recording keeps its own keys). Leaving while a payment
// is awaited or not recorded asks first; leaving anyway keeps it in a table of this device.
class PaiementMobileScreen : public PagePaiementMobile {
    Q_OBJECT
public:
    explicit PaiementMobileScreen(ParametresPaiementMobile p, QWidget* parent = nullptr);
    ~PaiementMobileScreen() override;

    QString statut() const { return _passerelle.statut(); }
    // The status message; once the payment is confirmed it tells how its recording went.
    QString message() const;
    bool occupe() const { return _passerelle.occupe(); }
    int secondesRestantes() const { return _passerelle.secondesRestantes(); }
    QString devise() const { return _devise; }
    QString resteTexte() const { return _resteTexte; }
    QString transactionId() const { return _passerelle.transactionId(); }
    QString reference() const { return _passerelle.reference(); }
    bool enregistre() const { return _enregistrement == Enregistrement::Fait; }
    bool enregistrementEnCours() const { return _enregistrement == Enregistrement::EnCours; }
    // A payment is awaited, or confirmed and not recorded: leaving would lose track of it.
    bool paiementEnSuspens() const;
    // The confirmed amount in the parking ticket's currency, at this screen's rate.
    double montantEnDevise(double montant, const QString& de, const QString& vers) const;

    QCoro::Task<> _confirmerPaiement();
    void _resumeCheck();
    // Runs the recording of the confirmed payment again, with the same payment and keys.
    QCoro::Task<> reessayerEnregistrement();
    // "ANNULER" and the back arrow: asks first while a payment is in suspense.
    QCoro::Task<> quitter();
    void _convertirMontant(const QString& devise);
    double _getTaux() const;

    static QString numeroEnvoye(const QString& saisi);
    static QString couleurReseau(const QString& mode);
    // Tests: the period of the status checks and the length of one countdown step.
    static void setCadences(int verificationMs, int secondeMs);

signals:
    void paiementConfirme();
    // The screen is closing after its work: true after a recorded parking exit.
    void termine(bool resultat);

private:
    enum class Enregistrement { Aucun, EnCours, Fait, Echoue };
    void construire();
    void _calculerResteAPayer();
    QCoro::Task<> terminer();
    QCoro::Task<> enregistrer();
    void garderEnSuspens();
    QString appelant() const;
    void rafraichir();

    ParametresPaiementMobile _p;
    QString _devise = QStringLiteral("FC"), _deviseSource, _tauxTexte, _resteTexte;
    Enregistrement _enregistrement = Enregistrement::Aucun;
    QString _erreurEnregistrement;
    bool _quitterEnCours = false;

    QComboBox* _optionReste = nullptr;
    QPushButton* _reessayer = nullptr;
};
}
