// The hotel payments' invoice key on a file of an earlier release: the step that fills it (91)
// reads a payment's invoice number only where the payment was certainly made on this device (it
// waits to be sent), and the step after it (92) takes back from a file whose fill linked every
// payment by its number the links it cannot know; the invoices keep the figures they showed.
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/schema/totaux_liste.h"
#include <QStringList>

using namespace zolt;

namespace {

class HotelPaiementsCle : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/v90.db");
        // The file as the release before the invoice's key leaves it.
        MigrationService(test::etapesDe(1, 90)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 90);
        // Row 1: HF1, this device's invoice of 500 FC. Row 2: HF2, an invoice of 300 USD received
        // from the server, made on another device. Both were made on the 10th.
        facture("HF1", "FC", 500, 150, 350, "partiel");
        facture("HF2", "USD", 300, 80, 220, "partiel");
    }

    void facture(const char* iu, const char* devise, double total, double paye, double solde, const char* statut)
    {
        db.execute("INSERT INTO hotel_factures (iu, numero, montant_total, montant_paye, solde, devise, statut, lignes_json, idm, id_suc, status, etat, "
                   "date_creation) VALUES (?, ?, ?, ?, ?, ?, ?, '[]', 'M1', 'S1', '0', 'ok', '2026-12-10T09:00:00.000')",
                   {iu, QStringLiteral("N-") + iu, total, paye, solde, devise, statut});
    }
    // A payment as the earlier release wrote it: its invoice named by a row number only.
    void paiement(const char* iu, qint64 idFacture, double montant, const char* devise, const char* etat, const char* date, qint64 idEnligne = 0)
    {
        db.execute("INSERT INTO hotel_paiements (iu, id_facture, montant, devise, mode_paiement, date_paiement, idm, id_suc, status, etat, id_enligne, "
                   "date_creation) VALUES (?, ?, ?, ?, 'Cash', ?, 'M1', 'S1', '0', ?, ?, ?)",
                   {iu, idFacture, montant, devise, date, etat, idEnligne, date});
    }
    QString cle(const char* paiement) { return db.scalaire("SELECT iu_facture FROM hotel_paiements WHERE iu = ?", {paiement}).toString(); }
    QString figures(const char* facture)
    {
        const QVariantMap f = db.query("SELECT montant_paye, solde, statut, etat FROM hotel_factures WHERE iu = ?", {facture}).value(0);
        return QStringLiteral("%1/%2 %3 %4").arg(f.value("montant_paye").toDouble()).arg(f.value("solde").toDouble()).arg(f.value("statut").toString(),
                                                                                                                         f.value("etat").toString());
    }
    // The kept totals that differ from their rows (an invoice none of whose payments is here
    // keeps the figures it came with, which nothing here can confirm).
    std::string ecarts()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(db)) r << QStringLiteral("%1 [%2] %3/%4").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral("; ")).toStdString();
    }
    // This device's payments of HF1 (one sent, one waiting), and received ones whose invoice
    // number is row 1 here though they were made on other devices: one that came by an import
    // (it carries the server's number), one made before HF1 was on this device, one of another
    // branch; and a payment whose invoice is not here at all.
    void semer()
    {
        paiement("P-ICI-ENVOYE", 1, 100, "FC", "ok", "2026-12-11T10:00:00.000");
        paiement("P-ICI-ATTENTE", 1, 50, "FC", "no", "2026-12-12T10:00:00.000");
        paiement("P-IMPORTE", 1, 30, "FC", "ok", "2026-12-11T11:00:00.000", 4021);
        paiement("P-AVANT", 1, 40, "FC", "ok", "2026-12-09T10:00:00.000");
        paiement("P-AUTRE-BRANCHE", 1, 60, "FC", "ok", "2026-12-11T12:00:00.000");
        db.exec("UPDATE hotel_paiements SET id_suc = 'S2' WHERE iu = 'P-AUTRE-BRANCHE'");
        paiement("P-SANS-FACTURE", 7, 20, "FC", "ok", "2026-12-11T10:00:00.000");
    }

    // The hotel tables' rows and the payments per currency, as text.
    QStringList hotel()
    {
        QStringList r;
        for (const char* sql : {"SELECT * FROM hotel_factures ORDER BY id", "SELECT * FROM hotel_paiements ORDER BY id",
                                "SELECT * FROM hotel_factures_payes ORDER BY idm, iu_facture, devise", "SELECT * FROM hotel_factures_dus ORDER BY idm, iu, devise",
                                "SELECT * FROM hotel_factures_avant ORDER BY 1, 2, 3", "SELECT * FROM hotel_paiements_avant ORDER BY 1"})
            for (const auto& l : db.query(QString::fromLatin1(sql))) {
                QStringList champs;
                for (auto it = l.begin(); it != l.end(); ++it) champs << it.key() + '=' + it.value().toString();
                r << champs.join(", ");
            }
        return r;
    }

    SqliteDb db;
};

TEST_F(HotelPaiementsCle, TheFillLinksOnlyThePaymentsWaitingHereAndTheInvoicesKeepTheirFigures)
{
    semer();
    test::etape(91)->upgrade(db, prefs());
    EXPECT_EQ(cle("P-ICI-ATTENTE"), "HF1");
    // Sent from here, it looks like one received: nothing tells them apart.
    for (const char* recu : {"P-ICI-ENVOYE", "P-IMPORTE", "P-AVANT", "P-AUTRE-BRANCHE", "P-SANS-FACTURE"}) EXPECT_EQ(cle(recu), "") << recu;
    // The figures stand as they were and nothing goes up.
    EXPECT_EQ(figures("HF1"), "150/350 partiel ok");
    EXPECT_EQ(figures("HF2"), "80/220 partiel ok");
    test::etape(92)->upgrade(db, prefs());
    EXPECT_EQ(cle("P-ICI-ATTENTE"), "HF1");
    EXPECT_EQ(figures("HF1"), "150/350 partiel ok");
    EXPECT_EQ(ecarts(), "");
    // The next collection here moves the invoice by its own amount; the payment goes up, the
    // invoice keeps its flag (the server keeps its figures from the payments it holds).
    paiement("P-SUITE", 1, 350, "FC", "no", "2026-12-13T10:00:00.000");
    db.exec("UPDATE hotel_paiements SET iu_facture = 'HF1' WHERE iu = 'P-SUITE'");
    EXPECT_EQ(figures("HF1"), "500/0 payee ok");
    EXPECT_EQ(ecarts(), "");
}

// The earlier fill linked every payment by its number and the invoices' paid amounts counted them,
// while their balance and status stayed as the last collection wrote them. A key the server gave
// makes the same link, so only a payment waiting here keeps its own. The others wait for the
// server's key, the invoices standing at the paid amounts they showed meanwhile, their balances
// and statuses following those, and nothing goes up.
TEST_F(HotelPaiementsCle, TheMendTakesBackTheLinksItCannotKnowAndMovesNoFigure)
{
    semer();
    // A received payment of 30 USD numbered 2 here, made before HF2 was issued: on its device,
    // row 2 was another invoice.
    paiement("P-USD-AUTRE", 2, 30, "USD", "ok", "2026-12-09T18:00:00.000");
    // HF2's own collection, made here.
    paiement("P-HF2", 2, 80, "USD", "ok", "2026-12-12T10:00:00.000");
    db.exec("ALTER TABLE hotel_paiements ADD COLUMN iu_facture TEXT NOT NULL DEFAULT ''");
    db.exec("UPDATE hotel_paiements SET iu_facture = f.iu FROM hotel_factures f WHERE hotel_paiements.iu_facture = '' "
            "AND f.id = hotel_paiements.id_facture AND f.idm = hotel_paiements.idm AND f.iu <> ''");
    db.exec("UPDATE hotel_factures SET montant_paye = 280 WHERE iu = 'HF1'");
    db.exec("UPDATE hotel_factures SET montant_paye = 110 WHERE iu = 'HF2'");
    db.exec("CREATE INDEX IF NOT EXISTS idx_hotel_paiements_iu_facture ON hotel_paiements (idm, iu_facture, status)");
    db.exec("INSERT OR REPLACE INTO _zolt_meta (cle, valeur) VALUES ('schema_version', '91')");

    test::etape(92)->upgrade(db, prefs());
    EXPECT_EQ(cle("P-ICI-ATTENTE"), "HF1");
    for (const char* recu : {"P-ICI-ENVOYE", "P-IMPORTE", "P-AVANT", "P-AUTRE-BRANCHE", "P-USD-AUTRE", "P-HF2"}) EXPECT_EQ(cle(recu), "") << recu;
    EXPECT_EQ(figures("HF1"), "280/220 partiel ok");
    EXPECT_EQ(figures("HF2"), "110/190 partiel ok");
    EXPECT_EQ(ecarts(), "");
    // Run again, the step finds nothing to mend.
    const QStringList avant = hotel();
    test::etape(92)->upgrade(db, prefs());
    EXPECT_EQ(hotel(), avant);

    // The server gives each payment its key again: HF2's own comes back, the one of another
    // device's invoice leaves HF2, and so does HF1's of another branch.
    for (const auto& [paiement, facture] : {std::pair{"P-ICI-ENVOYE", "HF1"}, std::pair{"P-HF2", "HF2"}, std::pair{"P-USD-AUTRE", "HF9"},
                                            std::pair{"P-AUTRE-BRANCHE", "HF-S2"}})
        db.execute("UPDATE hotel_paiements SET iu_facture = ? WHERE iu = ?", {facture, paiement});
    EXPECT_EQ(figures("HF1"), "220/280 partiel ok");
    EXPECT_EQ(figures("HF2"), "80/220 partiel ok");
    EXPECT_EQ(ecarts(), "");
}

// A payment linked by the invoice's key and received from another device cannot be told from one
// the earlier fill linked by its number: it waits for the server's key, its invoice at the same
// figures, and takes it back at the next reception without moving them.
TEST_F(HotelPaiementsCle, APaymentLinkedByKeyKeepsItsInvoicesFiguresUntilTheServerGivesItsKeyAgain)
{
    test::etape(91)->upgrade(db, prefs());
    db.execute("INSERT INTO hotel_paiements (iu, id_facture, iu_facture, montant, devise, date_paiement, idm, id_suc, status, etat, date_creation) "
               "VALUES ('P-CLE', 9, 'HF2', 220, 'USD', '2026-12-12T10:00:00.000', 'M1', 'S1', '0', 'ok', '2026-12-12T10:00:00.000')");
    EXPECT_EQ(db.scalaire("SELECT id_facture FROM hotel_paiements WHERE iu = 'P-CLE'").toLongLong(), 2);
    EXPECT_EQ(figures("HF2"), "220/80 partiel ok");
    test::etape(92)->upgrade(db, prefs());
    EXPECT_EQ(cle("P-CLE"), "");
    EXPECT_EQ(figures("HF2"), "220/80 partiel ok");
    db.exec("UPDATE hotel_paiements SET iu_facture = 'HF2' WHERE iu = 'P-CLE'");
    EXPECT_EQ(cle("P-CLE"), "HF2");
    EXPECT_EQ(figures("HF2"), "220/80 partiel ok");
    EXPECT_EQ(ecarts(), "");
}
}
