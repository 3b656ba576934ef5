#pragma once
#include <QDateTime>
#include <QString>

namespace zolt {

// A new voucher number (exit and cash-entry vouchers): the local time as yyyyMMddHHmmss, then
// four random characters (rand4), so that two vouchers of one second never share a number.
QString numeroBon(const QDateTime& instant);
// The same at the clock's time now.
QString numeroBon();
}
