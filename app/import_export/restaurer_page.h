#pragma once
#include <QWidget>

namespace zolt {
// The data reset screen; its reset actions come with the data-reset work.
class RestaurerPage : public QWidget {
    Q_OBJECT
public:
    explicit RestaurerPage(QWidget* parent = nullptr);
};
}
