// The transport registers' exports by hand (destinations, seats, drivers' screens and the buses'
// screen), two at once and beside a background pass, in either order: each waiting row reaches
// the server once, by whichever road read it first, and none is left waiting.
#include "envois_a_la_main.h"
#include "outils_transport.h"
#include "scripts_sync.h"
#include "transport/bus_gestion.h"
#include "transport/registres_transport.h"
#include <QPointer>

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisRegistres : public AvecEnvoisALaMain<TransportTest> {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        TransportTest::SetUp();
        prefs().setString("secteur", "TRANSPORT ET LOGISTIQUE");
        serveur().garderRequetes(2000);
    }
    void TearDown() override
    {
        f.reset();
        TransportTest::TearDown();
    }
    template <typename T>
    QPointer<T> ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new T;
        f->nav->push(e);
        QCoreApplication::processEvents();
        return QPointer<T>(e);
    }
};

const QVariantMap branche{{"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}};

QVariantMap avec(QVariantMap v, const QVariantMap& autres)
{
    v.insert(autres);
    return v;
}

TEST_F(EnvoisRegistres, DeuxExportsOuUnExportAuxCotesDeLaPasseEnvoientChaqueLigneUneFois)
{
    struct Cas {
        RouteALaMain route;
        std::function<std::function<QCoro::Task<>()>()> ouvrirEcran;   // opens the screen, gives its export
    };
    const auto registre = [this]<typename T>(T*) {
        return [this]() -> std::function<QCoro::Task<>()> {
            QPointer<T> r = ouvrir<T>();
            return [r]() -> QCoro::Task<> {
                if (r) co_await r->envoyer();
            };
        };
    };
    const QList<Cas> cas{
        {{"destinations", "destination_libelle", "etat",
          [](const QString& iu) { bdd().insert("destination_libelle", avec(branche, {{"iu", iu}, {"libelle", iu}, {"montant", 5000.0}, {"devise", "FC"}})); },
          {}, "/zolt/mob/sync_destination_libelle.php", "destinations", "sync_destination_libelle"},
         registre(static_cast<DestinationsPage*>(nullptr))},
        // The seats' own "etat" is their occupancy: their upload flag is another column.
        {{"sieges", "sieges_engins", "etat_sync",
          [](const QString& iu) { bdd().insert("sieges_engins", avec(branche, {{"iu", iu}, {"nom", iu}, {"etat", "Disponible"}, {"occupant", ""}})); },
          {}, "/zolt/mob/sync_sieges_engins.php", "sieges_engins", "sync_sieges_engins"},
         registre(static_cast<EnginsPage*>(nullptr))},
        {{"chauffeurs", "chauffeurs", "etat", [](const QString& iu) { bdd().insert("chauffeurs", avec(branche, {{"iu", iu}, {"nom", iu}})); }, {},
          "/zolt/mob/sync_chauffeurs.php", "chauffeurs", "sync_chauffeurs"},
         registre(static_cast<ChauffeursPage*>(nullptr))},
        {{"bus", "bus", "etat",
          [](const QString& iu) { bdd().insert("bus", avec(branche, {{"iu", iu}, {"immatriculation", iu}, {"marque", "Yutong"}, {"nb_places", 45}})); }, {},
          "/zolt/mob/sync_bus.php", "bus", "sync_bus"},
         [this]() -> std::function<QCoro::Task<>()> {
             QPointer<BusScreen> b = ouvrir<BusScreen>();
             EXPECT_TRUE(attendreQue([b] { return !b || !b->chargement(); }));
             return [b]() -> QCoro::Task<> {
                 if (b) co_await b->_exporterBus();
             };
         }},
    };
    for (const Cas& c : cas) {
        RouteALaMain route = c.route;
        route.envoyer = c.ouvrirEcran();
        chaqueLigneUneFois(route);
        // The server holds each key once.
        EXPECT_EQ(demo::lignesStockees(serveur(), route.table, "M1").size(), 12) << c.route.nom;
    }
}
}
