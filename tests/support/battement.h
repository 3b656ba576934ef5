#pragma once
#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <memory>

namespace zolt::test {

// Turns of the event loop, counted by a call that posts itself again. A write of the window's
// thread that waits for a long write lets posted calls through (painting, the accessibility bus)
// but no timer: a test drives the loop during that wait with these turns. `auTour` runs at each
// turn, with its number.
class Battement {
public:
    explicit Battement(std::function<void(int)> auTour) : _auTour(std::move(auTour)) { battre(); }
    ~Battement() { *_vivant = false; }
    Battement(const Battement&) = delete;
    Battement& operator=(const Battement&) = delete;
    int tours() const { return _tours; }

private:
    void battre()
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, vivant = _vivant] {
                if (!*vivant) return;
                _auTour(++_tours);
                battre();
            },
            Qt::QueuedConnection);
    }
    std::function<void(int)> _auTour;
    int _tours = 0;
    std::shared_ptr<bool> _vivant = std::make_shared<bool>(true);
};
}
