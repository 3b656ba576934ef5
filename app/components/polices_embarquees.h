#pragma once
#include <QStringList>

namespace zolt {

// The typefaces the program carries in its resources (polices/<family>/*.ttf, open-licence faces
// with no Debian package) are registered with the font database the first time this is called,
// so that a QFont of their family draws them on screen and QPdfWriter embeds them. Returns the
// families they registered under, sorted. Thread-safe; later calls only read the list. Before a
// GUI application exists it registers nothing and returns an empty list (the next call tries again).
const QStringList& assurerPolicesEmbarquees();
}
