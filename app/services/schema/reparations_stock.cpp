// The switch of the stock to movements and the later stock repairs. Every statement is
// guarded: these versions never fail on a database error. They work set-based, with the
// stock engine's own journal formula.
#include "services/schema/reparations_stock.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include "services/stock_service.h"
#include <atomic>

namespace zolt {

namespace {
// These objects are constructed during static initialisation, in the order written, and nothing
// else in this file refers to them.
InscriptionMigration<MigrationV20> v20;
InscriptionMigration<MigrationV21> v21;
InscriptionMigration<MigrationV39> v39;
InscriptionMigration<MigrationV40> v40;
InscriptionMigration<MigrationV42> v42;
InscriptionMigration<MigrationV43> v43;
InscriptionMigration<MigrationV45> v45;
InscriptionMigration<MigrationV49> v49;

// One flag for the whole process, not one per database: executerReparationStock sets it, and only
// reinitialiserGarde clears it.
std::atomic<bool> reparationFaite{false};

QString erreurDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs one statement; false (and the console line, when a label is given) on failure.
bool essayerReparation(SqliteDb& db, const QString& sql, const QString& libelle = {}, int* changes = nullptr)
{
    // An exception derived from std::exception stops here, so a failed statement does not keep the
    // caller from running the next one.
    try {
        const int n = db.execute(sql);
        // Written on success only: after a failure the caller's counter still holds what it had
        // before the call.
        if (changes) *changes = n;
        return true;
    } catch (const std::exception& e) {
        // With an empty label the failure leaves no console line, and the returned false is its
        // only trace.
        if (!libelle.isEmpty()) journal(QStringLiteral("⚠️ ") + libelle + erreurDe(e));
        return false;
    }
}

// The expression refers to the alias p, so a query that embeds it must read produits under that
// name.
const QString produitJournal = StockService::sqlJournal("p.idm", "p.id_suc", "p.barcode");

// Products whose stock is counted: not a service, with a barcode. A NULL nature is a product.
const QString produitStocke =
    QStringLiteral("COALESCE(p.nature, '') <> 'Service' AND p.barcode IS NOT NULL AND p.barcode <> ''");

// Builds the UPDATE that replaces the cached qte with the journal's result. Products that
// sqlAMouvementValide does not accept keep the quantity they have. With `statutVivant` only rows
// of status 0 are touched; without it, rows of every status are.
QString recalculProduits(bool statutVivant)
{
    QString sql = QStringLiteral("UPDATE produits SET qte = %1 WHERE COALESCE(nature, '') <> 'Service' "
                                 "AND barcode IS NOT NULL AND barcode <> '' AND %2")
                      .arg(StockService::sqlJournal("produits.idm", "produits.id_suc", "produits.barcode"),
                           StockService::sqlAMouvementValide("produits.idm", "produits.id_suc", "produits.barcode"));
    // The cast lets a status stored as the number 0 and one stored as the text '0' both match.
    if (statutVivant) sql += QStringLiteral(" AND CAST(status AS TEXT) = '0'");
    return sql;
}

// The product p has no movement of its merchant and branch numbered prefix + barcode + '_' +
// branch (an opening balance, when `reportSeulement`). The numbers are gathered once, not looked
// up product by product: the recompute index does not cover them.
QString sansNumero(const QString& prefixe, bool reportSeulement)
{
    // The subquery filters out NULLs because a single NULL in the list could turn NOT IN into NULL
    // and hide products that have no such number. A product whose own merchant or branch is NULL
    // passes the test outright.
    return QStringLiteral("(p.idm IS NULL OR p.id_suc IS NULL OR (p.idm, p.id_suc, %1) NOT IN (SELECT idm, id_suc, num "
                          "FROM entre_sorties WHERE idm IS NOT NULL AND id_suc IS NOT NULL AND num IS NOT NULL%2))")
        .arg(StockService::sqlNumeroReport(prefixe, "p.barcode", "p.id_suc"),
             reportSeulement ? QStringLiteral(" AND operation = 'Report initial'") : QString());
}

// Reads qte, so it has to run after the recompute, or the totals would reflect the old quantities.
// Unlike the recompute, it also covers products without a barcode.
const QString totauxProduits =
    QStringLiteral("UPDATE produits SET tot_pa = pa * qte, tot_pv = pv * qte WHERE COALESCE(nature, '') <> 'Service'");
}

// ---- Switch ---------------------------------------------------------------------------------

void MigrationV20::executerBascule(SqliteDb& db)
{
    // Later versions rely on these columns: V39 sets etat and fills the lot, invoice and wholesale
    // columns of its baselines, V42 indexes iu and V45 rewrites it.
    struct Col { const char* table; const char* nom; const char* type; const char* defaut; };
    static const Col colonnes[] = {
        {"entre_sorties", "motif", "TEXT", " DEFAULT ''"},
        {"entre_sorties", "new_qte", "REAL", " DEFAULT 0"},
        {"entre_sorties", "numero_lot", "TEXT", " DEFAULT ''"},
        {"entre_sorties", "date_expiration", "TEXT", " DEFAULT ''"},
        {"entre_sorties", "iu", "TEXT", " DEFAULT ''"},
        {"entre_sorties", "etat", "TEXT", " DEFAULT 'no'"},
        {"entre_sorties", "type_entree", "TEXT", " DEFAULT ''"},
        {"entre_sorties", "numero_facture", "TEXT", " DEFAULT ''"},
        {"entre_sorties", "fournisseur", "TEXT", " DEFAULT ''"},
        {"entre_sorties", "qte_gros", "REAL", " DEFAULT 0"},
        {"entre_sorties", "qte_detail", "REAL", " DEFAULT 0"},
        {"entre_sorties", "qte_par_gros", "REAL", " DEFAULT 0"},
        {"ventes", "vendre_sans_stock", "TEXT", " DEFAULT ''"},
        {"ventes", "numero_lot", "TEXT", " DEFAULT ''"},
        {"ventes", "date_expiration", "TEXT", " DEFAULT ''"},
    };
    for (const auto& c : colonnes)
        MigrationService::addColumnIfNotExists(db, QString::fromUtf8(c.table), QString::fromUtf8(c.nom),
                                               QString::fromUtf8(c.type), QString::fromUtf8(c.defaut));

    // The index on ventes is tried only if the one on entre_sorties went through. The opening
    // balances below are attempted in either case.
    if (essayerReparation(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_es_recalc ON entre_sorties (idm, id_suc, barcode, status)")))
        essayerReparation(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_v_recalc ON ventes (idm, id_suc, barcode, status)"));

    // The journal is read before the insert, so a baseline present under another number counts.
    // Products without a merchant or branch have no journal to anchor (and no number to find
    // again at the next run).
    const QString depuis =
        QStringLiteral("FROM (SELECT p.*, %1 AS journal_stock FROM produits p WHERE %2 AND CAST(p.status AS TEXT) = '0' "
                       "AND p.idm IS NOT NULL AND p.id_suc IS NOT NULL AND %3) p")
            .arg(produitJournal, produitStocke, sansNumero(StockService::prefixeReport(), false));
    // The movement carries the gap between the product card and the journal: a card at 12 with a
    // journal at 5 gets a movement of 7, after which the journal gives 12. The purge in
    // executerReparationStock recognises these rows by the words "bascule stock par mouvements" in
    // the reason, so the two texts must change together.
    const QString sql = StockService::sqlInsererReports(
        StockService::prefixeReport(), QStringLiteral("p.qte - p.journal_stock"), QStringLiteral("p.qte"),
        QStringLiteral("'Report de solde a la bascule stock par mouvements'"), {}, depuis);
    essayerReparation(db, sql, QStringLiteral("Bascule stock report initial (non bloquant) : "));
}

void MigrationV20::upgrade(SqliteDb& db, PreferencesStore&) { executerBascule(db); }
// Repeating the switch adds only what is missing: the indexes are created if absent, and a product
// that already has its numbered movement is filtered out by sansNumero.
void MigrationV21::upgrade(SqliteDb& db, PreferencesStore&) { MigrationV20::executerBascule(db); }

// ---- Repair ---------------------------------------------------------------------------------

void MigrationV39::reinitialiserGarde() { reparationFaite = false; }

// The order matters: the purge changes the journal, the adjustment baselines are computed from the
// purged journal, the recompute reads the journal with those baselines in it, and the totals use
// the recomputed quantities.
void MigrationV39::executerReparationStock(SqliteDb& db)
{
    // The exchange reads and sets the flag in one atomic step, so two callers cannot both get past
    // it. It is set before the work starts, so a statement that fails below is not tried again by
    // a later call in the same process.
    if (reparationFaite.exchange(true)) {
        journal(QStringLiteral("ℹ️ Réparation stock déjà effectuée dans ce lancement — ignorée"));
        return;
    }

    essayerReparation(db, QStringLiteral("UPDATE entre_sorties SET etat = 'ok' WHERE operation = 'Report initial'"));

    // Baselines of the switch or of a server import are wrong once real movements exist.
    essayerReparation(db,
            QStringLiteral("DELETE FROM entre_sorties WHERE operation = 'Report initial' "
                           "AND (motif LIKE '%bascule stock par mouvements%' OR motif LIKE '%import du stock serveur%') "
                           "AND EXISTS (SELECT 1 FROM entre_sorties a WHERE a.idm = entre_sorties.idm "
                           "AND a.id_suc = entre_sorties.id_suc AND a.barcode = entre_sorties.barcode "
                           "AND a.operation <> 'Report initial' AND CAST(a.status AS TEXT) = '0')"),
            QStringLiteral("MigrationV39 purge reports : "));

    // Where the journal is negative, an adjustment baseline brings it to max(cached quantity, 0).
    // A cached quantity that is NULL counts as 0, so the baseline always has a quantity.
    const QString depuis =
        QStringLiteral("FROM (SELECT p.*, %1 AS journal_stock, MAX(COALESCE(p.qte, 0), 0) AS quantite_fiche "
                       "FROM produits p WHERE %2 AND CAST(p.status AS TEXT) = '0' AND %3) p WHERE p.journal_stock < 0")
            .arg(produitJournal, produitStocke, sansNumero(StockService::prefixeAjustement(), true));
    // This is an SQL expression, not plain text: it carries its own quotes, doubles the apostrophe
    // and appends the quantity of each row. Its wording matches neither pattern of the purge
    // above, so a later run does not delete these baselines.
    const QString motif = QStringLiteral(
        "'Journal incomplet : stock initial reconstitue = ' || p.quantite_fiche || ' (quantite de la fiche produit) "
        "— des entrees anciennes (ex. import de fichier) n''avaient pas laisse de trace au journal'");
    // Column names paired with SQL literals: '' is an empty text and 0 a number, both inserted as
    // written.
    const QList<QPair<QString, QString>> autres = {
        {"type_entree", "''"}, {"numero_facture", "''"}, {"fournisseur", "''"}, {"devise", "''"},
        {"numero_lot", "''"}, {"date_expiration", "''"}, {"qte_gros", "0"}, {"qte_detail", "0"},
        {"qte_par_gros", "0"}};
    // With a card at 3 and a journal at -5, the movement is 3 - (-5) = 8 and the journal comes to
    // 3. With a card at -2 the target is 0, so the movement is 5.
    essayerReparation(db,
            StockService::sqlInsererReports(StockService::prefixeAjustement(),
                                            QStringLiteral("p.quantite_fiche - p.journal_stock"),
                                            QStringLiteral("p.quantite_fiche"), motif, autres, depuis),
            QStringLiteral("MigrationV39 stock initial reconstitue : "));

    essayerReparation(db, recalculProduits(true), QStringLiteral("MigrationV39 recalcul : "));
    essayerReparation(db, totauxProduits);
}

void MigrationV39::upgrade(SqliteDb& db, PreferencesStore&) { executerReparationStock(db); }
// When versions 39 and 40 run in the same process, this call stops at the guard. A file already at
// version 39 gets the whole repair here.
void MigrationV40::upgrade(SqliteDb& db, PreferencesStore&) { MigrationV39::executerReparationStock(db); }

// ---- Indexes, barcodes, duplicates, negative baselines -------------------------------------

void MigrationV42::upgrade(SqliteDb& db, PreferencesStore&)
{
    // SQLite uses an index from its leftmost column on, so the column order decides which searches
    // these three serve. In idx_v_panier the date comes last, where a range on it can follow
    // equality on the other three.
    essayerReparation(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_v_iu_bc ON ventes (idm, iu, barcode)"));
    essayerReparation(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_v_panier ON ventes (idm, id_suc, status, date_operation)"));
    essayerReparation(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_es_iu ON entre_sorties (idm, id_suc, iu, barcode)"));
}

// The barcode 12345.0 becomes 12345, while AB.0 is left alone because it holds letters, and a bare
// .0 because nothing would remain. Movements and sales are joined to products by barcode, so the
// three tables get the same rewrite.
void MigrationV43::upgrade(SqliteDb& db, PreferencesStore&)
{
    essayerReparation(db, QStringLiteral("UPDATE produits SET etat = 'ok' WHERE etat IS NULL OR etat = ''"));
    // Spreadsheets wrote numeric barcodes as 12345.0.
    for (const char* table : {"produits", "ventes", "entre_sorties"})
        essayerReparation(db, QStringLiteral("UPDATE %1 SET barcode = substr(barcode, 1, length(barcode) - 2) "
                                   "WHERE barcode LIKE '%.0' AND barcode NOT GLOB '*[^0-9.]*' AND length(barcode) > 2")
                        .arg(QLatin1String(table)));
}

void MigrationV45::upgrade(SqliteDb& db, PreferencesStore& prefs)
{
    int fiches = 0;
    // Keeps the lowest id among rows sharing barcode, merchant, branch and status: of ids 4 and 9,
    // row 9 goes. GROUP BY puts NULLs together, so rows without a merchant can be duplicates of
    // each other. Rows of different status are both kept, and products without a barcode are not
    // touched.
    if (!essayerReparation(db,
                 QStringLiteral("DELETE FROM produits WHERE barcode IS NOT NULL AND barcode <> '' AND id NOT IN ("
                                "SELECT MIN(id) FROM produits WHERE barcode IS NOT NULL AND barcode <> '' "
                                "GROUP BY barcode, idm, id_suc, CAST(status AS TEXT))"),
                 {}, &fiches))
        fiches = 0;

    int baselines = 0;
    const bool baselinesOk = essayerReparation(
        db,
        QStringLiteral("DELETE FROM entre_sorties WHERE operation = 'Report initial' AND num LIKE 'REPINIT_%' "
                       "AND id NOT IN (SELECT MIN(id) FROM entre_sorties WHERE operation = 'Report initial' "
                       "AND num LIKE 'REPINIT_%' GROUP BY idm, id_suc, barcode)"),
        {}, &baselines);
    if (!baselinesOk) baselines = 0;

    // V43 shortens barcodes but not the numbers built from them: for barcode 12345 in branch 2,
    // REPINIT_12345.0_2 becomes REPINIT_12345_2 here. In LIKE the underscore matches any
    // character, so REPINIT_% also matches numbers starting with REPINITAJUST_, which therefore
    // need their own exclusion. A NULL barcode or branch makes the last comparison NULL, and the
    // row keeps its number.
    if (baselinesOk)
        essayerReparation(db, QStringLiteral("UPDATE entre_sorties SET num = 'REPINIT_' || barcode || '_' || id_suc, "
                                   "iu = 'REPINIT_' || barcode || '_' || id_suc "
                                   "WHERE operation = 'Report initial' AND num LIKE 'REPINIT_%' "
                                   "AND num NOT LIKE 'REPINITAJUST_%' AND num <> 'REPINIT_' || barcode || '_' || id_suc"));

    // Rows of every status are recomputed here, and the totals are refreshed only if the
    // quantities were.
    if (essayerReparation(db, recalculProduits(false))) essayerReparation(db, totauxProduits);

    // Set whatever the outcome of the statements above, even when nothing was deleted.
    prefs.setBool(QStringLiteral("stock_rebase_requis"), true);
    journal(QStringLiteral("🧹 MigrationV45 : %1 fiche(s) en double, %2 baseline(s) en double supprimée(s)")
                .arg(fiches)
                .arg(baselines));
}

void MigrationV49::upgrade(SqliteDb& db, PreferencesStore&)
{
    // One try covers the whole loop: an error at one merchant is logged and the merchants after it
    // are not visited, but the version still completes.
    try {
        // Movements whose merchant is NULL or empty are left out, since the repair is called per
        // merchant.
        const Lignes marchands =
            db.query(QStringLiteral("SELECT DISTINCT idm FROM entre_sorties WHERE COALESCE(idm, '') <> ''"));
        qsizetype total = 0;
        for (const auto& m : marchands)
            total += StockService::reparerReportsNegatifs(db, m.value("idm").toString(), 20000).size();
        if (total > 0) journal(QStringLiteral("🧹 V49 : %1 report(s) negatif(s) corrige(s)").arg(total));
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ V49 (non bloquant) : ") + erreurDe(e));
    }
}
}
