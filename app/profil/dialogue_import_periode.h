#pragma once
#include <QDateTime>
#include <QDialog>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zolt {

// The blocking dialog of an import of the merchant's data for a period: the step running and a
// bar while it runs, which neither a click outside nor Escape closes; then the outcome and
// "Fermer".
class DialogueImportPeriode : public QDialog {
    Q_OBJECT
public:
    explicit DialogueImportPeriode(QWidget* parent);
    void etape(int numero, int total, const QString& libelle);
    void terminer(bool reussi);
    bool termine() const { return _termine; }

public slots:
    void reject() override;

private:
    bool _termine = false;
    QLabel* _etape;
    QProgressBar* _barre;
    QPushButton* _fermer;
};

// Imports the merchant's data of the period for the sector inside that dialog, over the screen;
// returns once the dialog is closed, true when every step was imported.
QCoro::Task<bool> importAll(QWidget* contexte, QDateTime debut, QDateTime fin, QString secteur);
}
