/*
 * Holds the one pair of receipt font sizes the process shares, filled from the preferences and
 * announced through change() when either size differs.
 */
#include "services/impression/police_recu.h"
#include "services/preferences_service.h"

namespace zolt {

PoliceRecu& PoliceRecu::instance()
{
    static PoliceRecu p;
    return p;
}

void PoliceRecu::definir(double entete, double normal)
{
    // Loading unchanged preferences again therefore emits nothing.
    if (entete == _entete && normal == _normal) return;
    _entete = entete;
    _normal = normal;
    emit change();
}

void PoliceRecu::charger()
{
    try {
        auto& p = PreferencesService::instance().init();
        auto lire = [&](const char* cle, double repli) {
            bool ok = false;
            const double v = p.texte(QString::fromLatin1(cle)).trimmed().toDouble(&ok);
            // Each size falls back alone: " 12.5 " and "abc" give 12.5 and 11.
            return ok ? v : repli;
        };
        instance().definir(lire("taille_entete", enteteParDefaut), lire("taille_normal", normalParDefaut));
    } catch (...) {
    }
}
}
