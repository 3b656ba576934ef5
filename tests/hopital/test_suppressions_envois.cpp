// The treatment screen's whole-table uploads send only what changed here and the server does not
// have yet, into the same rows as the background synchronisation: another device's older copy
// never reaches the server, a deletion whose upload failed goes with the next upload, and after
// any order of the two roads' passes of two devices the server holds one copy of each row, the
// same as every device once they have downloaded.
#include "appareils_de_test.h"
#include "fixture.h"
#include "hopital/hopital_commun.h"
#include "scripts_hopital.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "services/envoi_table.h"
#include "services/sync_registry.h"
#include <QRandomGenerator>
#include <algorithm>
#include <random>

using namespace zolt;
using namespace zolt::test;

namespace {

const EnvoiTable* const envoisSuppr[] = {&hopital::envois::soins, &hopital::envois::patients, &hopital::envois::factures,
                                         &hopital::envois::litiges, &hopital::envois::admissions};

// The column each case edits, per table.
QString colonneEditee(const EnvoiTable& e)
{
    static const QMap<QString, QString> c{{"soins", "description"}, {"patients", "nom"}, {"facturepatient", "designation"},
                                          {"litigeHopital", "patient"}, {"admissionHopital", "description"}};
    return c.value(e.table);
}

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
    static QString drapeau(const EnvoiTable& e) { return SyncRegistry::etatColDe(e.table).value_or(QString()); }
    // The row, as the server and the devices hold it once the background pulls have run: the
    // server's copy, marked sent on each device.
    void partager(const EnvoiTable& e, const QString& iu, const QStringList& appareilsPartages = {"A", "B"})
    {
        const QVariantMap l{{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {colonneEditee(e), "initial"}};
        for (const QString& a : appareilsPartages) {
            sur(a);
            QVariantMap ici = l;
            ici.insert(drapeau(e), "ok");
            bdd().insert(e.table, ici);
        }
        demo::stockerLignes(serveur(), e.table, "M1", {QJsonObject::fromVariantMap(l)});
    }
    // Deleted as the hospital screens delete: status "1" through the gateway.
    void supprimer(const QString& appareil, const EnvoiTable& e, const QString& iu)
    {
        sur(appareil);
        ASSERT_EQ(bdd().update(e.table, {{"status", "1"}}, "iu = ?", {iu}), 1);
    }
    // The screens' upload; true when it went or had nothing to send.
    bool envoyer(const QString& appareil, const EnvoiTable& e)
    {
        sur(appareil);
        const ResultatEnvoi r = attendre(hopital::envoyerChangements(e));
        return r.ok || r.erreur == QStringLiteral("Aucune donnée à synchroniser !");
    }
    // A pass of the background synchronisation's uploads.
    void passe(const QString& appareil)
    {
        sur(appareil);
        prefs().setString("secteur", "HOPITAL");
        attendre(AutoSyncService::instance().syncNow(true, true));
    }
    // The server import of the hospital's data.
    void importer(const QString& appareil)
    {
        sur(appareil);
        DashboardImportService import;
        attendre(import.importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, QStringLiteral("HOPITAL")));
    }
    // Key → "status|edited column" on the device, "absent" when missing, "double" when held twice.
    QMap<QString, QString> etats(const QString& appareil, const EnvoiTable& e, const QString& colonne, const QStringList& cles)
    {
        sur(appareil);
        QMap<QString, QString> r;
        for (const QString& c : cles) {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT status, %1 AS v FROM %2 WHERE iu = ?").arg(colonne, e.table), {c});
            r.insert(c, l.isEmpty() ? QStringLiteral("absent")
                        : l.size() > 1 ? QStringLiteral("double")
                                       : l.first().value("status").toString() + '|' + l.first().value("v").toString());
        }
        return r;
    }
    // The same on the server, through the direct uploads' view and the background store's.
    QMap<QString, QString> etatsServeur(const EnvoiTable& e, const QString& colonne, const QStringList& cles, bool direct)
    {
        QMap<QString, QString> r;
        for (const QString& c : cles) r.insert(c, QStringLiteral("absent"));
        const QList<QJsonObject> l = direct ? demo::hopital::lignesHopital(serveur(), e.table, "M1", "S1") : demo::lignesStockees(serveur(), e.table, "M1");
        for (const auto& o : l) {
            const QString c = o.value("iu").toString();
            if (!r.contains(c)) continue;
            r.insert(c, r.value(c) != QLatin1String("absent") ? QStringLiteral("double")
                                                              : o.value("status").toVariant().toString() + '|' + o.value(colonne).toVariant().toString());
        }
        return r;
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

namespace {
class ConvergenceEnvoisHopital : public SuppressionsEnvoisHopital {
protected:
    QStringList appareilsDuCas{"A", "B"};
    // Every device and both views of the server hold the same status and value for each key,
    // and the server one copy of each.
    void verifierConvergence(const EnvoiTable& e, const QStringList& cles)
    {
        const QString c = colonneEditee(e);
        const auto direct = etatsServeur(e, c, cles, true);
        EXPECT_EQ(direct, etatsServeur(e, c, cles, false));
        for (const QString& v : direct) EXPECT_NE(v, "double");
        for (const QString& a : appareilsDuCas) EXPECT_EQ(etats(a, e, c, cles), direct) << a.toStdString();
    }
    // Quiet passes: each device downloads, uploads through the screens' road and through the
    // background synchronisation, twice over.
    void passesCalmes(const EnvoiTable& e)
    {
        for (int tour = 0; tour < 2; ++tour)
            for (const QString& a : appareilsDuCas) {
                importer(a);
                EXPECT_TRUE(envoyer(a, e)) << a.toStdString();
                passe(a);
            }
    }
};
}

// A deletes X while B edits it, both offline; then each device's two uploads (the screens' and
// the background synchronisation's) in every order of the four, and the quiet passes: the
// server keeps one copy of X, which both devices hold.
TEST_F(ConvergenceEnvoisHopital, UneSuppressionEtUneModificationHorsLigneDansTousLesOrdres)
{
    struct Etape {
        const char* appareil;
        bool direct;
    };
    const Etape etapes[] = {{"A", true}, {"A", false}, {"B", true}, {"B", false}};
    std::vector<int> ordre{0, 1, 2, 3};
    int n = 0;
    do {
        const EnvoiTable& e = *envoisSuppr[n % 5];
        const QString c = colonneEditee(e);
        SCOPED_TRACE(QStringLiteral("%1, ordre %2%3%4%5").arg(e.table).arg(ordre[0]).arg(ordre[1]).arg(ordre[2]).arg(ordre[3]).toStdString());
        const QString x = QStringLiteral("%1-X").arg(++n), w = QStringLiteral("%1-W").arg(n);
        partager(e, x);
        partager(e, w);
        supprimer("A", e, x);
        sur("B");
        ASSERT_EQ(bdd().update(e.table, {{c, "par B"}}, "iu = ?", {x}), 1);
        ASSERT_EQ(bdd().update(e.table, {{c, "W par B"}}, "iu = ?", {w}), 1);
        for (int i : ordre) {
            if (etapes[i].direct) EXPECT_TRUE(envoyer(etapes[i].appareil, e));
            else passe(etapes[i].appareil);
        }
        passesCalmes(e);
        verifierConvergence(e, {x, w});
        // B's edit of the row A did not touch is everywhere: A's older copy never went.
        EXPECT_EQ(etats("A", e, c, {w}).value(w), "0|W par B");
    } while (std::next_permutation(ordre.begin(), ordre.end()));
}

// Seeded rounds over three devices: offline edits, additions and deletions, then the two roads'
// passes in a random order, some of them cut (the request refused, or the server storing the
// rows and the device stopping before it marks them sent); after the quiet passes every device
// and the server hold the same values and statuses for every key.
TEST_F(ConvergenceEnvoisHopital, ToursAleatoiresATroisAppareilsAvecCoupures)
{
    appareilsDuCas = {"A", "B", "C"};
    for (quint32 graine = 1; graine <= 5; ++graine) {
        QRandomGenerator alea(graine);
        const EnvoiTable& e = *envoisSuppr[graine % 5];
        const QString c = colonneEditee(e);
        SCOPED_TRACE(QStringLiteral("graine %1, %2").arg(graine).arg(e.table).toStdString());
        QStringList cles;
        for (int i = 0; i < 4; ++i) {
            cles << QStringLiteral("G%1-K%2").arg(graine).arg(i);
            partager(e, cles.last(), appareilsDuCas);
        }
        for (int tour = 0; tour < 4; ++tour) {
            for (const QString& a : appareilsDuCas) {
                sur(a);
                const int quoi = alea.bounded(3);
                if (quoi == 2) {
                    cles << QStringLiteral("G%1-%2-%3").arg(graine).arg(tour).arg(a);
                    bdd().insert(e.table, {{"iu", cles.last()}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {c, "ajout " + a}});
                    continue;
                }
                const QString k = cles.at(alea.bounded(4));
                if (quoi == 0) bdd().update(e.table, {{c, QStringLiteral("%1 au tour %2").arg(a).arg(tour)}}, "iu = ?", {k});
                else bdd().update(e.table, {{"status", "1"}}, "iu = ?", {k});
            }
            QList<QPair<QString, bool>> passes;
            for (const QString& a : appareilsDuCas) passes << qMakePair(a, true) << qMakePair(a, false);
            std::shuffle(passes.begin(), passes.end(), std::mt19937(alea.generate()));
            for (const auto& [a, direct] : passes) {
                const int coupure = alea.bounded(4);
                if (direct) {
                    if (coupure == 0) serveur().forcer(e.script, demo::Reponse::brut("indisponible", "text/plain", 503));
                    sur(a);
                    // Stopped after the server stored the rows, before they were marked sent.
                    const Lignes attente = bdd().rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 = 'no'").arg(e.table, drapeau(e)));
                    envoyer(a, e);
                    serveur().nePlusForcer(e.script);
                    if (coupure == 1)
                        for (const auto& l : attente) bdd().db().execute(QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE id = ?").arg(e.table, drapeau(e)), {l.value("id")});
                } else {
                    if (coupure == 0) {
                        demo::Panne p;
                        p.type = demo::Panne::Type::CouperApres;
                        demo::ajouterPanne(serveur(), "api_auto_sync.php", "", p);
                    }
                    passe(a);
                    demo::viderPannes(serveur());
                }
                if (alea.bounded(3) == 0) importer(a);
            }
        }
        passesCalmes(e);
        verifierConvergence(e, cles);
    }
}
