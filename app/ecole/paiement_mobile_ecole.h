#pragma once
#include "paiement_mobile/page_paiement_mobile.h"
#include "services/nombres.h"
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QComboBox;
class QPushButton;

namespace zolt {

// One school-fee payment collected from the payer's mobile-money account. The learners'
// payment dialog prepares everything the sale row needs and opens this page; once the gateway
// confirms, the page records the payment, updates the enrolment's paid total, tells the
// guardian and hands over to the receipt.
class PaiementMobileEcoleScreen : public PagePaiementMobile {
    Q_OBJECT
public:
    // `arguments`: what the payment dialog computed when the cashier validated it (mode, client,
    // telephone, montant, description, date, code_frais, libelle, mois, annee_civile, iu,
    // facture, idm, idsuc, user, email, devise, annee, apprenant).
    explicit PaiementMobileEcoleScreen(QVariantMap arguments, QWidget* parent = nullptr);
    ~PaiementMobileEcoleScreen() override;

    QString selectedDevise() const { return _selectedDevise; }
    QString resteTexte() const;
    double _getTaux() const;
    double _getResteAPayerValue() const;
    void _calculerResteAPayer();
    void _convertirMontant(const QString& devise);
    QCoro::Task<> _confirmerPaiement();
    void _resumeCheck() { _passerelle.reprendre(); }
    // The sale row of the confirmed payment: the amount and currency the gateway confirmed.
    QVariantMap ligneVente() const;
    // Records the confirmed payment; on failure the page offers "Réessayer".
    QCoro::Task<bool> _enregistrerVenteHybride();
    bool enregistre() const { return _enregistre; }

signals:
    // The confirmed payment was recorded (or recording failed: `ok` false).
    void enregistrement(bool ok);

private:
    QString arg(const char* cle) const;
    // The amount in the field, in the screen currency's cents; empty reads 0.
    nombres::Saisie montantTape() const;
    void construire();
    void rafraichir();
    void suivreAttente();
    QCoro::Task<> confirme(QString message);
    QCoro::Task<> apresEnregistrement(QString message);

    QVariantMap _a;
    QVariantMap _apprenant;
    double _montantDu = 0;
    double _resteAPayer = 0;
    QString _deviseFrais, _selectedDevise;
    bool _enregistre = false, _enCours = false;
    QString _messageSucces;
    QString _referenceMemorisee;
    QWidget* _optionReste = nullptr;
    QComboBox* _choixReste = nullptr;
    QPushButton* _reessayer = nullptr;
};
}
