/*
 * Shows a branch's products as a table in wide windows and as cards in narrow ones, with paging,
 * search, row actions and a deletion in two confirmations. Requests are coroutines that read
 * either the server or the local database according to enLigne(), change the fields of the screen
 * and emit etatChange, which calls redessiner to bring the widgets in line with those fields.
 * _products gathers the pages loaded so far, while _filteredProducts is what the views show: the
 * same rows, or the result of a search. The flags _isLoading, _isLoadingMore, _isSearching and
 * _isBusy keep these tasks from overlapping. Since the screen can be destroyed during a wait, the
 * coroutines hold a QPointer to it and test it before touching a member again.
 */
#include "catalogue/produits_screen.h"
#include "components/vue_liste.h"
#include "components/bandeau_ecran.h"
#include "components/vider_disposition.h"
#include "catalogue/dialogue_catalogue.h"
#include "catalogue/modele_produits.h"
#include "catalogue/produits_donnees.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/registre_ecrans.h"
#include "components/comment_ca_marche.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "historique/scanner_screen.h"
#include "inventaire/inventaire_screen.h"
#include "inventaire/stock_lots_screen.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "produits/ajoutproduit.h"
#include "produits/appel_api.h"
#include "produits/modifier_produit.h"
#include "produits/unite_mesure.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/stock_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "plateforme/canaux.h"
#include <qcoro/qcorotimer.h>
#include <QCborMap>
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include "synchronisation/sync_stats_screen.h"
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
// Compared exactly, capitals included, with the stored sector. A match titles the screen
// "Services" and is passed on to the model.
const QStringList psSecteursSante = {QStringLiteral("HOPITAL"), QStringLiteral("CENTRE DE SANTE"), QStringLiteral("CLINIQUE"),
                                     QStringLiteral("CABINET MEDICAL")};

QString psErreur(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A value that is not an array gives an empty list, so an answer without "data" reads as a page
// without rows.
Lignes psLignes(const QJsonValue& v)
{
    Lignes l;
    for (const auto& e : v.toArray()) l.append(e.toObject().toVariantMap());
    return l;
}

// Accepts a count sent as a number or as text: 12 and " 12 " both give 12. Text that is not a
// whole number, or a missing value, gives 0.
int psEntier(const QJsonValue& v)
{
    if (v.isDouble()) return int(v.toDouble());
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString psTexte(const QVariant& v) { return texteOuVide(v); }
}

// Builds the widgets once, draws them in their empty state, then starts the loading without
// waiting for it. What depends on data or role is left to redessiner.
ProduitsScreen::ProduitsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProduitsScreen"));
    auto& p = PreferencesService::instance().init();
    // Read here as well as in _loadSettingsAndData, because the titles and accessible names built
    // below depend on it before any loading starts.
    _secteur = p.texte(QStringLiteral("secteur"));
    const bool sante = psSecteursSante.contains(_secteur);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // Title bar (dark navy): back, title and count, logo, menu.
    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("barreProduits"));
    barre->setAutoFillBackground(true);
    barre->setStyleSheet(QStringLiteral("#barreProduits{background:#0D1B3E;} #barreProduits QLabel{color:white;}"
                                        " #barreProduits QLabel#sousTitre{color:#B0BEC5;font-size:11px;}"
                                        " #barreProduits QToolButton{background:transparent;border:none;}"));
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(8, 6, 8, 6);
    auto* retour = boutonOutil(barre, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    poserIcone(retour, QStringLiteral("arrow_back"), Qt::white);
    connect(retour, &QToolButton::clicked, this, [this] {
        allerAccueil(this);
    });
    lb->addWidget(retour);
    auto* titres = new QVBoxLayout;
    titres->setSpacing(0);
    _titre = new QLabel(sante ? QStringLiteral("Services") : QStringLiteral("Produits"), barre);
    _titre->setObjectName(QStringLiteral("titre"));
    _titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    _sousTitre = new QLabel(barre);
    _sousTitre->setObjectName(QStringLiteral("sousTitre"));
    titres->addWidget(_titre);
    titres->addWidget(_sousTitre);
    lb->addLayout(titres, 1);
    lb->addWidget(new Logo(28, barre));
    _menu = boutonOutil(barre, QStringLiteral("menuProduits"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    poserIcone(_menu, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(_menu);
    ouvrirMenuAuClic(_menu);
    auto* menu = new QMenu(_menu);
    menu->setObjectName(QStringLiteral("menuCatalogue"));
    QAction* aide = itemCommentCaMarche(menu);
    menu->addAction(aide);
    connect(aide, &QAction::triggered, this, [this] { entreeMenu(QStringLiteral("comment_ca_marche")); });
    menu->addSeparator();
    // The first text is both the object name and the key entreeMenu compares, the second is what
    // the user reads. Changing a key means changing entreeMenu too, and redessiner finds
    // "Inventaire" by that name to hide it.
    const std::pair<const char*, const char*> entrees[] = {
        {"Inventaire", "Inventaire physique"},
        {"StockLots", "Stock par lots"},
        {"Rapport Stock", "Rapport Stock Restant"},
        {"Copier", "Copier les produits"},
        {"Importer", "Importer les produits"},
        {"ImporterExcel", "Importer les produits (Excel)"},
        {"Exporter", "Exporter les produits"},
        {"Unite", "Unité des mesures"},
        {"Actualiser Categorie", "Actualiser les Catégories"}};
    for (const auto& [valeur, libelle] : entrees) {
        QAction* a = menu->addAction(QString::fromUtf8(libelle));
        a->setObjectName(QString::fromUtf8(valeur));
        a->setData(QString::fromUtf8(valeur));
        connect(a, &QAction::triggered, this, [this, v = QString::fromUtf8(valeur)] { entreeMenu(v); });
    }
    _menu->setMenu(menu);
    lb->addWidget(_menu);
    racine->addWidget(barre);

    // Search bar.
    auto* zoneRecherche = new QWidget(this);
    auto* lr = new QHBoxLayout(zoneRecherche);
    lr->setContentsMargins(12, 10, 12, 6);
    _recherche = new QLineEdit(zoneRecherche);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    auto* effacer = actionChamp(_recherche, icone(QStringLiteral("close")), BordChamp::Fin, QStringLiteral("Effacer la recherche"));
    effacer->setObjectName(QStringLiteral("effacerRecherche"));
    effacer->setToolTip(QStringLiteral("Effacer"));
    effacer->setVisible(false);
    // Signals are blocked so that emptying the field does not start the debounce again. The empty
    // search runs at once and puts the loaded pages back. _lastQuery is cleared too, otherwise
    // typing the same text again would be taken for no change.
    connect(effacer, &QAction::triggered, this, [this] {
        _debounce->stop();
        _recherche->blockSignals(true);
        _recherche->clear();
        _recherche->blockSignals(false);
        _lastQuery.clear();
        redessiner();
        _performSearch(QString());
    });
    auto* camera = actionChamp(_recherche, iconeCamera(), BordChamp::Fin, QStringLiteral("Scanner un code-barres"));
    camera->setObjectName(QStringLiteral("scanner"));
    camera->setToolTip(QStringLiteral("Scanner"));
    connect(camera, &QAction::triggered, this, [this] { _openScanner(); });
    connect(_recherche, &QLineEdit::textChanged, this, [this, effacer](const QString& t) {
        effacer->setVisible(!t.isEmpty());
        _onSearchChanged();
    });
    lr->addWidget(_recherche);
    racine->addWidget(zoneRecherche);

    // The list: empty page, table, cards.
    _modele = new ModeleProduits(this);
    _modele->setSante(sante);
    _pile = new QStackedWidget(this);
    _vide = pageVide(QStringLiteral("inventory_2"), QStringLiteral("Aucun produit trouvé"), QStringLiteral("aucunProduit"), _pile);
    _pile->addWidget(_vide);

    _table = new QTableView(_pile);
    _table->setObjectName(QStringLiteral("tableProduits"));
    _table->setAccessibleName(sante ? QStringLiteral("Services") : QStringLiteral("Produits"));
    _table->setModel(_modele);
    _table->verticalHeader()->hide();
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setMouseTracking(true);
    _table->setIconSize(QSize(22, 22));
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section{background:#E3ECF7;font-weight:bold;padding:6px;border:none;}"));
    _table->horizontalHeader()->setMinimumSectionSize(40);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    _table->verticalHeader()->setDefaultSectionSize(40);
    auto* delegueTable = new DelegueProduits(_modele, false, _table);
    // This delegate serves the actions column alone; the other columns keep the view's default
    // drawing. The cards below use a second instance for the whole item.
    _table->setItemDelegateForColumn(ModeleProduits::ColActions, delegueTable);
    connect(delegueTable, &DelegueProduits::actionChoisie, this, &ProduitsScreen::agir);
    // Only the name column opens the product, and only for a role that may modify it. Clicks on
    // the action icons come through the delegate's signal.
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == ModeleProduits::ColProduit && _modele->peutModifier()) ouvrirModification(_modele->ligne(i.row()));
    });
    _table->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position is given in viewport coordinates, which suits indexAt
    // directly; it must also be the viewport that converts it to the screen, or the menu would be
    // shifted by the header.
    connect(_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pt) {
        const QModelIndex i = _table->indexAt(pt);
        if (i.isValid()) montrerMenuLigne(_table->viewport()->mapToGlobal(pt), i.row());
    });
    _pile->addWidget(_table);

    _cartes = new QListView(_pile);
    _cartes->setObjectName(QStringLiteral("cartesProduits"));
    _cartes->setAccessibleName(sante ? QStringLiteral("Services") : QStringLiteral("Produits"));
    _cartes->setModel(_modele);
    // A list view shows one column of the model, so each product gives one card; the delegate
    // draws the other values on it.
    _cartes->setModelColumn(ModeleProduits::ColProduit);
    _cartes->setSelectionMode(QAbstractItemView::SingleSelection);
    _cartes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _cartes->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view measures one card and applies that size to the others, so the delegate must give
    // every row the same size hint.
    _cartes->setUniformItemSizes(true);
    _cartes->setMouseTracking(true);
    _cartes->setFrameShape(QFrame::NoFrame);
    _cartes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* delegueCartes = new DelegueProduits(_modele, true, _cartes);
    _cartes->setItemDelegate(delegueCartes);
    connect(delegueCartes, &DelegueProduits::actionChoisie, this, &ProduitsScreen::agir);
    connect(delegueCartes, &DelegueProduits::carteTouchee, this, [this](int r) {
        if (_modele->peutModifier()) ouvrirModification(_modele->ligne(r));
    });
    _cartes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_cartes, &QWidget::customContextMenuRequested, this, [this](const QPoint& pt) {
        const QModelIndex i = _cartes->indexAt(pt);
        if (i.isValid()) montrerMenuLigne(_cartes->viewport()->mapToGlobal(pt), i.row());
    });
    _pile->addWidget(_cartes);
    // Connected after setModel, which gives the view a new selection model: an earlier connection
    // would be to the one it replaces. Each change of current row refreshes the action buttons
    // under the list.
    connect(_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { redessiner(); });
    connect(_cartes->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { redessiner(); });
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(_table), static_cast<QAbstractItemView*>(_cartes)})
        suivreDefilement(v, this, [this] { _scrollListener(); }, true);
    racine->addWidget(_pile, 1);

    // The list footer while further pages may come.
    _pied = new QWidget(this);
    auto* lp = new QHBoxLayout(_pied);
    lp->setContentsMargins(0, 2, 0, 2);
    _progresPied = new QProgressBar(_pied);
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, since the length of the
    // wait is unknown.
    _progresPied->setRange(0, 0);
    _progresPied->setTextVisible(false);
    _progresPied->setFixedSize(80, 6);
    _progresPied->setAccessibleName(QStringLiteral("Chargement"));
    _chargementPied = new QLabel(QStringLiteral("Chargement..."), _pied);
    _chargementPied->setObjectName(QStringLiteral("piedChargement"));
    _chargementPied->setStyleSheet(QStringLiteral("color:grey;"));
    lp->addStretch();
    lp->addWidget(_progresPied);
    lp->addWidget(_chargementPied);
    lp->addStretch();
    racine->addWidget(_pied);

    // The actions of the chosen row, reachable by keyboard and screen readers.
    _actionsLigne = new QWidget(this);
    // Left empty here: redessiner fills it with the actions the role has on the chosen row.
    _actionsLigne->setObjectName(QStringLiteral("actionsLigne"));
    auto* la = new QHBoxLayout(_actionsLigne);
    la->setContentsMargins(12, 2, 12, 2);
    racine->addWidget(_actionsLigne);

    // The paging line.
    _pagination = new QWidget(this);
    _pagination->setObjectName(QStringLiteral("pagination"));
    auto* lpg = new QHBoxLayout(_pagination);
    lpg->setContentsMargins(8, 2, 8, 6);
    _precedent = boutonOutil(_pagination, QStringLiteral("pagePrecedente"), QStringLiteral("Page précédente"), QStringLiteral("chevron_left"));
    _suivant = boutonOutil(_pagination, QStringLiteral("pageSuivante"), QStringLiteral("Page suivante"), QStringLiteral("chevron_right"));
    _libellePage = new QLabel(_pagination);
    _libellePage->setObjectName(QStringLiteral("libellePage"));
    _compteLignes = new QLabel(_pagination);
    _compteLignes->setObjectName(QStringLiteral("compteLignes"));
    _compteLignes->setStyleSheet(QStringLiteral("color:grey;"));
    connect(_precedent, &QToolButton::clicked, this, &ProduitsScreen::_goToPreviousPage);
    // Does what scrolling to the bottom does: the next page is added under the rows already shown,
    // not put in their place.
    connect(_suivant, &QToolButton::clicked, this, [this] { _loadMoreData(); });
    lpg->addStretch();
    lpg->addWidget(_precedent);
    lpg->addWidget(_libellePage);
    lpg->addWidget(_suivant);
    lpg->addSpacing(12);
    lpg->addWidget(_compteLignes);
    lpg->addStretch();
    racine->addWidget(_pagination);

    // The progress shown over an empty list while it loads.
    _indicateur = indicateurChargement(this);
    // Like the add button below, it belongs to no layout, so placerBoutonAjouter has to place both
    // by hand and raise them above the list.
    _indicateur->setObjectName(QStringLiteral("indicateurChargement"));

    _ajouter = new QPushButton(this);
    _ajouter->setObjectName(QStringLiteral("ajouter"));
    _ajouter->setAccessibleName(QStringLiteral("Ajouter un produit"));
    _ajouter->setToolTip(QStringLiteral("Ajouter un produit"));
    poserIcone(_ajouter, QStringLiteral("add"), Qt::white);
    _ajouter->setIconSize(QSize(28, 28));
    _ajouter->setFixedSize(56, 56);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{border-radius:28px;background:#002060;}"));
    connect(_ajouter, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->replace(new AjouterProduitScreen);
    });

    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(500);
    connect(_debounce, &QTimer::timeout, this, [this] {
        const QString t = _recherche->text();
        // When a letter is typed and erased within the delay, the text is the one last searched
        // and no request is made.
        if (t == _lastQuery) return;
        _lastQuery = t;
        _performSearch(t);
    });
    connect(&PushService::stockSignal(), &SignalStock::change, this, &ProduitsScreen::_surSignalStock);
    // The tasks therefore change fields and emit the signal, without touching the widgets that
    // redessiner handles.
    connect(this, &ProduitsScreen::etatChange, this, &ProduitsScreen::redessiner);
    redessiner();
    // Not awaited: it runs up to its first real wait, then the constructor returns and the screen
    // can appear while the rest goes on.
    _loadSettingsAndData();
}

ProduitsScreen::~ProduitsScreen() { _debounce->stop(); }

bool ProduitsScreen::enTable() const { return width() >= largeurTable; }

// Both views stay alive with their own scroll position and current row, so code that reads either
// must ask for the one on show.
QAbstractScrollArea* ProduitsScreen::vueActive() const { return enTable() ? static_cast<QAbstractScrollArea*>(_table) : _cartes; }

void ProduitsScreen::message(const QString& texte, const QColor& fond, int ms)
{
    // Called at the end of long tasks, when the user may have gone elsewhere: nothing is shown
    // over another screen. An invalid colour means the neutral one.
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, fond.isValid() ? fond : BarreMessage::neutre(), ms);
}

// Can be called again at any time, as it derives everything from the fields. It runs on each
// etatChange, on a resize and on a change of current row, so costly steps are guarded by a
// comparison.
void ProduitsScreen::redessiner()
{
    _sousTitre->setText(QString::number(_productCount) + QStringLiteral(" enregistré·s"));
    // The rows are handed over only when they differ. A redraw caused by a resize or a selection
    // then does not reload the list, which would disturb the current row and the scrolling.
    if (_modele->lignes() != _filteredProducts) _modele->setLignes(_filteredProducts);
    _modele->setRole(_role);
    const bool gestion = _role == QLatin1String("Admin") || _role == QLatin1String("Appro");
    if (auto* inv = _menu->menu()->findChild<QAction*>(QStringLiteral("Inventaire"))) inv->setVisible(gestion);
    const bool table = enTable();
    // While loading, an empty list shows the blank view under the progress indicator; "Aucun
    // produit trouvé" appears only once the answer is known.
    if (_filteredProducts.isEmpty())
        _pile->setCurrentWidget(_isLoading ? static_cast<QWidget*>(table ? static_cast<QWidget*>(_table) : _cartes) : _vide);
    else
        _pile->setCurrentWidget(table ? static_cast<QWidget*>(_table) : _cartes);
    if (table) {
        // At least 900 pixels: narrower windows scroll the table sideways.
        auto* h = _table->horizontalHeader();
        // These add up to 48 + 144 + 200 + 110 + 150 = 652 pixels. Under 900 pixels of viewport
        // the product column gets the remaining 248 and the table scrolls; from 900 on it takes
        // all the space left.
        const int icone = 48, actions = 4 * 32 + 16, code = 200, stock = 110, prix = 150;
        // Goes before the rest, since it also covers the product column, which is set to stretch
        // further down when there is room.
        for (int c = 0; c < ModeleProduits::NbColonnes; ++c) h->setSectionResizeMode(c, QHeaderView::Fixed);
        h->resizeSection(ModeleProduits::ColIcone, icone);
        h->resizeSection(ModeleProduits::ColCodeBarres, code);
        h->resizeSection(ModeleProduits::ColStock, stock);
        h->resizeSection(ModeleProduits::ColPrix, prix);
        h->resizeSection(ModeleProduits::ColActions, actions);
        const int fixe = icone + actions + code + stock + prix;
        if (_table->viewport()->width() >= 900)
            h->setSectionResizeMode(ModeleProduits::ColProduit, QHeaderView::Stretch);
        else
            h->resizeSection(ModeleProduits::ColProduit, 900 - fixe);
    }
    // Search results arrive in one go, so the footer that announces further pages is hidden during
    // a search, as is the paging line.
    const bool pied = !_filteredProducts.isEmpty() && _hasMore && !_isSearching;
    _pied->setVisible(pied);
    _progresPied->setVisible(_isLoadingMore);
    _chargementPied->setVisible(!_isLoadingMore);

    const bool pages = !_isSearching && !_filteredProducts.isEmpty();
    _pagination->setVisible(pages);
    // _currentPage is raised after each page added, so it equals the number of pages loaded: after
    // the request for page 0 the label reads "Page 1".
    _libellePage->setText(QStringLiteral("Page ") + QString::number(_currentPage));
    _compteLignes->setText(QString::number(_filteredProducts.size()) + QStringLiteral(" sur ") + QString::number(_totalProducts));
    _precedent->setEnabled(_currentPage >= 2);
    _suivant->setEnabled(_hasMore);
    poserIcone(_precedent, QStringLiteral("chevron_left"), _currentPage >= 2 ? QColor(0x15, 0x65, 0xC0) : QColor(Qt::gray));
    poserIcone(_suivant, QStringLiteral("chevron_right"), _hasMore ? QColor(0x15, 0x65, 0xC0) : QColor(Qt::gray));

    _indicateur->setVisible(_isLoading && _filteredProducts.isEmpty());
    _indicateur->raise();

    // The row buttons follow the role and the chosen row.
    auto* la = static_cast<QHBoxLayout*>(_actionsLigne->layout());
    const int choisie = ligneChoisie();
    const QList<ActionProduit> actions = _modele->actions(choisie);
    QStringList noms;
    for (const auto& a : actions) noms << a.nom;
    // The names of the actions now shown are kept as a property of the bar. Moving to a row that
    // offers the same actions keeps the existing buttons, and with them the keyboard focus; they
    // are rebuilt only when the list differs.
    if (_actionsLigne->property("noms").toStringList() != noms) {
        viderDisposition(la);
        la->addStretch();
        for (const auto& a : actions) {
            auto* b = new QToolButton(_actionsLigne);
            b->setObjectName(QStringLiteral("ligne_") + a.nom);
            b->setText(a.libelle);
            b->setAccessibleName(a.libelle);
            b->setToolTip(a.libelle);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            poserIcone(b, a.icone, a.couleur);
            // The row is asked for at the moment of the click, because the buttons outlive the
            // selection they were built for.
            connect(b, &QToolButton::clicked, this, [this, nom = a.nom] {
                const int r = ligneChoisie();
                if (r >= 0) agir(r, nom);
            });
            la->addWidget(b);
        }
        _actionsLigne->setProperty("noms", noms);
    }
    _actionsLigne->setVisible(choisie >= 0);
    placerBoutonAjouter();
}

int ProduitsScreen::ligneChoisie() const
{
    // Read from the view on show, as the two do not share a current row. The row is checked
    // against the model and -1 means none, which hides the action bar.
    const QModelIndex i = (enTable() ? static_cast<QAbstractItemView*>(_table) : _cartes)->currentIndex();
    return i.isValid() && i.row() < _modele->rowCount() ? i.row() : -1;
}

void ProduitsScreen::placerBoutonAjouter()
{
    // Over the bottom right of the list, clear of the row buttons and the paging line under it.
    const QRect liste = _pile->geometry();
    // At a width of 1000 the 56-pixel button starts at 916, leaving 28 on its right. On a very low
    // list its top is held at 0 rather than going off the screen.
    _ajouter->move(width() - _ajouter->width() - 28, qMax(0, liste.bottom() - _ajouter->height() - 12));
    _ajouter->raise();
    _indicateur->move((width() - _indicateur->width()) / 2, (height() - _indicateur->height()) / 2);
}

void ProduitsScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The width may have crossed the limit between cards and table, and the column widths depend
    // on it, so the whole state is applied again.
    redessiner();
    // The layout places the list after this event: the button follows it on the next turn.
    QTimer::singleShot(0, this, [this] { placerBoutonAjouter(); });
}

// ---- Data ----------------------------------------------------------------------------------

QCoro::Task<QJsonObject> ProduitsScreen::_callApi(QString action, QList<QPair<QString, QString>> champs)
{
    // The exception is kept in the task and comes out at the caller's co_await, so callers place
    // that wait inside their try. The parameters are taken by value because they must survive the
    // suspension.
    if (!enLigne()) throw std::runtime_error("Mode hors ligne");
    co_return co_await appelerApiProduits(QStringLiteral("api_produits.php"), action, std::move(champs));
}

QCoro::Task<> ProduitsScreen::_loadSettingsAndData()
{
    // The QPointer becomes null if the screen is destroyed during a wait. After each co_await it
    // is tested before a member is used, and the coroutine ends if it is null.
    QPointer<ProduitsScreen> moi(this);
    auto& p = PreferencesService::instance().init();
    _internetOnly = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _idm = p.texte(QStringLiteral("idm"));
    _idSuc = p.texte(QStringLiteral("idsuc"));
    _role = p.texte(QStringLiteral("role"));
    _secteur = p.texte(QStringLiteral("secteur"));
    emit etatChange();
    if (!enLigne()) {
        co_await bdd().database();
        if (!moi) co_return;
        // The repairs are for databases of older versions: once a run is enough.
        static QSet<QString> repares;
        // The key joins the database file and the merchant, because the repair fills in the
        // currency for one merchant's rows only: another merchant signing in on the same file gets
        // a run of their own.
        if (!repares.contains(bdd().chemin() + QLatin1Char('|') + _idm)) {
            repares.insert(bdd().chemin() + QLatin1Char('|') + _idm);
            produits_donnees::reparerSchema(_idm, p.texte(QStringLiteral("devise"), QStringLiteral("FC")));
        }
    }
    // This task catches its own errors, so a failure to read the branches does not keep the
    // products from loading.
    co_await _loadSuccursals();
    if (!moi) co_return;
    co_await _loadInitialData(false);
    if (moi) {
        _demarre = true;
        emit etatChange();
    }
}

QCoro::Task<> ProduitsScreen::_loadSuccursals()
{
    QPointer<ProduitsScreen> moi(this);
    try {
        Lignes liste;
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get_succursales"), champs("idm", _idm));
            if (!moi) co_return;
            liste = psLignes(r.value(QStringLiteral("data")));
            // Server rows may name the branch only by id; it is copied to id_suc so that both
            // sources offer the same key.
            for (auto& s : liste)
                if (valeurVide(s.value(QStringLiteral("id_suc"))) && !valeurVide(s.value(QStringLiteral("id"))))
                    s.insert(QStringLiteral("id_suc"), s.value(QStringLiteral("id")));
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            liste = bdd().rawQuery(QStringLiteral("SELECT * FROM succursal WHERE idm = ?"), {_idm});
        }
        // Assigned only once the reading has succeeded: after a failure the earlier list stays.
        _succursales = liste;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement succursales: ") + psErreur(e));
    }
}

// With `reset` the list is emptied and page 0 replaces it. Without it, the page numbered
// _currentPage is added to what is there, which on first opening is also page 0.
QCoro::Task<> ProduitsScreen::_loadInitialData(bool reset)
{
    QPointer<ProduitsScreen> moi(this);
    if (reset) {
        _currentPage = 0;
        _hasMore = true;
        _products.clear();
        _filteredProducts.clear();
    }
    _isLoading = true;
    emit etatChange();
    try {
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get_produits"),
                                                    champs("idm", _idm, "id_suc", _idSuc, "page", QString::number(_currentPage),
                                                           "pageSize", QString::number(_pageSize)));
            if (!moi) co_return;
            Lignes page = psLignes(r.value(QStringLiteral("data")));
            _totalProducts = psEntier(r.value(QStringLiteral("total")));
            // Without a reset the rows already shown stay, so products the server sends again are
            // taken out of the page before it is added.
            if (!reset) _retirerDejaAffiches(page);
            ajouterPage(page, reset);
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            ajouterPage(produits_donnees::page(_idm, _idSuc, _currentPage, _pageSize), reset);
        }
        if (enLigne()) co_await _getProductCount();
        if (!moi) co_return;
    } catch (const std::exception& e) {
        // Tested in the handler too, since the exception may come out of a wait during which the
        // screen was destroyed.
        if (!moi) co_return;
        journal(QStringLiteral("Erreur chargement initial : ") + psErreur(e));
        message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La liste des produits n'a pas pu être lue.")), BarreMessage::rouge());
    }
    // Reached after a failure as well as a success; otherwise the indicator would keep turning and
    // the guards on _isLoading would block later loads.
    _isLoading = false;
    _isLoadingMore = false;
    emit etatChange();
    // Locally the count is started after the page has been announced and is not awaited, so the
    // rows show without waiting for it.
    if (!enLigne()) _compterApresPage();
}

QCoro::Task<> ProduitsScreen::_compterApresPage()
{
    // One count at a time; a count asked meanwhile runs once more at the end.
    if (_comptageEnCours) {
        _recompter = true;
        co_return;
    }
    QPointer<ProduitsScreen> moi(this);
    _comptageEnCours = true;
    do {
        _recompter = false;
        // The page is painted before the count holds the interface thread.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!moi) co_return;
        try {
            // Locally the total is the product count: the branch is counted once.
            _totalProducts = produits_donnees::compterProduits(_idm, _idSuc);
            _productCount = _totalProducts;
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur comptage produits : ") + psErreur(e));
        }
    } while (_recompter);
    _comptageEnCours = false;
    emit etatChange();
}

// Online it asks for one row of page 0 merely to read the total that comes with it. A failure is
// logged and the previous count stays on screen.
QCoro::Task<> ProduitsScreen::_getProductCount()
{
    QPointer<ProduitsScreen> moi(this);
    try {
        if (enLigne()) {
            const QJsonObject r =
                co_await _callApi(QStringLiteral("get_produits"), champs("idm", _idm, "id_suc", _idSuc, "page", "0", "pageSize", "1"));
            if (!moi) co_return;
            _productCount = psEntier(r.value(QStringLiteral("total")));
        } else {
            _productCount = produits_donnees::compterProduits(_idm, _idSuc);
        }
        emit etatChange();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur comptage produits : ") + psErreur(e));
    }
}

void ProduitsScreen::ajouterPage(const Lignes& page, bool remplacer)
{
    // An empty page ends the paging; rows replace the list (reset) or extend it.
    if (page.isEmpty()) {
        // The end is known only from an empty page: with 40 products and 20 a page, a third
        // request is needed before the footer and the next button go off.
        _hasMore = false;
        return;
    }
    if (remplacer)
        _products = page;
    else
        _products += page;
    _filteredProducts = _products;
    // The same number is the count of pages loaded and the index of the next to ask for: after two
    // pages it is 2, and page 2 is the third. It is not raised for an empty page.
    ++_currentPage;
}

void ProduitsScreen::_retirerDejaAffiches(Lignes& rows) const
{
    // Ids are compared as text, because the same id may come as a number in one answer and as a
    // string in another. Gathering them in a set keeps the work proportional to the number of
    // rows.
    if (_products.isEmpty() || rows.isEmpty()) return;
    QSet<QString> ids;
    for (const auto& p : _products) ids.insert(psTexte(p.value(QStringLiteral("id"))));
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const QVariantMap& r) { return ids.contains(psTexte(r.value(QStringLiteral("id")))); }),
               rows.end());
}

QCoro::Task<> ProduitsScreen::_loadMoreData()
{
    // The scroll bar sends many events near the bottom. The flag is raised before the first wait,
    // so those that follow are refused until this page has arrived.
    if (_isLoadingMore || !_hasMore || _isSearching) co_return;
    QPointer<ProduitsScreen> moi(this);
    _isLoadingMore = true;
    emit etatChange();
    try {
        Lignes page;
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("get_produits"),
                                                    champs("idm", _idm, "id_suc", _idSuc, "page", QString::number(_currentPage),
                                                           "pageSize", QString::number(_pageSize)));
            if (!moi) co_return;
            page = psLignes(r.value(QStringLiteral("data")));
        } else {
            page = produits_donnees::page(_idm, _idSuc, _currentPage, _pageSize);
        }
        ajouterPage(page, false);
    } catch (const std::exception& e) {
        // After a failure _currentPage has not moved, so the next scroll or click asks for the
        // same page again.
        if (!moi) co_return;
        journal(QStringLiteral("Erreur chargement supplémentaire : ") + psErreur(e));
    }
    _isLoadingMore = false;
    emit etatChange();
}

void ProduitsScreen::_scrollListener()
{
    auto* barre = vueActive()->verticalScrollBar();
    // A maximum of 0 means that all the rows fit in the view. There is then no scrolling to
    // follow, and the next button is the way to further pages.
    if (barre->maximum() <= 0) return;
    // Loads ahead, from 200 pixels before the end: with a maximum of 1500, from the position 1300.
    if (barre->value() >= barre->maximum() - 200 && !_isLoadingMore && _hasMore && !_isSearching && !_isLoading) _loadMoreData();
}

void ProduitsScreen::_goToPreviousPage()
{
    // The pages pile up in one list, so going back means starting it again with the first page
    // alone.
    if (_currentPage > 1) _loadInitialData(true);
}

void ProduitsScreen::_onSearchChanged()
{
    // Starting a running timer restarts it, so a search goes out only half a second after the last
    // change of the text.
    _debounce->start();
}

QCoro::Task<> ProduitsScreen::_performSearch(QString query)
{
    QPointer<ProduitsScreen> moi(this);
    // An empty text ends the search without any request: the pages loaded before it are still in
    // _products and are shown again.
    if (query.isEmpty()) {
        _isSearching = false;
        _filteredProducts = _products;
        emit etatChange();
        co_return;
    }
    // Remains true as long as the results are shown, not just during the request. It is what holds
    // back paging and the reloads caused by stock signals.
    _isSearching = true;
    _isLoading = true;
    emit etatChange();
    try {
        Lignes resultat;
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("search_produits"), champs("idm", _idm, "id_suc", _idSuc, "query", query));
            if (!moi) co_return;
            resultat = psLignes(r.value(QStringLiteral("data")));
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            resultat = produits_donnees::rechercher(_idm, _idSuc, query);
        }
        // Only the shown rows change. _products is left alone so that clearing the field can bring
        // the pages back.
        _filteredProducts = resultat;
    } catch (const std::exception& e) {
        if (!moi) co_return;
        journal(QStringLiteral("Erreur recherche : ") + psErreur(e));
    }
    _isLoading = false;
    emit etatChange();
}

// Leaves any search and reloads from the first page. The field is emptied with its signals
// blocked, otherwise the debounce would launch an empty search beside this reload.
QCoro::Task<> ProduitsScreen::refreshData()
{
    _debounce->stop();
    _recherche->blockSignals(true);
    _recherche->clear();
    _recherche->blockSignals(false);
    _lastQuery.clear();
    _isSearching = false;
    _currentPage = 0;
    _hasMore = true;
    co_await _loadInitialData(true);
}

// Reloads the list on a stock signal only if that disturbs nobody: the screen must be on show,
// with no load or search under way and the list near its top, as a reload brings it back to the
// first page. A signal refused here is dropped, not kept for later.
void ProduitsScreen::_surSignalStock()
{
    if (!ecranToujoursAffiche(this)) return;
    if (_isLoading || _isLoadingMore || _isSearching) return;
    // _isSearching is still false during the debounce, so the field itself tells that a search is
    // being typed.
    if (!_recherche->text().trimmed().isEmpty()) return;
    if (vueActive()->verticalScrollBar()->value() > 200) return;
    const QDateTime maintenant = Horloge::maintenant();
    if (_lastStockSignal.secsTo(maintenant) < 10) return;
    _lastStockSignal = maintenant;
    _loadInitialData(true);
}

// ---- Scanner, actions, menu -----------------------------------------------------------------

QCoro::Task<> ProduitsScreen::_openScanner()
{
    QPointer<ProduitsScreen> moi(this);
    const auto code = co_await ScannerScreen::scanner(this);
    // The optional is empty when the scanner gave no code; the search in progress is then left as
    // it was.
    if (!moi || !code || code->isEmpty()) co_return;
    _debounce->stop();
    _recherche->blockSignals(true);
    _recherche->setText(*code);
    _recherche->blockSignals(false);
    // Recorded as the last query because the search is started directly below, without going
    // through the debounce.
    _lastQuery = *code;
    redessiner();
    // The beep is a courtesy: a failure to play it is passed over.
    Canaux::instance().appeler(QString::fromLatin1(canal::audio), QStringLiteral("jouer"),
                               QCborMap{{QStringLiteral("asset"), QStringLiteral("audio/scannbeep.wav")}});
    co_await _performSearch(*code);
}

void ProduitsScreen::ouvrirModification(const QVariantMap& ligne)
{
    if (auto* nav = navigateurDe(this)) nav->replace(new ModifierProduitScreen(ligne));
}

void ProduitsScreen::ouvrirNomme(const QString& nom, bool rechargerAuRetour)
{
    QWidget* ecran = creerEcranDisponible(nom);
    auto* nav = navigateurDe(this);
    // Without a navigator nobody would take the new screen, so it is deleted here; deleting a null
    // pointer, when the screen could not be created, does nothing.
    if (!ecran || !nav) {
        journal(QStringLiteral("⚠️ Écran indisponible : ") + nom);
        delete ecran;
        return;
    }
    // For screens that may change the products. The reload is registered before the push and runs
    // only if this screen still exists and is on show.
    if (rechargerAuRetour) {
        QPointer<ProduitsScreen> moi(this);
        apresFermeture(ecran, this, [moi] {
            if (moi && ecranToujoursAffiche(moi)) moi->_loadInitialData(true);
        });
    }
    nav->push(ecran);
}

void ProduitsScreen::montrerMenuLigne(const QPoint& global, int ligne)
{
    QMenu m(this);
    m.setObjectName(QStringLiteral("menuLigne"));
    for (const auto& a : _modele->actions(ligne)) {
        QAction* act = m.addAction(icone(a.icone, a.couleur), a.libelle);
        act->setObjectName(a.nom);
        connect(act, &QAction::triggered, this, [this, ligne, nom = a.nom] { agir(ligne, nom); });
    }
    // exec returns once the menu is closed, which is why the menu can live on the stack and its
    // actions can capture plain values.
    m.exec(global);
}

// The icons, cards, row buttons and context menu all end here, so the check of rights is written
// once. A row out of range gives an empty map and nothing happens.
void ProduitsScreen::agir(int ligne, const QString& action)
{
    const QVariantMap row = _modele->ligne(ligne);
    if (row.isEmpty()) return;
    bool permis = false;
    // The action must be among those the model offers this role on this row, whatever asked for
    // it. An action name added to the model also needs its branch below.
    for (const auto& a : _modele->actions(ligne)) permis = permis || a.nom == action;
    if (!permis) return;
    if (action == QLatin1String("modifier"))
        ouvrirModification(row);
    else if (action == QLatin1String("supprimer"))
        _confirmerSuppressionProduit(row);
    else if (action == QLatin1String("inventorier"))
        _afficherMouvementsStock(row);
    else if (action == QLatin1String("etiquette"))
        _genererEtiquette(row);
}

// Receives the keys set in the constructor, and ignores any other. The screens opened here are
// pushed on top of this one, unlike the product forms, which replace it.
void ProduitsScreen::entreeMenu(const QString& valeur)
{
    if (valeur == QLatin1String("Inventaire")) {
        if (auto* nav = navigateurDe(this)) nav->push(new InventaireScreen);
    } else if (valeur == QLatin1String("StockLots")) {
        if (auto* nav = navigateurDe(this)) nav->push(new StockLotsScreen);
    } else if (valeur == QLatin1String("ImporterExcel"))
        ouvrirNomme(QStringLiteral("ImportProduitsScreen"), true);
    else if (valeur == QLatin1String("Importer") || valeur == QLatin1String("Exporter")) {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(valeur == QLatin1String("Importer") ? 1 : 0));
    } else if (valeur == QLatin1String("Unite")) {
        if (auto* nav = navigateurDe(this)) nav->push(new GestionUniteMesureScreen);
    } else if (valeur == QLatin1String("comment_ca_marche"))
        afficherCommentCaMarche(this, _construireFiche());
    else if (valeur == QLatin1String("Rapport Stock"))
        _generateReport();
    else if (valeur == QLatin1String("Copier"))
        _showCopyProductsDialog();
    else if (valeur == QLatin1String("Actualiser Categorie"))
        updateCategoriesReferences();
}

// ---- Deletion -------------------------------------------------------------------------------

QCoro::Task<> ProduitsScreen::_confirmerSuppressionProduit(QVariantMap row)
{
    // The first of two questions. The row was received by value, so its id and barcode are still
    // there after the wait, whatever the list has become.
    QPointer<ProduitsScreen> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmation"), QStringLiteral("Voulez-vous vraiment supprimer ce produit ?"),
                                        QStringLiteral("Annuler"), QStringLiteral("Supprimer"), QStringLiteral("confirmationSuppression"));
    if (!moi || !oui) co_return;
    co_await _supprimerProduit(row.value(QStringLiteral("id")).toLongLong(), psTexte(row.value(QStringLiteral("barcode"))));
}

namespace {
// The consequences dialog; true only for "Supprimer".
QCoro::Task<bool> psDemanderConsequences(QWidget* ecran, QVariantMap faits)
{
    const QString nom = psTexte(faits.value(QStringLiteral("produit")));
    const double stock = StockService::_toDouble(faits.value(QStringLiteral("qte")));
    // The same test as in supprimerLocalement: a service has no stock movement, so nothing is said
    // of its stock.
    const bool article = psTexte(faits.value(QStringLiteral("nature"))) != QLatin1String("Service");
    auto* d = new QDialog(ecran);
    QVBoxLayout* lc = nullptr;
    auto* l = dialogueDefilant(d, QStringLiteral("consequencesSuppression"), QStringLiteral("Supprimer ce produit ?"), &lc);
    QWidget* contenu = lc->parentWidget();
    d->setMinimumWidth(420);
    QStringList points;
    if (article) {
        if (stock > 0) {
            // A whole quantity is written without decimals, others with two: 12 gives "12" and
            // 12.5 gives "12.50".
            const QString q = nombres::aDesDecimales(stock) ? QString::number(stock, 'f', 2) : QString::number(qint64(stock));
            points << QStringLiteral("• Son stock actuel de ") + q +
                          QStringLiteral(" sera SORTI du stock par un mouvement tracé « Suppression du produit » (la valeur de votre inventaire baisse d'autant).");
        } else if (stock < 0) {
            points << QStringLiteral("• Son stock est négatif (") + QString::number(stock, 'f', 2) +
                          QStringLiteral(") : un mouvement de régularisation le ramènera à 0.");
        } else {
            points << QStringLiteral("• Son stock est à 0 : aucune sortie ne sera enregistrée.");
        }
    }
    points << QStringLiteral("• Le produit disparaît des listes et de la caisse, mais son historique reste consultable (") +
                  QString::number(faits.value(QStringLiteral("nb_ventes")).toLongLong()) + QStringLiteral(" vente(s), ") +
                  QString::number(faits.value(QStringLiteral("nb_mouvements")).toLongLong()) + QStringLiteral(" mouvement(s)).")
           << QStringLiteral("• Son code-barres reste réservé : en créant un produit avec le même code, l'application proposera de RESTAURER "
                             "celui-ci au lieu d'en créer un nouveau.")
           << QStringLiteral("• L'opération est réversible : un administrateur peut restaurer la fiche.");
    auto* nomL = new QLabel(QStringLiteral("« ") + nom + QStringLiteral(" »"), contenu);
    nomL->setObjectName(QStringLiteral("nomProduit"));
    nomL->setStyleSheet(QStringLiteral("font-weight:bold;"));
    nomL->setWordWrap(true);
    lc->addWidget(nomL);
    auto* cons = new QLabel(QStringLiteral("Conséquences :"), contenu);
    cons->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lc->addWidget(cons);
    for (int i = 0; i < points.size(); ++i) {
        auto* p = new QLabel(points[i], contenu);
        p->setObjectName(QStringLiteral("consequence%1").arg(i));
        p->setWordWrap(true);
        lc->addWidget(p);
    }
    auto* rien = new QLabel(QStringLiteral("Rien n'est effacé physiquement."), contenu);
    rien->setStyleSheet(QStringLiteral("font-style:italic;font-size:11px;"));
    lc->addWidget(rien);
    lc->addStretch();
    auto* boutons = new QHBoxLayout;
    auto* non = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* oui = bouton(QStringLiteral("Supprimer"), d, QStringLiteral("supprimer"));
    oui->setStyleSheet(QStringLiteral("QPushButton{background:#C62828;color:white;padding:6px 14px;}"));
    boutons->addStretch();
    boutons->addWidget(non);
    boutons->addWidget(oui);
    l->addLayout(boutons);
    QObject::connect(non, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, d, &QDialog::accept);
    d->resize(480, 420);
    // Closing the dialog by Escape or its frame counts as a refusal, since only the "Supprimer"
    // button accepts it.
    co_return co_await executerPuisDetruire(d) == QDialog::Accepted;
}
}

QCoro::Task<> ProduitsScreen::_supprimerProduit(qint64 id, QString barcode)
{
    // Refuses a second deletion while one is reading its facts or writing.
    if (_isBusy) co_return;
    QPointer<ProduitsScreen> moi(this);
    auto& p = PreferencesService::instance().init();
    // The role is read again from the preferences rather than from _role, which dates from the
    // opening of the screen.
    if (p.texte(QStringLiteral("role")) != QLatin1String("Admin")) {
        message(QStringLiteral("Seul un administrateur peut supprimer"));
        co_return;
    }
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    // Put in canonical form once, here, because the local queries compare it as it is with the
    // stored barcodes.
    const QString bc = StockService::bcStr(barcode);
    _isBusy = true;
    emit etatChange();
    QVariantMap faits;
    try {
        // Both sources fill the same keys, so what follows does not need to know which one
        // answered.
        if (enLigne()) {
            const QJsonObject r = co_await _callApi(QStringLiteral("infos_suppression"), champs("id", QString::number(id), "idm", idm, "id_suc", idSuc));
            if (!moi) co_return;
            faits = r.value(QStringLiteral("infos")).toObject().toVariantMap();
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            faits = produits_donnees::faitsSuppression(id, bc, idm, idSuc);
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _isBusy = false;
        emit etatChange();
        message(QStringLiteral("Impossible de préparer la suppression : ") + texteEchec(e, QStringLiteral("Le produit n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    }
    // Released while the user reads the dialog, which can stay open a long time; the flag is
    // therefore tested again after the answer, in case another deletion began meanwhile.
    _isBusy = false;
    emit etatChange();
    if (!ecranToujoursAffiche(this)) co_return;
    const QString nom = psTexte(faits.value(QStringLiteral("produit")));
    const QVariant panier = faits.value(QStringLiteral("en_panier"));
    // An open cart blocks the deletion before the second question. The server may send the flag as
    // a boolean, a number or a text, and each form is accepted.
    if (panier.toBool() || panier.toString() == QLatin1String("1") || panier.toString() == QLatin1String("true")) {
        afficherResultat(this, QStringLiteral("Suppression impossible"),
                         QStringLiteral("« ") + nom +
                             QStringLiteral(" » est encore dans un panier ouvert (vente en cours). Terminez ou videz ce panier avant de supprimer le produit."));
        co_return;
    }
    const bool oui = co_await psDemanderConsequences(this, faits);
    if (!moi || !oui) co_return;
    if (_isBusy) co_return;
    _isBusy = true;
    emit etatChange();
    try {
        if (enLigne()) {
            // The server goes first: if it refuses or cannot be reached, the exception skips the
            // local write and the product stays live on the device.
            co_await _callApi(QStringLiteral("delete_produit"),
                              champs("id", QString::number(id), "idm", idm, "id_suc", idSuc, "user", p.texte(QStringLiteral("nom"))));
            if (!moi) co_return;
            // The local copy takes the deletion the server now holds, so no upload sends its old
            // state back.
            if (bdd().estOuverte()) produits_donnees::supprimeEnLigne(bc, idm, idSuc);
        } else {
            produits_donnees::supprimerLocalement(id, bc, faits, idm, idSuc, p.texte(QStringLiteral("nom")), p.texte(QStringLiteral("email")));
        }
        // This and the reload catch their own errors, so a failed refresh does not announce as
        // failed a deletion that is already written.
        co_await _getProductCount();
        if (!moi) co_return;
        co_await refreshData();
        if (!moi) co_return;
        message(QStringLiteral("Produit supprimé (stock sorti, historique conservé)"), BarreMessage::vert());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("Le produit n'a pas été supprimé.")), BarreMessage::rouge());
    }
    // Reached after success and failure alike; left true, it would block every later deletion on
    // this screen.
    _isBusy = false;
    emit etatChange();
}
}
