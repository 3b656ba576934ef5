/*
 * Checks discounts on a school fee line at three levels: the arithmetic, labels and decoding of
 * the scale, the service that changes an enrolment, and the dialog that previews and applies a
 * discount. The service tests run twice, once locally and once online, and read the learner's fee
 * total from the local table or from the test server's stored rows to match. Their fixture seeds
 * one learner, M1, whose 2025-2026 enrolment holds a single FRSC line of 200 USD, so expected
 * amounts can be worked out from 200. The dialog test starts a coroutine, drives the widgets while
 * it is suspended, and then reads the scale it hands back.
 */
#include "ecole/inscription_ecole_service.h"
#include "ecole/remise_dialog.h"
#include "outils_ecole.h"
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace zolt::test {
namespace {

using Service = InscriptionEcoleService;

TEST(BaremeEcole, LeNetApresRemiseEtSonLibelle)
{
    struct Cas {
        const char* type;
        double plein, valeur, net;
    };
    // A percentage takes effect between 0 and 100: 150 leaves 0 and -10 leaves the full 200. A
    // deduction stops at a net of 0 (200 less 250) but may be negative, so -20 raises the net to
    // 220. An unknown kind ignores its value, and the net is still rounded to cents: 99.999 gives
    // 100 and 33.333 % off 100 gives 66.67.
    for (const Cas& c : {Cas{"pct", 200, 25, 150}, Cas{"pct", 200, 150, 0}, Cas{"pct", 200, -10, 200}, Cas{"montant", 200, 250, 0},
                         Cas{"montant", 200, -20, 220}, Cas{"gratuit", 200, 0, 0}, Cas{"", 200, 30, 200}, Cas{"autre", 99.999, 0, 100},
                         Cas{"pct", 100, 33.333, 66.67}})
        EXPECT_DOUBLE_EQ(Service::netApresRemise(QString::fromLatin1(c.type), c.plein, c.valeur), c.net) << c.type << " " << c.valeur;

    EXPECT_EQ(Service::libelleRemise({{"remise_type", "gratuit"}}), QStringLiteral("Gratuité"));
    // A percentage is written without padding zeros (25, 12.5), while a deduction has two decimals
    // with the currency directly after it.
    EXPECT_EQ(Service::libelleRemise({{"remise_type", "pct"}, {"remise_val", 25}}), QStringLiteral("Bourse 25 %"));
    EXPECT_EQ(Service::libelleRemise({{"remise_type", "pct"}, {"remise_val", 12.5}}), QStringLiteral("Bourse 12.5 %"));
    EXPECT_EQ(Service::libelleRemise({{"remise_type", "montant"}, {"remise_val", 10}, {"devise", "USD"}}), QStringLiteral("Réduction 10.00USD"));
    EXPECT_EQ(Service::libelleRemise({}), QString());
}

TEST(BaremeEcole, UnBaremeIllisibleNeDonneAucuneLigne)
{
    // The last text is valid JSON but an object, and a scale has to be an array.
    for (const char* t : {"", "no", "pas du json", "{\"code\":\"FRSC\"}"}) EXPECT_TRUE(Service::decoderBareme(QString::fromLatin1(t)).isEmpty()) << t;
    // The bare 1 is not an object and is dropped, which leaves two lines; an amount stored as
    // text, "300", still reads as a number.
    const QVariantList l = Service::decoderBareme(QStringLiteral("[1, {\"code\":\"FRSC\",\"montant\":\"300\"}, {\"code\":\"BUS\",\"montant\":40}]"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(Service::netDansBareme(l, QStringLiteral("FRSC")), 300.0);
    EXPECT_EQ(Service::netDansBareme(l, QStringLiteral("BUS")), 40.0);
    // A code that is not in the scale gives no value at all, which callers can tell from a net of
    // 0.
    EXPECT_FALSE(Service::netDansBareme(l, QStringLiteral("AUTRE")).has_value());
}

// The parameter chooses the mode: false works locally, true online.
class RemiseEcole : public AvecEcole, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        prefs().setString("annee", "2025-2026");
        semerApprenant("M1", "Kabila", "Jean", {{"tot_frais", 200.0}});
        const QString bareme = QStringLiteral("[{\"code\":\"FRSC\",\"libelle\":\"Frais scolaire\",\"montant\":200,\"devise\":\"USD\"}]");
        // The scale is stored as JSON text in the enrolment. The source is seeded so that a test
        // can check that a discount leaves it alone.
        semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"frais_detail", bareme},
                                                     {"source", "saisie"}});
        enLigne(GetParam());
    }

    // value(0) of an empty list gives an empty map, so a missing line fails an expectation instead
    // of reading out of bounds.
    QVariantMap ligneFrsc(const QVariantList& l) { return l.value(0).toMap(); }

    double totFrais()
    {
        if (!GetParam()) return bdd().rawQuery(QStringLiteral("SELECT tot_frais FROM apprenants WHERE code='M1'")).value(0).value("tot_frais").toDouble();
        for (const auto& o : demo::lignesStockees(serveur(), QStringLiteral("apprenants"), idm))
            if (o.value("code").toString() == QLatin1String("M1")) return o.value("tot_frais").toVariant().toDouble();
        // No expected total is negative, so a learner missing from the server cannot pass for a
        // right answer.
        return -1;
    }
};

TEST_P(RemiseEcole, UneBoursePartDuPleinTarifEtSuitLeTotalDesFrais)
{
    Service s;
    auto r = attendre(s.appliquerRemiseLigne("2025-2026", {}, "FRSC", "M1", "Enfant du personnel", 25, QStringLiteral("pct")));
    ASSERT_TRUE(r.has_value());
    // 25 % off 200 leaves 150, and the line keeps 200 as its full price so that a later discount
    // can start from it.
    EXPECT_DOUBLE_EQ(ligneFrsc(*r).value("montant").toDouble(), 150);
    EXPECT_DOUBLE_EQ(ligneFrsc(*r).value("plein").toDouble(), 200);
    EXPECT_EQ(ligneFrsc(*r).value("motif").toString(), QStringLiteral("Enfant du personnel"));
    EXPECT_DOUBLE_EQ(totFrais(), 150);
    // Again, from the full price, not from the net.
    r = attendre(s.appliquerRemiseLigne("2025-2026", {}, "FRSC", "M1", "", 10, QStringLiteral("montant")));
    ASSERT_TRUE(r.has_value());
    // 200 less 10. Starting from the previous net of 150 would give 140.
    EXPECT_DOUBLE_EQ(ligneFrsc(*r).value("montant").toDouble(), 190);
    // Reads the enrolment back, since the returned scale alone would not prove that it was stored.
    const auto stocke = attendre(s.getInscription("2025-2026", "M1"));
    ASSERT_TRUE(stocke.has_value());
    EXPECT_EQ(Service::netDansBareme(Service::decoderBareme(stocke->value("frais_detail").toString()), "FRSC"), 190.0);
    EXPECT_EQ(stocke->value("source").toString(), QStringLiteral("saisie"));
    // No kind: the full price again and no discount fields.
    r = attendre(s.appliquerRemiseLigne("2025-2026", {}, "FRSC", "M1", "", 0, std::nullopt));
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(ligneFrsc(*r).value("montant").toDouble(), 200);
    EXPECT_FALSE(ligneFrsc(*r).contains("plein"));
    EXPECT_FALSE(ligneFrsc(*r).contains("remise_type"));
    EXPECT_DOUBLE_EQ(totFrais(), 200);
}

TEST_P(RemiseEcole, SansInscriptionOuSansLigneRienNEstApplique)
{
    Service s;
    // M1 has no enrolment in 2024-2025; the next call finds the enrolment but no BUS line in its
    // scale.
    EXPECT_FALSE(attendre(s.appliquerRemiseLigne("2024-2025", {}, "FRSC", "M1", "", 25, QStringLiteral("pct"))).has_value());
    EXPECT_FALSE(attendre(s.appliquerRemiseLigne("2025-2026", {}, "BUS", "M1", "", 25, QStringLiteral("pct"))).has_value());
    EXPECT_DOUBLE_EQ(totFrais(), 200);
}

INSTANTIATE_TEST_SUITE_P(Modes, RemiseEcole, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });

class DialogueRemise : public AvecEcole {};

TEST_F(DialogueRemise, LApercuSuitLaSaisieEtAppliquerRendLeNouveauBareme)
{
    prefs().setString("annee", "2025-2026");
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"frais_detail", ""}});
    Fenetre f(1366, 800);
    QVariantMap ligne{{"code", "FRSC"}, {"libelle", "Frais scolaire"}, {"montant", 200}, {"devise", "USD"}};
    // The outer optional stays empty while the dialog is open; the inner one is empty when the
    // dialog closes without a new scale.
    std::optional<std::optional<QVariantList>> resultat;
    // Everything comes in as a parameter because a coroutine copies its parameters into its own
    // frame, where they outlive the suspension. The result goes through a pointer, so its target
    // must live until the coroutine ends.
    auto lancer = [](QWidget* p, QVariantMap l, QVariantList bareme, std::optional<std::optional<QVariantList>>* r) -> QCoro::Task<> {
        *r = co_await _dialogRemise(p, QStringLiteral("M1"), QStringLiteral("2025-2026"), l, bareme);
    };
    QVariantList bareme;
    bareme << ligne;
    lancer(f.fenetre.get(), ligne, bareme, &resultat);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(QStringLiteral("dialogueRemise"))) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Bourse / réduction — Frais scolaire"));
    auto* apercu = trouver<QLabel>(d, QStringLiteral("apercuRemise"));
    EXPECT_EQ(apercu->text(), QStringLiteral("Net à payer : 200.00USD"));
    trouver<QRadioButton>(d, QStringLiteral("remise_pct"))->click();
    // Choosing the percentage fills in 50, hence the net of 100.
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("valeurRemise"))->text(), QStringLiteral("50"));
    EXPECT_EQ(apercu->text(), QStringLiteral("Net à payer : 100.00USD"));
    // A decimal comma is accepted: 12.5 % of 200 is 25, which leaves 175.
    saisir(d, QStringLiteral("valeurRemise"), QStringLiteral("12,5"));
    EXPECT_EQ(apercu->text(), QStringLiteral("Net à payer : 175.00USD"));
    // The spaces around the reason are typed on purpose; the returned line holds it trimmed.
    saisir(d, QStringLiteral("motifRemise"), QStringLiteral("  Bourse  "));
    cliquer(d, QStringLiteral("boutonAppliquer"));
    ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }));
    ASSERT_TRUE(resultat->has_value());
    const QVariantMap l = (**resultat).value(0).toMap();
    EXPECT_DOUBLE_EQ(l.value("montant").toDouble(), 175);
    EXPECT_DOUBLE_EQ(l.value("remise_val").toDouble(), 12.5);
    EXPECT_EQ(l.value("motif").toString(), QStringLiteral("Bourse"));
}
}
}
