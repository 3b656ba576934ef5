#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QMap>
#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace zolt {

class ModeleTuiles;
class FeuilleBas;
struct ApparenceTuile;

// The shop till of the device that serves the local network: the branch's products in pages of
// 50 with the user's cart figures on each tile, a search, quick adds of the configured step, the
// line editor, the cart sheet and the checkout. It works on the local database only; the
// local-network server, started from its own panel, changes the same stock, which the till reads
// again every 3 s.
class VentesServeurScreen : public EcranModule {
    Q_OBJECT
public:
    explicit VentesServeurScreen(QWidget* parent = nullptr);
    ~VentesServeurScreen() override;

    static constexpr int delaiRechercheMs = 300;
    static constexpr int periodeListeMs = 3000;
    static constexpr int periodeStatsMs = 5000;

    // The checkout empties the process-wide figures after it recorded a sale.
    static void resetAllCaches() { VentesServeurDonnees::resetAllCaches(); }

    bool initialise() const { return _initialise; }
    bool occupe() const { return _loading || _loadingMore || _ecritures > 0; }
    int nombreLignes() const { return _nombreLignes; }
    const QMap<QString, double>& totaux() const { return _totaux; }
    const Lignes& produits() const { return _produits; }
    int pageCourante() const { return _page; }
    bool pagesRestantes() const { return _plusDePages; }
    QListView* liste() const { return _liste; }
    ModeleTuiles* modele() const { return _modele; }

    QCoro::Task<> _loadMoreProduits();
    QCoro::Task<> _handleProductTap(QVariantMap produit);
    QCoro::Task<> _enregistrerVente(QVariantMap produit);
    QCoro::Task<> enregistrerVente2(qint64 idProduit, bool gros, double quantite, double remise, double prix, double qtePanier);
    QCoro::Task<> _supprimerArticle(QVariantMap ligne);
    void afficherArticlesVentes();
    void _affichermodalScillage(const QVariantMap& produit);
    void _showModifyModal(const QVariantMap& produit);
    void _refreshStatsSilently();
    void _silentRefresh();

private:
    void construire();
    void remplirMenu(QMenu* m);
    void _initializeData();
    void _loadBusinessName();
    void _onSearchChanged();
    void _searchProduits(const QString& texte);
    void _loadTotalVentes();
    void _getSalesCount();
    void publier();
    void majBoutons();
    void majValidation();
    QVariantMap produitChoisi() const;
    ApparenceTuile apparence(const QVariantMap& p) const;
    void message(const QString& texte, const QColor& fond, int ms = 6000);
    void _showError(const QString& texte);
    bool affiche() const;

    Lignes _produits;
    QString _recherche;
    int _page = 0;
    bool _plusDePages = true;
    bool _loading = false;
    bool _loadingMore = false;
    bool _initialise = false;
    int _ecritures = 0;
    int _nombreLignes = 0;
    QMap<QString, double> _totaux;
    QString _secteur, _voirRapport, _scillage, _emplacement, _aujourdhui;

    QLineEdit* _champ;
    QListView* _liste;
    ModeleTuiles* _modele;
    QLabel* _vide;
    QLabel* _sousTitre;
    QToolButton* _panier;
    QToolButton* _menu;
    QPushButton* _ajouter;
    QPushButton* _vendre;
    QPushButton* _valider;
    QTimer* _minuteurRecherche;
    QTimer* _minuteurListe;
    QTimer* _minuteurStats;
};
}
