/*
 * Declares the attendance screen and the sheet that collects one manual check-in. The sheet hands
 * its input widgets to its caller through getters. The screen keeps the rows, the workers and the
 * period as members, and its loading, editing, exchange and report operations are coroutines
 * working on that common state.
 */
#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "personnel/presences_service.h"
#include <QDate>
#include <qcoro/qcorotask.h>

// Only pointers to these widgets appear below, so forward declarations are enough; code that calls
// methods on them needs the full Qt headers.
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;
class QToolButton;

namespace zolt {
class ListeAdaptative;

// The manual check-in sheet: a worker, arrival or departure, a day and a time.
class FeuillePointage : public FeuilleBas {
    Q_OBJECT
public:
    FeuillePointage(QWidget* ecran, const QVariantList& travailleurs);
    QComboBox* travailleur() const { return _travailleur; }
    QRadioButton* depart() const { return _depart; }
    QDateEdit* date() const { return _date; }
    QTimeEdit* heure() const { return _heure; }
    QPushButton* enregistrer() const { return _enregistrer; }

private:
    // These pointers have no default value, so the constructor must set each one before a getter
    // is used.
    QComboBox* _travailleur;
    QRadioButton *_arrivee, *_depart;
    QDateEdit* _date;
    QTimeEdit* _heure;
    QPushButton* _enregistrer;
};

// The workers' attendance of a period: list, manual check-in, deletion by an administrator,
// exchange with the server (online) and the period's PDF report.
class PresencesTravailleurScreen : public EcranModule {
    Q_OBJECT
public:
    explicit PresencesTravailleurScreen(const QString& idSuc = QString(), const QString& nomSuccursale = QString(), bool avecSuccursale = false,
                                        QWidget* parent = nullptr);

    QCoro::Task<> _loadPresences();
    QCoro::Task<> _loadTravailleurs();
    void setPeriode(const QDate& debut, const QDate& fin);
    FeuillePointage* _manualPointer();
    // Arguments are taken by value because a coroutine may suspend: its own copies outlive the
    // caller's variables, where a reference could dangle after the first co_await.
    QCoro::Task<> _doPointer(QVariantMap travailleur, QString type, QDate date, QString heure);
    QCoro::Task<> _deletePresence(QVariantMap ligne);
    QCoro::Task<> _sync(QString mode);
    QCoro::Task<> _rapportPdf();

    // A counter rather than a flag lets operations overlap: with two running, the end of one
    // leaves 1 and the screen is still busy.
    bool occupe() const { return _enCours > 0; }
    bool chargement() const { return _loading; }
    // Returns a reference to the member, so a reload shows through it; copy the list if it must
    // stay stable across a suspension.
    const QVariantList& presences() const { return _presences; }
    const QVariantList& travailleurs() const { return _travailleurs; }
    QString succursale() const { return _idSuc; }
    QString nomSuccursale() const { return _nomSuc; }
    ListeAdaptative* liste() const { return _liste; }
    QString dernierRapport() const { return _dernierRapport; }
    QPushButton* barrePeriode() const { return _periode; }

private:
    void afficher();
    void dire(const QString& m, const QColor& c = QColor());
    // Exact, case-sensitive comparison: "admin" or an empty role is not an administrator.
    bool estAdmin() const { return _role == QLatin1String("Admin"); }

    QString _idm, _idSuc, _nomSuc, _entreprise, _utilisateur, _role, _dernierRapport;
    bool _enLigne = false, _loading = true;
    int _enCours = 0;
    QDate _debut, _fin;
    QVariantList _presences, _travailleurs;
    QPushButton* _periode;
    QLabel *_vide, *_sousTitre;
    QProgressBar* _progres;
    QStackedWidget* _pile;
    ListeAdaptative* _liste;
};
}
