/*
 * Loads the stamp preferences into one shared object and signals after each load, whether it
 * succeeded or fell back to no stamp.
 */
#include "services/impression/cachet_recu.h"
#include "services/preferences_service.h"
#include <algorithm>

namespace zolt {

CachetRecu& CachetRecu::instance()
{
    static CachetRecu c;
    return c;
}

void CachetRecu::charger()
{
    auto& c = instance();
    try {
        auto& p = PreferencesService::instance().init();
        c._actif = p.texte(QStringLiteral("cachet_recu_actif")) == QLatin1String("oui");
        c._chemin = p.texte(QStringLiteral("cachet_recu_chemin"));
        c._taille = p.getDouble(QStringLiteral("cachet_recu_taille")).value_or(p.getInt(QStringLiteral("cachet_recu_taille")).value_or(35));
        c._opacite = p.getDouble(QStringLiteral("cachet_recu_opacite")).value_or(0.85);
        // A stored 9 becomes 5 and a stored -2 becomes 0.
        c._position = std::clamp(int(p.getInt(QStringLiteral("cachet_recu_position")).value_or(5)), 0, 5);
        c._image = QImage();
        if (c._actif) {
            // An unreadable image goes to the catch below, which turns the stamp off; the path and
            // size already read stay.
            if (!c._image.load(c._chemin)) throw std::runtime_error("image du cachet illisible");
        }
    } catch (...) {
        c._actif = false;
        c._image = QImage();
    }
    emit c.change();
}
}
