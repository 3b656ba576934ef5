#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

// Right after a sign-in, fills the merchant's product categories and cash-desk labels from the
// server, so that a computer just signed in has them before the synchronisation has pulled
// anything. Messages show only while the calling screen is still there; the writes happen
// regardless. Never fails outward.
class AmorcageReferences {
public:
    using Chargement = std::function<void(bool)>;
    enum class Variante { Connexion, Inscription };

    static QCoro::Task<> synchroniserCategories(QPointer<QWidget> ecran, Chargement chargement, Variante v = Variante::Connexion);
    static QCoro::Task<> synchroniserCategoriesLibelles(QPointer<QWidget> ecran, Chargement chargement);
};
}
