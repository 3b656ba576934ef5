#pragma once
#include "components/ecran_module.h"
#include <QDate>
#include <QList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zolt {

// One fixed asset of the register, depreciated on a straight line by whole calendar years.
struct Immobilisation {
    qint64 id = 0;
    QString nomBien, categorie, dateAcquisition;
    int dureeAmortissement = 0;
    double valeurAcquisition = 0, valeurResiduelle = 0, amortissementAnnuel = 0;

    static Immobilisation fromMap(const QVariantMap& ligne);
    // The book value in the year given: the residual value once the period has run out.
    double calculValeurComptable(int anneeCourante) const;

    static const QStringList& categories();
    // The checks of a new asset: the French refusal, or nothing when it may be recorded.
    // The value is money to the cent (empty is 0), the period a whole number of years up to 100.
    static std::optional<QString> refus(const QString& date, const QString& duree, const QString& valeur = QString());
};

// The branch's fixed assets, local only (not synchronised): their book values and total, a
// search, an add form and deletion.
class ImmobilisationPage : public EcranModule {
    Q_OBJECT
public:
    explicit ImmobilisationPage(QWidget* parent = nullptr);
    const QList<Immobilisation>& immobilisations() const { return _immobilisations; }
    const QList<Immobilisation>& filteredImmobilisations() const { return _filtrees; }
    double totalValeurImmobilisations() const { return _total; }
    bool chargement() const { return _chargement; }

    static void checkAndCreateProduitsTable();
    QCoro::Task<> _loadImmobilisations();
    void _filterImmobilisations(const QString& texte);
    // Records an asset; false (with the refusal shown) when the date or the period do not read.
    QCoro::Task<bool> _saveImmobilisation(QString nom, QString categorie, QString date, QString duree, QString valeur);
    QCoro::Task<> _showImmobilisationForm();
    QCoro::Task<> _confirmDelete(qint64 id);

private:
    void _afficher();
    QList<Immobilisation> _immobilisations, _filtrees;
    double _total = 0;
    bool _chargement = true;
    QLabel* _sousTitre = nullptr;
    QLineEdit* _recherche = nullptr;
    QListWidget* _liste = nullptr;
    QPushButton* _supprimer = nullptr;
    QToolButton* _ajouter = nullptr;
    void resizeEvent(QResizeEvent* e) override;
};
}
