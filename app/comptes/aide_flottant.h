#pragma once
#include <QString>
#include <QToolButton>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The floating help button of the sign-in and registration screens: it opens the
// "Aide & à propos" sheet, from which the theme can be switched.
class AideFab : public QToolButton {
    Q_OBJECT
public:
    AideFab(bool sombre, std::function<void()> basculerTheme, QWidget* ecran);
    void setSombre(bool sombre) { _sombre = sombre; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void placer();
    bool _sombre;
    std::function<void()> _basculer;
};

// Shows the "Aide & à propos" sheet; completes when it closes. The theme switch is copied into
// the sheet at once, so the caller need not keep it.
QCoro::Task<> showAideSheet(QWidget* ecran, bool sombre, const std::function<void()>& basculerTheme);

// The sheet's tools ("NotavoScreen", "PrinterServicesScreen") and its parents' tab
// ("ParentApprenantsScreen", "ParentDashboard") open screens of the screen registry.

// What the parents' tab accepts: a telephone of at least 9 digits or an e-mail address.
bool identifiantParentValide(const QString& saisie);
}
