// The server keeps a learner's paid school fee from the school payments it holds, never from a
// sender's copy: a learner updated on one device while another takes his fee, sent in either
// order, and a payment that reaches the server before its learner, end at the payments' sum on
// the server and on every device that downloads.
#include "ecole/ecole_data_service.h"
#include "ecole/terms.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

const QString anneeFigures = QStringLiteral("2025-2026");

// A and B follow the school year in the school screens; C follows none and only downloads.
class FiguresEcoleAuServeur : public TroisAppareils {
protected:
    const QStringList tous{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

    void SetUp() override
    {
        TroisAppareils::SetUp();
        Terms::setSecteur(QStringLiteral("ECOLE"));
        secteur = QStringLiteral("ECOLE");
        reglages = [this](const QString& appareil) {
            if (appareil == QLatin1String("C")) return;
            prefs().setString("annee", anneeFigures);
            EcoleDataService::suivreAnneeCourante(bdd().db());
        };
    }
    void TearDown() override
    {
        Terms::setSecteur(QString());
        TroisAppareils::TearDown();
    }

    static QString cle(const QString& s) { return QStringLiteral("APP-FIG-") + s; }
    static QString matricule(const QString& s) { return QStringLiteral("EF-") + s; }

    void inscrire(const QString& s)
    {
        bdd().insert(QStringLiteral("apprenants"), {{"code", matricule(s)}, {"nom", "Eleve"}, {"prenom", "Un"}, {"classe", "6B"}, {"section", "SC"},
                                                    {"tot_frais", 100.0}, {"paye", 0.0}, {"idm", idm}, {"id_suc", idsuc}, {"iu", cle(s)}, {"status", "0"}});
    }
    // The school fee taken from the learner on the current device, as the payment sheet writes it.
    void payer(const QString& s, const QString& iu, double montant)
    {
        bdd().insert(QStringLiteral("ventes"), {{"produit", "FRSC"},   {"id_produit", "FRSC"},       {"id_categorie", "FRSC"},
                                                {"qte", 1},            {"pv", montant},              {"tot_pv", montant},
                                                {"operation", anneeFigures}, {"barcode", matricule(s)}, {"status", "0"},
                                                {"idm", idm},          {"id_suc", idsuc},            {"iu", iu},
                                                {"facture", "FS" + iu}, {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2025-10-01"}});
    }
    double payeIci(const QString& s) { return bdd().db().scalaire(QStringLiteral("SELECT paye FROM apprenants WHERE iu = ?"), {cle(s)}).toDouble(); }
    QJsonObject auServeur(const QString& s)
    {
        return demo::ligneStockee(serveur(), QStringLiteral("apprenants"), idm, cle(s)).value_or(QJsonObject{{"paye", -1}});
    }

    // After two quiet turns the server and every device hold `paye`, and a further turn sends nothing.
    void partoutLePaye(const QString& s, double paye)
    {
        tour(tous + tous);
        if (HasFatalFailure()) return;
        EXPECT_NEAR(auServeur(s).value("paye").toVariant().toDouble(), paye, 0.001);
        for (const QString& a : tous) {
            SCOPED_TRACE(a.toStdString());
            sur(a);
            EXPECT_NEAR(payeIci(s), paye, 0.001);
            EXPECT_EQ(ecartsIci(), "");
        }
        const qsizetype depuis = marque();
        tour(tous);
        EXPECT_EQ(envoyesDepuis(depuis), QStringList());
    }
};

// A learner shared by the three devices; offline B takes 20 of his school fee while A's learner
// form saves a new first name with the paid fee it showed (0). Whichever device sends last, the
// server counts B's payment: 20 there and on every device.
TEST_F(FiguresEcoleAuServeur, UnApprenantModifieIciEtPayeLaGardeSonPayeDansLesDeuxOrdres)
{
    for (const auto& [nom, premiers] : {std::pair{"B puis A", QStringList{"B", "A", "C"}}, std::pair{"A puis B", QStringList{"A", "B", "C"}}}) {
        SCOPED_TRACE(nom);
        const QString s = QString::fromLatin1(nom).left(1);
        sur(QStringLiteral("A"));
        inscrire(s);
        tour(tous + tous);
        ASSERT_FALSE(HasFatalFailure());
        sur(QStringLiteral("B"));
        payer(s, QStringLiteral("PAI-FIG-") + s, 20);
        ASSERT_NEAR(payeIci(s), 20, 0.001);
        sur(QStringLiteral("A"));
        EXPECT_EQ(bdd().update(QStringLiteral("apprenants"), {{"prenom", "Deux"}, {"paye", 0.0}}, QStringLiteral("iu = ?"), {cle(s)}), 1);
        tour(premiers);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_NEAR(auServeur(s).value("paye").toVariant().toDouble(), 20, 0.001);
        partoutLePaye(s, 20);

    }
}

// Another device's payment of 30 of a learner's fee reaches the server before the learner, whom
// A then sends with nothing paid (or after him): the learner counts the payment the server holds
// as soon as both are there, and so does every device that downloads.
TEST_F(FiguresEcoleAuServeur, UnPaiementArriveAvantSonApprenantCompteDansSonPaye)
{
    for (const bool paiementDabord : {true, false}) {
        SCOPED_TRACE(paiementDabord ? "paiement d'abord" : "apprenant d'abord");
        const QString s = paiementDabord ? QStringLiteral("P") : QStringLiteral("F");
        const QJsonObject paiement{{"produit", "FRSC"}, {"id_produit", "FRSC"}, {"id_categorie", "FRSC"}, {"qte", 1}, {"pv", 30.0}, {"tot_pv", 30.0},
                                   {"operation", anneeFigures}, {"barcode", matricule(s)}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc},
                                   {"iu", "PAI-FIG-" + s}, {"facture", "FSPAI-FIG-" + s}, {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2025-10-01"}};
        if (paiementDabord) demo::stockerLignes(serveur(), QStringLiteral("ventes"), idm, {paiement});
        sur(QStringLiteral("A"));
        inscrire(s);
        passe(QStringLiteral("A"));
        ASSERT_FALSE(HasFatalFailure());
        if (!paiementDabord) {
            ASSERT_NEAR(auServeur(s).value("paye").toVariant().toDouble(), 0, 0.001);
            demo::stockerLignes(serveur(), QStringLiteral("ventes"), idm, {paiement});
        }
        EXPECT_NEAR(auServeur(s).value("paye").toVariant().toDouble(), 30, 0.001);
        partoutLePaye(s, 30);
    }
}

// A learner's copy that lacks columns, or carries another figure, sent to the server that holds
// his payments: the server's figure stands, the columns the copy lacks keep the server's values,
// and a payment cancelled there moves the learner, served again.
TEST_F(FiguresEcoleAuServeur, UneCopieEnvoyeeNeFixePasLePayeDuServeur)
{
    sur(QStringLiteral("A"));
    inscrire(QStringLiteral("X"));
    payer(QStringLiteral("X"), QStringLiteral("PAI-FIG-X"), 45);
    tour(tous);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NEAR(auServeur(QStringLiteral("X")).value("paye").toVariant().toDouble(), 45, 0.001);
    demo::stockerLignes(serveur(), QStringLiteral("apprenants"), idm,
                        {QJsonObject{{"iu", cle("X")}, {"code", matricule("X")}, {"idm", idm}, {"id_suc", idsuc}, {"paye", 0}, {"status", "0"}}});
    EXPECT_NEAR(auServeur(QStringLiteral("X")).value("paye").toVariant().toDouble(), 45, 0.001);
    EXPECT_EQ(auServeur(QStringLiteral("X")).value("nom").toString(), "Eleve");
    auto paiement = demo::ligneStockee(serveur(), QStringLiteral("ventes"), idm, QStringLiteral("PAI-FIG-X"));
    ASSERT_TRUE(paiement.has_value());
    paiement->insert(QStringLiteral("status"), QStringLiteral("1"));
    const qint64 avant = demo::numerosStockes(serveur(), QStringLiteral("apprenants"), idm).value(cle("X"));
    demo::stockerLignes(serveur(), QStringLiteral("ventes"), idm, {*paiement});
    EXPECT_NEAR(auServeur(QStringLiteral("X")).value("paye").toVariant().toDouble(), 0, 0.001);
    EXPECT_GT(demo::numerosStockes(serveur(), QStringLiteral("apprenants"), idm).value(cle("X")), avant);
    partoutLePaye(QStringLiteral("X"), 0);
}
}
}
