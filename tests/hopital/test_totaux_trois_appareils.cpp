// A consultation's, a stay's and a patient in a bed's paid amounts, kept on rows the devices send as a value, end at
// the sum of their receipts on every device and on the server, whichever device sends first: A
// and B change the receipts offline, C only downloads in the background.
#include "services/database_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

class TotauxHopitalTroisAppareils : public TroisAppareils, public ::testing::WithParamInterface<TotalPartage> {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOPITAL");
    }
};

// A live receipt under the key REC-<s>-<cle>: of consultation CS-<s> or of stay HOS-<s>.
void recu(TroisAppareils& t, const QString& s, const QString& cle, bool sejour, double montant)
{
    QVariantMap l{{"pv", montant},      {"tot_pv", montant}, {"qte", 1},        {"status", "0"},
                  {"idm", t.idm},       {"id_suc", t.idsuc}, {"iu", QStringLiteral("REC-%1-%2").arg(s, cle)},
                  {"date_operation", "2025-10-01"}};
    if (sejour) {
        l.insert({{"nature", "HOSPITALISATION"}, {"id_produit", QStringLiteral("HOS-%1").arg(s)}, {"produit", "Hospitalisation"}});
    } else {
        l.insert({{"nature", "CONSULTATION"}, {"id_categorie", "CONSULTATION"}, {"id_produit", QStringLiteral("CS-%1").arg(s)}, {"produit", "Consultation"}});
    }
    bdd().insert(QStringLiteral("ventes"), l);
}

// That receipt cancelled here.
void annuler(const QString& s, const QString& cle)
{
    EXPECT_EQ(bdd().update(QStringLiteral("ventes"), {{"status", "1"}}, QStringLiteral("iu = ?"), {QStringLiteral("REC-%1-%2").arg(s, cle)}), 1);
}

double recusVifs(const QString& produit)
{
    return bdd().db().scalaire(QStringLiteral("SELECT TOTAL(pv) FROM ventes WHERE id_produit = ? AND status = '0'"), {produit}).toDouble();
}

const TotalPartage totauxHopital[] = {
    // A consultation paid 30; offline A cancels that receipt and B takes 45.
    {"consultation", "consultations", "montant_paye", [](const QString& s) { return QStringLiteral("CS-%1").arg(s); },
     [](TroisAppareils& t, const QString& s) {
         bdd().insert(QStringLiteral("consultations"), {{"iu", QStringLiteral("CS-%1").arg(s)}, {"id_patient", QStringLiteral("PAT-%1").arg(s)},
                                                        {"cout_consultation", 100.0}, {"montant_paye", 0.0}, {"statut_paiement", "Non Payé"},
                                                        {"idm", t.idm}, {"id_suc", t.idsuc}, {"status", "0"}});
         recu(t, s, "trente", false, 30);
     },
     [](TroisAppareils&, const QString& s) { annuler(s, "trente"); }, [](TroisAppareils& t, const QString& s) { recu(t, s, "quarante-cinq", false, 45); },
     [](TroisAppareils&, const QString& s) { return recusVifs(QStringLiteral("CS-%1").arg(s)); }, 45},
    // A discharged stay paid 200; offline A takes 20 more, B cancels the 200 and takes 30.
    {"séjour", "litigeHopital", "paye", [](const QString& s) { return QStringLiteral("LIT-%1").arg(s); },
     [](TroisAppareils& t, const QString& s) {
         bdd().insert(QStringLiteral("litigeHopital"), {{"iu", QStringLiteral("LIT-%1").arg(s)}, {"iu_hospital", QStringLiteral("HOS-%1").arg(s)},
                                                        {"idpatient", QStringLiteral("PAT-%1").arg(s)}, {"patient", "Patient"}, {"montant", 500.0},
                                                        {"paye", 0.0}, {"idm", t.idm}, {"id_suc", t.idsuc}, {"status", 0}});
         recu(t, s, "deux-cents", true, 200);
     },
     [](TroisAppareils& t, const QString& s) { recu(t, s, "vingt", true, 20); },
     [](TroisAppareils& t, const QString& s) {
         annuler(s, "deux-cents");
         recu(t, s, "trente", true, 30);
     },
     [](TroisAppareils&, const QString& s) { return recusVifs(QStringLiteral("HOS-%1").arg(s)); }, 50},
    // A patient in a bed paid 100 for his stay; offline A cancels it, B takes 40 and A 15.
    {"patient hospitalisé", "patients", "total_paye_hospit", [](const QString& s) { return QStringLiteral("PAT-%1").arg(s); },
     [](TroisAppareils& t, const QString& s) {
         bdd().insert(QStringLiteral("patients"), {{"iu", QStringLiteral("PAT-%1").arg(s)}, {"iu_hospital", QStringLiteral("HOS-%1").arg(s)}, {"nom", "Patient"},
                                                   {"total_paye_hospit", 0.0}, {"total_hospit", 0.0}, {"idm", t.idm}, {"id_suc", t.idsuc}});
         recu(t, s, "cent", true, 100);
     },
     [](TroisAppareils& t, const QString& s) {
         annuler(s, "cent");
         recu(t, s, "quinze", true, 15);
     },
     [](TroisAppareils& t, const QString& s) { recu(t, s, "quarante", true, 40); },
     [](TroisAppareils&, const QString& s) { return recusVifs(QStringLiteral("HOS-%1").arg(s)); }, 55},
};

TEST_P(TotauxHopitalTroisAppareils, LeTotalEstLaSommeDeSesRecusSurChaqueAppareilEtAuServeurDansLesDeuxOrdres) { deroulerDansLesDeuxOrdres(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Hopital, TotauxHopitalTroisAppareils, ::testing::ValuesIn(totauxHopital));
}
}
