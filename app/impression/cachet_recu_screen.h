#pragma once
#include "impression/cachet_recu.h"
#include <QWidget>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace zolt {

// The sample receipt of the stamp settings, redrawn at every change, with the stamp laid over it.
class ApercuCachet : public QWidget {
    Q_OBJECT
public:
    static constexpr int largeurCarte = 230;
    static constexpr int marge = 10;
    explicit ApercuCachet(QWidget* parent = nullptr);
    void definir(bool actif, const QString& image, double taille, double opacite, PositionCachet position, const QString& entreprise);
    // Where the stamp is drawn now (empty when none), in the card's coordinates, and how opaque.
    QRectF rectCachet() const;
    double opaciteCachet() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage imageVisible() const;
    // Where that image is drawn (the file is read once per painting).
    QRectF rectPour(const QImage& image) const;
    bool _actif = false;
    QString _image;
    double _taille = 35;
    double _opacite = 0.85;
    PositionCachet _position = PositionCachet::basDroite;
    QString _entreprise;
};

// The settings of the stamp laid over transaction receipts. Switch, size, opacity and position
// are a working copy until "Enregistrer"; a chosen image is copied and stored at once.
class CachetRecuScreen : public QWidget {
    Q_OBJECT
public:
    explicit CachetRecuScreen(QWidget* parent = nullptr);
    bool actif() const { return _actif; }
    QString cheminImage() const { return _chemin; }
    double taille() const { return _taille; }
    double opacite() const { return _opacite; }
    PositionCachet position() const { return _position; }
    QString entreprise() const { return _entreprise; }

private:
    QCoro::Task<> charger();
    QCoro::Task<> choisirImage();
    void sauver();
    void redessiner();
    void dire(const QString& texte, bool erreur = false);

    bool _actif = false;
    QString _chemin;
    double _taille = 35;
    double _opacite = 0.85;
    PositionCachet _position = PositionCachet::basDroite;
    QString _entreprise;

    QCheckBox* _interrupteur;
    ApercuCachet* _apercu;
    QPushButton* _boutonImage;
    QLabel* _legendeTaille;
    QSlider* _curseurTaille;
    QLabel* _legendeOpacite;
    QSlider* _curseurOpacite;
    QButtonGroup* _positions;
};
}
