// A consultation's paid amount after each road that writes or removes one of its receipts: the
// consultation's record, a payment, a receipt deleted from the sales history, a receipt received
// from the server and cancelled there. It equals its live receipts, its status follows, and so
// does every other total the database keeps.
#include "fixture.h"
#include "historique/suppression_vente.h"
#include "hopital/consultation_dialog.h"
#include "hopital/paiement_consultation.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/journal_pull_service.h"
#include "services/schema/totaux_liste.h"
#include <functional>

using namespace zolt;

namespace {

class TotauxConsultations : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"role", "Admin"}, {"secteur", "HOPITAL"}, {"nom", "Agent"},
                                                          {"email", "agent@clinique.cd"}})
            prefs().setString(k, v);
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)));
        bdd().insert("patients", {{"iu", "P1"}, {"nom", "Kabila"}, {"prenom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    QVariantMap consultation(const QString& iu) { return bdd().rawQuery("SELECT * FROM consultations WHERE iu = ?", {iu}).value(0); }
    double recus(const QString& iu)
    {
        return bdd().db().scalaire("SELECT TOTAL(pv) FROM ventes WHERE id_produit = ? AND status = '0'", {iu}).toDouble();
    }
};

TEST_F(TotauxConsultations, ChaqueRouteLaisseLeTotalPayeEgalASesRecus)
{
    hopital::Consultation c;
    c.iuPatient = "P1";
    c.nom = "Kabila";
    c.prenom = "Jean";
    c.champs = {{"motif_consultation", "Fièvre"}, {"diagnostic", "Paludisme"}, {"traitement", "Artésunate"}};
    c.cout = 5000;
    c.paye = 2000;
    QString iu;
    const auto payer = [&](double montant) {
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        QString erreur;
        EXPECT_FALSE(hopital::payerConsultation({"P1", "Kabila Jean", iu, montant, "Cash"}, &erreur).isEmpty()) << erreur.toStdString();
    };
    const auto supprimerDernier = [&] {
        const qint64 id = bdd().db().scalaire("SELECT MAX(id) FROM ventes WHERE id_produit = ? AND status = '0'", {iu}).toLongLong();
        EXPECT_EQ(SuppressionVente::supprimerLocale(bdd(), id, "M1", "S1", "Agent"), "Vente supprimée mais produit non trouvé pour mise à jour du stock.");
    };
    const auto recu = [&](int status) {
        JournalPullService::appliquerJournal(bdd().db(), "ventes",
                                             {{{"produit", "Consultation"}, {"id_produit", iu}, {"id_categorie", "CONSULTATION"}, {"nature", "CONSULTATION"},
                                               {"qte", 1}, {"pv", 500}, {"tot_pv", 500}, {"status", status}, {"iu", "SRV-C1"}, {"facture", "FSSRV"},
                                               {"operation", "Sortie"}, {"date_operation", "2026-12-18"}}},
                                             "M1", "S1");
    };
    struct Etape {
        const char* route;
        std::function<void()> faire;
        double paye;
        const char* statut;
    };
    const QList<Etape> etapes{
        {"la consultation, 2000 payés", [&] { iu = hopital::enregistrerConsultation(c).cle; }, 2000, "Incomplet"},
        {"un paiement de 1500", [&] { payer(1500); }, 3500, "Incomplet"},
        {"un paiement de 1500 encore", [&] { payer(1500); }, 5000, "Payé"},
        {"le dernier reçu supprimé de l'historique", supprimerDernier, 3500, "Incomplet"},
        {"un reçu reçu du serveur", [&] { recu(0); }, 4000, "Incomplet"},
        {"le même annulé sur le serveur", [&] { recu(1); }, 3500, "Incomplet"},
        {"les deux reçus restants supprimés", [&] {
             supprimerDernier();
             supprimerDernier();
         }, 0, "Non Payé"},
    };
    for (const Etape& e : etapes) {
        SCOPED_TRACE(e.route);
        e.faire();
        ASSERT_FALSE(iu.isEmpty());
        const QVariantMap l = consultation(iu);
        EXPECT_DOUBLE_EQ(l.value("montant_paye").toDouble(), e.paye);
        EXPECT_DOUBLE_EQ(l.value("montant_paye").toDouble(), recus(iu));
        EXPECT_EQ(l.value("statut_paiement").toString(), e.statut);
        for (const auto& x : totaux::ecarts(bdd().db()))
            ADD_FAILURE() << x.total.toStdString() << " [" << x.cle.toStdString() << "] " << x.tenu << " / " << x.frais;
    }
    // A deletion made here sends the consultation again.
    EXPECT_EQ(consultation(iu).value("etat").toString(), "no");
}
}
