#pragma once
#include "services/passerelle_mobile_money.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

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
};

// Collects an amount from a customer's mobile-money account over the gateway exchange
// (PasserelleMobileMoney), then runs the caller's recording and opens the print screen.
class PaiementMobileScreen : public QWidget {
    Q_OBJECT
public:
    explicit PaiementMobileScreen(ParametresPaiementMobile p, QWidget* parent = nullptr);
    ~PaiementMobileScreen() override;

    QString statut() const { return _passerelle.statut(); }
    QString message() const { return _passerelle.message(); }
    bool occupe() const { return _passerelle.occupe(); }
    int secondesRestantes() const { return _passerelle.secondesRestantes(); }
    QString devise() const { return _devise; }
    QString resteTexte() const { return _resteTexte; }
    QString transactionId() const { return _passerelle.transactionId(); }

    QCoro::Task<> _confirmerPaiement();
    void _resumeCheck();
    void _convertirMontant(const QString& devise);
    double _getTaux() const;

    static QString numeroEnvoye(const QString& saisi);
    static QString couleurReseau(const QString& mode);
    // Tests: the period of the status checks and the length of one countdown step.
    static void setCadences(int verificationMs, int secondeMs);

signals:
    void paiementConfirme();

private:
    void construire();
    void _calculerResteAPayer();
    QCoro::Task<> terminer();
    void rafraichir();

    ParametresPaiementMobile _p;
    QString _devise = QStringLiteral("FC"), _deviseSource, _tauxTexte, _resteTexte;
    PasserelleMobileMoney _passerelle;

    QLineEdit* _numero = nullptr;
    QLineEdit* _montant = nullptr;
    QComboBox* _choixDevise = nullptr;
    QComboBox* _optionReste = nullptr;
    QLabel* _reste = nullptr;
    QLabel* _etat = nullptr;
    QLabel* _secondes = nullptr;
    QPushButton* _confirmer = nullptr;
    QPushButton* _reverifier = nullptr;
};
}
