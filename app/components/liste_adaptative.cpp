#include "components/liste_adaptative.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zolt {

ListeAdaptative::ListeAdaptative(int largeurTable, const QString& nom, QWidget* parent)
    : QWidget(parent), _largeurTable(largeurTable)
{
    setObjectName(nom);
    _pile = new QStackedLayout(this);
    for (const bool table : {false, true}) {
        auto* defil = new QScrollArea(this);
        defil->setObjectName(table ? QStringLiteral("vueTable") : QStringLiteral("vueCartes"));
        defil->setWidgetResizable(true);
        defil->setFrameShape(QFrame::NoFrame);
        if (!table) defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Scrolling near the end, or rows too few to fill the view, bring the next batch.
        connect(defil->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, table] { suiteSiProche(table); });
        connect(defil->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, table] { suiteSiProche(table); });
        _vues[table ? 1 : 0].defil = defil;
        _pile->addWidget(defil);
    }
}

void ListeAdaptative::setMargeBas(int px) { _margeBas = px; }

void ListeAdaptative::remplir(int lignes, const Carte& carte, const QStringList& entetes, const Cellules& cellules)
{
    _lignes = qMax(0, lignes);
    _carte = carte;
    _cellules = cellules;
    _entetes = entetes;
    for (Vue& v : _vues) v.prete = false;
    choisirVue();
}

void ListeAdaptative::preparer(bool table)
{
    Vue& v = _vues[table ? 1 : 0];
    v.prete = true;
    v.construites = 0;
    auto* contenu = new QWidget;
    if (table) {
        contenu->setObjectName(QStringLiteral("table"));
        auto* g = new QGridLayout(contenu);
        g->setContentsMargins(16, 12, 16, 12 + _margeBas);
        g->setHorizontalSpacing(24);
        g->setVerticalSpacing(6);
        for (int c = 0; c < _entetes.size(); ++c) {
            auto* e = new QLabel(_entetes.at(c), contenu);
            e->setObjectName(QStringLiteral("entete"));
            e->setStyleSheet(QStringLiteral("font-weight:bold;padding-bottom:6px;border-bottom:1px solid #BDBDBD;"));
            g->addWidget(e, 0, c);
            g->setColumnMinimumWidth(c, 90);
        }
        g->setColumnStretch(int(_entetes.size()), 1);
        g->setRowStretch(1, 1);
    } else {
        contenu->setObjectName(QStringLiteral("cartes"));
        auto* lc = new QVBoxLayout(contenu);
        lc->setContentsMargins(12, 12, 12, 12 + _margeBas);
        lc->setSpacing(8);
        lc->addStretch(1);
    }
    // The old rows go with their container; the scroll area starts again at the top.
    delete v.defil->takeWidget();
    v.contenu = contenu;
    contenu->installEventFilter(this);
    construireJusqua(table, lot);
    v.defil->setWidget(contenu);
}

void ListeAdaptative::construireJusqua(bool table, int n)
{
    Vue& v = _vues[table ? 1 : 0];
    const int fin = qMin(n, _lignes);
    if (v.construites >= fin || !v.contenu) return;
    if (table) {
        auto* g = static_cast<QGridLayout*>(v.contenu->layout());
        for (int i = v.construites; i < fin; ++i) {
            const QList<QWidget*> ws = _cellules(i, v.contenu);
            for (int c = 0; c < ws.size(); ++c) g->addWidget(ws.at(c), i + 1, c, Qt::AlignLeft | Qt::AlignVCenter);
        }
        // The stretch under the last row built keeps the rows at the top. It moves down with each
        // batch: a grid sized for every row, built or not, would be walked whole at each layout.
        g->setRowStretch(v.construites + 1, 0);
        g->setRowStretch(fin + 1, 1);
    } else {
        auto* lc = static_cast<QVBoxLayout*>(v.contenu->layout());
        // Before the closing stretch.
        for (int i = v.construites; i < fin; ++i) lc->insertWidget(lc->count() - 1, _carte(i, v.contenu));
    }
    v.construites = fin;
}

void ListeAdaptative::suiteSiProche(bool table)
{
    Vue& v = _vues[table ? 1 : 0];
    if (!v.prete || v.construites >= _lignes) return;
    const QScrollBar* barre = v.defil->verticalScrollBar();
    // Within a page of the end: the rows built no longer fill what the reader will see next.
    if (barre->value() < barre->maximum() - barre->pageStep()) return;
    construireJusqua(table, v.construites + lot);
}

void ListeAdaptative::construireTout()
{
    for (const bool table : {false, true}) {
        if (!_vues[table ? 1 : 0].prete) preparer(table);
        construireJusqua(table, _lignes);
    }
}

QWidget* ListeAdaptative::vueCartes()
{
    if (!_vues[0].prete) preparer(false);
    return _vues[0].contenu;
}

QWidget* ListeAdaptative::vueTable()
{
    if (!_vues[1].prete) preparer(true);
    return _vues[1].contenu;
}

bool ListeAdaptative::enTable() const { return width() >= _largeurTable; }

void ListeAdaptative::choisirVue()
{
    const bool table = enTable();
    if (!_vues[table ? 1 : 0].prete) preparer(table);
    _pile->setCurrentIndex(table ? 1 : 0);
    // The layout places only the view it shows, and a resize reaches the layout before this
    // widget: when the resize itself switches views, the view now shown would keep its first,
    // tiny size until something else moves the list. It takes the layout's place at once.
    if (QWidget* vue = _pile->currentWidget(); vue && !rect().isEmpty() && vue->geometry() != rect()) vue->setGeometry(rect());
}

bool ListeAdaptative::eventFilter(QObject* o, QEvent* e)
{
    // Rows too few to fill the view move no scroll bar: once the layout has placed the rows
    // built (after the scroll area has read their size), look again whether more are needed.
    if (e->type() == QEvent::LayoutRequest)
        for (const bool table : {false, true})
            if (o == _vues[table ? 1 : 0].contenu)
                QMetaObject::invokeMethod(this, [this, table] { suiteSiProche(table); }, Qt::QueuedConnection);
    return QWidget::eventFilter(o, e);
}

void ListeAdaptative::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    choisirVue();
}
}
