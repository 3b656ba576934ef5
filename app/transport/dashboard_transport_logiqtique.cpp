/*
 * Builds the transport home screen: counter cards, finance cards per currency, a menu and the
 * button that starts or continues a course. The figures come from one asynchronous load into
 * _stats, which afficherStats then draws on the cards; F5, a change of succursale or the closing
 * of a screen opened over the home runs it again. The course button follows the state stored in
 * the preferences and leads either to the running course or to a bottom sheet whose checked input
 * is handed to ouvrirCourse. Because coroutines can outlive the widgets, each resumption tests a
 * QPointer before touching the screen or the sheet.
 */
#include "transport/dashboard_transport_logiqtique.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "components/vider_disposition.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/theme_provider.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "notifications/notification_bell.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/storage_permission.h"
#include "stock/stock_ecarts_screen.h"
#include "utilisateurs/succursale_switcher.h"
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using namespace transport;

// The card draws itself in paintEvent, so the text given to QAbstractButton never appears through
// a style. It starts in the loading state and shows "…" until setValeur is called with chargement
// false.
CarteCompteurTransport::CarteCompteurTransport(const QString& titre, const QString& icone, const QColor& couleur, QWidget* parent)
    : QAbstractButton(parent), _titre(titre), _icone(icone), _couleur(couleur)
{
    setText(titre);
    setAccessibleName(titre);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 90);
    setValeur(0, true);
}

// Stores both values before naming the card, because valeurAffichee reads them: total 12 with
// chargement true is still announced and drawn as "…", with false as "12".
void CarteCompteurTransport::setValeur(int total, bool chargement)
{
    _total = total;
    _chargement = chargement;
    // Heard as it is seen: the title, then the figure.
    accueil::nommerCarte(this, {_titre, valeurAffichee()});
    update();
}

QString CarteCompteurTransport::valeurAffichee() const { return _chargement ? QStringLiteral("…") : QString::number(_total); }

void CarteCompteurTransport::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = accueil::cadreCarte(p, this, _couleur);
    // The icon takes a quarter of the height, capped at 40 pixels. On a frame 200 high it covers
    // 30 to 70, the figure's band runs from 80 to 140 and the title's from 140 to 190, so the
    // three don't overlap; changing one fraction means checking the others.
    const int cote = qMin(40, int(r.height() / 4));
    p.drawPixmap(QPointF(r.center().x() - cote / 2.0, r.top() + r.height() * 0.15), pixmapIcone(_icone, cote, _couleur));
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(font().pointSizeF() * 1.6);
    p.setFont(f);
    p.setPen(_couleur);
    p.drawText(QRectF(r.left(), r.top() + r.height() * 0.4, r.width(), r.height() * 0.3), Qt::AlignCenter, valeurAffichee());
    p.setFont(font());
    p.setPen(palette().text().color());
    p.drawText(QRectF(r.left(), r.top() + r.height() * 0.7, r.width(), r.height() * 0.25), Qt::AlignCenter, _titre);
}

CarteFinanceTransport::CarteFinanceTransport(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CarteFinanceTransport::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // A release outside the card emits nothing, so a press can be abandoned by dragging the
    // pointer away before letting go.
    if (rect().contains(e->position().toPoint())) emit clicked();
}

void CarteFinanceTransport::keyPressEvent(QKeyEvent* e)
{
    // Keys the card doesn't use go to the base class, which ignores them so that they travel up to
    // the parents. That is how F5 still refreshes the screen while a card has the focus.
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit clicked();
    else QFrame::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Fills a combo box with one entry per row and keeps the row's iu as item data, which parIu later
// turns back into the full row. The blank entry added first shifts the rows by one: index 0 means
// nothing chosen, and row 0 of the list sits at index 1.
QComboBox* choix(QWidget* parent, const QString& nom, const QVariantList& lignes, const std::function<QString(const QVariantMap&)>& libelle)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(nom);
    c->addItem(QString());
    for (const QVariant& v : lignes) c->addItem(libelle(v.toMap()), v.toMap().value(QStringLiteral("iu")));
    return c;
}

// Compares the identifiers as text, so a number and a string with the same digits match. The first
// matching row wins, and an empty map means that none was found, which callers can test with
// isEmpty.
QVariantMap parIu(const QVariantList& l, const QVariant& iu)
{
    for (const QVariant& v : l)
        if (texte(v.toMap().value(QStringLiteral("iu"))) == texte(iu)) return v.toMap();
    return {};
}
}

// Builds the bus label from whatever the row holds. With immatriculation "AB12", marque "M" and
// nb_places 30 it gives "AB12  ·  M  ·  30 pl."; without a marque the label is the immatriculation
// alone, and the places are not looked at.
QString FeuilleNouvelleCourse::libelleBus(const QVariantMap& b)
{
    const QString immat = texte(b.value(QStringLiteral("immatriculation"))), marque = texte(b.value(QStringLiteral("marque")));
    if (marque.isEmpty()) return immat;
    QString t = immat + QStringLiteral("  ·  ") + marque;
    const QString places = texte(b.value(QStringLiteral("nb_places")));
    if (!places.isEmpty()) t += QStringLiteral("  ·  ") + places + QStringLiteral(" pl.");
    return t;
}

// The lists are moved into the members, so the body must read _destinations, _chauffeurs and _bus:
// the parameters are left without guaranteed content. The members have to live as long as the
// sheet, since the destination handler and verifier look rows up in them.
FeuilleNouvelleCourse::FeuilleNouvelleCourse(QWidget* ecran, QVariantList destinations, QVariantList chauffeurs, QVariantList bus)
    : FeuilleBas(ecran, 0.7, QStringLiteral("FeuilleNouvelleCourse")), _destinations(std::move(destinations)), _chauffeurs(std::move(chauffeurs)),
      _bus(std::move(bus))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Nouvelle course"), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    _destination = choix(panneau(), QStringLiteral("Destination"), _destinations, [](const QVariantMap& d) { return texte(d.value(QStringLiteral("libelle"))); });
    form->addRow(QStringLiteral("Destination"), _destination);
    auto* ligneMontant = new QHBoxLayout;
    _montant = new QLineEdit(panneau());
    _montant->setObjectName(QStringLiteral("Montant"));
    _montant->setAccessibleName(QStringLiteral("Montant"));
    _devise = new QLabel(panneau());
    _devise->setObjectName(QStringLiteral("deviseCourse"));
    ligneMontant->addWidget(_montant, 1);
    ligneMontant->addWidget(_devise);
    form->addRow(QStringLiteral("Montant"), ligneMontant);
    _chauffeur = choix(panneau(), QStringLiteral("Chauffeur"), _chauffeurs, [](const QVariantMap& d) { return texte(d.value(QStringLiteral("nom"))); });
    form->addRow(QStringLiteral("Chauffeur"), _chauffeur);
    // The vehicle field exists only when there is at least one bus, which is why verifier tests
    // the _vehicule pointer before asking for its index.
    if (!_bus.isEmpty()) {
        _vehicule = choix(panneau(), QStringLiteral("Véhicule (facultatif)"), _bus, libelleBus);
        form->addRow(QStringLiteral("Véhicule (facultatif)"), _vehicule);
    }
    _km = new QLineEdit(panneau());
    _km->setObjectName(QStringLiteral("Kilométrage de départ"));
    _km->setAccessibleName(QStringLiteral("Kilométrage de départ"));
    form->addRow(QStringLiteral("Kilométrage de départ"), _km);
    l->addLayout(form);
    // Choosing a destination proposes its fare and currency, replacing any amount already typed;
    // the user may then edit the amount, and verifier reads the edited text. The index is one
    // ahead of the list because of the blank entry: index 3 reads row 2, and index 0 clears both
    // fields.
    connect(_destination, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QVariantMap d = i > 0 ? _destinations.value(i - 1).toMap() : QVariantMap();
        _montant->setText(d.isEmpty() ? QString() : montantCourt(nombre(d.value(QStringLiteral("montant")))));
        _devise->setText(texte(d.value(QStringLiteral("devise"))));
    });
    auto* boutons = new QHBoxLayout;
    _commencer = new QPushButton(QStringLiteral("COMMENCER"), panneau());
    _commencer->setObjectName(QStringLiteral("COMMENCER"));
    auto* annuler = new QPushButton(QStringLiteral("ANNULER"), panneau());
    annuler->setObjectName(QStringLiteral("ANNULER"));
    connect(annuler, &QPushButton::clicked, this, &FeuilleBas::fermer);
    boutons->addWidget(annuler);
    boutons->addWidget(_commencer);
    l->addLayout(boutons);
    l->addStretch();
}

// Checks the fields from top to bottom and stops at the first refusal, so the user sees one
// message at a time. On refusal it returns nullopt and writes *message, which must therefore point
// to a real string; on success *message is left untouched.
std::optional<Ouverture> FeuilleNouvelleCourse::verifier(QString* message) const
{
    // The second argument carries the failed reading of an amount, so that its reason can be added
    // to the message. The other refusals use the default, a reading marked ok, because they have
    // no parsing error to explain.
    const auto refus = [message](const char* m, const nombres::Saisie& lu = {.ok = true}) -> std::optional<Ouverture> {
        *message = nombres::refusAvecRaison(QString::fromUtf8(m), lu);
        return std::nullopt;
    };
    if (_destination->currentIndex() <= 0) return refus("Veuillez choisir une destination");
    if (_chauffeur->currentIndex() <= 0) return refus("Veuillez choisir un chauffeur");
    if (_montant->text().trimmed().isEmpty()) return refus("Veuillez saisir un montant");
    if (_km->text().trimmed().isEmpty()) return refus("Veuillez saisir le kilométrage de départ");
    // The fare is money of the destination's currency (USD when it has none, as the trip takes).
    const QString devise = texte(parIu(_destinations, _destination->currentData()).value(QStringLiteral("devise")));
    const nombres::Saisie montant = nombres::lireSaisieMontant(_montant->text(), devise.isEmpty() ? QStringLiteral("USD") : devise);
    if (!montant) return refus("Montant invalide", montant);
    Ouverture o;
    o.destination = parIu(_destinations, _destination->currentData());
    o.chauffeur = parIu(_chauffeurs, _chauffeur->currentData());
    // An index above 0 proves that an entry was picked, not that its iu leads back to a row. An
    // empty map here stops the opening before a course is built without a destination or a driver.
    if (o.destination.isEmpty() || o.chauffeur.isEmpty()) return refus("Destination ou chauffeur introuvable");
    // The bus is optional: with no field, or with the blank entry selected, o.bus keeps its
    // default value and the course is still accepted.
    if (_vehicule && _vehicule->currentIndex() > 0) o.bus = parIu(_bus, _vehicule->currentData());
    o.montant = montant.valeur;
    o.kilometre = _km->text();
    return o;
}

// ---------------------------------------------------------------------------------------------

namespace {
// One counter card: its caption, its icon name, its colour and the screen that replaces the home
// on a click. The colours need no alpha byte because QColor::fromRgb ignores it and yields an
// opaque colour.
struct DefCompteur {
    const char* titre;
    const char* icone;
    QRgb couleur;
    const char* ecran;
};
// The order of these rows is a contract with afficherStats, which assigns figures by position: row
// 0 receives passagers, row 1 sieges, row 2 destinations and row 3 locations. Adding or moving a
// row here requires the same change in its valeurs array, or a card shows another's figure.
const DefCompteur defsCompteurs[] = {
    {"Passagers", "people", 0x1565C0, "PassagersPage"},
    {"Sièges", "event_seat", 0x2E7D32, "EnginsPage"},
    {"Destinations", "place", 0xEF6C00, "DestinationsPage"},
    {"Locations", "car_rental", 0x6A1B9A, "LocationItemPage"},
};

// Here nom is a key and titre is the text on the card. The key indexes _finances and _attentes and
// must be spelled as in the cartes map of afficherStats, which uses the layout it finds without
// testing for null; titre can change freely.
struct DefFinance {
    const char* nom;
    const char* titre;
    QRgb couleur;
};
const DefFinance defsFinances[] = {
    {"Ventes", "Ventes / Entrées", 0x2E7D32},
    {"Dépenses", "Dépenses", 0xC62828},
    {"Solde", "Solde", 0x1565C0},
};

// The menu: what each entry opens, over the home or in its place.
const QList<accueil::EntreeMenu> entreesMenuTransport = accueil::avecEntreesCommunes({
    {.libelle = "Comptes de Trésorerie", .valeur = "Comptes de Trésorerie", .ecran = "GestionCompteScreen"},
    {.libelle = "Bus", .valeur = "Bus", .ecran = "BusScreen"},
    {.libelle = "Services supplémentaires", .valeur = "Services supplémentaires", .ecran = "ServicesTransportScreen"},
    {.libelle = "Chauffeurs", .valeur = "Chauffeurs", .ecran = "ChauffeursPage", .remplace = true},
    {.libelle = "Importer les opérations", .valeur = "Importer", .ecran = "SyncStatsScreen", .arguments = {{"onglet", 1}}},
    {.libelle = "Profil", .valeur = "Profil", .ecran = "ProfileScreen"},
    {.libelle = "Exporter les opérations", .valeur = "Exporter", .ecran = "SyncStatsScreen", .arguments = {{"onglet", 0}}},
    {.libelle = "Journal de course", .valeur = "Journal de course", .ecran = "JournalCourseScreen"},
    {.libelle = "Rapport de Trésorerie", .valeur = "Rapport de Trésorerie", .ecran = "RapportCaisseScreen", .remplace = true},
    {.libelle = "Dépenses", .valeur = "Dépenses", .ecran = "DepensesScreen", .remplace = true},
});
}

TransportLogistiqueDashboard::TransportLogistiqueDashboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TransportLogistiqueDashboard"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Tableau de bord"));
    // The bar calls back into the screen: a change of succursale reloads the figures, and
    // avantMenu rebuilds the menu so that its entries follow the role held at that moment.
    const accueil::BarreAccueil barre = accueil::barre(
        this, {.nom = QStringLiteral("barreTransport"), .fond = QStringLiteral("#0D47A1"), .styleEnfants = QStringLiteral(" QLabel{color:white;}"),
               .marges = QMargins(16, 8, 8, 8),
               .titre = {{}, QStringLiteral("entrepriseTransport"), QStringLiteral("font-size:18px;font-weight:bold;")},
               .sousTitre = {QStringLiteral("Tableau de bord")}, .succursaleChangee = [this] { _loadDashboardData(); }, .tailleLogo = 40,
               .nomBoutonMenu = QStringLiteral("menuTransport"), .nomMenu = QStringLiteral("menuTransportListe"),
               .avantMenu = [this] { reconstruireMenu(); }});
    _entreprise = barre.titre;
    _menu = barre.menu;

    auto* defil = new QScrollArea(this);
    // The cards are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(16, 16, 16, 16);
    lp->setSpacing(12);
    auto* grille = new QWidget(page);
    _grille.grille = new QGridLayout(grille);
    _grille.grille->setContentsMargins(0, 0, 0, 0);
    _grille.grille->setSpacing(12);
    for (const auto& d : defsCompteurs) {
        auto* c = new CarteCompteurTransport(QString::fromUtf8(d.titre), QString::fromLatin1(d.icone), QColor::fromRgb(d.couleur), grille);
        c->setObjectName(QStringLiteral("compteur_") + QString::fromLatin1(d.ecran));
        const QString ecran = QString::fromLatin1(d.ecran);
        connect(c, &QAbstractButton::clicked, this, [this, ecran] { remplacerPar(ecran); });
        accueil::carteAuClavier(c);
        _compteurs << c;
    }
    lp->addWidget(grille);
    _boutonCourse = new QPushButton(page);
    _boutonCourse->setObjectName(QStringLiteral("boutonCourse"));
    _boutonCourse->setMinimumHeight(52);
    connect(_boutonCourse, &QPushButton::clicked, this, [this] { _onCourseButtonPressed(); });
    lp->addWidget(_boutonCourse);
    auto* titreFin = new QLabel(QStringLiteral("Finances"), page);
    titreFin->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    lp->addWidget(titreFin);
    for (const auto& d : defsFinances) {
        auto* carte = new CarteFinanceTransport(page);
        const QString nom = QString::fromUtf8(d.nom);
        // Style sheet names are plain ASCII.
        const QString id = QStringLiteral("finance%1").arg(_finances.size());
        carte->setObjectName(id);
        carte->setProperty("titre", QString::fromUtf8(d.titre));
        accueil::nommerCarte(carte, {QString::fromUtf8(d.titre)});
        accueil::carteAuClavier(carte);
        // The #id selector keeps the border on the card itself. A rule without a selector would
        // also apply to the child labels and draw a frame around each of them. The id is unique
        // because _finances grows by one per pass: finance0, finance1, finance2.
        carte->setStyleSheet(QStringLiteral("#%1{border:1px solid %2;border-radius:10px;}").arg(id, QColor::fromRgb(d.couleur).name()));
        auto* lc = new QVBoxLayout(carte);
        auto* tete = new QHBoxLayout;
        auto* titre = new QLabel(QString::fromUtf8(d.titre), carte);
        titre->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(QColor::fromRgb(d.couleur).name()));
        tete->addWidget(titre);
        auto* attente = new QLabel(QStringLiteral("…"), carte);
        attente->setObjectName(QStringLiteral("attente_") + nom);
        tete->addWidget(attente);
        tete->addStretch();
        lc->addLayout(tete);
        auto* lignes = new QVBoxLayout;
        lc->addLayout(lignes);
        _finances.insert(nom, lignes);
        _attentes.insert(nom, attente);
        connect(carte, &CarteFinanceTransport::clicked, this, [this, nom] { _onCardTap(nom); });
        lp->addWidget(carte);
    }
    lp->addStretch();
    defil->setWidget(page);
    barre.racine->addWidget(defil, 1);
    _grille.ajouter(_compteurs);
    _grille.colonnesPour = colonnesPour;
    // Equals the left and right margins of the page layout, 16 + 16, so it must follow if those
    // margins change.
    _grille.retrait = 32;
    _grille.hauteur = [](int colonne, int n) {
        // Height follows the column size and the number of columns, with a floor of 90 that
        // matches the card's minimum height. A column of 200 with two columns gives 200 / 1.1 /
        // 1.6, cut to 113; a column of 150 with four gives 69, raised to 90.
        const double ratio = n == 2 ? 1.1 : n == 3 ? 1.25 : 1.35;
        return qMax(90, int(colonne / ratio / 1.6));
    };

    _theme = accueil::boutonTheme(this, barre.racine, QStringLiteral("#0D47A1"), 52, QMargins(12, 4, 20, 20));

    _entreprise->setText(prefs().texte(QStringLiteral("entreprise")));
    _role = prefs().texte(QStringLiteral("role"));
    _grille.placer(width());

    // Start: none of these steps waits for another.
    if (!ensureStoragePermission()) BarreMessage::afficher(this, QStringLiteral("Permission refusée"), BarreMessage::orange(), 2000);
    accueil::demarrer(this);
    // These calls come last because they use the button, the cards and the layouts built above.
    // afficherStats first gives the cards their waiting look; the load then runs up to its first
    // suspension and finishes later from the event loop, after the constructor has returned.
    _checkActiveCourse();
    afficherStats();
    _loadDashboardData();
}

// The bounds belong to the wider layout: 599 gives 2 columns, 600 gives 3, 999 still 3 and 1000
// gives 4.
int TransportLogistiqueDashboard::colonnesPour(int largeur) { return largeur < 600 ? 2 : largeur < 1000 ? 3 : 4; }

void TransportLogistiqueDashboard::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _grille.placer(width());
}

void TransportLogistiqueDashboard::keyPressEvent(QKeyEvent* e)
{
    // The desktop's pull-to-refresh.
    if (e->key() == Qt::Key_F5) _loadDashboardData();
    else QWidget::keyPressEvent(e);
}

// Rereads the stored course and sets the flag together with the button's text, accessible name and
// colour. _onCourseButtonPressed branches on that flag, so this must run after anything that may
// start or end a course, as ouvrir does when a screen closes.
void TransportLogistiqueDashboard::_checkActiveCourse()
{
    _courseEnCours = CourseEnCours::lire(prefs()).enCours();
    _boutonCourse->setText(_courseEnCours ? QStringLiteral("Continuer la course") : QStringLiteral("Créer une course"));
    _boutonCourse->setAccessibleName(_boutonCourse->text());
    _boutonCourse->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:8px;}")
                                     .arg(_courseEnCours ? QStringLiteral("#EF6C00") : QStringLiteral("#2E7D32")));
}

// Role and company name are reread on each load, so a change made in another screen shows on
// return. On failure _stats is not assigned: the previous figures stay on the cards, the counters
// leave their waiting state and a message reports the error.
QCoro::Task<> TransportLogistiqueDashboard::_loadDashboardData()
{
    QPointer<TransportLogistiqueDashboard> moi(this);
    const Contexte c = Contexte::lire();
    _role = prefs().texte(QStringLiteral("role"));
    _entreprise->setText(prefs().texte(QStringLiteral("entreprise")));
    const QString jour = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
    try {
        Stats s = co_await chargerStats(c, jour);
        // The screen may have been destroyed while the query ran. From here on no member may be
        // used before this test, and the handlers below repeat it because an exception also
        // arrives after the suspension.
        if (!moi) co_return;
        _stats = s;
        _chargement = false;
        afficherStats();
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        _chargement = false;
        afficherStats();
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les chiffres du jour n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        const QString m = QString::fromUtf8(e.what());
        journal(QStringLiteral("Erreur lors du chargement des données: ") + m);
        if (!moi) co_return;
        _chargement = false;
        afficherStats();
        BarreMessage::afficher(this, QStringLiteral("Erreur de chargement: ") + m, BarreMessage::rouge());
    }
}

void TransportLogistiqueDashboard::afficherStats()
{
    // Same order as defsCompteurs, since the loop pairs values and cards by index.
    const int valeurs[] = {_stats.passagers, _stats.sieges, _stats.destinations, _stats.locations};
    for (int i = 0; i < _compteurs.size(); ++i) _compteurs.at(i)->setValeur(valeurs[i], _chargement);
    const QMap<QString, QMap<QString, double>*> cartes = {{"Ventes", &_stats.ventes}, {"Dépenses", &_stats.depenses}, {"Solde", &_stats.solde}};
    for (auto it = cartes.cbegin(); it != cartes.cend(); ++it) {
        QVBoxLayout* lignes = _finances.value(it.key());
        // Each line is a row layout of two labels: the labels go, then the row itself.
        viderDisposition(lignes);
        const QMap<QString, double>& m = *it.value();
        // The waiting label depends on the map alone, not on _chargement: it is hidden as soon as
        // the card has at least one currency to list.
        _attentes.value(it.key())->setVisible(m.isEmpty());
        // For a nested layout, parentWidget climbs to the widget that owns the outermost layout,
        // which here is the finance card.
        QWidget* carte = lignes->parentWidget();
        // Heard as it is seen: the title, then each currency's amount.
        QStringList nom{carte->property("titre").toString()};
        // Lines follow the order of _stats.devises, so the currencies appear in the same sequence
        // on each card; one missing from a card's map is skipped there.
        for (const QString& d : _stats.devises) {
            if (!m.contains(d)) continue;
            const QString montant = _formatCurrency(m.value(d), d);
            // The formatted amount may already carry its currency. For USD, "12 USD" is kept as it
            // is, while "12" is announced as "12 USD", so the code is not spoken twice.
            nom << (montant.contains(d) ? montant : montant + QLatin1Char(' ') + d);
            const accueil::OptionsLigneDevise o{{},
                                                {},
                                                QStringLiteral("devise_%1_%2").arg(it.key(), d),
                                                QStringLiteral("border:1px solid #9E9E9E;border-radius:4px;padding:2px 6px;font-size:11px;"),
                                                QStringLiteral("montant_%1_%2").arg(it.key(), d),
                                                QStringLiteral("font-weight:bold;")};
            accueil::ligneDevise(lignes, carte, d, montant, o);
        }
        accueil::nommerCarte(carte, nom);
    }
}

// Reads back the displayed labels by the object names that afficherStats gives them, such as
// montant_Ventes_USD, and returns entries of the form "USD|" followed by the label's text. A
// change to the naming pattern must be made in both methods.
QStringList TransportLogistiqueDashboard::lignesFinance(const QString& carte) const
{
    QStringList l;
    for (const QString& d : _stats.devises) {
        auto* m = findChild<QLabel*>(QStringLiteral("montant_%1_%2").arg(carte, d));
        if (m) l << d + QLatin1Char('|') + m->text();
    }
    return l;
}

void TransportLogistiqueDashboard::_onCardTap(const QString& nom)
{
    BarreMessage::afficher(this, QStringLiteral("Affichage des détails pour: ") + nom, BarreMessage::neutre(), 1000);
}

// Opens a screen over the home and, once it closes, refreshes the course button and the figures,
// since either may have changed meanwhile. Nothing is scheduled when no widget comes back, and the
// QPointer covers a home destroyed before the other screen closes.
void TransportLogistiqueDashboard::ouvrir(const QString& ecran, const QVariantMap& args)
{
    QWidget* w = accueil::ouvrirEcran(this, ecran, args);
    if (!w) return;
    QPointer<TransportLogistiqueDashboard> moi(this);
    apresFermeture(w, this, [moi] {
        if (!moi) return;
        moi->_checkActiveCourse();
        moi->_loadDashboardData();
    });
}

void TransportLogistiqueDashboard::remplacerPar(const QString& ecran) { accueil::ouvrirEcran(this, ecran, {}, true); }

QStringList TransportLogistiqueDashboard::entreesMenu()
{
    reconstruireMenu();
    return accueil::textesMenu(_menu, false);
}

// The role is compared in lower case, so "Admin" and "ADMIN" count alike. _onMenu applies the same
// test when an entry is chosen; the two must agree, or a visible entry would do nothing.
void TransportLogistiqueDashboard::reconstruireMenu()
{
    accueil::remplirMenu(_menu, entreesMenuTransport, _role.toLower() == QLatin1String("admin"), false, QStringLiteral("Déconnexion"),
                         [this](const QString& v) { _onMenu(v); });
}

void TransportLogistiqueDashboard::_onMenu(const QString& valeur)
{
    // These two commands are not screens, so they are handled before the table lookup. The cast to
    // void drops the returned task, and the work carries on without anyone awaiting it.
    if (valeur == QStringLiteral("Télécharger")) return void(checkAndDownloadLogo());
    if (valeur == QStringLiteral("Déconnexion")) return void(LogoutService::logout(this));
    const accueil::EntreeMenu* e = accueil::entreePermise(entreesMenuTransport, valeur, _role.toLower() == QLatin1String("admin"), false);
    if (!e) return;
    // Only the ouvrir path passes the entry's arguments. An entry marked remplace opens without
    // them, so a row that needs arguments, like the two SyncStatsScreen ones, must not be marked
    // that way.
    if (e->remplace) remplacerPar(e->ecran);
    else ouvrir(e->ecran, e->arguments);
}

QCoro::Task<> TransportLogistiqueDashboard::checkAndDownloadLogo()
{
    accueil::OptionsLogo o;
    o.dossier = Dossiers::assurer(Dossiers::donnees() + QStringLiteral("/img"));
    co_await accueil::rafraichirLogo(this, o);
}

QCoro::Task<> TransportLogistiqueDashboard::_onCourseButtonPressed()
{
    if (_courseEnCours) {
        remplacerPar(QStringLiteral("CoursesPage"));
        co_return;
    }
    co_await _showCreateCourseSheet();
}

// Each list is loaded in its own try, so one failure is logged and leaves that list empty without
// stopping the others. Destinations and drivers are required and end the method with a message
// when empty; without buses the sheet simply omits its vehicle field.
QCoro::Task<> TransportLogistiqueDashboard::_showCreateCourseSheet()
{
    QPointer<TransportLogistiqueDashboard> moi(this);
    const Contexte c = Contexte::lire();
    QVariantList dest, chauf, lesBus;
    try { dest = co_await destinations(c); } catch (const std::exception& e) { journal(QStringLiteral("Erreur chargement destinations: ") + QString::fromUtf8(e.what())); }
    try { chauf = co_await chauffeurs(c); } catch (const std::exception& e) { journal(QStringLiteral("Erreur chargement chauffeurs: ") + QString::fromUtf8(e.what())); }
    try { lesBus = co_await bus(c); } catch (const std::exception& e) { journal(QStringLiteral("Erreur chargement bus: ") + QString::fromUtf8(e.what())); }
    if (!moi) co_return;
    if (dest.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune destination disponible. Veuillez d'abord créer des destinations."), BarreMessage::orange(), 4000);
        co_return;
    }
    if (chauf.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun chauffeur disponible. Veuillez d'abord créer des chauffeurs."), BarreMessage::orange(), 4000);
        co_return;
    }
    auto* feuille = new FeuilleNouvelleCourse(this, dest, chauf, lesBus);
    QPointer<FeuilleNouvelleCourse> garde(feuille);
    // The sheet is the connection's context, so the handler goes away with it. The captured
    // context c is the one the lists were loaded with, which keeps the new course under the same
    // context as the rows chosen for it.
    connect(feuille->commencer(), &QPushButton::clicked, feuille, [moi, garde, c] {
        if (!garde || !moi) return;
        QString message;
        const auto o = garde->verifier(&message);
        if (!o) {
            BarreMessage::afficher(moi, message, BarreMessage::orange(), 4000);
            return;
        }
        // Disabled before the first suspension, so a second click during the write can't open a
        // second course. Both error handlers enable it again to allow another try with the input
        // still in place; after success the sheet closes instead.
        garde->commencer()->setEnabled(false);
        // The coroutine lambda captures nothing and takes its data as parameters by value.
        // Parameters are copied into the coroutine frame, whereas captures live in the temporary
        // lambda object, which is gone once this statement ends, while the coroutine may still be
        // suspended.
        [](QPointer<TransportLogistiqueDashboard> moi, QPointer<FeuilleNouvelleCourse> garde, Contexte c, Ouverture o) -> QCoro::Task<> {
            try {
                co_await ouvrirCourse(c, o);
            } catch (const SqliteErreur& e) {
                if (garde) garde->commencer()->setEnabled(true);
                if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("La course n'a pas été ouverte.")), BarreMessage::rouge());
                co_return;
            } catch (const std::exception& e) {
                const QString m = QString::fromUtf8(e.what());
                journal(QStringLiteral("journal de course (ouverture): ") + m);
                if (garde) garde->commencer()->setEnabled(true);
                if (moi) BarreMessage::afficher(moi, QStringLiteral("Erreur : ") + m, BarreMessage::rouge());
                co_return;
            }
            // Reached only when the course was opened. The sheet and the screen are tested
            // separately because either may have disappeared during the write; the button state is
            // refreshed before CoursesPage takes the home's place.
            if (garde) garde->fermer();
            if (!moi) co_return;
            moi->_checkActiveCourse();
            moi->remplacerPar(QStringLiteral("CoursesPage"));
        }(moi, garde, c, *o);
    });
    feuille->ouvrir();
}
}
