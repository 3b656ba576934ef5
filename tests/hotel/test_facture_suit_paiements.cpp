// An invoice's paid amount, balance and status follow its payments on every road, on every device
// and on the server: a collection, a payment received, cancelled or removed, an invoice arriving
// after its payments; each payment moves them at the same cost whatever its invoice holds.
#include "outils_hotel.h"
#include "services/refs_pull_service.h"
#include "services/schema/totaux_liste.h"
#include "services/schema/totaux_recus.h"
#include "services/sqlite_db.h"
#include "services/sync_registry.h"
#include "totaux_trois_appareils.h"
#include <QJsonDocument>
#include <mutex>

namespace zolt::test {
namespace {

QString figures(const QString& iu)
{
    const QVariantMap f = bdd().rawQuery(QStringLiteral("SELECT montant_paye, solde, statut FROM hotel_factures WHERE iu = ?"), {iu}).value(0);
    return QStringLiteral("%1/%2 %3").arg(f.value("montant_paye").toDouble()).arg(f.value("solde").toDouble()).arg(f.value("statut").toString());
}
// Every figure of the invoices that differs from its payments and lines summed afresh.
std::string ecarts()
{
    QStringList r;
    for (const char* t : {"hotel_factures.montant_paye", "hotel_factures.solde", "hotel_factures.statut"})
        for (const auto& e : totaux::ecarts(bdd().db(), QString::fromLatin1(t))) r << QStringLiteral("%1 [%2] %3/%4").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
    return r.join(QStringLiteral("; ")).toStdString();
}
QString etat(const QString& iu) { return bdd().db().scalaire(QStringLiteral("SELECT etat FROM hotel_factures WHERE iu = ?"), {iu}).toString(); }

void facture(const QString& iu, const QString& devise, double total, const QString& lignes, const QString& etatLigne = QStringLiteral("ok"))
{
    bdd().db().execute(QStringLiteral("INSERT INTO hotel_factures (iu, numero, montant_total, montant_paye, solde, devise, statut, lignes_json, idm, id_suc, "
                                      "status, etat) VALUES (?, ?, ?, 0, ?, ?, 'emise', ?, 'M1', 'S1', '0', ?)"),
                       {iu, QStringLiteral("N-") + iu, total, total, devise, lignes, etatLigne});
}
// A payment as a road writes it: made here ("no") or received ("ok").
void paiement(const QString& iu, const QString& facture, double montant, const QString& devise, const QString& etatLigne)
{
    bdd().db().execute(QStringLiteral("INSERT INTO hotel_paiements (iu, iu_facture, montant, devise, idm, id_suc, status, etat) "
                                      "VALUES (?, ?, ?, ?, 'M1', 'S1', '0', ?)"),
                       {iu, facture, montant, devise, etatLigne});
}

class FactureSuitPaiements : public HotelTest {};

// One table of roads over one invoice: each step's figures after it.
struct Etape {
    const char* quoi;
    std::function<void()> faire;
    const char* attendu;
};

TEST_F(FactureSuitPaiements, EachRoadMovesThePaidAmountTheBalanceAndTheStatus)
{
    const QString deux = QStringLiteral("[{\"libelle\":\"Chambre\",\"montant\":100,\"devise\":\"FC\"},{\"libelle\":\"Bar\",\"montant\":20,\"devise\":\"USD\"}]");
    facture("F1", "FC", 100, deux);
    const QList<Etape> etapes{
        {"100 FC collected here", [] { paiement("P1", "F1", 100, "FC", "no"); }, "100/0 partiel"},
        {"20 USD received", [] { paiement("P2", "F1", 20, "USD", "ok"); }, "100/0 payee"},
        {"the dollars cancelled", [] { bdd().db().exec("UPDATE hotel_paiements SET status = '1' WHERE iu = 'P2'"); }, "100/0 partiel"},
        {"the francs lowered", [] { bdd().db().exec("UPDATE hotel_paiements SET montant = 60 WHERE iu = 'P1'"); }, "60/40 partiel"},
        {"a payment without currency, in the invoice's", [] { paiement("P3", "F1", 40, "", "no"); }, "100/0 partiel"},
        {"the dollars again", [] { bdd().db().exec("UPDATE hotel_paiements SET status = '0' WHERE iu = 'P2'"); }, "100/0 payee"},
        {"the francs moved to another invoice", [] { bdd().db().exec("UPDATE hotel_paiements SET iu_facture = 'F9' WHERE iu = 'P1'"); }, "40/60 partiel"},
        {"every payment removed", [] { bdd().db().exec("DELETE FROM hotel_paiements"); }, "0/100 emise"},
        {"overpaid", [] {
             paiement("P4", "F1", 150, "FC", "no");
             paiement("P5", "F1", 25, "USD", "no");
         },
         "150/0 payee"},
        {"cancelled, it stays so", [] { bdd().db().exec("UPDATE hotel_factures SET statut = 'annulee' WHERE iu = 'F1'"); }, "150/0 annulee"},
        {"a payment on it", [] { paiement("P6", "F1", 1, "FC", "no"); }, "151/0 annulee"},
    };
    for (const Etape& e : etapes) {
        e.faire();
        EXPECT_EQ(figures("F1"), e.attendu) << e.quoi;
        EXPECT_EQ(ecarts(), "") << e.quoi;
    }
}

// The invoice's own lines decide what is owed: changed by its form or received again, its figures
// follow at once, as they do when its currency changes; the next payment reads the new totals.
TEST_F(FactureSuitPaiements, AnInvoiceWhoseLinesChangeOwesItsNewTotals)
{
    facture("F1", "FC", 100, "[{\"libelle\":\"Chambre\",\"montant\":100,\"devise\":\"FC\"}]");
    facture("F2", "FC", 50, "[]");
    paiement("P1", "F1", 100, "FC", "ok");
    paiement("P2", "F2", 30, "USD", "ok");
    const QList<Etape> etapes{
        {"paid in full", [] {}, "100/0 payee"},
        {"a bar line in dollars", [] {
             bdd().db().exec("UPDATE hotel_factures SET lignes_json = '[{\"libelle\":\"Chambre\",\"montant\":100,\"devise\":\"FC\"},"
                             "{\"libelle\":\"Bar\",\"montant\":20,\"devise\":\"USD\"}]' WHERE iu = 'F1'");
         },
         "100/0 partiel"},
        {"the dollars paid", [] { paiement("P3", "F1", 20, "USD", "no"); }, "100/0 payee"},
        {"the room dearer", [] {
             bdd().db().exec("UPDATE hotel_factures SET lignes_json = '[{\"libelle\":\"Chambre\",\"montant\":150,\"devise\":\"FC\"},"
                             "{\"libelle\":\"Bar\",\"montant\":20,\"devise\":\"USD\"}]' WHERE iu = 'F1'");
         },
         "100/50 partiel"},
        {"its lines gone, its total stands", [] { bdd().db().exec("UPDATE hotel_factures SET lignes_json = '', montant_total = 120 WHERE iu = 'F1'"); },
         "100/20 partiel"},
        {"in dollars, the dollars count", [] { bdd().db().exec("UPDATE hotel_factures SET devise = 'USD' WHERE iu = 'F1'"); }, "20/100 partiel"},
    };
    for (const Etape& e : etapes) {
        e.faire();
        EXPECT_EQ(figures("F1"), e.attendu) << e.quoi;
        EXPECT_EQ(ecarts(), "") << e.quoi;
    }
    // F2 owes francs and holds dollars only; received again in dollars, it is paid 30 of 50.
    EXPECT_EQ(figures("F2"), "0/50 partiel");
    bdd().db().exec("UPDATE hotel_factures SET devise = 'USD' WHERE iu = 'F2'");
    EXPECT_EQ(figures("F2"), "30/20 partiel");
    paiement("P4", "F2", 20, "USD", "no");
    EXPECT_EQ(figures("F2"), "50/0 payee");
    // A removed invoice leaves no owed total behind; one made again under its key owes its own.
    bdd().db().exec("DELETE FROM hotel_factures WHERE iu = 'F2'");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM hotel_factures_dus WHERE iu = 'F2'").toInt(), 0);
    facture("F2", "USD", 80, "[]");
    EXPECT_EQ(figures("F2"), "50/30 partiel");
    EXPECT_EQ(ecarts(), "");
}

// Where the status turns: half a cent left owing, or half a unit in a currency counted in whole
// units, in the invoice's currency or another of its lines; a payment without a currency counts
// in the invoice's; an invoice whose lines name none of its own currency owes nothing there,
// whatever its payments in it.
TEST_F(FactureSuitPaiements, TheStatusTurnsAtHalfTheSmallestUnitOfEachCurrencyOwed)
{
    struct Cas {
        const char* quoi;
        const char* devise;
        const char* lignes;
        QList<std::pair<double, const char*>> paiements;
        const char* attendu;
    };
    const char* francs = "[{\"libelle\":\"Chambre\",\"montant\":100,\"devise\":\"FC\"}]";
    const char* deux = "[{\"libelle\":\"Chambre\",\"montant\":100,\"devise\":\"FC\"},{\"libelle\":\"Bar\",\"montant\":20,\"devise\":\"XAF\"}]";
    const QList<Cas> cas{
        {"less than half a cent left", "FC", francs, {{99.996, "FC"}}, "99.996/0.004 payee"},
        {"half a cent left", "FC", francs, {{99.994, "FC"}}, "99.994/0.006 partiel"},
        {"without a currency, in the invoice's", "FC", francs, {{60, ""}, {40, "FC"}}, "100/0 payee"},
        {"whole units: less than half a unit left", "XAF", "[{\"libelle\":\"Chambre\",\"montant\":100}]", {{99.6, "XAF"}}, "99.6/0.4 payee"},
        {"whole units: half a unit left", "XAF", "[{\"libelle\":\"Chambre\",\"montant\":100}]", {{99.4, "XAF"}}, "99.4/0.6 partiel"},
        {"another currency short by less than half a unit", "FC", deux, {{100, "FC"}, {19.6, "XAF"}}, "100/0 payee"},
        {"another currency short by half a unit", "FC", deux, {{100, "FC"}, {19.4, "XAF"}}, "100/0 partiel"},
        {"another currency paid, the invoice's short", "FC", deux, {{99, "FC"}, {20, "XAF"}}, "99/1 partiel"},
        {"nothing owed in the invoice's currency", "FC", "[{\"libelle\":\"Bar\",\"montant\":20,\"devise\":\"USD\"}]", {{20, "USD"}, {-5, "FC"}},
         "-5/5 payee"},
        {"a payment in a currency it does not owe", "FC", francs, {{10, "USD"}}, "0/100 partiel"},
        {"a payment of nothing", "FC", francs, {{0, "FC"}}, "0/100 partiel"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        const QString iu = QStringLiteral("FS%1").arg(++n);
        facture(iu, QString::fromLatin1(c.devise), 100, QString::fromLatin1(c.lignes));
        int k = 0;
        for (const auto& [montant, devise] : c.paiements) paiement(QStringLiteral("%1-%2").arg(iu).arg(++k), iu, montant, QString::fromLatin1(devise), "no");
        EXPECT_EQ(figures(iu), c.attendu) << c.quoi;
    }
    EXPECT_EQ(ecarts(), "");
}

// The server keeps an invoice's figures from the payments it holds: a payment, received or written
// here, moves the invoice without marking it to go up, and the end of a reception sends none.
TEST_F(FactureSuitPaiements, APaymentReceivedOrWrittenHereLeavesTheInvoicesFlag)
{
    facture("F1", "FC", 500, "[]");
    paiement("P1", "F1", 100, "FC", "ok");
    EXPECT_EQ(figures("F1"), "100/400 partiel");
    EXPECT_EQ(etat("F1"), "ok");
    paiement("P2", "F1", 100, "FC", "no");
    EXPECT_EQ(figures("F1"), "200/300 partiel");
    EXPECT_EQ(etat("F1"), "ok");
    // The lines' currencies are the status's: a received payment that settles the other currency
    // while the paid amount stays moves the status, and still sends nothing.
    facture("F2", "FC", 100, "[{\"libelle\":\"Chambre\",\"montant\":100,\"devise\":\"FC\"},{\"libelle\":\"Bar\",\"montant\":20,\"devise\":\"USD\"}]");
    paiement("P3", "F2", 100, "FC", "ok");
    EXPECT_EQ(figures("F2"), "100/0 partiel");
    EXPECT_EQ(etat("F2"), "ok");
    paiement("P4", "F2", 20, "USD", "ok");
    EXPECT_EQ(figures("F2"), "100/0 payee");
    EXPECT_EQ(totaux_recus::envoyer(bdd().db()), 0);
    EXPECT_EQ(etat("F2"), "ok");
    EXPECT_EQ(etat("F1"), "ok");
    // A payment written here and cancelled moves the invoice back, its flag still kept.
    bdd().db().exec("UPDATE hotel_paiements SET status = '1', etat = 'no' WHERE iu = 'P2'");
    EXPECT_EQ(figures("F1"), "100/400 partiel");
    EXPECT_EQ(etat("F1"), "ok");
    EXPECT_EQ(ecarts(), "");
}

TEST_F(FactureSuitPaiements, AnInvoiceArrivingAfterItsPaymentsTakesTheirFiguresAndOneWithoutKeepsItsOwn)
{
    paiement("P1", "F1", 300, "FC", "ok");
    paiement("P2", "F1", 200, "FC", "ok");
    facture("F1", "FC", 500, "[]");
    EXPECT_EQ(figures("F1"), "500/0 payee");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM hotel_paiements WHERE id_facture = (SELECT id FROM hotel_factures WHERE iu = 'F1')").toInt(), 2);
    // Received again with the figures of a count that missed a payment: its payments here decide.
    bdd().db().exec("UPDATE hotel_factures SET montant_paye = 300, solde = 200, statut = 'partiel' WHERE iu = 'F1'");
    EXPECT_EQ(figures("F1"), "500/0 payee");
    facture("F2", "FC", 500, "[]");
    bdd().db().exec("UPDATE hotel_factures SET montant_paye = 120, solde = 380, statut = 'partiel' WHERE iu = 'F2'");
    EXPECT_EQ(figures("F2"), "120/380 partiel");
}

// The collection of the invoice screen, through the service.
TEST_F(FactureSuitPaiements, TheCollectionReadsTheFiguresTheDatabaseMoved)
{
    HotelService h;
    facture("F1", "FC", 500, "[]");
    const QVariantMap f = bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = 'F1'")).value(0);
    bdd().db().exec("UPDATE hotel_factures SET etat = 'ok' WHERE iu = 'F1'");
    attendre(h.encaisser(QString(), f, QStringLiteral("Cash"), QString(), 200));
    EXPECT_EQ(figures("F1"), "200/300 partiel");
    // The payment goes up alone: the server keeps the invoice's figures from it.
    EXPECT_EQ(etat("F1"), "ok");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM hotel_paiements WHERE iu_facture = 'F1' AND etat = 'no'").toInt(), 1);
    attendre(h.encaisser(QStringLiteral("FC"), f, QStringLiteral("Cash"), QString(), 300));
    EXPECT_EQ(figures("F1"), "500/0 payee");
}

// An upgraded file's invoice whose paid amount partly came from payments the upgrade could not
// tie to it: its detail shows what its row keeps, that part included, in its currency alone.
TEST_F(FactureSuitPaiements, TheDetailCountsWhatTheInvoiceShowedPaidBeforeTheUpgrade)
{
    HotelService h;
    const QString deux = QStringLiteral("[{\"libelle\":\"Chambre\",\"montant\":100,\"devise\":\"FC\"},{\"libelle\":\"Bar\",\"montant\":20,\"devise\":\"USD\"}]");
    facture("F1", "FC", 100, deux);
    bdd().db().exec("INSERT INTO hotel_factures_avant (idm, iu, devise, paye) VALUES ('M1', 'F1', 'FC', 30)");
    paiement("P1", "F1", 20, "FC", "no");
    paiement("P2", "F1", 20, "USD", "ok");
    ASSERT_EQ(figures("F1"), "50/50 partiel");
    const QVariantMap f = bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = 'F1'")).value(0);
    const HotelService::Soldes s = attendre(h.soldesFacture(f));
    EXPECT_DOUBLE_EQ(s.payes.valeur(QStringLiteral("FC")), 50);
    EXPECT_DOUBLE_EQ(s.soldes.valeur(QStringLiteral("FC")), 50);
    EXPECT_DOUBLE_EQ(s.soldes.valeur(QStringLiteral("USD")), 0);
    EXPECT_EQ(s.statut, f.value("statut").toString());
    // Paid to the end: the detail and the row turn together.
    paiement("P3", "F1", 50, "FC", "no");
    const QVariantMap g = bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = 'F1'")).value(0);
    EXPECT_EQ(figures("F1"), "100/0 payee");
    EXPECT_EQ(attendre(h.soldesFacture(g)).statut, QStringLiteral("payee"));
}

// ---- The cost of one payment -------------------------------------------------------------------

class CoutPaiementHotel : public HotelTest {
protected:
    // An invoice with `n` payments of it already here, written at once.
    void semer(const QString& iu, int n, const QString& lignes = QStringLiteral("[]"))
    {
        facture(iu, "FC", 1e6, lignes);
        bdd().db().execute(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) INSERT INTO hotel_paiements "
                                          "(iu, iu_facture, montant, devise, idm, id_suc, status, etat) SELECT ? || '-' || i, ?, 10, 'FC', 'M1', 'S1', '0', 'ok' FROM s"),
                           {n, iu, iu});
    }
    // The VM steps of every statement `f` runs.
    qint64 pas(const std::function<void()>& f)
    {
        std::mutex m;
        qint64 total = 0;
        SqliteDb::observerPas([&](const PasInstruction& p) {
            const std::lock_guard<std::mutex> l(m);
            total += p.pas;
        });
        f();
        SqliteDb::observerPas({});
        return total;
    }
};

// A collection, a received payment through the reference download's merge, a cancellation: each
// costs the same beside 10 or 10,000 payments of its invoice.
TEST_F(CoutPaiementHotel, APaymentCostsTheSameWhateverItsInvoiceHolds)
{
    semer("PETITE", 10);
    semer("GRANDE", 10000);
    HotelService h;
    int k = 0;
    const auto routes = std::vector<std::pair<const char*, std::function<void(const QString&)>>>{
        {"encaissement",
         [&](const QString& iu) {
             const QVariantMap f = bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = ?"), {iu}).value(0);
             attendre(h.encaisser(QStringLiteral("FC"), f, QStringLiteral("Cash"), QString(), 5));
         }},
        {"paiement reçu",
         [&](const QString& iu) {
             const PullSpec spec{QStringLiteral("hotel_paiements"), QStringLiteral("hotel_paiements"), QStringLiteral("Hôtel — paiements"), nullptr, true, QStringLiteral("etat")};
             const QList<QVariantMap> l{{{"iu", QStringLiteral("RECU-%1").arg(++k)}, {"iu_facture", iu}, {"montant", 7.0}, {"devise", "FC"}, {"status", "0"},
                                         {"idm", "M1"}, {"id_suc", "S1"}}};
             bdd().transaction([&](Transaction& t) { RefsPullService::appliquer(t.db(), spec, {"iu", "idm", "id_suc"}, l, "M1", "S1"); });
         }},
        {"annulation",
         [&](const QString& iu) {
             EXPECT_EQ(bdd().db().execute(QStringLiteral("UPDATE hotel_paiements SET status = '1' WHERE iu = ?"), {QStringLiteral("%1-%2").arg(iu).arg(++k)}), 1);
         }},
    };
    for (const auto& r : routes) {
        const char* nom = r.first;
        const auto& route = r.second;
        // Once first, so that what a road makes once per run (its statements, a merge's index) is
        // not counted against the small invoice.
        route(QStringLiteral("PETITE"));
        const qint64 petite = pas([&] { route(QStringLiteral("PETITE")); });
        const qint64 grande = pas([&] { route(QStringLiteral("GRANDE")); });
        EXPECT_GT(petite, 0) << nom;
        EXPECT_LE(grande, petite + petite / 10 + 20) << nom << " : " << petite << " pas pour 10 paiements, " << grande << " pour 10 000";
    }
    EXPECT_EQ(figures("GRANDE"), "100002/899998 partiel");
}

// What the invoice owes is read from its lines when it is written, not at each payment: a payment
// costs the same on an invoice of one line per currency as on one of 2,000 in the same two
// currencies (what a currency owed costs is the same for both, so only the lines differ).
TEST_F(CoutPaiementHotel, APaymentCostsTheSameWhateverItsInvoicesLines)
{
    QStringList lignes;
    for (int i = 0; i < 2000; ++i)
        lignes << QStringLiteral("{\"libelle\":\"Nuit %1\",\"montant\":500,\"devise\":\"%2\"}").arg(i).arg(i % 2 ? "USD" : "FC");
    semer(QStringLiteral("COURTE"), 10,
          QStringLiteral("[{\"libelle\":\"Chambre\",\"montant\":1000000,\"devise\":\"FC\"},{\"libelle\":\"Taxe\",\"montant\":500,\"devise\":\"USD\"}]"));
    semer(QStringLiteral("LONGUE"), 10, QLatin1Char('[') + lignes.join(QLatin1Char(',')) + QLatin1Char(']'));
    HotelService h;
    int k = 0;
    const auto routes = std::vector<std::pair<const char*, std::function<void(const QString&)>>>{
        {"encaissement",
         [&](const QString& iu) {
             const QVariantMap f = bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = ?"), {iu}).value(0);
             attendre(h.encaisser(QStringLiteral("FC"), f, QStringLiteral("Cash"), QString(), 5));
         }},
        {"paiement reçu",
         [&](const QString& iu) {
             bdd().db().execute(QStringLiteral("INSERT INTO hotel_paiements (iu, iu_facture, montant, devise, idm, id_suc, status, etat) "
                                               "VALUES (?, ?, 7, 'USD', 'M1', 'S1', '0', 'ok')"),
                                {QStringLiteral("RECU-%1").arg(++k), iu});
         }},
        {"annulation",
         [&](const QString& iu) {
             EXPECT_EQ(bdd().db().execute(QStringLiteral("UPDATE hotel_paiements SET status = '1' WHERE iu = ?"), {QStringLiteral("%1-%2").arg(iu).arg(++k)}), 1);
         }},
    };
    for (const auto& r : routes) {
        const char* nom = r.first;
        const auto& route = r.second;
        route(QStringLiteral("COURTE"));
        const qint64 courte = pas([&] { route(QStringLiteral("COURTE")); });
        const qint64 longue = pas([&] { route(QStringLiteral("LONGUE")); });
        EXPECT_GT(courte, 0) << nom;
        EXPECT_LE(longue, courte + courte / 10 + 20) << nom << " : " << courte << " pas pour une ligne, " << longue << " pour 2 000";
    }
    EXPECT_EQ(figures("LONGUE"), "95/499905 partiel");
    EXPECT_EQ(ecarts(), "");
}

// ---- Two devices ------------------------------------------------------------------------------

class FactureDeuxAppareils : public TroisAppareils {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOTEL");
    }
    QVariantMap ligneFacture(const QString& iu) { return bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = ?"), {iu}).value(0); }
    void encaisser(const QString& appareil, const QString& iu, double montant)
    {
        sur(appareil);
        HotelService h;
        attendre(h.encaisser(QStringLiteral("FC"), ligneFacture(iu), QStringLiteral("Cash"), QString(), montant));
    }
    QString auServeurFigures(const QString& iu)
    {
        for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("hotel_factures"), idm))
            if (o.value(QStringLiteral("iu")).toString() == iu)
                return QStringLiteral("%1/%2 %3")
                    .arg(o.value("montant_paye").toVariant().toDouble())
                    .arg(o.value("solde").toVariant().toDouble())
                    .arg(o.value("statut").toString());
        return {};
    }
    QString ici(const QString& iu)
    {
        const QVariantMap f = ligneFacture(iu);
        return QStringLiteral("%1/%2 %3").arg(f.value("montant_paye").toDouble()).arg(f.value("solde").toDouble()).arg(f.value("statut").toString());
    }
};

// An invoice of 500 FC paid 100 and shared; offline A takes 150 and B 250; both go up in the
// order given, then every device runs quiet passes: paid in full everywhere.
TEST_F(FactureDeuxAppareils, AnInvoicePaidInFullFromTwoDevicesIsPaidEverywhereInBothOrders)
{
    const QStringList tous{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (const auto& [nom, premiers] : {std::pair{"A puis B", QStringList{"A", "B", "C"}}, std::pair{"B puis A", QStringList{"B", "A", "C"}}}) {
        SCOPED_TRACE(nom);
        const QString iu = QStringLiteral("HFA-%1").arg(QString::fromLatin1(nom).left(1));
        sur(QStringLiteral("A"));
        bdd().insert(QStringLiteral("hotel_factures"), {{"iu", iu}, {"numero", QStringLiteral("FH-") + iu}, {"montant_total", 500.0}, {"montant_paye", 0.0},
                                                        {"solde", 500.0}, {"devise", "FC"}, {"statut", "emise"}, {"lignes_json", "[]"},
                                                        {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}});
        encaisser(QStringLiteral("A"), iu, 100);
        tour(tous + tous);
        ASSERT_FALSE(HasFatalFailure());
        encaisser(QStringLiteral("A"), iu, 150);
        encaisser(QStringLiteral("B"), iu, 250);
        tour(premiers);
        tour(tous + tous + tous);
        ASSERT_FALSE(HasFatalFailure());
        for (const QString& a : tous) {
            SCOPED_TRACE(a.toStdString());
            sur(a);
            EXPECT_EQ(ici(iu), "500/0 payee");
            EXPECT_EQ(ecartsIci(), "");
        }
        EXPECT_EQ(auServeurFigures(iu), "500/0 payee");
        const qsizetype depuis = marque();
        tour(tous);
        EXPECT_EQ(envoyesDepuis(depuis), QStringList());
    }
}
}
}
