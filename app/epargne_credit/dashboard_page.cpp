/*
 * Builds the savings-and-credit home: a bar with branch switcher, logo and menu, a floating theme
 * button, and four cards fed by the shared controller. Each change signal leads to one redraw,
 * which picks the waiting panel or the grid, creates the cards the first time and afterwards only
 * updates them. Tapping a card replaces the page with that card's screen, while a menu choice
 * comes back as a value that is matched to its entry. Applying the theme triggers the first
 * redraw, so the constructor does it last, once the widgets it touches exist.
 */
#include "epargne_credit/dashboard_page.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "components/bandeau_ecran.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/theme_provider.h"
#include "comptes/logout_service.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/storage_permission.h"
#include "utilisateurs/succursale_switcher.h"
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
// A card that answers a tap anywhere on it.
class CarteAccueil : public QFrame {
public:
    // May be empty, in which case a tap does nothing.
    std::function<void()> toucher;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QFrame::mouseReleaseEvent(e);
        // The callback runs last because it can replace the page that holds this card; nothing
        // here touches the card afterwards.
        if (e->button() == Qt::LeftButton && toucher) toucher();
    }
};
}

namespace {
// The menu: who sees each entry, its icon and the screen it opens (over the home or in its
// place); the sector "ONG" names the two catalogues otherwise.
QList<accueil::EntreeMenu> entreesMenuEpargne(bool ong)
{
    // Import and export open the same screen and differ only by the tab passed to it, 1 or 0. In
    // the entries below, the label may change with the sector but the value does not, so choices
    // are recognised by value. The logo download and the sign-out name no screen: _onMenu handles
    // them itself.
    const QVariantMap import{{QStringLiteral("onglet"), 1}}, export_{{QStringLiteral("onglet"), 0}};
    return {
        {.libelle = ong ? "Catégories Cotisations" : "Produits Epargne", .valeur = "Produits Epargne", .icone = "savings",
         .ecran = "ProduitEpargneScreen", .remplace = true},
        {.libelle = ong ? "Catégories Emprunts" : "Produits Crédit", .valeur = "Produits Crédit", .icone = "account_balance_wallet",
         .ecran = "ProduitCreditScreen", .remplace = true},
        {.libelle = "Comptes de Trésorerie", .valeur = "Comptes de Trésorerie", .icone = "account_balance", .ecran = "GestionCompteScreen"},
        {.libelle = "Importer les opérations", .valeur = "Importer", .icone = "download_done", .ecran = "SyncStatsScreen", .arguments = import},
        {.libelle = "Profil", .valeur = "Profil", .icone = "person", .ecran = "ProfileScreen"},
        {.libelle = "Exporter les opérations", .valeur = "Exporter", .icone = "upload", .ecran = "SyncStatsScreen", .arguments = export_},
        {.libelle = "Rapport de Trésorerie", .valeur = "Rapport de Trésorerie", .icone = "bar_chart", .ecran = "RapportCaisseScreenFinances"},
        {.libelle = "Situation des Membres", .valeur = "Rapport Membres", .icone = "folder", .ecran = "RecouvrementMembresScreen"},
        {.libelle = "Dépenses", .valeur = "Dépenses", .icone = "money_off", .ecran = "DepensesScreen", .remplace = true},
        {.libelle = "Succursales", .valeur = "Succursales", .admin = true, .icone = "store", .ecran = "SuccursalPage"},
        {.libelle = "Travailleurs", .valeur = "Travailleurs", .admin = true, .icone = "groups", .ecran = "GestionPersonnel"},
        {.libelle = "Transactions Mobile Money", .valeur = "Transactions Mobile Money", .admin = true, .icone = "smartphone",
         .ecran = "TransactionMobileMoneyScreen"},
        {.libelle = "Fichiers Sauvegardés", .valeur = "Fichiers Sauvegardés", .icone = "folder_special", .ecran = "MesFichiers"},
        {.libelle = "Télécharger logo", .valeur = "Télécharger", .icone = "download"},
        {.libelle = "Déconnexion", .valeur = "Déconnexion", .icone = "logout"},
    };
}
}

// The bounds belong to the wider layout: 599 gives 2 columns, 600 gives 3, 999 still 3 and 1000
// gives 4.
int DashboardPage::colonnesPour(int largeur) { return largeur < 600 ? 2 : largeur < 1000 ? 3 : 4; }

DashboardPage::DashboardPage(QWidget* parent)
    : AccueilSecteur(QStringLiteral("DashboardPage"), QStringLiteral("Tableau de bord"), parent), controller(DashboardController::enregistre())
{
    // The order of insertion matters: the waiting label is page 0 and the scrolling grid page 1,
    // and redessiner selects them by these numbers.
    _pile = new QStackedWidget(this);
    auto* chargement = new QLabel(QStringLiteral("Chargement..."), _pile);
    chargement->setObjectName(QStringLiteral("chargementAccueil"));
    chargement->setAlignment(Qt::AlignCenter);
    _pile->addWidget(chargement);
    auto* defil = new QScrollArea(_pile);
    // The cards are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    // The grid follows the width of the pane, so a change in width reflows the cards; the stretch
    // added under them keeps them at the top when there is height to spare.
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _grille = new QWidget(defil);
    _grille->setObjectName(QStringLiteral("grilleAccueil"));
    auto* v = new QVBoxLayout(_grille);
    _disposition = new QGridLayout;
    _disposition->setSpacing(16);
    v->addLayout(_disposition);
    v->addStretch(1);
    defil->setWidget(_grille);
    _pile->addWidget(defil);
    corps()->addWidget(_pile, 1);
    // The controller outlives the page. Qt drops this connection when the page is destroyed, so
    // later reloads do not reach a dead page.
    connect(&controller, &DashboardController::change, this, &DashboardPage::redessiner);

    // The bar: the company name as it was when the home was built, the branch switcher, the
    // product's logo and the menu; signing out is one of the menu's entries.
    if (auto* sortie = findChild<QPushButton*>(QStringLiteral("deconnexion"))) sortie->hide();
    const QString entreprise = prefs().texte(QStringLiteral("entreprise"));
    // The title is rich text, so the company name is escaped before it enters the markup; a name
    // such as "A & B <C>" would otherwise be read as tags. The accessible name takes the plain
    // text.
    titre()->setTextFormat(Qt::RichText);
    titre()->setText(QStringLiteral("<span style='color:white;font-weight:bold;font-size:18px;'>%1</span><br>"
                                    "<span style='color:#B0BEC5;font-size:12px;'>Tableau de bord</span>")
                         .arg(entreprise.toHtmlEscaped()));
    titre()->setAccessibleName(entreprise + QStringLiteral(" Tableau de bord"));
    // The switcher's callback has nothing to do here: the controller reads the profile again at
    // each tick that is not skipped, and the figures follow.
    ajouterAction(new SuccursaleSwitcher([](const QString&, const QString&) {}, this));
    ajouterAction(new Logo(40, this));
    auto* menuBtn = new QToolButton(this);
    menuBtn->setObjectName(QStringLiteral("menuEpargne"));
    menuBtn->setAccessibleName(QStringLiteral("Menu"));
    menuBtn->setAutoRaise(true);
    poserIcone(menuBtn, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menuBtn);
    _menu = new QMenu(menuBtn);
    _menu->setObjectName(QStringLiteral("menuEpargneListe"));
    // Rebuilt at each opening, so that a change of sector or of administrator rights in the
    // profile shows without building the page again.
    connect(_menu, &QMenu::aboutToShow, this, &DashboardPage::reconstruireMenu);
    menuBtn->setMenu(_menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(menuBtn);

    _theme = new QPushButton(this);
    _theme->setObjectName(QStringLiteral("basculerTheme"));
    _theme->setToolTip(QStringLiteral("Basculer le mode sombre"));
    _theme->setAccessibleName(QStringLiteral("Basculer le mode sombre"));
    _theme->setFixedSize(52, 52);
    _theme->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;border-radius:26px;}"));
    connect(_theme, &QPushButton::clicked, this, [] { ThemeProvider::instance().toggleTheme(); });
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &DashboardPage::appliquerTheme);
    reconstruireMenu();
    appliquerTheme();
}

// Runs at the end of the constructor and at each theme change. The first time there are no cards
// yet: the loop does nothing and the redraw creates them with the current palette.
void DashboardPage::appliquerTheme()
{
    // A sun offers to leave the dark mode, a moon to enter it.
    _theme->setIcon(icone(ThemeProvider::instance().estSombre() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), Qt::white));
    _theme->setIconSize(QSize(28, 28));
    // The cards' style sheets read the palette: read again for the new mode.
    for (QWidget* c : std::as_const(_cartes)) c->setStyleSheet(c->styleSheet());
    redessiner();
    checkAndAccessStorage();
}

QCoro::Task<> DashboardPage::checkAndAccessStorage()
{
    if (!ensureStoragePermission()) BarreMessage::afficher(this, QStringLiteral("Permission refusée"), BarreMessage::orange(), 2000);
    co_return;
}

QStringList DashboardPage::entreesMenu()
{
    // Filled here as well, so the texts returned match the current profile even if the menu has
    // not been opened since it changed.
    reconstruireMenu();
    return accueil::textesMenu(_menu, false);
}

void DashboardPage::reconstruireMenu()
{
    accueil::remplirMenu(_menu, entreesMenuEpargne(controller.profil.secteur == QLatin1String("ONG")), controller.profil.admin(), false,
                         QStringLiteral("Déconnexion"), [this](const QString& v) { _onMenu(v); });
}

void DashboardPage::_onMenu(const QString& valeur)
{
    // The two entries without a screen are dealt with before the lookup. The void cast lets the
    // function return at once and drop the call's result.
    if (valeur == QStringLiteral("Télécharger")) return void(checkAndDownloadLogo());
    if (valeur == QStringLiteral("Déconnexion")) return void(LogoutService::logout(this));
    // The sector can be passed as false whatever the profile says, because it changes only the
    // labels and the lookup uses the value. The administrator flag is taken again at the moment of
    // the choice, not from when the menu was filled.
    const QList<accueil::EntreeMenu> entrees = entreesMenuEpargne(false);
    if (const accueil::EntreeMenu* e = accueil::entreePermise(entrees, valeur, controller.profil.admin(), false)) accueil::ouvrirEntree(this, *e);
}

QCoro::Task<> DashboardPage::checkAndDownloadLogo()
{
    accueil::OptionsLogo o;
    o.dossier = Dossiers::assurer(Dossiers::donnees() + QStringLiteral("/img"));
    co_await accueil::rafraichirLogo(this, o);
}

namespace {
// Shared by the creation of the cards and by each refresh of their amounts, so that new lines keep
// the colour of their card.
const QColor vertEntrees(0x2E, 0x7D, 0x32), rougeSorties(0xC6, 0x28, 0x28), orangeSolde(0xEF, 0x6C, 0x00);
}

void DashboardPage::redessiner()
{
    _pile->setCurrentIndex(controller.isLoading ? 0 : 1);
    // The cards are made once and in a fixed order: members, entries, outgoings, balance. The
    // updates below address them by index 0 to 3, so a card inserted here shifts those indexes.
    // Setting the column count to 0 makes placer lay out the new cards, since colonnesPour never
    // returns 0.
    if (_cartes.isEmpty()) {
        _cartes << _buildCard(QStringLiteral("Membres"), QStringLiteral("people"), QColor(0x19, 0x76, 0xD2), QStringLiteral("MembresEpargneScreen"), {})
                << _buildCardWithDevises(vertEntrees, QStringLiteral("arrow_downward"), QStringLiteral("RecouvrementMembresScreen"), QStringLiteral("Entrées"), {})
                << _buildCardWithDevises(rougeSorties, QStringLiteral("arrow_upward"), QStringLiteral("DepensesScreen"), QStringLiteral("Sorties"), {})
                << _buildCardWithDevises(orangeSolde, QStringLiteral("bar_chart"), QStringLiteral("RapportCaisseScreenFinances"), QStringLiteral("Solde"), {});
        _colonnes = 0;
    }
    // Relies on _buildCard having given its label this object name; the result is used without a
    // null check. The text is set only when it differs, which spares a new layout at each reload
    // with the same count.
    auto* valeur = _cartes.at(0)->findChild<QLabel*>(QStringLiteral("valeur"));
    const QString membres = QLocale(QLocale::French).toString(controller.totalMembres);
    if (valeur->text() != membres) valeur->setText(membres);
    accueil::nommerCarte(_cartes.at(0), {QStringLiteral("Membres"), membres});
    majDevises(_cartes.at(1), QStringLiteral("Entrées"), vertEntrees, controller.totauxEntrees);
    majDevises(_cartes.at(2), QStringLiteral("Sorties"), rougeSorties, controller.totauxSorties);
    majDevises(_cartes.at(3), QStringLiteral("Solde"), orangeSolde, controller.soldes);
    placer();
}

// Brings one card's lines in step with the amounts. The formatted texts are compared with those
// stored on the card, so a reload that changes nothing visible keeps the existing labels and the
// scroll position. The accessible name is set before that early return.
void DashboardPage::majDevises(QWidget* carte, const QString& titre, const QColor& couleur, const MontantsDevises& m)
{
    QStringList textes;
    for (const auto& [devise, montant] : m) textes << nombres::montantDeuxDecimales(montant) + QLatin1Char(' ') + devise;
    accueil::nommerCarte(carte, QStringList{titre} + textes);
    // An unset property reads as an empty list, the same as a card without amounts. The second
    // property tells the two apart, so the first call goes through even with nothing to show.
    if (carte->property("lignes").toStringList() == textes && carte->property("lignesPosees").toBool()) return;
    carte->setProperty("lignes", textes);
    carte->setProperty("lignesPosees", true);
    auto* defil = carte->findChild<QScrollArea*>(QStringLiteral("lignesDevises"));
    QWidget* liste = defil->widget();
    // The old lines leave the card at once (a search no longer finds them) and are freed later.
    for (QLabel* l : liste->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) retirerPlusTard(l);
    // The cast holds because _buildCardWithDevises gives the list a vertical layout ending in a
    // stretch. Inserting at 0, 1 and so on places the lines in the order of the amounts and pushes
    // that stretch to the end.
    auto* v = static_cast<QVBoxLayout*>(liste->layout());
    for (int i = 0; i < textes.size(); ++i) {
        const QString& devise = m.at(i).first;
        auto* l = new QLabel(textes.at(i), liste);
        l->setObjectName(QStringLiteral("montant_") + devise);
        l->setAlignment(Qt::AlignHCenter);
        l->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur.name()));
        v->insertWidget(i, l);
    }
    // With no amounts the scroll area is hidden, leaving only the icon and the title.
    defil->setVisible(!m.isEmpty());
}

void DashboardPage::resizeEvent(QResizeEvent* e)
{
    AccueilSecteur::resizeEvent(e);
    placer();
    // The button belongs to no layout, so it is placed by hand, 20 pixels from the right and
    // bottom edges, and raised above the grid. On a page of 800 by 600 its 52-pixel square starts
    // at 728, 528.
    _theme->move(width() - _theme->width() - 20, height() - _theme->height() - 20);
    _theme->raise();
}

void DashboardPage::placer()
{
    const int n = colonnesPour(width());
    // Resizing within the same column range stops here: cards are placed again, and their heights
    // computed again, only when the number of columns changes.
    if (n == _colonnes || _cartes.isEmpty()) return;
    _colonnes = n;
    accueil::placerCartes(_disposition, _cartes, n);
    // The aspect ratio of the cards follows the columns: narrow grids have taller cards.
    const double ratio = n == 2 ? 0.85 : n == 3 ? 1.05 : 1.15;
    // The 16 is the grid's spacing, counted once between neighbouring columns. At a width of 800
    // there are 3 columns: (800 - 48 - 32) / 3 = 240, and 240 / 1.05 gives a height of 228. The
    // width counts as at least 120 and the height stops at 320.
    const int largeur = std::max(120, (width() - 48 - 16 * (n - 1)) / n);
    for (QWidget* c : _cartes) c->setFixedHeight(std::min(320, int(largeur / ratio)));
}

namespace {
// Builds what both kinds of card share: frame, round icon and title. The callers add their content
// below, casting the layout to QVBoxLayout, so its type must not change here.
CarteAccueil* carteDeBase(QWidget* parent, const QString& titre, const QString& icone, const QColor& couleur)
{
    auto* carte = new CarteAccueil(parent);
    // A name a style sheet can select: the title's letters without their accents.
    QString nom;
    // Decomposition splits "é" into "e" and a combining accent, and the test drops the accent:
    // "Entrées" gives "carte_Entrees". Spaces and punctuation go too.
    for (const QChar c : titre.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber() && c.unicode() < 128) nom += c;
    carte->setObjectName(QStringLiteral("carte_") + nom);
    carte->setAccessibleName(titre);
    carte->setCursor(Qt::PointingHandCursor);
    // The selector uses the object name, which must therefore be set first. Labels and scroll
    // areas are QFrames as well, and a plain QFrame rule would draw the border around them too.
    carte->setStyleSheet(QStringLiteral("QFrame#%1{background:palette(base);border:1px solid %2;border-radius:14px;}").arg(carte->objectName(), couleur.name()));
    auto* v = new QVBoxLayout(carte);
    auto* rond = etiquetteIcone(icone, 32, couleur, carte);
    rond->setFixedSize(56, 56);
    rond->setAlignment(Qt::AlignCenter);
    // A radius of 28 is half of the 56-pixel side, which makes a circle. HexArgb keeps the opacity
    // of 40 out of 255; the default colour name would lose it.
    rond->setStyleSheet(QStringLiteral("background:%1;border-radius:28px;").arg(QColor(couleur.red(), couleur.green(), couleur.blue(), 40).name(QColor::HexArgb)));
    v->addWidget(rond, 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, carte);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    t->setFont(f);
    v->addWidget(t, 0, Qt::AlignHCenter);
    return carte;
}
}

QWidget* DashboardPage::_buildCard(const QString& titre, const QString& icone, const QColor& couleur, const QString& ecran, const QString& contenu)
{
    auto* carte = carteDeBase(_grille, titre, icone, couleur);
    auto* valeur = new QLabel(contenu, carte);
    valeur->setObjectName(QStringLiteral("valeur"));
    QFont f = valeur->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    valeur->setFont(f);
    static_cast<QVBoxLayout*>(carte->layout())->addWidget(valeur, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(carte->layout())->addStretch(1);
    // The screen is created at the tap and not with the card. Outside a navigator the tap does
    // nothing. The callback is set before carteAuClavier receives it, otherwise the keyboard would
    // be given an empty one.
    carte->toucher = [this, ecran] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(ecran));
    };
    accueil::carteAuClavier(carte, carte->toucher);
    accueil::nommerCarte(carte, {titre, contenu});
    return carte;
}

// Prepares an empty scrolling list and leaves the filling to majDevises, so first display and
// refreshes share one path. That call comes last because it looks up the scroll area by name and
// needs its inner widget and layout in place.
QWidget* DashboardPage::_buildCardWithDevises(const QColor& couleur, const QString& icone, const QString& ecran, const QString& titre, const MontantsDevises& m)
{
    auto* carte = carteDeBase(_grille, titre, icone, couleur);
    auto* defil = new QScrollArea(carte);
    defil->setObjectName(QStringLiteral("lignesDevises"));
    defil->setFrameShape(QFrame::NoFrame);
    defil->setWidgetResizable(true);
    defil->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* liste = new QWidget(defil);
    auto* v = new QVBoxLayout(liste);
    v->setContentsMargins(0, 0, 0, 0);
    v->addStretch(1);
    defil->setWidget(liste);
    defil->setVisible(!m.isEmpty());
    static_cast<QVBoxLayout*>(carte->layout())->addWidget(defil, 1);
    carte->toucher = [this, ecran] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(ecran));
    };
    accueil::carteAuClavier(carte, carte->toucher);
    majDevises(carte, titre, couleur, m);
    return carte;
}
}
