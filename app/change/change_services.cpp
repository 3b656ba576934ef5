/*
 * Runs the screen that lists currency pairs, lets the user edit them and records exchanges made
 * with them. Currencies load first, then pairs, from the local database or, when the internet_only
 * preference is "oui", from the server. Pairs land in _services, the search narrows them into
 * _filtres, and the table mirrors _filtres row for row. The pair form writes to the _f fields,
 * which _saveService checks and stores before reloading the list. An exchange goes from the
 * operation sheet to the client dialog, then to _saveOperation, which records it with two cash
 * movements and opens the print screen. Work that waits runs in coroutines, which hold a QPointer
 * to the page and test it before touching members again.
 */
#include "change/change_services.h"
#include "change/impression_transaction_change.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

namespace {
// A pair's rates, as the table keeps them: above 0, at most four decimals.
const nombres::ReglesSaisie reglesTaux{.decimales = 4, .zeroPermis = false};
// The "action" field of each request picks what the script does: the pairs script receives list,
// combination, insert, update and update_status, the operations script insert, and the currencies
// script list.
const QString scriptProduits = QStringLiteral("/zolt/mob/api_produits_change.php");
const QString scriptOperations = QStringLiteral("/zolt/mob/api_operations_change.php");
const QString scriptDevisesListe = QStringLiteral("/zolt/mob/api_devises.php");

// Reads the stored preference again at each call, so the methods below pick up idm and idsuc at
// the time they run.
QString pref(const char* cle) { return prefs().texte(QString::fromLatin1(cle)); }
QString erreurTexte(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The operation record's keys, in the order they are written and posted.
const QStringList& clesOperation()
{
    // _saveOperation walks this list to build the online request, so a key added to its record but
    // not here is saved locally and never posted. A key listed here but absent from the record is
    // posted from an empty QVariant.
    static const QStringList cles{QStringLiteral("date_operation"), QStringLiteral("provenance"), QStringLiteral("restituer"),
                                  QStringLiteral("montant_recu"),   QStringLiteral("montant_remis"), QStringLiteral("taux_applique"),
                                  QStringLiteral("profit"),         QStringLiteral("devise_profit"), QStringLiteral("user"),
                                  QStringLiteral("nom_user"),       QStringLiteral("client"),      QStringLiteral("tel_client"),
                                  QStringLiteral("idm"),            QStringLiteral("id_suc"),      QStringLiteral("status"),
                                  QStringLiteral("iu")};
    return cles;
}

// Turns a record value into the text of a form field. Doubles take their own path through
// reelCourt so that rates and amounts share one number format; other types go through
// guichet::texte.
QString enTexte(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) return nombres::reelCourt(v.toDouble());
    return guichet::texte(v);
}

QLabel* titreFeuille(QWidget* parent, const QString& texte, const QString& couleur)
{
    // The title's size is relative to the inherited font: at 10 points it becomes 14. Bold and
    // size are set on a copy of the font, which has no effect on the label until setFont.
    auto* t = new QLabel(texte, parent);
    t->setObjectName(QStringLiteral("titreFeuille"));
    QFont f = t->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    t->setFont(f);
    t->setStyleSheet(QStringLiteral("color:") + couleur + QLatin1Char(';'));
    return t;
}

QFrame* poignee(QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setFixedSize(40, 4);
    p->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    return p;
}
}

// Builds the bar, the menu, the search field, the list and the action row, then connects them.
// _init comes last because its first call, montrer, already uses the table, its selection model
// and the three row buttons.
ChangeServicesPage::ChangeServicesPage(QWidget* parent) : EcranModule(QStringLiteral("ChangeServicesPage"), QStringLiteral("Services de change"), parent)
{
    // The bar is looked up by object name, and the style is skipped when no such frame exists. The
    // selector on that name keeps the blue background to the bar itself, while labels and tool
    // buttons inside it turn white.
    if (auto* barre = findChild<QFrame*>(QStringLiteral("barreModule")))
        barre->setStyleSheet(QStringLiteral("QFrame#barreModule{background:#002060;} QLabel{color:white;} QToolButton{color:white;border:none;}"));
    // Read once, before the menu is built, because the menu entries depend on it as much as the
    // later loads and saves do. Changing the preference while the page is open does not switch its
    // mode.
    _enLigne = pref("internet_only") == QStringLiteral("oui");
    ajouterAction(new Logo(32));
    QMenu* menu = guichet::menuBarre(this, QStringLiteral("menuOperations"));
    // The visible text doubles as the action's object name, so rewording an entry also changes the
    // name by which it can be found.
    const auto entree = [menu](const QString& texte) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(texte);
        return a;
    };
    // Import and export are offered only when the page works on the local database. The flag
    // passed to _selectSyncRange tells them apart: false for import, true for export.
    if (!_enLigne) {
        connect(entree(QStringLiteral("Importer les Opérations")), &QAction::triggered, this, [this] { _selectSyncRange(false); });
        connect(entree(QStringLiteral("Exporter les Opérations")), &QAction::triggered, this, [this] { _selectSyncRange(true); });
    }
    connect(entree(QStringLiteral("Historique des Opérations")), &QAction::triggered, this, [this] { _showHistoryBottomSheet(); });
    connect(entree(QStringLiteral("Rapport des Opérations")), &QAction::triggered, this, [this] { _selectDateRangeForReport(); });
    QVBoxLayout* c = guichet::corpsVide(this);
    _champRecherche = guichet::champRecherche(this, QStringLiteral("Rechercher par devise..."));
    c->addWidget(_champRecherche);
    guichet::ZoneListe z = guichet::zoneListe(this, QStringLiteral("listeServices"), QStringLiteral("Services de change"), QStringLiteral("currency_exchange"),
                                            {QStringLiteral("Couple"), QStringLiteral("Taux")});
    // The four parts of the list area are kept as members because montrer puts them back together
    // into a ZoneListe each time it refreshes the display.
    _pages = z.pages;
    _vide = z.vide;
    _modele = z.modele;
    _vue = z.vue;
    c->addWidget(_pages, 1);
    _operation = guichet::boutonNomme(QStringLiteral("Opération de change"), QStringLiteral("boutonOperation"), this);
    _modifier = guichet::boutonNomme(QStringLiteral("Modifier"), QStringLiteral("boutonModifier"), this);
    _supprimer = guichet::boutonSupprimer(this);
    // rangeeActions hands the add button back through this pointer, so it can be connected only
    // after that call.
    QPushButton* ajouter = nullptr;
    QHBoxLayout* actions = guichet::rangeeActions(this, {_operation, _modifier, _supprimer}, &ajouter);
    c->addLayout(actions);

    // Filtering waits for a pause in typing. Each change restarts the single-shot timer, so keys
    // at 0, 150 and 300 ms lead to one filter pass at 700 ms.
    _minuterieRecherche = new QTimer(this);
    _minuterieRecherche->setSingleShot(true);
    _minuterieRecherche->setInterval(400);
    connect(_champRecherche, &QLineEdit::textChanged, this, [this] { _minuterieRecherche->start(); });
    connect(_minuterieRecherche, &QTimer::timeout, this, [this] {
        // The timer can fire after the user has moved to another screen; the search is then left
        // as it was.
        if (!ecranToujoursAffiche(this)) return;
        _recherche = _champRecherche->text();
        _filterServices();
    });
    connect(ajouter, &QPushButton::clicked, this, [this] { _showForm(); });
    // The selection is read at the click. choisi returns nothing when no row is selected, and the
    // click then has no effect; the other row actions follow the same pattern.
    connect(_modifier, &QPushButton::clicked, this, [this] {
        if (auto p = choisi()) _showForm(*p);
    });
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        if (auto p = choisi()) _deleteService(p->value(QStringLiteral("id")).toInt());
    });
    connect(_operation, &QPushButton::clicked, this, [this] {
        if (auto p = choisi()) _openOperationModal(*p);
    });
    // Activating a row, by Enter or by the platform's click gesture, is a shortcut for the
    // operation button.
    connect(_vue, &QTableView::activated, this, [this] {
        if (auto p = choisi()) _openOperationModal(*p);
    });
    // A QTableView gets a new selection model whenever setModel is called, so this connection must
    // follow the attachment of the model and would be lost if the model were replaced later.
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { montrer(); });
    guichet::menuLigne(_vue, QStringLiteral("menuService"), _modifier, _supprimer);
    _init();
}

void ChangeServicesPage::_init()
{
    // The role is read before any sheet can open: _admin decides whether the operation sheet shows
    // the profit line.
    _role = pref("role");
    _admin = _role == QStringLiteral("Admin");
    montrer();
    _loadData();
}

// Changes the loading flag and refreshes at once, so the list area and the row buttons follow it.
// Code that sets _chargement directly has to call montrer itself, as _loadServices does through
// _filterServices.
void ChangeServicesPage::setChargement(bool oui)
{
    _chargement = oui;
    montrer();
}

// Brings the display in line with the current state and can be called at any time; selection
// changes, loading changes and filtering all end here.
void ChangeServicesPage::montrer()
{
    guichet::ZoneListe z{_pages, _vide, _modele, _vue};
    // The empty-list text depends on the search: with no search there are no pairs at all,
    // otherwise the search found none.
    z.montrer(_chargement, _recherche.isEmpty() ? QStringLiteral("Aucun service de change") : QStringLiteral("Aucun résultat"));
    // Row buttons need a selected row and no load in progress, so a pair cannot be edited or
    // deleted through them while the list is being replaced.
    const bool un = choisi().has_value() && !_chargement;
    for (auto* b : {_operation, _modifier, _supprimer}) b->setEnabled(un);
}

// Maps the selected table row to its pair by position, which works because _filterServices fills
// _filtres and the model in the same order. The result is a copy, so it stays valid when the list
// is reloaded.
std::optional<QVariantMap> ChangeServicesPage::choisi() const
{
    const QModelIndexList l = _vue->selectionModel()->selectedRows();
    // The bound check matters while _filterServices runs: _filtres is already the new, perhaps
    // shorter, list when the old rows are removed, and the selection change this causes calls back
    // here through montrer.
    if (l.isEmpty() || l.first().row() >= _filtres.size()) return std::nullopt;
    return _filtres.at(l.first().row());
}

// The fields are taken by value because a coroutine keeps its own copy of such parameters for as
// long as it waits; a reference could outlive the caller's list.
QCoro::Task<QJsonObject> ChangeServicesPage::_postProduits(ChampsFormulaire champs, int secondes, bool unique)
{
    co_return co_await guichet::_postTo(scriptProduits, champs, secondes, unique);
}

// Same wrapper for the operations script, with one more argument, tailleMax, passed on unchanged.
QCoro::Task<QJsonObject> ChangeServicesPage::_postOperations(ChampsFormulaire champs, int secondes, bool unique, qint64 tailleMax)
{
    co_return co_await guichet::_postTo(scriptOperations, champs, secondes, unique, tailleMax);
}

// ---- Loading ----

void ChangeServicesPage::_ensureColumnsExist()
{
    // SQLite refuses to add a column that already exists, so the present columns are read first.
    // This makes the method repeatable at each opening of the page. A failure goes to the journal
    // and does not stop the loading that follows.
    try {
        QSet<QString> colonnes;
        for (const auto& l : bdd().rawQuery(QStringLiteral("PRAGMA table_info(produits_change)"))) colonnes.insert(guichet::texte(l.value(QStringLiteral("name"))));
        if (!colonnes.contains(QStringLiteral("operation"))) {
            // The default also fills existing rows, so older pairs multiply and use the buy rate.
            // _showForm falls back to the same two values when it finds these columns empty.
            bdd().execute(QStringLiteral("ALTER TABLE produits_change ADD COLUMN operation TEXT DEFAULT 'multiplier'"));
            journal(QStringLiteral("Colonne 'operation' ajoutée."));
        }
        if (!colonnes.contains(QStringLiteral("type_taux"))) {
            bdd().execute(QStringLiteral("ALTER TABLE produits_change ADD COLUMN type_taux TEXT DEFAULT 'achat'"));
            journal(QStringLiteral("Colonne 'type_taux' ajoutée."));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la migration: ") + erreurTexte(e));
    }
}

void ChangeServicesPage::_ensureOperationsColumnsExist()
{
    // Same approach for the operations table: _saveOperation inserts client and tel_client, so
    // both columns must exist before the first exchange is recorded.
    try {
        QSet<QString> colonnes;
        for (const auto& l : bdd().rawQuery(QStringLiteral("PRAGMA table_info(operations_changes)"))) colonnes.insert(guichet::texte(l.value(QStringLiteral("name"))));
        if (!colonnes.contains(QStringLiteral("client"))) {
            bdd().execute(QStringLiteral("ALTER TABLE operations_changes ADD COLUMN client TEXT"));
            journal(QStringLiteral("Colonne 'client' ajoutée à operations_changes."));
        }
        if (!colonnes.contains(QStringLiteral("tel_client"))) {
            bdd().execute(QStringLiteral("ALTER TABLE operations_changes ADD COLUMN tel_client TEXT"));
            journal(QStringLiteral("Colonne 'tel_client' ajoutée à operations_changes."));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la migration de operations_changes: ") + erreurTexte(e));
    }
    // Placed outside the try so that it runs even when a migration step failed. _loadData calls
    // this method after _ensureColumnsExist, so one call comes after the changes to both tables.
    DatabaseService::viderCacheColonnes();
}

// Sets the order of the first load: table columns, then currencies, then pairs. The migrations
// concern the local tables only and are skipped online. The loading state set here is ended by
// _loadServices, on success as on failure.
QCoro::Task<> ChangeServicesPage::_loadData()
{
    QPointer<ChangeServicesPage> moi(this);
    setChargement(true);
    if (!_enLigne) {
        co_await bdd().database();
        if (!moi) co_return;
        _ensureColumnsExist();
        _ensureOperationsColumnsExist();
    }
    co_await _loadDevises();
    // Each wait may end after the page was closed and deleted, so the QPointer is tested before
    // the next member is used.
    if (!moi) co_return;
    co_await _loadServices();
}

QCoro::Task<> ChangeServicesPage::_loadDevises()
{
    // Fills the list offered by the two currency boxes of the pair form. A failure is only
    // journaled, and _devises keeps its previous content, so the pairs still load.
    QPointer<ChangeServicesPage> moi(this);
    const QString idm = pref("idm");
    try {
        QStringList codes;
        if (_enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", idm);
            const QJsonObject r = co_await guichet::_postTo(scriptDevisesListe, champs);
            if (!moi) co_return;
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) codes << guichet::texte(v.toObject().value(QStringLiteral("devise")).toVariant());
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT devise FROM devises WHERE status = '0' AND idm = ? ORDER BY devise ASC"), {idm}))
                codes << guichet::texte(l.value(QStringLiteral("devise")));
        }
        // Assigned once the whole list has been read, so an error halfway does not leave a partial
        // list behind.
        _devises = codes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement devises: ") + erreurTexte(e));
    }
}

// Reads the active pairs of the current idm and idsuc, then hands over to _filterServices. Saving
// and deleting both finish through this method, which also clears the loading state they set. It
// catches its own errors, so a failed reload after a successful save is reported as a loading
// error.
QCoro::Task<> ChangeServicesPage::_loadServices()
{
    QPointer<ChangeServicesPage> moi(this);
    const QString idm = pref("idm"), idsuc = pref("idsuc");
    try {
        QList<QVariantMap> lignes;
        if (_enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", idm, "id_suc", idsuc);
            const QJsonObject r = co_await _postProduits(champs);
            if (!moi) co_return;
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
                QVariantMap l = v.toObject().toVariantMap();
                // JSON may carry numbers as text. Converting them here gives online rows the same
                // shape as database rows: an id of "12" becomes 12, and a rate of "612.5" becomes
                // a number.
                if (l.value(QStringLiteral("id")).typeId() == QMetaType::QString) l.insert(QStringLiteral("id"), l.value(QStringLiteral("id")).toString().toInt());
                for (const char* t : {"taux_achat", "taux_vente"}) {
                    const QString k = QString::fromLatin1(t);
                    if (l.value(k).typeId() == QMetaType::QString) l.insert(k, guichet::lireNombre(l.value(k).toString()));
                }
                lignes.append(l);
            }
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            for (const auto& l : bdd().rawQuery(
                         QStringLiteral("SELECT * FROM produits_change WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY id DESC"), {idm, idsuc}))
                lignes.append(l);
        }
        _services = lignes;
        // Set directly instead of through setChargement, because _filterServices ends with montrer
        // and the screen is then refreshed once, with the new rows in place.
        _chargement = false;
        _filterServices();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement services: ") + erreurTexte(e));
        // The journal line above needs no member; from here on the page is used, so it must still
        // exist.
        if (!moi) co_return;
        setChargement(false);
        guichet::_showSnackbar(this, QStringLiteral("Erreur de chargement: ") + erreurTexte(e), BarreMessage::rouge());
    }
}

// Rebuilds _filtres and the table from _services without asking the database or the server. A pair
// matches when the search is part of either currency, ignoring case: "us" finds USD → EUR as well
// as EUR → USD.
void ChangeServicesPage::_filterServices()
{
    const QString r = _recherche.toLower();
    _filtres.clear();
    for (const QVariantMap& p : _services)
        if (r.isEmpty() || guichet::texte(p.value(QStringLiteral("provenance"))).toLower().contains(r) || guichet::texte(p.value(QStringLiteral("restituer"))).toLower().contains(r))
            _filtres.append(p);
    // Removing the rows keeps the column headers, which clearing the model would drop.
    _modele->removeRows(0, _modele->rowCount());
    for (const QVariantMap& p : _filtres) {
        // Row n of the table must stay the display of _filtres[n], since choisi relies on it.
        // Sorting or skipping rows here would make the buttons act on another pair.
        QStandardItem* couple = guichet::celluleTitre(QStringLiteral("currency_exchange"), guichet::texte(p.value(QStringLiteral("provenance"))) +
                                                                                           QStringLiteral(" → ") + guichet::texte(p.value(QStringLiteral("restituer"))));
        auto* taux = new QStandardItem(QStringLiteral("Achat: ") + guichet::nombreSimple(guichet::nombre(p.value(QStringLiteral("taux_achat")))) +
                                       QStringLiteral(" / Vente: ") + guichet::nombreSimple(guichet::nombre(p.value(QStringLiteral("taux_vente")))));
        taux->setForeground(QColor(0x75, 0x75, 0x75));
        _modele->appendRow({couple, taux});
    }
    montrer();
}

// ---- The pair form ----

void ChangeServicesPage::_resetForm()
{
    // Empties the form's state. An absent _fId is what makes the next save an insertion, so it
    // must be reset along with the texts.
    _fProvenance.clear();
    _fRestituer.clear();
    _fOperation.clear();
    _fTypeTaux.clear();
    _fTauxAchat.clear();
    _fTauxVente.clear();
    _fId.reset();
}

// Opens the pair form, blank for a new pair or filled from the given one. The widgets only mirror
// the _f fields: they are filled from them, then write each change back, and _saveService reads
// the fields and not the widgets.
void ChangeServicesPage::_showForm(const std::optional<QVariantMap>& service)
{
    _resetForm();
    if (service) {
        _fId = service->value(QStringLiteral("id")).toInt();
        _fProvenance = guichet::texte(service->value(QStringLiteral("provenance")));
        _fRestituer = guichet::texte(service->value(QStringLiteral("restituer")));
        _fOperation = guichet::texte(service->value(QStringLiteral("operation")));
        // Rows without a stored operation or rate type open with the values the calculations fall
        // back to: anything other than "diviser" multiplies, and anything other than "vente" uses
        // the buy rate.
        if (_fOperation.isEmpty()) _fOperation = QStringLiteral("multiplier");
        _fTypeTaux = guichet::texte(service->value(QStringLiteral("type_taux")));
        if (_fTypeTaux.isEmpty()) _fTypeTaux = QStringLiteral("achat");
        _fTauxAchat = guichet::nombreSimple(guichet::nombre(service->value(QStringLiteral("taux_achat"))));
        _fTauxVente = guichet::nombreSimple(guichet::nombre(service->value(QStringLiteral("taux_vente"))));
    }
    // The earlier sheet is closed before its pointer is replaced, since nothing here could reach
    // it afterwards.
    if (_feuilleForm) _feuilleForm->fermer();
    auto* f = new FeuilleBas(this, 0.9, QStringLiteral("formulaireService"));
    _feuilleForm = f;
    auto* v = new QVBoxLayout(f->panneau());
    v->addWidget(poignee(f->panneau()), 0, Qt::AlignHCenter);
    v->addWidget(titreFeuille(f->panneau(), _fId ? QStringLiteral("Modifier le service") : QStringLiteral("Ajouter un service"), QStringLiteral("#002060")));
    auto* form = new QFormLayout;
    auto* provenance = outils_ecrans::choixNomme(f->panneau(), QStringLiteral("choixProvenance"), QStringLiteral("Devise de provenance *"));
    auto* restituer = outils_ecrans::choixNomme(f->panneau(), QStringLiteral("choixRestituer"), QStringLiteral("Devise à restituer *"));
    for (auto* c : {provenance, restituer}) c->addItems(_devises);
    // indexOf gives -1 for an empty or unlisted code, which leaves the box without a selection.
    // This also undoes the first item that a combo box selects by itself when items are added, so
    // a new pair starts with no currency chosen.
    provenance->setCurrentIndex(int(_devises.indexOf(_fProvenance)));
    restituer->setCurrentIndex(int(_devises.indexOf(_fRestituer)));
    auto* operation = outils_ecrans::choixNomme(f->panneau(), QStringLiteral("choixOperation"), QStringLiteral("Opération *"));
    operation->addItem(QStringLiteral("Multiplier"), QStringLiteral("multiplier"));
    operation->addItem(QStringLiteral("Diviser"), QStringLiteral("diviser"));
    // The lookup uses the stored value and not the label; for a new pair the empty text matches
    // nothing and the box stays blank.
    operation->setCurrentIndex(operation->findData(_fOperation));
    auto* typeTaux = outils_ecrans::choixNomme(f->panneau(), QStringLiteral("choixTypeTaux"), QStringLiteral("Type de taux *"));
    typeTaux->addItem(QStringLiteral("Taux d'achat"), QStringLiteral("achat"));
    typeTaux->addItem(QStringLiteral("Taux de vente"), QStringLiteral("vente"));
    typeTaux->setCurrentIndex(typeTaux->findData(_fTypeTaux));
    auto* achat = outils_ecrans::champNomme(f->panneau(), QStringLiteral("champTauxAchat"), QStringLiteral("Taux d'achat *"));
    auto* vente = outils_ecrans::champNomme(f->panneau(), QStringLiteral("champTauxVente"), QStringLiteral("Taux de vente *"));
    for (auto* e : {achat, vente}) guichet::filtreDecimal(e);
    achat->setText(_fTauxAchat);
    vente->setText(_fTauxVente);
    form->addRow(QStringLiteral("Devise de provenance *"), provenance);
    form->addRow(QStringLiteral("Devise à restituer *"), restituer);
    form->addRow(QStringLiteral("Opération *"), operation);
    form->addRow(QStringLiteral("Type de taux *"), typeTaux);
    form->addRow(QStringLiteral("Taux d'achat *"), achat);
    form->addRow(QStringLiteral("Taux de vente *"), vente);
    v->addLayout(form);
    v->addStretch(1);
    auto* h = new QHBoxLayout;
    auto* enregistrer = guichet::boutonNomme(_fId ? QStringLiteral("MODIFIER") : QStringLiteral("AJOUTER"), QStringLiteral("boutonEnregistrerService"), f->panneau());
    enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:8px 16px;border-radius:4px;}"));
    auto* annuler = guichet::boutonNomme(QStringLiteral("ANNULER"), QStringLiteral("boutonAnnulerService"), f->panneau());
    h->addWidget(enregistrer, 1);
    h->addWidget(annuler, 1);
    v->addLayout(h);
    // Connected only after the boxes and fields are filled. Earlier, the automatic selection of
    // the first item would have been written into the _f fields and passed for a choice by the
    // user.
    connect(provenance, &QComboBox::currentTextChanged, this, [this](const QString& t) { _fProvenance = t; });
    connect(restituer, &QComboBox::currentTextChanged, this, [this](const QString& t) { _fRestituer = t; });
    // The item's data is kept, "multiplier" or "diviser", because the table and the calculations
    // use these words and not the capitalised labels.
    connect(operation, &QComboBox::currentIndexChanged, this, [this, operation] { _fOperation = operation->currentData().toString(); });
    connect(typeTaux, &QComboBox::currentIndexChanged, this, [this, typeTaux] { _fTypeTaux = typeTaux->currentData().toString(); });
    connect(achat, &QLineEdit::textChanged, this, [this](const QString& t) { _fTauxAchat = t; });
    connect(vente, &QLineEdit::textChanged, this, [this](const QString& t) { _fTauxVente = t; });
    connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    connect(enregistrer, &QPushButton::clicked, this, [this, enregistrer] {
        // One save at a time: the flag is raised by validerFormulaire and lowered when the save
        // ends. The button's label is kept so that it can be restored after a refused rate.
        if (_formEnregistrement) return;
        const QString texte = enregistrer->text();
        enregistrer->setEnabled(false);
        enregistrer->setText(QStringLiteral("…"));
        validerFormulaire(enregistrer, texte);
    });
    f->ouvrir();
}

// The save button's work: the sheet closes afterwards, the messages appearing on the screen
// below, except after a rate that does not read, which the user corrects in the sheet as typed.
QCoro::Task<> ChangeServicesPage::validerFormulaire(QPointer<QPushButton> bouton, QString texte)
{
    QPointer<ChangeServicesPage> moi(this);
    _formEnregistrement = true;
    // Cleared before each attempt because _saveService can return on a missing currency before it
    // reads the rates; a value left from an earlier attempt would then keep the sheet open.
    _tauxRefuse = false;
    co_await _saveService();
    if (!moi) co_return;
    _formEnregistrement = false;
    if (_tauxRefuse && _feuilleForm) {
        // The button belongs to the sheet and may have been deleted during the wait, hence the
        // QPointer and this test.
        if (bouton) {
            bouton->setEnabled(true);
            bouton->setText(texte);
        }
        co_return;
    }
    if (_feuilleForm) _feuilleForm->fermer();
}

QCoro::Task<bool> ChangeServicesPage::_combinationExists(QString provenance, QString restituer, std::optional<int> idModifie)
{
    // Tells whether an active pair already links these two currencies in this direction: USD → EUR
    // and EUR → USD are two different pairs. When a pair is being edited its own id is left out,
    // otherwise saving it with new rates would find itself.
    const QString idm = pref("idm"), idsuc = pref("idsuc");
    if (_enLigne) {
        ChampsFormulaire champs = champsDe("action", QStringLiteral("combination"), "provenance", provenance, "restituer", restituer, "idm", idm, "id_suc", idsuc);
        if (idModifie) champs.append(qMakePair(QStringLiteral("exclude_id"), QString::number(*idModifie)));
        const QJsonObject r = co_await _postProduits(champs);
        // Only a JSON true counts as a match; a missing field or another type reads as false.
        co_return r.value(QStringLiteral("exists")).isBool() && r.value(QStringLiteral("exists")).toBool();
    }
    co_await bdd().database();
    // The status condition leaves deleted pairs out of the count, so a pair can be created again
    // after its deletion.
    QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM produits_change WHERE provenance = ? AND restituer = ? AND idm = ? AND id_suc = ? AND status = '0'");
    QVariantList args{provenance, restituer, idm, idsuc};
    if (idModifie) {
        sql += QStringLiteral(" AND id <> ?");
        args.append(*idModifie);
    }
    co_return bdd().rawQuery(sql, args).value(0).value(QStringLiteral("n")).toInt() > 0;
}

// Checks the form, then inserts or updates the pair. Choices are tested before rates and the first
// problem ends the method with its message. No request or write is made until the whole form has
// passed.
QCoro::Task<> ChangeServicesPage::_saveService()
{
    QPointer<ChangeServicesPage> moi(this);
    // The lambda returns void, so "co_return refus(...)" shows the message and ends the coroutine
    // in one statement.
    const auto refus = [this](const QString& t) { guichet::_showSnackbar(this, t, BarreMessage::orange()); };
    if (_fProvenance.isEmpty()) co_return refus(QStringLiteral("Sélectionnez la devise de provenance"));
    if (_fRestituer.isEmpty()) co_return refus(QStringLiteral("Sélectionnez la devise à restituer"));
    if (_fProvenance == _fRestituer) co_return refus(QStringLiteral("La devise de provenance et celle restituée doivent être différentes"));
    if (_fOperation.isEmpty()) co_return refus(QStringLiteral("Choisissez l'opération (Multiplier ou Diviser)"));
    if (_fTypeTaux.isEmpty()) co_return refus(QStringLiteral("Choisissez le type de taux (Achat ou Vente)"));
    const nombres::Saisie achatLu = nombres::lireSaisie(_fTauxAchat, reglesTaux);
    const nombres::Saisie venteLue = nombres::lireSaisie(_fTauxVente, reglesTaux);
    // Set before either refusal, as validerFormulaire reads it afterwards to decide whether the
    // sheet stays open for correction. A rate of 0 is refused here too, since reglesTaux does not
    // permit it.
    _tauxRefuse = !achatLu || !venteLue;
    if (!achatLu) co_return refus(QStringLiteral("Taux d'achat invalide"));
    if (!venteLue) co_return refus(QStringLiteral("Taux de vente invalide"));
    const double achat = achatLu.valeur, vente = venteLue.valeur;
    setChargement(true);
    const QString idm = pref("idm"), idsuc = pref("idsuc");
    // Copied before the waits: reopening the form resets _fId, and the choice between insertion
    // and update must stay that of the press.
    const std::optional<int> id = _fId;
    try {
        const bool existe = co_await _combinationExists(_fProvenance, _fRestituer, id);
        if (!moi) co_return;
        if (existe) {
            // The loading state was set before the check, and no reload follows a refusal, so it
            // has to be cleared here.
            setChargement(false);
            co_return refus(QStringLiteral("Ce couple de devises existe déjà"));
        }
        QVariantMap ligne{{QStringLiteral("provenance"), _fProvenance}, {QStringLiteral("restituer"), _fRestituer}, {QStringLiteral("taux_achat"), achat},
                          {QStringLiteral("taux_vente"), vente},        {QStringLiteral("operation"), _fOperation}, {QStringLiteral("type_taux"), _fTypeTaux},
                          {QStringLiteral("idm"), idm},                 {QStringLiteral("id_suc"), idsuc},          {QStringLiteral("status"), QStringLiteral("0")}};
        if (!id) {
            // The iu is generated for a new pair only; an update leaves the stored one as it is.
            ligne.insert(QStringLiteral("iu"), guichet::_generateIU());
            if (_enLigne) {
                ChampsFormulaire champs = champsDe("action", QStringLiteral("insert"));
                for (const char* k : {"provenance", "restituer", "taux_achat", "taux_vente", "operation", "type_taux", "idm", "id_suc", "status", "iu"})
                    champs.append(qMakePair(QString::fromLatin1(k), enTexte(ligne.value(QString::fromLatin1(k)))));
                co_await _postProduits(champs, 15, true);
                if (!moi) co_return;
            } else {
                bdd().insert(QStringLiteral("produits_change"), ligne, Conflit::Remplacer);
            }
            guichet::_showSnackbar(this, QStringLiteral("Service change ajouté"), BarreMessage::vert());
        } else {
            if (_enLigne) {
                ChampsFormulaire champs = champsDe("action", QStringLiteral("update"), "id", QString::number(*id));
                // Online, an update sends the id and the six values the form can change; idm,
                // id_suc and status are not sent.
                for (const char* k : {"provenance", "restituer", "taux_achat", "taux_vente", "operation", "type_taux"})
                    champs.append(qMakePair(QString::fromLatin1(k), enTexte(ligne.value(QString::fromLatin1(k)))));
                co_await _postProduits(champs, 15, true);
                if (!moi) co_return;
            } else {
                bdd().update(QStringLiteral("produits_change"), ligne, QStringLiteral("id = ?"), {*id});
            }
            guichet::_showSnackbar(this, QStringLiteral("Service change modifié"), guichet::bleu);
        }
        // The form state is emptied once the pair is stored, and the reload then brings the list
        // up to date and ends the loading state.
        _resetForm();
        co_await _loadServices();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur sauvegarde: ") + erreurTexte(e));
        if (!moi) co_return;
        setChargement(false);
        guichet::_showSnackbar(this, QStringLiteral("Erreur: ") + erreurTexte(e), BarreMessage::rouge());
    }
}

// Deletes without removing the row: the status goes from '0' to '1', and both the list and the
// duplicate check look at status '0' only. Nothing is touched until the user confirms.
QCoro::Task<> ChangeServicesPage::_deleteService(int id)
{
    QPointer<ChangeServicesPage> moi(this);
    const bool oui = co_await confirmerSuppressionDialogue(this, QStringLiteral("confirmerSuppressionService"), QStringLiteral("Confirmer la suppression"),
                                                          QStringLiteral("Supprimer ce service de change ?"));
    // The page may have been closed while the question was on screen, so it is tested together
    // with the answer.
    if (!moi || !oui) co_return;
    setChargement(true);
    try {
        if (_enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("update_status"), "id", QString::number(id), "status", QStringLiteral("1"));
            co_await _postProduits(champs, 10, true);
            if (!moi) co_return;
        } else {
            // etat is set to 'no' in the same statement as the status, and the synchronisation
            // service is then told that the table was written.
            bdd().rawUpdate(QStringLiteral("UPDATE produits_change SET status = '1', etat = 'no' WHERE id = ?"), {id});
            AutoSyncService::instance().notifyWrite(QStringLiteral("produits_change"));
        }
        guichet::_showSnackbar(this, QStringLiteral("Service supprimé"), BarreMessage::vert());
        co_await _loadServices();
    } catch (const std::exception& e) {
        if (!moi) co_return;
        setChargement(false);
        guichet::_showSnackbar(this, QStringLiteral("Erreur suppression: ") + erreurTexte(e), BarreMessage::rouge());
    }
}

// ---- Exchange operations ----

double ChangeServicesPage::tauxApplique(const QVariantMap& paire)
{
    // Picks the rate the customer gets. With a buy rate of 600 and a sell rate of 620, a type_taux
    // of "vente" gives 620; any other value, including an empty one, gives 600.
    const bool vente = guichet::texte(paire.value(QStringLiteral("type_taux"))) == QStringLiteral("vente");
    return guichet::nombre(paire.value(vente ? QStringLiteral("taux_vente") : QStringLiteral("taux_achat")));
}

// Amount handed over for an amount received. At a rate of 600, 100 received gives 60000 when
// multiplying, and 60000 received gives 100 when dividing.
double ChangeServicesPage::_calculerMontantRemis(const QVariantMap& paire, double recu)
{
    const double t = tauxApplique(paire);
    if (guichet::texte(paire.value(QStringLiteral("operation"))) != QStringLiteral("diviser")) return recu * t;
    // A zero rate yields 0 instead of a division by zero, which would put an infinite amount on
    // screen and in the record.
    return t == 0 ? 0.0 : recu / t;
}

// Profit is the gap between the two rates over the amount received, whichever rate was applied,
// and is expressed in the currency handed over. With rates 600 and 620, 100 received gives 62000 -
// 60000 = 2000. A sell rate below the buy rate makes the result negative.
double ChangeServicesPage::_calculerProfit(const QVariantMap& paire, double recu)
{
    const double a = guichet::nombre(paire.value(QStringLiteral("taux_achat")));
    const double v = guichet::nombre(paire.value(QStringLiteral("taux_vente")));
    if (guichet::texte(paire.value(QStringLiteral("operation"))) != QStringLiteral("diviser")) return recu * v - recu * a;
    // When dividing, the higher rate gives the smaller amount, so the subtraction is reversed.
    // With rates 500 and 625, 100000 received gives 200 - 160 = 40.
    const double parAchat = a == 0 ? 0.0 : recu / a;
    const double parVente = v == 0 ? 0.0 : recu / v;
    return parAchat - parVente;
}

// Opens the sheet where the amount received is typed. The pair is copied into _paireChoisie first,
// because updateCalcul and montantRecuSaisi read it from there, and a reload of the list does not
// change the sheet's rates.
void ChangeServicesPage::_openOperationModal(const QVariantMap& paire)
{
    _paireChoisie = paire;
    _montantRemis = 0;
    _profit = 0;
    if (_feuilleOperation) _feuilleOperation->fermer();
    auto* f = new FeuilleBas(this, 0.7, QStringLiteral("feuilleOperation"));
    _feuilleOperation = f;
    auto* v = new QVBoxLayout(f->panneau());
    v->addWidget(poignee(f->panneau()), 0, Qt::AlignHCenter);
    v->addWidget(titreFeuille(f->panneau(), QStringLiteral("Opération de change"), QStringLiteral("#FF9800")));
    auto* carte = new QFrame(f->panneau());
    carte->setStyleSheet(QStringLiteral("QFrame{background:#F5F5F5;border-radius:8px;}"));
    auto* lt = new QHBoxLayout(carte);
    auto* libTaux = new QLabel(QStringLiteral("Taux"), carte);
    QFont demiGras = libTaux->font();
    demiGras.setWeight(QFont::DemiBold);
    libTaux->setFont(demiGras);
    auto* valTaux = new QLabel(guichet::nombreSimple(tauxApplique(paire)), carte);
    valTaux->setObjectName(QStringLiteral("valeurTaux"));
    QFont gras = valTaux->font();
    gras.setBold(true);
    valTaux->setFont(gras);
    lt->addWidget(libTaux);
    lt->addStretch(1);
    lt->addWidget(valTaux);
    v->addWidget(carte);
    const QString provenance = guichet::texte(paire.value(QStringLiteral("provenance")));
    auto* libMontant = new QLabel(QStringLiteral("Montant reçu (") + provenance + QStringLiteral(") *"), f->panneau());
    v->addWidget(libMontant);
    _champMontant = outils_ecrans::champNomme(f->panneau(), QStringLiteral("champMontantRecu"), libMontant->text());
    actionChamp(_champMontant, icone(QStringLiteral("edit")), BordChamp::Debut, QStringLiteral("Saisir le montant"));
    guichet::filtreDecimal(_champMontant);
    libMontant->setBuddy(_champMontant);
    v->addWidget(_champMontant);
    auto* panneau = new QFrame(f->panneau());
    panneau->setStyleSheet(QStringLiteral("QFrame{background:#E8F5E9;border-radius:8px;}"));
    auto* lp = new QVBoxLayout(panneau);
    lp->addWidget(new QLabel(QStringLiteral("Montant à remettre :"), panneau));
    _texteRemis = new QLabel(panneau);
    _texteRemis->setObjectName(QStringLiteral("montantARemettre"));
    _texteRemis->setFont(gras);
    _texteRemis->setStyleSheet(QStringLiteral("color:#2E7D32;"));
    lp->addWidget(_texteRemis);
    // Reset for each sheet: without the admin role no profit label is created, and updateCalcul
    // must find a null pointer and not the label of an earlier sheet.
    _texteProfit = nullptr;
    // The role governs the display only; _saveOperation computes and records the profit for each
    // user.
    if (_admin) {
        lp->addWidget(new QLabel(QStringLiteral("Bénéfice :"), panneau));
        _texteProfit = new QLabel(panneau);
        _texteProfit->setObjectName(QStringLiteral("benefice"));
        _texteProfit->setFont(gras);
        lp->addWidget(_texteProfit);
    }
    v->addWidget(panneau);
    v->addStretch(1);
    auto* h = new QHBoxLayout;
    // In button text Qt reads a single & as a shortcut mark, so it is doubled to appear once. The
    // accessible name is plain text and takes it as is.
    auto* valider = guichet::boutonNomme(QStringLiteral("VALIDER && IMPRIMER"), QStringLiteral("boutonValiderOperation"), f->panneau());
    valider->setAccessibleName(QStringLiteral("VALIDER & IMPRIMER"));
    valider->setStyleSheet(QStringLiteral("QPushButton{background:#1976D2;color:white;padding:8px 16px;border-radius:4px;}"));
    auto* annuler = guichet::boutonNomme(QStringLiteral("ANNULER"), QStringLiteral("boutonAnnulerOperation"), f->panneau());
    h->addWidget(valider, 1);
    h->addWidget(annuler, 1);
    v->addLayout(h);
    connect(_champMontant, &QLineEdit::textChanged, this, [this] { updateCalcul(); });
    connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    connect(valider, &QPushButton::clicked, this, [this] {
        const double recu = montantRecuSaisi();
        // Written as a negation so that a value that is not a number would be refused along with
        // zero.
        if (!(recu > 0)) {
            guichet::_showSnackbar(this, QStringLiteral("Saisissez un montant valide"), BarreMessage::orange());
            return;
        }
        // The amount travels by value from here to the saved record, so later changes to the field
        // do not affect the operation being confirmed.
        _showClientDialog(recu);
    });
    // Called once by hand, since the empty field has not sent a change yet; the labels then start
    // at zero with their currency.
    updateCalcul();
    f->ouvrir();
    _champMontant->setFocus();
}

double ChangeServicesPage::montantRecuSaisi() const
{
    // Without a field or a chosen pair the result is 0, the same value as for a refused entry, so
    // callers need a single test.
    if (!_champMontant || !_paireChoisie) return 0;
    // An amount of the currency received, above 0 in its cents; anything else reads 0 and is refused.
    const QString devise = guichet::texte(_paireChoisie->value(QStringLiteral("provenance")));
    return nombres::lireSaisieMontant(_champMontant->text(), devise, {.zeroPermis = false}).valeur;
}

// Refreshes the amounts at each keystroke. The results are for display: _saveOperation computes
// them again from the amount it receives, with the same two functions, so the figures agree.
void ChangeServicesPage::updateCalcul()
{
    const double recu = montantRecuSaisi();
    if (recu > 0 && _paireChoisie) {
        _montantRemis = _calculerMontantRemis(*_paireChoisie, recu);
        _profit = _calculerProfit(*_paireChoisie, recu);
    } else {
        _montantRemis = 0;
        _profit = 0;
    }
    const QString restituer = _paireChoisie ? guichet::texte(_paireChoisie->value(QStringLiteral("restituer"))) : QString();
    // Both labels show the currency handed over, the one in which the amount and the profit are
    // calculated.
    if (_texteRemis) _texteRemis->setText(guichet::montant(_montantRemis) + QLatin1Char(' ') + restituer);
    if (_texteProfit) {
        _texteProfit->setText(guichet::montant(_profit) + QLatin1Char(' ') + restituer);
        // A loss (a sell rate below the buy rate) is shown in red.
        _texteProfit->setStyleSheet(_profit < 0 ? QStringLiteral("color:#D32F2F;") : QStringLiteral("color:#EF6C00;"));
        // The loss is also exposed as a property, so the state can be read without parsing the
        // style.
        _texteProfit->setProperty("perte", _profit < 0);
    }
}

// Asks for the customer's name and telephone before the exchange is saved. Neither is required:
// empty fields are recorded as empty texts. Cancelling saves nothing and leaves the operation
// sheet open with its amount.
void ChangeServicesPage::_showClientDialog(double recu)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueClient"));
    d->setWindowTitle(QStringLiteral("Informations client"));
    // The dialog deletes itself and its fields once closed, so no pointer to it is kept in the
    // page.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    auto* v = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    auto* nom = outils_ecrans::champNomme(d, QStringLiteral("champNomClient"), QStringLiteral("Nom du client "));
    actionChamp(nom, icone(QStringLiteral("person")), BordChamp::Debut, QStringLiteral("Nom du client"));
    auto* tel = outils_ecrans::champNomme(d, QStringLiteral("champTelClient"), QStringLiteral("Numéro de téléphone "));
    actionChamp(tel, icone(QStringLiteral("phone")), BordChamp::Debut, QStringLiteral("Numéro de téléphone"));
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    form->addRow(QStringLiteral("Nom du client "), nom);
    form->addRow(QStringLiteral("Numéro de téléphone "), tel);
    v->addLayout(form);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* annuler = guichet::boutonNomme(QStringLiteral("Annuler"), QStringLiteral("boutonAnnulerClient"), d);
    auto* valider = guichet::boutonNomme(QStringLiteral("Valider et imprimer"), QStringLiteral("boutonValiderClient"), d);
    h->addWidget(annuler);
    h->addWidget(valider);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(valider, &QPushButton::clicked, this, [this, d, nom, tel, recu] {
        // The texts are copied before the dialog closes. The captured fields are still alive at
        // this point because the button that sends the click belongs to the same dialog.
        const QString client = nom->text().trimmed(), telephone = tel->text().trimmed();
        d->accept();
        _saveOperation(client, telephone, recu);
    });
    // open returns at once, unlike exec; the rest happens in the button handlers.
    d->open();
}

// Records the exchange with its two movements: the currency received comes in, the currency handed
// over goes out. For 100 USD at 600, that is an "entree" of 100 USD and a "sortie" of 60000 in the
// other currency. The client texts are taken by value so that they survive the waits.
QCoro::Task<> ChangeServicesPage::_saveOperation(QString client, QString telephone, double recu)
{
    QPointer<ChangeServicesPage> moi(this);
    // One press records one operation: a second one while the first runs does nothing.
    if (_enregistrementOperation || !_paireChoisie) co_return;
    // Must be lowered again on each path where the page still exists; if it stayed raised, later
    // presses would be ignored.
    _enregistrementOperation = true;
    // Working on a copy keeps the rates and currencies fixed through the waits, even if another
    // operation sheet replaces _paireChoisie.
    const QVariantMap paire = *_paireChoisie;
    const CaisseCtx ctx = CaisseChangeService::_ctx();
    const QString idsuc = pref("idsuc");
    const QString provenance = guichet::texte(paire.value(QStringLiteral("provenance"))), restituer = guichet::texte(paire.value(QStringLiteral("restituer")));
    const double remis = _calculerMontantRemis(paire, recu);
    const double gain = _calculerProfit(paire, recu);
    // One key ties the three writes together: it is the operation's iu and is passed to both
    // movements, which the CHANGE_IN and CHANGE_OUT marks tell apart.
    const QString cle = guichet::_generateIU();
    // The clock is read once, so the operation's date and the movements' day agree even when the
    // save falls at midnight.
    const QDateTime instant = Horloge::maintenant();
    const QString date = instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), jour = instant.toString(QStringLiteral("yyyy-MM-dd"));
    QVariantMap record;
    record.insert(QStringLiteral("date_operation"), date);
    record.insert(QStringLiteral("provenance"), provenance);
    record.insert(QStringLiteral("restituer"), restituer);
    record.insert(QStringLiteral("montant_recu"), recu);
    record.insert(QStringLiteral("montant_remis"), remis);
    record.insert(QStringLiteral("taux_applique"), tauxApplique(paire));
    record.insert(QStringLiteral("profit"), gain);
    // The profit comes out of the calculation in the currency handed over, so that is the currency
    // recorded with it.
    record.insert(QStringLiteral("devise_profit"), restituer);
    record.insert(QStringLiteral("user"), ctx.email);
    record.insert(QStringLiteral("nom_user"), ctx.nom);
    record.insert(QStringLiteral("client"), client);
    record.insert(QStringLiteral("tel_client"), telephone);
    record.insert(QStringLiteral("idm"), ctx.idm);
    record.insert(QStringLiteral("id_suc"), idsuc);
    record.insert(QStringLiteral("status"), QStringLiteral("0"));
    record.insert(QStringLiteral("iu"), cle);
    const QString libelleIn = QStringLiteral("Change reçu ") + provenance + QStringLiteral(" → ") + restituer;
    const QString libelleOut = QStringLiteral("Change remis ") + provenance + QStringLiteral(" → ") + restituer;
    QStringList echecsMouvements;
    try {
        if (_enLigne) {
            // Only the currency handed over can run short, so the check covers that currency and
            // that amount, and it comes before anything is posted.
            const std::optional<QString> refus = co_await CaisseChangeService::bloquerSiFondsInsuffisants(restituer, idsuc, remis);
            if (!moi) co_return;
            if (refus) {
                _enregistrementOperation = false;
                guichet::_showSnackbar(this, *refus, BarreMessage::rouge());
                co_return;
            }
            ChampsFormulaire champs = champsDe("action", QStringLiteral("insert"));
            for (const QString& k : clesOperation()) champs.append(qMakePair(k, enTexte(record.value(k))));
            co_await _postOperations(champs, 15, true);
            if (!moi) co_return;
            // The movements follow the recorded operation under their own keys; a failed one
            // is said, the operation stands.
            const std::optional<QString> e1 =
                    co_await CaisseChangeService::enregistrerMouvement(jour, provenance, idsuc, libelleIn, cle, QStringLiteral("entree"), recu, QStringLiteral("CHANGE_IN"));
            if (!moi) co_return;
            // A failed entry is noted and the exit is still attempted. Both messages are shown
            // together at the end, since the operation itself is already recorded.
            if (e1) echecsMouvements << *e1;
            const std::optional<QString> e2 =
                    co_await CaisseChangeService::enregistrerMouvement(jour, restituer, idsuc, libelleOut, cle, QStringLiteral("sortie"), remis, QStringLiteral("CHANGE_OUT"));
            if (!moi) co_return;
            if (e2) echecsMouvements << *e2;
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            // The funds check, the operation and its two movements stand or fall together.
            const std::optional<QString> refus = bdd().transaction([&](Transaction& t) -> std::optional<QString> {
                // Returned before the first insert, so a refusal leaves the tables unchanged. The
                // lambda may capture by reference because the transaction finishes before this
                // coroutine waits again.
                if (auto r = CaisseChangeService::verifierFondsLocal(t, ctx, restituer, idsuc, remis)) return r;
                t.insert(QStringLiteral("operations_changes"), record, Conflit::Remplacer);
                CaisseChangeService::ecrireMouvementLocal(t, ctx, jour, provenance, idsuc, libelleIn, cle, QStringLiteral("entree"), recu, QStringLiteral("CHANGE_IN"));
                CaisseChangeService::ecrireMouvementLocal(t, ctx, jour, restituer, idsuc, libelleOut, cle, QStringLiteral("sortie"), remis, QStringLiteral("CHANGE_OUT"));
                // An empty result means success, the same convention as the online funds check, so
                // both modes handle a refusal alike.
                return std::nullopt;
            });
            if (refus) {
                _enregistrementOperation = false;
                guichet::_showSnackbar(this, *refus, BarreMessage::rouge());
                co_return;
            }
            // The synchronisation service is told after the transaction has succeeded, once for
            // each table written; a refusal or an exception never reaches these lines.
            AutoSyncService::instance().notifyWrite(QStringLiteral("operations_changes"));
            AutoSyncService::instance().notifyWrite(QStringLiteral("caisse_change"));
        }
    } catch (const std::exception& e) {
        // Journaled before the page is tested, so the error leaves a trace even if the page has
        // gone.
        journal(QStringLiteral("Erreur sauvegarde opération: ") + erreurTexte(e));
        if (!moi) co_return;
        _enregistrementOperation = false;
        guichet::_showSnackbar(this, QStringLiteral("Erreur lors de l'enregistrement: ") + erreurTexte(e), BarreMessage::rouge());
        co_return;
    }
    _enregistrementOperation = false;
    // The operation is recorded by now. If the user has moved to another screen, the message, the
    // closing of the sheet and the print screen are skipped, and the record stays.
    if (!ecranToujoursAffiche(this)) co_return;
    if (!echecsMouvements.isEmpty()) guichet::_showSnackbar(this, echecsMouvements.join(QLatin1Char('\n')), BarreMessage::orange());
    if (_feuilleOperation) _feuilleOperation->fermer();
    // The print screen receives the same record that was saved, so the printed figures come from
    // it and not from a new calculation.
    if (auto* nav = navigateurDe(this)) nav->push(new ImpressionTransactionChange(record));
}
}
