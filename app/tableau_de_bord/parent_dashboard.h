#pragma once
#include <QWidget>

namespace zolt {
// The parents' space home, for the parent's telephone number.
class ParentDashboard : public QWidget {
    Q_OBJECT
public:
    explicit ParentDashboard(const QString& telephone, QWidget* parent = nullptr);
    QString telephone() const { return _telephone; }
private:
    QString _telephone;
};
}
