#pragma once
#include <QColor>
#include <QToolButton>

namespace zolt {

// The bell of the app bars with the inbox's unread count in a red badge (no badge at zero).
class NotificationBell : public QToolButton {
    Q_OBJECT
public:
    explicit NotificationBell(const QColor& couleur, QWidget* parent = nullptr);
    int nonLus() const { return _nonLus; }
    void actualiser();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor _couleur;
    int _nonLus = 0;
};
}
