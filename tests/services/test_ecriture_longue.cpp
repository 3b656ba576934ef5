#include "battement.h"
#include "fixture.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_longue.h"
#include <QSemaphore>
#include <QTemporaryDir>
#include <QPushButton>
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
        ouvrirBase().exec("CREATE TABLE essai_longue (id INTEGER PRIMARY KEY, v TEXT)");
    }
    int lignes(const QString& v)
    {
        return DatabaseService::instance().db().scalaire("SELECT COUNT(*) FROM essai_longue WHERE v = ?", {v}).toInt();
    }
};

// A long write that holds the lock until `feu` is released: it writes its rows, then waits.
QCoro::Task<> ecritureRetenue(QSemaphore* feu)
{
    auto e = ecrireEnFond(DatabaseService::instance().chemin(), [feu](Transaction& t, const RapportEcriture&) {
        for (int i = 0; i < 50; ++i) t.execute("INSERT INTO essai_longue (v) VALUES ('longue')");
        feu->acquire();
        return 50;
    });
    co_await std::move(e);
}

struct EcrivainCote {
    const char* nom;
    std::function<void()> ecrire;
};

// Each way the window's thread writes (the gateway's insert, a transaction, a batch, a statement
// of its own) meets a long write: it waits for the commit with the event loop running (the long
// write is let go from a timer of that loop, which never fires if the thread is held on the lock),
// then writes once; the long write is whole.
TEST_F(EcritureLongueTest, UnEcrivainDeLaFenetreAttendLaFinSansTenirLaBoucleEtEcritUneFois)
{
    auto& d = DatabaseService::instance();
    const QList<EcrivainCote> ecrivains{
        {"insert", [&] { d.insert("essai_longue", {{"v", "cote"}}); }},
        {"transaction", [&] { d.transaction([](Transaction& t) { t.insert("essai_longue", {{"v", "cote"}}); }); }},
        {"batch",
         [&] {
             Batch b = d.batch();
             b.insert("essai_longue", {{"v", "cote"}});
             b.commit();
         }},
        {"instruction", [&] { d.db().execute("INSERT INTO essai_longue (v) VALUES ('cote')"); }},
    };
    for (const EcrivainCote& e : ecrivains) {
        SCOPED_TRACE(e.nom);
        d.db().exec("DELETE FROM essai_longue");
        QSemaphore feu;
        bool fini = false;
        test::executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
        ASSERT_TRUE(EcritureLongue::enCours());
        int tours = 0;
        QTimer battement;
        battement.setInterval(5);
        QObject::connect(&battement, &QTimer::timeout, [&] {
            if (++tours == 3) feu.release();
        });
        battement.start();
        e.ecrire();
        battement.stop();
        EXPECT_GE(tours, 3) << "l'écriture a tenu la boucle d'évènements";
        ASSERT_TRUE(attendreQue([&] { return fini; }));
        EXPECT_EQ(lignes("cote"), 1);
        EXPECT_EQ(lignes("longue"), 50);
        EXPECT_FALSE(EcritureLongue::enCours());
    }
}

// A writer that waits in a coroutine, then writes its row.
QCoro::Task<> ecrireApresLaFin(QString v)
{
    co_await EcritureLongue::attendreFin();
    DatabaseService::instance().insert("essai_longue", {{"v", v}});
}
// A network answer's continuation that writes: it goes on after the writes waiting in place.
QCoro::Task<> ecrireApresLesAttentes(QString v)
{
    co_await EcritureLongue::apresLesAttentesSurPlace();
    DatabaseService::instance().insert("essai_longue", {{"v", v}});
}

// The writes of the window's thread that meet a long write reach the database in the order they
// were asked, whoever asks: a writer in line before the screen's save goes before it; one that
// asks during its wait (in line, a network answer, a timer, which keeps its pace meanwhile) goes
// after it, in its turn.
TEST_F(EcritureLongueTest, LesEcrituresQuiAttendentSontFaitesDansLOrdreDemande)
{
    auto& d = DatabaseService::instance();
    QSemaphore feu;
    bool fini = false;
    test::executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(EcritureLongue::enCours());
    int coroutines = 0;
    const auto compter = [&](std::exception_ptr ex) {
        EXPECT_FALSE(ex);
        ++coroutines;
    };
    test::executerEnBoucle(ecrireApresLaFin("avant"), compter);
    int tics = 0;
    bool minuteurParti = false;
    QTimer minuteur;
    minuteur.setSingleShot(true);
    QObject::connect(&minuteur, &QTimer::timeout, [&] {
        minuteurParti = true;
        d.insert("essai_longue", {{"v", "minuteur"}});
    });
    QTimer horloge;
    horloge.setInterval(1);
    QObject::connect(&horloge, &QTimer::timeout, [&] { ++tics; });
    bool lache = false;
    test::Battement battement([&](int tour) {
        if (tour == 1) test::executerEnBoucle(ecrireApresLaFin("apres"), compter);
        if (tour == 2) test::executerEnBoucle(ecrireApresLesAttentes("reseau"), compter);
        if (tour == 3) {
            minuteur.start(0);
            horloge.start();
        }
        // Once the timer has asked, and the window's clock has ticked meanwhile.
        if (tour > 3 && minuteurParti && tics >= 3 && !lache) {
            lache = true;
            feu.release();
        }
    });
    // The screen's save, in place.
    d.insert("essai_longue", {{"v", "ecran"}});
    horloge.stop();
    ASSERT_TRUE(attendreQue([&] { return fini && coroutines == 3 && lignes("minuteur") == 1; }));
    const Lignes ordre = d.db().query("SELECT v FROM essai_longue WHERE v <> 'longue' ORDER BY id");
    QStringList vus;
    for (const Ligne& l : ordre) vus << l.value("v").toString();
    EXPECT_EQ(vus, (QStringList{"avant", "ecran", "apres", "reseau", "minuteur"})) << vus.join(' ').toStdString();
}

// A second click or key on the button whose write waits for a long write starts nothing: the
// action is made once, and the button answers again once it is made.
TEST_F(EcritureLongueTest, UnSecondClicPendantLAttenteNEcritRienDePlus)
{
    auto& d = DatabaseService::instance();
    QWidget fenetre;
    auto* bouton = new QPushButton(QStringLiteral("Enregistrer"), &fenetre);
    int actions = 0;
    QObject::connect(bouton, &QPushButton::clicked, [&] {
        ++actions;
        d.insert("essai_longue", {{"v", "clic"}});
    });
    fenetre.show();
    QSemaphore feu;
    bool fini = false;
    test::executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(EcritureLongue::enCours());
    test::Battement battement([&](int tour) {
        if (tour == 1) QTest::mouseClick(bouton, Qt::LeftButton);
        if (tour == 2) {
            bouton->setFocus();
            QTest::keyClick(bouton, Qt::Key_Space);
        }
        if (tour == 4) feu.release();
    });
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(lignes("clic"), 1);
    // Once the write is made, a click is heard again.
    QTest::mouseClick(bouton, Qt::LeftButton);
    EXPECT_EQ(lignes("clic"), 2);
}

// Where the connection cannot let other work run on it meanwhile (a transaction of its own opened
// before the long write, a device's request that must be answered now), the write is refused at
// once as busy, and the user reads it in French.
TEST_F(EcritureLongueTest, UneEcritureQuiNePeutAttendreEstRefuseeAussitotEnFrancais)
{
    auto& d = DatabaseService::instance();
    const auto verifierRefus = [&](const std::function<void()>& ecrire) {
        try {
            ecrire();
            ADD_FAILURE() << "écriture faite pendant l'écriture longue";
        } catch (const SqliteErreur& e) {
            EXPECT_EQ(causeEchecBase(e), CauseEchecBase::Occupee);
            EXPECT_EQ(messageEchecBase(e, "La vente n'a pas été enregistrée."),
                      "La vente n'a pas été enregistrée. La base de données est occupée par un autre enregistrement : réessayez dans un "
                      "instant.");
        }
    };
    // A transaction of the window's thread, opened before the long write and not written yet.
    d.db().exec("BEGIN");
    QSemaphore feu;
    bool fini = false;
    test::executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
    verifierRefus([&] { d.db().execute("INSERT INTO essai_longue (v) VALUES ('cote')"); });
    d.db().exec("ROLLBACK");
    // A write that must be answered now.
    verifierRefus([&] {
        EcritureLongue::SansAttente s;
        d.insert("essai_longue", {{"v", "cote"}});
    });
    feu.release();
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_EQ(lignes("cote"), 0);
    EXPECT_EQ(lignes("longue"), 50);
}

// Two long writes that end in the same turn of the event loop wake a coroutine waiting for the
// end once, not once per end (a second wake-up would resume a frame that has moved on).
QCoro::Task<> attendreLaFin(int* reveils)
{
    co_await EcritureLongue::attendreFin();
    ++*reveils;
}

TEST_F(EcritureLongueTest, DeuxFinsDansLeMemeTourReveillentUneFoisCeuxQuiAttendent)
{
    QSemaphore feu;
    int finies = 0;
    for (int i = 0; i < 2; ++i) test::executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { ++finies; });
    int reveils = 0;
    bool attenteFinie = false;
    test::executerEnBoucle(attendreLaFin(&reveils), [&](std::exception_ptr) { attenteFinie = true; });
    feu.release(2);
    ASSERT_TRUE(attendreQue([&] { return finies == 2 && attenteFinie; }));
    patienter(50);
    EXPECT_EQ(reveils, 1);
    EXPECT_FALSE(EcritureLongue::enCours());
    EXPECT_EQ(lignes("longue"), 100);
}

// No upload pass starts while a long write holds the lock: it is asked for after it.
TEST_F(EcritureLongueTest, AucunePasseDEnvoiPendantUneEcritureLongue)
{
    prefs().setString("idm", "1001");
    prefs().setString("idsuc", "2001");
    auto& sync = AutoSyncService::instance();
    QSemaphore feu;
    bool fini = false;
    test::executerEnBoucle(ecritureRetenue(&feu), [&](std::exception_ptr) { fini = true; });
    const int avant = sync.passesEffectuees();
    attendre(sync.syncNow(true));
    EXPECT_EQ(sync.passesEffectuees(), avant);
    EXPECT_FALSE(sync.passeEnCours());
    feu.release();
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    attendre(sync.syncNow(true));
    EXPECT_EQ(sync.passesEffectuees(), avant + 1);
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
