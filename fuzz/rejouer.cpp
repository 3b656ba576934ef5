// Replays the inputs the fuzz targets once found (fuzz/regressions/<target>/*) through the same
// checks, without libFuzzer: a crash or an abort fails the test.
#include "cibles.h"
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage : %s DOSSIER_DES_REGRESSIONS\n", argv[0]);
        return 2;
    }
    const QDir racine(QString::fromLocal8Bit(argv[1]));
    int rejoues = 0;
    for (const auto& cible : zolt::fuzz::cibles()) {
        const QDir dossier(racine.filePath(QString::fromLatin1(cible.nom)));
        for (const QFileInfo& f : dossier.entryInfoList(QDir::Files, QDir::Name)) {
            QFile entree(f.filePath());
            if (!entree.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "illisible : %s\n", qPrintable(f.filePath()));
                return 1;
            }
            const QByteArray octets = entree.readAll();
            std::printf("%s/%s\n", cible.nom, qPrintable(f.fileName()));
            std::fflush(stdout);
            cible.essayer(reinterpret_cast<const uint8_t*>(octets.constData()), size_t(octets.size()));
            ++rejoues;
        }
    }
    std::printf("%d entrée(s) rejouée(s)\n", rejoues);
    // An empty or misplaced folder would make the test pass without checking anything.
    return rejoues > 0 ? 0 : 1;
}
