#pragma once
#include <QWidget>

namespace zolt {

// Sign-in in its portrait layout.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);
};

// Sign-in in its desktop layout.
class LoginPageWindows : public QWidget {
    Q_OBJECT
public:
    explicit LoginPageWindows(QWidget* parent = nullptr);
};

// The sign-in page in the layout that fits the window.
QWidget* creerPageConnexion(bool portrait);
}
