#pragma once
#include <QList>
#include <QMargins>
#include <QString>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;
class QWidget;

namespace zolt::accueil {

// The bar at the top of a sector's home: its colour, the title (and the line under it), the
// branch switcher, the notification bell, the logo and the button of the home's menu.
struct OptionsBarre {
    QString nom;                // the bar's object name
    QString fond;               // its colour
    QString styleEnfants;       // added to the bar's style sheet ("QLabel{color:white;}")
    QMargins marges{16, 6, 8, 6};
    QString titre, nomTitre, styleTitre;
    // The line under the title; none when `sousTitre` is empty.
    QString sousTitre, nomSousTitre, styleSousTitre;
    // After the switcher changed the branch.
    std::function<void()> succursaleChangee;
    bool cloche = true;
    int tailleLogo = 36;
    QString nomBoutonMenu, nomMenu;
    // Just before the menu opens (the home refills it for the role of the moment).
    std::function<void()> avantMenu;
};

struct BarreAccueil {
    QFrame* barre = nullptr;
    QHBoxLayout* ligne = nullptr;   // a home adds its own buttons before the logo
    QLabel* titre = nullptr;
    QWidget* logo = nullptr;
    QMenu* menu = nullptr;
};

// The bar, for the home `accueil` (its parent); the caller adds it to its layout.
BarreAccueil barre(QWidget* accueil, const OptionsBarre& o);

// The scrolling body of a home under its bar: a centred column of at most `largeurMax` pixels,
// never scrolled sideways, added to `racine` with all the height left.
struct Colonne {
    QWidget* corps = nullptr;
    QVBoxLayout* disposition = nullptr;
};
Colonne colonne(QWidget* accueil, QVBoxLayout* racine, int largeurMax);

// An entry of a sector home's menu: its text ("-" a separator), the value the home acts on, and
// who sees it.
struct EntreeMenu {
    QString libelle, valeur;
    bool admin = false;   // administrators only
    bool local = false;   // not when the data live on the server only
    QString icone;        // none when empty
};

// Fills the menu anew with the entries the role and the data mode allow. Each action is named
// by its value, the sign-out entry (value `valeurDeconnexion`) "Deconnexion" as in every home; a
// triggered entry hands its value to `choisi`.
void remplirMenu(QMenu* menu, const QList<EntreeMenu>& entrees, bool admin, bool enLigne, const QString& valeurDeconnexion,
                 const std::function<void(const QString&)>& choisi);
// The texts of the menu's entries as the actions hold them (a "&" doubled), a separator as "-".
QStringList textesMenu(const QMenu* menu, bool separateurs);

// The home's cards laid out anew in rows of `colonnes`, left to right. With `etirer`, the columns
// used share the width and the others (of at most four) take none.
void placerCartes(QGridLayout* grille, const QList<QWidget*>& cartes, int colonnes, bool etirer = true);
template <class Carte>
void placerCartes(QGridLayout* grille, const QList<Carte*>& cartes, int colonnes, bool etirer = true)
{
    placerCartes(grille, QList<QWidget*>(cartes.cbegin(), cartes.cend()), colonnes, etirer);
}

// A line of a figure per currency: the currency at the left, its amount at the right.
struct OptionsLigneDevise {
    QString nomLigne;   // the line's own widget; a bare row of the two labels when empty
    QMargins marges;
    QString nomDevise, styleDevise, nomMontant, styleMontant;
};
// Adds the line to `lignes`, its labels children of `parent` (of the line's widget when it has
// one); returns the line's widget (none for a bare row).
QWidget* ligneDevise(QVBoxLayout* lignes, QWidget* parent, const QString& devise, const QString& montant, const OptionsLigneDevise& o);

// The company logo fetched again from the address of the preference "logo" (the homes' menu entry).
struct OptionsLogo {
    QString dossier;   // where the logo is written
    std::chrono::milliseconds delai = std::chrono::seconds(30);
    QString sansAdresse;   // shown when no address is set; nothing when empty
    QString journal = QStringLiteral("Erreur checkAndDownloadLogo: ");   // before the reason, in the log
    QString erreur = QStringLiteral("Erreur: ");   // shown in red before the reason; no message when empty
    bool siAffiche = false;   // the messages only while the home is still the screen shown
    int* travaux = nullptr;   // the home's count of running tasks, up while the download runs
};
// Downloads the logo, then tells the home "Logo mis à jour avec succès" or why it failed.
QCoro::Task<> rafraichirLogo(QWidget* accueil, OptionsLogo o);
}
