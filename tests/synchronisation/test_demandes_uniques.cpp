// A client device's request that creates rows reaches the serving device once or many times: Qt's
// network access sends it again by itself when the connection drops after the serving device
// wrote its answer, and the user sends again after an answer that never came. Under its key it
// makes its rows once and every copy is told the first answer, on every creating route.
#include "import_par_lots.h"
#include "outils_impression.h"
#include "outils_sync.h"
#include "plateforme/secrets.h"
#include "relais_perdant.h"
#include "services/ecriture_en_fond.h"
#include "services/schema/version_v80.h"
#include "synchronisation/client_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <memory>

using namespace zolt;
using namespace zolt::test;

namespace {

// A route of the serving device that creates rows, a request to it and how its rows are counted.
struct RouteCreatrice {
    const char* nom;
    const char* chemin;
    QByteArray corps;
    const char* compte;
    // The rows a request without its key adds when Qt sent it twice: an older client's, acted on
    // each time it comes, except where the route is idempotent by its own design.
    int lignesSansCle;
};

const QList<RouteCreatrice>& routesCreatrices()
{
    static const QList<RouteCreatrice> r{
        {"paiement scolaire", "/ventes",
         R"({"produit":"Minerval","id_produit":"MIN","id_categorie":"MIN","pv":50,"tot_pv":50,"qte":1,"status":0,"idm":"M1","id_suc":"S1",)"
         R"("barcode":"APR1","operation":"2025-2026","nature":"PAIEMENT FRAIS","date_operation":"2026-03-05"})",
         "SELECT COUNT(*) FROM ventes WHERE barcode = 'APR1'", 2},
        {"apprenant ajouté", "/insertApprenant", R"({"nom":"Mwamba","postnom":"no","prenom":"Luc","sexe":"M","idm":"M1","id_suc":"S1"})",
         "SELECT COUNT(*) FROM apprenants WHERE nom = 'Mwamba'", 2},
        // Held by (table, device, address): asked again, it is still held once.
        {"table du restaurant", "/tables/prendre", R"({"iu_table":"T1","appareil":"A"})", "SELECT COUNT(*) FROM tables_tenues WHERE iu_table = 'T1'",
         0},
    };
    return r;
}

class DemandesUniques : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        prefs().setString("annee", "2025-2026");
        port = portLibre();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        attendre(ServeurLocal::instance().startServer("127.0.0.1"));
        cle = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
        relais = std::make_unique<RelaisPerdant>(port);
    }
    void TearDown() override
    {
        relais.reset();
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        Horloge::fixer(QDateTime());
        SyncTest::TearDown();
    }
    QString direct() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    ReponseServeurLocal envoyer(const QString& chemin, const QByteArray& corps, const QByteArray& cleDemande, const QString& adresse)
    {
        return attendre(client_serveur_local::appeler(adresse, cle, "POST", chemin, corps, 10000, cleDemande));
    }
    ReponseServeurLocal envoyer(const RouteCreatrice& r, const QByteArray& cleDemande) { return envoyer(r.chemin, r.corps, cleDemande, relais->adresse()); }
    static int lignes(const char* sql)
    {
        // The restaurant's table of holds is made at its first use.
        if (QByteArray(sql).contains("tables_tenues") && !bdd().db().tableExiste("tables_tenues")) return 0;
        return bdd().db().scalaire(QString::fromLatin1(sql)).toInt();
    }
    static int cles() { return bdd().db().tableExiste("demandes_reseau_recues") ? bdd().db().scalaire("SELECT COUNT(*) FROM demandes_reseau_recues").toInt() : 0; }
    quint16 port = 0;
    QString cle;
    std::unique_ptr<RelaisPerdant> relais;
};
}

TEST_F(DemandesUniques, AnAnswerLostAfterTheServingDeviceWroteMakesOneRowUnderItsKey)
{
    for (const RouteCreatrice& r : routesCreatrices()) {
        SCOPED_TRACE(r.nom);
        relais->aPerdre = 1;
        const int transmises = relais->transmises;
        const ReponseServeurLocal rep = envoyer(r, client_serveur_local::nouvelleCleDemande());
        EXPECT_TRUE(rep.ok()) << rep.texteEchec().toStdString();
        // Qt sent it again by itself: the serving device saw it twice and made one row.
        EXPECT_EQ(relais->transmises - transmises, 2);
        EXPECT_EQ(lignes(r.compte), 1);

        // An older client, without the key, is acted on each time its request comes.
        relais->aPerdre = 1;
        EXPECT_TRUE(envoyer(r, {}).ok());
        EXPECT_EQ(lignes(r.compte), 1 + r.lignesSansCle);
    }
}

TEST_F(DemandesUniques, TheUserSendingAgainAfterALostAnswerIsToldItWasSavedAndNothingMoreIsMade)
{
    for (const RouteCreatrice& r : routesCreatrices()) {
        SCOPED_TRACE(r.nom);
        const QByteArray action = client_serveur_local::nouvelleCleDemande();
        // Every answer lost: the device is told the connection failed, however often Qt sent it.
        relais->aPerdre = -1;
        const int perdues = relais->perdues;
        const ReponseServeurLocal perdue = envoyer(r, action);
        EXPECT_EQ(perdue.etat, ReponseServeurLocal::Etat::Connexion);
        EXPECT_GE(relais->perdues - perdues, 2);
        EXPECT_EQ(lignes(r.compte), 1);
        // Sent again by the user: the first answer, and still one row.
        relais->aPerdre = 0;
        const ReponseServeurLocal renvoi = envoyer(r, action);
        ASSERT_TRUE(renvoi.ok()) << renvoi.texteEchec().toStdString();
        EXPECT_EQ(lignes(r.compte), 1);
        EXPECT_EQ(envoyer(r.chemin, r.corps, action, direct()).corps, renvoi.corps);
        EXPECT_EQ(lignes(r.compte), 1);
    }
    // The payment's answer names the one row recorded.
    const QByteArray cleVente = client_serveur_local::nouvelleCleDemande();
    const ReponseServeurLocal a = envoyer(routesCreatrices().at(0).chemin, routesCreatrices().at(0).corps, cleVente, direct());
    const ReponseServeurLocal b = envoyer(routesCreatrices().at(0).chemin, routesCreatrices().at(0).corps, cleVente, direct());
    ASSERT_TRUE(a.ok() && b.ok());
    const QString facture = QJsonDocument::fromJson(a.corps).object().value("facture").toString();
    EXPECT_EQ(QJsonDocument::fromJson(b.corps).object().value("facture").toString(), facture);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE facture = ?", {facture}).toInt(), 1);
}

TEST_F(DemandesUniques, AKeyIsKeptOnlyWithASuccessAndServesOneRequestOnly)
{
    const RouteCreatrice& paiement = routesCreatrices().at(0);
    const RouteCreatrice& apprenant = routesCreatrices().at(1);
    struct Cas {
        const char* quoi;
        QByteArray cle;
        int statut;
    };
    // A key that cannot be one is refused before anything is done.
    for (const Cas& c : QList<Cas>{{"trop courte", "abc", 400}, {"avec une espace", "0123456789abcdef 0123", 400}, {"trop longue", QByteArray(129, 'a'), 400}}) {
        SCOPED_TRACE(c.quoi);
        EXPECT_EQ(envoyer(paiement.chemin, paiement.corps, c.cle, direct()).statut, c.statut);
    }
    EXPECT_EQ(lignes(paiement.compte), 0);

    // A refusal keeps nothing: the same key with a readable payment records it.
    const QByteArray action = client_serveur_local::nouvelleCleDemande();
    EXPECT_EQ(envoyer(paiement.chemin, "[1]", action, direct()).statut, 400);
    EXPECT_EQ(cles(), 0);
    EXPECT_TRUE(envoyer(paiement.chemin, paiement.corps, action, direct()).ok());
    EXPECT_EQ(lignes(paiement.compte), 1);
    EXPECT_EQ(cles(), 1);
    // The key of that payment sent with a learner: refused, nothing added.
    EXPECT_EQ(envoyer(apprenant.chemin, apprenant.corps, action, direct()).statut, 409);
    EXPECT_EQ(lignes(apprenant.compte), 0);

    // A read with a key is answered afresh each time and keeps nothing.
    const auto lire = [&] { return attendre(client_serveur_local::appeler(direct(), cle, "GET", "/ventes/APR1/M1/S1", {}, 10000, action)); };
    EXPECT_EQ(QJsonDocument::fromJson(lire().corps).array().size(), 1);
    EXPECT_TRUE(envoyer(paiement.chemin, paiement.corps, client_serveur_local::nouvelleCleDemande(), direct()).ok());
    EXPECT_EQ(QJsonDocument::fromJson(lire().corps).array().size(), 2);
    EXPECT_EQ(cles(), 2);

    // A key goes after thirty days, found by its index.
    Horloge::fixer(Horloge::maintenant().addDays(31));
    EXPECT_TRUE(envoyer(apprenant.chemin, apprenant.corps, client_serveur_local::nouvelleCleDemande(), direct()).ok());
    EXPECT_EQ(cles(), 1);
}

// The rows and the key land together: a key that cannot be written takes the payment back with it,
// and the same request sent again, once the key can be, records it once.
TEST_F(DemandesUniques, ThePaymentAndItsKeyAreWrittenTogetherOrNotAtAll)
{
    const RouteCreatrice& paiement = routesCreatrices().at(0);
    demandes_recues::creer(bdd().db());
    bdd().db().exec("CREATE TRIGGER refus_cle BEFORE INSERT ON demandes_reseau_recues BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    const QByteArray action = client_serveur_local::nouvelleCleDemande();
    const ReponseServeurLocal refusee = envoyer(paiement.chemin, paiement.corps, action, direct());
    EXPECT_EQ(refusee.statut, 500);
    EXPECT_EQ(refusee.corps, "Erreur serveur");
    EXPECT_EQ(lignes(paiement.compte), 0);
    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT COALESCE(SUM(tot_pv), 0) FROM ventes").toDouble(), 0);
    bdd().db().exec("DROP TRIGGER refus_cle");
    EXPECT_TRUE(envoyer(paiement.chemin, paiement.corps, action, direct()).ok());
    EXPECT_TRUE(envoyer(paiement.chemin, paiement.corps, action, direct()).ok());
    EXPECT_EQ(lignes(paiement.compte), 1);
}

// During an import (a worker's long write, committed in short batches), a new request is recorded
// at once, between two batches, and a repeat of it gets its first answer: one row each.
TEST_F(DemandesUniques, DuringAnImportANewRequestIsDoneAtOnceAndARepeatGetsItsFirstAnswer)
{
    const RouteCreatrice& paiement = routesCreatrices().at(0);
    const QByteArray premiere = client_serveur_local::nouvelleCleDemande();
    const ReponseServeurLocal faite = envoyer(paiement.chemin, paiement.corps, premiere, direct());
    ASSERT_TRUE(faite.ok());
    ImportParLots import;
    ASSERT_TRUE(attendreQue([&] { return import.aCommence(); }));
    const QByteArray seconde = client_serveur_local::nouvelleCleDemande();
    const ReponseServeurLocal nouvelle = envoyer(paiement.chemin, paiement.corps, seconde, direct());
    EXPECT_TRUE(nouvelle.ok());
    const ReponseServeurLocal repetee = envoyer(paiement.chemin, paiement.corps, premiere, direct());
    EXPECT_TRUE(repetee.ok());
    EXPECT_EQ(repetee.corps, faite.corps);
    EXPECT_TRUE(envoyer(paiement.chemin, paiement.corps, seconde, direct()).ok());
    EXPECT_EQ(lignes(paiement.compte), 2);
    EXPECT_TRUE(import.enCours()) << "les demandes ont attendu la fin de l'import";
    import.terminer();
    EXPECT_FALSE(import.erreur());
    EXPECT_EQ(lignes(paiement.compte), 2);
}
