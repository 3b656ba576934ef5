// Branches: the list, creation and edition of a merchant's branches, the picker's list and the
// branches' live status.
#include "scripts_succursales.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QJsonArray>

namespace demo::succursales {

namespace {
// Identifiers of the branches made here start far above those of the registrations, so that
// both stores never hand out the same one.
constexpr qint64 premierIdentifiant = 1'000'000;
}

// Every function below reaches the table through this call, so the table exists and holds the
// registrations' branches before each read or write. The copy runs again at each call: a branch
// registered since the last one comes in then, while an id already present is skipped by OR
// IGNORE, which keeps a name or sector edited here from being overwritten by the registration's.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS succursales_gerees (id INTEGER PRIMARY KEY, idm TEXT, nom_succursal TEXT,"
                           " secteur TEXT, last_sys TEXT)"));
    // The branch a registration created is a branch of the merchant too.
    if (db.tableExiste(QStringLiteral("succursales")))
        db.exec(QStringLiteral("INSERT OR IGNORE INTO succursales_gerees (id, idm, nom_succursal, secteur)"
                               " SELECT id, idm, nom_succursal, secteur FROM succursales"));
    return db;
}

QString nomDe(ServeurDemo& s, const QString& idSuc)
{
    // The identifier is bound as text; SQLite converts it for the comparison because `id` is an
    // INTEGER column, so "12" finds row 12.
    return base(s).scalaire(QStringLiteral("SELECT nom_succursal FROM succursales_gerees WHERE id = ?"), {idSuc}).toString();
}

// An empty `lastSys` is stored as NULL rather than as an empty text, which is what lets `statut`
// answer null for a branch without a sale. An identifier no row has changes nothing.
void definirDerniereVente(ServeurDemo& s, const QString& idSuc, const QString& lastSys)
{
    base(s).execute(QStringLiteral("UPDATE succursales_gerees SET last_sys = ? WHERE id = ?"),
                    {lastSys.isEmpty() ? QVariant() : QVariant(lastSys), idSuc});
}

// Checks neither the merchant nor the name: `succursal` refuses empty ones before calling, and any
// other caller has to do the same.
QString ajouter(ServeurDemo& s, const QString& idm, const QString& nom, const QString& secteur)
{
    auto& db = base(s);
    // The maximum is taken over all merchants, since `id` is the table's primary key. With
    // registrations 1 to 7 alone, MAX + 1 is 8 and the floor gives 1000000; the next branch gets
    // 1000001.
    const qint64 id = qMax(premierIdentifiant, db.scalaire(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM succursales_gerees")).toLongLong());
    db.execute(QStringLiteral("INSERT INTO succursales_gerees (id, idm, nom_succursal, secteur) VALUES (?, ?, ?, ?)"), {id, idm, nom, secteur});
    return QString::number(id);
}

namespace {
Reponse succursal(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ(QStringLiteral("action"));
    if (action == QLatin1String("get")) {
        const QString idm = r.champ(QStringLiteral("idm"));
        if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        QJsonArray data;
        // The `id` goes out as a number here, whereas `listeSuccursales` and `statut` send it as
        // text under `id_suc`.
        for (const auto& l : db.query(QStringLiteral("SELECT * FROM succursales_gerees WHERE idm = ? ORDER BY id"), {idm}))
            data.append(QJsonObject{{"id", l.value("id").toLongLong()},
                                    {"nom_succursal", l.value("nom_succursal").toString()},
                                    {"secteur", l.value("secteur").toString()},
                                    {"idm", l.value("idm").toString()}});
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("add")) {
        const QString idm = r.champ(QStringLiteral("idm"));
        const QString nom = r.champ(QStringLiteral("nom_succursal"));
        if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        // Trimming serves the test only: a name of spaces is refused, but " Centre " is stored
        // with its spaces.
        if (nom.trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Le nom de la succursale est obligatoire."));
        const QString id = ajouter(s, idm, nom, r.champ(QStringLiteral("secteur")));
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Succursale ajoutée")}, {"id", id.toLongLong()}});
    }
    if (action == QLatin1String("update")) {
        const QString nom = r.champ(QStringLiteral("nom_succursal"));
        if (nom.trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Le nom de la succursale est obligatoire."));
        // SQLite counts the rows matched, not the values that differ, so saving the same name
        // again still gives 1 and 0 means that no branch has this id. Both columns are written at
        // each update, so the request's sector replaces the stored one.
        const int n = db.execute(QStringLiteral("UPDATE succursales_gerees SET nom_succursal = ?, secteur = ? WHERE id = ?"),
                                 {nom, r.champ(QStringLiteral("secteur")), r.champ(QStringLiteral("id"))});
        if (n == 0) return Reponse::erreur(QStringLiteral("Succursale introuvable."));
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Succursale modifiée")}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse listeSuccursales(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    QJsonArray data;
    for (const auto& l : base(s).query(QStringLiteral("SELECT id, nom_succursal FROM succursales_gerees WHERE idm = ? ORDER BY id"), {idm}))
        data.append(QJsonObject{{"id_suc", l.value("id").toString()}, {"nom_succursal", l.value("nom_succursal").toString()}});
    return Reponse::json({{"status", "success"}, {"data", data}});
}

Reponse statut(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    QJsonArray data;
    for (const auto& l : base(s).query(QStringLiteral("SELECT * FROM succursales_gerees WHERE idm = ? ORDER BY id"), {idm})) {
        // Kept as a QVariant because converting to text first would turn NULL into "", and a
        // branch without a sale could no longer be told apart.
        const QVariant dernier = l.value("last_sys");
        data.append(QJsonObject{{"id_suc", l.value("id").toString()},
                                {"nom", l.value("nom_succursal").toString()},
                                {"secteur", l.value("secteur").toString()},
                                {"last_sys", dernier.isNull() ? QJsonValue() : QJsonValue(dernier.toString())}});
    }
    return Reponse::json({{"status", "success"}, {"data", data}});
}

// The handlers are local to this source, so requests reach them through these paths.
Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_succursal.php"), succursal);
    s.route(QStringLiteral("/zolt/mob/api_liste_succursale.php"), listeSuccursales);
    s.route(QStringLiteral("/zolt/mob/api_succursales_status.php"), statut);
});
}
}
