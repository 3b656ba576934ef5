#include "plateforme/signal_fin.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zolt {

namespace {
int tube[2] = {-1, -1};

extern "C" void surSignalDeFin(int)
{
    // Only what a handler may call: write(2), which leaves errno to the code it interrupted.
    const int avant = errno;
    const char octet = 1;
    [[maybe_unused]] const ssize_t n = ::write(tube[1], &octet, 1);
    errno = avant;
}
}

void quitterSurSignalDeFin()
{
    if (tube[0] >= 0 || !QCoreApplication::instance()) return;
    if (::pipe2(tube, O_CLOEXEC | O_NONBLOCK) != 0) {
        tube[0] = tube[1] = -1;
        return;
    }
    auto* lecteur = new QSocketNotifier(tube[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(lecteur, &QSocketNotifier::activated, lecteur, [] {
        char octets[16];
        while (::read(tube[0], octets, sizeof octets) > 0) {
        }
        // As the window's close: the windows are asked to close, then the event loop ends.
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = &surSignalDeFin;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Ctrl+C killed the program at once (status 130): nothing was lost, the batches being whole,
    // but the works were not stopped at a batch's end nor waited for, and the exit was no exit.
    // Taken even when the shell that started the program ignored them (a script's background
    // job): whoever sends them, the end is the ordered one.
    for (const int signal : {SIGTERM, SIGINT}) ::sigaction(signal, &action, nullptr);
}
}
