/*
 * Runs the bottom sheet where bus-rental invoices are listed, paid, printed and deleted, in three
 * tabs: unpaid lines, unpaid totals per client and paid invoices. Each tab reads its rows through
 * a locationbus coroutine, stores them in its members and redraws with afficher(). Deleting or
 * paying asks for confirmation first, then calls the rafraichir callback given by the opener.
 * Printing from any tab passes through imprimerFacture, which completes the client's details and
 * hands over to FactureService. A widget may be destroyed while a coroutine waits, so QPointers
 * are tested after a wait before members are touched again.
 */
#include "transport/factures_bus.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/transport_api.h"
#include "transport/facture_service.h"
#include "transport/location_bus_service.h"
#include "services/nombres.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zolt {

using transport::texte;

namespace facturesbus {
// A question with "Annuler" and "Oui"; true only for "Oui".
QCoro::Task<bool> confirmer(QWidget* parent, QString question)
{
    // The box is a child of the parent and dies with it. If that happens during the wait the
    // pointer becomes null, and the answer counts as a refusal. The question is taken by value
    // because it must outlive the caller's own string.
    QPointer<QMessageBox> d = new QMessageBox(parent);
    d->setObjectName(QStringLiteral("ConfirmationFactureBus"));
    d->setWindowTitle(QStringLiteral("Confirmation"));
    d->setText(question);
    d->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    auto* oui = d->addButton(QStringLiteral("Oui"), QMessageBox::AcceptRole);
    oui->setObjectName(QStringLiteral("Oui"));
    co_await executerDialogue(d);
    // Only the "Oui" button itself confirms; "Annuler" or closing the box leaves another button,
    // or none, as the clicked one.
    const bool confirme = d && d->clickedButton() == oui;
    if (d) d->deleteLater();
    co_return confirme;
}

QString message(const std::exception& e)
{
    // ErreurTransport carries its own QString message; for other exceptions what() is read as
    // UTF-8.
    if (const auto* t = dynamic_cast<const ErreurTransport*>(&e)) return t->message();
    return QString::fromUtf8(e.what());
}

void erreur(QWidget* ecran, const QString& m)
{
    journal(QStringLiteral("❌ [location bus] ") + m);
    // The screen may be null when it was destroyed during a wait: the failure is then only written
    // to the log.
    if (ecran) BarreMessage::afficher(ecran, QStringLiteral("Erreur : ") + m, BarreMessage::rouge());
}

// A database failure of an action: `quoi` says what was not done, then why in French.
void echec(QWidget* ecran, const SqliteErreur& e, const QString& quoi)
{
    const QString m = messageEchecBase(e, quoi);
    journal(QStringLiteral("❌ [location bus] ") + m);
    if (ecran) BarreMessage::afficher(ecran, m, BarreMessage::rouge());
}

QListWidget* listeNommee(QWidget* parent, const QString& nom)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(nom);
    l->setAccessibleName(nom);
    l->setWordWrap(true);
    l->setSpacing(4);
    // With this policy the list shows its own QActions as the context menu; actionSurLigne adds
    // them.
    l->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Thousands of rows: the first screenful is laid out at once, the rest a batch at a time.
    l->setLayoutMode(QListView::Batched);
    l->setBatchSize(200);
    return l;
}

// One row per record, shown by its text, the record kept beside the list for the row's actions.
// The rows are handed to the list in one insertion, so that a long list costs no signal per row.
void remplir(QListWidget* l, const QStringList& textes, const QVariantList& lignes, const QIcon& ic = {})
{
    // Painting is suspended while the rows are swapped, so the list is redrawn once. clear() also
    // drops the current row, which disables the buttons tied to it by actionSurLigne.
    l->setUpdatesEnabled(false);
    l->clear();
    // Row i of the list must match record i of this property, since choisie() looks the record up
    // by row number. Texts and records therefore need the same length and order, and the list must
    // not be sorted on its own.
    l->setProperty("lignes", lignes);
    if (ic.isNull()) {
        // addItems() takes texts only, so rows with an icon need an item built for each.
        l->addItems(textes);
    } else {
        for (const QString& t : textes) l->addItem(new QListWidgetItem(ic, t));
    }
    l->setUpdatesEnabled(true);
}

QStringList textesDe(const QVariantList& lignes, const std::function<QString(const QVariantMap&)>& texteLigne)
{
    // Gives one text per record in the same order, which is the match remplir() relies on.
    QStringList t;
    t.reserve(lignes.size());
    for (const QVariant& v : lignes) t << texteLigne(v.toMap());
    return t;
}

QPushButton* bouton(QWidget* parent, const QString& texteBouton, const QString& nomIcone, const QString& couleur = QStringLiteral("#1565C0"))
{
    auto* b = new QPushButton(icone(nomIcone), texteBouton, parent);
    // The label is also the object name, so a changed label changes the name by which the button
    // is found.
    b->setObjectName(texteBouton);
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-weight:bold;padding:6px 12px;}").arg(couleur));
    return b;
}

// The record of the row selected in the list, or nothing.
QVariantMap choisie(QListWidget* l)
{
    // With no current row the index is -1; value() then returns an invalid variant and the result
    // is an empty map, which callers test with isEmpty().
    return l->property("lignes").toList().value(l->currentRow()).toMap();
}

// A button below the list and the same action in the rows' context menu, both acting on the
// selected row.
void actionSurLigne(QListWidget* liste, QPushButton* b, std::function<void(const QVariantMap&)> faire)
{
    auto* a = new QAction(b->icon(), b->text(), liste);
    liste->addAction(a);
    // The selected row is read at the click, not when the connection is made. The empty test
    // matters for the context menu: its action stays enabled with no row selected, unlike the
    // button.
    const auto agir = [liste, faire] {
        const QVariantMap l = choisie(liste);
        if (!l.isEmpty()) faire(l);
    };
    QObject::connect(b, &QPushButton::clicked, liste, agir);
    QObject::connect(a, &QAction::triggered, liste, agir);
    // A new list has no current row, so the button starts disabled and follows the selection from
    // then on: row 0 enables it, row -1 disables it.
    b->setEnabled(false);
    QObject::connect(liste, &QListWidget::currentRowChanged, b, [b](int r) { b->setEnabled(r >= 0); });
}
}

using namespace facturesbus;

// Parameters are taken by value because the coroutine may resume after the caller's variables are
// gone. Failures are thrown, and callers turn them into messages.
QCoro::Task<> locationbus::imprimerFacture(QWidget* ecran, transport::Contexte c, QString clientIu, QString nomRepli, QString numero,
                                           QVariantList lignes)
{
    QPointer<QWidget> garde(ecran);
    // Taken before the wait, so the invoice shows when it was asked for and not when the client's
    // details arrived. A reprint therefore carries the time of the reprint.
    const QDateTime instant = Horloge::maintenant();
    InfoClient client = co_await infoClient(c, clientIu);
    // The name known from the list replaces a missing one. An empty address or phone needs no such
    // fallback, as generateA4 leaves its line out.
    if (client.nom.isEmpty()) client.nom = nomRepli;
    auto& p = prefs();
    const QByteArray pdf = FactureService::generateA4(p.texte(QStringLiteral("adresse")), client.adresse, client.nom, client.tel, instant,
                                                      p.texte(QStringLiteral("entreprise")), numero, p.texte(QStringLiteral("telephone")), lignes);
    // The screen has gone during the wait: there is nothing to open the dialog over, and this is
    // not treated as an error.
    if (!garde) co_return;
    // An empty result means the temporary file was not written. It becomes an exception so that
    // callers report it like their other failures.
    if (!FactureService::showPrintDialog(garde, pdf)) throw ErreurTransport(QStringLiteral("la facture n'a pas pu être écrite"));
}

namespace {
// An amount of a bus invoice as every amount reads on screen ("200 000,00"); whatever form the
// server or the table gave it (a real, an integer, a text with a comma), never "2e+05".
QString argentBus(const QVariant& v) { return nombres::montantDeuxDecimales(nombres::lireMontant(v)); }
}

// ---------------------------------------------------------------------------------------------

OngletImpayesBus::OngletImpayesBus(std::function<void()> rafraichir, QWidget* parent) : QWidget(parent), _rafraichir(std::move(rafraichir))
{
    setObjectName(QStringLiteral("Non payées"));
    auto* l = new QVBoxLayout(this);
    _etat = new QLabel(this);
    _etat->setAlignment(Qt::AlignCenter);
    l->addWidget(_etat);
    _liste = listeNommee(this, QStringLiteral("listeImpayes"));
    l->addWidget(_liste, 1);
    auto* supprimer = bouton(this, QStringLiteral("Supprimer"), QStringLiteral("delete"), QStringLiteral("#C62828"));
    QPointer<OngletImpayesBus> moi(this);
    // The task returned by _deleteFacture is not awaited: QCoro tasks start at once and carry on
    // by themselves.
    actionSurLigne(_liste, supprimer, [moi](const QVariantMap& r) {
        if (moi) moi->_deleteFacture(texte(r.value(QStringLiteral("id"))));
    });
    l->addWidget(supprimer, 0, Qt::AlignRight);
    afficher();
}

void OngletImpayesBus::afficher()
{
    // The label and the list are never shown together: the label appears while loading or when
    // there are no rows, the list in the remaining case.
    _etat->setText(_chargement ? QStringLiteral("Chargement...") : QStringLiteral("Aucune facture non payée"));
    _etat->setVisible(_chargement || _lignes.isEmpty());
    _liste->setVisible(!_chargement && !_lignes.isEmpty());
    // While loading the list is emptied and not just hidden, so no action can reach a row about to
    // be replaced.
    const QVariantList lignes = _chargement ? QVariantList() : _lignes;
    remplir(_liste, textesDe(lignes, [](const QVariantMap& r) {
        // A line without a product or client still gets a readable row, with "Produit" and "N/A"
        // standing in.
        const QString produit = texte(r.value(QStringLiteral("produit"))), client = texte(r.value(QStringLiteral("client")));
        return (produit.isEmpty() ? QStringLiteral("Produit") : produit) + QStringLiteral("\nClient : ") + (client.isEmpty() ? QStringLiteral("N/A") : client) +
               QStringLiteral("\nID Client : ") + texte(r.value(QStringLiteral("id_produit"))) + QLatin1Char('\n') + texte(r.value(QStringLiteral("devise"))) +
               QStringLiteral(" : ") + argentBus(r.value(QStringLiteral("tot_pv"))) + QStringLiteral("\nDate : ") + texte(r.value(QStringLiteral("date_operation"))) +
               QLatin1Char(' ') + texte(r.value(QStringLiteral("heure")));
    }), lignes, icone(QStringLiteral("receipt")));
}

QCoro::Task<> OngletImpayesBus::_loadData()
{
    QPointer<OngletImpayesBus> moi(this);
    const transport::Contexte c = transport::Contexte::lire();
    _chargement = true;
    afficher();
    try {
        // The result goes into a local variable first: assigning straight to the member would
        // write into a destroyed tab if it was closed during the wait.
        QVariantList l = co_await locationbus::impayes(c);
        if (!moi) co_return;
        _lignes = l;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement factures impayées: ") + message(e));
        // After a failed read _lignes still holds the previous rows, and these come back on
        // display below.
        if (!moi) co_return;
    }
    _chargement = false;
    afficher();
}

QCoro::Task<> OngletImpayesBus::_deleteFacture(QString id)
{
    QPointer<OngletImpayesBus> moi(this);
    // The wait lasts as long as the user takes to answer, so the tab is tested along with the
    // answer before going on.
    const bool oui = co_await confirmer(this, QStringLiteral("Supprimer cette facture ?"));
    if (!oui || !moi) co_return;
    const transport::Contexte c = transport::Contexte::lire();
    try {
        co_await locationbus::supprimerImpaye(c, id);
    } catch (const SqliteErreur& e) {
        // window() may be called only while the tab exists; otherwise null is passed and the
        // failure goes to the log alone.
        echec(moi ? moi->window() : nullptr, e, QStringLiteral("La facture n'a pas été supprimée."));
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur suppression facture: ") + message(e));
        co_return;
    }
    if (!moi) co_return;
    // The callback is copied before the reload, since the tab and its member may be gone when the
    // wait ends. The opener is told last, once this list is up to date.
    const auto rafraichir = _rafraichir;
    co_await _loadData();
    if (rafraichir) rafraichir();
}

// ---------------------------------------------------------------------------------------------

// The groups of the per-client tab: a row's three lines are written only when the view asks for
// them, so thousands of clients cost no item each at every opening.
class ModeleClientsBus : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void remplacer(const QVariantList& groupes)
    {
        // The reset makes attached views forget their current row and read the texts again, as old
        // row numbers mean nothing in the new list.
        beginResetModel();
        _groupes = groupes;
        endResetModel();
    }
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_groupes.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= _groupes.size()) return {};
        // The same text serves the view, screen readers and the tooltip, where a name cut on the
        // card can be read whole. For other roles an empty value leaves the view its defaults,
        // such as the bold font set on it.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
        const QVariantMap g = _groupes.at(index.row()).toMap();
        return texte(g.value(QStringLiteral("client"))) + QStringLiteral("\nN° client : ") + texte(g.value(QStringLiteral("id_produit"))) + QLatin1Char('\n') +
               texte(g.value(QStringLiteral("devise"))) + QStringLiteral(" : ") + argentBus(g.value(QStringLiteral("total")));
    }

private:
    // Shares its data with the tab's own list through Qt's implicit sharing, so thousands of
    // groups are not duplicated.
    QVariantList _groupes;
};

OngletClientsBus::OngletClientsBus(std::function<void()> rafraichir, std::function<void()> fermer, QWidget* parent)
    : QWidget(parent), _rafraichir(std::move(rafraichir)), _fermer(std::move(fermer))
{
    setObjectName(QStringLiteral("Par client"));
    auto* l = new QVBoxLayout(this);
    _etat = new QLabel(this);
    _etat->setAlignment(Qt::AlignCenter);
    l->addWidget(_etat);
    _modele = new ModeleClientsBus(this);
    _liste = new QListView(this);
    _liste->setObjectName(QStringLiteral("listeClientsImpayes"));
    _liste->setAccessibleName(QStringLiteral("listeClientsImpayes"));
    // The model must be set before surLigne is used below: setModel() creates the selection model
    // that surLigne connects to.
    _liste->setModel(_modele);
    _liste->setSpacing(4);
    // Every card is its three lines, a name too long for the width cut with an ellipsis and
    // given whole in the tooltip: one height for all, so the view measures one card, not
    // thousands.
    _liste->setWordWrap(false);
    _liste->setTextElideMode(Qt::ElideRight);
    _liste->setUniformItemSizes(true);
    _liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The client's card is written in bold.
    QFont gras = _liste->font();
    gras.setBold(true);
    _liste->setFont(gras);
    l->addWidget(_liste, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* payer = bouton(this, QStringLiteral("Payer"), QStringLiteral("payment"), QStringLiteral("#2E7D32"));
    auto* generer = bouton(this, QStringLiteral("Générer Facture"), QStringLiteral("receipt"));
    QPointer<OngletClientsBus> moi(this);
    // Each button below the list and the same action in the rows' context menu act on the
    // selected group.
    const auto surLigne = [this](QPushButton* b, std::function<void(const QVariantMap&)> faire) {
        auto* a = new QAction(b->icon(), b->text(), _liste);
        _liste->addAction(a);
        // The group is read when the action fires. Using the tab as the connections' context
        // removes them with it, so the captured pointer is not used after its end.
        const auto agir = [this, faire] {
            const QVariantMap g = choisi();
            if (!g.isEmpty()) faire(g);
        };
        connect(b, &QPushButton::clicked, this, agir);
        connect(a, &QAction::triggered, this, agir);
        b->setEnabled(false);
        connect(_liste->selectionModel(), &QItemSelectionModel::currentChanged, b,
                [b](const QModelIndex& courant) { b->setEnabled(courant.isValid()); });
        // A model reset clears the current row without emitting currentChanged, so without this
        // connection the buttons would stay enabled with nothing selected.
        connect(_modele, &QAbstractItemModel::modelReset, b, [b] { b->setEnabled(false); });
    };
    surLigne(payer, [moi](const QVariantMap& g) {
        if (moi) moi->_payerClient(g);
    });
    surLigne(generer, [moi](const QVariantMap& g) {
        if (moi) moi->_genererFactureClient(g);
    });
    boutons->addWidget(payer);
    boutons->addWidget(generer);
    l->addLayout(boutons);
    afficher();
}

void OngletClientsBus::afficher()
{
    // _charge tells "not read yet" from "read and empty": both have no groups, but the first shows
    // "Chargement..." and the second that there is no client.
    _etat->setText(_charge ? QStringLiteral("Aucun client avec factures impayées") : QStringLiteral("Chargement..."));
    _etat->setVisible(_groupes.isEmpty());
    _liste->setVisible(!_groupes.isEmpty());
    // The model must receive the very list held by the tab, because choisi() uses the view's row
    // number as an index into _groupes.
    _modele->remplacer(_groupes);
}

QVariantMap OngletClientsBus::choisi() const
{
    const QModelIndex i = _liste->currentIndex();
    // No current row gives an empty map, which the button handlers take as nothing to do.
    return i.isValid() ? _groupes.value(i.row()).toMap() : QVariantMap();
}

QCoro::Task<> OngletClientsBus::_loadClients()
{
    QPointer<OngletClientsBus> moi(this);
    const transport::Contexte c = transport::Contexte::lire();
    try {
        QVariantList g = co_await locationbus::groupesClients(c);
        if (!moi) co_return;
        _groupes = g;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement clients: ") + message(e));
        if (!moi) co_return;
    }
    // Reached after a failed read as well, so the label does not stay on "Chargement...".
    _charge = true;
    afficher();
}

QCoro::Task<> OngletClientsBus::_genererFactureClient(QVariantMap groupe)
{
    QPointer<OngletClientsBus> moi(this);
    QWidget* ecran = window();
    // The window is guarded rather than the tab: the invoice dialog opens over the window and can
    // do so even if the tab has gone.
    QPointer<QWidget> garde(ecran);
    const transport::Contexte c = transport::Contexte::lire();
    const QString idp = texte(groupe.value(QStringLiteral("id_produit"))), client = texte(groupe.value(QStringLiteral("client")));
    try {
        // The number is made here because no payment supplies one: this path goes straight to the
        // client's lines, where _payerClient gets its number from the recorded payment.
        const QString numero = locationbus::nouveauNumero(c, QStringLiteral("F"), Horloge::maintenant());
        const QVariantList lignes = co_await locationbus::lignesClient(c, idp, client);
        // Without lines there is no invoice to print, and the action ends with no message.
        if (lignes.isEmpty() || !garde) co_return;
        co_await locationbus::imprimerFacture(garde, c, idp, client, numero, lignes);
    } catch (const SqliteErreur& e) {
        echec(garde, e, QStringLiteral("La facture n'a pas été préparée."));
    } catch (const std::exception& e) {
        erreur(garde, message(e));
    }
}

QCoro::Task<> OngletClientsBus::_payerClient(QVariantMap groupe)
{
    QPointer<OngletClientsBus> moi(this);
    const QString idp = texte(groupe.value(QStringLiteral("id_produit"))), client = texte(groupe.value(QStringLiteral("client")));
    const bool oui = co_await confirmer(this, QStringLiteral("Marquer toutes les factures impayées de ") + client + QStringLiteral(" comme payées ?"));
    if (!oui || !moi) co_return;
    // The invoice opens over the home: the sheet closes after the payment.
    QPointer<QWidget> ecran(window());
    // Both callbacks are copied because closing the sheet may destroy this tab; after the payment
    // the code works from locals and no longer touches members.
    const auto rafraichir = _rafraichir, fermer = _fermer;
    const transport::Contexte c = transport::Contexte::lire();
    bool paye = false;
    try {
        // The payment returns the invoice number, and the lines are read back under that number,
        // so the printed invoice holds what was recorded.
        const QString numero = co_await locationbus::payerClient(c, idp, client, Horloge::maintenant());
        // Set right after the payment, before anything else can throw. If lignesFacture then fails
        // in the database, the message speaks of the printing and the user is not led to pay
        // twice.
        paye = true;
        // The home is refreshed and the sheet closed before the invoice is prepared, so a printing
        // failure does not leave the paid client on display.
        if (rafraichir) rafraichir();
        if (fermer) fermer();
        const QVariantList lignes = co_await locationbus::lignesFacture(c, numero);
        if (!ecran) co_return;
        co_await locationbus::imprimerFacture(ecran, c, idp, client, numero, lignes);
    } catch (const SqliteErreur& e) {
        // Once paid, what failed is the invoice, not the payment.
        if (paye)
            echec(ecran, e, QStringLiteral("La facture n'a pas été imprimée."));
        else
            echec(ecran, e, QStringLiteral("Le paiement n'a pas été enregistré."));
    } catch (const std::exception& e) {
        // Also receives the ErreurTransport thrown by imprimerFacture when the temporary file
        // could not be written.
        erreur(ecran, message(e));
    }
}

// ---------------------------------------------------------------------------------------------

OngletPayeesBus::OngletPayeesBus(std::function<void()> rafraichir, QString role, QWidget* parent)
    : QWidget(parent), _rafraichir(std::move(rafraichir)), _role(std::move(role))
{
    setObjectName(QStringLiteral("Payées"));
    auto* l = new QVBoxLayout(this);
    auto* filtres = new QHBoxLayout;
    _boutonDebut = new QPushButton(icone(QStringLiteral("date_range")), QStringLiteral("Début"), this);
    _boutonDebut->setObjectName(QStringLiteral("Début"));
    _boutonDebut->setAccessibleName(QStringLiteral("Début"));
    _boutonFin = new QPushButton(icone(QStringLiteral("date_range")), QStringLiteral("Fin"), this);
    _boutonFin->setObjectName(QStringLiteral("Fin"));
    _boutonFin->setAccessibleName(QStringLiteral("Fin"));
    auto* effacer = new QPushButton(icone(QStringLiteral("clear")), QString(), this);
    effacer->setObjectName(QStringLiteral("Effacer les filtres"));
    effacer->setAccessibleName(QStringLiteral("Effacer les filtres"));
    effacer->setToolTip(QStringLiteral("Effacer les filtres"));
    filtres->addWidget(_boutonDebut, 1);
    filtres->addWidget(_boutonFin, 1);
    filtres->addWidget(effacer);
    l->addLayout(filtres);
    _champRecherche = new QLineEdit(this);
    _champRecherche->setObjectName(QStringLiteral("N° facture"));
    _champRecherche->setAccessibleName(QStringLiteral("N° facture"));
    _champRecherche->setPlaceholderText(QStringLiteral("N° facture"));
    l->addWidget(_champRecherche);
    _etat = new QLabel(this);
    _etat->setAlignment(Qt::AlignCenter);
    l->addWidget(_etat);
    _liste = listeNommee(this, QStringLiteral("listePayees"));
    l->addWidget(_liste, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* reimprimer = bouton(this, QStringLiteral("Réimprimer"), QStringLiteral("print"));
    QPointer<OngletPayeesBus> moi(this);
    actionSurLigne(_liste, reimprimer, [moi](const QVariantMap& f) {
        if (moi) moi->_rePrint(f);
    });
    boutons->addWidget(reimprimer);
    _supprimer = bouton(this, QStringLiteral("Supprimer"), QStringLiteral("delete"), QStringLiteral("#C62828"));
    // The case is ignored, so "Admin" and "ADMIN" both match. For other roles actionSurLigne is
    // not called, which keeps the deletion out of the context menu as well as off the button row.
    if (_role.toLower() == QLatin1String("admin")) {
        actionSurLigne(_liste, _supprimer, [moi](const QVariantMap& f) {
            if (moi) moi->_deleteFacture(texte(f.value(QStringLiteral("facture"))));
        });
        boutons->addWidget(_supprimer);
    } else {
        // The button exists as a child of the tab but is in no layout; left visible it would be
        // drawn over the tab's corner.
        _supprimer->hide();
    }
    l->addLayout(boutons);

    connect(_boutonDebut, &QPushButton::clicked, this, [this] { choisirDate(true); });
    connect(_boutonFin, &QPushButton::clicked, this, [this] { choisirDate(false); });
    connect(effacer, &QPushButton::clicked, this, [this] {
        // Invalid dates stand for no bound, as at the opening of the tab.
        _debut = _fin = QDate();
        // Must be emptied before the field: clearing the field emits textChanged, and chercher()
        // then finds the text unchanged and returns. In the other order it would start a search of
        // its own besides the load below.
        _recherche.clear();
        _champRecherche->clear();
        _boutonDebut->setText(QStringLiteral("Début"));
        _boutonFin->setText(QStringLiteral("Fin"));
        _loadData();
    });
    connect(_champRecherche, &QLineEdit::textChanged, this, &OngletPayeesBus::chercher);
    afficher();
}

void OngletPayeesBus::setPeriode(const QDate& debut, const QDate& fin)
{
    _debut = debut;
    _fin = fin;
    // An invalid date puts the button's own name back, so the label always tells whether a bound
    // is set.
    _boutonDebut->setText(debut.isValid() ? debut.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("Début"));
    _boutonFin->setText(fin.isValid() ? fin.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("Fin"));
    _loadData();
}

QCoro::Task<> OngletPayeesBus::choisirDate(bool debut)
{
    QPointer<OngletPayeesBus> moi(this);
    // The dialog belongs to the tab and may die with it during the wait, hence a guard for each of
    // the two.
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("ChoixDateFactures"));
    d->setWindowTitle(debut ? QStringLiteral("Début") : QStringLiteral("Fin"));
    auto* l = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setLocale(QLocale(QLocale::French));
    const QDate aujourdhui = Horloge::maintenant().date();
    // Days after today cannot be picked. The calendar opens on today, whatever bound is already
    // set.
    cal->setDateRange(QDate(2000, 1, 1), aujourdhui);
    cal->setSelectedDate(aujourdhui);
    l->addWidget(cal);
    auto* bb = new QDialogButtonBox(d);
    bb->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Annuler"));
    bb->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OK"));
    connect(bb, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(bb);
    const int r = co_await executerDialogue(d);
    // The calendar is a child of the dialog, so it is read only while the dialog still exists, and
    // before its deletion is requested.
    const QDate choisieDate = d ? cal->selectedDate() : QDate();
    if (d) d->deleteLater();
    if (!moi || r != QDialog::Accepted) co_return;
    // Only the chosen bound changes; the other is passed back as it is, and setPeriode starts the
    // reload.
    if (debut) setPeriode(choisieDate, _fin);
    else setPeriode(_debut, choisieDate);
}

QString OngletPayeesBus::texteFacture(const QVariantMap& f)
{
    // The date shown as the payment date comes from the date_expiration field.
    return QStringLiteral("Facture N° : ") + texte(f.value(QStringLiteral("facture"))) + QStringLiteral("\nClient : ") + texte(f.value(QStringLiteral("client"))) +
           QStringLiteral("\nMontant : ") + argentBus(f.value(QStringLiteral("total"))) + QLatin1Char(' ') + texte(f.value(QStringLiteral("devise"))) +
           QStringLiteral("\nPayée le : ") + texte(f.value(QStringLiteral("date_expiration")));
}

void OngletPayeesBus::afficher()
{
    _etat->setText(_chargement ? QStringLiteral("Chargement...") : QStringLiteral("Aucune facture payée"));
    _etat->setVisible(_chargement || _factures.isEmpty());
    _liste->setVisible(!_chargement && !_factures.isEmpty());
    // While loading the list is emptied, which also disables the row buttons. Otherwise the texts
    // prepared by filtrer() are reused if there is one per invoice. An online read leaves _textes
    // empty, so the sizes differ and the texts are built here.
    if (_chargement) remplir(_liste, {}, {});
    else remplir(_liste, _textes.size() == _factures.size() ? _textes : textesDe(_factures, texteFacture), _factures);
}

// The period's invoices narrowed to the search, with their row texts made once per read; whether
// the kept invoices changed.
bool OngletPayeesBus::filtrer()
{
    // The result holds positions, not invoices. They index _numerosPeriode, _periode and
    // _textesPeriode alike, so those three lists must always be filled together and in the same
    // order.
    QList<qsizetype> gardees = locationbus::facturesCorrespondantes(_numerosPeriode, _recherche);
    // If one search keeps positions 0 and 1 and the next keeps 0 and 1 again, nothing is rebuilt
    // and the caller can skip the redraw. The size test makes sure that _factures really holds
    // those rows.
    if (gardees == _gardees && _factures.size() == gardees.size()) return false;
    _gardees = std::move(gardees);
    _factures.clear();
    _textes.clear();
    _factures.reserve(_gardees.size());
    _textes.reserve(_gardees.size());
    for (const qsizetype i : std::as_const(_gardees)) {
        _factures << _periode.at(i);
        _textes << _textesPeriode.at(i);
    }
    return true;
}

QCoro::Task<> OngletPayeesBus::_loadData()
{
    QPointer<OngletPayeesBus> moi(this);
    const transport::Contexte c = transport::Contexte::lire();
    // Loads started by fast typing overlap: only the latest one's list is shown.
    const int generation = ++_generation;
    _chargement = true;
    // Until the new period has arrived, chercher() must not narrow the old one; with this flag
    // down it starts a load instead.
    _periodeLue = false;
    afficher();
    try {
        if (c.enLigne) {
            // Online the search text goes with the request, so the rows received are already the
            // ones to show.
            QVariantList f = co_await locationbus::facturesPayees(c, _debut, _fin, _recherche);
            // The tab is tested first, because _generation is itself a member and cannot be read
            // once the tab is gone.
            if (!moi || generation != _generation) co_return;
            _factures = f;
            // Texts left from an earlier read must go: with an equal count, afficher() would put
            // them on the new invoices.
            _textes.clear();
        } else {
            // Locally the period is read whole once; the number search then narrows it at each
            // keystroke without reading the table again.
            QVariantList f = co_await locationbus::facturesPayees(c, _debut, _fin, QString());
            if (!moi || generation != _generation) co_return;
            _periode = f;
            _numerosPeriode.clear();
            _numerosPeriode.reserve(f.size());
            for (const QVariant& v : std::as_const(_periode)) _numerosPeriode << texte(v.toMap().value(QStringLiteral("facture")));
            _textesPeriode = textesDe(_periode, texteFacture);
            _periodeLue = true;
            // Emptied so that filtrer() compares with nothing. Otherwise a new period keeping the
            // same positions, say 0 to 4, would pass for unchanged and the old invoices would
            // stay.
            _gardees.clear();
            _factures.clear();
            _textes.clear();
            // The returned flag is not needed here, as afficher() runs below in any case.
            filtrer();
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement factures payées: ") + message(e));
        // An outdated load that fails must not end the "Chargement..." state of the newer one
        // still running.
        if (!moi || generation != _generation) co_return;
    }
    _chargement = false;
    afficher();
}

void OngletPayeesBus::chercher(const QString& texteRecherche)
{
    // Stops the signal sent when the clear button empties the field, since _recherche was already
    // emptied there.
    if (texteRecherche == _recherche) return;
    _recherche = texteRecherche;
    // Narrowing in memory needs a whole period read locally. During a load, after a failed one or
    // online, the search goes through _loadData(), which uses the text stored just above.
    if (!_periodeLue || transport::Contexte::lire().enLigne) {
        _loadData();
        return;
    }
    // Any load numbered earlier no longer matches, so its result would be dropped and not replace
    // the narrowed list.
    ++_generation;
    // Typing the start that every shown number shares keeps the same rows: the list stays as it is.
    if (filtrer()) afficher();
}

QCoro::Task<> OngletPayeesBus::_deleteFacture(QString numero)
{
    QPointer<OngletPayeesBus> moi(this);
    const bool oui = co_await confirmer(this, QStringLiteral("Supprimer définitivement la facture ") + numero + QStringLiteral(" ?"));
    if (!oui || !moi) co_return;
    const transport::Contexte c = transport::Contexte::lire();
    // Copied before the waits, as the reload further down may outlive the tab.
    const auto rafraichir = _rafraichir;
    try {
        co_await locationbus::supprimerFacturePayee(c, numero);
    } catch (const SqliteErreur& e) {
        echec(moi ? moi->window() : nullptr, e, QStringLiteral("La facture n'a pas été supprimée."));
        co_return;
    } catch (const std::exception& e) {
        // Other failures are shown on screen here, while the unpaid tab only logs them.
        erreur(moi ? moi->window() : nullptr, message(e));
        co_return;
    }
    if (!moi) co_return;
    // The list is reloaded before the opener is told, so that the deleted invoice is gone from
    // here first.
    co_await _loadData();
    if (rafraichir) rafraichir();
}

QCoro::Task<> OngletPayeesBus::_rePrint(QVariantMap facture)
{
    // No member is used after this point, so guarding the window is enough: the reprint goes on
    // even if the tab is closed meanwhile.
    QPointer<QWidget> ecran(window());
    const transport::Contexte c = transport::Contexte::lire();
    const QString numero = texte(facture.value(QStringLiteral("facture")));
    try {
        // The lines are read again under the existing number, and that number is printed again; no
        // new one is made.
        const QVariantList lignes = co_await locationbus::lignesFacture(c, numero);
        if (lignes.isEmpty() || !ecran) co_return;
        // A paid invoice names its client by client_iu, where the groups of unpaid lines pass
        // id_produit for the same parameter.
        co_await locationbus::imprimerFacture(ecran, c, texte(facture.value(QStringLiteral("client_iu"))), texte(facture.value(QStringLiteral("client"))),
                                             numero, lignes);
    } catch (const SqliteErreur& e) {
        echec(ecran, e, QStringLiteral("La facture n'a pas été imprimée."));
    } catch (const std::exception& e) {
        erreur(ecran, message(e));
    }
}

// ---------------------------------------------------------------------------------------------

FeuillesFacturesBus::FeuillesFacturesBus(QWidget* fenetre, std::function<void()> rafraichir)
    : FeuilleBas(fenetre, 0.85, QStringLiteral("FeuilleFacturesBus"))
{
    auto* l = new QVBoxLayout(panneau());
    auto* poignee = new QFrame(panneau());
    poignee->setFixedSize(40, 4);
    poignee->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Gestion des factures"), panneau());
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    _onglets = new QTabWidget(panneau());
    _onglets->setObjectName(QStringLiteral("ongletsFactures"));
    QPointer<FeuillesFacturesBus> moi(this);
    auto* impayes = new OngletImpayesBus(rafraichir, _onglets);
    // Lets the payment close the whole sheet without the tab knowing its container. The guard is
    // needed because the call comes after a wait, when the sheet may already be gone.
    auto* clients = new OngletClientsBus(rafraichir, [moi] {
        if (moi) moi->fermer();
    }, _onglets);
    // The role is read once, when the sheet is built. Without a stored role "User" applies, and
    // the delete action is not offered.
    auto* payees = new OngletPayeesBus(rafraichir, prefs().texte(QStringLiteral("role"), QStringLiteral("User")), _onglets);
    _onglets->addTab(impayes, QStringLiteral("Non payées"));
    _onglets->addTab(clients, QStringLiteral("Par client"));
    _onglets->addTab(payees, QStringLiteral("Payées"));
    l->addWidget(_onglets, 1);
    // Each tab loads when it is first shown.
    auto charges = std::make_shared<QSet<int>>();
    // The connection stores its own copy of this lambda, so the set is held by a shared pointer:
    // the direct call below and later tab changes then mark the same set. Coming back to tab 0
    // finds 0 in it and reads nothing again.
    const auto charger = [impayes, clients, payees, charges](int i) {
        if (charges->contains(i)) return;
        charges->insert(i);
        // The numbers follow the order of the addTab() calls above and must change with it.
        if (i == 0) impayes->_loadData();
        else if (i == 1) clients->_loadClients();
        else if (i == 2) payees->_loadData();
    };
    connect(_onglets, &QTabWidget::currentChanged, this, charger);
    // Adding the first tab made it current before the connection existed, so its load has to be
    // started by hand.
    charger(0);
}
}
