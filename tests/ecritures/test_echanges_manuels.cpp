// The screens' exchanges by hand with the server, between two devices of one merchant: A makes
// rows and sends them, B takes them; each device then changes a row (the same one, renamed on
// both) and B deletes another before it receives. A row changed or deleted here and not sent yet
// keeps its change through a download; what each device sends reaches the other, the later change
// winning; every key is one live row on each device and on the server; an exchange with nothing
// changed sends nothing.
#include "appareils_de_test.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_reseau_screen.h"
#include "epargne_carte/epargne_carte_service.h"
#include "fixture.h"
#include "location/location_contrats.h"
#include "location/location_items.h"
#include "plateforme/horloge.h"
#include "restaurant/echange_tables.h"
#include "scripts_epargne_carte.h"
#include "scripts_sync.h"
#include "scripts_transport.h"
#include "services/auto_sync_service.h"
#include "services/refs_pull_service.h"
#include "taxes/contribuables_taxes_screen.h"
#include "taxes/outils_taxes.h"
#include <QJsonArray>
#include <QJsonObject>

namespace zolt::test {

namespace {

class EchangesManuels : public ZoltTest {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    QString secteur;

    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        serveur().garderRequetes(2000);
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    void TearDown() override
    {
        Horloge::fixer(QDateTime());
        ZoltTest::TearDown();
    }
    // The device, signed in as the merchant's administrator of the branch.
    void sur(const QString& appareil)
    {
        if (appareils->courant() == appareil) return;
        appareils->passerA(appareil);
        ouvrirBase();
        for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Kasa"}, {"email", "kasa@zolt.cd"},
                                          {"role", "Admin"}, {"internet_only", "non"}, {"secteur", secteur}})
            prefs().setString(cle, valeur);
    }
    // The current device's rows of that key, and the value of one column of the first.
    int nombre(const QString& table, const QString& iu) { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE iu = ?").arg(table), {iu}).toInt(); }
    QString valeur(const QString& table, const QString& iu, const QString& colonne)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ? ORDER BY id LIMIT 1").arg(identifiant(colonne), identifiant(table)), {iu}).toString();
    }
    // The key is one row here, whose `colonne` and status are those given.
    void tient(const QString& table, const QString& iu, const QString& colonne, const QString& attendue, const QString& statut)
    {
        EXPECT_EQ(nombre(table, iu), 1) << appareils->courant().toStdString() << " " << table.toStdString() << " " << iu.toStdString();
        EXPECT_EQ(valeur(table, iu, colonne), attendue) << appareils->courant().toStdString() << " " << iu.toStdString();
        EXPECT_EQ(valeur(table, iu, QStringLiteral("status")), statut) << appareils->courant().toStdString() << " " << iu.toStdString();
    }
    // The synchronisation store's copy of the key: its `colonne`, and its status.
    QStringList auServeur(const QString& table, const QString& iu, const QString& colonne)
    {
        const auto l = demo::ligneStockee(serveur(), table, "M1", iu);
        if (!l) return {QStringLiteral("absente")};
        return {l->value(colonne).toVariant().toString(), l->value(QStringLiteral("status")).toVariant().toString()};
    }
};

// Card savings: « Exporter » and « Importer » each way, a member renamed on both devices and one
// deleted on B before it imports.
TEST_F(EchangesManuels, EpargneALaCarteUnMembreRenommeDesDeuxCotesEtUnSupprimeFinissentPareilsPartout)
{
    secteur = QStringLiteral("EPARGNE A LA CARTE");
    auto& svc = EpargneCarteService::instance();
    const QString du = QStringLiteral("2026-12-01"), au = QStringLiteral("2026-12-31"), t = QStringLiteral("membres_epargnes_cartes");
    sur("A");
    const QString x1 = attendre(svc.addMembre({{"nom", "Membre X1"}, {"prenom", "Jean"}}));
    const QString x2 = attendre(svc.addMembre({{"nom", "Membre X2"}, {"prenom", "Rose"}}));
    EXPECT_EQ(attendre(svc.exportVersServeur(du, au)), 2);

    sur("B");
    EXPECT_EQ(attendre(svc.importerDepuisServeur(du, au)), 2);
    tient(t, x1, "nom", "Membre X1", "0");
    attendre(svc.updateMembre(x1, {{"nom", "Edit B"}}));
    attendre(svc.deleteMembre(x2));

    sur("A");
    attendre(svc.updateMembre(x1, {{"nom", "Edit A"}}));
    EXPECT_EQ(attendre(svc.exportVersServeur(du, au)), 1) << "seul le membre changé ici part";

    sur("B");
    attendre(svc.importerDepuisServeur(du, au));
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Membre X2", "1");
    EXPECT_EQ(attendre(svc.exportVersServeur(du, au)), 2);

    // A takes B's later change and its deletion; neither device has anything left to send.
    sur("A");
    attendre(svc.importerDepuisServeur(du, au));
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Membre X2", "1");
    const qsizetype requetes = serveur().requetesVers(EpargneCarteService::script).size();
    EXPECT_EQ(attendre(svc.exportVersServeur(du, au)), 0);
    sur("B");
    EXPECT_EQ(attendre(svc.exportVersServeur(du, au)), 0);
    EXPECT_EQ(serveur().requetesVers(EpargneCarteService::script).size(), requetes) << "une passe calme n'envoie rien";
    const auto copies = demo::epargne_carte::lignes(serveur(), t, "M1");
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies.at(0).value("nom").toString(), "Edit B");
    EXPECT_EQ(copies.at(1).value("status").toString(), "1");
    EXPECT_EQ(auServeur(t, x1, "nom"), (QStringList{"Edit B", "0"})) << "la synchronisation sert la même copie";
}

// The server keeps one copy of each row for every road: a member the background upload sent is
// what the other device's « Importer » takes, and a change sent by « Exporter » is what the
// background download brings.
TEST_F(EchangesManuels, EpargneALaCarteLEnvoiEnFondEtLEchangeManuelTiennentLaMemeCopie)
{
    secteur = QStringLiteral("EPARGNE A LA CARTE");
    auto& svc = EpargneCarteService::instance();
    const QString du = QStringLiteral("2026-12-01"), au = QStringLiteral("2026-12-31"), t = QStringLiteral("membres_epargnes_cartes");
    sur("A");
    const QString x1 = attendre(svc.addMembre({{"nom", "Membre X1"}}));
    attendre(AutoSyncService::instance().syncNow(true, true));
    ASSERT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
    EXPECT_EQ(attendre(svc.exportVersServeur(du, au)), 0) << "la passe l'a déjà envoyé";

    sur("B");
    EXPECT_EQ(attendre(svc.importerDepuisServeur(du, au)), 1);
    tient(t, x1, "nom", "Membre X1", "0");
    attendre(svc.updateMembre(x1, {{"nom", "Edit B"}}));
    EXPECT_EQ(attendre(svc.exportVersServeur(du, au)), 1);

    sur("A");
    RefsPullService::instance().reinitialiser();
    attendre(RefsPullService::instance().pull());
    tient(t, x1, "nom", "Edit B", "0");
}

// The rental items' « Exporter » and « Importer », the same way.
TEST_F(EchangesManuels, ArticlesDeLocationUnArticleRenommeDesDeuxCotesEtUnSupprimeFinissentPareilsPartout)
{
    secteur = QStringLiteral("TRANSPORT ET LOGISTIQUE");
    namespace li = location_items;
    const QString t = QStringLiteral("loc_items");
    const auto saisie = [](const QString& nom) { return li::SaisieItem{nom, QStringLiteral("100"), QStringLiteral("VEHICULE"), QStringLiteral("JOUR"), QStringLiteral("USD")}; };
    const auto id = [&](const QString& iu) { return bdd().db().scalaire("SELECT id FROM loc_items WHERE iu = ?", {iu}).toLongLong(); };
    sur("A");
    location_contrats::verifierColonnes();
    const QString x1 = attendre(li::ajouter(saisie("Camion")));
    const QString x2 = attendre(li::ajouter(saisie("Tente")));
    EXPECT_TRUE(attendre(li::exporter()).succes);

    sur("B");
    location_contrats::verifierColonnes();
    EXPECT_TRUE(attendre(li::importer()).succes);
    tient(t, x1, "designation", "Camion", "0");
    attendre(li::modifier(id(x1), saisie("Edit B")));
    attendre(li::supprimer(id(x2)));

    sur("A");
    attendre(li::modifier(id(x1), saisie("Edit A")));
    EXPECT_TRUE(attendre(li::exporter()).succes);

    sur("B");
    EXPECT_TRUE(attendre(li::importer()).succes);
    tient(t, x1, "designation", "Edit B", "0");
    tient(t, x2, "designation", "Tente", "1");
    EXPECT_TRUE(attendre(li::exporter()).succes);

    sur("A");
    EXPECT_TRUE(attendre(li::importer()).succes);
    tient(t, x1, "designation", "Edit B", "0");
    tient(t, x2, "designation", "Tente", "1");
    EXPECT_EQ(attendre(li::exporter()).message, "Aucun article de location à synchroniser");
    sur("B");
    EXPECT_EQ(attendre(li::exporter()).message, "Aucun article de location à synchroniser");
    const auto copies = demo::transport::lignesTransport(serveur(), t, "M1");
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(auServeur(t, x1, "designation"), (QStringList{"Edit B", "0"}));
    EXPECT_EQ(auServeur(t, x2, "designation"), (QStringList{"Tente", "1"}));
}

// The taxpayers' « Exporter » and « Importer »; the server's list holds its live taxpayers only,
// so a deletion reaches the other device by its background download.
TEST_F(EchangesManuels, ContribuablesUnRenommeDesDeuxCotesEtUnSupprimeFinissentPareilsPartout)
{
    secteur = QStringLiteral("COLLECTE DES TAXES / PAIEMENTS");
    const taxes::Famille f = ContribuablesTaxesScreen::famille();
    const QString t = f.table;
    const auto ajouter = [&](const QString& iu, const QString& nom) {
        bdd().insert(t, {{"iu", iu}, {"nom_contribuable", nom}, {"code_contribuable", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    };
    sur("A");
    ajouter("C1", "Mbuyi");
    ajouter("C2", "Ilunga");
    EXPECT_EQ(attendre(taxes::exporter(f, "M1")), 2);

    sur("B");
    EXPECT_EQ(attendre(taxes::importer(f, "M1")), 2);
    ASSERT_EQ(bdd().update(t, {{"nom_contribuable", "Edit B"}}, "iu = ?", {"C1"}), 1);
    ASSERT_EQ(bdd().update(t, {{"status", "1"}}, "iu = ?", {"C2"}), 1);

    sur("A");
    ASSERT_EQ(bdd().update(t, {{"nom_contribuable", "Edit A"}}, "iu = ?", {"C1"}), 1);
    EXPECT_EQ(attendre(taxes::exporter(f, "M1")), 1);

    sur("B");
    attendre(taxes::importer(f, "M1"));
    tient(t, "C1", "nom_contribuable", "Edit B", "0");
    tient(t, "C2", "nom_contribuable", "Ilunga", "1");
    EXPECT_EQ(attendre(taxes::exporter(f, "M1")), 2);

    sur("A");
    attendre(taxes::importer(f, "M1"));
    tient(t, "C1", "nom_contribuable", "Edit B", "0");
    RefsPullService::instance().reinitialiser();
    attendre(RefsPullService::instance().pull());
    tient(t, "C2", "nom_contribuable", "Ilunga", "1");
    EXPECT_EQ(attendre(taxes::exporter(f, "M1")), 0);
    EXPECT_EQ(auServeur(t, "C1", "nom_contribuable"), (QStringList{"Edit B", "0"}));
    EXPECT_EQ(auServeur(t, "C2", "nom_contribuable"), (QStringList{"Ilunga", "1"}));
}

// The learners screens of a school's local network: « Envoyer » and « Recevoir » on two serving
// devices of the branch.
TEST_F(EchangesManuels, ApprenantsDuReseauUnRenommeDesDeuxCotesEtUnSupprimeFinissentPareilsPartout)
{
    secteur = QStringLiteral("ECOLE");
    const QString t = QStringLiteral("apprenants");
    const auto id = [&](const QString& iu) { return bdd().db().scalaire("SELECT id FROM apprenants WHERE iu = ?", {iu}).toLongLong(); };
    const auto echanger = [&](bool envoyer) {
        ApprenantsServeurScreen ecran;
        ASSERT_TRUE(attendreQue([&] { return ecran.chargements() > 0; }));
        attendre(envoyer ? ecran.envoiApprenants() : ecran.recevoirApprenants());
    };
    const auto renommer = [&](const QString& iu, const QString& nom) {
        QVariantMap l = bdd().rawQuery("SELECT * FROM apprenants WHERE iu = ?", {iu}).value(0);
        l.insert("nom", nom);
        EXPECT_EQ(apprenants_reseau::modifier(id(iu), l), 1);
    };
    sur("A");
    const QString x1 = apprenants_reseau::inserer({{"nom", "Tshala"}, {"prenom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}).value("iu").toString();
    const QString x2 = apprenants_reseau::inserer({{"nom", "Ilunga"}, {"prenom", "Rose"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}).value("iu").toString();
    echanger(true);

    sur("B");
    echanger(false);
    tient(t, x1, "nom", "Tshala", "0");
    renommer(x1, "Edit B");
    EXPECT_EQ(apprenants_reseau::supprimer(id(x2)), 1);

    sur("A");
    renommer(x1, "Edit A");
    echanger(true);

    sur("B");
    echanger(false);
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Ilunga", "1");
    echanger(true);

    sur("A");
    echanger(false);
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Ilunga", "1");
    const qsizetype envois = serveur().requetesVers("/zolt/mob/sync_apprenants.php").size();
    echanger(true);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_apprenants.php").size(), envois) << "rien n'attend : rien ne part";
    EXPECT_EQ(auServeur(t, x1, "nom"), (QStringList{"Edit B", "0"}));
    EXPECT_EQ(auServeur(t, x2, "nom"), (QStringList{"Ilunga", "1"}));
}

// The restaurant's waiters: sent by the background upload, taken by the waiters' « Recevoir » on B
// and by the server import on A, a waiter renamed on both devices and one deleted on B.
TEST_F(EchangesManuels, ServeursDuRestaurantUnRenommeDesDeuxCotesEtUnSupprimeFinissentPareilsPartout)
{
    secteur = QStringLiteral("RESTAURANT");
    const QString t = QStringLiteral("serveurs");
    const auto passe = [&] {
        attendre(AutoSyncService::instance().syncNow(true, true));
        EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
    };
    const auto renommer = [&](const QString& iu, const QVariantMap& champs) { ASSERT_EQ(bdd().update(t, champs, "iu = ?", {iu}), 1); };
    sur("A");
    for (const char* nom : {"Awa", "Jean"})
        bdd().insert(t, {{"nom", nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}, Conflit::Remplacer);
    passe();
    // The upload gave each waiter his key.
    const QString x1 = bdd().db().scalaire("SELECT iu FROM serveurs WHERE nom = 'Awa'").toString();
    const QString x2 = bdd().db().scalaire("SELECT iu FROM serveurs WHERE nom = 'Jean'").toString();
    ASSERT_FALSE(x1.isEmpty());

    sur("B");
    EXPECT_EQ(attendre(restaurant::recevoirServeurs()), QStringLiteral("Serveurs importés avec succès!"));
    tient(t, x1, "nom", "Awa", "0");
    renommer(x1, {{"nom", "Edit B"}});
    renommer(x2, {{"status", "1"}});

    sur("A");
    renommer(x1, {{"nom", "Edit A"}});
    passe();

    sur("B");
    attendre(restaurant::recevoirServeurs());
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Jean", "1");
    passe();

    sur("A");
    attendre(AutoSyncService::instance().importerManuel(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Jean", "1");
    sur("B");
    attendre(restaurant::recevoirServeurs());
    tient(t, x1, "nom", "Edit B", "0");
    EXPECT_EQ(auServeur(t, x1, "nom"), (QStringList{"Edit B", "0"}));
    EXPECT_EQ(auServeur(t, x2, "nom"), (QStringList{"Jean", "1"}));
}
}
}
