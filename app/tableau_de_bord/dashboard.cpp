/*
 * Builds the main dashboard, fills it and leads from it to the other screens. Stored values and
 * loaded figures arrive separately, and both end in reconstruire(), which turns them into the
 * title, the cards and the menu. Once the constructor has returned, demarrer() runs the checks,
 * may route to another home and starts the database upkeep. Cards and menu entries open screens by
 * class name through the navigator, which replaces the dashboard or puts the screen above it.
 * Several methods are coroutines that can outlive the widget, so those that touch it after a wait
 * first test a QPointer.
 */
#include "tableau_de_bord/dashboard.h"
#include "components/texte_affiche.h"
#include "components/icone.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "components/barre_message.h"
#include "components/ecran_module.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/theme_provider.h"
#include "impression/ticket_en_attente_rappel.h"
#include "stock/stock_ecarts_screen.h"
#include "impression/ui_impression.h"
#include "notifications/notification_bell.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/logo_telechargement.h"
#include "services/preferences_service.h"
#include "services/travail_pour.h"
#include "services/reglages_installation.h"
#include "services/service_locator.h"
#include "services/storage_permission.h"
#include "services/sync_status.h"
#include "ecole/terms.h"
#include "tableau_de_bord/carte_chiffre.h"
#include "tableau_de_bord/entretien_dashboard.h"
#include "tableau_de_bord/feuille_soins.h"
#include "tableau_de_bord/menu_dashboard.h"
#include "tableau_de_bord/routage_accueil.h"
#include "utilisateurs/succursale_switcher.h"
#include "utilisateurs/succursales_status_screen.h"
#include "historique/dashboard_ventes_analytics.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace zolt {

namespace {
using namespace std::chrono_literals;

const QColor bleuFonce{0x0d, 0x47, 0xa1};


// The button shows an icon alone, so the label goes to screen readers and to the tooltip. An empty
// icon name leaves it blank for a caller that sets the icon itself, as the theme button does.
QToolButton* boutonBarre(QWidget* parent, const QString& nom, const QString& libelle, const QString& nomIcone)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    b->setToolTip(libelle);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(24, 24));
    if (!nomIcone.isEmpty()) poserIcone(b, nomIcone, Qt::white);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:4px 6px;}"
                                    "QToolButton::menu-indicator{image:none;width:0px;}"));
    return b;
}

// The theme switch shows the theme it leads to: a sun while the dark theme is on, else a moon.
void iconeTheme(QToolButton* b)
{
    poserIcone(b, ThemeProvider::instance().estSombre() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), Qt::white);
}

// A small information dialog with one "OK" button.
QDialog* dialogueInformation(QWidget* ecran, const QString& nom, const QString& titre, const QString& texte, const QString& nomIcone = {})
{
    auto* d = new QDialog(ecran);
    d->setObjectName(nom);
    d->setWindowTitle(QStringLiteral("Données sécurisées"));
    // The dialog destroys itself when closed and open() returns at once, so a caller must not hold
    // on to the returned pointer without guarding it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setObjectName(QStringLiteral("titre"));
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    t->setFont(f);
    auto* rangTitre = new QHBoxLayout;
    if (!nomIcone.isEmpty()) {
        auto* i = etiquetteIcone(nomIcone, 26, QColor(0x2e, 0x7d, 0x32), d);
        i->setObjectName(QStringLiteral("iconeTitre"));
        rangTitre->addWidget(i);
    }
    rangTitre->addWidget(t, 1);
    l->addLayout(rangTitre);
    auto* corps = new QLabel(texte, d);
    corps->setObjectName(QStringLiteral("texte"));
    corps->setWordWrap(true);
    corps->setMinimumWidth(360);
    l->addWidget(corps);
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAccessibleName(QStringLiteral("OK"));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(ok, 0, Qt::AlignRight);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    return d;
}
}

// Members are initialised in the order of their declaration, and _stats is given _db: _db has to
// stay declared before _stats.
Dashboard::Dashboard(QWidget* parent)
    : QWidget(parent), _db(ServiceLocator().databaseService()), _stats(_db)
{
    setObjectName(QStringLiteral("Dashboard"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    // App bar: the branch in view and "Tableau de bord", then bell, theme, logo and menu.
    auto* barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("barreDashboard"));
    barre->setStyleSheet(QStringLiteral("QFrame#barreDashboard{background:#0D47A1;}"));
    barre->setFixedHeight(64);
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(12, 4, 8, 4);
    auto* colTitre = new QVBoxLayout;
    colTitre->setSpacing(0);
    _titre = new QToolButton(barre);
    _titre->setObjectName(QStringLiteral("titreSuccursale"));
    _titre->setAutoRaise(true);
    // The drop-down arrow of an administrator's title stands after the name.
    _titre->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _titre->setLayoutDirection(Qt::RightToLeft);
    _titre->setIconSize(QSize(22, 22));
    _titre->setStyleSheet(QStringLiteral("QToolButton{color:white;font-weight:bold;font-size:17px;border:none;padding:0;text-align:left;}"));
    connect(_titre, &QToolButton::clicked, this, [this] {
        // The title is a button for every role, so the role is tested at the click. It is read
        // from _valeurs at that moment because the values can be loaded again after the button was
        // made.
        if (_valeurs.role == QLatin1String("Admin")) _showSuccursaleSelector();
    });
    // Absolute: the button's own right-to-left direction must not move it to the right.
    colTitre->addWidget(_titre, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    _sousTitre = new QLabel(QStringLiteral("Tableau de bord"), barre);
    _sousTitre->setObjectName(QStringLiteral("sousTitreDashboard"));
    _sousTitre->setStyleSheet(QStringLiteral("color:#B0BEC5;font-size:12px;"));
    colTitre->addWidget(_sousTitre);
    lb->addLayout(colTitre, 1);
    lb->addWidget(new NotificationBell(Qt::white, barre));
    _theme = boutonBarre(barre, QStringLiteral("basculerTheme"), QStringLiteral("Basculer le thème"), {});
    connect(_theme, &QToolButton::clicked, this, [] { ThemeProvider::instance().toggleTheme(); });
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, [this] { iconeTheme(_theme); });
    iconeTheme(_theme);
    lb->addWidget(_theme);
    lb->addWidget(new Logo(40, barre));
    _menuBtn = boutonBarre(barre, QStringLiteral("menuDashboard"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    _menuBtn->setPopupMode(QToolButton::InstantPopup);
    _menu = new QMenu(_menuBtn);
    _menu->setObjectName(QStringLiteral("menuDashboardListe"));
    // The entries depend on the user's values and sector, so they are made again each time the
    // menu is about to open.
    connect(_menu, &QMenu::aboutToShow, this, &Dashboard::reconstruireMenu);
    _menuBtn->setMenu(_menu);
    lb->addWidget(_menuBtn);
    l->addWidget(barre);

    // Body: a progress indicator while the figures load, then the scrolling page.
    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corpsDashboard"));
    auto* attente = new QWidget(_corps);
    auto* la = new QVBoxLayout(attente);
    auto* roue = new QProgressBar(attente);
    roue->setObjectName(QStringLiteral("chargementFigures"));
    roue->setAccessibleName(QStringLiteral("Chargement"));
    roue->setRange(0, 0);
    roue->setMaximumWidth(200);
    la->addWidget(roue, 0, Qt::AlignCenter);
    // This page gets index 0 of the stack and the scrolling page, added later, index 1.
    // _chargerFigures() and reconstruire() switch by these numbers, so the order of the two
    // addWidget calls matters.
    _corps->addWidget(attente);
    auto* defil = new QScrollArea(_corps);
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setObjectName(QStringLiteral("defilementDashboard"));
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(16, 16, 16, 16);
    lp->setSpacing(12);
    auto* rangBienvenue = new QHBoxLayout;
    _bienvenue = new QLabel(page);
    _bienvenue->setObjectName(QStringLiteral("bienvenue"));
    QFont fb = _bienvenue->font();
    fb.setBold(true);
    fb.setPointSizeF(fb.pointSizeF() * 1.15);
    _bienvenue->setFont(fb);
    rangBienvenue->addWidget(_bienvenue, 1);
    auto* nuage = new QToolButton(page);
    nuage->setObjectName(QStringLiteral("boutonCloud"));
    nuage->setAccessibleName(QStringLiteral("Données sécurisées"));
    nuage->setToolTip(QStringLiteral("Données sécurisées"));
    poserIcone(nuage, QStringLiteral("cloud_done"), Qt::white);
    nuage->setIconSize(QSize(26, 26));
    nuage->setFixedSize(48, 40);
    nuage->setCursor(Qt::PointingHandCursor);
    nuage->setStyleSheet(QStringLiteral("QToolButton{background:#2E7D32;border-radius:8px;}"));
    // A long press explains where the data lives; a tap shows the branches' status (administrator).
    auto* minuteur = new QTimer(nuage);
    minuteur->setSingleShot(true);
    minuteur->setInterval(600);
    // Shared by the lambdas below, which outlive the constructor. Held for 700 ms, the button sets
    // it at 600 and opens the details, and the click that follows the release sees it and does
    // nothing more. Released after 200 ms, the timer is stopped first and the click opens the
    // other view.
    auto appuiLong = std::make_shared<bool>(false);
    connect(nuage, &QToolButton::pressed, minuteur, [minuteur, appuiLong] {
        *appuiLong = false;
        // Each press starts from a cleared flag, since a long press released outside the button
        // ends without the click that would have cleared it.
        minuteur->start();
    });
    connect(minuteur, &QTimer::timeout, this, [this, appuiLong] {
        *appuiLong = true;
        ouvrirNuage(true);
    });
    connect(nuage, &QToolButton::released, minuteur, &QTimer::stop);
    connect(nuage, &QToolButton::clicked, this, [this, appuiLong] {
        if (!*appuiLong) ouvrirNuage(false);
        *appuiLong = false;
    });
    rangBienvenue->addWidget(nuage);
    lp->addLayout(rangBienvenue);

    _bandeau = new QFrame(page);
    _bandeau->setObjectName(QStringLiteral("bandeauEnLigne"));
    _bandeau->setStyleSheet(QStringLiteral("QFrame#bandeauEnLigne{background:#E3F2FD;border-radius:8px;} QLabel{color:#0D47A1;}"));
    auto* lbd = new QHBoxLayout(_bandeau);
    lbd->addWidget(etiquetteIcone(QStringLiteral("cloud"), 22, QColor(0x0d, 0x47, 0xa1), _bandeau));
    auto* texteBandeau = new QLabel(QStringLiteral("Mode tout-en-ligne — Cliquez ici pour actualiser"), _bandeau);
    texteBandeau->setWordWrap(true);
    lbd->addWidget(texteBandeau, 1);
    auto* actualiser = new QToolButton(_bandeau);
    actualiser->setObjectName(QStringLiteral("actualiserStats"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    poserIcone(actualiser, QStringLiteral("refresh"), QColor(0x0d, 0x47, 0xa1));
    actualiser->setIconSize(QSize(24, 24));
    actualiser->setStyleSheet(QStringLiteral("QToolButton{border:none;}"));
    connect(actualiser, &QToolButton::clicked, this, [this] { _refreshStats(); });
    lbd->addWidget(actualiser);
    // Hidden until reconstruire() has read the stored values and found the online mode on.
    _bandeau->hide();
    lp->addWidget(_bandeau);

    _grille = new GrilleCartes(page);
    connect(_grille, &GrilleCartes::carteTouchee, this, &Dashboard::ouvrirCarte);
    lp->addWidget(_grille);
    _analyse = new DashboardVentesAnalytics(page);
    _analyse->hide();
    lp->addWidget(_analyse);
    lp->addStretch();
    defil->setWidget(page);
    _corps->addWidget(defil);
    l->addWidget(_corps, 1);

    connect(&AutoSyncService::instance(), &AutoSyncService::importProgressChange, this, &Dashboard::_onImportProgress);

    // The start: figures, the user's values, the storage gate, then after the first frame the
    // checks of every home, the routing and the housekeeping.
    _chargerFigures(std::nullopt);
    // Whichever of this and the figures' load finishes last draws the cards with both. While the
    // figures are still missing, the rebuild made here fills the title and the menu and leaves the
    // waiting page in place.
    _loadBusinessName();
    // A refusal is reported and nothing more: the dashboard still starts.
    if (!ensureStoragePermission()) BarreMessage::afficher(this, QStringLiteral("Permission refusée"));
    // Posted because demarrer() tests whether this is the current screen, which can hold only
    // after the constructor's caller has placed the dashboard.
    QTimer::singleShot(0, this, &Dashboard::demarrer);
}

Dashboard::~Dashboard() = default;

// Asked before opening a dialog, a message or a screen that may come late. A dashboard that has
// been covered or replaced meanwhile must not put something over the screen now in use.
bool Dashboard::affiche() const { return ecranToujoursAffiche(this) && ecranCourant(this); }

// The name picked in the branch selector wins over the stored one, so the title follows the
// figures in view.
QString Dashboard::nomAffiche() const { return _nomVue.isEmpty() ? _valeurs.nomsuccursale : _nomVue; }

void Dashboard::demarrer()
{
    AutoSyncService::instance().kick();
    // prefs() can throw. The e-mail check is then skipped, while the database work and the
    // reminders below still run.
    bool preferences = true;
    try {
        prefs();
    } catch (...) {
        preferences = false;
    }
    if (preferences && affiche()) EmailVerificationService::check(this);
    // Started without being awaited: the lines below can run while the database is still opening.
    // Routing is the first thing it does, but the switch itself is posted, so this dashboard can
    // still be the one shown here.
    inittt();
    // A receipt lost in a crash is offered again once per run, over a dashboard still shown.
    if (affiche()) proposerTicketEnAttente(this);
    proposerEcartsStock(this);
}

void Dashboard::_checkNetworkPreferenceAndRedirect()
{
    auto& p = PreferencesService::instance();
    _accueil = cibleAccueil(p.getString(QStringLiteral("role")).value_or(QString()), p.getString(QStringLiteral("secteur")).value_or(QString()),
                            p.getString(QStringLiteral("hotel_ancienne_config")).value_or(QString()));
    // An empty target means that this dashboard is itself the user's home. Missing preferences are
    // passed as empty strings above.
    if (_accueil.isEmpty()) return;
    // The home is made now and shown once the dashboard has drawn its frame; it dies with the
    // dashboard if the dashboard goes first.
    QPointer<QWidget> cible = creerEcran(_accueil);
    // A class name that yields no screen leaves the user on the dashboard.
    if (!cible) return;
    cible->setParent(this);
    cible->hide();
    QTimer::singleShot(0, this, [this, cible] {
        if (!cible) return;
        // If something else was opened meanwhile, the prepared home stays a hidden child and is
        // destroyed with the dashboard.
        if (!affiche()) return;
        _navigateTo(cible);
    });
}

QCoro::Task<> Dashboard::inittt()
{
    QPointer<Dashboard> moi(this);
    _checkNetworkPreferenceAndRedirect();
    // Bound before the first wait. After it the dashboard may be gone, and _db could no longer be
    // reached through it.
    DatabaseService& db = _db;
    try {
        co_await db.init();
    } catch (const std::exception& e) {
        // Everything below needs an open database, so a failure ends the whole sequence after the
        // log entry.
        journal(QStringLiteral("Dashboard.inittt: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // The rest needs no screen, and so goes on after the routing has replaced the dashboard.
    PreferencesStore* store = nullptr;
    try {
        store = &prefs();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Dashboard.inittt: ") + QString::fromUtf8(e.what()));
    }
    // Without preferences the identifier is empty and the work goes on; the null store is also
    // what the column repair receives further down.
    const QString idm = store ? store->texte(QStringLiteral("idm")) : QString();
    entretien::insertDefaultComptes(db, idm);
    entretien::insertDefaultUnites(db, idm);
    try {
        // The dialog appears while the categories table is empty and this dashboard is still in
        // front. moi is tested before affiche(), since the widget may have been destroyed during
        // the wait. A failing query ends the sequence before the column repair.
        if (db.rawQuery(QStringLiteral("SELECT 1 FROM categories LIMIT 1")).isEmpty() && moi && moi->affiche()) moi->showCategoriesAlertDialog();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Dashboard.initiateCategorie: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    co_await entretien::reparerColonnesEnFond(store);
    // Set once the sequence has reached its end; an early return above leaves it unset.
    if (moi) moi->_housekeepingTermine = true;
}

void Dashboard::showCategoriesAlertDialog()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueCategories"));
    d->setWindowTitle(QStringLiteral("Bienvenue"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Bienvenue, ") + PreferencesService::instance().getString(QStringLiteral("nom")).value_or(QString()) +
                                 QStringLiteral(" !"),
                             d);
    titre->setObjectName(QStringLiteral("titre"));
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    auto* texte = new QLabel(QStringLiteral("Veuillez commencer par catégoriser vos produits ou services."), d);
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* contact = new QLabel(QStringLiteral("Contact: ") + ReglagesInstallation::telephoneSupport() + QStringLiteral(" ou ") +
                                   ReglagesInstallation::emailContact(),
                               d);
    contact->setObjectName(QStringLiteral("contact"));
    contact->setWordWrap(true);
    l->addWidget(contact);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annuler"));
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter catégories"), d);
    ajouter->setObjectName(QStringLiteral("ajouterCategories"));
    boutons->addWidget(annuler);
    boutons->addWidget(ajouter);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<Dashboard> moi(this);
    connect(ajouter, &QPushButton::clicked, d, [d, moi] {
        // The dialog closes before the categories screen is pushed, so it does not stay modal over
        // it. The dashboard remains underneath for the way back.
        d->accept();
        if (moi) moi->_navigateTo10(creerEcran(QStringLiteral("CategoriesScreen")));
    });
    d->setWindowModality(Qt::WindowModal);
    d->open();
}

void Dashboard::_loadBusinessName()
{
    try {
        // If the preferences cannot be read, the assignment does not take place and _valeurs keeps
        // its earlier content, with which the rebuild below still works.
        _valeurs = ValeursDashboard::depuis(prefs());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Dashboard._loadBusinessName: ") + QString::fromUtf8(e.what()));
    }
    // Must come before reconstruire(): cartesDashboard() takes the school words from Terms while
    // it builds the cards.
    Terms::setSecteur(_valeurs.secteur);
    reconstruire();
}

// idSuc is passed on as it stands: nullopt until a branch has been picked, an empty string for
// "Toutes les succursales", otherwise the branch's id.
QCoro::Task<> Dashboard::_chargerFigures(std::optional<QString> idSuc)
{
    QPointer<Dashboard> moi(this);
    // Numbers the load. If load 1 is still running when load 2 starts, the counter is at 2; load 1
    // then finds 1 != 2 when it ends, whichever comes back first, and its figures are dropped.
    const int generation = ++_generationFigures;
    _chargementFigures = true;
    _corps->setCurrentIndex(0);
    DashboardStatsService* service = &_stats;
    const DashboardStats s = co_await service->loadAll(idSuc);
    // Only the last load started is shown.
    if (!moi || generation != moi->_generationFigures) co_return;
    moi->_figures = s;
    // Cleared before the rebuild, which would otherwise skip the cards and stay on the waiting
    // page.
    moi->_chargementFigures = false;
    moi->reconstruire();
}

// Keeps the branch in view, so a refresh does not fall back to the one loaded at the start.
QCoro::Task<> Dashboard::_refreshStats() { return _chargerFigures(_idSucVue); }

// Can be called as often as needed: it sets the whole visible state from _valeurs, _figures and
// the branch in view. A method that changes one of them calls it afterwards instead of updating
// single widgets.
void Dashboard::reconstruire()
{
    const bool admin = _valeurs.role == QLatin1String("Admin");
    const QString nom = nomAffiche();
    _titre->setText(nom);
    // The same button is kept across reloads, so an arrow set for an administrator has to be taken
    // off explicitly when the role turns out to be another.
    if (admin) poserIcone(_titre, QStringLiteral("arrow_drop_down"), Qt::white);
    else {
        _titre->setIcon(QIcon());
        _titre->setProperty("icone", QString());
    }
    _titre->setAccessibleName(nom);
    _titre->setCursor(admin ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _titre->setToolTip(admin ? QStringLiteral("Choisir une succursale") : QString());
    _bienvenue->setText(QStringLiteral("Bienvenue,\n") + PreferencesService::instance().getString(QStringLiteral("nom")).value_or(QString()));
    _bandeau->setVisible(_valeurs.internet_only == QLatin1String("oui"));
    _analyse->setVisible(admin);
    // During a load _figures still belongs to the previous branch, so the cards are left alone and
    // the waiting page stays up. The title and the menu do not depend on the figures and change at
    // once.
    if (!_chargementFigures) {
        _grille->setCartes(cartesDashboard(_valeurs, _figures), _valeurs.caissier == QLatin1String("oui"));
        _corps->setCurrentIndex(1);
    }
    reconstruireMenu();
}

QList<EntreeMenu> Dashboard::_buildMenuItems() const { return entreesMenuDashboard(_valeurs, ReglagesInstallation::idmOperateur()); }

void Dashboard::reconstruireMenu()
{
    // Deletes the actions the menu owns, the header included, so repeated rebuilds do not pile up
    // entries.
    _menu->clear();
    // Header: the sector, not selectable.
    auto* entete = new QWidgetAction(_menu);
    auto* w = new QLabel;
    w->setObjectName(QStringLiteral("enteteMenu"));
    QFont f = w->font();
    f.setBold(true);
    f.setPointSize(16);
    w->setFont(f);
    w->setContentsMargins(12, 6, 12, 6);
    w->setMaximumWidth(320);
    // The header cannot be chosen, yet reads as plainly as the entries.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, pal.color(QPalette::Active, QPalette::WindowText));
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::Text));
    w->setPalette(pal);
    w->setTextFormat(Qt::RichText);
    // The sector is shortened first and escaped afterwards: the width is measured on the
    // characters seen, and an entity such as &amp; cannot be cut in half. Escaping is needed
    // because the label is rich text.
    w->setText(htmlIcone(QStringLiteral("home"), 20) + QStringLiteral("&nbsp;&nbsp;") +
               QFontMetrics(f).elidedText(_valeurs.secteur, Qt::ElideRight, 280).toHtmlEscaped());
    entete->setDefaultWidget(w);
    // Its widget shows the sector; the entry announces it too.
    entete->setText(texteSansRaccourci(_valeurs.secteur));
    entete->setEnabled(false);
    _menu->addAction(entete);
    _menu->addSeparator();
    for (const auto& e : _buildMenuItems()) {
        QAction* a = _menu->addAction(e.libelle);
        // An entry whose icon is not known keeps its text alone.
        if (iconeConnue(e.icone)) a->setIcon(icone(e.icone));
        a->setObjectName(e.cle);
        // The lambda runs long after this loop, so it holds its own copy of the key and not the
        // loop's reference.
        const QString cle = e.cle;
        connect(a, &QAction::triggered, this, [this, cle] { _onMenuSelected(cle); });
    }
}

void Dashboard::_navigateTo(QWidget* ecran)
{
    // creerEcran() can give null, and the callers pass its result on untested: the check belongs
    // here.
    if (!ecran) return;
    // The navigator takes over the screen. Without one nobody would own it, so it is deleted.
    if (auto* nav = navigateurDe(this)) nav->replace(ecran);
    else delete ecran;
}

void Dashboard::_navigateTo10(QWidget* ecran)
{
    if (!ecran) return;
    // Unlike _navigateTo(), this leaves the dashboard alive beneath the new screen, so that it can
    // be returned to.
    if (auto* nav = navigateurDe(this)) nav->push(ecran);
    else delete ecran;
}

void Dashboard::ouvrirCarte(const DefCarte& def)
{
    QWidget* ecran = creerEcran(def.ecran);
    // The card's definition decides: "Stock" takes the dashboard's place, "Réservations" opens
    // above it.
    if (def.remplace) _navigateTo(ecran);
    else _navigateTo10(ecran);
}

void Dashboard::_onVentesCardTap() { _navigateTo(creerEcran(ecranVentesPour(_valeurs.secteur))); }

void Dashboard::ouvrirNuage(bool appuiLong)
{
    // Tested before the role, so a long press gives an administrator the same explanation as the
    // others. A tap then separates them: the state of the branches for an administrator, a short
    // notice for the rest.
    if (appuiLong) {
        dialogueInformation(this, QStringLiteral("DialogueNuageDetails"), QStringLiteral("Données sécurisées"),
                            QStringLiteral("Vos données sont synchronisées dans le cloud.\n\n"
                                           "• Menu ⋮ > Exporter : envoyer les données locales vers le serveur\n"
                                           "• Menu ⋮ > Importer : récupérer les données depuis le serveur\n\n"
                                           "La synchronisation se fait automatiquement à chaque opération en mode tout-en-ligne."),
                            QStringLiteral("cloud"));
        return;
    }
    if (_valeurs.role == QLatin1String("Admin")) {
        SuccursalesStatusModal::ouvrir(this);
        return;
    }
    dialogueInformation(this, QStringLiteral("DialogueNuage"), QStringLiteral("Données sécurisées"),
                        QStringLiteral("Vos données sont synchronisées dans le cloud.\nContactez votre administrateur pour plus d'informations."));
}

// The key is taken by value, so the coroutine has its own copy while it waits in the logout; the
// menu entry that supplied it may have been rebuilt by then.
QCoro::Task<> Dashboard::_onMenuSelected(QString cle)
{
    QPointer<Dashboard> moi(this);
    PreferencesStore* store = nullptr;
    try {
        store = &prefs();
    } catch (const std::exception& e) {
        // Without preferences no entry is acted on, since some branches below read the account
        // from the store.
        journal(QStringLiteral("Dashboard._onMenuSelected: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Keys with an action of their own are tested first. The rest go to ecranDuMenu() at the end
    // of the chain, which looks for a screen by key and sector; an empty answer opens nothing.
    if (cle == QLatin1String("ExporterVentesPeriode") || cle == QLatin1String("Actualiser")) {
        _doExport();
    } else if (cle == QLatin1String("Actualiser1")) {
        _doImport();
    } else if (cle == QLatin1String("Telecharger")) {
        checkAndDownloadLogo();
    } else if (cle == QLatin1String("palletes")) {
        try {
            QVariantMap arguments;
            arguments.insert(QStringLiteral("email"), store->texte(QStringLiteral("email")));
            arguments.insert(QStringLiteral("idm"), store->texte(QStringLiteral("idm")));
            arguments.insert(QStringLiteral("idsuc"), store->texte(QStringLiteral("idsuc")));
            _navigateTo10(creerEcran(QStringLiteral("GererCommandesPage"), arguments));
        } catch (const std::exception& e) {
            if (affiche()) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()));
        }
    } else if (cle == QLatin1String("Administration des soins")) {
        _openBonsdeSortie();
    } else if (cle == QStringLiteral("Déconnexion")) {
        co_await _doLogout();
    } else if (const QString ecran = ecranDuMenu(cle, _valeurs.secteur); !ecran.isEmpty()) {
        _navigateTo10(creerEcran(ecran));
    }
}

QCoro::Task<> Dashboard::ouvrirSynchronisation(int onglet)
{
    QPointer<Dashboard> moi(this);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("onglet"), onglet);
    QWidget* ecran = creerEcran(QStringLiteral("SyncStatsScreen"), arguments);
    // Pushed and not replaced: the dashboard has to survive beneath to read its figures again
    // afterwards.
    _navigateTo10(ecran);
    co_await attendreDestruction(ecran);
    // The figures are read again once the data screen is closed.
    if (moi) co_await moi->_refreshStats();
}

// Neither this nor _doImport() awaits the task, so the menu handler ends while the data screen is
// still open.
void Dashboard::_doExport() { ouvrirSynchronisation(0); }

void Dashboard::_doImport() { ouvrirSynchronisation(1); }

void Dashboard::_onImportProgress()
{
    const auto& p = AutoSyncService::instance().importProgress();
    // Progress signals also come while an import is running; the reload waits for the one that
    // marks its end. A dashboard that is no longer in front ignores it.
    if (!p || !p->termine || !affiche()) return;
    // The values come first: this call runs to its end at once and sets the role, the rights and
    // the sector by which the new figures will be drawn.
    _loadBusinessName();
    _refreshStats();
}

QCoro::Task<> Dashboard::_doLogout()
{
    PreferencesStore* store = &prefs();
    co_await LogoutService::logout(this, store);
}

QCoro::Task<QList<QVariantMap>> Dashboard::_loadSuccursalesList()
{
    const QString idm = PreferencesService::instance().getString(QStringLiteral("idm")).value_or(QString());
    // Without an account identifier there is nothing to list, and the selector then offers just
    // "Toutes les succursales".
    if (idm.isEmpty()) co_return QList<QVariantMap>{};
    co_return co_await listeSuccursalesMarchand(_db, _valeurs.internet_only == QLatin1String("oui"), idm,
                                                QStringLiteral("_loadSuccursalesList"));
}

QCoro::Task<> Dashboard::_showSuccursaleSelector()
{
    QPointer<Dashboard> moi(this);
    const QString idsuc = PreferencesService::instance().getString(QStringLiteral("idsuc")).value_or(QString());
    const QList<QVariantMap> liste = co_await _loadSuccursalesList();
    // The list may take time to arrive; if the user has gone to another screen meanwhile, the
    // sheet is not opened.
    if (!moi || !moi->affiche()) co_return;
    // The branch in view wins over the stored one. A view of all branches is a present but empty
    // id, so it is kept here and matches the first row, whose id is empty too.
    const QString courant = _idSucVue.value_or(idsuc);
    auto* feuille = new FeuilleBas(this, 0.9, QStringLiteral("FeuilleChoisirSuccursale"));
    auto* vue = feuille->listeTitree(QStringLiteral("Choisir une succursale"), QStringLiteral("listeSuccursales"));
    const QColor vert(0x2e, 0x7d, 0x32);
    auto ajouter = [&](const QString& texte, const QString& id, const QString& nom, const QString& secteur) {
        // Every row has its mark, so the names stand in one column: a tick on the current choice.
        auto* item = new QListWidgetItem(texte, vue);
        item->setIcon(id == courant ? icone(QStringLiteral("check_circle"), vert)
                                    : icone(QStringLiteral("radio_button_unchecked"), QColor(0x90, 0xa4, 0xae)));
        if (id == courant) item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("sélectionnée"));
        // The row carries its id, name and sector, so the click reads them from here and not from
        // the displayed text, where name and sector may be joined by a line break.
        item->setData(Qt::UserRole, id);
        item->setData(Qt::UserRole + 1, nom);
        item->setData(Qt::UserRole + 2, secteur);
        if (id == courant) item->setForeground(vert);
        return item;
    };
    QListWidgetItem* toutes = ajouter(QStringLiteral("Toutes les succursales"), QString(), QStringLiteral("Toutes les succursales"), QString());
    QFont gras = vue->font();
    gras.setBold(true);
    toutes->setFont(gras);
    auto* separation = new QListWidgetItem(vue);
    // Without flags this thin row cannot be selected, and the click handler below ignores it.
    separation->setFlags(Qt::NoItemFlags);
    separation->setSizeHint(QSize(10, 6));
    for (const auto& e : liste) {
        const QString nom = e.value(QStringLiteral("nom_succursal")).toString();
        const QString secteur = e.value(QStringLiteral("secteur")).toString();
        ajouter(secteur.isEmpty() ? nom : nom + QStringLiteral("\n") + secteur, e.value(QStringLiteral("id_suc")).toString(), nom, secteur);
    }
    const int hf = qMax(1, window()->height());
    // The sheet grows with the list between 0.3 and 0.9 of the window. In a window 800 high, 5
    // branches give (150 + 280) / 800 = 0.5375, 1 branch gives 0.2575 and is raised to 0.3, and 20
    // branches give 1.5875 and are cut to 0.9. The height is at least 1, which avoids a division
    // by zero.
    feuille->setFraction(qBound(0.3, (150.0 + 56.0 * liste.size()) / hf, 0.9));
    // Empty means the sheet was closed without a choice. An empty id would not do as that sign,
    // because it stands for all branches.
    auto choisi = std::make_shared<std::optional<QStringList>>();
    connect(vue, &QListWidget::itemClicked, feuille, [feuille, choisi](QListWidgetItem* item) {
        if (!(item->flags() & Qt::ItemIsEnabled)) return;
        *choisi = QStringList{item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString(),
                              item->data(Qt::UserRole + 2).toString()};
        feuille->fermer();
    });
    // Activating a row from the keyboard is not a click; passing it on as one gives both the same
    // handler.
    connect(vue, &QListWidget::itemActivated, feuille, [vue](QListWidgetItem* item) { emit vue->itemClicked(item); });
    feuille->ouvrir();
    vue->setFocus();
    co_await FeuilleBas::attendreFermeture(feuille);
    // The choice is applied after the sheet has closed, because applying it can replace the
    // dashboard on which the sheet was opened.
    if (moi && *choisi) co_await moi->_applySuccursaleView((**choisi)[0], (**choisi)[1], (**choisi)[2]);
}

QCoro::Task<> Dashboard::_applySuccursaleView(QString id, QString nom, QString secteur)
{
    _idSucVue = id;
    _nomVue = nom;
    // Started before the rebuild so that the loading flag is up: the new name then appears without
    // the old branch's cards under it.
    _chargerFigures(id);
    reconstruire();
    // Viewing all branches changes this dashboard alone. The stored branch stays as it was, and
    // nothing below runs.
    if (id.isEmpty()) co_return;
    // One file replacement: the branch, its name and its sector never go out of step.
    QList<QPair<QString, QString>> valeurs = {{QStringLiteral("idsuc"), id}};
    // An empty name or sector is left out, so it does not overwrite the stored one.
    if (!nom.isEmpty()) valeurs.append({QStringLiteral("nomsuccursale"), nom});
    if (!secteur.isEmpty()) valeurs.append({QStringLiteral("secteur"), secteur});
    // The works of the branch left end first: none writes the branch left once it is left.
    if (prefs().texte(QStringLiteral("idsuc")) != id) TravailPour::changerDeCompte();
    prefs().setStrings(valeurs);
    // These two come after the write, so whatever they read from the preferences already belongs
    // to the new branch.
    AutoSyncService::instance().evaluerImportInitial();
    AutoSyncService::instance().kick();
    // A new dashboard reads the values and figures from the start. The new branch may have another
    // sector, and its own start then routes it to the home that sector calls for.
    if (affiche()) _navigateTo(new Dashboard);
}

QCoro::Task<> Dashboard::checkAndDownloadLogo()
{
    QPointer<Dashboard> moi(this);
    try {
        const QString adresse = PreferencesService::instance().getString(QStringLiteral("logo")).value_or(QString());
        const QString dossier = Dossiers::documents() + QStringLiteral("/img");
        const QString fichier = co_await telechargerLogo(dossier, adresse);
        // An empty file name means there is nothing to announce. The download can outlast the
        // dashboard, so the message needs one that still exists and is in front.
        if (!fichier.isEmpty() && moi && moi->affiche())
            BarreMessage::afficher(moi, QStringLiteral("Logo mis à jour"), BarreMessage::neutre(), 4000);
    } catch (const std::exception& e) {
        // A failure goes to the log without a message on the screen, and the user can carry on.
        journal(QStringLiteral("checkAndDownloadLogo: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> Dashboard::_openBonsdeSortie()
{
    // Nothing is printed when the query or the layout fails; routed printing ends the attempt.
    try {
        // The menu starts this task without awaiting it, so an error has to be caught here to
        // reach the log.
        co_await imprimerFeuilleSoins(_db);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Administration des soins: ") + QString::fromUtf8(e.what()));
    }
}
}
