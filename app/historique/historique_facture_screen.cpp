/*
 * Shows the invoices of a period and lets the user search, reprint or redate them. A load goes
 * through charger(), which calls lire() to fetch rows from the server or the local database,
 * gathers them into one summary per invoice and hands them to the table model. The full result
 * stays in _toutes, while _affichees holds the rows on screen, and row numbers always index the
 * latter. Buttons, labels and visibility are derived from the fields by rafraichir(), which must
 * run after those fields change. Since the work is done in coroutines, the screen may be closed or
 * a newer load started during a wait, hence the guards after waiting.
 */
#include "historique/historique_facture_screen.h"
#include "historique/periode_ventes.h"
#include "components/vue_liste.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "comptes/admin_guard.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "factures/ui_factures.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "services/texte_valeur.h"
#include "utilisateurs/succursale_picker.h"
#include <QButtonGroup>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt {

namespace {
// Two formats with separate uses: this one is for queries, server fields, comparisons and the
// table's date column, the next for dates shown in dialogs, messages and the period button.
// Swapping them would break the parsing of stored dates.
const QString iso = QStringLiteral("yyyy-MM-dd");
const QString affiche = QStringLiteral("dd/MM/yyyy");

// Two dates asked in one small dialog; nothing when cancelled.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> demanderDates(QWidget* parent, QString titre, QDate debut, std::optional<QDate> fin,
                                                                  QDate min, QDate max)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("dialogueDates"));
    d->setWindowTitle(titre);
    auto* f = new QFormLayout(d);
    auto* e1 = new QDateEdit(debut, d);
    // Without an end date the dialog has a single field and e2 stays null, which the loop and the
    // row below both test.
    QDateEdit* e2 = fin ? new QDateEdit(*fin, d) : nullptr;
    for (auto* e : {e1, e2}) {
        if (!e) continue;
        e->setCalendarPopup(true);
        e->setDisplayFormat(affiche);
        e->setDateRange(min, max);
    }
    e1->setObjectName(QStringLiteral("date1"));
    f->addRow(fin ? QStringLiteral("Du") : QStringLiteral("Date"), e1);
    if (e2) {
        e2->setObjectName(QStringLiteral("date2"));
        f->addRow(QStringLiteral("Au"), e2);
    }
    auto* b = new QDialogButtonBox(d);
    b->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    b->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("boutonValiderDates"));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    f->addRow(b);
    const int r = co_await executerDialogue(d);
    std::optional<std::pair<QDate, QDate>> res;
    // With a single field both halves of the pair carry the same date, so a caller asking for one
    // date can simply read the first.
    if (r == QDialog::Accepted) res = std::make_pair(e1->date(), e2 ? e2->date() : e1->date());
    // A result of -1 leaves the dialog pointer untouched: its fields are read only on acceptance,
    // and deletion is scheduled only for other results.
    if (r != -1) d->deleteLater();
    co_return res;
}
}

// A model reset also clears the view's selection, and Qt does so without emitting
// selectionChanged. Callers therefore follow this with rafraichir(), or the print and date buttons
// would stay enabled with no row chosen.
void ModeleFactures::remplacer(QList<ResumeFacture> f)
{
    beginResetModel();
    _f = std::move(f);
    endResetModel();
}

// Amounts in different currencies are never added together: each gets its own line. A total of
// 12.5 under USD gives "Total: 12.50 USD", and an invoice with no totals gives "Total: 0.00"
// without a currency.
QString ModeleFactures::texteTotaux(const ResumeFacture& f)
{
    if (f.totaux.isEmpty()) return QStringLiteral("Total: 0.00");
    QStringList t;
    for (auto it = f.totaux.cbegin(); it != f.totaux.cend(); ++it)
        t << QStringLiteral("Total: ") + QString::number(it.value(), 'f', 2) + QLatin1Char(' ') + it.key();
    return t.join(QLatin1Char('\n'));
}

QVariant ModeleFactures::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    const ResumeFacture& f = _f[i.row()];
    switch (i.column()) {
    // Numbers run downwards because the newest invoice is on top: with three rows, row 0 shows 3
    // and row 2 shows 1. They are recomputed for the filtered list, so they do not identify an
    // invoice.
    case 0: return QString::number(_f.size() - i.row());
    case 1: return f.facture;
    case 2: return f.client;
    case 3: {
        // Only the first ten characters are parsed, so "2024-03-05 14:20:00" shows as
        // "2024-03-05". Text that is not a date is shown as stored rather than hidden. imprimer()
        // reads this same cell for its date.
        const QDate d = QDate::fromString(f.date.left(10), iso);
        return d.isValid() ? d.toString(iso) : f.date;
    }
    case 4: return texteTotaux(f);
    }
    return {};
}

QVariant ModeleFactures::headerData(int s, Qt::Orientation o, int role) const
{
    static const QStringList t{"N°", "Facture", "Client", "Date", "Total"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return t.value(s);
    return QAbstractTableModel::headerData(s, o, role);
}

HistoriqueFactureScreen::HistoriqueFactureScreen(QWidget* parent) : QWidget(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("HistoriqueFactureScreen"));
    auto& p = prefs();
    _role = p.texte(QStringLiteral("role"));
    _idm = p.texte(QStringLiteral("idm"));
    _enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    _branche = p.texte(QStringLiteral("idsuc"));
    _nomBranche = p.texte(QStringLiteral("nomsuccursale"));
    // Administrators may always change dates; others need the preference set to "oui". The result
    // hides the button and is tested again in modifierDate(), so calling that method directly does
    // not bypass it.
    _droitDate = _role == QLatin1String("Admin") || p.texte(QStringLiteral("modifier_date")) == QLatin1String("oui");

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Factures"), this);
    barre->ajouterRetour(this);
    barre->findChild<QToolButton*>(QStringLiteral("boutonRetour"))->setAutoRaise(true);   // on the bar's own colour
    _sousTitre = titreSurDeuxLignes(barre, QString(), false);
    if (_role == QLatin1String("Admin")) {
        auto* b = boutonIcone(QString(), QStringLiteral("Choisir une succursale"), barre, QStringLiteral("boutonSuccursale"));
        b->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
        b->setAutoRaise(true);
        barre->ajouterAction(b);
        QPointer<HistoriqueFactureScreen> moi = this;
        // The inner lambda captures nothing and takes the screen as a parameter. A coroutine
        // lambda's captures live in the closure object, which dies at the end of this statement,
        // whereas its parameters are kept in the coroutine frame. The QPointer becomes null if the
        // screen is destroyed while the picker is open.
        connect(b, &QToolButton::clicked, this, [this] {
            [](QPointer<HistoriqueFactureScreen> moi) -> QCoro::Task<> {
                const QString idm = moi->_idm;
                const bool enLigne = moi->_enLigne == QLatin1String("oui");
                const auto c = co_await showSuccursalePicker(moi, moi->_db, idm, enLigne);
                if (!moi || !c) co_return;
                moi->_branche = c->id;
                moi->_nomBranche = c->nom;
                co_await moi->recharger();
            }(this);
        });
    }
    racine->addWidget(barre);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(12, 10, 12, 10);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setAccessibleName(QStringLiteral("Recherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher par numéro, client ou date"));
    connect(_recherche, &QLineEdit::textChanged, this, &HistoriqueFactureScreen::filtrer);
    corps->addWidget(_recherche);
    auto* periode = bouton(QString(), this, QStringLiteral("boutonPeriode"));
    periode->setAccessibleName(QStringLiteral("Sélectionner la période"));
    periode->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // The period text is in a label placed inside the button, whose own text is empty. The left
    // margin of 30 leaves room for the icon, and rafraichir() updates the label.
    _periode = new QLabel(periode);
    auto* hp = new QHBoxLayout(periode);
    hp->setContentsMargins(30, 0, 8, 0);
    hp->addWidget(_periode);
    periode->setMinimumHeight(34);
    corps->addWidget(periode);
    connect(periode, &QPushButton::clicked, this, [this] {
        [](QPointer<HistoriqueFactureScreen> moi) -> QCoro::Task<> {
            const QDate j = Horloge::maintenant().date();
            // The dialog opens on the current period only when both bounds are set; otherwise it
            // proposes today for both.
            const QDate d = moi->_debut && moi->_fin ? *moi->_debut : j;
            const std::optional<QDate> f = moi->_debut && moi->_fin ? *moi->_fin : j;
            const QString titre = QStringLiteral("Sélectionnez une période");
            const auto r = co_await demanderDates(moi, titre, d, f, QDate(2000, 1, 1), j);
            if (!moi || !r) co_return;
            moi->_debut = r->first;
            moi->_fin = r->second;
            // This value matches none of the shortcut keys, so rafraichir() leaves all four
            // shortcut buttons unchecked.
            moi->_raccourci = QStringLiteral("custom");
            co_await moi->charger(r->first, r->second);
        }(this);
    });
    auto* puces = new QHBoxLayout;
    _raccourcis = new QButtonGroup(this);
    // An exclusive group refuses to uncheck its last checked button, yet a custom period must
    // leave none checked. rafraichir() enforces the single choice instead, from _raccourci.
    _raccourcis->setExclusive(false);
    for (const auto& [libelle, cle] :
         QList<QPair<QString, QString>>{{"Aujourd'hui", "today"}, {"Cette semaine", "week"}, {"Ce mois", "month"}, {"Cette année", "year"}}) {
        auto* c = bouton(libelle, this, QStringLiteral("raccourci_") + cle);
        c->setCheckable(true);
        _raccourcis->addButton(c);
        puces->addWidget(c);
        // A plain copy gives the handler its own key after the temporary list is gone. It also
        // avoids capturing a structured binding, which C++ allows only since C++20.
        const QString k = cle;
        connect(c, &QPushButton::clicked, this, [this, k] { appliquerRaccourci(k); });
    }
    puces->addStretch(1);
    corps->addLayout(puces);
    _modele = new ModeleFactures(this);
    _vue = vueListe(_modele, QStringLiteral("listeFactures"), QStringLiteral("Factures"), this);
    _vue->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _vue->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    corps->addWidget(_vue, 1);
    _vide = new QLabel(QStringLiteral("Aucune facture trouvée"), this);
    _vide->setObjectName(QStringLiteral("aucuneFacture"));
    _vide->setAlignment(Qt::AlignCenter);
    corps->addWidget(_vide, 1);
    auto* actions = new QHBoxLayout;
    _imprimer = bouton(QStringLiteral("Imprimer"), this, QStringLiteral("boutonImprimer"));
    _date = bouton(QStringLiteral("Date"), this, QStringLiteral("boutonDate"));
    _date->setToolTip(QStringLiteral("Modifier la date de la facture"));
    _date->setVisible(_droitDate);
    actions->addWidget(_imprimer);
    actions->addWidget(_date);
    corps->addLayout(actions);
    racine->addLayout(corps, 1);
    connect(_imprimer, &QPushButton::clicked, this, [this] { imprimer(ligneChoisie()); });
    connect(_date, &QPushButton::clicked, this, [this] { modifierDate(ligneChoisie()); });
    // This must come after the view has received its model, since the selection model is created
    // along with it.
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoriqueFactureScreen::rafraichir);
    rafraichir();
    const QDate j = Horloge::maintenant().date();
    // This comes last because charger() calls rafraichir() before its first wait, and that needs
    // the widgets above to exist. QCoro tasks start at once, so the load runs without being
    // awaited. _debut and _fin stay unset, which stands for today.
    charger(j, j);
}

// No bound at all means today, and a period of one day shows a single date: 05/03/2024 to
// 05/03/2024 reads "05/03/2024".
QString HistoriqueFactureScreen::textePeriode() const
{
    if (!_debut && !_fin) return QStringLiteral("Aujourd'hui");
    if (!_debut || !_fin) return QStringLiteral("Sélectionner période");
    const QString a = _debut->toString(affiche), b = _fin->toString(affiche);
    return a == b ? a : a + QStringLiteral(" - ") + b;
}

void HistoriqueFactureScreen::appliquerRaccourci(const QString& cle)
{
    const QDate j = Horloge::maintenant().date();
    _raccourci = cle;
    // Today is stored as the absence of bounds, not as a date, so recharger() works out the
    // current day again if the screen stays open past midnight. The other shortcuts store fixed
    // dates.
    if (cle == QLatin1String("today")) {
        _debut.reset();
        _fin.reset();
        charger(j, j);
        return;
    }
    QDate d = j;
    // Qt counts Monday as 1, so the subtraction lands on the Monday of the current week. On
    // Thursday 14 March 2024 the day is 4, and going back 3 days gives 11 March; the month
    // shortcut would give 1 March and the year one 1 January.
    if (cle == QLatin1String("week")) d = j.addDays(-(j.dayOfWeek() - 1));
    else if (cle == QLatin1String("month")) d = QDate(j.year(), j.month(), 1);
    else if (cle == QLatin1String("year")) d = QDate(j.year(), 1, 1);
    _debut = d;
    _fin = j;
    charger(d, j);
}

QCoro::Task<> HistoriqueFactureScreen::recharger()
{
    const QDate j = Horloge::maintenant().date();
    if (_debut && _fin) co_await charger(*_debut, *_fin);
    else co_await charger(j, j);
}

namespace {
// The rows of invoice and currency gathered into one summary per invoice, newest first.
class Regroupement {
public:
    explicit Regroupement(QString defaut) : _defaut(std::move(defaut)) {}
    void ajouter(const QVariant& facture, const QVariant& client, const QVariant& date, const QVariant& devise, const QVariant& total,
                 const QVariant& maxid)
    {
        ajouter(texteOuVide(facture), texteOuVide(client), texteOuVide(date), texteOuVide(devise), nombres::lireMontant(total),
                nombres::lireMontant(maxid));
    }
    // The first row seen for an invoice sets its client and date; later rows only add to the
    // totals and raise maxid. A row without an invoice number is dropped, and a blank currency
    // counts as the default one.
    void ajouter(const QString& numero, const QString& client, const QString& date, const QString& devise, double total, double maxid)
    {
        if (numero.isEmpty()) return;
        QString d = devise.trimmed();
        if (d.isEmpty()) d = _defaut;
        auto it = _index.constFind(numero);
        if (it == _index.constEnd()) {
            // The index stores positions rather than pointers, because appending may move the
            // summaries in memory.
            it = _index.insert(numero, int(_resumes.size()));
            _resumes.append({numero, client, date, {}, 0});
        }
        ResumeFacture& r = _resumes[*it];
        // The sum is needed because two rows can end up under one currency. With USD as default,
        // an invoice having 10 under an empty currency and 5 under USD arrives as two rows and
        // must show 15.
        r.totaux[d] += total;
        r.maxid = std::max(r.maxid, maxid);
    }
    QList<ResumeFacture> resultat()
    {
        // Rows read newest first keep that order (an invoice's first row holds its newest line):
        // only an answer in another order is sorted.
        const auto plusRecente = [](const auto& a, const auto& b) { return a.maxid > b.maxid; };
        if (!std::is_sorted(_resumes.begin(), _resumes.end(), plusRecente)) std::stable_sort(_resumes.begin(), _resumes.end(), plusRecente);
        // The list is moved out, so this can be called only once per object: the index would then
        // point into an emptied list.
        return std::move(_resumes);
    }

private:
    QString _defaut;
    QList<ResumeFacture> _resumes;
    QHash<QString, int> _index;
};
}

// Fetches and groups without changing the list on screen. Failures leave as exceptions, which
// charger() turns into a message.
QCoro::Task<QList<ResumeFacture>> HistoriqueFactureScreen::lire(QDate debut, QDate fin)
{
    const QString idm = _idm.isEmpty() ? prefs().texte(QStringLiteral("idm")) : _idm;
    const QString devise = prefs().texte(QStringLiteral("devise"), QStringLiteral("USD"));
    Regroupement r(devise);
    if (_enLigne == QLatin1String("oui")) {
        ChampsFormulaire champs;
        champs << qMakePair(QStringLiteral("action"), QStringLiteral("get_factures")) << qMakePair(QStringLiteral("idm"), idm)
               << qMakePair(QStringLiteral("id_suc"), _branche) << qMakePair(QStringLiteral("date_debut"), debut.toString(iso))
               << qMakePair(QStringLiteral("date_fin"), fin.toString(iso));
        const QString script = QStringLiteral("/zolt/mob/api_factures.php");
        const ReponseApi rep = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(20));
        // Two failures are told apart: a call that did not go through carries its own error text,
        // and an answer that does not report success carries the server's message, or the HTTP
        // status when that message is empty.
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (!rep.succes()) throw std::runtime_error((rep.message().isEmpty() ? QStringLiteral("HTTP %1").arg(rep.statutHttp) : rep.message()).toStdString());
        for (const QJsonValue& v : rep.json.value(QStringLiteral("data")).toArray()) {
            const QVariantMap l = v.toObject().toVariantMap();
            r.ajouter(l.value("facture"), l.value("client"), l.value("date_operation"), l.value("devise"), l.value("total"), l.value("maxid"));
        }
        co_return r.resultat();
    }
    co_await _db.init();
    // The order must follow the placeholders of requeteLocale(): default currency, idm, the branch
    // if one is chosen, then the period. The branch test here and the flag passed to that method
    // must agree, or the later values would shift by one place.
    QVariantList args{devise, idm};
    if (!_branche.isEmpty()) args << _branche;
    args << periode_ventes::arguments(debut, fin);
    // The rows go straight into the summaries: a map per row cost as much as the statement. A
    // month names a few hundred clients and currencies: each becomes text once.
    TextesPartages clients, devises;
    // Columns are read by position, 0 to 5, so this must change together with the SELECT list in
    // requeteLocale().
    _db.db().parcourir(requeteLocale(!_branche.isEmpty()), args, [&](sqlite3_stmt* st) {
        r.ajouter(texteOuVideDeColonne(st, 0), clients.texte(st, 1), texteOuVideDeColonne(st, 2), devises.texte(st, 3),
                  nombres::lireMontant(valeurColonne(st, 4)), nombres::lireMontant(valeurColonne(st, 5)));
    });
    co_return r.resultat();
}

// The inner query totals each invoice and currency as sales minus discount plus tax: 100, 10 and
// 14.4 give 104.4. A sum over only NULL values counts as zero. Its highest id is then joined back
// to ventes to fetch that line's client and date. Only lines with status 0 count.
QString HistoriqueFactureScreen::requeteLocale(bool uneBranche)
{
    // One row per invoice and stored currency, with the client and date of its newest line.
    QString sql = QStringLiteral(
        "SELECT g.facture, x.client, x.date_operation, g.devise, g.total, g.maxid FROM (SELECT v.facture AS facture, "
        "COALESCE(NULLIF(v.devise, ''), ?) AS devise, COALESCE(SUM(v.tot_pv), 0) - COALESCE(SUM(v.remise), 0) + COALESCE(SUM(v.tva), 0) AS total, "
        "MAX(v.id) AS maxid FROM ventes v WHERE v.status = 0 AND v.idm = ?");
    if (uneBranche) sql += QStringLiteral(" AND v.id_suc = ?");
    return sql + QStringLiteral(" AND ") + periode_ventes::condition(QStringLiteral("v.date_operation")) +
           QStringLiteral(" GROUP BY v.facture, v.devise) g JOIN ventes x ON x.id = g.maxid ORDER BY g.maxid DESC");
}

QCoro::Task<> HistoriqueFactureScreen::charger(QDate debut, QDate fin)
{
    QPointer<HistoriqueFactureScreen> moi = this;
    // Each load takes a number, and only the latest may publish. If the month is clicked as load 4
    // and the week as load 5, a late answer to 4 finds _generation at 5 and is dropped instead of
    // overwriting the week.
    const quint64 generation = ++_generation;
    _chargement = true;
    rafraichir();
    QList<ResumeFacture> resumes;
    QString erreur;
    try {
        resumes = co_await lire(debut, fin);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les factures n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors du chargement des factures : ") + QString::fromUtf8(e.what());
    }
    // The null test must come first, because _generation is a member and cannot be read once the
    // screen is gone. A superseded load also leaves _chargement alone, since the newer one is
    // still running.
    if (!moi || !ecranToujoursAffiche(moi) || generation != _generation) co_return;
    _chargement = false;
    // On failure the previous rows stay in place, so a lost connection does not empty the list.
    if (!erreur.isEmpty()) {
        message(erreur, BarreMessage::rouge());
        rafraichir();
        co_return;
    }
    _toutes = resumes;
    _affichees = resumes;
    _modele->remplacer(_affichees);
    rafraichir();
}

// Searches the loaded rows in memory, without a new query and ignoring case. The date is compared
// as stored, not in the format of the period button: "2024-03" finds a row stored as 2024-03-05.
// An empty field brings back all of _toutes.
void HistoriqueFactureScreen::filtrer()
{
    const QString s = _recherche->text().toLower();
    _affichees.clear();
    for (const auto& f : _toutes)
        if (s.isEmpty() || f.facture.toLower().contains(s) || f.client.toLower().contains(s) || f.date.toLower().contains(s)) _affichees << f;
    _modele->remplacer(_affichees);
    rafraichir();
}

void HistoriqueFactureScreen::rafraichir()
{
    _sousTitre->setVisible(_role == QLatin1String("Admin"));
    _sousTitre->setText(_branche.isEmpty() ? QStringLiteral("Toutes les succursales") : _nomBranche);
    _periode->setText(textePeriode());
    // A click toggles a checkable button by itself, so this restores the state _raccourci calls
    // for, even after a second click on the active shortcut. setChecked() does not emit clicked,
    // so no load starts from here.
    for (auto* b : _raccourcis->buttons()) b->setChecked(b->objectName() == QStringLiteral("raccourci_") + _raccourci);
    _vue->setVisible(!_affichees.isEmpty());
    // The empty notice waits until loading ends, so that it does not claim there are no invoices
    // before the answer is in.
    _vide->setVisible(_affichees.isEmpty() && !_chargement);
    const bool choisie = ligneChoisie() >= 0;
    _imprimer->setEnabled(choisie);
    _date->setEnabled(choisie && !_chargement);
}

// Returns -1 when nothing is selected, a value that imprimer() and modifierDate() both reject in
// their range tests.
int HistoriqueFactureScreen::ligneChoisie() const
{
    const auto r = _vue->selectionModel()->selectedRows();
    return r.isEmpty() ? -1 : r.first().row();
}

void HistoriqueFactureScreen::choisir(int ligne)
{
    _vue->selectRow(ligne);
}

void HistoriqueFactureScreen::message(const QString& t, const QColor& fond)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, t, fond);
}

void HistoriqueFactureScreen::imprimer(int ligne)
{
    if (ligne < 0 || ligne >= _affichees.size()) return;
    const ResumeFacture& f = _affichees[ligne];
    if (f.facture.isEmpty()) {
        message(QStringLiteral("Le numéro de facture est vide."), BarreMessage::rouge());
        return;
    }
    // The date passed on is the text of column 3, so the print screen receives what the table
    // shows. Without a navigator nothing happens.
    if (auto* n = navigateurDe(this)) n->push(new ImprimerVentesEncoreScreen(f.facture, _modele->data(_modele->index(ligne, 3), Qt::DisplayRole).toString(), f.client));
}

// A caller may supply the new date and so skip the date dialog, but the right to change dates, the
// authorisation and the confirmation still apply.
QCoro::Task<> HistoriqueFactureScreen::modifierDate(int ligne, std::optional<QDate> nouvelle)
{
    if (ligne < 0 || ligne >= _affichees.size() || !_droitDate) co_return;
    QPointer<HistoriqueFactureScreen> moi = this;
    // This is a copy, unlike the reference in imprimer(): a load finishing while a dialog is open
    // may replace _affichees and invalidate a reference.
    const ResumeFacture f = _affichees[ligne];
    if (f.facture.isEmpty()) co_return;
    QDate actuelle = QDate::fromString(f.date.left(10), iso);
    if (!actuelle.isValid()) actuelle = Horloge::maintenant().date();
    if (!nouvelle) {
        const QString titre = QStringLiteral("Nouvelle date de la facture ") + f.facture;
        const auto r = co_await demanderDates(this, titre, actuelle, std::nullopt, QDate(2015, 1, 1), Horloge::maintenant().date().addDays(1));
        if (!moi || !r) co_return;
        nouvelle = r->first;
    }
    // An unchanged date ends here, before anyone is asked for authorisation.
    if (nouvelle->toString(iso) == actuelle.toString(iso)) co_return;
    const QString raison = QStringLiteral("changer la date de la facture ") + f.facture;
    const bool autorise = co_await AdminGuard::autoriser(this, raison);
    if (!moi || !autorise) co_return;
    auto* q = new QMessageBox(QMessageBox::Question, QStringLiteral("Modifier la date"),
                              QStringLiteral("Facture ") + f.facture + QStringLiteral(" : ") + actuelle.toString(affiche) + QStringLiteral(" → ") +
                                  nouvelle->toString(affiche) +
                                  QStringLiteral(".\n\nToutes les lignes de cette facture prendront cette date dans les rapports. Le stock ne change pas."),
                              QMessageBox::NoButton, this);
    q->setObjectName(QStringLiteral("confirmationDate"));
    q->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    auto* ok = q->addButton(QStringLiteral("Confirmer"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("boutonConfirmerDate"));
    co_await executerDialogue(q);
    const bool confirme = q->clickedButton() == ok;
    q->deleteLater();
    if (!moi || !confirme || !ecranToujoursAffiche(moi)) co_return;

    _chargement = true;
    rafraichir();
    const QString d = nouvelle->toString(iso);
    const QString idm = _idm.isEmpty() ? prefs().texte(QStringLiteral("idm")) : _idm;
    QString erreur;
    try {
        if (_enLigne == QLatin1String("oui")) {
            ChampsFormulaire champs;
            champs << qMakePair(QStringLiteral("action"), QStringLiteral("update_date_facture")) << qMakePair(QStringLiteral("idm"), idm)
                   << qMakePair(QStringLiteral("facture"), f.facture) << qMakePair(QStringLiteral("date"), d);
            const QString script = QStringLiteral("/zolt/mob/api_factures.php");
            const ReponseApi rep = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(20));
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (!rep.succes()) throw std::runtime_error(rep.message().toStdString());
        } else {
            co_await _db.init();
            _db.transaction([&](Transaction& t) {
                // The month and year columns are derived from the same text so that they stay in
                // step with the date: "2024-03-05" gives "03" and "2024". The cast lets status
                // match whether stored as a number or as text. Status 5 lines move too, although
                // the list reads only status 0.
                t.execute(QStringLiteral("UPDATE ventes SET date_operation = ?, mois = ?, annee = ?, etat = 'no' WHERE idm = ? AND facture = ? "
                                         "AND CAST(status AS TEXT) IN ('0', '5')"),
                          {d, d.mid(5, 2), d.left(4), idm, f.facture});
                // The inner catch keeps a failure on journaliers from leaving the lambda, where it
                // would make the whole change fail, including the update of ventes.
                try {
                    // A NULL status is treated as '0' and so is updated; compared directly with
                    // '1' it would yield NULL and the row would be skipped.
                    t.execute(QStringLiteral("UPDATE journaliers SET date_operation = ?, etat = 'no' WHERE idm = ? AND facture = ? "
                                             "AND COALESCE(CAST(status AS TEXT), '0') <> '1'"),
                              {d, idm, f.facture});
                } catch (const std::exception&) {
                    // The payments keep their date; the lines moved all the same.
                }
            });
            // The notifications come after the transaction has returned, so a failed write, which
            // throws, is never announced.
            AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
            AutoSyncService::instance().notifyWrite(QStringLiteral("journaliers"));
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La date de la facture n'a pas été modifiée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Modification impossible : ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _chargement = false;
    if (erreur.isEmpty()) {
        message(QStringLiteral("Date de la facture ") + f.facture + QStringLiteral(" modifiée : ") + nouvelle->toString(affiche), BarreMessage::vert());
        // The list is read again rather than patched, because the invoice may now fall outside the
        // displayed period.
        co_await recharger();
    } else {
        message(erreur, BarreMessage::rouge());
    }
    // Reloading waits too, so the screen is checked once more before its widgets are touched.
    if (moi) rafraichir();
}
}
