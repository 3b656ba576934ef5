/*
 * Declares the screen that takes a code to a payment operation and then to a result sheet or an
 * error message. The scan and the search are coroutines, so state outlives each call in the
 * members below, which the accessors expose read-only.
 */
#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include <QPointer>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zolt {

class FeuilleBas;

// Finds a tax payment again from the QR code of its receipt (the payment's key), shows it and
// reprints its receipt.
class ChercherRecuTaxesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ChercherRecuTaxesScreen(QWidget* parent = nullptr);

    QCoro::Task<> _openScanner();
    QCoro::Task<> _searchRecu(QString code);
    void _showResult(const QVariantMap& operation);
    void _showError(const QString& message);

    bool recherche() const { return _recherche; }
    std::optional<QString> dernierCode() const { return _dernier; }
    FeuilleBas* feuille() const { return _feuille; }
    QDialog* erreur() const { return _erreur; }

private:
    void montrer();

    bool _enLigne = false;
    QString _idm;
    bool _recherche = false;
    // Without a value there is no last code, which differs from a code that is an empty text.
    std::optional<QString> _dernier;
    QLabel* _dernierScan = nullptr;
    QPushButton* _scanner = nullptr;
    QProgressBar* _attente = nullptr;
    // Turns null by itself once the sheet is destroyed, so feuille() never hands out a dangling
    // pointer; _erreur does the same for erreur().
    QPointer<FeuilleBas> _feuille;
    QPointer<QDialog> _erreur;
};
}
