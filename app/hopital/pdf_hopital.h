#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include <QStringList>

namespace zolt::hopital {

// The hospital documents' shared pieces: the centred header of the company, the title and the
// date; the ruled tables with their bold header; the closing notice when the preference `zolt`
// is exactly "oui".
void enteteDocument(ColonnePdf& c, const QString& titre, const QString& date);
void tableauRegle(ColonnePdf& c, const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes);
void piedZolt(ColonnePdf& c);
}
