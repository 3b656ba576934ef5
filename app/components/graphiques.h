#pragma once
#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtPlugin>
#include <variant>

namespace zolt {

// Charts, described as plain data and drawn by the charts module (Qt Charts), loaded the first
// time a chart is shown so that a start that shows none does not pay for it. Where the module
// cannot be loaded, a chart's place says so in a short text.
namespace graphiques {

// A pie or a ring, one slice per part.
struct Tranche {
    QString titre;              // written on the slice
    double valeur = 0;
    QColor couleur;
    bool titreVisible = true;
    QString bulle;              // shown while the pointer is over the slice, when given
};
struct Camembert {
    QList<Tranche> tranches;
    double trou = 0;            // the hole, as a share of the chart's size
    double taille = 0.7;        // the pie, same
    int bordure = -1;           // width of a white border between slices; below 0, the default
    bool titresDroits = false;  // titles kept level, or else along their slice
    int pointsTitres = 0;       // point size of the (bold, white) titles; 0, the default
};

// Bars per category, one set per series side by side.
struct SerieBarres {
    QString nom;
    QColor couleur;
    bool bordureCouleur = false;   // bars outlined in their own colour
    QList<double> valeurs;         // one per category
    QStringList bulles;            // one per value, shown while the pointer is over its bar
};
struct Barres {
    QStringList categories;
    QList<SerieBarres> series;
    double largeur = 0.5;
    double haut = 1;               // top of the value axis (its bottom is 0)
    bool grilleVerticale = true;
};

// Lines over categories.
enum class Trait { Courbe, Droit, Pointille };
enum class Aire {
    Aucune,
    SousLaLigne,   // the area under the line takes its place, outlined by the line's pen and dots
    Voile,         // a tint without border from the line down to the bottom of the value axis
};
struct SerieLignes {
    QString nom;
    QColor couleur;
    QList<double> valeurs;      // one per category
    Trait trait = Trait::Courbe;
    double epaisseur = 2.5;
    int points = 0;             // size of the dot at every value; 0, none
    bool pointsAPart = false;   // the dots drawn over the line as a series of their own
    Aire aire = Aire::Aucune;
    double opaciteAire = 0.15;
    int decimalesAuClic = -1;   // a click on the line shows the value with that many decimals
};
struct Lignes {
    // Categories, either as labels on their values (from `debutX` to `finX`), or as the bands of
    // a category axis with the points in the middle of each band.
    enum class Axe { Valeurs, Bandes };
    QStringList categories;
    QList<SerieLignes> series;
    Axe axe = Axe::Valeurs;
    double debutX = 0, finX = 1;
    double basY = 0, hautY = 1;
    int pointsAxes = 0;          // point size of the axes' labels; 0, the default
    QColor couleurAxes;          // colour of the axes' labels; invalid, the default
    QColor couleurGrille;        // colour of the horizontal grid lines; invalid, the default
    bool grilleVerticale = true;
};

struct Graphique {
    std::variant<Camembert, Barres, Lignes> contenu;
    QMargins marges;
    bool anime = false;              // the series grow in over 150 ms
    bool inclinerSiEtroit = false;   // category labels tilted when a band is too narrow for them
};

// A chart's place: the module's chart view, or a short text when no module can be loaded.
QWidget* creerVue(QWidget* parent = nullptr);
// Draws the chart in a place made by creerVue, in place of what it showed.
void dessiner(QWidget* vue, const Graphique& graphique);
// True once the charts module is loaded; loads it when still needed.
bool disponibles();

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

// What the charts module provides.
class ModuleGraphiques {
public:
    virtual ~ModuleGraphiques() = default;
    virtual QWidget* creerVue(QWidget* parent) = 0;
    virtual void dessiner(QWidget* vue, const graphiques::Graphique& graphique) = 0;
};
}

#define ZOLT_MODULE_GRAPHIQUES_IID "zolt.ModuleGraphiques/1"
Q_DECLARE_INTERFACE(zolt::ModuleGraphiques, ZOLT_MODULE_GRAPHIQUES_IID)
