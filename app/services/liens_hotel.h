#pragma once
#include <QString>
#include <QVariantMap>
#include <optional>

namespace zolt {
class SqliteDb;

// A hotel row's link to its parent row (a consumption's or an invoice's stay, a payment's invoice,
// a deposit's or a rent's tenant) is this device's row number of the parent. The copy the server
// serves holds its writer's number, another device's row: a receiving road never keeps it, and
// sets the link from the parent's key the row gives.
namespace liens_hotel {

// The link column of `table`; none for a table without one.
std::optional<QString> colonne(const QString& table);

// After a received row of `table` is written (`ligne`, the server's values, its key `iu` among
// them): its link is its parent's row here found by the parent's key it gives, 0 while that parent
// is not here (the parent's arrival links it). A row that gives no key keeps the link it holds
// here (0 for a row this device did not have). Through the indexes of the keys.
void lier(SqliteDb& db, const QString& table, const QString& idm, const QVariantMap& ligne);
}
}
