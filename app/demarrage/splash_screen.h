#pragma once
#include <QWidget>

namespace zolt {
// Logo and the maker's notice; sends a first-time user to the introduction, others to the
// start screen, without waiting.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
private:
    void _navigateAfterDelay();
};
}
