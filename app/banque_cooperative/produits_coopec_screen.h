#pragma once
#include "services/sqlite_db.h"
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace zolt {

// A product catalogue of the cooperative (savings or credit): the merchant's live products whose
// name matches the search, newest first. Its return replaces it with a new home.
class ProduitsCoopecScreen : public QWidget {
    Q_OBJECT
public:
    ProduitsCoopecScreen(const QString& nomClasse, const QString& titre, const QString& table, QWidget* parent = nullptr);

    QCoro::Task<> _initDatabase();
    QCoro::Task<> _loadIdm();
    QCoro::Task<> _refreshProduits();

    // For readers and tests.
    const Lignes& produits() const { return _produits; }
    QString idm() const { return _idm; }
    bool chargement() const { return _chargement; }

protected:
    void keyPressEvent(class QKeyEvent* e) override;

private:
    void afficher();
    const QString _table;
    QString _idm, _recherche;
    Lignes _produits;
    bool _chargement = false;
    QLineEdit* _champRecherche;
    QStackedWidget* _pile;
    QListWidget* _liste;
};

class ProduitEpargneCoopecScreen : public ProduitsCoopecScreen {
    Q_OBJECT
public:
    explicit ProduitEpargneCoopecScreen(QWidget* parent = nullptr);
};

class ProduitCreditCoopecScreen : public ProduitsCoopecScreen {
    Q_OBJECT
public:
    explicit ProduitCreditCoopecScreen(QWidget* parent = nullptr);
};
}
