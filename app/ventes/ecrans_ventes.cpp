/*
 * Runs the till's product list and cart, on the local database or through ApiVentes, as enLigne()
 * decides. Settings are read first, then possibly a redirect to a networked till, then a page of
 * products, their cart figures, the line count and the totals. _tous holds the pages loaded,
 * _affiches what is on view (those pages or a search's results), _chiffres the cart figures by
 * product id, and publier() hands them to the model. Local cart writes travel as JSON through
 * EcrituresVentes to the appliers registered below. _occupe is raised before a write waits and
 * lowered after it, so that a second one is turned away.
 */
#include "ventes/ecrans_ventes.h"
#include "components/vue_liste.h"
#include "components/bandeau_ecran.h"
#include "components/vider_disposition.h"

#include "comptes/admin_guard.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "historique/chercher_facture_screen.h"
#include "inventaire/lot_service.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"
#include "historique/rapport_ventes_client.h"
#include "historique/report_service.h"
#include "historique/sales_report_service.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/delta_produits.h"
#include "services/echec_base.h"
#include "services/journal_attente.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/stock_service.h"
#include "synchronisation/sync_stats_screen.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/import_export_ventes.h"
#include "ventes/modify_product_dialog.h"
#include "ventes/panier_en_ligne.h"
#include "ventes/panier_feuille.h"
#include "ventes/ventes_par_total.h"
#include "ventes/ventes_screen_modele.h"

#include <QCborMap>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// A preference counts as on only when it equals this text exactly; an absent or different value
// reads as off.
const QString ventesOui = QStringLiteral("oui");

// A null or invalid value becomes an empty string, so callers can compare or test isEmpty()
// without looking at the variant first.
QString ventesTexte(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

// The confirmation flash of a tap: a green disc with a check mark over the window, which lets
// every click through and goes away after half a second.
class FlashAjout : public QWidget {
public:
    // The caller keeps no pointer to the flash: the window owns it as its child, and the timer
    // asks for its deletion after 500 ms. If the window goes first, the flash goes with it and the
    // timer, tied to this object, does not fire.
    explicit FlashAjout(QWidget* fenetre) : QWidget(fenetre)
    {
        setObjectName(QStringLiteral("flashAjout"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // The size is read once from the window; the flash does not follow a resize during its
        // short life.
        setGeometry(fenetre->rect());
        show();
        raise();
        QTimer::singleShot(500, this, &QObject::deleteLater);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPoint c = rect().center();
        p.setPen(Qt::NoPen);
        // The alpha runs from 0 to 255: the outer disc of radius 40 at 60 is a faint halo, the
        // inner one of radius 30 at 204 is 80 % opaque. The halo is painted first so that the
        // inner disc lies over it.
        p.setBrush(QColor(76, 175, 80, 60));
        p.drawEllipse(c, 40, 40);
        p.setBrush(QColor(76, 175, 80, 204));
        p.drawEllipse(c, 30, 30);
        // The icon is 36 pixels wide and drawn from its top left corner, hence the step back of 18
        // from the centre on both axes.
        icone(QStringLiteral("check"), Qt::white).paint(&p, QRect(c - QPoint(18, 18), QSize(36, 36)));
    }
};

// Collects the ids whose figures are to be read. A row whose id comes out negative is left out;
// order and duplicates stay as they were in the rows.
QList<qint64> ventesIds(const QList<QVariantMap>& lignes)
{
    QList<qint64> ids;
    for (const auto& l : lignes)
        if (const qint64 id = Panier::identifiant(l.value("id")); id >= 0) ids << id;
    return ids;
}

// The product's lot balances read inside the writer's transaction (so that lines written
// earlier in it already count), drawn in the merchant's order. No balances: no parts.
TirageLots ventesTirageLocal()
{
    // The lambda captures nothing and gets the transaction as a parameter, so it can be kept in
    // Panier::Options and called later, once the write is under way.
    return [](Transaction& t, const QString& bc, const QString& suc, const QString& idm, double stock, const QString& ordre, double q) {
        const QList<LotRestant> lots = LotService::lotsRestants(t, bc, suc, idm, stock);
        return lots.isEmpty() ? QList<PartLot>() : LotService::allouer(lots, ordre, q);
    };
}

// The merchant, the branch and, when asked, the user's cart: the fields of every sales call.
QVariantMap ventesChamps(const ContextePanier& c, bool facture)
{
    // The cart's number goes in only for calls about the whole cart, such as count, totals,
    // figures and list. Product reads do not need it, a deletion names its line by vente_id, and
    // an added line receives c.facture through lignePourPart.
    QVariantMap m;
    m.insert(QStringLiteral("idm"), c.idm);
    m.insert(QStringLiteral("id_suc"), c.idSuc);
    if (facture) m.insert(QStringLiteral("facture"), c.facture);
    return m;
}

// Turns a lot into the map form in which _showModifyModal hands the choices to the dialog.
QVariantMap ventesLot(const LotRestant& l)
{
    QVariantMap m;
    m.insert(QStringLiteral("numero_lot"), l.numeroLot);
    m.insert(QStringLiteral("date_expiration"), l.dateExpiration);
    m.insert(QStringLiteral("restant"), l.restant);
    return m;
}

// The order is count, discount, amount. The three are totals for the product's whole quantity in
// the cart, not values per piece: an addition of q pieces adds q times the unit values to them.
ChiffresProduit ventesChiffres(double n, double r, double m)
{
    ChiffresProduit c;
    c.totalCount = n;
    c.remise = r;
    c.totalMontant = m;
    return c;
}

// The cart's writes as data, made by these appliers in their turn of the sales' line (after a
// long write, or at the next start when the program was killed during it). The cart and the
// rights are those of the moment the cashier asked.
QJsonObject contexteEnDonnees(const ContextePanier& c)
{
    // The keys must stay those read by contexteDesDonnees. A write can wait in the line until the
    // next start, so renaming a key would make an entry already waiting come back with that field
    // empty.
    return {{"idm", c.idm}, {"idSuc", c.idSuc}, {"facture", c.facture}, {"nom", c.nom}, {"email", c.email}, {"tableid", c.tableid}, {"serveur", c.serveur}};
}

// The inverse of contexteEnDonnees. A key that is absent gives an empty string, not an error.
ContextePanier contexteDesDonnees(const QJsonObject& o)
{
    ContextePanier c;
    c.idm = o.value("idm").toString();
    c.idSuc = o.value("idSuc").toString();
    c.facture = o.value("facture").toString();
    c.nom = o.value("nom").toString();
    c.email = o.value("email").toString();
    c.tableid = o.value("tableid").toString();
    c.serveur = o.value("serveur").toString();
    return c;
}

// The rights are frozen with the request, so a preference changed while the write waits does not
// alter what the cashier was allowed to do. The keys must match those of droitsDesDonnees.
QJsonObject droitsEnDonnees(const DroitsVente& d)
{
    return {{"sansStock", d.sansStock}, {"stockInsuffisant", d.stockInsuffisant}, {"expiration", d.expiration}, {"modifierPrix", d.modifierPrix},
            {"ordreLots", d.ordreLots}};
}

// An absent key reads as false, or as an empty text for ordreLots.
DroitsVente droitsDesDonnees(const QJsonObject& o)
{
    DroitsVente d;
    d.sansStock = o.value("sansStock").toBool();
    d.stockInsuffisant = o.value("stockInsuffisant").toBool();
    d.expiration = o.value("expiration").toBool();
    d.modifierPrix = o.value("modifierPrix").toBool();
    d.ordreLots = o.value("ordreLots").toString();
    return d;
}

// No stock to report travels as JSON null, which keeps it apart from a stock of zero: 0 becomes
// the number 0, nullopt becomes null.
QJsonValue stockEnDonnees(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
// Only a JSON number counts as a stock. Null, or a result that is missing altogether, comes back
// as nullopt, and the callers then do not take it for an empty shelf.
std::optional<double> stockDesDonnees(const QJsonValue& v) { return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt; }

// The name and the keys produit, q, contexte and droits are a contract with _enregistrerVente,
// which queues this write. The object stands at namespace scope so that the applier is registered
// without a screen having been opened, which a replay at start relies on.
const InscriptionEcriture ajoutPanier{"panier.ajout", [](const QJsonObject& d) {
    Panier::Options o;
    // A function cannot be stored in the JSON, so the lot draw is supplied here. The lots are
    // therefore chosen from the balances at the time of the write, not from those at the time of
    // the tap.
    o.lots = ventesTirageLocal();
    return stockEnDonnees(Panier::ajouter(d.value("produit").toObject().toVariantMap(), d.value("q").toDouble(), contexteDesDonnees(d.value("contexte").toObject()),
                                          droitsDesDonnees(d.value("droits").toObject()), o)
                              .nouveauStock);
}};

// Applies what _saveModifiedProduct queued. The answer carries the stock, currency and new totals
// of the product, from which the screen corrects its figures without reading the cart again.
const InscriptionEcriture modificationPanier{"panier.modification", [](const QJsonObject& d) {
    Panier::Options o;
    o.lots = ventesTirageLocal();
    Panier::Modification m;
    m.quantite = d.value("quantite").toDouble();
    m.remise = d.value("remise").toDouble();
    m.prix = d.value("prix").toDouble();
    m.gros = d.value("gros").toBool();
    // An absent key leaves m.lot unset, meaning that no lot was chosen. Reading it regardless
    // would turn that into a lot with an empty number.
    if (d.contains("lot")) m.lot = d.value("lot").toString();
    m.dateLot = d.value("dateLot").toString();
    // JSON numbers are doubles, so the id was sent as one and is cast back here; whole numbers are
    // exact that way up to 2^53.
    const Panier::ResultatModification r = Panier::modifier(qint64(d.value("id").toDouble()), d.value("nature").toString(), m, d.value("stock").toDouble(),
                                                            contexteDesDonnees(d.value("contexte").toObject()), droitsDesDonnees(d.value("droits").toObject()), o);
    // These key names are read again in _saveModifiedProduct and must change together with it.
    return QJsonValue(QJsonObject{{"nouveauStock", stockEnDonnees(r.nouveauStock)}, {"devise", r.devise}, {"montant", r.montant}, {"remise", r.remise},
                                  {"pieces", r.pieces}});
}};

// The whole cart line travels in the request, so the deletion has the line's own values at hand
// when its turn comes. The result is the product's new stock, or null when there is none to
// report.
const InscriptionEcriture suppressionPanier{"panier.suppression", [](const QJsonObject& d) {
    return stockEnDonnees(Panier::supprimerLigne(d.value("ligne").toObject().toVariantMap(), contexteDesDonnees(d.value("contexte").toObject())));
}};
}

// ---- Construction ---------------------------------------------------------------------------

VentesScreen::VentesScreen(QWidget* parent) : EcranModule(QStringLiteral("VentesScreen"), QStringLiteral("Ventes"), parent)
{
    // This has to come before the title is moved below: here its parent is still the bar,
    // afterwards it is the small block that holds the title and the date.
    titre()->parentWidget()->setStyleSheet(
        QStringLiteral("QFrame#barreModule{background:#002060;} QLabel{color:white;} QToolButton{color:white;border:none;}"));
    // Today's date under the title, in smaller grey type.
    _sousTitre = new QLabel;
    _sousTitre->setObjectName(QStringLiteral("sousTitreVentes"));
    _sousTitre->setStyleSheet(QStringLiteral("color:#B0BEC5;font-size:11px;"));
    // The title and the date must share one place in a horizontal bar, so both go into a vertical
    // block that takes the title's position. When the bar has no box layout, the date is placed
    // among the actions instead.
    if (auto* ligne = qobject_cast<QBoxLayout*>(titre()->parentWidget()->layout())) {
        auto* bloc = new QWidget;
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        lb->setSpacing(0);
        // The position is read while the title is still in the bar's layout. Adding it to the new
        // block takes it out of there, after which its index would be lost.
        const int i = ligne->indexOf(titre());
        ligne->insertWidget(i, bloc, 1);
        lb->addWidget(titre());
        lb->addWidget(_sousTitre);
    } else {
        ajouterAction(_sousTitre);
    }

    _panier = boutonPanier(_badge);
    connect(_panier, &QToolButton::clicked, this, [this] { afficherArticlesVentes(); });
    ajouterAction(_panier);
    auto* logo = etiquetteIcone(QStringLiteral("storefront"), 26, Qt::white);
    logo->setObjectName(QStringLiteral("logoVentes"));
    logo->setAccessibleName(QStringLiteral("ZOLT"));
    ajouterAction(logo);

    _menu = new QToolButton;
    _menu->setObjectName(QStringLiteral("menuVentes"));
    _menu->setAccessibleName(QStringLiteral("Menu"));
    _menu->setAutoRaise(true);
    _menu->setIconSize(QSize(24, 24));
    poserIcone(_menu, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(_menu);
    ouvrirMenuAuClic(_menu);
    _menu->setMenu(new QMenu(_menu));
    // The entries depend on preferences that other screens change: read them at each opening.
    connect(_menu->menu(), &QMenu::aboutToShow, this, [this] { remplirMenu(); });
    ajouterAction(_menu);

    // Body: the search bar, the product list with its footer, the validate button.
    QVBoxLayout* c = corps();
    // Removes the last item of the body's layout, so that the product zone added below with a
    // stretch of 1 gets the spare height. Deleting a layout item does not delete a widget it may
    // refer to.
    delete c->takeAt(c->count() - 1);
    c->setContentsMargins(12, 10, 12, 10);
    auto* barre = new QHBoxLayout;
    _recherche = new QLineEdit;
    _recherche->setObjectName(QStringLiteral("rechercheVentes"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    _recherche->setMinimumHeight(40);
    _recherche->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #90A4AE;border-radius:8px;padding:0 8px;background:palette(base);}"));
    barre->addWidget(_recherche, 1);
    auto* scanner = new QToolButton;
    scanner->setObjectName(QStringLiteral("boutonScanner"));
    scanner->setAccessibleName(QStringLiteral("Ventes avec Codes-barres"));
    scanner->setToolTip(QStringLiteral("Ventes avec Codes-barres"));
    scanner->setIconSize(QSize(24, 24));
    scanner->setMinimumSize(40, 40);
    poserIcone(scanner, QStringLiteral("qr_code_scanner"));
    // The second argument clears the stack of screens, so the till replaces this one. The menu
    // entry "Ventes avec Codes-barres" passes false and keeps this screen underneath.
    connect(scanner, &QToolButton::clicked, this, [this] { ouvrirNomme(QStringLiteral("CaisseScreen"), true); });
    barre->addWidget(scanner);
    c->addLayout(barre);

    auto* zone = new QWidget;
    auto* lz = new QVBoxLayout(zone);
    lz->setContentsMargins(0, 6, 0, 0);
    _modele = new ModeleProduitsVentes(this);
    _liste = new QListView;
    _liste->setObjectName(QStringLiteral("listeProduitsVentes"));
    _liste->setAccessibleName(QStringLiteral("Produits"));
    _liste->setModel(_modele);
    _liste->setItemDelegate(new TuileVenteDelegate(_liste));
    _liste->setFrameShape(QFrame::NoFrame);
    _liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the view measure one tile and reuse its size for the others, which matters as pages
    // pile up. It holds only as long as the delegate gives all tiles the same size.
    _liste->setUniformItemSizes(true);
    _liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _liste->setSelectionMode(QAbstractItemView::SingleSelection);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    _liste->setToolTip(QStringLiteral("Touchez le panier pour ajouter ; « Vendre » ou « Modifier » pour changer la ligne."));
    // Two filters are needed because Qt delivers mouse events to the viewport and key presses to
    // the list itself; eventFilter tells them apart by the object.
    _liste->viewport()->installEventFilter(this);
    _liste->installEventFilter(this);
    connect(_liste, &QListView::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = _liste->indexAt(p);
        if (!i.isValid()) return;
        _liste->setCurrentIndex(i);
        const bool auPanier = i.data(ModeleProduitsVentes::RoleAuPanier).toBool();
        QMenu m(this);
        m.setObjectName(QStringLiteral("menuTuile"));
        // The row number is taken before the menu opens, since exec() runs its own event loop.
        // toucher() and modifier() check it against the current list size when an action is
        // chosen.
        const int r = i.row();
        m.addAction(icone(QStringLiteral("add_shopping_cart")), QStringLiteral("Ajouter au panier"), this, [this, r] { toucher(r); });
        m.addAction(icone(QStringLiteral("edit")), auPanier ? QStringLiteral("Modifier") : QStringLiteral("Vendre"), this, [this, r] { modifier(r); });
        m.exec(_liste->viewport()->mapToGlobal(p));
    });
    suivreDefilement(_liste, this, [this] { _scrollListener(); });
    lz->addWidget(_liste, 1);
    // The message and the list have the same stretch and share one place: publier() hides one when
    // it shows the other.
    _messageListe = new QLabel;
    _messageListe->setObjectName(QStringLiteral("messageListe"));
    _messageListe->setAlignment(Qt::AlignCenter);
    _messageListe->setStyleSheet(QStringLiteral("color:#757575;font-size:15px;"));
    _messageListe->hide();
    lz->addWidget(_messageListe, 1);
    _pied = new QLabel;
    _pied->setObjectName(QStringLiteral("piedListe"));
    _pied->setAlignment(Qt::AlignCenter);
    _pied->setStyleSheet(QStringLiteral("color:#757575;"));
    lz->addWidget(_pied);
    _indicateur = new QProgressBar;
    _indicateur->setObjectName(QStringLiteral("chargementVentes"));
    _indicateur->setAccessibleName(QStringLiteral("Chargement"));
    // A range of 0 to 0 makes the bar a busy indicator that moves without a percentage, as the
    // length of a read is not known.
    _indicateur->setRange(0, 0);
    _indicateur->setTextVisible(false);
    _indicateur->setMaximumHeight(4);
    _indicateur->hide();
    lz->addWidget(_indicateur);
    c->addWidget(zone, 1);

    _valider = new QPushButton;
    _valider->setObjectName(QStringLiteral("validerTotal"));
    _valider->setAccessibleName(QStringLiteral("Valider le total"));
    _valider->setMinimumHeight(60);
    _valider->setCursor(Qt::PointingHandCursor);
    _valider->setStyleSheet(QStringLiteral("QPushButton#validerTotal{background:#2E7D32;border-radius:10px;} QLabel{color:white;}"));
    // The button has no text of its own. Its labels live in this layout, which redessinerBarre
    // empties and fills again with the heading and one line per currency.
    _lignesValider = new QVBoxLayout(_valider);
    _lignesValider->setContentsMargins(8, 6, 8, 6);
    _lignesValider->setSpacing(0);
    connect(_valider, &QPushButton::clicked, this, &VentesScreen::ouvrirCheckout);
    c->addWidget(_valider);

    // A single-shot timer that each change of text starts anew, so the search runs once the typing
    // pauses and not for every letter.
    _minuterieRecherche = new QTimer(this);
    _minuterieRecherche->setSingleShot(true);
    _minuterieRecherche->setInterval(delaiRechercheMs);
    connect(_minuterieRecherche, &QTimer::timeout, this, [this] {
        const QString t = _recherche->text();
        // Enter may already have searched this text. Comparing with the last one searched avoids
        // the same read twice; refreshData empties _derniereRecherche so that the same words can
        // be searched again afterwards.
        if (t == _derniereRecherche) return;
        _derniereRecherche = t;
        _performSearch(t);
    });
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _onSearchChanged(); });
    // A wedge scanner types its code then Enter: search it at once.
    connect(_recherche, &QLineEdit::returnPressed, this, [this] {
        // Stopped first, so that the pending timer does not come back for a text that Enter is
        // handling now.
        _minuterieRecherche->stop();
        const QString t = _recherche->text();
        if (t == _derniereRecherche) return;
        _derniereRecherche = t;
        _performSearch(t);
    });
    // Stock changes reach the list in two ways: this repeating timer asks without forcing, and the
    // stock signal below asks with force set. Both end in _patcherListes, which keeps the scroll
    // position's rows instead of loading the list anew.
    _minuterieRafraichir = new QTimer(this);
    _minuterieRafraichir->setInterval(periodeRafraichissementMs);
    connect(_minuterieRafraichir, &QTimer::timeout, this, [this] { _appliquerDeltaProduits(false); });
    _minuterieRafraichir->start();
    connect(&PushService::stockSignal(), &SignalStock::change, this, [this] { _appliquerDeltaProduits(true); });

    // Both are drawn once with what the members hold at this point, so the bar and the menu are
    // not blank before the first read ends.
    redessinerBarre();
    remplirMenu();
    // Started once the screen stands in its window, so that a redirect or a message finds it.
    QTimer::singleShot(0, this, [this] { _loadSettingsAndData(); });
}

VentesScreen::~VentesScreen() = default;

// Gives the painted controls of a tile their behaviour: the tiles are drawn by a delegate, so
// there are no real buttons inside them to connect to.
bool VentesScreen::eventFilter(QObject* o, QEvent* e)
{
    if (o == _liste->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        const QModelIndex i = _liste->indexAt(m->position().toPoint());
        if (i.isValid() && m->button() == Qt::LeftButton) {
            // The delegate that draws the tile also says which zone the point falls in, so drawing
            // and clicking follow the same geometry. A click elsewhere on the tile does neither
            // action; the event goes on to the list in each case.
            const auto z = TuileVenteDelegate::zone(_liste->visualRect(i), m->position().toPoint());
            if (z == TuileVenteDelegate::Zone::Ajout) toucher(i.row());
            if (z == TuileVenteDelegate::Zone::Bouton) modifier(i.row());
        }
    }
    if (o == _liste && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The keyboard's way to the tile's controls: Enter adds, F2 edits the line.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && _liste->currentIndex().isValid()) {
            toucher(_liste->currentIndex().row());
            // Returning true consumes the key, so the list does not also treat Enter as its own
            // activation.
            return true;
        }
        if (k->key() == Qt::Key_F2 && _liste->currentIndex().isValid()) {
            modifier(_liste->currentIndex().row());
            return true;
        }
    }
    return EcranModule::eventFilter(o, e);
}

// Read afresh from the preferences at each call. The coroutines therefore take it once, before
// they wait, and use that copy to the end, so that one operation stays with one cart.
ContextePanier VentesScreen::contexte() const { return ContextePanier::depuis(prefs()); }

// Reads back the texts shown on the validate button. The first is the heading "Valider le total",
// then comes one per currency in the order of _totaux.
QStringList VentesScreen::lignesTotaux() const
{
    QStringList t;
    for (int i = 0; i < _lignesValider->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(_lignesValider->itemAt(i)->widget())) t << l->text();
    return t;
}

// ---- Start ----------------------------------------------------------------------------------

QCoro::Task<> VentesScreen::_loadSettingsAndData()
{
    // The screen can be closed while a coroutine waits. The guarded pointer turns null then, and
    // the check after a co_await must come before a member is touched. The coroutines of this
    // screen follow the same pattern.
    QPointer<VentesScreen> self(this);
    co_await bdd().init();
    if (!self) co_return;
    auto& p = prefs();
    // Without a stored preference the screen works locally.
    _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    journal(QStringLiteral("🌐 VentesScreen - internet_only = ") + _enLigne);
    _secteur = p.texte(QStringLiteral("secteur"));
    _mode = p.texte(QStringLiteral("mode"));
    _voirRapport = p.texte(QStringLiteral("voir_rapport_vente"));
    _scillage = p.texte(QStringLiteral("scillage_bois"));
    _emplacement = p.texte(QStringLiteral("colonne_emplacement_produit"));
    _venteParTotal = p.texte(QStringLiteral("vente_par_total")) == ventesOui;
    _aujourdhui = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
    static const QStringList sante{QStringLiteral("HOPITAL"), QStringLiteral("CENTRE DE SANTE"), QStringLiteral("CLINIQUE"),
                                   QStringLiteral("CABINET MEDICAL")};
    // For the four health sectors the screen is titled "Réception"; for the others it keeps
    // "Ventes".
    setTitre(sante.contains(_secteur) ? QStringLiteral("Réception") : QStringLiteral("Ventes"));
    _sousTitre->setText(_aujourdhui);
    // Tested before tables and data are touched: once the redirect has replaced this screen,
    // loading its list would be work for nothing.
    if (_checkNetworkPreferenceAndRedirect()) co_return;
    // The repair concerns the local database, so it is skipped when the products come from the
    // server. It comes before the first read, which may need the columns.
    if (!enLigne()) _initLocalTables();
    co_await _loadInitialData();
    if (self) _demarre = true;
}

// Hands the place to the networked till when this post is set up as one. Returns true only after
// the replacement; in the other cases the caller goes on with this screen.
bool VentesScreen::_checkNetworkPreferenceAndRedirect()
{
    const auto& p = prefs();
    QString nom;
    // The server role is tested first, so it wins when both preferences are on.
    if (p.texte(QStringLiteral("reseau_local_serveur")) == ventesOui)
        nom = QStringLiteral("VentesServeurScreen");
    else if (p.texte(QStringLiteral("reseau_local")) == ventesOui)
        nom = QStringLiteral("VentesClientScreen");
    if (nom.isEmpty()) return false;
    Navigateur* n = navigateurDe(this);
    QWidget* till = creerEcranDisponible(nom);
    // Either half may be missing: the screen may not be available, or there may be no navigator to
    // show it in. A screen already built belongs to nobody yet and is deleted here; deleting null
    // does nothing. The post then sells with the present screen after a message.
    if (!till || !n) {
        delete till;
        BarreMessage::afficher(this,
                               nom == QLatin1String("VentesServeurScreen")
                                   ? QStringLiteral("La caisse du poste serveur n'est pas encore disponible sur ce poste.")
                                   : QStringLiteral("La caisse du poste client n'est pas encore disponible sur ce poste."),
                               BarreMessage::orange(), 4000);
        return false;
    }
    n->replaceScreen(this, till);
    return true;
}

// A failed repair is written to the journal and the start goes on, as it is no reason to keep the
// cashier from the list.
void VentesScreen::_initLocalTables()
{
    // Older databases may lack the sale units and lots.
    try {
        Panier::reparerDevises(prefs());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur ajouterColonneDevise: ") + QString::fromUtf8(e.what()));
    }
}

// Turns the "data" array of an answer into rows that can be patched later. When the value is
// absent or is not an array, the list is empty, which the callers read as no rows.
QList<QVariantMap> VentesScreen::_mutableRows(const QJsonValue& data)
{
    QList<QVariantMap> r;
    for (const QJsonValue& v : data.toArray()) r << v.toObject().toVariantMap();
    return r;
}

// Reads one page, counted from 0: page 2 skips 2 * taillePage rows. Errors are left to the caller,
// which knows whether to show them or just note them.
QCoro::Task<QList<QVariantMap>> VentesScreen::lirePage(int page)
{
    const ContextePanier c = contexte();
    if (enLigne()) {
        QVariantMap champs = ventesChamps(c, false);
        champs.insert(QStringLiteral("page"), page);
        champs.insert(QStringLiteral("pageSize"), taillePage);
        const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("get_produits"), champs);
        co_return _mutableRows(r.toObject().value(QStringLiteral("data")));
    }
    // COALESCE keeps products whose nature is NULL: comparing NULL with 'Consommable' gives NULL,
    // and the row would drop out. The best stocked come first, then by name whatever the case.
    co_return bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE status = '0' AND COALESCE(nature, '') <> 'Consommable' AND idm = ? "
                                            "AND id_suc = ? ORDER BY qte DESC, produit COLLATE NOCASE ASC LIMIT ? OFFSET ?"),
                             {c.idm, c.idSuc, taillePage, page * taillePage});
}

// Starts the list over from page 0, at the opening and at a refresh. The products are published as
// soon as they are read; the figures, the line count and the totals follow, each drawn when it
// arrives.
QCoro::Task<> VentesScreen::_loadInitialData()
{
    QPointer<VentesScreen> self(this);
    _page = 0;
    _encore = true;
    // Set before the first publier(), so that the emptied list shows the progress bar and not the
    // message that no product was found.
    _chargement = true;
    _tous.clear();
    _affiches.clear();
    _chiffres.clear();
    publier();
    bool ok = true;
    try {
        const QList<QVariantMap> page = co_await lirePage(0);
        if (!self) co_return;
        // A full page means that there may be another. If the products end exactly on a page
        // boundary, the next read comes back empty and ends the paging then.
        if (enLigne()) _encore = page.size() == taillePage;
        if (page.isEmpty()) {
            _encore = false;
        } else {
            if (!enLigne()) _encore = page.size() == taillePage;
            _tous = page;
            _affiches = page;
            // From here on _page is the number of the next page to read, not of the last one read.
            _page = 1;
            publier();
            // Waited for after the publication above, so a slow answer delays the cart figures on
            // the tiles but not the products themselves.
            co_await _loadVentesStatsForIds(ventesIds(page));
            if (!self) co_return;
        }
    } catch (const std::exception& e) {
        ok = false;
        const QString m = texteEchec(e, QStringLiteral("Les produits n'ont pas pu être lus."));
        journal(QStringLiteral("Erreur loadInitialData: ") + QString::fromUtf8(e.what()));
        if (self)
            BarreMessage::afficher(this, (enLigne() ? QStringLiteral("Impossible de charger les produits : ") : QStringLiteral("Erreur de chargement local : ")) + m,
                                   BarreMessage::rouge(), 4000);
    }
    if (!self) co_return;
    // When the products could not be read, the count and totals are not asked for either; the
    // cashier has already had one message.
    if (ok) {
        co_await _getSalesCount();
        if (!self) co_return;
        co_await _loadTotalVentes();
        if (!self) co_return;
    }
    // Reached after a failure too, otherwise the progress bar would run on and toucher() would
    // refuse taps, since it tests _chargement.
    _chargement = false;
    _chargementSuite = false;
    publier();
}

void VentesScreen::_scrollListener()
{
    QScrollBar* b = _liste->verticalScrollBar();
    // The list scrolls per pixel, so 200 is a distance in pixels: with a maximum of 3000 the next
    // page is asked for from 2800 on, before the cashier reaches the end. A list shorter than its
    // view has a maximum of 0 and passes the test as well.
    if (b->value() >= b->maximum() - 200 && !_chargementSuite && _encore && !_recherche_) _loadMoreData();
}

QCoro::Task<> VentesScreen::_loadMoreData()
{
    // Checked here again because the method must hold its own conditions whoever calls it. Search
    // results come in one block and have no next page.
    if (_chargementSuite || !_encore || _recherche_) co_return;
    QPointer<VentesScreen> self(this);
    // Raised before the wait: further scroll events arrive during the read and would otherwise
    // fetch the same page again.
    _chargementSuite = true;
    publier();
    try {
        const QList<QVariantMap> page = co_await lirePage(_page);
        if (!self) co_return;
        if (page.isEmpty()) {
            _encore = false;
        } else {
            // A page that is not full is the last, which spares a further read that would return
            // nothing.
            if (page.size() < taillePage) _encore = false;
            _tous += page;
            _affiches = _tous;
            ++_page;
            publier();
            co_await _loadVentesStatsForIds(ventesIds(page));
            if (!self) co_return;
        }
    } catch (const std::exception& e) {
        // Only noted in the journal. When the read itself fails, _page and _encore have not moved,
        // so a later scroll asks for the same page again.
        journal(QStringLiteral("Erreur loadMoreData: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    _chargementSuite = false;
    publier();
}

// start() on a running timer sets it back to its full delay, which is what makes the search wait
// for a pause.
void VentesScreen::_onSearchChanged() { _minuterieRecherche->start(); }

// The text is taken by value because the coroutine still needs it after its wait, when the
// caller's string may be gone.
QCoro::Task<> VentesScreen::_performSearch(QString texte)
{
    QPointer<VentesScreen> self(this);
    if (texte.isEmpty()) {
        _recherche_ = false;
        // An emptied field goes back to the pages already loaded, without another read; paging can
        // then carry on from _page.
        _affiches = _tous;
        publier();
        co_return;
    }
    // Stops the paging while results are shown, and makes publier() choose the message for a
    // search without a match.
    _recherche_ = true;
    _chargement = true;
    publier();
    const ContextePanier c = contexte();
    try {
        QList<QVariantMap> r;
        if (enLigne()) {
            QVariantMap champs = ventesChamps(c, false);
            champs.insert(QStringLiteral("query"), texte);
            const QJsonValue v = co_await ApiVentes::appeler(QStringLiteral("search_produits"), champs);
            r = _mutableRows(v.toObject().value(QStringLiteral("data")));
        } else {
            const QString t = texte.toLower();
            // The first pattern decides what is found, the second how it ranks: names that begin
            // with the text, then codes that begin with it, then the rest. For "col", "Cola" comes
            // before "Chocolat", which merely contains it.
            const QString contient = QLatin1Char('%') + t + QLatin1Char('%'), debut = t + QLatin1Char('%');
            // A code a product gave up, typed whole (its old label), finds that product under its
            // code now.
            const QString actuel = StockService::codeActuel(bdd().db(), c.idSuc, c.idm, texte);
            // Null when the code has not changed. In SQL, barcode = NULL is not true for any row,
            // so the added condition then finds nothing more.
            const QVariant suivi = actuel != StockService::bcStr(texte) ? QVariant(actuel) : QVariant();
            r = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE status = '0' AND COALESCE(nature, '') <> 'Consommable' AND idm = ?1 "
                                              "AND id_suc = ?2 AND (LOWER(produit) LIKE ?3 OR LOWER(barcode) LIKE ?3 OR barcode = ?5) ORDER BY CASE WHEN "
                                              "LOWER(produit) LIKE ?4 THEN 1 WHEN LOWER(barcode) LIKE ?4 OR barcode = ?5 THEN 2 ELSE 3 END, produit COLLATE "
                                              "NOCASE ASC LIMIT 200"),
                               {c.idm, c.idSuc, contient, debut, suivi});
        }
        if (!self) co_return;
        // A later text may have been typed meanwhile: only the latest search is shown.
        if (_recherche->text() == texte || _derniereRecherche == texte) {
            _affiches = r;
            publier();
            // A search can bring up products that no loaded page contains, so their cart figures
            // have to be read too.
            co_await _loadVentesStatsForIds(ventesIds(r));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur search: ") + QString::fromUtf8(e.what()));
        if (self)
            BarreMessage::afficher(this, QStringLiteral("Erreur de recherche : ") + texteEchec(e, QStringLiteral("La recherche n'a pas abouti.")),
                                   BarreMessage::rouge(), 4000);
    }
    if (!self) co_return;
    _chargement = false;
    publier();
}

QCoro::Task<> VentesScreen::refreshData()
{
    QPointer<VentesScreen> self(this);
    _minuterieRecherche->stop();
    {
        // Clearing the field would emit textChanged and start the search timer again. The blocker
        // lasts for this block only, so later typing is heard.
        QSignalBlocker b(_recherche);
        _recherche->clear();
    }
    _derniereRecherche.clear();
    _recherche_ = false;
    co_await _loadInitialData();
    if (self) BarreMessage::afficher(this, QStringLiteral("Liste rafraîchie"), BarreMessage::neutre(), 1000);
}

// Brings the listed products up to date without reading the pages again. It runs in the
// background, so a failure goes to the journal and does not disturb the cashier; the next call
// tries again.
QCoro::Task<> VentesScreen::_appliquerDeltaProduits(bool force)
{
    QPointer<VentesScreen> self(this);
    const bool local = !enLigne();
    try {
        // The codes of both lists are passed, since search results may hold products that the
        // loaded pages do not.
        const QList<QVariantMap> frais = co_await deltaProduits::lire(!local, force, deltaProduits::codesDe({&_tous, &_affiches}));
        if (!self || frais.isEmpty()) co_return;
        _patcherListes(frais);
    } catch (const std::exception& e) {
        journal((local ? QStringLiteral("delta journal ventes: ") : QStringLiteral("delta produits ventes: ")) + QString::fromUtf8(e.what()));
    }
}

// Merges fresh rows into the lists in place, matched by normalised barcode. Rows keep their
// position, even if a new quantity would sort them elsewhere in the query's order.
void VentesScreen::_patcherListes(const QList<QVariantMap>& frais)
{
    QHash<QString, QVariantMap> index;
    for (const auto& f : frais) {
        const QString bc = StockService::bcStr(f.value("barcode"));
        // Products without a barcode are not indexed: they would share the empty key and take each
        // other's prices. If a code comes twice, the later row wins.
        if (!bc.isEmpty()) index.insert(bc, f);
    }
    bool change = false;
    // _tous and _affiches hold their own copies of the rows, so both are patched. Patching one
    // alone would bring the old values back when a search is opened or closed.
    for (QList<QVariantMap>* liste : {&_tous, &_affiches}) {
        for (QVariantMap& l : *liste) {
            const auto it = index.constFind(StockService::bcStr(l.value("barcode")));
            if (it == index.constEnd()) continue;
            // Just the stock and the two prices are copied, and the name below if it is not empty.
            // The other columns stay as loaded, so a fresh row need not carry them.
            for (const char* col : {"qte", "pv", "pa"}) l.insert(QString::fromLatin1(col), it->value(col));
            if (!ventesTexte(it->value("produit")).isEmpty()) l.insert(QStringLiteral("produit"), it->value("produit"));
            change = true;
        }
        const auto avant = liste->size();
        // The list reads select status '0', so a product whose fresh status is something else
        // leaves the view as well. An empty or absent status says nothing and the row stays.
        liste->erase(std::remove_if(liste->begin(), liste->end(),
                                    [&](const QVariantMap& l) {
                                        const auto it = index.constFind(StockService::bcStr(l.value("barcode")));
                                        if (it == index.constEnd()) return false;
                                        const QString s = ventesTexte(it->value("status"));
                                        return !s.isEmpty() && s != QLatin1String("0");
                                    }),
                     liste->end());
        change = change || liste->size() != avant;
    }
    // Without a match or a removal the model is left alone, which spares a redraw at each turn of
    // the timer.
    if (change) publier();
}

// ---- Figures --------------------------------------------------------------------------------

QCoro::Task<> VentesScreen::_loadVentesStatsForIds(QList<qint64> ids)
{
    // Stops here for an empty page or search, without a call to the server or the database.
    if (ids.isEmpty()) co_return;
    QPointer<VentesScreen> self(this);
    const ContextePanier c = contexte();
    try {
        if (enLigne()) {
            QStringList t;
            for (qint64 id : ids) t << QString::number(id);
            QVariantMap champs = ventesChamps(c, true);
            // The ids go as one text with commas, such as "12,15,40", so that one call serves the
            // whole page.
            champs.insert(QStringLiteral("ids"), t.join(QLatin1Char(',')));
            const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("get_ventes_stats_batch"), champs);
            if (!self) co_return;
            for (const QJsonValue& v : r.toObject().value(QStringLiteral("data")).toArray()) {
                const QVariantMap o = v.toObject().toVariantMap();
                bool okId = false;
                const qint64 id = o.value("id_produit").toString().toLongLong(&okId);
                // A row whose id is not a number is skipped; otherwise its figures would be filed
                // under product 0.
                if (!okId) continue;
                _chiffres.insert(id, ventesChiffres(Panier::nombre(o.value("totalCount")), Panier::nombre(o.value("remise")),
                                                    Panier::nombre(o.value("totalMontant"))));
            }
        } else {
            const auto f = Panier::chiffres(ids, c);
            // The figures are merged into those already held. Products outside this batch keep
            // theirs, which is what lets the pages add up.
            for (auto it = f.cbegin(); it != f.cend(); ++it) _chiffres.insert(it.key(), it.value());
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadVentesStatsForIds: ") + QString::fromUtf8(e.what()));
    }
    // Published after a failure too: the products are then shown with the figures known so far.
    if (self) publier();
}

// Reads the cart's totals by currency from their source. _totaux is replaced only once the read
// has succeeded, so a failure leaves the former amounts on the button.
QCoro::Task<> VentesScreen::_loadTotalVentes()
{
    QPointer<VentesScreen> self(this);
    const ContextePanier c = contexte();
    try {
        // A QMap is sorted by key, so the currencies appear on the button in a steady order from
        // one drawing to the next.
        QMap<QString, double> t;
        if (enLigne()) {
            const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("get_totals_by_devise"), ventesChamps(c, true));
            const QJsonObject o = r.toObject().value(QStringLiteral("totals")).toObject();
            for (auto it = o.begin(); it != o.end(); ++it) t.insert(it.key(), Panier::nombre(it.value().toVariant()));
        } else {
            t = Panier::totauxParDevise(c);
        }
        if (!self) co_return;
        _totaux = t;
        redessinerBarre();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur loadTotalVentes: ") + QString::fromUtf8(e.what()));
    }
}

// Reads the number of cart lines for the badge. As with the totals, a failure leaves the former
// number in place.
QCoro::Task<> VentesScreen::_getSalesCount()
{
    QPointer<VentesScreen> self(this);
    const ContextePanier c = contexte();
    try {
        int n = 0;
        if (enLigne()) {
            const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("get_ventes_count"), ventesChamps(c, true));
            // Going through a variant accepts the count as a number or as text; a missing one
            // gives 0.
            n = r.toObject().value(QStringLiteral("count")).toVariant().toInt();
        } else {
            n = Panier::nombreLignes(c);
        }
        if (!self) co_return;
        _nombre = n;
        redessinerBarre();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur getSalesCount: ") + QString::fromUtf8(e.what()));
    }
}

// Corrects the totals after a write instead of reading them again. The amount and discount are
// differences and may be negative. With a total of 100, adding 50 with a discount of 5 gives 145;
// removing it passes -50 and -5 and gives 100 again. The flag says whether a line appeared (true),
// went away (false) or merely changed (nullopt).
void VentesScreen::_applyLocalTotalsDelta(std::optional<bool> ligne, const QString& devise, double montant, double remise)
{
    _totaux[devise] = _totaux.value(devise, 0) + montant - remise;
    // The lower bound keeps the badge from going below 0 if the count held here was already behind
    // the cart.
    if (ligne) _nombre = *ligne ? _nombre + 1 : qBound(0, _nombre - 1, 999999);
    redessinerBarre();
}

// ---- Drawing --------------------------------------------------------------------------------

void VentesScreen::publier()
{
    _modele->publier(_affiches, _chiffres, _occupe, _emplacement == ventesOui);
    const bool vide = _affiches.isEmpty();
    QString message;
    // An empty list is only reported once the loading is over, since the lists are emptied at its
    // start.
    if (vide && !_chargement) message = _recherche_ ? QStringLiteral("Aucun produit ne correspond à votre recherche.") : QStringLiteral("Aucun produit trouvé.");
    _messageListe->setText(message);
    _messageListe->setVisible(!message.isEmpty());
    _liste->setVisible(message.isEmpty());
    _indicateur->setVisible(_chargement || _chargementSuite);
    // The footer speaks of further pages, so it is hidden during a search, on an empty list and
    // after the last page.
    const bool pied = _encore && !_recherche_ && !vide;
    _pied->setText(pied ? (_chargementSuite ? QStringLiteral("Chargement...") : QStringLiteral("Plus de données")) : QString());
    _pied->setVisible(pied);
}

// Rebuilds the badge and the button's lines from _nombre and _totaux. It is separate from
// publier() so that a new total does not touch the product list.
void VentesScreen::redessinerBarre()
{
    montrerNombrePanier(_panier, _badge, _nombre);
    viderDisposition(_lignesValider);
    auto* t = new QLabel(QStringLiteral("Valider le total"));
    t->setObjectName(QStringLiteral("libelleValider"));
    t->setAlignment(Qt::AlignCenter);
    // The labels lie over the button and would take the clicks meant for it. With this attribute
    // the clicks pass through.
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    _lignesValider->addWidget(t);
    static const QLocale fr(QLocale::French, QLocale::France);
    QStringList resume;
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) {
        // French format with two decimals and the currency key straight after it: 1234.5 shows as
        // 1 234,50 followed by the key.
        auto* l = new QLabel(fr.toString(it.value(), 'f', 2) + it.key());
        l->setObjectName(QStringLiteral("totalValider"));
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        _lignesValider->addWidget(l);
        resume << l->text();
    }
    // Grows by 20 pixels per currency but does not go below 60: one total gives 50, raised to 60;
    // two give 70; three give 90.
    _valider->setMinimumHeight(qMax(60, 30 + 20 * int(_totaux.size())));
    // The amounts are in child labels and not in the button's own text, so they are repeated here
    // for assistive tools.
    _valider->setAccessibleDescription(resume.join(QStringLiteral(", ")));
}

// The journal gets the error in either case; the message appears only if the screen is still on
// view, as the cashier may have moved on during a long write.
void VentesScreen::_showError(const QString& message)
{
    journal(QStringLiteral("VENTES ERREUR: ") + message);
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + message, BarreMessage::rouge(), 5000);
}

void VentesScreen::_showIconClickAnimation()
{
    // The window, not this screen, is the parent, so the flash covers the whole of it. It deletes
    // itself, which is why the result of new is not kept.
    if (QWidget* f = window(); f && ecranToujoursAffiche(this)) new FlashAjout(f);
}

void VentesScreen::jouer(const QString& asset)
{
    // A sound that cannot play is no reason to trouble the cashier.
    Canaux::instance().appeler(QString::fromLatin1(canal::audio), QStringLiteral("jouer"), QCborMap{{QStringLiteral("asset"), asset}});
}

// Puts the new stock into both lists. It does not publish: the writes that call it end with
// publier() themselves.
void VentesScreen::mettreStock(qint64 id, double stock)
{
    for (QList<QVariantMap>* liste : {&_tous, &_affiches})
        for (QVariantMap& l : *liste)
            if (Panier::identifiant(l.value("id")) == id) {
                l.insert(QStringLiteral("qte"), stock);
                // Leaves the search within this list only; the outer loop still goes on to the
                // other list.
                break;
            }
}

// ---- Menu -----------------------------------------------------------------------------------

void VentesScreen::ouvrirNomme(const QString& nom, bool seul)
{
    // Another area's screen, registered by its name; a device that lacks it says so.
    Navigateur* n = navigateurDe(this);
    QWidget* e = creerEcranDisponible(nom);
    if (!e || !n) {
        // The new screen has no owner until the navigator takes it, so it is deleted here if there
        // is no navigator.
        delete e;
        BarreMessage::afficher(this,
                               nom == QLatin1String("AppercuVentes") ? QStringLiteral("L'aperçu des ventes n'est pas encore disponible sur ce poste.")
                                                                     : QStringLiteral("La caisse avec codes-barres n'est pas encore disponible sur ce poste."),
                               BarreMessage::orange(), 4000);
        return;
    }
    if (seul)
        n->pushAndRemoveAll(e);
    else
        n->push(e);
}

void VentesScreen::ouvrirCheckout() { ouvrirNomme(QStringLiteral("AppercuVentes"), false); }

void VentesScreen::basculerVenteParTotal()
{
    _venteParTotal = !_venteParTotal;
    // The preference, not the member, is what toucher() and remplirMenu() consult. Writing it at
    // once makes the change count from the next tap and last beyond this screen.
    prefs().setString(QStringLiteral("vente_par_total"), _venteParTotal ? ventesOui : QStringLiteral("non"));
    if (_venteParTotal)
        BarreMessage::afficher(this, QStringLiteral("Vente par total activée : touchez un produit puis saisissez le montant."), BarreMessage::vert(), 3000);
    else
        BarreMessage::afficher(this, QStringLiteral("Vente par total désactivée : touchez un produit pour l'ajouter directement."), QColor("#607D8B"), 3000);
}

void VentesScreen::remplirMenu()
{
    QMenu* m = _menu->menu();
    // The actions belong to the menu, so clearing it deletes them with their connections; without
    // this the entries would double at each opening.
    m->clear();
    auto& p = prefs();
    const bool payant = p.texte(QStringLiteral("mode")) == QStringLiteral("payant");
    const bool rapports = p.texte(QStringLiteral("voir_rapport_vente")) == ventesOui;
    _venteParTotal = p.texte(QStringLiteral("vente_par_total")) == ventesOui;
    QPointer<VentesScreen> self(this);
    // Wraps a factory so that the screen is built when the entry is chosen, not each time the menu
    // is filled, and only when there is a navigator to take it.
    auto ouvrir = [self](auto fabrique) {
        return [self, fabrique] {
            if (!self) return;
            if (Navigateur* n = navigateurDe(self)) n->push(fabrique());
        };
    };
    // The first argument becomes the action's object name, a stable handle that does not depend on
    // the label or on the state of the toggle.
    auto entree = [m](const QString& valeur, const QString& libelle, const QString& icone_, auto effet, const QColor& couleur = QColor()) {
        QAction* a = m->addAction(icone(icone_, couleur), libelle);
        a->setObjectName(valeur);
        QObject::connect(a, &QAction::triggered, m, effet);
    };
    entree(QStringLiteral("Desktop"), QStringLiteral("Ventes avec Code barre"), QStringLiteral("desktop_windows"),
           [self] { if (self) self->ouvrirNomme(QStringLiteral("CaisseScreen"), true); });
    // Import and export are offered only when the mode is "payant".
    if (payant) {
        entree(QStringLiteral("option1"), QStringLiteral("Importer les ventes"), QStringLiteral("cloud_download"),
               [self] { if (self) SalesImportExportService::recevoirVentesEtJournaliers(self.data()); });
        entree(QStringLiteral("option2"), QStringLiteral("Exporter les ventes"), QStringLiteral("cloud_upload"),
               [self] { if (self) SalesImportExportService::envoiVentesEtJournaliers(self.data()); });
    }
    entree(QStringLiteral("Ventes avec Codes-barres"), QStringLiteral("Ventes avec Codes-barres"), QStringLiteral("qr_code_scanner"),
           [self] { if (self) self->ouvrirNomme(QStringLiteral("CaisseScreen"), false); });
    if (rapports) {
        entree(QStringLiteral("Historique des Ventes"), QStringLiteral("Historique des Ventes - Recettes"), QStringLiteral("history"),
               ouvrir([] { return new HistoriqueVentes; }));
        entree(QStringLiteral("Rapport des Ventes"), QStringLiteral("Rapport des Ventes - Recettes"), QStringLiteral("assessment"),
               [self] { if (self) SalesReportService::generateSalesReport(self); });
        entree(QStringLiteral("rapport_client"), QStringLiteral("Rapport des Ventes par Client"), QStringLiteral("person_search"),
               [self] { if (self) RapportVentesClient::show(self); });
    }
    entree(QStringLiteral("Factures"), QStringLiteral("Factures"), QStringLiteral("receipt"), ouvrir([] { return new HistoriqueFactureScreen; }));
    entree(QStringLiteral("refresh"), QStringLiteral("Rafraîchir"), QStringLiteral("refresh"), [self] { if (self) self->refreshData(); });
    entree(QStringLiteral("category"), QStringLiteral("Ventes par Catégorie"), QStringLiteral("category"),
           [self] { if (self) ReportService::showReportModal(self); });
    entree(QStringLiteral("toggle_vente_par_total"),
           _venteParTotal ? QStringLiteral("Vente par total : activée") : QStringLiteral("Vente par total : désactivée"),
           _venteParTotal ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"), [self] { if (self) self->basculerVenteParTotal(); },
           _venteParTotal ? QColor("#2E7D32") : QColor("#9E9E9E"));
    entree(QStringLiteral("chercher_facture"), QStringLiteral("Chercher une facture"), QStringLiteral("qr_code_scanner"),
           ouvrir([] { return new ChercherFactureScreen; }));
}

// ---- Adding ---------------------------------------------------------------------------------

QCoro::Task<> VentesScreen::toucher(int ligne)
{
    // The loading flag counts as well as the busy one, since the lists may be emptied or replaced
    // during a read.
    if (_occupe || _chargement || ligne < 0 || ligne >= _affiches.size()) co_return;
    // A copy, because _affiches may be replaced while the sheet is open or the write is waiting.
    const QVariantMap p = _affiches.at(ligne);
    const auto& pr = prefs();
    const DroitsVente d = DroitsVente::depuis(pr);
    const QString nature = ventesTexte(p.value("nature"));
    if (pr.texte(QStringLiteral("vente_par_total")) == ventesOui) {
        VenteParTotalSheet::Entrees e{ventesTexte(p.value("produit")), Panier::nombre(p.value("pv")), Panier::nombre(p.value("remise")),
                                      Panier::nombre(p.value("tva")), Panier::nombre(p.value("qte")), nature,
                                      ventesTexte(p.value("devise")), d.depassementPermis()};
        QPointer<VentesScreen> self(this);
        // The callback runs long after this method has returned, so it holds the guarded pointer
        // and its own copy of the product.
        auto* f = new VenteParTotalSheet(this, e, [self, p](double q) {
            // Written as a negation so that NaN is refused along with zero and negative
            // quantities; q <= 0 would let NaN through.
            if (!self || !(q > 0)) return;
            self->_showIconClickAnimation();
            self->_enregistrerVente(p, q);
        });
        f->ouvrir();
        co_return;
    }
    // Stock is checked for the nature "Produit" alone, and a zero stock stops the sale unless the
    // rights allow going beyond it.
    if (nature == QLatin1String("Produit")) {
        if (Panier::nombre(p.value("qte")) <= 0 && !d.depassementPermis()) {
            BarreMessage::afficher(this, QStringLiteral("Quantité insuffisante dans le stock"), BarreMessage::orange(), 4000);
            co_return;
        }
    } else if (_scillage == ventesOui && nature != QLatin1String("Service")) {
        co_return;
    }
    _showIconClickAnimation();
    co_await _enregistrerVente(p);
}

// Adds a product to the cart. The quantity comes from the sheet for a sale by amount; without one
// the preference decides: 0.5 for "zero5", 0.25 for "zero25", otherwise 1.
QCoro::Task<> VentesScreen::_enregistrerVente(QVariantMap produit, std::optional<double> quantite)
{
    if (_occupe) co_return;
    QPointer<VentesScreen> self(this);
    // Raised before the first wait. The early returns further down happen only when the screen is
    // gone, so the flag is lowered again whenever the screen lives on, including after an
    // exception.
    _occupe = true;
    publier();
    try {
        const auto& pr = prefs();
        double q = 1;
        if (quantite)
            q = *quantite;
        else if (pr.texte(QStringLiteral("quantite_vente")) == QLatin1String("zero5"))
            q = 0.5;
        else if (pr.texte(QStringLiteral("quantite_vente")) == QLatin1String("zero25"))
            q = 0.25;
        const qint64 id = Panier::identifiant(produit.value("id"));
        if (id < 0) throw std::runtime_error("Identifiant de produit invalide");
        // An infinite or NaN quantity would spread into the stock and the totals, so it is refused
        // before anything is written.
        if (!std::isfinite(q) || q <= 0) throw std::runtime_error("Quantité invalide");
        const ContextePanier c = contexte();
        const DroitsVente d = DroitsVente::depuis(pr);
        const QString nature = ventesTexte(produit.value("nature"));
        // Read before the write, as the figures change afterwards. It decides both whether the
        // administrator is asked and whether the badge counts a new line.
        const bool etaitAuPanier = _chiffres.value(id).totalCount > 0;
        bool autorise = true;
        if (etaitAuPanier) {
            const bool garde = co_await AdminGuard::actif();
            if (!self) co_return;
            if (garde) {
                // A refusal is not an error: the write is skipped without a message and the screen
                // becomes free again.
                autorise = co_await AdminGuard::autoriser(this, QStringLiteral("ajouter une quantité sur un article déjà au panier"));
                if (!self) co_return;
            }
        }
        if (autorise) {
            if (enLigne()) {
                const QVariantMap base = Panier::ligneDeBase(produit, q, c, d);
                // Starts with one part that holds the whole quantity and no lot. Products without
                // lots, and a failed lot read, are thus sent by the same loop as the others.
                PartLot entiere;
                entiere.quantite = q;
                QList<PartLot> parts;
                parts.append(entiere);
                const QString bc = StockService::bcStr(produit.value("barcode"));
                if (d.lotsPour(nature) && !bc.isEmpty()) {
                    // Any failure here keeps the single part without lot.
                    try {
                        const QList<LotRestant> restants = co_await ApiVentes::lotsRestants(bc, Panier::nombre(produit.value("qte")), c);
                        if (!self) co_return;
                        // An empty answer must not reach this line: the parts would be replaced
                        // although there is no lot to draw from.
                        if (!restants.isEmpty()) parts = LotService::allouer(restants, d.ordreLots, q);
                    } catch (const std::exception& e) {
                        journal(QStringLiteral("Lots en ligne indisponibles: ") + QString::fromUtf8(e.what()));
                    }
                    if (!self) co_return;
                }
                QJsonObject derniere;
                // One call per part, each waited for before the next. The answer to the last one
                // is kept, because its stock already takes the earlier parts into account.
                for (const PartLot& part : parts) {
                    const QVariantMap l = Panier::lignePourPart(base, produit, part, c.facture);
                    QVariantMap champs = ventesChamps(c, false);
                    champs.insert(QStringLiteral("data"), QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(l)).toJson(QJsonDocument::Compact)));
                    const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("add_vente"), champs, true);
                    if (!self) co_return;
                    derniere = r.toObject();
                }
                if (derniere.contains(QStringLiteral("new_stock")) && nature == QLatin1String("Produit"))
                    mettreStock(id, Panier::nombre(derniere.value(QStringLiteral("new_stock")).toVariant()));
            } else {
                // While a long write holds the database the line waits for its end (the screen
                // stays busy meanwhile, so a second tap is not taken).
                const QJsonValue r = co_await EcrituresVentes::ecrire(QStringLiteral("panier.ajout"), {{"produit", QJsonObject::fromVariantMap(produit)},
                                                                                                    {"q", q},
                                                                                                    {"contexte", contexteEnDonnees(c)},
                                                                                                    {"droits", droitsEnDonnees(d)}});
                const std::optional<double> nouveau = stockDesDonnees(r);
                if (!self) co_return;
                // When the write reports no stock, the quantity from the time of the tap is put
                // back, so the tile shows the same number as before.
                mettreStock(id, nouveau.value_or(Panier::nombre(produit.value("qte"))));
            }
            // The figures follow the values just written, without reading the cart again.
            const double pv = Panier::nombre(produit.value("pv")), tva = Panier::nombre(produit.value("tva"));
            const double rem = Panier::nombre(produit.value("remise"));
            ChiffresProduit f = _chiffres.value(id);
            f.totalCount += q;
            f.remise += rem * q;
            // The tax is a percentage of the price. With a price of 100, a tax of 18, a discount
            // of 5 and a quantity of 2, the amount grows by 200 + 36 = 236 and the discount by 10,
            // so the net total gains 226.
            f.totalMontant += pv * q + tva * pv / 100 * q;
            _chiffres.insert(id, f);
            // A product that was already in the cart passes nullopt, so the amounts change but the
            // badge does not.
            _applyLocalTotalsDelta(etaitAuPanier ? std::nullopt : std::optional<bool>(true), ventesTexte(produit.value("devise")),
                                   pv * q + tva * pv / 100 * q, rem * q);
            jouer(QStringLiteral("audio/click.mp3"));
        }
    } catch (const std::exception& e) {
        if (self) _showError(texteEchec(e, QStringLiteral("L'article n'a pas été ajouté au panier.")));
    }
    if (!self) co_return;
    _occupe = false;
    publier();
}

// ---- Editing --------------------------------------------------------------------------------

QCoro::Task<> VentesScreen::modifier(int ligne)
{
    if (_occupe || ligne < 0 || ligne >= _affiches.size()) co_return;
    jouer(QStringLiteral("audio/tap.mp3"));
    try {
        co_await _showModifyModal(_affiches.at(ligne));
    } catch (const std::exception& e) {
        journal(QStringLiteral("ERREUR lors du clic sur le bouton: ") + QString::fromUtf8(e.what()));
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La ligne n'a pas pu être ouverte.")), BarreMessage::rouge(), 3000);
    }
}

QCoro::Task<> VentesScreen::_showModifyModal(QVariantMap p)
{
    QPointer<VentesScreen> self(this);
    // The authorisation comes first: without it neither the lots are read nor the dialog is built.
    const bool ok = co_await AdminGuard::autoriser(this, QStringLiteral("modifier la quantité, le prix ou la remise d'une ligne du panier"));
    if (!ok || !self) co_return;
    const qint64 id = Panier::identifiant(p.value("id"));
    const QString nature = ventesTexte(p.value("nature"));
    const double stock = Panier::nombre(p.value("qte"));
    const DroitsVente d = DroitsVente::depuis(prefs());
    const bool lotsGeres = d.lotsPour(nature);
    // Stays empty when the product has no managed lots or no barcode, or when reading them fails;
    // the dialog then opens without a choice of lot.
    QList<QVariantMap> lots;
    if (lotsGeres) {
        const QString bc = StockService::bcStr(p.value("barcode"));
        if (!bc.isEmpty() && !enLigne()) {
            try {
                const ContextePanier c = contexte();
                for (const LotRestant& l : LotService::lotsRestants(bdd().db(), bc, c.idSuc, c.idm, stock))
                    if (!l.numeroLot.isEmpty()) lots << ventesLot(l);
            } catch (const std::exception&) {
                // Drops what was gathered before the failure, so that a partial list is not
                // offered as if it were complete.
                lots.clear();
            }
        } else if (!bc.isEmpty()) {
            try {
                const QList<LotRestant> restants = co_await ApiVentes::lotsRestants(bc, stock, contexte());
                for (const LotRestant& l : restants)
                    if (!l.numeroLot.isEmpty()) lots << ventesLot(l);
            } catch (const std::exception&) {
                lots.clear();
            }
            if (!self) co_return;
        }
    }
    const ChiffresProduit f = _chiffres.value(id);
    ModifyProductDialog::Entrees e;
    e.titre = tuile_vente::nom(p);
    // The dialog opens on what the cart holds now. The discount that follows is the total for that
    // quantity, whereas remiseProduit is the product's own, per piece.
    e.quantite = f.totalCount;
    e.remise = f.remise;
    e.remiseProduit = Panier::nombre(p.value("remise"));
    // A wholesale price that is absent or null falls back to the normal price; reading it as a
    // number would otherwise offer the wholesale sale at 0.
    e.prixGros = p.contains("prix_gros") && !p.value("prix_gros").isNull() ? Panier::nombre(p.value("prix_gros")) : Panier::nombre(p.value("pv"));
    e.prix = Panier::nombre(p.value("pv"));
    e.stock = stock;
    e.nature = nature;
    e.parGros = Panier::nombre(p.value("qte_par_gros"));
    e.prixModifiable = d.modifierPrix;
    e.sansStockPermis = d.depassementPermis();
    e.lots = lots;
    // The dialog can outlast this method, so the callback holds copies and a guarded pointer. The
    // stock is the one known when the dialog was opened.
    e.enregistrer = [self, id, nature, stock](double q, double r, double prix, bool gros) {
        if (self) self->_saveModifiedProduct(id, nature, Panier::Modification{q, r, prix, gros, std::nullopt, {}}, stock);
    };
    // Set only when there are lots to choose from, as a second way to save that also carries the
    // lot's number and date.
    if (lotsGeres && !lots.isEmpty())
        e.enregistrerLot = [self, id, nature, stock](double q, double r, double prix, bool gros, QString lot, QString date) {
            if (!self) return;
            Panier::Modification m{q, r, prix, gros, std::nullopt, date};
            // An empty number means that no lot was chosen. m.lot then stays unset, the key "lot"
            // is left out of the queued data, and the applier sees no lot either.
            if (!lot.isEmpty()) m.lot = lot;
            self->_saveModifiedProduct(id, nature, m, stock);
        };
    auto* dlg = new ModifyProductDialog(e, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once; saving goes through the callbacks, and the dialog deletes itself
    // when closed.
    dlg->open();
}

// Writes the new state of a product's cart line. The dialog gives absolute values, not
// differences: the new quantity replaces the old one, and a quantity of 0 means that the line
// goes.
QCoro::Task<> VentesScreen::_saveModifiedProduct(qint64 id, QString nature, Panier::Modification m, double stock)
{
    if (_occupe) co_return;
    QPointer<VentesScreen> self(this);
    _occupe = true;
    publier();
    try {
        // The former figures are kept because the totals are corrected by the difference between
        // new and old.
        const ChiffresProduit avant = _chiffres.value(id);
        const bool etait = avant.totalCount > 0;
        const bool reste = m.quantite > 0;
        const ContextePanier c = contexte();
        const DroitsVente d = DroitsVente::depuis(prefs());
        QString devise;
        // The quantity typed stands for the number of pieces unless the local write answers with
        // its own count, which then goes into the figures.
        double montant = 0, remise = 0, pieces = m.quantite;
        std::optional<double> nouveau;
        if (enLigne()) {
            QVariantMap champs = ventesChamps(c, true);
            champs.insert(QStringLiteral("produit_id"), id);
            champs.insert(QStringLiteral("new_qte"), m.quantite);
            champs.insert(QStringLiteral("new_remise"), m.remise);
            champs.insert(QStringLiteral("new_pv"), m.prix);
            champs.insert(QStringLiteral("apply_gros"), m.gros ? QStringLiteral("1") : QStringLiteral("0"));
            champs.insert(QStringLiteral("controle_stock"), ventesOui);
            champs.insert(QStringLiteral("vendre_sans_stock"), d.sansStock ? ventesOui : QStringLiteral("non"));
            champs.insert(QStringLiteral("vente_stock_insuffisant"), prefs().texte(QStringLiteral("vente_stock_insuffisant"), QStringLiteral("non")));
            const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("update_vente"), champs);
            if (!self) co_return;
            const QJsonObject o = r.toObject();
            devise = o.value(QStringLiteral("devise")).toString();
            montant = Panier::nombre(o.value(QStringLiteral("new_total_montant")).toVariant());
            remise = Panier::nombre(o.value(QStringLiteral("new_total_remise")).toVariant());
            if (o.contains(QStringLiteral("new_stock"))) nouveau = Panier::nombre(o.value(QStringLiteral("new_stock")).toVariant());
        } else {
            QJsonObject donnees{{"id", double(id)}, {"nature", nature}, {"quantite", m.quantite}, {"remise", m.remise}, {"prix", m.prix},
                                {"gros", m.gros}, {"dateLot", m.dateLot}, {"stock", stock}, {"contexte", contexteEnDonnees(c)},
                                {"droits", droitsEnDonnees(d)}};
            // The key is present only when a lot was chosen, as the applier tells the two cases
            // apart by its presence.
            if (m.lot) donnees.insert(QStringLiteral("lot"), *m.lot);
            const QJsonObject r = (co_await EcrituresVentes::ecrire(QStringLiteral("panier.modification"), donnees)).toObject();
            if (!self) co_return;
            // Nothing back: a start's replay made it first; the figures are read again.
            if (!r.isEmpty()) {
                devise = r.value("devise").toString();
                montant = r.value("montant").toDouble();
                remise = r.value("remise").toDouble();
                pieces = r.value("pieces").toDouble();
                nouveau = stockDesDonnees(r.value("nouveauStock"));
            }
        }
        // No stock in the answer leaves the tile's number alone, which differs from an answer of
        // 0.
        if (nature == QLatin1String("Produit") && nouveau) mettreStock(id, *nouveau);
        // With nothing left in the cart the three figures are set to 0, whatever amounts the
        // answer carried.
        _chiffres.insert(id, ventesChiffres(reste ? pieces : 0, reste ? remise : 0, reste ? montant : 0));
        // An answer without a currency is booked under the first one in the totals, so that a
        // nameless line does not appear beside it. With no totals yet, the key stays empty.
        if (devise.isEmpty()) devise = _totaux.isEmpty() ? QString() : _totaux.firstKey();
        std::optional<bool> marque;
        // The badge counts lines, not pieces: 0 to 3 adds a line, 3 to 0 removes one, and 3 to 5
        // leaves the number as it is.
        if (!etait && reste) marque = true;
        if (etait && !reste) marque = false;
        // If the product stood at 200 with a discount of 10 and now stands at 300 with 15, the
        // differences are 100 and 5 and the total gains 95.
        _applyLocalTotalsDelta(marque, devise, montant - avant.totalMontant, remise - avant.remise);
        jouer(QStringLiteral("audio/click.mp3"));
    } catch (const std::exception& e) {
        if (self) _showError(texteEchec(e, QStringLiteral("La ligne n'a pas été enregistrée.")));
    }
    if (!self) co_return;
    _occupe = false;
    publier();
}

// ---- Cart sheet -----------------------------------------------------------------------------

QCoro::Task<> VentesScreen::afficherArticlesVentes()
{
    QPointer<VentesScreen> self(this);
    const ContextePanier c = contexte();
    QList<QVariantMap> lignes;
    try {
        if (enLigne()) {
            const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("get_ventes_list"), ventesChamps(c, true));
            lignes = _mutableRows(r.toObject().value(QStringLiteral("data")));
        } else {
            lignes = Panier::lignes(c);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur afficherArticlesVentes : ") + QString::fromUtf8(e.what()));
        if (self)
            BarreMessage::afficher(this, QStringLiteral("Erreur lors du chargement du panier : ") + texteEchec(e, QStringLiteral("Le panier n'a pas pu être lu.")),
                                   BarreMessage::rouge(), 4000);
        co_return;
    }
    // The read may take a while; a sheet must not appear over another screen that the cashier has
    // opened since.
    if (!self || !ecranToujoursAffiche(this)) co_return;
    auto* f = new FeuillePanier(this, lignes);
    QPointer<FeuillePanier> feuille(f);
    // Setting the text emits textChanged, so choosing a line's code runs the usual delayed search.
    connect(f, &FeuillePanier::codeChoisi, this, [this](const QString& bc) { _recherche->setText(bc); });
    connect(f, &FeuillePanier::suppressionDemandee, this, [self, feuille](const QVariantMap& l) {
        if (!self) return;
        // The lambda captures nothing on purpose. It is a temporary that is gone when the
        // coroutine first waits, and captures would go with it; parameters are copied into the
        // coroutine and last until its end.
        [](QPointer<VentesScreen> s, QPointer<FeuillePanier> fe, QVariantMap ligne) -> QCoro::Task<> {
            const bool fait = co_await s->_supprimerArticle(ligne);
            // The line leaves the sheet only after a successful deletion, and the sheet may have
            // been closed in the meantime, hence the second guarded pointer.
            if (fait && fe) fe->retirerLigne(ligne.value("id"));
        }(self, feuille, l);
    });
    f->ouvrir();
}

// Returns true only when the line was really deleted. A refused question, a write already under
// way, a closed screen or an error before the end gives false, and the sheet keeps the line.
QCoro::Task<bool> VentesScreen::_supprimerArticle(QVariantMap ligne)
{
    QPointer<VentesScreen> self(this);
    const bool oui = co_await confirmerSuppressionLigne(this, ventesTexte(ligne.value("produit")));
    // The busy flag is tested after the question, because another write may have begun while it
    // was open.
    if (!self || !oui || _occupe) co_return false;
    _occupe = true;
    publier();
    bool fait = false;
    try {
        // Two ids are in play: id_produit finds the tile and its figures, while the line's own id
        // names the sale to delete.
        const qint64 id = Panier::identifiant(ligne.value("id_produit"));
        const double totPv = Panier::nombre(ligne.value("tot_pv")), tva = Panier::nombre(ligne.value("tva"));
        const double rem = Panier::nombre(ligne.value("remise"));
        const QString devise = ventesTexte(ligne.value("devise"));
        std::optional<double> nouveau;
        const ContextePanier c = contexte();
        if (enLigne()) {
            QVariantMap champs = ventesChamps(c, false);
            champs.insert(QStringLiteral("vente_id"), ligne.value("id"));
            const QJsonValue r = co_await ApiVentes::appeler(QStringLiteral("delete_vente"), champs);
            if (!self) co_return false;
            const QJsonObject o = r.toObject();
            if (o.contains(QStringLiteral("new_stock"))) nouveau = Panier::nombre(o.value(QStringLiteral("new_stock")).toVariant());
        } else {
            nouveau = stockDesDonnees(co_await EcrituresVentes::ecrire(QStringLiteral("panier.suppression"),
                                                                       {{"ligne", QJsonObject::fromVariantMap(ligne)}, {"contexte", contexteEnDonnees(c)}}));
            if (!self) co_return false;
        }
        // The new stock is shown only if the deletion reported one; otherwise the tile keeps its
        // number.
        if (nouveau) mettreStock(id, *nouveau);
        _chiffres.remove(id);
        // Takes off what the line had added. For a tot_pv of 200, a tva of 36 and a remise of 10,
        // the call passes -236 and -10, so the total falls by 226 and the badge by one.
        _applyLocalTotalsDelta(false, devise, -(totPv + tva), -rem);
        jouer(QStringLiteral("audio/click.mp3"));
        BarreMessage::afficher(this, QStringLiteral("Article supprimé"), BarreMessage::vert(), 3000);
        fait = true;
    } catch (const std::exception& e) {
        if (self) _showError(texteEchec(e, QStringLiteral("La ligne n'a pas été supprimée.")));
    }
    // The result is returned even when the screen has gone, but its members are left alone.
    if (!self) co_return fait;
    _occupe = false;
    publier();
    co_return fait;
}
}
