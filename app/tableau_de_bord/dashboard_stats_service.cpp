/*
 * Computes a dashboard's figures as ready-to-show strings, either from the local database or from
 * a remote service. loadAll builds one parameter set from the preferences, then hands it to the
 * remote call when the internet-only preference is "oui", or else to calculerLocal on a background
 * connection. The local path runs many small statements through one helper that adds the branch
 * filter and absorbs failures, and gathers amounts per currency because currencies are not
 * converted. The remote path reads the same fields from JSON by way of a shared key table.
 * Failures end in a journal line and a neutral or default figure, so the caller gets a result
 * without handling these exceptions.
 */
#include "tableau_de_bord/dashboard_stats_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/lecture_en_fond.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "services/texte_valeur.h"
#include "tableau_de_bord/valeurs_dashboard.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <utility>

namespace zolt {

namespace {
using namespace std::chrono_literals;
using ChampStats = QString DashboardStats::*;

// One table pairs each JSON key with its member, and both fromJson and toJson walk it, so a figure
// missing here is neither read nor written. The count comes back through n because the returned
// pointer no longer carries the array size.
const std::pair<const char*, ChampStats>* champsStats(std::size_t& n)
{
    // Static storage keeps the array alive after the return, which the callers rely on.
    static const std::pair<const char*, ChampStats> champs[] = {
        {"total_produits", &DashboardStats::total_produits},     {"total_biens", &DashboardStats::total_biens},
        {"total_ventes", &DashboardStats::total_ventes},         {"total_clients", &DashboardStats::total_clients},
        {"total_categories", &DashboardStats::total_categories}, {"total_entrees", &DashboardStats::total_entrees},
        {"totaux_tresorerie", &DashboardStats::totaux_tresorerie}, {"total_depenses", &DashboardStats::total_depenses},
        {"solde_tresorerie", &DashboardStats::solde_tresorerie}, {"total_benefices", &DashboardStats::total_benefices},
        {"total_tables", &DashboardStats::total_tables},         {"total_medecins", &DashboardStats::total_medecins},
        {"total_frais_autres", &DashboardStats::total_frais_autres}, {"total_proformas", &DashboardStats::total_proformas},
        {"total_options", &DashboardStats::total_options},       {"total_annees", &DashboardStats::total_annees},
        {"taux_absence_mois", &DashboardStats::taux_absence_mois},
    };
    n = std::size(champs);
    return champs;
}

// Sums per currency, in order of first appearance; a row without currency counts under the
// fallback currency.
class SommesDevises {
public:
    explicit SommesDevises(QString repli) : _repli(std::move(repli)) {}
    void ajouter(const QVariant& devise, double montant)
    {
        const QString d = devise.isNull() ? _repli : devise.toString();
        // The test must come before the addition: operator[] creates the key, so testing
        // afterwards would find it present and the currency would be missing from _ordre, hence
        // from both lists.
        if (!_sommes.contains(d)) _ordre.append(d);
        _sommes[d] += montant;
    }
    void ajouterLignes(const Lignes& lignes, const QString& colonne)
    {
        // The rows must expose their currency as "devise", under an alias if need be. A null
        // amount reads as 0, but its currency still takes a place in the order.
        for (const auto& l : lignes) ajouter(l.value(QStringLiteral("devise")), l.value(colonne).toDouble());
    }
    const QStringList& ordre() const { return _ordre; }
    // An unseen currency yields 0, which lets the balance subtract expenses without first checking
    // that there are any.
    double somme(const QString& d) const { return _sommes.value(d); }
    bool contient(const QString& d) const { return _sommes.contains(d); }
    bool vide() const { return _ordre.isEmpty(); }

    // "1500.00FC" lines.
    QString listeMontants() const
    {
        if (vide()) return QStringLiteral("0.00") + _repli;
        QStringList lignes;
        for (const auto& d : _ordre) lignes.append(QString::number(_sommes.value(d), 'f', 2) + d);
        return lignes.join(QLatin1Char('\n'));
    }
    // "USD: 1 500,00" lines.
    QString listeTresorerie() const
    {
        if (vide()) return QStringLiteral("0.00") + _repli;
        const QLocale fr(QLocale::French);
        QStringList lignes;
        for (const auto& d : _ordre) lignes.append(d.toUpper() + QStringLiteral(": ") + fr.toString(_sommes.value(d), 'f', 2));
        return lignes.join(QLatin1Char('\n'));
    }

private:
    QString _repli;
    QStringList _ordre;
    QHash<QString, double> _sommes;
};

// The local statements of one computation: each one's failure costs only its own figure.
class RequetesStats {
public:
    // Both arguments are kept by reference and must outlive this object; calculerLocal holds them
    // for the whole computation.
    RequetesStats(const ExecuteurRequete& executer, const ParametresStats& p) : _executer(executer), _p(p) {}

    // Assembles the statement as base, branch condition, suffix. The base must already have a
    // WHERE, since the condition starts with AND, and any GROUP BY belongs in the suffix.
    // Placeholders are positional, so the arguments follow the same order: args, then the branch,
    // then argsSuffixe.
    Lignes lignes(QString sql, QVariantList args, bool filtreSuccursale, const QString& suffixe = {}, const QString& alias = {},
                  const QVariantList& argsSuffixe = {})
    {
        // An empty branch id means the whole merchant, so no condition is added even when the
        // caller asks for the filter.
        if (filtreSuccursale && !_p.idSuc.isEmpty()) {
            sql += QStringLiteral(" AND ") + alias + QStringLiteral("id_suc=?");
            args.append(_p.idSuc);
        }
        sql += suffixe;
        args += argsSuffixe;
        // A failed statement gives no rows, which the callers turn into a zero figure while the
        // other statements still run.
        try {
            return _executer(sql, args);
        } catch (const std::exception& e) {
            journal(QStringLiteral("Dashboard offline — stat ignorée: ") + QString::fromUtf8(e.what()));
            return {};
        }
    }
    // COUNT(*) as t of a table's live rows of the merchant.
    QString compte(const QString& table, bool filtreSuccursale)
    {
        // A table name cannot be bound as a parameter, so it is joined into the text; callers pass
        // fixed names from the code. Only rows with status 0 count.
        return premier(lignes(QStringLiteral("SELECT COUNT(*) as t FROM ") + table + QStringLiteral(" WHERE status=0 AND idm=?"), {_p.idm},
                              filtreSuccursale));
    }
    // Takes the single count aliased t. No row, as after a failed statement, or a null value gives
    // "0", so the text stays convertible to a number.
    static QString premier(const Lignes& l)
    {
        if (l.isEmpty() || l.first().value(QStringLiteral("t")).isNull()) return QStringLiteral("0");
        return QString::number(l.first().value(QStringLiteral("t")).toLongLong());
    }
    // The statement must select devise and the named column and must not carry its own GROUP BY,
    // which is added here after the branch filter.
    SommesDevises sommes(const QString& sql, const QVariantList& args, const QString& colonne = QStringLiteral("t"))
    {
        SommesDevises s(_p.deviseRepli);
        s.ajouterLignes(lignes(sql, args, true, QStringLiteral(" GROUP BY devise")), colonne);
        return s;
    }

private:
    const ExecuteurRequete& _executer;
    const ParametresStats& _p;
};

// Sale amount including tax, with qte_vente as the quantity unless it is null or 0, in which case
// qte is used. With pv 100, remise 20, tva 10, qte 3 and qte_vente 0, the row gives 100*3-20+10 =
// 290; with qte_vente 2 it gives 190.
const QString exprVente = QStringLiteral("SUM((pv*COALESCE(NULLIF(qte_vente,0),qte)-remise)+tva)");
}

// Absent or null keys leave the member at its default. A value of another type, even a plain
// number, throws and abandons the whole reading, which _loadOnline catches.
DashboardStats DashboardStats::fromJson(const QJsonObject& data)
{
    DashboardStats s;
    std::size_t n = 0;
    const auto* champs = champsStats(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QJsonValue v = data.value(QLatin1String(champs[i].first));
        if (v.isUndefined() || v.isNull()) continue;
        if (!v.isString()) throw std::runtime_error(std::string("valeur non textuelle pour ") + champs[i].first);
        s.*(champs[i].second) = v.toString();
    }
    return s;
}

QJsonObject DashboardStats::toJson() const
{
    QJsonObject o;
    std::size_t n = 0;
    const auto* champs = champsStats(n);
    for (std::size_t i = 0; i < n; ++i) o.insert(QLatin1String(champs[i].first), this->*(champs[i].second));
    return o;
}

// Depends on its arguments alone, not on the service or the preferences, which is what allows it
// to run in a worker after the service is gone. The executor decides which connection is used.
DashboardStats DashboardStatsService::calculerLocal(const ExecuteurRequete& executer, const ParametresStats& p)
{
    DashboardStats s;
    RequetesStats q(executer, p);
    const bool ecole = isEcoleSector(p.secteur);
    const bool sante = secteurSanteDashboard(p.secteur);
    const QString& jour = p.aujourdhui;

    // A dash marks a figure the user may not see, as distinct from a real zero. When allowed, the
    // same field holds a head count for schools, a service count for the mixed hair salon, and
    // otherwise the stock value per currency at selling price.
    if (p.voirRapportVente == QLatin1String("oui")) {
        if (ecole)
            s.total_produits = q.compte(QStringLiteral("apprenants"), true);
        else if (p.secteur == QLatin1String("SALON DE COIFFURE MIXTE"))
            s.total_produits = q.compte(QStringLiteral("services_salon"), true);
        else
            s.total_produits = q.sommes(QStringLiteral("SELECT devise, SUM(pv*qte) as totalo FROM produits WHERE status=0 AND idm=?"), {p.idm},
                                        QStringLiteral("totalo"))
                                   .listeMontants();
    } else {
        s.total_produits = QStringLiteral("-");
    }

    {
        // This sum has no currency. SUM over no matching rows still returns one row holding null,
        // which reads as 0 and shows "0.00", the same as after a failed statement.
        const Lignes l = q.lignes(QStringLiteral("SELECT SUM(valeur) as totalo FROM biens WHERE status=0 AND idm=?"), {p.idm}, true);
        s.total_biens = QString::number(l.isEmpty() ? 0.0 : l.first().value(QStringLiteral("totalo")).toDouble(), 'f', 2);
    }

    // Either right is enough to see the day's sales, whereas the stock figure above needs
    // voirRapportVente.
    if (p.voirRapportVente == QLatin1String("oui") || p.voirVenteJour == QLatin1String("oui")) {
        SommesDevises ventes = q.sommes(QStringLiteral("SELECT devise, ") + exprVente +
                                            QStringLiteral(" as t FROM ventes WHERE status=0 AND date_operation=? AND idm=?"),
                                        {jour, p.idm});
        // Journal amounts join the same sums rather than a second list: 100 USD of sales and 50
        // USD here show as one line, "150.00USD".
        ventes.ajouterLignes(q.lignes(QStringLiteral("SELECT devise, SUM(montant) as t FROM journaliers WHERE date_operation=? AND status=0 AND idm=?"),
                                      {jour, p.idm}, true, QStringLiteral(" GROUP BY devise")),
                             QStringLiteral("t"));
        s.total_ventes = ventes.listeMontants();
    } else {
        s.total_ventes = QStringLiteral("-");
    }

    // The field changes meaning with the sector: sections, patients or clients. Clients are
    // counted over the whole merchant, without the branch filter, unlike the other two.
    if (ecole)
        s.total_clients = q.compte(QStringLiteral("sections"), true);
    else if (sante)
        s.total_clients = q.compte(QStringLiteral("patients"), true);
    else
        s.total_clients = RequetesStats::premier(
            q.lignes(QStringLiteral("SELECT COUNT(*) as t FROM clients WHERE idm=? AND status=0"), {p.idm}, false));

    // Same pattern as above: classes and hospital rooms follow the branch, categories are shared
    // by the merchant.
    if (ecole)
        s.total_categories = q.compte(QStringLiteral("classes"), true);
    else if (sante)
        s.total_categories = q.compte(QStringLiteral("chambresHopital"), true);
    else
        s.total_categories = RequetesStats::premier(
            q.lignes(QStringLiteral("SELECT COUNT(*) as t FROM categories WHERE idm=? AND status=0"), {p.idm}, false));

    {
        // Each entry meets the product of its own merchant, branch and barcode: a barcode held by
        // several branches must not count the entry once per branch.
        SommesDevises entrees(p.deviseRepli);
        // Both joined tables have an id_suc column, so the branch condition needs the "e." prefix
        // to be unambiguous. The amount is the purchase price times the quantity, in the currency
        // of the product.
        entrees.ajouterLignes(
            q.lignes(QStringLiteral("SELECT p.devise AS devise, SUM(e.pa * e.qte) AS total FROM entre_sorties e"
                                    " JOIN produits p ON p.barcode = e.barcode AND p.idm = e.idm AND p.id_suc = e.id_suc"
                                    " WHERE e.status=0 AND e.date_operation=? AND e.idm=?"),
                     {jour, p.idm}, true, QStringLiteral(" AND e.operation='Entree' GROUP BY p.devise"), QStringLiteral("e.")),
            QStringLiteral("total"));
        s.total_entrees = entrees.listeMontants();
    }

    // The day's takings start from the sales and add three other tables. The sums stay numeric
    // here because the balance below needs them before formatting.
    SommesDevises tresorerie(p.deviseRepli);
    tresorerie.ajouterLignes(q.lignes(QStringLiteral("SELECT devise, ") + exprVente +
                                          QStringLiteral(" as t FROM ventes WHERE idm=? AND status=0 AND date_operation=?"),
                                      {p.idm, jour}, true, QStringLiteral(" GROUP BY devise")),
                             QStringLiteral("t"));
    // The order of the tables also sets the order of the displayed lines, since a currency is
    // placed where it first appears.
    for (const char* table : {"approvisionner_caisse", "solde_caisse", "journaliers"})
        tresorerie.ajouterLignes(q.lignes(QStringLiteral("SELECT devise, SUM(montant) as t FROM ") + QLatin1String(table) +
                                              QStringLiteral(" WHERE idm=? AND status=0 AND date_operation=?"),
                                          {p.idm, jour}, true, QStringLiteral(" GROUP BY devise")),
                                 QStringLiteral("t"));
    s.totaux_tresorerie = tresorerie.listeTresorerie();

    // The same rows serve twice: as display lines and as sums for the balance.
    SommesDevises depenses(p.deviseRepli);
    {
        const Lignes l = q.lignes(QStringLiteral("SELECT devise, SUM(montant) as t FROM depenses WHERE status=0 AND date_operation=? AND idm=?"),
                                  {jour, p.idm}, true, QStringLiteral(" GROUP BY devise"));
        QStringList lignes;
        for (const auto& r : l) {
            // A row without currency is labelled with the currency it is summed under.
            const QVariant d = r.value(QStringLiteral("devise"));
            lignes.append((d.isNull() ? p.deviseRepli : d.toString()) + QStringLiteral(": ") +
                          QString::number(r.value(QStringLiteral("t")).toDouble(), 'f', 2));
        }
        depenses.ajouterLignes(l, QStringLiteral("t"));
        // With no expense the text is a bare "0.00", without the currency that the other empty
        // lists append.
        s.total_depenses = lignes.isEmpty() ? QStringLiteral("0.00") : lignes.join(QLatin1Char('\n'));
    }

    {
        // The balance covers the currencies of both sides. With takings of USD 100 and FC 5000 and
        // expenses of USD 30 and EUR 10, it gives USD 70, FC 5000 and EUR -10.
        SommesDevises solde(p.deviseRepli);
        for (const auto& d : tresorerie.ordre()) solde.ajouter(d, tresorerie.somme(d) - depenses.somme(d));
        // Currencies already present in the takings had their expenses subtracted in the loop
        // above; skipping them avoids a second subtraction.
        for (const auto& d : depenses.ordre())
            if (!tresorerie.contient(d)) solde.ajouter(d, -depenses.somme(d));
        s.solde_tresorerie = solde.listeTresorerie();
    }

    // Profit is selling total less purchase total and discount, leaving out the listed kinds of
    // sale. The names in the list must be lower case because nature is lowered first. A null
    // nature becomes an empty text so the row is kept: NULL NOT IN (...) is not true and would
    // drop it.
    s.total_benefices =
        q.sommes(QStringLiteral("SELECT devise, SUM(COALESCE(tot_pv,0))-SUM(COALESCE(tot_pa,0))-SUM(COALESCE(remise,0)) as t FROM ventes"
                                " WHERE status=0 AND date_operation=? AND LOWER(COALESCE(nature,'')) NOT IN ('paiement frais','consultation',"
                                "'hospitalisation','abonnement','bien','location','acompte hotel','paiement sejour hotel','paiement loyer',"
                                "'garantie locataire') AND idm=?"),
                 {jour, p.idm})
            .listeMontants();

    s.total_tables = RequetesStats::premier(q.lignes(QStringLiteral("SELECT COUNT(*) as t FROM tbl WHERE idm=? AND status=0"), {p.idm}, true));
    s.total_medecins = q.compte(QStringLiteral("medecins"), true);
    // The branch filter applies to schools alone; in other sectors this count covers the whole
    // merchant.
    s.total_frais_autres = q.compte(QStringLiteral("fraisAutres"), ecole);
    // A proforma may span several rows, so distinct invoice numbers are counted: three rows under
    // one number count as 1.
    s.total_proformas = RequetesStats::premier(
        q.lignes(QStringLiteral("SELECT COUNT(DISTINCT facture) as t FROM proforma WHERE idm=? AND date_operation=? AND status=0"), {p.idm, jour}, true));

    if (ecole) {
        s.total_options = q.compte(QStringLiteral("optionsEcole"), true);
        s.total_annees = q.compte(QStringLiteral("anneescolaire"), true);
        const qint64 apprenants = q.compte(QStringLiteral("apprenants"), true).toLongLong();
        // The first seven characters of yyyy-MM-dd are the year and month, so the pattern matches
        // each day of the current month.
        const QString mois = jour.left(7) + QLatin1Char('%');
        // d counts the days with at least one arrival, p the distinct pupil and day pairs, so a
        // pupil recorded twice on one day counts once. The month pattern goes through argsSuffixe
        // because its placeholder comes after the branch's.
        const Lignes l = q.lignes(QStringLiteral("SELECT COUNT(DISTINCT date_presence) as d, COUNT(DISTINCT matricule || '|' || date_presence) as p"
                                                 " FROM presences_ecole WHERE status='0' AND idm=?"),
                                  {p.idm}, true, QStringLiteral(" AND heure_arrivee IS NOT NULL AND heure_arrivee!='' AND date_presence LIKE ?"), {},
                                  {mois});
        const qint64 jours = l.isEmpty() ? 0 : l.first().value(QStringLiteral("d")).toLongLong();
        const qint64 presents = l.isEmpty() ? 0 : l.first().value(QStringLiteral("p")).toLongLong();
        // Expected attendances: 20 days with arrivals and 50 pupils make 1000. Days on which
        // nobody arrived are not in d, so they do not raise the absence rate.
        const double attendus = double(jours) * double(apprenants);
        // With 1000 expected and 900 present the rate is 10%. The bound keeps it at 0 when
        // presences exceed expectations, for instance when pupils with presences are no longer
        // among the live ones. No day or no pupil gives "0%" and avoids dividing by zero.
        s.taux_absence_mois = attendus > 0 ? QString::number(qRound(qBound(0.0, (attendus - presents) / attendus * 100.0, 100.0))) + QLatin1Char('%')
                                           : QStringLiteral("0%");
    }
    return s;
}

// The override selects the branch to show for this call without touching the stored preference.
QCoro::Task<DashboardStats> DashboardStatsService::loadAll(std::optional<QString> idSucOverride)
{
    auto& prefs = PreferencesService::instance();
    auto lire = [&prefs](const char* cle) { return prefs.getString(QLatin1String(cle)).value_or(QString()); };
    ParametresStats p;
    p.idm = lire("idm");
    p.secteur = lire("secteur");
    p.voirRapportVente = lire("voir_rapport_vente");
    p.voirVenteJour = lire("voir_vente_jour");
    // No override means the user's own branch, while an override holding an empty text means all
    // branches, so the two cases must not be merged.
    p.idSuc = idSucOverride ? *idSucOverride : lire("idsuc");
    p.aujourdhui = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString devise = prefs.getString(QStringLiteral("devise")).value_or(QString());
    if (prefs.getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non")) == QLatin1String("oui")) {
        // Online, the stored currency is sent as it is, possibly empty; the FC default below
        // belongs to the local computation.
        p.deviseRepli = devise;
        co_return co_await _loadOnline(p);
    }
    // FC replaces a missing preference only; a stored empty text is kept.
    p.deviseRepli = prefs.getString(QStringLiteral("devise")).value_or(QStringLiteral("FC"));
    // In a worker, on a connection of its own: over a branch of 80,000 products the sums held the
    // window's thread while the first screen was built. The service may be gone when the read
    // completes: nothing of it is read after the wait.
    try {
        // The parameters are copied into the lambda and the executor wraps the worker's own
        // connection. Awaiting inside the try brings a failure of the read itself to the catch
        // below; failures of single statements are already absorbed in RequetesStats.
        co_return co_await lireEnFond([p](SqliteDb& db) {
            return calculerLocal([&db](const QString& sql, const QVariantList& args) { return db.query(sql, args); }, p);
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("Dashboard offline — stat ignorée: ") + QString::fromUtf8(e.what()));
    }
    co_return DashboardStats{};
}

// The parameters are taken by value so that the coroutine keeps its own copy across the wait. Each
// check throws into the single catch at the end, so a bad answer yields default figures rather
// than partly filled ones.
QCoro::Task<DashboardStats> DashboardStatsService::_loadOnline(ParametresStats p)
{
    try {
        const ChampsFormulaire champs{{QStringLiteral("action"), QStringLiteral("get_all_stats")},
                                      {QStringLiteral("idm"), p.idm},
                                      {QStringLiteral("id_suc"), p.idSuc},
                                      {QStringLiteral("secteur"), p.secteur},
                                      {QStringLiteral("voir_rapport_vente"), p.voirRapportVente},
                                      {QStringLiteral("voir_vente_jour"), p.voirVenteJour},
                                      {QStringLiteral("devise"), p.deviseRepli}};
        const ReponseApi rep = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_dashboard_stats.php"), champs, 15s);
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (rep.statutHttp != 200) throw std::runtime_error("HTTP " + std::to_string(rep.statutHttp));
        // Trimming comes first so that leading blanks or line breaks do not make a valid object
        // fail the brace test.
        const QByteArray corps = rep.corps.trimmed();
        // Catches an HTML page or plain text before parsing; the message keeps just the first 100
        // bytes so the journal stays readable.
        if (!corps.startsWith('{')) throw std::runtime_error("Reponse non-JSON: " + QString::fromUtf8(corps.left(100)).toStdString());
        const QJsonDocument doc = QJsonDocument::fromJson(corps);
        if (!doc.isObject()) throw std::runtime_error("Reponse non-JSON: " + QString::fromUtf8(corps.left(100)).toStdString());
        const QJsonObject o = doc.object();
        // An answer can be valid JSON with HTTP 200 and still report a failure, in which case its
        // own message goes to the journal.
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success"))
            throw std::runtime_error(o.value(QStringLiteral("message")).toString().toStdString());
        const QJsonObject data = o.value(QStringLiteral("data")).toObject();
        // One of these keys is enough to write the stock entry details to the journal; the figures
        // themselves are not affected.
        if (data.contains(QStringLiteral("debug_barcodes")) || data.contains(QStringLiteral("debug_entrees_list")) ||
            data.contains(QStringLiteral("debug_produits_list"))) {
            journal(QStringLiteral("=== DEBUG ENTREES STOCK ==="));
            for (const char* cle : {"total_entrees", "debug_barcodes", "debug_entrees_list", "debug_produits_list"}) {
                const QJsonValue v = data.value(QLatin1String(cle));
                // A JSON document holds an array or an object, not a bare value, so non-text
                // values are wrapped in a one-element array: 5 is logged as [5], and an absent key
                // as [null].
                journal(QLatin1String(cle) + QStringLiteral(": ") +
                        (v.isString() ? v.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))));
            }
        }
        // Stays inside the try because fromJson throws on a value that is not text.
        co_return DashboardStats::fromJson(data);
    } catch (const std::exception& e) {
        journal(QStringLiteral("_loadOnline erreur: ") + QString::fromUtf8(e.what()));
    }
    co_return DashboardStats{};
}
}
