/*
 * Lists the categories of the current merchant from the local `categories` table, as a table or as
 * cards depending on the width, with search, addition, renaming and removal. Opening prepares the
 * schema first and then loads the rows into `_toutes`; the search text filters that list into the
 * single model both views share. After a write the rows are read again from the database instead
 * of being patched in memory. `redessiner` derives what is visible from the shared state
 * (`_charge`, `_erreur`, `_occupe`, `_compte`), so a change to that state has to be followed by a
 * call to it. An added category is also posted to the server, after it has been stored locally.
 */
#include "produits/categories.h"
#include "components/barre_message.h"
#include "produits/barre_references.h"
#include "produits/reference_categorie.h"
#include "components/bouton_outil.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include "synchronisation/sync_stats_screen.h"
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Read from the preferences at each use, so a query follows the value stored at that moment and
// not the one from when the screen opened.
QString idmCourant() { return PreferencesService::instance().init().texte(QStringLiteral("idm")); }
}

// One stored row feeds three columns: two for the table, and `Carte`, which joins the name and the
// online reference on two lines because a list view can show just one column.
QVariant ModeleCategories::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.row() >= _lignes.size()) return {};
    const QVariantMap& l = _lignes[i.row()];
    if (role == Qt::DecorationRole && i.column() == Carte) return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (i.column()) {
    case Categorie: return texteOuVide(l.value("categorie"));
    case Reference: return texteOuVide(l.value("id_enligne"));
    case Carte: return texteOuVide(l.value("categorie")) + QLatin1Char('\n') + texteOuVide(l.value("id_enligne"));
    default: return {};
    }
}

// `Carte` gets no title because the table hides that column and the list view has no header.
QVariant ModeleCategories::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == Categorie) return QStringLiteral("Catégorie");
    if (section == Reference) return QStringLiteral("Réf. en ligne");
    return {};
}

// A model reset clears the current row in both views, so after a search or a reload ligneChoisie()
// is empty until the user picks a row again.
void ModeleCategories::remplacer(const QList<QVariantMap>& l)
{
    beginResetModel();
    _lignes = l;
    endResetModel();
}

QString CategoriesScreen::reference() { return referenceCategorie(Horloge::maintenant()); }

CategoriesScreen::CategoriesScreen(QWidget* parent) : QWidget(parent), _modele(new ModeleCategories(this))
{
    setObjectName(QStringLiteral("CategoriesScreen"));
    auto* racine = new QVBoxLayout(this);
    // The bar creates the grey count label and stores it in `_sousTitre`, which redessiner()
    // writes to; it therefore has to be built before the first redraw.
    QMenu* menu = barreReferences(racine, this, QStringLiteral("Catégories"), &_sousTitre, QStringLiteral("menuCategories"),
                                  retourTableauDeBord(this));
    QAction* aide = itemCommentCaMarche(this);
    menu->addAction(aide);
    connect(aide, &QAction::triggered, this, [this] {
        // The pointer is passed as a parameter and not captured: a coroutine copies its parameters
        // into its own frame, while the captures would vanish with this temporary lambda at the
        // first suspension. The QPointer also turns null if the screen is closed.
        [](QPointer<CategoriesScreen> self) -> QCoro::Task<> {
            if (self) co_await afficherCommentCaMarche(self, self->fiche());
        }(this);
    });
    menu->addSeparator();
    QAction* importer = menu->addAction(QStringLiteral("Importer les Catégories"));
    importer->setObjectName(QStringLiteral("Importer"));
    connect(importer, &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(1));
    });
    QAction* exporter = menu->addAction(QStringLiteral("Exporter les Catégories"));
    exporter->setObjectName(QStringLiteral("Exporter"));
    connect(exporter, &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(0));
    });

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher une catégorie..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher une catégorie"));
    // Typing filters the rows already in memory; no query runs.
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterCategories(); });
    racine->addWidget(_recherche);

    // redessiner() picks the pages by number, so the order in which they are added matters: 0 is
    // the loading page, 1 the message, 2 the list.
    _corps = new QStackedWidget(this);
    auto* chargement = new QWidget(_corps);
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    _corps->addWidget(chargement);
    auto* message = new QLabel(_corps);
    message->setObjectName(QStringLiteral("message"));
    message->setAlignment(Qt::AlignCenter);
    _corps->addWidget(message);
    auto* page = new QWidget(_corps);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(0, 0, 0, 0);
    _table = new QTableView(page);
    _table->setObjectName(QStringLiteral("tableCategories"));
    _table->setAccessibleName(QStringLiteral("Catégories"));
    _table->setModel(_modele);
    // The header has sections only once the model is set, so the hiding, stretching and width
    // settings must come after setModel().
    _table->setColumnHidden(ModeleCategories::Carte, true);
    _table->horizontalHeader()->setSectionResizeMode(ModeleCategories::Categorie, QHeaderView::Stretch);
    _table->setColumnWidth(ModeleCategories::Reference, 260);
    _table->verticalHeader()->hide();
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _cartes = new QListView(page);
    _cartes->setObjectName(QStringLiteral("cartesCategories"));
    _cartes->setAccessibleName(QStringLiteral("Catégories"));
    _cartes->setModel(_modele);
    _cartes->setModelColumn(ModeleCategories::Carte);
    _cartes->setSpacing(4);
    _cartes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lp->addWidget(_table);
    lp->addWidget(_cartes);
    // Row actions sit outside the view (and in its context menu) so that every user reaches them.
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* modifier = bouton(QStringLiteral("Modifier"), page, QStringLiteral("modifier"));
    auto* supprimer = bouton(QStringLiteral("Supprimer"), page, QStringLiteral("supprimer"));
    supprimer->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#d32f2f;padding:4px 12px;}"));
    connect(modifier, &QPushButton::clicked, this, [this] {
        // Without a current row the button does nothing, since there is no id to act on.
        if (const auto l = ligneChoisie(); !l.isEmpty()) dialogueModification(l);
    });
    connect(supprimer, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie(); !l.isEmpty()) dialogueSuppression(l);
    });
    actions->addWidget(modifier);
    actions->addWidget(supprimer);
    auto* ajouter = boutonAjouter(page, QStringLiteral("Ajouter une catégorie"));
    connect(ajouter, &QPushButton::clicked, this, [this] { dialogueAjout(); });
    actions->addWidget(ajouter);
    _corps->addWidget(page);
    racine->addWidget(_corps, 1);
    // Adding this layout to the screen's own moves the buttons from `page` to the screen. They
    // therefore stay visible when the stack shows another page, and "+" can be reached while the
    // list is still empty.
    racine->addLayout(actions);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(_table), static_cast<QAbstractItemView*>(_cartes)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            // The row is the one under the pointer, which may differ from the current row used by
            // the buttons. The position is relative to the viewport, hence the viewport's
            // mapToGlobal() below.
            const QModelIndex i = v->indexAt(p);
            if (!i.isValid()) return;
            QMenu m(this);
            QAction* mod = m.addAction(QStringLiteral("Modifier"));
            QAction* sup = m.addAction(QStringLiteral("Supprimer"));
            // exec() returns null when the menu is dismissed; null equals neither action, so
            // nothing happens.
            QAction* choix = m.exec(v->viewport()->mapToGlobal(p));
            if (choix == mod) dialogueModification(_modele->ligne(i.row()));
            if (choix == sup) dialogueSuppression(_modele->ligne(i.row()));
        });
    }

    _voile = new QWidget(this);
    _voile->setObjectName(QStringLiteral("voileOccupe"));
    _voile->setAttribute(Qt::WA_StyledBackground);
    _voile->setStyleSheet(QStringLiteral("#voileOccupe{background:rgba(0,0,0,90);}"));
    (new QVBoxLayout(_voile))->addWidget(indicateurChargement(_voile), 0, Qt::AlignCenter);
    _voile->hide();
    // The first redraw needs the stack, both views and the cover, so it comes after they are all
    // built. `_charge` is still false here, so it shows the loading page.
    redessiner();
    // The task is not awaited: if the database makes it wait, the constructor returns and the rest
    // of the opening runs later from the event loop.
    _initializeDatabase();
}

// The width chooses between table and cards, and the cover sits in no layout, so both have to be
// worked out again at each new size.
void CategoriesScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    redessiner();
}

// The two views share the model but not their current row, so the one on display is asked. The
// result is an empty map when no row is current, which callers test with isEmpty().
QVariantMap CategoriesScreen::ligneChoisie() const
{
    const QModelIndex i = _table->isVisible() ? _table->currentIndex() : _cartes->currentIndex();
    return i.isValid() ? _modele->ligne(i.row()) : QVariantMap();
}

void CategoriesScreen::redessiner()
{
    // The number comes from _getProductCount() and not from the filtered model, so it does not
    // move while the user searches.
    _sousTitre->setText(QString::number(_compte) + QStringLiteral(" enregistré·s"));
    auto* message = _corps->findChild<QLabel*>(QStringLiteral("message"));
    // An error takes precedence over the list, and the loading page stays up only while there is
    // neither a result nor an error.
    if (!_charge && _erreur.isEmpty())
        _corps->setCurrentIndex(0);
    else if (!_erreur.isEmpty()) {
        message->setText(_erreur);
        _corps->setCurrentIndex(1);
    } else if (_toutes.isEmpty()) {
        // The test is on `_toutes` and not on the filtered rows: a search that matches nothing
        // shows an empty list, not this message.
        message->setText(QStringLiteral("Aucune catégorie trouvée."));
        _corps->setCurrentIndex(1);
    } else
        _corps->setCurrentIndex(2);
    // A width exactly equal to `largeurTableau` already selects the table.
    const bool large = width() >= largeurTableau;
    _table->setVisible(large);
    _cartes->setVisible(!large);
    _voile->setGeometry(rect());
    _voile->setVisible(_occupe);
    // Raised at each redraw while busy, so that the cover stays above its sibling widgets and
    // takes the clicks meant for them.
    if (_occupe) _voile->raise();
}

// The order matters: the table has to exist before its columns are checked, and `status` has to be
// present and filled before the rows are read, because both reading queries filter on it.
QCoro::Task<> CategoriesScreen::_initializeDatabase()
{
    QPointer<CategoriesScreen> self(this);
    co_await bdd().database();
    // The screen may have been destroyed during the wait; from here on the method uses its members
    // without suspending again.
    if (!self) co_return;
    checkAndCreateProduitsTable();
    modifierTable();
    fetchCategories();
    _getProductCount();
    try {
        // Runs after the list is on screen, so a failure here costs a message and not the list.
        // The rebuild keeps the ids, so the rows already loaded still point to the right records.
        supprimerUniqueCategorie();
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("La liste des catégories n'a pas pu être préparée.")));
    }
    // Set even when the step above failed: it tells that the opening sequence has ended, not that
    // each step succeeded.
    _demarre = true;
    redessiner();
}

// Creates the table when it is absent and leaves an existing one untouched. A failure is written
// to the console and not passed on, so the opening continues with the next step.
void CategoriesScreen::checkAndCreateProduitsTable()
{
    try {
        if (bdd().db().tableExiste(QStringLiteral("categories"))) {
            journal(QStringLiteral("La table 'categories' existe déjà."));
            return;
        }
        bdd().execute(QStringLiteral("CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, idm TEXT, "
                                     "etat TEXT, status TEXT DEFAULT '0', id_enligne TEXT)"));
        journal(QStringLiteral("La table 'categories' a été créée avec succès."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'categories': ") + QString::fromUtf8(e.what()));
    }
}

// Can run at each opening: the column is added only if missing, and the update touches only rows
// without a status. The two steps have separate try blocks, so the second is still attempted when
// the first fails.
void CategoriesScreen::modifierTable()
{
    try {
        bool aStatus = false;
        for (const auto& c : bdd().rawQuery(QStringLiteral("PRAGMA table_info(categories)")))
            aStatus = aStatus || c.value("name").toString() == QLatin1String("status");
        // SQLite gives the rows already present the default too, so they read as '0' straight
        // after the column is added.
        if (!aStatus) bdd().execute(QStringLiteral("ALTER TABLE categories ADD COLUMN status TEXT DEFAULT '0'"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("modifierTable (colonne status) : ") + QString::fromUtf8(e.what()));
    }
    try {
        // The list and the count ask for status = '0', which neither NULL nor an empty text
        // satisfies; such rows would stay invisible.
        bdd().execute(QStringLiteral("UPDATE categories SET status = '0' WHERE status IS NULL OR status = ''"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("modifierTable (normalisation status) : ") + QString::fromUtf8(e.what()));
    }
}

// Removes a uniqueness rule set on the name alone. That rule would allow a name once in the whole
// table, including under another `idm` or on a row already switched off, whereas
// _ajouterCategorie() refuses a name only among the live rows of one `idm`. SQLite cannot drop the
// index behind a UNIQUE constraint, so the table is copied into a new one without it.
void CategoriesScreen::supprimerUniqueCategorie()
{
    // Copy, drop and rename go in one transaction, because between the drop and the rename there
    // is no `categories` table.
    bdd().transaction([](Transaction& t) {
        for (const auto& index : t.rawQuery(QStringLiteral("PRAGMA index_list(categories)"))) {
            if (index.value("unique").toInt() != 1) continue;
            const Lignes cols = t.rawQuery(QStringLiteral("PRAGMA index_info(%1)").arg(identifiant(index.value("name").toString())));
            // Only an index on `categorie` by itself counts: one on (categorie, idm) has two
            // columns and is passed over.
            if (cols.size() != 1 || cols[0].value("name").toString() != QLatin1String("categorie")) continue;
            // Columns beyond the five fixed ones are gathered so that their data survives the
            // copy. With id, categorie, idm, etat, status and id_enligne in the old table,
            // `autres` holds just etat.
            QStringList autres;
            for (const auto& c : t.rawQuery(QStringLiteral("PRAGMA table_info(categories)"))) {
                const QString n = c.value("name").toString();
                if (!QStringList({"id", "categorie", "id_enligne", "idm", "status"}).contains(n)) autres << n;
            }
            QString creer = QStringLiteral("CREATE TABLE categories_new (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, "
                                           "id_enligne TEXT, idm TEXT, status TEXT DEFAULT '0'");
            for (const auto& a : autres) creer += QStringLiteral(", ") + identifiant(a);
            t.execute(creer + QLatin1Char(')'));
            QStringList toutes = {"id", "categorie", "id_enligne", "idm", "status"};
            for (const auto& a : autres) toutes << identifiant(a);
            // The same list names the target and the source columns, so their order in the old
            // table does not matter. The five fixed names must exist there, which for `status`
            // relies on modifierTable() having run. Copying `id` keeps the record numbers.
            t.execute(QStringLiteral("INSERT INTO categories_new (%1) SELECT %1 FROM categories").arg(toutes.join(',')));
            t.execute(QStringLiteral("DROP TABLE categories"));
            t.execute(QStringLiteral("ALTER TABLE categories_new RENAME TO categories"));
            // One rebuild is enough, since the new table has no unique index on the name. The
            // remaining entries describe indexes of the table just dropped, so the loop must not
            // go on.
            return;
        }
    });
}

// Reloads the live rows of the current `idm`; a category removed on this screen has status '1' and
// is left out.
void CategoriesScreen::fetchCategories()
{
    try {
        _toutes = bdd().rawQuery(QStringLiteral("SELECT * FROM categories WHERE idm = ? AND status = '0'"), {idmCourant()});
        _charge = true;
        // Going through the filter keeps the search text applied after a reload and also redraws
        // the screen.
        _filterCategories();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la récupération des catégories : ") + QString::fromUtf8(e.what()));
        // The error page is for a first load that fails. Once a list has been read, a later
        // failure is only logged and the previous rows stay on screen.
        if (!_charge) _erreur = QStringLiteral("Erreur lors de la récupération des catégories");
        redessiner();
    }
}

// Counts categories, whatever its name says, with the same condition as the list. On failure the
// previous number stays displayed.
void CategoriesScreen::_getProductCount()
{
    try {
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS count FROM categories WHERE idm = ? AND status = '0'"),
                                        {idmCourant()});
        if (!l.isEmpty()) _compte = l[0].value("count").toInt();
        redessiner();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du comptage des produits : ") + QString::fromUtf8(e.what()));
    }
}

void CategoriesScreen::_filterCategories()
{
    const QString t = _recherche->text().toLower();
    QList<QVariantMap> l;
    // The text may stand anywhere in the name, in either case: "SON" finds "Boissons". An empty
    // search is contained in any name, so it brings the whole list back.
    for (const auto& c : std::as_const(_toutes))
        if (texteOuVide(c.value("categorie")).toLower().contains(t)) l << c;
    _modele->remplacer(l);
    redessiner();
}

// Stores the category and shows it before sending it, so a network failure leaves it saved on the
// device.
QCoro::Task<> CategoriesScreen::_ajouterCategorie(QString nom)
{
    QPointer<CategoriesScreen> self(this);
    const QString idm = idmCourant();
    const QString ref = reference();
    try {
        // Both sides are put in capitals, so "boissons" is refused when "Boissons" exists. Only
        // live rows count: the name of a removed category can be used again.
        if (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM categories WHERE UPPER(categorie) = ? AND idm = ? AND status = '0'"),
                            valeurs(nom.toUpper(), idm))
                 .isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("La catégorie existe déjà !"));
            co_return;
        }
        QVariantMap ligne;
        ligne.insert("categorie", nom);
        ligne.insert("id_enligne", ref);
        ligne.insert("idm", idm);
        ligne.insert("status", QStringLiteral("0"));
        ligne.insert("iu", ref);
        ligne.insert("etat", QStringLiteral("no"));
        bdd().insert(QStringLiteral("categories"), ligne, Conflit::Remplacer);
        fetchCategories();
        _getProductCount();
        // The sender looks the row up again by this reference, so the insertion has to come first.
        // The screen may be gone when the wait ends, which is why the catch below tests `self`.
        co_await envoiCategories1(ref);
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur lors de l'ajout : ") + texteEchec(e, QStringLiteral("La catégorie n'a pas été ajoutée.")));
    }
}

// Posts the row bearing this reference as a JSON array, with the cover up during the exchange. The
// failures thrown inside the try are all reported with the same short text, while a refusal by the
// server is shown in its own words.
QCoro::Task<> CategoriesScreen::envoiCategories1(QString ref)
{
    QPointer<CategoriesScreen> self(this);
    const QString idm = idmCourant();
    _occupe = true;
    redessiner();
    QString message;
    try {
        const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM categories WHERE idm = ? AND id_enligne = ?"), valeurs(idm, ref));
        if (lignes.isEmpty()) throw std::runtime_error("Aucune donnée à synchroniser !");
        QJsonArray a;
        for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
        const ReponseApi r = co_await ApiHttp::instance().post(
            QStringLiteral("/zolt/mob/sync_categories.php"),
            champs("categories", QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)), "idm", idm),
            std::chrono::seconds(15));
        if (!r.ok || r.statutHttp != 200) throw std::runtime_error("Erreur serveur");
        if (!r.jsonValide) throw std::runtime_error("Réponse illisible");
        if (r.status() != QLatin1String("success")) message = r.message();
    } catch (const std::exception&) {
        message = QStringLiteral("Erreur Exception");
    }
    // Nothing of the screen may be touched before this test, as it can be closed during the
    // request.
    if (!self) co_return;
    if (!message.isEmpty()) BarreMessage::afficher(this, message, BarreMessage::rouge());
    // Reached after success and after failure alike, since the catch above lets the method
    // continue; otherwise the cover would stay up and block the screen.
    _occupe = false;
    redessiner();
}

// Only the name is written, so the row keeps its id and online reference. The number of live rows
// does not change, so no recount is needed.
void CategoriesScreen::_modifierCategorie(qint64 id, const QString& nom)
{
    try {
        bdd().update(QStringLiteral("categories"), {{"categorie", nom}}, QStringLiteral("id = ?"), {id});
        fetchCategories();
        BarreMessage::afficher(this, QStringLiteral("Catégorie modifiée avec succès !"), BarreMessage::vert());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la modification : ") + texteEchec(e, QStringLiteral("La catégorie n'a pas été modifiée.")));
    }
}

void CategoriesScreen::_supprimerCategorie(qint64 id)
{
    // The role is tested here and not on the controls, so the button and the context menu obey the
    // same rule. A user without the role therefore sees the confirmation first and the refusal
    // after it.
    if (PreferencesService::instance().init().texte(QStringLiteral("role")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Vous n'êtes pas autorisé à effectuer cette action. Seul un utilisateur avec le rôle Admin "
                                                    "peut modifier une catégorie."),
                               BarreMessage::rouge());
        return;
    }
    try {
        // The row is not deleted: status '1' takes it out of the list, the count and the duplicate
        // test while its data stays in the table.
        bdd().update(QStringLiteral("categories"), {{"status", QStringLiteral("1")}}, QStringLiteral("id = ?"), {id});
        fetchCategories();
        _getProductCount();
        BarreMessage::afficher(this, QStringLiteral("Catégorie désactivée avec succès !"), BarreMessage::vert());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la désactivation : ") + texteEchec(e, QStringLiteral("La catégorie n'a pas été désactivée.")));
    }
}

namespace {
// The add and rename dialog: one name field, "Annuler" and the green action button.
QDialog* dialogueNom(QWidget* parent, const QString& nomObjet, const QString& titre, const QString& texte, const QString& action,
                     QLineEdit** champ)
{
    // The dialog is returned unopened, with its field in `*champ`, so that the caller can connect
    // to accepted() before running it.
    auto* d = new QDialog(parent);
    d->setObjectName(nomObjet);
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    // The label is read as rich text because of the bold tags, so the title is escaped to appear
    // literally.
    l->addWidget(new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>"), d));
    *champ = new QLineEdit(texte, d);
    (*champ)->setObjectName(QStringLiteral("nomCategorie"));
    (*champ)->setAccessibleName(QStringLiteral("Nom de la catégorie"));
    (*champ)->setPlaceholderText(QStringLiteral("Nom de la catégorie"));
    l->addWidget(*champ);
    auto* b = new QHBoxLayout;
    b->addStretch();
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* ok = bouton(action, d, QStringLiteral("valider"));
    ok->setStyleSheet(QStringLiteral("QPushButton{background:#388e3c;color:white;padding:4px 12px;}"));
    b->addWidget(annuler);
    b->addWidget(ok);
    l->addLayout(b);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    return d;
}
}

QCoro::Task<> CategoriesScreen::dialogueAjout()
{
    QPointer<CategoriesScreen> self(this);
    QLineEdit* champ = nullptr;
    QDialog* d = dialogueNom(this, QStringLiteral("ajoutCategorie"), QStringLiteral("Ajouter une catégorie"), {}, QStringLiteral("Ajouter"), &champ);
    // The text is copied out at the moment of acceptance, because the dialog and its field are
    // destroyed by the time the wait below returns. The shared holder outlives them.
    auto nom = std::make_shared<QString>();
    connect(d, &QDialog::accepted, d, [nom, champ] { *nom = champ->text(); });
    const int r = co_await executerPuisDetruire(d);
    // A cancelled dialog, or a screen closed in the meantime, ends here with nothing written.
    if (self && r == QDialog::Accepted) co_await _ajouterCategorie(*nom);
}

// The row is taken by value, so its id stays the one the user chose even if the model is reloaded
// while the dialog is open.
QCoro::Task<> CategoriesScreen::dialogueModification(QVariantMap ligne)
{
    QPointer<CategoriesScreen> self(this);
    QLineEdit* champ = nullptr;
    QDialog* d = dialogueNom(this, QStringLiteral("modifierCategorie"), QStringLiteral("Modifier la catégorie"),
                             texteOuVide(ligne.value("categorie")), QStringLiteral("Enregistrer"), &champ);
    // As in the add dialog, the name has to leave the field before the dialog is destroyed.
    auto nom = std::make_shared<QString>();
    connect(d, &QDialog::accepted, d, [nom, champ] { *nom = champ->text(); });
    const int r = co_await executerPuisDetruire(d);
    if (self && r == QDialog::Accepted) _modifierCategorie(ligne.value("id").toLongLong(), *nom);
}

QCoro::Task<> CategoriesScreen::dialogueSuppression(QVariantMap ligne)
{
    QPointer<CategoriesScreen> self(this);
    // Asks before acting; the role is checked afterwards, in _supprimerCategorie().
    const bool oui = co_await confirmer(this, QStringLiteral("Supprimer la catégorie"),
                                        QStringLiteral("Êtes-vous sûr de vouloir supprimer cette catégorie ?"), QStringLiteral("Annuler"),
                                        QStringLiteral("Supprimer"), QStringLiteral("supprimerCategorie"));
    if (self && oui) _supprimerCategorie(ligne.value("id").toLongLong());
}

// Fills the help sheet opened from the menu, with fixed text that depends on no state of the
// screen. It refers to controls by their visible labels (+, Importer, Exporter), so a label
// changed in the constructor has to be changed here as well.
FicheAide CategoriesScreen::fiche() const
{
    FicheAide f;
    f.sousTitre = QStringLiteral("Catégories");
    f.objectif = QStringLiteral("Regrouper vos articles par famille, pour les retrouver vite et pour savoir ce que chaque famille vous rapporte.");
    f.exemple = QStringLiteral("Votre boutique vend 300 articles. Sans catégories, votre rapport de fin de mois vous dit une seule chose : « vous avez fait 2 400 000 FC ». Utile, mais vous ne savez pas quoi en faire.\n\n"
                               "Avec quatre familles - Boissons, Alimentation, Entretien, Papeterie - le même rapport vous dit que les Boissons font la moitié de votre chiffre, et que la Papeterie en fait 3 %. Là, vous savez quoi commander davantage, et quel rayon ne mérite peut-être plus la place qu'il occupe.\n\n"
                               "Et au quotidien, quand un client demande un stylo, vous filtrez sur Papeterie au lieu de faire défiler 300 lignes.");
    f.etapes << QStringLiteral("Touchez le bouton + pour créer une famille. Donnez-lui un nom court et évident : Boissons, pas « Produits liquides vendus au détail ».")
             << QStringLiteral("Restez large au début. Quatre ou cinq familles suffisent pour commencer ; vous affinerez quand vous verrez ce que vos rapports vous apprennent.")
             << QStringLiteral("Touchez une catégorie existante pour la renommer.")
             << QStringLiteral("Pour supprimer, assurez-vous d'abord qu'aucun article ne l'utilise encore.");
    f.points << PointAide{QStringLiteral("Une catégorie, c'est une famille"),
                          QStringLiteral("Boissons, Médicaments, Pièces détachées, Papeterie. C'est la façon dont VOUS rangez votre magasin dans votre tête. Il n'y a pas de bonne liste universelle : la bonne liste est celle qui vous parle.")}
             << PointAide{QStringLiteral("Où vous vous en servez"),
                          QStringLiteral("Au moment de créer un produit, le champ Catégorie vous demande de choisir dans cette liste. Si elle est vide, vous ne pouvez rien choisir. Le bouton + du champ Catégorie, dans l'écran Nouveau produit, permet d'en créer une sans quitter votre saisie.")}
             << PointAide{QStringLiteral("Ce que ça change dans vos rapports"),
                          QStringLiteral("Les rapports de vente et de bénéfice peuvent être lus famille par famille. C'est ce qui transforme un chiffre global en information utile : savoir que les Boissons rapportent plus que l'Alimentation vous dit où mettre votre argent.")}
             << PointAide{QStringLiteral("Renommer une catégorie"),
                          QStringLiteral("Sans danger : les articles la suivent. Si d'anciens articles gardent l'ancien nom, le menu de l'écran Produits propose « Actualiser les Catégories » pour les réaligner.")}
             << PointAide{QStringLiteral("Combien en créer"),
                          QStringLiteral("Assez pour que ce soit utile, assez peu pour que ce soit rapide. Trente familles pour 300 articles, c'est trop : vous passerez votre temps à choisir. Cinq à dix suffisent dans la plupart des commerces.")}
             << PointAide{QStringLiteral("Importer et Exporter"),
                          QStringLiteral("Importer récupère les catégories que le serveur possède. Exporter envoie celles que cet appareil a créées hors ligne. En usage normal, ZOLT s'en occupe seul dès que vous avez du réseau ; ces boutons servent à forcer le passage.")};
    f.destination = QStringLiteral("Les catégories créées ici s'offrent dans le champ Catégorie de Nouveau produit. Et c'est dans vos rapports de vente que vous en verrez le bénéfice, famille par famille.");
    return f;
}
}
