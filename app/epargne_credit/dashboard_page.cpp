#include "epargne_credit/dashboard_page.h"
#include "ecrans_secteur/accueil_secteur.h"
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
    std::function<void()> toucher;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QFrame::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && toucher) toucher();
    }
};
}

namespace {
// Each menu entry: the value its action is chosen by, its label (and the label of the sector
// "ONG" where it differs), its icon, what it opens, whether it replaces the home, and whether
// only an administrator sees it.
struct EntreeMenuEpargne {
    const char* valeur;
    const char* libelle;
    const char* libelleOng;
    const char* icone;
    const char* ecran;
    bool remplace;
    bool admin;
};
const EntreeMenuEpargne entreesMenuEpargne[] = {
    {"Produits Epargne", "Produits Epargne", "Catégories Cotisations", "savings", "ProduitEpargneScreen", true, false},
    {"Produits Crédit", "Produits Crédit", "Catégories Emprunts", "account_balance_wallet", "ProduitCreditScreen", true, false},
    {"Comptes de Trésorerie", "Comptes de Trésorerie", nullptr, "account_balance", "GestionCompteScreen", false, false},
    {"Importer", "Importer les opérations", nullptr, "download_done", "SyncStatsScreen", false, false},
    {"Profil", "Profil", nullptr, "person", "ProfileScreen", false, false},
    {"Exporter", "Exporter les opérations", nullptr, "upload", "SyncStatsScreen", false, false},
    {"Rapport de Trésorerie", "Rapport de Trésorerie", nullptr, "bar_chart", "RapportCaisseScreenFinances", false, false},
    {"Rapport Membres", "Situation des Membres", nullptr, "folder", "RecouvrementMembresScreen", false, false},
    {"Dépenses", "Dépenses", nullptr, "money_off", "DepensesScreen", true, false},
    {"Succursales", "Succursales", nullptr, "store", "SuccursalPage", false, true},
    {"Travailleurs", "Travailleurs", nullptr, "groups", "GestionPersonnel", false, true},
    {"Transactions Mobile Money", "Transactions Mobile Money", nullptr, "smartphone", "TransactionMobileMoneyScreen", false, true},
    {"Fichiers Sauvegardés", "Fichiers Sauvegardés", nullptr, "folder_special", "MesFichiers", false, false},
    {"Télécharger", "Télécharger logo", nullptr, "download", "", false, false},
    {"Déconnexion", "Déconnexion", nullptr, "logout", "", false, false},
};
}

int DashboardPage::colonnesPour(int largeur) { return largeur < 600 ? 2 : largeur < 1000 ? 3 : 4; }

DashboardPage::DashboardPage(QWidget* parent)
    : AccueilSecteur(QStringLiteral("DashboardPage"), QStringLiteral("Tableau de bord"), parent), controller(DashboardController::enregistre())
{
    _pile = new QStackedWidget(this);
    auto* chargement = new QLabel(QStringLiteral("Chargement..."), _pile);
    chargement->setObjectName(QStringLiteral("chargementAccueil"));
    chargement->setAlignment(Qt::AlignCenter);
    _pile->addWidget(chargement);
    auto* defil = new QScrollArea(_pile);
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
    connect(&controller, &DashboardController::change, this, &DashboardPage::redessiner);

    // The bar: the company name as it was when the home was built, the branch switcher, the
    // product's logo and the menu; signing out is one of the menu's entries.
    if (auto* sortie = findChild<QPushButton*>(QStringLiteral("deconnexion"))) sortie->hide();
    const QString entreprise = prefs().texte(QStringLiteral("entreprise"));
    titre()->setTextFormat(Qt::RichText);
    titre()->setText(QStringLiteral("<span style='color:white;font-weight:bold;font-size:18px;'>%1</span><br>"
                                    "<span style='color:#B0BEC5;font-size:12px;'>Tableau de bord</span>")
                         .arg(entreprise.toHtmlEscaped()));
    titre()->setAccessibleName(entreprise + QStringLiteral(" Tableau de bord"));
    ajouterAction(new SuccursaleSwitcher([](const QString&, const QString&) {}, this));
    ajouterAction(new Logo(40, this));
    auto* menuBtn = new QToolButton(this);
    menuBtn->setObjectName(QStringLiteral("menuEpargne"));
    menuBtn->setAccessibleName(QStringLiteral("Menu"));
    menuBtn->setAutoRaise(true);
    poserIcone(menuBtn, QStringLiteral("more_vert"), Qt::white);
    _menu = new QMenu(menuBtn);
    _menu->setObjectName(QStringLiteral("menuEpargneListe"));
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

void DashboardPage::appliquerTheme()
{
    // A sun offers to leave the dark mode, a moon to enter it.
    _theme->setIcon(icone(ThemeProvider::instance().estSombre() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), Qt::white));
    _theme->setIconSize(QSize(28, 28));
    _colonnes = 0;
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
    reconstruireMenu();
    return accueil::textesMenu(_menu, false);
}

void DashboardPage::reconstruireMenu()
{
    const bool ong = controller.profil.secteur == QLatin1String("ONG");
    QList<accueil::EntreeMenu> entrees;
    for (const auto& e : entreesMenuEpargne)
        entrees.append({QString::fromUtf8(ong && e.libelleOng ? e.libelleOng : e.libelle), QString::fromUtf8(e.valeur), e.admin, false,
                        QString::fromLatin1(e.icone)});
    accueil::remplirMenu(_menu, entrees, controller.profil.admin(), false, QStringLiteral("Déconnexion"),
                         [this](const QString& v) { _onMenu(v); });
}

void DashboardPage::_onMenu(const QString& valeur)
{
    if (valeur == QStringLiteral("Télécharger")) return void(checkAndDownloadLogo());
    if (valeur == QStringLiteral("Déconnexion")) return void(LogoutService::logout(this));
    auto* nav = navigateurDe(this);
    if (!nav) return;
    for (const auto& e : entreesMenuEpargne) {
        if (QString::fromUtf8(e.valeur) != valeur) continue;
        const QString ecran = QString::fromLatin1(e.ecran);
        QVariantMap args;
        if (valeur == QLatin1String("Importer")) args.insert(QStringLiteral("onglet"), 1);
        if (valeur == QLatin1String("Exporter")) args.insert(QStringLiteral("onglet"), 0);
        if (e.remplace) nav->replaceScreen(this, creerEcran(ecran, args));
        else nav->push(creerEcran(ecran, args));
        return;
    }
}

QCoro::Task<> DashboardPage::checkAndDownloadLogo()
{
    accueil::OptionsLogo o;
    o.dossier = Dossiers::assurer(Dossiers::donnees() + QStringLiteral("/img"));
    co_await accueil::rafraichirLogo(this, o);
}

void DashboardPage::redessiner()
{
    _pile->setCurrentIndex(controller.isLoading ? 0 : 1);
    // The old cards leave the page at once (a search no longer finds them) and are freed later.
    for (QWidget* c : _cartes) retirerPlusTard(c);
    _cartes.clear();
    _cartes << _buildCard(QStringLiteral("Membres"), QStringLiteral("people"), QColor(0x19, 0x76, 0xD2), QStringLiteral("MembresEpargneScreen"),
                          QLocale(QLocale::French).toString(controller.totalMembres))
            << _buildCardWithDevises(QColor(0x2E, 0x7D, 0x32), QStringLiteral("arrow_downward"), QStringLiteral("RecouvrementMembresScreen"),
                                     QStringLiteral("Entrées"), controller.totauxEntrees)
            << _buildCardWithDevises(QColor(0xC6, 0x28, 0x28), QStringLiteral("arrow_upward"), QStringLiteral("DepensesScreen"), QStringLiteral("Sorties"),
                                     controller.totauxSorties)
            << _buildCardWithDevises(QColor(0xEF, 0x6C, 0x00), QStringLiteral("bar_chart"), QStringLiteral("RapportCaisseScreenFinances"), QStringLiteral("Solde"),
                                     controller.soldes);
    _colonnes = 0;
    placer();
}

void DashboardPage::resizeEvent(QResizeEvent* e)
{
    AccueilSecteur::resizeEvent(e);
    placer();
    _theme->move(width() - _theme->width() - 20, height() - _theme->height() - 20);
    _theme->raise();
}

void DashboardPage::placer()
{
    const int n = colonnesPour(width());
    if (n == _colonnes) return;
    _colonnes = n;
    accueil::placerCartes(_disposition, _cartes, n);
    // The aspect ratio of the cards follows the columns: narrow grids have taller cards.
    const double ratio = n == 2 ? 0.85 : n == 3 ? 1.05 : 1.15;
    const int largeur = std::max(120, (width() - 48 - 16 * (n - 1)) / n);
    for (QWidget* c : _cartes) c->setFixedHeight(std::min(320, int(largeur / ratio)));
}

namespace {
CarteAccueil* carteDeBase(QWidget* parent, const QString& titre, const QString& icone, const QColor& couleur)
{
    auto* carte = new CarteAccueil(parent);
    // A name a style sheet can select: the title's letters without their accents.
    QString nom;
    for (const QChar c : titre.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber() && c.unicode() < 128) nom += c;
    carte->setObjectName(QStringLiteral("carte_") + nom);
    carte->setAccessibleName(titre);
    carte->setCursor(Qt::PointingHandCursor);
    carte->setStyleSheet(QStringLiteral("QFrame#%1{background:palette(base);border:1px solid %2;border-radius:14px;}").arg(carte->objectName(), couleur.name()));
    auto* v = new QVBoxLayout(carte);
    auto* rond = etiquetteIcone(icone, 32, couleur, carte);
    rond->setFixedSize(56, 56);
    rond->setAlignment(Qt::AlignCenter);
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
    carte->toucher = [this, ecran] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(ecran));
    };
    return carte;
}

QWidget* DashboardPage::_buildCardWithDevises(const QColor& couleur, const QString& icone, const QString& ecran, const QString& titre, const MontantsDevises& m)
{
    auto* carte = carteDeBase(_grille, titre, icone, couleur);
    auto* defil = new QScrollArea(carte);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setWidgetResizable(true);
    defil->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* liste = new QWidget(defil);
    auto* v = new QVBoxLayout(liste);
    v->setContentsMargins(0, 0, 0, 0);
    for (const auto& [devise, montant] : m) {
        auto* l = new QLabel(nombres::montantDeuxDecimales(montant) + QLatin1Char(' ') + devise, liste);
        l->setObjectName(QStringLiteral("montant_") + devise);
        l->setAlignment(Qt::AlignHCenter);
        l->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur.name()));
        v->addWidget(l);
    }
    v->addStretch(1);
    defil->setWidget(liste);
    defil->setVisible(!m.isEmpty());
    static_cast<QVBoxLayout*>(carte->layout())->addWidget(defil, 1);
    carte->toucher = [this, ecran] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(ecran));
    };
    return carte;
}
}
