// The sales screens' writes are made where they are asked, an import running or not; the side
// file an earlier release kept them in while a long write held the database, left on the disk by
// a run killed meanwhile, is taken up once at the next start: each write made once, in the order
// asked (also when a kill comes between a write's commit and its removal from the file), then the
// file removed.
#include "fixture.h"
#include "import_par_lots.h"
#include "services/database_service.h"
#include "services/journal_attente.h"
#include "ventes/ecritures_ventes.h"
#include <QFile>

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
    // The side file as the earlier release left it when it was killed: entries `ns` of `genre`,
    // in that order, keyed "cle-tuee-<n>".
    void laisserParUnRunTue(const QList<int>& ns, const QString& genre = QStringLiteral("essai.ligne"))
    {
        SqliteDb f;
        f.ouvrir(fichier());
        f.query(QStringLiteral("PRAGMA journal_mode = WAL"));
        f.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS attente (id INTEGER PRIMARY KEY AUTOINCREMENT, genre TEXT NOT NULL, "
                              "donnees TEXT NOT NULL, cle TEXT NOT NULL UNIQUE, cree TEXT)"));
        for (int n : ns)
            f.execute(QStringLiteral("INSERT INTO attente (genre, donnees, cle) VALUES (?, ?, ?)"),
                      {genre, QStringLiteral("{\"n\":%1}").arg(n), QStringLiteral("cle-tuee-%1").arg(n)});
    }
    int restantes()
    {
        if (!QFile::exists(fichier())) return -1;
        SqliteDb f;
        f.ouvrir(fichier());
        return f.scalaire(QStringLiteral("SELECT COUNT(*) FROM attente")).toInt();
    }
};

struct Cas {
    const char* nom;
    std::function<void(JournalAttenteTest&)> jouer;
};
void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

class CasJournal : public JournalAttenteTest, public ::testing::WithParamInterface<Cas> {};

TEST_P(CasJournal, UneEcritureEstFaiteAussitotEtCeQuUnRunTueAvaitPromisEstFaitUneFois) { GetParam().jouer(*this); }

const Cas cas[] = {
    {"faite aussitot sans rien garder",
     [](JournalAttenteTest& f) {
         const QJsonValue r = f.attendre(EcrituresVentes::ecrire("essai.ligne", {{"n", 4}}));
         EXPECT_EQ(r.toInt(), 40);
         EXPECT_EQ(f.lignes(), QList<int>({4}));
         EXPECT_FALSE(QFile::exists(f.fichier()));
     }},
    {"pendant un import faites aussitot dans l ordre",
     [](JournalAttenteTest& f) {
         ImportParLots import;
         ASSERT_TRUE(f.attendreQue([&] { return import.aCommence(); }));
         QList<int> rendus;
         for (int n : {5, 3, 9, 1}) {
             // Made before the call returns: the next tap finds it written.
             rendus << f.attendre(EcrituresVentes::ecrire("essai.ligne", {{"n", n}})).toInt();
             EXPECT_EQ(f.lignes().last(), n);
         }
         EXPECT_TRUE(import.enCours()) << "les écritures ont attendu la fin de l'import";
         import.terminer();
         EXPECT_FALSE(import.erreur());
         EXPECT_EQ(f.lignes(), QList<int>({5, 3, 9, 1}));
         EXPECT_EQ(rendus, QList<int>({50, 30, 90, 10}));
         EXPECT_FALSE(QFile::exists(f.fichier()));
     }},
    {"laissees par un run tue faites au demarrage dans l ordre une fois puis le fichier retire",
     [](JournalAttenteTest& f) {
         f.laisserParUnRunTue({3, 1, 2});
         // A kill after the second's commit: its key is there, its entry still listed.
         bdd().execute(QStringLiteral("INSERT INTO essais (n) VALUES (1)"));
         bdd().execute(QStringLiteral("INSERT INTO ecritures_attente_faites (cle) VALUES ('cle-tuee-1'), ('cle-oubliee')"));
         const JournalAttente::Bilan b = JournalAttente::rejouer();
         EXPECT_EQ(b.faites, 2);
         EXPECT_EQ(b.dejaFaites, 1);
         EXPECT_EQ(b.restees, 0);
         EXPECT_EQ(f.lignes(), QList<int>({1, 3, 2}));
         for (const char* suffixe : {"", "-wal", "-shm"}) EXPECT_FALSE(QFile::exists(f.fichier() + suffixe)) << suffixe;
         EXPECT_EQ(f.cles(), 0);
         // Started again: nothing more.
         const JournalAttente::Bilan encore = JournalAttente::rejouer();
         EXPECT_EQ(encore.faites + encore.dejaFaites, 0);
         EXPECT_EQ(f.lignes(), QList<int>({1, 3, 2}));
     }},
    {"tuee pendant la reprise entre une validation et son retrait rien n est fait deux fois",
     [](JournalAttenteTest& f) {
         f.laisserParUnRunTue({7, 8});
         int validations = 0;
         JournalAttente::setApresValidation([&](const JournalAttente::Entree&) {
             if (++validations == 1) throw Tue();
         });
         EXPECT_THROW(JournalAttente::rejouer(), Tue);
         JournalAttente::setApresValidation({});
         // The first's rows and key committed together; both still listed, as a kill leaves them.
         EXPECT_EQ(f.lignes(), QList<int>({7}));
         EXPECT_EQ(f.restantes(), 2);
         EXPECT_EQ(f.cles(), 1);
         const JournalAttente::Bilan b = JournalAttente::rejouer();
         EXPECT_EQ(b.faites, 1);
         EXPECT_EQ(b.dejaFaites, 1);
         EXPECT_EQ(f.lignes(), QList<int>({7, 8}));
         EXPECT_EQ(f.restantes(), -1);
         EXPECT_EQ(f.cles(), 0);
     }},
    {"un genre que ce programme ne fait pas reste avec ce qui le suit et le fichier aussi",
     [](JournalAttenteTest& f) {
         f.laisserParUnRunTue({1});
         f.laisserParUnRunTue({2}, QStringLiteral("genre.inconnu"));
         f.laisserParUnRunTue({3});
         const JournalAttente::Bilan b = JournalAttente::rejouer();
         EXPECT_EQ(b.faites, 1);
         EXPECT_EQ(b.restees, 2);
         EXPECT_EQ(f.lignes(), QList<int>({1}));
         EXPECT_EQ(f.restantes(), 2);
     }},
};

INSTANTIATE_TEST_SUITE_P(Journal, CasJournal, ::testing::ValuesIn(cas), [](const ::testing::TestParamInfo<Cas>& i) {
    std::string n;
    for (const char* p = i.param.nom; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});
}
