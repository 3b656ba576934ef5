#pragma once
#include "components/ecran_module.h"
#include "ventes/panier.h"
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace zolt {

class ModeleProduitsVentes;

// The shop's sales screen: the branch's products as tiles, a search that also takes a wedge
// scanner's code, and the user's open cart with its figures per product, its totals per
// currency and its line count. A tap adds a product to the cart (or opens the amount sheet
// when selling by amount), "Vendre" / "Modifier" edits its line, the cart button lists the
// lines, and "Valider le total" opens the checkout.
class VentesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit VentesScreen(QWidget* parent = nullptr);
    ~VentesScreen() override;

    static constexpr int taillePage = 20;
    static constexpr int delaiRechercheMs = 500;
    static constexpr int periodeRafraichissementMs = 45000;

    QToolButton* menu() const { return _menu; }
    QListView* liste() const { return _liste; }
    QLineEdit* recherche() const { return _recherche; }

    // State read by tests and by the tiles.
    const QList<QVariantMap>& tousLesProduits() const { return _tous; }
    const QList<QVariantMap>& produitsAffiches() const { return _affiches; }
    ChiffresProduit _statsFor(qint64 id) const { return _chiffres.value(id); }
    const QMap<QString, double>& totaux() const { return _totaux; }
    int nombreLignes() const { return _nombre; }
    bool occupe() const { return _occupe; }
    bool chargement() const { return _chargement; }
    bool modeRecherche() const { return _recherche_ ; }
    bool encoreDesPages() const { return _encore; }
    bool demarre() const { return _demarre; }
    QStringList lignesTotaux() const;

    // What the controls do.
    QCoro::Task<> _enregistrerVente(QVariantMap produit, std::optional<double> quantite = std::nullopt);
    QCoro::Task<> toucher(int ligne);   // the add square of a tile (the tap rule)
    QCoro::Task<> modifier(int ligne);  // "Vendre" / "Modifier"
    QCoro::Task<> afficherArticlesVentes();
    QCoro::Task<bool> _supprimerArticle(QVariantMap ligne);
    QCoro::Task<> _saveModifiedProduct(qint64 id, QString nature, Panier::Modification m, double stock);
    QCoro::Task<> _performSearch(QString texte);
    QCoro::Task<> _loadMoreData();
    QCoro::Task<> _appliquerDeltaProduits(bool force);
    QCoro::Task<> refreshData();
    void _patcherListes(const QList<QVariantMap>& frais);
    void _applyLocalTotalsDelta(std::optional<bool> ligne, const QString& devise, double montant, double remise);
    void ouvrirCheckout();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QCoro::Task<> _loadSettingsAndData();
    bool _checkNetworkPreferenceAndRedirect();
    void _initLocalTables();
    QCoro::Task<> _loadInitialData();
    QCoro::Task<QList<QVariantMap>> lirePage(int page);
    QCoro::Task<> _loadVentesStatsForIds(QList<qint64> ids);
    QCoro::Task<> _loadTotalVentes();
    QCoro::Task<> _getSalesCount();
    QCoro::Task<> _showModifyModal(QVariantMap produit);
    void _onSearchChanged();
    void _scrollListener();
    void _showError(const QString& message);
    void _showIconClickAnimation();
    void jouer(const QString& asset);
    void publier();
    void redessinerBarre();
    void remplirMenu();
    void ouvrirNomme(const QString& nom, bool seul);
    void basculerVenteParTotal();
    void mettreStock(qint64 id, double stock);
    bool enLigne() const { return _enLigne == QLatin1String("oui"); }
    ContextePanier contexte() const;
    static QList<QVariantMap> _mutableRows(const QJsonValue& data);

    QToolButton* _menu;
    QToolButton* _panier;
    QLabel* _badge;
    QLabel* _sousTitre;
    QLineEdit* _recherche;
    QListView* _liste;
    ModeleProduitsVentes* _modele;
    QLabel* _messageListe;
    QLabel* _pied;
    QProgressBar* _indicateur;
    QPushButton* _valider;
    QVBoxLayout* _lignesValider;
    QTimer* _minuterieRecherche;
    QTimer* _minuterieRafraichir;

    QList<QVariantMap> _tous;
    QList<QVariantMap> _affiches;
    QHash<qint64, ChiffresProduit> _chiffres;
    QMap<QString, double> _totaux;
    int _nombre = 0;
    int _page = 0;
    bool _chargement = false;
    bool _chargementSuite = false;
    bool _encore = true;
    bool _recherche_ = false;
    bool _occupe = false;
    bool _demarre = false;
    QString _derniereRecherche;
    QString _enLigne = QStringLiteral("non");
    QString _secteur, _mode, _voirRapport, _scillage, _emplacement, _aujourdhui;
    bool _venteParTotal = false;
};
}
