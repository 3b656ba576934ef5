// The transport registers' « Exporter » and « Importer » between two and three devices of one
// merchant: an export carries only what changed here and no export has carried yet, an import
// never marks what it refreshed, a deletion is final, and after any order of the passes every
// device and the server hold the same rows, statuses and names.
#include "appareils_de_test.h"
#include "outils_transport.h"
#include "transport/registres_transport.h"
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <algorithm>
#include <random>

using namespace zolt;
using namespace zolt::test;

namespace {
struct RegistreSuppr {
    const char* classe;
    const char* table;
    const char* colonneNom;
    const char* drapeau;
    const char* envoi;   // the push script
    const char* champNom;   // the form's name field
};
const RegistreSuppr registresSuppr[] = {
    {"DestinationsPage", "destination_libelle", "libelle", "etat", "/zolt/mob/sync_destination_libelle.php", "Libellé de la destination *"},
    {"EnginsPage", "sieges_engins", "nom", "etat_sync", "/zolt/mob/sync_sieges_engins.php", "Nom du siège *"},
    {"ChauffeursPage", "chauffeurs", "nom", "etat", "/zolt/mob/sync_chauffeurs.php", "Nom du chauffeur *"},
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
    // A row added on the device through the register's form; gives its key.
    QString ajouter(const QString& appareil, const RegistreSuppr& m, const QString& nom)
    {
        sur(appareil);
        auto* r = ouvrir(m);
        cliquer(r, r->def().titreAjout);
        saisir(r, m.champNom, nom);
        if (QString(m.table) == "destination_libelle") saisir(r, "Montant *", "10");
        cliquer(r, "validerRegistre");
        EXPECT_TRUE(attendreQue([&] { return !r->chargement() && !r->formulaireVisible(); }));
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT iu FROM %1 WHERE %2 = ?").arg(m.table, m.colonneNom), {nom});
        EXPECT_EQ(l.size(), 1) << nom.toStdString();
        return l.isEmpty() ? QString() : l.first().value("iu").toString();
    }
    // The register's edit of the device's row of that key: the form filled from the row, a new name.
    void modifier(const QString& appareil, const RegistreSuppr& m, const QString& iu, const QString& nom)
    {
        sur(appareil);
        auto* r = ouvrir(m);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ?").arg(m.table), {iu});
        ASSERT_EQ(l.size(), 1) << iu.toStdString();
        r->afficherFormulaire(l.first());
        saisir(r, m.champNom, nom);
        cliquer(r, "validerRegistre");
        ASSERT_TRUE(attendreQue([&] { return !r->chargement() && !r->formulaireVisible(); }));
    }
    // The name of the device's row of that key.
    QString nom(const QString& appareil, const RegistreSuppr& m, const QString& iu)
    {
        sur(appareil);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT %1 AS n FROM %2 WHERE iu = ?").arg(m.colonneNom, m.table), {iu});
        return l.isEmpty() ? QStringLiteral("absent") : l.first().value("n").toString();
    }
    // Key → "status|name" on the device, "absent" when missing, "double" when held twice.
    QMap<QString, QString> etats(const QString& appareil, const RegistreSuppr& m, const QStringList& cles)
    {
        sur(appareil);
        QMap<QString, QString> r;
        for (const QString& c : cles) {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT status, %1 AS n FROM %2 WHERE iu = ?").arg(m.colonneNom, m.table), {c});
            r.insert(c, l.isEmpty() ? QStringLiteral("absent")
                        : l.size() > 1 ? QStringLiteral("double")
                                       : l.first().value("status").toString() + '|' + l.first().value("n").toString());
        }
        return r;
    }
    QMap<QString, QString> etatsServeur(const RegistreSuppr& m, const QStringList& cles)
    {
        QMap<QString, QString> r;
        for (const QString& c : cles) r.insert(c, QStringLiteral("absent"));
        for (const auto& x : demo::transport::lignesTransport(serveur(), m.table, "M1")) {
            const QString c = x.value("iu").toString();
            if (!r.contains(c)) continue;
            r.insert(c, r.value(c) != QLatin1String("absent") ? QStringLiteral("double")
                                                              : x.value("status").toString() + '|' + x.value(m.colonneNom).toString());
        }
        return r;
    }
    // What the device's next export would carry, by key.
    QStringList enAttente(const QString& appareil, const RegistreSuppr& m)
    {
        sur(appareil);
        QStringList r;
        for (const auto& l : registres::aExporter(m.table, "M1", "S1")) r << l.value("iu").toString();
        return r;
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
        const QString x = ajouter("A", m, QStringLiteral("X-") + m.table);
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
        const QString w = ajouter("B", m, QStringLiteral("W-") + m.table);
        exporter("B", m);
        importer("A", m);
        modifier("B", m, w, "Renommée");
        exporter("B", m);
        importer("A", m);
        EXPECT_EQ(nom("A", m, w), "Renommée");
    }
}

// A deletes Y while the push fails; A imports the server's older live copy first: Y stays
// deleted and waiting, and the next export carries it to the server and then to B.
TEST_F(SuppressionsRegistres, UneSuppressionHorsLigneSurvitALImportEtPartAuProchainExport)
{
    for (const RegistreSuppr& m : registresSuppr) {
        SCOPED_TRACE(m.classe);
        const QString y = ajouter("A", m, QStringLiteral("Y-") + m.table);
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
        EXPECT_EQ(enAttente("A", m), QStringList{y});
        exporter("A", m);
        EXPECT_TRUE(enAttente("A", m).isEmpty());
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
        const QString x = ajouter("A", m, p + "X"), y = ajouter("A", m, p + "Y");
        exporter("A", m);
        importer("B", m);
        supprimer("A", m, x);
        supprimer("B", m, y);
        const QString a = ajouter("A", m, p + "A"), b = ajouter("B", m, p + "B");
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

// A edits X and exports it; B, which holds the older X from an import, exports after a change of
// its own: only B's change goes, and X keeps A's edit on the server, on A after its import and
// on B after its own.
TEST_F(SuppressionsRegistres, UneModificationExporteeNEstPasDefaiteParLExportDeLAutreAppareil)
{
    for (const RegistreSuppr& m : registresSuppr) {
        SCOPED_TRACE(m.classe);
        const QString x = ajouter("A", m, QStringLiteral("X-") + m.table);
        exporter("A", m);
        importer("B", m);
        EXPECT_TRUE(enAttente("B", m).isEmpty());   // a row received is not B's to send
        modifier("A", m, x, "Modifiée par A");
        exporter("A", m);
        const QString y = ajouter("B", m, QStringLiteral("Y-") + m.table);
        serveur().oublierRequetes();
        exporter("B", m);
        const auto envois = serveur().requetesVers(m.envoi);
        ASSERT_EQ(envois.size(), 1);
        EXPECT_FALSE(envois.first().corps.contains(x.toUtf8()));
        EXPECT_TRUE(envois.first().corps.contains(y.toUtf8()));
        EXPECT_EQ(etatsServeur(m, {x}).value(x), "0|Modifiée par A");
        importer("A", m);
        importer("B", m);
        EXPECT_EQ(nom("A", m, x), "Modifiée par A");
        EXPECT_EQ(nom("B", m, x), "Modifiée par A");
        // Nothing changed here is left to export: the next export has nothing to send.
        sur("B");
        auto* r = ouvrir(m);
        attendre(r->envoyer());
        EXPECT_TRUE(f->aAffiche(r->def().rienAEnvoyer));
    }
}

// A edits X; then three times over each device exports and imports in turn (A up, A down, B up,
// B down): both devices and the server hold A's edit from the first turn on, and an import
// leaves nothing to send.
TEST_F(SuppressionsRegistres, LesAppareilsNeSeSeparentPasAuFilDesTours)
{
    for (const RegistreSuppr& m : registresSuppr) {
        SCOPED_TRACE(m.classe);
        const QString x = ajouter("A", m, QStringLiteral("X-") + m.table);
        exporter("A", m);
        importer("B", m);
        modifier("A", m, x, "Modifiée par A");
        for (int tour = 0; tour < 3; ++tour) {
            SCOPED_TRACE(tour);
            exporter("A", m);
            importer("A", m);
            exporter("B", m);
            importer("B", m);
            const QMap<QString, QString> attendu{{x, "0|Modifiée par A"}};
            EXPECT_EQ(etats("A", m, {x}), attendu);
            EXPECT_EQ(etats("B", m, {x}), attendu);
            EXPECT_EQ(etatsServeur(m, {x}), attendu);
            EXPECT_TRUE(enAttente("A", m).isEmpty());
            EXPECT_TRUE(enAttente("B", m).isEmpty());
        }
    }
}

// Seeded rounds over three devices: additions, edits and deletions through the registers'
// screens while offline, then each device's export and import in a random order, some of them
// cut (the request refused, the server storing the rows and the device stopping before it
// clears its marks, an import refused); after two quiet turns every key has the same status and
// name on every device and on the server, once each.
TEST_F(SuppressionsRegistres, ToursAleatoiresATroisAppareilsAvecCoupures)
{
    const QStringList appareilsDuCas{"A", "B", "C"};
    for (quint32 graine = 1; graine <= 6; ++graine) {
        QRandomGenerator alea(graine);
        const RegistreSuppr& m = registresSuppr[graine % 3];
        SCOPED_TRACE(QStringLiteral("graine %1, %2").arg(graine).arg(m.classe).toStdString());
        QStringList cles;
        for (int i = 0; i < 3; ++i) cles << ajouter("A", m, QStringLiteral("G%1-K%2").arg(graine).arg(i));
        exporter("A", m);
        for (const QString& a : appareilsDuCas) importer(a, m);
        for (int tour = 0; tour < 3; ++tour) {
            for (const QString& a : appareilsDuCas) {
                const int quoi = alea.bounded(3);
                const QString k = cles.at(alea.bounded(cles.size()));
                if (quoi == 0) {
                    cles << ajouter(a, m, QStringLiteral("G%1-%2-%3").arg(graine).arg(tour).arg(a));
                } else if (statuts(a, m, {k}).value(k) != "0") {
                    continue;   // absent here, or deleted already
                } else if (quoi == 1) {
                    modifier(a, m, k, QStringLiteral("%1 au tour %2").arg(a).arg(tour));
                } else {
                    supprimer(a, m, k);
                }
            }
            QList<QPair<QString, bool>> passes;
            for (const QString& a : appareilsDuCas) passes << qMakePair(a, true) << qMakePair(a, false);
            std::shuffle(passes.begin(), passes.end(), std::mt19937(alea.generate()));
            for (const auto& [a, exporte] : passes) {
                const int coupure = alea.bounded(4);
                const QString reception = QString(m.envoi).replace("sync_", "recuperer_");
                if (coupure == 0) serveur().forcer(exporte ? m.envoi : reception, demo::Reponse::brut("indisponible", "text/plain", 503));
                if (!exporte) {
                    importer(a, m);
                    serveur().nePlusForcer(reception);
                    continue;
                }
                sur(a);
                // Stopped once the server stored the rows, before the marks were cleared.
                const Lignes marques = bdd().rawQuery("SELECT tbl, id, n FROM registres_a_exporter");
                exporter(a, m);
                serveur().nePlusForcer(m.envoi);
                if (coupure == 1)
                    for (const auto& l : marques)
                        bdd().db().execute("INSERT OR REPLACE INTO registres_a_exporter (tbl, id, n) VALUES (?, ?, ?)", {l.value("tbl"), l.value("id"), l.value("n")});
            }
        }
        for (int calme = 0; calme < 2; ++calme) {
            for (const QString& a : appareilsDuCas) exporter(a, m);
            for (const QString& a : appareilsDuCas) importer(a, m);
        }
        const QMap<QString, QString> serveurEtats = etatsServeur(m, cles);
        for (const QString& v : serveurEtats) EXPECT_TRUE(v != "double" && v != "absent") << v.toStdString();
        for (const QString& a : appareilsDuCas) {
            EXPECT_EQ(etats(a, m, cles), serveurEtats) << a.toStdString();
            EXPECT_TRUE(enAttente(a, m).isEmpty()) << a.toStdString();
        }
    }
}
