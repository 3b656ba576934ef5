#pragma once
#include "components/ecran_module.h"
#include "inventaire/inventaire_service.h"
#include <QHash>
#include <QMap>
#include <QPointer>
#include <qcoro/qcorotask.h>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace zolt {

// The count of one inventory session: the branch's countable products page by page with their
// theoretical stock, one count per product saved shortly after the typing stops, the gap of each
// counted product, and the validation of the session. A count still waiting to be saved is saved
// when the validation starts or the screen closes. While another long write (an import) holds
// the database, a page shows its stored stock at once and anchors it after the commit, and a
// count waits for that commit to be saved, the screen saying so. A session under validation or
// validated takes no count: its fields are read-only.
class InventaireComptageScreen : public EcranModule {
    Q_OBJECT
public:
    static constexpr int delaiRechercheMs = 450;
    static constexpr int delaiSaisieMs = 700;

    InventaireComptageScreen(QString code, QString idSuc, QWidget* parent = nullptr);
    ~InventaireComptageScreen() override;

    QCoro::Task<> _init();
    QCoro::Task<> _chargerPage(bool reset);
    // Counted lines whose gap exceeds 0.0001.
    int _nbEcarts() const;
    static double _toD(const QVariant& v) { return InventaireService::nombre(v); }
    // The count field of a product, created on first use.
    QLineEdit* _ctrlPour(const QString& barcode);
    void _onSaisie(const QVariantMap& produit, const QString& texte);
    QCoro::Task<> _valider();
    // 12 -> "12", 12.5 -> "12.50".
    static QString format(double v);

    QString code() const { return _code; }
    const QMap<QString, QVariantMap>& comptes() const { return _comptes; }
    int nombreProduits() const { return int(_produits.size()); }
    bool finAtteinte() const { return _fin; }
    // Product cards made so far: those that fill the view, then more as it is scrolled near its
    // end (a screen reader is sent an event for every widget that shows).
    int cartesConstruites() const { return _cartesFaites; }
    static constexpr int lotCartes = 15;
    bool chargementEnCours() const { return _chargement; }
    bool validationEnCours() const { return _validation; }
    // False while the session is validated here or elsewhere, and once it is.
    bool prendComptes() const { return !_validation && _etatSession == InventaireService::EtatSession::EnCours; }
    // True once the session was validated here (the screen then closes).
    bool valide() const { return _valide; }
    QScrollArea* zoneListe() const { return _zone; }

private:
    QCoro::Task<> _sauver(QVariantMap produit, QString texte);
    // Anchors the stock of a page shown from what is stored, and shows it when it moved.
    QCoro::Task<> ancrer(Lignes page);
    // Reads where the session stands, and makes the fields read-only when it takes no count.
    QCoro::Task<> lireEtat();
    void appliquerEtat();
    // The status line: why the session takes no count, or what waits for another long write.
    void majEtat();
    // The product row loaded for that barcode (empty when none).
    QVariantMap produitDe(const QString& barcode) const;
    // Starts the saves whose delay has not run out yet; returns them.
    std::vector<QCoro::Task<>> sauverEnAttente();
    void ajouterCarte(const QVariantMap& produit);
    // Makes the next `lotCartes` cards of the products loaded.
    void construireCartes();
    void majCarte(const QString& barcode);
    void majBas();
    void verifierFin();

    InventaireService _service;
    QString _code;
    QString _idSuc;
    Lignes _produits;
    QMap<QString, QVariantMap> _comptes;
    QHash<QString, QPointer<QLineEdit>> _champs;
    QHash<QString, QString> _textes;
    QHash<QString, QTimer*> _attentes;
    QHash<QString, QVariantMap> _enAttente;
    QHash<QString, QLabel*> _details;
    QLineEdit* _recherche;
    QTimer* _minuterieRecherche;
    QScrollArea* _zone;
    QWidget* _contenu;
    QVBoxLayout* _cartes;
    QLabel* _vide;
    QProgressBar* _attente;
    QProgressBar* _suite;
    QLabel* _resume;
    QPushButton* _validerBtn;
    QProgressBar* _patience;
    QLabel* _etat;
    InventaireService::EtatSession _etatSession = InventaireService::EtatSession::EnCours;
    int _page = 0;
    bool _chargement = false;
    bool _fin = false;
    int _cartesFaites = 0;
    bool _validation = false;
    bool _valide = false;
};
}
