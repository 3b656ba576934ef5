#pragma once
// What a screen reader reads of a window: its accessibility tree walked as the bus walks it, a
// client that reads every object it is told about, and the faults of what it announces.
#include <QAccessible>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace zolt::test {

// Reads every object of the tree under the interface: names, roles, states and children, as a
// screen reader's walk of the window does. Returns how many objects it read.
int parcourirArbre(QAccessibleInterface* iface, int profondeur = 0);

// The widgets of a screen deleted at once while a reader may be reading them (not hidden and
// deleted on a later turn): each shown widget is followed from the first walk that meets it.
class SuiviSuppressions : public QObject {
public:
    explicit SuiviSuppressions(QWidget* ecran);
    ~SuiviSuppressions() override;
    // Follows the widgets the screen shows now.
    void suivre();
    // Deletions from now on are the window's closing, not the screen's.
    void terminer() { _fin = true; }
    QStringList defauts() const { return _defauts; }
    int suivis() const { return _suivis.size(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void detruit(QObject* o);
    QPointer<QWidget> _ecran;
    QHash<QObject*, QString> _suivis;
    QSet<QObject*> _differes;
    QStringList _defauts;
    bool _fin = false;
};

// A visible text as announced: shortcut marks taken out ("&&" stays one "&").
QString sansMarques(const QString& texte);

// The faults of what the window announces, each as "widget : fault".
QStringList defautsAccessibles(QWidget* fenetre);
}
