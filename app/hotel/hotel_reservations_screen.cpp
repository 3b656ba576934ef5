/*
 * Shows the reservations as searchable cards and runs what can be done with them: booking,
 * arrival, cancellation, and the receipt or withdrawal of a deposit. _load() reads reservations,
 * rooms, tariffs, current stays and payment modes into members, and remplir() builds the cards
 * from them, also at each change of the search text. The booking form works on the same members
 * for its choices and its live availability. After a successful write the coroutines call _load()
 * again, so the cards come from rows read anew. Since the screen can be destroyed during a wait,
 * they test a QPointer before touching it again.
 */
#include "hotel/hotel_reservations_screen.h"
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
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::montantFr;

using hotel::reel;
using hotel::texteOu;
using hotel::partieDate;
using hotel::isoLocal;

namespace {
// A deposit taken with a reservation: 0 or more in the currency's cents, none when left empty.
const nombres::ReglesSaisie reglesAcompte{.videVautZero = true};

// The button shows an icon only, so the tooltip text is also given as the accessible name; without
// it a screen reader would have nothing to announce.
QToolButton* boutonCarte(QWidget* parent, const QString& nom, const QString& bulle, const QString& ic, const QColor& c)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setToolTip(bulle);
    b->setAccessibleName(bulle);
    b->setAutoRaise(true);
    b->setIcon(icone(ic, c));
    b->setIconSize(QSize(22, 22));
    return b;
}
}

// The time of day counts only for the mode "heure"; the other modes start at midnight, so their
// periods are compared by whole days. With 15:42:30 chosen, "heure" gives 15:42:00, the seconds
// being dropped, and "nuitee" gives 00:00. A missing time also falls back to midnight.
QDateTime HotelReservationsScreen::_combineDateTime(const QDate& jour, const std::optional<QTime>& heure, const QString& mode)
{
    if (mode == QLatin1String("heure") && heure) return QDateTime(jour, QTime(heure->hour(), heure->minute()));
    return QDateTime(jour, QTime(0, 0));
}

// Compares the period with the reservations and stays held since the last _load(), so it needs no
// wait and can run at each change in the form. An empty text means that the room is free. Rows
// written elsewhere since that load are not seen here, which is why _ajouter() asks the service
// again before saving.
QString HotelReservationsScreen::_collision(const QString& numero, const QDateTime& debut, const QDateTime& fin) const
{
    return hotel::texteConflitCourt(hotel::trouverConflit(_reservations, _sejours, numero, debut, fin));
}

// Builds the three-line note printed on the deposit receipt, both for a new booking and for a
// reprint. The balance is held at 0 or more: a total of 150 with a deposit of 40 leaves 110, and a
// deposit of 200 leaves 0 instead of -50.
QString HotelReservationsScreen::noteEstimation(double total, double unites, const QString& mode, double acompte, const QString& devise)
{
    return QStringLiteral("Sejour estime: ") + montantFr(total) + QLatin1Char(' ') + devise + QStringLiteral(" (")
           + HotelService::_fmtQte(unites) + QStringLiteral(" x ") + mode + QStringLiteral(")\n") + QStringLiteral("Acompte verse: ")
           + montantFr(acompte) + QLatin1Char(' ') + devise + QLatin1Char('\n') + QStringLiteral("RESTE A PAYER: ")
           + montantFr(qMax(0.0, total - acompte)) + QLatin1Char(' ') + devise;
}

// Puts a hotel deposit into the form the subscriber receipt screen takes: one holder and one
// operation line, with the room number placed in the holder's category. It touches no widget and
// no member, so the content can be checked without opening a screen. The reference appears in the
// holder, in the line and as the operation number, and must be the same in all three.
HotelReservationsScreen::RecuAcompte HotelReservationsScreen::recuAcompte(const QString& chambre, const QString& client,
                                                                        const QString& tel, const QString& devise,
                                                                        const QString& note, double acompte,
                                                                        const QString& reference, const QString& modePaiement)
{
    // The clock is read once for both fields; two readings around midnight could pair the old date
    // with the new hour.
    const QDateTime maintenant = Horloge::maintenant();
    RecuAcompte r;
    r.titulaire = {{QStringLiteral("nom"), client},
                   {QStringLiteral("iu"), reference},
                   {QStringLiteral("categorie"), QStringLiteral("Réservation Ch. ") + chambre},
                   {QStringLiteral("telephone"), tel}};
    r.lignes = {{{QStringLiteral("date_operation"), maintenant.toString(QStringLiteral("yyyy-MM-dd"))},
                 {QStringLiteral("heure_operation"), maintenant.toString(QStringLiteral("HH:mm"))},
                 {QStringLiteral("montant"), acompte},
                 {QStringLiteral("devise"), devise},
                 {QStringLiteral("nom_user"), QString()},
                 {QStringLiteral("iu"), reference}}};
    r.reference = reference;
    r.titre = QStringLiteral("REÇU D'ACOMPTE");
    // An empty mode, as a reprint may get when the service returns none, is printed as Cash.
    r.modePaiement = modePaiement.isEmpty() ? QStringLiteral("Cash") : modePaiement;
    r.note = note;
    return r;
}

// Last step shared by _ajouter() and _reimprimerRecu(). The receipt is kept in _dernierRecu before
// the printing screen is created, so it stays available even when no navigator is found and
// nothing is opened.
void HotelReservationsScreen::_ouvrirRecuAcompte(const QString& chambre, const QString& client, const QString& tel,
                                                 const QString& devise, const QString& note, double acompte,
                                                 const QString& reference, const QString& modePaiement)
{
    _dernierRecu = recuAcompte(chambre, client, tel, devise, note, acompte, reference, modePaiement);
    QVariantList lignes;
    // The rows are repacked one by one into a QVariantList because the screen's arguments travel
    // in a QVariantMap, whose values must be variants.
    for (const auto& l : std::as_const(_dernierRecu.lignes)) lignes << l;
    const QVariantMap arguments{{QStringLiteral("abonne"), _dernierRecu.titulaire},
                                {QStringLiteral("lignes"), lignes},
                                {QStringLiteral("numeroOperation"), _dernierRecu.reference},
                                {QStringLiteral("titre"), _dernierRecu.titre},
                                {QStringLiteral("modePaiement"), _dernierRecu.modePaiement},
                                {QStringLiteral("note"), _dernierRecu.note}};
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("ImprimerPrestationAbonne"), arguments));
}

HotelReservationsScreen::HotelReservationsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HotelReservationsScreen"));
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Réservations"), [this] { _load(); });
    auto* contenu = new QWidget(_cadre.pages);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(12, 12, 12, 0);
    _recherche = hotel::champRecherche(contenu, QStringLiteral("rechercheReservations"), QStringLiteral("Rechercher (nom, chambre, tél)"));
    connect(_recherche, &QLineEdit::textChanged, this, [this] { remplir(); });
    l->addWidget(_recherche);
    _aucune = new QLabel(QStringLiteral("Aucune réservation active."), contenu);
    _aucune->setObjectName(QStringLiteral("aucuneReservation"));
    _liste = hotel::colonneCartes(contenu, l, QStringLiteral("listeReservations"), _aucune);
    _cadre.pages->addWidget(contenu);
    auto* flottant = new hotel::BoutonFlottant(QStringLiteral("Réserver"), QStringLiteral("add"), QStringLiteral("ajouterReservation"), this);
    connect(flottant, &QPushButton::clicked, this, [this] { _ajouter(); });
    // Must stay last: the coroutine starts running at once, and it uses the pages, the list and
    // the empty label created above.
    _load();
}

// Name, room and phone are joined with spaces in that order and compared without regard to case,
// so a search can run across two fields: "pont 12" finds Dupont in room 12, but "12 pont" does
// not. A blank search returns the full list.
Lignes HotelReservationsScreen::_reservationsFiltrees() const
{
    const QString q = _recherche->text().trimmed().toLower();
    if (q.isEmpty()) return _reservations;
    Lignes r;
    for (const auto& res : _reservations) {
        const QString texte = res.value(QStringLiteral("client_nom")).toString() + QLatin1Char(' ')
                              + res.value(QStringLiteral("chambre_numero")).toString() + QLatin1Char(' ')
                              + res.value(QStringLiteral("client_tel")).toString();
        if (texte.toLower().contains(q)) r << res;
    }
    return r;
}

// Rebuilds the cards from the members without asking the service, which makes it cheap enough to
// run at each keystroke. Existing cards are removed first, so nothing may keep a pointer to a card
// or to its buttons across a call.
void HotelReservationsScreen::remplir()
{
    hotel::viderCartes(_liste);
    const Lignes lignes = _reservationsFiltrees();
    _aucune->setVisible(lignes.isEmpty());
    QWidget* parent = _liste->parentWidget();
    int i = 0;
    // The actions below capture `r` by value. The row they act on therefore stays the one shown on
    // the card, even after `lignes` is gone and _reservations has been replaced by a later load.
    for (const QVariantMap& r : lignes) {
        const QString client = r.value(QStringLiteral("client_nom")).toString();
        const double acompte = reel(r.value(QStringLiteral("acompte")));
        QString sous = QStringLiteral("Du ") + partieDate(r.value(QStringLiteral("date_debut"))) + QStringLiteral(" au ")
                       + partieDate(r.value(QStringLiteral("date_fin")));
        QList<QToolButton*> actions;
        // The deposit line and its menu exist only for a deposit above 0, so both disappear from
        // the card once a withdrawn deposit is read back as 0.
        if (acompte > 0) {
            sous += QStringLiteral("\nAcompte : ") + montantFr(acompte) + QLatin1Char(' ') + r.value(QStringLiteral("devise")).toString();
            auto* menuBtn = boutonCarte(parent, QStringLiteral("menuAcompte"), QStringLiteral("Acompte"), QStringLiteral("payments"),
                                        QColor(0x2E, 0x7D, 0x32));
            auto* menu = new QMenu(menuBtn);
            QAction* recu = menu->addAction(QStringLiteral("Reçu d'acompte"));
            recu->setObjectName(QStringLiteral("recu"));
            connect(recu, &QAction::triggered, this, [this, r] { _reimprimerRecu(r); });
            // Without the admin role the entry is not created at all, instead of being shown
            // disabled; the receipt stays available to the other roles.
            if (estAdmin()) {
                QAction* annuler = menu->addAction(QStringLiteral("Annuler l'acompte"));
                annuler->setObjectName(QStringLiteral("annuler"));
                connect(annuler, &QAction::triggered, this, [this, r] { _annulerAcompte(r); });
            }
            menuBtn->setMenu(menu);
            // The button has no action of its own, so a plain click must open the menu. The menu
            // is a child of the button and is destroyed with the card.
            menuBtn->setPopupMode(QToolButton::InstantPopup);
            actions << menuBtn;
        }
        auto* arrivee = boutonCarte(parent, QStringLiteral("arriveeReservation"), QStringLiteral("Arrivée (check-in)"),
                                    QStringLiteral("login"), QColor(0x00, 0x83, 0x8F));
        connect(arrivee, &QToolButton::clicked, this, [this, r] { _arrivee(r); });
        auto* annuler = boutonCarte(parent, QStringLiteral("annulerReservation"), QStringLiteral("Annuler"), QStringLiteral("cancel"),
                                    QColor(0xC6, 0x28, 0x28));
        connect(annuler, &QToolButton::clicked, this, [this, r] { _annuler(r); });
        actions << arrivee << annuler;
        // Inserting at a rising index keeps the cards in row order and places them before whatever
        // the layout already holds; appending would put them after it.
        _liste->insertWidget(i++, hotel::carteLigne(parent, QStringLiteral("carteReservation"),
                                                    client + QStringLiteral(" · Ch. ") + r.value(QStringLiteral("chambre_numero")).toString(),
                                                    sous, actions, QStringLiteral("event"), QColor(0xEF, 0x6C, 0x00)));
    }
}

// Several loads can overlap, for instance one started by the constructor and one after a write.
// Members are changed only at the end, and only by the most recent call, so a slow earlier answer
// cannot replace a newer one.
QCoro::Task<> HotelReservationsScreen::_load()
{
    QPointer<HotelReservationsScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // Each call takes the next number and compares it after its waits. If load 1 is still waiting
    // when load 2 starts, _generation becomes 2; load 1 then finds 1 != 2 and leaves without
    // touching the data, the page or _loading, which now belong to load 2.
    const int generation = ++_generation;
    _loading = true;
    _cadre.pages->setCurrentIndex(0);
    Lignes reservations, chambres, tarifs, sejours;
    QStringList modes;
    try {
        reservations = co_await service.getReservations();
        chambres = co_await service.getChambres();
        tarifs = co_await service.getTarifs();
        // A room can be taken by a guest already staying as well as by a booking, so the current
        // stays are read too; _collision() tests both lists.
        sejours = co_await service.getSejours(QStringLiteral("en_cours"));
        // The argument is true only when the preference is exactly "oui"; an absent preference
        // counts as "non".
        modes = co_await PaymentModeService::instance().getPaymentModes(
            prefs().getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non")) == QLatin1String("oui"));
    } catch (const SqliteErreur& e) {
        // The order of the tests matters: `moi` comes first because _generation is a member and
        // `this` may no longer exist. The same guard stands in both handlers and after the reads,
        // as an exception can also arrive after the screen has closed or a newer load has started.
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, messageEchecBase(e, QStringLiteral("Les réservations n'ont pas pu être chargées.")));
        co_return;
    } catch (const std::exception& e) {
        if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
        _loading = false;
        hotel::afficherEchec(_cadre, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || generation != _generation || !ecranToujoursAffiche(this)) co_return;
    _role = prefs().getString(QStringLiteral("role")).value_or(QString());
    // The lists are read into locals and copied here together, once all five reads have succeeded.
    // A failure halfway leaves the former set whole, so the form never combines new rooms with old
    // reservations.
    _reservations = reservations;
    _chambres = chambres;
    _tarifs = tarifs;
    _sejours = sejours;
    // At least one mode is kept, so the payment choice in the booking form is never empty.
    _modes = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
    _loading = false;
    // The cards are rebuilt before page 2 is shown, so the previous ones do not appear for a
    // moment.
    remplir();
    _cadre.pages->setCurrentIndex(2);
}

// The row is taken by value because the coroutine goes on after the clicked card may have been
// rebuilt; a reference into the card's lambda could dangle after the first wait. The other
// coroutines that receive a row do the same.
QCoro::Task<> HotelReservationsScreen::_annuler(QVariantMap reservation)
{
    QPointer<HotelReservationsScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    // The service wants the room's key, which is looked up here by room number in the loaded
    // rooms. It stays empty when no room has that number, and the cancellation is still sent; if
    // several rooms shared a number, the last one would be used.
    QString chambreIu;
    for (const auto& c : std::as_const(_chambres))
        if (c.value(QStringLiteral("numero")).toString() == reservation.value(QStringLiteral("chambre_numero")).toString())
            chambreIu = c.value(QStringLiteral("iu")).toString();
    const QString titre = QStringLiteral("Annuler la réservation");
    const QString texte = QStringLiteral("Annuler la réservation de ") + reservation.value(QStringLiteral("client_nom")).toString()
                          + QStringLiteral(" ?");
    const QString non = QStringLiteral("Non"), action = QStringLiteral("Oui");
    const bool oui = co_await hotel::confirmerHotel(this, titre, texte, non, action);
    // The screen may have been closed while the question was open. In that case nothing is sent,
    // even if the answer was yes.
    if (!oui || !moi) co_return;
    try {
        co_await service.changerStatutReservation(reservation.value(QStringLiteral("iu")).toString(), QStringLiteral("annulee"), chambreIu);
    } catch (const SqliteErreur& e) {
        // A failure is reported only while the screen exists, and the return skips the reload: the
        // cards stay as they were and the user can try again.
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La réservation n'a pas été annulée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}

// Writes nothing itself: the reservation is handed to the stays screen, which takes the arrival
// from there. The list is reloaded when that screen closes, whatever was done in it, because the
// reservation may have changed.
void HotelReservationsScreen::_arrivee(const QVariantMap& reservation)
{
    auto* nav = navigateurDe(this);
    // Tested before the screen is created, as a widget made without a navigator to receive it
    // would have no parent to destroy it.
    if (!nav) return;
    QWidget* sejours = creerEcran(QStringLiteral("HotelSejoursScreen"), {{QStringLiteral("reservation"), reservation}});
    QPointer<HotelReservationsScreen> moi(this);
    // Registered before the push, so the closing cannot be missed. The callback holds a QPointer
    // because this screen may be destroyed before the other one closes.
    apresFermeture(sejours, this, [moi] {
        if (moi) moi->_load();
    });
    nav->push(sejours);
}

// Withdraws only the money: the reservation keeps its room and its period, unlike with _annuler().
// The steps are the same as there, with a confirmation message added before the reload.
QCoro::Task<> HotelReservationsScreen::_annulerAcompte(QVariantMap reservation)
{
    QPointer<HotelReservationsScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const QString titre = QStringLiteral("Annuler l'acompte");
    const QString texte = QStringLiteral("Retirer l'acompte de ") + reservation.value(QStringLiteral("client_nom")).toString()
                          + QStringLiteral(" de la caisse du jour ?\n\nLa réservation est conservée. Cette action est réservée à l'Admin.");
    const QString non = QStringLiteral("Non"), action = QStringLiteral("Oui, annuler");
    const bool oui = co_await hotel::confirmerHotel(this, titre, texte, non, action);
    if (!oui || !moi) co_return;
    try {
        // The deposit is found by the reservation's key, the same key _ajouter() passes when it
        // records the deposit. Changing one side alone would break the link.
        co_await service.annulerAcompteVente(reservation.value(QStringLiteral("iu")).toString());
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("L'acompte n'a pas été annulé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    BarreMessage::afficher(this, QStringLiteral("Acompte retiré de la caisse."), BarreMessage::vert(), 4000);
    // The reservation's deposit is 0 now: the list shows it, and an arrival credits nothing.
    co_await _load();
}

// Rebuilds the receipt from the stored row, then asks the service for the original key and payment
// mode. The estimate uses the price and mode saved with the reservation, so a tariff changed since
// then does not alter the reprinted amounts.
QCoro::Task<> HotelReservationsScreen::_reimprimerRecu(QVariantMap r)
{
    QPointer<HotelReservationsScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    const double acompte = reel(r.value(QStringLiteral("acompte")));
    // Rows with no currency or no tariff mode are read as FC and "nuitee", the same defaults as in
    // the booking form.
    const QString devise = texteOu(r.value(QStringLiteral("devise")), QStringLiteral("FC"));
    const double pu = reel(r.value(QStringLiteral("prix_unitaire")));
    const QString mode = texteOu(r.value(QStringLiteral("mode_tarif")), QStringLiteral("nuitee"));
    const auto debut = hotel::lireInstant(r.value(QStringLiteral("date_debut")));
    const auto fin = hotel::lireInstant(r.value(QStringLiteral("date_fin")));
    QString note;
    // The reprint carries the deposit receipt's own key and payment mode.
    QPair<QString, QString> recu;
    try {
        // Without a price, or with a date that cannot be read, there is nothing to estimate: the
        // note stays empty and the receipt is opened all the same.
        if (pu > 0 && debut && fin) {
            const QVariantMap est = co_await service.estimerSejour(*debut, *fin, mode, pu);
            note = noteEstimation(reel(est.value(QStringLiteral("total"))), reel(est.value(QStringLiteral("unites"))), mode, acompte, devise);
        }
        if (!moi) co_return;
        recu = co_await service.recuAcompte(r.value(QStringLiteral("iu")).toString());
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("Le reçu n'a pas été retrouvé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _ouvrirRecuAcompte(r.value(QStringLiteral("chambre_numero")).toString(), r.value(QStringLiteral("client_nom")).toString(),
                       r.value(QStringLiteral("client_tel")).toString(), devise, note, acompte, recu.first, recu.second);
}

// Runs a booking from start to end: reads the known clients, builds the form, waits for the user,
// then checks, saves and prints. The lambdas below recompute period, conflict and amounts from the
// widgets and from `etat` whenever they are called, so no derived value is stored that could grow
// stale.
QCoro::Task<> HotelReservationsScreen::_ajouter()
{
    QPointer<HotelReservationsScreen> moi(this);
    // The screen may close while a call waits: the call keeps a service of its own.
    HotelService service = _service;
    if (_chambres.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Créez d'abord au moins une chambre."), BarreMessage::neutre(), 4000);
        co_return;
    }
    // The known clients, read once before the form opens; without them the name is typed freely.
    Lignes connus;
    try {
        connus = co_await service.clientsConnus();
    } catch (const std::exception&) {
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Nouvelle réservation"), QStringLiteral("formulaireReservation"),
                                         QStringLiteral("reserver"));
    QWidget* p = f->panneau();
    QStringList libChambres, clesChambres;
    // The labels must follow the order of _chambres exactly: the selected index is later used
    // directly in _chambres, for the conflict test and for the saved record. Sorting or filtering
    // the labels alone would book another room.
    for (const auto& c : std::as_const(_chambres)) {
        libChambres << c.value(QStringLiteral("numero")).toString() + QStringLiteral(" · ") + c.value(QStringLiteral("type")).toString();
        clesChambres << c.value(QStringLiteral("iu")).toString();
    }
    QComboBox* chambre = f->choix(QStringLiteral("Chambre"), QStringLiteral("chambreReservation"), libChambres, libChambres.value(0));
    // Stays null when no tariff is defined. The code below must go through tarifChoisi(), or test
    // the pointer, before using it.
    QComboBox* tarif = nullptr;
    if (!_tarifs.isEmpty()) {
        QStringList libTarifs;
        // As with the rooms, the index of a label is the index in _tarifs, so the order must not
        // be changed here alone.
        for (const auto& t : std::as_const(_tarifs))
            libTarifs << t.value(QStringLiteral("libelle")).toString() + QStringLiteral(" · ") + t.value(QStringLiteral("mode")).toString()
                             + QStringLiteral(" · ") + montantFr(reel(t.value(QStringLiteral("prix")))) + QLatin1Char(' ')
                             + t.value(QStringLiteral("devise")).toString();
        tarif = f->choix(QStringLiteral("Tarif à appliquer"), QStringLiteral("tarifReservation"), libTarifs, libTarifs.value(0));
    } else {
        auto* note = new QLabel(QStringLiteral("Aucun tarif défini : le reste à payer ne pourra pas être estimé."), p);
        note->setObjectName(QStringLiteral("aucunTarifReservation"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:#EF6C00;"));
        f->champs()->addWidget(note);
    }
    QLineEdit* nom = f->ligne(QStringLiteral("Nom du client *"), QStringLiteral("nomClientReservation"), {});
    QLineEdit* tel = f->ligne(QStringLiteral("Téléphone"), QStringLiteral("telClientReservation"), {});
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Picking a known client replaces the name, but the phone only when the client has one, so a
    // number already typed is not erased by an empty one.
    new HotelClientAutocomplete(nom, connus, [nom, tel](const QVariantMap& c) {
        nom->setText(c.value(QStringLiteral("nom")).toString());
        if (!c.value(QStringLiteral("tel")).toString().isEmpty()) tel->setText(c.value(QStringLiteral("tel")).toString());
    });

    // The period: start, duration in units of the tariff's mode, planned end, availability.
    struct Etat {
        QDate jour;
        QTime heure;
        int quantite = 1;
        QString devise;
    };
    // Shared ownership, because the lambdas connected below must all see the same values. Each
    // holds a copy of the pointer, so the state lives as long as one of them does and does not
    // depend on this coroutine's frame.
    auto etat = std::make_shared<Etat>();
    etat->jour = Horloge::maintenant().date();
    etat->heure = QTime(Horloge::maintenant().time().hour(), Horloge::maintenant().time().minute());
    const QString devise0 = _tarifs.isEmpty() ? QString() : _tarifs.first().value(QStringLiteral("devise")).toString();
    // The form starts in the currency of the first tariff, which is also the one preselected. A
    // currency missing from the offered list, or no tariff at all, gives FC.
    etat->devise = hotel::devisesHotel().contains(devise0) ? devise0 : QStringLiteral("FC");

    auto* debutBtn = new QPushButton(p);
    debutBtn->setObjectName(QStringLiteral("debutReservation"));
    debutBtn->setAccessibleName(QStringLiteral("Début du séjour"));
    debutBtn->setStyleSheet(QStringLiteral("text-align:left;padding:6px;"));
    f->champs()->addWidget(debutBtn);
    const hotel::CompteurQuantite compteur = hotel::compteurQuantite(p, f->champs(), QStringLiteral("quantiteReservation"));
    auto* finPrevue = new QLabel(p);
    finPrevue->setObjectName(QStringLiteral("finReservation"));
    f->champs()->addWidget(finPrevue);
    auto* dispo = new QLabel(p);
    dispo->setObjectName(QStringLiteral("disponibilite"));
    dispo->setWordWrap(true);
    f->champs()->addWidget(dispo);

    auto* rangee = new QWidget(p);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    QWidget* gauche = f->colonne(rangee);
    QWidget* droite = f->colonne(rangee);
    lr->addWidget(gauche, 2);
    lr->addWidget(droite, 1);
    QLineEdit* acompte = f->ligne(QStringLiteral("Acompte"), QStringLiteral("acompteReservation"), QStringLiteral("0"), gauche);
    acompte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QComboBox* devise = f->choix(QStringLiteral("Devise"), QStringLiteral("deviseReservation"), hotel::devisesHotel(), etat->devise, droite);
    f->champs()->addWidget(rangee);
    auto* recap = new QLabel(p);
    recap->setObjectName(QStringLiteral("recapReservation"));
    recap->setTextFormat(Qt::RichText);
    f->champs()->addWidget(recap);
    auto* blocMode = new QWidget(p);
    auto* lm = new QVBoxLayout(blocMode);
    lm->setContentsMargins(0, 0, 0, 0);
    // Cash is preselected when it is offered, otherwise the first mode. The block is visible only
    // while a deposit is entered.
    QComboBox* mode = f->choix(QStringLiteral("Mode de paiement (acompte)"), QStringLiteral("modeAcompte"), _modes,
                               _modes.contains(QStringLiteral("Cash")) ? QStringLiteral("Cash") : _modes.value(0), blocMode);
    f->champs()->addWidget(blocMode);
    QLineEdit* note = f->ligne(QStringLiteral("Note"), QStringLiteral("noteReservation"), {});

    // With no tariff this gives an empty map, from which the code reads a price of 0 and, through
    // modeCourant, the mode "nuitee". Booking stays possible, only the estimate is left out.
    const auto tarifChoisi = [this, tarif]() -> QVariantMap { return tarif ? _tarifs.value(tarif->currentIndex()) : QVariantMap(); };
    const auto modeCourant = [tarifChoisi] { return texteOu(tarifChoisi().value(QStringLiteral("mode")), QStringLiteral("nuitee")); };
    const auto debut = [etat, modeCourant] { return _combineDateTime(etat->jour, etat->heure, modeCourant()); };
    const auto fin = [etat, modeCourant, debut] { return hotel::finDepuisQuantite(debut(), modeCourant(), etat->quantite); };
    const auto conflit = [this, chambre, debut, fin] {
        return _collision(_chambres.value(chambre->currentIndex()).value(QStringLiteral("numero")).toString(), debut(), fin());
    };
    // The single place where the form is brought up to date; each input calls it after its own
    // change. It recomputes everything, so the order in which the user fills the fields does not
    // matter.
    const auto rafraichir = [=] {
        const QString m = modeCourant();
        debutBtn->setText(QStringLiteral("Début du séjour\n") + etat->jour.toString(QStringLiteral("dd/MM/yyyy"))
                          + (m == QLatin1String("heure") ? QStringLiteral(" à ") + etat->heure.toString(QStringLiteral("HH:mm")) : QString()));
        compteur.afficher(m, etat->quantite);
        finPrevue->setText(QStringLiteral("Fin prévue : ")
                           + fin().toString(m == QLatin1String("heure") ? QStringLiteral("dd/MM/yyyy HH:mm") : QStringLiteral("dd/MM/yyyy")));
        const QString c = conflit();
        hotel::afficherDisponibilite(dispo, c);
        // Saving is blocked for as long as the chosen room is taken in the chosen period, and the
        // button's text gives the reason. Another room, date or duration enables it again.
        f->enregistrer()->setEnabled(c.isEmpty());
        f->enregistrer()->setText(c.isEmpty() ? QStringLiteral("Réserver") : QStringLiteral("Créneau déjà pris"));
        const double pu = reel(tarifChoisi().value(QStringLiteral("prix")));
        const QString d = devise->currentText();
        // Only the value is used here, for display while the user is still typing; whether the
        // entry is acceptable is decided by f->valide when the form is confirmed.
        const double dep = nombres::lireSaisieMontant(acompte->text(), d, reglesAcompte).valeur;
        // Quantity times unit price: 3 units at 50 give 150, and a deposit of 40 leaves 110 to
        // pay. A deposit larger than the total shows 0.
        const double total = etat->quantite * pu;
        QString r;
        if (pu > 0) {
            r = QStringLiteral("<b>Total à payer : ") + montantFr(total) + QLatin1Char(' ') + d + QStringLiteral("</b>");
            if (dep > 0)
                r += QStringLiteral("<br>Acompte : ") + montantFr(dep) + QLatin1Char(' ') + d
                     + QStringLiteral("<br><b><span style='color:#00796B'>Reste à payer : ") + montantFr(qMax(0.0, total - dep))
                     + QLatin1Char(' ') + d + QStringLiteral("</span></b>");
        }
        recap->setText(r);
        recap->setVisible(pu > 0);
        blocMode->setVisible(dep > 0);
        f->setFraction(0);
    };
    if (tarif)
        connect(tarif, &QComboBox::currentIndexChanged, f, [=, this](int i) {
            // Choosing a tariff also selects its currency, so that price and deposit are shown in
            // the same one. A currency that is not offered leaves the current choice alone.
            const QString dt = _tarifs.value(i).value(QStringLiteral("devise")).toString();
            if (hotel::devisesHotel().contains(dt)) devise->setCurrentIndex(hotel::devisesHotel().indexOf(dt));
            // Needed although the currency's own signal also refreshes: that signal is not sent
            // when the new tariff has the same currency, and price and mode would stay out of
            // date.
            rafraichir();
        });
    connect(chambre, &QComboBox::currentIndexChanged, f, rafraichir);
    connect(devise, &QComboBox::currentIndexChanged, f, rafraichir);
    connect(acompte, &QLineEdit::textChanged, f, rafraichir);
    connect(compteur.moins, &QToolButton::clicked, f, [=] {
        // The duration never goes below 1; at 0 the stay would end at its start and the conflict
        // test would have no period to compare.
        etat->quantite = qMax(1, etat->quantite - 1);
        rafraichir();
    });
    connect(compteur.plus, &QToolButton::clicked, f, [=] {
        ++etat->quantite;
        rafraichir();
    });
    connect(debutBtn, &QPushButton::clicked, f, [=] {
        // A date from yesterday to two years ahead, then, by the hour, the time in 24 hours.
        QDialog d(f);
        d.setObjectName(QStringLiteral("DialogueDateReservation"));
        d.setWindowTitle(QStringLiteral("Début du séjour"));
        auto* l = new QVBoxLayout(&d);
        auto* cal = new QCalendarWidget(&d);
        cal->setObjectName(QStringLiteral("calendrierReservation"));
        cal->setLocale(QLocale(QLocale::French, QLocale::France));
        const QDate aujourdhui = Horloge::maintenant().date();
        cal->setDateRange(aujourdhui.addDays(-1), aujourdhui.addDays(730));
        cal->setSelectedDate(etat->jour);
        l->addWidget(cal);
        QTimeEdit* heure = nullptr;
        // The time is asked only when the tariff is by the hour. In the other modes etat->heure is
        // left untouched, so going back to an hourly tariff brings back the time chosen before.
        if (modeCourant() == QLatin1String("heure")) {
            heure = new QTimeEdit(etat->heure, &d);
            heure->setObjectName(QStringLiteral("heureReservation"));
            heure->setDisplayFormat(QStringLiteral("HH:mm"));
            l->addWidget(heure);
        }
        auto* b = new QDialogButtonBox(&d);
        b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
        b->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("validerDate"));
        connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        l->addWidget(b);
        // Day and time are copied to `etat` only after acceptance; cancelling leaves the period as
        // it was and needs no refresh.
        if (d.exec() != QDialog::Accepted) return;
        etat->jour = cal->selectedDate();
        if (heure) etat->heure = heure->time();
        rafraichir();
    });
    // The name must hold more than spaces, and the deposit must be accepted for the currency
    // selected at that moment. The deposit is not examined while the name is missing, because &&
    // stops at the first false.
    f->valide = [f, nom, acompte, devise] {
        return !nom->text().trimmed().isEmpty() && f->montant(acompte, devise->currentText(), reglesAcompte);
    };
    // The connections react only to changes, so this first call is what fills the labels and sets
    // the button for the initial choices.
    rafraichir();
    nom->setFocus();
    const bool confirme = co_await f->executer();
    // The form is a child of this screen, so `moi` must be tested before its widgets are read
    // below.
    if (!confirme || !moi) co_return;

    // Saving: the service checks the room again on fresh rows before writing.
    const QVariantMap ch = _chambres.value(chambre->currentIndex());
    // value() returns an empty row for an index outside the list, such as -1 when nothing is
    // selected; nothing is saved then.
    if (ch.isEmpty()) co_return;
    const QString numero = ch.value(QStringLiteral("numero")).toString();
    const QVariantMap t = tarifChoisi();
    const QString m = texteOu(t.value(QStringLiteral("mode")), QStringLiteral("nuitee"));
    const double pu = reel(t.value(QStringLiteral("prix")));
    // Start and end come from the same two functions as in the preview, so the saved period is the
    // one the user saw.
    const QDateTime d0 = _combineDateTime(etat->jour, etat->heure, m);
    const QDateTime d1 = hotel::finDepuisQuantite(d0, m, etat->quantite);
    const double dep = nombres::lireSaisieMontant(acompte->text(), devise->currentText(), reglesAcompte).valeur;
    const QString dev = devise->currentText(), client = nom->text().trimmed(), telephone = tel->text().trimmed();
    const QString modePaiement = mode->currentText();
    // The key is made before any write because it serves several times: in the reservation, as the
    // link of its deposit, and as the receipt's reference when the service returns no key.
    const QString iu = HotelService::_iu(QStringLiteral("HRE"));
    // The mode, unit price and tariff key are copied into the reservation, which keeps its
    // conditions if the tariff is changed later; _reimprimerRecu() depends on them.
    const QVariantMap record{{QStringLiteral("iu"), iu},
                             {QStringLiteral("id_chambre"), ch.value(QStringLiteral("id"), 0)},
                             {QStringLiteral("chambre_numero"), numero},
                             {QStringLiteral("chambre_iu"), ch.value(QStringLiteral("iu")).toString()},
                             {QStringLiteral("client_nom"), client},
                             {QStringLiteral("client_tel"), telephone},
                             {QStringLiteral("date_debut"), isoLocal(d0)},
                             {QStringLiteral("date_fin"), isoLocal(d1)},
                             {QStringLiteral("acompte"), dep},
                             {QStringLiteral("devise"), dev},
                             {QStringLiteral("statut"), QStringLiteral("reservee")},
                             {QStringLiteral("note"), note->text().trimmed()},
                             {QStringLiteral("mode_tarif"), m},
                             {QStringLiteral("prix_unitaire"), pu},
                             {QStringLiteral("tarif_iu"), t.value(QStringLiteral("iu")).toString()}};
    try {
        const QString c = co_await service.conflitChambre(numero, d0, d1);
        // A text here means that the room was taken after the form's lists were loaded. The
        // booking ends without writing either the reservation or the deposit.
        if (!c.isEmpty()) {
            if (moi)
                BarreMessage::afficher(this, QStringLiteral("Créneau déjà pris (") + c
                                                 + QStringLiteral("). Annulez la réservation ou l'occupation existante (Admin) pour libérer la chambre."),
                                       BarreMessage::rouge(), 6000);
            co_return;
        }
        // The reservation is written before its deposit, so that a refused booking leaves no
        // deposit recorded without a reservation.
        co_await service.saveReservation(record);
        if (dep > 0) {
            QString estimation;
            // The estimate serves only the receipt's note. Without a priced tariff the note stays
            // empty, while the deposit is recorded and printed as usual.
            if (!t.isEmpty() && pu > 0) {
                const QVariantMap est = co_await service.estimerSejour(d0, d1, m, pu);
                estimation = noteEstimation(reel(est.value(QStringLiteral("total"))), reel(est.value(QStringLiteral("unites"))), m, dep, dev);
            }
            const QString cle = co_await service.enregistrerAcompteVente(numero, client, telephone, dev, modePaiement, dep, iu);
            if (moi && ecranToujoursAffiche(this))
                _ouvrirRecuAcompte(numero, client, telephone, dev, estimation, dep, cle.isEmpty() ? iu : cle, modePaiement);
        }
    } catch (const SqliteErreur& e) {
        // The service's refusal (the room taken meanwhile) is its own French text.
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La réservation n'a pas été enregistrée."));
        co_return;
    } catch (const std::exception& e) {
        // The service's refusal (the room taken meanwhile) is its own French text.
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    // Reached only when the writes went through, with or without a deposit; the conflict and both
    // handlers return earlier. The reload brings the new card and also the rows the next conflict
    // test needs.
    if (moi) co_await _load();
}
}
