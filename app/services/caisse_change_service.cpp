/*
 * Keeps the cash ledger of a cashier by merchant, branch and currency: it reads balances, refuses
 * outflows that exceed them and records movements. Each public operation that starts on its own
 * takes a fresh CaisseCtx, whose enLigne flag sends it either to the server script or to the local
 * table. The row built by ligneMouvement serves both paths, as an inserted record or as the source
 * of the posted fields. Checking funds and writing a movement are separate steps: no writing
 * method checks the balance, so the caller checks first. Callers that hold a transaction use the
 * local variants with their own CaisseCtx.
 */
#include "services/echec_base.h"
#include "services/caisse_change_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <stdexcept>

namespace zolt {

namespace {
const QString tableCaisse = QStringLiteral("caisse_change");

// The comparison is exact: "Oui" or "1" counts as off.
bool estOui(const QString& cle) { return prefs().texte(cle) == QStringLiteral("oui"); }

QString erreurTexte(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The fields of "add_mouvement", in the script's order; the amount as its shortest decimal text.
ChampsFormulaire champsMouvement(const QVariantMap& ligne)
{
    ChampsFormulaire champs = champsDe("action", QStringLiteral("add_mouvement"));
    // These names must match the keys that ligneMouvement fills, since a key missing from the row
    // would go out as an empty text, without an error. The row's `status` is not posted.
    for (const char* cle : {"iu", "idm", "id_suc", "caissier_iu", "caissier_nom", "devise", "sens", "montant", "type", "reference", "libelle",
                            "date_operation", "heure", "user"}) {
        const QString c = QString::fromLatin1(cle);
        // The row holds the amount as a number and the other fields as text, so the amount alone
        // needs a number format of its own.
        if (c == QStringLiteral("montant"))
            champs.append(qMakePair(c, nombres::reelCourt(ligne.value(c).toDouble())));
        else
            champs.append(qMakePair(c, ligne.value(c).toString()));
    }
    // Sent as 0 with every movement: the refusal for lack of funds is decided on this side, by
    // refusFonds, before the movement is recorded.
    champs.append(qMakePair(QStringLiteral("check_funds"), QStringLiteral("0")));
    return champs;
}

// The balance the database keeps per cashier, branch and currency (one row per name the cashier
// went by), found by its key: a funds check costs the same however long the ledger grows.
const QString sqlSoldeTenu = QStringLiteral(
        "SELECT TOTAL(entrees) - TOTAL(sorties) AS solde FROM caisse_change_soldes WHERE idm = ? AND caissier_iu = ? AND id_suc = ? AND devise = ?");
// The live rows summed, where an older ledger could not keep its balances.
const QString sqlSolde = QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN sens = 'entree' THEN montant ELSE 0 END), 0) - "
        "COALESCE(SUM(CASE WHEN sens = 'sortie' THEN montant ELSE 0 END), 0) AS solde "
        "FROM caisse_change WHERE status = '0' AND idm = ? AND id_suc = ? AND caissier_iu = ? AND devise = ?");
}

QString CaisseChangeService::script() { return QStringLiteral("/zolt/mob/api_caisse_change.php"); }

// Read once at the start of an operation and then passed along, so that the whole operation keeps
// the same mode and identity even if a preference changes while it awaits.
CaisseCtx CaisseChangeService::_ctx()
{
    CaisseCtx c;
    c.gestion = estOui(QStringLiteral("gestion_solde_caisse"));
    c.conditionne = estOui(QStringLiteral("solde_conditionne_sortie"));
    c.enLigne = estOui(QStringLiteral("internet_only"));
    c.idm = prefs().texte(QStringLiteral("idm"));
    c.email = prefs().texte(QStringLiteral("email"));
    c.nom = prefs().texte(QStringLiteral("nom"));
    return c;
}

// The time part is 17 digits, from the year down to the millisecond, so keys made at different
// times sort in the order of the local clock.
QString CaisseChangeService::nouvelleCle()
{
    // Keys of one millisecond are told apart by their draws, which never come twice.
    return QStringLiteral("CC") + Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + rand4();
}

QString CaisseChangeService::_typeFr(const QString& type)
{
    static const QHash<QString, QString> libelles{
            {QStringLiteral("INITIAL"), QStringLiteral("Solde initial")},
            {QStringLiteral("DEPOT"), QStringLiteral("Dépôt")},
            {QStringLiteral("RETRAIT"), QStringLiteral("Retrait")},
            {QStringLiteral("FRAIS"), QStringLiteral("Frais de retrait")},
            {QStringLiteral("CHANGE_IN"), QStringLiteral("Change (entrée)")},
            {QStringLiteral("CHANGE_OUT"), QStringLiteral("Change (sortie)")},
            {QStringLiteral("DEPENSE"), QStringLiteral("Dépense")},
            {QStringLiteral("DISPATCH_OUT"), QStringLiteral("Dotation (sortie)")},
            {QStringLiteral("DISPATCH_IN"), QStringLiteral("Dotation (entrée)")},
            {QStringLiteral("RESTITUTION_OUT"), QStringLiteral("Restitution (sortie)")},
            {QStringLiteral("RESTITUTION_IN"), QStringLiteral("Restitution (entrée)")},
    };
    // The second argument is the fallback: "DEPOT" gives "Dépôt", while a type absent from the
    // table comes back unchanged.
    return libelles.value(type, type);
}

// Each call draws a new key, so calling it twice for one movement makes two movements. The map's
// keys are the column names of the local table.
QVariantMap CaisseChangeService::ligneMouvement(const CaisseCtx& ctx, const QString& date, const QString& devise, const QString& idSuc,
                                                const QString& libelle, const QString& reference, const QString& sens, double montant,
                                                const QString& type)
{
    QVariantMap l;
    l.insert(QStringLiteral("iu"), nouvelleCle());
    l.insert(QStringLiteral("idm"), ctx.idm);
    l.insert(QStringLiteral("id_suc"), idSuc);
    l.insert(QStringLiteral("caissier_iu"), ctx.email);
    l.insert(QStringLiteral("caissier_nom"), ctx.nom);
    l.insert(QStringLiteral("devise"), devise);
    l.insert(QStringLiteral("sens"), sens);
    l.insert(QStringLiteral("montant"), montant);
    l.insert(QStringLiteral("type"), type);
    l.insert(QStringLiteral("reference"), reference);
    l.insert(QStringLiteral("libelle"), libelle);
    l.insert(QStringLiteral("date_operation"), date);
    // The hour is that of the recording, whereas the date comes from the caller: a movement
    // entered for another day still carries the present time.
    l.insert(QStringLiteral("heure"), Horloge::maintenant().toString(QStringLiteral("HH:mm:ss")));
    l.insert(QStringLiteral("user"), ctx.nom);
    // "0" marks a live row, the only kind that the summing query counts.
    l.insert(QStringLiteral("status"), QStringLiteral("0"));
    return l;
}

// Entries of 500 and exits of 120 give 380. With no movement both queries give 0, and the result
// may be negative when exits exceed entries.
double CaisseChangeService::soldeLocal(Transaction& t, const QString& idm, const QString& idSuc, const QString& caissier, const QString& devise)
{
    // The two queries bind the cashier and the branch in opposite orders; swapping them would
    // raise no error and simply match no row.
    const Lignes l = t.db().tableExiste(QStringLiteral("caisse_change_soldes")) ? t.rawQuery(sqlSoldeTenu, {idm, caissier, idSuc, devise})
                                                                               : t.rawQuery(sqlSolde, {idm, idSuc, caissier, devise});
    return l.isEmpty() ? 0.0 : nombres::lireDecimal(l.first().value(QStringLiteral("solde")));
}

// Works on a balance the caller already has, whether read locally or from the server. With 100
// available, an outflow of 100 passes and one of 150 is refused.
std::optional<QString> CaisseChangeService::refusFonds(const CaisseCtx& ctx, double solde, double montant, const QString& devise)
{
    if (!ctx.gestion || !ctx.conditionne) return std::nullopt;
    if (!nombres::depasse(montant, solde, devise)) return std::nullopt;
    return QStringLiteral("Fonds insuffisants : disponible ") + nombres::montantAuPlusDeuxDecimales(solde) + QLatin1Char(' ') + devise;
}

std::optional<QString> CaisseChangeService::verifierFondsLocal(Transaction& t, const CaisseCtx& ctx, const QString& devise, const QString& idSuc,
                                                               double montant)
{
    // refusFonds makes the same test, but making it here first spares the balance query when no
    // refusal is possible.
    if (!ctx.gestion || !ctx.conditionne) return std::nullopt;
    // The balance is read through the caller's transaction, so the check and the write that
    // follows it there rest on the same state.
    return refusFonds(ctx, soldeLocal(t, ctx.idm, idSuc, ctx.email, devise), montant, devise);
}

// False means there was nothing to write, not that the write failed. The funds are not checked
// here: for an outflow, call verifierFondsLocal earlier in the same transaction.
bool CaisseChangeService::ecrireMouvementLocal(Transaction& t, const CaisseCtx& ctx, const QString& date, const QString& devise,
                                               const QString& idSuc, const QString& libelle, const QString& reference, const QString& sens,
                                               double montant, const QString& type)
{
    // Written as !(montant > 0) rather than montant <= 0 so that a NaN amount is turned away too.
    if (!ctx.gestion || !(montant > 0)) return false;
    t.insert(tableCaisse, ligneMouvement(ctx, date, devise, idSuc, libelle, reference, sens, montant, type), Conflit::Remplacer);
    return true;
}

// Answers even when the ledger is switched off, as only the mode is tested. The texts are taken by
// value because the coroutine still needs them after it has been suspended.
QCoro::Task<double> CaisseChangeService::soldeDisponible(QString devise, QString idSuc)
{
    const CaisseCtx ctx = _ctx();
    try {
        if (ctx.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_soldes"), "idm", ctx.idm, "id_suc", idSuc, "caissier_iu", ctx.email);
            const QString chemin = script();
            const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(15));
            if (!r.succes()) {
                journal(QStringLiteral("⚠️ [CaisseChange] solde indisponible : ") + (r.ok ? r.message() : r.erreur));
                co_return 0.0;
            }
            // The reply lists one balance per currency; a currency that is not in the list has a
            // balance of 0.
            for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) {
                const QVariantMap l = v.toObject().toVariantMap();
                if (l.value(QStringLiteral("devise")).toString() == devise) co_return nombres::lireDecimal(l.value(QStringLiteral("solde")));
            }
            co_return 0.0;
        }
        // The base must be open before the synchronous transaction below can use it.
        co_await bdd().database();
        co_return bdd().transaction([&](Transaction& t) { return soldeLocal(t, ctx.idm, idSuc, ctx.email, devise); });
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [CaisseChange] solde indisponible : ") + erreurTexte(e));
    }
    // An unreadable balance counts as 0, so that bloquerSiFondsInsuffisants then refuses an
    // outflow instead of letting it through unchecked.
    co_return 0.0;
}

// Suits callers that record the movement later, in either mode. The balance is not held in
// between; where check and write must stand together locally, use verifierFondsLocal and
// ecrireMouvementLocal in one transaction.
QCoro::Task<std::optional<QString>> CaisseChangeService::bloquerSiFondsInsuffisants(QString devise, QString idSuc, double montant)
{
    const CaisseCtx ctx = _ctx();
    if (!ctx.gestion || !ctx.conditionne) co_return std::nullopt;
    const double solde = co_await soldeDisponible(devise, idSuc);
    co_return refusFonds(ctx, solde, montant, devise);
}

// An empty result also covers the ledger being off or an amount not above 0, so it does not prove
// that a row exists. Failures are returned as text rather than thrown.
QCoro::Task<std::optional<QString>> CaisseChangeService::enregistrerMouvement(QString date, QString devise, QString idSuc, QString libelle,
                                                                              QString reference, QString sens, double montant, QString type)
{
    const CaisseCtx ctx = _ctx();
    if (!ctx.gestion || !(montant > 0)) co_return std::nullopt;
    // Built before any await, so the key and the hour are settled once, whichever path stores the
    // row.
    const QVariantMap ligne = ligneMouvement(ctx, date, devise, idSuc, libelle, reference, sens, montant, type);
    QString echec;
    try {
        if (ctx.enLigne) {
            const ChampsFormulaire champs = champsMouvement(ligne);
            // One key per movement: a post sent twice is stored once by the server.
            const QString chemin = script();
            const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(20));
            // Checked from the outside in: the exchange itself, then the HTTP status, then the
            // script's own verdict, so the text names the first level that failed.
            if (!r.ok)
                echec = r.erreur;
            else if (r.statutHttp != 200)
                echec = QStringLiteral("HTTP ") + QString::number(r.statutHttp);
            else if (!r.succes())
                echec = r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message();
        } else {
            co_await bdd().database();
            bdd().insert(tableCaisse, ligne, Conflit::Remplacer);
        }
    } catch (const std::exception& e) {
        echec = texteEchec(e, QStringLiteral("la base de données l'a refusé."));
    }
    if (echec.isEmpty()) co_return std::nullopt;
    // A DEPOT answered with status 500 gives "Mouvement de caisse non enregistré (DEPOT) : HTTP
    // 500".
    const QString texte = QStringLiteral("Mouvement de caisse non enregistré (") + type + QStringLiteral(") : ") + echec;
    journal(QStringLiteral("⚠️ [CaisseChange] ") + texte);
    co_return texte;
}
}
