#pragma once
#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>

class QLabel;

namespace zolt {

// The small draggable bar that follows an import: "Import 3/25 · 1min 05s · label" on dark
// blue while it runs; a check mark on green, the clock stopped, once it has ended.
class BandeauImport : public QFrame {
    Q_OBJECT
public:
    explicit BandeauImport(QWidget* hote);
    static QString formatChrono(qint64 secondes);
    QString texte() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void surProgression();
    void redessiner();
    void placer(QPoint p);

    QLabel* _texte;
    QWidget* _roue;
    QLabel* _coche;
    QTimer _horloge;
    QElapsedTimer _debut;
    qint64 _ecoule = 0;
    QPoint _prise;
    bool _deplace = false;
};
}
