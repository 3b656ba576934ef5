// The window's own writes during an import (a worker's long write committed in short batches):
// each is made where it is asked, in the order asked, whether a screen's save, a timer's or a
// queued call's, and waits for a batch or so, never for the import's end; a long write refused by
// SQLite keeps SQLite's cause, and every database failure reads as a French sentence.
#include "fixture.h"
#include "import_par_lots.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_par_lots.h"
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sqlite3.h>

using namespace zolt;

namespace {

class EcritureLongueTest : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase().exec("CREATE TABLE essai_ordre (id INTEGER PRIMARY KEY, qui TEXT)");
    }
    QStringList ordre()
    {
        QStringList r;
        for (const auto& l : bdd().rawQuery("SELECT qui FROM essai_ordre ORDER BY id")) r << l.value("qui").toString();
        return r;
    }
    // One write of the window's thread, with the import's batches that went by while it waited:
    // none when it goes in at the import's next pause, as it does when it is not kept from
    // running.
    void ecrire(const QString& qui)
    {
        const int avant = _import->lots();
        bdd().insert("essai_ordre", {{"qui", qui}});
        lotsAttendus = std::max(lotsAttendus, _import->lots() - avant);
    }
    test::ImportParLots* _import = nullptr;
    int lotsAttendus = 0;
};

// A click whose handler queues a call, asks a zero timer and then saves; a timer that writes is
// running beside it: the save lands first, then the queued call, then the zero timer, each
// before the import's end, and the timer's writes where they fell.
TEST_F(EcritureLongueTest, LaSauvegardeLaMinuterieEtLesAppelsEnFileSeFontDansLOrdreDemandePendantUnImport)
{
    // Batches of a few milliseconds on any machine, so that a write waiting for several of them
    // shows in their count.
    EcritureParLots::fixerUnitesParLot(100);
    test::ImportParLots import;
    _import = &import;
    ASSERT_TRUE(attendreQue([&] { return import.aCommence(); }));
    QPushButton bouton("Enregistrer");
    QObject::connect(&bouton, &QPushButton::clicked, [&] {
        QMetaObject::invokeMethod(&bouton, [&] { ecrire("file"); }, Qt::QueuedConnection);
        QTimer::singleShot(0, &bouton, [&] { ecrire("zero"); });
        ecrire("ecran");
    });
    int tics = 0;
    QTimer minuterie;
    minuterie.setInterval(3);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (++tics <= 3) ecrire(QStringLiteral("minuterie%1").arg(tics));
    });
    bouton.show();
    QTest::mouseClick(&bouton, Qt::LeftButton);
    minuterie.start();
    ASSERT_TRUE(attendreQue([&] { return tics >= 3; }));
    EXPECT_TRUE(import.enCours()) << "les écritures ont attendu la fin de l'import";
    EXPECT_EQ(ordre(), QStringList({"ecran", "file", "zero", "minuterie1", "minuterie2", "minuterie3"}));
    // A loaded machine can leave the window's thread unscheduled through a pause of the import
    // or two; a write that waited for the import's end would wait for it forever.
    EXPECT_LE(lotsAttendus, 10) << "une écriture de la fenêtre a attendu " << lotsAttendus << " lots de l'import";
    import.terminer();
    EXPECT_FALSE(import.erreur());
}

// A long write refused by SQLite keeps SQLite's code, so its screen can say why in French.
TEST_F(EcritureLongueTest, UneEcritureLongueRefuseeGardeLaCauseDeSQLite)
{
    ouvrirBase().exec("CREATE TABLE essai_unique (cle TEXT UNIQUE)");
    auto e = ecrireEnFond(DatabaseService::instance().chemin(), [](Transaction& t, const RapportEcriture&) {
        t.execute("INSERT INTO essai_unique VALUES ('a')");
        t.execute("INSERT INTO essai_unique VALUES ('a')");
        return 0;
    });
    try {
        attendre(std::move(e));
        FAIL() << "doublon accepté";
    } catch (const SqliteErreur& err) {
        EXPECT_EQ(causeEchecBase(err), CauseEchecBase::ValeurRefusee);
    }
    EXPECT_EQ(DatabaseService::instance().db().scalaire("SELECT COUNT(*) FROM essai_unique").toInt(), 0);
}

// The four failures a shop meets, provoked for real on SQLite: each reads as a French sentence
// that says what to do, with neither SQLite's English nor the statement.
TEST(MessageEchecBase, ChaqueCauseDitCeQuiNAPasEteFaitEtQuoiFaire)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("essai.db");
    SqliteDb db;
    db.ouvrir(chemin);
    db.exec("PRAGMA journal_mode = WAL; CREATE TABLE t (cle TEXT UNIQUE, donnee BLOB)");
    db.execute("INSERT INTO t (cle) VALUES ('a')");
    SqliteDb autre;
    autre.ouvrir(chemin);
    sqlite3_busy_timeout(autre.handle(), 0);

    struct Cas {
        const char* nom;
        std::function<void()> echouer;
        std::function<void()> remettre;
        QString cause;
    };
    const QList<Cas> cas{
        {"occupée", [&] { db.exec("BEGIN IMMEDIATE"); autre.execute("INSERT INTO t (cle) VALUES ('b')"); }, [&] { db.exec("ROLLBACK"); },
         "La base de données est occupée par un autre enregistrement : réessayez dans un instant."},
        {"disque plein",
         [&] {
             const int pages = db.scalaire("PRAGMA page_count").toInt();
             db.query(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
             db.execute("INSERT INTO t (cle, donnee) VALUES ('c', zeroblob(1000000))");
         },
         [&] { db.query("PRAGMA max_page_count = 1073741823"); }, "Le disque est plein : libérez de la place, puis réessayez."},
        {"lecture seule", [&] { db.exec("PRAGMA query_only = 1"); db.execute("INSERT INTO t (cle) VALUES ('d')"); }, [&] { db.exec("PRAGMA query_only = 0"); },
         "Le fichier des données est en lecture seule : vérifiez ses droits d'écriture, puis réessayez."},
        {"valeur refusée", [&] { db.execute("INSERT INTO t (cle) VALUES ('a')"); }, [] {},
         "Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            c.echouer();
            ADD_FAILURE() << "aucune erreur";
        } catch (const SqliteErreur& e) {
            const QString m = messageEchecBase(e, QStringLiteral("Le produit n'a pas été enregistré."));
            EXPECT_EQ(m, QStringLiteral("Le produit n'a pas été enregistré. ") + c.cause);
            EXPECT_FALSE(m.contains("INSERT") || m.contains("database") || m.contains("constraint") || m.contains("PRAGMA")) << m.toStdString();
        }
        c.remettre();
    }
    // The program's own French refusal is shown as it is.
    EXPECT_EQ(messageEchecBase(std::runtime_error("Aucune ligne comptée"), "L'inventaire n'a pas été validé."),
              "L'inventaire n'a pas été validé. Aucune ligne comptée");
}
}
