#pragma once
#include "components/comment_ca_marche.h"
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace zolt {

class FeuilleBas;

// The products of the stock screen: one row per product with its stock and today's entries;
// the last column is the text of the narrow layout's card.
class ModeleStock : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne { Icone, Produit, CodeBarres, Prix, EnStock, EntreCeJour, Action, Carte, NbColonnes };
    explicit ModeleStock(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(_lignes.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : NbColonnes; }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void remplacer(const QList<QVariantMap>& lignes);
    void ajouter(const QList<QVariantMap>& lignes);
    void definirEntrees(const QHash<QString, double>* entrees) { _entrees = entrees; }
    void definirAdmin(bool admin) { _admin = admin; }
    void rafraichir();
    const QList<QVariantMap>& lignes() const { return _lignes; }
    QVariantMap ligne(int r) const { return _lignes.value(r); }
    void modifier(int r, const QVariantMap& l);
    double entreeDuJour(const QVariantMap& l) const;

private:
    QList<QVariantMap> _lignes;
    const QHash<QString, double>* _entrees = nullptr;
    bool _admin = false;
};

// The stock operations screen ("Stock"): the branch's products page by page with their stock
// and today's entries, a search, and the movement dialog on a product. Its menu leads to the
// help sheet, the period upload, the report, the history and the synchronisation screen.
class EntreesScreen : public QWidget {
    Q_OBJECT
public:
    explicit EntreesScreen(QWidget* parent = nullptr);
    ~EntreesScreen() override;

    static constexpr int taillePage = 30;
    static constexpr int largeurTableau = 820;

    // This device's reads: one page of products matching the search (name or barcode), and the
    // day's entries summed per product (every product when `ids` is empty).
    static QList<QVariantMap> pageLocale(const QString& idm, const QString& idSuc, const QString& recherche, int offset);
    static QList<QVariantMap> entreesLocales(const QString& idm, const QString& idSuc, const QString& date, const QStringList& ids);

    // Start and loaders.
    QCoro::Task<> _loadSettings();
    QCoro::Task<QList<QVariantMap>> _fetchProduitsPage(int offset);
    QCoro::Task<> _loadFirstPage();
    QCoro::Task<> _loadMoreProduits();
    QCoro::Task<> _resetAndReload();
    void _onSearchChanged();
    // Brings the search's pieces up to date with the changed products a few at a time.
    void rattraperFragmentsPeuAPeu();
    void _onScroll();
    void _surSignalStock();
    QCoro::Task<> _loadEntreesAujourdhui(QStringList idsProduits = {});
    QCoro::Task<> _getProductCount();
    QCoro::Task<> fetchFournisseur();
    QCoro::Task<> _fetchSuccursales();
    void _addNewQteColumn();
    void _ajouterColonnesUnitesEntrees();
    QCoro::Task<std::optional<QVariantMap>> _apiCall(QString action, QList<QPair<QString, QString>> champs);

    // Movement dialog and upload.
    void _showAddQuantityModal(const QVariantMap& produit);
    QCoro::Task<> envoiEntrees();

    // Report, period upload and help sheet.
    QCoro::Task<> _selectDateRange();
    QCoro::Task<> _openEntreesReport(QWidget* dialogue, QString debut, QString fin, QString operation);
    QCoro::Task<std::optional<QVariantMap>> _showDateRangePickerDialog();
    QCoro::Task<> envoiVentesPeriode();
    FicheAide _construireFiche() const;

    // State read by the dialogs and by tests.
    bool enLigne() const { return _internetOnly == QLatin1String("oui"); }
    QString idm() const { return _idm; }
    QString idSuc() const { return _idSuc; }
    QString role() const { return _role; }
    bool option(const QString& cle) const;
    bool chargementPremierePage() const { return _chargementPremiere; }
    bool chargementSuivante() const { return _chargementSuivante; }
    bool plusDePages() const { return _plusDePages; }
    bool occupe() const { return _occupe; }
    int compteDuJour() const { return _compteDuJour; }
    QString recherche() const { return _recherche; }
    const QHash<QString, double>& entreesDuJour() const { return _entreesJour; }
    const QList<QVariantMap>& fournisseurs() const { return _fournisseurs; }
    const QList<QVariantMap>& succursales() const { return _succursales; }
    ModeleStock* modele() const { return _modele; }
    bool demarre() const { return _demarre; }
    // The report's branch (an administrator's choice stays for the screen's life).
    QString rapportIdSuc() const { return _rapportIdSuc; }

    // Called by the movement dialog after a recorded movement of the current branch.
    void appliquerMouvement(const QString& idProduit, double nouvelleQte, double pa, double pv, double entree);
    void setOccupe(bool b);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void construire();
    void redessiner();
    void majTitre();
    void ouvrirSurLigne(const QModelIndex& i);
    void retour();
    QCoro::Task<> afficherAide();
    QCoro::Task<> genererRapport(QPointer<QWidget> dialogue, QString debut, QString fin, QString operation);

    QString _internetOnly = QStringLiteral("non");
    QString _idm, _idSuc, _nomSuccursale, _role;
    QHash<QString, QString> _options;
    QHash<QString, double> _entreesJour;
    int _compteDuJour = 0;
    QString _recherche;
    QTimer _minuterieRecherche;
    bool _chargementPremiere = true;
    bool _chargementSuivante = false;
    bool _plusDePages = true;
    bool _occupe = false;
    bool _demarre = false;
    QList<QVariantMap> _fournisseurs;
    QList<QVariantMap> _succursales;
    QString _rapportIdSuc, _rapportNom;
    QDateTime _dernierSignal;
    QMetaObject::Connection _connexionSignal;

    ModeleStock* _modele;
    QLabel* _titre;
    QLabel* _sousTitre;
    QLineEdit* _champRecherche;
    QToolButton* _effacer;
    QStackedWidget* _corps;
    QTableView* _tableau;
    QListView* _cartes;
    QWidget* _pageListe;
    QPushButton* _boutonEntree;
    QWidget* _voile;
};
}
