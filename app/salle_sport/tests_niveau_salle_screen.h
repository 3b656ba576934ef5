#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "salle_sport/abonnes_salle_service.h"
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

// The form of a new level test: the mark, the day, the coach (chosen among the branch's active
// coaches, or typed when it has none) and a remark.
class FeuilleTestNiveau : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleTestNiveau(QWidget* ecran, const QVariantList& coachs, const QString& nomUtilisateur);
    QLineEdit* moyenne() const { return _moyenne; }
    QDateEdit* date() const { return _date; }
    QComboBox* choixCoach() const { return _choixCoach; }
    QLineEdit* coachSaisi() const { return _coachSaisi; }
    QPlainTextEdit* observation() const { return _observation; }
    QPushButton* valider() const { return _valider; }

private:
    QLineEdit* _moyenne;
    QDateEdit* _date;
    QComboBox* _choixCoach = nullptr;
    QLineEdit* _coachSaisi = nullptr;
    QPlainTextEdit* _observation;
    QPushButton* _valider;
};

// The periodic level tests of coached members. Without a member: the branch's members in
// coaching, each opening its own view; with one: the evolution of their mark, the history and
// "Nouveau test".
class TestsNiveauSalleScreen : public EcranModule {
    Q_OBJECT
public:
    explicit TestsNiveauSalleScreen(const QVariantMap& abonne = {}, QWidget* parent = nullptr);

    bool _detail() const { return !_abonne.isEmpty(); }
    bool _online() const { return _c.enLigne; }
    QCoro::Task<> _loadCoachs();
    QCoro::Task<> _loadCoachsList();
    QCoro::Task<> _loadTests();
    FeuilleTestNiveau* _addTest();
    QCoro::Task<> _saveTest(QVariantMap test);

    const QVariantList& abonnesCoaching() const { return _abonnesCoaching; }
    const QVariantList& tests() const { return _tests; }
    const QVariantList& coachs() const { return _coachs; }
    bool chargement() const { return _chargement; }
    bool occupe() const { return _enCours > 0; }
    QWidget* graphique() const { return _graphique; }
    QPushButton* boutonNouveau() const { return _nouveau; }

private:
    QCoro::Task<> _init();
    void afficher();
    void afficherListe();
    void afficherDetail();
    QWidget* _evolutionCard(QWidget* parent);
    QWidget* _historyCard(QWidget* parent);
    void dire(const QString& m, const QColor& couleur);

    QVariantMap _abonne;
    salle::ContexteSalle _c;
    QString _nomUtilisateur;
    QVariantList _abonnesCoaching, _tests, _coachs;
    bool _chargement = false;
    int _enCours = 0;
    QStackedWidget* _pile;
    QWidget* _contenu;
    QVBoxLayout* _lignes;
    QWidget* _graphique = nullptr;
    QPushButton* _nouveau = nullptr;
};
}
