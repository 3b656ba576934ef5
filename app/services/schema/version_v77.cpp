#include "services/schema/version_v77.h"
#include "plateforme/journal.h"
#include "services/iu_util.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"
#include "services/sync_registry.h"
#include <QSet>
#include <vector>

namespace zolt {

namespace {
InscriptionMigration<MigrationV77> v77;

// A synchronised table this step can key: its flag column, and the merchant, the row number and
// the key it reads. A table without a key column gets one, with every row keyed, at the first
// upload pass; one without its flag has no row waiting yet.
struct V77Table {
    QString table;
    QString drapeau;
};

std::vector<V77Table> v77Tables(SqliteDb& db)
{
    std::vector<V77Table> r;
    QSet<QString> vues;
    for (const SyncSpec& s : SyncRegistry::specs()) {
        const QString table = QString::fromLatin1(s.table);
        if (vues.contains(table) || !db.tableExiste(table)) continue;
        vues.insert(table);
        QSet<QString> colonnes;
        for (const auto& l : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(identifiant(table))))
            colonnes.insert(l.value(QStringLiteral("name")).toString());
        const QString drapeau = QString::fromLatin1(s.etatCol);
        bool complete = colonnes.contains(drapeau);
        for (const char* c : {"iu", "idm", "id"}) complete = complete && colonnes.contains(QLatin1String(c));
        if (complete) r.push_back({table, drapeau});
    }
    return r;
}

// Keys the rows of one merchant (`idm` null: the rows without one) that wait to be sent, or that
// were put aside, without a key: what the server refuses as keyless. The walk goes through the
// index of the merchant and the flag, over the rows waiting alone; each row is rewritten by its
// own row number. Answers how many were keyed.
int v77CleMarchand(SqliteDb& db, const V77Table& t, const QVariant& idm)
{
    const QString nom = identifiant(t.table), drapeau = identifiant(t.drapeau);
    const QString sansCle = QStringLiteral("(iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null'))");
    const QString marchand = idm.isNull() ? QStringLiteral("idm IS NULL") : QStringLiteral("idm = ?");
    const Lignes lignes = db.query(QStringLiteral("SELECT rowid AS r, id FROM %1 WHERE %2 AND %3 IN ('no', 'rejete') AND %4").arg(nom, marchand, drapeau, sansCle),
                                   idm.isNull() ? QVariantList{} : QVariantList{idm});
    // The form a row without a key gets at an upload pass: its number tells it apart on this
    // device, the random part from another device's row of the same number.
    const QString ecriture = QStringLiteral("UPDATE %1 SET iu = ?, %2 = 'no' WHERE rowid = ?").arg(nom, drapeau);
    for (const auto& l : lignes)
        db.execute(ecriture, {QStringLiteral("LEG%1_%2").arg(l.value(QStringLiteral("id")).toLongLong()).arg(rand4()), l.value(QStringLiteral("r"))});
    return int(lignes.size());
}
}

void MigrationV77::upgrade(SqliteDb& db, PreferencesStore&)
{
    const std::vector<V77Table> tables = v77Tables(db);
    const int parties = int(tables.size());
    int faites = 0;
    avancer(faites, parties);
    int cles = 0;
    for (const V77Table& t : tables) {
        const QString nom = identifiant(t.table);
        // The rows without a key are found among those waiting, whatever the size of the table,
        // through the index the upload walks its rows by. Where no pass made it yet, it is made
        // for this walk only and taken away after it: the program's other statements keep the
        // plans they had, until the first pass makes it for good.
        const QString index = QStringLiteral("idx_") + t.table + QStringLiteral("_envoi");
        const bool present = !db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {index}).isEmpty();
        if (!present) db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (idm, %3)").arg(identifiant(index), nom, identifiant(t.drapeau)));
        cles += v77CleMarchand(db, t, QVariant());
        // Each merchant of the table in turn, each found by one step along the index.
        QVariant idm = db.scalaire(QStringLiteral("SELECT idm FROM %1 WHERE idm IS NOT NULL ORDER BY idm LIMIT 1").arg(nom));
        while (!idm.isNull()) {
            cles += v77CleMarchand(db, t, idm);
            idm = db.scalaire(QStringLiteral("SELECT idm FROM %1 WHERE idm > ? ORDER BY idm LIMIT 1").arg(nom), {idm});
        }
        if (!present) db.exec(QStringLiteral("DROP INDEX %1").arg(identifiant(index)));
        avancer(++faites, parties);
    }
    if (cles > 0) journal(QStringLiteral("🔑 V77 : %1 ligne(s) à envoyer ont reçu leur clé").arg(cles));
}
}
