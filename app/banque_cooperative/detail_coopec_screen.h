#pragma once
#include "components/feuille_bas.h"
#include "services/sqlite_db.h"
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// One cooperative member's savings accounts, each with the member's deposits in its currency,
// and the "+" button that opens the deposit sheet.
class DetailCoopecScreen : public QWidget {
    Q_OBJECT
public:
    explicit DetailCoopecScreen(QVariantMap membre, QWidget* parent = nullptr);

    const QVariantMap membre;
    QCoro::Task<> _chargerComptes();
    double _totalDepots(const QString& tmp, const QString& devise) const;
    void _ouvrirFormulaireOperation();

    // For readers and tests: "compta|devise|total" per card.
    QStringList cartes() const;
    const Lignes& comptes() const { return _comptes; }
    bool chargement() const { return _chargement; }

private:
    QCoro::Task<> _initData();
    void afficher();

    QString _idm, _idsuc, _email;
    Lignes _comptes;
    QHash<QString, double> _totaux;
    bool _chargement = true;
    QVBoxLayout* _cartes;
    QLabel* _vide;
};

// The sheet in which a cashier records a cash deposit into one of the member's accounts.
class OperationFormSheet : public FeuilleBas {
    Q_OBJECT
public:
    OperationFormSheet(QWidget* ecran, QVariantMap membre, Lignes comptes, std::function<void()> recharger);

    QCoro::Task<> _choisirCompte();
    QCoro::Task<> _enregistrerOperation();
    void choisir(const QVariantMap& compte);
    bool enCours() const { return _enCours; }

    // Uploads started by recorded deposits that have not ended yet, in the whole program.
    static int envoisEnCours();

private:
    QPointer<QWidget> _ecran;
    QVariantMap _membre;
    Lignes _comptes;
    std::function<void()> _recharger;
    QVariantMap _compte;
    QPushButton* _boutonCompte;
    QLineEdit* _montant;
    QLabel* _erreurMontant;
    bool _enCours = false;
};
}
