// A client device's request that creates rows reaches the serving device once or many times: Qt's
// network access sends it again by itself when the connection drops after the serving device
// wrote its answer, and the user sends again after an answer that never came. Under its key it
// makes its rows once and every copy is told the first answer, on every creating route.
#include "serveur_local_de_test.h"
#include "import_par_lots.h"
#include "outils_impression.h"
#include "outils_sync.h"
#include "plateforme/secrets.h"
#include "relais_perdant.h"
#include "services/ecriture_en_fond.h"
#include "services/schema/version_v80.h"
#include "services/schema/version_v83.h"
#include "synchronisation/client_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <memory>
#include <optional>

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
        port = lancerServeurLocal();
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

// A request written by hand on a socket of its own, bound to a loopback address of its choice (a
// second device) and carrying the key's header exactly as given, even empty or blank.
struct ReponseBrute {
    int statut = 0;
    QByteArray corps;
};

// The server answers on this thread: its events run while the socket waits.
bool attendreSocket(const std::function<bool()>& condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

ReponseBrute envoyerBrut(quint16 port, const QString& cleReseau, const QByteArray& chemin, const QByteArray& corps,
                         const std::optional<QByteArray>& cleDemande, const QString& depuis = QStringLiteral("127.0.0.1"))
{
    QTcpSocket s;
    EXPECT_TRUE(s.bind(QHostAddress(depuis))) << depuis.toStdString();
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!attendreSocket([&] { return s.state() == QAbstractSocket::ConnectedState; })) return {};
    QByteArray q = "POST " + chemin + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n";
    q += QByteArray(ServeurLocal::nomEnteteCle) + ": " + cleReseau.toUtf8() + "\r\n";
    if (cleDemande) q += QByteArray(ServeurLocal::nomEnteteDemande) + ":" + *cleDemande + "\r\n";
    q += "Content-Length: " + QByteArray::number(corps.size()) + "\r\n\r\n" + corps;
    s.write(q);
    QByteArray lu;
    // Whole once the body its header announces is there, or the server closed.
    const auto entier = [&] {
        const qsizetype fin = lu.indexOf("\r\n\r\n");
        if (fin < 0) return false;
        const qsizetype debut = lu.toLower().indexOf("content-length:");
        if (debut < 0 || debut > fin) return false;
        const qsizetype eol = lu.indexOf("\r\n", debut);
        return lu.size() - (fin + 4) >= lu.mid(debut + 15, eol - debut - 15).trimmed().toLongLong();
    };
    attendreSocket([&] {
        lu += s.readAll();
        return entier() || s.state() == QAbstractSocket::UnconnectedState;
    });
    lu += s.readAll();
    ReponseBrute r;
    r.statut = lu.mid(9, 3).toInt();
    r.corps = lu.mid(lu.indexOf("\r\n\r\n") + 4);
    return r;
}

// A key already used is refused with any other request than its own: another payment, another
// pupil, another branch, another device. Nothing is written, and the first request sent again
// is still answered as the first time. A key header sent empty or blank is a malformed key.
TEST_F(DemandesUniques, AKeySentAgainWithAnotherRequestIsRefusedAndWritesNothing)
{
    const RouteCreatrice& paiement = routesCreatrices().at(0);
    const RouteCreatrice& apprenant = routesCreatrices().at(1);
    const QByteArray clePaiement = client_serveur_local::nouvelleCleDemande();
    const ReponseBrute premier = envoyerBrut(port, cle, paiement.chemin, paiement.corps, clePaiement);
    ASSERT_EQ(premier.statut, 200) << premier.corps.toStdString();
    const QByteArray cleApprenant = client_serveur_local::nouvelleCleDemande();
    ASSERT_EQ(envoyerBrut(port, cle, apprenant.chemin, apprenant.corps, cleApprenant).statut, 200);
    const auto remplacer = [](QByteArray corps, const char* de, const char* par) { return corps.replace(de, par); };
    struct Cas {
        const char* quoi;
        const RouteCreatrice& route;
        QByteArray cle;
        QByteArray corps;
        QString depuis;
    };
    const QList<Cas> cas{
        {"un autre paiement", paiement, clePaiement, remplacer(paiement.corps, "\"tot_pv\":50", "\"tot_pv\":70"), "127.0.0.1"},
        {"un autre élève", paiement, clePaiement, remplacer(paiement.corps, "APR1", "APR2"), "127.0.0.1"},
        {"une autre succursale", paiement, clePaiement, remplacer(paiement.corps, "\"id_suc\":\"S1\"", "\"id_suc\":\"S2\""), "127.0.0.1"},
        {"le même paiement d'un autre appareil", paiement, clePaiement, paiement.corps, "127.0.0.2"},
        {"un autre apprenant", apprenant, cleApprenant, remplacer(apprenant.corps, "Luc", "Marc"), "127.0.0.1"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const ReponseBrute r = envoyerBrut(port, cle, c.route.chemin, c.corps, c.cle, c.depuis);
        EXPECT_EQ(r.statut, 409) << r.corps.toStdString();
        EXPECT_NE(r.corps, premier.corps);
    }
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 1);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants").toInt(), 1);
    EXPECT_EQ(cles(), 2);
    // The first request sent again still gets its first answer.
    const ReponseBrute encore = envoyerBrut(port, cle, paiement.chemin, paiement.corps, clePaiement);
    EXPECT_EQ(encore.statut, 200);
    EXPECT_EQ(encore.corps, premier.corps);

    // A key header without a key: refused before anything is done, as a malformed key.
    for (const QByteArray& vide : {QByteArray(), QByteArray("   "), QByteArray("\t")}) {
        SCOPED_TRACE(vide.toStdString());
        EXPECT_EQ(envoyerBrut(port, cle, paiement.chemin, paiement.corps, vide).statut, 400);
    }
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 1);
    // No header at all: an older client, acted on as it always was.
    EXPECT_EQ(envoyerBrut(port, cle, paiement.chemin, paiement.corps, std::nullopt).statut, 200);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 2);
}

// A key kept by the previous release has no fingerprint: sent again on its route it gets its first
// answer whatever the body, as it did then, and nothing is written; on another route it is refused.
TEST_F(DemandesUniques, AKeyKeptWithoutItsRequestIsAnsweredAsBeforeOnItsRoute)
{
    const RouteCreatrice& paiement = routesCreatrices().at(0);
    const RouteCreatrice& apprenant = routesCreatrices().at(1);
    demandes_recues::ajouterEmpreinte(bdd().db());
    const QByteArray ancienne = client_serveur_local::nouvelleCleDemande();
    bdd().db().execute("INSERT INTO demandes_reseau_recues (cle, methode, chemin, statut, type, corps, recue) VALUES (?, 'POST', '/ventes', 200, "
                       "'application/json', CAST(? AS BLOB), ?)",
                       {QString::fromLatin1(ancienne), QStringLiteral("{\"facture\":\"FS1\"}"), Horloge::maintenant().toString(Qt::ISODateWithMs)});
    for (const QByteArray& corps : {paiement.corps, QByteArray(paiement.corps).replace("APR1", "APR9")}) {
        const ReponseBrute r = envoyerBrut(port, cle, paiement.chemin, corps, ancienne);
        EXPECT_EQ(r.statut, 200);
        EXPECT_EQ(r.corps, "{\"facture\":\"FS1\"}");
    }
    EXPECT_EQ(envoyerBrut(port, cle, apprenant.chemin, apprenant.corps, ancienne).statut, 409);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);
    EXPECT_EQ(lignes(apprenant.compte), 0);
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
