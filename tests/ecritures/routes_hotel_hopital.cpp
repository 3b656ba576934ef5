/*
 * Builds the list of hotel and hospital write routes, each pairing a name with a function that
 * seeds other people's rows, a preparation for run k and the run itself. The preparation creates
 * what the action needs and leaves its keys or rows in a map under k; the run reads them back,
 * calls the service as the screen would, then checks the stored rows with SQL. The maps are shared
 * pointers captured by the callbacks, so they outlive the functions that build the lists. For a
 * given k the preparation must therefore come before the run.
 */
#include "route_ecriture.h"
#include "hopital/admission_hopital.h"
#include "hopital/consultation_dialog.h"
#include "hopital/litiges_hopital.h"
#include "hopital/paiement_consultation.h"
#include "hopital/sejour_hopital.h"
#include "hotel/hotel_service.h"
#include <memory>

namespace zolt::test::ecritures {

namespace {

// Gives the first row of the query, or an empty map when there is none. A missing row then reads
// as 0 or an empty string, so a check expecting 60 or "cloture" fails as an ordinary expectation.
QVariantMap ligne(Banc& b, const QString& sql, const QVariantList& args = {}) { return b.db.query(sql, args).value(0); }

// ---- Hotel

// The service as a screen holds it: its merchant and branch read by the screen's first load.
HotelService service()
{
    HotelService s;
    // The preparations and runs that call service() rely on this load having been done before
    // their first write. A new service is built for each callback, so what passes from preparation
    // to run is the stored rows and the maps, not the service's state.
    s._ensure();
    return s;
}

// Columns with the same value in every seeded hotel row. They are kept apart from the per-row
// columns, which are given to semer as SQL expressions on the row number i.
QVariantMap communsHotel(const Banc& b) { return {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}}; }

// Other guests' rooms, reservations (a quarter still pending), stays (a quarter running),
// consumptions, invoices with their payments, tenants with their rents and deposits, and the
// shared ledgers' rows of other stays, with products in stock.
void semerHotel(Banc& b, int debut, int n)
{
    // Seeded rooms, reservations and invoices carry an A in their key and the runs' own carry a K,
    // as in HCH_A7 and HCH_K7. Keep the two ranges apart: the checks look rows up by key and
    // expect to find the run's row.
    const QVariantMap c = communsHotel(b);
    b.semer("hotel_chambres", debut, n, c, {{"iu", "'HCH_A' || i"}, {"numero", "'A' || i"}, {"statut", "'libre'"}});
    // Row numbers divisible by 4 stay pending: 8 gives 'reservee', while 9, 10 and 11 give
    // 'honoree'.
    b.semer("hotel_reservations", debut, n, c,
            {{"iu", "'HRE_A' || i"}, {"chambre_numero", "'A' || i"}, {"client_nom", "'Client ' || i"}, {"date_debut", "'2026-12-20T12:00:00'"},
             {"date_fin", "'2026-12-22T12:00:00'"}, {"statut", "CASE i % 4 WHEN 0 THEN 'reservee' ELSE 'honoree' END"}, {"acompte", "10"}});
    b.semer("hotel_sejours", debut, n, c,
            {{"iu", "'HSE_A' || i"}, {"chambre_numero", "'A' || i"}, {"client_nom", "'Client ' || i"}, {"date_entree", "'2026-12-10T12:00:00'"},
             {"date_sortie_prevue", "'2026-12-25T12:00:00'"}, {"prix_unitaire", "30"}, {"statut", "CASE i % 4 WHEN 0 THEN 'en_cours' ELSE 'cloture' END"}});
    // The stay is referred to by a computed number, 1000000 + i, not by an id read back from the
    // insert above: row 7 points to 1000007. Payments, rents and deposits below build their links
    // the same way.
    b.semer("hotel_consommations", debut, n, c, {{"iu", "'HCO_A' || i"}, {"id_sejour", "1000000 + i"}, {"libelle", "'Eau'"}, {"montant", "2"}});
    // The amounts agree with each other and with the payment seeded next: 100 billed, 20 paid, 80
    // left, hence 'partiel'. Change one and the others must follow.
    b.semer("hotel_factures", debut, n, c,
            {{"iu", "'HFA_A' || i"}, {"numero", "'FHA' || i"}, {"client_nom", "'Client ' || i"}, {"montant_total", "100"}, {"montant_paye", "20"},
             {"solde", "80"}, {"statut", "'partiel'"}, {"devise", "'FC'"}});
    b.semer("hotel_paiements", debut, n, c, {{"iu", "'HPA_A' || i"}, {"id_facture", "1000000 + i"}, {"montant", "20"}, {"devise", "'FC'"}});
    b.semer("hotel_locataires", debut, n, c, {{"iu", "'HLC_A' || i"}, {"nom", "'Locataire ' || i"}, {"loyer_mensuel", "100"}, {"date_debut_bail", "'2026-01-01'"}});
    // These rents are for the month the instalment route pays, 2026-12, and are already settled.
    // The month alone therefore does not single out the run's rent; the tenant has to be part of
    // the search.
    b.semer("hotel_loyers", debut, n, c,
            {{"iu", "'HLY_A' || i"}, {"id_locataire", "1000000 + i"}, {"periode", "'2026-12'"}, {"montant_du", "100"}, {"montant_paye", "100"}, {"statut", "'paye'"}});
    b.semer("hotel_garanties", debut, n, c, {{"iu", "'HGA_A' || i"}, {"id_locataire", "1000000 + i"}, {"type", "'depot'"}, {"montant", "50"}});
    // A receipt is tied to its stay through facture, which holds the stay's key. The routes find
    // their own receipts by the same link.
    b.semer("ventes", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"qte", 1.0}, {"pv", 10.0}, {"tot_pv", 10.0}, {"devise", "FC"}},
            {{"iu", "'HAC_A' || i"}, {"facture", "'HSE_A' || i"}, {"produit", "'Séjour - Client ' || i"}, {"nature", "'PAIEMENT SEJOUR HOTEL'"},
             {"date_operation", "'2026-12-10'"}});
    b.semer("depenses", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"montant", 5.0}, {"devise", "FC"}},
            {{"iu", "'HRB_A' || i"}, {"motif", "'Remboursement ' || i"}, {"date_operation", "'2026-12-10'"}});
    // The stock of 10 set here is matched by an opening movement of 10 on the same barcode below,
    // so product and stock ledger tell the same story.
    b.semer("produits", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"nature", "Produit"}, {"pa", 1.0}, {"pv", 2.0}, {"qte", 10.0},
                                   {"devise", "FC"}, {"etat", "ok"}},
            {{"produit", "'Autre boisson ' || i"}, {"barcode", "'HBOI' || i"}});
    const QVariantMap mouvement{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"qte", 10.0}, {"pa", 1.0}, {"etat", "ok"},
                                {"date_operation", "2026-12-01"}};
    b.semer("entre_sorties", debut, n, mouvement,
            {{"barcode", "'HBOI' || i"}, {"operation", "'Report initial'"}, {"num", "'HRI' || i"}, {"iu", "'HRI' || i"}, {"produit", "'Autre boisson ' || i"}});
}

// Room k of the runs, free, with its key.
QString chambreDuTour(Banc& b, int k)
{
    // The number k makes the key and the room number, so room 3 is HCH_K3, numbered K3. Call this
    // once per k on a given base: a second call would insert another room under the same key.
    const QString iu = QStringLiteral("HCH_K%1").arg(k);
    b.db.execute("INSERT INTO hotel_chambres (idm, id_suc, iu, numero, statut, status, etat) VALUES (?, ?, ?, ?, 'libre', '0', 'no')",
                 {b.idm, b.idsuc, iu, QStringLiteral("K%1").arg(k)});
    return iu;
}

// The stay record the check-in dialog hands to the service.
QVariantMap sejourSaisi(int k, const QString& paiement)
{
    // The numeric room id stays 0; the room is known by its number here and by its key, passed to
    // checkinSejour as a separate argument. Two nights, 18 to 20 December, at 30 make the 60
    // written as paid when the timing is "checkin"; with another timing the paid amount is 0. The
    // 60 is not computed, so a new price or date means changing it here and in the receipts of the
    // arrival and departure routes.
    return {{"id_chambre", 0},
            {"chambre_numero", QStringLiteral("K%1").arg(k)},
            {"client_type", "particulier"},
            {"client_nom", QStringLiteral("Hôte %1").arg(k)},
            {"client_tel", "0990000001"},
            {"societe", ""},
            {"date_entree", "2026-12-18T10:00:00"},
            {"date_sortie_prevue", "2026-12-20T10:00:00"},
            {"mode_tarif", "nuitee"},
            {"prix_unitaire", 30.0},
            {"devise", "FC"},
            {"infos_json", ""},
            {"acompte", 0.0},
            {"montant_paye", paiement == "checkin" ? 60.0 : 0.0},
            {"paiement_timing", paiement}};
}

// A running stay of room k, written as the check-in dialog writes it; the stay row.
QVariantMap sejourDuTour(Banc& b, int k)
{
    // Creates the room itself, so a caller must not also call chambreDuTour for the same k.
    const QString chambre = chambreDuTour(b, k);
    HotelService s = service();
    // With "checkout" as timing nothing is paid on arrival, which leaves the 60 to be received by
    // the departure route.
    const QString iu = Attente::attendre(s.checkinSejour(sejourSaisi(k, "checkout"), chambre, QString()));
    // The whole row is read back, not just the key, because checkoutSejour is given the stay as a
    // map, as loaded from the table.
    return ligne(b, "SELECT * FROM hotel_sejours WHERE idm = ? AND iu = ?", {b.idm, iu});
}

// A tenant of run k with a deposit of 50 FC; its key.
QString locataireDuTour(int k)
{
    HotelService s = service();
    const QVariantMap l{{"nom", QStringLiteral("Locataire du tour %1").arg(k)}, {"tel", "0990000002"}, {"loyer_mensuel", 100.0}, {"devise", "FC"},
                        {"date_debut_bail", "2026-12-01"}, {"jour_echeance", 5}, {"statut", "actif"}};
    // The 50 passed beside the record is the opening deposit. The balances expected later start
    // from it: 50 - 10 = 40 after the instalment, 50 - 20 = 30 after the refund.
    return Attente::attendre(s.saveLocataire(l, 50));
}

// In each entry the third member seeds, the fourth prepares run k and the fifth performs and
// checks it. Anything done in the fourth is set-up, so the action the route is named after belongs
// in the fifth.
std::vector<Route> routesHotel()
{
    std::vector<Route> r;
    // Several routes share this map, and inserting under an existing k replaces the old key. A
    // route must finish run k before another route prepares the same k, or the run would pick up a
    // key of the wrong kind, such as a tenant's in place of a room's.
    auto cles = std::make_shared<QMap<int, QString>>();
    auto sejours = std::make_shared<QMap<int, QVariantMap>>();

    // The invoice detail's "Encaisser": one collection on the invoice as the screen loaded it.
    r.push_back({"hotel_encaissement_facture", {}, semerHotel,
                 [cles](Banc&, int k) {
                     // The invoice is created for 100 with no paid amount given, so the collection
                     // in the run is its first.
                     HotelService s = service();
                     const QString iu = QStringLiteral("HFA_K%1").arg(k);
                     Attente::attendre(s._insererFacture({{"iu", iu}, {"type", "chambre"}, {"client_nom", "Hôte"}, {"montant_total", 100.0}, {"devise", "FC"},
                                                          {"lignes_json", "[]"}}));
                     cles->insert(k, iu);
                 },
                 [cles](Banc& b, int k) {
                     // encaisser takes the invoice as a full map, so the row is loaded first, as
                     // the screen does. A map with just the key would not carry the amounts the
                     // screen has at hand.
                     const QVariantMap f = ligne(b, "SELECT * FROM hotel_factures WHERE idm = ? AND iu = ?", {b.idm, cles->value(k)});
                     HotelService s = service();
                     Attente::attendre(s.encaisser(QString(), f, "Cash", QString(), 40));
                     const QVariantMap apres = ligne(b, "SELECT montant_paye, statut FROM hotel_factures WHERE idm = ? AND iu = ?", {b.idm, cles->value(k)});
                     // A first collection of 40 on 100 leaves 40 paid and 60 due, hence "partiel"
                     // rather than a settled invoice.
                     EXPECT_DOUBLE_EQ(apres.value("montant_paye").toDouble(), 40);
                     EXPECT_EQ(apres.value("statut").toString(), "partiel");
                 }});

    // The reservation form's "Enregistrer" with a deposit: the reservation, then its receipt.
    r.push_back({"hotel_acompte_reservation", {}, semerHotel, [cles](Banc& b, int k) { cles->insert(k, chambreDuTour(b, k)); },
                 [cles](Banc& b, int k) {
                     HotelService s = service();
                     const QString iu = QStringLiteral("HRE_K%1").arg(k);
                     // The reservation is saved under a key chosen here, which the receipt then
                     // takes as its last argument. The deposit of 25 appears in both calls because
                     // they are separate writes; keep the two figures equal.
                     Attente::attendre(s.saveReservation({{"iu", iu}, {"id_chambre", 0}, {"chambre_numero", QStringLiteral("K%1").arg(k)},
                                                          {"chambre_iu", cles->value(k)}, {"client_nom", "Hôte"}, {"client_tel", "0990000001"},
                                                          {"date_debut", "2026-12-28T12:00:00"}, {"date_fin", "2026-12-30T12:00:00"}, {"acompte", 25.0},
                                                          {"devise", "FC"}, {"statut", "reservee"}, {"note", ""}, {"mode_tarif", "nuitee"},
                                                          {"prix_unitaire", 30.0}, {"tarif_iu", ""}}));
                     const QString recu = Attente::attendre(s.enregistrerAcompteVente(QStringLiteral("K%1").arg(k), "Hôte", "0990000001", "FC", "Cash", 25, iu));
                     EXPECT_FALSE(recu.isEmpty());
                     EXPECT_DOUBLE_EQ(ligne(b, "SELECT pv FROM ventes WHERE facture = ? AND id_suc = ?", {iu, b.idsuc}).value("pv").toDouble(), 25);
                     // The room was inserted as 'libre' and the route never updates it directly,
                     // so "reservee" can come only from the service calls above.
                     EXPECT_EQ(ligne(b, "SELECT statut FROM hotel_chambres WHERE idm = ? AND iu = ?", {b.idm, cles->value(k)}).value("statut").toString(), "reservee");
                 }});

    // The check-in dialog paid on arrival: the stay, the room taken, then the receipt.
    r.push_back({"hotel_arrivee_payee", {}, semerHotel, [cles](Banc& b, int k) { cles->insert(k, chambreDuTour(b, k)); },
                 [cles](Banc& b, int k) {
                     HotelService s = service();
                     // The check-in must come first: it returns the stay's key, and the receipt is
                     // attached to the stay by that key.
                     const QString iu = Attente::attendre(s.checkinSejour(sejourSaisi(k, "checkin"), cles->value(k), QString()));
                     // recuPaiementSejour prepares the till line and enregistrerLigne writes it.
                     // The departure route builds the same kind of line but hands it to
                     // checkoutSejour instead.
                     const QString recu = Attente::attendre(
                         s.enregistrerLigne(s.recuPaiementSejour(QStringLiteral("K%1").arg(k), "Hôte", "0990000001", "FC", "Cash", 60, iu)));
                     EXPECT_EQ(ligne(b, "SELECT statut FROM hotel_sejours WHERE idm = ? AND iu = ?", {b.idm, iu}).value("statut").toString(), "en_cours");
                     EXPECT_DOUBLE_EQ(ligne(b, "SELECT pv FROM ventes WHERE facture = ? AND id_suc = ?", {iu, b.idsuc}).value("pv").toDouble(), 60);
                     EXPECT_FALSE(recu.isEmpty());
                 }});

    // The check-out dialog's "Encaisser & libérer": the stay closed, the room freed, the balance
    // received.
    r.push_back({"hotel_depart_encaisse", {}, semerHotel,
                 [cles, sejours](Banc& b, int k) {
                     sejours->insert(k, sejourDuTour(b, k));
                     // The room key is rebuilt from k, since sejourDuTour returns the stay and not
                     // the room. The pattern must stay the same as in chambreDuTour, or the
                     // check-out would be given a room that does not exist.
                     cles->insert(k, QStringLiteral("HCH_K%1").arg(k));
                 },
                 [cles, sejours](Banc& b, int k) {
                     HotelService s = service();
                     const QVariantMap sejour = sejours->value(k);
                     // The line is only built at this point. checkoutSejour receives it in the
                     // list and the receipt check below proves that it was written along with the
                     // departure.
                     const QList<LigneCaisseHotel> lignes{
                         s.recuPaiementSejour(QStringLiteral("K%1").arg(k), "Hôte", "0990000001", "FC", "Cash", 60, sejour.value("iu").toString())};
                     const QVariantMap fait = Attente::attendre(s.checkoutSejour(sejour, cles->value(k), 0, 2, lignes));
                     // The amount returned equals the one till line passed, 60, which is also two
                     // nights at 30.
                     EXPECT_DOUBLE_EQ(fait.value("montant").toDouble(), 60);
                     EXPECT_EQ(ligne(b, "SELECT statut FROM hotel_sejours WHERE idm = ? AND iu = ?", {b.idm, sejour.value("iu")}).value("statut").toString(), "cloture");
                     EXPECT_EQ(ligne(b, "SELECT statut FROM hotel_chambres WHERE idm = ? AND iu = ?", {b.idm, cles->value(k)}).value("statut").toString(), "libre");
                     EXPECT_DOUBLE_EQ(ligne(b, "SELECT pv FROM ventes WHERE facture = ? AND id_suc = ?", {sejour.value("iu"), b.idsuc}).value("pv").toDouble(), 60);
                 }});

    // The consumptions screen's product served to the stay: billed, and out of the stock.
    auto produits = std::make_shared<QMap<int, qint64>>();
    r.push_back({"hotel_consommation_stock", {}, semerHotel,
                 [sejours, produits](Banc& b, int k) {
                     sejours->insert(k, sejourDuTour(b, k));
                     const QString code = QStringLiteral("HCONSO%1").arg(k);
                     // The product is inserted directly with 10 in stock and no opening movement.
                     // The stock exit checked in the run therefore comes from the service call.
                     b.db.execute("INSERT INTO produits (idm, id_suc, status, nature, pa, pv, qte, devise, etat, produit, barcode) "
                                  "VALUES (?, ?, '0', 'Produit', 1, 2, 10, 'FC', 'ok', ?, ?)",
                                  {b.idm, b.idsuc, QStringLiteral("Boisson %1").arg(k), code});
                     // The service takes the product's numeric id, which the database assigns, so
                     // it is read back through the barcode. The barcode contains k and a prefix of
                     // its own, which keeps it from matching a seeded product.
                     produits->insert(k, ligne(b, "SELECT id FROM produits WHERE barcode = ?", {code}).value("id").toLongLong());
                 },
                 [sejours, produits](Banc& b, int k) {
                     HotelService s = service();
                     const QString iu = Attente::attendre(
                         s.ajouterConsommation("FC", produits->value(k), sejours->value(k).value("iu").toString(), "Boisson", "restaurant", 2, 3));
                     // The last two arguments are the unit price and the quantity: 3 drinks at 2
                     // give 6.
                     EXPECT_DOUBLE_EQ(ligne(b, "SELECT montant FROM hotel_consommations WHERE idm = ? AND iu = ?", {b.idm, iu}).value("montant").toDouble(), 6);
                     // The stock movement is found through its number, "HCONS_" followed by the
                     // consumption's key. It holds the quantity, 3, as a positive figure and not
                     // the amount of 6.
                     EXPECT_DOUBLE_EQ(ligne(b, "SELECT qte FROM entre_sorties WHERE idm = ? AND id_suc = ? AND num = ?", {b.idm, b.idsuc, "HCONS_" + iu}).value("qte").toDouble(), 3);
                 }});

    // The consumptions screen's removal of a product served: its stock exit cancelled.
    auto consommations = std::make_shared<QMap<int, QString>>();
    r.push_back({"hotel_consommation_retiree", {}, semerHotel,
                 [sejours, produits, consommations](Banc& b, int k) {
                     sejours->insert(k, sejourDuTour(b, k));
                     // A different prefix from the previous route's products, so that the search
                     // by barcode cannot return one of those.
                     const QString code = QStringLiteral("HRETIRE%1").arg(k);
                     b.db.execute("INSERT INTO produits (idm, id_suc, status, nature, pa, pv, qte, devise, etat, produit, barcode) "
                                  "VALUES (?, ?, '0', 'Produit', 1, 2, 10, 'FC', 'ok', ?, ?)",
                                  {b.idm, b.idsuc, QStringLiteral("Boisson %1").arg(k), code});
                     const qint64 id = ligne(b, "SELECT id FROM produits WHERE barcode = ?", {code}).value("id").toLongLong();
                     HotelService s = service();
                     // Serving the product belongs to the preparation here, because the removal is
                     // what the run exercises. The consumption's key is enough for it: the stock
                     // exit is reached from that key.
                     consommations->insert(
                         k, Attente::attendre(s.ajouterConsommation("FC", id, sejours->value(k).value("iu").toString(), "Boisson", "restaurant", 2, 3)));
                 },
                 [consommations](Banc& b, int k) {
                     HotelService s;
                     const QString iu = consommations->value(k);
                     Attente::attendre(s.supprimerConsommation(iu));
                     // Removal keeps both rows and sets their status to "1". If a row were really
                     // deleted, ligne would return an empty map and the comparison with "1" would
                     // fail.
                     EXPECT_EQ(ligne(b, "SELECT status FROM hotel_consommations WHERE idm = ? AND iu = ?", {b.idm, iu}).value("status").toString(), "1");
                     EXPECT_EQ(ligne(b, "SELECT status FROM entre_sorties WHERE idm = ? AND id_suc = ? AND num = ?", {b.idm, b.idsuc, "HCONS_" + iu})
                                   .value("status")
                                   .toString(),
                               "1");
                 }});

    // The tenant page's instalment of a month, part of it taken from the deposit.
    r.push_back({"hotel_loyer_tranche", {}, semerHotel, [cles](Banc&, int k) { cles->insert(k, locataireDuTour(k)); },
                 [cles](Banc& b, int k) {
                     HotelService s = service();
                     // Of the figures 10, 100 and 60, the 10 is taken from the deposit, the 100 is
                     // the rent due and the 60 is the instalment. Since 60 is below 100 the month
                     // stays "partiel", and the deposit falls from 50 to 40.
                     const QVariantMap fait = Attente::attendre(
                         s.ajouterTrancheLoyer(QStringLiteral("Locataire du tour %1").arg(k), "0990000002", "FC", cles->value(k), "Cash", 10, 100, 60, "2026-12"));
                     EXPECT_EQ(fait.value("statut").toString(), "partiel");
                     EXPECT_DOUBLE_EQ(Attente::attendre(s.soldeGarantie(cles->value(k))), 40);
                     (void)b;
                 }});

    // The deposit ledger's refund through the till.
    r.push_back({"hotel_restitution_garantie", {}, semerHotel, [cles](Banc&, int k) { cles->insert(k, locataireDuTour(k)); },
                 [cles](Banc& b, int k) {
                     HotelService s = service();
                     // The refund has two effects, both checked: the deposit goes from 50 to 30,
                     // and an expense of 20 is written for the tenant.
                     Attente::attendre(s.addGarantie(cles->value(k), "restitution", "FC", "Fin de bail", 20, QStringLiteral("Locataire du tour %1").arg(k),
                                                     "0990000002", true, "Cash"));
                     EXPECT_DOUBLE_EQ(Attente::attendre(s.soldeGarantie(cles->value(k))), 30);
                     // No date is passed to addGarantie, yet the expense is searched on 18
                     // December 2026. The check holds only if the service dates its writes on that
                     // day. The tenant's name contains k, which separates the runs from one
                     // another.
                     EXPECT_DOUBLE_EQ(ligne(b, "SELECT montant FROM depenses WHERE idm = ? AND date_operation = '2026-12-18' AND beneficiaire = ? "
                                            "AND categorie = 'Restitution garantie'",
                                            {b.idm, QStringLiteral("Locataire du tour %1").arg(k)})
                                          .value("montant")
                                          .toDouble(),
                                      20);
                 }});
    return r;
}

// ---- Hospital

// The patient's row, found as the program finds it.
QVariantMap patient(Banc& b, const QString& iu) { return ligne(b, "SELECT * FROM patients WHERE idm = ? AND id_suc = ? AND iu = ?", {b.idm, b.idsuc, iu}); }

// Other patients of the branch, half of them in a bed of a room of their own, each with a
// consultation and its receipt, a stay receipt, billed items, care lines and a discharge record.
void semerHopital(Banc& b, int debut, int n)
{
    // No etat here, unlike the hotel's common columns: billed items and care lines set it row by
    // row, and receipts bring their own map.
    const QVariantMap c{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}};
    b.semer("chambresHopital", debut, n, c, {{"iu", "'CHA' || i"}, {"code", "'CHA' || i"}, {"tarif", "20"}, {"nombre_max", "1"}});
    // Even rows are occupied and odd ones free, "no" being the mark of a free bed: LA4 holds
    // patient PA4 under stay UHA4, while LA5 has "no" in both columns. The patients below use the
    // same parity, so bed and patient always point at each other; change both together.
    b.semer("admissionHopital", debut, n, c,
            {{"iu", "'LA' || i"}, {"code", "'LA' || i"}, {"codechambre", "'CHA' || i"},
             {"codepatient", "CASE i % 2 WHEN 0 THEN 'PA' || i ELSE 'no' END"}, {"iu_hospital", "CASE i % 2 WHEN 0 THEN 'UHA' || i ELSE 'no' END"}});
    b.semer("patients", debut, n, c,
            {{"iu", "'PA' || i"}, {"nom", "'Autre'"}, {"prenom", "'Patient ' || i"}, {"derniere_consultation", "'CA' || i"},
             {"total_facture", "100"}, {"total_paye", "50"}, {"iu_hospital", "CASE i % 2 WHEN 0 THEN 'UHA' || i ELSE 'no' END"},
             {"code_chambre", "CASE i % 2 WHEN 0 THEN 'CHA' || i ELSE 'no' END"}, {"code_lit", "CASE i % 2 WHEN 0 THEN 'LA' || i ELSE 'no' END"},
             {"date_debut", "'2026-12-10'"}});
    // Cost 100, paid 50 and 'Incomplet' agree with the totals of the patient above and with the
    // receipt of 50 below.
    b.semer("consultations", debut, n, c,
            {{"iu", "'CA' || i"}, {"id_patient", "'PA' || i"}, {"nom", "'Autre'"}, {"prenom", "'Patient ' || i"}, {"cout_consultation", "100"},
             {"montant_paye", "50"}, {"statut_paiement", "'Incomplet'"}, {"date_consultation", "'2026-12-10'"}});
    const QVariantMap recu{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"qte", 1.0}, {"date_operation", "2026-12-10"}};
    b.semer("ventes", debut, n, recu,
            {{"iu", "'RCA' || i"}, {"barcode", "'RCA' || i"}, {"facture", "'FSCA' || i"}, {"id_produit", "'CA' || i"}, {"pv", "50"}, {"tot_pv", "50"},
             {"produit", "'Consultation'"}, {"id_categorie", "'CONSULTATION'"}, {"nature", "'CONSULTATION'"}});
    // A stay's receipt refers to the stay key through id_produit, where a consultation's receipt
    // holds the consultation key.
    b.semer("ventes", debut, n, recu,
            {{"iu", "'RUH' || i"}, {"barcode", "'RUH' || i"}, {"facture", "'FSUH' || i"}, {"id_produit", "'UHA' || i"}, {"pv", "30"}, {"tot_pv", "30"},
             {"produit", "'Paiement frais hospitalisation'"}, {"id_categorie", "' HOSPITALISATION'"}, {"nature", "'HOSPITALISATION'"}});
    b.semer("facturepatient", debut, n, c,
            {{"iu", "'FPA' || i"}, {"idpatient", "'PA' || i"}, {"designation", "'Soin'"}, {"prix", "15"}, {"etat", "CASE i % 2 WHEN 0 THEN '0' ELSE 'archive' END"}});
    // Care lines have "no" as status where the other tables have "0", hence a map of their own.
    b.semer("soins", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "no"}},
            {{"iu", "'SA' || i"}, {"idpatient", "'PA' || i"}, {"description", "'Perfusion'"}, {"codechambre", "'CHA' || i"}, {"codelit", "'LA' || i"},
             {"etat", "CASE i % 2 WHEN 0 THEN 'no' ELSE 'archive' END"}});
    // The stay keys start with UHB, not UHA, and the dates are in November: these are past stays
    // with 100 still unpaid, distinct from the ones running in December.
    b.semer("litigeHopital", debut, n, c,
            {{"iu", "'BSA' || i"}, {"iu_hospital", "'UHB' || i"}, {"idpatient", "'PA' || i"}, {"patient", "'Autre Patient ' || i"}, {"montant", "100"},
             {"paye", "0"}, {"date_debut", "'2026-11-01'"}, {"date_sortie", "'2026-11-05'"}});
}

// What a preparation hands to its run. Each route fills the members it needs and leaves the rest
// at their defaults, so a run must not read a member its own preparation did not set.
struct PatientDuTour {
    hopital::LitOccupe lit;
    QString consultation, autreConsultation;
    qint64 soin = 0;
    QVariantMap litige;
};

// Patient k of the runs, a free bed "LK<k>" of room "CK<k>" (20 a day) waiting for him.
PatientDuTour patientEtLit(Banc& b, int k)
{
    PatientDuTour p;
    const QString suffixe = QString::number(k);
    // The stay key starts empty because the patient is not admitted yet; patientAuLit fills it.
    // The rate of 20 is written again in the room's insert below, and the two must stay equal.
    p.lit = {"LK" + suffixe, "CK" + suffixe, "PK" + suffixe, "Kabila Jean" + suffixe, QString(), 20};
    b.db.execute("INSERT INTO chambresHopital (code, description, type, nombre_max, tarif, idm, id_suc, iu, status) VALUES (?, 'Chambre', 'Multiple', 2, 20, ?, ?, ?, '0')",
                 {p.lit.codeChambre, b.idm, b.idsuc, "C" + p.lit.codeChambre});
    // The bed is inserted without a patient or stay key, which leaves it free for the admission.
    b.db.execute("INSERT INTO admissionHopital (code, description, codechambre, idm, id_suc, iu, status) VALUES (?, 'Lit', ?, ?, ?, ?, '0')",
                 {p.lit.codeLit, p.lit.codeChambre, b.idm, b.idsuc, "L" + p.lit.codeLit});
    b.db.execute("INSERT INTO patients (iu, nom, prenom, idm, id_suc, telephone, status) VALUES (?, 'Kabila', ?, ?, ?, '0990000000', '0')",
                 {p.lit.idPatient, "Jean" + suffixe, b.idm, b.idsuc});
    return p;
}

// The admission dialog's write: the patient in his bed since 15 December, for five days.
QString admettre(const hopital::LitOccupe& lit)
{
    return bdd().transaction([&](Transaction& t) {
        QString erreur;
        // An empty key is how ouvrirSejour reports a refusal, with the reason in erreur. Throwing
        // turns it into an exception inside the transaction, so a failed admission cannot pass for
        // a normal return with an empty key.
        const QString cle = hopital::ouvrirSejour(t, {lit.idPatient, lit.nomPatient, lit.codeChambre, lit.codeLit, 5, QDate(2026, 12, 15)}, &erreur);
        if (cle.isEmpty()) throw std::runtime_error(erreur.toStdString());
        return cle;
    });
}

// Patient k in his bed.
PatientDuTour patientAuLit(Banc& b, int k)
{
    PatientDuTour p = patientEtLit(b, k);
    // The key must be kept in lit: payments, care and discharge are given this record and have no
    // other way to receive the stay's key from the test.
    p.lit.iuHospital = admettre(p.lit);
    return p;
}

// The consultation form as filled in by the user. A paid amount below the cost, such as 40 on 100,
// leaves a rest of 60 for a later payment.
hopital::Consultation consultation(const QString& patient, double cout, double paye)
{
    hopital::Consultation c;
    c.iuPatient = patient;
    c.nom = "Kabila";
    c.prenom = "Jean";
    c.champs = {{"motif_consultation", "Toux"}, {"diagnostic", "Grippe"}, {"traitement", "Repos"}};
    c.cout = cout;
    c.paye = paye;
    return c;
}

std::vector<Route> routesHopital()
{
    std::vector<Route> r;
    // Shared by the hospital routes under the same rule as the hotel's maps: a new preparation for
    // k replaces the previous patient k.
    auto tours = std::make_shared<QMap<int, PatientDuTour>>();

    // The patients register's "Paiement" dialog: the rest of the patient's latest consultation.
    r.push_back({"hopital_paiement_consultation", {}, semerHopital,
                 [tours](Banc& b, int k) {
                     PatientDuTour p;
                     const QString iu = QStringLiteral("PC%1").arg(k);
                     b.db.execute("INSERT INTO patients (iu, nom, prenom, idm, id_suc, telephone, status) VALUES (?, 'Kabila', 'Jean', ?, ?, '0990000000', '0')",
                                  {iu, b.idm, b.idsuc});
                     // Only the patient's key is set in lit, as a consultation needs neither room
                     // nor bed.
                     p.lit.idPatient = iu;
                     p.consultation = hopital::enregistrerConsultation(consultation(iu, 100, 40)).cle;
                     EXPECT_FALSE(p.consultation.isEmpty());
                     tours->insert(k, p);
                 },
                 [tours](Banc& b, int k) {
                     const PatientDuTour p = tours->value(k);
                     QString erreur;
                     // The 60 paid is exactly what the preparation left, so 40 + 60 = 100 and the
                     // consultation becomes "Payé". An empty receipt means failure, and erreur
                     // then gives the reason in the test's output.
                     const QString recu = hopital::payerConsultation({p.lit.idPatient, "Kabila Jean", p.consultation, 60, "Cash"}, &erreur);
                     EXPECT_FALSE(recu.isEmpty()) << erreur.toStdString();
                     EXPECT_DOUBLE_EQ(patient(b, p.lit.idPatient).value("total_paye").toDouble(), 100);
                     EXPECT_EQ(ligne(b, "SELECT statut_paiement FROM consultations WHERE idm = ? AND id_suc = ? AND iu = ?", {b.idm, b.idsuc, p.consultation})
                                   .value("statut_paiement")
                                   .toString(),
                               "Payé");
                 }});

    // The admission dialog "Hospitaliser": the patient takes a free bed.
    r.push_back({"hopital_admission", {}, semerHopital, [tours](Banc& b, int k) { tours->insert(k, patientEtLit(b, k)); },
                 [tours](Banc& b, int k) {
                     const PatientDuTour p = tours->value(k);
                     // The preparation stops at the free bed, so the admission itself takes place
                     // in the run.
                     const QString cle = admettre(p.lit);
                     // An admission is recorded on both sides: the patient holds the stay's key
                     // and the bed holds the patient's. Checking one side alone would miss a
                     // half-written admission.
                     EXPECT_EQ(patient(b, p.lit.idPatient).value("iu_hospital").toString(), cle);
                     EXPECT_EQ(ligne(b, "SELECT codepatient FROM admissionHopital WHERE idm = ? AND id_suc = ? AND codechambre = ? AND code = ?",
                                     {b.idm, b.idsuc, p.lit.codeChambre, p.lit.codeLit})
                                   .value("codepatient")
                                   .toString(),
                               p.lit.idPatient);
                 }});

    // The treatment screen's "Payer": a payment towards the running stay.
    r.push_back({"hopital_paiement_sejour", {}, semerHopital, [tours](Banc& b, int k) { tours->insert(k, patientAuLit(b, k)); },
                 [tours](Banc& b, int k) {
                     const PatientDuTour p = tours->value(k);
                     QString erreur;
                     EXPECT_FALSE(hopital::payerSejour(p.lit, 30, &erreur).isEmpty()) << erreur.toStdString();
                     // Payments towards a stay add up in total_paye_hospit, separate from the
                     // total_paye checked for consultations. This is the first one, so the total
                     // is 30.
                     EXPECT_DOUBLE_EQ(patient(b, p.lit.idPatient).value("total_paye_hospit").toDouble(), 30);
                 }});

    // The care line's daily check-off "Ajouter à la facture".
    r.push_back({"hopital_soin_facture", {}, semerHopital,
                 [tours](Banc& b, int k) {
                     PatientDuTour p = patientAuLit(b, k);
                     QString erreur;
                     // The figures are given as text here, as a form supplies them: price 12,
                     // quantity 2, duration 3. The run repeats them as numbers in its Pointage,
                     // and both must match for the expected total to hold.
                     p.soin = hopital::ajouterSoin(p.lit, {"Perfusion", "12", "2", "3", "1 poche", "2 fois par jour", "08:00", "Injection", "2026-12-18",
                                                           "Infirmier Tshala", "INF1"},
                                                   &erreur);
                     EXPECT_GT(p.soin, 0) << erreur.toStdString();
                     tours->insert(k, p);
                 },
                 [tours](Banc& b, int k) {
                     const PatientDuTour p = tours->value(k);
                     QString erreur;
                     hopital::Pointage pointage;
                     pointage.idSoin = p.soin;
                     pointage.description = "Perfusion";
                     pointage.medecin = "Infirmier Tshala";
                     pointage.prixUnitaire = 12;
                     pointage.quantite = 2;
                     pointage.duree = 3;
                     pointage.montantPaye = "0";
                     EXPECT_TRUE(hopital::pointerSoin(p.lit, pointage, &erreur)) << erreur.toStdString();
                     // One check-off bills one day's share of the care: 12 x 2 / 3 = 8, not the
                     // full 24. The room's 20 a day is not part of this figure.
                     EXPECT_DOUBLE_EQ(patient(b, p.lit.idPatient).value("total_hospit").toDouble(), 8);
                 }});

    // The treatment screen's "Marquer la Sortie".
    r.push_back({"hopital_sortie", {}, semerHopital, [tours](Banc& b, int k) { tours->insert(k, patientAuLit(b, k)); },
                 [tours](Banc& b, int k) {
                     const PatientDuTour p = tours->value(k);
                     QString erreur;
                     const hopital::Sortie s = hopital::sortirPatient(p.lit, &erreur);
                     EXPECT_FALSE(s.cle.isEmpty()) << erreur.toStdString();
                     // Discharge puts "no" back on both the patient and the bed, the same mark the
                     // seeded free beds carry. The bed can then be given to someone else.
                     EXPECT_EQ(patient(b, p.lit.idPatient).value("iu_hospital").toString(), "no");
                     EXPECT_EQ(ligne(b, "SELECT codepatient FROM admissionHopital WHERE idm = ? AND id_suc = ? AND codechambre = ? AND code = ?",
                                         {b.idm, b.idsuc, p.lit.codeChambre, p.lit.codeLit})
                                   .value("codepatient")
                                   .toString(),
                               "no");
                 }});

    // The unpaid balances' dialog: a payment on a discharged stay.
    r.push_back({"hopital_paiement_litige", {}, semerHopital,
                 [tours](Banc& b, int k) {
                     PatientDuTour p = patientAuLit(b, k);
                     QString erreur;
                     const hopital::Sortie s = hopital::sortirPatient(p.lit, &erreur);
                     EXPECT_FALSE(s.cle.isEmpty()) << erreur.toStdString();
                     // The key returned by the discharge is that of its litigeHopital row. The
                     // stay key still comes from lit, a copy taken at admission, since the
                     // patient's own row no longer holds it after discharge.
                     p.litige = ligne(b, "SELECT * FROM litigeHopital WHERE iu_hospital = ? AND iu = ?", {p.lit.iuHospital, s.cle});
                     tours->insert(k, p);
                 },
                 [tours](Banc& b, int k) {
                     const PatientDuTour p = tours->value(k);
                     QString erreur;
                     EXPECT_FALSE(hopital::payerLitige(p.litige, 25, &erreur).isEmpty()) << erreur.toStdString();
                     // Nothing was paid during the stay, so the first payment brings paye from 0
                     // to 25. The row is found again by the two keys of the record that was handed
                     // to payerLitige.
                     EXPECT_DOUBLE_EQ(ligne(b, "SELECT paye FROM litigeHopital WHERE iu_hospital = ? AND iu = ?", {p.litige.value("iu_hospital"), p.litige.value("iu")})
                                          .value("paye")
                                          .toDouble(),
                                      25);
                 }});
    return r;
}
}

std::vector<Route> routesHotelHopital()
{
    std::vector<Route> r = routesHotel();
    // The routes are moved, not copied, since the temporary list is dropped after the loop. Hotel
    // routes come first and hospital routes follow, each group in the order it was declared.
    for (Route& x : routesHopital()) r.push_back(std::move(x));
    return r;
}
}
