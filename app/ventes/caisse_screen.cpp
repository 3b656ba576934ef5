/*
 * Runs the till: a scanned barcode is looked up, written as a cart line, and the cart is read
 * back, so the table and totals show what was stored rather than what was typed. Each step has two
 * routes, posts to the server when enLigne() is true, or the local database, whose writes go by
 * name through EcrituresVentes to the appliers registered here. _isSearching and
 * _enregistrementEnCours keep lookups and cart writes one at a time, with later codes queued in
 * _file. Confirmation then records the sale, adds loyalty points and opens the print screen. The
 * steps are coroutines, so the screen can be destroyed while one waits; a QPointer to it is tested
 * after a wait before members are touched.
 */
#include "ventes/caisse_screen.h"
#include "comptes/admin_guard.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"
#include "historique/sales_report_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/journal_attente.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ventes/caisse_service.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/panier.h"
#include "ventes/ecrans_ventes.h"
#include "ventes/fidelite_service.h"
#include "ventes/import_export_ventes.h"
#include "ventes/modify_product_dialog.h"
#include "ventes/ventes_serveur_barre.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace zolt {

namespace {
// The till's writes as data, made by these appliers in their turn of the sales' line (after a
// long write, or at the next start when the program was killed during it).
QJsonObject venteEnDonnees(const VenteCaisse& v)
{
    // The keys must match those read in venteDesDonnees: a name changed on one side alone would
    // come back as an empty text, 0 or false, with no error. The amounts travel as the text typed
    // in the fields and are not parsed here.
    QJsonObject o{{"client", v.client}, {"telephone", v.telephone}, {"modePaiement", v.modePaiement}, {"montantRecu", v.montantRecu},
                  {"montantRecuFc", v.montantRecuFc}, {"remise", v.remise}, {"payeEnUsd", v.payeEnUsd}, {"tauxUsd", v.tauxUsd},
                  {"convertirEnFc", v.convertirEnFc}, {"totalTtc", v.totalTtc}, {"devise", v.devise}, {"gagnerPoints", v.gagnerPoints},
                  {"points", v.points}};
    // The key is written only when the optional holds a value, so that a balance of 0 and no
    // balance at all stay distinct once the sale is data.
    if (v.soldeApresPoints) o.insert(QStringLiteral("soldeApresPoints"), *v.soldeApresPoints);
    return o;
}

VenteCaisse venteDesDonnees(const QJsonObject& o)
{
    // A missing key gives the default of its type (empty text, false, 0) instead of failing, so
    // data lacking a field still produces a sale.
    VenteCaisse v;
    v.client = o.value("client").toString();
    v.telephone = o.value("telephone").toString();
    v.modePaiement = o.value("modePaiement").toString();
    v.montantRecu = o.value("montantRecu").toString();
    v.montantRecuFc = o.value("montantRecuFc").toString();
    v.remise = o.value("remise").toString();
    v.payeEnUsd = o.value("payeEnUsd").toBool();
    v.tauxUsd = o.value("tauxUsd").toDouble();
    v.convertirEnFc = o.value("convertirEnFc").toBool();
    v.totalTtc = o.value("totalTtc").toDouble();
    v.devise = o.value("devise").toString();
    v.gagnerPoints = o.value("gagnerPoints").toBool();
    v.points = o.value("points").toDouble();
    // Testing for the key, and not for a value above 0, brings back a balance of exactly 0 as a
    // set value and leaves the optional empty otherwise.
    if (o.contains("soldeApresPoints")) v.soldeApresPoints = o.value("soldeApresPoints").toDouble();
    return v;
}

// Constructing this constant registers the applier under its name. The name and the keys "produit"
// and "q" are a contract with ajouterLocal, and with any write of this kind still waiting from an
// earlier run, so renaming one has to take both into account.
const InscriptionEcriture ajoutCaisse{"caisse.ajout", [](const QJsonObject& d) {
    CaisseService::ajouterLocal(d.value("produit").toObject().toVariantMap(), d.value("q").toDouble());
    return QJsonValue();
}};
// The applier behind _saveModifiedProduct. The values are passed by position, five of them as
// plain doubles, so an exchange of two would compile: the order is k, remise, prix, stock,
// qtePrecedente.
const InscriptionEcriture modificationCaisse{"caisse.modification", [](const QJsonObject& d) {
    CaisseService::modifierLocal(d.value("idProduit").toString(), d.value("gros").toBool(), d.value("k").toDouble(), d.value("remise").toDouble(),
                                 d.value("prix").toDouble(), d.value("stock").toDouble(), d.value("qtePrecedente").toDouble());
    return QJsonValue();
}};
// Unlike the two appliers above, this one returns something: the text given by validerLocal
// travels back through EcrituresVentes::ecrire, and _handleSave takes it as the number of the
// recorded invoice.
const InscriptionEcriture validationCaisse{"caisse.validation", [](const QJsonObject& d) {
    return QJsonValue(CaisseService::validerLocal(venteDesDonnees(d)));
}};
}

namespace {
// The posts made through appeler go to this one path; the "action" field tells the server which
// operation is wanted.
const QString caisseScript = QStringLiteral("/zolt/mob/api_caisse.php");

QString caisseMontant(double v) { return nombres::montantDeuxDecimales(v); }

// The label serves twice: as the placeholder, which vanishes at the first character typed, and as
// the accessible name, which stays for screen readers.
QLineEdit* caisseChamp(const QString& nom, const QString& libelle, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setPlaceholderText(libelle);
    e->setAccessibleName(libelle);
    e->setMinimumHeight(34);
    return e;
}

// A row of the totals: a label on the left, the amount on the right.
QWidget* caisseRang(const QString& libelle, QLabel*& valeur, const QString& nom, QWidget* parent)
{
    // The amount's label is created here and handed back through the reference, so that the
    // caller's member points at it. The row owns it: hiding the row hides both labels, and the
    // pointer is valid as long as the row lives.
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* e = new QLabel(libelle, w);
    valeur = new QLabel(w);
    valeur->setObjectName(nom);
    // Announced as it shows (the amount), its row's label as its description.
    valeur->setAccessibleDescription(libelle);
    valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(e);
    l->addStretch();
    l->addWidget(valeur);
    return w;
}

// The chip that shows a keyboard shortcut and what it does.
QWidget* caisseChip(const QString& touches, const QString& effet, QWidget* parent)
{
    // Both texts are escaped because the label is rich text: a "<" or "&" in a shortcut would
    // otherwise be read as markup.
    auto* w = new QLabel(QStringLiteral("<b>%1</b> %2").arg(touches.toHtmlEscaped(), effet.toHtmlEscaped()), parent);
    w->setStyleSheet(QStringLiteral("QLabel{background:#ECEFF1;color:#263238;border:1px solid #CFD8DC;border-radius:6px;padding:3px 8px;}"));
    return w;
}

// A code is at least eight characters, all of them digits 0 to 9: "12345678" passes, while
// "1234567" and "1234567A" do not. Text that fails starts no lookup, neither after a pause nor on
// Enter.
bool caisseEstCode(const QString& t)
{
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]+$"));
    return t.size() >= 8 && chiffres.match(t).hasMatch();
}

QString caisseMode(bool enLigne) { return enLigne ? QStringLiteral("MYSQL") : QStringLiteral("SQLITE"); }
}

CaisseScreen::CaisseScreen(QWidget* parent) : EcranModule(QStringLiteral("CaisseScreen"), QString(), parent)
{
    // The widgets come first: _loadBusinessName sets the title, _chargerTauxUSD shows or hides the
    // USD box and _calculerRendu writes into labels, so each needs construire to have run.
    construire();
    _loadBusinessName();
    auto& p = prefs();
    _internetOnly = p.texte("internet_only", "non");
    _fideliteActive = p.texte("fidelite_client") == QLatin1String("oui");
    journal(QStringLiteral("[CAISSE] mode=%1 fidelite=%2 idm=%3 idsuc=%4 facture=%5")
                .arg(caisseMode(enLigne()), _fideliteActive ? "true" : "false", p.texte("idm"), p.texte("idsuc"), p.texte("id")));
    // Must come before _loadVentes, because appliquerPanier computes the totals with the rate and
    // the conversion setting read here.
    _chargerTauxUSD();
    // Done before the first reading of the local cart, so that the lines loaded below are read
    // after the repair.
    if (!enLigne()) Panier::reparerDevises(prefs());
    _calculerRendu();
    // Installed on the application, so the shortcuts work whichever field of the window has the
    // focus. In return eventFilter sees the events of other windows too and has to sort them out.
    qApp->installEventFilter(this);
    // Put off to the event loop: focusRecherche does nothing while the screen is not visible, and
    // it cannot be visible yet inside its own constructor.
    QTimer::singleShot(0, this, [this] { focusRecherche(); });
    // The task is not awaited: a QCoro task starts at once and goes on by itself after its first
    // wait, so the constructor returns with the cart possibly still loading.
    _loadVentes();
}

// Taken off before the members are destroyed, since the filter reads _panneau, _table and the last
// key press, and widgets being torn down can still send events.
CaisseScreen::~CaisseScreen() { qApp->removeEventFilter(this); }

bool CaisseScreen::affiche() const { return ecranToujoursAffiche(this); }

void CaisseScreen::construire()
{
    // Builds the whole screen without reading the cart. The cart side is added to _disposition
    // first and the payment side second; resizeEvent relies on those positions, 0 and 1, when it
    // sets their stretch.
    barreTill::retourAccueil(this);
    _sousTitre = barreTill::sousTitre(this, QStringLiteral("sousTitreCaisse"));
    _menu = barreTill::boutonMenu(this, QStringLiteral("menuCaisse"), [this](QMenu* m) { remplirMenu(m); });

    // The body is laid side by side on a wide window, one above the other on a narrow one.
    while (corps()->count()) delete corps()->takeAt(0);
    corps()->setContentsMargins(12, 8, 12, 8);
    // Created without a parent; adding it to the body's layout further down gives it one, and with
    // it an owner.
    auto* contenu = new QWidget;
    _disposition = new QBoxLayout(QBoxLayout::LeftToRight, contenu);
    _disposition->setContentsMargins(0, 0, 0, 0);
    _disposition->setSpacing(12);
    _disposition->addWidget(construireGauche(), 2);
    // The payment side sits in a scroll area so that a short window can still reach all its
    // fields. Stacked, ajusterPanneau gives it a minimum height so that it does not need to
    // scroll.
    auto* defile = new QScrollArea;
    defile->setObjectName(QStringLiteral("panneauPaiement"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidget(construireDroite());
    defile->setMinimumWidth(300);
    _panneau = defile;
    _disposition->addWidget(defile, 1);
    corps()->addWidget(contenu, 1);

    // These chips only display the shortcuts; the keys themselves are handled in eventFilter, so a
    // change there has to be repeated here.
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(caisseChip(QStringLiteral("⇧+Espace"), QStringLiteral("Scanner"), this));
    chips->addWidget(caisseChip(QStringLiteral("Ctrl+Espace"), QStringLiteral("Montant"), this));
    chips->addWidget(caisseChip(QStringLiteral("Ctrl+Z"), QStringLiteral("Produit"), this));
    chips->addWidget(caisseChip(QStringLiteral("⇧+Entrée"), QStringLiteral("Valider"), this));
    chips->addStretch();
    corps()->addLayout(chips);

    // Each start() of a running single-shot timer begins its delay again, so it fires once, after
    // the last key, however many digits came before.
    _minuteurScan = new QTimer(this);
    _minuteurScan->setSingleShot(true);
    _minuteurScan->setInterval(delaiScanMs);
    connect(_minuteurScan, &QTimer::timeout, this, [this] {
        // The field is read when the timer fires and not when it was started, so what is looked up
        // is the text as it stands after the pause.
        const QString t = _searchController->text().trimmed();
        if (caisseEstCode(t)) lancerScan(t);
    });
}

QWidget* CaisseScreen::construireGauche()
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* ligne = new QHBoxLayout;
    _iconeScan = new QLabel;
    _iconeScan->setObjectName(QStringLiteral("iconeScan"));
    poserIcone(_iconeScan, QStringLiteral("qr_code_scanner"), 24);
    ligne->addWidget(_iconeScan);
    _searchController = caisseChamp(QStringLiteral("champRecherche"), QStringLiteral("Rechercher ou scanner..."), w);
    ligne->addWidget(_searchController, 1);
    _quantiteController = caisseChamp(QStringLiteral("champQuantite"), QStringLiteral("Qté"), w);
    // The quantity goes back to 1 after each line added, so that a quantity typed for one article
    // is not applied to the next scan.
    _quantiteController->setText(QStringLiteral("1"));
    _quantiteController->setFixedWidth(72);
    _quantiteController->setAlignment(Qt::AlignCenter);
    ligne->addWidget(_quantiteController);
    l->addLayout(ligne);
    _barreChargement = new QProgressBar;
    _barreChargement->setObjectName(QStringLiteral("chargementPanier"));
    // Equal bounds make the bar a busy indicator without a percentage, since the length of a load
    // is not known.
    _barreChargement->setRange(0, 0);
    _barreChargement->setTextVisible(false);
    _barreChargement->setFixedHeight(3);
    _barreChargement->setVisible(false);
    l->addWidget(_barreChargement);
    // The last column holds each row's edit button and has no title.
    _table = new QTableWidget(0, 5);
    _table->setObjectName(QStringLiteral("tablePanier"));
    _table->setAccessibleName(QStringLiteral("Panier"));
    _table->setHorizontalHeaderLabels({QStringLiteral("Article"), QStringLiteral("Qté"), QStringLiteral("P.U"), QStringLiteral("Total"), QString()});
    // The columns keep their proportions at every width (see ajusterColonnes): no sideways scrolling.
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->horizontalHeader()->setStretchLastSection(false);
    // A header does not let a section go below its minimum size; lowering it to 1 lets
    // ajusterColonnes apply exactly the widths it computed, even on a very narrow table.
    _table->horizontalHeader()->setMinimumSectionSize(1);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table never takes the keyboard focus, so that a click on a line does not send the
    // scanner's next digits to the table instead of the search field.
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setContextMenuPolicy(Qt::CustomContextMenu);
    _table->setShowGrid(true);
    _table->setStyleSheet(QStringLiteral("QTableWidget#tablePanier{gridline-color:#D0D0D0;border:1px solid #D0D0D0;}"
                                         "QTableWidget#tablePanier QHeaderView::section{background:#F5F5F5;font-weight:bold;padding:4px;"
                                         "border:none;border-right:1px solid #D0D0D0;border-bottom:1px solid #D0D0D0;}"));
    _table->viewport()->installEventFilter(this);
    l->addWidget(_table, 1);
    // A double click anywhere on a line does the same as its edit button.
    connect(_table, &QTableWidget::cellDoubleClicked, this, [this](int rang) { modifierLigne(rang); });
    connect(_searchController, &QLineEdit::textChanged, this, &CaisseScreen::onSearchChanged);
    connect(_searchController, &QLineEdit::returnPressed, this, [this] {
        const QString t = _searchController->text().trimmed();
        // Shift+Enter belongs to the validation shortcut and must not also launch a lookup of what
        // stands in the field. Text that is not a code is left in place, so the cashier can
        // complete it.
        if (!caisseEstCode(t) || (QApplication::keyboardModifiers() & Qt::ShiftModifier)) return;
        _minuteurScan->stop();
        lancerScan(t);
    });
    return w;
}

QWidget* CaisseScreen::construireDroite()
{
    // Builds the payment side from top to bottom and connects its signals last, so that filling
    // the widgets here does not set off computations or customer searches.
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 4, 0);
    l->setSpacing(6);
    _rangHT = caisseRang(QStringLiteral("HT"), _ligneHT, QStringLiteral("totalHT"), w);
    _rangTVA = caisseRang(QStringLiteral("TVA"), _ligneTVA, QStringLiteral("totalTVA"), w);
    _rangRemise = caisseRang(QStringLiteral("Remise"), _ligneRemise, QStringLiteral("totalRemise"), w);
    _ligneRemise->setStyleSheet(QStringLiteral("color:#E65100;"));
    auto* rangTtc = caisseRang(QStringLiteral("TOTAL TTC"), _ttc, QStringLiteral("totalTTC"), w);
    _ttc->setStyleSheet(QStringLiteral("color:#2E7D32;font-size:22px;font-weight:bold;"));
    for (QWidget* r : {_rangHT, _rangTVA, _rangRemise, rangTtc}) l->addWidget(r);
    auto* trait = new QFrame(w);
    trait->setFrameShape(QFrame::HLine);
    l->addWidget(trait);
    auto* recu = new QHBoxLayout;
    _montantRecuController = caisseChamp(QStringLiteral("champMontantRecu"), QStringLiteral("Montant reçu"), w);
    recu->addWidget(_montantRecuController, 1);
    _usd = new QCheckBox(QStringLiteral("USD"), w);
    _usd->setObjectName(QStringLiteral("caseUSD"));
    _usd->setAccessibleName(QStringLiteral("USD"));
    // Without focus the box can be clicked while the cursor stays in the amount field, and a space
    // typed by mistake cannot tick it.
    _usd->setFocusPolicy(Qt::NoFocus);
    // Hidden until _chargerTauxUSD finds a usable rate; without one there is no second currency to
    // choose.
    _usd->setVisible(false);
    recu->addWidget(_usd);
    l->addLayout(recu);
    _montantRecuFcController = caisseChamp(QStringLiteral("champMontantRecuFc"), QStringLiteral("Montant reçu FC"), w);
    // The row and the field are the same widget here: showing or hiding _rangFc acts directly on
    // the field whose text _calculerRendu reads.
    _rangFc = _montantRecuFcController;
    _rangFc->setVisible(false);
    l->addWidget(_montantRecuFcController);
    _clientController = caisseChamp(QStringLiteral("champClient"), QStringLiteral("Client"), w);
    l->addWidget(_clientController);
    _listeClients = new QListWidget(w);
    _listeClients->setObjectName(QStringLiteral("listeClients"));
    _listeClients->setAccessibleName(QStringLiteral("Clients trouvés"));
    _listeClients->setFixedHeight(70);
    _listeClients->setVisible(false);
    l->addWidget(_listeClients);
    _telephoneController = caisseChamp(QStringLiteral("champTelephone"), QStringLiteral("Téléphone"), w);
    l->addWidget(_telephoneController);
    auto* lp = new QLabel(QStringLiteral("Paiement"), w);
    l->addWidget(lp);
    _paiement = new QComboBox(w);
    _paiement->setObjectName(QStringLiteral("choixPaiement"));
    _paiement->setAccessibleName(QStringLiteral("Paiement"));
    _paiement->addItems({"Cash", "Carte bancaire", "MPESA", "Orange Money", "Airtel Money", "AfriMoney", "Autre"});
    lp->setBuddy(_paiement);
    l->addWidget(_paiement);
    _remiseVenteController = caisseChamp(QStringLiteral("champRemise"), QStringLiteral("Remise"), w);
    l->addWidget(_remiseVenteController);
    l->addWidget(caisseRang(QStringLiteral("Différence"), _diff, QStringLiteral("difference"), w));
    _rangRendu = caisseRang(QStringLiteral("Rendu USD"), _rendu, QStringLiteral("renduUsd"), w);
    _rangRendu->setVisible(false);
    l->addWidget(_rangRendu);
    _apresRemise = new QLabel(w);
    _apresRemise->setObjectName(QStringLiteral("totalApresRemise"));
    _apresRemise->setStyleSheet(QStringLiteral("color:#1565C0;"));
    l->addWidget(_apresRemise);
    _valider = new QPushButton(QStringLiteral("Valider la Vente"), w);
    _valider->setObjectName(QStringLiteral("validerVente"));
    _valider->setAccessibleName(QStringLiteral("Valider la Vente"));
    _valider->setMinimumHeight(44);
    // Without focus the button cannot be pressed by a space or an Enter, which a scanner may send
    // at the end of a code; the keyboard way in is Shift+Enter.
    _valider->setFocusPolicy(Qt::NoFocus);
    _valider->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;border-radius:6px;}"
                                           "QPushButton:disabled{background:#9E9E9E;}"));
    l->addWidget(_valider);
    l->addStretch();

    // Any edit of an amount or of the discount refreshes the difference at once; the cart itself
    // is not reloaded.
    for (QLineEdit* e : {_montantRecuController, _montantRecuFcController, _remiseVenteController})
        connect(e, &QLineEdit::textChanged, this, [this] { _calculerRendu(); });
    connect(_usd, &QCheckBox::toggled, this, [this](bool on) {
        _payeEnUsd = on;
        _calculerRendu();
    });
    // Connected after the items were added, so the automatic selection of the first one does not
    // pass here: _modePaiement follows changes made later.
    connect(_paiement, &QComboBox::currentTextChanged, this, [this](const QString& t) { _modePaiement = t; });
    // selectClient fills this same field; _selectionClient keeps that change from starting a
    // search that would open the list again just after a pick.
    connect(_clientController, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!_selectionClient) searchClients(t);
    });
    // The row number is enough to find the customer, because searchClients fills the list and
    // _clientsTrouves together, in the same order.
    connect(_listeClients, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { selectClient(_listeClients->row(it)); });
    connect(_valider, &QPushButton::clicked, this, &CaisseScreen::validerDepuisBouton);
    return w;
}

void CaisseScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // A resize can only be handled once construire has made the layout.
    if (!_disposition) return;
    // Side by side down to a window too narrow for the cart beside the payment panel (whose
    // least width is 300); below, the cart goes above the payment, which keeps the height of
    // its whole content so that "Valider la Vente" stays in view, and the cart shrinks.
    const bool etroit = width() < largeurEmpilee;
    _disposition->setDirection(etroit ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Side by side the cart gets two parts of the width and the payment one, so 900 pixels give
    // about 600 and 300. Stacked, the payment has stretch 0 and the cart takes the height left
    // over.
    _disposition->setStretch(0, etroit ? 1 : 2);
    _disposition->setStretch(1, etroit ? 0 : 1);
    ajusterPanneau();
}

void CaisseScreen::ajusterColonnes()
{
    // Article, Qté, P.U, Total and the edit button share the visible width as 2 : 1 : 1 : 1 : 0.5;
    // the last column takes what rounding leaves so the row fills the table exactly. When the
    // table is too narrow for an amount in its share, the amounts keep their full width and the
    // product name, which wraps, gives way: a cut price would mislead the cashier.
    static constexpr double parts[] = {2, 1, 1, 1, 0.5};
    // Two passes: first the proportional shares, then, if an amount does not fit, the real needs.
    // On 550 pixels the shares are 200, 100, 100, 100 and 50. If Total needs 130, with Qté at 60
    // and P.U at 90, the three take their needs, the button keeps 50, and the article gets 550 -
    // 60 - 90 - 130 - 50 = 220.
    QHeaderView* entete = _table->horizontalHeader();
    const QAbstractItemView* vue = _table;   // where a column's content width is public
    // The viewport's width leaves out a visible vertical scroll bar, so the columns are not laid
    // out underneath it.
    const int largeur = _table->viewport()->width();
    const double unite = largeur / 5.5;
    int largeurs[5], besoins[5] = {};
    bool tient = true;
    for (int c = 0; c < 5; ++c) largeurs[c] = qRound(unite * parts[c]);
    for (int c = 1; c < 4; ++c) {
        // The title counts as well as the cells: a column must be wide enough for both its amounts
        // and its heading.
        besoins[c] = qMax(vue->sizeHintForColumn(c), entete->sectionSizeHint(c));
        if (besoins[c] > largeurs[c]) tient = false;
    }
    if (!tient) {
        for (int c = 1; c < 4; ++c) largeurs[c] = besoins[c];
        // The button keeps its proportional share if that is larger, and never falls under 28
        // pixels or the width its content asks for.
        largeurs[4] = qMax(largeurs[4], qMax(vue->sizeHintForColumn(4), 28));
    }
    const int libre = tient ? 4 : 0;   // the column that takes what is left
    int reste = largeur;
    for (int c = 0; c < 5; ++c)
        if (c != libre) reste -= largeurs[c];
    // At least 1 pixel, because the fixed columns together can be wider than the table, which
    // would make the remainder zero or negative.
    largeurs[libre] = qMax(1, reste);
    for (int c = 0; c < 5; ++c) entete->resizeSection(c, largeurs[c]);
}

void CaisseScreen::ajusterPanneau()
{
    // Stacked, the panel must be at least as tall as its content; side by side the minimum goes
    // back to 0 so that the panel may scroll. Called from resizeEvent, and from eventFilter when
    // the content's layout changes.
    if (!_panneau || !_panneau->widget() || !_disposition) return;
    const int h = _disposition->direction() == QBoxLayout::TopToBottom ? _panneau->widget()->sizeHint().height() : 0;
    // Set only when it differs, since this runs at each layout request of the panel's content and
    // should not cause more layout work for nothing.
    if (_panneau->minimumHeight() != h) _panneau->setMinimumHeight(h);
}

void CaisseScreen::remplirMenu(QMenu* m)
{
    barreTill::Entrees e(m, this);
    // The menu's actions run later, from a click; the guarded pointer turns them into no-ops if
    // the screen has been destroyed by then.
    QPointer<CaisseScreen> self(this);
    e.ajouter(QStringLiteral("option1"), QStringLiteral("Importer les ventes"), QStringLiteral("cloud_download"),
              [self] { if (self) SalesImportExportService::recevoirVentesEtJournaliers(self.data()); });
    e.ajouter(QStringLiteral("option2"), QStringLiteral("Exporter les ventes"), QStringLiteral("cloud_upload"),
              [self] { if (self) SalesImportExportService::envoiVentesEtJournaliers(self.data()); });
    // The sales history, the report and the invoices are offered only when this preference is
    // "oui"; the other entries do not depend on it.
    if (prefs().texte("voir_rapport_vente") == QLatin1String("oui")) {
        e.pousser(QStringLiteral("Historique des Ventes - Recettes"), QStringLiteral("Historique des Ventes - Recettes"), QStringLiteral("history"),
                  [] { return new HistoriqueVentes; });
        e.ajouter(QStringLiteral("Rapport des Ventes"), QStringLiteral("Rapport des Ventes - Recettes"), QStringLiteral("assessment"),
                  [self] { if (self) SalesReportService::generateSalesReport(self); });
        e.pousser(QStringLiteral("Factures"), QStringLiteral("Factures"), QStringLiteral("receipt"), [] { return new HistoriqueFactureScreen; });
    }
    e.pousser(QStringLiteral("Ventes Manuelles"), QStringLiteral("Ventes Manuelles"), QStringLiteral("point_of_sale"), [] { return new VentesScreen; });
}

void CaisseScreen::_loadBusinessName()
{
    // These copies are taken once, at construction. _idm and _idsuc serve the local product
    // lookup, while the cart loads and the server calls read the preferences again each time.
    auto& p = prefs();
    _nomSuccursale = p.texte("nomsuccursale");
    _entreprise = p.texte("entreprise");
    _nomUtilisateur = p.texte("nom");
    _voirRapport = p.texte("voir_rapport_vente");
    _gardeEdition = p.texte("conditionner_suppression_commande");
    _idm = p.texte("idm");
    _idsuc = p.texte("idsuc");
    // The branch name is the title, and the business name replaces it when no branch is set.
    setTitre(_nomSuccursale.isEmpty() ? _entreprise : _nomSuccursale);
}

void CaisseScreen::_chargerTauxUSD()
{
    auto& p = prefs();
    _devise = p.texte("devise");
    _convertirEnFc = p.texte("convertir_enfc", "0");
    // Two preferences can allow a sale beyond the stock. "vente_stock_insuffisant" wins when it is
    // "oui"; otherwise the other one is kept as it is, with "0" when absent. The local scan later
    // compares the result with "oui".
    _vendreSansStock = p.texte("vente_stock_insuffisant") == QLatin1String("oui") ? QStringLiteral("oui") : p.texte("vendre_sans_stock", "0");
    const auto taux = CaisseService::lireDecimal(p.texte("taux", "0"));
    // A rate of 0 means that there is no second currency. With currency "USD" and rate "2800" it
    // is 2800; with another currency, or a rate that is unreadable, zero or negative, it is 0 and
    // the USD box stays hidden. The test for a positive rate is also what allows _calculerRendu to
    // divide by it.
    _tauxUsd = _devise == QLatin1String("USD") && taux && *taux > 0 ? *taux : 0;
    _usd->setVisible(_tauxUsd > 0);
}

void CaisseScreen::appliquerPanier(const Lignes& lignes)
{
    // The one place where a freshly read cart replaces the old one: lines and totals change
    // together, before the table is drawn. The article count is not updated here; _getSalesCount
    // brings it just afterwards and draws again.
    _ventes = lignes;
    const TotauxCaisse t = CaisseService::totaux(lignes, _tauxUsd, _convertirEnFc == QLatin1String("oui"));
    _totalHT = t.ht;
    _totalTVA = t.tva;
    _totalRemiseLignes = t.remise;
    _totalTTC = t.ttc;
    afficherPanier();
}

void CaisseScreen::afficherPanier()
{
    // The buttons of rows that go are deleted later: their names go now, so that none is taken
    // for a button of the new cart.
    for (int i = int(_ventes.size()); i < _table->rowCount(); ++i)
        if (QWidget* b = _table->cellWidget(i, 4)) b->setObjectName(QString());
    _table->setRowCount(int(_ventes.size()));
    // Cells are made anew at each drawing, the table deleting the item it replaces, while the edit
    // buttons are kept from one drawing to the next.
    for (int i = 0; i < _ventes.size(); ++i) {
        const auto& v = _ventes[i];
        auto cellule = [&](int c, const QString& t, bool nombre) {
            auto* it = new QTableWidgetItem(t);
            if (nombre) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            _table->setItem(i, c, it);
        };
        cellule(0, texteOuVide(v.value("produit")), false);
        // The shortest exact form: a quantity of 2 shows as "2" and 0.25 as "0.25", without
        // padding zeros. The prices below keep two decimals.
        cellule(1, QString::number(CaisseService::nnum(v.value("qte")), 'g', QLocale::FloatingPointShortest), true);
        cellule(2, QString::number(CaisseService::nnum(v.value("pv")), 'f', 2) + QLatin1Char(' '), true);
        cellule(3, QString::number(CaisseService::nnum(v.value("tot_pv")), 'f', 2) + QLatin1Char(' '), true);
        // A row keeps its button across reloads: the button acts on whatever line its row shows.
        auto* bouton = qobject_cast<QToolButton*>(_table->cellWidget(i, 4));
        if (!bouton) {
            bouton = new QToolButton;
            // The name and the click are tied to the row number and not to a product, which is
            // what lets a button remain when another line takes its row.
            bouton->setObjectName(QStringLiteral("modifierLigne_%1").arg(i));
            bouton->setToolTip(QStringLiteral("Modifier la quantité, le prix ou la remise de cette ligne"));
            poserIcone(bouton, QStringLiteral("edit"), QColor(0x15, 0x65, 0xC0));
            bouton->setIconSize(QSize(18, 18));
            bouton->setAutoRaise(true);
            // The scanner types into the search field: a click here must not take its focus.
            bouton->setFocusPolicy(Qt::NoFocus);
            // Queued: the editor's save reloads the cart while the click is still being delivered.
            connect(bouton, &QToolButton::clicked, this, [this, i] { modifierLigne(i); }, Qt::QueuedConnection);
            _table->setCellWidget(i, 4, bouton);
        }
        // Renewed at each drawing, even for a button that was kept, because its row may now show
        // another product.
        bouton->setAccessibleName(QStringLiteral("Modifier la ligne ") + texteOuVide(v.value("produit")));
    }
    // After the cells are filled, since the widths are measured on their content.
    ajusterColonnes();
    // The amount before tax is shown only when a tax or a discount sets it apart from the total;
    // otherwise it would repeat it.
    _rangHT->setVisible(_totalTVA > 0 || _totalRemiseLignes > 0);
    _rangTVA->setVisible(_totalTVA > 0);
    _rangRemise->setVisible(_totalRemiseLignes > 0);
    _ligneHT->setText(caisseMontant(_totalHT));
    _ligneTVA->setText(caisseMontant(_totalTVA));
    _ligneRemise->setText(QStringLiteral("- ") + caisseMontant(_totalRemiseLignes));
    _ttc->setText(caisseMontant(_totalTTC));
    _sousTitre->setText(QStringLiteral("%1 article·s - %2").arg(_nombreArticles).arg(_nomUtilisateur));
}

QCoro::Task<ReponseApi> CaisseScreen::appeler(QString action, ChampsFormulaire champs, int secondes)
{
    // The arguments are taken by value, because the coroutine can still need them after its
    // caller's temporaries are gone. The action is put in front of the caller's fields, and the
    // number of seconds is passed on with the request.
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    co_return co_await ApiHttp::instance().post(caisseScript, champs, std::chrono::seconds(secondes));
}

QCoro::Task<> CaisseScreen::_loadVentes()
{
    // Reads the cart, then its line count, then recomputes the change. If the reading fails, the
    // cart already on screen stays and the reason goes to the journal.
    QPointer<CaisseScreen> moi(this);
    _isLoading = true;
    _barreChargement->setVisible(true);
    journal(QStringLiteral("[CAISSE] _loadVentes mode=") + caisseMode(enLigne()));
    auto& p = prefs();
    const QString id = p.texte("id"), idm = p.texte("idm"), idsuc = p.texte("idsuc");
    if (enLigne()) {
        journal(QStringLiteral("[CAISSE] _loadVentes MySQL → idm=%1 facture=%2").arg(idm, id));
        const ReponseApi r = co_await appeler(QStringLiteral("get_ventes"), champsDe("idm", idm, "id_suc", idsuc, "facture", id), 10);
        if (!moi) co_return;
        journal(QStringLiteral("[CAISSE] _loadVentes MySQL HTTP %1 body=%2").arg(r.statutHttp).arg(QString::fromUtf8(r.corps.left(200))));
        // All three must hold: an answer arrived, its HTTP status is 200 and its body reports
        // success. A refusal sent with status 200 therefore leaves the cart untouched.
        if (r.ok && r.statutHttp == 200 && r.succes()) {
            Lignes l;
            for (const auto& v : r.json.value("ventes").toArray()) l << v.toObject().toVariantMap();
            journal(QStringLiteral("[CAISSE] _loadVentes MySQL → %1 ventes chargées").arg(l.size()));
            appliquerPanier(l);
            co_await _getSalesCount();
            if (!moi) co_return;
            // The change depends on the total, so it is worked out again after each load even
            // though the amount received has not moved.
            _calculerRendu();
        } else {
            journal(QStringLiteral("[CAISSE] _loadVentes MySQL ERREUR: ") + (r.erreur.isEmpty() ? r.message() : r.erreur));
        }
    } else {
        journal(QStringLiteral("[CAISSE] _loadVentes SQLite → facture=%1 idm=%2 idsuc=%3").arg(id, idm, idsuc));
        try {
            // The database is awaited first, because lignesPanier is an ordinary call that reads
            // at once and cannot wait.
            co_await bdd().database();
            if (!moi) co_return;
            const Lignes l = CaisseService::lignesPanier(id, idm, idsuc);
            journal(QStringLiteral("[CAISSE] _loadVentes SQLite → %1 ventes trouvées").arg(l.size()));
            appliquerPanier(l);
            co_await _getSalesCount();
            if (!moi) co_return;
            _calculerRendu();
            focusRecherche();
        } catch (const std::exception& e) {
            journal(QStringLiteral("[CAISSE] _loadVentes SQLite ERREUR: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!moi) co_return;
    // Reached after a success as after a failure, so the loading bar does not stay on when the
    // cart could not be read.
    _isLoading = false;
    _barreChargement->setVisible(false);
}

QCoro::Task<> CaisseScreen::_getSalesCount()
{
    QPointer<CaisseScreen> moi(this);
    auto& p = prefs();
    try {
        int n = 0;
        if (enLigne()) {
            const ReponseApi r = co_await appeler(QStringLiteral("get_ventes_count"),
                                                  champsDe("idm", p.texte("idm"), "id_suc", p.texte("idsuc"), "facture", p.texte("id")), 10);
            // A failed request is turned into an exception so that both routes end in the same
            // catch: it is journalled and the previous count stays displayed.
            if (!r.ok || r.statutHttp != 200 || !r.succes()) throw std::runtime_error((r.erreur.isEmpty() ? r.message() : r.erreur).toStdString());
            n = r.json.value("count").toVariant().toInt();
        } else {
            n = CaisseService::compterLignes(p.texte("id"), p.texte("idm"), p.texte("idsuc"));
        }
        if (!moi) co_return;
        _nombreArticles = n;
        // Drawn again because the count appears in the subtitle, which afficherPanier writes.
        afficherPanier();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du comptage des ventes : ") + QString::fromUtf8(e.what()));
    }
}

void CaisseScreen::_calculerRendu()
{
    // What does not read counts 0 in the change shown; the validation refuses it with its reason.
    const auto lu = [](const QLineEdit* champ, const QString& devise) {
        return nombres::lireSaisieMontant(champ->text(), devise, {.videVautZero = true}).valeur;
    };
    // Both conditions are needed: the box can only matter with a usable rate, and that rate is the
    // divisor below.
    const bool deuxMonnaies = _payeEnUsd && _tauxUsd > 0;
    const double recu = lu(_montantRecuController, deuxMonnaies ? QStringLiteral("USD") : _devise);
    const double remise = lu(_remiseVenteController, _devise);
    // Positive means money to give back, negative means money still owed. With a total of 100, a
    // discount of 10 and 95 received, 95 - 100 + 10 = 5 goes back to the customer.
    _difference = recu - _totalTTC + remise;
    _totalApresRemise = _totalTTC - remise;
    _apresRemise->setText(QStringLiteral("Total après remise : ") + caisseMontant(_totalApresRemise));
    // Both payments are first brought to one currency. At a rate of 2800, 10 USD and 23000 FC make
    // 51000; against a total of 50000 with a discount of 1000 the difference is 2000, which
    // divided by 2800 gives about 0.71 to return in USD.
    if (deuxMonnaies && _convertirEnFc == QLatin1String("oui")) {
        const double fc = lu(_montantRecuFcController, QStringLiteral("FC"));
        _difference = recu * _tauxUsd + fc - _totalTTC + remise;
        _renduUsd = _difference / _tauxUsd;
    } else {
        _renduUsd = 0;
    }
    _rangFc->setVisible(deuxMonnaies);
    _rangRendu->setVisible(deuxMonnaies);
    _diff->setText(caisseMontant(_difference));
    _rendu->setText(caisseMontant(_renduUsd) + QStringLiteral("$"));
}

void CaisseScreen::focusRecherche()
{
    // While the confirmation is open its dialog must keep the keys, Enter and space being its
    // answers; on a hidden screen there is nothing to focus.
    if (!_confirmation && isVisible()) _searchController->setFocus();
}

void CaisseScreen::message(const QString& texte, bool rouge, int ms)
{
    // Nothing is shown when the screen is no longer the one displayed, so that a late answer does
    // not put its message over another screen.
    if (affiche()) BarreMessage::afficher(this, texte, rouge ? BarreMessage::rouge() : BarreMessage::neutre(), ms);
}

// ---- Scanning ---------------------------------------------------------------------------------

void CaisseScreen::onSearchChanged(const QString& texte)
{
    // A wedge scanner types the code fast: the search waits for Enter, or for a pause after the
    // last key, so that a code is searched once and not once per digit from the eighth.
    if (caisseEstCode(texte.trimmed()))
        _minuteurScan->start();
    else
        _minuteurScan->stop();
}

void CaisseScreen::lancerScan(const QString& code)
{
    // Both ways in, the pause and Enter, pass here. Stopping the timer prevents the pause from
    // launching the code that Enter has just launched.
    _minuteurScan->stop();
    if (_isSearching || _enregistrementEnCours) {
        // Scans that arrive while a line is written wait their turn.
        _file << code;
        // Emptied at once, or the digits of the next scan would be appended to this code and make
        // a wrong one.
        _searchController->clear();
        return;
    }
    _rechercherproduit(code);
}

void CaisseScreen::scanSuivant()
{
    // Takes one code, the oldest. Lookups and line writes call this again when they end, which
    // empties the queue step by step without a loop.
    if (_file.isEmpty() || _isSearching || _enregistrementEnCours) return;
    const QString code = _file.takeFirst();
    _rechercherproduit(code);
}

QCoro::Task<> CaisseScreen::_rechercherproduit(QString code)
{
    QPointer<CaisseScreen> moi(this);
    // A quantity that does not read adds nothing: the cashier corrects "Qté" and scans again.
    if (const nombres::Saisie q = CaisseService::quantiteSaisie(_quantiteController->text()); !q) {
        // The waiting codes are dropped too: they would all meet the same unreadable quantity, and
        // adding them later, after a correction, would apply to them a quantity typed for another
        // article.
        _file.clear();
        _searchController->clear();
        message(QStringLiteral("Qté : ") + q.erreur);
        co_return;
    }
    // Set before the first wait, so that a code arriving during the lookup goes to the queue.
    _isSearching = true;
    poserIcone(_iconeScan, QStringLiteral("hourglass_top"), 24);
    journal(QStringLiteral("[CAISSE] scan barcode=%1 mode=%2").arg(code, caisseMode(enLigne())));
    std::optional<QVariantMap> trouve;
    // Decides whether the code leaves the field. Online it does once an answer or an error has
    // come back; locally it stays when the product is unknown, so the cashier can read and correct
    // it.
    bool viderChamp = false;
    try {
        if (enLigne()) {
            journal(QStringLiteral("[CAISSE] scan MySQL → rechercher_produit idm=") + prefs().texte("idm"));
            const ReponseApi r = co_await appeler(QStringLiteral("rechercher_produit"),
                                                  champsDe("barcode", code, "idm", prefs().texte("idm"), "id_suc", prefs().texte("idsuc")), 10);
            if (!moi) co_return;
            journal(QStringLiteral("[CAISSE] scan MySQL HTTP %1 body=%2").arg(r.statutHttp).arg(QString::fromUtf8(r.corps.left(300))));
            if (r.ok && r.statutHttp == 200 && r.status() == QLatin1String("success")) {
                trouve = r.json.value("produit").toObject().toVariantMap();
                journal(QStringLiteral("[CAISSE] scan MySQL produit trouvé: ") + texteOuVide(trouve->value("produit")));
            } else if (r.status() == QLatin1String("not_found")) {
                journal(QStringLiteral("[CAISSE] scan MySQL → produit non trouvé pour barcode=") + code);
            } else if (r.ok) {
                journal(QStringLiteral("[CAISSE] scan MySQL → status=%1 message=%2").arg(r.status(), r.message()));
            } else {
                journal(QStringLiteral("[CAISSE] scan MySQL ERREUR: ") + r.erreur);
            }
            viderChamp = true;
        } else {
            journal(QStringLiteral("[CAISSE] scan SQLite → barcode=%1 idm=%2 idsuc=%3").arg(code, _idm, _idsuc));
            co_await bdd().database();
            if (!moi) co_return;
            const auto p = CaisseService::produitParCode(code, _idm, _idsuc);
            if (!p) {
                journal(QStringLiteral("[CAISSE] scan SQLite ❌ produit non trouvé barcode=%1 idm=%2 idsuc=%3").arg(code, _idm, _idsuc));
            } else {
                viderChamp = true;
                const double stock = CaisseService::nnum(p->value("qte"));
                // Read again rather than kept from the start, since the cashier may have changed
                // it while the database was awaited.
                const double demande = CaisseService::quantiteSaisie(_quantiteController->text()).valeur;
                // A product without a name gets this placeholder, which the last test below turns
                // away: it is journalled but not added to the cart.
                const QString nom = p->value("produit").isNull() ? QStringLiteral("Inconnu") : texteOuVide(p->value("produit"));
                const QString nature = p->value("nature").isNull() ? QStringLiteral("inconu") : texteOuVide(p->value("nature"));
                journal(QStringLiteral("[CAISSE] scan SQLite ✅ produit=%1 id=%2 nature=%3 qtestock=%4 demande=%5")
                            .arg(nom, texteOuVide(p->value("id")), nature)
                            .arg(stock)
                            .arg(demande));
                // Only articles of nature "Produit" are held to the stock. With 3 in stock, 5 are
                // refused and 3 pass; "oui" in _vendreSansStock lifts the limit. ajouterLocal
                // checks the stock again before writing.
                if (nature == QLatin1String("Produit") && _vendreSansStock != QLatin1String("oui") && stock < demande) {
                    journal(QStringLiteral("[CAISSE] scan SQLite ❌ stock insuffisant qtestock=%1 demande=%2").arg(stock).arg(demande));
                    message(QStringLiteral("Quantité insuffisante!"));
                } else if (nom != QLatin1String("Inconnu")) {
                    trouve = *p;
                }
            }
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("[CAISSE] scan ERREUR: ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    if (viderChamp) _searchController->clear();
    // Released before the line is written. No scan slips in between, because _enregistrerVente
    // starts at once and sets its own flag before its first wait.
    _isSearching = false;
    poserIcone(_iconeScan, QStringLiteral("qr_code_scanner"), 24);
    focusRecherche();
    if (trouve) co_await _enregistrerVente(*trouve);
    if (!moi) co_return;
    // Needed when no product was found, as nothing else would then resume the queue. After a
    // write, _enregistrerVente has already resumed it, and this call does nothing if a lookup is
    // running.
    scanSuivant();
}

QCoro::Task<> CaisseScreen::_enregistrerVente(QVariantMap produit)
{
    // The flag is shared with _saveModifiedProduct, so an added line and an edited line are not
    // written at the same time.
    if (_enregistrementEnCours) co_return;
    QPointer<CaisseScreen> moi(this);
    // Checked again here because the lookup may have waited, and the field stayed editable in the
    // meantime.
    const nombres::Saisie quantite = CaisseService::quantiteSaisie(_quantiteController->text());
    if (!quantite) {
        message(QStringLiteral("Qté : ") + quantite.erreur);
        co_return;
    }
    _enregistrementEnCours = true;
    journal(QStringLiteral("[CAISSE] _enregistrerVente produit=%1 mode=%2").arg(texteOuVide(produit.value("produit")), caisseMode(enLigne())));
    const double q = quantite.valeur;
    if (enLigne())
        co_await ajouterEnLigne(produit, q);
    else
        co_await ajouterLocal(produit, q);
    if (!moi) co_return;
    // Lowered only after the addition and its reload have ended, so the next queued code starts
    // from an up-to-date cart.
    _enregistrementEnCours = false;
    scanSuivant();
}

QCoro::Task<> CaisseScreen::ajouterLocal(QVariantMap produit, double q)
{
    QPointer<CaisseScreen> moi(this);
    try {
        // Comes before the authorization: if the stock rules the line out, the exception ends the
        // addition without anyone having been asked for approval.
        CaisseService::verifierStockAjout(produit, q);
        // Approval is asked only when the guard is active and the product already has an open
        // line; a product new to the cart goes straight on.
        if (co_await AdminGuard::actif() && CaisseService::ligneOuverte(produit.value("id"))) {
            if (!moi) co_return;
            const bool ok = co_await AdminGuard::autoriser(this, QStringLiteral("ajouter une quantité sur un article déjà au panier"));
            // When approval is refused nothing is written, and the quantity typed stays in its
            // field.
            if (!moi || !ok) co_return;
        }
        // While a long write holds the database the line waits for its end; the scans that come
        // meanwhile wait behind it, in their order.
        co_await EcrituresVentes::ecrire(QStringLiteral("caisse.ajout"), {{"produit", QJsonObject::fromVariantMap(produit)}, {"q", q}});
        if (!moi) co_return;
        // Only after the write has succeeded; on a failure the quantity stays so that the cashier
        // can try again.
        _quantiteController->setText(QStringLiteral("1"));
        co_await _loadVentes();
    } catch (const RefusCaisse& r) {
        message(r.message());
        message(r.message(), true, 6000);
    } catch (const std::exception& e) {
        journal(QStringLiteral("[CAISSE] _enregistrerVente SQLite ❌ ERREUR: ") + QString::fromUtf8(e.what()));
        if (moi) message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("L'article n'a pas été ajouté au panier.")), true, 6000);
    }
}

QCoro::Task<> CaisseScreen::ajouterEnLigne(QVariantMap produit, double q)
{
    QPointer<CaisseScreen> moi(this);
    auto& p = prefs();
    const QDateTime maintenant = Horloge::maintenant();
    // The product's own currency goes with the line, and the till's is used when the product has
    // none.
    const QString devise = texteOuVide(produit.value("devise")).isEmpty() ? _devise : texteOuVide(produit.value("devise"));
    // Built once, before the first request, so that a second try sends exactly the same content,
    // with the same date and the same "iu" key.
    const QJsonObject data{{"id_produit", texteOuVide(produit.value("id"))},
                           {"produit", texteOuVide(produit.value("produit"))},
                           {"qte", q},
                           {"pa", CaisseService::nnum(produit.value("pa"))},
                           {"pv", CaisseService::nnum(produit.value("pv"))},
                           {"mois", maintenant.toString("MM")},
                           {"annee", maintenant.toString("yyyy")},
                           {"id_categorie", texteOuVide(produit.value("id_categorie"))},
                           {"facture", p.texte("id")},
                           {"date_operation", maintenant.toString("yyyy-MM-dd")},
                           {"tva", CaisseService::nnum(produit.value("tva"))},
                           {"user", p.texte("nom")},
                           {"id_user", p.texte("email")},
                           {"barcode", texteOuVide(produit.value("barcode"))},
                           {"nature", texteOuVide(produit.value("nature"))},
                           {"devise", devise},
                           {"qte_par_gros", CaisseService::nnum(produit.value("qte_par_gros"))},
                           {"pv_gros", CaisseService::nnum(produit.value("pv_gros"))},
                           {"iu", newIu(p.texte("id"))},
                           {"vendresansstock", p.texte("vendre_sans_stock")},
                           {"vente_stock_insuffisant", p.texte("vente_stock_insuffisant")}};
    const ChampsFormulaire champs = champsDe("idm", p.texte("idm"), "id_suc", p.texte("idsuc"), "data",
                                             QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
    journal(QStringLiteral("[CAISSE] _enregistrerVente MySQL → id_produit=%1 qte=%2 facture=%3 iu=%4")
                .arg(data.value("id_produit").toString())
                .arg(q)
                .arg(p.texte("id"), data.value("iu").toString()));
    ReponseApi r = co_await appeler(QStringLiteral("enregistrer_vente"), champs, 10);
    if (!moi) co_return;
    // Only a timeout leads to a second try, with 20 seconds instead of 10: the first request may
    // have reached the server without its answer coming back. Other failures are not repeated.
    if (r.delaiDepasse) {
        // The same row key: the server records the line once whichever try reached it.
        journal(QStringLiteral("[CAISSE] délai dépassé → second essai, même identifiant"));
        r = co_await appeler(QStringLiteral("enregistrer_vente"), champs, 20);
        if (!moi) co_return;
    }
    journal(QStringLiteral("[CAISSE] _enregistrerVente MySQL HTTP %1 body=%2").arg(r.statutHttp).arg(QString::fromUtf8(r.corps.left(300))));
    if (r.ok && r.statutHttp == 200 && r.succes()) {
        journal(QStringLiteral("[CAISSE] _enregistrerVente MySQL ✅ vente enregistrée → rechargement panier"));
        // Field and quantity are reset only once the server has accepted the line, and the cart is
        // then read back from it.
        _quantiteController->setText(QStringLiteral("1"));
        _searchController->clear();
        co_await _loadVentes();
        if (moi) focusRecherche();
    } else if (r.ok && r.statutHttp == 200) {
        journal(QStringLiteral("[CAISSE] _enregistrerVente MySQL ❌ status=%1 message=%2").arg(r.status(), r.message()));
        // The server's own reason is shown when it gives one, a general sentence otherwise.
        message(r.message().isEmpty() ? QStringLiteral("Vente refusée par le serveur") : r.message());
    } else {
        journal(QStringLiteral("[CAISSE] _enregistrerVente MySQL ERREUR: ") + (r.erreur.isEmpty() ? QString::number(r.statutHttp) : r.erreur));
    }
}

// ---- Lines ------------------------------------------------------------------------------------

void CaisseScreen::modifierLigne(int rang)
{
    // The row is checked at the moment of the click: the buttons are delivered through the queue,
    // and the cart may have become shorter since.
    if (rang < 0 || rang >= _ventes.size()) return;
    if (_gardeEdition == QLatin1String("oui")) jouerSon(this, QStringLiteral("audio/tap.mp3"));
    _showModifyModal(_ventes[rang]);
}

QCoro::Task<> CaisseScreen::_showModifyModal(QVariantMap ligne)
{
    // The line is received by value, so a reload of the cart during the authorization does not
    // change what is being edited. The dialog is prepared only once approval is given.
    QPointer<CaisseScreen> moi(this);
    const bool ok = co_await AdminGuard::autoriser(this, QStringLiteral("modifier la quantité, le prix ou la remise d'une ligne du panier"));
    if (!moi || !ok) co_return;
    auto& p = prefs();
    const QString idProduit = texteOuVide(ligne.value("id_produit"));
    const double quantite = CaisseService::nnum(ligne.value("qte"));
    const double prix = CaisseService::nnum(ligne.value("pv"));
    ModifyProductDialog::Entrees e;
    e.titre = texteOuVide(ligne.value("produit"));
    e.quantite = quantite;
    e.remise = CaisseService::nnum(ligne.value("remise"));
    e.remiseProduit = e.remise;
    e.prix = prix;
    // Without a wholesale price on the line, the unit price stands in until the local product,
    // read below, offers a better one.
    e.prixGros = ligne.value("prix_gros").isNull() ? prix : CaisseService::nnum(ligne.value("prix_gros"));
    e.parGros = CaisseService::nnum(ligne.value("qte_par_gros"));
    e.nature = texteOuVide(ligne.value("nature"));
    // The line's own quantity stands in for the stock; locally it is replaced by the product's
    // stock if that can be read.
    e.stock = quantite;
    e.prixModifiable = p.texte("modifier_vente") == QLatin1String("oui");
    e.sansStockPermis = p.texte("vendre_sans_stock") == QLatin1String("oui") || p.texte("vente_stock_insuffisant") == QLatin1String("oui");
    if (!enLigne()) {
        try {
            bool entier = false;
            // The identifier is bound as a number only when its whole text reads as one: "42" is
            // bound as 42, "A42" as text.
            const qint64 n = idProduit.toLongLong(&entier);
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT qte, pv, prix_gros, qte_par_gros FROM produits WHERE id = ? LIMIT 1"),
                                            {entier ? QVariant(n) : QVariant(idProduit)});
            if (!l.isEmpty()) {
                const QVariantMap& produit = l.first();
                e.stock = CaisseService::nnum(produit.value("qte"));
                // A cart line keeps no wholesale price of its own: the product's lets the pack be chosen.
                const bool ligneSansGros = ligne.value("prix_gros").isNull() || CaisseService::nnum(ligne.value("prix_gros")) <= 0;
                if (ligneSansGros && CaisseService::nnum(produit.value("prix_gros")) > 0) e.prixGros = CaisseService::nnum(produit.value("prix_gros"));
                // The pack size on the line has priority; the product's is used when the line
                // gives none, or one that is not positive.
                if (e.parGros <= 0) e.parGros = CaisseService::nnum(produit.value("qte_par_gros"));
            }
        } catch (const std::exception& err) {
            // A product that cannot be read does not stop the edit: the dialog opens with the
            // values taken from the line.
            journal(QStringLiteral("[CAISSE] stock de la ligne illisible: ") + QString::fromUtf8(err.what()));
        }
    }
    const double stock = e.stock;
    // The dialog answers in the order quantity, discount, price, pack, while _saveModifiedProduct
    // expects the pack before the quantity. The stock and the previous quantity are those known
    // when the dialog was prepared, not when it is saved.
    e.enregistrer = [moi, idProduit, stock, quantite](double q, double r, double pu, bool gros) {
        if (moi) moi->_saveModifiedProduct(idProduit, gros, q, r, pu, stock, quantite);
    };
    auto* d = new ModifyProductDialog(e, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the rest happens through the callback; the dialog deletes itself
    // when it is closed.
    d->open();
}

QCoro::Task<> CaisseScreen::_saveModifiedProduct(QString idProduit, bool gros, double k, double remise, double prix, double stock,
                                                 double qtePrecedente)
{
    if (_enregistrementEnCours) co_return;
    QPointer<CaisseScreen> moi(this);
    // Held through the write and the reload: scans made meanwhile are queued and validation is put
    // off, so a sale is not confirmed on totals about to change.
    _enregistrementEnCours = true;
    if (enLigne()) {
        auto nombre = [](double v) { return CaisseService::reelTexte(v); };
        const ReponseApi r = co_await appeler(
            QStringLiteral("modifier_vente"),
            champsDe("idm", prefs().texte("idm"), "id_suc", prefs().texte("idsuc"), "facture", prefs().texte("id"), "id_produit", idProduit,
                     "nouvelle_qte", nombre(k), "remise", nombre(remise), "pv", nombre(prix), "qte_precedente", nombre(qtePrecedente),
                     "stock_qte", nombre(stock), "apply_gros", gros ? "1" : "0", "date_operation",
                     Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")), "iu", newIu(prefs().texte("id"))),
            10);
        if (!moi) co_return;
        // The cart is read again only if the server accepted the change; otherwise the line shown
        // keeps its former values.
        if (r.ok && r.statutHttp == 200 && r.succes()) co_await _loadVentes();
    } else {
        try {
            // These seven names are the ones read by the "caisse.modification" applier at the top;
            // a name missing on one side would be taken there as 0, false or empty text.
            co_await EcrituresVentes::ecrire(QStringLiteral("caisse.modification"),
                                             {{"idProduit", idProduit}, {"gros", gros}, {"k", k}, {"remise", remise}, {"prix", prix}, {"stock", stock},
                                              {"qtePrecedente", qtePrecedente}});
            if (!moi) co_return;
            co_await _loadVentes();
        } catch (const RefusCaisse& r) {
            if (moi) message(r.message());
        } catch (const std::exception& e) {
            if (moi) message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La ligne n'a pas été enregistrée.")));
        }
    }
    if (!moi) co_return;
    _calculerRendu();
    focusRecherche();
    // Common end of both routes, success or refusal: without it the till would go on queueing
    // scans and putting off the sale.
    _enregistrementEnCours = false;
    scanSuivant();
}

// ---- Customers --------------------------------------------------------------------------------

QCoro::Task<> CaisseScreen::searchClients(QString texte)
{
    QPointer<CaisseScreen> moi(this);
    // Runs at each change of the customer field, so several searches can be under way at once; the
    // comparison with the field further down sorts out their answers.
    QList<QVariantMap> trouves;
    try {
        if (enLigne()) {
            const ReponseApi r = co_await appeler(QStringLiteral("search_clients"), champsDe("query", texte, "idm", prefs().texte("idm")), 10);
            if (!moi || !(r.ok && r.statutHttp == 200 && r.succes())) co_return;
            for (const auto& c : r.json.value("clients").toArray()) trouves << c.toObject().toVariantMap();
        } else {
            const QString motif = QLatin1Char('%') + texte + QLatin1Char('%');
            // The text may stand anywhere in the name or the phone number: "45" finds "0812345".
            // Both marks take the same pattern, and the search stays within the current idm.
            trouves = bdd().rawQuery(QStringLiteral("SELECT * FROM clients WHERE (client LIKE ? OR tel LIKE ?) AND idm = ? AND status = '0'"),
                                     {motif, motif, prefs().texte("idm")});
        }
    } catch (const std::exception&) {
        co_return;
    }
    // An answer counts only if the field still holds the text it was asked for. After "Jea" then
    // "Jean", a late answer for "Jea" is dropped instead of replacing the newer list.
    if (!moi || _clientController->text() != texte) co_return;
    _clientsTrouves = trouves;
    _listeClients->clear();
    for (const auto& c : trouves) {
        auto* it = new QListWidgetItem(texteOuVide(c.value("client")) + QStringLiteral(" — ") + texteOuVide(c.value("tel")));
        _listeClients->addItem(it);
    }
    _listeClients->setVisible(!trouves.isEmpty());
}

void CaisseScreen::selectClient(int rang)
{
    // The list may have been refilled or emptied, so the row is checked against the customers now
    // held.
    if (rang < 0 || rang >= _clientsTrouves.size()) return;
    const QVariantMap c = _clientsTrouves[rang];
    // Raised only around the two setText calls, whose signals are delivered immediately; lowered
    // straight after, so that the next letter typed searches again.
    _selectionClient = true;
    _clientController->setText(texteOuVide(c.value("client")));
    _telephoneController->setText(texteOuVide(c.value("tel")));
    _selectionClient = false;
    _clientsTrouves.clear();
    _listeClients->clear();
    _listeClients->setVisible(false);
    // Not awaited: the sale can be prepared while the balance is fetched. The result lands in
    // _soldePoints, which _handleSave adds to the points of this sale.
    if (_fideliteActive) calculerSoldeClient(_clientController->text());
}

QCoro::Task<> CaisseScreen::calculerSoldeClient(QString client)
{
    QPointer<CaisseScreen> moi(this);
    // Only the balance of the picked customer is kept; the members change together once the answer
    // is in.
    const SoldeFidelite s = co_await FideliteService::instance().calculerSoldeClient(client, true);
    if (!moi) co_return;
    _soldePoints = s.points;
    _valeurPoints = s.valeur;
}

QCoro::Task<double> CaisseScreen::calculerSommePointsVentesOptimise()
{
    QPointer<CaisseScreen> moi(this);
    // The cart is described with the total and discount now on screen, the discount going through
    // the same typed values as the validation.
    PanierFidelite p;
    p.caisse = true;
    p.facture = prefs().texte("id");
    p.taux = _tauxUsd;
    p.totalConverti = _totalTTC;
    p.remise = CaisseService::remiseSaisie(venteSaisie(QString(), QString()));
    const double points = co_await FideliteService::instance().calculerSommePointsVentesOptimise(p);
    // Stored for _handleSave, which reads the member; the returned value remains available to a
    // caller even if the screen has gone.
    if (moi) _pointsVente = points;
    co_return points;
}

// ---- Keyboard ---------------------------------------------------------------------------------

bool CaisseScreen::eventFilter(QObject* o, QEvent* e)
{
    // Stacked, the payment panel follows its content's height as totals and rows come and go.
    if (e->type() == QEvent::LayoutRequest && _panneau && o == _panneau->widget()) ajusterPanneau();
    // The table's own width changes, for instance when a vertical scroll bar appears, without the
    // screen being resized, so resizeEvent alone would miss it.
    if (e->type() == QEvent::Resize && _table && o == _table->viewport()) ajusterColonnes();
    // A key travels from the focused widget up to its parents: each press is handled once, on
    // its first widget of this screen's window.
    if (e->type() != QEvent::KeyPress || _confirmation || !isVisible()) return EcranModule::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    // The filter sees the whole application: keys of a dialog or of another window go through
    // without setting off a shortcut of the till.
    if (!w || w->window() != window()) return EcranModule::eventFilter(o, e);
    const int touche = static_cast<QKeyEvent*>(e)->key();
    // Recognizes a press on its way up: same event, same key, and a receiver that contains the
    // previous one. The stored event pointer is only compared, never read, as the event may be
    // gone.
    if (e == _dernierePression && touche == _derniereTouche && _dernierRecepteur && w->isAncestorOf(_dernierRecepteur))
        return EcranModule::eventFilter(o, e);
    _dernierePression = e;
    _derniereTouche = touche;
    _dernierRecepteur = w;
    auto* k = static_cast<QKeyEvent*>(e);
    const auto mods = k->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    // Meta is accepted beside Control because Qt exchanges the two on macOS, where the physical
    // Ctrl key is reported as Meta.
    const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
    if (shift && k->key() == Qt::Key_Space) {
        // The press is not consumed, so a focused field may still receive its space; the clearing
        // put off to the event loop comes after it and removes it.
        QTimer::singleShot(0, this, [this] {
            _searchController->clear();
            _searchController->setFocus();
        });
    } else if (ctrl && k->key() == Qt::Key_Space) {
        // Consumed, so that the space does not reach the field that had the focus.
        _montantRecuController->setFocus();
        return true;
    } else if (ctrl && k->key() == Qt::Key_Z) {
        // Only moves the focus: unlike Shift+Space, it keeps the text already in the search field.
        QTimer::singleShot(0, this, [this] { _searchController->setFocus(); });
    } else if (shift && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        // Consumed after the call, so the Enter does not go on to the focused widget as an
        // ordinary key.
        validerDepuisBouton();
        return true;
    }
    return EcranModule::eventFilter(o, e);
}

// ---- Validation -------------------------------------------------------------------------------

void CaisseScreen::validerDepuisBouton()
{
    // Shift+Enter comes here without going through the button, so disabling the button is not
    // enough to prevent a second validation.
    if (_isSaving) return;
    // A line still waiting to be written is not in the total shown: the sale waits for it.
    if (_enregistrementEnCours || !_file.isEmpty()) {
        message(QStringLiteral("Un article attend d'être enregistré : validez la vente une fois qu'il est au panier."));
        return;
    }
    // An empty field is refused although the change display counts it as 0: a sale with nothing
    // received has to be entered as an explicit 0.
    if (_montantRecuController->text().isEmpty()) {
        message(QStringLiteral("Veuillez renseigner le montant reçu!"));
        return;
    }
    // An amount that does not read is refused before the sale is confirmed; the fields keep it.
    if (const QString refus = CaisseService::montantsSaisis(venteSaisie(QString(), QString())).refus; !refus.isEmpty()) {
        message(refus);
        return;
    }
    _showConfirmationDialog();
}

VenteCaisse CaisseScreen::venteSaisie(const QString& client, const QString& telephone) const
{
    // A snapshot of the fields, shared by the check of the amounts, the count of points and the
    // recording, so that the three read the same values. Amounts stay as typed and CaisseService
    // interprets them; the loyalty fields are filled in by _handleSave.
    VenteCaisse v;
    v.client = client;
    v.telephone = telephone;
    v.modePaiement = _modePaiement;
    v.montantRecu = _montantRecuController->text();
    v.montantRecuFc = _montantRecuFcController->text();
    v.remise = _remiseVenteController->text();
    v.payeEnUsd = _payeEnUsd;
    v.tauxUsd = _tauxUsd;
    v.convertirEnFc = _convertirEnFc == QLatin1String("oui");
    v.totalTtc = _totalTTC;
    v.devise = _devise;
    return v;
}

void CaisseScreen::_showConfirmationDialog()
{
    // One confirmation at a time; the pointer is cleared when the dialog finishes.
    if (_confirmation) return;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("confirmationVente"));
    d->setWindowTitle(QStringLiteral("Confirmation"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Voulez-vous vraiment valider cette vente ?"), d));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* non = new QPushButton(QStringLiteral("Non"), d);
    non->setObjectName(QStringLiteral("non"));
    auto* oui = new QPushButton(QStringLiteral("Oui"), d);
    oui->setObjectName(QStringLiteral("oui"));
    // Neither button takes the focus or becomes the default, so that Enter and space reach the
    // dialog's filter instead of pressing whichever button happens to be active.
    for (QPushButton* b : {non, oui}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        boutons->addWidget(b);
    }
    l->addLayout(boutons);
    // The dialog itself takes the keys: Enter says yes, the space bar says no.
    d->setFocusPolicy(Qt::StrongFocus);
    // A child of the dialog, so it lives exactly as long as the two buttons it clicks. It answers
    // by clicking them, which gives the keyboard and the mouse the same path.
    struct Touches : QObject {
        QDialog* d;
        QPushButton *oui, *non;
        Touches(QDialog* d, QPushButton* o, QPushButton* n) : QObject(d), d(d), oui(o), non(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress) return false;
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) oui->click();
            else if (k == Qt::Key_Space) non->click();
            else return false;
            // Consumed, so the dialog does not handle the same key again; other keys go on, and
            // Escape still closes it as in any QDialog.
            return true;
        }
    };
    d->installEventFilter(new Touches(d, oui, non));
    QPointer<CaisseScreen> moi(this);
    connect(non, &QPushButton::clicked, d, [d] { d->reject(); });
    connect(oui, &QPushButton::clicked, d, [d, moi] {
        // Closed first: finished is emitted during accept(), so _confirmation is already cleared
        // when the recording starts and may show its messages.
        d->accept();
        if (moi) moi->_handleSave(moi->_clientController->text(), moi->_telephoneController->text());
    });
    // finished covers yes, no and Escape alike. The focus returns to the search field a turn of
    // the event loop later, once the dialog has finished closing.
    connect(d, &QDialog::finished, this, [moi] {
        if (!moi) return;
        moi->_confirmation = nullptr;
        QTimer::singleShot(0, moi, [moi] { if (moi) moi->focusRecherche(); });
    });
    // Set before the dialog opens, because eventFilter and focusRecherche rely on it to leave the
    // keys to the dialog.
    _confirmation = d;
    d->open();
    d->setFocus();
}

QCoro::Task<> CaisseScreen::_handleSave(QString client, QString telephone)
{
    if (_isSaving) co_return;
    // The amounts are checked here as well, before anything is locked, so a refusal leaves the
    // button active and the fields as they were.
    if (const QString refus = CaisseService::montantsSaisis(venteSaisie(client, telephone)).refus; !refus.isEmpty()) {
        message(refus);
        co_return;
    }
    QPointer<CaisseScreen> moi(this);
    // Raised before the first wait; together with the disabled button, it keeps this sale from
    // being started twice.
    _isSaving = true;
    _valider->setEnabled(false);
    _valider->setText(QStringLiteral("…"));
    // The points are counted on the cart before the sale closes it.
    if (_fideliteActive) {
        co_await calculerSommePointsVentesOptimise();
        if (!moi) co_return;
    }
    // Taken after the points were counted, so that the recorded sale holds the fields and the
    // total as they stand at this moment.
    VenteCaisse v = venteSaisie(client, telephone);
    // Locally the points are recorded in the sale's own transaction.
    const bool points = _fideliteActive && !client.trimmed().isEmpty();
    // The flag is for the local route alone; online the points are sent separately after the sale,
    // and setting it there too would ask for them twice.
    v.gagnerPoints = points && !enLigne();
    v.points = _pointsVente;
    // The balance after the sale is worked out here: a customer with 12 points who earns 3 is
    // recorded with 15.
    v.soldeApresPoints = _soldePoints + _pointsVente;
    bool enregistree = false;
    QString facture, cleFidelite;
    if (!enLigne()) {
        try {
            // While a long write holds the database the sale waits for its end and is recorded
            // once (the button stays off meanwhile).
            const QJsonValue r = co_await EcrituresVentes::ecrire(QStringLiteral("caisse.validation"), venteEnDonnees(v));
            // The number comes from the applier "caisse.validation", once the write has really
            // been made.
            facture = r.toString();
            enregistree = true;
        } catch (const RefusCaisse& r) {
            if (moi) message(r.message());
        } catch (const std::exception& e) {
            if (moi) message(QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("La vente n'a pas été enregistrée.")));
        }
    } else {
        auto& p = prefs();
        // The server receives the number c.facture for the sale, with the open cart's own number
        // apart as "panier". The keys are forgotten further down only after a success, so a failed
        // send does not discard them.
        const ClesVente c = CaisseService::clesPour(_ventes);
        // The amount received is sent as computed, in the total's currency.
        const ReponseApi r = co_await appeler(
            QStringLiteral("valider_vente"),
            champsDe("idm", p.texte("idm"), "id_suc", p.texte("idsuc"), "facture", c.facture, "panier", p.texte("id"), "client", client,
                     "tel_client", telephone, "mode_paiement", _modePaiement, "montant_recu",
                     CaisseService::reelTexte(CaisseService::montantRecu(v)), "remise", CaisseService::reelTexte(CaisseService::remiseSaisie(v)),
                     "devise", _devise, "secteur", p.texte("secteur"), "nom", p.texte("nom"), "email", p.texte("email"), "iu", c.base,
                     "total", CaisseService::reelTexte(_totalTTC)),
            20);
        if (!moi) co_return;
        if (r.ok && r.statutHttp == 200 && r.succes()) {
            // Preferences are written and the keys forgotten only after the server's agreement, so
            // a refusal or a lost connection leaves both as they were.
            CaisseService::ecrirePreferencesVente(c.facture, v);
            CaisseService::oublierCles();
            facture = c.facture;
            cleFidelite = c.fidelite;
            enregistree = true;
        } else if (r.ok && r.statutHttp == 200 && r.jsonValide) {
            message(r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message());
        } else if (r.ok && !r.jsonValide && r.statutHttp == 200) {
            message(QStringLiteral("Erreur réseau : ") + r.erreurJson);
        } else if (r.ok) {
            journal(QStringLiteral("[CAISSE] valider_vente HTTP %1").arg(r.statutHttp));
        } else {
            message(QStringLiteral("Erreur réseau : ") + r.erreur);
        }
    }
    if (!moi) co_return;
    // The button is given back after a failure as after a success. When the sale was not recorded
    // the method stops just below, with the fields still filled for another try.
    _isSaving = false;
    _valider->setEnabled(true);
    _valider->setText(QStringLiteral("Valider la Vente"));
    if (!enregistree) co_return;
    journal(QStringLiteral("[CAISSE] vente validée facture=") + facture);
    // Locally the points were part of the sale itself. Online they need the invoice number, so
    // they are sent once the sale is accepted, with the key obtained for them alongside the
    // sale's.
    if (points && enLigne()) {
        // The points are those counted before the sale; the balance is the picked customer's.
        co_await FideliteService::instance().insertionfidelite(client, Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")), facture,
                                                              cleFidelite, prefs().texte("nom"), telephone, _pointsVente, true,
                                                              _soldePoints + _pointsVente);
        if (!moi) co_return;
    }
    jouerSon(this, QStringLiteral("audio/livechat.mp3"));
    // The print screen is opened only if the till is still the screen displayed; if the user has
    // moved on during the wait, the sale stays recorded and nothing is put over the other screen.
    if (affiche())
        if (Navigateur* n = navigateurDe(this)) n->push(new ImprimerScreen);
}
}
