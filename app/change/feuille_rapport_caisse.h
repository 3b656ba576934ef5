#pragma once
#include "change/mouvements_caisse.h"
#include "components/feuille_bas.h"
#include <QDate>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace zolt {

// The settings of the ledger's statement: the period for everyone; for an administrator also
// the branch (or all of them) and the cashier (or all of them). "ENREGISTRER" is answered by the
// balances screen.
class FeuilleRapportCaisse : public FeuilleBas {
    Q_OBJECT
public:
    // idSuc and portee: the branch and its label the statement starts on.
    FeuilleRapportCaisse(QWidget* ecran, bool admin, const QList<CaissierChange>& caissiers, const QString& idSuc, const QString& portee);

    QDate debut() const;
    QDate fin() const;
    QString idSuc() const { return _idSuc; }
    QString portee() const { return _portee; }
    // The chosen cashier; none means all of them.
    std::optional<CaissierChange> caissier() const;
    // Any choice of the picker, "Toutes les succursales" (empty id) included.
    void choisirSuccursale(const QString& id, const QString& nom);
    void occupe(bool oui);

signals:
    void enregistrer();
    void succursaleDemandee();

private:
    QList<CaissierChange> _caissiers;
    QString _idSuc, _portee;
    QDateEdit* _debut = nullptr;
    QDateEdit* _fin = nullptr;
    QPushButton* _succursale = nullptr;
    QComboBox* _caissier = nullptr;
    QPushButton* _enregistrer = nullptr;
};
}
