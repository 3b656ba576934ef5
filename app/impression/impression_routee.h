#pragma once
#include "impression/dialogue_impression.h"
#include "impression/ticket_en_attente.h"
#include "impression/usage_impression.h"
#include <optional>

namespace zolt {

// Build it as a named variable before awaiting layoutPdf: g++ 12 destroys the temporaries of a
// braced list written inside a co_await expression twice.
struct OptionsImpression {
    FormatPdf format = FormatPdf::a4();
    QString name = QStringLiteral("Document");
    // The print dialog's title in words (the name above is a file name); empty: "Imprimer".
    QString titre;
    std::optional<TicketAProteger> proteger;
};

// The one way every PDF of the program is printed: by use, on the printer chosen for that use
// (a network printer spoken to directly over IPP), otherwise through the system print dialog.
// A failed direct print always ends in the system dialog with the same PDF.
class ImpressionRoutee {
public:
    // True when the printer accepted the job or the dialog printed; false when the user
    // cancelled the dialog. Errors of the builder and of the dialog reach the caller.
    static QCoro::Task<bool> layoutPdf(ConstructeurPdf builder, UsageImpression usage, OptionsImpression options = {});
    static QString imprimantePour(UsageImpression usage);
    static FormatPdf formatDirect(UsageImpression usage, const QString& identifiant, const FormatPdf& format);
    // True only when the PDF was handed to a network printer that accepted it.
    static QCoro::Task<bool> envoyerDirect(QString identifiant, QByteArray pdf, FormatPdf format, QString name);
};
}
