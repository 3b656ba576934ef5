#pragma once
#include "services/nombres.h"
#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace zolt::hopital {

// A modal form of the hospital screens: its fields one under the other, then "Annuler" and the
// confirming button. The confirming button does not close it: the screen decides.
class FormulaireHopital : public QDialog {
    Q_OBJECT
public:
    FormulaireHopital(QWidget* ecran, const QString& titre, const QString& nom, const QString& confirmer = QStringLiteral("Enregistrer"));
    QLineEdit* ligne(const QString& libelle, const QString& nom, const QString& texte = {});
    QComboBox* choix(const QString& libelle, const QString& nom, const QStringList& valeurs, const QString& courant = {});
    // A field that is not typed: a tap on its button opens a picker that fills it.
    QLineEdit* champChoisi(const QString& libelle, const QString& nom, QPushButton** bouton);
    QPushButton* confirmer() const { return _confirmer; }
    QPushButton* annuler() const { return _annuler; }
    // Disables the buttons while a save runs, so a double press acts once.
    void occupe(bool oui);
    // A field of money (the merchant's currency) or a count read by the one reader of typed
    // amounts: its value, or nothing once the field's label and the reason show in red over the
    // dialog, which stays open with the text as typed.
    std::optional<double> montant(const QLineEdit* champ, const nombres::ReglesSaisie& regles = {});
    std::optional<int> entier(const QLineEdit* champ, double maximum);

private:
    QFormLayout* _champs;
    QPushButton* _confirmer;
    QPushButton* _annuler;
};

// Opens the dialog and waits for the first press of its confirming button (true) or for its
// closing (false); the dialog stays open after a confirmation.
QCoro::Task<bool> attendreConfirmation(FormulaireHopital* f);

// A calendar between the two days, starting on `depart`; nullopt when cancelled.
QCoro::Task<std::optional<QDate>> choisirDate(QWidget* ecran, QDate min, QDate max, QDate depart);

// The question with "Annuler" and the action; true when confirmed.
QCoro::Task<bool> confirmer(QWidget* ecran, QString titre, QString texte, QString action, QString nom);

// A bottom sheet listing entries under its title; the index chosen, or -1 when closed.
QCoro::Task<int> choisirDansListe(QWidget* ecran, QString titre, QStringList entrees, QString nom);
}
