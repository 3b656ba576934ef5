#pragma once
#include <QString>

class QObject;

namespace zolt {

// The heavy parts of the program (the web engine, the camera, the charts, the PDF reader) are
// modules of their own, loaded the first time they are used, so that a start pays for none of
// them. A module sits beside the program; a build tree also has it where the build puts it.
// The module's root object, or nullptr with the loader's reasons in `erreurs`.
QObject* chargerModule(const QString& nom, QString* erreurs = nullptr);
}
