/*
 * Declares a screen that draws from _categories, _admin and _chargement, which _charger refreshes
 * after waiting on the service.
 */
#pragma once
#include "components/ecran_module.h"
#include <QList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace zolt {

// The merchant's expense categories: an administrator adds and deletes them; others read.
class CategoriesDepensesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit CategoriesDepensesScreen(QWidget* parent = nullptr);
    bool chargement() const { return _chargement; }
    const QList<QVariantMap>& categories() const { return _categories; }

    QCoro::Task<> _charger();
    QCoro::Task<> _ajouter();
    QCoro::Task<> _supprimer(QString iu, QString libelle);

private:
    void _afficher();
    // Rows as the service gives them, read by libelle, type_defaut and iu; iu is empty for
    // defaults kept in memory.
    QList<QVariantMap> _categories;
    // True from the start, so the first drawing shows the wait page and not "Aucune catégorie.".
    bool _chargement = true;
    bool _admin = false;
    QStackedWidget* _pile = nullptr;
    QWidget* _saisie = nullptr;
    QLabel* _note = nullptr;
    QLineEdit* _champ = nullptr;
    QLabel* _compte = nullptr;
    QListWidget* _liste = nullptr;
    QPushButton* _supprimerBtn = nullptr;
};
}
