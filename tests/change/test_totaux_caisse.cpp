// The totals the database keeps beside the exchange ledger and the two operation tables: after
// any mix of inserts, replacements, status changes, edits and deletions, every cashier's balances
// and the home's synthesis read from them equal the sums computed over the rows themselves.
#include "change/journal_caisse.h"
#include "change/solde_caisse_change.h"
#include "mobile_money/dashboard_mobile_money.h"
#include "outils_change.h"
#include "services/schema/version_v55.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives random writes, from a fixed seed, into the ledger and the two operation tables, then
// compares what the balances and synthesis calls return with sums taken over the rows by plain
// SQL. Both sides are reduced to sorted text of the form key=amount, so that order and zero
// amounts play no part in the comparison. The helpers write with direct SQL and leave the totals
// alone. The first test mixes all the kinds of write, and the second empties the totals tables and
// lets the migration step fill them again.
class TotauxCaisse : public ChangeTest {
protected:
    // The fixed seed gives the same sequence on every run, so a failure can be replayed.
    // GoogleTest builds a new fixture for each test, so each one starts from the seed. Adding or
    // moving a draw changes all those after it.
    QRandomGenerator hasard{20261218};

    // The list must not be empty. A value listed twice weighs double: {"0", "0", "1"} gives a live
    // row two times in three.
    template <typename T> T un(const QList<T>& l) { return l.at(int(hasard.bounded(int(l.size())))); }
    // About one value in eight is an invalid QVariant, so that rows with no site, name, currency
    // or day are covered too.
    QVariant peutEtreNul(const QString& v) { return hasard.bounded(8) == 0 ? QVariant() : QVariant(v); }
    // This is the largest id and not a count of rows: after deletions, an id drawn between 1 and
    // it may match no row, and that write then does nothing. An empty table gives 0.
    qint64 dernier(const QString& table) { return bdd().db().scalaire("SELECT IFNULL(MAX(id), 0) FROM " + table).toLongLong(); }

    // What the balances screen shows, computed over the ledger's rows.
    static QStringList soldesDirects(const QString& caissier)
    {
        // A direction other than the two named adds nothing, and SUM skips a NULL amount. Entries
        // of 10 and 2.5, an exit of 4 and an 'autre' of 7 give 8.5.
        QString sql = "SELECT id_suc, caissier_iu, caissier_nom, devise, COALESCE(SUM(CASE WHEN sens = 'entree' THEN montant ELSE 0 END), 0) - "
                      "COALESCE(SUM(CASE WHEN sens = 'sortie' THEN montant ELSE 0 END), 0) AS solde FROM caisse_change WHERE status = '0' AND idm = ?";
        QVariantList args{"M1"};
        // The comma keeps both actions under the one condition: the placeholder and its argument
        // must be added together, or the bound values no longer match the query.
        if (!caissier.isEmpty()) sql += " AND caissier_iu = ?", args << caissier;
        return lisibles(bdd().rawQuery(sql + " GROUP BY id_suc, caissier_iu, caissier_nom, devise ORDER BY id_suc, caissier_nom, devise", args));
    }
    static QStringList lisibles(const Lignes& lignes)
    {
        QStringList r;
        for (const auto& l : lignes) {
            const double solde = l.value("solde").toDouble();
            // A group with 5 in and 5 out still comes out of a sum over the rows. Dropping zeros
            // on both sides makes it equal to a total that is not listed at all, and the tolerance
            // absorbs rounding.
            if (qAbs(solde) > 0.0001)
                r << l.value("id_suc").toString() + "/" + l.value("caissier_iu").toString() + "/" + l.value("caissier_nom").toString() + "/" +
                             l.value("devise").toString() + "=" + QString::number(solde, 'f', 4);
        }
        // The ORDER BY above leaves out caissier_iu, and names are drawn apart from accounts, so
        // two accounts with one name could come in either order without this sort.
        r.sort();
        return r;
    }
    // The synthesis as the rows give it: the day of the stored text, live rows only.
    static QString sommesDirectes(const QString& sql, QVariantList args)
    {
        // The query must name its columns devise and total, since they are read here by name.
        QStringList r;
        for (const auto& l : bdd().rawQuery(sql, args))
            if (qAbs(l.value("total").toDouble()) > 0.0001) r << l.value("devise").toString() + "=" + QString::number(l.value("total").toDouble(), 'f', 4);
        r.sort();
        return r.join(",");
    }
    static QString lisible(const SommesParDevise& s)
    {
        QStringList r;
        // An empty currency key is written FC, as the SQL side does with IFNULL(NULLIF(devise,
        // ''), 'FC'); otherwise the same sum would carry two names.
        for (const auto& d : s.devises())
            if (qAbs(s.valeur(d)) > 0.0001) r << (d.isEmpty() ? QString("FC") : d) + "=" + QString::number(s.valeur(d), 'f', 4);
        r.sort();
        return r.join(",");
    }
    void comparerSyntheses(const QString& suc)
    {
        // An empty site means the whole home. The filter stands after the idm condition in both
        // queries, so args must hold "M1" first and the site second.
        const QString filtre = suc.isEmpty() ? QString() : QString(" AND id_suc = ?");
        QVariantList args{"M1"};
        if (!suc.isEmpty()) args << suc;
        const SynthesesAccueil s = DashboardMobileMoney::synthesesLocales("M1", suc, "2026-12-01", "2026-12-05");
        const auto mm = [&](const QString& op) {
            // date() keeps only the day, so "2026-12-05 23:59:00" is inside the range, while a
            // text that is no date gives NULL and fails BETWEEN. GROUP BY 1 groups on the
            // normalised currency, which puts NULL and FC rows in one sum.
            return sommesDirectes("SELECT IFNULL(NULLIF(devise, ''), 'FC') AS devise, SUM(montant) AS total FROM operations_mobile_money WHERE status = '0' AND idm = ?" +
                                          filtre + " AND operation = '" + op + "' AND date(date_operation) BETWEEN '2026-12-01' AND '2026-12-05' GROUP BY 1",
                                  args);
        };
        // The amount and its currency column go in pairs: what is received is counted in
        // provenance, what is handed back in restituer.
        const auto ch = [&](const QString& montant, const QString& devise) {
            return sommesDirectes("SELECT IFNULL(NULLIF(" + devise + ", ''), 'FC') AS devise, SUM(" + montant + ") AS total FROM operations_changes WHERE status = '0' AND idm = ?" +
                                          filtre + " AND date(date_operation) BETWEEN '2026-12-01' AND '2026-12-05' GROUP BY 1",
                                  args);
        };
        EXPECT_EQ(lisible(s.mmDepot), mm("DEPOT")) << suc.toStdString();
        EXPECT_EQ(lisible(s.mmRetrait), mm("RETRAIT")) << suc.toStdString();
        EXPECT_EQ(lisible(s.chRecu), ch("montant_recu", "provenance")) << suc.toStdString();
        EXPECT_EQ(lisible(s.chRestitue), ch("montant_remis", "restituer")) << suc.toStdString();
    }

    void mouvementAuHasard()
    {
        // Amounts are quarters from 0 to 249.75, which a double holds exactly, so the sums gather
        // no rounding error. About one in six is NULL, and 'autre' is a direction that must move
        // no balance.
        bdd().db().execute("INSERT INTO caisse_change (iu, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant, status, date_operation) "
                           "VALUES (?, 'M1', ?, ?, ?, ?, ?, ?, ?, '2026-12-01')",
                           {QString("H%1").arg(hasard.generate()), peutEtreNul(un<QString>({"S1", "S2"})), un<QString>({"kasa@change.cd", "lea@change.cd"}),
                            peutEtreNul(un<QString>({"Kasa", "Lea"})), peutEtreNul(un<QString>({"USD", "FC"})), un<QString>({"entree", "sortie", "autre"}),
                            hasard.bounded(6) == 0 ? QVariant() : QVariant(double(hasard.bounded(1000)) / 4), un<QString>({"0", "0", "1"})});
    }
    void operationAuHasard()
    {
        // The days sit on both edges of the range compared, 1 and 5 December, and just outside it,
        // with a late hour, a NULL and a text that is no date. 'FRAIS DE RETRAIT' is an operation
        // that neither the deposit nor the withdrawal sum may take in.
        bdd().db().execute("INSERT INTO operations_mobile_money (idm, id_suc, operation, devise, montant, status, date_operation, iu) VALUES ('M1', ?, ?, ?, ?, ?, ?, ?)",
                           {peutEtreNul(un<QString>({"S1", "S2"})), un<QString>({"DEPOT", "RETRAIT", "FRAIS DE RETRAIT"}), peutEtreNul(un<QString>({"USD", "FC"})),
                            double(hasard.bounded(500)), un<QString>({"0", "0", "1"}),
                            peutEtreNul(un<QString>({"2026-12-01", "2026-12-05", "2026-12-05 23:59:00", "2026-12-06", "2026-11-30", "pas une date"})),
                            QString("O%1").arg(hasard.generate())});
        // One row goes into each operation table per call, which lets the test draw ids for both
        // from the largest id of the first.
        bdd().db().execute("INSERT INTO operations_changes (idm, id_suc, provenance, restituer, devise_profit, montant_recu, montant_remis, profit, status, "
                           "date_operation) VALUES ('M1', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {peutEtreNul(un<QString>({"S1", "S2"})), peutEtreNul(un<QString>({"USD", "FC"})), un<QString>({"USD", "FC", "EURO"}),
                            un<QString>({"USD", "FC"}), double(hasard.bounded(100)), double(hasard.bounded(280000)), double(hasard.bounded(50)) / 2,
                            un<QString>({"0", "0", "1"}), un<QString>({"2026-12-02 10:00:00", "2026-12-04", "2026-12-09 08:00:00", "??"})});
    }
};

TEST_F(TotauxCaisse, EveryKindOfWriteKeepsTheBalancesAndTheSynthesisEqualToTheRows)
{
    for (int i = 0; i < 600; ++i) {
        // Of ten draws, four insert, one each goes to status, edit, replacement and mark, and two
        // delete. Inserts outnumber deletions, so the tables grow over the run.
        const int quoi = int(hasard.bounded(10));
        const qint64 n = dernier("caisse_change"), m = dernier("operations_mobile_money");
        // With an empty ledger there is no id to draw, so the step inserts. m needs no check of
        // its own: both inserts happen together, and mobile money rows are never deleted here.
        if (quoi < 4 || n == 0) {
            mouvementAuHasard();
            operationAuHasard();
        } else if (quoi == 4) {   // a deletion by status, and a restoration
            // The new status is drawn without looking at the old one, so a live row may be set
            // live again, which must not count it twice.
            bdd().db().execute("UPDATE caisse_change SET status = ?, etat = 'no' WHERE id = ?", {un<QString>({"0", "1"}), hasard.bounded(n) + 1});
            bdd().db().execute("UPDATE operations_mobile_money SET status = ? WHERE id = ?", {un<QString>({"0", "1"}), hasard.bounded(m) + 1});
        } else if (quoi == 5) {   // an edit of the amount, the direction, the currency, the day
            // No random insert uses EURO in the ledger, so this edit can move an amount into a
            // group that did not exist. It can also hit a row with status 1, whose edit must
            // change no balance.
            bdd().db().execute("UPDATE caisse_change SET montant = ?, sens = ?, devise = ? WHERE id = ?",
                               {double(hasard.bounded(90)), un<QString>({"entree", "sortie"}), un<QString>({"USD", "EURO"}), hasard.bounded(n) + 1});
            // The new day may lie inside the range, outside it or be no date, so an amount can
            // enter or leave the synthesis.
            bdd().db().execute("UPDATE operations_mobile_money SET date_operation = ?, montant = ? WHERE id = ?",
                               {un<QString>({"2026-12-03", "2026-12-07", "x"}), double(hasard.bounded(70)), hasard.bounded(m) + 1});
            // Only the currency changes, not montant_recu, so the received amount has to pass
            // whole from one currency's sum to the other's.
            bdd().db().execute("UPDATE operations_changes SET provenance = ?, profit = ? WHERE id = ?",
                               {un<QString>({"USD", "FC"}), double(hasard.bounded(9)), hasard.bounded(m) + 1});
        } else if (quoi == 6) {   // a row written again under its number
            // When the id exists, the old row goes away and its amount must leave its group before
            // the 5 USD enters Kasa's. When the id was deleted earlier, this is a plain insert.
            bdd().db().execute("INSERT OR REPLACE INTO caisse_change (id, iu, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant, status) "
                               "VALUES (?, 'R', 'M1', 'S1', 'kasa@change.cd', 'Kasa', 'USD', 'entree', 5, '0')",
                               {hasard.bounded(n) + 1});
            bdd().db().execute("INSERT OR REPLACE INTO operations_mobile_money (id, idm, id_suc, operation, devise, montant, status, date_operation) "
                               "VALUES (?, 'M1', 'S1', 'DEPOT', 'USD', 3, '0', '2026-12-02')",
                               {hasard.bounded(m) + 1});
        } else if (quoi == 7) {   // an upload's mark changes nothing
            // etat takes no part in the sums computed over the rows, so the balances must stay as
            // they were.
            bdd().db().execute("UPDATE caisse_change SET etat = 'ok' WHERE id = ?", {hasard.bounded(n) + 1});
        } else {
            bdd().db().execute("DELETE FROM caisse_change WHERE id = ?", {hasard.bounded(n) + 1});
            bdd().db().execute("DELETE FROM operations_changes WHERE id = ?", {hasard.bounded(m) + 1});
        }
    }
    // A copy from the server goes through the same totals.
    QJsonArray recues;
    // Every third row, from i = 0, is an exit: the ten exits add up to 1135 and the twenty entries
    // to 2300, so these rows bring a net 1165 FC and not a zero that the comparison would drop.
    for (int i = 0; i < 30; ++i)
        recues.append(QJsonObject{{"iu", QString("SRV%1").arg(i)}, {"idm", "M1"}, {"id_suc", "S2"}, {"caissier_iu", "lea@change.cd"}, {"caissier_nom", "Lea"},
                                  {"devise", "FC"}, {"sens", i % 3 ? "entree" : "sortie"}, {"montant", 100 + i}, {"status", "0"}, {"date_operation", "2026-12-03"}});
    JournalCaisse::fusionner("M1", recues);
    EXPECT_EQ(lisibles(SoldeCaisseChangePage::soldesLocaux("M1", QString())), soldesDirects(QString()));
    EXPECT_EQ(lisibles(SoldeCaisseChangePage::soldesLocaux("M1", "kasa@change.cd")), soldesDirects("kasa@change.cd"));
    // Two empty lists would also be equal, so this makes sure that the comparisons above had
    // balances to compare.
    EXPECT_FALSE(soldesDirects(QString()).isEmpty());
    comparerSyntheses(QString());
    comparerSyntheses("S1");
}

// The step run on a file that already holds rows counts them; run again, it counts them once.
TEST_F(TotauxCaisse, TheStepCountsTheRowsAlreadyThere)
{
    for (int i = 0; i < 40; ++i) {
        mouvementAuHasard();
        operationAuHasard();
    }
    // The expected balances come from the rows, before the totals are emptied. The synthesis kept
    // beside them is read through the screen's own call.
    const QStringList attendus = soldesDirects(QString());
    const SynthesesAccueil avant = DashboardMobileMoney::synthesesLocales("M1", QString(), "2026-12-01", "2026-12-05");
    // Only the totals are emptied and the rows stay. The empty result on the next line shows that
    // the balances are read from the totals and not summed from the ledger.
    bdd().db().exec("DELETE FROM caisse_change_soldes; DELETE FROM operations_mobile_money_jours; DELETE FROM operations_changes_jours");
    EXPECT_TRUE(SoldeCaisseChangePage::soldesLocaux("M1", QString()).isEmpty());
    MigrationV55 etape;
    etape.upgrade(bdd().db(), prefs());
    // A step that added to the totals in place would turn a balance of 5 into 10 on this second
    // call.
    etape.upgrade(bdd().db(), prefs());
    EXPECT_EQ(lisibles(SoldeCaisseChangePage::soldesLocaux("M1", QString())), attendus);
    const SynthesesAccueil apres = DashboardMobileMoney::synthesesLocales("M1", QString(), "2026-12-01", "2026-12-05");
    EXPECT_EQ(lisible(apres.mmDepot), lisible(avant.mmDepot));
    EXPECT_EQ(lisible(apres.profit), lisible(avant.profit));
}
}
