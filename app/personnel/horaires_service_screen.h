#pragma once
#include "components/ecran_module.h"
#include "personnel/presences_service.h"
#include <QMap>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace zolt {
class Interrupteur;

// The branch's weekly service hours and its one tolerance, which rate every arrival and
// departure. Nothing is written before "Enregistrer"; a saved week closes the screen.
class HorairesServiceScreen : public EcranModule {
    Q_OBJECT
public:
    explicit HorairesServiceScreen(QWidget* parent = nullptr);

    QCoro::Task<> _init();
    QCoro::Task<> _save();
    // The time choice of a day's "heure_debut" or "heure_fin".
    void _pickHeure(const QString& jour, const QString& cle);

    bool chargement() const { return _chargement; }
    bool enregistrementEnCours() const { return _enregistrement; }
    bool occupe() const { return _chargement || _enregistrement; }
    const personnel::SemaineService& semaine() const { return _semaine; }
    void setTolere(int minutes);

private:
    void construire();
    void rafraichir();

    personnel::ContextePersonnel _c;
    personnel::SemaineService _semaine;
    bool _chargement = true, _enregistrement = false;
    QProgressBar* _progres;
    QScrollArea* _defil;
    QLabel* _tolere;
    QToolButton *_moins, *_plus;
    QPushButton* _enregistrer;
    QMap<QString, QWidget*> _cartes;
};
}
