// The hotel data service: keys, settings, rooms, tariffs, reservations and stays, locally and
// against the demo server's hotel script.
#include "outils_hotel.h"
#include "hotel/hotel_cles.h"
#include "hotel/hotel_local_store.h"
#include "serveur_demo.h"
#include <QRegularExpression>
#include <QSet>

using namespace zolt;
using namespace zolt::test;
using zolt::hotel::ErreurHotel;

namespace {
// The map holds neither "iu" nor "chambre_iu". A test that has to know the reservation's key in
// advance, or wants the save to change the room's status, inserts them itself. Each reservation
// carries a deposit of 50 FC and a price of 100 a night.
QVariantMap reservation(const QString& numero, const char* debut, const char* fin, const QString& client = "Mbuyi")
{
    return {{"chambre_numero", numero}, {"client_nom", client}, {"client_tel", "0990000001"}, {"date_debut", debut},
            {"date_fin", fin}, {"acompte", 50.0}, {"devise", "FC"}, {"mode_tarif", "nuitee"}, {"prix_unitaire", 100.0}};
}

// Unlike a reservation, the stay carries no deposit or paid amount by default. The room's key is
// not in the map either, since checkinSejour takes it as a separate argument. The price of 100 a
// night is what the check-out sums below are built on.
QVariantMap sejour(const QString& numero, const char* entree, const char* sortie, const QString& client = "Ilunga")
{
    return {{"chambre_numero", numero}, {"client_nom", client}, {"date_entree", entree}, {"date_sortie_prevue", sortie},
            {"mode_tarif", "nuitee"}, {"prix_unitaire", 100.0}, {"devise", "FC"}};
}
}

// With the clock stopped, the twelve digits are the same in each key, so only the four closing
// characters can keep sixty keys apart.
TEST(HotelCles, UneMemeMicrosecondeDonneDesClesDistinctesDuBonFormat)
{
    // Without a stopped clock, the comparison with douzeChiffresMicro() below could read a later
    // microsecond than the key did.
    Horloge::fixer(QDateTime::fromString("2024-03-15T14:00:00.123", Qt::ISODateWithMs));
    const QRegularExpression forme("^HSE\\d{12}[A-Z0-9]{4}$");
    QSet<QString> cles;
    for (int i = 0; i < 60; ++i) {
        const QString c = HotelService::_iu("HSE");
        EXPECT_TRUE(forme.match(c).hasMatch()) << c.toStdString();
        // Skips the three letters of the prefix and takes the twelve digits that follow.
        EXPECT_EQ(c.mid(3, 12), hotel::douzeChiffresMicro());
        cles.insert(c);
    }
    // The set drops duplicates, so a size of 60 means that no key came up twice.
    EXPECT_EQ(cles.size(), 60);
    // The invoice number is drawn again while the branch holds it.
    int tirages = 0;
    QSet<QString> vus;
    // The callback answers whether a number is taken: true for draws 1 and 2, false for draw 3.
    // The function must therefore ask three times and return the third number.
    const QString n = hotel::numeroFactureHotel([&](const QString& x) {
        vus.insert(x);
        return ++tirages < 3;
    });
    EXPECT_TRUE(QRegularExpression("^FH\\d{8}[A-Z0-9]{4}$").match(n).hasMatch()) << n.toStdString();
    EXPECT_EQ(tirages, 3);
    // An invoice number keeps only the last eight of the twelve clock digits, after its two-letter
    // prefix.
    EXPECT_EQ(n.mid(2, 8), hotel::douzeChiffresMicro().right(8));
    // Gives the real clock back to the tests that follow. The checks above are EXPECT and not
    // ASSERT, so a failed one does not return before this line.
    Horloge::liberer();
}

// Adds nothing to HotelTest; it gives the tests of the local mode a suite name of their own.
class HotelLocal : public HotelTest {};

TEST_F(HotelLocal, NumeroDeFactureLibreDansLaSuccursale)
{
    HotelService h;
    const QString n = attendre(h._numeroFacture());
    // Another branch holding a number does not stop this one; the branch itself does.
    bdd().insert("hotel_factures", {{"numero", n}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "HFA1"}});
    // HotelLocalStore works on an open transaction, so both lookups run inside one. The same
    // number is taken for S1, which holds the row, and free for S2: the lookup is scoped by branch
    // as well as by merchant.
    bdd().transaction([&](Transaction& t) {
        hotel::HotelLocalStore s(t, "M1", "S1");
        EXPECT_TRUE(s.numeroFacturePris(n));
        EXPECT_FALSE(hotel::HotelLocalStore(t, "M1", "S2").numeroFacturePris(n));
    });
}

// With neither merchant nor branch in the preferences, the write still succeeds and files the room
// under "0" for both, in local mode.
TEST_F(HotelLocal, SansPreferencesToutVaAuMarchandZero)
{
    prefs().remove("idm");
    prefs().remove("idsuc");
    HotelService h;
    attendre(h.saveChambre({{"numero", "1"}}));
    EXPECT_FALSE(h.online());
    const auto l = bdd().rawQuery("SELECT idm, id_suc, etat, status FROM hotel_chambres");
    // Fatal on purpose: the lines below index row 0, which must exist.
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("idm").toString(), "0");
    EXPECT_EQ(l[0].value("id_suc").toString(), "0");
    EXPECT_EQ(l[0].value("etat").toString(), "no");
}

// The same service object first writes locally, then reads from the server, with no rebuild in
// between. A mode remembered at construction would fail here.
TEST_F(HotelLocal, LeModeSeLitAChaqueAppel)
{
    HotelService h;
    attendre(h.saveChambre({{"numero", "L1"}}));
    // Recording starts after the local save and before the switch, so the single request counted
    // below is the one made by getChambres.
    serveur().garderRequetes(10);
    enLigne(true);
    // Room L1 sits in the local table, so an empty list shows that the answer came from the
    // server.
    EXPECT_TRUE(attendre(h.getChambres()).isEmpty());
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/api_hotel_mobile.php").size(), 1);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_hotel_mobile.php")[0].champ("action"), "get_chambres");
}

TEST_F(HotelLocal, RetirerUnAcompteAnnuleSesRecusEtRemetLAcompteAZero)
{
    HotelService h;
    QVariantMap r = reservation("12", "2024-03-10T14:00:00", "2024-03-12T14:00:00");
    // The key is fixed in advance because the receipts below must cite the reservation they belong
    // to.
    r.insert("iu", "HRE000000000001ABCD");
    attendre(h.saveReservation(r));
    const QString k1 = attendre(h.enregistrerAcompteVente("12", "Mbuyi", "099", "FC", "Cash", 50, "HRE000000000001ABCD"));
    const QString k2 = attendre(h.enregistrerAcompteVente("12", "Mbuyi", "099", "USD", "Cash", 10, "HRE000000000001ABCD"));
    // A zero amount gives back an empty key and leaves no receipt; the count of two cancelled rows
    // further down relies on that.
    EXPECT_TRUE(attendre(h.enregistrerAcompteVente("12", "Mbuyi", "099", "USD", "Cash", 0, "HRE000000000001ABCD")).isEmpty());
    // This row shares the reservation's key but has another nature. It must survive the
    // cancellation, which shows that the key alone does not select what is cancelled.
    bdd().insert("ventes", {{"facture", "HRE000000000001ABCD"}, {"idm", "M1"}, {"nature", "PAIEMENT SEJOUR HOTEL"}, {"status", "0"}, {"iu", "X"}});
    ASSERT_FALSE(k1.isEmpty());
    ASSERT_NE(k1, k2);
    const auto v = bdd().rawQuery("SELECT produit, pv, nature FROM ventes WHERE iu=?", {k1});
    EXPECT_EQ(v[0].value("produit").toString(), "Acompte réservation Ch. 12 - Mbuyi");
    attendre(h.annulerAcompteVente("HRE000000000001ABCD"));
    // Cancelled receipts stay in the table with status '1' instead of being deleted. Both are
    // found, whatever their currency.
    EXPECT_EQ(bdd().rawQuery("SELECT 1 FROM ventes WHERE facture='HRE000000000001ABCD' AND status='1'").size(), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT 1 FROM ventes WHERE iu='X' AND status='0'").size(), 1);
    // The reservation was saved with a deposit of 50; the same call that cancels the receipts
    // brings it back to 0.
    EXPECT_EQ(attendre(h.getReservations())[0].value("acompte").toDouble(), 0);
}

// Check-out closes the stay, frees the room and writes the money rows as one unit. If a money row
// fails, the stay must still be running and the room still occupied, or the desk would lose a
// refund without noticing.
TEST_F(HotelLocal, UnRemboursementQuiEchoueLaisseLeSejourEnCours)
{
    HotelService h;
    attendre(h.saveChambre({{"numero", "5"}, {"iu", "HCH5"}}));
    // The empty last argument means that the stay honours no reservation.
    const QString iu = attendre(h.checkinSejour(sejour("5", "2024-03-10T14:00:00", "2024-03-12T14:00:00"), "HCH5", {}));
    const QVariantMap s = sejourEnCours(h, iu);
    LigneCaisseHotel l = h.remboursement("Ilunga", "FC", 30, "5");
    l.table = "table_absente";   // the write of the money row fails
    EXPECT_FALSE(erreurDe(h.checkoutSejour(s, "HCH5", 0, 2, {l})).isEmpty());
    EXPECT_FALSE(sejourEnCours(h, iu).isEmpty());
    EXPECT_EQ(chambre(h, "5").value("statut").toString(), "occupee");
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM depenses").isEmpty());
}

// Runs each test twice, with GetParam() false for local and true for online. Checks that read the
// local tables through bdd() are kept behind !GetParam().
class HotelModes : public HotelDeuxModes {};

// Before anything is stored, the defaults come back with an empty "iu". The first save gives the
// settings a key, and a save that carries this key updates them in place.
TEST_P(HotelModes, ReglagesParDefautPuisMisAJourSurPlace)
{
    HotelService h;
    QVariantMap c = attendre(h.getConfig());
    // Compares the whole map, so an extra or missing setting fails the test too.
    EXPECT_EQ(c, (QVariantMap{{"nuitee_type", "24h"}, {"heure_cutoff", "10:00"}, {"devise_defaut", "FC"},
                              {"entete_facture", ""}, {"pied_facture", ""}, {"iu", ""}}));
    // Replaces two values and leaves the empty "iu" in place, so this save is treated as a first
    // one.
    c.insert({{"nuitee_type", "cutoff"}, {"heure_cutoff", "12:00"}});
    attendre(h.saveConfig(c));
    c = attendre(h.getConfig());
    EXPECT_EQ(c.value("nuitee_type"), "cutoff");
    const QString iu = c.value("iu").toString();
    EXPECT_TRUE(iu.startsWith("HCFG"));
    c.insert("devise_defaut", "USD");
    attendre(h.saveConfig(c));
    c = attendre(h.getConfig());
    EXPECT_EQ(c.value("devise_defaut"), "USD");
    EXPECT_EQ(c.value("iu"), iu);
    // An insert in place of an update would leave two rows here.
    if (!GetParam()) EXPECT_EQ(bdd().rawQuery("SELECT 1 FROM hotel_config").size(), 1);
}

TEST_P(HotelModes, ChambresEtTarifsDeLaSuccursale)
{
    HotelService h;
    for (const char* n : {"b", "10", "A1", "2", "B"}) attendre(h.saveChambre({{"numero", n}}));
    QStringList ordre;
    for (const auto& c : attendre(h.getChambres())) ordre << c.value("numero").toString();
    // Room numbers sort as text, not as numbers: "10" comes before "2".
    EXPECT_EQ(ordre.mid(0, 3), (QStringList{"10", "2", "A1"}));
    // The order of "b" and "B" is left open, so the two are compared as a set.
    EXPECT_EQ(QSet<QString>(ordre.begin() + 3, ordre.end()), (QSet<QString>{"b", "B"}));

    QVariantMap a1 = chambre(h, "A1");
    EXPECT_EQ(a1.value("statut").toString(), "libre");
    EXPECT_EQ(a1.value("type").toString(), "chambre");
    EXPECT_EQ(a1.value("capacite").toInt(), 1);
    const QString iu = a1.value("iu").toString();
    // The key stays in the map, so this save renames A1 to A2 rather than adding a room. "abc" is
    // no number, and the capacity reads back as 1, not as the 0 a plain conversion would give.
    a1.insert({{"numero", "A2"}, {"capacite", "abc"}});
    a1.remove("statut");
    attendre(h.saveChambre(a1));
    const QVariantMap a2 = chambre(h, "A2");
    EXPECT_EQ(a2.value("iu").toString(), iu);
    EXPECT_EQ(a2.value("capacite").toInt(), 1);
    attendre(h.setChambreStatut(iu, "maintenance"));
    EXPECT_EQ(chambre(h, "A2").value("statut").toString(), "maintenance");
    attendre(h.deleteChambre(iu));
    EXPECT_TRUE(chambre(h, "A2").isEmpty());
    attendre(h.setChambreStatut("", "occupee"));
    attendre(h.deleteChambre(""));

    // Another branch lists nothing of these.
    prefs().setString("idsuc", "S2");
    // The service already exists when the branch changes, so the branch too is read at each call.
    // S1 is put back before the tariffs are saved.
    EXPECT_TRUE(attendre(h.getChambres()).isEmpty());
    prefs().setString("idsuc", "S1");

    attendre(h.saveTarif({{"libelle", "Standard"}, {"prix", "12.5"}, {"mode", "heure"}}));
    attendre(h.saveTarif({{"libelle", "Appartement"}}));
    const Lignes t = attendre(h.getTarifs());
    ASSERT_EQ(t.size(), 2);
    // Tariffs are listed by label: "Appartement" was saved second and comes first.
    EXPECT_EQ(t[0].value("libelle").toString(), "Appartement");
    // The price was given as the text "12.5"; hotel::reel makes the comparison independent of the
    // type it comes back in.
    EXPECT_EQ(hotel::reel(t[1].value("prix")), 12.5);
    EXPECT_EQ(t[1].value("devise").toString(), "FC");
    attendre(h.deleteTarif(t[0].value("iu").toString()));
    EXPECT_EQ(attendre(h.getTarifs()).size(), 1);
}

TEST_P(HotelModes, DeuxPostesReserventLaMemeChambre)
{
    // Both desks saw the room free; the second write is refused with the collision's text.
    HotelService poste1, poste2;
    attendre(poste1.saveChambre({{"numero", "12"}, {"iu", "HCH12"}}));
    EXPECT_EQ(attendre(poste1.conflitChambre("12", t("2024-03-10T14:00:00"), t("2024-03-12T14:00:00"))), "");
    // This check runs before either desk has written, so its empty answer is true now and outdated
    // after the first save. The write itself therefore has to check again.
    EXPECT_EQ(attendre(poste2.conflitChambre("12", t("2024-03-11T14:00:00"), t("2024-03-13T14:00:00"))), "");
    QVariantMap r1 = reservation("12", "2024-03-10T14:00:00", "2024-03-12T14:00:00");
    // With the room's key in the map, saving the reservation also moves the room to "reservee".
    r1.insert("chambre_iu", "HCH12");
    attendre(poste1.saveReservation(r1));
    EXPECT_EQ(chambre(poste1, "12").value("statut").toString(), "reservee");
    // The nights of 11 to 13 March overlap those of 10 to 12. The refusal names the reservation in
    // the way, and the refused one is not stored.
    EXPECT_EQ(erreurDe(poste2.saveReservation(reservation("12", "2024-03-11T14:00:00", "2024-03-13T14:00:00", "Kasongo"))),
              "Réservation Mbuyi du 2024-03-10 au 2024-03-12");
    EXPECT_EQ(attendre(poste2.getReservations()).size(), 1);
    // A stay over the same nights is refused the same way, unless it honours that reservation.
    EXPECT_EQ(erreurDe(poste2.checkinSejour(sejour("12", "2024-03-11T14:00:00", "2024-03-12T14:00:00"), "HCH12", {})),
              "Réservation Mbuyi du 2024-03-10 au 2024-03-12");
    // Back to back is no collision.
    attendre(poste2.saveReservation(reservation("12", "2024-03-12T14:00:00", "2024-03-14T14:00:00", "Kasongo")));
    const Lignes resas = attendre(poste1.getReservations());
    ASSERT_EQ(resas.size(), 2);
    EXPECT_EQ(resas[0].value("client_nom").toString(), "Kasongo");
    const QString resaIu = resas[1].value("iu").toString();
    // Passing the reservation's key lifts the collision with that reservation alone. It also takes
    // it off the list, which goes from two to one.
    const QString sejourIu = attendre(poste1.checkinSejour(sejour("12", "2024-03-10T15:00:00", "2024-03-12T14:00:00", "Mbuyi"), "HCH12", resaIu));
    EXPECT_TRUE(sejourIu.startsWith("HSE"));
    EXPECT_EQ(chambre(poste1, "12").value("statut").toString(), "occupee");
    EXPECT_EQ(attendre(poste1.getReservations()).size(), 1);
    EXPECT_EQ(attendre(poste2.conflitChambre("12", t("2024-03-11T00:00:00"), t("2024-03-11T01:00:00"))), "Séjour en cours (Mbuyi)");
    // Cancelling a reservation frees its room and no longer blocks it.
    attendre(poste2.changerStatutReservation(resas[0].value("iu").toString(), "annulee", "HCH12"));
    EXPECT_EQ(chambre(poste1, "12").value("statut").toString(), "libre");
    // This hour falls after Mbuyi's stay and inside Kasongo's cancelled nights, so only the
    // cancelled reservation could have blocked it.
    EXPECT_EQ(attendre(poste2.conflitChambre("12", t("2024-03-13T00:00:00"), t("2024-03-13T01:00:00"))), "");
}

TEST_P(HotelModes, DepartAvecLesUnitesMontreesEtUnSeulDepart)
{
    // From 10 March 14:00 to 13 March 11:00 is 2 days and 21 hours, which is billed as 3 units of
    // 24 hours.
    Horloge::fixer(t("2024-03-13T11:00:00"));
    HotelService h;
    attendre(h.saveChambre({{"numero", "3"}, {"iu", "HCH3"}}));
    QVariantMap v = sejour("3", "2024-03-10T14:00:00", "2024-03-12T14:00:00");
    v.insert({{"acompte", 50.0}, {"montant_paye", 200.0}});
    const QString iu = attendre(h.checkinSejour(v, "HCH3", {}));
    const QVariantMap s = sejourEnCours(h, iu);
    ASSERT_FALSE(s.isEmpty());
    const hotel::InfosCheckout info = attendre(h.checkoutInfo(s));
    EXPECT_EQ(info.unitesFacturees, 3);
    // The paid amount is 200 and not 250: the deposit of 50 is not added on top. What is left is 3
    // x 100 - 200 = 100.
    EXPECT_EQ(info.dejaPaye, 200);
    EXPECT_EQ(info.reste, 100);
    // The clock moves on before the confirmation: the units shown are the ones stored.
    Horloge::fixer(t("2024-03-13T15:00:00"));
    // The receipt has its key before anything is written, so the test can look the row up by it
    // afterwards.
    const QList<LigneCaisseHotel> lignes{h.recuPaiementSejour("3", "Ilunga", "", "FC", "Cash", 80, iu)};
    const QVariantMap r = attendre(h.checkoutSejour(s, "HCH3", 20, info.unitesFacturees, lignes));
    EXPECT_EQ(r.value("nb_unites").toDouble(), 3);
    // 3 units at 100 make 300, less the discount of 20.
    EXPECT_EQ(r.value("montant").toDouble(), 280);
    EXPECT_TRUE(sejourEnCours(h, iu).isEmpty());
    const Lignes closes = attendre(h.getSejours("cloture"));
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(hotel::reel(closes[0].value("nb_unites")), 3);
    EXPECT_EQ(hotel::reel(closes[0].value("remise")), 20);
    // The actual departure is the clock at confirmation, even though the units were fixed four
    // hours earlier.
    EXPECT_EQ(closes[0].value("date_sortie_reelle").toString(), "2024-03-13T15:00:00");
    EXPECT_EQ(chambre(h, "3").value("statut").toString(), "libre");
    // A second check-out, and a cancellation of the closed stay, are refused.
    EXPECT_EQ(erreurDe(h.checkoutSejour(s, "HCH3", 0, 3)), "Ce séjour n'est plus en cours.");
    EXPECT_EQ(erreurDe(h.annulerSejour(iu, "HCH3")), "Ce séjour n'est plus en cours.");
    if (!GetParam()) {
        const auto v2 = bdd().rawQuery("SELECT produit, pv, devise, nature, facture FROM ventes WHERE iu=?", {lignes[0].iu()});
        ASSERT_EQ(v2.size(), 1);
        EXPECT_EQ(v2[0].value("produit").toString(), "Séjour Ch. 3 - Ilunga");
        EXPECT_EQ(v2[0].value("facture").toString(), iu);
    }
}

INSTANTIATE_TEST_SUITE_P(LocalEtEnLigne, HotelModes, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });

class HotelEnLigne : public HotelTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that switching to online mode is the last step before the
        // test body.
        HotelTest::SetUp();
        enLigne(true);
    }
};

TEST_F(HotelEnLigne, ReessayerUnDepartRenvoieLesMemesClesEtLeServeurLesGardeUneFois)
{
    HotelService h;
    const QString iu = attendre(h.checkinSejour(sejour("4", "2024-03-10T14:00:00", "2024-03-12T14:00:00"), {}, {}));
    const QVariantMap s = sejourEnCours(h, iu);
    // The rows are built once, outside the calls. Each attempt thus sends the same keys, which is
    // what lets the server recognise a repeat; rows built anew for each attempt would be stored
    // again.
    const QList<LigneCaisseHotel> lignes{h.recuPaiementSejour("4", "Ilunga", "", "FC", "Cash", 80, iu),
                                         h.recuPaiementSejour("4", "Ilunga", "", "USD", "Cash", 5, iu)};
    // The body says "ok" but the HTTP status is 500: the status decides, and the call must fail.
    serveur().forcer("/zolt/mob/api_hotel_mobile.php", demo::Reponse::json({{"status", "ok"}}, 500));
    EXPECT_EQ(erreurDe(h.checkoutSejour(s, {}, 0, 2, lignes)), "HTTP 500");
    serveur().nePlusForcer("/zolt/mob/api_hotel_mobile.php");
    EXPECT_FALSE(sejourEnCours(h, iu).isEmpty());
    attendre(h.checkoutSejour(s, {}, 0, 2, lignes));
    // Sent once more (the answer was lost, say): the rows go again under the same keys, the
    // server keeps each once and refuses the second check-out.
    EXPECT_EQ(erreurDe(h.checkoutSejour(s, {}, 0, 2, lignes)), "Ce séjour n'est plus en cours.");
    // Reads the server's own table. Three attempts with two rows each must leave two rows, in the
    // order they were sent.
    const auto rangs = serveur().stockage().query("SELECT iu, pv, devise, facture FROM ventes WHERE idm='M1' ORDER BY id");
    ASSERT_EQ(rangs.size(), 2);
    EXPECT_EQ(rangs[0].value("iu").toString(), lignes[0].iu());
    EXPECT_EQ(rangs[1].value("devise").toString(), "USD");
    EXPECT_EQ(rangs[0].value("facture").toString(), iu);
}

TEST_F(HotelEnLigne, UneEcritureRefuseeEchoueAvecLeMessageDuServeur)
{
    HotelService h;
    serveur().forcer("/zolt/mob/api_hotel_mobile.php", demo::Reponse::erreur("Chambre verrouillée"));
    EXPECT_EQ(erreurDe(h.saveChambre({{"numero", "9"}})), "Chambre verrouillée");
    // An empty array is valid JSON but holds no settings, so getConfig falls back to its defaults
    // instead of failing.
    serveur().forcer("/zolt/mob/api_hotel_mobile.php", demo::Reponse::brut("[]", "application/json"));
    EXPECT_EQ(attendre(h.getConfig()).value("nuitee_type"), "24h");
    serveur().forcer("/zolt/mob/api_hotel_mobile.php", demo::Reponse::brut("pas du json", "text/html"));
    // Only the start of the message is checked, so the text after it may change freely.
    EXPECT_TRUE(erreurDe(h.getChambres()).startsWith("Réponse du serveur illisible"));
}
