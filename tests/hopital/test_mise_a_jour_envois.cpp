// The hospital after the upgrade from the previous release, which wrote an admission (the patient's
// bed and the bed's patient), a patient's deletion and a discharge's care lines and invoice items
// without marking them to go up: the server never had them, and the next download undid them here.
// Opened by this program, such a file sends them once with its first background pass, the server
// and the other device then hold them, and nothing more goes up; a file a later program already
// opened sends nothing again.
#include "appareils_de_test.h"
#include "comptes/logout_service.h"
#include "fixture.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/migration_service.h"
#include "services/refs_pull_service.h"
#include <QJsonDocument>
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

namespace {

// The rows of one case: table, key, its columns as the device holds them.
struct Rangee {
    const char* table;
    QVariantMap valeurs;
};

QVariantMap avec(QVariantMap v, const QVariantMap& autres)
{
    v.insert(autres);
    return v;
}

const QVariantMap branche{{"idm", "M1"}, {"id_suc", "S1"}};

// The hospital as the server and device B hold it: every row as device A sent it before it
// admitted, deleted and discharged.
QList<Rangee> commeEnvoyees()
{
    return {{"patients", avec(branche, {{"iu", "PA1"}, {"nom", "Amani"}, {"status", "0"}, {"code_chambre", "no"}, {"code_lit", "no"}, {"iu_hospital", "no"}})},
            {"patients", avec(branche, {{"iu", "PA2"}, {"nom", "Baraka"}, {"status", "0"}, {"code_chambre", "no"}, {"code_lit", "no"}, {"iu_hospital", "no"}})},
            {"patients", avec(branche, {{"iu", "PA3"}, {"nom", "Chausiku"}, {"status", "0"}, {"code_chambre", "no"}, {"code_lit", "no"}, {"iu_hospital", "no"}})},
            {"admissionHopital", avec(branche, {{"iu", "LT1"}, {"code", "L1"}, {"codechambre", "CH1"}, {"codepatient", "no"}, {"nompatient", "no"}, {"status", "0"}})},
            {"admissionHopital", avec(branche, {{"iu", "LT2"}, {"code", "L2"}, {"codechambre", "CH1"}, {"codepatient", "no"}, {"nompatient", "no"}, {"status", "0"}})},
            {"soins", avec(branche, {{"iu", "SO1"}, {"idpatient", "PA2"}, {"description", "Perfusion"}, {"etat", "en_cours"}, {"status", "0"}})}};
}

// The same on device A as the previous release left them: PA1 admitted into L1, PA3 deleted, PA2
// discharged (his care line archived), none of it marked.
QList<Rangee> commeLaisseesParLaVersionPrecedente()
{
    QList<Rangee> r = commeEnvoyees();
    r[0].valeurs.insert({{"code_chambre", "CH1"}, {"code_lit", "L1"}, {"iu_hospital", "UH1"}});
    r[2].valeurs.insert("status", "1");
    r[3].valeurs.insert({{"codepatient", "PA1"}, {"nompatient", "Amani"}});
    r[5].valeurs.insert("etat", "archive");
    return r;
}

QString drapeauDe(const QString& table) { return table == QLatin1String("soins") ? QStringLiteral("etat_sync") : QStringLiteral("etat"); }

class MiseAJourEnvoisHopital : public ZoltTest {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(200);
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    void preferences()
    {
        for (const auto& [cle, valeur] : {std::pair<const char*, const char*>{"idm", "M1"}, {"idsuc", "S1"}, {"secteur", "HOPITAL"}, {"internet_only", "non"}})
            prefs().setString(cle, valeur);
    }
    // The device opened by this program.
    void sur(const QString& appareil)
    {
        const bool nouveau = appareils->passerA(appareil);
        ouvrirBase();
        if (nouveau) preferences();
    }
    // Device A's file as the program of `version` left it, with its rows as that program wrote them
    // and marked sent; then opened by this program. `deconnecte`: that program's sign-out ran before
    // the upgrade, which removed the preferences but the device's own (the schema version among
    // them); the user signs in again once this program opened the file.
    void fichierDeLaVersion(int version, const QList<Rangee>& rangees, bool deconnecte = false)
    {
        appareils->passerA(QStringLiteral("A"));
        programmeDeLaVersion(version);
        ouvrirBase();
        preferences();
        ASSERT_EQ(MigrationService::readDbVersion(bdd().db()), version);
        ASSERT_EQ(prefs().getInt("database_version").value_or(0), version);
        for (const Rangee& r : rangees) {
            QVariantMap v = r.valeurs;
            v.insert(drapeauDe(r.table), "ok");
            QStringList cols, marques;
            for (auto it = v.cbegin(); it != v.cend(); ++it) {
                cols << identifiant(it.key());
                marques << "?";
            }
            bdd().db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(r.table), cols.join(','), marques.join(',')), v.values());
        }
        if (deconnecte) {
            ASSERT_TRUE(prefs().garderSeulement(LogoutService::clesConservees()));
            ASSERT_FALSE(prefs().getInt("database_version").has_value());
        }
        sur(QStringLiteral("A"));
        if (deconnecte) preferences();
        ASSERT_EQ(MigrationService::readDbVersion(bdd().db()), MigrationService().versionCible());
    }
    // The background pass of the current device; the keys it sent.
    QStringList passe()
    {
        const qsizetype avant = serveur().requetes().size();
        attendre(AutoSyncService::instance().syncNow(true, true));
        EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
        return clesEnvoyeesDepuis(serveur(), avant);
    }
    void telecharger()
    {
        RefsPullService::instance().reinitialiser();
        attendre(RefsPullService::instance().pull());
    }
    QString valeur(const QString& table, const QString& iu, const QString& colonne)
    {
        return bdd().rawQuery(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ?").arg(identifiant(colonne), identifiant(table)), {iu}).value(0).value(colonne).toString();
    }
    QString auServeur(const QString& table, const QString& iu, const QString& colonne)
    {
        const auto l = demo::ligneStockee(serveur(), table, "M1", iu);
        return l ? l->value(colonne).toVariant().toString() : QStringLiteral("absente");
    }
};
}

TEST_F(MiseAJourEnvoisHopital, CeQueLaVersionPrecedenteNAPasMarqueAtteintLeServeurUneFoisEtYReste)
{
    for (const Rangee& r : commeEnvoyees()) demo::stockerLignes(serveur(), r.table, "M1", {QJsonObject::fromVariantMap(r.valeurs)});
    sur(QStringLiteral("B"));
    telecharger();
    ASSERT_EQ(valeur("patients", "PA1", "code_lit"), "no");

    fichierDeLaVersion(83, commeLaisseesParLaVersionPrecedente());
    EXPECT_EQ(passe(), (QStringList{"LT1", "PA1", "PA3", "SO1"})) << "ce que la version précédente n'a pas envoyé part, et cela seul";
    EXPECT_EQ(auServeur("patients", "PA1", "code_lit"), "L1");
    EXPECT_EQ(auServeur("admissionHopital", "LT1", "codepatient"), "PA1");
    EXPECT_EQ(auServeur("patients", "PA3", "status"), "1");
    EXPECT_EQ(auServeur("soins", "SO1", "etat"), "archive");
    EXPECT_EQ(passe(), QStringList()) << "une passe calme n'envoie rien";

    // B receives them; a change B then makes of the patient goes up with his bed, and A's next
    // download keeps the admission.
    sur(QStringLiteral("B"));
    telecharger();
    EXPECT_EQ(valeur("patients", "PA1", "code_lit"), "L1");
    EXPECT_EQ(valeur("admissionHopital", "LT1", "codepatient"), "PA1");
    EXPECT_EQ(valeur("patients", "PA3", "status"), "1");
    EXPECT_EQ(valeur("soins", "SO1", "etat"), "archive");
    EXPECT_EQ(passe(), QStringList()) << "ce que B reçoit ne remonte pas";
    ASSERT_EQ(bdd().update("patients", {{"telephone", "0990000001"}}, "iu = ?", {"PA1"}), 1);
    EXPECT_EQ(passe(), QStringList{"PA1"});
    sur(QStringLiteral("A"));
    telecharger();
    EXPECT_EQ(valeur("patients", "PA1", "telephone"), "0990000001");
    EXPECT_EQ(valeur("patients", "PA1", "code_lit"), "L1");
    EXPECT_EQ(valeur("admissionHopital", "LT1", "codepatient"), "PA1");
    EXPECT_EQ(passe(), QStringList());
}

// A file that a program which marks its writes already opened holds no unmarked change: the
// upgrade sends nothing of it again.
TEST_F(MiseAJourEnvoisHopital, UnFichierDUneVersionQuiMarqueNeRenvoieRien)
{
    fichierDeLaVersion(87, commeLaisseesParLaVersionPrecedente());
    EXPECT_EQ(passe(), QStringList());
    for (const Rangee& r : commeLaisseesParLaVersionPrecedente())
        EXPECT_EQ(valeur(r.table, r.valeurs.value("iu").toString(), drapeauDe(r.table)), "ok") << r.valeurs.value("iu").toString().toStdString();
}

// Signed out before the upgrade, a file of the previous release still sends what that release
// left unmarked: the version it came from is the file's own.
TEST_F(MiseAJourEnvoisHopital, UnFichierDeconnecteDeLaVersionPrecedenteEnvoieEncoreSesAdmissions)
{
    for (const Rangee& r : commeEnvoyees()) demo::stockerLignes(serveur(), r.table, "M1", {QJsonObject::fromVariantMap(r.valeurs)});
    fichierDeLaVersion(83, commeLaisseesParLaVersionPrecedente(), true);
    EXPECT_EQ(passe(), (QStringList{"LT1", "PA1", "PA3", "SO1"}));
    EXPECT_EQ(auServeur("patients", "PA1", "code_lit"), "L1");
    EXPECT_EQ(passe(), QStringList());
}

// A file signed out before the upgrade by a program that already marked its writes holds nothing
// unsent: the upgrade sends none of its rows, which would go back over a patient another device
// changed meanwhile; the next download brings that change here.
TEST_F(MiseAJourEnvoisHopital, UnFichierDeconnecteDUneVersionQuiMarqueNeDefaitPasLeChangementDUnAutreAppareil)
{
    // A sent its admissions, deletion and discharge long ago: the server and B hold them.
    for (const Rangee& r : commeLaisseesParLaVersionPrecedente()) demo::stockerLignes(serveur(), r.table, "M1", {QJsonObject::fromVariantMap(r.valeurs)});
    sur(QStringLiteral("B"));
    telecharger();
    ASSERT_EQ(valeur("patients", "PA1", "code_lit"), "L1");
    ASSERT_EQ(bdd().update("patients", {{"telephone", "0990000001"}}, "iu = ?", {"PA1"}), 1);
    ASSERT_EQ(passe(), QStringList{"PA1"});

    fichierDeLaVersion(86, commeLaisseesParLaVersionPrecedente(), true);
    EXPECT_EQ(passe(), QStringList()) << "rien de ce fichier n'attendait d'être envoyé";
    EXPECT_EQ(auServeur("patients", "PA1", "telephone"), "0990000001");
    telecharger();
    EXPECT_EQ(valeur("patients", "PA1", "telephone"), "0990000001");
    EXPECT_EQ(valeur("patients", "PA1", "code_lit"), "L1");
    EXPECT_EQ(passe(), QStringList());
}
