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

// Infinity: every finite number stored in a column compares below it, every text or blob above
// it (the amounts' columns are declared REAL, so the literal is compared as a number). An
// infinite amount is neither, as the application reads it as 0.
constexpr const char* plusGrandNombreSql = "9e999";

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

QString HotelLocalStore::conditionLoyerDu()
{
    // Left out only when its three amounts are stored as finite numbers (a number compares below
    // infinity, a text or blob above it; a missing payment counts 0) and what the cash and the
    // deposit deduction leave due is settled within 0.0001. Any other row is the count's to judge.
    const auto fini = [](const char* c) { return QStringLiteral("(%1 < 9e999 AND %1 > -9e999)").arg(QLatin1String(c)); };
    return QStringLiteral("NOT (%1 AND %2 AND %3 AND montant_du - COALESCE(montant_paye, 0) - COALESCE(deduit_garantie, 0) <= 0.000100001)")
        .arg(fini("COALESCE(montant_du, '')"), fini("COALESCE(montant_paye, 0)"), fini("COALESCE(deduit_garantie, 0)"));
}

void HotelLocalStore::assurerIndexApercu()
{
    if (_indexApercu) return;
    _indexApercu = true;
    // Each sum or list walks the range of its own index, without touching the rows; the rents
    // still owed are an index of their own, small whatever the years of settled months.
    for (const char* sql : {"DROP INDEX IF EXISTS idx_hotel_factures_apercu", "DROP INDEX IF EXISTS idx_hotel_sejours_statut",
                            "CREATE INDEX IF NOT EXISTS idx_hotel_factures_soldes ON hotel_factures (idm, id_suc, status, solde, statut, devise)",
                            "CREATE INDEX IF NOT EXISTS idx_hotel_factures_encaisse ON hotel_factures "
                            "(idm, id_suc, status, montant_paye, statut, devise)",
                            "CREATE INDEX IF NOT EXISTS idx_hotel_sejours_statut_sortie ON hotel_sejours "
                            "(idm, id_suc, status, statut, date_entree, date_sortie_prevue)",
                            "CREATE INDEX IF NOT EXISTS idx_hotel_reservations_statut ON hotel_reservations "
                            "(idm, id_suc, status, statut, date_debut)"})
        _t.execute(QString::fromLatin1(sql));
    _t.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_loyers_dus ON hotel_loyers "
                              "(idm, id_suc, status, periode, id_locataire, montant_du, montant_paye, deduit_garantie, devise) WHERE ")
               + conditionLoyerDu());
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

    // Stored numbers are summed by the database, each sum over the range of its own index: the
    // balances above 0.0001, the payments above 0 (a number sorts below any text, so the upper
    // bound leaves the texts out). A balance or payment kept as text (a comma, a space) sorts
    // above every number and is read one row at a time by the application's own rule.
    QHash<QString, CumulDevise> cumuls;
    const QString devise = QStringLiteral("CASE WHEN devise IS NULL OR devise='' THEN 'FC' ELSE devise END");
    // Grouped by the stored currency (no expression to sort by); an empty one is the FC's.
    const auto grouper = [&](const char* colonne, const char* plancher, const char* compte, const auto& ajouter) {
        for (const QVariantMap& g :
             _t.rawQuery(QStringLiteral("SELECT devise AS d, %1 AS n, TOTAL(%2) AS s, MAX(id) AS m FROM hotel_factures "
                                        "WHERE idm=? AND id_suc=? AND status='0' AND %2>%3 AND %2<%4 AND statut IS NOT 'annulee' GROUP BY devise")
                             .arg(QLatin1String(compte), QLatin1String(colonne), QLatin1String(plancher), QLatin1String(plusGrandNombreSql)),
                         branche)) {
            const QString d = g.value(QStringLiteral("d")).toString();
            ajouter(cumuls[d.isEmpty() ? QStringLiteral("FC") : d], g.value(QStringLiteral("n")).toInt(), g.value(QStringLiteral("s")).toDouble(),
                    g.value(QStringLiteral("m")).toLongLong());
        }
    };
    grouper("solde", "0.0001", "COUNT(*)", [](CumulDevise& c, int n, double somme, qint64 dernier) {
        c.impayesN += n;
        c.impaye += somme;
        c.dernierImpaye = std::max(c.dernierImpaye, dernier);
    });
    grouper("montant_paye", "0", "0", [](CumulDevise& c, int, double somme, qint64 dernier) {
        c.encaisse += somme;
        c.dernierEncaisse = std::max(c.dernierEncaisse, dernier);
    });
    const auto textes = [&](const char* colonne, const auto& ajouter) {
        for (const QVariantMap& f : _t.rawQuery(QStringLiteral("SELECT id, %1 AS d, %2 AS v FROM hotel_factures WHERE idm=? AND id_suc=? "
                                                               "AND status='0' AND %2>%3 AND statut IS NOT 'annulee'")
                                                    .arg(devise, QLatin1String(colonne), QLatin1String(plusGrandNombreSql)),
                                                branche))
            ajouter(cumuls[f.value(QStringLiteral("d")).toString()], reel(f.value(QStringLiteral("v"))), f.value(QStringLiteral("id")).toLongLong());
    };
    textes("solde", [](CumulDevise& c, double solde, qint64 id) {
        if (solde <= 0.0001) return;
        ++c.impayesN;
        c.impaye += solde;
        c.dernierImpaye = std::max(c.dernierImpaye, id);
    });
    textes("montant_paye", [](CumulDevise& c, double paye, qint64 id) {
        if (paye <= 0) return;
        c.encaisse += paye;
        c.dernierEncaisse = std::max(c.dernierEncaisse, id);
    });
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
    // Both reads are ranges of their index: a text sorts below a ten-character one exactly when
    // its first ten characters do. Departures are the running stays whose planned exit starts
    // with today's date. Today's arrivals start with today's date and a no-show reads as an
    // instant before today's midnight: no text sorting from the day after tomorrow on is either,
    // whatever its offset (one that does not read is neither).
    const Lignes sejours = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut='en_cours' "
                                                      "AND date_sortie_prevue >= ? AND date_sortie_prevue < ? ORDER BY date_entree DESC, id"),
                                       {_idm, _idSuc, jourApercuSql(jour), jourApercuSql(jour.addDays(1))});
    const Lignes reservations = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_reservations WHERE idm=? AND id_suc=? AND status='0' "
                                                           "AND statut='reservee' AND date_debut < ? ORDER BY date_debut DESC, id"),
                                            {_idm, _idSuc, jourApercuSql(jour.addDays(2))});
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
