#pragma once
#include "components/feuille_bas.h"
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
    // The typed amount (trimmed, commas read as points); -1 when it does not read as a number.
    static double lireMontant(const QString& texte);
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
