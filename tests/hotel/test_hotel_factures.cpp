// Hotel invoices (of a stay, of a company over a period), their collections in several
// currencies and their balances, locally and against the demo server's hotel script.
#include "hotel/hotel_factures.h"
#include "outils_hotel.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {
// Checks how hotel invoices are built, totalled and settled, first with plain functions on
// hand-made maps, then through the service in local and online mode. Small helpers build lines and
// invoices, and others turn lines or amounts per currency into short text, so one comparison
// covers order, amounts and currencies together. The service tests check guests in, generate an
// invoice from a stay or a company's period, then collect on it or cancel it. An invoice map is a
// snapshot, so it is read again by its iu after a change, except where a stale one is wanted.
QStringList lignesTexte(const QJsonArray& lignes)
{
    QStringList l;
    for (const auto& v : lignes) {
        const QJsonObject o = v.toObject();
        // The default number format drops useless decimals: 300.0 reads "300".
        l << QStringLiteral("%1 | %2 %3").arg(o.value("libelle").toString()).arg(o.value("montant").toDouble()).arg(o.value("devise").toString());
    }
    return l;
}

// A stored invoice carries its lines as JSON text, while a freshly built one holds the array
// itself. Text that does not parse gives an empty list.
QStringList lignesTexte(const QVariantMap& facture)
{
    return lignesTexte(QJsonDocument::fromJson(facture.value("lignes_json").toString().toUtf8()).array());
}

// Keeps the order of the entries, which the tests rely on. Six significant digits hide the noise
// of real numbers: 20 − 19.99995 reads "5e-05".
QString enTexte(const MontantsParDevise& m)
{
    QStringList l;
    for (const auto& [d, v] : m.entrees()) l << QStringLiteral("%1 %2").arg(QString::number(v, 'g', 6), d);
    return l.join(", ");
}

// The amount is worked out here as quantity × price, so the two cannot disagree in a test. Without
// a date, the invoice line shows none.
QVariantMap conso(const char* libelle, double qte, double pu, const char* devise, const char* date = "")
{
    return {{"libelle", libelle}, {"qte", qte}, {"pu", pu}, {"montant", qte * pu}, {"devise", devise}, {"date_conso", date}};
}

// The total stays 0 in most uses on purpose: when the lines can be read, the expected totals come
// from them and not from this field.
QVariantMap factureDe(const QJsonArray& lignes, const char* devise, double total = 0)
{
    return {{"lignes_json", QString::fromUtf8(QJsonDocument(lignes).toJson())}, {"devise", devise}, {"montant_total", total}};
}

// Only amount and currency matter to totals and balances, so the label is a filler.
QJsonObject l(double montant, const char* devise) { return {{"libelle", "x"}, {"montant", montant}, {"devise", devise}}; }
}

TEST(HotelFactures, FactureDUnSejourClotureAvecConsommationsAcompteEtRemise)
{
    const QVariantMap sejour{{"chambre_numero", "12"}, {"statut", "cloture"}, {"nb_unites", 3}, {"prix_unitaire", 100.0},
                             {"mode_tarif", "nuitee"}, {"devise", "FC"}, {"acompte", 50.0}};
    const auto f = hotel::factureSejour(sejour, {conso("Fanta", 2, 10, "FC", "2025-03-10T20:05:00.000"), conso("Taxi", 1, 5, "USD")}, {},
                                        QDateTime(), 30);
    // The order is fixed: room, consumptions, deposit, discount. The Fanta has a date and shows
    // it, the taxi has none.
    EXPECT_EQ(lignesTexte(f.lignes), (QStringList{"Chambre 12 · 3 nuitee | 300 FC", "Fanta x2 · 10/03/2025 20:05 | 20 FC", "Taxi x1 | 5 USD",
                                                  "Acompte déjà versé (réservation) | -50 FC", "Remise | -30 FC"}));
    // 3 × 100 + 20 − 50 − 30 = 240. The 5 USD of the taxi are not converted or added; they appear
    // only in the totals per currency below.
    EXPECT_DOUBLE_EQ(f.montantTotal, 240.0);
    EXPECT_EQ(enTexte(hotel::totauxFacture(factureDe(f.lignes, "FC"))), "240 FC, 5 USD");
    // A discount above what is due leaves nothing due; its line still shows it whole.
    const auto g = hotel::factureSejour(sejour, {}, {}, QDateTime(), 1000);
    // 300 − 50 − 1000 would come to −750, which is held at 0.
    EXPECT_DOUBLE_EQ(g.montantTotal, 0.0);
    EXPECT_EQ(lignesTexte(g.lignes).last(), "Remise | -1000 FC");
    // Alone, the room line is the whole invoice.
    QVariantMap simple = sejour;
    // With no deposit and a discount of 0, neither gets a line, not even one of zero.
    simple.remove("acompte");
    const auto s = hotel::factureSejour(simple, {}, {}, QDateTime(), 0);
    EXPECT_EQ(s.lignes.size(), 1);
    EXPECT_DOUBLE_EQ(s.montantTotal, 300.0);
}

TEST(HotelFactures, FactureDeSocieteSesSejoursEtSesAcomptesParDevise)
{
    const QDateTime debut = QDateTime::fromString("2025-03-01T00:00:00", Qt::ISODate);
    const QDateTime fin = QDateTime::fromString("2025-03-10T00:00:00", Qt::ISODate);
    // Each stay is worth 2 × 100 = 200 in its own currency; only client, company, entry date,
    // currency and deposit vary.
    const auto sejour = [](const char* client, const char* societe, const char* entree, const char* devise, double acompte) {
        return QVariantMap{{"client_nom", client}, {"societe", societe}, {"date_entree", entree}, {"chambre_numero", "7"},
                           {"statut", "cloture"}, {"nb_unites", 2}, {"prix_unitaire", 100.0}, {"devise", devise}, {"acompte", acompte}};
    };
    // Company names match whatever their case and surrounding spaces. A entered at 23:00 on the
    // end day, and Z belongs to another company.
    const Lignes enCours{sejour("A", " sodeico ", "2025-03-10T23:00:00.000", "FC", 0), sejour("Z", "Autre", "2025-03-05T10:00:00.000", "FC", 0)};
    // C entered one minute before the period and E one second after the end day is over, so both
    // are out. D is left out because its date cannot be read.
    const Lignes clotures{sejour("B", "SODEICO", "2025-03-02T10:00:00.000", "USD", 20), sejour("C", "Sodeico", "2025-02-28T23:59:00.000", "FC", 0),
                          sejour("D", "Sodeico", "illisible", "FC", 0), sejour("E", "Sodeico", "2025-03-11T00:00:01.000", "FC", 0)};
    const Lignes retenus = hotel::sejoursDeSociete(enCours, clotures, debut, fin, "Sodeico");
    QStringList clients;
    for (const auto& s : retenus) clients << s.value("client_nom").toString();
    // The period's end day counts whole; running stays come first.
    EXPECT_EQ(clients, (QStringList{"A", "B"}));
    // A gets its deposit only now, so that the invoice has one deposit in each currency.
    QVariantMap a = retenus[0];
    a.insert("acompte", 30.0);
    // Each stay is paired with its own consumptions, which are listed under it. The total is in FC
    // alone: 200 + 5 − 30 − 10 = 165, leaving out B's 200 USD and its deposit of 20 USD.
    const auto f = hotel::factureSociete({{a, {conso("Eau", 1, 5, "FC")}}, {retenus[1], {}}}, {}, QDateTime(), 10);
    EXPECT_EQ(f.devise, "FC");
    // The stays carry no mode_tarif, so "nuitee" here is the default wording.
    EXPECT_EQ(lignesTexte(f.lignes), (QStringList{"A · Ch. 7 · 2 nuitee | 200 FC", "   • Eau x1 | 5 FC", "B · Ch. 7 · 2 nuitee | 200 USD",
                                                  "Acomptes déjà versés (réservations) | -30 FC",
                                                  "Acomptes déjà versés (réservations) | -20 USD", "Remise | -10 FC"}));
    // Only the invoice currency's deposit comes off the total.
    EXPECT_DOUBLE_EQ(f.montantTotal, 165.0);
}

TEST(HotelFactures, SoldesEtStatutParDevise)
{
    // The line without a currency counts in the invoice's: 100 + 5 = 105 FC.
    const QVariantMap f = factureDe({l(100, "FC"), l(20, "USD"), l(5, "")}, "FC");
    const MontantsParDevise totaux = hotel::totauxFacture(f);
    EXPECT_EQ(enTexte(totaux), "105 FC, 20 USD");
    // The cases surround the tolerance: 0.00005 or 0.0002 USD left still reads paid, 0.01 does
    // not. In the last one, 500 FC against 105 leaves 0 rather than a negative balance and does
    // nothing for the USD, while the 3 EUR match no line and do not show.
    struct Cas {
        Lignes paiements;
        const char* statut;
        const char* soldes;
    } cas[] = {
        {{}, "emise", "105 FC, 20 USD"},
        {{{{"montant", 105.0}, {"devise", ""}}}, "partiel", "0 FC, 20 USD"},
        {{{{"montant", 105.0}, {"devise", "FC"}}, {{"montant", 19.99995}, {"devise", "USD"}}}, "payee", "0 FC, 5e-05 USD"},
        {{{{"montant", 105.0}, {"devise", "FC"}}, {{"montant", 19.9998}, {"devise", "USD"}}}, "payee", "0 FC, 0.0002 USD"},
        {{{{"montant", 105.0}, {"devise", "FC"}}, {{"montant", 19.99}, {"devise", "USD"}}}, "partiel", "0 FC, 0.01 USD"},
        {{{{"montant", 500.0}, {"devise", "FC"}}, {{"montant", 3.0}, {"devise", "EUR"}}}, "partiel", "0 FC, 20 USD"},
    };
    for (const auto& c : cas) {
        // The second argument is the currency given to payments that have none, as in the second
        // case.
        const auto payes = hotel::payesFacture(c.paiements, "FC");
        EXPECT_EQ(hotel::statutFacture(totaux, payes), c.statut);
        EXPECT_EQ(enTexte(hotel::soldesFacture(totaux, payes)), c.soldes);
    }
    // 0.10 and 0.20 paid on a line of 0.30 settle it, though their real sum is 0.30000000000000004.
    const MontantsParDevise petit = hotel::totauxFacture(factureDe({l(0.30, "USD")}, "USD"));
    EXPECT_EQ(hotel::statutFacture(petit, hotel::payesFacture({{{"montant", 0.10}, {"devise", "USD"}}, {{"montant", 0.20}, {"devise", "USD"}}}, "USD")), "payee");
    // 0.29 paid on 0.30 leaves a whole cent, too much for the tolerance that absorbs rounding.
    EXPECT_EQ(hotel::statutFacture(petit, hotel::payesFacture({{{"montant", 0.10}, {"devise", "USD"}}, {{"montant", 0.19}, {"devise", "USD"}}}, "USD")), "partiel");
    // Nothing due at all reads paid; lines that do not read give the stored total.
    EXPECT_EQ(hotel::statutFacture(hotel::totauxFacture(factureDe({l(0, "FC")}, "FC")), {}), "payee");
    EXPECT_EQ(enTexte(hotel::totauxFacture({{"lignes_json", "pas du json"}, {"devise", "USD"}, {"montant_total", 42.0}})), "42 USD");
}

namespace {
// Starts each test with a fixed clock and two free rooms, so that two stays can run at once.
class FacturesHotel : public HotelDeuxModes {
protected:
    HotelService h;
    void SetUp() override
    {
        HotelDeuxModes::SetUp();
        Horloge::fixer(t("2025-03-10T09:30:00"));
        attendre(h.saveChambre({{"numero", "12"}}));
        attendre(h.saveChambre({{"numero", "14"}}));
    }
    // Returns the iu of the new stay. The room must already be stored, as its iu is looked up from
    // the number; the price is always 100 a night.
    QString entrer(const char* numero, const char* client, const char* societe, const char* entree, const char* devise = "FC", double acompte = 0)
    {
        return attendre(h.checkinSejour({{"chambre_numero", numero}, {"client_nom", client}, {"societe", societe}, {"date_entree", entree},
                                         {"date_sortie_prevue", "2025-03-13T09:00:00.000"}, {"mode_tarif", "nuitee"}, {"prix_unitaire", 100.0},
                                         {"devise", devise}, {"acompte", acompte}},
                                        chambre(h, numero).value("iu").toString(), {}));
    }
    // Reads the invoice afresh from the service. An unknown iu gives an empty map, whose fields
    // then read as empty text or 0.
    QVariantMap facture(const QString& iu)
    {
        for (const auto& f : attendre(h.getFactures()))
            if (f.value("iu").toString() == iu) return f;
        return {};
    }
};
}

TEST_P(FacturesHotel, FactureDUnSejourEncaisseeEnDeuxDevises)
{
    const QString s = entrer("12", "Amani", "", "2025-03-10T09:00:00.000", "FC", 50);
    attendre(h.ajouterConsommation("FC", 0, s, "Fanta", "service", 10, 2));
    attendre(h.ajouterConsommation("USD", 0, s, "Taxi", "service", 5, 1));
    // The checkout takes the stored row of the running stay, so it is fetched after the
    // consumptions are in.
    const QVariantMap sejour = sejourEnCours(h, s);
    attendre(h.checkoutSejour(sejour, chambre(h, "12").value("iu").toString(), 0, 3));
    // Once checked out, the stay is found among the closed ones, and the invoice is made from that
    // row rather than the earlier one.
    QVariantMap clos;
    for (const auto& x : attendre(h.getSejours("cloture")))
        if (x.value("iu") == s) clos = x;
    const QString iu = attendre(h.genererFactureSejour(clos, 30));
    QVariantMap f = facture(iu);
    ASSERT_FALSE(f.isEmpty());
    EXPECT_TRUE(QRegularExpression("^FH\\d{8}[A-Z0-9]{4}$").match(f.value("numero").toString()).hasMatch()) << f.value("numero").toString().toStdString();
    EXPECT_EQ(f.value("type").toString(), "chambre");
    EXPECT_EQ(f.value("sejour_iu").toString(), s);
    EXPECT_EQ(f.value("statut").toString(), "emise");
    // 300 for the room + 20 of Fanta − 50 of deposit − 30 of discount = 240 FC, the taxi's 5 USD
    // being kept apart.
    EXPECT_DOUBLE_EQ(f.value("montant_total").toDouble(), 240.0);
    EXPECT_DOUBLE_EQ(f.value("solde").toDouble(), 240.0);
    EXPECT_EQ(lignesTexte(f).size(), 5);
    EXPECT_EQ(lignesTexte(f).at(0), "Chambre 12 · 3 nuitee | 300 FC");

    // A collection without a currency counts in the invoice's: 100 FC paid, 140 left.
    attendre(h.encaisser("", f, "Cash", "1re tranche", 100));
    f = facture(iu);
    EXPECT_EQ(f.value("statut").toString(), "partiel");
    EXPECT_DOUBLE_EQ(f.value("montant_paye").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(f.value("solde").toDouble(), 140.0);
    attendre(h.encaisser("FC", f, "MPESA", "", 140));
    f = facture(iu);
    // The FC balance is down to 0 but 5 USD are still due. The balance field follows the invoice's
    // currency alone, while the status looks at all of them, so a zero balance does not mean paid.
    EXPECT_EQ(f.value("statut").toString(), "partiel");
    EXPECT_DOUBLE_EQ(f.value("solde").toDouble(), 0.0);
    attendre(h.encaisser("USD", f, "Cash", "", 5));
    f = facture(iu);
    EXPECT_EQ(f.value("statut").toString(), "payee");
    // Still 240 after the 5 USD: the amount paid, too, counts the invoice's currency only.
    EXPECT_DOUBLE_EQ(f.value("montant_paye").toDouble(), 240.0);
    const auto soldes = attendre(h.soldesFacture(f));
    EXPECT_EQ(soldes.statut, "payee");
    // Paid per currency in the order of the payments, newest first.
    EXPECT_EQ(enTexte(soldes.payes), "5 USD, 240 FC");
    const Lignes p = attendre(h.getPaiements(iu));
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].value("devise").toString(), "USD");
    // The oldest payment comes last. It was given no currency and is stored with the invoice's.
    EXPECT_EQ(p[2].value("devise").toString(), "FC");
    EXPECT_EQ(p[2].value("note").toString(), "1re tranche");
}

TEST_P(FacturesHotel, UneFactureAnnuleeRefuseTouteCollecte)
{
    const QString s = entrer("12", "Amani", "", "2025-03-10T09:00:00.000");
    // An invoice can also be made while the stay is still running.
    const QString iu = attendre(h.genererFactureSejour(sejourEnCours(h, s), 0));
    // Read before the cancellation and kept, to play the part of a screen that has not refreshed.
    QVariantMap f = facture(iu);
    attendre(h.annulerFacture(iu));
    // The row the screen held still reads "emise": the stored status decides.
    EXPECT_EQ(erreurDe(h.encaisser("FC", f, "Cash", "", 10)), "Facture annulée : encaissement impossible.");
    f = facture(iu);
    EXPECT_EQ(f.value("statut").toString(), "annulee");
    EXPECT_EQ(erreurDe(h.encaisser("FC", f, "Cash", "", 10)), "Facture annulée : encaissement impossible.");
    // Neither refused collection, from the stale row or the fresh one, left a payment behind.
    EXPECT_TRUE(attendre(h.getPaiements(iu)).isEmpty());
    // A key that names no invoice changes nothing.
    EXPECT_EQ(erreurDe(h.annulerFacture("HFA_inconnue")), "");
}

TEST_P(FacturesHotel, FactureDeSocieteSurUnePeriode)
{
    entrer("12", "Amani", "Sodeico", "2025-03-09T09:00:00.000");
    // The spaces and capitals check that the company is matched loosely in both modes.
    entrer("14", "Bola", " SODEICO ", "2025-03-10T09:00:00.000", "USD", 20);
    // Both ends are the same midnight: a period of one day, since the end day counts whole.
    const QDateTime debut = t("2025-03-09T00:00:00"), fin = t("2025-03-09T00:00:00");
    // Nothing before the period: nothing stored.
    EXPECT_EQ(attendre(h.genererFactureSociete(t("2025-03-11T00:00:00"), t("2025-03-12T00:00:00"), "Sodeico", 0)), "");
    EXPECT_TRUE(attendre(h.getFactures()).isEmpty());
    // The second stay entered on the day after the end date: outside; one day later it is in.
    QString iu = attendre(h.genererFactureSociete(debut, fin, "sodeico", 0));
    QVariantMap f = facture(iu);
    // One room line only: a deposit and a discount of 0 add none.
    EXPECT_EQ(lignesTexte(f).size(), 1);
    iu = attendre(h.genererFactureSociete(debut, t("2025-03-10T00:00:00"), "sodeico", 0));
    f = facture(iu);
    EXPECT_EQ(f.value("type").toString(), "consolidee");
    // The client is the company as typed in the request, not as spelled on either stay.
    EXPECT_EQ(f.value("client_nom").toString(), "sodeico");
    // Cut at the seconds, so a fraction after them does not matter.
    EXPECT_EQ(f.value("periode_debut").toString().left(19), "2025-03-09T00:00:00");
    EXPECT_EQ(lignesTexte(f).last(), "Acomptes déjà versés (réservations) | -20 USD");
    // Two calls stored an invoice; the one that returned an empty iu stored none.
    EXPECT_EQ(attendre(h.getFactures()).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, FacturesHotel, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });
