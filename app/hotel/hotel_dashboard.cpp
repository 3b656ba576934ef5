/*
 * Draws the hotel's home: a grid of cards under a bar that holds the title, a refresh button and a
 * menu. Cards and menu entries come from two fixed tables, and apart from the logout they lead to
 * _open, which opens a screen by name and runs _load again once it closes. _load counts the rooms,
 * copies the branch name, the role and the online preference into members, then calls appliquer to
 * show the title and the counts. The menu is refilled from the current state of those members, so
 * it follows the last load that succeeded.
 */
#include "hotel/hotel_dashboard.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "services/auto_sync_service.h"
#include "services/echec_base.h"
#include "services/mode_paiement_service.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "stock/stock_ecarts_screen.h"
#include "utilisateurs/succursale_switcher.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// The subtitle goes through its setter and not the initialiser list, because the setter also
// builds the accessible name. That name uses _titre, which is set by then.
CarteHotel::CarteHotel(const QString& titre, const QString& sousTitre, const QString& icone, const QColor& couleur, QWidget* parent)
    : QAbstractButton(parent), _titre(titre), _icone(icone), _couleur(couleur)
{
    setText(titre);
    setSousTitre(sousTitre);
    setCursor(Qt::PointingHandCursor);
    accueil::carteAuClavier(this);
    setMinimumSize(140, 120);
}

void CarteHotel::setSousTitre(const QString& s)
{
    _sousTitre = s;
    // Heard as it is seen: the title, then the line under it.
    accueil::nommerCarte(this, {_titre, s});
    update();
}

// Paints the whole card by hand, from top to bottom: each block is placed from the bottom of the
// one before.
void CarteHotel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = accueil::cadreCarte(p, this, _couleur);
    // A third of the height, 56 at most: a card 120 high gets a badge of 40, one 300 high gets 56.
    const int badge = qMin(56, height() / 3);
    // The badge, title and subtitle stand as one block in the middle of the card.
    const QRectF cercle(r.center().x() - badge / 2.0, qMax(r.top() + 8, r.center().y() - badge - 12), badge, badge);
    QColor teinte = _couleur;
    teinte.setAlpha(40);
    p.setPen(Qt::NoPen);
    p.setBrush(teinte);
    p.drawEllipse(cercle);
    // The icon takes 0.6 of the badge, so stepping back 0.3 from the centre on both axes centres
    // it: for a badge of 40, an icon of 24 moved by 12.
    p.drawPixmap(cercle.center() - QPointF(badge * 0.3, badge * 0.3), pixmapIcone(_icone, int(badge * 0.6), _couleur));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().text().color());
    // Room for two lines of title, with a little to spare.
    const QRectF zoneTitre(r.left() + 6, cercle.bottom() + 8, r.width() - 12, fontMetrics().height() * 2.4);
    p.drawText(zoneTitre, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _titre);
    QFont petit = font();
    petit.setPointSizeF(font().pointSizeF() * 0.85);
    p.setFont(petit);
    p.setPen(palette().placeholderText().color());
    // Measured with the bold font, since the painter already holds the small one. The height is
    // that of the wrapped title, so the subtitle moves up under a title of one line and down under
    // one of two.
    const QFontMetrics fm(f);
    const int lignesTitre = fm.boundingRect(zoneTitre.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, _titre).height();
    p.drawText(QRectF(r.left() + 6, zoneTitre.top() + lignesTitre + 4, r.width() - 12, r.bottom() - zoneTitre.top() - lignesTitre - 4),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _sousTitre);
}

namespace {
// One card of the home. The texts carry accents and are read as UTF-8; icon and screen names are
// plain ASCII and are read as Latin-1.
struct DefCarteHotel {
    const char* titre;
    const char* sousTitre;
    const char* icone;
    QRgb couleur;
    const char* ecran;
};

// The order is that of the grid, and appliquer relies on it: "Chambres" must stay third, at index
// 2. Its subtitle is empty here because the room counts are written there.
const DefCarteHotel cartesHotel[] = {
    {"Tableau de bord", "Occupation & alertes", "dashboard", 0x1565C0, "HotelTableauBordScreen"},
    {"Planning", "Occupation par jour", "calendar_month", 0x6A1B9A, "HotelPlanningScreen"},
    {"Chambres", "", "hotel", 0x2E7D32, "HotelChambresScreen"},
    {"Configuration & tarifs", "Nuitée, grille de prix", "tune", 0x455A64, "HotelConfigScreen"},
    {"Réservations", "Bloquer une chambre", "event_available", 0xEF6C00, "HotelReservationsScreen"},
    {"Séjours / Check-in", "Arrivées & départs", "login", 0x00838F, "HotelSejoursScreen"},
    {"Consommations", "Sur un séjour en cours", "room_service", 0xAD1457, "HotelSejoursScreen"},
    {"Historique clients", "Rechercher & fiche PDF", "manage_search", 0x4E342E, "HotelClientsScreen"},
    {"Factures", "Émettre & encaisser", "receipt_long", 0x283593, "HotelFacturesScreen"},
    {"Locataires", "Loyers & garanties", "key", 0x00695C, "HotelLocatairesScreen"},
    {"Clients / Sociétés", "Facturation société", "business", 0x37474F, "GestionClients"},
    {"Dépenses", "Charges & sorties", "money_off", 0xC62828, "DepensesScreen"},
    {"Ventes", "Encaisser (ancien flux)", "point_of_sale", 0x558B2F, "VentesScreen"},
    {"Produits / Stock", "Catalogue & stock", "inventory_2", 0x5D4037, "ProduitsScreen"},
    {"Rapport de caisse", "Trésorerie & recettes", "account_balance_wallet", 0x0277BD, "RapportCaisseScreen"},
};

// The default stands in for a key that is absent; a stored empty text is returned as it is.
QString prefTexte(const char* cle, const QString& defaut = {})
{
    return prefs().getString(QString::fromLatin1(cle)).value_or(defaut);
}
}

// Builds the bar, then the cards, then the layout, and starts the first load at the end. appliquer
// needs both the title label and the filled list of cards, so it cannot run earlier.
HotelDashboard::HotelDashboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HotelDashboard"));
    // A screen reader names the screen by the title it shows (see appliquer()), never by its class.
    setAccessibleName(titre());
    const accueil::BarreAccueil barre = accueil::barre(
        this, {.nom = QStringLiteral("barreHotel"), .fond = QStringLiteral("#263238"), .styleEnfants = QStringLiteral(" QLabel{color:white;}"),
               .marges = QMargins(16, 8, 8, 8), .titre = {{}, QStringLiteral("titreHotel"), QStringLiteral("font-size:18px;font-weight:bold;")},
               .succursaleChangee = [this] { _load(); }, .cloche = false, .tailleLogo = 40, .nomBoutonMenu = QStringLiteral("menuHotel"),
               .nomMenu = QStringLiteral("menuHotelListe"), .avantMenu = [this] { reconstruireMenu(); }});
    _titre = barre.titre;
    _menu = barre.menu;
    auto* actualiser = new QToolButton(barre.barre);
    actualiser->setObjectName(QStringLiteral("actualiserHotel"));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    poserIcone(actualiser, QStringLiteral("refresh"), Qt::white);
    actualiser->setAutoRaise(true);
    connect(actualiser, &QToolButton::clicked, this, [this] { _load(); });
    // Placed at the logo's own index, which pushes the logo one step to the right.
    barre.ligne->insertWidget(barre.ligne->indexOf(barre.logo), actualiser);

    auto* defil = new QScrollArea(this);
    // The controls inside are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _grille = new QWidget(defil);
    _disposition.grille = new QGridLayout(_grille);
    _disposition.grille->setContentsMargins(12, 12, 12, 12);
    _disposition.grille->setSpacing(12);
    for (const auto& d : cartesHotel) {
        // fromRgb ignores the alpha byte, which the table leaves at 0, so the colours come out
        // opaque.
        auto* c = new CarteHotel(QString::fromUtf8(d.titre), QString::fromUtf8(d.sousTitre), QString::fromLatin1(d.icone),
                                 QColor::fromRgb(d.couleur), _grille);
        c->setObjectName(QStringLiteral("carte_") + QString::fromLatin1(d.ecran));
        const QString ecran = QString::fromLatin1(d.ecran);
        connect(c, &QAbstractButton::clicked, this, [this, ecran] { _open(ecran); });
        _cartes << c;
    }
    defil->setWidget(_grille);
    barre.racine->addWidget(defil, 1);
    _disposition.ajouter(_cartes);
    _disposition.colonnesPour = colonnesPour;
    // Equals the left and right margins of the grid, 12 each.
    _disposition.retrait = 24;
    // Slightly wider than tall, but not under 120, the card's minimum height: a column of 210
    // gives 200, one of 100 gives 120 and not 95.
    _disposition.hauteur = [](int colonne, int) { return qMax(120, int(colonne / 1.05)); };
    appliquer();
    _disposition.placer(width());

    PaymentModeService::instance().seedDefaults();
    accueil::demarrer(this);
    _load();
}

// The bounds are inclusive: 1100 gives 4 columns, 1099 and 760 give 3, 759 gives 2.
int HotelDashboard::colonnesPour(int largeur) { return largeur >= 1100 ? 4 : largeur >= 760 ? 3 : 2; }

void HotelDashboard::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The home's own width: the scroll area's viewport learns its size only after this event.
    _disposition.placer(width());
}

// Falls back to the general title while no branch name is known, as in the constructor before the
// first load. A branch named "Centre" gives "Centre — Hôtel".
QString HotelDashboard::titre() const
{
    return _nomSuccursale.isEmpty() ? QStringLiteral("Hôtel — Tableau de bord") : _nomSuccursale + QStringLiteral(" — Hôtel");
}

void HotelDashboard::appliquer()
{
    _titre->setText(titre());
    setAccessibleName(titre());
    // Index 2 is "Chambres" in cartesHotel. With 3 free rooms out of 10 it reads "3 libres / 10".
    _cartes.at(2)->setSousTitre(QStringLiteral("%1 libres / %2").arg(_libres).arg(_total));
}

// Runs at the start, on the refresh button, when the branch changes and after a screen closes. The
// members are written after the rooms have been read, so a failure leaves the title, the role and
// the counts as they were and shows up in the tooltip.
QCoro::Task<> HotelDashboard::_load()
{
    QPointer<HotelDashboard> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    Lignes chambres;
    try {
        chambres = co_await service.getChambres();
    } catch (const SqliteErreur& e) {
        // The home keeps its figures; the refresh button tries again.
        if (moi) setToolTip(QStringLiteral("Chargement impossible : ") + messageEchecBase(e, QStringLiteral("Les chambres n'ont pas pu être lues.")));
        co_return;
    } catch (const std::exception& e) {
        // The home keeps its figures; the refresh button tries again.
        if (moi) setToolTip(QStringLiteral("Chargement impossible : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi) co_return;
    // Removes the message of an earlier failure.
    setToolTip({});
    // Read again on each load, since a change of branch ends up here and the title must follow.
    // Nothing waits from here on, so the test above covers the rest.
    _nomSuccursale = prefTexte("nomsuccursale");
    _role = prefTexte("role");
    _online = prefTexte("internet_only", QStringLiteral("non"));
    _total = int(chambres.size());
    // Starts from 0 each time, or the counts of successive loads would add up.
    _libres = 0;
    for (const auto& c : chambres) {
        const QVariant s = c.value(QStringLiteral("statut"));
        // A room with no status counts as free, like one marked "libre"; any other text does not.
        // Statuses "libre", null and "occupee" give 2 free out of 3.
        if (!s.isValid() || s.isNull() || s.toString() == QLatin1String("libre")) ++_libres;
    }
    appliquer();
}

// Opens a screen by name and reloads the home when it closes, as rooms may have changed meanwhile.
// If no screen comes back, nothing is left to watch.
void HotelDashboard::_open(const QString& ecran, const QVariantMap& arguments)
{
    QWidget* w = accueil::ouvrirEcran(this, ecran, arguments);
    if (!w) return;
    QPointer<HotelDashboard> moi(this);
    apresFermeture(w, this, [moi] {
        // The home may be gone by the time the other screen closes.
        if (moi) moi->_load();
    });
}

namespace {
// Built at the first call and kept for good, so the pointer to an entry that _onMenu works with
// stays valid. The second text of an entry is the value a click reports. Import and export open
// the same screen and differ by the "onglet" argument.
const QList<accueil::EntreeMenu>& entreesMenuHotel()
{
    static const QList<accueil::EntreeMenu> entrees{
        {QStringLiteral("Profil"), QStringLiteral("Profil"), false, false, QStringLiteral("person"), QStringLiteral("ProfileScreen")},
        {QStringLiteral("Configuration & tarifs"), QStringLiteral("Config"), false, false, QStringLiteral("tune"), QStringLiteral("HotelConfigScreen")},
        {QStringLiteral("Succursales"), QStringLiteral("Succursales"), true, false, QStringLiteral("store"), QStringLiteral("SuccursalPage")},
        {QStringLiteral("Comptes de trésorerie"), QStringLiteral("Tresorerie"), false, false, QStringLiteral("account_balance"),
         QStringLiteral("GestionCompteScreen")},
        {QStringLiteral("Importer les données"), QStringLiteral("Importer"), false, true, QStringLiteral("cloud_download"),
         QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}},
        {QStringLiteral("Exporter les données"), QStringLiteral("Exporter"), false, true, QStringLiteral("cloud_upload"),
         QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}},
        {QStringLiteral("Déconnexion"), QStringLiteral("Deconnexion"), false, false, QStringLiteral("logout")},
    };
    return entrees;
}
}

// Handed to the bar as a callback, so the entries are worked out anew from the role and the online
// state instead of being fixed in the constructor.
void HotelDashboard::reconstruireMenu()
{
    accueil::remplirMenu(_menu, entreesMenuHotel(), _isAdmin(), _online == QLatin1String("oui"), QStringLiteral("Deconnexion"),
                         [this](const QString& v) { _onMenu(v); });
}

// Looks the entry up again under the present role and online state, and does nothing when it is
// not allowed or not known.
void HotelDashboard::_onMenu(const QString& valeur)
{
    const accueil::EntreeMenu* e = accueil::entreePermise(entreesMenuHotel(), valeur, _isAdmin(), _online == QLatin1String("oui"));
    if (!e) return;
    // Told apart by its value, because this entry names no screen for _open.
    if (valeur == QLatin1String("Deconnexion")) LogoutService::logout(this);
    else _open(e->ecran, e->arguments);
}
}
