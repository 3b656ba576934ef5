/*
 * Shows a searchable list of the names kept in the local `serveurs` table and lets the user add,
 * rename or retire one. Control runs in a circle: a button, menu entry or activated item opens a
 * dialog, its confirmation calls a method that writes to the table, and that method ends in
 * _loadServeurs, which reads the rows again and redraws. _charges holds what the last successful
 * read returned, _affiches the part on screen. List items carry their whole row, so the dialogs
 * work from the item without another query. A database exception is logged and ends the action
 * before the redraw.
 */
#include "restaurant/serveurs_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "plateforme/journal.h"
#include "restaurant/elements_resto.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/sync_stats_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Item role under which remplir stores a row and courant reads it back. Qt::UserRole is 256, so
// this is 257, inside the range Qt leaves to applications.
constexpr int roleServeur = Qt::UserRole + 1;
}

// The widgets must exist before the closing _loadServeurs call, which fills _liste through
// remplir. The sector is read once here, so the wording and the menu entries stay as built for the
// life of the screen.
ServeursScreen::ServeursScreen(QWidget* parent) : EcranModule(QStringLiteral("ServeursScreen"), QString(), parent)
{
    const auto& p = prefs();
    _secteur = p.texte(QStringLiteral("secteur"), QStringLiteral("secteur"));
    const bool salon = _secteur == QLatin1String("SALON DE COIFFURE MIXTE");
    titre()->setTextFormat(Qt::RichText);
    // The title is rich text, so the branch name is escaped: in a name such as "Bar <Centre>" the
    // second word would otherwise be taken for a tag and vanish.
    titre()->setText((salon ? QStringLiteral("Coiffeurs") : QStringLiteral("Serveurs")) + QStringLiteral("<br><span style='font-size:small;color:#CFD8DC;'> ") +
                     p.texte(QStringLiteral("nomsuccursale"), QStringLiteral("Succursale")).toHtmlEscaped() + QStringLiteral("</span>"));
    // The spoken name is plain text, hence no markup and no escaping here.
    titre()->setAccessibleName((salon ? QStringLiteral("Coiffeurs") : QStringLiteral("Serveurs")) + QStringLiteral(", ") +
                               p.texte(QStringLiteral("nomsuccursale"), QStringLiteral("Succursale")));

    auto* menu = boutonOutil(this, QStringLiteral("menuServeurs"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    auto* m = new QMenu(menu);
    if (_secteur == QLatin1String("RESTAURANT") || salon) {
        const QString qui = salon ? QStringLiteral("Coiffeurs") : QStringLiteral("Serveurs");
        // Each tuple gives the label, the action's object name and the number handed to
        // SyncStatsScreen: 1 for the import, 0 for the export.
        for (const auto& [texte, valeur, onglet] : {std::tuple{QStringLiteral("Importer les ") + qui, QStringLiteral("Importer"), 1},
                                                     std::tuple{QStringLiteral("Exporter les ") + qui, QStringLiteral("Exporter"), 0}}) {
            QAction* a = m->addAction(texte);
            a->setObjectName(valeur);
            const int o = onglet;
            // The number is captured by value because the action fires long after the loop's tuple
            // is gone. The navigator is looked up at the click, and without one the click does
            // nothing.
            connect(a, &QAction::triggered, this, [this, o] {
                if (auto* n = navigateurDe(this)) n->push(new SyncStatsScreen(o));
            });
        }
    }
    menu->setMenu(m);
    ouvrirMenuAuClic(menu);
    ajouterAction(menu);

    _recherche = new QLineEdit;
    _recherche->setObjectName(QStringLiteral("rechercheServeurs"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    connect(_recherche, &QLineEdit::textChanged, this, &ServeursScreen::_filterServeurs);
    corps()->addWidget(_recherche);
    _liste = new QListWidget;
    _liste->setObjectName(QStringLiteral("listeServeurs"));
    _liste->setAccessibleName(salon ? QStringLiteral("Coiffeurs") : QStringLiteral("Serveurs"));
    // Without this policy Qt does not emit customContextMenuRequested, and the menu below would
    // not open.
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_liste, &QListWidget::itemActivated, this, [this] { _showEditServeurDialog(courant()); });
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A click on empty space opens nothing. Otherwise the item under the pointer is made
        // current first, because both entries go through courant(), which knows only the current
        // item.
        if (!_liste->itemAt(pos)) return;
        _liste->setCurrentItem(_liste->itemAt(pos));
        QMenu menu(this);
        menu.addAction(QStringLiteral("Modifier"), this, [this] { _showEditServeurDialog(courant()); });
        menu.addAction(QStringLiteral("Supprimer"), this, [this] { _showDeleteConfirmationDialog(courant()); });
        // The position comes in viewport coordinates, so it is mapped through viewport(). exec
        // returns once the menu is closed, which lets the menu live on the stack.
        menu.exec(_liste->viewport()->mapToGlobal(pos));
    });
    corps()->addWidget(_liste, 1);
    const restaurant::BoutonsListe boutons = restaurant::boutonsListe(corps(), QStringLiteral("Serveur"), QStringLiteral("Ajouter"));
    restaurant::activerSelonChoix(boutons, _liste);
    connect(boutons.modifier, &QPushButton::clicked, this, [this] {
        if (const QVariantMap s = courant(); !s.isEmpty()) _showEditServeurDialog(s);
    });
    connect(boutons.supprimer, &QPushButton::clicked, this, [this] {
        if (const QVariantMap s = courant(); !s.isEmpty()) _showDeleteConfirmationDialog(s);
    });
    connect(boutons.ajouter, &QPushButton::clicked, this, &ServeursScreen::_showAddServeurDialog);
    _loadServeurs();
}

// Returns a copy of the current item's row, or an empty map when no item is current; callers use
// isEmpty() to tell the two apart.
QVariantMap ServeursScreen::courant() const { return _liste->currentItem() ? _liste->currentItem()->data(roleServeur).toMap() : QVariantMap(); }

// Takes only rows with status '0' for the stored idm and idsuc. When either preference is missing
// it returns with the lists untouched.
void ServeursScreen::_loadServeurs()
{
    const auto& p = prefs();
    if (!p.contient(QStringLiteral("idm")) || !p.contient(QStringLiteral("idsuc"))) return;
    try {
        // _charges is assigned only if the query succeeds, so after an exception the previous rows
        // stay in place.
        _charges = bdd().rawQuery(QStringLiteral("SELECT * FROM serveurs WHERE idm = ? AND id_suc = ? AND status = '0'"),
                                  {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement serveurs: ") + QString::fromUtf8(e.what()));
        return;
    }
    _affiches = _charges;
    remplir();
}

// Works on _charges in memory, so typing runs no query. Both sides are lowercased and the text may
// sit anywhere in the name: "AR" keeps "Marc" and drops "Paul". An empty field keeps every row.
void ServeursScreen::_filterServeurs()
{
    const QString t = _recherche->text().toLower();
    _affiches.clear();
    for (const auto& s : _charges)
        if (texteOuVide(s.value(QStringLiteral("nom"))).toLower().contains(t)) _affiches << s;
    remplir();
}

// clear() deletes the old items, so no item pointer may be kept across this call.
void ServeursScreen::remplir()
{
    _liste->clear();
    for (const auto& s : _affiches) {
        auto* it = new QListWidgetItem(icone(QStringLiteral("person")), texteOuVide(s.value(QStringLiteral("nom"))));
        it->setData(roleServeur, s);
        _liste->addItem(it);
    }
}

// The name is looked up before the insert; one already found gives the orange message and nothing
// is written. The new row starts with status '0', the value _loadServeurs asks for, so the reload
// shows it.
void ServeursScreen::_addServeur(const QString& nom)
{
    const auto& p = prefs();
    try {
        if (!bdd().rawQuery(QStringLiteral("SELECT id FROM serveurs WHERE nom = ? LIMIT 1"), {nom}).isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Serveur déjà existant"), BarreMessage::orange(), 4000);
            return;
        }
        bdd().insert(QStringLiteral("serveurs"),
                     {{QStringLiteral("nom"), nom}, {QStringLiteral("idm"), p.texte(QStringLiteral("idm"))}, {QStringLiteral("id_suc"), p.texte(QStringLiteral("idsuc"))},
                      {QStringLiteral("status"), QStringLiteral("0")}},
                     Conflit::Remplacer);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur ajout serveur: ") + QString::fromUtf8(e.what()));
        return;
    }
    _loadServeurs();
}

// The row is found by id, since the name is the very value that changes.
void ServeursScreen::_updateServeur(const QVariant& id, const QString& nom)
{
    try {
        bdd().update(QStringLiteral("serveurs"), {{QStringLiteral("nom"), nom}}, QStringLiteral("id = ?"), {id});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur modification serveur: ") + QString::fromUtf8(e.what()));
        return;
    }
    _loadServeurs();
}

// The row is kept and only its status goes to '1', which takes it out of the _loadServeurs query.
void ServeursScreen::_deleteServeur(const QVariant& id)
{
    try {
        bdd().update(QStringLiteral("serveurs"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {id});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur suppression serveur: ") + QString::fromUtf8(e.what()));
        return;
    }
    _loadServeurs();
}

void ServeursScreen::_showAddServeurDialog()
{
    // The QPointer turns null if the screen is destroyed while the dialog is open, and the
    // confirmation then does nothing.
    restaurant::dialogueNom(this, QStringLiteral("dialogueAjoutServeur"), QStringLiteral("Ajouter "), {}, QStringLiteral("Nom "), QStringLiteral("nomServeur"),
                QStringLiteral("Ajouter"), QStringLiteral("confirmer"), true, [moi = QPointer<ServeursScreen>(this)](const QString& nom) {
                    if (moi) moi->_addServeur(nom);
                });
}

void ServeursScreen::_showEditServeurDialog(const QVariantMap& serveur)
{
    // Activation and the context menu pass courant() unchecked, so an empty row is stopped here.
    // The id is then copied into the callback: a reload or a new selection cannot redirect the
    // rename to another row.
    if (serveur.isEmpty()) return;
    const QVariant id = serveur.value(QStringLiteral("id"));
    restaurant::dialogueNom(this, QStringLiteral("dialogueRenommerServeur"), QStringLiteral("Modifier"), texteOuVide(serveur.value(QStringLiteral("nom"))),
                QStringLiteral("Nom"), QStringLiteral("nomServeur"), QStringLiteral("Modifier"), QStringLiteral("confirmer"), true, [moi = QPointer<ServeursScreen>(this), id](const QString& nom) {
                    if (moi) moi->_updateServeur(id, nom);
                });
}

void ServeursScreen::_showDeleteConfirmationDialog(const QVariantMap& serveur)
{
    if (serveur.isEmpty()) return;
    const QVariant id = serveur.value(QStringLiteral("id"));
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueSupprimerServeur"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Confirmation"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Voulez-vous vraiment supprimer ce serveur ?"), d));
    auto* rang = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), d);
    supprimer->setObjectName(QStringLiteral("confirmer"));
    supprimer->setStyleSheet(QStringLiteral("color:#C62828;"));
    rang->addWidget(annuler);
    rang->addWidget(supprimer);
    l->addLayout(rang);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // accept() comes first, yet the captures stay usable on the next line: Qt frees a
    // WA_DeleteOnClose dialog later, from the event loop.
    connect(supprimer, &QPushButton::clicked, d, [d, id, moi = QPointer<ServeursScreen>(this)] {
        d->accept();
        if (moi) moi->_deleteServeur(id);
    });
    // open() returns at once, which is why the dialog is on the heap and the deletion sits in the
    // click handler.
    d->open();
}
}
