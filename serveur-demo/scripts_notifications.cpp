// The notification inbox of api_push.php: the items addressed to an account (merchant,
// parent's telephone or user), read after a cursor, and the forgetting of a device's token.
// The script's other actions belong to the areas that send notifications.
#include "scripts_notifications.h"
#include "services/sqlite_db.h"
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace demo::notifications {

namespace {
// Gives the store with the four tables in place. Code in this namespace reaches the store through
// here, so no route or helper depends on another having run first.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS push_boite (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT DEFAULT '', tel TEXT DEFAULT '', "
                           "id_user TEXT DEFAULT '', titre TEXT, message TEXT, route TEXT, lien TEXT, sys TEXT DEFAULT CURRENT_TIMESTAMP);"
                           "CREATE TABLE IF NOT EXISTS push_lecteurs (cle TEXT PRIMARY KEY);"
                           "CREATE TABLE IF NOT EXISTS push_jetons_oublies (jeton TEXT);"
                           "CREATE TABLE IF NOT EXISTS publicites (id INTEGER PRIMARY KEY AUTOINCREMENT, entreprise TEXT, link TEXT, titre TEXT, "
                           "description TEXT, objectif TEXT, action TEXT)"));
    return db;
}

// Reading does not mark or remove items: the position is held by the caller, who sends the last id
// it received as since_id.
Reponse inbox(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm")), tel = r.champ(QStringLiteral("tel")), idUser = r.champ(QStringLiteral("id_user"));
    if (idm.isEmpty() && tel.isEmpty() && idUser.isEmpty()) return Reponse::erreur(QStringLiteral("Destinataire manquant"));
    bool ok = false;
    int limite = r.champ(QStringLiteral("limit")).toInt(&ok);
    // An out-of-range limit becomes 50 and is not clamped: 200 is accepted, while 201, 0 or a
    // non-number gives 50.
    if (!ok || limite <= 0 || limite > 200) limite = 50;
    // An account that polled once has the application.
    for (const QString& cle : {idm, tel, idUser})
        if (!cle.isEmpty()) db.execute(QStringLiteral("INSERT OR IGNORE INTO push_lecteurs (cle) VALUES (?)"), {cle});
    // The address columns default to an empty text. Without the <> '' tests, a request giving only
    // a telephone would also match each item whose idm is empty. Ascending ids with a limit make
    // pages: with items 1 to 120 for one account and a limit of 50, cursor 0 gives 1 to 50, cursor
    // 50 gives 51 to 100, and cursor 100 gives the rest. A missing since_id reads as 0, the
    // beginning.
    const zolt::Lignes l = db.query(QStringLiteral("SELECT id, titre, message, route, lien, sys FROM push_boite WHERE id > ? AND "
                                                   "((idm <> '' AND idm = ?) OR (tel <> '' AND tel = ?) OR (id_user <> '' AND id_user = ?)) ORDER BY id LIMIT ?"),
                                    {r.champ(QStringLiteral("since_id")).toLongLong(), idm, tel, idUser, limite});
    QJsonArray a;
    for (const auto& x : l) a.append(QJsonObject::fromVariantMap(x));
    return Reponse::json({{"status", "success"}, {"data", a}});
}

// A small picture for the demo announcements.
QByteArray imageDemo()
{
    // The picture is drawn and encoded in memory at each request, so the demo needs no image file
    // beside the program.
    QImage img(320, 160, QImage::Format_RGB32);
    img.fill(QColor(0x0D, 0x47, 0xA1));
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return octets;
}

// The answer is a bare JSON array with no status wrapper, hence the raw reply instead of
// Reponse::json.
Reponse publicites(const Requete&, ServeurDemo& s)
{
    auto& db = base(s);
    QJsonArray a;
    for (const auto& x : db.query(QStringLiteral("SELECT entreprise, link, titre, description, objectif, action FROM publicites ORDER BY id"))) {
        QJsonObject o;
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!it.value().isNull()) o.insert(it.key(), it.value().toString());
        a.append(o);
    }
    return Reponse::brut(QJsonDocument(a).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

Reponse contact(const Requete&, ServeurDemo&)
{
    return Reponse::json({{"status", "success"}, {"telephone", "+243990000001"}, {"whatsapp", "243990000001"}, {"email", "support@zolt.example"},
                          {"adresse", QStringLiteral("12, avenue du Commerce, Gombe, Kinshasa")}, {"entreprise", "Groupe Quelmar"}});
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/contact_rodavaruvozov.php"), contact);
    s.route(QStringLiteral("/qirma/mob/publicite.php"), publicites);
    s.route(QStringLiteral("/qirma/mob/img/annonce.png"), [](const Requete&, ServeurDemo&) { return Reponse::brut(imageDemo(), "image/png"); });
    s.routeAction(QStringLiteral("/zolt/mob/api_push.php"), QStringLiteral("inbox"), inbox);
    // Forgetting a token only adds it to push_jetons_oublies; the inbox and the known readers are
    // untouched. The table has no unique key, so the same token sent twice is noted twice.
    s.routeAction(QStringLiteral("/zolt/mob/api_push.php"), QStringLiteral("delete_token"), [](const Requete& r, ServeurDemo& sd) {
        base(sd).execute(QStringLiteral("INSERT INTO push_jetons_oublies (jeton) VALUES (?)"), {r.champ(QStringLiteral("token"))});
        return Reponse::json({{"status", "success"}});
    });
});
}

void ajouterPublicite(ServeurDemo& s, const QVariantMap& annonce)
{
    base(s).execute(QStringLiteral("INSERT INTO publicites (entreprise, link, titre, description, objectif, action) VALUES (?, ?, ?, ?, ?, ?)"),
                    {annonce.value("entreprise"), annonce.value("link"), annonce.value("titre"), annonce.value("description"), annonce.value("objectif"),
                     annonce.value("action")});
}

// Puts an item in the inbox and returns its id, which can serve directly as a since_id to read
// only what follows.
qint64 ajouterNotification(ServeurDemo& s, const QVariantMap& item)
{
    auto& db = base(s);
    QStringList noms, marques;
    QVariantList args;
    for (const char* c : {"idm", "tel", "id_user", "titre", "message", "route", "lien", "sys"}) {
        const QString n = QString::fromLatin1(c);
        // A key missing from the item is left out of the statement so that the column default
        // applies: an empty address, or the current time for sys. An item with tel and titre gives
        // the columns (tel,titre) and the values (?,?). At least one known key is needed, since
        // empty lists do not form a valid INSERT.
        if (!item.contains(n)) continue;
        noms << n;
        marques << QStringLiteral("?");
        args << item.value(n);
    }
    db.execute(QStringLiteral("INSERT INTO push_boite (%1) VALUES (%2)").arg(noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), args);
    // AUTOINCREMENT ids only grow, so the highest id is that of the row just added.
    return db.query(QStringLiteral("SELECT MAX(id) AS m FROM push_boite")).first().value(QStringLiteral("m")).toLongLong();
}
}
