#pragma once
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include <QString>

class QLineEdit;
class QPushButton;

namespace zolt {

// The sheet in which an administrator sets by hand the total debt of a customer whose debt no
// credit invoice carries. "Enregistrer" checks the amount, asks for confirmation, then closes
// the sheet and hands the new debt over.
class ClientAjustement : public FeuilleBas {
    Q_OBJECT
public:
    ClientAjustement(QWidget* ecran, const QString& client, double detteActuelle);
    // The typed debt: a finite sum of cents, 0 or more, under the bound of typed amounts.
    static nombres::Saisie lireDette(const QString& texte);
    QLineEdit* champ() const { return _champ; }

signals:
    void confirme(double nouvelleDette);

private:
    QCoro::Task<> enregistrer();

    QString _client;
    double _dette;
    QLineEdit* _champ;
    QPushButton* _enregistrer;
};
}
