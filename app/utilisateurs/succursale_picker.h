#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
class DatabaseService;

// The choice of the branch picker. An empty identifier means every branch of the merchant.
struct SuccursaleChoice {
    QString id;
    QString nom;
    static SuccursaleChoice toutes();
    bool operator==(const SuccursaleChoice&) const = default;
};

// The merchant's branches as {id_suc, nom_succursal}: from the local table `succursal` (names
// in case-insensitive order) or from the server. Never fails: any failure gives an empty list.
QCoro::Task<QList<QVariantMap>> loadSuccursalesList(DatabaseService& database, QString idm, bool online);

// A bottom sheet in which the user chooses one branch or all of them. Nothing when dismissed
// or when the calling screen is gone. Changes nothing stored.
QCoro::Task<std::optional<SuccursaleChoice>> showSuccursalePicker(QWidget* context, DatabaseService& database, QString idm,
                                                                  bool online);
}
