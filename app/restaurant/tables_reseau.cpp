#include "restaurant/tables_reseau.h"
#include "plateforme/horloge.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/server_api.h"
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace zolt::restaurant::reseau {

namespace {
SqliteDb& registre()
{
    SqliteDb& db = bdd().db();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tables_tenues (iu_table TEXT PRIMARY KEY, appareil TEXT NOT NULL, depuis TEXT)"));
    return db;
}

ServeurLocal::Reponse jsonReseau(int statut, const QJsonObject& o) { return {statut, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json"}; }

// The request's table and device; nothing when either is missing.
std::optional<QPair<QString, QString>> lireDemande(const ServeurLocal::Requete& r)
{
    const QJsonObject o = QJsonDocument::fromJson(r.corps).object();
    const QString table = o.value(QStringLiteral("iu_table")).toString(), appareil = o.value(QStringLiteral("appareil")).toString();
    if (table.isEmpty() || appareil.isEmpty()) return std::nullopt;
    return qMakePair(table, appareil);
}

std::optional<ServeurLocal::Reponse> routesTables(const ServeurLocal::Requete& r, const QStringList& s)
{
    if (r.methode != "POST" || s.size() != 2 || s[0] != QLatin1String("tables")) return std::nullopt;
    if (s[1] != QLatin1String("prendre") && s[1] != QLatin1String("rendre")) return std::nullopt;
    const auto d = lireDemande(r);
    if (!d) return jsonReseau(400, {{"message", "Demande incomplète"}});
    if (s[1] == QLatin1String("prendre")) {
        const Tenue t = prendre(d->first, d->second);
        if (!t.accordee) return jsonReseau(409, {{"message", messageTableServie}, {"appareil", t.detenteur}});
        return jsonReseau(200, {{"status", "success"}, {"appareil", t.detenteur}});
    }
    if (!rendre(d->first, d->second)) return jsonReseau(409, {{"message", messageTableServie}, {"appareil", detenteur(d->first).value_or(QString())}});
    return jsonReseau(200, {{"status", "success"}});
}
}

QString identifiantAppareil()
{
    auto& p = prefs();
    QString id = p.texte(QStringLiteral("appareil_id"));
    if (id.isEmpty()) {
        id = QStringLiteral("APP") + newIu();
        p.setString(QStringLiteral("appareil_id"), id);
    }
    return id;
}

Tenue prendre(const QString& iuTable, const QString& appareil)
{
    SqliteDb& db = registre();
    // One statement: two devices asking at once never both get the table.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO tables_tenues (iu_table, appareil, depuis) VALUES (?, ?, ?)"),
               {iuTable, appareil, Horloge::maintenant().toString(Qt::ISODate)});
    const QString qui = db.scalaire(QStringLiteral("SELECT appareil FROM tables_tenues WHERE iu_table = ?"), {iuTable}).toString();
    return {qui == appareil, qui};
}

bool rendre(const QString& iuTable, const QString& appareil)
{
    SqliteDb& db = registre();
    db.execute(QStringLiteral("DELETE FROM tables_tenues WHERE iu_table = ? AND appareil = ?"), {iuTable, appareil});
    return !detenteur(iuTable).has_value();
}

void liberer(const QString& iuTable) { registre().execute(QStringLiteral("DELETE FROM tables_tenues WHERE iu_table = ?"), {iuTable}); }

void rendreSiVide(const QString& iuTable, const QString& appareil)
{
    registre().execute(QStringLiteral("DELETE FROM tables_tenues WHERE iu_table = ? AND appareil = ? AND NOT EXISTS "
                                      "(SELECT 1 FROM ventes WHERE tableid = tables_tenues.iu_table AND status = '3')"),
                       {iuTable, appareil});
}

void rendreTablesVides(const QString& appareil)
{
    registre().execute(QStringLiteral("DELETE FROM tables_tenues WHERE appareil = ? AND NOT EXISTS "
                                      "(SELECT 1 FROM ventes WHERE tableid = tables_tenues.iu_table AND status = '3')"),
                       {appareil});
}

std::optional<QString> detenteur(const QString& iuTable)
{
    const QVariant v = registre().scalaire(QStringLiteral("SELECT appareil FROM tables_tenues WHERE iu_table = ?"), {iuTable});
    if (v.isNull() || !v.isValid()) return std::nullopt;
    return v.toString();
}

void installerRoutes()
{
    static bool fait = false;
    if (fait) return;
    fait = true;
    ServeurLocal::ajouterRoutes(routesTables);
}

namespace {
// The routes are there as soon as the library is loaded, whichever screen starts the server.
const bool routesInstallees = (installerRoutes(), true);
}

QCoro::Task<ReponseReseau> poster(QString adresse, QString cle, QString chemin, QJsonObject corps)
{
    ReponseReseau r;
    QNetworkRequest q(QUrl(adresse + chemin));
    q.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    q.setRawHeader(ServeurLocal::nomEnteteCle, cle.toUtf8());
    q.setTransferTimeout(15000);
    QNetworkReply* reponse = ApiHttp::instance().reseau().post(q, QJsonDocument(corps).toJson(QJsonDocument::Compact));
    QPointer<QNetworkReply> garde(reponse);
    co_await qCoro(reponse).waitForFinished();
    if (!garde) co_return r;
    r.statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.json = QJsonDocument::fromJson(reponse->readAll()).object();
    if (r.statut == 0) r.erreur = reponse->errorString();
    reponse->deleteLater();
    co_return r;
}

QCoro::Task<> demanderTable(QString adresse, QString cle, QString iuTable)
{
    const QJsonObject corps{{QStringLiteral("iu_table"), iuTable}, {QStringLiteral("appareil"), identifiantAppareil()}};
    const ReponseReseau r = co_await poster(adresse, cle, QStringLiteral("/tables/prendre"), corps);
    if (r.statut == 409) throw RefusResto(messageTableServie.toStdString());
    if (r.statut == 401) throw RefusResto("Clé du réseau local refusée : saisissez la clé du serveur.");
    if (r.statut != 200) throw RefusResto(messageConnexion().toStdString());
}

QCoro::Task<bool> rendreTable(QString adresse, QString cle, QString iuTable)
{
    const QJsonObject corps{{QStringLiteral("iu_table"), iuTable}, {QStringLiteral("appareil"), identifiantAppareil()}};
    const ReponseReseau r = co_await poster(adresse, cle, QStringLiteral("/tables/rendre"), corps);
    co_return r.statut == 200;
}
}
