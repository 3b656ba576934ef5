#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt::restaurant {

// The manual exchange of the branch's tables and waiters with the server. Each gives the
// message to show (empty: none); none throws.
QCoro::Task<QString> envoiTables();
QCoro::Task<QString> envoiServeurs();
QCoro::Task<QString> recevoirTables();
QCoro::Task<QString> recevoirServeurs();
}
