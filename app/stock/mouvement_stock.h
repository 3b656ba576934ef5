#pragma once
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QFormLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zolt {

class EntreesScreen;
class FeuilleBas;

// The movement dialog of the stock screen: one entry, return, exit, loss, damage or (online)
// transfer of one product. Local movements are written with the stock engine in one
// transaction, then the branch's pending movements are uploaded.
class DialogueMouvementStock : public QWidget {
    Q_OBJECT
public:
    DialogueMouvementStock(EntreesScreen* ecran, FeuilleBas* feuille, QVariantMap produit);

    QCoro::Task<> enregistrer();
    bool enregistrement() const { return _enregistrement; }

    // The movement row as written (every kind but a transfer), from the dialog's input.
    struct Saisie {
        double qte = 0, qteGros = 0, qteDetail = 0;
        std::optional<double> pa, pv;   // none when the price typed does not read
    };
    Saisie lireSaisie() const;

private:
    void majVisibilite();
    void setEnregistrement(bool b);
    QCoro::Task<> choisirDateExpiration();
    QString typeUnite() const;
    QVariantMap construireLigne(const Saisie& s, const QString& op, const QString& succursale, double stockActuel) const;

    QPointer<EntreesScreen> _ecran;
    QPointer<FeuilleBas> _feuille;
    QVariantMap _produit;
    bool _enregistrement = false;

    QLineEdit* _pa;
    QLineEdit* _pv;
    QLineEdit* _qte;
    QComboBox* _operation;
    QFormLayout* _form;
    QComboBox* _provenance;
    QComboBox* _destination;
    QWidget* _aideSuccursale;
    QComboBox* _succursale;
    QPlainTextEdit* _motif;
    QComboBox* _fournisseur = nullptr;
    QComboBox* _type = nullptr;
    QLineEdit* _dateExpiration = nullptr;
    QLineEdit* _lot = nullptr;
    QLineEdit* _facture;
    QPushButton* _bouton;
};

// Opens the dialog over the stock screen for the product row it shows.
DialogueMouvementStock* ouvrirMouvementStock(EntreesScreen* ecran, const QVariantMap& produit);
}
