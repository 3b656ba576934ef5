/*
 * Shows the buses of one branch and runs their addition, edition, soft deletion and exchange with
 * the server. Loads fill _bus, _filterBuses derives _affiches from it and the search text, and
 * afficher draws _affiches, so a write shows up only after _loadBuses has run again. When _enLigne
 * is set, loads and edits go to TransportApi; otherwise they go to the local bus table, once
 * DatabaseService's init has finished. Export and import go through the local database whatever
 * that mode. The coroutines hold a QPointer to the screen, because the user can leave while a call
 * is pending, and test it before they touch the screen again.
 */
#include "transport/bus_gestion.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/transport_api.h"
#include "transport/registres_transport.h"
#include "transport/transport_service.h"
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace zolt {

using transport::texte;
using registres::erreurDe;

// Merchant, branch and mode are read here once, so the list follows a change of those preferences
// only when a new screen is built. The widgets must exist before afficher and _loadBuses run at
// the end, because afficher uses them without a null test.
BusScreen::BusScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BusScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Gestion des bus"));
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _idsuc = p.texte(QStringLiteral("idsuc"));
    // Only the exact text "oui" selects the server; the default "non", or any other text, selects
    // the local table.
    _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const BandeauEcran barre = bandeauEcran(this, QStringLiteral("Gestion des bus"), [this] { allerAccueil(this); },
                                        p.texte(QStringLiteral("nomsuccursale"), QStringLiteral("Succursale")));
    QMenu* menu = menuBandeau(barre);
    menu->addAction(QStringLiteral("Importer les bus"), this, [this] { _importerBus(); });
    menu->addAction(QStringLiteral("Exporter les bus"), this, [this] { _exporterBus(); });
    l->addWidget(barre.barre);

    auto* corps = new QWidget(this);
    auto* lc = new QVBoxLayout(corps);
    lc->setContentsMargins(9, 9, 9, 76);   // room for the floating add button
    _recherche = champRecherche(corps, QStringLiteral("Rechercher par immatriculation, marque ou modèle..."));
    // Each change of the text filters the rows already in memory; no query is sent.
    connect(_recherche, &QLineEdit::textChanged, this, &BusScreen::_filterBuses);
    lc->addWidget(_recherche);
    _etat = new QLabel(QStringLiteral("Chargement..."), corps);
    _etat->setAlignment(Qt::AlignCenter);
    lc->addWidget(_etat);
    _liste = new QListWidget;
    _liste->setObjectName(QStringLiteral("listeBus"));
    _liste->setAccessibleName(QStringLiteral("Bus"));
    _liste->setSpacing(4);
    // With this policy the list's own actions form its context menu, which is how the QAction
    // added below becomes the right-click entry.
    _liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The item carries the whole bus map, so the edit dialog opens without looking the row up
    // again.
    connect(_liste, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { _showEditBusDialog(i->data(Qt::UserRole).toMap()); });
    lc->addWidget(new ListeResponsive(_liste, corps), 1);
    auto* supprimer = new QPushButton(icone(QStringLiteral("delete")), QStringLiteral("Supprimer"), corps);
    // No member holds this button: afficher finds it by this object name and uses the result
    // directly, so the two names must change together.
    supprimer->setObjectName(QStringLiteral("Supprimer"));
    supprimer->setToolTip(QStringLiteral("Supprimer"));
    supprimer->setEnabled(false);
    auto* action = new QAction(supprimer->icon(), QStringLiteral("Supprimer"), _liste);
    _liste->addAction(action);
    // Shared by the button and the menu action. There is no current item when the list is empty or
    // nothing has been picked, and the action, unlike the button, is not disabled then.
    const auto agir = [this] {
        if (auto* i = _liste->currentItem()) _deleteBus(i->data(Qt::UserRole).toMap());
    };
    connect(supprimer, &QPushButton::clicked, this, agir);
    connect(action, &QAction::triggered, this, agir);
    // The row is -1 when there is no current item, so clearing the list disables the button until
    // a bus is picked again. The button is also the context object, so the connection ends with
    // it.
    connect(_liste, &QListWidget::currentRowChanged, supprimer, [supprimer](int r) { supprimer->setEnabled(r >= 0); });
    lc->addWidget(supprimer, 0, Qt::AlignRight);
    _vide = new QWidget(corps);
    auto* lv = new QVBoxLayout(_vide);
    auto* ic = new QLabel(_vide);
    poserIcone(ic, QStringLiteral("directions_bus"), 72, QColor(0x9E, 0x9E, 0x9E));
    ic->setAlignment(Qt::AlignCenter);
    lv->addWidget(ic);
    auto* t = new QLabel(QStringLiteral("Aucun bus trouvé"), _vide);
    t->setAlignment(Qt::AlignCenter);
    lv->addWidget(t);
    lv->addStretch();
    lc->addWidget(_vide, 1);
    l->addWidget(corps, 1);

    // Child of the screen but in no layout, so that it floats over the list; resizeEvent gives it
    // its place.
    _ajouter = new QPushButton(icone(QStringLiteral("add"), Qt::white), QStringLiteral("Ajouter un bus"), this);
    _ajouter->setObjectName(QStringLiteral("Ajouter un bus"));
    _ajouter->setMinimumHeight(48);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#0D47A1;color:white;font-weight:bold;border-radius:24px;padding:0 20px;}"));
    connect(_ajouter, &QPushButton::clicked, this, &BusScreen::_showAddBusDialog);
    // Drawn once before loading, because _loadBuses returns without drawing when the merchant id
    // is empty; the screen then shows its empty state instead of every part at once.
    afficher();
    // The task is not awaited: it runs up to its first suspension, then goes on from the event
    // loop after the constructor has returned.
    _loadBuses();
}

// Keeps the add button 20 pixels from the right and bottom edges. adjustSize comes first because
// the position depends on the button's size: in an 800 by 600 screen, a button of 180 by 48 goes
// to 600, 532. raise keeps it above the body, which is its sibling.
void BusScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _ajouter->adjustSize();
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 20);
    _ajouter->raise();
}

int BusScreen::lirePlaces(const QString& t)
{
    // A count of seats: a whole number, no sign, at most the bound; the dialog closes at once, so
    // anything else stores 0 (no seats shown) rather than a negative or endless count.
    const nombres::Saisie s = nombres::lireSaisie(t, {.decimales = 0, .maximum = placesMaximales});
    // A refused entry and a typed 0 both come out as 0, so callers cannot tell them apart: "45"
    // gives 45, "1001" gives 0. The upper bound also keeps the cast well inside an int.
    return s ? int(s.valeur) : 0;
}

// Rebuilds the list from _affiches and shows one of three states: the loading label, the list with
// its delete button, or the empty page. It reads only _chargement and _affiches, so both must be
// up to date before the call. Clearing the list also drops the selection.
void BusScreen::afficher()
{
    _liste->clear();
    for (const QVariant& v : _affiches) {
        const QVariantMap b = v.toMap();
        const QString immat = texte(b.value(QStringLiteral("immatriculation")));
        // Upper case is for display only; the map kept in the item holds the stored spelling. A
        // bus "ab123" of brand M, model N and 50 seats gives three lines: AB123, then M and N
        // joined by the dot, then "50 places". An empty brand or model leaves no stray dot, and 0
        // seats leaves no line.
        QStringList lignes{immat.isEmpty() ? QStringLiteral("N/A") : immat.toUpper()};
        QStringList puces;
        for (const char* c : {"marque", "modele"})
            if (const QString x = texte(b.value(QString::fromLatin1(c))); !x.isEmpty()) puces << x;
        if (!puces.isEmpty()) lignes << puces.join(QStringLiteral("  ·  "));
        if (const int n = b.value(QStringLiteral("nb_places")).toInt(); n > 0) lignes << QString::number(n) + QStringLiteral(" places");
        auto* item = new QListWidgetItem(icone(QStringLiteral("directions_bus"), QColor(0x0D, 0x47, 0xA1)), lignes.join(QLatin1Char('\n')), _liste);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        // The full row travels with the item, because editing and deleting need its iu or id,
        // which are not displayed.
        item->setData(Qt::UserRole, b);
    }
    _etat->setVisible(_chargement);
    // The list is created without a parent and gets one when it is put in its wrapper, so this
    // must not run before the constructor has built the body.
    _liste->parentWidget()->setVisible(!_chargement && !_affiches.isEmpty());
    findChild<QPushButton*>(QStringLiteral("Supprimer"))->setVisible(!_chargement && !_affiches.isEmpty());
    _vide->setVisible(!_chargement && _affiches.isEmpty());
}

// Keeps the buses whose plate, brand or model contains the typed text, whatever the case, in the
// order of _bus. An empty search keeps them all. _loadBuses ends here too, so a reload respects
// the search still in the field.
void BusScreen::_filterBuses()
{
    const QString q = _recherche->text().toLower();
    _affiches.clear();
    for (const QVariant& v : _bus) {
        const QVariantMap b = v.toMap();
        if (q.isEmpty() || texte(b.value(QStringLiteral("immatriculation"))).toLower().contains(q) || texte(b.value(QStringLiteral("marque"))).toLower().contains(q) ||
            texte(b.value(QStringLiteral("modele"))).toLower().contains(q))
            _affiches << b;
    }
    afficher();
}

// Reads the buses of status "0" for this merchant and branch, ordered by plate. _bus is replaced
// only after a complete read, so a failure shows the previous list again under the error message.
QCoro::Task<> BusScreen::_loadBuses()
{
    if (_idm.isEmpty()) co_return;
    QPointer<BusScreen> moi(this);
    _chargement = true;
    afficher();
    // Copies taken before the first suspension: the query below runs after init has been awaited,
    // when the screen and its members may already be gone.
    const QString idm = _idm, idsuc = _idsuc;
    const bool enLigne = _enLigne;
    try {
        QVariantList l;
        if (enLigne) {
            QVariantMap where;
            where.insert(QStringLiteral("status"), QStringLiteral("0"));
            where.insert(QStringLiteral("id_suc"), idsuc);
            l = co_await TransportApi::lister(idm, QStringLiteral("immatriculation"), QStringLiteral("asc"), QStringLiteral("bus"), where);
        } else {
            co_await DatabaseService::instance().init();
            // NOCASE orders plates without regard to the case of ASCII letters, so "ab1" comes
            // before "AB2" and not after all the capitals.
            for (const auto& r : bdd().rawQuery(QStringLiteral("SELECT * FROM bus WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY immatriculation COLLATE NOCASE"),
                                                {idm, idsuc}))
                l << r;
        }
        if (!moi) co_return;
        _bus = l;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        // Handlers are tried in order, so the database one stands first and gives its failures
        // their own wording.
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les bus n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Chargement des bus impossible : ") + erreurDe(e), BarreMessage::rouge());
    }
    // Reached after success and after either handled failure, so the loading label cannot stay up.
    // The flag is cleared first because _filterBuses ends in afficher, which reads it.
    _chargement = false;
    _filterBuses();
}

// One dialog serves both adding and editing, and the bus map decides which. open returns at once,
// so the result is handled in the accepted handler and not by the caller.
void BusScreen::dialogueBus(const QString& titre, const QString& action, const QVariantMap& bus)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueBus"));
    d->setWindowTitle(titre);
    // The dialog deletes itself once closed, so nothing may keep a pointer to it or its fields
    // beyond that.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    l->addWidget(t);
    auto* form = new QFormLayout;
    // Builds one labelled field. The label is also the object name and the accessible name, and
    // setBuddy ties the visible label to its field.
    const auto champ = [d, form](const QString& libelle, const QString& indice, const QString& valeur) {
        auto* c = new QLineEdit(valeur, d);
        c->setObjectName(libelle);
        c->setAccessibleName(libelle);
        c->setPlaceholderText(indice);
        auto* e = new QLabel(libelle, d);
        e->setBuddy(c);
        form->addRow(e, c);
        return c;
    };
    // An empty map means a new bus, so an edit must pass a row that has at least one value.
    const bool ajout = bus.isEmpty();
    auto* immat = champ(QStringLiteral("Immatriculation"), QStringLiteral("Immatriculation *"), texte(bus.value(QStringLiteral("immatriculation"))));
    immat->setInputMethodHints(Qt::ImhPreferUppercase);
    auto* marque = champ(QStringLiteral("Marque"), QStringLiteral("Marque"), texte(bus.value(QStringLiteral("marque"))));
    auto* modele = champ(QStringLiteral("Modèle"), QStringLiteral("Modèle"), texte(bus.value(QStringLiteral("modele"))));
    // Left blank for a new bus so that the placeholder shows; when editing, a missing count
    // appears as 0.
    auto* places = champ(QStringLiteral("Places"), QStringLiteral("Nombre de places"),
                         ajout ? QString() : QString::number(bus.value(QStringLiteral("nb_places")).toInt()));
    places->setInputMethodHints(Qt::ImhDigitsOnly);
    l->addLayout(form);
    auto* bb = new QDialogButtonBox(d);
    bb->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    bb->addButton(action, QDialogButtonBox::AcceptRole)->setObjectName(action);
    l->addWidget(bb);
    connect(bb, &QDialogButtonBox::rejected, d, &QDialog::close);
    QPointer<BusScreen> moi(this);
    // Everything is captured by value, since dialogueBus has returned by the time this runs: the
    // bus map is a copy, and the screen is reached through the guarded pointer.
    connect(bb, &QDialogButtonBox::accepted, d, [=] {
        // The fields are read before close, which sets off the deletion of the dialog that owns
        // them.
        const int n = lirePlaces(places->text());
        const QString i = immat->text(), ma = marque->text(), mo = modele->text();
        d->close();
        if (!moi) return;
        if (ajout) moi->_addBus(i, ma, mo, n);
        else moi->_updateBus(bus, i, ma, mo, n);
    });
    if (ajout) immat->setFocus();
    d->open();
}

void BusScreen::_showAddBusDialog() { dialogueBus(QStringLiteral("Ajouter un bus"), QStringLiteral("Ajouter"), {}); }

void BusScreen::_showEditBusDialog(const QVariantMap& bus) { dialogueBus(QStringLiteral("Modifier le bus"), QStringLiteral("Modifier"), bus); }

// Refuses a blank or already listed plate, then writes the row and reloads. The texts are taken by
// value because the coroutine outlives the call that started it, and references would dangle after
// the first suspension.
QCoro::Task<> BusScreen::_addBus(QString immatriculation, QString marque, QString modele, int places)
{
    if (immatriculation.trimmed().isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("L'immatriculation est obligatoire"), BarreMessage::orange());
        co_return;
    }
    // Compares with every loaded bus, not just those the search shows, ignoring case and outer
    // spaces: "ab 1 " equals "AB 1". A deleted bus is not in _bus, so its plate can be used again.
    for (const QVariant& v : _bus)
        if (texte(v.toMap().value(QStringLiteral("immatriculation"))).trimmed().toLower() == immatriculation.trimmed().toLower()) {
            BarreMessage::afficher(this, QStringLiteral("Ce bus existe déjà (immatriculation identique)"), BarreMessage::orange());
            co_return;
        }
    QPointer<BusScreen> moi(this);
    QVariantMap ligne;
    ligne.insert(QStringLiteral("immatriculation"), immatriculation.trimmed());
    ligne.insert(QStringLiteral("marque"), marque.trimmed());
    ligne.insert(QStringLiteral("modele"), modele.trimmed());
    ligne.insert(QStringLiteral("nb_places"), places);
    ligne.insert(QStringLiteral("idm"), _idm);
    ligne.insert(QStringLiteral("id_suc"), _idsuc);
    // The key is made here, before the choice between server and local table, so the row has one
    // in both cases; later edits, deletions and imports find the bus by it.
    ligne.insert(QStringLiteral("iu"), newIu(prefs().texte(QStringLiteral("id"))));
    ligne.insert(QStringLiteral("status"), QStringLiteral("0"));
    const QString idm = _idm;
    try {
        if (_enLigne) {
            co_await TransportApi::upsert(idm, ligne, QStringLiteral("bus"));
        } else {
            co_await DatabaseService::instance().init();
            bdd().insert(QStringLiteral("bus"), ligne, Conflit::Remplacer);
        }
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Le bus n'a pas été ajouté.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Ajout impossible : ") + erreurDe(e), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    // The reload is awaited so that the message comes once the list has been redrawn. It suspends
    // too, hence the new test of moi after it.
    co_await _loadBuses();
    if (moi) BarreMessage::afficher(moi, QStringLiteral("Bus ajouté avec succès"), BarreMessage::vert());
}

namespace {
// The local row of a bus: by merchant and key when it has one, else by its number.
QPair<QString, QVariantList> selectionBus(const QVariantMap& bus, const QString& idm)
{
    const QString iu = texte(bus.value(QStringLiteral("iu")));
    // The values follow the order of the question marks in the condition, so the two must be
    // changed together.
    if (!iu.isEmpty()) return {QStringLiteral("idm = ? AND iu = ?"), {idm, iu}};
    return {QStringLiteral("id = ?"), {bus.value(QStringLiteral("id"))}};
}
}

// Writes the four editable fields only; the merchant, branch, key and status of the row stay as
// they are. The bus map is the row as it was when the dialog opened and serves only to find it. A
// blank plate is refused before anything is written.
QCoro::Task<> BusScreen::_updateBus(QVariantMap bus, QString immatriculation, QString marque, QString modele, int places)
{
    if (immatriculation.trimmed().isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("L'immatriculation est obligatoire"), BarreMessage::orange());
        co_return;
    }
    QPointer<BusScreen> moi(this);
    QVariantMap valeurs;
    valeurs.insert(QStringLiteral("immatriculation"), immatriculation.trimmed());
    valeurs.insert(QStringLiteral("marque"), marque.trimmed());
    valeurs.insert(QStringLiteral("modele"), modele.trimmed());
    valeurs.insert(QStringLiteral("nb_places"), places);
    const QString idm = _idm;
    try {
        if (_enLigne) {
            co_await TransportApi::updateChamps(valeurs, idm, QStringLiteral("bus"), QString(), texte(bus.value(QStringLiteral("iu"))));
        } else {
            co_await DatabaseService::instance().init();
            const auto [ou, args] = selectionBus(bus, idm);
            bdd().update(QStringLiteral("bus"), valeurs, ou, args);
        }
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Le bus n'a pas été modifié.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Modification impossible : ") + erreurDe(e), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    co_await _loadBuses();
    if (moi) BarreMessage::afficher(moi, QStringLiteral("Bus modifié avec succès"), QColor(0x15, 0x65, 0xC0));
}

// Deletes softly: the status goes to "1", and as _loadBuses reads only status "0", the bus leaves
// the list while its row stays in the table.
QCoro::Task<> BusScreen::_deleteBus(QVariantMap bus)
{
    QPointer<BusScreen> moi(this);
    const bool confirme = co_await registres::confirmerSuppression(this, QStringLiteral("Confirmation"), QStringLiteral("Voulez-vous vraiment supprimer ce bus ?"));
    // The screen may have gone while the question was open, so moi is tested along with the
    // answer, before the members below are read.
    if (!confirme || !moi) co_return;
    const QString idm = _idm;
    QVariantMap statut;
    statut.insert(QStringLiteral("status"), QStringLiteral("1"));
    try {
        if (_enLigne) {
            co_await TransportApi::updateChamps(statut, idm, QStringLiteral("bus"), QString(), texte(bus.value(QStringLiteral("iu"))));
        } else {
            co_await DatabaseService::instance().init();
            const auto [ou, args] = selectionBus(bus, idm);
            // The gateway's update marks the row for upload, so the deletion reaches the server.
            bdd().update(QStringLiteral("bus"), statut, ou, args);
        }
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Le bus n'a pas été supprimé.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(moi, QStringLiteral("Suppression impossible : ") + erreurDe(e), BarreMessage::rouge());
        co_return;
    }
    if (!moi) co_return;
    co_await _loadBuses();
    if (moi) BarreMessage::afficher(moi, QStringLiteral("Bus supprimé avec succès"), BarreMessage::vert());
}

// Sends the waiting local rows in one request and shows a single message at the end, whatever the
// outcome. Merchant and branch are read afresh from the preferences, not from the copies made at
// construction.
QCoro::Task<> BusScreen::_exporterBus()
{
    QPointer<BusScreen> moi(this);
    _chargement = true;
    afficher();
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    QString resultat;
    try {
        co_await DatabaseService::instance().init();
        // Only the buses changed here that the server does not have yet, deleted ones included: a
        // bus received, or sent and taken, is this device's older copy, which would undo another
        // device's change. Marked sent as the background pass marks what it sent: a bus edited
        // meanwhile stays to send.
        const ResultatEnAttente fait = co_await registres::envoyer(registres::bus(), idm, idsuc, [idm, idsuc](const Lignes& l) -> QCoro::Task<QString> {
            // All the rows handed over go as one compact JSON array in the "bus" field of the
            // form.
            QJsonArray a;
            for (const auto& r : l) a.append(QJsonObject::fromVariantMap(r));
            const QString json = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
            const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sync_bus.php"), champsDe("bus", json, "idm", idm, "idsuc", idsuc),
                                                              std::chrono::seconds(10));
            // A failed call or an HTTP code other than 200 throws and ends in the handlers below,
            // while a refusal by the server is returned as text.
            if (!r.ok) throw ErreurTransport(r.erreur);
            if (r.statutHttp != 200) throw ErreurTransport(QStringLiteral("Erreur serveur (code %1)").arg(r.statutHttp));
            if (r.status() == QLatin1String("success")) co_return QString();
            // An empty text means success, so a refusal without a message needs this fallback;
            // returned empty, it would be reported as a successful export.
            co_return r.message().isEmpty() ? QStringLiteral("Erreur inconnue") : r.message();
        });
        // Thrown, not shown here, so that this text takes the same path to the final message as
        // the failures do.
        if (fait.lignes == 0) throw ErreurTransport(QStringLiteral("Aucune donnée à synchroniser !"));
        resultat = fait.refus.isEmpty() ? QStringLiteral("Bus synchronisés en ligne avec succès !") : fait.refus;
    } catch (const SqliteErreur& e) {
        resultat = messageEchecBase(e, QStringLiteral("Les bus n'ont pas été envoyés."));
    } catch (const std::exception& e) {
        resultat = erreurDe(e);
    }
    if (!moi) co_return;
    _chargement = false;
    // The rows on screen did not change, so the same list is drawn again without a reload.
    afficher();
    BarreMessage::afficher(this, resultat, BarreMessage::neutre());
}

// Fetches the branch's buses and merges them one by one into the local table. A bad HTTP code or a
// refusal only sets the final text; a failed call throws. The list is reloaded only after a
// completed merge.
QCoro::Task<> BusScreen::_importerBus()
{
    QPointer<BusScreen> moi(this);
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur : ID utilisateur manquant !"), BarreMessage::neutre(), 2000);
        co_return;
    }
    _chargement = true;
    afficher();
    QString resultat;
    bool recharger = false;
    try {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/recuperer_bus.php"), champsDe("idm", idm, "idsuc", idsuc),
                                                                      std::chrono::seconds(20));
        if (!r.ok) throw ErreurTransport(r.delaiDepasse ? QStringLiteral("Délai d'attente de la requête dépassé") : r.erreur);
        if (r.statutHttp != 200) {
            resultat = QStringLiteral("Erreur serveur : %1.").arg(r.statutHttp);
        } else if (r.status() == QLatin1String("success") && r.json.value(QStringLiteral("bus")).isArray()) {
            // Reached only with the status "success" and an array of buses. An empty array merges
            // nothing and still counts as a success.
            co_await DatabaseService::instance().init();
            for (const QJsonValue& v : r.json.value(QStringLiteral("bus")).toArray()) {
                const QVariantMap b = v.toObject().toVariantMap();
                // The row is built field by field, so whatever else the server sends never reaches
                // the table.
                QVariantMap m;
                m.insert(QStringLiteral("immatriculation"), texte(b.value(QStringLiteral("immatriculation"))));
                m.insert(QStringLiteral("marque"), texte(b.value(QStringLiteral("marque"))));
                m.insert(QStringLiteral("modele"), texte(b.value(QStringLiteral("modele"))));
                m.insert(QStringLiteral("nb_places"), b.value(QStringLiteral("nb_places"), 0).toInt());
                m.insert(QStringLiteral("idm"), texte(b.value(QStringLiteral("idm"))));
                m.insert(QStringLiteral("id_suc"), texte(b.value(QStringLiteral("id_suc"))));
                // A bus sent without a status counts as live, just as one sent without seats gets
                // 0.
                m.insert(QStringLiteral("status"), b.value(QStringLiteral("status"), QStringLiteral("0")).toString());
                m.insert(QStringLiteral("iu"), texte(b.value(QStringLiteral("iu"))));
                // The server's bus, written as sent, over this device's copy of its key unless
                // that copy waits to go up or was deleted here.
                registres::fusionner(registres::bus(), m, m.value(QStringLiteral("iu")).toString(), m.value(QStringLiteral("idm")).toString(),
                                     m.value(QStringLiteral("id_suc")).toString());
            }
            recharger = true;
            resultat = QStringLiteral("Bus importés avec succès!");
        } else {
            resultat = r.message().isEmpty() ? QStringLiteral("Aucune donnée reçue") : r.message();
        }
    } catch (const SqliteErreur& e) {
        resultat = messageEchecBase(e, QStringLiteral("La réception des bus n'a pas abouti."));
    } catch (const std::exception& e) {
        resultat = QStringLiteral("Erreur lors de la synchronisation : ") + erreurDe(e);
    }
    if (!moi) co_return;
    _chargement = false;
    afficher();
    // Not awaited, so the message below appears while the list is loading. In online mode this
    // reads from the server, not from the table just filled.
    if (recharger) _loadBuses();
    BarreMessage::afficher(this, resultat, BarreMessage::neutre());
}
}
