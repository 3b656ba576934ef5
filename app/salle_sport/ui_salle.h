#pragma once
#include <QPointer>
#include <QDate>
#include <QPair>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zolt {
class ListeAdaptative;
}

namespace zolt::salle {
// A question answered "Annuler" or "Supprimer" (red); true for "Supprimer".
QCoro::Task<bool> confirmerSuppression(QWidget* parent, QString objet, QString titre, QString texte);
// A form's text field named (and read by screen readers) as its label.
QLineEdit* champFormulaire(QWidget* parent, const QString& nom);
// The forms' "Sexe" (Homme "M", Femme "F") and "Devise" (FC, USD, FCFA, EURO) choices.
QComboBox* choixSexe(QWidget* parent);
QComboBox* choixDevise(QWidget* parent);

// The list part of a register screen: a thin busy bar, then a page with the empty text and the
// table/cards list, added to the screen's body.
struct CadreListe {
    QProgressBar* progres = nullptr;
    QStackedWidget* pile = nullptr;
    QLabel* vide = nullptr;
    ListeAdaptative* liste = nullptr;
    // Shows the busy bar while loading and, with no row, the empty text (none while loading);
    // false when there is no row to fill.
    bool montrer(bool chargement, bool aucuneLigne, const QString& texteVide) const;
};
CadreListe cadreListe(QWidget* ecran, QVBoxLayout* corps, int largeurTable, const QString& nomVide, const QString& nomListe);

// Counts a running task of a screen for as long as it lives; forgets it when the screen is gone.
class TacheEnCours {
public:
    TacheEnCours(QObject* ecran, int* compteur);
    ~TacheEnCours();
    TacheEnCours(const TacheEnCours&) = delete;
    TacheEnCours& operator=(const TacheEnCours&) = delete;

private:
    QPointer<QObject> _ecran;
    int* _compteur;
};
}
