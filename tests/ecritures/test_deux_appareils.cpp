// A change made on one device reaches the server and the merchant's other device, whatever road
// wrote it: device A makes the road's rows and sends them, B downloads them; A then runs the road
// (through the screens' own functions) and its background upload pass, B its background downloads,
// and every synchronised row the road added or changed on A is, column for column, what the
// server's store and B hold. No case says what its road writes: it is read on A.
#include "appareils_de_test.h"
#include "clients/gestion_clients_state.h"
#include "comptes/logout_service.h"
#include "pilotage_ecrans.h"
#include "profil/dialogue_import_periode.h"
#include "tresorerie/caisse_store.h"
#include "route_ecriture.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/journal_pull_service.h"
#include "services/refs_pull_service.h"
#include "services/sync_registry.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace zolt::test::ecritures {

namespace {

// The road and the sector whose tables it writes.
struct CasDeuxAppareils {
    const char* route;
    const char* secteur;
};
inline void PrintTo(const CasDeuxAppareils& c, std::ostream* os) { *os << c.route; }

const CasDeuxAppareils casDeuxAppareils[] = {
    {"hopital_admission", "HOPITAL"},
    {"hopital_soin_facture", "HOPITAL"},
    {"hopital_sortie", "HOPITAL"},
    {"hopital_paiement_consultation", "HOPITAL"},
    {"ecole_passage_classe", "ECOLE"},
    {"location_contrat_paiement_retour", "TRANSPORT ET LOGISTIQUE"},
    {"salle_sport_paiement_annule", "SALLE DE SPORT"},
    {"transport_cloture_course", "TRANSPORT ET LOGISTIQUE"},
    {"parking_sortie", "PARKING"},
    {"personnel_depart", ""},
};

// The columns that name a row of this device (its own row number, or another row's), which each
// device numbers for itself, and the product's stock figures, which each works out from its journal.
bool colonneDeLAppareil(const QString& table, const QString& colonne)
{
    static const QSet<QString> locales{QStringLiteral("id"), QStringLiteral("id_enligne"), QStringLiteral("id_item")};
    static const QSet<QString> stock{QStringLiteral("qte"), QStringLiteral("tot_pa"), QStringLiteral("tot_pv")};
    return locales.contains(colonne) || (table == QLatin1String("produits") && stock.contains(colonne));
}

QStringList trie(QStringList l)
{
    l.sort();
    return l;
}

QVariantMap avecValeurs(QVariantMap v, const QVariantMap& autres)
{
    v.insert(autres);
    return v;
}

// Two values of one column, the server's JSON and the devices' SQLite types aside.
bool memeValeur(const QVariant& a, const QVariant& b)
{
    const QString ta = a.isNull() ? QString() : a.toString(), tb = b.isNull() ? QString() : b.toString();
    if (ta == tb) return true;
    bool na = false, nb = false;
    const double da = ta.toDouble(&na), db = tb.toDouble(&nb);
    return na && nb && std::abs(da - db) < 1e-6;
}

// The merchant's two devices, A and B, signed in as the same user of the same branch.
class AppareilsDuMarchand : public BancDeRoutes {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    QString secteur;

    void SetUp() override
    {
        BancDeRoutes::SetUp();
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    // The device, signed in as the merchant's same user; the clock as it stood.
    Banc sur(const QString& appareil)
    {
        const QDateTime instant = Horloge::maintenant();
        if (appareils->courant() != appareil) {
            appareils->passerA(appareil);
            ouvrirBase();
            for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", "1001"}, {"idsuc", "2001"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                                              {"internet_only", "non"}, {"secteur", secteur}})
                prefs().setString(cle, valeur);
        }
        Horloge::fixer(instant);
        return banc();
    }
    // The tables the sector synchronises, that the file holds with their flag.
    QList<SyncSpec> tables(SqliteDb& db) const
    {
        QList<SyncSpec> r;
        for (const SyncSpec& s : SyncRegistry::pourSecteur(secteur)) {
            const auto colonnes = DatabaseService::colonnesDe(db, QString::fromUtf8(s.table));
            if (colonnes && colonnes->contains(QString::fromUtf8(s.etatCol)) && colonnes->contains(QStringLiteral("iu"))) r.append(s);
        }
        return r;
    }
    // The background upload pass, once any pass the writes started is over.
    void passe()
    {
        AutoSyncService& sync = AutoSyncService::instance();
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        attendre(sync.syncNow(true, true));
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
    }
    // The background downloads: the journal and the reference tables.
    void telecharger()
    {
        attendre(JournalPullService::instance().pullDelta(true));
        attendre(RefsPullService::instance().pull());
    }
    // Table → key → row, of the sector's tables.
    QHash<QString, QHash<QString, QVariantMap>> photo(SqliteDb& db)
    {
        QHash<QString, QHash<QString, QVariantMap>> p;
        for (const SyncSpec& s : tables(db))
            for (const QVariantMap& l : db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = '1001'").arg(identifiant(QString::fromUtf8(s.table)))))
                if (!l.value(QStringLiteral("iu")).toString().isEmpty()) p[QString::fromUtf8(s.table)].insert(l.value(QStringLiteral("iu")).toString(), l);
        return p;
    }
};

class DeuxAppareils : public AppareilsDuMarchand, public ::testing::WithParamInterface<CasDeuxAppareils> {};

TEST_P(DeuxAppareils, UnChangementFaitSurAEstAuServeurEtSurB)
{
    const CasDeuxAppareils& cas = GetParam();
    secteur = QString::fromUtf8(cas.secteur);
    Route route;
    for (Route& r : toutesLesRoutes())
        if (r.nom == cas.route) route = std::move(r);
    ASSERT_EQ(route.nom, cas.route) << "route absente de la table";

    // A makes the road's rows and sends them all, as a device that has synchronised; B downloads them.
    {
        Banc a = sur("A");
        if (route.preparer) route.preparer(a);
        route.semer(a, 0, 2);
        if (route.avant) route.avant(a, 0);
        AutoSyncService::instance().preparerTables(a.db);
        for (const SyncSpec& s : tables(a.db))
            a.db.execute(QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE %2 IS NOT 'no'").arg(identifiant(QString::fromUtf8(s.table)), identifiant(QString::fromUtf8(s.etatCol))));
        passe();
    }
    sur("B");
    telecharger();

    // A runs the road on rows the server and B already hold.
    QHash<QString, QHash<QString, QVariantMap>> avant, apres;
    {
        Banc a = sur("A");
        avant = photo(a.db);
        route.parcourir(a, 0);
        apres = photo(a.db);
        passe();
    }
    QStringList changees;
    QList<std::tuple<QString, QString, QStringList>> aVerifier;
    for (auto t = apres.cbegin(); t != apres.cend(); ++t)
        for (auto l = t.value().cbegin(); l != t.value().cend(); ++l) {
            const QVariantMap ancienne = avant.value(t.key()).value(l.key());
            const QString drapeau = SyncRegistry::etatColDe(t.key()).value_or(QString());
            QStringList colonnes;
            for (auto c = l.value().cbegin(); c != l.value().cend(); ++c)
                if (c.key() != drapeau && !colonneDeLAppareil(t.key(), c.key()) && (ancienne.isEmpty() || !memeValeur(ancienne.value(c.key()), c.value())))
                    colonnes << c.key();
            if (colonnes.isEmpty()) continue;
            aVerifier.append({t.key(), l.key(), colonnes});
            changees << t.key() + '/' + l.key();
        }
    ASSERT_FALSE(aVerifier.isEmpty()) << "la route n'a rien changé de synchronisé sur A";

    sur("B");
    telecharger();
    const QHash<QString, QHash<QString, QVariantMap>> surB = photo(DatabaseService::instance().db());
    QStringList ecarts;
    for (const auto& [table, iu, colonnes] : aVerifier) {
        const QVariantMap ligneA = apres.value(table).value(iu);
        QVariantMap auServeur;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), table, QStringLiteral("1001")))
            if (o.value(QStringLiteral("iu")).toVariant().toString() == iu) auServeur = o.toVariantMap();
        const QVariantMap ligneB = surB.value(table).value(iu);
        for (const QString& c : colonnes) {
            if (auServeur.isEmpty() || !memeValeur(auServeur.value(c), ligneA.value(c)))
                ecarts << QStringLiteral("serveur %1/%2 %3 : %4 au lieu de %5")
                              .arg(table, iu, c, auServeur.isEmpty() ? QStringLiteral("absente") : auServeur.value(c).toString(), ligneA.value(c).toString());
            if (ligneB.isEmpty() || !memeValeur(ligneB.value(c), ligneA.value(c)))
                ecarts << QStringLiteral("B %1/%2 %3 : %4 au lieu de %5")
                              .arg(table, iu, c, ligneB.isEmpty() ? QStringLiteral("absente") : ligneB.value(c).toString(), ligneA.value(c).toString());
        }
    }
    EXPECT_TRUE(ecarts.isEmpty()) << "lignes changées sur A : " << changees.join(QStringLiteral(", ")).toStdString() << "\n"
                                  << ecarts.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cas, DeuxAppareils, ::testing::ValuesIn(casDeuxAppareils),
                         [](const ::testing::TestParamInfo<CasDeuxAppareils>& i) { return std::string(i.param.route); });

// ---- A change of A, received by B through each road that receives -----------------------------

// How B takes the server's rows: the first sign-in's import, « Importer » of the synchronisation
// screen, the profile's import (its dialog, closed once done), or its background downloads only.
enum class Voie { ImportInitial, ImportManuel, ImportProfil, Telechargements };
struct CasReception {
    const char* nom;
    Voie voie;
};
inline void PrintTo(const CasReception& c, std::ostream* os) { *os << c.nom; }

QCoro::Task<> importerDuProfil(QWidget* ecran)
{
    co_await importAll(ecran, Horloge::maintenant().addDays(-7), Horloge::maintenant(), QString());
}

class ReceptionsDuMarchand : public AppareilsDuMarchand {
protected:
    void SetUp() override
    {
        AppareilsDuMarchand::SetUp();
        serveur().garderRequetes(2000);
    }
    // The keys the current device's background pass sent.
    QStringList passeEnvoyant()
    {
        const qsizetype avant = serveur().requetes().size();
        passe();
        return clesEnvoyeesDepuis(serveur(), avant);
    }
    // The customers' keys posted by their own upload after a save since request `depuis`, once
    // that upload has marked them sent: the pass then has nothing of them left to send.
    QStringList clientsPostesDepuis(qsizetype depuis, const QString& client)
    {
        EXPECT_TRUE(attendreQue([&] { return ligne("clients", client).value("etat").toString() == "ok"; }));
        return clesPosteesDepuis(serveur(), QStringLiteral("sync_clients.php"), QStringLiteral("clients"), depuis);
    }
    // The downloads again, at once (their pause between two tries left aside).
    void telechargerEncore()
    {
        RefsPullService::instance().reinitialiser();
        telecharger();
    }
    // B takes the server's rows by that road.
    void recevoir(Voie voie)
    {
        switch (voie) {
        case Voie::ImportInitial:
            EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
            break;
        case Voie::ImportManuel:
            attendre(AutoSyncService::instance().importerManuel(Horloge::maintenant().date().addDays(-30), Horloge::maintenant().date()));
            break;
        case Voie::ImportProfil: {
            auto ecran = std::make_unique<QWidget>();
            bool fini = false;
            executerEnBoucle(importerDuProfil(ecran.get()), [&](std::exception_ptr) { fini = true; });
            ImportProgressDialog* d = nullptr;
            ASSERT_TRUE(attendreQue([&] {
                d = ecran->findChild<ImportProgressDialog*>();
                return d && d->etat().termine && !d->etat().relance;
            }, 120000));
            EXPECT_FALSE(d->etat().echecs);
            cliquer(d, "boutonImport");
            ASSERT_TRUE(attendreQue([&] { return fini; }));
            break;
        }
        case Voie::Telechargements:
            telechargerEncore();
            break;
        }
    }
    // The customers screen's data side, loaded.
    std::unique_ptr<GestionClientsState> clients()
    {
        auto g = std::make_unique<GestionClientsState>();
        g->initState();
        EXPECT_TRUE(attendreQue([&] { return !g->loading; }));
        return g;
    }
    QVariantMap ligne(const QString& table, const QString& iu)
    {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ? AND idm = '1001'").arg(identifiant(table)), {iu}).value(0);
    }
    QVariantMap auServeur(const QString& table, const QString& iu)
    {
        const auto l = demo::ligneStockee(serveur(), table, QStringLiteral("1001"), iu);
        return l ? l->toVariantMap() : QVariantMap();
    }
};

class ReceptionDeuxAppareils : public ReceptionsDuMarchand, public ::testing::WithParamInterface<CasReception> {};

const CasReception casReception[] = {
    {"import_initial", Voie::ImportInitial},
    {"import_manuel", Voie::ImportManuel},
    {"import_profil", Voie::ImportProfil},
    {"telechargements", Voie::Telechargements},
};

// A adds a customer and a cash entry and sends them; B takes them by the case's road; A renames the
// customer, then deletes both; B's passes bring each change, and neither device ever sends back
// what it received: the server, A and B end with A's changes, and quiet passes send nothing.
TEST_P(ReceptionDeuxAppareils, UnChangementPuisUneSuppressionDeAResistentAuxReceptionsDeB)
{
    secteur = QString();
    QString client, entree;
    {
        sur("A");
        auto g = clients();
        const qsizetype avant = serveur().requetes().size();
        ASSERT_TRUE(attendre(g->_addClient("Amani Furaha", "0810000001", "", "Av. du Lac 3")));
        client = bdd().rawQuery("SELECT iu FROM clients WHERE client = 'Amani Furaha'").value(0).value("iu").toString();
        entree = QStringLiteral("20261218100000");
        attendre(tresorerie::enregistrerEntree(tresorerie::lireContexte(),
                                               {{"date_operation", "2026-12-18"}, {"montant", 250.0}, {"devise", "USD"}, {"libelle", "Apport"},
                                                {"nom_provenance", "Apport"}, {"idm", "1001"}, {"id_suc", "2001"}, {"iu", entree},
                                                {"status", "0"}, {"etat", "no"}}));
        EXPECT_EQ(clientsPostesDepuis(avant, client), QStringList{client});
        EXPECT_EQ(passeEnvoyant(), QStringList{entree});
    }
    const auto surB = [&](const char* quand) {
        SCOPED_TRACE(quand);
        sur("B");
        recevoir(GetParam().voie);
        EXPECT_EQ(ligne("clients", client).value("etat").toString(), "ok");
        EXPECT_EQ(ligne("approvisionner_caisse", entree).value("etat").toString(), "ok");
        EXPECT_EQ(passeEnvoyant(), QStringList()) << "ce que B reçoit ne remonte pas";
        telechargerEncore();
        EXPECT_EQ(passeEnvoyant(), QStringList());
    };
    surB("après l'ajout");
    EXPECT_EQ(ligne("clients", client).value("client").toString(), "Amani Furaha");

    {
        sur("A");
        auto g = clients();
        const qsizetype avant = serveur().requetes().size();
        attendre(g->_updateClient(ligne("clients", client).value("id"), "", "0810000001", "Amani Kasongo", ""));
        EXPECT_EQ(clientsPostesDepuis(avant, client), QStringList{client});
        EXPECT_EQ(passeEnvoyant(), QStringList());
    }
    surB("après le changement");
    EXPECT_EQ(ligne("clients", client).value("client").toString(), "Amani Kasongo");
    EXPECT_EQ(auServeur("clients", client).value("client").toString(), "Amani Kasongo");
    sur("A");
    telechargerEncore();
    EXPECT_EQ(ligne("clients", client).value("client").toString(), "Amani Kasongo") << "B ne renvoie pas l'ancien nom";
    EXPECT_EQ(passeEnvoyant(), QStringList());

    {
        auto g = clients();
        const qsizetype avant = serveur().requetes().size();
        attendre(g->_deleteClient(ligne("clients", client).value("id")));
        attendre(tresorerie::supprimerEntree(tresorerie::lireContexte(), ligne("approvisionner_caisse", entree).value("id")));
        EXPECT_EQ(clientsPostesDepuis(avant, client), QStringList{client});
        EXPECT_EQ(passeEnvoyant(), QStringList{entree});
    }
    surB("après la suppression");
    EXPECT_EQ(ligne("clients", client).value("status").toString(), "1");
    EXPECT_EQ(ligne("approvisionner_caisse", entree).value("status").toString(), "1");
    EXPECT_EQ(auServeur("clients", client).value("status").toString(), "1");
    EXPECT_EQ(auServeur("approvisionner_caisse", entree).value("status").toString(), "1");
    sur("A");
    telechargerEncore();
    EXPECT_EQ(ligne("clients", client).value("status").toString(), "1") << "B ne ranime pas le client supprimé";
    EXPECT_EQ(ligne("approvisionner_caisse", entree).value("status").toString(), "1");
    EXPECT_EQ(passeEnvoyant(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Voies, ReceptionDeuxAppareils, ::testing::ValuesIn(casReception),
                         [](const ::testing::TestParamInfo<CasReception>& i) { return std::string(i.param.nom); });

// The treasury's entries read the same source on every device and on the server after each has
// signed out and in again: a form's entry (source = description), the exchange desk's (source =
// its customer) and an older release's (no source yet, which the first opening of the treasury
// fills once, and sends).
TEST_F(ReceptionsDuMarchand, LesSourcesDeLaTresorerieSontLesMemesPartoutApresUneDeconnexion)
{
    secteur = QString();
    sur("A");
    const tresorerie::Contexte c = tresorerie::lireContexte();
    const QVariantMap base{{"date_operation", "2026-12-18"}, {"montant", 100.0}, {"devise", "FC"}, {"idm", "1001"}, {"id_suc", "2001"},
                           {"status", "0"}, {"etat", "no"}};
    attendre(tresorerie::enregistrerEntree(c, avecValeurs(base, {{"iu", "FORM"}, {"libelle", "Apport"}, {"nom_provenance", "Apport"}})));
    attendre(tresorerie::enregistrerEntree(
        c, avecValeurs(base, {{"iu", "CHANGE"}, {"libelle", "Change devise FC vers USD (Taux : 2800)"}, {"nom_provenance", "Amani Furaha"}, {"client", "Amani Furaha"}})));
    bdd().db().execute("INSERT INTO approvisionner_caisse (iu, libelle, idm, id_suc, status, date_operation, montant, devise, etat) "
                       "VALUES ('ANCIENNE', 'Fonds de caisse', '1001', '2001', '0', '2026-12-17', 50, 'FC', 'no')");
    passe();
    sur("B");
    recevoir(Voie::ImportInitial);
    for (const char* appareil : {"A", "B"}) {
        SCOPED_TRACE(appareil);
        sur(appareil);
        for (int fois = 0; fois < 2; ++fois) {
            // The treasury opened, then the user signs out and in again.
            tresorerie::preparerTables();
            attendre(LogoutService::logout(nullptr, &prefs()));
            for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", "1001"}, {"idsuc", "2001"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                                              {"internet_only", "non"}, {"secteur", secteur}})
                prefs().setString(cle, valeur);
        }
        tresorerie::preparerTables();
        passe();
    }
    QHash<QString, QString> attendues{{"FORM", "Apport"}, {"CHANGE", "Amani Furaha"}, {"ANCIENNE", "Fonds de caisse"}};
    for (const char* appareil : {"A", "B"}) {
        SCOPED_TRACE(appareil);
        sur(appareil);
        telechargerEncore();
        for (auto it = attendues.cbegin(); it != attendues.cend(); ++it) {
            EXPECT_EQ(ligne("approvisionner_caisse", it.key()).value("nom_provenance").toString(), it.value()) << it.key().toStdString();
            EXPECT_EQ(auServeur("approvisionner_caisse", it.key()).value("nom_provenance").toString(), it.value()) << it.key().toStdString();
        }
        EXPECT_EQ(passeEnvoyant(), QStringList()) << "une passe calme n'envoie rien";
    }
}
}
}
