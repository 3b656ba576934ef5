#pragma once
#include "serveur_demo.h"
#include <functional>
#include <optional>

namespace demo {

// A fault the synchronisation scripts play on command, for one script and action ("" for
// every action), the given number of times.
struct Panne {
    enum class Type {
        CouperAvant,     // drop the connection before storing anything
        Erreur500Apres,  // store, then answer HTTP 500
        CouperApres,     // store, then drop the connection
        RetenirApres,    // store, then hold the answer `secondes`
        NonJson,         // answer a body that is not JSON, storing nothing
        StatutErreur,    // answer status "error", storing nothing
        AckPartiel,      // store, acknowledge only the first `nombre` rows
        Rejeter,         // store the others, reject the rows of local ids `lids`
        AckInconnu,      // store, and acknowledge besides a local id never sent (`lids`)
    };
    Type type = Type::CouperAvant;
    int secondes = 0;
    int nombre = 0;
    QList<qint64> lids;
    int fois = 1;
    int sauter = 0;   // matching requests let through before the fault plays
};

void ajouterPanne(ServeurDemo& s, const QString& script, const QString& action, const Panne& p);
void viderPannes(ServeurDemo& s);
// Rows per page of the journal and reference pulls (500 unless set).
void definirTaillePage(ServeurDemo& s, int taille);
// The two access keys of the stock maintenance scripts; unset, every request is refused.
void definirClesEntretien(ServeurDemo& s, const QString& reancrage, const QString& cacheStock);
// The purge key of the data reset scripts; unset, every purge is refused.
void definirClePurge(ServeurDemo& s, const QString& cle);
// Lets the loopback control script `/zolt/test/pannes.php` add faults (the `--pannes` option).
void activerCommandesPannes(ServeurDemo& s, bool actif = true);

// The generic row store: rows of a table and merchant as stored (JSON objects), in change order.
QList<QJsonObject> lignesStockees(ServeurDemo& s, const QString& table, const QString& idm);
int nombreEnregistrements(ServeurDemo& s, const QString& table, const QString& idm);
// Stores rows as another device of the merchant would have sent them, each with its change number
// in the same commit. The server keeps its own figure of each product's stock in the product's
// row: a product new to it takes the opening stock its sender sent with it (`_base`) and the rows
// of its code already stored, or, sent without one, the quantity sent; from then on each movement
// or sale line stored moves it by the difference its new state makes, once per key, and the
// product's row takes the next change number.
void stockerLignes(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes);
// The same for the rows another script received: those without a row key are left out.
void stockerLignesAvecCle(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes);
// The same for product rows another script received, those without a row key left out: one
// product per code, the server's figure kept, as the upload stores them; `reponse` takes what the
// upload answers of them, by each row's `_lid` (its `id` on the sender when it came without one): the
// server's figure of each product kept at its position (`figures`), and the key each row sent with
// another one is stored under (`cles`).
void stockerProduitsEtRepondre(ServeurDemo& s, const QString& idm, const QList<QJsonObject>& lignes, QJsonObject& reponse);
// What a store of movement or sale rows answers their sender, whatever the script that stored them:
// the server's figure of each product the rows name, at its position, by branch, code and key,
// with the `_lid` of each row sent that names it (its `id` on the sender when it came without one)
// (`figures`). Rows without a row key name nothing.
void repondreFiguresDesLignes(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes, QJsonObject& reponse);
// The same for a whole table sent again by a device: a stored row that is deleted (`status` "1")
// stays as it is when the row sent is live, since a deletion is final and the live copy older.
void stockerSansRanimer(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes);

// A table whose rows another script keeps under a rule of its own: the background
// synchronisation's upload hands that script the rows it accepted, inside its own transaction,
// instead of storing them itself, so that every road into the table meets the same rule.
using GardienTable = void (*)(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes);
void confierTable(const QString& table, GardienTable gardien);
// A table whose rows hold figures the server keeps from other rows it stores (an invoice's paid
// amount from its payments, a learner's paid fee from his fee payments), or whose rows move such
// figures: every write of its rows into the store, whatever the road (an upload, a script, a
// test's seeding), hands the rows to its rule inside the write's savepoint. The rule stores the
// rows it keeps, as it keeps them, through `stocker` (the plain write, which numbers a row only
// where it changed), and stores again through `stockerDans` the rows of other tables whose figures
// they moved. The rows go to the store with the columns they came with; `id`, `_lid` and `_num`
// are dropped by the write.
using StockerLignes = std::function<void(const QList<QJsonObject>&)>;
using RegleFigures = void (*)(zolt::SqliteDb& magasin, const QString& idm, const QList<QJsonObject>& lignes, const StockerLignes& stocker);
void tenirFigures(const QString& table, RegleFigures regle);
// Writes and reads by key of the row store, for the rules of figures.
void stockerDans(zolt::SqliteDb& magasin, const QString& table, const QString& idm, const QList<QJsonObject>& lignes);
std::optional<QJsonObject> ligneStockee(zolt::SqliteDb& magasin, const QString& table, const QString& idm, const QString& iu);
// The stored copy of one key, when there is one.
std::optional<QJsonObject> ligneStockee(ServeurDemo& s, const QString& table, const QString& idm, const QString& iu);
// The change number of each stored row of a table of the merchant, by its key.
QHash<QString, qint64> numerosStockes(ServeurDemo& s, const QString& table, const QString& idm);
// The numbers each stored movement or sale row of the merchant is served with beside its data, as
// the downloads serve them (`_num`, and `_num_etat`, `_num_avant`, `_effet_avant`, `_etats_avant` when
// set), by its key.
QHash<QString, QJsonObject> numerosDeStockStockes(ServeurDemo& s, const QString& table, const QString& idm);
// The stored rows of a table of one branch of the merchant, in the order they were first stored.
QList<QJsonObject> lignesDeSuccursale(ServeurDemo& s, const QString& table, const QString& idm, const QString& idsuc);
// Gives the stored row of a key the next change number: the pulls serve it again, as if just
// written, to a device that went past it while its own copy was waiting to go up.
void renumeroter(ServeurDemo& s, const QString& table, const QString& idm, const QString& iu);
}
