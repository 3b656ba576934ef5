#pragma once
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zolt {

// The start screen: routes a signed-in user to the dashboard, a parent to the parents' space,
// everybody else to the sign-in page. A successful sign-in or registration lands here too.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
    void _routeAfterSplash();
    void _go(QWidget* ecran);
    void _goToLogin();
private:
    QCoro::Task<> router();
    bool _route = false;
};
}
