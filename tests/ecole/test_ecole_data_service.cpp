/*
 * Puts the same questions to EcoleDataService in two modes, the local tables and the online school
 * script, and expects the same answers from both. The fixture seeds one branch with living rows,
 * deleted rows and rows of another branch, then switches mode as its last step, so the queries
 * start from the same data. Reference lists, learner searches, counts and payment totals are all
 * checked against that seed. Two smaller groups follow: the number and photo helpers, which need
 * no fixture, and online calls that check how failures become messages and which fields the writes
 * post.
 */
#include "capture_console.h"
#include "ecole/ecole_data_service.h"
#include "outils_ecole.h"
#include <QJsonArray>

namespace zolt::test {
namespace {

// Keeps the order of the rows, so comparing the result with a list checks the sort as well as the
// selection.
QStringList codes(const Lignes& l, const char* colonne = "code")
{
    QStringList r;
    for (const auto& x : l) r << x.value(QString::fromLatin1(colonne)).toString();
    return r;
}

// The same questions asked of the local tables and of the online school script give the same
// answers.
class DonneesEcole : public AvecEcole, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2023-2024"), QStringLiteral("A23"));
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
        semerReference(QStringLiteral("sections"), QStringLiteral("scientifique"), QStringLiteral("SC"));
        semerReference(QStringLiteral("sections"), QStringLiteral("Commerciale"), QStringLiteral("CO"));
        // Two rows that must stay out of the lists: one deleted (status 1), one held by branch S2.
        // The sections test therefore expects just CO and SC.
        semer(QStringLiteral("sections"), {{"nom", "Effacée"}, {"code", "EF"}, {"status", "1"}});
        semer(QStringLiteral("sections"), {{"nom", "Autre branche"}, {"code", "AB"}}, QStringLiteral("S2"));
        // M1 and M3 share class 6A and option BIO, so the section alone tells them apart. The
        // lower-case "amani" tests the sort: a plain byte order would put it after "Zola", while
        // the expected order puts M2 first.
        semerApprenant("M1", "Kabila", "Jean", {{"section", "SC"}, {"optiona", "BIO"}, {"classe", "6A"}, {"annee_entree", "A25"},
                                                  {"tel_tutaire", "0812223344"}});
        semerApprenant("M2", "amani", "Grace", {{"section", "SC"}, {"optiona", "MATH"}, {"classe", "6B"}, {"annee_entree", "A23"}});
        semerApprenant("M3", "Bolamba", "Paul", {{"section", "CO"}, {"optiona", "BIO"}, {"classe", "6A"}, {"annee_entree", "A25"}});
        semerApprenant("M4", "Zola", "Ancien", {{"status", 1}});
        semerApprenant("M5", "Autre", "Branche", {});
        // M5 is seeded like the others and then moved to S2 in both stores: here in the local
        // table, below in the rows the server holds. Moving it in one store alone would make the
        // two modes disagree.
        bdd().update(QStringLiteral("apprenants"), {{"id_suc", "S2"}}, QStringLiteral("code='M5'"));
        for (auto o : demo::lignesStockees(serveur(), QStringLiteral("apprenants"), idm))
            if (o.value("code").toString() == QLatin1String("M5")) o.insert("id_suc", "S2"), demo::stockerLignes(serveur(), "apprenants", idm, {o});
        // For M1 in 2025-2026 the FRSC payments make 100 + 50.5 = 150.5. P3 differs by category,
        // P4 by year and P5 by learner, so a total that forgets one of these filters gives another
        // figure.
        paiement("P1", "M1", "FRSC", "2025-2026", 100);
        paiement("P2", "M1", "FRSC", "2025-2026", 50.5);
        paiement("P3", "M1", "TRANSPORT", "2025-2026", 20);
        paiement("P4", "M1", "FRSC", "2024-2025", 70);
        paiement("P5", "M2", "FRSC", "2025-2026", 30);
        enLigne(GetParam());
    }

    void paiement(const QString& iu, const QString& mat, const QString& code, const QString& annee, double pv)
    {
        // The learner's matricule goes in barcode, the fee code in id_categorie and the school
        // year in operation. The day comes from the key: "P3" gives 2025-10-03, so keys must keep
        // a single digit after the P.
        semer(QStringLiteral("ventes"), {{"iu", iu}, {"barcode", mat}, {"id_categorie", code}, {"operation", annee}, {"pv", pv},
                                         {"date_operation", "2025-10-0" + iu.mid(1)}, {"nature", "PAIEMENT FRAIS"}});
    }
};

TEST_P(DonneesEcole, LesListesDeReferenceSontLesLignesVivantesDeLaBrancheDansLeurOrdre)
{
    EcoleDataService d;
    EXPECT_FALSE(d.online()) << "nothing is read before the first call";
    // A23 was seeded first, so this order comes from the sort and not from insertion: the latest
    // year leads.
    EXPECT_EQ(codes(attendre(d.getAnnees())), (QStringList{"A25", "A23"}));
    EXPECT_EQ(d.online(), GetParam());
    EXPECT_EQ(codes(attendre(d.getSections())), (QStringList{"CO", "SC"}));
    EXPECT_TRUE(attendre(d.getClasses()).isEmpty());
}

TEST_P(DonneesEcole, LesApprenantsSeFiltrentSeCherchentEtSePaginent)
{
    EcoleDataService d;
    // Empty filters select the whole branch. M4 is deleted and M5 belongs to S2, which leaves
    // three learners.
    EXPECT_EQ(codes(attendre(d.getApprenants({}, {}, {}))), (QStringList{"M2", "M3", "M1"}));
    EXPECT_EQ(codes(attendre(d.getApprenants(QStringLiteral("6A"), {}, {}))), (QStringList{"M3", "M1"}));
    EXPECT_EQ(codes(attendre(d.getApprenants(QStringLiteral("6A"), QStringLiteral("BIO"), QStringLiteral("SC")))), (QStringList{"M1"}));
    EXPECT_EQ(codes(attendre(d.getApprenants({}, {}, {}, QStringLiteral("KABI")))), (QStringList{"M1"}));
    // The search also reads the guardian's telephone: 2223 lies inside 0812223344.
    EXPECT_EQ(codes(attendre(d.getApprenants({}, {}, {}, QStringLiteral("2223")))), (QStringList{"M1"}));
    // A search made of spaces counts as no search and hides nobody.
    EXPECT_EQ(codes(attendre(d.getApprenants({}, {}, {}, QStringLiteral("   ")))).size(), 3);
    EXPECT_EQ(codes(attendre(d.getApprenants({}, {}, {}, {}, 2, 0))), (QStringList{"M2", "M3"}));
    EXPECT_EQ(codes(attendre(d.getApprenants({}, {}, {}, {}, 2, 2))), (QStringList{"M1"}));
    // A limit of 0 means no limit, and the offset of 2 is then ignored: three rows come back, not
    // one.
    EXPECT_EQ(codes(attendre(d.getApprenants({}, {}, {}, {}, 0, 2))).size(), 3);
}

TEST_P(DonneesEcole, ParMatriculeLesComptesEtLesPaiements)
{
    EcoleDataService d;
    const auto m1 = attendre(d.getApprenantByMatricule(QStringLiteral("M1")));
    ASSERT_TRUE(m1.has_value());
    EXPECT_EQ(m1->value("prenom").toString(), QStringLiteral("Jean"));
    EXPECT_FALSE(attendre(d.getApprenantByMatricule(QStringLiteral("M4"))).has_value());

    const auto parAnnee = attendre(d.countApprenantsByAnnee());
    // M1 and M3 entered in A25, M2 in A23. The deleted M4 and the S2 learner M5 add nothing to the
    // counts.
    EXPECT_EQ(parAnnee.value("A25"), 2);
    EXPECT_EQ(parAnnee.value("A23"), 1);
    EXPECT_EQ(attendre(d.countApprenantsBySection()).value("SC"), 2);
    EXPECT_EQ(attendre(d.countApprenantsByOption()).value("BIO"), 2);

    // The payment list is not narrowed by year or category, so P1 to P4 are in it.
    EXPECT_EQ(attendre(d.getPaiementsEleve(QStringLiteral("M1"))).size(), 4);
    // P3 falls in the same year but is TRANSPORT, and its 20 is not part of this total.
    EXPECT_DOUBLE_EQ(attendre(d.getPayeEleve(QStringLiteral("M1"), QStringLiteral("2025-2026"))), 150.5);
    EXPECT_DOUBLE_EQ(attendre(d.getPayeEleve(QStringLiteral("M3"), QStringLiteral("2025-2026"))), 0);
    // The capture must exist before the call, since the line about the payment left out (P4, of
    // 2024-2025) is printed while the totals are computed.
    CaptureConsole console;
    const auto parCode = attendre(d.getPayesParCategorie(QStringLiteral("M1"), QStringLiteral("2025-2026")));
    EXPECT_DOUBLE_EQ(parCode.value("FRSC"), 150.5);
    EXPECT_DOUBLE_EQ(parCode.value("TRANSPORT"), 20);
    EXPECT_TRUE(console.texte().contains(QStringLiteral("[SOLDE-DIAG] paiement NON compté : operation_paiement=\"2024-2025\"")));
    const auto resume = attendre(d.getPayeResume(QStringLiteral("FRSC"), QStringLiteral("2025-2026")));
    EXPECT_DOUBLE_EQ(resume.value("M1"), 150.5);
    EXPECT_DOUBLE_EQ(resume.value("M2"), 30);
    // A learner who paid nothing has no entry in the summary, whereas getPayeEleve answers 0 for
    // the same learner.
    EXPECT_FALSE(resume.contains("M3"));
}

INSTANTIATE_TEST_SUITE_P(Modes, DonneesEcole, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });

TEST(ConversionEcole, DLitLesNombresAvecUnPoint)
{
    EXPECT_DOUBLE_EQ(EcoleDataService::_d(12), 12.0);
    EXPECT_DOUBLE_EQ(EcoleDataService::_d(QStringLiteral("12.5")), 12.5);
    EXPECT_DOUBLE_EQ(EcoleDataService::_d(QStringLiteral(" 12.5 ")), 12.5);
    // A decimal comma makes the whole text unreadable: the result is 0, not 12 or 12.5.
    EXPECT_DOUBLE_EQ(EcoleDataService::_d(QStringLiteral("12,5")), 0);
    EXPECT_DOUBLE_EQ(EcoleDataService::_d(QVariant()), 0);
    EXPECT_DOUBLE_EQ(EcoleDataService::_d(QString()), 0);
    // The text "no" stands for the absence of a photo and gives an empty address.
    EXPECT_EQ(EcoleDataService::photoUrl(QStringLiteral("no")), QString());
    EXPECT_TRUE(EcoleDataService::photoUrl(QStringLiteral("a.jpg")).endsWith(QStringLiteral("/zolt/images_apprenants/a.jpg")));
}

class ScriptEcole : public AvecEcole {};

TEST_F(ScriptEcole, LesPannesDuServeurDonnentLeurMessage)
{
    enLigne(true);
    struct Cas {
        demo::Reponse reponse;
        QString attendu;
    };
    // Three kinds of failure: an HTTP error status, valid JSON that is an array, and an error the
    // script words itself, whose text must reach the caller unchanged.
    const QList<Cas> cas{
        {demo::Reponse::brut("oops", "text/plain", 500), QStringLiteral("HTTP 500")},
        {demo::Reponse::brut("[{\"status\":\"success\"}]", "application/json"), QStringLiteral("Réponse invalide")},
        {demo::Reponse::erreur(QStringLiteral("Base indisponible")), QStringLiteral("Base indisponible")},
    };
    for (const Cas& c : cas) {
        serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), c.reponse);
        EcoleDataService d;
        try {
            attendre(d.getSections());
            // Reached when no exception was thrown; the expected message tells which case it was.
            ADD_FAILURE() << c.attendu.toStdString();
        } catch (const ErreurEcole& e) {
            EXPECT_EQ(e.message(), c.attendu);
        }
    }
    serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), demo::Reponse::brut("<html>Fatal</html>", "text/html"));
    EcoleDataService d;
    EXPECT_THROW(attendre(d.getSections()), ErreurEcole);
    serveur().nePlusForcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"));
    // The same service object has just failed, and must work again as soon as the server answers
    // properly.
    EXPECT_NO_THROW(attendre(d.getSections()));
}

TEST_F(ScriptEcole, LesEcrituresEnLigneEnvoientLeursChampsDansLOrdre)
{
    enLigne(true);
    EcoleDataService d;
    const QString iu = attendre(d.addRefOnline(QStringLiteral("sections"), champsDe("nom", "Littéraire", "code", "LT", "iu", "K1")));
    EXPECT_EQ(iu, QStringLiteral("K1"));
    // The last request is the one just made, because attendre returned only once the write was
    // over. An addition names its branch; the change below must not send id_suc.
    const auto ajout = requetesVers("api_ecole_mobile.php").last();
    EXPECT_EQ(ajout.champ("id_suc"), idsuc);
    attendre(d.updateRefOnline(QStringLiteral("sections"), QStringLiteral("K1"), champsDe("nom", "Lettres")));
    const auto maj = requetesVers("api_ecole_mobile.php").last();
    EXPECT_FALSE(maj.champs.contains("id_suc"));
    EXPECT_EQ(attendre(d.getSections()).value(0).value("nom").toString(), QStringLiteral("Lettres"));
    attendre(d.deleteRefOnline(QStringLiteral("sections"), QStringLiteral("K1")));
    EXPECT_TRUE(attendre(d.getSections()).isEmpty());
}
}
}
