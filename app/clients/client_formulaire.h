#pragma once
#include "components/feuille_bas.h"
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zolt {

// The customer sheet: name, telephone, free detail text and address, with one button that adds
// ("Enregistrer") or changes ("Modifier") the customer. The screen runs the button.
class ClientFormulaire : public FeuilleBas {
    Q_OBJECT
public:
    struct Valeurs {
        QString nom, tel, detail, adresse;
    };
    // Without values it is the add sheet.
    ClientFormulaire(QWidget* ecran, const QString& titre, const QString& libelleBouton, const Valeurs& valeurs = {});
    Valeurs valeurs() const;
    QPushButton* bouton() const { return _bouton; }
    // The button stays off while a save runs, so that one press saves once.
    void setOccupe(bool occupe);

signals:
    void valide();

private:
    QLineEdit* _nom;
    QLineEdit* _tel;
    QPlainTextEdit* _detail;
    QLineEdit* _adresse;
    QPushButton* _bouton;
};
}
