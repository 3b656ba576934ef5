// School payments recorded, removed and received one after the other in a child process, killed
// outright at random moments and started again on the same profile: after every kill the
// database, opened again, holds each payment the child had finished exactly once, and every
// total the database keeps (an enrolment's paid total, a learner's paid school fee, ...) is the
// sum of the rows it counts.
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_screen.h"
#include "ecole/attente_paiement_mobile_ecole.h"
#include "fixture.h"
#include "historique/suppression_vente.h"
#include "plateforme/horloge.h"
#include "processus_enfant.h"
#include "services/database_service.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include "services/schema/totaux_liste.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_arret_paiements_ecole {

const char* const annee = "2025-2026";

class EnfantPaiementsEcole : public ZoltTest {};

class ArretPaiementsEcole : public ZoltTest {
protected:
    QString profil() const { return dossier() + "/profil"; }
    std::unique_ptr<QProcess> lancer()
    {
        return lancerEnfant({"EnfantPaiementsEcole.DISABLED_PaieEnBoucle", "ZOLT_TEST_ENFANT_PAIEMENTS_ECOLE", "ZOLT_TEST_ARRET_PAIEMENTS_ECOLE"},
                            profil(), serveur().url(), false);
    }
};

// The payments of the roads that write them on this device: the fee sheet, a mobile-money
// payment the gateway confirmed, a payment the serving device of the local network records and a
// payment received from the server; and the deletion of one from the sales history. Each
// finished payment is named on the output by its invoice number.
TEST_F(EnfantPaiementsEcole, DISABLED_PaieEnBoucle)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_PAIEMENTS_ECOLE").isEmpty()) GTEST_SKIP() << "lancé par ArretPaiementsEcole";
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"},       {"idsuc", "S1"},          {"annee", annee}, {"devise", "USD"},
                                                      {"nom", "Caissier"}, {"email", "caisse@ecole.cd"}, {"internet_only", "non"}, {"secteur", "ECOLE"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    if (db.db().scalaire("SELECT COUNT(*) FROM apprenants").toInt() == 0)
        for (const char* code : {"E1", "E2", "R1"})
            db.insert("apprenants", {{"code", code}, {"nom", "Eleve"}, {"prenom", code}, {"classe", "6B"}, {"section", "SC"}, {"tot_frais", 1000.0},
                                     {"tutaire", "Mama"}, {"tel_tutaire", "0812223344"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    const Lignes apprenants = db.rawQuery("SELECT * FROM apprenants WHERE code IN ('E1', 'E2') ORDER BY code");
    const QVariantMap reseau = db.rawQuery("SELECT * FROM apprenants WHERE code = 'R1'").value(0);
    // Never shown: its payments open no receipt screen.
    ApprenantsScreen registre;
    const QString course = QString::number(QCoreApplication::applicationPid());
    // Each payment in a second of its own, after those of the runs before: no invoice number has
    // to look for a free second.
    const int deja = db.db().scalaire("SELECT COUNT(*) FROM ventes").toInt();
    std::printf("PRET\n");
    std::fflush(stdout);
    for (int i = 0; i < 5000; ++i) {
        Horloge::fixer(QDateTime(QDate(2025, 10, 1), QTime(8, 0)).addSecs(deja + i));
        const QVariantMap a = apprenants.value(i % 2);
        const double valeur = 10 + i % 7 + 0.25;
        const QString montant = QString::number(valeur, 'f', 2);
        const QString frais = i % 4 == 0 ? QStringLiteral("TRANS") : QStringLiteral("FRSC");
        QString facture;
        switch (i % 5) {
        case 0: {
            const bool ok = attendre(registre.enregistrerPaiement(
                a, {annee, frais, QStringLiteral("Frais"), montant, QStringLiteral("USD"), QStringLiteral("2025-10-01"), QStringLiteral("Mama"),
                    QStringLiteral("0812223344"), QStringLiteral("Cash")}));
            if (ok) facture = prefs().texte("facture");
            break;
        }
        case 1: {
            const QString cle = QStringLiteral("K%1x%2").arg(course).arg(i);
            attendre(attente_mobile_ecole::enregistrerVenteFrais(
                {{"produit", "Frais"}, {"id_produit", frais}, {"id_categorie", frais}, {"iu", cle}, {"facture", "F" + cle}, {"qte", 1},
                 {"pv", valeur}, {"tot_pv", valeur}, {"date_operation", "2025-10-01"}, {"idm", "M1"}, {"id_suc", "S1"},
                 {"status", 0}, {"devise", "USD"}, {"operation", annee}, {"barcode", a.value("code")}, {"tableid", "SC"}, {"print_resto", "6B"},
                 {"nature", "PAIEMENT FRAIS"}, {"mode_paiement", "Orange Money"}}));
            facture = "F" + cle;
            break;
        }
        case 3: {
            // The learner's latest live payment, of whatever fee or year, leaves the history.
            const qint64 id = db.db().scalaire("SELECT MAX(id) FROM ventes WHERE barcode = ? AND status = '0'", {a.value("code")}).toLongLong();
            if (id > 0) SuppressionVente::supprimerLocale(db, id, "M1", "S1", "Caissier");
            std::printf("SUPPRIME %lld\n", id);
            std::fflush(stdout);
            continue;
        }
        case 4: {
            // A payment of another device, for this year or the one before, as the server hands it back.
            const QString cle = QStringLiteral("SRV%1x%2").arg(course).arg(i);
            JournalPullService::appliquerJournal(
                db.db(), "ventes",
                {{{"produit", "Frais"}, {"id_produit", frais}, {"id_categorie", frais}, {"iu", cle}, {"facture", "F" + cle}, {"qte", 1},
                  {"pv", valeur}, {"tot_pv", valeur}, {"date_operation", "2025-10-01"}, {"status", 0}, {"devise", "USD"},
                  {"operation", i % 10 == 4 ? QStringLiteral("2024-2025") : QString::fromLatin1(annee)}, {"barcode", a.value("code")},
                  {"tableid", "SC"}, {"print_resto", "6B"}, {"nature", "PAIEMENT FRAIS"}, {"mode_paiement", "Cash"}}},
                "M1", "S1");
            facture = "F" + cle;
            break;
        }
        default: {
            const QVariantMap l = apprenants_reseau::enregistrerPaiement(
                {{"produit", "Frais Scolaire"}, {"id_produit", frais}, {"id_categorie", frais}, {"qte", 1}, {"pv", valeur},
                 {"tot_pv", valeur}, {"date_operation", "2025-10-01"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0},
                 {"devise", "USD"}, {"operation", annee}, {"barcode", reseau.value("code")}, {"tableid", "SC"}, {"print_resto", "6B"},
                 {"nature", "PAIEMENT FRAIS"}, {"mode_paiement", "Cash"}});
            facture = l.value("facture").toString();
        }
        }
        std::printf("PAYE %s\n", qPrintable(facture));
        std::fflush(stdout);
    }
}

// Every value of the first column.
QStringList textesSql(sqlite3* db, const char* sql)
{
    QStringList r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return r;
    while (sqlite3_step(st) == SQLITE_ROW) r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return r;
}

TEST_F(ArretPaiementsEcole, UnArretBrutalNeLaissePasLeTotalPayeEnArriereDesPaiements)
{
    const quint32 graine = QRandomGenerator::global()->generate();
    SCOPED_TRACE("graine " + std::to_string(graine));
    QRandomGenerator alea(graine);
    QSet<QString> finis;
    // The payments the child said it had finished: whole lines only, the last one may be cut.
    const auto payes = [](const QByteArray& sortie) {
        QStringList r;
        for (const QByteArray& l : sortie.left(sortie.lastIndexOf('\n') + 1).split('\n'))
            if (l.startsWith("PAYE ")) r << QString::fromUtf8(l.mid(5));
        return r;
    };
    // Twenty stops, each after a few payments the child finished and a moment more, so that
    // they fall anywhere in the run of payments whatever the machine's pace.
    int arrets = 0;
    while (arrets < 20) {
        auto enfant = lancer();
        QByteArray sortie;
        ASSERT_TRUE(attendreQue([&] {
            sortie += enfant->readAll();
            return sortie.contains("PRET") || enfant->state() == QProcess::NotRunning;
        }, 60000));
        ASSERT_EQ(enfant->state(), QProcess::Running) << sortie.toStdString();
        const int apres = int(alea.bounded(1, 5)), delai = int(alea.bounded(0, 50));
        ASSERT_TRUE(attendreQue([&] {
            sortie += enfant->readAll();
            return payes(sortie).size() >= apres || enfant->state() == QProcess::NotRunning;
        }, 60000));
        ASSERT_EQ(enfant->state(), QProcess::Running) << sortie.toStdString();
        patienter(delai);
        ::kill(pid_t(enfant->processId()), SIGKILL);
        ASSERT_TRUE(attendreQue([&] { return enfant->state() == QProcess::NotRunning; }, 10000));
        sortie += enfant->readAll();
        ++arrets;
        SCOPED_TRACE("arrêt " + std::to_string(arrets) + " après " + std::to_string(apres) + " paiement(s) et " + std::to_string(delai) + " ms");
        for (const QString& f : payes(sortie)) finis.insert(f);

        // Opened again as the program opens it after the stop (its journal is replayed).
        const int debut = int(sortie.indexOf("BASE=")), fin = int(sortie.indexOf('\n', debut));
        ASSERT_GE(debut, 0) << sortie.toStdString();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(sortie.mid(debut + 5, fin - debut - 5).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM inscriptions_ecole i WHERE i.status = '0' AND ABS(i.montant_paye - (SELECT COALESCE(SUM(v.pv), 0) "
                                "FROM ventes v WHERE v.barcode = i.matricule AND v.operation = i.annee_scolaire AND v.status = 0 "
                                "AND v.idm = i.idm AND v.id_suc = i.id_suc)) > 0.001"),
                  0)
            << "an enrolment's paid total differs from the sum of its payments";
        EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT barcode) FROM ventes WHERE barcode IN ('E1', 'E2') AND barcode NOT IN "
                                "(SELECT matricule FROM inscriptions_ecole WHERE status = '0' AND annee_scolaire = '2025-2026')"),
                  0)
            << "a learner paid without an enrolment holding the total";
        for (const char* code : {"E1", "E2", "R1"})
            EXPECT_NEAR(valeurSql(db, QStringLiteral("SELECT paye FROM apprenants WHERE code = '%1'").arg(code).toUtf8().constData()),
                        valeurSql(db, QStringLiteral("SELECT COALESCE(SUM(pv), 0) FROM ventes WHERE barcode = '%1' AND id_categorie = 'FRSC' "
                                                     "AND operation = '2025-2026' AND status = 0").arg(code).toUtf8().constData()),
                        0.001)
                << "a learner's paid school fee differs from his payments: " << code;
        EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) - COUNT(DISTINCT facture) FROM ventes"), 0) << "a payment written twice";
        EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) - COUNT(DISTINCT iu) FROM ventes"), 0) << "a row key written twice";
        const QStringList ecrites = textesSql(db, "SELECT facture FROM ventes");
        const QSet<QString> presentes(ecrites.cbegin(), ecrites.cend());
        for (const QString& f : std::as_const(finis)) EXPECT_TRUE(presentes.contains(f)) << "lost: " << f.toStdString();
        // Only the payment under way at each stop may be there without having been finished.
        EXPECT_LE(presentes.size() - finis.size(), arrets);
        sqlite3_close(db);
        {
            SqliteDb base;
            base.ouvrir(sortie.mid(debut + 5, fin - debut - 5));
            for (const auto& e : totaux::ecarts(base))
                ADD_FAILURE() << e.total.toStdString() << " [" << e.cle.toStdString() << "] " << e.tenu << " / " << e.frais;
        }
        if (HasFailure()) break;
    }
    // Each stop came after at least one payment the child finished, each kept under its own key.
    EXPECT_GE(finis.size(), arrets) << "the payments finished before the stops";
}
}
