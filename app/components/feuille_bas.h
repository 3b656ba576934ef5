#pragma once
#include <QWidget>
#include <qcoro/qcorotask.h>

class QFrame;
class QListWidget;

namespace zolt {

// A modal sheet that rises from the bottom of the window over a dimmed backdrop. A tap on the
// backdrop or Escape closes it; so does fermer(). It deletes itself once closed. A subclass may
// lay its panel elsewhere over the backdrop (a centred card) by overriding placerPanneau().
class FeuilleBas : public QWidget {
    Q_OBJECT
public:
    // fraction: the panel's share of the window's height.
    FeuilleBas(QWidget* ecran, double fraction, const QString& nom);
    QFrame* panneau() const { return _panneau; }
    void setFraction(double f);
    void ouvrir();
    void fermer();
    bool estFermee() const { return _fermee; }
    // Completes when the sheet closes (at once when it is already closed or gone).
    static QCoro::Task<> attendreFermeture(FeuilleBas* feuille);
    // Fills the panel with a drag handle, the title and a list that takes the rest (named and
    // read by screen readers as the title); returns the list.
    QListWidget* listeTitree(const QString& titre, const QString& nomListe);
    // The title the panel shows: its label named "titre…" shown within it, or else its first
    // label that says something (its heading); empty when it shows none.
    QString titreMontre() const;

signals:
    void fermee();

protected:
    // Lays the panel over the window's area; by default along the bottom, at the fraction's height.
    virtual void placerPanneau(const QSize& fenetre);
    void placer();
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(class QMouseEvent* e) override;
    void keyPressEvent(class QKeyEvent* e) override;
    void paintEvent(class QPaintEvent* e) override;

private:
    QFrame* _panneau;
    double _fraction;
    bool _fermee = false;
};
}
