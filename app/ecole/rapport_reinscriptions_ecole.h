#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QListView;

namespace zolt {

class EcoleDataService;
class InscriptionEcoleService;
class SectionOptionClasseSelector;

// "Frais non payés": for one school year and one fee (optionally one class), each enrolled
// learner's amount due from his fee scale, the amount paid for that fee in that year and the
// balance, by default only those who still owe something; exported as an A4 PDF.
class RapportReinscriptionsScreen : public EcranModule {
    Q_OBJECT
public:
    explicit RapportReinscriptionsScreen(QWidget* parent = nullptr);
    ~RapportReinscriptionsScreen() override;

    QCoro::Task<> _rechercher();
    QCoro::Task<> _exporter();
    // The PDF of the results as they stand.
    QByteArray documentPdf() const;

    void choisirAnnee(const QString& annee);
    void choisirFrais(const QString& code);
    void choisirClasse(const QString& classe);

    // Tests.
    bool occupe() const { return _chargement || _recherche || _exports > 0; }
    const Lignes& resultats() const { return _resultats; }
    QString annee() const { return _annee; }
    QString frais() const { return _frais; }
    SectionOptionClasseSelector* selecteur() const { return _selecteur; }

private:
    QCoro::Task<> _init();
    void redessiner();

    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    std::unique_ptr<InscriptionEcoleService> _inscriptions;
    QStringList _annees;
    Lignes _typesFrais, _resultats;
    QString _annee, _frais, _classe;
    bool _chargement = false, _recherche = false, _cherche = false;
    int _exports = 0;

    QComboBox* _choixAnnee;
    QComboBox* _choixFrais;
    SectionOptionClasseSelector* _selecteur;
    QCheckBox* _soldes;
    QLabel* _sousTitreSoldes;
    QPushButton* _rechercherBouton;
    QProgressBar* _progres;
    QLabel* _compte;
    QLabel* _aucun;
    QStandardItemModel* _modele;
    QListView* _liste;
    QPushButton* _pdfBouton;
};
}
