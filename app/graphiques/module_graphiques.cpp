// The module that the application loads the first time it shows a chart: the plain
// descriptions of components/graphiques.h drawn with Qt Charts.
#include "components/graphiques.h"
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLineSeries>
#include <QObject>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

namespace zolt {
namespace {
using namespace graphiques;

// Name of the dynamic property that dessiner sets on a view and inclinerSiEtroit reads. Kept on
// the view, the choice is still known at a later resize.
const char* const proprieteInclinaison = "zoltInclinerSiEtroit";

void titrerTranches(QPieSlice* s, const Camembert& c, const Tranche& t)
{
    s->setColor(t.couleur);
    // A negative width leaves the default outline; 0 and above ask for a white one.
    if (c.bordure >= 0) {
        s->setBorderColor(Qt::white);
        s->setBorderWidth(c.bordure);
    }
    s->setLabelVisible(t.titreVisible);
    s->setLabelPosition(c.titresDroits ? QPieSlice::LabelInsideHorizontal : QPieSlice::LabelInsideNormal);
    s->setLabelColor(Qt::white);
    QFont f = s->labelFont();
    f.setBold(true);
    if (c.pointsTitres > 0) f.setPointSize(c.pointsTitres);
    s->setLabelFont(f);
}

void remplirCamembert(QChart* chart, QChartView* vue, const Camembert& c)
{
    auto* serie = new QPieSeries;
    // Hole and pie sizes are fractions of the plot area, and Qt keeps the hole no larger than the
    // pie.
    serie->setHoleSize(c.trou);
    serie->setPieSize(c.taille);
    for (const Tranche& t : c.tranches) {
        QPieSlice* s = serie->append(t.titre, t.valeur);
        titrerTranches(s, c, t);
        // The text is copied into the handler, since the description may be gone by the time the
        // pointer passes over the slice. The view as context ends the connection with it.
        if (!t.bulle.isEmpty())
            QObject::connect(s, &QPieSlice::hovered, vue, [bulle = t.bulle](bool dessus) {
                if (dessus) QToolTip::showText(QCursor::pos(), bulle);
            });
    }
    chart->addSeries(serie);
}

QValueAxis* axeDesValeurs(double bas, double haut)
{
    auto* axe = new QValueAxis;
    // Labels have no decimals: a tick at 2.7 reads "3".
    axe->setLabelFormat(QStringLiteral("%.0f"));
    axe->setRange(bas, haut);
    return axe;
}

void remplirBarres(QChart* chart, QChartView* vue, const Barres& b)
{
    auto* serie = new QBarSeries;
    serie->setBarWidth(b.largeur);
    for (const SerieBarres& s : b.series) {
        auto* set = new QBarSet(s.nom);
        set->setColor(s.couleur);
        if (s.bordureCouleur) set->setBorderColor(s.couleur);
        for (double v : s.valeurs) set->append(v);
        if (!s.bulles.isEmpty())
            QObject::connect(set, &QBarSet::hovered, vue, [bulles = s.bulles](bool dessus, int j) {
                // There may be fewer tips than bars, so the index is checked: with 3 tips for 5
                // bars, the last two show nothing.
                if (dessus && j >= 0 && j < bulles.size()) QToolTip::showText(QCursor::pos(), bulles.at(j));
            });
        serie->append(set);
    }
    chart->addSeries(serie);
    auto* axeX = new QBarCategoryAxis;
    axeX->append(b.categories);
    if (!b.grilleVerticale) axeX->setGridLineVisible(false);
    // Bars are measured from 0, and b.haut must cover the highest value for it to be seen whole.
    QValueAxis* axeY = axeDesValeurs(0, b.haut);
    chart->addAxis(axeX, Qt::AlignBottom);
    chart->addAxis(axeY, Qt::AlignLeft);
    // A series can be attached only to an axis of its own chart, so both axes and the series are
    // added first.
    serie->attachAxis(axeX);
    serie->attachAxis(axeY);
}

QLineSeries* ligneDe(const SerieLignes& s)
{
    // Straight and dashed lines join the points directly; other kinds of stroke are smoothed. A
    // spline series is also a line series, so callers treat both alike.
    QLineSeries* ligne = s.trait == Trait::Droit || s.trait == Trait::Pointille ? new QLineSeries : new QSplineSeries;
    ligne->setName(s.nom);
    // A point's x is its rank, 0 for the first value. Both kinds of horizontal axis in
    // remplirLignes are set up for that.
    for (int i = 0; i < s.valeurs.size(); ++i) ligne->append(i, s.valeurs.at(i));
    return ligne;
}

QPen traitDe(const SerieLignes& s)
{
    QPen pen(s.couleur, s.epaisseur);
    // Qt counts dashes in pen widths, so dividing keeps them at 6 pixels drawn and 4 empty: a
    // width of 2 gives {3, 2}, which is 6 and 4 once multiplied. The width must not be 0.
    if (s.trait == Trait::Pointille) pen.setDashPattern({6 / s.epaisseur, 4 / s.epaisseur});
    return pen;
}

// Two roles are kept apart: axeCategories carries the labels and grid, and axeX places the points.
// With Axe::Valeurs one axis plays both; otherwise a hidden value axis lies under the category
// bands.
void remplirLignes(QChart* chart, QChartView* vue, const Lignes& l)
{
    QAbstractAxis* axeCategories = nullptr;
    QAbstractAxis* axeX = nullptr;
    if (l.axe == Lignes::Axe::Valeurs) {
        auto* axe = new QCategoryAxis;
        axe->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Each label is put at its own rank, right under the point that has the same x. Qt ignores
        // a label that is already on the axis.
        for (int i = 0; i < l.categories.size(); ++i) axe->append(l.categories.at(i), i);
        axe->setRange(l.debutX, l.finX);
        axeCategories = axeX = axe;
    } else {
        // The points sit in the middle of each category's band.
        auto* bandes = new QBarCategoryAxis;
        bandes->append(l.categories);
        // first() and last() need at least one category.
        if (!l.categories.isEmpty()) bandes->setRange(l.categories.first(), l.categories.last());
        auto* rangs = new QValueAxis;
        // Four categories give the range -0.5 to 3.5, so each band is 1 wide and point 2 falls in
        // the middle of the third, which runs from 1.5 to 2.5.
        rangs->setRange(-0.5, l.categories.size() - 0.5);
        rangs->setVisible(false);
        axeCategories = bandes;
        axeX = rangs;
    }
    if (!l.grilleVerticale) axeCategories->setGridLineVisible(false);
    QValueAxis* axeY = axeDesValeurs(l.basY, l.hautY);
    if (l.couleurGrille.isValid()) axeY->setGridLineColor(l.couleurGrille);
    if (l.pointsAxes > 0) {
        QFont petite = axeY->labelsFont();
        petite.setPointSize(l.pointsAxes);
        axeCategories->setLabelsFont(petite);
        axeY->setLabelsFont(petite);
    }
    if (l.couleurAxes.isValid()) {
        axeCategories->setLabelsColor(l.couleurAxes);
        axeY->setLabelsColor(l.couleurAxes);
    }
    chart->addAxis(axeCategories, Qt::AlignBottom);
    chart->addAxis(axeY, Qt::AlignLeft);
    // In the other mode the axis is already in the chart and must not be added twice.
    if (axeX != axeCategories) chart->addAxis(axeX, Qt::AlignBottom);

    for (const SerieLignes& s : l.series) {
        QLineSeries* ligne = ligneDe(s);
        const QPen pen = traitDe(s);
        ligne->setPen(pen);
        ligne->setColor(s.couleur);
        if (s.points > 0 && !s.pointsAPart) {
            ligne->setPointsVisible(true);
            ligne->setMarkerSize(s.points);
        }
        // Series are gathered from back to front: the area first, then the line, then separate
        // points, so that the fill does not cover them.
        QList<QAbstractSeries*> series;
        QColor teinte = s.couleur;
        // The opacity touches only the fill; the pen keeps the full colour.
        teinte.setAlphaF(s.opaciteAire);
        if (s.aire == Aire::SousLaLigne) {
            // The area draws its upper edge itself, so the line is not added to the chart. It is
            // made a child of the area so as to be freed with it.
            auto* aire = new QAreaSeries(ligne);
            ligne->setParent(aire);
            aire->setBrush(teinte);
            aire->setPen(pen);
            aire->setPointsVisible(true);
            series << aire;
        } else {
            if (s.aire == Aire::Voile) {
                // The area takes copies of its edges: the line itself stays drawn on its own.
                auto* haut = new QLineSeries;
                auto* bas = new QLineSeries;
                for (int i = 0; i < s.valeurs.size(); ++i) {
                    haut->append(i, s.valeurs.at(i));
                    bas->append(i, l.basY);
                }
                auto* aire = new QAreaSeries(haut, bas);
                haut->setParent(aire);
                bas->setParent(aire);
                aire->setBrush(teinte);
                aire->setPen(Qt::NoPen);
                series << aire;
            }
            series << ligne;
        }
        if (s.pointsAPart) {
            auto* points = new QScatterSeries;
            for (int i = 0; i < s.valeurs.size(); ++i) points->append(i, s.valeurs.at(i));
            points->setColor(s.couleur);
            points->setBorderColor(s.couleur);
            points->setMarkerSize(s.points);
            series << points;
        }
        // A negative number turns the tip off. Otherwise it is the count of decimals: 12.345 with
        // 1 shows "12.3".
        if (s.decimalesAuClic >= 0)
            QObject::connect(ligne, &QXYSeries::clicked, vue, [vue = QPointer<QChartView>(vue), n = s.decimalesAuClic](const QPointF& p) {
                if (vue) QToolTip::showText(QCursor::pos(), QString::number(p.y(), 'f', n), vue);
            });
        for (QAbstractSeries* serie : series) {
            // The chart takes ownership of the series here, and the axes can be attached only
            // afterwards.
            chart->addSeries(serie);
            serie->attachAxis(axeX);
            serie->attachAxis(axeY);
        }
    }
}

// Category labels are tilted when a band is too narrow for the longest one, so that they are
// never cut short.
void inclinerSiEtroit(QChartView* vue)
{
    if (!vue->chart() || !vue->property(proprieteInclinaison).toBool()) return;
    for (QAbstractAxis* a : vue->chart()->axes(Qt::Horizontal)) {
        auto* axe = qobject_cast<QBarCategoryAxis*>(a);
        // Only band axes are tilted; the axis made for Axe::Valeurs is of another type and keeps
        // its labels. An empty axis is skipped, which also avoids dividing by zero below.
        if (!axe || axe->count() == 0) continue;
        const QFontMetrics fm(axe->labelsFont());
        int plusLong = 0;
        for (const QString& t : axe->categories()) plusLong = std::max(plusLong, fm.horizontalAdvance(t));
        // The value axis and the margins take about 80 pixels; each label keeps some air.
        const double parCategorie = double(vue->width() - 80) / axe->count();
        // For a view 480 wide with 5 categories, each band has (480 - 80) / 5 = 80 pixels. A
        // longest label of 60 needs 84 and is tilted; one of 50 needs 74 and stays level.
        axe->setLabelsAngle(plusLong + 24 > parCategorie ? -45 : 0);
    }
}

// Repeats the tilt test each time the view changes size. It is a child of the view, so _vue stays
// valid as long as the filter exists.
class InclinaisonAuRedimensionnement : public QObject {
public:
    explicit InclinaisonAuRedimensionnement(QChartView* vue) : QObject(vue), _vue(vue) { vue->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) inclinerSiEtroit(_vue);
        // The event is let through, since the view must still lay out its chart.
        return false;
    }

private:
    QChartView* _vue;
};
}

// The plugin's entry point. creerVue hands out a plain QWidget, so the application needs no Qt
// Charts type, and dessiner casts it back and builds a new chart at each call.
class GraphiquesQt : public QObject, public ModuleGraphiques {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOLT_MODULE_GRAPHIQUES_IID)
    Q_INTERFACES(zolt::ModuleGraphiques)
public:
    QWidget* creerVue(QWidget* parent) override
    {
        auto* vue = new QChartView(parent);
        vue->setRenderHint(QPainter::Antialiasing);
        return vue;
    }

    void dessiner(QWidget* widget, const Graphique& g) override
    {
        auto* vue = qobject_cast<QChartView*>(widget);
        // A widget that is not a chart view is left alone.
        if (!vue) return;
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(g.marges);
        if (g.anime) {
            chart->setAnimationOptions(QChart::SeriesAnimations);
            chart->setAnimationDuration(150);
        }
        if (const auto* c = std::get_if<Camembert>(&g.contenu)) remplirCamembert(chart, vue, *c);
        else if (const auto* b = std::get_if<Barres>(&g.contenu)) remplirBarres(chart, vue, *b);
        else if (const auto* l = std::get_if<Lignes>(&g.contenu)) remplirLignes(chart, vue, *l);
        QChart* ancien = vue->chart();
        vue->setChart(chart);
        // setChart hands the previous chart back to the caller, so it must be deleted here, and
        // only after the view has let go of it. Its series and their connections go with it.
        delete ancien;
        // Tests the property before the next line writes it, so drawing again with the option on
        // does not add another filter.
        if (g.inclinerSiEtroit && !vue->property(proprieteInclinaison).toBool()) new InclinaisonAuRedimensionnement(vue);
        vue->setProperty(proprieteInclinaison, g.inclinerSiEtroit);
        // The first labels must not wait for a resize.
        inclinerSiEtroit(vue);
    }
};
}

#include "module_graphiques.moc"
