#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace zolt {

// A small set of charts over Qt Charts, for the homes of the sectors.
namespace graphiques {

struct Part {
    QString nom;
    double valeur = 0;
    QColor couleur;
};

// Each part's share of the whole, rounded, followed by "%": "0%" for every part when the whole
// is 0 or less.
QStringList pourcentages(const QList<Part>& parts);

// A ring: one section per part with its colour, titled with its share, a hole in the middle.
QWidget* anneau(const QList<Part>& parts, int hauteur, QWidget* parent = nullptr);

struct Courbe {
    QString nom;
    QColor couleur;
    QList<double> valeurs;   // one per category, in order
};

// Curved lines with a dot at every point and the area under each tinted; categories along the
// bottom (their labels as given), values on the left, horizontal grid lines only.
QWidget* courbes(const QStringList& categories, const QList<Courbe>& lignes, int hauteur, QWidget* parent = nullptr);
}
}
