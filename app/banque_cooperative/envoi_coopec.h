#pragma once
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt::coopec {

// Where an upload writes its progress besides its messages (the home's status line); empty for
// the deposit sheet, which only shows messages.
using Statut = std::function<void(const QString&)>;

// Sends a transaction's operation rows, then (whatever came of them) its ledger rows. Each
// routine's message shows only while `ecran` is still shown; the console lines are always written.
QCoro::Task<> envoyerTransaction(QWidget* ecran, QString idtrans, Statut statut = {});
}
