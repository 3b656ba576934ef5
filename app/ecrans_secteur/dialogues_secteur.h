#pragma once
#include <QDate>
#include <QPair>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zolt {

// Opens the dialog and waits for its answer: true when it was accepted. The dialog is freed
// afterwards (later, so that nothing reading it meanwhile meets a dead object).
QCoro::Task<bool> attendreAcceptation(QDialog* d);

// A deletion's confirmation: the text, "Annuler" and a red "Supprimer"; true when confirmed.
// The dialog is named `nom`, its buttons "Annuler" and "Supprimer".
QCoro::Task<bool> confirmerSuppressionDialogue(QWidget* parent, QString nom, QString titre, QString texte);

// What a question shows; each name is the object name tests find it by.
struct Question {
    QString nom, titre;         // the dialog and its window title
    bool titreEnTete = false;   // the title again, in bold, over the text
    QString nomTexte, texte;
    QString non, nomNon;        // the refusal
    QString oui, nomOui;        // the action
    bool ouiRouge = true;       // the action in bold red
};
// Asks the question: the text over the refusal and the action, side by side at the bottom; true
// when the action closed it (closing it any other way is a refusal).
QCoro::Task<bool> poserQuestion(QWidget* parent, Question q);

// A dialog with its title in bold at the top; its layout is given back for the content.
QDialog* dialogueTitre(QWidget* parent, const QString& nom, const QString& titre, QVBoxLayout** contenu);
// "Annuler" (rejects) and a confirming button (accepts) at the bottom right; the confirming one
// is given back.
QPushButton* boutonsDialogue(QDialog* d, QVBoxLayout* contenu, const QString& oui, const QString& non = QStringLiteral("Annuler"));

// The date-range picker "Sélectionnez une période" from 1 January 2020 to the last day given,
// confirmed by "Valider"; the days in order, nothing when dismissed.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPlage(QWidget* parent, QDate debut, QDate fin, QDate dernier);

// A period picked in two calendars opening on the given days, between the bounds; nothing when
// cancelled. The end is never before the start.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriodeCalendriers(QWidget* parent, QDate debut, QDate fin, QDate premier,
                                                                          QDate dernier);

// A day picked in a French calendar between two days, opening on `depart`; nothing when the
// dialog is closed otherwise. The dialog is named `nom`, its calendar "calendrier", its buttons
// "annulerDate" and "validerDate" ("OK").
QCoro::Task<std::optional<QDate>> choisirDateCalendrier(QWidget* parent, QDate depart, QDate min, QDate max,
                                                        QString nom = QStringLiteral("DialogueDate"));
}
