#pragma once
#include "components/ecran_module.h"
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <memory>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zolt {

class EcoleDataService;
class InscriptionEcoleService;
class SectionOptionClasseSelector;

// The fee scale of a past school year typed as it was and written into that year's enrolments,
// of the whole year or of one class, replacing their scales or only filling the missing ones.
// Amounts already paid are never touched.
class BaremesFraisAnneeScreen : public EcranModule {
    Q_OBJECT
public:
    explicit BaremesFraisAnneeScreen(QWidget* parent = nullptr);
    ~BaremesFraisAnneeScreen() override;

    // One line of the scale being typed.
    struct LigneBareme {
        QCheckBox* inclus;
        QLineEdit *code, *libelle, *montant, *devise;
        QWidget* cadre;
    };

    QCoro::Task<> _chargerAnnee();
    // Asks for confirmation, then writes the scale.
    void _appliquer();
    void ajouterLigne(const QVariantMap& valeurs = {});
    void choisirAnnee(const QString& annee);
    void choisirClasse(const QString& classe);

    // The included lines with a code and an amount that reads as a number ("12,5" is 12.5), as
    // the stored scale writes them.
    QVariantList lignesValides() const;
    // The text of the confirmation for these counts and choices.
    static QString texteConfirmation(int lignes, const QString& cible, int inscriptions, int baremes, bool remplacer);

    // Tests.
    bool occupe() const { return _chargements > 0 || _application; }
    const QList<LigneBareme>& lignes() const { return _lignes; }
    QStringList annees() const { return _annees; }
    int nombreInscriptions() const { return _nbInscriptions; }
    int nombreBaremes() const { return _nbBaremes; }
    SectionOptionClasseSelector* selecteur() const { return _selecteur; }

private:
    QCoro::Task<> _init();
    QCoro::Task<> ecrire(QVariantList valides, bool remplacer);
    void retirerLigne(QWidget* cadre);
    void viderLignes();
    void redessiner();

    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    std::unique_ptr<InscriptionEcoleService> _inscriptions;
    QStringList _annees;
    QString _annee, _classe;
    QList<LigneBareme> _lignes;
    int _nbInscriptions = 0, _nbBaremes = 0, _chargements = 0;
    bool _application = false;

    QComboBox* _choixAnnee;
    SectionOptionClasseSelector* _selecteur;
    QLabel* _comptes;
    QCheckBox* _remplacer;
    QLabel* _sousTitreRemplacer;
    QVBoxLayout* _zoneLignes;
    QProgressBar* _progres;
    QPushButton* _appliquerBouton;
    QWidget* _voile;
};
}
