#pragma once
#include "components/feuille_bas.h"
#include "services/montants_par_devise.h"
#include "transport/location_bus_service.h"
#include <QFrame>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStringListModel;
class QTimeEdit;
class QToolButton;

namespace zolt {

// A figure card of the bus-rental home: title, value (or "..." while it loads), subtitle.
class CarteBus : public QFrame {
    Q_OBJECT
public:
    CarteBus(const QString& titre, const QString& icone, const QColor& couleur, QWidget* parent = nullptr);
    void setValeur(const QString& valeur, const QString& sousTitre, bool chargement);
    QString titre() const;
    QString valeur() const;
    QString sousTitre() const;
    bool chargement() const { return _chargement; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel *_titre, *_valeur, *_sousTitre, *_attente;
    bool _chargement = true;
};

// The operation form of the new-operation sheet: a course or service for a client, possibly
// with a bus, recorded as unpaid revenue.
class EntreeFormBus : public QWidget {
    Q_OBJECT
public:
    EntreeFormBus(bool enLigne, std::function<void()> surEnregistre, QWidget* parent = nullptr);
    QCoro::Task<> _submit();
    QCoro::Task<> _showProductSelector();
    QCoro::Task<> _showBusSelector();
    void _showDeviseSelector();
    QCoro::Task<> _searchClients(QString texte);
    QCoro::Task<> _onClientSelected(QString nom);
    bool enregistrement() const { return _enregistrement; }
    QStringList suggestions() const;

    // Picks as the selectors make them (tests and the sheets' taps).
    void choisirCourse(const QVariantMap& course);
    void choisirBus(const QVariantMap& bus);
    void choisirDevise(const QString& devise);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* champ(const QString& libelle, const QString& indice, bool lectureSeule);
    QLabel* erreurSous(QLineEdit* champ);
    // Opens a sheet listing the rows; a tap hands the row to the pick.
    void feuilleChoix(const QString& titre, const QVariantList& lignes, const std::function<QString(const QVariantMap&)>& ligneTexte,
                      const std::function<void(const QVariantMap&)>& choix);

    transport::Contexte _contexte;
    std::function<void()> _surEnregistre;
    QLineEdit *_course, *_bus, *_client, *_clientIu, *_devise, *_montant;
    QDateEdit* _date;
    QTimeEdit* _heure;
    QMap<QLineEdit*, QLabel*> _erreurs;
    QStringListModel* _suggestions;
    QPushButton* _enregistrer;
    QVariantMap _courseChoisie, _busChoisi;
    bool _enregistrement = false;
};

// The home of the sector "LOCATION BUS AUX ENTREPRISES": five figure cards, the menu towards
// the shared registers, the invoices sheet and the new-operation sheet.
class DashboardBusScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBusScreen(QWidget* parent = nullptr);

    // Reloads every figure; completes when the five loads have ended.
    QCoro::Task<> _loadAllData();
    // A typed amount through the one reader of typed amounts; 0 when it refuses the text.
    static double _num(const QString& texte) { return locationbus::montantSaisi(texte).valeur; }
    static int colonnesPour(int largeur) { return largeur >= 900 ? 4 : largeur >= 600 ? 3 : 2; }

    void _showNewOperationSheet();
    void _showFacturesBottomSheet();
    void _showFluxDetailDialog();

    CarteBus* carte(const QString& titre) const;
    QStringList entreesMenu();
    QMenu* menu() const { return _menu; }
    QPushButton* boutonNouvelle() const { return _nouvelle; }
    int colonnes() const { return _colonnes; }
    const MontantsParDevise& entrees() const { return _entrees; }
    const MontantsParDevise& sorties() const { return _sorties; }
    const MontantsParDevise& soldes() const { return _solde; }
    const MontantsParDevise& impayesParDevise() const { return _impayes; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QCoro::Task<> chargerCompte(QString quoi, int* cible, bool* drapeau, QString prefixeErreur);
    QCoro::Task<> chargerRevenus(std::shared_ptr<bool> revenusFinis);
    QCoro::Task<> chargerDepenses(std::shared_ptr<bool> revenusFinis);
    void afficher();
    void placerCartes();
    void reconstruireMenu();
    void ouvrir(const QString& ecran);

    QString _idm, _idsuc, _role;
    int _services = 0, _bus = 0, _clients = 0;
    MontantsParDevise _entrees, _sorties, _solde, _impayes;
    bool _chServices = true, _chBus = true, _chClients = true, _chRevenus = true, _chDepenses = true;
    QLabel* _entreprise;
    QMenu* _menu;
    QGridLayout* _grille;
    QList<CarteBus*> _cartes;
    QPushButton* _nouvelle;
    QToolButton* _theme;
    int _colonnes = 0;
    // Completes the balance once the revenue load of the same reload has ended.
    std::function<void()> _apresRevenus;
};
}
