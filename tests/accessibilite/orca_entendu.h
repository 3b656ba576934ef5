#pragma once
// What Orca, the desktop's screen reader, said beside the program under test (pont.sh runs it
// silent, orca_pont.sh): the "SPEECH OUTPUT" lines of its debug file, the words it would have
// spoken, in order. Orca reads what the program sends it at its own pace, seconds late on a busy
// machine: the waits here follow how far it has read (orca_lanceur.py says it), never a fixed time.
#include <QEventLoop>
#include <QString>
#include <QStringList>

namespace zolt::test::orca {
// The time after which a wait gives up on Orca: only a run where it hangs, or never says what a
// case waits for, reaches it.
constexpr int plafondMs = 120000;
// Orca runs beside the program (its debug file is named), ready to listen.
bool actif();
// Everything Orca said since it started, one entry per utterance.
QStringList paroles();
// Lets the event loop run until Orca has said, among the utterances after the first `depuis`,
// one that contains `texte`; false after `maxMs`. `drapeaux` are those of each turn of the loop:
// from inside a wait that holds timers back, the same, so that the wait stays as it is.
bool attendreParole(const QString& texte, int depuis, int maxMs = plafondMs,
                    QEventLoop::ProcessEventsFlags drapeaux = QEventLoop::AllEvents);
// Lets the event loop run until Orca has read everything the program sent it so far (it has
// caught up with what it was shown, and said what it had to say of it); false after the cap.
bool attendreSilence();
// Lets Orca say `texte`, as its user waits to hear where they are, or what the screen now shows:
// until it has said it (after the first `depuis` utterances), or has read everything the program
// sent it so far without saying it. Whether it did. For words that what the program has already
// shown must bring; a screen still to come is waited for with `attendreParole`. What must stay on
// screen until Orca has read it is never given a time tuned to Orca's pace: the case moves it on
// once Orca has said it, or holds the program's timers meanwhile (`drapeaux`
// QEventLoop::X11ExcludeTimers: a message that goes by itself after a while then stays).
bool laisserDire(const QString& texte, int depuis, QEventLoop::ProcessEventsFlags drapeaux = QEventLoop::AllEvents);
// Whether Orca receives what the program sends it: a sounding sent now reaches it within `maxMs`.
// A wait that ends without one makes Orca deaf to the program for the rest of the run (`sourd`).
bool entendLeProgramme(int maxMs);
// Why Orca no longer hears the program (a whole wait went by and no sounding reached it), or
// empty. Once it is deaf, every wait on it above gives up at once: the slice fails its cases
// rather than spend the cap again in each.
QString sourd();
// The utterances after the first `depuis`, joined for a failure's message.
QString ditDepuis(int depuis);
// While it lives, the walk of the tree beside the program waits (lecteur_atspi.py), so that
// Orca has the program to itself, as on a user's desktop.
class SeulAvecOrca {
public:
    SeulAvecOrca();
    ~SeulAvecOrca();
    SeulAvecOrca(const SeulAvecOrca&) = delete;
    SeulAvecOrca& operator=(const SeulAvecOrca&) = delete;
};
}
