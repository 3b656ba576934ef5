// A deposit receipt printed again carries the deposit row's own key and payment mode, locally
// and online.
#include "hotel/hotel_reservations_screen.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include <QMenu>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Sets up two rooms, then compares the receipt of a reservation that has a deposit row with that
// of one that has none. reserver writes the amount on the reservation alone; the test adds the
// deposit row itself, tied to the reservation by its key. The receipt takes its reference and
// payment mode from that row while it is live, and otherwise falls back to the reservation's key
// and Cash.
class RecuAcompte : public HotelEcranDeuxModes {
protected:
    void SetUp() override
    {
        HotelEcranDeuxModes::SetUp();
        attendre(h.saveChambre({{"numero", "101"}}));
        attendre(h.saveChambre({{"numero", "102"}}));
    }
    // Finds the new key by client name, so each client may be used once per test. Gives an empty
    // string when no reservation matches.
    QString reserver(const char* numero, const char* client, double acompte)
    {
        attendre(h.saveReservation({{"chambre_numero", numero}, {"client_nom", client}, {"date_debut", "2025-03-12T00:00:00.000"},
                                    {"date_fin", "2025-03-14T00:00:00.000"}, {"acompte", acompte}, {"devise", "USD"}}));
        for (const auto& r : attendre(h.getReservations()))
            if (r.value("client_nom") == client) return r.value("iu").toString();
        return {};
    }
};
}

TEST_P(RecuAcompte, LaReimpressionPrendLaCleEtLeModeDeLaLigneDAcompte)
{
    const QString avecLigne = reserver("101", "Amani", 15);
    const QString cle = attendre(h.enregistrerAcompteVente("101", "Amani", "099", "USD", "MPESA", 15, avecLigne));
    // This reservation carries an amount of 10 but no deposit row, which is the fallback case.
    const QString sansLigne = reserver("102", "Bola", 10);
    ASSERT_FALSE(cle.isEmpty());
    ASSERT_NE(cle, avecLigne);
    EXPECT_EQ(attendre(h.recuAcompte(avecLigne)), (QPair<QString, QString>{cle, "MPESA"}));
    EXPECT_EQ(attendre(h.recuAcompte(sansLigne)), (QPair<QString, QString>{sansLigne, "Cash"}));

    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new HotelReservationsScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    // The row is taken from the screen's own list, as a click on its card would supply it.
    QVariantMap r;
    for (const auto& x : e->reservations())
        if (x.value("iu") == avecLigne) r = x;
    attendre(e->_reimprimerRecu(r));
    ASSERT_TRUE(attendreQue([this] { return f->route() == "ImprimerPrestationAbonne"; }));
    EXPECT_EQ(e->dernierRecu().reference, cle);
    EXPECT_EQ(e->dernierRecu().modePaiement, "MPESA");
    // The printed line has to carry the same key as the receipt's reference.
    EXPECT_EQ(e->dernierRecu().lignes.value(0).value("iu").toString(), cle);

    // Once the deposit is withdrawn its row is no longer live: the reservation's key and Cash.
    attendre(h.annulerAcompteVente(avecLigne));
    EXPECT_EQ(attendre(h.recuAcompte(avecLigne)), (QPair<QString, QString>{avecLigne, "Cash"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, RecuAcompte, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });
