// The operator console's script: the client merchants listed page by page under filters, their
// count and the places that feed the place filters. Only a request carrying a token that the
// operator administrator's sign-in handed out is answered: `idm_admin` alone proves nothing.
#include "scripts_console_operateur.h"
#include "scripts_notifications.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QRandomGenerator>

namespace demo::console {

namespace {
// Opens the server's storage and makes sure the tables exist, so whatever goes through here may be
// the first call to touch them. The returned reference is to the store that `s` owns.
zolt::SqliteDb& baseConsole(ServeurDemo& s)
{
    auto& db = s.stockage();
    // IF NOT EXISTS makes this harmless on repeated calls and keeps the rows already there.
    // `nb_ventes` has no default, so it stays NULL until supplied, and the list then leaves it
    // out.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS console_jetons (jeton TEXT PRIMARY KEY);"
                           "CREATE TABLE IF NOT EXISTS console_marchands (idm TEXT PRIMARY KEY, entreprise TEXT DEFAULT '', nom TEXT DEFAULT '',"
                           " telephone TEXT DEFAULT '', username TEXT DEFAULT '', pays TEXT DEFAULT '', etat TEXT DEFAULT '',"
                           " commune TEXT DEFAULT '', nb_ventes TEXT, derniere_vente TEXT DEFAULT '', date_derniere_localisation TEXT DEFAULT '',"
                           " sys TEXT DEFAULT '');"
                           "CREATE TABLE IF NOT EXISTS console_parents (tel TEXT PRIMARY KEY);"
                           // Shared with the inbox script: who has polled once has the application.
                           "CREATE TABLE IF NOT EXISTS push_lecteurs (cle TEXT PRIMARY KEY)"));
    return db;
}

// An empty token is refused before the table is read; otherwise one matching row is enough.
bool jetonConnu(zolt::SqliteDb& db, const QString& jeton)
{
    if (jeton.isEmpty()) return false;
    return db.scalaire(QStringLiteral("SELECT COUNT(*) FROM console_jetons WHERE jeton = ?"), {jeton}).toInt() > 0;
}

// The filters every list and count request carries; the dates bound the registration day.
QString clauseFiltres(const Requete& r, QVariantList& args)
{
    // The constant condition lets each filter start with AND, and selects every merchant when no
    // filter is filled in.
    QString w = QStringLiteral(" WHERE 1");
    const QString recherche = r.champ(QStringLiteral("search")).trimmed();
    if (!recherche.isEmpty()) {
        w += QStringLiteral(" AND (entreprise LIKE ? OR idm LIKE ? OR username LIKE ?)");
        const QString motif = QLatin1Char('%') + recherche + QLatin1Char('%');
        args << motif << motif << motif;
    }
    // Column names cannot be bound as values, so they come from this fixed list. Unlike the
    // search, these filters need an exact match, case included.
    for (const char* cle : {"pays", "etat", "commune"}) {
        const QString v = r.champ(QLatin1String(cle));
        if (v.isEmpty()) continue;
        w += QStringLiteral(" AND %1 = ?").arg(QLatin1String(cle));
        args << v;
    }
    // Only the first ten characters of `sys` are compared, as text, so both bounds are inclusive:
    // a row registered late on the last day still counts. A row with an empty `sys` fails a start
    // bound but passes an end bound.
    if (!r.champ(QStringLiteral("sys_debut")).isEmpty()) {
        w += QStringLiteral(" AND substr(sys, 1, 10) >= ?");
        args << r.champ(QStringLiteral("sys_debut"));
    }
    if (!r.champ(QStringLiteral("sys_fin")).isEmpty()) {
        w += QStringLiteral(" AND substr(sys, 1, 10) <= ?");
        args << r.champ(QStringLiteral("sys_fin"));
    }
    return w;
}

// `nom` is written into the SQL in three places, so it must be a column name. Empty and NULL
// values are left out, which keeps blank choices out of the place filters.
QJsonArray colonne(zolt::SqliteDb& db, const QString& nom)
{
    QJsonArray a;
    for (const auto& l : db.query(QStringLiteral("SELECT DISTINCT %1 AS v FROM console_marchands WHERE %1 <> '' ORDER BY %1").arg(nom)))
        a.append(l.value(QStringLiteral("v")).toString());
    return a;
}

// Counts the keys that have polled, adding 1 or 0 for each. A key repeated in the list is counted
// each time.
int lecteurs(zolt::SqliteDb& db, const QStringList& cles)
{
    int n = 0;
    for (const QString& c : cles) n += db.scalaire(QStringLiteral("SELECT COUNT(*) FROM push_lecteurs WHERE cle = ?"), {c}).toInt() > 0;
    return n;
}

// The merchants a send or a check names: one by its idm, or every one the filters select.
QStringList idmsCibles(const Requete& r, zolt::SqliteDb& db, const QString& filtres, const QVariantList& args, bool un)
{
    QStringList idms;
    // A single target ignores the filters; an unknown idm gives an empty list, which callers must
    // handle.
    if (un) {
        if (db.scalaire(QStringLiteral("SELECT COUNT(*) FROM console_marchands WHERE idm = ?"), {r.champ(QStringLiteral("idm"))}).toInt() > 0)
            idms << r.champ(QStringLiteral("idm"));
        return idms;
    }
    for (const auto& l : db.query(QStringLiteral("SELECT idm FROM console_marchands") + filtres, args)) idms << l.value(QStringLiteral("idm")).toString();
    return idms;
}

QStringList telsParents(zolt::SqliteDb& db)
{
    QStringList tels;
    for (const auto& l : db.query(QStringLiteral("SELECT tel FROM console_parents ORDER BY tel"))) tels << l.value(QStringLiteral("tel")).toString();
    return tels;
}

Reponse joignables(const Requete& r, zolt::SqliteDb& db, const QString& filtres, const QVariantList& args)
{
    // `selected` counts the targets and `joignables` those that have polled: three merchants of
    // whom two have polled give "3" and "2". A "parent_one" with a blank number is not an unknown
    // target; it falls through every branch and answers "0" for both.
    const QString cible = r.champ(QStringLiteral("cible_type"));
    QStringList cles;
    if (cible == QLatin1String("entreprise") || cible == QLatin1String("entreprise_one"))
        cles = idmsCibles(r, db, filtres, args, cible == QLatin1String("entreprise_one"));
    else if (cible == QLatin1String("parent_all"))
        cles = telsParents(db);
    else if (cible == QLatin1String("parent_one") && !r.champ(QStringLiteral("tel")).trimmed().isEmpty())
        cles << r.champ(QStringLiteral("tel")).trimmed();
    else if (cible != QLatin1String("parent_one"))
        return Reponse::erreur(QStringLiteral("Cible inconnue"));
    // As the product server gives them: numbers as text.
    return Reponse::json({{"status", "success"}, {"selected", QString::number(cles.size())}, {"joignables", QString::number(lecteurs(db, cles))}});
}

// A notification lands in the inbox of each recipient; the devices reached are those that polled.
void deposer(ServeurDemo& s, const QString& champCle, const QString& cle, const Requete& r)
{
    // `champCle` is "idm" for a merchant or "tel" for a parent, and tells the inbox script which
    // kind of recipient `cle` names.
    demo::notifications::ajouterNotification(s, {{champCle, cle},
                                                 {QStringLiteral("titre"), r.champ(QStringLiteral("titre"))},
                                                 {QStringLiteral("message"), r.champ(QStringLiteral("message"))},
                                                 {QStringLiteral("route"), r.champ(QStringLiteral("route"), QStringLiteral("notifications"))},
                                                 {QStringLiteral("lien"), r.champ(QStringLiteral("lien"))}});
}

Reponse envoyer(const Requete& r, ServeurDemo& s, zolt::SqliteDb& db, const QString& filtres, const QVariantList& args)
{
    // Checked before anything is deposited, so a blank message leaves no inbox changed.
    if (r.champ(QStringLiteral("message")).trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Message manquant."));
    const bool un = r.champ(QStringLiteral("action")) == QLatin1String("envoyer");
    const QStringList idms = idmsCibles(r, db, filtres, args, un);
    // Only a single send fails for want of a recipient; a group whose filters match nobody
    // succeeds with zero counts.
    if (un && idms.isEmpty()) return Reponse::erreur(QStringLiteral("Entreprise introuvable."));
    for (const QString& idm : idms) deposer(s, QStringLiteral("idm"), idm, r);
    // Every target gets the notification, whether or not it has polled. Five merchants of whom two
    // have polled give `ok` and `tokens` 2 and `entreprises` 5.
    const int atteints = lecteurs(db, idms);
    return Reponse::json({{"status", "success"}, {"ok", atteints}, {"tokens", atteints}, {"entreprises", int(idms.size())}});
}

Reponse pushParents(const Requete& r, ServeurDemo& s)
{
    auto& db = baseConsole(s);
    if (!jetonConnu(db, r.champ(QStringLiteral("jeton"))))
        return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Accès refusé")}});
    if (r.champ(QStringLiteral("message")).trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Message manquant."));
    QStringList tels;
    // A single number is used as given, without being looked up among the known parents.
    if (r.champ(QStringLiteral("action")) == QLatin1String("push_tel")) tels << r.champ(QStringLiteral("tel")).trimmed();
    else tels = telsParents(db);
    for (const QString& tel : tels) deposer(s, QStringLiteral("tel"), tel, r);
    const int atteints = lecteurs(db, tels);
    return Reponse::json({{"status", "success"}, {"ok", atteints}, {"tokens", atteints}});
}

Reponse saasNotifications(const Requete& r, ServeurDemo& s)
{
    auto& db = baseConsole(s);
    if (!jetonConnu(db, r.champ(QStringLiteral("jeton"))))
        return Reponse::json({{"status", "error"}, {"message", QStringLiteral("Accès refusé")}});
    const QString action = r.champ(QStringLiteral("action"));
    // Answered before the filters are built, since the places offered do not depend on them.
    if (action == QLatin1String("lieux"))
        return Reponse::json({{"status", "success"}, {"pays", colonne(db, QStringLiteral("pays"))},
                              {"etats", colonne(db, QStringLiteral("etat"))}, {"communes", colonne(db, QStringLiteral("commune"))}});
    QVariantList args;
    const QString filtres = clauseFiltres(r, args);
    // Counted without LIMIT, so `total` covers all the pages of a list, not just the one returned.
    const int total = db.scalaire(QStringLiteral("SELECT COUNT(*) FROM console_marchands") + filtres, args).toInt();
    if (action == QLatin1String("count")) return Reponse::json({{"status", "success"}, {"total", total}});
    if (action == QLatin1String("joignables")) return joignables(r, db, filtres, args);
    if (action == QLatin1String("envoyer") || action == QLatin1String("envoyer_groupe")) return envoyer(r, s, db, filtres, args);
    if (action != QLatin1String("list")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    // A missing or non-numeric field reads as 0 and is raised to 1; a `per_page` of 500 is cut to
    // 100.
    const int parPage = qBound(1, r.champ(QStringLiteral("per_page")).toInt(), 100);
    const int page = qMax(1, r.champ(QStringLiteral("page")).toInt());
    // LIMIT and OFFSET come last in the query, so their values follow those of the filters. Page 3
    // at 20 per page skips 40 rows.
    QVariantList argsPage = args;
    argsPage << parPage << (page - 1) * parPage;
    QJsonArray data;
    // The idm breaks ties between equal `sys` values, which keeps the order stable from one page
    // to the next.
    for (const auto& l : db.query(QStringLiteral("SELECT * FROM console_marchands") + filtres +
                                      QStringLiteral(" ORDER BY sys DESC, idm LIMIT ? OFFSET ?"), argsPage)) {
        QJsonObject o;
        // `sys` serves only to sort and filter and is not sent. A NULL column is left out of the
        // object, and the other values go out as text.
        for (auto it = l.cbegin(); it != l.cend(); ++it)
            if (it.key() != QLatin1String("sys") && !it.value().isNull()) o.insert(it.key(), it.value().toString());
        data.append(o);
    }
    return Reponse::json({{"status", "success"}, {"data", data}, {"total", total}});
}
}

bool jetonValide(ServeurDemo& s, const QString& jeton) { return jetonConnu(baseConsole(s), jeton); }

// Adding a number already known changes nothing.
void ajouterParent(ServeurDemo& s, const QString& tel)
{
    baseConsole(s).execute(QStringLiteral("INSERT OR IGNORE INTO console_parents (tel) VALUES (?)"), {tel});
}

QString emettreJeton(ServeurDemo& s)
{
    // The 32 symbols omit I, O, 0 and 1, which are easily misread. `sizeof` also counts the
    // closing zero byte, hence the minus one: indexes run from 0 to 31.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString jeton;
    for (int i = 0; i < 32; ++i) jeton.append(QChar(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    // Stored before it is returned, so the token is recognised from the very first request that
    // carries it.
    baseConsole(s).execute(QStringLiteral("INSERT INTO console_jetons (jeton) VALUES (?)"), {jeton});
    return jeton;
}

// Each key of `m` must be a column of `console_marchands`. An existing idm has its whole row
// replaced, so fields absent from `m` go back to their defaults instead of keeping their old
// values.
void ajouterMarchand(ServeurDemo& s, const QJsonObject& m)
{
    QStringList colonnes, marques;
    QVariantList valeurs;
    // The three lists grow together, so the nth mark receives the value of the nth column. Numbers
    // are stored as text: 12 becomes "12".
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        colonnes << it.key();
        marques << QStringLiteral("?");
        valeurs << it.value().toVariant().toString();
    }
    baseConsole(s).execute(QStringLiteral("INSERT OR REPLACE INTO console_marchands (%1) VALUES (%2)")
                               .arg(colonnes.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), valeurs);
}

namespace {
const Inscription inscriptionConsole([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_saas_notifications.php"), saasNotifications);
    // This path is bound action by action, so `pushParents` receives just these two and can treat
    // whatever is not "push_tel" as a send to all parents.
    s.routeAction(QStringLiteral("/zolt/mob/api_push.php"), QStringLiteral("push_tel"), pushParents);
    s.routeAction(QStringLiteral("/zolt/mob/api_push.php"), QStringLiteral("push_all_parents"), pushParents);
});
}
}
