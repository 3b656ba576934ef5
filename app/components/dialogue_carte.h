#pragma once
#include <QDialog>
#include <QImage>

class QBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;

namespace zolt::cartes {

class ApercuElements;

// The frame of the card dialogs (size tweaks of a preset model, custom template editor): the
// title, a scrolling column of 520 from a window of 560 (else 92 % of the window), the recto and
// verso previews at its top (side by side from a column of 460, else one above the other), and
// "Annuler" beside the accepting button.
class DialogueCarte : public QDialog {
    Q_OBJECT
public:
    DialogueCarte(const QString& nom, const QString& titre, const QString& accepter, QWidget* parent);

protected:
    QVBoxLayout* colonne() const { return _colonne; }
    QWidget* contenu() const;
    ApercuElements* apercuRecto() const { return _recto; }
    ApercuElements* apercuVerso() const { return _verso; }
    void section(const QString& texte, const QString& aide = {});
    // One compact slider row: its label, the slider across, its value text at the right; the
    // slider and the value are named after the label (value: label + " valeur").
    struct Curseur {
        QSlider* curseur;
        QLabel* valeur;
    };
    Curseur curseurCompact(const QString& libelle, int divisions, int largeurLibelle = 130);

private:
    QVBoxLayout* _colonne = nullptr;
    ApercuElements *_recto = nullptr, *_verso = nullptr;
};

// The width the window gives a card dialog's column.
double largeurDialogueCarte(const QWidget* parent);
}
