/*
 * Shows a shop's restaurant tables, or its bill reservations, as a grid of tiles with a search,
 * open totals and actions to add, rename, delete and open one. One class serves both through a set
 * of texts and a reservations flag. A load fills _chargees from the server or the local database,
 * then _totaux; _affichees is the part on show and remplirGrille draws it. Adding, renaming and
 * deleting write first, then load again through _fetchTables. Online, a timer asks for a version
 * and loads silently when it changes. The work runs in coroutines, so the code checks a QPointer
 * to the screen after a co_await before touching members.
 */
#include "restaurant/tables_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "historique/report_service.h"
#include "historique/rapport_ventes_client.h"
#include "historique/sales_report_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/echange_tables.h"
#include "restaurant/elements_resto.h"
#include "restaurant/rapport_ventes_serveur.h"
#include "restaurant/tables_reseau.h"
#include "restaurant/ventes_resto_screen.h"
#include "services/echec_base.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/sync_stats_screen.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Online requests of this screen all go to this one script; the "action" field of the form chooses
// the operation.
const QString scriptTables = QStringLiteral("/zolt/mob/api_ventes_resto_mobile.php");

// Read from the preferences at each call, so a request carries the values of the moment. Callers
// that load or poll give up when either one is empty.
QString idmTables() { return prefs().texte(QStringLiteral("idm")); }
QString sucTables() { return prefs().texte(QStringLiteral("idsuc")); }

// One request of the tables screen: the answer when HTTP 200 brought a JSON object; throws
// with the reason otherwise.
QCoro::Task<QJsonObject> requeteTables(ChampsFormulaire champs, int secondes)
{
    // The order matters: without an answer the HTTP status means nothing, and without a 200 the
    // body is not worth reading. A refusal by the server is not thrown here: it comes back as a
    // normal object, which the caller tests with reussi().
    const ReponseApi r = co_await ApiHttp::postUnique(scriptTables, champs, std::chrono::seconds(secondes));
    if (!r.ok) throw std::runtime_error((r.erreur.isEmpty() ? restaurant::messageConnexion() : r.erreur).toStdString());
    if (r.statutHttp != 200) throw std::runtime_error(("Erreur HTTP " + QString::number(r.statutHttp)).toStdString());
    if (!r.jsonValide) throw std::runtime_error(r.erreurJson.toStdString());
    co_return r.json;
}

// A missing or non-text "status" reads as an empty string, so it counts as a refusal.
bool reussi(const QJsonObject& o) { return o.value(QStringLiteral("status")).toString() == QLatin1String("success"); }
QString messageOu(const QJsonObject& o, const QString& defaut)
{
    // A missing "message", or one that is not text, also reads as empty and gives way to the
    // default.
    const QString m = o.value(QStringLiteral("message")).toString();
    return m.isEmpty() ? defaut : m;
}

// Each tile carries its whole table row as a map under this role, so a click or a menu gets the
// table from the model index without looking it up by position in _affichees, which a search or a
// reload may have changed.
enum RoleTable { RoleLigne = Qt::UserRole + 1 };
}

// The texts are positional: they must stay in the order of the fields of Variante. The closing
// flag is the one that changes behaviour, the rest being wording.
TablesScreen::TablesScreen(QWidget* parent)
    : TablesScreen({QStringLiteral("TablesScreen"), QStringLiteral("Tables clients"), QStringLiteral(" place·s"), QStringLiteral("Rechercher une table..."),
                    QStringLiteral("Ajouter une table"), QStringLiteral("Modifier la table"), QStringLiteral("Nom de la table"),
                    QStringLiteral("Voulez-vous vraiment supprimer cette table ?"), QStringLiteral("table"), QStringLiteral("Table"), false},
                   parent)
{
}

// The flag set to true keeps this screen on the local database, skips the choice of a server when
// a tile is opened, drops several reports from the menu and leaves adding to the Admin role.
ReservationsScreen::ReservationsScreen(QWidget* parent)
    : TablesScreen({QStringLiteral("ReservationsScreen"), QStringLiteral("Réservations de facture"), QStringLiteral(" client·s"),
                    QStringLiteral("Rechercher une réservation..."), QStringLiteral("Ajouter une réservation"), QStringLiteral("Modifier la réservation"),
                    QStringLiteral("Nom du client"), QStringLiteral("Voulez-vous vraiment supprimer cette réservation ?"), QStringLiteral("réservation"),
                    QStringLiteral("Réservation"), true},
                   parent)
{
}

// Mode, sector, role and report right are read once, before construire() uses them for the
// buttons. A preference changed later is seen by the next screen created, not by this one.
TablesScreen::TablesScreen(Variante v, QWidget* parent) : EcranModule(v.nomClasse, v.titre, parent), _v(v)
{
    const auto& p = prefs();
    // Reservations stay local even when internet_only is "oui". For tables, a preference that was
    // never set counts as "non", hence local.
    _enLigne = !_v.reservations && p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    _secteur = p.texte(QStringLiteral("secteur"), QStringLiteral("secteur"));
    _role = p.texte(QStringLiteral("role"));
    _voirRapport = p.texte(QStringLiteral("voir_rapport_vente"));
    construire();
    // The poll follows the application: stopped while it is hidden or suspended, started again
    // (after a new random delay) when it comes back. A desktop window merely without focus keeps polling.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // The other two states, active and inactive, both lead to the start, which returns at once
        // when a timer is already running; moving between windows therefore does not reset the
        // poll.
        if (s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended) _stopTablesPolling();
        else _startTablesPolling();
    });
    // Waits for the event loop, so the first load runs once construction is over. With this as
    // context, Qt drops the call if the screen is deleted before then. The load is not awaited:
    // polling is set up while the first answer may still be on its way.
    QTimer::singleShot(0, this, [this] {
        _fetchTables();
        _startTablesPolling();
    });
}

TablesScreen::~TablesScreen() { _stopTablesPolling(); }

// The bounds are inclusive: 1200 pixels give 9 columns, 1199 give 7, 800 still give 7 and 799 give
// 3.
int TablesScreen::colonnes(int largeur) { return largeur >= 1200 ? 9 : largeur >= 800 ? 7 : 3; }

QString TablesScreen::nomServeurCourt(const QString& nom) { return restaurant::nomServeurCourt(nom); }

// Amounts may arrive as numbers or as text with a decimal comma: " 12,50 " gives 12.5. Null, empty
// or unreadable values give 0, so a caller never has to handle a failed conversion.
double TablesScreen::_toDouble(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return 0;
    bool ok = false;
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : 0;
}

void TablesScreen::construire()
{
    _compte = new QLabel(QStringLiteral("0") + _v.suffixeCompte);
    _compte->setObjectName(QStringLiteral("nombrePlaces"));
    _compte->setStyleSheet(QStringLiteral("color:#CFD8DC;"));
    ajouterAction(_compte);
    auto* menu = boutonOutil(this, QStringLiteral("menuTables"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    auto* m = new QMenu(menu);
    m->setObjectName(QStringLiteral("menuTablesListe"));
    // The signal comes at each opening, so the menu is emptied first; without clear() the entries
    // would pile up from one opening to the next.
    connect(m, &QMenu::aboutToShow, this, [this, m] {
        m->clear();
        const auto entree = [this, m](const QString& texte, const QString& valeur, std::function<void()> f) {
            QAction* a = m->addAction(texte);
            a->setObjectName(valeur);
            a->setData(valeur);
            connect(a, &QAction::triggered, this, f);
        };
        // Callbacks take this helper by copy, since it is a local that is gone by the time an
        // entry is triggered. A screen that finds no navigator to receive it is deleted here, as
        // nothing else would own it.
        const auto pousser = [this](QWidget* e) {
            if (auto* n = navigateurDe(this)) n->push(e);
            else delete e;
        };
        const QString quoi = _v.reservations ? QStringLiteral("Réservations") : QStringLiteral("Tables");
        entree(QStringLiteral("Importer les ") + quoi, QStringLiteral("importer"), [pousser] { pousser(new SyncStatsScreen(1)); });
        entree(QStringLiteral("Exporter les ") + quoi, QStringLiteral("envoi"), [pousser] { pousser(new SyncStatsScreen(0)); });
        if (_role == QLatin1String("Admin") && !_v.reservations)
            entree(QStringLiteral("Rapport des Ventes par Serveur"), QStringLiteral("rapport_serveur"), [this] { RapportVentesServeur::show(this); });
        if (_voirRapport == QLatin1String("oui")) {
            // creerEcranDisponible may give no screen; the entry then does nothing.
            entree(QStringLiteral("Historique Mensuelle des Ventes"), QStringLiteral("Historique des Ventes"), [pousser] {
                if (QWidget* e = creerEcranDisponible(QStringLiteral("HistoriqueVentes"))) pousser(e);
            });
            entree(QStringLiteral("Rapport des Ventes"), QStringLiteral("Rapport des Ventes"), [this] { SalesReportService::generateSalesReport(this); });
            if (!_v.reservations)
                entree(QStringLiteral("Rapport des Ventes par Client"), QStringLiteral("rapport_client"), [this] { RapportVentesClient::show(this); });
        }
        entree(QStringLiteral("Factures"), QStringLiteral("Factures"), [pousser] {
            if (QWidget* e = creerEcranDisponible(QStringLiteral("HistoriqueFactureScreen"))) pousser(e);
        });
        if (!_v.reservations)
            entree(QStringLiteral("Ventes par Catégorie"), QStringLiteral("category"), [this] { ReportService::showReportModal(this); });
    });
    menu->setMenu(m);
    ouvrirMenuAuClic(menu);
    ajouterAction(menu);

    _recherche = new QLineEdit;
    _recherche->setObjectName(QStringLiteral("rechercheTable"));
    _recherche->setPlaceholderText(_v.indicationRecherche);
    // Drops the three dots that end the hint, so a screen reader gets "Rechercher une table"
    // instead of "Rechercher une table...". A hint written without them would lose three letters.
    _recherche->setAccessibleName(_v.indicationRecherche.chopped(3));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    connect(_recherche, &QLineEdit::textChanged, this, &TablesScreen::_filterTables);
    corps()->addWidget(_recherche);

    _modele = new QStandardItemModel(this);
    _grille = restaurant::grilleTables(_modele, QStringLiteral("grilleTables"), this, {});
    connect(_grille, &QListView::activated, this, [this](const QModelIndex& i) { choisirTable(i.data(RoleLigne).toMap()); });
    connect(_grille, &QListView::clicked, this, [this](const QModelIndex& i) { choisirTable(i.data(RoleLigne).toMap()); });
    // A press between tiles gives an invalid index and opens nothing. The row is copied before
    // exec(), which runs its own event loop: a reload may rebuild the model while the menu is
    // open, and the index would no longer be usable.
    connect(_grille, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = _grille->indexAt(pos);
        if (!i.isValid()) return;
        const QVariantMap t = i.data(RoleLigne).toMap();
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("menuTable"));
        menu.addAction(QStringLiteral("Modifier"), this, [this, t] { demanderRenommer(t); });
        menu.addAction(QStringLiteral("Supprimer"), this, [this, t] { demanderSuppression(t); });
        menu.exec(_grille->viewport()->mapToGlobal(pos));
    });
    corps()->addWidget(_grille, 1);

    _progression = new QProgressBar;
    _progression->setObjectName(QStringLiteral("chargementTables"));
    // An empty range makes Qt draw a busy bar, as the length of a load is not known.
    _progression->setRange(0, 0);
    _progression->setTextVisible(false);
    _progression->setMaximumHeight(4);
    _progression->hide();
    corps()->addWidget(_progression);

    const restaurant::BoutonsListe boutons = restaurant::boutonsListe(corps(), QStringLiteral("Table"), _v.titreAjout);
    // Anyone may add a table, but only the Admin role sees the button that adds a reservation.
    boutons.ajouter->setVisible(!_v.reservations || _role == QLatin1String("Admin"));
    restaurant::activerSelonChoix(boutons, _grille);
    connect(boutons.modifier, &QPushButton::clicked, this, [this] {
        if (const QVariantMap t = tableCourante(); !t.isEmpty()) demanderRenommer(t);
    });
    connect(boutons.supprimer, &QPushButton::clicked, this, [this] {
        if (const QVariantMap t = tableCourante(); !t.isEmpty()) demanderSuppression(t);
    });
    connect(boutons.ajouter, &QPushButton::clicked, this, &TablesScreen::ouvrirAjout);
}

// With no current tile the index is invalid and the map comes back empty; the buttons rely on this
// to do nothing.
QVariantMap TablesScreen::tableCourante() const { return _grille->currentIndex().data(RoleLigne).toMap(); }

void TablesScreen::message(const QString& texte)
{
    // Coroutines may finish long after the user has moved on; their message is dropped unless this
    // screen is still the one on show.
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, BarreMessage::neutre(), 4000);
}

// The count is that of the loaded tables, not of those a search leaves visible, which is why
// filtering does not call this.
void TablesScreen::majTitre()
{
    _compte->setText(QString::number(_nombre) + _v.suffixeCompte);
    _progression->setVisible(_chargement);
}

void TablesScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    majGrille();
}

// Square tiles, as many per row as the window's width allows.
void TablesScreen::majGrille() { restaurant::ajusterTuiles(_grille, _modele, colonnes(width())); }

// Rebuilds every tile from _affichees and _totaux. The current row is read before clear(), which
// loses it, and restored by position: with row 4 current and three tiles left, nothing is
// selected.
void TablesScreen::remplirGrille()
{
    const int courant = _grille->currentIndex().row();
    _modele->clear();
    const bool sombre = palette().color(QPalette::Window).lightness() < 128;
    // Totals are matched by the table's iu; a table without an entry shows 0.
    for (const auto& t : _affichees) _modele->appendRow(restaurant::tuileTable(t, _totaux.value(texteOuVide(t.value(QStringLiteral("iu")))), sombre, RoleLigne));
    if (courant >= 0 && courant < _modele->rowCount()) _grille->setCurrentIndex(_modele->index(courant, 0));
    majGrille();
}

void TablesScreen::_filterTables()
{
    // Starts again from _chargees at each change, so deleting a letter brings tiles back without a
    // request. Case is ignored and the text may stand anywhere in the table's or the server's
    // name: "ras" finds "Terrasse 2".
    const QString t = _recherche->text().toLower();
    _affichees.clear();
    for (const auto& l : _chargees)
        if (t.isEmpty() || texteOuVide(l.value(QStringLiteral("nom_tbl"))).toLower().contains(t) || texteOuVide(l.value(QStringLiteral("serveur"))).toLower().contains(t))
            _affichees << l;
    remplirGrille();
}

// Loads the tables, then their totals, and redraws. The silent form, used by the poll, leaves the
// progress bar alone; failures are reported in both forms and do not reach the caller as
// exceptions.
QCoro::Task<> TablesScreen::_fetchTables(bool silencieux)
{
    QPointer<TablesScreen> moi(this);
    const QString idm = idmTables(), suc = sucTables();
    if (idm.isEmpty() || suc.isEmpty()) {
        journal(QStringLiteral("idm ou idsuc est vide, requête non exécutée."));
        co_return;
    }
    // Counts the operations in progress, which nest: adding a table brings it to 1, the reload it
    // awaits to 2, then each gives its own back. The exits taken when the screen is gone skip the
    // decrement, since the counter went with it.
    ++_travaux;
    if (!silencieux) {
        _chargement = true;
        majTitre();
    }
    try {
        if (_enLigne) {
            const QJsonObject o = co_await requeteTables(champsDe("action", "get_tables", "idm", idm, "id_suc", suc), 15);
            if (!moi) co_return;
            // On a refusal the previous list and count stay in place under the message, and the
            // totals are still read again for them.
            if (reussi(o)) {
                _chargees.clear();
                for (const auto& v : o.value(QStringLiteral("data")).toArray()) _chargees << v.toObject().toVariantMap();
                _nombre = int(_chargees.size());
            } else {
                message(messageOu(o, QStringLiteral("Erreur chargement")));
            }
        } else {
            // The queries below are direct calls, so the database is awaited first.
            co_await bdd().database();
            if (!moi) co_return;
            // The serving device takes back the tables it holds without an open line.
            if (prefs().texte(QStringLiteral("reseau_local_serveur")) == QLatin1String("oui"))
                restaurant::reseau::rendreTablesVides(restaurant::reseau::identifiantAppareil());
            // A client device gives back, through its outbox, the tables it holds without an open line.
            else if (prefs().texte(QStringLiteral("reseau_local")) == QLatin1String("oui"))
                restaurant::reseau::rendreTablesVidesClient();
            _chargees = bdd().rawQuery(QStringLiteral("SELECT * FROM tbl WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY id"), {idm, suc});
            _nombre = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS count FROM tbl WHERE idm = ? AND id_suc = ? AND status = ?"), {idm, suc, QStringLiteral("0")})
                          .value(0)
                          .value(QStringLiteral("count"))
                          .toInt();
        }
        _affichees = _chargees;
        co_await _chargerTotaux();
        if (!moi) co_return;
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur réseau : ") + texteEchec(e, QStringLiteral("Les tables n'ont pas pu être lues.")));
    }
    // Success, refusal and failure all meet here, so the bar is hidden and the grid redrawn in
    // each case; after a failure it shows whatever the lists hold at that point.
    if (!moi) co_return;
    --_travaux;
    if (!silencieux) _chargement = false;
    majTitre();
    remplirGrille();
}

// The open totals of the loaded tables: one grouped query locally, one request per table online.
QCoro::Task<> TablesScreen::_chargerTotaux()
{
    QPointer<TablesScreen> moi(this);
    const QString idm = idmTables(), suc = sucTables();
    QHash<QString, double> totaux;
    if (!_enLigne) {
        // A table's tile shows what its bill comes to, tax in and discount off; a reservation's
        // tile shows the bill's sale prices alone.
        const QString somme = _v.reservations ? QStringLiteral("SUM(tot_pv)") : QStringLiteral("SUM(tot_pv + COALESCE(tva,0) - COALESCE(remise,0))");
        // A line with tot_pv 100, tva 16 and remise 6 adds 110 to a table but 100 to a
        // reservation. COALESCE is needed because a NULL tax or discount would make the whole line
        // NULL, and SUM would leave it out. Tables without an open line get no row, hence no
        // entry.
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT tableid, %1 AS total FROM ventes "
                                                           "WHERE status = 3 AND idm = ? AND id_suc = ? AND tableid IS NOT NULL GROUP BY tableid")
                                                .arg(somme),
                                            {idm, suc}))
            totaux.insert(texteOuVide(l.value(QStringLiteral("tableid"))), _toDouble(l.value(QStringLiteral("total"))));
        _totaux = totaux;
        co_return;
    }
    // Works on a copy, because another load may replace _chargees while a request is awaited and
    // break the loop's iteration.
    const Lignes tables = _chargees;
    for (const auto& t : tables) {
        const QString iu = texteOuVide(t.value(QStringLiteral("iu")));
        // The try stands inside the loop so that one failed request costs only its own table: it
        // is reported, gets no entry, and the next table is asked.
        try {
            const QJsonObject o = co_await requeteTables(champsDe("action", "get_total_amount", "table_iu", iu, "idm", idm, "id_suc", suc), 10);
            if (!moi) co_return;
            totaux.insert(iu, reussi(o) ? _toDouble(o.value(QStringLiteral("total")).toVariant()) : 0);
        } catch (const std::exception& e) {
            if (!moi) co_return;
            message(QStringLiteral("Une erreur s'est produite. ") + texteEchec(e, QStringLiteral("Le total de la table n'a pas pu être lu.")));
        }
    }
    // The new totals replace the old ones in one go at the end, so a redraw during the requests
    // never sees a half-filled set.
    _totaux = totaux;
}

// A stopped timer still exists, so its presence alone does not mean that polling runs.
bool TablesScreen::sondageActif() const { return _minuterie && _minuterie->isActive(); }

// Polling runs in two stages: a single shot after a random delay, then a regular timer. It does
// nothing for local tables or when either stage is already running.
void TablesScreen::_startTablesPolling()
{
    if (!_enLigne || sondageActif()) return;
    if (_minuterie) _minuterie->deleteLater();
    _minuterie = new QTimer(this);
    _minuterie->setSingleShot(true);
    // Between 0 and 2999 ms, which spreads out the requests of devices opened or woken together.
    _minuterie->setInterval(int(QRandomGenerator::global()->bounded(3000)));
    connect(_minuterie, &QTimer::timeout, this, [this] {
        _pollTablesVersion();
        // This runs inside the timer's own signal, so the timer must be released with
        // deleteLater(): destroying it here would pull it away from under the emission.
        if (_minuterie) _minuterie->deleteLater();
        _minuterie = new QTimer(this);
        _minuterie->setInterval(periodeSondageMs);
        connect(_minuterie, &QTimer::timeout, this, [this] { _pollTablesVersion(); });
        _minuterie->start();
    });
    _minuterie->start();
}

void TablesScreen::_stopTablesPolling()
{
    // Stopping during the random delay also prevents the regular timer, which is created only when
    // that first shot fires. The object is kept and replaced at the next start.
    if (_minuterie) _minuterie->stop();
}

QCoro::Task<> TablesScreen::_pollTablesVersion()
{
    // The timer keeps ticking while another screen covers this one, but no request leaves. A tick
    // is also skipped while the previous poll, including the reload it may have started, is
    // unfinished.
    if (!ecranToujoursAffiche(this) || !_enLigne || _sondageEnCours) co_return;
    QPointer<TablesScreen> moi(this);
    const QString idm = idmTables(), suc = sucTables();
    if (idm.isEmpty() || suc.isEmpty()) co_return;
    _sondageEnCours = true;
    try {
        const QJsonObject o = co_await requeteTables(champsDe("action", "get_tables_version", "idm", idm, "id_suc", suc), 8);
        if (!moi) co_return;
        // Going through QVariant accepts a version sent as a number as well as one sent as text.
        const QString v = o.value(QStringLiteral("version")).toVariant().toString();
        if (reussi(o) && !v.isEmpty()) {
            // The first version seen is only noted, as the screen loads its tables on opening
            // anyway. With "12" noted, another "12" does nothing, while "13" is noted in turn and
            // triggers a silent reload.
            if (_version.isEmpty()) {
                _version = v;
            } else if (v != _version) {
                _version = v;
                co_await _fetchTables(true);
                if (!moi) co_return;
            }
        }
    } catch (const std::exception&) {
    }
    // Reached after a failure too: a failed poll shows nothing and the next tick tries again.
    // Leaving the flag set would end polling for the life of the screen.
    if (moi) _sondageEnCours = false;
}

void TablesScreen::ouvrirAjout()
{
    QPointer<TablesScreen> moi(this);
    const auto d = restaurant::dialogueNom(this, QStringLiteral("dialogueAjoutTable"), _v.titreAjout, _nomSaisi, _v.indicationNom, QStringLiteral("nomTable"),
                                           QStringLiteral("Ajouter"), QStringLiteral("confirmerAjout"), false, [moi](const QString& nom) {
                                               if (moi) moi->_addTable(nom);
                                           });
    // The typed text is kept at each change and handed to the next add dialog, so a name is not
    // lost when the dialog closes before it is saved.
    connect(d.champ, &QLineEdit::textChanged, this, [this](const QString& t) { _nomSaisi = t; });
}

void TablesScreen::demanderRenommer(const QVariantMap& table)
{
    // Renaming needs the Admin role and a total of 0 as last loaded, without a new query. Writing
    // the test as "not equal to 0" negated also refuses a total that is not a number, which would
    // pass a plain "different from or above 0" check.
    if (!(_totaux.value(texteOuVide(table.value(QStringLiteral("iu")))) == 0) || _role != QLatin1String("Admin")) {
        message(QStringLiteral("Vous ne pouvez pas modifier cette ") + _v.nomRefus + QLatin1Char('.'));
        return;
    }
    _nomSaisi = texteOuVide(table.value(QStringLiteral("nom_tbl")));
    QPointer<TablesScreen> moi(this);
    const auto d = restaurant::dialogueNom(this, QStringLiteral("dialogueRenommerTable"), _v.titreRenommer, _nomSaisi, _v.indicationNom,
                                           QStringLiteral("nomTable"), QStringLiteral("Modifier"), QStringLiteral("confirmerRenommer"), true,
                                           [moi, table](const QString& nom) {
                                               if (moi) moi->_updateTable(table, nom);
                                           });
    connect(d.champ, &QLineEdit::textChanged, this, [this](const QString& t) { _nomSaisi = t; });
}

void TablesScreen::demanderSuppression(const QVariantMap& table)
{
    // The same condition as for renaming, checked before asking for confirmation; _deleteTable
    // checks again for open lines once the user has agreed.
    if (!(_totaux.value(texteOuVide(table.value(QStringLiteral("iu")))) == 0) || _role != QLatin1String("Admin")) {
        message(QStringLiteral("Vous ne pouvez pas supprimer cette ") + _v.nomRefus + QLatin1Char('.'));
        return;
    }
    QPointer<TablesScreen> moi(this);
    restaurant::dialogueSuppressionTable(this, _v.texteSuppression, [moi, table] {
        if (moi) moi->_deleteTable(table);
    });
}

// One change of a table on the server: its success message, or the server's refusal.
QCoro::Task<bool> TablesScreen::ecrireEnLigne(ChampsFormulaire champs, QString succes)
{
    // False means refused or screen gone, so the caller must check its own pointer before going
    // on. A request that fails is not turned into false: its exception goes through to the
    // caller's catch.
    QPointer<TablesScreen> moi(this);
    const QJsonObject o = co_await requeteTables(std::move(champs), 15);
    if (!moi) co_return false;
    message(reussi(o) ? succes : messageOu(o, QStringLiteral("Erreur")));
    co_return reussi(o);
}

QCoro::Task<> TablesScreen::_addTable(QString nom)
{
    QPointer<TablesScreen> moi(this);
    ++_travaux;
    try {
        if (_enLigne) {
            // The device chooses the identifier itself. The time stamp stops at the second,
            // 14:05:09 ending it in 140509, so the suffix is what separates two tables added
            // within the same second.
            const QString iu = Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + rand4();
            const bool fait = co_await ecrireEnLigne(champsDe("action", "add_table", "nom_tbl", nom, "idm", idmTables(), "id_suc", sucTables(), "iu", iu),
                                                     QStringLiteral("Table ajoutée avec succès"));
            if (!moi) co_return;
            // After a refusal there is nothing new to load, and ecrireEnLigne has already shown
            // the reason.
            if (fait) co_await _fetchTables();
            if (!moi) co_return;
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            // A refusal is caught apart so that its text appears as it is, without the "Erreur : "
            // prefix, and so that the reload and the sending below still take place.
            try {
                // "no" is the value choisirTable looks for in the serveur column to ask who serves
                // the table; a reservation does not use it.
                restaurant::ajouterTable(nom, _v.reservations ? QString() : QStringLiteral("no"), _v.libelleDoublon);
            } catch (const restaurant::RefusResto& r) {
                message(r.texte());
            }
            co_await _fetchTables();
            if (!moi) co_return;
            // Comes after the reload, so the grid is up to date before the wait for the network
            // begins.
            co_await envoiTables();
            if (!moi) co_return;
        }
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("La table n'a pas été enregistrée.")));
    }
    if (moi) --_travaux;
}

QCoro::Task<> TablesScreen::envoiTables()
{
    // Online tables are written straight to the server, so there is nothing to send.
    if (_enLigne) co_return;
    QPointer<TablesScreen> moi(this);
    _chargement = true;
    majTitre();
    QString m = co_await restaurant::envoiTables();
    if (!moi) co_return;
    // The shared sending function speaks of tables, so its success text is swapped for
    // reservations. The comparison is on the exact sentence: rewording it there without changing
    // it here would show the tables' wording on this screen.
    if (_v.reservations && m == QStringLiteral("Tables synchronisées en ligne avec succès !")) m = QStringLiteral("Réservations synchronisées en ligne avec succès !");
    _chargement = false;
    majTitre();
    if (!m.isEmpty()) message(m);
}

QCoro::Task<> TablesScreen::_updateTable(QVariantMap table, QString nom)
{
    QPointer<TablesScreen> moi(this);
    ++_travaux;
    try {
        if (_enLigne) {
            // The result is not needed: the message has been shown either way, and the reload that
            // follows displays the name the server really holds.
            co_await ecrireEnLigne(champsDe("action", "update_table", "id", texteOuVide(table.value(QStringLiteral("id"))), "nom_tbl", nom, "idm", idmTables()),
                                   QStringLiteral("Nom modifié"));
            if (!moi) co_return;
        } else {
            restaurant::renommerTable(table.value(QStringLiteral("id")), nom);
        }
        co_await _fetchTables();
        if (!moi) co_return;
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("Le nom de la table n'a pas été enregistré.")));
    }
    if (moi) --_travaux;
}

QCoro::Task<> TablesScreen::_deleteTable(QVariantMap table)
{
    QPointer<TablesScreen> moi(this);
    ++_travaux;
    const QString iu = texteOuVide(table.value(QStringLiteral("iu")));
    bool donnees = _totaux.value(iu) > 0;
    try {
        // A total of 0 does not prove that the table is empty: a single open line priced 0 gives a
        // total of 0 but a count of 1, and blocks the deletion. The CAST makes the comparison hold
        // whether status is stored as a number or as text.
        if (!_enLigne && !donnees)
            donnees = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS c FROM ventes WHERE tableid = ? AND CAST(status AS TEXT) = ? AND idm = ? AND id_suc = ?"),
                                     {iu, QStringLiteral("3"), idmTables(), sucTables()})
                          .value(0)
                          .value(QStringLiteral("c"))
                          .toInt() > 0;
        if (donnees) {
            // Reloads first, so the grid behind the notice shows the current totals. The sheet is
            // created only after the pointer check, as it takes this screen as its parent.
            co_await _fetchTables();
            if (!moi) co_return;
            auto* f = new FeuilleBas(this, 0.3, QStringLiteral("feuilleInformation"));
            auto* l = new QVBoxLayout(f->panneau());
            auto* titre = new QLabel(QStringLiteral("<b>Information</b>"));
            l->addWidget(titre);
            l->addWidget(new QLabel(QStringLiteral("Vous ne pouvez pas supprimer lorsu'il y a des données ")));
            auto* ok = new QPushButton(QStringLiteral("OK"));
            ok->setObjectName(QStringLiteral("okInformation"));
            connect(ok, &QPushButton::clicked, f, &FeuilleBas::fermer);
            l->addWidget(ok);
            f->ouvrir();
        } else if (_enLigne) {
            co_await ecrireEnLigne(champsDe("action", "delete_table", "id", texteOuVide(table.value(QStringLiteral("id"))), "idm", idmTables()),
                                   QStringLiteral("Table supprimée"));
            if (!moi) co_return;
            co_await _fetchTables();
            if (!moi) co_return;
        } else {
            // No co_await stands between the count of open lines and this call. Adding one would
            // let another handler put a line on the table in between.
            restaurant::supprimerTable(table.value(QStringLiteral("id")));
            co_await _fetchTables();
            if (!moi) co_return;
        }
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("La table n'a pas été supprimée.")));
    }
    if (moi) --_travaux;
}

// Missing identifiers, a refusal or a failed online request all give an empty list, without a
// message. No member is read after a suspension, which is why there is no QPointer here.
QCoro::Task<Lignes> TablesScreen::_getServeurs()
{
    const QString idm = idmTables(), suc = sucTables();
    if (idm.isEmpty() || suc.isEmpty()) co_return Lignes{};
    if (!_enLigne) {
        co_await bdd().database();
        co_return bdd().rawQuery(QStringLiteral("SELECT * FROM serveurs WHERE idm = ? AND id_suc = ? AND status = '0'"), {idm, suc});
    }
    try {
        const QJsonObject o = co_await requeteTables(champsDe("action", "get_serveurs", "idm", idm, "id_suc", suc), 10);
        Lignes r;
        if (reussi(o))
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) r << v.toObject().toVariantMap();
        co_return r;
    } catch (const std::exception&) {
        co_return Lignes{};
    }
}

// choisirTable starts this without awaiting it, so the parameters are taken by value: they live in
// the coroutine while the caller moves on to the sales screen. For the same reason errors are
// handled here, since no caller would receive them.
QCoro::Task<> TablesScreen::_updateServeur(QVariantMap table, QString serveur)
{
    QPointer<TablesScreen> moi(this);
    ++_travaux;
    try {
        if (_enLigne) {
            const QJsonObject o = co_await requeteTables(champsDe("action", "update_serveur_table", "table_id", texteOuVide(table.value(QStringLiteral("id"))), "serveur",
                                                                  serveur, "idm", idmTables()),
                                                         15);
            if (moi && !reussi(o)) message(messageOu(o, QStringLiteral("Erreur")));
        } else {
            restaurant::donnerServeur(table.value(QStringLiteral("id")), serveur);
        }
    } catch (const std::exception& e) {
        if (moi) message(QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("Le serveur de la table n'a pas été enregistré.")));
    }
    if (moi) --_travaux;
}

QCoro::Task<std::optional<QString>> TablesScreen::choisirServeur(Lignes serveurs)
{
    // Only the wording depends on the sector, and on this exact text; the list offered is the
    // same.
    const bool salon = _secteur == QLatin1String("SALON DE COIFFURE MIXTE");
    QStringList noms;
    for (const auto& s : serveurs) noms << texteOuVide(s.value(QStringLiteral("nom")));
    co_return co_await restaurant::feuilleServeurs(this, noms, salon ? QStringLiteral("Choisir un coiffeur") : QStringLiteral("Choisir un serveur"),
                                                   salon ? QStringLiteral("Rechercher un coiffeur") : QStringLiteral("Rechercher un serveur"));
}

// Opens the sales screen for a tile, asking first who serves the table if nobody does yet. The row
// is taken by value because the grid may be rebuilt while the sheet is open.
QCoro::Task<> TablesScreen::choisirTable(QVariantMap table)
{
    QPointer<TablesScreen> moi(this);
    QString serveur = _v.reservations ? QString() : texteOuVide(table.value(QStringLiteral("serveur")));
    if (serveur == QLatin1String("no")) {
        const Lignes serveurs = co_await _getServeurs();
        if (!moi) co_return;
        const std::optional<QString> nom = co_await choisirServeur(serveurs);
        if (!moi) co_return;
        // Closing the sheet without a choice does not cancel the opening: the sales screen then
        // receives "no" as the server.
        if (nom) {
            serveur = *nom;
            _updateServeur(table, serveur);
        }
    }
    // Read at each opening, unlike the mode kept in _enLigne, so a change of the local-network
    // preferences applies to the next table opened.
    const auto& p = prefs();
    const QString iu = texteOuVide(table.value(QStringLiteral("iu"))), nom = texteOuVide(table.value(QStringLiteral("nom_tbl")));
    QWidget* e = nullptr;
    const QVariantMap args{{QStringLiteral("iuTable"), iu}, {QStringLiteral("nomTable"), nom}, {QStringLiteral("nomServeur"), serveur}};
    // The serving role is tested before the client role, as in _fetchTables, so a device with both
    // preferences set acts as the serving one. Reservations, devices outside the local network and
    // a screen that could not be created all end with the plain VentesRestoScreen below.
    if (_v.reservations) e = nullptr;
    else if (p.texte(QStringLiteral("reseau_local_serveur")) == QLatin1String("oui")) e = creerEcranDisponible(QStringLiteral("VentesRestoServeurScreen"), args);
    else if (p.texte(QStringLiteral("reseau_local")) == QLatin1String("oui")) e = creerEcranDisponible(QStringLiteral("VentesRestoClientScreen"), args);
    if (!e) e = new VentesRestoScreen(iu, nom, serveur);
    // As in the menu, a screen that no navigator takes is deleted here.
    if (auto* n = navigateurDe(this)) n->push(e);
    else delete e;
}
}
