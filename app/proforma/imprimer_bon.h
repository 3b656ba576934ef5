#pragma once
#include "proforma/documents_proforma.h"
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zolt {

// Prints a supplier's purchase order at once and on demand: the one just validated (number and
// supplier from the preview's hand-over), or a past one given its number and supplier.
class ImprimerBonScreen : public QWidget {
    Q_OBJECT
public:
    // Without a number: the order just validated.
    explicit ImprimerBonScreen(QWidget* parent = nullptr);
    ImprimerBonScreen(QString numero, QString fournisseur, QWidget* parent = nullptr);
    QCoro::Task<> _openPrintDialog();
    // The document for a page format, the lines read afresh.
    static QByteArray construire(const FormatPdf& format, const QString& numero, const QString& fournisseur);

private:
    void construireEcran();
    bool _reimpression = false;
    QString _numero;
    QString _fournisseur;
};

// The reprint of a past order, opened from the order history.
class ImprimerBonEncoreScreen : public ImprimerBonScreen {
    Q_OBJECT
public:
    ImprimerBonEncoreScreen(QString numero, QString fournisseur, QWidget* parent = nullptr);
};
}
