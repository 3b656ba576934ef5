#pragma once
#include <QColor>
#include <QLabel>
#include <QList>

namespace zolt {

// A transient message at the bottom of the window (toast or snack bar). It outlives the screen
// that showed it, so "Connexion réussie" stays visible over the next screen. Several messages
// stack upwards. A screen reader speaks each as it shows (components/annonce.h).
class BarreMessage : public QLabel {
    Q_OBJECT
public:
    static QColor vert();
    static QColor rouge();
    static QColor orange();
    static QColor neutre();

    // Shows the message over the screen's window for the given time; nothing without a screen.
    static BarreMessage* afficher(QWidget* ecran, const QString& texte, const QColor& fond = neutre(), int dureeMs = 4000);
    // Takes a message away before its time, the others placed again.
    static void retirer(BarreMessage* barre);
    // The messages shown now over the window of the widget, oldest first.
    static QList<BarreMessage*> visibles(const QWidget* dansFenetre);
    static QStringList textesVisibles(const QWidget* dansFenetre);

    QColor fond() const { return _fond; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    BarreMessage(QWidget* fenetre, const QString& texte, const QColor& fond);
    static void placer(QWidget* fenetre);
    QColor _fond;
    quint64 _rang;   // order of appearance (raising a bar changes the order of the children)
};
}
