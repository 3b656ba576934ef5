/*
 * Shows the sale lines of a period with search, currency, branch and quick-period filters, and
 * lets the user see, print or delete a line. A load goes from chargerPeriode to lire, which asks
 * the server or queries the local database depending on the internet_only preference; the result
 * lands in _toutes, appliquerFiltres derives _affichees from it, and the table model receives that
 * list. Row numbers passed to the details, print and delete actions index _affichees, so the model
 * and that list must be replaced together. The loading and deletion methods are coroutines: after
 * a wait they test a QPointer before touching the screen again. rafraichir brings the subtitle,
 * page, buttons and busy veil in line with the state, and is called after that state changes.
 */
#include "historique/historique_ventes.h"
#include "components/icone.h"
#include "components/vue_liste.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "comptes/admin_guard.h"
#include "factures/facture_context.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "factures/ui_factures.h"
#include "historique/periode_ventes.h"
#include "historique/suppression_vente.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "services/texte_valeur.h"
#include "utilisateurs/succursale_picker.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace zolt {

namespace {
// The order is tied to the switch in ModeleVentes::data and to the column numbers tested there for
// alignment. columnCount takes its value from this list, so a column added here without a case in
// data shows up empty.
const QStringList colonnesVentes{"Produit", "Qté", "Client", "Date", "Facture", "PV", "Remise", "TVA", "Total", "Devise"};

// Labels of the details dialog; a key left out is not shown.
const QList<QPair<QString, QString>>& libellesDetails()
{
    // A list of pairs rather than a map, because the dialog adds its rows in this order. The key
    // pa is read by colonnesCompletes but has no label here, so it does not appear in the dialog.
    static const QList<QPair<QString, QString>> l{
        {"id", "ID"}, {"produit", "Produit"}, {"id_produit", "ID Produit"}, {"qte", "Quantité"}, {"pv", "Prix de Vente"}, {"mois", "Mois"},
        {"annee", "Année"}, {"id_categorie", "ID Catégorie"}, {"categorie_resto", "Catégorie Restaurant"}, {"heure", "Heure"},
        {"delete_user", "Utilisateur Suppression"}, {"delete_time", "Heure Suppression"}, {"facture", "Numéro Facture"}, {"client", "Client"},
        {"date_operation", "Date Opération"}, {"remise", "Remise"}, {"tva", "TVA"}, {"user", "Utilisateur"}, {"status", "Statut"},
        {"id_suc", "ID Succursale"}, {"tot_pv", "Total Prix Vente"}, {"mode_paiement", "Mode Paiement"}, {"tel_client", "Téléphone Client"},
        {"operation", "Opération"}, {"id_user", "ID Utilisateur"}, {"barcode", "Code-barres"}, {"etat", "État"}, {"id_enligne", "ID En Ligne"},
        {"tableid", "ID Table"}, {"serveur", "Serveur"}, {"print_resto", "Impression Restaurant"}, {"iu", "IU"}, {"devise", "Devise"},
        {"unite_vente", "Unité Vente"}, {"qte_vente", "Quantité Vente"}, {"qte_par_gros", "Quantité Gros"}, {"date_expiration", "Date Expiration"},
        {"numero_lot", "Numéro Lot"}, {"pv_gros", "Prix Vente Gros"}, {"nature", "Nature"}};
    return l;
}

// Every column of a line, as its details show it; qte is the sold quantity when one was kept.
const char* const colonnesCompletes =
    "v.id, v.produit, v.id_produit, COALESCE(NULLIF(v.qte_vente, 0), v.qte) AS qte, v.pv, v.pa, v.mois, v.annee, v.id_categorie, "
    "v.categorie_resto, v.heure, v.delete_user, v.delete_time, v.facture, v.client, v.date_operation, v.remise, v.tva, v.user, v.status, "
    "v.id_suc, v.tot_pv, v.mode_paiement, v.tel_client, v.operation, v.id_user, v.barcode, v.etat, v.id_enligne, v.tableid, v.serveur, "
    "v.print_resto, v.iu, v.devise, v.unite_vente, v.qte_vente, v.qte_par_gros, v.date_expiration, v.numero_lot, v.pv_gros, v.nature";

// A line of the server's answer with its amounts read as numbers.
QVariantMap ligneServeur(const QJsonObject& o)
{
    // The other keys of the answer are kept as they came. Only amounts that are present get
    // converted: an absent one stays absent, and the details dialog then skips its row instead of
    // showing a zero.
    QVariantMap m = o.toVariantMap();
    for (const char* k : {"qte", "pv", "pa", "remise", "tva", "tot_pv", "qte_vente", "qte_par_gros", "pv_gros"})
        if (m.contains(QLatin1String(k))) m[QLatin1String(k)] = nombres::lireMontant(m.value(QLatin1String(k)));
    return m;
}

// Whether the text, in lower case, holds the lower-case search, without making a lowered copy
// of every text of a year's lines.
bool contientMinuscules(const QString& texte, const QString& recherche) { return texte.contains(recherche, Qt::CaseInsensitive); }

// Whole quantities use the fixed format because the default one keeps six significant digits:
// 1500000 would read 1.5e+06 instead of 1500000. A quantity such as 2.5 keeps its decimals.
QString quantiteTexte(double q) { return nombres::aDesDecimales(q) ? QString::number(q) : QString::number(q, 'f', 0); }

// The order of the tests matters: missing values first, then the status wording, then amounts with
// two decimals, and last the stored yes/no words put into French. With the number 3, qte gives
// "3.00" while id gives "3".
QString valeurDetail(const QString& cle, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("Non défini");
    // Checks the stored type, not whether the text looks like a number, so an amount held as text
    // is shown as it stands.
    const bool nombre = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
    // Zero is the same status value that the local query of lire keeps.
    if (cle == QLatin1String("status") && nombre) return v.toDouble() == 0 ? QStringLiteral("Actif") : QStringLiteral("Inactif");
    static const QStringList montants{"pa", "pv", "remise", "tva", "tot_pa", "tot_pv", "pv_gros", "qte", "qte_vente", "qte_par_gros"};
    if (nombre && montants.contains(cle)) return QString::number(v.toDouble(), 'f', 2);
    const QString t = v.toString();
    if (t.toLower() == QLatin1String("no")) return QStringLiteral("Non");
    if (t.toLower() == QLatin1String("yes")) return QStringLiteral("Oui");
    return t;
}
}

void ModeleVentes::remplacer(const QList<LigneVente>& lignes)
{
    // The reset makes the view forget its selection, and the selection model does so without
    // emitting selectionChanged. Whoever calls this must therefore call rafraichir afterwards, or
    // the action buttons would stay enabled with no row chosen.
    beginResetModel();
    _lignes = lignes;
    endResetModel();
}

int ModeleVentes::columnCount(const QModelIndex&) const { return int(colonnesVentes.size()); }

// The discount and the tax are amounts for the whole line, not rates or unit values: pv 10, qte 3,
// remise 5 and tva 2 give 30 - 5 + 2 = 27. The details dialog uses this method too, so both places
// show the same figure.
double ModeleVentes::total(const LigneVente& l) { return l.pv * l.qte - l.remise + l.tva; }

QVariant ModeleVentes::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.row() >= _lignes.size()) return {};
    const LigneVente& l = _lignes[i.row()];
    // Product, client and invoice keep the default alignment; the other columns are aligned to the
    // right.
    if (role == Qt::TextAlignmentRole && i.column() != 0 && i.column() != 2 && i.column() != 4) return int(Qt::AlignRight | Qt::AlignVCenter);
    // Screen readers get the same text as the display; the remaining roles fall back to the view's
    // defaults.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (i.column()) {
    case 0: return l.produit;
    case 1: return quantiteTexte(l.qte);
    case 2: return l.client;
    // Trimming removes the separating space when the date or the time is empty.
    case 3: return (l.date + QLatin1Char(' ') + l.heure).trimmed();
    case 4: return l.facture;
    case 5: return QString::number(l.pv, 'f', 2);
    case 6: return QString::number(l.remise, 'f', 2);
    case 7: return QString::number(l.tva, 'f', 2);
    case 8: return QString::number(total(l), 'f', 2);
    case 9: return l.devise;
    }
    return {};
}

QVariant ModeleVentes::headerData(int s, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && s < colonnesVentes.size()) return colonnesVentes[s];
    return QAbstractTableModel::headerData(s, o, role);
}

// The order of construction matters: preferences come before the toolbar, which depends on the
// role, and the widgets come before the first rafraichir, which uses them. The first load starts
// last.
HistoriqueVentes::HistoriqueVentes(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("HistoriqueVentes"));
    const QDate j = Horloge::maintenant().date();
    // The starting period is the whole current month, up to its last day rather than today: in
    // June, from the 1st to the 30th.
    _debut = QDate(j.year(), j.month(), 1);
    _fin = QDate(j.year(), j.month(), j.daysInMonth());
    lirePreferences();

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Historique"), this);
    auto* fleche = flecheRetour(barre, QStringLiteral("Retour"), QStringLiteral("boutonRetour"));
    connect(fleche, &QToolButton::clicked, this, &HistoriqueVentes::retour);
    _sousTitre = titreSurDeuxLignes(barre, QString(), false);
    // The branch button exists for this role alone, and rafraichir applies the same test to choose
    // what the subtitle says.
    if (_role == QLatin1String("Admin")) {
        auto* b = boutonIcone(QString(), QStringLiteral("Choisir une succursale"), barre, QStringLiteral("boutonSuccursale"));
        b->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
        b->setAutoRaise(true);
        barre->ajouterAction(b);
        connect(b, &QToolButton::clicked, this, [this] { choisirSuccursale(); });
    }
    auto* rechercher = boutonIcone(QString(), QStringLiteral("Rechercher"), barre, QStringLiteral("boutonPeriode"));
    rechercher->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    rechercher->setAutoRaise(true);
    barre->ajouterAction(rechercher);
    connect(rechercher, &QToolButton::clicked, this, &HistoriqueVentes::dialoguePeriode);
    auto* mois = boutonIcone(QString(), QStringLiteral("Afficher le mois en cours"), barre, QStringLiteral("boutonMoisEnCours"));
    mois->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    mois->setAutoRaise(true);
    barre->ajouterAction(mois);
    connect(mois, &QToolButton::clicked, this, &HistoriqueVentes::afficherMoisEnCours);
    racine->addWidget(barre);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(12, 10, 12, 10);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(QStringLiteral("Recherche par produit, client, facture..."));
    _recherche->setAccessibleName(QStringLiteral("Recherche"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    corps->addWidget(_recherche);
    _minuterie = new QTimer(this);
    _minuterie->setSingleShot(true);
    _minuterie->setInterval(300);
    // Each keystroke restarts the single-shot timer, so the filter runs once, 300 ms after the
    // last one, instead of walking a year's lines for each letter. The empty qOverload picks the
    // start() that takes no interval.
    connect(_recherche, &QLineEdit::textChanged, _minuterie, qOverload<>(&QTimer::start));
    connect(_minuterie, &QTimer::timeout, this, &HistoriqueVentes::appliquerFiltres);

    auto* ligneFiltres = new QHBoxLayout;
    _raccourcis = new QButtonGroup(this);
    for (const auto& [libelle, cle] : QList<QPair<QString, QString>>{{"Aujourd'hui", "today"}, {"Semaine", "week"}, {"Mois", "month"}, {"Année", "year"}}) {
        auto* c = bouton(libelle, this, QStringLiteral("raccourci_") + cle);
        c->setCheckable(true);
        c->setChecked(cle == _raccourci);
        _raccourcis->addButton(c);
        ligneFiltres->addWidget(c);
        // The lambda needs its own copy: the pair belongs to a temporary list that is gone after
        // the loop.
        const QString k = cle;
        connect(c, &QPushButton::clicked, this, [this, k] { appliquerRaccourci(k); });
    }
    ligneFiltres->addStretch(1);
    _choixDevise = new QComboBox(this);
    _choixDevise->setObjectName(QStringLiteral("choixDevise"));
    _choixDevise->setAccessibleName(QStringLiteral("Devise"));
    _choixDevise->setPlaceholderText(QStringLiteral("Devise"));
    // activated fires on a choice by the user and not when code changes the index, so
    // chargerPeriode can refill the box without starting a filter each time.
    connect(_choixDevise, &QComboBox::activated, this, [this](int i) { choisirDevise(_choixDevise->itemData(i).toString()); });
    ligneFiltres->addWidget(_choixDevise);
    corps->addLayout(ligneFiltres);

    // The order in which pages are added is their index in rafraichir: 0 waiting, 1 the table, 2
    // the empty notice.
    _pile = new QStackedWidget(this);
    auto* attente = new QProgressBar(_pile);
    // A range of zero to zero makes the bar a busy indicator with no percentage.
    attente->setRange(0, 0);
    attente->setAccessibleName(QStringLiteral("Chargement"));
    auto* pageAttente = new QWidget(_pile);
    auto* la = new QVBoxLayout(pageAttente);
    la->addWidget(attente, 0, Qt::AlignCenter);
    _pile->addWidget(pageAttente);
    _modele = new ModeleVentes(this);
    _vue = vueListe(_modele, QStringLiteral("listeVentes"), QStringLiteral("Ventes"), _pile);
    _vue->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _vue->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _vue->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_vue, &QTableView::customContextMenuRequested, this, &HistoriqueVentes::menuContextuel);
    connect(_vue, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { afficherDetails(i.row()); });
    _pile->addWidget(_vue);
    _vide = new QLabel(QStringLiteral("Aucune vente trouvée"), _pile);
    _vide->setObjectName(QStringLiteral("aucuneVente"));
    _vide->setAlignment(Qt::AlignCenter);
    _pile->addWidget(_vide);
    corps->addWidget(_pile, 1);

    auto* actions = new QHBoxLayout;
    _details = bouton(QStringLiteral("Voir les détails"), this, QStringLiteral("boutonDetails"));
    _imprimer = bouton(QStringLiteral("Imprimer"), this, QStringLiteral("boutonImprimer"));
    _supprimer = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("boutonSupprimer"));
    _supprimer->setStyleSheet(QStringLiteral("color: #c62828;"));
    for (auto* b : {_details, _imprimer, _supprimer}) actions->addWidget(b);
    connect(_details, &QPushButton::clicked, this, [this] { afficherDetails(ligneChoisie()); });
    connect(_imprimer, &QPushButton::clicked, this, [this] { imprimer(ligneChoisie()); });
    connect(_supprimer, &QPushButton::clicked, this, [this] { supprimer(ligneChoisie()); });
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoriqueVentes::rafraichir);
    corps->addLayout(actions);
    racine->addLayout(corps, 1);

    // Must exist before the first rafraichir, which shows or hides it.
    _voile = voileOccupe(this, QStringLiteral("Chargement"));
    rafraichir();
    // The task is not awaited, as a constructor cannot wait. It goes on by itself, so initialiser
    // has to report its own errors.
    initialiser();
}

HistoriqueVentes::~HistoriqueVentes() = default;

// Besides the user's rights and identity, this sets the branch filter and its name back to the
// stored branch, replacing whatever the branch picker had chosen.
void HistoriqueVentes::lirePreferences()
{
    auto& p = prefs();
    _role = p.texte(QStringLiteral("role"), QStringLiteral("user"));
    _brancheUtilisateur = p.texte(QStringLiteral("idsuc"), QStringLiteral("user"));
    _idm = p.texte(QStringLiteral("idm"), QStringLiteral("idm"));
    _nom = p.texte(QStringLiteral("nom"), QStringLiteral("idm"));
    _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _droit = p.texte(QStringLiteral("supprimer_vente"), QStringLiteral("supprimer_vente"));
    _brancheFiltre = p.texte(QStringLiteral("idsuc"));
    _nomBranche = p.texte(QStringLiteral("nomsuccursale"));
}

// Runs at construction and again after a local deletion. It rereads the preferences, prepares the
// local database when the screen is not in online mode, then loads the current month.
QCoro::Task<> HistoriqueVentes::initialiser()
{
    QPointer<HistoriqueVentes> moi = this;
    lirePreferences();
    const QDate j = Horloge::maintenant().date();
    QString erreur;
    try {
        if (_enLigne != QLatin1String("oui")) {
            co_await _db.init();
            // Older databases may lack the deletion columns.
            for (const char* c : {"delete_time", "delete_user"}) {
                try {
                    // SQLite refuses to add a column that already exists, so a failure here is the
                    // ordinary case on an up-to-date database and must not stop the load.
                    _db.execute(QStringLiteral("ALTER TABLE ventes ADD COLUMN %1 TEXT DEFAULT 'no'").arg(QLatin1String(c)));
                } catch (const std::exception&) {
                    break;
                }
            }
        }
        // The screen may have been closed while the database was opening; nothing of it may be
        // used before this test.
        if (!moi) co_return;
        co_await chargerPeriode(QDate(j.year(), j.month(), 1), QDate(j.year(), j.month(), j.daysInMonth()));
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les ventes n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur de chargement: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) message(erreur);
    // When opening the database fails, chargerPeriode has not run, and this is what takes the
    // screen off the waiting page.
    _chargement = false;
    rafraichir();
}

// Fetches the lines without changing the shown lists; chargerPeriode decides whether the result is
// still wanted. Online, the raw answer comes back with the lines, while the local branch leaves
// that array empty. A failure leaves as an exception.
QCoro::Task<HistoriqueVentes::Chargement> HistoriqueVentes::lire(QDate debut, QDate fin)
{
    // Read again at each load so that a changed preference takes effect. The member also tells
    // chargerPeriode how to handle a failure and supprimer which way to delete, so these follow
    // the mode of the latest reading.
    _enLigne = prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    // Both values are taken before any wait, so a branch chosen meanwhile does not alter this
    // request.
    const QString idm = prefs().texte(QStringLiteral("idm")), branche = _brancheFiltre;
    Chargement r;
    if (_enLigne == QLatin1String("oui")) {
        const QString d = debut.toString(QStringLiteral("yyyy-MM-dd")), f = fin.toString(QStringLiteral("yyyy-MM-dd"));
        ChampsFormulaire champs;
        champs << qMakePair(QStringLiteral("action"), QStringLiteral("get_ventes")) << qMakePair(QStringLiteral("idm"), idm)
               << qMakePair(QStringLiteral("id_suc"), branche) << qMakePair(QStringLiteral("start_date"), d) << qMakePair(QStringLiteral("end_date"), f);
        const QString script = QStringLiteral("/zolt/mob/api_historique.php");
        const ReponseApi rep = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(15));
        QString erreur;
        // The checks go from the outside in, and the first that fails gives the message:
        // transport, HTTP status, a body that does not start as a JSON object, then a refusal
        // stated by the server itself.
        if (!rep.ok) erreur = rep.erreur;
        else if (rep.statutHttp != 200) erreur = QStringLiteral("HTTP %1").arg(rep.statutHttp);
        else if (!rep.corps.trimmed().startsWith('{')) {
            journal(QStringLiteral("[api_historique] reponse non-JSON: ") + QString::fromUtf8(rep.corps.trimmed()));
            erreur = QStringLiteral("Reponse serveur invalide");
        } else if (!rep.succes()) erreur = rep.message().isEmpty() ? QStringLiteral("Erreur API historique") : rep.message();
        // A server error thus takes the same path as other exceptions, and chargerPeriode turns it
        // into a message.
        if (!erreur.isEmpty()) throw std::runtime_error(erreur.toStdString());
        // The raw array is kept because the lines below hold just what the list and its actions
        // need; the details dialog reads the other fields from it without a second request. An
        // answer without this key gives an empty list.
        r.source = rep.json.value(QStringLiteral("ventes")).toArray();
        r.lignes.reserve(r.source.size());
        for (int i = 0; i < r.source.size(); ++i) {
            const QJsonObject o = r.source.at(i).toObject();
            const auto texte = [&o](const char* k) { return texteOuVide(o.value(QLatin1String(k)).toVariant()); };
            const auto montant = [&o](const char* k) { return nombres::lireMontant(o.value(QLatin1String(k)).toVariant()); };
            LigneVente l;
            // Going through a variant accepts an id sent as a number or as text: 42 and "42" both
            // give 42.
            l.id = o.value(QLatin1String("id")).toVariant().toLongLong();
            l.produit = texte("produit");
            l.client = texte("client");
            l.date = texte("date_operation");
            l.heure = texte("heure");
            l.facture = texte("facture");
            l.devise = texte("devise");
            l.barcode = texte("barcode");
            l.qte = montant("qte");
            l.pv = montant("pv");
            l.remise = montant("remise");
            l.tva = montant("tva");
            // The position in the raw array, by which ligneComplete finds the full record. It
            // stays valid when filtering drops lines, since it does not depend on the position in
            // the list.
            l.source = i;
            r.lignes.append(std::move(l));
        }
        // The order of the server's answer is kept; the sort by id below concerns the local
        // branch.
        co_return r;
    }
    co_await _db.init();
    // The sold quantity wins when it is neither null nor zero: with qte_vente 3 and qte 12 the
    // line shows 3, with qte_vente 0 it shows 12. colonnesCompletes uses the same expression, so
    // the list and the details agree.
    QString sql = QStringLiteral(
        "SELECT v.id, v.produit, v.client, v.date_operation, v.heure, v.facture, v.devise, v.barcode, "
        "COALESCE(NULLIF(v.qte_vente, 0), v.qte) AS qte, v.pv, v.remise, v.tva FROM ventes v WHERE v.idm = ? AND v.status = 0 AND ");
    // The arguments are positional: idm, then the bounds of the period, then the branch. A
    // condition added to the text must have its value added at the same place.
    sql += periode_ventes::condition(QStringLiteral("v.date_operation"));
    QVariantList args{idm};
    args << periode_ventes::arguments(debut, fin);
    // An empty branch means no restriction, which the subtitle shows to an administrator as all
    // branches.
    if (!branche.isEmpty()) {
        sql += QStringLiteral(" AND v.id_suc = ?");
        args << branche;
    }
    // Newest first. Sorting the small lines here costs far less than SQLite's sort of whole
    // rows; ids are unique, so the order is the same.
    r.lignes = periode_ventes::lire(_db.db(), sql, args);
    std::sort(r.lignes.begin(), r.lignes.end(), [](const LigneVente& a, const LigneVente& b) { return a.id > b.id; });
    co_return r;
}

// Gives the fields for the details and the online deletion from the best source at hand: the raw
// server record, a fresh read by id, or else the short line held by the list. It always returns a
// map, though the last one has fewer keys.
QVariantMap HistoriqueVentes::ligneComplete(const LigneVente& l)
{
    if (l.source >= 0 && l.source < _sourceEnLigne.size()) return ligneServeur(_sourceEnLigne.at(l.source).toObject());
    // A negative source marks a line read from the local database. An online line is not looked up
    // there by its id.
    if (l.source < 0) {
        try {
            const auto lignes = _db.rawQuery(QStringLiteral("SELECT %1 FROM ventes v WHERE v.id = ?").arg(QLatin1String(colonnesCompletes)), {l.id});
            if (!lignes.isEmpty()) return lignes.first();
        } catch (const std::exception& e) {
            // A failed read is logged and not raised, so the dialog still opens with the list's
            // values.
            journal(QStringLiteral("❌ Détails de vente: ") + QString::fromUtf8(e.what()));
        }
    }
    // The line is gone meanwhile: what the list holds.
    return {{"id", l.id},         {"produit", l.produit}, {"client", l.client}, {"date_operation", l.date}, {"heure", l.heure},
            {"facture", l.facture}, {"devise", l.devise},  {"barcode", l.barcode}, {"qte", l.qte},           {"pv", l.pv},
            {"remise", l.remise},   {"tva", l.tva}};
}

// Loads a period and replaces the lists, the currency choice and the table. Several calls may
// overlap; errors of the reading are caught here, so callers may start it without awaiting it.
QCoro::Task<> HistoriqueVentes::chargerPeriode(QDate debut, QDate fin)
{
    QPointer<HistoriqueVentes> moi = this;
    // Only the newest load is shown: an older answer arriving late is dropped.
    const quint64 generation = ++_generation;
    // A counter rather than a flag, because loads and deletions can overlap: with two loads
    // running it goes 1, 2, 1, 0, and the first to finish does not lift the veil of the other.
    ++_occupe;
    rafraichir();
    Chargement lu;
    QString erreur;
    try {
        lu = co_await lire(debut, fin);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les ventes n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _fetchVentesOnline: ") + QString::fromUtf8(e.what()));
        erreur = QStringLiteral("Erreur de chargement: ") + QString::fromUtf8(e.what());
    }
    // Errors were only stored above, because showing one needs the screen; this test has to come
    // first.
    if (!moi) co_return;
    // Done before the generation test so that an outdated load also gives back its count;
    // otherwise the screen would stay busy.
    --_occupe;
    if (generation == _generation) {
        if (!erreur.isEmpty()) {
            message(erreur);
            // A failed online load empties the list, while a failed local one puts back the lines
            // already shown. Either way the code below runs as for a success.
            if (_enLigne == QLatin1String("oui")) lu = {};
            else lu = {_toutes, _sourceEnLigne};
        }
        // The lines and the raw array must change together, since each line's source is an index
        // into that array.
        _toutes = std::move(lu.lignes);
        _sourceEnLigne = std::move(lu.source);
        QStringList devises;
        for (const auto& l : _toutes) {
            const QString dv = l.devise.trimmed();
            if (!dv.isEmpty() && !devises.contains(dv)) devises << dv;
        }
        devises.sort();
        _devises = devises;
        // A currency absent from the new period would hide every line, with no entry in the box to
        // explain it. With USD chosen and a period that holds just FC, the filter goes back to all
        // currencies.
        if (!_devise.isEmpty() && !_devises.contains(_devise)) _devise.clear();
        _choixDevise->clear();
        // Its empty data is what choisirDevise receives, and an empty currency means no filter.
        _choixDevise->addItem(QStringLiteral("Toutes"), QString());
        for (const QString& dv : _devises) _choixDevise->addItem(dv, dv);
        // With no currency chosen, index -1 makes the box show its placeholder instead of the
        // first entry.
        _choixDevise->setCurrentIndex(_devise.isEmpty() ? -1 : _choixDevise->findData(_devise));
        // Cleared before filtering, because the rafraichir called from there uses it to leave the
        // waiting page.
        _chargement = false;
        appliquerFiltres();
    }
    // Also needed when an outdated result was dropped, as the busy count has changed.
    rafraichir();
}

// Rebuilds the shown list from _toutes, never from the previous result, so widening a search
// brings lines back. Currency and search add up: a line must pass both.
void HistoriqueVentes::appliquerFiltres()
{
    const QString s = _recherche->text().toLower();
    // Without a filter the shown lines are the loaded ones, shared: a year's copy cost as much
    // memory as the year itself.
    if (s.isEmpty() && _devise.isEmpty()) {
        _affichees = _toutes;
        _modele->remplacer(_affichees);
        rafraichir();
        return;
    }
    _affichees.clear();
    for (const auto& l : _toutes) {
        if (!_devise.isEmpty() && l.devise != _devise) continue;
        // One matching field is enough. The date is compared as its stored text, and the time,
        // barcode and amounts are not searched.
        if (!s.isEmpty() && !contientMinuscules(l.produit, s) && !contientMinuscules(l.client, s) && !contientMinuscules(l.date, s) &&
            !contientMinuscules(l.facture, s))
            continue;
        _affichees << l;
    }
    _modele->remplacer(_affichees);
    rafraichir();
}

// Stopping the timer avoids a second, identical pass when a keystroke was still waiting for its
// delay.
void HistoriqueVentes::filtrerMaintenant()
{
    _minuterie->stop();
    appliquerFiltres();
}

void HistoriqueVentes::choisirDevise(const QString& devise)
{
    _devise = devise;
    appliquerFiltres();
}

// Derives what the widgets show from the members and the selection, and changes none of those
// members, so it can be called at any time once construction has created the widgets.
void HistoriqueVentes::rafraichir()
{
    _sousTitre->setText(_role == QLatin1String("Admin") ? (_brancheFiltre.isEmpty() ? QStringLiteral("Toutes les succursales") : _nomBranche)
                                                        : _debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                                                              _fin.toString(QStringLiteral("dd/MM/yyyy")));
    _choixDevise->setVisible(!_devises.isEmpty());
    // Loading wins over emptiness, so the notice that no sale was found does not appear before the
    // first answer.
    _pile->setCurrentIndex(_chargement ? 0 : (_affichees.isEmpty() ? 2 : 1));
    const bool choisie = ligneChoisie() >= 0;
    for (auto* b : {_details, _imprimer, _supprimer}) b->setEnabled(choisie);
    for (auto* b : _raccourcis->buttons()) b->setChecked(b->objectName() == QStringLiteral("raccourci_") + _raccourci);
    // The veil serves later loads and deletions; the first load already has the waiting page.
    montrerVoile(_voile, occupe() && !_chargement);
}

// Returns -1 when nothing is selected. The details, print and delete methods accept that value and
// do nothing.
int HistoriqueVentes::ligneChoisie() const
{
    const auto rangs = _vue->selectionModel()->selectedRows();
    return rangs.isEmpty() ? -1 : rangs.first().row();
}

// The period is stored before loading so that the subtitle follows at once and a later branch
// choice reloads the same dates. The load is not awaited; chargerPeriode discards it if a newer
// one starts.
void HistoriqueVentes::definirPeriode(QDate debut, QDate fin)
{
    _debut = debut;
    _fin = fin;
    rafraichir();
    chargerPeriode(debut, fin);
}

void HistoriqueVentes::appliquerRaccourci(const QString& cle)
{
    const QDate j = Horloge::maintenant().date();
    QDate debut = j;
    // Weeks start on Monday, which Qt numbers 1: on a Wednesday, day 3, two days are taken off. A
    // key that matches none of these tests, such as today, leaves the start on the current day.
    if (cle == QLatin1String("week")) debut = j.addDays(-(j.dayOfWeek() - 1));
    else if (cle == QLatin1String("month")) debut = QDate(j.year(), j.month(), 1);
    else if (cle == QLatin1String("year")) debut = QDate(j.year(), 1, 1);
    _raccourci = cle;
    // Every shortcut ends today, unlike afficherMoisEnCours, which runs to the last day of the
    // month.
    definirPeriode(debut, j);
}

void HistoriqueVentes::afficherMoisEnCours()
{
    const QDate j = Horloge::maintenant().date();
    definirPeriode(QDate(j.year(), j.month(), 1), QDate(j.year(), j.month(), j.daysInMonth()));
}

void HistoriqueVentes::dialoguePeriode()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    d->setWindowTitle(QStringLiteral("Rechercher par période"));
    // The dialog frees itself once closed, so no pointer to it is kept.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* f = new QFormLayout(d);
    auto* debut = new QDateEdit(_debut, d);
    auto* fin = new QDateEdit(_fin, d);
    for (auto* e : {debut, fin}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The editors do not accept dates outside these limits, and each one is limited separately
        // from the other.
        e->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    }
    debut->setObjectName(QStringLiteral("dateDebut"));
    fin->setObjectName(QStringLiteral("dateFin"));
    f->addRow(QStringLiteral("Date de début"), debut);
    f->addRow(QStringLiteral("Date de fin"), fin);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    auto* ok = boutons->addButton(QStringLiteral("Rechercher"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("boutonRechercherPeriode"));
    annuler->setObjectName(QStringLiteral("boutonAnnulerPeriode"));
    f->addRow(boutons);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QPointer<HistoriqueVentes> moi = this;
    connect(boutons, &QDialogButtonBox::accepted, d, [d, debut, fin, moi] {
        d->accept();
        if (moi) moi->definirPeriode(debut->date(), fin->date());
    });
    // open() returns at once; the search itself starts from the accepted handler.
    d->open();
}

// Keeps the current period and changes just the branch, then reloads, since the lines in memory
// may cover a single branch.
QCoro::Task<> HistoriqueVentes::choisirSuccursale()
{
    QPointer<HistoriqueVentes> moi = this;
    // A local copy, so that the value lives in the coroutine for as long as the picker is open.
    const QString idm = _idm;
    const bool enLigne = _enLigne == QLatin1String("oui");
    const auto choix = co_await showSuccursalePicker(this, _db, idm, enLigne);
    // No choice means the picker was left without selecting a branch, and the current filter
    // stays.
    if (!moi || !choix) co_return;
    _brancheFiltre = choix->id;
    _nomBranche = choix->nom;
    co_await chargerPeriode(_debut, _fin);
}

void HistoriqueVentes::menuContextuel(const QPoint& p)
{
    const QModelIndex i = _vue->indexAt(p);
    // A right click below the last row hits no line and opens no menu.
    if (!i.isValid()) return;
    // Selects the row under the pointer so that the highlighted line and the buttons match what
    // the menu acts on.
    _vue->selectRow(i.row());
    QMenu menu(this);
    menu.addAction(QStringLiteral("Voir les détails"), this, [this, r = i.row()] { afficherDetails(r); });
    menu.addAction(QStringLiteral("Imprimer"), this, [this, r = i.row()] { imprimer(r); });
    menu.addAction(QStringLiteral("Supprimer"), this, [this, r = i.row()] { supprimer(r); });
    menu.exec(_vue->viewport()->mapToGlobal(p));
}

void HistoriqueVentes::afficherDetails(int ligne)
{
    // Covers both the -1 of ligneChoisie and a row beyond the current list.
    if (ligne < 0 || ligne >= _affichees.size()) return;
    const QVariantMap l = ligneComplete(_affichees[ligne]);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("detailsVente"));
    d->setWindowTitle(QStringLiteral("Détails de la Vente"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->resize(520, 600);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(QStringLiteral("Facture: ") + (valeurVide(l.value("facture")) ? QStringLiteral("N/A") : texteOuVide(l.value("facture"))) +
                                QStringLiteral(" - ") + texteOuVide(l.value("date_operation")),
                            d));
    auto* table = new QTableWidget(0, 2, d);
    table->setObjectName(QStringLiteral("tableDetails"));
    table->setAccessibleName(QStringLiteral("Détails"));
    table->setHorizontalHeaderLabels({QStringLiteral("Champ"), QStringLiteral("Valeur")});
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const auto& [cle, libelle] : libellesDetails()) {
        // A key missing from the record has no row, whereas a key present with a null value has
        // one that reads as not defined. The fallback map of ligneComplete therefore gives a
        // shorter table.
        if (!l.contains(cle)) continue;
        const int r = table->rowCount();
        table->insertRow(r);
        table->setItem(r, 0, new QTableWidgetItem(libelle));
        table->setItem(r, 1, new QTableWidgetItem(valeurDetail(cle, l.value(cle))));
    }
    v->addWidget(table, 1);
    const QString devise = valeurVide(l.value("devise")) ? QStringLiteral("FC") : texteOuVide(l.value("devise"));
    // Computed from the line of the list and not from the full record, so it equals the Total
    // column.
    auto* total = new QLabel(QStringLiteral("Total Vente: ") + QString::number(ModeleVentes::total(_affichees[ligne]), 'f', 2) + QLatin1Char(' ') + devise, d);
    total->setObjectName(QStringLiteral("totalVente"));
    v->addWidget(total);
    auto* fermer = bouton(QStringLiteral("Fermer"), d, QStringLiteral("boutonFermer"));
    connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    v->addWidget(fermer);
    d->open();
}

// Hands the print screen the invoice, date and client of the line. Without a navigator around this
// widget nothing happens.
void HistoriqueVentes::imprimer(int ligne)
{
    if (ligne < 0 || ligne >= _affichees.size()) return;
    const LigneVente& l = _affichees[ligne];
    if (auto* n = navigateurDe(this)) n->push(new ImprimerVentesEncoreScreen(l.facture, l.date, l.client));
}

// Goes through the role and right, the administrator guard and the confirmation before deleting.
// Online, the server deletes and the line is taken out of memory; locally, the database is changed
// first, then the list reloads and the sale and product are sent.
QCoro::Task<> HistoriqueVentes::supprimer(int ligne)
{
    if (ligne < 0 || ligne >= _affichees.size()) co_return;
    QPointer<HistoriqueVentes> moi = this;
    // A copy and not a reference: the waits below leave time for a load or a filter to replace
    // _affichees.
    const LigneVente l = _affichees[ligne];
    // Checked first so that a user without the right is told at once, without facing the guard or
    // the confirmation.
    if (!SuppressionVente::autorise(_role, _droit)) {
        message(QStringLiteral("Action non autorisée pour ce rôle."));
        co_return;
    }
    const bool garde = co_await AdminGuard::autoriser(this, QStringLiteral("supprimer une vente"));
    if (!moi || !garde) co_return;
    auto* q = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirmer la suppression"),
                              QStringLiteral("Voulez-vous vraiment supprimer cet enregistrement ? Cette action est irréversible."), QMessageBox::NoButton, this);
    q->setObjectName(QStringLiteral("confirmationSuppression"));
    q->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("boutonAnnulerSuppression"));
    auto* confirmer = q->addButton(QStringLiteral("Confirmer"), QMessageBox::AcceptRole);
    confirmer->setObjectName(QStringLiteral("boutonConfirmerSuppression"));
    co_await executerDialogue(q);
    // Any other way of closing the box, such as Escape, counts as a refusal.
    const bool ok = q->clickedButton() == confirmer;
    q->deleteLater();
    if (!moi || !ok) co_return;

    if (_enLigne == QLatin1String("oui")) {
        ++_occupe;
        rafraichir();
        QString erreur;
        try {
            const QString nom = _nom;
            co_await SuppressionVente::supprimerEnLigne(ligneComplete(l), nom);
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        if (!moi) co_return;
        --_occupe;
        if (erreur.isEmpty()) {
            message(QStringLiteral("Vente supprimée avec succès."));
            // The line leaves both lists without a reload. The raw array keeps its entry on
            // purpose of position: taking out entry 2 would make a line whose source is 3 point at
            // the former entry 4.
            const auto autre = [&](const LigneVente& x) { return x.id == l.id; };
            _toutes.removeIf(autre);
            _affichees.removeIf(autre);
            _modele->remplacer(_affichees);
        } else {
            journal(QStringLiteral("Erreur _deleteVenteOnline: ") + erreur);
            message(QStringLiteral("Erreur lors de la suppression: ") + erreur);
        }
        rafraichir();
        co_return;
    }

    QString resultat;
    try {
        // The branch passed is the one from the user's preferences, not the one chosen to filter
        // the list.
        resultat = SuppressionVente::supprimerLocale(_db, l.id, prefs().texte(QStringLiteral("idm")), _brancheUtilisateur, _nom);
    } catch (const std::exception& e) {
        message(messageEchecBase(e, QStringLiteral("La vente n'a pas été supprimée.")));
        co_return;
    }
    message(resultat);
    // The outcome is recognised by its exact text, so this wording must stay identical to the one
    // supprimerLocale returns. When nothing was deleted there is nothing to reload or send.
    if (resultat == QStringLiteral("Vente non trouvée dans la base de données.")) co_return;
    // Not awaited, so the list refreshes while the sends below are under way.
    initialiser();
    ++_occupe;
    rafraichir();
    const QString m1 = co_await SuppressionVente::envoyerVentes(_db);
    if (moi) message(m1);
    // The product is sent by its barcode, so a line without one stops at the sale.
    if (!valeurVide(l.barcode)) {
        const QString code = l.barcode;
        const QString m2 = co_await SuppressionVente::envoyerProduit(_db, code);
        if (moi) message(m2);
    }
    if (!moi) co_return;
    // Matches the single increment made before the two sends, which keeps the veil up until both
    // have finished.
    --_occupe;
    rafraichir();
}

// Shows nothing when the screen is no longer the one displayed, so a late answer does not put its
// message over another screen. The object must still exist: callers test their QPointer
// beforehand.
void HistoriqueVentes::message(const QString& t)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, t);
}

// Goes back to the main screen of the stored business sector, with the till as the default when no
// sector matches.
void HistoriqueVentes::retour()
{
    const QString s = prefs().texte(QStringLiteral("secteur"));
    QString nom = QStringLiteral("CaisseScreen");
    if (s == QLatin1String("RESTAURANT")) nom = QStringLiteral("RestaurantManagementScreen");
    else if (secteurParmi(s, {"SALLE DE JEUX", "HOTEL", "APPARTEMENTS", "LOCATION DES BIENS"})) nom = QStringLiteral("BiensLocationScreen");
    QWidget* e = creerEcranDisponible(nom);
    auto* n = navigateurDe(this);
    if (!n) {
        // The new screen was never handed to a navigator, so it must be freed here; deleting a
        // null pointer does nothing.
        delete e;
        return;
    }
    // Replacing rather than pushing keeps this screen from staying underneath. If the sector's
    // screen could not be created, the previous screen is used, and failing that the home screen.
    if (e) n->replace(e);
    else if (n->profondeur() > 1) n->pop();
    else allerAccueil(this);
}
}
