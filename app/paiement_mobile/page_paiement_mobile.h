#pragma once
#include "components/saisie_mobile_money.h"
#include "services/passerelle_mobile_money.h"
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// What every mobile-money payment page over the gateway lays out the same way: the bar in the
// network's colour, the scrolling column, the card where the payer's number and the amount are
// typed, the banner of the gateway's state, the confirm and check-again buttons, the card of
// the transaction's details and the cancel button. Each page (the sale, the subscribers, the
// school fees) adds its own lines and records the confirmed payment its own way.
class PagePaiementMobile : public QWidget {
    Q_OBJECT
public:
    PasserelleMobileMoney& passerelle() { return _passerelle; }
    // Tests: while held, a page's outcome stays on screen until `laisserPartir` lets it go (one
    // page per call) instead of for `dureeAnnonceMs` (laisserEntendre), so that a case hears the
    // reader say it first, whatever the reader's pace. Released, pages wait the usual time again.
    static void retenirIssue(bool retenue);
    static void laisserPartir();

protected:
    // How a page's frame differs from the others'.
    struct Cadre {
        QString mode;              // the network, in the bar's title "Paiement <mode>"
        QString telephone;         // prefills the number
        bool titreCentre = false;
        bool colonneCentree = true;   // a column of at most 760 px in the middle of the page
        std::function<void()> retour; // the bar's back arrow; none without it
    };
    PagePaiementMobile(const QString& nomObjet, QWidget* parent);

    // The bar, the scrolling column and the entry card (its currencies left to the page); the
    // column's layout, in which the page adds the rest in order.
    QVBoxLayout* construireCadre(const Cadre& c);
    // The remaining amount's line at the foot of the entry card.
    void ajouterReste();
    // The state's banner: the message and the countdown, after a spinner and an icon when asked.
    void ajouterBanniere(QVBoxLayout* colonne, bool roueEtIcone);
    // "CONFIRMER LE PAIEMENT" in the network's colour, then "Vérifier à nouveau".
    void ajouterBoutons(QVBoxLayout* colonne, std::function<void()> confirmer);
    // The card "DÉTAIL DE LA TRANSACTION"; its layout, for `ligneDetail`.
    QVBoxLayout* ajouterDetails(QVBoxLayout* colonne);
    // A label and its value at the right (read under the label's name); the styles when given.
    static void ligneDetail(QVBoxLayout* details, const QString& libelle, const QString& valeur, const QString& styleValeur = {},
                            const QString& styleLibelle = {});
    // The rule above the final amount in the details.
    static void trait(QVBoxLayout* details);
    QPushButton* ajouterAnnuler(QVBoxLayout* colonne, std::function<void()> annuler);

    // The banner (with its spinner and icon) in the gateway's colours; the message is written
    // only when `ecrireMessage`.
    void rafraichirBanniere(bool occupe, bool ecrireMessage);
    // Writes the banner's message, which a screen reader speaks at once when it changes
    // (ecrireEtatPaiement); `affiche`, when given, is what the banner shows for it.
    void ecrireEtat(const QString& message, const QString& affiche = {});
    // The confirm button refused while `bloque`, "…" while `attente`; "Vérifier à nouveau" when
    // the gateway offers it and nothing runs.
    void rafraichirBoutons(bool bloque, bool attente, bool occupe);
    // "Reste à payer: " and the amount with two decimals and its currency: red below zero,
    // green at zero, orange above.
    void afficherReste(double reste, const QString& devise);
    // The outcome stays on the banner a moment before the page goes: a screen reader asks for
    // the status line's new text when told it changed, and a page already gone answers nothing.
    static constexpr int dureeAnnonceMs = 1000;
    QCoro::Task<> laisserEntendre();

    // The amount typed in the card, in the cents of `devise` and above 0. A refusal gives
    // nothing and keeps its reason in `_erreurSaisie`, which the banner shows in place of the
    // gateway's message until an amount reads; the text stays in the field for a correction.
    std::optional<double> montantSaisi(const QString& devise);
    // The typed amount as the remaining amount counts it while it is typed: 0 until it reads.
    double montantEnCours(const QString& devise) const;

    // The rate of the day as the preferences hold it; 2800 when it does not read.
    static double tauxPreferences();
    static QString deuxDecimales(double v);
    // The number sent to the gateway: its last nine signs (the gateway adds the country code).
    static QString neufDerniers(const QString& numero);
    // "FC" from "USD" and back at the rate; any other pair stays as it is.
    static double convertirFcUsd(double montant, const QString& de, const QString& vers, double taux);

    QString _couleur;
    QString _erreurSaisie;
    PasserelleMobileMoney _passerelle;
    SaisieMobileMoney _saisie;
    QLineEdit* _numero = nullptr;
    QLineEdit* _montant = nullptr;
    QComboBox* _devises = nullptr;
    QLabel* _reste = nullptr;
    QProgressBar* _roue = nullptr;
    QLabel* _iconeStatut = nullptr;
    QLabel* _etat = nullptr;
    QLabel* _secondes = nullptr;
    QPushButton* _confirmer = nullptr;
    QPushButton* _reverifier = nullptr;
};
}
