#pragma once
#include "components/ecran_module.h"
#include "restaurant/commande_table.h"
#include <QHash>
#include <QMap>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QDialog;

namespace zolt {

class ModeleTuiles;
struct ApparenceTuile;

// The order screen of one restaurant table: the branch's products in pages of 20 with the
// table's figures on each tile, a search, scans, the line editor, the cart sheet, the order
// tickets and the bill; "Valider le total" hands the table to the checkout. It works on the
// local database, or through the table orders script when the device works online.
class VentesRestoScreen : public EcranModule {
    Q_OBJECT
public:
    VentesRestoScreen(QString iuTable, QString nomTable, QString nomServeur, QWidget* parent = nullptr);

    static constexpr int delaiRechercheMs = 500;
    // The standalone screen patches its listed products this often while it is open.
    static constexpr int periodeDeltaProduitsMs = 45000;

    const restaurant::TableCommande& table() const { return _table; }
    bool occupe() const { return _chargement || _chargementPlus || _travaux > 0; }
    bool demarre() const { return _demarre; }
    const Lignes& produitsAffiches() const { return _produitsAffiches; }
    const Lignes& tousLesProduits() const { return _tousLesProduits; }
    int pageCourante() const { return _pageCourante; }
    bool plusDeProduits() const { return _aPlusDeProduits; }
    int nombreLignes() const { return _nombreLignes; }
    const QMap<QString, double>& totauxDevise() const { return _totauxDevise; }
    ChiffresProduit chiffres(qint64 id) const { return _statsParProduit.value(id); }
    QListView* liste() const { return _liste; }

    QCoro::Task<> _loadInitialData();
    QCoro::Task<> _loadMoreData();
    QCoro::Task<> _performSearch(QString texte);
    // A tap on a tile: the stock rule, then one unit on the table.
    QCoro::Task<> toucherProduit(QVariantMap produit);
    QCoro::Task<> _enregistrerVente(QVariantMap produit);
    // The line editor behind the administrator guard.
    QCoro::Task<> _showModifyModal(QVariantMap produit);
    QCoro::Task<> _saveModifiedProduct(QVariantMap produit, Panier::Modification m);
    QCoro::Task<> afficherArticlesVentes();
    QCoro::Task<> _supprimerArticle(QVariantMap ligne);
    QCoro::Task<> _printCommande(restaurant::Ticket genre);
    QCoro::Task<> _openPrintDialogAddition();
    QCoro::Task<> _openScanner();
    void valider();
    // The products changed elsewhere since the last pull, written into both lists.
    QCoro::Task<> _appliquerDeltaProduits(bool force = false);

protected:
    // A variant of the screen: its class name and whether it keeps the table locally whatever
    // the data mode (the device that serves the local network).
    VentesRestoScreen(QString nomClasse, QString iuTable, QString nomTable, QString nomServeur, bool local, QWidget* parent);
    // Asked before each line the screen writes on the table; false: nothing is written.
    virtual QCoro::Task<bool> avantEcriture() { co_return true; }
    // Asked before the line editor opens; false: it does not open.
    virtual QCoro::Task<bool> autoriserEdition();
    virtual void remplirMenu(QMenu* m);
    // Where the products come from: a page of the branch's products, a search, one unit added.
    virtual QCoro::Task<Lignes> lirePage(restaurant::TableCommande t, int numero);
    virtual QCoro::Task<Lignes> chercher(restaurant::TableCommande t, QString texte);
    virtual QCoro::Task<std::optional<double>> ecrireAjout(restaurant::TableCommande t, QVariantMap produit);
    virtual QCoro::Task<std::optional<double>> ecrireModification(restaurant::TableCommande t, QVariantMap produit, Panier::Modification m);
    virtual QCoro::Task<> ecrireSuppression(restaurant::TableCommande t, QVariantMap ligne);
    // Run before the checkout opens.
    virtual void avantValidation() {}
    // Run each time the table's count and totals were read again.
    virtual void apresComptes() {}
    void message(const QString& texte, bool erreur = true, int ms = 4000);
    // A new list of every product replaces the loaded one; the search in progress applies to it.
    QCoro::Task<> remplacerProduits(Lignes produits);
    QLabel* sousTitre() const { return _sousTitre; }
    QLineEdit* champRecherche() const { return _champ; }
    void masquerPanierEtScanner();
    QCoro::Task<> rafraichirTable();

private:
    void construire();
    void publier();
    void majValidation();
    QCoro::Task<> rafraichirChiffres(QList<qint64> ids);
    QCoro::Task<Lignes> pageSuivante();
    QCoro::Task<> apresEcriture(qint64 id, std::optional<double> stock);
    void appliquerStock(qint64 id, double stock);
    ApparenceTuile apparence(const QVariantMap& p) const;
    QVariantMap produitChoisi() const;

    restaurant::TableCommande _table;
    QString _secteur;
    int _pageCourante = 0;
    bool _aPlusDeProduits = true;
    bool _chargement = false, _chargementPlus = false, _enRecherche = false, _enregistrement = false, _demarre = false;
    int _travaux = 0;
    QString _derniereRecherche;
    Lignes _tousLesProduits, _produitsAffiches;
    QHash<qint64, ChiffresProduit> _statsParProduit;
    QMap<QString, double> _totauxDevise;
    int _nombreLignes = 0;

    QLineEdit* _champ = nullptr;
    QListView* _liste = nullptr;
    ModeleTuiles* _modele = nullptr;
    QLabel* _vide = nullptr;
    QToolButton* _panier = nullptr;
    QToolButton* _scanner = nullptr;
    QLabel* _sousTitre = nullptr;
    QPushButton* _ajouter = nullptr;
    QPushButton* _modifier = nullptr;
    QPushButton* _valider = nullptr;
    QTimer* _minuterieRecherche = nullptr;
    QTimer* _minuterieProduits = nullptr;
};

// The order screen of the device that serves the shop's local network: the table's order in its
// own database, written only while this device holds the table; the table goes back when the
// screen closes without an open line, and "Libérer la table" frees a table a lost device held.
class VentesRestoServeurScreen : public VentesRestoScreen {
    Q_OBJECT
public:
    VentesRestoServeurScreen(QString iuTable, QString nomTable, QString nomServeur, QWidget* parent = nullptr);
    ~VentesRestoServeurScreen() override;
    QCoro::Task<> libererTable();

protected:
    QCoro::Task<bool> avantEcriture() override;
    QCoro::Task<bool> autoriserEdition() override;
    void remplirMenu(QMenu* m) override;
};

// The order screen of a device that works as a client of the shop's serving device: the products
// and their stock come from the serving device (read again 3 s after each read ends), the table's
// order stays in this device's own database once the serving device gave it the table, and each
// stocked line asks the serving device, through this device's outbox, to rebuild the product's
// stock. Every request carries the shop's key; a refused key opens the address dialog again.
class VentesRestoClientScreen : public VentesRestoScreen {
    Q_OBJECT
public:
    VentesRestoClientScreen(QString iuTable, QString nomTable, QString nomServeur, QWidget* parent = nullptr);
    ~VentesRestoClientScreen() override;

    static constexpr int periodeProduitsMs = 3000;

    bool configure() const { return !_adresse.isEmpty(); }
    int lectures() const { return _lectures; }
    QDialog* dialogueServeur() const { return _dialogue; }

    QCoro::Task<> fetchProduits();
    QCoro::Task<> checkServer(QString adresse);
    void _showServerUrlDialog();

protected:
    QCoro::Task<bool> avantEcriture() override;
    // When the shop guards its orders: this device's own password dialog, which accepts only the
    // administrator password (nothing when none is set).
    QCoro::Task<bool> autoriserEdition() override;
    void remplirMenu(QMenu* m) override;
    QCoro::Task<Lignes> lirePage(restaurant::TableCommande t, int numero) override;
    QCoro::Task<Lignes> chercher(restaurant::TableCommande t, QString texte) override;
    QCoro::Task<std::optional<double>> ecrireAjout(restaurant::TableCommande t, QVariantMap produit) override;
    QCoro::Task<std::optional<double>> ecrireModification(restaurant::TableCommande t, QVariantMap produit, Panier::Modification m) override;
    QCoro::Task<> ecrireSuppression(restaurant::TableCommande t, QVariantMap ligne) override;
    // A stock report to the serving device, through the outbox: in the sales' line, so that while
    // a long write holds the database it is kept on disk until it can be queued.
    static QCoro::Task<> signalerStock(QString route, qint64 id, double stock, double pa, double pv);
    void avantValidation() override;
    void apresComptes() override;

private:
    QCoro::Task<> lireCle();
    // The products of the serving device; nothing when the read failed (said to the user).
    QCoro::Task<std::optional<Lignes>> lireProduits();
    QCoro::Task<> tic();
    void envoyer();

    QString _adresse, _cle;
    bool _cleLue = false;
    int _lectures = 0;
    QPointer<QDialog> _dialogue;
    QTimer* _minuteur = nullptr;
};
}
