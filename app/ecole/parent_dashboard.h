#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zolt {

// The children of one school, in the server's order.
struct GroupeEcole {
    QString ecole;
    QList<QVariantMap> enfants;
};

// One currency card of the fees: its code and the lines of that currency, in order.
struct CarteDevise {
    QString devise;
    QList<QVariantMap> lignes;
    double du() const;
    double paye() const;
};

// Groups fee lines by currency, in the order in which the currencies first occur.
QList<CarteDevise> parDevise(const QList<QVariantMap>& lignes);
// A line's balance: `solde` when given, else `du` − `paye`; settled at 0.0001 or less.
double soldeLigne(const QVariantMap& ligne);
bool ligneReglee(const QVariantMap& ligne);

// The home of a signed-in parent: the children grouped by school, the fees per school year
// and currency of the current school, the way to the child page, communiqués, profile,
// notifications and sign-out.
class ParentDashboard : public QWidget {
    Q_OBJECT
public:
    explicit ParentDashboard(const QString& telephone, QWidget* parent = nullptr);
    QString telephone() const { return _telephone; }

    bool loading() const { return _loading; }
    bool loadingSitu() const { return _loadingSitu; }
    QString message() const { return _message; }
    QString nomTuteur() const { return _nomTuteur; }
    QString idm() const { return _idm; }
    QString annee() const { return _annee; }
    QStringList annees() const { return _annees; }
    const QList<QVariantMap>& situation() const { return _situation; }
    QStringList idsEcoles() const { return _ordre; }
    QString nomEcoleCourante() const;

    QCoro::Task<> _load();
    QCoro::Task<> _loadSituation();
    void _selectEcole();
    void choisirEcole(const QString& idm);
    void choisirAnnee(const QString& annee);
    QCoro::Task<> _logout();
    // Finishes a paid transaction that was left unrecorded; reloads the fees when it did.
    QCoro::Task<> reprendrePaiement();

private:
    void redessiner();
    void redessinerSituation();
    QWidget* _enfantTile(const QVariantMap& enfant, int rang);
    QWidget* _deviseGroup(const CarteDevise& carte);
    QWidget* _miniStat(const QString& libelle, const QString& devise, const QColor& couleur, double montant, QWidget* parent);
    QWidget* _actionCard(const QColor& couleur, const QString& signe, const QString& sousTitre, const QString& titre);
    void ouvrirProfil();

    QString _telephone;
    bool _loading = true;
    QString _message;
    QString _nomTuteur;
    QHash<QString, GroupeEcole> _ecoles;
    QStringList _ordre;   // school keys in the order of first sight
    QString _idm;
    QList<QVariantMap> _situation;
    bool _loadingSitu = false;
    QString _annee;
    QStringList _annees;

    QLabel* _titre;
    QLabel* _sousTitre;
    QToolButton* _changerEcole;
    QStackedWidget* _pages;
    QLabel* _texteMessage;
    QVBoxLayout* _listeEnfants;
    QLabel* _enteteEnfants;
    QProgressBar* _ringSitu;
    QComboBox* _selecteurAnnee;
    QVBoxLayout* _cartesSituation;
};
}
