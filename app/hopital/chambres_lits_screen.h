#pragma once
#include "hopital/registre_hopital.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLineEdit;

namespace zolt {

// The branch's rooms with their category, daily rate and how many patients each holds against
// its bed limit; a room leads to the grid of its beds.
class ChambreHopitalScreen : public hopital::RegistreHopital {
    Q_OBJECT
public:
    explicit ChambreHopitalScreen(QWidget* parent = nullptr);
    const Lignes& chambres() const { return _chambres; }
    // Patients hospitalised per room code, for the branch, in one grouped read.
    static QHash<QString, int> occupation();

protected:
    void recharger() override;

private:
    QCoro::Task<> ajouter();
    QCoro::Task<> modifier(QVariantMap c);
    QCoro::Task<> supprimer(QVariantMap c);
    void ouvrirLits(const QVariantMap& c);
    Lignes _chambres;
};

// The branch's beds; a bed is created in a room up to the room's limit.
class LitScreen : public hopital::RegistreHopital {
    Q_OBJECT
public:
    explicit LitScreen(QWidget* parent = nullptr);
    const Lignes& lits() const { return _lits; }

protected:
    void recharger() override;

private:
    QCoro::Task<> ajouter();
    QCoro::Task<> modifier(QVariantMap l);
    QCoro::Task<> supprimer(QVariantMap l);
    Lignes _lits;
};

// The beds of one room as a grid of tiles with their occupants; an occupied bed opens the
// treatment screen, and the grid is read again when that screen closes.
class DetailLit : public QWidget {
    Q_OBJECT
public:
    DetailLit(const QString& description, double tarif, const QString& code, QWidget* parent = nullptr);
    // Columns of the grid for the width available.
    static int colonnesPour(int largeur);
    const Lignes& litsAffiches() const { return _affiches; }
    void recharger();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void filtrer();
    void afficher();
    void ouvrir(const QVariantMap& lit);
    QString _description;
    double _tarif;
    QString _code;
    QLineEdit* _recherche;
    QWidget* _grille;
    QGridLayout* _disposition;
    Lignes _tous;
    Lignes _affiches;
    int _colonnes = 0;
};
}
