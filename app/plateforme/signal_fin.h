#pragma once

namespace zolt {

// A SIGTERM (the session's end, a service manager, `kill`) or a SIGINT (Ctrl+C in the terminal
// that started the program) ends the program as the close of its window does, through the event
// loop: the handler only writes a byte to a pipe, whose reading end the loop watches and answers
// by asking the application to quit. Nothing of Qt runs in the handler, and a second signal
// while the end runs changes nothing. Once per process, after the application object is made.
void quitterSurSignalDeFin();
}
