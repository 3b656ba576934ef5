/*
 * Builds chart widgets from plain data and has them drawn by a module loaded on first need. anneau
 * and courbes turn figures into a Camembert or Lignes description, then vueDeHauteur makes the
 * view and draws into it. creerVue and dessiner ask the same static pointer: when it is null, a
 * text label stands in for the view and dessiner leaves it alone.
 */
#include "components/graphiques.h"
#include "plateforme/modules.h"
#include <QLabel>

namespace zolt::graphiques {

namespace {
// Loaded once for the run: a module that failed to load is not looked for again.
ModuleGraphiques* moduleGraphiques()
{
    static ModuleGraphiques* module =
        chargerInterface<ModuleGraphiques>(QStringLiteral("zolt_graphiques"), QStringLiteral("⚠️ [Graphiques] module des graphiques introuvable : "));
    return module;
}

QWidget* vueDeHauteur(const Graphique& g, int hauteur, QWidget* parent)
{
    QWidget* vue = creerVue(parent);
    vue->setFixedHeight(hauteur);
    vue->setStyleSheet(QStringLiteral("background:transparent;"));
    dessiner(vue, g);
    return vue;
}
}

bool disponibles() { return moduleGraphiques() != nullptr; }

QWidget* creerVue(QWidget* parent)
{
    if (ModuleGraphiques* m = moduleGraphiques()) return m->creerVue(parent);
    auto* texte = new QLabel(QStringLiteral("Graphique indisponible sur cet appareil."), parent);
    texte->setObjectName(QStringLiteral("graphiqueIndisponible"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    texte->setStyleSheet(QStringLiteral("color:#6B7280;"));
    return texte;
}

void dessiner(QWidget* vue, const Graphique& graphique)
{
    if (ModuleGraphiques* m = moduleGraphiques(); m && vue) m->dessiner(vue, graphique);
}

QStringList pourcentages(const QList<Part>& parts)
{
    double tout = 0;
    for (const Part& p : parts) tout += p.valeur;
    QStringList r;
    // Each share is rounded by itself, so the titles need not add up to 100: three parts of 1 give
    // 33% each. The test on the total keeps the division away from zero.
    for (const Part& p : parts) r << QString::number(tout > 0 ? qRound64(p.valeur / tout * 100) : 0) + QLatin1Char('%');
    return r;
}

QWidget* anneau(const QList<Part>& parts, int hauteur, QWidget* parent)
{
    Camembert c;
    c.trou = 25.0 / 60.0 * 0.9;
    c.taille = 0.9;
    c.bordure = 2;
    c.pointsTitres = 10;
    const QStringList titres = pourcentages(parts);
    // A negative value becomes an empty slice, though it still lowers the total behind the titles.
    for (int i = 0; i < parts.size(); ++i) c.tranches.append({titres.at(i), qMax(0.0, parts.at(i).valeur), parts.at(i).couleur});
    QWidget* vue = vueDeHauteur({c, QMargins(0, 0, 0, 0), true}, hauteur, parent);
    vue->setObjectName(QStringLiteral("anneau"));
    vue->setAccessibleName(titres.join(QStringLiteral(", ")));
    return vue;
}

QWidget* courbes(const QStringList& categories, const QList<Courbe>& lignes, int hauteur, QWidget* parent)
{
    Lignes l;
    l.categories = categories;
    l.debutX = 0;
    // Four categories end the axis at 3, the last index; one or none still gives 0 to 1, never an
    // empty range.
    l.finX = qMax(1, int(categories.size()) - 1);
    double maximum = 0;
    for (const Courbe& c : lignes)
        for (double v : c.valeurs) maximum = qMax(maximum, v);
    // A tenth of headroom above the highest value: 200 gives 220. With no positive value the top
    // is 1, still above the axis's bottom of 0.
    l.hautY = maximum > 0 ? maximum * 1.1 : 1;
    l.pointsAxes = 9;
    l.couleurAxes = Qt::gray;
    l.couleurGrille = Qt::gray;
    l.couleurGrille.setAlpha(30);
    l.grilleVerticale = false;
    for (const Courbe& c : lignes) {
        SerieLignes s{c.nom, c.couleur, c.valeurs};
        s.points = 6;
        s.pointsAPart = true;
        s.aire = Aire::Voile;
        s.opaciteAire = 20 / 255.0;
        l.series << s;
    }
    QWidget* vue = vueDeHauteur({l, QMargins(0, 0, 0, 0), true}, hauteur, parent);
    vue->setObjectName(QStringLiteral("courbes"));
    return vue;
}
}
