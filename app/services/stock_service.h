#pragma once
#include <functional>
#include "services/sqlite_db.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <utility>
#include <functional>
#include <qcoro/qcorotask.h>

class QJsonObject;

namespace zolt {

class FusionLignes;
class PreferencesStore;
class Transaction;

// The stock engine. A product's stock in a branch is its journal: the signed sum of its live
// movements (entre_sorties whose status is '0') less the quantities sold (ventes lines that
// count for stock), counted from one opening-balance movement 'Report initial' per product
// and branch, rounded to four decimals. produits.qte only caches it. The journal is written
// here once, as SQL, so that the schema repairs, the bulk recomputes and the per-product
// engine compute the very same figure.
//
// Every writer of stock follows three steps on one transaction: ensureReportInitial (so the
// opening balance is computed from the quantity before the change), its own write, then
// recomputeProduit. The engine sets no upload flag and tells the synchronisation nothing.
class StockService {
public:
    // Movements that add their quantity to the stock, and those that take it away.
    static const QStringList& operationsEntree();
    static const QStringList& operationsSortie();
    // Sale natures (compared lower-cased) that are payment rows, not goods leaving the stock.
    static const QStringList& naturesHorsStock();

    static QString operationReportInitial() { return QStringLiteral("Report initial"); }
    static QString utilisateurSysteme() { return QStringLiteral("SYSTEME"); }
    static QString prefixeReport() { return QStringLiteral("REPINIT_"); }
    static QString prefixeAjustement() { return QStringLiteral("REPINITAJUST_"); }
    // Number (and row key) of an opening-balance movement: prefix, barcode, '_', branch.
    static QString numeroReport(const QString& barcode, const QString& idSuc, const QString& prefixe = prefixeReport());

    // ---- Values ----------------------------------------------------------------------------

    // The barcode of any stored or received value as text: 12.0 and "12" name the same product,
    // "0012.000" keeps its leading zeros, "null" and a missing value give "".
    static QString bcStr(const QVariant& v);
    // A number from any value; 0 when missing or unreadable.
    static double _toDouble(const QVariant& v);
    // Rounded to four decimals, halves away from zero.
    static double _r4(double v);

    // ---- SQL of the journal ------------------------------------------------------------------

    // SQL expressions of the journal of the product whose merchant, branch and barcode are
    // the given SQL expressions (column references of an outer query, or placeholders).
    // The movement sum may leave the opening balances out; `condition` adds a further test
    // on the movement (alias e) or the sale line (alias v).
    static QString sqlSommeMouvements(const QString& idm, const QString& idSuc, const QString& barcode,
                                      bool avecReports = true, const QString& condition = {});
    static QString sqlSommeVentes(const QString& idm, const QString& idSuc, const QString& barcode,
                                  const QString& condition = {});
    static QString sqlJournal(const QString& idm, const QString& idSuc, const QString& barcode,
                              bool avecReports = true);
    // SQL condition: the product has at least one live movement.
    static QString sqlAMouvementValide(const QString& idm, const QString& idSuc, const QString& barcode);
    // SQL text of an opening-balance number built from SQL expressions.
    static QString sqlNumeroReport(const QString& prefixe, const QString& barcode, const QString& idSuc);

    // The opening-balance movement, set-based: one 'Report initial' row per product row `p`
    // that `depuis` yields ("FROM ... p WHERE ..."). Every such movement carries the product's
    // name, prices, barcode, merchant and branch, status '0', today's date, the number made of
    // `prefixe`, the barcode, '_' and the branch (also its row key), the user 'SYSTEME' and the
    // upload flag 'ok' (opening balances stay on this device). `qte`, `newQte` and `motif` are
    // SQL expressions; `autres` adds further columns with their SQL values, or replaces the
    // value of a column named above.
    static QString sqlInsererReports(const QString& prefixe, const QString& qte, const QString& newQte,
                                     const QString& motif, const QList<QPair<QString, QString>>& autres,
                                     const QString& depuis);

    // ---- One product ---------------------------------------------------------------------------
    // The executor is the database or the transaction the caller has open.

    // The product's journal total less its counted sales, rounded; without the opening
    // balances when `exclureReport`; up to the date `jusquA` (a text comparison) when given.
    static double sommeJournal(SqliteDb& ex, const QVariant& barcode, const QString& idSuc, const QString& idm,
                               bool exclureReport, const QString& jusquA = {});
    // What ensureReportInitial learnt of the product row (the first of the barcode in the
    // branch): the recompute that ends the same write takes it instead of reading it again. Only
    // for a write that changes no product row in between.
    struct FicheStock {
        bool lue = false;
        bool trouvee = false;
        bool service = false;
    };
    // Writes the journal into the product's cache (qte, tot_pa, tot_pv) and returns it;
    // nothing for an empty barcode, an unknown product or a service. `fiche`, when read, stands
    // for the product row.
    static std::optional<double> recomputeProduit(SqliteDb& ex, const QVariant& barcode, const QString& idSuc,
                                                  const QString& idm, const FicheStock* fiche = nullptr);
    // Gives the product its opening balance when it has none and its cached quantity differs
    // from what its journal explains; true when it inserted one. What it read of the product
    // goes to `fiche` when given.
    static bool ensureReportInitial(SqliteDb& ex, const QVariant& barcode, const QString& idSuc, const QString& idm,
                                    FicheStock* fiche = nullptr);
    // The opening balance the engine lays for a cached quantity over a journal (without opening
    // balances) that explains another figure; nothing when none is to be laid.
    static std::optional<double> reportAPoser(double quantite, double journal);
    // The product's opening stock, as its upload carries it: the sum of its live opening
    // balances, or, while none is laid, the one its next stock write would lay (a product older
    // than its journal holds its stock in its cache alone).
    static double reportDuProduit(SqliteDb& ex, const QVariant& barcode, const QString& idSuc, const QString& idm);
    // The columns that the engine's own movements leave empty (texts) or at zero (quantities).
    static QVariantMap champsVidesMouvement();
    // Inserts the product's opening balance as the engine writes it (product row `fiche`: id,
    // produit, pa, pv), carrying `qte` and the cached quantity `newQte` it was computed from.
    static void insererReport(SqliteDb& ex, const QVariantMap& fiche, const QString& barcode, const QString& idSuc,
                              const QString& idm, double qte, double newQte, const QString& motif = {});
    // The product's opening balance gives up `d` (its first live one; a product without one gets
    // one of −d, computed from `newQte`, else from its cached quantity): a row that counts d
    // beside it leaves its stock unchanged.
    static void abaisserReport(SqliteDb& ex, const QString& barcode, const QString& idSuc, const QString& idm, double d,
                               std::optional<double> newQte = std::nullopt, const QString& motif = {});
    static QString motifReportServeur() { return QStringLiteral("Report de solde apres import du stock serveur"); }

    static double sommeJournal(Transaction& t, const QVariant& barcode, const QString& idSuc, const QString& idm,
                               bool exclureReport, const QString& jusquA = {});
    static std::optional<double> recomputeProduit(Transaction& t, const QVariant& barcode, const QString& idSuc,
                                                  const QString& idm, const FicheStock* fiche = nullptr);
    static bool ensureReportInitial(Transaction& t, const QVariant& barcode, const QString& idSuc, const QString& idm,
                                    FicheStock* fiche = nullptr);

    // ---- Whole branches ------------------------------------------------------------------------

    // Deletes the branch's open cart lines (not a restaurant table's) older than two days or
    // without a date; returns how many. By slices of `tailleTranche` lines, each found through
    // the open lines' index; `entreDeux` between two.
    static int purgerPaniersFantomes(SqliteDb& db, const QString& idSuc, const QString& idm,
                                     const std::function<void()>& entreDeux = {});
    // One statement per slice rewrites the cache of every stocked product of the slice that has a
    // live movement, from the slice's journal summed in the same transaction; a second one its
    // totals. It walks the branch by slices of its barcodes (`tailleTranche` products each, in
    // the order of their codes), each slice whole in itself; `entreDeux`, when given, runs between
    // two slices: a long work written by batches ends a batch there (Transaction::pointDeLot).
    static void recalculerToutDepuisJournal(SqliteDb& db, const QString& idSuc, const QString& idm,
                                            const std::function<void()>& entreDeux = {});
    // A slice takes 30 to 60 ms on two loaded cores (8 movements a product), its first one
    // twice that: a batch of one slice of twice as many held the lock past 100 ms.
    static constexpr int tailleTranche = 1000;

    // Sets to zero the negative opening balances of a merchant that contradict the product's
    // stock, then drops the merchant's zero opening balances and recomputes the products it
    // corrected. Returns one {id_suc, barcode} map per corrected opening balance; empty when
    // `idm` is empty or the first read fails. The candidates are read by slices of
    // `trancheReportsNegatifs` in the order of their ids, through the index of the negative
    // opening balances (a read that finds none costs a look-up, not a walk of the journal), those
    // laid from the server's figure at a position (waiting for the rows it counts) passed over in
    // the read, so that they count neither against `limite` nor in a slice; each
    // slice is corrected whole, its products' zero balances dropped and their stock recomputed, in
    // a savepoint of its own, a failure undoing that slice and reaching the caller. `entreDeux`
    // runs between two slices, and between two slices of the merchant's other zero balances,
    // dropped once something was corrected.
    static QList<QVariantMap> reparerReportsNegatifs(SqliteDb& db, const QString& idm, int limite = 400,
                                                     const std::function<void()>& entreDeux = {});
    static constexpr int trancheReportsNegatifs = 100;
    // The merchant's other zero balances go by slices this long: a row of the movements leaves a
    // dozen indexes, and a slice of 2,000 held the write lock a tenth of a second.
    static constexpr int trancheReportsNuls = 400;

    // After the cached quantities of a branch (or of some of its products) were set from the
    // server: the opening balances become the server's quantity less what the server already
    // holds of the journal, and the cache is recomputed. One transaction (or the caller's).
    // A product whose quantity is the stock this device already holds keeps its balances: the
    // server copied back this device's own figure, which already counts the rows still to go up.
    // An empty list, or one of more than 500 barcodes, means the whole branch, slice by slice
    // (below) in the caller's transaction: a long one outside a batched work.
    static void reconstruireBaselineApresImport(SqliteDb& ex, const QString& idSuc, const QString& idm,
                                                const QStringList& barcodes = {});
    static void reconstruireBaselineApresImport(Transaction& t, const QString& idSuc, const QString& idm,
                                                const QStringList& barcodes = {});
    // The whole branch's rebuild, by slices of `tailleTrancheReports` codes in their order, each
    // summing its own journal in the savepoint that writes it and whole in itself; `entreDeux`
    // between two (a work written by batches ends a batch there). Cut between two slices, a
    // re-run writes every slice again from the products' quantities, and doubles nothing.
    static void reconstruireBaselineParTranches(SqliteDb& db, const QString& idSuc, const QString& idm,
                                                const std::function<void()>& entreDeux = {});
    // One slice: the products whose code comes after `apres` (from the first when null); returns
    // the slice's last code, null when it ran to the end (the products without a code with it).
    static QVariant reconstruireBaselineTranche(SqliteDb& db, const QString& idSuc, const QString& idm, const QVariant& apres);
    static constexpr int tailleTrancheReports = 1000;
    // After the journal was purged: opening balances that keep each product at its cached
    // quantity.
    static void rebaselineApresPurge(SqliteDb& db, const QString& idSuc, const QString& idm);
    // What the server counts of the rows waiting here that it holds (a sale deleted here, a
    // movement changed, not sent yet): the state it holds of each, as recorded when a change here
    // made the row wait (table etats_envoyes), added to the acknowledged part of the journal's sums
    // per code (temp tables zolt_journal_mouvements and zolt_journal_ventes; `filtreE`/`filtreV`
    // over the aliases e and v, merchant ?1, branch ?2, then `args`). A balance laid from the
    // server's figure thus counts what the figure counts of them; their change counts on top.
    static void compterEtatsEnvoyes(SqliteDb& db, const QString& filtreE, const QString& filtreV, const QVariantList& args);
    // A reception met the row `id` of `table` still waiting here, with the server's copy of it
    // (`copie`, its columns as the reception writes them): the row keeps its change, which goes up
    // later, and the record of what the server holds of it becomes that copy, so that a balance
    // laid from the server's figure counts what the server holds now. Made when the row had none
    // (the server holds a row whose sending was never marked here). Only the stock's rows; an
    // index lookup.
    static void retenirCopieServeur(SqliteDb& db, const QString& table, qint64 id, const QVariantMap& copie);
    // A product of the branch received under a new code (its barcode changed on another device):
    // its opening balances and the position of the server's figure they were laid from follow it
    // from `ancien` to `nouveau`, with no upload flag (they never travel).
    static void renommerReportsRecus(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& ancien, const QString& nouveau);
    // ---- A product is its key (stock_codes.cpp) ------------------------------------------------
    //
    // A product is found by its key (`iu` within its merchant and branch); its code is an
    // attribute its user may change. Each change this device makes or learns is recorded for good
    // (table codes_quittes: this product of the branch held `ancien` and holds `nouveau` since
    // then, in the order this device learned them), and a code is resolved through that record.

    // The record's table and index, made when absent.
    static void creerRegistreDesCodes(SqliteDb& db);
    // Records that the product of key `iu` of the branch gave up `ancien` for `nouveau`.
    static void noterChangementDeCode(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& iu, const QString& ancien,
                                      const QString& nouveau);
    // The code that the product a code names holds now, the one call every road that meets a row
    // under a code resolves it by: a code a product of the branch holds names that product (so a
    // code given up and later taken by another product names the one that took it, on this device
    // from the moment it learned it: until then every row here under the code was the first
    // one's, and followed it when the change arrived); a code no product holds here names the
    // product that last gave it up, under the code it holds now (its changes followed in their
    // order); a code the record never saw, itself.
    // `registrePresent`, when given, says whether this file records code changes (a caller that
    // resolves many codes reads it once).
    static QString codeActuel(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& code,
                              std::optional<bool> registrePresent = std::nullopt);
    // The product a received product row names (`iu` its key, `barcode` its code, canonical): by
    // its key first (the index on merchant, branch and key), else by its code. Found by its key
    // under another code, no other product holding the new code here, and that code not one this
    // device changed away from to the code it holds (the server's copy from before a change made
    // here and still waiting to go up, which its upload carries), its code changed elsewhere: it
    // follows (`suivreChangementDeCode`) before it is returned, waiting to go up or not (its own
    // changes then go up under the code it follows), so that a change never makes a second
    // product under one key.
    static std::optional<std::pair<qint64, bool>> produitRecu(SqliteDb& db, FusionLignes& f, const QString& idSuc, const QString& idm,
                                                              const QString& iu, const QString& barcode);
    // The product `id` of the branch gave up `ancien` for `nouveau`: recorded, and it and every
    // row of the branch under the old code take the new one (its movements and sale lines, cart
    // lines and those waiting to go up among them, the record of what the server holds of those
    // waiting, the lines of the open inventories, its opening balances and the position they were
    // laid from), each keeping its upload mark (a received row stays received, a waiting one
    // waits: the server takes either under its product); its stock is then recomputed under the
    // new code. Every statement by an index that leads with the merchant, the branch and the code.
    static void suivreChangementDeCode(SqliteDb& db, const QString& idSuc, const QString& idm, qint64 id, const QString& ancien,
                                       const QString& nouveau);
    // ---- What the server sends (stock_figures_serveur.cpp) ------------------------------------
    //
    // An opening balance stands for the stock the journal did not explain when it was laid. Laid
    // from a product's cache (its first movement, a reception meeting a product older than its
    // journal) or from the opening stock a product's sender holds for it, it counts the rows held
    // then, and every row written afterwards, here or received, counts on top of it. Laid from the
    // server's figure of a product, it counts what that figure counts: every row the server had
    // numbered at or before the position it gave with the figure (its change numbers), whether this
    // device held the row then or receives it later; the rows it numbered later count on top. The
    // position is recorded with the balance (table reports_serveur), so that nothing that happens
    // between (a failed step and its retry, a kill, a restart, the next run) changes what the
    // balance counts. A figure given without a position (a server that does not number its rows)
    // counts the rows held when it was laid only: every row received afterwards counts on top, so
    // that nothing a user typed is lost.

    // A product received with the server's figure of its stock (its cached quantity holds it),
    // the opening stock its sender holds for it when the received row carried one, and the
    // server's position its figure stands at when the server gave one.
    struct FigureRecue {
        QString barcode;
        std::optional<double> base;
        std::optional<qint64> position;
    };
    // The opening stock a received product row's sender holds for it (`_base`, as the upload sends
    // it and a server that keeps it serves it back), when the row carries a finite one.
    static std::optional<double> baseRecue(const QVariantMap& ligne);
    // The change number the server gave a row it serves (`_num`), when it gave one: for a product
    // row, the position its figure stands at (it counts every row of the product numbered at or
    // before it).
    static std::optional<qint64> numeroRecu(const QVariantMap& ligne);
    // The change number a movement or sale row's state was stored under, as the server serves it
    // (`_num_etat`, given when the row was numbered again since only to follow its product's new
    // code), else its change number: the number a figure's position is compared with, since a
    // figure counts the row as it stood at its own number.
    static std::optional<qint64> numeroDEtatRecu(const QVariantMap& ligne);
    // The same, of a row as the server's answer holds it (the dashboard import's direct writes).
    static std::optional<qint64> numeroDEtatRecu(const QJsonObject& ligne);
    // A state a movement or sale row held on the server before a change of it: the number it was
    // stored under and its effect on the stock.
    struct EtatAnterieur {
        qint64 numero = 0;
        double effet = 0;
    };
    // The states a row held before its changes on the server, oldest first.
    using EtatsAnterieurs = QList<EtatAnterieur>;
    // Those the server served with a movement or sale row: its short history of earlier states
    // (`_etats_avant`, a JSON list of [number, effect]), else the one state before its last change
    // (`_num_avant`, `_effet_avant`) a server that keeps no history serves; none when it served
    // neither. A figure laid between two of them counted the earlier one.
    static EtatsAnterieurs etatsAnterieursRecus(const QVariantMap& ligne);
    // Lays the opening balances of products just received. One whose figure came without the
    // server's position but with its sender's opening stock takes that stock: its stock is that
    // stock plus every row held here, whatever part of the sender's rows has arrived. Another
    // (every figure given at a position: the server's figure is the product's account, whatever
    // opening stock came with it) takes what the server's figure does not explain of
    // the rows here the server already counts (those it acknowledged), unless the figure is the
    // stock this device already holds (nothing moves), and records the figure's position. The
    // products' caches are recomputed; one transaction (or the caller's), whole or absent.
    static void poserReportsRecus(SqliteDb& db, const QString& idSuc, const QString& idm, const QList<FigureRecue>& produits);
    // The server's figure `qte` of a product this device already holds, given at the server's
    // `position`: the product's cache takes it and the product joins `figures`, which the caller
    // lays (poserReportsRecus) in the same transaction; its waiting rows then count on top. Nothing
    // for a figure without a position (it counts no row of the server's order), nor for one whose
    // balance already stands at that position (a page received again). True when it joined.
    static bool retenirFigure(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& barcode, const QVariant& qte,
                              std::optional<qint64> position, QList<FigureRecue>& figures);
    // The server's figure of a product, as an upload's answer names it with its position: of a
    // product row this device sent, by its row id here (`id`); of a product the movement or sale
    // rows sent name, by its branch, its code on the server and its key (`id` 0).
    struct FigureEnvoyee {
        qint64 id = 0;
        QVariant qte;
        std::optional<qint64> position;
        QString idSuc, barcode, iu;
    };
    // The figures an upload's answer (`corps`) names: the answer's "figures", each by its row's
    // `_lid` for the product rows it acknowledged (`acquittes`, their ids here), or, for the
    // products of the movement and sale rows it took, by branch, code and key, once every row sent
    // that names the product (its `_lids`) is among `acquittes`.
    static QList<FigureEnvoyee> figuresDeLEnvoi(const QByteArray& corps, const QSet<qint64>& acquittes);
    // Lays them, in one transaction of the caller (or its own), branch by branch: each product's
    // stock is the server's figure, its rows still waiting here counted on top. A product named by
    // its branch is the one of that key there, else the one of its code, and only while it holds
    // the server's code: one under another code takes its figure with the change, at its reception.
    static void poserFiguresEnvoyees(SqliteDb& db, const QString& idm, const QList<FigureEnvoyee>& figures);
    // An upload's answer (`corps`) and the ids here of the rows it posted that the server took:
    // the figures it names laid (figuresDeLEnvoi, then poserFiguresEnvoyees), for the roads that
    // post movement and sale rows to a script taking all or none.
    static void poserFiguresDeLaReponse(SqliteDb& db, const QString& idm, const QByteArray& corps, const QSet<qint64>& acquittes);
    // The rows a receiving road writes, unit by unit of its work (each unit one transaction), each
    // weighed as it is written, and the stock of the products a unit touched moved by the rows'
    // own effect before the unit ends: every unit leaves each product's cache equal to its journal,
    // as any other stock write does, whatever a kill cuts. One lives for a road's run, across its
    // units; a unit that fails ends the run. A row's `numero` is the change number the server
    // served it with, when it did.
    class LignesRecues {
    public:
        LignesRecues(SqliteDb& db, QString idSuc, QString idm) : _db(db), _idSuc(std::move(idSuc)), _idm(std::move(idm)) {}
        // Row `id` of `entre_sorties` or `ventes` was just inserted, a row this device did not
        // hold: a balance whose figure already counts it gives up its effect, so that the stock
        // stays; otherwise it counts on top, and a product that still holds its stock in its cache
        // alone gets its balance from that cache (as it stood before the unit's rows), which counts
        // none of the unit's rows.
        // `anterieurs`, the row's states before its changes, as the server served them: a balance
        // whose figure counted one of them and not the new state gives up the effect of the one it
        // counted (the latest numbered at or before its position), and the row's own counts on
        // top (a sale the figure counted live, received deleted, gives its goods back).
        void inseree(const QString& table, qint64 id, std::optional<qint64> numero = std::nullopt, const EtatsAnterieurs& anterieurs = {});
        // Row `id` is about to be changed in place by the server's state numbered `numero`, then
        // was: a balance whose figure already counts the new state gives up the difference it
        // makes; the product's stock is recomputed. `anterieurs`, the row's states before its
        // changes: a balance whose figure counted one of them and not the new state counted it
        // rather than the state held here, so it gives up the difference between the two, and the
        // change counts on top of the state the figure counted.
        void avantChangement(const QString& table, qint64 id, const QString& barcode, std::optional<qint64> numero,
                             const EtatsAnterieurs& anterieurs = {});
        void changee(const QString& table, qint64 id, const QString& barcode, std::optional<qint64> numero, const EtatsAnterieurs& anterieurs = {});
        // A row of the product's journal was changed in place, by a state the server did not
        // number: its stock is recomputed.
        void touchee(const QString& barcode);
        // The server's row `valeurs` of `f`'s table merged by its keys: inserted and weighed, or
        // updated in place and its product recomputed when it changed; false when the row met
        // waits to go up here (it keeps its change).
        bool fusionner(FusionLignes& f, const QList<QPair<QString, QVariant>>& cles, const QVariantMap& valeurs, const QString& barcode,
                       std::optional<qint64> numero = std::nullopt, const EtatsAnterieurs& anterieurs = {});
        // The row this device holds under the server's row key (`cles`: iu, idm, id_suc) but under
        // another code than `barcode`: the server moved it to that code (a barcode change made on
        // another device). Nothing held so: nullopt. Otherwise it is merged as `fusionner` merges
        // it, the stocks of both codes recomputed (the old code's product loses the row, the new
        // one's gains it); false when it waits to go up here (it keeps its change).
        std::optional<bool> fusionnerSousUnAutreCode(FusionLignes& f, const QList<QPair<QString, QVariant>>& cles, const QVariantMap& valeurs,
                                                     const QString& barcode, std::optional<qint64> numero = std::nullopt,
                                                     const EtatsAnterieurs& anterieurs = {});
        // The code a row received under `barcode` is written under: the one its product holds
        // here now (codeActuel), so that a row served under a code its product gave up lands on
        // that product and counts against its balance. Every receiving road of sale and movement
        // rows names its rows through it. Resolved once per code in the unit: a unit writes rows,
        // never a product's code, and a page brings a few codes for many rows (each resolution
        // reads the schema and two tables).
        QString codeDe(const QVariant& barcode);
        // The unit's end, in its transaction: lays the cache balances its rows call for and moves
        // the stock of the products it touched; returns them, in the order they came.
        QStringList terminer();

    private:
        // What a row of the journal adds to its product's stock, and what its product is.
        struct Pesee {
            QString barcode;
            double effet = 0;
            bool pose = false;     // the product has a live balance
            bool stocke = false;   // a stocked product holds the code
        };
        std::optional<Pesee> peser(const QString& table, qint64 id);
        // The position of the figure the product's balance was laid from, read once per unit.
        std::optional<qint64> position(const QString& bc);
        // Whether that figure counts the server's state numbered `numero`.
        bool compte(const QString& bc, std::optional<qint64> numero);
        // The earlier state of a row that figure counted: the latest numbered at or before its
        // position; none when it counted none of them (or has no position).
        std::optional<EtatAnterieur> etatCompte(const QString& bc, const EtatsAnterieurs& anterieurs);
        void toucher(const QString& bc);
        SqliteDb& _db;
        QString _idSuc, _idm;
        // The code each code received under resolves to here (codeDe), and whether this file
        // records code changes at all, read once per unit.
        QHash<QString, QString> _codes;
        std::optional<bool> _registreDesCodes;
        QSet<QString> _vus;
        QStringList _touches;
        // What the unit's rows add to each stocked product's journal, counted on top.
        QHash<QString, double> _effets;
        // The products to recompute from their whole journal (a row changed in place).
        QSet<QString> _complets;
        // The products without a balance whose cache this run has not yet weighed.
        QSet<QString> _aJuger;
        // Those it has: from then on each unit keeps their cache equal to their journal.
        QSet<QString> _juges;
        QHash<QString, std::optional<qint64>> _positions;
        std::optional<bool> _positionsDansLaBranche;
        // The rows about to change: their code and effect as they stood.
        struct Avant {
            QString barcode;
            double effet = 0;
        };
        QHash<QPair<QString, qint64>, Avant> _avant;
    };

    // The start-up self-healing of a device in local mode: negative opening balances, then per
    // branch (the user's and every branch of the merchant's products) ghost carts and the bulk
    // recompute. It lowers no opening balance for the rows written after it: those count on top.
    // Returns the repaired {id_suc, barcode} pairs; an error reaches the caller.
    struct BilanGuerison {
        int succursales = 0;
        QStringList branches;   // the branches treated, in their order
        int paniers = 0;
        QList<QVariantMap> repares;
        bool execute = false;
    };
    static BilanGuerison autoGuerison(SqliteDb& db, PreferencesStore& prefs);
    // The same for the merchant `idm` from his signed-in branch `idsuc`, on any connection (the
    // start's healing runs it in a worker: it touches every product of every branch).
    // `entreDeux` runs between two whole units (a step, a slice of a step): the start's healing
    // commits there, so that the other writers' transactions run between them.
    static BilanGuerison autoGuerison(SqliteDb& db, const QString& idm, const QString& idsuc,
                                      const std::function<void()>& entreDeux = {});
};
}
