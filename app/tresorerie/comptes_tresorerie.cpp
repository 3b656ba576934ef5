/*
 * Keeps each merchant's treasury accounts in a local table and exchanges them with the server. An
 * account is known by its name and idm together, not by its id: adding, receiving and removing
 * duplicates all go by that pair. Status 0 is live, and a deletion only sets 1, so that envoyer,
 * which posts all the merchant's rows, passes it on. Failed exchanges are thrown, while a refusal
 * by the server comes back as a result.
 */
#include "tresorerie/comptes_tresorerie.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/mode_paiement_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace zolt::comptes_tresorerie {

namespace {
// Serves both the first creation and the rebuild in retirerContraintes, so it must stay free of
// unique constraints, or the rebuild would bring them back.
const QString creation = QStringLiteral("CREATE TABLE compte_tresorerie (id INTEGER PRIMARY KEY AUTOINCREMENT, compte TEXT, idm TEXT, status INTEGER DEFAULT 0)");
}

bool estParDefaut(const QString& compte) { return PaymentModeService::modesParDefaut().contains(compte); }

// For one pair, rows 3 (deleted), 5 and 8 (both live) leave 5: the comparison with 0 sorts live
// rows first, then the id decides. IS makes two NULLs equal; with "=" a NULL name or idm would put
// a NULL in the list, and NOT IN would then delete nothing at all.
int supprimerDoublons()
{
    // A live row wins over a deleted one, then the oldest; rows of other merchants never merge.
    return bdd().rawUpdate(QStringLiteral(
        "DELETE FROM compte_tresorerie WHERE id NOT IN (SELECT (SELECT c2.id FROM compte_tresorerie c2 WHERE c2.compte IS c.compte "
        "AND c2.idm IS c.idm ORDER BY CAST(COALESCE(c2.status, 0) AS INTEGER) <> 0, c2.id LIMIT 1) FROM compte_tresorerie c GROUP BY c.compte, c.idm)"));
}

// True only when the table was made by this call. The default accounts are inserted on that
// occasion alone, so a later start does not add them again.
bool creerSiAbsente(const QString& idm)
{
    if (!bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='compte_tresorerie'")).isEmpty()) {
        journal(QStringLiteral("La table 'compte_tresorerie' existe déjà."));
        return false;
    }
    bdd().execute(creation);
    DatabaseService::viderCacheColonnes();
    journal(QStringLiteral("La table 'compte_tresorerie' a été créée avec succès."));
    PaymentModeService::insererModesParDefaut(bdd(), idm, true);
    journal(QStringLiteral("Vérification des comptes par défaut terminée."));
    return true;
}

bool retirerContraintes()
{
    bool contrainte = false;
    // The primary key's own index is unique too and has to stay, hence the test on the origin.
    for (const auto& i : bdd().rawQuery(QStringLiteral("PRAGMA index_list('compte_tresorerie')")))
        if (i.value(QStringLiteral("origin")).toString() != QLatin1String("pk") && i.value(QStringLiteral("unique")).toInt() == 1) contrainte = true;
    if (!contrainte) return false;
    // SQLite cannot drop a UNIQUE constraint from a table, so the table is rebuilt under its name.
    // The transaction brings the old one back if a step fails, and the ids are copied so that
    // references to them still hold.
    bdd().transaction([](Transaction& t) {
        t.execute(QStringLiteral("ALTER TABLE compte_tresorerie RENAME TO compte_tresorerie_old"));
        t.execute(creation);
        t.execute(QStringLiteral("INSERT INTO compte_tresorerie (id, compte, idm, status) SELECT id, compte, idm, status FROM compte_tresorerie_old"));
        t.execute(QStringLiteral("DROP TABLE compte_tresorerie_old"));
    });
    DatabaseService::viderCacheColonnes();
    return true;
}

int nombreVivants(const QString& idm)
{
    return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) as count FROM compte_tresorerie WHERE idm = ? AND status = ?"), {idm, 0})
        .value(0).value(QStringLiteral("count")).toInt();
}

Lignes vivants(const QString& idm)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM compte_tresorerie WHERE idm = ? AND status = ? ORDER BY compte ASC"), {idm, 0});
}

// The name is trimmed both in the row and in the condition, so " Cash " meets an existing "Cash".
// The condition ignores status: a deleted account of that name answers Existe as well.
Ajout ajouter(const QString& idm, const QString& compte)
{
    const QVariantMap ligne{{QStringLiteral("compte"), compte.trimmed()}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), 0}};
    return bdd().insertSiAbsent(table, ligne, QStringLiteral("compte = ? AND idm = ?"), {compte.trimmed(), idm}) ? Ajout::Cree : Ajout::Existe;
}

void supprimer(const QVariant& id) { bdd().update(table, {{QStringLiteral("status"), 1}}, QStringLiteral("id = ?"), {id}); }

// There is no mark for rows already sent: each call posts them all, live and deleted.
QCoro::Task<QString> envoyer(QString idm)
{
    co_await bdd().database();
    const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT id, compte, idm, status FROM compte_tresorerie WHERE idm = ?"), {idm});
    if (lignes.isEmpty()) throw std::runtime_error("Aucune donnée à synchroniser !");
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    const QString json = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    const ReponseApi r = co_await ApiHttp::postUnique(scriptEnvoi, champsDe(QStringLiteral("comptes"), json, QStringLiteral("idm"), idm),
                                                      std::chrono::seconds(30));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error("Erreur serveur");
    if (!r.jsonValide) throw std::runtime_error(r.erreurJson.toStdString());
    co_return r.succes() ? QString() : r.message();
}

QCoro::Task<bool> recevoir(QString idm, std::chrono::milliseconds delai)
{
    const ReponseApi r = co_await ApiHttp::instance().postLecture(scriptReception, champsDe(QStringLiteral("idm"), idm), delai);
    if (!r.ok) throw std::runtime_error((r.delaiDepasse ? QStringLiteral("Délai d’attente de la requête dépassé") : r.erreur).toStdString());
    if (r.statutHttp != 200) throw std::runtime_error("Erreur serveur");
    if (!r.jsonValide) throw std::runtime_error(r.erreurJson.toStdString());
    // False means that nothing was touched locally; an empty list of accounts still gives true.
    if (!r.succes() || !r.json.contains(QStringLiteral("comptesTreso"))) co_return false;
    co_await bdd().database();
    for (const auto& v : r.json.value(QStringLiteral("comptesTreso")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString compte = texteValeur(o.value(QStringLiteral("compte"))), sonIdm = texteValeur(o.value(QStringLiteral("idm")));
        // A missing or null status counts as live. The text "0" becomes the integer 0 in the
        // INTEGER column, so the readers that ask for 0 find it.
        const QVariant statut = o.contains(QStringLiteral("status")) && !o.value(QStringLiteral("status")).isNull()
                                    ? o.value(QStringLiteral("status")).toVariant()
                                    : QVariant(QStringLiteral("0"));
        // The server's status replaces the local one on every row of the pair; only when no row
        // matched is the account inserted, so receiving the same list twice adds nothing.
        if (bdd().update(table, {{QStringLiteral("status"), statut}}, QStringLiteral("compte = ? AND idm = ?"), {compte, sonIdm}) == 0)
            bdd().insert(table, {{QStringLiteral("compte"), compte}, {QStringLiteral("idm"), sonIdm}, {QStringLiteral("status"), statut}});
    }
    co_return true;
}
}
