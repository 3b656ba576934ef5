#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zolt {
// Plays an asset sound through the platform's audio service. A failed playback shows
// "Erreur son : " and the error in red; a computer without an audio service plays nothing.
QCoro::Task<> jouerSon(QPointer<QWidget> ecran, QString asset);
}
