#pragma once
#include "services/nombres.h"
#include <QList>
#include <QString>
#include <QValidator>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// Typing in a collected amount: digits, one decimal point or comma, three digits after it at
// most. An edit that breaks the rule is refused and the text stays as it was; a comma stays a
// comma. A third digit gets through so that « 1.000 », a thousand to whoever writes thousands
// with a point, reaches the reader and is refused with why, instead of losing its last zero
// here and reading 1.
class FiltreMontantRecu : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& texte, int& position) const override;
    static bool accepte(const QString& texte);
};

// The amount typed in the sheet, in the cents of the currency received and above 0; a refusal
// carries its French reason.
nombres::Saisie lireMontantRecu(const QString& texte, const QString& devise);

// What the user chose in the collection sheet.
struct ChoixEncaissement {
    double montant = 0;        // as typed, in `devise`
    QString devise;            // the currency received
    QString mode;              // "Cash", "MPESA", ...
    std::optional<QString> facture;   // none: oldest first
};

// The payment modes offered, "Cash" first; the four mobile-money networks go through the
// customer's telephone before anything is recorded.
const QStringList& modesEncaissement();
bool estModeMobile(const QString& mode);

// The currencies a payment may be received in: the pivot, "FC", "USD", each once.
QStringList devisesRecues(const QString& pivot);

// What the sheet starts from: the unpaid rows of the screen, the whole debt and the pivot.
struct ContexteEncaissement {
    QList<QVariantMap> factures;
    double totalRestant = 0;
    QString deviseTotal;   // written beside the whole debt
    QString pivot;
};

// The sheet "Encaisser un paiement". Completes with the choice when its "Encaisser" button
// validates a positive amount; with nothing when it is closed otherwise.
QCoro::Task<std::optional<ChoixEncaissement>> demanderEncaissement(QWidget* ecran, ContexteEncaissement contexte);
}
