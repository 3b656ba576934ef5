#pragma once
#include "hopital/hopital_commun.h"
#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zolt::hopital {

// A card of a hospital register. Dragging it from the start edge towards the end edge asks to
// edit its row, the other way to delete it; the card stays in the list either way. The same two
// actions are in its context menu ("Modifier", "Supprimer") and behind its menu button, so a
// keyboard or a screen reader reaches them.
class CarteHopital : public QFrame {
    Q_OBJECT
public:
    CarteHopital(const QString& titre, const QString& sousTitre, const QString& icone, const QColor& couleur, QWidget* parent);
    // The menu of the card's button and of its context menu; the screen adds its entries.
    QMenu* menu() const { return _menu; }
    QToolButton* boutonMenu() const { return _bouton; }
    QLabel* titre() const { return _titre; }
    QLabel* sousTitre() const { return _sousTitre; }
    // Where a drag of more than this many pixels ends as an action.
    static constexpr int seuilGlissement = 80;

signals:
    void modifier();
    void supprimer();
    // A tap without a drag.
    void touchee();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void montrerFond(int decalage);
    QMenu* _menu;
    QToolButton* _bouton;
    QLabel* _titre;
    QLabel* _sousTitre;
    QLabel* _fond;
    std::optional<QPoint> _depart;
};

// The frame every hospital register shares: the bar (back arrow, the search field as title, the
// logo, a menu), the column of cards with a busy bar over it while an upload runs, and the round
// "+" button at the bottom right.
class RegistreHopital : public QWidget, public OccupationEnvois {
    Q_OBJECT
public:
    RegistreHopital(const QString& nom, const QString& indication, QWidget* parent = nullptr);
    QLineEdit* recherche() const { return _recherche; }
    QMenu* menuRegistre() const { return _menu; }
    QPushButton* boutonAjouter() const { return _ajouter; }
    // The cards shown now.
    QList<CarteHopital*> cartes() const;
    bool occupe() const;

protected:
    // Re-reads the rows for the search text and shows them.
    virtual void recharger() = 0;
    void viderCartes();
    void ajouterCarte(CarteHopital* carte);
    // A French message at the bottom of the window.
    void message(const QString& texte, const QColor& fond = {});
    QAction* entreeMenu(const QString& texte, const QString& nom);
    // The menu entry that opens the server's messaging page for a category of the register's
    // people ("patients", "medecins", ...), with the sector, the merchant and the branch.
    QAction* entreeEnvoiMessages(const QString& texte, const QString& categorie);
    void occupationChangee(bool occupe) override;
    QWidget* contenu() const { return _contenu; }
    void resizeEvent(QResizeEvent* e) override;

private:
    QLineEdit* _recherche;
    QMenu* _menu;
    QProgressBar* _occupation;
    QVBoxLayout* _liste;
    QWidget* _contenu;
    QPushButton* _ajouter;
};

// Required fields: true when every text is filled; says "Tous les champs sont requis!" otherwise.
bool champsRemplis(QWidget* ecran, const QStringList& textes);
// The bar of a pushed screen: the back arrow, a title over a small grey line, the logo.
QHBoxLayout* barreDeuxLignes(QWidget* ecran, const QString& titre, const QString& sousTitre, const QString& nomSousTitre);
}
