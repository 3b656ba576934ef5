#pragma once
#include "ecrans_secteur/accueil_secteur.h"
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QProgressBar;
class QVBoxLayout;

namespace zolt {

// The card-savings home: the branch's figures, the savings held per currency, a notice for a
// restricted view, the quick actions and the menu to the sector's and the shared screens.
class DashboardEpargneCarteScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardEpargneCarteScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadAll();
    void _go(const QString& ecran);
    void _onMenu(const QString& valeur);
    QCoro::Task<> _checkAndDownloadLogo();
    bool _isAdmin() const;

    // For readers and tests.
    QStringList entreesMenu() const;
    QStringList chiffres() const;
    QStringList lignesEpargne() const;
    bool chargement() const { return _chargement > 0; }
    bool demarre() const { return _demarre; }
    int colonnesGrille() const { return _grille.colonnes; }
    int travaux() const { return _travaux; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    void reconstruireMenu();

    QString _role, _nom, _succursale;
    int _membres = 0, _cartes = 0, _actives = 0;
    QVariantList _epargne;
    int _chargement = 0, _travaux = 0;
    bool _demarre = false;
    QLabel *_titre, *_nomUtilisateur, *_mention;
    QWidget* _notice;
    QList<QLabel*> _valeurs;
    accueil::GrilleCartes _grille;
    QVBoxLayout* _lignes;
    QPushButton* _depenses;
    QProgressBar* _progres;
    QMenu* _menu;
};
}
