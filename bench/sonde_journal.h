#pragma once
// The size of a database's write-ahead log, followed from the benchmark's side: its file's size
// read with stat() every few milliseconds by a thread of its own, which never opens the file (a
// descriptor of it opened and closed here would drop the program's own locks on it).
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace zolt::bench {

// The log's file size now, in bytes (0 when there is none).
inline qint64 tailleJournal(const QString& base)
{
    struct stat s {};
    return ::stat(QFile::encodeName(base + QStringLiteral("-wal")).constData(), &s) == 0 ? qint64(s.st_size) : 0;
}

// The log's largest size from its making to `arreter()`.
class SondeJournal {
public:
    explicit SondeJournal(const QString& base) : _base(base)
    {
        _pic = tailleJournal(_base);
        _fil = std::thread([this] {
            while (!_fin.load()) {
                const qint64 t = tailleJournal(_base);
                if (t > _pic.load()) _pic.store(t);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~SondeJournal() { arreter(); }
    SondeJournal(const SondeJournal&) = delete;
    SondeJournal& operator=(const SondeJournal&) = delete;
    // The largest size seen, in MB.
    double arreter()
    {
        if (_fil.joinable()) {
            _fin.store(true);
            _fil.join();
        }
        return _pic.load() / 1048576.0;
    }

private:
    QString _base;
    std::atomic<qint64> _pic{0};
    std::atomic<bool> _fin{false};
    std::thread _fil;
};
}
