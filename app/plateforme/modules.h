#pragma once
#include <QObject>
#include <QString>

namespace zolt {

// The heavy parts of the program (the web engine, the camera, the charts, the PDF reader) are
// modules of their own, loaded the first time they are used, so that a start pays for none of
// them. A module sits beside the program; a build tree also has it where the build puts it.
// The module's root object, or nullptr with the loader's reasons in `erreurs`.
QObject* chargerModule(const QString& nom, QString* erreurs = nullptr);

// From now on, every module not yet loaded counts as absent (for the tests of a start without them).
void ignorerModules();

// Writes the message followed by the loader's reasons to the console.
void signalerModuleAbsent(const QString& message, const QString& erreurs);

// The module's interface, or nullptr once the message and the reasons are written.
template <class Interface>
Interface* chargerInterface(const QString& nom, const QString& siAbsent)
{
    QString erreurs;
    auto* m = qobject_cast<Interface*>(chargerModule(nom, &erreurs));
    if (!m) signalerModuleAbsent(siAbsent, erreurs);
    return m;
}
}
