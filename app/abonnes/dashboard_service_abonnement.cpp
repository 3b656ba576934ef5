/*
 * Shows the home of the subscription sector: four cards with a figure each, a bar with a menu, and
 * the ways into the other screens. The constructor builds the widgets, then starts _refresh(),
 * which reads the preferences, awaits the treasury totals and then the subscriber count, and
 * writes them into the cards. A card or most menu entries lead to _go(), which refreshes again
 * once the opened screen closes. Overlapping refreshes are told apart by the counter _demandes,
 * and the cards are reached by their position in the list.
 */
#include "abonnes/dashboard_service_abonnement.h"
#include "abonnes/api_abonnes.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "notifications/notification_bell.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "stock/stock_ecarts_screen.h"
#include "utilisateurs/succursale_switcher.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

CarteAbonnement::CarteAbonnement(const QString& titre, const QColor& couleur, QWidget* parent)
    : QAbstractButton(parent), _titre(titre), _couleur(couleur)
{
    setText(titre);
    setCursor(Qt::PointingHandCursor);
    accueil::carteAuClavier(this);
    // placerCartes() computes the grid's height from this same 90, so the two must change
    // together.
    setFixedHeight(90);
    setMinimumWidth(120);
    // A waiting mark, kept until _refresh() writes the first figure.
    setValeur(QStringLiteral("..."));
}

void CarteAbonnement::setValeur(const QString& v)
{
    _valeur = v;
    // Heard as it is seen: the title, then the figure (a line per currency).
    accueil::nommerCarte(this, QStringList{_titre} + v.split(QLatin1Char('\n')));
    update();
}

void CarteAbonnement::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = accueil::cadreCarte(p, this, _couleur, 10);
    p.fillRect(QRectF(r.left(), r.top() + 10, 4, r.height() - 20), _couleur);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(font().pointSizeF() * 0.85);
    p.setFont(f);
    p.setPen(palette().placeholderText().color());
    // The 22 taken off the width is the 14 of left inset plus 8 kept free on the right; the value
    // below uses the same inset.
    const QRectF zoneTitre(r.left() + 14, r.top() + 8, r.width() - 22, QFontMetrics(f).height());
    p.drawText(zoneTitre, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(titre(), Qt::ElideRight, int(zoneTitre.width())));
    QFont v = font();
    v.setBold(true);
    p.setFont(v);
    p.setPen(_couleur);
    // At most two lines of the value (one currency a line).
    const QStringList lignes = _valeur.split(QLatin1Char('\n'));
    // With three currencies the third line isn't drawn, though setValeur() has still given it to
    // the accessible name. A single line passes through unchanged.
    const QString deux = lignes.mid(0, 2).join(QLatin1Char('\n'));
    p.drawText(QRectF(r.left() + 14, zoneTitre.bottom() + 4, r.width() - 22, r.bottom() - zoneTitre.bottom() - 8), Qt::AlignLeft | Qt::AlignTop, deux);
}

namespace {
// One card: its title, its colour and the screen it opens. The screen's name also forms the card's
// object name.
struct DefCarte {
    const char* titre;
    QRgb couleur;
    const char* ecran;
};
// The order is a contract: _refresh() writes the count to index 0 and the treasury figures to 1, 2
// and 3. A card inserted or moved here needs those indexes changed too.
const DefCarte cartesAbonnement[] = {
    {"Abonnés", 0x1565C0, "AbonnesServiceScreen"},
    {"Total Entrées", 0x2E7D32, "ApprovisionCaissePage"},
    {"Dépenses", 0xC62828, "DepensesScreen"},
    {"Solde", 0x6A1B9A, "RapportCaisseScreen"},
};
}

DashboardServiceAbonnement::DashboardServiceAbonnement(QWidget* parent) : QWidget(parent), _stats(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("DashboardServiceAbonnement"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Tableau de bord"));
    // The bar calls back in two cases: a change of branch reloads the figures, and the menu is
    // rebuilt before it is shown, so its entries follow the current role and mode.
    const accueil::BarreAccueil barre = accueil::barre(
        this, {.nom = QStringLiteral("barreAbonnement"), .fond = QStringLiteral("#1565C0"), .styleEnfants = QStringLiteral(" QLabel{color:white;}"),
               .titre = {{}, QStringLiteral("nomSuccursale"), QStringLiteral("font-weight:bold;font-size:16px;")},
               .sousTitre = {QStringLiteral("Tableau de bord")}, .succursaleChangee = [this] { _refresh(); }, .tailleLogo = 40,
               .nomBoutonMenu = QStringLiteral("boutonMenu"), .avantMenu = [this] { reconstruireMenu(); }});
    _succursale = barre.titre;
    _menu = barre.menu;
    QVBoxLayout* l = barre.racine;
    auto* actualiser = new QToolButton(barre.barre);
    actualiser->setObjectName(QStringLiteral("boutonActualiser"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setAutoRaise(true);
    poserIcone(actualiser, QStringLiteral("refresh"), Qt::white);
    connect(actualiser, &QToolButton::clicked, this, [this] { _refresh(); });
    barre.ligne->insertWidget(barre.ligne->indexOf(barre.logo), actualiser);

    _pages = new QStackedWidget(this);
    auto* progres = new QProgressBar(_pages);
    // An empty range makes the bar a busy indicator with no percentage. It is page 0 of the stack,
    // and _refresh() moves to page 1 when the first figures arrive.
    progres->setRange(0, 0);
    progres->setTextVisible(false);
    progres->setAccessibleName(QStringLiteral("Chargement"));
    _pages->addWidget(progres);
    auto* defil = new QScrollArea(_pages);
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* centre = new QHBoxLayout(page);
    auto* colonne = new QWidget(page);
    colonne->setMaximumWidth(1100);
    auto* v = new QVBoxLayout(colonne);
    _bienvenue = new QLabel(colonne);
    _bienvenue->setObjectName(QStringLiteral("texteBienvenue"));
    QFont fb = _bienvenue->font();
    fb.setPointSizeF(fb.pointSizeF() * 1.3);
    _bienvenue->setFont(fb);
    v->addWidget(_bienvenue);
    auto* grille = new QWidget(colonne);
    _grille = new QGridLayout(grille);
    _grille->setContentsMargins(0, 0, 0, 0);
    _grille->setSpacing(10);
    for (const DefCarte& d : cartesAbonnement) {
        // QColor::fromRgb ignores the alpha bits, so the table's colours, written without alpha,
        // come out opaque.
        auto* c = new CarteAbonnement(QString::fromUtf8(d.titre), QColor::fromRgb(d.couleur), grille);
        c->setObjectName(QStringLiteral("carte_") + QString::fromLatin1(d.ecran));
        const QString ecran = QString::fromLatin1(d.ecran);
        connect(c, &QAbstractButton::clicked, this, [this, ecran] { _go(ecran); });
        _cartes << c;
    }
    v->addWidget(grille);
    v->addStretch();
    centre->addWidget(colonne);
    defil->setWidget(page);
    _pages->addWidget(defil);
    l->addWidget(_pages, 1);
    // Places the cards once now, without waiting for a resize event; the grid has none of them
    // until this call.
    placerCartes();

    accueil::demarrer(this);
    _loadPrefs();
    // The task isn't awaited, as a constructor can't suspend; the coroutine goes on by itself and
    // guards against the widget's end.
    _refresh();
}

// The limits belong to the wider layout: 599 gives 2 columns, 600 gives 3, 899 still 3 and 900
// gives 4.
int DashboardServiceAbonnement::colonnesPour(int largeur) { return largeur < 600 ? 2 : largeur < 900 ? 3 : 4; }

void DashboardServiceAbonnement::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placerCartes();
}

void DashboardServiceAbonnement::placerCartes()
{
    // The column is at most 1100 wide, inside the page's own margins.
    const int n = colonnesPour(qMin(width(), 1100) - 40);
    // Resize events come in bursts; the grid is touched only when the number of columns changes.
    if (n == _colonnes) return;
    _colonnes = n;
    accueil::placerCartes(_grille, _cartes, n);
    // The cards draw themselves and give the grid no height of their own: it is set here.
    const int rangees = int((_cartes.size() + n - 1) / n);
    _grille->parentWidget()->setFixedHeight(rangees * 90 + (rangees - 1) * 10);
}

// Runs at each refresh as well as at construction, so the name, role and mode shown follow the
// preferences after a change of branch. reconstruireMenu() relies on the values kept here.
void DashboardServiceAbonnement::_loadPrefs()
{
    const auto& p = prefs();
    _nomSuccursale = p.texte(QStringLiteral("nomsuccursale"));
    _nom = p.texte(QStringLiteral("nom"));
    _secteur = p.texte(QStringLiteral("secteur"), QStringLiteral("SERVICE ABONNEMENT"));
    _online = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _role = p.texte(QStringLiteral("role"));
    _succursale->setText(_nomSuccursale);
    _bienvenue->setText(QStringLiteral("Bienvenue,\n") + _nom);
}

// Counts on the server when the preference `internet_only` is "oui", otherwise in the local
// database. An exception from either path ends in the catch and gives 0, so the caller needs no
// handler.
QCoro::Task<int> DashboardServiceAbonnement::_loadAbonnesCount()
{
    try {
        const auto& p = prefs();
        if (p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")) {
            auto appel = abonnes::ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiAbonnes), QStringLiteral("get_abonnes"), {},
                                                      std::chrono::seconds(12), abonnes::ApiAbonnes::Genre::Lecture);
            const QJsonValue data = co_await std::move(appel);
            // The server sends the list, not a number: the count is its length, and 0 when `data`
            // is not a list.
            co_return int(data.toArray().size());
        }
        auto& db = ServiceLocator().databaseService();
        // The database must be initialised before the query. The count is then limited to the
        // current merchant and branch by bound values, in the order of the question marks.
        co_await db.init();
        const Lignes l = db.rawQuery(QStringLiteral("SELECT COUNT(*) as t FROM abonnes_service WHERE idm=? AND id_suc=? AND status=?"),
                                     {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), QStringLiteral("0")});
        co_return l.isEmpty() ? 0 : l.first().value(QStringLiteral("t")).toInt();
    } catch (...) {
        // The count never fails the home.
    }
    co_return 0;
}

// Two awaits split the work, and during each the user may close the home or ask for another
// refresh. After each one the coroutine therefore checks both before touching a member.
QCoro::Task<> DashboardServiceAbonnement::_refresh()
{
    QPointer<DashboardServiceAbonnement> moi(this);
    // If request 1 is still waiting when request 2 starts, _demandes is 2; request 1 then resumes,
    // finds 1 != 2 and stops without writing.
    const int demande = ++_demandes;
    _loadPrefs();
    // Each card shows the latest request's answer only.
    const DashboardStats s = co_await _stats.loadAll();
    // `moi` is tested first, because reading _demandes goes through `this`, which may be gone.
    if (!moi || demande != _demandes) co_return;
    _cartes.at(1)->setValeur(s.totaux_tresorerie);
    _cartes.at(2)->setValeur(s.total_depenses);
    _cartes.at(3)->setValeur(s.solde_tresorerie);
    // The page is shown before the count is awaited, so a slow server, given up to 12 seconds,
    // delays only the first card.
    _pages->setCurrentIndex(1);
    const int n = co_await _loadAbonnesCount();
    if (!moi || demande != _demandes) co_return;
    _cartes.at(0)->setValeur(QString::number(n));
    // Set only by a refresh that got through both awaits as the latest one, so the four cards have
    // been filled by then.
    _pret = true;
}

// Without a navigator nothing happens, and the screen isn't even created, so no ownerless widget
// is left behind.
void DashboardServiceAbonnement::_go(const QString& ecran, const QVariantMap& arguments)
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    QWidget* w = creerEcran(ecran, arguments);
    QPointer<DashboardServiceAbonnement> moi(this);
    // Registered before the push so the closing can't be missed. What was done in the screen may
    // have changed the figures, hence the refresh; the QPointer covers a home destroyed first.
    apresFermeture(w, this, [moi] {
        if (moi) moi->_refresh();
    });
    nav->push(w);
}

void DashboardServiceAbonnement::reconstruireMenu()
{
    // Clearing deletes the actions the menu owns along with their connections, so repeated
    // openings don't pile up entries.
    _menu->clear();
    QAction* tete = _menu->addAction(icone(QStringLiteral("home")), _secteur);
    // The first line is a heading with the sector's name; disabled, it can't be triggered.
    tete->setEnabled(false);
    _menu->addSeparator();
    // The text is what the user reads, while `valeur` is the key _onMenuSelected() routes on:
    // "Exporter les abonnés en ligne" travels as "Exporter". The two can differ, but the key must
    // match there.
    const auto entree = [this](const QString& texte, const QString& valeur, const QString& ic) {
        QAction* a = _menu->addAction(icone(ic), texte);
        a->setObjectName(valeur);
        connect(a, &QAction::triggered, this, [this, valeur] { _onMenuSelected(valeur); });
    };
    entree(QStringLiteral("Profil"), QStringLiteral("Profil"), QStringLiteral("person"));
    entree(QStringLiteral("Travailleurs"), QStringLiteral("Travailleurs"), QStringLiteral("badge"));
    if (_isAdmin()) {
        entree(QStringLiteral("Transactions Mobile Money"), QStringLiteral("Transactions Mobile Money"), QStringLiteral("phone_android"));
        entree(QStringLiteral("Succursales"), QStringLiteral("Succursales"), QStringLiteral("store"));
    }
    entree(QStringLiteral("Comptes de Trésorerie"), QStringLiteral("Comptes de Trésorerie"), QStringLiteral("account_balance"));
    // The exchange entries appear only when the home isn't in online mode, where the count is read
    // from the server and not from the local table.
    if (_online != QLatin1String("oui")) {
        entree(QStringLiteral("Exporter les abonnés en ligne"), QStringLiteral("Exporter"), QStringLiteral("cloud_upload"));
        entree(QStringLiteral("Importer les abonnés en local"), QStringLiteral("Importer"), QStringLiteral("cloud_download"));
    }
    entree(QStringLiteral("Annonces"), QStringLiteral("Annonces"), QStringLiteral("campaign"));
    entree(QStringLiteral("Fichiers Sauvegardés"), QStringLiteral("Fichiers Sauvegardés"), QStringLiteral("folder"));
    entree(QStringLiteral("Nous contacter"), QStringLiteral("Contact"), QStringLiteral("contact_support"));
    // Must stay the last entry, since the renaming below takes the menu's last action. The lambda
    // captured the accented key, so routing isn't affected by the new object name.
    entree(QStringLiteral("Déconnexion"), QStringLiteral("Déconnexion"), QStringLiteral("logout"));
    // Every home's way out carries the same unaccented name.
    _menu->actions().last()->setObjectName(QStringLiteral("Deconnexion"));
}

void DashboardServiceAbonnement::_onMenuSelected(const QString& valeur)
{
    // Keys are the `valeur` strings of reconstruireMenu(), accents included. The keys that need an
    // argument or a path of their own are left out and handled below.
    static const QHash<QString, QString> ecrans{{QStringLiteral("Profil"), QStringLiteral("ProfileScreen")},
                                                {QStringLiteral("Travailleurs"), QStringLiteral("GestionPersonnel")},
                                                {QStringLiteral("Transactions Mobile Money"), QStringLiteral("TransactionMobileMoneyScreen")},
                                                {QStringLiteral("Succursales"), QStringLiteral("SuccursalPage")},
                                                {QStringLiteral("Comptes de Trésorerie"), QStringLiteral("GestionCompteScreen")},
                                                {QStringLiteral("Annonces"), QStringLiteral("AnnoncesScreen")},
                                                {QStringLiteral("Fichiers Sauvegardés"), QStringLiteral("MesFichiers")}};
    // Export and import open the same screen and differ only by `onglet`, 0 or 1. A key matched by
    // no branch does nothing.
    if (ecrans.contains(valeur)) _go(ecrans.value(valeur));
    else if (valeur == QLatin1String("Exporter")) _go(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}});
    else if (valeur == QLatin1String("Importer")) _go(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}});
    else if (valeur == QLatin1String("Contact")) {
        // Pushed directly and not through _go(), so closing this page doesn't reload the figures.
        if (auto* n = navigateurDe(this)) n->push(creerEcran(QStringLiteral("ContactPage")));
    } else if (valeur == QStringLiteral("Déconnexion")) LogoutService::logout(this);
}
}
