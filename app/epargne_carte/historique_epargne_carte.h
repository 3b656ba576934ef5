/*
 * Keeps the state of a bottom sheet that lists savings-card operations between two days for a
 * members screen: the period's name and bounds, the loaded rows and the widgets. Accessors expose
 * that state read-only, while loading, deleting and picking a day are coroutines, so their work
 * may end after the call returns.
 */
#pragma once
#include "components/feuille_bas.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zolt {

class MembresEpargneCarteScreen;

// The branch's card-savings operations of a period, searched, and deleted by a user who may.
class HistoriqueEpargneCarteSheet : public FeuilleBas {
    Q_OBJECT
public:
    explicit HistoriqueEpargneCarteSheet(MembresEpargneCarteScreen* ecran);

    void choisirPeriode(const QString& periode);
    void setJours(const QDate& debut, const QDate& fin);
    QCoro::Task<> charger();
    QCoro::Task<> supprimer(QVariantMap ligne);

    // For readers and tests.
    QString periode() const { return _periode; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }
    const Lignes& lignes() const { return _lignes; }
    bool chargement() const { return _chargement > 0; }
    bool demarre() const { return _demarre; }
    static int enCours() { return _enCours; }

private:
    void afficher();
    QCoro::Task<> choisirJour(bool premier);
    // Becomes null when the screen is destroyed, so it can be tested after a wait.
    QPointer<MembresEpargneCarteScreen> _ecran;
    QString _periode = QStringLiteral("month");
    QDate _debut, _fin;
    Lignes _lignes;
    int _chargement = 0, _generation = 0;
    bool _demarre = false;
    // One count shared by all sheets, so it outlives any single one.
    static inline int _enCours = 0;
    QList<QPair<QString, QPushButton*>> _chips;
    QPushButton *_du, *_au;
    QLineEdit* _recherche;
    QProgressBar* _progres;
    QListWidget* _liste;
    QLabel* _vide;
};
}
