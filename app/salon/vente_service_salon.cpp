/*
 * Shows a branch's salon services, lets the user search them and sells one through a bottom sheet.
 * Loading fills a full list and a displayed list; searching rebuilds the displayed one from the
 * full one, and the table mirrors the displayed one row for row, which is how a selected row finds
 * its service. The sheet computes its total and the saved figures through the same function, so
 * both follow one rule. Saving writes the sale, and the client when needed, in one transaction,
 * then hands the inserted row to the receipt screen. Loading must run before a sale, since it also
 * supplies the hairdressers.
 */
#include "salon/vente_service_salon.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/vue_liste.h"
#include "historique/sales_report_service.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "salon/impression_vente_salon.h"
#include "salon/ui_salon.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// These labels are also the stored values: the sheet passes the chosen text unchanged into
// mode_paiement, so rewording one changes what later sales record. The first entry is the one
// preselected when the sheet opens.
const QStringList modesPaiementSalon{QStringLiteral("Cash"), QStringLiteral("Carte"), QStringLiteral("Mobile Money"), QStringLiteral("Virement")};

// A service with a missing or empty devise counts as USD. The list, the sheet, the reading of the
// discount and the sale row all go through here, so they agree on the currency.
QString deviseService(const QVariantMap& s)
{
    const QString d = s.value(QStringLiteral("devise")).toString();
    return d.isEmpty() ? QStringLiteral("USD") : d;
}

// A number as the sheet writes it: two decimals after a point.
QString deuxDecimales(double v) { return QString::number(v, 'f', 2); }
}

// Works only from its arguments, so the sheet can call it at each edit and again on saving. A
// price of 15 with quantity "2" and discount "5" gives 15 × 2 − 5 = 25. The result is always
// usable for display; only erreur tells whether it may be written.
ChiffresVenteSalon ChiffresVenteSalon::depuis(const QVariantMap& service, const QString& quantite, const QString& remise)
{
    ChiffresVenteSalon c;
    c.prix = nombres::lireNombreStrict(service.value(QStringLiteral("prix")));
    // An empty quantity is one service; a discount left empty is none. A text that is no such
    // number leaves the figure at that and says why, so that the sale is not written.
    if (!quantite.trimmed().isEmpty()) {
        // The field's filter already trims typed text, but the value is checked again here because
        // this function accepts any string, whatever its source.
        const nombres::Saisie q = nombres::lireSaisie(quantite, {.decimales = 2});
        if (q) c.quantite = q.valeur;
        else c.erreur = QStringLiteral("Quantité : ") + q.erreur;
    }
    // The discount is read even when the quantity failed, so the displayed total still takes it
    // into account. The currency is passed along because the amount is read as money in that
    // currency.
    const nombres::Saisie r = nombres::lireSaisieMontant(remise, deviseService(service), {.videVautZero = true});
    // Only one reason is kept and the quantity's comes first: if both fields are unreadable, the
    // message speaks of the quantity.
    if (r) c.remise = r.valeur;
    else if (c.erreur.isEmpty()) c.erreur = QStringLiteral("Remise : ") + r.erreur;
    // A discount larger than the price gives a free sale rather than a negative one: 15 × 1 − 40
    // is −25 and becomes 0. The remise field keeps the 40 as entered.
    c.total = std::max(0.0, c.prix * c.quantite - c.remise);
    return c;
}

// Keeps the longest valid start of the text and drops the rest: "12.345" becomes "12.34", "1,5"
// becomes "1", and "abc" or ".5" becomes empty because a digit must come first. A trailing point
// as in "3." is kept, otherwise nobody could type the decimals after it.
QString VenteServiceSalonScreen::filtrerQuantite(const QString& texte)
{
    static const QRegularExpression motif(QStringLiteral("^\\d+\\.?\\d{0,2}"));
    const auto m = motif.match(texte);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Builds the widgets and connections only; the data arrives later through _loadData(), so the
// lists are still empty when this returns.
VenteServiceSalonScreen::VenteServiceSalonScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("VenteServiceSalonScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    // barreSalon hands the menu button back through this pointer, and its menu is used just below,
    // so the bar has to be built before the entries are added.
    QToolButton* menuBouton = nullptr;
    auto* barre = barreSalon(this, QStringLiteral("Prestations"), prefs().texte(QStringLiteral("entreprise"), QStringLiteral("Mon Entreprise")),
                             QStringLiteral("sousTitreEntreprise"), [this] { allerAccueil(this); }, &menuBouton);
    QMenu* menu = menuBouton->menu();
    // The visible text also serves as the action's object name, so changing a label changes the
    // name by which the action can be found.
    const auto entree = [this, menu](const QString& texte, std::function<void()> f) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(texte);
        connect(a, &QAction::triggered, this, f);
    };
    // The navigator is looked up when the entry is triggered, not while the screen is being built.
    // Without one at that moment, the entry does nothing.
    const auto pousser = [this](const QString& nom, const QVariantMap& args) {
        if (auto* n = navigateurDe(this)) n->push(creerEcran(nom, args));
    };
    // Import and export open the same screen and differ only by the tab passed: 1 for import, 0
    // for export.
    entree(QStringLiteral("Importer les recettes"), [pousser] { pousser(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}); });
    entree(QStringLiteral("Exporter les recettes"), [pousser] { pousser(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}); });
    entree(QStringLiteral("Historique des Ventes - Recettes"), [pousser] { pousser(QStringLiteral("HistoriqueVentes"), {}); });
    entree(QStringLiteral("Rapport des Recettes"), [this] { SalesReportService::generateSalesReport(this); });
    entree(QStringLiteral("Factures"), [pousser] { pousser(QStringLiteral("HistoriqueFactureScreen"), {}); });
    racine->addWidget(barre);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 12, 16, 12);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un service..."));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    corps->addWidget(_recherche);
    // The order in which pages are added fixes their index: 0 is the progress bar, 1 the empty
    // text, 2 the list. montrer() and the end of this constructor select by these numbers, so a
    // new page belongs at the end.
    _pages = new QStackedWidget(this);
    auto* progres = new QProgressBar(_pages);
    // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage, as the
    // loading time is unknown.
    progres->setRange(0, 0);
    progres->setTextVisible(false);
    progres->setAccessibleName(QStringLiteral("Chargement"));
    _pages->addWidget(progres);
    auto* aucun = new QLabel(QStringLiteral("Aucun service disponible"), _pages);
    aucun->setObjectName(QStringLiteral("texteAucun"));
    aucun->setAlignment(Qt::AlignCenter);
    _pages->addWidget(aucun);
    _modele = new QStandardItemModel(0, 2, this);
    _modele->setHorizontalHeaderLabels({QStringLiteral("Service"), QStringLiteral("Catégorie • Prix")});
    _vue = vueListe(_modele, QStringLiteral("listeServices"), QStringLiteral("Services"), _pages);
    _vue->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _pages->addWidget(_vue);
    corps->addWidget(_pages, 1);
    auto* vendre = bouton(QStringLiteral("Vendre ce service"), this, QStringLiteral("boutonVendre"));
    corps->addWidget(vendre);
    racine->addLayout(corps, 1);
    // The row number indexes _affiches directly, which holds only while the model keeps the order
    // montrer() gave it. Sorting the view or the model would open the wrong service. The bound
    // check covers a row the list no longer has.
    connect(_vue, &QTableView::activated, this, [this](const QModelIndex& i) {
        if (i.row() < _affiches.size()) _openBottomSheet(_affiches.at(i.row()));
    });
    // The button opens the same sheet from the selected row, and does nothing when no row is
    // selected.
    connect(vendre, &QPushButton::clicked, this, [this] {
        const auto s = _vue->selectionModel()->selectedRows();
        if (!s.isEmpty() && s.first().row() < _affiches.size()) _openBottomSheet(_affiches.at(s.first().row()));
    });
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterServices(); });
    _pages->setCurrentIndex(0);
    // A zero delay starts the loading from the event loop, after the constructor has returned.
    // With this as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _loadData(); });
}

// Rebuilds the table from _affiches, one row per service in the same order. Call it after every
// change to _affiches, or the row numbers used to open a sheet no longer match.
void VenteServiceSalonScreen::montrer()
{
    // Removing the rows keeps the column headers set in the constructor; clearing the whole model
    // would lose them.
    _modele->removeRows(0, _modele->rowCount());
    for (const QVariantMap& s : std::as_const(_affiches))
        _modele->appendRow({new QStandardItem(s.value(QStringLiteral("nom_service")).toString()),
                            new QStandardItem(s.value(QStringLiteral("categorie")).toString() + QStringLiteral(" • ") +
                                              nombres::reelCourt(nombres::lireNombreStrict(s.value(QStringLiteral("prix")))) + QLatin1Char(' ') + deviseService(s))});
    // A search without a match leads to the same empty page as a branch without services.
    _pages->setCurrentIndex(_affiches.isEmpty() ? 1 : 2);
}

// Waits for the database, then reads services and hairdressers for the current merchant and
// branch. Only the opening of the database suspends; the two reads that follow run in one go.
QCoro::Task<> VenteServiceSalonScreen::_loadData()
{
    // The screen may be closed while the coroutine is suspended, so no member is touched after the
    // wait until this guarded pointer has been checked.
    QPointer<VenteServiceSalonScreen> moi(this);
    co_await _db.init();
    if (!moi) co_return;
    const auto& p = prefs();
    // Both queries take the same three values in the same order: merchant, branch, then status
    // "0", kept as text.
    const QVariantList args{p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), QStringLiteral("0")};
    try {
        _tous = _db.rawQuery(QStringLiteral("SELECT * FROM services_salon WHERE idm = ? AND id_suc = ? AND status = ?"), args);
        // If this second read fails, the services just read stay in _tous and are still shown,
        // while _coiffeurs keeps its former content.
        _coiffeurs = _db.rawQuery(QStringLiteral("SELECT * FROM coiffeurs WHERE idm = ? AND id_suc = ? AND status = ?"), args);
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les services n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    // Reached after a failed read too, so the progress bar always gives way to a page. _charge
    // therefore says that the reads were attempted, not that they succeeded.
    _affiches = _tous;
    _charge = true;
    montrer();
}

// Filters from _tous rather than from the current display, so deleting a letter brings rows back.
// Case is ignored and either the name or the category may match: "cou" finds "Coupe". An empty
// search is contained in every text and restores the full list.
void VenteServiceSalonScreen::_filterServices()
{
    const QString q = _recherche->text().toLower();
    _affiches.clear();
    for (const QVariantMap& s : std::as_const(_tous))
        if (s.value(QStringLiteral("nom_service")).toString().toLower().contains(q) || s.value(QStringLiteral("categorie")).toString().toLower().contains(q))
            _affiches.append(s);
    montrer();
}

// Returns at most ten pairs of name and phone whose name contains the text, within the current
// merchant and branch. It reads the database directly at each edit of the client field, which is
// why the limit matters.
QList<QPair<QString, QString>> VenteServiceSalonScreen::_searchClients(const QString& texte)
{
    QList<QPair<QString, QString>> l;
    // Without this exit the pattern would be "%%", which matches every name, and an empty field
    // would suggest clients.
    if (texte.isEmpty()) return l;
    const auto& p = prefs();
    for (const QVariantMap& c : _db.rawQuery(QStringLiteral("SELECT client, tel FROM clients WHERE client LIKE ? AND idm = ? AND id_suc = ? AND status = ? LIMIT 10"),
                                             {QLatin1Char('%') + texte + QLatin1Char('%'), p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")),
                                              QStringLiteral("0")}))
        l.append({c.value(QStringLiteral("client")).toString(), c.value(QStringLiteral("tel")).toString()});
    return l;
}

// Refuses unreadable figures, builds the sale row, writes it in one transaction and only then
// tells the synchronisation. It displays its own errors, so a caller only has to stop on nullopt.
std::optional<QVariantMap> VenteServiceSalonScreen::_enregistrerVenteService(const QString& client, const QString& iuCoiffeur, const QString& nomCoiffeur,
                                                                             const QString& mode, const QVariantMap& service,
                                                                             const ChiffresVenteSalon& chiffres, const QString& telephone)
{
    // The sheet still shows a total when a field is unreadable, computed with the default. This
    // check is what keeps that default from being saved as if the user had entered it.
    if (!chiffres.erreur.isEmpty()) {
        BarreMessage::afficher(this, chiffres.erreur, BarreMessage::rouge());
        return std::nullopt;
    }
    const auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idSuc = p.texte(QStringLiteral("idsuc"));
    // The clock is read once so that the receipt number, the client key, the day, the month and
    // the year all describe the same instant, even around midnight.
    const QDateTime maintenant = Horloge::maintenant();
    const QString horodatage = maintenant.toString(QStringLiteral("yyyyMMddHHmmss"));
    // The clock's digits alone repeat within one second; the random part keeps keys apart.
    const QString facture = QStringLiteral("F") + horodatage + rand4();
    // The receipt number is also the row's own key, iu. tot_pv already has the discount taken off,
    // so remise is there for information and must not be subtracted again: 15 × 2 − 5 is stored as
    // 25. pa repeats pv and tot_pa repeats tot_pv. The hairdresser goes into serveur by name and
    // into tableid by key.
    const QVariantMap vente{{QStringLiteral("id_produit"), service.value(QStringLiteral("iu"))},
                            {QStringLiteral("produit"), service.value(QStringLiteral("nom_service"))},
                            {QStringLiteral("id_categorie"), service.value(QStringLiteral("categorie"))},
                            {QStringLiteral("pa"), chiffres.prix},
                            {QStringLiteral("pv"), chiffres.prix},
                            {QStringLiteral("qte"), chiffres.quantite},
                            {QStringLiteral("facture"), facture},
                            {QStringLiteral("remise"), chiffres.remise},
                            {QStringLiteral("tva"), 0},
                            {QStringLiteral("tot_pv"), chiffres.total},
                            {QStringLiteral("tot_pa"), chiffres.total},
                            {QStringLiteral("client"), client},
                            {QStringLiteral("tel_client"), telephone},
                            {QStringLiteral("serveur"), nomCoiffeur},
                            {QStringLiteral("tableid"), iuCoiffeur},
                            {QStringLiteral("mode_paiement"), mode},
                            {QStringLiteral("devise"), deviseService(service)},
                            {QStringLiteral("date_operation"), maintenant.toString(QStringLiteral("yyyy-MM-dd"))},
                            {QStringLiteral("mois"), maintenant.toString(QStringLiteral("MM"))},
                            {QStringLiteral("annee"), maintenant.toString(QStringLiteral("yyyy"))},
                            {QStringLiteral("user"), p.texte(QStringLiteral("nom"))},
                            {QStringLiteral("id_user"), p.texte(QStringLiteral("email"))},
                            {QStringLiteral("idm"), idm},
                            {QStringLiteral("id_suc"), idSuc},
                            {QStringLiteral("iu"), facture},
                            {QStringLiteral("status"), QStringLiteral("0")},
                            {QStringLiteral("barcode"), service.value(QStringLiteral("iu"))},
                            {QStringLiteral("nature"), QStringLiteral("Service")},
                            {QStringLiteral("unite_vente"), QStringLiteral("detail")},
                            {QStringLiteral("operation"), QStringLiteral("Sortie")}};
    // Declared outside the transaction because the lambda sets it and the notification after the
    // commit reads it.
    bool clientCree = false;
    try {
        _db.transaction([&](Transaction& t) {
            // A client is known only if both name and phone match: the same name with another
            // phone adds a second client. With no name, no client is created, but the sale is
            // still written with whatever phone was typed.
            if (!client.isEmpty()
                // Found through the index by merchant and name: the branch and the status are
                // only checked (`+`), else the index by merchant, status and branch ties with it
                // and the read walks the whole branch's clients.
                && t.rawQuery(QStringLiteral("SELECT 1 FROM clients WHERE client = ? AND tel = ? AND idm = ? AND +id_suc = ? AND +status = ? LIMIT 1"),
                              {client, telephone, idm, idSuc, QStringLiteral("0")})
                       .isEmpty()) {
                t.insert(QStringLiteral("clients"), {{QStringLiteral("client"), client},
                                                     {QStringLiteral("tel"), telephone},
                                                     {QStringLiteral("idm"), idm},
                                                     {QStringLiteral("id_suc"), idSuc},
                                                     {QStringLiteral("iu"), QStringLiteral("C") + idm + horodatage + rand4()},
                                                     {QStringLiteral("status"), QStringLiteral("0")}},
                         Conflit::Remplacer);
                clientCree = true;
            }
            t.insert(QStringLiteral("ventes"), vente, Conflit::Remplacer);
        });
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La vente n'a pas été enregistrée.")), BarreMessage::rouge());
        return std::nullopt;
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        return std::nullopt;
    }
    // Told only once both rows are committed.
    if (clientCree) AutoSyncService::instance().notifyWrite(QStringLiteral("clients"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    // The receipt is printed from this map, so it shows exactly the values inserted without
    // reading the row again.
    return vente;
}

// Builds the form for one service and connects it. The closures copy the service, so a search or
// reload behind the sheet doesn't change what is being sold. The sheet f is the context of its
// connections, which end with it.
void VenteServiceSalonScreen::_openBottomSheet(const QVariantMap& service)
{
    auto* f = new FeuilleBas(this, 0.85, QStringLiteral("feuilleVente"));
    _feuille = f;
    auto* v = new QVBoxLayout(f->panneau());
    auto* nom = new QLabel(service.value(QStringLiteral("nom_service")).toString(), f->panneau());
    QFont fn = nom->font();
    fn.setBold(true);
    fn.setPointSizeF(fn.pointSizeF() * 1.5);
    nom->setFont(fn);
    v->addWidget(nom);
    auto* cat = new QLabel(QStringLiteral("Catégorie : ") + service.value(QStringLiteral("categorie")).toString(), f->panneau());
    cat->setStyleSheet(QStringLiteral("color:#757575;"));
    v->addWidget(cat);
    const QString devise = deviseService(service);
    auto* form = new QFormLayout;
    auto* prix = new QLabel(deuxDecimales(nombres::lireNombreStrict(service.value(QStringLiteral("prix")))) + QLatin1Char(' ') + devise, f->panneau());
    prix->setObjectName(QStringLiteral("valeurPrixUnitaire"));
    form->addRow(QStringLiteral("Prix unitaire"), prix);
    const auto champ = [f, form](const QString& libelle, const QString& nomObjet, const QString& valeur) {
        auto* e = new QLineEdit(valeur, f->panneau());
        e->setObjectName(nomObjet);
        e->setAccessibleName(libelle);
        form->addRow(libelle, e);
        return e;
    };
    // The quantity and the discount side by side, each under its own label.
    auto* cote = new QWidget(f->panneau());
    cote->setObjectName(QStringLiteral("quantiteEtRemise"));
    auto* hc = new QHBoxLayout(cote);
    hc->setContentsMargins(0, 0, 0, 0);
    // Fields placed outside the form layout don't get the label link that QFormLayout sets up by
    // itself, hence the explicit buddy.
    const auto champCote = [f, cote, hc](const QString& libelle, const QString& nomObjet, const QString& valeur) {
        auto* colonne = new QVBoxLayout;
        auto* l = new QLabel(libelle, cote);
        auto* e = new QLineEdit(valeur, f->panneau());
        e->setObjectName(nomObjet);
        e->setAccessibleName(libelle);
        l->setBuddy(e);
        colonne->addWidget(l);
        colonne->addWidget(e);
        hc->addLayout(colonne, 1);
        return e;
    };
    auto* quantite = champCote(QStringLiteral("Quantité"), QStringLiteral("champQuantite"), QStringLiteral("1"));
    auto* remise = champCote(QStringLiteral("Remise (montant)"), QStringLiteral("champRemise"), QStringLiteral("0"));
    form->addRow(cote);
    auto* client = champ(QStringLiteral("Nom du client"), QStringLiteral("champClient"), QString());
    client->setPlaceholderText(QStringLiteral("Saisissez ou sélectionnez un client"));
    auto* suggestions = new QListWidget(f->panneau());
    suggestions->setObjectName(QStringLiteral("listeSuggestions"));
    suggestions->setAccessibleName(QStringLiteral("Clients suggérés"));
    suggestions->setMaximumHeight(110);
    suggestions->hide();
    form->addRow(QString(), suggestions);
    auto* telephone = champ(QStringLiteral("Téléphone du client"), QStringLiteral("champTelephoneClient"), QString());
    auto* total = new QLabel(f->panneau());
    total->setObjectName(QStringLiteral("valeurTotal"));
    QFont ft = total->font();
    ft.setBold(true);
    ft.setPointSizeF(20);
    total->setFont(ft);
    total->setStyleSheet(QStringLiteral("color:#2e7d32;"));
    form->addRow(QStringLiteral("Total"), total);
    auto* coiffeur = new QComboBox(f->panneau());
    coiffeur->setObjectName(QStringLiteral("choixCoiffeur"));
    coiffeur->setAccessibleName(QStringLiteral("Coiffeur"));
    // Items are added in the order of _coiffeurs, because saving uses the selected index to find
    // the hairdresser's row. Sorting the box or adding a "none" entry at the top would credit the
    // sale to someone else.
    for (const QVariantMap& c : std::as_const(_coiffeurs)) coiffeur->addItem(c.value(QStringLiteral("nom")).toString(), c.value(QStringLiteral("id")).toString());
    form->addRow(QStringLiteral("Coiffeur"), coiffeur);
    auto* mode = new QComboBox(f->panneau());
    mode->setObjectName(QStringLiteral("choixModePaiement"));
    mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    mode->addItems(modesPaiementSalon);
    form->addRow(QStringLiteral("Mode de paiement"), mode);
    v->addLayout(form);
    v->addStretch();
    auto* rangee = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), f->panneau(), QStringLiteral("boutonAnnuler"));
    auto* enregistrer = bouton(QStringLiteral("Enregistrer"), f->panneau(), QStringLiteral("boutonEnregistrer"));
    rangee->addWidget(annuler);
    rangee->addWidget(enregistrer);
    v->addLayout(rangee);

    // Uses the same calculation as saving, so the displayed total is the one written when both
    // fields are readable.
    const auto recalculer = [service, quantite, remise, total, devise] {
        total->setText(deuxDecimales(ChiffresVenteSalon::depuis(service, quantite->text(), remise->text()).total) + QLatin1Char(' ') + devise);
    };
    // The starting values were set before any signal was connected, so the first total has to be
    // computed by hand.
    recalculer();
    // textEdited fires only for the user's typing, so putting the filtered text back with setText
    // doesn't call this slot again. The total is computed after the correction, from the text
    // kept.
    connect(quantite, &QLineEdit::textEdited, f, [quantite, recalculer](const QString& t) {
        const QString garde = filtrerQuantite(t);
        if (garde != t) quantite->setText(garde);
        recalculer();
    });
    connect(remise, &QLineEdit::textChanged, f, recalculer);
    connect(telephone, &QLineEdit::textChanged, f, recalculer);
    // Listening to edits only also means that picking a suggestion, which fills the field by code,
    // doesn't start a new search and reopen the list.
    connect(client, &QLineEdit::textEdited, f, [this, suggestions](const QString& t) {
        suggestions->clear();
        for (const auto& [n, tel] : _searchClients(t)) {
            // The item shows name and phone on two lines, while the separate values travel in the
            // user roles so that nothing has to be split back out of the text.
            auto* i = new QListWidgetItem(n + QLatin1Char('\n') + tel, suggestions);
            i->setData(Qt::UserRole, n);
            i->setData(Qt::UserRole + 1, tel);
        }
        suggestions->setVisible(suggestions->count() > 0);
    });
    // Filling in the phone along with the name matters for saving: the pair then matches the
    // existing client and no second one is created.
    connect(suggestions, &QListWidget::itemClicked, f, [client, telephone, suggestions](QListWidgetItem* i) {
        client->setText(i->data(Qt::UserRole).toString());
        telephone->setText(i->data(Qt::UserRole + 1).toString());
        suggestions->hide();
    });
    connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    QPointer<VenteServiceSalonScreen> moi(this);
    // Reads every field at the moment of the click and recomputes the figures, rather than taking
    // them from the total label.
    connect(enregistrer, &QPushButton::clicked, f, [=, this] {
        if (!moi) return;
        const int i = coiffeur->currentIndex();
        // With no hairdresser loaded the index is −1 and an empty map is used: the sale is written
        // with an empty name and key.
        const QVariantMap c = i >= 0 && i < _coiffeurs.size() ? _coiffeurs.at(i) : QVariantMap{};
        const ChiffresVenteSalon chiffres = ChiffresVenteSalon::depuis(service, quantite->text(), remise->text());
        const auto vente = _enregistrerVenteService(client->text().trimmed(), c.value(QStringLiteral("iu")).toString(), c.value(QStringLiteral("nom")).toString(),
                                                    mode->currentText(), service, chiffres, telephone->text().trimmed());
        // The refusal has already been displayed; leaving here keeps the sheet open with its
        // entries for another try.
        if (!vente) return;
        BarreMessage::afficher(this, QStringLiteral("Vente enregistrée avec succès"), BarreMessage::vert());
        // The sale is already written at this point. If the screen is no longer shown, only the
        // closing of the sheet and the receipt are skipped.
        if (!ecranToujoursAffiche(this)) return;
        f->fermer();
        if (auto* n = navigateurDe(this)) n->push(new ImpressionVenteSalon(*vente));
    });
    f->ouvrir();
}
}
