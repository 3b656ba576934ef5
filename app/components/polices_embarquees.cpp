#include "components/polices_embarquees.h"
#include "plateforme/journal.h"
#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <atomic>

namespace zolt {
namespace {
QMutex verrouPolicesEmbarquees;
// Set once, when every face has been offered to the font database: the calls after it take no lock.
std::atomic<const QStringList*> famillesEnregistrees{nullptr};
}

const QStringList& assurerPolicesEmbarquees()
{
    if (const QStringList* f = famillesEnregistrees.load(std::memory_order_acquire)) return *f;
    static const QStringList aucune;
    // The font database belongs to the GUI application: without one there is nothing to register in.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return aucune;
    QMutexLocker l(&verrouPolicesEmbarquees);
    if (const QStringList* f = famillesEnregistrees.load(std::memory_order_relaxed)) return *f;
    static QStringList familles;
    QDirIterator it(QStringLiteral(":/polices"), {QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString fichier = it.next();
        const int id = QFontDatabase::addApplicationFont(fichier);
        const QStringList noms = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (noms.isEmpty()) journal(QStringLiteral("⚠️ [Polices] Police illisible : ") + fichier);
        for (const QString& n : noms)
            if (!familles.contains(n)) familles.append(n);
    }
    familles.sort();
    famillesEnregistrees.store(&familles, std::memory_order_release);
    return familles;
}
}
