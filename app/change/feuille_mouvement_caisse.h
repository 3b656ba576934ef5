#pragma once
#include "change/mouvements_caisse.h"
#include "components/feuille_bas.h"
#include <QDate>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// What the ledger's form sheets share: the handle and the title over the panel's column, and the
// button "ENREGISTRER" that turns into "Enregistrement…" while a save runs.
QVBoxLayout* colonneFeuilleCaisse(FeuilleBas* feuille, const QString& titre);
QPushButton* boutonEnregistrerCaisse(QWidget* parent);
void occuperBoutonCaisse(QPushButton* bouton, bool oui);

// The sheet of one hand-entered movement of the cash ledger: its branch (opening balance and
// dotation), the other party (dotation and restitution), the currency, the date and the amount,
// and the button "ENREGISTRER" that the balances screen answers.
class FeuilleMouvementCaisse : public FeuilleBas {
    Q_OBJECT
public:
    enum class Genre { Initial, Dotation, Restitution };

    FeuilleMouvementCaisse(QWidget* ecran, Genre genre, const QStringList& devises, const QList<CaissierChange>& autres, const QString& idSuc,
                           const QString& nomSuccursale);

    Genre genre() const { return _genre; }
    QString titre() const;
    QString texteSucces() const;
    QString idSuc() const { return _idSuc; }
    QString devise() const;
    QDate date() const;
    QString montantTexte() const;
    // The chosen beneficiary or administrator; empty for an opening balance.
    CaissierChange autre() const;
    void choisirSuccursale(const QString& id, const QString& nom);
    // While a save runs the button is disabled and says so.
    void occupe(bool oui);

signals:
    void enregistrer();
    void succursaleDemandee();

private:
    Genre _genre;
    QList<CaissierChange> _autres;
    QString _idSuc;
    QPushButton* _succursale = nullptr;
    QComboBox* _autre = nullptr;
    QComboBox* _devise = nullptr;
    QDateEdit* _date = nullptr;
    QLineEdit* _montant = nullptr;
    QLabel* _suffixe = nullptr;
    QPushButton* _enregistrer = nullptr;
};
}
