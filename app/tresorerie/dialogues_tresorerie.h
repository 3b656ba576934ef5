#pragma once
#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QToolButton;
class QWidget;

namespace zolt::tresorerie {

// A question with "Annuler" and a confirming button; true only when confirmed. The dialog's
// text label is named "texte".
QCoro::Task<bool> confirmer(QWidget* parent, QString nom, QString titre, QString texte, QString oui);
// A message with one "OK" button.
QCoro::Task<> informer(QWidget* parent, QString nom, QString titre, QString texte);

// The period dialog of a report: two read-only fields "Date de début" and "Date de fin", empty at
// first, each opening a calendar; "Valider" gives both days when both are set, "Annuler" nothing.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriode(QWidget* parent, QString titre);

// A list to pick from ("Annuler" closes it): the index tapped, nothing when dismissed. The entry
// `enAvant` stands out; each entry shows `iconeEnAvant` or `iconeAutres` when named.
QCoro::Task<std::optional<int>> choisirDansListe(QWidget* parent, QString nom, QString titre, QStringList textes, int enAvant = -1,
                                                 QString iconeEnAvant = {}, QString iconeAutres = {});

// The round "+" button that floats at the bottom right of a list screen (placerBoutonFlottant
// keeps it there).
QToolButton* boutonFlottant(QWidget* ecran, const QString& nom, const QString& libelle);
void placerBoutonFlottant(QWidget* ecran, QToolButton* bouton);

// A calendar from the first to the last day, opening on the day given; nothing when cancelled.
QCoro::Task<std::optional<QDate>> choisirJour(QWidget* parent, QDate jour, QDate premier, QDate dernier);
}
