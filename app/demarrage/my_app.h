#pragma once
#include <QWidget>

namespace zolt {
class Navigateur;

// The root screen: the theme holder's mode over the root navigator, whose first screen is the
// initializer.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    Navigateur* navigateur() const { return _navigateur; }
private:
    Navigateur* _navigateur;
};
}
