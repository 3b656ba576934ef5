#pragma once
#include <QString>

class QToolButton;
class QWidget;

namespace zolt {
// A flat app-bar button showing an icon (its Material name, see icone.h), named for tests and
// screen readers by its label.
QToolButton* boutonOutil(QWidget* parent, const QString& nom, const QString& libelle, const QString& icone);
}
