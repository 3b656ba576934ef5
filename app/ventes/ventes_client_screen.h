#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include "synchronisation/client_serveur_local.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QPointer>
#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QDialog;

namespace zolt {

class ModeleTuiles;
struct ApparenceTuile;

// The shop till of a device that sells through the shop's server device: the products and their
// stock come from that device over the local network (fetched again 3 s after each fetch), the
// cart lines are written in this device's own database, and each stocked line asks the server
// device to rebuild the product's stock. Every request carries the shop's key.
class VentesClientScreen : public EcranModule {
    Q_OBJECT
public:
    explicit VentesClientScreen(QWidget* parent = nullptr);
    ~VentesClientScreen() override;

    static constexpr int periodeProduitsMs = 3000;
    static constexpr int delaiRequeteMs = 60000;

    bool configure() const { return _configure; }
    bool occupe() const { return _busy; }
    bool listeRecue() const { return _recue; }
    const Lignes& produits() const { return _produits; }
    int nombreLignes() const { return _nombreLignes; }
    double total() const { return _total; }
    int nombreDevises() const { return _nombreDevises; }
    int fetches() const { return _fetches; }
    QListView* liste() const { return _liste; }
    ModeleTuiles* modele() const { return _modele; }
    QDialog* dialogueServeur() const;

    QCoro::Task<> fetchProduitsFromServer();
    QCoro::Task<> checkServer(QString adresse);
    QCoro::Task<> _enregistrerVente(QVariantMap produit);
    QCoro::Task<> enregistrerVente2(qint64 idProduit, double quantite, double remise, double prix, bool gros, double stock, double qtePanier);
    QCoro::Task<> _handleTap(QVariantMap produit);
    void _showServerUrlDialog();
    // The line editor for a product, starting from the given cart figures.
    void _showModifyModal(const QVariantMap& produit, const StatsPanier& panier);
    void _loadTotalVentes();
    void _getSalesCount();
    // A request to the server device at this path.
    QCoro::Task<ReponseServeurLocal> appeler(QString chemin);

protected:
    // The busy veil covers the screen at every size.
    void resizeEvent(QResizeEvent* e) override;

private:
    void construire();
    void remplirMenu(QMenu* m);
    QCoro::Task<> demarrer();
    void _loadBusinessName();
    void inittt();
    void planifierFetch();
    void _filterProduits();
    void afficherListe();
    void majBoutons();
    // A cart write starts or ends: the buttons follow, and the tiles are drawn again at its end.
    void occuper(bool oui);
    void majValidation();
    QVariantMap produitChoisi() const;
    ApparenceTuile apparence(const QVariantMap& p) const;
    void message(const QString& texte, bool rouge, int ms = 6000);
    // Logs (or shows) why a request to the server device failed; false when it succeeded.
    bool echecTu(const ReponseServeurLocal& r, bool montrerAutre);
    bool affiche() const;

    QString _adresse;
    QString _cle;
    bool _configure = false;
    bool _busy = false;
    bool _recue = false;
    bool _fetchEnCours = false;
    int _fetches = 0;
    Lignes _produits;
    int _nombreLignes = 0;
    double _total = 0;
    int _nombreDevises = 0;
    QString _secteur, _mode, _voirRapport, _scillage, _emplacement;
    QPointer<QDialog> _dialogue;

    QLineEdit* _champ;
    QListView* _liste;
    ModeleTuiles* _modele;
    QStackedWidget* _pages;
    QLabel* _sousTitre;
    QToolButton* _panier;
    QToolButton* _menu;
    QPushButton* _ajouter;
    QPushButton* _vendre;
    QPushButton* _valider;
    QWidget* _voile;
    QTimer* _minuteurFetch;
};
}
