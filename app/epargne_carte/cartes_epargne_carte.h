#pragma once
#include "components/feuille_bas.h"
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace zolt {

class MembresEpargneCarteScreen;

// A member's active cards, one tile each: a tap opens the card's operation sheet.
class CartesActivesSheet : public FeuilleBas {
    Q_OBJECT
public:
    CartesActivesSheet(MembresEpargneCarteScreen* ecran, QVariantMap membre, const QList<QVariantMap>& cartes);
    QListWidget* liste() const { return _liste; }
    void ouvrirCarte(int rang);
    void ouvrirCarnet(int rang);

private:
    QPointer<MembresEpargneCarteScreen> _ecran;
    QVariantMap _membre;
    QList<QVariantMap> _cartes;
    QListWidget* _liste;
    bool _carteOuverte = false;   // a double-click opens the card once
};

// The deposit of boxes, or the withdrawal of the whole balance, of one card.
class OperationCarteSheet : public FeuilleBas {
    Q_OBJECT
public:
    struct Etat {
        QVariantMap solde;
        int deja = 0;
        bool droitDepot = false;
        bool droitRetrait = false;
    };
    OperationCarteSheet(MembresEpargneCarteScreen* ecran, QVariantMap membre, QVariantMap carte, Etat etat);
    QString mode() const { return _mode; }
    void choisirMode(const QString& mode);
    QCoro::Task<> valider();
    static int enCours() { return _enCours; }
    int restantes() const;

private:
    void majContenu();
    QCoro::Task<> deposer();
    QCoro::Task<> retirer();
    void majOccupe(bool oui);
    QPointer<MembresEpargneCarteScreen> _ecran;
    QVariantMap _membre, _carte;
    Etat _etat;
    QString _mode;
    bool _occupe = false;
    static inline int _enCours = 0;
    QPushButton *_chipDepot, *_chipRetrait, *_bouton;
    QWidget *_zoneDepot, *_zoneRetrait;
    QLabel *_libCases, *_total, *_deja;
    QLineEdit* _cases;
};

// The sale of a new card to a member: price, number, stake, currency, month and year.
class NouvelleCarteSheet : public FeuilleBas {
    Q_OBJECT
public:
    static const QStringList devises;
    static const QStringList mois;
    NouvelleCarteSheet(MembresEpargneCarteScreen* ecran, QVariantMap membre);
    QCoro::Task<> enregistrer();
    static int enCours() { return _enCours; }
    // A proposed card number of five digits.
    static QString genNumero();

private:
    void majOccupe(bool oui);
    QPointer<MembresEpargneCarteScreen> _ecran;
    QVariantMap _membre;
    bool _occupe = false;
    static inline int _enCours = 0;
    QLineEdit *_prix, *_numero, *_mise;
    QComboBox *_devise, *_mois, *_annee;
    QPushButton* _bouton;
};
}
