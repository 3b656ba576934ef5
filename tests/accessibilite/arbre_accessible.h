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
// The objects whose interface, asked by a walk for the child just past its last, answered one:
// "Class « objectName »". A case clears it before it reads.
QStringList& horsBornes();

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

// The texts a screen, a sheet or a dialog shows: its window title, and its labels shown within
// it (a label on a page of a stack that is not shown is not).
QStringList textesMontres(const QWidget* racine);
// Its name as a reader gets it, when that is none of the texts it shows (nor a part of one):
// "nommé « … », qu'il ne montre pas (il montre : …)"; empty when it is, or when it has no name.
QString nomHorsDeCeQuIlMontre(QWidget* racine);

// The faults of what the window announces, each as "widget : fault".
QStringList defautsAccessibles(QWidget* fenetre);

// The screen reader beside the program, when the suite runs it through the real bridge
// (tests/accessibilite/pont.sh): what it read of the tree on its last whole walk and what it
// heard announced. Without the bridge (the offscreen platform), `actif` is false.
namespace pont {
bool actif();
// Says which screen the program is on, so that a death under the reader names it.
void surEcran(const QString& nom);
// Whole walks of the tree the reader has finished so far.
int tours();
// Lets the event loop run (the bridge answers the reader from it) until the reader has walked
// the whole tree `n` more times, or `maxMs` has passed; closes the dialogs a screen opens.
bool laisserLire(int n, int maxMs = 8000);
// Its last whole walk: one entry per object, {role, name, description, text}.
QList<QStringList> arbre();
// What it heard announced since the start, one entry per event: {kind, role, text}.
QList<QStringList> annonces();
// Waits until the listener hears a label of the window change its text (its registration
// reaches the program's bridge a while after it starts): false after `maxMs`.
bool attendreEcoute(QWidget* fenetre, int maxMs = 30000);
// The visible labels of the window that a screen reader hears under another name than the text
// they paint (a caption set as their name hides a status, a total, a message):
// "objectName : montre « painted » mais un lecteur d'écran entend « name »".
QStringList labelsMuets(QWidget* fenetre);
// The visible labels of the window whose painted text the reader, on its last walk, did not get
// as a label's name or text: "objectName : « painted » ".
QStringList labelsNonEntendus(QWidget* fenetre);
// Makes the window the active one, as a click on it does, and waits until it is: false after
// `maxMs`. The window manager drops a request made before it has taken the window in, so the
// window is shown and exposed first, and the request made again while it is not active.
bool rendreActive(QWidget* fenetre, int maxMs = 20000);
}
}
