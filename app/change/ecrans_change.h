#pragma once
#include "components/ecran_module.h"
#include <QDate>
#include <QMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

// The quick exchange desk: francs against "USD", "FCFA" or "EURO" at the company's two rates,
// checked against the cashier's cash of the day, recorded as a cash entry of the currency
// received and an expense of the currency given, with an optional voucher "BON DE CHANGE".
class BureauChangeScreen : public EcranModule {
    Q_OBJECT
public:
    explicit BureauChangeScreen(QWidget* parent = nullptr);

    double tauxVente() const { return _tauxVente; }
    double tauxAchat() const { return _tauxAchat; }
    double montantARemettre() const { return _montantRemis; }
    bool fondsSuffisants() const { return _fondsSuffisants; }
    double soldeDisponible() const { return _soldeDisponible; }
    // True when exactly one side is the franc: the only exchanges this desk computes.
    bool paireValide() const;
    bool enregistrementEnCours() const { return _enregistrement; }

    // The cash the cashier holds today in the branch, per currency.
    QMap<QString, double> getSoldeParDevise() const;
    void _calculate();
    void _updateTauxBasedOnSelection();
    QCoro::Task<> _saveTransaction();
    // Builds the voucher, writes it to the temporary folder and opens the share sheet; the file.
    QString _generateAndPrintReceipt(const QString& client, double montant, double taux);
    QByteArray voucher(const QString& client, double montant, double taux, const QDateTime& quand) const;

private:
    void _loadPreferences();
    void montrer();

    double _tauxVente = 1, _tauxAchat = 1;
    double _montantRemis = 0;
    bool _fondsSuffisants = true;
    double _soldeDisponible = 0;
    bool _enregistrement = false;
    QMap<QString, double> _soldes;
    QString _idm, _idsuc, _nom, _email, _nomSuccursale;

    QDateEdit* _date = nullptr;
    QComboBox* _provenance = nullptr;
    QComboBox* _restitution = nullptr;
    QLineEdit* _taux = nullptr;
    QLineEdit* _montant = nullptr;
    QLineEdit* _client = nullptr;
    QLabel* _remis = nullptr;
    QLabel* _solde = nullptr;
    QLabel* _insuffisant = nullptr;
    QLabel* _paire = nullptr;
    QPushButton* _enregistrer = nullptr;
};

}
