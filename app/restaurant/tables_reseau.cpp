/*
 * Lets one device at a time hold a restaurant table, and contains both ends of the exchange. On
 * the serving device, routesTables answers /tables/prendre and /tables/rendre by adding or
 * removing a row in `tables_tenues`, matched on device id and peer address. On a client,
 * tenirTable asks through poster and notes the table in `tables_tenues_ici` only once it is
 * granted, so later calls need no request. Giving back from rendreSiVideClient passes through a
 * queue, and a table that still has a sale at status '3' is kept.
 */
#include "restaurant/tables_reseau.h"
#include "services/lecture_bornee.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/client_serveur_local.h"
#include "synchronisation/envois_serveur_local.h"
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
// Returns the application's database with `tables_tenues` ready for use. The functions here that
// touch that table go through this one, so it is created on first need. iu_table is the primary
// key, which limits a table to one hold.
SqliteDb& registre()
{
    SqliteDb& db = bdd().db();
    // Asked with a read first: a device's question while a long write holds the lock reads it.
    if (!db.tableExiste(QStringLiteral("tables_tenues")))
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tables_tenues (iu_table TEXT PRIMARY KEY, appareil TEXT NOT NULL, depuis TEXT, adresse TEXT)"));
    // The peer address a hold was asked from: a device id travels in the request and can be
    // copied, the address it came from cannot be chosen by another device.
    const auto colonnes = DatabaseService::colonnesDe(db, QStringLiteral("tables_tenues"));
    // A table without the address column gains it here; its existing rows hold NULL there, which
    // the queries read as ''. The column cache is emptied because it was filled before the change.
    if (colonnes && !colonnes->contains(QStringLiteral("adresse"))) {
        db.exec(QStringLiteral("ALTER TABLE tables_tenues ADD COLUMN adresse TEXT"));
        DatabaseService::viderCacheColonnes();
    }
    return db;
}

ServeurLocal::Reponse jsonReseau(int statut, const QJsonObject& o) { return {statut, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json"}; }

// The request's table and device; nothing when either is missing.
std::optional<QPair<QString, QString>> lireDemande(const ServeurLocal::Requete& r)
{
    // Malformed JSON gives an empty object, and a value that is not a string reads as empty, so
    // both end as a missing field and a 400 answer.
    const QJsonObject o = QJsonDocument::fromJson(r.corps).object();
    const QString table = o.value(QStringLiteral("iu_table")).toString(), appareil = o.value(QStringLiteral("appareil")).toString();
    if (table.isEmpty() || appareil.isEmpty()) return std::nullopt;
    return qMakePair(table, appareil);
}

// An empty result means the request is not one of these two routes; any response, even a refusal,
// settles it. A POST with segments "tables" and "rendre" is handled here, a GET on the same path
// is not.
std::optional<ServeurLocal::Reponse> routesTables(const ServeurLocal::Requete& r, const QStringList& s)
{
    if (r.methode != "POST" || s.size() != 2 || s[0] != QLatin1String("tables")) return std::nullopt;
    if (s[1] != QLatin1String("prendre") && s[1] != QLatin1String("rendre")) return std::nullopt;
    const auto d = lireDemande(r);
    if (!d) return jsonReseau(400, {{"message", "Demande incomplète"}});
    // The holder's id is never said to another device: it would let it pass for the holder.
    const QString adresse = r.adresseDistante.isEmpty() ? QStringLiteral("?") : r.adresseDistante;
    // A refusal is a 409, which demanderTable turns back into messageTableServie for the cashier.
    // On a grant, the id sent back equals the asker's own.
    if (s[1] == QLatin1String("prendre")) {
        const Tenue t = prendre(d->first, d->second, adresse);
        if (!t.accordee) return jsonReseau(409, {{"message", messageTableServie}});
        return jsonReseau(200, {{"status", "success"}, {"appareil", t.detenteur}});
    }
    if (!rendre(d->first, d->second, adresse)) return jsonReseau(409, {{"message", messageTableServie}});
    return jsonReseau(200, {{"status", "success"}});
}
}

// The id is created once and stored, then returned unchanged. It has to stay stable, since a hold
// is given back only to the id that took it.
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

// Inserts if the table is free, then reads the row back to learn who holds it. Device A asks for a
// free table: its row is written and it is granted. A asks again from the same address: the insert
// is ignored, the row still names A, granted. B asks: the insert is ignored, the row names A,
// refused.
Tenue prendre(const QString& iuTable, const QString& appareil, const QString& adresse)
{
    SqliteDb& db = registre();
    // One statement: two devices asking at once never both get the table.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO tables_tenues (iu_table, appareil, depuis, adresse) VALUES (?, ?, ?, ?)"),
               {iuTable, appareil, Horloge::maintenant().toString(Qt::ISODate), adresse});
    const Lignes l = db.query(QStringLiteral("SELECT appareil, COALESCE(adresse, '') AS adresse FROM tables_tenues WHERE iu_table = ?"), {iuTable});
    const QString qui = l.isEmpty() ? QString() : l.first().value(QStringLiteral("appareil")).toString();
    const QString depuis = l.isEmpty() ? QString() : l.first().value(QStringLiteral("adresse")).toString();
    // Both parts must match, so a known device id coming from another address is refused.
    return {qui == appareil && depuis == adresse, qui};
}

// The result says whether the table is free afterwards, not whether a row was deleted. Giving back
// a table that nobody holds therefore returns true, and a repeated request succeeds again; a hold
// that does not match stays and gives false.
bool rendre(const QString& iuTable, const QString& appareil, const QString& adresse)
{
    SqliteDb& db = registre();
    db.execute(QStringLiteral("DELETE FROM tables_tenues WHERE iu_table = ? AND appareil = ? AND COALESCE(adresse, '') = ?"),
               {iuTable, appareil, adresse});
    return !detenteur(iuTable).has_value();
}

// Ends the hold whoever has it: unlike rendre, neither device nor address is compared.
void liberer(const QString& iuTable) { registre().execute(QStringLiteral("DELETE FROM tables_tenues WHERE iu_table = ?"), {iuTable}); }

// The check for a sale at status '3' and the delete are one statement, so no sale can slip in
// between them.
void rendreSiVide(const QString& iuTable, const QString& appareil)
{
    registre().execute(QStringLiteral("DELETE FROM tables_tenues WHERE iu_table = ? AND appareil = ? AND NOT EXISTS "
                                      "(SELECT 1 FROM ventes WHERE tableid = tables_tenues.iu_table AND status = '3')"),
                       {iuTable, appareil});
}

// Same condition over all the tables of one device: if it holds T1 with a sale at status '3' and
// T2 without, only T2 is released.
void rendreTablesVides(const QString& appareil)
{
    registre().execute(QStringLiteral("DELETE FROM tables_tenues WHERE appareil = ? AND NOT EXISTS "
                                      "(SELECT 1 FROM ventes WHERE tableid = tables_tenues.iu_table AND status = '3')"),
                       {appareil});
}

// Empty when no row exists for the table.
std::optional<QString> detenteur(const QString& iuTable)
{
    const QVariant v = registre().scalaire(QStringLiteral("SELECT appareil FROM tables_tenues WHERE iu_table = ?"), {iuTable});
    if (v.isNull() || !v.isValid()) return std::nullopt;
    return v.toString();
}

void installerRoutes()
{
    // The flag makes further calls harmless: the routes are added once, although the initializer
    // below has already called this function.
    static bool fait = false;
    if (fait) return;
    fait = true;
    ServeurLocal::ajouterRoutes(routesTables);
}

namespace {
// The routes are there as soon as the library is loaded, whichever screen starts the server.
const bool routesInstallees = (installerRoutes(), true);
}

// The strings are taken by value because the coroutine suspends, and a reference to a caller's
// temporary could dangle by the time it resumes. A statut of 0 means that no usable HTTP answer
// came; erreur then holds Qt's text.
QCoro::Task<ReponseReseau> poster(QString adresse, QString cle, QString chemin, QJsonObject corps)
{
    ReponseReseau r;
    QNetworkRequest q(QUrl(adresse + chemin));
    q.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    q.setRawHeader(ServeurLocal::nomEnteteCle, cle.toUtf8());
    // Each call is one action of the cashier: Qt's own sending again after a dropped connection
    // is answered with the first answer.
    q.setRawHeader(ServeurLocal::nomEnteteDemande, client_serveur_local::nouvelleCleDemande());
    // Qt aborts the request after 15 seconds without any data moving, which ends the wait below.
    q.setTransferTimeout(15000);
    QNetworkReply* reponse = ApiHttp::instance().reseau().post(q, QJsonDocument(corps).toJson(QJsonDocument::Compact));
    QPointer<QNetworkReply> garde(reponse);
    auto* lecture = new LectureBornee(reponse);
    co_await qCoro(reponse).waitForFinished();
    // The reply may be destroyed during the wait; the guard is then null and the default result is
    // returned without touching it.
    if (!garde) co_return r;
    // When depassee() is true the HTTP code is dropped, so even a 200 counts as a failure. With no
    // HTTP answer the attribute is invalid and toInt() gives 0 as well.
    r.statut = lecture->depassee() ? 0 : reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.json = QJsonDocument::fromJson(lecture->prendre()).object();
    if (r.statut == 0) r.erreur = reponse->errorString();
    reponse->deleteLater();
    co_return r;
}

// Returns normally only on a 200; any other status becomes a RefusResto whose text is meant for
// the cashier.
QCoro::Task<> demanderTable(QString adresse, QString cle, QString iuTable)
{
    const QJsonObject corps{{QStringLiteral("iu_table"), iuTable}, {QStringLiteral("appareil"), identifiantAppareil()}};
    const ReponseReseau r = co_await poster(adresse, cle, QStringLiteral("/tables/prendre"), corps);
    if (r.statut == 409) throw RefusResto(messageTableServie.toStdString());
    if (r.statut == 401) throw RefusResto("Clé du réseau local refusée : saisissez la clé du serveur.");
    // The serving device's database is held by a long write: the cashier asks again shortly.
    if (r.statut == 503) throw RefusResto("Le serveur de la boutique est occupé par un autre enregistrement : réessayez dans un instant.");
    // Also takes in the 0 that poster reports when no answer came.
    if (r.statut != 200) throw RefusResto(messageConnexion().toStdString());
}

// Unlike demanderTable, a status other than 200 does not throw: a refusal and a lost connection
// both give false.
QCoro::Task<bool> rendreTable(QString adresse, QString cle, QString iuTable)
{
    const QJsonObject corps{{QStringLiteral("iu_table"), iuTable}, {QStringLiteral("appareil"), identifiantAppareil()}};
    const ReponseReseau r = co_await poster(adresse, cle, QStringLiteral("/tables/rendre"), corps);
    co_return r.statut == 200;
}

// The GET counterpart of poster, with the same guard and the same meaning of 0. It also keeps the
// raw body, for answers that are not a JSON object, and tells a timeout from other failures.
QCoro::Task<ReponseReseau> lire(QString adresse, QString cle, QString chemin)
{
    ReponseReseau r;
    QNetworkRequest q(QUrl(adresse + chemin));
    q.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    q.setRawHeader(ServeurLocal::nomEnteteCle, cle.toUtf8());
    q.setTransferTimeout(delaiReseauMs);
    QNetworkReply* reponse = ApiHttp::instance().reseau().get(q);
    QPointer<QNetworkReply> garde(reponse);
    auto* lecture = new LectureBornee(reponse);
    co_await qCoro(reponse).waitForFinished();
    if (!garde) co_return r;
    r.statut = lecture->depassee() ? 0 : reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.corps = lecture->prendre();
    r.json = QJsonDocument::fromJson(r.corps).object();
    if (r.statut == 0) {
        r.erreur = reponse->errorString();
        // A transfer timeout works by aborting the request, which Qt can report as a cancelled
        // operation; both codes therefore count as a delay.
        r.delai = reponse->error() == QNetworkReply::OperationCanceledError || reponse->error() == QNetworkReply::TimeoutError;
    }
    reponse->deleteLater();
    co_return r;
}

namespace {
// The tables this device holds as the serving device confirmed them.
SqliteDb& boite()
{
    SqliteDb& db = bdd().db();
    if (!db.tableExiste(QStringLiteral("tables_tenues_ici")))
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tables_tenues_ici (iu_table TEXT PRIMARY KEY, depuis TEXT)"));
    return db;
}
}

// Looks only at this device's own record and sends nothing.
bool tenueConfirmee(const QString& iuTable)
{
    return boite().scalaire(QStringLiteral("SELECT COUNT(*) FROM tables_tenues_ici WHERE iu_table = ?"), {iuTable}).toInt() > 0;
}

// demanderTable throws when the table is not granted, so the row below is written only for a
// confirmed hold. Two calls for one table can both pass the first test while waiting; OR IGNORE
// makes the second insert do nothing.
QCoro::Task<> tenirTable(QString adresse, QString cle, QString iuTable)
{
    if (tenueConfirmee(iuTable)) co_return;
    co_await demanderTable(adresse, cle, iuTable);
    boite().execute(QStringLiteral("INSERT OR IGNORE INTO tables_tenues_ici (iu_table, depuis) VALUES (?, ?)"),
                    {iuTable, Horloge::maintenant().toString(Qt::ISODate)});
}

QCoro::Task<> rendreSiVideClient(QString adresse, QString cle, QString iuTable)
{
    if (!tenueConfirmee(iuTable)) co_return;
    // A sale at status '3' on this device keeps the table held.
    const int ouvertes = bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE tableid = ? AND status = '3'"), {iuTable}).toInt();
    if (ouvertes > 0) co_return;
    SqliteDb& db = boite();
    // Dropping the local row and queuing the request belong together: with only the first done,
    // the serving device would keep the hold and nothing here would remember to end it.
    db.pointDeSauvegarde(QStringLiteral("rendre_table"), [&] {
        db.execute(QStringLiteral("DELETE FROM tables_tenues_ici WHERE iu_table = ?"), {iuTable});
        EnvoisServeurLocal::mettreEnAttente(QStringLiteral("POST"), QStringLiteral("/tables/rendre"),
                                            {{QStringLiteral("iu_table"), iuTable}, {QStringLiteral("appareil"), identifiantAppareil()}});
    });
    // Sent after the savepoint has ended, so the network wait does not keep it open.
    co_await EnvoisServeurLocal::instance().envoyer(adresse, cle);
}

QCoro::Task<> rendreTablesVidesClient()
{
    const QString adresse = prefs().texte(QStringLiteral("server_url"));
    if (adresse.isEmpty()) co_return;
    // The list is read in full before the loop, because each pass can delete from the table it
    // came from. With nothing to give back, the secret store is not even read.
    const Lignes vides = boite().query(QStringLiteral("SELECT iu_table FROM tables_tenues_ici t WHERE NOT EXISTS "
                                                      "(SELECT 1 FROM ventes WHERE tableid = t.iu_table AND status = '3')"));
    if (vides.isEmpty()) co_return;
    // No temporary inside an awaited expression (g++ 12).
    const QString nom = QString::fromLatin1(ServeurLocal::cleSecrete);
    const std::optional<QString> lue = co_await Secrets::lire(nom);
    const QString cle = lue.value_or(QString());
    for (const auto& v : vides) {
        const QString iu = v.value(QStringLiteral("iu_table")).toString();
        // Each table is checked again in this call, since a sale may have been opened on it while
        // an earlier one was awaited.
        co_await rendreSiVideClient(adresse, cle, iu);
    }
}
}
