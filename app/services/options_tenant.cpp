/*
 * Keeps the two switches of the tithe option in the local preferences and exchanges them with the
 * server's script. A sign-in answer fills the preferences, dimeActive reads them alone, and
 * activerDime writes the choice there before posting it. lireAutorisation and autoriserDime ask
 * the server about the idm they are given and store nothing here.
 */
#include "services/options_tenant.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/jeton_operateur.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include "services/texte_valeur.h"

namespace zolt {
namespace {
const QString oui = QStringLiteral("oui");
const QString non = QStringLiteral("non");
}

void OptionsTenant::appliquerDepuisConnexion(PreferencesStore& prefs, const QVariantMap& reponse)
{
    for (const QString cle : {QStringLiteral("dime_autorisee"), QStringLiteral("dime_active")}) {
        if (!reponse.contains(cle)) continue;
        const QVariant v = reponse.value(cle);
        // An empty value is no answer: going on would turn a stored "oui" into "non".
        if (valeurVide(v)) continue;
        prefs.setString(cle, texteValeur(v) == oui ? oui : non);
    }
}

QCoro::Task<bool> OptionsTenant::dimeActive()
{
    auto& p = prefs();
    // Both are needed: the merchant's own "oui" has no effect while the grant is absent or "non".
    co_return p.texte(QStringLiteral("dime_autorisee")) == oui && p.texte(QStringLiteral("dime_active")) == oui;
}

QCoro::Task<bool> OptionsTenant::activerDime(bool on)
{
    auto& p = prefs();
    // This stays even when the post below fails, so a false result means not confirmed, not that
    // nothing was stored.
    p.setString(QStringLiteral("dime_active"), on ? oui : non);
    QString email = p.texte(QStringLiteral("username"));
    if (email.isEmpty()) email = p.texte(QStringLiteral("email"));
    // Read before the wait for the password: the store may be gone after it.
    const QString idm = p.texte(QStringLiteral("idm"));
    // Without a stored password the request still goes out, with an empty one.
    const QString mdp = (co_await Secrets::lire(QString::fromLatin1(secret::motDePasse))).value_or(QString());
    const ChampsFormulaire champs = {{QStringLiteral("action"), QStringLiteral("activer")},
                                     {QStringLiteral("idm"), idm},
                                     {QStringLiteral("email"), email},
                                     {QStringLiteral("password"), mdp},
                                     {QStringLiteral("dime"), on ? oui : non}};
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs, std::chrono::seconds(20));
    co_return r.succes();
}

QCoro::Task<bool> OptionsTenant::lireAutorisation(QString idm)
{
    const ChampsFormulaire champs = {{QStringLiteral("action"), QStringLiteral("get")}, {QStringLiteral("idm"), idm}};
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs, std::chrono::seconds(20));
    // An unreadable answer or a missing field reads as not granted.
    co_return r.jsonValide && texteValeur(r.json.value(QStringLiteral("dime_autorisee"))) == oui;
}

QCoro::Task<std::optional<QString>> OptionsTenant::autoriserDime(bool accorde, QString idm)
{
    // idm_admin only names the operator; the token of the operator's sign-in proves it.
    const QString jeton = co_await JetonOperateur::lire();
    ChampsFormulaire champs2 = {{QStringLiteral("action"), QStringLiteral("autoriser")},
                                {QStringLiteral("idm"), idm},
                                {QStringLiteral("idm_admin"), ReglagesInstallation::idmOperateur()},
                                {QStringLiteral("dime"), accorde ? oui : non}};
    champs2.append(qMakePair(QStringLiteral("jeton"), jeton));
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs2, std::chrono::seconds(25));
    // The first cause found gives the message: transport, then JSON, then the server's own text,
    // then a fixed sentence, so a failure always returns some text.
    if (!r.ok) co_return QStringLiteral("Serveur injoignable : ") + r.erreur;
    if (!r.jsonValide) co_return QStringLiteral("Serveur injoignable : ") + r.erreurJson;
    if (r.status() == QLatin1String("success")) co_return std::nullopt;
    const QString m = r.json.value(QStringLiteral("message")).toString();
    if (!m.isEmpty()) co_return m;
    co_return QStringLiteral("Réponse inattendue du serveur");
}
}
