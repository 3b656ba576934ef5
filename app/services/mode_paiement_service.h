#pragma once
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// The names of the merchant's payment modes for the payment dialogs: from the server in
// online-only mode, otherwise from the local treasury accounts. Never fails towards its
// callers: any problem gives the one mode "Cash".
class PaymentModeService {
public:
    static PaymentModeService& instance();

    static const QStringList& modesParDefaut();

    QCoro::Task<QStringList> getPaymentModes(bool online);
    // Adds the default modes the merchant lacks (a deleted mode is not brought back).
    QCoro::Task<> seedDefaults(std::optional<QString> idm = std::nullopt);

    // The one insert routine of the default modes, shared with the dashboard's start: each
    // mode is inserted unless the merchant has a row of that name, whatever its status. With
    // continuerApresErreur a failing row is skipped; otherwise the error stops the loop and
    // reaches the caller. Returns the number of rows added.
    static int insererModesParDefaut(DatabaseService& db, const QString& idm, bool continuerApresErreur);

private:
    PaymentModeService() = default;
    QCoro::Task<QStringList> _fetchFromApi();
    QCoro::Task<QStringList> _fetchFromLocalDb();
};
}
