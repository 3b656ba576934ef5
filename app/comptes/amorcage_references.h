#pragma once
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zolt {

// Right after a sign-in, fills the merchant's product categories and cash-desk labels from the
// server, so that a computer just signed in has them before the synchronisation has pulled
// anything. Messages show only while the calling screen is still there; the writes happen
// regardless. Never fails outward.
class AmorcageReferences {
public:
    // Turns the calling screen's loading flag on or off (called only while the screen exists).
    // A plain function: callables with state do not survive being handed to a coroutine here.
    using Chargement = void (*)(QWidget* ecran, bool actif);
    enum class Variante { Connexion, Inscription };

    static QCoro::Task<> synchroniserCategories(QWidget* ecran, Chargement chargement = nullptr, Variante v = Variante::Connexion);
    static QCoro::Task<> synchroniserCategoriesLibelles(QWidget* ecran, Chargement chargement = nullptr);
};
}
