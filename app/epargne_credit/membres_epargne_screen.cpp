/*
 * Shows the members of a savings branch as a paged, searchable list and runs the actions on them:
 * add, edit, delete, photo, and exchanges with the server. Rows come from lirePage, are kept in
 * _membres, and reach the view as cards through montrer; afficher then derives the title, the
 * empty text, the buttons and the page bar from the current state. A change to one member is
 * written to the local table first, then posted, and the page is loaded again through
 * refreshMembres. _isLoading blocks the list during long work, while _chargementsEnCours,
 * _pageSuivanteEnCours and _publicationEnCours keep loads and posts from overlapping. The
 * coroutines hold a QPointer to the screen and test it after a wait, because the user may have
 * closed it meanwhile.
 */
#include "epargne_credit/membres_epargne_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/logo.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "epargne_credit/feuille_membre.h"
#include "epargne_credit/membres_echanges.h"
#include "epargne_credit/operations_screen_state.h"
#include "epargne_credit/photos_echanges.h"
#include "epargne_credit/photos_membres.h"
#include "epargne_credit/rapports_epargne.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
const QString tableMembres = QStringLiteral("membres_epargne");

// An empty preference gives the fallback. Reads and inserts here both use "no" as the fallback for
// idm and idsuc, so rows saved without these preferences are found again by the same queries.
QString prefMembre(const char* cle, const QString& sinon)
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? sinon : v;
}
}

// Builds the widgets first and loads last, because loading calls afficher and montrer, which use
// the list, the model, the labels and the page bar. Several connections look their button or
// action up by object name, so the names in the tables below must match those in the findChild
// calls.
MembresEpargneScreen::MembresEpargneScreen(QWidget* parent) : EcranModule(QStringLiteral("MembresEpargneScreen"), QStringLiteral("Membres"), parent)
{
    // The bar: the title with the count under it, or the search field while searching.
    titre()->setTextFormat(Qt::RichText);
    _recherche = new QLineEdit(titre()->parentWidget());
    _recherche->setObjectName(QStringLiteral("rechercheMembres"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un membre"));
    _recherche->setStyleSheet(QStringLiteral("QLineEdit{background:white;color:black;border-radius:4px;padding:4px;}"));
    _recherche->hide();
    // Placed right after the title in the same layout: _toggleSearch hides one and shows the
    // other, so the field takes the title's place.
    if (auto* l = qobject_cast<QBoxLayout*>(titre()->parentWidget()->layout())) l->insertWidget(l->indexOf(titre()) + 1, _recherche, 1);
    // Text changed while the search is closed is ignored. _toggleSearch relies on this when it
    // clears the field after lowering _isSearching.
    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& texte) {
        if (_isSearching) searchMembres(texte);
    });
    _boutonRecherche = new QToolButton(this);
    _boutonRecherche->setObjectName(QStringLiteral("basculerRecherche"));
    _boutonRecherche->setAccessibleName(QStringLiteral("Rechercher"));
    _boutonRecherche->setAutoRaise(true);
    poserIcone(_boutonRecherche, QStringLiteral("search"), Qt::white);
    connect(_boutonRecherche, &QToolButton::clicked, this, &MembresEpargneScreen::_toggleSearch);
    ajouterAction(_boutonRecherche);
    ajouterAction(new Logo(32, this));
    auto* menuBtn = new QToolButton(this);
    menuBtn->setObjectName(QStringLiteral("menuMembres"));
    menuBtn->setAccessibleName(QStringLiteral("Menu"));
    menuBtn->setAutoRaise(true);
    poserIcone(menuBtn, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menuBtn);
    _menu = new QMenu(menuBtn);
    const QList<std::tuple<const char*, const char*, const char*>> entrees{
        {"importerPhotos", "Importer les photos des membres", "photo_library"},
        {"exporterPhotos", "Exporter les photos de membres", "cloud_upload"},
        {"importerMembres", "Importer les membres", "download"},
        {"exporterMembres", "Exporter les membres", "upload"}};
    for (const auto& [nom, libelle, ic] : entrees) {
        QAction* a = _menu->addAction(icone(QString::fromLatin1(ic)), QString::fromUtf8(libelle));
        a->setObjectName(QString::fromLatin1(nom));
    }
    // The action is found by the name set in the loop above; a name changed in one place only
    // would leave the entry without effect.
    connect(_menu->findChild<QAction*>(QStringLiteral("importerMembres")), &QAction::triggered, this, [this] { recevoirMembresEpargne(); });
    connect(_menu->findChild<QAction*>(QStringLiteral("importerPhotos")), &QAction::triggered, this, [this] { importImagesFromServer(); });
    connect(_menu->findChild<QAction*>(QStringLiteral("exporterPhotos")), &QAction::triggered, this, [this] { exportImagesToServer(); });
    connect(_menu->findChild<QAction*>(QStringLiteral("exporterMembres")), &QAction::triggered, this, [this] { envoiMembresEpargne(); });
    menuBtn->setMenu(_menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(menuBtn);

    // The body: the list, its empty text, "Charger plus", the row actions and the page bar.
    auto* colonne = new QWidget(this);
    auto* v = new QVBoxLayout(colonne);
    v->setContentsMargins(12, 12, 12, 12);
    // A search may list thousands of members: the view draws the cards in sight from plain rows,
    // and a keystroke refills the model, never a widget per member.
    _modele = new ModeleMembres(this);
    _liste = new QListView(colonne);
    _liste->setObjectName(QStringLiteral("listeMembres"));
    _liste->setAccessibleName(QStringLiteral("Membres"));
    _liste->setModel(_modele);
    // The click handler below also uses this size to tell the avatar from the rest of the card.
    _liste->setIconSize(QSize(ModeleMembres::tailleAvatar, ModeleMembres::tailleAvatar));
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _liste->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every card has the same avatar and three lines: one height, measured once, not per card.
    _liste->setUniformItemSizes(true);
    _liste->setSpacing(2);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(_liste, 1);
    _vide = new QLabel(htmlIcone(QStringLiteral("people"), 48) + QStringLiteral("<br>Aucun membre trouvé"), colonne);
    _vide->setObjectName(QStringLiteral("aucunMembre"));
    _vide->setAlignment(Qt::AlignCenter);
    v->addWidget(_vide, 1);
    _chargerPlus = new QPushButton(QStringLiteral("Charger plus"), colonne);
    _chargerPlus->setObjectName(QStringLiteral("chargerPlus"));
    connect(_chargerPlus, &QPushButton::clicked, this, [this] { _loadNextPage(); });
    v->addWidget(_chargerPlus, 0, Qt::AlignHCenter);
    // The row's actions, for the selected card (also in its context menu).
    auto* actions = new QHBoxLayout;
    const QList<std::tuple<const char*, const char*, const char*>> boutons{
        {"modifierMembre", "Modifier", "edit"}, {"supprimerMembre", "Supprimer", "delete"}, {"photoMembre", "Photo", "photo"}};
    for (const auto& [nom, libelle, ic] : boutons) {
        auto* b = new QPushButton(QString::fromUtf8(libelle), colonne);
        b->setObjectName(QString::fromLatin1(nom));
        poserIcone(b, QString::fromLatin1(ic), QString::fromLatin1(nom) == QLatin1String("supprimerMembre") ? QColor(0xE5, 0x39, 0x35) : QColor());
        actions->addWidget(b);
    }
    actions->addStretch(1);
    v->addLayout(actions);
    _pages = new QWidget(colonne);
    _pages->setObjectName(QStringLiteral("barrePages"));
    _lignePages = new QHBoxLayout(_pages);
    _lignePages->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_pages, 0, Qt::AlignHCenter);
    corps()->addWidget(new ListeResponsive(colonne, this), 1);

    // Wraps an action so that it runs on the member selected at the moment of the click, not at
    // the time of connecting. With no selection the user is told to choose one and the action is
    // not called.
    const auto surChoisi = [this](auto action) {
        return [this, action] {
            const QVariantMap m = membreChoisi();
            // The comma with void() gives this return the same type as the lambda's other way out,
            // which returns nothing.
            if (m.isEmpty()) return BarreMessage::afficher(this, QStringLiteral("Choisissez un membre dans la liste."), BarreMessage::orange()), void();
            action(m);
        };
    };
    const auto modifier = [this](const QVariantMap& m) { showEditBottomSheet(m); };
    const auto supprimer = [this](const QVariantMap& m) { deleteMember(m); };
    const auto photo = [this](const QVariantMap& m) { _showPhotoModal(m); };
    connect(findChild<QPushButton*>(QStringLiteral("modifierMembre")), &QPushButton::clicked, this, surChoisi(modifier));
    connect(findChild<QPushButton*>(QStringLiteral("supprimerMembre")), &QPushButton::clicked, this, surChoisi(supprimer));
    connect(findChild<QPushButton*>(QStringLiteral("photoMembre")), &QPushButton::clicked, this, surChoisi(photo));
    connect(_liste, &QListView::customContextMenuRequested, this, [this, modifier, supprimer, photo](const QPoint& p) {
        const QModelIndex i = _liste->indexAt(p);
        if (!i.isValid()) return;
        // The row is copied before the menu opens. exec runs an event loop in which the model may
        // be refilled, and the three actions must still act on the member that was clicked.
        const QVariantMap m = _modele->carte(i.row()).versLigne();
        QMenu menu(this);
        connect(menu.addAction(icone(QStringLiteral("edit")), QStringLiteral("Modifier")), &QAction::triggered, this, [m, modifier] { modifier(m); });
        connect(menu.addAction(icone(QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35)), QStringLiteral("Supprimer")), &QAction::triggered, this,
                [m, supprimer] { supprimer(m); });
        connect(menu.addAction(icone(QStringLiteral("photo")), QStringLiteral("Photo")), &QAction::triggered, this, [m, photo] { photo(m); });
        menu.exec(_liste->viewport()->mapToGlobal(p));
    });
    connect(_liste, &QListView::clicked, this, [this](const QModelIndex& i) {
        // A tap on the avatar opens the photo; elsewhere on the card, the member's operations.
        const QRect zone = _liste->visualRect(i);
        // The clicked signal carries only the index, so the position is taken from the cursor and
        // brought into the viewport's coordinates, the ones visualRect uses.
        const QPoint p = _liste->viewport()->mapFromGlobal(QCursor::pos());
        const QVariantMap m = _modele->carte(i.row()).versLigne();
        // The avatar's zone is the icon width plus 8 pixels, counted from the card's left edge. A
        // cursor that has already left the card opens the operations.
        if (zone.contains(p) && p.x() - zone.left() < _liste->iconSize().width() + 8) _showPhotoModal(m);
        else _buildMemberCard(m);
    });
    // The page itself on the next turn, as suivreDefilement does: the bar also moves inside the
    // list's own layout, which a screen reader's question runs.
    connect(_liste->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valeur) {
        // Only the user's scrolling asks for more: refilling the list moves the bar too.
        if (!_remplissage && valeur == _liste->verticalScrollBar()->maximum() && valeur > 0 && _currentPage < _totalPages)
            QTimer::singleShot(0, this, [this] { _loadNextPage(); });
    });

    // Belongs to no layout: it floats over the list, and resizeEvent gives it its place.
    _ajouter = new QPushButton(this);
    _ajouter->setObjectName(QStringLiteral("ajouterMembre"));
    _ajouter->setAccessibleName(QStringLiteral("Ajouter un membre"));
    _ajouter->setToolTip(QStringLiteral("Ajouter un membre"));
    poserIcone(_ajouter, QStringLiteral("person_add"), Qt::white);
    _ajouter->setIconSize(QSize(26, 26));
    _ajouter->setFixedSize(56, 56);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;border-radius:28px;}"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { showAddBottomSheet(); });
    retourAccueilEpargne(this);

    // The order matters: the image_name column has to exist before rows are read, and the first
    // afficher puts the empty state in place before the load starts. refreshMembres runs on its
    // own from here; the constructor does not wait for it.
    checkAndCreateTable();
    _imagesDirectory = photos_membres::dossier();
    _loadSuccursales();
    afficher();
    refreshMembres();
}

// Keeps the add button 20 pixels from the right edge and 70 from the bottom. In a screen of 800 by
// 600 the 56-pixel button goes to x = 724 and y = 474. raise keeps it above the list.
void MembresEpargneScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 70);
    _ajouter->raise();
}

// This is a setting, not the state of the network: only the exact text "oui" makes lirePage ask
// the server and publier post changes.
bool MembresEpargneScreen::enLigne() const { return prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui"); }

// A failure is only logged, so the screen still opens.
void MembresEpargneScreen::checkAndCreateTable()
{
    try {
        membres_echanges::assurerColonneImage();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur création/MAJ table: ") + QString::fromUtf8(e.what()));
    }
}

// When the query fails the list of branches keeps its former content, and the default branch is
// still worked out from it.
void MembresEpargneScreen::_loadSuccursales()
{
    try {
        _succursales = DatabaseService::instance().rawQuery(QStringLiteral("SELECT * FROM succursal WHERE idm = ?"), {prefs().texte(QStringLiteral("idm"))});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement succursales: ") + QString::fromUtf8(e.what()));
    }
    _setDefaultSuccursale();
}

// Clears both fields first, so a preference that is empty or matches no known branch leaves no
// selection rather than the former one.
void MembresEpargneScreen::_setDefaultSuccursale()
{
    _selectedIdSuc.clear();
    _selectedNomSuccursal.clear();
    const QString idsuc = prefs().texte(QStringLiteral("idsuc"));
    for (const auto& s : _succursales)
        if (texteOuVide(s.value(QStringLiteral("id_suc"))) == idsuc && !idsuc.isEmpty()) {
            _selectedIdSuc = idsuc;
            _selectedNomSuccursal = texteOuVide(s.value(QStringLiteral("nom_succursal")));
        }
}

// Reads one page, numbered from 1: with 20 rows a page, page 3 starts at offset 40. The total is
// written only when the caller passes a pointer. Errors are thrown to the caller, which logs them
// and keeps what is shown.
QCoro::Task<Lignes> MembresEpargneScreen::lirePage(int page, int* total)
{
    const QString idm = prefMembre("idm", QStringLiteral("no")), idsuc = prefMembre("idsuc", QStringLiteral("no"));
    if (enLigne()) {
        const QVariantMap r = co_await apiEpargnePost(champsDe("action", QStringLiteral("get_membres"), "idm", idm, "id_suc", idsuc, "limit",
                                                              QString::number(taillePage), "offset", QString::number((page - 1) * taillePage)),
                                                      25);
        if (total) *total = int(_apiNum(r.value(QStringLiteral("total"))));
        co_return OperationsScreenState::_apiListe(r.value(QStringLiteral("data")));
    }
    auto& db = DatabaseService::instance();
    if (total)
        *total = db.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0'"), {idm, idsuc}).toInt();
    // The newest rows come first. The fixed order by id is what lets OFFSET cut the list into
    // pages that follow each other.
    co_return db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY id DESC LIMIT ? OFFSET ?"),
                          {idm, idsuc, taillePage, (page - 1) * taillePage});
}

// Loads the current page again and puts it in place of the rows shown. It can be called at any
// time, even during a load, and it emits membresAffiches once the last pass is over.
QCoro::Task<> MembresEpargneScreen::refreshMembres()
{
    // Every change to the members ends in a page load: the search reads the table again after it,
    // and the photos are drawn again from their files.
    _index.oublier();
    _modele->oublierPhotos();
    // A load asked while one runs is run once more after it, so the last change always shows.
    if (_chargementsEnCours > 0) {
        // The flag is a yes or no, not a count: three requests during one load cause a single
        // extra pass. The caller that set it returns at once, before that pass has run.
        _rechargerApres = true;
        co_return;
    }
    QPointer<MembresEpargneScreen> moi(this);
    ++_chargementsEnCours;
    do {
        // Lowered before the read, so that a request arriving during the wait raises it again and
        // is not lost.
        _rechargerApres = false;
        _isLoading = true;
        afficher();
        _secteur = prefs().texte(QStringLiteral("secteur"));
        try {
            int total = 0;
            const Lignes page = co_await lirePage(_currentPage, &total);
            // The screen may have been destroyed during the wait; from here on no member may be
            // touched unless this test passes.
            if (!moi) co_return;
            _totalMembres = total;
            // Rounded up, and at least 1: with 20 rows a page, 45 members make 3 pages, and an
            // empty table still has page 1.
            _totalPages = std::max(1, int(std::ceil(double(total) / taillePage)));
            // _membres holds the paged rows apart from the model, so that closing a search can
            // show them again without a read.
            _membres = page;
            montrer(CarteMembre::depuisLignes(page));
        } catch (const std::exception& e) {
            // The previous rows and totals stay on screen when a load fails.
            journal(QStringLiteral("Erreur refresh: ") + QString::fromUtf8(e.what()));
        }
        if (!moi) co_return;
    } while (_rechargerApres);
    --_chargementsEnCours;
    _isLoading = false;
    afficher();
    emit membresAffiches();
}

// Adds the next page below the rows already shown, for the button as well as for scrolling to the
// end. It also steps aside while refreshMembres runs, since that load replaces the rows it would
// append to.
QCoro::Task<> MembresEpargneScreen::_loadNextPage()
{
    // A page is appended once: a second trigger while it loads does nothing.
    if (_currentPage >= _totalPages || _pageSuivanteEnCours || _chargementsEnCours > 0) co_return;
    QPointer<MembresEpargneScreen> moi(this);
    _pageSuivanteEnCours = true;
    _isLoading = true;
    afficher();
    try {
        // No total is asked for: the number of pages stays as the last refresh counted it.
        const Lignes page = co_await lirePage(_currentPage + 1, nullptr);
        if (!moi) co_return;
        // Moved on only once the page has arrived, so after a failure the next try asks for the
        // same page.
        ++_currentPage;
        _membres += page;
        // Appended to what is shown: the pages' rows, or the search's result.
        _remplissage = true;
        _modele->ajouter(CarteMembre::depuisLignes(page));
        // Lowered as soon as the rows are in, so the user's next scroll counts again.
        _remplissage = false;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement page: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _pageSuivanteEnCours = false;
    _isLoading = false;
    afficher();
    emit membresAffiches();
}

// Shows the members matching the text, or the paged rows again when it is empty. It contains no
// wait, so it has finished when the call returns and keystrokes are handled in order.
QCoro::Task<> MembresEpargneScreen::searchMembres(QString texte)
{
    if (texte.isEmpty()) {
        montrer(CarteMembre::depuisLignes(_membres));
        afficher();
        co_return;
    }
    try {
        // The branch's live members are read at the first keystroke, then each keystroke only
        // filters them in memory.
        if (!_index.estLu()) _index.lire(prefMembre("idm", QStringLiteral("no")), prefMembre("idsuc", QStringLiteral("no")));
        // The result goes to the model only; _membres keeps the pages for when the search closes.
        montrer(_index.chercher(texte));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur recherche: ") + QString::fromUtf8(e.what()));
    }
    afficher();
}

// The flag is turned first, since everything after it depends on the new state, including the
// textChanged handler.
void MembresEpargneScreen::_toggleSearch()
{
    _isSearching = !_isSearching;
    titre()->setVisible(!_isSearching);
    _recherche->setVisible(_isSearching);
    poserIcone(_boutonRecherche, _isSearching ? QStringLiteral("close") : QStringLiteral("search"), Qt::white);
    if (_isSearching) {
        _recherche->setFocus();
        return;
    }
    // With the flag down, this clear starts no search through the signal; the next line therefore
    // asks for the paged rows itself.
    _recherche->clear();
    searchMembres(QString());
    // Closing the search frees its copy of the branch's members.
    _index.oublier();
}

// The page numbers to show: up to two on each side of the current one. Page 5 of 10 gives 3 to 7,
// page 1 gives 1 to 3, and page 10 gives 8 to 10. A single page needs no bar, so the list is
// empty.
QList<int> MembresEpargneScreen::pagesAffichees(int courante, int total)
{
    if (total <= 1) return {};
    const int premiere = std::clamp(courante - 2, 1, total);
    // Using the first page as lower bound keeps the range valid when the current page is past the
    // end: page 12 of 5 gives 5 for both ends, so only page 5 is shown.
    const int derniere = std::clamp(courante + 2, premiere, total);
    QList<int> l;
    for (int p = premiere; p <= derniere; ++p) l << p;
    return l;
}

// Replaces the cards while keeping the user's place. The selection is restored by row number, not
// by member, so after a deletion or a new sort it may rest on a neighbour; a row beyond the new
// end is dropped.
void MembresEpargneScreen::montrer(QList<CarteMembre> cartes)
{
    const int ligne = _liste->currentIndex().row();
    const int position = _liste->verticalScrollBar()->value();
    // Raised during the whole refill: the scroll bar moves when the rows change and when its
    // position is restored, and its handler would take this for the user reaching the end and load
    // another page.
    _remplissage = true;
    _modele->remplacer(std::move(cartes));
    if (ligne >= 0 && ligne < _modele->rowCount()) _liste->setCurrentIndex(_modele->index(ligne));
    if (position > 0) {
        // The bar's range follows the new rows only once they are laid out.
        _liste->doItemsLayout();
        // The bar limits the value to its range, so a shorter list ends up at its last rows.
        _liste->verticalScrollBar()->setValue(position);
    }
    _remplissage = false;
}

// The rows in the order shown, whether they come from the pages or from a search.
Lignes MembresEpargneScreen::cartesAffichees() const
{
    Lignes l;
    l.reserve(_modele->rowCount());
    for (const auto& c : _modele->cartes()) l.append(c.versLigne());
    return l;
}

// Brings the widgets in line with the state and reads no data, so it can be called after any
// change of _isLoading, the model or the page numbers.
void MembresEpargneScreen::afficher()
{
    titre()->setText(QStringLiteral("Membres<br><span style='font-size:12px;font-weight:normal;color:#CFD8DC;'>%1 enregistrés</span>").arg(_totalMembres));
    // While a load runs an empty model is not yet "no member": the empty text waits for the end.
    const bool vide = _modele->rowCount() == 0 && !_isLoading;
    _vide->setVisible(vide);
    _liste->setVisible(!vide);
    // The busy list cannot be touched.
    _liste->setEnabled(!_isLoading);
    _chargerPlus->setVisible(!vide && _currentPage < _totalPages);
    _chargerPlus->setEnabled(!_isLoading);
    _chargerPlus->setText(_isLoading ? QStringLiteral("Chargement...") : QStringLiteral("Charger plus"));
    afficherPages();
}

// Rebuilds the page bar from nothing at each call. It stays hidden when there is only one page.
void MembresEpargneScreen::afficherPages()
{
    // takeAt hands the layout item over, so it is deleted here; the button it held belongs to
    // _pages and is freed later, since this code may be running from its own click.
    while (QLayoutItem* i = _lignePages->takeAt(0)) {
        if (i->widget()) i->widget()->deleteLater();
        delete i;
    }
    // The old buttons go at once from sight (one may be the button being pressed: freed later).
    for (auto* b : _pages->findChildren<QPushButton*>()) b->hide();
    const QList<int> pages = pagesAffichees(_currentPage, _totalPages);
    _pages->setVisible(!pages.isEmpty());
    if (pages.isEmpty()) return;
    // Makes one button of the bar. An arrow has an icon and no text, so its accessible name is
    // chosen from the object name; a number button is read as "Page" and its number.
    const auto bouton = [this](const QString& nom, const QString& texte, const QString& ic, int page, bool courante) {
        auto* b = new QPushButton(texte, _pages);
        b->setObjectName(nom);
        b->setAccessibleName(ic.isEmpty() ? QStringLiteral("Page ") + texte : nom == QLatin1String("pagePrecedente") ? QStringLiteral("Page précédente")
                                                                                                                     : QStringLiteral("Page suivante"));
        if (!ic.isEmpty()) poserIcone(b, ic);
        b->setFixedSize(36, 36);
        b->setStyleSheet(courante ? QStringLiteral("QPushButton{background:#0D47A1;color:white;border-radius:18px;font-weight:bold;}")
                                  : QStringLiteral("QPushButton{border:1px solid #90A4AE;border-radius:18px;}"));
        connect(b, &QPushButton::clicked, this, [this, page] {
            if (_isLoading) return;
            // Jumping to a page replaces the rows with that page alone, whereas _loadNextPage adds
            // to them.
            _currentPage = page;
            refreshMembres();
        });
        _lignePages->addWidget(b);
        b->show();
    };
    if (_currentPage > 1) bouton(QStringLiteral("pagePrecedente"), QString(), QStringLiteral("chevron_left"), _currentPage - 1, false);
    for (int p : pages) bouton(QStringLiteral("page_%1").arg(p), QString::number(p), QString(), p, p == _currentPage);
    if (_currentPage < _totalPages) bouton(QStringLiteral("pageSuivante"), QString(), QStringLiteral("chevron_right"), _currentPage + 1, false);
}

// An empty map means that nothing is selected; surChoisi tests for it.
QVariantMap MembresEpargneScreen::membreChoisi() const
{
    const QModelIndex i = _liste->currentIndex();
    return i.isValid() ? _modele->carte(i.row()).versLigne() : QVariantMap();
}

// Gathers what the operations screen is opened with. The branch is the member's own, not the one
// in the preferences, and its name stays empty when it is not among the loaded branches.
QVariantMap MembresEpargneScreen::argumentsOperations(const QVariantMap& m) const
{
    const QString suc = texteOuVide(m.value(QStringLiteral("id_suc")));
    QString nomSuc;
    for (const auto& s : _succursales)
        if (texteOuVide(s.value(QStringLiteral("id_suc"))) == suc) nomSuc = texteOuVide(s.value(QStringLiteral("nom_succursal")));
    return {{"membreIu", texteOuVide(m.value(QStringLiteral("iu")))},
            {"membreTelephone", texteOuVide(m.value(QStringLiteral("telephone")))},
            {"membreNomComplet", CarteMembre::depuisLigne(m).titre()},
            {"membreType", texteOuVide(m.value(QStringLiteral("type_membre")))},
            {"secteurCompte", _secteur},
            {"membreIdSuc", suc},
            {"membreSuccursale", nomSuc}};
}

// Opens the operations of the member that was clicked. Without a navigator around the screen,
// nothing happens.
void MembresEpargneScreen::_buildMemberCard(const QVariantMap& membre)
{
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("OperationsScreen"), argumentsOperations(membre)));
}

// Finds the id of the member's row in the local table, which the updates below need. Offline the
// card comes from that table and its id is used directly. Online this call can insert a row, so it
// is not a plain lookup.
qint64 MembresEpargneScreen::idLocal(const QVariantMap& m)
{
    auto& db = DatabaseService::instance();
    if (!enLigne()) return m.value(QStringLiteral("id")).toLongLong();
    // The server's cards carry the server's row numbers: the local row is the one of the same
    // key, merchant and branch, copied from the card when the device lacks it.
    const QVariantList cle{texteOuVide(m.value(QStringLiteral("iu"))), texteOuVide(m.value(QStringLiteral("idm"))), texteOuVide(m.value(QStringLiteral("id_suc")))};
    // A card without a key cannot be matched to a local row; 0 is returned and nothing is
    // inserted.
    if (cle[0].toString().isEmpty()) return 0;
    const Lignes l = db.rawQuery(QStringLiteral("SELECT id FROM membres_epargne WHERE iu = ? AND idm = ? AND id_suc = ? ORDER BY id LIMIT 1"), cle);
    if (!l.isEmpty()) return l.first().value(QStringLiteral("id")).toLongLong();
    QVariantMap copie = m;
    // The server's number may already belong to another member in the local table, so the copy
    // gets a number of its own.
    copie.remove(QStringLiteral("id"));
    return db.insert(tableMembres, copie);
}

// Queues the member's key and, unless a post is already running, sends the queue one by one. If A
// is being posted while A changes again and B changes twice, A and then B are posted once more
// each. Only the key is kept: envoyer reads the row from the table at the moment of sending, so
// the local write must come first.
QCoro::Task<> MembresEpargneScreen::publier(QVariantMap membre)
{
    if (!enLigne()) co_return;
    // One post at a time: a member changed twice quickly is posted in order. Members changed
    // meanwhile wait their turn, each posted once with its latest row.
    const QVariantList cle{texteOuVide(membre.value(QStringLiteral("idm"))), texteOuVide(membre.value(QStringLiteral("id_suc"))),
                           texteOuVide(membre.value(QStringLiteral("iu")))};
    if (!_publicationsEnAttente.contains(cle)) _publicationsEnAttente.append(cle);
    // The running loop will take the key just queued. This caller returns now, possibly before its
    // member has been sent.
    if (_publicationEnCours) co_return;
    QPointer<MembresEpargneScreen> moi(this);
    _publicationEnCours = true;
    while (!_publicationsEnAttente.isEmpty()) {
        // Removed before the post starts, so a change made during the post no longer finds the key
        // waiting and is queued again.
        const QVariantList suivant = _publicationsEnAttente.takeFirst();
        const membres_echanges::Resultat r =
            co_await membres_echanges::envoyer(suivant.value(0).toString(), suivant.value(1).toString(), suivant.value(2).toString());
        if (!moi) co_return;
        if (!r.ok) BarreMessage::afficher(this, r.texte, BarreMessage::rouge());
    }
    _publicationEnCours = false;
}

// Deletes by marking: the row stays with status "1", which hides it from the queries on status "0"
// while envoyer can still tell the server. Only the role "Admin" gets as far as the confirmation.
QCoro::Task<> MembresEpargneScreen::deleteMember(QVariantMap membre)
{
    if (prefs().texte(QStringLiteral("role")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Seul un administrateur peut supprimer des membres."), BarreMessage::orange());
        co_return;
    }
    QPointer<MembresEpargneScreen> moi(this);
    const QString nom = texteOuVide(membre.value(QStringLiteral("nom"))) + QLatin1Char(' ') + texteOuVide(membre.value(QStringLiteral("postnom")));
    const bool oui = co_await confirmerSuppressionDialogue(this, QStringLiteral("confirmerSuppressionMembre"), QStringLiteral("Confirmer la suppression"),
                                              QStringLiteral("Êtes-vous sûr de vouloir supprimer \"") + nom + QStringLiteral("\" ?"));
    if (!moi || !oui) co_return;
    try {
        auto& db = DatabaseService::instance();
        const qint64 id = idLocal(membre);
        // The photo's name is taken from the stored row rather than from the card, which may be
        // older or hold fewer columns.
        const Lignes l = db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE id = ?"), {id});
        if (!l.isEmpty() && !l.first().value(QStringLiteral("image_name")).isNull())
            photos_membres::_deleteImageFile(texteOuVide(l.first().value(QStringLiteral("image_name"))));
        db.update(tableMembres, {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {id});
        if (!l.isEmpty()) membre = db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE id = ?"), {id}).value(0);
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    BarreMessage::afficher(this, QStringLiteral("Membre supprimé !"), BarreMessage::vert());
    // Posted before the reload: online, the page comes from the server, which must know about the
    // deletion before it is asked for the list.
    co_await publier(membre);
    if (!moi) co_return;
    co_await refreshMembres();
}

// An empty key makes envoyer take all the branch's members.
QCoro::Task<> MembresEpargneScreen::envoiMembresEpargne() { return envoiMembresEpargneUN(QString()); }

// Sends one member or all of them whatever the enLigne setting says, and tells the outcome in the
// message bar. The list is locked during the exchange.
QCoro::Task<> MembresEpargneScreen::envoiMembresEpargneUN(QString iu)
{
    QPointer<MembresEpargneScreen> moi(this);
    _isLoading = true;
    afficher();
    const membres_echanges::Resultat r =
        co_await membres_echanges::envoyer(prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")), iu);
    if (!moi) co_return;
    _isLoading = false;
    afficher();
    BarreMessage::afficher(this, r.texte, r.ok ? BarreMessage::vert() : BarreMessage::rouge(), 4000);
}

// Downloads and merges the members. The message with the counts comes after the reload, so it
// appears over the rows it speaks of; after a failure the page is not read again.
QCoro::Task<> MembresEpargneScreen::recevoirMembresEpargne()
{
    QPointer<MembresEpargneScreen> moi(this);
    _isLoading = true;
    afficher();
    const membres_echanges::Resultat r =
        co_await membres_echanges::recevoir(prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")));
    if (!moi) co_return;
    _isLoading = false;
    if (r.ok) {
        co_await refreshMembres();
        if (!moi) co_return;
    }
    afficher();
    BarreMessage::afficher(this, r.texte, r.ok ? BarreMessage::vert() : BarreMessage::rouge(), 4000);
}

// The outcome is not shown here: an exception goes to the log, and the screen is unlocked in
// either case.
QCoro::Task<> MembresEpargneScreen::exportImagesToServer()
{
    QPointer<MembresEpargneScreen> moi(this);
    _isLoading = true;
    afficher();
    try {
        co_await photos_echanges::exportImagesToServer(prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur export : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _isLoading = false;
    afficher();
}

QCoro::Task<> MembresEpargneScreen::importImagesFromServer()
{
    QPointer<MembresEpargneScreen> moi(this);
    _isLoading = true;
    afficher();
    bool recharger = false;
    try {
        const photos_echanges::Import r =
            co_await photos_echanges::importImagesFromServer(prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")));
        // Stays false when the import throws, so the page is read again only if the import reports
        // that it wrote photo names.
        recharger = r.nomsEcrits;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur import : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    // Downloaded photos may replace files under the names already shown.
    _modele->oublierPhotos();
    _isLoading = false;
    if (recharger) {
        co_await refreshMembres();
        if (!moi) co_return;
    }
    afficher();
}

// ---- The member sheets -------------------------------------------------------------------

FeuilleMembre* MembresEpargneScreen::showAddBottomSheet()
{
    // The default branch is worked out again from the preferences each time the sheet opens, as
    // they may have changed since the screen was built.
    _setDefaultSuccursale();
    auto* f = new FeuilleMembre(this, {}, _succursales, _selectedIdSuc, [this](const QString& c, const QString& t) { return suggestions(c, t); });
    // The sheet can be closed and freed while the save waits, so the coroutine receives a guarded
    // pointer and tests it before each late use.
    QPointer<FeuilleMembre> garde(f);
    connect(f->enregistrer(), &QPushButton::clicked, this, [this, garde] { _saveMember(garde); });
    f->ouvrir();
    return f;
}

// Opens the sheet on an existing member and returns it. A card that carries `apercu` is replaced
// by the full row, so the sheet starts from the stored columns; if that row is gone, the card
// itself is used.
FeuilleMembre* MembresEpargneScreen::showEditBottomSheet(const QVariantMap& carte)
{
    QVariantMap membre = carte;
    if (carte.contains(QStringLiteral("apercu"))) {
        const Lignes l = DatabaseService::instance().rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE id = ?"), {carte.value(QStringLiteral("id"))});
        if (!l.isEmpty()) membre = l.first();
    }
    auto* f = new FeuilleMembre(this, membre, _succursales, QString(), [this](const QString& c, const QString& t) { return suggestions(c, t); });
    QPointer<FeuilleMembre> garde(f);
    connect(f->enregistrer(), &QPushButton::clicked, this, [this, garde] { _updateMember(garde); });
    f->ouvrir();
    return f;
}

// Compares the three names exactly and among live members only, so the name of a deleted member
// can be entered again. The search is not limited to one branch.
bool MembresEpargneScreen::memberExists(const QString& nom, const QString& postnom, const QString& prenom)
{
    return !DatabaseService::instance()
                .rawQuery(QStringLiteral("SELECT 1 FROM membres_epargne WHERE nom = ? AND postnom = ? AND prenom = ? AND status = '0' LIMIT 1"), {nom, postnom, prenom})
                .isEmpty();
}

bool MembresEpargneScreen::iuExists(const QString& iu)
{
    return !DatabaseService::instance().rawQuery(QStringLiteral("SELECT 1 FROM membres_epargne WHERE iu = ? AND status = '0' LIMIT 1"), {iu}).isEmpty();
}

// Proposes up to ten known towns or communes that begin with the text typed, in alphabetical
// order: "Kin" is searched as "Kin%". Other columns get no suggestions.
QStringList MembresEpargneScreen::suggestions(const QString& colonne, const QString& texte)
{
    // The column's name is written into the SQL text, where a parameter cannot stand, so only
    // these two fixed names may pass. The typed text is bound as a parameter.
    if (texte.isEmpty() || (colonne != QLatin1String("ville") && colonne != QLatin1String("commune"))) return {};
    QStringList l;
    try {
        for (const auto& r : DatabaseService::instance().rawQuery(
                 QStringLiteral("SELECT DISTINCT %1 AS v FROM membres_epargne WHERE idm = ? AND id_suc = ? AND %1 IS NOT NULL AND %1 <> '' AND %1 LIKE ? "
                                "ORDER BY %1 LIMIT 10")
                     .arg(colonne),
                 {prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("idsuc")), texte + QLatin1Char('%')}))
            l << texteOuVide(r.value(QStringLiteral("v")));
    } catch (const std::exception&) {
        // Suggestions are only a help for typing: an error gives none and leaves the sheet usable.
        return {};
    }
    return l;
}

// Checks the sheet, makes a key, stores the photo, inserts the row, then reloads and uploads.
// Missing fields, a known name or no free key close the sheet with a message; a photo that cannot
// be stored leaves it open.
QCoro::Task<> MembresEpargneScreen::_saveMember(QPointer<FeuilleMembre> feuille)
{
    // A press while the save runs is ignored.
    if (!feuille || feuille->estOccupe()) co_return;
    QPointer<MembresEpargneScreen> moi(this);
    const QVariantMap v = feuille->valeurs();
    const auto texte = [&v](const char* c) { return v.value(QLatin1String(c)).toString(); };
    if (texte("nom").isEmpty() || texte("prenom").isEmpty() || texte("date_entree").isEmpty() || feuille->civilite()->currentIndex() < 0 ||
        feuille->typeMembre()->currentIndex() < 0) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez remplir les champs obligatoires !"), BarreMessage::orange());
        feuille->fermer();
        co_return;
    }
    if (memberExists(texte("nom"), texte("postnom"), texte("prenom"))) {
        BarreMessage::afficher(this, QStringLiteral("Ce membre existe déjà !"), BarreMessage::orange());
        feuille->fermer();
        co_return;
    }
    // Done before the photo is stored, so giving up here leaves no image file behind.
    const std::optional<QString> iu = membres_echanges::genererCle([this](const QString& cle) { return iuExists(cle); });
    if (!iu) {
        BarreMessage::afficher(this, QStringLiteral("Erreur de génération d'IU. Réessayez."), BarreMessage::rouge());
        feuille->fermer();
        co_return;
    }
    // Stays null without a photo, so the row gets a null name rather than an empty text.
    QVariant image;
    if (!feuille->photoChoisie().isEmpty()) {
        const std::optional<QString> nom = photos_membres::_saveNewImage(feuille->photoChoisie());
        if (!nom) co_return;   // the sheet stays open with its content; the console says why
        image = *nom;
    }
    // There is no wait before this line, so a second press cannot slip in between the test of
    // estOccupe and this call.
    feuille->occupe(true);
    QVariantMap ligne = v;
    ligne.insert(QStringLiteral("sys"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ligne.insert(QStringLiteral("idm"), prefMembre("idm", QStringLiteral("no")));
    // The branch chosen in the sheet wins; the preference is used only when none is chosen.
    ligne.insert(QStringLiteral("id_suc"), feuille->idSucChoisi().isEmpty() ? prefMembre("idsuc", QStringLiteral("no")) : feuille->idSucChoisi());
    ligne.insert(QStringLiteral("iu"), *iu);
    ligne.insert(QStringLiteral("status"), QStringLiteral("0"));
    ligne.insert(QStringLiteral("image_name"), image);
    try {
        DatabaseService::instance().insert(tableMembres, ligne, Conflit::Remplacer);
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de l'enregistrement: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        if (feuille) feuille->fermer();
        co_return;
    }
    BarreMessage::afficher(this, QStringLiteral("Membre ajouté avec succès !"), BarreMessage::vert());
    co_await refreshMembres();
    if (!moi) co_return;
    // The sheet stays open and busy during the upload. A failed upload is told by the callee and
    // does not undo the local insert.
    co_await envoiMembresEpargneUN(*iu);
    if (!moi) co_return;
    if (feuille) feuille->fermer();
}

// Writes the sheet back to the member's row. Unlike _saveMember it closes the sheet before the
// upload, so the user does not wait for the server.
QCoro::Task<> MembresEpargneScreen::_updateMember(QPointer<FeuilleMembre> feuille)
{
    if (!feuille || feuille->estOccupe()) co_return;
    QPointer<MembresEpargneScreen> moi(this);
    const QVariantMap membre = feuille->membre();
    QVariant image = membre.value(QStringLiteral("image_name"));
    if (!feuille->photoChoisie().isEmpty()) {
        const QString stockee = texteOuVide(image);
        if (!stockee.isEmpty()) {
            // A member who already has a photo keeps the same file name and only the file changes,
            // so image_name needs no new value. On failure the row is untouched and the sheet
            // stays open.
            if (!photos_membres::_updateImage(feuille->photoChoisie(), stockee)) co_return;
        } else {
            const std::optional<QString> nom = photos_membres::_saveNewImage(feuille->photoChoisie());
            if (!nom) co_return;
            image = *nom;
        }
    }
    feuille->occupe(true);
    QVariantMap ligne = feuille->valeurs();
    ligne.insert(QStringLiteral("sys"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ligne.insert(QStringLiteral("id_suc"), feuille->idSucChoisi().isEmpty() ? prefMembre("idsuc", QStringLiteral("no")) : feuille->idSucChoisi());
    ligne.insert(QStringLiteral("image_name"), image);
    QVariantMap apres;
    try {
        auto& db = DatabaseService::instance();
        // Online, a member not yet on the device is first copied from the card here, so that the
        // update has a row to change.
        const qint64 id = idLocal(membre);
        db.update(tableMembres, ligne, QStringLiteral("id = ?"), {id});
        // Read again because the sheet may have moved the member to another branch: publier builds
        // its key from id_suc, and the old branch would no longer find the row.
        apres = db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE id = ?"), {id}).value(0);
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la modification: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        if (feuille) feuille->fermer();
        co_return;
    }
    BarreMessage::afficher(this, QStringLiteral("Membre modifié avec succès !"), BarreMessage::vert());
    if (feuille) feuille->fermer();
    co_await publier(apres);
    if (!moi) co_return;
    co_await refreshMembres();
}

// ---- Photos ------------------------------------------------------------------------------

void MembresEpargneScreen::_showPhotoModal(const QVariantMap& membre)
{
    // Shown with open, which does not block, and freed when closed. The buttons therefore keep
    // their own copy of the member.
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("photoMembreDialogue"));
    d->setWindowTitle(QStringLiteral("Photo du membre"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Nine tenths of the window's width but at least 320: a window of 1000 gives 900, and one of
    // 300 gives 320 instead of 270.
    d->resize(std::max(320, int(window()->width() * 0.9)), 420);
    auto* v = new QVBoxLayout(d);
    auto* nom = new QLabel(texteOuVide(membre.value(QStringLiteral("nom"))) + QLatin1Char(' ') + texteOuVide(membre.value(QStringLiteral("postnom"))) +
                               QLatin1Char(' ') + texteOuVide(membre.value(QStringLiteral("prenom"))),
                           d);
    nom->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    v->addWidget(nom);
    auto* cadre = new QLabel(d);
    cadre->setObjectName(QStringLiteral("cadrePhoto"));
    cadre->setFixedHeight(300);
    cadre->setAlignment(Qt::AlignCenter);
    const QString image = texteOuVide(membre.value(QStringLiteral("image_name")));
    if (image.isEmpty()) cadre->setPixmap(pixmapIcone(QStringLiteral("person"), 160, QColor(0x9E, 0x9E, 0x9E)));
    else {
        const QPixmap p(photos_membres::chemin(image));
        // Fitted into a box 40 pixels narrower than the dialog and 300 high, with its proportions
        // kept. A file that cannot be read leaves the frame blank.
        if (!p.isNull()) cadre->setPixmap(p.scaled(d->width() - 40, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    v->addWidget(cadre);
    auto* h = new QHBoxLayout;
    auto* modifier = new QPushButton(icone(QStringLiteral("photo_camera")), QStringLiteral("Modifier"), d);
    modifier->setObjectName(QStringLiteral("Modifier"));
    h->addWidget(modifier);
    connect(modifier, &QPushButton::clicked, this, [this, d, membre] {
        // Closed first so that the next dialog does not open on top of this one. The connection's
        // context is the screen, which outlives the dialog.
        d->close();
        _pickImageForMember(membre);
    });
    if (!image.isEmpty()) {
        auto* supprimer = new QPushButton(icone(QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35)), QStringLiteral("Supprimer"), d);
        supprimer->setObjectName(QStringLiteral("Supprimer"));
        h->addWidget(supprimer);
        connect(supprimer, &QPushButton::clicked, this, [this, d, membre] {
            d->close();
            _confirmDeletePhoto(membre);
        });
    }
    v->addLayout(h);
    d->open();
}

// Stores the new file, removes the old one, then writes the new name. Each step runs only if the
// one before succeeded, so a picture that cannot be stored leaves the present photo alone.
QCoro::Task<> MembresEpargneScreen::_pickImageForMember(QVariantMap membre)
{
    QPointer<MembresEpargneScreen> moi(this);
    const QString source = co_await demanderSourcePhoto(this);
    // An empty source means that no choice was made; the same holds for an empty file name below.
    if (!moi || source.isEmpty()) co_return;
    const QString fichier = choisirImage(source);
    if (fichier.isEmpty()) co_return;
    const std::optional<QString> nom = photos_membres::_saveNewImage(fichier);
    if (!nom) co_return;
    const QString ancien = texteOuVide(membre.value(QStringLiteral("image_name")));
    if (!ancien.isEmpty() && !photos_membres::_deleteImageFile(ancien)) co_return;
    const QVariantMap apres = ecrireNomPhoto(membre, *nom);
    // An empty map is how ecrireNomPhoto tells that nothing was written, so neither a post nor a
    // success message follows.
    if (apres.isEmpty()) co_return;
    co_await apresPhoto(apres, QStringLiteral("Photo mise à jour"));
}

// After the confirmation the file goes first and the name second: if the file cannot be removed,
// the row still names it.
QCoro::Task<> MembresEpargneScreen::_confirmDeletePhoto(QVariantMap membre)
{
    QPointer<MembresEpargneScreen> moi(this);
    const bool oui = co_await confirmerSuppressionDialogue(this, QStringLiteral("confirmerSuppressionPhoto"), QStringLiteral("Supprimer la photo"),
                                              QStringLiteral("Voulez-vous vraiment supprimer cette photo ?"));
    if (!moi || !oui) co_return;
    const QString image = texteOuVide(membre.value(QStringLiteral("image_name")));
    if (image.isEmpty()) co_return;
    if (!photos_membres::_deleteImageFile(image)) co_return;
    // The invalid variant clears the name in the row; the cards then show the member without a
    // photo.
    const QVariantMap apres = ecrireNomPhoto(membre, QVariant());
    if (apres.isEmpty()) co_return;
    co_await apresPhoto(apres, QStringLiteral("Photo supprimée"));
}

// Writes the photo's name, or a null, and returns the row as it now stands, ready for publier. An
// error is logged and gives an empty map, as does a row that cannot be found.
QVariantMap MembresEpargneScreen::ecrireNomPhoto(const QVariantMap& membre, const QVariant& nom)
{
    try {
        auto& db = DatabaseService::instance();
        const qint64 id = idLocal(membre);
        QVariantMap valeurs;
        valeurs.insert(QStringLiteral("image_name"), nom);
        db.update(tableMembres, valeurs, QStringLiteral("id = ?"), {id});
        return db.rawQuery(QStringLiteral("SELECT * FROM membres_epargne WHERE id = ?"), {id}).value(0);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur mise à jour photo: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

// The common end of both photo changes. The post comes before the reload for the same reason as in
// deleteMember, and the message waits until the list shows the new state.
QCoro::Task<> MembresEpargneScreen::apresPhoto(QVariantMap membre, QString message)
{
    QPointer<MembresEpargneScreen> moi(this);
    co_await publier(membre);
    if (!moi) co_return;
    co_await refreshMembres();
    if (!moi) co_return;
    BarreMessage::afficher(this, message, BarreMessage::vert());
}
}
