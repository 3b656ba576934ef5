/*
 * Writes files whole through QSaveFile in a worker, one after another by taking a turn from
 * _tours. After a successful write the file's absolute path and modification time go into _ecrits,
 * and estANous, libre and cheminLibre judge later paths against that record.
 */
#include "notavo/notavo_ecriture.h"
#include "services/travail_en_fond.h"
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace zolt {

bool ecrireFichierEntier(const QString& chemin, const QByteArray& octets)
{
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // A short write drops the temporary file, so the old file stays as it was.
    if (f.write(octets) != octets.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QCoro::Task<bool> EcrivainNotavo::ecrire(QString chemin, QByteArray octets)
{
    QPointer<EcrivainNotavo> moi(this);
    // Held until this write is over, whatever way it ends; the next write asked goes then.
    const FileTours::Tour tour = co_await _tours.prendre();
    auto travail = calculerEnFond([chemin, octets] { return ecrireFichierEntier(chemin, octets); });
    const bool ok = co_await std::move(travail);
    // The editor may have closed while the worker wrote: the file is written, nobody is told.
    if (!moi) co_return ok;
    // Read after the commit, so the time is the new file's; a later change by another program
    // gives a different time and estANous then answers false.
    if (ok) _ecrits.insert(QFileInfo(chemin).absoluteFilePath(), QFileInfo(chemin).lastModified());
    co_return ok;
}

bool EcrivainNotavo::estANous(const QString& chemin) const
{
    const QFileInfo f(chemin);
    const auto it = _ecrits.constFind(f.absoluteFilePath());
    return it != _ecrits.constEnd() && f.exists() && f.lastModified() == *it;
}

bool EcrivainNotavo::libre(const QString& chemin) const { return !QFileInfo::exists(chemin) || estANous(chemin); }

QString EcrivainNotavo::cheminLibre(const QString& chemin) const
{
    const QFileInfo f(chemin);
    // Only the last suffix is split off: "a.b.pdf" gives "a.b_2.pdf", then "a.b_3.pdf".
    const QString base = f.absolutePath() + QLatin1Char('/') + f.completeBaseName();
    const QString suffixe = f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix();
    for (int n = 2;; ++n) {
        const QString candidat = base + QLatin1Char('_') + QString::number(n) + suffixe;
        if (libre(candidat)) return candidat;
    }
}
}
