// The screens' exchanges by hand with the server, between two devices of one merchant: A makes
// rows and sends them, B takes them; each device then changes a row (the same one, renamed on
// both) and B deletes another before it receives. A row changed or deleted here and not sent yet
// keeps its change through a download; what each device sends reaches the other, the later change
// winning; every key is one live row on each device and on the server; an exchange with nothing
// changed sends nothing.
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/zones_abonnes_screen.h"
#include "appareils_de_test.h"
#include "change/change_services.h"
#include "change/devises.h"
#include "change/journal_caisse.h"
#include "depenses/depenses_donnees.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/ecran_reference.h"
#include "epargne_carte/epargne_carte_service.h"
#include "factures/envois_jour.h"
#include "fixture.h"
#include "location/location_contrats.h"
#include "location/location_items.h"
#include "mobile_money/resaux.h"
#include "plateforme/horloge.h"
#include "proforma/proforma_service.h"
#include "restaurant/echange_tables.h"
#include "scripts_epargne_carte.h"
#include "scripts_sync.h"
#include "scripts_transport.h"
#include "services/auto_sync_service.h"
#include "services/caisse_change_service.h"
#include "services/mirror_service.h"
#include "services/refs_pull_service.h"
#include "stock/outils_stock.h"
#include "taxes/contribuables_taxes_screen.h"
#include "taxes/outils_taxes.h"
#include "transport/registres_transport.h"
#include "tresorerie/caisse_store.h"
#include "ventes/import_export_ventes.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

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
    // The device, its background upload off: only the exchanges by hand carry its changes.
    void surSansEnvoiAutomatique(const QString& appareil)
    {
        sur(appareil);
        prefs().setString("auto_sync_active", "non");
    }
    // The rows the requests to `script` of that action carried in their field `champ` since the
    // `depuis`-th request to it.
    int lignesEnvoyees(const QString& script, const QString& action, const QString& champ, qsizetype depuis = 0)
    {
        int n = 0;
        const QList<demo::Requete> r = serveur().requetesVers(script);
        for (qsizetype i = depuis; i < r.size(); ++i)
            if (r.at(i).champ("action") == action) n += int(QJsonDocument::fromJson(r.at(i).champ(champ).toUtf8()).array().size());
        return n;
    }
    // Operations of a table whose rows a user deletes and never renames, added on A by `ajouter`
    // and exchanged by `echanger` (« Exporter » when true): one deleted on B before it imports and
    // another deleted on A end deleted on both devices and the server, the third live; each
    // « Exporter » sends only what changed on its device, and a quiet one nothing.
    void operationsSupprimeesDeChaqueCote(const QString& t, const QString& script, const std::function<void(const QString&, const QString&)>& ajouter,
                                          const std::function<void(bool)>& echanger)
    {
        const auto supprimer = [&](const QString& iu) { ASSERT_EQ(bdd().update(t, {{"status", "1"}}, "iu = ?", {iu}), 1); };
        const auto envoyees = [&](qsizetype depuis) { return lignesEnvoyees(script, "sync_export", "operations", depuis); };
        surSansEnvoiAutomatique("A");
        ajouter("X1", "Amani");
        ajouter("X2", "Baraka");
        ajouter("X3", "Chance");
        echanger(true);
        EXPECT_EQ(envoyees(0), 3);

        surSansEnvoiAutomatique("B");
        echanger(false);
        tient(t, "X1", "client", "Amani", "0");
        supprimer("X2");

        sur("A");
        supprimer("X1");
        qsizetype avant = serveur().requetesVers(script).size();
        echanger(true);
        EXPECT_EQ(envoyees(avant), 1) << "seule l'opération changée ici part";

        sur("B");
        echanger(false);
        tient(t, "X1", "client", "Amani", "1");
        tient(t, "X2", "client", "Baraka", "1");
        avant = serveur().requetesVers(script).size();
        echanger(true);
        EXPECT_EQ(envoyees(avant), 1);

        sur("A");
        echanger(false);
        tient(t, "X1", "client", "Amani", "1");
        tient(t, "X2", "client", "Baraka", "1");
        tient(t, "X3", "client", "Chance", "0");
        avant = serveur().requetesVers(script).size();
        echanger(true);
        sur("B");
        tient(t, "X3", "client", "Chance", "0");
        echanger(true);
        EXPECT_EQ(envoyees(avant), 0) << "une passe calme n'envoie rien";
        EXPECT_EQ(auServeur(t, "X1", "client"), (QStringList{"Amani", "1"}));
        EXPECT_EQ(auServeur(t, "X2", "client"), (QStringList{"Baraka", "1"}));
        EXPECT_EQ(auServeur(t, "X3", "client"), (QStringList{"Chance", "0"}));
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

// The server import's categories and waiters: sent by the background upload, each renamed on
// both devices and one of each deleted on B before it imports; each is found by its key, never by
// the name that differs on each side.
TEST_F(EchangesManuels, CategoriesEtServeursRenommesDesDeuxCotesFinissentPareilsParLImport)
{
    secteur = QStringLiteral("RESTAURANT");
    const auto passe = [&] {
        attendre(AutoSyncService::instance().syncNow(true, true));
        EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
    };
    const auto importer = [] { attendre(AutoSyncService::instance().importerManuel(QDate(2026, 12, 1), QDate(2026, 12, 31))); };
    const auto changer = [&](const QString& t, const QString& iu, const QVariantMap& champs) { ASSERT_EQ(bdd().update(t, champs, "iu = ?", {iu}), 1); };
    // Table, its name column, and the two rows A makes.
    const QList<std::tuple<QString, QString, QStringList>> tables = {{"categories", "categorie", {"Boissons", "Plats"}},
                                                                    {"serveurs", "nom", {"Awa", "Jean"}}};
    sur("A");
    for (const auto& [t, col, noms] : tables)
        for (const QString& nom : noms) {
            QVariantMap v{{col, nom}, {"idm", "M1"}, {"status", "0"}};
            if (t == QLatin1String("serveurs")) v.insert("id_suc", "S1");
            bdd().insert(t, v, Conflit::Remplacer);
        }
    passe();
    QHash<QString, QStringList> cles;
    for (const auto& [t, col, noms] : tables)
        for (const QString& nom : noms) {
            cles[t] << bdd().db().scalaire(QStringLiteral("SELECT iu FROM %1 WHERE %2 = ?").arg(t, col), {nom}).toString();
            ASSERT_FALSE(cles[t].last().isEmpty());
        }

    sur("B");
    importer();
    for (const auto& [t, col, noms] : tables) {
        tient(t, cles[t][0], col, noms[0], "0");
        changer(t, cles[t][0], {{col, "Edit B"}});
        changer(t, cles[t][1], {{"status", "1"}});
    }

    sur("A");
    for (const auto& [t, col, noms] : tables) changer(t, cles[t][0], {{col, "Edit A"}});
    passe();

    // B's changes wait to go up: the import keeps them, and adds no row beside them.
    sur("B");
    importer();
    for (const auto& [t, col, noms] : tables) {
        tient(t, cles[t][0], col, "Edit B", "0");
        tient(t, cles[t][1], col, noms[1], "1");
    }
    passe();

    sur("A");
    importer();
    for (const auto& [t, col, noms] : tables) {
        tient(t, cles[t][0], col, "Edit B", "0");
        tient(t, cles[t][1], col, noms[1], "1");
        EXPECT_EQ(auServeur(t, cles[t][0], col), (QStringList{"Edit B", "0"}));
        EXPECT_EQ(auServeur(t, cles[t][1], col), (QStringList{noms[1], "1"}));
    }
    // A quiet round sends nothing of them.
    const qsizetype avant = serveur().requetes().size();
    passe();
    sur("B");
    importer();
    passe();
    for (const auto& [t, col, noms] : tables) tient(t, cles[t][0], col, "Edit B", "0");
    EXPECT_TRUE(clesEnvoyeesDepuis(serveur(), avant).isEmpty()) << clesEnvoyeesDepuis(serveur(), avant).join(',').toStdString();
}

// A product the server holds without a key, received by three devices, each of which gives it a
// provisional key of its own: A changes it and sends it first, B changes it before it receives and
// sends it under its own key, C only receives. The server keeps A's key, stores B's upload under it
// and names it to B; C takes it from its online copy. One key for the product everywhere, one row
// on each device and on the server, the later change kept and the stock unchanged.
TEST_F(EchangesManuels, UnProduitQueLeServeurTientSansCleFinitAvecUneSeuleClePartout)
{
    const auto passe = [&] {
        attendre(AutoSyncService::instance().syncNow(true, true));
        EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
    };
    const auto importer = [] { attendre(AutoSyncService::instance().importerManuel(QDate(2026, 12, 1), QDate(2026, 12, 31))); };
    const auto cleIci = [&] {
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE barcode = '123'").toInt(), 1) << appareils->courant().toStdString();
        return bdd().db().scalaire("SELECT iu FROM produits WHERE barcode = '123'").toString();
    };
    const auto ici = [&](const char* colonne) { return bdd().db().scalaire(QStringLiteral("SELECT %1 FROM produits WHERE barcode = '123'").arg(colonne)); };
    const auto auServeurParCode = [&] {
        QList<QJsonObject> r;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), "produits", "M1"))
            if (o.value("barcode").toString() == QLatin1String("123")) r << o;
        return r;
    };
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", ""}, {"barcode", "123"}, {"produit", "Savon"}, {"qte", 10}, {"pa", 1}, {"pv", 2}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}},
                         QJsonObject{{"iu", ""}, {"barcode", "456"}, {"produit", "Sel"}, {"qte", 3}, {"pa", 1}, {"pv", 2}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}}});
    QHash<QString, QString> provisoires;
    // B and C hold products of their own first: the server's products take other row ids there.
    int propres = 0;
    for (const char* appareil : {"A", "B", "C"}) {
        sur(appareil);
        for (int i = 0; i < propres; ++i)
            bdd().insert("produits", {{"produit", QStringLiteral("Propre %1").arg(i)}, {"barcode", QStringLiteral("P%1%2").arg(appareil).arg(i)},
                                      {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}});
        ++propres;
        importer();
        provisoires.insert(appareil, cleIci());
        EXPECT_TRUE(provisoires.value(appareil).startsWith("LEG")) << provisoires.value(appareil).toStdString();
    }
    EXPECT_EQ(QSet<QString>(provisoires.cbegin(), provisoires.cend()).size(), 3) << "each device's provisional key is its own";

    sur("A");
    ASSERT_EQ(bdd().update("produits", {{"produit", "Savon A"}}, "barcode = ?", {"123"}), 1);
    passe();
    const QString cle = cleIci();
    EXPECT_EQ(cle, provisoires.value("A"));

    sur("B");
    ASSERT_EQ(bdd().update("produits", {{"produit", "Savon B"}, {"pv", 3.0}}, "barcode = ?", {"123"}), 1);
    passe();
    EXPECT_EQ(cleIci(), cle) << "B takes the key the server named";
    EXPECT_EQ(ici("etat").toString(), "ok");
    EXPECT_EQ(ici("produit").toString(), "Savon B");

    ASSERT_EQ(auServeurParCode().size(), 1) << "one row of the product on the server";
    EXPECT_EQ(auServeurParCode().first().value("iu").toString(), cle);
    EXPECT_EQ(auServeurParCode().first().value("produit").toString(), "Savon B");
    EXPECT_DOUBLE_EQ(auServeurParCode().first().value("qte").toDouble(), 10);

    // C changed nothing: its online copy brings the product with its key.
    sur("C");
    prefs().setString("internet_only", "oui");
    attendre(MirrorService::instance().importProduitsDelta(true));
    EXPECT_EQ(cleIci(), cle);
    EXPECT_EQ(ici("produit").toString(), "Savon B");

    sur("A");
    importer();
    EXPECT_EQ(cleIci(), cle);
    EXPECT_EQ(ici("produit").toString(), "Savon B");
    EXPECT_DOUBLE_EQ(ici("pv").toDouble(), 3);
    for (const char* appareil : {"A", "B", "C"}) {
        sur(appareil);
        EXPECT_DOUBLE_EQ(ici("qte").toDouble(), 10) << appareil;
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE barcode = '456'").toInt(), 1) << appareil;
    }
    // A quiet round sends nothing more of it.
    const qsizetype avant = serveur().requetes().size();
    sur("B");
    passe();
    sur("A");
    passe();
    EXPECT_TRUE(clesEnvoyeesDepuis(serveur(), avant).isEmpty()) << clesEnvoyeesDepuis(serveur(), avant).join(',').toStdString();
    EXPECT_EQ(auServeurParCode().size(), 1);
}

// A product the server holds without a key, which A made and holds under the key it gave it: B
// changes it first and sends it, so the server keeps B's provisional key, which C then takes. A
// takes it too, its maker's key giving way: from the answer to its own upload of a change (the
// first product) or from its download (the second, unchanged on A). One key and one row of each
// product everywhere, the stock kept, nothing sent by quiet passes.
TEST_F(EchangesManuels, LeFabricantDUnProduitPrendAussiLaCleQueLeServeurAGardee)
{
    const auto passe = [&] {
        attendre(AutoSyncService::instance().syncNow(true, true));
        EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
    };
    const auto importer = [] { attendre(AutoSyncService::instance().importerManuel(QDate(2026, 12, 1), QDate(2026, 12, 31))); };
    const auto cleIci = [&](const char* code) {
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE barcode = ?", {code}).toInt(), 1) << appareils->courant().toStdString();
        return bdd().db().scalaire("SELECT iu FROM produits WHERE barcode = ?", {code}).toString();
    };
    const auto ici = [&](const char* code, const char* colonne) {
        return bdd().db().scalaire(QStringLiteral("SELECT %1 FROM produits WHERE barcode = ?").arg(colonne), {code});
    };
    const auto auServeur = [&](const char* code) {
        QList<QJsonObject> r;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), "produits", "M1"))
            if (o.value("barcode").toString() == QLatin1String(code)) r << o;
        return r;
    };
    const auto produit = [](const char* code, const char* nom) {
        return QJsonObject{{"iu", ""}, {"barcode", code}, {"produit", nom}, {"qte", 4}, {"pa", 1}, {"pv", 2}, {"idm", "M1"},
                           {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}};
    };
    demo::stockerLignes(serveur(), "produits", "M1", {produit("123", "Savon"), produit("456", "Sel")});

    // A's own keys, as the device that made the products gave them; the server never got them.
    sur("A");
    importer();
    ASSERT_EQ(bdd().db().execute("UPDATE produits SET iu = 'PRDA' || barcode WHERE barcode IN ('123', '456')"), 2);
    EXPECT_EQ(ici("123", "etat").toString(), "ok");

    sur("B");
    importer();
    ASSERT_EQ(bdd().update("produits", {{"produit", "Savon B"}}, "barcode IN ('123', '456')", {}), 2);
    passe();
    const QString cle123 = cleIci("123"), cle456 = cleIci("456");
    EXPECT_TRUE(cle123.startsWith("LEG")) << cle123.toStdString();
    ASSERT_EQ(auServeur("123").size(), 1);
    EXPECT_EQ(auServeur("123").first().value("iu").toString(), cle123);
    EXPECT_EQ(auServeur("456").first().value("iu").toString(), cle456);

    sur("C");
    importer();
    EXPECT_EQ(cleIci("123"), cle123);
    EXPECT_EQ(cleIci("456"), cle456);

    // A changes the first product and sends it under its own key: the server stores it under
    // B's and names that key in its answer.
    sur("A");
    ASSERT_EQ(bdd().update("produits", {{"pv", 5.0}}, "barcode = ?", {"123"}), 1);
    passe();
    EXPECT_EQ(cleIci("123"), cle123) << "the maker takes the key the server kept";
    EXPECT_EQ(ici("123", "etat").toString(), "ok");
    ASSERT_EQ(auServeur("123").size(), 1) << "one row of the product on the server";
    EXPECT_DOUBLE_EQ(auServeur("123").first().value("pv").toDouble(), 5);
    // The second product, unchanged here, takes it from the download.
    importer();
    EXPECT_EQ(cleIci("456"), cle456);
    EXPECT_EQ(ici("456", "produit").toString(), "Savon B");
    EXPECT_EQ(ici("456", "etat").toString(), "ok");

    for (const char* appareil : {"B", "C"}) {
        sur(appareil);
        importer();
        EXPECT_EQ(cleIci("123"), cle123) << appareil;
        EXPECT_DOUBLE_EQ(ici("123", "pv").toDouble(), 5) << appareil;
    }
    for (const char* appareil : {"A", "B", "C"}) {
        sur(appareil);
        for (const char* code : {"123", "456"}) EXPECT_DOUBLE_EQ(ici(code, "qte").toDouble(), 4) << appareil << " " << code;
    }
    // Quiet passes send nothing more of them, and the server keeps one row of each.
    const qsizetype avant = serveur().requetes().size();
    for (const char* appareil : {"A", "B", "C", "A"}) {
        sur(appareil);
        passe();
    }
    EXPECT_TRUE(clesEnvoyeesDepuis(serveur(), avant).isEmpty()) << clesEnvoyeesDepuis(serveur(), avant).join(',').toStdString();
    EXPECT_EQ(auServeur("123").size(), 1);
    EXPECT_EQ(auServeur("456").size(), 1);
    for (const char* code : {"123", "456"}) EXPECT_DOUBLE_EQ(auServeur(code).first().value("qte").toDouble(), 4) << code;
}

// The rows requests carried in their field `champ`, over every request since the `depuis`-th
// one that `garder` keeps.
int lignesRecues(const demo::ServeurDemo& serveur, qsizetype depuis, const std::function<bool(const demo::Requete&)>& garder, const QString& champ)
{
    int n = 0;
    const QList<demo::Requete>& r = serveur.requetes();
    for (qsizetype i = depuis; i < r.size(); ++i)
        if (garder(r.at(i))) n += int(QJsonDocument::fromJson(r.at(i).champ(champ).toUtf8()).array().size());
    return n;
}

// Two « Exporter » of one table called together, as a screen's button and another road may: the
// second reads the rows once the first marked them, so the server receives each waiting row
// once, and a row changed afterwards goes alone.
TEST_F(EchangesManuels, DeuxExportsDUneTableLancesEnsembleEnvoientChaqueLigneUneFois)
{
    struct Cas {
        const char* secteur;
        QString table;
        std::function<void(const QString& iu)> ajouter;
        std::function<QCoro::Task<int>()> exporter;   // the rows it says it sent
        QString action;
        QString champ;
    };
    const taxes::Famille f = ContribuablesTaxesScreen::famille();
    const QList<Cas> cas = {
        {"COLLECTE DES TAXES / PAIEMENTS", f.table,
         [&](const QString& iu) {
             bdd().insert(f.table, {{"iu", iu}, {"nom_contribuable", iu}, {"code_contribuable", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
         },
         [f]() -> QCoro::Task<int> { co_return co_await taxes::exporter(f, "M1"); }, f.actionLot, f.champLot},
        {"CHANGE ET MOBILE MONEY", QStringLiteral("devises"),
         [&](const QString& iu) { bdd().insert("devises", {{"iu", iu}, {"devise", iu}, {"idm", "M1"}, {"status", "0"}}); },
         []() -> QCoro::Task<int> {
             const auto n = co_await DevisesPage::envoyerAuServeur("M1");
             co_return n ? n->first + n->second : 0;
         },
         QStringLiteral("sync_export"), QStringLiteral("devises")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.secteur);
        secteur = QString::fromUtf8(c.secteur);
        surSansEnvoiAutomatique(QStringLiteral("A%1").arg(c.table));
        for (const char* iu : {"K1", "K2", "K3"}) c.ajouter(QString::fromLatin1(iu));
        const auto recues = [&](qsizetype depuis) {
            return lignesRecues(serveur(), depuis, [&](const demo::Requete& r) { return r.champ("action") == c.action; }, c.champ);
        };
        const auto ensemble = [&] {
            QCoro::Task<int> premier = c.exporter();
            QCoro::Task<int> second = c.exporter();
            const int a = attendre(std::move(premier));
            return qMakePair(a, attendre(std::move(second)));
        };
        qsizetype avant = serveur().requetes().size();
        EXPECT_EQ(ensemble(), qMakePair(3, 0));
        EXPECT_EQ(recues(avant), 3) << "each waiting row sent once";
        EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE etat = 'no'").arg(c.table)).toInt(), 0);

        ASSERT_EQ(bdd().update(c.table, {{"status", "1"}}, "iu = ?", {"K2"}), 1);
        avant = serveur().requetes().size();
        EXPECT_EQ(ensemble(), qMakePair(1, 0));
        EXPECT_EQ(recues(avant), 1);
    }
}

// A day's push of the journal rows, and a period's export of the sales and of the journal rows,
// send the rows waiting to go up and mark them sent: the background pass after them sends none of
// them again, nor does an export after the pass.
TEST_F(EchangesManuels, UnEnvoiDuJourOuDeLaPeriodeMarqueCeQuIlAEnvoyeEtLaPasseNeLeRenvoiePas)
{
    const auto passe = [&] {
        attendre(AutoSyncService::instance().syncNow(true, true));
        EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
    };
    const auto parLaPasse = [&](const char* action, qsizetype depuis) {
        return lignesRecues(serveur(), depuis, [&](const demo::Requete& r) { return r.champ("action") == QLatin1String(action); }, "data");
    };
    const auto versScript = [&](const char* script, const char* champ, qsizetype depuis) {
        return lignesRecues(serveur(), depuis, [&](const demo::Requete& r) { return r.chemin == QLatin1String(script); }, champ);
    };
    sur("A");
    // The day's push takes the last three days' rows; the period's exports, this month's.
    const QDate jour = Horloge::maintenant().date();
    const QString aujourdhui = jour.toString(QStringLiteral("yyyy-MM-dd"));
    const QString debut = QDate(jour.year(), jour.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    const auto journalier = [&](const QString& iu) {
        bdd().insert("journaliers", {{"iu", iu}, {"facture", "F" + iu}, {"client", "Awa"}, {"montant", 10}, {"devise", "FC"}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "0"}, {"date_operation", aujourdhui}});
    };
    const auto vente = [&](const QString& iu) {
        bdd().insert("ventes", {{"iu", iu}, {"facture", "F" + iu}, {"barcode", "123"}, {"produit", "Savon"}, {"qte", 1}, {"pv", 2}, {"tot_pv", 2},
                                {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", aujourdhui}});
    };
    for (const char* iu : {"J1", "J2", "J3"}) journalier(QString::fromLatin1(iu));
    qsizetype avant = serveur().requetes().size();
    attendre(EnvoisJour(bdd(), {}).envoiJournaliers());
    EXPECT_EQ(versScript("/zolt/mob/sync_journaliers.php", "journaliers", avant), 3);
    avant = serveur().requetes().size();
    passe();
    EXPECT_EQ(parLaPasse("sync_journaliers", avant), 0) << "the day's push marked what it sent";
    // Pushed again, nothing waits: nothing goes.
    avant = serveur().requetes().size();
    attendre(EnvoisJour(bdd(), {}).envoiJournaliers());
    EXPECT_EQ(versScript("/zolt/mob/sync_journaliers.php", "journaliers", avant), 0);

    // A row changed after the push goes once, by whichever road comes first.
    ASSERT_EQ(bdd().update("journaliers", {{"montant", 12}}, "iu = ?", {"J2"}), 1);
    avant = serveur().requetes().size();
    attendre(SalesImportExportService::envoiJournaliers(nullptr, debut, aujourdhui));
    EXPECT_EQ(versScript("/zolt/mob/sync_journaliers.php", "journaliers", avant), 1);
    passe();
    EXPECT_EQ(parLaPasse("sync_journaliers", avant), 0);

    // The sales the pass sent are not sent again by the period's export; one changed since is.
    for (const char* iu : {"V1", "V2", "V3"}) vente(QString::fromLatin1(iu));
    avant = serveur().requetes().size();
    passe();
    EXPECT_EQ(parLaPasse("sync_ventes", avant), 3);
    ASSERT_EQ(bdd().update("ventes", {{"qte", 2}, {"tot_pv", 4}}, "iu = ?", {"V3"}), 1);
    avant = serveur().requetes().size();
    attendre(SalesImportExportService::envoiVentes(nullptr, debut, aujourdhui));
    EXPECT_EQ(versScript("/zolt/mob/sync_ventes.php", "ventes", avant), 1);
    passe();
    EXPECT_EQ(parLaPasse("sync_ventes", avant), 0);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE etat = 'no'").toInt(), 0);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM journaliers WHERE etat = 'no'").toInt(), 0);
}

// The other uploads by hand (a screen's export, the day's push of the restaurant's tables and
// waiters), each of one table's waiting rows: two of them called together, then
// one beside a background pass (started before it, then after it): every waiting row reaches the
// server once, by whichever road read it first, and none is left waiting.
TEST_F(EchangesManuels, ChaqueEnvoiALaMainEnvoieUneFoisChaqueLigneEnAttenteMemeAuxCotesDeLaPasse)
{
    struct Cas {
        const char* secteur;
        QString table;
        std::function<void(const QString& iu)> ajouter;   // a row waiting to go up
        std::function<QCoro::Task<>()> envoyer;
        QString script;   // the upload's own script, and its field that carries the rows
        QString champ;
        QString action;   // the background pass's action for the table, empty when it does not send it
    };
    const auto ligne = [&](const QString& table, QVariantMap l) {
        for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}) l.insert(cle, valeur);
        bdd().insert(table, l);
    };
    const QDate du(2026, 12, 1), au(2026, 12, 31);
    std::unique_ptr<QWidget> ecran;   // the screen whose upload it is, opened on the case's device
    const QList<Cas> cas = {
        {"CHANGE ET MOBILE MONEY", "operations_mobile_money",
         [&](const QString& iu) {
             ligne("operations_mobile_money", {{"iu", iu}, {"client", iu}, {"reseau", "M-Pesa"}, {"id_reseau", "1"}, {"operation", "DEPOT"}, {"montant", 10.0},
                                               {"devise", "FC"}, {"date_operation", "2026-12-18"}});
         },
         [&]() -> QCoro::Task<> {
             if (!ecran) ecran = std::make_unique<ReseauxPage>();
             co_await static_cast<ReseauxPage*>(ecran.get())->exporterPeriode(du, au);
         },
         "/zolt/mob/api_operations_mobile_money.php", "operations", "sync_operations_mobile_money"},
        {"EPARGNE A LA CARTE", "membres_epargnes_cartes", [&](const QString& iu) { ligne("membres_epargnes_cartes", {{"iu", iu}, {"nom", iu}}); },
         []() -> QCoro::Task<> { co_await EpargneCarteService::instance().exportVersServeur("2026-12-01", "2026-12-31"); }, EpargneCarteService::script,
         "membres", "sync_membres_epargnes_cartes"},
        {"RESTAURANT", "approvisionner_caisse",
         [&](const QString& iu) {
             ligne("approvisionner_caisse", {{"iu", iu}, {"libelle", iu}, {"montant", 5.0}, {"devise", "FC"}, {"date_operation", "2026-12-18"}, {"etat", "no"}});
         },
         []() -> QCoro::Task<> { co_await tresorerie::envoyerEntrees("M1", "S1", QDate(2026, 12, 18), QDate(2026, 12, 18)); },
         tresorerie::scriptEnvoiEntrees, "approvisionnements", "sync_approvisionner_caisse"},
        {"ECOLE", "sections", [&](const QString& iu) { ligne("sections", {{"iu", iu}, {"nom", iu}, {"code", iu}}); },
         [&]() -> QCoro::Task<> {
             if (!ecran) ecran = std::make_unique<SectionsScreen>();
             co_await static_cast<SectionsScreen*>(ecran.get())->envoyerStructure();
         },
         "/zolt/mob/sync_sections.php", "sections", "sync_sections"},
        {"RESTAURANT", "tbl", [&](const QString& iu) { ligne("tbl", {{"iu", iu}, {"nom_tbl", iu}, {"serveur", "no"}}); },
         []() -> QCoro::Task<> { co_await restaurant::envoiTables(); }, "/zolt/mob/sync_tables.php", "tables", "sync_tables"},
        {"RESTAURANT", "tbl", [&](const QString& iu) { ligne("tbl", {{"iu", iu}, {"nom_tbl", iu}, {"serveur", "no"}}); },
         []() -> QCoro::Task<> {
             EnvoisJour jour(bdd(), {});
             co_await jour.envoiTables();
         },
         "/zolt/mob/sync_tables.php", "tables", "sync_tables"},
        {"RESTAURANT", "serveurs", [&](const QString& iu) { ligne("serveurs", {{"iu", iu}, {"nom", iu}}); },
         []() -> QCoro::Task<> { co_await restaurant::envoiServeurs(); }, "/zolt/mob/sync_serveurs.php", "serveurs", "sync_serveurs"},
        {"RESTAURANT", "serveurs", [&](const QString& iu) { ligne("serveurs", {{"iu", iu}, {"nom", iu}}); },
         []() -> QCoro::Task<> {
             EnvoisJour jour(bdd(), {});
             co_await jour.envoiServeurs();
         },
         "/zolt/mob/sync_serveurs.php", "serveurs", "sync_serveurs"},
        {"SERVICE ABONNEMENT", "zones_abonnes", [&](const QString& iu) { ligne("zones_abonnes", {{"iu", iu}, {"nom", iu}, {"date_creation", "2026-12-18"}}); },
         [&]() -> QCoro::Task<> {
             if (!ecran) ecran = std::make_unique<ZonesAbonnesScreen>();
             co_await static_cast<ZonesAbonnesScreen*>(ecran.get())->_reconcilier();
         },
         "/zolt/mob/api_zones.php", "zones", ""},
        {"SERVICE ABONNEMENT", "abonnes_service", [&](const QString& iu) { ligne("abonnes_service", {{"iu", iu}, {"nom", iu}}); },
         []() -> QCoro::Task<> { co_await AbonnesService::exportAll(nullptr); }, "/zolt/mob/sync_abonnes_service.php", "abonnes_service", ""},
        {"RESTAURANT", "proforma",
         [&](const QString& iu) { ligne("proforma", {{"iu", iu}, {"num", iu}, {"produit", "Savon"}, {"qte", 1.0}, {"date_operation", "2026-12-18"}}); },
         []() -> QCoro::Task<> { co_await proforma::envoiProformas(nullptr); }, "/zolt/mob/sync_proformas.php", "proformas", "sync_proformas"},
        {"RESTAURANT", "depenses",
         [&](const QString& iu) { ligne("depenses", {{"iu", iu}, {"motif", iu}, {"montant", 3.0}, {"devise", "FC"}, {"date_operation", "2026-12-18"}}); },
         []() -> QCoro::Task<> { co_await depenses::envoyer("M1", "S1", 500, std::chrono::seconds(30)); }, depenses::scriptEnvoi, "depenses",
         "sync_depenses"},
        {"RESTAURANT", "entre_sorties",
         [&](const QString& iu) {
             ligne("entre_sorties", {{"iu", iu}, {"barcode", "123"}, {"produit", "Savon"}, {"qte", 2.0}, {"operation", "Entree"}, {"date_operation", "2026-12-18"}});
         },
         []() -> QCoro::Task<> { co_await envoyerMouvementsEnAttente(); }, "/zolt/mob/sync_entrees.php", "entrees", "sync_entrees"},
    };
    int numero = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 (cas %2)").arg(c.table).arg(numero + 1).toStdString());
        secteur = QString::fromUtf8(c.secteur);
        sur(QStringLiteral("U%1").arg(++numero));
        const auto enAttente = [&] { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE etat = 'no'").arg(c.table)).toInt(); };
        // The rows the server received by either road since the `depuis`-th request.
        const auto recues = [&](qsizetype depuis) {
            const int aLaMain = lignesRecues(serveur(), depuis, [&](const demo::Requete& r) { return r.chemin == c.script; }, c.champ);
            const int parLaPasse = c.action.isEmpty() ? 0
                                                      : lignesRecues(serveur(), depuis,
                                                                     [&](const demo::Requete& r) {
                                                                         return r.chemin == QLatin1String("/zolt/mob/api_auto_sync.php") && r.champ("action") == c.action;
                                                                     },
                                                                     "data");
            return aLaMain + parLaPasse;
        };
        const auto calme = [] { EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); })); };
        const auto ajouter = [&](const QStringList& cles) {
            for (const QString& iu : cles) c.ajouter(iu);
            ASSERT_EQ(enAttente(), cles.size());
        };

        ajouter({"K1", "K2", "K3"});
        qsizetype avant = serveur().requetes().size();
        {
            QCoro::Task<> premier = c.envoyer();
            QCoro::Task<> second = c.envoyer();
            attendre(std::move(premier));
            attendre(std::move(second));
        }
        calme();
        EXPECT_EQ(recues(avant), 3) << "two uploads together";
        EXPECT_EQ(enAttente(), 0);

        for (const bool passeDAbord : {false, true}) {
            SCOPED_TRACE(passeDAbord ? "la passe puis l'envoi" : "l'envoi puis la passe");
            ajouter(passeDAbord ? QStringList{"P1", "P2", "P3"} : QStringList{"E1", "E2", "E3"});
            avant = serveur().requetes().size();
            std::optional<QCoro::Task<>> passe;
            if (passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
            QCoro::Task<> envoi = c.envoyer();
            if (!passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
            attendre(std::move(envoi));
            attendre(std::move(*passe));
            calme();
            EXPECT_EQ(recues(avant), 3) << "an upload beside a pass";
            EXPECT_EQ(enAttente(), 0);
        }
        ecran.reset();
    }
}

// A background pass that starts while an upload by hand of a table waits for the server's answer
// reads the table once the upload marked its rows: it sends none of them again.
TEST_F(EchangesManuels, UnePasseLanceePendantUnEnvoiALaMainNeRenvoiePasSesLignes)
{
    secteur = QStringLiteral("RESTAURANT");
    sur("A");
    for (const char* iu : {"D1", "D2", "D3"})
        bdd().insert("depenses", {{"iu", iu}, {"motif", iu}, {"montant", 3.0}, {"devise", "FC"}, {"date_operation", "2026-12-18"}, {"idm", "M1"},
                                  {"id_suc", "S1"}, {"status", "0"}});
    // The upload's answer comes late: the pass starts while the rows are on their way.
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}});
    lente.delaiMs = 2000;
    serveur().forcer(depenses::scriptEnvoi, lente);
    const qsizetype avant = serveur().requetes().size();
    QCoro::Task<depenses::ResultatEnvoi> envoi = depenses::envoyer("M1", "S1", 500, std::chrono::seconds(30));
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers(depenses::scriptEnvoi).size() > 0; }));
    QCoro::Task<> passe = AutoSyncService::instance().syncNow(true, true);
    const depenses::ResultatEnvoi r = attendre(std::move(envoi));
    attendre(std::move(passe));
    EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); }));
    serveur().nePlusForcer(depenses::scriptEnvoi);
    EXPECT_EQ(r.erreur, QString());
    EXPECT_EQ(r.marquees, 3);
    EXPECT_EQ(lignesRecues(serveur(), avant, [](const demo::Requete& q) { return q.chemin == depenses::scriptEnvoi; }, "depenses"), 3);
    EXPECT_EQ(lignesRecues(serveur(), avant, [](const demo::Requete& q) { return q.champ("action") == QLatin1String("sync_depenses"); }, "data"), 0)
        << "the pass read the table once the upload marked it";
    EXPECT_GT(std::count_if(serveur().requetes().cbegin() + avant, serveur().requetes().cend(),
                            [](const demo::Requete& q) { return q.chemin == QLatin1String("/zolt/mob/ping.php"); }),
              0)
        << "the pass ran";
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM depenses WHERE etat = 'no'").toInt(), 0);
}

// The currencies' « Exporter les données » and « Importer les données »: a currency renamed on both
// devices and one deleted on B before it imports.
TEST_F(EchangesManuels, DevisesUneDeviseRenommeeDesDeuxCotesEtUneSupprimeeFinissentPareillesPartout)
{
    secteur = QStringLiteral("CHANGE ET MOBILE MONEY");
    const QString t = QStringLiteral("devises");
    const auto ajouter = [&](const QString& iu, const QString& code) { bdd().insert(t, {{"iu", iu}, {"devise", code}, {"idm", "M1"}, {"status", "0"}}); };
    const auto changer = [&](const QString& iu, const QVariantMap& champs) { ASSERT_EQ(bdd().update(t, champs, "iu = ?", {iu}), 1); };
    const auto envoyes = [&] { return attendre(DevisesPage::envoyerAuServeur("M1")); };
    surSansEnvoiAutomatique("A");
    ajouter("X1", "USD");
    ajouter("X2", "EUR");
    EXPECT_EQ(envoyes(), (std::optional<QPair<int, int>>{{2, 0}}));

    surSansEnvoiAutomatique("B");
    EXPECT_EQ(attendre(DevisesPage::recevoirDuServeur("M1")).first, 2);
    tient(t, "X1", "devise", "USD", "0");
    changer("X1", {{"devise", "USDB"}});
    changer("X2", {{"status", "1"}});

    sur("A");
    changer("X1", {{"devise", "USDA"}});
    EXPECT_EQ(envoyes(), (std::optional<QPair<int, int>>{{0, 1}})) << "seule la devise changée ici part";

    sur("B");
    attendre(DevisesPage::recevoirDuServeur("M1"));
    tient(t, "X1", "devise", "USDB", "0");
    tient(t, "X2", "devise", "EUR", "1");
    EXPECT_EQ(envoyes(), (std::optional<QPair<int, int>>{{0, 2}}));

    sur("A");
    attendre(DevisesPage::recevoirDuServeur("M1"));
    tient(t, "X1", "devise", "USDB", "0");
    tient(t, "X2", "devise", "EUR", "1");
    const qsizetype requetes = serveur().requetesVers("/zolt/mob/api_devises.php").size();
    EXPECT_EQ(envoyes(), std::nullopt);
    sur("B");
    EXPECT_EQ(envoyes(), std::nullopt);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_devises.php").size(), requetes) << "une passe calme n'envoie rien";
    EXPECT_EQ(demo::lignesStockees(serveur(), t, "M1").size(), 2);
    EXPECT_EQ(auServeur(t, "X1", "devise"), (QStringList{"USDB", "0"}));
    EXPECT_EQ(auServeur(t, "X2", "devise"), (QStringList{"EUR", "1"}));
}

// The cash ledger's « Exporter » and « Importer »: a movement deleted on B before it imports and
// another deleted on A. A ledger row has no column a user renames: its deletion is its change.
TEST_F(EchangesManuels, JournalDeCaisseUnMouvementSupprimeDeChaqueCoteFinitPareilPartout)
{
    secteur = QStringLiteral("CHANGE ET MOBILE MONEY");
    const QString t = QStringLiteral("caisse_change"), du = QStringLiteral("2026-12-01"), au = QStringLiteral("2026-12-31");
    ContexteCaisse ctx;
    ctx.idm = QStringLiteral("M1");
    ctx.idSuc = QStringLiteral("S1");
    ctx.email = QStringLiteral("kasa@zolt.cd");
    ctx.nom = QStringLiteral("Kasa");
    ctx.admin = true;
    const auto cleDe = [&](const QString& devise) { return bdd().db().scalaire("SELECT iu FROM caisse_change WHERE devise = ?", {devise}).toString(); };
    const auto supprimer = [&](const QString& iu) { attendre(JournalCaisse::supprimer(ctx, bdd().rawQuery("SELECT * FROM caisse_change WHERE iu = ?", {iu}).value(0))); };
    const auto exporter = [&] { return attendre(JournalCaisse::exporter(ctx, du, au)); };
    const auto solde = [&](const QString& devise) { return MouvementsCaisse::soldeLocal("M1", "S1", ctx.email, devise); };
    surSansEnvoiAutomatique("A");
    for (const auto& [devise, montant] : {std::pair<const char*, double>{"USD", 100}, {"FC", 5000}, {"EUR", 10}})
        attendre(MouvementsCaisse::enregistrerInitial(ctx, "2026-12-18", devise, "S1", montant));
    const QString x1 = cleDe("USD"), x2 = cleDe("FC"), x3 = cleDe("EUR");
    ASSERT_EQ(exporter()->ajouts, 3);

    surSansEnvoiAutomatique("B");
    EXPECT_EQ(attendre(JournalCaisse::importer(ctx, du, au)).ajouts, 3);
    tient(t, x1, "devise", "USD", "0");
    supprimer(x2);

    sur("A");
    supprimer(x1);
    const qsizetype avant = serveur().requetesVers(CaisseChangeService::script()).size();
    EXPECT_EQ(exporter()->majs, 1);
    EXPECT_EQ(lignesEnvoyees(CaisseChangeService::script(), "sync_export", "operations", avant), 1) << "seul le mouvement changé ici part";

    sur("B");
    attendre(JournalCaisse::importer(ctx, du, au));
    tient(t, x1, "devise", "USD", "1");
    tient(t, x2, "devise", "FC", "1");
    EXPECT_EQ(exporter()->majs, 1);

    sur("A");
    attendre(JournalCaisse::importer(ctx, du, au));
    tient(t, x1, "devise", "USD", "1");
    tient(t, x2, "devise", "FC", "1");
    tient(t, x3, "devise", "EUR", "0");
    EXPECT_DOUBLE_EQ(solde("USD"), 0);
    EXPECT_DOUBLE_EQ(solde("EUR"), 10);
    const qsizetype requetes = serveur().requetesVers(CaisseChangeService::script()).size();
    EXPECT_EQ(exporter(), std::nullopt);
    sur("B");
    EXPECT_EQ(exporter(), std::nullopt);
    tient(t, x3, "devise", "EUR", "0");
    EXPECT_DOUBLE_EQ(solde("FC"), 0);
    EXPECT_DOUBLE_EQ(solde("EUR"), 10);
    EXPECT_EQ(serveur().requetesVers(CaisseChangeService::script()).size(), requetes) << "une passe calme n'envoie rien";
    EXPECT_EQ(auServeur(t, x1, "devise"), (QStringList{"USD", "1"}));
    EXPECT_EQ(auServeur(t, x2, "devise"), (QStringList{"FC", "1"}));
    EXPECT_EQ(auServeur(t, x3, "devise"), (QStringList{"EUR", "0"}));
}

// The exchange operations' and the mobile-money operations' « Exporter » and « Importer », each
// through its screen.
TEST_F(EchangesManuels, OperationsDeChangeUneSupprimeeDeChaqueCoteFinitPareillePartout)
{
    secteur = QStringLiteral("CHANGE ET MOBILE MONEY");
    const QString t = QStringLiteral("operations_changes");
    operationsSupprimeesDeChaqueCote(
        t, QStringLiteral("/zolt/mob/api_operations_change.php"),
        [&](const QString& iu, const QString& client) {
            bdd().insert(t, {{"iu", iu}, {"client", client}, {"provenance", "USD"}, {"restituer", "FC"}, {"montant_recu", 10.0}, {"montant_remis", 28000.0},
                             {"taux_applique", 2800.0}, {"profit", 50.0}, {"devise_profit", "FC"}, {"date_operation", "2026-12-18 09:00:00"}, {"idm", "M1"},
                             {"id_suc", "S1"}, {"status", "0"}});
        },
        [&](bool exporter) {
            ChangeServicesPage ecran;
            attendre(exporter ? ecran._exporterOperations(QDate(2026, 12, 1), QDate(2026, 12, 31)) : ecran._importOperations(QDate(2026, 12, 1), QDate(2026, 12, 31)));
        });
}

TEST_F(EchangesManuels, OperationsMobileMoneyUneSupprimeeDeChaqueCoteFinitPareillePartout)
{
    secteur = QStringLiteral("CHANGE ET MOBILE MONEY");
    const QString t = QStringLiteral("operations_mobile_money");
    operationsSupprimeesDeChaqueCote(
        t, QStringLiteral("/zolt/mob/api_operations_mobile_money.php"),
        [&](const QString& iu, const QString& client) {
            bdd().insert(t, {{"iu", iu}, {"client", client}, {"reseau", "M-Pesa"}, {"id_reseau", "1"}, {"operation", "DEPOT"}, {"montant", 10.0}, {"devise", "FC"},
                             {"date_operation", "2026-12-18"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        },
        [&](bool exporter) {
            ReseauxPage ecran;
            attendre(exporter ? ecran.exporterPeriode(QDate(2026, 12, 1), QDate(2026, 12, 31)) : ecran.importerPeriode(QDate(2026, 12, 1), QDate(2026, 12, 31)));
        });
}

// The transport's destinations register: « Exporter » and « Importer » through its screen, a
// destination renamed on both devices and one deleted on B before it imports.
TEST_F(EchangesManuels, DestinationsDuTransportUneRenommeeDesDeuxCotesEtUneSupprimeeFinissentPareillesPartout)
{
    secteur = QStringLiteral("TRANSPORT ET LOGISTIQUE");
    const QString t = QStringLiteral("destination_libelle"), script = QStringLiteral("/zolt/mob/sync_destination_libelle.php");
    const auto ajouter = [&](const QString& iu, const QString& libelle) {
        bdd().insert(t, {{"iu", iu}, {"libelle", libelle}, {"montant", 15.0}, {"devise", "USD"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    };
    const auto changer = [&](const QString& iu, const QVariantMap& champs) { ASSERT_EQ(bdd().update(t, champs, "iu = ?", {iu}), 1); };
    const auto echanger = [&](bool exporter) {
        DestinationsPage ecran;
        ASSERT_TRUE(attendreQue([&] { return !ecran.chargement(); }));
        attendre(exporter ? ecran.envoyer() : ecran.recevoir());
    };
    const auto envoyees = [&](qsizetype depuis) { return lignesEnvoyees(script, QString(), "destinations", depuis); };
    surSansEnvoiAutomatique("A");
    ajouter("X1", "Goma");
    ajouter("X2", "Bukavu");
    echanger(true);
    EXPECT_EQ(envoyees(0), 2);

    surSansEnvoiAutomatique("B");
    echanger(false);
    tient(t, "X1", "libelle", "Goma", "0");
    changer("X1", {{"libelle", "Edit B"}});
    changer("X2", {{"status", "1"}});

    sur("A");
    changer("X1", {{"libelle", "Edit A"}});
    qsizetype avant = serveur().requetesVers(script).size();
    echanger(true);
    EXPECT_EQ(envoyees(avant), 1) << "seule la destination changée ici part";

    sur("B");
    echanger(false);
    tient(t, "X1", "libelle", "Edit B", "0");
    tient(t, "X2", "libelle", "Bukavu", "1");
    echanger(true);

    sur("A");
    echanger(false);
    tient(t, "X1", "libelle", "Edit B", "0");
    tient(t, "X2", "libelle", "Bukavu", "1");
    avant = serveur().requetesVers(script).size();
    echanger(true);
    sur("B");
    echanger(true);
    EXPECT_EQ(serveur().requetesVers(script).size(), avant) << "une passe calme n'envoie rien";
    EXPECT_EQ(auServeur(t, "X1", "libelle"), (QStringList{"Edit B", "0"}));
    EXPECT_EQ(auServeur(t, "X2", "libelle"), (QStringList{"Bukavu", "1"}));
}

// The subscribers' zones: each load and each change of their screen reconciles with the server in
// one call, which sends the zones waiting to go up and takes the server's copy of the others. A
// zone renamed on both devices, and one deleted on B while it could not reach the server.
TEST_F(EchangesManuels, ZonesDAbonnesUneRenommeeDesDeuxCotesEtUneSupprimeeFinissentPareillesPartout)
{
    secteur = QStringLiteral("SERVICE ABONNEMENT");
    const QString t = QStringLiteral("zones_abonnes"), script = QStringLiteral("/zolt/mob/api_zones.php");
    const auto auRepos = [&](ZonesAbonnesScreen& e) { ASSERT_TRUE(attendreQue([&] { return !e.chargement() && !e.reconciliation(); })); };
    // The screen opened on the device, its load's reconciliation over, and `faire` done on it.
    const auto surLEcran = [&](const std::function<void(ZonesAbonnesScreen&)>& faire) {
        ZonesAbonnesScreen e;
        auRepos(e);
        if (faire) faire(e);
        auRepos(e);
    };
    const auto zone = [&](const QString& iu) { return bdd().rawQuery("SELECT * FROM zones_abonnes WHERE iu = ?", {iu}).value(0); };
    const auto envoyees = [&](qsizetype depuis) { return lignesEnvoyees(script, "sync_zones", "zones", depuis); };
    const auto auServeurZone = [&](const QString& iu) {
        const Lignes l = serveur().stockage().query("SELECT nom, status FROM zones_abonnes WHERE idm = 'M1' AND iu = ?", {iu});
        return l.size() == 1 ? QStringList{l.first().value("nom").toString(), l.first().value("status").toString()} : QStringList{QString::number(l.size())};
    };
    sur("A");
    surLEcran([&](ZonesAbonnesScreen& e) {
        EXPECT_TRUE(attendre(e._ecrire("Gombe", {})));
        EXPECT_TRUE(attendre(e._ecrire("Limete", {})));
    });
    const QString x1 = bdd().db().scalaire("SELECT iu FROM zones_abonnes WHERE nom = 'Gombe'").toString();
    const QString x2 = bdd().db().scalaire("SELECT iu FROM zones_abonnes WHERE nom = 'Limete'").toString();
    ASSERT_FALSE(x1.isEmpty());
    EXPECT_EQ(envoyees(0), 2) << "chaque zone part une fois";

    sur("B");
    surLEcran({});
    tient(t, x1, "nom", "Gombe", "0");
    tient(t, x2, "nom", "Limete", "0");
    serveur().forcer(script, demo::Reponse::erreur(QStringLiteral("Serveur injoignable")));
    surLEcran([&](ZonesAbonnesScreen& e) {
        EXPECT_TRUE(attendre(e._ecrire("Edit B", zone(x1))));
        attendre(e._effacer(zone(x2)));
    });
    serveur().nePlusForcer(script);

    sur("A");
    qsizetype avant = serveur().requetesVers(script).size();
    surLEcran([&](ZonesAbonnesScreen& e) { EXPECT_TRUE(attendre(e._ecrire("Edit A", zone(x1)))); });
    EXPECT_EQ(envoyees(avant), 1) << "seule la zone changée ici part";
    EXPECT_EQ(auServeurZone(x1), (QStringList{"Edit A", "0"}));

    // B sends its rename, later, and its deletion; the rename A sent does not undo them here.
    sur("B");
    avant = serveur().requetesVers(script).size();
    surLEcran({});
    EXPECT_EQ(envoyees(avant), 2);
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Limete", "1");

    // A takes B's later change and its deletion; neither device has anything left to send.
    sur("A");
    avant = serveur().requetesVers(script).size();
    surLEcran({});
    tient(t, x1, "nom", "Edit B", "0");
    tient(t, x2, "nom", "Limete", "1");
    sur("B");
    surLEcran({});
    tient(t, x1, "nom", "Edit B", "0");
    EXPECT_EQ(envoyees(avant), 0) << "une passe calme n'envoie rien";
    EXPECT_EQ(serveur().stockage().scalaire("SELECT COUNT(*) FROM zones_abonnes WHERE idm = 'M1'").toInt(), 2);
    EXPECT_EQ(auServeurZone(x1), (QStringList{"Edit B", "0"}));
    EXPECT_EQ(auServeurZone(x2), (QStringList{"Limete", "1"}));
}
}
}
