#pragma once
#include "components/ecran_module.h"
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace zolt {

// Sales screens, reduced to their titled page.
class VentesScreen : public EcranModule {
public:
    explicit VentesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("VentesScreen"), QStringLiteral("Ventes"), parent) {}
};

// The sales analytics panel under the administrator's cards, at its least: its title.
class DashboardVentesAnalytics : public QFrame {
public:
    explicit DashboardVentesAnalytics(QWidget* parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("DashboardVentesAnalytics"));
        setAccessibleName(QStringLiteral("Analyse des ventes"));
        setStyleSheet(QStringLiteral("QFrame#DashboardVentesAnalytics{background:palette(base);border:1px solid #D0D7E2;border-radius:12px;}"));
        auto* l = new QVBoxLayout(this);
        auto* titre = new QLabel(QStringLiteral("Analyse des ventes"), this);
        QFont f = titre->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.2);
        titre->setFont(f);
        l->addWidget(titre);
        setMinimumHeight(80);
    }
};
}
