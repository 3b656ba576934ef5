#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <memory>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;
class QGridLayout;

namespace zolt {

class EcoleDataService;
class InscriptionEcoleService;
class SectionOptionClasseSelector;
namespace nombres {
struct Saisie;
}

// The end-of-year promotion wizard: load the learners of a class of the closing year, choose one
// decision and where they go, tick the learners and apply it, or undo a promotion made in error.
class PassageClasseScreen : public EcranModule {
    Q_OBJECT
public:
    explicit PassageClasseScreen(QWidget* parent = nullptr);
    ~PassageClasseScreen() override;

    QCoro::Task<> _charger();
    // Each checks the choices, then asks for confirmation before writing.
    QDialog* _appliquer();
    QDialog* _annuler();
    QString _resume(int n) const;
    QVariantList _lignesReinscription() const;

    void allerEtape(int etape);
    void choisirDecision(const QString& decision);
    void choisirAnneeDepart(const QString& annee);
    void choisirAnneeArrivee(const QString& annee);
    void choisirClasseDepart(const QString& section, const QString& option, const QString& classe);
    void choisirClasseArrivee(const QString& section, const QString& option, const QString& classe);

    // Tests.
    bool occupe() const { return _chargement || _occupe || _demarrage; }
    int etape() const { return _etape; }
    const Lignes& entrees() const { return _entrees; }
    QSet<QString> selection() const { return _selection; }
    QStringList nomsAnnees() const { return _nomsAnnees; }
    QString anneeDepart() const { return _anneeDepart; }
    QString anneeArrivee() const { return _anneeArrivee; }
    QString classeArrivee() const { return _classeArrivee; }

private:
    // The re-enrolment amount as typed, in its currency's cents.
    nombres::Saisie montantReinscription() const;
    QCoro::Task<> _init();
    QCoro::Task<> executer(bool annulation);
    bool _departOk() const { return !_entrees.isEmpty(); }
    bool _decisionOk() const;
    void _memoriserReinscription();
    void nouveauSelecteurArrivee();
    void remplirChipsFrais();
    void redessiner();
    // Rebuilds the list of learners (never from inside one of its own signals).
    void remplirListe();
    Lignes choisies() const;
    QDialog* confirmation(const QString& nom, const QString& titre, const QString& texte, const QString& non, const QString& oui,
                          bool annulation);

    std::unique_ptr<InscriptionEcoleService> _inscriptions;
    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    QStringList _nomsAnnees;
    Lignes _typesFrais, _entrees;
    QSet<QString> _selection;
    QString _anneeDepart, _sectionDepart, _optionDepart, _classeDepart;
    QString _decision = QStringLiteral("promu");
    QString _anneeArrivee, _sectionArrivee, _optionArrivee, _classeArrivee;
    int _etape = 0, _compteurArrivee = 0;
    bool _chargement = false, _occupe = false, _demarrage = true;

    QPushButton* _titresEtapes[3];
    QStackedWidget* _pages;
    QComboBox* _choixAnneeDepart;
    QPushButton* _charger_;
    QLabel* _charges;
    QLabel* _aideDecision;
    QRadioButton* _decisions[4];
    QWidget* _blocArrivee;
    QComboBox* _choixAnneeArrivee;
    QWidget* _blocClasseArrivee;
    QVBoxLayout* _zoneSelecteurArrivee;
    SectionOptionClasseSelector* _selecteurArrivee = nullptr;
    QLabel* _noteRedoublant;
    QCheckBox* _reinscription;
    QLabel* _noteReinscription;
    QWidget* _champsReinscription;
    QGridLayout* _chipsFrais;
    QLineEdit *_code, *_libelle, *_montant, *_devise;
    QLabel* _titreValidation;
    QLabel* _videValidation;
    QWidget* _blocValidation;
    QListWidget* _liste;
    QPushButton* _appliquerBouton;
    QPushButton* _annulerBouton;
    QPushButton* _precedent;
    QPushButton* _suivant;
    QWidget* _voile;
};
}
