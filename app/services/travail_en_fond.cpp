#include "services/travail_en_fond.h"
#include <QThread>
#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zolt {

namespace {
Q_GLOBAL_STATIC(QThreadPool, poolDesTravauxLongs)
}

QThreadPool* poolTravauxLongs()
{
    QThreadPool* p = poolDesTravauxLongs();
    // A thread for each long work that may run at once (an import beside the start's repair and a
    // validation), whatever the number of cores: they take turns at the write lock by batches.
    static const bool regle = [p] {
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return true;
    }();
    (void)regle;
    return p;
}

void rendreMemoireLibre()
{
#if defined(__GLIBC__)
    // Freed small blocks wait in the allocator's quick lists until a larger request or a free
    // beside them gathers the whole heap at once; this gathers them now, in this thread.
    malloc_trim(0);
#endif
}
}
