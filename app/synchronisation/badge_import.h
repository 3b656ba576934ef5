#pragma once
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace zolt {

// The floating "initial import to do" badge, laid on the main window while the scheduler says
// an import is due.
class BadgeImport : public QObject {
    Q_OBJECT
public:
    explicit BadgeImport(QWidget* hote);

private:
    void definir(bool visible);

    QPointer<QWidget> _hote;
    QPointer<QPushButton> _badge;
};
}
