#pragma once
#include "components/comment_ca_marche.h"
#include "services/sqlite_db.h"
#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;
class QAbstractScrollArea;

namespace zolt {

class ModeleProduits;
class DelegueProduits;

// The catalogue of the signed-in branch: its live products twenty at a time, searched by name
// or barcode, as a table from 820 pixels wide and as cards below; the row actions allowed to the
// role (edit, movement sheet, label, deletion) and the menu of the catalogue's other tools.
// Locally it reads the database; with internet_only "oui" it asks the products script instead.
class ProduitsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProduitsScreen(QWidget* parent = nullptr);
    ~ProduitsScreen() override;

    static constexpr int largeurTable = 820;

    // State, for the widgets and the tests.
    const Lignes& produits() const { return _products; }
    const Lignes& produitsAffiches() const { return _filteredProducts; }
    int nombreProduits() const { return _productCount; }
    int totalProduits() const { return _totalProducts; }
    int pageCourante() const { return _currentPage; }
    bool chargement() const { return _isLoading; }
    bool chargementSuite() const { return _isLoadingMore; }
    bool encorePlus() const { return _hasMore; }
    bool recherche() const { return _isSearching; }
    bool occupe() const { return _isBusy; }
    bool copieEnCours() const { return _copieEnCours; }
    // The file of the last stock list written (tests, the viewer).
    QString dernierRapport() const { return _dernierRapport; }
    QString derniereEtiquette() const { return _derniereEtiquette; }
    // The first page and the branch's count are both in.
    bool demarre() const { return _demarre && !_comptageEnCours; }
    bool comptageEnCours() const { return _comptageEnCours; }
    bool enTable() const;
    const Lignes& succursales() const { return _succursales; }
    QString role() const { return _role; }
    QString idm() const { return _idm; }
    QString idSuc() const { return _idSuc; }
    bool enLigne() const { return _internetOnly == QLatin1String("oui"); }
    ModeleProduits* modele() const { return _modele; }
    // The view that shows the list now (table or cards).
    QAbstractScrollArea* vueActive() const;

    // One call of the products script; throws "Mode hors ligne" outside online mode, else as
    // the shared product-script call does ("HTTP n", the server's message, "Erreur API").
    QCoro::Task<QJsonObject> _callApi(QString action, QList<QPair<QString, QString>> champs);

    QCoro::Task<> _loadSuccursals();
    QCoro::Task<> _loadInitialData(bool reset = false);
    QCoro::Task<> _getProductCount();
    // The local count, after the page it goes with has been shown: counting a large branch
    // costs more than reading its first page.
    QCoro::Task<> _compterApresPage();
    QCoro::Task<> _loadMoreData();
    QCoro::Task<> _performSearch(QString query);
    QCoro::Task<> refreshData();
    void _goToPreviousPage();
    void _surSignalStock();
    void _retirerDejaAffiches(Lignes& rows) const;

    // The deletion procedure of a product (an administrator's): facts, consequences, deletion.
    QCoro::Task<> _supprimerProduit(qint64 id, QString barcode);
    QCoro::Task<> _confirmerSuppressionProduit(QVariantMap row);
    // A row action by name ("modifier", "inventorier", "etiquette", "supprimer").
    void agir(int ligne, const QString& action);
    // A menu entry by its value ("Inventaire", "StockLots", "Rapport Stock", ...).
    void entreeMenu(const QString& valeur);
    QCoro::Task<> _openScanner();

    // The tools the rows and the menu open (each in its own file).
    QCoro::Task<> _afficherMouvementsStock(QVariantMap row);
    QCoro::Task<> _genererEtiquette(QVariantMap row);
    QCoro::Task<> _generateReport();
    QCoro::Task<> _showCopyProductsDialog();
    QCoro::Task<> _copyProductsBetweenSuccursals(QString source, QString cible);
    QCoro::Task<> updateCategoriesReferences();
    FicheAide _construireFiche() const;

    // Shows a transient message while the screen is shown.
    void message(const QString& texte, const QColor& fond = {}, int ms = 4000);

signals:
    void etatChange();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> _loadSettingsAndData();
    void _onSearchChanged();
    void _scrollListener();
    void redessiner();
    void ajouterPage(const Lignes& page, bool remplacer);
    void placerBoutonAjouter();
    void ouvrirModification(const QVariantMap& ligne);
    void ouvrirNomme(const QString& nom, bool rechargerAuRetour);
    void montrerMenuLigne(const QPoint& global, int ligne);
    int ligneChoisie() const;

    // State of the catalogue.
    Lignes _products;
    Lignes _filteredProducts;
    int _productCount = 0;
    bool _isLoading = true;
    bool _isBusy = false;
    bool _demarre = false;
    bool _comptageEnCours = false;
    bool _recompter = false;
    bool _copieEnCours = false;
    QString _dernierRapport;
    QString _derniereEtiquette;
    QString _idm, _idSuc, _role, _secteur;
    Lignes _succursales;
    QString _internetOnly = QStringLiteral("non");
    int _currentPage = 0;
    int _pageSize = 20;
    int _totalProducts = 0;
    bool _isLoadingMore = false;
    bool _hasMore = true;
    bool _isSearching = false;
    QString _lastQuery;
    QDateTime _lastStockSignal = QDateTime::fromMSecsSinceEpoch(0);

    // Widgets.
    QLabel* _titre;
    QLabel* _sousTitre;
    QToolButton* _menu;
    QLineEdit* _recherche;
    QTimer* _debounce;
    QStackedWidget* _pile;
    QWidget* _vide;
    QTableView* _table;
    QListView* _cartes;
    ModeleProduits* _modele;
    QWidget* _pied;
    QLabel* _chargementPied;
    QProgressBar* _progresPied;
    QWidget* _pagination;
    QToolButton* _precedent;
    QToolButton* _suivant;
    QLabel* _libellePage;
    QLabel* _compteLignes;
    QWidget* _actionsLigne;
    QWidget* _indicateur;
    QPushButton* _ajouter;
};
}
