// The outbox of a client device: what the serving device must hear waits in this device's
// database until the serving device has answered it. Against the real local-network server on
// loopback: which answers keep a request and which settle it, and when it leaves again by itself.
#include "outils_sync.h"
#include "outils_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/secrets.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_longue.h"
#include "synchronisation/envois_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QSemaphore>

using namespace zolt;
using namespace zolt::test;

namespace {

class BoiteEnvois : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        port = portLibre();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        attendre(ServeurLocal::instance().startServer("127.0.0.1"));
        cle = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
        adresse = QStringLiteral("http://127.0.0.1:%1").arg(port);
        prefs().setString("server_url", adresse);
        savon = bdd().insert("produits", {{"produit", "Savon"}, {"barcode", "111"}, {"qte", 10}, {"pa", 1}, {"pv", 2}, {"idm", "M1"},
                                          {"id_suc", "S1"}, {"status", 0}, {"nature", "Produit"}});
    }
    void TearDown() override
    {
        EnvoisServeurLocal::instance().reinitialiser();
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        SyncTest::TearDown();
    }
    int reportsInitiaux() { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = '111' AND operation = 'Report initial'").toInt(); }
    quint16 port = 0;
    QString cle, adresse;
    qint64 savon = 0;
};

// A long write of the serving device, held until `feu` is released.
QCoro::Task<> longueRetenue(QSemaphore* feu)
{
    auto e = ecrireEnFond(DatabaseService::instance().chemin(), [feu](Transaction&, const RapportEcriture&) {
        feu->acquire();
        return 0;
    });
    co_await std::move(e);
}

struct CasReponse {
    const char* nom;
    QString chemin;          // %1: the product's row
    bool cleFausse;
    bool serveurArrete;
    bool ecritureLongue;
    bool reste;                        // the request stays queued
    ReponseServeurLocal::Etat etat;    // as the outbox read the answer
};
}

TEST_F(BoiteEnvois, ARequestStaysOnNoAnswerARefusedKeyOrABusyServerAndAnyOtherAnswerSettlesIt)
{
    const CasReponse cas[] = {
        {"fait", "/actualiserStock/%1/9/9/18", false, false, false, false, ReponseServeurLocal::Etat::Ok},
        {"occupé", "/actualiserStock/%1/9/9/18", false, false, true, true, ReponseServeurLocal::Etat::Occupe},
        {"clé refusée", "/actualiserStock/%1/9/9/18", true, false, false, true, ReponseServeurLocal::Etat::Autre},
        {"pas de réponse", "/actualiserStock/%1/9/9/18", false, true, false, true, ReponseServeurLocal::Etat::Connexion},
        {"route inconnue", "/inconnue/%1", false, false, false, false, ReponseServeurLocal::Etat::Autre},
        {"demande illisible", "/actualiserStock/%1/x/9/18", false, false, false, false, ReponseServeurLocal::Etat::Autre},
    };
    auto& boite = EnvoisServeurLocal::instance();
    for (const CasReponse& c : cas) {
        SCOPED_TRACE(c.nom);
        bdd().db().exec("DELETE FROM entre_sorties");
        if (c.serveurArrete) ServeurLocal::instance().stopServer();
        const qint64 id = EnvoisServeurLocal::mettreEnAttente("GET", c.chemin.arg(savon));
        QSemaphore feu;
        bool fini = true;
        if (c.ecritureLongue) {
            fini = false;
            executerEnBoucle(longueRetenue(&feu), [&](std::exception_ptr) { fini = true; });
        }
        const EnvoisServeurLocal::Issue issue = attendre(boite.envoyer(adresse, c.cleFausse ? cle + "X" : cle));
        EXPECT_EQ(issue.restants, c.reste ? 1 : 0);
        EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), c.reste ? 1 : 0);
        ASSERT_TRUE(issue.pour(id).has_value());
        EXPECT_EQ(issue.pour(id)->etat, c.etat);
        EXPECT_EQ(issue.arret.has_value(), c.reste);
        // Sent again by itself only while something waits.
        EXPECT_EQ(boite.delaiPlanifieMs() > 0, c.reste);
        EXPECT_EQ(reportsInitiaux(), c.etat == ReponseServeurLocal::Etat::Ok ? 1 : 0);
        boite.reinitialiser();
        feu.release();
        ASSERT_TRUE(attendreQue([&] { return fini; }));
        if (c.serveurArrete) attendre(ServeurLocal::instance().startServer("127.0.0.1"));
        bdd().db().exec("DELETE FROM envois_reseau");
    }
}

// Busy, the serving device says when to send again; the outbox waits that long, twice as long at
// each failure in a row, and the request leaves by itself once the long write has ended.
TEST_F(BoiteEnvois, TheTimerHonoursRetryAfterBacksOffAndSendsTheRequestOnceTheServerIsFree)
{
    auto& boite = EnvoisServeurLocal::instance();
    const qint64 id = EnvoisServeurLocal::mettreEnAttente("GET", QStringLiteral("/produits/updateStock/%1/9/9/18").arg(savon));
    QSemaphore feu;
    bool fini = false;
    executerEnBoucle(longueRetenue(&feu), [&](std::exception_ptr) { fini = true; });
    EnvoisServeurLocal::Issue issue = attendre(boite.envoyer(adresse, cle));
    ASSERT_EQ(issue.pour(id)->etat, ReponseServeurLocal::Etat::Occupe);
    EXPECT_EQ(issue.pour(id)->reessayerApresS, 1);
    EXPECT_EQ(boite.delaiPlanifieMs(), 1000);
    issue = attendre(boite.envoyer(adresse, cle));
    EXPECT_EQ(boite.delaiPlanifieMs(), 2000);
    // The serving device away: no answer, still the same line of failures.
    ServeurLocal::instance().stopServer();
    issue = attendre(boite.envoyer(adresse, cle));
    EXPECT_EQ(issue.pour(id)->etat, ReponseServeurLocal::Etat::Connexion);
    EXPECT_EQ(boite.delaiPlanifieMs(), 4000);
    attendre(ServeurLocal::instance().startServer("127.0.0.1"));
    EXPECT_EQ(reportsInitiaux(), 0);
    feu.release();
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    // Asked to go again (a screen's start): sent by itself, with the key kept on this device.
    boite.relancer();
    ASSERT_TRUE(attendreQue([&] { return EnvoisServeurLocal::nombreEnAttente() == 0 && !boite.envoiEnCours(); }, 15000));
    EXPECT_EQ(reportsInitiaux(), 1);
    EXPECT_EQ(boite.delaiPlanifieMs(), -1);
}
