#pragma once
#include "paiement_mobile/page_paiement_mobile.h"
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

struct ParametresPaiementMobileAbonne {
    QString modePaiement;  // the network's name, as the caller's mode list spells it
    QString nomClient;
    QString telephone;     // pre-fills the number field; may be empty
    double montant = 0;    // the amount due
    QString devise;        // the currency of `montant`
    QString libelle;       // what is being paid
    // The amount and the currency cannot be changed: what the gateway confirms is then what
    // the caller proposed.
    bool verrouille = false;
};

// What the gateway confirmed: the amount and currency of the accepted request, and its
// reference.
struct PaiementMobileConfirme {
    double montant = 0;
    QString devise;
    QString transactionId;
};

// A page that collects one payment from a payer's mobile-money account and tells its caller
// whether the gateway confirmed it. It records nothing: the caller records what it returns.
// Leaving while a reference waits for the payer's PIN asks first.
class PaiementMobileAbonne : public PagePaiementMobile {
    Q_OBJECT
public:
    explicit PaiementMobileAbonne(ParametresPaiementMobileAbonne p, QWidget* parent = nullptr);
    ~PaiementMobileAbonne() override;

    // Pushes the page over the caller's screen and waits until it closes: the confirmed
    // payment, or nothing when the page was left without one.
    static QCoro::Task<std::optional<PaiementMobileConfirme>> ouvrir(QWidget* depuis, ParametresPaiementMobileAbonne p);

    std::optional<PaiementMobileConfirme> resultat() const { return _resultat; }
    QString resteTexte() const;
    QString selectedDevise() const { return _selectedDevise; }

    double _getTaux() const;
    double _montantTotalDansDeviseSelectionnee() const;
    void _calculerResteAPayer();
    QCoro::Task<> _confirmerPaiement();
    void _resumeCheck() { _passerelle.reprendre(); }
    // "ANNULER" and the back control: asks first while a reference waits.
    void quitter();

signals:
    void termine();

private:
    void construire();
    void rafraichir();
    void choisirDevise(const QString& devise);
    void fermer();
    QCoro::Task<> confirme(QString message);

    ParametresPaiementMobileAbonne _p;
    QString _selectedDevise;
    bool _resteCalcule = false;
    std::optional<PaiementMobileConfirme> _resultat;
};
}
