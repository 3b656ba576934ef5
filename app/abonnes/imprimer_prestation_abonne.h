#pragma once
#include "abonnes/recu_abonne.h"
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <QDialog>
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// The receipt of a holder's dated amounts (prestations, payments, a hotel stay's money): a short
// summary on screen, and the same receipt on A4 or on the roll, printed, shown, saved or
// shared. It reads no table: everything printed comes from its parameters, the company header
// from the preferences and the logo from its file.
class ImprimerPrestationAbonne : public QWidget {
    Q_OBJECT
public:
    explicit ImprimerPrestationAbonne(abonnes::RecuAbonne recu, QWidget* parent = nullptr);
    // The opener's values by their parameter names: abonne, lignes, numeroOperation, titre,
    // modePaiement, note.
    static abonnes::RecuAbonne depuisArguments(const QVariantMap& arguments);

    const abonnes::RecuAbonne& recu() const { return _recu; }
    bool occupe() const { return _occupe; }
    bool enteteChargee() const { return _enteteChargee; }
    QDialog* dialogueActions() const { return _dialogue; }

    QByteArray _generatePdf() const;
    QByteArray _generateThermique() const;
    void _showPrintDialog();
    QCoro::Task<> _printThermal();
    QCoro::Task<> _openA4();
    QCoro::Task<> _share();
    // The dialog "Document généré" for a written A4 file.
    void _showPdfOptions(const QString& fichier);
    QCoro::Task<> _sauvegarder(QString fichier);

private:
    QCoro::Task<> _loadHeaderData();
    void _snack(const QString& message, const QColor& fond);
    void rafraichir();
    void commencer();
    void terminer();

    abonnes::RecuAbonne _recu;
    abonnes::EnteteRecuAbonne _entete;
    QImage _logo;
    bool _enteteChargee = false;
    bool _occupe = false;
    QPointer<QDialog> _dialogue;
    QVBoxLayout* _totaux = nullptr;
    QPushButton* _reimprimer = nullptr;
    QProgressBar* _progres = nullptr;
};
}
