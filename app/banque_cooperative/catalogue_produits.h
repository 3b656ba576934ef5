#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QColor>
#include <QMap>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDialog;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QMenu;

namespace zolt {

// One input of a catalogue's form, after the name and the category.
struct ChampCatalogue {
    enum class Sorte { Texte, Nombre, Choix };
    QString colonne, libelle;
    Sorte sorte = Sorte::Texte;
    QStringList choix;   // the values of a choice, in their order
};

// What makes one product catalogue: its table, texts, form, checks, exchanges and cards. The
// savings and credit catalogues are two settings of the same screen.
struct ReglagesCatalogue {
    QString nomEcran, table, titreEcran;
    QString titreAjout, libelleNomAjout, libelleNomModif;
    QStringList colonnesRecherche;
    QStringList categories;
    QList<ChampCatalogue> champs;
    // The columns of `champs` a category shows; the others are stored as 0 or an empty text.
    std::function<QStringList(const QString& categorie)> champsVisibles;
    // The refusal of a filled form (the inputs by column, a number that does not read counted
    // as empty), or nothing. `categorie` is empty when none is chosen.
    std::function<std::optional<QString>(const QString& nom, const QString& categorie, const QMap<QString, QString>& saisies)> verifier;
    // Columns a save also writes, with their values (the savings catalogue's empty start date).
    QVariantMap colonnesFixes;
    // Trims the name before it is stored and compared.
    bool rognerNom = false;
    // Refuses a new product whose name is already shown.
    bool testDoublon = true;
    // Upload and download: scripts, the upload's field, the columns a download writes, the key a
    // fetched row is matched on, and the messages.
    QString scriptEnvoi, champEnvoi, scriptReception;
    QStringList colonnesFusion;
    QStringList cleFusion{QStringLiteral("iu"), QStringLiteral("idm"), QStringLiteral("id_suc")};
    QString messageEnvoi, messageReception, messageAucun;
    // A card: its lines under the title, its right-hand texts, its icon and colour.
    std::function<QStringList(const QVariantMap&)> sousTitre;
    std::function<QStringList(const QVariantMap&)> aDroite;
    std::function<QPair<QString, QColor>(const QVariantMap&)> icone;
};

// A product catalogue of a branch on its local table: search, add, edit, delete (administrators),
// a new product sent alone at once, the whole catalogue sent after an edit or a deletion, and
// the catalogue sent or fetched from the menu.
class CatalogueProduitsScreen : public EcranModule {
    Q_OBJECT
public:
    CatalogueProduitsScreen(ReglagesCatalogue reglages, QWidget* parent = nullptr);
    const ReglagesCatalogue& reglages() const { return _r; }

    Lignes produits;
    QString recherche;
    bool isLoading = false;

    void checkAndCreateProduitsTable();
    void refreshProduits();
    QDialog* showAddDialog();
    QDialog* showEditDialog(const QVariantMap& ligne);
    QCoro::Task<> showDeleteDialog(qint64 id, QString nom);
    void deleteProduit(qint64 id);
    static QString generateRandomIU();
    QCoro::Task<> envoiProduitsUN(QString iu);
    QCoro::Task<> envoiProduits();
    QCoro::Task<> recevoirProduits();
    // A typed rate: a decimal comma or point, blanks around; nothing when it does not read.
    static std::optional<double> lireSaisie(const QString& texte);
    // Numbers as cards write them: shortest form, at least one decimal.
    static QString nombre(const QVariant& v);
    // The row values the dialog gives for the category (hidden inputs give 0 or empty).
    QVariantMap valeursFormulaire(const QString& categorie, const QMap<QString, QString>& saisies) const;
    // True once an exchange started by the screen has ended.
    int echangesEnCours() const { return _echanges; }

signals:
    void produitsAffiches();

private:
    QDialog* ouvrirDialogue(const QVariantMap& ligne);
    QCoro::Task<> envoyer(QString iu);
    void afficher();
    QVariantMap ligneChoisie() const;
    ReglagesCatalogue _r;
    QListWidget* _liste;
    QLineEdit* _recherche;
    QMenu* _menu;
    int _echanges = 0;
    bool _envoiEnCours = false, _renvoyerTout = false;
};

// The savings products catalogue: five categories, each with its own inputs.
class ProduitEpargneScreen : public CatalogueProduitsScreen {
    Q_OBJECT
public:
    explicit ProduitEpargneScreen(QWidget* parent = nullptr);
    static ReglagesCatalogue reglagesEpargne();
    void ajouterColonnesProduitEpargne();
};

// The credit products catalogue: a term category, two rates and a repayment mode.
class ProduitCreditScreen : public CatalogueProduitsScreen {
    Q_OBJECT
public:
    explicit ProduitCreditScreen(QWidget* parent = nullptr);
    static ReglagesCatalogue reglagesCredit();
};
}
