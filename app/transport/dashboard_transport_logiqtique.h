#pragma once
#include "components/feuille_bas.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "transport/transport_service.h"
#include <QAbstractButton>
#include <QFrame>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace zolt {

// A counter of the transport home: its title and its total, or an ellipsis while it loads.
class CarteCompteurTransport : public QAbstractButton {
    Q_OBJECT
public:
    CarteCompteurTransport(const QString& titre, const QString& icone, const QColor& couleur, QWidget* parent = nullptr);
    void setValeur(int total, bool chargement);
    QString valeurAffichee() const;
    QString titre() const { return _titre; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString _titre, _icone;
    QColor _couleur;
    int _total = 0;
    bool _chargement = true;
};

// A finance card of the home: a frame laid out by its lines that answers a click or a key.
class CarteFinanceTransport : public QFrame {
    Q_OBJECT
public:
    explicit CarteFinanceTransport(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The trip opening sheet: destination and fare, driver, optional bus and start kilometres.
class FeuilleNouvelleCourse : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleNouvelleCourse(QWidget* ecran, QVariantList destinations, QVariantList chauffeurs, QVariantList bus);
    // The checked form, or the French message of the first fault.
    std::optional<transport::Ouverture> verifier(QString* message) const;
    static QString libelleBus(const QVariantMap& b);
    QPushButton* commencer() const { return _commencer; }

private:
    QVariantList _destinations, _chauffeurs, _bus;
    QComboBox *_destination, *_chauffeur, *_vehicule = nullptr;
    QLineEdit *_montant, *_km;
    QLabel* _devise;
    QPushButton* _commencer;
};

// The home of the transport sector: four counters, the trip button, the day's money per
// currency and the menu of the transport and shared screens.
class TransportLogistiqueDashboard : public QWidget {
    Q_OBJECT
public:
    explicit TransportLogistiqueDashboard(QWidget* parent = nullptr);

    QCoro::Task<> _loadDashboardData();
    void _checkActiveCourse();
    QCoro::Task<> checkAndDownloadLogo();
    QCoro::Task<> _onCourseButtonPressed();
    QCoro::Task<> _showCreateCourseSheet();
    void _onCardTap(const QString& nom);
    static QString _formatCurrency(double montant, const QString& devise) { return transport::formatMontant(montant, devise); }
    static int colonnesPour(int largeur);

    bool courseEnCours() const { return _courseEnCours; }
    const transport::Stats& stats() const { return _stats; }
    QMenu* menu() const { return _menu; }
    QStringList entreesMenu();
    QPushButton* boutonCourse() const { return _boutonCourse; }
    const QList<CarteCompteurTransport*>& compteurs() const { return _compteurs; }
    // The lines of a finance card ("USD|$ 0,00"), for readers and tests.
    QStringList lignesFinance(const QString& carte) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void reconstruireMenu();
    void _onMenu(const QString& valeur);
    void ouvrir(const QString& ecran, const QVariantMap& args = {});
    void remplacerPar(const QString& ecran);
    void afficherStats();

    QString _role;
    bool _courseEnCours = false;
    bool _chargement = true;
    transport::Stats _stats;
    QLabel* _entreprise;
    QMenu* _menu;
    accueil::GrilleCartes _grille;
    QList<CarteCompteurTransport*> _compteurs;
    QPushButton* _boutonCourse;
    QMap<QString, QVBoxLayout*> _finances;
    QMap<QString, QLabel*> _attentes;
    QPushButton* _theme;
};
}
