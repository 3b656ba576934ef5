/*
 * Shows the register of subscribers and drives the work on it: search, zone filter, entry form,
 * prestations, payments, invoices, cards and exchange with the server. The rows live in the
 * register object _r; the screen writes through its methods, reads it again and then calls
 * montrer, which brings the labels and the list in line with it. The database and network steps
 * are coroutines, so a QPointer to the screen is tested after a wait before members are touched
 * again. Dialogs collect and check input, then hand plain copies to methods such as ecrire, payer
 * or enregistrerPrestation, which turn exceptions into coloured messages. A successful prestation
 * or payment ends on the receipt screen opened by ouvrirRecu.
 */
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/modele_abonnes.h"
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/vue_liste.h"
#include "impression/ui_impression.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QToolButton>
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "plateforme/horloge.h"
#include "abonnes/abonnes_import_export_service.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "synchronisation/choix_date.h"
#include "abonnes/abonnes_cles.h"
#include "ecrans_secteur/confirmations.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Joins an amount and its currency with one space for display only. The text is never read back:
// calculations keep using the double, so a change of format here cannot alter a total.
QString montant(double v, const QString& devise) { return nombres::montantDeuxDecimales(v) + QLatin1Char(' ') + devise; }
// A held value as the form shows it: a real keeps its point (5.0).
QString texteChamp(const QVariant& v) { return v.typeId() == QMetaType::Double ? nombres::reelCourt(v.toDouble()) : RegistreAbonnes::_s(v); }
}

// Builds the widgets and their connections without reading any subscriber. The first load is left
// to _init, started from the event loop, so the members that montrer touches all exist before it
// runs.
AbonnesServiceScreen::AbonnesServiceScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AbonnesServiceScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Abonnés"), this);
    barre->ajouterRetour(this);
    // The count stands under the title.
    _compte = new QLabel(barre);
    _compte->setObjectName(QStringLiteral("nombreAbonnes"));
    _compte->setStyleSheet(QStringLiteral("color:#e0e0e0;font-size:11px;"));
    // The title's position is read before it is taken out of the row, because the new column with
    // title and count must go back to that same place. Read after removeWidget, indexOf would no
    // longer find it and would return -1.
    const int place = barre->ligne()->indexOf(barre->titre());
    barre->ligne()->removeWidget(barre->titre());
    auto* titres = new QVBoxLayout;
    titres->setSpacing(0);
    titres->addWidget(barre->titre());
    titres->addWidget(_compte);
    barre->ligne()->insertLayout(place, titres, 1);
    auto* scanner = boutonIcone(QStringLiteral("qr_code_scanner"), QStringLiteral("Scanner la carte d'un abonné"), barre, QStringLiteral("boutonScanner"));
    scanner->setAutoRaise(true);
    barre->ajouterAction(scanner);
    connect(scanner, &QToolButton::clicked, this, [this] { _saisirCodeAbonne(); });
    // A missing preference counts as "non", so the device works locally unless the value is
    // exactly "oui". The same flag decides the two menu entries here and the two wide buttons
    // further down; they must stay in step.
    const bool local = prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")) != QLatin1String("oui");
    auto* menu = boutonIcone(QStringLiteral("more_vert"), QStringLiteral("Menu"), barre, QStringLiteral("boutonMenu"));
    menu->setAutoRaise(true);
    menu->setPopupMode(QToolButton::InstantPopup);
    auto* entrees = new QMenu(menu);
    entrees->setObjectName(QStringLiteral("menuAbonnes"));
    entrees->addAction(QStringLiteral("Historique des paiements"), this, [this] { _showPaiements(); });
    entrees->addAction(QStringLiteral("Importer depuis Excel"), this, [this] { _showExcelImport(); });
    entrees->addAction(QStringLiteral("Télécharger le modèle Excel"), this, [this] { _downloadTemplate(); });
    entrees->addAction(QStringLiteral("Générer les cartes"), this, [this] { _genererCartes(); });
    // The exchange with the server exists only when the register works on this device.
    if (local) {
        entrees->addAction(QStringLiteral("Exporter les données"), this, [this] { _exportWithRange(); });
        entrees->addAction(QStringLiteral("Importer les données"), this, [this] { _importWithRange(); });
    }
    menu->setMenu(entrees);
    barre->ajouterAction(menu);
    racine->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 12, 16, 12);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un abonné (nom, IU, catégorie)..."));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    corps->addWidget(_recherche);
    _zone = bouton(QString(), this, QStringLiteral("barreZone"));
    _zone->setFlat(true);
    corps->addWidget(_zone);
    _progres = new QProgressBar(this);
    // A range from 0 to 0 makes Qt draw a busy bar without a percentage, which suits a load whose
    // length is unknown. montrer shows and hides it from _chargement.
    _progres->setRange(0, 0);
    _progres->setMaximumHeight(4);
    _progres->setTextVisible(false);
    _progres->setAccessibleName(QStringLiteral("Chargement"));
    corps->addWidget(_progres);
    // The order of the pages matters: montrer selects by index, 0 for the "Aucun abonné." label
    // and 1 for the list. A page inserted before either of them would need that choice changed
    // too.
    _pages = new QStackedWidget(this);
    auto* aucun = new QLabel(QStringLiteral("Aucun abonné."), _pages);
    aucun->setObjectName(QStringLiteral("texteAucunAbonne"));
    aucun->setAlignment(Qt::AlignCenter);
    _pages->addWidget(aucun);
    // The model is built over the same register that the search and zone filter change. It does
    // not follow those changes by itself here: montrer calls recharger on it after each of them.
    _modele = new ModeleAbonnes(_r, this);
    _vue = vueListe(_modele, QStringLiteral("listeAbonnes"), QStringLiteral("Abonnés"), _pages);
    _vue->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _pages->addWidget(_vue);
    corps->addWidget(_pages, 1);
    auto* actions = new QHBoxLayout;
    _modifier = bouton(QStringLiteral("Modifier"), this, QStringLiteral("boutonModifier"));
    _supprimer = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("boutonSupprimer"));
    _supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#d32f2f;}"));
    _detail = bouton(QStringLiteral("Voir le détail"), this, QStringLiteral("boutonDetail"));
    _prestation = bouton(QStringLiteral("Nouvelle prestation"), this, QStringLiteral("boutonPrestation"));
    _historique = bouton(QStringLiteral("Historique des prestations"), this, QStringLiteral("boutonHistorique"));
    _payer = bouton(QStringLiteral("Payer"), this, QStringLiteral("boutonPayer"));
    _facture = bouton(QStringLiteral("Facture A4 (impayés)"), this, QStringLiteral("boutonFacture"));
    auto* paiements = bouton(QStringLiteral("Historique des paiements"), this, QStringLiteral("boutonPaiements"));
    auto* ajouter = bouton(QStringLiteral("+"), this, QStringLiteral("boutonAjouter"));
    ajouter->setAccessibleName(QStringLiteral("Nouvel abonné"));
    ajouter->setToolTip(QStringLiteral("Nouvel abonné"));
    ajouter->setMinimumSize(48, 48);
    // These seven actions need a subscriber, so they start disabled and are enabled by the
    // selectionChanged handler below. An action added to the row must be put in both lists, and in
    // menuAbonne if narrow windows are to offer it.
    for (auto* b : {_prestation, _historique, _payer, _facture, _modifier, _supprimer, _detail}) {
        b->setEnabled(false);
        actions->addWidget(b);
    }
    actions->addWidget(paiements);
    // Narrow windows show the selected subscriber's actions as one menu.
    _actions = bouton(QStringLiteral("Actions"), this, QStringLiteral("boutonActions"));
    _actions->setEnabled(false);
    actions->addWidget(_actions);
    // The menu is built at the click, from the subscriber selected at that moment. An empty map
    // means that no valid row is selected, and then nothing opens.
    connect(_actions, &QPushButton::clicked, this, [this] {
        const QVariantMap a = choisi();
        if (!a.isEmpty()) menuAbonne(a)->popup(_actions->mapToGlobal(QPoint(0, 0)));
    });
    auto* importer = bouton(QStringLiteral("Importer les données"), this, QStringLiteral("boutonImporterDonnees"));
    auto* exporter = bouton(QStringLiteral("Exporter les données"), this, QStringLiteral("boutonExporterDonnees"));
    // In online mode the two exchange buttons are hidden here and also kept out of _boutonsLarges
    // below. Both are needed: resizeEvent shows every button of that list in a wide window and
    // would otherwise bring them back.
    importer->setVisible(local);
    exporter->setVisible(local);
    _boutonsLarges = {_prestation, _historique, _payer, _facture, _modifier, _supprimer, _detail, paiements};
    if (local) _boutonsLarges << importer << exporter;
    actions->addWidget(importer);
    actions->addWidget(exporter);
    connect(importer, &QPushButton::clicked, this, [this] { _importWithRange(); });
    connect(exporter, &QPushButton::clicked, this, [this] { _exportWithRange(); });
    connect(paiements, &QPushButton::clicked, this, [this] { _showPaiements(); });
    // The handlers ask choisi() again although the button is disabled without a selection. The
    // enabled state only follows selectionChanged, while the displayed rows can change through a
    // search or a reload, so the row is checked when it is used.
    connect(_payer, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _showPayer(choisi());
    });
    connect(_facture, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _genererFacture(choisi());
    });
    actions->addStretch();
    actions->addWidget(ajouter);
    corps->addLayout(actions);
    racine->addLayout(corps, 1);

    // Each keystroke filters the rows already in memory and redraws; the database is not read. The
    // filter must run before montrer, which takes the rows to show and the choice of page from its
    // result.
    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _r.recherche = t;
        _r._applyFilter();
        montrer();
    });
    connect(_zone, &QPushButton::clicked, this, [this] { _choisirZone(); });
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAbonneForm(); });
    connect(_modifier, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _showAbonneForm(choisi());
    });
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _confirmDelete(choisi());
    });
    connect(_detail, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _showDetail(choisi());
    });
    connect(_prestation, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _showPrestationSheet(choisi());
    });
    connect(_historique, &QPushButton::clicked, this, [this] {
        if (!choisi().isEmpty()) _showHistorique(choisi());
    });
    // The card menu: the selected subscriber's actions, in the register's order.
    _vue->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row under the pointer is selected first, because choisi() reads the selection and not
    // the pointer. Without it, the menu could act on a subscriber other than the one clicked. A
    // click below the last row gives an invalid index and opens nothing.
    connect(_vue, &QWidget::customContextMenuRequested, this, [this](const QPoint& ou) {
        const QModelIndex i = _vue->indexAt(ou);
        if (!i.isValid()) return;
        _vue->selectRow(i.row());
        const QVariantMap a = choisi();
        if (a.isEmpty()) return;
        menuAbonne(a)->popup(_vue->viewport()->mapToGlobal(ou));
    });
    // Activating a row, by double click or Enter depending on the platform, goes straight to the
    // new prestation sheet, the same one the button opens.
    connect(_vue, &QTableView::activated, this, [this] {
        if (!choisi().isEmpty()) _showPrestationSheet(choisi());
    });
    // This connection must come after the view has its model, since a Qt view gets a new selection
    // model when a model is set and connections to the former one no longer serve. _actions is in
    // this list as well, so the narrow layout follows the selection too.
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const bool oui = !choisi().isEmpty();
        for (auto* b : {_prestation, _historique, _payer, _facture, _modifier, _supprimer, _detail, _actions}) b->setEnabled(oui);
    });
    // A zero delay puts the load behind the events already waiting, after the constructor has
    // returned. With the screen as context object, the call is dropped if the screen is destroyed
    // before its turn.
    QTimer::singleShot(0, this, [this] { _init(); });
}

// Builds the menu for one subscriber, used by the right click and by the "Actions" button. Each
// entry captures its own copy of the record, so a reload while the menu is open does not change
// whom it acts on. The caller shows it with popup, which returns at once; the menu therefore
// deletes itself on closing. The card entry passes the subscriber twice, as the one chosen and as
// the whole list.
QMenu* AbonnesServiceScreen::menuAbonne(const QVariantMap& a)
{
    auto* m = new QMenu(this);
    m->setObjectName(QStringLiteral("menuAbonne"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->addAction(QStringLiteral("Modifier"), this, [this, a] { _showAbonneForm(a); });
    m->addAction(QStringLiteral("Supprimer"), this, [this, a] { _confirmDelete(a); });
    m->addAction(QStringLiteral("Voir le détail"), this, [this, a] { _showDetail(a); });
    m->addAction(QStringLiteral("Historique des prestations"), this, [this, a] { _showHistorique(a); });
    m->addAction(QStringLiteral("Historique des paiements"), this, [this, a] { _showPaiements(a); });
    m->addAction(QStringLiteral("Facture A4 (impayés)"), this, [this, a] { _genererFacture(a); });
    m->addAction(QStringLiteral("Carte de l'abonné"), this, [this, a] { ouvrirCartes(a, {a}); });
    m->addAction(QStringLiteral("Payer"), this, [this, a] { _showPayer(a); });
    return m;
}

// Switches between the row of buttons and the single "Actions" button. At a width of 1100 the row
// is shown, at 1099 the menu button; exactly one of the two forms is visible after a resize.
void AbonnesServiceScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const bool large = width() >= 1100;
    for (auto* b : std::as_const(_boutonsLarges)) b->setVisible(large);
    _actions->setVisible(!large);
}

// Turns the selected row into a full record, or an empty map when there is none; callers test
// isEmpty(). The row number is an index into _r.affiches, so the model must keep that order. The
// bound is checked because the filtered list may have become shorter: with 5 rows displayed, row 4
// is valid and row 5 gives the empty map.
QVariantMap AbonnesServiceScreen::choisi() const
{
    const auto s = _vue->selectionModel()->selectedRows();
    return s.isEmpty() || s.first().row() >= _r.affiches.size() ? QVariantMap{} : _r.fiche(_r.affiches.at(s.first().row()));
}

// Messages go out only while this screen is the one displayed. Work that ends after the user has
// moved on therefore stays silent, and nothing may depend on the message having been seen.
void AbonnesServiceScreen::_snack(const QString& texte, const QColor& fond)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, fond);
}

// Brings every visible part in line with the register and _chargement; it reads no data itself and
// can be called at any time. The count is that of all subscribers held, not of those found: with
// 300 held and 3 matching the search, it still says 300.
void AbonnesServiceScreen::montrer()
{
    _compte->setText(QString::number(_r.tous.size()) + QStringLiteral(" enregistré·s"));
    _zone->setVisible(_r.parZone);
    _zone->setText(QStringLiteral("Zone : ") + (_r.zoneChoisie.isEmpty() ? QStringLiteral("Toutes les zones") : _r._zoneNom(_r.zoneChoisie)) +
                   QStringLiteral("   Changer"));
    _progres->setVisible(_chargement);
    _modele->recharger();
    // The empty label needs both conditions. During a load the list page stays up even without
    // rows, so the screen does not claim that there are no subscribers before the answer is known.
    _pages->setCurrentIndex(_r.affiches.isEmpty() && !_chargement ? 0 : 1);
}

// Runs the start in a fixed order: preferences, zones, subscribers, then the offer of a zone. The
// preferences come first because parZone and the user's currency are read from the register
// afterwards. The user may close the screen during a wait, which destroys it; the QPointer then
// becomes null and the coroutine leaves without touching a member.
QCoro::Task<> AbonnesServiceScreen::_init()
{
    QPointer<AbonnesServiceScreen> moi(this);
    _r.lirePreferences();
    co_await _r._chargerZones();
    if (!moi) co_return;
    co_await _fetchData();
    if (!moi) co_return;
    _pret = true;
    // The zone is asked for only after the subscribers are loaded, and only if the screen is still
    // displayed, so the sheet does not open over another one. The argument true marks an automatic
    // opening, which stays quiet when there is nothing to choose.
    if (_r.parZone && !_r.zones.isEmpty() && ecranToujoursAffiche(this)) _choisirZone(true);
}

// Reloads the register with the busy bar shown. The error text is kept until after the try block
// so that one check of the screen covers both outcomes, and _chargement is cleared on failure too;
// otherwise the bar would run on after an error. On failure the list shows whatever the register
// then holds.
QCoro::Task<> AbonnesServiceScreen::_fetchData()
{
    QPointer<AbonnesServiceScreen> moi(this);
    _chargement = true;
    montrer();
    QString erreur;
    try {
        co_await _r._fetchData();
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les abonnés n'ont pas pu être chargés."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur chargement: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) _snack(erreur, BarreMessage::rouge());
    _chargement = false;
    montrer();
}

// Opens the sheet of zones and returns it, or null when there are none. The message telling the
// user to create zones appears only when they asked for the choice themselves, not at the
// automatic opening from _init.
FeuilleBas* AbonnesServiceScreen::_choisirZone(bool automatique)
{
    if (_r.zones.isEmpty()) {
        if (!automatique) _snack(QStringLiteral("Aucune zone. Créez-en dans Profil > Gérer les zones."), BarreMessage::orange());
        return nullptr;
    }
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("feuilleZones"));
    QListWidget* l = f->listeTitree(QStringLiteral("Choisir une zone"), QStringLiteral("listeChoixZones"));
    // Each line carries its zone key in UserRole, apart from the text shown, so two zones with the
    // same name remain distinct. The line for all zones carries an empty key, the same value that
    // montrer tests to write "Toutes les zones".
    const auto ligne = [l](const QString& texte, const QString& valeur, bool marquee) {
        auto* i = new QListWidgetItem(texte, l);
        i->setData(Qt::UserRole, valeur);
        if (marquee) poserIcone(i, QStringLiteral("check"));
    };
    ligne(QStringLiteral("Toutes les zones"), QString(), _r.zoneChoisie.isEmpty());
    for (const QVariantMap& z : std::as_const(_r.zones)) {
        const QString iu = RegistreAbonnes::_s(z.value(QStringLiteral("iu")));
        ligne(RegistreAbonnes::_s(z.value(QStringLiteral("nom"))), iu, iu == _r.zoneChoisie);
    }
    QPointer<AbonnesServiceScreen> moi(this);
    // The key is copied out of the item before the sheet closes, as the item belongs to the
    // sheet's list. The choice is then stored, filtered and drawn in that order; without the
    // filter step the title would name the new zone over the rows of the old one.
    connect(l, &QListWidget::itemClicked, f, [f, moi](QListWidgetItem* i) {
        const QString valeur = i->data(Qt::UserRole).toString();
        f->fermer();
        if (!moi) return;
        moi->_r.zoneChoisie = valeur;
        moi->_r._applyFilter();
        moi->montrer();
    });
    f->ouvrir();
    return f;
}

// One form serves both cases: an empty map means a new subscriber, anything else a change of that
// record. The dialog only checks and collects; ecrire does the writing once it is closed. It is
// opened without blocking, so the caller gets the pointer while the dialog is still in use, and it
// deletes itself on closing.
QDialog* AbonnesServiceScreen::_showAbonneForm(const QVariantMap& abonne)
{
    const bool nouveau = abonne.isEmpty();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("formulaireAbonne"));
    d->setWindowTitle(nouveau ? QStringLiteral("Nouvel abonné") : QStringLiteral("Modifier l'abonné"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    // Creates a labelled text field, filled from the named column when a record is being changed.
    // It captures by reference, which is fine only because it is called while this method runs;
    // the click handler below must not capture it for later use.
    const auto champ = [&](const QString& libelle, const char* colonne, const QString& nom) {
        auto* e = new QLineEdit(nouveau ? QString() : texteChamp(abonne.value(QString::fromLatin1(colonne))), d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        form->addRow(libelle, e);
        return e;
    };
    const auto liste = [&](const QString& libelle, const QString& nom, const QStringList& choix, const QString& depart) {
        auto* c = new QComboBox(d);
        c->setObjectName(nom);
        c->setAccessibleName(libelle);
        c->addItems(choix);
        c->setCurrentText(depart);
        form->addRow(libelle, c);
        return c;
    };
    auto* nom = champ(QStringLiteral("Nom de l'abonné"), "nom", QStringLiteral("champNom"));
    const QString categorieHeld = RegistreAbonnes::_s(abonne.value(QStringLiteral("categorie")));
    // A category that is not in the list is replaced by "Société" in the form. Saving then writes
    // the replacement, even if the user changed only another field.
    auto* categorie = liste(QStringLiteral("Catégorie"), QStringLiteral("choixCategorie"), RegistreAbonnes::categories(),
                            RegistreAbonnes::categories().contains(categorieHeld) ? categorieHeld : QStringLiteral("Société"));
    auto* telephone = champ(QStringLiteral("Téléphone"), "telephone", QStringLiteral("champTelephone"));
    auto* adresse = champ(QStringLiteral("Adresse"), "adresse", QStringLiteral("champAdresse"));
    auto* email = champ(QStringLiteral("Email"), "email", QStringLiteral("champEmail"));
    auto* nombre = champ(QStringLiteral("Nombre de prestations"), "nombre_prestation", QStringLiteral("champNombre"));
    auto* cout = champ(QStringLiteral("Coût unitaire de prestation"), "cout_unit_prestation", QStringLiteral("champCout"));
    QString deviseDepart = RegistreAbonnes::_s(abonne.value(QStringLiteral("devise")));
    // The held currency comes first, then the user's own if the list has it, then USD. The second
    // test covers a record whose currency is not in the list: it starts at USD as well, so the
    // combo box always opens on one of its entries.
    if (deviseDepart.isEmpty()) deviseDepart = RegistreAbonnes::devises().contains(_r.deviseUser) ? _r.deviseUser : QStringLiteral("USD");
    if (!RegistreAbonnes::devises().contains(deviseDepart)) deviseDepart = QStringLiteral("USD");
    auto* devise = liste(QStringLiteral("Devise"), QStringLiteral("choixDevise"), RegistreAbonnes::devises(), deviseDepart);
    // The zone the form keeps until another is picked, even one no longer listed.
    const QString zoneHeld = RegistreAbonnes::_s(abonne.value(QStringLiteral("zone")));
    // The value is shared between the combo box handler, which changes it, and the save handler,
    // which reads it. It exists even when no zone box is built, so saving still passes on the held
    // zone. A new subscriber starts in the zone currently filtered on.
    auto zoneValeur = std::make_shared<QString>(zoneHeld.isEmpty() ? _r.zoneChoisie : zoneHeld);
    if (_r.parZone && !_r.zones.isEmpty()) {
        auto* zone = new QComboBox(d);
        zone->setObjectName(QStringLiteral("choixZone"));
        zone->setAccessibleName(QStringLiteral("Zone"));
        zone->addItem(QStringLiteral("— Aucune zone —"), QString());
        for (const QVariantMap& z : std::as_const(_r.zones)) zone->addItem(RegistreAbonnes::_s(z.value(QStringLiteral("nom"))), RegistreAbonnes::_s(z.value(QStringLiteral("iu"))));
        // findData returns -1 for a zone that is no longer listed, and qMax turns that into entry
        // 0. The box then shows "— Aucune zone —" while zoneValeur still holds the old key.
        zone->setCurrentIndex(qMax(0, zone->findData(*zoneValeur)));
        // The activated signal comes only from a choice by the user, not from setCurrentIndex.
        // That is what keeps the held zone from being overwritten while the box is being filled.
        connect(zone, &QComboBox::activated, d, [zone, zoneValeur] { *zoneValeur = zone->currentData().toString(); });
        form->addRow(QStringLiteral("Zone"), zone);
    }
    auto* code = new QLineEdit(d);
    code->setObjectName(QStringLiteral("champMotDePasse"));
    code->setAccessibleName(QStringLiteral("Mot de passe de l'abonné"));
    code->setEchoMode(QLineEdit::Password);
    // The held code is a hash: the field starts empty and, left empty, keeps it.
    if (!nouveau) code->setPlaceholderText(QStringLiteral("Inchangé"));
    form->addRow(QStringLiteral("Mot de passe de l'abonné"), code);
    v->addLayout(form);
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* ok = bouton(nouveau ? QStringLiteral("Enregistrer") : QStringLiteral("Modifier"), d, QStringLiteral("boutonValider"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(ok);
    v->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<AbonnesServiceScreen> moi(this);
    // The checks run in the order name, count, cost, and the first that fails gives its message
    // and leaves the dialog open. The handler captures the widgets' pointers by value; this holds
    // because the dialog is the connection's context, so the handler goes when they do.
    connect(ok, &QPushButton::clicked, d, [=] {
        if (!moi) return;
        if (nom->text().trimmed().isEmpty()) {
            moi->_snack(QStringLiteral("Le nom est obligatoire."), BarreMessage::orange());
            return;
        }
        // The monthly count and the unit cost (money of the subscriber's currency) may be left
        // empty; anything else that is no such number keeps the form open with what was typed.
        const nombres::Saisie leNombre = nombres::lireSaisie(nombre->text(), {.decimales = 2, .videVautZero = true});
        if (!leNombre) {
            moi->_snack(QStringLiteral("Nombre de prestations : ") + leNombre.erreur, BarreMessage::orange());
            return;
        }
        const nombres::Saisie leCout = nombres::lireSaisieMontant(cout->text(), devise->currentText(), {.videVautZero = true});
        if (!leCout) {
            moi->_snack(QStringLiteral("Coût unitaire de prestation : ") + leCout.erreur, BarreMessage::orange());
            return;
        }
        // The parsed numbers go into the map, not the typed text, so the register receives values
        // that have been checked. The password goes in as typed after trimming; in a change, an
        // empty one means that the held code stays.
        const QVariantMap valeurs{{QStringLiteral("nom"), nom->text().trimmed()},
                                  {QStringLiteral("categorie"), categorie->currentText()},
                                  {QStringLiteral("telephone"), telephone->text().trimmed()},
                                  {QStringLiteral("adresse"), adresse->text().trimmed()},
                                  {QStringLiteral("email"), email->text().trimmed()},
                                  {QStringLiteral("nombre_prestation"), leNombre.valeur},
                                  {QStringLiteral("cout_unit_prestation"), leCout.valeur},
                                  {QStringLiteral("devise"), devise->currentText()},
                                  {QStringLiteral("password"), code->text().trimmed()},
                                  {QStringLiteral("zone"), *zoneValeur}};
        d->accept();
        // The returned task is not kept. A QCoro task starts at once and runs on when its object
        // is dropped, so the write continues after this handler returns.
        moi->ecrire(abonne, valeurs);
    });
    d->setModal(true);
    d->open();
    nom->setFocus();
    return d;
}

// Adds or changes a subscriber, then reloads the list. The maps are taken by value because the
// coroutine outlives the click that started it; references to the handler's locals would dangle
// after the first wait. After a failure the list is not reloaded, and the message is all that is
// shown.
QCoro::Task<> AbonnesServiceScreen::ecrire(QVariantMap abonne, QVariantMap valeurs)
{
    QPointer<AbonnesServiceScreen> moi(this);
    const bool nouveau = abonne.isEmpty();
    QString erreur;
    try {
        // The choice made here must agree with that of the form, and both test the same thing:
        // whether the record given is empty. The task is stored in a variable before it is
        // awaited, a habit kept for register calls with arguments.
        if (nouveau) {
            auto t = _r._addAbonne(valeurs);
            co_await std::move(t);
        } else {
            auto t = _r._updateAbonne(abonne, valeurs);
            co_await std::move(t);
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, nouveau ? QStringLiteral("L'abonné n'a pas été ajouté.") : QStringLiteral("L'abonné n'a pas été modifié."));
    } catch (const std::exception& e) {
        erreur = (nouveau ? QStringLiteral("Erreur ajout: ") : QStringLiteral("Erreur modification: ")) + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        _snack(erreur, BarreMessage::rouge());
        co_return;
    }
    _snack(nouveau ? QStringLiteral("Abonné ajouté avec succès.") : QStringLiteral("Modification effectuée."), BarreMessage::vert());
    co_await _fetchData();
}

// Asks before deleting. The callback keeps a copy of the record, so the subscriber named in the
// question is the one deleted even if the selection or the list changes meanwhile, and it does
// nothing if the screen has gone.
void AbonnesServiceScreen::_confirmDelete(const QVariantMap& abonne)
{
    QPointer<AbonnesServiceScreen> moi(this);
    confirmation::confirmerSuppression(this, QStringLiteral("dialogueSupprimerAbonne"), QStringLiteral("Supprimer"),
                                  QStringLiteral("Supprimer l'abonné \"") + RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))) + QStringLiteral("\" ?"),
                                  [moi, abonne] {
                                      if (moi) moi->supprimer(abonne);
                                  });
}

// Follows the same path as ecrire: the register call, one error text for both kinds of exception,
// a check of the screen, then a message and a reload. The row leaves the display through that
// reload; it is not taken out by hand.
QCoro::Task<> AbonnesServiceScreen::supprimer(QVariantMap abonne)
{
    QPointer<AbonnesServiceScreen> moi(this);
    QString erreur;
    try {
        auto t = _r._deleteAbonne(abonne);
        co_await std::move(t);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("L'abonné n'a pas été supprimé."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur suppression: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        _snack(erreur, BarreMessage::rouge());
        co_return;
    }
    _snack(QStringLiteral("Abonné supprimé."), BarreMessage::vert());
    co_await _fetchData();
}

// Shows one record read-only and returns null for an empty one. The values come from the copy
// given, except the pending total, which is looked up in the register by the subscriber's key.
QDialog* AbonnesServiceScreen::_showDetail(const QVariantMap& abonne)
{
    if (abonne.isEmpty()) return nullptr;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("detailAbonne"));
    d->setWindowTitle(QStringLiteral("Détail de l'abonné"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(d);
    const QString devise = RegistreAbonnes::_s(abonne.value(QStringLiteral("devise")));
    const double nombre = RegistreAbonnes::_d(abonne.value(QStringLiteral("nombre_prestation")));
    const double cout = RegistreAbonnes::_d(abonne.value(QStringLiteral("cout_unit_prestation")));
    // The monthly total is computed here and not stored: 4 prestations at 12.5 give 50. It says
    // what a full month is worth, whereas the pending total beside it depends on the prestations
    // actually unpaid.
    const QList<QPair<QString, QString>> lignes{
        {QStringLiteral("Nom"), RegistreAbonnes::_s(abonne.value(QStringLiteral("nom")))},
        {QStringLiteral("Catégorie"), RegistreAbonnes::_s(abonne.value(QStringLiteral("categorie")))},
        {QStringLiteral("N° IU"), RegistreAbonnes::_s(abonne.value(QStringLiteral("iu")))},
        {QStringLiteral("Téléphone"), RegistreAbonnes::_s(abonne.value(QStringLiteral("telephone")))},
        {QStringLiteral("Adresse"), RegistreAbonnes::_s(abonne.value(QStringLiteral("adresse")))},
        {QStringLiteral("Email"), RegistreAbonnes::_s(abonne.value(QStringLiteral("email")))},
        {QStringLiteral("Nombre de prestations"), texteChamp(abonne.value(QStringLiteral("nombre_prestation")))},
        {QStringLiteral("Coût unitaire"), montant(cout, devise)},
        {QStringLiteral("Total mensuel"), montant(nombre * cout, devise)},
        {QStringLiteral("Total facture (pending)"), _r._pendingTotalText(RegistreAbonnes::_s(abonne.value(QStringLiteral("iu"))))},
        {QStringLiteral("Date création"), RegistreAbonnes::_s(abonne.value(QStringLiteral("date_creation")))},
    };
    int i = 0;
    for (const auto& [libelle, valeur] : lignes) {
        auto* l = new QLabel(libelle, d);
        l->setMinimumWidth(150);
        auto* v = new QLabel(valeur.isEmpty() ? QStringLiteral("-") : valeur, d);
        // The object names follow the position, detail0 for the name up to detail10 for the
        // creation date. A row inserted in the middle renames all those after it, which matters to
        // whatever looks the labels up by name.
        v->setObjectName(QStringLiteral("detail") + QString::number(i++));
        v->setWordWrap(true);
        form->addRow(l, v);
    }
    d->setModal(true);
    d->open();
    return d;
}

// Opens the print screen for a receipt, an invoice or a reprint. All its data travels as a map of
// arguments whose keys must match what the screen "ImprimerPrestationAbonne" expects, since
// nothing checks them at compile time. If this screen is no longer displayed, or has no navigator,
// nothing opens and nothing is reported.
void AbonnesServiceScreen::ouvrirRecu(const QVariantMap& abonne, const QList<QVariantMap>& lignes, const QString& numero, const QString& titre,
                                      const QString& mode)
{
    if (!ecranToujoursAffiche(this)) return;
    // The records are put one by one into a QVariantList, because the argument map holds QVariant
    // values and the list should arrive there as the generic kind.
    QVariantList l;
    for (const QVariantMap& x : lignes) l << x;
    if (auto* n = navigateurDe(this))
        n->push(creerEcran(QStringLiteral("ImprimerPrestationAbonne"), {{QStringLiteral("abonne"), abonne},
                                                                       {QStringLiteral("lignes"), l},
                                                                       {QStringLiteral("numeroOperation"), numero},
                                                                       {QStringLiteral("titre"), titre},
                                                                       {QStringLiteral("modePaiement"), mode}}));
}

// Saves a prestation and then shows the receipt. The result says whether the write succeeded, for
// callers that keep a sheet open on failure. It is false after an error, and also when the screen
// was destroyed during the write, where the outcome is no longer looked at.
QCoro::Task<bool> AbonnesServiceScreen::enregistrerPrestation(QVariantMap abonne, QString date, QString devise, QString observation, double montant,
                                                              QString succes)
{
    QPointer<AbonnesServiceScreen> moi(this);
    QString cle, erreur;
    try {
        auto t = _r._addPrestation(abonne, date, devise, observation, montant);
        cle = co_await std::move(t);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La prestation n'a pas été enregistrée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur enregistrement prestation: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return false;
    if (!erreur.isEmpty()) {
        _snack(erreur, BarreMessage::rouge());
        co_return false;
    }
    co_await _r._loadPendingTotals();
    // From here on the prestation is recorded, so a screen that disappears still yields true.
    // Returning false would tell the caller to offer the same save again.
    if (!moi) co_return true;
    montrer();
    _snack(succes, BarreMessage::vert());
    // The receipt lists the subscriber's prestations as just fetched, not only the new one, and
    // carries the new one's key as its number. With two prestations already waiting, the third
    // save prints three lines.
    auto chargement = _r._fetchPrestations(RegistreAbonnes::_s(abonne.value(QStringLiteral("iu"))));
    const QList<QVariantMap> attente = co_await std::move(chargement);
    if (moi) ouvrirRecu(abonne, attente, cle);
    co_return true;
}

// Opens the sheet for entering a prestation by hand, with today's date, the subscriber's unit cost
// and the usual currency already filled in. Recording needs two things in turn: a valid amount,
// then the subscriber's own code.
QDialog* AbonnesServiceScreen::_showPrestationSheet(const QVariantMap& abonne)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("feuillePrestation"));
    d->setWindowTitle(QStringLiteral("Nouvelle prestation"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* nom = new QLabel(RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))), d);
    nom->setStyleSheet(QStringLiteral("color:#757575;"));
    v->addWidget(nom);
    auto* form = new QFormLayout;
    auto* date = new QDateEdit(Horloge::maintenant().date(), d);
    date->setObjectName(QStringLiteral("champDate"));
    date->setAccessibleName(QStringLiteral("Date"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    form->addRow(QStringLiteral("Date"), date);
    auto* montantChamp = new QLineEdit(texteChamp(abonne.value(QStringLiteral("cout_unit_prestation"))), d);
    montantChamp->setObjectName(QStringLiteral("champMontant"));
    montantChamp->setAccessibleName(QStringLiteral("Montant"));
    form->addRow(QStringLiteral("Montant"), montantChamp);
    auto* devise = new QComboBox(d);
    devise->setObjectName(QStringLiteral("choixDevise"));
    devise->setAccessibleName(QStringLiteral("Devise"));
    devise->addItems(RegistreAbonnes::devises());
    devise->setCurrentText(_r.devisePrestation(abonne));
    form->addRow(QStringLiteral("Devise"), devise);
    auto* observation = new QPlainTextEdit(d);
    observation->setObjectName(QStringLiteral("champObservation"));
    observation->setAccessibleName(QStringLiteral("Observation (facultatif)"));
    observation->setMaximumHeight(60);
    form->addRow(QStringLiteral("Observation (facultatif)"), observation);
    v->addLayout(form);
    v->addWidget(new QLabel(QStringLiteral("Remettez l'appareil à l'abonné pour qu'il saisisse son mot de passe."), d));
    auto* code = new QLineEdit(d);
    code->setObjectName(QStringLiteral("champMotDePasse"));
    code->setAccessibleName(QStringLiteral("Mot de passe de l'abonné"));
    code->setEchoMode(QLineEdit::Password);
    code->setPlaceholderText(QStringLiteral("Mot de passe de l'abonné"));
    v->addWidget(code);
    auto* ok = bouton(QStringLiteral("Enregistrer la prestation"), d, QStringLiteral("boutonEnregistrerPrestation"));
    v->addWidget(ok);
    QPointer<AbonnesServiceScreen> moi(this);
    connect(ok, &QPushButton::clicked, d, [=] {
        if (!moi) return;
        // An amount of the chosen currency's cents, above 0; the reason of a refusal follows the
        // sheet's own words.
        const nombres::Saisie lu = nombres::lireSaisieMontant(montantChamp->text(), devise->currentText());
        const double montant = lu.valeur;
        // Writing !(montant > 0) rather than montant <= 0 also refuses a value that is not a
        // number. The parser's reason is added only if something was typed and could not be read:
        // an empty field gives just "Montant invalide.", while "abc" gives that text followed by
        // the reason.
        if (!lu || !(montant > 0)) {
            const bool raison = !lu && !montantChamp->text().trimmed().isEmpty();
            moi->_snack(QStringLiteral("Montant invalide.") + (raison ? QStringLiteral(" ") + lu.erreur : QString()), BarreMessage::orange());
            return;
        }
        // The code is compared by the register, so the sheet never handles the stored value. A
        // wrong code leaves the sheet open with everything that was typed and does not reach the
        // save.
        if (!moi->_r.verifierCode(abonne, code->text().trimmed())) {
            moi->_snack(QStringLiteral("Mot de passe incorrect."), BarreMessage::rouge());
            return;
        }
        // The button is disabled before the save starts, because the event loop keeps running
        // during the waits and a second click would record the prestation twice. It is enabled
        // again only if the save fails.
        ok->setEnabled(false);
        QPointer<QDialog> garde(d);
        // The lambda captures nothing and takes its data as parameters. A coroutine copies its
        // parameters into its own frame, whereas captures live in the lambda object, which is gone
        // at the end of this statement, long before the save finishes.
        [](QPointer<AbonnesServiceScreen> ecran, QPointer<QDialog> feuille, QPushButton* bouton, QVariantMap a, QString jour, QString dev, QString obs,
           double m) -> QCoro::Task<> {
            auto t = ecran->enregistrerPrestation(a, jour, dev, obs, m, QStringLiteral("Prestation enregistrée."));
            const bool fait = co_await std::move(t);
            // One test covers the button too, since it is a child of the sheet and is destroyed
            // with it. On success the sheet closes only after enregistrerPrestation has finished,
            // hence after the receipt has been asked for.
            if (!feuille) co_return;
            if (fait) feuille->accept();
            else bouton->setEnabled(true);
        }(moi, garde, ok, abonne, date->date().toString(QStringLiteral("yyyy-MM-dd")), devise->currentText(), observation->toPlainText().trimmed(), montant);
    });
    d->setModal(true);
    d->open();
    return d;
}

// Asks for a subscriber's number, from a hand scanner or the keyboard. Scanners of this kind act
// as keyboards, so an ordinary text field with the focus is enough and no device code is needed.
QDialog* AbonnesServiceScreen::_saisirCodeAbonne()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueCodeAbonne"));
    d->setWindowTitle(QStringLiteral("Scanner la carte d'un abonné"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* texte = new QLabel(QStringLiteral("Scannez la carte avec une douchette (USB/Bluetooth) ou saisissez le N° de l'abonné, puis validez."), d);
    texte->setWordWrap(true);
    v->addWidget(texte);
    auto* champ = new QLineEdit(d);
    champ->setObjectName(QStringLiteral("champCodeAbonne"));
    champ->setAccessibleName(QStringLiteral("N° de l'abonné (IU)"));
    champ->setPlaceholderText(QStringLiteral("N° de l'abonné (IU)"));
    v->addWidget(champ);
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("boutonAnnuler"));
    auto* valider = bouton(QStringLiteral("Valider"), d, QStringLiteral("boutonValider"));
    rangee->addStretch();
    rangee->addWidget(annuler);
    rangee->addWidget(valider);
    v->addLayout(rangee);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<AbonnesServiceScreen> moi(this);
    // The hand scanner types the code then Enter.
    const auto fin = [d, champ, moi] {
        // The text is copied out before the dialog is accepted, since accepting closes it and the
        // dialog is set to delete itself. The dialog closes for an unknown code too;
        // _scanPrestation reports that on the screen behind it.
        const QString code = champ->text();
        d->accept();
        if (moi) moi->_scanPrestation(code);
    };
    connect(valider, &QPushButton::clicked, d, fin);
    connect(champ, &QLineEdit::returnPressed, d, fin);
    d->setModal(true);
    d->open();
    champ->setFocus();
    return d;
}

// Looks up the code in the register held in memory and records a prestation for the subscriber
// found. An empty code, or a screen no longer displayed, ends it without a message. The lookup
// uses parCle and not the displayed rows, so an active search or zone filter does not hide a
// subscriber from the scan.
QCoro::Task<> AbonnesServiceScreen::_scanPrestation(QString code)
{
    code = code.trimmed();
    if (code.isEmpty() || !ecranToujoursAffiche(this)) co_return;
    const AbonneRegistre* trouve = _r.parCle(code);
    // The record is copied here, before anything is awaited. The pointer leads into the register's
    // own data, which a reload may replace, so it must not be kept across a wait.
    const QVariantMap abonne = trouve ? _r.fiche(*trouve) : QVariantMap{};
    if (abonne.isEmpty()) {
        _snack(QStringLiteral("Aucun abonné ne correspond au code : ") + code, BarreMessage::rouge());
        co_return;
    }
    _snack(QStringLiteral("Abonné : ") + RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))), BarreMessage::vert());
    const QString zone = RegistreAbonnes::_s(abonne.value(QStringLiteral("zone")));
    // A subscriber of another zone gives a notice, not a refusal, and the prestation is still
    // recorded. There is no notice when all zones are shown or when the register does not work by
    // zone.
    if (_r.parZone && !_r.zoneChoisie.isEmpty() && zone != _r.zoneChoisie)
        _snack(QStringLiteral("Abonné de la zone « ") + _r._zoneNom(zone) + QStringLiteral(" »."), BarreMessage::orange());
    auto t = _enregistrerPrestationDirecte(abonne);
    co_await std::move(t);
}

// Records a prestation at the subscriber's own unit cost and today's date, with an observation
// that marks it as coming from a scan. Without a cost above 0 there is no amount to use, so the
// manual sheet opens instead and nothing is recorded yet.
QCoro::Task<> AbonnesServiceScreen::_enregistrerPrestationDirecte(QVariantMap abonne)
{
    const double montant = RegistreAbonnes::_d(abonne.value(QStringLiteral("cout_unit_prestation")));
    if (!(montant > 0)) {
        _snack(QStringLiteral("Tarif par défaut absent : saisie manuelle."), BarreMessage::orange());
        _showPrestationSheet(abonne);
        co_return;
    }
    auto t = enregistrerPrestation(abonne, Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd")), _r.devisePrestation(abonne),
                                   QStringLiteral("Prestation enregistrée par scan QR"), montant,
                                   QStringLiteral("Prestation enregistrée pour ") + RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))) + QStringLiteral("."));
    co_await std::move(t);
}

// Shows a subscriber's prestations, paid and unpaid, with reprinting of the unpaid ones and, for
// an administrator, deletion. The rows shown and the list `lignes` have the same order, so the row
// number serves as index into it; the handlers below all rely on that.
QDialog* AbonnesServiceScreen::_showHistorique(const QVariantMap& abonne)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("historiquePrestations"));
    d->setWindowTitle(QStringLiteral("Prestations — ") + RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->resize(qMin(width(), 760), int(height() * 0.7));
    auto* v = new QVBoxLayout(d);
    auto* resume = new QLabel(d);
    resume->setObjectName(QStringLiteral("resumeHistorique"));
    v->addWidget(resume);
    auto* reimprimer = bouton(QStringLiteral("Réimprimer les prestations en attente"), d, QStringLiteral("boutonReimprimerAttente"));
    v->addWidget(reimprimer);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listePrestations"));
    liste->setAccessibleName(QStringLiteral("Prestations"));
    v->addWidget(liste, 1);
    auto* annulerPrestation = bouton(QStringLiteral("Supprimer la prestation"), d, QStringLiteral("boutonSupprimerPrestation"));
    annulerPrestation->setVisible(_r.estAdmin());
    annulerPrestation->setEnabled(false);
    v->addWidget(annulerPrestation);
    // The list is shared because the loading coroutine replaces its content while the button
    // handlers, connected once, must see the latest version. A copy captured by each handler would
    // stay as empty as it is now.
    auto lignes = std::make_shared<QList<QVariantMap>>();
    QPointer<AbonnesServiceScreen> moi(this);
    QPointer<QDialog> garde(d);
    const QString iu = RegistreAbonnes::_s(abonne.value(QStringLiteral("iu")));
    // The loader is kept behind a shared pointer so that the deletion handler can run it again
    // after the dialog was built. Its own captures do not include `charger`: holding itself would
    // keep it alive for ever.
    auto charger = std::make_shared<std::function<void()>>();
    *charger = [moi, garde, lignes, liste, resume, reimprimer, iu] {
        if (!moi) return;
        // As in the prestation sheet, the data goes in as parameters so that it lives in the
        // coroutine's frame. The list, label and button are plain pointers; they are children of
        // the dialog, so the test of `g` after the wait covers all of them.
        [](QPointer<AbonnesServiceScreen> ecran, QPointer<QDialog> g, std::shared_ptr<QList<QVariantMap>> l, QListWidget* liste, QLabel* resume,
           QPushButton* reimprimer, QString iu) -> QCoro::Task<> {
            // The argument false asks for the paid prestations as well. The other calls in this
            // screen leave it out, and they use the result as the list of what is still due.
            auto t = ecran->_r._fetchPrestations(iu, false);
            const QList<QVariantMap> toutes = co_await std::move(t);
            if (!g) co_return;
            *l = toutes;
            // The shared list has already been replaced when the widget is emptied. A row change
            // signalled while the rows are rebuilt is thus compared with the new size and not with
            // the old one.
            liste->clear();
            int attente = 0;
            for (const QVariantMap& p : toutes) {
                const bool payee = RegistreAbonnes::_s(p.value(QStringLiteral("status_paie"))) == QLatin1String("paid");
                // Whatever is not exactly "paid" counts as waiting, a missing status included. Of
                // three prestations with one paid, the summary says 3 prestations and 2 waiting.
                attente += payee ? 0 : 1;
                QString texte = montant(RegistreAbonnes::_d(p.value(QStringLiteral("montant"))), RegistreAbonnes::_s(p.value(QStringLiteral("devise")))) +
                                (payee ? QStringLiteral("  Payée") : QStringLiteral("  En attente")) + QLatin1Char('\n') +
                                RegistreAbonnes::_s(p.value(QStringLiteral("date_operation"))) + QLatin1Char(' ') + RegistreAbonnes::_s(p.value(QStringLiteral("heure_operation")));
                const QString agent = RegistreAbonnes::_s(p.value(QStringLiteral("nom_user")));
                if (!agent.isEmpty()) texte += QStringLiteral(" · ") + agent;
                const QString obs = RegistreAbonnes::_s(p.value(QStringLiteral("observation")));
                if (!obs.isEmpty()) texte += QLatin1Char('\n') + obs;
                auto* i = new QListWidgetItem(texte, liste);
                poserIcone(i, payee ? QStringLiteral("check_circle") : QStringLiteral("schedule"));
            }
            // This line is only a notice and has no entry in `lignes`. Selecting it gives row 0
            // with a size of 0, so the bound in the handler below keeps the deletion button
            // disabled.
            if (toutes.isEmpty()) new QListWidgetItem(QStringLiteral("Aucune prestation."), liste);
            resume->setText(QString::number(toutes.size()) + QStringLiteral(" prestation·s · ") + QString::number(attente) + QStringLiteral(" en attente"));
            reimprimer->setVisible(attente > 0);
        }(moi, garde, lignes, liste, resume, reimprimer, iu);
    };
    (*charger)();
    connect(liste, &QListWidget::currentRowChanged, d, [annulerPrestation, lignes](int i) { annulerPrestation->setEnabled(i >= 0 && i < lignes->size()); });
    // The unpaid rows are gathered from the shared list before the dialog closes, and the receipt
    // takes the key of the first of them as its number. It reprints what the dialog last loaded,
    // without another read of the database.
    connect(reimprimer, &QPushButton::clicked, d, [d, moi, lignes, abonne] {
        QList<QVariantMap> attente;
        for (const QVariantMap& p : *lignes)
            if (RegistreAbonnes::_s(p.value(QStringLiteral("status_paie"))) != QLatin1String("paid")) attente << p;
        d->accept();
        if (moi && !attente.isEmpty()) moi->ouvrirRecu(abonne, attente, RegistreAbonnes::_s(attente.first().value(QStringLiteral("iu"))));
    });
    connect(annulerPrestation, &QPushButton::clicked, d, [this, liste, lignes, charger, moi] {
        const int i = liste->currentRow();
        if (i < 0 || i >= lignes->size()) return;
        const QVariantMap p = lignes->at(i);
        // A paid prestation cannot be deleted from here, because a payment refers to it. The
        // payment has to be deleted first, which puts its prestations back to waiting; after that
        // this test lets them through.
        if (RegistreAbonnes::_s(p.value(QStringLiteral("status_paie"))) == QLatin1String("paid")) {
            _snack(QStringLiteral("Prestation déjà payée : supprimez d'abord le paiement correspondant."), BarreMessage::orange());
            return;
        }
        // The question is attached to the history dialog and not to the screen, so that it stands
        // above the modal dialog and can be answered. The callback receives copies, as the row
        // numbers may have changed by then.
        confirmation::confirmerSuppression(
            liste->window(), QStringLiteral("dialogueSupprimerPrestation"), QStringLiteral("Supprimer la prestation"),
            QStringLiteral("Supprimer la prestation de ") + montant(RegistreAbonnes::_d(p.value(QStringLiteral("montant"))), RegistreAbonnes::_s(p.value(QStringLiteral("devise")))) +
                QStringLiteral(" du ") + RegistreAbonnes::_s(p.value(QStringLiteral("date_operation"))) + QStringLiteral(" ?"),
            [moi, p, charger] {
            if (!moi) return;
            [](QPointer<AbonnesServiceScreen> ecran, QVariantMap prestation, std::shared_ptr<std::function<void()>> recharger) -> QCoro::Task<> {
                QString erreur;
                try {
                    auto t = ecran->_r._cancelPrestation(prestation);
                    co_await std::move(t);
                } catch (const SqliteErreur& e) {
                    erreur = messageEchecBase(e, QStringLiteral("La prestation n'a pas été annulée."));
                } catch (const std::exception& e) {
                    erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
                }
                // The screen is tested before either branch, since both use it. The wait for the
                // totals needs a second test, because the screen may go during that one as well.
                if (!ecran) co_return;
                if (erreur.isEmpty()) {
                    co_await ecran->_r._loadPendingTotals();
                    if (!ecran) co_return;
                    // The pending totals are read again before this redraw, as the cancelled
                    // prestation no longer belongs in them. The history dialog itself is refreshed
                    // afterwards by `recharger`, after a failure too, so that it shows what is
                    // really stored.
                    ecran->montrer();
                    ecran->_snack(QStringLiteral("Prestation annulée."), BarreMessage::orange());
                } else {
                    ecran->_snack(erreur, BarreMessage::rouge());
                }
                (*recharger)();
            }(moi, p, charger);
        });
    });
    d->setModal(true);
    d->open();
    return d;
}

// Prepares the payment sheet from the unpaid prestations and returns the dialog, or null if
// nothing is due or the screen has gone. It is a coroutine because the rows are fetched before
// anything is shown. The sheet keeps its own copy of them, so the payment concerns the prestations
// listed at the opening.
QCoro::Task<QDialog*> AbonnesServiceScreen::_showPayer(QVariantMap abonne)
{
    QPointer<AbonnesServiceScreen> moi(this);
    auto chargement = _r._fetchPrestations(RegistreAbonnes::_s(abonne.value(QStringLiteral("iu"))));
    const QList<QVariantMap> attente = co_await std::move(chargement);
    if (!moi) co_return nullptr;
    if (attente.isEmpty()) {
        _snack(QStringLiteral("Aucune prestation à payer."), BarreMessage::orange());
        co_return nullptr;
    }
    // Adds up what is due per currency, since amounts of different currencies cannot be summed.
    // Prestations of 10 USD, 20000 CDF and 5 USD give two entries, USD 15 and CDF 20000, in the
    // order in which each currency first appears.
    QList<QPair<QString, double>> totaux;
    for (const QVariantMap& p : attente) {
        QString devise = RegistreAbonnes::_s(p.value(QStringLiteral("devise")));
        // A prestation without a currency is counted in the user's own. Left empty, it would form
        // a group of its own, with a field that names no currency.
        if (devise.isEmpty()) devise = _r.deviseUser;
        auto it = std::find_if(totaux.begin(), totaux.end(), [&](const auto& t) { return t.first == devise; });
        if (it == totaux.end()) totaux.append({devise, RegistreAbonnes::_d(p.value(QStringLiteral("montant")))});
        else it->second += RegistreAbonnes::_d(p.value(QStringLiteral("montant")));
    }
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("feuillePayer"));
    d->setWindowTitle(QStringLiteral("Confirmer le paiement"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))), d));
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeAPayer"));
    liste->setAccessibleName(QStringLiteral("Prestations à payer"));
    int n = 0;
    for (const QVariantMap& p : attente)
        new QListWidgetItem(QString::number(++n) + QStringLiteral("  ") + RegistreAbonnes::_s(p.value(QStringLiteral("date_operation"))) + QLatin1Char(' ') +
                                RegistreAbonnes::_s(p.value(QStringLiteral("heure_operation"))) + QStringLiteral("  ") +
                                montant(RegistreAbonnes::_d(p.value(QStringLiteral("montant"))), RegistreAbonnes::_s(p.value(QStringLiteral("devise")))),
                            liste);
    v->addWidget(liste);
    auto* form = new QFormLayout;
    auto* mode = new QComboBox(d);
    mode->setObjectName(QStringLiteral("choixModePaiement"));
    mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    mode->addItems({QStringLiteral("Cash"), QStringLiteral("MPESA"), QStringLiteral("Orange Money"), QStringLiteral("Airtel Money"), QStringLiteral("AfriMoney")});
    form->addRow(QStringLiteral("Mode de paiement"), mode);
    QList<QPair<QString, QLineEdit*>> champs;
    // One field is created for each currency, filled with the whole amount due so that full
    // payment needs no typing. `champs` gets its entries in the order of `totaux`; the save
    // handler uses the same index for both, so no currency may be skipped here.
    for (const auto& [devise, total] : totaux) {
        form->addRow(QStringLiteral("Total à payer (") + devise + QLatin1Char(')'), new QLabel(montant(total, devise), d));
        auto* e = new QLineEdit(RegistreAbonnes::_plain(total), d);
        e->setObjectName(QStringLiteral("montant_") + devise);
        e->setAccessibleName(QStringLiteral("Montant payé (") + devise + QLatin1Char(')'));
        form->addRow(QStringLiteral("Montant payé (") + devise + QLatin1Char(')'), e);
        champs.append({devise, e});
    }
    v->addLayout(form);
    auto* indice = new QLabel(d);
    indice->setObjectName(QStringLiteral("indicePaiement"));
    indice->setWordWrap(true);
    v->addWidget(indice);
    auto* ok = bouton(QStringLiteral("Enregistrer le paiement"), d, QStringLiteral("boutonEnregistrerPaiement"));
    ok->setMinimumHeight(40);
    v->addWidget(ok);
    // Adapts the hint, the button's text, icon and colour to the payment mode. It is called once
    // by hand because the signal only reports later changes, and the sheet would otherwise open
    // with an empty hint and a button in the wrong style.
    const auto redessiner = [indice, ok, mode] {
        const bool cash = mode->currentText() == QLatin1String("Cash");
        indice->setText(cash ? QStringLiteral("Vous pouvez payer la totalité ou une partie. Le reliquat reste dû.")
                             : QStringLiteral("Paiement mobile money : une seule devise à la fois. Le reliquat reste dû."));
        ok->setText(cash ? QStringLiteral("Enregistrer le paiement") : QStringLiteral("Payer via ") + mode->currentText());
        ok->setAccessibleName(ok->text());
        poserIcone(ok, cash ? QStringLiteral("check") : QStringLiteral("phone_android"), Qt::white);
        ok->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:6px;padding:6px;}").arg(cash ? QStringLiteral("#2E7D32") : QStringLiteral("#0D47A1")));
    };
    redessiner();
    connect(mode, &QComboBox::currentTextChanged, d, redessiner);
    connect(ok, &QPushButton::clicked, d, [=] {
        if (!moi) return;
        QList<QPair<QString, double>> montants;
        double somme = 0;
        for (int i = 0; i < champs.size(); ++i) {
            // What is no amount of the currency's cents pays nothing: refused before anything is
            // recorded, the sheet open with what was typed. Above what is due, the due is paid.
            const nombres::Saisie lu = RegistreAbonnes::_parseAmount(champs.at(i).second->text(), champs.at(i).first);
            // The loop leaves at the first amount that cannot be read, before anything has been
            // saved. The field's accessible name starts the message, so with several currencies
            // the user knows which one to correct.
            if (!lu) {
                moi->_snack(champs.at(i).second->accessibleName() + QStringLiteral(" : ") + lu.erreur, BarreMessage::orange());
                return;
            }
            // The amount is limited to what is due in the same currency: with 15 due, typing 20
            // pays 15 and typing 10 pays 10, leaving 5. The lower bound of 0 keeps a negative
            // entry from adding to the debt.
            const double m = std::clamp(lu.valeur, 0.0, totaux.at(i).second);
            montants.append({champs.at(i).first, m});
            somme += m;
        }
        // This sum mixes currencies and has no meaning as an amount. Since no entry is below 0, it
        // is above 0 exactly when at least one currency is being paid, and that is all it is used
        // for.
        if (!(somme > 0)) {
            moi->_snack(QStringLiteral("Saisissez un montant à payer."), BarreMessage::orange());
            return;
        }
        const QString choix = mode->currentText();
        // Cash can settle several currencies at once, so the whole list goes to payer, including
        // those left at 0. The exact text "Cash" is the test, here and in redessiner; the entry of
        // the combo box must keep that spelling.
        if (choix == QLatin1String("Cash")) {
            d->accept();
            moi->payer(abonne, attente, montants, choix);
            return;
        }
        // Mobile money handles one currency per transaction, so the zero amounts are dropped
        // before counting. With USD 15 and CDF 0, one entry is left and the payment goes on; with
        // both above 0 it is refused and the sheet stays open.
        QList<QPair<QString, double>> aPayer;
        for (const auto& m : montants)
            if (m.second > 0) aPayer.append(m);
        if (aPayer.size() > 1) {
            moi->_snack(QStringLiteral("Pour le mobile money, payez une seule devise à la fois."), BarreMessage::orange());
            return;
        }
        d->accept();
        // first() is valid here: the sum above 0 guarantees at least one entry, and the test just
        // before excludes more than one.
        moi->payerMobile(abonne, attente, aPayer.first().first, aPayer.first().second, choix);
    });
    d->setModal(true);
    d->open();
    co_return d;
}

// Takes the subscriber through the mobile money page and records the payment only after its
// confirmation. An empty result means that no payment was confirmed; the method then ends silently
// and the prestations stay due.
QCoro::Task<> AbonnesServiceScreen::payerMobile(QVariantMap abonne, QList<QVariantMap> prestations, QString devise, double montant, QString mode)
{
    QPointer<AbonnesServiceScreen> moi(this);
    ParametresPaiementMobileAbonne p;
    p.modePaiement = mode;
    p.nomClient = RegistreAbonnes::_s(abonne.value(QStringLiteral("nom")));
    p.telephone = RegistreAbonnes::_s(abonne.value(QStringLiteral("telephone")));
    p.montant = montant;
    p.devise = devise;
    p.libelle = QStringLiteral("Paiement abonnement");
    // The amount and currency are locked on that page: what the gateway confirms is what is
    // recorded against these prestations.
    p.verrouille = true;
    auto page = PaiementMobileAbonne::ouvrir(this, p);
    const std::optional<PaiementMobileConfirme> paye = co_await std::move(page);
    if (!moi || !paye) co_return;
    qInfo().noquote() << QStringLiteral("💳 [abonnés] Paiement mobile money confirmé, référence ") + paye->transactionId;
    // The recorded amount and currency come from the confirmation, not from the arguments of this
    // method. The prestations are those chosen before the page opened, and the rest of the path is
    // the same as for cash.
    auto t = payer(abonne, prestations, {{paye->devise, paye->montant}}, mode);
    co_await std::move(t);
}

// Records a payment for the given prestations and shows the receipt. It is the common end of the
// cash and mobile money paths, which is why the amounts come as a list of currency and amount
// pairs, even when there is only one.
QCoro::Task<> AbonnesServiceScreen::payer(QVariantMap abonne, QList<QVariantMap> prestations, QList<QPair<QString, double>> montants, QString mode)
{
    QPointer<AbonnesServiceScreen> moi(this);
    QList<QVariantMap> lignes;
    QString erreur;
    try {
        auto t = _r._payAbonne(abonne, prestations, montants, mode);
        lignes = co_await std::move(t);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le paiement n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur paiement: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        _snack(erreur, BarreMessage::rouge());
        co_return;
    }
    // The pending totals are read again before the success message and the reload that redraws the
    // list, as the payment has just changed them. Each of these waits is followed by its own test
    // of the screen.
    co_await _r._loadPendingTotals();
    if (!moi) co_return;
    _snack(QStringLiteral("Paiement enregistré avec succès."), BarreMessage::vert());
    co_await _fetchData();
    // The receipt comes last, so that the list behind it is already up to date when the user
    // returns. It is numbered with the key of the first line returned by the register; if no line
    // came back, first() would have nothing to read, hence the test.
    if (moi && !lignes.isEmpty())
        ouvrirRecu(abonne, lignes, RegistreAbonnes::_s(lignes.first().value(QStringLiteral("iu"))), QStringLiteral("FACTURE DE PAIEMENT"), mode);
}

// Opens an invoice of the unpaid prestations. Unlike a payment, it changes no prestation: they
// remain due after printing. The number is a new key made at each call, so printing the same
// invoice twice gives two different numbers.
QCoro::Task<> AbonnesServiceScreen::_genererFacture(QVariantMap abonne)
{
    QPointer<AbonnesServiceScreen> moi(this);
    auto chargement = _r._fetchPrestations(RegistreAbonnes::_s(abonne.value(QStringLiteral("iu"))));
    const QList<QVariantMap> attente = co_await std::move(chargement);
    if (!moi) co_return;
    if (attente.isEmpty()) {
        _snack(QStringLiteral("Aucune prestation impayée."), BarreMessage::orange());
        co_return;
    }
    ouvrirRecu(abonne, attente, abonnes::nouvelleCle(), QStringLiteral("FACTURE"));
}

// Lists the payments of a period, for one subscriber or, when the map is empty, under the general
// title with an empty key passed to the query. Reprinting and deletion work on the selected row.
// As in the prestation history, row numbers match the positions in a shared list that each load
// replaces.
QDialog* AbonnesServiceScreen::_showPaiements(const QVariantMap& abonne)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("feuillePaiements"));
    d->setWindowTitle(abonne.isEmpty() ? QStringLiteral("Historique des paiements") : QStringLiteral("Paiements — ") + RegistreAbonnes::_s(abonne.value(QStringLiteral("nom"))));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->resize(qMin(width(), 760), int(height() * 0.75));
    auto* v = new QVBoxLayout(d);
    auto* dates = new QHBoxLayout;
    const QDate aujourdhui = Horloge::maintenant().date();
    // Creates a labelled date field and adds it to the row at the top. Dates run up to the end of
    // next year; if today falls in 2030, the last one accepted is 31 December 2031.
    const auto jour = [&](const QString& libelle, const QString& nom, const QDate& valeur) {
        auto* e = new QDateEdit(valeur, d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setDateRange(QDate(2020, 1, 1), QDate(aujourdhui.year() + 1, 12, 31));
        dates->addWidget(new QLabel(libelle, d));
        dates->addWidget(e);
        return e;
    };
    // The period opens on the current month up to today: on the 14th it covers 14 days. Both
    // fields exist before the first load, because the loader reads its dates from them.
    auto* du = jour(QStringLiteral("Du"), QStringLiteral("dateDu"), QDate(aujourdhui.year(), aujourdhui.month(), 1));
    auto* au = jour(QStringLiteral("Au"), QStringLiteral("dateAu"), aujourdhui);
    v->addLayout(dates);
    auto* encaisse = new QLabel(d);
    encaisse->setObjectName(QStringLiteral("encaisse"));
    v->addWidget(encaisse);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listePaiements"));
    liste->setAccessibleName(QStringLiteral("Paiements"));
    v->addWidget(liste, 1);
    auto* rangee = new QHBoxLayout;
    auto* reimprimer = bouton(QStringLiteral("Réimprimer le reçu"), d, QStringLiteral("boutonReimprimerPaiement"));
    auto* supprimer = bouton(QStringLiteral("Supprimer le paiement"), d, QStringLiteral("boutonSupprimerPaiement"));
    supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#d32f2f;}"));
    // Only an administrator sees the deletion button. It is still put through the enabling logic
    // with the other one, which has no effect on its visibility.
    supprimer->setVisible(_r.estAdmin());
    for (auto* b : {reimprimer, supprimer}) {
        b->setEnabled(false);
        rangee->addWidget(b);
    }
    v->addLayout(rangee);
    auto paiements = std::make_shared<QList<QVariantMap>>();
    QPointer<AbonnesServiceScreen> moi(this);
    QPointer<QDialog> garde(d);
    const QString iu = RegistreAbonnes::_s(abonne.value(QStringLiteral("iu")));
    auto charger = std::make_shared<std::function<void()>>();
    *charger = [moi, garde, paiements, liste, encaisse, du, au, iu] {
        if (!moi) return;
        // The two dates are turned into text at the call, so a load keeps the period it was
        // started for. They go over as yyyy-MM-dd, a form in which the order of the texts is also
        // the order of the dates.
        [](QPointer<AbonnesServiceScreen> ecran, QPointer<QDialog> g, std::shared_ptr<QList<QVariantMap>> l, QListWidget* liste, QLabel* encaisse,
           QString debut, QString fin, QString iu) -> QCoro::Task<> {
            auto t = ecran->_r._loadPaiements(debut, fin, iu);
            const QList<QVariantMap> lus = co_await std::move(t);
            if (!g) co_return;
            *l = lus;
            liste->clear();
            // The amounts received are summed per currency, as for the payment sheet, but over the
            // period displayed. The result becomes one "Encaissé" text per currency; without any
            // payment the label is simply empty.
            QList<QPair<QString, double>> totaux;
            for (const QVariantMap& p : lus) {
                const QString devise = RegistreAbonnes::_s(p.value(QStringLiteral("devise")));
                const double m = RegistreAbonnes::_d(p.value(QStringLiteral("tot_pv")));
                auto it = std::find_if(totaux.begin(), totaux.end(), [&](const auto& x) { return x.first == devise; });
                if (it == totaux.end()) totaux.append({devise, m});
                else it->second += m;
                // A payment stored without a mode is shown as cash. Only a null or absent value is
                // treated this way; an empty text in the column is shown as it is.
                const QVariant mode = p.value(QStringLiteral("mode_paiement"));
                QString texte = RegistreAbonnes::_s(p.value(QStringLiteral("client"))) + QStringLiteral("   ") + montant(m, devise) + QStringLiteral("\nPayé le ") +
                                RegistreAbonnes::_s(p.value(QStringLiteral("date_operation"))) + QLatin1Char(' ') + RegistreAbonnes::_s(p.value(QStringLiteral("heure"))) +
                                QStringLiteral(" · ") + (mode.isNull() || !mode.isValid() ? QStringLiteral("Cash") : mode.toString()) + QStringLiteral("\nN° ") +
                                RegistreAbonnes::_s(p.value(QStringLiteral("iu")));
                const QString user = RegistreAbonnes::_s(p.value(QStringLiteral("user")));
                if (!user.isEmpty()) texte += QStringLiteral(" · ") + user;
                auto* i = new QListWidgetItem(texte, liste);
                poserIcone(i, QStringLiteral("receipt"));
            }
            if (lus.isEmpty()) new QListWidgetItem(QStringLiteral("Aucun paiement sur cette période."), liste);
            QStringList puces;
            for (const auto& [devise, total] : totaux) puces << QStringLiteral("Encaissé ") + devise + QStringLiteral(" : ") + nombres::montantDeuxDecimales(total);
            encaisse->setText(puces.join(QStringLiteral("   ")));
        }(moi, garde, paiements, liste, encaisse, du->date().toString(QStringLiteral("yyyy-MM-dd")), au->date().toString(QStringLiteral("yyyy-MM-dd")), iu);
    };
    (*charger)();
    // Changing either date reloads the list at once; there is no button to confirm the period.
    // Each load reads both fields, so changing one keeps the other.
    connect(du, &QDateEdit::dateChanged, d, [charger] { (*charger)(); });
    connect(au, &QDateEdit::dateChanged, d, [charger] { (*charger)(); });
    connect(liste, &QListWidget::currentRowChanged, d, [reimprimer, supprimer, paiements](int i) {
        // The upper bound matters for the notice line shown when there are no payments: it can be
        // selected as row 0, but the shared list then has size 0 and both buttons remain disabled.
        const bool oui = i >= 0 && i < paiements->size();
        reimprimer->setEnabled(oui);
        supprimer->setEnabled(oui);
    });
    connect(reimprimer, &QPushButton::clicked, d, [this, liste, paiements] {
        const int i = liste->currentRow();
        if (i < 0 || i >= paiements->size()) return;
        const QVariantMap p = paiements->at(i);
        const QString iuClient = RegistreAbonnes::_s(p.value(QStringLiteral("id_produit")));
        // The subscriber is first put together from what the payment row itself holds. This is
        // enough for a receipt even if the register no longer has that subscriber. The key comes
        // from id_produit, where a payment keeps it, and not from iu, which is the payment's own
        // key.
        QVariantMap titulaire{{QStringLiteral("nom"), p.value(QStringLiteral("client"))},
                              {QStringLiteral("iu"), iuClient},
                              {QStringLiteral("telephone"), p.value(QStringLiteral("tel_client"))},
                              {QStringLiteral("categorie"), QString()}};
        // When the register still knows the subscriber, its record replaces the one just built, so
        // the receipt shows the current name, telephone and category instead of those copied at
        // the time of the payment.
        if (const AbonneRegistre* a = _r.parCle(iuClient)) {
            const QVariantMap tenu = _r.fiche(*a);
            if (!tenu.isEmpty()) titulaire = tenu;
        }
        // The receipt screen expects the columns of a prestation, so the payment's are renamed:
        // tot_pv becomes montant, heure becomes heure_operation and user becomes nom_user. The
        // whole payment thus prints as a single line, without the prestations it settled.
        const QVariantMap ligne{{QStringLiteral("date_operation"), p.value(QStringLiteral("date_operation"))},
                                {QStringLiteral("heure_operation"), p.value(QStringLiteral("heure"))},
                                {QStringLiteral("montant"), p.value(QStringLiteral("tot_pv"))},
                                {QStringLiteral("devise"), RegistreAbonnes::_s(p.value(QStringLiteral("devise")))},
                                {QStringLiteral("nom_user"), p.value(QStringLiteral("user"))},
                                {QStringLiteral("iu"), p.value(QStringLiteral("iu"))}};
        ouvrirRecu(titulaire, {ligne}, RegistreAbonnes::_s(p.value(QStringLiteral("iu"))), QStringLiteral("REÇU DE PAIEMENT"),
                   RegistreAbonnes::_s(p.value(QStringLiteral("mode_paiement"))));
    });
    // Deletes the selected payment after a question. The payment is copied before the question is
    // shown; a reload in the meantime could otherwise put another row at the same position.
    connect(supprimer, &QPushButton::clicked, d, [liste, paiements, charger, moi] {
        const int i = liste->currentRow();
        if (!moi || i < 0 || i >= paiements->size()) return;
        const QVariantMap p = paiements->at(i);
        confirmation::confirmerSuppression(
            liste->window(), QStringLiteral("dialogueSupprimerPaiement"), QStringLiteral("Supprimer ce paiement"),
            QStringLiteral("L'encaissement de ") + montant(RegistreAbonnes::_d(p.value(QStringLiteral("tot_pv"))), RegistreAbonnes::_s(p.value(QStringLiteral("devise")))) +
                QStringLiteral(" sera annulé et les prestations qu'il a soldées repasseront « en attente ». Continuer ?"),
            [moi, p, charger] {
            if (!moi) return;
            // The same pattern as the other deletion: a lambda without captures whose parameters
            // are kept in the coroutine's frame. The shared pointer among them keeps the loader
            // alive until the deletion has finished.
            [](QPointer<AbonnesServiceScreen> ecran, QVariantMap paiement, std::shared_ptr<std::function<void()>> recharger) -> QCoro::Task<> {
                QString erreur;
                try {
                    auto t = ecran->_r._deletePaiement(paiement);
                    co_await std::move(t);
                } catch (const SqliteErreur& e) {
                    erreur = messageEchecBase(e, QStringLiteral("Le paiement n'a pas été supprimé."));
                } catch (const std::exception& e) {
                    erreur = QStringLiteral("Erreur suppression du paiement: ") + QString::fromUtf8(e.what());
                }
                if (!ecran) co_return;
                // After a failure the method stops here, with neither totals nor list read again.
                // The dialog keeps the rows it had, and the user can try again.
                if (!erreur.isEmpty()) {
                    ecran->_snack(erreur, BarreMessage::rouge());
                    co_return;
                }
                // The prestations this payment had settled are waiting again, so the pending
                // totals must be read before montrer redraws. Then the dialog's own list is loaded
                // again and the deleted payment disappears from it.
                co_await ecran->_r._loadPendingTotals();
                if (!ecran) co_return;
                ecran->montrer();
                (*recharger)();
                ecran->_snack(QStringLiteral("Paiement supprimé."), BarreMessage::orange());
            }(moi, p, charger);
        });
    });
    d->setModal(true);
    d->open();
    return d;
}

// Asks for a period, imports the server's rows and reloads the list. Giving up the choice returns
// no period and nothing is fetched. There is no try block here because importAll catches its
// exceptions itself and shows the message; the reload therefore also follows a failed import,
// which may have written the subscribers before failing on the prestations.
QCoro::Task<> AbonnesServiceScreen::_importWithRange()
{
    QPointer<AbonnesServiceScreen> moi(this);
    const auto periode = co_await choisirPeriodeImport(this);
    if (!moi || !periode) co_return;
    auto t = AbonnesService::importAll(this, periode->first, periode->second);
    co_await std::move(t);
    if (moi) co_await _fetchData();
}

// The counterpart for sending. The period limits the prestations only, as exportAll passes empty
// dates for the subscribers. The list is not read again afterwards, since the export brings no new
// subscribers; its outcome is reported by exportAll itself.
QCoro::Task<> AbonnesServiceScreen::_exportWithRange()
{
    QPointer<AbonnesServiceScreen> moi(this);
    const auto periode = co_await choisirPeriodeImport(this);
    if (!moi || !periode) co_return;
    auto t = AbonnesService::exportAll(this, periode->first, periode->second);
    co_await std::move(t);
}
}

