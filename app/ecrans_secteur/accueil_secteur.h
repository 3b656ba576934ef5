#pragma once
#include <QList>
#include <QMargins>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QColor;
class QFrame;
class QPainter;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zolt::accueil {

// The signed-in user as a home reads him from the preferences: whose data, which branch, his
// role and whether the data live on the server only.
struct Profil {
    QString idm, idSuc, email, nom, role, entreprise, secteur, nomSuccursale;
    bool enLigne = false;   // "internet_only" is "oui"
    bool admin() const;     // the role "admin", in any case
    static Profil lire();
};

// What every home does as it opens: the synchronisation started at once; after its first turn
// of the event loop, the e-mail address's verification and the stock gaps proposed, each quiet
// once the home is gone.
struct OptionsDemarrage {
    bool synchronisation = true;
    bool verificationEmail = true;
    bool ecartsStock = true;
    bool ecartsEnLocalSeulement = false;   // no stock gaps when the data live on the server only
    bool siAffiche = false;                // the later checks only while the home is still the screen shown
};
void demarrer(QWidget* accueil, const OptionsDemarrage& o = {});

// A text of the bar: what it says, its object name and its style sheet.
struct TexteBarre {
    QString texte, nom, style;
};

// The bar at the top of a sector's home: its colour, the title (and the line under it), the
// branch switcher, the notification bell, the logo and the button of the home's menu.
struct OptionsBarre {
    QString nom;                // the bar's object name
    QString fond;               // its colour
    QString styleEnfants;       // added to the bar's style sheet ("QLabel{color:white;}")
    QMargins marges{16, 6, 8, 6};
    TexteBarre titre;
    TexteBarre sousTitre;       // the line under the title; none when its text is empty
    // After the switcher changed the branch.
    std::function<void()> succursaleChangee;
    // Then the main home routes again by the new branch's sector.
    bool retourAccueil = false;
    bool cloche = true;
    int tailleLogo = 36;
    QString nomBoutonMenu, nomMenu;
    // Just before the menu opens (the home refills it for the role of the moment).
    std::function<void()> avantMenu;
};

struct BarreAccueil {
    QVBoxLayout* racine = nullptr;   // the home's own layout, the bar at its top
    QFrame* barre = nullptr;
    QHBoxLayout* ligne = nullptr;   // a home adds its own buttons before the logo
    QLabel* titre = nullptr;
    QWidget* logo = nullptr;
    QMenu* menu = nullptr;
};

// The home `accueil` laid out from edge to edge, the bar at its top; the rest of the home goes
// into `racine` under it.
BarreAccueil barre(QWidget* accueil, const OptionsBarre& o);

// The scrolling body of a home under its bar: a centred column of at most `largeurMax` pixels,
// never scrolled sideways, added to `racine` with all the height left.
struct Colonne {
    QWidget* corps = nullptr;
    QVBoxLayout* disposition = nullptr;
};
Colonne colonne(QWidget* accueil, QVBoxLayout* racine, int largeurMax);

// The round button that switches the dark mode, in a row of its own at the right under the
// home's body (so that it never covers the body's last lines); its icon names the mode it
// switches to.
QPushButton* boutonTheme(QWidget* accueil, QVBoxLayout* racine, const QString& fond, int cote, const QMargins& marges);
// A home's button of the bottom, at the right in a row of its own under the body, never over it.
void rangeeBas(QVBoxLayout* racine, QWidget* bouton, const QMargins& marges);

// An entry of a sector home's menu: its text ("-" a separator), the value the home acts on, who
// sees it, and the screen it opens when the home does nothing of its own for it.
struct EntreeMenu {
    QString libelle, valeur;
    bool admin = false;   // administrators only
    bool local = false;   // not when the data live on the server only
    QString icone;        // none when empty
    QString ecran;        // none when the home handles the entry itself
    QVariantMap arguments;   // given to the screen
    bool remplace = false;   // the screen takes the home's place instead of opening over it
};

// The entries that close the menu of most homes, in their order: the administrator's shared
// screens (branches, staff, mobile-money transactions), the saved files, the logo's download
// (value "Télécharger", the home's own), the announcements, the contact page and the sign-out
// (value "Déconnexion", the home's own).
const QList<EntreeMenu>& entreesCommunes();
// `propres` followed by the common entries.
QList<EntreeMenu> avecEntreesCommunes(QList<EntreeMenu> propres);
// The other foot of a menu, after a separator: the profile (value "profil"), the logo's download
// (value "logo", the home's own), the announcements, the saved files, the contact page and the
// sign-out (value "logout", the home's own).
const QList<EntreeMenu>& entreesPied();
QList<EntreeMenu> avecEntreesPied(QList<EntreeMenu> propres);

// Fills the menu anew with the entries the role and the data mode allow. Each action is named
// by its value, the sign-out entry (value `valeurDeconnexion`) "Deconnexion" as in every home; a
// triggered entry hands its value to `choisi`.
void remplirMenu(QMenu* menu, const QList<EntreeMenu>& entrees, bool admin, bool enLigne, const QString& valeurDeconnexion,
                 const std::function<void(const QString&)>& choisi);
// The entry of `valeur` when the role and the data mode let the user have it; none otherwise
// (a separator is never chosen).
const EntreeMenu* entreePermise(const QList<EntreeMenu>& entrees, const QString& valeur, bool admin, bool enLigne);
// Opens `ecran` over the home, or in its place; returns the screen opened over it (none when it
// took the home's place or the home has no navigator).
QWidget* ouvrirEcran(QWidget* accueil, const QString& ecran, const QVariantMap& arguments = {}, bool remplace = false);
// Opens the screen of a menu entry.
QWidget* ouvrirEntree(QWidget* accueil, const EntreeMenu& e);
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

// A home's cards in a grid whose columns follow the home's width.
struct GrilleCartes {
    QGridLayout* grille = nullptr;
    QList<QWidget*> cartes;
    std::function<int(int largeur)> colonnesPour;
    // The height of every card from the width of one column and the count of columns; the cards
    // keep their own when unset. The columns share the width less `retrait` and their spacing.
    std::function<int(int colonne, int colonnes)> hauteur;
    int retrait = 0;
    bool etirer = true;
    int colonnes = 0;   // as last laid out; 0 before

    template <class Carte>
    void ajouter(const QList<Carte*>& l)
    {
        for (Carte* c : l) cartes << c;
    }
    // For the home's width: the heights set, the cards laid out anew when the columns changed
    // (or the grid lost some).
    void placer(int largeur);
};

// A home's card as a keyboard user meets it: a Tab stop (its inner panes take no focus), opened
// by Space or Return as by a click (`ouvrir`; a button card is clicked when none is given; any
// other card keeps its own keys), its focus shown by a ring drawn over it. A card of figures
// that opens nothing is a Tab stop all the same, so that its figure is heard. Its accessible name
// is what it shows: `nommerCarte` sets it, again each time its figure changes.
void carteAuClavier(QWidget* carte, std::function<void()> ouvrir = {});
// The card's name for a screen reader: its visible texts in reading order (title, then figure;
// empty ones left out), joined by spaces; set only when it changed. A button card that has a
// text takes the same text (it paints its title from its own copy).
void nommerCarte(QWidget* carte, const QStringList& textes);

// What a card a home draws itself paints first: its rounded box on the palette's base (darker
// while pressed), the border in the card's colour while it has the focus; returns the box.
QRectF cadreCarte(QPainter& p, const QAbstractButton* carte, const QColor& couleur, qreal rayon = 12);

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
