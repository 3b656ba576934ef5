#pragma once
#include "components/ecran_module.h"
#include "services/parking_service.h"
#include <QColor>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QScrollArea;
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
    QString filtreSuccursale() const { return _filtreSuc; }
    QString sousTitre() const;
    const ParkingService& service() const { return _service; }

    QCoro::Task<> _chooseSuccursale();
    virtual QCoro::Task<> _load() = 0;
    // Shows the branch chosen as if picked from the sheet (tests, keyboard).
    QCoro::Task<> choisirSuccursale(QString id, QString nom);

protected:
    // Loads the service, starts on the user's branch, then loads the screen.
    QCoro::Task<> _init();
    void _dire(const QString& texte, bool erreur = false);
    // The "Confirmation" dialog with "Annuler" and a red "Supprimer"; true on "Supprimer".
    QCoro::Task<bool> _confirmer(QString texte);
    QPushButton* ajouterFlottant(const QString& texte, const QString& icone, const QString& nom);
    void majSousTitre();
    void resizeEvent(QResizeEvent* e) override;
    // A sheet from the bottom with a title, a scrolling column for the form; returns the column.
    static QVBoxLayout* formulaire(FeuilleBas* f, const QString& titre);

    ParkingService _service;
    QString _filtreSuc;
    QString _nomSuc;
    bool _chargement = true;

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
// A row's icon button ("Modifier", "Supprimer", "Sortie"...), named by its tooltip.
QToolButton* boutonLigneParking(QWidget* parent, const QString& bulle, const QString& icone, const QColor& couleur);
// Text of a row's value: empty when missing.
QString texteParking(const QVariant& v);
// A typed amount: commas read as points, blanks ignored; nothing when it does not read.
std::optional<double> lireSaisieParking(const QString& texte);
}
