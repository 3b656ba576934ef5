/*
 * Lists the branch's fee types as a table or as cards, and adds, edits and deletes them in the
 * local fraisAutres table or, when internet_only is "oui", through the online calls of the data
 * service. refreshFrais fills _affiches and redessiner rebuilds both views from it, so a view's
 * row number is an index into _affiches. The dialogs start coroutines that call addFrais,
 * updateFrais or deleteFrais and turn what these throw into messages. A local write is followed by
 * an upload that is not awaited, then by a reload. The screen may be closed during a wait, so
 * coroutines watch it through a QPointer and keep the data service alive with a shared pointer.
 */
#include "ecole/frais_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/vue_liste.h"
#include "ecole/cles_ecole.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "services/envoi_par_lots.h"
#include "ecole/terms.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ecole/rapport_ecole.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {

QString txtFrais(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

// The fallback serves only when getString returns no value; a preference stored as an empty string
// comes back empty.
QString prefFrais(const char* cle, const QString& repli)
{
    return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(repli);
}

// Read at each operation, so a changed preference counts from the next one. Anything but exactly
// "oui", an absent preference included, means the local table.
bool fraisEnLigne() { return prefFrais("internet_only", QStringLiteral("non")) == QLatin1String("oui"); }

const QString tableFrais = QStringLiteral("fraisAutres");

// The publics of the "Concerne" list: label and stored value.
const QList<QPair<QString, QString>>& publics()
{
    // "Tous" must stay first: the dialog falls back to index 0 when a fee's stored value matches
    // none of these.
    static const QList<QPair<QString, QString>> p{{QStringLiteral("Tous"), QString()},
                                                  {QStringLiteral("Nouveaux inscrits"), QStringLiteral("nouveaux")},
                                                  {QStringLiteral("Anciens (réinscrits)"), QStringLiteral("anciens")}};
    return p;
}

QString montantEtDevise(const QVariantMap& l)
{
    return montantEcole(nombres::lireMontant(l.value(QStringLiteral("montant")))) + txtFrais(l, "devise");
}
}

const QStringList& FraisScreen::devises()
{
    // The text itself is what a fee stores, so renaming an entry here leaves existing fees with
    // the old text.
    static const QStringList d{QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")};
    return d;
}

// A blank amount reads as zero. One that cannot be read gives a result that tests false and
// carries the message to show.
nombres::Saisie FraisScreen::lireMontantSaisi(const QString& texte, const QString& devise)
{
    return nombres::lireSaisieMontant(texte, devise, {.videVautZero = true});
}

// Splits the stored scope into class codes, dropping blanks: " 1A, 2B,," gives 1A and 2B. An empty
// scope gives an empty list, which stands for all classes. The dialog's save joins the codes with
// commas again.
QStringList FraisScreen::codesPortee(const QString& portee)
{
    QStringList r;
    for (const QString& p : portee.split(QLatin1Char(',')))
        if (const QString t = p.trimmed(); !t.isEmpty()) r << t;
    return r;
}

// An empty list is worded as all classes, not as zero classes. Three codes give the number 3
// followed by the word Terms supplies for a class.
QString FraisScreen::texteClasses(const QStringList& codes)
{
    if (codes.isEmpty()) return QStringLiteral("Toutes les ") + Terms::classes().toLower();
    return QString::number(codes.size()) + QLatin1Char(' ') + Terms::classeMin() + QStringLiteral("(s) sélectionnée(s)");
}

// Creates the widgets once; later changes go through redessiner, which refills the models. The
// dialogs are made on demand.
FraisScreen::FraisScreen(QWidget* parent)
    : EcranModule(QStringLiteral("FraisScreen"), QStringLiteral("Frais"), parent), _donnees(std::make_shared<EcoleDataService>())
{
    retourAuTableauDeBord(this);
    _champRecherche = champRechercheEcole(QStringLiteral("Rechercher un frais..."));
    // Each change of the text starts its own load, so several can be in flight together.
    // refreshFrais sorts out which answer counts.
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& texte) {
        _recherche = texte;
        refreshFrais();
    });
    ajouterAction(_champRecherche);
    menuSynchroEcole(this, QStringLiteral("menuFrais"), QStringLiteral("Autres Frais"));

    auto* corpsListe = new QWidget(this);
    auto* racine = new QVBoxLayout(corpsListe);
    racine->setContentsMargins(0, 0, 0, 0);
    _progres = barreAttenteEcole(QStringLiteral("chargementFrais"), corpsListe, 4);
    racine->addWidget(_progres);

    _pages = new QStackedWidget(corpsListe);
    auto* pageVide = new QWidget(_pages);
    auto* lv = new QVBoxLayout(pageVide);
    auto* symbole = new QLabel(pageVide);
    symbole->setPixmap(icone(QStringLiteral("payments"), QColor(0xbd, 0xbd, 0xbd)).pixmap(96, 96));
    symbole->setAlignment(Qt::AlignCenter);
    auto* vide = new QLabel(QStringLiteral("Aucun frais"), pageVide);
    vide->setObjectName(QStringLiteral("listeVide"));
    vide->setAlignment(Qt::AlignCenter);
    vide->setStyleSheet(QStringLiteral("color:#757575; font-size:16px;"));
    lv->addStretch();
    lv->addWidget(symbole);
    lv->addWidget(vide);
    lv->addStretch();
    // The empty page has to be added first, because redessiner selects it by index 0.
    _pages->addWidget(pageVide);

    _modeleTableau = new QStandardItemModel(this);
    _tableau = vueListe(_modeleTableau, QStringLiteral("tableauFrais"), QStringLiteral("Frais"), _pages);
    _tableau->horizontalHeader()->setStretchLastSection(true);
    connect(_tableau, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        // The "Actions" cell: the pencil's half edits, the bin's half deletes.
        if (i.column() != 3) return;
        const QVariantMap l = _affiches.value(i.row());
        // The clicked signal gives the cell but not the point, so the cursor is mapped into the
        // viewport, the same coordinates visualRect uses. For a cell from x 300 to 399 the centre
        // is 349: a click at 320 edits and one at 360 deletes.
        const QRect r = _tableau->visualRect(i);
        const QPoint p = _tableau->viewport()->mapFromGlobal(QCursor::pos());
        if (p.x() >= r.center().x())
            showDeleteDialog(l);
        else
            showEditDialog(l);
    });
    _pages->addWidget(_tableau);

    _modeleCartes = new QStandardItemModel(this);
    _cartes = vueCartesEcole(_modeleCartes, QStringLiteral("cartesFrais"), QStringLiteral("Frais"), _pages);
    _cartes->setIconSize(QSize(32, 32));
    auto menuLigne = [this](QAbstractItemView* vue, const QPoint& p) {
        const QModelIndex i = vue->indexAt(p);
        if (!i.isValid()) return;
        // Copied before the menu opens. exec runs an event loop, during which a reload can replace
        // _affiches, and the choice must still apply to the row that was clicked.
        const QVariantMap l = _affiches.value(i.row());
        QMenu m(this);
        QAction* modif = m.addAction(QStringLiteral("Modifier"));
        QAction* suppr = m.addAction(QStringLiteral("Supprimer"));
        // Null when the menu is dismissed, in which case neither test below matches.
        QAction* choix = m.exec(vue->viewport()->mapToGlobal(p));
        if (choix == modif) showEditDialog(l);
        if (choix == suppr) showDeleteDialog(l);
    };
    _tableau->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_tableau, &QWidget::customContextMenuRequested, this, [this, menuLigne](const QPoint& p) { menuLigne(_tableau, p); });
    connect(_cartes, &QWidget::customContextMenuRequested, this, [this, menuLigne](const QPoint& p) { menuLigne(_cartes, p); });
    _pages->addWidget(_cartes);
    racine->addWidget(_pages, 1);

    auto* pied = new QHBoxLayout;
    auto* modifier = boutonEcole(QStringLiteral("Modifier"), QStringLiteral("boutonModifier"), corpsListe);
    modifier->setIcon(icone(QStringLiteral("edit"), QColor(0x0D, 0x47, 0xA1)));
    connect(modifier, &QPushButton::clicked, this, [this] {
        if (const QVariantMap l = ligneChoisie(); !l.isEmpty()) showEditDialog(l);
    });
    auto* supprimer = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("boutonSupprimer"), corpsListe);
    supprimer->setIcon(icone(QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28)));
    connect(supprimer, &QPushButton::clicked, this, [this] {
        if (const QVariantMap l = ligneChoisie(); !l.isEmpty()) showDeleteDialog(l);
    });
    pied->addWidget(modifier);
    pied->addWidget(supprimer);
    pied->addStretch();
    auto* plus = boutonAjoutEcole(QStringLiteral("Ajouter Frais"), corpsListe);
    connect(plus, &QPushButton::clicked, this, [this] { showAddDialog(); });
    pied->addWidget(plus);
    racine->addLayout(pied);
    corps()->insertWidget(0, corpsListe, 1);

    // Sets the headers and the current page before there is data. initialiser is not awaited, as a
    // constructor cannot wait; the load goes on once the event loop runs.
    redessiner();
    initialiser();
}

FraisScreen::~FraisScreen() = default;

// A counter rather than a flag, because loads overlap. Two quick searches take it to 2, and the
// progress bar stays until both have ended. Each +1 needs its -1, or the bar never goes away.
void FraisScreen::occupation(int delta)
{
    _occupations += delta;
    redessiner();
}

// The order matters: the database must be open before the table is created, and the table must
// exist before a column can be added to it. The sector is set before the first load, so the
// wording from Terms is in place by then.
QCoro::Task<> FraisScreen::initialiser()
{
    QPointer<FraisScreen> self(this);
    co_await bdd().database();
    if (!self) co_return;
    checkAndCreateProduitsTable();
    modifierTableFrais();
    _donnees->refresh();
    Terms::setSecteur(prefFrais("secteur", {}));
    co_await refreshFrais();
}

// A failure is written to the journal and not thrown, so initialiser goes on to the column step
// and the load. The existence test only chooses the journal line, since the statement itself
// tolerates an existing table.
void FraisScreen::checkAndCreateProduitsTable()
{
    try {
        if (bdd().db().tableExiste(tableFrais)) {
            journal(QStringLiteral("La table 'fraisAutres' existe déjà."));
            return;
        }
        // SQLite takes the bare word no as a text default. An iu left at this default is what
        // updateFrais and deleteFrais recognise as a row without a server key. status starts at 0
        // and a deletion sets it to 1.
        bdd().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS fraisAutres (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL DEFAULT no, "
                                     "idm TEXT NOT NULL DEFAULT no, id_suc TEXT NOT NULL DEFAULT no, iu TEXT NOT NULL DEFAULT no, "
                                     "code TEXT NOT NULL DEFAULT no, montant REAL NOT NULL DEFAULT 0.00, devise TEXT, "
                                     "public_cible TEXT DEFAULT '', portee_classes TEXT DEFAULT '', status TEXT NOT NULL DEFAULT 0, "
                                     "etat TEXT DEFAULT 'no')"));
        journal(QStringLiteral("La table 'fraisAutres' a été créée avec succès."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'fraisAutres': ") + QString::fromUtf8(e.what()));
    }
}

void FraisScreen::modifierTableFrais()
{
    // An older table lacks the currency; a table that has it refuses the statement, which is fine.
    try {
        bdd().execute(QStringLiteral("ALTER TABLE fraisAutres ADD COLUMN devise TEXT"));
        journal(QStringLiteral("Colonne 'devise' ajoutée à fraisAutres."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("fraisAutres.devise : ") + QString::fromUtf8(e.what()));
    }
}

// Loads the fee types, filters them by the current search and redraws. After an error the rows
// shown before stay in place, with a message.
QCoro::Task<> FraisScreen::refreshFrais()
{
    QPointer<FraisScreen> self(this);
    // Copied before the wait and compared afterwards. If "ca" is typed, then "cant", and the
    // answer for "ca" arrives last, it is dropped because the field now holds "cant".
    const QString recherche = _recherche.toLower();
    occupation(+1);
    try {
        // The temporary copy of the shared pointer lives until the awaited call ends, so the
        // service survives a screen closed meanwhile.
        const Lignes lignes = co_await std::shared_ptr(_donnees)->getFrais();
        if (!self) co_return;
        // A later search may have finished first: only the latest search's rows are shown.
        if (recherche == _recherche.toLower()) {
            // The filter runs here on the complete list: a fee stays if its name or its code
            // contains the search, without regard to case.
            Lignes gardees;
            for (const auto& l : lignes)
                if (recherche.isEmpty() || txtFrais(l, "nom").toLower().contains(recherche) || txtFrais(l, "code").toLower().contains(recherche))
                    gardees << l;
            _affiches = std::move(gardees);
        }
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les frais n'ont pas pu être chargés.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur de chargement des frais : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after rows were shown, after a stale answer and after an error. Only a closed screen
    // skips it, and its counter is gone with it. This call also draws the new rows.
    occupation(-1);
}

// Throws RefusFrais when another fee has the same name or code. Outer spaces are ignored but case
// is not: "Cantine " clashes with "Cantine", while "cantine" does not.
QCoro::Task<> FraisScreen::doublon(QString nom, QString code, qint64 sauf)
{
    // Every live fee type of the branch counts, not only those the search shows: a payment finds
    // its fee by the code, and a scale line by the name.
    const Lignes tous = co_await std::shared_ptr(_donnees)->getFrais();
    for (const auto& l : tous) {
        // An edit passes its own id so that a fee does not clash with itself. An addition passes
        // -1, which excludes no row.
        if (sauf >= 0 && l.value(QStringLiteral("id")).toLongLong() == sauf) continue;
        // The test is for a null code, not an empty one: updateFrais passes QString() to compare
        // names alone.
        if (txtFrais(l, "nom").trimmed() == nom.trimmed() || (!code.isNull() && txtFrais(l, "code").trimmed() == code.trimmed()))
            throw RefusFrais(QStringLiteral("Un frais avec ce nom ou ce code existe déjà."));
    }
}

// Refuses a blank name or code, then a duplicate, before anything is written. What it throws is
// meant for the dialog, which stays open on it.
QCoro::Task<> FraisScreen::addFrais(SaisieFrais s)
{
    QPointer<FraisScreen> self(this);
    // Keeps the service alive for the whole call. The reference below would dangle if the screen
    // were closed during a wait and had held the last pointer.
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    if (s.nom.trimmed().isEmpty()) throw RefusFrais(QStringLiteral("Veuillez saisir le nom du frais"));
    if (s.code.trimmed().isEmpty()) throw RefusFrais(QStringLiteral("Veuillez saisir le code du frais"));
    // One key for either path. It is stored with the fee, and later edits and deletions name the
    // row to the server by it.
    const QString iu = cleSecondeEcole();
    co_await doublon(s.nom, s.code, -1);
    if (!self) co_return;
    if (fraisEnLigne()) {
        // Awaited, so a failure reaches the dialog before it closes. The amount travels as text
        // here, while the local insert below stores it as a number.
        co_await donnees.addRefOnline(tableFrais, champsDe("nom", s.nom, "code", s.code, "montant", nombres::reelCourt(s.montant), "devise", s.devise,
                                                           "public_cible", s.publicCible, "portee_classes", s.classes, "iu", iu));
        if (self) co_await refreshFrais();
        co_return;
    }
    QVariantMap v{{QStringLiteral("nom"), s.nom},
                  {QStringLiteral("code"), s.code},
                  {QStringLiteral("montant"), s.montant},
                  {QStringLiteral("idm"), prefFrais("idm", QStringLiteral("no"))},
                  {QStringLiteral("iu"), iu},
                  {QStringLiteral("devise"), s.devise},
                  {QStringLiteral("public_cible"), s.publicCible},
                  {QStringLiteral("portee_classes"), s.classes},
                  {QStringLiteral("id_suc"), prefFrais("idsuc", QStringLiteral("no"))}};
    // The values carry no id, so SQLite assigns the next one.
    bdd().insert(tableFrais, v, Conflit::Remplacer);
    // Not awaited: the dialog closes without waiting for the network, and a failed upload ends in
    // the journal. It must follow the insert, because the upload reads its rows from the table.
    envoiFraisAutres();
    co_await refreshFrais();
}

// Searches only the rows on display and returns an empty key when the fee is not among them.
// Callers treat an empty key and "no" alike.
QString FraisScreen::cleDe(qint64 id) const
{
    for (const auto& l : _affiches)
        if (txtFrais(l, "id") == QString::number(id)) return txtFrais(l, "iu");
    return {};
}

// Changes everything the dialog offers except the code, which neither the local update nor the
// online call contains.
QCoro::Task<> FraisScreen::updateFrais(qint64 id, SaisieFrais s)
{
    QPointer<FraisScreen> self(this);
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    if (s.nom.trimmed().isEmpty()) throw RefusFrais(QStringLiteral("Veuillez saisir le nom du frais"));
    // Looked up before the first wait: a search finishing meanwhile could take the fee out of
    // _affiches, and its key would no longer be found.
    const QString iu = cleDe(id);
    co_await doublon(s.nom, QString(), id);
    if (!self) co_return;
    if (fraisEnLigne()) {
        // A row the server never keyed cannot be named to it.
        if (!iu.isEmpty() && iu != QLatin1String("no"))
            co_await donnees.updateRefOnline(tableFrais, iu, champsDe("nom", s.nom, "montant", nombres::reelCourt(s.montant), "devise", s.devise,
                                                                      "public_cible", s.publicCible, "portee_classes", s.classes));
        if (self) co_await refreshFrais();
        co_return;
    }
    const QVariantMap v{{QStringLiteral("nom"), s.nom},
                        {QStringLiteral("montant"), s.montant},
                        {QStringLiteral("devise"), s.devise},
                        {QStringLiteral("public_cible"), s.publicCible},
                        {QStringLiteral("portee_classes"), s.classes}};
    bdd().update(tableFrais, v, QStringLiteral("id=?"), {id});
    envoiFraisAutres();
    co_await refreshFrais();
}

// Returns false only when the role is not exactly "Admin", an absent role included. The message is
// then already shown and no data is touched. Other failures are thrown.
QCoro::Task<bool> FraisScreen::deleteFrais(qint64 id)
{
    QPointer<FraisScreen> self(this);
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    if (prefFrais("role", QString()) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."),
                               BarreMessage::rouge());
        co_return false;
    }
    const QString iu = cleDe(id);
    if (fraisEnLigne()) {
        if (!iu.isEmpty() && iu != QLatin1String("no")) co_await donnees.deleteRefOnline(tableFrais, iu);
        if (self) co_await refreshFrais();
        co_return true;
    }
    // A soft delete: the row stays in the table with status 1, so the upload that follows still
    // has a row to send.
    bdd().update(tableFrais, {{QStringLiteral("status"), 1}}, QStringLiteral("id=?"), {id});
    envoiFraisAutres();
    co_await refreshFrais();
    co_return true;
}

// Runs one upload at a time and merges the requests that arrive meanwhile. Three writes during an
// upload set the same flag, so they cause one further pass, not three.
QCoro::Task<> FraisScreen::envoiFraisAutres()
{
    // Two uploads of the same rows in flight could reach the server out of order.
    if (_envoiEnCours) {
        _envoiDemande = true;
        co_return;
    }
    QPointer<FraisScreen> self(this);
    _envoiEnCours = true;
    redessiner();
    do {
        // Cleared before the pass, not after it. A write made while the pass is running sets the
        // flag again and gets a pass of its own; clearing it afterwards would lose that request.
        _envoiDemande = false;
        co_await envoyerUneFois();
        // With the screen gone, the loop condition and the lines after it would read destroyed
        // members.
        if (!self) co_return;
    } while (_envoiDemande);
    _envoiEnCours = false;
    redessiner();
}

// Handles its own failures by writing them to the journal. envoiFraisAutres relies on this: an
// exception escaping here would leave _envoiEnCours set, and later requests would only raise the
// flag.
QCoro::Task<> FraisScreen::envoyerUneFois()
{
    QPointer<FraisScreen> self(this);
    // Read once, so the rows selected and the identifiers sent with them belong to the same branch
    // even if the preferences change during the upload.
    const QString idm = prefFrais("idm", {}), idsuc = prefFrais("idsuc", {});
    try {
        // Only what changed here and waits to go up, within the table's turn of the uploads, marked
        // sent once the server took it: a fee received, or already sent, is not posted again over
        // another device's change, and the background pass does not send what this sent.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("fraisAutres");
        envoi.condition = QStringLiteral("idm=? AND id_suc=?");
        envoi.arguments = {idm, idsuc};
        const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [idm, idsuc](const Lignes& aEnvoyer) -> QCoro::Task<QString> {
            QJsonArray lignes;
            for (const auto& l : aEnvoyer) lignes.append(QJsonObject::fromVariantMap(l));
            co_await envoyerLignesEcole(QStringLiteral("sync_frais_autres.php"), QStringLiteral("frais_autres"), lignes, idm, idsuc);
            co_return QString();
        });
        // Thrown to the handler just below, so having nothing to send leaves a journal line and no
        // message on screen.
        if (r.lignes == 0) throw ErreurEcole(QStringLiteral("Aucune donnée à synchroniser !"));
        // Only the message needs the screen; the upload itself has finished whether or not it is
        // still open.
        if (self) BarreMessage::afficher(this, QStringLiteral("Frais autres synchronisés en ligne avec succès !"), BarreMessage::vert());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ sync_frais_autres.php : ") + texteErreurEcole(e));
    }
}

bool FraisScreen::tableauAffiche() const { return _pages->currentWidget() == _tableau; }

void FraisScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    _champRecherche->setMinimumWidth(width() >= largeurTableau ? 300 : 120);
    // The width decides between table and cards, so a resize has to choose the page again.
    redessiner();
}

// Rebuilds both models from _affiches whichever view is shown, so that crossing the width limit
// only has to switch pages. It is called for new rows, a changed counter, an upload starting or
// ending, and a resize.
void FraisScreen::redessiner()
{
    const bool large = width() >= largeurTableau;
    // Saved before the models are cleared, since clearing loses the current index. The value is -1
    // when nothing is selected.
    const int ligneTableau = _tableau->currentIndex().row(), ligneCarte = _cartes->currentIndex().row();
    _modeleTableau->clear();
    _modeleTableau->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Montant"), QStringLiteral("Code"), QStringLiteral("Actions")});
    _modeleCartes->clear();
    const QIcon badge = icone(QStringLiteral("attach_money"), QColor(0x2e, 0x7d, 0x32));
    for (const auto& l : std::as_const(_affiches)) {
        auto* nom = new QStandardItem(txtFrais(l, "nom"));
        QFont gras = nom->font();
        gras.setBold(true);
        nom->setFont(gras);
        auto* code = new QStandardItem(txtFrais(l, "code"));
        code->setForeground(QColor(0x75, 0x75, 0x75));
        auto* actions = new QStandardItem(icone(QStringLiteral("edit"), QColor(0x0D, 0x47, 0xA1)), QStringLiteral("Modifier / Supprimer"));
        actions->setToolTip(QStringLiteral("Modifier / Supprimer"));
        _modeleTableau->appendRow({nom, new QStandardItem(montantEtDevise(l)), code, actions});

        auto* carte = new QStandardItem(badge, txtFrais(l, "nom") + QStringLiteral("\nMontant: ") + montantEtDevise(l) + QStringLiteral("\n")
                                                   + txtFrais(l, "code"));
        // Gives assistive tools the fee's name alone, in place of the three lines of the card's
        // text.
        carte->setData(txtFrais(l, "nom"), Qt::AccessibleTextRole);
        _modeleCartes->appendRow(carte);
    }
    _tableau->resizeColumnsToContents();
    // Set again at each rebuild, because clear() takes the columns away.
    _tableau->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The selection comes back by position, not by id: after a reload the same row number may hold
    // another fee. With row 2 selected and only two rows left, 2 < 2 fails and nothing is
    // selected.
    if (ligneTableau >= 0 && ligneTableau < _modeleTableau->rowCount()) _tableau->selectRow(ligneTableau);
    if (ligneCarte >= 0 && ligneCarte < _modeleCartes->rowCount()) _cartes->setCurrentIndex(_modeleCartes->index(ligneCarte, 0));
    // The empty page waits until no load is running. While the first rows are awaited, the user
    // sees a blank list under the progress bar, not the claim that there are no fees.
    if (_affiches.isEmpty() && _occupations == 0)
        _pages->setCurrentIndex(0);
    else
        _pages->setCurrentWidget(large ? static_cast<QWidget*>(_tableau) : _cartes);
    _progres->setVisible(_occupations > 0 || _envoiEnCours);
}

// Reads the selection of the view on display. On the empty page it asks the cards, whose model has
// no rows then, and so returns an empty map, which the buttons take as nothing to do.
QVariantMap FraisScreen::ligneChoisie() const
{
    const QModelIndex i = tableauAffiche() ? _tableau->currentIndex() : _cartes->currentIndex();
    return i.isValid() ? _affiches.value(i.row()) : QVariantMap();
}

// Returns while the dialog is still open. The dialog deletes itself on closing, so the pointer is
// good only until then.
QDialog* FraisScreen::showAddDialog()
{
    QDialog* d = dialogue(false, {});
    d->open();
    return d;
}

QDialog* FraisScreen::showEditDialog(const QVariantMap& ligne)
{
    QDialog* d = dialogue(true, ligne);
    d->open();
    return d;
}

// Builds both dialogs. For an addition the row is empty, so the fields read from it start blank
// and the scope starts at all classes. The code field exists only when adding, which leaves the
// code of an existing fee fixed.
QDialog* FraisScreen::dialogue(bool edition, const QVariantMap& ligne)
{
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(edition ? QStringLiteral("dialogueModification") : QStringLiteral("dialogueAjout"));
    d->setWindowTitle(edition ? QStringLiteral("Modifier un frais : ") + txtFrais(ligne, "nom") : QStringLiteral("Ajouter Frais"));
    d->setAccessibleName(d->windowTitle());
    d->setMinimumWidth(420);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(d->windowTitle(), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    titre->setWordWrap(true);
    l->addWidget(titre);

    auto* formulaire = new QFormLayout;
    auto champ = [d, formulaire](const QString& libelle, const QString& nom, const QString& valeur) {
        auto* e = new QLineEdit(valeur, d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        formulaire->addRow(libelle, e);
        return e;
    };
    QLineEdit* nom = champ(QStringLiteral("Nom"), QStringLiteral("champNom"), txtFrais(ligne, "nom"));
    // Null in the edit dialog; the save handler tests this pointer before reading it.
    QLineEdit* code = edition ? nullptr : champ(QStringLiteral("Code"), QStringLiteral("champCode"), QString());
    QString montantInitial;
    if (edition) montantInitial = nombres::reelCourt(nombres::lireMontant(ligne.value(QStringLiteral("montant"))));
    QLineEdit* montant = champ(QStringLiteral("Montant"), QStringLiteral("champMontant"), montantInitial);
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    // The add dialog offers a fixed list and remembers the choice for the next one; the edit
    // dialog takes typed text too, with the same list in a chooser.
    QComboBox* choixDevise = nullptr;
    QLineEdit* champDevise = nullptr;
    if (!edition) {
        choixDevise = new QComboBox(d);
        choixDevise->setObjectName(QStringLiteral("choixDevise"));
        choixDevise->setAccessibleName(QStringLiteral("Devise"));
        // The blank first entry lets a fee be saved without a currency, and is what stays selected
        // when no earlier choice is remembered.
        choixDevise->addItem(QString());
        choixDevise->addItems(devises());
        choixDevise->setCurrentText(_deviseRetenue);
        connect(choixDevise, &QComboBox::currentTextChanged, this, [this](const QString& t) { _deviseRetenue = t; });
        formulaire->addRow(QStringLiteral("Devise"), choixDevise);
    } else {
        auto* ligneDevise = new QHBoxLayout;
        champDevise = new QLineEdit(txtFrais(ligne, "devise"), d);
        champDevise->setObjectName(QStringLiteral("champDevise"));
        champDevise->setAccessibleName(QStringLiteral("Devise"));
        auto* choisir = boutonEcole(QStringLiteral("Choisir"), QStringLiteral("choisirDevise"), d);
        choisir->setAccessibleName(QStringLiteral("Choisir la devise"));
        connect(choisir, &QPushButton::clicked, this, [this, champDevise] { _showCategoryModal(champDevise); });
        ligneDevise->addWidget(champDevise, 1);
        ligneDevise->addWidget(choisir);
        formulaire->addRow(QStringLiteral("Devise"), ligneDevise);
    }

    // Targeting: the public and the classes.
    auto* publicCible = new QComboBox(d);
    publicCible->setObjectName(QStringLiteral("choixPublic"));
    publicCible->setAccessibleName(QStringLiteral("Concerne"));
    for (const auto& [libelle, valeur] : publics()) publicCible->addItem(libelle, valeur);
    // Trimmed and lowered to match the list: " Nouveaux" finds "nouveaux" at index 1. An unmatched
    // value gives -1, which the next line turns into 0, the "Tous" entry.
    const int indexPublic = publicCible->findData(txtFrais(ligne, "public_cible").trimmed().toLower());
    publicCible->setCurrentIndex(std::max(indexPublic, 0));
    formulaire->addRow(QStringLiteral("Concerne"), publicCible);

    // One list shared by the save handler and the class chooser. The chooser edits it in place,
    // and the save reads whatever it holds at that moment.
    auto codes = std::make_shared<QStringList>(codesPortee(txtFrais(ligne, "portee_classes")));
    auto* ligneClasses = new QHBoxLayout;
    auto* champClasses = new QLineEdit(texteClasses(*codes), d);
    champClasses->setObjectName(QStringLiteral("champClasses"));
    champClasses->setAccessibleName(QStringLiteral("S'applique à"));
    champClasses->setReadOnly(true);
    auto* choisirClasses = boutonEcole(QStringLiteral("Choisir"), QStringLiteral("choisirClasses"), d);
    choisirClasses->setAccessibleName(QStringLiteral("Choisir les ") + Terms::classes().toLower());
    connect(choisirClasses, &QPushButton::clicked, this,
            [this, d, codes, champClasses] { _choisirClasses(d, codes, champClasses); });
    ligneClasses->addWidget(champClasses, 1);
    ligneClasses->addWidget(choisirClasses);
    formulaire->addRow(QStringLiteral("S'applique à"), ligneClasses);
    l->addLayout(formulaire);
    auto* aide = new QLabel(
        QStringLiteral("Laissez « Toutes » et « Tous » pour un frais qui concerne tout l'établissement (comportement par défaut)."), d);
    aide->setWordWrap(true);
    aide->setStyleSheet(QStringLiteral("color:#757575; font-size:11px;"));
    l->addWidget(aide);

    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurDialogue"));
    erreur->setWordWrap(true);
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    erreur->hide();
    l->addWidget(erreur);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    const QString libelleAction = edition ? QStringLiteral("Modifier") : QStringLiteral("Enregistrer");
    auto* action = boutonEcole(libelleAction, QStringLiteral("boutonEnregistrer"), d);
    action->setDefault(true);
    boutons->addWidget(action);
    l->addLayout(boutons);

    const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
    // Captures nothing and takes what it needs as parameters, because a coroutine's frame copies
    // its parameters but not its captures. The closure belongs to the connection and can be
    // destroyed while the write is still waiting.
    auto executer = [](QPointer<FraisScreen> self, QPointer<QDialog> d, QString libelle, bool edition, qint64 id,
                       SaisieFrais s) -> QCoro::Task<> {
        // Raw pointers to children of the dialog, valid only while it lives. That is why the
        // handlers below test d before they unfreeze the fields.
        const QList<QWidget*> champs = d->findChildren<QWidget*>();
        // Disables the fields and buttons during the write, so that a second click cannot save the
        // fee twice, and restores the button's own label afterwards.
        auto geler = [&](bool oui) {
            for (QWidget* w : champs)
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w)) w->setEnabled(!oui);
            if (auto* b = d->findChild<QPushButton*>(QStringLiteral("boutonEnregistrer")))
                b->setText(oui ? QStringLiteral("Veuillez patienter...") : libelle);
        };
        geler(true);
        try {
            if (edition)
                co_await self->updateFrais(id, s);
            else
                co_await self->addFrais(s);
            // Reached only when nothing was thrown. The user may have closed the dialog during the
            // write, hence the test.
            if (d) d->accept();
        } catch (const RefusFrais& r) {
            // A refusal is shown inside the dialog, beside the fields to correct. The other errors
            // go to the screen's message bar, and the dialog opens up again with its contents.
            if (!d) co_return;
            geler(false);
            auto* e = d->findChild<QLabel*>(QStringLiteral("erreurDialogue"));
            e->setText(r.message);
            e->show();
        } catch (const SqliteErreur& e) {
            if (!d) co_return;
            geler(false);
            if (self) BarreMessage::afficher(self, messageEchecBase(e, edition ? QStringLiteral("Le frais n'a pas été modifié.") : QStringLiteral("Le frais n'a pas été ajouté.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            if (!d) co_return;
            geler(false);
            if (self) BarreMessage::afficher(self, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        }
    };
    connect(action, &QPushButton::clicked, this,
            [this, d, libelleAction, edition, id, nom, code, montant, choixDevise, champDevise, publicCible, codes, executer] {
                SaisieFrais s;
                s.nom = nom->text();
                s.code = code ? code->text() : QString();
                // Exactly one of the two widgets exists: the list when adding, the text field when
                // editing. The currency is read first because reading the amount needs it.
                s.devise = choixDevise ? choixDevise->currentText() : champDevise->text().trimmed();
                const nombres::Saisie lu = lireMontantSaisi(montant->text(), s.devise);
                if (!lu) {
                    // Refused before anything is written; the dialog keeps what was typed.
                    auto* e = d->findChild<QLabel*>(QStringLiteral("erreurDialogue"));
                    e->setText(lu.erreur);
                    e->show();
                    return;
                }
                s.montant = lu.valeur;
                // The inverse of codesPortee: 1A and 2B become "1A,2B", and an empty list becomes
                // an empty text, meaning all classes.
                s.classes = codes->join(QLatin1Char(','));
                s.publicCible = publicCible->currentData().toString();
                executer(this, d, libelleAction, edition, id, s);
            });
    return d;
}

// Loads the classes, then opens a checklist over the fee dialog that edits the shared list of
// codes directly.
QCoro::Task<> FraisScreen::_choisirClasses(QPointer<QDialog> parentDialogue, std::shared_ptr<QStringList> codes, QPointer<QLineEdit> champ)
{
    QPointer<FraisScreen> self(this);
    const std::shared_ptr<EcoleDataService> tenu = _donnees;
    EcoleDataService& donnees = *tenu;
    Lignes classes;
    try {
        classes = co_await donnees.getClasses();
    } catch (const std::exception& e) {
        // A failed load leaves the list empty, so the user gets the same message as for a branch
        // without classes; the cause is only in the journal.
        journal(QStringLiteral("❌ Classes : ") + texteErreurEcole(e));
    }
    // Both can vanish during the load: the screen shows the message and the fee dialog becomes the
    // parent of the chooser.
    if (!self || !parentDialogue) co_return;
    if (classes.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucune ") + Terms::classeMin() + QStringLiteral(" enregistrée."), BarreMessage::orange());
        co_return;
    }
    auto* d = new QDialog(parentDialogue);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("choixClasses"));
    d->setWindowTitle(QStringLiteral("Classes concernées"));
    d->setAccessibleName(d->windowTitle());
    // A third of the window's width and seven tenths of its height, with minimums: a 1200 by 800
    // window gives 400 by 560, and a 900 by 400 one gives 360 by 300.
    if (QWidget* w = window()) d->resize(std::max(360, w->width() / 3), std::max(300, w->height() * 7 / 10));
    auto* l = new QVBoxLayout(d);
    auto* entete = new QLabel(d);
    entete->setObjectName(QStringLiteral("enteteClasses"));
    QFont f = entete->font();
    f.setBold(true);
    entete->setFont(f);
    l->addWidget(entete);
    auto* haut = new QHBoxLayout;
    auto* tout = boutonEcole(QStringLiteral("Tout cocher"), QStringLiteral("toutCocher"), d);
    auto* rien = boutonEcole(QStringLiteral("Tout décocher"), QStringLiteral("toutDecocher"), d);
    haut->addWidget(tout);
    haut->addWidget(rien);
    haut->addStretch();
    l->addLayout(haut);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeClasses"));
    liste->setAccessibleName(Terms::classes());
    l->addWidget(liste, 1);
    auto* valider = boutonEcole(QStringLiteral("Valider"), QStringLiteral("validerClasses"), d);
    connect(valider, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(valider);

    QStringList tousCodes;
    for (const auto& c : std::as_const(classes)) {
        const QString codeClasse = txtFrais(c, "code");
        const QString nomClasse = txtFrais(c, "nom");
        QString texte = codeClasse;
        if (!nomClasse.isEmpty()) texte = nomClasse + QStringLiteral("\n") + codeClasse;
        auto* item = new QListWidgetItem(texte, liste);
        // The code is kept apart from the text, which may begin with the class name and span two
        // lines.
        item->setData(Qt::UserRole, codeClasse);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        tousCodes << codeClasse;
    }
    // The list and the header follow the set; the set is the dialog's own, so closing keeps it.
    auto miseAJour = [codes, liste, entete, champ] {
        // setCheckState emits itemChanged, whose handler calls this function again. Without the
        // block, refreshing the boxes would re-enter it for the items that change.
        QSignalBlocker bloque(liste);
        for (int i = 0; i < liste->count(); ++i)
            liste->item(i)->setCheckState(codes->contains(liste->item(i)->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
        entete->setText(QStringLiteral("Classes concernées (") + QString::number(codes->size()) + QLatin1Char(')'));
        if (champ) champ->setText(texteClasses(*codes));
    };
    // The contains test keeps a code from entering twice. Codes in the fee's scope that match no
    // listed class have no box, but stay in the set and in the header's count.
    connect(liste, &QListWidget::itemChanged, d, [codes, miseAJour](QListWidgetItem* item) {
        const QString c = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked && !codes->contains(c)) codes->append(c);
        if (item->checkState() != Qt::Checked) codes->removeAll(c);
        miseAJour();
    });
    // Stores the codes of the classes listed now, which is not the same as an empty set. With
    // three classes, this writes three codes, and a class created later is not covered; unticking
    // everything stores none, and the field then reads as all classes.
    connect(tout, &QPushButton::clicked, d, [codes, tousCodes, miseAJour] {
        *codes = tousCodes;
        miseAJour();
    });
    connect(rien, &QPushButton::clicked, d, [codes, miseAJour] {
        codes->clear();
        miseAJour();
    });
    // Ticks the boxes and fills the header from the current scope before the dialog appears.
    miseAJour();
    d->open();
}

// Offers the currencies with a search box; a click on one writes it to the field and closes the
// chooser, with no further confirmation.
void FraisScreen::_showCategoryModal(QLineEdit* champDevise)
{
    auto* d = new QDialog(champDevise->window());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("choixDevise"));
    d->setWindowTitle(QStringLiteral("Devise"));
    d->setAccessibleName(d->windowTitle());
    auto* l = new QVBoxLayout(d);
    auto* recherche = new QLineEdit(d);
    recherche->setObjectName(QStringLiteral("rechercheDevise"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher"));
    recherche->setAccessibleName(QStringLiteral("Rechercher"));
    l->addWidget(recherche);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeDevises"));
    liste->setAccessibleName(QStringLiteral("Devises"));
    l->addWidget(liste);
    // Matches anywhere in the text without regard to case: "fc" keeps FC and FCFA. The empty
    // filter keeps the full list, which is how it is first filled.
    auto remplir = [liste](const QString& filtre) {
        liste->clear();
        for (const QString& c : devises())
            if (c.toLower().contains(filtre.toLower())) liste->addItem(c);
    };
    remplir({});
    connect(recherche, &QLineEdit::textChanged, d, remplir);
    QPointer<QLineEdit> champ(champDevise);
    connect(liste, &QListWidget::itemClicked, d, [d, champ](QListWidgetItem* item) {
        if (champ) champ->setText(item->text());
        d->accept();
    });
    d->open();
}

// Asks for confirmation, then runs deleteFrais and closes. The result is not looked at: for a
// refused role, deleteFrais has already shown its message.
QDialog* FraisScreen::showDeleteDialog(const QVariantMap& ligne)
{
    QPushButton* oui = nullptr;
    QDialog* d = dialogueSuppressionEcole(this, QStringLiteral("Êtes-vous sûr de vouloir supprimer ce frais ?"), &oui);
    const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
    // Takes its data as parameters for the same reason as the save coroutine: the closure may be
    // gone before the deletion ends.
    auto executer = [](QPointer<FraisScreen> self, QPointer<QDialog> d, qint64 id) -> QCoro::Task<> {
        try {
            co_await self->deleteFrais(id);
        } catch (const SqliteErreur& e) {
            if (self) BarreMessage::afficher(self, messageEchecBase(e, QStringLiteral("Le frais n'a pas été supprimé.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            if (self) BarreMessage::afficher(self, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        }
        // Runs after a success, a refusal or an error alike, as this dialog has nothing to
        // correct. Messages go to the screen, which remains.
        if (d) d->accept();
    };
    connect(oui, &QPushButton::clicked, this, [this, d, id, executer] { executer(this, d, id); });
    d->open();
    return d;
}
}
