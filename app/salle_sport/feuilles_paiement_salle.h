#pragma once
#include "components/feuille_bas.h"
#include "salle_sport/paiements_salle.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// The payment dialog of a member: category, amount and currency, mode, months, day, and the
// due date it will give.
class FeuillePaiementSalle : public FeuilleBas {
    Q_OBJECT
public:
    // echeances: the member's current due date per category.
    FeuillePaiementSalle(QWidget* ecran, const QVariantMap& abonne, QMap<QString, QString> echeances, const QString& deviseParDefaut);
    void choisirCategorie(const QString& categorie);
    void setMois(int n);
    void setDate(const QDateTime& d);
    // The payment, or nothing (with the message) when the amount is not above 0.
    std::optional<salle::Paiement> paiement(QString* message) const;
    QString echeanceActuelle() const { return _echeances.value(_categorie); }
    QString apercu() const;
    QPushButton* encaisser() const { return _encaisser; }
    QPushButton* moins() const { return _moins; }
    QPushButton* plus() const { return _plus; }
    QLineEdit* montant() const { return _montant; }

private:
    void recalculer();
    void majApercu();

    QVariantMap _abonne;
    QMap<QString, QString> _echeances;
    QString _categorie = QStringLiteral("ACCES");
    int _mois = 1;
    QDateTime _date;
    QButtonGroup* _categories;
    QLineEdit* _montant;
    QComboBox *_devise, *_mode;
    QWidget* _ligneMois;
    QLabel *_nbMois, *_apercu, *_note;
    QPushButton *_moins, *_plus, *_jour, *_encaisser;
};

// A member's payment history: one card per live payment, with reprint and, for an
// administrator, cancellation.
class FeuilleHistoriqueSalle : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleHistoriqueSalle(QWidget* ecran, const QVariantMap& abonne, bool admin);
    void remplir(const QVariantList& paiements);
    // Each card's lines joined by " | ".
    QStringList cartes() const;

signals:
    void reimprimer(const QVariantMap& paiement);
    void supprimer(const QVariantMap& paiement);

private:
    QVariantMap _abonne;
    bool _admin;
    QVBoxLayout* _lignes;
    QLabel* _etat;
};
}
