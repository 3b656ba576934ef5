#pragma once
// Helpers of the synchronisation tests: a signed-in merchant, pending rows, a pass run to its
// end, and what the demo server stored.
#include "demarrage/reinitialisation.h"
#include "fixture.h"
#include "lignes_recues.h"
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
}
