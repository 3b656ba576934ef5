#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace zolt {

// The per-currency totals line of a child's fees: sums of due and paid, and their difference.
QStringList lignesTotauxParDevise(const QList<QVariantMap>& lignes);
// The discount line of a fee card ("Plein 120.00USD  •  Bourse"), empty without a discount.
QString ligneRemise(const QVariantMap& ligne);

// One child's page in the parents' space: fees of a school year per fee and currency,
// attendance over a date range, and the card with the matricule's QR code.
class ParentEnfantScreen : public QWidget {
    Q_OBJECT
public:
    ParentEnfantScreen(const QString& telephone, const QString& idm, const QString& ecole, const QVariantMap& enfant, QWidget* parent = nullptr);

    bool fraisEnCours() const { return _loadingFrais; }
    bool presencesEnCours() const { return _loadingPres; }
    QString erreurFrais() const { return _erreurFrais; }
    QString erreurPresences() const { return _erreurPres; }
    const QList<QVariantMap>& frais() const { return _frais; }
    const QList<QVariantMap>& presences() const { return _presences; }
    QStringList annees() const { return _annees; }
    QString annee() const { return _annee; }
    int joursPresents() const { return _jours; }
    int sortiesPrematurees() const { return _sorties; }
    QDate debut() const { return _debut; }
    QDateTime fin() const { return _fin; }
    QString nom() const { return _nom; }
    QString matricule() const { return _matricule; }

    QCoro::Task<> _loadSituation();
    QCoro::Task<> _loadPresences();
    QCoro::Task<> _choisirEtPayerFrais();
    void choisirAnnee(const QString& annee);
    // Sets the range and reloads the attendance (what a confirmed range picker does).
    void definirPeriode(const QDate& debut, const QDate& fin);
    void _pickRange();
    // Opens the payment sheet for one fee.
    void _payerFrais(const QString& code, const QString& libelle, const QString& devise, double montant);
    // Finishes a paid transaction that was left unrecorded; reloads the fees when it did.
    QCoro::Task<> reprendrePaiement();

private:
    void redessinerFrais();
    void redessinerPresences();
    QWidget* _fraisCard(const QVariantMap& ligne);
    QWidget* _presenceCard(const QVariantMap& ligne);
    QWidget* _carteTab();

    QString _telephone, _idm, _ecole;
    QVariantMap _enfant;
    QString _nom, _matricule;
    bool _loadingFrais = true;
    QString _erreurFrais;
    QList<QVariantMap> _frais;
    QStringList _annees;
    QString _annee;
    bool _loadingPres = true;
    QString _erreurPres;
    QList<QVariantMap> _presences;
    int _jours = 0, _sorties = 0;
    QDate _debut;
    QDateTime _fin;

    QTabWidget* _onglets;
    QStackedWidget* _pagesFrais;
    QLabel* _texteErreurFrais;
    QComboBox* _selecteurAnnee;
    QVBoxLayout* _cartesFrais;
    QLabel* _periode;
    QWidget* _stats;
    QLabel* _statJours;
    QLabel* _statSorties;
    QStackedWidget* _pagesPres;
    QLabel* _texteErreurPres;
    QVBoxLayout* _cartesPres;
};
}
