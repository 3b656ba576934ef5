#pragma once
// A sales screen while its writes wait for a long write, at the widths it is made for: its
// picture goes to ZOLT_CAPTURES as <image>_<width>.png, and what is wrong in it comes back.
#include "defauts_disposition.h"
#include "pilotage_ecrans.h"
#include <QCoreApplication>

namespace zolt::test {

inline QStringList defautsEnAttente(Fenetre& f, const QString& image)
{
    QStringList defauts;
    for (const int largeur : {1366, 420}) {
        f.fenetre->resize(largeur, 800);
        f.nav->resize(largeur, 800);
        QCoreApplication::processEvents();
        for (const QString& d : disposition::defautsVus(f.fenetre.get(), f.fenetre.get(), image + QStringLiteral("_%1").arg(largeur)))
            defauts << QStringLiteral("%1 px : ").arg(largeur) + d;
    }
    f.fenetre->resize(1366, 800);
    f.nav->resize(1366, 800);
    QCoreApplication::processEvents();
    return defauts;
}
}
