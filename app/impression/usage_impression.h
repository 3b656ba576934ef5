#pragma once
#include "services/pdf/format_pdf.h"
#include <QString>

namespace zolt {

// What a PDF is printed for; each use has its own chosen printer.
enum class UsageImpression { recu, document, etiquette };

// The page sizes of a document printer.
struct FormatPage {
    enum Valeur { a4, a5, a3 };
    Valeur valeur = a4;

    QString libelle() const;
    double largeurMm() const;
    double hauteurMm() const;
    // The size's page format with 2 cm margins.
    FormatPdf formatPdf() const;

    // The size tagged in a printer identifier: "D-A5" gives A5, else "A3" gives A3, else A4.
    static FormatPage de(const QString& identifiant);
    static FormatPage depuis(Valeur v) { return FormatPage{v}; }
    static const QList<FormatPage>& tous();   // A4, A5, A3
    bool operator==(const FormatPage&) const = default;
};
}
