// The company profile: the logo kept for every device of the merchant, and the sector manuals
// and index page of the web site.
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QJsonObject>

namespace {
using demo::Reponse;
using demo::Requete;
using demo::ServeurDemo;

// Creating the table on each access lets an upload or a read come first, even on a new store.
// Since idm is the primary key, a merchant has at most one logo row.
zolt::SqliteDb& baseLogos(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS logos (idm TEXT PRIMARY KEY, ext TEXT, octets BLOB)"));
    return db;
}

// Shared by the route and by the address returned after an upload, so the two can't drift apart.
const char* const cheminLogo = "/zolt/images_logos/logo.php";

Reponse envoyerLogo(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Identifiant du marchand manquant.")}});
    const QByteArray texte = r.champ("image_base64").toLatin1();
    // The abort option turns a stray character into a failed result instead of skipping it, so a
    // damaged image is refused. Empty text decodes without error, which is why the next line tests
    // it separately.
    const auto decode = QByteArray::fromBase64Encoding(texte, QByteArray::AbortOnBase64DecodingErrors);
    if (texte.isEmpty() || !decode) return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Image invalide.")}});
    const QString ext = r.champ("ext").isEmpty() ? QStringLiteral("png") : r.champ("ext");
    // REPLACE drops the merchant's previous row, so a new upload takes over both the bytes and the
    // extension.
    baseLogos(s).execute(QStringLiteral("INSERT OR REPLACE INTO logos (idm, ext, octets) VALUES (?, ?, ?)"), {idm, ext, *decode});
    return Reponse::json({{"status", "success"},
                          {"message", QStringLiteral("Logo enregistré.")},
                          {"url", s.url() + QString::fromLatin1(cheminLogo) + QStringLiteral("?idm=") + idm}});
}

Reponse lireLogo(const Requete& r, ServeurDemo& s)
{
    // The key comes from the query string, matching the "?idm=" address that envoyerLogo returns.
    const auto l = baseLogos(s).query(QStringLiteral("SELECT ext, octets FROM logos WHERE idm = ?"),
                                      {r.query.queryItemValue(QStringLiteral("idm"))});
    if (l.isEmpty()) return Reponse::brut("Logo introuvable", "text/plain; charset=utf-8", 404);
    const QString ext = l.first().value("ext").toString();
    return Reponse::brut(l.first().value("octets").toByteArray(), ext == QLatin1String("png") ? "image/png" : "image/jpeg");
}

// The single arg call fills both %1 marks, the title and the heading. The bytes are UTF-8 to agree
// with the charset declared in the page and in the content type.
Reponse pageManuel(const QString& titre)
{
    return Reponse::brut(QStringLiteral("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body><h1>%1</h1><p>Fonctionnalités, cas d'usage et nouveautés.</p></body></html>")
                             .arg(titre)
                             .toUtf8(),
                         "text/html; charset=utf-8");
}

demo::Inscription inscriptionProfil([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/upload_logo.php"), envoyerLogo);
    s.route(QString::fromLatin1(cheminLogo), lireLogo);
    const QList<QPair<const char*, const char*>> manuels = {
        {"ecole", "Manuel : écoles et universités"}, {"restaurant", "Manuel : restaurant"},
        {"salle_sport", "Manuel : salle de sport"}, {"change", "Manuel : change et mobile money"},
        {"service_abonnement", "Manuel : services en abonnement"}, {"parking", "Manuel : parking"},
        {"taxes", "Manuel : collecte des taxes"}, {"epargne", "Manuel : épargne à la carte"},
        {"transport", "Manuel : transport"}, {"sante", "Manuel : santé"}, {"hotel", "Manuel : hôtel"},
        {"commerce", "Manuel : commerce"}};
    for (const auto& [nom, titre] : manuels) {
        const QString t = QString::fromUtf8(titre);
        // The title is captured by value because the handler runs after this loop has ended. For
        // example, "ecole" is served at /zolt/manuel_ecole.html.
        s.route(QStringLiteral("/zolt/manuel_%1.html").arg(QLatin1String(nom)), [t](const Requete&, ServeurDemo&) { return pageManuel(t); });
    }
    s.route(QStringLiteral("/zolt/index.php"), [](const Requete&, ServeurDemo&) { return pageManuel(QStringLiteral("ZOLT")); });
});
}
