#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <optional>

class QWidget;

namespace zolt {

// The bus-rental invoice: an A4 PDF (company header, invoice box, client block, the lines'
// table and one total per currency, pages numbered) and what to do with it.
class FactureService {
public:
    static QByteArray generateA4(const QString& adresseEntreprise, const QString& adresseClient, const QString& nomClient,
                                 const QString& telClient, const QDateTime& date, const QString& entreprise, const QString& numero,
                                 const QString& telEntreprise, const QVariantList& lignes);
    // Writes the temporary copy, then opens "Options de la facture" over the screen (not
    // waited for). The copy's path, or nothing when it could not be written.
    static std::optional<QString> showPrintDialog(QWidget* ecran, const QByteArray& pdf);
    // Saves a copy in the reports folder as facture_yyMMdd_HHmmss.pdf; its path, or nothing.
    static std::optional<QString> sauvegarder(const QString& copieTemporaire);
    // A value read as a number: reals and integers as they are, a text trimmed with a comma read
    // as the decimal point, anything else 0.
    static double _toDouble(const QVariant& v);
};
}
