/*
 * Collects, under one mutex, the tables each source file wrote to between commencer and arreter.
 */
#include "services/receptions_notees.h"
#include <QMutex>
#include <atomic>

namespace zolt {

namespace {
std::atomic<bool> ouverte{false};
QMutex verrou;
QHash<QString, QSet<QString>>& releve()
{
    static QHash<QString, QSet<QString>> r;
    return r;
}
}

QString ReceptionsNotees::cheminDansApp(const char* fichier)
{
    const QString f = QString::fromUtf8(fichier).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The last match counts and is cut off too: /src/app/services/x.cpp gives services/x.cpp.
    const qsizetype i = f.lastIndexOf(QStringLiteral("app/"));
    return i < 0 ? f : f.mid(i + 4);
}

void ReceptionsNotees::noter(const char* fichier, const QString& table)
{
    // Off, a write costs one load.
    if (!ouverte.load(std::memory_order_relaxed)) return;
    const QMutexLocker l(&verrou);
    releve()[cheminDansApp(fichier)].insert(table);
}

void ReceptionsNotees::commencer()
{
    const QMutexLocker l(&verrou);
    // Also drops what a writer already past the flag's check may have inserted after the last
    // arreter.
    releve().clear();
    ouverte = true;
}

QHash<QString, QSet<QString>> ReceptionsNotees::arreter()
{
    const QMutexLocker l(&verrou);
    ouverte = false;
    QHash<QString, QSet<QString>> r;
    // The swap leaves the shared table empty.
    r.swap(releve());
    return r;
}
}
