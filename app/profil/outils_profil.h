#pragma once
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QPixmap;
class QVBoxLayout;
class QWidget;

// What the profile page's sections share: the stored switches' "oui" and "non", the tapped
// read-only field, the settings cards and the page's small texts.
namespace zolt::profil_ui {

inline const QString oui = QStringLiteral("oui");
inline const QString non = QStringLiteral("non");

inline QString ouiNon(bool on) { return on ? oui : non; }

// A read-only field that acts when tapped (civility, sizes, school hours).
class ChampTouche : public QLineEdit {
public:
    std::function<void()> surTouche;
    using QLineEdit::QLineEdit;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (surTouche && isEnabled()) surTouche();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (surTouche && isEnabled() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            surTouche();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

// A card of the settings list that opens a page when pressed, by mouse or keyboard; its
// subtitle wraps so that the card follows the page's width.
class CarteEntree : public QPushButton {
public:
    CarteEntree(const QString& nom, const QString& nomIcone, const QString& titre, const QString& sousTitre, QWidget* parent);
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
};

QFrame* carte(QWidget* parent, const QString& nom);
QLabel* titreGras(const QString& texte, QWidget* parent);
QLabel* note(const QString& texte, QWidget* parent);
// A labelled text field with its save button at its end.
QLineEdit* champAvecEnregistrer(QVBoxLayout* l, QWidget* parent, const QString& nom, const QString& libelle, const QString& valeur,
                                std::function<void()> enregistrer);
// The picture cut to a disc of that size with a white ring; transparent when it does not read.
QPixmap pixmapRonde(const QString& fichier, int taille);
}
