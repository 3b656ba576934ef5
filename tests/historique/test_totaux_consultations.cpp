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
#include "scripts_sync.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/schema/totaux_liste.h"
#include <functional>

using namespace zolt;

namespace {

// Checks that the paid amount stored on a consultation agrees with the receipts held in the sales
// table, whichever operation last changed them. Each test lists its operations as a table of named
// steps run in order on one database, so a step starts from what the previous ones left. After
// every step the stored amount and payment status are read back, and the database's totals are
// compared with freshly computed ones. The first test follows a consultation created here; the
// second follows one received from the server without its receipts.
class TotauxConsultations : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"role", "Admin"}, {"secteur", "HOPITAL"}, {"nom", "Agent"},
                                                          {"email", "agent@clinique.cd"}})
            prefs().setString(k, v);
        // The clock is fixed, so time moves only when a test advances it.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)));
        // The patient that the consultations of both tests refer to by the key P1.
        bdd().insert("patients", {{"iu", "P1"}, {"nom", "Kabila"}, {"prenom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    // Gives an empty map when no row has this key, so a caller can tell a missing consultation
    // from one whose amount is zero.
    QVariantMap consultation(const QString& iu) { return bdd().rawQuery("SELECT * FROM consultations WHERE iu = ?", {iu}).value(0); }
    double recus(const QString& iu)
    {
        // TOTAL gives 0 where SUM would give null when no row matches, so the comparison still
        // holds once the last receipt is deleted. Only rows with status 0 count as live.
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
    // With a cost of 5000 and 2000 paid at once, the consultation starts partly paid, which leaves
    // room for two payments of 1500.
    c.cout = 5000;
    c.paye = 2000;
    // Filled in by the first step and captured by reference, so the later steps act on the
    // consultation that step created.
    QString iu;
    const auto payer = [&](double montant) {
        // Moves the fixed clock on by a second, so two payments of the same amount do not also
        // share the same time.
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        QString erreur;
        EXPECT_FALSE(hopital::payerConsultation({"P1", "Kabila Jean", iu, montant, "Cash"}, &erreur).isEmpty()) << erreur.toStdString();
    };
    const auto supprimerDernier = [&] {
        // The highest id among the live receipts is the latest one. A deleted receipt leaves this
        // selection, so calling the step twice removes two different receipts.
        const qint64 id = bdd().db().scalaire("SELECT MAX(id) FROM ventes WHERE id_produit = ? AND status = '0'", {iu}).toLongLong();
        // This message is the expected outcome: the sale is deleted, but its product field holds a
        // consultation's key, so there is no product whose stock could be updated.
        EXPECT_EQ(SuppressionVente::supprimerLocale(bdd(), id, "M1", "S1", "Agent"), "Vente supprimée mais produit non trouvé pour mise à jour du stock.");
    };
    // Both calls carry the same receipt key, SRV-C1, and differ only in status. The second
    // therefore cancels the receipt brought by the first and does not add another.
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
    // The amounts add up from step to step: 2000, then 3500, then 5000, which reaches the cost and
    // turns the status to Payé. Deleting the last 1500 gives 3500, the server's 500 gives 4000,
    // and its cancellation gives 3500 again. The two receipts left, 2000 and 1500, are then
    // deleted, down to 0 and Non Payé. Changing the order or one amount shifts every later
    // expectation.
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
        // Stops the test if the consultation was not saved, since an empty key would make every
        // later check meaningless.
        ASSERT_FALSE(iu.isEmpty());
        const QVariantMap l = consultation(iu);
        EXPECT_DOUBLE_EQ(l.value("montant_paye").toDouble(), e.paye);
        // Compares the stored amount with the receipts themselves, so an error in the table of
        // expected amounts cannot hide a drift between the two.
        EXPECT_DOUBLE_EQ(l.value("montant_paye").toDouble(), recus(iu));
        EXPECT_EQ(l.value("statut_paiement").toString(), e.statut);
        // Each entry is a total whose kept value differs from the freshly computed one, so a
        // single entry fails the step and prints both values.
        for (const auto& x : totaux::ecarts(bdd().db()))
            ADD_FAILURE() << x.total.toStdString() << " [" << x.cle.toStdString() << "] " << x.tenu << " / " << x.frais;
    }
    // A deletion made here sends the consultation again.
    EXPECT_EQ(consultation(iu).value("etat").toString(), "no");
}

// A consultation of another device, received from the server with its paid amount and none of its
// receipts: it keeps the server's figure through every road here and is never compared with a
// sum of no receipt, until its first receipt arrives here.
TEST_F(TotauxConsultations, UneConsultationRecueSansSesRecusGardeLeChiffreDuServeur)
{
    const auto recevoir = [&] {
        demo::stockerLignes(serveur(), "consultations", "M1",
                            {QJsonObject{{"iu", "CSRV"}, {"id_patient", "P1"}, {"cout_consultation", 5000}, {"montant_paye", 3000}, {"statut_paiement", "Incomplet"},
                                         {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}});
        // Switched on for the import alone and switched back once it has finished, so the other
        // steps run with the setting off.
        prefs().setString("internet_only", "oui");
        prefs().remove("mirror_last_ms");
        attendre(MirrorService::instance().importSilencieux());
        prefs().setString("internet_only", "non");
    };
    // Brings in one live receipt for the given consultation. Each call uses its own key, so
    // receipts add up and none replaces another; the invoice number follows from the key, SRV-A
    // giving FSRV-A.
    const auto recuServeur = [&](const QString& consultation, const QString& cle, double pv) {
        JournalPullService::appliquerJournal(bdd().db(), "ventes",
                                             {{{"produit", "Consultation"}, {"id_produit", consultation}, {"id_categorie", "CONSULTATION"}, {"nature", "CONSULTATION"},
                                               {"qte", 1}, {"pv", pv}, {"tot_pv", pv}, {"status", 0}, {"iu", cle}, {"facture", "F" + cle},
                                               {"operation", "Sortie"}, {"date_operation", "2026-12-18"}}},
                                             "M1", "S1");
    };
    hopital::Consultation c;
    c.iuPatient = "P1";
    c.nom = "Kabila";
    c.prenom = "Jean";
    c.champs = {{"motif_consultation", "Toux"}, {"diagnostic", "Grippe"}, {"traitement", "Repos"}};
    c.cout = 5000;
    c.paye = 1000;
    QString autre;
    struct Route {
        const char* quoi;
        std::function<void()> faire;
    };
    // The steps in the middle touch only the other consultation, to show that working out its
    // total leaves the received one alone. Importing again at the end checks that a second arrival
    // changes nothing either.
    const QList<Route> routes{
        {"reçue du serveur", recevoir},
        {"une autre consultation enregistrée et payée", [&] {
             autre = hopital::enregistrerConsultation(c).cle;
             // Inside this function the assertion leaves only the step, not the whole test; it
             // prevents a payment on a consultation that was not saved.
             ASSERT_FALSE(autre.isEmpty());
             QString erreur;
             Horloge::fixer(Horloge::maintenant().addSecs(1));
             EXPECT_FALSE(hopital::payerConsultation({"P1", "Kabila Jean", autre, 500, "Cash"}, &erreur).isEmpty()) << erreur.toStdString();
         }},
        {"un reçu de l'autre reçu du serveur", [&] { recuServeur(autre, "SRV-A", 250); }},
        {"reçue encore du serveur", recevoir},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.quoi);
        r.faire();
        const QVariantMap l = consultation("CSRV");
        ASSERT_FALSE(l.isEmpty());
        // No receipt of this consultation is here yet, so recomputing from receipts would give 0
        // in place of 3000.
        EXPECT_DOUBLE_EQ(l.value("montant_paye").toDouble(), 3000);
        EXPECT_EQ(l.value("statut_paiement").toString(), "Incomplet");
        // Still marked ok: none of these steps may flag the received consultation for sending,
        // unlike the deletion in the first test, which leaves no.
        EXPECT_EQ(l.value("etat").toString(), "ok");
        for (const auto& x : totaux::ecarts(bdd().db()))
            ADD_FAILURE() << x.total.toStdString() << " [" << x.cle.toStdString() << "] " << x.tenu << " / " << x.frais;
    }
    // 1000 paid on creation, 500 paid afterwards and 250 received from the server.
    EXPECT_DOUBLE_EQ(consultation(autre).value("montant_paye").toDouble(), 1750);
    // Its first receipt here, received too: its receipts here define it, and its flag stays.
    recuServeur("CSRV", "SRV-B", 500);
    // The sum of the receipts replaces the server's figure and is not added to it: 500, not 3500.
    // Being above zero and below the cost of 5000, it keeps the status Incomplet.
    EXPECT_DOUBLE_EQ(consultation("CSRV").value("montant_paye").toDouble(), 500);
    EXPECT_EQ(consultation("CSRV").value("statut_paiement").toString(), "Incomplet");
    EXPECT_EQ(consultation("CSRV").value("etat").toString(), "ok");
    EXPECT_TRUE(totaux::ecarts(bdd().db()).isEmpty());
}
}
