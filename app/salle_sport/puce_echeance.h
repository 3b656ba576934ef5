#pragma once
#include <QLabel>
#include <QPixmap>

namespace zolt::salle {
// A subscription's state as a chip ("Salle : J-3"): its icon and its words side by side, centred
// on the chip's line, in a border of the state's colour. One widget, painted: a register shows a
// few chips on each row, and each widget that shows sends the screen reader an event it works
// through before it speaks. A reader meets it as the label of its words.
class PuceEcheance : public QLabel {
    Q_OBJECT
public:
    PuceEcheance(const QString& texte, const QString& icone, const QColor& couleur, QWidget* parent = nullptr);
    // Where the icon and the words are painted, in the chip's coordinates.
    QRect rectIcone() const;
    QRect rectTexte() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap _icone;
    QColor _couleur;
};
}
