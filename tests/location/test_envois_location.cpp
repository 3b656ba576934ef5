// The rental registers' exports by hand (the items' and the contracts'), two at once and beside a
// background pass, in either order: each waiting row reaches the server once, by whichever road
// read it first, and none is left waiting.
#include "../transport/outils_transport.h"
#include "location/location_contrats.h"
#include "location/location_items.h"
#include "services/auto_sync_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <optional>

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisLocation : public TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        // The rental registers are sent by the background pass of the transport sectors.
        prefs().setString("secteur", "TRANSPORT ET LOGISTIQUE");
        serveur().garderRequetes(2000);
    }
};

// The rows the requests since the `depuis`-th carried: those to `script` in their field `champ`,
// and those of the background pass's action.
int lignesRecues(const demo::ServeurDemo& s, qsizetype depuis, const QString& script, const QString& champ, const QString& action)
{
    int n = 0;
    const QList<demo::Requete>& r = s.requetes();
    for (qsizetype i = depuis; i < r.size(); ++i) {
        const demo::Requete& q = r.at(i);
        if (q.chemin == script) n += int(QJsonDocument::fromJson(q.champ(champ).toUtf8()).array().size());
        else if (q.chemin == QLatin1String("/zolt/mob/api_auto_sync.php") && q.champ("action") == action)
            n += int(QJsonDocument::fromJson(q.champ("data").toUtf8()).array().size());
    }
    return n;
}

struct Cas {
    const char* nom;
    QString table;
    std::function<void(const QString& iu)> ajouter;   // a row waiting to go up
    std::function<QCoro::Task<>()> exporter;
    QString script;
    QString champ;
    QString action;
};

TEST_F(EnvoisLocation, DeuxExportsOuUnExportAuxCotesDeLaPasseEnvoientChaqueLigneUneFois)
{
    const QList<Cas> cas = {
        {"articles", "loc_items",
         [](const QString& iu) {
             bdd().insert("loc_items", {{"iu", iu}, {"code", iu}, {"designation", iu}, {"prix_unitaire", 10.0}, {"devise", "USD"},
                                        {"etat", "DISPONIBLE"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
         },
         []() -> QCoro::Task<> { co_await location_items::exporter(); }, "/zolt/mob/sync_loc_items.php", "loc_items", "sync_loc_items"},
        {"contrats", "loc_contrats",
         [](const QString& iu) {
             bdd().insert("loc_contrats", {{"iu", iu}, {"numero_contrat", iu}, {"nom_client", "Kasongo"}, {"date_operation", "2026-12-18"},
                                           {"total_prevu", 30.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
         },
         []() -> QCoro::Task<> { co_await location_contrats::exporter(QDate(2026, 12, 18), QDate(2026, 12, 18)); },
         "/zolt/mob/sync_loc_contrats.php", "loc_contrats", "sync_loc_contrats"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto enAttente = [&] {
            return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE etat_sync = 'no'").arg(c.table)).toInt();
        };
        const auto recues = [&](qsizetype depuis) { return lignesRecues(serveur(), depuis, c.script, c.champ, c.action); };
        const auto calme = [] { EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); })); };
        const auto ajouter = [&](const QStringList& cles) {
            for (const QString& iu : cles) c.ajouter(iu);
            ASSERT_EQ(enAttente(), cles.size());
        };

        // The pass alone sends the table: beside it, each row goes by one road or the other.
        ajouter({QStringLiteral("%1-A1").arg(c.nom), QStringLiteral("%1-A2").arg(c.nom)});
        qsizetype avant = serveur().requetes().size();
        attendre(AutoSyncService::instance().syncNow(true, true));
        calme();
        ASSERT_EQ(recues(avant), 2) << "the background pass sends the table";
        ASSERT_EQ(enAttente(), 0);

        ajouter({QStringLiteral("%1-K1").arg(c.nom), QStringLiteral("%1-K2").arg(c.nom), QStringLiteral("%1-K3").arg(c.nom)});
        avant = serveur().requetes().size();
        {
            QCoro::Task<> premier = c.exporter();
            QCoro::Task<> second = c.exporter();
            attendre(std::move(premier));
            attendre(std::move(second));
        }
        EXPECT_EQ(recues(avant), 3) << "two exports at once";
        EXPECT_EQ(enAttente(), 0);

        for (const bool passeDAbord : {false, true}) {
            SCOPED_TRACE(passeDAbord ? "la passe puis l'export" : "l'export puis la passe");
            const QString p = QString::fromLatin1(c.nom) + (passeDAbord ? QStringLiteral("-P") : QStringLiteral("-E"));
            ajouter({p + QLatin1Char('1'), p + QLatin1Char('2'), p + QLatin1Char('3')});
            avant = serveur().requetes().size();
            std::optional<QCoro::Task<>> passe;
            if (passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
            QCoro::Task<> envoi = c.exporter();
            if (!passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
            attendre(std::move(envoi));
            attendre(std::move(*passe));
            calme();
            EXPECT_EQ(recues(avant), 3) << "an export beside a pass";
            EXPECT_EQ(enAttente(), 0);
        }
        // The server holds each key once.
        EXPECT_EQ(demo::transport::lignesTransport(serveur(), c.table, "M1").size(), 11);
    }
}

// A row changed while its export waits for the server's answer is not marked sent: it goes with
// the next export, and only it.
TEST_F(EnvoisLocation, UnArticleChangePendantLExportResteAEnvoyer)
{
    bdd().insert("loc_items", {{"iu", "I1"}, {"designation", "Camion"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "DISPONIBLE"}});
    bdd().insert("loc_items", {{"iu", "I2"}, {"designation", "Tente"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "DISPONIBLE"}});
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}});
    lente.delaiMs = 1500;
    serveur().forcer("/zolt/mob/sync_loc_items.php", lente);
    QCoro::Task<location_items::Resultat> envoi = location_items::exporter();
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_loc_items.php").isEmpty(); }));
    ASSERT_EQ(bdd().update("loc_items", {{"designation", "Camion rouge"}}, "iu = ?", {"I1"}), 1);
    const location_items::Resultat r = attendre(std::move(envoi));
    serveur().nePlusForcer("/zolt/mob/sync_loc_items.php");
    EXPECT_TRUE(r.succes) << r.message.toStdString();
    EXPECT_EQ(bdd().db().scalaire("SELECT etat_sync FROM loc_items WHERE iu = 'I1'").toString(), "no");
    EXPECT_EQ(bdd().db().scalaire("SELECT etat_sync FROM loc_items WHERE iu = 'I2'").toString(), "ok");
    // The item's own state column is not the upload flag: the export leaves it as it was.
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM loc_items WHERE iu = 'I2'").toString(), "DISPONIBLE");
    const qsizetype avant = serveur().requetes().size();
    EXPECT_TRUE(attendre(location_items::exporter()).succes);
    EXPECT_EQ(lignesRecues(serveur(), avant, "/zolt/mob/sync_loc_items.php", "loc_items", "sync_loc_items"), 1);
}
}
