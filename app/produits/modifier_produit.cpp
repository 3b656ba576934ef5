/*
 * Builds the form that edits one product from the row it is given, then loads settings, choice
 * lists, the number of branches and the current stock, and saves either through the server or in
 * the local database. The form is built before anything is loaded, because loading hides rows and
 * fills choices by looking fields up by column name. Saving stays refused until the lists and the
 * branch count have been dealt with. A save first checks the entries, then may ask how far a new
 * price reaches, and only then writes; a new barcode goes to the server before the local tables
 * follow. Long steps are coroutines, so the screen can be destroyed while one of them waits.
 */
#include "produits/modifier_produit.h"
#include "components/theme_provider.h"
#include "components/barre_message.h"
#include "components/cout_revient_sheet.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "produits/appel_api.h"
#include "produits/barre_references.h"
#include "produits/dialogue_marge.h"
#include "produits/nombres_produit.h"
#include "catalogue/produits_screen.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/produit_propagation_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "stock/entree_stock.h"
#include "stock/outils_stock.h"
#include <QListWidget>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Failures the form raises itself read "Exception: " and the reason.
struct RefusModification : std::runtime_error {
    // The text is kept as UTF-8 because std::runtime_error holds plain bytes; the handlers shown
    // here that read what() directly decode it with fromUtf8, so accents survive.
    explicit RefusModification(const QString& m) : std::runtime_error(("Exception: " + m).toStdString()) {}
};

// A difference in one of these columns is what counts as a price change. Each must also be among
// the numbers _modifierProduit reads without condition: a column missing there would come out of
// the map as 0 and be written as a price of 0.
const char* const colonnesPrix[] = {"pa", "pv", "prix_gros", "remise", "tva"};

// A stored number as the form shows it: "0" when absent.
QString texteNombre(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("0");
    return texteValeur(v);
}

// Turns a map of columns into one line of text, so that it can travel as a single field of the
// form sent to the server.
QString json(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// A number of the product as stored, read as the stock engine reads it.
double nombreStocke(const QVariantMap& produit, const char* colonne) { return StockService::_toDouble(produit.value(QString::fromLatin1(colonne))); }
}

// The loading coroutine is started and not awaited: the constructor returns at its first
// suspension and the rest runs from the event loop, with the loading page shown meanwhile.
ModifierProduitScreen::ModifierProduitScreen(const QVariantMap& produit, QWidget* parent) : QWidget(parent), _produit(produit)
{
    setObjectName(QStringLiteral("ModifierProduitScreen"));
    construire();
    _loadSettingsAndData();
}

// Adds one row to the form and registers its field in _champs under the column name, which is also
// the object name. The rest of the class finds fields by that string alone, so a column must be
// used once and spelled the same everywhere. _vueFormulaire and _formulaire must already exist.
QLineEdit* ModifierProduitScreen::champ(const QString& colonne, const QString& libelle, const QString& texte, bool lectureSeule)
{
    auto* e = new QLineEdit(texte, _vueFormulaire);
    e->setObjectName(colonne);
    e->setAccessibleName(libelle);
    e->setReadOnly(lectureSeule);
    _formulaire->addRow(libelle, e);
    _champs.insert(colonne, e);
    return e;
}

// The field ends up in two maps: _champs, through champ(), and _choix. Looking it up in _choix is
// valid only for columns created here.
QLineEdit* ModifierProduitScreen::choix(const QString& colonne, const QString& libelle, const QString& texte)
{
    // Read-only: only a listed entry can be chosen, through the sheet the arrow opens.
    auto* e = champ(colonne, libelle, texte, true);
    auto* a = actionChamp(e, iconeTexte(QStringLiteral("▾")), BordChamp::Fin, libelle);
    a->setObjectName(QStringLiteral("choisir_") + colonne);
    // The column is captured by value because the lambda runs long after this call has returned.
    // The two unit columns open the sheet of pairs; the others open the searchable list.
    connect(a, &QAction::triggered, this, [this, colonne] {
        if (colonne == QLatin1String("unite_base") || colonne == QLatin1String("unite_gros"))
            _showUniteMesureModal(colonne == QLatin1String("unite_base"));
        else
            _showCategoryModal(colonne);
    });
    _choix.insert(colonne, e);
    return e;
}

// Files the entries under the field's object name, which champ() set to the column. A second call
// replaces the first list, and the sheet picks up whatever is there at the moment it opens.
void ModifierProduitScreen::remplirChoix(QLineEdit* c, const QStringList& entrees) { _entrees.insert(c->objectName(), entrees); }

// The field is dereferenced without a test, so the column must be one that choix() created; an
// unknown name would give a null pointer.
QString ModifierProduitScreen::texteChoix(const QString& colonne) const { return _choix.value(colonne)->text(); }

// Serves all the choice columns except the units. It works on a copy of the entries taken when the
// sheet opens, so a list replaced meanwhile appears only at the next opening. With no entries the
// sheet opens on an empty list.
void ModifierProduitScreen::_showCategoryModal(const QString& colonne)
{
    auto* feuille = new FeuilleBas(this, 0.9, QStringLiteral("feuilleChoix"));
    auto* l = new QVBoxLayout(feuille->panneau());
    auto* recherche = new QLineEdit(feuille->panneau());
    recherche->setObjectName(QStringLiteral("rechercheChoix"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher"));
    recherche->setAccessibleName(QStringLiteral("Rechercher"));
    l->addWidget(recherche);
    auto* liste = new QListWidget(feuille->panneau());
    liste->setObjectName(QStringLiteral("listeChoix"));
    liste->setAccessibleName(_choix.value(colonne)->accessibleName());
    l->addWidget(liste, 1);
    const QStringList entrees = _entrees.value(colonne);
    // Both sides are lowered before comparing, and the text may sit anywhere in the entry: typing
    // "BOI" keeps "Boissons". An empty search is contained in each entry, so it shows the whole
    // list.
    auto filtrer = [liste, entrees](const QString& t) {
        liste->clear();
        for (const auto& x : entrees)
            if (x.toLower().contains(t.toLower())) liste->addItem(x);
    };
    // The first fill has to be asked for, since textChanged fires only once the search text
    // differs from its initial empty state.
    filtrer({});
    connect(recherche, &QLineEdit::textChanged, liste, filtrer);
    connect(liste, &QListWidget::itemClicked, this, [this, colonne, feuille](QListWidgetItem* i) {
        // setText works although the field is read-only, as that only stops typing. The item
        // belongs to the list inside the sheet, so its text is taken before the sheet is closed.
        _choix.value(colonne)->setText(i->text());
        feuille->fermer();
    });
    feuille->ouvrir();
    recherche->setFocus();
}

// A unit row is a pair, a base unit and its container. Choosing the base unit fills both fields,
// while choosing the container changes only unite_gros. With the pair "Pièce" and "Carton", base
// mode writes "Pièce" and "Carton"; the other mode writes "Carton" and leaves the base unit as it
// was.
void ModifierProduitScreen::_showUniteMesureModal(bool modeBase)
{
    // The list is empty when the merchant has no active unit and also when the lists could not be
    // loaded, so a message replaces an empty sheet.
    if (_unites.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune unité disponible"));
        return;
    }
    auto* feuille = new FeuilleBas(this, 0.8, QStringLiteral("feuilleUnites"));
    QListWidget* liste = feuille->listeTitree(modeBase ? QStringLiteral("Choisir l'unité de base") : QStringLiteral("Choisir le contenant"),
                                              QStringLiteral("listeUnites"));
    for (const auto& u : std::as_const(_unites)) {
        const QString unite = texteOuVide(u.value("unite")), contenant = texteOuVide(u.value("contenant"));
        auto* item = new QListWidgetItem(modeBase ? unite + QStringLiteral("\nContenant: ") + contenant
                                                  : contenant + QStringLiteral("\nUnité: ") + unite,
                                         liste);
        // The visible text joins both values over two lines, so each is also stored alone under
        // its own role; the click handler reads those and has nothing to split.
        item->setData(Qt::UserRole, unite);
        item->setData(Qt::UserRole + 1, contenant);
    }
    connect(liste, &QListWidget::itemClicked, this, [this, feuille, modeBase](QListWidgetItem* i) {
        if (modeBase) _choix.value(QStringLiteral("unite_base"))->setText(i->data(Qt::UserRole).toString());
        _choix.value(QStringLiteral("unite_gros"))->setText(i->data(Qt::UserRole + 1).toString());
        feuille->fermer();
    });
    feuille->ouvrir();
}

// Hides or shows the whole row, label included. A hidden field stays in its map with its text, so
// the save has to test the option itself before it writes the column.
void ModifierProduitScreen::option(QWidget* champ, bool visible) { _formulaire->setRowVisible(champ, visible); }

// Creates the widgets once. The stack receives the loading page first and the form second, and
// _loadSettingsAndData relies on that order when it switches to index 1.
void ModifierProduitScreen::construire()
{
    auto* racine = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] {
        // Leaves for the product list without saving; what was typed is dropped with the screen.
        if (auto* nav = navigateurDe(this)) nav->replace(new ProduitsScreen);
    });
    barre->addWidget(retour);
    auto* titre = new QLabel(texteOuVide(_produit.value("produit")), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(titre, 1);
    barre->addWidget(new Logo(28, this));
    racine->addLayout(barre);

    auto* pile = new QStackedLayout;
    _pile = pile;
    _chargementVue = new QWidget(this);
    (new QVBoxLayout(_chargementVue))->addWidget(indicateurChargement(_chargementVue), 0, Qt::AlignCenter);
    pile->addWidget(_chargementVue);
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _vueFormulaire = new QWidget;
    _vueFormulaire->setMaximumWidth(760);
    _formulaire = new QFormLayout(_vueFormulaire);
    _formulaire->setRowWrapPolicy(QFormLayout::WrapLongRows);

    // Two ways to read the opening values: t gives an empty text for a missing column, n gives
    // "0", so the number fields do not start empty.
    auto t = [this](const char* c) { return texteOuVide(_produit.value(QString::fromLatin1(c))); };
    auto n = [this](const char* c) { return texteNombre(_produit.value(QString::fromLatin1(c))); };
    champ(QStringLiteral("produit"), QStringLiteral("Nom du Produit ou Service"), t("produit"));
    auto* pa = champ(QStringLiteral("pa"), QStringLiteral("Coût de Revient"), n("pa"));
    auto* composer = actionChamp(pa, icone(QStringLiteral("calculate")), BordChamp::Fin, QStringLiteral("Composer le coût de revient"));
    composer->setObjectName(QStringLiteral("composerCoutRevient"));
    connect(composer, &QAction::triggered, this, [this] { _composerCoutRevient(); });
    auto* pv = champ(QStringLiteral("pv"), QStringLiteral("Prix de Vente"), n("pv"));
    auto* generer = actionChamp(pv, iconeTexte(QStringLiteral("%")), BordChamp::Fin, QStringLiteral("Générer le prix"));
    generer->setObjectName(QStringLiteral("genererPrix"));
    connect(generer, &QAction::triggered, this, [this] {
        dialogueMarge(this, QStringLiteral("Ajouter un pourcentage pour générer le prix de vente"), _champs.value(QStringLiteral("pa")),
                      _champs.value(QStringLiteral("pv")), _champs.value(QStringLiteral("prix_gros")));
    });
    // This warning has a form row of its own, hidden until a save finds the sale price empty;
    // _modifierProduit shows or hides it again at each attempt.
    _requisPv = new QLabel(QStringLiteral("Requis"), _vueFormulaire);
    _requisPv->setObjectName(QStringLiteral("pv_requis"));
    _requisPv->setStyleSheet(QStringLiteral("color:#d32f2f;font-size:11px;"));
    _formulaire->addRow(QString(), _requisPv);
    _formulaire->setRowVisible(_requisPv, false);
    champ(QStringLiteral("prix_gros"), QStringLiteral("Prix de gros"), n("prix_gros"));
    choix(QStringLiteral("unite_base"), QStringLiteral("Unité de base"), t("unite_base"));
    choix(QStringLiteral("unite_gros"), QStringLiteral("Contenant (Unité de gros)"), t("unite_gros"));
    champ(QStringLiteral("qte_par_gros"), QStringLiteral("Nombre contenu en gros"), n("qte_par_gros"));
    // The quantity is for display only: it is read-only here and is not among the columns the save
    // writes. Stock moves through the stock operations screen that the information button leads
    // to.
    auto* qte = champ(QStringLiteral("qte"), QStringLiteral("Quantité Actuelle en Stock"), n("qte"), true);
    auto* info = actionChamp(qte, iconeTexte(QStringLiteral("i")), BordChamp::Fin, QStringLiteral("Information"));
    info->setObjectName(QStringLiteral("informationStock"));
    connect(info, &QAction::triggered, this, [this] {
        // The screen is passed as a parameter, not captured. A coroutine copies its parameters
        // into its own frame, whereas the captures of this temporary lambda would be gone after
        // the first suspension.
        [](QPointer<ModifierProduitScreen> self) -> QCoro::Task<> {
            const bool aller = co_await confirmer(self, QStringLiteral("Information"),
                                                  QStringLiteral("Ce champ affiche uniquement la quantité actuelle.\nPour la modifier, allez "
                                                                 "dans \"Opérations Stock\"."),
                                                  QStringLiteral("Annuler"), QStringLiteral("Aller dans Opérations Stock"),
                                                  QStringLiteral("informationStockDialogue"));
            if (self && aller)
                if (auto* nav = navigateurDe(self)) nav->push(new EntreesScreen);
        }(this);
    });
    champ(QStringLiteral("barcode"), QStringLiteral("Code-barres"), t("barcode"));
    champ(QStringLiteral("stoc_risque"), QStringLiteral("Stock Minimum"), n("stoc_risque"));
    choix(QStringLiteral("id_categorie"), QStringLiteral("Catégorie"), t("id_categorie"));
    choix(QStringLiteral("emplacement"), QStringLiteral("Emplacement"), t("emplacement"));
    champ(QStringLiteral("point"), QStringLiteral("Point de fidélité"), n("point"));
    choix(QStringLiteral("fournisseur"), QStringLiteral("Fournisseur"), t("fournisseur"));
    remplirChoix(choix(QStringLiteral("nature"), QStringLiteral("Nature"), t("nature")),
                 {QStringLiteral("Produit"), QStringLiteral("Service"), QStringLiteral("Consommable")});
    remplirChoix(choix(QStringLiteral("devise"), QStringLiteral("Devise"), t("devise")),
                 {QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")});
    champ(QStringLiteral("remise"), QStringLiteral("Remise programmée"), n("remise"));
    champ(QStringLiteral("tva"), QStringLiteral("TVA"), n("tva"));
    auto* date = champ(QStringLiteral("dateexp"), QStringLiteral("Date d'expiration"), t("dateexp"), true);
    auto* calendrier = actionChamp(date, iconeCalendrier(), BordChamp::Fin, QStringLiteral("Date d'expiration"));
    calendrier->setObjectName(QStringLiteral("choisirDateExpiration"));
    connect(calendrier, &QAction::triggered, this, [this] {
        [](QPointer<ModifierProduitScreen> self) -> QCoro::Task<> {
            // The result is empty when no date is chosen, and the field then keeps its text. A
            // chosen date is written year first, for example 2030-01-05.
            const auto d = co_await choisirDate(self, Horloge::maintenant().date(), QDate(2000, 1, 1), QDate(2100, 1, 1));
            if (self && d) self->_champs.value(QStringLiteral("dateexp"))->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
        }(this);
    });

    _modifier = bouton(QStringLiteral("Modifier"), _vueFormulaire, QStringLiteral("modifier"));
    _modifier->setMinimumHeight(42);
    _modifier->setStyleSheet(styleBoutonPrincipal());
    connect(_modifier, &QPushButton::clicked, this, [this] { _modifierProduit(); });
    _formulaire->addRow(_modifier);
    // The stretches on both sides take up the width left once the form has reached its maximum of
    // 760 pixels, which keeps it centred on a wide window.
    auto* centre = new QWidget;
    auto* lc = new QHBoxLayout(centre);
    lc->addStretch();
    lc->addWidget(_vueFormulaire, 3);
    lc->addStretch();
    defilement->setWidget(centre);
    pile->addWidget(defilement);
    racine->addLayout(pile, 1);
    // Connected once both price fields are registered, because the slot looks them up. textChanged
    // also fires when code sets the text, so a generated sale price updates the wholesale price
    // just as a typed one does.
    connect(pv, &QLineEdit::textChanged, this, [this] { _updatePrixGros(); });

    // The progress veil covers the screen and belongs to no layout, which is why resizeEvent and
    // the save set its geometry by hand. resizeEvent uses it without a test, so it must exist by
    // the end of the construction.
    _voile = voileProgres(this, QStringLiteral("progresModification"));
}

void ModifierProduitScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _voile->setGeometry(rect());
}

// The arguments are taken by value because they must outlive the suspension. Being a coroutine, it
// hands its exceptions to whoever awaits it, so the callers' try blocks surround the co_await.
QCoro::Task<QJsonObject> ModifierProduitScreen::_callApi(QString action, QList<QPair<QString, QString>> c)
{
    if (!enLigne()) throw std::runtime_error("Mode hors ligne");
    co_return co_await appelerApiProduits(QStringLiteral("api_produit_update.php"), action, std::move(c));
}

// ---- Opening ------------------------------------------------------------------------------------

QCoro::Task<> ModifierProduitScreen::_loadSettingsAndData()
{
    // The pointer becomes null if the screen is destroyed while this waits; it is tested after
    // each wait below before a member is touched again.
    QPointer<ModifierProduitScreen> self(this);
    auto& p = PreferencesService::instance().init();
    _internetOnly = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _idm = p.texte(QStringLiteral("idm"));
    _idSuc = p.texte(QStringLiteral("idsuc"));
    for (const char* cle : {"colonne_emplacement_produit", "gerer_fournisseur", "vente_gros_detail", "fidelite_client"})
        _options.insert(QString::fromLatin1(cle), p.texte(QString::fromLatin1(cle)));
    journal(QStringLiteral("🌐 ModifierProduitScreen - internet_only = ") + _internetOnly);
    // With the option off prix_gros is only hidden: it still follows the sale price and is still
    // saved with the other prices. qte_par_gros and the two units, by contrast, are left out of
    // the save.
    const bool gros = opt(QStringLiteral("vente_gros_detail"));
    for (const char* c : {"prix_gros", "qte_par_gros"}) option(_champs.value(QString::fromLatin1(c)), gros);
    for (const char* c : {"unite_base", "unite_gros"}) option(_choix.value(QString::fromLatin1(c)), gros);
    option(_choix.value(QStringLiteral("emplacement")), opt(QStringLiteral("colonne_emplacement_produit")));
    option(_choix.value(QStringLiteral("fournisseur")), opt(QStringLiteral("gerer_fournisseur")));
    option(_champs.value(QStringLiteral("point")), opt(QStringLiteral("fidelite_client")));
    // The local queries that follow need the database open; in server mode they are not used, so
    // it is not opened here.
    if (!enLigne()) co_await bdd().database();
    if (!self) co_return;
    co_await _loadLists();
    if (!self) co_return;
    co_await _loadNbSuccursales();
    if (!self) co_return;
    // Cleared only after the branch count is in, because _modifierProduit refuses to start while
    // this flag is set and uses the count to decide whether to ask about the reach of a price.
    _chargement = false;
    _pile->setCurrentIndex(1);
    // Not awaited, so the form can be used while the stock figure is still on its way.
    _rafraichirStockReel();
}

// Fills the lists from the server or from the local tables. A failure is logged and does not stop
// the screen: lists assigned before it are kept and the later ones stay as they were. If the
// suppliers fail in server mode, the categories remain while locations and units are still empty.
QCoro::Task<> ModifierProduitScreen::_loadLists()
{
    QPointer<ModifierProduitScreen> self(this);
    // The server may send each entry as a plain value or as an object carrying "categorie"; both
    // become a text. For data holding "A" and an object whose categorie is "B", the list is A, B.
    // A reply without a data array gives an empty list.
    auto texteListe = [](const QJsonObject& r) {
        QStringList l;
        for (const auto& v : r.value(QStringLiteral("data")).toArray())
            l << (v.isObject() ? texteValeur(v.toObject().value(QStringLiteral("categorie"))) : texteValeur(v));
        return l;
    };
    try {
        if (enLigne()) {
            _categories = texteListe(co_await _callApi(QStringLiteral("get_categories"), champs("idm", _idm)));
            if (!self) co_return;
            _fournisseurs = texteListe(co_await _callApi(QStringLiteral("get_fournisseurs"), champs("idm", _idm)));
            if (!self) co_return;
            _emplacements = texteListe(co_await _callApi(QStringLiteral("get_emplacements"), champs("idm", _idm, "id_suc", _idSuc)));
            if (!self) co_return;
            const QJsonObject u = co_await _callApi(QStringLiteral("get_unites"), champs("idm", _idm));
            if (!self) co_return;
            _unites.clear();
            for (const auto& v : u.value(QStringLiteral("data")).toArray()) _unites << v.toObject().toVariantMap();
        } else {
            auto colonne = [](const Lignes& l, const char* c) {
                QStringList r;
                for (const auto& x : l) r << texteOuVide(x.value(QString::fromLatin1(c)));
                return r;
            };
            _categories = colonne(bdd().rawQuery(QStringLiteral("SELECT categorie FROM categories WHERE idm = ?"), valeurs(_idm)), "categorie");
            _fournisseurs =
                colonne(bdd().rawQuery(QStringLiteral("SELECT nom FROM fournisseurs WHERE idm = ? AND status = '0'"), valeurs(_idm)), "nom");
            _emplacements = colonne(bdd().rawQuery(QStringLiteral("SELECT code FROM emplacement_produits WHERE idm = ? AND id_suc = ? "
                                                                  "AND status = '0'"),
                                                   valeurs(_idm, _idSuc)),
                                    "code");
            // Units are kept as whole rows, not flattened like the other lists, because their
            // sheet needs unit and container together.
            _unites = bdd().rawQuery(QStringLiteral("SELECT unite, contenant FROM unite_mesure WHERE idm = ? AND status = 0"), valeurs(_idm));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement listes: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    // Reached after a failure too, so the choices receive whatever was loaded. The units are
    // absent here because _showUniteMesureModal reads _unites directly.
    remplirChoix(_choix.value(QStringLiteral("id_categorie")), _categories);
    remplirChoix(_choix.value(QStringLiteral("fournisseur")), _fournisseurs);
    remplirChoix(_choix.value(QStringLiteral("emplacement")), _emplacements);

}

// The count serves only to decide whether a price change raises the question about the other
// branches. Locally, 3 rows settle it without the network; with 0 or 1 row the server is asked,
// and its list of 4 makes it 4. If that request merely fails, the local figure stands.
QCoro::Task<> ModifierProduitScreen::_loadNbSuccursales()
{
    QPointer<ModifierProduitScreen> self(this);
    int n = 1;
    try {
        if (enLigne()) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_produits.php"),
                                                                         champs("action", "get_succursales", "idm", _idm),
                                                                         std::chrono::seconds(20));
            // Raised so that a failed request joins the unknown case below; without it the count
            // would stay at 1 and the question about prices would be skipped.
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (r.json.value(QStringLiteral("data")).isArray()) n = int(r.json.value(QStringLiteral("data")).toArray().size());
        } else {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM succursal WHERE idm = ?"), valeurs(_idm));
            n = l.isEmpty() ? 1 : l[0].value("n").toInt();
            // A device may hold only its own branch, so a count of 0 or 1 does not prove there is
            // no other. The form waits for this answer before it opens, and the timeout is 6
            // seconds here against 20 in server mode.
            if (n <= 1) {
                const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_produits.php"),
                                                                             champs("action", "get_succursales", "idm", _idm),
                                                                             std::chrono::seconds(6));
                if (r.ok && r.json.value(QStringLiteral("data")).isArray()) n = int(r.json.value(QStringLiteral("data")).toArray().size());
            }
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ Nombre de succursales inconnu : ") + QString::fromUtf8(e.what()));
        // Unknown is treated as several: with 2 the question is asked, and the user decides
        // instead of the price silently staying in one branch.
        n = 2;
    }
    if (!self) co_return;
    // The floor of 1 covers an empty table or an empty server list, as the branch being worked in
    // exists in any case.
    _nbSuccursales = qMax(1, n);
}

// Replaces the quantity the form opened with by a fresh one, once per screen. It does nothing for
// a product without a barcode, since the code is the key of the lookup.
QCoro::Task<> ModifierProduitScreen::_rafraichirStockReel()
{
    QPointer<ModifierProduitScreen> self(this);
    const QString bc = StockService::bcStr(_produit.value("barcode"));
    if (bc.isEmpty() || _stockRafraichi) co_return;
    std::optional<double> q;
    try {
        if (enLigne()) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(
                QStringLiteral("/zolt/mob/api_produit_update.php"),
                champs("action", "stock_produit", "idm", _idm, "id_suc", _idSuc, "barcode", bc), std::chrono::seconds(20));
            // All three conditions are needed: without the test on qte, a reply lacking it would
            // read as a number and be shown as a real stock. When one fails, q stays empty and the
            // old figure remains.
            if (r.statutHttp == 200 && r.succes() && r.json.contains(QStringLiteral("qte")))
                q = StockService::_toDouble(r.json.value(QStringLiteral("qte")).toVariant());
        } else {
            q = StockService::recomputeProduit(bdd().db(), bc, _idSuc, _idm);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ Stock non rafraîchi : ") + QString::fromUtf8(e.what()));
    }
    if (!self || !q) co_return;
    // Set only once a figure has been obtained, so a failed attempt does not block a later call.
    _stockRafraichi = true;
    const QString t = ecrireNombre(*q);
    auto* champQte = _champs.value(QStringLiteral("qte"));
    if (champQte->text() != t) champQte->setText(t);
}

// The wholesale price copies the sale price at each change, with two decimals: a sale price read
// as 12.5 gives "12.50", and an empty one clears the field. A wholesale price typed by hand
// therefore lasts only until the sale price next changes.
void ModifierProduitScreen::_updatePrixGros()
{
    auto* pv = _champs.value(QStringLiteral("pv"));
    auto* gros = _champs.value(QStringLiteral("prix_gros"));
    if (pv->text().isEmpty())
        gros->clear();
    else
        gros->setText(QString::number(produits::lireNombreProduit(QStringLiteral("pv"), pv->text(), texteChoix(QStringLiteral("devise")),
                                                                  _produit.value(QStringLiteral("pv")))
                                          .valeur,
                                      'f', 2));
}

QCoro::Task<> ModifierProduitScreen::_composerCoutRevient()
{
    QPointer<ModifierProduitScreen> self(this);
    QString devise = texteOuVide(_produit.value("devise"));
    // A product without a currency of its own falls back on the one in the preferences.
    if (devise.isEmpty()) devise = PreferencesService::instance().init().texte(QStringLiteral("devise"));
    // A cost that does not read starts the sheet at 0; the save refuses it.
    const double cout = produits::lireNombreProduit(QStringLiteral("pa"), _champs.value(QStringLiteral("pa"))->text(), devise,
                                                    _produit.value(QStringLiteral("pa")))
                            .valeur;
    const auto r = co_await ouvrirCoutRevient(this, StockService::bcStr(_produit.value("barcode")), devise, cout);
    // An empty result leaves the cost as it was.
    if (!self || !r) co_return;
    // The total goes into the field even when the charges could not be stored, with a message in
    // that case. The product itself changes only when the form is saved.
    _champs.value(QStringLiteral("pa"))->setText(nombreCoutRevient(r->total));
    if (!r->erreur.isEmpty()) BarreMessage::afficher(this, QStringLiteral("Charges non enregistrées : ") + r->erreur, BarreMessage::rouge());
}

// ---- Save ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> ModifierProduitScreen::_demanderPorteePrix()
{
    // Returns true for all branches, false for the current one and nothing when the user backs
    // out. The caller must keep false and nothing apart: the first goes on with the save, the
    // second abandons it.
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("porteePrix"));
    d->setWindowTitle(QStringLiteral("Modification de prix"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("<b>Modification de prix</b>"), d));
    l->addWidget(etiquette(QStringLiteral("Vous avez modifié un prix (coût, prix de vente, prix de gros, remise ou TVA).\n\n"
                                          "Appliquer ce nouveau prix seulement à la succursale en cours, ou à toutes vos succursales ?"),
                           d));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* cette = bouton(QStringLiteral("Cette succursale seulement"), d, QStringLiteral("cetteSuccursale"));
    auto* toutes = bouton(QStringLiteral("Toutes les succursales"), d, QStringLiteral("toutesSuccursales"));
    toutes->setDefault(true);
    toutes->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;padding:4px 12px;}"));
    boutons->addWidget(annuler);
    boutons->addWidget(cette);
    boutons->addWidget(toutes);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // QDialog uses 0 for a rejection and 1 for an acceptance, so 2 and 3 cannot be confused with
    // them. Escape or closing the window gives 0, which ends as no answer.
    connect(cette, &QPushButton::clicked, d, [d] { d->done(2); });
    connect(toutes, &QPushButton::clicked, d, [d] { d->done(3); });
    const int r = co_await executerPuisDetruire(d);
    if (r == 3) co_return true;
    if (r == 2) co_return false;
    co_return std::nullopt;
}

// Asks the server to rename the code and returns only when it has confirmed. Any other outcome
// throws, which stops the save before the local tables are touched.
QCoro::Task<> ModifierProduitScreen::_changerBarcodeServeur(QString ancien, QString nouveau)
{
    const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                           champs("action", "changer_barcode", "idm", _idm, "ancien", ancien, "nouveau", nouveau),
                                                           std::chrono::seconds(30));
    // A status of 0 means that no HTTP answer came back, which is told apart from a refusal so
    // that the user knows to try again online.
    if (r.statutHttp == 0)
        throw RefusModification(QStringLiteral("Le changement de code-barres nécessite une connexion internet (il s'applique à toutes vos "
                                               "succursales). Réessayez en ligne."));
    // Catches an answer that is not a JSON object, such as an HTML error page starting with "<",
    // before its status is looked at.
    if (!QString::fromUtf8(r.corps).trimmed().startsWith(QLatin1Char('{')) || !r.jsonValide)
        throw RefusModification(QStringLiteral("Serveur indisponible pour le changement de code-barres"));
    if (r.status() != QLatin1String("success"))
        throw RefusModification(r.message().isEmpty() ? QStringLiteral("Refus serveur") : r.message());
}

// Moves the local rows from the old code to the new one. It works within the caller's transaction,
// so an exception here also undoes what was already moved.
void ModifierProduitScreen::_cascadeBarcodeLocal(Transaction& t, const QString& ancien, const QString& nouveau)
{
    // Each branch's product of the code, found by the code's index: the change recorded for good
    // under its key, and it and its branch's rows (waiting ones, open inventories' lines and
    // opening balances among them) moved as a received change moves them. What is left under the
    // old code (a branch that holds rows of it but not the product) follows below.
    for (const auto& p : t.db().query(QStringLiteral("SELECT id, id_suc FROM produits WHERE barcode = ?1 AND idm = ?2"), {ancien, _idm}))
        StockService::suivreChangementDeCode(t.db(), texteOuVide(p.value(QStringLiteral("id_suc"))), _idm, p.value(QStringLiteral("id")).toLongLong(),
                                             ancien, nouveau);
    // The opening stock rows carry the code inside num and iu as well. From 123 to 456,
    // "REPINIT_123_7" becomes "REPINIT_456_7"; the closing underscore keeps "REPINIT_1234_7" out
    // of it. A text without this prefix passes through REPLACE unchanged.
    const QString avant = QStringLiteral("REPINIT_") + ancien + QLatin1Char('_'), apres = QStringLiteral("REPINIT_") + nouveau + QLatin1Char('_');
    t.execute(QStringLiteral("UPDATE entre_sorties SET barcode = ?, num = REPLACE(num, ?, ?), iu = REPLACE(iu, ?, ?) "
                             "WHERE idm = ? AND CAST(barcode AS TEXT) = ?"),
              valeurs(nouveau, avant, apres, avant, apres, _idm, ancien));
    // The cast lets a code stored as a number match the text that is bound here.
    t.execute(QStringLiteral("UPDATE ventes SET barcode = ? WHERE idm = ? AND CAST(barcode AS TEXT) = ?"), valeurs(nouveau, _idm, ancien));
    // The edited product is left out because the update by id that follows in _modifierProduit
    // gives it the new code along with its other columns.
    t.execute(QStringLiteral("UPDATE produits SET barcode = ? WHERE idm = ? AND CAST(barcode AS TEXT) = ? AND id <> ?"),
              valeurs(nouveau, _idm, ancien, _produit.value("id")));
}

// Takes down the veil and restores the button's text; an empty text means success and shows
// nothing. The caller releases _enregistrement and the button itself.
void ModifierProduitScreen::finEnregistrement(const QString& erreur)
{
    _voile->hide();
    _modifier->setText(QStringLiteral("Modifier"));
    if (!erreur.isEmpty()) {
        journal(QStringLiteral("❌ Erreur lors de la modification: ") + erreur);
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    }
}

// Goes from checks that write nothing, through the question about prices, to the write itself. An
// early return in the first two parts leaves the data and the button untouched.
QCoro::Task<> ModifierProduitScreen::_modifierProduit()
{
    if (_enregistrement || _chargement) co_return;
    QPointer<ModifierProduitScreen> self(this);
    auto texte = [this](const char* c) { return _champs.value(QString::fromLatin1(c))->text(); };
    const bool pvVide = texte("pv").isEmpty();
    _formulaire->setRowVisible(_requisPv, pvVide);
    if (pvVide) co_return;
    const QString ancien = StockService::bcStr(_produit.value("barcode"));
    const QString nouveau = StockService::bcStr(texte("barcode").trimmed());
    if (nouveau.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Le code-barres est obligatoire"));
        co_return;
    }
    // Giving a first code to a product that had none is not a change of code: there are no rows to
    // move, so neither the server rename nor the local cascade runs and the ordinary update writes
    // it.
    const bool barcodeChange = !ancien.isEmpty() && ancien != nouveau;
    const bool nomChange = texte("produit").trimmed() != texteOuVide(_produit.value("produit")).trimmed();
    // Each number as its column reads typed text; the values the form opened with stand while
    // their fields still show them. One that does not read is refused before anything is written.
    const QString devise = texteChoix(QStringLiteral("devise"));
    // Holds only the numbers that were read. A column skipped because its option is off is absent,
    // so it must not be taken from here unless the same option is tested again, as the row built
    // below does.
    QMap<QString, double> nombresLus;
    for (const char* c : {"pa", "pv", "prix_gros", "remise", "tva", "stoc_risque", "point", "qte_par_gros"}) {
        const QString colonne = QString::fromLatin1(c);
        // The points and the pack are written only with their option on.
        if ((colonne == QLatin1String("point") && !opt(QStringLiteral("fidelite_client")))
            || (colonne == QLatin1String("qte_par_gros") && !opt(QStringLiteral("vente_gros_detail"))))
            continue;
        const nombres::Saisie s = produits::lireNombreProduit(colonne, texte(c), devise, _produit.value(colonne));
        if (!s) {
            BarreMessage::afficher(this, produits::libelleNombreProduit(colonne) + QStringLiteral(" : ") + s.erreur, BarreMessage::rouge());
            co_return;
        }
        nombresLus.insert(colonne, s.valeur);
    }
    QVariantMap prix;
    bool prixChange = false;
    for (const char* c : colonnesPrix) {
        // The comparison is exact, which works because an untouched field yields the stored value
        // itself and not a rereading of its rounded text. Raising pa from 10 to 12 is enough to
        // set prixChange.
        const double v = nombresLus.value(QString::fromLatin1(c));
        prix.insert(QString::fromLatin1(c), v);
        prixChange = prixChange || v != nombreStocke(_produit, c);
    }
    bool toutes = false;
    // With a single branch there is nothing to ask, and toutes stays false.
    if (prixChange && _nbSuccursales > 1) {
        const auto r = co_await _demanderPorteePrix();
        // No answer abandons the save before the veil appears, and the form keeps what was typed.
        if (!self || !r) co_return;
        toutes = *r;
    }
    // The columns to carry to the other branches. A new name goes to them without a question,
    // while prices go only if the user said so; then all five travel, even if a single one
    // changed.
    QVariantMap champsToutes;
    if (nomChange) champsToutes.insert(QStringLiteral("produit"), texte("produit"));
    if (prixChange && toutes)
        for (auto it = prix.cbegin(); it != prix.cend(); ++it) champsToutes.insert(it.key(), it.value());

    // Set before the first wait of the write, so a second click cannot start another save over
    // this one.
    _enregistrement = true;
    _modifier->setEnabled(false);
    _modifier->setText(QStringLiteral("⏳"));
    _voile->setGeometry(rect());
    _voile->show();
    _voile->raise();

    QString erreur;
    // Tells whether a pause of the uploads still has to be lifted. Each way out after the pause
    // must lift it once, including the one where the screen has gone.
    bool envoiSuspendu = false;
    try {
        QString categorie = texteChoix(QStringLiteral("id_categorie"));
        // Locally the column receives the category's online id when it has one: "Boissons" with id
        // 14 is stored as "14". Without an id, or if the text matches no category name, the text
        // is stored as it stands. The server is sent the text itself.
        if (!enLigne()) {
            const Lignes c = bdd().rawQuery(QStringLiteral("SELECT id_enligne FROM categories WHERE categorie = ? AND idm = ? LIMIT 1"),
                                            valeurs(categorie, _idm));
            if (!c.isEmpty() && !texteOuVide(c[0].value("id_enligne")).isEmpty()) categorie = texteOuVide(c[0].value("id_enligne"));
        }
        QVariantMap ligne = prix;
        ligne.insert("produit", texte("produit"));
        ligne.insert("barcode", nouveau);
        // The conversion drops the decimals, so 2.7 is stored as 2.
        ligne.insert("stoc_risque", int(nombresLus.value(QStringLiteral("stoc_risque"))));
        ligne.insert("dateexp", texte("dateexp"));
        ligne.insert("id_categorie", categorie);
        ligne.insert("nature", texteChoix(QStringLiteral("nature")));
        ligne.insert("devise", texteChoix(QStringLiteral("devise")));
        // A column whose option is off is left out of the row altogether, so the update keeps its
        // stored value.
        if (opt(QStringLiteral("colonne_emplacement_produit"))) ligne.insert("emplacement", texteChoix(QStringLiteral("emplacement")));
        if (opt(QStringLiteral("fidelite_client"))) ligne.insert("point", nombresLus.value(QStringLiteral("point")));
        if (opt(QStringLiteral("gerer_fournisseur"))) ligne.insert("fournisseur", texteChoix(QStringLiteral("fournisseur")));
        if (opt(QStringLiteral("vente_gros_detail"))) {
            ligne.insert("unite_base", texteChoix(QStringLiteral("unite_base")));
            ligne.insert("unite_gros", texteChoix(QStringLiteral("unite_gros")));
            ligne.insert("qte_par_gros", nombresLus.value(QStringLiteral("qte_par_gros")));
        }

        if (enLigne()) {
            const QJsonObject r = co_await _callApi(
                QStringLiteral("update_produit_v2"),
                champs("barcode", ancien.isEmpty() ? nouveau : ancien, "nouveau_barcode", nouveau, "idm", _idm, "id_suc", _idSuc, "data",
                       json(QJsonObject::fromVariantMap(ligne)), "champs_toutes", json(QJsonObject::fromVariantMap(champsToutes))));
            journal(QStringLiteral("✅ Modification en ligne réussie (") + texteValeur(r.value(QStringLiteral("action"))) + QLatin1Char(')'));
        } else {
            if (barcodeChange) {
                // Refused here, before the server changes it in every branch: the new barcode
                // already names another product of the merchant, live or deleted.
                if (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM produits WHERE idm = ? AND CAST(barcode AS TEXT) = ? AND id <> ? LIMIT 1"),
                                    valeurs(_idm, nouveau, _produit.value("id")))
                         .isEmpty())
                    throw RefusModification(QStringLiteral("Code-barres déjà utilisé"));
                // Raised before the wait, so that a failure during the pause or the rename still
                // reaches the resume after the catch.
                envoiSuspendu = true;
                // The pause spans the server's rename and the local rewrite; in between, local
                // rows still carry the old code and would be sent under it.
                co_await AutoSyncService::pauserEnvoi();
                if (!self) {
                    AutoSyncService::reprendreEnvoi();
                    co_return;
                }
                // The server goes first: if it refuses or cannot be reached, the exception skips
                // the local transaction and both sides keep the old code.
                co_await _changerBarcodeServeur(ancien, nouveau);
            }
            const QString id = texteValeur(_produit.value("id"));
            // The rewrite, the row and the other branches' rows change together or not at all.
            // Both product updates mark their rows for upload; the rewrite leaves its flags alone.
            ligne.insert("etat", QStringLiteral("no"));
            QVariantMap autresSuccursales = champsToutes;
            autresSuccursales.insert("etat", QStringLiteral("no"));
            bdd().transaction([&](Transaction& t) {
                // Must come before the two updates: the second one finds the other branches' rows
                // by the new code, which they carry only after this rewrite.
                if (barcodeChange) _cascadeBarcodeLocal(t, ancien, nouveau);
                t.update(QStringLiteral("produits"), ligne, QStringLiteral("id = ?"), valeurs(id));
                // Skipped when nothing is shared; otherwise the other branches' rows would be
                // marked for upload without having changed.
                if (!champsToutes.isEmpty())
                    t.update(QStringLiteral("produits"), autresSuccursales,
                             QStringLiteral("CAST(barcode AS TEXT) = ? AND idm = ? AND id_suc <> ? AND CAST(status AS TEXT) = '0'"),
                             valeurs(nouveau, _idm, _idSuc));
            });
            // Told only after the transaction has returned, when the rows to send are committed.
            AutoSyncService::instance().notifyWrite(QStringLiteral("produits"));
            if (envoiSuspendu) {
                // Lowered first, so that the resume after the catch does not run a second time.
                envoiSuspendu = false;
                AutoSyncService::reprendreEnvoi();
            }
            // The server carries the fields to the branches this device does not hold; a request
            // it does not take waits in the queue that the synchronisation sends again.
            auto propagation = ProduitPropagationService::propager(nouveau, champsToutes, _idm, _idSuc);
            co_await propagation;
            journal(QStringLiteral("✅ Modification locale réussie"));
        }
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("Le produit n'a pas été modifié."));
    }
    // Lifts the pause when the rename or the transaction failed. It stands before the test on the
    // screen because the pause belongs to the synchronisation, not to this form, and must end even
    // if the form is gone.
    if (envoiSuspendu) AutoSyncService::reprendreEnvoi();
    if (!self) co_return;
    finEnregistrement(erreur);
    _enregistrement = false;
    _modifier->setEnabled(true);
    // After a failure the form stays open with its entries, and the button is enabled again for
    // another try.
    if (!erreur.isEmpty()) co_return;
    BarreMessage::afficher(this, QStringLiteral("✅ Produit modifié avec succès"), BarreMessage::vert());
    // Kept as the last step, since it puts the product list in the place of this screen.
    if (auto* nav = navigateurDe(this)) nav->replace(new ProduitsScreen);
}
}
