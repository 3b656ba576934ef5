#pragma once
#include "components/dialogue_carte.h"
#include "components/faces_modele_carte.h"
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace zolt {
class Interrupteur;
}

namespace zolt::cartes {

// The editor of one card template: a live preview of its two faces over every setting. It
// works on its own copy; the caller takes `modele()` only when it ends accepted ("Enregistrer").
class EditeurModeleCarte : public DialogueCarte {
    Q_OBJECT
public:
    // The two labels that name the holder's number, which each designer words its own way.
    struct Libelles {
        QString numeroVerso = QStringLiteral("Matricule (verso)");
        QString numeroBas = QStringLiteral("Matricule en bas du recto");
    };
    // Turns a picked picture into a smaller file (the designer's photo service); identity when absent.
    using Compresseur = std::function<QString(const QString& fichier)>;

    EditeurModeleCarte(const ModeleCarte& modele, bool nouveau, const DonneesCarte& titulaire, const Libelles& libelles, Compresseur compresser,
                       QWidget* parent);

    // The template as edited; its name trimmed, or "Mon modèle" when left blank.
    ModeleCarte modele() const;
    // Picks a background for the recto or the verso and keeps a copy in "card_bg".
    QCoro::Task<> choisirFond(bool recto);

private:
    void rafraichir();
    QWidget* ligneFond(bool recto);
    void curseur(const QString& nom, double ModeleCarte::* champ, double min, double max, int divisions, bool compact, bool entier = false);

    ModeleCarte _m;
    DonneesCarte _titulaire;
    Libelles _libelles;
    Compresseur _compresser;
    QLineEdit* _nom = nullptr;
    QComboBox* _police = nullptr;
    QList<std::function<void()>> _misesAJour;
    QPushButton* _resetMarges = nullptr;
};
}
