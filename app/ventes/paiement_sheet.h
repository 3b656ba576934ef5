/*
 * Keeps the state and widgets of the checkout's payment sheet, built on a bottom sheet and tied to
 * a sales screen it refers to without owning. The amount check, its error text and the discounted
 * total live in members, and the inline getters hand back what was last stored without computing
 * anything. Customer search, loyalty refresh and submission are coroutines, so they can suspend
 * and finish after the call that started them has returned.
 */
#pragma once
#include "components/feuille_bas.h"
#include <QPointer>
#include <QTimer>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace zolt {

class AppercuVentes;

// The checkout's payment sheet: the customer (with suggestions from the register and the
// loyalty balance), the telephone, the amount received and its currency, the discount (typed,
// as a percentage, or from the loyalty points), the payment mode, then "Ignorer" / "Enregistrer".
class FeuillePaiement : public FeuilleBas {
    Q_OBJECT
public:
    explicit FeuillePaiement(AppercuVentes* ecran);

    static bool secteurMontantPaye(const QString& secteur);
    static bool secteurSante(const QString& secteur);

    bool getIsMontantInferieur() const;
    void checkMontant();
    bool montantCouvert() const { return _montantCouvert; }
    QString erreurMontant() const { return _erreurMontant; }
    QString texteTotalApresRemise() const { return _texteTotalApresRemise; }
    double totalApresRemise() const { return _totalApresRemise; }
    bool fideliteRafraichie() const { return _fideliteRafraichie; }
    // The text is taken by value because a coroutine can resume after the caller's string is gone;
    // a reference parameter would dangle across a suspension.
    QCoro::Task<> searchClients(QString query);
    QCoro::Task<> refreshFidelite(QString nom);
    void scheduleFidelite(const QString& nom);
    void selectClient(const QVariantMap& row);
    QCoro::Task<> validateAndSubmit();
    void redirectToMobilePayment();
    // The percentage dialog; `onApplied` runs after "Appliquer".
    void _ouvrirModalRemise();
    void redessiner();

    static bool modeMobile(const QString& mode);

private:
    void construire();
    void majRemise();
    void montrerSuggestions();
    QLineEdit* champ(const QString& libelle, const QString& nom, QVBoxLayout* l);

    // Becomes null by itself when the screen is destroyed, so it has to be tested before use,
    // above all after a coroutine resumes.
    QPointer<AppercuVentes> _ecran;
    bool _montantCouvert = true;
    QString _erreurMontant;
    double _totalApresRemise = 0;
    QString _texteTotalApresRemise;
    bool _fideliteRafraichie = false;
    double _montantPaye = 0;
    QList<QVariantMap> _clientsTrouves;
    // Held by value, so it is destroyed with the sheet and cannot fire afterwards.
    QTimer _fideliteTimer;
    QString _nomEnAttente;

    // The widget pointers from here down stay null until the interface has been built.
    QLabel* _entete = nullptr;
    QLabel* _pointsEntete = nullptr;
    QWidget* _boiteFidelite = nullptr;
    QLabel* _ancienSolde = nullptr;
    QLabel* _pointsAchat = nullptr;
    QLabel* _nouveauSolde = nullptr;
    QWidget* _recompense = nullptr;
    QLabel* _valeurRecompense = nullptr;
    QLabel* _libelleClient = nullptr;
    QLabel* _libelleTel = nullptr;
    QLineEdit* _client = nullptr;
    QListWidget* _suggestions = nullptr;
    QLineEdit* _tel = nullptr;
    QLineEdit* _montant = nullptr;
    QLabel* _erreur = nullptr;
    QTextEdit* _detail = nullptr;
    QLineEdit* _date = nullptr;
    QLineEdit* _adresse = nullptr;
    QComboBox* _deviseMontant = nullptr;
    QLabel* _difference = nullptr;
    QLabel* _equivalent = nullptr;
    QLineEdit* _remise = nullptr;
    QComboBox* _deviseRemise = nullptr;
    QPushButton* _mode = nullptr;
    QLabel* _apresRemise = nullptr;
    QPushButton* _ignorer = nullptr;
    QPushButton* _enregistrer = nullptr;
};
}
