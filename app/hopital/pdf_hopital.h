#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace zolt::hopital {

// The hospital documents' shared pieces: the centred header of the company, the title and the
// date; the ruled tables with their bold header; the closing notice when the preference `zolt`
// is exactly "oui".
void enteteDocument(ColonnePdf& c, const QString& titre, const QString& date);
void tableauRegle(ColonnePdf& c, const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes, double taille = 11);
void piedZolt(ColonnePdf& c);
// Hands a finished hospital document to the printing layer for documents; a failure is logged
// under the document's name.
QCoro::Task<> imprimerDocument(QByteArray pdf, QString nom);
}
