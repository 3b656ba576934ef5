// The overview's reads on the device's database: counts and sums are made by grouped statements
// over covering indexes, and the lists the pure functions still filter are narrowed first to the
// rows that can pass them, so that a branch of years of stays and invoices stays quick.
#include "hotel/hotel_local_store.h"
#include "hotel/hotel_tarification.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <algorithm>

namespace zolt::hotel {

namespace {

QString jourApercuSql(const QDate& j) { return j.toString(QStringLiteral("yyyy-MM-dd")); }

// Whether the column holds an instant in one of the forms the application writes ("yyyy-MM-dd",
// with "THH:mm:ss", with ".zzz") that surely reads: a year after 0, a month of 12, a day of its
// month, an hour before 24. Only such a text may be left out by comparing its first ten
// characters with a day; any other text is kept for the exact rule. Comparisons of characters
// first, cheap enough for every row of a long history; the calendar only past the 28th (the
// modifier makes the database roll an impossible day over, so that it differs).
QString instantLisibleSql(const QString& c)
{
    const QString jour = QStringLiteral("[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]");
    const QString heure = QStringLiteral("T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    return QStringLiteral("COALESCE((%1 GLOB '%2' OR %1 GLOB '%2%3' OR %1 GLOB '%2%3.[0-9][0-9][0-9]') "
                          "AND substr(%1,1,4)>'0000' AND substr(%1,6,2) BETWEEN '01' AND '12' AND substr(%1,9,2)>='01' "
                          "AND (substr(%1,9,2)<='28' OR date(substr(%1,1,10),'+0 days')=substr(%1,1,10)) "
                          "AND (length(%1)=10 OR substr(%1,12,2)<'24'), 0)")
        .arg(c, jour, heure);
}

// Rows whose instant reads as a day before the first one (`avant`) or after the last (`apres`).
QString avantJourSql(const QString& c) { return QStringLiteral("(%1 AND substr(%2,1,10) < ?)").arg(instantLisibleSql(c), c); }
QString apresJourSql(const QString& c) { return QStringLiteral("(%1 AND substr(%2,1,10) > ?)").arg(instantLisibleSql(c), c); }

// What one currency of the invoices adds to the figures, with the newest invoice of each sum:
// the sums are laid in the order the newest-first list would have met their currencies.
struct CumulDevise {
    int impayesN = 0;
    double impaye = 0, encaisse = 0;
    qint64 dernierImpaye = -1, dernierEncaisse = -1;
};

void poserParDernier(const QHash<QString, CumulDevise>& cumuls, MontantsParDevise& cible, bool impayes)
{
    QList<QPair<qint64, QString>> ordre;
    for (auto it = cumuls.cbegin(); it != cumuls.cend(); ++it) {
        const qint64 dernier = impayes ? it->dernierImpaye : it->dernierEncaisse;
        if (dernier >= 0) ordre.append({dernier, it.key()});
    }
    std::sort(ordre.begin(), ordre.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& e : std::as_const(ordre)) {
        const CumulDevise c = cumuls.value(e.second);
        cible.ajouter(e.second, impayes ? c.impaye : c.encaisse);
    }
}
}

void HotelLocalStore::assurerIndexApercu()
{
    for (const char* sql : {"CREATE INDEX IF NOT EXISTS idx_hotel_factures_apercu ON hotel_factures "
                            "(idm, id_suc, status, statut, devise, solde, montant_paye)",
                            "CREATE INDEX IF NOT EXISTS idx_hotel_sejours_statut ON hotel_sejours (idm, id_suc, status, statut, date_entree)",
                            "CREATE INDEX IF NOT EXISTS idx_hotel_reservations_statut ON hotel_reservations "
                            "(idm, id_suc, status, statut, date_debut)"})
        _t.execute(QString::fromLatin1(sql));
}

StatistiquesHotel HotelLocalStore::statistiques(const Lignes& loyersRetard)
{
    assurerIndexApercu();
    const QVariantList branche{_idm, _idSuc};
    StatistiquesHotel s;
    const QVariantMap ch = _t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n, TOTAL(statut='occupee') AS o, TOTAL(statut='libre') AS l "
                                                      "FROM hotel_chambres WHERE idm=? AND id_suc=? AND status='0'"),
                                       branche)
                               .value(0);
    s.chambresTotal = ch.value(QStringLiteral("n")).toInt();
    s.chambresOccupees = int(ch.value(QStringLiteral("o")).toDouble());
    s.chambresLibres = int(ch.value(QStringLiteral("l")).toDouble());
    const auto compter = [&](const char* table, const char* statut) {
        return _t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE idm=? AND id_suc=? AND status='0' AND statut=?").arg(QLatin1String(table)),
                           {_idm, _idSuc, QString::fromLatin1(statut)})
            .value(0)
            .value(QStringLiteral("n"))
            .toInt();
    };
    s.sejoursEnCours = compter("hotel_sejours", "en_cours");
    s.reservations = compter("hotel_reservations", "reservee");

    // Stored numbers are summed by the database; a balance or payment kept as text (a comma, a
    // space) is read one row at a time by the application's own rule.
    QHash<QString, CumulDevise> cumuls;
    const QString factures = QStringLiteral("FROM hotel_factures WHERE idm=? AND id_suc=? AND status='0' AND COALESCE(statut,'')<>'annulee'");
    const QString devise = QStringLiteral("CASE WHEN devise IS NULL OR devise='' THEN 'FC' ELSE devise END");
    for (const QVariantMap& g : _t.rawQuery(
             QStringLiteral("SELECT d, TOTAL(i) AS n, TOTAL(CASE WHEN i THEN solde END) AS si, MAX(CASE WHEN i THEN id END) AS mi, "
                            "TOTAL(CASE WHEN e THEN montant_paye END) AS se, MAX(CASE WHEN e THEN id END) AS me FROM ("
                            "SELECT id, solde, montant_paye, %1 AS d, "
                            "(typeof(solde) IN ('integer','real') AND solde>0.0001) AS i, "
                            "(typeof(montant_paye) IN ('integer','real') AND montant_paye>0) AS e %2) GROUP BY d")
                 .arg(devise, factures),
             branche)) {
        CumulDevise& c = cumuls[g.value(QStringLiteral("d")).toString()];
        c.impayesN += int(g.value(QStringLiteral("n")).toDouble());
        c.impaye += g.value(QStringLiteral("si")).toDouble();
        c.encaisse += g.value(QStringLiteral("se")).toDouble();
        if (!g.value(QStringLiteral("mi")).isNull()) c.dernierImpaye = g.value(QStringLiteral("mi")).toLongLong();
        if (!g.value(QStringLiteral("me")).isNull()) c.dernierEncaisse = g.value(QStringLiteral("me")).toLongLong();
    }
    for (const QVariantMap& f : _t.rawQuery(QStringLiteral("SELECT id, %1 AS d, solde, montant_paye, typeof(solde) AS ts, typeof(montant_paye) AS tp %2 "
                                                           "AND (typeof(solde) NOT IN ('integer','real','null') "
                                                           "OR typeof(montant_paye) NOT IN ('integer','real','null'))")
                                                .arg(devise, factures),
                                            branche)) {
        CumulDevise& c = cumuls[f.value(QStringLiteral("d")).toString()];
        const qint64 id = f.value(QStringLiteral("id")).toLongLong();
        const auto texte = [&](const char* type) {
            const QString t = f.value(QString::fromLatin1(type)).toString();
            return t != QLatin1String("integer") && t != QLatin1String("real") && t != QLatin1String("null");
        };
        const double solde = reel(f.value(QStringLiteral("solde"))), paye = reel(f.value(QStringLiteral("montant_paye")));
        if (texte("ts") && solde > 0.0001) {
            ++c.impayesN;
            c.impaye += solde;
            c.dernierImpaye = std::max(c.dernierImpaye, id);
        }
        if (texte("tp") && paye > 0) {
            c.encaisse += paye;
            c.dernierEncaisse = std::max(c.dernierEncaisse, id);
        }
    }
    for (const CumulDevise& c : std::as_const(cumuls)) s.impayesN += c.impayesN;
    poserParDernier(cumuls, s.impayes, true);
    poserParDernier(cumuls, s.encaisse, false);
    completerStatistiques(s, loyersRetard);
    return s;
}

AlertesHotel HotelLocalStore::alertes(const Lignes& loyersRetard, const QDateTime& maintenant)
{
    assurerIndexApercu();
    const QDate jour = maintenant.date();
    // Departures are the running stays planned to leave today; the pending reservations that
    // start after tomorrow are neither today's arrivals nor no-shows, whatever their offset.
    const Lignes sejours = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut='en_cours' "
                                                      "AND NOT %1 AND NOT %2 ORDER BY date_entree DESC, id")
                                           .arg(avantJourSql(QStringLiteral("date_sortie_prevue")), apresJourSql(QStringLiteral("date_sortie_prevue"))),
                                       {_idm, _idSuc, jourApercuSql(jour), jourApercuSql(jour)});
    const Lignes reservations = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_reservations WHERE idm=? AND id_suc=? AND status='0' "
                                                           "AND statut='reservee' AND NOT %1 ORDER BY date_debut DESC, id")
                                                .arg(apresJourSql(QStringLiteral("date_debut"))),
                                            {_idm, _idSuc, jourApercuSql(jour.addDays(1))});
    return alertesDe(sejours, reservations, loyersRetard, maintenant);
}

PlanningHotel HotelLocalStore::planning(const QDate& debut)
{
    assurerIndexApercu();
    // Only the columns the grid reads, and only the periods that can touch its 14 days (a day's
    // margin either side).
    const QString avant = jourApercuSql(debut.addDays(-1)), apres = jourApercuSql(debut.addDays(14));
    const Lignes chambres = _t.rawQuery(QStringLiteral("SELECT numero, statut FROM hotel_chambres WHERE idm=? AND id_suc=? AND status='0' "
                                                       "ORDER BY numero COLLATE NOCASE"),
                                        {_idm, _idSuc});
    const auto periodes = [&](const char* table, const char* statut, const QString& colDebut, const QString& colFin) {
        return _t.rawQuery(QStringLiteral("SELECT chambre_numero, %1, %2 FROM %3 WHERE idm=? AND id_suc=? AND status='0' AND statut=? "
                                          "AND NOT %4 AND NOT %5")
                               .arg(colDebut, colFin, QLatin1String(table), avantJourSql(colFin), apresJourSql(colDebut)),
                           {_idm, _idSuc, QString::fromLatin1(statut), avant, apres});
    };
    const Lignes sejours = periodes("hotel_sejours", "en_cours", QStringLiteral("date_entree"), QStringLiteral("date_sortie_prevue"));
    const Lignes reservations = periodes("hotel_reservations", "reservee", QStringLiteral("date_debut"), QStringLiteral("date_fin"));
    return planningDe(chambres, sejours, reservations, debut);
}

Lignes HotelLocalStore::sejoursEntres(const QString& statut, const QDate& du, const QDate& au)
{
    assurerIndexApercu();
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut=? "
                                      "AND NOT %1 AND NOT %2 ORDER BY date_entree DESC, id")
                           .arg(avantJourSql(QStringLiteral("date_entree")), apresJourSql(QStringLiteral("date_entree"))),
                       {_idm, _idSuc, statut, jourApercuSql(du.addDays(-1)), jourApercuSql(au.addDays(1))});
}
}
