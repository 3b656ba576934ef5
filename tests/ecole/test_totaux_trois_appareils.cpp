// A learner's paid school fee and an enrolment's paid total, kept on rows the devices send as a
// value, end at the sum of the payments on every device and on the server, whichever device
// sends first: A and B in the school screens change a learner's payments offline, C only
// downloads in the background and follows no school year.
#include "ecole/ecole_data_service.h"
#include "ecole/terms.h"
#include "historique/suppression_vente.h"
#include "services/database_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

const QString annee = QStringLiteral("2025-2026");

// The three devices of a school: a device that follows a year works in the school screens, which
// copy it where the database's totals read it.
class EcoleTroisAppareils : public TroisAppareils {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        Terms::setSecteur(QStringLiteral("ECOLE"));
        secteur = QStringLiteral("ECOLE");
        reglages = [this](const QString& appareil) {
            const QString a = anneeDe(appareil);
            if (a.isEmpty()) return;
            prefs().setString("annee", a);
            EcoleDataService::suivreAnneeCourante(bdd().db());
        };
    }
    void TearDown() override
    {
        Terms::setSecteur(QString());
        TroisAppareils::TearDown();
    }
    // A and B follow the year; C never chose one.
    virtual QString anneeDe(const QString& appareil) const { return appareil == QLatin1String("C") ? QString() : annee; }
};

class TotauxEcoleTroisAppareils : public EcoleTroisAppareils, public ::testing::WithParamInterface<TotalPartage> {};

QString eleve(const QString& s) { return QStringLiteral("E%1-1").arg(s); }

void apprenants(TroisAppareils& t, const QString& s)
{
    for (int i = 1; i <= 4; ++i)
        bdd().insert(QStringLiteral("apprenants"), {{"code", QStringLiteral("E%1-%2").arg(s).arg(i)}, {"nom", "Eleve"}, {"prenom", QString::number(i)},
                                                    {"classe", "6B"}, {"section", "SC"}, {"tot_frais", 100.0}, {"idm", t.idm}, {"id_suc", t.idsuc},
                                                    {"iu", QStringLiteral("APP-%1-%2").arg(s).arg(i)}, {"status", "0"}});
}

// A payment of the learner E<s>-1 of that fee, under the key PAI-<cle>.
void payer(TroisAppareils& t, const QString& s, const QString& cle, const char* frais, double montant)
{
    const QString iu = QStringLiteral("PAI-%1-%2").arg(s, cle);
    bdd().insert(QStringLiteral("ventes"), {{"produit", frais},      {"id_produit", frais},          {"id_categorie", frais},
                                            {"qte", 1},              {"pv", montant},                {"tot_pv", montant},
                                            {"operation", annee},    {"barcode", eleve(s)},          {"status", "0"},
                                            {"idm", t.idm},          {"id_suc", t.idsuc},            {"iu", iu},
                                            {"facture", "FS" + iu},  {"nature", "PAIEMENT FRAIS"},   {"date_operation", "2025-10-01"}});
}

// The history's deletion of that payment.
void supprimer(TroisAppareils& t, const QString& s, const QString& cle)
{
    const QString iu = QStringLiteral("PAI-%1-%2").arg(s, cle);
    const qint64 id = bdd().db().scalaire(QStringLiteral("SELECT id FROM ventes WHERE iu = ?"), {iu}).toLongLong();
    ASSERT_GT(id, 0) << iu.toStdString();
    SuppressionVente::supprimerLocale(bdd(), id, t.idm, t.idsuc, QStringLiteral("Caissier"));
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT status || etat FROM ventes WHERE id = ?"), {id}).toString(), "1no");
}

double frsc(TroisAppareils&, const QString& s)
{
    return bdd().db().scalaire(QStringLiteral("SELECT TOTAL(pv) FROM ventes WHERE barcode = ? AND id_categorie = 'FRSC' AND operation = ? AND status = '0'"),
                               {eleve(s), annee}).toDouble();
}
double toutLAnnee(TroisAppareils&, const QString& s)
{
    return bdd().db().scalaire(QStringLiteral("SELECT TOTAL(pv) FROM ventes WHERE barcode = ? AND nature = 'PAIEMENT FRAIS' AND operation = ? AND status = '0'"),
                               {eleve(s), annee}).toDouble();
}

const TotalPartage totauxEcole[] = {
    // A pays 10 for E1 and all synchronise; offline A deletes it and B pays 24.
    {"frais scolaire supprimé ici, payé là", "apprenants", "paye", [](const QString& s) { return QStringLiteral("APP-%1-1").arg(s); },
     [](TroisAppareils& t, const QString& s) {
         apprenants(t, s);
         payer(t, s, "dix", "FRSC", 10);
     },
     [](TroisAppareils& t, const QString& s) { supprimer(t, s, "dix"); }, [](TroisAppareils& t, const QString& s) { payer(t, s, "vingt-quatre", "FRSC", 24); },
     frsc, 24},
    // Both pay the school fee offline.
    {"frais scolaire payé des deux côtés", "apprenants", "paye", [](const QString& s) { return QStringLiteral("APP-%1-1").arg(s); },
     [](TroisAppareils& t, const QString& s) {
         apprenants(t, s);
         payer(t, s, "dix", "FRSC", 10);
     },
     [](TroisAppareils& t, const QString& s) { payer(t, s, "cinq", "FRSC", 5); }, [](TroisAppareils& t, const QString& s) { payer(t, s, "six", "FRSC", 6); },
     frsc, 21},
    // The enrolment counts every fee of its year: A pays another fee, B deletes A's first payment
    // and pays 3.
    {"inscription", "inscriptions_ecole", "montant_paye", [](const QString& s) { return QStringLiteral("INS-%1").arg(s); },
     [](TroisAppareils& t, const QString& s) {
         apprenants(t, s);
         bdd().insert(QStringLiteral("inscriptions_ecole"), {{"iu", QStringLiteral("INS-%1").arg(s)}, {"matricule", eleve(s)}, {"annee_scolaire", annee},
                                                             {"classe", "6B"}, {"section", "SC"}, {"frais_total", 100.0}, {"montant_paye", 0.0},
                                                             {"idm", t.idm}, {"id_suc", t.idsuc}, {"status", "0"}});
         payer(t, s, "dix", "FRSC", 10);
     },
     [](TroisAppareils& t, const QString& s) { payer(t, s, "sept", "FRAC", 7); },
     [](TroisAppareils& t, const QString& s) {
         supprimer(t, s, "dix");
         payer(t, s, "trois", "FRSC", 3);
     },
     toutLAnnee, 10},
};

TEST_P(TotauxEcoleTroisAppareils, LeTotalEstLaSommeDeSesLignesSurChaqueAppareilEtAuServeurDansLesDeuxOrdres) { deroulerDansLesDeuxOrdres(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Ecole, TotauxEcoleTroisAppareils, ::testing::ValuesIn(totauxEcole));

// Two devices that follow different school years count a learner's fee of their own year: a
// reception that leaves each at its own count sends nothing, so neither sets the other's figure
// back and forth.
class TotauxEcoleDeuxAnnees : public EcoleTroisAppareils {
protected:
    QString anneeDe(const QString& appareil) const override { return appareil == QLatin1String("B") ? QStringLiteral("2026-2027") : annee; }
};

TEST_F(TotauxEcoleDeuxAnnees, DesAppareilsDAnneesDifferentesNeSeRenvoientPasLeTotalSansFin)
{
    const QStringList tous{"A", "B", "C"};
    sur("A");
    apprenants(*this, "Y");
    payer(*this, "Y", "dix", "FRSC", 10);
    tour(tous);
    // B pays next year's fee, A this year's, each offline.
    sur("B");
    bdd().insert(QStringLiteral("ventes"), {{"produit", "FRSC"}, {"id_produit", "FRSC"}, {"id_categorie", "FRSC"}, {"qte", 1}, {"pv", 7.0}, {"tot_pv", 7.0},
                                            {"operation", "2026-2027"}, {"barcode", eleve("Y")}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc},
                                            {"iu", "PAI-Y-sept"}, {"facture", "FSPAI-Y-sept"}, {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2026-10-01"}});
    sur("A");
    payer(*this, "Y", "trois", "FRSC", 3);
    tour(tous + tous + tous);
    if (HasFatalFailure()) return;
    sur("A");
    EXPECT_NEAR(ici("apprenants", "paye", "APP-Y-1"), 13, 0.001);
    sur("B");
    EXPECT_NEAR(ici("apprenants", "paye", "APP-Y-1"), 7, 0.001);
    const qsizetype depuis = marque();
    tour(tous + tous);
    EXPECT_EQ(envoyesDepuis(depuis), QStringList());
}
}
}
