#pragma once
#include "proforma/documents_proforma.h"
#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {

// After a pro-forma is validated: prints it at once, prints again, shares it with the customer
// as an A4 PDF, and uploads the branch's pending pro-forma lines.
class ImprimerProformaScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImprimerProformaScreen(QWidget* parent = nullptr);

    QCoro::Task<> _openPrintDialog();
    QCoro::Task<QByteArray> _generatePdf();
    QCoro::Task<> _sharePdf();
    QCoro::Task<> envoiProformas();
    bool envoiEnCours() const { return _envoi; }
    bool partageEnCours() const { return _partage; }
    // The document as built for a page format, dated as given.
    static QCoro::Task<QByteArray> construire(FormatPdf format, QString date, bool enLigne);

private:
    void rafraichir();

    bool _enLigne = false;
    bool _envoi = false;
    bool _partage = false;
    QPushButton* _imprimer;
    QPushButton* _partager;
    QPushButton* _retour;
    QWidget* _voile;
};

// The duplicate of a past pro-forma, given its number and its customer.
class ImprimerProformaEncoreScreen : public QWidget {
    Q_OBJECT
public:
    ImprimerProformaEncoreScreen(QString facture, QString client, QWidget* parent = nullptr);
    QCoro::Task<> _openPrintDialog();
    QString numero() const { return _facture; }
    static QCoro::Task<QByteArray> construire(FormatPdf format, QString facture, QString client, QString date, bool enLigne);

private:
    QString _facture;
    QString _client;
    bool _enLigne = false;
};
}
