#pragma once
#include "comptes/registration_form.h"

namespace zolt {

// Registration in its desktop layout: Enter submits while this screen is the current one.
class RegisterWindows : public FormulaireInscription {
    Q_OBJECT
public:
    explicit RegisterWindows(QWidget* parent = nullptr);
    ~RegisterWindows() override;

protected:
    QWidget* pageConnexion() const override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
}
