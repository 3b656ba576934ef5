#pragma once
// Measures shared by the benchmark programs.
#include "demarrage/reinitialisation.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace zolt::bench {

// Peak resident memory of the process, in megabytes.
inline double pointeMemoireMo()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// The 95th percentile of timed runs, in milliseconds.
class Chrono {
public:
    template <class F> void mesurer(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        _ms.push_back(t.nsecsElapsed() / 1e6);
    }
    double p95() const
    {
        if (_ms.empty()) return 0;
        std::vector<double> v = _ms;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
    }

private:
    std::vector<double> _ms;
};

// A fresh program home in a temporary folder, with the merchant's settings and an open database.
inline void ouvrirMaison(const QTemporaryDir& dossier, const QList<QPair<QString, QString>>& reglages)
{
    qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
    reinitialiserServices();
    for (const auto& [k, v] : reglages) PreferencesService::instance().setString(k, v);
    DatabaseService::instance().ouvrirSynchrone();
}
}
