/*
 * Works out the figures of the gym home, from the device's tables or from the gym's server script,
 * and sums revenue per currency. chiffresLocaux runs a query per figure, all built on one shared
 * merchant and branch condition. chiffresEnLigne fills the same structure from three server
 * answers, so a caller can show either result alike. The local revenue rows carry the keys
 * categorie, devise and total, which revenusParDevise reads to build its access and coaching sums.
 */
#include "salle_sport/accueil_salle_sport.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include "services/database_service.h"

namespace zolt::salle {

namespace {
// Days are bound as year-month-day text, whose alphabetical order is also date order; the range
// comparisons below depend on it.
const QString formatJour = QStringLiteral("yyyy-MM-dd");

// Wraps each database row in a QVariant, so the local panels have the same list type as those read
// from the server.
QVariantList versListe(const Lignes& l)
{
    QVariantList r;
    for (const auto& ligne : l) r << QVariant(ligne);
    return r;
}

}

ChiffresAccueil chiffresLocaux(DatabaseService& db, const FiltreAccueil& f)
{
    // The merchant comes first, the branch second when there is one, then the dates.
    const auto condition = [&](const QString& prefixe) {
        // One placeholder without a branch, two with one: args below must add the same values in
        // the same order. The prefix is empty for a query on one table and "a." where the member
        // table has an alias.
        return QStringLiteral("%1idm = ?").arg(prefixe) + (f.idSuc.isEmpty() ? QString() : QStringLiteral(" AND %1id_suc = ?").arg(prefixe));
    };
    const auto args = [&](QVariantList suite) {
        QVariantList a{f.idm};
        if (!f.idSuc.isEmpty()) a << f.idSuc;
        return a + suite;
    };
    const QString jour = f.aujourdhui.toString(formatJour), debut = f.debut.toString(formatJour), fin = f.fin.toString(formatJour);
    const auto compter = [&](const QString& sql, const QVariantList& suite) {
        const Lignes l = db.rawQuery(sql, args(suite));
        // The count comes back under the alias t, which each query must keep; a result with no row
        // counts as 0.
        return l.isEmpty() ? 0 : SalleSportApi::entier(l.first().value(QStringLiteral("t")));
    };
    const QString w = condition(QString());
    ChiffresAccueil c;
    c.abonnes = compter(QStringLiteral("SELECT COUNT(*) AS t FROM abonnes_salle WHERE %1 AND status = '0'").arg(w), {});
    c.coaching = compter(QStringLiteral("SELECT COUNT(*) AS t FROM abonnes_salle WHERE %1 AND status = '0' AND coaching = 'oui'").arg(w), {});
    c.presencesJour = compter(QStringLiteral("SELECT COUNT(*) AS t FROM presences_gym WHERE %1 AND status = '0' AND date_presence = ?").arg(w), {jour});
    // Counts due dates from today to six days ahead, the seventh day being excluded: on 20 May, 20
    // to 26 May. Rows are counted, not members, so a member with two subscriptions falling due
    // counts twice.
    c.echeances7j = compter(QStringLiteral("SELECT COUNT(*) AS t FROM abonnements_salle WHERE %1 AND status = '0' AND date_echeance >= ? "
                                           "AND date_echeance < ?").arg(w),
                            {jour, f.aujourdhui.addDays(7).toString(formatJour)});
    c.coachsPresents = compter(QStringLiteral("SELECT COUNT(*) AS t FROM presences_coach WHERE %1 AND status = '0' AND date_presence = ?").arg(w), {jour});

    // A day stored as text sorts within the range of the period's days: the range lets the
    // index find the rows, date() keeps the rule for every stored form of the day.
    const QString periode = QStringLiteral("%1 AND status = '0' AND date_presence >= ? AND date_presence < ? "
                                           "AND date(date_presence) BETWEEN date(?) AND date(?)").arg(w);
    // The exclusive upper bound of the text range. A last day stored with a time, such as "05-31
    // 18:00", sorts after "05-31" but before "06-01", so comparing with the next day keeps it.
    const QString lendemain = f.fin.addDays(1).toString(formatJour);
    // The four values follow the four placeholders of periode: the text range first, then the
    // date() range. Visits are grouped on the first two characters of the hour, so 08:15 and 08:50
    // both count under 08.
    c.heures = versListe(db.rawQuery(QStringLiteral("SELECT substr(heure, 1, 2) AS h, COUNT(*) AS n FROM presences_gym WHERE %1 "
                                                    "GROUP BY h ORDER BY h ASC").arg(periode), args({debut, lendemain, debut, fin})));
    c.assidus = versListe(db.rawQuery(QStringLiteral("SELECT iu_abonne, nom_abonne, COUNT(*) AS visites FROM presences_gym WHERE %1 "
                                                     "GROUP BY iu_abonne, nom_abonne ORDER BY visites DESC LIMIT 10").arg(periode),
                                      args({debut, lendemain, debut, fin})));
    // Visits are matched on merchant and member key, not on branch, so a visit to another branch
    // counts too. On 20 May the limit is 6 May: a member last seen on the 6th is left out, one
    // last seen on the 5th is listed. Members never seen have NULL, which SQLite sorts first, so
    // they lead the 50 rows.
    c.dormants = versListe(db.rawQuery(
        // Each member's last visit is one step down the member's index, not a scan of the visits;
        // computed once per member (the filter and the order would each run it again).
        QStringLiteral("WITH derniers AS MATERIALIZED (SELECT a.iu AS iu_abonne, a.nom AS nom_abonne, a.telephone, "
                       "MAX((SELECT MAX(p.date_presence) FROM presences_gym p WHERE p.idm = a.idm AND p.iu_abonne = a.iu AND p.status = '0')) "
                       "AS derniere_visite FROM abonnes_salle a WHERE %1 AND a.status = '0' GROUP BY a.iu, a.nom, a.telephone) "
                       "SELECT * FROM derniers WHERE derniere_visite IS NULL OR derniere_visite = '' OR date(derniere_visite) < date(?) "
                       "ORDER BY derniere_visite ASC LIMIT 50").arg(condition(QStringLiteral("a."))),
        args({f.aujourdhui.addDays(-14).toString(formatJour)})));
    // Amounts are summed apart for each currency, never across two of them. The aliases categorie
    // and total are the keys revenusParDevise looks up.
    c.revenus = versListe(db.rawQuery(QStringLiteral("SELECT categorie_resto AS categorie, devise, SUM(tot_pv) AS total FROM ventes WHERE %1 "
                                                     "AND status = '0' AND categorie_resto IN ('SALLE_ACCES', 'SALLE_COACHING') AND date_operation >= ? "
                                                     "AND date_operation < ? AND date(date_operation) BETWEEN date(?) AND date(?) "
                                                     "GROUP BY categorie_resto, devise").arg(w),
                                      args({debut, lendemain, debut, fin})));
    return c;
}

// The filter is taken by value because the coroutine still needs it after the caller has moved on.
QCoro::Task<ChiffresAccueil> chiffresEnLigne(FiltreAccueil f)
{
    const QString debut = f.debut.toString(formatJour), fin = f.fin.toString(formatJour);
    // Every argument is named before its co_await: g++ 12 destroys such temporaries twice.
    const ChampsFormulaire champsComptes = champsDe("idm", f.idm, "id_suc", f.idSuc);
    // The 14 days match the limit written into the dormant query of chiffresLocaux; change both
    // together.
    const ChampsFormulaire champsStats = champsDe("idm", f.idm, "id_suc", f.idSuc, "date_debut", debut, "date_fin", fin, "jours_dormant", QStringLiteral("14"));
    const ChampsFormulaire champsRevenus = champsDe("idm", f.idm, "id_suc", f.idSuc, "date_debut", debut, "date_fin", fin);
    const QString aComptes = QStringLiteral("get_dashboard_counts"), aStats = QStringLiteral("get_presences_stats"),
                  aRevenus = QStringLiteral("get_revenus_by_devise");
    const QVariantMap compteurs = co_await SalleSportApi::action(aComptes, champsComptes);
    const QVariantMap stats = co_await SalleSportApi::action(aStats, champsStats);
    const QVariantMap revenus = co_await SalleSportApi::action(aRevenus, champsRevenus);
    ChiffresAccueil c;
    c.abonnes = SalleSportApi::entier(compteurs.value(QStringLiteral("abonnes_actifs")));
    c.coaching = SalleSportApi::entier(compteurs.value(QStringLiteral("abonnes_coaching")));
    c.presencesJour = SalleSportApi::entier(compteurs.value(QStringLiteral("presences_today")));
    c.echeances7j = SalleSportApi::entier(compteurs.value(QStringLiteral("echeances_7j")));
    c.coachsPresents = SalleSportApi::entier(compteurs.value(QStringLiteral("coachs_presents_today")));
    c.heures = SalleSportApi::liste(stats.value(QStringLiteral("par_heure")));
    c.assidus = SalleSportApi::liste(stats.value(QStringLiteral("top_assidus")));
    c.dormants = SalleSportApi::liste(stats.value(QStringLiteral("dormants")));
    c.revenus = SalleSportApi::liste(revenus.value(QStringLiteral("data")));
    co_return c;
}

// Rows USD access 50, FC coaching 1000, USD coaching 20 give two blocks: USD with 50 and 20, then
// FC with 0 and 1000.
QList<RevenuDevise> revenusParDevise(const QVariantList& lignes)
{
    QList<RevenuDevise> blocs;
    for (const QVariant& v : lignes) {
        const QVariantMap l = v.toMap();
        QString devise = l.value(QStringLiteral("devise")).toString();
        // Rows without a currency share one block under a dash instead of being dropped.
        if (devise.isEmpty()) devise = QStringLiteral("—");
        auto it = std::find_if(blocs.begin(), blocs.end(), [&](const RevenuDevise& b) { return b.devise == devise; });
        // The insertion may move the list's storage, so the iterator is taken again from its
        // result before the sums are added.
        if (it == blocs.end()) it = blocs.insert(blocs.end(), RevenuDevise{devise});
        const double total = SalleSportApi::nombre(l.value(QStringLiteral("total")));
        if (l.value(QStringLiteral("categorie")).toString() == QLatin1String("SALLE_COACHING")) it->coaching += total;
        else it->acces += total;
    }
    return blocs;
}
}
