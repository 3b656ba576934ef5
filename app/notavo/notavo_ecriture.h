#pragma once
#include "services/reveils.h"
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt {

// Writes the editor's PDF files, one at a time and in the order asked: a write that starts while
// another runs waits for it, so an autosave and an export of the same file never mix their bytes
// and the file ends with the bytes asked last. Each file is
// replaced whole (a temporary file renamed over it) or left as it was. It remembers the files
// it wrote, so the editor can tell them from files it must not replace without asking.
class EcrivainNotavo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when the bytes are on disk under that path.
    QCoro::Task<bool> ecrire(QString chemin, QByteArray octets);
    // A file this writer wrote since it was made, and nobody changed since.
    bool estANous(const QString& chemin) const;
    // May be written without asking: absent, or ours.
    bool libre(const QString& chemin) const;
    // The first "<name>_2.pdf", "<name>_3.pdf", … beside it that may be written without asking.
    QString cheminLibre(const QString& chemin) const;
    bool occupe() const { return _tours.occupee(); }

private:
    FileTours _tours;
    QHash<QString, QDateTime> _ecrits;
};

// Writes the bytes in place of the file, whole or not at all.
bool ecrireFichierEntier(const QString& chemin, const QByteArray& octets);
}
