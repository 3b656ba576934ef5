/*
 * Converts the line and its newline to UTF-8, sends them to stderr and flushes.
 */
#include "plateforme/journal.h"
#include <QByteArray>
#include <cstdio>

namespace zolt {
void journal(const QString& ligne)
{
    const QByteArray octets = ligne.toUtf8() + '\n';
    std::fwrite(octets.constData(), 1, size_t(octets.size()), stderr);
    std::fflush(stderr);
}
}
