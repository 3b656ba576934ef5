// The upload's preparation of the sales and the movements: the rows waiting to go up without a key
// get one, read through the index of the merchant, the branch and the flag, never by a walk of the
// whole journal (counted by SQLite's own steps, never timed).
#include "fixture.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QMutex>

using namespace zolt;

namespace {
class PreparationEnvoi : public test::ZoltTest {};

TEST_F(PreparationEnvoi, LesLignesEnAttenteSansCleSontTrouveesParLIndexEtRecoiventUneCle)
{
    SqliteDb& db = ouvrirBase();
    const int n = 4000;
    for (const char* table : {"ventes", "entre_sorties"}) {
        // A shop's sent journal, each row with its key.
        db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
                                  "INSERT INTO %1 (barcode, qte, idm, id_suc, status, etat, iu) SELECT 'B' || i, 1, 'M1', 'S1', 0, 'ok', 'K' || i FROM k")
                       .arg(QLatin1String(table)),
                   {n});
        // Waiting without a key: in a branch, without a branch, another merchant's, a merchant left
        // empty; and one sent without a key, which is not the upload's to mend.
        struct Ligne {
            QVariant idm, idSuc, iu;
            const char* etat;
        };
        for (const Ligne& l : {Ligne{"M1", "S1", QVariant(), "no"}, Ligne{"M1", QVariant(), "", "no"}, Ligne{"M2", "S9", "null", "no"},
                               Ligne{QVariant(), "S1", "0", "no"}, Ligne{"M1", "S2", QVariant(), "ok"}})
            db.execute(QStringLiteral("INSERT INTO %1 (barcode, qte, idm, id_suc, status, etat, iu) VALUES ('SANS', 1, ?, ?, 0, ?, ?)").arg(QLatin1String(table)),
                       {l.idm, l.idSuc, QString::fromLatin1(l.etat), l.iu});
    }
    AutoSyncService::instance().reinitialiser();

    QMutex verrou;
    qint64 pasDesRecherches = 0;
    int recherches = 0;
    SqliteDb::observerPas([&](const PasInstruction& p) {
        if (!p.sql.contains(QLatin1String("iu IS NULL OR iu IN"))) return;
        QMutexLocker l(&verrou);
        pasDesRecherches += p.pas;
        ++recherches;
    });
    AutoSyncService::instance().preparerTables(db);
    SqliteDb::observerPas({});

    for (const char* table : {"ventes", "entre_sorties"}) {
        SCOPED_TRACE(table);
        const QString t = QLatin1String(table);
        EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE barcode = 'SANS' AND etat = 'no' AND iu LIKE 'LEGX%'").arg(t)).toInt(), 4);
        EXPECT_TRUE(db.scalaire(QStringLiteral("SELECT iu FROM %1 WHERE barcode = 'SANS' AND etat = 'ok'").arg(t)).isNull());
        EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE iu LIKE 'K%'").arg(t)).toInt(), n);
    }
    // The look-ups visited the waiting rows, not the journal's 2 x 4,000 sent ones.
    EXPECT_GE(recherches, 2);
    EXPECT_LT(pasDesRecherches, n) << pasDesRecherches << " pas en " << recherches << " recherches";
}
}
