/*
 * Keeps the program's arguments and records its start once, logging when those first arguments
 * hold an update link.
 */
#include "services/app_update_service.h"
#include "plateforme/journal.h"

namespace zolt {

AppUpdateService& AppUpdateService::instance()
{
    static AppUpdateService s;
    return s;
}

bool AppUpdateService::demandeVerification(const QStringList& arguments)
{
    for (const auto& a : arguments)
        if (a.startsWith(QLatin1String("zolt:"), Qt::CaseInsensitive) && a.contains(QLatin1String("maj"), Qt::CaseInsensitive)) return true;
    return false;
}

void AppUpdateService::demarrer(const QStringList& arguments)
{
    _arguments = arguments;
    // A later call still replaces the arguments, but logs nothing until reinitialiser has cleared
    // the flag.
    if (_demarre) return;
    _demarre = true;
    if (demandeVerification(arguments)) journal(QStringLiteral("🔗 [MAJ] lien de mise à jour reçu"));
}

void AppUpdateService::reinitialiser()
{
    _arguments.clear();
    _demarre = false;
}
}
