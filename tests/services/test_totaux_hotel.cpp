// A hotel invoice's paid amount after each collection, in its currency, in another and without
// one: it equals the live payments that the list of kept totals sums for it.
#include "fixture.h"
#include "hotel/hotel_service.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/schema/totaux_liste.h"

using namespace zolt;

namespace {

class TotauxHotel : public test::ZoltTest {};

TEST_F(TotauxHotel, ChaqueEncaissementLaisseLePayeDeLaFactureEgalASesPaiements)
{
    ouvrirBase();
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"secteur", "HOTEL"}, {"internet_only", "non"}, {"nom", "Agent"}})
        prefs().setString(k, v);
    Horloge::fixer(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
    bdd().insert("hotel_factures", {{"iu", "HF1"}, {"numero", "FH1"}, {"devise", "FC"}, {"montant_total", 240.0}, {"statut", "emise"},
                                    {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    HotelService h;
    struct Cas {
        const char* devise;
        double montant, paye;
    };
    // An empty currency counts as the invoice's own, FC: 100, then 100 + 140 = 240. The 5 USD
    // leave the paid amount at 240.
    for (const Cas& c : {Cas{"", 100, 100}, Cas{"FC", 140, 240}, Cas{"USD", 5, 240}}) {
        SCOPED_TRACE(std::string(c.devise) + " " + std::to_string(c.montant));
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        // The invoice is read again on each pass because encaisser receives it as a map, and an
        // earlier copy would still hold the paid amount from before the last collection.
        const QVariantMap f = bdd().rawQuery("SELECT * FROM hotel_factures WHERE iu = 'HF1'").value(0);
        attendre(h.encaisser(c.devise, f, "Cash", "", c.montant));
        EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT montant_paye FROM hotel_factures WHERE iu = 'HF1'").toDouble(), c.paye);
        // Each gap returned is a kept total that differs from the fresh sum; an empty list adds no
        // failure.
        for (const auto& e : totaux::ecarts(bdd().db(), "hotel_factures.montant_paye"))
            ADD_FAILURE() << e.cle.toStdString() << " " << e.tenu << " / " << e.frais;
    }
    // The USD payment is recorded as a row too, although it did not change the paid amount.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM hotel_paiements").toInt(), 3);
}
}
