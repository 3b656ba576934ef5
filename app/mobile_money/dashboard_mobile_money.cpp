/*
 * Builds the home page once in the constructor, then fills it again from preferences and data at
 * each reload. The preferences give the merchant, the role and the online mode; the counts then
 * come from the server or from the local tables, according to that mode. Reloads start from the
 * constructor, a branch change, the refresh shortcut and the closing of the export or import
 * screen, and they all go through _loadData. Cards, tables, scripts, counters and loading flags
 * are matched by position alone, so their lists must keep the same order. Code that resumes after
 * a wait checks that the home still exists before it touches its members.
 */
#include "mobile_money/dashboard_mobile_money.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "components/theme_provider.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "impression/ui_impression.h"
#include "notifications/notification_bell.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "stock/stock_ecarts_screen.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

namespace zolt {

namespace {
// The menu: who sees each entry and the screen it opens (none when the home handles it).
const QList<accueil::EntreeMenu> entreesMenuMm{
    {.libelle = "Comptes de Trésorerie", .valeur = "Comptes de Trésorerie", .ecran = "GestionCompteScreen"},
    {.libelle = "Rapport profit", .valeur = "Rapport profit", .admin = true},
    {.libelle = "Dépense", .valeur = "Dépense", .ecran = "DepensesScreen"},
    {.libelle = "Profil", .valeur = "Profil", .ecran = "ProfileScreen"},
    {.libelle = "Succursales", .valeur = "Succursales", .admin = true, .ecran = "SuccursalPage"},
    {.libelle = "Fichiers Sauvegardés", .valeur = "Fichiers Sauvegardés", .ecran = "MesFichiers"},
    {.libelle = "Exporter les données en ligne", .valeur = "Exporter", .local = true},
    {.libelle = "Importer les données en local", .valeur = "Importer", .local = true},
    {.libelle = "Télécharger logo", .valeur = "Télécharger"},
    {.libelle = "Travailleurs", .valeur = "Travailleurs", .admin = true, .ecran = "GestionPersonnel"},
    {.libelle = "Transactions Mobile Money", .valeur = "Transactions Mobile Money", .admin = true, .ecran = "TransactionMobileMoneyScreen"},
    {.libelle = "Annonces", .valeur = "Annonces", .ecran = "AnnoncesScreen"},
    {.libelle = "Nous contacter", .valeur = "Contact", .ecran = "ContactPage"},
    {.libelle = "Déconnexion", .valeur = "Déconnexion"},
};

// A count card: the whole card is the button; its icon, title and count.
QPushButton* carteCompteMm(const QString& titre, const QString& icone_, const QColor& couleur, const QString& nom, QWidget* parent)
{
    // The button gets no text here: redessinerComptes writes the title and the count later. It
    // belongs to the parent passed in, so the caller has nothing to delete.
    auto* b = new QPushButton(parent);
    b->setObjectName(nom);
    // Announced as it shows: its title and its count.
    b->setAccessibleDescription(titre);
    poserIcone(b, icone_, couleur);
    b->setIconSize(QSize(32, 32));
    b->setMinimumHeight(96);
    b->setCursor(Qt::PointingHandCursor);
    // The placeholder takes the colour in its hexadecimal form: QColor(0x15, 0x65, 0xC0) gives
    // "#1565c0". The text then has the same colour as the icon.
    b->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #E0E0E0;border-radius:12px;font-weight:bold;font-size:15px;"
                                    "color:%1;text-align:center;padding:6px;}QPushButton:hover{background:#F5F9FF;}")
                         .arg(couleur.name()));
    return b;
}
}

// The widgets must come first: _loadUserData writes into the title label and shows or hides the
// ledger card, and reconstruireMenu fills the menu that construire obtained.
DashboardMobileMoney::DashboardMobileMoney(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardMobileMoney"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Tableau de bord"));
    // Both ends of the period start at the same instant, so the period is today until the user
    // picks another one.
    _dateDebut = _dateFin = Horloge::maintenant();
    construire();
    accueil::demarrer(this, {.siAffiche = true});
    _loadUserData();
    redessinerComptes();
    _buildSummaryArea();
    reconstruireMenu();
    // The task is dropped on purpose: a QCoro task starts at once and keeps running without its
    // handle. The constructor returns at the first real wait, with the cards still showing "...".
    _loadData();
}

DashboardMobileMoney::~DashboardMobileMoney() = default;

// Runs once, from the constructor. What changes afterwards is reached through the members set
// here: the title, the menu, the cards and the ledger card.
void DashboardMobileMoney::construire()
{
    const accueil::BarreAccueil barre = accueil::barre(
        this, {.nom = QStringLiteral("barreMobileMoney"), .fond = QStringLiteral("#002060"),
               .titre = {{}, QStringLiteral("titreEntreprise"), QStringLiteral("color:white;font-weight:bold;font-size:17px;")},
               .sousTitre = {QStringLiteral("Tableau de bord"), {}, QStringLiteral("color:#B0BEC5;font-size:11px;")},
               .succursaleChangee = [this] { _loadData(); }, .retourAccueil = true, .nomBoutonMenu = QStringLiteral("menuMobileMoney")});
    _titreEntreprise = barre.titre;
    _menu = barre.menu;
    QVBoxLayout* l = barre.racine;

    const accueil::Colonne colonne = accueil::colonne(this, l, 1000);
    QWidget* corps = colonne.corps;
    QVBoxLayout* c = colonne.disposition;

    auto* entete = new QLabel(QStringLiteral("Mobile Money & Change"), corps);
    entete->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;color:#002060;"));
    c->addWidget(entete);

    auto* grille = new QGridLayout;
    grille->setSpacing(12);
    // Each tuple holds the title, icon, colour, object name and screen to open. The order is a
    // contract: card 0 shows the count of compter(0), card 1 that of compter(1), card 2 that of
    // compter(2). Moving a row here means moving it in compter and in redessinerComptes too.
    const QList<std::tuple<QString, QString, QColor, QString, QString>> cartes = {
        {QStringLiteral("Devises"), QStringLiteral("attach_money"), QColor(0x15, 0x65, 0xC0), QStringLiteral("tuileDevises"), QStringLiteral("DevisesPage")},
        {QStringLiteral("Changes"), QStringLiteral("currency_exchange"), QColor(0x6A, 0x1B, 0x9A), QStringLiteral("tuileChanges"),
         QStringLiteral("ChangeServicesPage")},
        {QStringLiteral("Réseaux"), QStringLiteral("hub"), QColor(0xEF, 0x6C, 0x00), QStringLiteral("tuileReseaux"), QStringLiteral("ReseauxPage")}};
    for (const auto& [titre, ic, couleur, nom, ecran] : cartes) {
        auto* b = carteCompteMm(titre, ic, couleur, nom, corps);
        // Return opens it too, and its focus is drawn as on every home's card.
        accueil::carteAuClavier(b);
        // The size is read before the button joins the list, so it is the next free column: 0, 1,
        // then 2.
        grille->addWidget(b, 0, _cartes.size());
        _cartes << b;
        // The screen name is copied into the lambda, because the local list it comes from is gone
        // by the time of a click.
        connect(b, &QPushButton::clicked, this, [this, e = ecran] { remplacer(e); });
    }
    c->addLayout(grille);

    _carteSolde = new QFrame(corps);
    _carteSolde->setObjectName(QStringLiteral("carteSoldeCaisse"));
    // The selectors name the object set on the line before. Renaming the frame without changing
    // them would remove its gradient and the white text of its labels.
    _carteSolde->setStyleSheet(QStringLiteral("QFrame#carteSoldeCaisse{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #2E7D32,stop:1 #43A047);"
                                              "border-radius:12px;}QFrame#carteSoldeCaisse QLabel{color:white;}"));
    auto* h = new QHBoxLayout(_carteSolde);
    h->addWidget(etiquetteIcone(QStringLiteral("account_balance_wallet"), 32, Qt::white, _carteSolde));
    auto* textes = new QVBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Solde de caisse"), _carteSolde);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    textes->addWidget(titre);
    textes->addWidget(new QLabel(QStringLiteral("Soldes, dotations, restitutions, rapports"), _carteSolde));
    h->addLayout(textes, 1);
    auto* ouvrir = new QPushButton(_carteSolde);
    ouvrir->setObjectName(QStringLiteral("ouvrirSoldeCaisse"));
    // The button shows an arrow and no words, so this name is what a screen reader has to
    // announce.
    ouvrir->setAccessibleName(QStringLiteral("Solde de caisse"));
    ouvrir->setToolTip(QStringLiteral("Solde de caisse"));
    ouvrir->setFlat(true);
    poserIcone(ouvrir, QStringLiteral("arrow_forward"), Qt::white);
    ouvrir->setCursor(Qt::PointingHandCursor);
    h->addWidget(ouvrir);
    connect(ouvrir, &QPushButton::clicked, this, [this] { pousser(QStringLiteral("SoldeCaisseChangePage")); });
    // Hidden until _loadUserData has read whether the ledger is in use.
    _carteSolde->hide();
    c->addWidget(_carteSolde);

    auto* synthese = new QWidget(corps);
    synthese->setObjectName(QStringLiteral("zoneSynthese"));
    _zoneSynthese = new QVBoxLayout(synthese);
    _zoneSynthese->setContentsMargins(0, 0, 0, 0);
    c->addWidget(synthese);
    c->addStretch(1);

    _theme = accueil::boutonTheme(this, l, QStringLiteral("#002060"), 48, QMargins(12, 4, 16, 12));
    // The desktop's pull-to-refresh: everything the home shows is read again.
    auto* actualiser = new QShortcut(QKeySequence::Refresh, this);
    // A QShortcut acts by default while its window is active, so the focus need not be on a
    // particular widget of the home.
    connect(actualiser, &QShortcut::activated, this, [this] { _loadData(); });
}

// Copies the preferences into members and updates the title and the ledger card. It is run again
// at the start of each load, so a preference changed on another screen shows at the next reload.
void DashboardMobileMoney::_loadUserData()
{
    auto& p = prefs();
    // The default is written only when the key is absent, so a stored refusal is kept. After this
    // line a new installation reads "oui" and shows the card.
    if (!p.contient(QStringLiteral("gestion_solde_caisse"))) p.setString(QStringLiteral("gestion_solde_caisse"), QStringLiteral("oui"));
    _entreprise = p.texte(QStringLiteral("entreprise"));
    _idm = p.texte(QStringLiteral("idm"));
    _idSuc = p.texte(QStringLiteral("idsuc"));
    _role = p.texte(QStringLiteral("role"));
    // Only the exact text "oui" turns the online mode on; an absent or different value means the
    // local tables.
    _internetOnly = p.texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    _gestionSoldeCaisse = p.texte(QStringLiteral("gestion_solde_caisse")) == QLatin1String("oui");
    _sucScopeLabel = isAdmin() ? QStringLiteral("Toutes les succursales") : QStringLiteral("Ma succursale");
    _titreEntreprise->setText(_entreprise);
    _carteSolde->setVisible(_gestionSoldeCaisse);
}

// The preferences are read before anything else, because the menu depends on the role and the
// mode, and the loads on the merchant and the mode.
QCoro::Task<> DashboardMobileMoney::_loadData()
{
    QPointer<DashboardMobileMoney> moi(this);
    _loadUserData();
    reconstruireMenu();
    _buildSummaryArea();
    // The four loads run together; each writes only its own figures.
    auto devises = compter(0);
    auto changes = compter(1);
    auto reseaux = compter(2);
    auto syntheses = _loadSummaries();
    // Awaiting them one by one does not put them in sequence, since all four have already started.
    // It only makes this task end after the slowest one.
    co_await std::move(devises);
    co_await std::move(changes);
    co_await std::move(reseaux);
    co_await std::move(syntheses);
    if (!moi) co_return;
}

// The argument is an index into parallel arrays. With 1, the table is "produits_change", the
// script is api_produits_change.php, and the result goes to _nbServicesChange and
// _loadingServicesChange. Values other than 0, 1 and 2 would read past the arrays.
QCoro::Task<> DashboardMobileMoney::compter(int quoi)
{
    // Without a merchant there is nothing to count: no request is sent and the card is left as it
    // is.
    if (_idm.isEmpty()) co_return;
    QPointer<DashboardMobileMoney> moi(this);
    static const char* const tables[] = {"devises", "produits_change", "resaux"};
    static const char* const scripts[] = {"/zolt/mob/api_devises.php", "/zolt/mob/api_produits_change.php", "/zolt/mob/api_resaux.php"};
    // Stays empty when the count fails, which keeps a failure distinct from a real count of 0.
    std::optional<int> n;
    try {
        n = co_await _count(QString::fromLatin1(tables[quoi]), QString::fromLatin1(scripts[quoi]));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur comptage ") + QString::fromLatin1(tables[quoi]) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Must come before the arrays below, which take the addresses of this object's members.
    if (!moi) co_return;
    int* valeurs[] = {&_nbDevises, &_nbServicesChange, &_nbReseaux};
    bool* chargements[] = {&_loadingDevises, &_loadingServicesChange, &_loadingReseaux};
    // After a failure the previous number stays on the card. The loading flag is cleared in both
    // cases, so "..." does not remain.
    if (n) *valeurs[quoi] = *n;
    *chargements[quoi] = false;
    redessinerComptes();
}

// Both names are taken by value, so they live in the coroutine's frame across the waits, whatever
// becomes of the caller's strings.
QCoro::Task<int> DashboardMobileMoney::_count(QString table, QString script)
{
    // Read before the wait: the screen may be gone when the answer comes.
    const QString idm = _idm;
    // Online, the whole list is fetched and its elements are counted. An answer without a "data"
    // array counts as 0.
    if (_internetOnly) {
        const QJsonObject r = co_await _api(script, champsDe(QStringLiteral("action"), QStringLiteral("list"), QStringLiteral("idm"), idm));
        co_return int(r.value(QStringLiteral("data")).toArray().size());
    }
    // The query below is synchronous and needs the database ready first. A table name cannot be a
    // bound parameter, so it is placed into the SQL text; it must keep coming from the fixed list
    // in compter, while the merchant is bound.
    co_await bdd().database();
    // Every branch of the merchant, live rows only.
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE status = '0' AND idm = ?").arg(table), {idm});
    co_return l.isEmpty() ? 0 : l.first().value(QStringLiteral("n")).toInt();
}

// Redraws all the cards from the current counters, so it can be called after any single count. A
// card goes from "Devises" over "..." to "Devises" over "12".
void DashboardMobileMoney::redessinerComptes()
{
    const QList<QPair<QString, QPair<int, bool>>> v = {{QStringLiteral("Devises"), {_nbDevises, _loadingDevises}},
                                                       {QStringLiteral("Changes"), {_nbServicesChange, _loadingServicesChange}},
                                                       {QStringLiteral("Réseaux"), {_nbReseaux, _loadingReseaux}}};
    for (int i = 0; i < _cartes.size(); ++i) {
        const auto& [titre, etat] = v[i];
        _cartes[i]->setText(titre + QLatin1Char('\n') + (etat.second ? QStringLiteral("...") : QString::number(etat.first)));
    }
}

// Static and free of members, so a call still pending when the screen goes away touches nothing of
// it. Failures are thrown and reach the caller at its co_await.
QCoro::Task<QJsonObject> DashboardMobileMoney::_api(QString script, ChampsFormulaire champs)
{
    const ReponseApi r = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(20));
    if (r.delaiDepasse) throw std::runtime_error("délai de réponse dépassé");
    // The tests go from the transport to the content, so the message names the first cause. A 503
    // gives "HTTP 503"; a status of 0 passes on to the next test, which uses the transport's own
    // error text.
    if (r.statutHttp != 0 && r.statutHttp != 200) throw std::runtime_error(("HTTP " + QString::number(r.statutHttp)).toStdString());
    if (!r.ok) throw std::runtime_error((r.erreur.isEmpty() ? QStringLiteral("pas de réponse du serveur") : r.erreur).toStdString());
    if (!r.jsonValide) throw std::runtime_error((QStringLiteral("réponse illisible: ") + r.erreurJson).toStdString());
    if (r.status() != QLatin1String("success")) {
        const QString m = r.message();
        throw std::runtime_error((m.isEmpty() ? QStringLiteral("Erreur serveur") : m).toStdString());
    }
    co_return r.json;
}

QStringList DashboardMobileMoney::entreesMenu() const { return accueil::textesMenu(_menu, false); }

// Depends on the role and the mode, so it has to follow _loadUserData whenever those may have
// changed.
void DashboardMobileMoney::reconstruireMenu()
{
    accueil::remplirMenu(_menu, entreesMenuMm, isAdmin(), _internetOnly, QStringLiteral("Déconnexion"), [this](const QString& v) { _onMenu(v); });
}

void DashboardMobileMoney::_onMenu(const QString& valeur)
{
    // The entry is looked up again with the role and mode of the moment of the click; when none is
    // found, nothing happens.
    const accueil::EntreeMenu* e = accueil::entreePermise(entreesMenuMm, valeur, isAdmin(), _internetOnly);
    if (!e) return;
    // The values tested here are the entries that have no screen in the menu list. A new entry
    // without a screen needs its own branch, or it would reach pousser with an empty name.
    if (valeur == QStringLiteral("Rapport profit")) _openProfitReportDateDialog();
    else if (valeur == QLatin1String("Exporter") || valeur == QLatin1String("Importer")) {
        QWidget* ecran =
            accueil::ouvrirEcran(this, QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), valeur == QLatin1String("Exporter") ? 0 : 1}});
        // These two entries reload the home once their screen closes, whereas pousser opens a
        // screen without waiting for it.
        if (ecran) attendreEtRecharger(ecran);
    } else if (valeur == QStringLiteral("Télécharger")) checkAndDownloadLogo();
    else if (valeur == QStringLiteral("Déconnexion")) LogoutService::logout(this);
    else pousser(e->ecran);
}

// Waits for the opened screen to be destroyed, then reloads. The home may have gone in the
// meantime, hence the guard before _loadData.
QCoro::Task<> DashboardMobileMoney::attendreEtRecharger(QWidget* ecran)
{
    QPointer<DashboardMobileMoney> moi(this);
    co_await attendreDestruction(ecran);
    if (!moi) co_return;
    co_await _loadData();
}

void DashboardMobileMoney::pousser(const QString& ecran) { accueil::ouvrirEcran(this, ecran); }

// The last argument makes the new screen take the home's place, unlike pousser, which leaves it at
// its default.
void DashboardMobileMoney::remplacer(const QString& ecran) { accueil::ouvrirEcran(this, ecran, {}, true); }

QCoro::Task<> DashboardMobileMoney::checkAndDownloadLogo()
{
    accueil::OptionsLogo o;
    o.dossier = Dossiers::assurer(Dossiers::donnees() + QStringLiteral("/img"));
    o.siAffiche = true;
    co_await accueil::rafraichirLogo(this, o);
}
}
