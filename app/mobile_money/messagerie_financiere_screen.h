#pragma once
#include <QWidget>

namespace zolt {
// The financial letter composer; its letter comes with the mobile-money work.
class MessagerieFinanciereScreen : public QWidget {
    Q_OBJECT
public:
    explicit MessagerieFinanciereScreen(QWidget* parent = nullptr);
};
}
