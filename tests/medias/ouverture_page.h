#pragma once
// A full page opened as its callers open it: the opener's wait runs in the event loop, and what
// the page hands back is kept once the page is gone.
#include "fixture.h"
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::test {

struct OuverturePage {
    bool fini = true;
    std::optional<QString> resultat;

    void lancer(QCoro::Task<std::optional<QString>>&& attente)
    {
        fini = false;
        resultat.reset();
        executerEnBoucle(garder(std::move(attente)), [this](std::exception_ptr) { fini = true; });
    }

private:
    QCoro::Task<> garder(QCoro::Task<std::optional<QString>> attente)
    {
        const std::optional<QString> r = co_await attente;
        resultat = r;
    }
};
}
