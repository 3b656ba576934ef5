#include "plateforme/horloge.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace {
// A chain of changes longer than this is not followed further (a record that loops).
constexpr int changementsSuivisAuPlus = 32;

bool registreDesCodesPresent(SqliteDb& db) { return db.tableExiste(QStringLiteral("codes_quittes")); }
}

void StockService::creerRegistreDesCodes(SqliteDb& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS codes_quittes (id INTEGER PRIMARY KEY, idm TEXT NOT NULL, id_suc TEXT NOT NULL, "
                           "iu TEXT NOT NULL, ancien TEXT NOT NULL, nouveau TEXT NOT NULL, moment TEXT)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_codes_quittes_ancien ON codes_quittes (idm, id_suc, ancien)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_codes_quittes_cle ON codes_quittes (idm, id_suc, iu)"));
}

void StockService::noterChangementDeCode(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& iu, const QString& ancien,
                                         const QString& nouveau)
{
    const QString a = bcStr(ancien), n = bcStr(nouveau);
    if (a.isEmpty() || n.isEmpty() || a == n || idm.isEmpty() || !registreDesCodesPresent(db)) return;
    // The same change learned again (a page received twice, the form's change and its echo)
    // is recorded once: the last entry of the key already says it.
    const Lignes dernier = db.query(QStringLiteral("SELECT ancien, nouveau FROM codes_quittes WHERE idm = ?1 AND id_suc = ?2 AND iu = ?3 "
                                                   "ORDER BY id DESC LIMIT 1"),
                                    {idm, idSuc, iu});
    if (!dernier.isEmpty() && texteOuVide(dernier.first().value(QStringLiteral("ancien"))) == a &&
        texteOuVide(dernier.first().value(QStringLiteral("nouveau"))) == n)
        return;
    db.execute(QStringLiteral("INSERT INTO codes_quittes (idm, id_suc, iu, ancien, nouveau, moment) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
               {idm, idSuc, iu, a, n, Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

QString StockService::codeActuel(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& code, std::optional<bool> registrePresent)
{
    QString c = bcStr(code);
    if (c.isEmpty()) return c;
    // A code a product of the branch holds names it: one lookup by the products' index, before
    // the record of changes is looked for (a read of the schema), since most codes are held.
    const auto tenu = [&](const QString& x) {
        return db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM produits WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3)"), {idm, idSuc, x})
                   .toLongLong() != 0;
    };
    if (tenu(c) || !(registrePresent ? *registrePresent : registreDesCodesPresent(db))) return c;
    QSet<QString> vus;
    for (int i = 0; i < changementsSuivisAuPlus && !vus.contains(c); ++i) {
        vus.insert(c);
        if (i > 0 && tenu(c)) return c;
        const QVariant n = db.scalaire(QStringLiteral("SELECT nouveau FROM codes_quittes WHERE idm = ?1 AND id_suc = ?2 AND ancien = ?3 "
                                                      "ORDER BY id DESC LIMIT 1"),
                                       {idm, idSuc, c});
        if (!n.isValid() || n.isNull()) return c;
        c = bcStr(n);
    }
    return c;
}

std::optional<std::pair<qint64, bool>> StockService::produitRecu(SqliteDb& db, FusionLignes& f, const QString& idSuc, const QString& idm,
                                                                 const QString& iu, const QString& barcode)
{
    const QString bc = bcStr(barcode);
    const auto parCode = [&]() -> std::optional<std::pair<qint64, bool>> {
        const auto t = f.chercher({{"idm", idm}, {"id_suc", idSuc}}, bc);
        if (!t) return std::nullopt;
        return std::pair{t->id, t->enAttente};
    };
    if (cleImportAbsente(iu.trimmed()) || !f.aColonne(QStringLiteral("iu"))) return parCode();
    // Through the index of the products' keys; "+id" keeps the order from choosing another.
    const Lignes l = db.query(QStringLiteral("SELECT id, barcode, etat FROM produits WHERE idm = ?1 AND id_suc = ?2 AND iu = ?3 ORDER BY +id LIMIT 1"),
                              {idm, idSuc, iu.trimmed()});
    if (l.isEmpty()) return parCode();
    const qint64 id = l.first().value(QStringLiteral("id")).toLongLong();
    const bool enAttente = texteOuVide(l.first().value(QStringLiteral("etat"))) == QLatin1String("no");
    const QString ici = bcStr(l.first().value(QStringLiteral("barcode")));
    if (ici == bc || bc.isEmpty()) return std::pair{id, enAttente};
    // Another product holds the new code here: that one is the code's, as before.
    if (const auto autre = parCode()) return autre;
    // Waiting to go up with a code changed here: the received code that leads to it is the
    // server's copy from before that change, which the upload will overtake; any other code is a
    // change made since (on the server or another device), which the product follows, its own
    // changes still waiting to go up under the code it now holds.
    if (enAttente && codeActuel(db, idSuc, idm, bc) == ici) return std::pair{id, enAttente};
    suivreChangementDeCode(db, idSuc, idm, id, ici, bc);
    return std::pair{id, enAttente};
}

void StockService::suivreChangementDeCode(SqliteDb& db, const QString& idSuc, const QString& idm, qint64 id, const QString& ancien,
                                          const QString& nouveau)
{
    const QString a = bcStr(ancien), n = bcStr(nouveau);
    if (a.isEmpty() || n.isEmpty() || a == n) return;
    const QString iu = texteOuVide(db.scalaire(QStringLiteral("SELECT iu FROM produits WHERE id = ?1"), {id}));
    if (!cleImportAbsente(iu.trimmed())) noterChangementDeCode(db, idSuc, idm, iu.trimmed(), a, n);
    // Written straight, never through the gateway: each row keeps its upload mark. Through the
    // indexes of the recomputes (merchant, branch, code).
    db.execute(QStringLiteral("UPDATE produits SET barcode = ?4 WHERE id = ?1 AND idm = ?2 AND id_suc = ?3"), {id, idm, idSuc, n});
    db.execute(QStringLiteral("UPDATE entre_sorties SET barcode = ?4 WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3 AND operation IS NOT 'Report initial'"),
               {idm, idSuc, a, n});
    db.execute(QStringLiteral("UPDATE ventes SET barcode = ?4 WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3"), {idm, idSuc, a, n});
    if (db.tableExiste(QStringLiteral("etats_envoyes")))
        db.execute(QStringLiteral("UPDATE etats_envoyes SET barcode = ?4 WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3"), {idm, idSuc, a, n});
    // An open inventory's line follows its product, unless that inventory already counts it
    // under the new code.
    if (db.tableExiste(QStringLiteral("inventaire_lignes")) && db.tableExiste(QStringLiteral("inventaires"))) {
        const Lignes ouverts = db.query(QStringLiteral("SELECT code FROM inventaires WHERE idm = ?1 AND id_suc = ?2 AND statut = 'en_cours'"), {idm, idSuc});
        for (const auto& o : ouverts) {
            const QString code = texteOuVide(o.value(QStringLiteral("code")));
            db.execute(QStringLiteral("UPDATE inventaire_lignes SET barcode = ?5 WHERE idm = ?1 AND id_suc = ?2 AND code = ?3 AND barcode = ?4 "
                                      "AND NOT EXISTS (SELECT 1 FROM inventaire_lignes x WHERE x.idm = ?1 AND x.id_suc = ?2 AND x.code = ?3 "
                                      "AND x.barcode = ?5)"),
                       {idm, idSuc, code, a, n});
        }
    }
    renommerReportsRecus(db, idSuc, idm, a, n);
    recomputeProduit(db, n, idSuc, idm);
}

QString StockService::LignesRecues::codeDe(const QVariant& barcode)
{
    const QString bc = bcStr(barcode);
    if (const auto it = _codes.constFind(bc); it != _codes.cend()) return *it;
    if (!_registreDesCodes) _registreDesCodes = registreDesCodesPresent(_db);
    return *_codes.insert(bc, codeActuel(_db, _idSuc, _idm, bc, *_registreDesCodes));
}
}
