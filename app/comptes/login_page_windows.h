#pragma once
#include "comptes/login_page.h"

namespace zolt {

// Sign-in in its desktop layout: Enter anywhere in the program signs in while this screen is
// the current one.
class LoginPageWindows : public PageConnexion {
    Q_OBJECT
public:
    explicit LoginPageWindows(QWidget* parent = nullptr);
    ~LoginPageWindows() override;

protected:
    void ouvrirInscription() override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
}
