/*
 * Shows the stays of a hotel in two tabs, current and closed, and takes a guest from arrival to
 * departure. _load fetches the lists from the database in one pass, and remplir turns the tab's
 * filtered list into cards, built in batches as the user scrolls. The card buttons and the
 * floating button start coroutines that open a form or dialog, write through the service, push a
 * receipt screen where one is due and reload. Since the screen can be closed during a wait, the
 * coroutines hold a QPointer to it and test it before touching members again.
 */
#include "hotel/hotel_sejours_screen.h"
#include "components/vider_disposition.h"
#include "hotel/hotel_client_autocomplete.h"
#include "hotel/locataires_mois.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/mode_paiement_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::montantFr;

using hotel::reel;
using hotel::texteOu;
using hotel::partieDate;
using hotel::isoLocal;

namespace {

QString enDevise(double v, const QString& devise) { return montantFr(v) + QLatin1Char(' ') + devise; }
// A missing key gives an empty string here, which the callers use as their test for absence (no
// company, no tariff key, no telephone).
QString champ(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }

// Falls back to the first mode offered when Cash is not in the list, and to an empty string when
// the list itself is empty.
QString modeParDefaut(const QStringList& modes) { return modes.contains(QStringLiteral("Cash")) ? QStringLiteral("Cash") : modes.value(0); }

// The identity fields of a check-in: client type ("" for both), label, key.
struct ChampIdentite {
    // Compared with the value returned by clientType in _checkin, so the spelling must stay
    // exactly "particulier" or "societe". A row with another word would be hidden in the form and
    // skipped by infosJson.
    const char* type;
    // Holds accented text, hence the fromUtf8 where the form reads it; type and cle are plain
    // ASCII and go through fromLatin1.
    const char* libelle;
    // Serves three times: as the key in the saved JSON, as the key of the form's field maps and as
    // the end of the field's object name. Renaming one changes what is stored for new stays.
    const char* cle;
};
// Row order is the order on screen, and two rows carry layout with them: the fold button is placed
// straight after "adresse", and the "Représentant" heading goes above "rep_nom". New common fields
// belong before "adresse" to stay above the fold button, and the rep_ rows have to follow
// "rep_nom" to stay under their heading.
const ChampIdentite champsIdentite[] = {
    {"", "Email", "email"},
    {"", "Adresse / Domicile", "adresse"},
    {"particulier", "Pièce (CNI, Passeport…)", "piece_type"},
    {"particulier", "N° pièce", "piece_numero"},
    {"particulier", "Nationalité", "nationalite"},
    {"particulier", "Date de naissance", "date_naissance"},
    {"particulier", "Lieu de naissance", "lieu_naissance"},
    {"particulier", "Profession", "profession"},
    {"particulier", "Provenance (ville / pays)", "provenance"},
    {"particulier", "Motif du séjour", "motif"},
    {"particulier", "Plaque véhicule", "plaque"},
    {"particulier", "Personne à prévenir", "contact_urgence_nom"},
    {"particulier", "Tél. à prévenir", "contact_urgence_tel"},
    {"societe", "RCCM", "soc_rccm"},
    {"societe", "ID Nat. / N° impôt", "soc_idnat"},
    {"societe", "Adresse de la société", "soc_adresse"},
    {"societe", "Secteur d'activité", "soc_secteur"},
    {"societe", "Nom", "rep_nom"},
    {"societe", "Fonction", "rep_fonction"},
    {"societe", "Pièce d'identité", "rep_piece"},
    {"societe", "Téléphone", "rep_tel"},
};

// Word wrap is on from the start, so a caller that needs its text on one line has to turn it off,
// as the amount of a closed stay does. The name given becomes the object name.
QLabel* ligneTexte(QWidget* parent, const QString& nom, const QString& texte, const QString& style = {})
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A line of figures: its label at the left, its amount at the right.
QWidget* ligneMontant(QWidget* parent, const QString& nom, const QString& libelle, const QString& montant, const QString& style = {})
{
    auto* w = new QWidget(parent);
    w->setObjectName(nom);
    // Label and amount are two separate labels on screen; joining them here lets a screen reader
    // announce the line as one item, such as "Chambre : " followed by the amount.
    w->setAccessibleName(libelle + QStringLiteral(" : ") + montant);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* g = new QLabel(libelle, w);
    auto* d = new QLabel(montant, w);
    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!style.isEmpty()) {
        g->setStyleSheet(style);
        d->setStyleSheet(style);
    }
    // The stretch of 1 goes to the label alone, so it takes the spare width and pushes the amount
    // against the right edge, which keeps amounts aligned from one line to the next.
    h->addWidget(g, 1);
    h->addWidget(d);
    return w;
}

QFrame* separateur(QWidget* parent)
{
    auto* s = new QFrame(parent);
    s->setFrameShape(QFrame::HLine);
    s->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    return s;
}
}

// Builds the fixed parts once, then starts the first load without waiting for it. The cards come
// later from remplir, so nothing here may count on the lists being filled. A reservation passed in
// is kept in _reservationArrivee until that first load has ended.
HotelSejoursScreen::HotelSejoursScreen(const QVariantMap& reservation, QWidget* parent) : QWidget(parent), _reservationArrivee(reservation)
{
    setObjectName(QStringLiteral("HotelSejoursScreen"));
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Séjours"), [this] { _load(); });
    auto* contenu = new QWidget(_cadre.pages);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(12, 12, 12, 0);
    auto* haut = new QHBoxLayout;
    _recherche = hotel::champRecherche(contenu, QStringLiteral("rechercheSejours"), QStringLiteral("Rechercher (nom, chambre, société, tél)"));
    // Filtering works on the lists already in memory, so typing does not query the database.
    connect(_recherche, &QLineEdit::textChanged, this, [this] { remplir(); });
    haut->addWidget(_recherche, 1);
    auto* historique = new QToolButton(contenu);
    historique->setObjectName(QStringLiteral("historiqueClients"));
    historique->setToolTip(QStringLiteral("Historique des clients"));
    historique->setAccessibleName(QStringLiteral("Historique des clients"));
    historique->setIcon(icone(QStringLiteral("history")));
    historique->setIconSize(QSize(24, 24));
    historique->setAutoRaise(true);
    connect(historique, &QToolButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("HotelClientsScreen")));
    });
    haut->addWidget(historique);
    l->addLayout(haut);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* groupe = new QButtonGroup(contenu);
    _ongletEnCours = new QPushButton(contenu);
    _ongletEnCours->setObjectName(QStringLiteral("ongletEnCours"));
    _ongletClotures = new QPushButton(contenu);
    _ongletClotures->setObjectName(QStringLiteral("ongletClotures"));
    for (auto* b : {_ongletEnCours, _ongletClotures}) {
        b->setCheckable(true);
        b->setMinimumHeight(36);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #00838F;padding:6px;background:palette(base);}"
                                        "QPushButton:checked{background:#E0F2F1;font-weight:bold;}"));
        groupe->addButton(b);
        segments->addWidget(b, 1);
    }
    // The tab is checked before the click handlers are connected and remplir is not called here:
    // the lists are still empty, and _load does the first filling.
    _ongletEnCours->setChecked(true);
    connect(_ongletEnCours, &QPushButton::clicked, this, [this] { choisirOnglet(false); });
    connect(_ongletClotures, &QPushButton::clicked, this, [this] { choisirOnglet(true); });
    l->addLayout(segments);

    _aucun = new QLabel(contenu);
    _aucun->setObjectName(QStringLiteral("aucunSejour"));
    _liste = hotel::colonneCartes(contenu, l, QStringLiteral("listeSejours"), _aucun);
    // Climbs from the widget that carries the list to the first enclosing scroll area. If there
    // were none, _defil would stay null, the two connections below would be skipped and
    // suiteSiProche would return at once.
    for (QWidget* w = _liste->parentWidget(); w && !_defil; w = w->parentWidget()) _defil = qobject_cast<QScrollArea*>(w);
    if (_defil) {
        // Two signals are needed. Scrolling changes the value, but a first batch too short to fill
        // a tall window leaves nothing to scroll; the range signal then covers the case, as it
        // also fires when the content or the window changes size.
        connect(_defil->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { suiteSiProche(); });
        connect(_defil->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { suiteSiProche(); });
    }
    _cadre.pages->addWidget(contenu);
    auto* flottant = new hotel::BoutonFlottant(QStringLiteral("Check-in"), QStringLiteral("login"), QStringLiteral("checkin"), this);
    connect(flottant, &QPushButton::clicked, this, [this] { _checkin(); });
    // Kept as a member because remplir hides it on the closed tab and _checkin hides it while its
    // form is open.
    _flottant = flottant;

    // The arrival of a reservation opens its check-in once the lists it checks against are in.
    [](QPointer<HotelSejoursScreen> moi) -> QCoro::Task<> {
        // The lambda captures nothing and takes the pointer as a parameter on purpose: parameters
        // are copied into the coroutine's frame, whereas captures would vanish with the temporary
        // lambda at the end of this statement, while the load is still waiting.
        co_await moi->_load();
        if (moi && !moi->_reservationArrivee.isEmpty() && ecranToujoursAffiche(moi.data())) {
            const QVariantMap r = moi->_reservationArrivee;
            // Emptied before the form opens, and after r has taken its copy, so the same arrival
            // is not presented a second time.
            moi->_reservationArrivee.clear();
            co_await moi->_checkin(r);
        }
    }(this);
}

// The buttons are set here as well as by the click, so the method gives the right state when
// called directly. setChecked does not emit clicked, so there is no loop back into this method.
void HotelSejoursScreen::choisirOnglet(bool clotures)
{
    _clotures = clotures;
    _ongletEnCours->setChecked(!clotures);
    _ongletClotures->setChecked(clotures);
    remplir();
}

// Returns the stays of the current tab whose text contains the trimmed, lower-cased query, in
// their loaded order; a blank query returns the whole list. Fields are joined by spaces, so a
// query may run across two of them: "dupont 12" finds Jean Dupont in room 12, since the number
// follows the name.
Lignes HotelSejoursScreen::_filtrer() const
{
    const Lignes& source = _clotures ? _cloturesListe : _enCours;
    const QString q = _recherche->text().trimmed().toLower();
    if (q.isEmpty()) return source;
    // Each stay's searched text is made once per load, at the first search of its tab: a
    // keystroke then only compares.
    QStringList& textes = _clotures ? _textesClotures : _textesEnCours;
    // Only the sizes are compared, so a reload that brings different stays in the same number
    // would go unnoticed here. That is why _load clears both text lists whenever it replaces the
    // stays.
    if (textes.size() != source.size()) {
        textes.clear();
        textes.reserve(source.size());
        for (const auto& s : source)
            textes << (champ(s, "client_nom") + QLatin1Char(' ') + champ(s, "chambre_numero") + QLatin1Char(' ') + champ(s, "societe")
                       + QLatin1Char(' ') + champ(s, "client_tel"))
                          .toLower();
    }
    Lignes r;
    // Texts and stays are matched by index, which is why the text list is built from the
    // unfiltered source and in the same order.
    for (qsizetype i = 0; i < source.size(); ++i)
        if (textes.at(i).contains(q)) r << source.at(i);
    return r;
}

// Price times units less the discount, floored at zero: 3 units at 50 with a discount of 20 give
// 130, while 1 unit at 50 with a discount of 80 gives 0 and not -30. Consumptions are not part of
// this figure.
double HotelSejoursScreen::_montantCloture(const QVariantMap& s)
{
    return qMax(0.0, reel(s.value(QStringLiteral("prix_unitaire"))) * reel(s.value(QStringLiteral("nb_unites")))
                         - reel(s.value(QStringLiteral("remise"))));
}

// Works on the lists of the last load, without a database call, so it is quick enough to run at
// each change in the check-in form. It can therefore be out of date, and _checkin asks the service
// again before writing. Pass in exclure the key of the reservation being honoured, otherwise it
// would be reported as a conflict with itself.
QString HotelSejoursScreen::_collision(const QString& numero, const QDateTime& debut, const QDateTime& fin, const QString& exclure) const
{
    // Since _load keeps just the reservations still pending, cancelled ones and those already
    // turned into a stay do not block the room here.
    const hotel::ConflitChambre c = hotel::trouverConflit(_reservations, _enCours, numero, debut, fin, exclure);
    if (!c.existe()) return {};
    const QString nom = c.ligne.value(QStringLiteral("client_nom")).toString();
    return c.sejour ? QStringLiteral("Séjour en cours (") + nom + QLatin1Char(')') : QStringLiteral("Réservation ") + nom;
}

// The stay is linked to its room by number, so the key is looked up in the loaded rooms at the
// time of the call. A room absent from that list gives an empty key, which is passed on to the
// service as it is.
QString HotelSejoursScreen::chambreIuDe(const QVariantMap& sejour) const
{
    for (const auto& c : _chambres)
        if (champ(c, "numero") == champ(sejour, "chambre_numero")) return champ(c, "iu");
    return {};
}

// Rebuilds the visible tab from memory: tab counters, floating button, empty message and first
// batch of cards. The counters show the full sizes of the lists, not the number of search matches.
// To be called after a change of tab, of query or of the lists.
void HotelSejoursScreen::remplir()
{
    hotel::viderCartes(_liste);
    _ongletEnCours->setText(QStringLiteral("En cours (") + QString::number(_enCours.size()) + QLatin1Char(')'));
    _ongletClotures->setText(QStringLiteral("Clôturés (") + QString::number(_cloturesListe.size()) + QLatin1Char(')'));
    _flottant->setVisible(!_clotures);
    _affichees = _filtrer();
    // Must go back to zero together with the new _affichees, because it is both the count of cards
    // present and the index of the next stay to build.
    _construites = 0;
    _aucun->setText(_clotures ? QStringLiteral("Aucun séjour clôturé.") : QStringLiteral("Aucun séjour en cours. Touchez « Check-in »."));
    _aucun->setVisible(_affichees.isEmpty());
    // Moving the bar can emit valueChanged and so run suiteSiProche, which may build the first
    // batch itself. This is why _affichees and _construites are set above, and why the call below
    // gives a total to reach: if those cards exist already, it does nothing.
    if (_defil) _defil->verticalScrollBar()->setValue(0);
    construireCartes(lotCartes);
}

// jusqua is the total number of cards wanted, not a number to add, and it is capped at the length
// of the list. With 45 stays and batches of 20, successive calls asking for 20, 40 and 60 leave
// 20, 40 and then 45 cards.
void HotelSejoursScreen::construireCartes(int jusqua)
{
    const int fin = std::min<int>(jusqua, int(_affichees.size()));
    if (_construites >= fin) return;
    // Read once for the batch, so that the overruns of its cards are measured against the same
    // instant.
    const QDateTime maintenant = Horloge::maintenant();
    for (; _construites < fin; ++_construites) {
        const QVariantMap& s = _affichees.at(_construites);
        QWidget* carte = carteSejour(s, maintenant);
        // The stay travels on the card itself as a dynamic property; eventFilter recognises a card
        // by it and reads the stay back from it when the card is clicked.
        carte->setProperty("sejour", s);
        carte->setCursor(Qt::PointingHandCursor);
        carte->installEventFilter(this);
        // Inserting at the index of the stay keeps cards in list order and ahead of whatever else
        // the layout holds after them.
        _liste->insertWidget(_construites, carte);
    }
}

// Adds a batch when no more than one screen height is left below the visible part. With a maximum
// of 2000 and a viewport 600 high, it acts from a position of 1400 on. The longer content changes
// the range, which calls this again until enough cards lie ahead or the list is used up.
void HotelSejoursScreen::suiteSiProche()
{
    if (!_defil || _construites >= _affichees.size()) return;
    const QScrollBar* barre = _defil->verticalScrollBar();
    if (barre->maximum() - barre->value() <= _defil->viewport()->height()) construireCartes(_construites + lotCartes);
}

// Makes one card in the style of the current tab. A closed stay shows its dates, units and final
// amount; a current one shows its price, its actions and any overrun. The button handlers copy the
// stay, because the reference received points into _affichees, which the next remplir replaces.
QWidget* HotelSejoursScreen::carteSejour(const QVariantMap& s, const QDateTime& maintenant)
{
    QWidget* parent = _liste->parentWidget();
    const QString titre = champ(s, "client_nom") + QStringLiteral(" · Ch. ") + champ(s, "chambre_numero");
    const QString devise = champ(s, "devise");
    const QString mode = champ(s, "mode_tarif");
    QWidget* carte;
    if (_clotures) {
        const QString sous = partieDate(s.value(QStringLiteral("date_entree"))) + QStringLiteral(" → ")
                             + partieDate(s.value(QStringLiteral("date_sortie_reelle"))) + QStringLiteral(" · ")
                             + HotelService::_fmtQte(reel(s.value(QStringLiteral("nb_unites")))) + QLatin1Char(' ') + mode
                             + QStringLiteral("\nToucher pour la fiche client");
        carte = hotel::carteLigne(parent, QStringLiteral("carteSejourCloture"), titre, sous, {}, QStringLiteral("logout"),
                                  QColor(0x61, 0x61, 0x61));
        auto* montant = ligneTexte(carte, QStringLiteral("montantSejour"), enDevise(_montantCloture(s), devise),
                                   QStringLiteral("font-weight:bold;border:none;background:transparent;"));
        // Undoes the wrapping set by ligneTexte, so that the amount and its currency are not split
        // over two lines by a long title.
        montant->setWordWrap(false);
        // The cast relies on carteLigne giving the card a horizontal layout; the amount then lands
        // at its right end. A change to that layout has to be followed here.
        static_cast<QHBoxLayout*>(carte->layout())->addWidget(montant);
    } else {
        QString sous = QStringLiteral("Depuis ") + partieDate(s.value(QStringLiteral("date_entree"))) + QStringLiteral(" · ") + mode
                       + QStringLiteral(" · ") + enDevise(reel(s.value(QStringLiteral("prix_unitaire"))), devise);
        if (!champ(s, "societe").isEmpty()) sous += QStringLiteral("\nSociété : ") + champ(s, "societe");
        auto* menuBtn = new QToolButton(parent);
        menuBtn->setObjectName(QStringLiteral("actionsSejour"));
        menuBtn->setToolTip(QStringLiteral("Actions"));
        menuBtn->setAccessibleName(QStringLiteral("Actions"));
        menuBtn->setAutoRaise(true);
        menuBtn->setIcon(icone(QStringLiteral("more_vert")));
        menuBtn->setIconSize(QSize(22, 22));
        auto* menu = new QMenu(menuBtn);
        QAction* bon = menu->addAction(QStringLiteral("Bon de séjour"));
        bon->setObjectName(QStringLiteral("bon"));
        connect(bon, &QAction::triggered, this, [this, s] { _bonSejour(s); });
        QAction* conso = menu->addAction(QStringLiteral("Consommations"));
        conso->setObjectName(QStringLiteral("conso"));
        connect(conso, &QAction::triggered, this, [this, s] {
            auto* nav = navigateurDe(this);
            if (!nav) return;
            QWidget* e = creerEcran(QStringLiteral("HotelConsommationsScreen"), {{QStringLiteral("sejour"), s}});
            // The consumptions screen may outlive this one, so the closing callback checks a
            // QPointer before it reloads.
            QPointer<HotelSejoursScreen> moi(this);
            // Registered before the push, so the callback is in place by the time the screen can
            // be closed.
            apresFermeture(e, this, [moi] {
                if (moi) moi->_load();
            });
            nav->push(e);
        });
        // Evaluated when the card is built, so a change of role shows at the next rebuild of the
        // cards.
        if (estAdmin()) {
            QAction* annuler = menu->addAction(QStringLiteral("Annuler / Libérer"));
            annuler->setObjectName(QStringLiteral("annuler"));
            connect(annuler, &QAction::triggered, this, [this, s] { _annulerSejour(s); });
        }
        menuBtn->setMenu(menu);
        menuBtn->setPopupMode(QToolButton::InstantPopup);
        auto* depart = new QToolButton(parent);
        depart->setObjectName(QStringLiteral("departSejour"));
        depart->setText(QStringLiteral("Départ"));
        depart->setAccessibleName(QStringLiteral("Départ"));
        depart->setToolButtonStyle(Qt::ToolButtonTextOnly);
        depart->setStyleSheet(QStringLiteral("QToolButton{background:#00838F;color:white;border-radius:6px;padding:6px 12px;font-weight:bold;}"));
        // Hands over the stay as the card knew it; _checkout asks the service for the figures
        // afresh, so an old card does not fix the amounts.
        connect(depart, &QToolButton::clicked, this, [this, s] { _checkout(s); });
        carte = hotel::carteLigne(parent, QStringLiteral("carteSejour"), titre, sous, {menuBtn, depart}, QStringLiteral("hotel"),
                                  QColor(0x00, 0x83, 0x8F));
        // The overrun against the planned exit, counted afresh at every refresh.
        const hotel::InfosCheckout info = hotel::checkoutInfoAvecConfig(s, _config, maintenant);
        if (info.depassement > 0) {
            const QString texte = QStringLiteral("⚠ Dépassé de +") + HotelService::_fmtQte(info.depassement) + QLatin1Char(' ') + mode
                                  + QStringLiteral(" (+") + enDevise(info.supplement, devise) + QLatin1Char(')');
            // Expects the second item of the card's layout to be the box layout holding the title
            // and subtitle, so that the warning appears under them. Like the cast for closed
            // stays, it depends on how carteLigne arranges the card.
            auto* textes = static_cast<QBoxLayout*>(carte->layout()->itemAt(1)->layout());
            textes->addWidget(ligneTexte(carte, QStringLiteral("depassementSejour"), texte,
                                         QStringLiteral("color:#C62828;font-weight:bold;border:none;background:transparent;")));
            // The warning was added after carteLigne received its text, so the accessible
            // description is written again with both; otherwise a screen reader might miss the
            // overrun.
            carte->setAccessibleDescription(sous + QLatin1Char('\n') + texte);
        }
    }
    return carte;
}

// Opens the client's record when a card is released. The filter is installed on the cards alone: a
// click on a plain label travels up to its card, whereas the Départ and menu buttons keep their
// own left clicks, so those do not open the record as well.
bool HotelSejoursScreen::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && o->property("sejour").isValid()) {
        if (auto* nav = navigateurDe(this))
            nav->push(creerEcran(QStringLiteral("HotelFicheClientScreen"), {{QStringLiteral("sejour"), o->property("sejour").toMap()}}));
        // The release stops here even when no navigator was found, so the card does not handle it
        // a second time.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// Fetches everything into local variables and moves it to the members at the end, in one go
// without a wait in between. A failure halfway therefore leaves the previous lists whole. Calls
// may overlap, for example after a retry: the latest one wins and earlier ones drop their result.
QCoro::Task<> HotelSejoursScreen::_load()
{
    QPointer<HotelSejoursScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // Marks this call as the latest. If a second load starts while the first waits, the first
    // holds 1 and the member 2, so the first leaves without writing, and leaves _loading and the
    // page to the second.
    const int generation = ++_generation;
    _loading = true;
    // Page 0 is shown while the load runs and page 2 once the cards are ready; failures go through
    // afficherEchec instead.
    _cadre.pages->setCurrentIndex(0);
    Lignes enCours, clotures, chambres, tarifs, reservations;
    QVariantMap config;
    QStringList modes;
    try {
        enCours = co_await service.getSejours(QStringLiteral("en_cours"));
        clotures = co_await service.getSejours(QStringLiteral("cloture"));
        chambres = co_await service.getChambres();
        tarifs = co_await service.getTarifs();
        reservations = co_await service.getReservations();
        config = co_await service.getConfig();
        modes = co_await PaymentModeService::instance().getPaymentModes(
            prefs().getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non")) == QLatin1String("oui"));
    } catch (const SqliteErreur& e) {
        // The order of the tests matters: _generation is a member, so it may be read only once moi
        // has shown that the screen still exists. The same line guards each way out of the load.
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, messageEchecBase(e, QStringLiteral("Les séjours n'ont pas pu être chargés.")));
        co_return;
    } catch (const std::exception& e) {
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
    // Read before remplir, because the cards decide on the administrator's entry while they are
    // being built.
    _role = prefs().getString(QStringLiteral("role")).value_or(QString());
    _config = config;
    // Guarantees at least one payment mode, so the combo boxes of the check-in and check-out are
    // not left empty.
    _modes = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
    _enCours = enCours;
    _cloturesListe = clotures;
    // Forces _filtrer to rebuild its search texts, which it would otherwise keep if the new lists
    // had the same sizes as the old.
    _textesEnCours.clear();
    _textesClotures.clear();
    _chambres = chambres;
    _tarifs = tarifs;
    // Keeps the pending reservations alone, since this list serves the collision check. A row
    // without a status takes the fallback and counts as pending, so it still holds its room.
    _reservations.clear();
    for (const auto& r : reservations)
        if (texteOu(r.value(QStringLiteral("statut")), QStringLiteral("reservee")) == QLatin1String("reservee")) _reservations << r;
    _loading = false;
    remplir();
    _cadre.pages->setCurrentIndex(2);
}

// Frees the room without billing, after a confirmation. The stay is taken by value, as in the
// other coroutines here: a reference could point to a card's copy that a reload destroys while the
// question is on screen.
QCoro::Task<> HotelSejoursScreen::_annulerSejour(QVariantMap sejour)
{
    QPointer<HotelSejoursScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const QString titre = QStringLiteral("Annuler / Libérer la chambre");
    const QString texte = QStringLiteral("Annuler le séjour de ") + champ(sejour, "client_nom") + QStringLiteral(" (Ch. ")
                          + champ(sejour, "chambre_numero")
                          + QStringLiteral(") et libérer la chambre, SANS facturer ?\n\nAction réservée à l'Admin (correction / récupération de chambre).");
    const QString non = QStringLiteral("Non"), oui = QStringLiteral("Oui, libérer");
    const bool confirme = co_await hotel::confirmerHotel(this, titre, texte, non, oui);
    // Tested before the service is called: a refusal, or a screen closed during the question,
    // leaves the stay untouched.
    if (!confirme || !moi) co_return;
    try {
        co_await service.annulerSejour(champ(sejour, "iu"), chambreIuDe(sejour));
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le séjour n'a pas été annulé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    // From here on there is nothing but display. When the screen is no longer shown, the
    // cancellation has been done all the same, and just the message and the reload are skipped.
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    BarreMessage::afficher(this, QStringLiteral("Séjour annulé, chambre libérée."), BarreMessage::vert(), 4000);
    co_await _load();
}

// Prints an estimate of a stay in progress and writes nothing to the database. The single receipt
// line carries the estimated total, while the deposit and the remainder appear in the note; the
// payment mode is left empty because no money changes hands.
QCoro::Task<> HotelSejoursScreen::_bonSejour(QVariantMap sejour)
{
    QPointer<HotelSejoursScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const QDateTime entree = hotel::lireInstant(sejour.value(QStringLiteral("date_entree"))).value_or(Horloge::maintenant());
    // Without a readable planned exit, one day of 86400 seconds is assumed: an entry on the 10th
    // at 14:00 gives the 11th at 14:00. A missing entry date is replaced by the current time just
    // above, and this line builds on it.
    const QDateTime sortie = hotel::lireInstant(sejour.value(QStringLiteral("date_sortie_prevue"))).value_or(entree.addSecs(86400));
    const QString mode = texteOu(sejour.value(QStringLiteral("mode_tarif")), QStringLiteral("nuitee"));
    const QString devise = texteOu(sejour.value(QStringLiteral("devise")), QStringLiteral("FC"));
    const double acompte = reel(sejour.value(QStringLiteral("acompte")));
    QVariantMap est;
    try {
        est = co_await service.estimerSejour(entree, sortie, mode, reel(sejour.value(QStringLiteral("prix_unitaire"))));
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le bon de séjour n'a pas été fait."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    const double total = reel(est.value(QStringLiteral("total")));
    QString note = QStringLiteral("Sejour estime: ") + enDevise(total, devise) + QStringLiteral(" (")
                   + HotelService::_fmtQte(reel(est.value(QStringLiteral("unites")))) + QStringLiteral(" x ") + mode + QStringLiteral(")\n");
    if (acompte > 0) note += QStringLiteral("Acompte verse: ") + enDevise(acompte, devise) + QLatin1Char('\n');
    // The remainder is floored at zero: a total of 150 with a deposit of 50 leaves 100, and a
    // deposit of 200 leaves 0 rather than a negative amount.
    note += QStringLiteral("RESTE ESTIME: ") + enDevise(qMax(0.0, total - acompte), devise) + QStringLiteral("\nEstimation (sortie prevue le ")
            + sortie.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("). Montant definitif au check-out (+ consommations).");
    MontantsParDevise m;
    m.ajouter(devise, total);
    _recuPaiementMulti(champ(sejour, "chambre_numero"), champ(sejour, "client_nom"), champ(sejour, "client_tel"), {}, m, note,
                       champ(sejour, "iu"), QStringLiteral("BON DE SÉJOUR"));
}

// Packs the optional identity fields into compact JSON, leaving out blank ones and those of the
// other client type. If a number plate was typed and the type then switched to company, the hidden
// plate is not saved.
QString HotelSejoursScreen::infosJson(const QString& clientType, const QMap<QString, QString>& champs)
{
    QJsonObject o{{QStringLiteral("client_type"), clientType}};
    for (const auto& c : champsIdentite) {
        const QString type = QString::fromLatin1(c.type);
        if (!type.isEmpty() && type != clientType) continue;
        const QString v = champs.value(QString::fromLatin1(c.cle)).trimmed();
        if (!v.isEmpty()) o.insert(QString::fromLatin1(c.cle), v);
    }
    // client_type is put in first, so a size of 1 means that no field was filled; an empty string
    // is then returned instead of an object that says nothing more than the type.
    if (o.size() == 1) return {};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Opens the receipt screen with one line per currency; it saves nothing, so callers write their
// cash rows before calling it. The number given identifies the whole receipt and is repeated on
// each line.
void HotelSejoursScreen::_recuPaiementMulti(const QString& chambre, const QString& client, const QString& tel, const QString& mode,
                                            const MontantsParDevise& montants, const QString& note, const QString& numero,
                                            const QString& titre)
{
    const QDateTime maintenant = Horloge::maintenant();
    Recu r;
    r.titulaire = {{QStringLiteral("nom"), client},
                   {QStringLiteral("iu"), numero},
                   {QStringLiteral("categorie"), QStringLiteral("Chambre ") + chambre},
                   {QStringLiteral("telephone"), tel}};
    for (const auto& [devise, montant] : montants.entrees())
        r.lignes << QVariantMap{{QStringLiteral("date_operation"), maintenant.toString(QStringLiteral("yyyy-MM-dd"))},
                                {QStringLiteral("heure_operation"), maintenant.toString(QStringLiteral("HH:mm"))},
                                {QStringLiteral("montant"), montant},
                                {QStringLiteral("devise"), devise},
                                {QStringLiteral("nom_user"), QString()},
                                {QStringLiteral("iu"), numero}};
    r.numero = numero;
    r.titre = titre;
    r.modePaiement = mode;
    r.note = note;
    // Recorded before the navigator is looked up, so the last receipt is known even when no screen
    // could be opened.
    _dernierRecu = r;
    QVariantList lignes;
    for (const auto& l : std::as_const(r.lignes)) lignes << l;
    QVariantMap arguments{{QStringLiteral("abonne"), r.titulaire},
                          {QStringLiteral("lignes"), lignes},
                          {QStringLiteral("numeroOperation"), r.numero},
                          {QStringLiteral("titre"), r.titre},
                          {QStringLiteral("note"), r.note}};
    // Passed on only when there is one: for a stay voucher the argument is absent, not empty.
    if (!mode.isEmpty()) arguments.insert(QStringLiteral("modePaiement"), mode);
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ImprimerPrestationAbonne"), arguments));
}

// Runs in three stages: prepare the defaults, from a reservation if one is given; let the clerk
// fill the form; then check the room again and write the stay and any payment. An empty
// reservation means a walk-in. Waits separate the stages, and the screen may close during each of
// them.
QCoro::Task<> HotelSejoursScreen::_checkin(QVariantMap reservation)
{
    QPointer<HotelSejoursScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // The form needs at least one room and one tariff, since the code below indexes both lists and
    // uses their first row as the fallback.
    if (_chambres.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Créez d'abord au moins une chambre."), BarreMessage::neutre(), 4000);
        co_return;
    }
    if (_tarifs.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Créez d'abord au moins un tarif (Configuration)."), BarreMessage::neutre(), 4000);
        co_return;
    }
    // A reservation selects its own room, whatever its status; a walk-in gets the first room not
    // under maintenance. When the search finds nothing, the first row is preselected, and the
    // clerk can still change it.
    int iChambre = -1;
    if (!reservation.isEmpty()) {
        for (int i = 0; i < _chambres.size() && iChambre < 0; ++i)
            if (champ(_chambres.at(i), "numero") == champ(reservation, "chambre_numero")) iChambre = i;
    } else {
        for (int i = 0; i < _chambres.size() && iChambre < 0; ++i)
            if (champ(_chambres.at(i), "statut") != QLatin1String("maintenance")) iChambre = i;
    }
    iChambre = qMax(0, iChambre);
    int iTarif = 0;
    // Without a tariff key on the reservation the first tariff stays selected. The emptiness test
    // matters, as otherwise a tariff with an empty key would match a walk-in.
    for (int i = 0; i < _tarifs.size(); ++i)
        if (!champ(reservation, "tarif_iu").isEmpty() && champ(_tarifs.at(i), "iu") == champ(reservation, "tarif_iu")) iTarif = i;
    const QString reservationIu = champ(reservation, "iu");
    const double acompte = reel(reservation.value(QStringLiteral("acompte")));
    int quantite0 = 1;
    Lignes connus;
    try {
        connus = co_await service.clientsConnus();
        if (!moi) co_return;
        const auto d0 = hotel::lireInstant(reservation.value(QStringLiteral("date_debut")));
        const auto d1 = hotel::lireInstant(reservation.value(QStringLiteral("date_fin")));
        if (d0 && d1 && *d1 > *d0) {
            // Called with a price of 1 because only the number of units is read. A reservation
            // counted as 3 units opens the counter at 3; a count that rounds to 0, or dates
            // missing or out of order, leave it at 1.
            const QVariantMap est = co_await service.estimerSejour(*d0, *d1, texteOu(reservation.value(QStringLiteral("mode_tarif")),
                                                                                       QStringLiteral("nuitee")), 1);
            const int n = int(std::round(reel(est.value(QStringLiteral("unites")))));
            if (n > 0) quantite0 = n;
        }
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le check-in n'a pas pu commencer."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;

    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Check-in (arrivée)"), QStringLiteral("formulaireCheckin"),
                                         QStringLiteral("confirmerCheckin"));
    // The fields scroll within the sheet, which keeps its button in view.
    auto* defil = new QScrollArea(f->panneau());
    defil->setObjectName(QStringLiteral("defilCheckin"));
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* p = new QWidget(defil);
    p->setObjectName(QStringLiteral("champsCheckin"));
    auto* lc = new QVBoxLayout(p);
    lc->setContentsMargins(0, 0, 8, 0);
    lc->setSpacing(6);
    defil->setWidget(p);
    f->champs()->addWidget(defil);
    QStringList libChambres, libTarifs;
    // One entry per room, in the order of _chambres, with none left out: the selected row number
    // is later used as the index into that list. The tariff entries follow the same rule with
    // _tarifs. Filtering or sorting the labels alone would save the wrong room or price.
    for (const auto& c : std::as_const(_chambres))
        libChambres << champ(c, "numero") + QStringLiteral(" · ") + champ(c, "type") + QStringLiteral(" · ") + champ(c, "statut");
    for (const auto& t : std::as_const(_tarifs))
        libTarifs << champ(t, "libelle") + QStringLiteral(" · ") + champ(t, "mode") + QStringLiteral(" · ")
                         + enDevise(reel(t.value(QStringLiteral("prix"))), champ(t, "devise"));
    QComboBox* chambre = f->choix(QStringLiteral("Chambre"), QStringLiteral("chambreCheckin"), libChambres, libChambres.value(iChambre), p);
    QComboBox* tarif = f->choix(QStringLiteral("Tarif appliqué"), QStringLiteral("tarifCheckin"), libTarifs, libTarifs.value(iTarif), p);
    QComboBox* type = f->choix(QStringLiteral("Type de client"), QStringLiteral("typeClientCheckin"),
                               {QStringLiteral("Particulier"), QStringLiteral("Société")}, QStringLiteral("Particulier"), p);
    QLineEdit* nom = f->ligne(QStringLiteral("Nom du client *"), QStringLiteral("nomClientCheckin"), champ(reservation, "client_nom"), p);
    QLineEdit* tel = f->ligne(QStringLiteral("Téléphone"), QStringLiteral("telClientCheckin"), champ(reservation, "client_tel"), p);
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* blocSociete = new QWidget(p);
    auto* ls = new QVBoxLayout(blocSociete);
    ls->setContentsMargins(0, 0, 0, 0);
    QLineEdit* societe = f->ligne(QStringLiteral("Société (à facturer)"), QStringLiteral("societeCheckin"), {}, blocSociete);
    lc->addWidget(blocSociete);
    // Known clients: picking one fills the name, the telephone and, for a company, the company.
    new HotelClientAutocomplete(nom, connus, [=](const QVariantMap& c) {
        nom->setText(champ(c, "nom"));
        if (!champ(c, "tel").isEmpty()) tel->setText(champ(c, "tel"));
        if (champ(c, "client_type") == QLatin1String("societe")) {
            type->setCurrentIndex(1);
            if (!champ(c, "societe").isEmpty()) societe->setText(champ(c, "societe"));
        }
    });
    // E-mail and address for both, then the folding identity section of the client type.
    QMap<QString, QLineEdit*> identite;
    QMap<QString, QWidget*> blocsIdentite;
    auto* pli = new QToolButton(p);
    pli->setObjectName(QStringLiteral("identiteCheckin"));
    pli->setCheckable(true);
    pli->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pli->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pli->setStyleSheet(QStringLiteral("text-align:left;padding:6px;"));
    auto* section = new QWidget(p);
    auto* lsec = new QVBoxLayout(section);
    lsec->setContentsMargins(0, 0, 0, 0);
    for (const auto& c : champsIdentite) {
        const QString cle = QString::fromLatin1(c.cle);
        const bool commun = QString::fromLatin1(c.type).isEmpty();
        // The parent differs with the kind of field: common ones sit directly in the form and stay
        // visible, the others go inside the folding section and disappear with it.
        QWidget* hote = new QWidget(commun ? p : section);
        auto* lh = new QVBoxLayout(hote);
        lh->setContentsMargins(0, 0, 0, 0);
        if (cle == QLatin1String("rep_nom")) lh->addWidget(ligneTexte(hote, QStringLiteral("titreRepresentant"), QStringLiteral("Représentant"),
                                                                    QStringLiteral("font-weight:bold;")));
        identite.insert(cle, f->ligne(QString::fromUtf8(c.libelle), QStringLiteral("identite_") + cle, {}, hote));
        blocsIdentite.insert(cle, hote);
        if (commun) lc->addWidget(hote);
        else lsec->addWidget(hote);
        // This is the one place where the fold button enters the layout, just under the last
        // common field and above the section it opens.
        if (commun && cle == QLatin1String("adresse")) lc->addWidget(pli);
    }
    lc->addWidget(section);
    section->setVisible(false);

    // Shared through a pointer because the lambdas capture by copy: the two counter buttons, the
    // refresh and the saving code must see the same number.
    auto quantite = std::make_shared<int>(quantite0);
    const hotel::CompteurQuantite compteur = hotel::compteurQuantite(p, lc, QStringLiteral("quantiteCheckin"));
    auto* sortie = ligneTexte(p, QStringLiteral("sortieCheckin"), {});
    lc->addWidget(sortie);
    auto* dispo = ligneTexte(p, QStringLiteral("disponibiliteCheckin"), {});
    lc->addWidget(dispo);
    auto* recap = ligneTexte(p, QStringLiteral("recapCheckin"), {});
    recap->setTextFormat(Qt::RichText);
    lc->addWidget(recap);
    QComboBox* timing = f->choix(QStringLiteral("Paiement"), QStringLiteral("timingCheckin"),
                                 {QStringLiteral("À la sortie"), QStringLiteral("À l'arrivée")}, QStringLiteral("À la sortie"), p);
    auto* blocMode = new QWidget(p);
    auto* lm = new QVBoxLayout(blocMode);
    lm->setContentsMargins(0, 0, 0, 0);
    QComboBox* mode = f->choix(QStringLiteral("Mode de paiement"), QStringLiteral("modeCheckin"), _modes, modeParDefaut(_modes), blocMode);
    lc->addWidget(blocMode);
    f->enregistrer()->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;padding:10px;border-radius:6px;}"
                                                   "QPushButton:disabled{background:#BDBDBD;}"));

    // Reads the combo box at each call, so the refresh and the final save get their tariff by the
    // same path. An index outside the list, such as -1 for no selection, yields the first tariff.
    const auto tarifChoisi = [this, tarif] { return _tarifs.value(tarif->currentIndex(), _tarifs.value(0)); };
    const auto modeTarif = [tarifChoisi] { return texteOu(tarifChoisi().value(QStringLiteral("mode")), QStringLiteral("nuitee")); };
    const auto clientType = [type] { return type->currentIndex() == 1 ? QStringLiteral("societe") : QStringLiteral("particulier"); };
    // Recomputes the whole form from the current state of its widgets: visible fields, counter,
    // planned exit, availability, button and totals. Each change goes through here, so a new input
    // that affects one of these needs to be connected to it as well.
    const auto rafraichir = [=, this] {
        const QString m = modeTarif();
        const QVariantMap t = tarifChoisi();
        const double prix = reel(t.value(QStringLiteral("prix")));
        const QString devise = texteOu(t.value(QStringLiteral("devise")), QStringLiteral("FC"));
        const bool societeChoisie = clientType() == QLatin1String("societe");
        blocSociete->setVisible(societeChoisie);
        for (const auto& c : champsIdentite) {
            const QString ty = QString::fromLatin1(c.type);
            blocsIdentite.value(QString::fromLatin1(c.cle))->setVisible(ty.isEmpty() || ty == clientType());
        }
        pli->setText((pli->isChecked() ? QStringLiteral("▾ ") : QStringLiteral("▸ "))
                     + (societeChoisie ? QStringLiteral("Détails société & représentant (facultatif)")
                                       : QStringLiteral("Identité complète du client (facultatif)"))
                     + QStringLiteral("\nRenseignements exigés par certains services selon le pays"));
        compteur.afficher(m, *quantite);
        // A stay starts now, so the period moves while the form is open and is recomputed at each
        // refresh.
        const QDateTime debut = Horloge::maintenant();
        const QDateTime fin = hotel::finDepuisQuantite(debut, m, *quantite);
        sortie->setText(QStringLiteral("Sortie prévue : ")
                        + fin.toString(m == QLatin1String("heure") ? QStringLiteral("dd/MM/yyyy HH:mm") : QStringLiteral("dd/MM/yyyy")));
        // The reservation being honoured is excluded by its key; without that, its own booking
        // would mark the room as taken and disable the button.
        const QString c = _collision(champ(_chambres.value(chambre->currentIndex()), "numero"), debut, fin, reservationIu);
        hotel::afficherDisponibilite(dispo, c);
        const bool arrivee = timing->currentIndex() == 1;
        // A conflict disables saving and its label explains why; it comes before the payment
        // wording, which matters only when the room is free.
        f->enregistrer()->setEnabled(c.isEmpty());
        f->enregistrer()->setText(!c.isEmpty() ? QStringLiteral("Chambre déjà occupée")
                                  : arrivee     ? QStringLiteral("Check-in + encaisser")
                                                : QStringLiteral("Enregistrer le check-in"));
        blocMode->setVisible(arrivee);
        QString r;
        // No recap is shown for a tariff at zero. Otherwise 3 units at 50 show a total of 150, and
        // with a deposit of 60 a remainder of 90.
        if (prix > 0) {
            const double total = *quantite * prix;
            r = QStringLiteral("<b>Total à payer : ") + enDevise(total, devise) + QStringLiteral("</b>");
            if (acompte > 0)
                r += QStringLiteral("<br>Acompte versé : ") + enDevise(acompte, devise) + QStringLiteral("<br><b>Reste à payer : ")
                     + enDevise(qMax(0.0, total - acompte), devise) + QStringLiteral("</b>");
        }
        recap->setText(r);
        recap->setVisible(prix > 0);
        // Fields have just been shown or hidden, so the layout is settled first; sizeHint on the
        // next line would otherwise be based on the previous state.
        p->layout()->activate();
        // The area grows with its content up to 90% of the window height less 170, that limit
        // being at least 160. In a window 800 high the limit is 550: content of 400 gets 400 and
        // content of 700 gets 550 and scrolls. In a window 300 high the limit would be 100, so 160
        // is used.
        defil->setMinimumHeight(qMin(p->sizeHint().height(), qMax(160, window()->height() * 9 / 10 - 170)));
        f->panneau()->layout()->activate();
        f->setFraction(0);
    };
    // The form is given as the context object, so these connections end with it and the refresh
    // cannot run on destroyed fields.
    for (QComboBox* cb : {chambre, tarif, type, timing}) connect(cb, &QComboBox::currentIndexChanged, f, rafraichir);
    connect(pli, &QToolButton::toggled, f, [=] {
        section->setVisible(pli->isChecked());
        rafraichir();
    });
    // The quantity stops at 1, because a stay of zero units would end at the moment it starts.
    connect(compteur.moins, &QToolButton::clicked, f, [=] {
        *quantite = qMax(1, *quantite - 1);
        rafraichir();
    });
    connect(compteur.plus, &QToolButton::clicked, f, [=] {
        ++*quantite;
        rafraichir();
    });
    // A name made of spaces does not pass. Availability is not tested here: the disabled button
    // takes care of it in the form, and the service before the write.
    f->valide = [nom, chambre] { return !nom->text().trimmed().isEmpty() && chambre->currentIndex() >= 0; };
    // Must run once before the form is shown, as labels, button text and block visibility are set
    // nowhere else.
    rafraichir();
    nom->setFocus();
    _flottant->hide();
    const bool confirme = co_await f->executer();
    // Goes back to what the current tab requires rather than simply showing the button, since it
    // has no place on the closed tab.
    if (moi) _flottant->setVisible(!_clotures);
    if (!confirme || !moi) co_return;

    // Saving: from now, after the service checks the room again on fresh rows.
    const QVariantMap ch = _chambres.value(chambre->currentIndex());
    if (ch.isEmpty()) co_return;
    const QVariantMap t = tarifChoisi();
    const QString m = modeTarif();
    const double prix = reel(t.value(QStringLiteral("prix")));
    const QString devise = texteOu(t.value(QStringLiteral("devise")), QStringLiteral("FC"));
    const QString numero = champ(ch, "numero");
    const QString client = nom->text().trimmed(), telephone = tel->text().trimmed();
    const QString modePaiement = mode->currentText();
    const bool arrivee = timing->currentIndex() == 1;
    // Taken again after the form closes: it may have stayed open for a while, and the stay has to
    // start at the actual check-in, with its planned exit shifted by as much.
    const QDateTime debut = Horloge::maintenant();
    const QDateTime fin = hotel::finDepuisQuantite(debut, m, *quantite);
    QMap<QString, QString> textes;
    for (auto it = identite.cbegin(); it != identite.cend(); ++it) textes.insert(it.key(), it.value()->text());
    const double total = prix * *quantite;
    // What is still to be collected for the base stay. With a total of 150 and a deposit of 50 it
    // is 100; with a deposit of 200 it is 0, and no payment row is written.
    const double aEncaisser = qMax(0.0, total - acompte);
    // The amount recorded as paid, deposit included. With a total of 150 and a deposit of 50,
    // paying on arrival records 150 and paying at departure records 50. A deposit of 200 stays
    // recorded as 200, as the larger sum was really received.
    const double paye = arrivee && total > acompte ? total : acompte;
    const QVariantMap record{{QStringLiteral("id_chambre"), ch.value(QStringLiteral("id"), 0)},
                             {QStringLiteral("chambre_numero"), numero},
                             {QStringLiteral("client_type"), clientType()},
                             {QStringLiteral("client_nom"), client},
                             {QStringLiteral("client_tel"), telephone},
                             {QStringLiteral("societe"), societe->text().trimmed()},
                             {QStringLiteral("date_entree"), isoLocal(debut)},
                             {QStringLiteral("date_sortie_prevue"), isoLocal(fin)},
                             {QStringLiteral("mode_tarif"), t.value(QStringLiteral("mode"))},
                             {QStringLiteral("prix_unitaire"), prix},
                             {QStringLiteral("devise"), t.value(QStringLiteral("devise"))},
                             {QStringLiteral("infos_json"), infosJson(clientType(), textes)},
                             {QStringLiteral("acompte"), acompte},
                             {QStringLiteral("montant_paye"), paye},
                             {QStringLiteral("paiement_timing"), arrivee ? QStringLiteral("checkin") : QStringLiteral("checkout")}};
    try {
        // The form judged the room on lists loaded earlier, and another desk may have taken it
        // since. This asks the service again, excluding the reservation being honoured, and stops
        // before anything is written.
        const QString c = co_await service.conflitChambre(numero, debut, fin, reservationIu);
        if (!c.isEmpty()) {
            if (moi)
                BarreMessage::afficher(this, QStringLiteral("Chambre déjà occupée/réservée (") + c
                                                 + QStringLiteral("). Libérez-la (Admin : annuler la réservation ou l'occupation) d'abord."),
                                       BarreMessage::rouge(), 6000);
            co_return;
        }
        const QString sejourIu = co_await service.checkinSejour(record, champ(ch, "iu"), reservationIu);
        // The stay is written first because the payment row carries its key. These writes do not
        // depend on the screen: if it closes meanwhile, the payment is still recorded and just the
        // receipt is not opened.
        if (arrivee && aEncaisser > 0) {
            const QString cle = co_await service.enregistrerLigne(
                service.recuPaiementSejour(numero, client, telephone, devise, modePaiement, aEncaisser, sejourIu));
            QStringList note{QStringLiteral("Paiement a l'arrivee (base sejour)."), QStringLiteral("Total base: ") + enDevise(total, devise)};
            if (acompte > 0) note << QStringLiteral("Acompte deja verse: ") + enDevise(acompte, devise);
            note << QStringLiteral("Encaisse: ") + enDevise(aEncaisser, devise) << QStringLiteral("Eventuel depassement facture a la sortie.");
            MontantsParDevise montants;
            // The receipt shows what was collected now, not the total; the total and the deposit
            // are in the note. Its number is the key of the payment row, or the key of the stay
            // when that one is empty.
            montants.ajouter(devise, aEncaisser);
            if (moi && ecranToujoursAffiche(this))
                _recuPaiementMulti(numero, client, telephone, modePaiement, montants, note.join(QLatin1Char('\n')),
                                   cle.isEmpty() ? sejourIu : cle);
        }
    } catch (const SqliteErreur& e) {
        // The refusal of the service (the room taken meanwhile) is its own French text; a stay
        // written before a failed payment shows once reloaded.
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le check-in n'a pas été enregistré."));
    } catch (const std::exception& e) {
        // The refusal of the service (the room taken meanwhile) is its own French text; a stay
        // written before a failed payment shows once reloaded.
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
    }
    // Runs after a failure too, because the stay may exist even though its payment failed.
    if (moi) co_await _load();
}

// Takes the discount off the balance in the stay's currency and leaves the others alone. With 100
// USD and 5000 FC due, a discount of 30 USD leaves 70 USD and 5000 FC. The dialog and the final
// write both use this method, so the amount collected is the one displayed.
MontantsParDevise HotelSejoursScreen::resteApresRemise(const MontantsParDevise& reste, const QString& devise, double remise)
{
    if (remise <= 0 || !reste.contient(devise)) return reste;
    // A discount larger than the balance brings it to zero; it does not turn into money owed to
    // the client.
    const double v = qMax(0.0, reste.valeur(devise) - remise);
    MontantsParDevise m;
    // A currency that reaches zero is left out instead of being kept at 0, because the check-out
    // tests estVide to know whether something remains to be paid. With 100 USD due alone, a
    // discount of 100 gives an empty result.
    for (const auto& [d, montant] : reste.entrees()) {
        if (d != devise) m.fixer(d, montant);
        else if (v > 0) m.fixer(d, v);
    }
    return m;
}

QString HotelSejoursScreen::noteRemboursement(const hotel::InfosCheckout& i)
{
    return QStringList{QStringLiteral("Remboursement pour depart anticipe."),
                       QStringLiteral("Duree reelle facturee: ") + HotelService::_fmtQte(i.unitesReel) + QLatin1Char(' ') + i.mode,
                       QStringLiteral("Deja paye: ") + enDevise(i.dejaPaye, i.devise),
                       QStringLiteral("Rembourse: ") + enDevise(i.tropPercu, i.devise)}
        .join(QLatin1Char('\n'));
}

// Text printed under the departure receipt. The discount, the overrun and the refund appear only
// when they are above zero, and there is one line per currency collected. The refund brings its
// own leading line break, as the collected lines are joined without one at the end.
QString HotelSejoursScreen::noteSolde(const hotel::InfosCheckout& i, double remise, const MontantsParDevise& encaisse)
{
    QString n = QStringLiteral("Solde au depart.\nDuree reelle: ") + HotelService::_fmtQte(i.unitesReel) + QLatin1Char(' ') + i.mode;
    if (i.depassement > 0) n += QStringLiteral(" (dont depassement +") + HotelService::_fmtQte(i.depassement) + QLatin1Char(')');
    n += QLatin1Char('\n');
    if (remise > 0) n += QStringLiteral("Remise accordee: ") + enDevise(remise, i.devise) + QLatin1Char('\n');
    QStringList lignes;
    for (const auto& [d, montant] : encaisse.entrees()) lignes << QStringLiteral("Encaisse: ") + enDevise(montant, d);
    n += lignes.join(QLatin1Char('\n'));
    if (i.tropPercu > 0) n += QStringLiteral("\nTrop-percu rembourse: ") + enDevise(i.tropPercu, i.devise);
    return n;
}

// Shows the bill, lets the clerk choose how to close it, then writes the cash rows and the closing
// in one service call. The figures are requested once at the start, and the dialog, the rows, the
// units billed and the receipts are all derived from them, so what was shown is what is recorded
// even if time passes.
QCoro::Task<> HotelSejoursScreen::_checkout(QVariantMap sejour)
{
    QPointer<HotelSejoursScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    hotel::InfosCheckout info;
    try {
        info = co_await service.checkoutInfo(sejour);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le check-out n'a pas pu commencer."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    const QString dev = info.devise;
    const QString mode = info.mode;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueCheckout"));
    d->setWindowTitle(QStringLiteral("Check-out"));
    d->setMinimumWidth(420);
    auto* l = new QVBoxLayout(d);
    l->addWidget(ligneTexte(d, QStringLiteral("titreCheckout"), champ(sejour, "client_nom") + QStringLiteral(" · Ch. ") + champ(sejour, "chambre_numero"),
                            QStringLiteral("font-weight:bold;")));
    const auto unites = [&](double u) { return HotelService::_fmtQte(u) + QLatin1Char(' ') + mode; };
    l->addWidget(ligneTexte(d, QStringLiteral("dureeReservee"), QStringLiteral("Durée réservée : ") + unites(info.unitesPrevu)));
    l->addWidget(ligneTexte(d, QStringLiteral("dureeEcoulee"), QStringLiteral("Durée écoulée : ") + unites(info.unitesReel)));
    l->addWidget(ligneTexte(d, QStringLiteral("dureeFacturee"), QStringLiteral("Durée facturée : ") + unites(info.unitesFacturees),
                            QStringLiteral("font-weight:bold;")));
    if (info.depassement > 0)
        l->addWidget(ligneTexte(d, QStringLiteral("depassementCheckout"),
                                QStringLiteral("⚠ Dépassement : +") + unites(info.depassement) + QStringLiteral("  (+") + enDevise(info.supplement, dev)
                                    + QLatin1Char(')'),
                                QStringLiteral("font-weight:bold;color:#C62828;")));
    l->addWidget(separateur(d));
    l->addWidget(ligneMontant(d, QStringLiteral("ligneChambre"), QStringLiteral("Chambre"), enDevise(info.montantChambre, dev)));
    for (const auto& [dc, montant] : info.consoParDevise.entrees())
        l->addWidget(ligneMontant(d, QStringLiteral("ligneConso"), QStringLiteral("Consommations (") + dc + QLatin1Char(')'), enDevise(montant, dc)));
    if (info.dejaPaye > 0)
        l->addWidget(ligneMontant(d, QStringLiteral("ligneDejaPaye"), QStringLiteral("Déjà payé (") + dev + QLatin1Char(')'),
                                  QStringLiteral("- ") + enDevise(info.dejaPaye, dev)));
    // Shared between the field's handler, the redraw and the code that follows the dialog, since
    // the lambdas capture by copy.
    auto remise = std::make_shared<double>(0);
    QLineEdit* champRemise = nullptr;
    // With nothing left to pay there is nothing to discount, so the field is not created and
    // champRemise stays null.
    if (!info.resteParDevise.estVide()) {
        l->addWidget(ligneTexte(d, QStringLiteral("libelleRemise"), QStringLiteral("Remise accordée (") + dev + QLatin1Char(')')));
        champRemise = new QLineEdit(d);
        champRemise->setObjectName(QStringLiteral("remiseCheckout"));
        champRemise->setAccessibleName(QStringLiteral("Remise accordée (") + dev + QLatin1Char(')'));
        champRemise->setPlaceholderText(QStringLiteral("0 si aucune"));
        champRemise->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        l->addWidget(champRemise);
    }
    // A discount that does not read as an amount in the stay's cents: its reason shows under the
    // field and the stay cannot be closed until it is corrected.
    auto* erreurRemise = ligneTexte(d, QStringLiteral("erreurRemiseCheckout"), {}, QStringLiteral("color:#C62828;"));
    erreurRemise->setWordWrap(true);
    erreurRemise->hide();
    l->addWidget(erreurRemise);
    // The lines and buttons that follow the discount.
    auto* variable = new QWidget(d);
    auto* lv = new QVBoxLayout(variable);
    lv->setContentsMargins(0, 0, 0, 0);
    l->addWidget(variable);
    auto* blocMode = new QWidget(d);
    auto* lm = new QVBoxLayout(blocMode);
    lm->setContentsMargins(0, 0, 0, 0);
    lm->addWidget(ligneTexte(blocMode, QStringLiteral("libelleMode"), QStringLiteral("Mode de paiement")));
    auto* modeChoix = new QComboBox(blocMode);
    modeChoix->setObjectName(QStringLiteral("modeCheckout"));
    modeChoix->setAccessibleName(QStringLiteral("Mode de paiement"));
    modeChoix->addItems(_modes);
    modeChoix->setCurrentText(modeParDefaut(_modes));
    lm->addWidget(modeChoix);
    l->addWidget(blocMode);
    auto* rangee = new QWidget(d);
    auto* lb = new QHBoxLayout(rangee);
    lb->setContentsMargins(0, 8, 0, 0);
    l->addWidget(rangee);
    // Empty means that the dialog was closed without a decision, by its button or otherwise, and
    // the stay then remains open. It lives outside the dialog and so can still be read once the
    // dialog is gone.
    auto reponse = std::make_shared<QString>();
    const bool admin = estAdmin();
    // Redraws the lines and buttons that depend on the discount. A discount that covers the
    // balance moves the dialog from collecting to a simple release, with other buttons and no
    // payment mode.
    const auto redessiner = [=] {
        // Both layouts are emptied first; otherwise each character typed in the discount field
        // would add another set of lines and buttons.
        for (QLayout* lay : {static_cast<QLayout*>(lv), static_cast<QLayout*>(lb)})
            viderDisposition(lay);
        const MontantsParDevise reste = resteApresRemise(info.resteParDevise, dev, *remise);
        if (*remise > 0)
            lv->addWidget(ligneMontant(variable, QStringLiteral("ligneRemise"), QStringLiteral("Remise"), QStringLiteral("- ") + enDevise(*remise, dev),
                                       QStringLiteral("color:#2E7D32;")));
        lv->addWidget(separateur(variable));
        // Three outcomes: a refund due with nothing to pay, nothing due either way, or a balance
        // with one line per currency. The currency is named in the label only when several remain.
        if (reste.estVide() && info.tropPercu > 0)
            lv->addWidget(ligneMontant(variable, QStringLiteral("ligneIssue"), QStringLiteral("TROP-PERÇU (départ anticipé)"),
                                       enDevise(info.tropPercu, dev), QStringLiteral("font-weight:bold;color:#EF6C00;")));
        else if (reste.estVide())
            lv->addWidget(ligneMontant(variable, QStringLiteral("ligneIssue"), QStringLiteral("RESTE À PAYER"), QStringLiteral("0.00 ") + dev,
                                       QStringLiteral("font-weight:bold;color:#2E7D32;")));
        else
            for (const auto& [dr, montant] : reste.entrees())
                lv->addWidget(ligneMontant(variable, QStringLiteral("ligneIssue"),
                                           reste.taille() == 1 ? QStringLiteral("RESTE À PAYER") : QStringLiteral("Reste à payer (") + dr + QLatin1Char(')'),
                                           enDevise(montant, dr), QStringLiteral("font-weight:bold;color:#C62828;")));
        // A balance and an overpayment can exist together in different currencies. A guest
        // overpaid by 50 USD with 20000 FC of consumptions still due sees both lines, as one does
        // not offset the other.
        if (info.tropPercu > 0 && !reste.estVide())
            lv->addWidget(ligneMontant(variable, QStringLiteral("ligneTropPercu"), QStringLiteral("Trop-perçu à rembourser (") + dev + QLatin1Char(')'),
                                       enDevise(info.tropPercu, dev), QStringLiteral("color:#EF6C00;")));
        blocMode->setVisible(!reste.estVide());
        // The value given is the decision stored in reponse; an empty one makes a plain close
        // button that rejects the dialog. The words used are compared again after the dialog, so
        // both places have to agree.
        const auto bouton = [&](const QString& texte, const QString& nom, const QString& valeur, const QString& style = {}) {
            auto* b = new QPushButton(texte, rangee);
            b->setObjectName(nom);
            if (!style.isEmpty()) b->setStyleSheet(style);
            QObject::connect(b, &QPushButton::clicked, d, [d, reponse, valeur, erreurRemise] {
                // While a discount error is displayed, the deciding buttons do nothing and the
                // close button still works. isHidden reflects the explicit hide and show of the
                // label, whether or not its parents are on screen.
                if (!valeur.isEmpty() && !erreurRemise->isHidden()) return;
                *reponse = valeur;
                if (valeur.isEmpty()) d->reject();
                else d->accept();
            });
            lb->addWidget(b);
        };
        const QString orange = QStringLiteral("color:#EF6C00;font-weight:bold;");
        lb->addStretch(1);
        bouton(QStringLiteral("Fermer"), QStringLiteral("fermerCheckout"), {});
        if (!reste.estVide()) {
            // Letting a guest go with a balance unpaid is offered to the administrator alone;
            // other users can collect or close the dialog.
            if (admin) bouton(QStringLiteral("Libérer sans encaisser"), QStringLiteral("libererCheckout"), QStringLiteral("liberer"), orange);
            // The doubled ampersand displays a single one; on its own, Qt would take it as the
            // mark of a keyboard shortcut.
            bouton(QStringLiteral("Encaisser && libérer"), QStringLiteral("encaisserCheckout"), QStringLiteral("encaisser"),
                   QStringLiteral("font-weight:bold;"));
        } else if (info.tropPercu > 0) {
            bouton(QStringLiteral("Ne rien rembourser"), QStringLiteral("libererCheckout"), QStringLiteral("liberer"));
            bouton(QStringLiteral("Rembourser && libérer"), QStringLiteral("rembourserCheckout"), QStringLiteral("rembourser"), orange);
        } else {
            bouton(QStringLiteral("Libérer"), QStringLiteral("libererCheckout"), QStringLiteral("liberer"), QStringLiteral("font-weight:bold;"));
        }
    };
    if (champRemise)
        connect(champRemise, &QLineEdit::textChanged, d, [=](const QString& texte) {
            // An emptied field counts as a discount of zero, not as an error. For other text the
            // reason goes under the field, and the error label set here is what holds the buttons
            // back.
            const nombres::Saisie s = nombres::lireSaisieMontant(texte, dev, {.videVautZero = true});
            *remise = s.valeur;
            erreurRemise->setText(s.erreur);
            erreurRemise->setVisible(!s);
            redessiner();
        });
    // Draws the first state, with a discount of zero; later calls come from the discount field.
    redessiner();
    // The dialog is a child of the screen and is destroyed with it. The guard tells whether
    // modeChoix may still be read after the wait; if not, the default mode stands in.
    QPointer<QDialog> garde(d);
    co_await executerDialogue(d);
    const QString choix = *reponse;
    const QString modePaiement = garde ? modeChoix->currentText() : modeParDefaut(_modes);
    if (garde) garde->deleteLater();
    // Leaving here writes nothing: the stay stays open and can be checked out later.
    if (!moi || choix.isEmpty()) co_return;

    // The money rows are drawn once with their keys, then written with the closing of the stay:
    // a retry after a failure sends the same keys again.
    const double r = *remise;
    // Computed anew from the same figures and the same method as the dialog, which makes the rows
    // below match the amounts displayed.
    const MontantsParDevise reste = resteApresRemise(info.resteParDevise, dev, r);
    const QString client = champ(sejour, "client_nom"), tel = champ(sejour, "client_tel"), numero = champ(sejour, "chambre_numero");
    QList<LigneCaisseHotel> lignes;
    // Both conditions are needed, so that no payment is written when the balance is empty.
    const bool encaisser = choix == QLatin1String("encaisser") && !reste.estVide();
    // The refund is written when it was asked for, and also when collecting a balance in another
    // currency. Collecting 20000 FC from a guest overpaid by 50 USD thus gives two rows, one in
    // and one out; choosing to release gives none.
    const bool rembourser = info.tropPercu > 0 && (choix == QLatin1String("rembourser") || encaisser);
    if (encaisser)
        for (const auto& [dr, montant] : reste.entrees())
            lignes << service.recuPaiementSejour(numero, client, tel, dr, modePaiement, montant, champ(sejour, "iu"));
    if (rembourser) lignes << service.remboursement(client, dev, info.tropPercu, numero);
    // Looked up before the loop, while the screen is known to exist, so that retries use the same
    // room key.
    const QString chambreIu = chambreIuDe(sejour);
    // Three ways out: the write succeeds, the user gives up after an error, or the screen is
    // closed. Trying again repeats the same call with the same discount, units and rows.
    for (;;) {
        // The error is carried out of the handlers as text, because C++ does not allow co_await
        // inside a catch block and the question below has to wait for an answer.
        QString erreur;
        try {
            // The units billed are those the dialog showed.
            co_await service.checkoutSejour(sejour, chambreIu, r, info.unitesFacturees, lignes);
        } catch (const SqliteErreur& e) {
            erreur = messageEchecBase(e, QStringLiteral("Le check-out n'a pas été enregistré."));
        } catch (const std::exception& e) {
            erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
        }
        // Tested after the write on purpose: if the screen closed in the meantime, the result
        // stands and there is simply nobody left to tell.
        if (!moi) co_return;
        if (erreur.isEmpty()) break;
        const QString titre = QStringLiteral("Check-out");
        const QString texte = erreur;
        const QString non = QStringLiteral("Fermer"), oui = QStringLiteral("Réessayer");
        const bool encore = co_await hotel::confirmerHotel(this, titre, texte, non, oui);
        if (!moi) co_return;
        if (!encore) {
            // Reloads even though the user gave up, so the list shows the state of the database
            // after the failed attempt.
            co_await _load();
            co_return;
        }
    }
    if (ecranToujoursAffiche(this)) {
        // A refund alone gets its own receipt, in cash and numbered with the key of the stay. When
        // a balance was collected too, the next branch prints a single receipt and noteSolde
        // mentions the refund.
        if (choix == QLatin1String("rembourser") && rembourser) {
            BarreMessage::afficher(this, QStringLiteral("Remboursé ") + enDevise(info.tropPercu, dev) + QStringLiteral(" (sortie caisse) · chambre libérée."),
                                   BarreMessage::orange(), 4000);
            MontantsParDevise m;
            m.ajouter(dev, info.tropPercu);
            _recuPaiementMulti(numero, client, tel, QStringLiteral("Cash"), m, noteRemboursement(info), champ(sejour, "iu"), QStringLiteral("REÇU DE REMBOURSEMENT"));
        } else if (encaisser) {
            // The receipt takes the key of a payment row from the sales table, and keeps that of
            // the stay if there is none. With several currencies the last such row gives the
            // number, while the receipt still lists each currency.
            QString cle = champ(sejour, "iu");
            for (const auto& ligne : std::as_const(lignes))
                if (ligne.table == QLatin1String("ventes")) cle = ligne.iu();
            _recuPaiementMulti(numero, client, tel, modePaiement, reste, noteSolde(info, r, reste), cle);
        } else {
            BarreMessage::afficher(this, QStringLiteral("Chambre libérée."), BarreMessage::vert(), 4000);
        }
    }
    // Moves the stay from the current tab to the closed one and refreshes the room data used by
    // the next check-in.
    co_await _load();
}
}
