/*
 * Looks for a plugin beside the program, then in the folder set at build time if there is one, and
 * returns the first root object that loads. A process-wide flag, which nothing here clears, turns
 * calls away before any folder is tried. When no folder answers, the loaders' reasons are joined
 * into `erreurs`.
 */
#include "plateforme/modules.h"
#include "plateforme/journal.h"
#include <QCoreApplication>
#include <QPluginLoader>
#include <QStringList>

namespace zolt {

namespace {
bool& modulesIgnores()
{
    static bool ignores = false;
    return ignores;
}
}

void ignorerModules() { modulesIgnores() = true; }

QObject* chargerModule(const QString& nom, QString* erreurs)
{
    if (modulesIgnores()) {
        if (erreurs) *erreurs = QStringLiteral("modules ignorés");
        return nullptr;
    }
    QStringList dossiers = {QCoreApplication::applicationDirPath()};
#ifdef ZOLT_DOSSIER_MODULES
    dossiers << QStringLiteral(ZOLT_DOSSIER_MODULES);
#endif
    QStringList raisons;
    for (const QString& dossier : dossiers) {
        // The loader may go out of scope here: its destructor does not unload the library.
        QPluginLoader chargeur(dossier + QLatin1Char('/') + nom);
        if (QObject* o = chargeur.instance()) return o;
        raisons << chargeur.errorString();
    }
    if (erreurs) *erreurs = raisons.join(QStringLiteral(" ; "));
    return nullptr;
}

void signalerModuleAbsent(const QString& message, const QString& erreurs) { journal(message + erreurs); }
}
