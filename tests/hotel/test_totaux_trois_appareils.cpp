// An invoice's paid amount, kept on the invoice the devices send as a value, ends at the sum of its
// payments on every device and on the server, whichever device sends first: A and B pay the
// invoice offline, C only downloads in the background.
#include "services/database_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

class TotauxHotelTroisAppareils : public TroisAppareils, public ::testing::WithParamInterface<TotalPartage> {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOTEL");
    }
};

QString facture(const QString& s) { return QStringLiteral("HFA-%1").arg(s); }

// An invoice of 500 in `devise`, written as the device writes one: unpaid.
void emettre(TroisAppareils& t, const QString& s, const QString& devise)
{
    bdd().insert(QStringLiteral("hotel_factures"), {{"iu", facture(s)}, {"numero", QStringLiteral("F-%1").arg(s)}, {"montant_total", 500.0},
                                                    {"montant_paye", 0.0}, {"solde", 500.0}, {"devise", devise}, {"statut", "emise"},
                                                    {"idm", t.idm}, {"id_suc", t.idsuc}, {"status", "0"}});
}

// A live payment of that invoice under the key HPA-<s>-<cle>, with the invoice's key and this
// device's own link to it, as the collection writes it.
void payer(TroisAppareils& t, const QString& s, const QString& cle, double montant, const QString& devise)
{
    const qint64 id = bdd().db().scalaire(QStringLiteral("SELECT id FROM hotel_factures WHERE iu = ?"), {facture(s)}).toLongLong();
    ASSERT_GT(id, 0);
    bdd().insert(QStringLiteral("hotel_paiements"), {{"iu", QStringLiteral("HPA-%1-%2").arg(s, cle)}, {"id_facture", id}, {"iu_facture", facture(s)},
                                                     {"montant", montant}, {"devise", devise}, {"mode_paiement", "Cash"},
                                                     {"idm", t.idm}, {"id_suc", t.idsuc}, {"status", "0"}});
}

void annuler(const QString& s, const QString& cle)
{
    EXPECT_EQ(bdd().update(QStringLiteral("hotel_paiements"), {{"status", "1"}}, QStringLiteral("iu = ?"), {QStringLiteral("HPA-%1-%2").arg(s, cle)}), 1);
}

// The invoice's live payments in its currency, each found here through this device's own link to
// its invoice.
double payesIci(const QString& s)
{
    return bdd()
        .db()
        .scalaire(QStringLiteral("SELECT TOTAL(p.montant) FROM hotel_paiements p JOIN hotel_factures f ON f.id = p.id_facture "
                                 "WHERE f.iu = ? AND p.status = '0' AND p.devise = f.devise"),
                  {facture(s)})
        .toDouble();
}

const TotalPartage totauxHotel[] = {
    // An invoice paid 100; offline A cancels that payment and pays 15, B pays 40.
    {"facture", "hotel_factures", "montant_paye", facture,
     [](TroisAppareils& t, const QString& s) {
         emettre(t, s, "FC");
         payer(t, s, "cent", 100, "FC");
     },
     [](TroisAppareils& t, const QString& s) {
         annuler(s, "cent");
         payer(t, s, "quinze", 15, "FC");
     },
     [](TroisAppareils& t, const QString& s) { payer(t, s, "quarante", 40, "FC"); }, [](TroisAppareils&, const QString& s) { return payesIci(s); }, 55},
    // An invoice in dollars paid 20; offline A pays 5 more, B pays 30 and 1 000 francs, which the
    // invoice's dollars do not count.
    {"facture en dollars", "hotel_factures", "montant_paye", facture,
     [](TroisAppareils& t, const QString& s) {
         emettre(t, s, "USD");
         payer(t, s, "vingt", 20, "USD");
     },
     [](TroisAppareils& t, const QString& s) { payer(t, s, "cinq", 5, "USD"); },
     [](TroisAppareils& t, const QString& s) {
         payer(t, s, "trente", 30, "USD");
         payer(t, s, "mille-francs", 1000, "FC");
     },
     [](TroisAppareils&, const QString& s) { return payesIci(s); }, 55},
};

TEST_P(TotauxHotelTroisAppareils, LeTotalEstLaSommeDeSesPaiementsSurChaqueAppareilEtAuServeurDansLesDeuxOrdres) { deroulerDansLesDeuxOrdres(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Hotel, TotauxHotelTroisAppareils, ::testing::ValuesIn(totauxHotel));
}
}
