#pragma once
#include "services/nombres.h"
#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace zolt::personnel {

// The French name of a day of the week, Monday first ("Lundi" … "Dimanche").
QString jourSemaine(const QDate& jour);
const QStringList& joursSemaine();

// "HH:MM" (blanks around, seconds after, single-digit hours allowed) to minutes after midnight;
// nothing when there is no colon. A part that is not a whole number counts as 0.
std::optional<int> hm2min(const QString& texte);
// Minutes after midnight to "HH:MM"; a negative value counts as 0.
QString min2hm(int minutes);

// One weekday's service hours; both hours empty when the day is not worked or has no row.
struct Horaire {
    QString debut, fin;
    int tolere = 0;
};

// The rating of one event: the status code, the signed gap in minutes and, for an arrival, the
// time counted once the tolerance is taken off (never before midnight).
struct Note {
    QString statut;
    int ecart = 0;
    QString heureComptee;
};
Note noterArrivee(const Horaire& h, const QString& heureReelle);
Note noterDepart(const Horaire& h, const QString& heure);

// The label ("Retard 5 min", "À l'heure", "—", …) and colour of a stored status and its minutes.
QString libelleStatut(const QString& code, const QVariant& minutes);
QColor couleurStatut(const QString& code);

// A stored or received amount: numbers stay, a text is trimmed and its commas read as points,
// anything unreadable gives 0.
double versDouble(const QVariant& valeur);
// A salary or a bonus as typed, read by the one reader of typed amounts in the currency's cents:
// empty gives 0, spaces may group the thousands, a comma or a point marks the decimals; anything
// else is refused with its French reason.
nombres::Saisie montantSaisi(const QString& texte, const QString& devise = {});

// A new matricule: the clock's time in hundredths of a second, 12 digits.
QString nouveauMatricule();

// A value percent-encoded as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay.
QString composantUri(const QString& valeur);
// The day's check-in address that the attendance QR code holds: the server's own scheme and
// host, the merchant, the branch and the day, and the day's token when the server gave one.
QString adressePointage(const QString& urlServeur, const QString& idm, const QString& idSuc, const QDate& jour, const QString& jeton = {});

// The initials of a name: the first letters of its first two words, upper-cased; "?" when empty.
QString initiales(const QString& nom);
}
