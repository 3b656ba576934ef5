/*
 * Shows the cash entries of the current merchant and branch as a searchable list of cards, with a
 * bottom sheet to add one and actions to delete, print or report on them. The page reads its
 * context first, then loads the rows into one list and keeps a filtered copy, from which the model
 * is rebuilt at each redraw. The sheet only holds inputs: it signals a save, and the page
 * validates, writes, reloads, starts the uploads and prints the voucher. Database and server work
 * runs in coroutines that keep a QPointer to their widget, since the user may leave during a wait.
 * A loading flag, shared by the load, the deletion and the report, decides which page a redraw
 * shows.
 */
#include "tresorerie/approvisionnercaisse.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/options_rapport.h"
#include "impression/ui_impression.h"
#include "inventaire/carte_inventaire.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/mode_paiement_service.h"
#include "services/nombres.h"
#include "services/numero_bon.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "tresorerie/dialogues_tresorerie.h"
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// One format serves the date field, the stored operation date and the report's period, so the
// three stay in step.
const QString jourEntree = QStringLiteral("yyyy-MM-dd");

// The message bytes are read as UTF-8 so that accented French text comes out intact.
QString erreurTexte(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The card of one cash entry: its description, the amount in green, the day and the cashier.
carte::Contenu carteEntree(const QVariantMap& l)
{
    carte::Contenu c;
    const QString libelle = texteOuVide(l.value(QStringLiteral("libelle")));
    // A row without a description still gets a title, so its card can be told apart from an empty
    // one.
    c.titre = libelle.isEmpty() ? QStringLiteral("Sans libellé") : libelle;
    c.lignes << QStringLiteral("Date: ") + texteOuVide(l.value(QStringLiteral("date_operation")))
             << QStringLiteral("Caissier: ") + texteOuVide(l.value(QStringLiteral("nom_caissier")));
    c.droite << nombres::montantDeuxDecimales(nombres::lireDecimal(l.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                    texteOuVide(l.value(QStringLiteral("devise")));
    c.couleurDroite = QColor(0x2e, 0x7d, 0x32);
    c.icone = QStringLiteral("account_balance_wallet");
    c.couleurIcone = QColor(0x2e, 0x7d, 0x32);
    return c;
}

// The object name is what findChild and style sheets match on, while the accessible name is what a
// screen reader announces; the visible label is added separately by the form's row.
QLineEdit* champTexte(QWidget* parent, const QString& nom, const QString& libelle)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    return e;
}

QComboBox* liste(QWidget* parent, const QString& nom, const QString& libelle, const QStringList& textes)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    // Adding texts to an empty combo box makes the first one current, so a caller that wants no
    // choice at the start must reset the index itself.
    c->addItems(textes);
    // A long account or label name is shortened in the field rather than widening the form
    // past a narrow window.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the policy above, the field asks for the width of about eight characters plus an icon,
    // whatever the longest text is.
    c->setMinimumContentsLength(8);
    return c;
}
}

// The sheet is centred and sits on the window's bottom edge, at most 760 wide and 720 high. A 1000
// by 700 window gives 760 by 630 at x 120, y 70; a 400 by 900 one gives the full 400 width and a
// height of 720, since 90 % of 900 is 810, at y 180.
void FormulaireEntree::placerPanneau(const QSize& fenetre)
{
    const int l = std::min(fenetre.width(), 760), h = std::min(int(fenetre.height() * 0.9), 720);
    panneau()->setGeometry((fenetre.width() - l) / 2, fenetre.height() - h, l, h);
}

// Builds the inputs inside a scroll area, with the heading and the save button outside it. The
// payment modes and category labels are handed in ready, so opening the sheet waits for nothing;
// only the suggestions are fetched later, while the user types.
FormulaireEntree::FormulaireEntree(QWidget* ecran, const tresorerie::Contexte& contexte, const QStringList& modes, const QString& modeParDefaut,
                                   const QStringList& libelles)
    : FeuilleBas(ecran, 0.9, QStringLiteral("formulaireEntree")), _ctx(contexte)
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Nouvelle Entrée"), panneau());
    titre->setObjectName(QStringLiteral("titreFormulaire"));
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titre->setFont(f);
    auto* entete = new QHBoxLayout;
    entete->addWidget(titre, 1);
    auto* fermerFormulaire = boutonOutil(panneau(), QStringLiteral("fermerFormulaire"), QStringLiteral("Fermer"), QStringLiteral("close"));
    connect(fermerFormulaire, &QToolButton::clicked, this, &FeuilleBas::fermer);
    entete->addWidget(fermerFormulaire);
    l->addLayout(entete);
    auto* defilement = new QScrollArea(panneau());
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defilement);
    auto* form = new QFormLayout(contenu);
    defilement->setWidget(contenu);
    l->addWidget(defilement, 1);

    auto* rangNumero = new QHBoxLayout;
    _numero = champTexte(contenu, QStringLiteral("numeroBon"), QStringLiteral("Numéro de bon"));
    // A number is drawn at opening, but the field stays editable: the user may type the number of
    // a paper voucher or draw another. Whether it is already taken is checked only when saving,
    // and only in local mode.
    _numero->setText(ApprovisionCaissePage::generateIU());
    auto* tirer = boutonOutil(contenu, QStringLiteral("nouveauNumero"), QStringLiteral("Nouveau numéro"), QStringLiteral("refresh"));
    connect(tirer, &QToolButton::clicked, this, [this] { _numero->setText(ApprovisionCaissePage::generateIU()); });
    rangNumero->addWidget(_numero, 1);
    rangNumero->addWidget(tirer);
    form->addRow(QStringLiteral("Numéro de bon"), rangNumero);

    _date = new QDateEdit(Horloge::maintenant().date(), contenu);
    _date->setObjectName(QStringLiteral("date"));
    _date->setAccessibleName(QStringLiteral("Date"));
    _date->setDisplayFormat(jourEntree);
    _date->setCalendarPopup(true);
    // QDateEdit keeps its value within this range, so a typed or picked day cannot fall outside
    // it.
    _date->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    form->addRow(QStringLiteral("Date"), _date);

    _montant = champTexte(contenu, QStringLiteral("montant"), QStringLiteral("Montant"));
    // The hint only picks a suitable on-screen keyboard and filters nothing: letters can still be
    // typed or pasted, so the amount has to be checked at saving.
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(QStringLiteral("Montant"), _montant);
    _devise = liste(contenu, QStringLiteral("devise"), QStringLiteral("Devise"), tresorerie::devises());
    form->addRow(QStringLiteral("Devise"), _devise);
    _mode = liste(contenu, QStringLiteral("modePaiement"), QStringLiteral("Mode de paiement"), modes);
    // On a list that is not editable this selects the matching text and changes nothing when there
    // is none, in which case the first mode stays current.
    _mode->setCurrentText(modeParDefaut);
    form->addRow(QStringLiteral("Mode de paiement"), _mode);
    _categorie = liste(contenu, QStringLiteral("categorie"), QStringLiteral("Catégorie"), libelles);
    // Undoes the automatic choice of the first label. Without it an entry would silently take that
    // category, and the placeholder, which needs an index of -1, would not show.
    _categorie->setCurrentIndex(-1);
    _categorie->setPlaceholderText(QStringLiteral("Choisir une catégorie"));
    form->addRow(QStringLiteral("Catégorie"), _categorie);
    _facture = champTexte(contenu, QStringLiteral("numeroFacture"), QStringLiteral("Numéro de facture"));
    _libFacture = new QLabel(QStringLiteral("Numéro de facture"), contenu);
    form->addRow(_libFacture, _facture);
    // Hidden by hand because the handler below runs only when the category changes, and none is
    // chosen yet.
    _libFacture->hide();
    _facture->hide();
    connect(_categorie, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // Leaving the invoice category hides the field but keeps its text, so coming back finds
        // the number again. The hidden text does no harm, as the number is used only while this
        // category is selected.
        const bool oui = t == tresorerie::libellePaiementFacture;
        _libFacture->setVisible(oui);
        _facture->setVisible(oui);
    });

    _client = champTexte(contenu, QStringLiteral("client"), QStringLiteral("Client ou Apporteur"));
    form->addRow(QStringLiteral("Client ou Apporteur"), _client);
    _libelle = champTexte(contenu, QStringLiteral("libelle"), QStringLiteral("Libellé"));
    form->addRow(QStringLiteral("Libellé"), _libelle);
    // Both fields get the same completion, each fed from its own column. A match may be anywhere
    // in the text and ignores case: "mar" finds "Dumarché".
    for (const auto& [champ, colonne] : {qMakePair(_client, QStringLiteral("client")), qMakePair(_libelle, QStringLiteral("nom_provenance"))}) {
        auto* modele = new QStringListModel(this);
        auto* completion = new QCompleter(modele, champ);
        completion->setCaseSensitivity(Qt::CaseInsensitive);
        completion->setFilterMode(Qt::MatchContains);
        champ->setCompleter(completion);
        // textEdited fires for the user's typing and not for setText, so filling the field by
        // program starts no query. The pair's members are copied into the lambda because the list
        // they belong to is gone once the loop ends.
        connect(champ, &QLineEdit::textEdited, this, [this, champ = champ, modele, colonne = colonne] { proposer(champ, modele, colonne); });
    }

    // Its parent is the panel and not the scrolled content, so the button stays in view however
    // short the window is.
    _enregistrer = new QPushButton(QStringLiteral("Enregistrer"), panneau());
    _enregistrer->setObjectName(QStringLiteral("enregistrer"));
    _enregistrer->setAccessibleName(QStringLiteral("Enregistrer"));
    _enregistrer->setMinimumHeight(40);
    // Passes the click on as the sheet's own signal; the page listens to it and does the saving.
    connect(_enregistrer, &QPushButton::clicked, this, &FormulaireEntree::enregistrer);
    l->addWidget(_enregistrer);
}

// Fills the completer with suggestions for the text as it stood when the query began. The column
// name is taken by value so that it lives in the coroutine across the wait.
QCoro::Task<> FormulaireEntree::proposer(QLineEdit* champ, QStringListModel* modele, QString colonne)
{
    QPointer<FormulaireEntree> moi(this);
    const QString texte = champ->text();
    const QStringList s = co_await tresorerie::suggestions(_ctx, colonne, texte);
    // A late answer is dropped: if "ma" was sent and the field now reads "mar", the reply to "ma"
    // would offer outdated choices. The sheet is tested first, since the field is its child and
    // may be gone with it.
    if (!moi || champ->text() != texte) co_return;
    modele->setStringList(s);
}

QString FormulaireEntree::numero() const { return _numero->text().trimmed(); }
QString FormulaireEntree::date() const { return _date->date().toString(jourEntree); }
// Given exactly as typed, since reading it needs the currency and may fail; the page does that,
// where it can show the error.
QString FormulaireEntree::montant() const { return _montant->text(); }
QString FormulaireEntree::devise() const { return _devise->currentText(); }
QString FormulaireEntree::modePaiement() const { return _mode->currentText(); }
QString FormulaireEntree::categorie() const { return _categorie->currentIndex() < 0 ? QString() : _categorie->currentText(); }
// Decides both whether an invoice number is required and whether it is added to the description,
// so the two cannot disagree.
bool FormulaireEntree::factureDemandee() const { return categorie() == tresorerie::libellePaiementFacture; }
QString FormulaireEntree::numeroFacture() const { return _facture->text().trimmed(); }
QString FormulaireEntree::client() const { return _client->text().trimmed(); }
QString FormulaireEntree::libelle() const { return _libelle->text().trimmed(); }

// Disabling the button shows that a save is running; the page's own flag is what actually refuses
// a second one.
void FormulaireEntree::setEnregistrement(bool enCours)
{
    _enregistrer->setEnabled(!enCours);
    _enregistrer->setText(enCours ? QStringLiteral("Veuillez patienter...") : QStringLiteral("Enregistrer"));
}

// Replaces the base screen's back action, then builds the menu, search field, list and buttons. No
// data is read here: the loading page is shown and the first load is left to the event loop.
ApprovisionCaissePage::ApprovisionCaissePage(QWidget* parent)
    : EcranModule(QStringLiteral("ApprovisionCaissePage"), QStringLiteral("Entrées Trésorerie"), parent)
{
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Removes the button's existing connections to this screen; otherwise one click would run
        // both the old back action and the return to the home screen.
        retourBtn->disconnect(this);
        connect(retourBtn, &QToolButton::clicked, this, [this] { allerAccueilSeul(this); });
    }
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuEntrees"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    _menu = new QMenu(menuBtn);
    _menu->setObjectName(QStringLiteral("menuEntreesCaisse"));
    menuBtn->setMenu(_menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(new Logo(32));
    ajouterAction(menuBtn);
    const auto entree = [this](const QString& texte, const QString& nom, auto action) {
        QAction* a = _menu->addAction(texte, this, action);
        a->setObjectName(nom);
    };
    const auto ouvrirSync = [this](int onglet) {
        // The tab number is passed as a screen argument: 1 for the import entry, 0 for the export
        // entry. Without a navigator around this screen the action does nothing.
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), onglet}}));
    };
    entree(QStringLiteral("Importer les Entrées Trésorerie"), QStringLiteral("importer"), [ouvrirSync] { ouvrirSync(1); });
    entree(QStringLiteral("Exporter les Entrées Trésorerie"), QStringLiteral("exporter"), [ouvrirSync] { ouvrirSync(0); });
    entree(QStringLiteral("Rapport des Entrées Trésorerie"), QStringLiteral("rapport"), [this] { _rapport(); });
    entree(QStringLiteral("Historique des Soldes Trésorerie"), QStringLiteral("soldes"), [this] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("SoldeCaisseScreen")));
    });

    QVBoxLayout* c = corps();
    // Takes out the first item already in the body so that the search field leads. Deleting a
    // layout item does not delete a widget it holds, and an empty layout gives null, which delete
    // accepts.
    delete c->takeAt(0);
    _champRecherche = new QLineEdit(this);
    _champRecherche->setObjectName(QStringLiteral("recherche"));
    _champRecherche->setAccessibleName(QStringLiteral("Rechercher"));
    _champRecherche->setPlaceholderText(QStringLiteral("Rechercher par libellé, date, montant..."));
    actionChamp(_champRecherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    connect(_champRecherche, &QLineEdit::textChanged, this, &ApprovisionCaissePage::_filterApprovisionnements);
    c->addWidget(_champRecherche);

    _modele = new QStandardItemModel(this);
    _pages = std::make_shared<carte::Pages>(carte::pages(_modele, QStringLiteral("listeEntrees"), QStringLiteral("Entrées caisse"),
                                                         QStringLiteral("account_balance_wallet"), QStringLiteral("Aucune entrée caisse trouvée"), this));
    c->addWidget(_pages->pile, 1);
    QListView* vue = _pages->liste;
    vue->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* rang = new QHBoxLayout;
    _supprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    _supprimer->setObjectName(QStringLiteral("Supprimer"));
    _supprimer->setStyleSheet(QStringLiteral("color:#c62828;"));
    poserIcone(_supprimer, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
    _imprimer = new QPushButton(QStringLiteral("Imprimer"), this);
    _imprimer->setObjectName(QStringLiteral("Imprimer"));
    _imprimer->setStyleSheet(QStringLiteral("color:#1565c0;"));
    poserIcone(_imprimer, QStringLiteral("print"), QColor(0x15, 0x65, 0xc0));
    rang->addStretch(1);
    rang->addWidget(_supprimer);
    rang->addWidget(_imprimer);
    rang->addSpacing(72);
    c->addLayout(rang);
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        const QVariantMap l = _choisie();
        if (!l.isEmpty()) _confirmDeleteApprovisionnement(l);
    });
    connect(_imprimer, &QPushButton::clicked, this, [this] {
        const QVariantMap l = _choisie();
        if (!l.isEmpty()) _printBonEntree(l);
    });
    // Both actions need a selected row, so their buttons follow the current one.
    const auto majBoutons = [this] {
        const bool choisi = !_choisie().isEmpty();
        _supprimer->setEnabled(choisi);
        _imprimer->setEnabled(choisi);
    };
    connect(vue->selectionModel(), &QItemSelectionModel::currentChanged, this, majBoutons);
    // Needed beside currentChanged: a model reset clears the selection model without emitting its
    // signals, and the buttons would stay enabled with no row behind them after a redraw.
    connect(_modele, &QStandardItemModel::modelReset, this, majBoutons);
    connect(vue, &QListView::customContextMenuRequested, this, [this, vue](const QPoint& pos) {
        const QModelIndex i = vue->indexAt(pos);
        if (!i.isValid()) return;
        // The row under the pointer must become current before the menu opens, because both
        // actions read the current row. It also enables the two buttons, and click() does nothing
        // on a disabled one.
        vue->setCurrentIndex(i);
        QMenu menu(this);
        menu.addAction(QStringLiteral("Supprimer"), _supprimer, &QPushButton::click);
        menu.addAction(QStringLiteral("Imprimer"), _imprimer, &QPushButton::click);
        menu.exec(vue->viewport()->mapToGlobal(pos));
    });
    // Nothing is selected yet, so this first call starts both buttons disabled.
    majBoutons();

    _ajouter = tresorerie::boutonFlottant(this, QStringLiteral("ajouterEntree"), QStringLiteral("Nouvelle Entrée"));
    connect(_ajouter, &QToolButton::clicked, this, [this] { _showAddApprovisionBottomSheet(); });
    _pages->montrerChargement();
    // A zero timer runs the start-up once control is back in the event loop, after the constructor
    // has finished.
    QTimer::singleShot(0, this, [this] { _initialize(); });
}

// Closes a sheet still open when the page goes away, since its save signal would no longer reach
// anyone.
ApprovisionCaissePage::~ApprovisionCaissePage()
{
    if (_formulaire) _formulaire->fermer();
}

// The add button is in no layout, so it has to be put back in place at each change of size.
void ApprovisionCaissePage::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    tresorerie::placerBoutonFlottant(this, _ajouter);
}

QString ApprovisionCaissePage::generateIU() { return numeroBon(); }

// The order matters: the context says whether the device works online, the database is awaited
// next, and the local tables are prepared only in local mode. The payment modes are settled before
// the first load because the add sheet takes them as they are.
QCoro::Task<> ApprovisionCaissePage::_initialize()
{
    QPointer<ApprovisionCaissePage> moi(this);
    journal(QStringLiteral("Initialisation..."));
    _ctx = tresorerie::lireContexte();
    journal(QStringLiteral("Mode internet_only = ") + prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")));
    co_await bdd().database();
    if (!moi) co_return;
    if (!_ctx.enLigne) tresorerie::preparerTables();
    journal(QStringLiteral("User: ") + _ctx.nom + QStringLiteral(", idm=") + _ctx.idm + QStringLiteral(", idsuc=") + _ctx.idsuc);
    const QStringList modes = co_await PaymentModeService::instance().getPaymentModes(_ctx.enLigne);
    if (!moi) co_return;
    // An empty list becomes the single mode "Cash", which also makes first() valid on the next
    // line. A list without "Cash", say "Carte" then "Mobile", makes "Carte" the default.
    _modes = modes.isEmpty() ? QStringList{QStringLiteral("Cash")} : modes;
    _modeParDefaut = _modes.contains(QStringLiteral("Cash")) ? QStringLiteral("Cash") : _modes.first();
    _ouvert = true;
    co_await _fetchApprovisionnements();
}

// Reloads the rows and redraws. A failed load leaves both lists as they were, so the earlier
// entries come back on screen under the error message. Without a merchant or a branch no query is
// made, and the loading page is still taken down.
QCoro::Task<> ApprovisionCaissePage::_fetchApprovisionnements()
{
    QPointer<ApprovisionCaissePage> moi(this);
    if (_ctx.idm.isEmpty() || _ctx.idsuc.isEmpty()) {
        journal(QStringLiteral("idm ou idsuc manquant, impossible de charger"));
        _chargement = false;
        _afficher();
        co_return;
    }
    _chargement = true;
    _pages->montrerChargement();
    try {
        // The rows land in a local first, so the members are written only once the screen is known
        // to exist.
        const QList<QVariantMap> lignes = co_await tresorerie::chargerEntrees(_ctx);
        if (!moi) co_return;
        _entrees = lignes;
        _affichees = lignes;
        journal(QString::number(lignes.size()) + QStringLiteral(" enregistrements chargés"));
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les entrées caisse n'ont pas pu être chargées.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        journal(QStringLiteral("Erreur _fetchApprovisionnements: ") + erreurTexte(e));
        BarreMessage::afficher(this, QStringLiteral("Erreur chargement: ") + erreurTexte(e), BarreMessage::rouge(), 4000);
    }
    _chargement = false;
    _afficher();
}

// Searches the rows already loaded, without a new query, so it can run at each keystroke. The
// search is lowercased once here and handed in that form to the row test.
void ApprovisionCaissePage::_filterApprovisionnements(const QString& texte)
{
    _recherche = texte.toLower();
    _affichees.clear();
    for (const auto& l : _entrees)
        if (tresorerie::entreeVisible(l, _recherche)) _affichees << l;
    _afficher();
}

QList<QVariantMap> ApprovisionCaissePage::entreesAffichees() const { return _affichees; }

// Rebuilds the model from the filtered rows, which drops the current selection. The loading flag
// wins over the content, so a caller that has finished its work must clear it before calling.
void ApprovisionCaissePage::_afficher()
{
    _modele->clear();
    // The whole row travels with its card, so the delete and print actions can get it back without
    // looking it up in the lists.
    for (const QVariantMap& l : _affichees) _modele->appendRow(carte::item(carteEntree(l), l));
    if (_chargement)
        _pages->montrerChargement();
    else
        _pages->montrer(_affichees.isEmpty());
}

// An empty map means that no row is current; callers test for it before acting.
QVariantMap ApprovisionCaissePage::_choisie() const
{
    const QModelIndex i = _pages->liste->currentIndex();
    return i.isValid() ? i.data(carte::Donnees).toMap() : QVariantMap();
}

// Opens the add sheet unless one is already open, reading the category labels anew at each
// opening.
QCoro::Task<> ApprovisionCaissePage::_showAddApprovisionBottomSheet()
{
    QPointer<ApprovisionCaissePage> moi(this);
    if (_formulaire && !_formulaire->estFermee()) co_return;
    const QStringList libelles = co_await tresorerie::chargerLibelles(_ctx.enLigne);
    // Tested again after the wait: a second click while the labels were loading may have opened a
    // sheet already, or the user may have moved to another screen.
    if (!moi || (_formulaire && !_formulaire->estFermee()) || !ecranToujoursAffiche(this)) co_return;
    _formulaire = new FormulaireEntree(this, _ctx, _modes, _modeParDefaut, libelles);
    connect(_formulaire, &FormulaireEntree::enregistrer, this, [this] { _enregistrer(); });
    _formulaire->ouvrir();
}

// Turns the inputs into a row under the table's column names. It needs a live sheet and an amount
// already accepted, as it takes the parsed value without looking at the error. The description
// fills both libelle and nom_provenance, the category goes to provenance, and caisse receives the
// user's email.
QVariantMap ApprovisionCaissePage::entreeDuFormulaire() const
{
    const FormulaireEntree* f = _formulaire;
    const double montant = nombres::lireSaisieMontant(f->montant(), f->devise(), {.videVautZero = true}).valeur;
    QString libelle = f->libelle();
    // The invoice paid is kept with the description, where the voucher and the reports show it.
    if (f->factureDemandee()) libelle += QStringLiteral(" (Facture ") + f->numeroFacture() + QLatin1Char(')');
    return {{QStringLiteral("date_operation"), f->date()},
            {QStringLiteral("montant"), montant},
            {QStringLiteral("devise"), f->devise()},
            {QStringLiteral("caisse"), _ctx.email},
            {QStringLiteral("nom_caissier"), _ctx.nom},
            {QStringLiteral("libelle"), libelle},
            {QStringLiteral("nom_provenance"), libelle},
            {QStringLiteral("client"), f->client()},
            {QStringLiteral("idm"), _ctx.idm},
            {QStringLiteral("id_suc"), _ctx.idsuc},
            {QStringLiteral("iu"), f->numero()},
            {QStringLiteral("mode_paiement"), f->modePaiement()},
            {QStringLiteral("provenance"), f->categorie()},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("etat"), QStringLiteral("no")}};
}

// Checks, writes, closes the sheet, reloads, then starts the uploads and prints. The sheet is
// closed only after the write has succeeded, so a refusal or a failure leaves the typed values in
// place for another try.
QCoro::Task<> ApprovisionCaissePage::_enregistrer()
{
    QPointer<ApprovisionCaissePage> moi(this);
    QPointer<FormulaireEntree> f = _formulaire;
    // A save already under way makes a second signal do nothing, so a double click cannot write
    // the entry twice.
    if (!f || _enregistrement) co_return;
    if (f->factureDemandee() && f->numeroFacture().isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez saisir le numéro de facture"), BarreMessage::rouge(), 4000);
        co_return;
    }
    // An amount that is no sum of the currency's cents is refused before anything is written;
    // the form keeps it. An empty amount is an entry of 0.
    if (const nombres::Saisie lu = nombres::lireSaisieMontant(f->montant(), f->devise(), {.videVautZero = true}); !lu) {
        BarreMessage::afficher(this, QStringLiteral("Montant : ") + lu.erreur, BarreMessage::rouge(), 4000);
        co_return;
    }
    _enregistrement = true;
    f->setEnregistrement(true);
    // The row is fixed before the first wait: what is written and what is printed are the same
    // values, even if the fields change or the sheet closes meanwhile.
    const QVariantMap entree = entreeDuFormulaire();
    bool ferme = false;
    try {
        if (!_ctx.enLigne) {
            co_await bdd().database();
            // Local mode looks for the voucher number in the device's own table. This early return
            // skips the end of the method, so it has to clear the flag and free the button itself.
            if (tresorerie::numeroUtilise(entree.value(QStringLiteral("iu")).toString())) {
                BarreMessage::afficher(this, QStringLiteral("Numéro de bon déjà utilisé"), BarreMessage::rouge(), 4000);
                _enregistrement = false;
                if (f) f->setEnregistrement(false);
                co_return;
            }
        }
        co_await tresorerie::enregistrerEntree(_ctx, entree);
        if (!moi) co_return;
        if (f) f->fermer();
        ferme = true;
        co_await _fetchApprovisionnements();
        if (!moi) co_return;
        // Cleared before printing, so that another entry can be saved while the voucher is still
        // being printed.
        _enregistrement = false;
        const QDate jour = Horloge::maintenant().date();
        // Not awaited: the uploads go on by themselves and neither delay the voucher nor undo the
        // saved entry if they fail.
        _envois2(jour);
        co_await _printBonEntree(entree);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("L'entrée caisse n'a pas été enregistrée.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreurTexte(e), BarreMessage::rouge(), 4000);
    }
    if (!moi) co_return;
    _enregistrement = false;
    // Only a sheet that stayed open gets its button back; after a success it has already been
    // closed.
    if (!ferme && f) f->setEnregistrement(false);
}

// Both uploads of the day, started together; the upload bar stays while either runs.
QCoro::Task<> ApprovisionCaissePage::_envois2(QDate jour)
{
    QPointer<ApprovisionCaissePage> moi(this);
    const QString idm = _ctx.idm, idsuc = _ctx.idsuc;
    // The lambda captures nothing on purpose: its closure ends with this method while the uploads
    // still run, and captures would die with it. Parameters passed by value are kept in each
    // coroutine's own frame.
    const auto un = [](QPointer<ApprovisionCaissePage> ecran, bool soldes, QString idm, QString idsuc, QDate jour) -> QCoro::Task<> {
        // Counted rather than flagged, because two uploads overlap: with both pending the count is
        // 2, and the first to finish brings it to 1, not to idle. The matching decrement comes
        // after the try block, so an exception reaches it too.
        if (ecran) ++ecran->_envois;
        try {
            const tresorerie::ResultatEnvoi r = soldes ? co_await tresorerie::envoyerSoldes(idm, idsuc, jour, jour)
                                                       : co_await tresorerie::envoyerEntrees(idm, idsuc, jour, jour);
            if (ecran) {
                // Nothing to send and success are both shown to the user; a refused upload or an
                // exception goes to the journal only, as the entry itself is already saved.
                if (r.rien)
                    BarreMessage::afficher(ecran, soldes ? QStringLiteral("Aucun solde caisse à synchroniser pour cette période !")
                                                         : QStringLiteral("Aucune donnée à synchroniser pour cette période !"),
                                           BarreMessage::neutre(), 4000);
                else if (r.envoye)
                    BarreMessage::afficher(ecran, soldes ? QStringLiteral("Solde caisse synchronisé avec succès !")
                                                         : QStringLiteral("Entrées caisse synchronisées avec succès !"),
                                           BarreMessage::vert(), 4000);
                else
                    journal(r.erreur);
            }
        } catch (const std::exception& e) {
            journal(erreurTexte(e));
        }
        if (ecran) --ecran->_envois;
    };
    // QCoro tasks start as soon as they are called, so dropping the returned task lets the upload
    // run on, and the second call does not wait for the first to finish.
    un(moi, false, idm, idsuc, jour);
    un(moi, true, idm, idsuc, jour);
    co_return;
}

// Asks for confirmation, deletes, then reloads the list. The row is taken by value because the
// click handler's copy is gone as soon as this coroutine first waits.
QCoro::Task<> ApprovisionCaissePage::_confirmDeleteApprovisionnement(QVariantMap entree)
{
    QPointer<ApprovisionCaissePage> moi(this);
    const QVariant id = entree.value(QStringLiteral("id"));
    // Without a stored id there is nothing to point the deletion at, so no question is asked.
    if (!id.isValid() || id.isNull()) co_return;
    const bool oui = co_await tresorerie::confirmer(this, QStringLiteral("dialogueSuppression"), QStringLiteral("Confirmer la suppression"),
                                                    QStringLiteral("Voulez-vous vraiment supprimer cette entrée caisse ?"), QStringLiteral("Confirmer"));
    if (!moi || !oui) co_return;
    _chargement = true;
    try {
        co_await tresorerie::supprimerEntree(_ctx, id);
        if (!moi) co_return;
        co_await _fetchApprovisionnements();
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Entrée caisse supprimée"), BarreMessage::vert(), 4000);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("L'entrée caisse n'a pas été supprimée.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreurTexte(e), BarreMessage::rouge(), 4000);
    }
    // Also reached after a failed deletion, where the redraw brings back the unchanged list.
    _chargement = false;
    _afficher();
}

// Serves both the print button and the voucher that follows a save. Printing may outlast the
// screen, so the screen is needed only to show an error.
QCoro::Task<> ApprovisionCaissePage::_printBonEntree(QVariantMap entree)
{
    QPointer<ApprovisionCaissePage> moi(this);
    try {
        co_await tresorerie::imprimerBonEntree(entree);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreurTexte(e), BarreMessage::rouge(), 4000);
    }
}

QCoro::Task<> ApprovisionCaissePage::_rapport()
{
    QPointer<ApprovisionCaissePage> moi(this);
    const auto periode = co_await tresorerie::choisirPeriode(this, QStringLiteral("Rapport des entrées Trésorerie"));
    // A period dialog closed without a choice gives no value, and the report is then simply not
    // made.
    if (!moi || !periode) co_return;
    co_await _openApprovisionnementReport(periode->first, periode->second);
}

// Builds the report in memory and offers it at the end. The PDF stays empty when the period has no
// rows or a step fails, and that emptiness is what stops the last line from offering anything.
QCoro::Task<> ApprovisionCaissePage::_openApprovisionnementReport(QDate debut, QDate fin)
{
    QPointer<ApprovisionCaissePage> moi(this);
    // Setting the flag does not change the page by itself, but a redraw during the wait, such as
    // one caused by a search, shows the loading page.
    _chargement = true;
    QByteArray pdf;
    try {
        const QList<QVariantMap> lignes = co_await tresorerie::lignesRapportEntrees(_ctx, debut, fin);
        if (!moi) co_return;
        if (lignes.isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Aucune donnée pour cette période"), BarreMessage::neutre(), 4000);
        } else {
            const auto& p = prefs();
            tresorerie::EnteteEntrees e;
            e.entreprise = p.texte(QStringLiteral("entreprise"));
            e.succursale = p.texte(QStringLiteral("nomsuccursale"));
            e.adresse = p.texte(QStringLiteral("adresse"));
            e.telephone = p.texte(QStringLiteral("telephone"));
            e.agent = p.texte(QStringLiteral("nom"));
            // Single letters leave the time unpadded: five minutes and three seconds past nine
            // prints as 9:5:3.
            e.moment = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s"));
            e.periode = debut.toString(jourEntree) + QStringLiteral(" - ") + fin.toString(jourEntree);
            pdf = tresorerie::rapportEntrees(e, lignes);
        }
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le rapport des entrées n'a pas pu être établi.")), BarreMessage::rouge(), 4000);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        journal(QStringLiteral("Rapport error: ") + erreurTexte(e));
        BarreMessage::afficher(this, QStringLiteral("Erreur rapport: ") + erreurTexte(e), BarreMessage::rouge(), 4000);
    }
    if (!moi) co_return;
    // The list is restored before the report is offered, so it is not left on the loading page
    // while the user deals with the PDF.
    _chargement = false;
    _afficher();
    if (!pdf.isEmpty()) co_await proposerRapportPdf(this, pdf, QStringLiteral("rapport_entrees"));
}
}
