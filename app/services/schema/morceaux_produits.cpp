#include "services/schema/morceaux_produits.h"
#include "services/sqlite_db.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace zolt::morceaux {

namespace {
// The length in bytes of the character at `p`, as SQLite steps over UTF-8: a leading byte and
// the continuation bytes after it.
qsizetype longueurCaractere(const char* p, const char* fin)
{
    const char* q = p + 1;
    if (static_cast<unsigned char>(*p) >= 0xc0)
        while (q < fin && (static_cast<unsigned char>(*q) & 0xc0) == 0x80) ++q;
    return q - p;
}

// Calls `f` with each piece of `texte` (lowered as SQLite's lower does: ASCII letters only).
template <typename F>
void couper(const char* texte, qsizetype n, F&& f)
{
    std::vector<qsizetype> debuts;
    for (qsizetype i = 0; i < n; i += longueurCaractere(texte + i, texte + n)) debuts.push_back(i);
    debuts.push_back(n);
    if (debuts.size() <= size_t(taille)) return;
    std::array<char, 4 * taille> morceau;
    for (size_t d = 0; d + taille < debuts.size(); ++d) {
        const qsizetype longueur = debuts[d + taille] - debuts[d];
        for (qsizetype i = 0; i < longueur; ++i) {
            const char c = texte[debuts[d] + i];
            morceau[size_t(i)] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
        }
        f(morceau.data(), longueur);
    }
}

struct Morceau {
    std::array<char, 4 * taille> texte;
    unsigned char longueur;
    quint32 nom;
    qint64 id;
};

// The pieces at most held in memory at once (some ten megabytes) before they are written.
constexpr size_t lot = 1 << 18;

int comparer(const char* a, size_t na, const char* b, size_t nb)
{
    const int c = std::memcmp(a, b, std::min(na, nb));
    return c != 0 ? c : (na < nb ? -1 : na > nb ? 1 : 0);
}

// Runs `sql` (three parameters: piece, name, row) once for each piece of the rows `selection`
// reads (the product's row number, name and barcode). The pieces go in sorted as the table keeps
// them (texts byte by byte, as SQLite's binary order compares them), so that they fill its pages
// one after the other.
void appliquer(SqliteDb& db, const char* sql, const QString& selection)
{
    sqlite3_stmt* st = nullptr;
    const auto erreur = [&] { return SqliteErreur(sqlite3_errcode(db.handle()), QString::fromUtf8(sqlite3_errmsg(db.handle()))); };
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr) != SQLITE_OK) throw erreur();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> garde(st, sqlite3_finalize);
    std::vector<Morceau> morceaux;
    std::vector<QByteArray> noms;
    const auto vider = [&] {
        std::sort(morceaux.begin(), morceaux.end(), [&](const Morceau& a, const Morceau& b) {
            if (const int c = comparer(a.texte.data(), a.longueur, b.texte.data(), b.longueur)) return c < 0;
            const QByteArray &na = noms[a.nom], &nb = noms[b.nom];
            if (const int c = comparer(na.constData(), size_t(na.size()), nb.constData(), size_t(nb.size()))) return c < 0;
            return a.id < b.id;
        });
        for (const Morceau& m : morceaux) {
            const QByteArray& nom = noms[m.nom];
            sqlite3_bind_text(st, 1, m.texte.data(), m.longueur, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, nom.constData(), int(nom.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 3, m.id);
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) throw erreur();
        }
        morceaux.clear();
        noms.clear();
    };
    db.parcourir(selection, {}, [&](sqlite3_stmt* ligne) {
        const qint64 id = sqlite3_column_int64(ligne, 0);
        // A product with no name is listed before the named ones: its pieces sort with the empty
        // name.
        const auto* nom = reinterpret_cast<const char*>(sqlite3_column_text(ligne, 1));
        noms.emplace_back(nom ? QByteArray(nom, sqlite3_column_bytes(ligne, 1)) : QByteArray(""));
        const auto indice = quint32(noms.size() - 1);
        for (const int colonne : {1, 2}) {
            const auto* texte = reinterpret_cast<const char*>(sqlite3_column_text(ligne, colonne));
            if (!texte) continue;
            couper(texte, sqlite3_column_bytes(ligne, colonne), [&](const char* m, qsizetype n) {
                Morceau x;
                std::memcpy(x.texte.data(), m, size_t(n));
                x.longueur = static_cast<unsigned char>(n);
                x.nom = indice;
                x.id = id;
                morceaux.push_back(x);
            });
        }
        if (morceaux.size() >= lot) vider();
    });
    vider();
}
}

QByteArrayList deTexte(const QByteArray& texte)
{
    QByteArrayList pieces;
    couper(texte.constData(), texte.size(), [&](const char* m, qsizetype n) { pieces << QByteArray(m, n); });
    return pieces;
}

void ecrire(SqliteDb& db, const QString& selection)
{
    appliquer(db, "INSERT OR IGNORE INTO produits_morceaux (morceau, produit, id) VALUES (?1, ?2, ?3)", selection);
}

void effacer(SqliteDb& db, const QString& selection)
{
    appliquer(db, "DELETE FROM produits_morceaux WHERE morceau = ?1 AND produit = ?2 AND id = ?3", selection);
}
}
