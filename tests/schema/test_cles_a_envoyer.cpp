// The schema step that gives their row key to the rows of the synchronised tables left without
// one: which rows it keys and with what, what it leaves, a second run, a failure part-way, and
// what each of its statements costs.
#include "aide_schema_v19_v51.h"
#include "cles_synchronisees.h"
#include "fixture.h"
#include "services/migration_service.h"
#include "services/schema/version_v77.h"
#include "services/sqlite_db.h"
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace zolt;

namespace {

// A file at the version before the step, as the previous release left it.
class ClesAEnvoyer : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/avant_cles.db");
        db.exec("PRAGMA synchronous = OFF");
        prefs().remove("database_version");
        MigrationService(test::etapesDe(1, 76)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 76);
    }
    qint64 ligne(const QString& table, const QVariantMap& valeurs)
    {
        QStringList colonnes, marques;
        for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) {
            colonnes << identifiant(it.key());
            marques << QStringLiteral("?");
        }
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(table), colonnes.join(','), marques.join(',')), valeurs.values());
        return db.dernierId();
    }
    QVariantMap lue(const QString& table, qint64 id, const QString& drapeau = "etat")
    {
        return db.query(QStringLiteral("SELECT iu, %1 AS drapeau FROM %2 WHERE id = ?").arg(drapeau, table), {id}).value(0);
    }
    void monter() { MigrationService(test::etapesDe(77, 77)).migrate(db, prefs()); }
    SqliteDb db;
};

TEST_F(ClesAEnvoyer, LesLignesAEnvoyerSansCleEnRecoiventUneEtLesAutresRestentCommeElles)
{
    struct Cas {
        const char* quoi;
        QString table;
        QVariantMap valeurs;
        QString drapeau;
        bool cle;               // the step keys it
        QString drapeauApres;
    };
    const QList<Cas> cas{
        {"catégorie d'un import, à envoyer", "categories", {{"categorie", "Hygiène"}, {"idm", "M1"}, {"etat", "no"}, {"iu", ""}, {"id_enligne", 0}}, "etat", true, "no"},
        {"catégorie mise de côté après ses refus", "categories", {{"categorie", "Papeterie"}, {"idm", "M1"}, {"etat", "rejete"}, {"id_enligne", 0}}, "etat", true, "no"},
        {"catégorie d'un autre marchand, clé « 0 »", "categories", {{"categorie", "Divers"}, {"idm", "M2"}, {"etat", "no"}, {"iu", "0"}}, "etat", true, "no"},
        {"catégorie sans marchand, clé « null »", "categories", {{"categorie", "Outils"}, {"etat", "no"}, {"iu", "null"}}, "etat", true, "no"},
        {"catégorie à envoyer avec sa clé", "categories", {{"categorie", "Boissons"}, {"idm", "M1"}, {"etat", "no"}, {"iu", "A20260504093000KXQZL"}}, "etat", false, "no"},
        {"catégorie déjà reçue par le serveur", "categories", {{"categorie", "Vieille"}, {"idm", "M1"}, {"etat", "ok"}, {"iu", ""}}, "etat", false, "ok"},
        {"fournisseur à envoyer, clé « no »", "fournisseurs", {{"nom", "Grossiste"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", "no"}}, "etat", true, "no"},
        {"fournisseur avec sa clé", "fournisseurs", {{"nom", "Brasserie"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", "F1"}}, "etat", false, "no"},
        {"ticket de parking, son propre drapeau", "parking_tickets", {{"idm", "M1"}, {"id_suc", "S1"}, {"etat_sync", "no"}, {"iu", " "}}, "etat_sync", true, "no"},
    };
    QList<qint64> ids;
    for (const Cas& c : cas) ids << ligne(c.table, c.valeurs);
    const ::testing::AssertionResult avant = test::clesSynchronisees(db);
    EXPECT_FALSE(avant);
    EXPECT_TRUE(QString::fromUtf8(avant.message()).contains(QStringLiteral("categories#%1").arg(ids.at(0)))) << avant.message();

    const auto schema = [&] {
        return db.scalaire("SELECT GROUP_CONCAT(name || ' ' || COALESCE(sql, ''), char(10)) FROM (SELECT * FROM sqlite_master ORDER BY type, name)").toString();
    };
    const QString schemaAvant = schema();
    monter();
    ASSERT_EQ(MigrationService::readDbVersion(db), 77);
    // The indexes it made for its walk are taken away: the upload's first pass makes them.
    EXPECT_EQ(schema(), schemaAvant);
    QSet<QString> cles;
    for (int i = 0; i < cas.size(); ++i) {
        const Cas& c = cas.at(i);
        SCOPED_TRACE(c.quoi);
        const QVariantMap l = lue(c.table, ids.at(i), c.drapeau);
        EXPECT_EQ(l.value("drapeau").toString(), c.drapeauApres);
        if (c.cle) {
            const QString cle = l.value("iu").toString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^LEG%1_[A-Z0-9]{4}$").arg(ids.at(i))).match(cle).hasMatch()) << cle.toStdString();
            cles << c.table + cle;
        } else {
            EXPECT_EQ(l.value("iu"), c.valeurs.value("iu"));
        }
    }
    EXPECT_EQ(cles.size(), 6);
    EXPECT_TRUE(test::clesSynchronisees(db));

    // Run again, it finds nothing left to key: no row written, the schema as it was.
    const qint64 ecrites = db.scalaire("SELECT total_changes()").toLongLong();
    MigrationV77().upgrade(db, prefs());
    EXPECT_EQ(db.scalaire("SELECT total_changes()").toLongLong(), ecrites);
    EXPECT_EQ(schema(), schemaAvant);
}

TEST_F(ClesAEnvoyer, UneEtapeQuiEchoueEnCheminNeLaisseRienEtRepartAuLancementSuivant)
{
    const qint64 categorie = ligne("categories", {{"categorie", "Hygiène"}, {"idm", "M1"}, {"etat", "no"}, {"iu", ""}});
    const qint64 fournisseur = ligne("fournisseurs", {{"nom", "Grossiste"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}});
    // The categories come first: the supplier refused after them takes their keys back.
    db.exec("CREATE TRIGGER refus BEFORE UPDATE OF iu ON fournisseurs BEGIN SELECT RAISE(ABORT, 'refus'); END");
    monter();
    EXPECT_EQ(MigrationService::readDbVersion(db), 76);
    EXPECT_EQ(lue("categories", categorie).value("iu").toString(), "");
    EXPECT_TRUE(lue("fournisseurs", fournisseur).value("iu").isNull());

    db.exec("DROP TRIGGER refus");
    monter();
    EXPECT_EQ(MigrationService::readDbVersion(db), 77);
    EXPECT_TRUE(lue("categories", categorie).value("iu").toString().startsWith("LEG"));
    EXPECT_TRUE(lue("fournisseurs", fournisseur).value("iu").toString().startsWith("LEG"));
}

// Each statement finds the rows it keys through the index of the merchant and the flag, which
// the upload passes made: the steps it takes stay the same among ten times as many rows sent long
// ago. The indexes it makes for the other tables, empty, where no pass made them, are left out.
TEST_F(ClesAEnvoyer, ChaqueInstructionTrouveSesLignesParUnIndex)
{
    for (const char* table : {"categories", "fournisseurs", "ventes"})
        db.exec(QStringLiteral("CREATE INDEX idx_%1_envoi ON %1 (idm, etat)").arg(QString::fromLatin1(table)));
    QMutex verrou;
    QMap<QString, qint64> pas;
    auto semer = [&](int debut, int n) {
        // Rows of two merchants, each with its key, sent long ago.
        for (const char* table : {"categories", "fournisseurs", "ventes"})
            db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                      "INSERT INTO %1 (idm, etat, iu) SELECT CASE WHEN i % 2 THEN 'M1' ELSE 'M2' END, 'ok', 'K' || i FROM n")
                           .arg(QString::fromLatin1(table)),
                       {debut, debut + n - 1});
        for (const char* m : {"M1", "M2"}) {
            ligne("categories", {{"categorie", "Sans clé"}, {"idm", m}, {"etat", "no"}, {"iu", ""}});
            ligne("fournisseurs", {{"nom", "Sans clé"}, {"idm", m}, {"id_suc", "S1"}, {"etat", "rejete"}});
        }
    };
    auto mesurer = [&] {
        pas.clear();
        SqliteDb::observerPas([&](const PasInstruction& m) {
            if (!m.fichier.endsWith(QStringLiteral("/avant_cles.db"))) return;
            QMutexLocker l(&verrou);
            pas[m.sql] = std::max(pas.value(m.sql), m.pas);
        });
        MigrationV77().upgrade(db, prefs());
        SqliteDb::observerPas({});
        QMutexLocker l(&verrou);
        return pas;
    };
    semer(0, 1000);
    mesurer();
    ASSERT_TRUE(test::clesSynchronisees(db));
    semer(1000, 1000);
    const QMap<QString, qint64> petit = mesurer();
    semer(2000, 18000);
    const QMap<QString, qint64> grand = mesurer();
    ASSERT_TRUE(test::clesSynchronisees(db));
    int ecritures = 0;
    for (auto it = grand.cbegin(); it != grand.cend(); ++it) {
        if (it.key().startsWith(QStringLiteral("UPDATE"))) ++ecritures;
        if (it.key().startsWith(QStringLiteral("CREATE INDEX")) || it.key().startsWith(QStringLiteral("DROP INDEX"))) {
            for (const char* table : {"categories", "fournisseurs", "ventes"})
                EXPECT_FALSE(it.key().contains(QStringLiteral("idx_%1_envoi").arg(QString::fromLatin1(table))))
                    << "l'index fait par les passes est gardé : " << it.key().toStdString();
            continue;
        }
        const qint64 p = petit.value(it.key());
        EXPECT_LE(it.value(), p + p / 2 + 200) << p << " → " << it.value() << " pas : " << it.key().toStdString();
    }
    EXPECT_GE(ecritures, 2) << "les clés sont écrites";
}
}
