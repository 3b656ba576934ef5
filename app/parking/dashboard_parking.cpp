/*
 * Shows the parking home: counters, the day's takings, shortcuts and two groups of charts split by
 * currency, with a menu and a floating button that open other screens. The constructor builds the
 * fixed widgets once; _loadAll then fetches three sets of figures, and afficher writes them out
 * and rebuilds the charts. While a load runs, the stack shows its waiting page instead of the
 * figures. Closing a screen opened through _go loads them again, as does the branch switcher. The
 * menu and the shortcuts are read from two constant tables, whose screen names go to creerEcran.
 */
#include "ecrans_secteur/accueil_secteur.h"
#include "parking/dashboard_parking.h"
#include "components/bandeau_ecran.h"
#include "components/vider_disposition.h"
#include "components/graphiques.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "notifications/notification_bell.h"
#include "parking/ecran_parking.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/nombres.h"
#include "stock/stock_ecarts_screen.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zolt {

namespace {
// One menu row. The key is what _onMenu receives and, except for the sign-out row, the action's
// object name. An empty key stands for a separator, and admin rows are left out for other users.
struct DefMenuParking {
    const char* cle;
    const char* libelle;
    bool admin;
    const char* ecran;
    const char* icone;
};
// The order here is the order on screen. Keys other than the separators' must stay unique, because
// _onMenu acts on the first match. The sign-out row has no screen, as it is handled before the
// table is searched.
const DefMenuParking defsMenuParking[] = {
    {"live", "Parking en direct", false, "ParkingLiveScreen", "directions_car"},
    {"tarifs", "Grille tarifaire", false, "ParkingTarifsScreen", "sell"},
    {"abonnes", "Abonnés", false, "ParkingAbonnesScreen", "card_membership"},
    {"places", "Emplacements", false, "ParkingPlacesScreen", "local_parking"},
    {"", "", false, "", ""},
    {"rapport", "Rapport de caisse", false, "ParkingRapportCaisseScreen", "receipt_long"},
    {"depenses", "Dépenses", false, "DepensesScreen", "money_off"},
    {"comptes", "Comptes de trésorerie", false, "GestionCompteScreen", "account_balance"},
    {"travailleurs", "Travailleurs", false, "GestionPersonnel", "badge"},
    {"transactions_mm", "Transactions Mobile Money", true, "TransactionMobileMoneyScreen", "phone_android"},
    {"succursales", "Succursales", true, "SuccursalPage", "store"},
    {"", "", false, "", ""},
    {"profil", "Profil", false, "ProfileScreen", "person"},
    {"Annonces", "Annonces", false, "AnnoncesScreen", "campaign"},
    {"Fichiers Sauvegardés", "Fichiers Sauvegardés", false, "MesFichiers", "folder"},
    {"Contact", "Nous contacter", false, "ContactPage", "contact_support"},
    {"logout", "Déconnexion", false, "", "logout"},
};

// One shortcut: its label also gives the button's object name and accessible name, and its colour
// gives both the text and a pale background.
struct ActionRapideParking {
    const char* libelle;
    const char* icone;
    const char* couleur;
    const char* ecran;
};
// Laid out three to a row in this order; actionsRapides reads the same table.
const ActionRapideParking actionsParking[] = {
    {"Entrée / Sortie", "directions_car", "#22C55E", "ParkingLiveScreen"},
    {"Tarifs", "sell", "#002060", "ParkingTarifsScreen"},
    {"Abonnés", "card_membership", "#0EA5E9", "ParkingAbonnesScreen"},
    {"Emplacements", "local_parking", "#8B5CF6", "ParkingPlacesScreen"},
    {"Rapport caisse", "receipt_long", "#F59E0B", "ParkingRapportCaisseScreen"},
    {"Dépenses", "money_off", "#EF4444", "DepensesScreen"},
};

// Ring colours, taken by position and started again from the first when a ring has more than six
// kinds.
const QStringList dpPalette{QStringLiteral("#002060"), QStringLiteral("#0EA5E9"), QStringLiteral("#22C55E"),
                            QStringLiteral("#F59E0B"), QStringLiteral("#EF4444"), QStringLiteral("#8B5CF6")};

double dpNombre(const QVariant& v) { return ParkingService::_d(v); }
}

// The sheet is tied to the object name so that the border and background stay on the card and do
// not spread to the labels inside it.
_ParkingCountCard::_ParkingCountCard(const QString& titre, const QString& icone, const QColor& couleur, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("carteParking"));
    setStyleSheet(QStringLiteral("#carteParking{background:white;border-radius:12px;border:1px solid #E5E7EB;}"));
    auto* l = new QVBoxLayout(this);
    auto* haut = new QHBoxLayout;
    haut->addWidget(etiquetteIcone(icone, 22, couleur, this));
    _valeur = new QLabel(QStringLiteral("0"), this);
    _valeur->setStyleSheet(QStringLiteral("font-size:22px;font-weight:bold;color:%1;").arg(couleur.name()));
    haut->addWidget(_valeur);
    haut->addStretch();
    l->addLayout(haut);
    _titre = new QLabel(titre, this);
    _titre->setStyleSheet(QStringLiteral("font-size:11px;color:#6B7280;"));
    l->addWidget(_titre);
    // A Tab stop heard as it is seen: what it counts, then the figure.
    accueil::carteAuClavier(this);
    accueil::nommerCarte(this, {titre, _valeur->text()});
}

// The spoken name holds a copy of the figure, so it is written again with each new value;
// otherwise a screen reader would go on saying the old one.
void _ParkingCountCard::setValeur(const QString& v)
{
    _valeur->setText(v);
    accueil::nommerCarte(this, {_titre->text(), v});
}
QString _ParkingCountCard::titre() const { return _titre->text(); }
QString _ParkingCountCard::valeur() const { return _valeur->text(); }

// An unknown kind is returned as it stands, so it still gets a label in the ring's legend: "autre"
// reads "autre".
QString DashboardParkingScreen::_labelType(const QString& type)
{
    if (type == QLatin1String("ticket")) return QStringLiteral("Tickets");
    if (type == QLatin1String("abonnement")) return QStringLiteral("Abonnements");
    if (type == QLatin1String("penalite")) return QStringLiteral("Pénalités");
    return type;
}

// Builds the widgets first and starts the load last, because a coroutine runs at once up to its
// first wait and _loadAll already uses the stack.
DashboardParkingScreen::DashboardParkingScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardParkingScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Parking"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("barreParking"));
    barre->setAttribute(Qt::WA_StyledBackground);
    barre->setStyleSheet(QStringLiteral("#barreParking{background:#002060;} #barreParking QLabel{color:white;}"));
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(16, 6, 8, 6);
    auto* titre = new QLabel(QStringLiteral("Parking"), barre);
    titre->setObjectName(QStringLiteral("titreParking"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    lb->addWidget(titre, 1);
    // The switcher calls back into _loadAll, so the figures change without the screen being
    // rebuilt.
    lb->addWidget(new SuccursaleSwitcher([this](const QString&, const QString&) { _loadAll(); }, barre));
    lb->addWidget(new NotificationBell(Qt::white, barre));
    lb->addWidget(new Logo(36, barre));
    auto* menuBtn = new QToolButton(barre);
    menuBtn->setObjectName(QStringLiteral("menuParking"));
    menuBtn->setAccessibleName(QStringLiteral("Menu"));
    menuBtn->setAutoRaise(true);
    poserIcone(menuBtn, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menuBtn);
    _menu = new QMenu(menuBtn);
    // Filled at each opening and not once here, so that the admin rows follow the user's rights at
    // that moment.
    connect(_menu, &QMenu::aboutToShow, this, &DashboardParkingScreen::reconstruireMenu);
    menuBtn->setMenu(_menu);
    ouvrirMenuAuClic(menuBtn);
    lb->addWidget(menuBtn);
    l->addWidget(barre);

    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement…"), _pile);
    attente->setAlignment(Qt::AlignCenter);
    // The waiting label has to be added first and the scrolling page second: _loadAll and afficher
    // select them by index, 0 and 1.
    _pile->addWidget(attente);
    auto* defil = new QScrollArea(_pile);
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(defil);
    page->setObjectName(QStringLiteral("pageParking"));
    page->setStyleSheet(QStringLiteral("#pageParking{background:#F3F4F6;}"));
    auto* lp = new QVBoxLayout(page);
    // The wide bottom margin leaves space under the last card, where the floating button lies over
    // the page.
    lp->setContentsMargins(16, 16, 16, 96);
    lp->setSpacing(12);

    auto* entete = new QFrame(page);
    entete->setObjectName(QStringLiteral("enteteParking"));
    entete->setStyleSheet(QStringLiteral("#enteteParking{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #002060,stop:1 #0EA5E9);"
                                         "border-radius:14px;} #enteteParking QLabel{color:white;background:transparent;}"));
    auto* le = new QHBoxLayout(entete);
    auto* rond = etiquetteIcone(QStringLiteral("local_parking"), 28, Qt::white, entete);
    rond->setFixedSize(48, 48);
    rond->setAlignment(Qt::AlignCenter);
    // A radius of 24 on a 48 px square makes a full circle.
    rond->setStyleSheet(QStringLiteral("background:rgba(255,255,255,40);border-radius:24px;"));
    le->addWidget(rond);
    auto* textes = new QVBoxLayout;
    _bonjour = new QLabel(QStringLiteral("Bonjour"), entete);
    _bonjour->setObjectName(QStringLiteral("bonjour"));
    _bonjour->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    _sousTitreLbl = new QLabel(entete);
    _sousTitreLbl->setObjectName(QStringLiteral("sousTitreParking"));
    textes->addWidget(_bonjour);
    textes->addWidget(_sousTitreLbl);
    le->addLayout(textes, 1);
    lp->addWidget(entete);

    auto* grille = new QHBoxLayout;
    // Same order as the keys in afficher, which fills the cards by position.
    _cartes << new _ParkingCountCard(QStringLiteral("Présents"), QStringLiteral("directions_car"), QColor(0x00, 0x20, 0x60), page)
            << new _ParkingCountCard(QStringLiteral("Tickets/jour"), QStringLiteral("confirmation_number"), QColor(0x0E, 0xA5, 0xE9), page)
            << new _ParkingCountCard(QStringLiteral("Abonnés"), QStringLiteral("card_membership"), QColor(0x22, 0xC5, 0x5E), page);
    for (auto* c : _cartes) grille->addWidget(c);
    lp->addLayout(grille);

    // A child kept as a member because afficher hides the whole band, caption included, when the
    // day has no takings.
    _bandeau = new QFrame(page);
    _bandeau->setObjectName(QStringLiteral("recetteJour"));
    _bandeau->setStyleSheet(QStringLiteral("#recetteJour{background:rgba(34,197,94,30);border:1px solid #22C55E;border-radius:12px;}"));
    auto* lr = new QHBoxLayout(_bandeau);
    lr->addWidget(etiquetteIcone(QStringLiteral("payments"), 24, QColor(0x22, 0xC5, 0x5E), _bandeau));
    auto* colR = new QVBoxLayout;
    auto* legende = new QLabel(QStringLiteral("Recette du jour"), _bandeau);
    legende->setStyleSheet(QStringLiteral("font-size:11px;color:#166534;"));
    _recette = new QLabel(_bandeau);
    _recette->setObjectName(QStringLiteral("montantsRecette"));
    _recette->setWordWrap(true);
    _recette->setStyleSheet(QStringLiteral("font-weight:bold;color:#166534;"));
    colR->addWidget(legende);
    colR->addWidget(_recette);
    lr->addLayout(colR, 1);
    lp->addWidget(_bandeau);

    auto* actions = new QGridLayout;
    actions->setSpacing(10);
    int i = 0;
    for (const auto& a : actionsParking) {
        const QString libelle = QString::fromUtf8(a.libelle);
        const QColor c(QString::fromLatin1(a.couleur));
        auto* b = new QPushButton(libelle, page);
        b->setObjectName(QStringLiteral("action_") + libelle);
        b->setAccessibleName(libelle);
        poserIcone(b, QString::fromLatin1(a.icone), c);
        b->setIconSize(QSize(26, 26));
        b->setMinimumHeight(64);
        // The background is the action's colour at an alpha of 30 out of 255, written with the
        // alpha first: #22C55E gives #1e22c55e, while the text keeps the full colour.
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:12px;font-weight:bold;}")
                             .arg(QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb), c.name()));
        // Captured by value below, since the click comes long after this loop has ended.
        const QString ecran = QString::fromLatin1(a.ecran);
        connect(b, &QPushButton::clicked, this, [this, ecran] { _go(ecran); });
        // Three columns: the fifth shortcut, i = 4, goes to row 1, column 1, counted from 0.
        actions->addWidget(b, i / 3, i % 3);
        ++i;
    }
    lp->addLayout(actions);

    // Appends to the page's layout at the moment it is called, so each title must be requested
    // just before its card is added.
    const auto titreSection = [page, lp](const QString& t) {
        auto* s = new QLabel(t, page);
        s->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
        lp->addWidget(s);
    };
    titreSection(QStringLiteral("Recette des 7 derniers jours"));
    // The call also sets _blocsBarres, the layout inside the card that _barChart fills; _anneaux
    // is set the same way below.
    _carteBarres = _chartCard(QStringLiteral("graphiqueSeptJours"), _blocsBarres);
    lp->addWidget(_carteBarres);
    titreSection(QStringLiteral("Répartition des encaissements (aujourd'hui)"));
    _carteAnneau = _chartCard(QStringLiteral("graphiqueRepartition"), _anneaux);
    lp->addWidget(_carteAnneau);
    lp->addStretch();
    defil->setWidget(page);
    _pile->addWidget(defil);
    l->addWidget(_pile, 1);

    // A child of the screen and not of the scrolled page, so it stays still while the page moves.
    // No layout holds it: placerFlottant gives it its place.
    _flottant = new QPushButton(QStringLiteral("Entrée / Sortie"), this);
    _flottant->setObjectName(QStringLiteral("flottantEntreeSortie"));
    poserIcone(_flottant, QStringLiteral("directions_car"), Qt::white);
    _flottant->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:18px;padding:10px 18px;font-weight:bold;}"));
    connect(_flottant, &QPushButton::clicked, this, [this] { _go(QStringLiteral("ParkingLiveScreen")); });
    placerFlottant();

    // Start: none of these waits for another.
    AutoSyncService::instance().kick();
    // The queued call runs from the event loop, after the constructor has returned, and the screen
    // may be gone by then.
    QPointer<DashboardParkingScreen> moi(this);
    QMetaObject::invokeMethod(this, [moi] {
        if (!moi) return;
        EmailVerificationService::check(moi);
        proposerEcartsStock(moi);
    }, Qt::QueuedConnection);
    // The configuration is refreshed before the name and the branch are read from it. Both texts
    // are shown later by afficher, at the end of the load.
    _service.refresh();
    _nom = _service.config().nom;
    _sousTitre = _service.config().idsuc.isEmpty() ? QStringLiteral("Parking") : QStringLiteral("Ma succursale");
    _loadAll();
}

// Makes an empty card and hands back, through blocs, the layout its charts go into. The inner
// stack holds the "Aucune donnée" label at index 0 and the charts at index 1, and dpViderCarte
// relies on both that order and the name "pile".
QWidget* DashboardParkingScreen::_chartCard(const QString& nom, QVBoxLayout*& blocs)
{
    // One chart per currency, one under the other: the card is 220 high for one and grows by
    // 200 for each other currency.
    auto* carte = new QFrame;
    carte->setObjectName(nom);
    carte->setFixedHeight(220);
    carte->setStyleSheet(QStringLiteral("#%1{background:white;border-radius:14px;border:1px solid #E5E7EB;}").arg(nom));
    auto* lay = new QVBoxLayout(carte);
    auto* pile = new QStackedWidget(carte);
    pile->setObjectName(QStringLiteral("pile"));
    lay->addWidget(pile);
    auto* vide = new QLabel(QStringLiteral("Aucune donnée"), pile);
    vide->setObjectName(QStringLiteral("aucuneDonnee"));
    vide->setAlignment(Qt::AlignCenter);
    pile->addWidget(vide);
    auto* contenu = new QWidget(pile);
    contenu->setObjectName(QStringLiteral("contenu"));
    blocs = new QVBoxLayout(contenu);
    blocs->setContentsMargins(0, 0, 0, 0);
    pile->addWidget(contenu);
    return carte;
}

namespace {
// Empties a chart card of its charts and shows its "Aucune donnée", or the charts about to come.
QWidget* dpViderCarte(QWidget* carte, QVBoxLayout* blocs, int nombre)
{
    // The charts are rebuilt at each load, so the previous ones go first; without this they would
    // pile up under each other.
    viderDisposition(blocs);
    auto* pile = carte->findChild<QStackedWidget*>(QStringLiteral("pile"));
    pile->setCurrentIndex(nombre > 0 ? 1 : 0);
    // Three currencies give 220 + 400 = 620. The lower bound keeps an empty card at 220, where -1
    // would shrink it to 20.
    carte->setFixedHeight(220 + 200 * qMax(0, nombre - 1));
    // The content widget, which becomes the parent of the new charts.
    return pile->widget(1);
}

// One currency's chart in its card: the currency's code above the chart, the legend beside it.
void dpBloc(QVBoxLayout* blocs, QWidget* contenu, const QString& devise, const graphiques::Graphique& graphique, const QString& legende)
{
    auto* bloc = new QWidget(contenu);
    bloc->setObjectName(QStringLiteral("graphique_") + devise);
    auto* lb = new QHBoxLayout(bloc);
    lb->setContentsMargins(0, 0, 0, 0);
    auto* gauche = new QVBoxLayout;
    auto* titre = new QLabel(devise, bloc);
    titre->setObjectName(QStringLiteral("deviseGraphique"));
    titre->setStyleSheet(QStringLiteral("font-weight:600;color:#002060;"));
    gauche->addWidget(titre);
    QWidget* vue = graphiques::creerVue(bloc);
    vue->setObjectName(QStringLiteral("vue"));
    vue->setStyleSheet(QStringLiteral("background:transparent;"));
    graphiques::dessiner(vue, graphique);
    gauche->addWidget(vue, 1);
    lb->addLayout(gauche, 1);
    // Bar charts pass an empty legend and so keep the full width; the rings pass one line per
    // kind.
    if (!legende.isEmpty()) {
        auto* leg = new QLabel(legende, bloc);
        leg->setObjectName(QStringLiteral("legende"));
        // The legend colours its squares with span tags, which must be read as markup. The kinds'
        // labels are escaped by _pieChart for the same reason.
        leg->setTextFormat(Qt::RichText);
        lb->addWidget(leg);
    }
    blocs->addWidget(bloc, 1);
}
}

QCoro::Task<> DashboardParkingScreen::_loadAll()
{
    // The screen can be destroyed while a query is awaited, so this pointer is tested before any
    // member is touched again.
    QPointer<DashboardParkingScreen> moi(this);
    // A copy held in the coroutine's frame: the queries go on using it even if the screen and its
    // own service are gone.
    ParkingService s = _service;
    _chargement = true;
    // Back to the waiting page, which also hides the older figures during a reload.
    _pile->setCurrentIndex(0);
    try {
        const QVariantMap stats = co_await s.statsDashboard();
        const QList<QVariantMap> sept = co_await s.recette7Jours();
        const QList<QVariantMap> repartition = co_await s.repartitionJour();
        // Tested once the three answers are in. They are stored together below, so a failure in
        // the last query leaves the previous set whole instead of mixing new counters with old
        // charts.
        if (!moi) co_return;
        _stats = stats;
        _sept = sept;
        _repartition = repartition;
    } catch (const std::exception&) {
        // The previous figures stay; the load shows no message.
    }
    // Tested again for the path through the handler, where the check above was skipped.
    if (!moi) co_return;
    _chargement = false;
    afficher();
}

// Runs at the end of each load, failed ones included, from the members alone. After a first load
// that failed they are still empty, so the band is hidden and both chart cards say "Aucune
// donnée".
void DashboardParkingScreen::afficher()
{
    _bonjour->setText(_nom.isEmpty() ? QStringLiteral("Bonjour") : QStringLiteral("Bonjour, ") + _nom);
    _sousTitreLbl->setText(_sousTitre);
    // In the order in which the constructor created the cards.
    const char* cles[] = {"presents", "ticketsJour", "abonnesActifs"};
    for (int i = 0; i < 3; ++i) _cartes[i]->setValeur(QString::number(ParkingService::_i(_stats.value(QString::fromLatin1(cles[i])))));
    const QVariantMap recette = _stats.value(QStringLiteral("recetteJour")).toMap();
    QStringList items;
    // The takings map a currency to its amount, and a QVariantMap is walked in key order, so FC
    // comes before USD whatever order they were stored in.
    for (auto it = recette.cbegin(); it != recette.cend(); ++it) items << nombres::montantDeuxDecimales(dpNombre(it.value())) + QLatin1Char(' ') + it.key();
    _recette->setText(items.join(QStringLiteral("   •   ")));
    _bandeau->setVisible(!recette.isEmpty());

    _barChart();
    _pieChart();
    // The stack turns to the figures only after both charts are rebuilt, so the change is seen in
    // one step.
    _pile->setCurrentIndex(1);
    placerFlottant();
}

QString DashboardParkingScreen::deviseDe(const QVariantMap& ligne) const
{
    // A receipt without a currency is the user's own, as the day's takings count it.
    const QString d = texteParking(ligne.value(QStringLiteral("devise"))).trimmed();
    return d.isEmpty() ? _service.config().devise : d;
}

bool DashboardParkingScreen::avantDevise(const QString& a, const QString& b) const
{
    // The user's own currency first, the others in alphabetical order: each keeps its place and
    // colour from one chart to the other and from one load to the next.
    const QString moi = _service.config().devise;
    // When just one of the two is the user's own, that one wins; otherwise the codes are compared.
    // With FC as own currency, USD, EUR, FC sort to FC, EUR, USD. Equal codes give false, as the
    // sort requires.
    if ((a == moi) != (b == moi)) return a == moi;
    return a < b;
}

void DashboardParkingScreen::trierDevises(QStringList& devises) const
{
    std::stable_sort(devises.begin(), devises.end(), [this](const QString& a, const QString& b) { return avantDevise(a, b); });
}

void DashboardParkingScreen::_barChart()
{
    // Seven days, oldest first, one bar chart per currency on its own axis: amounts of two
    // currencies are never added together, nor drawn against one scale.
    QStringList devises;
    // Currency, then date, then the sum. A hash keeps no order, which is why the currencies are
    // also listed apart and sorted.
    QHash<QString, QHash<QString, double>> parDevise;
    for (const auto& r : _sept) {
        const QString d = deviseDe(r);
        // Must come before the next line, whose access creates the entry and would make every
        // currency look already known.
        if (!parDevise.contains(d)) devises << d;
        // Rows with the same day and currency are added up.
        parDevise[d][texteParking(r.value(QStringLiteral("date_operation")))] += dpNombre(r.value(QStringLiteral("total")));
    }
    trierDevises(devises);
    const QDate auj = Horloge::maintenant().date();
    QStringList jours, cles;
    for (int i = 6; i >= 0; --i) {
        const QDate d = auj.addDays(-i);
        // These keys are compared with date_operation as text, so the two must keep the same form.
        // The short dates are only for the axis.
        cles << d.toString(QStringLiteral("yyyy-MM-dd"));
        jours << d.toString(QStringLiteral("dd/MM"));
    }
    _barres.clear();
    _hautsAxe.clear();
    QWidget* contenu = dpViderCarte(_carteBarres, _blocsBarres, int(devises.size()));
    for (const QString& devise : devises) {
        QList<double> v;
        double max = 0;
        for (const QString& j : cles) {
            // A day without a row reads as 0, so each currency keeps seven values lined up with
            // the seven labels.
            v << parDevise[devise].value(j);
            max = qMax(max, v.last());
        }
        // Leaves a fifth of headroom above the tallest bar: a best day of 500 gives an axis up to
        // 600. With nothing above 0 the axis ends at 1.2, so its height is never zero.
        const double haut = max > 0 ? max * 1.2 : 1.2;
        // Kept beside the drawing so that devisesBarres and barres can answer without reading the
        // chart.
        _barres.append({devise, v});
        _hautsAxe.insert(devise, haut);
        graphiques::SerieBarres serie{devise, QColor(0x00, 0x20, 0x60), false, v, {}};
        // One bubble per bar, in the same order as the values.
        for (double x : v) serie.bulles << nombres::montantDeuxDecimales(x) + QLatin1Char(' ') + devise;
        graphiques::Barres barres{jours, {serie}, 0.25, haut, false};
        dpBloc(_blocsBarres, contenu, devise, {barres}, QString());
    }
}

void DashboardParkingScreen::_pieChart()
{
    // Today's takings by kind, one ring per currency, each ring's kinds in order of first
    // appearance, kinds of 0 or less left out.
    struct AnneauDevise {
        // The amounts by kind sit in a hash, so ordre remembers the order in which the kinds came.
        QString devise;
        QStringList ordre;
        QHash<QString, double> parType;
    };
    QList<AnneauDevise> anneaux;
    for (const auto& r : _repartition) {
        const double v = dpNombre(r.value(QStringLiteral("total")));
        // Written as a negation so that NaN is dropped too. As only amounts above 0 remain, a ring
        // that exists has a total above 0.
        if (!(v > 0)) continue;
        QString type = texteParking(r.value(QStringLiteral("type_operation")));
        // A kind that is absent or null is counted as "autre"; a kind present but empty keeps its
        // empty text.
        if (!r.contains(QStringLiteral("type_operation")) || r.value(QStringLiteral("type_operation")).isNull()) type = QStringLiteral("autre");
        const QString devise = deviseDe(r);
        auto a = std::find_if(anneaux.begin(), anneaux.end(), [&devise](const AnneauDevise& x) { return x.devise == devise; });
        // The insertion may move the list's storage, so the iterator it returns replaces the old
        // one.
        if (a == anneaux.end()) a = anneaux.insert(anneaux.end(), AnneauDevise{devise, {}, {}});
        // The kind is noted before its amount is added, since the addition creates the entry
        // tested here.
        if (!a->parType.contains(type)) a->ordre << type;
        a->parType[type] += v;
    }
    // Same rule as for the bars, so the currencies come in the same order in both cards.
    std::stable_sort(anneaux.begin(), anneaux.end(), [this](const AnneauDevise& a, const AnneauDevise& b) { return avantDevise(a.devise, b.devise); });
    _parts.clear();
    QWidget* contenu = dpViderCarte(_carteAnneau, _anneaux, int(anneaux.size()));
    for (const AnneauDevise& a : anneaux) {
        double total = 0;
        for (const auto& t : a.ordre) total += a.parType.value(t);
        graphiques::Camembert anneau;
        anneau.trou = 0.45;
        anneau.titresDroits = true;
        QStringList legende;
        for (int i = 0; i < a.ordre.size(); ++i) {
            const double v = a.parType.value(a.ordre[i]);
            // Each share is rounded by itself, so the figures need not add up to 100: three equal
            // kinds read 33% each. The division is sound because the total is above 0 here.
            const QString pct = QString::number(std::lround(v / total * 100)) + QLatin1Char('%');
            // The colour follows the kind's position in this ring, not its name.
            const QColor c(dpPalette[i % dpPalette.size()]);
            // One text per slice, such as "FC Tickets=75%" for 7500 out of 10000.
            _parts << a.devise + QLatin1Char(' ') + _labelType(a.ordre[i]) + QLatin1Char('=') + pct;
            const QString bulle = _labelType(a.ordre[i]) + QStringLiteral(" : ") + nombres::montantDeuxDecimales(v) + QLatin1Char(' ') + a.devise;
            anneau.tranches.append({pct, v, c, true, bulle});
            // An unknown kind reaches this point as raw text, and escaping keeps signs such as <
            // from being read as markup in the legend.
            legende << QStringLiteral("<span style='color:%1'>■</span> %2").arg(c.name(), _labelType(a.ordre[i]).toHtmlEscaped());
        }
        dpBloc(_anneaux, contenu, a.devise, {anneau}, legende.join(QStringLiteral("<br>")));
    }
}

QStringList DashboardParkingScreen::devisesBarres() const
{
    QStringList l;
    for (const auto& b : _barres) l << b.first;
    return l;
}

// A currency that has no chart gives an empty list; one that has a chart gives seven amounts,
// oldest first.
QList<double> DashboardParkingScreen::barres(const QString& devise) const
{
    for (const auto& b : _barres)
        if (b.first == devise) return b.second;
    return {};
}

// Reads the cards themselves, so it gives what is on screen, for example "Abonnés=12".
QStringList DashboardParkingScreen::compteurs() const
{
    QStringList l;
    for (auto* c : _cartes) l << c->titre() + QLatin1Char('=') + c->valeur();
    return l;
}

// isHidden tells whether the band itself was hidden. isVisible would also be false while the
// waiting page covers it or before the screen is shown.
QString DashboardParkingScreen::recetteJour() const { return _bandeau->isHidden() ? QString() : _recette->text(); }
QString DashboardParkingScreen::salutation() const { return _bonjour->text(); }
QString DashboardParkingScreen::sousTitre() const { return _sousTitreLbl->text(); }

QStringList DashboardParkingScreen::actionsRapides() const
{
    QStringList l;
    for (const auto& a : actionsParking) l << QString::fromUtf8(a.libelle);
    return l;
}

QStringList DashboardParkingScreen::entreesMenu()
{
    // The menu is otherwise filled only when it opens, so without this it could be empty or out of
    // date.
    reconstruireMenu();
    QStringList l;
    for (QAction* a : _menu->actions())
        if (!a->isSeparator()) l << a->text();
    return l;
}

void DashboardParkingScreen::reconstruireMenu()
{
    // Clearing also deletes the actions the menu owns, and their connections with them, so no
    // entry fires twice after several openings.
    _menu->clear();
    for (const auto& d : defsMenuParking) {
        if (d.admin && !_service.isAdmin()) continue;
        const QString cle = QString::fromUtf8(d.cle);
        // Separators carry no key and are not admin rows, so each user gets them.
        if (cle.isEmpty()) {
            _menu->addSeparator();
            continue;
        }
        QAction* a = _menu->addAction(icone(QString::fromLatin1(d.icone), QColor(0x00, 0x20, 0x60)), QString::fromUtf8(d.libelle));
        // The sign-out entry bears the name every home gives it.
        a->setObjectName(cle == QLatin1String("logout") ? QStringLiteral("Deconnexion") : cle);
        connect(a, &QAction::triggered, this, [this, cle] { _onMenu(cle); });
    }
}

void DashboardParkingScreen::_onMenu(const QString& cle)
{
    // Handled before the table because its row names no screen. The cast drops the call's result
    // in a method that returns nothing.
    if (cle == QLatin1String("logout")) return void(LogoutService::logout(this));
    for (const auto& d : defsMenuParking) {
        if (QString::fromUtf8(d.cle) != cle || cle.isEmpty()) continue;
        // The right is checked again on use, as it may have changed since the menu was filled.
        if (d.admin && !_service.isAdmin()) return;
        const QString ecran = QString::fromLatin1(d.ecran);
        if (cle == QLatin1String("Contact")) {
            // Pushed directly and not through _go, so closing this page does not reload the
            // figures.
            if (auto* nav = navigateurDe(this)) nav->push(creerEcran(ecran));
        } else {
            _go(ecran);
        }
        return;
    }
}

void DashboardParkingScreen::_go(const QString& ecran)
{
    auto* nav = navigateurDe(this);
    // Checked before the screen is created, so that no widget is left without an owner.
    if (!nav) return;
    QWidget* w = creerEcran(ecran);
    QPointer<DashboardParkingScreen> moi(this);
    // Registered before the push, so that the closing cannot be missed. The reload is skipped if
    // this home has been destroyed in the meantime.
    apresFermeture(w, this, [moi] {
        if (moi) moi->_loadAll();
    });
    nav->push(w);
}

void DashboardParkingScreen::placerFlottant()
{
    // The size is settled first because the position is worked out from it. In a 1000 by 700
    // screen, a button of 180 by 40 goes to (800, 640), 20 px from both edges.
    _flottant->adjustSize();
    _flottant->move(width() - _flottant->width() - 20, height() - _flottant->height() - 20);
    // Brings the button above the stack, which fills the same area.
    _flottant->raise();
}

void DashboardParkingScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout moves the button, so it is put back in its corner at each change of size.
    placerFlottant();
}
}
