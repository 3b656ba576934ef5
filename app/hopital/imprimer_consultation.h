#pragma once
#include "services/pdf/format_pdf.h"
#include <QByteArray>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zolt {

// The consultation sheet of the consultation whose key is in the preference `facture`: printed
// as soon as the screen opens, again at each "Imprimer"; "Retour" leaves for the patients
// register alone.
class ImprimerConsultationScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImprimerConsultationScreen(QWidget* parent = nullptr);

    QCoro::Task<> _openPrintDialog();
    // The sheet laid out on the page format; throws (with its reason) when the consultation or
    // its patient is not found in the branch.
    static QByteArray ficheConsultation(const FormatPdf& format);
    // Prints in progress (tests wait for 0).
    int impressions() const { return _impressions; }

private:
    int _impressions = 0;
};
}
