#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

class QGridLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace zolt {

// A list shown as a table from a given width and as cards below it. The screen hands the number
// of rows, how to build a row's card and a row's cells; both views are built whole at each fill,
// and the widget's own width picks the one shown. Cells and cards are plain widgets, so their
// buttons stay reachable by screen readers and keyboard.
class ListeAdaptative : public QWidget {
    Q_OBJECT
public:
    using Carte = std::function<QWidget*(int ligne, QWidget* parent)>;
    using Cellules = std::function<QList<QWidget*>(int ligne, QWidget* parent)>;

    ListeAdaptative(int largeurTable, const QString& nom, QWidget* parent = nullptr);
    void remplir(int lignes, const Carte& carte, const QStringList& entetes, const Cellules& cellules);
    bool enTable() const;
    QWidget* vueCartes() const { return _cartes; }
    QWidget* vueTable() const { return _table; }
    // Space left under the last row (a floating button stands there).
    void setMargeBas(int px);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void choisirVue();
    int _largeurTable;
    QStackedLayout* _pile;
    QScrollArea* _defilCartes;
    QScrollArea* _defilTable;
    QWidget* _cartes = nullptr;
    QWidget* _table = nullptr;
    int _margeBas = 0;
};
}
