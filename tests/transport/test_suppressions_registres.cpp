// The transport registers' « Exporter » and « Importer » and the background synchronisation
// between two and three devices of one merchant: each road up carries only what changed here and
// neither road has carried yet, an import marks what it refreshed as received, a deletion is
// final, and after any order of the passes every device and both of the server's views hold the
// same rows, statuses and names.
#include "registres_appareils.h"
#include <QRandomGenerator>
#include <algorithm>
#include <random>

using namespace zolt;
using namespace zolt::test;

namespace {
class SuppressionsRegistres : public RegistresAppareils {};
}

// A deletes X and exports; B, which holds X live from an earlier import, exports its older
// copy; A imports: X stays deleted on A, on the server and, once B imports, on B.
TEST_F(SuppressionsRegistres, UneSuppressionExporteeResisteALExportDeLAutreAppareil)
{
    for (const RegistreEchange& m : registresEchange) {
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
    for (const RegistreEchange& m : registresEchange) {
        SCOPED_TRACE(m.classe);
        const QString y = ajouter("A", m, QStringLiteral("Y-") + m.table);
        exporter("A", m);
        importer("B", m);
        supprimer("A", m, y);
        serveur().forcer(m.envoi, demo::Reponse::brut("indisponible", "text/plain", 503));
        exporter("A", m);
        ASSERT_TRUE(f->aAffiche(m.refus503));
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
        const RegistreEchange& m = registresEchange[n % nombreDeRegistres];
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
    for (const RegistreEchange& m : registresEchange) {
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
        exporter("B", m);
        EXPECT_TRUE(f->aAffiche(m.rienAEnvoyer));
    }
}

// A edits X; then three times over each device exports and imports in turn (A up, A down, B up,
// B down): both devices and the server hold A's edit from the first turn on, and an import
// leaves nothing to send.
TEST_F(SuppressionsRegistres, LesAppareilsNeSeSeparentPasAuFilDesTours)
{
    for (const RegistreEchange& m : registresEchange) {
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
    for (quint32 graine = 1; graine <= 2 * nombreDeRegistres; ++graine) {
        QRandomGenerator alea(graine);
        const RegistreEchange& m = registresEchange[graine % nombreDeRegistres];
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
                // Stopped once the server stored the rows, before they were marked sent.
                const Lignes attente = bdd().rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 = 'no'").arg(m.table, m.drapeau));
                exporter(a, m);
                serveur().nePlusForcer(m.envoi);
                if (coupure == 1)
                    for (const auto& l : attente) bdd().db().execute(QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE id = ?").arg(m.table, m.drapeau), {l.value("id")});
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

// A deletes X while B edits it and another row W, both offline; then each device's two roads up
// (« Exporter » and the background pass) in every order of the four, B and C pulling in the
// background after each step (B while its edit still waits, too), then quiet passes of the
// background and « Exporter »: X is deleted with A's copy and W holds B's edit on both of the
// server's views and on every device, C only ever synchronising in the background; « Importer »
// then changes nothing.
TEST_F(SuppressionsRegistres, UneModificationContreUneSuppressionParLesDeuxVoiesDansTousLesOrdres)
{
    struct Etape {
        const char* appareil;
        bool exporte;
    };
    const Etape etapes[] = {{"A", true}, {"A", false}, {"B", true}, {"B", false}};
    const QStringList tous{"A", "B", "C"};
    std::vector<int> ordre{0, 1, 2, 3};
    int n = 0;
    do {
        const RegistreEchange& m = registresEchange[n % nombreDeRegistres];
        SCOPED_TRACE(QStringLiteral("%1, ordre %2%3%4%5").arg(m.classe).arg(ordre[0]).arg(ordre[1]).arg(ordre[2]).arg(ordre[3]).toStdString());
        const QString p = QStringLiteral("%1-").arg(++n);
        const QString x = ajouter("A", m, p + "X"), w = ajouter("A", m, p + "W");
        exporter("A", m);
        importer("B", m);
        passeDescendante("C");
        ASSERT_EQ(etats("C", m, {x}).value(x), "0|" + p + "X");
        supprimer("A", m, x);
        modifier("B", m, x, p + "X par B");
        modifier("B", m, w, p + "W par B");
        for (int i : ordre) {
            if (etapes[i].exporte) exporter(etapes[i].appareil, m);
            else passeMontante(etapes[i].appareil);
            passeDescendante("B");
            passeDescendante("C");
        }
        // Quiet passes without « Importer »: the background pulls alone bring every device there.
        for (int calme = 0; calme < 2; ++calme)
            for (const QString& a : tous) {
                passeMontante(a);
                passeDescendante(a);
                if (a != "C") exporter(a, m);
            }
        const QMap<QString, QString> attendu{{x, "1|" + p + "X"}, {w, "0|" + p + "W par B"}};
        EXPECT_EQ(etatsServeur(m, {x, w}), attendu);
        verifierConvergence(m, {x, w}, tous);
        for (const QString& a : tous) EXPECT_TRUE(enAttente(a, m).isEmpty()) << a.toStdString();
        // « Importer » then changes nothing: it gives what the background pulls gave.
        importer("A", m);
        importer("B", m);
        verifierConvergence(m, {x, w}, tous);
    } while (std::next_permutation(ordre.begin(), ordre.end()));
}

// Seeded rounds over three devices and both roads: additions, edits and deletions through the
// registers' screens while offline, then every device's passes in a random order, A and B with
// « Exporter », « Importer » and the background upload and pull, C with the background alone,
// some of them cut (a request refused, the server storing the rows and the answer lost, a pull
// answered with no JSON); after quiet passes of the background and « Exporter », every key has
// one status and one name on both of the server's views and on every device, and « Importer »
// then changes nothing.
TEST_F(SuppressionsRegistres, ToursAleatoiresParLesDeuxVoiesAvecCoupures)
{
    enum class Voie { Export, Import, Montee, Descente };
    const QStringList tous{"A", "B", "C"};
    for (quint32 graine = 1; graine <= 2 * nombreDeRegistres; ++graine) {
        QRandomGenerator alea(graine * 7919);
        const RegistreEchange& m = registresEchange[graine % nombreDeRegistres];
        SCOPED_TRACE(QStringLiteral("graine %1, %2").arg(graine).arg(m.classe).toStdString());
        const QString reception = QString(m.envoi).replace("sync_", "recuperer_");
        QStringList cles;
        for (int i = 0; i < 3; ++i) cles << ajouter("A", m, QStringLiteral("H%1-K%2").arg(graine).arg(i));
        passeMontante("A");
        for (const QString& a : tous) passeDescendante(a);
        for (int tour = 0; tour < 3; ++tour) {
            for (const QString& a : tous) {
                const int quoi = alea.bounded(3);
                const QString k = cles.at(alea.bounded(cles.size()));
                if (quoi == 0) cles << ajouter(a, m, QStringLiteral("H%1-%2-%3").arg(graine).arg(tour).arg(a));
                else if (statuts(a, m, {k}).value(k) != "0") continue;   // absent here, or deleted already
                else if (quoi == 1) modifier(a, m, k, QStringLiteral("%1 au tour %2").arg(a).arg(tour));
                else supprimer(a, m, k);
            }
            QList<QPair<QString, Voie>> passes;
            for (const QString& a : tous) {
                passes << qMakePair(a, Voie::Montee) << qMakePair(a, Voie::Descente);
                if (a != "C") passes << qMakePair(a, Voie::Export) << qMakePair(a, Voie::Import);
            }
            std::shuffle(passes.begin(), passes.end(), std::mt19937(alea.generate()));
            for (const auto& [a, voie] : passes) {
                const int coupure = alea.bounded(4);
                sur(a);
                const Lignes attente = bdd().rawQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 = 'no'").arg(m.table, m.drapeau));
                switch (voie) {
                case Voie::Export:
                    if (coupure == 0) serveur().forcer(m.envoi, demo::Reponse::brut("indisponible", "text/plain", 503));
                    exporter(a, m);
                    serveur().nePlusForcer(m.envoi);
                    // Stopped once the server stored the rows, before they were marked sent.
                    if (coupure == 1)
                        for (const auto& l : attente) bdd().db().execute(QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE id = ?").arg(m.table, m.drapeau), {l.value("id")});
                    break;
                case Voie::Import:
                    if (coupure == 0) serveur().forcer(reception, demo::Reponse::brut("indisponible", "text/plain", 503));
                    importer(a, m);
                    serveur().nePlusForcer(reception);
                    break;
                case Voie::Montee: {
                    if (coupure <= 1) {
                        demo::Panne p;
                        p.type = coupure == 0 ? demo::Panne::Type::CouperApres : demo::Panne::Type::CouperAvant;
                        demo::ajouterPanne(serveur(), "api_auto_sync.php", "", p);
                    }
                    passeMontante(a);
                    demo::viderPannes(serveur());
                    break;
                }
                case Voie::Descente:
                    if (coupure == 0) {
                        demo::Panne p;
                        p.type = demo::Panne::Type::NonJson;
                        demo::ajouterPanne(serveur(), "api_refs_sync.php", "get_refs_depuis", p);
                    }
                    passeDescendante(a);
                    demo::viderPannes(serveur());
                    break;
                }
            }
        }
        for (int calme = 0; calme < 2; ++calme)
            for (const QString& a : tous) {
                passeMontante(a);
                if (a != "C") exporter(a, m);
                passeDescendante(a);
            }
        for (const QString& a : tous) passeDescendante(a);
        verifierConvergence(m, cles, tous);
        for (const QString& a : tous) EXPECT_TRUE(enAttente(a, m).isEmpty()) << a.toStdString();
        importer("A", m);
        importer("B", m);
        verifierConvergence(m, cles, tous);
    }
}
