#pragma once
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace zolt {

// A module's screen reduced to its bar: the back arrow and the title, over an empty body that
// the module fills. Its object name is its class's, so tests find it; screen readers hear its title. Back pops it when
// it was pushed over another screen; a screen that replaced the home builds a new home instead.
class EcranModule : public QWidget {
    Q_OBJECT
public:
    EcranModule(const QString& nomClasse, const QString& titre, QWidget* parent = nullptr);
    QLabel* titre() const { return _titre; }
    // Shows another title: a screen reader then names the screen by it, as it shows it.
    void setTitre(const QString& texte);
    QVBoxLayout* corps() const { return _corps; }
    // Adds a widget at the right end of the bar.
    void ajouterAction(QWidget* w);
    void retour();

private:
    QLabel* _titre;
    QHBoxLayout* _ligne;
    QVBoxLayout* _corps;
};
}
