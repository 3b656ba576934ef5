#include "ecole/parent_api.h"
#include "comptes/logout_service.h"
#include "plateforme/secrets.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace zolt {

namespace {
const QString cleTelephone = QStringLiteral("parent_tel");
const QString cleJeton = QStringLiteral("parent_token");
}

QString ReponseParent::texteEchec(const QString& refusParDefaut, const QString& connexion) const
{
    if (nature == Nature::Exception) return connexion;
    return message.isEmpty() ? refusParDefaut : message;
}

ReponseParent ParentApi::lire(const ReponseApi& r)
{
    ReponseParent p;
    if (!r.ok) return p;
    // The whole body must be JSON: an error page that happens to hold a brace is not an answer.
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(r.corps.trimmed(), &e);
    if (e.error != QJsonParseError::NoError || d.isNull()) return p;
    p.nature = ReponseParent::Nature::Refus;
    if (!d.isObject()) return p;
    p.donnees = d.object();
    if (p.donnees.value(QStringLiteral("status")).toString() == QLatin1String("success")) {
        p.nature = ReponseParent::Nature::Succes;
        return p;
    }
    const QJsonValue m = p.donnees.value(QStringLiteral("message"));
    if (!m.isNull() && !m.isUndefined()) p.message = texte(m);
    return p;
}

QCoro::Task<ReponseParent> ParentApi::appeler(ChampsFormulaire champs, int delaiSecondes, bool ecrit)
{
    const std::chrono::milliseconds delai = std::chrono::seconds(delaiSecondes);
    const QString c = QString::fromLatin1(chemin);
    if (ecrit) {
        const ReponseApi r = co_await ApiHttp::postUnique(c, champs, delai);
        co_return lire(r);
    }
    const ReponseApi r = co_await ApiHttp::instance().postLecture(c, champs, delai);
    co_return lire(r);
}

QCoro::Task<ChampsFormulaire> ParentApi::champsEspace(QString action, QString telephone, QString idm, QString matricule)
{
    const QString j = co_await jeton();
    ChampsFormulaire c = champsDe(QStringLiteral("action"), action, QStringLiteral("telephone"), telephone, QStringLiteral("token"), j);
    if (!idm.isNull()) c.append(qMakePair(QStringLiteral("idm"), idm));
    if (!matricule.isNull()) c.append(qMakePair(QStringLiteral("matricule"), matricule));
    co_return c;
}

QCoro::Task<QString> ParentApi::jeton()
{
    const std::optional<QString> j = co_await Secrets::lire(cleJeton);
    co_return j.value_or(QString());
}

QCoro::Task<QString> ParentApi::connexionEnregistree()
{
    const QString tel = prefs().texte(cleTelephone);
    if (tel.isEmpty()) co_return QString();
    const QString j = co_await jeton();
    co_return j.isEmpty() ? QString() : tel;
}

QCoro::Task<> ParentApi::enregistrerConnexion(QString telephone, QString jeton)
{
    prefs().setString(cleTelephone, telephone);
    co_await Secrets::ecrire(cleJeton, jeton);
}

QCoro::Task<> ParentApi::deconnecter()
{
    co_await PushService::unregister();
    QStringList garder = LogoutService::clesConservees();
    garder.append(QStringLiteral("isDarkMode"));
    prefs().garderSeulement(garder);
    co_await Secrets::effacer(cleJeton);
}

QString ParentApi::texte(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

QString ParentApi::texte(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined()) return {};
    return texteOuVide(v.toVariant());
}

double ParentApi::montant(const QJsonValue& v)
{
    double d = 0;
    if (v.isDouble()) d = v.toDouble();
    else if (v.isString()) d = v.toString().trimmed().toDouble();
    return std::isfinite(d) ? d : 0;
}

bool ParentApi::listeDObjets(const QJsonValue& v)
{
    if (!v.isArray()) return false;
    for (const QJsonValue& e : v.toArray())
        if (!e.isObject()) return false;
    return true;
}

int ParentApi::entier(const QJsonValue& v)
{
    bool ok = false;
    const int n = texte(v).trimmed().toInt(&ok);
    if (ok) return n;
    return v.isDouble() ? int(v.toDouble()) : 0;
}

QList<QVariantMap> ParentApi::lignes(const QJsonValue& v)
{
    QList<QVariantMap> r;
    for (const QJsonValue& e : v.toArray()) r.append(e.toObject().toVariantMap());
    return r;
}

QStringList ParentApi::textes(const QJsonValue& v)
{
    QStringList r;
    for (const QJsonValue& e : v.toArray()) r.append(texte(e));
    return r;
}

QString ParentApi::deuxDecimales(double v)
{
    if (std::fabs(v) < 0.005) v = 0;
    return QString::number(v, 'f', 2);
}
}
