#pragma once
#include <QString>

class QComboBox;
class QFrame;
class QLineEdit;
class QVBoxLayout;

namespace zolt {

// The card of a mobile-money payment page where the cashier types the payer's number and the
// amount with its currency: the sale's page and the subscribers' page show the same one.
struct SaisieMobileMoney {
    QFrame* carte = nullptr;
    QVBoxLayout* disposition = nullptr;   // the page adds its own lines below the amount
    QLineEdit* numero = nullptr;
    QLineEdit* montant = nullptr;
    QComboBox* devises = nullptr;   // empty: the page lists its currencies
};

// `couleur` is the network's colour (icons, focused field); `telephone` prefills the number.
SaisieMobileMoney carteSaisieMobileMoney(const QString& couleur, const QString& telephone);
}
