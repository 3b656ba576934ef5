// The writes that wait for a long write, kept beside the database before the status line says
// they will be made: on disk at that moment, made once after the long write (also when a kill
// comes between their commit and their removal from the side file), in the order asked, and taken
// up at the next start when the program ended before making them.
#include "ecriture_retenue.h"
#include "fixture.h"
#include "services/database_service.h"
#include "services/ecriture_longue.h"
#include "services/journal_attente.h"
#include "ventes/ecritures_ventes.h"
#include <QFile>
#include <QJsonDocument>
#include <QSemaphore>
#include <sqlite3.h>

using namespace zolt;
using namespace zolt::test;

namespace {

// The kind these cases write: one row of `essais` numbered as asked.
const InscriptionEcriture essai{"essai.ligne", [](const QJsonObject& d) {
    bdd().execute(QStringLiteral("INSERT INTO essais (n) VALUES (?)"), {d.value("n").toInt()});
    return QJsonValue(d.value("n").toInt() * 10);
}};

// A simulated kill: thrown after an entry's commit, before it leaves the side file.
struct Tue : std::runtime_error {
    Tue() : std::runtime_error("tué") {}
};

class JournalAttenteTest : public ZoltTest {
public:
    using ZoltTest::attendre;
    using ZoltTest::attendreQue;
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        bdd().db().exec(QStringLiteral("CREATE TABLE essais (id INTEGER PRIMARY KEY, n INTEGER)"));
    }
    void TearDown() override
    {
        JournalAttente::setApresValidation({});
        ZoltTest::TearDown();
    }
    QString fichier() const { return JournalAttente::fichierPour(bdd().db().chemin()); }
    QList<int> lignes()
    {
        QList<int> r;
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT n FROM essais ORDER BY id"))) r << l.value("n").toInt();
        return r;
    }
    int cles() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ecritures_attente_faites")).toInt(); }
    // The side file as another process reads it (what a kill leaves on disk).
    int surLeDisque(const char* sql)
    {
        sqlite3* f = nullptr;
        int n = -1;
        if (sqlite3_open_v2(fichier().toUtf8().constData(), &f, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(f, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(f);
        return n;
    }
    // Entries a run killed before making them left in the side file.
    void laisserParUnRunTue(const QList<int>& ns)
    {
        // The side file made, as a killed run had left it.
        JournalAttente::oublier(JournalAttente::garder("essai.ligne", {}));
        sqlite3* f = nullptr;
        ASSERT_EQ(sqlite3_open(fichier().toUtf8().constData(), &f), SQLITE_OK);
        for (int n : ns) {
            const QByteArray sql = QStringLiteral("INSERT INTO attente (genre, donnees, cle) VALUES ('essai.ligne', '{\"n\":%1}', 'cle-tuee-%1')").arg(n).toUtf8();
            ASSERT_EQ(sqlite3_exec(f, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(f);
    }
    // Asks the writes `ns` in the sales' line while an import holds the database; what the side
    // file held on disk each time the status line changed to show more waiting.
    QList<int> demanderPendantUnImport(const QList<int>& ns, QList<std::optional<QJsonValue>>& resultats)
    {
        QSemaphore feu;
        bool fini = false;
        executerEnBoucle(importRetenu(&feu), [&](std::exception_ptr) { fini = true; });
        EXPECT_TRUE(EcritureLongue::enCours());
        QList<int> vus;
        int avant = 0;
        const auto lien = QObject::connect(&EcrituresVentes::instance(), &EcrituresVentes::attenteChangee, [&](int n) {
            if (n > avant) vus << surLeDisque("SELECT COUNT(*) FROM attente WHERE genre = 'essai.ligne'");
            avant = n;
        });
        resultats.clear();
        for (int i = 0; i < ns.size(); ++i) resultats.append(std::nullopt);
        for (int i = 0; i < ns.size(); ++i)
            executerEnBoucle([](int n, std::optional<QJsonValue>* r) -> QCoro::Task<> { *r = co_await EcrituresVentes::ecrire("essai.ligne", {{"n", n}}); }(
                                 ns[i], &resultats[i]),
                             [](std::exception_ptr) {});
        EXPECT_TRUE(lignes().isEmpty()) << "écrit pendant l'import";
        feu.release();
        EXPECT_TRUE(attendreQue([&] { return fini && EcrituresVentes::enAttente() == 0; }));
        QObject::disconnect(lien);
        return vus;
    }
};

struct Cas {
    const char* nom;
    std::function<void(JournalAttenteTest&)> jouer;
};
void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

class CasJournal : public JournalAttenteTest, public ::testing::WithParamInterface<Cas> {};

TEST_P(CasJournal, UneEcritureQuiAttendEstSurLeDisqueAvantDEtreAnnonceeEtFaiteUneFoisDansLOrdre) { GetParam().jouer(*this); }

const Cas cas[] = {
    {"sans ecriture longue faite aussitot sans rien garder",
     [](JournalAttenteTest& f) {
         const QJsonValue r = f.attendre(EcrituresVentes::ecrire("essai.ligne", {{"n", 4}}));
         EXPECT_EQ(r.toInt(), 40);
         EXPECT_EQ(f.lignes(), QList<int>({4}));
         // The till's usual tap pays no disk flush of a side file: none was made.
         EXPECT_FALSE(QFile::exists(f.fichier()));
     }},
    {"gardee sur le disque avant que l etat ne l annonce puis faite une fois",
     [](JournalAttenteTest& f) {
         QList<std::optional<QJsonValue>> r;
         const QList<int> vus = f.demanderPendantUnImport({1, 2}, r);
         // Each time the status line said one more would be made, it was already on disk.
         EXPECT_EQ(vus, QList<int>({1, 2}));
         EXPECT_EQ(f.lignes(), QList<int>({1, 2}));
         EXPECT_EQ(r[0].value_or(QJsonValue()).toInt(), 10);
         EXPECT_EQ(r[1].value_or(QJsonValue()).toInt(), 20);
         EXPECT_EQ(JournalAttente::nombre(), 0);
         // A start afterwards finds nothing to make again, and forgets the made keys.
         const JournalAttente::Bilan b = JournalAttente::rejouer();
         EXPECT_EQ(b.faites + b.dejaFaites, 0);
         EXPECT_EQ(f.lignes(), QList<int>({1, 2}));
         EXPECT_EQ(f.cles(), 0);
     }},
    {"tuee entre sa validation et son retrait rien n est fait deux fois",
     [](JournalAttenteTest& f) {
         JournalAttente::setApresValidation([](const JournalAttente::Entree&) { throw Tue(); });
         QList<std::optional<QJsonValue>> r;
         f.demanderPendantUnImport({7}, r);
         JournalAttente::setApresValidation({});
         // Its rows and its key committed together; the entry still listed, as a kill leaves it.
         EXPECT_EQ(f.lignes(), QList<int>({7}));
         EXPECT_EQ(f.surLeDisque("SELECT COUNT(*) FROM attente"), 1);
         EXPECT_EQ(f.cles(), 1);
         const JournalAttente::Bilan b = JournalAttente::rejouer();
         EXPECT_EQ(b.faites, 0);
         EXPECT_EQ(b.dejaFaites, 1);
         EXPECT_EQ(f.lignes(), QList<int>({7}));
         EXPECT_EQ(f.surLeDisque("SELECT COUNT(*) FROM attente"), 0);
         EXPECT_EQ(f.cles(), 0);
     }},
    {"laissees par un run tue faites au demarrage dans l ordre une fois",
     [](JournalAttenteTest& f) {
         f.laisserParUnRunTue({3, 1, 2});
         // A kill after the second's commit: its key is there, its entry still listed.
         bdd().execute(QStringLiteral("INSERT INTO essais (n) VALUES (1)"));
         bdd().db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ecritures_attente_faites (cle TEXT PRIMARY KEY)"));
         bdd().execute(QStringLiteral("INSERT INTO ecritures_attente_faites (cle) VALUES ('cle-tuee-1'), ('cle-oubliee')"));
         const JournalAttente::Bilan b = JournalAttente::rejouer();
         EXPECT_EQ(b.faites, 2);
         EXPECT_EQ(b.dejaFaites, 1);
         EXPECT_EQ(f.lignes(), QList<int>({1, 3, 2}));
         EXPECT_EQ(JournalAttente::nombre(), 0);
         // Only the keys an entry still names are kept: none.
         EXPECT_EQ(f.cles(), 0);
         // Started again: nothing more.
         JournalAttente::rejouer();
         EXPECT_EQ(f.lignes(), QList<int>({1, 3, 2}));
     }},
    {"en attente gardees dans l ordre demande",
     [](JournalAttenteTest& f) {
         QList<std::optional<QJsonValue>> r;
         f.demanderPendantUnImport({5, 3, 9, 1}, r);
         EXPECT_EQ(f.lignes(), QList<int>({5, 3, 9, 1}));
         for (const auto& x : r) EXPECT_TRUE(x.has_value());
     }},
    {"une reprise pendant l attente laisse l ecriture a son demandeur",
     [](JournalAttenteTest& f) {
         QSemaphore feu;
         bool fini = false;
         executerEnBoucle(importRetenu(&feu), [&](std::exception_ptr) { fini = true; });
         std::optional<QJsonValue> r;
         executerEnBoucle([](std::optional<QJsonValue>* r) -> QCoro::Task<> { *r = co_await EcrituresVentes::ecrire("essai.ligne", {{"n", 8}}); }(&r),
                          [](std::exception_ptr) {});
         EXPECT_EQ(JournalAttente::nombre(), 1);
         // A replay while it waits (another database's opening, a start's step run late).
         const JournalAttente::Bilan b = JournalAttente::rejouer();
         EXPECT_EQ(b.faites + b.dejaFaites + b.restees, 0);
         feu.release();
         EXPECT_TRUE(f.attendreQue([&] { return fini && r.has_value(); }));
         EXPECT_EQ(f.lignes(), QList<int>({8}));
         EXPECT_EQ(r->toInt(), 80);
     }},
};

INSTANTIATE_TEST_SUITE_P(Journal, CasJournal, ::testing::ValuesIn(cas), [](const ::testing::TestParamInfo<Cas>& i) {
    std::string n;
    for (const char* p = i.param.nom; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});
}
