/*
 * Shows the form that creates a product or service and saves it with its opening stock movement,
 * through the server's scripts or in the local SQLite tables. The constructor builds the widgets,
 * applies the options, then starts initt(), which loads the lists step by step. A save checks the
 * fields, gathers them into one record, looks for a deleted product with the same barcode, then
 * restores or adds. A movement the server did not take stays in `_mouvementEnAttente`, and the
 * next press of Save sends only that. Work that waits holds a QPointer, since the screen may close
 * meanwhile.
 */
#include "produits/ajoutproduit.h"
#include "components/theme_provider.h"
#include "components/barre_message.h"
#include "components/cout_revient_sheet.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "components/feuille_bas.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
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
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString aucuneCategorie = QStringLiteral("Aucune catégorie");

QString texteJson(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// The failure the form raises itself: its text reads "Exception: " and the refusal.
struct Refus : std::runtime_error {
    explicit Refus(const QString& m) : std::runtime_error(("Exception: " + m).toStdString()) {}
};

// Texts of one entry in the options menu. `cle` is both the preference key and the object name of
// the action; `actif` and `inactif` give the second line of the entry for each state. The texts
// hold accents, so majOptions() reads them as UTF-8.
struct OptionMenu {
    const char* cle;
    const char* titre;
    const char* actif;
    const char* inactif;
};
// Options the user can switch from this screen. The constructor also reads `fidelite_client`,
// which governs the points row but has no entry here, so the screen follows its value without
// changing it.
const OptionMenu optionsMenu[] = {
    {"vente_gros_detail", "Vendre en gros et détail", "Actif : 4 champs de conditionnement sur la fiche.",
     "Si vous vendez aussi par carton ou par sac. Ajoute 4 champs : prix du paquet, unité, contenant, nombre par paquet."},
    {"gerer_fournisseur", "Gérer les fournisseurs", "Actif : le champ Fournisseur est sur la fiche.",
     "Si vous voulez savoir quels articles viennent de qui, et ce que vous devez à chacun."},
    {"colonne_emplacement_produit", "Emplacement des produits", "Actif : le champ Emplacement est sur la fiche.",
     "Si votre local est grand et que vous perdez du temps à chercher un article."},
};

// The product record and its opening movement as the save writes them.
struct Fiche {
    QVariantMap produit;
    QVariantMap mouvement;   // empty when the quantity is 0
    double qte = 0;
};
}

// The order matters: the preferences come first because the rows and the queries depend on them,
// construire() must create the form and the menu before majOptions() works on them, and initt()
// comes last because its loads refill the combo boxes. initt() is not awaited; it runs up to its
// first suspension and goes on from the event loop.
AjouterProduitScreen::AjouterProduitScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AjouterProduitScreen"));
    auto& p = PreferencesService::instance().init();
    _idm = p.texte(QStringLiteral("idm"));
    _idSuc = p.texte(QStringLiteral("idsuc"));
    _internetOnly = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    for (const char* cle : {"vente_gros_detail", "gerer_fournisseur", "colonne_emplacement_produit", "fidelite_client"})
        _options.insert(QString::fromLatin1(cle), p.texte(QString::fromLatin1(cle)));
    journal(QStringLiteral("✅ Préférences chargées : idm=%1, idSuc=%2, internet_only=%3").arg(_idm, _idSuc, _internetOnly));
    construire();
    majOptions();
    initt();
}

// Adds one labelled row made of a line edit and a hidden "Requis" label below it. The layout gives
// the edit a new parent, the row's container, and majOptions() relies on that parent to hide the
// entire row. `_requis` links the edit to its label for valider(); a field named `nom` gets a
// label named `nom_requis`. `_formulaire` must already exist.
QLineEdit* AjouterProduitScreen::champ(const QString& nom, const QString& libelle, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    auto* conteneur = new QWidget(parent);
    auto* l = new QVBoxLayout(conteneur);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    l->addWidget(e);
    auto* requis = new QLabel(QStringLiteral("Requis"), conteneur);
    requis->setObjectName(nom + QStringLiteral("_requis"));
    requis->setStyleSheet(QStringLiteral("color:#d32f2f;font-size:11px;"));
    requis->hide();
    l->addWidget(requis);
    _requis.insert(e, requis);
    _formulaire->addRow(libelle, conteneur);
    return e;
}

void AjouterProduitScreen::construire()
{
    auto* racine = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->replace(new ProduitsScreen);
    });
    barre->addWidget(retour);
    auto* titre = new QLabel(QStringLiteral("Nouveau produit ou service"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(titre, 1);
    barre->addWidget(new Logo(28, this));
    _menu = boutonOutil(this, QStringLiteral("menuProduit"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(_menu);
    // QToolButton::setMenu() does not take ownership, so the button is also given as the menu's
    // parent.
    _menu->setMenu(new QMenu(_menu));
    barre->addWidget(_menu);
    racine->addLayout(barre);

    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    contenu->setMaximumWidth(760);
    _formulaire = new QFormLayout(contenu);
    _formulaire->setRowWrapPolicy(QFormLayout::WrapLongRows);

    _nom = champ(QStringLiteral("nom"), QStringLiteral("Nom du produit ou service"), contenu);
    _nature = new QComboBox(contenu);
    _nature->setObjectName(QStringLiteral("nature"));
    _nature->setAccessibleName(QStringLiteral("Nature"));
    _nature->addItems({QStringLiteral("Produit"), QStringLiteral("Service"), QStringLiteral("Consommable")});
    // Filling the box selects its first entry, so the selection is cleared afterwards. Index -1
    // shows the placeholder and is what valider() reads as a missing nature.
    _nature->setCurrentIndex(-1);
    _nature->setPlaceholderText(QStringLiteral("Nature"));
    {
        auto* c = new QWidget(contenu);
        auto* l = new QVBoxLayout(c);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(_nature);
        auto* requis = new QLabel(QStringLiteral("Requis"), c);
        requis->setObjectName(QStringLiteral("nature_requis"));
        requis->setStyleSheet(QStringLiteral("color:#d32f2f;font-size:11px;"));
        requis->hide();
        l->addWidget(requis);
        _requis.insert(_nature, requis);
        _formulaire->addRow(QStringLiteral("Nature"), c);
    }
    // Builds a row with a combo box and a button that creates a new entry. `combo` refers to the
    // member pointer itself, which is set here, so the member is usable only after its call. Box
    // and button share one container: hiding it in majOptions() takes both away.
    auto listeAvecPlus = [&](const QString& nom, const QString& libelle, const QString& bulle, QComboBox*& combo,
                             std::function<void()> creer) {
        auto* c = new QWidget(contenu);
        auto* l = new QHBoxLayout(c);
        l->setContentsMargins(0, 0, 0, 0);
        combo = new QComboBox(c);
        combo->setObjectName(nom);
        combo->setAccessibleName(libelle);
        l->addWidget(combo, 1);
        auto* plus = boutonOutil(c, nom + QStringLiteral("_creer"), bulle, QStringLiteral("+"));
        plus->setToolTip(bulle);
        connect(plus, &QToolButton::clicked, this, std::move(creer));
        l->addWidget(plus);
        _formulaire->addRow(libelle, c);
    };
    listeAvecPlus(QStringLiteral("categorie"), QStringLiteral("Catégorie"), QStringLiteral("Créer une catégorie"), _categorie,
                  [this] { _creerCategorieRapide(); });
    listeAvecPlus(QStringLiteral("emplacement"), QStringLiteral("Emplacement"), QStringLiteral("Créer un emplacement"), _emplacement,
                  [this] { _creerEmplacementRapide(); });
    listeAvecPlus(QStringLiteral("fournisseur"), QStringLiteral("Fournisseur"), QStringLiteral("Créer un fournisseur"), _fournisseur,
                  [this] { _creerFournisseurRapide(); });
    _pa = champ(QStringLiteral("coutRevient"), QStringLiteral("Coût de revient"), contenu);
    auto* composer = actionChamp(_pa, icone(QStringLiteral("calculate")), BordChamp::Fin, QStringLiteral("Composer le coût de revient"));
    composer->setObjectName(QStringLiteral("composerCoutRevient"));
    connect(composer, &QAction::triggered, this, [this] { _composerCoutRevient(); });
    _pv = champ(QStringLiteral("prixVente"), QStringLiteral("Prix de vente"), contenu);
    auto* generer = actionChamp(_pv, iconeTexte(QStringLiteral("%")), BordChamp::Fin, QStringLiteral("Générer le prix"));
    generer->setObjectName(QStringLiteral("genererPrix"));
    connect(generer, &QAction::triggered, this, [this] { _showPercentageDialog(); });
    _prixGros = champ(QStringLiteral("prixGros"), QStringLiteral("Prix de gros"), contenu);
    _uniteBase = champ(QStringLiteral("uniteBase"), QStringLiteral("Unité de base"), contenu);
    _uniteBase->setReadOnly(true);
    auto* choixBase = actionChamp(_uniteBase, iconeTexte(QStringLiteral("▾")), BordChamp::Fin, QStringLiteral("Unité de base"));
    choixBase->setObjectName(QStringLiteral("choisirUniteBase"));
    connect(choixBase, &QAction::triggered, this, [this] { _showUniteMesureModal(true); });
    _contenant = champ(QStringLiteral("contenant"), QStringLiteral("Contenant"), contenu);
    _contenant->setReadOnly(true);
    auto* choixContenant = actionChamp(_contenant, iconeTexte(QStringLiteral("▾")), BordChamp::Fin, QStringLiteral("Contenant"));
    choixContenant->setObjectName(QStringLiteral("choisirContenant"));
    connect(choixContenant, &QAction::triggered, this, [this] { _showUniteMesureModal(false); });
    _qteParGros = champ(QStringLiteral("qteParGros"), QStringLiteral("Nombre d'unités par gros"), contenu);
    _devise = new QComboBox(contenu);
    _devise->setObjectName(QStringLiteral("devise"));
    _devise->setAccessibleName(QStringLiteral("Devise"));
    _devise->addItems({QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")});
    _devise->setCurrentIndex(-1);
    _devise->setPlaceholderText(QStringLiteral("Devise"));
    _formulaire->addRow(QStringLiteral("Devise"), _devise);
    _qte = champ(QStringLiteral("quantite"), QStringLiteral("Quantité actuelle"), contenu);
    _barcode = champ(QStringLiteral("barcode"), QStringLiteral("Code-barres"), contenu);
    auto* scanner = actionChamp(_barcode, iconeCamera(), BordChamp::Fin, QStringLiteral("Scanner"));
    scanner->setObjectName(QStringLiteral("scanner"));
    connect(scanner, &QAction::triggered, this, [this] { _openScanner(); });
    _tva = champ(QStringLiteral("tva"), QStringLiteral("% TVA"), contenu);
    _stockMin = champ(QStringLiteral("stockMinimum"), QStringLiteral("Stock minimum (facultatif)"), contenu);
    _dateExp = champ(QStringLiteral("dateExpiration"), QStringLiteral("Date d'expiration"), contenu);
    _dateExp->setReadOnly(true);
    auto* calendrier = actionChamp(_dateExp, iconeCalendrier(), BordChamp::Fin, QStringLiteral("Date d'expiration"));
    calendrier->setObjectName(QStringLiteral("choisirDateExpiration"));
    connect(calendrier, &QAction::triggered, this, [this] {
        // The coroutine is a lambda without captures that receives the screen as a parameter.
        // Parameters are copied into the coroutine's frame, whereas captures would stay in the
        // temporary lambda, gone after the first suspension. The QPointer then tells whether the
        // screen still exists when the choice comes back; without a date the field stays as it
        // was.
        [](QPointer<AjouterProduitScreen> self) -> QCoro::Task<> {
            const auto d = co_await choisirDate(self, Horloge::maintenant().date(), QDate(2000, 1, 1), QDate(2100, 1, 1));
            // Kept as text in ISO order: 5 March 2026 becomes "2026-03-05".
            if (self && d) self->_dateExp->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
        }(this);
    });
    _remise = champ(QStringLiteral("remise"), QStringLiteral("Remise programmée"), contenu);
    _points = champ(QStringLiteral("points"), QStringLiteral("Points de fidélité"), contenu);

    _enregistrer = bouton(QStringLiteral("Enregistrer"), contenu, QStringLiteral("enregistrer"));
    _enregistrer->setMinimumHeight(42);
    _enregistrer->setStyleSheet(styleBoutonPrincipal());
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _ajouterProduit(); });
    _formulaire->addRow(_enregistrer);
    auto* centre = new QWidget;
    auto* lc = new QHBoxLayout(centre);
    lc->addStretch();
    lc->addWidget(contenu, 3);
    lc->addStretch();
    defilement->setWidget(centre);
    racine->addWidget(defilement, 1);

    // textChanged also fires when the program changes the text, so the clearing of the form passes
    // through here too. A wholesale price typed by hand therefore lasts until the sale price next
    // changes.
    connect(_pv, &QLineEdit::textChanged, this, [this] { _updatePrixGros(); });
    // A service has no stock: its quantity and minimum are set to 0 and locked. The "0" is needed
    // because valider() refuses an empty quantity, and it makes construireFiche() leave out the
    // opening movement. A change to another nature empties and unlocks both, which also drops what
    // had been typed.
    connect(_nature, &QComboBox::currentTextChanged, this, [this](const QString& n) {
        const bool service = n == QLatin1String("Service");
        _qte->setText(service ? QStringLiteral("0") : QString());
        _stockMin->setText(service ? QStringLiteral("0") : QString());
        _qte->setEnabled(!service);
        _stockMin->setEnabled(!service);
    });

    _voile = voileProgres(this, QStringLiteral("progresEnregistrement"));
    majListes();
}

void AjouterProduitScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _voile->setGeometry(rect());
}

// Brings the rows and the menu in line with the options, at construction and after each switch.
// Hiding a row neither clears its field nor keeps it out of the save, which reads the widgets
// whether shown or not: with `vente_gros_detail` off, the wholesale price still follows the sale
// price and is written to the record.
void AjouterProduitScreen::majOptions()
{
    // setRowVisible() wants the widget that was added as the row, and that is the field's
    // container rather than the field itself.
    auto montrer = [this](QWidget* champ, bool visible) {
        QWidget* ligne = champ->parentWidget();
        if (auto* c = qobject_cast<QComboBox*>(champ)) ligne = c->parentWidget();
        _formulaire->setRowVisible(ligne, visible);
    };
    const bool gros = option(QStringLiteral("vente_gros_detail"));
    for (QWidget* w : {static_cast<QWidget*>(_prixGros), static_cast<QWidget*>(_uniteBase), static_cast<QWidget*>(_contenant),
                       static_cast<QWidget*>(_qteParGros)})
        montrer(w, gros);
    montrer(_fournisseur, option(QStringLiteral("gerer_fournisseur")));
    montrer(_emplacement, option(QStringLiteral("colonne_emplacement_produit")));
    montrer(_points, option(QStringLiteral("fidelite_client")));

    QMenu* menu = _menu->menu();
    // The menu is rebuilt from nothing because its texts and marks depend on the state. clear()
    // deletes the actions the menu owns, which is why the help action gets the menu as its parent
    // below: otherwise an old one would remain after each rebuild.
    menu->clear();
    QAction* aide = itemCommentCaMarche(this);
    aide->setParent(menu);
    menu->addAction(aide);
    connect(aide, &QAction::triggered, this, [this] {
        [](QPointer<AjouterProduitScreen> self) -> QCoro::Task<> {
            if (self) co_await afficherCommentCaMarche(self, self->_construireFiche());
        }(this);
    });
    menu->addSeparator();
    for (const auto& o : optionsMenu) {
        const QString cle = QString::fromLatin1(o.cle);
        const bool actif = option(cle);
        QAction* a = menu->addAction((actif ? QStringLiteral("◉ ") : QStringLiteral("○ ")) + QString::fromUtf8(o.titre) + QLatin1Char('\n')
                                     + QString::fromUtf8(actif ? o.actif : o.inactif));
        a->setObjectName(cle);
        a->setData(cle);
        a->setCheckable(true);
        a->setChecked(actif);
        connect(a, &QAction::triggered, this, [this, cle] { _basculerOption(cle); });
    }
}

// Refills the three boxes from the lists in memory. Each load calls it, so it must keep what the
// user has already chosen in the others: `remplir` notes the choice, clears the box and looks the
// choice up again. With "Boissons" chosen, a reload selects it at its new position; if it has
// gone, findData() gives -1 and nothing is selected.
void AjouterProduitScreen::majListes()
{
    auto remplir = [](QComboBox* c, const QList<QVariantMap>& lignes, const QString& colonne, const QString& vide) {
        const QString choisi = c->currentData().toString();
        c->clear();
        for (const auto& l : lignes) {
            const QString t = texteOuVide(l.value(colonne));
            // The text is stored as data as well. The save reads the data, not the text, and so
            // can tell a real entry from the filler, whose data is empty.
            c->addItem(t, t);
        }
        if (lignes.isEmpty()) c->addItem(vide, QString());
        c->setCurrentIndex(choisi.isEmpty() ? -1 : c->findData(choisi));
        // The filler doubles as the placeholder for location and supplier, which may stay empty; a
        // category must be chosen, so its placeholder names the field.
        c->setPlaceholderText(vide == aucuneCategorie ? QStringLiteral("Catégorie") : vide);
    };
    remplir(_categorie, _categories, QStringLiteral("categorie"), aucuneCategorie);
    remplir(_emplacement, _emplacements, QStringLiteral("code"), QStringLiteral("Aucun emplacement"));
    remplir(_fournisseur, _fournisseurs, QStringLiteral("nom"), QStringLiteral("Aucun fournisseur"));
}

QStringList AjouterProduitScreen::categories() const
{
    // Returns the visible texts, so an empty list yields one entry, "Aucune catégorie".
    QStringList l;
    for (int i = 0; i < _categorie->count(); ++i) l << _categorie->itemText(i);
    return l;
}

// ---- Opening ------------------------------------------------------------------------------------

QCoro::Task<> AjouterProduitScreen::initt()
{
    // Opens the database before anything reads it, then loads the lists one after the other. After
    // each co_await the screen may have been destroyed, so `self` is tested before a member is
    // touched again. The column changes do not wait, so no test follows them. A load that fails
    // only logs, and the sequence goes on; `_demarre` becomes true at its end.
    QPointer<AjouterProduitScreen> self(this);
    co_await bdd().database();
    if (!self) co_return;
    co_await fetchCategories();
    if (!self) co_return;
    checkAndAddColumns();
    co_await fetchEmplacement();
    if (!self) co_return;
    modifierTableProduitEmplacement();
    modifierTableProduitFournisseur();
    modifierTableProduitPoint();
    co_await fetchFournisseur();
    if (!self) co_return;
    _debugShowLastProducts();
    _demarre = true;
}

QCoro::Task<> AjouterProduitScreen::fetchCategories()
{
    // Reads the categories from the server or from the local table, then refills the boxes. The
    // rows gather in a local list and replace `_categories` only when the read is complete, so a
    // failure keeps the earlier list. The exception ends here as a console line, which lets
    // initt() carry on.
    QPointer<AjouterProduitScreen> self(this);
    try {
        QList<QVariantMap> l;
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get_categories"), champs("idm", _idm));
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
        } else {
            for (const auto& x : bdd().rawQuery(QStringLiteral("SELECT * FROM categories WHERE idm = ?"), valeurs(_idm))) l << x;
        }
        if (!self) co_return;
        if (l.isEmpty()) journal(QStringLiteral("⚠️ Aucune catégorie trouvée !"));
        journal(QStringLiteral("📦 Catégories : %1").arg(l.size()));
        _categories = l;
        majListes();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur fetchCategories: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AjouterProduitScreen::fetchEmplacement()
{
    QPointer<AjouterProduitScreen> self(this);
    try {
        QList<QVariantMap> l;
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get_emplacements"), champs("idm", _idm, "id_suc", _idSuc));
            // The server sends locations as plain values, not objects. Each is wrapped in a map
            // under `code`, the column that majListes() also reads from the local rows, so both
            // sources end in one form: "Rayon 3" becomes {code: "Rayon 3"}.
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
                QVariantMap m;
                m.insert(QStringLiteral("code"), v.toVariant().toString());
                l << m;
            }
        } else {
            for (const auto& x : bdd().rawQuery(QStringLiteral("SELECT * FROM emplacement_produits WHERE idm = ? AND id_suc = ? AND status = '0'"),
                                                valeurs(_idm, _idSuc)))
                l << x;
        }
        if (!self) co_return;
        journal(QStringLiteral("📦 Emplacements : %1").arg(l.size()));
        _emplacements = l;
        majListes();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur fetchEmplacement: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AjouterProduitScreen::fetchFournisseur()
{
    QPointer<AjouterProduitScreen> self(this);
    try {
        QList<QVariantMap> l;
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get_fournisseurs"), champs("idm", _idm));
            // Same wrapping as for locations, under `nom`, the column majListes() reads for
            // suppliers.
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
                QVariantMap m;
                m.insert(QStringLiteral("nom"), v.toVariant().toString());
                l << m;
            }
        } else {
            for (const auto& x : bdd().rawQuery(QStringLiteral("SELECT * FROM fournisseurs WHERE idm = ? AND status = '0'"), valeurs(_idm)))
                l << x;
        }
        if (!self) co_return;
        journal(QStringLiteral("📦 Fournisseurs : %1").arg(l.size()));
        _fournisseurs = l;
        majListes();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur fetchFournisseur: ") + QString::fromUtf8(e.what()));
    }
}

void AjouterProduitScreen::checkAndAddColumns()
{
    try {
        // SQLite refuses ADD COLUMN for a column that exists, so the present names are read first.
        // When both are there, the method returns before it opens a transaction.
        QSet<QString> colonnes;
        for (const auto& l : bdd().rawQuery(QStringLiteral("PRAGMA table_info(produits)"))) colonnes << l.value("name").toString();
        if (colonnes.contains(QStringLiteral("prix_gros")) && colonnes.contains(QStringLiteral("remise"))) return;
        bdd().transaction([&](Transaction& t) {
            if (!colonnes.contains(QStringLiteral("prix_gros"))) {
                t.execute(QStringLiteral("ALTER TABLE produits ADD COLUMN prix_gros REAL DEFAULT 0"));
                t.execute(QStringLiteral("UPDATE produits SET prix_gros = pv WHERE prix_gros IS NULL"));
            }
            if (!colonnes.contains(QStringLiteral("remise"))) t.execute(QStringLiteral("ALTER TABLE produits ADD COLUMN remise REAL DEFAULT 0"));
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ checkAndAddColumns : ") + QString::fromUtf8(e.what()));
    }
}

namespace {
void ajouterColonne(const QString& sql, const QString& succes)
{
    // Tries the change without looking whether the column exists. An exception ends as an
    // information line and initt() goes on, which matters because these calls are repeated at each
    // opening of the screen.
    try {
        bdd().execute(sql);
        journal(succes);
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ ") + QString::fromUtf8(e.what()));
    }
}
}

void AjouterProduitScreen::modifierTableProduitEmplacement()
{
    // Runs whatever the option says: construireFiche() puts `emplacement` in each record, even
    // with the row hidden, so the local insert needs the column. The same goes for `fournisseur`
    // and `point` below.
    ajouterColonne(QStringLiteral("ALTER TABLE produits ADD COLUMN emplacement TEXT;"), QStringLiteral("✅ Colonne emplacement ajoutée."));
}

void AjouterProduitScreen::modifierTableProduitFournisseur()
{
    ajouterColonne(QStringLiteral("ALTER TABLE produits ADD COLUMN fournisseur TEXT;"), QStringLiteral("✅ Colonne fournisseur ajoutée."));
}

void AjouterProduitScreen::modifierTableProduitPoint()
{
    ajouterColonne(QStringLiteral("ALTER TABLE produits ADD COLUMN point REAL;"), QStringLiteral("✅ Colonne point ajoutée."));
}

void AjouterProduitScreen::_debugShowLastProducts()
{
    if (enLigne()) return;
    try {
        journal(QStringLiteral("========== DERNIERS 5 PRODUITS (SQLite) =========="));
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM produits ORDER BY id DESC LIMIT 5"))) {
            QStringList champs;
            for (auto it = l.cbegin(); it != l.cend(); ++it) champs << it.key() + QStringLiteral(": ") + texteValeur(it.value());
            journal(champs.join(QStringLiteral(" | ")));
        }
        journal(QStringLiteral("=================================================="));
    } catch (...) {
    }
}

// ---- Save ---------------------------------------------------------------------------------------

QString AjouterProduitScreen::_generateValidEAN13(const QDateTime& instant)
{
    // Builds twelve digits, then adds the check digit. "5" plus yyMMddHHmmss makes thirteen
    // characters, and left(12) cuts the last one, the units of the seconds. For 5 March 2026 at
    // 14:07:39 the text is 5260305140739, cut to 526030514073, whose check digit is 2: the code is
    // 5260305140732.
    const QString douze = (QStringLiteral("5") + instant.toString(QStringLiteral("yyMMddHHmmss"))).left(12);
    return douze + QString::number(_calculateEAN13Checksum(douze));
}

int AjouterProduitScreen::_calculateEAN13Checksum(const QString& douzeChiffres)
{
    // Weights alternate 1 and 3 from the left. For 526030514073 the digits of weight 1 add up to
    // 30 and the others to 6, so the sum is 30 + 18 = 48.
    int somme = 0;
    for (int i = 0; i < douzeChiffres.size() && i < 12; ++i) somme += douzeChiffres[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    // 48 leaves 8, and 10 - 8 gives 2. The outer modulo is for a sum that is already a multiple of
    // ten: 50 would give 10, which is not a digit, and becomes 0.
    return (10 - somme % 10) % 10;
}

QString AjouterProduitScreen::_nouvelIu()
{
    // Two creations within one second must not share a key: four random capitals come first.
    QString hasard;
    // bounded(26) gives 0 to 25, hence A to Z. With the random part "QKZB" the key reads
    // 20260305140739QKZBL. The letters do not come from Horloge, so they still vary when a test
    // has fixed the clock.
    for (int i = 0; i < 4; ++i) hasard += QChar('A' + int(QRandomGenerator::system()->bounded(26)));
    return Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + hasard + QLatin1Char('L');
}

QCoro::Task<QJsonObject> AjouterProduitScreen::_callApi(QString action, QList<QPair<QString, QString>> c)
{
    // The parameters are taken by value because the coroutine outlives the call: references to a
    // caller's temporaries would dangle after the first suspension.
    co_return co_await appelerApiProduits(QStringLiteral("api_ajout_produit.php"), action, std::move(c));
}


bool AjouterProduitScreen::valider()
{
    // Checks all the fields instead of stopping at the first empty one, so that each missing one
    // shows its label and each filled one loses it. Spaces alone count as empty. Whether a number
    // can be read, and whether a category is chosen, is left to _ajouterProduit().
    bool ok = true;
    for (QLineEdit* e : {_nom, _pa, _pv, _qte}) {
        const bool vide = e->text().trimmed().isEmpty();
        _requis.value(e)->setVisible(vide);
        ok = ok && !vide;
    }
    // A product without nature would be neither sold nor stocked as the user meant.
    const bool sansNature = _nature->currentIndex() < 0;
    _requis.value(_nature)->setVisible(sansNature);
    return ok && !sansNature;
}

void AjouterProduitScreen::finEnregistrement(const QString& erreur)
{
    // Undoes what the start of a save sets: flag, button and overlay. An empty `erreur` means
    // success and shows nothing, the success message being left to the caller, which also decides
    // whether the form is cleared.
    _enregistrement = false;
    _enregistrer->setEnabled(true);
    _enregistrer->setText(QStringLiteral("Enregistrer"));
    _voile->hide();
    if (!erreur.isEmpty()) {
        journal(QStringLiteral("❌ Erreur détaillée: ") + erreur);
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    }
}

namespace {
Fiche construireFiche(const QVariantMap& champsTexte, const QString& barcode, const QString& idCategorie, const QDateTime& instant,
                      bool grosDetail)
{
    // The currency is the form's choice, then the preference, then "FC". _ajouterProduit() follows
    // the same order when it checks the numbers; the two must agree, since the currency is passed
    // to the number reader and a text checked under one would be read under another.
    auto& p = PreferencesService::instance().init();
    QString devise = champsTexte.value("devise").toString();
    if (devise.isEmpty()) devise = p.texte(QStringLiteral("devise"));
    if (devise.isEmpty()) devise = QStringLiteral("FC");
    // The save refused every number that does not read before it came here.
    auto nombre = [&](const char* cle) {
        return produits::lireNombreProduit(QString::fromLatin1(cle), champsTexte.value(cle).toString(), devise).valeur;
    };
    Fiche f;
    f.qte = nombre("qte");
    const double pa = nombre("pa"), pv = nombre("pv");
    const int stockMin = int(nombre("stoc_risque"));
    QString uniteBase = champsTexte.value("unite_base").toString().trimmed();
    QString uniteGros = champsTexte.value("unite_gros").toString().trimmed();
    // Only the `vente_gros_detail` option brings defaults: an empty base unit becomes "pièce" and
    // an empty container "1". With the option off, both stay as typed, possibly empty.
    if (uniteBase.isEmpty() && grosDetail) uniteBase = QStringLiteral("pièce");
    if (uniteGros.isEmpty() && grosDetail) uniteGros = QStringLiteral("1");
    const QString nature = champsTexte.value("nature").toString();
    // These names are the columns of `produits` and also the fields sent to the server, so a
    // renamed key affects both paths. Totals come from the same numbers: cost 500, price 750 and
    // quantity 12 give tot_pa 6000 and tot_pv 9000. Status "0" is what the duplicate checks look
    // for in a live product.
    f.produit = QVariantMap{
        {"produit", champsTexte.value("produit").toString().trimmed()}, {"pa", pa}, {"pv", pv},
        {"prix_gros", nombre("prix_gros")}, {"remise", nombre("remise")}, {"tva", nombre("tva")},
        {"id_categorie", idCategorie}, {"qte", f.qte}, {"idm", p.texte(QStringLiteral("idm"))},
        {"id_suc", p.texte(QStringLiteral("idsuc"))}, {"barcode", barcode}, {"tot_pa", pa * f.qte}, {"tot_pv", pv * f.qte},
        {"stoc_risque", stockMin}, {"nature", nature.isEmpty() ? QVariant() : QVariant(nature)},
        {"emplacement", champsTexte.value("emplacement").toString()}, {"fournisseur", champsTexte.value("fournisseur").toString()},
        {"dateexp", champsTexte.value("dateexp").toString().trimmed()}, {"point", nombre("point")}, {"devise", devise},
        {"unite_base", uniteBase}, {"unite_gros", uniteGros}, {"status", QStringLiteral("0")}, {"etat", QStringLiteral("no")},
        {"qte_par_gros", nombre("qte_par_gros")}};
    // No movement for a quantity of 0: the map stays empty, and insererLocalement() tests that.
    if (f.qte > 0) {
        const QString idUser = p.texte(QStringLiteral("id"));
        // Describes the opening stock as an entry into the branch. `num` joins "EL", the user's id
        // and the milliseconds of `instant`; `iu` and `numero_facture` come from two separate
        // calls to newIu(). `id_user` carries the `email` preference, not the id from which the
        // keys are made.
        f.mouvement = QVariantMap{
            {"produit", f.produit.value("produit")}, {"operation", QStringLiteral("Entree")}, {"qte", f.qte},
            {"user", p.texte(QStringLiteral("nom"))}, {"date_operation", instant.date().toString(QStringLiteral("yyyy-MM-dd"))},
            {"pa", pa}, {"pv", pv}, {"provenance", QStringLiteral("stock")},
            {"num", QStringLiteral("EL") + idUser + QString::number(instant.toMSecsSinceEpoch())},
            {"destination", p.texte(QStringLiteral("idsuc"))}, {"barcode", barcode}, {"status", QStringLiteral("0")},
            {"id_user", p.texte(QStringLiteral("email"))}, {"iu", newIu(idUser)}, {"idm", p.texte(QStringLiteral("idm"))},
            {"id_suc", p.texte(QStringLiteral("idsuc"))}, {"type_entree", QString()}, {"qte_gros", 0.0}, {"qte_detail", 0.0},
            {"qte_par_gros", f.produit.value("qte_par_gros")}, {"numero_facture", newIu(idUser)}, {"etat", QStringLiteral("no")},
            {"fournisseur", f.produit.value("fournisseur")}};
    }
    return f;
}

// The short movement object that "add_product" carries.
QJsonObject mouvementCourt(const QVariantMap& m)
{
    QJsonObject o;
    // The list fixes what the server receives. A name with no value in the movement goes out as
    // JSON null rather than being left out, so a new name here also needs its entry in
    // construireFiche().
    for (const char* c : {"qte", "user", "date_operation", "num", "destination", "id_user", "iu", "qte_par_gros", "numero_facture",
                          "fournisseur"})
        o.insert(QString::fromLatin1(c), QJsonValue::fromVariant(m.value(QString::fromLatin1(c))));
    return o;
}

// The full movement of "add_mouvement" (no operation field).
QJsonObject mouvementComplet(const QVariantMap& m, const QString& idProduit)
{
    QJsonObject o;
    // The movement travels alone here, so it repeats the product's name, prices and barcode, which
    // the short form leaves to the product sent with it. The id is a separate parameter because
    // construireFiche() runs before it is known.
    for (const char* c : {"produit", "qte", "user", "date_operation", "pa", "pv", "num", "destination", "barcode", "id_user", "iu",
                          "idm", "id_suc", "qte_par_gros", "numero_facture", "status", "etat", "fournisseur"})
        o.insert(QString::fromLatin1(c), QJsonValue::fromVariant(m.value(QString::fromLatin1(c))));
    o.insert(QStringLiteral("id_produit"), idProduit);
    return o;
}

// The local write: duplicate checks, then the product and its opening movement together.
qint64 insererLocalement(const Fiche& f)
{
    const QString idm = f.produit.value("idm").toString(), suc = f.produit.value("id_suc").toString();
    journal(QStringLiteral("📁 Insertion locale (SQLite)"));
    // Names are compared without regard to case, within one `idm` and one branch: "Riz 5kg"
    // clashes with "RIZ 5KG". Deleted products do not count. A refusal is thrown before anything
    // is written, and _ajouterProduit() turns it into the message.
    if (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM produits WHERE idm = ? AND id_suc = ? AND status = 0 AND UPPER(produit) = UPPER(?)"),
                        {idm, suc, f.produit.value("produit")})
             .isEmpty())
        throw Refus(QStringLiteral("Produit déjà existant"));
    // The code as typed, never resolved through the record of changes: only a product that holds
    // it now makes it taken. A code another product gave up is free for a new product, which from
    // then on is the one the code names.
    if (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM produits WHERE idm = ? AND id_suc = ? AND status = 0 AND barcode = ?"),
                        {idm, suc, f.produit.value("barcode")})
             .isEmpty())
        throw Refus(QStringLiteral("Code-barres déjà utilisé"));
    qint64 id = 0;
    // The row waits for its upload, which the server refuses without a key: it takes the key
    // the program's rows take (the form sends the server no key of its own when it works online).
    QVariantMap produit = f.produit;
    produit.insert(QStringLiteral("iu"), newIu(PreferencesService::instance().init().texte(QStringLiteral("id"))));
    bdd().transaction([&](Transaction& t) {
        // The product goes first because its new id links the movement to it.
        id = t.insert(QStringLiteral("produits"), produit, Conflit::Remplacer);
        journal(QStringLiteral("✅ Produit inséré localement, ID = %1").arg(id));
        if (!f.mouvement.isEmpty()) {
            QVariantMap m = f.mouvement;
            m.insert(QStringLiteral("id_produit"), QString::number(id));
            t.insert(QStringLiteral("entre_sorties"), m, Conflit::Remplacer);
            journal(QStringLiteral("✅ Mouvement initial inséré localement"));
        }
        // Movements or sale lines of the barcode received before its product count in its stock
        // from the write that makes it.
        StockService::recomputeProduit(t, f.produit.value("barcode"), suc, idm);
    });
    // The synchronisation is told after the transaction, not inside it, so that it is not called
    // for rows that may still be undone.
    AutoSyncService::instance().notifyWrite(QStringLiteral("produits"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("entre_sorties"));
    return id;
}

// Restores a deleted product of the branch: its row comes back with the typed name and prices,
// the new quantity enters as a movement over its anchored past balance.
void restaurerLocalement(const QVariantMap& supprime, const Fiche& f)
{
    const QString idm = f.produit.value("idm").toString(), suc = f.produit.value("id_suc").toString();
    const QString bc = f.produit.value("barcode").toString();
    const qint64 id = supprime.value("id").toLongLong();
    bdd().transaction([&](Transaction& t) {
        t.execute(QStringLiteral("UPDATE produits SET status = '0', etat = 'no', produit = ?, pa = ?, pv = ? WHERE id = ?"),
                  {f.produit.value("produit"), f.produit.value("pa"), f.produit.value("pv"), id});
        if (f.qte > 0) {
            // Must precede the insert: the past balance has to be settled before the new quantity
            // is added to it.
            StockService::ensureReportInitial(t, bc, suc, idm);
            QVariantMap m = f.mouvement;
            m.insert(QStringLiteral("id_produit"), QString::number(id));
            m.insert(QStringLiteral("motif"), QStringLiteral("Restauration du produit"));
            t.insert(QStringLiteral("entre_sorties"), m, Conflit::Remplacer);
        }
        // Runs even with a quantity of 0, and last, so that the restored status and any new
        // movement are in place when the stock is computed.
        StockService::recomputeProduit(t, bc, suc, idm);
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("produits"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("entre_sorties"));
}

QString texteQuantite(double q)
{
    // Shortest decimal text that reads back as the same number, with at least one decimal: 12
    // gives "12.0" and 2.5 gives "2.5".
    QString t = QString::number(q, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.'))) t += QStringLiteral(".0");
    return t;
}
}

QCoro::Task<> AjouterProduitScreen::envoyerMouvementEnAttente()
{
    // Sends again the movement that a previous save left behind. The caller must have checked that
    // `_mouvementEnAttente` holds a value. On failure the value stays, so each new press tries
    // again; on success it is dropped and the form is cleared for the next product.
    QPointer<AjouterProduitScreen> self(this);
    const QJsonObject m = *_mouvementEnAttente;
    QString erreur;
    try {
        co_await _callApi(QStringLiteral("add_mouvement"), champs("data", texteJson(m)));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Produit créé sans mouvement initial : ") + QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (erreur.isEmpty()) {
        _mouvementEnAttente.reset();
        journal(QStringLiteral("✅ Mouvement initial ajouté en ligne"));
        finEnregistrement({});
        BarreMessage::afficher(this, QStringLiteral("✅ Produit ajouté avec succès !"), BarreMessage::vert());
        reinitialiserFormulaire();
    } else {
        finEnregistrement(erreur);
    }
}

QCoro::Task<> AjouterProduitScreen::_ajouterProduit()
{
    // While a save waits for the server the event loop runs, and a second click can arrive; the
    // flag turns it away. Nothing suspends between this test and the lines that set the flag, so
    // two saves cannot both pass.
    if (_enregistrement) co_return;
    QPointer<AjouterProduitScreen> self(this);
    // The product of the last save exists on the server, and only its opening movement is missing.
    // The form is neither checked nor read here, since sending it again would ask for the same
    // product a second time.
    if (_mouvementEnAttente) {
        _enregistrement = true;
        _enregistrer->setEnabled(false);
        _voile->setGeometry(rect());
        _voile->show();
        co_await envoyerMouvementEnAttente();
        co_return;
    }
    if (!valider()) co_return;
    // The data is empty both when nothing is chosen and when the filler "Aucune catégorie" is, so
    // one test covers the two.
    const QString categorie = _categorie->currentData().toString();
    if (categorie.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez sélectionner une catégorie"));
        co_return;
    }
    // A number that does not read is refused before anything is written; the form keeps it.
    {
        QString devise = _devise->currentText();
        if (devise.isEmpty()) devise = PreferencesService::instance().init().texte(QStringLiteral("devise"));
        if (devise.isEmpty()) devise = QStringLiteral("FC");
        const QList<QPair<QString, QLineEdit*>> nombresSaisis = {
            {QStringLiteral("pa"), _pa},         {QStringLiteral("pv"), _pv},       {QStringLiteral("prix_gros"), _prixGros},
            {QStringLiteral("remise"), _remise}, {QStringLiteral("tva"), _tva},     {QStringLiteral("qte"), _qte},
            {QStringLiteral("stoc_risque"), _stockMin}, {QStringLiteral("point"), _points}, {QStringLiteral("qte_par_gros"), _qteParGros}};
        // The first number that cannot be read ends the save with its label and reason. The names
        // are those construireFiche() looks up; a numeric field added there has to be added here
        // too, because construireFiche() takes the value without looking at the error.
        for (const auto& [colonne, champ] : nombresSaisis)
            if (const nombres::Saisie s = produits::lireNombreProduit(colonne, champ->text(), devise); !s) {
                BarreMessage::afficher(this, produits::libelleNombreProduit(colonne) + QStringLiteral(" : ") + s.erreur, BarreMessage::rouge());
                co_return;
            }
    }
    // From here on the screen is locked, and the exits below pass through finEnregistrement()
    // unless the screen itself is gone. That is why later refusals are thrown instead of
    // returning.
    _enregistrement = true;
    _enregistrer->setEnabled(false);
    _enregistrer->setText(QStringLiteral("⏳"));
    _voile->setGeometry(rect());
    _voile->show();
    _voile->raise();

    QString erreur;
    QString barcodeCree;   // set once the product exists: its cost lines may then be stored
    QString succes = QStringLiteral("✅ Produit ajouté avec succès !");
    bool reinitialiser = true;
    try {
        // Read once, so that a generated barcode and the movement's date and number rest on the
        // same instant.
        const QDateTime instant = Horloge::maintenant();
        QString barcode = _barcode->text().trimmed();
        if (barcode.isEmpty()) barcode = _generateValidEAN13(instant);
        // The category is saved by name unless the local table knows its `id_enligne`. One made
        // offline with _creerCategorieRapide() has its key there, so "Boissons" is saved as that
        // key. Online the name itself is sent.
        QString idCategorie = categorie;
        if (!enLigne()) {
            const Lignes c = bdd().rawQuery(QStringLiteral("SELECT id_enligne FROM categories WHERE categorie = ? AND idm = ? LIMIT 1"),
                                            valeurs(categorie, _idm));
            if (!c.isEmpty() && !c[0].value("id_enligne").isNull()) idCategorie = c[0].value("id_enligne").toString();
        }
        // The texts are copied before the first co_await of the save, so that what is written is
        // what the form held when the button was pressed.
        QVariantMap textes;
        textes.insert("produit", _nom->text());
        textes.insert("pa", _pa->text());
        textes.insert("pv", _pv->text());
        textes.insert("prix_gros", _prixGros->text());
        textes.insert("remise", _remise->text());
        textes.insert("tva", _tva->text());
        textes.insert("qte", _qte->text());
        textes.insert("stoc_risque", _stockMin->text());
        textes.insert("nature", _nature->currentText());
        textes.insert("emplacement", _emplacement->currentData().toString());
        textes.insert("fournisseur", _fournisseur->currentData().toString());
        textes.insert("dateexp", _dateExp->text());
        textes.insert("point", _points->text());
        textes.insert("devise", _devise->currentText());
        textes.insert("unite_base", _uniteBase->text());
        // The container field fills `unite_gros`: the column and the widget have different names
        // for one value.
        textes.insert("unite_gros", _contenant->text());
        textes.insert("qte_par_gros", _qteParGros->text());
        const bool grosDetail = PreferencesService::instance().init().texte(QStringLiteral("vente_gros_detail")) == QLatin1String("oui");
        const Fiche f = construireFiche(textes, barcode, idCategorie, instant, grosDetail);

        // A barcode held by a deleted product of the branch: restore that product, or refuse.
        QVariantMap supprime;
        if (enLigne()) {
            // A lookup that fails does not stop the save: `supprime` stays empty and the work goes
            // on to add_product.
            try {
                const QJsonObject r = co_await _callApi(QStringLiteral("check_product_exists"),
                                                        champs("produit", f.produit.value("produit").toString(), "barcode", barcode,
                                                               "idm", _idm, "id_suc", _idSuc));
                if (r.value(QStringLiteral("supprime")).isObject()) supprime = r.value(QStringLiteral("supprime")).toObject().toVariantMap();
            } catch (...) {
            }
        } else {
            // The cast lets the test match whether the status was stored as the number 1 or as the
            // text '1'.
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT id, produit, qte FROM produits WHERE barcode = ? AND idm = ? AND id_suc = ? "
                                                           "AND CAST(status AS TEXT) = '1' LIMIT 1"),
                                            valeurs(barcode, _idm, _idSuc));
            if (!l.isEmpty()) supprime = l.first();
        }
        if (!self) co_return;
        if (!supprime.isEmpty()) {
            const QString texte = QStringLiteral("Ce code-barres appartient au produit supprimé « ") + texteOuVide(supprime.value("produit"))
                + QStringLiteral(" ». Créer une nouvelle fiche lui ferait hériter de tout son historique de stock.\n\nRestaurer cette fiche ? "
                                 "Elle reprendra ses ventes et mouvements, avec ")
                + (f.qte > 0 ? QStringLiteral("une nouvelle entrée de ") + texteQuantite(f.qte) : QStringLiteral("un stock à 0"))
                + QLatin1Char('.');
            const bool oui = co_await confirmer(this, QStringLiteral("Code-barres déjà utilisé"), texte, QStringLiteral("Annuler"),
                                                QStringLiteral("Restaurer la fiche"), QStringLiteral("restauration"));
            if (!self) co_return;
            // Thrown to reach the common catch, so that the screen is unlocked, the reason shown
            // and the form left as typed.
            if (!oui) throw Refus(QStringLiteral("Code-barres réservé par un produit supprimé"));
            const QString id = QString::number(supprime.value("id").toLongLong());
            if (enLigne()) {
                co_await _callApi(QStringLiteral("restore_product"), champs("id", id, "idm", _idm, "id_suc", _idSuc));
                // Set before the movement is sent: from this point the product exists, and its
                // cost lines are stored even if the movement fails.
                barcodeCree = barcode;
                if (f.qte > 0) {
                    // Stored before the call and dropped after it, so a failure leaves the
                    // movement ready for the next press of Save. The error is thrown again with a
                    // prefix that tells the user the product itself is there. The same pattern
                    // follows add_product below.
                    _mouvementEnAttente = mouvementComplet(f.mouvement, id);
                    try {
                        co_await _callApi(QStringLiteral("add_mouvement"), champs("data", texteJson(*_mouvementEnAttente)));
                        _mouvementEnAttente.reset();
                    } catch (const std::exception& e) {
                        throw std::runtime_error(("Produit créé sans mouvement initial : " + QString::fromUtf8(e.what())).toStdString());
                    }
                }
            } else {
                restaurerLocalement(supprime, f);
                barcodeCree = barcode;
            }
            succes = QStringLiteral("Produit restauré");
            reinitialiser = false;
        } else if (enLigne()) {
            QJsonObject donnees = QJsonObject::fromVariantMap(f.produit);
            if (f.produit.value("nature").isNull()) donnees.insert(QStringLiteral("nature"), QJsonValue::Null);
            auto c = champs("data", texteJson(donnees));
            if (f.qte > 0) c.append({QStringLiteral("mouvement"), texteJson(mouvementCourt(f.mouvement))});
            const QJsonObject r = co_await _callApi(QStringLiteral("add_product"), c);
            barcodeCree = barcode;
            const QString id = texteValeur(r.value(QStringLiteral("id")));
            journal(QStringLiteral("✅ Produit ajouté en ligne, ID = ") + id);
            // The answer tells whether the server wrote the movement. Only "1" counts as done;
            // another value, or no field at all, leads to a separate add_mouvement. With quantity
            // 12 and no `mouvement` in the answer, `dejaFait` is "0" and the full movement is
            // sent; with quantity 0 nothing more is sent.
            const QString dejaFait = r.contains(QStringLiteral("mouvement")) ? texteValeur(r.value(QStringLiteral("mouvement"))) : QStringLiteral("0");
            if (f.qte > 0 && dejaFait != QLatin1String("1")) {
                _mouvementEnAttente = mouvementComplet(f.mouvement, id);
                try {
                    co_await _callApi(QStringLiteral("add_mouvement"), champs("data", texteJson(*_mouvementEnAttente)));
                    _mouvementEnAttente.reset();
                    journal(QStringLiteral("✅ Mouvement initial ajouté en ligne"));
                } catch (const std::exception& e) {
                    throw std::runtime_error(("Produit créé sans mouvement initial : " + QString::fromUtf8(e.what())).toStdString());
                }
            }
        } else {
            insererLocalement(f);
            barcodeCree = barcode;
        }
    } catch (const std::exception& e) {
        // co_await is not allowed in a catch block, so the text is carried out in `erreur` and the
        // steps that wait come after it.
        erreur = texteEchec(e, QStringLiteral("Le produit n'a pas été enregistré."));
    }
    if (!self) co_return;
    // Depends on the product, not on `erreur`: a product created without its movement still gets
    // its cost lines. The overlay stays up until this step ends.
    if (!barcodeCree.isEmpty()) co_await enregistrerCharges(barcodeCree);
    if (!self) co_return;
    finEnregistrement(erreur);
    if (!erreur.isEmpty()) co_return;
    BarreMessage::afficher(this, succes, BarreMessage::vert());
    if (reinitialiser) reinitialiserFormulaire();
}

QCoro::Task<> AjouterProduitScreen::enregistrerCharges(QString barcode)
{
    // Stores the cost lines composed while the product did not yet exist. A failure here does not
    // undo the product; it has its own red message, apart from the result of the save.
    if (_charges.isEmpty()) co_return;
    QPointer<AjouterProduitScreen> self(this);
    QString erreur;
    try {
        co_await CoutRevientService::instance().enregistrer(barcode, _charges);
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("Le produit est enregistré, sans elles."));
    }
    if (!self) co_return;
    // The lines belong to the product just created; the next product starts without them.
    _charges.clear();
    if (!erreur.isEmpty()) BarreMessage::afficher(this, QStringLiteral("Charges non enregistrées : ") + erreur, BarreMessage::rouge());
}

QCoro::Task<> AjouterProduitScreen::_composerCoutRevient()
{
    // Opens the sheet on the present cost and the lines kept so far. `_charges` is passed by
    // address and stays with the screen until a save stores it under the barcode. If the sheet
    // returns nothing, the cost field is left alone.
    QPointer<AjouterProduitScreen> self(this);
    const QString devise = PreferencesService::instance().init().texte(QStringLiteral("devise"));
    // A cost that does not read starts the sheet at 0; the form's save refuses it.
    const double cout = produits::lireNombreProduit(QStringLiteral("pa"), _pa->text(), devise).valeur;
    const auto r = co_await ouvrirCoutRevient(this, QString(), devise, cout, &_charges);
    if (self && r) _pa->setText(nombreCoutRevient(r->total));
}

void AjouterProduitScreen::reinitialiserFormulaire()
{
    // Clearing the sale price also clears the wholesale price, through the textChanged connection.
    for (QLineEdit* e : {_nom, _pa, _pv, _qte}) e->clear();
    _nom->setFocus();
}

// ---- Helpers of the form ------------------------------------------------------------------------

void AjouterProduitScreen::_updatePrixGros()
{
    // An empty price empties the wholesale price too, instead of writing 0.00. Otherwise the value
    // is rewritten with two decimals: a price read as 1500 shows as "1500.00".
    if (_pv->text().isEmpty()) {
        _prixGros->clear();
        return;
    }
    _prixGros->setText(QString::number(produits::lireNombreProduit(QStringLiteral("pv"), _pv->text(), _devise->currentText()).valeur, 'f', 2));
}

void AjouterProduitScreen::_semerUnitesParDefaut()
{
    // Gives an `idm` without any unit two to start with, PIECES and KG, both in Cartons. One
    // existing unit with status 0 is enough to leave the table alone. An exception is swallowed,
    // and the query that follows in _showUniteMesureModal() lists what there is.
    try {
        const int n = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) as n FROM unite_mesure WHERE idm = ? AND status = 0"), {_idm})
                          .value(0)
                          .value("n")
                          .toInt();
        if (n > 0) return;
        for (const char* u : {"PIECES", "KG"})
            bdd().insert(QStringLiteral("unite_mesure"),
                         {{"unite", QString::fromLatin1(u)}, {"contenant", QStringLiteral("Cartons")}, {"idm", _idm}, {"status", 0}},
                         Conflit::Ignorer);
    } catch (...) {
    }
}

QCoro::Task<> AjouterProduitScreen::_showUniteMesureModal(bool modeBase)
{
    QPointer<AjouterProduitScreen> self(this);
    QList<QVariantMap> unites;
    try {
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get_unites"), champs("idm", _idm));
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) unites << v.toObject().toVariantMap();
        } else {
            _semerUnitesParDefaut();
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM unite_mesure WHERE idm = ? AND status = 0"), valeurs(_idm)))
                unites << l;
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur unités : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self) co_return;
    if (unites.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune unité de mesure disponible"));
        co_return;
    }
    auto* feuille = new FeuilleBas(this, 0.8, QStringLiteral("feuilleUnites"));
    auto* l = new QVBoxLayout(feuille->panneau());
    l->addWidget(new QLabel(modeBase ? QStringLiteral("<b>Choisir l'unité de base</b>") : QStringLiteral("<b>Choisir le contenant</b>"),
                            feuille->panneau()));
    for (const auto& u : unites) {
        const QString unite = texteOuVide(u.value("unite")), contenant = texteOuVide(u.value("contenant"));
        auto* b = bouton(modeBase ? unite + QStringLiteral("\nContenant: ") + contenant : contenant + QStringLiteral("\nUnité: ") + unite,
                         feuille->panneau(), QStringLiteral("unite_") + unite);
        b->setAccessibleName(modeBase ? unite : contenant);
        b->setStyleSheet(QStringLiteral("text-align:left;padding:8px;"));
        // The unit and container are captured by value, as the loop's variables are gone when the
        // click comes. The sheet is the context object, so the connection ends with it. Choosing a
        // base unit fills both fields, KG bringing Cartons with it; choosing a container changes
        // only the container.
        connect(b, &QPushButton::clicked, feuille, [this, feuille, modeBase, unite, contenant] {
            if (modeBase) {
                _uniteBase->setText(unite);
                _contenant->setText(contenant);
            } else {
                _contenant->setText(contenant);
            }
            feuille->fermer();
        });
        l->addWidget(b);
    }
    l->addStretch();
    feuille->ouvrir();
}

QCoro::Task<> AjouterProduitScreen::_showPercentageDialog()
{
    co_await dialogueMarge(this, QStringLiteral("Ajouter un pourcentage pour générer le prix de vente à partir de coût de revient"), _pa, _pv,
                           _prixGros);
}

QCoro::Task<std::optional<QString>> AjouterProduitScreen::demanderNom(QString titre, QString libelle, QString indice, QString explication)
{
    // Asks for one name and returns it trimmed; a cancelled dialog or a blank name gives nullopt,
    // which the callers take as giving up.
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("demanderNom"));
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>"), d));
    auto* e = new QLineEdit(d);
    e->setObjectName(QStringLiteral("nom"));
    e->setAccessibleName(libelle);
    e->setPlaceholderText(indice);
    l->addWidget(new QLabel(libelle, d));
    l->addWidget(e);
    l->addWidget(etiquette(explication, d, {}, true));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* creer = bouton(QStringLiteral("Créer"), d, QStringLiteral("creer"));
    creer->setDefault(true);
    boutons->addWidget(annuler);
    boutons->addWidget(creer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(creer, &QPushButton::clicked, d, &QDialog::accept);
    // The dialog and its line edit are not to be read once executerPuisDetruire() returns, so the
    // text is copied out on acceptance. The shared pointer keeps the copy alive for both the slot
    // and the coroutine.
    auto texte = std::make_shared<QString>();
    connect(d, &QDialog::accepted, d, [texte, e] { *texte = e->text().trimmed(); });
    e->setFocus();
    const int r = co_await executerPuisDetruire(d);
    if (r != QDialog::Accepted || texte->isEmpty()) co_return std::nullopt;
    co_return *texte;
}

void AjouterProduitScreen::_direResultat(const QString& message, bool erreur)
{
    BarreMessage::afficher(this, message, erreur ? QColor(0xb7, 0x1c, 0x1c) : QColor(0x1b, 0x5e, 0x20));
}

QCoro::Task<> AjouterProduitScreen::_creerCategorieRapide()
{
    QPointer<AjouterProduitScreen> self(this);
    const auto nom = co_await demanderNom(QStringLiteral("Nouvelle catégorie"), QStringLiteral("Nom de la catégorie"),
                                          QStringLiteral("Boissons, Lubrifiants, Papeterie…"),
                                          QStringLiteral("Une catégorie est une famille de produits. Elle sert à retrouver vos articles et à lire vos rapports par famille."));
    if (!self || !nom) co_return;
    const QString cle = _nouvelIu();
    // Starts as the typed name and takes the stored spelling when the category exists already:
    // typing "boissons" with "Boissons" in the table adds no row and selects "Boissons".
    QString choisi = *nom;
    try {
        if (enLigne()) {
            co_await _callApi(QStringLiteral("add_categorie"), champs("idm", _idm, "categorie", *nom, "iu", cle));
        } else {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT categorie FROM categories WHERE UPPER(categorie) = ? AND idm = ? AND status = '0' LIMIT 1"),
                                            valeurs(nom->toUpper(), _idm));
            if (l.isEmpty()) {
                // One key serves as both `id_enligne` and `iu`, so a product saved offline can
                // refer to this category at once.
                QVariantMap ligne;
                ligne.insert("categorie", *nom);
                ligne.insert("id_enligne", cle);
                ligne.insert("idm", _idm);
                ligne.insert("status", QStringLiteral("0"));
                ligne.insert("iu", cle);
                ligne.insert("etat", QStringLiteral("no"));
                bdd().insert(QStringLiteral("categories"), ligne, Conflit::Remplacer);
            } else {
                choisi = l[0].value("categorie").toString();
            }
        }
        // The box only offers what the last load returned, so the list is loaded again before the
        // new entry is selected. findData() returns -1 for a name that is not there, and the box
        // then shows no choice.
        co_await fetchCategories();
        if (!self) co_return;
        _categorie->setCurrentIndex(_categorie->findData(choisi));
        _direResultat(QStringLiteral("Catégorie « ") + *nom + QStringLiteral(" » créée et sélectionnée."));
    } catch (const std::exception& e) {
        if (self) _direResultat(QStringLiteral("Catégorie non créée : ") + texteEchec(e, QStringLiteral("Rien n'a été enregistré.")), true);
    }
}

namespace {
// The supplier and location scripts answer "success" or "ok".
QCoro::Task<> appelerScript(QString chemin, QList<QPair<QString, QString>> c)
{
    // Turns three kinds of failure into exceptions: a failed request, an HTTP status other than
    // 200, and a script that answers something other than success. The callers' catch then reports
    // them all in the same way. When the script gives no message, "refus du serveur" stands in.
    const ReponseApi r = co_await ApiHttp::instance().post(chemin, c, std::chrono::seconds(15));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error(QStringLiteral("HTTP %1").arg(r.statutHttp).toStdString());
    if (r.status() != QLatin1String("success") && r.status() != QLatin1String("ok"))
        throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("refus du serveur") : r.message()).toStdString());
}
}

QCoro::Task<> AjouterProduitScreen::_creerEmplacementRapide()
{
    QPointer<AjouterProduitScreen> self(this);
    const auto code = co_await demanderNom(QStringLiteral("Nouvel emplacement"), QStringLiteral("Code de l'emplacement"),
                                           QStringLiteral("Rayon 3, Dépôt, Réserve, Vitrine…"),
                                           QStringLiteral("Indiquez où la marchandise se range. Dans un grand local, c'est ce qui vous évite de chercher."));
    if (!self || !code) co_return;
    QString choisi = *code;
    try {
        if (enLigne()) {
            co_await appelerScript(QStringLiteral("/zolt/mob/api_emplacement.php"),
                                   champs("action", "add", "code", *code, "idm", _idm, "id_suc", _idSuc, "iu", _nouvelIu()));
        } else {
            // Locations belong to a branch, so the same code may exist in another one; categories
            // and suppliers are matched on `idm` alone.
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT code FROM emplacement_produits WHERE UPPER(code) = ? AND idm = ? "
                                                           "AND id_suc = ? AND status = '0' LIMIT 1"),
                                            valeurs(code->toUpper(), _idm, _idSuc));
            if (l.isEmpty()) {
                QVariantMap ligne;
                ligne.insert("code", *code);
                ligne.insert("idm", _idm);
                ligne.insert("id_suc", _idSuc);
                ligne.insert("iu", _nouvelIu());
                ligne.insert("status", QStringLiteral("0"));
                bdd().insert(QStringLiteral("emplacement_produits"), ligne, Conflit::Remplacer);
            } else {
                choisi = l[0].value("code").toString();
            }
        }
        co_await fetchEmplacement();
        if (!self) co_return;
        _emplacement->setCurrentIndex(_emplacement->findData(choisi));
        _direResultat(QStringLiteral("Emplacement « ") + *code + QStringLiteral(" » créé et sélectionné."));
    } catch (const std::exception& e) {
        if (self) _direResultat(QStringLiteral("Emplacement non créé : ") + texteEchec(e, QStringLiteral("Rien n'a été enregistré.")), true);
    }
}

QCoro::Task<> AjouterProduitScreen::_creerFournisseurRapide()
{
    QPointer<AjouterProduitScreen> self(this);
    const auto nom = co_await demanderNom(QStringLiteral("Nouveau fournisseur"), QStringLiteral("Nom du fournisseur"),
                                          QStringLiteral("Brasserie du Congo, Grossiste Kin…"),
                                          QStringLiteral("Vous pourrez compléter son téléphone et son adresse plus tard, dans l'écran Fournisseurs."));
    if (!self || !nom) co_return;
    try {
        if (enLigne()) {
            co_await appelerScript(QStringLiteral("/zolt/mob/api_fournisseurs.php"),
                                   champs("action", "add", "nom", *nom, "tel", "", "email", "", "adresse", "", "idm", _idm, "id_suc",
                                          _idSuc, "iu", _nouvelIu()));
        } else if (bdd().rawQuery(QStringLiteral("SELECT 1 FROM fournisseurs WHERE nom = ? AND idm = ? AND status = '0'"), valeurs(*nom, _idm))
                       .isEmpty()) {
            // Reached offline only when no supplier with status '0' bears this exact name. An
            // existing one is not written again; the load and selection below then pick it. As the
            // comparison is exact, the typed name serves for the selection, with no stored
            // spelling to fetch.
            QVariantMap ligne;
            ligne.insert("nom", *nom);
            ligne.insert("tel", QString());
            ligne.insert("email", QString());
            ligne.insert("adresse", QString());
            ligne.insert("status", QStringLiteral("0"));
            ligne.insert("id_suc", _idSuc);
            ligne.insert("idm", _idm);
            ligne.insert("etat", QStringLiteral("no"));
            ligne.insert("iu", _nouvelIu());
            bdd().insert(QStringLiteral("fournisseurs"), ligne, Conflit::Remplacer);
        }
        co_await fetchFournisseur();
        if (!self) co_return;
        _fournisseur->setCurrentIndex(_fournisseur->findData(*nom));
        _direResultat(QStringLiteral("Fournisseur « ") + *nom + QStringLiteral(" » créé et sélectionné."));
    } catch (const std::exception& e) {
        if (self) _direResultat(QStringLiteral("Fournisseur non créé : ") + texteEchec(e, QStringLiteral("Rien n'a été enregistré.")), true);
    }
}

QCoro::Task<> AjouterProduitScreen::_openScanner()
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::scanner), QStringLiteral("scanner"));
    // A failed, non-text or empty answer leaves the barcode field as it was and plays no sound.
    if (!r.ok || !r.valeur.isString() || r.valeur.toString().isEmpty()) co_return;
    _barcode->setText(r.valeur.toString());
    co_await jouerSon(this, QStringLiteral("audio/scannbeep.wav"));
}

void AjouterProduitScreen::_basculerOption(const QString& cle)
{
    // Saves the new state, copies it into `_options`, then rebuilds the rows and the menu, in that
    // order, so that majOptions() works from the new state.
    auto& p = PreferencesService::instance().init();
    // Only "oui" counts as on: an unset preference becomes "oui" at the first switch.
    const QString nouveau = p.texte(cle) == QLatin1String("oui") ? QStringLiteral("non") : QStringLiteral("oui");
    p.setString(cle, nouveau);
    _options.insert(cle, nouveau);
    majOptions();
    // The list behind a row that has just appeared is loaded again. The load is not awaited; it
    // refills the box when it finishes.
    if (nouveau == QLatin1String("oui") && cle == QLatin1String("gerer_fournisseur")) fetchFournisseur();
    if (nouveau == QLatin1String("oui") && cle == QLatin1String("colonne_emplacement_produit")) fetchEmplacement();
    BarreMessage::afficher(this, nouveau == QLatin1String("oui") ? QStringLiteral("Option activée. Les champs correspondants sont apparus.")
                                                                 : QStringLiteral("Option désactivée. Les champs correspondants sont masqués."));
}
}
