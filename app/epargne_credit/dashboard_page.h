#pragma once
#include "epargne_credit/dashboard_controller.h"
#include "tableau_de_bord/accueil_secteur.h"

#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace zolt {

// The home of the savings-and-credit sectors: four cards with today's figures of the branch,
// built once; each reload of the process-wide controller (every 3 s) changes only the figures
// that changed, so the cards keep the focus and a screen reader is not told of new cards.
class DashboardPage : public AccueilSecteur {
    Q_OBJECT
public:
    explicit DashboardPage(QWidget* parent = nullptr);
    DashboardController& controller;
    // Columns of the grid for a width: 2 under 600, 3 under 1000, 4 from 1000.
    static int colonnesPour(int largeur);

    // Runs the storage check; "Permission refusée" when it is not granted.
    QCoro::Task<> checkAndAccessStorage();
    // Downloads the logo of the preference `logo` into the "img" folder of the data folder.
    QCoro::Task<> checkAndDownloadLogo();
    // The menu's labels, as built for the controller's sector and role at this moment.
    QStringList entreesMenu();
    QMenu* menu() const { return _menu; }
    QPushButton* boutonTheme() const { return _theme; }
    // The action of a menu value.
    void _onMenu(const QString& valeur);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void redessiner();
    void reconstruireMenu();
    void appliquerTheme();
    QWidget* _buildCard(const QString& titre, const QString& icone, const QColor& couleur, const QString& ecran, const QString& contenu);
    QWidget* _buildCardWithDevises(const QColor& couleur, const QString& icone, const QString& ecran, const QString& titre, const MontantsDevises& m);
    // The card's lines per currency, made again only when their texts changed.
    void majDevises(QWidget* carte, const QString& titre, const QColor& couleur, const MontantsDevises& m);
    void placer();
    QStackedWidget* _pile;
    QWidget* _grille;
    QGridLayout* _disposition;
    QList<QWidget*> _cartes;
    int _colonnes = 0;
    QMenu* _menu;
    QPushButton* _theme;
};
}
