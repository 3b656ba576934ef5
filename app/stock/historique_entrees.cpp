/*
 * Shows the stock movements of a period and lets an administrator mark one as deleted. Rows come
 * from the web API when the internet_only preference is "oui", and from the local SQLite database
 * otherwise. A load fills _charges, the search text and currency narrow it to _affichees, and the
 * model hands those rows to the list view. Handlers change the state fields and then call
 * redessiner(), which brings the widgets into line with them. The slow steps are coroutines that
 * hold a QPointer to the widget, since it may be destroyed while they wait.
 */
#include "stock/historique_entrees.h"
#include "components/icone.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include "utilisateurs/succursale_picker.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <sqlite3.h>

namespace zolt {

namespace {
// ISO order (year, month, day) makes these texts sort and compare like the dates themselves, which
// the period query relies on.
QString jour(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A real written with a decimal point and at least one decimal (5 gives 5.0).
QString reelPoint(double x)
{
    // QString::number ignores the user's locale, so the decimal sign is a point even on a French
    // system. The shortest form drops useless zeros: 12.50 gives "12.5" and 5 gives "5", which
    // then needs the ".0" added below.
    QString t = QString::number(x, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.'))) t += QStringLiteral(".0");
    return t;
}


// The record window's lines: the label and the column, in the order shown.
const QList<QPair<QString, QString>> champsDetail = {
    {"ID", "id"}, {"Produit", "produit"}, {"ID Produit", "id_produit"}, {"Opération", "operation"}, {"Quantité", "qte"},
    {"Prix d'achat", "pa"}, {"Prix de vente", "pv"}, {"Code barre", "barcode"}, {"Date opération", "date_operation"},
    {"Utilisateur", "user"}, {"Destination", "destination"}, {"Statut", "status"}, {"ID Utilisateur", "id_user"},
    {"IDM", "idm"}, {"Numéro", "num"}, {"IU", "iu"}, {"ID Succursale", "id_suc"}, {"État", "etat"},
    {"Fournisseur", "fournisseur"}, {"Numéro Facture", "numero_facture"}, {"Date Expiration", "date_expiration"},
    {"Numéro Lot", "numero_lot"}, {"Type", "type_entree"}, {"Qte gros", "qte_gros"}, {"Qte détail", "qte_detail"},
    {"Nbre dans contenant", "qte_par_gros"}, {"Utilisateur Suppression", "delete_user"},
    {"Heure Suppression", "delete_time"}};
}

namespace {
// The columns the history keeps, in the order its statement reads them.
enum ColonneHistorique { cId, cBarcode, cQte, cPa, cPv, cProduit, cOperation, cDate, cDevise, cPdevise, cSuccursale,
                         // These positions must match the SELECT list of requetePeriode one for
                         // one, counting from 0: pdevise is 9 and id_produit is 16. A column added
                         // or moved in one has to be added or moved in the other, or periodeLocale
                         // fills the wrong fields.
                         cFournisseur, cNumeroFacture, cIdm, cIdSuc, cNum, cIdProduit };
}

// Builds a movement from a record keyed by column name, as the API returns it. Quantity and prices
// stay as variants, so they can be displayed as received and turned into numbers by nombre() when
// a calculation needs them.
MouvementHistorique MouvementHistorique::depuis(const QVariantMap& l)
{
    MouvementHistorique m;
    m.id = l.value(QStringLiteral("id"));
    m.barcode = l.value(QStringLiteral("barcode"));
    m.qte = l.value(QStringLiteral("qte"));
    m.pa = l.value(QStringLiteral("pa"));
    m.pv = l.value(QStringLiteral("pv"));
    m.produit = texteOuVide(l.value(QStringLiteral("produit")));
    m.operation = texteOuVide(l.value(QStringLiteral("operation")));
    m.dateOperation = texteOuVide(l.value(QStringLiteral("date_operation")));
    m.devise = texteOuVide(l.value(QStringLiteral("devise")));
    m.pdevise = texteOuVide(l.value(QStringLiteral("pdevise")));
    m.succursale = texteOuVide(l.value(QStringLiteral("succursale")));
    m.fournisseur = texteOuVide(l.value(QStringLiteral("fournisseur")));
    m.numeroFacture = texteOuVide(l.value(QStringLiteral("numero_facture")));
    m.idm = texteOuVide(l.value(QStringLiteral("idm")));
    m.idSuc = texteOuVide(l.value(QStringLiteral("id_suc")));
    m.num = texteOuVide(l.value(QStringLiteral("num")));
    m.idProduit = texteOuVide(l.value(QStringLiteral("id_produit")));
    // Keeps the whole record, including columns that have no field here. Rows read by
    // periodeLocale leave it empty, and data() and _showDetailsModal test for that to decide where
    // the record comes from.
    m.complet = l;
    return m;
}

// Gives back the seventeen listed columns under their database names. Columns found only in
// complet, such as status or numero_lot, are absent, so a details window filled from this map
// shows N/A for them.
QVariantMap MouvementHistorique::versMap() const
{
    return {{"id", id}, {"barcode", barcode}, {"qte", qte}, {"pa", pa}, {"pv", pv}, {"produit", produit},
            {"operation", operation}, {"date_operation", dateOperation}, {"devise", devise}, {"pdevise", pdevise},
            {"succursale", succursale}, {"fournisseur", fournisseur}, {"numero_facture", numeroFacture}, {"idm", idm},
            {"id_suc", idSuc}, {"num", num}, {"id_produit", idProduit}};
}

// The full map is rebuilt on each call, so read the field directly inside loops. An unknown column
// name gives an invalid variant.
QVariant MouvementHistorique::value(const QString& colonne) const { return versMap().value(colonne); }

// Placeholders are filled in this order: idm, the two raw text bounds, the two date() bounds, then
// the branch if uneSuccursale is true. The currency is a scalar subquery with MAX, so a product
// present in several branches still yields one row per movement. The LEFT JOIN keeps movements
// whose branch is not in succursal; their branch name is then null.
QString HistoriqueEntrees::requetePeriode(bool uneSuccursale)
{
    QString sql = QStringLiteral(
        "SELECT e.id, e.barcode, e.qte, e.pa, e.pv, e.produit, e.operation, e.date_operation, e.devise, "
        "(SELECT MAX(devise) FROM produits p WHERE p.barcode = e.barcode) AS pdevise, s.nom_succursal AS succursale, "
        "e.fournisseur, e.numero_facture, e.idm, e.id_suc, e.num, e.id_produit "
        "FROM entre_sorties e LEFT JOIN succursal s ON s.id_suc = e.id_suc AND s.idm = e.idm "
        "WHERE e.status = '0' AND e.operation <> 'Report initial' AND e.idm = ? "
        // The raw text bounds let the index on the date find the period; date() keeps only the
        // rows whose text reads as a day of the period (a text that is no date falls inside the
        // bounds too).
        "AND e.date_operation >= ? AND e.date_operation < ? AND date(e.date_operation) BETWEEN ? AND ?");
    // Adds a sixth placeholder, so the flag must agree with what the caller binds. periodeLocale
    // derives both from the same test on idSuc.
    if (uneSuccursale) sql += QStringLiteral(" AND e.id_suc = ?");
    return sql + QStringLiteral(" ORDER BY e.date_operation DESC");
}

// The live movements of the period (opening balances left out), newest first, with the
// product's currency and the branch's name.
QList<MouvementHistorique> HistoriqueEntrees::periodeLocale(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    // The raw upper bound is the day after the period, excluded. For 1 to 31 March 2024 it is
    // "2024-04-01", so "2024-03-31 18:45" is kept; compared as text with "2024-03-31" it would be
    // greater and be lost. The date() bounds take the first and last days as they are, because
    // BETWEEN includes both ends.
    QVariantList args = {idm, jour(debut), jour(fin.addDays(1)), jour(debut), jour(fin)};
    if (!idSuc.isEmpty()) args << idSuc;
    QList<MouvementHistorique> r;
    // Columns holding a few values over the whole month share one text per value.
    TextesPartages operations, devises, pdevises, succursales, fournisseurs, idms, idsSuc;
    bdd().db().parcourir(requetePeriode(!idSuc.isEmpty()), args, [&](sqlite3_stmt* st) {
        const VerrouLigne ligne(st);
        // The reference is valid for this row only: the next emplace_back may move the list's
        // storage.
        MouvementHistorique& m = r.emplace_back();
        m.id = ligne.valeur(cId);
        m.barcode = ligne.valeur(cBarcode);
        m.qte = ligne.valeur(cQte);
        m.pa = ligne.valeur(cPa);
        m.pv = ligne.valeur(cPv);
        m.produit = ligne.texteOuVide(cProduit);
        m.operation = operations.texte(ligne, cOperation);
        m.dateOperation = ligne.texteOuVide(cDate);
        m.devise = devises.texte(ligne, cDevise);
        m.pdevise = pdevises.texte(ligne, cPdevise);
        m.succursale = succursales.texte(ligne, cSuccursale);
        m.fournisseur = fournisseurs.texte(ligne, cFournisseur);
        m.numeroFacture = ligne.texteOuVide(cNumeroFacture);
        m.idm = idms.texte(ligne, cIdm);
        m.idSuc = idsSuc.texte(ligne, cIdSuc);
        m.num = ligne.texteOuVide(cNum);
        m.idProduit = ligne.texteOuVide(cIdProduit);
    });
    return r;
}

// Reads a quantity or price that may be a number or typed text. Text is trimmed and a decimal
// comma becomes a point, so " 12,5 " gives 12.5. Null, empty or unreadable text gives 0, for
// example "1 200" with its inner space, so totals can be computed without a separate check.
double HistoriqueEntrees::nombre(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : 0;
}

QVariant ModeleHistorique::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.row() >= _lignes.size()) return {};
    const MouvementHistorique& l = _lignes[i.row()];
    // Callers get a column map either way: the full record for API rows, the seventeen listed
    // columns for local ones.
    if (role == Qt::UserRole) return l.complet.isEmpty() ? l.versMap() : l.complet;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    // Computed from the converted numbers, while the quantity and price beside it are shown as
    // stored. A price of "12,5" and a quantity of 4 give "Total: 50.00" followed by the currency.
    const double total = HistoriqueEntrees::nombre(l.pa) * HistoriqueEntrees::nombre(l.qte);
    QString t = l.produit + QStringLiteral("   —   ") + l.operation;
    t += QStringLiteral("\nQuantité: ") + texteValeur(l.qte) + QStringLiteral("    Prix: ") + texteValeur(l.pa)
        + QStringLiteral("    Total: ") + QString::number(total, 'f', 2) + QLatin1Char(' ') + HistoriqueEntrees::_rowDevise(l);
    t += QStringLiteral("\nDate: ") + l.dateOperation + QStringLiteral("    ") + texteOuVide(l.barcode);
    // The branch is named only when the list mixes branches; with a single one chosen the line
    // would repeat the same name on each row.
    if (_toutes && !l.succursale.isEmpty()) t += QStringLiteral("\n🏪 ") + l.succursale;
    return t;
}

// The reset tells the view to forget its rows, and with them the current index. After a reload or
// a filter change ligneChoisie() therefore returns nothing until the user picks a row again.
void ModeleHistorique::remplacer(const QList<MouvementHistorique>& lignes, bool toutes)
{
    beginResetModel();
    _lignes = lignes;
    _toutes = toutes;
    endResetModel();
}

// Preferences are read first because the toolbar depends on the role. The load comes last because
// it goes through redessiner() and _filterEntrees(), which use nearly all the widgets created
// here.
HistoriqueEntrees::HistoriqueEntrees(QWidget* parent) : QWidget(parent), _modele(new ModeleHistorique(this))
{
    setObjectName(QStringLiteral("HistoriqueEntrees"));
    const QDate aujourdhui = Horloge::maintenant().date();
    // The opening period is the whole current month, up to its last day: in February 2024 it runs
    // from the 1st to the 29th. The "Mois" button differs, as it stops at today.
    _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _fin = QDate(aujourdhui.year(), aujourdhui.month(), aujourdhui.daysInMonth());

    auto& p = PreferencesService::instance().init();
    // Only "oui" selects the API; another value, or none, means the local database.
    _internetOnly = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _idm = p.texte(QStringLiteral("idm"));
    _role = p.texte(QStringLiteral("role"));
    // An empty branch id means all branches, in the query, in the subtitle and in the list rows.
    _idSuc = p.texte(QStringLiteral("idsuc"));
    _nomSuccursale = p.texte(QStringLiteral("nomsuccursale"));
    journal(QStringLiteral("Mode internet_only : ") + _internetOnly);

    auto* racine = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retourBtn = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    // If no navigator is found around the widget, the click does nothing.
    connect(retourBtn, &QToolButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    barre->addWidget(retourBtn);
    auto* titres = new QVBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Historique des Entrées / Sorties"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    _sousTitre = new QLabel(this);
    _sousTitre->setObjectName(QStringLiteral("sousTitre"));
    _sousTitre->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    titres->addWidget(titre);
    titres->addWidget(_sousTitre);
    barre->addLayout(titres, 1);
    // The branch button is created only for administrators, from the role read when the screen
    // opens. Deletion reads the role again at the moment it is asked for.
    if (_role == QLatin1String("Admin")) {
        auto* suc = boutonOutil(this, QStringLiteral("choisirSuccursale"), QStringLiteral("Choisir une succursale"), QStringLiteral("store"));
        suc->setToolTip(QStringLiteral("Choisir une succursale"));
        suc->setText({});
        connect(suc, &QToolButton::clicked, this, [this] { _chooseSuccursale(); });
        barre->addWidget(suc);
    }
    auto* periode = boutonOutil(this, QStringLiteral("choisirPeriode"), QStringLiteral("Sélectionner la période"), QStringLiteral("date_range"));
    periode->setToolTip(QStringLiteral("Sélectionner la période"));
    periode->setText({});
    connect(periode, &QToolButton::clicked, this, [this] { _selectDateRange(); });
    barre->addWidget(periode);
    barre->addWidget(new Logo(28, this));
    racine->addLayout(barre);

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher par produit, date ou barcode"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher par produit, date ou barcode"));
    // Typing filters the rows already loaded; it starts neither a query nor a request.
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterEntrees(); });
    racine->addWidget(_recherche);

    auto* filtres = new QHBoxLayout;
    const QList<QPair<QString, QString>> rapides = {{"Aujourd'hui", "today"}, {"Semaine", "week"}, {"Mois", "month"}, {"Année", "year"}};
    for (const auto& [libelle, cle] : rapides) {
        auto* b = bouton(libelle, this, QStringLiteral("puce_") + cle);
        // A click toggles a checkable button by itself. redessiner() then sets the state again
        // from _cleRapide, so clicking the active button a second time leaves it checked.
        b->setCheckable(true);
        b->setProperty("cle", cle);
        // The key is copied into the lambda because the loop variable and its list are gone by the
        // time the button is clicked.
        connect(b, &QPushButton::clicked, this, [this, cle = cle] { _applyQuick(cle); });
        _puces << b;
        filtres->addWidget(b);
    }
    filtres->addStretch();
    _choixDevise = new QComboBox(this);
    _choixDevise->setObjectName(QStringLiteral("devise"));
    _choixDevise->setAccessibleName(QStringLiteral("Devise"));
    _choixDevise->setPlaceholderText(QStringLiteral("Devise"));
    // activated fires on a user's choice, not when code changes the index. redessiner() empties
    // and refills this box, so a signal that also reports changes made by code would call the
    // filter again from inside the redraw. Entry 0 is "Toutes" and is stored as an empty currency.
    connect(_choixDevise, &QComboBox::activated, this, [this](int i) {
        _devise = i <= 0 ? QString() : _choixDevise->itemText(i);
        _filterEntrees();
    });
    filtres->addWidget(_choixDevise);
    racine->addLayout(filtres);

    // The order in which pages are added fixes their numbers: 0 loading, 1 error, 2 empty, 3 list.
    // redessiner() selects them by number, so a new page belongs at the end unless those numbers
    // change too.
    _corps = new QStackedWidget(this);
    auto* chargement = new QWidget(_corps);
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    _corps->addWidget(chargement);
    auto* pageErreur = new QWidget(_corps);
    auto* le = new QVBoxLayout(pageErreur);
    le->addStretch();
    auto* alerte = new QLabel(pageErreur);
    alerte->setPixmap(pixmapIcone(QStringLiteral("warning"), 40, QColor(0xef, 0x6c, 0x00)));
    le->addWidget(alerte, 0, Qt::AlignCenter);
    _texteErreur = etiquette({}, pageErreur, QStringLiteral("texteErreur"));
    _texteErreur->setAlignment(Qt::AlignCenter);
    le->addWidget(_texteErreur);
    auto* reessayer = bouton(QStringLiteral("Réessayer"), pageErreur, QStringLiteral("reessayer"));
    connect(reessayer, &QPushButton::clicked, this, [this] { _loadEntreesForSelectedPeriod(); });
    le->addWidget(reessayer, 0, Qt::AlignCenter);
    le->addStretch();
    _corps->addWidget(pageErreur);
    auto* vide = new QLabel(QStringLiteral("Aucune donnée trouvée pour la période sélectionnée"), _corps);
    vide->setObjectName(QStringLiteral("vide"));
    vide->setAlignment(Qt::AlignCenter);
    _corps->addWidget(vide);
    auto* pageListe = new QWidget(_corps);
    auto* ll = new QVBoxLayout(pageListe);
    ll->setContentsMargins(0, 0, 0, 0);
    _liste = new QListView(pageListe);
    _liste->setObjectName(QStringLiteral("listeMouvements"));
    _liste->setAccessibleName(QStringLiteral("Mouvements"));
    _liste->setModel(_modele);
    _liste->setSpacing(4);
    _liste->setWordWrap(true);
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_liste, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = _liste->indexAt(pos);
        // A right click below the last row hits no item and opens no menu.
        if (!i.isValid()) return;
        QMenu m(this);
        QAction* details = m.addAction(QStringLiteral("Détails"));
        QAction* supprimer = m.addAction(QStringLiteral("Supprimer"));
        QAction* choix = m.exec(_liste->viewport()->mapToGlobal(pos));
        const auto l = _modele->ligne(i.row());
        if (!l) return;
        // Closing the menu without choosing gives a null action, which matches neither entry.
        if (choix == details) _showDetailsModal(*l);
        if (choix == supprimer) _supprimerEnregistrement(*l);
    });
    ll->addWidget(_liste);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* details = bouton(QStringLiteral("Détails"), pageListe, QStringLiteral("details"));
    connect(details, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie()) _showDetailsModal(*l);
    });
    auto* supprimer = bouton(QStringLiteral("Supprimer"), pageListe, QStringLiteral("supprimer"));
    supprimer->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#d32f2f;padding:4px 12px;}"));
    connect(supprimer, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie()) _supprimerEnregistrement(*l);
    });
    actions->addWidget(details);
    actions->addWidget(supprimer);
    ll->addLayout(actions);
    _corps->addWidget(pageListe);
    racine->addWidget(_corps, 1);

    // The veil belongs to no layout. redessiner() stretches it over the whole widget and raises it
    // above the other children while _occupe is true, so it covers the buttons during a deletion
    // or a send.
    _voile = new QWidget(this);
    _voile->setObjectName(QStringLiteral("voileOccupe"));
    (new QVBoxLayout(_voile))->addWidget(indicateurChargement(_voile), 0, Qt::AlignCenter);
    _voile->hide();

    // Runs before the first load so that the two deletion columns, which supprimerLocalement
    // writes, can be in place before a row is deleted.
    modifierTableSoins();
    redessiner();
    // Nothing awaits this coroutine: it starts here and finishes later from the event loop if it
    // has to wait. It reports its own errors on the error page.
    _loadEntreesForSelectedPeriod();
}

// Returns nothing when the list has no current row, so the Détails and Supprimer buttons then have
// no effect.
std::optional<MouvementHistorique> HistoriqueEntrees::ligneChoisie() const
{
    const QModelIndex i = _liste->currentIndex();
    return i.isValid() ? _modele->ligne(i.row()) : std::nullopt;
}

// Adds the columns that record who deleted a movement and when. SQLite refuses to add a column
// that already exists; an exception raised here is written to the journal and does not stop the
// screen from opening.
void HistoriqueEntrees::modifierTableSoins()
{
    try {
        if (!bdd().estOuverte()) return;
        bdd().execute(QStringLiteral("ALTER TABLE entre_sorties ADD COLUMN delete_time TEXT DEFAULT 'no';"));
        bdd().execute(QStringLiteral("ALTER TABLE entre_sorties ADD COLUMN delete_user TEXT DEFAULT 'no';"));
        journal(QStringLiteral("✅ Colonnes ajoutées (SQLite)."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur ajout colonnes: ") + QString::fromUtf8(e.what()));
    }
}

// Copies the state fields to the widgets and changes none of those fields, so it can be called
// after a change to any of them.
void HistoriqueEntrees::redessiner()
{
    const QLocale fr(QLocale::French);
    // Administrators see the branch they are looking at, other users the dates of the period.
    if (_role == QLatin1String("Admin"))
        _sousTitre->setText(_idSuc.isEmpty() ? QStringLiteral("Toutes les succursales") : _nomSuccursale);
    else
        _sousTitre->setText(_debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + _fin.toString(QStringLiteral("dd/MM/yyyy")));
    // The key "custom", set after a manual choice of dates, matches no button and leaves them all
    // unchecked.
    for (auto* b : std::as_const(_puces)) b->setChecked(b->property("cle").toString() == _cleRapide);
    _choixDevise->clear();
    _choixDevise->setVisible(!_devises.isEmpty());
    if (!_devises.isEmpty()) {
        _choixDevise->addItem(QStringLiteral("Toutes"));
        _choixDevise->addItems(_devises);
        // The box has just been refilled, so the selection is found again by its text. _devise is
        // in the list by then, because a load clears a currency that its rows no longer contain.
        _choixDevise->setCurrentIndex(_devise.isEmpty() ? 0 : _choixDevise->findText(_devise));
    }
    // Loading is tested first, then the error. Both must come before the empty test, since a
    // failed load also leaves no rows and would otherwise read as an empty period.
    if (_chargement)
        _corps->setCurrentIndex(0);
    else if (!_erreur.isEmpty()) {
        _texteErreur->setText(_erreur);
        _corps->setCurrentIndex(1);
    } else if (_affichees.isEmpty())
        _corps->setCurrentIndex(2);
    else
        _corps->setCurrentIndex(3);
    _voile->setGeometry(rect());
    _voile->setVisible(_occupe);
    if (_occupe) _voile->raise();
}

// The movement's own currency wins and the product's fills in when it is blank: devise "  " with
// pdevise "USD" gives "USD". The result is empty when neither is known; such a row adds no entry
// to the currency box and disappears once a currency is chosen.
QString HistoriqueEntrees::_rowDevise(const MouvementHistorique& row)
{
    const QString d = row.devise.trimmed();
    if (!d.isEmpty()) return d;
    return row.pdevise.trimmed();
}

// Posts one action to the history endpoint and returns the whole JSON answer, or nothing if the
// request fails, the status is not 200 or the answer does not report success. Callers still have
// to check the shape of "data". The parameters are taken by value so that they live in the
// coroutine's frame while the request is pending.
QCoro::Task<std::optional<QJsonObject>> HistoriqueEntrees::_apiCall(QString action, QList<QPair<QString, QString>> champs)
{
    champs.prepend({QStringLiteral("action"), action});
    const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_historique_entree.php"), champs,
                                                           std::chrono::seconds(15));
    if (!r.ok) {
        journal(QStringLiteral("API call exception: ") + r.erreur);
        co_return std::nullopt;
    }
    if (r.statutHttp != 200 || !r.succes()) {
        if (r.statutHttp == 200) journal(QStringLiteral("API erreur: ") + r.message());
        co_return std::nullopt;
    }
    co_return r.json;
}

// Reloads the current period and branch, then rebuilds the currency list and applies the filter.
// Results are gathered in local variables and stored in the members at the end, so the loading
// page stays up until the rows are ready.
QCoro::Task<> HistoriqueEntrees::_loadEntreesForSelectedPeriod()
{
    QPointer<HistoriqueEntrees> self(this);
    _chargement = true;
    _erreur.clear();
    redessiner();
    QList<MouvementHistorique> lignes;
    QString erreur;
    try {
        if (_internetOnly == QLatin1String("oui")) {
            const auto r = co_await _apiCall(QStringLiteral("get_list"),
                                             champs("idm", _idm, "id_suc", _idSuc, "startDate", jour(_debut), "endDate", jour(_fin)));
            // A missing or malformed "data" is an error, but an empty array is a valid answer and
            // leads to the empty page.
            if (!r || !r->value(QStringLiteral("data")).isArray())
                erreur = QStringLiteral("Impossible de charger les données (API)");
            else
                for (const auto& v : r->value(QStringLiteral("data")).toArray()) lignes << MouvementHistorique::depuis(v.toObject().toVariantMap());
        } else if (_idm.isEmpty()) {
            erreur = QStringLiteral("Identifiants manquants en mode hors ligne");
        } else {
            co_await bdd().database();
            lignes = periodeLocale(_idm, _idSuc, _debut, _fin);
        }
    } catch (const SqliteErreur& e) {
        // Database errors are caught ahead of the general handler so that messageEchecBase can
        // word them for the user.
        erreur = messageEchecBase(e, QStringLiteral("Les mouvements de stock n'ont pas pu être chargés."));
        lignes.clear();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement : ") + QString::fromUtf8(e.what()));
        erreur = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
        lignes.clear();
    }
    // The widget may have been closed during the wait. The QPointer is then null and the members
    // below must not be touched.
    if (!self) co_return;
    _erreur = erreur;
    // On failure the rows of the previous period are dropped too, so they cannot appear under the
    // new dates.
    _charges = erreur.isEmpty() ? lignes : QList<MouvementHistorique>();
    // The set only removes duplicates: rows in USD, CDF and USD give two entries, which are then
    // sorted for the box.
    QSet<QString> vues;
    _devises.clear();
    for (const auto& l : std::as_const(_charges)) {
        const QString d = _rowDevise(l);
        if (!d.isEmpty() && !vues.contains(d)) {
            vues.insert(d);
            _devises << d;
        }
    }
    std::sort(_devises.begin(), _devises.end());
    // If the new rows lack the chosen currency, the filter is lifted. Kept, it would hide every
    // row while no longer being offered in the box.
    if (!_devises.contains(_devise)) _devise.clear();
    // Must be cleared before the filter runs, because _filterEntrees() ends with redessiner(),
    // which would otherwise keep showing the loading page.
    _chargement = false;
    _filterEntrees();
}

// Rebuilds _affichees from _charges, so widening the search brings rows back without a reload. The
// currency must match exactly; the text may appear in any of five fields, whatever its case.
// Typing "2024-03" keeps the movements of that month, since dates are searched as stored, and an
// empty search keeps them all.
void HistoriqueEntrees::_filterEntrees()
{
    const QString t = _recherche->text().toLower();
    _affichees.clear();
    for (const auto& l : std::as_const(_charges)) {
        if (!_devise.isEmpty() && _rowDevise(l) != _devise) continue;
        bool trouve = t.isEmpty();
        for (const QString& c : {l.produit, l.dateOperation, texteOuVide(l.barcode), l.fournisseur, l.numeroFacture})
            if (!trouve && c.toLower().contains(t)) trouve = true;
        if (trouve) _affichees << l;
    }
    _modele->remplacer(_affichees, _idSuc.isEmpty());
    redessiner();
}

// The period ends today whichever button is used; only its start changes. Any key other than the
// first three is treated as the year.
void HistoriqueEntrees::_applyQuick(const QString& cle)
{
    const QDate aujourdhui = Horloge::maintenant().date();
    _fin = aujourdhui;
    if (cle == QLatin1String("today"))
        _debut = aujourdhui;
    else if (cle == QLatin1String("week"))
        _debut = aujourdhui.addDays(-(aujourdhui.dayOfWeek() - 1));
    else if (cle == QLatin1String("month"))
        _debut = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    else
        _debut = QDate(aujourdhui.year(), 1, 1);
    _cleRapide = cle;
    _loadEntreesForSelectedPeriod();
}

// Asks for the start, then the end. The fields are assigned once both answers are in, so
// cancelling either picker keeps the current period.
QCoro::Task<> HistoriqueEntrees::_selectDateRange()
{
    QPointer<HistoriqueEntrees> self(this);
    const auto debut = co_await choisirDate(this, _debut, QDate(2000, 1, 1), QDate(2100, 1, 1),
                                            QStringLiteral("Sélectionner la période"));
    if (!self || !debut) co_return;
    // The end cannot be earlier than the chosen start, which keeps _debut <= _fin. The picker
    // opens on the old end, or on the start if that is later: with an old end of 31 March and a
    // start of 10 April, it opens on 10 April.
    const auto fin = co_await choisirDate(this, qMax(_fin, *debut), *debut, QDate(2100, 1, 1),
                                          QStringLiteral("Sélectionner la période"));
    if (!self || !fin) co_return;
    _debut = *debut;
    _fin = *fin;
    _cleRapide = QStringLiteral("custom");
    co_await _loadEntreesForSelectedPeriod();
}

QCoro::Task<> HistoriqueEntrees::_chooseSuccursale()
{
    QPointer<HistoriqueEntrees> self(this);
    const auto choix = co_await showSuccursalePicker(this, bdd(), _idm, _internetOnly == QLatin1String("oui"));
    // Cancelling the picker keeps the current branch and reloads nothing.
    if (!self || !choix) co_return;
    _idSuc = choix->id;
    _nomSuccursale = choix->nom;
    co_await _loadEntreesForSelectedPeriod();
}

// Fetches one full record from the API. A failed call and a "data" that is not an object both
// return nothing, and _showDetailsModal then falls back on the record it already has.
QCoro::Task<std::optional<QVariantMap>> HistoriqueEntrees::_getDetails(QString id)
{
    const auto r = co_await _apiCall(QStringLiteral("get_details"), champs("id", id));
    if (!r || !r->value(QStringLiteral("data")).isObject()) co_return std::nullopt;
    co_return r->value(QStringLiteral("data")).toObject().toVariantMap();
}

// Shows the most complete record it can get: from the server when online, from the table when the
// local row has no full copy, and otherwise from the fields of the row itself. The row is taken by
// value because the list may be reloaded while the request is pending.
QCoro::Task<> HistoriqueEntrees::_showDetailsModal(MouvementHistorique row)
{
    QPointer<HistoriqueEntrees> self(this);
    QVariantMap l = row.complet;
    if (_internetOnly == QLatin1String("oui")) {
        const auto d = co_await _getDetails(texteValeur(row.id));
        if (d) l = *d;
    } else if (l.isEmpty()) {
        // The list keeps only what it shows: the record is read whole here.
        try {
            const Lignes complet = bdd().rawQuery(QStringLiteral("SELECT * FROM entre_sorties WHERE id = ?"), {row.id});
            if (!complet.isEmpty()) l = complet.first();
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur lecture détails : ") + QString::fromUtf8(e.what()));
        }
    }
    if (!self) co_return;
    // Last resort when the reading failed or found nothing: the window still opens, with N/A for
    // the columns the list does not hold.
    if (l.isEmpty()) l = row.versMap();
    auto* dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("detailsEnregistrement"));
    dlg->setWindowTitle(QStringLiteral("Détails de l'enregistrement"));
    // open() returns at once, so the dialog outlives this function; this attribute makes Qt delete
    // it when it closes.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setMaximumHeight(600);
    auto* lay = new QVBoxLayout(dlg);
    auto* tete = new QHBoxLayout;
    auto* titre = new QLabel(QStringLiteral("<b>Détails de l'enregistrement</b>"), dlg);
    tete->addWidget(titre, 1);
    auto* fermer = boutonOutil(dlg, QStringLiteral("fermerDetails"), QStringLiteral("Fermer"), QStringLiteral("close"));
    connect(fermer, &QToolButton::clicked, dlg, &QDialog::accept);
    tete->addWidget(fermer);
    lay->addLayout(tete);
    auto* defil = new QScrollArea(dlg);
    defil->setWidgetResizable(true);
    // Created without a parent because setWidget() below hands it over to the scroll area, which
    // then owns it.
    auto* contenu = new QWidget;
    auto* f = new QFormLayout(contenu);
    for (const auto& [libelle, colonne] : champsDetail) {
        const QVariant v = l.value(colonne);
        auto* valeur = new QLabel(v.isValid() && !v.isNull() ? texteValeur(v) : QStringLiteral("N/A"), contenu);
        valeur->setObjectName(QStringLiteral("detail_") + colonne);
        valeur->setTextInteractionFlags(Qt::TextSelectableByMouse);
        f->addRow(libelle + QLatin1Char(':'), valeur);
    }
    defil->setWidget(contenu);
    lay->addWidget(defil, 1);
    auto* bas = bouton(QStringLiteral("FERMER"), dlg, QStringLiteral("fermer"));
    connect(bas, &QPushButton::clicked, dlg, &QDialog::accept);
    lay->addWidget(bas);
    dlg->resize(460, 600);
    dlg->open();
}

// Marks the movement as deleted without removing its row: status goes from '0' to '1', which takes
// it out of the period query, and the user and time are recorded. When the movement is half of a
// transfer, the other half is marked in the same transaction, with the same user and time.
void HistoriqueEntrees::supprimerLocalement(const MouvementHistorique& row, const QString& nomUser, const QString& quand)
{
    const QString barcode = StockService::bcStr(row.barcode);
    const QString& idm = row.idm;
    const QString& suc = row.idSuc;
    const QVariantMap suppression = {{"status", QStringLiteral("1")}, {"etat", QStringLiteral("no")},
                                     {"delete_user", nomUser}, {"delete_time", quand}};
    bdd().transaction([&](Transaction& t) {
        // The order matters: the opening balance is ensured while the movement is still live, the
        // row is marked, and the product is recomputed last so that it works on the new status. A
        // movement without a barcode is simply marked.
        if (!barcode.isEmpty()) StockService::ensureReportInitial(t, barcode, suc, idm);
        t.update(QStringLiteral("entre_sorties"), suppression, QStringLiteral("id = ?"), {row.id});
        if (!barcode.isEmpty()) StockService::recomputeProduit(t, barcode, suc, idm);

        // The other half of a transfer: N at the source, N + "D" at the destination.
        const QString& operation = row.operation;
        const QString& num = row.num;
        QString autre;
        // Deleting the transfer "T12" looks for "T12D", and deleting the entry "T12D" looks for
        // "T12". An ordinary entry such as "45" has no other half, so the function stops there
        // with its own row marked.
        if (operation == QLatin1String("Transfert") && !num.isEmpty()) autre = num + QLatin1Char('D');
        else if (operation == QLatin1String("Entree") && num.endsWith(QLatin1Char('D'))) autre = num.chopped(1);
        if (autre.isEmpty()) return;
        // The other half must have the same idm and barcode and still be live. The CAST lets
        // status match whether it is stored as the number 0 or the text '0'. If nothing matches,
        // the first deletion stands alone.
        const Lignes l = t.rawQuery(QStringLiteral("SELECT id, id_suc, barcode FROM entre_sorties WHERE idm = ? AND num = ? "
                                                   "AND barcode = ? AND CAST(status AS TEXT) = '0' "
                                                   "AND operation IN ('Transfert', 'Entree') LIMIT 1"),
                                    {idm, autre, row.barcode});
        if (l.isEmpty()) return;
        const QString bcAutre = StockService::bcStr(l[0].value("barcode"));
        // The other half has its own branch id, so its opening balance and its product are handled
        // under that branch, not the one of the deleted row.
        const QString sucAutre = texteOuVide(l[0].value("id_suc"));
        if (!bcAutre.isEmpty()) StockService::ensureReportInitial(t, bcAutre, sucAutre, idm);
        t.update(QStringLiteral("entre_sorties"), suppression, QStringLiteral("id = ?"), {l[0].value("id")});
        if (!bcAutre.isEmpty()) StockService::recomputeProduit(t, bcAutre, sucAutre, idm);
    });
}

// Checks the role, asks for confirmation, deletes through the API or locally, then reloads the
// list. Errors are collected in erreur and shown at the end, where the veil is also removed.
QCoro::Task<> HistoriqueEntrees::_supprimerEnregistrement(MouvementHistorique row)
{
    QPointer<HistoriqueEntrees> self(this);
    auto& p = PreferencesService::instance().init();
    if (p.texte(QStringLiteral("role")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Seul un administrateur peut supprimer"));
        co_return;
    }
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmer la suppression"),
                                        QStringLiteral("Voulez-vous vraiment supprimer cet enregistrement ?"),
                                        QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!self || !oui) co_return;
    _occupe = true;
    redessiner();
    const QString nomUser = p.texte(QStringLiteral("nom"));
    // The quoted 'à' is literal text in the format, giving for example "2024-03-05 à 14:07".
    const QString quand = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd 'à' HH:mm"));
    QString erreur;
    try {
        if (_internetOnly == QLatin1String("oui")) {
            const auto r = co_await _apiCall(
                QStringLiteral("delete"),
                champs("id", texteValeur(row.id), "idm", _idm, "id_produit", row.idProduit, "operation", row.operation,
                       "quantite", reelPoint(nombre(row.qte)), "pa", reelPoint(nombre(row.pa)), "pv", reelPoint(nombre(row.pv)),
                       "nomuser", nomUser,
                       "delete_time", quand));
            // _apiCall has already absorbed the cause, so the exception only brings this case to
            // the common error handling below.
            if (!r) throw std::runtime_error("Erreur API suppression");
        } else {
            // The local deletion comes first; if it throws, nothing is sent. The two sends that
            // follow handle their own failures in the journal, so being offline does not turn a
            // completed deletion into an error.
            supprimerLocalement(row, nomUser, quand);
            co_await envoiEntrees();
            co_await envoiProduits(StockService::bcStr(row.barcode));
        }
        if (self) {
            // The list is reloaded before the message appears, so the deleted row is gone by the
            // time success is announced.
            co_await _loadEntreesForSelectedPeriod();
            if (self) BarreMessage::afficher(this, QStringLiteral("Supprimé avec succès"), BarreMessage::vert());
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le mouvement de stock n'a pas été supprimé."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (!erreur.isEmpty()) BarreMessage::afficher(this, erreur, BarreMessage::rouge());
    _occupe = false;
    redessiner();
}

// Sends the waiting movements under the veil, in local mode only, since online deletions already
// go through the API. Success is shown to the user; a failure goes to the journal and does not
// interrupt the caller.
QCoro::Task<> HistoriqueEntrees::envoiEntrees()
{
    if (_internetOnly == QLatin1String("oui")) co_return;
    QPointer<HistoriqueEntrees> self(this);
    _occupe = true;
    redessiner();
    QString erreur;
    bool envoye = false;
    try {
        envoye = co_await envoyerMouvementsEnAttente(&erreur);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (envoye)
        BarreMessage::afficher(this, QStringLiteral("Synchronisation réussie"), BarreMessage::vert());
    else
        journal(QStringLiteral("⚠️ envoiEntrees : ") + erreur);
    _occupe = false;
    redessiner();
}

// Sends the product rows with this barcode, for the idm and branch held in the preferences, as one
// JSON array. The outcome goes to the journal alone, whether it worked or not.
QCoro::Task<> HistoriqueEntrees::envoiProduits(QString barcode)
{
    if (_internetOnly == QLatin1String("oui")) co_return;
    QPointer<HistoriqueEntrees> self(this);
    _occupe = true;
    redessiner();
    try {
        auto& p = PreferencesService::instance().init();
        const QString idm = p.texte(QStringLiteral("idm"));
        const QString idsuc = p.texte(QStringLiteral("idsuc"));
        const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?"),
                                             valeurs(idm, idsuc, barcode));
        // Caught at the end of this function, so having no matching product ends up in the journal
        // like a network failure, and the veil is still removed.
        if (lignes.isEmpty()) throw std::runtime_error("Aucune donnée");
        QJsonArray a;
        for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
        const ReponseApi r = co_await ApiHttp::instance().post(
            QStringLiteral("/zolt/mob/sync_produits.php"),
            champs("produits", QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)), "idm", idm, "idsuc", idsuc,
                   "vendre_sans_stock", p.texte(QStringLiteral("vendre_sans_stock"))),
            std::chrono::seconds(60));
        if (r.statutHttp == 200 && r.succes()) journal(QStringLiteral("Produit synchronisé"));
        else journal(QStringLiteral("⚠️ envoiProduits : ") + (r.ok ? r.message() : r.erreur));
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ envoiProduits : ") + QString::fromUtf8(e.what()));
    }
    if (self) {
        _occupe = false;
        redessiner();
    }
}
}
