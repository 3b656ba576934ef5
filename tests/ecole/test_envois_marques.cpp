// The school screens' « Envoyer » of the fees and of one learner post only the rows made or
// changed here, waiting to go up, and mark sent those the server took: the background pass that
// follows sends none of them again, and a row received from the server is never posted back.
#include "appareils_de_test.h"
#include "ecole/apprenants_screen.h"
#include "ecole/frais_screen.h"
#include "outils_ecole.h"
#include "services/auto_sync_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

namespace zolt::test {
namespace {

// One poster: its table, the script and form field it posts to, the row it makes and how it is
// asked to send the row of a key.
struct Poster {
    const char* nom;
    const char* table;
    const char* script;
    const char* champ;
    std::function<void(const QString& idm, const QString& idsuc, const QString& cle, const QString& etat)> semer;
    std::function<QCoro::Task<>(Fenetre&, const QString& cle)> envoyer;
};
void PrintTo(const Poster& p, std::ostream* os) { *os << p.nom; }

class EnvoisMarques : public AvecEcole, public ::testing::WithParamInterface<Poster> {
public:
    static bool patienter(const std::function<bool()>& condition) { return ZoltTest::attendreQue(condition); }

protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        serveur().garderRequetes(100000);
    }
    // The keys the screen posted to its script since the request `depuis`.
    QStringList postees(const Poster& p, qsizetype depuis)
    {
        return clesPosteesDepuis(serveur(), QString::fromLatin1(p.script), QString::fromLatin1(p.champ), depuis);
    }
    // The keys the background pass sent.
    QStringList passe()
    {
        AutoSyncService& sync = AutoSyncService::instance();
        EXPECT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        const qsizetype depuis = serveur().requetes().size();
        attendre(sync.syncNow(true, true));
        EXPECT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        return clesEnvoyeesDepuis(serveur(), depuis);
    }
    QString etat(const Poster& p, const QString& cle)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT etat FROM %1 WHERE iu = ?").arg(QLatin1String(p.table)), {cle}).toString();
    }
};

TEST_P(EnvoisMarques, UneLigneEnvoyeeParLEcranNeRepartPasAvecLaPasseEtUneLigneRecueNEstPasEnvoyee)
{
    const Poster& p = GetParam();
    Fenetre f(1366, 800);
    // Whatever the screen's opening left waiting goes first.
    attendre(p.envoyer(f, QString()));
    passe();
    p.semer(idm, idsuc, QStringLiteral("ICI"), QStringLiteral("no"));
    p.semer(idm, idsuc, QStringLiteral("RECU"), QStringLiteral("ok"));
    ASSERT_EQ(etat(p, QStringLiteral("RECU")), "ok");
    ASSERT_EQ(etat(p, QStringLiteral("ICI")), "no");
    qsizetype depuis = serveur().requetes().size();
    attendre(p.envoyer(f, QStringLiteral("ICI")));
    EXPECT_EQ(postees(p, depuis), QStringList{QStringLiteral("ICI")});
    EXPECT_EQ(etat(p, QStringLiteral("ICI")), "ok");
    EXPECT_TRUE(demo::ligneStockee(serveur(), QLatin1String(p.table), idm, QStringLiteral("ICI")).has_value());
    // The received row asked by its own key: nothing goes.
    depuis = serveur().requetes().size();
    attendre(p.envoyer(f, QStringLiteral("RECU")));
    EXPECT_EQ(postees(p, depuis), QStringList());
    const QStringList parLaPasse = passe();
    EXPECT_FALSE(parLaPasse.contains(QStringLiteral("ICI"))) << parLaPasse.join(' ').toStdString();
    EXPECT_FALSE(parLaPasse.contains(QStringLiteral("RECU"))) << parLaPasse.join(' ').toStdString();
    EXPECT_FALSE(demo::ligneStockee(serveur(), QLatin1String(p.table), idm, QStringLiteral("RECU")).has_value());
}

const Poster posters[] = {
    {"frais", "fraisAutres", "sync_frais_autres.php", "frais_autres",
     [](const QString& idm, const QString& idsuc, const QString& cle, const QString& etat) {
         bdd().insert(QStringLiteral("fraisAutres"), {{"nom", "Frais " + cle}, {"code", cle}, {"montant", 10.0}, {"devise", "USD"}, {"idm", idm},
                                                      {"id_suc", idsuc}, {"iu", cle}, {"status", "0"}, {"etat", etat}});
     },
     [](Fenetre& f, const QString&) -> QCoro::Task<> {
         auto* e = qobject_cast<FraisScreen*>(f.nav->courant());
         if (!e) {
             e = new FraisScreen;
             f.nav->push(e);
             EXPECT_TRUE(EnvoisMarques::patienter([e] { return !e->occupe(); }));
         }
         co_await e->envoiFraisAutres();
         EXPECT_TRUE(EnvoisMarques::patienter([e] { return !e->occupe(); }));
     }},
    {"apprenant", "apprenants", "sync_apprenants.php", "apprenants",
     [](const QString& idm, const QString& idsuc, const QString& cle, const QString& etat) {
         bdd().insert(QStringLiteral("apprenants"), {{"code", "MAT-" + cle}, {"nom", "Eleve"}, {"postnom", "no"}, {"prenom", cle}, {"idm", idm},
                                                     {"id_suc", idsuc}, {"iu", cle}, {"status", "0"}, {"etat", etat}});
     },
     [](Fenetre& f, const QString& cle) -> QCoro::Task<> {
         auto* e = qobject_cast<ApprenantsScreen*>(f.nav->courant());
         if (!e) {
             e = new ApprenantsScreen;
             f.nav->push(e);
             EXPECT_TRUE(EnvoisMarques::patienter([e] { return !e->chargement(); }));
         }
         if (!cle.isEmpty()) co_await e->envoiApprenants1("MAT-" + cle);
     }},
};

INSTANTIATE_TEST_SUITE_P(Ecole, EnvoisMarques, ::testing::ValuesIn(posters));
}
}
