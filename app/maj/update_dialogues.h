#pragma once
#include "maj/update_version.h"
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

namespace zolt {

// Wakes a waiting coroutine once, whatever woke it (a dialog's end, its destruction, a timer).
class RelaisFin : public QObject {
    Q_OBJECT
public:
    void finir() { emit fini(); }
signals:
    void fini();
};

namespace maj {
// The dialog's result, or Rejected when it is closed otherwise or destroyed.
QCoro::Task<int> attendreDialogue(QDialog* dialogue);

// "Installer la mise à jour maintenant ?" over the calling screen; false when the screen is gone.
QCoro::Task<bool> confirmerInstallation(QPointer<QWidget> ecran, VersionDistante v);

// "Mise à jour installée", shown without waiting.
void montrerMajInstallee(QWidget* ecran, const QString& version, const QString& build);

// Colours shared by the update's widgets.
inline constexpr const char* vert = "#2e7d32";
inline constexpr const char* rouge = "#c62828";
}
}
