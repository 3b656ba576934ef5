// A deletion sent by the treatment screen's whole-table uploads is final on the server: another
// device of the branch sending its older live copy of the table, before or after, never makes
// the row live again, and a deletion whose upload failed goes with the next upload.
#include "appareils_de_test.h"
#include "fixture.h"
#include "hopital/hopital_commun.h"
#include "scripts_hopital.h"
#include "services/database_service.h"
#include "services/envoi_table.h"
#include <algorithm>

using namespace zolt;
using namespace zolt::test;

namespace {

const EnvoiTable* const envoisSuppr[] = {&hopital::envois::soins, &hopital::envois::patients, &hopital::envois::factures,
                                         &hopital::envois::litiges, &hopital::envois::admissions};

class SuppressionsEnvoisHopital : public ZoltTest {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(20);
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    void sur(const QString& appareil)
    {
        if (appareils->courant() == appareil) return;
        const bool nouveau = appareils->passerA(appareil);
        ouvrirBase();
        if (nouveau) {
            prefs().setString("idm", "M1");
            prefs().setString("idsuc", "S1");
        }
    }
    // The row, as both devices hold it once the background pulls have run.
    void partager(const EnvoiTable& e, const QString& iu)
    {
        for (const char* a : {"A", "B"}) {
            sur(a);
            bdd().insert(e.table, {{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        }
    }
    // Deleted as the hospital screens delete: status "1" through the gateway.
    void supprimer(const QString& appareil, const EnvoiTable& e, const QString& iu)
    {
        sur(appareil);
        ASSERT_EQ(bdd().update(e.table, {{"status", "1"}}, "iu = ?", {iu}), 1);
    }
    bool envoyer(const QString& appareil, const EnvoiTable& e)
    {
        sur(appareil);
        return attendre(envoyerTableEntiere(e)).ok;
    }
    QMap<QString, QString> statutsServeur(const EnvoiTable& e, const QStringList& cles)
    {
        QMap<QString, QString> r;
        for (const QString& c : cles) r.insert(c, QStringLiteral("absent"));
        for (const auto& o : demo::hopital::lignesHopital(serveur(), e.table, "M1", "S1"))
            if (r.contains(o.value("iu").toString())) r.insert(o.value("iu").toString(), o.value("status").toVariant().toString());
        return r;
    }
};
}

TEST_F(SuppressionsEnvoisHopital, UneSuppressionEnvoyeeResisteALEnvoiDeLAutreAppareil)
{
    for (const EnvoiTable* e : envoisSuppr) {
        SCOPED_TRACE(e->table);
        const QString x = QStringLiteral("X-") + e->table;
        partager(*e, x);
        ASSERT_TRUE(envoyer("B", *e));
        supprimer("A", *e, x);
        ASSERT_TRUE(envoyer("A", *e));
        EXPECT_EQ(statutsServeur(*e, {x}).value(x), "1");
        ASSERT_TRUE(envoyer("B", *e));   // B's copy, older than the deletion
        EXPECT_EQ(statutsServeur(*e, {x}).value(x), "1");
    }
}

TEST_F(SuppressionsEnvoisHopital, UneSuppressionDontLEnvoiEchouePartAvecLEnvoiSuivant)
{
    for (const EnvoiTable* e : envoisSuppr) {
        SCOPED_TRACE(e->table);
        const QString y = QStringLiteral("Y-") + e->table;
        partager(*e, y);
        supprimer("A", *e, y);
        serveur().forcer(e->script, demo::Reponse::brut("indisponible", "text/plain", 503));
        EXPECT_FALSE(envoyer("A", *e));
        serveur().nePlusForcer(e->script);
        ASSERT_TRUE(envoyer("B", *e));
        EXPECT_EQ(statutsServeur(*e, {y}).value(y), "0");
        sur("A");
        EXPECT_EQ(bdd().rawQuery(QStringLiteral("SELECT status FROM %1 WHERE iu = ?").arg(e->table), {y}).first().value("status").toString(), "1");
        ASSERT_TRUE(envoyer("A", *e));
        EXPECT_EQ(statutsServeur(*e, {y}).value(y), "1");
        ASSERT_TRUE(envoyer("B", *e));
        EXPECT_EQ(statutsServeur(*e, {y}).value(y), "1");
    }
}

// Each device deletes one shared row; their uploads, and a second round of them, in either
// order: the server ends with both deletions and both devices' live rows.
TEST_F(SuppressionsEnvoisHopital, LesDeuxOrdresDEnvoiDonnentLeMemeServeur)
{
    int n = 0;
    for (const EnvoiTable* e : envoisSuppr)
        for (const bool aDabord : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 d'abord").arg(e->table, aDabord ? "A" : "B").toStdString());
            const QString p = QStringLiteral("%1-").arg(++n);
            const QString x = p + "X", y = p + "Y", z = p + "Z";
            partager(*e, x);
            partager(*e, y);
            partager(*e, z);
            supprimer("A", *e, x);
            supprimer("B", *e, y);
            for (int tour = 0; tour < 2; ++tour) {
                ASSERT_TRUE(envoyer(aDabord ? "A" : "B", *e));
                ASSERT_TRUE(envoyer(aDabord ? "B" : "A", *e));
            }
            const QMap<QString, QString> attendu{{x, "1"}, {y, "1"}, {z, "0"}};
            EXPECT_EQ(statutsServeur(*e, {x, y, z}), attendu);
        }
}
