#pragma once
#include "services/sqlite_db.h"
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zolt {

class ApprenantsScreen;

// One line of a learner's fees for a school year: due (none for payments no scale line
// accounts for), paid and currency.
struct LigneDetailFrais {
    QString libelle;
    std::optional<double> totalAPayer;
    double totalPaye = 0;
    QString devise;
};

// The learner's fee lines of a year: his scale's lines worth showing with what was paid on each,
// then the payments of fees no line accounts for.
QCoro::Task<QList<LigneDetailFrais>> _getFraisDetails(QString annee, QString matricule);

// "Détails des frais": a learner's dues, payments and balances of the chosen school year, with
// one total per currency; "Générer" prints them.
class FeuilleDetailFrais : public QDialog {
    Q_OBJECT
public:
    struct Contexte {
        QStringList annees;
        QHash<QString, QVariantMap> inscriptions;   // by school year
        QHash<QString, QString> classes, sections, options;   // code -> name
    };
    FeuilleDetailFrais(ApprenantsScreen* ecran, QVariantMap apprenant, Contexte contexte, QString annee);

    QString anneeChoisie() const { return _annee; }
    void choisirAnnee(const QString& annee);
    bool chargement() const { return _chargement; }
    int chargements() const { return _chargements; }
    const QList<LigneDetailFrais>& lignesDetail() const { return _lignes; }
    // "-" for an empty value, else the name the table gives the code, else the value.
    static QString libelle(const QHash<QString, QString>& table, const QString& valeur);

private:
    QCoro::Task<> charger(QString annee);
    void redessinerInscription();
    void remplirTableau();

    QPointer<ApprenantsScreen> _ecran;
    QVariantMap _apprenant;
    Contexte _c;
    QString _annee;
    bool _chargement = false, _echec = false;
    int _chargements = 0;
    quint64 _generation = 0;
    QList<LigneDetailFrais> _lignes;
    QComboBox* _choixAnnee;
    QLabel* _inscription;
    QLabel* _vide;
    QProgressBar* _progres;
    QTableWidget* _tableau;
    QPushButton* _generer;
};
}
