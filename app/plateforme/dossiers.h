#pragma once
#include <QString>

namespace zolt {
// The program's folders. They follow XDG_DATA_HOME and XDG_CONFIG_HOME, so a test or a second
// profile only has to point those elsewhere.
class Dossiers {
public:
    static QString donnees();          // application data (support) folder
    static QString basesDeDonnees();   // where produits.db lives
    static QString configuration();    // where the preference file lives
    static QString norvanta();         // saved PDF reports
    static QString documents();
    static QString temporaire();
    // Makes the folder when missing and returns it.
    static QString assurer(const QString& dossier);
};
}
