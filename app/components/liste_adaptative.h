#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

class QScrollArea;
class QStackedLayout;

namespace zolt {

// A list shown as a table from a given width and as cards below it. The screen hands the number
// of rows, how to build a row's card and a row's cells; the widget's own width picks the view
// shown. Cells and cards are plain widgets, so their buttons stay reachable by screen readers and
// keyboard.
//
// A register can hold thousands of rows and is refilled at every keystroke of its search: only the
// view shown is built, and only the rows that fill it and two more; the next rows come a batch at
// a time when the view is scrolled near its end (or while the rows built do not fill
// it). The other view is built when it is shown or asked for, and a list that is not shown (a
// page of its screen not shown yet) builds nothing until it is shown and placed: a screen reader
// is sent an event for every widget that shows and works through each before it speaks. The row
// builders are therefore called after `remplir` returns: they must hold what they read (a copy of
// the rows), not refer to a list the screen may change.
//
// By keyboard, the rows built follow one another in the focus chain: focus reaching the last
// rows built brings the next batch (Tab never wraps before the list's last row); Page Down and
// Page Up move the focus a view's height of rows, End and Home to the list's last and first rows,
// building the rows on the way. The scroll areas take no focus of their own: the focus stops on
// the rows' controls, never on a nameless pane.
class ListeAdaptative : public QWidget {
    Q_OBJECT
public:
    using Carte = std::function<QWidget*(int ligne, QWidget* parent)>;
    using Cellules = std::function<QList<QWidget*>(int ligne, QWidget* parent)>;
    // Put row `ligne` into widgets the builders made for another row. A screen that gives them
    // has its rows reused by the next fill (a keystroke of its search) instead of built again:
    // a label given its own text again does no work.
    using MajCarte = std::function<void(int ligne, QWidget* carte)>;
    using MajCellules = std::function<void(int ligne, const QList<QWidget*>& cellules)>;
    // Rows added by one step of scrolling.
    static constexpr int lot = 40;

    ListeAdaptative(int largeurTable, const QString& nom, QWidget* parent = nullptr);
    void remplir(int lignes, const Carte& carte, const QStringList& entetes, const Cellules& cellules, const MajCarte& majCarte = {},
                 const MajCellules& majCellules = {});
    bool enTable() const;
    // Each view's content, built (its first rows) when asked for.
    QWidget* vueCartes();
    QWidget* vueTable();
    int lignes() const { return _lignes; }
    // Rows built so far in a view.
    int lignesConstruites(bool table) const { return _vues[table ? 1 : 0].construites; }
    // Builds every row of both views (a caller that must reach every row at once).
    void construireTout();
    // Each view builds every row of the fill when it is built (a screen whose rows are loaded a
    // short page at a time, and which asks for the next page at the end of the rows shown); the
    // view not shown still waits to be shown.
    void setToutConstruire(bool oui);
    // Space left under the last row (a floating button stands there).
    void setMargeBas(int px);
    // What the screen does to the table's content each time it is made (its minimum width, its
    // style), without asking for the table to be built while the cards are shown.
    void setAppretTable(std::function<void(QWidget* contenu)> appret);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Vue {
        QScrollArea* defil = nullptr;
        QWidget* contenu = nullptr;
        int construites = 0;
        bool prete = false;
        // The widgets of each row built, in order; past `construites`, rows hidden for reuse.
        QList<QList<QWidget*>> rangs;
        mutable int hauteurVue = 0;   // the view's height when last seen shown
        mutable int hauteurLigne = 0; // a row's height with the space under it, once measured
        int ligneEtiree = 1;          // the grid row under the last one shown, which takes the space left
    };
    void choisirVue();
    void preparer(bool table);
    bool reutiliser(bool table);
    void construireJusqua(bool table, int n);
    void remplirVue(bool table);
    int hauteurVisible(bool table) const;
    // Rows that fill the view and two more; at most the rows of the fill when `bornees`.
    int lignesVoulues(bool table, bool bornees = true) const;
    void suiteSiProche(bool table);
    // The row of the view that holds `w` (-1 outside its rows).
    int rangDe(bool table, const QWidget* w) const;
    // The controls of a row that take the focus by Tab, in the focus chain's order.
    QList<QWidget*> focalisables(bool table, int rang) const;
    // Rows from `debut` on put after the rows before them in the focus chain.
    void chainer(bool table, int debut);
    // Builds up to `n` rows and keeps the focus chain in the rows' order.
    void construireEtChainer(bool table, int n);
    void focusArrive(QWidget* w);
    bool toucheDeplacement(bool table, int touche);
    int _largeurTable;
    QStackedLayout* _pile;
    Vue _vues[2];
    int _lignes = 0;
    Carte _carte;
    Cellules _cellules;
    MajCarte _majCarte;
    MajCellules _majCellules;
    QStringList _entetes;
    int _margeBas = 0;
    std::function<void(QWidget*)> _appretTable;
    bool _toutConstruire = false;
};
}
