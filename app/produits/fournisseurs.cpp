/*
 * Shows the suppliers in a searchable list and lets the user add, edit, delete, call or message
 * them. Every load or write asks enLigne() first, then goes either to the products API or to the
 * local fournisseurs table. _fetchClients fills _tous and _affiches, _filterClients narrows
 * _affiches, and redessiner turns _affiches into model rows, so a row number is also an index into
 * _affiches. The sheet's fields write into _nom, _tel, _email and _adresse, which the save methods
 * use. Add, update and delete share the _enregistrement flag so that one write runs at a time,
 * then reload the list.
 */
#include "produits/fournisseurs.h"
#include "components/barre_message.h"
#include "produits/barre_references.h"
#include "components/bouton_outil.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/journal.h"
#include "produits/appel_api.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include "synchronisation/sync_stats_screen.h"
#include <QCborMap>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zolt {

namespace {
// These labels are also the keys _handlePopupMenu compares against, and both the context menu and
// the Actions button are built from them. Rewording one here without changing the comparison there
// leaves an entry that does nothing.
const char* const entreesLigne[] = {"Voir détail", "Appeler", "Envoyer message WhatsApp", "Modifier", "Supprimer"};

// The placeholder is reserved for a null value or a missing key. An empty text that was really
// stored is not null, so it does not become "inconnu".
QString ouInconnu(const QVariant& v)
{
    const QString t = texteOuVide(v);
    return v.isNull() || !v.isValid() ? QStringLiteral("inconnu") : t;
}

// The number's digits, in order; a leading "+" is kept when asked.
QString chiffres(const QString& tel, bool plus)
{
    QString r;
    const QString t = tel.trimmed();
    if (plus && t.startsWith(QLatin1Char('+'))) r += QLatin1Char('+');
    // isDigit also accepts digits of other scripts, so the limit at 128 keeps 0 to 9 alone. For
    // example "+243 (99) 00-11" gives "+243990011" when the plus is asked for and "243990011"
    // otherwise.
    for (const QChar c : t)
        if (c.isDigit() && c.unicode() < 128) r += c;
    return r;
}
}

QString GestionFournisseurs::lienAppel(const QString& tel) { return QStringLiteral("tel:") + chiffres(tel, true); }
// wa.me links take the international number as bare digits, so the plus is dropped here, while the
// tel: link above keeps it.
QString GestionFournisseurs::lienWhatsApp(const QString& tel) { return QStringLiteral("https://wa.me/") + chiffres(tel, false); }

// The widgets are built before the two calls at the end, because redessiner and _initialize both
// use them.
GestionFournisseurs::GestionFournisseurs(QWidget* parent) : QWidget(parent), _modele(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("GestionFournisseurs"));
    auto* racine = new QVBoxLayout(this);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher Fournisseur..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher Fournisseur"));
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterClients(); });
    // The search field is created earlier because it is handed to the bar here. The returned menu
    // then receives the import and export entries.
    QMenu* menu = barreReferences(racine, this, {}, nullptr, QStringLiteral("menuFournisseurs"), retourTableauDeBord(this), _recherche);
    QAction* importer = menu->addAction(QStringLiteral("Importer les Fournisseurs"));
    importer->setObjectName(QStringLiteral("Importer"));
    connect(importer, &QAction::triggered, this, [this] {
        // Import and export open the same screen, and the argument is what tells them apart: 1
        // here, 0 for export. Without a navigator around the page, the entry does nothing.
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(1));
    });
    QAction* exporter = menu->addAction(QStringLiteral("Exporter les Fournisseurs"));
    exporter->setObjectName(QStringLiteral("Exporter"));
    connect(exporter, &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(0));
    });

    // The order of the addWidget calls fixes the page numbers redessiner uses: 0 for loading, 1
    // for the empty message, 2 for the list.
    _corps = new QStackedWidget(this);
    auto* chargement = new QWidget(_corps);
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    _corps->addWidget(chargement);
    auto* vide = new QLabel(QStringLiteral("Aucun fournisseur trouvé"), _corps);
    vide->setObjectName(QStringLiteral("aucunFournisseur"));
    vide->setAlignment(Qt::AlignCenter);
    _corps->addWidget(vide);
    _liste = new QListView(_corps);
    _liste->setObjectName(QStringLiteral("listeFournisseurs"));
    _liste->setAccessibleName(QStringLiteral("Fournisseurs"));
    _liste->setModel(_modele);
    _liste->setSpacing(4);
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _liste->setWordWrap(true);
    _liste->setIconSize(QSize(28, 28));
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in viewport coordinates, as a scroll area reports it, so it can go
    // straight to indexAt and is mapped back through the viewport to place the menu. A click
    // outside any row opens nothing.
    connect(_liste, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = _liste->indexAt(p);
        if (!i.isValid()) return;
        QMenu m(this);
        for (const char* e : entreesLigne) m.addAction(QString::fromUtf8(e));
        // exec blocks until the menu closes and returns null if it is dismissed. The chosen action
        // belongs to the local menu, so its text is used before that menu goes out of scope.
        if (QAction* choix = m.exec(_liste->viewport()->mapToGlobal(p)))
            _handlePopupMenu(choix->text(), _affiches.value(i.row()));
    });
    _corps->addWidget(_liste);
    racine->addWidget(_corps, 1);

    // The chosen supplier's actions, outside the list so that every user reaches them.
    auto* actions = new QHBoxLayout;
    auto* actionsLigne = bouton(QStringLiteral("Actions"), this, QStringLiteral("actionsFournisseur"));
    actionsLigne->setAccessibleDescription(QStringLiteral("Actions du fournisseur"));
    auto* menuLigne = new QMenu(actionsLigne);
    for (const char* e : entreesLigne) {
        QAction* a = menuLigne->addAction(QString::fromUtf8(e));
        a->setObjectName(QString::fromUtf8(e));
        connect(a, &QAction::triggered, this, [this, a] {
            // An empty map means no row is current, and the entry is then ignored.
            if (const QVariantMap l = ligneChoisie(); !l.isEmpty()) _handlePopupMenu(a->text(), l);
        });
    }
    actionsLigne->setMenu(menuLigne);
    actions->addWidget(actionsLigne);
    actions->addStretch();
    auto* ajouter = boutonAjouter(this, QStringLiteral("Ajouter un fournisseur"));
    connect(ajouter, &QPushButton::clicked, this, [this] { _showAddClientModal(); });
    actions->addWidget(ajouter);
    racine->addLayout(actions);
    redessiner();
    // A QCoro task starts running at once, so this executes up to its first real suspension while
    // still inside the constructor. It has to stay last, after every widget and the first drawing.
    _initialize();
}

void GestionFournisseurs::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

void GestionFournisseurs::redessiner()
{
    // Clearing the model also drops the list's current row, so after any redraw the Actions button
    // has no supplier until the user picks one again.
    _modele->clear();
    const QIcon symbole = icone(QStringLiteral("local_shipping"), QColor(0x00, 0x20, 0x60));
    // One row per entry, in the same order. Sorting or skipping here would break the match between
    // row number and _affiches on which both menus depend.
    for (const auto& l : std::as_const(_affiches)) {
        QString t = ouInconnu(l.value("nom")) + QStringLiteral("\nTéléphone: ") + ouInconnu(l.value("tel")) + QStringLiteral("\nEmail: ")
            + ouInconnu(l.value("email"));
        // The address line disappears when there is nothing to show, while name, phone and email
        // keep their line and fall back on "inconnu".
        if (!texteOuVide(l.value("adresse")).isEmpty()) t += QStringLiteral("\nAdresse: ") + texteOuVide(l.value("adresse"));
        auto* item = new QStandardItem(symbole, t);
        // Screen readers get the name alone instead of the whole multi-line text.
        item->setData(texteOuVide(l.value("nom")), Qt::AccessibleTextRole);
        _modele->appendRow(item);
    }
    // Loading wins over the content: with three suppliers still held during a reload, page 0 is
    // shown, and page 2 returns once _chargement is false.
    _corps->setCurrentIndex(_chargement ? 0 : _affiches.isEmpty() ? 1 : 2);
}

QVariantMap GestionFournisseurs::ligneChoisie() const
{
    const QModelIndex i = _liste->currentIndex();
    return i.isValid() ? _affiches.value(i.row()) : QVariantMap();
}

QCoro::Task<> GestionFournisseurs::_initialize()
{
    // The page can be destroyed while a coroutine is suspended. The QPointer then turns null, and
    // it is tested after each co_await before any member is touched.
    QPointer<GestionFournisseurs> self(this);
    const SessionProduits s = lireSessionProduits(QStringLiteral("GestionFournisseurs"));
    _mode = s.mode;
    _idm = s.idm;
    _idSuc = s.idSuc;
    if (!enLigne()) {
        // The table check below uses the database synchronously, so opening it has to be finished
        // first. Online, the local database is not needed here and is skipped.
        co_await bdd().database();
        if (!self) co_return;
        checkAndCreateTable();
    }
    co_await _fetchClients();
    // Set once the first load has ended, even if it failed, since _fetchClients logs its errors
    // and does not pass them on.
    if (self) _demarre = true;
}

void GestionFournisseurs::checkAndCreateTable()
{
    try {
        // An existing table is left exactly as it is, so adding a column to the statement below
        // does not reach databases that already have the table.
        if (bdd().db().tableExiste(QStringLiteral("fournisseurs"))) return;
        bdd().execute(QStringLiteral("CREATE TABLE fournisseurs (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT, tel TEXT, idm TEXT, "
                                     "id_suc TEXT, email TEXT, etat TEXT DEFAULT 'no', status TEXT DEFAULT '0', "
                                     "id_enligne INTEGER DEFAULT 0, iu TEXT, adresse TEXT)"));
        journal(QStringLiteral("✅ Table fournisseurs créée."));
    } catch (const std::exception& e) {
        // Failure is logged and not rethrown, so _initialize still goes on to the load.
        journal(QStringLiteral("❌ Erreur création table: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> GestionFournisseurs::_fetchClients()
{
    QPointer<GestionFournisseurs> self(this);
    // Without both identifiers there is nothing to ask for. The loading flag is still cleared and
    // the page redrawn, otherwise the spinner would stay.
    if (_idm.isEmpty() || _idSuc.isEmpty()) {
        _chargement = false;
        redessiner();
        co_return;
    }
    _chargement = true;
    redessiner();
    try {
        QList<QVariantMap> l;
        if (enLigne()) {
            const QJsonObject r = co_await appelerApiProduits(QStringLiteral("api_fournisseurs.php"), QStringLiteral("get_list"),
                                                              champs("idm", _idm, "id_suc", _idSuc));
            // An answer without a "data" array yields an empty list, not an error, and the page
            // then shows its empty message.
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
            journal(QStringLiteral("🌐 Fournisseurs (API): %1").arg(l.size()));
        } else {
            // Deleted suppliers stay in the table with status '1', so this filter is what hides
            // them. The column is TEXT, hence the quoted '0'.
            l = bdd().rawQuery(QStringLiteral("SELECT * FROM fournisseurs WHERE idm = ? AND status = '0'"), valeurs(_idm));
            journal(QStringLiteral("📁 Fournisseurs (SQLite): %1").arg(l.size()));
        }
        if (!self) co_return;
        // Both lists are replaced together and only after success. When the request or query
        // throws, the earlier suppliers stay on screen.
        _tous = l;
        _affiches = l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur chargement fournisseurs: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    _chargement = false;
    redessiner();
}

// Starts from _tous every time, so deleting a letter brings rows back without a new load. An
// emptied field matches everything, as any text contains the empty one. Typing "EAU" finds "Eaux
// du Lac", since both sides are lowercased; the address is not searched.
void GestionFournisseurs::_filterClients()
{
    const QString t = _recherche->text().toLower();
    _affiches.clear();
    for (const auto& l : std::as_const(_tous))
        if (texteOuVide(l.value("nom")).toLower().contains(t) || texteOuVide(l.value("tel")).toLower().contains(t)
            || texteOuVide(l.value("email")).toLower().contains(t))
            _affiches << l;
    redessiner();
}

void GestionFournisseurs::_clearControllers()
{
    _nom.clear();
    _tel.clear();
    _email.clear();
    _adresse.clear();
}

void GestionFournisseurs::_showAddClientModal()
{
    // Has to happen before the sheet opens, because the fields copy these texts when they are
    // created.
    _clearControllers();
    ouvrirFeuille(false, -1);
}

// The order here is email, name, phone, whereas _updateClient takes email, phone, name. Both are
// plain QStrings, so a swapped pair compiles without complaint.
void GestionFournisseurs::_showEditClientModal(qint64 id, const QString& email, const QString& nom, const QString& tel, const QString& adresse)
{
    _nom = nom;
    _tel = tel;
    _email = email;
    _adresse = adresse;
    ouvrirFeuille(true, id);
}

void GestionFournisseurs::ouvrirFeuille(bool edition, qint64 id)
{
    if (_feuille) _feuille->fermer();
    auto* f = new FeuilleBas(this, 0.6, edition ? QStringLiteral("feuilleModifierFournisseur") : QStringLiteral("feuilleAjoutFournisseur"));
    _feuille = f;
    auto* l = new QVBoxLayout(f->panneau());
    auto champ = [&](const char* nom, const QString& libelle, QString* texte) {
        auto* e = new QLineEdit(*texte, f->panneau());
        e->setObjectName(QString::fromLatin1(nom));
        e->setAccessibleName(libelle);
        e->setPlaceholderText(libelle);
        // The pointer is captured by value and targets a member of the page, so it outlives this
        // helper. From here on the members follow what is typed, which is why the save button
        // reads them and not the fields.
        connect(e, &QLineEdit::textChanged, this, [texte](const QString& t) { *texte = t; });
        l->addWidget(new QLabel(libelle, f->panneau()));
        l->addWidget(e);
        return e;
    };
    auto* premier = champ("nomFournisseur", edition ? QStringLiteral("Nom du fournisseur *") : QStringLiteral("Nom du Fournisseur *"), &_nom);
    champ("telFournisseur", QStringLiteral("Téléphone *"), &_tel)->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    champ("emailFournisseur", QStringLiteral("Email"), &_email)->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    champ("adresseFournisseur", QStringLiteral("Adresse"), &_adresse);
    auto* b = bouton(edition ? QStringLiteral("Modifier") : QStringLiteral("Enregistrer"), f->panneau(),
                     edition ? QStringLiteral("modifierFournisseur") : QStringLiteral("enregistrerFournisseur"));
    b->setMinimumHeight(40);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;}"));
    // The mode and id are fixed when the sheet opens. The -1 passed for an addition is never used,
    // as _addClient takes no id.
    connect(b, &QPushButton::clicked, this, [this, edition, id] {
        if (edition)
            _updateClient(id, _email, _tel, _nom, _adresse);
        else
            _addClient();
    });
    l->addWidget(b);
    l->addStretch();
    _boutonFeuille = b;
    f->ouvrir();
    premier->setFocus();
}

bool GestionFournisseurs::_checkFournisseurExists(const QString& nom, const QString& tel, const QString& email, qint64 excludeId)
{
    // Online, the local table is not consulted and no duplicate is reported from here.
    if (enLigne()) return false;
    const QString idm = PreferencesService::instance().init().texte(QStringLiteral("idm"));
    auto existe = [&](const char* colonne, const QString& valeur) {
        // A column name cannot be bound as a parameter, so it is inserted into the text; it comes
        // from the three literals below, while the values are bound in the order of the question
        // marks. The id test lets a supplier keep its own name: editing row 7 ignores row 7 but
        // still finds the same name in row 9.
        return !bdd().rawQuery(QStringLiteral("SELECT 1 FROM fournisseurs WHERE idm = ? AND status = '0' AND %1 = ? AND id <> ? LIMIT 1")
                                   .arg(QString::fromLatin1(colonne)),
                               valeurs(idm, valeur, excludeId))
                    .isEmpty();
    };
    QString message;
    // Checks stop at the first match, so a supplier sharing both name and phone is reported for
    // the name. An empty email is not compared, or two suppliers without one would count as
    // duplicates.
    if (existe("nom", nom.trimmed()))
        message = QStringLiteral("Un fournisseur avec ce nom existe déjà.");
    else if (existe("tel", tel.trimmed()))
        message = QStringLiteral("Un fournisseur avec ce téléphone existe déjà.");
    else if (!email.isEmpty() && existe("email", email.trimmed()))
        message = QStringLiteral("Un fournisseur avec cet email existe déjà.");
    if (message.isEmpty()) return false;
    BarreMessage::afficher(this, message);
    return true;
}

QCoro::Task<> GestionFournisseurs::_addClient()
{
    if (_enregistrement) co_return;
    if (_nom.isEmpty() || _tel.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Le nom et le téléphone sont obligatoires."));
        co_return;
    }
    QPointer<GestionFournisseurs> self(this);
    // Raised before the first co_await, so a second click arriving while the request is pending is
    // turned away at the top.
    _enregistrement = true;
    if (_boutonFeuille) _boutonFeuille->setEnabled(false);
    // Copies are taken now because the fields stay editable during the request and keep changing
    // the members.
    const QString nom = _nom.trimmed(), tel = _tel.trimmed(), email = _email.trimmed(), adresse = _adresse.trimmed();
    const QString iu = cleMillisecondes();
    QString erreur;
    bool fait = false;
    try {
        if (enLigne()) {
            co_await appelerApiProduits(QStringLiteral("api_fournisseurs.php"), QStringLiteral("add"),
                                        champs("nom", nom, "tel", tel, "email", email, "adresse", adresse, "idm", _idm, "id_suc", _idSuc,
                                               "iu", iu));
            fait = true;
        } else if (!_checkFournisseurExists(nom, tel, email)) {
            QVariantMap l;
            l.insert("nom", nom);
            l.insert("tel", tel);
            l.insert("email", email);
            l.insert("adresse", adresse);
            l.insert("status", QStringLiteral("0"));
            l.insert("id_suc", _idSuc);
            l.insert("idm", _idm);
            l.insert("etat", QStringLiteral("no"));
            l.insert("iu", iu);
            bdd().insert(QStringLiteral("fournisseurs"), l, Conflit::Remplacer);
            fait = true;
        }
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("Le fournisseur n'a pas été ajouté."));
    }
    if (!self) co_return;
    // The list is reloaded before the sheet closes, so the new supplier is already there when it
    // disappears. A failure keeps the sheet and its text for another try.
    if (fait) {
        co_await _fetchClients();
        if (!self) co_return;
        if (_feuille) _feuille->fermer();
        _clearControllers();
        BarreMessage::afficher(this, QStringLiteral("Fournisseur ajouté avec succès."), BarreMessage::vert());
    } else if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    }
    // Released after the reload too, so no other write can start while the list is being
    // refreshed.
    _enregistrement = false;
    if (_boutonFeuille) _boutonFeuille->setEnabled(true);
}

// Texts are taken by value because a coroutine keeps its own copies of such parameters, whereas a
// reference to the members could change while it is suspended.
QCoro::Task<> GestionFournisseurs::_updateClient(qint64 id, QString email, QString tel, QString nom, QString adresse)
{
    if (_enregistrement) co_return;
    if (nom.isEmpty() || tel.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Le nom et le téléphone sont obligatoires."));
        co_return;
    }
    QPointer<GestionFournisseurs> self(this);
    _enregistrement = true;
    if (_boutonFeuille) _boutonFeuille->setEnabled(false);
    QString erreur;
    bool fait = false;
    try {
        if (enLigne()) {
            co_await appelerApiProduits(QStringLiteral("api_fournisseurs.php"), QStringLiteral("update"),
                                        champs("id", QString::number(id), "nom", nom, "tel", tel, "email", email, "adresse", adresse,
                                               "idm", _idm, "id_suc", _idSuc));
            fait = true;
        } else if (!_checkFournisseurExists(nom, tel, email, id)) {
            // Just the edited columns and etat are listed, so idm, id_suc, status and iu keep what
            // the row already had.
            QVariantMap l;
            l.insert("nom", nom);
            l.insert("tel", tel);
            l.insert("email", email);
            l.insert("adresse", adresse);
            l.insert("etat", QStringLiteral("no"));
            bdd().update(QStringLiteral("fournisseurs"), l, QStringLiteral("id = ?"), {id});
            fait = true;
        }
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("Le fournisseur n'a pas été modifié."));
    }
    if (!self) co_return;
    if (fait) {
        co_await _fetchClients();
        if (!self) co_return;
        if (_feuille) _feuille->fermer();
        BarreMessage::afficher(this, QStringLiteral("Fournisseur mis à jour."), BarreMessage::vert());
    } else if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    }
    _enregistrement = false;
    if (_boutonFeuille) _boutonFeuille->setEnabled(true);
}

QCoro::Task<> GestionFournisseurs::_deleteClient(qint64 id, QString nom)
{
    QPointer<GestionFournisseurs> self(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Confirmer la suppression"),
                                        QStringLiteral("Supprimer \"") + nom + QStringLiteral("\" ?"), QStringLiteral("Annuler"),
                                        QStringLiteral("Supprimer"), QStringLiteral("confirmerSuppression"));
    // The flag is tested after the dialog, not before, because another write may have started
    // while the question was open.
    if (!self || !oui || _enregistrement) co_return;
    _enregistrement = true;
    QString erreur;
    try {
        if (enLigne())
            co_await appelerApiProduits(QStringLiteral("api_fournisseurs.php"), QStringLiteral("delete"),
                                        champs("id", QString::number(id), "idm", _idm, "id_suc", _idSuc));
        else
            bdd().update(QStringLiteral("fournisseurs"), {{"status", QStringLiteral("1")}}, QStringLiteral("id = ?"), {id});
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("Le fournisseur n'a pas été supprimé."));
    }
    if (!self) co_return;
    if (erreur.isEmpty()) {
        co_await _fetchClients();
        if (!self) co_return;
        BarreMessage::afficher(this, QStringLiteral("Fournisseur supprimé."), BarreMessage::vert());
    } else {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
    }
    _enregistrement = false;
}

void GestionFournisseurs::ouvrirLien(const QString& url, const QString& echec)
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::liens), QStringLiteral("ouvrir"),
                                                      QCborMap{{QStringLiteral("url"), url}});
    // The platform call returns its result directly, and the text given by the caller is shown
    // when it reports failure.
    if (!r.ok) BarreMessage::afficher(this, echec);
}

// An entry that matches none of the labels is ignored.
void GestionFournisseurs::_handlePopupMenu(const QString& entree, const QVariantMap& l)
{
    const QString nom = texteOuVide(l.value("nom")), tel = texteOuVide(l.value("tel")), email = texteOuVide(l.value("email")),
                  adresse = texteOuVide(l.value("adresse"));
    if (entree == QStringLiteral("Voir détail")) {
        auto* d = new QDialog(this);
        d->setObjectName(QStringLiteral("detailFournisseur"));
        d->setWindowTitle(QStringLiteral("Détails du fournisseur"));
        // open() returns at once, so the dialog must live on the heap and delete itself when
        // closed.
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* lay = new QVBoxLayout(d);
        lay->addWidget(new QLabel(QStringLiteral("<b>Détails du fournisseur</b>"), d));
        auto* texte = new QLabel(QStringLiteral("Nom : ") + nom + QStringLiteral("\nTéléphone : ") + tel + QStringLiteral("\nEmail : ") + email
                                     + QStringLiteral("\nAdresse : ")
                                     + (l.value("adresse").isNull() || !l.contains("adresse") ? QStringLiteral("Non renseignée") : adresse),
                                 d);
        texte->setObjectName(QStringLiteral("texteDetail"));
        // Stored texts may contain characters such as "<". Plain text shows them as typed and
        // keeps the line breaks.
        texte->setTextFormat(Qt::PlainText);
        lay->addWidget(texte);
        auto* fermer = bouton(QStringLiteral("Fermer"), d, QStringLiteral("fermer"));
        connect(fermer, &QPushButton::clicked, d, &QDialog::close);
        lay->addWidget(fermer, 0, Qt::AlignRight);
        d->open();
    } else if (entree == QLatin1String("Appeler")) {
        ouvrirLien(lienAppel(tel), QStringLiteral("Impossible d'ouvrir l'application de téléphonie."));
    } else if (entree == QLatin1String("Envoyer message WhatsApp")) {
        ouvrirLien(lienWhatsApp(tel), QStringLiteral("Impossible d'ouvrir WhatsApp."));
    } else if (entree == QLatin1String("Modifier")) {
        // toLongLong reads the id whether it comes as a number or as numeric text.
        _showEditClientModal(l.value("id").toLongLong(), email, nom, tel, adresse);
    } else if (entree == QLatin1String("Supprimer")) {
        _deleteClient(l.value("id").toLongLong(), nom);
    }
}
}
