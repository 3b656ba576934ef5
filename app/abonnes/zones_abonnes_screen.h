#pragma once
#include <QWidget>

namespace zolt {
// The subscriber zones screen; its list comes with the subscribers work.
class ZonesAbonnesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ZonesAbonnesScreen(QWidget* parent = nullptr);
};
}
