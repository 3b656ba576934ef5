// Product edits carried to the other branches: sent at once, queued when not delivered, sent
// again by the local synchronisation pass, and never lost while a drain runs.
#include "capture_console.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "services/auto_sync_service.h"
#include "scripts_produits.h"
#include "services/produit_propagation_service.h"
#include <QJsonArray>
#include <QJsonDocument>

using namespace zolt;
using namespace zolt::test;

namespace {
const QString chemin = "/zolt/mob/api_produit_update.php";

// Gives the server the same product, barcode 600, in three branches of merchant M1. S1 plays the
// branch where the edit is made, S2 and S3 those that should receive it.
class Propagation : public AvecBranche {
protected:
    void SetUp() override
    {
        AvecBranche::SetUp();
        serveur().garderRequetes(50);
        auto& srv = demo::produits::base(serveur());
        for (const char* suc : {"S1", "S2", "S3"})
            srv.execute("INSERT INTO srv_produits (produit, pv, qte, idm, id_suc, barcode, status) VALUES ('Savon', 100, 7, 'M1', ?, '600', '0')", {suc});
    }
    AutoSyncService& sync() { return AutoSyncService::instance(); }
    // Reads through the service's own reader, so a text it cannot use shows up here as an empty
    // queue.
    QJsonArray file() { return ProduitPropagationService::_lire(prefs()); }
    // Builds an entry in the exact shape the service queues. Tests compare whole objects, so a
    // field added on one side has to be added on the other.
    QJsonObject requete(const QString& barcode, const QVariantMap& champs)
    {
        return QJsonObject{{"idm", "M1"}, {"barcode", barcode}, {"suc_origine", "S1"}, {"champs", QJsonObject::fromVariantMap(champs)}};
    }
    // Writes the preference directly, bypassing _enfiler, so a test can choose any starting queue.
    void mettreEnFile(const QList<QJsonObject>& requetes)
    {
        QJsonArray a;
        for (const auto& r : requetes) a.append(r);
        prefs().setString(ProduitPropagationService::cleFile, QString::fromUtf8(QJsonDocument(a).toJson()));
    }
    bool propager(const QVariantMap& champs, const QString& barcode = "600", const QString& idm = "M1")
    {
        return attendre(ProduitPropagationService::propager(barcode, champs, idm, "S1"));
    }
    QVariant srv(const QString& colonne, const QString& suc)
    {
        // A placeholder cannot stand for a column name, so that part is formatted into the text
        // and only the branch is bound.
        return demo::produits::base(serveur()).scalaire(QStringLiteral("SELECT %1 FROM srv_produits WHERE id_suc = ?").arg(colonne), {suc});
    }
};
}

TEST_F(Propagation, NothingToSendIsDeliveredWithoutARequest)
{
    struct Cas { const char* quoi; QVariantMap champs; QString barcode; QString idm; };
    // Each case blanks one argument. The result is true because nothing remains to deliver, and
    // the queue key is not even created.
    const Cas cas[] = {{"aucun champ", {}, "600", "M1"}, {"code-barres vide", {{"pv", 5.0}}, "", "M1"}, {"marchand vide", {{"pv", 5.0}}, "600", ""}};
    for (const Cas& c : cas) {
        EXPECT_TRUE(propager(c.champs, c.barcode, c.idm)) << c.quoi;
        EXPECT_TRUE(serveur().requetesVers(chemin).isEmpty()) << c.quoi;
        EXPECT_FALSE(prefs().contient(ProduitPropagationService::cleFile)) << c.quoi;
    }
}

TEST_F(Propagation, ADeliveredEditChangesTheOtherBranchesOnly)
{
    EXPECT_TRUE(propager({{"produit", "Savon Lux"}, {"pv", 150.5}, {"tva", 16.0}}));
    const auto envoi = serveur().requetesVers(chemin).value(0);
    EXPECT_EQ(envoi.champ("action"), "propager_champs");
    EXPECT_EQ(envoi.champ("suc_origine"), "S1");
    // The fields travel as JSON text inside a single form value, so they are parsed again before
    // the price is compared.
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(envoi.champ("champs").toUtf8()).object().value("pv").toDouble(), 150.5);
    EXPECT_EQ(srv("produit", "S2").toString(), "Savon Lux");
    EXPECT_DOUBLE_EQ(srv("pv", "S3").toDouble(), 150.5);
    EXPECT_EQ(srv("produit", "S1").toString(), "Savon") << "la succursale d'origine est laissée de côté";
    EXPECT_TRUE(file().isEmpty());
}

TEST_F(Propagation, TheServerRefusesColumnsOtherThanTheNameAndPrices)
{
    CaptureConsole console;
    EXPECT_FALSE(propager({{"pv", 9.0}, {"qte", 1000.0}}));
    EXPECT_DOUBLE_EQ(srv("qte", "S2").toDouble(), 7);
    EXPECT_DOUBLE_EQ(srv("pv", "S2").toDouble(), 100) << "la requête entière est refusée";
    EXPECT_EQ(console.contenant("[Propagation] refusée : Champ non propageable : qte").size(), 1);
    // A refusal by the server is queued just like a lost connection.
    EXPECT_EQ(file().size(), 1);
}

TEST_F(Propagation, AnUndeliveredEditIsQueuedAndTheLocalPassSendsIt)
{
    libererMinuteries();   // the pass a kick starts
    serveur().forcer(chemin, demo::Reponse::coupure());
    EXPECT_FALSE(propager({{"pv", 120.0}}));
    ASSERT_EQ(file().size(), 1);
    EXPECT_EQ(file().at(0).toObject(), requete("600", {{"pv", 120.0}}));
    // The normal reply has to be back before the kick, or the pass would meet the same cut
    // connection.
    serveur().nePlusForcer(chemin);
    sync().kick();
    // A drained queue is stored as an empty array; its key is not removed.
    ASSERT_TRUE(attendreQue([&] { return prefs().texte(ProduitPropagationService::cleFile) == "[]"; }, 15000));
    EXPECT_DOUBLE_EQ(srv("pv", "S2").toDouble(), 120);
}

TEST_F(Propagation, TheFirstRefusalStopsTheDrainInOrder)
{
    // The server refuses b because of its column. c would be accepted, yet it waits behind b, so
    // the price stays at 1 and edits never overtake one another.
    const QJsonObject a = requete("600", {{"pv", 1.0}}), b = requete("600", {{"emplacement", "B2"}}), c = requete("600", {{"pv", 3.0}});
    mettreEnFile({a, b, c});
    EXPECT_EQ(attendre(ProduitPropagationService::vider()), 1);
    EXPECT_EQ(file(), QJsonArray({b, c}));
    EXPECT_DOUBLE_EQ(srv("pv", "S2").toDouble(), 1);
    // An empty queue sends nothing and is not written.
    prefs().remove(ProduitPropagationService::cleFile);
    serveur().oublierRequetes();
    EXPECT_EQ(attendre(ProduitPropagationService::vider()), 0);
    EXPECT_TRUE(serveur().requetesVers(chemin).isEmpty());
    EXPECT_FALSE(prefs().contient(ProduitPropagationService::cleFile));
}

TEST_F(Propagation, TheQueueKeepsTheNewestFiveHundredAndReadsBadTextAsEmpty)
{
    QList<QJsonObject> anciennes;
    // Barcodes run from 0 to 499. The 501st entry pushes out the oldest, 0, which leaves 1 in
    // front.
    for (int i = 0; i < 500; ++i) anciennes << requete(QString::number(i), {{"pv", double(i)}});
    mettreEnFile(anciennes);
    serveur().forcer(chemin, demo::Reponse::erreur("indisponible"));
    EXPECT_FALSE(propager({{"pv", 9.0}}, "nouveau"));
    const QJsonArray f = file();
    ASSERT_EQ(f.size(), 500);
    EXPECT_EQ(f.first().toObject().value("barcode").toString(), "1");
    EXPECT_EQ(f.last().toObject().value("barcode").toString(), "nouveau");

    // One bad element is enough to void the list: the last text holds a usable object followed by
    // a number, and the whole reads as empty.
    for (const char* illisible : {"{\"idm\": \"M1\"}", "pas du JSON", "[1, 2]", "[{\"idm\": \"M1\"}, 3]"}) {
        prefs().setString(ProduitPropagationService::cleFile, illisible);
        EXPECT_TRUE(file().isEmpty()) << illisible;
    }
    // The unreadable text is still stored at this point; the new entry replaces it instead of
    // being blocked by it.
    EXPECT_FALSE(propager({{"pv", 9.0}}, "seul"));
    EXPECT_EQ(file(), QJsonArray({requete("seul", {{"pv", 9.0}})}));
}

TEST_F(Propagation, AnEditQueuedWhileADrainWaitsIsKept)
{
    const QJsonObject a = requete("600", {{"pv", 1.0}});
    mettreEnFile({a});
    auto ok = demo::Reponse::json(QJsonObject{{"status", "success"}});
    // Keeps the first drain waiting for its reply while the steps below act on the queue.
    ok.delaiMs = 400;
    serveur().forcer(chemin, ok);
    bool fini = false;
    int livrees = -1;
    // Started without waiting for its end. The counter is passed as a parameter because a
    // coroutine lambda's captures would vanish with the temporary closure, while this reference
    // points to a local that outlives the drain.
    executerEnBoucle(
        [](int& n) -> QCoro::Task<> { n = co_await ProduitPropagationService::vider(); }(livrees),
        [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers(chemin).isEmpty(); }));
    // A second drain meanwhile sends nothing twice.
    EXPECT_EQ(attendre(ProduitPropagationService::vider()), 0);
    const QJsonObject b = requete("700", {{"produit", "Nouveau"}});
    // Arrives after the drain has read its list. On finishing, the drain must take out only what
    // it delivered; writing back the list it started from would erase this entry.
    ProduitPropagationService::_enfiler(b);
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_EQ(livrees, 1);
    EXPECT_EQ(file(), QJsonArray({b}));
    EXPECT_EQ(serveur().requetesVers(chemin).size(), 1);
}
