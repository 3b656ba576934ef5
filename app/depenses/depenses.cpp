/*
 * Drives the expenses ledger screen, from the toolbar and period chips to the add form, the
 * cancellation and the printed voucher. The constructor builds the widgets, then a timer starts
 * _initApp, which reads the session context, fills the menu and launches the first load. A change
 * of period, branch or content ends in fetchDepenses, which replaces _lignes from the local table
 * or the server; _afficher then redraws those rows through the current search. Saving passes from
 * the form to _enregistrerFormulaire, then to _saveDepense, which also handles the till in the
 * change sector. The coroutines hold a QPointer to the screen or to a dialog's parent, since
 * either may close while they wait.
 */
#include "depenses/depenses.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "depenses/categories_depenses_service.h"
#include "depenses/formulaire_depense.h"
#include "depenses/liste_depenses.h"
#include "inventaire/carte_inventaire.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/mode_paiement_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "utilisateurs/succursale_picker.h"
#include "impression/ui_impression.h"
#include <QButtonGroup>
#include <QDialog>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

// The card of one expense: motif and category at the left, the amount, the date and the
// voucher number at the right, the beneficiary, the type and the payment mode under them.
carte::Contenu depenses::carteDepense(const Depense& d, bool avecTypeEtMode)
{
    carte::Contenu c;
    c.titre = d.motif;
    c.lignes << d.categorie << d.beneficiaire;
    if (avecTypeEtMode) {
        // Blank values are removed before the join, so the dot stands only between two real ones:
        // "Charge" and "Cash" give "Charge · Cash", while an expense without a type shows "Cash"
        // alone.
        QStringList typeMode{d.typeDepense, d.modePaiement};
        typeMode.removeAll(QString());
        c.lignes << typeMode.join(QStringLiteral(" · "));
    }
    c.droite << nombres::montantDeuxDecimales(d.montant) + QLatin1Char(' ') + d.devise << d.dateOperation << d.iu;
    c.couleurDroite = QColor(0xc6, 0x28, 0x28);
    c.icone = QStringLiteral("money_off");
    c.couleurIcone = QColor(0xc6, 0x28, 0x28);
    return c;
}

// Passes through Depense::deMap, so a raw row gets the same treatment of nulls and decimals as a
// loaded expense before its card is made.
carte::Contenu depenses::carteDepense(const QVariantMap& l, bool avecTypeEtMode) { return carteDepense(Depense::deMap(l), avecTypeEtMode); }

namespace {
// Format in which the form's date text is parsed back when ligneDuFormulaire derives the month and
// the year.
const QString formatJour_depenses = QStringLiteral("yyyy-MM-dd");
// Compared whole with the stored "secteur" preference; on an exact match _saveDepense checks the
// funds and writes a cash movement beside the expense.
const QString secteurChange = QStringLiteral("CHANGE ET MOBILE MONEY");

// Reads the bytes as UTF-8, which is what toStdString() produced for the messages thrown from a
// QString, so accents survive the round trip.
QString erreurDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The key does double duty: it is the suffix of the button's object name, which _majPeriode
// compares, and the argument that _applyDepQuick turns into dates.
struct Chip {
    const char* cle;
    QString libelle;
};
// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QList<Chip>& chips()
{
    static const QList<Chip> l{{"today", QStringLiteral("Aujourd'hui")},
                               {"week", QStringLiteral("Semaine")},
                               {"month", QStringLiteral("Mois")},
                               {"year", QStringLiteral("Année")}};
    return l;
}
}

DepensesScreen::DepensesScreen(QWidget* parent) : EcranModule(QStringLiteral("DepensesScreen"), QStringLiteral("Dépenses"), parent)
{
    // Back replaces this screen by the home, which routes the user to the sector's own home.
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Drops what the button already triggers on this screen; otherwise a click would run that
        // as well as the handler connected next.
        retourBtn->disconnect(this);
        connect(retourBtn, &QToolButton::clicked, this, [this] { allerAccueil(this); });
    }
    // Needed by _majTitre, which puts the branch on a second, smaller line with HTML.
    titre()->setTextFormat(Qt::RichText);
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuDepenses"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    // Left empty here: its entries depend on the role, which is known once _initApp has read the
    // context.
    _menu = new QMenu(menuBtn);
    _menu->setObjectName(QStringLiteral("menuDepensesListe"));
    menuBtn->setMenu(_menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(new Logo(32));
    ajouterAction(menuBtn);

    QVBoxLayout* c = corps();
    // takeAt removes the body's first layout item and passes its ownership to the caller, hence
    // the delete. On an empty layout it returns null, which delete accepts.
    delete c->takeAt(0);
    // Created without a parent, because it is handed to _liste.construire further down.
    auto* lignePeriode = new QVBoxLayout;
    auto* rangPeriode = new QHBoxLayout;
    lignePeriode->addLayout(rangPeriode);
    _periode = new QPushButton(this);
    _periode->setObjectName(QStringLiteral("periode"));
    // Announced as it shows (the dates), the label as its description.
    _periode->setAccessibleDescription(QStringLiteral("Période"));
    _periode->setFlat(true);
    poserIcone(_periode, QStringLiteral("date_range"));
    connect(_periode, &QPushButton::clicked, this, [this] { _pickDepRange(); });
    rangPeriode->addWidget(_periode);
    rangPeriode->addStretch(1);
    // The chips keep a row of their own, so that a narrow window never cuts the period.
    auto* rangChips = new QHBoxLayout;
    lignePeriode->addLayout(rangChips);
    _chips = new QButtonGroup(this);
    // An exclusive group would keep one chip checked at all times, but a range picked by hand
    // matches none of them and has to leave the four unchecked.
    _chips->setExclusive(false);
    for (const Chip& ch : chips()) {
        auto* b = new QPushButton(ch.libelle, this);
        b->setObjectName(QStringLiteral("chip_") + QString::fromLatin1(ch.cle));
        b->setAccessibleName(ch.libelle);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #90A4AE;border-radius:14px;padding:4px 12px;}"
                                        "QPushButton:checked{background:#0D47A1;color:white;border-color:#0D47A1;}"));
        _chips->addButton(b);
        rangChips->addWidget(b);
        const QString cle = QString::fromLatin1(ch.cle);
        // The click toggles the chip first; _applyDepQuick then sets each chip again from
        // _cleRapide. Clicking the active chip a second time therefore leaves it checked and
        // reloads the list.
        connect(b, &QPushButton::clicked, this, [this, cle] { _applyDepQuick(cle); });
    }
    ListeDepenses::Actions actions;
    // The search filters the rows already loaded, so it redraws without a new query.
    actions.rechercher = [this](const QString& t) {
        _recherche = t;
        _afficher();
    };
    actions.supprimer = [this](bool balayage) { _supprimerChoisie(balayage); };
    actions.imprimer = [this] {
        // An empty map means that there is no chosen row, and nothing is printed.
        const QVariantMap l = _liste.choisie();
        if (!l.isEmpty()) _printBonDeSortie(l);
    };
    actions.ajouter = [this] { showAddDepenseBottomSheet(); };
    _liste.construire(this, c, QStringLiteral("Ajouter une dépense"), actions, lignePeriode);
    _liste.pages->texteVide->setText(QStringLiteral("Aucune dépense pour cette période."));

    // initState: this month up to today.
    const QDate aujourdhui = Horloge::maintenant().date();
    _depStart = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _depEnd = aujourdhui;
    // _cleRapide starts as "month", which is this same range, so the "Mois" chip comes up checked.
    // The period button and the chips must exist before this call.
    _majPeriode();
    // Waits for the event loop, so the loading starts after the constructor has returned; with the
    // screen as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _initApp(); });
}

DepensesScreen::~DepensesScreen()
{
    // The form's callbacks point to this screen, so a form still open must not outlive it. The
    // QPointer is already null if the form was deleted earlier.
    if (_formulaire) _formulaire->fermer();
}

void DepensesScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    _liste.placerAjout(this);
}

// The order matters: the title, the menu and the choice between local and online all depend on the
// context, and the table can be prepared only once the database is open.
QCoro::Task<> DepensesScreen::_initApp()
{
    QPointer<DepensesScreen> moi(this);
    // Read once: the screen works with this copy even if the preferences change while it is open.
    _ctx = depenses::lireContexte();
    // The filter starts on the user's own branch, for administrators too; they widen it later
    // through the branch picker.
    _idSucChoisie = _ctx.idsuc;
    _nomSucChoisie = _ctx.nomsuccursale;
    _majTitre();
    _construireMenu();
    co_await bdd().database();
    if (!moi) co_return;
    // The local table is needed in local mode only. The argument true also asks for the type and
    // payment mode columns, and for the filling of old rows when those columns are new.
    if (!_ctx.enLigne) depenses::preparerTable(true);
    const QStringList modes = co_await PaymentModeService::instance().getPaymentModes(_ctx.enLigne);
    if (!moi) co_return;
    // An empty answer keeps the initial list, "Cash" alone, so that the form is not left without a
    // payment mode.
    if (!modes.isEmpty()) _modesPaiement = modes;
    _ouvert = true;
    // Started without co_await, so the opening ends here while the load goes on by itself.
    fetchDepenses();
}

void DepensesScreen::_construireMenu()
{
    // Cleared first, so that building the menu again would not double its entries.
    _menu->clear();
    // The value becomes both the object name and the data of the action, which identifies an entry
    // apart from its displayed text. The handler's type is auto because each lambda passed has a
    // type of its own.
    const auto entree = [this](const QString& texte, const QString& valeur, auto action) {
        QAction* a = _menu->addAction(texte, this, action);
        a->setObjectName(valeur);
        a->setData(valeur);
    };
    // Import and export open the same screen and differ by the "onglet" argument, 1 here and 0 for
    // the export.
    entree(QStringLiteral("Importer les dépenses"), QStringLiteral("Importer"),
           [this] { ouvrirEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}); });
    entree(QStringLiteral("Exporter les dépenses"), QStringLiteral("Envoi"),
           [this] { ouvrirEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}); });
    // Relies on _ctx being loaded already; built earlier, the menu would lack the administrators'
    // entries.
    if (_ctx.admin()) {
        entree(QStringLiteral("Choisir une succursale"), QStringLiteral("Succursale"), [this] { _chooseSuccursale(); });
        entree(QStringLiteral("Budget des dépenses"), QStringLiteral("Budget"), [this] { ouvrirEcran(QStringLiteral("BudgetDepensesScreen")); });
        entree(QStringLiteral("Catégories de dépenses"), QStringLiteral("CategoriesDepenses"),
               [this] { ouvrirEcran(QStringLiteral("CategoriesDepensesScreen")); });
    }
    entree(QStringLiteral("Rapport des Dépenses"), QStringLiteral("Rapport des Dépenses"), [this] { _rapport(); });
}

void DepensesScreen::ouvrirEcran(const QString& nom, const QVariantMap& arguments)
{
    // The new screen is created inside the test, so without a navigator nothing is built that
    // would have no owner.
    if (auto* nav = navigateurDe(this)) nav->push(creerEcran(nom, arguments));
}

// Administrators see the branch under the title, an empty id reading as every branch, in line with
// filtreSuccursale. Other users get the plain title.
void DepensesScreen::_majTitre()
{
    QString t = QStringLiteral("Dépenses");
    if (_ctx.admin()) {
        const QString suc = _idSucChoisie.isEmpty() ? QStringLiteral("Toutes les succursales") : _nomSucChoisie;
        // The name is escaped because the title is rich text: an ampersand or an angle bracket in
        // a branch name would otherwise be read as markup.
        t += QStringLiteral("<br><span style='font-size:small;font-weight:normal;'>") + suc.toHtmlEscaped() + QStringLiteral("</span>");
    }
    titre()->setText(t);
    // A screen reader needs plain words, so the name is rebuilt instead of reusing the HTML. The
    // "<" test works because the bare title contains none.
    titre()->setAccessibleName(titre()->text().contains(QLatin1Char('<')) ? QStringLiteral("Dépenses, ") +
                                                                                 (_idSucChoisie.isEmpty() ? QStringLiteral("Toutes les succursales") : _nomSucChoisie)
                                                                           : QStringLiteral("Dépenses"));
}

void DepensesScreen::_majPeriode()
{
    _periode->setText(_depStart.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + _depEnd.toString(QStringLiteral("dd/MM/yyyy")));
    // With "month" just chip_month is checked; "custom" names no chip, so each one is unchecked.
    // setChecked does not emit clicked, so this cannot start another load.
    for (QAbstractButton* b : _chips->buttons()) b->setChecked(b->objectName() == QStringLiteral("chip_") + _cleRapide);
}

QCoro::Task<> DepensesScreen::fetchDepenses()
{
    QPointer<DepensesScreen> moi(this);
    // The merchant, the branch and the period are copied before the first wait, so one request
    // keeps the same filter from start to end even if the user changes it meanwhile.
    const QString idm = _ctx.idm;
    const QString filtre = depenses::filtreSuccursale(_idSucChoisie, _ctx);
    const QDate debut = _depStart, fin = _depEnd;
    _chargement = true;
    try {
        QList<depenses::Depense> lignes;
        if (_ctx.enLigne) {
            const QList<QVariantMap> recues = co_await depenses::depensesDistantes(idm, filtre, debut, fin);
            for (const QVariantMap& l : recues) lignes << depenses::Depense::deMap(l);
        } else {
            co_await bdd().database();
            lignes = depenses::depensesLocales(idm, filtre, debut, fin);
        }
        if (!moi) co_return;
        // Reached only when the load succeeded. After an exception the previous rows stay in
        // _lignes and are shown again.
        _lignes = lignes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur fetchDepenses: ") + erreurDe(e));
    }
    if (!moi) co_return;
    // Runs after a failure too, because the handler falls through to here; it must come before
    // _afficher, which passes the flag on to the list.
    _chargement = false;
    _afficher();
}

// Returns the loaded rows whatever the search hides. The maps are built anew on each call.
QList<QVariantMap> DepensesScreen::lignes() const
{
    QList<QVariantMap> l;
    for (const depenses::Depense& d : _lignes) l << d.versMap();
    return l;
}

void DepensesScreen::_afficher()
{
    const QString r = _recherche;
    // The card and row callbacks keep their own copy of the list, cheap through implicit sharing,
    // so a later load cannot shift the indexes under them. The filter captures locals by reference
    // and is therefore valid only during the remplir call.
    const QList<depenses::Depense> lignes = _lignes;
    _liste.remplir(
        int(lignes.size()), [lignes](int i) { return depenses::carteDepense(lignes.at(i), true); }, [lignes](int i) { return lignes.at(i).versMap(); },
        [&lignes, &r](int i) { return depenses::visibleDepense(lignes.at(i), r); }, _chargement);
}

void DepensesScreen::_applyDepQuick(const QString& cle)
{
    const QDate aujourdhui = Horloge::maintenant().date();
    // "today" keeps this value, as would an unknown key; the other three move the start back, and
    // the end is today in each case.
    QDate debut = aujourdhui;
    // dayOfWeek() is 1 on Monday, so the week starts there: on a Wednesday it is 3 and two days
    // are taken off, on a Monday none.
    if (cle == QLatin1String("week"))
        debut = aujourdhui.addDays(-(aujourdhui.dayOfWeek() - 1));
    else if (cle == QLatin1String("month"))
        debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    else if (cle == QLatin1String("year"))
        debut = QDate(aujourdhui.year(), 1, 1);
    _depStart = debut;
    _depEnd = aujourdhui;
    // Set before _majPeriode, which reads it to decide which chip is checked.
    _cleRapide = cle;
    _majPeriode();
    fetchDepenses();
}

QCoro::Task<> DepensesScreen::_pickDepRange()
{
    QPointer<DepensesScreen> moi(this);
    const auto p = co_await choisirPlage(this, _depStart, _depEnd, Horloge::maintenant().date());
    // A cancelled dialog leaves the dates, the chips and the list as they were.
    if (!moi || !p) co_return;
    _depStart = p->first;
    _depEnd = p->second;
    // Matches no chip, so _majPeriode unchecks them all.
    _cleRapide = QStringLiteral("custom");
    _majPeriode();
    fetchDepenses();
}

QCoro::Task<> DepensesScreen::_chooseSuccursale()
{
    QPointer<DepensesScreen> moi(this);
    const auto choix = co_await showSuccursalePicker(this, bdd(), _ctx.idm, _ctx.enLigne);
    if (!moi || !choix) co_return;
    // Changes what is listed and nothing else: a new expense is still recorded under _ctx.idsuc,
    // the user's own branch. An empty id lists every branch for an administrator.
    _idSucChoisie = choix->id;
    _nomSucChoisie = choix->nom;
    _majTitre();
    fetchDepenses();
}

QCoro::Task<> DepensesScreen::_supprimerChoisie(bool balayage)
{
    QPointer<DepensesScreen> moi(this);
    // Copied before the question is asked, so the row cancelled is the one the user was asked
    // about, even if the selection moves while the dialog is open. balayage changes the wording
    // alone.
    const QVariantMap l = _liste.choisie();
    if (l.isEmpty()) co_return;
    const QString texte = balayage ? QStringLiteral("Supprimer cette dépense ?") : QStringLiteral("Supprimer définitivement ?");
    const bool oui = co_await confirmerDepense(this, QStringLiteral("dialogueConfirmer"), QStringLiteral("Confirmer"), texte);
    if (!moi || !oui) co_return;
    co_await changeDepenseStatus(l.value(QStringLiteral("id")));
}

// Cancels without erasing: the row gets another status, with the user's name and the time, and the
// reload then leaves it out. Either failure returns early, so nothing is reloaded or uploaded
// after an error. The id is taken by value because the coroutine may outlive the caller's
// variable.
QCoro::Task<> DepensesScreen::changeDepenseStatus(QVariant id)
{
    QPointer<DepensesScreen> moi(this);
    const QString utilisateur = prefs().texte(QStringLiteral("nom"));
    const QString moment = depenses::momentAnnulation(Horloge::maintenant());
    try {
        if (_ctx.enLigne) {
            co_await depenses::annulerDistant(id, utilisateur, moment);
        } else {
            co_await bdd().database();
            depenses::annulerLocal(id, utilisateur, moment);
        }
    } catch (const SqliteErreur& e) {
        // Comes ahead of the general handler so that a database failure gets a message of its own.
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La dépense n'a pas été supprimée.")), BarreMessage::rouge(), 4000);
        co_return;
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur suppression: ") + erreurDe(e), BarreMessage::rouge(), 4000);
        co_return;
    }
    if (!moi) co_return;
    co_await fetchDepenses();
    // In local mode the change still has to reach the server, so an upload is started and left to
    // run; online the server was written directly.
    if (moi && !_ctx.enLigne) envoiDepenses();
}

void DepensesScreen::showAddDepenseBottomSheet()
{
    // One form at a time. The QPointer becomes null when the form is deleted, which allows the
    // next opening.
    if (_formulaire) return;
    FormulaireDepense::Options o;
    o.genre = FormulaireDepense::Genre::Depense;
    o.categorie = _categorie;
    o.modesPaiement = _modesPaiement;
    // A copy for the suggestions callback, which can then work without reading the screen.
    const depenses::Contexte ctx = _ctx;
    o.suggestions = [ctx](const QString& colonne, const QString& texte) {
        // The suggestions come from the local table, so online mode offers none.
        return ctx.enLigne ? QStringList() : depenses::suggestions(colonne, texte, ctx.idm, ctx.idsuc);
    };
    o.choisirCategorie = [this](QWidget* parent) { return _choisirCategorie(parent); };
    o.choisirTravailleur = [this](QWidget* parent) { return _choisirTravailleur(parent); };
    _formulaire = new FormulaireDepense(this, o);
    connect(_formulaire, &FormulaireDepense::categorieChoisie, this, [this](const QString& c) { _categorie = c; });
    connect(_formulaire, &FormulaireDepense::enregistrer, this, [this] { _enregistrerFormulaire(); });
    _formulaire->ouvrir();
}

// Shows the categories in a dialog and returns the label picked, or nothing when it is cancelled
// or the parent has gone. Administrators can also add and delete categories there; each change
// refills the list while the dialog stays open.
QCoro::Task<std::optional<QString>> DepensesScreen::_choisirCategorie(QWidget* parent)
{
    QPointer<QWidget> garde(parent);
    CategoriesDepensesService service(bdd());
    const bool admin = prefs().texte(QStringLiteral("role")) == QLatin1String("Admin");
    QList<QVariantMap> categories = co_await service.getCategories();
    // The parent may have closed while the categories were read, and the dialog cannot be attached
    // to a deleted widget.
    if (!garde) co_return std::nullopt;
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(parent, QStringLiteral("dialogueCategorie"), QStringLiteral("Catégorie"), &l);
    d->setMinimumSize(340, 420);
    QLineEdit* nouvelle = nullptr;
    QPushButton* ajouter = nullptr;
    if (admin) {
        auto* ligne = new QHBoxLayout;
        nouvelle = new QLineEdit(d);
        nouvelle->setObjectName(QStringLiteral("nouvelleCategorie"));
        nouvelle->setAccessibleName(QStringLiteral("Nouvelle catégorie"));
        nouvelle->setPlaceholderText(QStringLiteral("Nouvelle catégorie…"));
        ajouter = new QPushButton(QStringLiteral("Ajouter"), d);
        ajouter->setObjectName(QStringLiteral("ajouterCategorie"));
        ligne->addWidget(nouvelle, 1);
        ligne->addWidget(ajouter);
        l->addLayout(ligne);
    }
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeCategories"));
    liste->setAccessibleName(QStringLiteral("Catégories"));
    separerCategories(liste);
    l->addWidget(liste, 1);
    QPushButton* supprimer = nullptr;
    if (admin) {
        supprimer = new QPushButton(QStringLiteral("Supprimer la catégorie"), d);
        supprimer->setObjectName(QStringLiteral("supprimerCategorie"));
        poserIcone(supprimer, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
        l->addWidget(supprimer);
    }
    // Captures the two pointers by value, because copies of this lambda are passed on to the add
    // and delete handlers. supprimer is null for users who are not administrators.
    auto remplir = [liste, supprimer](const QList<QVariantMap>& cats) {
        liste->clear();
        for (const auto& c : cats) {
            auto* it = new QListWidgetItem(texteOuVide(c.value(QStringLiteral("libelle"))), liste);
            // The key travels with the row, hidden from the user; the delete handler reads it
            // back.
            it->setData(Qt::UserRole, texteOuVide(c.value(QStringLiteral("iu"))));
        }
        // A refill removes the row that was current, so deletion stays off until another row
        // becomes current.
        if (supprimer) supprimer->setEnabled(false);
    };
    remplir(categories);
    // Both live in the coroutine's frame, which stays alive while the dialog runs, so the handlers
    // may capture them by reference. The separate flag tells an empty label from no choice at all.
    QString choisie;
    bool choisi = false;
    QObject::connect(liste, &QListWidget::itemClicked, d, [d, &choisie, &choisi](QListWidgetItem* it) {
        choisie = it->text();
        choisi = true;
        d->accept();
    });
    // Covers the keyboard, where Enter activates a row without a click. On platforms where a
    // single click also activates, both handlers run and store the same label twice, which changes
    // nothing.
    QObject::connect(liste, &QListWidget::itemActivated, d, [d, &choisie, &choisi](QListWidgetItem* it) {
        choisie = it->text();
        choisi = true;
        d->accept();
    });
    if (admin) {
        // A row is chosen by a click; the delete button acts on the row under the keyboard's focus.
        QObject::connect(liste, &QListWidget::currentItemChanged, d, [supprimer](QListWidgetItem* it) {
            // The row is null when the list is cleared, and a category without a key cannot be
            // deleted; both cases disable the button.
            supprimer->setEnabled(it && !it->data(Qt::UserRole).toString().isEmpty());
        });
        QObject::connect(ajouter, &QPushButton::clicked, d, [d, nouvelle, remplir]() mutable {
            // The coroutine lambda captures nothing and takes its data as parameters, because
            // parameters are copied into the coroutine's frame whereas captures would vanish with
            // the lambda object at the end of the handler.
            auto tache = [](QPointer<QDialog> dlg, QPointer<QLineEdit> champ, std::function<void(const QList<QVariantMap>&)> r) -> QCoro::Task<> {
                CategoriesDepensesService s(bdd());
                const bool ok = co_await s.ajouter(champ ? champ->text() : QString());
                // A refused addition leaves the typed text and the list untouched.
                if (!ok || !dlg) co_return;
                const QList<QVariantMap> cats = co_await s.getCategories();
                if (!dlg) co_return;
                if (champ) champ->clear();
                r(cats);
            };
            tache(d, nouvelle, remplir);
        });
        QObject::connect(supprimer, &QPushButton::clicked, d, [d, liste, remplir]() mutable {
            auto* it = liste->currentItem();
            if (!it) return;
            auto tache = [](QPointer<QDialog> dlg, QString iu, std::function<void(const QList<QVariantMap>&)> r) -> QCoro::Task<> {
                CategoriesDepensesService s(bdd());
                co_await s.supprimer(iu);
                const QList<QVariantMap> cats = co_await s.getCategories();
                // The list belongs to the dialog, which may have been closed during the two waits;
                // the deletion itself has been carried out all the same.
                if (dlg) r(cats);
            };
            tache(d, it->data(Qt::UserRole).toString(), remplir);
        });
    }
    // The parent owns the dialog and may destroy it during the wait; the guard prevents a second
    // deletion.
    QPointer<QDialog> gardeDialogue(d);
    const int r = co_await executerDialogue(d);
    if (gardeDialogue) gardeDialogue->deleteLater();
    // Both conditions are needed: the dialog was accepted and a row handler stored its label.
    if (r != QDialog::Accepted || !choisi) co_return std::nullopt;
    co_return choisie;
}

QCoro::Task<std::optional<QVariantMap>> DepensesScreen::_choisirTravailleur(QWidget* parent)
{
    QPointer<QWidget> garde(parent);
    const QList<QVariantMap> liste = co_await depenses::travailleurs(_ctx);
    if (!garde) co_return std::nullopt;
    // Built in the order of the rows, so the index returned by the dialog finds the right worker
    // even when two share a name.
    QStringList noms;
    for (const auto& t : liste) noms << texteOuVide(t.value(QStringLiteral("nom")));
    const auto i = co_await choisirDansListe(parent, QStringLiteral("Sélectionner un travailleur"), QStringLiteral("dialogueTravailleur"), noms);
    if (!i) co_return std::nullopt;
    co_return liste.at(*i);
}

// Precondition: the form is open, since _formulaire is read directly. The amount comes from the
// caller, already validated, and not from the form's text.
QVariantMap DepensesScreen::ligneDuFormulaire(double montant) const
{
    // The source of "mois" and "annee": a day in March gives "03" and the four-digit year, and a
    // text that does not parse gives two empty strings.
    const QDate jour = QDate::fromString(_formulaire->date(), formatJour_depenses);
    // "user" is the connected user, while "id_user" is the key of the worker picked in the form,
    // or the user's e-mail when none was picked. Status "0" marks a live expense.
    return {{QStringLiteral("motif"), _formulaire->motif()},
            {QStringLiteral("categorie"), _formulaire->categorie()},
            {QStringLiteral("montant"), montant},
            {QStringLiteral("date_operation"), _formulaire->date()},
            {QStringLiteral("beneficiaire"), _formulaire->beneficiaire()},
            {QStringLiteral("mois"), jour.toString(QStringLiteral("MM"))},
            {QStringLiteral("annee"), jour.toString(QStringLiteral("yyyy"))},
            {QStringLiteral("user"), _ctx.nom},
            {QStringLiteral("id_user"), _formulaire->cleTravailleur().isEmpty() ? _ctx.email : _formulaire->cleTravailleur()},
            {QStringLiteral("idm"), _ctx.idm},
            {QStringLiteral("id_suc"), _ctx.idsuc},
            {QStringLiteral("iu"), _formulaire->numero()},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("devise"), _formulaire->devise()},
            {QStringLiteral("type_depense"), _formulaire->typeDepense()},
            {QStringLiteral("mode_paiement"), _formulaire->modePaiement()},
            {QStringLiteral("numero_course"), prefs().texte(QStringLiteral("numero_course"))}};
}

QCoro::Task<> DepensesScreen::_enregistrerFormulaire()
{
    QPointer<DepensesScreen> moi(this);
    QPointer<FormulaireDepense> f = _formulaire;
    // Ignores a second request while one is being saved, which would otherwise record the expense
    // twice.
    if (!f || _enregistrement) co_return;
    _enregistrement = true;
    f->setEnregistrement(true);
    // Used on both exits; it captures by reference, which holds because it is called only inside
    // this coroutine, and each pointer is tested since the screen and the form can vanish
    // separately.
    const auto finir = [&] {
        if (moi) _enregistrement = false;
        if (f) f->setEnregistrement(false);
    };
    // Kept apart because the form is closed by the time the row is read back by its number.
    const QString numero = f->numero();
    const std::optional<double> montant =
        co_await f->verifierPourEnregistrer(!_ctx.enLigne, QStringLiteral("Le numéro "), QStringLiteral(" existe déjà."));
    // No amount means that the check failed; the form is unlocked and stays open for correction.
    if (!montant) {
        finir();
        co_return;
    }
    const QVariantMap ligne = ligneDuFormulaire(*montant);
    const bool enregistre = co_await _saveDepense(ligne);
    finir();
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    if (f) f->fermer();
    co_await fetchDepenses();
    if (!moi) co_return;
    if (!_ctx.enLigne) {
        envoiDepenses();
        if (!enregistre) co_return;
        RequeteOptions o;
        o.where = QStringLiteral("iu = ?");
        o.whereArgs = QVariantList{numero};
        o.limit = 1;
        // The voucher is printed from the row as stored, found by its number, rather than from the
        // map sent to the table.
        const Lignes relue = bdd().query(depenses::table, o);
        if (!relue.isEmpty()) co_await _printBonDeSortie(relue.first());
    } else if (enregistre) {
        BarreMessage::afficher(this, QStringLiteral("Dépense enregistrée sur le serveur"), BarreMessage::vert(), 4000);
    }
}

// Takes one of three paths: in the change sector in local mode, a single transaction with the cash
// movement; online, a request to the server; otherwise a plain local insert. The result tells
// whether the expense was stored, and stays true when the online cash movement fails afterwards.
QCoro::Task<bool> DepensesScreen::_saveDepense(QVariantMap ligne)
{
    QPointer<DepensesScreen> moi(this);
    _enregistrement = true;
    const bool change = prefs().texte(QStringLiteral("secteur")) == secteurChange;
    const QString devise = texteOuVide(ligne.value(QStringLiteral("devise")));
    const double montant = nombres::lireDecimal(ligne.value(QStringLiteral("montant")));
    const QString idSuc = texteOuVide(ligne.value(QStringLiteral("id_suc")));
    bool ecrit = false;
    // Keeps the text before the first space, so a day followed by "14:30" gives the day alone. It
    // serves the cash movement; the expense row keeps its full value.
    const QString date = texteOuVide(ligne.value(QStringLiteral("date_operation"))).section(QLatin1Char(' '), 0, 0);
    const QString libelle = QStringLiteral("Dépense ") + texteOuVide(ligne.value(QStringLiteral("motif")));
    const QString reference = texteOuVide(ligne.value(QStringLiteral("iu")));
    try {
        if (change && !_ctx.enLigne) {
            // Locally the funds check, the expense and its cash movement stand or fall together.
            co_await bdd().database();
            if (!moi) co_return false;
            const CaisseCtx caisse = CaisseChangeService::_ctx();
            const std::optional<QString> refus = bdd().transaction([&](Transaction& t) -> std::optional<QString> {
                // The refusal is returned before either write, so there is nothing to undo.
                if (auto r = CaisseChangeService::verifierFondsLocal(t, caisse, devise, idSuc, montant)) return r;
                t.insert(depenses::table, ligne, Conflit::Remplacer);
                CaisseChangeService::ecrireMouvementLocal(t, caisse, date, devise, idSuc, libelle, reference, QStringLiteral("sortie"), montant,
                                                          QStringLiteral("DEPENSE"));
                return std::nullopt;
            });
            if (refus) {
                BarreMessage::afficher(this, *refus, BarreMessage::rouge(), 4000);
                _enregistrement = false;
                co_return false;
            }
            // Announced once the transaction has returned, so that a refused or failed write
            // announces nothing.
            AutoSyncService::instance().notifyWrite(depenses::table);
            AutoSyncService::instance().notifyWrite(QStringLiteral("caisse_change"));
            _enregistrement = false;
            co_return true;
        }
        if (change) {
            // Reached online only, as the local case has already returned or thrown. A refusal
            // stops here, before the expense is sent.
            const std::optional<QString> refus = co_await CaisseChangeService::bloquerSiFondsInsuffisants(devise, idSuc, montant);
            if (refus) {
                if (moi) {
                    BarreMessage::afficher(this, *refus, BarreMessage::rouge(), 4000);
                    _enregistrement = false;
                }
                co_return false;
            }
        }
        if (_ctx.enLigne) {
            ChampsFormulaire champs;
            // Each column is sent as text under its own name; the amount goes through reelCourt
            // instead of the general conversion.
            for (auto it = ligne.cbegin(); it != ligne.cend(); ++it)
                champs.append(qMakePair(it.key(), it.key() == QLatin1String("montant") ? nombres::reelCourt(montant) : texteOuVide(it.value())));
            champs.append(qMakePair(QStringLiteral("action"), QStringLiteral("add_depense")));
            const ReponseApi r = co_await ApiHttp::postUnique(depenses::scriptDepenses, champs, std::chrono::seconds(15));
            // Three failures are told apart in order: no usable exchange, an HTTP status other
            // than 200, and a refusal by the server. Each is thrown to reach the message below and
            // leaves ecrit false.
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (r.statutHttp != 200) throw std::runtime_error(("HTTP " + QString::number(r.statutHttp)).toStdString());
            if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message()).toStdString());
        } else {
            co_await bdd().database();
            bdd().insert(depenses::table, ligne, Conflit::Remplacer);
        }
        // Last statement of the try, so it is reached only if the request or the insert went
        // through.
        ecrit = true;
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La dépense n'a pas été enregistrée.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur lors de la synchronisation : ") + erreurDe(e), BarreMessage::rouge(), 4000);
    }
    // True online only: the local change path returns inside the try, and if it throws, ecrit is
    // still false.
    if (ecrit && change) {
        // Online the movement follows the saved expense; a failed one is said, the expense stands.
        const std::optional<QString> echec =
                co_await CaisseChangeService::enregistrerMouvement(date, devise, idSuc, libelle, reference, QStringLiteral("sortie"), montant, QStringLiteral("DEPENSE"));
        if (echec && moi) BarreMessage::afficher(this, *echec, BarreMessage::orange(), 6000);
    }
    if (moi) _enregistrement = false;
    co_return ecrit;
}

QCoro::Task<> DepensesScreen::envoiDepenses()
{
    QPointer<DepensesScreen> moi(this);
    // A counter and not a flag, because a second upload can start before the first ends: it goes
    // 1, 2, 1, 0, and the indicator is removed at 0.
    ++_envois;
    _liste.envoi(true);
    // The user's own branch from the preferences, not the branch chosen as a filter.
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    try {
        const depenses::ResultatEnvoi r = co_await depenses::envoyer(idm, idsuc, 500, std::chrono::seconds(60));
        // An error or an empty upload goes to the journal alone, since the upload runs behind the
        // user's work; a message appears when rows were really sent.
        if (!r.erreur.isEmpty())
            journal(r.erreur);
        else if (r.envoyees == 0)
            journal(QStringLiteral("Aucune donnée à synchroniser"));
        else if (moi)
            BarreMessage::afficher(this, QStringLiteral("Dépenses synchronisées"), BarreMessage::vert(), 4000);
    } catch (const std::exception& e) {
        journal(erreurDe(e));
    }
    if (!moi) co_return;
    if (--_envois == 0) _liste.envoi(false);
}

QCoro::Task<> DepensesScreen::_printBonDeSortie(QVariantMap ligne)
{
    QPointer<DepensesScreen> moi(this);
    try {
        // The boolean result is dropped, so an exception is the one case that shows a message.
        co_await depenses::imprimerBonDeSortie(ligne, UsageImpression::document);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur d'impression : ") + erreurDe(e), BarreMessage::rouge(), 4000);
    }
}
}
