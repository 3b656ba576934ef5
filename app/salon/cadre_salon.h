#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zolt::salon {

// The frame the salon's registers share: the bar (back arrow home, the title over the branch
// name, the menu), the search field, then a busy page, the "nothing found" text or the list,
// with the actions on the chosen row under it and the add button.
struct CadreSalon {
    QLabel* succursale = nullptr;
    QLineEdit* recherche = nullptr;
    QStackedWidget* pages = nullptr;
    QLabel* aucun = nullptr;
    QTableView* vue = nullptr;
    QStandardItemModel* modele = nullptr;
    QToolButton* menu = nullptr;
    QPushButton* ajouter = nullptr;
    QPushButton* modifier = nullptr;
    QPushButton* supprimer = nullptr;

    // Busy (an exchange runs), or the rows given (empty shows the "nothing" text).
    void afficher(bool occupe, const QList<QStringList>& lignes) const;
    // The row chosen in the list, -1 when none.
    int ligneChoisie() const;
};

struct OptionsCadreSalon {
    QString nom;            // object name of the screen's parts
    QString titre;
    QString indication;     // of the search field
    QString aucun;          // "nothing found"
    QStringList colonnes;
    QList<QPair<QString, std::function<void()>>> menu;   // entries of the bar's menu
};

CadreSalon cadreSalon(QWidget* ecran, const OptionsCadreSalon& o, const std::function<void(int ligne)>& modifier,
                      const std::function<void(int ligne)>& supprimer, const std::function<void()>& ajouter);

// The branch name under the title: the preference nomsuccursale, "Succursale" when missing.
QString nomSuccursaleSalon();

// A table's rows as JSON for an export: every column under its name, numbers as numbers and
// missing values as null.
QString lignesEnJson(const QList<QVariantMap>& lignes);
}
