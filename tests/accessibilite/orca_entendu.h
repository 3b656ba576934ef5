#pragma once
// What Orca, the desktop's screen reader, said beside the program under test (pont.sh runs it
// silent, orca_pont.sh): the "SPEECH OUTPUT" lines of its debug file, the words it would have
// spoken, in order.
#include <QString>
#include <QStringList>

namespace zolt::test::orca {
// Orca runs beside the program (its debug file is named), ready to listen.
bool actif();
// Everything Orca said since it started, one entry per utterance.
QStringList paroles();
// Lets the event loop run until Orca has said, among the utterances after the first `depuis`,
// one that contains `texte`; false after `maxMs`.
bool attendreParole(const QString& texte, int depuis, int maxMs = 15000);
// Lets the event loop run until Orca has said nothing new for `calmeMs` (it has caught up with
// what it was shown: on a busy machine it speaks seconds late); false after `maxMs`.
bool attendreSilence(int calmeMs = 800, int maxMs = 10000);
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
