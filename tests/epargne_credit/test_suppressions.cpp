// A savings operation deleted on one device stays deleted on every device: devices of one branch,
// each its own database file, exchanging one member's operations with the demo server through the
// member page's own calls (recording, deletion from the history, "Exporter", "Importer"), in the
// orders that used to bring a deletion back or leave the devices apart for good.
#include "outils_epargne.h"
#include "services/schema/totaux_liste.h"
#include <QRandomGenerator>
#include <map>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString envoi = QStringLiteral("/zolt/mob/sync_operationsFinances.php");
const QString reception = QStringLiteral("/zolt/mob/recuperer_operations.php");

class Appareils : public EpargneTest {
protected:
    void SetUp() override
    {
        EpargneTest::SetUp();
        chemins << bdd().chemin();
    }

    // Makes device `n` the one in use (0 is the one the fixture opened); a new device has the
    // branch's catalogues and the member, as its register would.
    void sur(int n)
    {
        if (n == actif) return;
        bdd().reinitialiser();
        const bool neuf = n >= chemins.size();
        if (neuf) chemins << dossier() + QStringLiteral("/appareil%1.db").arg(n);
        // The devices share the signed-in user's preferences but the version of the schema, which
        // is each file's own: a new device's file is made from the first version.
        if (neuf) prefs().remove("database_version");
        bdd().setChemin(chemins[n]);
        ouvrirBase();
        actif = n;
        if (!neuf) return;
        bdd().insert("produit_epargne", {{"produit", "Epargne libre"}, {"iu", "PE1"}, {"pourcentage_retrait", 2}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("produit_credit", {{"produit", "Crédit PME"}, {"iu", "PC1"}, {"taux", 5}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("membres_epargne", {{"nom", "Mado"}, {"postnom", "Kasa"}, {"prenom", "Lunda"}, {"iu", "MB1"}, {"type_membre", "Particulier"},
                                         {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }

    // The member's page on device `n`, loaded.
    std::unique_ptr<OperationsScreenState> page(int n)
    {
        sur(n);
        return etat();
    }

    // A deposit recorded on device `n`; its key.
    QString deposer(int n, const QString& montant, const QString& devise = QStringLiteral("FC"))
    {
        auto s = page(n);
        enregistrer(*s, "Epargne", "PE1", "depot", montant, devise);
        return bdd().db().scalaire("SELECT iu FROM operations WHERE rowid = (SELECT MAX(rowid) FROM operations)").toString();
    }

    // Deletes the live operation `iu` from device `n`'s history, as the history's button does;
    // its upload, started by the deletion, is awaited.
    void supprimer(int n, const QString& iu)
    {
        auto s = page(n);
        QVariantMap ligne;
        for (const auto& l : attendre(s->_getAllOperations()))
            if (l.value("iu").toString() == iu) ligne = l;
        ASSERT_FALSE(ligne.isEmpty()) << "opération absente de l'historique : " << iu.toStdString();
        attendre(s->_supprimerOperationHybride(ligne));
        ASSERT_TRUE(attendreQue([&] { return !s->_chargement; }));
    }
    void exporter(int n) { attendre(page(n)->envoiOperations()); }
    void importer(int n) { attendre(page(n)->recevoirOperations()); }
    // The server unreachable, or reachable again.
    void coupe(bool oui)
    {
        for (const QString& chemin : {envoi, reception}) {
            if (oui) serveur().forcer(chemin, demo::Reponse::coupure());
            else serveur().nePlusForcer(chemin);
        }
    }

    // The member's operations on device `n`: key → status.
    std::map<QString, QString> statuts(int n)
    {
        sur(n);
        std::map<QString, QString> r;
        for (const auto& l : bdd().rawQuery("SELECT iu, status FROM operations WHERE iu_membre = 'MB1'")) r[l.value("iu").toString()] = l.value("status").toString();
        return r;
    }
    std::map<QString, QString> statutsServeur()
    {
        std::map<QString, QString> r;
        for (const auto& l : demo::epargne::lignesEpargne(serveur(), "operations", "M1"))
            if (l.value("iu_membre").toString() == "MB1") r[l.value("iu").toString()] = l.value("status").toString();
        return r;
    }
    // The member's figures on device `n`, as his page reads them, after checking that every total
    // the device keeps equals its rows.
    std::string figures(int n)
    {
        sur(n);
        for (const auto& e : totaux::ecarts(bdd().db()))
            ADD_FAILURE() << "appareil " << n << " : " << e.total.toStdString() << " [" << e.cle.toStdString() << "] " << e.tenu << " / " << e.frais;
        return bdd().db()
            .scalaire("SELECT GROUP_CONCAT(devise || ' ' || ROUND(depots, 2) || '/' || ROUND(retraits, 2) || '/' || ROUND(octrois, 2) || ' #' || lignes, ' | ') "
                      "FROM (SELECT * FROM operations_membres WHERE iu_membre = 'MB1' ORDER BY devise)")
            .toString()
            .toStdString();
    }
    QString statut(int n, const QString& iu) { return statuts(n)[iu]; }

    int actif = 0;
    QStringList chemins;
};

// X is on A, on B and on the server, live.
class SequencesSuppression : public Appareils {
protected:
    void SetUp() override
    {
        Appareils::SetUp();
        x = deposer(0, "100");
        deposer(0, "40");
        exporter(0);
        importer(1);
        ASSERT_EQ(statut(1, x), "0");
    }
    QString x;
};

// (1) A deletes X and its upload runs at once; B records an operation of the member and uploads
// before it downloads; A downloads: X stays deleted on A, and reaches B and the server deleted.
TEST_F(SequencesSuppression, AnUploadOfAnotherDeviceBeforeItsDownloadDoesNotBringADeletionBack)
{
    supprimer(0, x);
    EXPECT_EQ(statutsServeur()[x], "1");
    deposer(1, "7");
    exporter(1);
    EXPECT_EQ(statutsServeur()[x], "1");
    importer(0);
    EXPECT_EQ(statut(0, x), "1");
    importer(1);
    EXPECT_EQ(statut(1, x), "1");
    EXPECT_EQ(statuts(0), statuts(1));
    EXPECT_EQ(statuts(0), statutsServeur());
    EXPECT_EQ(figures(0), "FC 47.0/0.0/0.0 #2");
    EXPECT_EQ(figures(1), figures(0));
    // B's upload of its older live copy, had it sent one, would not undo it either.
    sur(1);
    bdd().db().execute("UPDATE operations SET status = '0', etat = 'no' WHERE iu = ?", {x});
    exporter(1);
    EXPECT_EQ(statutsServeur()[x], "1");
}

// (2) A deletes X while the server is unreachable: the upload fails, the deletion waits. A
// downloads before uploading: X stays deleted; the next upload takes the deletion to the server,
// and B's next download to B.
TEST_F(SequencesSuppression, ADeletionMadeOfflineWaitsForTheNextUploadAndNoDownloadUndoesIt)
{
    coupe(true);
    supprimer(0, x);
    coupe(false);
    EXPECT_EQ(statutsServeur()[x], "0");
    sur(0);
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM operations WHERE iu = ?", {x}).toString(), "no");
    importer(0);
    EXPECT_EQ(statut(0, x), "1");
    EXPECT_TRUE(messages.contains("Opérations synchronisées : 0 nouvelles, 0 status modifiés, 2 inchangées")) << messages.join('|').toStdString();
    EXPECT_EQ(figures(0), "FC 40.0/0.0/0.0 #1");
    serveur().oublierRequetes();
    exporter(0);
    // Only what waited travels: the deletion, not the row the server already had.
    const auto r = serveur().requetesVers(envoi);
    ASSERT_EQ(r.size(), 1);
    const QJsonArray envoyees = QJsonDocument::fromJson(r.first().champ("operations").toUtf8()).array();
    ASSERT_EQ(envoyees.size(), 1);
    EXPECT_EQ(envoyees.first().toObject()["iu"].toString(), x);
    EXPECT_EQ(envoyees.first().toObject()["status"].toString(), "1");
    EXPECT_FALSE(envoyees.first().toObject().contains("etat"));
    EXPECT_EQ(statutsServeur()[x], "1");
    sur(0);
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM operations WHERE iu = ?", {x}).toString(), "ok");
    importer(1);
    EXPECT_EQ(statut(1, x), "1");
    EXPECT_EQ(figures(1), figures(0));
}

// (3) Each device uploads then downloads, in turn: A keeps X deleted, B takes the deletion, and
// both end with the same statuses and the same figures.
TEST_F(SequencesSuppression, DevicesThatEachUploadThenDownloadAgree)
{
    coupe(true);
    supprimer(0, x);
    coupe(false);
    deposer(1, "5", "USD");
    for (int tour = 0; tour < 2; ++tour)
        for (int n : {0, 1}) {
            exporter(n);
            importer(n);
        }
    EXPECT_EQ(statut(0, x), "1");
    EXPECT_EQ(statuts(0), statuts(1));
    EXPECT_EQ(statuts(0), statutsServeur());
    EXPECT_EQ(figures(0), "FC 40.0/0.0/0.0 #1 | USD 5.0/0.0/0.0 #1");
    EXPECT_EQ(figures(1), figures(0));
    // The accounts agree too.
    const auto comptes = [&](int n) {
        sur(n);
        return bdd().db().scalaire("SELECT GROUP_CONCAT(devise || ' ' || entree || '/' || sortie, ' | ') FROM "
                                   "(SELECT * FROM comptes_epargne WHERE iu_membre = 'MB1' AND status = '0' ORDER BY devise)")
            .toString()
            .toStdString();
    };
    EXPECT_EQ(comptes(0), "FC 40.0/0.0 | USD 5.0/0.0");
    EXPECT_EQ(comptes(1), comptes(0));
}

// A row received live that this device deleted, and that the server still holds live (its upload
// had been taken, the server lost it): the deletion waits to be sent again.
TEST_F(SequencesSuppression, ADeletionTheServerDoesNotHoldIsSentAgain)
{
    supprimer(0, x);
    sur(0);
    ASSERT_EQ(bdd().db().scalaire("SELECT etat FROM operations WHERE iu = ?", {x}).toString(), "ok");
    serveur().stockage().execute("UPDATE operations SET status = '0' WHERE iu = ?", {x});
    importer(0);
    EXPECT_EQ(statut(0, x), "1");
    sur(0);
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM operations WHERE iu = ?", {x}).toString(), "no");
    exporter(0);
    EXPECT_EQ(statutsServeur()[x], "1");
}

// Rounds of offline work on three devices that share a start, in a random order (seeded):
// recordings, deletions, uploads and downloads, some with the server unreachable. After each round the device's figures
// equal its rows; at the end, once each device has uploaded and then downloaded, every device and
// the server hold the same statuses and figures, and every operation deleted anywhere is deleted
// everywhere.
TEST_F(Appareils, RandomRoundsOfThreeDevicesConvergeAndKeepEveryDeletion)
{
    QRandomGenerator alea(91);
    constexpr int appareils = 3, tours = 50;
    QSet<QString> supprimees;
    std::map<int, QSet<QString>> supprimeesIci;
    // A start all devices share: two deposits of each, sent and received everywhere.
    for (int n = 0; n < appareils; ++n) {
        deposer(n, QString::number(100 + n), "FC");
        deposer(n, QString::number(200 + n), "USD");
        exporter(n);
    }
    for (int n = 0; n < appareils; ++n) importer(n);
    for (int tour = 0; tour < tours; ++tour) {
        const int n = int(alea.bounded(appareils));
        const bool horsLigne = alea.bounded(3) == 0;
        // Recordings (a deposit, or another kind), deletions, uploads and downloads, in about
        // equal shares.
        const int tirage = int(alea.bounded(20)), action = tirage < 4 ? 0 : tirage < 6 ? 1 : tirage < 11 ? 2 : tirage < 15 ? 3 : 4;
        const std::string quoi = "tour " + std::to_string(tour) + ", appareil " + std::to_string(n) + ", action " + std::to_string(action) +
                                 (horsLigne ? " hors ligne" : "");
        coupe(horsLigne);
        switch (action) {
        case 0:
            deposer(n, QString::number(10 + alea.bounded(90)), alea.bounded(2) ? "FC" : "USD");
            break;
        case 1: {
            // A withdrawal with its fee (refused when the account here holds too little), or a
            // grant with its interest row.
            auto s = page(n);
            const QString devise = alea.bounded(2) ? "FC" : "USD", montant = QString::number(5 + alea.bounded(40));
            if (alea.bounded(2)) enregistrer(*s, "Epargne", "PE1", "retrait", montant, devise);
            else enregistrer(*s, "Credit", "PC1", "octroi", montant, devise);
            break;
        }
        case 2: {
            QStringList vivantes;
            for (const auto& [iu, s] : statuts(n))
                if (s == "0") vivantes << iu;
            if (vivantes.isEmpty()) break;
            const QString iu = vivantes[int(alea.bounded(qsizetype(vivantes.size())))];
            supprimer(n, iu);
            supprimees.insert(iu);
            break;
        }
        case 3: exporter(n); break;
        default: importer(n); break;
        }
        coupe(false);
        figures(n);
        // No deletion this device held was undone.
        for (const auto& [iu, s] : statuts(n)) {
            if (supprimeesIci[n].contains(iu)) EXPECT_EQ(s, "1") << quoi << " : " << iu.toStdString();
            if (s == "1") supprimeesIci[n].insert(iu);
        }
        if (HasFailure()) FAIL() << quoi;
    }
    for (int n = 0; n < appareils; ++n) exporter(n);
    for (int n = 0; n < appareils; ++n) importer(n);
    const auto reference = statutsServeur();
    EXPECT_FALSE(supprimees.isEmpty());
    for (const QString& iu : supprimees) EXPECT_EQ(reference.at(iu), "1") << iu.toStdString();
    for (int n = 0; n < appareils; ++n) {
        EXPECT_EQ(statuts(n), reference) << "appareil " << n;
        EXPECT_EQ(figures(n), figures(0)) << "appareil " << n;
    }
}
}
