/*
 * Reports sales by waiter over a period, as a summary of all waiters or as the lines of one, and
 * exports the result to PDF. show() opens the sheet and starts loading the names into the choice
 * box. _generate() gets its rows from _runQuery(), which asks the server when online and otherwise
 * reads the local sales and shapes them with synthese() or detail(). The summary, lines and totals
 * kept from it feed both the display and _buildPdf(). Choosing another waiter empties them, so the
 * report must be generated again before an export.
 */
#include "restaurant/rapport_ventes_serveur.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "impression/options_rapport.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/pdf/rapport_a4.h"
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace zolt {

namespace {
double quantiteVendue(const QVariantMap& l)
{
    // `qte_vente` wins unless it is zero, and `qte` then stands in: 0 and 3 give 3, while 2 and 3
    // give 2.
    const double qv = RapportVentesServeur::_d(l.value(QStringLiteral("qte_vente")));
    return qv != 0 ? qv : RapportVentesServeur::_d(l.value(QStringLiteral("qte")));
}
}

double RapportVentesServeur::montantLigne(const QVariantMap& l) { return quantiteVendue(l) * _d(l.value(QStringLiteral("pv"))) - _d(l.value(QStringLiteral("remise"))); }

Lignes RapportVentesServeur::synthese(const Lignes& ventes)
{
    // Grouped by waiter and currency, so amounts in different currencies are never added together.
    // Lines of 10 and 5 USD and one of 20 EUR for one waiter give two rows: 2 sales for 15 USD and
    // 1 for 20 EUR.
    QMap<QPair<QString, QString>, QPair<double, double>> groupes;
    for (const auto& l : ventes) {
        const QString s = texte(l.value(QStringLiteral("serveur")));
        // Sales without a waiter, empty or "no", are left out, so the summary can total less than
        // the period's sales.
        if (s.isEmpty() || s == QLatin1String("no")) continue;
        auto& g = groupes[{s, texte(l.value(QStringLiteral("devise")))}];
        // Counts sale lines, not units sold; a new group starts at zero for both figures.
        g.first += 1;
        g.second += montantLigne(l);
    }
    Lignes r;
    for (auto it = groupes.cbegin(); it != groupes.cend(); ++it)
        r << QVariantMap{{QStringLiteral("serveur"), it.key().first}, {QStringLiteral("devise"), it.key().second}, {QStringLiteral("nb"), it.value().first},
                         {QStringLiteral("total"), it.value().second}};
    return r;
}

// Gives the fields the line table and _generate() work from; `total_pv` is already net of the
// discount, which must not be subtracted again.
Lignes RapportVentesServeur::detail(const Lignes& ventes, const QString& serveur)
{
    Lignes r;
    for (const auto& l : ventes) {
        if (texte(l.value(QStringLiteral("serveur"))) != serveur) continue;
        r << QVariantMap{{QStringLiteral("produit"), l.value(QStringLiteral("produit"))}, {QStringLiteral("qte"), quantiteVendue(l)},
                         {QStringLiteral("pv"), _d(l.value(QStringLiteral("pv")))},       {QStringLiteral("remise"), _d(l.value(QStringLiteral("remise")))},
                         {QStringLiteral("total_pv"), montantLigne(l)},                  {QStringLiteral("devise"), l.value(QStringLiteral("devise"))},
                         {QStringLiteral("date_operation"), l.value(QStringLiteral("date_operation"))}};
    }
    // Newest first. The dates are compared as text, which follows time only when they are written
    // year first. The stable sort leaves lines of the same date in the order they were read.
    std::stable_sort(r.begin(), r.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return texte(a.value(QStringLiteral("date_operation"))) > texte(b.value(QStringLiteral("date_operation")));
    });
    return r;
}

QCoro::Task<> RapportVentesServeur::show(QWidget* context)
{
    auto* feuille = new FeuilleBas(context, 0.92, QStringLiteral("FeuilleRapportVentesServeur"));
    auto* r = new RapportVentesServeur(feuille);
    // The names load in a task that nobody awaits, which is why _loadServeurs() catches its own
    // exceptions.
    co_await montrer(feuille, [r] { r->_loadServeurs(); });
}

RapportVentesServeur::RapportVentesServeur(FeuilleBas* feuille)
    : RapportVentesPersonne(feuille, {.nom = QStringLiteral("RapportVentesServeur"),
                                      .icone = QStringLiteral("room_service"),
                                      .titre = QStringLiteral("Rapport des ventes par serveur"),
                                      .nomGenerer = QStringLiteral("genererRapportServeur"),
                                      .styleCompte = QStringLiteral("font-weight:bold;color:#607D8B;"),
                                      .nomListe = QStringLiteral("listeRapportServeur"),
                                      .libelleListe = QStringLiteral("Ventes par serveur"),
                                      .suffixePied = QStringLiteral("Serveur")})
{
    auto* labServeur = new QLabel(QStringLiteral("Serveur"), this);
    _choix = new QComboBox(this);
    _choix->setObjectName(QStringLiteral("choixServeur"));
    _choix->setAccessibleName(QStringLiteral("Serveur"));
    // The entry for all waiters takes index 0, which reloading the names relies on to keep it.
    _choix->addItem(icone(QStringLiteral("person_search")), tous);
    labServeur->setBuddy(_choix);
    // `activated` comes only from the user's choice, so the setCurrentText() in choisirServeur()
    // does not call it again.
    connect(_choix, &QComboBox::activated, this, [this](int i) { choisirServeur(_choix->itemText(i)); });
    colonne()->addWidget(labServeur);
    colonne()->addWidget(_choix);
    poserResultats();
}

void RapportVentesServeur::remplirResume(QListWidget* liste)
{
    // One list item per waiter: the name, then a line per currency with its count and total. A
    // waiter with sales in USD and EUR thus gets three lines.
    for (auto s = _synthese.cbegin(); s != _synthese.cend(); ++s) {
        QStringList t{s.key()};
        for (auto d = s.value().cbegin(); d != s.value().cend(); ++d)
            t << montant(d.value().first) + QStringLiteral(" vente(s) — ") + d.key() + QStringLiteral("      ") + montant(d.value().second) + QLatin1Char(' ') +
                     d.key();
        liste->addItem(new QListWidgetItem(icone(QStringLiteral("person")), t.join(QLatin1Char('\n'))));
    }
}

QCoro::Task<> RapportVentesServeur::_loadServeurs()
{
    // The sheet may be closed while the answer is awaited, destroying this object. The identifiers
    // are copied beforehand and no member is touched after the wait until the pointer has been
    // checked.
    QPointer<RapportVentesServeur> moi = this;
    const QString idm = _idm, suc = _idSuc;
    Lignes lignes;
    try {
        if (_enLigne) {
            const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_caisse_resto.php"),
                                                                          champsDe("action", "get_serveurs", "idm", idm, "id_suc", suc), std::chrono::seconds(15));
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (!r.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
            // A readable answer that does not report success is no exception here: the list stays
            // empty, and the box ends up with its first entry alone.
            if (r.succes())
                for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            co_await bdd().database();
            lignes = bdd().rawQuery(QStringLiteral("SELECT nom FROM serveurs WHERE idm = ? AND id_suc = ? AND status = '0'"), {idm, suc});
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("rapport_ventes_serveur _loadServeurs: ") + QString::fromUtf8(e.what()));
        // On failure the box is left untouched, with the names it already had.
        co_return;
    }
    if (!moi) co_return;
    _serveurs = nomsDistincts(lignes, QStringLiteral("nom"), QStringLiteral("no"));
    while (_choix->count() > 1) _choix->removeItem(1);
    // Only the entries from index 1 on were removed, so the names line up after the one for all
    // waiters.
    for (const QString& n : _serveurs) _choix->addItem(n);
}

// Another waiter asks for another report: the last one's figures are not shown under it.
void RapportVentesServeur::choisirServeur(const QString& serveur)
{
    // An empty text means all waiters. Choosing the current waiter again returns just below and
    // keeps the figures shown.
    const QString choisi = serveur.isEmpty() ? tous : serveur;
    if (choisi == _serveur) return;
    _serveur = choisi;
    _choix->setCurrentText(choisi);
    _synthese.clear();
    _records.clear();
    _totaux.clear();
    _genere = false;
    rafraichir();
}

QCoro::Task<Lignes> RapportVentesServeur::_runQuery(bool tousLesServeurs, QString debut, QString finExclue)
{
    // Copied before the first wait, so the query keeps to the waiter and branch it was started for
    // and needs no member once resumed.
    const QString serveur = _serveur, idm = _idm, suc = _idSuc;
    if (_enLigne) {
        // The two actions answer with different rows: waiter, count and total for the summary,
        // single sales for one waiter.
        ChampsFormulaire c = tousLesServeurs ? champsDe("action", "get_rapport_serveurs", "idm", idm, "id_suc", suc)
                                             : champsDe("action", "get_ventes_serveur", "idm", idm, "id_suc", suc, "serveur", serveur);
        c.append({QStringLiteral("date_debut"), debut});
        c.append({QStringLiteral("date_fin"), finExclue});
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_rapport_ventes.php"), c, std::chrono::seconds(25));
        // Each failure leaves as an exception, so an empty list from here means no sales and never
        // a failed request.
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (!r.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
        if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur requête") : r.message()).toStdString());
        Lignes rows;
        for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) rows << v.toObject().toVariantMap();
        co_return rows;
    }
    co_await bdd().database();
    // Reads the lines of every waiter in the period in both cases; the grouping or the choice of
    // one waiter is done afterwards in memory.
    const Lignes ventes = bdd().rawQuery(QStringLiteral("SELECT serveur, produit, qte, qte_vente, pv, remise, devise, date_operation FROM ventes WHERE status = '0' "
                                                        "AND idm = ? AND id_suc = ? AND date_operation >= ? AND date_operation < ? ORDER BY serveur"),
                                         {idm, suc, debut, finExclue});
    co_return tousLesServeurs ? synthese(ventes) : detail(ventes, serveur);
}

QCoro::Task<> RapportVentesServeur::_generate()
{
    // A second press while a report is loading is ignored.
    if (_chargement) co_return;
    QPointer<RapportVentesServeur> moi = this;
    const bool tousLes = _serveur == tous;
    // The end is sent as the day after, to be compared with "<": for a period ending on 31 March
    // the bound is 1 April, so a sale at 18:00 on the 31st is still counted.
    const QString debut = _startDate.toString(QStringLiteral("yyyy-MM-dd")), finExclue = _endDate.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<Lignes> rows = co_await lire([this, tousLes, debut, finExclue] { return _runQuery(tousLes, debut, finExclue); });
    // The object is checked first, as it may be gone; without rows the earlier report is left as
    // it was.
    if (!moi || !rows) co_return;
    QMap<QString, QMap<QString, QPair<double, double>>> synth;
    QMap<QString, double> totaux;
    for (const auto& r : *rows) {
        const QString devise = deviseDe(r);
        if (tousLes) {
            // Rows that fall on one waiter and currency (blanks, an empty currency) add up.
            auto& e = synth[texte(r.value(QStringLiteral("serveur"))).trimmed()][devise];
            e.first += _d(r.value(QStringLiteral("nb")));
            e.second += _d(r.value(QStringLiteral("total")));
            totaux[devise] += _d(r.value(QStringLiteral("total")));
        } else {
            // Each line adds to the total of its own currency, so one waiter may have several
            // totals.
            totaux[devise] += _d(r.value(QStringLiteral("total_pv")));
        }
    }
    // For a single waiter `synth` is empty, so this also clears an earlier summary. The other way
    // round, terminer() gets no lines when the report covers all waiters.
    _synthese = synth;
    terminer(tousLes ? Lignes() : *rows, totaux);
    if (tousLes && synth.isEmpty()) BarreMessage::afficher(_feuille, QStringLiteral("Aucune vente avec serveur sur cette période."));
    if (!tousLes && rows->isEmpty()) BarreMessage::afficher(_feuille, QStringLiteral("Aucune vente pour ce serveur sur cette période."));
}

QByteArray RapportVentesServeur::_buildPdf() const
{
    const bool tousLes = _serveur == tous;
    // The number of lines is given only for one waiter; the summary of all has none to state.
    DocumentPdf doc = documentPdf(QStringLiteral("Serveur"), _serveur, _startDate, _endDate, tousLes ? std::nullopt : std::optional<int>(_records.size()));
    if (tousLes) {
        const QList<ColonneTableau> colonnes{{QStringLiteral("Serveur"), 3, Qt::AlignLeft}, {QStringLiteral("Devise"), 1, Qt::AlignLeft},
                                             {QStringLiteral("Nb ventes"), 1.5, Qt::AlignRight}, {QStringLiteral("Total"), 2, Qt::AlignRight}};
        QList<QStringList> lignes;
        // Waiter and currency are flattened into one table row per pair, in the maps' sorted
        // order.
        for (auto s = _synthese.cbegin(); s != _synthese.cend(); ++s)
            for (auto d = s.value().cbegin(); d != s.value().cend(); ++d)
                lignes << QStringList{s.key(), d.key(), montant(d.value().first), montant(d.value().second) + QLatin1Char(' ') + d.key()};
        doc.tableau(rapport_a4::tableau(colonnes, lignes));
    } else {
        tableauLignes(doc);
    }
    rapport_a4::Paires paires;
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) paires.append({QStringLiteral("Total ") + it.key(), montant(it.value()) + QLatin1Char(' ') + it.key()});
    // Without any total, a zero line without currency keeps the totals block from being empty.
    if (paires.isEmpty()) paires.append({QStringLiteral("Total"), QStringLiteral("0.00")});
    rapport_a4::totaux(doc, paires);
    return doc.construire(QStringLiteral("Rapport des ventes par serveur"));
}

QCoro::Task<> RapportVentesServeur::_exportPdf()
{
    // Both are tested because a report fills one or the other according to its kind; only when
    // both are empty is there nothing to export.
    if (_records.isEmpty() && _synthese.isEmpty()) {
        BarreMessage::afficher(_feuille, QStringLiteral("Aucune donnée à exporter."));
        co_return;
    }
    // Built before the wait, so the document holds the figures as they stood when the export was
    // asked for.
    const QByteArray pdf = _buildPdf();
    co_await proposerRapportPdf(_feuille, pdf, QStringLiteral("rapportVentesServeur"), Dossiers::norvanta());
}
}
