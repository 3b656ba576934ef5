#pragma once
// Everything the code under test writes to the console (stderr) while the capture lives.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

namespace zolt::test {

class CaptureConsole {
public:
    CaptureConsole()
    {
        std::fflush(stderr);
        _fichier = std::tmpfile();
        if (!_fichier) return;
        _ancien = ::dup(2);
        ::dup2(::fileno(_fichier), 2);
    }
    ~CaptureConsole()
    {
        restaurer();
        if (_fichier) std::fclose(_fichier);
    }
    CaptureConsole(const CaptureConsole&) = delete;
    CaptureConsole& operator=(const CaptureConsole&) = delete;

    // What was written so far; the capture goes on.
    QString texte()
    {
        if (!_fichier) return {};
        std::fflush(stderr);
        // pread leaves the offset that the console shares with the file where it is.
        QByteArray octets;
        char tampon[4096];
        off_t position = 0;
        ssize_t n;
        while ((n = ::pread(::fileno(_fichier), tampon, sizeof tampon, position)) > 0) {
            octets.append(tampon, qsizetype(n));
            position += n;
        }
        return QString::fromUtf8(octets);
    }
    QStringList lignes() { return texte().split('\n', Qt::SkipEmptyParts); }
    // Lines that start with the prefix.
    QStringList commencantPar(const QString& prefixe)
    {
        QStringList r;
        for (const auto& l : lignes())
            if (l.startsWith(prefixe)) r << l;
        return r;
    }
    QStringList contenant(const QString& morceau)
    {
        QStringList r;
        for (const auto& l : lignes())
            if (l.contains(morceau)) r << l;
        return r;
    }
    // Gives the console back; what was captured stays readable.
    void restaurer()
    {
        if (_ancien < 0) return;
        std::fflush(stderr);
        ::dup2(_ancien, 2);
        ::close(_ancien);
        _ancien = -1;
    }

private:
    std::FILE* _fichier = nullptr;
    int _ancien = -1;
};
}
