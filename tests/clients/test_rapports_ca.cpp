// The turnover per customer: conversion, aggregation, the figures on both sides and the document.
#include "clients/rapport_ca_clients.h"
#include "clients/rapport_clients_listes.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace test_rapports_ca {

// Makes the PDF's text comparable: the no-break spaces used in amounts become plain ones, and
// simplified() turns line breaks and runs of spaces into one space, so a table row can be searched
// as a single phrase.
QString texteDe(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').simplified(); }

// Fixture for the turnover report: it freezes the clock at 2026-02-18 09:30, which also fixes the
// name of the saved PDF, and sets the rate at 2300 with FC as currency. Sales and tickets are
// seeded directly in the database.
class RapportCa : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 2, 18), QTime(9, 30)));
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Centre");
        p.setString("role", "Admin");
        p.setString("devise", "FC");
        p.setString("taux", "2300");
        p.setString("entreprise", "Boutique Alpha");
        p.setString("nom", "Agent Un");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Seeds one sale. The counter goes up in the facture entry and is read again in iu; a braced
    // list is evaluated from left to right, so FV1 goes with V1. The overrides come last and may
    // impose an invoice number, as CR1 below.
    void vente(const QString& client, double total, const QString& devise, const QString& date, const QVariantMap& autres = {})
    {
        QVariantMap v{{"produit", "P"}, {"qte", 1}, {"tot_pv", total}, {"remise", 0}, {"client", client}, {"devise", devise},
                      {"status", "0"},  {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", date}, {"facture", "FV" + QString::number(++_n)},
                      {"iu", "V" + QString::number(_n)}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        bdd().insert("ventes", v);
    }
    // Shares the counter with the sales, so keys never repeat within a test. The invoice number is
    // given by the caller, since it links the ticket to its sale.
    void ticket(const QString& client, double montant, const QString& devise, const QString& facture, const QString& date, const QString& status = "0")
    {
        bdd().insert("journaliers", {{"client", client}, {"montant", montant}, {"devise", devise}, {"facture", facture}, {"date_operation", date},
                                     {"status", status}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "J" + QString::number(++_n)}});
    }
    void fixture()
    {
        vente("Awa", 50000, "FC", "2026-02-01");
        // Dated on the last day of the period asked for, which must be included.
        vente("Awa", 100, "USD", "2026-02-28", {{"remise", 0}});
        vente(" Awa", 1000, "", "2026-02-10", {{"remise", 1000}});           // nothing once the discount is off
        vente("Bola", 1000, "FC", "2026-02-10");
        vente("Cito", 70, "EURO", "2026-02-10");
        // A credit invoice settled by two tickets is back at status 0: it counts once, through its tickets.
        vente("Dina", 3000, "FC", "2026-02-05", {{"facture", "CR1"}});
        vente("Eyo", 400, "FC", "2026-02-05", {{"facture", "CR1"}});        // same number, another customer: no ticket of his
        ticket("Dina", 1000, "FC", "CR1", "2026-02-05");
        ticket("Dina", 2000, "FC", "CR1", "2026-02-12");
        ticket("Dina", 500, "FC", "CR1", "2026-02-12", "1");               // cancelled ticket
        // This sale and the two after it must stay out of the result: the first is unpaid credit
        // without a ticket, the second is after the period and the third belongs to another
        // branch.
        vente("Eyo", 9, "FC", "2026-02-10", {{"status", "5"}});            // credit still open
        vente("Eyo", 9, "FC", "2026-03-01");
        vente("Eyo", 9, "FC", "2026-02-10", {{"id_suc", "S2"}});
    }
    // Finds the report object from the widget on screen, so repeated calls reach the same one,
    // with the period and percentage it has kept.
    RapportCaClients& rapport() { return RapportCaClients::de(nav->currentWidget()); }
    // Turns the rows into a map by customer, which leaves their order out of the comparison. It
    // relies on agreger giving one row per customer, as a second one would replace the first.
    static QMap<QString, QMap<QString, double>> aplati(const QList<RapportCaClients::Ligne>& l)
    {
        QMap<QString, QMap<QString, double>> r;
        for (const auto& x : l) r[x.client] = x.montants;
        return r;
    }
    std::unique_ptr<Navigateur> nav;
    int _n = 0;
};

TEST_F(RapportCa, ConversionTouchesOnlyFrancsAndDollars)
{
    struct Cas {
        const char *de, *vers;
        double montant, attendu;
    };
    // At 2300, 100 USD make 230000 FC and 4600 FC make 2 USD. Currency names are accepted in
    // several spellings, whatever their case or outer spaces. With the euro on either side the
    // amount comes back unchanged.
    const QList<Cas> cas{{"usd", "FC", 100, 230000}, {"USD", "CDF", 1, 2300},   {"$", "Francs", 2, 4600}, {"FC", "USD", 4600, 2},
                         {"FCFA", "USD", 2300, 1},   {"EURO", "FC", 70, 70},    {"FC", "EURO", 70, 70},   {" fc ", "FC", 5, 5},
                         {"EURO", "USD", 9, 9}};
    for (const auto& c : cas) EXPECT_DOUBLE_EQ(RapportCaClients::_convertir(c.de, c.vers, c.montant, 2300), c.attendu) << c.de << c.vers;
    // A zero rate must not lead to a division: the amount is returned as it is.
    EXPECT_DOUBLE_EQ(RapportCaClients::_convertir("FC", "USD", 50, 0), 50);
    // Anything that isn't a positive number falls back to 2300, including "2 300" because of its
    // inner space. Values between 0 and 1 are accepted.
    for (const char* t : {"0", "-5", "abc", "2 300", ""}) EXPECT_DOUBLE_EQ(RapportCaClients::lireTaux(t), 2300) << t;
    EXPECT_DOUBLE_EQ(RapportCaClients::lireTaux("2800.5"), 2800.5);
    EXPECT_DOUBLE_EQ(RapportCaClients::lireTaux("0.5"), 0.5);
}

TEST_F(RapportCa, RowsAddUpByTrimmedNameAndFollowTheUnconvertedSums)
{
    // "Awa " and " Awa" are one customer once trimmed, but "awa" is another, since case counts.
    // The empty currency is taken as FC. The row without a name and the one at 0 are dropped.
    const QList<RapportCaClients::Triple> t{{"Awa ", "USD", 100}, {"Bola", "FC", 1000}, {"awa", "FC", 5}, {" Awa", "", 50}, {"", "FC", 9}, {"Zed", "FC", 0}};
    QStringList devises;
    const auto l = RapportCaClients::agreger(t, "FC", &devises);
    ASSERT_EQ(l.size(), 3);
    // The order follows the plain sums of the amounts: 1000 for Bola, 100 + 50 = 150 for Awa, 5
    // for awa. Converted at 2300, Awa would reach 230050 and come first.
    EXPECT_EQ(l[0].client, "Bola");
    EXPECT_EQ(l[1].client, "Awa");
    EXPECT_EQ(l[1].montants, (QMap<QString, double>{{"USD", 100}, {"FC", 50}}));
    EXPECT_EQ(l[2].client, "awa");
    EXPECT_EQ(devises, (QStringList{"FC", "USD"}));
}

TEST_F(RapportCa, SettledCreditCountsOnceOnTheDeviceAndOnTheServer)
{
    fixture();
    rapport()._openCaReportDialog("S1");
    const auto local = aplati(RapportCaClients::agreger(attendre(rapport().collecter("2026-02-01", "2026-02-28", "FC")), "FC", nullptr));
    // Dina counts 1000 + 2000 through her live tickets and not 6000 with the sale added. Eyo
    // shares the number CR1 but has no ticket, so his sale of 400 counts directly.
    const QMap<QString, QMap<QString, double>> attendu{{"Awa", {{"FC", 50000}, {"USD", 100}}}, {"Bola", {{"FC", 1000}}},
                                                       {"Cito", {{"EURO", 70}}}, {"Dina", {{"FC", 3000}}},
                                                       {"Eyo", {{"FC", 400}}}};
    EXPECT_EQ(local, attendu);
    for (const char* table : {"ventes", "journaliers"}) {
        QJsonArray a;
        // The rows are copied unfiltered, with the cancelled ticket, the other branch and the
        // March sale, so the server has to apply the same rules by itself to reach the same
        // result.
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM %1").arg(table))) a.append(QJsonObject::fromVariantMap(l));
        demo::lignes_recues::stocker(serveur(), table, "M1", a);
    }
    prefs().setString("internet_only", "oui");
    const auto distant = aplati(RapportCaClients::agreger(attendre(rapport().collecter("2026-02-01", "2026-02-28", "FC")), "FC", nullptr));
    EXPECT_EQ(distant, local);
}

TEST_F(RapportCa, TheWholeRunAsksThePercentageAndWritesTheDocument)
{
    vente("Awa", 50000, "FC", "2026-02-01");
    vente("Awa", 100, "USD", "2026-02-02");
    // Signs outside the document's character set are tested here: the euro sign comes out as EUR
    // and the star as an asterisk, while the emoji of the next customer disappears.
    vente("Bola € ★", 1000, "FC", "2026-02-03");
    vente("Cito 😀", 8, "EURO", "2026-02-03");
    RapportCaClients& r = rapport();
    r._openCaReportDialog("");
    auto* feuille = trouverAffiche<FeuilleRapportCa>(nav->window(), "RapportCaClientsSheet");
    ASSERT_TRUE(feuille);
    EXPECT_TRUE(feuille->findChild<QLabel*>("puceSuccursale")->text().endsWith("Succursale: Toutes"));
    // No period has been chosen yet, so the click must end in a message.
    cliquer(feuille, "genererRapport");
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Veuillez sélectionner une période."));
    rapport().setPeriode(QDate(2026, 2, 1), QDate(2026, 2, 28));
    QList<bool> etats;
    rapport().setChargement([&](bool b) { etats << b; });
    // The run stops at the percentage dialog until someone answers, so it is started without
    // waiting for its end and the test plays the user in the meantime.
    executerEnBoucle(rapport()._generateCaReport(), [](std::exception_ptr) {});
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueRemise")) != nullptr; }));
    // The loading state is already over when the percentage is asked for: it covers the collection
    // of the figures and not the time the user takes.
    EXPECT_EQ(etats, (QList<bool>{true, false}));
    EXPECT_EQ(d->findChild<QLabel*>("texteRemise")->text(),
              "Le CA de chaque client est converti en FC (taux 2300), puis on applique le % ci-dessous pour calculer sa récompense.");
    // Typed with a decimal comma, and must be read as 2.5.
    saisir(d, "champPourcentage", "2,5");
    cliquer(d, "genererRemise");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    cliquer(d, "sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return !QDir(Dossiers::norvanta()).entryList({"*.pdf"}).isEmpty(); }));
    QFile f(Dossiers::norvanta() + "/rapportCA_260218_093000.pdf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString t = texteDe(f.readAll());
    // Awa's row shows the whole calculation: 50000 + 100 x 2300 = 280000, of which 2.5 % is 7000.
    // The 8 euros enter the total unconverted: 280000 + 1000 + 8 = 281008, giving 7025.20.
    for (const char* a : {"CHIFFRE D'AFFAIRE PAR CLIENT", "Période: 01/02/2026 - 28/02/2026", "Succursale: Toutes", "Clients: 3",
                          "Remise appliquée: 2.50 % (taux 2300)", "# Client EURO FC USD Total FC Remise 2.50% (FC)",
                          "1 Awa - 50 000,00 100,00 280 000,00 7 000,00", "2 Bola EUR * - 1 000,00 - 1 000,00 25,00",
                          "3 Cito 8,00 - - 8,00 0,20", "EURO 8,00", "FC 51 000,00", "USD 100,00", "Total général (FC) 281 008,00",
                          "Remise 3% (FC) 7 025,20"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    EXPECT_DOUBLE_EQ(r.pct(), 2.5);
}

TEST_F(RapportCa, CancellingThePercentageKeepsTheLastOneAndNoFigureIsSaid)
{
    vente("Awa", 500, "FC", "2026-02-01");
    rapport()._openCaReportDialog("S1");
    rapport().setPeriode(QDate(2026, 2, 1), QDate(2026, 2, 28));
    // Two passes over the same report: the first enters 5, the second, marked by the null pointer,
    // must find 5.0 already filled in and cancels. The list type is spelled out because it can't
    // be deduced from a string and nullptr together.
    for (const char* saisie : std::initializer_list<const char*>{"5", nullptr}) {
        executerEnBoucle(rapport()._generateCaReport(), [](std::exception_ptr) {});
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueRemise")) != nullptr; }));
        if (saisie) {
            saisir(d, "champPourcentage", saisie);
            cliquer(d, "genererRemise");
            ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
            // Closes the generated report so that the second pass can check that cancelling opens
            // none.
            d->reject();
            QCoreApplication::processEvents();
        } else {
            EXPECT_EQ(d->findChild<QLineEdit*>("champPourcentage")->text(), "5.0");
            cliquer(d, "annulerRemise");
            QCoreApplication::processEvents();
            EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
        }
    }
    EXPECT_DOUBLE_EQ(rapport().pct(), 5);
    // The start comes after the end, so no sale can match. No dialog is expected either, which is
    // why the run can simply be awaited.
    rapport().setPeriode(QDate(2026, 2, 28), QDate(2026, 2, 1));
    attendre(rapport()._generateCaReport());
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Aucun résultat pour cette période."));
    prefs().setString("internet_only", "oui");
    serveur().forcer("/zolt/mob/api_ca_clients.php", demo::Reponse::erreur("Accès refusé"));
    // The valid period is put back, so the message can only come from the server's refusal and not
    // from an empty result.
    rapport().setPeriode(QDate(2026, 2, 1), QDate(2026, 2, 28));
    attendre(rapport()._generateCaReport());
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Erreur rapport CA: Exception: Accès refusé"));
}
}
