#pragma once
#include "services/api_http.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QJsonValue>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

class FeuillePaiement;

// The totals of the open cart: per currency, and brought into one currency.
struct TotauxPanier {
    QMap<QString, double> totalsByCurrency;
    double convertedTotal = 0;
    QString defaultCurrency;
};

// Lenient readings of a row's values: a number, or a text holding one; anything else is 0.
namespace appercu {
double toDouble(const QVariant& v);
int toInt(const QVariant& v);
}
using appercu::toDouble;
using appercu::toInt;

// The checkout ("Aperçu de la vente"): the open cart of the signed-in user (or of the current
// table), its totals per currency, the invoice number it will bear, and "Terminer", which opens
// the payment sheet where the sale is recorded.
class AppercuVentes : public QWidget {
    Q_OBJECT
public:
    explicit AppercuVentes(QWidget* parent = nullptr);
    ~AppercuVentes() override;

    // What the payment sheet edits; it belongs to the screen so that it outlives one opening.
    struct Saisie {
        QString client, tel, montant, detail, date, adresse, remise;
        QString modePaiement = QStringLiteral("Cash");
        QString deviseMontant = QStringLiteral("USD"), deviseRemise = QStringLiteral("USD");
        bool utiliserPoints = false;
    };

    // Start-up tasks; done once the cart, the totals, the number, the modes and the points are in.
    bool chargementTermine() const { return _etapesFinies >= 3; }
    const QList<QVariantMap>& ventes() const { return _ventes; }
    const QMap<QString, double>& totalsByCurrency() const { return _totalsByCurrency; }
    double convertedTotal() const { return _convertedTotal; }
    QString numeroFacture() const { return _numeroFacture; }
    QStringList modesPaiement() const { return _modesPaiement; }
    double pointsAchat() const { return _pointsAchat; }
    double soldePoints() const { return _soldePoints; }
    double valeurRecompense() const { return _valeurRecompense; }
    QString secteur() const { return _secteur; }
    QString devise() const { return _devise; }
    double taux() const { return _taux; }
    bool fideliteActive() const { return _fideliteActive; }
    QString ventesCreditActif() const { return _ventesCreditActif; }
    Saisie& saisie() { return _saisie; }
    FeuillePaiement* feuille() const;
    bool _isProcessing() const { return _processing; }
    void _setProcessing(bool v);

    double _calculateTotalGeneral() const;
    double totalAPayer() const;
    QString _deviseAffichageTotal() const;
    bool _perUserCart() const;
    double _convertirRemisePourAffichage(const QString& devise, double montant) const;
    // The amount received and the discount as the sheet holds them, each in the cents of its
    // currency and never negative; an empty field is 0. A refusal carries its French reason.
    nombres::Saisie lireMontantPaye() const;
    nombres::Saisie lireRemise() const;

    QCoro::Task<> _initDatabaseAndData();
    QCoro::Task<> genererNumeroFacture();
    QCoro::Task<> initiate();
    QCoro::Task<> _loadPaymentModes();
    QCoro::Task<> _fetchVentes();
    QCoro::Task<> _loadTotals();
    QCoro::Task<TotauxPanier> getTotalsWithConversion();
    QCoro::Task<double> calculerSommePointsVentesOptimise();
    QCoro::Task<> calculerSoldeClient(QString client);
    QCoro::Task<QJsonValue> _callApi(QString action, QList<QPair<QString, QString>> champs);

    // Opens the payment sheet.
    void _showModal();
    // Records the sale with the sheet's details; true when it was recorded.
    QCoro::Task<bool> _handleSave(QString client, QString telephone);
    // Records the cart as paid without the payment details, then opens the print screen.
    QCoro::Task<> _handleIgnore();
    // The completion step of a mobile-money payment: records the sale with the whole total as
    // the amount received; throws when the sale was not recorded.
    static QCoro::Task<> finaliserPaiementMobile(QPointer<AppercuVentes> ecran, QString client, QString telephone);
    // The print screen over the checkout, in the place of the sheet.
    void ouvrirImpression();

    // The sale being recorded: its invoice number, its key and its cart lines' keys, kept until
    // the sale is recorded so that a retry, or the checkout opened again after a restart on the
    // same lines, records it once.
    static constexpr const char* clefVenteEnCours = "vente_en_cours";
    // One of the three start-up tasks ended.
    void etapeFinie();

signals:
    void processingChange(bool enCours);
    void chargementFini();

private:
    void construire();
    void rafraichir();
    QStringList clesLignes() const;
    QString message(const QString& texte, bool erreur);

    QList<QVariantMap> _ventes;
    QString _idUtilisateur, _iuTable, _idm, _idSuc, _secteur, _devise;
    double _taux = 0;
    QString _internetOnly = QStringLiteral("non");
    bool _fideliteActive = false;
    QString _ventesCreditActif;
    QString _numeroFacture, _factureCourante;
    QStringList _modesPaiement{QStringLiteral("Cash")};
    QMap<QString, double> _totalsByCurrency;
    double _convertedTotal = 0;
    bool _isLoading = false;
    bool _processing = false;
    double _pointsAchat = 0, _soldePoints = 0, _valeurRecompense = 0;
    int _etapesFinies = 0;
    Saisie _saisie;
    QPointer<FeuillePaiement> _feuille;

    QStackedWidget* _pages = nullptr;
    QVBoxLayout* _liste = nullptr;
    QVBoxLayout* _totaux = nullptr;
    QPushButton* _terminer = nullptr;
    friend class FeuillePaiement;
};
}
