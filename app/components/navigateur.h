#pragma once
#include <QPointer>
#include <QStackedWidget>

namespace zolt {

// The root navigator: a stack of screens. Screens removed from the stack are deleted later,
// so a screen awaiting work checks its QPointer before touching itself. A screen that comes
// takes the keyboard, named by its title (a screen reader says it); closed, the keyboard goes
// back where it was on the screen below.
class Navigateur : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigateur(QWidget* parent = nullptr);

    // The main window's navigator, reached by code that has no screen at hand (messages shown
    // after the screen that asked for them is gone, notifications).
    static Navigateur* racine();
    static void setRacine(Navigateur* n);

    void push(QWidget* ecran);
    // Replaces the current screen (the route below stays).
    void replace(QWidget* ecran);
    // Shows the screen as the only one of the stack.
    void pushAndRemoveAll(QWidget* ecran);
    // Removes the current screen; the last one stays.
    bool pop();
    // Replaces the screen given (not necessarily the current one) when it is still in the stack.
    void replaceScreen(QWidget* ancien, QWidget* nouveau);

    // Names the screen again by the title it shows now, when its name came from its title (or it
    // has none): a screen that changes what it shows (a page of its stack, a mode) without
    // changing its stack's page calls it; a page change of a stack inside it does so by itself.
    static void renommer(QWidget* ecran);

    QWidget* courant() const { return currentWidget(); }
    int profondeur() const { return count(); }
    QString nomCourant() const;

signals:
    void routeChangee(const QString& nomEcran);

private:
    void retirer(QWidget* ecran);
    // Gives the keyboard to a screen that comes, so that a screen reader says which screen it is.
    void presenter(QWidget* ecran);
    // Keeps where the keyboard is on the current screen before another covers it.
    void garderFocus();
};

// The title a screen (or a sheet's panel) shows: the first label named "titre…" shown within it
// that says something. A label on a page of a stack that is not the page shown, or in a block the
// screen hides, is not shown, though it is not hidden itself.
QString titreAffiche(const QWidget* ecran);

// Names the screen by the title it shows now, and lets the navigator name it again by the title
// it shows when it comes or changes page (a screen that hides that title is then named by
// another it shows, or by nothing).
void nommerParSonTitre(QWidget* ecran, const QString& titre);

// The navigator of the screen's window (walks up the parents).
Navigateur* navigateurDe(QWidget* ecran);

// Runs `faire` once the screen `ouvert` is gone, on a later turn and only while `ecran` still
// lives: a screen that reloads when the one it opened closes must not rebuild itself while the
// window holding both is being destroyed, its children deleted one after the other (widgets made
// under a parent in its destructor crash the focus chain), nor while the closed screen's own
// objects are still being freed under a screen reader's requests.
template <typename F>
void apresFermeture(QObject* ouvert, QObject* ecran, F&& faire)
{
    QObject::connect(ouvert, &QObject::destroyed, ecran, std::forward<F>(faire), Qt::QueuedConnection);
}
}
