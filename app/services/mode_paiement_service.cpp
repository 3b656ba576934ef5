/*
 * Builds the list of payment mode names either from the server's JSON array or from the merchant's
 * active rows in compte_tresorerie. Both readers report trouble by throwing, and getPaymentModes
 * turns the exception into a log line and the single mode "Cash". The local reader fills an empty
 * table with the defaults and reads again, so the database must be initialised before its first
 * query. Both paths take the merchant from the stored "idm" preference, and without it they give
 * "Cash" straight away.
 */
#include "services/mode_paiement_service.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace zolt {

namespace {
using namespace std::chrono_literals;

const QStringList& cashSeul()
{
    static const QStringList l{QStringLiteral("Cash")};
    return l;
}

QString idmStocke()
{
    return PreferencesService::instance().getString(QStringLiteral("idm")).value_or(QString());
}
}

PaymentModeService& PaymentModeService::instance()
{
    static PaymentModeService s;
    return s;
}

const QStringList& PaymentModeService::modesParDefaut()
{
    static const QStringList l{QStringLiteral("Cash"),         QStringLiteral("Carte bancaire"), QStringLiteral("MPESA"),
                               QStringLiteral("Orange Money"), QStringLiteral("Airtel Money"),   QStringLiteral("AfriMoney")};
    return l;
}

int PaymentModeService::insererModesParDefaut(DatabaseService& db, const QString& idm, bool continuerApresErreur)
{
    int ajoutes = 0;
    // Only a row really inserted counts: a merchant who already has "Cash" and "MPESA" gets the
    // four others and the result is 4.
    for (const QString& mode : modesParDefaut()) {
        try {
            const QVariantMap ligne{{QStringLiteral("compte"), mode}, {QStringLiteral("idm"), idm}, {QStringLiteral("status"), 0}};
            if (db.insertSiAbsent(QStringLiteral("compte_tresorerie"), ligne, QStringLiteral("idm = ? AND compte = ?"), {idm, mode}))
                ++ajoutes;
        } catch (const std::exception&) {
            if (!continuerApresErreur) throw;
        }
    }
    return ajoutes;
}

QCoro::Task<QStringList> PaymentModeService::getPaymentModes(bool online)
{
    try {
        QStringList noms;
        if (online)
            noms = co_await _fetchFromApi();
        else
            noms = co_await _fetchFromLocalDb();
        co_return noms;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement modes paiement: ") + QString::fromUtf8(e.what()));
    }
    co_return cashSeul();
}

QCoro::Task<QStringList> PaymentModeService::_fetchFromLocalDb()
{
    const QString idm = idmStocke();
    if (idm.isEmpty()) co_return cashSeul();
    auto& db = DatabaseService::instance();
    co_await db.init();
    const QString sql = QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = 0 ORDER BY id");
    Lignes lignes = db.rawQuery(sql, {idm});
    // No active row may mean a new merchant or one who deleted every mode. Seeding matches on the
    // name whatever the status, so deleted defaults stay deleted, and the second read can still be
    // empty; "Cash" then stands in.
    if (lignes.isEmpty()) {
        co_await seedDefaults(idm);
        lignes = db.rawQuery(sql, {idm});
    }
    QStringList noms;
    for (const auto& l : lignes) {
        const QString nom = texteOuVide(l.value(QStringLiteral("compte")));
        if (!nom.isEmpty()) noms.append(nom);
    }
    co_return noms.isEmpty() ? cashSeul() : noms;
}

QCoro::Task<QStringList> PaymentModeService::_fetchFromApi()
{
    const QString idm = idmStocke();
    if (idm.isEmpty()) co_return cashSeul();
    QUrlQuery q;
    // QUrlQuery takes its values in percent-encoded form, so the idm is encoded first; a "%" or
    // "&" in it would otherwise change what the server reads.
    q.addQueryItem(QStringLiteral("idm"), QString::fromLatin1(QUrl::toPercentEncoding(idm)));
    // A server that never answers must not leave a payment dialog without its modes.
    const ReponseApi rep = co_await ApiHttp::instance().get(QStringLiteral("/zolt/mob/get_payment_modes.php"), q, 20s);
    if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
    if (rep.statutHttp != 200) throw std::runtime_error("API error " + std::to_string(rep.statutHttp));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(rep.corps.trimmed(), &err);
    // An error object sent with status 200 is refused here too, so its content never passes for a
    // list of modes.
    if (err.error != QJsonParseError::NoError || !doc.isArray()) throw std::runtime_error("réponse qui n'est pas une liste JSON");
    QStringList noms;
    for (const auto& v : doc.array()) noms.append(v.isString() ? v.toString() : texteValeur(v));
    co_return noms.isEmpty() ? cashSeul() : noms;
}

QCoro::Task<> PaymentModeService::seedDefaults(std::optional<QString> idm)
{
    try {
        // The stored idm serves only when no argument is given; an explicitly empty one ends the
        // seeding.
        const QString marchand = idm.value_or(idmStocke());
        if (marchand.isEmpty()) co_return;
        auto& db = DatabaseService::instance();
        co_await db.init();
        insererModesParDefaut(db, marchand, false);
    } catch (const std::exception& e) {
        // The error stops here, so _fetchFromLocalDb goes on to its second read even when seeding
        // failed.
        journal(QStringLiteral("Seed modes de paiement ignoré: ") + QString::fromUtf8(e.what()));
    }
}
}
