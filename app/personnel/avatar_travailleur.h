#pragma once
#include <QPixmap>
#include <QVariantMap>

namespace zolt::personnel {
// A worker's round picture of the given diameter: the local photo file when the row names one
// that exists, else the initials in white bold on the application's dark blue.
QPixmap avatarTravailleur(const QVariantMap& travailleur, int diametre);
QPixmap avatarDepuis(const QString& cheminPhoto, const QString& nom, int diametre);
}
