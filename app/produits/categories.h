/*
 * Declares a flat, read-only table model and the widget that shows it. The model's rows are handed
 * over as one list through remplacer, and ligne gives one of them back as a map. The widget keeps
 * a list of its own in _toutes beside the model's _lignes. Its operations that can suspend return
 * QCoro tasks, and the others run to their end before returning.
 */
#pragma once
#include "components/comment_ca_marche.h"
#include <QAbstractTableModel>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTableView;

namespace zolt {

// The merchant's live categories, filtered by the search; the last column is the card text of
// the narrow layout.
class ModeleCategories : public QAbstractTableModel {
    Q_OBJECT
public:
    // NbColonnes stays last so that its value is the column count: 0, 1 and 2 are real columns,
    // which makes it 3.
    enum Colonne { Categorie, Reference, Carte, NbColonnes };
    using QAbstractTableModel::QAbstractTableModel;
    // A valid parent is a cell, and cells have no children here; returning the size for it would
    // make the table look like a tree.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(_lignes.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : NbColonnes; }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void remplacer(const QList<QVariantMap>& l);
    // A row outside the list, such as the -1 of an invalid index, gives an empty map instead of an
    // assertion.
    QVariantMap ligne(int r) const { return _lignes.value(r); }
private:
    QList<QVariantMap> _lignes;
};

// The categories screen: the merchant's product families, added (and sent to the server at
// once), renamed and deactivated. It always works on this device's database.
class CategoriesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesScreen(QWidget* parent = nullptr);
    static constexpr int largeurTableau = 820;

    QCoro::Task<> _initializeDatabase();
    void checkAndCreateProduitsTable();
    void modifierTable();
    void supprimerUniqueCategorie();
    void fetchCategories();
    void _getProductCount();
    void _filterCategories();
    // The name is taken by value because a coroutine can resume after the caller's string is gone.
    QCoro::Task<> _ajouterCategorie(QString nom);
    QCoro::Task<> envoiCategories1(QString reference);
    void _modifierCategorie(qint64 id, const QString& nom);
    void _supprimerCategorie(qint64 id);
    static QString reference();
    FicheAide fiche() const;

    // Tests.
    int compte() const { return _compte; }
    bool demarre() const { return _demarre; }
    bool occupe() const { return _occupe; }
    ModeleCategories* modele() const { return _modele; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void redessiner();
    QCoro::Task<> dialogueAjout();
    QCoro::Task<> dialogueModification(QVariantMap ligne);
    QCoro::Task<> dialogueSuppression(QVariantMap ligne);
    QVariantMap ligneChoisie() const;

    QList<QVariantMap> _toutes;
    int _compte = 0;
    bool _charge = false;
    bool _demarre = false;
    bool _occupe = false;
    QString _erreur;
    ModeleCategories* _modele;
    QLabel* _sousTitre;
    QLineEdit* _recherche;
    QStackedWidget* _corps;
    QTableView* _table;
    QListView* _cartes;
    QWidget* _voile;
};
}
