/*
 * Writes cash movements either by posting them to the server or by inserting rows in the local
 * ledger table, as ctx.enLigne decides. An online record ends once the server's answer is verified
 * and inserts nothing locally. That answer goes through objetCaisse, which rules out transport,
 * HTTP and JSON failures before the status is read. The recording methods let exceptions reach the
 * caller, whereas the two list loaders log them and return a fallback. The coroutines await
 * database() before they touch local tables.
 */
#include "change/mouvements_caisse.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace zolt {

namespace {

const QString tableLedger = QStringLiteral("caisse_change");

// A missing key gives an invalid QVariant, which counts as null, so an absent column and a NULL
// one both read as an empty string.
QString texteDe(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Builds a cashier from a server object or a local login row. The two name the branch column
// differently, so the caller passes that key in cleSuc.
CaissierChange caissierDe(const QVariantMap& l, const QString& cleSuc)
{
    CaissierChange c{texteDe(l.value(QStringLiteral("email"))), texteDe(l.value(QStringLiteral("nom"))),
                     texteDe(l.value(QStringLiteral("role"))), texteDe(l.value(cleSuc))};
    // Only an absent or null role becomes "User"; a role stored as an empty string stays empty.
    if (!l.contains(QStringLiteral("role")) || l.value(QStringLiteral("role")).isNull()) c.role = QStringLiteral("User");
    // A login row whose "idsuc" is empty falls back to "id_suc"; for server rows that is already
    // the key read, so there is nothing more to try.
    if (c.idSuc.isEmpty() && cleSuc != QStringLiteral("id_suc")) c.idSuc = texteDe(l.value(QStringLiteral("id_suc")));
    return c;
}

// One ledger row, for an opening balance or for either side of a transfer. The amount is stored as
// given and the direction lies in sens alone. caissier is whose cash moves, while "user" is the
// signed-in user, so the two differ on the receiving row of a transfer. Status "0" marks the row
// live, as opposed to the "1" of a deleted one.
QVariantMap ligneTransfert(const ContexteCaisse& ctx, const QString& iu, const QString& idSuc, const QString& caissier, const QString& nom,
                           const QString& devise, const QString& sens, double montant, const QString& type, const QString& reference,
                           const QString& contrepartie, const QString& libelle, const QString& date, const QString& heure)
{
    return {{QStringLiteral("iu"), iu},
            {QStringLiteral("idm"), ctx.idm},
            {QStringLiteral("id_suc"), idSuc},
            {QStringLiteral("caissier_iu"), caissier},
            {QStringLiteral("caissier_nom"), nom},
            {QStringLiteral("devise"), devise},
            {QStringLiteral("sens"), sens},
            {QStringLiteral("montant"), montant},
            {QStringLiteral("type"), type},
            {QStringLiteral("reference"), reference},
            {QStringLiteral("contrepartie_iu"), contrepartie},
            {QStringLiteral("libelle"), libelle},
            {QStringLiteral("date_operation"), date},
            {QStringLiteral("heure"), heure},
            {QStringLiteral("user"), ctx.nom},
            {QStringLiteral("status"), QStringLiteral("0")}};
}
}

nombres::Saisie MouvementsCaisse::saisieMontant(const QString& texte, const QString& devise)
{
    return nombres::lireSaisieMontant(texte, devise, {.zeroPermis = false});
}

std::optional<double> MouvementsCaisse::lireMontant(QString texte, QString devise)
{
    const nombres::Saisie m = saisieMontant(texte, devise);
    if (!m) return std::nullopt;
    return m.valeur;
}

// 12.5 goes out as "12.5" and 1500 as "1500.0". The text doesn't depend on the user's locale,
// since QString::number always writes a point.
QString MouvementsCaisse::montantServeur(double montant)
{
    QString t = QString::number(montant, 'g', QLocale::FloatingPointShortest);
    // The shortest form may be scientific: 100000000 gives "1e+08", rewritten here as "100000000".
    // This must come before the ".0" is added, or the result would be "1e+08.0".
    if (t.contains(QLatin1Char('e'))) t = QString::number(montant, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.'))) t += QStringLiteral(".0");
    return t;
}

namespace {
// The ledger script's answer as an object, whatever its status.
QJsonObject objetCaisse(const ReponseApi& r)
{
    // The checks run from the outside in: without a completed exchange the HTTP status means
    // nothing, and without a 200 the body is not worth parsing.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200)
        throw std::runtime_error((QStringLiteral("Serveur indisponible (HTTP ") + QString::number(r.statutHttp) +
                                  QStringLiteral("). Vérifiez que api_caisse_change.php est bien déployé."))
                                         .toStdString());
    const QByteArray corps = r.corps.trimmed();
    const QJsonDocument d = QJsonDocument::fromJson(corps);
    // An empty body, invalid JSON and a top-level array all end here. The first 200 characters are
    // quoted so that a script's plain-text error can be seen in the message.
    if (!d.isObject())
        throw std::runtime_error((QStringLiteral("Réponse non-JSON du serveur (api_caisse_change.php absent ou en erreur). Début de la réponse : ") +
                                  QString::fromUtf8(corps).left(200))
                                         .toStdString());
    return d.object();
}

// Never returns, so callers go on as if the status were good. A message that is missing or is not
// a string reads as empty and takes the default text.
[[noreturn]] void refusCaisse(const QJsonObject& o)
{
    const QString m = o.value(QStringLiteral("message")).toString();
    throw std::runtime_error((m.isEmpty() ? QStringLiteral("Erreur serveur") : m).toStdString());
}
}

void MouvementsCaisse::verifierReponse(const ReponseApi& r)
{
    const QJsonObject o = objetCaisse(r);
    const QString statut = o.value(QStringLiteral("status")).toString();
    // Tested before the general refusal so that the balance travels with the exception.
    // FondsInsuffisants derives from std::runtime_error, so a caller must catch it first to tell
    // it apart.
    if (statut == QStringLiteral("insufficient")) throw FondsInsuffisants(nombres::lireDecimal(o.value(QStringLiteral("solde")).toVariant()));
    if (statut != QStringLiteral("success")) refusCaisse(o);
}

// Unlike verifierReponse, it gives "insufficient" no special treatment: that status becomes an
// ordinary refusal carrying the server's message.
QJsonObject MouvementsCaisse::lireSucces(const ReponseApi& r)
{
    const QJsonObject o = objetCaisse(r);
    if (o.value(QStringLiteral("status")).toString() != QStringLiteral("success")) refusCaisse(o);
    return o;
}

// Uses the same calculation as the funds check of a local transfer, but in a transaction of its
// own. The figure can therefore be out of date by the time a transfer is recorded, which is why
// enregistrerTransfert computes it again.
double MouvementsCaisse::soldeLocal(const QString& idm, const QString& idSuc, const QString& caissier, const QString& devise)
{
    return DatabaseService::instance().transaction([&](Transaction& t) { return CaisseChangeService::soldeLocal(t, idm, idSuc, caissier, devise); });
}

// ctx is taken by value because the coroutine still needs it after it suspends; a reference could
// outlive the caller's object.
QCoro::Task<QList<CaissierChange>> MouvementsCaisse::chargerCaissiers(ContexteCaisse ctx)
{
    QList<CaissierChange> liste;
    try {
        if (ctx.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_caissiers"), "idm", ctx.idm);
            const QString chemin = CaisseChangeService::script();
            const ReponseApi r = co_await ApiHttp::instance().postLecture(chemin, champs, std::chrono::seconds(20));
            // An unsuccessful answer gives an empty list without a log line; only exceptions are
            // logged.
            if (!r.succes()) co_return liste;
            for (const auto& v : r.json.value(QStringLiteral("data")).toArray())
                liste.append(caissierDe(v.toObject().toVariantMap(), QStringLiteral("id_suc")));
        } else {
            co_await DatabaseService::instance().database();
            RequeteOptions o;
            o.where = QStringLiteral("idm=?");
            o.whereArgs = {ctx.idm};
            for (const auto& l : DatabaseService::instance().query(QStringLiteral("login"), o)) liste.append(caissierDe(l, QStringLiteral("idsuc")));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("[CAISSE] caissiers indisponibles : ") + QString::fromUtf8(e.what()));
        // Drops cashiers already appended before the exception, so the form gets a full list or
        // none.
        liste.clear();
    }
    co_return liste;
}

// Both sources skip empty codes. Whatever goes wrong, the caller receives at least the two default
// currencies.
QCoro::Task<QStringList> MouvementsCaisse::chargerDevises(ContexteCaisse ctx)
{
    QStringList codes;
    try {
        if (ctx.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", ctx.idm);
            const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_devises.php"), champs, std::chrono::seconds(15));
            // A body that is not a JSON object parses to an empty one, whose status cannot be
            // "success"; the code then falls through to the defaults instead of throwing.
            const QJsonObject o = QJsonDocument::fromJson(r.corps).object();
            if (r.ok && o.value(QStringLiteral("status")).toString() == QStringLiteral("success"))
                for (const auto& v : o.value(QStringLiteral("data")).toArray()) {
                    const QString c = texteDe(v.toObject().value(QStringLiteral("devise")).toVariant());
                    // The server list may repeat a code: USD, FC, USD becomes USD, FC. The local
                    // query needs no such test because it selects DISTINCT.
                    if (!c.isEmpty() && !codes.contains(c)) codes.append(c);
                }
        } else {
            co_await DatabaseService::instance().database();
            for (const auto& l : DatabaseService::instance().rawQuery(QStringLiteral("SELECT DISTINCT devise FROM devises WHERE idm=? AND status='0'"), {ctx.idm})) {
                const QString c = texteDe(l.value(QStringLiteral("devise")));
                if (!c.isEmpty()) codes.append(c);
            }
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("[CAISSE] devises indisponibles : ") + QString::fromUtf8(e.what()));
        // Emptying a partial list is what makes the default below apply after a failure.
        codes.clear();
    }
    if (codes.isEmpty()) codes = {QStringLiteral("USD"), QStringLiteral("FC")};
    co_return codes;
}

// The amount is not checked here; refusing zero or unreadable input is the work of saisieMontant,
// before this call. Key and time are set before the branch, so both paths use the same kind of
// values.
QCoro::Task<> MouvementsCaisse::enregistrerInitial(ContexteCaisse ctx, QString date, QString devise, QString idSuc, double montant)
{
    const QString cle = CaisseChangeService::nouvelleCle();
    const QString heure = Horloge::maintenant().toString(QStringLiteral("HH:mm:ss"));
    if (ctx.enLigne) {
        const ChampsFormulaire champs =
                champsDe("action", QStringLiteral("set_initial"), "iu", cle, "idm", ctx.idm, "id_suc", idSuc, "caissier_iu", ctx.email, "caissier_nom",
                         ctx.nom, "devise", devise, "montant", montantServeur(montant), "date_operation", date, "heure", heure, "user", ctx.nom);
        const QString chemin = CaisseChangeService::script();
        const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(20));
        verifierReponse(r);
        co_return;
    }
    co_await DatabaseService::instance().database();
    QVariantMap l = ligneTransfert(ctx, cle, idSuc, ctx.email, ctx.nom, devise, QStringLiteral("entree"), montant, QStringLiteral("INITIAL"), QString(),
                                   QString(), QStringLiteral("Solde initial"), date, heure);
    // An opening balance has no other side. Removing the two keys leaves these columns out of the
    // insert, so they take the table's default rather than an empty string.
    l.remove(QStringLiteral("reference"));
    l.remove(QStringLiteral("contrepartie_iu"));
    DatabaseService::instance().insert(tableLedger, l, Conflit::Remplacer);
}

// The signed-in user gives the cash in both cases; dotation only changes the types, the labels and
// who is named administrator to the server. Both rows are booked in idSuc, and the branch held in
// autre is not read.
QCoro::Task<> MouvementsCaisse::enregistrerTransfert(ContexteCaisse ctx, bool dotation, QString date, QString devise, QString idSuc,
                                                     CaissierChange autre, double montant)
{
    // One key serves the whole transfer: locally it is the reference shared by both rows, and with
    // a suffix it gives each row its own iu.
    const QString cle = CaisseChangeService::nouvelleCle();
    const QString heure = Horloge::maintenant().toString(QStringLiteral("HH:mm:ss"));
    if (ctx.enLigne) {
        // The server names the administrator and the cashier; the giver is the signed-in user.
        const QString adminIu = dotation ? ctx.email : autre.email, adminNom = dotation ? ctx.nom : autre.nom;
        const QString userIu = dotation ? autre.email : ctx.email, userNom = dotation ? autre.nom : ctx.nom;
        // Online, the funds check is left to the server through "check_funds"; its refusal comes
        // back as "insufficient" and verifierReponse turns it into the same exception as the local
        // check.
        const ChampsFormulaire champs =
                champsDe("action", dotation ? QStringLiteral("dispatch") : QStringLiteral("restitution"), "iu", cle, "idm", ctx.idm, "id_suc", idSuc,
                         "devise", devise, "montant", montantServeur(montant), "admin_iu", adminIu, "admin_nom", adminNom, "user_iu", userIu,
                         "user_nom", userNom, "date_operation", date, "heure", heure, "user", ctx.nom, "check_funds",
                         ctx.conditionne ? QStringLiteral("1") : QStringLiteral("0"));
        const QString chemin = CaisseChangeService::script();
        const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(20));
        verifierReponse(r);
        co_return;
    }
    co_await DatabaseService::instance().database();
    const QString typeSortie = dotation ? QStringLiteral("DISPATCH_OUT") : QStringLiteral("RESTITUTION_OUT");
    const QString typeEntree = dotation ? QStringLiteral("DISPATCH_IN") : QStringLiteral("RESTITUTION_IN");
    // Each label is written from its row's side: the outgoing one names the receiver, the incoming
    // one the giver.
    const QString libSortie = (dotation ? QStringLiteral("Dotation a ") : QStringLiteral("Restitution a ")) + autre.nom;
    const QString libEntree = (dotation ? QStringLiteral("Dotation recue de ") : QStringLiteral("Restitution recue de ")) + ctx.nom;
    // The funds check and both rows in one transaction: a transfer is whole or absent.
    DatabaseService::instance().transaction([&](Transaction& t) {
        // Without conditionne the balance is not even read, so the giver may go below zero.
        if (ctx.conditionne) {
            const double solde = CaisseChangeService::soldeLocal(t, ctx.idm, idSuc, ctx.email, devise);
            // Thrown before either insert, and it leaves the lambda as an exception, so nothing is
            // written and the notification below is skipped.
            if (nombres::depasse(montant, solde, devise)) throw FondsInsuffisants(solde);
        }
        // With key K, a dotation of 100 USD from A to B writes KO (sortie, 100, cashier A,
        // counterpart B) and KI (entree, 100, cashier B, counterpart A), both with reference K.
        // Deleting either one relies on that reference to find the other.
        t.insert(tableLedger,
                 ligneTransfert(ctx, cle + QLatin1Char('O'), idSuc, ctx.email, ctx.nom, devise, QStringLiteral("sortie"), montant, typeSortie, cle,
                                autre.email, libSortie, date, heure),
                 Conflit::Remplacer);
        t.insert(tableLedger,
                 ligneTransfert(ctx, cle + QLatin1Char('I'), idSuc, autre.email, autre.nom, devise, QStringLiteral("entree"), montant, typeEntree, cle,
                                ctx.email, libEntree, date, heure),
                 Conflit::Remplacer);
    });
    // Called once for the pair, after the transaction has returned, so the sync service is not
    // told of rows that could still be rolled back.
    AutoSyncService::instance().notifyWrite(tableLedger);
}
}
