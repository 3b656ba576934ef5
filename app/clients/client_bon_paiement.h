#pragma once
#include "services/pdf/format_pdf.h"
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zolt {

// A customer's debt position on one page (total, paid, remaining) under the company's header:
// "Bordereau de Paiement" naming the learner and the year in schools, "Paiement Progressif"
// elsewhere. The company, branch, agent, sector and currency come from the preferences.
QByteArray construireBonPaiement(const FormatPdf& format, const QString& client, double total, double paye, double reste);

// Prints the voucher on the printer chosen for documents (else through the print dialog); an
// error of the print path shows in an "Erreur" dialog while the screen is still shown.
QCoro::Task<> _openPrintDialog1(QPointer<QWidget> ecran, QString client, double total, double paye, double reste);
}
