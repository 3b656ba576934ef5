#pragma once
#include <QWidget>

namespace zolt {

// The service hours of the signed-in branch. At its least for now: its title and the way back;
// the weekly timetable itself comes with the staff records.
class HorairesServiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit HorairesServiceScreen(QWidget* parent = nullptr);
};
}
