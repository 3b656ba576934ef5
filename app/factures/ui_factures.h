#pragma once
#include <QByteArray>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace zolt {

class BarreEcran;

// Shared pieces of the receipt, reprint and history screens.

// Puts the bar's title over a smaller grey line (returned), both centred when asked.
QLabel* titreSurDeuxLignes(BarreEcran* barre, const QString& sousTitre, bool centre);
// A back arrow at the far left of the bar, on the bar's own colour.
QToolButton* flecheRetour(BarreEcran* barre, const QString& bulle, const QString& nomObjet);
// A busy indicator centred over the whole screen, hidden at first.
QWidget* voileOccupe(QWidget* ecran, const QString& nomAccessible);
// Shows or hides it over the screen's whole area.
void montrerVoile(QWidget* voile, bool visible);
// A file name that stays in its folder whatever the invoice number holds.
QString nomFichierSur(QString nom);
// Writes the bytes atomically; throws with a French message.
void ecrireFichier(const QString& chemin, const QByteArray& octets);
}
