#pragma once
// A long import (a worker's write in short batches) met by another writer or by a failure between
// two of its batches, at a place set by counting its commits, never by the clock: for the checks
// that each batch decides from what the file holds when it writes, that an import stopped
// part-way tells what it wrote, and that its statements cost an index lookup.
#include "ecran_import/import_interrompu.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include <QDir>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace zolt::test {

// After the `n`-th commit of the first worker that commits (a connection of another thread than
// the one that made this), runs `entre()` on that worker's thread, between two of its batches:
// the write lock is free, and the worker goes on once `entre` returns. Only that worker's commits
// are counted, whatever other workers write meanwhile.
class EntreDeuxLots {
public:
    EntreDeuxLots(int n, std::function<void()> entre) : _etat(std::make_shared<Etat>())
    {
        _etat->n = n;
        _etat->entre = std::move(entre);
        QThread* fenetre = QThread::currentThread();
        auto etat = _etat;
        SqliteDb::observerPas([etat, fenetre](const PasInstruction& m) {
            if (QThread::currentThread() == fenetre || m.sql != QLatin1String("COMMIT")) return;
            QThread* attendu = nullptr;
            etat->travailleur.compare_exchange_strong(attendu, QThread::currentThread());
            if (etat->travailleur.load() != QThread::currentThread()) return;
            if (++etat->commits == etat->n) etat->entre();
        });
    }
    ~EntreDeuxLots() { SqliteDb::observerPas({}); }
    EntreDeuxLots(const EntreDeuxLots&) = delete;
    EntreDeuxLots& operator=(const EntreDeuxLots&) = delete;

    // The counted worker's commits so far.
    int commits() const { return _etat->commits.load(); }

private:
    struct Etat {
        int n = 0;
        std::function<void()> entre;
        std::atomic<QThread*> travailleur{nullptr};
        std::atomic<int> commits{0};
    };
    std::shared_ptr<Etat> _etat;
};

// The disk full for the connections opened while it lives, as a worker's long write opens its
// own: each may grow the database by `pages` pages, then SQLite answers every write that needs
// one more with SQLITE_FULL, as it does on a full disk. The connections already open (the
// program's own) are left as they are.
class DisquePlein {
public:
    explicit DisquePlein(int pages)
    {
        pagesPermises().store(pages);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&DisquePlein::limiter));
    }
    ~DisquePlein()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&DisquePlein::limiter));
        pagesPermises().store(0);
    }
    DisquePlein(const DisquePlein&) = delete;
    DisquePlein& operator=(const DisquePlein&) = delete;

private:
    static std::atomic<int>& pagesPermises()
    {
        static std::atomic<int> p{0};
        return p;
    }
    static int limiter(sqlite3* db, const char**, const void*)
    {
        const int permises = pagesPermises().load();
        if (permises <= 0) return SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        int pages = 0;
        if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) pages = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        const QByteArray sql = "PRAGMA max_page_count = " + QByteArray::number(pages + permises);
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }
};

// A writer of another process that takes the database's write lock when it is asked to and holds
// it until it is let go, as a second device's server or a backup tool holding a long write would.
// `prendre` may be called from any thread (a worker between two batches): it returns once the
// other process holds the lock.
class VerrouTenu {
public:
    explicit VerrouTenu(const QString& base)
    {
        _p.setProcessChannelMode(QProcess::MergedChannels);
        _p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script()), base, _dossier.path()});
        _p.waitForStarted(30000);
    }
    ~VerrouTenu()
    {
        lacher();
        if (!_p.waitForFinished(30000)) _p.kill();
    }
    VerrouTenu(const VerrouTenu&) = delete;
    VerrouTenu& operator=(const VerrouTenu&) = delete;

    bool prendre(int ms = 60000)
    {
        QFile(fichier("prendre")).open(QIODevice::WriteOnly);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(fichier("tenu"))) {
            if (t.elapsed() > ms) return false;
            QThread::msleep(2);
        }
        return true;
    }
    void lacher() { QFile(fichier("lacher")).open(QIODevice::WriteOnly); }
    QByteArray sortie() { return _p.readAll(); }

private:
    QString fichier(const char* nom) const { return QDir(_dossier.path()).filePath(QString::fromLatin1(nom)); }
    static const char* script()
    {
        return R"(
import os, sqlite3, sys, time
base, dossier = sys.argv[1], sys.argv[2]
prendre, tenu, lacher = (os.path.join(dossier, n) for n in ("prendre", "tenu", "lacher"))
while not os.path.exists(prendre) and not os.path.exists(lacher):
    time.sleep(0.001)
if os.path.exists(lacher):
    sys.exit(0)
c = sqlite3.connect(base, timeout=60, isolation_level=None)
c.execute("BEGIN IMMEDIATE")
open(tenu, "w").close()
while not os.path.exists(lacher):
    time.sleep(0.005)
c.execute("ROLLBACK")
)";
    }
    QTemporaryDir _dossier;
    QProcess _p;
};

// The two ways the checks stop an import part-way: the disk full once the worker's connection
// has grown the file by `pages` pages, or the write lock taken by another process at the end of
// the worker's `apresLots`-th batch and held. Runs `importer()` so cut, and gives what it gave.
enum class Coupure { disquePlein, verrouTenu };
template <class F>
auto sousCoupure(Coupure c, const QString& base, int pages, int apresLots, F importer)
{
    std::unique_ptr<DisquePlein> plein;
    std::unique_ptr<VerrouTenu> autre;
    std::unique_ptr<EntreDeuxLots> entre;
    if (c == Coupure::disquePlein) {
        plein = std::make_unique<DisquePlein>(pages);
    } else {
        autre = std::make_unique<VerrouTenu>(base);
        entre = std::make_unique<EntreDeuxLots>(apresLots, [a = autre.get()] { a->prendre(); });
    }
    return importer();
}

// The two cuts, each with the cause the import's failure carries and the sentence that says it.
struct CasCoupure {
    const char* quoi;
    Coupure coupure;
    CauseEchecBase cause;
    QString pourquoi;
};
inline QList<CasCoupure> casDeCoupure()
{
    return {{"disque plein", Coupure::disquePlein, CauseEchecBase::DisquePlein, QStringLiteral("Le disque est plein : libérez de la place, puis réessayez.")},
            {"verrou tenu", Coupure::verrouTenu, CauseEchecBase::Occupee,
             QStringLiteral("La base de données est occupée par un autre enregistrement : réessayez dans un instant.")}};
}

// The import's failure as the import stopped part-way that it must be, its cause the one
// expected; nothing, the case failed, otherwise.
template <class R>
std::optional<ImportInterrompu<R>> interruption(const std::exception_ptr& echec, CauseEchecBase attendue)
{
    try {
        std::rethrow_exception(echec);
    } catch (const ImportInterrompu<R>& e) {
        try {
            std::rethrow_exception(e.cause);
        } catch (const std::exception& x) {
            EXPECT_EQ(causeEchecBase(x), attendue) << x.what();
        } catch (...) {
            ADD_FAILURE() << "cause inconnue";
        }
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "autre échec : " << e.what();
    } catch (...) {
        ADD_FAILURE() << "échec inconnu";
    }
    return std::nullopt;
}

// The steps each statement takes on a database file, at its dearest run, read while `mesurer`
// runs its work: for the checks that a write's statements cost an index lookup, at two sizes of
// a base (SQLite's own count, which a busy machine does not change).
class RelevePas {
public:
    using Releve = QMap<QString, PasInstruction>;
    explicit RelevePas(const QString& fichier) : _etat(std::make_shared<Etat>())
    {
        _etat->fichier = fichier;
        auto etat = _etat;
        SqliteDb::observerPas([etat](const PasInstruction& m) {
            QMutexLocker l(&etat->verrou);
            if (!etat->releve || m.fichier != etat->fichier) return;
            PasInstruction& p = (*etat->releve)[m.sql];
            p.sql = m.sql;
            p.pas = std::max(p.pas, m.pas);
            p.balayage = std::max(p.balayage, m.balayage);
        });
    }
    ~RelevePas() { SqliteDb::observerPas({}); }
    RelevePas(const RelevePas&) = delete;
    RelevePas& operator=(const RelevePas&) = delete;

    template <class F>
    void mesurer(Releve& releve, F travail)
    {
        {
            QMutexLocker l(&_etat->verrou);
            _etat->releve = &releve;
        }
        struct Fin {
            Etat& e;
            ~Fin()
            {
                QMutexLocker l(&e.verrou);
                e.releve = nullptr;
            }
        } fin{*_etat};
        travail();
    }

    // The statements of `grand` that took more steps than those of `petit` by more than the
    // rows they touch allow (an index lookup takes the same steps at both sizes), each on a line.
    static QStringList quiCroissent(const Releve& petit, const Releve& grand)
    {
        QStringList fautes;
        for (const PasInstruction& g : grand) {
            const PasInstruction p = petit.value(g.sql);
            if (g.pas > p.pas + p.pas / 2 + 200) fautes << QStringLiteral("%1 → %2 pas : %3").arg(p.pas).arg(g.pas).arg(g.sql.simplified().left(300));
        }
        return fautes;
    }

private:
    struct Etat {
        QString fichier;
        QMutex verrou;
        Releve* releve = nullptr;
    };
    std::shared_ptr<Etat> _etat;
};
}
