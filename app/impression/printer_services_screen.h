#pragma once
#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;

namespace zolt {

// Where the user of this workstation chooses where each kind of print goes (receipt roll, A4
// document, barcode label, or the system dialog) and the roll width receipts are drawn at.
// Every choice is applied and stored the moment it is made.
class PrinterServicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrinterServicesScreen(QWidget* parent = nullptr);

private:
    struct Ligne {
        QLabel* icone;
        QLabel* sousTitre;
        QToolButton* effacer;
    };
    void redessinerLignes();
    void redessinerLargeur();

    Ligne _recu{}, _document{}, _etiquette{};
    QButtonGroup* _puces;
    QLabel* _libelleLargeur;
};
}
