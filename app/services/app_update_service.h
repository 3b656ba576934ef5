#pragma once
#include <QStringList>

namespace zolt {

// The self-update's entry: started once with the program's arguments, which it keeps as given.
class AppUpdateService {
public:
    static AppUpdateService& instance();
    void demarrer(const QStringList& arguments);
    const QStringList& arguments() const { return _arguments; }
    bool estDemarre() const { return _demarre; }
    // An update link on the command line asks for a check: scheme zolt: and the word "maj".
    static bool demandeVerification(const QStringList& arguments);
    void reinitialiser();
private:
    QStringList _arguments;
    bool _demarre = false;
};
}
