#pragma once
#include "components/comment_ca_marche.h"
#include "services/cout_revient_service.h"
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zolt {

// The add-product form: a product, a service or a consumable of the current branch, with its
// opening stock entry, in the local database (one transaction) or on the server.
class AjouterProduitScreen : public QWidget {
    Q_OBJECT
public:
    explicit AjouterProduitScreen(QWidget* parent = nullptr);

    // Opening.
    QCoro::Task<> initt();
    QCoro::Task<> fetchCategories();
    QCoro::Task<> fetchEmplacement();
    QCoro::Task<> fetchFournisseur();
    void checkAndAddColumns();
    void modifierTableProduitEmplacement();
    void modifierTableProduitFournisseur();
    void modifierTableProduitPoint();
    void _debugShowLastProducts();

    // Save.
    QCoro::Task<> _ajouterProduit();
    static QString _generateValidEAN13(const QDateTime& instant);
    static int _calculateEAN13Checksum(const QString& douzeChiffres);
    QCoro::Task<QJsonObject> _callApi(QString action, QList<QPair<QString, QString>> champs);
    void reinitialiserFormulaire();
    QCoro::Task<> _composerCoutRevient();
    // The cost lines composed before the product existed, stored once it does.
    QList<ChargeRevient>& chargesEnAttente() { return _charges; }

    // Helpers of the form.
    void _updatePrixGros();
    QCoro::Task<> _showUniteMesureModal(bool modeBase);
    void _semerUnitesParDefaut();
    QCoro::Task<> _showPercentageDialog();
    QCoro::Task<> _creerCategorieRapide();
    QCoro::Task<> _creerEmplacementRapide();
    QCoro::Task<> _creerFournisseurRapide();
    void _direResultat(const QString& message, bool erreur = false);
    QCoro::Task<> _openScanner();
    void _basculerOption(const QString& cle);
    FicheAide _construireFiche() const;
    // A quick creation's key: the local date and time to the second, four random capitals, "L".
    static QString _nouvelIu();

    // Tests.
    bool enregistrement() const { return _enregistrement; }
    bool enLigne() const { return _internetOnly == QLatin1String("oui"); }
    bool option(const QString& cle) const { return _options.value(cle) == QLatin1String("oui"); }
    bool demarre() const { return _demarre; }
    QStringList categories() const;
    // The online movement waiting to be sent again after "add_mouvement" failed.
    bool mouvementEnAttente() const { return _mouvementEnAttente.has_value(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void construire();
    void majOptions();
    void majListes();
    QLineEdit* champ(const QString& nom, const QString& libelle, QWidget* parent);
    bool valider();
    QCoro::Task<std::optional<QString>> demanderNom(QString titre, QString libelle, QString indice, QString explication);
    QCoro::Task<> envoyerMouvementEnAttente();
    void finEnregistrement(const QString& erreur);
    QCoro::Task<> enregistrerCharges(QString barcode);

    QString _internetOnly = QStringLiteral("non");
    QString _idm, _idSuc;
    QHash<QString, QString> _options;
    bool _enregistrement = false;
    bool _demarre = false;
    QList<QVariantMap> _categories, _emplacements, _fournisseurs;
    std::optional<QJsonObject> _mouvementEnAttente;
    QList<ChargeRevient> _charges;

    QLineEdit *_nom, *_pa, *_pv, *_qte, *_barcode, *_stockMin, *_tva, *_dateExp, *_prixGros, *_remise, *_points,
        *_uniteBase, *_contenant, *_qteParGros;
    QComboBox *_nature, *_categorie, *_emplacement, *_fournisseur, *_devise;
    QFormLayout* _formulaire;
    QHash<QWidget*, QLabel*> _requis;
    QPushButton* _enregistrer;
    QWidget* _voile;
    QToolButton* _menu;
};
}
