/*
 * Paints the figure cards and lays them out in a grid. The grid builds one card per definition,
 * and a press on a card, by mouse or key, comes back through touchee and leaves the grid as
 * carteTouchee with that card's definition. Placement follows the width: it gives the columns, the
 * columns give the rows, and the rows fix the grid's own height. New cards and a new size run the
 * same placement.
 */
#include "tableau_de_bord/carte_chiffre.h"
#include "components/icone.h"
#include "ecrans_secteur/accueil_secteur.h"
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace zolt {

CarteChiffre::CarteChiffre(const DefCarte& def, QWidget* parent) : QAbstractButton(parent), _def(def)
{
    setObjectName(QStringLiteral("carte_") + def.libelle);
    // Heard as it is seen: the title, the line under it, then the figure (a line per currency).
    accueil::nommerCarte(this, QStringList{def.libelle, def.sousTitre} + def.figure.split(QLatin1Char('\n')));
    setToolTip(def.libelle + QStringLiteral(" : ") + def.figure);
    setFixedHeight(hauteur);
    setMinimumWidth(120);
    setCursor(Qt::PointingHandCursor);
    // A Tab stop that Space and Return open, its focus drawn as on every home's card.
    accueil::carteAuClavier(this);
    setProperty("icone", def.icone);
    connect(this, &QAbstractButton::clicked, this, &CarteChiffre::touchee);
}

void CarteChiffre::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath fond;
    fond.addRoundedRect(r, 14, 14);
    QLinearGradient degrade(r.topLeft(), r.bottomRight());
    degrade.setColorAt(0, _def.couleur.lighter(112));
    degrade.setColorAt(1, _def.couleur);
    p.fillPath(fond, degrade);
    // The theme's icon, large and faint in the lower right corner, under the texts.
    if (!_def.icone.isEmpty()) {
        const int cote = 50;
        p.drawPixmap(width() - cote - 10, height() - cote - 6, pixmapIcone(_def.icone, cote, QColor(255, 255, 255, 60)));
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.drawPath(fond);
    }
    const int marge = 12;
    const int largeurTexte = width() - 2 * marge;
    QFont fLibelle = font();
    fLibelle.setBold(true);
    fLibelle.setPixelSize(12);
    QFont fFigure = font();
    fFigure.setBold(true);
    fFigure.setPixelSize(17);
    QFont fSous = font();
    fSous.setPixelSize(10);
    p.setPen(QColor(255, 255, 255, 230));
    p.setFont(fLibelle);
    const QFontMetrics mL(fLibelle);
    p.drawText(QRect(marge, 8, largeurTexte, mL.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mL.elidedText(_def.libelle.toUpper(), Qt::ElideRight, largeurTexte));
    int y = 8 + mL.height() + 2;
    if (!_def.sousTitre.isEmpty()) {
        p.setFont(fSous);
        const QFontMetrics mS(fSous);
        p.drawText(QRect(marge, y, largeurTexte, mS.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   mS.elidedText(_def.sousTitre, Qt::ElideRight, largeurTexte));
        y += mS.height();
    }
    // The figure: two lines at most, the second cut when more follow.
    p.setPen(Qt::white);
    const QStringList lignes = _def.figure.split(QLatin1Char('\n'));
    QFontMetrics mF(fFigure);
    const int place = height() - y - 6;
    // The figure drops from 17 to 14 pixels when it has several lines, is too wide, or lacks room
    // for two lines. With a 15-pixel label and a 12-pixel subtitle, y is 37 and place is 90 - 37 -
    // 6 = 47: a line height of 20 fits twice, one of 24 does not.
    if (lignes.size() > 1 || mF.horizontalAdvance(lignes.value(0)) > largeurTexte || place < 2 * mF.height()) fFigure.setPixelSize(14);
    p.setFont(fFigure);
    // Metrics keep the font they were made from, so they are taken again after the size may have
    // changed.
    mF = QFontMetrics(fFigure);
    for (int i = 0; i < qMin<int>(2, int(lignes.size())); ++i) {
        QString t = lignes.at(i);
        // With three currencies the second line carries this mark, so the reader knows that a
        // further one exists.
        if (i == 1 && lignes.size() > 2) t += QStringLiteral(" …");
        p.drawText(QRect(marge, y + i * mF.height(), largeurTexte, mF.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   mF.elidedText(t, Qt::ElideRight, largeurTexte));
    }
}

void CarteChiffre::keyPressEvent(QKeyEvent* e)
{
    // Space is taken here as well and kept from the base class, which would turn it into a click
    // on release and so emit touchee a second time.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        emit touchee();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

GrilleCartes::GrilleCartes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("grilleCartes"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void GrilleCartes::setCartes(const QList<DefCarte>& cartes, bool caissier)
{
    qDeleteAll(_cartes);
    _cartes.clear();
    _caissier = caissier;
    for (const auto& d : cartes) {
        auto* c = new CarteChiffre(d, this);
        connect(c, &CarteChiffre::touchee, this, [this, c] { emit carteTouchee(c->def()); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        c->show();
        _cartes.append(c);
    }
    placer();
}

int GrilleCartes::heightForWidth(int largeur) const
{
    const int n = int(_cartes.size());
    // Without this, no cards would give 0 rows and a height of 0 * 90 - 10 = -10.
    if (n == 0) return 0;
    const int cols = colonnesGrille(largeur, _caissier);
    // Rounds up: 9 cards in 4 columns need (9 + 3) / 4 = 3 rows, hence 3 * 90 + 2 * 10 = 290
    // pixels.
    const int rangs = (n + cols - 1) / cols;
    return rangs * CarteChiffre::hauteur + (rangs - 1) * 10;
}

void GrilleCartes::resizeEvent(QResizeEvent*) { placer(); }

void GrilleCartes::placer()
{
    const int w = width();
    _colonnes = colonnesGrille(w, _caissier);
    // The gaps are taken off before sharing the width: 620 pixels in 3 columns give (620 - 20) / 3
    // = 200, with cards at 0, 210 and 420. The floor of 1 covers a grid that has no width yet.
    const int largeurCase = qMax(1, (w - (_colonnes - 1) * 10) / _colonnes);
    for (int i = 0; i < _cartes.size(); ++i) {
        const int ligne = i / _colonnes, col = i % _colonnes;
        _cartes[i]->setGeometry(col * (largeurCase + 10), ligne * (CarteChiffre::hauteur + 10), largeurCase, CarteChiffre::hauteur);
    }
    const int h = heightForWidth(w);
    // Setting the height causes another resize and so another placer(). The height depends on the
    // width and the number of cards, so the second pass finds it unchanged and the cycle ends
    // here.
    if (minimumHeight() != h) setFixedHeight(h);
}
}
