#pragma once
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <optional>

class QPushButton;

namespace zolt {

class BandeauImport;

// The synchronisation's floating pieces laid on the main window: the "initial import to do"
// badge (its click opens the explanatory sheet; the user can drag it anywhere), the import
// progress banner and the offer to switch to offline work when the server stops answering in
// online-only mode.
class BadgeImport : public QObject {
    Q_OBJECT
public:
    explicit BadgeImport(QWidget* hote);

    // The sheet that explains the initial import; "Lancer l'importation" starts it.
    static void ouvrirFeuille(QWidget* hote);
    static void proposerBasculeHorsLigne(QWidget* hote);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void definir(bool visible);
    // Where the user put the badge, kept inside the window; until then its corner above the
    // bottom right, or the nearest place that covers nothing the screen shows.
    void placer();
    // What the screens under the badge show, in the host's coordinates: the places it must keep
    // off, and the boxes it may lie inside but not across.
    struct Obstacles {
        QList<QRect> pleins;
        QList<QRect> boites;
    };
    Obstacles obstacles() const;

    QPointer<QWidget> _hote;
    QPointer<QPushButton> _badge;
    std::optional<QPoint> _posee;
    QPointer<BandeauImport> _bandeau;
    QTimer _placement;
    // The screens as last measured and the place chosen then: the next tick over an unchanged
    // screen keeps it without searching again.
    Obstacles _obstacles;
    QSize _tailleMesuree;
    QPoint _placeChoisie{-1, -1};
};
}
