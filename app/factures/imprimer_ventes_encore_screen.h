#pragma once
#include "factures/duplicata.h"
#include <QPointer>
#include <QDialog>
#include <QWidget>
#include <qcoro/qcorotask.h>


class QLabel;
class QPushButton;

namespace zolt {

class DatabaseService;

// The duplicate of a recorded invoice, given its number, date and client: its lines from this
// device (or the server when online only), and the roll and A4 reprints marked "DUPLICATA",
// printed, saved, shared or viewed.
class ImprimerVentesEncoreScreen : public QWidget {
    Q_OBJECT
public:
    ImprimerVentesEncoreScreen(QString facture, QString date, QString client, QWidget* parent = nullptr);
    QString numero() const { return _d.facture; }
    bool pret() const { return _pret; }
    bool occupe() const { return _occupe; }
    const DuplicataFacture& duplicata() const { return _d; }

    QByteArray _generatePdfA4() const { return duplicataA4(_d); }
    QByteArray _generatePdfThermal() const { return duplicataRouleau(_d); }
    void _showPrintOptionsDialog();
    QDialog* dialogueOptions() const { return _dialogue; }

    QCoro::Task<> imprimerRouleau();
    QCoro::Task<> _generateAndShowPdfA4();
    QCoro::Task<> _showPdfViewer();
    QCoro::Task<> _savePdf();
    QCoro::Task<> _sharePdf();

private:
    QCoro::Task<> _initialize();
    void rafraichir();
    void finAction();
    void message(const QString& texte, const QColor& fond, int ms = 4000);

    DatabaseService& _db;
    DuplicataFacture _d;
    bool _pret = false;
    bool _occupe = false;
    QPointer<QDialog> _dialogue;
    QPushButton* _imprimer;
    QWidget* _voile;
};
}
