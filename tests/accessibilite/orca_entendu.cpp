#include "orca_entendu.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <functional>

namespace zolt::test::orca {

namespace {
QString journal() { return qEnvironmentVariable("ZOLT_PONT_ORCA"); }

// How far Orca has read, beside its debug file (orca_lanceur.py): the last sounding it has
// received, and the events still in its queue or being read.
struct Lecture {
    int sonde = 0;
    int restant = 0;
};

Lecture lecture()
{
    QFile f(journal() + QStringLiteral(".file"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> n = f.readLine().simplified().split(' ');
    if (n.size() < 2) return {};
    return {n.at(0).toInt(), n.at(1).toInt()};
}

// The field Orca's soundings are inserted into: never shown, never given the keyboard, so Orca
// reads each in its turn and says nothing of it.
QLineEdit* champSonde()
{
    static QPointer<QLineEdit> c;
    if (!c) {
        c = new QLineEdit;
        c->setObjectName(QStringLiteral("sondeLecteur"));
        c->setAccessibleName(QStringLiteral("Sonde du lecteur d'écran"));
        c->setReadOnly(true);
    }
    return c;
}

int sondesEnvoyees = 0;

// Sends Orca a sounding after everything the program has sent it, numbered by its position.
int sonder()
{
    QAccessibleTextInsertEvent e(champSonde(), ++sondesEnvoyees, QStringLiteral("sonde du lecteur d'écran"));
    QAccessible::updateAccessibility(&e);
    return sondesEnvoyees;
}

// Why Orca no longer hears the program, once a whole wait went by without a sounding reaching it;
// empty while it hears it.
QString& pourquoiSourd()
{
    static QString p;
    return p;
}

// Lets the event loop run until Orca has received a sounding sent from now on with nothing left
// to read (it has read all that the program sent before), or `fini` holds; false after `maxMs`.
// A sounding Orca never received (sent as it joined the program) is sent again while it idles.
// `drapeaux` are those of each turn of the event loop. With `recue`, receiving the sounding is
// enough, whatever Orca has left to read.
bool rattraper(const std::function<bool()>& fini, QEventLoop::ProcessEventsFlags drapeaux = QEventLoop::AllEvents, int maxMs = plafondMs,
               bool recue = false)
{
    if (!actif()) return true;
    // Orca stopped hearing the program: waiting for it again would only spend the whole cap again
    // in every later wait of the slice, which then never ends.
    if (!pourquoiSourd().isEmpty()) return fini();
    const int premiere = sonder();
    QElapsedTimer t, depuisEnvoi;
    t.start();
    depuisEnvoi.start();
    while (!fini()) {
        const Lecture l = lecture();
        if (l.sonde >= premiere && (l.restant == 0 || recue)) return true;
        if (l.sonde < premiere && l.restant == 0 && depuisEnvoi.elapsed() > 1000) {
            sonder();
            depuisEnvoi.restart();
        }
        if (t.elapsed() > maxMs) {
            if (l.sonde < premiere) {
                // Nothing the program sent reached it in all that time: it is gone from the bus,
                // or hangs. Every later wait on it fails at once.
                pourquoiSourd() = QStringLiteral("Orca n'a reçu aucune sonde du programme en %1 s (dernière reçue : %2 sur %3) : il ne l'entend plus")
                                      .arg(maxMs / 1000)
                                      .arg(l.sonde)
                                      .arg(sondesEnvoyees);
                std::fprintf(stderr, "🛑 %s ; les attentes suivantes sur Orca échouent aussitôt\n", qPrintable(pourquoiSourd()));
                return false;
            }
            // Said for the one who reads a slow run: the case goes on, its checks wait for words.
            std::fprintf(stderr, "⏳ Orca n'a pas rattrapé le programme en %d s (sonde %d reçue sur %d, %d événements à lire)\n", maxMs / 1000,
                         l.sonde, sondesEnvoyees, l.restant);
            return false;
        }
        QCoreApplication::processEvents(drapeaux, 20);
    }
    return true;
}

bool dit(const QString& texte, int depuis)
{
    const QStringList p = paroles();
    for (int i = depuis; i < p.size(); ++i)
        if (p.at(i).contains(texte)) return true;
    return false;
}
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

bool attendreParole(const QString& texte, int depuis, int maxMs, QEventLoop::ProcessEventsFlags drapeaux)
{
    // Deaf to the program, Orca will not say it later either.
    if (!pourquoiSourd().isEmpty()) return dit(texte, depuis);
    QElapsedTimer t;
    t.start();
    do {
        if (dit(texte, depuis)) return true;
        QCoreApplication::processEvents(drapeaux, 20);
    } while (t.elapsed() < maxMs);
    return false;
}

bool attendreSilence() { return rattraper([] { return false; }); }

bool entendLeProgramme(int maxMs) { return rattraper([] { return false; }, QEventLoop::AllEvents, maxMs, true); }

QString sourd() { return pourquoiSourd(); }

bool laisserDire(const QString& texte, int depuis, QEventLoop::ProcessEventsFlags drapeaux)
{
    if (dit(texte, depuis)) return true;
    rattraper([&] { return dit(texte, depuis); }, drapeaux);
    return dit(texte, depuis);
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
