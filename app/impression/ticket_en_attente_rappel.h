#pragma once
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zolt {

// After a crash during the print of a receipt, asks once per run whether the ticket came out and
// offers to print it again. The screen given is the one the question is asked over.
QCoro::Task<> proposerTicketEnAttente(QWidget* contexte);
// Tests: a new run.
void reinitialiserTicketPropose();
}
