// The overview's figures read through the database's grouped statements give what the pure
// functions give over the whole lists, on a branch holding awkward rows: balances kept as text,
// currencies left empty, cancelled invoices, instants in other forms or unreadable, another
// branch's rows.
#include "hotel/hotel_clients.h"
#include "hotel/hotel_local_store.h"
#include "hotel/locataires_mois.h"
#include "hotel/hotel_tarification.h"
#include "outils_hotel.h"
#include <ctime>

using namespace zolt;
using namespace zolt::test;

namespace {

// Fills one database per test, then compares two ways to the same figures: the free functions of
// hotel, given whole lists, and the methods of HotelLocalStore, given just a day, a month or the
// late rents. SetUp inserts the shared rows in one transaction. lire opens another and hands the
// test a store bound to M1 and S1, and cles reduces rows to their iu for comparison. The tests
// that go through HotelService fix Horloge first, so both sides speak of the same instant. Rents
// are not inserted here: the two rent tests add their own tenants and rows.
class HotelApercuBase : public HotelTest {
protected:
    void SetUp() override
    {
        HotelTest::SetUp();
        bdd().transaction([&](Transaction& t) {
            auto& db = t.db();
            // The iu joins number and branch, so room 101 of S1 becomes HCH101S1. The two 101 rows
            // of S1 therefore share number and iu and differ by their statut alone, occupee first
            // and libre second.
            const auto chambre = [&](const char* numero, const char* statut, const char* suc = "S1") {
                db.execute("INSERT INTO hotel_chambres (numero, statut, idm, id_suc, iu, status) VALUES (?, ?, 'M1', ?, ?, '0')",
                           {numero, statut, suc, QStringLiteral("HCH") + numero + suc});
            };
            chambre("101", "occupee");
            chambre("102", "libre");
            chambre("103", "maintenance");
            chambre("104", "libre");
            chambre("101", "libre");   // a number met twice
            chambre("900", "occupee", "S2");
            // n runs on over all the stays and feeds both the client name and the iu: HSE12
            // belongs to Client 12. The iu must stay distinct, because the later tests compare
            // stays by iu.
            int n = 0;
            const auto sejour = [&](const char* chambre, const QVariant& entree, const QVariant& sortie, const char* statut,
                                    const char* suc = "S1") {
                db.execute("INSERT INTO hotel_sejours (chambre_numero, client_nom, client_tel, societe, date_entree, date_sortie_prevue, statut, "
                           "idm, id_suc, iu, status) VALUES (?, ?, '0990', '', ?, ?, ?, 'M1', ?, ?, '0')",
                           {chambre, QStringLiteral("Client %1").arg(n), entree, sortie, statut, suc, QStringLiteral("HSE%1").arg(n)});
                ++n;
            };
            // Some of these look alike and mean different days. The 18th at 05:00 with offset
            // +14:00 is the 17th at 15:00 UTC, while the 19th at 01:00 with -12:00 is still the
            // 19th, at 13:00 UTC. Others have the right shape but an impossible day (31 February)
            // or hour (25), so a comparison of the text alone cannot stand in for reading the
            // date.
            const QStringList instants{"2026-12-18T09:00:00.000", "2026-12-18T23:59:59", "2026-12-18", "2026-12-17T10:00:00",
                                       "2026-12-19T00:00:00", "2026-12-20T08:00:00", "2026-12-31T12:00:00", "2027-01-02T12:00:00",
                                       "2026-11-17T10:00:00", "2026-11-18T00:00:00", "2026-12-18 10:00:00", "2026-12-02T10:00:00+05:00",
                                       "pas une date", "", "2026-02-31T10:00:00", "2026-12-18T25:00:00", "2025-06-01T10:00:00Z",
                                       " 2026-12-17T10:00:00", "2026-12-18T05:00:00+14:00", "2026-12-19T01:00:00-12:00", "2026-12-17x"};
            // i takes the 21 instants and j one in three, so 7 of them: 147 pairs, with two stays
            // per pair. For i = 4 and j = 3 the first stay is en_cours in room 103, enters on the
            // 19th at midnight and leaves on the 17th at 10:00, so exits that come before their
            // entry are covered too.
            for (int i = 0; i < instants.size(); ++i)
                for (int j = 0; j < instants.size(); j += 3) {
                    sejour(i % 2 ? "101" : "103", instants[i], instants[j], i % 3 ? "en_cours" : "cloture");
                    // The closed stay swaps the pair, so each instant of the list also serves as
                    // an exit; the stay above takes its exits from one instant in three.
                    sejour("102", instants[j], instants[i], "cloture");
                }
            // Both dates are NULL here, a different case from the empty string in the list of
            // instants.
            sejour("101", QVariant(), QVariant(), "en_cours");
            // This stay has the same room number and a plain date on the main test day, but
            // belongs to S2. A read that left out the branch would count it.
            sejour("101", "2026-12-18T09:00:00", "2026-12-18T10:00:00", "en_cours", "S2");
            // r runs over both loops and grows by one per reservation, so even values fall on
            // reservee in room 102 and odd ones on honoree in room 104. The end is the instant at
            // (r + 4) modulo 21, whatever the start, so it can come first. The increment sits last
            // in the braces, which are evaluated from left to right, so the earlier values still
            // see the old r.
            int r = 0;
            for (const QString& d : instants)
                for (const char* statut : {"reservee", "honoree"})
                    db.execute("INSERT INTO hotel_reservations (chambre_numero, client_nom, date_debut, date_fin, statut, idm, id_suc, iu, status) "
                               "VALUES (?, 'R', ?, ?, ?, 'M1', 'S1', ?, '0')",
                               {r % 2 ? "104" : "102", d, instants.value((r + 4) % instants.size()), statut, QStringLiteral("HRE%1").arg(r++)});
            // Invoices: numbers stored as numbers and as text, currencies empty or spaced, cancelled
            // or without status, another branch's and a deleted one.
            const QVariantList soldes{60.0, 0.0, QStringLiteral("12,5"), QStringLiteral(" 7 "), 0.00005, QString(""), QStringLiteral("x"), 3};
            const QVariantList payes{40.0, 100.0, QStringLiteral("5,25"), 0.0, -2.0, QString(""), 8, QStringLiteral("1.5")};
            const QVariantList devises{"FC", "USD", "", " USD", "EUR", "USD"};
            const QVariantList statuts{"partiel", "payee", "annulee", "", "emise"};
            int f = 0;
            // The lists have different lengths and are walked by modulo, so their values meet in
            // changing combinations; i / 2 keeps one balance for two invoices in a row. For i = 5:
            // paid is empty, the balance is "12,5", the currency USD, the status partiel, and 5 %
            // 13 == 5 puts it in S2. Invoices 18 and 31 go to S2 as well, while 4, 15, 26 and 37
            // get status 1.
            for (int i = 0; i < 40; ++i) {
                db.execute("INSERT INTO hotel_factures (numero, lignes_json, montant_total, montant_paye, solde, devise, statut, idm, id_suc, iu, "
                           "status) VALUES (?, '[]', 100, ?, ?, ?, ?, 'M1', ?, ?, ?)",
                           {QStringLiteral("FH%1").arg(f), payes[i % payes.size()], soldes[(i / 2) % soldes.size()], devises[i % devises.size()],
                            statuts[i % statuts.size()], i % 13 == 5 ? "S2" : "S1", QStringLiteral("HFA%1").arg(f), i % 11 == 4 ? "1" : "0"});
                ++f;
            }
            // Amounts read as nothing (infinite) and whole numbers.
            const QList<QVariantList> autres{{qInf(), 10.0, "FC"}, {5.0, qInf(), "USD"}, {-qInf(), -qInf(), "FC"}, {7, 3, "EUR"}};
            // Each entry holds balance, paid amount and currency in that order, while the
            // statement takes the paid amount first, hence a[1] before a[0]. The first entry is
            // thus an infinite balance with 10 paid in FC.
            for (const QVariantList& a : autres)
                db.execute("INSERT INTO hotel_factures (numero, lignes_json, montant_total, montant_paye, solde, devise, statut, idm, id_suc, iu, "
                           "status) VALUES (?, '[]', 100, ?, ?, ?, 'emise', 'M1', 'S1', ?, '0')",
                           {QStringLiteral("FH%1").arg(f), a[1], a[0], a[2], QStringLiteral("HFA%1").arg(f)});
            ++f;
            // A status and a currency kept as bytes read as their text: the cancelled one is left
            // out, the other one's currency is the text one's.
            for (const QVariantList& a : QList<QVariantList>{{QByteArray("annulee"), QByteArray("FC")}, {QByteArray("emise"), QByteArray("USD")}})
                db.execute("INSERT INTO hotel_factures (numero, lignes_json, montant_total, montant_paye, solde, devise, statut, idm, id_suc, iu, "
                           "status) VALUES (?, '[]', 100, 9, 50, ?, ?, 'M1', 'S1', ?, '0')",
                           {QStringLiteral("FH%1").arg(f), a[1], a[0], QStringLiteral("HFA%1").arg(f++)});
        });
    }
    // Runs f in a single transaction, so the whole lists and the grouped reads compared inside it
    // see the same rows. The result of f is passed back, and the store must not be kept beyond the
    // call, since it is local to the lambda.
    template <typename F>
    auto lire(F&& f)
    {
        return bdd().transaction([&](Transaction& t) {
            hotel::HotelLocalStore s(t, QStringLiteral("M1"), QStringLiteral("S1"));
            return f(s);
        });
    }
    // Keeps the order of the rows, so comparing two results checks both which rows came back and
    // how they are sorted.
    static QStringList cles(const Lignes& l)
    {
        QStringList r;
        for (const auto& x : l) r << x.value("iu").toString();
        return r;
    }
};
}

TEST_F(HotelApercuBase, StatistiquesIdentiquesAuxListesCompletes)
{
    // One late rent with 70 FC still due, given to both sides as it is. This test therefore does
    // not check how late rents are found, only that they enter the figures alike.
    const Lignes retards{{{"du", 100.0}, {"paye", 30.0}, {"devise", "FC"}}};
    lire([&](hotel::HotelLocalStore& s) {
        // The reference reads whole lists of S1 and lets the pure function filter and add; the
        // line after it asks the store for the same figures.
        const auto attendu = hotel::statistiquesDe(s.chambres(), s.sejours("en_cours"), s.reservations(), s.factures(), retards);
        const auto obtenu = s.statistiques(retards);
        EXPECT_EQ(obtenu.chambresTotal, attendu.chambresTotal);
        EXPECT_EQ(obtenu.chambresOccupees, attendu.chambresOccupees);
        EXPECT_EQ(obtenu.chambresLibres, attendu.chambresLibres);
        EXPECT_DOUBLE_EQ(obtenu.taux, attendu.taux);
        EXPECT_EQ(obtenu.sejoursEnCours, attendu.sejoursEnCours);
        EXPECT_EQ(obtenu.reservations, attendu.reservations);
        EXPECT_EQ(obtenu.impayesN, attendu.impayesN);
        EXPECT_EQ(obtenu.impayes, attendu.impayes);
        EXPECT_EQ(obtenu.encaisse, attendu.encaisse);
        EXPECT_EQ(obtenu.retardN, attendu.retardN);
        EXPECT_EQ(obtenu.arrieres, attendu.arrieres);
        // The fixture is not trivially empty: text balances and empty currencies are counted.
        EXPECT_GE(attendu.impayes.taille(), 3);
        EXPECT_GE(attendu.encaisse.taille(), 3);
        return 0;
    });
}

TEST_F(HotelApercuBase, AlertesPlanningEtHistoriqueIdentiquesParJour)
{
    // The 18th is the day most instants surround, with its two neighbours for the midnight limits.
    // On 10 November the December instants are all still to come, and on 2 January 2027 the last
    // one, at 12:00, is later than the 09:30 used as the present time.
    for (const QDate& jour : {QDate(2026, 12, 18), QDate(2026, 12, 17), QDate(2026, 12, 19), QDate(2026, 11, 10), QDate(2027, 1, 2)}) {
        SCOPED_TRACE(jour.toString(Qt::ISODate).toStdString());
        lire([&](hotel::HotelLocalStore& s) {
            const QDateTime maintenant(jour, QTime(9, 30));
            const Lignes enCours = s.sejours("en_cours"), reservations = s.reservations();
            // The late rents are left empty on both sides, so the comparison rests on the stays
            // and reservations alone.
            const auto a = hotel::alertesDe(enCours, reservations, {}, maintenant);
            const auto b = s.alertes({}, maintenant);
            EXPECT_EQ(cles(b.departs), cles(a.departs));
            EXPECT_EQ(cles(b.arrivees), cles(a.arrivees));
            EXPECT_EQ(cles(b.noshow), cles(a.noshow));

            const auto p = hotel::planningDe(s.chambres(), enCours, reservations, jour);
            const auto q = s.planning(jour);
            EXPECT_EQ(q.jours, p.jours);
            EXPECT_EQ(q.chambres, p.chambres);
            EXPECT_EQ(q.etats, p.etats);

            for (int duree : {0, 1, 30}) {
                // Periods of one, two and 31 days. With the 18th and duree 30 the start is 18
                // November: the instant at midnight that day lies exactly on the limit and the one
                // of 17 November at 10:00 just before it.
                const QDate du = jour.addDays(-duree);
                // The final filter is the same on both sides; what differs is that sejoursEntres
                // has already narrowed the rows by date. It may return too many, which the filter
                // removes, but a stay it leaves out is lost, including one whose entry does not
                // read, since the history keeps those.
                for (const QString& recherche : {QString(), QStringLiteral("client 1")})
                    EXPECT_EQ(cles(hotel::historiqueDansListes(s.sejoursEntres("en_cours", du, jour), s.sejoursEntres("cloture", du, jour), du, jour,
                                                               recherche)),
                              cles(hotel::historiqueDansListes(enCours, s.sejours("cloture"), du, jour, recherche)));
            }
            return 0;
        });
    }
}

TEST_F(HotelApercuBase, LeTableauDeBordLitEnUneFoisCeQueDonnentLesDeuxOperations)
{
    for (const char* jour : {"2026-12-18T09:30:00", "2026-12-17T23:59:00", "2026-12-19T00:00:00"}) {
        SCOPED_TRACE(jour);
        // The three calls below are separate reads. With a running clock, one made just before
        // midnight and one just after would work on different days and differ without any error.
        Horloge::fixer(QDateTime::fromString(QString::fromLatin1(jour), Qt::ISODate));
        HotelService h;
        const auto stats = attendre(h.statistiques());
        const auto alertes = attendre(h.alertes());
        const HotelService::Apercu a = attendre(h.apercu());
        EXPECT_EQ(a.statistiques.impayesN, stats.impayesN);
        EXPECT_EQ(a.statistiques.impayes, stats.impayes);
        EXPECT_EQ(a.statistiques.encaisse, stats.encaisse);
        EXPECT_EQ(a.statistiques.chambresOccupees, stats.chambresOccupees);
        EXPECT_EQ(a.statistiques.retardN, stats.retardN);
        EXPECT_EQ(cles(a.alertes.departs), cles(alertes.departs));
        EXPECT_EQ(cles(a.alertes.arrivees), cles(alertes.arrivees));
        EXPECT_EQ(cles(a.alertes.noshow), cles(alertes.noshow));
        // Two empty lists would also be equal; this proves the comparison above had reservations
        // to work on.
        EXPECT_FALSE(a.alertes.noshow.isEmpty());
    }
}

TEST_F(HotelApercuBase, LeServiceLocalDonneLesChiffresDeLaBase)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
    HotelService h;
    const auto stats = attendre(h.statistiques());
    const auto alertes = attendre(h.alertes());
    const auto planning = attendre(h.planning(QDate(2026, 12, 18)));
    const Lignes historique = attendre(h.historiqueClients(QDate(2026, 12, 1), QDate(2026, 12, 18), {}));
    lire([&](hotel::HotelLocalStore& s) {
        // The month must be the one of the fixed clock, since the service is given no month and
        // the reference has to name it.
        const Lignes retards = s.loyersEnRetard("2026-12");
        const auto attendu = hotel::statistiquesDe(s.chambres(), s.sejours("en_cours"), s.reservations(), s.factures(), retards);
        EXPECT_EQ(stats.impayes, attendu.impayes);
        EXPECT_EQ(stats.encaisse, attendu.encaisse);
        EXPECT_EQ(stats.sejoursEnCours, attendu.sejoursEnCours);
        // Horloge::maintenant gives back the instant fixed at the start, so the reference judges
        // the reservations at 09:30 on the 18th, as the service did.
        EXPECT_EQ(cles(alertes.noshow), cles(hotel::alertesDe(s.sejours("en_cours"), s.reservations(), retards, Horloge::maintenant()).noshow));
        EXPECT_EQ(planning.etats, hotel::planningDe(s.chambres(), s.sejours("en_cours"), s.reservations(), QDate(2026, 12, 18)).etats);
        EXPECT_EQ(cles(historique), cles(hotel::historiqueDansListes(s.sejours("en_cours"), s.sejours("cloture"), QDate(2026, 12, 1),
                                                                    QDate(2026, 12, 18), {})));
        EXPECT_FALSE(historique.isEmpty());
        return 0;
    });
}

TEST_F(HotelApercuBase, LesLoyersEnRetardLusDeLaBaseSontCeuxDeToutesLesLignes)
{
    // Amounts stored as numbers, as text, empty; settled at the cent; a future and an empty
    // period; another branch's tenant.
    bdd().transaction([&](Transaction& t) {
        auto& db = t.db();
        const auto locataire = [&](int id, const char* nom, const char* suc) {
            db.execute("INSERT INTO hotel_locataires (id, nom, loyer_mensuel, devise, idm, id_suc, iu, status) VALUES (?, ?, 100, 'FC', 'M1', ?, ?, '0')",
                       {id, nom, suc, QStringLiteral("HLC%1").arg(id)});
        };
        locataire(1, "Kabila", "S1");
        locataire(2, "Mbuyi", "S1");
        locataire(3, "Ailleurs", "S2");
        int n = 0;
        // The amounts come in the order due, paid, deducted from the guarantee. A month is late
        // when due less paid less deducted leaves at least a cent and the period is not after the
        // month asked for.
        const auto loyer = [&](int loc, const QVariant& periode, const QVariant& du, const QVariant& paye, const QVariant& deduit, const char* suc = "S1") {
            db.execute("INSERT INTO hotel_loyers (id_locataire, periode, montant_du, montant_paye, deduit_garantie, devise, idm, id_suc, iu, status) "
                       "VALUES (?, ?, ?, ?, ?, 'FC', 'M1', ?, ?, '0')",
                       {loc, periode, du, paye, deduit, suc, QStringLiteral("HLY%1").arg(n++)});
        };
        loyer(1, "2026-10", 100.0, 30.0, 0.0);
        // 100 - 60 - 40 leaves nothing: without the deduction from the guarantee this month would
        // be reported with 40 due.
        loyer(1, "2026-11", 100.0, 60.0, 40.0);
        // The 0.0001 left over is below a cent, so the month counts as settled and is missing from
        // the expected list.
        loyer(1, "2026-12", 100.0, 99.9999, 0.0);
        loyer(2, "2026-03", 100.0, 99.99, 0.0);   // a cent still due
        loyer(1, "2027-01", 100.0, 0.0, 0.0);
        loyer(1, "", 100.0, 0.0, 0.0);
        // The comma is a decimal mark: 100.5 - 100 leaves 0.5 due. Read as 100, the month would
        // wrongly look settled.
        loyer(2, "2026-09", QStringLiteral("100,5"), QStringLiteral("100"), 0.0);
        // An empty payment counts as zero, so the full 100 is due; on the next line an amount due
        // that is no number counts as zero too, and that month is not late.
        loyer(2, "2026-08", 100.0, QString(""), 0.0);
        loyer(2, "2026-07", QStringLiteral("x"), 0.0, 0.0);
        loyer(3, "2026-10", 100.0, 0.0, 0.0, "S2");
        // Whole numbers, a payment read as nothing (infinite), a negative payment kept as text.
        loyer(1, "2026-06", 100, 100, 0);
        loyer(1, "2026-05", 100, 50, 0);
        // The infinite payment is ignored and 100 stays due; taken as a number it would settle the
        // month.
        loyer(1, "2026-04", 100.0, qInf(), 0.0);
        // 0 - (-5) makes 5 due, so a month with no rent asked can still be late.
        loyer(2, "2026-05", 0.0, QStringLiteral("-5,0"), 0.0);
        loyer(2, "2026-04", 100.0, 0.0, -qInf());
    });
    lire([&](hotel::HotelLocalStore& s) {
        // The reference: every stored row of every tenant, as the count reads them.
        Lignes tous = s.locataires();
        // Builds by hand the shape loyersEnRetardDe works on: each tenant carries its own rows
        // under the key loyers, read through the tenant's iu.
        for (auto& l : tous) {
            QVariantList rangs;
            for (const auto& r : s.loyers(l.value("iu").toString())) rangs << r;
            l.insert("loyers", rangs);
        }
        // Sorted keys of the form name|period make a failure easy to read, whatever the order of
        // the rows. The order itself is checked by the full comparison that follows.
        const auto cle = [](const Lignes& l) {
            QStringList c;
            for (const auto& r : l) c << r.value("locataire").toString() + "|" + r.value("periode").toString();
            c.sort();
            return c;
        };
        const Lignes attendus = hotel::loyersEnRetardDe(tous, "2026-12");
        EXPECT_EQ(cle(s.loyersEnRetard("2026-12")), cle(attendus));
        // The same late months in the same order, with the same amounts.
        EXPECT_EQ(s.loyersEnRetard("2026-12"), attendus);
        // Written out by hand, so that the two computations cannot agree on the same mistake
        // unnoticed. Kabila owes three months and Mbuyi five, which is the 8 the service must
        // count below.
        EXPECT_EQ(cle(attendus), QStringList({"Kabila|2026-04", "Kabila|2026-05", "Kabila|2026-10", "Mbuyi|2026-03", "Mbuyi|2026-04",
                                              "Mbuyi|2026-05", "Mbuyi|2026-08", "Mbuyi|2026-09"}));
    });
    // And the service counts them on the device.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
    HotelService h;
    EXPECT_EQ(attendre(h.loyersEnRetard()).size(), 8);
    // The dashboard's single read counts the same.
    EXPECT_EQ(attendre(h.apercu()).alertes.loyersRetard, attendre(h.loyersEnRetard()));
}

TEST_F(HotelApercuBase, LaListeDesLocatairesDonneLesMoisImpayesDeToutesLeursLignes)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
    // Leases from a month, from no month and from the future; rows owing, settled, missing, twice
    // for one month (the older counts), in another currency, with amounts as text, a period
    // holding a comma, a tenant's key kept as text; another branch's rows.
    bdd().transaction([&](Transaction& t) {
        auto& db = t.db();
        // The lease start decides from which month a missing row counts as unpaid; the tenant's
        // own currency is the one given to such a month.
        const auto locataire = [&](int id, const QVariant& bail, const char* devise = "FC", const char* suc = "S1") {
            db.execute("INSERT INTO hotel_locataires (id, nom, loyer_mensuel, devise, date_debut_bail, idm, id_suc, iu, status) "
                       "VALUES (?, ?, 100, ?, ?, 'M1', ?, ?, '0')",
                       {id, QStringLiteral("Locataire %1").arg(id), devise, bail, suc, QStringLiteral("HLC%1").arg(id)});
        };
        locataire(1, "2026-09-15");
        locataire(2, "2026-10-01", "USD");
        locataire(3, "bientôt");
        locataire(4, "2027-03-01");
        locataire(5, QVariant());
        locataire(6, "2026-11-01");
        // Month 13 does not exist, so this lease has no readable start. The tenant has no row for
        // December 2026 and that month is not expected as unpaid: without a start, missing months
        // are not added.
        locataire(7, "2026-13-01");
        locataire(8, "2026-10-01", "FC", "S2");
        int n = 0;
        const auto loyer = [&](const QVariant& loc, const QVariant& periode, const QVariant& du, const QVariant& paye, const char* devise = "FC",
                               const char* suc = "S1") {
            db.execute("INSERT INTO hotel_loyers (id_locataire, periode, montant_du, montant_paye, deduit_garantie, devise, idm, id_suc, iu, status) "
                       "VALUES (?, ?, ?, ?, 0, ?, 'M1', ?, ?, '0')",
                       {loc, periode, du, paye, devise, suc, QStringLiteral("HLY%1").arg(n++)});
        };
        loyer(1, "2026-09", 100.0, 100.0);
        loyer(1, "2026-10", 100.0, 40.0);
        loyer(1, "2026-11", 20.0, 0.0, "USD");
        loyer(1, "2026-12", 100.0, 99.9999);
        // The row inserted first wins for a month met twice. October is settled by it and the
        // later unpaid row is ignored; November is owed although a later row settles it. December
        // has no row at all and comes out in USD, the tenant's currency, while November keeps the
        // FC of its row.
        loyer(2, "2026-10", 100.0, 100.0);
        loyer(2, "2026-10", 100.0, 0.0);   // a later row for a settled month
        loyer(2, "2026-11", 100.0, 0.0);
        loyer(2, "2026-11", 100.0, 100.0);   // a later settled row for an owed month
        loyer(3, "2026-11", QStringLiteral("100,9"), 100.0);
        // Nothing is written as due and 50 is paid, yet December is expected among the unpaid
        // months, so an empty amount due must not be taken for zero here.
        loyer(3, "2026-12", QString(""), 50.0);
        // A month still to come is listed here once its row is partly paid, unlike in
        // loyersEnRetard, which stops at the current month.
        loyer(4, "2027-03", 100.0, 10.0);
        loyer(4, "2027-04", 100.0, 100.0);
        loyer(5, "2026-12", 100.0, 0.0);
        // This period is a single text that happens to hold a comma. If the settled periods were
        // joined with commas and split again, it would pass for November and hide that the tenant
        // has no row for that month.
        loyer(6, "2026-11,2026-12", 100.0, 100.0);
        loyer(6, "2026-12", 100.0, 100.0);
        // The key is the text 7 where the tenant's id is the number 7; the row must still be
        // found, and its month is expected below.
        loyer(QStringLiteral("7"), "2027-01", 100.0, 0.0);
        loyer(7, "2027-02", 100.0, 100.0);
        loyer(1, "2026-10", 100.0, 0.0, "FC", "S2");
        loyer(8, "2026-10", 100.0, 0.0, "FC", "S2");
    });
    lire([&](hotel::HotelLocalStore& s) {
        const Lignes liste = s.locatairesAvecSituation();
        // A failed ASSERT_EQ returns from the lambda, not from the test, and needs a lambda
        // without a return value; that is why this one does not end with return 0 like the others.
        // Tenant 8 belongs to S2, which leaves 7.
        ASSERT_EQ(liste.size(), 7);
        QStringList vus;
        for (const auto& l : liste) {
            // The reference: the tenant's every live row, newest first, counted one by one.
            const Lignes rangs = bdd().rawQuery("SELECT * FROM hotel_loyers WHERE idm = 'M1' AND id_suc = 'S1' AND status = '0' AND id_locataire = ? "
                                                "ORDER BY id DESC",
                                                {l.value("id")});
            // Takes the unpaid months from what the list's single read put on the tenant, while
            // the reference on the next line recomputes them from the raw rows.
            const Lignes impayes = hotel::impayesDuLocataire(l);
            EXPECT_EQ(impayes, hotel::moisImpayesReels(l, rangs)) << l.value("nom").toString().toStdString();
            for (const auto& m : impayes) vus << l.value("id").toString() + "|" + m.value("periode").toString() + "|" + m.value("devise").toString();
        }
        EXPECT_EQ(vus, QStringList({"1|2026-10|FC", "1|2026-11|USD", "2|2026-11|FC", "2|2026-12|USD", "3|2026-11|FC", "3|2026-12|FC", "4|2027-03|FC",
                                    "5|2026-12|FC", "6|2026-11|FC", "7|2027-01|FC"}));
    });
}

TEST(AlertesNonVenues, UneReservationNonVenueEstCelleDontLeDebutLuPrecedeMinuit)
{
    // Forms written by the application and others, impossible dates and hours, offsets, and the
    // hours that do not exist or come twice on the change days in Paris; each day read as today.
    const QByteArray ancien = qgetenv("TZ");
    // In Paris the clocks jumped from 02:00 to 03:00 on 31 March 2024 and went back from 03:00 to
    // 02:00 on 27 October. So 02:30 does not exist on the first day and comes twice on the second.
    // The variable holds for the whole process and has to be put back at the end.
    qputenv("TZ", "Europe/Paris");
    tzset();
    const QStringList debuts{"2024-03-31T02:30:00", "2024-03-30T23:59:59.999", "2024-03-31", "2024-03-29T10:00:00", "2024-03-29",
                             "2024-10-27T02:30:00", "2024-10-26T02:30:00.500", "2024-10-28T00:00:00", "2024-10-25T23:00:00",
                             "2024-02-29T10:00:00", "2023-02-29T10:00:00", "2024-03-28T24:00:00", "2024-03-28T23:60:00",
                             "2024-03-28T23:59:60", "0000-03-28T10:00:00", "2024-13-01", "2024-03-28T10:00", "2024-03-28 10:00:00",
                             " 2024-03-28T10:00:00", "2024-03-28T10:00:00Z", "2024-03-28T23:30:00-05:00", "2024-03-30T01:00:00+14:00",
                             "2024-03-28T10:00:00.12", "2024-03-2810:00:00", "2024-03-28x", "", "pas une date"};
    Lignes reservations;
    // The text of the date serves as iu, so a failing comparison prints the very forms that were
    // judged differently.
    for (const QString& d : debuts) reservations << QVariantMap{{"iu", d}, {"date_debut", d}};
    reservations << QVariantMap{{"iu", "nombre"}, {"date_debut", 20240328}} << QVariantMap{{"iu", "vide"}};
    // Both change days are tried with the days around them. 1 March 2024 comes right after 29
    // February, which is valid in that leap year, while the same day in 2023 does not exist.
    for (const QDate& jour : {QDate(2024, 3, 31), QDate(2024, 4, 1), QDate(2024, 3, 30), QDate(2024, 10, 27), QDate(2024, 10, 28),
                              QDate(2024, 10, 29), QDate(2024, 3, 1)}) {
        SCOPED_TRACE(jour.toString(Qt::ISODate).toStdString());
        const QDateTime maintenant(jour, QTime(9, 30));
        QStringList attendus;
        for (const auto& r : reservations) {
            const auto debut = hotel::lireInstant(r.value("date_debut"));
            // The limit is the day's first instant, not the 09:30 given as the present time, and
            // it is strict. The reservation of 28 October at midnight is not overdue on the 28th
            // and becomes so on the 29th.
            if (debut && *debut < QDateTime(jour, QTime(0, 0))) attendus << r.value("iu").toString();
        }
        QStringList obtenus;
        for (const auto& r : hotel::alertesDe({}, reservations, {}, maintenant).noshow) obtenus << r.value("iu").toString();
        EXPECT_EQ(obtenus, attendus);
        EXPECT_FALSE(attendus.isEmpty());
    }
    // qgetenv gives an empty value for a variable that was not set, so an empty one is removed
    // rather than set to nothing. The checks above are EXPECT and do not leave the test, so a
    // failure still reaches this point.
    if (ancien.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", ancien);
    tzset();
}
