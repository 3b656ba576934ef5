/*
 * Builds the customer PDFs (full list, debtors, orders to deliver) and runs the dialogs that
 * precede them. A public coroutine first obtains a branch through brancheChoisie, the delivery
 * report then asks for a period, and exporterDocument calls the matching _open… builder and offers
 * its bytes. The builders filter by branch, sort, stop with a message when nothing remains, then
 * fill a rapport_clients::Contenu. Each wait can outlast the screen, so the coroutines hold a
 * QPointer to the object and test it before touching members again. Branch names picked along the
 * way are kept in _noms for the report headings.
 */
#include "clients/rapport_clients_listes.h"
#include "clients/fidelite_donnees.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "utilisateurs/succursale_picker.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// The fallback serves only when the preference is missing; a stored empty text comes back as it
// is.
QString prefRl(const QString& cle, const QString& repli = {})
{
    const auto v = PreferencesService::instance().getString(cle);
    return v ? *v : repli;
}
QString txtRl(const QVariantMap& c, const char* cle) { return fidelite::s(c.value(QLatin1String(cle))); }
double numRl(const QVariantMap& c, const char* cle) { return fidelite::d(c.value(QLatin1String(cle))); }
QString ddRl(double v) { return rapport_clients::deuxDecimales(v); }
// What the customer still owes: 120 charged and 50 paid gives 70. Zero means settled and a
// negative value means more was paid than charged.
double soldeRl(const QVariantMap& c) { return numRl(c, "montant") - numRl(c, "montant_paye"); }

// An empty list tells the user why no document comes; true when there is nothing to list.
bool listeVideRl(QWidget* ecran, const Lignes& clients, const QString& message)
{
    // The builders return on true, so true must come back even when the screen is gone and the
    // message cannot be shown.
    if (!clients.isEmpty()) return false;
    if (ecran) BarreMessage::afficher(ecran, message, BarreMessage::orange());
    return true;
}

// The yearly turnover column that closes a customer list for an administrator, and its total.
struct ColonneCaRl {
    // Read before `chiffres`, in declaration order. When it is false, caAnnuel returns an empty
    // table without a query, and entete and cellule leave the report unchanged.
    bool active;
    QHash<QString, double> chiffres;
    // Grows with each call to cellule, so it is complete only once all the rows are written.
    // Calling cellule twice for a row would count that customer twice.
    double total = 0;

    explicit ColonneCaRl(const RapportsClients& r) : active(r.colonneCa()), chiffres(r.caAnnuel()) {}
    void entete(rapport_clients::Contenu& c) const
    {
        // The alignment goes in before the header is appended, because the current header count is
        // the index of the new column: after five headers the turnover sits at index 5. Call it
        // once the report's own headers are set.
        if (!active) return;
        c.alignements.insert(int(c.entetes.size()), Qt::AlignRight);
        c.entetes << QStringLiteral("C.A.");
    }
    void cellule(QStringList& ligne, const QVariantMap& client)
    {
        // Must be called after the row's own cells, so that the figure falls under the header
        // added by entete. A customer name absent from the year's figures gives 0 and is written
        // 0.00.
        if (!active) return;
        const double v = chiffres.value(txtRl(client, "client"));
        total += v;
        ligne << ddRl(v);
    }
};
}

RapportsClients& RapportsClients::de(QWidget* ecran)
{
    // The constructor makes the screen the parent, so the first call's object is found here by the
    // next ones and is deleted with the screen. The search stays on direct children, so that an
    // object belonging to a nested widget is not taken. `ecran` must not be null.
    if (auto* r = ecran->findChild<RapportsClients*>(QString(), Qt::FindDirectChildrenOnly)) return *r;
    return *new RapportsClients(ecran);
}

// These preferences are copied once, and since the object lasts as long as the screen, later
// changes do not reach the copies. colonneCa reads the role afresh instead of using _role.
RapportsClients::RapportsClients(QWidget* ecran) : QObject(ecran), _ecran(ecran)
{
    _idm = prefRl(QStringLiteral("idm"));
    _idSuc = prefRl(QStringLiteral("idsuc"));
    _nomSuc = prefRl(QStringLiteral("nomsuccursale"));
    _role = prefRl(QStringLiteral("role"));
    _enLigne = prefRl(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
}

// Three outcomes must stay distinct: an id for one branch, an empty text for all branches, and
// nullopt when the administrator dismissed the picker or the object went away. Testing the result
// with isEmpty alone would confuse the last two.
QCoro::Task<std::optional<QString>> RapportsClients::_chooseSucForReport()
{
    if (_role != QLatin1String("Admin")) co_return _idSuc;
    QPointer<RapportsClients> moi = this;
    if (!_ecran) co_return std::nullopt;
    const auto choix = co_await showSuccursalePicker(_ecran, ServiceLocator().databaseService(), _idm, _enLigne);
    // `moi` is tested first because the picker may stay open longer than the screen, and the next
    // line writes to a member.
    if (!moi || !choix) co_return std::nullopt;
    // Remembers the name so that _sucLabel can print it instead of the id. The choice of all
    // branches has no id and needs no entry.
    if (!choix->id.isEmpty()) _noms.insert(choix->id, choix->nom);
    co_return choix->id;
}

// Tries the names from the most specific source down: a branch picked or registered in _noms, then
// the user's own branch, and last the bare id, so that a heading is not left blank.
QString RapportsClients::_sucLabel(const QString& s) const
{
    if (s.isEmpty()) return QStringLiteral("Toutes");
    if (_noms.contains(s)) return _noms.value(s);
    if (s == _idSuc && !_nomSuc.isEmpty()) return _nomSuc;
    return s;
}

Lignes RapportsClients::_clientsForReport(const Lignes& clients, const QString& s)
{
    // An empty branch means no filter, so customers without an id_suc appear only here; otherwise
    // the id must match exactly.
    if (s.isEmpty()) return clients;
    Lignes r;
    for (const auto& c : clients)
        if (txtRl(c, "id_suc") == s) r << c;
    return r;
}

// Cancelling gives nullopt, while accepting gives a pair in which either day may still be unset.
// The caller decides whether a missing day is acceptable; clientsALivrer requires both.
QCoro::Task<std::optional<QPair<std::optional<QDate>, std::optional<QDate>>>> RapportsClients::_selectDateRange()
{
    if (!_ecran) co_return std::nullopt;
    QPointer<QDialog> d = new QDialog(_ecran);
    d->setObjectName(QStringLiteral("choixPeriodeRapport"));
    d->setWindowTitle(QStringLiteral("Sélectionnez une période"));
    // Shared rather than local, because a calendar opened from a button has its own coroutine and
    // may still write its day after this one has ended.
    auto dates = std::make_shared<QPair<std::optional<QDate>, std::optional<QDate>>>();
    auto* f = new QFormLayout(d);
    for (bool debut : {true, false}) {
        auto* champ = new QLineEdit(d);
        // Typing is blocked, so the text can come only from the calendar and cannot differ from
        // the day kept in `dates`.
        champ->setReadOnly(true);
        champ->setObjectName(debut ? QStringLiteral("dateDebut") : QStringLiteral("dateFin"));
        champ->setAccessibleName(debut ? QStringLiteral("Date de début") : QStringLiteral("Date de fin"));
        champ->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
        auto* choisir = new QPushButton(QStringLiteral("Choisir"), d);
        choisir->setObjectName(debut ? QStringLiteral("choisirDebut") : QStringLiteral("choisirFin"));
        choisir->setAccessibleName(debut ? QStringLiteral("Choisir la date de début") : QStringLiteral("Choisir la date de fin"));
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(champ, 1);
        ligne->addWidget(choisir);
        f->addRow(debut ? QStringLiteral("Date de début") : QStringLiteral("Date de fin"), ligne);
        QPointer<QLineEdit> garde(champ);
        QObject::connect(choisir, &QPushButton::clicked, d, [d, garde, dates, debut]() -> void {
            // Everything is passed as a parameter and nothing is captured. The inner lambda is a
            // temporary that dies at the end of the statement, whereas parameters are copied into
            // the coroutine's frame and survive the wait for the calendar.
            [](QPointer<QDialog> dlg, QPointer<QLineEdit> c, std::shared_ptr<QPair<std::optional<QDate>, std::optional<QDate>>> ds, bool deb) -> QCoro::Task<> {
                const auto j = co_await fidelite::choisirJour(dlg, deb ? QStringLiteral("Date de début") : QStringLiteral("Date de fin"),
                                                             Horloge::maintenant().date(), QDate(2020, 1, 1), QDate(3100, 1, 1));
                // A dismissed calendar keeps the day chosen earlier, and a field destroyed
                // meanwhile is not written to.
                if (!j || !c) co_return;
                (deb ? ds->first : ds->second) = *j;
                c->setText(j->toString(QStringLiteral("yyyy-MM-dd")));
            }(d, garde, dates, debut);
        });
    }
    auto* boutons = rapport_clients::boutonsDialogue(d, QStringLiteral("Annuler"), QStringLiteral("annulerPeriode"), QStringLiteral("Valider"),
                                                     QStringLiteral("validerPeriode"));
    f->addRow(boutons);
    // The dialog is a child of the screen and may be destroyed during this wait, hence the test of
    // `d` before deleteLater.
    const int r = co_await executerDialogue(d);
    if (d) d->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    co_return *dates;
}

// Shown to administrators only, and not when the internet_only preference was on at construction,
// since the figures come from a query on the database service.
bool RapportsClients::colonneCa() const { return prefRl(QStringLiteral("role")) == QLatin1String("Admin") && !_enLigne; }

QHash<QString, double> RapportsClients::caAnnuel() const
{
    QHash<QString, double> r;
    // Also spares the query when the column is hidden.
    if (!colonneCa()) return r;
    const int annee = Horloge::maintenant().date().year();
    // One grouped pass over the year's lines rather than a query per customer; the year is
    // the program's clock's, not the database's (which counts in universal time).
    const Lignes l = ServiceLocator().databaseService().rawQuery(
        QStringLiteral("SELECT client, SUM(COALESCE(tot_pv,0) - COALESCE(remise,0) + COALESCE(tva,0)) AS t FROM ventes "
                       "WHERE idm = ? AND status IN ('0','5') AND date_operation >= ? AND date_operation < ? GROUP BY client"),
        {_idm, QStringLiteral("%1-01-01").arg(annee), QStringLiteral("%1-01-01").arg(annee + 1)});
    for (const auto& v : l) r.insert(txtRl(v, "client"), numRl(v, "t"));
    return r;
}

std::optional<QByteArray> RapportsClients::_openClientsList(const Lignes& tous, const QString& succursale)
{
    Lignes clients = _clientsForReport(tous, succursale);
    // Case is ignored, and names equal apart from case keep the order in which the screen loaded
    // them.
    std::stable_sort(clients.begin(), clients.end(), [](const QVariantMap& a, const QVariantMap& b) { return txtRl(a, "client").toLower() < txtRl(b, "client").toLower(); });
    // Comes before ColonneCaRl is made, whose constructor runs the yearly query, so an empty list
    // costs no query.
    if (listeVideRl(_ecran, clients, QStringLiteral("Aucun client à afficher."))) return std::nullopt;
    ColonneCaRl ca(*this);
    const QString devise = prefRl(QStringLiteral("devise"), QStringLiteral("FC"));
    const auto e = rapport_clients::Entete::lire();
    rapport_clients::Contenu c = rapport_clients::contenu(e, QStringLiteral("Liste des clients"));
    c.infos << qMakePair(QStringLiteral("Succursale"), _sucLabel(succursale)) << qMakePair(QStringLiteral("Clients"), QString::number(clients.size()));
    c.entetes = {QStringLiteral("#"), QStringLiteral("Client"), QStringLiteral("Tél"), QStringLiteral("Email"), QStringLiteral("Adresse")};
    // Follows the assignment of c.entetes, which would otherwise erase the added header.
    ca.entete(c);
    int n = 0;
    for (const auto& cl : clients) {
        QStringList l{QString::number(++n), txtRl(cl, "client"), txtRl(cl, "tel"), txtRl(cl, "email"), txtRl(cl, "adresse")};
        ca.cellule(l, cl);
        c.lignes << l;
    }
    c.totaux = {{QStringLiteral("Nombre de clients"), QString::number(clients.size())}};
    // Read after the loop, when the total covers every listed customer.
    if (ca.active) c.totaux << qMakePair(QStringLiteral("C.A. total (année)"), ddRl(ca.total) + QLatin1Char(' ') + devise);
    return rapport_clients::document(c);
}

// Keeps only positive balances, so settled customers and those who paid too much are left out and
// cannot lower the total due. The largest debt comes first.
std::optional<QByteArray> RapportsClients::_openClientsList1(const Lignes& tous, const QString& succursale)
{
    Lignes clients;
    for (const auto& cl : _clientsForReport(tous, succursale))
        if (soldeRl(cl) > 0) clients << cl;
    std::stable_sort(clients.begin(), clients.end(), [](const QVariantMap& a, const QVariantMap& b) { return soldeRl(a) > soldeRl(b); });
    if (listeVideRl(_ecran, clients, QStringLiteral("Aucun client avec un solde impayé."))) return std::nullopt;
    ColonneCaRl ca(*this);
    const QString devise = prefRl(QStringLiteral("devise"), QStringLiteral("FC"));
    const auto e = rapport_clients::Entete::lire();
    rapport_clients::Contenu c = rapport_clients::contenu(e, QStringLiteral("Clients avec dette"));
    c.infos << qMakePair(QStringLiteral("Succursale"), _sucLabel(succursale)) << qMakePair(QStringLiteral("Clients"), QString::number(clients.size()));
    c.entetes = {QStringLiteral("#"), QStringLiteral("Client"), QStringLiteral("Tél"), QStringLiteral("Montant"), QStringLiteral("Payé"), QStringLiteral("Solde")};
    // Keys are column indexes counted from 0: 3 to 5 are Montant, Payé and Solde. The turnover
    // column, when active, adds index 6 itself. Moving a header means changing these keys.
    c.alignements = {{3, Qt::AlignRight}, {4, Qt::AlignRight}, {5, Qt::AlignRight}};
    ca.entete(c);
    double tm = 0, tp = 0, ts = 0;
    int n = 0;
    for (const auto& cl : clients) {
        const double m = numRl(cl, "montant"), p = numRl(cl, "montant_paye"), s = m - p;
        // The sums use the unrounded amounts; rounding to two decimals happens only when they are
        // written.
        tm += m, tp += p, ts += s;
        QStringList l{QString::number(++n), txtRl(cl, "client"), txtRl(cl, "tel"), ddRl(m), ddRl(p), ddRl(s)};
        ca.cellule(l, cl);
        c.lignes << l;
    }
    const QString sfx = QLatin1Char(' ') + devise;
    c.totaux = {{QStringLiteral("Montant total"), ddRl(tm) + sfx}, {QStringLiteral("Total payé"), ddRl(tp) + sfx}, {QStringLiteral("Solde dû"), ddRl(ts) + sfx}};
    if (ca.active) c.totaux << qMakePair(QStringLiteral("C.A. année"), ddRl(ca.total) + sfx);
    return rapport_clients::document(c);
}

// Lists open orders whose pickup day lies in the period, both ends included, earliest first. A
// start later than the end matches nothing and leads to the message for an empty list.
std::optional<QByteArray> RapportsClients::_openSalesReport(const Lignes& tous, QDate debut, QDate fin, const QString& succursale)
{
    // Written as yyyy-MM-dd, the order of the texts is the order of the days, so the filter and
    // the sort compare date_retrait without parsing it: "2024-03-05" falls between "2024-03-01"
    // and "2024-03-31".
    const QString du = debut.toString(QStringLiteral("yyyy-MM-dd")), au = fin.toString(QStringLiteral("yyyy-MM-dd"));
    Lignes clients;
    for (const auto& cl : _clientsForReport(tous, succursale)) {
        const QString r = txtRl(cl, "date_retrait");
        // Closed orders and those without a known pickup day cannot be due, whatever the period.
        if (txtRl(cl, "status_commande") == QLatin1String("clos") || r.isEmpty() || r == QLatin1String("inconnu")) continue;
        if (r >= du && r <= au) clients << cl;
    }
    std::stable_sort(clients.begin(), clients.end(), [](const QVariantMap& a, const QVariantMap& b) { return txtRl(a, "date_retrait") < txtRl(b, "date_retrait"); });
    if (listeVideRl(_ecran, clients, QStringLiteral("Aucun client à livrer sur cette période."))) return std::nullopt;
    const QString devise = prefRl(QStringLiteral("devise"), QStringLiteral("FC"));
    const auto e = rapport_clients::Entete::lire();
    rapport_clients::Contenu c = rapport_clients::contenu(e, QStringLiteral("Clients à livrer"));
    c.infos << qMakePair(QStringLiteral("Période"), du + QStringLiteral("  -  ") + au) << qMakePair(QStringLiteral("Succursale"), _sucLabel(succursale))
            << qMakePair(QStringLiteral("Commandes"), QString::number(clients.size()));
    c.entetes = {QStringLiteral("#"),      QStringLiteral("Client"),  QStringLiteral("Tél"),     QStringLiteral("Description"), QStringLiteral("Dépôt"),
                 QStringLiteral("Retrait"), QStringLiteral("Montant"), QStringLiteral("Payé"), QStringLiteral("Solde")};
    c.alignements = {{6, Qt::AlignRight}, {7, Qt::AlignRight}, {8, Qt::AlignRight}};
    // Nine columns have to share the page, so the text size is set explicitly for this report.
    c.taille = 8;
    double tm = 0, tp = 0, ts = 0;
    int n = 0;
    for (const auto& cl : clients) {
        const double m = numRl(cl, "montant"), p = numRl(cl, "montant_paye");
        tm += m, tp += p, ts += m - p;
        c.lignes << QStringList{QString::number(++n), txtRl(cl, "client"),      txtRl(cl, "tel"), txtRl(cl, "description"), txtRl(cl, "date_depot"),
                                txtRl(cl, "date_retrait"), ddRl(m),                 ddRl(p),          ddRl(m - p)};
    }
    const QString sfx = QLatin1Char(' ') + devise;
    c.totaux = {{QStringLiteral("Montant total"), ddRl(tm) + sfx}, {QStringLiteral("Total payé"), ddRl(tp) + sfx}, {QStringLiteral("Solde dû"), ddRl(ts) + sfx}};
    return rapport_clients::document(c);
}

QCoro::Task<std::optional<QString>> RapportsClients::brancheChoisie()
{
    QPointer<RapportsClients> moi = this;
    const auto s = co_await _chooseSucForReport();
    // Merges every reason to stop into nullopt: object destroyed, choice dismissed, screen gone or
    // no longer displayed. `moi` has to be tested before _ecran, which is a member.
    if (!moi || !s || !_ecran || !ecranToujoursAffiche(_ecran)) co_return std::nullopt;
    co_return s;
}

// The builder runs inside the try, so a std::exception from building or from exporting is logged
// here and does not reach the caller. When the builder returns nothing, it has already shown its
// message and no export is offered.
QCoro::Task<> RapportsClients::exporterDocument(std::function<std::optional<QByteArray>()> construire, QString prefixe, QString quoi)
{
    try {
        if (const auto pdf = construire()) co_await rapport_clients::exporter(_ecran, *pdf, prefixe);
    } catch (const std::exception& e) {
        journal(quoi + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// The list is taken by value because the caller's copy may be gone by the time the branch is
// chosen.
QCoro::Task<> RapportsClients::listeClients(Lignes clients) { co_await listeParBranche(std::move(clients), false); }

QCoro::Task<> RapportsClients::listeImpayes(Lignes clients) { co_await listeParBranche(std::move(clients), true); }

// The arguments of an awaited call are named first: g++ 12 may destroy a temporary of a co_await
// expression twice.
QCoro::Task<> RapportsClients::listeParBranche(Lignes clients, bool impayes)
{
    QPointer<RapportsClients> moi = this;
    const auto s = co_await brancheChoisie();
    if (!moi || !s) co_return;
    // Capturing by reference works because this coroutine's frame, which holds `clients`, `s` and
    // `impayes`, stays alive while it awaits exporterDocument. The builder must not be kept beyond
    // that call.
    const std::function<std::optional<QByteArray>()> construire = [&] {
        return impayes ? _openClientsList1(clients, *s) : _openClientsList(clients, *s);
    };
    const QString prefixe = impayes ? QStringLiteral("dettesClients") : QStringLiteral("listeClients");
    const QString quoi = impayes ? QStringLiteral("Liste des impayés") : QStringLiteral("Liste des clients");
    co_await exporterDocument(construire, prefixe, quoi);
}

QCoro::Task<> RapportsClients::clientsALivrer(Lignes clients)
{
    QPointer<RapportsClients> moi = this;
    const auto s = co_await brancheChoisie();
    if (!moi || !s) co_return;
    // The period is asked only after a branch was obtained, so dismissing the first choice ends
    // the report without a second dialog.
    const auto periode = co_await _selectDateRange();
    // Both days are dereferenced in the builder below, so an accepted dialog with one day missing
    // ends here, without a message. The screen is checked again because the period dialog was
    // another wait.
    if (!moi || !periode || !periode->first || !periode->second || !_ecran || !ecranToujoursAffiche(_ecran)) co_return;
    const std::function<std::optional<QByteArray>()> construire = [&] {
        return _openSalesReport(clients, *periode->first, *periode->second, *s);
    };
    const QString prefixe = QStringLiteral("clientsLivraison"), quoi = QStringLiteral("Clients à livrer");
    co_await exporterDocument(construire, prefixe, quoi);
}
}
