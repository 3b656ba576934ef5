#pragma once
#include "components/ecran_module.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QHash>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QStandardItemModel;
class QTimer;

namespace zolt {

// The restaurant's tables: a grid of the branch's live tables with their open totals and
// waiters; a tap opens the table's order screen for the device's network role, after a waiter
// is chosen for a table without one. Online, a version poll every 10 s keeps the grid in step
// with the branch's other devices.
class TablesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit TablesScreen(QWidget* parent = nullptr);
    ~TablesScreen() override;

    // The texts and rules that set the tables screen and the bill reservations screen apart.
    struct Variante {
        QString nomClasse, titre, suffixeCompte, indicationRecherche, titreAjout, titreRenommer, indicationNom, texteSuppression;
        QString nomRefus;          // "table" or "réservation" in the refusals
        QString libelleDoublon;    // "Table" or "Réservation"
        bool reservations = false; // always local, an empty waiter, the add for administrators only
    };

    static constexpr int periodeSondageMs = 10000;
    // Columns of the grid for a width.
    static int colonnes(int largeur);
    // A waiter's name as a tile shows it: 17 characters at most, then "..".
    static QString nomServeurCourt(const QString& nom);
    // The screen's number reading: commas read as points, 0 when it does not read.
    static double _toDouble(const QVariant& v);

    bool occupe() const { return _chargement || _travaux > 0; }
    bool enLigne() const { return _enLigne; }
    const Lignes& tablesAffichees() const { return _affichees; }
    int nombreTables() const { return _nombre; }
    double total(const QString& iu) const { return _totaux.value(iu); }
    QString derniereVersion() const { return _version; }
    bool sondageActif() const;
    QListView* grille() const { return _grille; }

    QCoro::Task<> _fetchTables(bool silencieux = false);
    QCoro::Task<> _pollTablesVersion();
    void _startTablesPolling();
    void _stopTablesPolling();
    void _filterTables();
    QCoro::Task<> _addTable(QString nom);
    QCoro::Task<> _updateTable(QVariantMap table, QString nom);
    QCoro::Task<> _deleteTable(QVariantMap table);
    QCoro::Task<> _updateServeur(QVariantMap table, QString serveur);
    QCoro::Task<Lignes> _getServeurs();
    // A tap on a table: its waiter (asked when it has none), then its order screen.
    QCoro::Task<> choisirTable(QVariantMap table);
    // The swipes' rights: a table whose total is 0, for an administrator.
    void demanderRenommer(const QVariantMap& table);
    void demanderSuppression(const QVariantMap& table);
    void ouvrirAjout();

protected:
    TablesScreen(Variante v, QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;

private:
    void construire();
    void remplirGrille();
    void majTitre();
    void majGrille();
    QCoro::Task<> _chargerTotaux();
    QCoro::Task<> envoiTables();
    QCoro::Task<bool> ecrireEnLigne(ChampsFormulaire champs, QString succes);
    QCoro::Task<std::optional<QString>> choisirServeur(Lignes serveurs);
    void message(const QString& texte);
    QVariantMap tableCourante() const;

    Variante _v;
    bool _enLigne = false, _chargement = false, _sondageEnCours = false;
    int _travaux = 0;
    QString _role, _voirRapport, _secteur, _version, _nomSaisi;
    Lignes _chargees, _affichees;
    QHash<QString, double> _totaux;
    int _nombre = 0;
    QLabel* _compte = nullptr;
    QLineEdit* _recherche = nullptr;
    QListView* _grille = nullptr;
    QStandardItemModel* _modele = nullptr;
    QProgressBar* _progression = nullptr;
    QPointer<QTimer> _minuterie;
};

// The bill reservations: the branch's `tbl` rows as named places holding an open bill, always
// on the local database; a tap opens the bill's order screen without a waiter.
class ReservationsScreen : public TablesScreen {
    Q_OBJECT
public:
    explicit ReservationsScreen(QWidget* parent = nullptr);
};
}
