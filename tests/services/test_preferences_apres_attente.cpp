// A work of the window's thread that reads the preferences, waits on the network and writes them
// after the answer holds the store it read: a reset of the preferences while it waits frees
// nothing it uses, the store the reset left takes none of its writes, and the store that follows
// the reset gets nothing of the work that began before it.
#include "fixture.h"
#include "scripts_produits.h"
#include "services/preferences_service.h"
#include "services/produit_propagation_service.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

namespace {
const QString cheminPropagation = "/zolt/mob/api_produit_update.php";

class PreferencesApresAttente : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        auto& srv = demo::produits::base(serveur());
        for (const char* suc : {"S1", "S2"})
            srv.execute("INSERT INTO srv_produits (produit, pv, qte, idm, id_suc, barcode, status) VALUES ('Savon', 100, 7, 'M1', ?, '600', '0')", {suc});
    }
    static QByteArray contenu(const QString& chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QJsonObject requete(double pv)
    {
        return QJsonObject{{"idm", "M1"}, {"barcode", "600"}, {"suc_origine", "S1"}, {"champs", QJsonObject{{"pv", pv}}}};
    }
    // Runs `tache` without waiting; `fini` is set at its end.
    static void lancer(QCoro::Task<> tache, bool& fini)
    {
        executerEnBoucle(std::move(tache), [&fini](std::exception_ptr) { fini = true; });
    }
};
}

// The drain of the queued product edits writes what is left of the queue once the server has
// answered. A reset of the preferences (to another folder, as a start over does) while the drain
// waits for that answer: the drain keeps the store it read its queue from alive, that store's
// file is left as the reset found it, and the new store gets no queue.
TEST_F(PreferencesApresAttente, AQueueDrainedAcrossAResetIsWrittenToNeitherStore)
{
    const QString ancienFichier = dossierConfiguration() + "/preferences.json";
    prefs().setString("idm", "M1");
    prefs().setString(ProduitPropagationService::cleFile,
                      QString::fromUtf8(QJsonDocument(QJsonArray{requete(150), requete(160)}).toJson(QJsonDocument::Compact)));
    const QByteArray avant = contenu(ancienFichier);
    ASSERT_FALSE(avant.isEmpty());
    std::weak_ptr<PreferencesStore> ancien = PreferencesService::instance().partage();

    bool fini = false;
    std::optional<int> livrees;
    lancer([](std::optional<int>& n) -> QCoro::Task<> { n = co_await ProduitPropagationService::vider(); }(livrees), fini);
    // The drain began in the call above and waits for the server's answer to its first request.
    ASSERT_FALSE(fini);

    const QString autreDossier = dossier() + "/config/apres";
    ASSERT_TRUE(QDir().mkpath(autreDossier));
    PreferencesService::instance().reinitialiser(autreDossier + "/preferences.json");
    ASSERT_FALSE(ancien.expired()) << "the drain holds the store it read its queue from";
    EXPECT_TRUE(ancien.lock()->estRetire());
    ASSERT_TRUE(attendreQue([&] { return fini; }));

    EXPECT_EQ(livrees, 2) << "the drain itself went on to its end";
    EXPECT_EQ(serveur().requetesVers(cheminPropagation).size(), 2);
    EXPECT_TRUE(ancien.expired()) << "the store goes with the drain that held it";
    EXPECT_EQ(contenu(ancienFichier), avant) << "the retired store's file took the drain's write";
    EXPECT_FALSE(prefs().contient(ProduitPropagationService::cleFile)) << "the store after the reset got the queue of the one before";
    EXPECT_FALSE(QFile::exists(autreDossier + "/preferences.json")) << "nothing was written to the new folder";
    // The new store takes its own queue as ever.
    ProduitPropagationService::_enfiler(requete(170));
    EXPECT_EQ(ProduitPropagationService::_lire(prefs()).size(), 1);
}
