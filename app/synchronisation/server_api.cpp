/*
 * Serves HTTP over plain TCP sockets, one request per connection. A connection taken by accueillir
 * sits in _sansCle until lire sees the key's header line, and meanwhile placer and
 * resserrerAdresses may close it to make room. Once the request is whole, lire either hands it to
 * repondreEnFond, which builds the answer in a worker on its own database connection, or passes it
 * through traiter and router on the calling thread; repondre then writes the answer and closes.
 * The tables keyed by socket pointer must lose their entries whenever a socket leaves.
 */
#include "synchronisation/server_api.h"
#include "synchronisation/demandes_uniques.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "services/sync_json.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "services/travail_en_fond.h"
#include <algorithm>
#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace zolt {

namespace {
QByteArray texteStatutLocal(int statut)
{
    switch (statut) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 503: return "Service Unavailable";
    // Also the phrase for a status not listed above; the number sent is still the route's own.
    default: return "Internal Server Error";
    }
}

ServeurLocal::Reponse texteLocal(const QString& t, int statut = 200) { return {statut, t.toUtf8(), "text/plain; charset=utf-8"}; }

// SQLite's own busy wait ran out (another program held the database's lock for seconds): nothing
// was kept, and the device is asked to send its request again shortly.
ServeurLocal::Reponse occupe() { return texteLocal(QStringLiteral("Occupé : réessayez dans un instant"), 503); }
// A database failure, logged: busy when the lock could not be had, else a server error.
ServeurLocal::Reponse reponseEchec(const std::exception& e)
{
    journal(QStringLiteral("Erreur SQLite: ") + QString::fromUtf8(e.what()));
    // repondre adds a Retry-After header to each 503, so a client can tell a passing lock from a
    // lasting failure.
    if (causeEchecBase(e) == CauseEchecBase::Occupee) return occupe();
    return texteLocal(QStringLiteral("Erreur serveur"), 500);
}
ServeurLocal::Reponse jsonLocal(const QJsonDocument& d) { return {200, d.toJson(QJsonDocument::Compact), "application/json"}; }

// Compares in time that does not depend on where the texts differ.
bool cleEgale(const QByteArray& a, const QByteArray& b)
{
    // An empty key matches nothing, not even another empty one, so a server whose key is not
    // loaded refuses every request.
    if (a.isEmpty() || a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences pile up with no early exit: diff ends at 0 only if every pair of bytes was
    // equal.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QJsonArray enJson(const Lignes& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return a;
}

QString texteLignes(const Lignes& l) { return QString::fromUtf8(QJsonDocument(enJson(l)).toJson(QJsonDocument::Compact)); }

// A path parameter that must be a number; nothing is read from the database when it is not.
struct ParametresStock {
    qint64 id = 0;
    bool ok = false;
};
ParametresStock lireParametresStock(const QStringList& s)
{
    // All four segments must parse, though only the id is kept: 12/3/4.5/0 gives id 12, while
    // 12/3/x/0 is refused. A missing segment reads as an empty text, which does not parse.
    ParametresStock p;
    bool a = false, b = false, c = false, d = false;
    p.id = s.value(0).toLongLong(&a);
    s.value(1).toDouble(&b);
    s.value(2).toDouble(&c);
    s.value(3).toDouble(&d);
    p.ok = a && b && c && d;
    return p;
}
}

ServeurLocal& ServeurLocal::instance()
{
    // Never deleted, so it stays valid for whatever still refers to it while the process ends.
    static ServeurLocal* s = new ServeurLocal;
    return *s;
}

// Started once and never restarted: the times kept in _arrivees, _suspectes and _connues are all
// read on it and stay comparable.
ServeurLocal::ServeurLocal() { _horloge.start(); }
ServeurLocal::~ServeurLocal() = default;

bool ServeurLocal::ecoute() const { return _serveur && _serveur->isListening(); }
quint16 ServeurLocal::port() const { return _serveur ? _serveur->serverPort() : 0; }

QString ServeurLocal::nouvelleCle()
{
    // 32 signs, without I, O, 0 and 1, which are easily confused when copied by hand. Twenty draws
    // with a dash before the 6th, 11th and 16th make a key of 23 characters; the - 1 below leaves
    // out the terminating zero.
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString c;
    for (int i = 0; i < 20; ++i) {
        if (i > 0 && i % 5 == 0) c += QLatin1Char('-');
        c += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    }
    return c;
}

QCoro::Task<QString> ServeurLocal::cleReseau()
{
    const auto lue = co_await Secrets::lire(QString::fromLatin1(cleSecrete));
    // An empty stored value counts as no key: a new one is drawn and written to the store before
    // it is returned.
    if (lue && !lue->isEmpty()) co_return *lue;
    const QString c = nouvelleCle();
    co_await Secrets::ecrire(QString::fromLatin1(cleSecrete), c);
    co_return c;
}

int ServeurLocal::recalculerDepuisJournal(qint64 id)
{
    auto& d = DatabaseService::instance();
    const Lignes l = d.rawQuery(QStringLiteral("SELECT barcode, idm, id_suc, nature FROM produits WHERE id = ? LIMIT 1"), {id});
    // Nothing to rebuild, and 0 for the caller, when the product is unknown, has no barcode or is
    // a service.
    if (l.isEmpty()) return 0;
    const QString bc = StockService::bcStr(l.first().value(QStringLiteral("barcode")));
    if (bc.isEmpty() || texteOuVide(l.first().value(QStringLiteral("nature"))) == QLatin1String("Service")) return 0;
    const QString idm = texteOuVide(l.first().value(QStringLiteral("idm")));
    const QString idSuc = texteOuVide(l.first().value(QStringLiteral("id_suc")));
    // One transaction around both calls, so that what they write is kept or dropped together.
    d.transaction([&](Transaction& t) {
        StockService::ensureReportInitial(t.db(), bc, idSuc, idm);
        StockService::recomputeProduit(t.db(), bc, idSuc, idm);
    });
    return 1;
}

QByteArray ServeurLocal::produitsEnJson(SqliteDb& db, const QString& idm, const QString& idSuc)
{
    // A product whose nature is NULL is left out as well, since in SQL a comparison with NULL is
    // not true.
    const Lignes l = db.query(QStringLiteral("SELECT * FROM produits WHERE status = '0' AND nature <> 'Consommable' AND idm = ? AND id_suc = ?"),
                              {idm, idSuc});
    // Every product of the branch at each client's refresh: written straight as text.
    return QByteArrayLiteral("{\"produits\":") + lignesEnJson(l) + '}';
}

namespace {
QList<ServeurLocal::RouteLocale>& routesAjoutees()
{
    // Built at the first call, so routes can be added from another file's static initialiser,
    // whatever order those run in.
    static QList<ServeurLocal::RouteLocale> r;
    return r;
}
}

void ServeurLocal::ajouterRoutes(RouteLocale routes) { routesAjoutees().append(std::move(routes)); }

namespace {
QList<ServeurLocal::RouteEnFond>& routesEnFondAjoutees()
{
    static QList<ServeurLocal::RouteEnFond> r;
    return r;
}
}

void ServeurLocal::ajouterRoutesEnFond(RouteEnFond routes) { routesEnFondAjoutees().append(std::move(routes)); }

ServeurLocal::Reponse ServeurLocal::traiter(const Requete& r) const
{
    // lire stores header names in lower case, hence the lowered name here; a Requete built by hand
    // must do the same. lire has already checked the key of a request come by socket, and this
    // check covers a direct call.
    if (!cleEgale(r.entetes.value(QByteArray(nomEnteteCle).toLower()), _cle.toUtf8())) return {401, {}, "text/plain"};
    const QByteArray demande = r.entetes.value(QByteArray(nomEnteteDemande).toLower());
    // A read makes nothing: it is answered afresh each time, key or not. A request without the
    // key's header (an older client device) is acted on each time it comes, as it always was; the
    // header sent empty or blank is a malformed key.
    if (!r.entetes.contains(QByteArray(nomEnteteDemande).toLower()) || r.methode == "GET" || r.methode == "HEAD") return router(r);
    if (!demandes_uniques::cleValide(demande)) return texteLocal(QStringLiteral("Clé de demande invalide"), 400);
    try {
        // router turns a route's std::exception into a 500 or 503 answer, so uneFois sees a failed
        // route as a status, not as a throw.
        return demandes_uniques::uneFois(r, demande, [&] { return router(r); });
    } catch (const std::exception& e) {
        // The key's own reads and writes, or the transaction around the route (its start, its
        // commit): nothing of it was kept.
        return reponseEchec(e);
    }
}

ServeurLocal::Reponse ServeurLocal::router(const Requete& r) const
{
    const QStringList s = r.chemin.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Matches the method, the exact number of segments and the leading literals; nullptr accepts
    // any value, and so do the places past the list. {"produits", "updateStock"} with 6 takes
    // /produits/updateStock/1/2/3/4 and leaves the last four for the route to check.
    const auto est = [&](const char* m, std::initializer_list<const char*> litteraux, int n) {
        if (r.methode != m || s.size() != n) return false;
        int i = 0;
        for (const char* l : litteraux) {
            if (l && s.value(i) != QLatin1String(l)) return false;
            ++i;
        }
        for (const auto& seg : s)
            if (seg.isEmpty()) return false;
        return true;
    };
    auto& d = DatabaseService::instance();
    try {
        if (est("GET", {"utilisateurs"}, 1)) return texteLocal(QStringLiteral("ok"));
        // Must stay ahead of the general three-segment products route below, which would take
        // "nombreVente" for an idm.
        if (est("GET", {"produits", "nombreVente"}, 3)) {
            journal(QStringLiteral("========= Requete lancée ========"));
            try {
                const Lignes l = d.rawQuery(QStringLiteral("SELECT COALESCE(SUM(tot_pv + COALESCE(tva, 0)), 0.0) AS m, COALESCE(SUM(qte), 0) AS n, "
                                                           "COALESCE(SUM(remise), 0) AS r FROM ventes WHERE id_produit = ? AND status = '3'"),
                                            {s[2]});
                // An aggregate without GROUP BY gives one row even when nothing was sold, and
                // COALESCE has turned its NULL sums into 0.
                return jsonLocal(QJsonDocument(QJsonObject{{"totalMontant", l.value(0).value("m").toDouble()},
                                                           {"totalCount", QJsonValue::fromVariant(l.value(0).value("n"))},
                                                           {"Remise", QJsonValue::fromVariant(l.value(0).value("r"))}}));
            } catch (const std::exception& e) {
                // Caught here, a database failure is answered as zeros with status 200; the outer
                // catch, with its 500 or 503, does not see it.
                journal(QStringLiteral("Erreur montant/nombre ventes: ") + QString::fromUtf8(e.what()));
                return jsonLocal(QJsonDocument(QJsonObject{{"totalMontant", 0.0}, {"totalCount", 0}, {"Remise", 0}}));
            }
        }
        if (est("GET", {"produits", "updateStock"}, 6)) {
            const auto p = lireParametresStock(s.mid(2));
            if (!p.ok) return texteLocal(QStringLiteral("Erreur serveur"), 500);
            journal(QStringLiteral("========= Requete Update lancée ========"));
            // The answer is the same whether the product was rebuilt or there was nothing to do;
            // actualiserStock is the route that reports the count.
            recalculerDepuisJournal(p.id);
            return {200, "Fait", "application/json"};
        }
        // lire takes this path earlier for a request come by socket and has it built in a worker.
        // Here it serves a direct call to traiter, on the main connection and the caller's thread.
        if (est("GET", {"produits", nullptr, nullptr}, 3)) return {200, produitsEnJson(d.db(), s[1], s[2]), "application/json"};
        if (est("GET", {"searchProduits"}, 2)) {
            bool ok = false;
            const qint64 id = s[1].toLongLong(&ok);
            if (!ok) return texteLocal(QStringLiteral("Erreur serveur"), 500);
            journal(QStringLiteral("========= Requete Recherche lancée ========"));
            const Lignes l = d.rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ? LIMIT 1"), {id});
            journal(texteLignes(l));
            // An unknown id gives an empty array with status 200, not a 404.
            return jsonLocal(QJsonDocument(enJson(l)));
        }
        if (est("GET", {"actualiserStock"}, 5)) {
            const auto p = lireParametresStock(s.mid(1));
            if (!p.ok) return texteLocal(QStringLiteral("Erreur serveur"), 500);
            journal(QStringLiteral("========= Requete Actualiser Stock Server lancée pour ID : %1========").arg(p.id));
            return texteLocal(QStringLiteral("Mise à jour : %1 ligne(s)").arg(recalculerDepuisJournal(p.id)));
        }
        if (est("POST", {"totalPaye"}, 1)) {
            QJsonParseError e{};
            const QJsonDocument doc = QJsonDocument::fromJson(r.corps, &e);
            // An empty body fails to parse and is refused here, as is valid JSON that is an array.
            if (e.error != QJsonParseError::NoError || !doc.isObject()) return texteLocal(QStringLiteral("JSON invalide"), 400);
            const QJsonObject o = doc.object();
            const double total = d.db()
                                     .scalaire(QStringLiteral("SELECT COALESCE(SUM(tot_pv), 0) FROM ventes WHERE id_categorie = ? AND operation = ? "
                                                              "AND barcode = ? AND idm = ? AND id_suc = ? AND status = 0"),
                                               {texteValeur(o.value("categorie")), texteValeur(o.value("operation")), texteValeur(o.value("barcode")),
                                                texteValeur(o.value("idm")), texteValeur(o.value("idsuc"))})
                                     .toDouble();
            return jsonLocal(QJsonDocument(QJsonObject{{"totalPaye", total}}));
        }
        if (est("POST", {"utilisateur"}, 1)) return texteLocal(QStringLiteral("Ajouté"));
        if (est("PUT", {"utilisateur"}, 2)) return texteLocal(QStringLiteral("Modifié"));
        if (est("DELETE", {"utilisateur"}, 2)) return texteLocal(QStringLiteral("Supprimé"));
        // Added routes run inside the same try: a std::exception one of them throws is logged and
        // answered as for the server's own.
        for (const RouteLocale& route : routesAjoutees())
            if (auto rep = route(r, s)) return *rep;
    } catch (const std::exception& e) {
        return reponseEchec(e);
    }
    return texteLocal(QStringLiteral("Introuvable"), 404);
}

void ServeurLocal::repondre(QTcpSocket* s, const Requete& r, const Reponse& rep, qint64 dureeMs)
{
    QByteArray sortie = "HTTP/1.1 " + QByteArray::number(rep.statut) + ' ' + texteStatutLocal(rep.statut) + "\r\n";
    sortie += "Content-Type: " + rep.type + "\r\nContent-Length: " + QByteArray::number(rep.corps.size()) + "\r\n";
    if (rep.statut == 503) sortie += "Retry-After: 1\r\n";
    sortie += "Connection: close\r\n\r\n";
    sortie += rep.corps;
    // write only queues the bytes, and disconnectFromHost closes once they have gone, so the
    // socket usually outlives this call.
    s->write(sortie);
    s->disconnectFromHost();
    // A client that never reads its answer does not keep its slot.
    if (s->state() != QAbstractSocket::UnconnectedState) {
        // A child of the socket: it is destroyed with it and cannot fire on a socket already
        // freed.
        auto* envoi = new QTimer(s);
        envoi->setSingleShot(true);
        connect(envoi, &QTimer::timeout, s, &QTcpSocket::abort);
        envoi->start(_delaiEnvoiMs);
    }
    // The key is never written: only the method, the status and the path.
    journal(QStringLiteral("%1 %2ms %3 %4 %5")
                .arg(Horloge::maintenant().toString(QStringLiteral("HH:mm:ss")))
                .arg(dureeMs)
                .arg(QString::fromLatin1(r.methode))
                .arg(rep.statut)
                .arg(r.chemin));
}

void ServeurLocal::lire(QTcpSocket* s)
{
    QElapsedTimer chrono;
    chrono.start();
    // What came is added to what earlier calls left, and the whole is examined again, so a request
    // cut into several packets is handled when its last byte arrives. This is a reference into
    // _tampons: once the entry is removed, or another call may have changed the table, it must not
    // be read.
    QByteArray& tampon = _tampons[s];
    tampon += s->readAll();
    if (_sansCle.contains(s)) {
        switch (cleVue(tampon)) {
        case Cle::Montree:
            _sansCle.removeOne(s);
            _arrivees.remove(s);
            // From now on cedantePour ranks newcomers from this address as devices, until the
            // memory runs out.
            retenir(_connues, s->peerAddress());
            break;
        case Cle::Attendue:
            // Bytes without the key: this one may now go, for its address's share.
            resserrerAdresses();
            // Nothing may follow that relies on tampon or s: resserrerAdresses can have closed
            // this very connection and dropped its entry.
            return;
        case Cle::Refusee: {
            Requete r;
            // Only the method, cut to 16 bytes, goes to the journal line; the path stays empty.
            // With no space in the bytes indexOf gives -1, which max turns into an empty method.
            // It must be copied before the entry is removed.
            r.methode = tampon.left(std::max<qsizetype>(0, tampon.indexOf(' '))).left(16);
            _tampons.remove(s);
            _sansCle.removeOne(s);
            _arrivees.remove(s);
            repondre(s, r, {401, {}, "text/plain"}, chrono.elapsed());
            return;
        }
        }
    }
    const qsizetype fin = tampon.indexOf("\r\n\r\n");
    if (fin < 0) {
        // Showing the key does not allow headers without end: past 64 KiB with no blank line the
        // connection is cut, unanswered.
        if (tampon.size() > 64 * 1024) s->abort();
        return;
    }
    Requete r;
    // Cutting at the bare newline leaves a carriage return on each line, which the trimmed calls
    // below take off.
    const QList<QByteArray> lignes = tampon.left(fin).split('\n');
    const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
    r.methode = premiere.value(0);
    // path() leaves out the query string, so no route sees what follows a question mark.
    r.chemin = QUrl(QString::fromUtf8(premiere.value(1))).path();
    r.cheminBrut = QUrl(QString::fromUtf8(premiere.value(1))).path(QUrl::FullyEncoded);
    r.adresseDistante = s->peerAddress().toString();
    for (int i = 1; i < lignes.size(); ++i) {
        const qsizetype p = lignes[i].indexOf(':');
        if (p > 0) r.entetes.insert(lignes[i].left(p).trimmed().toLower(), lignes[i].mid(p + 1).trimmed());
    }
    // cleVue judged the first key line that came, whereas this table keeps the last value of a
    // repeated header. The value traiter will read is therefore checked too.
    if (!cleEgale(r.entetes.value(QByteArray(nomEnteteCle).toLower()), _cle.toUtf8())) {
        _tampons.remove(s);
        repondre(s, r, {401, {}, "text/plain"}, chrono.elapsed());
        return;
    }
    bool ok = true;
    const qint64 longueur = r.entetes.value("content-length", "0").toLongLong(&ok);
    // Judged before the body is waited for. A length that is negative or not a number gets the
    // same 413 as one above the limit; with no such header the body counts as empty.
    if (!ok || longueur < 0 || longueur > corpsMaximal) {
        _tampons.remove(s);
        repondre(s, r, texteLocal(QStringLiteral("Corps trop long"), 413), chrono.elapsed());
        return;
    }
    // The body starts 4 bytes after fin, past the blank line: with fin at 120 and a length of 50,
    // the request is whole at 174 bytes. Until then the bytes stay in _tampons for the next call.
    if (tampon.size() < fin + 4 + longueur) return;
    r.corps = tampon.mid(fin + 4, longueur);
    _tampons.remove(s);
    // The request is whole: waiting for its answer is not idleness.
    for (QTimer* t : s->findChildren<QTimer*>()) t->stop();
    const QStringList segments = r.chemin.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Same shape as the router's general products route. "nombreVente" also has three segments and
    // has to be kept out, or its totals would be answered as a product list.
    if (r.methode == "GET" && segments.size() == 3 && segments[0] == QLatin1String("produits") && segments[1] != QLatin1String("nombreVente") &&
        !segments[1].isEmpty() && !segments[2].isEmpty()) {
        const QString idm = segments[1], idSuc = segments[2];
        repondreEnFond(s, r, [idm, idSuc](SqliteDb& lecture) { return Reponse{200, produitsEnJson(lecture, idm, idSuc), "application/json"}; },
                       chrono.elapsed());
        return;
    }
    for (const RouteEnFond& route : routesEnFondAjoutees())
        if (auto construire = route(r, segments)) {
            repondreEnFond(s, r, std::move(*construire), chrono.elapsed());
            return;
        }
    // Answered on this thread before the event loop goes on, so a slow route here delays every
    // other connection.
    repondre(s, r, traiter(r), chrono.elapsed());
}

// The arguments are taken by value because lire returns at the first wait, and references to its
// locals would then dangle. The QPointer turns null if the socket is destroyed meanwhile.
QCoro::Task<> ServeurLocal::repondreEnFond(QPointer<QTcpSocket> s, Requete r, ConstructionEnFond construire, qint64 debutMs)
{
    QElapsedTimer chrono;
    chrono.start();
    struct Construit {
        Reponse reponse;
        QString erreur;
    };
    QString chemin;
    try {
        // Only the path is taken from the main connection, on the calling thread; the worker opens
        // its own from it.
        chemin = DatabaseService::instance().db().chemin();
    } catch (const std::exception&) {
        if (s) repondre(s, r, texteLocal(QStringLiteral("Erreur serveur"), 500), debutMs + chrono.elapsed());
        co_return;
    }
    QFuture<Construit> construction = QtConcurrent::run(poolTravauxCourts(), [chemin, construire = std::move(construire)] {
        Construit resultat;
        try {
            // Opened and destroyed within the worker. A failure travels back as text in erreur,
            // where empty means success.
            SqliteDb lecture;
            lecture.ouvrir(chemin);
            resultat.reponse = construire(lecture);
        } catch (const std::exception& e) {
            resultat.erreur = QString::fromUtf8(e.what());
        }
        return resultat;
    });
    // The wait resumes through the calling thread's event loop, so the socket is never touched
    // from the worker.
    const Construit c = co_await construction;
    if (!c.erreur.isEmpty()) journal(QStringLiteral("Erreur SQLite: ") + c.erreur);
    // The client may have gone, or the server stopped, meanwhile.
    if (!s || s->state() != QAbstractSocket::ConnectedState) co_return;
    // The time logged is what lire had spent before handing over plus what has passed since, the
    // wait for a free worker included.
    repondre(s, r, c.erreur.isEmpty() ? c.reponse : texteLocal(QStringLiteral("Erreur serveur"), 500), debutMs + chrono.elapsed());
}

ServeurLocal::Cle ServeurLocal::cleVue(const QByteArray& tampon) const
{
    // Whole lines only, the request line first.
    const qsizetype finEntetes = tampon.indexOf("\r\n\r\n");
    // A line still arriving is not judged. After "GET / HTTP/1.1" with its line end and then
    // "X-Zolt-C", the last newline is the request line's own: the loop does not run and the answer
    // is Attendue.
    const qsizetype bornes = finEntetes >= 0 ? finEntetes : tampon.lastIndexOf('\n');
    const QByteArray nom = QByteArray(nomEnteteCle).toLower();
    // Starting at the first newline skips the request line, so its text is never taken for a
    // header.
    qsizetype debut = tampon.indexOf('\n');
    while (debut >= 0 && debut < bornes) {
        qsizetype fin = tampon.indexOf('\n', debut + 1);
        if (fin < 0) fin = tampon.size();
        const QByteArray ligne = tampon.mid(debut + 1, fin - debut - 1);
        const qsizetype p = ligne.indexOf(':');
        if (p > 0 && ligne.left(p).trimmed().toLower() == nom)
            return cleEgale(ligne.mid(p + 1).trimmed(), _cle.toUtf8()) ? Cle::Montree : Cle::Refusee;
        debut = fin;
    }
    // No key line among the whole ones. That is final once the header has ended or more than 8 KiB
    // has come; otherwise the key may still follow.
    if (finEntetes >= 0 || tampon.size() > octetsAvantCle) return Cle::Refusee;
    return Cle::Attendue;
}

void ServeurLocal::ecarter(QTcpSocket* s)
{
    // The address is read first because abort clears it. The entries go before abort too, since
    // abort can emit disconnected at once. The socket is only marked for deletion, as this may run
    // inside one of its own signals.
    retenirSuspecte(s->peerAddress());
    _sansCle.removeOne(s);
    _arrivees.remove(s);
    _connexions.remove(s);
    _tampons.remove(s);
    s->abort();
    s->deleteLater();
}

QTcpSocket* ServeurLocal::plusVieilleSansCle(const QHostAddress& adresse) const
{
    const qint64 maintenant = _horloge.elapsed();
    QTcpSocket* muette = nullptr;
    for (QTcpSocket* autre : _sansCle) {
        if (!adresse.isNull() && !autre->peerAddress().isEqual(adresse)) continue;
        // The list is in order of arrival, so the first with bytes is the oldest such and wins
        // over any silent one. With A silent for 300 ms and B come 50 ms ago with bytes, B goes;
        // without B, A goes, being past the 250 ms.
        if (!_tampons.value(autre).isEmpty()) return autre;
        if (!muette && maintenant - _arrivees.value(autre) >= graceMs) muette = autre;
    }
    return muette;
}

bool ServeurLocal::rattraper(QTcpSocket* s)
{
    // Without waiting: a read notification not yet delivered is taken now, and its bytes go
    // through lire as any others.
    if (s->state() == QAbstractSocket::ConnectedState && s->bytesAvailable() == 0) s->waitForReadyRead(0);
    // waitForReadyRead normally emits readyRead, and lire has then already run. Inside that
    // socket's own readyRead the signal is not emitted again, and the bytes are still here to be
    // read.
    if (_sansCle.contains(s) && s->bytesAvailable() > 0) lire(s);
    return !_sansCle.contains(s);
}

bool ServeurLocal::libererUne(const QHostAddress& adresse, QTcpSocket* s)
{
    if (!s) s = plusVieilleSansCle(adresse);
    if (!s) return false;
    // Either way s has left _sansCle, by showing its key, by being refused or by being closed. The
    // loops in placer and resserrerAdresses count on that to come to an end.
    if (!rattraper(s)) ecarter(s);
    return true;
}

void ServeurLocal::resserrerAdresses()
{
    // Reading a connection's late bytes may bring us back here: once is enough.
    if (_enResserrage) return;
    _enResserrage = true;
    for (bool encore = true; encore;) {
        encore = false;
        QHash<QHostAddress, int> parAdresse;
        for (QTcpSocket* s : std::as_const(_sansCle)) ++parAdresse[s->peerAddress()];
        // One departure ends the walk and everything is counted afresh, as _sansCle has changed:
        // an address with 18 loses two, one per pass. If all of an address's connections are
        // silent and within their grace, none leaves and it stays above its share for now.
        for (auto it = parAdresse.cbegin(); it != parAdresse.cend() && !encore; ++it)
            if (it.value() > sansCleParAdresse && libererUne(it.key())) encore = true;
    }
    _enResserrage = false;
}

bool ServeurLocal::retenue(const QHash<QHostAddress, qint64>& adresses, const QHostAddress& adresse) const
{
    const auto it = adresses.constFind(adresse);
    // An entry of exactly 30 seconds no longer counts. It stays in the table until retenir clears
    // it out.
    return it != adresses.cend() && _horloge.elapsed() - it.value() < memoireSansCleMs;
}

void ServeurLocal::retenir(QHash<QHostAddress, qint64>& adresses, const QHostAddress& adresse)
{
    const qint64 maintenant = _horloge.elapsed();
    if (adresses.size() >= adressesRetenuesMax && !adresses.contains(adresse)) {
        // Only a new address meeting a full table gets here: expired entries are cleared, and if
        // that frees nothing the address is not remembered. One already present is just given the
        // new time.
        adresses.removeIf([&](const auto& e) { return maintenant - e.value() >= memoireSansCleMs; });
        if (adresses.size() >= adressesRetenuesMax) return;
    }
    adresses.insert(adresse, maintenant);
}

QTcpSocket* ServeurLocal::cedantePour(QTcpSocket* nouvelle) const
{
    const QHostAddress depuis = nouvelle->peerAddress();
    // Walks from the oldest, passing over the newcomer and its own address's connections, so an
    // address cannot gain a place at its own expense.
    const auto premiere = [&](auto&& cede) -> QTcpSocket* {
        for (QTcpSocket* autre : _sansCle)
            if (autre != nouvelle && !autre->peerAddress().isEqual(depuis) && cede(autre->peerAddress())) return autre;
        return nullptr;
    };
    // A known address takes the place of a suspect one first, then of any that is not known, but
    // never of another known one.
    if (adresseConnue(depuis)) {
        if (QTcpSocket* s = premiere([&](const QHostAddress& a) { return !adresseConnue(a) && adresseSuspecte(a); })) return s;
        return premiere([&](const QHostAddress& a) { return !adresseConnue(a); });
    }
    // A suspect newcomer that is not also known outranks nobody: null makes placer close it.
    if (adresseSuspecte(depuis)) return nullptr;
    if (QTcpSocket* s = premiere([&](const QHostAddress& a) { return !adresseConnue(a) && adresseSuspecte(a); })) return s;
    // All of them new and from addresses as unknown as the newcomer's: an address holding more of
    // the share than the newcomer's gives one place, so that a flood of a few connections from
    // each of many addresses cannot keep out the first connection of a device not yet seen.
    QHash<QHostAddress, int> parAdresse;
    for (QTcpSocket* s : _sansCle) ++parAdresse[s->peerAddress()];
    const int siens = parAdresse.value(depuis);
    // The newcomer is already in _sansCle and counts among siens. If its address holds 1 and
    // another holds 3, the other gives up its oldest; at equal counts the newcomer goes.
    return premiere([&](const QHostAddress& a) { return !adresseConnue(a) && parAdresse.value(a) > siens; });
}

void ServeurLocal::placer(QTcpSocket* nouvelle)
{
    // accueillir adds the newcomer first, so a full share shows here as 65. The second test stops
    // the loop once the newcomer itself has left the list, by its key or by being closed.
    while (_sansCle.size() > sansCleMax && _sansCle.contains(nouvelle)) {
        if (libererUne({})) continue;
        // Every one of them is within its grace.
        QTcpSocket* cedee = cedantePour(nouvelle);
        libererUne({}, cedee ? cedee : nouvelle);
    }
}

void ServeurLocal::accepter()
{
    // Taken here, the next connection is accepted on the next pass of the event loop, after the
    // bytes come meanwhile on the others (a device's request sent as soon as it connected).
    while (_serveur && _serveur->hasPendingConnections()) accueillir(_serveur->nextPendingConnection());
}

void ServeurLocal::accueillir(QTcpSocket* s)
{
    // A socket already down has no disconnected signal left to come, so it is dropped before it
    // enters the tables.
    if (connexionsAvecCle() >= connexionsMax || s->state() != QAbstractSocket::ConnectedState) {
        s->abort();
        s->deleteLater();
        return;
    }
    // Entered before the signals are connected and the first bytes read, because lire looks for
    // the key only on a socket listed in _sansCle.
    _connexions.insert(s);
    _sansCle.append(s);
    _arrivees.insert(s, _horloge.elapsed());
    auto* cle = new QTimer(s);
    cle->setSingleShot(true);
    connect(cle, &QTimer::timeout, s, [this, s] {
        // Showing the key does not stop this timer, only a whole request does, hence the test when
        // it fires.
        if (_sansCle.contains(s)) ecarter(s);
    });
    cle->start(_delaiCleMs);
    // Silence before the request is whole, or a request not whole by its deadline (a body
    // announced and sent a few bytes at a time), closes the connection.
    auto* inactivite = new QTimer(s);
    inactivite->setSingleShot(true);
    connect(inactivite, &QTimer::timeout, s, &QTcpSocket::abort);
    inactivite->start(_delaiInactiviteMs);
    auto* echeance = new QTimer(s);
    echeance->setSingleShot(true);
    connect(echeance, &QTimer::timeout, s, &QTcpSocket::abort);
    echeance->start(_delaiRequeteMs);
    connect(s, &QTcpSocket::readyRead, this, [this, s, inactivite] {
        // lire stops the timers once the request is whole; late bytes must not set this one going
        // again while the answer is being built.
        if (inactivite->isActive()) inactivite->start(_delaiInactiviteMs);
        lire(s);
    });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        _tampons.remove(s);
        _connexions.remove(s);
        _sansCle.removeOne(s);
        _arrivees.remove(s);
        s->deleteLater();
    });
    // Covers a socket destroyed without a disconnected signal. By then s is only a table key: its
    // socket part is gone and must not be used.
    connect(s, &QObject::destroyed, this, [this, s] {
        _tampons.remove(s);
        _connexions.remove(s);
        _sansCle.removeOne(s);
        _arrivees.remove(s);
    });
    // Bytes that came before it was taken are read now: a key already sent counts at once, and
    // nothing is decided on a connection whose request is there but not yet read.
    if (!rattraper(s)) placer(s);
    // Taken after placer, so the passing 65th connection is not counted in the peak.
    _piqueSansCle = std::max(_piqueSansCle, int(_sansCle.size()));
    resserrerAdresses();
}

quint16 ServeurLocal::portConfigure()
{
    // A value that is not a number reads as 0, and listening on port 0 lets the system choose a
    // free one, which port() then gives.
    return qEnvironmentVariableIsSet("ZOLT_PORT_SERVEUR_LOCAL") ? quint16(qEnvironmentVariableIntValue("ZOLT_PORT_SERVEUR_LOCAL")) : portParDefaut;
}

QCoro::Task<> ServeurLocal::startServer(QString adresse)
{
    if (ecoute()) stopServer();
    // The key and the database are both awaited before listen, so that no request is taken while
    // the key is still missing.
    _cle = co_await cleReseau();
    co_await DatabaseService::instance().database();
    auto serveur = std::make_unique<QTcpServer>();
    // One connection taken at a time, on each pass of the event loop; those not yet taken wait in
    // the system's queue, which holds more than hundreds of peers can have waiting.
    serveur->setListenBacklogSize(fileEcoute);
    serveur->setMaxPendingConnections(1);
    const quint16 port = portConfigure();
    if (!serveur->listen(QHostAddress(adresse), port)) throw std::runtime_error(serveur->errorString().toStdString());
    connect(serveur.get(), &QTcpServer::newConnection, this, &ServeurLocal::accepter, Qt::QueuedConnection);
    // Kept only once it listens: if listen fails, the throw destroys the local server and ecoute()
    // stays false.
    _serveur = std::move(serveur);
    _piqueSansCle = 0;
    _suspectes.clear();
    _connues.clear();
    journal(QStringLiteral("Serveur lancé sur : http://%1:%2").arg(adresse).arg(port));
}

void ServeurLocal::stopServer()
{
    if (!_serveur) {
        journal(QStringLiteral("Aucun serveur à arrêter."));
        return;
    }
    _serveur->close();
    // The accepted sockets are children of the server, so they are aborted while it still exists.
    // An answer being built in a worker then finds its socket gone and is dropped.
    for (QTcpSocket* s : _serveur->findChildren<QTcpSocket*>()) s->abort();
    _serveur.reset();
    // Emptied after the reset, when the sockets' own disconnected and destroyed handlers have
    // finished with these tables.
    _tampons.clear();
    _connexions.clear();
    _sansCle.clear();
    _arrivees.clear();
    journal(QStringLiteral("Serveur arrêté."));
}
}
