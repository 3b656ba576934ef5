/*
 * Shows one of four reference lists (years, sections, options, classes) as a table on a wide
 * window and as cards on a narrow one, and lets the user search, add, edit and delete entries.
 * textesDe turns the member into the table name, upload script and wording that the rest of the
 * screen reads. refreshList loads and filters rows into _affiches, redessiner rebuilds both views
 * from it, and compter then fills in the head counts. Writes go straight to the server when the
 * "internet_only" preference is "oui"; otherwise they go to the local database and
 * envoyerStructure uploads them. The methods are coroutines that can outlive the screen, so they
 * hold a QPointer to it and test it after a suspension before touching members.
 */
#include "ecole/ecran_reference.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/vue_liste.h"
#include "ecole/cles_ecole.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/terms.h"
#include "plateforme/journal.h"
#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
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

// Every way in which the four lists differ, worded for the sector at the moment it is read.
struct Textes {
    // table and parent are used as SQL names, and script and cleEnvoi go to the upload; the rest
    // is display text. An empty parent means the list has no parent column, and the code tests
    // exactly that before adding a parent cell, field or value.
    QString titre, table, parent, script, cleEnvoi, recherche, echecLecture, vide, menuPluriel, titreAjout, champNomAjout,
        titreModif, question, libelleParent, choixParent, aucunParent, succesEnvoi;
    // The order must match the cells redessiner appends, and "Actions" must stay last because the
    // table's click handler recognises that cell by its being the final column.
    QStringList colonnes;
    bool annuler = false;   // the years' dialogs have their own "Annuler" button
};

// Builds a fresh set on each call, so a caller that asks again after Terms::setSecteur gets the
// words of the new sector. The table and script names do not depend on the sector.
Textes textesDe(MembreReference m)
{
    Textes t;
    // Lower-cased for use inside a sentence; the search hint and the edit title take the term as
    // Terms gives it.
    const QString annee = Terms::annee().toLower();
    switch (m) {
    case MembreReference::Annees:
        t.titre = Terms::isUniversite() ? QStringLiteral("Années académiques") : QStringLiteral("Années scolaires");
        t.table = QStringLiteral("anneescolaire");
        t.script = QStringLiteral("sync_annees_scolaires.php");
        t.cleEnvoi = QStringLiteral("annees_scolaires");
        t.recherche = QStringLiteral("Rechercher ") + Terms::annee() + QStringLiteral("...");
        t.echecLecture = QStringLiteral("Erreur lors du chargement : ");
        t.vide = QStringLiteral("Aucune ") + annee;
        t.menuPluriel = Terms::isUniversite() ? QStringLiteral("Années académiques") : QStringLiteral("Années Scolaires");
        t.titreAjout = QStringLiteral("Ajouter une ") + annee;
        t.champNomAjout = QStringLiteral("Nom");
        t.titreModif = QStringLiteral("Modifier ") + Terms::annee();
        t.question = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette ") + annee + QStringLiteral(" ?");
        t.succesEnvoi = (Terms::isUniversite() ? QStringLiteral("Années académiques") : QStringLiteral("Années scolaires"))
                        + QStringLiteral(" synchronisées en ligne avec succès !");
        t.colonnes = QStringList{QStringLiteral("Nom"), QStringLiteral("Code"), QStringLiteral("Effectif"), QStringLiteral("Actions")};
        t.annuler = true;
        break;
    case MembreReference::Sections:
        t.titre = QStringLiteral("Sections");
        t.table = QStringLiteral("sections");
        t.script = QStringLiteral("sync_sections.php");
        t.cleEnvoi = QStringLiteral("sections");
        t.recherche = QStringLiteral("Rechercher une Section...");
        t.echecLecture = QStringLiteral("Erreur de chargement : ");
        t.vide = QStringLiteral("Aucune section");
        t.menuPluriel = QStringLiteral("Sections");
        t.titreAjout = QStringLiteral("Ajouter une Section");
        t.champNomAjout = QStringLiteral("Nom de la section");
        t.titreModif = QStringLiteral("Modifier la section");
        t.question = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette section ?");
        t.succesEnvoi = QStringLiteral("Sections synchronisées en ligne avec succès !");
        t.colonnes = QStringList{QStringLiteral("Nom"), QStringLiteral("Code"), QStringLiteral("Effectif"), QStringLiteral("Actions")};
        break;
    case MembreReference::Options:
        t.titre = QStringLiteral("Options");
        t.table = QStringLiteral("optionsEcole");
        // This column of an option holds the code of its section, not its name or id:
        // choisirParent writes the code into the field that is saved here.
        t.parent = QStringLiteral("section");
        t.script = QStringLiteral("sync_options_ecole.php");
        t.cleEnvoi = QStringLiteral("options_ecole");
        t.recherche = QStringLiteral("Rechercher une option...");
        t.echecLecture = QStringLiteral("Erreur de chargement : ");
        t.vide = QStringLiteral("Aucune option");
        t.menuPluriel = QStringLiteral("Options");
        t.titreAjout = QStringLiteral("Ajouter une Option");
        t.champNomAjout = QStringLiteral("Nom");
        t.titreModif = QStringLiteral("Modifier option");
        t.question = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette option ?");
        t.libelleParent = QStringLiteral("Section");
        t.choixParent = QStringLiteral("Choisissez une section");
        t.aucunParent = QStringLiteral("Aucune section disponible.");
        t.succesEnvoi = QStringLiteral("Options école synchronisées en ligne avec succès !");
        t.colonnes = QStringList{QStringLiteral("Nom"), QStringLiteral("Code"), QStringLiteral("Section"), QStringLiteral("Effectif"),
                                 QStringLiteral("Actions")};
        break;
    case MembreReference::Classes:
        t.titre = Terms::classes();
        t.table = QStringLiteral("classes");
        // Holds the code of the class's option. The pupils' table has a column of the same name,
        // which compter groups on, so the two spellings must stay in step.
        t.parent = QStringLiteral("optiona");
        t.script = QStringLiteral("sync_classes.php");
        t.cleEnvoi = QStringLiteral("classes");
        t.recherche = QStringLiteral("Rechercher une ") + Terms::classe() + QStringLiteral("...");
        t.echecLecture = QStringLiteral("Erreur de chargement : ");
        t.vide = QStringLiteral("Aucune ") + Terms::classe().toLower();
        t.menuPluriel = Terms::classes();
        t.titreAjout = QStringLiteral("Ajouter une ") + Terms::classeMin();
        t.champNomAjout = QStringLiteral("Nom");
        t.titreModif = QStringLiteral("Modifier");
        t.question = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette ") + Terms::classeMin() + QStringLiteral(" ?");
        t.libelleParent = QStringLiteral("Option");
        t.choixParent = QStringLiteral("Choisissez une option");
        t.aucunParent = QStringLiteral("Aucune option disponible.");
        t.succesEnvoi = Terms::classes() + QStringLiteral(" synchronisées en ligne avec succès !");
        t.colonnes = QStringList{QStringLiteral("Nom"), QStringLiteral("Code"), QStringLiteral("Option"), QStringLiteral("Effectif"),
                                 QStringLiteral("Actions")};
        break;
    }
    return t;
}

QString txt(const QVariantMap& l, const QString& c) { return texteOuVide(l.value(c)); }

// The fallback is used only when the preference has no value at all; a stored empty string comes
// back as it is.
QString preference(const char* cle, const QString& repli)
{
    return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(repli);
}

// Read again at each operation, so a change of the preference applies from the next add, edit or
// delete. Any value other than the exact text "oui", or none, means local mode.
bool enLigne() { return preference("internet_only", QStringLiteral("non")) == QLatin1String("oui"); }

}

// The base class receives its title from the membre parameter because _membre is not yet
// initialised when the base is built. _donnees is shared so that a running request can hold its
// own reference to the service.
EcranReference::EcranReference(MembreReference membre, const QString& nomClasse, QWidget* parent)
    : EcranModule(nomClasse, textesDe(membre).titre, parent), _membre(membre), _donnees(std::make_shared<EcoleDataService>())
{
    const Textes t = textesDe(_membre);
    retourAuTableauDeBord(this);
    _champRecherche = champRechercheEcole(t.recherche);
    // The returned task is dropped on purpose of running in the background: a QCoro task starts at
    // once and carries on by itself after its first suspension. Each keystroke therefore starts
    // its own load.
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& texte) {
        // Stored before the load starts, because refreshList copies it at its beginning and
        // compares the copy with it at the end.
        _recherche = texte;
        refreshList();
    });
    ajouterAction(_champRecherche);
    menuSynchroEcole(this, QStringLiteral("menuReference"), t.menuPluriel);

    // The module's body ends with a stretch; the list takes the space before it.
    auto* corpsListe = new QWidget(this);
    auto* racine = new QVBoxLayout(corpsListe);
    racine->setContentsMargins(0, 0, 0, 0);
    _progres = barreAttenteEcole(QStringLiteral("chargementReference"), corpsListe, 4);
    racine->addWidget(_progres);

    _pages = new QStackedWidget(corpsListe);
    auto* pageVide = new QWidget(_pages);
    auto* lv = new QVBoxLayout(pageVide);
    auto* symbole = new QLabel(pageVide);
    symbole->setPixmap(icone(QStringLiteral("school"), QColor(0xbd, 0xbd, 0xbd)).pixmap(96, 96));
    symbole->setAlignment(Qt::AlignCenter);
    _vide = new QLabel(t.vide, pageVide);
    _vide->setObjectName(QStringLiteral("listeVide"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#757575; font-size:16px;"));
    lv->addStretch();
    lv->addWidget(symbole);
    lv->addWidget(_vide);
    lv->addStretch();
    // redessiner selects this page as index 0, so it must remain the first one added to the stack.
    _pages->addWidget(pageVide);

    _erreur = new QLabel(_pages);
    _erreur->setObjectName(QStringLiteral("erreurComptes"));
    _erreur->setAlignment(Qt::AlignCenter);
    _erreur->setWordWrap(true);
    _erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    _pages->addWidget(_erreur);

    _modeleTableau = new QStandardItemModel(this);
    _tableau = vueListe(_modeleTableau, QStringLiteral("tableauReference"), t.titre, _pages);
    _tableau->horizontalHeader()->setStretchLastSection(true);
    // Qt emits customContextMenuRequested only under this policy.
    _tableau->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_tableau, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = _tableau->indexAt(p);
        // A view row is also an index into _affiches, since redessiner appends one model row for
        // each entry in the same order. value() returns a copy, and an empty map if the row is out
        // of range.
        if (i.isValid()) menuLigne(_affiches.value(i.row()), _tableau->viewport()->mapToGlobal(p));
    });
    connect(_tableau, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        // The "Actions" cell offers the row's two actions.
        if (i.column() == _modeleTableau->columnCount() - 1)
            menuLigne(_affiches.value(i.row()), _tableau->viewport()->mapToGlobal(_tableau->visualRect(i).center()));
    });
    _pages->addWidget(_tableau);

    _modeleCartes = new QStandardItemModel(this);
    _cartes = vueCartesEcole(_modeleCartes, QStringLiteral("cartesReference"), t.titre, _pages);
    _cartes->setIconSize(QSize(32, 32));
    connect(_cartes, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = _cartes->indexAt(p);
        if (i.isValid()) menuLigne(_affiches.value(i.row()), _cartes->viewport()->mapToGlobal(p));
    });
    _pages->addWidget(_cartes);
    racine->addWidget(_pages, 1);

    // The chosen row's actions and the add button, outside the list so every user reaches them.
    auto* pied = new QHBoxLayout;
    _boutonModifier = boutonEcole(QStringLiteral("Modifier"), QStringLiteral("boutonModifier"), corpsListe);
    _boutonModifier->setToolTip(QStringLiteral("Modifier"));
    connect(_boutonModifier, &QPushButton::clicked, this, [this] {
        // With nothing chosen ligneChoisie returns an empty map, and the button does nothing.
        if (const QVariantMap l = ligneChoisie(); !l.isEmpty()) ouvrirModification(l);
    });
    _boutonSupprimer = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("boutonSupprimer"), corpsListe);
    _boutonSupprimer->setToolTip(QStringLiteral("Supprimer"));
    connect(_boutonSupprimer, &QPushButton::clicked, this, [this] {
        if (const QVariantMap l = ligneChoisie(); !l.isEmpty()) ouvrirSuppression(l);
    });
    pied->addWidget(_boutonModifier);
    pied->addWidget(_boutonSupprimer);
    pied->addStretch();
    auto* plus = boutonAjoutEcole(t.titreAjout, corpsListe);
    connect(plus, &QPushButton::clicked, this, [this] { ouvrirAjout(); });
    pied->addWidget(plus);
    racine->addLayout(pied);
    corps()->insertWidget(0, corpsListe, 1);

    // redessiner compares this name with each year's nom to decide which card gets the check icon.
    if (_membre == MembreReference::Annees) _anneeCourante = preference("annee", {});
    // Must come after both models, both views, the pages and the progress bar exist, as it uses
    // them all. initialiser then runs up to its first suspension before the constructor returns.
    redessiner();
    initialiser();
}

EcranReference::~EcranReference() = default;

// A counter rather than a flag, because loads and uploads overlap. If a load brings it to 1 and an
// upload to 2, the end of the load leaves 1 and the bar stays visible until the upload ends too.
void EcranReference::occupation(int delta)
{
    _occupations += delta;
    _progres->setVisible(_occupations > 0);
}

QCoro::Task<> EcranReference::initialiser()
{
    QPointer<EcranReference> self(this);
    // The database must be ready before checkTable and the first read use it.
    co_await bdd().database();
    // The screen may have been closed during the wait; touching a member after that would use
    // freed memory.
    if (!self) co_return;
    checkTable();
    _donnees->refresh();
    // Set before the list is loaded, so that the redraw at the end of the load uses the sector's
    // own words.
    Terms::setSecteur(preference("secteur", {}));
    co_await refreshList();
}

// Creates the member's table if it does not exist. A failure is only logged and does not stop
// initialiser, so the load that follows reports its own error if it needs the table.
void EcranReference::checkTable()
{
    const QString table = textesDe(_membre).table;
    try {
        if (bdd().db().tableExiste(table)) {
            journal(QStringLiteral("La table '") + table + QStringLiteral("' existe déjà."));
            return;
        }
        const QString parent = textesDe(_membre).parent;
        // The names are joined into the text because SQL parameters cannot stand for identifiers;
        // they come from the constants in textesDe, never from input. For options the parent part
        // adds a "section" column, for years and sections it adds nothing. SQLite reads the bare
        // word no as the text 'no', the same fallback the code uses for a missing idm or idsuc. A
        // status of 0 marks a live row and supprimer sets 1.
        bdd().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table
                      + QStringLiteral(" (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL DEFAULT no, idm TEXT NOT NULL DEFAULT no, "
                                       "id_suc TEXT NOT NULL DEFAULT no, iu TEXT NOT NULL DEFAULT no, code TEXT NOT NULL DEFAULT no, ")
                      + (parent.isEmpty() ? QString() : parent + QStringLiteral(" TEXT NOT NULL DEFAULT no, "))
                      + QStringLiteral("status TEXT NOT NULL DEFAULT 0)"));
        journal(QStringLiteral("La table '") + table + QStringLiteral("' a été créée avec succès."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table '") + table + QStringLiteral("': ") + QString::fromUtf8(e.what()));
    }
}

// Reads the member's rows through the service. The temporary shared_ptr copy lives until the
// awaited call ends, so the service survives even if the screen, and with it _donnees, is
// destroyed during the request.
QCoro::Task<Lignes> EcranReference::lire()
{
    switch (_membre) {
    case MembreReference::Annees: co_return co_await std::shared_ptr(_donnees)->getAnnees();
    case MembreReference::Sections: co_return co_await std::shared_ptr(_donnees)->getSections();
    case MembreReference::Options: co_return co_await std::shared_ptr(_donnees)->getOptions();
    case MembreReference::Classes: co_return co_await std::shared_ptr(_donnees)->getClasses();
    }
    // Reached only for a value outside the four members; it gives an empty list.
    co_return Lignes{};
}

// Loads the rows, filters them by the search, redraws, then counts. Errors are reported here and
// not rethrown, so a caller that has just written a row does not mistake a failed reload for a
// failed write.
QCoro::Task<> EcranReference::refreshList()
{
    QPointer<EcranReference> self(this);
    // A copy that stays fixed during the load. If the user types "ma" and then "mat", the first
    // load finishes holding "ma" while _recherche is "mat", and its rows are dropped.
    const QString recherche = _recherche.toLower();
    occupation(+1);
    try {
        Lignes lignes = co_await lire();
        // No occupation(-1) is needed on this path, because the counter disappeared with the
        // screen.
        if (!self) co_return;
        // A later search may have finished first: only the latest search's rows are shown.
        if (recherche == _recherche.toLower()) {
            // The search looks at the name and the code, and for options also at the section's
            // code. The option of a class is not searched.
            QStringList colonnes{QStringLiteral("nom"), QStringLiteral("code")};
            if (_membre == MembreReference::Options) colonnes << QStringLiteral("section");
            Lignes gardees;
            for (const auto& l : std::as_const(lignes)) {
                bool garde = recherche.isEmpty();
                // An empty search keeps every row. Otherwise one matching column is enough, and
                // both sides are lower-cased, so "sci" finds a row named "Sciences".
                for (const QString& c : std::as_const(colonnes)) garde = garde || txt(l, c).toLower().contains(recherche);
                if (garde) gardees << l;
            }
            // Replaced only after a successful load: when reading fails, the rows shown before
            // stay on the screen.
            _affiches = std::move(gardees);
        }
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        const QString message = messageEchecBase(e, QStringLiteral("La liste des ") + textesDe(_membre).titre.toLower() + QStringLiteral(" n'a pas pu être chargée."));
        // A failure on the sections list goes to the log only, while the other members show it in
        // the message bar.
        if (_membre == MembreReference::Sections)
            journal(QStringLiteral("❌ Sections : ") + message);
        else
            BarreMessage::afficher(this, message, BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        const QString message = texteErreurEcole(e);
        if (_membre == MembreReference::Sections)
            journal(QStringLiteral("❌ Sections : ") + message);
        else
            BarreMessage::afficher(this, textesDe(_membre).echecLecture + message, BarreMessage::rouge());
    }
    // Both the successful and the failed path come through here, which balances the +1 above. It
    // must precede redessiner, which shows the empty page only when _occupations is 0.
    occupation(-1);
    redessiner();
    // Counting comes last so that the rows are already visible, with a placeholder in place of
    // their numbers.
    co_await compter();
}

// Fetches the number of pupils for each entry into _comptes, which effectif reads. A call that has
// been overtaken by a newer one leaves the state alone.
QCoro::Task<> EcranReference::compter()
{
    QPointer<EcranReference> self(this);
    // Identifies this call. If call 4 is still waiting when call 5 starts, _generationComptes is 5
    // when 4 returns, so 4 leaves without storing its result, and 5 clears the pending flag.
    const quint64 generation = ++_generationComptes;
    _comptesEnAttente = true;
    // Draws the pending placeholder before the wait starts.
    redessiner();
    try {
        QHash<QString, int> comptes;
        switch (_membre) {
        case MembreReference::Annees: comptes = co_await std::shared_ptr(_donnees)->countApprenantsByAnnee(); break;
        case MembreReference::Sections: comptes = co_await std::shared_ptr(_donnees)->countApprenantsBySection(); break;
        case MembreReference::Options: comptes = co_await std::shared_ptr(_donnees)->countApprenantsByOption(); break;
        case MembreReference::Classes: {
            // Classes are counted in the local table, also online: by option and class together.
            const QString idm = preference("idm", QStringLiteral("no")), idsuc = preference("idsuc", QStringLiteral("no"));
            // A failure of this local query is only logged. comptes then stays empty and every
            // class shows 0, instead of the error page replacing the list.
            try {
                // The key joins option and class with the control character 0x1f, so that pairs
                // cannot run into each other: without it "A" with "BC" and "AB" with "C" would
                // both give "ABC". effectif must build the same key.
                for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT optiona, classe, COUNT(*) n FROM apprenants WHERE idm=? "
                                                                   "AND id_suc=? AND status=0 GROUP BY optiona, classe"),
                                                    {idm, idsuc}))
                    comptes.insert(txt(l, QStringLiteral("optiona")) + QLatin1Char('\x1f') + txt(l, QStringLiteral("classe")),
                                   l.value(QStringLiteral("n")).toInt());
            } catch (const std::exception& e) {
                journal(QStringLiteral("Erreur lors de la récupération des apprenants: ") + QString::fromUtf8(e.what()));
            }
            break;
        }
        }
        if (!self) co_return;
        // Checked before any member is written, so an old answer cannot replace a newer one.
        if (generation != _generationComptes) co_return;
        _comptes = std::move(comptes);
        // A successful count removes the error of an earlier one, and redessiner can show the list
        // again.
        _erreurComptes.reset();
        _comptesEnAttente = false;
    } catch (const SqliteErreur& e) {
        // An overtaken call must not report its failure either, since the newer one decides what
        // is shown.
        if (!self || generation != _generationComptes) co_return;
        // Sections keep their spinner; years and options say why in place of the list.
        if (_membre != MembreReference::Sections) {
            _erreurComptes = messageEchecBase(e, QStringLiteral("Les effectifs n'ont pas pu être comptés."));
            _comptesEnAttente = false;
        }
    } catch (const std::exception& e) {
        if (!self || generation != _generationComptes) co_return;
        // Sections keep their spinner; years and options say why in place of the list.
        if (_membre != MembreReference::Sections) {
            _erreurComptes = QStringLiteral("Erreur : ") + texteErreurEcole(e);
            _comptesEnAttente = false;
        }
    }
    redessiner();
}

// Looks up one row's count. For classes the key is the option's code, the separator and the
// class's code, as compter builds it from the pupils' rows; for the others it is the code alone.
// An entry without pupils has no key and gives 0.
int EcranReference::effectif(const QVariantMap& l) const
{
    if (_membre == MembreReference::Classes)
        return _comptes.value(txt(l, QStringLiteral("optiona")) + QLatin1Char('\x1f') + txt(l, QStringLiteral("code")), 0);
    return _comptes.value(txt(l, QStringLiteral("code")), 0);
}

bool EcranReference::tableauAffiche() const { return _pages->currentWidget() == _tableau; }

// Redraws on each resize because crossing largeurTableau swaps the table for the cards or back.
void EcranReference::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // The bar's title takes the spare room: the search keeps a readable width on a wide window.
    _champRecherche->setMinimumWidth(width() >= largeurTableau ? 300 : 120);
    redessiner();
}

// Rebuilds both models from _affiches, whichever view is visible, then chooses the page. It is
// called after any change to the rows, the counts or the width, and must keep one model row for
// each entry in the same order, as the menus and ligneChoisie rely on it.
void EcranReference::redessiner()
{
    const Textes t = textesDe(_membre);
    const QString parent = t.parent;
    const bool large = width() >= largeurTableau;
    // Saved before clear(), which resets the current index of both views. The value is -1 when
    // nothing is chosen.
    const int tableauLigne = _tableau->currentIndex().row(), carteLigne = _cartes->currentIndex().row();
    _modeleTableau->clear();
    // clear() also removes the header labels, so they are set again each time.
    _modeleTableau->setHorizontalHeaderLabels(t.colonnes);
    _modeleCartes->clear();
    const QIcon symbole = icone(QStringLiteral("school"), QColor(0x0D, 0x47, 0xA1));
    const QIcon courante = icone(QStringLiteral("check_circle"), QColor(0x2e, 0x7d, 0x32));
    const QIcon autre = icone(QStringLiteral("cancel"), QColor(0xc6, 0x28, 0x28));
    for (const auto& l : std::as_const(_affiches)) {
        const QString nom = txt(l, QStringLiteral("nom")), code = txt(l, QStringLiteral("code"));
        // While a count is running, "…" is shown rather than a number that may belong to the
        // previous load.
        const QString nombre = _comptesEnAttente ? QStringLiteral("…") : QString::number(effectif(l));
        QList<QStandardItem*> cellules;
        auto* cNom = new QStandardItem(nom);
        QFont gras = cNom->font();
        gras.setBold(true);
        cNom->setFont(gras);
        cellules << cNom << new QStandardItem(code);
        // Keeps the cells in line with the headers: an option or a class has five (name, code,
        // parent, count, actions), a year or a section four. One cell more or less would shift the
        // count under the wrong title and move the last column.
        if (!parent.isEmpty()) cellules << new QStandardItem(txt(l, parent));
        cellules << new QStandardItem(nombre);
        auto* actions = new QStandardItem(icone(QStringLiteral("edit"), QColor(0x0D, 0x47, 0xA1)), QStringLiteral("Modifier / Supprimer"));
        actions->setToolTip(QStringLiteral("Modifier / Supprimer"));
        cellules << actions;
        _modeleTableau->appendRow(cellules);

        QString carte = nom + QStringLiteral("\nCode: ") + code;
        if (_membre == MembreReference::Options) carte += QStringLiteral("\nSection: ") + txt(l, QStringLiteral("section"));
        if (_membre == MembreReference::Classes) carte += QStringLiteral("\nOption: ") + txt(l, QStringLiteral("optiona"));
        carte += QStringLiteral("\n") + nombre + QStringLiteral(" ") + Terms::etudiant() + QStringLiteral("(s)");
        // The current year is recognised by its name, since the "annee" preference stores a name
        // and not an id.
        const bool estCourante = _membre == MembreReference::Annees && nom == _anneeCourante;
        auto* item = new QStandardItem(_membre != MembreReference::Annees ? symbole : estCourante ? courante : autre, carte);
        // Gives assistive tools the name alone instead of the card's several lines.
        item->setData(nom, Qt::AccessibleTextRole);
        // The same state as the icon shows, kept as data on the item.
        if (_membre == MembreReference::Annees) item->setData(estCourante, Qt::UserRole + 1);
        _modeleCartes->appendRow(item);
    }
    _tableau->resizeColumnsToContents();
    // Repeated at each redraw, after the rows are back, because clear() left the header without
    // columns.
    _tableau->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Chosen again by position, and only if that position still exists: with row 4 chosen and a
    // search that leaves 3 rows, nothing is selected.
    if (tableauLigne >= 0 && tableauLigne < _modeleTableau->rowCount()) _tableau->selectRow(tableauLigne);
    if (carteLigne >= 0 && carteLigne < _modeleCartes->rowCount()) _cartes->setCurrentIndex(_modeleCartes->index(carteLigne, 0));
    _vide->setText(t.vide);
    // The order sets the priority: a count error hides the list, even when rows were loaded; then
    // comes the empty page, if no load or upload is running; then the view that suits the width.
    if (_erreurComptes && _membre != MembreReference::Sections) {
        _erreur->setText(*_erreurComptes);
        _pages->setCurrentWidget(_erreur);
    } else if (_affiches.isEmpty() && _occupations == 0) {
        _pages->setCurrentIndex(0);
    } else {
        // The cast gives both branches a common type, as pointers to two different view classes
        // have none of their own.
        _pages->setCurrentWidget(large ? static_cast<QWidget*>(_tableau) : _cartes);
    }
    // Pending counts keep the bar visible as well. Classes are left out because their count is a
    // direct local query that never suspends.
    _progres->setVisible(_occupations > 0 || (_comptesEnAttente && _membre != MembreReference::Classes));
}

// Takes the row from the view in use, because each view has its own current index. The cards'
// index also serves when neither view is the current page. Returns an empty map when nothing is
// chosen.
QVariantMap EcranReference::ligneChoisie() const
{
    const QModelIndex i = tableauAffiche() ? _tableau->currentIndex() : _cartes->currentIndex();
    return i.isValid() ? _affiches.value(i.row()) : QVariantMap();
}

void EcranReference::menuLigne(const QVariantMap& ligne, const QPoint& global)
{
    QMenu m(this);
    QAction* modif = m.addAction(QStringLiteral("Modifier"));
    QAction* suppr = m.addAction(QStringLiteral("Supprimer"));
    // exec runs its own event loop, so a load may replace _affiches while the menu is open. The
    // row passed in is the callers' copy and stays valid. Closing the menu without choosing gives
    // a null action, which matches neither test.
    QAction* choix = m.exec(global);
    if (choix == modif) ouvrirModification(ligne);
    if (choix == suppr) ouvrirSuppression(ligne);
}

// Finds the iu value under which the server knows the row. Sections take it from the row itself,
// the others look it up by id among the rows shown.
QString EcranReference::cleEnLigne(const QVariantMap& ligne) const
{
    if (_membre == MembreReference::Sections) return txt(ligne, QStringLiteral("iu"));
    // The others find the key of the row shown that has this row number.
    const QString id = txt(ligne, QStringLiteral("id"));
    for (const auto& l : _affiches)
        if (txt(l, QStringLiteral("id")) == id) return txt(l, QStringLiteral("iu"));
    // An empty key is a case the callers handle: modifier and supprimer then treat an option
    // locally and send no request for a year.
    return {};
}

// Tells whether a name or code is already taken. A negative sauf excludes no row, and a null code,
// as opposed to an empty one, skips the code test. The comparison is exact, so "6A" and "6a" are
// different. If the read fails, the exception passes to the caller and nothing is written.
QCoro::Task<bool> EcranReference::doublon(QString nom, QString code, qint64 sauf)
{
    // Every live row of the branch counts, not only those the search shows.
    const Lignes tous = co_await lire();
    for (const auto& l : tous) {
        // The row being edited must not clash with itself: saving row 7 with its name unchanged
        // would otherwise be refused.
        if (sauf >= 0 && l.value(QStringLiteral("id")).toLongLong() == sauf) continue;
        if (txt(l, QStringLiteral("nom")) == nom) co_return true;
        if (!code.isNull() && txt(l, QStringLiteral("code")) == code) co_return true;
    }
    co_return false;
}

// Adds an entry on the server or in the local table, then reloads. A duplicate is raised as
// RefusReference, which the dialogs show in their own error label. The parameters are taken by
// value because the coroutine still needs them after the caller's strings are gone.
QCoro::Task<> EcranReference::ajouter(QString nom, QString code, QString parent)
{
    QPointer<EcranReference> self(this);
    const Textes t = textesDe(_membre);
    // One key is made for the new row in either mode; cleEnLigne later gives it back for an online
    // edit or delete.
    const QString iu = cleSecondeEcole();
    // The check comes before either kind of write, so a refused entry leaves no trace.
    if (co_await doublon(nom, code, -1)) throw RefusReference(QStringLiteral("Ce nom ou ce code existe déjà."));
    if (!self) co_return;
    if (enLigne()) {
        ChampsFormulaire c = champsDe("nom", nom, "code", code);
        if (!t.parent.isEmpty()) c.append(qMakePair(t.parent, parent));
        c.append(qMakePair(QStringLiteral("iu"), iu));
        try {
            co_await std::shared_ptr(_donnees)->addRefOnline(t.table, c);
        } catch (const std::exception& e) {
            // The years' online add says why on the screen and lets its dialog close.
            if (_membre != MembreReference::Annees || !self) throw;
            BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        }
        if (self) co_await refreshList();
        co_return;
    }
    QVariantMap v;
    v.insert(QStringLiteral("nom"), nom);
    v.insert(QStringLiteral("code"), code);
    if (!t.parent.isEmpty()) v.insert(t.parent, parent);
    // envoyerStructure selects rows on these two columns, so they must be stored with the row for
    // it to be uploaded.
    v.insert(QStringLiteral("idm"), preference("idm", QStringLiteral("no")));
    v.insert(QStringLiteral("id_suc"), preference("idsuc", QStringLiteral("no")));
    v.insert(QStringLiteral("iu"), iu);
    // The other members leave the column to its default, which is 0 in the tables checkTable
    // creates.
    if (_membre == MembreReference::Annees) v.insert(QStringLiteral("status"), 0);
    bdd().insert(t.table, v, Conflit::Remplacer);
    // Not awaited: the reload and the closing of the dialog do not wait for the network, and a
    // failed upload does not undo the local write.
    envoyerStructure();
    co_await refreshList();
}

// Changes the name, and the parent where there is one. The code is not a parameter and is never
// written here, because counts and child rows refer to entries by code.
QCoro::Task<> EcranReference::modifier(qint64 id, QString nom, QString parent)
{
    QPointer<EcranReference> self(this);
    const Textes t = textesDe(_membre);
    // The null code limits the check to names, and id excludes the edited row.
    if (co_await doublon(nom, QString(), id)) throw RefusReference(QStringLiteral("Ce nom ou ce code existe déjà."));
    if (!self) co_return;
    QVariantMap ligne;
    // If the row is no longer among those shown, for example after a new search, ligne stays empty
    // and so does the key found from it.
    for (const auto& l : std::as_const(_affiches))
        if (l.value(QStringLiteral("id")).toLongLong() == id) ligne = l;
    if (enLigne()) {
        const QString iu = cleEnLigne(ligne);
        // An option without an online key falls through to the local update below even in online
        // mode, and envoyerStructure takes it from there.
        const bool local = _membre == MembreReference::Options && iu.isEmpty();
        if (!local) {
            // For a year without a key there is nothing to name in a request, so the list is only
            // reloaded.
            if (!(_membre == MembreReference::Annees && iu.isEmpty())) {
                ChampsFormulaire c = champsDe("nom", nom);
                if (!t.parent.isEmpty()) c.append(qMakePair(t.parent, parent));
                co_await std::shared_ptr(_donnees)->updateRefOnline(t.table, iu, c);
            }
            if (self) co_await refreshList();
            co_return;
        }
    }
    QVariantMap v;
    v.insert(QStringLiteral("nom"), nom);
    if (!t.parent.isEmpty()) v.insert(t.parent, parent);
    // Only the columns in v change; the row keeps its code, iu and status.
    bdd().update(t.table, v, QStringLiteral("id=?"), {id});
    envoyerStructure();
    co_await refreshList();
}

// Deletes an entry for an Admin. Another role gets a message and false, not an exception, so the
// caller sees a normal end. True means the deletion path ran to its end.
QCoro::Task<bool> EcranReference::supprimer(qint64 id)
{
    QPointer<EcranReference> self(this);
    const Textes t = textesDe(_membre);
    // Tested before anything is read or sent. A missing role falls back to "no" and is refused.
    if (preference("role", QStringLiteral("no")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."),
                               BarreMessage::rouge());
        co_return false;
    }
    QVariantMap ligne;
    for (const auto& l : std::as_const(_affiches))
        if (l.value(QStringLiteral("id")).toLongLong() == id) ligne = l;
    if (enLigne()) {
        const QString iu = cleEnLigne(ligne);
        const bool local = _membre == MembreReference::Options && iu.isEmpty();
        if (!local) {
            if (!(_membre == MembreReference::Annees && iu.isEmpty())) co_await std::shared_ptr(_donnees)->deleteRefOnline(t.table, iu);
            if (self) co_await refreshList();
            co_return true;
        }
    }
    QVariantMap v;
    // The local row is marked and not removed, so the upload that follows still has a row with
    // which to tell the server of the deletion.
    v.insert(QStringLiteral("status"), 1);
    bdd().update(t.table, v, QStringLiteral("id=?"), {id});
    envoyerStructure();
    co_await refreshList();
    co_return true;
}

// Uploads the member's pending local rows. It is started without being awaited, so it catches its
// own exceptions: success shows a message if the screen still exists, failure goes to the log.
QCoro::Task<> EcranReference::envoyerStructure()
{
    QPointer<EcranReference> self(this);
    const Textes t = textesDe(_membre);
    // Read before the first suspension, so the selection and the request carry the same two values
    // even if the preferences change meanwhile.
    const QString idm = preference("idm", {}), idsuc = preference("idsuc", {});
    occupation(+1);
    ++_envois;
    try {
        // Within the table's turn of the uploads: a second one asked meanwhile, or the background
        // pass, reads the rows once this one marked them, and sends none of them again. Only what
        // changed here and the server does not have yet: a row received, or sent and taken, is
        // this device's older copy, which would undo another device's change. The same mark as the
        // background synchronisation's, which writes the same rows on the server: a row sent by
        // either is not sent again, unless it changed during the request.
        EnvoiEnAttente envoi;
        envoi.table = t.table;
        envoi.condition = QStringLiteral("idm=? AND id_suc=?");
        envoi.arguments = {idm, idsuc};
        // The callback captures copies and not the screen, so the upload can finish after the
        // screen has been closed.
        const ResultatEnAttente r =
            co_await envoyerEnAttente(envoi, [script = t.script, cle = t.cleEnvoi, idm, idsuc](const Lignes& aEnvoyer) -> QCoro::Task<QString> {
                QJsonArray lignes;
                for (const auto& l : aEnvoyer) lignes.append(QJsonObject::fromVariantMap(l));
                co_await envoyerLignesEcole(script, cle, lignes, idm, idsuc);
                co_return QString();
            });
        // Having nothing to send takes the same path as a failure: it is logged, and the success
        // message is not shown.
        if (r.lignes == 0) throw ErreurEcole(QStringLiteral("Aucune donnée à synchroniser !"));
        if (self) BarreMessage::afficher(this, t.succesEnvoi, BarreMessage::vert());
    } catch (const std::exception& e) {
        // Uses only the local t, so it works even when the screen is gone.
        journal(QStringLiteral("❌ ") + t.script + QStringLiteral(" : ") + texteErreurEcole(e));
    }
    // The two counters below are members, so they are adjusted only if the screen still exists.
    if (!self) co_return;
    --_envois;
    occupation(-1);
}

// open() returns at once and does not block; the dialog deletes itself when it closes.
void EcranReference::ouvrirAjout() { dialogue(false, {})->open(); }

void EcranReference::ouvrirModification(const QVariantMap& ligne) { dialogue(true, ligne)->open(); }

// Builds the add or the edit form, and the caller has to open it. In add mode ligne is empty, so
// the fields start empty and the id is 0, which adding ignores. The object names matter:
// definirAnneeCourante and the error display find the widgets by them.
QDialog* EcranReference::dialogue(bool edition, const QVariantMap& ligne)
{
    const Textes t = textesDe(_membre);
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(edition ? QStringLiteral("dialogueModification") : QStringLiteral("dialogueAjout"));
    d->setWindowTitle(edition ? t.titreModif : t.titreAjout);
    d->setAccessibleName(d->windowTitle());
    d->setMinimumWidth(380);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(d->windowTitle(), d);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    auto* formulaire = new QFormLayout;
    auto* nom = new QLineEdit(txt(ligne, QStringLiteral("nom")), d);
    nom->setObjectName(QStringLiteral("champNom"));
    const QString libelleNom = edition ? QStringLiteral("Nom") : t.champNomAjout;
    nom->setAccessibleName(libelleNom);
    formulaire->addRow(libelleNom, nom);
    // Stays null when editing, which has no code field; the save handler then passes a null
    // string.
    QLineEdit* code = nullptr;
    if (!edition) {
        code = new QLineEdit(d);
        code->setObjectName(QStringLiteral("champCode"));
        code->setAccessibleName(QStringLiteral("Code"));
        formulaire->addRow(QStringLiteral("Code"), code);
    }
    QLineEdit* parent = nullptr;
    if (!t.parent.isEmpty()) {
        auto* ligneParent = new QHBoxLayout;
        parent = new QLineEdit(txt(ligne, t.parent), d);
        parent->setObjectName(QStringLiteral("champParent"));
        parent->setAccessibleName(t.libelleParent);
        // The field can be filled only through the picker, which writes the code of an existing
        // parent.
        parent->setReadOnly(true);
        auto* choisir = boutonEcole(QStringLiteral("Choisir"), QStringLiteral("choisirParent"), d);
        choisir->setAccessibleName(t.choixParent);
        connect(choisir, &QPushButton::clicked, this, [this, parent] { choisirParent(parent); });
        ligneParent->addWidget(parent, 1);
        ligneParent->addWidget(choisir);
        formulaire->addRow(t.libelleParent, ligneParent);
    }
    l->addLayout(formulaire);

    // The years' box makes the year added or edited the current one, once the server agrees.
    const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
    // The box is left out when the edited year is already the current one.
    if (_membre == MembreReference::Annees && (!edition || preference("annee", {}) != txt(ligne, QStringLiteral("nom")))) {
        auto* caseCourante = new QCheckBox(QStringLiteral("Définir comme ") + Terms::annee().toLower() + QStringLiteral(" en cours"), d);
        caseCourante->setObjectName(QStringLiteral("caseAnneeEnCours"));
        caseCourante->setAccessibleName(caseCourante->text());
        auto* verification = barreAttenteEcole(QStringLiteral("verificationAnnee"), d, 6);
        verification->hide();
        connect(caseCourante, &QCheckBox::toggled, this, [this, d, edition, id](bool coche) {
            // Unticking the box starts nothing.
            if (coche) definirAnneeCourante(d, edition, id);
        });
        l->addWidget(caseCourante);
        l->addWidget(verification);
    }
    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurDialogue"));
    erreur->setWordWrap(true);
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    erreur->hide();
    l->addWidget(erreur);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    if (t.annuler) {
        auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"), d);
        connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
        boutons->addWidget(annuler);
    }
    const QString libelleAction = edition ? QStringLiteral("Modifier") : QStringLiteral("Enregistrer");
    auto* action = boutonEcole(libelleAction, QStringLiteral("boutonEnregistrer"), d);
    action->setDefault(true);
    boutons->addWidget(action);
    l->addLayout(boutons);

    // Captures nothing and receives everything as parameters. A coroutine's parameters are copied
    // into its own frame, whereas captures live in the lambda object, which can be destroyed with
    // the connection while the request is still running.
    auto executer = [](QPointer<EcranReference> self, QPointer<QDialog> d, QPushButton* action, QString libelle, bool edition, qint64 id,
                       QString nom, QString code, QString parent) -> QCoro::Task<> {
        const QList<QWidget*> champs = d->findChildren<QWidget*>();
        // Disables the fields and buttons during the request, so that a second click cannot save
        // the entry twice, and restores them after a failure. The list holds plain pointers to the
        // dialog's children, so it must not be called once the dialog is gone.
        auto geler = [&](bool oui) {
            for (QWidget* w : champs)
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w)) w->setEnabled(!oui);
            action->setText(oui ? QStringLiteral("Veuillez patienter...") : libelle);
        };
        geler(true);
        try {
            if (edition)
                co_await self->modifier(id, nom, parent);
            else
                co_await self->ajouter(nom, code, parent);
            // Closing also deletes the dialog, so nothing in it is touched after this.
            if (d) d->accept();
        } catch (const RefusReference& r) {
            // The user may have closed the dialog during the wait, which also destroys the button
            // and the fields geler works on.
            if (!d) co_return;
            geler(false);
            auto* e = d->findChild<QLabel*>(QStringLiteral("erreurDialogue"));
            e->setText(r.message);
            e->show();
        } catch (const SqliteErreur& e) {
            if (!d) co_return;
            geler(false);
            if (self) BarreMessage::afficher(self, messageEchecBase(e, edition ? QStringLiteral("La modification n'a pas été enregistrée.") : QStringLiteral("L'ajout n'a pas été enregistré.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            if (!d) co_return;
            geler(false);
            if (self) BarreMessage::afficher(self, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        }
    };
    // The texts are read at the click, so the coroutine works on what the form held then. The
    // connection ends with the button, before the captured field pointers could be used after the
    // dialog is gone.
    connect(action, &QPushButton::clicked, this, [this, d, action, libelleAction, edition, id, nom, code, parent, executer] {
        executer(this, d, action, libelleAction, edition, id, nom->text(), code ? code->text() : QString(),
                 parent ? parent->text() : QString());
    });
    return d;
}

// Offers the possible parents, sections for an option and options for a class, and writes the
// chosen code into champ. The list is fetched before the dialog is built, so an error or an empty
// list gives a message and no dialog.
QCoro::Task<> EcranReference::choisirParent(QPointer<QLineEdit> champ)
{
    QPointer<EcranReference> self(this);
    const Textes t = textesDe(_membre);
    Lignes parents;
    try {
        if (_membre == MembreReference::Options)
            parents = co_await std::shared_ptr(_donnees)->getSections();
        else
            parents = co_await std::shared_ptr(_donnees)->getOptions();
    } catch (const SqliteErreur& e) {
        if (self) BarreMessage::afficher(this, messageEchecBase(e, _membre == MembreReference::Options ? QStringLiteral("La liste des sections n'a pas pu être chargée.") : QStringLiteral("La liste des options n'a pas pu être chargée.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        co_return;
    }
    // The form may have been closed during the fetch, leaving no field to fill.
    if (!self || !champ) co_return;
    if (parents.isEmpty()) {
        BarreMessage::afficher(this, t.aucunParent);
        co_return;
    }
    // Owned by the form's window, so it opens over the form and is destroyed with it.
    auto* d = new QDialog(champ->window());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("choixParent"));
    d->setWindowTitle(t.choixParent);
    d->setAccessibleName(t.choixParent);
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(t.choixParent, d));
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeParents"));
    liste->setAccessibleName(t.choixParent);
    for (const auto& p : std::as_const(parents)) {
        // The line shows both parts but only the code is kept: an entry shown as "SC - Sciences"
        // puts "SC" in the field.
        auto* item = new QListWidgetItem(txt(p, QStringLiteral("code")) + QStringLiteral(" - ") + txt(p, QStringLiteral("nom")), liste);
        item->setData(Qt::UserRole, txt(p, QStringLiteral("code")));
    }
    connect(liste, &QListWidget::itemClicked, d, [d, champ](QListWidgetItem* item) {
        if (champ) champ->setText(item->data(Qt::UserRole).toString());
        d->accept();
    });
    l->addWidget(liste);
    d->open();
}

// Runs when the box is ticked: it checks for duplicates, asks the server, saves the year through
// ajouter or modifier, then records it as current. It therefore does the work of the save button
// too, and closes the dialog on success.
QCoro::Task<> EcranReference::definirAnneeCourante(QPointer<QDialog> d, bool edition, qint64 id)
{
    QPointer<EcranReference> self(this);
    // These lookups take place before the first suspension, while the dialog that started the call
    // still exists.
    auto* caseCourante = d->findChild<QCheckBox*>(QStringLiteral("caseAnneeEnCours"));
    auto* verification = d->findChild<QProgressBar*>(QStringLiteral("verificationAnnee"));
    auto* action = d->findChild<QPushButton*>(QStringLiteral("boutonEnregistrer"));
    const QString nom = d->findChild<QLineEdit*>(QStringLiteral("champNom"))->text();
    const auto* champCode = d->findChild<QLineEdit*>(QStringLiteral("champCode"));
    // Null when editing, as the form then has no code field.
    const QString code = champCode ? champCode->text() : QString();
    // Swaps the box for the progress bar and blocks saving, so the same year is not written twice
    // at once. It uses the dialog's children directly, so it may be called only while the dialog
    // exists.
    auto attente = [&](bool oui) {
        caseCourante->setVisible(!oui);
        verification->setVisible(oui);
        action->setEnabled(!oui);
    };
    attente(true);
    // Becomes true only at the end of the successful path; the other outcomes leave the dialog
    // open.
    bool fini = false;
    try {
        bool doublonComplet = false;
        if (!edition)
            for (const auto& l : _affiches)
                doublonComplet = doublonComplet || (txt(l, QStringLiteral("code")) == code && txt(l, QStringLiteral("nom")) == nom);
        const QString codeTeste = edition ? QString() : code;
        const qint64 sauf = edition ? id : -1;
        bool pris = false;
        if (!doublonComplet) pris = co_await doublon(nom, codeTeste, sauf);
        if (doublonComplet) {
            BarreMessage::afficher(this, QStringLiteral("Une ") + Terms::anneeScolaire().toLower() + QStringLiteral(" correspondante existe déjà."),
                                   BarreMessage::orange());
        } else if (pris) {
            // Caught below in this same method, so it is shown in the same label as a refusal
            // raised by ajouter or modifier.
            throw RefusReference(QStringLiteral("Ce nom ou ce code existe déjà."));
        } else {
            // The server is given 10 s; a silent server counts as a refusal.
            const ChampsFormulaire champs = champsDe("idm", preference("idm", QStringLiteral("no")), "idsuc",
                                                     preference("idsuc", QStringLiteral("no")), "nom", nom);
            const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/checkanne.php"), champs, std::chrono::seconds(10));
            if (!self || !d) co_return;
            // Both the transport and the answer must be good: the body has to be exactly "success"
            // once the surrounding spaces are trimmed.
            if (!r.ok || QString::fromUtf8(r.corps).trimmed() != QLatin1String("success")) {
                BarreMessage::afficher(this, QStringLiteral("Erreur : La requête a échoué."), BarreMessage::rouge());
            } else {
                // The year becomes current only once it is written.
                const QString sansParent;
                // Years have no parent column, so the empty parent passed here is ignored by both
                // methods. An exception from either one skips the preference below.
                if (edition)
                    co_await modifier(id, nom, sansParent);
                else
                    co_await ajouter(nom, code, sansParent);
                if (!self) co_return;
                // The name is stored, not the id, which is the form in which the constructor and
                // dialogue read it back.
                PreferencesService::instance().setString(QStringLiteral("annee"), nom);
                if (bdd().estOuverte()) EcoleDataService::suivreAnneeCourante(bdd().db());
                BarreMessage::afficher(this, QStringLiteral("Succès : ") + Terms::anneeScolaire() + QStringLiteral(" définie."),
                                       BarreMessage::vert());
                fini = true;
            }
        }
    } catch (const RefusReference& r) {
        if (d) {
            auto* e = d->findChild<QLabel*>(QStringLiteral("erreurDialogue"));
            e->setText(r.message);
            e->show();
        }
    } catch (const SqliteErreur& e) {
        if (self) BarreMessage::afficher(this, messageEchecBase(e, edition ? QStringLiteral("La modification n'a pas été enregistrée.") : QStringLiteral("L'ajout n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    // After any of the waits the dialog may be gone, and attente would then work on destroyed
    // widgets.
    if (!d) co_return;
    if (fini) {
        d->accept();
        co_return;
    }
    attente(false);
}

// Asks for confirmation, then runs supprimer. The dialog helper returns its confirm button through
// oui, which must be set before the connection below is made.
void EcranReference::ouvrirSuppression(const QVariantMap& ligne)
{
    const Textes t = textesDe(_membre);
    QPushButton* oui = nullptr;
    QDialog* d = dialogueSuppressionEcole(this, t.question, &oui);
    const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
    auto executer = [](QPointer<EcranReference> self, QPointer<QDialog> d, qint64 id) -> QCoro::Task<> {
        try {
            // The result is not used, so the dialog also closes when the role is refused;
            // supprimer has by then shown its message on the screen.
            co_await self->supprimer(id);
            if (d) d->accept();
        } catch (const SqliteErreur& e) {
            // The dialog stays for another try, and says why.
            if (self) BarreMessage::afficher(self, messageEchecBase(e, QStringLiteral("La suppression n'a pas été faite.")), BarreMessage::rouge());
        } catch (const std::exception& e) {
            // The dialog stays for another try; the reason goes to the console.
            journal(QStringLiteral("❌ Suppression : ") + texteErreurEcole(e));
        }
    };
    // The id is captured instead of the row, so supprimer looks the row up again in the list as it
    // stands at the click.
    connect(oui, &QPushButton::clicked, this, [this, d, id, executer] { executer(this, d, id); });
    d->open();
}
}
