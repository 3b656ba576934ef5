// The overview's reads on the device's database: counts and sums are made by statements over
// ranges of covering indexes, rows read one by one go into plain values, and the lists the pure
// functions still filter are narrowed first to the rows that can pass them, so that a branch of
// years of stays and invoices stays quick.
#include "hotel/hotel_local_store.h"
#include "hotel/hotel_tarification.h"
#include "services/colonne_sqlite.h"
#include "services/nombres.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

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

// A column read as `reel` reads the gateway's value: a stored number as it is (0 when not
// finite), anything else through the text rule.
double reelSql(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, c);
        return std::isfinite(d) ? d : 0;
    }
    case SQLITE_NULL: return 0;
    default: return reel(valeurColonne(st, c));
    }
}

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
    // deposit deduction leave due is settled at the cent. Any other row is the count's to judge.
    const auto fini = [](const char* c) { return QStringLiteral("(%1 < 9e999 AND %1 > -9e999)").arg(QLatin1String(c)); };
    return QStringLiteral("NOT (%1 AND %2 AND %3 AND montant_du - COALESCE(montant_paye, 0) - COALESCE(deduit_garantie, 0) < %4)")
        .arg(fini("COALESCE(montant_du, '')"), fini("COALESCE(montant_paye, 0)"), fini("COALESCE(deduit_garantie, 0)"))
        .arg(nombres::seuilNonNul());
}

Lignes HotelLocalStore::loyersEnRetard(const QString& moisCourant)
{
    // Settled months are not in the index read (the condition is the index's own); each row
    // left is judged by the count's own rule (a period of the current month or before, more than
    // nothing due at the cent once the cash and the deposit deduction are counted) into plain values, and only
    // the late months become rows.
    struct MoisEnRetard {
        QString periode;
        double du, paye;
        QString devise;
    };
    QHash<qint64, QList<MoisEnRetard>> parLocataire;
    _t.db().parcourir(QStringLiteral("SELECT id_locataire, periode, montant_du, montant_paye, deduit_garantie, devise FROM hotel_loyers "
                                     "WHERE idm=? AND id_suc=? AND status='0' AND periode <= ? AND %1 ORDER BY periode DESC, id DESC")
                          .arg(conditionLoyerDu()),
                      {_idm, _idSuc, moisCourant}, [&](sqlite3_stmt* st) {
                          const QString periode = sqlite3_column_type(st, 1) == SQLITE_TEXT ? texteOuVideDeColonne(st, 1)
                                                                                            : valeurColonne(st, 1).toString();
                          if (periode.isEmpty() || periode > moisCourant) return;
                          const double du = reelSql(st, 2), paye = reelSql(st, 3), deduit = reelSql(st, 4);
                          const QString devise = texteOu(valeurColonne(st, 5), QStringLiteral("FC"));
                          if (!nombres::depasse(du - paye - deduit, 0, devise)) return;
                          const qint64 locataire = sqlite3_column_type(st, 0) == SQLITE_INTEGER ? sqlite3_column_int64(st, 0)
                                                                                                : valeurColonne(st, 0).toLongLong();
                          parLocataire[locataire].append({periode, du, paye + deduit, devise});
                      });
    Lignes retards;
    if (parLocataire.isEmpty()) return retards;
    // The keys in their map order.
    static const QVariantMap modele{{QStringLiteral("devise"), {}},
                                    {QStringLiteral("du"), {}},
                                    {QStringLiteral("locataire"), {}},
                                    {QStringLiteral("paye"), {}},
                                    {QStringLiteral("periode"), {}}};
    Q_ASSERT(modele.firstKey() == QLatin1String("devise") && modele.lastKey() == QLatin1String("periode"));
    _t.db().parcourir(QStringLiteral("SELECT id, nom FROM hotel_locataires WHERE idm=? AND id_suc=? AND status='0' ORDER BY nom COLLATE NOCASE"),
                      {_idm, _idSuc}, [&](sqlite3_stmt* st) {
                          const auto mois = parLocataire.constFind(sqlite3_column_int64(st, 0));
                          if (mois == parLocataire.cend()) return;
                          const QVariant nom = valeurColonne(st, 1).toString();
                          // Each row is a copy of one made once, its values set in the order of its
                          // keys: no key is looked for again.
                          for (const MoisEnRetard& m : *mois) {
                              QVariantMap r = modele;
                              auto it = r.begin();
                              (it++).value() = m.devise;
                              (it++).value() = m.du;
                              (it++).value() = nom;
                              (it++).value() = m.paye;
                              it.value() = m.periode;
                              retards << std::move(r);
                          }
                      });
    return retards;
}

StatistiquesHotel HotelLocalStore::statistiques(const Lignes& loyersRetard)
{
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

    // Each currency stored in the branch's invoices is found by one step of its index; within
    // it, each sum walks the range of its own index (by currency, then amount) without touching
    // the rows and without sorting: the balances not nothing at the cent, the payments above 0 (a number
    // sorts below any text, so the upper bound leaves the texts out). A balance or payment kept
    // as text (a comma, a space) sorts above every number and is read one row at a time by the
    // application's own rule. A cancelled invoice is left out whether its status is stored as
    // text or as bytes. The sums go in the order the newest-first list meets their currencies
    // (the newest invoice of each sum).
    QHash<QString, CumulDevise> cumuls;
    const QString valide = QStringLiteral("statut IS NOT 'annulee' AND statut IS NOT x'616e6e756c6565'");
    const QString dansDevise = QStringLiteral("FROM hotel_factures WHERE idm=? AND id_suc=? AND status='0' AND devise=? AND ") + valide;
    const QString premiereDevise = QStringLiteral("SELECT MIN(devise) AS d FROM hotel_factures WHERE idm=? AND id_suc=? AND status='0'");
    QVariant devise = _t.rawQuery(premiereDevise, branche).value(0).value(QStringLiteral("d"));
    while (!devise.isNull()) {
        const QVariantList args{_idm, _idSuc, devise};
        CumulDevise& c = cumuls[texteOu(devise, QStringLiteral("FC"))];
        const QVariantMap du = _t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n, TOTAL(solde) AS s, MAX(id) AS m %1 AND solde>=%2 AND solde<9e999")
                                               .arg(dansDevise)
                                               .arg(nombres::seuilNonNul(texteOu(devise, QString()))),
                                           args)
                                   .value(0);
        if (const int n = du.value(QStringLiteral("n")).toInt(); n > 0) {
            c.impayesN += n;
            c.impaye += du.value(QStringLiteral("s")).toDouble();
            c.dernierImpaye = std::max(c.dernierImpaye, du.value(QStringLiteral("m")).toLongLong());
        }
        const QVariantMap paye = _t.rawQuery(QStringLiteral("SELECT TOTAL(montant_paye) AS s, MAX(id) AS m %1 AND montant_paye>0 AND montant_paye<9e999")
                                                 .arg(dansDevise),
                                             args)
                                     .value(0);
        if (!paye.value(QStringLiteral("m")).isNull()) {
            c.encaisse += paye.value(QStringLiteral("s")).toDouble();
            c.dernierEncaisse = std::max(c.dernierEncaisse, paye.value(QStringLiteral("m")).toLongLong());
        }
        _t.db().parcourir(QStringLiteral("SELECT id, solde %1 AND solde>9e999").arg(dansDevise), args, [&](sqlite3_stmt* st) {
            const double solde = reelSql(st, 1);
            if (!nombres::depasse(solde, 0, texteOu(devise, QString()))) return;
            ++c.impayesN;
            c.impaye += solde;
            c.dernierImpaye = std::max(c.dernierImpaye, qint64(sqlite3_column_int64(st, 0)));
        });
        _t.db().parcourir(QStringLiteral("SELECT id, montant_paye %1 AND montant_paye>9e999").arg(dansDevise), args, [&](sqlite3_stmt* st) {
            const double montant = reelSql(st, 1);
            if (montant <= 0) return;
            c.encaisse += montant;
            c.dernierEncaisse = std::max(c.dernierEncaisse, qint64(sqlite3_column_int64(st, 0)));
        });
        devise = _t.rawQuery(premiereDevise + QStringLiteral(" AND devise>?"), args).value(0).value(QStringLiteral("d"));
    }
    for (const CumulDevise& c : std::as_const(cumuls)) s.impayesN += c.impayesN;
    poserParDernier(cumuls, s.impayes, true);
    poserParDernier(cumuls, s.encaisse, false);
    completerStatistiques(s, loyersRetard);
    return s;
}

AlertesHotel HotelLocalStore::alertes(const Lignes& loyersRetard, const QDateTime& maintenant)
{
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
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut=? "
                                      "AND NOT %1 AND NOT %2 ORDER BY date_entree DESC, id")
                           .arg(avantJourSql(QStringLiteral("date_entree")), apresJourSql(QStringLiteral("date_entree"))),
                       {_idm, _idSuc, statut, jourApercuSql(du.addDays(-1)), jourApercuSql(au.addDays(1))});
}
}
