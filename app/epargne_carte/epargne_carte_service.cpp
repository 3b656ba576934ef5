/*
 * Reads and writes members, cards and card operations, either by server requests or in the local
 * SQLite tables. The read and write calls start with refresh(), which reloads merchant, branch,
 * user, mode and rights into the shared instance; then they go through _post and its wrappers when
 * online, or wait for init() and query the database. Rows are deleted by flag, status '0' being
 * live, so the local reads test it. Savings per currency come from a temporary table kept by
 * triggers. Import and export talk to both sides whatever the mode, and rely on etat 'no' to
 * recognise rows still waiting to go up.
 */
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/envoi_par_lots.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/epargne_permissions.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace zolt {

namespace {
// These names are also spelled out inside many SQL texts below, triggers included, so renaming a
// table means changing both.
const QString tMembres = QStringLiteral("membres_epargnes_cartes");
const QString tCartes = QStringLiteral("cartes_membres");
const QString tOperations = QStringLiteral("operations_epargne_carte");

DatabaseService& gw() { return DatabaseService::instance(); }

// A restriction of the rights as an SQL condition on a `user` column. A restricted user
// without identifier matches nothing.
struct Restriction {
    // Three states: no value means unrestricted, a user identifier limits the rows to that user,
    // and an empty text means restricted with nobody to match. Test rien() for the last one before
    // querying.
    std::optional<QString> filtre;
    bool rien() const { return filtre && filtre->isEmpty(); }
    QString sql(const QString& colonne) const { return filtre ? QStringLiteral(" AND %1 = ?").arg(colonne) : QString(); }
    void args(QVariantList& a) const
    {
        // Adds an argument exactly when sql() adds its "?", so the two must be used together and
        // at the same place in the argument order.
        if (filtre) a << *filtre;
    }
    // Gives the same empty text for "unrestricted" and for "restricted without identifier". A
    // server that receives it cannot tell them apart, which is why callers check rien()
    // themselves.
    QString texte() const { return filtre.value_or(QString()); }
};

double reel(const QVariant& v) { return epargne_carte::d(v); }

QVariantMap objetDe(const QJsonValue& v)
{
    // Unwraps a reply: an object under "data" is the result, and without "data" (or with a null
    // one) the whole object is, its status key included. A "data" of another type, such as a list,
    // gives an empty map, as does a reply that is itself a list.
    if (!v.isObject()) return {};
    const QJsonObject o = v.toObject();
    const QJsonValue d = o.value(QStringLiteral("data"));
    if (d.isObject()) return d.toObject().toVariantMap();
    if (!d.isNull() && !d.isUndefined()) return {};
    return o.toVariantMap();
}

void ajouter(ChampsFormulaire& c, const QString& cle, const QVariant& v) { c.append({cle, EpargneCarteService::texteChamp(v)}); }

void ajouterLigne(ChampsFormulaire& c, const QVariantMap& ligne, const QStringList& ordre)
{
    // A key of `ordre` that the row lacks is still sent, with an empty text, so the server
    // receives the same set of fields each time.
    for (const auto& k : ordre) ajouter(c, k, ligne.value(k));
}

// Leaves out idm and id_suc, which _post puts at the head of the form itself.
const QStringList champsOperation = {"date_operation", "montant", "devise", "mise", "nombre_case", "iu_carte", "iu_membre", "membre",
                                     "operation", "iu", "status", "sys", "user", "nom_user"};

QString jour(const QString& d) { return d.left(10); }

// The savings per currency add up every live operation of the branch: over hundreds of thousands
// of rows that sum cost a second at each display of the home. This connection keeps those sums
// per merchant, branch, user and currency in a temporary table, kept current by triggers on the
// operations (every write of the program goes through its one connection), so the home reads a
// handful of rows. `lignes` counts the live operations of each sum: a currency whose operations
// were all deleted drops out, as it does from the direct sum. Built once per connection, and built
// again whenever a trigger is missing (the operations table dropped and made again).
const QString valeurOperation = QStringLiteral("IFNULL(CASE %1.operation WHEN 'depot' THEN %1.montant WHEN 'retrait' THEN -%1.montant "
                                               "WHEN 'frais' THEN -%1.montant ELSE 0 END, 0)");

// Adds (sens 1) or takes away (sens -1) the row `r` ("NEW" or "OLD") from its sum, when it is live.
QString majTotaux(const char* r, int sens)
{
    // IS is used instead of = because NULL = NULL is not true in SQL: with =, an operation without
    // user or currency would never find its sum again and would add a new row at each write.
    const QString cle = QStringLiteral("idm IS %1.idm AND id_suc IS %1.id_suc AND user IS %1.user AND devise IS %1.devise").arg(QLatin1String(r));
    // The sign comes from the kind of operation and is then multiplied by `sens`. Removing a fee
    // of 500 gives (-500) * -1, so the sum rises by 500 while `lignes` falls by 1. Other kinds,
    // such as the price of a card, count for 0 but still count as a row.
    const QString v = valeurOperation.arg(QLatin1String(r));
    // A trigger's statements name their table unqualified; a temporary trigger finds the
    // temporary table first.
    return QStringLiteral("UPDATE totaux_epargne_carte SET solde = solde + (%1) * %2, lignes = lignes + %1 WHERE %4.status = '0' AND %3; "
                          "INSERT INTO totaux_epargne_carte (idm, id_suc, user, devise, solde, lignes) SELECT %4.idm, %4.id_suc, %4.user, %4.devise, "
                          "(%1) * %2, %1 WHERE %4.status = '0' AND NOT EXISTS (SELECT 1 FROM totaux_epargne_carte WHERE %3); ")
        .arg(sens)
        .arg(v, cle, QLatin1String(r));
}

bool assurerTotauxOperations(SqliteDb& db)
{
    // All three triggers must be there. If one is gone, some writes may have been missed, so the
    // sums are rebuilt from scratch. When they are present, this query is the whole cost of the
    // call.
    if (db.scalaire(QStringLiteral("SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'trigger' AND name IN "
                                   "('totaux_oec_ajout', 'totaux_oec_retrait', 'totaux_oec_modification')"))
            .toInt() == 3)
        return true;
    // A failure here does not reach the caller: it is logged, and false makes getStats fall back
    // to the direct sum over the operations.
    try {
        // A row replaced by INSERT OR REPLACE is deleted without its delete trigger unless
        // triggers may fire from within triggers' work (the database service turns this on at
        // open; said again here, where the sums depend on it).
        db.exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
        // The old triggers go first and the new ones are made last, after the sums are filled.
        // Their presence is what the test above takes as proof of a finished build, so creating
        // them earlier would let a half-filled table pass for a complete one.
        db.pointDeSauvegarde(QStringLiteral("totaux_epargne_carte"), [&db] {
            for (const char* t : {"totaux_oec_ajout", "totaux_oec_retrait", "totaux_oec_modification"})
                db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + QLatin1String(t));
            // The table may have outlived its triggers, hence IF NOT EXISTS here and the DELETE
            // below: its former rows are stale and would be counted twice beside the new ones.
            db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS totaux_epargne_carte (idm TEXT, id_suc TEXT, user TEXT, devise TEXT, solde REAL NOT NULL, "
                                   "lignes INTEGER NOT NULL)"));
            // Covers the four columns the triggers search by at each write, and starts with the
            // two that getStats filters on.
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.idx_totaux_epargne_carte ON totaux_epargne_carte (idm, id_suc, user, devise)"));
            db.exec(QStringLiteral("DELETE FROM temp.totaux_epargne_carte"));
            // The first sums in one pass over the table, grouped here: SQLite's grouping sorted
            // every row first, three times as long as the pass.
            struct Somme {
                // The column values are kept beside the byte key because they are what gets bound
                // in the INSERT below; the key serves for the lookup alone.
                QVariantList cle;
                double solde = 0;
                qint64 lignes = 0;
            };
            // One entry per distinct merchant, branch, user and currency, so memory follows the
            // number of sums and not the number of operations.
            QHash<QByteArray, Somme> sommes;
            QByteArray cle;
            db.parcourir(QStringLiteral("SELECT idm, id_suc, user, devise, %1 FROM main.operations_epargne_carte o WHERE status = '0'")
                             .arg(valeurOperation.arg(QLatin1String("o"))),
                         {}, [&](sqlite3_stmt* st) {
                             cle.resize(0);
                             // Builds a key without ambiguity. NULL becomes a single byte 1, a
                             // text becomes byte 2, its bytes, then byte 0. So NULL differs from
                             // an empty text, and the neighbours "1","12" give another key than
                             // "11","2", which plain joining would merge into "112".
                             for (int c = 0; c < 4; ++c) {
                                 if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                                     cle += '\1';
                                     continue;
                                 }
                                 cle += '\2';
                                 cle.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
                                 cle += '\0';
                             }
                             auto it = sommes.find(cle);
                             if (it == sommes.end()) {
                                 it = sommes.insert(cle, {});
                                 // Runs for the first row of a group; the later ones share the
                                 // same four values by definition of the key.
                                 for (int c = 0; c < 4; ++c) it->cle << valeurColonne(st, c);
                             }
                             // Column 4 is the signed amount computed by the query, so deposits
                             // add up while withdrawals and fees take away.
                             it->solde += sqlite3_column_double(st, 4);
                             ++it->lignes;
                         });
            for (const Somme& somme : std::as_const(sommes))
                db.execute(QStringLiteral("INSERT INTO temp.totaux_epargne_carte (idm, id_suc, user, devise, solde, lignes) VALUES (?, ?, ?, ?, ?, ?)"),
                           somme.cle + QVariantList{somme.solde, somme.lignes});
            db.exec(QStringLiteral("CREATE TEMP TRIGGER totaux_oec_ajout AFTER INSERT ON main.operations_epargne_carte BEGIN ") + majTotaux("NEW", 1) +
                    QStringLiteral("END"));
            db.exec(QStringLiteral("CREATE TEMP TRIGGER totaux_oec_retrait AFTER DELETE ON main.operations_epargne_carte BEGIN ") + majTotaux("OLD", -1) +
                    QStringLiteral("END"));
            // The column list holds the four key columns and the three that decide the amount; an
            // update of etat alone does not fire it. The old row is taken out, then the new one
            // put in. Deleting a deposit of 500 by setting status to '1' removes 500 and one row
            // through OLD, and NEW adds nothing since it is no longer live. A change of currency
            // moves the amount from one sum to the other.
            db.exec(QStringLiteral("CREATE TEMP TRIGGER totaux_oec_modification AFTER UPDATE OF idm, id_suc, user, devise, operation, montant, status ON "
                                   "main.operations_epargne_carte BEGIN ") +
                    majTotaux("OLD", -1) + majTotaux("NEW", 1) + QStringLiteral("END"));
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [EpargneCarte] totaux des opérations : ") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
}

QString texteErreurEpargneCarte(const std::exception& e)
{
    // The module's own error gives its message directly as a QString; other exceptions go through
    // what(), read as UTF-8. Both get the same prefix.
    if (auto* x = dynamic_cast<const ErreurEpargneCarte*>(&e)) return QStringLiteral("Exception: ") + x->message();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

EpargneCarteService& EpargneCarteService::instance()
{
    // One instance for the whole program: the merchant, branch, user and mode loaded by refresh()
    // are shared by all the calls.
    static EpargneCarteService s;
    return s;
}

void EpargneCarteService::refresh()
{
    auto& p = prefs();
    // Missing preferences get placeholder values instead of an error, so queries still run and
    // simply look for that merchant and branch.
    _idm = p.getString(QStringLiteral("idm")).value_or(QStringLiteral("0"));
    _idSuc = p.getString(QStringLiteral("idsuc")).value_or(QStringLiteral("inconnu"));
    // Only the exact text "oui" selects the server; an absent or different value means the local
    // database.
    _online = p.getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non")) == QLatin1String("oui");
    // The presence of the email decides, not its content; the name is used when no email is
    // stored. The result is written in the `user` column of new rows.
    if (const auto e = p.getString(QStringLiteral("email"))) _user = *e;
    else _user = p.getString(QStringLiteral("nom")).value_or(QString());
    _nomUser = p.getString(QStringLiteral("nom")).value_or(QString());
    // Loads the rights that filtreMembres() and filtreOperations() give out, so a Restriction has
    // to be built after refresh(), never before.
    EpargnePermissions::charger(p);
}

QString EpargneCarteService::genIu()
{
    // Shared by all calls and not locked, so keys must be drawn from one thread at a time.
    static qint64 dernier = 0;
    // The clock reads milliseconds; the last three digits are drawn so that two devices of one
    // millisecond rarely meet, and the counter keeps this process's keys strictly rising.
    qint64 us = Horloge::msDepuisEpoque() * 1000 + QRandomGenerator::system()->bounded(1000);
    // Covers a lower draw within the same millisecond and a clock set back. If the last key ended
    // in 5999 and the next draw gives 5004, the key becomes 6000. Without this, two rows could
    // share an iu, and deleting or updating one would touch both.
    if (us <= dernier) us = dernier + 1;
    dernier = us;
    return QString::number(us);
}

// The first 19 characters hold yyyy-MM-dd HH:mm:ss, so a zone suffix is cut off and the stored
// texts sort in time order.
QString EpargneCarteService::nowSys() { return Horloge::maintenant().toString(Qt::ISODate).replace(QLatin1Char('T'), QLatin1Char(' ')).left(19); }

QString EpargneCarteService::texteChamp(const QVariant& v)
{
    // Null and invalid values are sent as empty text; the server cannot see the difference between
    // a missing value and an empty one.
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return nombres::reelCourt(v.toDouble());
    return texteOuVide(v);
}

// Parameters are taken by value because the coroutine goes on after the caller's expression has
// ended; a reference to a temporary would dangle after the first co_await.
QCoro::Task<QJsonValue> EpargneCarteService::_post(QString action, ChampsFormulaire champs)
{
    ChampsFormulaire form;
    form.append({QStringLiteral("action"), action});
    form.append({QStringLiteral("idm"), _idm});
    form.append({QStringLiteral("id_suc"), _idSuc});
    for (const auto& c : champs) {
        // Positions 1 and 2 are the idm and id_suc appended just above, so anything inserted
        // before them shifts these indexes. A caller's own value replaces the default in place
        // instead of sending the field twice.
        if (c.first == QLatin1String("idm")) form[1].second = c.second;
        else if (c.first == QLatin1String("id_suc")) form[2].second = c.second;
        else form.append(c);
    }
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), form, std::chrono::seconds(25));
    // Transport failures are reported before the HTTP code is looked at, and a timeout gets its
    // own wording.
    if (!r.ok) throw ErreurEpargneCarte(r.delaiDepasse ? QStringLiteral("Délai d'attente dépassé") : r.erreur);
    if (r.statutHttp != 200) throw ErreurEpargneCarte(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    const QString corps = QString::fromUtf8(r.corps).trimmed();
    // A body that starts with neither bracket, such as an HTML error page, is refused here. Its
    // first 120 characters go in the message so that the cause can be read on screen.
    if (!corps.startsWith(QLatin1Char('{')) && !corps.startsWith(QLatin1Char('[')))
        throw ErreurEpargneCarte(QStringLiteral("Réponse non-JSON: ") + corps.left(120));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(corps.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError) throw ErreurEpargneCarte(QStringLiteral("Réponse non-JSON: ") + corps.left(120));
    // A bare list has no place for a status, so it counts as success.
    if (doc.isArray()) co_return QJsonValue(doc.array());
    const QJsonObject o = doc.object();
    const QJsonValue st = o.value(QStringLiteral("status"));
    // A reply without status is accepted too. The whole object is returned, and unwrapping "data"
    // is left to _postList and objetDe.
    if (st.isNull() || st.isUndefined() || st.toVariant().toString() == QLatin1String("success")) co_return QJsonValue(o);
    const QString msg = o.value(QStringLiteral("message")).toString();
    throw ErreurEpargneCarte(msg.isEmpty() ? QStringLiteral("Erreur serveur") : msg);
}

QCoro::Task<Lignes> EpargneCarteService::_postList(QString action, ChampsFormulaire champs)
{
    const QJsonValue v = co_await _post(action, champs);
    QJsonValue liste = v;
    // Accepts both a bare list and an object that holds it under "data". A missing or null list is
    // an empty result, not an error.
    if (v.isObject()) liste = v.toObject().value(QStringLiteral("data"));
    if (liste.isUndefined() || liste.isNull()) co_return Lignes{};
    if (!liste.isArray()) throw ErreurEpargneCarte(QStringLiteral("Réponse inattendue du serveur"));
    Lignes l;
    for (const auto& e : liste.toArray()) {
        // One element that is not an object fails the whole call, so a screen never shows a list
        // with rows silently left out.
        if (!e.isObject()) throw ErreurEpargneCarte(QStringLiteral("Réponse inattendue du serveur"));
        l.append(e.toObject().toVariantMap());
    }
    co_return l;
}

QCoro::Task<QVariantMap> EpargneCarteService::_postObjet(QString action, ChampsFormulaire champs)
{
    const QJsonValue v = co_await _post(action, champs);
    co_return objetDe(v);
}

QCoro::Task<QVariantMap> EpargneCarteService::getStats()
{
    refresh();
    // Two separate rights: the first limits members and cards, the second the savings. A user may
    // be restricted on one and not on the other.
    const Restriction rm{EpargnePermissions::filtreMembres()}, ro{EpargnePermissions::filtreOperations()};
    if (_online) {
        QVariantMap m = co_await _postObjet(QStringLiteral("get_stats"), champsDe("user_filtre", rm.texte(), "user_ops", ro.texte()));
        // A restricted user without identifier sees nothing, whatever the server counted.
        if (rm.rien()) m.insert({{"membres", 0}, {"cartes", 0}, {"cartes_actives", 0}});
        if (ro.rien()) m.insert("epargne_par_devise", QVariantList{});
        co_return m;
    }
    co_await gw().init();
    // Filled with zeros and an empty list first, so the caller finds the same keys when a
    // restriction skips one of the blocks below.
    QVariantMap r{{"membres", 0}, {"cartes", 0}, {"cartes_actives", 0}, {"epargne_par_devise", QVariantList{}}};
    const QVariantList base{_idm, _idSuc};
    if (!rm.rien()) {
        QVariantList a = base;
        rm.args(a);
        r["membres"] = gw().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0'") + rm.sql("user"), a)
                           .value(0).value("n").toInt();
        // A card belongs to a restricted user through its member, not through the `user` of the
        // card itself.
        const QString proprio = rm.filtre ? QStringLiteral(" AND iu_membre IN (SELECT iu FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0' AND user = ?)")
                                          : QString();
        QVariantList b = base;
        // These three values answer the subquery's "?" and must follow the two of the main query,
        // since the subquery is appended at the end.
        if (rm.filtre) b << _idm << _idSuc << *rm.filtre;
        const auto c = gw().rawQuery(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(status_retrait = 'en cours'), 0) AS a FROM cartes_membres "
                                                    "WHERE idm = ? AND id_suc = ? AND status = '0'") + proprio, b);
        // In SQLite a comparison is worth 1 or 0, so summing it counts the active cards: 5 live
        // cards of which 2 are withdrawn give 5 and 3. SUM over no row is NULL, which COALESCE
        // turns into 0.
        r["cartes"] = c.value(0).value("n").toInt();
        r["cartes_actives"] = c.value(0).value("a").toInt();
    }
    if (!ro.rien()) {
        // The kept sums and the direct sum take the same arguments in the same order, so this list
        // serves whichever query is chosen. The kept table has one row per user: with 3000 from
        // one and 2000 from another in a currency, an unrestricted view reads 5000 and the first
        // user alone 3000.
        QVariantList a = base;
        ro.args(a);
        QVariantList liste;
        // The kept sums are added and taken away one operation at a time: rounded to the
        // millionth, a sum whose rows cancel out reads 0, not a trace of the binary fractions.
        const QString sql = assurerTotauxOperations(gw().db())
            ? QStringLiteral("SELECT devise, ROUND(SUM(solde), 6) AS solde FROM temp.totaux_epargne_carte WHERE idm = ? AND id_suc = ?") + ro.sql("user") +
                  QStringLiteral(" GROUP BY devise HAVING SUM(lignes) > 0 ORDER BY devise")
            : QStringLiteral("SELECT devise, COALESCE(SUM(%1), 0) AS solde FROM operations_epargne_carte o WHERE idm = ? AND id_suc = ? AND status = '0'")
                      .arg(valeurOperation.arg(QLatin1String("o"))) +
                  ro.sql("user") + QStringLiteral(" GROUP BY devise ORDER BY devise");
        for (const auto& l : gw().rawQuery(sql, a)) liste.append(QVariantMap{{"devise", l.value("devise")}, {"solde", reel(l.value("solde"))}});
        r["epargne_par_devise"] = liste;
    }
    co_return r;
}

QCoro::Task<Lignes> EpargneCarteService::getMembres(QString recherche)
{
    refresh();
    const Restriction rm{EpargnePermissions::filtreMembres()};
    // Answers before any request or query, in both modes, because the server would read the empty
    // filter as no restriction.
    if (rm.rien()) co_return Lignes{};
    if (_online) {
        Lignes l = co_await _postList(QStringLiteral("get_membres"), champsDe("q", recherche, "limit", QString(), "offset", QStringLiteral("0"), "user_filtre", rm.texte()));
        co_return l;
    }
    co_await gw().init();
    QVariantList a{_idm, _idSuc};
    // Must come before the search patterns, as its condition stands before theirs in the SQL.
    rm.args(a);
    QString sql = QStringLiteral("SELECT * FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0'") + rm.sql("user");
    const QString q = recherche.trimmed();
    if (!q.isEmpty()) {
        // The parentheses matter: without them the OR would escape the AND conditions and bring in
        // deleted members and those of other branches.
        sql += QStringLiteral(" AND (nom LIKE ? OR prenom LIKE ? OR telephone LIKE ?)");
        // The text is bound, not pasted into the SQL, but a % or _ typed by the user still acts as
        // a wildcard of LIKE.
        const QString motif = QLatin1Char('%') + q + QLatin1Char('%');
        a << motif << motif << motif;
    }
    sql += QStringLiteral(" ORDER BY nom COLLATE NOCASE, prenom COLLATE NOCASE");
    co_return gw().rawQuery(sql, a);
}

QCoro::Task<QString> EpargneCarteService::addMembre(QVariantMap champs)
{
    refresh();
    // Other keys of `champs` are ignored, apart from iu, which is read below. A form therefore
    // cannot set status, user or merchant.
    static const QStringList colonnes = {"nom", "prenom", "telephone", "profession", "adresse", "civilite", "etat_civil", "axe", "nom_parrain", "relation_parrain"};
    QVariantMap ligne;
    ChampsFormulaire form;
    for (auto it = champs.cbegin(); it != champs.cend(); ++it)
        if (colonnes.contains(it.key())) {
            ligne.insert(it.key(), it.value());
            ajouter(form, it.key(), it.value());
        }
    // An iu given by the caller is kept, otherwise one is drawn. It is fixed before the mode is
    // chosen, so the value returned is the one sent or stored.
    const QString iu = champs.value("iu").toString().isEmpty() ? genIu() : champs.value("iu").toString();
    const QVariantMap commun{{"iu", iu}, {"status", "0"}, {"user", _user}, {"nom_user", _nomUser}, {"sys", nowSys()}};
    ajouterLigne(form, commun, {"iu", "status", "user", "nom_user", "sys"});
    ligne.insert(commun);
    if (_online) {
        co_await _post(QStringLiteral("add_membre"), form);
        co_return iu;
    }
    co_await gw().init();
    // Needed for the local row alone; the form gets both fields from _post.
    ligne.insert({{"idm", _idm}, {"id_suc", _idSuc}});
    gw().insert(tMembres, ligne, Conflit::Remplacer);
    co_return iu;
}

QCoro::Task<> EpargneCarteService::updateMembre(QString iu, QVariantMap champs)
{
    refresh();
    if (_online) {
        ChampsFormulaire form;
        for (auto it = champs.cbegin(); it != champs.cend(); ++it) ajouter(form, it.key(), it.value());
        ajouter(form, "iu", iu);
        co_await _post(QStringLiteral("update_membre"), form);
        co_return;
    }
    co_await gw().init();
    // `champs` is this coroutine's own copy, so the caller's map is untouched. The key and the
    // local row number are removed so that an edit cannot give the row another identity. The
    // remaining keys are used as column names and must exist in the table.
    champs.remove("iu");
    champs.remove("id");
    gw().update(tMembres, champs, QStringLiteral("iu = ? AND idm = ?"), {iu, _idm});
}

QCoro::Task<> EpargneCarteService::deleteMembre(QString iu)
{
    refresh();
    if (_online) {
        co_await _post(QStringLiteral("delete_membre"), champsDe("iu", iu));
        co_return;
    }
    co_await gw().init();
    // Hides the member by flag and keeps the row. The member's cards and operations are not
    // touched here, though a restricted user's card count loses them, as it goes through live
    // members.
    gw().update(tMembres, {{"status", "1"}}, QStringLiteral("iu = ? AND idm = ?"), {iu, _idm});
}

QCoro::Task<Lignes> EpargneCarteService::getCartes(QString iuMembre)
{
    refresh();
    const Restriction rm{EpargnePermissions::filtreMembres()};
    if (rm.rien()) co_return Lignes{};
    if (_online) {
        Lignes l = co_await _postList(QStringLiteral("get_cartes"), champsDe("iu_membre", iuMembre, "only_active", QStringLiteral("oui"), "user_filtre", rm.texte()));
        co_return l;
    }
    co_await gw().init();
    QVariantList a{_idm, _idSuc, iuMembre};
    // Returns active cards only. Once addRetrait has marked a card 'fait', it leaves this list and
    // shows up in getCartesArchivees.
    QString sql = QStringLiteral("SELECT * FROM cartes_membres WHERE idm = ? AND id_suc = ? AND iu_membre = ? AND status = '0' AND status_retrait = 'en cours'");
    if (rm.filtre) {
        sql += QStringLiteral(" AND iu_membre IN (SELECT iu FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0' AND user = ?)");
        a << _idm << _idSuc << *rm.filtre;
    }
    // The row number breaks ties between cards of the same date, newest first.
    co_return gw().rawQuery(sql + QStringLiteral(" ORDER BY date_operation DESC, id DESC"), a);
}

QCoro::Task<QString> EpargneCarteService::addCarte(QVariantMap carte, QString deviseCarte, QString membre, double prix)
{
    refresh();
    const QString iu = carte.value("iu").toString().isEmpty() ? genIu() : carte.value("iu").toString();
    const QString sys = nowSys();
    QVariantMap ligne = carte;
    // Inserted after the caller's values, so it replaces them: a new card starts live and active,
    // under the current user.
    ligne.insert({{"iu", iu}, {"status", "0"}, {"status_retrait", "en cours"}, {"user", _user}, {"nom_user", _nomUser}, {"sys", sys}});
    // The price may be paid in another currency than the card's own; when none is given, the
    // card's currency is used.
    const QString devise = deviseCarte.isEmpty() ? carte.value("devise").toString() : deviseCarte;
    if (_online) {
        ChampsFormulaire form;
        // iu is skipped because it is added from `ligne` just below, where a drawn one has already
        // been filled in.
        for (auto it = carte.cbegin(); it != carte.cend(); ++it)
            if (it.key() != QLatin1String("iu")) ajouter(form, it.key(), it.value());
        ajouterLigne(form, ligne, {"iu", "status", "status_retrait", "user", "nom_user", "sys"});
        // Online, the price travels with the card and no operation row is built on this side.
        ajouter(form, "prix_carte", prix);
        ajouter(form, "devise_carte", devise);
        ajouter(form, "membre", membre);
        co_await _post(QStringLiteral("add_carte"), form);
        co_return iu;
    }
    co_await gw().init();
    ligne.insert({{"idm", _idm}, {"id_suc", _idSuc}});
    // The card and the operation for its price go in one transaction, so that a failure does not
    // leave a sold card without its price, or the reverse.
    gw().transaction([&](Transaction& t) {
        t.insert(tCartes, ligne, Conflit::Remplacer);
        if (prix > 0) {
            QVariantMap op = ligneOperation(carte.value("date_operation").toString(), devise, iu, carte.value("iu_membre").toString(), membre,
                                            reel(carte.value("mise")), sys);
            // Kind 'carte' is worth 0 in the savings and is not read by getSolde, so the price
            // never adds to the member's balance. A price of 0 or less writes no operation.
            op.insert({{"montant", prix}, {"nombre_case", 0}, {"operation", "carte"}, {"iu", genIu()}});
            t.insert(tOperations, op, Conflit::Remplacer);
        }
    });
    co_return iu;
}

QVariantMap EpargneCarteService::ligneOperation(const QString& date, const QString& devise, const QString& iuCarte, const QString& iuMembre,
                                                const QString& membre, double mise, const QString& sys) const
{
    // The columns shared by every kind of operation. The caller still has to add montant,
    // nombre_case, operation and iu. Merchant, branch and user come from the last refresh().
    return {{"date_operation", date}, {"devise", devise}, {"mise", mise}, {"iu_carte", iuCarte}, {"iu_membre", iuMembre}, {"membre", membre},
            {"status", "0"}, {"idm", _idm}, {"id_suc", _idSuc}, {"sys", sys}, {"user", _user}, {"nom_user", _nomUser}};
}

QCoro::Task<Lignes> EpargneCarteService::getOperationsCarte(QString iuCarte)
{
    refresh();
    if (_online) {
        Lignes l = co_await _postList(QStringLiteral("get_operations_carte"), champsDe("iu_carte", iuCarte));
        co_return l;
    }
    co_await gw().init();
    // Searches by merchant and card, not by branch or user, and lists the price of the card along
    // with deposits, fees and withdrawals, oldest first.
    co_return gw().rawQuery(QStringLiteral("SELECT * FROM operations_epargne_carte WHERE idm = ? AND iu_carte = ? AND status = '0' ORDER BY date_operation, id"),
                            {_idm, iuCarte});
}

QCoro::Task<QVariantMap> EpargneCarteService::getSolde(QString iuCarte)
{
    refresh();
    QVariantMap t;
    if (_online) {
        // The server's reply and the query below give the same shape: one total per kind, a kind
        // without operations being simply absent.
        t = co_await _postObjet(QStringLiteral("get_solde_carte"), champsDe("iu_carte", iuCarte));
    } else {
        co_await gw().init();
        for (const auto& l : gw().rawQuery(QStringLiteral("SELECT operation, SUM(montant) AS total FROM operations_epargne_carte WHERE idm = ? AND iu_carte = ? "
                                                          "AND status = '0' AND operation IN ('depot', 'retrait', 'frais') GROUP BY operation"),
                                           {_idm, iuCarte}))
            t.insert(l.value("operation").toString(), l.value("total"));
    }
    const double d = reel(t.value("depot")), r = reel(t.value("retrait")), f = reel(t.value("frais"));
    // What is left to the member: deposits of 5000, a fee of 500 and no withdrawal give 4500.
    co_return QVariantMap{{"depot", d}, {"retrait", r}, {"frais", f}, {"solde", d - r - f}};
}

QCoro::Task<bool> EpargneCarteService::hasDepot(QString iuCarte)
{
    refresh();
    if (_online) {
        const QVariantMap m = co_await _postObjet(QStringLiteral("has_depot"), champsDe("iu_carte", iuCarte));
        co_return reel(m.value("count")) > 0;
    }
    co_await gw().init();
    // Counts live deposits, so a card whose deposits were all deleted answers false again.
    co_return gw().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM operations_epargne_carte WHERE idm = ? AND iu_carte = ? AND status = '0' AND operation = 'depot'"),
                            {_idm, iuCarte}).value(0).value("n").toInt() > 0;
}

QCoro::Task<OperationEcrite> EpargneCarteService::addDepot(QString date, QString devise, QString iuCarte, QString iuMembre, QString membre, double mise, int cases)
{
    refresh();
    // The fee is booked once per card: a card that already holds a live fee (its only deposit
    // deleted since) takes no second one.
    const bool depot = co_await hasDepot(iuCarte);
    // getSolde is asked only when the card has no live deposit, which saves a request for the
    // usual later deposits. Both helpers have already waited for init() in local mode, so the
    // write below needs no call of its own.
    bool premier = !depot;
    if (premier) {
        const QVariantMap s = co_await getSolde(iuCarte);
        premier = s.value("frais").toDouble() <= 0;
    }
    const QString sys = nowSys();
    QVariantMap ligne = ligneOperation(date, devise, iuCarte, iuMembre, membre, mise, sys);
    // The amount is derived from the number of boxes. With a mise of 500 and 4 boxes, the deposit
    // is 2000; on a first deposit the fee below takes one mise, 500, and the balance reads 1500.
    ligne.insert({{"montant", cases * mise}, {"nombre_case", cases}, {"operation", "depot"}, {"iu", genIu()}});
    OperationEcrite e{ligne.value("iu").toString(), {}};
    if (_online) {
        ChampsFormulaire form;
        ajouterLigne(form, ligne, champsOperation);
        // Online, this flag alone tells the server about the fee: no fee row is sent, and iuFrais
        // stays empty in the result.
        ajouter(form, "premier", premier ? QStringLiteral("oui") : QStringLiteral("non"));
        co_await _post(QStringLiteral("add_depot"), form);
        co_return e;
    }
    QVariantMap frais;
    if (premier) {
        frais = ligne;
        // Starts as a copy of the deposit, so date, card, member and currency agree, then replaces
        // what differs. It needs its own iu, otherwise the two rows would be taken for one.
        frais.insert({{"montant", mise}, {"nombre_case", 1}, {"operation", "frais"}, {"iu", genIu() + QLatin1Char('F')}});
        e.iuFrais = frais.value("iu").toString();
    }
    gw().transaction([&](Transaction& t) {
        t.insert(tOperations, ligne, Conflit::Remplacer);
        // In the same transaction as the deposit: a deposit stored without its fee would make
        // hasDepot true, and the fee would not be booked by a later deposit.
        if (!frais.isEmpty()) t.insert(tOperations, frais, Conflit::Remplacer);
    });
    co_return e;
}

QCoro::Task<OperationEcrite> EpargneCarteService::addRetrait(QString date, QString devise, QString iuCarte, QString iuMembre, QString membre, double mise, double montant)
{
    refresh();
    QVariantMap ligne = ligneOperation(date, devise, iuCarte, iuMembre, membre, mise, nowSys());
    // The amount is written as given; settling it against getSolde is up to the caller. The second
    // field of the result stays empty, as a withdrawal books no fee.
    ligne.insert({{"montant", montant}, {"nombre_case", 0}, {"operation", "retrait"}, {"iu", genIu()}});
    const OperationEcrite e{ligne.value("iu").toString(), {}};
    if (_online) {
        ChampsFormulaire form;
        ajouterLigne(form, ligne, champsOperation);
        co_await _post(QStringLiteral("add_retrait"), form);
        co_return e;
    }
    co_await gw().init();
    const QString idm = _idm;
    gw().transaction([&](Transaction& t) {
        t.insert(tOperations, ligne, Conflit::Remplacer);
        // Closes the card in the same transaction as the withdrawal. This is raw SQL, so it sets
        // etat to 'no' itself to mark the card as waiting to go up.
        t.execute(QStringLiteral("UPDATE cartes_membres SET status_retrait = 'fait', etat = 'no' WHERE iu = ? AND idm = ?"), {iuCarte, idm});
    });
    co_return e;
}

QCoro::Task<> EpargneCarteService::deleteOperation(QString iu)
{
    refresh();
    if (_online) {
        co_await _post(QStringLiteral("delete_operation"), champsDe("iu", iu));
        co_return;
    }
    co_await gw().init();
    const QString idm = _idm;
    gw().transaction([&](Transaction& t) {
        // Works for any kind of operation. Deleting a deposit leaves its fee alive, which is the
        // case addDepot checks for before booking another.
        t.execute(QStringLiteral("UPDATE operations_epargne_carte SET status = '1', etat = 'no' WHERE iu = ? AND idm = ?"), {iu, idm});
        // A deleted withdrawal gives the card back its balance: it is active again.
        t.execute(QStringLiteral("UPDATE cartes_membres SET status_retrait = 'en cours', etat = 'no' WHERE idm = ? AND iu IN "
                                 "(SELECT iu_carte FROM operations_epargne_carte WHERE iu = ? AND idm = ? AND operation = 'retrait')"),
                  {idm, iu, idm});
    });
}

QCoro::Task<Lignes> EpargneCarteService::getOperationsPeriode(QString debut, QString fin, QString operation, QString user)
{
    refresh();
    const Restriction ro{EpargnePermissions::filtreOperations()};
    // A restricted user's own identifier replaces the requested one, so asking for a colleague's
    // operations returns one's own.
    const QString agent = ro.filtre ? *ro.filtre : user;
    if (ro.rien()) co_return Lignes{};
    if (_online) {
        Lignes l = co_await _postList(QStringLiteral("get_operations_periode"),
                                      champsDe("date_debut", debut, "date_fin", fin, "user", agent, "operation", operation));
        co_return l;
    }
    co_await gw().init();
    // The first idm belongs to the subquery that reads the card number, which stands before the
    // main WHERE; the order of this list follows the "?" from left to right.
    QVariantList a{_idm, _idm, _idSuc, debut, fin};
    // The number is read by a subquery and not a join, so an operation is listed once even if
    // several card rows share its iu, and with a NULL number if none does. Comparing the first 10
    // characters keeps operations of the last day that carry a time.
    QString sql = QStringLiteral("SELECT o.*, (SELECT c.numero FROM cartes_membres c WHERE c.idm = ? AND c.iu = o.iu_carte LIMIT 1) AS numero "
                                 "FROM operations_epargne_carte o WHERE o.idm = ? AND o.id_suc = ? AND o.status = '0' "
                                 "AND substr(o.date_operation, 1, 10) BETWEEN ? AND ?");
    // Without restriction, an empty `user` means the operations of everyone in the branch.
    if (!agent.isEmpty() || ro.filtre) {
        sql += QStringLiteral(" AND o.user = ?");
        a << agent;
    }
    if (!operation.isEmpty()) {
        sql += QStringLiteral(" AND o.operation = ?");
        a << operation;
    }
    co_return gw().rawQuery(sql + QStringLiteral(" ORDER BY o.date_operation, o.id"), a);
}

QCoro::Task<Lignes> EpargneCarteService::getCartesArchivees(QString debut, QString fin, QString recherche)
{
    refresh();
    const Restriction rm{EpargnePermissions::filtreMembres()};
    if (rm.rien()) co_return Lignes{};
    if (_online) {
        Lignes l = co_await _postList(QStringLiteral("get_cartes_archivees"),
                                      champsDe("q", recherche, "date_debut", debut, "date_fin", fin, "user_filtre", rm.texte()));
        co_return l;
    }
    co_await gw().init();
    // The withdrawal dates are read from the covering index of the withdrawals and joined to the
    // cards. A year holds thousands of closed cards: only the columns the list, its sheet and the
    // card's PDF show are read, with the card's key. With a period, only the withdrawals from its
    // first day on are grouped: a card's latest withdrawal falls in the period only when one of
    // them does, and the earlier ones cannot change that latest date then.
    const bool periode = !debut.isEmpty() && !fin.isEmpty();
    // The arguments follow the joins: the subquery's merchant and first day, then merchant and
    // branch for the members, then again for the cards. Rights, search and period are appended
    // later, in step with the SQL. A period counts only when both ends are given.
    QVariantList a{_idm};
    if (periode) a << debut;
    a << _idm << _idSuc << _idm << _idSuc;
    // The outer joins keep a closed card whose member or withdrawal cannot be found. The rights
    // condition drops such a card when its member is missing, since NULL equals nothing.
    QString sql = QStringLiteral(
        "SELECT c.iu, c.date_operation, c.mise, c.devise, c.numero, c.mois, c.annee, r.date_retrait, "
        "TRIM(COALESCE(m.nom, '') || ' ' || COALESCE(m.prenom, '')) AS membre, m.telephone AS telephone FROM cartes_membres c "
        "LEFT JOIN (SELECT iu_carte, MAX(date_operation) AS date_retrait FROM operations_epargne_carte WHERE idm = ? AND operation = 'retrait' "
        "AND status = '0'%1 GROUP BY iu_carte) r ON r.iu_carte = c.iu "
        "LEFT JOIN membres_epargnes_cartes m ON m.iu = c.iu_membre AND m.idm = ? AND m.id_suc = ? "
        "WHERE c.idm = ? AND c.id_suc = ? AND c.status = '0' AND c.status_retrait = 'fait'")
                      .arg(periode ? QStringLiteral(" AND date_operation >= ?") : QString());
    if (rm.filtre) {
        sql += QStringLiteral(" AND m.user = ?");
        a << *rm.filtre;
    }
    const QString q = recherche.trimmed();
    if (!q.isEmpty()) {
        sql += QStringLiteral(" AND (m.nom LIKE ? OR m.prenom LIKE ? OR c.numero LIKE ?)");
        const QString motif = QLatin1Char('%') + q + QLatin1Char('%');
        a << motif << motif << motif;
    }
    if (periode) {
        // Still needed after the bound in the subquery: that one has no upper end, and a card
        // without a withdrawal since the first day comes through the outer join with a NULL date,
        // which BETWEEN drops here.
        sql += QStringLiteral(" AND r.date_retrait BETWEEN ? AND ?");
        a << debut << fin;
    }
    co_return gw().rawQuery(sql + QStringLiteral(" ORDER BY r.date_retrait DESC, c.id DESC"), a);
}

QCoro::Task<QStringList> EpargneCarteService::getUsers()
{
    refresh();
    QStringList r;
    if (_online) {
        const Lignes l = co_await _postList(QStringLiteral("get_users"), {});
        // Rows without a usable name are skipped, as the local query does with its conditions on
        // NULL and empty text.
        for (const auto& u : l)
            if (!texteOuVide(u.value("user")).isEmpty()) r << texteOuVide(u.value("user"));
        co_return r;
    }
    co_await gw().init();
    // Deleted operations are included, so an agent whose operations were all deleted can still be
    // chosen.
    for (const auto& u : gw().rawQuery(QStringLiteral("SELECT DISTINCT user FROM operations_epargne_carte WHERE idm = ? AND id_suc = ? AND user IS NOT NULL "
                                                      "AND user <> '' ORDER BY user"), {_idm, _idSuc}))
        r << u.value("user").toString();
    co_return r;
}

QCoro::Task<Lignes> EpargneCarteService::getDepensesPeriode(QString debut, QString fin)
{
    refresh();
    if (_online) {
        Lignes l = co_await _postList(QStringLiteral("get_depenses_periode"), champsDe("date_debut", debut, "date_fin", fin));
        co_return l;
    }
    co_await gw().init();
    // One total per currency, as amounts of different currencies cannot be added. The first 10
    // characters of the date are compared, so both end days count in full.
    co_return gw().rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS total FROM depenses WHERE idm = ? AND id_suc = ? AND status = '0' "
                                           "AND substr(date_operation, 1, 10) BETWEEN ? AND ? GROUP BY devise ORDER BY devise"),
                            {_idm, _idSuc, debut, fin});
}

int EpargneCarteService::ecrireRecus(const QString& table, const QList<QVariantMap>& lignes)
{
    int n = 0;
    // `table` is pasted into the SQL, so it must be one of the constants above and not a received
    // text. The rows of one table are written in one transaction.
    gw().transaction([&](Transaction& t) {
        for (QVariantMap l : lignes) {
            // The id is the row number in the sender's database and would clash with local
            // numbering. Rows are recognised by iu and idm instead.
            l.remove("id");
            // The server's rows: written as sent, whatever flag they came with.
            l.remove("etat");
            const QString iu = texteOuVide(l.value("iu")), idm = texteOuVide(l.value("idm"));
            // Takes the lowest id should the pair exist more than once, so repeated imports act on
            // the same row.
            const auto existe = t.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE iu = ? AND idm = ? ORDER BY id LIMIT 1").arg(table), {iu, idm});
            // A row changed here that waits to go up keeps its change.
            if (!existe.isEmpty()) t.updateRecu(table, l, QStringLiteral("id = ? AND etat IS NOT 'no'"), {existe.first().value("id")});
            else t.insertRecu(table, l);
            // Counts rows handled, including those left as they were because a local change is
            // waiting.
            ++n;
        }
    });
    return n;
}

QCoro::Task<int> EpargneCarteService::importerDepuisServeur(QString debut, QString fin)
{
    refresh();
    // Asks the server whatever the mode is set to. The action is named from the server's side: its
    // export is the import here, and the reverse holds for sync_import.
    const QVariantMap m = co_await _postObjet(QStringLiteral("sync_export"), champsDe("date_debut", debut, "date_fin", fin));
    co_await gw().init();
    int n = 0;
    // Members come before cards and cards before operations, so a row arrives after the one it
    // refers to. Each table has its own transaction: a failure on the operations leaves the first
    // two imported.
    const QList<QPair<QString, QString>> ordre = {{"membres", tMembres}, {"cartes", tCartes}, {"operations", tOperations}};
    for (const auto& [cle, table] : ordre) {
        QList<QVariantMap> lignes;
        // A key missing from the reply gives an empty list, and that table is passed over.
        for (const auto& v : m.value(cle).toList()) lignes << v.toMap();
        n += ecrireRecus(table, lignes);
    }
    co_return n;
}

namespace {
// An export of the three tables in one request: the members, the period's cards and the period's
// operations, each read within its table's turn, the turns always taken in this order.
struct ExportCarte {
    // Shared by the nested coroutines through a shared_ptr, so it lives as long as one of them is
    // suspended. The merchant, branch and period are copies, so a refresh() during a wait does not
    // change which rows are read.
    QString idm, idSuc, debut, fin;
    std::array<Lignes, 3> lignes;
    // Handed in by exportVersServeur, because the function below stands outside the class and does
    // not call the service itself.
    std::function<QCoro::Task<int>(QString, QString, QString)> poster;   // the request, its count of rows the server wrote
    int compte = 0;
};

// Calls itself once per table and sends at the fourth level. With 2 members, no card and 5
// operations waiting, level 0 holds the members and calls level 1, which finds nothing and passes
// on; level 2 holds the operations and calls level 3, which posts 2, 0 and 5 rows in one request.
// Returns an empty text on success, otherwise the reason of a refusal.
QCoro::Task<QString> exporterDesLaTable(std::shared_ptr<ExportCarte> e, int i)
{
    if (i == int(e->lignes.size())) {
        // Nothing waits in any table: no request leaves and compte stays 0.
        if (std::all_of(e->lignes.cbegin(), e->lignes.cend(), [](const Lignes& l) { return l.isEmpty(); })) co_return QString();
        e->compte = co_await e->poster(jsonDesLignes(e->lignes[0]), jsonDesLignes(e->lignes[1]), jsonDesLignes(e->lignes[2]));
        co_return QString();
    }
    // The order must match the positions in `lignes`, and so the order in which the three lists
    // are handed to `poster`.
    static const std::array<QString, 3> tables{tMembres, tCartes, tOperations};
    EnvoiEnAttente envoi;
    envoi.table = tables[size_t(i)];
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {e->idm, e->idSuc};
    // Members have no period: all those waiting go up, so that a card or an operation of the
    // period does not reach the server before its member.
    if (i > 0) {
        envoi.condition += QStringLiteral(" AND substr(date_operation, 1, 10) BETWEEN ? AND ?");
        envoi.arguments << e->debut << e->fin;
    }
    // The next table is read within this one's turn, and the request leaves within all three:
    // the rows of each are marked once the server took them, the last table's first.
    const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [e, i](Lignes& lignes) -> QCoro::Task<QString> {
        // Kept in the shared export because the request is built at the innermost level, where the
        // rows of all three tables are needed together.
        e->lignes[size_t(i)] = lignes;
        co_return co_await exporterDesLaTable(e, i + 1);
    });
    // Nothing of this table waits: the others go all the same.
    if (r.lignes == 0) co_return co_await exporterDesLaTable(e, i + 1);
    // Passes the refusal up level by level to exportVersServeur, which turns it into an exception.
    co_return r.refus;
}
}

QCoro::Task<int> EpargneCarteService::exportVersServeur(QString debut, QString fin)
{
    refresh();
    // As with the import, the mode is not looked at: the local rows are read and sent even when
    // the screens work on the local database.
    co_await gw().init();
    // Within the turns of the three tables' uploads, always taken in this order: a second export
    // asked meanwhile, or the background pass, reads the rows once this one marked them. Only what
    // waits to go up: a row this device did not change since it took the server's copy is no
    // change of its own, and sent again it would put that older copy back over another device's
    // later one. The rows go by the index of the branch's rows waiting to go up. The server holds
    // them as sent: marked so, unless changed meanwhile (that change goes up next).
    const auto e = std::make_shared<ExportCarte>();
    // To be filled in before the first call below, since the conditions of the three reads are
    // built from these fields.
    e->idm = _idm;
    e->idSuc = _idSuc;
    e->debut = debut;
    e->fin = fin;
    e->poster = [](QString membres, QString cartes, QString operations) -> QCoro::Task<int> {
        const QVariantMap m = co_await EpargneCarteService::instance()._postObjet(QStringLiteral("sync_import"),
                                                                                  champsDe("membres", membres, "cartes", cartes, "operations", operations));
        // The number reported by the server, not the number of rows sent.
        co_return int(reel(m.value("count")));
    };
    const QString refus = co_await exporterDesLaTable(e, 0);
    // An empty text is the success value, so a refusal must not be returned with an empty reason.
    if (!refus.isEmpty()) throw ErreurEpargneCarte(refus);
    co_return e->compte;
}
}
