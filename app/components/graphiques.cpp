#include "components/graphiques.h"
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QValueAxis>
#include <cmath>

namespace zolt::graphiques {

namespace {
QChartView* grapheVue(QChart* chart, int hauteur, QWidget* parent)
{
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    auto* vue = new QChartView(chart, parent);
    vue->setRenderHint(QPainter::Antialiasing);
    vue->setFixedHeight(hauteur);
    vue->setStyleSheet(QStringLiteral("background:transparent;"));
    return vue;
}
}

QStringList pourcentages(const QList<Part>& parts)
{
    double tout = 0;
    for (const Part& p : parts) tout += p.valeur;
    QStringList r;
    for (const Part& p : parts) r << QString::number(tout > 0 ? qRound64(p.valeur / tout * 100) : 0) + QLatin1Char('%');
    return r;
}

QWidget* anneau(const QList<Part>& parts, int hauteur, QWidget* parent)
{
    auto* serie = new QPieSeries;
    serie->setHoleSize(25.0 / 60.0 * 0.9);
    serie->setPieSize(0.9);
    const QStringList titres = pourcentages(parts);
    for (int i = 0; i < parts.size(); ++i) {
        QPieSlice* s = serie->append(titres.at(i), qMax(0.0, parts.at(i).valeur));
        s->setColor(parts.at(i).couleur);
        s->setBorderColor(Qt::white);
        s->setBorderWidth(2);
        s->setLabelVisible(true);
        s->setLabelPosition(QPieSlice::LabelInsideNormal);
        s->setLabelColor(Qt::white);
        QFont f = s->labelFont();
        f.setBold(true);
        f.setPointSize(10);
        s->setLabelFont(f);
    }
    auto* chart = new QChart;
    chart->addSeries(serie);
    QChartView* vue = grapheVue(chart, hauteur, parent);
    vue->setObjectName(QStringLiteral("anneau"));
    vue->setAccessibleName(titres.join(QStringLiteral(", ")));
    return vue;
}

QWidget* courbes(const QStringList& categories, const QList<Courbe>& lignes, int hauteur, QWidget* parent)
{
    auto* chart = new QChart;
    auto* axeX = new QCategoryAxis;
    axeX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i < categories.size(); ++i) axeX->append(categories.at(i), i);
    axeX->setRange(0, qMax(1, int(categories.size()) - 1));
    axeX->setGridLineVisible(false);
    auto* axeY = new QValueAxis;
    axeY->setLabelFormat(QStringLiteral("%.0f"));
    double maximum = 0;
    for (const Courbe& c : lignes)
        for (double v : c.valeurs) maximum = qMax(maximum, v);
    axeY->setRange(0, maximum > 0 ? maximum * 1.1 : 1);
    QColor grille(Qt::gray);
    grille.setAlpha(30);
    axeY->setGridLineColor(grille);
    QFont petite = axeY->labelsFont();
    petite.setPointSize(9);
    axeX->setLabelsFont(petite);
    axeY->setLabelsFont(petite);
    axeX->setLabelsColor(Qt::gray);
    axeY->setLabelsColor(Qt::gray);
    chart->addAxis(axeX, Qt::AlignBottom);
    chart->addAxis(axeY, Qt::AlignLeft);
    for (const Courbe& c : lignes) {
        auto* ligne = new QSplineSeries;
        auto* points = new QScatterSeries;
        auto* bas = new QLineSeries;
        for (int i = 0; i < c.valeurs.size(); ++i) {
            ligne->append(i, c.valeurs.at(i));
            points->append(i, c.valeurs.at(i));
            bas->append(i, 0);
        }
        ligne->setName(c.nom);
        QPen trait(c.couleur);
        trait.setWidthF(2.5);
        ligne->setPen(trait);
        points->setColor(c.couleur);
        points->setBorderColor(c.couleur);
        points->setMarkerSize(6);
        // The area takes copies of its edges: the curve itself stays drawn on its own.
        auto* haut = new QLineSeries;
        haut->append(ligne->points());
        auto* aire = new QAreaSeries(haut, bas);
        QColor teinte = c.couleur;
        teinte.setAlpha(20);
        aire->setColor(teinte);
        aire->setBorderColor(Qt::transparent);
        for (QAbstractSeries* s : QList<QAbstractSeries*>{aire, ligne, points}) {
            chart->addSeries(s);
            s->attachAxis(axeX);
            s->attachAxis(axeY);
        }
    }
    QChartView* vue = grapheVue(chart, hauteur, parent);
    vue->setObjectName(QStringLiteral("courbes"));
    return vue;
}
}
