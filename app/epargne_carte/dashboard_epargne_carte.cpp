/*
 * Builds the home screen of the card-savings sector and keeps its figures current. The constructor
 * lays out the widgets, shows what the preferences already give, then starts a load. Each load
 * stores the service's statistics in the screen's fields, and one display method redraws
 * everything from them, menu included. Showing the screen again or changing branch starts another
 * load. Menu choices are checked against the user's role before they open a screen, refresh the
 * logo or log out.
 */
#include "components/barre_message.h"
#include "components/vider_disposition.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "epargne_carte/ecrans_epargne_carte.h"
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "notifications/notification_bell.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/epargne_permissions.h"
#include "services/preferences_service.h"
#include "stock/stock_ecarts_screen.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace epargne_carte;

namespace {
// The menu: who sees each entry and the screen it opens (none when the home handles it).
const QList<accueil::EntreeMenu> entreesMenuCarte = accueil::avecEntreesPied({
    {.libelle = "Membres", .valeur = "membres", .ecran = "MembresEpargneCarteScreen"},
    {.libelle = "-"},
    {.libelle = "Dépenses", .valeur = "depenses", .ecran = "DepensesScreen"},
    {.libelle = "Succursales", .valeur = "Succursales", .admin = true, .ecran = "SuccursalPage"},
    {.libelle = "Travailleurs", .valeur = "travailleurs", .admin = true, .ecran = "GestionPersonnel"},
    {.libelle = "Transactions Mobile Money", .valeur = "transactions_mm", .admin = true, .ecran = "TransactionMobileMoneyScreen"},
});

QLabel* etiquette(const QString& t, QWidget* parent, const QString& nom = {}, const QString& style = {})
{
    auto* l = new QLabel(t, parent);
    if (!nom.isEmpty()) l->setObjectName(nom);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}
}

namespace {
// lignesEpargne() looks the rows and their two labels up by these three object names, so a name
// changed here must be changed there too.
const accueil::OptionsLigneDevise ligneEpargne{QStringLiteral("ligneEpargne"), QMargins(4, 2, 4, 2), QStringLiteral("deviseEpargne"),
                                               QStringLiteral("font-weight:bold;"), QStringLiteral("soldeEpargne"),
                                               QStringLiteral("color:#002060;font-weight:bold;")};
}

DashboardEpargneCarteScreen::DashboardEpargneCarteScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardEpargneCarteScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Épargne à la carte"));
    const accueil::BarreAccueil barre = accueil::barre(
        this, {.nom = QStringLiteral("barreEpargneCarte"), .fond = QStringLiteral("#002060"),
               .titre = {QStringLiteral("Épargne à la carte"), QStringLiteral("titreEpargneCarte"),
                         QStringLiteral("color:white;font-size:17px;font-weight:bold;")},
               .succursaleChangee = [this] { _loadAll(); }, .retourAccueil = true, .nomBoutonMenu = QStringLiteral("menuEpargneCarte")});
    _titre = barre.titre;
    _menu = barre.menu;
    QVBoxLayout* l = barre.racine;

    const accueil::Colonne colonne = accueil::colonne(this, l, 1000);
    QWidget* corps = colonne.corps;
    QVBoxLayout* c = colonne.disposition;

    auto* accueil = new QFrame(corps);
    accueil->setObjectName(QStringLiteral("carteAccueil"));
    accueil->setStyleSheet(QStringLiteral("#carteAccueil{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #002060,stop:1 #1F4E99);border-radius:12px;}"
                                          "#carteAccueil QLabel{color:white;}"));
    auto* la = new QVBoxLayout(accueil);
    la->addWidget(etiquette(QStringLiteral("Épargne à la carte"), accueil, {}, QStringLiteral("font-size:20px;font-weight:bold;")));
    auto* ligneNom = new QHBoxLayout;
    auto* agent = new QLabel(accueil);
    poserIcone(agent, QStringLiteral("support_agent"), 18, Qt::white);
    ligneNom->addWidget(agent);
    _nomUtilisateur = etiquette(QString(), accueil, QStringLiteral("nomUtilisateur"));
    ligneNom->addWidget(_nomUtilisateur, 1);
    la->addLayout(ligneNom);
    c->addWidget(accueil);

    // Hidden until afficher() finds a scope notice to put in it.
    _notice = new QFrame(corps);
    _notice->setObjectName(QStringLiteral("noticePortee"));
    _notice->setStyleSheet(QStringLiteral("#noticePortee{background:#FFF3E0;border:1px solid #FB8C00;border-radius:8px;}"));
    auto* ln = new QHBoxLayout(_notice);
    auto* oeil = new QLabel(_notice);
    poserIcone(oeil, QStringLiteral("visibility"), 18, QColor(0xEF, 0x6C, 0x00));
    ln->addWidget(oeil);
    _mention = etiquette(QString(), _notice, QStringLiteral("mentionPortee"), QStringLiteral("color:#E65100;"));
    _mention->setWordWrap(true);
    ln->addWidget(_mention, 1);
    _notice->hide();
    c->addWidget(_notice);

    _grille.grille = new QGridLayout;
    _grille.grille->setSpacing(10);
    // The breakpoint is inclusive: a width of 720 gives four columns, 719 gives two.
    _grille.colonnesPour = [](int largeur) { return largeur >= 720 ? 4 : 2; };
    _grille.etirer = false;
    // The order matters: the value labels go into _valeurs in this order, and afficher() fills
    // them by position from its own list of figures. A card added or moved here needs the same
    // change there.
    const QList<std::tuple<QString, QString, QString, QColor>> cartes = {
        {QStringLiteral("Membres"), QStringLiteral("chiffreMembres"), QStringLiteral("groups"), QColor(0x19, 0x76, 0xD2)},
        {QStringLiteral("Cartes vendues"), QStringLiteral("chiffreCartes"), QStringLiteral("credit_card"), QColor(0x2E, 0x7D, 0x32)},
        {QStringLiteral("Cartes actives"), QStringLiteral("chiffreActives"), QStringLiteral("check_circle"), QColor(0xEF, 0x6C, 0x00)},
        {QStringLiteral("Devises"), QStringLiteral("chiffreDevises"), QStringLiteral("currency_exchange"), QColor(0x6A, 0x1B, 0x9A)}};
    for (const auto& [libelle, nom, ic, couleur] : cartes) {
        auto* carte = new QFrame(corps);
        carte->setObjectName(nom + QStringLiteral("Carte"));
        carte->setStyleSheet(QStringLiteral("#%1{background:white;border:1px solid #E0E0E0;border-radius:12px;}").arg(carte->objectName()));
        carte->setMinimumHeight(80);
        auto* lc = new QVBoxLayout(carte);
        auto* haut = new QHBoxLayout;
        auto* symbole = new QLabel(carte);
        poserIcone(symbole, ic, 22, couleur);
        haut->addWidget(symbole);
        haut->addStretch(1);
        lc->addLayout(haut);
        auto* valeur = etiquette(QStringLiteral("0"), carte, nom, QStringLiteral("font-size:22px;font-weight:bold;color:%1;").arg(couleur.name()));
        // Announced as it shows (the figure), what it counts as its description.
        valeur->setAccessibleDescription(libelle);
        lc->addWidget(valeur);
        lc->addWidget(etiquette(libelle, carte, {}, QStringLiteral("color:grey;")));
        // A Tab stop heard as it is seen: what it counts, then the figure.
        carte->setProperty("titre", libelle);
        accueil::carteAuClavier(carte);
        accueil::nommerCarte(carte, {libelle, valeur->text()});
        _grille.cartes << carte;
        _valeurs << valeur;
    }
    c->addLayout(_grille.grille);
    // Places the cards a first time; resizeEvent() does it again for each new width.
    _grille.placer(width());

    auto* actions = new QHBoxLayout;
    const auto bouton = [&](const QString& texte, const QString& nom, const QString& ic, const QString& ecran) {
        auto* b = new QPushButton(texte, corps);
        b->setObjectName(nom);
        b->setAccessibleName(texte);
        b->setMinimumHeight(44);
        b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;font-weight:bold;}"));
        poserIcone(b, ic, Qt::white);
        // The target screen is captured by value, as the click comes after the constructor has
        // returned.
        connect(b, &QPushButton::clicked, this, [this, ecran] { _go(ecran); });
        actions->addWidget(b, 1);
        return b;
    };
    bouton(QStringLiteral("Membres"), QStringLiteral("actionMembres"), QStringLiteral("groups"), QStringLiteral("MembresEpargneCarteScreen"));
    // This button is kept in a member because afficher() shows it to administrators only.
    _depenses = bouton(QStringLiteral("Dépenses"), QStringLiteral("actionDepenses"), QStringLiteral("receipt_long"), QStringLiteral("DepensesScreen"));
    c->addLayout(actions);

    c->addWidget(etiquette(QStringLiteral("Épargne détenue par devise"), corps, {}, QStringLiteral("font-size:16px;font-weight:bold;")));
    auto* section = new QFrame(corps);
    section->setObjectName(QStringLiteral("sectionEpargne"));
    section->setStyleSheet(QStringLiteral("#sectionEpargne{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    _lignes = new QVBoxLayout(section);
    c->addWidget(section);
    _progres = barreProgres(corps);
    c->addWidget(_progres);
    c->addStretch(1);

    auto* flottant = new QPushButton(QStringLiteral("Membres"), this);
    flottant->setObjectName(QStringLiteral("boutonMembres"));
    flottant->setAccessibleName(QStringLiteral("Membres"));
    flottant->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:8px 16px;border-radius:18px;}"));
    poserIcone(flottant, QStringLiteral("groups"), Qt::white);
    connect(flottant, &QPushButton::clicked, this, [this] { _go(QStringLiteral("MembresEpargneCarteScreen")); });
    accueil::rangeeBas(l, flottant, QMargins(12, 4, 12, 8));

    accueil::demarrer(this, {.ecartsEnLocalSeulement = true, .siAffiche = true});
    // The role, the name and the branch are read before the first afficher(), which needs them for
    // the title, the greeting, the expenses button and the menu.
    _role = pref("role");
    _nom = pref("nom");
    _succursale = pref("nomsuccursale");
    // Shows the screen with its starting figures at once, without waiting for the statistics that
    // _loadAll() will bring.
    afficher();
    _loadAll();
}

// Letter case is ignored, so "Admin" and "ADMIN" both count; an empty role does not.
bool DashboardEpargneCarteScreen::_isAdmin() const { return _role.toLower() == QLatin1String("admin"); }

void DashboardEpargneCarteScreen::showEvent(QShowEvent* e)
{
    // _demarre stays false until a first load has finished. The first time the screen is shown
    // therefore does not add a second load to the one begun by the constructor.
    QWidget::showEvent(e);
    // Back from a screen opened over the home: its figures follow what was done there.
    if (_demarre && !chargement()) _loadAll();
}

void DashboardEpargneCarteScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _grille.placer(width());
}

// Fetches the statistics and redraws. Loads may overlap, for instance when the branch changes
// during one, so _chargement counts them instead of being a flag. With two under way, the first to
// end brings it from 2 to 1 and the bar stays; the second brings it to 0 and hides it.
QCoro::Task<> DashboardEpargneCarteScreen::_loadAll()
{
    QPointer<DashboardEpargneCarteScreen> moi(this);
    // Leaves before the counter is raised, so there is nothing to lower.
    if (!ecranToujoursAffiche(this)) co_return;
    ++_chargement;
    _progres->show();
    auto& service = EpargneCarteService::instance();
    try {
        const QVariantMap s = co_await service.getStats();
        // No decrement is owed on this exit: the counter belonged to the screen, which is gone.
        if (!moi) co_return;
        _membres = int(d(s.value("membres")));
        _cartes = int(d(s.value("cartes")));
        _actives = int(d(s.value("cartes_actives")));
        _epargne = s.value("epargne_par_devise").toList();
    } catch (const std::exception& e) {
        // A failed load is only logged. The earlier figures stay in the fields, and the code goes
        // on to lower the counter and redraw, so the progress bar does not remain on screen.
        journal(QStringLiteral("Dashboard épargne: ") + texteErreurEpargneCarte(e));
    }
    // Tested again because an exception can also arrive after the screen was destroyed, and that
    // path skips the test inside the try block.
    if (!moi) co_return;
    if (--_chargement == 0) _progres->hide();
    // Set after a failure too, so coming back to the screen tries the load again.
    _demarre = true;
    afficher();
}

// Redraws everything from the fields and fetches no statistics. The constructor and _loadAll()
// both call it, so it has to give the right result when run repeatedly.
void DashboardEpargneCarteScreen::afficher()
{
    _titre->setText(_succursale.isEmpty() ? QStringLiteral("Épargne à la carte") : _succursale);
    _nomUtilisateur->setText(_nom);
    const auto mention = EpargnePermissions::mentionPortee();
    _notice->setVisible(mention.has_value());
    _mention->setText(mention.value_or(QString()));
    // Same order as the cards built in the constructor. The last figure is the number of
    // currencies that hold savings: two entries in _epargne show 2.
    const QList<int> v = {_membres, _cartes, _actives, int(_epargne.size())};
    for (int i = 0; i < _valeurs.size(); ++i) {
        _valeurs[i]->setText(QString::number(v[i]));
        // Each value label is a direct child of its card, so its parent is the frame whose spoken
        // name must follow the new figure.
        QWidget* carte = _valeurs[i]->parentWidget();
        accueil::nommerCarte(carte, {carte->property("titre").toString(), _valeurs[i]->text()});
    }
    _depenses->setVisible(_isAdmin());
    // The rows of the previous display go first; without this each load would add its currencies
    // below the old ones.
    viderDisposition(_lignes);
    if (_epargne.isEmpty()) {
        auto* vide = etiquette(QStringLiteral("Aucune épargne enregistrée."), nullptr, QStringLiteral("aucuneEpargne"), QStringLiteral("color:grey;"));
        _lignes->addWidget(vide);
        // A widget added under a parent already on screen is not visible straight away. The
        // explicit show() makes it so at once, and lignesEpargne() tests that visibility.
        vide->show();
    }
    for (const QVariant& r : _epargne) {
        const QVariantMap m = r.toMap();
        // A row without a currency shows a dash, both as its label and after the amount.
        const QString devise = s(m.value("devise")).isEmpty() ? QStringLiteral("—") : s(m.value("devise"));
        accueil::ligneDevise(_lignes, _lignes->parentWidget(), devise, money(d(m.value("solde"))) + QLatin1Char(' ') + devise, ligneEpargne);
    }
    reconstruireMenu();
}

QStringList DashboardEpargneCarteScreen::chiffres() const
{
    QStringList l;
    for (auto* v : _valeurs) l << v->text();
    return l;
}

// Gives the savings section as text: for each row the currency, a bar, then the balance, which
// itself ends with the currency. With no savings it gives the sentence shown in their place.
// isVisibleTo() leaves out hidden rows, yet still works when the screen itself is not on display.
QStringList DashboardEpargneCarteScreen::lignesEpargne() const
{
    QStringList l;
    for (auto* w : findChildren<QWidget*>(QStringLiteral("ligneEpargne")))
        if (w->isVisibleTo(this)) l << w->findChild<QLabel*>(QStringLiteral("deviseEpargne"))->text() + QLatin1Char('|') + w->findChild<QLabel*>(QStringLiteral("soldeEpargne"))->text();
    if (auto* vide = findChild<QLabel*>(QStringLiteral("aucuneEpargne")); vide && vide->isVisibleTo(this)) l << vide->text();
    return l;
}

QStringList DashboardEpargneCarteScreen::entreesMenu() const { return accueil::textesMenu(_menu, true); }

// Uses the same entries and the same role test as _onMenu(), so what is offered and what is
// accepted stay in step.
void DashboardEpargneCarteScreen::reconstruireMenu()
{
    accueil::remplirMenu(_menu, entreesMenuCarte, _isAdmin(), false, QStringLiteral("logout"), [this](const QString& v) { _onMenu(v); });
}

void DashboardEpargneCarteScreen::_onMenu(const QString& valeur)
{
    // The choice is checked again when it is made, and a value the user is not entitled to does
    // nothing. The logo and the logout are handled here by their value; any other permitted entry
    // opens the screen it names.
    const accueil::EntreeMenu* e = accueil::entreePermise(entreesMenuCarte, valeur, _isAdmin(), false);
    if (!e) return;
    if (valeur == QLatin1String("logo")) _checkAndDownloadLogo();
    else if (valeur == QLatin1String("logout")) LogoutService::logout(this);
    else _go(e->ecran);
}

void DashboardEpargneCarteScreen::_go(const QString& ecran) { accueil::ouvrirEcran(this, ecran); }

QCoro::Task<> DashboardEpargneCarteScreen::_checkAndDownloadLogo()
{
    // The options are a local of the coroutine, so they stay alive in its frame for the whole
    // await.
    accueil::OptionsLogo o;
    o.dossier = Dossiers::assurer(Dossiers::donnees() + QStringLiteral("/img"));
    o.sansAdresse = QStringLiteral("Aucun logo configuré");
    o.journal = QStringLiteral("Erreur logo: ");
    o.erreur = QStringLiteral("Erreur lors du téléchargement du logo : ");
    o.siAffiche = true;
    o.travaux = &_travaux;
    co_await accueil::rafraichirLogo(this, o);
}
}
