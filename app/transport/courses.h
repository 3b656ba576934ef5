#pragma once
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include "transport/transport_service.h"
#include <QAbstractButton>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zolt {

// A seat of the grid: its icon, its label and its occupant; grey when free, green otherwise.
class TuileSiege : public QAbstractButton {
    Q_OBJECT
public:
    TuileSiege(const QVariantMap& siege, QWidget* parent = nullptr);
    bool libre() const;
    const QVariantMap& siege() const { return _siege; }
    QSize sizeHint() const override { return {150, 167}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QVariantMap _siege;
};

// The sale sheet of one seat: the passenger, the fare and the extra services.
class FeuilleVentePassager : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleVentePassager(QWidget* ecran, const QVariantMap& siege, const CourseEnCours& course, QVariantList services);
    // The fare typed, money of the trip's currency (0 accepted: a trip may carry no fare).
    nombres::Saisie montantSaisi() const;
    // The sum of the chosen services per currency, the fare's currency first.
    QMap<QString, double> totaux() const;
    double montantServices() const;   // the chosen services of the trip's currency
    QString texteTotal() const;
    QVariantList servicesChoisis() const;
    QPushButton* ajouter() const { return _ajouter; }
    const QVariantMap& siege() const { return _siege; }
    QLineEdit* champ(const QString& nom) const;
    QCheckBox* caseService(int rang) const { return _cases.value(rang); }

private:
    void redessiner();
    QVariantMap _siege;
    CourseEnCours _course;
    QVariantList _services;
    QSet<QString> _choisis;
    QList<QCheckBox*> _cases;
    QLineEdit *_nom, *_telephone, *_adresse, *_montant;
    QLabel* _total = nullptr;
    QPushButton* _ajouter;
};

// The page of the trip in progress: the branch's seats, their sale as tickets and the closing.
class CoursesPage : public QWidget {
    Q_OBJECT
public:
    explicit CoursesPage(QWidget* parent = nullptr);

    QCoro::Task<> _loadInfos();
    QCoro::Task<> _loadEngins();
    void _filterEngins(const QString& texte);
    void _startSearch();
    void _cancelSearch();
    QCoro::Task<FeuilleVentePassager*> _showPassengerForm(QVariantMap siege);
    QCoro::Task<> _cloturerCourse();
    // The closing with the return kilometres already asked.
    QCoro::Task<bool> cloturerAvec(QString kilometre);

    bool chargement() const { return _chargement; }
    const QVariantList& siegesAffiches() const { return _affiches; }
    QList<TuileSiege*> tuiles() const;
    void retourAccueil();

private:
    QCoro::Task<> vendre(QPointer<FeuilleVentePassager> feuille);
    void dessinerGrille();
    void placerTuiles();
    void resizeEvent(QResizeEvent* e) override;

    transport::Contexte _contexte;
    bool _chargement = true, _recherche = false, _vente = false;
    QVariantList _tous, _affiches;
    QLabel* _titre;
    QLineEdit* _champRecherche;
    QToolButton *_boutonRecherche, *_boutonFermer, *_menuBtn;
    QStackedWidget* _corps;
    QWidget* _grilleWidget;
    QGridLayout* _grille;
    QList<TuileSiege*> _tuiles;
    QLabel* _vide;
    QPushButton* _cloturer;
    int _colonnes = 0;
};
}
