// The dashboard of a large shop as the start shows it: its figures and the administrator's sales
// panel read in workers, told by the thread each of SQLite's statements ran on and its steps (never
// timed), with the same figures on the cards.
#include "outils_tableau.h"
#include "historique/dashboard_ventes_analytics.h"
#include "services/database_service.h"
#include "services/lecture_en_fond.h"
#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <sqlite3.h>

namespace zolt::test {
namespace {

class PremierEcran : public TableauTest {
protected:
    // `n` products of 5 at 2 USD, each sold once today (3 USD, one unit) and once in January.
    void semer(int n)
    {
        bdd().db().execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
                                          "INSERT INTO produits (produit, barcode, pv, qte, devise, idm, id_suc, status, etat) "
                                          "SELECT 'Article ' || i, printf('B%06d', i), 2, 5, 'USD', 'M1', 'S1', 0, 'ok' FROM k"),
                           {n});
        for (const QString& jourVente : {jour(), QStringLiteral("2026-01-12")})
            bdd().db().execute(QStringLiteral("INSERT INTO ventes (produit, barcode, pv, qte, tot_pv, tot_pa, devise, date_operation, idm, id_suc, "
                                              "status, nature, etat) SELECT produit, barcode, 3, 1, 3, 1, 'USD', ?1, idm, id_suc, 0, 'Produit', 'ok' "
                                              "FROM produits WHERE barcode LIKE 'B%'"),
                               {jourVente});
    }
};

// The statements that ran, by text, on the window's thread and elsewhere.
struct PasParFil {
    QMutex verrou;
    qint64 ailleurs = 0;
    QStringList surLaFenetre, horsDeLaFenetre;
};

// The dashboard's own reads, by a piece of their text: the figures' sums over the products and the
// day's sales, the panel's years, trend and pie.
const char* const lecturesDuTableau[] = {"SUM(pv*qte) as totalo FROM produits", " as t FROM ventes WHERE status=0 AND date_operation=?",
                                         "substr(date_operation,1,4) AS y", "CAST(substr(date_operation,6,2) AS INTEGER) AS m,",
                                         "'Autre') AS cat,"};

int combien(const QStringList& textes, const char* morceau)
{
    int n = 0;
    for (const QString& t : textes) n += t.contains(QLatin1String(morceau)) ? 1 : 0;
    return n;
}

TEST_F(PremierEcran, LesLecturesDuTableauDUneGrandeBoutiqueSeFontHorsDuFilDeLaFenetre)
{
    const int n = 4000;
    semer(n);
    PasParFil pas;
    const int lecturesAvant = lecturesEnFondFaites.load();
    SqliteDb::observerPas([&pas](const PasInstruction& p) {
        QMutexLocker l(&pas.verrou);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            pas.surLaFenetre << p.sql;
        } else {
            pas.horsDeLaFenetre << p.sql;
            pas.ailleurs += p.pas;
        }
    });
    Dashboard* d = ouvrir();
    auto* analyse = d->findChild<DashboardVentesAnalytics*>();
    ASSERT_NE(analyse, nullptr);
    ASSERT_TRUE(attendreQue([analyse] { return analyse->pret() && !analyse->chargementTendance() && !analyse->chargementCamembert(); }));
    SqliteDb::observerPas({});

    // The same figures as read on the program's connection.
    EXPECT_EQ(d->figures().total_produits, "40000.00USD");
    EXPECT_EQ(d->figures().total_ventes, "12000.00USD");
    EXPECT_EQ(d->figures().total_benefices, "8000.00USD");
    EXPECT_EQ(analyse->anneeTendance(), "2026");
    double ca = 0;
    for (const auto& l : analyse->lignesTendance()) ca += l.ca;
    EXPECT_EQ(ca, 6.0 * n);
    double parCategorie = 0;
    for (const auto& l : analyse->lignesCamembert()) parCategorie += l.val;
    EXPECT_EQ(parCategorie, 3.0 * n);

    // The sums walked every product and every sale, in workers: the figures, the years and
    // currencies, the trend and the pie, one connection each.
    EXPECT_GE(lecturesEnFondFaites.load() - lecturesAvant, 5);
    EXPECT_GE(pas.ailleurs, qint64(4) * n);
    // None of them on the window's thread, whatever else the start ran there meanwhile.
    for (const char* lecture : lecturesDuTableau) {
        EXPECT_GE(combien(pas.horsDeLaFenetre, lecture), 1) << lecture;
        EXPECT_EQ(combien(pas.surLaFenetre, lecture), 0) << lecture;
    }
}

TEST_F(PremierEcran, LesColonnesQuiManquentSontAjouteesHorsDeLaConnexionDeLaFenetre)
{
    // A table of the users from before the rights: the start adds them, each of which made SQLite
    // read the whole schema again.
    bdd().execute("DROP TABLE login");
    bdd().execute("CREATE TABLE login (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT, role TEXT)");
    int alters = 0;
    sqlite3_set_authorizer(
        bdd().db().handle(),
        [](void* compte, int action, const char*, const char*, const char*, const char*) {
            if (action == SQLITE_ALTER_TABLE) ++*static_cast<int*>(compte);
            return SQLITE_OK;
        },
        &alters);
    Dashboard* d = ouvrir();
    const bool termine = attendreQue([d] { return d->housekeepingTermine(); });
    sqlite3_set_authorizer(bdd().db().handle(), nullptr, nullptr);
    ASSERT_TRUE(termine);
    QStringList colonnes;
    for (const auto& r : bdd().rawQuery("PRAGMA table_info(login)")) colonnes << r.value("name").toString();
    for (const char* c : {"voir_vente_jour", "acces_caisse", "faire_vente", "ec_supprimer_operation"}) EXPECT_TRUE(colonnes.contains(c)) << c;
    // Added by another connection: the program's own was asked for none of them.
    EXPECT_EQ(alters, 0);
    // And the gateway sees them: a right written through it is kept.
    bdd().insert("login", {{"email", "a@b.cd"}, {"acces_caisse", "oui"}});
    EXPECT_EQ(bdd().rawQuery("SELECT acces_caisse FROM login WHERE email = 'a@b.cd'").value(0).value("acces_caisse").toString(), "oui");
}

TEST_F(PremierEcran, UneLectureEnFondQuiEchoueSeRetrouveChezCeluiQuiAttend)
{
    semer(3);
    EXPECT_EQ(attendre(lireEnFond([](SqliteDb& db) { return db.scalaire(QStringLiteral("SELECT COUNT(*) FROM produits")).toInt(); })), 3);
    // A read that fails says it where it is awaited, as on the program's connection.
    EXPECT_THROW(attendre(lireEnFond([](SqliteDb& db) { return db.query(QStringLiteral("SELECT * FROM table_absente")); })), SqliteErreur);
    // The connection only reads.
    EXPECT_THROW(attendre(lireEnFond([](SqliteDb& db) { return db.execute(QStringLiteral("DELETE FROM produits")); })), SqliteErreur);
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits")).toInt(), 3);
}
}
}
