#pragma once
#include "components/ecran_module.h"
#include "services/nombres.h"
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
class QPushButton;

namespace zolt {

// One input of a catalogue's form, after the name and the category.
struct ChampCatalogue {
    enum class Sorte { Texte, Paragraphe, Nombre, Entier, Choix };
    QString colonne, libelle;
    Sorte sorte = Sorte::Texte;
    QStringList choix;   // the values of a choice, in their order
    // How a number typed here is read: its decimals, its bound, whether an empty input is 0.
    nombres::ReglesSaisie regles = {};
    // For an input whose reading hangs on the others (an amount in the currency chosen beside
    // it, a fee that is a percentage or an amount as a choice says): the reading itself.
    std::function<nombres::Saisie(const QString& texte, const QMap<QString, QString>& saisies)> lire;

    // The usual rules: a percentage (two decimals, at most 100), a whole count up to a bound.
    static nombres::ReglesSaisie pourcentage(bool facultatif = false) { return {.decimales = 2, .maximum = 100, .videVautZero = facultatif}; }
    static nombres::ReglesSaisie entier(double maximum, bool facultatif = false) { return {.decimales = 0, .maximum = maximum, .videVautZero = facultatif}; }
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
    // The refusal of a form whose required inputs are not all filled (the inputs by column), or
    // nothing; the numbers shown are read afterwards. `categorie` is empty when none is chosen.
    std::function<std::optional<QString>(const QString& nom, const QString& categorie, const QMap<QString, QString>& saisies)> verifier;
    // Columns a save also writes, with their values (the savings catalogue's empty start date).
    QVariantMap colonnesFixes;
    // Trims the name before it is stored and compared.
    bool rognerNom = false;
    // Refuses a new product whose name is already shown.
    bool testDoublon = true;
    // The table's shape: its name column, whether rows belong to a branch (`id_suc`), the
    // deletion flag with its live and deleted values, and the list's order ("" = table order).
    QString colonneNom = QStringLiteral("produit");
    bool parSuccursale = true;
    QString colonneEtat = QStringLiteral("status");
    QVariant etatVivant = QStringLiteral("0"), etatSupprime = QStringLiteral("1");
    QString ordre;
    // Typing in the search reloads the list; otherwise Return (or F5) does.
    bool rechargerALaFrappe = true;
    // The form: the category's label and how many inputs of `champs` come before it, the titles
    // (an empty edit title gives "Modifier : " and the name) and the add button's text.
    QString libelleCategorie = QStringLiteral("Catégorie");
    int rangCategorie = 0;
    QString titreModif;
    QString boutonAjout = QStringLiteral("Enregistrer");
    // The duplicate test asks the table for a live product of the merchant with that name (the
    // edited one excepted) and keeps the form open; otherwise it reads the shown products.
    bool doublonSurTable = false;
    QString messageDoublonModif;
    // Shown after a save or a deletion when not empty.
    QString messageAjout, messageModif, messageSuppression;
    // Every save and deletion is sent to the server at once.
    bool envoiApresModification = true;
    // Deletion: the role is checked before the confirmation, whose texts are these (`%1` the name).
    bool roleAvantConfirmation = false;
    QString refusSuppression = QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer.");
    QString titreConfirmation = QStringLiteral("Confirmer la suppression");
    QString texteConfirmation = QStringLiteral("Êtes-vous sûr de vouloir supprimer le produit \"%1\" ?");
    // A failed send shows "Erreur : " and its text (otherwise it is only written to the console).
    bool afficherErreurEnvoi = false;
    // Columns only a new product writes (empty accounts), and values a save derives from the
    // others (a second column holding the same choice).
    QVariantMap colonnesAjout;
    std::function<void(QVariantMap&)> completer;
    // Download: a received row without one of these columns gets this value, when updated and
    // inserted; `defautsInsertion` also names the columns only an insert writes.
    QVariantMap defautsFusion, defautsInsertion;
    // The screen the back arrow puts in this one's place.
    QString ecranRetour = QStringLiteral("DashboardPage");
    // Cards lead with a disc holding the name's first letter instead of an icon.
    bool badgeLettre = false;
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
    // A number typed in one input of the form, by that input's rules (the other inputs give
    // the currency or the kind it hangs on).
    static nombres::Saisie lireNombre(const ChampCatalogue& champ, const QMap<QString, QString>& saisies);
    // Numbers as cards write them: shortest form, at least one decimal.
    static QString nombre(const QVariant& v);
    // The row values the dialog gives for the category (hidden inputs give 0 or empty; a number
    // that does not read gives 0, the save refuses it before).
    QVariantMap valeursFormulaire(const QString& categorie, const QMap<QString, QString>& saisies) const;
    // Number of exchanges started by the screen that have not ended.
    int echangesEnCours() const { return _echanges; }

signals:
    void produitsAffiches();

private:
    QDialog* ouvrirDialogue(const QVariantMap& ligne);
    QCoro::Task<> envoyer(QString iu);
    void afficher();
    QVariantMap ligneChoisie() const;
    bool nomPris(const QString& nom, qint64 sauf) const;
    void enregistrerFormulaire(QDialog* d, QLineEdit* nom, QComboBox* categorie, QPushButton* ok, bool ajout, qint64 id);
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
