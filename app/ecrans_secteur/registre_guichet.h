#pragma once
#include "ecrans_secteur/outils_guichet.h"
#include "components/ecran_module.h"
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItem;
class QTableView;
class QVBoxLayout;

namespace zolt {

// A counter's register (the exchange desk's currencies, the mobile-money networks): the
// merchant's live rows of one table, read from the server script in online-only mode and from
// the local table otherwise, newest first, and searched on one column. The form panel over the
// list adds a row or changes the selected one; the buttons under the list and the row's menu act
// on the selected row. The register lays out its fields and its cells and checks its values;
// this holds the list, the search, the loading state, the form's opening and closing and the
// course of a write.
class RegistreGuichet : public EcranModule {
    Q_OBJECT
public:
    bool chargement() const { return _chargement; }
    bool formulaireVisible() const;
    // The form opened empty (an addition) or holding the row given (a change).
    void _showForm(const std::optional<QVariantMap>& ligne = std::nullopt);

protected:
    // What a register says, and where its rows live.
    struct Description {
        QString table;                 // the local table
        QString script;                // the server script of online-only mode
        QString colonne;               // searched, and held by one live row at most
        bool majuscules = false;       // the server's rows compared in capitals for uniqueness
        QString indicationRecherche;
        // The list (as `guichet::zoneListe` lays it out), its row menu and its text when empty
        // while nothing is searched.
        struct Liste {
            QString nom, nomAccessible, nomIcone;
            QStringList entetes;
            QString nomMenu, aucune;
        } liste;
        struct Formulaire {
            QString nom, titreAjout, titreModification;
        } formulaire;
        // The log's words before a loading failure's reason; a write refused as a duplicate, done.
        struct Messages {
            QString erreurChargement, dejaPris, ajoute, modifie;
        } messages;
        // A withdrawal's confirmation dialog, its question and its outcome.
        struct Suppression {
            QString nomConfirmation, question, faite;
        } suppression;
        // The register's own row buttons (text, name), before and after "Modifier" and "Supprimer".
        QList<QPair<QString, QString>> boutonsAvant, boutonsApres;
    };

    RegistreGuichet(const QString& nom, const QString& titre, QWidget* parent);

    // Lays out the body under the bar: the search, the form panel, whose fields `champs` adds
    // (it gives back the one that takes the focus), the list and the row's buttons.
    void construire(Description d, const std::function<QWidget*(QFrame* formulaire, QVBoxLayout* disposition)>& champs);

    // The list's cells of a row.
    virtual QList<QStandardItem*> cellules(const QVariantMap& ligne) const = 0;
    // The fields emptied; then filled from the row being changed, or left for an addition.
    virtual void viderChamps() = 0;
    virtual void remplirChamps(const std::optional<QVariantMap>& ligne) = 0;
    // A row as the register reads it, from the server or from the local table.
    virtual QVariantMap lue(const QVariantMap& brute, bool duServeur) const = 0;
    // The form's button, and a row's "Supprimer".
    virtual QCoro::Task<> sauver() = 0;
    virtual QCoro::Task<> retirer(int id) = 0;

    // The rows read again; a failure is logged and told as "Erreur de chargement: ".
    QCoro::Task<> charger();
    // A checked row written (the value of the unique column given), then the form closed and the
    // list read again.
    QCoro::Task<> enregistrer(guichet::Enregistrement e, QString valeur);
    // A row withdrawn after its confirmation (`local` marks it in the local table), then the list
    // read again.
    QCoro::Task<> retirerLigne(int id, std::function<QCoro::Task<>()> local);

    const QList<QVariantMap>& lignes() const { return _lignes; }
    const QList<QVariantMap>& filtrees() const { return _filtrees; }
    std::optional<QVariantMap> choisie() const;
    // One of the register's own row buttons, by its name.
    QPushButton* boutonLigne(const QString& nom) const;
    QTableView* vue() const { return _liste.vue; }
    void setChargement(bool oui);
    void _resetForm();

    bool _enLigne = false;
    bool _occupe = false;
    std::optional<int> _idEdite;
    QLabel* _titreFormulaire = nullptr;

private:
    void filtrer();
    void montrer();

    Description _d;
    bool _chargement = true;
    QList<QVariantMap> _lignes;
    QList<QVariantMap> _filtrees;
    QString _recherche;
    QWidget* _premierChamp = nullptr;
    QLineEdit* _champRecherche = nullptr;
    QFrame* _formulaire = nullptr;
    QPushButton* _enregistrer = nullptr;
    QPushButton* _ajouter = nullptr;
    QList<QPushButton*> _boutonsLigne;
    guichet::ZoneListe _liste;
};
}
