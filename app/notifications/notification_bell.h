#pragma once
#include <QColor>
#include <QToolButton>

namespace zolt {

// The bell of the app bars with the inbox's unread count in a red badge (no badge at zero,
// "99+" from 100). Its creation and the application's return to the foreground poll the
// inbox (at most once a minute); a tap opens the notifications screen.
class NotificationBell : public QToolButton {
    Q_OBJECT
public:
    explicit NotificationBell(const QColor& couleur, QWidget* parent = nullptr);
    int nonLus() const { return _nonLus; }
    // The badge's text: empty at zero.
    QString texteBadge() const;
    void actualiser();
    void _ouvrir();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor _couleur;
    int _nonLus = 0;
};
}
