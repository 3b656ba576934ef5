// The checkout killed while the server records its sale: the next run on the same profile
// finishes it, and the server holds one sale, one discount line, one journal row, the customer's
// amounts and points once.
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include "demarrage/reinitialisation.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "scripts_appercu_ventes.h"
#include "scripts_factures.h"
#include "serveur_demo.h"
#include "services/preferences_service.h"
#include "ventes/appercu_ventes.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <csignal>
#include <cstdio>

using namespace zolt;
using namespace zolt::test;

namespace {
// Adds nothing to the base: its name is what matters, since lancer() selects the child's test by
// it. Rename one without the other and the child finds no test to run.
class EnfantEncaissement : public ZoltTest {};
// The parent's half. The demo server lives in this process, so the rows it stored outlast a killed
// child and can be read at the end.
class ArretEncaissement : public ZoltTest {
protected:
    // Starts this same test binary again as a child. Each call passes the same profile folder,
    // which is how the second child finds what the first one left on disk. The start is
    // asynchronous, and the caller owns the process.
    std::unique_ptr<QProcess> lancer()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZOLT_TEST_ENFANT_ENCAISSEMENT", dossier() + "/profil");
        env.insert("ZOLT_TEST_SERVEUR_PARENT", serveur().url());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        // Merged so that readAll() also brings back what the child wrote on its error output, for
        // the failure messages.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=EnfantEncaissement.DISABLED_ValideLaVente"});
        return p;
    }
    // SIGKILL gives the child no chance to run destructors or flush anything. The wait that
    // follows lets QProcess notice the end before another child opens the profile.
    void tuer(QProcess& p)
    {
        // Only the child itself, and only while it runs (a pid of 0 would name the whole group).
        const qint64 pid = p.processId();
        if (p.state() == QProcess::NotRunning || pid <= 0) return;
        ::kill(pid_t(pid), SIGKILL);
        attendreQue([&] { return p.state() == QProcess::NotRunning; }, 10000);
    }
    // Counts requests received, answered or not, so it can see one whose answer is still being
    // held.
    int recues(const QString& action)
    {
        int n = 0;
        for (const auto& r : serveur().requetesVers("/zolt/mob/api_appercu_ventes.php")) n += r.champ("action") == action;
        return n;
    }
};
}

TEST_F(EnfantEncaissement, DISABLED_ValideLaVente)
{
    const QString profil = qEnvironmentVariable("ZOLT_TEST_ENFANT_ENCAISSEMENT");
    // Without the variable that lancer() sets, there is no parent to work for, and the test stops
    // here.
    if (profil.isEmpty()) GTEST_SKIP() << "lancé par ArretEncaissement";
    // Services are reset and the environment replaced before prefs() is used below, so the
    // preferences go to the profile shared by both children.
    reinitialiserServices();
    qputenv("XDG_DATA_HOME", (profil + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (profil + "/config").toUtf8());
    qputenv("ZOLT_SERVEUR", qgetenv("ZOLT_TEST_SERVEUR_PARENT"));
    for (auto [k, v] : QList<QPair<QString, QString>>{{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"email", "awa@b.cd"},
                                                        {"devise", "USD"}, {"taux", "2500"}, {"secteur", "PHARMACIE"}, {"internet_only", "oui"},
                                                        {"fidelite_client", "oui"}, {"ne_pas_considerer_point_par_produit", "oui"},
                                                        {"montant_points", "10"}, {"points_fidelite", "1"}})
        prefs().setString(k, v);
    auto nav = navigateurAffiche();
    auto* e = qobject_cast<AppercuVentes*>(creerEcranDisponible("AppercuVentes"));
    nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->chargementTermine(); }, 20000));
    e->saisie().montant = "50";
    e->saisie().remise = "10";
    std::printf("ENFANT_PRET %d\n", int(e->ventes().size()));
    // Output to a pipe is buffered in blocks: unflushed, this line would be lost with a killed
    // process.
    std::fflush(stdout);
    // An empty cart is no failure: there is nothing to record and the child ends normally.
    if (!e->ventes().isEmpty()) ASSERT_TRUE(attendre(e->_handleSave("Client K", "099")));
}

TEST_F(ArretEncaissement, AKillAfterTheServerAppliedPartOfTheSaleLeavesOneSale)
{
    QJsonArray panier;
    // 2 × 30 + 1 × 40 makes a total of 100.
    for (const auto& [iu, qte, pv] : QList<std::tuple<QString, double, double>>{{"k1", 2, 30}, {"k2", 1, 40}})
        panier.append(QJsonObject{{"produit", iu}, {"qte", qte}, {"pv", pv}, {"tot_pv", qte * pv}, {"remise", 0}, {"tva", 0}, {"devise", "USD"},
                                  {"status", "3"}, {"facture", "U7"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", iu}});
    demo::lignes_recues::stocker(serveur(), "ventes", "M1", panier);
    // The journal row is stored, then its answer held: the child dies before it hears of it.
    bool retenir = true;
    // Captured by reference, `retenir` is read at each request, so clearing it later frees the
    // second child from the delay.
    serveur().routeAction("/zolt/mob/api_appercu_ventes.php", "insert_journalier", [&](const demo::Requete& r, demo::ServeurDemo& s) {
        demo::Reponse rep = demo::repondreAppercuVentes(r, s);
        if (retenir) rep.delaiMs = 30000;
        return rep;
    });
    auto premier = lancer();
    ASSERT_TRUE(attendreQue([&] { return recues("insert_journalier") > 0; }, 40000)) << premier->readAll().toStdString();
    // Well inside the 30 seconds the answer is held, so the child is still waiting when it is
    // killed.
    patienter(100);
    tuer(*premier);
    retenir = false;
    auto second = lancer();
    ASSERT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 60000));
    const QByteArray sortie = second->readAll();
    ASSERT_EQ(second->exitCode(), 0) << sortie.toStdString();
    // Two lines still open show that the first child died before the cart was closed, and that the
    // second really validated again. With 0 it would have skipped _handleSave.
    ASSERT_TRUE(sortie.contains("ENFANT_PRET 2")) << sortie.toStdString();

    QSet<QString> factures;
    int remises = 0;
    for (const auto& v : demo::lignes_recues::lire(serveur(), "ventes", "M1")) {
        if (v.value("produit") == "Remise") {
            ++remises;
            continue;
        }
        EXPECT_EQ(v.value("status").toString(), "5");
        factures.insert(v.value("facture").toString());
    }
    // Both product lines must bear the same invoice number.
    EXPECT_EQ(factures.size(), 1);
    EXPECT_EQ(remises, 1);
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "journaliers", "M1").size(), 1);
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "gestion_fidelite", "M1").size(), 1);
    const auto clients = demo::lignes_recues::lire(serveur(), "clients", "M1");
    ASSERT_EQ(clients.size(), 1);
    // 100 less the discount of 10. Had the replay added the sale again, this would read 180, and
    // the paid amount 100.
    EXPECT_DOUBLE_EQ(clients.first().value("montant").toDouble(), 90);
    EXPECT_DOUBLE_EQ(clients.first().value("montant_paye").toDouble(), 50);
}
