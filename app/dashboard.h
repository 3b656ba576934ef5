#pragma once
#include <QWidget>

namespace zolt {

// The main dashboard. After its first frame it reads the role and the sector and hands over to
// that role's or sector's home, or stays as the shop dashboard.
class Dashboard : public QWidget {
    Q_OBJECT
public:
    explicit Dashboard(QWidget* parent = nullptr);
    // The home a role and sector lead to: empty for the shop dashboard itself.
    static QString accueilPour(const QString& role, const QString& secteur, const QString& hotelAncienneConfig);
private:
    void router();
};
}
