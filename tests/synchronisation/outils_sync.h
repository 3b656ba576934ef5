#pragma once
// Helpers of the synchronisation tests: a signed-in merchant, pending rows, a pass run to its
// end, and what the demo server stored.
#include "demarrage/reinitialisation.h"
#include "fixture.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/schema/totaux_liste.h"
#include <QJsonObject>
#include <QStringList>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zolt::test {

class SyncTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
    }
    AutoSyncService& sync() { return AutoSyncService::instance(); }

    qint64 vente(double qte = 1, double pv = 100, const QString& barcode = "123", const QString& iu = {})
    {
        return bdd().insert("ventes", {{"produit", "Pain"}, {"barcode", barcode}, {"qte", qte}, {"pv", pv}, {"tot_pv", qte * pv},
                                       {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "no"},
                                       {"iu", iu.isEmpty() ? newIu("V") : iu}, {"date_operation", "2026-12-01"}});
    }
    QString etat(const QString& table, qint64 id)
    {
        return bdd().rawQuery(QStringLiteral("SELECT etat FROM %1 WHERE id = ?").arg(table), {id}).value(0).value("etat").toString();
    }
    int enAttente(const QString& table)
    {
        return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE etat = 'no'").arg(table)).value(0).value("n").toInt();
    }
    // One pass that ignores the back-off and the mode, run to its end.
    void passe() { attendre(sync().syncNow(true, true)); }
    int stockees(const QString& table) { return demo::nombreEnregistrements(serveur(), table, "M1"); }
    // The totals the database keeps that differ from their rows, one per gap; empty when all hold.
    QString ecartsDesTotaux()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db()))
            r << QStringLiteral("%1 [%2] : %3 tenu, %4 compté").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral(" | "));
    }
};

// Products BC0000 on of branch S1 (`n` of them), each with `entrees` entries of `qte` in its
// journal and the stock they make.
inline void produitsAvecJournal(SqliteDb& db, int n, int entrees, double qte)
{
    db.exec(QStringLiteral("BEGIN"));
    db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < ?1 - 1) "
                              "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status, etat) "
                              "SELECT 'Article ' || i, printf('BC%04d', i), ?2, 1, 2, 'Produit', 'M1', 'S1', '0', 'ok' FROM k"),
               {n, entrees * qte});
    db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < ?1 - 1) "
                              "INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                              "SELECT 'Article ' || (i % ?2), printf('BC%04d', i % ?2), ?3, 'Entree', '0', 'M1', 'S1', 'E' || i, 'E' || i, "
                              "'2026-01-02', 'ok' FROM k"),
               {n * entrees, n, qte});
    db.exec(QStringLiteral("COMMIT"));
}

// `n` sale lines of another device of branch S1, sold on `jour` at 2 USD: each its own key
// (VR000000 on), of 500 products (BC0000 to BC0499), four to an invoice, a line in ten on one of
// seven tables (whose takings the database keeps per table).
inline QList<QJsonObject> ventesDUnAutreAppareil(int n, const QString& jour)
{
    QList<QJsonObject> l;
    l.reserve(n);
    for (int i = 0; i < n; ++i) {
        QJsonObject o{{"iu", QStringLiteral("VR%1").arg(i, 6, 10, QLatin1Char('0'))},
                      {"produit", QStringLiteral("Article %1").arg(i % 500)},
                      {"barcode", QStringLiteral("BC%1").arg(i % 500, 4, 10, QLatin1Char('0'))},
                      {"qte", 1},
                      {"pv", 2},
                      {"pa", 1},
                      {"tot_pv", 2},
                      {"devise", "USD"},
                      {"status", "0"},
                      {"nature", "Produit"},
                      {"operation", "Sortie"},
                      {"facture", QStringLiteral("F%1").arg(i / 4)},
                      {"idm", "M1"},
                      {"id_suc", "S1"},
                      {"date_operation", jour}};
        if (i % 10 == 0) o.insert(QStringLiteral("tableid"), QStringLiteral("T%1").arg(i % 7));
        l << o;
    }
    return l;
}
}
