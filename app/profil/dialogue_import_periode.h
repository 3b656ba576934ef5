#pragma once
#include "services/dashboard_import_service.h"
#include <QDateTime>
#include <QDialog>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zolt {

// The blocking dialog that runs an import's steps in front of the user: the bar, the count, the
// step under way, then each step's outcome; a failed step can be run again once the run is
// over. Only its own button closes it ("Annuler" while running, "Fermer" after).
class ImportProgressDialog : public QDialog {
    Q_OBJECT
public:
    struct Etat {
        int courant = 0;
        bool termine = false;
        bool echecs = false;
        bool annule = false;
        std::optional<int> relance;
        std::vector<ResultatEtape> resultats;
    };

    ImportProgressDialog(std::vector<EtapeImport> etapes, ContexteImport contexte, QWidget* parent);
    const Etat& etat() const { return _etat; }
    // True once the run has ended with every step successful.
    bool reussi() const { return _etat.termine && !_etat.annule && !_etat.echecs; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QCoro::Task<> _runSteps();
    QCoro::Task<> _relancerEtape(int index);
    void annuler();
    void redessiner();
    QWidget* ligneResultat(int index);

    std::vector<EtapeImport> _etapes;
    ContexteImport _contexte;
    Etat _etat;
    bool _lance = false;
    QLabel* _marque;
    QProgressBar* _rouage;
    QLabel* _titre;
    QProgressBar* _barre;
    QLabel* _compte;
    QLabel* _enCours;
    QWidget* _liste;
    QVBoxLayout* _lignes;
    QLabel* _note;
    QPushButton* _bouton;
};

// Imports the merchant's data of the period for the sector inside that dialog, over the screen.
// Ends once the dialog is closed: true when every step was imported.
QCoro::Task<bool> importAll(QWidget* contexte, QDateTime debut, QDateTime fin, QString secteur);
}
