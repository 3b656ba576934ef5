#pragma once
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include <QColor>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// What the child page hands to the payment sheet.
struct EntreePaiementFrais {
    QString annee;
    QStringList annees;
    QString devise;   // the fee's currency as the school records it ("FC", "USD")
    QString code, libelle;
    double montant = 0;
    QString idm, idSuc, matricule, nomEnfant, telephone;
};

// The amount a parent typed, in the cents of the gateway's currency: a comma or a point before
// the decimals, spaces between thousands; a leading minus reads, so that the check of amounts
// above 0 refuses it. Anything else is refused with its reason.
nombres::Saisie montantSaisiParent(const QString& texte, const QString& devise);
// The paying number as the gateway wants it: "243" in front unless it already starts so.
QString numeroPayeurParent(const QString& saisi);

// The sheet in which a parent pays one fee by mobile money: the amount due is read from the
// server, the request goes to the gateway, the payer confirms with the PIN, and the paid fee is
// recorded on the server with the gateway's transaction. An accepted transaction is kept in
// the preferences until the server has recorded it, so a sheet closed before the answer, a
// quit or a wait that ran out loses nothing (see reprendrePaiementParent).
class FeuillePaiementFrais : public FeuilleBas {
    Q_OBJECT
public:
    FeuillePaiementFrais(QWidget* ecran, const EntreePaiementFrais& e, std::function<void()> fin);
    ~FeuillePaiementFrais() override;

    // Tests: the length of the countdown's tick and of the poll's period.
    static void setCadences(int secondeMs, int sondageMs);

    bool occupe() const { return _occupe; }
    bool fini() const { return _fini; }
    bool enregistre() const { return _enregistre; }
    QString statut() const { return _statut; }
    QColor couleurStatut() const { return _couleur; }
    int compteARebours() const { return _compte; }
    QString transactionId() const { return _transactionId; }
    QString reference() const { return _reference; }
    double reste() const { return _reste; }
    QString annee() const { return _annee; }

    QCoro::Task<> majSolde();
    QCoro::Task<> payer();
    void stopTimers();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void redessiner();
    QByteArray corpsDemande(double montant, const QString& numero) const;
    void garderEnAttente(double montant) const;
    void afficher(const QString& texte, const QColor& couleur);
    void tic();
    QCoro::Task<> sonder();
    QCoro::Task<> confirme(double montant);

    EntreePaiementFrais _e;
    std::function<void()> _fin;
    QString _codeDevise;
    QString _reseau = QStringLiteral("M-Pesa");
    QString _statut;
    QColor _couleur;
    bool _occupe = false, _fini = false, _enVol = false, _enregistre = false;
    QString _transactionId, _reference, _annee;
    double _reste = 0, _du = 0, _paye = 0, _plein = 0;
    QString _remise;
    bool _montantConnu = false, _chargementMontant = false, _premierAffichage = false;
    int _compte = 90;
    qint64 _echeanceMs = 0;
    QTimer _minuteur, _sondage;

    QLabel* _resume;
    QComboBox* _annees;
    QComboBox* _reseaux;
    QLineEdit* _montant;
    QLineEdit* _numero;
    QLabel* _ligneStatut;
    QPushButton* _principal;
};

// Opens the sheet over the screen; `fin` runs after a payment the gateway reported paid.
FeuillePaiementFrais* showFraisPaymentSheet(QWidget* ecran, const EntreePaiementFrais& e, std::function<void()> fin);

// The transaction kept until the server records it ("parent_paiement_en_attente"): its fields
// as they will be posted.
QJsonObject paiementParentEnAttente();
// Finishes a kept transaction: asks the gateway its state, records it when paid, forgets it
// when failed; true when it was recorded now. One run at a time (a second call made meanwhile
// runs once more at the end).
QCoro::Task<bool> reprendrePaiementParent();
}
