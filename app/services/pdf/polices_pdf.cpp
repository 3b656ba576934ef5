#include "services/pdf/polices_pdf.h"
#include "plateforme/journal.h"
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>

namespace zolt {

QString PolicesPdf::famille()
{
    static QMutex verrou;
    static QString nom;
    QMutexLocker l(&verrou);
    if (!nom.isEmpty()) return nom;
    // Debian's fonts-dejavu-core; the bold face is registered beside the regular one so that
    // bold text uses real bold glyphs rather than a synthesised stroke.
    const QStringList fichiers = {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                                  QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")};
    for (const QString& f : fichiers) {
        if (!QFile::exists(f)) continue;
        const int id = QFontDatabase::addApplicationFont(f);
        const QStringList familles = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!familles.isEmpty() && nom.isEmpty()) nom = familles.first();
    }
    if (nom.isEmpty()) {
        nom = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        journal(QStringLiteral("⚠️ [PDF] Police DejaVu introuvable, police du système : ") + nom);
    }
    return nom;
}
}
