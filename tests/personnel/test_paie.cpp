// Payroll statement and payment history: payments read from the expenses ledger, never two
// currencies added, both data modes, through the register's menu.
#include "outils_impression.h"
#include "outils_personnel.h"
#include "personnel/gestion_personnel.h"
#include "personnel/rapports_paie.h"
#include "scripts_sync.h"
#include <QDialog>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>

using namespace zolt;
using namespace zolt::personnel;
using namespace zolt::test;

namespace {
// Puts the same payments and workers in the device's database and on the demo server, then checks
// the payroll computed from them. One test calls the line, history and PDF functions directly. The
// other produces the statement from the register's menu, once per data mode, and expects the same
// net amount. Both start with donnees(), since the expected totals are sums of its rows.
class Paie : public EcranPersonnelTest<GestionPersonnel> {
protected:
    // A payment of the ledger, on the device and on the server alike.
    void depense(const QString& iu, const QString& categorie, double montant, const QString& jour, const QString& devise = "USD", const QString& suc = "S1")
    {
        // Static, so the number goes on growing across tests and no two payments share an iu
        // within a run.
        static int n = 0;
        const QVariantMap l{{"iu", QStringLiteral("DEP%1").arg(++n)}, {"id_user", iu}, {"beneficiaire", iu == "A1" ? "Amani" : "Bisimwa"},
                            {"motif", "Paie " + categorie}, {"categorie", categorie}, {"montant", montant}, {"devise", devise}, {"date_operation", jour},
                            {"status", "0"}, {"idm", "M1"}, {"id_suc", suc}};
        bdd().insert("depenses", l);
        demo::stockerLignes(serveur(), "depenses", "M1", {QJsonObject::fromVariantMap(l)});
    }
    void donnees()
    {
        travailleur("A1", "Amani", {{"salaire", 450.0}, {"prime", 50.0}, {"devise", "USD"}});
        travailleur("B2", "Bisimwa", {{"salaire", 300000.0}, {"prime", 0.0}, {"devise", "FC"}, {"id_suc", "S2"}});
        // Read back from the local table after both inserts, so the server receives the rows as
        // stored, column defaults included.
        for (const auto& t : bdd().rawQuery("SELECT * FROM travailleurs")) demo::stockerLignes(serveur(), "travailleurs", "M1", {QJsonObject::fromVariantMap(t)});
        // The first and last days of the period asked for below: 100 + 400 USD are both counted
        // only if the two bounds are inclusive.
        depense("A1", "Avance sur Salaire", 100, "2026-12-01");
        depense("A1", "Salaires et Charges Sociales", 400, "2026-12-18", "USD", "S2");
        depense("A1", "Primes", 5000, "2026-12-10", "FC");
        depense("A1", "Frais de Mission", 70, "2026-12-05");
        // One day before the period, so these 30 USD must appear in no total.
        depense("A1", "Primes", 30, "2026-11-30");
        depense("B2", "Salaires et Charges Sociales", 350000, "2026-12-15", "FC", "S2");
    }
    // Line breaks and runs of spaces become single spaces, so a label and its amounts can be
    // matched as one string.
    static QString texte(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).simplified(); }
};
}

TEST_F(Paie, LignesParDeviseEtTotauxSansMelange)
{
    donnees();
    const QList<LignePaie> l = lignesPaieLocales("M1", "", QDate(2026, 12, 1), QDate(2026, 12, 18));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].devise, "USD");
    // Salary 450 + bonus 50 = 500, and the two payments of 100 and 400 leave nothing to pay.
    EXPECT_DOUBLE_EQ(l[0].total(), 500);
    EXPECT_DOUBLE_EQ(l[0].avance, 500);   // both ends of the period and any branch count; the mission does not
    EXPECT_DOUBLE_EQ(l[0].reste(), 0);
    EXPECT_EQ(l[1].devise, "FC");          // the same worker's payment in another currency: a line of its own
    EXPECT_DOUBLE_EQ(l[1].salaire, 0);
    // No salary is due in this currency, so the 5000 FC already paid come out as a negative
    // remainder.
    EXPECT_DOUBLE_EQ(l[1].reste(), -5000);
    EXPECT_EQ(l[2].nom, "Bisimwa");
    EXPECT_DOUBLE_EQ(l[2].reste(), -50000);
    // A reversed period matches no payment, but the worker's line is still there to be read at
    // index 0.
    EXPECT_TRUE(lignesPaieLocales("M1", "", QDate(2026, 12, 18), QDate(2026, 12, 1))[0].avance == 0);
    const QString t = texte(pdfEtatPaie(l, QDate(2026, 12, 1)));
    // Amounts are added per currency: advances 5000 + 350000 = 355000 FC, net 300000 - 355000 =
    // -55000 FC. The salary total shows 450 USD without the bonus, while the net counts it: 500 -
    // 500 = 0.
    for (const char* attendu : {"État de paie - décembre 2026", "TOTAL SALAIRES: 300 000,00 FC · 450,00 USD", "TOTAL AVANCES: 355 000,00 FC · 500,00 USD",
                                "NET À PAYER: -55 000,00 FC · 0,00 USD"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    const QVariantList h = historiquePaieLocal("M1", "S1", QDate(2026, 12, 1), QDate(2026, 12, 18));
    ASSERT_EQ(h.size(), 2);   // the branch filter applies to the payment's own branch
    const QString th = texte(pdfHistoriquePaie(historiquePaieLocal("M1", "", QDate(2026, 12, 1), QDate(2026, 12, 18)), QDate(2026, 12, 1)));
    EXPECT_TRUE(th.contains("TOTAL: 355 000,00 FC · 500,00 USD")) << th.toStdString();
    EXPECT_FALSE(th.contains("Frais de Mission"));
}

TEST_F(Paie, DepuisLeMenuLocalEtEnLigne)
{
    donnees();
    for (bool enLigneOui : {false, true}) {
        enLigne(enLigneOui);
        prefs().setString("idsuc", "");
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new GestionPersonnel;
        f->nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
        entreeMenu(e, "Menu", "Etat de Paie");
        QDialog* d = nullptr;
        // The predicate assigns d on each try, so d is set once the wait succeeds.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("genererRapport")) != nullptr; }));
        d->findChild<QLineEdit*>("Date de début")->setText("2026-12-01");
        d->findChild<QLineEdit*>("Date de fin")->setText("2026-12-18");
        cliquer(d, "Valider");
        QDialog* options = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (options = dialogue<QDialog>("pdfGenere")) != nullptr; }));
        QFile fichier(e->dernierRapport());
        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
        const QString t = texte(fichier.readAll());
        EXPECT_TRUE(t.contains("NET À PAYER: -55 000,00 FC · 0,00 USD")) << enLigneOui << t.toStdString();
        cliquer(options, "Sauvegarder");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        // The whole file name is matched, so the stamp in it must come out the same in both
        // passes.
        EXPECT_TRUE(e->dernierRapport().contains("/Norvanta/etat_paie_261218_100000.pdf")) << e->dernierRapport().toStdString();
        EXPECT_EQ(f->route(), "LirePDF");
    }
}
