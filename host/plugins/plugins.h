#pragma once
#include <QString>
#include <QStringList>

namespace zolt { class Canaux; }

namespace hote {
// Registers the native services, one after the other in their fixed order. A service without
// an implementation on this system stays unregistered; its callers take their failure path.
// Returns the channels registered, in order.
QStringList enregistrerPlugins(zolt::Canaux& canaux);
}
