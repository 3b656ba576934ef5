// A deletion in the school structure is final across devices: two devices of one school send
// their whole table after each write and take the server's rows back through the server import,
// in every order, and a section, option or class deleted on either stays deleted on both and on
// the server.
#include "appareils_de_test.h"
#include "ecole/ecran_reference.h"
#include "outils_ecole.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include <QRandomGenerator>
#include <algorithm>
#include <random>

namespace zolt::test {
namespace {

struct MembreStructure {
    const char* table;
    const char* script;
    const char* parent;   // the column naming the row's parent, empty for none
};
const MembreStructure membresStructure[] = {
    {"sections", "/zolt/mob/sync_sections.php", ""},
    {"optionsEcole", "/zolt/mob/sync_options_ecole.php", "section"},
    {"classes", "/zolt/mob/sync_classes.php", "optiona"},
};

class SuppressionsStructure : public ZoltTest {
protected:
    const QString idm = QStringLiteral("M77"), idsuc = QStringLiteral("S1");
    std::unique_ptr<AppareilsDeTest> appareils;
    std::unique_ptr<Fenetre> f;

    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(50);
        Terms::setSecteur(QStringLiteral("ECOLE"));
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    void TearDown() override
    {
        f.reset();
        Terms::setSecteur(QString());
        ZoltTest::TearDown();
    }
    void sur(const QString& appareil)
    {
        f.reset();
        if (appareils->courant() == appareil) return;
        const bool nouveau = appareils->passerA(appareil);
        ouvrirBase();
        if (nouveau) {
            auto& p = prefs();
            p.setString("idm", idm);
            p.setString("idsuc", idsuc);
            p.setString("secteur", "ECOLE");
            p.setString("role", "Admin");
            p.setString("internet_only", "non");
        }
    }
    EcranReference* ouvrir(const MembreStructure& m)
    {
        f = std::make_unique<Fenetre>(1366, 800);
        EcranReference* e = nullptr;
        const QString t = m.table;
        if (t == "sections") e = new SectionsScreen;
        else if (t == "optionsEcole") e = new OptionsScreen;
        else e = new ClassesScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->comptesEnAttente(); }));
        return e;
    }
    static void calme(EcranReference* e)
    {
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->comptesEnAttente() && e->envoisEnCours() == 0; }));
    }
    // The screen's own upload of its whole table.
    void envoyer(const QString& appareil, const MembreStructure& m)
    {
        sur(appareil);
        auto* e = ouvrir(m);
        attendre(e->envoyerStructure());
        calme(e);
    }
    // The server import of the school's data.
    void importer(const QString& appareil)
    {
        sur(appareil);
        DashboardImportService import;
        attendre(import.importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, QStringLiteral("ECOLE")));
    }
    // A pass of the background synchronisation, which sends the rows waiting and marks them sent.
    void passe(const QString& appareil)
    {
        sur(appareil);
        attendre(AutoSyncService::instance().syncNow(true, true));
    }
    void ajouter(const QString& appareil, const MembreStructure& m, const QString& iu)
    {
        sur(appareil);
        bdd().insert(m.table, {{"iu", iu}, {"nom", "Nom " + iu}, {"code", iu}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}});
    }
    // The screen's deletion (which sends the table at once).
    void supprimer(const QString& appareil, const MembreStructure& m, const QString& iu)
    {
        sur(appareil);
        auto* e = ouvrir(m);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT id FROM %1 WHERE iu = ?").arg(m.table), {iu});
        ASSERT_EQ(l.size(), 1) << iu.toStdString();
        ASSERT_TRUE(attendre(e->supprimer(l.first().value("id").toLongLong())));
        calme(e);
    }
    // The screen's edit of the row of that key, under a new name (which sends the table at once).
    void modifier(const QString& appareil, const MembreStructure& m, const QString& iu, const QString& nom)
    {
        sur(appareil);
        auto* e = ouvrir(m);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ?").arg(m.table), {iu});
        ASSERT_EQ(l.size(), 1) << iu.toStdString();
        attendre(e->modifier(l.first().value("id").toLongLong(), nom, QString(m.parent).isEmpty() ? QString() : l.first().value(m.parent).toString()));
        calme(e);
    }
    // The screen's add (which sends the table at once); gives the new row's key.
    QString ajouterParLEcran(const QString& appareil, const MembreStructure& m, const QString& nom)
    {
        sur(appareil);
        auto* e = ouvrir(m);
        attendre(e->ajouter(nom, nom, QString(m.parent).isEmpty() ? QString() : QStringLiteral("P")));
        calme(e);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT iu FROM %1 WHERE nom = ?").arg(m.table), {nom});
        EXPECT_EQ(l.size(), 1) << nom.toStdString();
        return l.isEmpty() ? QString() : l.first().value("iu").toString();
    }
    // Key → "status|name" on the device ("absent", "double") and on the server.
    QMap<QString, QString> etats(const QString& appareil, const MembreStructure& m, const QStringList& cles)
    {
        sur(appareil);
        QMap<QString, QString> r;
        for (const QString& c : cles) {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT status, nom FROM %1 WHERE iu = ?").arg(m.table), {c});
            r.insert(c, l.isEmpty() ? QStringLiteral("absent")
                        : l.size() > 1 ? QStringLiteral("double")
                                       : l.first().value("status").toString() + '|' + l.first().value("nom").toString());
        }
        return r;
    }
    QMap<QString, QString> etatsServeur(const MembreStructure& m, const QStringList& cles)
    {
        QMap<QString, QString> r;
        for (const QString& c : cles) r.insert(c, QStringLiteral("absent"));
        for (const auto& o : demo::lignesStockees(serveur(), m.table, idm))
            if (r.contains(o.value("iu").toString()))
                r.insert(o.value("iu").toString(), o.value("status").toVariant().toString() + '|' + o.value("nom").toString());
        return r;
    }
    QMap<QString, QString> statuts(const QString& appareil, const MembreStructure& m, const QStringList& cles)
    {
        sur(appareil);
        return statutsParCle(m.table, cles);
    }
    QMap<QString, QString> statutsServeur(const MembreStructure& m, const QStringList& cles)
    {
        QMap<QString, QString> r;
        for (const QString& c : cles) r.insert(c, QStringLiteral("absent"));
        for (const auto& o : demo::lignesStockees(serveur(), m.table, idm))
            if (r.contains(o.value("iu").toString())) r.insert(o.value("iu").toString(), o.value("status").toVariant().toString());
        return r;
    }
};
}

TEST_F(SuppressionsStructure, UneSuppressionEnvoyeeResisteALEnvoiDeLAutreAppareil)
{
    for (const MembreStructure& m : membresStructure) {
        SCOPED_TRACE(m.table);
        const QString x = QStringLiteral("X") + m.table;
        ajouter("A", m, x);
        envoyer("A", m);
        importer("B");
        ASSERT_EQ(statuts("B", m, {x}).value(x), "0");
        supprimer("A", m, x);
        EXPECT_EQ(statutsServeur(m, {x}).value(x), "1");
        envoyer("B", m);   // B's copy, older than the deletion
        EXPECT_EQ(statutsServeur(m, {x}).value(x), "1");
        importer("A");
        EXPECT_EQ(statuts("A", m, {x}).value(x), "1");
        importer("B");
        EXPECT_EQ(statuts("B", m, {x}).value(x), "1");
    }
}

TEST_F(SuppressionsStructure, UneSuppressionHorsLigneSurvitALImportEtPartAuProchainEnvoi)
{
    for (const MembreStructure& m : membresStructure) {
        SCOPED_TRACE(m.table);
        const QString y = QStringLiteral("Y") + m.table;
        ajouter("A", m, y);
        envoyer("A", m);
        importer("B");
        serveur().forcer(m.script, demo::Reponse::brut("indisponible", "text/plain", 503));
        supprimer("A", m, y);
        serveur().nePlusForcer(m.script);
        EXPECT_EQ(statutsServeur(m, {y}).value(y), "0");
        importer("A");
        EXPECT_EQ(statuts("A", m, {y}).value(y), "1");
        envoyer("A", m);
        EXPECT_EQ(statutsServeur(m, {y}).value(y), "1");
        importer("B");
        EXPECT_EQ(statuts("B", m, {y}).value(y), "1");
    }
}

// Each device deletes one shared row (its upload failing) and adds one of its own, then both
// send and import in every order of the four steps, twice.
TEST_F(SuppressionsStructure, DeuxAppareilsConvergentQuelQueSoitLOrdre)
{
    struct Etape {
        const char* appareil;
        bool envoie;
    };
    const Etape etapes[] = {{"A", true}, {"A", false}, {"B", true}, {"B", false}};
    std::vector<int> ordre{0, 1, 2, 3};
    int n = 0;
    do {
        const MembreStructure& m = membresStructure[n % 3];
        SCOPED_TRACE(QStringLiteral("%1, ordre %2%3%4%5").arg(m.table).arg(ordre[0]).arg(ordre[1]).arg(ordre[2]).arg(ordre[3]).toStdString());
        const QString p = QStringLiteral("P%1").arg(++n);
        const QString x = p + "X", y = p + "Y", a = p + "A", b = p + "B";
        ajouter("A", m, x);
        ajouter("A", m, y);
        envoyer("A", m);
        passe("A");   // the two rows are sent: another device's deletion may now change them
        importer("B");
        serveur().forcer(m.script, demo::Reponse::brut("indisponible", "text/plain", 503));
        supprimer("A", m, x);
        supprimer("B", m, y);
        serveur().nePlusForcer(m.script);
        ajouter("A", m, a);
        ajouter("B", m, b);
        for (int tour = 0; tour < 2; ++tour)
            for (int i : ordre) {
                if (etapes[i].envoie) envoyer(etapes[i].appareil, m);
                else importer(etapes[i].appareil);
            }
        const QStringList cles{x, y, a, b};
        const QMap<QString, QString> attendu{{x, "1"}, {y, "1"}, {a, "0"}, {b, "0"}};
        EXPECT_EQ(statuts("A", m, cles), attendu);
        EXPECT_EQ(statuts("B", m, cles), attendu);
        EXPECT_EQ(statutsServeur(m, cles), attendu);
    } while (std::next_permutation(ordre.begin(), ordre.end()));
}

// A edits X, and its upload sends it; B deletes another row on its screen, which sends what
// changed on B: X keeps A's edit on the server, and on both devices after their downloads.
TEST_F(SuppressionsStructure, UneModificationEnvoyeeNEstPasDefaiteParLEnvoiDeLAutreAppareil)
{
    for (const MembreStructure& m : membresStructure) {
        SCOPED_TRACE(m.table);
        const QString x = QStringLiteral("X") + m.table, z = QStringLiteral("Z") + m.table;
        ajouter("A", m, x);
        ajouter("A", m, z);
        envoyer("A", m);
        importer("B");
        modifier("A", m, x, "Modifiée par A");
        EXPECT_EQ(etatsServeur(m, {x}).value(x), "0|Modifiée par A");
        serveur().oublierRequetes();
        supprimer("B", m, z);
        const auto envois = serveur().requetesVers(m.script);
        ASSERT_EQ(envois.size(), 1);
        EXPECT_FALSE(envois.first().corps.contains(x.toUtf8()));   // B's older copy stays home
        EXPECT_EQ(etatsServeur(m, {x, z}), (QMap<QString, QString>{{x, "0|Modifiée par A"}, {z, "1|Nom " + z}}));
        importer("A");
        importer("B");
        EXPECT_EQ(etats("A", m, {x, z}), etatsServeur(m, {x, z}));
        EXPECT_EQ(etats("B", m, {x, z}), etatsServeur(m, {x, z}));
    }
}

// Seeded rounds over three devices: additions, edits and deletions on the screens, some of their
// uploads refused, passes of the background synchronisation cut after the server stored the
// rows, downloads in between; after two quiet turns every key has the same status and name on
// every device and on the server.
TEST_F(SuppressionsStructure, ToursAleatoiresATroisAppareilsAvecCoupures)
{
    const QStringList appareilsDuCas{"A", "B", "C"};
    for (quint32 graine = 1; graine <= 4; ++graine) {
        QRandomGenerator alea(graine);
        const MembreStructure& m = membresStructure[graine % 3];
        SCOPED_TRACE(QStringLiteral("graine %1, %2").arg(graine).arg(m.table).toStdString());
        QStringList cles;
        for (int i = 0; i < 3; ++i) cles << ajouterParLEcran("A", m, QStringLiteral("G%1K%2").arg(graine).arg(i));
        for (const QString& a : appareilsDuCas) importer(a);
        for (int tour = 0; tour < 3; ++tour) {
            for (const QString& a : appareilsDuCas) {
                const bool refus = alea.bounded(3) == 0;
                if (refus) serveur().forcer(m.script, demo::Reponse::brut("indisponible", "text/plain", 503));
                const int quoi = alea.bounded(3);
                const QString k = cles.at(alea.bounded(cles.size()));
                if (quoi == 0) cles << ajouterParLEcran(a, m, QStringLiteral("G%1T%2%3").arg(graine).arg(tour).arg(a));
                else if (statuts(a, m, {k}).value(k) != "0") {
                } else if (quoi == 1) modifier(a, m, k, QStringLiteral("%1 au tour %2").arg(a).arg(tour));
                else supprimer(a, m, k);
                serveur().nePlusForcer(m.script);
            }
            for (const QString& a : appareilsDuCas) {
                if (alea.bounded(3) == 0) {
                    demo::Panne p;
                    p.type = demo::Panne::Type::CouperApres;
                    demo::ajouterPanne(serveur(), "api_auto_sync.php", "", p);
                }
                if (alea.bounded(2) == 0) passe(a);
                demo::viderPannes(serveur());
                if (alea.bounded(2) == 0) importer(a);
            }
        }
        for (int calme = 0; calme < 2; ++calme)
            for (const QString& a : appareilsDuCas) {
                sur(a);
                auto* e = ouvrir(m);
                attendre(e->envoyerStructure());
                passe(a);
                importer(a);
            }
        for (const QString& a : appareilsDuCas) importer(a);
        const QMap<QString, QString> serveurEtats = etatsServeur(m, cles);
        for (const QString& v : serveurEtats) EXPECT_NE(v, "absent");
        for (const QString& a : appareilsDuCas) EXPECT_EQ(etats(a, m, cles), serveurEtats) << a.toStdString();
    }
}
}
