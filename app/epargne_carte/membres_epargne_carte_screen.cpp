/*
 * Runs the member list of a card-savings branch and starts from it the sheets, receipts, reports,
 * booklets and server exchange that the user's rights allow. The screen reads its settings and
 * first list in _init, then reloads through _fetch, which ends by refreshing buttons and menus.
 * Waiting work is done in coroutines that keep a QPointer to the screen, since it may be destroyed
 * meanwhile. Reports and exchanges ask for a period, hold _synchro raised while they run, and show
 * a loader. The sheet at the end adds or edits a member, then has the screen reload.
 */
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "ecrans_secteur/barre_finance.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "epargne_carte/archives_epargne_carte.h"
#include "epargne_carte/carnet_epargne_carte.h"
#include "epargne_carte/cartes_epargne_carte.h"
#include "impression/options_rapport.h"
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "epargne_carte/historique_epargne_carte.h"
#include "epargne_carte/rapports_epargne_carte.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/logo_telechargement.h"
#include "plateforme/journal.h"
#include "services/epargne_permissions.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <qcoro/qcorosignal.h>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

using namespace epargne_carte;

namespace {
// Gives empty bytes both when there is no logo file and when it cannot be opened. Only the second
// case is written to the journal, as having no logo is a normal state.
QByteArray lireLogo()
{
    const QString fichier = fichierLogo(Dossiers::donnees() + QStringLiteral("/img"));
    if (fichier.isEmpty()) return {};
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) {
        journal(QStringLiteral("Erreur loadLogo: ") + f.errorString());
        return {};
    }
    return f.readAll();
}

}

MembresEpargneCarteScreen::MembresEpargneCarteScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MembresEpargneCarteScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Membres — Épargne"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* barre = barre_finance::barre(this, QStringLiteral("Membres — Épargne"), [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    _rapports = barre_finance::boutonBarre(barre, QStringLiteral("picture_as_pdf"), QStringLiteral("Rapports"), QStringLiteral("rapports"));
    _sync = barre_finance::boutonBarre(barre, QStringLiteral("sync"), QStringLiteral("Importer / Exporter"), QStringLiteral("importerExporter"));
    connect(_rapports, &QToolButton::clicked, this, [this] { _showRapportsMenu(); });
    connect(_sync, &QToolButton::clicked, this, [this] { _showSyncMenu(); });
    _menu = barre_finance::boutonBarre(barre, QStringLiteral("more_vert"), QStringLiteral("Menu"), QStringLiteral("menuMembres"));
    _menu->setMenu(new QMenu(_menu));
    ouvrirMenuAuClic(_menu);
    l->addWidget(barre);

    auto* zone = new QVBoxLayout;
    zone->setContentsMargins(12, 8, 12, 8);
    auto* ligneRecherche = new QHBoxLayout;
    auto* loupe = new QLabel(this);
    poserIcone(loupe, QStringLiteral("search"), 22);
    ligneRecherche->addWidget(loupe);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("rechercheMembres"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un membre…"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un membre…"));
    // The search runs on Enter or on the arrow button, not at each keystroke, so typing a name
    // does not start one query per letter.
    connect(_recherche, &QLineEdit::returnPressed, this, [this] { _fetch(); });
    ligneRecherche->addWidget(_recherche, 1);
    auto* fleche = new QToolButton(this);
    fleche->setObjectName(QStringLiteral("lancerRecherche"));
    fleche->setAccessibleName(QStringLiteral("Rechercher"));
    fleche->setToolTip(QStringLiteral("Rechercher"));
    poserIcone(fleche, QStringLiteral("arrow_forward"), bleu);
    connect(fleche, &QToolButton::clicked, this, [this] { _fetch(); });
    ligneRecherche->addWidget(fleche);
    zone->addLayout(ligneRecherche);
    _progres = barreProgres(this);
    zone->addWidget(_progres);

    // The page order matters: the empty-list label is page 0 and the list is page 1, and
    // afficher() selects them by those numbers.
    _pile = new QStackedWidget(this);
    auto* vide = new QLabel(QStringLiteral("Aucun membre."), _pile);
    vide->setObjectName(QStringLiteral("aucunMembre"));
    vide->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    vide->setContentsMargins(0, 120, 0, 0);
    vide->setStyleSheet(QStringLiteral("color:grey;"));
    _pile->addWidget(vide);
    _liste = new QListWidget(_pile);
    _liste->setObjectName(QStringLiteral("listeMembres"));
    _liste->setAccessibleName(QStringLiteral("Membres"));
    _liste->setIconSize(QSize(36, 36));
    _liste->setSpacing(3);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point p only places the menu; its entries act on the current row. With no current row,
    // remplirMenu adds nothing and there is no menu to show.
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu m(this);
        remplirMenu(&m, choisi());
        m.exec(_liste->viewport()->mapToGlobal(p));
    });
    // Activating a row is a shortcut to the member's cards. The whole member map travels in the
    // item's UserRole, so no lookup by position in _membres is needed.
    connect(_liste, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { _showCartesOperation(i->data(Qt::UserRole).toMap()); });
    _pile->addWidget(_liste);
    zone->addWidget(_pile, 1);

    // The selected member's actions, outside the list so that every user reaches them.
    auto* bas = new QHBoxLayout;
    _actions = new QToolButton(this);
    _actions->setText(QStringLiteral("Actions du membre"));
    _actions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _actions->setObjectName(QStringLiteral("actionsMembre"));
    _actions->setAccessibleName(QStringLiteral("Actions du membre"));
    poserIcone(_actions, QStringLiteral("more_vert"), bleu);
    _actions->setMenu(new QMenu(_actions));
    ouvrirMenuAuClic(_actions);
    // _ajouter does not exist yet when this is connected, and majDroits uses it. That holds
    // because the list is still empty, so no row can change before the constructor has finished
    // with the widgets.
    connect(_liste, &QListWidget::currentRowChanged, this, [this] { majDroits(); });
    bas->addWidget(_actions);
    bas->addStretch(1);
    _ajouter = new QPushButton(QStringLiteral("Membre"), this);
    _ajouter->setObjectName(QStringLiteral("ajouterMembre"));
    _ajouter->setAccessibleName(QStringLiteral("Membre"));
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:8px 16px;border-radius:18px;}"));
    poserIcone(_ajouter, QStringLiteral("person_add"), Qt::white);
    connect(_ajouter, &QPushButton::clicked, this, [this] { _showMembreForm(); });
    bas->addWidget(_ajouter);
    zone->addLayout(bas);
    l->addLayout(zone, 1);
    // Comes once the buttons and menus exist, because majDroits uses them without testing for
    // null. _init comes last for the same reason: a QCoro task starts running at once, up to its
    // first real wait.
    majDroits();
    _init();
}

// Applies the rights again each time the screen is shown, so a change made while it was hidden
// appears without a reload.
void MembresEpargneCarteScreen::showEvent(QShowEvent* e)
{
    majDroits();
    QWidget::showEvent(e);
}

// Brings visible buttons, both menus and the enabled state of the member actions in line with the
// rights and the current row. It rebuilds the menus from nothing, so it can be called as often as
// needed: after a load, on a row change and on show.
void MembresEpargneCarteScreen::majDroits()
{
    _rapports->setVisible(EpargnePermissions::peutVoirRapports());
    _sync->setVisible(!enLigneSeulement);
    _menu->setVisible(EpargnePermissions::peutVoirHistorique() || EpargnePermissions::peutVoirArchives());
    _ajouter->setVisible(EpargnePermissions::peutAjouterMembre());
    // Menus are filled now, not when they open, so that their entries follow the rights as loaded.
    QMenu* haut = _menu->menu();
    haut->clear();
    // The label also serves as the action's object name, so changing a label changes the name by
    // which the action can be found.
    const auto entree = [this](QMenu* m, const QString& texte, std::function<void()> f) {
        QAction* a = m->addAction(texte);
        a->setObjectName(texte);
        connect(a, &QAction::triggered, this, std::move(f));
    };
    if (EpargnePermissions::peutVoirHistorique())
        entree(haut, QStringLiteral("Historique des opérations"), [this] { _showHistorique(); });
    if (EpargnePermissions::peutVoirArchives())
        entree(haut, QStringLiteral("Cartes archivées"), [this] { _showCartesArchivees(); });
    _actions->menu()->clear();
    remplirMenu(_actions->menu(), choisi());
    // Without a selected member the menu has just been left empty, so the button is disabled
    // rather than opening nothing.
    _actions->setEnabled(!choisi().isEmpty());
}

void MembresEpargneCarteScreen::keyPressEvent(QKeyEvent* e)
{
    // F5 stands for pulling the list down.
    if (e->key() == Qt::Key_F5) _fetch();
    else QWidget::keyPressEvent(e);
}

// Reads the preferences into the screen's fields before the first load, since booklets, reports
// and receipts take their headers from those fields. _fetch reports load failures itself, so
// _demarre becomes true after a failed first load too: it means the start is over, not that
// members are present.
QCoro::Task<> MembresEpargneCarteScreen::_init()
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    entreprise = pref("entreprise");
    adresse = pref("adresse");
    telephone = pref("telephone");
    succursale = pref("nomsuccursale");
    nomUtilisateur = pref("nom");
    role = pref("role");
    // devise must be read before deviseCarte, which passes it on as the second argument of its own
    // read.
    devise = pref("devise", QStringLiteral("USD"));
    deviseCarte = pref("devise_carte", devise);
    prixCarte = d(pref("prix_carte_epargne"));
    logo = lireLogo();
    enLigneSeulement = pref("internet_only") == QLatin1String("oui");
    co_await _fetch();
    if (!moi) co_return;
    _demarre = true;
}

// Loads the members that match the search box and redraws the list. On failure the previous rows
// stay on screen under an error message, because _membres is replaced only after the query has
// succeeded.
QCoro::Task<> MembresEpargneCarteScreen::_fetch()
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    if (!ecranToujoursAffiche(this)) co_return;
    // Counted rather than flagged because loads can overlap. With two running the count is 2; the
    // first to end brings it to 1 and the bar stays, the second brings it to 0 and hides it. The
    // early exit above comes before the increment, so it owes no decrement.
    ++_chargement;
    _progres->show();
    auto& service = EpargneCarteService::instance();
    try {
        // The result goes into a local first: the screen may be gone when the wait ends, and then
        // there is no _membres to write to.
        Lignes l = co_await service.getMembres(_recherche->text().trimmed());
        if (!moi) co_return;
        _membres = l;
        afficher();
    } catch (const SqliteErreur& e) {
        if (moi) message(this, messageEchecBase(e, QStringLiteral("Les membres n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) message(this, QStringLiteral("Erreur de chargement : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    if (!moi) co_return;
    if (--_chargement == 0) _progres->hide();
    // Needed besides the call made on a row change, since an empty result or a failed load may
    // change no row at all.
    majDroits();
}

// Rebuilds the list from _membres. Each item keeps its full member map, so the actions work on the
// values as loaded until the next _fetch.
void MembresEpargneCarteScreen::afficher()
{
    _liste->clear();
    for (const auto& m : _membres) {
        const QString nom = nomComplet(m);
        QString sous = s(m.value("telephone"));
        if (!s(m.value("profession")).isEmpty()) sous += QStringLiteral(" • ") + s(m.value("profession"));
        auto* item = new QListWidgetItem(nom + QLatin1Char('\n') + sous);
        item->setData(Qt::UserRole, m);
        // Stores the initial beside the map, with "?" for a member without a name: "Kabila Jean"
        // gives "K".
        item->setData(Qt::UserRole + 1, nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper());
        item->setIcon(icone(QStringLiteral("account_circle"), bleu));
        _liste->addItem(item);
    }
    // Selecting the first row fires currentRowChanged, which fills the actions menu for that
    // member. A reload therefore moves the selection back to the top.
    if (!_membres.isEmpty()) _liste->setCurrentRow(0);
    _pile->setCurrentIndex(_membres.isEmpty() ? 0 : 1);
}

// An empty map stands for no selection, and callers test it with isEmpty().
QVariantMap MembresEpargneCarteScreen::choisi() const
{
    auto* i = _liste->currentItem();
    return i ? i->data(Qt::UserRole).toMap() : QVariantMap();
}

// Lists the labels the user's rights allow, with "-" for a separator. Either the deposit or the
// withdrawal right is enough for the shared entry; the operation sheet then receives the two
// rights separately.
QStringList MembresEpargneCarteScreen::entreesMenu() const
{
    QStringList e;
    if (EpargnePermissions::peutVendreCarte()) e << QStringLiteral("Nouvelle carte");
    if (EpargnePermissions::peutDeposer() || EpargnePermissions::peutRetirer()) e << QStringLiteral("Dépôt / Retrait");
    e << QStringLiteral("-");
    if (EpargnePermissions::peutModifierMembre()) e << QStringLiteral("Modifier");
    if (EpargnePermissions::peutSupprimerMembre()) e << QStringLiteral("Supprimer");
    return e;
}

// Appends to the menu without clearing it, so a menu that is reused must be cleared first, as
// majDroits does. The context menu is new each time and needs no clearing.
void MembresEpargneCarteScreen::remplirMenu(QMenu* menu, const QVariantMap& membre)
{
    if (membre.isEmpty()) return;
    for (const QString& e : entreesMenu()) {
        if (e == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(e);
        a->setObjectName(e);
        // The member is copied into the handler, so the action still concerns the one it was built
        // for if the selection changes. The label chooses the action and the last branch deletes:
        // a new entry in entreesMenu() needs its own branch here, or it would lead to the deletion
        // prompt.
        connect(a, &QAction::triggered, this, [this, e, membre] {
            if (e == QLatin1String("Nouvelle carte")) _showNouvelleCarte(membre);
            else if (e == QStringLiteral("Dépôt / Retrait")) _showCartesOperation(membre);
            else if (e == QLatin1String("Modifier")) _showMembreForm(membre);
            else _confirmDelete(membre);
        });
    }
}

// Fetches the member's cards and opens the sheet to choose one. The map is taken by value because
// the coroutine goes on after its caller has returned, when a reference could be dangling.
QCoro::Task<> MembresEpargneCarteScreen::_showCartesOperation(QVariantMap membre)
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    auto& service = EpargneCarteService::instance();
    Lignes cartes;
    try {
        cartes = co_await service.getCartes(s(membre.value("iu")));
    } catch (const SqliteErreur& e) {
        if (moi) message(this, messageEchecBase(e, QStringLiteral("Les cartes du membre n'ont pas pu être chargées.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (moi) message(this, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
        co_return;
    }
    // The user may have left while the cards were loading, so the screen is tested again before a
    // sheet is opened over it.
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    if (cartes.isEmpty()) {
        message(this, QStringLiteral("Aucune carte active pour ce membre."), BarreMessage::orange());
        co_return;
    }
    (new CartesActivesSheet(this, membre, cartes))->ouvrir();
}

// Gathers what the operation sheet needs before opening it: the balance, the boxes already paid
// and the user's two rights. If either read fails nothing opens, so the sheet is not shown with a
// half-filled state.
QCoro::Task<> MembresEpargneCarteScreen::_showOperation(QVariantMap membre, QVariantMap carte)
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    auto& service = EpargneCarteService::instance();
    const QString iu = s(carte.value("iu"));
    OperationCarteSheet::Etat etat;
    try {
        etat.solde = co_await service.getSolde(iu);
        const Lignes ops = co_await service.getOperationsCarte(iu);
        // Only deposits count towards the boxes already paid. Deposits of 3 and 5 boxes with one
        // withdrawal between them give deja = 8.
        for (const auto& o : ops)
            if (s(o.value("operation")) == QLatin1String("depot")) etat.deja += int(d(o.value("nombre_case")));
    } catch (const SqliteErreur& e) {
        if (moi) message(this, messageEchecBase(e, QStringLiteral("Le solde de la carte n'a pas pu être lu.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (moi) message(this, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
        co_return;
    }
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    // The rights are read after the waits, so they are those in force when the sheet opens. One of
    // the two is enough to open it.
    etat.droitDepot = EpargnePermissions::peutDeposer();
    etat.droitRetrait = EpargnePermissions::peutRetirer();
    if (!etat.droitDepot && !etat.droitRetrait) {
        message(this, QStringLiteral("Vous n’êtes autorisé ni au dépôt ni au retrait."), BarreMessage::orange());
        co_return;
    }
    (new OperationCarteSheet(this, membre, carte, etat))->ouvrir();
}

void MembresEpargneCarteScreen::_showHistorique()
{
    // The right is checked here as well as when the menu is filled, since the menu may have been
    // built before the rights changed.
    if (!autorise(this, QStringLiteral("ec_historique"), QStringLiteral("consulter l'historique"))) return;
    (new HistoriqueEpargneCarteSheet(this))->ouvrir();
}

// Asks for a start and an end day in a window-modal dialog. Cancelling or closing it gives no
// value, which callers must take as giving up.
QCoro::Task<std::optional<QPair<QDate, QDate>>> MembresEpargneCarteScreen::_pickPeriode()
{
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("periodeEpargneCarte"));
    d->setWindowTitle(QStringLiteral("Période"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Période"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    const QDate aujourdhui = Horloge::maintenant().date();
    const auto ligne = [&](const QString& libelle, const QString& nom, const QDate& jour) {
        auto* h = new QHBoxLayout;
        auto* lib = new QLabel(libelle, d);
        auto* e = new QDateEdit(jour, d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        // QDateEdit keeps the entry within these bounds, so neither typing nor the calendar can
        // give a day outside them.
        e->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
        lib->setBuddy(e);
        h->addWidget(lib);
        h->addWidget(e, 1);
        l->addLayout(h);
        return e;
    };
    // 2592000 seconds are 30 days of 86400, so the default period covers the last thirty days: at
    // noon on 31 March it starts on 1 March.
    QDateEdit* du = ligne(QStringLiteral("Du"), QStringLiteral("periodeDu"), Horloge::maintenant().addSecs(-2592000).date());
    QDateEdit* au = ligne(QStringLiteral("Au"), QStringLiteral("periodeAu"), aujourdhui);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annulerPeriode"));
    auto* valider = new QPushButton(QStringLiteral("Valider"), d);
    valider->setObjectName(QStringLiteral("validerPeriode"));
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d.data(), &QDialog::reject);
    connect(valider, &QPushButton::clicked, d.data(), &QDialog::accept);
    d->setWindowModality(Qt::WindowModal);
    // open() returns at once and the coroutine waits for finished, so there is no nested event
    // loop as there would be with exec().
    d->open();
    const int r = co_await qCoro(d.data(), &QDialog::finished);
    std::optional<QPair<QDate, QDate>> periode;
    // Both date fields are children of the dialog, so they are read only while it still exists,
    // and before its deletion is requested.
    if (d && r == QDialog::Accepted) periode = QPair<QDate, QDate>(du->date(), au->date());
    if (d) d->deleteLater();
    co_return periode;
}

// Asks for the period and gives it as text, 5 March 2024 becoming "2024-03-05". It raises _synchro
// before the dialog appears. On cancel it lowers it again itself; when a period is returned the
// count stays raised, and the caller must lower it once its own work is over.
QCoro::Task<std::optional<QPair<QString, QString>>> MembresEpargneCarteScreen::periodeEnTexte()
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    ++_synchro;
    const auto periode = co_await _pickPeriode();
    // With the screen gone its counter is gone too, so this exit has nothing to lower.
    if (!moi) co_return std::nullopt;
    if (!periode) {
        --_synchro;
        co_return std::nullopt;
    }
    const QString format = QStringLiteral("yyyy-MM-dd");
    co_return QPair<QString, QString>(periode->first.toString(format), periode->second.toString(format));
}

// Supplies the card, the file prefix and the function that draws the booklet; genererPdfCarte does
// the rest. It is not itself a coroutine, as it only returns the task it was given.
QCoro::Task<> MembresEpargneCarteScreen::_genCarnet(QVariantMap membre, QVariantMap carte)
{
    // The arguments go by value into the frame of the work that awaits; nothing is built inside
    // an awaited expression.
    const EnteteCarnet e{entreprise, succursale, nomUtilisateur};
    return genererPdfCarte(s(carte.value("iu")), QStringLiteral("carnet_") + s(carte.value("numero")),
                           [e, membre, carte](const Lignes& ops) { return pdfCarnet(e, membre, carte, ops); });
}

// Same path as the booklet, but the drawing function receives no member: an archived card is
// printed from its own map and its operations.
QCoro::Task<> MembresEpargneCarteScreen::_genCarnetArchive(QVariantMap carte)
{
    const EnteteCarnet e{entreprise, succursale, nomUtilisateur};
    return genererPdfCarte(s(carte.value("iu")), QStringLiteral("carte_archivee_") + s(carte.value("numero")),
                           [e, carte](const Lignes& ops) { return pdfCarteArchivee(e, carte, ops); });
}

// Common end of booklets and reports: it closes the loader, then either shows the error or offers
// the document. The loader goes first because it is modal and would block the message or the
// options behind it.
QCoro::Task<> MembresEpargneCarteScreen::livrerPdf(QByteArray pdf, QString erreur, QString prefixe)
{
    _closeLoader();
    if (!erreur.isEmpty()) {
        message(this, erreur, BarreMessage::rouge());
        co_return;
    }
    // Nothing of the screen is touched once the options are offered.
    QCoro::Task<QString> options = proposerRapportPdf(this, pdf, prefixe);
    co_await std::move(options);
}

// Reads a card's operations and passes them to the given function to build the PDF. That function
// is taken by value so that it and what it captured live in the coroutine's frame until the read
// has ended.
QCoro::Task<> MembresEpargneCarteScreen::genererPdfCarte(QString iuCarte, QString prefixe, std::function<QByteArray(const Lignes&)> construire)
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    ++_synchro;
    _showLoader();
    auto& service = EpargneCarteService::instance();
    QByteArray pdf;
    // The handlers only fill in the text, because C++ does not allow co_await inside a catch
    // block. The delivery, which has to wait, comes after them.
    QString erreur;
    try {
        const Lignes ops = co_await service.getOperationsCarte(iuCarte);
        pdf = construire(ops);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le relevé de la carte n'a pas pu être établi."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e);
    }
    if (!moi) co_return;
    QCoro::Task<> livraison = livrerPdf(pdf, erreur, prefixe);
    co_await std::move(livraison);
    // _synchro stays raised until the options have been dealt with, so the count covers the
    // delivery as well as the drawing. The screen may have closed in the meantime, hence the test.
    if (moi) --_synchro;
}

void MembresEpargneCarteScreen::_showCartesArchivees()
{
    if (!autorise(this, QStringLiteral("ec_archives"), QStringLiteral("consulter les cartes archivées"))) return;
    (new ArchivesEpargneCarteSheet(this))->ouvrir();
}

// The order of these labels is tied to the list of actions in _showRapportsMenu, which is matched
// by position. The agent entry must stay last, since it is the one that may be missing.
QStringList MembresEpargneCarteScreen::entreesRapports() const
{
    QStringList r{QStringLiteral("Rapport de dépôts"), QStringLiteral("Rapport de retraits"), QStringLiteral("Situation globale (par devise)"),
                  QStringLiteral("Rapport de profit")};
    // An administrator holds every right; other users never see this entry.
    if (_isAdmin() && EpargnePermissions::a(QStringLiteral("ec_voir_toutes_operations"))) r << QStringLiteral("Rapport par agent");
    return r;
}

void MembresEpargneCarteScreen::_showRapportsMenu()
{
    if (!autorise(this, QStringLiteral("ec_rapports"), QStringLiteral("consulter les rapports"))) return;
    auto* f = new FeuilleBas(this, 0.45, QStringLiteral("RapportsEpargneCarteSheet"));
    QVBoxLayout* l = enteteFeuille(f->panneau(), QStringLiteral("Rapports"));
    // One icon and one action for each label of entreesRapports(), in the same order. The list
    // always holds five; when the user has no agent entry only the first four are used.
    const QList<std::pair<QString, std::function<void()>>> actions = {
        {QStringLiteral("download"), [this] { _rapportOperations(QStringLiteral("depot"), QStringLiteral("Rapport de dépôts")); }},
        {QStringLiteral("upload"), [this] { _rapportOperations(QStringLiteral("retrait"), QStringLiteral("Rapport de retraits")); }},
        {QStringLiteral("account_balance"), [this] { _rapportSituation(); }},
        {QStringLiteral("trending_up"), [this] { _rapportProfit(); }},
        {QStringLiteral("person"), [this] { _rapportAgent(); }},
    };
    const QStringList textes = entreesRapports();
    for (int i = 0; i < textes.size(); ++i) {
        auto* b = new QPushButton(textes[i], f->panneau());
        b->setObjectName(textes[i]);
        b->setAccessibleName(textes[i]);
        b->setMinimumHeight(44);
        b->setStyleSheet(QStringLiteral("text-align:left;padding-left:12px;"));
        poserIcone(b, actions[i].first, bleu);
        // The action is copied into the handler, because the local list is gone when the button is
        // clicked. The sheet closes first, so the period dialog does not open on top of it.
        connect(b, &QPushButton::clicked, this, [f, lancer = actions[i].second] {
            f->fermer();
            lancer();
        });
        l->addWidget(b);
    }
    l->addStretch(1);
    f->ouvrir();
}

// The operation is both the kind of report and the filter of the query; the plural form only names
// the file.
QCoro::Task<> MembresEpargneCarteScreen::_rapportOperations(QString operation, QString titre)
{
    return genererRapport(operation, titre, operation == QLatin1String("depot") ? QStringLiteral("depots") : QStringLiteral("retraits"));
}

QCoro::Task<> MembresEpargneCarteScreen::_rapportSituation()
{
    return genererRapport(QStringLiteral("situation"), QStringLiteral("Situation globale"), QStringLiteral("situation_globale"));
}

QCoro::Task<> MembresEpargneCarteScreen::_rapportProfit()
{
    return genererRapport(QStringLiteral("profit"), QStringLiteral("Rapport de profit"), QStringLiteral("profit"));
}

// Asks for an agent before the period. _synchro is held while the agents are listed and one is
// chosen, then released, because genererRapport raises it again through periodeEnTexte.
QCoro::Task<> MembresEpargneCarteScreen::_rapportAgent()
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    auto& service = EpargneCarteService::instance();
    ++_synchro;
    QStringList agents;
    try {
        agents = co_await service.getUsers();
    } catch (const std::exception& x) {
        // Listing the agents failing counts as having none.
        journal(QStringLiteral("Erreur getUsers: ") + QString::fromUtf8(x.what()));
    }
    if (!moi) co_return;
    QString agent;
    // Also reached when the listing has failed, with the same message. agent then stays empty, and
    // the function ends at the test below, after _synchro has been lowered.
    if (agents.isEmpty()) {
        message(this, QStringLiteral("Aucune opération à attribuer."), BarreMessage::orange());
    } else {
        agent = co_await choisirAgent(agents);
        if (!moi) co_return;
    }
    --_synchro;
    if (agent.isEmpty()) co_return;
    QCoro::Task<> rapport = genererRapport(QStringLiteral("agent"), QStringLiteral("Rapport des opérations par agent"), QStringLiteral("rapport_agent"), agent);
    co_await std::move(rapport);
}

// Shows the names in a dialog where a single click chooses and closes. An empty string means that
// nothing was chosen, and the caller stops on it.
QCoro::Task<QString> MembresEpargneCarteScreen::choisirAgent(QStringList agents)
{
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("choixAgentEpargneCarte"));
    d->setWindowTitle(QStringLiteral("Choisir un agent"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Choisir un agent"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeAgents"));
    liste->setAccessibleName(QStringLiteral("Agents"));
    liste->addItems(agents);
    l->addWidget(liste);
    // Shared between the click handler and this coroutine, so the name can still be read after the
    // dialog and its handler have been destroyed.
    auto choisi = std::make_shared<QString>();
    connect(liste, &QListWidget::itemClicked, d.data(), [d, choisi](QListWidgetItem* i) {
        *choisi = i->text();
        d->accept();
    });
    d->setWindowModality(Qt::WindowModal);
    d->open();
    const int r = co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
    co_return r == QDialog::Accepted ? *choisi : QString();
}

// Builds any of the reports: period, loader, reads, PDF, delivery. genre decides what is read and
// which function draws it. The last branch draws the profit report for any other value, while
// expenses are read only for "profit", so a new kind needs a branch of its own.
QCoro::Task<> MembresEpargneCarteScreen::genererRapport(QString genre, QString titre, QString prefixe, QString agent)
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    const auto periode = co_await periodeEnTexte();
    if (!moi || !periode) co_return;
    const auto [du, au] = *periode;
    // The header is copied before the database reads, so the document carries the company's
    // details as they were when the report was started.
    const EnteteRapport e{entreprise, succursale, nomUtilisateur, adresse, telephone};
    const bool parOperation = genre == QLatin1String("depot") || genre == QLatin1String("retrait");
    _showLoader();
    auto& service = EpargneCarteService::instance();
    QByteArray pdf;
    QString erreur;
    try {
        // Only deposit and withdrawal reports pass their genre as the operation. The situation,
        // profit and agent reports pass an empty one, as they work on both kinds together.
        const Lignes ops = co_await service.getOperationsPeriode(du, au, parOperation ? genre : QString(), agent);
        Lignes depenses;
        if (genre == QLatin1String("profit")) depenses = co_await service.getDepensesPeriode(du, au);
        if (parOperation) pdf = pdfRapportOperations(e, titre, du, au, ops);
        else if (genre == QLatin1String("situation")) pdf = pdfSituation(e, du, au, ops);
        else if (genre == QLatin1String("agent")) pdf = pdfRapportAgent(e, agent, du, au, ops);
        else pdf = pdfProfit(e, du, au, ops, depenses);
        // An empty PDF is turned into an error, so livrerPdf shows a message instead of offering a
        // document with no content.
        if (pdf.isEmpty()) erreur = QStringLiteral("Erreur : le document n'a pas pu être construit");
    } catch (const SqliteErreur& x) {
        erreur = messageEchecBase(x, QStringLiteral("Le rapport n'a pas pu être établi."));
    } catch (const std::exception& x) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEpargneCarte(x);
    }
    if (!moi) co_return;
    QCoro::Task<> livraison = livrerPdf(pdf, erreur, prefixe);
    co_await std::move(livraison);
    // Matches the increment made in periodeEnTexte once a period was chosen.
    if (moi) --_synchro;
}

void MembresEpargneCarteScreen::_showSyncMenu()
{
    auto* f = new FeuilleBas(this, 0.3, QStringLiteral("SyncEpargneCarteSheet"));
    auto* l = new QVBoxLayout(f->panneau());
    // This helper captures by reference because it is called only inside this function. The click
    // handler within it runs later, so it copies the sheet pointer and the direction.
    const auto entree = [&](const QString& texte, const QString& nom, const QString& ic, bool exporter) {
        auto* b = new QPushButton(texte, f->panneau());
        b->setObjectName(nom);
        b->setAccessibleName(texte);
        b->setMinimumHeight(44);
        poserIcone(b, ic, bleu);
        connect(b, &QPushButton::clicked, this, [this, f, exporter] {
            f->fermer();
            _runSync(exporter);
        });
        l->addWidget(b);
    };
    entree(QStringLiteral("Exporter vers le serveur"), QStringLiteral("exporterServeur"), QStringLiteral("upload"), true);
    entree(QStringLiteral("Importer depuis le serveur"), QStringLiteral("importerServeur"), QStringLiteral("download"), false);
    l->addStretch(1);
    f->ouvrir();
}

// Shows the waiting dialog and keeps it in _loader for _closeLoader. Work that opens it must reach
// _closeLoader on failure as well as on success, or the modal dialog would go on blocking the
// screen.
void MembresEpargneCarteScreen::_showLoader()
{
    // These hints leave a title bar without a close button.
    auto* d = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    d->setObjectName(QStringLiteral("loaderEpargneCarte"));
    d->setWindowTitle(QStringLiteral("Génération en cours..."));
    d->setModal(true);
    auto* l = new QVBoxLayout(d);
    l->addWidget(barreProgres(d));
    l->itemAt(0)->widget()->show();
    l->addWidget(new QLabel(QStringLiteral("Génération en cours..."), d));
    // Returns at once, so the coroutine that called can go on with its work while the dialog is
    // up.
    d->open();
    _loader = d;
}

// Resetting the pointer lets this be called again with no effect. deleteLater leaves the deletion
// to the event loop, after the current handler has returned.
void MembresEpargneCarteScreen::_closeLoader()
{
    if (_loader) _loader->deleteLater();
    _loader = nullptr;
}

// Sends the period's data to the server or brings it in, then reports how many items were handled.
// The loader is closed before the result is shown, whatever that result is.
QCoro::Task<> MembresEpargneCarteScreen::_runSync(bool exporter)
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    const auto periode = co_await periodeEnTexte();
    if (!moi || !periode) co_return;
    const auto [du, au] = *periode;
    _showLoader();
    auto& service = EpargneCarteService::instance();
    QString erreur;
    int n = 0;
    try {
        if (exporter) n = co_await service.exportVersServeur(du, au);
        else n = co_await service.importerDepuisServeur(du, au);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, exporter ? QStringLiteral("L'export n'a pas abouti.") : QStringLiteral("L'import n'a pas abouti."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur de synchronisation : ") + texteErreurEpargneCarte(e);
    }
    if (!moi) co_return;
    _closeLoader();
    if (!erreur.isEmpty()) {
        message(this, erreur, BarreMessage::rouge());
    } else {
        message(this, (exporter ? QStringLiteral("Export") : QStringLiteral("Import")) + QStringLiteral(" terminé (%1 éléments).").arg(n), BarreMessage::vert());
        // The list is reloaded after a success only, and _synchro is lowered after the reload, so
        // the count covers that too. _fetch shows its own message if the reload fails.
        co_await _fetch();
        if (!moi) co_return;
    }
    --_synchro;
}

void MembresEpargneCarteScreen::_showNouvelleCarte(const QVariantMap& membre)
{
    if (!autorise(this, QStringLiteral("ec_vendre_carte"), QStringLiteral("vendre une carte"))) return;
    (new NouvelleCarteSheet(this, membre))->ouvrir();
}

// Builds the map from which the receipt screen is created. The keys must stay the same as those
// read in recu_carte: a renamed one would not fail there, it would print an empty value or a
// default.
QVariantMap MembresEpargneCarteScreen::donneesRecu(const QString& type, const QString& titre, const QVariantMap& membre, const QVariantMap& carte,
                                                   const QString& date, double montant, double solde, int cases, const QString& iu) const
{
    return {{"type", type}, {"titre", titre}, {"membre", nomComplet(membre)}, {"telephone", s(membre.value("telephone"))}, {"numero", s(carte.value("numero"))},
            {"mise", d(carte.value("mise"))}, {"devise", s(carte.value("devise"))}, {"mois", s(carte.value("mois"))}, {"annee", s(carte.value("annee"))},
            {"date_operation", date}, {"montant", montant}, {"nombre_case", cases}, {"solde", solde}, {"user", nomUtilisateur}, {"iu", iu}};
}

// Keeps the receipt in _dernierRecu before looking for the navigator, so it is recorded even when
// no receipt screen can be opened. A null screen is not pushed.
void MembresEpargneCarteScreen::_printRecu(const QVariantMap& recu)
{
    if (!ecranToujoursAffiche(this)) return;
    _dernierRecu = recu;
    if (auto* nav = navigateurDe(this))
        if (QWidget* e = creerEcranDisponible(QStringLiteral("ImprimerCarteEpargne"), recu)) nav->push(e);
}

void MembresEpargneCarteScreen::_showMembreForm(const QVariantMap& edit)
{
    // An empty map means a new member and asks for the right to add; a filled one asks for the
    // right to edit.
    if (!edit.isEmpty() ? !autorise(this, QStringLiteral("ec_modifier_membre"), QStringLiteral("modifier une fiche membre"))
                        : !autorise(this, QStringLiteral("ec_ajouter_membre"), QStringLiteral("enregistrer un membre")))
        return;
    (new MembreEpargneCarteSheet(this, edit))->ouvrir();
}

// Checks the right, asks for confirmation, deletes and reloads. Refusing the prompt leaves
// everything as it was, with no message.
QCoro::Task<> MembresEpargneCarteScreen::_confirmDelete(QVariantMap membre)
{
    QPointer<MembresEpargneCarteScreen> moi(this);
    if (!autorise(this, QStringLiteral("ec_supprimer_membre"), QStringLiteral("supprimer un membre"))) co_return;
    const bool oui = co_await barre_finance::confirmer(this, QStringLiteral("Supprimer le membre"), QStringLiteral("Supprimer ") + nomComplet(membre) + QStringLiteral(" ?"),
                                                   QStringLiteral("Supprimer"));
    if (!moi || !oui) co_return;
    auto& service = EpargneCarteService::instance();
    try {
        co_await service.deleteMembre(s(membre.value("iu")));
        if (!moi) co_return;
        message(this, QStringLiteral("Membre supprimé."), BarreMessage::vert());
        // _fetch catches its own load failures, so a failed reload is not reported below as a
        // failed deletion.
        co_await _fetch();
    } catch (const SqliteErreur& e) {
        if (moi) message(this, messageEchecBase(e, QStringLiteral("Le membre n'a pas été supprimé.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) message(this, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
}

// ---------------------------------------------------------------------------------------------

const QStringList MembreEpargneCarteSheet::professions = {
    QStringLiteral("Commerçant(e)"), QStringLiteral("Fonctionnaire"), QStringLiteral("Enseignant(e)"), QStringLiteral("Étudiant(e)"), QStringLiteral("Élève"),
    QStringLiteral("Médecin"), QStringLiteral("Infirmier(ère)"), QStringLiteral("Ingénieur"), QStringLiteral("Informaticien(ne)"), QStringLiteral("Avocat(e)"),
    QStringLiteral("Comptable"), QStringLiteral("Banquier(ère)"), QStringLiteral("Militaire"), QStringLiteral("Policier(ère)"), QStringLiteral("Chauffeur"),
    QStringLiteral("Mécanicien"), QStringLiteral("Agriculteur"), QStringLiteral("Artisan"), QStringLiteral("Coiffeur(se)"), QStringLiteral("Sportif(ve)"),
    QStringLiteral("Entrepreneur(e)"), QStringLiteral("Sans emploi"), QStringLiteral("Autre")};

namespace {
// Adds a label and its field on row rang and moves rang on by one, so calls made in sequence stack
// their rows. The buddy link ties the label to its field for keyboard and accessibility use.
QLineEdit* champ(QWidget* parent, QGridLayout* g, int& rang, const QString& libelle, const QString& valeur, const QString& nom)
{
    auto* lib = new QLabel(libelle, parent);
    auto* e = new QLineEdit(valeur, parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    lib->setBuddy(e);
    g->addWidget(lib, rang, 0);
    g->addWidget(e, rang++, 1, 1, 3);
    return e;
}

// Builds the box but does not place it in a layout; the caller does. A value that is not among the
// choices gives way to the default: an empty civility shows "M.".
QComboBox* liste(QWidget* parent, const QString& libelle, const QStringList& choix, const QString& valeur, const QString& defaut, const QString& nom)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->addItems(choix);
    c->setCurrentText(choix.contains(valeur) ? valeur : defaut);
    return c;
}
}

// Builds the form for a new member or, when edit is filled, for an existing one. The map is kept
// whole because saving needs its iu, and its being empty is what tells adding from editing.
MembreEpargneCarteSheet::MembreEpargneCarteSheet(MembresEpargneCarteScreen* ecran, QVariantMap edit)
    : FeuilleBas(ecran, 0.9, QStringLiteral("MembreEpargneCarteSheet")), _ecran(ecran), _edit(std::move(edit))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(_edit.isEmpty() ? QStringLiteral("Nouveau membre") : QStringLiteral("Modifier le membre"), panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget(defil);
    auto* g = new QGridLayout(corps);
    int rang = 0;
    const auto val = [this](const char* c) { return s(_edit.value(QString::fromLatin1(c))); };
    _nom = champ(corps, g, rang, QStringLiteral("Nom"), val("nom"), QStringLiteral("nom"));
    _prenom = champ(corps, g, rang, QStringLiteral("Prénom"), val("prenom"), QStringLiteral("prenom"));
    _tel = champ(corps, g, rang, QStringLiteral("Téléphone"), val("telephone"), QStringLiteral("telephone"));
    _tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _profession = new QComboBox(corps);
    _profession->setObjectName(QStringLiteral("profession"));
    _profession->setAccessibleName(QStringLiteral("Profession"));
    _profession->addItems(professions);
    const QString prof = val("profession");
    // An empty profession selects nothing. One that is not listed, such as "Pêcheur", selects
    // "Autre", index 22 of the 23 entries, and its text goes into the field below, so saving the
    // form unchanged keeps it.
    _profession->setCurrentIndex(prof.isEmpty() ? -1 : professions.indexOf(professions.contains(prof) ? prof : QStringLiteral("Autre")));
    auto* libProf = new QLabel(QStringLiteral("Profession"), corps);
    libProf->setBuddy(_profession);
    g->addWidget(libProf, rang, 0);
    g->addWidget(_profession, rang++, 1, 1, 3);
    _preciser = champ(corps, g, rang, QStringLiteral("Préciser la profession"), _profession->currentText() == QLatin1String("Autre") ? prof : QString(),
                      QStringLiteral("preciserProfession"));
    // champ() has already moved rang on, so the label it created is one row back, in column 0. It
    // is kept because it must be hidden together with its field.
    _libPreciser = qobject_cast<QLabel*>(g->itemAtPosition(rang - 1, 0)->widget());
    // Connected only now because the slot uses the two widgets created just above, and setting the
    // first index earlier would have called it too soon.
    connect(_profession, &QComboBox::currentIndexChanged, this, [this] { majProfession(); });
    _adresse = champ(corps, g, rang, QStringLiteral("Adresse"), val("adresse"), QStringLiteral("adresse"));
    _civilite = liste(corps, QStringLiteral("Civilité"), {"M.", "Mme", "Mlle"}, val("civilite"), QStringLiteral("M."), QStringLiteral("civilite"));
    _etatCivil = liste(corps, QStringLiteral("État civil"), {QStringLiteral("Célibataire"), QStringLiteral("Marié(e)"), QStringLiteral("Divorcé(e)"), QStringLiteral("Veuf(ve)")},
                       val("etat_civil"), QStringLiteral("Célibataire"), QStringLiteral("etatCivil"));
    auto* libCiv = new QLabel(QStringLiteral("Civilité"), corps);
    libCiv->setBuddy(_civilite);
    auto* libEtat = new QLabel(QStringLiteral("État civil"), corps);
    libEtat->setBuddy(_etatCivil);
    g->addWidget(libCiv, rang, 0);
    g->addWidget(_civilite, rang, 1);
    g->addWidget(libEtat, rang, 2);
    g->addWidget(_etatCivil, rang++, 3);
    _axe = champ(corps, g, rang, QStringLiteral("Axe"), val("axe"), QStringLiteral("axe"));
    _parrain = champ(corps, g, rang, QStringLiteral("Nom du parrain"), val("nom_parrain"), QStringLiteral("nomParrain"));
    _relation = liste(corps, QStringLiteral("Relation avec le parrain"), {QStringLiteral("Père"), QStringLiteral("Mère"), QStringLiteral("Oncle"), QStringLiteral("Cousin")},
                      val("relation_parrain"), QStringLiteral("Père"), QStringLiteral("relationParrain"));
    auto* libRel = new QLabel(QStringLiteral("Relation avec le parrain"), corps);
    libRel->setBuddy(_relation);
    g->addWidget(libRel, rang, 0);
    g->addWidget(_relation, rang++, 1, 1, 3);
    g->setRowStretch(rang, 1);
    defil->setWidget(corps);
    l->addWidget(defil, 1);
    _bouton = new QPushButton(QStringLiteral("Enregistrer"), panneau());
    _bouton->setObjectName(QStringLiteral("enregistrerMembre"));
    _bouton->setAccessibleName(QStringLiteral("Enregistrer"));
    _bouton->setMinimumHeight(48);
    _bouton->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;} QPushButton:disabled{background:#8090b0;}"));
    poserIcone(_bouton, QStringLiteral("save"), Qt::white);
    connect(_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    l->addWidget(_bouton);
    // The initial profession was set before the signal was connected, so the field to specify it
    // must be shown or hidden once by hand.
    majProfession();
}

void MembreEpargneCarteSheet::majProfession()
{
    const bool autre = _profession->currentText() == QLatin1String("Autre");
    _preciser->setVisible(autre);
    _libPreciser->setVisible(autre);
}

// Locks the whole form while a save is running, so the fields cannot change under it, and releases
// it if the save fails.
void MembreEpargneCarteSheet::majOccupe(bool oui)
{
    _occupe = oui;
    for (QWidget* w : QList<QWidget*>{_nom, _prenom, _tel, _preciser, _adresse, _axe, _parrain, _profession, _civilite, _etatCivil, _relation, _bouton})
        w->setEnabled(!oui);
    _bouton->setText(oui ? QStringLiteral("Veuillez patienter...") : QStringLiteral("Enregistrer"));
}

// Checks the form, writes the member, then closes the sheet and has the screen reload. The sheet
// or the screen may go away during the write, so both are held by QPointer. A failed save leaves
// the sheet open with what was typed.
QCoro::Task<> MembreEpargneCarteSheet::enregistrer()
{
    // Stops a second click from writing the same member twice.
    if (_occupe) co_return;
    QPointer<MembreEpargneCarteSheet> moi(this);
    // Copied into the coroutine's frame, because _ecran belongs to the sheet and could not be read
    // once the sheet has been destroyed.
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    // A name made only of spaces counts as missing. This comes before the form is locked, so the
    // exit has nothing to undo.
    if (_nom->text().trimmed().isEmpty()) {
        message(ecran, QStringLiteral("Le nom est requis."), BarreMessage::orange());
        co_return;
    }
    majOccupe(true);
    ++_enCours;
    // With "Autre" the typed text is stored instead of that word: "Autre" with " Pêcheur " saves
    // "Pêcheur".
    const QString profession = _profession->currentText() == QLatin1String("Autre") ? _preciser->text().trimmed() : _profession->currentText();
    QVariantMap v;
    v.insert("nom", _nom->text().trimmed());
    v.insert("prenom", _prenom->text().trimmed());
    v.insert("telephone", _tel->text().trimmed());
    v.insert("profession", profession);
    v.insert("adresse", _adresse->text().trimmed());
    v.insert("civilite", _civilite->currentText());
    v.insert("etat_civil", _etatCivil->currentText());
    v.insert("axe", _axe->text().trimmed());
    v.insert("nom_parrain", _parrain->text().trimmed());
    v.insert("relation_parrain", _relation->currentText());
    // iu and the choice between adding and editing are taken before the write, while the sheet is
    // known to exist.
    const QString iu = s(_edit.value("iu"));
    const bool modification = !_edit.isEmpty();
    auto& service = EpargneCarteService::instance();
    QString erreur;
    try {
        if (modification) co_await service.updateMembre(iu, v);
        else co_await service.addMembre(v);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, modification ? QStringLiteral("Le membre n'a pas été modifié.") : QStringLiteral("Le membre n'a pas été ajouté."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e);
    }
    // Lowered on success and on failure alike, and before any test of the sheet: it counts writes
    // in progress, and this one is over even if the sheet has gone.
    --_enCours;
    if (!erreur.isEmpty()) {
        if (moi) majOccupe(false);
        message(ecran, erreur, BarreMessage::rouge());
        co_return;
    }
    if (moi) fermer();
    message(ecran, QStringLiteral("Membre enregistré."), BarreMessage::vert());
    // The reload runs from the screen, not from the sheet, which has just been closed. It uses the
    // current search text, so a new member who does not match it may not appear.
    if (ecran) co_await ecran->_fetch();
}
}
