#pragma once
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QTableWidget;

namespace zolt {

// The duplicate of a past invoice: its lines, totals per currency and the roll and A4 reprints.
// This is the reprint the pending-ticket question opens; it reads the invoice's lines from the
// local sales of the merchant.
class ImprimerVentesEncoreScreen : public QWidget {
    Q_OBJECT
public:
    ImprimerVentesEncoreScreen(QString numero, QString date, QString client, QWidget* parent = nullptr);
    QString numero() const { return _numero; }
    // The PDFs of the reprints (the roll width and receipt fonts of this workstation apply).
    QByteArray ticketPdf() const;
    QByteArray facturePdf() const;

private:
    QCoro::Task<> charger();
    QCoro::Task<> imprimer(bool ticket);
    void afficher();

    QString _numero, _date, _client;
    QList<QVariantMap> _lignes;
    QLabel* _etat;
    QTableWidget* _table;
};
}
