/*
 * Declares a paged screen whose buttons, arrow keys and dots follow the current index of one page
 * stack.
 */
#pragma once
#include <QWidget>

class QStackedWidget;
class QPushButton;
class QHBoxLayout;

namespace zolt {

// The four-page introduction of the first run.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(QWidget* parent = nullptr);
    int pageCourante() const;
    static constexpr int nombrePages = 4;
    void allerA(int page);
    void _goToHome();
protected:
    void keyPressEvent(QKeyEvent* e) override;
private:
    void actualiser();
    QStackedWidget* _pages = nullptr;
    QPushButton* _passer = nullptr;
    QPushButton* _suivant = nullptr;
    QPushButton* _commencer = nullptr;
    // One label per page and nothing else: actualiser casts each item to QLabel.
    QHBoxLayout* _points = nullptr;
};
}
