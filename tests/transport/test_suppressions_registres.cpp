// A deletion in a transport register is final across devices: two devices of one merchant push
// and pull a register's whole table through its "Exporter" and "Importer", in every order, and
// a row deleted on either stays deleted on both and on the server.
#include "appareils_de_test.h"
#include "outils_transport.h"
#include "transport/registres_transport.h"
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

using namespace zolt;
using namespace zolt::test;

namespace {
struct RegistreSuppr {
    const char* classe;
    const char* table;
    const char* colonneNom;
    const char* drapeau;
    const char* envoi;   // the push script
};
const RegistreSuppr registresSuppr[] = {
    {"DestinationsPage", "destination_libelle", "libelle", "etat", "/zolt/mob/sync_destination_libelle.php"},
    {"EnginsPage", "sieges_engins", "nom", "etat_sync", "/zolt/mob/sync_sieges_engins.php"},
    {"ChauffeursPage", "chauffeurs", "nom", "etat", "/zolt/mob/sync_chauffeurs.php"},
};

class SuppressionsRegistres : public ZoltTest {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(50);
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    void TearDown() override
    {
        f.reset();
        ZoltTest::TearDown();
    }
    std::unique_ptr<Fenetre> f;

    // Makes the device current, its preferences set on its first use.
    void sur(const QString& appareil)
    {
        f.reset();
        if (appareils->courant() == appareil) return;
        const bool nouveau = appareils->passerA(appareil);
        ouvrirBase();
        if (nouveau) {
            auto& p = prefs();
            p.setString("idm", "M1");
            p.setString("idsuc", "S1");
            p.setString("internet_only", "non");
            p.setString("role", "Admin");
        }
    }
    RegistreTransport* ouvrir(const RegistreSuppr& m)
    {
        f = std::make_unique<Fenetre>(1366, 800);
        RegistreTransport* r = nullptr;
        if (QString(m.classe) == "DestinationsPage") r = new DestinationsPage;
        else if (QString(m.classe) == "EnginsPage") r = new EnginsPage;
        else r = new ChauffeursPage;
        f->nav->push(r);
        EXPECT_TRUE(attendreQue([r] { return !r->chargement(); }));
        return r;
    }
    void exporter(const QString& appareil, const RegistreSuppr& m)
    {
        sur(appareil);
        attendre(ouvrir(m)->envoyer());
    }
    void importer(const QString& appareil, const RegistreSuppr& m)
    {
        sur(appareil);
        attendre(ouvrir(m)->recevoir());
    }
    // A row added on the device through the register's gateway, as the form's save writes it.
    void ajouter(const QString& appareil, const RegistreSuppr& m, const QString& iu)
    {
        sur(appareil);
        QVariantMap l{{"iu", iu}, {m.colonneNom, "Ligne " + iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}};
        if (QString(m.table) == "destination_libelle") l.insert("montant", 10.0), l.insert("devise", "USD");
        bdd().insert(m.table, l);
    }
    // The register's own deletion of the device's row of that key, confirmed.
    void supprimer(const QString& appareil, const RegistreSuppr& m, const QString& iu)
    {
        sur(appareil);
        auto* r = ouvrir(m);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT id FROM %1 WHERE iu = ?").arg(m.table), {iu});
        ASSERT_EQ(l.size(), 1) << iu.toStdString();
        auto suppression = r->supprimer(l.first().value("id"));
        QMessageBox* b = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (b = dialogue<QMessageBox>("confirmationSuppression")) != nullptr; }));
        trouver<QPushButton>(b, "Supprimer")->click();
        attendre(std::move(suppression));
    }
    // Key → status of the device's rows of these keys ("absent" when missing).
    QMap<QString, QString> statuts(const QString& appareil, const RegistreSuppr& m, const QStringList& cles)
    {
        sur(appareil);
        return statutsParCle(m.table, cles);
    }
    QMap<QString, QString> statutsServeur(const RegistreSuppr& m, const QStringList& cles)
    {
        QMap<QString, QString> r;
        const Lignes l = demo::transport::lignesTransport(serveur(), m.table, "M1");
        for (const QString& c : cles) {
            QStringList s;
            for (const auto& x : l)
                if (x.value("iu").toString() == c) s << x.value("status").toString();
            r.insert(c, s.isEmpty() ? QStringLiteral("absent") : s.size() > 1 ? QStringLiteral("double") : s.first());
        }
        return r;
    }
};
}

// A deletes X and exports; B, which holds X live from an earlier import, exports its older
// copy; A imports: X stays deleted on A, on the server and, once B imports, on B.
TEST_F(SuppressionsRegistres, UneSuppressionExporteeResisteALExportDeLAutreAppareil)
{
    for (const RegistreSuppr& m : registresSuppr) {
        SCOPED_TRACE(m.classe);
        const QString x = QStringLiteral("X-") + m.table;
        ajouter("A", m, x);
        exporter("A", m);
        importer("B", m);
        ASSERT_EQ(statuts("B", m, {x}).value(x), "0");
        supprimer("A", m, x);
        exporter("A", m);
        exporter("B", m);
        EXPECT_EQ(statutsServeur(m, {x}).value(x), "1");
        importer("A", m);
        EXPECT_EQ(statuts("A", m, {x}).value(x), "1");
        importer("B", m);
        EXPECT_EQ(statuts("B", m, {x}).value(x), "1");
        // A live row's change still comes in through the pull's refresh.
        const QString w = QStringLiteral("W-") + m.table;
        ajouter("B", m, w);
        exporter("B", m);
        importer("A", m);
        sur("B");
        bdd().update(m.table, {{m.colonneNom, "Renommée"}}, "iu = ?", {w});
        exporter("B", m);
        importer("A", m);
        EXPECT_EQ(bdd().rawQuery(QStringLiteral("SELECT %1 AS n FROM %2 WHERE iu = ?").arg(m.colonneNom, m.table), {w}).first().value("n").toString(), "Renommée");
    }
}

// A deletes Y while the push fails; A imports the server's older live copy first: Y stays
// deleted and waiting, and the next export carries it to the server and then to B.
TEST_F(SuppressionsRegistres, UneSuppressionHorsLigneSurvitALImportEtPartAuProchainExport)
{
    for (const RegistreSuppr& m : registresSuppr) {
        SCOPED_TRACE(m.classe);
        const QString y = QStringLiteral("Y-") + m.table;
        ajouter("A", m, y);
        exporter("A", m);
        importer("B", m);
        supprimer("A", m, y);
        serveur().forcer(m.envoi, demo::Reponse::brut("indisponible", "text/plain", 503));
        exporter("A", m);
        ASSERT_TRUE(f->aAffiche("Erreur : Exception: Erreur serveur : 503"));
        serveur().nePlusForcer(m.envoi);
        EXPECT_EQ(statutsServeur(m, {y}).value(y), "0");
        importer("A", m);
        EXPECT_EQ(statuts("A", m, {y}).value(y), "1");
        sur("A");
        EXPECT_EQ(bdd().rawQuery(QStringLiteral("SELECT %1 AS f FROM %2 WHERE iu = ?").arg(m.drapeau, m.table), {y}).first().value("f").toString(), "no");
        exporter("A", m);
        EXPECT_EQ(statutsServeur(m, {y}).value(y), "1");
        importer("B", m);
        EXPECT_EQ(statuts("B", m, {y}).value(y), "1");
    }
}

// Each device deletes one shared row and adds one of its own, then both export and import in
// every order of the four steps, twice: both end with the same rows and statuses, the two
// deletions kept everywhere.
TEST_F(SuppressionsRegistres, DeuxAppareilsConvergentQuelQueSoitLOrdre)
{
    struct Etape {
        const char* appareil;
        bool exporte;
    };
    std::vector<int> ordre{0, 1, 2, 3};
    const Etape etapes[] = {{"A", true}, {"A", false}, {"B", true}, {"B", false}};
    int n = 0;
    do {
        const RegistreSuppr& m = registresSuppr[n % 3];
        SCOPED_TRACE(QStringLiteral("%1, ordre %2%3%4%5").arg(m.classe).arg(ordre[0]).arg(ordre[1]).arg(ordre[2]).arg(ordre[3]).toStdString());
        const QString p = QStringLiteral("%1-").arg(++n);
        const QString x = p + "X", y = p + "Y", a = p + "A", b = p + "B";
        ajouter("A", m, x);
        ajouter("A", m, y);
        exporter("A", m);
        importer("B", m);
        supprimer("A", m, x);
        supprimer("B", m, y);
        ajouter("A", m, a);
        ajouter("B", m, b);
        for (int tour = 0; tour < 2; ++tour)
            for (int i : ordre) {
                const Etape& e = etapes[i];
                if (e.exporte) exporter(e.appareil, m);
                else importer(e.appareil, m);
            }
        const QStringList cles{x, y, a, b};
        const QMap<QString, QString> attendu{{x, "1"}, {y, "1"}, {a, "0"}, {b, "0"}};
        EXPECT_EQ(statuts("A", m, cles), attendu);
        EXPECT_EQ(statuts("B", m, cles), attendu);
        EXPECT_EQ(statutsServeur(m, cles), attendu);
    } while (std::next_permutation(ordre.begin(), ordre.end()));
}
