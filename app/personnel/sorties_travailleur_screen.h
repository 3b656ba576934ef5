/*
 * Lays out a screen whose longer operations are QCoro coroutines, and the bottom sheet that takes
 * its input. The sheet hands out its widgets through getters, so the entries are read straight
 * from them. The screen keeps the period and the loaded lists as its own state. A sheet of the
 * kind _openForm returns is what _saveSortie takes, while exits already listed reach _cloturer and
 * _deleteSortie as maps.
 */
#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "personnel/presences_service.h"
#include <QDate>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimeEdit;

namespace zolt {
class ListeAdaptative;

// The new-exit form: a worker, a reason with the known ones suggested, a day, the time out and
// an optional time back.
class FeuilleSortie : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleSortie(QWidget* ecran, const QVariantList& travailleurs, const QStringList& motifs);
    QComboBox* travailleur() const { return _travailleur; }
    QLineEdit* motif() const { return _motif; }
    QDateEdit* date() const { return _date; }
    QTimeEdit* sortie() const { return _sortie; }
    QTimeEdit* retour() const { return _retour; }
    QPushButton* avecRetour() const { return _avecRetour; }
    QPushButton* enregistrer() const { return _enregistrer; }
    // A QTimeEdit always holds some time, so the value in retour() cannot say whether a time back
    // was wanted; this flag does.
    bool retourChoisi() const { return _retourChoisi; }
    void enregistrement(bool oui);

private:
    QComboBox* _travailleur;
    QLineEdit* _motif;
    QDateEdit* _date;
    QTimeEdit *_sortie, *_retour;
    QPushButton *_avecRetour, *_enregistrer;
    bool _retourChoisi = false;
};

// Exits of the workers during service: the period's list, new exits, returns, deletion by an
// administrator and the period's PDF report; locally or through the server.
class SortiesTravailleurScreen : public EcranModule {
    Q_OBJECT
public:
    SortiesTravailleurScreen(const QString& idSuc, const QString& libelle, bool avecSuccursale = true, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    FeuilleSortie* _openForm();
    // The QPointer turns null if the sheet is destroyed while the coroutine is suspended, so test
    // it again after a co_await before using it.
    QCoro::Task<> _saveSortie(QPointer<FeuilleSortie> feuille);
    // Taken by value because a coroutine keeps its parameters in its own frame: references could
    // dangle once the caller has moved on.
    QCoro::Task<> _cloturer(QVariantMap sortie, QString heure);
    QCoro::Task<> _deleteSortie(QVariantMap sortie);
    QCoro::Task<> _openReport();
    void setPeriode(const QDate& debut, const QDate& fin);

    // A count lets operations overlap: with two running, the end of one leaves 1 and the screen
    // still busy.
    bool occupe() const { return _enCours > 0; }
    const QVariantList& sorties() const { return _sorties; }
    const QStringList& motifs() const { return _motifs; }
    ListeAdaptative* liste() const { return _liste; }
    QString dernierRapport() const { return _dernierRapport; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }

private:
    QCoro::Task<> _init();
    QCoro::Task<> _loadMotifs();
    QCoro::Task<> _loadTravailleurs();
    QCoro::Task<QVariantMap> _post(QString action, ChampsFormulaire champs, std::chrono::milliseconds delai = std::chrono::seconds(20));
    void afficher();
    void dire(const QString& m, const QColor& c);

    QString _idm, _idSuc, _libelle, _role, _dernierRapport;
    bool _enLigne = false, _loading = false;
    int _enCours = 0;
    QDate _debut, _fin;
    QVariantList _sorties, _travailleurs;
    QStringList _motifs;
    QPushButton *_du, *_au, *_nouvelle;
    QProgressBar* _progres;
    QStackedWidget* _pile;
    QLabel* _vide;
    ListeAdaptative* _liste;
};
}
