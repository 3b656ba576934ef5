#pragma once
#include "components/ecran_module.h"
#include "services/nombres.h"
#include "services/parking_service.h"
#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

class FeuilleBas;

// What the parking's list screens share: their own service, the branch shown (the user's at
// first; an administrator taps the title to pick another or all), the line naming it under
// the title, a floating button, messages at the foot and the deletion question.
class EcranParking : public EcranModule {
    Q_OBJECT
public:
    EcranParking(const QString& nomClasse, const QString& titre, QWidget* parent = nullptr);

    bool chargement() const { return _chargement; }
    // A save, a deletion or a recording is running.
    bool occupe() const { return _travaux > 0; }
    bool enregistrementEnCours() const { return _travaux > 0; }
    QString filtreSuccursale() const { return _filtreSuc; }
    QString sousTitre() const;
    const ParkingService& service() const { return _service; }

    QCoro::Task<> _chooseSuccursale();
    // Reads what the screen lists for the branch shown, then shows it; a failure keeps the
    // previous rows and says why.
    virtual QCoro::Task<> _load();
    // Shows the branch chosen as if picked from the sheet (tests, keyboard).
    QCoro::Task<> choisirSuccursale(QString id, QString nom);

protected:
    enum class GenreLigne { Tarif, Place, Abonne };
    // What a list screen reads at each load, in order, and what it keeps of it.
    virtual QList<GenreLigne> _aLire() const { return {}; }
    virtual void _recevoir(const QList<QList<QVariantMap>>& lues) { Q_UNUSED(lues); }
    virtual void afficher() {}
    // Loads the service, starts on the user's branch, then loads the screen.
    QCoro::Task<> _init();
    void _dire(const QString& texte, bool erreur = false);
    // The "Confirmation" dialog with "Annuler" and a red "Supprimer"; true on "Supprimer".
    QCoro::Task<bool> _confirmer(QString texte);
    // A row's "Modifier" and "Supprimer" buttons, announced with the row they act on
    // ("Modifier Voiture"): a list of them read one after the other says which is which.
    QWidget* _actionsLigne(QWidget* parent, const QString& ligne, std::function<void()> modifier, std::function<void()> supprimer);
    // Asks, withdraws the row, reloads; a failure is shown after its prefix, a database failure as
    // `echec` (what was not removed) and why.
    QCoro::Task<> _supprimerLigne(GenreLigne genre, QString question, QString id, QString prefixeErreur, QString echec);
    // Saves the form's tariff or place; closes the sheet and reloads, or gives the button back.
    QCoro::Task<> _enregistrerFeuille(QPointer<FeuilleBas> f, GenreLigne genre, QVariantMap valeurs, QString id);
    // Writes what the operation still lacks; on failure gives the buttons of the sheet or dialog
    // back and shows why. True when all is written.
    QCoro::Task<bool> _executer(QPointer<QWidget> conteneur, std::shared_ptr<OperationParking> op);
    // An edited row keeps its own branch and key; returns its id, empty when it has none that reads.
    static QString garderBrancheEtCle(QVariantMap& valeurs, const QVariantMap& ligne);
    // A button that waits (disabled, with that text) and the buttons given back.
    static void attente(QPushButton* b, const QString& texte = {});
    static void reactiver(QWidget* conteneur);
    // A button with no text (an icon alone) is announced by `libelle`.
    QPushButton* ajouterFlottant(const QString& texte, const QString& icone, const QString& nom, const QString& libelle = {});
    void majSousTitre();
    void resizeEvent(QResizeEvent* e) override;
    // A sheet from the bottom with a title, a scrolling column for the form; returns the column.
    static QVBoxLayout* formulaire(FeuilleBas* f, const QString& titre);

    ParkingService _service;
    QString _filtreSuc;
    QString _nomSuc;
    bool _chargement = true;
    int _travaux = 0;
    QStackedWidget* _pile = nullptr;   // its first page says the list is loading

private:
    void placerFlottant();
    QLabel* _sousTitre;
    QLabel* _fleche;
    QPushButton* _flottant = nullptr;
};

// A labelled text field, named (and read by screen readers) by its label; added to the column.
QLineEdit* champParking(QWidget* parent, QVBoxLayout* colonne, const QString& libelle);
// A labelled choice; each entry shows a label and carries its value (item data).
QComboBox* choixParking(QWidget* parent, QVBoxLayout* colonne, const QString& libelle, const QStringList& libelles,
                        const QStringList& valeurs = {});
// The value chosen, or the value to choose.
QString valeurChoisie(const QComboBox* c);
void choisirValeur(QComboBox* c, const QString& valeur);
// An amount field and the narrow currency field beside it.
std::pair<QLineEdit*, QLineEdit*> champsMontantDevise(QWidget* parent, QVBoxLayout* colonne, const QString& libelleMontant);
// A form's "Enregistrer" button, last in the column.
QPushButton* boutonEnregistrer(QWidget* parent, QVBoxLayout* colonne);
// A row's actions, by their French names.
using ActionsLigne = QList<QPair<QString, std::function<void()>>>;
// Puts the row's actions in the context menu of each of its widgets (a card, a table's cells).
QList<QWidget*> menuLigne(const QList<QWidget*>& widgets, const ActionsLigne& actions);
// A row's icon button ("Modifier", "Supprimer", "Sortie"...), named by its tooltip, or by `nom`
// when given (the tooltip followed by the row it acts on).
QToolButton* boutonLigneParking(QWidget* parent, const QString& bulle, const QString& icone, const QColor& couleur, const QString& nom = {});
// Text of a row's value: empty when missing.
QString texteParking(const QVariant& v);
// A form's own words for a typed amount it refuses, then the reader's reason why, unless the
// field was left empty (the form's words then say all).
QString refusSaisieParking(const QString& message, const QString& texte, const nombres::Saisie& lu);
}
