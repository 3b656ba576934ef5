// Rows received from the server, by every merge that writes them into a table the background
// synchronisation uploads: each comes out not flagged for upload, whatever flag column its table
// uses, new or known again, and the next pass does not send it back, while a row changed here
// in the same table goes.
#include "outils_sync.h"
#include "change/change_services.h"
#include "change/devises.h"
#include "change/journal_caisse.h"
#include "location/location_contrats.h"
#include "location/location_items.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/refs_pull_service.h"
#include "services/sync_registry.h"
#include <QJsonArray>
#include <QJsonObject>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

// Both tests drive the same cycle: a received row goes through the real merge, then a pass runs,
// and the posted data kept by the demo server shows what left the device. The server side is read
// as well as the flag because a flag alone would not prove that nothing was sent.
class FusionsRecues : public SyncTest {
protected:
    // The server holds the row; the device, working online, copies the server's data.
    void miroir(const QString& table, const QJsonObject& ligne)
    {
        demo::stockerLignes(serveur(), table, "M1", {ligne});
        // The online mode is on for the copy alone. It is put back to "non" so that the local
        // change and the pass that follow run outside it.
        prefs().setString("internet_only", "oui");
        // A whole copy, now.
        prefs().remove("mirror_last_ms");
        // Every call needs a copy that reads its row: the test receives one key twice, then
        // another key. A cursor left by the previous call could make the copy skip what it
        // believes it already has.
        prefs().remove(MirrorService::cleMaj("M1", "S1"));
        // The copy is asynchronous; the caller reads the row's flag right after this returns, so
        // it must have ended here.
        attendre(MirrorService::instance().importSilencieux());
        prefs().setString("internet_only", "non");
    }
};

// The reference spec of a table, as the server's pull names it.
PullSpec reference(const QString& table)
{
    for (const PullSpec& s : PullRegistry::references())
        if (s.table == table) return s;
    // ADD_FAILURE records the failure and goes on. A fatal ASSERT cannot stand here, as it needs a
    // function returning void, so an empty spec is returned instead.
    ADD_FAILURE() << "table sans tirage de références : " << table.toStdString();
    return {};
}

// For each merge, one key is received twice and stays "ok", a second key is received once and then
// changed here, and a single pass must carry the second and not the first. The changed row is the
// control: without it, a pass that sent nothing at all would look like a success.
TEST_F(FusionsRecues, ARowReceivedIsNotFlaggedForUploadAndTheNextPassLeavesItThere)
{
    // One entry per merge function, not per table: produits, clients and loc_items each come
    // twice, through different code paths. The std::function lets plain lambdas sit beside those
    // that capture the database or the fixture.
    struct Fusion {
        const char* quoi;
        const char* secteur;
        const char* table;
        const char* cle;   // the column the received row is known by
        // Merges one received row with that key; `fois` 0 for its first arrival, 1 for the same
        // row changed on the server since.
        std::function<void(const QString& cle, int fois)> recevoir;
    };
    SqliteDb& db = bdd().db();
    const QList<Fusion> fusions{
        {"the exchange desk's ledger, imported", "CHANGE ET MOBILE MONEY", "caisse_change", "iu",
         [](const QString& cle, int fois) {
             // Only the status moves between the two arrivals, from "0" to "1", so the second one
             // has something to write on a row already there.
             JournalCaisse::fusionner("M1", QJsonArray{QJsonObject{{"iu", cle}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"},
                                                                   {"caissier_nom", "Kasa"}, {"devise", "FC"}, {"sens", "entree"}, {"montant", 10},
                                                                   {"type", "APPRO"}, {"date_operation", "2026-12-10"}, {"status", fois ? "1" : "0"}}});
         }},
        {"the exchange operations, imported", "CHANGE ET MOBILE MONEY", "operations_changes", "iu",
         [](const QString& cle, int fois) {
             // The merge works inside a transaction the caller opens and takes this counter by
             // reference; the test checks the row itself and leaves the count unread.
             int majs = 0;
             bdd().transaction([&](Transaction& t) {
                 ChangeServicesPage::fusionnerImport(t, "M1",
                                                     QJsonArray{QJsonObject{{"iu", cle}, {"idm", "M1"}, {"id_suc", "S1"}, {"provenance", "USD"},
                                                                            {"restituer", "FC"}, {"montant_recu", "10"}, {"date_operation", "2026-12-10 08:00:00"},
                                                                            {"status", fois ? "1" : "0"}}},
                                                     majs);
             });
         }},
        {"the exchange desk's currencies, imported", "CHANGE ET MOBILE MONEY", "devises", "devise",
         [](const QString& cle, int fois) {
             int majs = 0;
             bdd().transaction([&](Transaction& t) {
                 // This table is known by the currency's own name, so the generated key serves as
                 // the name: as third merge of the list it receives a currency called "880003".
                 DevisesPage::fusionnerImport(t, "M1", QJsonArray{QJsonObject{{"devise", cle}, {"idm", "M1"}, {"status", fois ? "1" : "0"}}}, majs);
             });
         }},
        {"the rental items, imported", "TRANSPORT ET LOGISTIQUE", "loc_items", "iu",
         [](const QString& cle, int fois) {
             location_items::fusionner({QVariantMap{{"iu", cle}, {"idm", "M1"}, {"id_suc", "S1"}, {"code", cle}, {"designation", fois ? "Camion 10 t" : "Camion"},
                                                    {"prix_unitaire", 100}, {"devise", "USD"}, {"etat", "DISPONIBLE"}, {"status", "0"}}});
         }},
        {"the rental contracts, imported", "TRANSPORT ET LOGISTIQUE", "loc_contrats", "iu",
         [](const QString& cle, int fois) {
             location_contrats::fusionner({QVariantMap{{"iu", cle}, {"idm", "M1"}, {"id_suc", "S1"}, {"numero_contrat", "LOC-" + cle},
                                                       {"nom_client", fois ? "Mado Kasa" : "Mado"}, {"statut", "en_cours"}, {"status", "0"},
                                                       {"date_operation", "2026-12-10"}}});
         }},
        {"the sales journal, pulled", "BOUTIQUE", "ventes", "iu",
         [&db](const QString& cle, int fois) {
             // The second arrival is a coherent sale line: the quantity goes from 1 to 2 at a
             // price of 100, and the total from 100 to 200. The branch and account are passed
             // beside the row, which does not carry them.
             JournalPullService::appliquerJournal(db, "ventes",
                                                  {{{"iu", cle}, {"barcode", "123"}, {"produit", "Pain"}, {"qte", fois ? 2 : 1}, {"pv", 100},
                                                    {"tot_pv", fois ? 200 : 100}, {"status", "0"}, {"date_operation", "2026-12-10"}}},
                                                  "M1", "S1");
         }},
        {"the products, pulled with the journal", "BOUTIQUE", "produits", "barcode",
         [&db](const QString& cle, int fois) {
             JournalPullService::appliquerProduits(db, {{{"barcode", cle}, {"produit", fois ? "Pain de mie" : "Pain"}, {"pv", 100}, {"qte", 5}}}, "M1", "S1", false);
         }},
        {"the products, mirrored while working online", "BOUTIQUE", "produits", "barcode",
         [this](const QString& cle, int fois) {
             // The row has its own iu, "P" before the key, but is looked up by barcode. At this
             // eighth merge, barcode "880008" comes with iu "P880008".
             miroir("produits", QJsonObject{{"iu", "P" + cle}, {"barcode", cle}, {"produit", fois ? "Lait entier" : "Lait"}, {"qte", 8}, {"status", "0"},
                                            {"id_suc", "S1"}});
         }},
        {"the customers, mirrored while working online", "BOUTIQUE", "clients", "iu",
         [this](const QString& cle, int fois) { miroir("clients", QJsonObject{{"iu", cle}, {"client", fois ? "Mado Kasa" : "Mado"}, {"id_suc", "S1"}}); }},
        {"the customers, pulled as references", "BOUTIQUE", "clients", "iu",
         [&db](const QString& cle, int fois) {
             RefsPullService::appliquer(db, reference("clients"), {"iu", "idm"}, {{{"iu", cle}, {"client", fois ? "Mado Kasa" : "Mado"}, {"tel", "0990001122"}}},
                                        "M1", "S1");
         }},
        {"the rental items, pulled as references", "TRANSPORT ET LOGISTIQUE", "loc_items", "iu",
         [&db](const QString& cle, int fois) {
             RefsPullService::appliquer(db, reference("loc_items"), {"iu", "idm", "id_suc"},
                                        {{{"iu", cle}, {"code", cle}, {"designation", fois ? "Grue mobile" : "Grue"}, {"status", "0"}}}, "M1", "S1");
         }},
    };
    // The uploads are judged from the requests themselves, so the server is told to keep them
    // before the first pass.
    serveur().garderRequetes(1000);
    // The counter runs across all merges and is never reset: tables that appear twice still hold
    // the rows of their earlier merge, and a repeated key would turn a first arrival into an
    // update.
    int n = 0;
    for (const Fusion& f : fusions) {
        SCOPED_TRACE(f.quoi);
        prefs().setString("secteur", f.secteur);
        const QString table = QString::fromLatin1(f.table), colonne = QString::fromLatin1(f.cle);
        // The flag column differs between tables, so its name is asked of the registry. An empty
        // name would make the queries below invalid, hence the fatal check that follows.
        const QString drapeau = SyncRegistry::etatColDe(table).value_or(QString());
        ASSERT_FALSE(drapeau.isEmpty());
        QString action;
        // Uploads of different tables go to the same address; the action name is what tells this
        // table's requests from the others.
        for (const SyncSpec& s : SyncRegistry::specs())
            if (table == QLatin1String(s.table)) action = QString::fromLatin1(s.action);
        // The first declaration advances the counter and the second reuses it, so the pair shares
        // a number: the first merge gets "880001" and "770001". Equal lengths and different
        // prefixes keep either key from being found inside the other by the text search below.
        const QString recue = QStringLiteral("88%1").arg(++n, 4, 10, QLatin1Char('0')), changee = QStringLiteral("77%1").arg(n, 4, 10, QLatin1Char('0'));
        // Gives the flag only when exactly one row has the key. Otherwise it gives a text such as
        // "0 ligne(s)" or "2 ligne(s)", which equals neither "ok" nor "no", so a lost or doubled
        // row fails the same comparisons.
        const auto flag = [&](const QString& cle) {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT %1 AS f FROM %2 WHERE %3 = ?").arg(drapeau, table, colonne), {cle});
            return l.size() == 1 ? l.first().value("f").toString() : QStringLiteral("%1 ligne(s)").arg(l.size());
        };
        // The first turn exercises the insertion of an unknown row, the second the update of a
        // known one; either path could leave the row waiting for upload.
        for (int fois : {0, 1}) {
            f.recevoir(recue, fois);
            EXPECT_EQ(flag(recue), "ok") << "reçue, fois " << fois;
        }
        // Another row received, then changed here: it waits for its upload.
        f.recevoir(changee, 0);
        // The update names no flag: moving it to "no" is left to the database layer.
        bdd().update(table, {{"sys", "2026-12-10 12:00:00"}}, colonne + " = ?", {changee});
        // Fatal on purpose: if the row were not waiting, the pass would have nothing of this table
        // to prove itself with.
        ASSERT_EQ(flag(changee), "no");

        // Requests of the earlier merges are dropped, so the text gathered below comes from this
        // pass alone.
        serveur().oublierRequetes();
        passe();
        QString envoye;
        // A table's rows may be spread over several requests; their data is joined so that the
        // search does not depend on how the pass cuts them.
        for (const auto& r : serveur().requetesVers("/zolt/mob/api_auto_sync.php"))
            if (r.champ("action") == action) envoye += r.champ("data");
        EXPECT_TRUE(envoye.contains(changee)) << envoye.toStdString();
        EXPECT_FALSE(envoye.contains(recue)) << envoye.toStdString();
        // The pass must not touch the flag of a row it had no reason to send.
        EXPECT_EQ(flag(recue), "ok");
    }
}


// A row changed here and not yet sent is newer than any copy the server holds: the exchange
// desk's imports (ledger, operations, currencies) leave it as it is, flagged, and the next pass
// sends it; a row not changed here takes the received status and stays out of the pass. The
// day's exchange totals never count again an operation deleted here.
TEST_F(FusionsRecues, UnChangementEnAttenteSurvitAUneCopieRecuePlusAncienne)
{
    struct Import {
        const char* quoi;
        const char* table;
        const char* cle;
        std::function<void(const QString& cle, const char* status)> recevoir;
    };
    // The three imports differ in table and key but share one signature, the key and the status
    // received, so the same four cases can be run through each.
    const QList<Import> imports{
        {"the exchange desk's ledger", "caisse_change", "iu",
         [](const QString& cle, const char* status) {
             JournalCaisse::fusionner("M1", QJsonArray{QJsonObject{{"iu", cle}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"},
                                                                   {"caissier_nom", "Kasa"}, {"devise", "FC"}, {"sens", "entree"}, {"montant", 10},
                                                                   {"type", "APPRO"}, {"date_operation", "2026-12-10"}, {"status", status}}});
         }},
        {"the exchange operations", "operations_changes", "iu",
         [](const QString& cle, const char* status) {
             // The amount is the number in the key, "K0006" giving 6, so that a sum over the day
             // tells which operations were counted.
             int majs = 0;
             bdd().transaction([&](Transaction& t) {
                 ChangeServicesPage::fusionnerImport(t, "M1",
                                                     QJsonArray{QJsonObject{{"iu", cle}, {"idm", "M1"}, {"id_suc", "S1"}, {"provenance", "USD"},
                                                                            {"restituer", "FC"}, {"devise_profit", "FC"}, {"montant_recu", QString::number(cle.mid(1).toInt())},
                                                                            {"montant_remis", "25000"}, {"profit", "300"},
                                                                            {"date_operation", "2026-12-10 08:00:00"}, {"status", status}}},
                                                     majs);
             });
         }},
        {"the exchange desk's currencies", "devises", "devise",
         [](const QString& cle, const char* status) {
             int majs = 0;
             bdd().transaction([&](Transaction& t) {
                 DevisesPage::fusionnerImport(t, "M1", QJsonArray{QJsonObject{{"devise", cle}, {"idm", "M1"}, {"status", status}}}, majs);
             });
         }},
    };
    // Each case: the status the row first arrives with, the status changed here (none: not
    // changed), the status received again, and what the row holds then.
    struct Cas {
        // The first three statuses are applied in order: arrival, local change, second arrival.
        // The last three members are what must hold afterwards; flag "no" goes with sent, "ok"
        // with not sent.
        const char* quoi;
        const char* arrivee;
        const char* ici;   // nullptr: no local change
        const char* recue;
        const char* statut;
        const char* drapeau;
        bool envoyee;
    };
    // In the first case the row arrives live ("0"), is deleted here ("1"), then receives "0"
    // again: it must stay "1" and flagged. In the third, nothing changed here, so the received "1"
    // wins and nothing is sent. The order matters: the first entry is taken by its place further
    // down.
    const Cas cas[] = {
        {"deleted here, an older live copy received", "0", "1", "0", "1", "no", true},
        {"restored here, the older deleted copy received", "1", "0", "1", "0", "no", true},
        {"not changed here, deleted on the server", "0", nullptr, "1", "1", "ok", false},
        {"not changed here, restored on the server", "1", nullptr, "0", "0", "ok", false},
    };
    serveur().garderRequetes(1000);
    prefs().setString("secteur", "CHANGE ET MOBILE MONEY");
    int n = 0;
    for (const Import& imp : imports) {
        SCOPED_TRACE(imp.quoi);
        const QString table = QString::fromLatin1(imp.table), colonne = QString::fromLatin1(imp.cle);
        const QString drapeau = SyncRegistry::etatColDe(table).value_or(QString());
        QString action;
        for (const SyncSpec& s : SyncRegistry::specs())
            if (table == QLatin1String(s.table)) action = QString::fromLatin1(s.action);
        // Links each key to its case for the checks after the pass. The pointers stay valid
        // because the array of cases lives as long as the test.
        QMap<QString, const Cas*> cles;
        for (const Cas& c : cas) {
            SCOPED_TRACE(c.quoi);
            // Numbering continues from one import to the next: the ledger takes K0001 to K0004,
            // the operations K0005 to K0008, the currencies K0009 to K0012.
            const QString cle = QStringLiteral("K%1").arg(++n, 4, 10, QLatin1Char('0'));
            cles.insert(cle, &c);
            imp.recevoir(cle, c.arrivee);
            // The local change falls between the two arrivals, so the second one meets a row still
            // waiting for upload; with no local change it meets a row flagged "ok".
            if (c.ici) bdd().update(table, {{"status", c.ici}}, colonne + " = ? AND idm = 'M1'", {cle});
            imp.recevoir(cle, c.recue);
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT status, %1 AS f FROM %2 WHERE %3 = ?").arg(drapeau, table, colonne), {cle});
            // Also guards the reads of the first row below, which need one to exist.
            ASSERT_EQ(l.size(), 1);
            EXPECT_EQ(l.first().value("status").toString(), c.statut);
            EXPECT_EQ(l.first().value("f").toString(), c.drapeau);
        }
        if (table == "operations_changes") {
            // Kept per day: only the live rows, whatever came back from the server.
            const double garde = bdd().rawQuery("SELECT IFNULL(SUM(montant_recu), 0) AS s FROM operations_changes_jours WHERE idm = 'M1'").first().value("s").toDouble();
            // The same sum recomputed from the live rows, to set against the kept one. Comparing
            // doubles exactly is sound here, since the amounts are small whole numbers.
            const double lignes =
                    bdd().rawQuery("SELECT IFNULL(SUM(montant_recu), 0) AS s FROM operations_changes WHERE idm = 'M1' AND status = '0'").first().value("s").toDouble();
            EXPECT_EQ(garde, lignes);
            // Each row's amount is its key's number: the live ones are the row restored here and
            // the one restored on the server.
            double vivantes = 0;
            // With operations K0005 to K0008 the live rows are K0006 and K0008, so 14 is expected.
            // Counting the deleted K0005 again would give 19, and no other pair of these four
            // amounts makes 14.
            for (auto it = cles.cbegin(); it != cles.cend(); ++it)
                if (QString(it.value()->statut) == "0") vivantes += it.key().mid(1).toInt();
            EXPECT_EQ(garde, vivantes);
        }
        serveur().oublierRequetes();
        // One pass for the four rows together, so rows to send and rows to leave wait side by side
        // in the same table.
        passe();
        QString envoye;
        for (const auto& r : serveur().requetesVers("/zolt/mob/api_auto_sync.php"))
            if (r.champ("action") == action) envoye += r.champ("data");
        for (auto it = cles.cbegin(); it != cles.cend(); ++it) {
            SCOPED_TRACE(it.value()->quoi);
            EXPECT_EQ(envoye.contains(it.key()), it.value()->envoyee) << envoye.toStdString();
        }
        // What went up is the local status.
        const QString supprimeeIci = cles.key(&cas[0]);
        const int i = envoye.indexOf(supprimeeIci);
        // Without a position the cut below would have no meaning, so the test stops here if the
        // key was not sent.
        ASSERT_GE(i, 0);
        // Cuts out the JSON object around the key, from the last opening brace before it to the
        // first closing brace after it. This relies on the rows being flat objects, and ties the
        // status to this row rather than to a neighbour in the same upload.
        const int debut = envoye.lastIndexOf('{', i), fin = envoye.indexOf('}', i);
        EXPECT_TRUE(envoye.mid(debut, fin - debut).contains(QStringLiteral("\"status\":\"1\""))) << envoye.mid(debut, fin - debut).toStdString();
    }
}
}
