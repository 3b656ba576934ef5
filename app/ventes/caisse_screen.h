#pragma once
#include "components/ecran_module.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class QBoxLayout;

namespace zolt {

struct VenteCaisse;

// The desktop cash register: codes typed or scanned (a keyboard-wedge scanner types the code
// fast, then Enter) into a field that keeps the focus become cart lines; the cart, its totals,
// the amount received, the customer, the payment mode and the discount give the change; the
// sale is validated after a confirmation and the print screen follows. Local database, or the
// server's cash register script when the account works online.
class CaisseScreen : public EcranModule {
    Q_OBJECT
public:
    explicit CaisseScreen(QWidget* parent = nullptr);
    ~CaisseScreen() override;

    // A scan waits this long after its last key when no Enter follows.
    static constexpr int delaiScanMs = 500;
    // Below this width the cart and the payment panel are stacked.
    static constexpr int largeurEmpilee = 640;

    const Lignes& ventes() const { return _ventes; }
    double totalTTC() const { return _totalTTC; }
    double difference() const { return _difference; }
    double renduUsd() const { return _renduUsd; }
    double tauxUsd() const { return _tauxUsd; }
    int nombreArticles() const { return _nombreArticles; }
    // Loyalty: the points the open cart earns (computed at validation) and the balance of the
    // customer last picked from the suggestions.
    double pointsVente() const { return _pointsVente; }
    double soldePoints() const { return _soldePoints; }
    double valeurPoints() const { return _valeurPoints; }
    bool occupe() const { return _isSearching || _isLoading || _isSaving || _enregistrementEnCours || !_file.isEmpty(); }
    bool enregistrementEnCours() const { return _enregistrementEnCours; }
    bool enLigne() const { return _internetOnly == QLatin1String("oui"); }

    QCoro::Task<> _loadVentes();
    QCoro::Task<> _rechercherproduit(QString code);
    QCoro::Task<> _saveModifiedProduct(QString idProduit, bool gros, double k, double remise, double prix, double stock,
                                       double qtePrecedente);
    void _showConfirmationDialog();
    QCoro::Task<> _handleSave(QString client, QString telephone);
    // Opens the line editor for the cart row at that position (its edit button, a double click).
    void modifierLigne(int rang);
    // The line editor of a cart row, behind the administrator guard.
    QCoro::Task<> _showModifyModal(QVariantMap ligne);
    QCoro::Task<double> calculerSommePointsVentesOptimise();
    QCoro::Task<> calculerSoldeClient(QString client);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void construire();
    void ajusterPanneau();
    void ajusterColonnes();
    QWidget* construireGauche();
    QWidget* construireDroite();
    void remplirMenu(QMenu* m);
    void _loadBusinessName();
    void _chargerTauxUSD();
    QCoro::Task<> _getSalesCount();
    void _calculerRendu();
    void appliquerPanier(const Lignes& lignes);
    void afficherPanier();
    void onSearchChanged(const QString& texte);
    void lancerScan(const QString& code);
    void scanSuivant();
    QCoro::Task<> _enregistrerVente(QVariantMap produit);
    QCoro::Task<> ajouterLocal(QVariantMap produit, double q);
    QCoro::Task<> ajouterEnLigne(QVariantMap produit, double q);
    QCoro::Task<> searchClients(QString texte);
    void selectClient(int rang);
    void validerDepuisBouton();
    // The sale as the fields hold it now.
    VenteCaisse venteSaisie(const QString& client, const QString& telephone) const;
    void message(const QString& texte, bool rouge = true, int ms = 4000);
    void focusRecherche();
    bool affiche() const;
    QCoro::Task<ReponseApi> appeler(QString action, ChampsFormulaire champs, int secondes);

    QString _internetOnly = QStringLiteral("non");
    bool _fideliteActive = false;
    QString _devise, _convertirEnFc, _vendreSansStock, _nomSuccursale, _entreprise, _nomUtilisateur, _voirRapport, _gardeEdition;
    QString _idm, _idsuc;
    double _tauxUsd = 0;
    Lignes _ventes;
    QList<QVariantMap> _clientsTrouves;
    double _totalHT = 0, _totalTVA = 0, _totalRemiseLignes = 0, _totalTTC = 0;
    double _difference = 0, _renduUsd = 0, _totalApresRemise = 0;
    int _nombreArticles = 0;
    double _pointsVente = 0, _soldePoints = 0, _valeurPoints = 0;
    bool _payeEnUsd = false;
    bool _isSearching = false, _isLoading = false, _isSaving = false;
    bool _enregistrementEnCours = false;
    bool _selectionClient = false;
    QString _modePaiement = QStringLiteral("Cash");
    QStringList _file;   // scans that arrived while a line was being written
    QPointer<QDialog> _confirmation;
    const QEvent* _dernierePression = nullptr;
    int _derniereTouche = 0;
    QPointer<QWidget> _dernierRecepteur;

    QBoxLayout* _disposition = nullptr;
    QScrollArea* _panneau = nullptr;
    QLineEdit* _searchController;
    QLineEdit* _quantiteController;
    QLineEdit* _montantRecuController;
    QLineEdit* _montantRecuFcController;
    QLineEdit* _clientController;
    QLineEdit* _telephoneController;
    QLineEdit* _remiseVenteController;
    QLabel* _sousTitre;
    QLabel* _iconeScan;
    QProgressBar* _barreChargement;
    QTableWidget* _table = nullptr;
    QLabel* _ligneHT;
    QLabel* _ligneTVA;
    QLabel* _ligneRemise;
    QLabel* _ttc;
    QWidget* _rangHT;
    QWidget* _rangTVA;
    QWidget* _rangRemise;
    QCheckBox* _usd;
    QWidget* _rangFc;
    QListWidget* _listeClients;
    QComboBox* _paiement;
    QLabel* _diff;
    QWidget* _rangRendu;
    QLabel* _rendu;
    QLabel* _apresRemise;
    QPushButton* _valider;
    QToolButton* _menu;
    QTimer* _minuteurScan;
};
}
