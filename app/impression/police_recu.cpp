/*
 * Holds the two receipt font settings in one shared object and scales requested sizes by them.
 * definir changes them, charger fills them from the store, and the size functions read them at
 * each call, so a change counts from the next call on.
 */
#include "impression/police_recu.h"
#include "services/preferences_service.h"
#include <algorithm>
#include <cmath>

namespace zolt {

PoliceRecu& PoliceRecu::instance()
{
    static PoliceRecu p;
    return p;
}

void PoliceRecu::definir(double entete, double corps)
{
    if (entete == _entete && corps == _corps) return;
    _entete = entete;
    _corps = corps;
    emit change();
}

namespace {
double lire(PreferencesStore& p, const char* cle, double repli)
{
    // Written as text by the settings dialog; a number stored by other means is read too.
    const QString cleT = QString::fromLatin1(cle);
    if (const auto t = p.getString(cleT)) {
        bool ok = false;
        const double v = t->trimmed().toDouble(&ok);
        // Text that is not a finite number gives repli at once; the numeric getters are not tried.
        return ok && std::isfinite(v) ? v : repli;
    }
    if (const auto d = p.getDouble(cleT); d && std::isfinite(*d)) return *d;
    if (const auto i = p.getInt(cleT)) return double(*i);
    return repli;
}
}

void PoliceRecu::charger()
{
    auto& i = instance();
    try {
        auto& p = PreferencesService::instance().init();
        // Applied before the second read, so a throw there keeps the new header size.
        i.definir(lire(p, "taille_entete", enteteParDefaut), i._corps);
        i.definir(i._entete, lire(p, "taille_normal", corpsParDefaut));
    } catch (...) {
    }
}

double PoliceRecu::entete(double taille)
{
    // With the setting at 26, a size of 10 gives 20, while 30 gives 60 and is cut to 48.
    return std::clamp(taille * instance()._entete / enteteParDefaut, tailleMin, tailleMax);
}

double PoliceRecu::corps(double taille)
{
    return std::clamp(taille * instance()._corps / corpsParDefaut, tailleMin, tailleMax);
}

double PoliceRecu::auto_(double taille) { return taille >= 13 ? entete(taille) : corps(taille); }
}
