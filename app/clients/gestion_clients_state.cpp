/*
 * Loads, searches and changes the merchant's customers for the screen, through the server when
 * internet_only is "oui" and through the local SQLite table otherwise. A load fills clients, the
 * search keys in _cles and the credit names in clientsCredit, and the search then copies matching
 * rows into clientsAffiches. After a local add, edit, deletion or debt adjustment an upload is
 * started without being awaited; a deletion then trims the lists in memory, while the others load
 * again. Two shared counters order the overlapping loads: _generation picks the one whose rows may
 * be shown, and _chargementsEnCours decides when loading ends. Results reach the screen through
 * the change signal and emettre.
 */
#include "clients/gestion_clients_state.h"
#include "components/barre_message.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/credit_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/envoi_par_lots.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QAnyStringView>
#include <QHash>
#include <QStringList>
#include <QUtf8StringView>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt {

namespace etat_clients {

// The longer delay is for requests whose result the screen shows: the list, and the add, edit,
// delete and adjust forms. The shorter one is for the uploads that run behind it.
constexpr auto delaiFormulaire = std::chrono::seconds(12);
constexpr auto delaiEnvoi = std::chrono::seconds(10);

// The text of a failure the screen shows after its own prefix.
QString texteErreur(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The text goes into the exception as UTF-8 and texteErreur reads it back as UTF-8, so the accents
// of the French messages survive the trip through what().
[[noreturn]] void echouer(const QString& texte) { throw std::runtime_error(texte.toStdString()); }

// A customers script answer that is not a success becomes an error with the server's text.
QJsonObject exigerSucces(const ReponseApi& r)
{
    // The checks go from the outside in: first whether the request went through, then whether the
    // body was JSON, and last what its status says. Each has its own fallback text, so the user
    // does not see a prefix such as "Erreur ajout: " with nothing after it.
    if (!r.ok) echouer(r.erreur.isEmpty() ? QStringLiteral("Pas de réponse du serveur") : r.erreur);
    if (!r.jsonValide) echouer(r.erreur.isEmpty() ? QStringLiteral("Réponse du serveur illisible") : r.erreur);
    // A reply can arrive as valid JSON and still be a refusal. Anything but the exact text
    // "success" throws, so the callers' code after this call runs for accepted requests alone.
    if (r.status() != QLatin1String("success"))
        echouer(r.message().isEmpty() ? QStringLiteral("Refus du serveur") : r.message());
    return r.json;
}

QJsonArray versJson(const QList<QVariantMap>& lignes)
{
    QJsonArray a;
    // A column that was NULL is an invalid QVariant in the row, and Qt turns that into a JSON
    // null, so the key is still present in the object sent.
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return a;
}

QByteArray texteJson(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

// A value that no other customer can hold exclusively: the blank and the table's "unknown".
bool valeurLibre(const QString& v) { return v.isEmpty() || v == QLatin1String("inconnu"); }

// A customer's search key: its name, telephone and detail in lower case.
QString cleRecherche(const QVariantMap& l)
{
    const QString client = GestionClientsState::_s(l.value(QStringLiteral("client"))), tel = GestionClientsState::_s(l.value(QStringLiteral("tel"))),
                  email = GestionClientsState::_s(l.value(QStringLiteral("email")));
    QString cle;
    cle.reserve(client.size() + tel.size() + email.size() + 2);
    cle += client;
    // The control character keeps the fields apart, so a search cannot match across two of them.
    // With name "Ana" and telephone "099" the key starts with "ana", the separator, then "099":
    // typing "na" or "09" finds the customer, typing "a0" does not. The two separators are the + 2
    // in the reserve above.
    cle += QChar(1);
    cle += tel;
    cle += QChar(1);
    cle += email;
    // Lower case is one half of a pair: _filterClients lowers the typed text the same way, and
    // contains() is then a plain case-sensitive search.
    return std::move(cle).toLower();
}

// True when a value of an earlier load holds exactly what the column now reads as.
bool memeValeur(const QVariant& avant, sqlite3_stmt* st, int c)
{
    // The cases mirror the types lireClients builds: qint64, double, QString, QByteArray, and an
    // invalid QVariant for NULL. A new type there needs its match here, or the rows holding it
    // would be rebuilt at each load. A row that came from the server may hold other types for the
    // same values; it then counts as different and is read afresh.
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        // The type is tested before the cast because constData() is an untyped pointer; reading it
        // as a qint64 when the variant holds something else would be undefined behaviour.
        return avant.typeId() == QMetaType::LongLong && *static_cast<const qint64*>(avant.constData()) == sqlite3_column_int64(st, c);
    case SQLITE_FLOAT: {
        if (avant.typeId() != QMetaType::Double) return false;
        const double a = *static_cast<const double*>(avant.constData()), b = sqlite3_column_double(st, c);
        // Compared bit for bit, not with ==, since "unchanged" here means exactly the same stored
        // value: 0.0 and -0.0 count as different, which costs no more than one rebuilt row.
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    case SQLITE_TEXT: {
        if (avant.typeId() != QMetaType::QString) return false;
        // The text is asked for before its length, the order SQLite expects, so that
        // sqlite3_column_bytes measures the text form this pointer refers to.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        // Compares the UTF-8 bytes with the UTF-16 string directly, without building a QString for
        // each cell; that saving is the point of testing a row before reading it.
        return QAnyStringView::equal(QUtf8StringView(p, sqlite3_column_bytes(st, c)), *static_cast<const QString*>(avant.constData()));
    }
    case SQLITE_BLOB: {
        if (avant.typeId() != QMetaType::QByteArray) return false;
        const auto& a = *static_cast<const QByteArray*>(avant.constData());
        const int n = sqlite3_column_bytes(st, c);
        // SQLite gives a null pointer for a blob of length zero, so n == 0 is settled before
        // memcmp sees the pointers.
        return a.size() == n && (n == 0 || std::memcmp(a.constData(), sqlite3_column_blob(st, c), size_t(n)) == 0);
    }
    default:
        // NULL in the column matches only an invalid variant. An empty text is a different value
        // and takes the SQLITE_TEXT case.
        return !avant.isValid();
    }
}

// The customers of a list, every column, read straight from SQLite, with their search keys.
// A list of 20,000 customers is read again after every change made on the screen: a row that
// reads exactly as in the previous load (same id, same columns, same values) is that load's
// row, shared rather than built again. Otherwise each column reuses the text of the row before
// when the bytes are the same (most cells repeat 'inconnu', the merchant, the branch), and the
// columns are inserted in key order, which the map appends without searching.
Lignes lireClients(const QString& sql, const QVariantList& args, const Lignes& precedentes, const QStringList& clesPrecedentes, QStringList& cles)
{
    // The statement runs on the raw handle and nothing is awaited in this function, so the
    // previous rows and the cursor stay put from the first step to the last. A coroutine
    // suspension in the middle would lose that.
    sqlite3* db = bdd().db().handle();
    sqlite3_stmt* st = nullptr;
    const QByteArray texteSql = sql.toUtf8();
    // A failed prepare leaves st null, so throwing before the guard below exists leaks nothing.
    if (sqlite3_prepare_v2(db, texteSql.constData(), int(texteSql.size()), &st, nullptr) != SQLITE_OK)
        throw SqliteErreur(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    // Finalizes the statement on every way out, including the throw in the middle of the loop. A
    // statement left open would keep its read going on the shared connection.
    struct Fin {
        sqlite3_stmt* st;
        ~Fin() { sqlite3_finalize(st); }
    } fin{st};
    QList<QByteArray> liens;
    for (int i = 0; i < args.size(); ++i) {
        // SQLITE_STATIC means SQLite reads these bytes in place rather than copying them, so they
        // have to outlive the stepping; liens holds them until the function returns. When the list
        // grows it moves the QByteArray objects, not the buffers they point to, so the pointers
        // already bound stay valid.
        liens << args[i].toString().toUtf8();
        sqlite3_bind_text(st, i + 1, liens.last().constData(), int(liens.last().size()), SQLITE_STATIC);
    }
    const int n = sqlite3_column_count(st);
    QList<QString> noms;
    // Stays -1 when the query returns no column called "id". Rows are then not compared with the
    // previous load at all, and each one is built from its cells.
    int colonneId = -1;
    for (int c = 0; c < n; ++c) {
        noms << QString::fromUtf8(sqlite3_column_name(st, c));
        if (noms.last() == QLatin1String("id")) colonneId = c;
    }
    QList<int> ordre;
    for (int c = 0; c < n; ++c) ordre << c;
    // QVariantMap keeps its keys sorted, so walking the columns in this order lets inchangee
    // advance through an old row in step with the statement, and lets new rows be filled at the
    // end of the map.
    std::sort(ordre.begin(), ordre.end(), [&noms](int a, int b) { return noms[a] < noms[b]; });
    // Rows usually come back in the same order: the row after the last one reused is tried
    // first, and the previous rows are looked up by id only when it is not the same.
    qsizetype suivante = 0;
    QHash<qint64, qsizetype> parId;
    bool parIdFait = false;
    const auto chercher = [&](qint64 id) -> qsizetype {
        // The index is built at the first miss. When nothing has changed since the previous load,
        // no row misses and the whole cost of filling the hash is avoided.
        if (!parIdFait) {
            parIdFait = true;
            parId.reserve(precedentes.size());
            for (qsizetype i = 0; i < precedentes.size(); ++i) {
                const QVariant v = precedentes[i].value(noms[colonneId]);
                // Only rows whose id is a 64-bit integer are indexed, as a local read produces
                // them. A previous row with another kind of id cannot be found this way; its
                // customer is simply read afresh.
                if (v.typeId() == QMetaType::LongLong) parId.insert(*static_cast<const qint64*>(v.constData()), i);
            }
        }
        return parId.value(id, -1);
    };
    const auto inchangee = [&](const QVariantMap& avant) {
        // With a different number of columns, for example after a column was added to the table,
        // the row cannot be the same. The test also guarantees that the iterator below does not
        // run past the end of the map.
        if (avant.size() != n) return false;
        auto it = avant.cbegin();
        for (const int c : ordre) {
            // The id is one of the columns compared, so a match proves both that it is the same
            // customer and that nothing in it changed.
            if (it.key() != noms[c] || !memeValeur(it.value(), st, c)) return false;
            ++it;
        }
        return true;
    };
    // The last text read in each column; an empty text is a text too, not a missing value.
    QList<QByteArray> octetsPrecedents(n);
    QList<QVariant> precedents(n);
    Lignes lignes;
    cles.clear();
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        // A failure halfway throws instead of returning the rows read so far, so a partial list
        // does not pass for the whole one.
        if (rc != SQLITE_ROW) throw SqliteErreur(rc, QString::fromUtf8(sqlite3_errmsg(db)));
        // Take a previous load of A, B, C after B was removed. A matches position 0 and suivante
        // becomes 1; C is not the same as B, so the hash gives position 2, which matches, and
        // suivante becomes 3. If B was changed instead, the hash gives 1 again, i != suivante
        // skips a second comparison, B is rebuilt and suivante stays at 1; C then goes through the
        // hash and puts the sequence right.
        qsizetype avant = -1;
        if (colonneId >= 0 && !precedentes.isEmpty()) {
            if (suivante < precedentes.size() && inchangee(precedentes[suivante]))
                avant = suivante;
            else if (sqlite3_column_type(st, colonneId) == SQLITE_INTEGER) {
                const qsizetype i = chercher(sqlite3_column_int64(st, colonneId));
                if (i >= 0 && i != suivante && inchangee(precedentes[i])) avant = i;
            }
        }
        if (avant >= 0) {
            // Qt's maps share their data until one copy is modified, so this adds a reference and
            // not a copy of the cells.
            lignes.append(precedentes[avant]);
            // The key depends on nothing but the row, so an unchanged row keeps its old key. It is
            // recomputed only when the previous keys are shorter than the previous rows.
            cles.append(avant < clesPrecedentes.size() ? clesPrecedentes[avant] : cleRecherche(precedentes[avant]));
            suivante = avant + 1;
            continue;
        }
        QVariantMap ligne;
        for (const int c : ordre) {
            QVariant v;
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: v = qint64(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: v = sqlite3_column_double(st, c); break;
            case SQLITE_TEXT: {
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                const int taille = sqlite3_column_bytes(st, c);
                if (precedents[c].isValid() && octetsPrecedents[c].size() == taille &&
                    std::memcmp(octetsPrecedents[c].constData(), p, size_t(taille)) == 0) {
                    // Shares the QString already decoded for this column. Neither the UTF-8
                    // conversion nor a new allocation happens for a value that repeats the last
                    // text read there.
                    v = precedents[c];
                } else {
                    v = QString::fromUtf8(p, taille);
                    octetsPrecedents[c] = QByteArray(p, taille);
                    precedents[c] = v;
                }
                break;
            }
            case SQLITE_BLOB:
                v = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
                break;
            // NULL stays an invalid QVariant. memeValeur counts on that at the next load, and _s
            // and _d turn it into their fallback and 0.
            default: break;
            }
            ligne.insert(ligne.cend(), noms[c], v);
        }
        // The key has to be computed before the row is moved into the list, since ligne is not to
        // be read after the move. One key is added for each row, which keeps both lists aligned by
        // index.
        cles.append(cleRecherche(ligne));
        lignes.append(std::move(ligne));
    }
    return lignes;
}
}

GestionClientsState::GestionClientsState(QObject* parent) : QObject(parent) {}

QString GestionClientsState::_s(const QVariant& v, const QString& repli)
{
    // The fallback replaces a missing value only. A text that is merely empty comes back empty, so
    // callers that treat blank specially have to test for it themselves.
    if (!v.isValid() || v.isNull()) return repli;
    return v.toString();
}

double GestionClientsState::_d(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    // Numbers are taken as they are; everything else goes through text, because an amount may
    // arrive as a string. " 12.5 " gives 12.5, while "abc", "12,5" and an empty text give 0: the
    // parser expects a decimal point whatever the device's language.
    switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Bool: return v.toDouble();
    default: break;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QString GestionClientsState::reelCourt(double v) { return nombres::tauxCourt(v); }

QString GestionClientsState::nouvelleCleClient()
{
    // The time goes down to the second, so two customers created within the same second share the
    // first fifteen characters, and the end given by rand4() is what can tell them apart. The key
    // also lets a new row be found for upload before its id is known.
    return QStringLiteral("C") + Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + rand4();
}

qint64 GestionClientsState::identifiant(const QVariant& id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    if (ok) return n;
    // A text that is not a number ends up as 0, an id that the table's AUTOINCREMENT does not hand
    // out, so a local update with it touches no row.
    return id.toString().trimmed().toLongLong();
}

bool GestionClientsState::estCible(const QVariantMap& ligne, const QVariant& id)
{
    const QVariant v = ligne.value(QStringLiteral("id"));
    // A row without an id is not a target, even when the id asked for is missing too; otherwise
    // two missing values would compare equal as text and the row would be removed.
    if (v.isNull() || !v.isValid()) return false;
    bool ok1 = false, ok2 = false;
    // The ids are compared as numbers when both can be read so, because one may be text and the
    // other an integer: "7" and 7 are the same customer. If either is not a number, the texts must
    // be identical.
    const qint64 a = v.toString().trimmed().toLongLong(&ok1), b = id.toString().trimmed().toLongLong(&ok2);
    if (ok1 && ok2) return a == b;
    return v.toString() == id.toString();
}

QString GestionClientsState::adresseSms() const
{
    const QList<QPair<QString, QString>> champs = {{QStringLiteral("secteur"), reglages.secteur},
                                                   {QStringLiteral("idm"), reglages.idm},
                                                   {QStringLiteral("idsuc"), reglages.idsuc},
                                                   {QStringLiteral("categorie"), QStringLiteral("clients")}};
    QStringList parties;
    // The values are percent-encoded, as a setting may hold characters that mean something in a
    // query: "A&B" becomes "A%26B" instead of starting a new parameter.
    for (const auto& [cle, valeur] : champs)
        parties << cle + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(valeur));
    return ApiHttp::adresse(QString::fromLatin1(pageSms)).toString() + QLatin1Char('?') + parties.join(QLatin1Char('&'));
}

void GestionClientsState::_loadPrefs()
{
    // The settings are collected in a local copy and published in one assignment. If a read throws
    // midway, the fields already read are kept, the rest stay at the defaults of Reglages, and the
    // screen is still told to refresh.
    Reglages r;
    try {
        const PreferencesStore& p = prefs();
        const auto lire = [&p](const char* cle, const QString& repli) { return p.texte(QString::fromLatin1(cle), repli); };
        r.idm = lire("idm", {});
        r.idsuc = lire("idsuc", {});
        r.nomsuccursale = lire("nomsuccursale", {});
        r.secteur = lire("secteur", {});
        r.role = lire("role", {});
        r.serviceAbonnement = lire("service_abonnement", {});
        // "oui" sends the loads and changes below to the server. With no such preference the
        // fallback is "non", hence the local database.
        r.internetOnly = lire("internet_only", QStringLiteral("non"));
        r.fideliteClient = lire("fidelite_client", QStringLiteral("non"));
        r.montantPoints = lire("montant_points", QStringLiteral("1"));
        r.pointsFidelite = lire("points_fidelite", QStringLiteral("1"));
        r.nePasConsidererPointParProduit = lire("ne_pas_considerer_point_par_produit", QStringLiteral("non"));
        r.montantPointsUtilisation = lire("montant_points_utilisation", QStringLiteral("1"));
        r.pointsFideliteUtilisation = lire("points_fidelite_utilisation", QStringLiteral("1"));
        r.devise = lire("devise", QStringLiteral("FC"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Clients] préférences illisibles : ") + etat_clients::texteErreur(e));
    }
    reglages = r;
    emit change();
}

void GestionClientsState::_ensureClientsTable()
{
    try {
        // IF NOT EXISTS leaves a table that is already there exactly as it is, so a column added
        // to this text reaches new databases only. The defaults matter to the code below: status
        // '0' marks a live customer, etat starts at 'no', and 'inconnu' is the value valeurLibre
        // treats as blank.
        bdd().execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS clients (id INTEGER PRIMARY KEY AUTOINCREMENT, client TEXT NOT NULL DEFAULT 'inconnu', "
            "tel TEXT NOT NULL DEFAULT 'inconnu', idm TEXT NOT NULL DEFAULT '0', id_suc TEXT NOT NULL DEFAULT 'inconnu', "
            "email TEXT NOT NULL DEFAULT 'inconnu', etat TEXT DEFAULT 'no', id_enligne INTEGER NOT NULL DEFAULT 0, "
            "date_depot TEXT NOT NULL DEFAULT 'inconnu', date_retrait TEXT NOT NULL DEFAULT 'inconnu', "
            "montant REAL NOT NULL DEFAULT 0.00, montant_paye REAL NOT NULL DEFAULT 0.00, montant_restant REAL NOT NULL DEFAULT 0.00, "
            "status_commande TEXT NOT NULL DEFAULT '0', numero_ticket TEXT NOT NULL DEFAULT 'inconnu', status TEXT NOT NULL DEFAULT '0', "
            "description TEXT NOT NULL DEFAULT 'inconnu', iu TEXT NOT NULL DEFAULT 'inconnu', date_debut TEXT NOT NULL DEFAULT 'inconnu', "
            "date_fin TEXT NOT NULL DEFAULT 'inconnu', garantie REAL NOT NULL DEFAULT 0.00, prix_loyer REAL NOT NULL DEFAULT 0.00, "
            "description_garantie TEXT NOT NULL DEFAULT 'inconnu', nature_garantie TEXT NOT NULL DEFAULT 'inconnu', "
            "frequence TEXT NOT NULL DEFAULT 'inconnu', bien TEXT NOT NULL DEFAULT 'inconnu', heure_debut TEXT NOT NULL DEFAULT 'inconnu', "
            "heure_fin TEXT NOT NULL DEFAULT 'inconnu', iutable TEXT NOT NULL DEFAULT 'inconnu', adresse TEXT NOT NULL DEFAULT 'inconnu', "
            "validate TEXT DEFAULT 'no', sys TEXT DEFAULT '', points INTEGER DEFAULT 0, total_achat REAL DEFAULT 0, "
            "derniere_visite TEXT DEFAULT '')"));
    } catch (const std::exception& e) {
        // Logged and not thrown, so the load still goes ahead; in local mode, if the table really
        // is unusable, the query fails there and the screen shows the error.
        journal(QStringLiteral("⚠️ [Clients] table clients : ") + etat_clients::texteErreur(e));
    }
}

void GestionClientsState::initState()
{
    // The screen opens on its progress indicator.
    loading = true;
    // The pointer is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, whereas captures belong to the lambda object, which is gone at the end of
    // this statement while the coroutine is still suspended.
    [](QPointer<GestionClientsState> moi) -> QCoro::Task<> {
        if (moi) co_await moi->_initializeAndFetchData();
    }(this);
    // The credit engine's one-time repairs, each on its own engine, neither awaited.
    []() -> QCoro::Task<> {
        CreditService c;
        co_await c.backfillSiNecessaire();
    }();
    []() -> QCoro::Task<> {
        CreditService c;
        co_await c.normaliserDatesJournaliers();
    }();
}

QCoro::Task<> GestionClientsState::_initializeAndFetchData()
{
    QPointer<GestionClientsState> moi(this);
    try {
        // A failure here is only logged, because the local path of _fetchClients calls init()
        // again and reports its own error on the screen.
        co_await bdd().init();
    } catch (const std::exception& e) {
        journal(QStringLiteral("_fetchClients: ") + etat_clients::texteErreur(e));
    }
    if (!moi) co_return;
    // The settings come before the load, which copies them to choose between server and database
    // and to filter by merchant and branch. The table is created before it is queried.
    _loadPrefs();
    _ensureClientsTable();
    co_await _fetchClients();
}

QCoro::Task<> GestionClientsState::_fetchClients()
{
    QPointer<GestionClientsState> moi(this);
    // Loads may overlap (a refresh during a load, a reload after a change): only the one started
    // last shows its rows, so that an older answer never brings back what a newer one removed.
    const int generation = ++_generation;
    ++_chargementsEnCours;
    loading = true;
    emit change();
    // A copy, since the settings may be replaced or the screen destroyed while the load is
    // suspended; one load keeps the same merchant, branch and mode throughout.
    const Reglages r = reglages;
    QList<QVariantMap> lignes;
    QStringList cles;   // search keys of the rows read locally
    QSet<QString> credit;
    bool echec = false;
    try {
        if (r.internetOnly == QLatin1String("oui")) {
            // An Admin sends an empty branch, so that the request is not tied to his own. The
            // local queries below draw the same line: without id_suc for an Admin, with it for the
            // other roles.
            const ChampsFormulaire champs = champsDe("action", "get_clients", "idm", r.idm, "id_suc",
                                                     r.role == QLatin1String("Admin") ? QString() : r.idsuc, "role", r.role);
            const ReponseApi rep = co_await ApiHttp::instance().postLecture(QString::fromLatin1(scriptListe), champs, etat_clients::delaiFormulaire);
            const QJsonObject o = etat_clients::exigerSucces(rep);
            for (const QJsonValue& v : o.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
        } else {
            co_await bdd().init();
            // The rows of the previous load (none once the screen has gone) are reused where unchanged.
            const Lignes precedentes = moi ? clients : Lignes();
            // Rows and keys are copied together after the await, so they come from the same load
            // and the same index means the same customer in both.
            const QStringList clesPrecedentes = moi ? _cles : QStringList();
            if (r.role == QLatin1String("Admin"))
                lignes = etat_clients::lireClients(QStringLiteral("SELECT * FROM clients WHERE idm = ? AND status = '0'"), {r.idm}, precedentes,
                                                   clesPrecedentes, cles);
            else
                lignes = etat_clients::lireClients(QStringLiteral("SELECT * FROM clients WHERE idm = ? AND status = '0' AND id_suc = ?"),
                                                   {r.idm, r.idsuc}, precedentes, clesPrecedentes, cles);
        }
        // Read in both modes. The customers are published only after this succeeds too, so a
        // failure here leaves the previous list, keys and credit names in place together.
        CreditService credits;
        credit = co_await credits.clientsAvecCreditParFacture();
    } catch (const SqliteErreur& e) {
        echec = true;
        // An outdated load keeps its error off the screen, since a newer one is about to give its
        // own result.
        if (moi && generation == _generation)
            emettre(messageEchecBase(e, QStringLiteral("Les clients n'ont pas pu être chargés.")), BarreMessage::rouge(), Genre::Barre);
    } catch (const std::exception& e) {
        echec = true;
        journal(QStringLiteral("_fetchClients: ") + etat_clients::texteErreur(e));
        if (moi && generation == _generation)
            emettre(QStringLiteral("Erreur chargement: ") + etat_clients::texteErreur(e), BarreMessage::rouge(), Genre::Barre);
    }
    if (!moi) co_return;
    // Done for failed and outdated loads as well; skipping it on any path would leave the progress
    // indicator on for good. With two loads running the count is 2, the first to finish brings it
    // to 1 and loading stays true, the second brings it to 0.
    --_chargementsEnCours;
    if (!echec && generation == _generation) {
        clients = lignes;
        clientsAffiches = lignes;
        clientsCredit = credit;
        // lireClients supplies one key per row, but the server path leaves cles empty, so the keys
        // are built here. The search relies on _cles[i] belonging to clients[i].
        if (cles.size() != lignes.size()) {
            cles.clear();
            cles.reserve(lignes.size());
            for (const auto& l : lignes) cles << etat_clients::cleRecherche(l);
        }
        _cles = std::move(cles);
    }
    loading = _chargementsEnCours > 0;
    emit change();
}

void GestionClientsState::_filterClients()
{
    const QString t = recherche.toLower();
    if (t.isEmpty()) {
        clientsAffiches = clients;
    } else {
        QList<QVariantMap> r;
        // Rows and keys are matched by index. The bound check means a row with no key is left out
        // of the results instead of reading past the end of _cles.
        for (qsizetype i = 0; i < clients.size(); ++i)
            if (i < _cles.size() && _cles[i].contains(t)) r << clients[i];
        clientsAffiches = r;
    }
    emit change();
}

void GestionClientsState::setRecherche(const QString& texte)
{
    recherche = texte;
    _filterClients();
}

// Callers start this without awaiting it: a QCoro task runs at once up to its first suspension and
// carries on after the returned object is dropped. It reads the preferences directly and uses no
// member data, so it does not depend on the screen still being open. Errors are caught here, as no
// caller is waiting to receive them.
QCoro::Task<> GestionClientsState::_syncClientsBackground(std::optional<qint64> id, QString iu)
{
    try {
        const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
        // The customer only while he waits to go up, within the table's turn of the uploads, and
        // marked sent once the server took him: a received customer is never posted back, and the
        // background pass does not send again what this sent.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("clients");
        // The id wins when both are given. The key serves for a customer just inserted, whose id
        // the caller does not have, and is narrowed to the merchant and branch. With neither,
        // nothing is sent, rather than every waiting customer.
        if (id) {
            envoi.condition = QStringLiteral("id = ?");
            envoi.arguments = {*id};
        } else if (!iu.isEmpty()) {
            envoi.condition = QStringLiteral("iu = ? AND idm = ? AND id_suc = ?");
            envoi.arguments = {iu, idm, idsuc};
        } else {
            co_return;
        }
        co_await envoyerEnAttente(envoi, [idm, idsuc](const Lignes& lignes) -> QCoro::Task<QString> {
            const ChampsFormulaire champs =
                champsDe("clients", QString::fromUtf8(etat_clients::texteJson(etat_clients::versJson(lignes))), "idm", idm, "id_suc", idsuc);
            const ReponseApi r = co_await ApiHttp::postUnique(QString::fromLatin1(scriptSyncClients), champs, etat_clients::delaiEnvoi);
            // The callback reports in two ways: it throws when the request itself failed, and
            // otherwise returns a text, empty when the server accepted the rows and filled with
            // the reason when it did not.
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (r.statutHttp != 200) co_return QStringLiteral("Erreur serveur ") + QString::number(r.statutHttp);
            if (!r.succes()) co_return r.message().isEmpty() ? QStringLiteral("Échec de la synchronisation") : r.message();
            co_return QString();
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Clients] envoi du client : ") + etat_clients::texteErreur(e));
    }
}

QCoro::Task<> GestionClientsState::_syncVentesBackground()
{
    try {
        const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
        // Within the sales' turn of the uploads: a sale the background pass or another upload
        // sent and marked is not read again here. Open cart lines ('3') are no sale yet: they
        // never leave the device. Unpaid credit lines stay pending; a line changed since it was
        // read stays pending too.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("ventes");
        // The cast makes the comparison work on text whether a sale's status was stored as 3 or as
        // '3'.
        envoi.condition = QStringLiteral("idm = ? AND id_suc = ? AND CAST(status AS TEXT) <> '3'");
        envoi.arguments = {idm, idsuc};
        // Selecting and marking use different conditions. A line with status '5' passes the first
        // and goes up with the others, but fails this one, so it is not marked as sent.
        envoi.conditionMarque = QStringLiteral("CAST(status AS TEXT) <> ?");
        envoi.argumentsMarque = {QStringLiteral("5")};
        co_await envoyerEnAttente(envoi, [idm](const Lignes& lignes) -> QCoro::Task<QString> {
            const ChampsFormulaire champs = champsDe("ventes", QString::fromUtf8(etat_clients::texteJson(etat_clients::versJson(lignes))), "idm", idm);
            const ReponseApi r = co_await ApiHttp::postUnique(QString::fromLatin1(scriptSyncVentes), champs, etat_clients::delaiEnvoi);
            if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
            if (r.statutHttp != 200) co_return QStringLiteral("Erreur serveur ") + QString::number(r.statutHttp);
            if (!r.succes()) co_return r.message().isEmpty() ? QStringLiteral("Échec de la synchronisation") : r.message();
            co_return QString();
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Clients] envoi des ventes : ") + etat_clients::texteErreur(e));
    }
}

// Returns true once the customer is saved, even if the screen has gone in the meantime. A blank
// name, a save already running, a name already taken and any reported error give false, so the
// caller can keep the form open.
QCoro::Task<bool> GestionClientsState::_addClient(QString nom, QString tel, QString detail, QString adresse)
{
    QPointer<GestionClientsState> moi(this);
    nom = nom.trimmed();
    tel = tel.trimmed();
    detail = detail.trimmed();
    adresse = adresse.trimmed();
    if (nom.isEmpty()) {
        emettre(QStringLiteral("Veuillez remplir le nom."), BarreMessage::neutre(), Genre::Toast);
        co_return false;
    }
    // A second press while the first save runs would add the customer twice.
    if (enregistrementEnCours) co_return false;
    // Set before the first await, which is what makes the check above effective: a second call can
    // only come in while this one is suspended, and by then the flag is up.
    enregistrementEnCours = true;
    emit change();
    const Reglages r = reglages;
    const QString cle = nouvelleCleClient();
    bool ferme = false;
    try {
        if (r.internetOnly == QLatin1String("oui")) {
            const ChampsFormulaire champs = champsDe("action", "add_client", "idm", r.idm, "id_suc", r.idsuc, "client", nom, "tel", tel,
                                                     "email", detail, "adresse", adresse, "iu", cle);
            const ReponseApi rep = co_await ApiHttp::postUnique(QString::fromLatin1(scriptClients), champs, etat_clients::delaiFormulaire);
            etat_clients::exigerSucces(rep);
        } else {
            co_await bdd().init();
            // The name must be unique among the merchant's live customers in all branches, as
            // id_suc is not part of the test. The match is exact, so "Ana" and "ana" are two
            // names, and a deleted customer (status '1') frees his.
            const bool existe = !bdd().rawQuery(QStringLiteral("SELECT id FROM clients WHERE client = ? AND idm = ? AND status = '0' LIMIT 1"),
                                                {nom, r.idm})
                                     .isEmpty();
            if (existe) {
                if (moi) {
                    enregistrementEnCours = false;
                    emit change();
                    emettre(QStringLiteral("Un client avec ce nom existe déjà."), BarreMessage::orange(), Genre::Toast);
                }
                co_return false;
            }
            // The columns not listed take the table's defaults, among them etat 'no' and the
            // amounts at 0. The id is left out so that SQLite assigns it.
            const QVariantMap ligne{{QStringLiteral("client"), nom},       {QStringLiteral("tel"), tel},
                                    {QStringLiteral("email"), detail},     {QStringLiteral("adresse"), adresse},
                                    {QStringLiteral("idm"), r.idm},        {QStringLiteral("id_suc"), r.idsuc},
                                    {QStringLiteral("iu"), cle},           {QStringLiteral("status"), QStringLiteral("0")}};
            bdd().insert(QStringLiteral("clients"), ligne, Conflit::Remplacer);
            // The upload looks the row up by the key just written. It is not awaited, so a slow or
            // absent network does not hold up the form.
            _syncClientsBackground(std::nullopt, cle);
        }
        // Set as soon as the save is done and ahead of the reload, so that nothing after this
        // point turns a stored customer into a reported failure.
        ferme = true;
        if (moi) {
            // Released before the reload, so the form is not held as "saving" while the list is
            // read again.
            enregistrementEnCours = false;
            emettre(QStringLiteral("Client ajouté avec succès."), BarreMessage::vert(), Genre::Toast);
            co_await _fetchClients();
        }
    } catch (const SqliteErreur& e) {
        if (moi) emettre(messageEchecBase(e, QStringLiteral("Le client n'a pas été enregistré.")), BarreMessage::rouge(), Genre::Barre);
    } catch (const std::exception& e) {
        if (moi) emettre(QStringLiteral("Erreur ajout: ") + etat_clients::texteErreur(e), BarreMessage::rouge(), Genre::Barre);
    }
    // This is where the flag comes down after an exception; without it, one failed save would
    // block all later ones.
    if (moi) {
        enregistrementEnCours = false;
        emit change();
    }
    co_return ferme;
}

// The texts come in the order detail, tel, nom, adresse, unlike _addClient, which takes nom, tel,
// detail, adresse. All are QString, so the compiler will not notice a swap.
QCoro::Task<> GestionClientsState::_updateClient(QVariant id, QString detail, QString tel, QString nom, QString adresse)
{
    QPointer<GestionClientsState> moi(this);
    nom = nom.trimmed();
    tel = tel.trimmed();
    detail = detail.trimmed();
    adresse = adresse.trimmed();
    if (nom.isEmpty()) {
        emettre(QStringLiteral("Veuillez remplir le nom."), BarreMessage::neutre(), Genre::Toast);
        co_return;
    }
    const Reglages r = reglages;
    const QString cle = nouvelleCleClient();
    const qint64 ident = identifiant(id);
    try {
        if (r.internetOnly == QLatin1String("oui")) {
            const ChampsFormulaire champs = champsDe("action", "update_client", "idm", r.idm, "id_suc", r.idsuc, "id", QString::number(ident),
                                                     "client", nom, "tel", tel, "email", detail, "adresse", adresse, "iu", cle);
            const ReponseApi rep = co_await ApiHttp::postUnique(QString::fromLatin1(scriptClients), champs, etat_clients::delaiFormulaire);
            const QJsonObject o = etat_clients::exigerSucces(rep);
            QStringList avertissements;
            // The server may accept the edit and still return warnings; they are joined into one
            // orange message, shown ahead of the success message.
            for (const QJsonValue& v : o.value(QStringLiteral("warnings")).toArray())
                if (!v.toString().isEmpty()) avertissements << v.toString();
            if (moi && !avertissements.isEmpty()) emettre(avertissements.join(QLatin1Char(' ')), BarreMessage::orange(), Genre::Toast);
        } else {
            co_await bdd().init();
            const Lignes trouvees = bdd().rawQuery(QStringLiteral("SELECT * FROM clients WHERE id = ? LIMIT 1"), {ident});
            if (trouvees.isEmpty()) co_return;
            const QVariantMap actuel = trouvees.first();
            // Unique among the merchant's live customers only; a blank or "inconnu" is nobody's.
            const auto prise = [&](const char* colonne, const QString& valeur) {
                // Without this, two customers with no telephone would block each other's edits.
                if (etat_clients::valeurLibre(valeur)) return false;
                return !bdd()
                            .rawQuery(QStringLiteral("SELECT id FROM clients WHERE %1 = ? AND id <> ? AND idm = ? AND status = '0' LIMIT 1")
                                          .arg(QLatin1String(colonne)),
                                      {valeur, ident, _s(actuel.value(QStringLiteral("idm")))})
                            .isEmpty();
            };
            QVariantMap changes;
            QStringList conserves;
            const QString ancienIu = _s(actuel.value(QStringLiteral("iu")));
            // An existing key is kept, since it identifies the customer in the uploads; a new one
            // is given only to a row that has none.
            if (ancienIu.isEmpty() || ancienIu == QLatin1String("inconnu")) changes.insert(QStringLiteral("iu"), cle);
            const QString ancienNom = _s(actuel.value(QStringLiteral("client")));
            // Sales, tickets and loyalty rows name the customer: a debtor keeps its name.
            const bool doit = _d(actuel.value(QStringLiteral("montant_restant"))) > 0.009 || clientsCredit.contains(ancienNom);
            // The debt only blocks a real change of name. Saving a debtor with the same name goes
            // on to the next tests, and his telephone and detail can still be edited.
            if (nom != ancienNom && doit)
                conserves << QStringLiteral("le nom (le client a encore une dette)");
            else if (prise("client", nom))
                conserves << QStringLiteral("le nom (déjà utilisé par un autre client)");
            else
                changes.insert(QStringLiteral("client"), nom);
            if (prise("tel", tel))
                conserves << QStringLiteral("le téléphone (déjà utilisé par un autre client)");
            else
                changes.insert(QStringLiteral("tel"), tel);
            if (prise("email", detail))
                conserves << QStringLiteral("le détail (déjà utilisé par un autre client)");
            else
                changes.insert(QStringLiteral("email"), detail);
            // A blank address leaves the stored one in place, whereas a blank telephone or detail
            // passes valeurLibre and is written as blank.
            if (!adresse.isEmpty()) changes.insert(QStringLiteral("adresse"), adresse);
            if (moi && !conserves.isEmpty())
                emettre(QStringLiteral("Valeurs conservées : ") + conserves.join(QStringLiteral(", ")) + QLatin1Char('.'), BarreMessage::orange(),
                        Genre::Toast);
            // Reached when name, telephone and detail were all refused, no address was typed and
            // the row already had its key; in any other case there is at least one column to
            // write.
            if (changes.isEmpty()) {
                if (moi) emettre(QStringLiteral("Aucune modification valide."), BarreMessage::rouge(), Genre::Toast);
                co_return;
            }
            bdd().update(QStringLiteral("clients"), changes, QStringLiteral("id = ?"), {ident});
            _syncClientsBackground(ident, {});
        }
        if (!moi) co_return;
        emettre(QStringLiteral("Modification effectuée."), BarreMessage::vert(), Genre::Toast);
        co_await _fetchClients();
    } catch (const SqliteErreur& e) {
        if (moi) emettre(messageEchecBase(e, QStringLiteral("Le client n'a pas été modifié.")), BarreMessage::rouge(), Genre::Barre);
    } catch (const std::exception& e) {
        if (moi) emettre(QStringLiteral("Erreur modification: ") + etat_clients::texteErreur(e), BarreMessage::rouge(), Genre::Barre);
    }
}

QCoro::Task<> GestionClientsState::_deleteClient(QVariant id)
{
    QPointer<GestionClientsState> moi(this);
    const Reglages r = reglages;
    const qint64 ident = identifiant(id);
    try {
        if (r.internetOnly == QLatin1String("oui")) {
            const ChampsFormulaire champs = champsDe("action", "delete_client", "idm", r.idm, "id_suc", r.idsuc, "id", QString::number(ident));
            const ReponseApi rep = co_await ApiHttp::postUnique(QString::fromLatin1(scriptClients), champs, etat_clients::delaiFormulaire);
            etat_clients::exigerSucces(rep);
        } else {
            co_await bdd().init();
            // The row is kept and given status '1', which takes it out of the queries here that
            // ask for status '0'. It has to stay in the table for the deletion to be uploaded, and
            // etat goes back to 'no' in the same write.
            const QVariantMap changes{{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}};
            bdd().update(QStringLiteral("clients"), changes, QStringLiteral("id = ?"), {ident});
            _syncClientsBackground(ident, {});
        }
        if (!moi) co_return;
        ++_generation;   // a load sent before the deletion would show the customer again
        QList<QVariantMap> restants;
        QStringList cles;
        for (qsizetype i = 0; i < clients.size(); ++i) {
            // Each kept row takes its key along, so clients and _cles stay aligned by index
            // without reading the table again.
            if (estCible(clients[i], id)) continue;
            restants << clients[i];
            if (i < _cles.size()) cles << _cles[i];
        }
        clients = restants;
        _cles = cles;
        // The shown list is trimmed on its own instead of being rebuilt from clients, so the
        // result of a search in progress stays on screen.
        clientsAffiches.removeIf([&id](const QVariantMap& l) { return estCible(l, id); });
        emit change();
        emettre(QStringLiteral("Client supprimé."), BarreMessage::vert(), Genre::Toast);
    } catch (const SqliteErreur& e) {
        if (moi) emettre(messageEchecBase(e, QStringLiteral("Le client n'a pas été supprimé.")), BarreMessage::rouge(), Genre::Barre);
    } catch (const std::exception& e) {
        if (moi) emettre(QStringLiteral("Erreur suppression: ") + etat_clients::texteErreur(e), BarreMessage::rouge(), Genre::Barre);
    }
}

// Sets what the customer still owes and leaves what he has paid untouched. Returns true once the
// change is stored, even if the screen has closed, and false after an error, which has been shown
// if the screen is still there.
QCoro::Task<bool> GestionClientsState::_adjustClient(QVariantMap client, double nouvelleDette)
{
    QPointer<GestionClientsState> moi(this);
    const Reglages r = reglages;
    const double paye = _d(client.value(QStringLiteral("montant_paye")));
    // The same totals locally and on the server: the new debt plus what is already paid.
    const CreditService::Totaux totaux = CreditService::totauxAjustes(nouvelleDette, paye);
    const qint64 ident = identifiant(client.value(QStringLiteral("id")));
    const QString nom = _s(client.value(QStringLiteral("client")));
    try {
        if (r.internetOnly == QLatin1String("oui")) {
            // The total is the new debt plus what was already paid, as the local write keeps it.
            const ChampsFormulaire champs =
                champsDe("action", "adjust_client", "idm", r.idm, "id_suc", r.idsuc, "id", QString::number(ident), "montant",
                         reelCourt(totaux.montant), "montant_paye", reelCourt(totaux.paye), "montant_restant", reelCourt(totaux.restant));
            const ReponseApi rep = co_await ApiHttp::postUnique(QString::fromLatin1(scriptClients), champs, etat_clients::delaiFormulaire);
            if (!rep.ok) etat_clients::echouer(rep.erreur);
            // The prefix becomes part of what the bar shows: a refusal reads "Erreur ajustement:
            // Exception: " followed by the server's text.
            if (rep.status() != QLatin1String("success")) etat_clients::echouer(QStringLiteral("Exception: ") + rep.message());
        } else {
            co_await bdd().init();
            // montant_paye is left out on purpose of the write: the total and the remainder move,
            // the amount paid does not. All four columns go in one update, so the amounts and the
            // status cannot disagree.
            const QVariantMap changes{{QStringLiteral("montant"), totaux.montant},
                                      {QStringLiteral("montant_restant"), totaux.restant},
                                      {QStringLiteral("status_commande"), totaux.statut},
                                      {QStringLiteral("etat"), QStringLiteral("no")}};
            bdd().update(QStringLiteral("clients"), changes, QStringLiteral("id = ?"), {ident});
            _syncClientsBackground(std::nullopt, _s(client.value(QStringLiteral("iu"))));
        }
        if (!moi) co_return true;
        // Emitted from the totals computed above, before the reload replaces the rows, so the slip
        // does not depend on the reload succeeding.
        emit bonDePaiement(nom, totaux.montant, totaux.paye, totaux.restant);
        emettre(QStringLiteral("Dette ajustée."), BarreMessage::vert(), Genre::Toast);
        co_await _fetchClients();
        co_return true;
    } catch (const SqliteErreur& e) {
        if (moi) emettre(messageEchecBase(e, QStringLiteral("La dette n'a pas été ajustée.")), BarreMessage::rouge(), Genre::Barre);
    } catch (const std::exception& e) {
        if (moi) emettre(QStringLiteral("Erreur ajustement: ") + etat_clients::texteErreur(e), BarreMessage::rouge(), Genre::Barre);
    }
    co_return false;
}

QCoro::Task<> GestionClientsState::_annulerToutesDettes(QVariantMap client)
{
    QPointer<GestionClientsState> moi(this);
    try {
        CreditService credits;
        // The debts are found by the customer's name, the same key clientsCredit uses, and the
        // credit service does the work whatever the mode. The reload afterwards refreshes both the
        // amounts and the credit names.
        co_await credits.annulerToutesLesDettes(_s(client.value(QStringLiteral("client"))));
        if (!moi) co_return;
        emettre(QStringLiteral("Toutes les dettes du client ont été annulées."), BarreMessage::vert(), Genre::Toast);
        co_await _fetchClients();
    } catch (const SqliteErreur& e) {
        if (moi) emettre(messageEchecBase(e, QStringLiteral("Les dettes du client n'ont pas été annulées.")), BarreMessage::rouge(), Genre::Barre);
    } catch (const std::exception& e) {
        if (moi) emettre(QStringLiteral("Erreur annulation: ") + etat_clients::texteErreur(e), BarreMessage::rouge(), Genre::Barre);
    }
}

QStringList GestionClientsState::_boutonsDette(const QVariantMap& client) const
{
    // Computed from total and paid, not read from montant_restant. With 50 in total and 20 paid
    // the debt is 30; for an order "encours" an Admin then gets "Clôturer", "Payer" and "Ajuster",
    // provided the customer has no invoice credit. With another status the same debt gives "Payer"
    // alone, and with 50 paid there is no button.
    const double dette = _d(client.value(QStringLiteral("montant"))) - _d(client.value(QStringLiteral("montant_paye")));
    QStringList b;
    if (_s(client.value(QStringLiteral("status_commande"))) == QLatin1String("encours")) {
        b << QStringLiteral("Clôturer");
        if (dette > 0) b << QStringLiteral("Payer");
        // A customer in clientsCredit owes through his invoices, so his debt is not offered for
        // adjustment as a single figure on the card.
        if (estAdmin() && !clientsCredit.contains(_s(client.value(QStringLiteral("client"))))) b << QStringLiteral("Ajuster");
    } else if (dette > 0) {
        b << QStringLiteral("Payer");
    }
    return b;
}
}
