#pragma once
// The till beside a long work: the quick add of the sales screen, on the window's thread, every
// `periodeMs`, each add timed from when it began. Shared by the benchmarks of the long works.
#include "mesures.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QElapsedTimer>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace zolt::bench {

// Lets the event loop run `ms` milliseconds (the till and the window go on meanwhile).
inline void attendreMs(int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer reveil;
    reveil.start(10);
    while (t.elapsed() < ms) attendreEvenement();
}

class Caisse {
public:
    explicit Caisse(QVariantMap produit, int periodeMs = 20) : _produit(std::move(produit))
    {
        _horloge.start();
        _t.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_t, &QTimer::timeout, [this] {
            const double debut = _horloge.nsecsElapsed() / 1e6;
            try {
                VentesServeurDonnees::ajouterRapide(_produit);
            } catch (const std::exception& e) {
                ++_echecs;
                if (_echecs == 1) fprintf(stderr, "ajout refusé : %s\n", e.what());
            }
            _ajouts.push_back({debut, _horloge.nsecsElapsed() / 1e6 - debut});
        });
        _t.start(periodeMs);
    }
    void arreter() { _t.stop(); }
    double maintenant() const { return _horloge.nsecsElapsed() / 1e6; }
    // The slowest add that began in [de, a).
    double pire(double de, double a) const
    {
        double p = 0;
        for (const auto& [debut, ms] : _ajouts)
            if (debut >= de && debut < a) p = std::max(p, ms);
        return p;
    }
    // The first add that began at or after `de`.
    double premier(double de) const
    {
        for (const auto& [debut, ms] : _ajouts)
            if (debut >= de) return ms;
        return -1;
    }
    int ajouts() const { return int(_ajouts.size()); }
    int echecs() const { return _echecs; }

private:
    QVariantMap _produit;
    QTimer _t;
    QElapsedTimer _horloge;
    std::vector<std::pair<double, double>> _ajouts;
    int _echecs = 0;
};
}
