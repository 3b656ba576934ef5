// What the currency pairs screen does with recorded exchange operations: the history sheet
// with deletion for an administrator, the report of a period, and the copy of a period's
// operations to and from the server.
#include "change/change_services.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/envoi_par_lots.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <algorithm>
#include <exception>
#include <memory>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
const QString scriptOps = QStringLiteral("/zolt/mob/api_operations_change.php");
// One format serves the date fields, the SQL bounds and the request fields. Year first with
// two-digit months and days, two such texts compared as strings fall in the order of their dates,
// which the comparisons on date_operation rely on.
const QString jourIso = QStringLiteral("yyyy-MM-dd");
// The largest copy of a period the import reads from the server.
constexpr qint64 importMaxOctets = 256LL * 1024 * 1024;
const QColor bleuRapport(0x19, 0x76, 0xD2);

QString prefOps(const char* cle) { return prefs().texte(QString::fromLatin1(cle)); }
QString erreurOps(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The report's number reading: numbers as they are, texts with their comma read as a point.
double nombreRapport(const QVariant& v) { return guichet::nombre(v); }

// Only the first ten characters are read, so a time after the day does no harm: "2024-03-05
// 14:22:10" gives "05/03/2024". A value that does not begin with such a day comes back whole
// instead of being blanked.
QString dateJour(const QVariant& v)
{
    const QString t = guichet::texte(v);
    const QDate d = QDate::fromString(t.left(10), jourIso);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : t;
}

QString titreEchange(bool exporter) { return exporter ? QStringLiteral("Exporter les opérations") : QStringLiteral("Importer les opérations"); }
QString boutonEchange(bool exporter) { return exporter ? QStringLiteral("Exporter") : QStringLiteral("Importer"); }

// Gives the operations table and the totals tables one look. The caller adds the rows and may
// still adjust the result, as tableauTotaux does with the size of the header.
TableauPdf tableauRapport(const QList<ColonneTableau>& colonnes)
{
    TableauPdf t;
    t.colonnes = colonnes;
    t.entete = {10, true, Qt::AlignLeft, Qt::white};
    t.corps = {9};
    t.fondEntete = bleuRapport;
    t.traits = TableauPdf::Traits::Grille;
    t.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
    t.marge = 4;
    t.repeterEntete = true;
    return t;
}

// Running sums per currency, in the order each currency first occurs.
struct Totaux {
    // A QHash has no dependable order of iteration, so the order of the rows is kept apart. Each
    // key of sommes stands here exactly once, and tableauTotaux walks this list and never the
    // hash.
    QStringList ordre;
    QHash<QString, double> sommes;
    // Adding USD 100, EUR 50, then USD 25 leaves ordre at USD, EUR and the sums at 125 and 50.
    void ajouter(const QString& devise, double v)
    {
        // This test has to come before the sum: operator[] on the next line creates a missing
        // currency at 0.0, after which contains would answer true and the currency would never get
        // its row.
        if (!sommes.contains(devise)) ordre << devise;
        sommes[devise] += v;
    }
};

void tableauTotaux(DocumentPdf& d, const QString& titre, const QString& entete, const Totaux& t)
{
    d.texte(titre, {10, true});
    d.espace(5);
    TableauPdf tab = tableauRapport({{QStringLiteral("Devise"), 80}, {entete, 100}});
    tab.entete.taille = 9;
    // One row per currency. Totals of different currencies are never added together, so there is
    // no grand total line.
    for (const QString& devise : t.ordre) tab.lignes << QStringList{devise, guichet::montant(t.sommes.value(devise))};
    d.tableau(tab);
    d.espace(15);
}
}

// An empty branch in a request stands for an administrator's wider view. This value goes only to
// the server; the local query of _loadOperations filters on the branch kept in the preferences.
QString ChangeServicesPage::_scopeIdSuc() const { return _admin ? QString() : prefOps("idsuc"); }

// Brings rows from the server's JSON and from the local table to one shape: amounts and id given
// as text become numbers. A value that is already a number, null or missing is left as it came, so
// a missing column is not created here.
QVariantMap ChangeServicesPage::_coerceOperation(const QVariantMap& ligne)
{
    QVariantMap r = ligne;
    for (const char* k : {"montant_recu", "montant_remis", "taux_applique", "profit"}) {
        const QString cle = QString::fromLatin1(k);
        if (r.value(cle).typeId() != QMetaType::QString) continue;
        bool ok = false;
        const double v = r.value(cle).toString().trimmed().toDouble(&ok);
        // The text " 12.50 " becomes 12.5, while an empty or unreadable one becomes 0.0, so that
        // one bad amount does not stop the whole list.
        r.insert(cle, ok ? v : 0.0);
    }
    // A text that is not a whole number gives 0 as id. The id matters later: the history sheet
    // hands it to _deleteOperation to name the row.
    if (r.value(QStringLiteral("id")).typeId() == QMetaType::QString) r.insert(QStringLiteral("id"), r.value(QStringLiteral("id")).toString().toInt());
    return r;
}

// Takes the end of the period first and the start second; callers must keep that order, as both
// have the same type. Both days are included. The history sheet and the report share this loader,
// and a failure is only logged here: they receive an empty list, just as for a period without
// operations.
QCoro::Task<QList<QVariantMap>> ChangeServicesPage::_loadOperations(std::optional<QDate> fin, std::optional<QDate> debut)
{
    QPointer<ChangeServicesPage> moi(this);
    const QString idm = prefOps("idm"), idsuc = prefOps("idsuc");
    const QDate aujourdhui = Horloge::maintenant().date();
    const QDate d = debut.value_or(QDate(aujourdhui.year(), aujourdhui.month(), 1));
    // A missing end is filled from the current month, each on its own. On 2024-02-10, no start and
    // no end give 2024-02-01 to 2024-02-29, while a start of 2024-01-15 alone gives 2024-01-15 to
    // 2024-02-29.
    const QDate f = fin.value_or(QDate(aujourdhui.year(), aujourdhui.month(), aujourdhui.daysInMonth()));
    QList<QVariantMap> r;
    try {
        if (_enLigne) {
            const ChampsFormulaire champs =
                    champsDe("action", QStringLiteral("list"), "idm", idm, "id_suc", _scopeIdSuc(), "date_debut", d.toString(jourIso), "date_fin", f.toString(jourIso));
            const QJsonObject o = co_await _postOperations(champs);
            // An answer without a "data" array yields no rows here and raises nothing, because
            // toArray() on a missing value is an empty array.
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) r.append(_coerceOperation(v.toObject().toVariantMap()));
        } else {
            co_await bdd().database();
            // The upper bound is the day after the end, excluded, so the time in date_operation
            // does not matter. For an end of 2024-03-31 the test is < "2024-04-01", which keeps
            // "2024-03-31 18:45:00"; a test <= "2024-03-31" would drop it, being the shorter text.
            // Status '0' leaves out the operations that _deleteOperation has marked.
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM operations_changes WHERE status = '0' AND idm = ? AND id_suc = ? "
                                                               "AND date_operation >= ? AND date_operation < ? ORDER BY date_operation DESC"),
                                                {idm, idsuc, d.toString(jourIso), f.addDays(1).toString(jourIso)}))
                r.append(_coerceOperation(l));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement opérations: ") + erreurOps(e));
        // Rows appended before the failure are dropped, so a caller never shows or prints part of
        // a period as if it were the whole.
        r.clear();
    }
    co_return r;
}

// ---- History ----

void ChangeServicesPage::_showHistoryBottomSheet()
{
    // The page follows one history sheet at a time. The previous one is closed before the member
    // is given the new one, because montrerHistorique looks for its list through that member.
    if (_feuilleHistorique) _feuilleHistorique->fermer();
    // The filter and the rows belong to the page and would outlive the sheet. Clearing them makes
    // a new sheet start on the current month, in agreement with its buttons, which read "Début"
    // and "Fin" again.
    _hDebut.reset();
    _hFin.reset();
    _historique.clear();
    auto* f = new FeuilleBas(this, 0.9, QStringLiteral("feuilleHistorique"));
    _feuilleHistorique = f;
    auto* v = new QVBoxLayout(f->panneau());
    auto* poigneeH = new QFrame(f->panneau());
    poigneeH->setFixedSize(40, 4);
    poigneeH->setStyleSheet(QStringLiteral("background:#BDBDBD;border-radius:2px;"));
    v->addWidget(poigneeH, 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Historique des opérations de change"), f->panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.3);
    titre->setFont(gras);
    v->addWidget(titre);
    auto* h = new QHBoxLayout;
    auto* du = guichet::boutonNomme(QStringLiteral("Début"), QStringLiteral("boutonDebut"), f->panneau());
    auto* au = guichet::boutonNomme(QStringLiteral("Fin"), QStringLiteral("boutonFin"), f->panneau());
    for (auto* b : {du, au}) poserIcone(b, QStringLiteral("calendar_today"));
    auto* raz = new QToolButton(f->panneau());
    raz->setObjectName(QStringLiteral("boutonReinitialiser"));
    raz->setAccessibleName(QStringLiteral("Réinitialiser (mois en cours)"));
    raz->setToolTip(QStringLiteral("Réinitialiser (mois en cours)"));
    poserIcone(raz, QStringLiteral("refresh"));
    h->addWidget(du);
    h->addWidget(new QLabel(QStringLiteral("→"), f->panneau()));
    h->addWidget(au);
    h->addStretch(1);
    h->addWidget(raz);
    v->addLayout(h);
    auto* liste = new QListWidget(f->panneau());
    liste->setObjectName(QStringLiteral("listeHistorique"));
    liste->setAccessibleName(QStringLiteral("Historique des opérations de change"));
    liste->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(liste, 1);
    auto* supprimer = guichet::boutonNomme(QStringLiteral("Supprimer"), QStringLiteral("boutonSupprimerOperation"), f->panneau());
    supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#D32F2F;}"));
    supprimer->setVisible(_admin);
    supprimer->setEnabled(false);
    v->addWidget(supprimer, 0, Qt::AlignRight);
    // The list has one item per operation in the order of _historique, so the row number is also
    // the index. The line "Aucune opération trouvée" is row 0 as well, but _historique is then
    // empty and the bound keeps the button disabled.
    connect(liste, &QListWidget::currentRowChanged, supprimer, [this, supprimer](int ligne) {
        supprimer->setEnabled(_admin && ligne >= 0 && ligne < _historique.size());
    });
    // Without a selection currentRow() is -1, hence the lower bound. The row is looked up at the
    // moment of the click, and only its id goes on to the deletion.
    connect(supprimer, &QPushButton::clicked, this, [this, liste] {
        const int ligne = liste->currentRow();
        if (ligne >= 0 && ligne < _historique.size()) _deleteOperation(_historique.at(ligne).value(QStringLiteral("id")).toInt());
    });
    // Asks for one end of the filter, the start or the end according to debut. The button handlers
    // below each hold a copy of this lambda, which is why it may still run once this method has
    // returned.
    const auto jour = [this](QPushButton* b, bool debut) {
        auto* d = new QDialog(this);
        d->setObjectName(QStringLiteral("dialogueJour"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto* l = new QVBoxLayout(d);
        auto* champ = new QLineEdit(d);
        champ->setObjectName(QStringLiteral("champJour"));
        champ->setAccessibleName(debut ? QStringLiteral("Début") : QStringLiteral("Fin"));
        champ->setPlaceholderText(jourIso);
        // The field starts on the day already chosen for this end, or on today when there is none.
        const std::optional<QDate> actuel = debut ? _hDebut : _hFin;
        champ->setText(actuel.value_or(Horloge::maintenant().date()).toString(jourIso));
        l->addWidget(champ);
        auto* ok = guichet::boutonNomme(QStringLiteral("OK"), QStringLiteral("ok"), d);
        l->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this, d, champ, b, debut] {
            // The text is read before close(): the dialog has WA_DeleteOnClose, so closing it sets
            // it and its field on the way to deletion.
            const QDate j = QDate::fromString(champ->text().trimmed(), jourIso);
            d->close();
            // An unreadable day, or one outside 2020-01-01 to 2100-01-01 (both accepted), closes
            // the dialog and leaves the filter, the caption and the list as they were.
            if (!j.isValid() || j < QDate(2020, 1, 1) || j > QDate(2100, 1, 1)) return;
            (debut ? _hDebut : _hFin) = j;
            b->setText(j.toString(QStringLiteral("dd/MM/yyyy")));
            applyFilter();
        });
        d->open();
    };
    connect(du, &QPushButton::clicked, this, [jour, du] { jour(du, true); });
    connect(au, &QPushButton::clicked, this, [jour, au] { jour(au, false); });
    // The captions have to be put back along with the filter: nothing else rewrites them, and they
    // would go on showing days that no longer apply.
    connect(raz, &QToolButton::clicked, this, [this, du, au] {
        _hDebut.reset();
        _hFin.reset();
        du->setText(QStringLiteral("Début"));
        au->setText(QStringLiteral("Fin"));
        applyFilter();
    });
    f->ouvrir();
    applyFilter();
}

// Draws the waiting line at once, then the rows when the load ends. The buttons start it without
// awaiting it, since a QCoro task begins running when called; _deleteOperation awaits it in order
// to go on after the list is fresh.
QCoro::Task<> ChangeServicesPage::applyFilter()
{
    QPointer<ChangeServicesPage> moi(this);
    _chargementHistorique = true;
    montrerHistorique();
    const std::optional<QDate> fin = _hFin, debut = _hDebut;
    const QList<QVariantMap> lignes = co_await _loadOperations(fin, debut);
    // The page can be destroyed during the wait. Its members may be touched only after this test,
    // and the same goes for the other coroutines here.
    if (!moi) co_return;
    _historique = lignes;
    _chargementHistorique = false;
    montrerHistorique();
}

// Rebuilds the list from _historique and _chargementHistorique, and is called both before and
// after a load. It returns without doing anything when there is no sheet or no list to fill.
void ChangeServicesPage::montrerHistorique()
{
    if (!_feuilleHistorique) return;
    // The list is found by the object name given in _showHistoryBottomSheet. The two texts must
    // stay equal, otherwise the sheet would remain empty without any error.
    auto* liste = _feuilleHistorique->findChild<QListWidget*>(QStringLiteral("listeHistorique"));
    if (!liste) return;
    liste->clear();
    if (_chargementHistorique) {
        liste->addItem(QStringLiteral("Chargement…"));
        return;
    }
    if (_historique.isEmpty()) {
        liste->addItem(QStringLiteral("Aucune opération trouvée"));
        return;
    }
    for (const QVariantMap& o : _historique) {
        const auto detail = [](const QString& libelle, const QString& valeur) { return libelle + QStringLiteral(" : ") + valeur; };
        QStringList l;
        l << guichet::texte(o.value(QStringLiteral("provenance"))) + QStringLiteral(" → ") + guichet::texte(o.value(QStringLiteral("restituer")));
        l << detail(QStringLiteral("Date"), dateJour(o.value(QStringLiteral("date_operation"))));
        l << detail(QStringLiteral("Montant reçu"),
                    guichet::montant(nombreRapport(o.value(QStringLiteral("montant_recu")))) + QLatin1Char(' ') + guichet::texte(o.value(QStringLiteral("provenance"))));
        l << detail(QStringLiteral("Montant remis"),
                    guichet::montant(nombreRapport(o.value(QStringLiteral("montant_remis")))) + QLatin1Char(' ') + guichet::texte(o.value(QStringLiteral("restituer"))));
        l << detail(QStringLiteral("Taux appliqué"),
                    guichet::nombreSimple(nombreRapport(o.value(QStringLiteral("taux_applique")))) + QLatin1Char(' ') + guichet::texte(o.value(QStringLiteral("type_taux"))));
        // The profit is for an administrator alone, here as in the PDF report, where the column
        // and its totals depend on the same flag.
        if (_admin)
            l << detail(QStringLiteral("Profit"),
                        guichet::montant(nombreRapport(o.value(QStringLiteral("profit")))) + QLatin1Char(' ') + guichet::texte(o.value(QStringLiteral("devise_profit"))));
        // Both a missing column and a null give "Non spécifié". An empty text does not count as
        // missing and takes the other branch, and the phone below follows the same rule.
        l << detail(QStringLiteral("Client"), o.contains(QStringLiteral("client")) && !o.value(QStringLiteral("client")).isNull()
                                                      ? guichet::texte(o.value(QStringLiteral("client")))
                                                      : QStringLiteral("Non spécifié"));
        l << detail(QStringLiteral("Téléphone"), o.contains(QStringLiteral("tel_client")) && !o.value(QStringLiteral("tel_client")).isNull()
                                                         ? guichet::texte(o.value(QStringLiteral("tel_client")))
                                                         : QStringLiteral("Non spécifié"));
        l << QStringLiteral("Agent: ") + guichet::texte(o.value(QStringLiteral("user")));
        // All the lines of an operation go into a single item. Splitting them over several items
        // would break the match between row number and index that the deletion button uses.
        auto* item = new QListWidgetItem(l.join(QLatin1Char('\n')), liste);
        poserIcone(item, QStringLiteral("currency_exchange"));
    }
}

// Marks the operation with status '1' and does not erase it, on the server when online and in the
// local table otherwise. It disappears from the lists because _loadOperations reads only status
// '0' locally.
QCoro::Task<> ChangeServicesPage::_deleteOperation(int id)
{
    QPointer<ChangeServicesPage> moi(this);
    const bool oui = co_await confirmerSuppressionDialogue(this, QStringLiteral("confirmerSuppressionOperation"), QStringLiteral("Confirmation"),
                                                          QStringLiteral("Supprimer cette opération ?"));
    if (!moi || !oui) co_return;
    bool reussi = false;
    try {
        if (_enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("update_status"), "id", QString::number(id), "status", QStringLiteral("1"));
            co_await _postOperations(champs, 10, true);
            if (!moi) co_return;
        } else {
            // Besides the status, etat goes to 'no', where an import writes 'ok'. The row thus no
            // longer passes for a copy received from the server, and the deletion has to be sent
            // up in its turn.
            bdd().rawUpdate(QStringLiteral("UPDATE operations_changes SET status = '1', etat = 'no' WHERE id = ?"), {id});
        }
        reussi = true;
        guichet::_showSnackbar(this, QStringLiteral("Opération supprimée avec succès"), BarreMessage::vert());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur lors de la suppression: ") + erreurOps(e), BarreMessage::rouge());
    }
    // The list is loaded again after a failure too, so that it shows what the store really holds.
    co_await applyFilter();
    if (!moi) co_return;
    if (reussi && _feuilleHistorique) guichet::_showSnackbar(this, QStringLiteral("Opération supprimée"), BarreMessage::vert());
}

// ---- Period dialogs ----

QCoro::Task<std::optional<QPair<QDate, QDate>>> ChangeServicesPage::periode(QString nom, QString titre, QString bouton, QString manque, QColor couleur)
{
    // Shared by the report and the server exchange, which differ only in their texts. The
    // parameters are taken by value because the coroutine goes on after its first wait, when a
    // reference to a caller's temporary would dangle. The result is empty if the user gives up, or
    // if the dialog or the page goes away.
    QPointer<ChangeServicesPage> moi(this);
    // This dialog is not set to delete itself on closing, unlike the one for a single day in the
    // history sheet: its fields are read after it has finished, and deleteLater() below disposes
    // of it.
    auto* d = new QDialog(this);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    auto* v = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    auto* debut = new QLineEdit(d);
    debut->setObjectName(QStringLiteral("dateDebut"));
    debut->setAccessibleName(QStringLiteral("Date de début"));
    auto* fin = new QLineEdit(d);
    fin->setObjectName(QStringLiteral("dateFin"));
    fin->setAccessibleName(QStringLiteral("Date de fin"));
    for (auto* e : {debut, fin}) {
        e->setPlaceholderText(jourIso);
        actionChamp(e, icone(QStringLiteral("calendar_today")), BordChamp::Fin, QStringLiteral("Choisir une date"));
    }
    form->addRow(QStringLiteral("Date de début"), debut);
    form->addRow(QStringLiteral("Date de fin"), fin);
    v->addLayout(form);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* annuler = guichet::boutonNomme(QStringLiteral("Annuler"), QStringLiteral("annuler"), d);
    auto* ok = guichet::boutonNomme(bouton, QStringLiteral("valider"), d);
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // A missing or unreadable day keeps the dialog open and says so.
    connect(ok, &QPushButton::clicked, d, [this, d, debut, fin, manque, couleur] {
        const QDate a = QDate::fromString(debut->text().trimmed(), jourIso), b = QDate::fromString(fin->text().trimmed(), jourIso);
        if (!a.isValid() || !b.isValid()) {
            guichet::_showSnackbar(this, manque, couleur);
            return;
        }
        d->accept();
    });
    d->open();
    // The dialog is a child of the page and goes with it. If that happens during the wait, garde
    // is null and neither the dialog nor its fields may be read.
    QPointer<QDialog> garde(d);
    co_await qCoro(d, &QDialog::finished);
    if (!garde) co_return std::nullopt;
    std::optional<QPair<QDate, QDate>> r;
    // accept() is reached only once both fields hold valid days, so reading them again here yields
    // two valid dates. Closing by any other way leaves the result empty.
    if (garde->result() == QDialog::Accepted)
        r = qMakePair(QDate::fromString(debut->text().trimmed(), jourIso), QDate::fromString(fin->text().trimmed(), jourIso));
    garde->deleteLater();
    if (!moi) co_return std::nullopt;
    co_return r;
}

// ---- Report ----

QCoro::Task<> ChangeServicesPage::_selectDateRangeForReport()
{
    QPointer<ChangeServicesPage> moi(this);
    const auto jours = co_await periode(QStringLiteral("dialogueRapport"), QStringLiteral("Rapport des opérations de change"), QStringLiteral("Générer"),
                                        QStringLiteral("Veuillez sélectionner les deux dates"), BarreMessage::orange());
    if (!moi || !jours) co_return;
    // The report takes its days as text, in the same format it reads them back with, and prints
    // them in its heading.
    const QString debut = jours->first.toString(jourIso), fin = jours->second.toString(jourIso);
    co_await _generateChangeOperationsReport(debut, fin);
}

// Composes the PDF from the operations it is given, without loading any itself: heading, one row
// per operation, totals per currency, signature. The page of 841.89 by 595.28 points is A4 on its
// side, which leaves room for eight columns, or nine with the profit.
QByteArray ChangeServicesPage::rapportOperations(const QList<QVariantMap>& operations, const QString& debut, const QString& fin) const
{
    const QString genere = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const auto jj = [](const QString& t) { return QDate::fromString(t, jourIso).toString(QStringLiteral("dd/MM/yyyy")); };
    DocumentPdf d(FormatPdf::points(841.89, 595.28, 20));
    PartieColonnes gauche, droite;
    gauche.contenu.texte(prefOps("entreprise"), {16, true});
    gauche.contenu.espace(5);
    gauche.contenu.texte(QStringLiteral("Succursale: ") + prefOps("nomsuccursale"), {10});
    gauche.contenu.texte(QStringLiteral("Adresse: ") + prefOps("adresse"), {10});
    gauche.contenu.texte(QStringLiteral("Tél: ") + prefOps("telephone"), {10});
    droite.contenu.texte(QStringLiteral("Rapport des opérations de change"), {14, true, Qt::AlignRight});
    droite.contenu.espace(5);
    droite.contenu.texte(QStringLiteral("Période: ") + jj(debut) + QStringLiteral(" - ") + jj(fin), {10, false, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Généré par: ") + prefOps("nom"), {10, false, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Date: ") + genere, {10, false, Qt::AlignRight});
    d.colonnes({gauche, droite});
    d.separateur(1.5, 2);
    d.espace(15);
    QList<ColonneTableau> colonnes{{QStringLiteral("Date"), 80},         {QStringLiteral("Devise reçu du client"), 60},
                                   {QStringLiteral("Devise remise au client"), 60}, {QStringLiteral("Montant reçu"), 70},
                                   {QStringLiteral("Montant remis"), 70}, {QStringLiteral("Taux appliqué"), 60},
                                   {QStringLiteral("Client"), 140},      {QStringLiteral("Téléphone"), 80}};
    // The column, the cell of each row and the totals table for the profit hang on the same flag.
    // They have to change together, or the rows would no longer have as many cells as there are
    // columns.
    if (_admin) colonnes << ColonneTableau{QStringLiteral("Profit"), 70};
    TableauPdf tab = tableauRapport(colonnes);
    // Filled in the same loop as the rows, so the totals cover exactly the operations printed
    // above them.
    Totaux recus, remis, profits;
    for (const QVariantMap& o : operations) {
        const QString prov = guichet::texte(o.value(QStringLiteral("provenance"))), rest = guichet::texte(o.value(QStringLiteral("restituer")));
        const double r = nombreRapport(o.value(QStringLiteral("montant_recu"))), g = nombreRapport(o.value(QStringLiteral("montant_remis")));
        const double p = nombreRapport(o.value(QStringLiteral("profit")));
        // Amounts received are summed under the currency brought in, amounts given under the
        // currency handed out. USD 100 changed to EUR 92 and USD 50 changed to EUR 46 give USD 150
        // received and EUR 138 given.
        recus.ajouter(prov, r);
        remis.ajouter(rest, g);
        profits.ajouter(rest, p);
        // The cells follow the order of the columns declared above, since nothing but their
        // position links the two. The profit comes last in both.
        QStringList ligne{dateJour(o.value(QStringLiteral("date_operation"))), prov, rest, guichet::montant(r), guichet::montant(g),
                          guichet::montant(nombreRapport(o.value(QStringLiteral("taux_applique")))), guichet::texte(o.value(QStringLiteral("client"))),
                          guichet::texte(o.value(QStringLiteral("tel_client")))};
        if (_admin) ligne << guichet::montant(p);
        tab.lignes << ligne;
    }
    d.tableau(tab);
    d.espace(20);
    d.texte(QStringLiteral("Synthèse par devise"), {12, true});
    d.espace(10);
    tableauTotaux(d, QStringLiteral("Total reçu par devise"), QStringLiteral("Montant total reçu"), recus);
    tableauTotaux(d, QStringLiteral("Total restitué par devise"), QStringLiteral("Montant total restitué"), remis);
    if (_admin) tableauTotaux(d, QStringLiteral("Profit par devise"), QStringLiteral("Profit total"), profits);
    d.espace(20);
    d.texte(QStringLiteral("Signature"), {10, false, Qt::AlignRight});
    d.espace(30);
    d.texte(prefOps("nom"), {10, false, Qt::AlignRight});
    return d.construire(QStringLiteral("Rapport des opérations de change"));
}

QCoro::Task<> ChangeServicesPage::_generateChangeOperationsReport(QString debut, QString fin)
{
    QPointer<ChangeServicesPage> moi(this);
    try {
        const std::optional<QDate> d = QDate::fromString(debut, jourIso), f = QDate::fromString(fin, jourIso);
        // The end goes first, as the loader expects. A swap would compile, both being optional
        // dates, and would ask for a period turned around.
        const QList<QVariantMap> ops = co_await _loadOperations(f, d);
        if (!moi) co_return;
        if (ops.isEmpty()) {
            guichet::_showSnackbar(this, QStringLiteral("Aucune opération de change pour cette période."), BarreMessage::orange());
            co_return;
        }
        const QByteArray pdf = rapportOperations(ops, debut, fin);
        co_await proposerRapportPdf(this, pdf, QStringLiteral("rapport_change"), QString(), QStringLiteral("Choisissez une action pour ce fichier"),
                                    QStringLiteral("Rapport des opérations de change"));
    } catch (const std::exception& e) {
        // The exception may arrive after a wait, when the page is gone or no longer on screen. The
        // pointer is tested first, because the second test already uses the page.
        if (moi && ecranToujoursAffiche(this)) guichet::_showSnackbar(this, QStringLiteral("Erreur rapport : ") + erreurOps(e), BarreMessage::rouge());
    }
}

// ---- Server exchange ----

QCoro::Task<> ChangeServicesPage::_selectSyncRange(bool exporter)
{
    QPointer<ChangeServicesPage> moi(this);
    const QString titre = titreEchange(exporter);
    const QString bouton = boutonEchange(exporter);
    const auto jours = co_await periode(QStringLiteral("dialogueEchange"), titre, bouton, QStringLiteral("Sélectionnez les deux dates"), BarreMessage::orange());
    if (!moi || !jours) co_return;
    // Neither task is awaited: each starts at once, shows its own waiting dialog and announces its
    // own result or failure.
    if (exporter)
        _exporterOperations(jours->first, jours->second);
    else
        _importOperations(jours->first, jours->second);
}

// Works within the caller's transaction. The return value counts the insertions, and majs grows
// for every other outcome of the merge, so it counts the operations recognised here, even where
// local values were kept. Of five received with distinct keys, one without iu and three new, the
// result is 3 and majs grows by 1.
int ChangeServicesPage::fusionnerImport(Transaction& t, const QString& idm, const QJsonArray& recues, int& majs)
{
    int ajouts = 0;
    // Each operation found by its key through an index, written as sent: the server's copy never
    // goes back up over another device's later change, and one changed or deleted here that waits
    // to go up keeps its values (it goes up first).
    FusionLignes f(t.db(), QStringLiteral("operations_changes"));
    for (const auto& v : recues) {
        QVariantMap o = _coerceOperation(FusionLignes::depuisJson(v.toObject()));
        const QString cle = guichet::texte(o.value(QStringLiteral("iu"))).trimmed();
        // A row without its key cannot be matched again: adding it would double it at
        // every import.
        if (cleImportAbsente(cle)) {
            journal(QStringLiteral("⚠️ [Change] opération importée sans iu ignorée : ") + guichet::texte(o.value(QStringLiteral("date_operation"))));
            continue;
        }
        // The trimmed key is stored, the same text the search uses. Kept with its spaces, the row
        // would not be found at the next import and would be inserted again.
        o.insert(QStringLiteral("iu"), cle);
        // The account's own idm replaces whatever the row carries, because the search just below
        // is made on iu and idm together.
        o.insert(QStringLiteral("idm"), idm);
        // An operation the server sends without its status is live.
        if (guichet::texte(o.value(QStringLiteral("status"))).isEmpty()) o.insert(QStringLiteral("status"), QStringLiteral("0"));
        // The server's number belongs to its own store; columns this device does not know are
        // left out rather than failing the import.
        const QVariantMap valeurs = f.valeurs(o, {QStringLiteral("id")}, {{QStringLiteral("etat"), QStringLiteral("ok")}});
        if (f.fusionner({{QStringLiteral("iu"), cle}, {QStringLiteral("idm"), idm}}, valeurs) == FusionLignes::Issue::Inseree)
            ++ajouts;
        else
            ++majs;
    }
    return ajouts;
}

// The whole period is received before the first local write, so a lost connection leaves the table
// as it was. The merge then takes place in one transaction.
QCoro::Task<> ChangeServicesPage::_importOperations(QDate debut, QDate fin)
{
    QPointer<ChangeServicesPage> moi(this);
    const QString idm = prefOps("idm");
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Import en cours..."));
    try {
        const ChampsFormulaire champs =
                champsDe("action", QStringLiteral("sync_import"), "idm", idm, "id_suc", _scopeIdSuc(), "date_debut", debut.toString(jourIso), "date_fin", fin.toString(jourIso));
        // A period's copy is asked in one answer: a year of a busy desk (100,000 operations) is
        // some 45 MB, past the default bound of an answer.
        const QJsonObject r = co_await _postOperations(champs, 120, false, importMaxOctets);
        if (!moi) co_return;
        co_await bdd().database();
        if (!moi) co_return;
        const QJsonArray recues = r.value(QStringLiteral("data")).toArray();
        int ajouts = 0, majs = 0;
        // The lambda fills locals by reference, and these are read right after the call for the
        // message; it must not be kept for later use.
        bdd().transaction([&](Transaction& t) { ajouts = fusionnerImport(t, idm, recues, majs); });
        if (attente) attente->close();
        guichet::_showSnackbar(this, QStringLiteral("Import terminé : ") + QString::number(ajouts) + QStringLiteral(" ajout(s), ") + QString::number(majs) +
                                            QStringLiteral(" mise(s) à jour"),
                              BarreMessage::vert());
    } catch (const std::exception& e) {
        // The waiting dialog is closed before the page is tested: it has its own guarded pointer,
        // so it can be dealt with even if the page has gone.
        if (attente) attente->close();
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur import: ") + erreurOps(e), BarreMessage::rouge());
    }
}

// Sends the pending operations of a period and reports three figures: what the server inserted,
// what it updated and how many rows went out.
QCoro::Task<> ChangeServicesPage::_exporterOperations(QDate debut, QDate fin)
{
    QPointer<ChangeServicesPage> moi(this);
    const QString idm = prefOps("idm");
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Export en cours..."));
    try {
        co_await bdd().database();
        if (!moi) co_return;
        // Within the table's turn: a second export asked meanwhile sends none of these rows again.
        // Only the operations changed here that the server does not hold yet: one received, or
        // sent and taken, is this device's older copy, which sent again would undo another
        // device's later change (a deletion above all).
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("operations_changes");
        // The period is the same half-open one as in _loadOperations. There is no test on status:
        // operations deleted here have to reach the server too, and filtering on '0' would keep
        // them back.
        envoi.condition = QStringLiteral("idm = ? AND date_operation >= ? AND date_operation < ?");
        envoi.arguments = {idm, debut.toString(jourIso), fin.addDays(1).toString(jourIso)};
        // Held in common by this coroutine and the sending lambda, so the tally exists as long as
        // either of them still needs it.
        const auto bilan = std::make_shared<guichet::BilanExport>();
        const QPointer<QObject> page(this);
        const ResultatEnAttente fait = co_await envoyerEnAttente(envoi, [idm, bilan, page](Lignes& lignes) -> QCoro::Task<QString> {
            // In the order of their day, as they were always sent.
            std::stable_sort(lignes.begin(), lignes.end(), [](const QVariantMap& a, const QVariantMap& b) {
                // The texts start with the year, so their order is that of time. The sort is
                // stable: operations with the same date_operation keep the order in which they
                // arrived.
                return a.value(QStringLiteral("date_operation")).toString() < b.value(QStringLiteral("date_operation")).toString();
            });
            co_await guichet::posterParLots(lignes, 400, page, bilan, [idm](QString lot) {
                return _postOperations(champsDe("action", QStringLiteral("sync_export"), "idm", idm, "operations", lot), 90, true);
            });
            // The empty text is returned whether or not a lot has failed; a failure travels in
            // bilan->echec.
            co_return QString();
        });
        // Raises again a failure noted while sending, so that it ends in the same handler as the
        // others. It comes before the test of the page because that handler closes the waiting
        // dialog and makes the test itself.
        if (bilan->echec) std::rethrow_exception(bilan->echec);
        if (!moi || bilan->quitte) co_return;
        const int inserees = bilan->inserees, majs = bilan->majs;
        const qsizetype envoyees = fait.lignes;
        if (attente) attente->close();
        guichet::_showSnackbar(this, QStringLiteral("Export terminé : ") + QString::number(inserees) + QStringLiteral(" ajout(s), ") + QString::number(majs) +
                                            QStringLiteral(" mise(s) à jour (") + QString::number(envoyees) + QStringLiteral(" opération(s))"),
                              BarreMessage::vert());
    } catch (const std::exception& e) {
        if (attente) attente->close();
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur export: ") + erreurOps(e), BarreMessage::rouge());
    }
}
}
