#include "components/liste_adaptative.h"
#include "components/vider_disposition.h"
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <limits>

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
        // A Tab stop on the pane itself says nothing: the focus goes to the rows' controls.
        defil->setFocusPolicy(Qt::NoFocus);
        if (!table) defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Scrolling near the end, or rows too few to fill the view, bring the next batch.
        connect(defil->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, table] { suiteSiProche(table); });
        connect(defil->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, table] { suiteSiProche(table); });
        _vues[table ? 1 : 0].defil = defil;
        _pile->addWidget(defil);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* maintenant) { focusArrive(maintenant); });
}

void ListeAdaptative::setMargeBas(int px) { _margeBas = px; }

void ListeAdaptative::setToutConstruire(bool oui) { _toutConstruire = oui; }

void ListeAdaptative::setAppretTable(std::function<void(QWidget*)> appret) { _appretTable = std::move(appret); }

void ListeAdaptative::remplir(int lignes, const Carte& carte, const QStringList& entetes, const Cellules& cellules, const MajCarte& majCarte,
                              const MajCellules& majCellules)
{
    const bool memesEntetes = entetes == _entetes;
    _lignes = qMax(0, lignes);
    _carte = carte;
    _cellules = cellules;
    _entetes = entetes;
    _majCarte = majCarte;
    _majCellules = majCellules;
    const bool table = enTable();
    // The view shown keeps its rows when the screen can put other rows into them; the other
    // view is built again when it is shown.
    const bool garde = memesEntetes && reutiliser(table);
    for (int i = 0; i < 2; ++i)
        if (!garde || i != (table ? 1 : 0)) _vues[i].prete = false;
    choisirVue();
}

bool ListeAdaptative::reutiliser(bool table)
{
    Vue& v = _vues[table ? 1 : 0];
    if (!v.prete || !v.contenu || (table ? !_majCellules : !_majCarte)) return false;
    // Rows a reader scrolled to are not kept: the list starts again at the top, a view high.
    // The rows built past the fill's last stay, hidden, for the next fill that needs them.
    const int cible = v.rangs.isEmpty() ? 0 : lignesVoulues(table, false);
    for (int i = cible; i < v.rangs.size(); ++i) qDeleteAll(v.rangs.at(i));
    if (v.rangs.size() > cible) v.rangs.resize(cible);
    v.construites = 0;
    for (int i = qMin(_lignes, int(v.rangs.size())); i < v.rangs.size(); ++i)
        for (QWidget* w : v.rangs.at(i)) w->hide();
    v.defil->verticalScrollBar()->setValue(0);
    if (v.rangs.isEmpty()) {
        remplirVue(table);
        chainer(table, 0);
    } else
        construireJusqua(table, cible);
    return true;
}

void ListeAdaptative::preparer(bool table)
{
    Vue& v = _vues[table ? 1 : 0];
    v.prete = true;
    v.construites = 0;
    v.rangs.clear();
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
        v.ligneEtiree = 1;
    } else {
        contenu->setObjectName(QStringLiteral("cartes"));
        auto* lc = new QVBoxLayout(contenu);
        lc->setContentsMargins(12, 12, 12, 12 + _margeBas);
        lc->setSpacing(8);
        lc->addStretch(1);
    }
    if (table && _appretTable) _appretTable(contenu);
    // The old rows go with their container, on a later turn (a screen reader may be reading
    // them); the scroll area starts again at the top.
    retirerPlusTard(v.defil->takeWidget());
    v.contenu = contenu;
    contenu->installEventFilter(this);
    remplirVue(table);
    v.defil->setWidget(contenu);
    chainer(table, 0);
}

int ListeAdaptative::hauteurVisible(bool table) const
{
    // A list hidden for a while (a search that found nothing) keeps the height it was shown
    // with; one never shown has no size of its own: its window bounds what it will show.
    const Vue& v = _vues[table ? 1 : 0];
    const QWidget* vue = v.defil->viewport();
    // A view just made current is placed over the whole list on a later turn: until then the list's
    // own height is what it will show.
    if (isVisible() && vue->isVisible() && vue->height() > 0 && v.defil->height() == height()) v.hauteurVue = vue->height();
    else if (isVisible() && height() > 0) v.hauteurVue = height();
    return v.hauteurVue > 0 ? v.hauteurVue : qMax(window()->height(), 200);
}

int ListeAdaptative::lignesVoulues(bool table, bool bornees) const
{
    // The first row tells how many fill the view, and two more: building a whole batch at every
    // keystroke of a search cost more than the rows a reader can see.
    const Vue& v = _vues[table ? 1 : 0];
    const int borne = bornees ? _lignes : std::numeric_limits<int>::max();
    if (_toutConstruire) return borne;
    if (v.rangs.isEmpty()) return qMin(borne, lot);
    int hauteur = 0;
    for (QWidget* w : v.rangs.first()) hauteur = qMax(hauteur, w->sizeHint().height());
    if (hauteur <= 0) return qMin(borne, lot);
    // The rows fill what the view shows under the content's top margin and, in the table, its
    // header row.
    QLayout* disposition = v.contenu->layout();
    int dessus = disposition->contentsMargins().top();
    if (table) {
        auto* g = static_cast<QGridLayout*>(disposition);
        hauteur += g->verticalSpacing();
        int entete = 0;
        for (int c = 0; c < g->columnCount(); ++c)
            if (QLayoutItem* i = g->itemAtPosition(0, c)) entete = qMax(entete, i->sizeHint().height());
        dessus += entete + g->verticalSpacing();
    } else
        hauteur += disposition->spacing();
    v.hauteurLigne = hauteur;
    const int place = qMax(hauteur, hauteurVisible(table) - dessus);
    return qMin(borne, (place + hauteur - 1) / hauteur + 2);
}

void ListeAdaptative::remplirVue(bool table)
{
    if (_lignes == 0) return;
    construireJusqua(table, 1);
    construireJusqua(table, lignesVoulues(table));
}

void ListeAdaptative::construireJusqua(bool table, int n)
{
    Vue& v = _vues[table ? 1 : 0];
    const int fin = qMin(n, _lignes);
    if (v.construites >= fin || !v.contenu) return;
    // Rows kept from an earlier fill take this fill's rows first (they exist only for a screen
    // that can put another row into them).
    for (int i = v.construites; i < fin && i < v.rangs.size(); ++i) {
        if (table)
            _majCellules(i, v.rangs.at(i));
        else
            _majCarte(i, v.rangs.at(i).first());
        for (QWidget* w : v.rangs.at(i)) w->show();
    }
    const int debut = qMax(v.construites, int(v.rangs.size()));
    if (table) {
        auto* g = static_cast<QGridLayout*>(v.contenu->layout());
        for (int i = debut; i < fin; ++i) {
            const QList<QWidget*> ws = _cellules(i, v.contenu);
            for (int c = 0; c < ws.size(); ++c) g->addWidget(ws.at(c), i + 1, c, Qt::AlignLeft | Qt::AlignVCenter);
            v.rangs.append(ws);
        }
        // The stretch under the last row built keeps the rows at the top. It moves down with each
        // batch: a grid sized for every row, built or not, would be walked whole at each layout.
        // Each change of a stretch lays the whole grid out again: a refill that keeps its rows
        // leaves it where it is.
        if (v.ligneEtiree != fin + 1) {
            g->setRowStretch(v.ligneEtiree, 0);
            g->setRowStretch(fin + 1, 1);
            v.ligneEtiree = fin + 1;
        }
    } else {
        auto* lc = static_cast<QVBoxLayout*>(v.contenu->layout());
        // Before the closing stretch.
        for (int i = debut; i < fin; ++i) {
            QWidget* carte = _carte(i, v.contenu);
            lc->insertWidget(lc->count() - 1, carte);
            v.rangs.append({carte});
        }
    }
    v.construites = fin;
}

void ListeAdaptative::suiteSiProche(bool table)
{
    Vue& v = _vues[table ? 1 : 0];
    if (!v.prete || v.construites >= _lignes) return;
    const QScrollBar* barre = v.defil->verticalScrollBar();
    // Within a row of the end: the rows built no longer fill what the reader will see next. The
    // first rows reach two rows below the view, so a list just filled waits for its reader to
    // scroll.
    const int marge = v.hauteurLigne > 0 ? v.hauteurLigne : barre->pageStep() / 8;
    if (barre->value() < barre->maximum() - marge) return;
    // The bar may not have read the height of the rows last built yet (the layout tells it on a
    // later turn): rows that reach past what the reader sees wait, rather than bring a batch no
    // one sees.
    if (barre->value() + hauteurVisible(table) < v.contenu->sizeHint().height() - marge) return;
    construireEtChainer(table, v.construites + lot);
}

void ListeAdaptative::construireEtChainer(bool table, int n)
{
    const int avant = _vues[table ? 1 : 0].construites;
    construireJusqua(table, n);
    if (_vues[table ? 1 : 0].construites > avant && avant > 0) chainer(table, avant);
}

int ListeAdaptative::rangDe(bool table, const QWidget* w) const
{
    const Vue& v = _vues[table ? 1 : 0];
    if (!v.contenu || !w) return -1;
    // The row's own widget: the child of the content that holds `w`.
    while (w && w->parentWidget() != v.contenu) w = w->parentWidget();
    if (!w) return -1;
    for (int i = 0; i < v.construites && i < v.rangs.size(); ++i)
        if (v.rangs.at(i).contains(const_cast<QWidget*>(w))) return i;
    return -1;
}

QList<QWidget*> ListeAdaptative::focalisables(bool table, int rang) const
{
    const Vue& v = _vues[table ? 1 : 0];
    QList<QWidget*> l;
    if (rang < 0 || rang >= v.rangs.size()) return l;
    // A control just built is not shown yet (its layout shows it on a later turn); one hidden on
    // purpose is left out.
    const auto prend = [](const QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) && w->isEnabled();
    };
    for (QWidget* w : v.rangs.at(rang)) {
        if (prend(w)) l << w;
        for (QWidget* e : w->findChildren<QWidget*>())
            if (prend(e)) l << e;
    }
    return l;
}

void ListeAdaptative::chainer(bool table, int debut)
{
    // Rows built later are made at the end of the window's focus chain, after every control
    // made since the first rows: Tab would leave the list for them, or wrap, before the new rows.
    // The first rows follow the control before the list.
    QWidget* ancre = nullptr;
    for (int i = debut - 1; i >= 0 && !ancre; --i)
        if (const QList<QWidget*> l = focalisables(table, i); !l.isEmpty()) ancre = l.last();
    for (QWidget* w = previousInFocusChain(); !ancre && w && w != this; w = w->previousInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !isAncestorOf(w) && w->window() == window()) ancre = w;
    if (!ancre) return;
    for (int i = debut; i < _vues[table ? 1 : 0].construites; ++i)
        for (QWidget* w : focalisables(table, i)) {
            QWidget::setTabOrder(ancre, w);
            ancre = w;
        }
}

void ListeAdaptative::focusArrive(QWidget* w)
{
    if (!w || !isAncestorOf(w)) return;
    const bool table = enTable();
    const Vue& v = _vues[table ? 1 : 0];
    if (!v.prete || v.construites >= _lignes) return;
    // Focus on one of the last two rows built: the next batch follows them before Tab leaves.
    const int rang = rangDe(table, w);
    if (rang >= 0 && rang >= v.construites - 2) construireEtChainer(table, v.construites + lot);
}

bool ListeAdaptative::toucheDeplacement(bool table, int touche)
{
    Vue& v = _vues[table ? 1 : 0];
    QWidget* f = QApplication::focusWidget();
    const int rang = rangDe(table, f);
    if (rang < 0 || _lignes == 0) return false;
    // A view's height of rows, from the rows' measured height.
    int hauteur = v.hauteurLigne;
    if (hauteur <= 0)
        for (QWidget* w : v.rangs.at(rang)) hauteur = qMax(hauteur, w->height());
    const int parPage = qMax(1, hauteurVisible(table) / qMax(1, hauteur));
    int cible = rang;
    switch (touche) {
    case Qt::Key_PageDown: cible = rang + parPage; break;
    case Qt::Key_PageUp: cible = rang - parPage; break;
    case Qt::Key_End: cible = _lignes - 1; break;
    case Qt::Key_Home: cible = 0; break;
    default: return false;
    }
    cible = qBound(0, cible, _lignes - 1);
    construireEtChainer(table, cible + 1);
    // The same control of the target row as the one that had the focus, when it has as many;
    // a row with no control takes the nearest one before it that has one.
    const int colonne = qMax(0, int(focalisables(table, rang).indexOf(f)));
    QList<QWidget*> l;
    for (int i = cible; i >= 0 && l.isEmpty(); --i) l = focalisables(table, i);
    if (l.isEmpty()) return true;
    QWidget* but = l.at(qMin(colonne, int(l.size()) - 1));
    // Shown now, not on its layout's later turn: a hidden widget takes no focus.
    for (QWidget* w = but; w && w != v.contenu; w = w->parentWidget())
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    but->setFocus(touche == Qt::Key_PageUp || touche == Qt::Key_Home ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // The new rows have their place once laid out.
    if (v.contenu->layout()) v.contenu->layout()->activate();
    v.defil->ensureWidgetVisible(but);
    QTimer::singleShot(0, v.defil, [defil = QPointer<QScrollArea>(v.defil), but = QPointer<QWidget>(but)] {
        if (defil && but) defil->ensureWidgetVisible(but);
    });
    return true;
}

void ListeAdaptative::construireTout()
{
    for (const bool table : {false, true}) {
        if (!_vues[table ? 1 : 0].prete) preparer(table);
        construireEtChainer(table, _lignes);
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
    // A hidden list (a page of its screen not shown yet, a screen not shown yet) has no size of its
    // own: rows built now would be built for a width and a height it will not have, often in the
    // view it will not show, and the screen reader would be sent both views' rows as they show.
    // It builds once it is shown and placed.
    if (isVisible() && !_vues[table ? 1 : 0].prete) preparer(table);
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
    // Page Down, Page Up, End and Home that the row's control left unused reach its content.
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const bool table = enTable();
        if (o == _vues[table ? 1 : 0].contenu && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && toucheDeplacement(table, k->key())) {
            e->accept();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void ListeAdaptative::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    choisirVue();
}

void ListeAdaptative::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Shown, the list gets its place from its layout on the next turn (a resize, which builds the
    // view for that width); shown where it already was, it builds on that turn.
    if (!_vues[enTable() ? 1 : 0].prete)
        QMetaObject::invokeMethod(this, [moi = QPointer<ListeAdaptative>(this)] {
            if (moi && moi->isVisible()) moi->choisirVue();
        }, Qt::QueuedConnection);
}
}
