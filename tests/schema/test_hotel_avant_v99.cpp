// The hotel invoices of a file of an earlier release through the upgrade: a payment is linked to
// its invoice only where it was certainly made here (it waits to be sent) or by a key the server
// gives; where a link cannot be known, the invoice keeps the figures the file showed, later
// payments move it by their own amounts, nothing is marked for upload, and the server's key
// given again moves the payment to its invoice. The upgraded file's hotel triggers and indexes
// are a fresh file's, and the last step run again changes nothing.
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/schema/totaux_liste.h"
#include <QStringList>

using namespace zolt;

namespace {

// A payment of the invoice HF1 as the file holds it before the upgrade.
struct Paiement {
    const char* iu;
    double montant;
    const char* etat;      // 'no': made here and waiting; 'ok': sent from here or received
    const char* idSuc;     // its branch
    const char* date;      // its creation date
    const char* cleV91;    // on a file of the key's release: the invoice key it holds ("" none)
    const char* cleServeur;// the invoice key the server holds for it ("" none: a reception brings nothing)
    bool certain;          // the upgrade knows its link: it keeps or gets HF1's key
};

// A case: HF1 (500 FC, written on `dateFacture`) and its payments, the paid amount it shows
// before the upgrade on a file of the release before the key (`payeV89`, which the key's release
// then counted from its links), and the paid amounts expected after the upgrade, after a
// collection of 10 made here, and after a reception gives each payment the server's key.
struct Cas {
    const char* nom;
    int version;
    const char* dateFacture;
    double payeV89;
    std::vector<Paiement> paiements;
    double apres, apres10, apresCles;
};

const char* const jour10 = "2026-12-10T09:00:00.000";
const char* const jour11 = "2026-12-11T09:00:00.000";
const char* const jour12 = "2026-12-12T09:00:00.000";

const std::vector<Cas>& cas()
{
    static const std::vector<Cas> c{
        // Collected here and sent, while the invoice was written with the clock a day ahead.
        {"horloge en avance (v89)", 89, jour11, 40, {{"P-ICI-1", 20, "ok", "S1", jour10, "", "", false}, {"P-ICI-2", 20, "ok", "S1", jour10, "", "", false}},
         40, 50, 50},
        {"horloge en avance (v91)", 91, jour11, 40,
         {{"P-ICI-1", 20, "ok", "S1", jour10, "HF1", "HF1", false}, {"P-ICI-2", 20, "ok", "S1", jour10, "HF1", "HF1", false}}, 40, 50, 50},
        // Received from the server with its key: of another branch, or its sender's clock behind.
        {"autre branche (v91)", 91, jour10, 125,
         {{"P-ICI", 100, "ok", "S1", jour11, "HF1", "HF1", false}, {"P-AUTRE", 25, "ok", "S2", jour11, "HF1", "HF1", false}}, 125, 135, 135},
        {"horloge en retard (v91)", 91, jour11, 125,
         {{"P-ICI", 100, "ok", "S1", jour12, "HF1", "HF1", false}, {"P-AUTRE", 25, "ok", "S1", jour10, "HF1", "HF1", false}}, 125, 135, 135},
        // The same before the key: received by its row number, which here is HF1's; the invoice
        // had counted it at a later collection.
        {"autre branche (v89)", 89, jour10, 125,
         {{"P-ICI", 100, "ok", "S1", jour11, "", "", false}, {"P-AUTRE", 25, "ok", "S2", jour11, "", "HF1", false}}, 125, 135, 135},
        // Received by another device's row number, which here is HF1's though it is another
        // invoice's; HF1 had not counted it. On the key's release, filled from that number.
        {"numéro d'un autre appareil (v89)", 89, jour10, 80,
         {{"P-ICI", 80, "ok", "S1", jour11, "", "", false}, {"P-NUMERO", 30, "ok", "S1", jour12, "", "HF-AUTRE", false}}, 80, 90, 90},
        {"numéro d'un autre appareil (v91)", 91, jour10, 80,
         {{"P-ICI", 80, "ok", "S1", jour11, "HF1", "HF1", false}, {"P-NUMERO", 30, "ok", "S1", jour12, "HF1", "HF-AUTRE", false}}, 110, 120, 90},
        // Collected here, still waiting to be sent: its link is known.
        {"en attente ici (v89)", 89, jour11, 80, {{"P-ATTENTE", 50, "no", "S1", jour10, "", "", true}, {"P-RECU", 30, "ok", "S2", jour12, "", "", false}},
         80, 90, 90},
        {"en attente ici (v91)", 91, jour11, 50, {{"P-ATTENTE", 50, "no", "S1", jour10, "HF1", "", true}, {"P-RECU", 30, "ok", "S1", jour12, "HF1", "", false}},
         80, 90, 90},
    };
    return c;
}

class HotelAvantV99 : public test::ZoltTest {
protected:
    void ouvrir(SqliteDb& db, const QString& nom)
    {
        db.ouvrir(dossier() + '/' + nom);
        db.exec("PRAGMA recursive_triggers = ON");   // as the program opens its file
        prefs().remove("database_version");
    }

    // The file of the case at its version, HF1 and its payments in it (HF2, another invoice of
    // the same branch, holds no payment).
    void construire(SqliteDb& db, const Cas& c)
    {
        MigrationService(test::etapesDe(1, c.version)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), c.version);
        for (const char* iu : {"HF1", "HF2"})
            db.execute("INSERT INTO hotel_factures (iu, numero, montant_total, montant_paye, solde, devise, statut, lignes_json, idm, id_suc, status, etat, "
                       "date_creation) VALUES (?, ?, 500, 0, 500, 'FC', 'emise', '[]', 'M1', 'S1', '0', 'ok', ?)",
                       {iu, QStringLiteral("N-") + iu, c.dateFacture});
        for (const Paiement& p : c.paiements) {
            // Its invoice named by the row number 1, and on the key's release by the key it holds.
            db.execute("INSERT INTO hotel_paiements (iu, id_facture, montant, devise, mode_paiement, date_paiement, idm, id_suc, status, etat, date_creation) "
                       "VALUES (?, 1, ?, 'FC', 'Cash', ?, 'M1', ?, '0', ?, ?)",
                       {p.iu, p.montant, p.date, p.idSuc, p.etat, p.date});
            if (c.version >= 91) db.execute("UPDATE hotel_paiements SET iu_facture = ? WHERE iu = ?", {p.cleV91, p.iu});
        }
        if (c.version < 91)
            db.execute("UPDATE hotel_factures SET montant_paye = ?, solde = 500 - ?, statut = 'partiel' WHERE iu = 'HF1'", {c.payeV89, c.payeV89});
        else {
            // The key's release's triggers counted the links; its reception recorded the server's
            // figures by triggers that later releases no longer make: stand-ins under their
            // names, which would send every invoice at the next payment.
            for (const char* nom : {"totaux_recus_hotel_factures_envoye", "totaux_recus_hotel_factures_recu", "totaux_recus_paiement_hotel_ajout",
                                    "totaux_recus_paiement_hotel_modification"})
                db.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON hotel_paiements BEGIN UPDATE hotel_factures SET etat = 'no'; END").arg(QLatin1String(nom)));
        }
    }

    static std::string paye(SqliteDb& db, const char* facture = "HF1")
    {
        const QVariantMap f = db.query("SELECT montant_paye, solde, statut FROM hotel_factures WHERE iu = ?", {facture}).value(0);
        return QStringLiteral("%1/%2 %3").arg(f.value("montant_paye").toDouble()).arg(f.value("solde").toDouble()).arg(f.value("statut").toString()).toStdString();
    }
    static std::string attendu(double p)
    {
        return QStringLiteral("%1/%2 %3").arg(p).arg(500 - p).arg(p >= 500 ? "payee" : p > 0 ? "partiel" : "emise").toStdString();
    }
    static std::string cle(SqliteDb& db, const char* paiement)
    {
        return db.scalaire("SELECT iu_facture FROM hotel_paiements WHERE iu = ?", {paiement}).toString().toStdString();
    }
    static std::string enAttente(SqliteDb& db)
    {
        return db.scalaire("SELECT GROUP_CONCAT(t || ':' || iu, ' ') FROM (SELECT 'facture' AS t, iu FROM hotel_factures WHERE etat IS NOT 'ok' "
                           "UNION ALL SELECT 'paiement', iu FROM hotel_paiements WHERE etat IS NOT 'ok' ORDER BY 1, 2)")
            .toString()
            .toStdString();
    }
    static std::string ecarts(SqliteDb& db)
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(db)) r << QStringLiteral("%1 [%2] %3/%4").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral("; ")).toStdString();
    }
    // The hotel's triggers and indexes, and the received-figure triggers, as the file holds them.
    static std::string schemaHotel(SqliteDb& db)
    {
        QStringList r;
        for (const auto& l : db.query("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('trigger', 'index', 'table') "
                                      "AND (tbl_name LIKE 'hotel%' OR name LIKE 'totaux_recus%') ORDER BY type, name"))
            r << l.value("type").toString() + '|' + l.value("name").toString() + '|' + l.value("tbl_name").toString() + '|' + l.value("sql").toString();
        return r.join('\n').toStdString();
    }
    // The hotel's rows and kept entries, as text.
    static std::string lignesHotel(SqliteDb& db)
    {
        QStringList r;
        for (const char* sql : {"SELECT * FROM hotel_factures ORDER BY id", "SELECT * FROM hotel_paiements ORDER BY id",
                                "SELECT * FROM hotel_factures_payes ORDER BY 1, 2, 3", "SELECT * FROM hotel_factures_dus ORDER BY 1, 2, 3",
                                "SELECT * FROM hotel_factures_avant ORDER BY 1, 2, 3", "SELECT * FROM hotel_paiements_avant ORDER BY 1"})
            for (const auto& l : db.query(QString::fromLatin1(sql))) {
                QStringList champs;
                for (auto it = l.begin(); it != l.end(); ++it) champs << it.key() + '=' + it.value().toString();
                r << champs.join(", ");
            }
        return r.join('\n').toStdString();
    }
};

TEST_F(HotelAvantV99, EachInvoiceStandsAtItsKnownPaymentsOrItsFiguresBeforeAndNothingGoesUpFromAGuess)
{
    SqliteDb neuf;
    ouvrir(neuf, QStringLiteral("neuf.db"));
    MigrationService().migrate(neuf, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(neuf), MigrationService().versionCible());
    const std::string schemaNeuf = schemaHotel(neuf);
    ASSERT_NE(schemaNeuf.find("totaux_hotel_paiement_avant"), std::string::npos);

    int n = 0;
    for (const Cas& c : cas()) {
        SCOPED_TRACE(c.nom);
        SqliteDb db;
        ouvrir(db, QStringLiteral("cas%1.db").arg(++n));
        construire(db, c);
        if (c.version >= 91) ASSERT_EQ(paye(db), attendu(c.apres)) << "the key's release counted its links";
        const std::string attente = enAttente(db);
        const std::string ensuite = (attente.empty() ? std::string() : attente + ' ') + "paiement:P-SUITE";

        MigrationService().migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), MigrationService().versionCible());
        EXPECT_EQ(paye(db), attendu(c.apres));
        EXPECT_EQ(paye(db, "HF2"), attendu(0));
        EXPECT_EQ(enAttente(db), attente) << "nothing marked for upload";
        for (const Paiement& p : c.paiements)
            EXPECT_EQ(cle(db, p.iu), p.certain ? "HF1" : "") << p.iu;
        EXPECT_EQ(ecarts(db), "");
        EXPECT_EQ(schemaHotel(db), schemaNeuf);

        // The last step run again changes nothing.
        const std::string avant = lignesHotel(db);
        test::etape(99)->upgrade(db, prefs());
        EXPECT_EQ(lignesHotel(db), avant);
        EXPECT_EQ(schemaHotel(db), schemaNeuf);

        // A collection here moves the invoice by its own amount; the payment goes up, the
        // invoice keeps its flag.
        db.execute("INSERT INTO hotel_paiements (iu, id_facture, iu_facture, montant, devise, mode_paiement, date_paiement, idm, id_suc, status, etat, "
                   "date_creation) VALUES ('P-SUITE', 1, 'HF1', 10, 'FC', 'Cash', ?, 'M1', 'S1', '0', 'no', ?)",
                   {jour12, jour12});
        EXPECT_EQ(paye(db), attendu(c.apres10));
        EXPECT_EQ(enAttente(db), ensuite);

        // A reception gives each payment the key the server holds: it moves to that invoice, the
        // invoice it was counted in giving its amount back, and nothing goes up.
        for (const Paiement& p : c.paiements)
            if (*p.cleServeur)
                db.execute("UPDATE hotel_paiements SET iu_facture = ?, etat = 'ok', id_enligne = 70 WHERE iu = ? AND iu_facture IS NOT ?",
                           {p.cleServeur, p.iu, p.cleServeur});
        EXPECT_EQ(paye(db), attendu(c.apresCles));
        for (const Paiement& p : c.paiements)
            if (*p.cleServeur) EXPECT_EQ(cle(db, p.iu), p.cleServeur) << p.iu;
        EXPECT_EQ(enAttente(db), ensuite);
        EXPECT_EQ(ecarts(db), "");
        db.fermer();
    }
}

// A payment whose link was not known and is cancelled by a reception gives its amount back too;
// one in another currency of the invoice's lines keeps the status the file showed.
TEST_F(HotelAvantV99, ACancelledPaymentOfUnknownLinkAndAnotherCurrencyKeepTheFiguresRight)
{
    SqliteDb db;
    ouvrir(db, QStringLiteral("v89.db"));
    MigrationService(test::etapesDe(1, 89)).migrate(db, prefs());
    db.exec("INSERT INTO hotel_factures (iu, numero, montant_total, montant_paye, solde, devise, statut, lignes_json, idm, id_suc, status, etat) "
            "VALUES ('HF1', 'N-HF1', 0, 200, 0, 'FC', 'payee', '[{\"montant\":200,\"devise\":\"FC\"},{\"montant\":40,\"devise\":\"USD\"}]', "
            "'M1', 'S1', '0', 'ok')");
    for (const auto& [iu, montant, devise] : {std::tuple{"P-FC", 200.0, "FC"}, std::tuple{"P-USD", 40.0, "USD"}})
        db.execute("INSERT INTO hotel_paiements (iu, id_facture, montant, devise, idm, id_suc, status, etat) VALUES (?, 1, ?, ?, 'M1', 'S1', '0', 'ok')",
                   {iu, montant, devise});
    MigrationService().migrate(db, prefs());
    // Paid whole in both currencies, as the file showed it.
    EXPECT_EQ(paye(db), "200/0 payee");
    EXPECT_EQ(ecarts(db), "");
    // The USD payment cancelled by a reception: its currency is owed again.
    db.exec("UPDATE hotel_paiements SET status = '1' WHERE iu = 'P-USD'");
    EXPECT_EQ(paye(db), "200/0 partiel");
    // The FC one received with its key: counted once.
    db.exec("UPDATE hotel_paiements SET iu_facture = 'HF1' WHERE iu = 'P-FC'");
    EXPECT_EQ(paye(db), "200/0 partiel");
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM hotel_factures_avant").toInt(), 0);
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM hotel_paiements_avant").toInt(), 0);
    EXPECT_EQ(ecarts(db), "");
    EXPECT_EQ(enAttente(db), "");
}

// A file the earlier mend went through holds no record of what it changed: a payment it left
// without a key counts nowhere until a reception gives the server's key again, which moves the
// invoice by its amount; a payment still waiting here takes its invoice's key from its own row
// number at the step.
TEST_F(HotelAvantV99, OnAFileTheEarlierMendWentThroughTheServersKeyAndAPaymentsOwnRowLinkMendIt)
{
    SqliteDb db;
    ouvrir(db, QStringLiteral("v98.db"));
    MigrationService(test::etapesDe(1, 98)).migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), 98);
    db.exec("INSERT INTO hotel_factures (iu, numero, montant_total, montant_paye, solde, devise, statut, lignes_json, idm, id_suc, status, etat) "
            "VALUES ('HF1', 'N-HF1', 500, 0, 500, 'FC', 'emise', '[]', 'M1', 'S1', '0', 'ok')");
    for (const auto& [iu, montant, cle, etat] : {std::tuple{"P-ICI", 100.0, "HF1", "ok"}, std::tuple{"P-AUTRE", 25.0, "", "ok"}, std::tuple{"P-ATTENTE", 20.0, "", "no"}})
        db.execute("INSERT INTO hotel_paiements (iu, id_facture, iu_facture, montant, devise, idm, id_suc, status, etat) VALUES (?, 1, ?, ?, 'FC', 'M1', 'S1', '0', ?)",
                   {iu, cle, montant, etat});
    ASSERT_EQ(paye(db), attendu(100));

    MigrationService().migrate(db, prefs());
    EXPECT_EQ(paye(db), attendu(120));
    EXPECT_EQ(cle(db, "P-ATTENTE"), "HF1");
    EXPECT_EQ(cle(db, "P-AUTRE"), "");
    EXPECT_EQ(enAttente(db), "paiement:P-ATTENTE");
    const std::string avant = lignesHotel(db);
    test::etape(99)->upgrade(db, prefs());
    EXPECT_EQ(lignesHotel(db), avant);

    db.exec("UPDATE hotel_paiements SET iu_facture = 'HF1' WHERE iu = 'P-AUTRE'");
    EXPECT_EQ(paye(db), attendu(145));
    EXPECT_EQ(enAttente(db), "paiement:P-ATTENTE");
    EXPECT_EQ(ecarts(db), "");
}
}
