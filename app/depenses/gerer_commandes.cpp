/*
 * Shows the orders stored in commandes_palettes, each with the sum of its expenses, and runs the
 * dialogs that add or delete an order and add or list its expenses. _loadCommandes reads the table
 * into _commandes and _afficher draws one row per entry, so a row number doubles as an index into
 * _commandes. An order and its expenses are tied by text alone: an expense's iu begins with the
 * order's iu. The dialogs are coroutines, so the page or dialog may be gone when they resume, and
 * they test for that before using it again.
 */
#include "depenses/gerer_commandes.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "depenses/formulaire_depense.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString tableCommandes = QStringLiteral("commandes_palettes");

// The dialogs of this screen: a title, a form, "Annuler" and a confirming button that runs the
// check given (the dialog stays open when it refuses).
QDialog* dialogueFormulaire(QWidget* parent, const QString& nom, const QString& titre, QFormLayout** form, const QString& oui,
                            std::function<bool()> verifier)
{
    QVBoxLayout* l = nullptr;
    QDialog* d = dialogueTitre(parent, nom, titre, &l);
    *form = new QFormLayout;
    // The empty form joins the layout before boutonsDialogue works on that layout, so rows the
    // caller adds to the form later still sit above whatever follows it.
    l->addLayout(*form);
    QPushButton* confirmer = boutonsDialogue(d, l, oui);
    // The click comes long after this function has returned, so the check is copied into the
    // lambda. With d as context object, the connection ends with the dialog.
    QObject::connect(confirmer, &QPushButton::clicked, d, [d, verifier] {
        if (verifier()) d->accept();
    });
    return d;
}

// Adds one labelled text field to the form. The libelle serves both as visible label and as
// accessible name; the field is a child of d, so the returned pointer is good only while the
// dialog lives.
QLineEdit* champCommande(QDialog* d, QFormLayout* f, const QString& nom, const QString& libelle, const QString& texte = {})
{
    auto* e = new QLineEdit(texte, d);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    f->addRow(libelle, e);
    return e;
}
}

// Builds an order from a database row. Missing text columns are passed through texteOuVide, and an
// empty status becomes "active", the same default as a freshly made order.
CommandePalette CommandePalette::fromMap(const QVariantMap& l)
{
    CommandePalette c;
    bool ok = false;
    const qint64 id = l.value(QStringLiteral("id")).toLongLong(&ok);
    // A null or non-numeric id leaves the optional empty instead of storing 0, so "no id" cannot
    // be mistaken for a real row.
    if (ok) c.id = id;
    c.description = texteOuVide(l.value(QStringLiteral("description")));
    c.client = texteOuVide(l.value(QStringLiteral("client")));
    c.iu = texteOuVide(l.value(QStringLiteral("iu")));
    c.idm = texteOuVide(l.value(QStringLiteral("idm")));
    c.idSuc = texteOuVide(l.value(QStringLiteral("id_suc")));
    c.user = texteOuVide(l.value(QStringLiteral("user")));
    const QString s = texteOuVide(l.value(QStringLiteral("status")));
    c.status = s.isEmpty() ? QStringLiteral("active") : s;
    return c;
}

// Column names here must match those of the CREATE TABLE in checkTable and those read by fromMap.
QVariantMap CommandePalette::toMap() const
{
    QVariantMap m{{QStringLiteral("description"), description}, {QStringLiteral("client"), client}, {QStringLiteral("iu"), iu},
                  {QStringLiteral("idm"), idm},                 {QStringLiteral("id_suc"), idSuc},  {QStringLiteral("user"), user},
                  {QStringLiteral("status"), status}};
    // An order not yet stored has no id, and the key is then left out of the map so that
    // AUTOINCREMENT assigns one on insert.
    if (id) m.insert(QStringLiteral("id"), *id);
    return m;
}

QString GererCommandesPage::reel(double v)
{
    // Shortest form that reads back to the same double: 150 gives "150" and becomes "150.0" below,
    // 12.5 stays "12.5". A text with an exponent, such as "1e+20", is left as it is, since ".0"
    // after it would no longer be a number.
    QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

GererCommandesPage::GererCommandesPage(const QString& email, const QString& idm, const QString& idsuc, QWidget* parent)
    : EcranModule(QStringLiteral("GererCommandesPage"), QStringLiteral("Gérer les commandes"), parent), _email(email), _idm(idm), _idsuc(idsuc)
{
    ajouterAction(new Logo(32));
    QVBoxLayout* c = corps();
    // Drops the first item that EcranModule put in the body layout. This has to happen before
    // anything is added below, while index 0 is still that item.
    delete c->takeAt(0);
    _pile = new QStackedWidget(this);
    // The order of insertion matters: page 0 is the "no order" notice and page 1 the list, and
    // _afficher switches between them by these numbers. Until the first load ends, page 0 is what
    // shows.
    _pile->addWidget(pageVide(QStringLiteral("inventory_2"), QStringLiteral("Aucune commande enregistrée"), QStringLiteral("texteVide"), _pile));
    _liste = new QListWidget(_pile);
    _liste->setObjectName(QStringLiteral("listeCommandes"));
    _liste->setAccessibleName(QStringLiteral("Commandes"));
    _liste->setSpacing(3);
    _pile->addWidget(_liste);
    c->addWidget(_pile, 1);
    auto* rang = new QHBoxLayout;
    _boutonDepense = new QPushButton(QStringLiteral("Ajouter Dépense"), this);
    _boutonDepense->setObjectName(QStringLiteral("ajouterDepenseCommande"));
    poserIcone(_boutonDepense, QStringLiteral("add_card"));
    _afficherDepenses = new QPushButton(QStringLiteral("Afficher"), this);
    _afficherDepenses->setObjectName(QStringLiteral("afficherDepenses"));
    poserIcone(_afficherDepenses, QStringLiteral("list"));
    _supprimer = new QPushButton(QStringLiteral("Supprimer"), this);
    _supprimer->setObjectName(QStringLiteral("Supprimer"));
    poserIcone(_supprimer, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
    rang->addStretch(1);
    rang->addWidget(_boutonDepense);
    rang->addWidget(_afficherDepenses);
    rang->addWidget(_supprimer);
    // Keeps the right end of the row free for the round button, which floats over the page outside
    // the layout (56 pixels wide, 20 from the edge).
    rang->addSpacing(72);
    c->addLayout(rang);
    connect(_boutonDepense, &QPushButton::clicked, this, [this] {
        // The iu is handed over by value, because the pointer from choisie() goes stale as soon as
        // _commandes is reloaded, which can happen while the dialog is open.
        if (auto* cmd = choisie()) _showAddDepenseDialog(cmd->iu);
    });
    connect(_afficherDepenses, &QPushButton::clicked, this, [this] {
        if (auto* cmd = choisie()) _showDepensesList(cmd->iu);
    });
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        // Deletion goes by database id, so an order that has none is passed over.
        if (auto* cmd = choisie(); cmd && cmd->id) _deleteCommande(*cmd->id);
    });
    // Enables the three order buttons only while a row is selected. It is also called once by hand
    // below, since no selection signal has been sent yet and the buttons start out enabled.
    const auto maj = [this] {
        const bool ok = choisie() != nullptr;
        for (auto* b : {_boutonDepense, _afficherDepenses, _supprimer}) b->setEnabled(ok);
    };
    connect(_liste, &QListWidget::currentRowChanged, this, maj);
    maj();
    _ajouter = new QToolButton(this);
    _ajouter->setObjectName(QStringLiteral("ajouterCommande"));
    _ajouter->setAccessibleName(QStringLiteral("Nouvelle Commande"));
    _ajouter->setToolTip(QStringLiteral("Nouvelle Commande"));
    poserIcone(_ajouter, QStringLiteral("add"), Qt::white);
    _ajouter->setIconSize(QSize(28, 28));
    _ajouter->setFixedSize(56, 56);
    _ajouter->setStyleSheet(QStringLiteral("QToolButton{background:#0D47A1;border-radius:28px;}"));
    connect(_ajouter, &QToolButton::clicked, this, [this] { _showAddCommandeDialog(); });
    // Deferred to the event loop so that loading begins after the constructor has finished.
    QTimer::singleShot(0, this, [this] { _loadCommandes(); });
}

void GererCommandesPage::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // The round button is in no layout and must be placed by hand at each resize: on a page of 800
    // by 600 it lands at x = 800 - 56 - 20 = 724 and y = 600 - 56 - 16 = 528. raise() keeps it
    // above the widgets it overlaps.
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 16);
    _ajouter->raise();
}

// Returns the selected order, or null when no row is selected or the row lies outside the list.
// The pointer aims into _commandes, so use it at once and do not keep it across a reload or a
// co_await.
CommandePalette* GererCommandesPage::choisie()
{
    const int i = _liste->currentRow();
    return i >= 0 && i < _commandes.size() ? &_commandes[i] : nullptr;
}

// Creates the table on first use. It runs before each load and insert, so neither depends on the
// other having come first. An exception derived from std::exception is logged and not passed on,
// and the caller then goes ahead with its own query.
void GererCommandesPage::checkTable()
{
    try {
        if (!bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='commandes_palettes';")).isEmpty()) {
            journal(QStringLiteral("La table 'commandes_palettes' existe déjà."));
            return;
        }
        bdd().execute(QStringLiteral("CREATE TABLE commandes_palettes (id INTEGER PRIMARY KEY AUTOINCREMENT, description TEXT, client TEXT, iu TEXT, "
                                     "idm TEXT, id_suc TEXT, user TEXT, status TEXT)"));
        journal(QStringLiteral("La table 'commandes_palettes' a été créée."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur création table commandes_palettes: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> GererCommandesPage::_loadCommandes()
{
    QPointer<GererCommandesPage> moi(this);
    co_await bdd().database();
    // The page may have been closed while the database was opening; past this point the function
    // touches its members.
    if (!moi) co_return;
    checkTable();
    _commandes.clear();
    for (const auto& l : bdd().query(tableCommandes)) _commandes << CommandePalette::fromMap(l);
    _afficher();
}

// An order's expenses carry its key followed by "_" and four random characters: the order is
// their first 36 characters.
double GererCommandesPage::_getTotalDepensesForCommande(const QString& iu)
{
    return bdd().rawQuery(QStringLiteral("SELECT SUM(montant) as total FROM depenses WHERE substr(iu, 1, 36) = ?"), {iu})
        .value(0)
        .value(QStringLiteral("total"))
        .toDouble();
}

Lignes GererCommandesPage::_getDepensesForCommande(const QString& iu)
{
    RequeteOptions o;
    // Must stay the same condition as in _getTotalDepensesForCommande, or the listed lines would
    // no longer add up to the total shown above them.
    o.where = QStringLiteral("substr(iu, 1, 36) = ?");
    o.whereArgs = {iu};
    return bdd().query(QStringLiteral("depenses"), o);
}

void GererCommandesPage::_afficher()
{
    // The selected row is noted before clear(), which drops it, and set again at the end by
    // position. With three orders and the second deleted, row 1 then selects the former third;
    // with the last one deleted, row 2 no longer exists and nothing is selected, which leaves the
    // buttons disabled.
    const int courant = _liste->currentRow();
    _liste->clear();
    for (const auto& c : _commandes) {
        // Totals are not cached: each redraw runs one SUM query per order, which is why a new
        // expense shows up after a plain _afficher().
        auto* it = new QListWidgetItem(c.description + QStringLiteral("\nClient: ") + c.client + QStringLiteral("\nTotal: ") +
                                           reel(_getTotalDepensesForCommande(c.iu)),
                                       _liste);
        poserIcone(it, QStringLiteral("inventory_2"));
    }
    _pile->setCurrentIndex(_commandes.isEmpty() ? 0 : 1);
    if (courant >= 0 && courant < _liste->count()) _liste->setCurrentRow(courant);
}

bool GererCommandesPage::_addCommande(const QString& description, const QString& client)
{
    // Spaces alone count as empty. Returning false keeps the dialog open, as this method is the
    // check its confirming button runs.
    if (description.trimmed().isEmpty() || client.trimmed().isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez remplir tous les champs"), BarreMessage::rouge(), 4000);
        return false;
    }
    CommandePalette c;
    c.description = description.trimmed();
    c.client = client.trimmed();
    // WithoutBraces is required: braces would make the key 38 characters long, and the
    // 36-character comparison with the expenses would never match.
    c.iu = QUuid::createUuid().toString(QUuid::WithoutBraces);
    c.idm = _idm;
    c.idSuc = _idsuc;
    c.user = _email;
    checkTable();
    bdd().insert(tableCommandes, c.toMap(), Conflit::Remplacer);
    // The order is stored, so the kept texts are dropped and the next dialog opens blank.
    _description.clear();
    _client.clear();
    // Started but not awaited: the dialog can close at once, and the list is redrawn when the load
    // completes.
    _loadCommandes();
    return true;
}

bool GererCommandesPage::_ajouterDepense(const QString& iuCommande, const QString& motif, const QString& montant, const QString& beneficiaire)
{
    // The order's expenses are in dollars: a finite amount above 0, to the cent.
    const nombres::Saisie lu = nombres::lireSaisieMontant(montant, QStringLiteral("USD"), {.zeroPermis = false});
    if (motif.isEmpty() || !lu) {
        // The parser's reason is added only when there is a motif and something was typed as the
        // amount; with either one blank, the general message already says what is needed.
        const QString raison = motif.isEmpty() || montant.trimmed().isEmpty() ? QString() : QStringLiteral(" : ") + lu.erreur;
        BarreMessage::afficher(this, QStringLiteral("Motif et montant valide requis") + raison, BarreMessage::rouge(), 4000);
        return false;
    }
    const double m = lu.valeur;
    // The clock is read once so that month, year and date agree even at midnight on the last day
    // of a month. Month and year are stored as text without padding: an expense of 5 March 2024
    // gets "3" and "2024".
    const QDateTime t = Horloge::maintenant();
    const QVariantMap ligne{{QStringLiteral("motif"), motif},
                            {QStringLiteral("categorie"), QStringLiteral("Frais Generaux")},
                            {QStringLiteral("montant"), m},
                            {QStringLiteral("mois"), QString::number(t.date().month())},
                            {QStringLiteral("annee"), QString::number(t.date().year())},
                            {QStringLiteral("date_operation"), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))},
                            {QStringLiteral("beneficiaire"), beneficiaire},
                            {QStringLiteral("user"), _email},
                            {QStringLiteral("status"), QStringLiteral("0")},
                            {QStringLiteral("id_user"), _email},
                            {QStringLiteral("idm"), _idm},
                            // Several expenses of one order in one second keep distinct keys.
                            {QStringLiteral("iu"), iuCommande + QLatin1Char('_') + rand4()},
                            {QStringLiteral("devise"), QStringLiteral("USD")},
                            {QStringLiteral("id_suc"), _idsuc}};
    bdd().insert(QStringLiteral("depenses"), ligne, Conflit::Remplacer);
    // The orders themselves have not changed, so a redraw is enough to refresh the totals, and the
    // selected row is kept.
    _afficher();
    return true;
}

QCoro::Task<> GererCommandesPage::_showAddCommandeDialog()
{
    QPointer<GererCommandesPage> moi(this);
    QFormLayout* f = nullptr;
    QLineEdit* description = nullptr;
    QLineEdit* client = nullptr;
    // The two field pointers are still null here and are captured by reference: the check reads
    // them on a click, after they have been set below. They live in the coroutine's frame, which
    // lasts while the dialog is awaited.
    QDialog* d = dialogueFormulaire(this, QStringLiteral("dialogueCommande"), QStringLiteral("Nouvelle Commande"), &f, QStringLiteral("Enregistrer"),
                                    [this, &description, &client] { return _addCommande(description->text(), client->text()); });
    description = champCommande(d, f, QStringLiteral("description"), QStringLiteral("Description"), _description);
    client = champCommande(d, f, QStringLiteral("client"), QStringLiteral("Client"), _client);
    // The dialog is a child of the page and is destroyed with it; the guard then turns null, and
    // the field pointers must not be used any more.
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    if (!garde) co_return;
    // A dismissed dialog keeps what was typed for the next opening.
    if (moi && r != QDialog::Accepted) {
        _description = description->text();
        _client = client->text();
    }
    // Deletion waits for the event loop, since the dialog may still be handling the signal that
    // closed it.
    garde->deleteLater();
}

// The iu is a by-value parameter so that the coroutine owns its copy for as long as the dialog
// stays open. Unlike the order dialog, this one keeps nothing that was typed when it is dismissed.
QCoro::Task<> GererCommandesPage::_showAddDepenseDialog(QString iu)
{
    QFormLayout* f = nullptr;
    QLineEdit* motif = nullptr;
    QLineEdit* montant = nullptr;
    QLineEdit* beneficiaire = nullptr;
    QDialog* d = dialogueFormulaire(this, QStringLiteral("dialogueDepenseCommande"), QStringLiteral("Ajouter une Dépense"), &f, QStringLiteral("Ajouter"),
                                    [this, iu, &motif, &montant, &beneficiaire] {
                                        return _ajouterDepense(iu, motif->text(), montant->text(), beneficiaire->text());
                                    });
    motif = champCommande(d, f, QStringLiteral("motif"), QStringLiteral("Motif"));
    montant = champCommande(d, f, QStringLiteral("montant"), QStringLiteral("Montant"));
    beneficiaire = champCommande(d, f, QStringLiteral("beneficiaire"), QStringLiteral("Bénéficiaire"));
    QPointer<QDialog> garde(d);
    co_await executerDialogue(d);
    if (garde) garde->deleteLater();
}

QCoro::Task<> GererCommandesPage::_showDepensesList(QString iu)
{
    // Lines and total are read once, before the dialog is built, and are not refreshed while it is
    // open.
    const Lignes lignes = _getDepensesForCommande(iu);
    const double total = _getTotalDepensesForCommande(iu);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueDepensesCommande"));
    d->setWindowTitle(QStringLiteral("Dépenses de la Commande"));
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(QStringLiteral("Dépenses de la Commande"), d);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(t);
    auto* tot = new QLabel(QStringLiteral("Total: ") + reel(total), d);
    tot->setObjectName(QStringLiteral("totalCommande"));
    l->addWidget(tot);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeDepensesCommande"));
    liste->setAccessibleName(QStringLiteral("Dépenses de la Commande"));
    // One entry per expense, for example "Transport", then on a second line "150.0 USD
    // 2024-03-05". left(10) keeps the date and cuts the time from "2024-03-05 14:07:09.123".
    for (const auto& e : lignes)
        liste->addItem(texteOuVide(e.value(QStringLiteral("motif"))) + QLatin1Char('\n') + reel(e.value(QStringLiteral("montant")).toDouble()) +
                       QLatin1Char(' ') + texteOuVide(e.value(QStringLiteral("devise"))) + QStringLiteral("    ") +
                       texteOuVide(e.value(QStringLiteral("date_operation"))).left(10));
    l->addWidget(liste);
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), d);
    fermer->setObjectName(QStringLiteral("Fermer"));
    QObject::connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(fermer, 0, Qt::AlignRight);
    QPointer<QDialog> garde(d);
    co_await executerDialogue(d);
    if (garde) garde->deleteLater();
}

QCoro::Task<> GererCommandesPage::_deleteCommande(qint64 id)
{
    QPointer<GererCommandesPage> moi(this);
    const bool oui = co_await confirmerDepense(this, QStringLiteral("dialogueConfirmer"), QStringLiteral("Confirmer la suppression"),
                                               QStringLiteral("Voulez-vous vraiment supprimer cette commande ?"), QStringLiteral("Oui"),
                                               QStringLiteral("Non"));
    if (!moi || !oui) co_return;
    const QVariantList args{id};
    // Only the order's row is removed; its expenses stay in the depenses table. The reload that
    // follows redraws the list without it.
    bdd().remove(tableCommandes, QStringLiteral("id = ?"), args);
    co_await _loadCommandes();
}
}
