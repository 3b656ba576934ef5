#include "orca_entendu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace zolt::test::orca {

namespace {
QString journal() { return qEnvironmentVariable("ZOLT_PONT_ORCA"); }
}

bool actif()
{
    if (journal().isEmpty()) return false;
    QFile f(journal());
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("ORCA: Starting registry");
}

QStringList paroles()
{
    // "HH:MM:SS.micro - SPEECH OUTPUT: 'words'" then a voice's name and its settings, {…}.
    static const QRegularExpression ligne(QStringLiteral("SPEECH OUTPUT: '(.*)'(?: voice=\\S+)?(?:\\{.*\\})?\\s*$"));
    QStringList r;
    QFile f(journal());
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (!l.contains("SPEECH OUTPUT: '")) continue;
        const QRegularExpressionMatch m = ligne.match(QString::fromUtf8(l));
        if (m.hasMatch()) r.append(m.captured(1));
    }
    return r;
}

bool attendreParole(const QString& texte, int depuis, int maxMs)
{
    QElapsedTimer t;
    t.start();
    do {
        const QStringList p = paroles();
        for (int i = depuis; i < p.size(); ++i)
            if (p.at(i).contains(texte)) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < maxMs);
    return false;
}

bool attendreSilence(int calmeMs, int maxMs)
{
    QElapsedTimer t, calme;
    t.start();
    calme.start();
    int n = int(paroles().size());
    while (t.elapsed() < maxMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int m = int(paroles().size());
        if (m != n) {
            n = m;
            calme.restart();
        } else if (calme.elapsed() >= calmeMs) {
            return true;
        }
    }
    return false;
}

QString ditDepuis(int depuis) { return paroles().mid(depuis).join(QStringLiteral(" | ")); }

namespace {
QString fichierPause() { return qEnvironmentVariable("ZOLT_PONT") + QStringLiteral("/pause"); }
}

SeulAvecOrca::SeulAvecOrca()
{
    if (qEnvironmentVariable("ZOLT_PONT").isEmpty()) return;
    QFile f(fichierPause());
    if (f.open(QIODevice::WriteOnly)) f.close();
}

SeulAvecOrca::~SeulAvecOrca()
{
    if (!qEnvironmentVariable("ZOLT_PONT").isEmpty()) QFile::remove(fichierPause());
}
}
