// The guardian's notice of a school fee payment: the push through the server (its text in local
// mode), the SMS when the school sends them, and the numbers that cancel them.
#include "ecole/notif_paiement_ecole.h"
#include "outils_ecole.h"
#include "plateforme/horloge.h"

namespace zolt::test {
namespace {

// Runs the payment notification to its end, then reads back the requests the demo server logged
// for api_push.php and sms.php. The fixed clock, the seeded learner and the two seeded sales make
// the dates and amounts in the expected texts predictable. Tests set the envoyer_sms preference
// before notifying, since it decides whether an SMS follows the push. The request log keeps
// growing within a test, so counts cover its earlier calls too.
class NotifPaiement : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // The local push text prints this instant as 05/03/2026 a 08:07, so a running clock would
        // break the exact comparison.
        Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(8, 7, 0)));
        semerApprenant("M1", "Kabila", "Jean", {{"tot_frais", 500.0}, {"tel_tutaire", ""}});
        // The two sales add up to 50 + 150 = 200, and the 150 being notified is already among
        // them. The expected balance is therefore 500 - 200 = 300, with the payment not deducted a
        // second time.
        semer("ventes", {{"barcode", "M1"}, {"id_categorie", "FRSC"}, {"pv", 50.0}, {"tot_pv", 50.0}, {"operation", "2025-2026"}});
        semer("ventes", {{"barcode", "M1"}, {"id_categorie", "FRSC"}, {"pv", 150.0}, {"tot_pv", 150.0}, {"operation", "2025-2026"}});
    }
    void TearDown() override
    {
        Horloge::liberer();
        AvecEcole::TearDown();
    }
    // Waits for the notification to finish, so the caller can inspect the requests straight away.
    // The fee total is passed as the text "500" whatever the fee code.
    void notifier(double montant, const QString& tel, bool enLigne = false, const QString& code = QStringLiteral("FRSC"))
    {
        attendre(notifierPaiementParentEcole("M1", "Kabila Jean", "USD", "FS20260305080700", code, "", montant, idm, idsuc, "2025-2026", tel, "500",
                                             enLigne));
    }
};

TEST_F(NotifPaiement, EnLocalLeTexteEtLeSmsDuFraisScolaire)
{
    prefs().setString("envoyer_sms", "oui");
    notifier(150, "+243 81-234-5678");
    const auto push = requetesVers("api_push.php");
    ASSERT_EQ(push.size(), 1);
    EXPECT_EQ(push[0].champ("action"), "push_tel");
    // The plus sign, space and hyphens are stripped, leaving the country code and nine digits.
    EXPECT_EQ(push[0].champ("tel"), "243812345678");
    EXPECT_EQ(push[0].champ("route"), "notifications");
    EXPECT_EQ(push[0].champ("message"), "Paiement enregistre pour Kabila Jean. Montant paye: 150.00 USD, le 05/03/2026 a 08:07. Total a payer: "
                                        "500.00 USD | Total paye: 200.00 USD | Solde: 300.00 USD.");
    const auto sms = requetesVers("sms.php");
    ASSERT_EQ(sms.size(), 1);
    EXPECT_EQ(sms[0].champ("telephone"), "243812345678");
    EXPECT_EQ(sms[0].champ("type"), "paiement");
    // The SMS puts the name in capitals and drops the decimals of whole amounts, where the push
    // writes 150.00.
    EXPECT_EQ(sms[0].champ("message"), "KABILA JEAN: paiement de 150 USD recu. Frais Scolaire: total 500, deja paye 200, reste 300 USD.");
}

TEST_F(NotifPaiement, UnNumeroTropCourtAnnuleEtLeSmsCoupeNeSEnvoiePas)
{
    prefs().setString("envoyer_sms", "oui");
    // Seven digits are too few and the learner's tel_tutaire is empty, so neither message leaves
    // even with SMS switched on.
    notifier(12.5, "0812345");
    EXPECT_TRUE(requetesVers("api_push.php").isEmpty());
    EXPECT_TRUE(requetesVers("sms.php").isEmpty());
    // The learner's stored guardian number stands in.
    bdd().execute("UPDATE apprenants SET tel_tutaire='0991234567' WHERE code='M1'");
    prefs().setString("envoyer_sms", "non");
    notifier(12.5, "0812345");
    const auto push = requetesVers("api_push.php");
    ASSERT_EQ(push.size(), 1);
    // The leading 0 gives way to 243: 0991234567 becomes 243991234567.
    EXPECT_EQ(push[0].champ("tel"), "243991234567");
    EXPECT_TRUE(push[0].champ("message").contains("Montant paye: 12.50 USD"));
    EXPECT_TRUE(requetesVers("sms.php").isEmpty());
}

TEST_F(NotifPaiement, EnLigneLeServeurNotifieParLaFactureEtUnEchecNEmpechePasLeReste)
{
    prefs().setString("envoyer_sms", "oui");
    // The decimal comma must be understood: "40,5" comes out as 40.50 in the SMS, ahead of the 500
    // passed by the helper.
    semer("fraisAutres", {{"code", "TRANS"}, {"nom", "Transport"}, {"montant", "40,5"}});
    enLigne(true);
    notifier(50, "0812345678", true, "TRANS");
    const auto push = requetesVers("api_push.php");
    ASSERT_EQ(push.size(), 1);
    EXPECT_EQ(push[0].champ("action"), "notifier_paiement");
    EXPECT_EQ(push[0].champ("facture"), "FS20260305080700");
    const auto sms = requetesVers("sms.php");
    ASSERT_EQ(sms.size(), 1);
    // Paying 50 against 40.50 leaves 0, not -9.50: the remainder never goes below zero here.
    EXPECT_EQ(sms[0].champ("message"), "KABILA JEAN: paiement de 50 USD recu. Transport: total 40.50, deja paye 50, reste 0 USD.");
    // A push that fails sends no SMS.
    serveur().forcer("/zolt/mob/api_push.php", demo::Reponse::coupure());
    notifier(50, "0812345678", true, "TRANS");
    // The one SMS is the earlier call's; a second would mean the failed push had not stopped it.
    EXPECT_EQ(requetesVers("sms.php").size(), 1);
}

// A fee total that is no number (« inf », « nan ») is none: the learner's stored fee stands in.
TEST_F(NotifPaiement, UnTotalNonFiniLaissePlaceAuFraisDeLApprenant)
{
    prefs().setString("envoyer_sms", "oui");
    // Qt's number parsing accepts both words as doubles, so a successful conversion alone does not
    // prove the total usable.
    for (const char* total : {"inf", "nan"}) {
        attendre(notifierPaiementParentEcole("M1", "Kabila Jean", "USD", "FS20260305080700", "FRSC", "", 150, idm, idsuc, "2025-2026", "0812345678",
                                             QString::fromLatin1(total), false));
        const auto sms = requetesVers("sms.php");
        ASSERT_FALSE(sms.isEmpty()) << total;
        EXPECT_EQ(sms.last().champ("message"), "KABILA JEAN: paiement de 150 USD recu. Frais Scolaire: total 500, deja paye 200, reste 300 USD.") << total;
    }
}
}
}
