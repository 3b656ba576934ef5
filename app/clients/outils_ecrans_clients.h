#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>

class QEvent;
class QMargins;
class QIcon;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zolt {

struct ReponseApi;
class FeuilleBas;

// The building blocks of the customers' screens and sheets.

// The column of a sheet whose content is one widget filling the panel, with the margins given.
QVBoxLayout* colonneFeuille(FeuilleBas* feuille, QWidget* contenu, const QMargins& marges);
// The grey drag handle at the top of a sheet's column.
void poigneeFeuille(QVBoxLayout* l, QWidget* parent);

// A read-only field that acts on a tap.
class ToucheChamp : public QObject {
public:
    ToucheChamp(QLineEdit* champ, std::function<void()> action);
    bool eventFilter(QObject*, QEvent* e) override;

private:
    std::function<void()> _action;
};

// A labelled field added to a sheet's column; with `toucher`, the field acts on a tap and on its
// trailing icon.
QLineEdit* champFeuille(QVBoxLayout* l, QWidget* parent, const QString& libelle, const QString& nomObjet, bool lectureSeule,
                        const QIcon& icone, std::function<void()> toucher = {});
QLineEdit* champFeuille(QVBoxLayout* l, QWidget* parent, const QString& libelle, const QString& nomObjet, bool lectureSeule);

// The full-width dark button that ends a sheet, added to its column.
QPushButton* boutonPlein(QVBoxLayout* l, QWidget* parent, const QString& texte, const QString& nomObjet);

// The "Importer" and "Exporter" entries of a screen's menu, labelled `importer` and `exporter`.
void entreesEchange(QMenu* menu, QObject* ecran, const QString& importer, std::function<void()> recevoir, const QString& exporter,
                    std::function<void()> envoyer);
// The add button at the bottom right of a card list screen, in a row added to its column.
QPushButton* piedAjouter(QVBoxLayout* racine, QWidget* ecran, const QString& libelle);

// The spinner page a card list shows while it loads, added to `corps`.
void pageChargement(QStackedWidget* corps);
// A scrolling page whose column holds the cards and ends with a stretch; `cartes` receives the column.
QScrollArea* pageCartes(QWidget* parent, const QString& nomObjet, QVBoxLayout** cartes);
// Removes the cards of a column, keeping its first `enTete` items and its closing stretch.
void retirerCartes(QVBoxLayout* cartes, int enTete = 0);

// An error a screen raises itself: told as "Exception: " and its message; any other error is told
// by its own text.
struct ErreurSignalee : std::runtime_error {
    using std::runtime_error::runtime_error;
};
QString texteErreur(const std::exception& e);

// An upload's answer: a failed exchange, an HTTP status other than 200 and a body without JSON
// throw.
void verifierEnvoi(const ReponseApi& r);
// A download's answer: a time-out, a failed exchange and a body without JSON throw; false when
// the server answered with another status than 200.
bool verifierReception(const ReponseApi& r);
}
