#pragma once
#include <QColor>
#include <QFrame>
#include <QString>

#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {

// Shared look of the printer screens: the brand bar, message bars, colours.
namespace couleurs {
inline const QColor marque{0x15, 0x65, 0xc0};
inline const QColor vert700{0x38, 0x8e, 0x3c};
inline const QColor rouge700{0xd3, 0x2f, 0x2f};
inline const QColor vertFonce{0x1b, 0x5e, 0x20};
inline const QColor rougeFonce{0xb7, 0x1c, 0x1c};
inline const QColor indice{0x75, 0x75, 0x75};
inline const QColor neutre{0x32, 0x32, 0x32};
}

// The bar at the top of a printer screen: title at the left, actions, the logo at the right.
class BarreEcran : public QFrame {
    Q_OBJECT
public:
    BarreEcran(const QString& titre, QWidget* parent);
    QLabel* titre() const { return _titre; }
    // Adds a widget among the actions, before the logo.
    void ajouterAction(QWidget* w);
    // Puts the "Retour" button at the far left; it pops the screen off its navigator.
    void ajouterRetour(QWidget* ecran);
    QHBoxLayout* ligne() const { return _ligne; }

private:
    QLabel* _titre;
    QHBoxLayout* _ligne;
    int _index;
};

// A message at the bottom of a screen for a while, with a close button when asked. A new
// message replaces the one shown.
class BandeauMessage : public QFrame {
    Q_OBJECT
public:
    static BandeauMessage* afficher(QWidget* ecran, const QString& texte, const QColor& fond = couleurs::neutre,
                                    int dureeMs = 9000, bool boutonFermer = true);
    // The message shown over that screen now, if any.
    static BandeauMessage* courant(const QWidget* ecran);
    QString texte() const;
    QColor fond() const { return _fond; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    BandeauMessage(QWidget* ecran, const QString& texte, const QColor& fond, bool boutonFermer);
    void placer();
    QLabel* _texte;
    QColor _fond;
};

// A button with an accessible name equal to its label (or to the tooltip of an icon button).
QPushButton* bouton(const QString& libelle, QWidget* parent, const QString& nomObjet);
// An icon button, the icon given by its name (none for an empty name), drawn in the text colour
// of the bar that holds it.
QToolButton* boutonIcone(const QString& icone, const QString& bulle, QWidget* parent, const QString& nomObjet);
// Opens the dialog (modal to its window) and waits for its result; -1 when it is destroyed
// before it was answered (its screen went away).
QCoro::Task<int> executerDialogue(QDialog* dialogue);
// Waits until the object is destroyed (a pushed screen closed).
QCoro::Task<> attendreDestruction(QObject* objet);
// The screen a widget belongs to (the page of the navigator, or its window): where its
// messages are shown.
QWidget* ecranDe(QWidget* w);
QLabel* etiquette(const QString& texte, QWidget* parent, const QString& nomObjet = {}, bool indice = false);

// The bottom bar of the PDF viewers ("barreBas"): a thin progress line over a row of first,
// previous, page label, next and last, spread evenly.
struct BarreBasPdf {
    QWidget* barre;
    QProgressBar* progres;
    QWidget* rangee;
    QPushButton* premiere;
    QPushButton* precedente;
    QLabel* libellePage;
    QPushButton* suivante;
    QPushButton* derniere;
};
BarreBasPdf barreBasPdf(QWidget* parent);

// The error page of the PDF viewers: a red "PDF" mark, the title, the error text (returned in
// `texteErreur`) and a "Réessayer" button (returned in `reessayer`).
QWidget* pageErreurPdf(const QString& titre, QWidget* parent, QLabel** texteErreur, QPushButton** reessayer);
}
