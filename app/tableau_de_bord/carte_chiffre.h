#pragma once
#include "tableau_de_bord/cartes_dashboard.h"
#include <QAbstractButton>

namespace zolt {

// A figure card: its label upper-cased on one line, the figure on at most two lines, an optional
// subtitle, on a coloured tile 90 high. Screen readers read the label as its name and the figure
// as its description; it is a button, so assistive tools can press it.
class CarteChiffre : public QAbstractButton {
    Q_OBJECT
public:
    explicit CarteChiffre(const DefCarte& def, QWidget* parent = nullptr);
    const DefCarte& def() const { return _def; }
    static constexpr int hauteur = 90;

signals:
    void touchee();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    DefCarte _def;
};

// The cards laid out in as many columns as the width allows, 10 apart both ways.
class GrilleCartes : public QWidget {
    Q_OBJECT
public:
    explicit GrilleCartes(QWidget* parent = nullptr);
    void setCartes(const QList<DefCarte>& cartes, bool caissier);
    QList<CarteChiffre*> cartes() const { return _cartes; }
    int colonnes() const { return _colonnes; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

signals:
    void carteTouchee(const DefCarte& def);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void placer();
    QList<CarteChiffre*> _cartes;
    bool _caissier = false;
    int _colonnes = 2;
};
}
