/*
 * Declares the two sheets for archived cards: the list, which reloads whenever its period or
 * search is applied, and the detail of one card. Their loads are coroutines, and the `demarre`
 * flags tell when a first one has ended.
 */
#pragma once
#include "components/feuille_bas.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zolt {

class MembresEpargneCarteScreen;

// One closed card's operations with their totals, and its PDF.
class OperationsCarteArchiveeSheet : public FeuilleBas {
    Q_OBJECT
public:
    OperationsCarteArchiveeSheet(MembresEpargneCarteScreen* ecran, QVariantMap carte);
    QCoro::Task<> charger();
    QStringList totaux() const;
    const Lignes& operations() const { return _operations; }
    bool demarre() const { return _demarre; }

private:
    // Becomes null by itself if the screen is destroyed, so it is tested before use.
    QPointer<MembresEpargneCarteScreen> _ecran;
    QVariantMap _carte;
    Lignes _operations;
    bool _demarre = false;
    // The widgets are created under the sheet's panel, and Qt deletes them with it; the sheet must
    // not.
    QWidget* _totaux;
    QListWidget* _liste;
    QLabel* _vide;
};

// The closed cards of the branch, searched and filtered by the day of their withdrawal, each
// printable as a PDF.
class ArchivesEpargneCarteSheet : public FeuilleBas {
    Q_OBJECT
public:
    explicit ArchivesEpargneCarteSheet(MembresEpargneCarteScreen* ecran);
    QCoro::Task<> charger();
    void setPeriode(std::optional<QPair<QDate, QDate>> periode);
    const Lignes& cartes() const { return _cartes; }
    bool chargement() const { return _chargement > 0; }
    bool demarre() const { return _demarre; }
    static int enCours() { return _enCours; }

private:
    void afficher();
    QCoro::Task<> choisirPeriode();
    QPointer<MembresEpargneCarteScreen> _ecran;
    // Both days are present or neither is; an empty value means all withdrawals.
    std::optional<QPair<QDate, QDate>> _periode;
    Lignes _cartes;
    // Loads of this sheet still running; more than one can overlap.
    int _chargement = 0;
    bool _demarre = false;
    // Shared by all the sheets of this type, and still counts a load whose sheet has been closed.
    static inline int _enCours = 0;
    QLabel* _titre;
    QLineEdit* _recherche;
    QPushButton *_boutonPeriode, *_effacer;
    QListWidget* _liste;
};
}
