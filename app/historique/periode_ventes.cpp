/*
 * Turns a period into an SQL condition with its bound values, and reads the rows of a sales query
 * through the SQLite C interface. The four placeholders of condition() take the strings of
 * arguments() in that order. lire() prepares, binds and steps, passing text cells through a cache
 * that lives for one call and amounts through montant(). A failed prepare or step throws, and the
 * statement is finalized on the way out.
 */
#include "historique/periode_ventes.h"
#include "historique/historique_ventes.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <deque>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <stdexcept>

namespace zolt::periode_ventes {

QString condition(const QString& colonne)
{
    // One arg() call fills the three %1, so colonne becomes part of the SQL and must be a column
    // name, not a value.
    return QStringLiteral("%1 >= ? AND %1 < ? AND date(%1) BETWEEN ? AND ?").arg(colonne);
}

QVariantList arguments(QDate debut, QDate fin)
{
    const QString iso = QStringLiteral("yyyy-MM-dd");
    // 1 to 31 March 2024 gives 2024-03-01, 2024-04-01, 2024-03-01, 2024-03-31. The second bound is
    // the next day because "2024-03-31 18:05" sorts after "2024-03-31" and would otherwise be
    // lost.
    return {debut.toString(iso), fin.addDays(1).toString(iso), debut.toString(iso), fin.toString(iso)};
}

namespace {
// One copy of each text read: a year of lines names a few hundred products and clients. A text
// already met is found by its UTF-8 bytes, without decoding them again.
class Textes {
public:
    QString texte(sqlite3_stmt* st, int c)
    {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c)).toString();
        default: break;
        }
        // This view points into SQLite's own buffer, which the next step may reuse: good for the
        // lookup, not for a stored key.
        const std::string_view octets(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), size_t(sqlite3_column_bytes(st, c)));
        const auto it = _vus.find(octets);
        if (it != _vus.end()) return it->second;
        // The key is copied first, and the map's view is then taken from the copy.
        const std::string& cle = _cles.emplace_back(octets);
        const QString t = QString::fromUtf8(cle.data(), qsizetype(cle.size()));
        _vus.emplace(std::string_view(cle), t);
        return t;
    }

private:
    std::deque<std::string> _cles;   // never moved, so the views below stay valid
    std::unordered_map<std::string_view, QString> _vus;
};

double montant(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL: return nombres::lireMontant(QVariant());
    case SQLITE_INTEGER: return nombres::lireMontant(qint64(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return nombres::lireMontant(sqlite3_column_double(st, c));
    default:
        return nombres::lireMontant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
    }
}

struct Instruction {
    sqlite3_stmt* st = nullptr;
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~Instruction() { sqlite3_finalize(st); }
};

// Call it right after the failing call: the code and message belong to the connection, and a later
// call on it may replace them.
[[noreturn]] void echouer(sqlite3* h)
{
    throw SqliteErreur(sqlite3_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
}
}

QList<LigneVente> lire(SqliteDb& db, const QString& sql, const QVariantList& args)
{
    sqlite3* h = db.handle();
    if (!h) throw std::runtime_error("base de données fermée");
    Instruction i;
    const QByteArray texteSql = sql.toUtf8();
    if (sqlite3_prepare_v2(h, texteSql.constData(), int(texteSql.size()), &i.st, nullptr) != SQLITE_OK) echouer(h);
    for (int a = 0; a < args.size(); ++a) {
        const QByteArray v = args[a].toString().toUtf8();
        // v dies at the end of each pass, so SQLITE_TRANSIENT makes SQLite keep its own copy.
        // SQLite counts parameters from 1, args from 0.
        sqlite3_bind_text(i.st, a + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    QList<LigneVente> r;
    Textes t;
    for (;;) {
        const int rc = sqlite3_step(i.st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) echouer(h);
        LigneVente l;
        l.id = sqlite3_column_int64(i.st, 0);
        l.produit = t.texte(i.st, 1);
        l.client = t.texte(i.st, 2);
        l.date = t.texte(i.st, 3);
        l.heure = t.texte(i.st, 4);
        l.facture = t.texte(i.st, 5);
        l.devise = t.texte(i.st, 6);
        l.barcode = t.texte(i.st, 7);
        l.qte = montant(i.st, 8);
        l.pv = montant(i.st, 9);
        l.remise = montant(i.st, 10);
        l.tva = montant(i.st, 11);
        r.append(std::move(l));
    }
    return r;
}
}
