#pragma once
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include <QColor>
#include <QDateTime>
#include <QVariant>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zolt {
class SqliteErreur;
class BarreEcran;
}

namespace zolt::hotel {

// The currencies the hotel forms offer.
const QStringList& devisesHotel();
// A held currency as the forms show it: itself when offered, else "FC".
QString deviseOfferte(const QString& devise);

// The word of a tariff mode's units as the forms write it.
QString uniteDuMode(const QString& mode);
// The date part of a stored instant (before the "T").
QString partieDate(const QVariant& v);
// An instant as the hotel writes a period: local time with milliseconds, without a zone.
QString isoLocal(const QDateTime& t);

// A row's value as text (empty when absent or null).
QString valeurTexte(const QVariantMap& ligne, const char* cle);
// An amount in the French format followed by its currency ("1 500,00 FC").
QString montantEnDevise(double montant, const QString& devise);
// A real in its plain form with a point and at least one decimal (250 gives 250.0).
QString reelSimple(double v);

// A list screen's search field (leading magnifier, clear button).
QLineEdit* champRecherche(QWidget* parent, const QString& nom, const QString& indication);
// Below the "nothing" label, the scrolling column of cards; returns the cards' layout, which
// keeps a stretch last.
QVBoxLayout* colonneCartes(QWidget* contenu, QVBoxLayout* dans, const QString& nom, QLabel* aucun);
// Empties a column of cards, its stretch kept.
void viderCartes(QVBoxLayout* liste);
// The availability line of a period: green when free, red with the conflict otherwise.
void afficherDisponibilite(QLabel* ligne, const QString& conflit);

// The row "Durée : unit" with its minus button, quantity and plus button.
struct CompteurQuantite {
    QLabel* duree = nullptr;
    QToolButton* moins = nullptr;
    QLabel* quantite = nullptr;
    QToolButton* plus = nullptr;
    void afficher(const QString& mode, int n) const;
};
CompteurQuantite compteurQuantite(QWidget* parent, QVBoxLayout* dans, const QString& nomQuantite);

// The frame every hotel list screen shares: the bar (back arrow, title, logo), then pages:
// 0 a busy bar, 1 the red failure text over "Réessayer"; the screen adds its own after them.
struct CadreEcranHotel {
    QStackedWidget* pages = nullptr;
    QLabel* erreur = nullptr;
};
// `barre` receives the title bar when the screen adds its own buttons to it.
CadreEcranHotel cadreEcranHotel(QWidget* ecran, const QString& titre, std::function<void()> reessayer, BarreEcran** barre = nullptr);
// The loads of a screen: the latest started wins; an earlier one that ends later is dropped.
struct ChargementEcran {
    int generation = 0;
    bool enCours = true;
    // Shows the busy page and returns this load's number.
    int commencer(const CadreEcranHotel& c);
    // Whether the load of that number may still show its result on the (living) screen.
    bool valable(const QWidget* ecran, int numero) const;
    // Ends the load on the failure page.
    void echouer(const CadreEcranHotel& c, const std::exception& e);
    // The same for a database failure: `quoi` says what was not read, then why in French.
    void echouer(const CadreEcranHotel& c, const SqliteErreur& e, const QString& quoi);
};
// A failed load: the failure page with "Erreur chargement: " and the error.
void afficherEchec(const CadreEcranHotel& c, const QString& erreur);
// A failed action: a red message over the screen, which stays as it was.
void signalerEchec(QWidget* ecran, const QString& erreur);
// The same for a database failure: `quoi` says what was not done, then why in French (the
// technical text goes to the log only).
void signalerEchec(QWidget* ecran, const SqliteErreur& e, const QString& quoi);

// The round button at the bottom right of a screen, above its content whatever it shows.
class BoutonFlottant : public QPushButton {
    Q_OBJECT
public:
    BoutonFlottant(const QString& texte, const QString& icone, const QString& nom, QWidget* ecran);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void placer();
};

// A card of a list: an optional round badge, the title, the subtitle below, then its action
// buttons at the right.
QWidget* carteLigne(QWidget* parent, const QString& nom, const QString& titre, const QString& sousTitre,
                    const QList<QToolButton*>& actions, const QString& icone = {}, const QColor& couleur = {});
// The edit and delete buttons of a row, each read by its action and the row.
QToolButton* boutonModifier(QWidget* parent, const QString& nom, const QString& objet);
QToolButton* boutonSupprimer(QWidget* parent, const QString& nom, const QString& objet);

// A form that rises from the bottom of the screen, grows with its fields and ends with a
// full-width "Enregistrer"; that button closes it as confirmed only while `valide` holds.
class FormulaireHotel : public FeuilleBas {
    Q_OBJECT
public:
    FormulaireHotel(QWidget* ecran, const QString& titre, const QString& nom, const QString& nomEnregistrer);
    QVBoxLayout* champs() const { return _champs; }
    QPushButton* enregistrer() const { return _enregistrer; }
    std::function<bool()> valide;
    // Puts the fields added from now on in a scrolling area (a form taller than the window).
    void activerDefilement();
    // Opens the form and waits: true when confirmed, false when closed any other way.
    QCoro::Task<bool> executer();
    // A field of money or of a quantity read by the one reader of typed amounts: its value, or
    // nothing once the reason shows in red above the button (the field keeps its text, so that
    // the user corrects it).
    std::optional<double> montant(const QLineEdit* champ, const QString& devise, nombres::ReglesSaisie regles = {});
    // Shows a refusal in red above the button; an empty text hides it.
    void signaler(const QString& erreur);

    // Field helpers: the label above, the field named for tests and screen readers.
    QLineEdit* ligne(const QString& libelle, const QString& nom, const QString& texte, QWidget* parent = nullptr);
    QComboBox* choix(const QString& libelle, const QString& nom, const QStringList& codes, const QString& courant,
                     QWidget* parent = nullptr);
    // Two fields side by side in one row (each a label over its field).
    QWidget* colonne(QWidget* parent);

protected:
    void placerPanneau(const QSize& fenetre) override;

private:
    QVBoxLayout* _champs;
    QScrollArea* _defil = nullptr;
    QWidget* _interieur = nullptr;
    QPushButton* _enregistrer;
    QLabel* _erreur;
    bool _confirme = false;
};

// Asks a question: the title, the text, the refusal and the action in red; true when confirmed
// (closing the dialog otherwise is a refusal).
QCoro::Task<bool> confirmerHotel(QWidget* ecran, QString titre, QString texte, QString non, QString oui);
// Asks "Supprimer" with the text, "Annuler" and "Supprimer" in red; true when confirmed.
QCoro::Task<bool> confirmerSuppressionHotel(QWidget* ecran, QString texte);
}
