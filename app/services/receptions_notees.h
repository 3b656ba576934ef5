#pragma once
#include <QHash>
#include <QSet>
#include <QString>

namespace zolt {

// Where the program writes rows it received from the server. Each receiving write (`insertRecu`,
// `updateRecu`, a merge through `FusionLignes` or `EcritureDirecte`) names the source file that
// asked for it, which its call takes by default. Nothing is kept unless a reading is open: the
// census of the receiving roads opens one around each road, and so finds the code that wrote what
// the server sent.
class ReceptionsNotees {
public:
    static void noter(const char* fichier, const QString& table);
    // Starts keeping; `arreter` gives each file (its path from `app/`) with the tables it wrote
    // received rows into since, and stops.
    static void commencer();
    static QHash<QString, QSet<QString>> arreter();
    // The path from `app/` of a source file as the compiler names it.
    static QString cheminDansApp(const char* fichier);
};
}
