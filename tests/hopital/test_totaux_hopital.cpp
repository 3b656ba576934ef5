// A stay's paid amount and the patient's stay and consultation totals after each road that writes,
// cancels or removes their rows: a billed care, payments during the stay, the discharge, a payment
// of the unpaid balance from its screen, receipts deleted from the sales history, a receipt
// received from the server and cancelled there, records and patients the server sends again, a
// consultation and its payments. Each equals its rows wherever they are here, and keeps the figure
// it came with where none are.
#include "historique/suppression_vente.h"
#include "hopital/consultation_dialog.h"
#include "hopital/litiges_hopital.h"
#include "hopital/paiement_consultation.h"
#include "hopital/sejour_hopital.h"
#include "outils_hopital.h"
#include "services/fusion_lignes.h"
#include "services/journal_pull_service.h"
#include "services/schema/totaux_hopital.h"
#include "services/schema/totaux_liste.h"
#include "services/schema/version_v72.h"
#include <QLineEdit>
#include <algorithm>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

class TotauxHopital : public HopitalTest {
protected:
    static QVariantMap patientP1() { return ligne("SELECT * FROM patients WHERE iu = 'P1'"); }
    static double recus(const QString& sejour)
    {
        return bdd().db().scalaire("SELECT TOTAL(pv) FROM ventes WHERE id_produit = ? AND status = '0'", {sejour}).toDouble();
    }
    // No kept total differs from its rows (only those named, when given).
    static void sansEcart(const QStringList& noms = {})
    {
        for (const QString& nom : noms)
            EXPECT_TRUE(std::any_of(totaux::liste().cbegin(), totaux::liste().cend(), [&](const totaux::TotalTenu& t) { return t.nom == nom; }))
                << nom.toStdString();
        for (const QString& nom : noms.isEmpty() ? QStringList{QString()} : noms)
            for (const auto& x : totaux::ecarts(bdd().db(), nom))
                ADD_FAILURE() << x.total.toStdString() << " [" << x.cle.toStdString() << "] " << x.tenu << " / " << x.frais;
    }
    static const QStringList& totauxDuSejour()
    {
        static const QStringList n{"litigeHopital.paye", "patients.total_paye_hospit", "patients.total_hospit", "patients.total_paye"};
        return n;
    }
    static void supprimerDeLHistorique(const QString& idProduit, const char* quel)
    {
        const qint64 id = bdd().db().scalaire(QStringLiteral("SELECT %1(id) FROM ventes WHERE id_produit = ? AND status = '0'").arg(quel), {idProduit}).toLongLong();
        ASSERT_GT(id, 0);
        EXPECT_EQ(SuppressionVente::supprimerLocale(bdd(), id, "M1", "S1", "Agent Mbuyi"), "Vente supprimée mais produit non trouvé pour mise à jour du stock.");
    }
    static void recuDuServeur(const QString& sejour, const QString& iu, double pv, int status)
    {
        JournalPullService::appliquerJournal(bdd().db(), "ventes",
                                             {{{"produit", "Paiement frais hospitalisation"}, {"id_produit", sejour}, {"id_categorie", " HOSPITALISATION"},
                                               {"nature", "HOSPITALISATION"}, {"qte", 1}, {"pv", pv}, {"tot_pv", pv}, {"status", status}, {"iu", iu},
                                               {"facture", "FS" + iu}, {"operation", "Sortie"}, {"date_operation", "2026-12-18"}}},
                                             "M1", "S1");
    }
    // A row as the server sends it again, merged by its key as the mirror does.
    static void renvoyeParLeServeur(const QString& table, const QVariantMap& l)
    {
        FusionLignes f(bdd().db(), table);
        f.fusionner({{"iu", l.value("iu")}, {"idm", "M1"}, {"id_suc", "S1"}}, f.valeurs(l, {}, {{"idm", "M1"}, {"id_suc", "S1"}, {"etat", "ok"}}));
    }
    // The stays the unpaid-balances screen lists, with their balance as it shows it.
    QStringList litigesAffiches()
    {
        auto* e = ouvrir<LitigeHopitalScreen>(1366);
        QStringList l;
        for (auto* c : e->cartes()) l << c->titre()->text() + " " + c->sousTitre()->text().section("Solde : ", 1);
        return l;
    }
};

TEST_F(TotauxHopital, ChaqueRouteLaisseLeSejourEtLePatientEgauxALeursLignes)
{
    const QString sejour = sejourKabila();
    const hopital::LitOccupe lit{"L1", "A", "P1", "Kabila Jean", sejour, 20};
    QString erreur;
    const qint64 soin = hopital::ajouterSoin(lit, {"Perfusion", "30", "10", "5", "1 poche", "Matin", "08:00", "Injection", "2026-12-15", "Inf. Mado", "I1"}, &erreur);
    ASSERT_GT(soin, 0) << erreur.toStdString();
    const auto payerSejour = [&](double m) {
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        EXPECT_FALSE(hopital::payerSejour(lit, m, &erreur).isEmpty()) << erreur.toStdString();
    };
    // The balance's payment through its screen: the card's menu, the dialog's amount.
    const auto payerAuGuichet = [&](const char* montant) {
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        auto* e = ouvrir<LitigeHopitalScreen>(1366);
        actionCarte(e, "Kabila Jean", "payer");
        QDialog* d = dialogueOuvert("DialoguePayerLitige");
        ASSERT_NE(d, nullptr);
        saisir(d, "montant", montant);
        cliquer(d, "enregistrer");
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
    };
    // What the server later sends back of the balance and of the patient, with figures of its own,
    // once their upload is done.
    const auto renvoyes = [&] {
        bdd().db().exec("UPDATE litigeHopital SET etat = 'ok'; UPDATE patients SET etat = 'ok'");
        QVariantMap l = ligne("SELECT * FROM litigeHopital WHERE iu_hospital = ?", {sejour});
        l.remove("id");
        l["paye"] = 999;
        renvoyeParLeServeur("litigeHopital", l);
        QVariantMap p = patientP1();
        p.remove("id");
        p["total_paye_hospit"] = 998;
        p["total_hospit"] = 997;
        renvoyeParLeServeur("patients", p);
    };
    hopital::Consultation c;
    c.iuPatient = "P1";
    c.nom = "Kabila";
    c.prenom = "Jean";
    c.champs = {{"motif_consultation", "Fièvre"}, {"diagnostic", "Paludisme"}, {"traitement", "Artésunate"}};
    c.cout = 100;
    c.paye = 30;
    QString consultation;
    const auto payerConsultation = [&](double m) {
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        EXPECT_FALSE(hopital::payerConsultation({"P1", "Kabila Jean", consultation, m, "Cash"}, &erreur).isEmpty()) << erreur.toStdString();
    };

    struct Etape {
        const char* route;
        std::function<void()> faire;
        double payeSejour, factureSejour;   // the patient's stay totals
        double payeLitige;                  // the balance's paid amount, -1 before the discharge
        QStringList affiches;               // what the unpaid-balances screen lists
        double payeConsultation;
        const char* drapeauLitige = nullptr;   // the balance's upload flag, when checked
    };
    const QStringList rien;
    const QList<Etape> etapes{
        {"un soin pointé sur la facture", [&] { EXPECT_TRUE(hopital::pointerSoin(lit, {soin, "Perfusion", "Inf. Mado", 30, 10, 5, true, "60"}, &erreur)); }, 0,
         60, -1, rien, 0},
        {"un paiement de 100 pendant le séjour", [&] { payerSejour(100); }, 100, 60, -1, rien, 0},
        {"un paiement de 50", [&] { payerSejour(50); }, 150, 60, -1, rien, 0},
        {"le premier reçu supprimé de l'historique", [&] { supprimerDeLHistorique(sejour, "MIN"); }, 50, 60, -1, rien, 0},
        {"un soin annulé", [&] { EXPECT_TRUE(hopital::supprimerSoin(soin)); }, 50, 60, -1, rien, 0},
        // 60 of care and 3 days at 20.
        {"la sortie", [&] { EXPECT_FALSE(hopital::sortirPatient(lit, &erreur).cle.isEmpty()) << erreur.toStdString(); }, 50, 120, 50,
         {"Kabila Jean 70.00"}, 0},
        {"le solde payé à son écran", [&] { payerAuGuichet("70"); }, 120, 120, 120, rien, 0},
        {"ce reçu supprimé de l'historique", [&] { supprimerDeLHistorique(sejour, "MAX"); }, 50, 120, 50, {"Kabila Jean 70.00"}, 0, "no"},
        {"un reçu de 30 reçu du serveur", [&] { recuDuServeur(sejour, "SRV-H1", 30, 0); }, 80, 120, 80, {"Kabila Jean 40.00"}, 0},
        {"le même annulé sur le serveur", [&] { recuDuServeur(sejour, "SRV-H1", 30, 1); }, 50, 120, 50, {"Kabila Jean 70.00"}, 0, "no"},
        {"le solde et le patient renvoyés par le serveur", renvoyes, 50, 120, 50, {"Kabila Jean 70.00"}, 0, "ok"},
        {"une consultation, 30 payés", [&] { consultation = hopital::enregistrerConsultation(c).cle; }, 50, 120, 50, {"Kabila Jean 70.00"}, 30},
        {"un paiement de la consultation de 20", [&] { payerConsultation(20); }, 50, 120, 50, {"Kabila Jean 70.00"}, 50},
        {"le reçu de 30 supprimé de l'historique", [&] { supprimerDeLHistorique(consultation, "MIN"); }, 50, 120, 50, {"Kabila Jean 70.00"}, 20},
    };
    for (const Etape& e : etapes) {
        SCOPED_TRACE(e.route);
        e.faire();
        const QVariantMap p = patientP1();
        EXPECT_DOUBLE_EQ(p.value("total_paye_hospit").toDouble(), e.payeSejour);
        EXPECT_DOUBLE_EQ(p.value("total_hospit").toDouble(), e.factureSejour);
        EXPECT_DOUBLE_EQ(p.value("total_paye").toDouble(), e.payeConsultation);
        if (e.payeLitige >= 0) {
            const QVariantMap l = ligne("SELECT * FROM litigeHopital WHERE iu_hospital = ?", {sejour});
            EXPECT_DOUBLE_EQ(l.value("paye").toDouble(), e.payeLitige);
            EXPECT_DOUBLE_EQ(l.value("paye").toDouble(), recus(sejour));
            if (e.drapeauLitige) EXPECT_EQ(l.value("etat").toString(), e.drapeauLitige);
        }
        EXPECT_EQ(litigesAffiches(), e.affiches);
        if (!consultation.isEmpty())
            EXPECT_DOUBLE_EQ(p.value("total_paye").toDouble(), ligne("SELECT montant_paye FROM consultations WHERE iu = ?", {consultation}).value("montant_paye").toDouble());
        sansEcart();
    }
    // The stay owed again, as its screen shows it, wide and narrow.
    for (const int largeur : {1366, 400}) {
        auto* e = ouvrir<LitigeHopitalScreen>(largeur);
        EXPECT_TRUE(trouver<QLabel>(e, "titreLitiges")->text().contains("70.00"));
        capture(e, QStringLiteral("litiges_du_%1").arg(largeur));
    }
    // The consultation's deletion made here sends the patient again.
    EXPECT_EQ(patientP1().value("etat").toString(), "no");
}

TEST_F(TotauxHopital, UnTotalDontLesLignesSontAilleursGardeSonChiffreEtNestPasRenvoye)
{
    patient("P2", "Tshala", "Rose");
    bdd().db().exec("UPDATE patients SET etat = 'ok' WHERE iu = 'P2'");
    // A balance and a patient another device discharged: their receipts are not here.
    renvoyeParLeServeur("litigeHopital", {{"iu", "BS-SRV"}, {"idpatient", "P2"}, {"iu_hospital", "UH-SRV"}, {"montant", 300}, {"paye", 77},
                                          {"patient", "Tshala Rose"}, {"status", 0}, {"telephone", "0990000000"}});
    renvoyeParLeServeur("patients", {{"iu", "P3"}, {"nom", "Ilunga"}, {"prenom", "Marc"}, {"iu_hospital", "UH-AILLEURS"}, {"total_paye_hospit", 45},
                                     {"total_hospit", 90}, {"derniere_consultation", "C-AILLEURS"}, {"total_paye", 12}, {"status", "0"}});
    EXPECT_DOUBLE_EQ(ligne("SELECT paye FROM litigeHopital WHERE iu = 'BS-SRV'").value("paye").toDouble(), 77);
    const QVariantMap p3 = ligne("SELECT * FROM patients WHERE iu = 'P3'");
    EXPECT_DOUBLE_EQ(p3.value("total_paye_hospit").toDouble(), 45);
    EXPECT_DOUBLE_EQ(p3.value("total_hospit").toDouble(), 90);
    EXPECT_DOUBLE_EQ(p3.value("total_paye").toDouble(), 12);
    // The patient copies his latest balance, which the server sent, without being sent back.
    EXPECT_DOUBLE_EQ(ligne("SELECT total_paye_hospit FROM patients WHERE iu = 'P2'").value("total_paye_hospit").toDouble(), 77);
    EXPECT_DOUBLE_EQ(ligne("SELECT total_hospit FROM patients WHERE iu = 'P2'").value("total_hospit").toDouble(), 300);
    EXPECT_EQ(ligne("SELECT etat FROM patients WHERE iu = 'P2'").value("etat").toString(), "ok");
    EXPECT_EQ(ligne("SELECT etat FROM litigeHopital WHERE iu = 'BS-SRV'").value("etat").toString(), "ok");
    EXPECT_EQ(litigesAffiches(), QStringList{"Tshala Rose 223.00"});
    // A shop's sale line that names the stay is no receipt of it.
    bdd().insert("ventes", {{"produit", "Savon"}, {"id_produit", "UH-SRV"}, {"pv", 5.0}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"nature", "Produit"},
                            {"barcode", "123"}});
    EXPECT_DOUBLE_EQ(ligne("SELECT paye FROM litigeHopital WHERE iu = 'BS-SRV'").value("paye").toDouble(), 77);
    sansEcart();
    // The first of its receipts that reaches this device makes the balance its sum, and a
    // received one keeps it from being sent back.
    recuDuServeur("UH-SRV", "SRV-H2", 100, 0);
    EXPECT_DOUBLE_EQ(ligne("SELECT paye FROM litigeHopital WHERE iu = 'BS-SRV'").value("paye").toDouble(), 100);
    EXPECT_DOUBLE_EQ(ligne("SELECT total_paye_hospit FROM patients WHERE iu = 'P2'").value("total_paye_hospit").toDouble(), 100);
    EXPECT_EQ(ligne("SELECT etat FROM litigeHopital WHERE iu = 'BS-SRV'").value("etat").toString(), "ok");
    EXPECT_EQ(ligne("SELECT etat FROM patients WHERE iu = 'P2'").value("etat").toString(), "ok");
    sansEcart();
    // The first billed item of P3's open stay and his latest consultation, both received: his
    // figures become theirs and he is not sent back.
    {
        FusionLignes f(bdd().db(), "facturepatient");
        f.fusionner({{"iu", "F-SRV"}}, f.valeurs({{"iu", "F-SRV"}, {"idpatient", "P3"}, {"prix", 15.0}, {"status", "0"}, {"etat", "0"}},
                                                  {}, {{"idm", "M1"}, {"id_suc", "S1"}, {"etat_sync", "ok"}}));
    }
    renvoyeParLeServeur("consultations", {{"iu", "C-AILLEURS"}, {"id_patient", "P3"}, {"cout_consultation", 50.0}, {"montant_paye", 40.0}});
    const QVariantMap p3apres = ligne("SELECT * FROM patients WHERE iu = 'P3'");
    EXPECT_DOUBLE_EQ(p3apres.value("total_hospit").toDouble(), 15);
    EXPECT_DOUBLE_EQ(p3apres.value("total_paye").toDouble(), 40);
    EXPECT_DOUBLE_EQ(p3apres.value("total_paye_hospit").toDouble(), 45);
    EXPECT_EQ(p3apres.value("etat").toString(), "ok");
    sansEcart(totauxDuSejour());
}

TEST_F(TotauxHopital, LEtapeRemetLesTotauxEnRetardSurLeursLignesEtLaisseLesAutres)
{
    SqliteDb& db = bdd().db();
    // A file of the program before the step: a receipt deleted from the history left its stay
    // and its patient as they were.
    for (const auto& l : db.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'totaux_hopital_%'"))
        db.exec("DROP TRIGGER " + l.value("name").toString());
    const auto recu = [&](const char* iu, const char* sejour, const char* nature, double pv, const char* status) {
        db.execute("INSERT INTO ventes (iu, id_produit, nature, pv, tot_pv, status, idm, id_suc, etat) VALUES (?, ?, ?, ?, ?, ?, 'M1', 'S1', 'ok')",
                   {iu, sejour, nature, pv, pv, status});
    };
    recu("R1", "UH1", "HOSPITALISATION", 200, "1");   // deleted
    recu("R2", "UH1", "HOSPITALISATION", 50, "0");
    recu("R3", "C1", "CONSULTATION", 30, "1");   // deleted
    recu("R4", "C1", "CONSULTATION", 20, "0");
    db.exec("INSERT INTO consultations (iu, id_patient, cout_consultation, montant_paye, idm, id_suc, etat) VALUES ('C1', 'P1', 100, 20, 'M1', 'S1', 'ok')");
    db.exec("INSERT INTO litigeHopital (iu, iu_hospital, idpatient, montant, paye, status, idm, id_suc, etat) VALUES "
            "('BS1', 'UH1', 'P1', 400, 250, 0, 'M1', 'S1', 'ok'), ('BS2', 'UH2', 'P2', 300, 77, 0, 'M1', 'S1', 'ok')");
    db.exec("INSERT INTO patients (iu, nom, idm, id_suc, iu_hospital, total_paye_hospit, total_hospit, derniere_consultation, total_paye, status, etat) VALUES "
            "('P1', 'Kabila', 'M1', 'S1', 'no', 250, 400, 'C1', 50, '0', 'ok'), ('P2', 'Tshala', 'M1', 'S1', 'no', 77, 300, 'no', 9, '0', 'ok')");
    EXPECT_FALSE(totaux::ecarts(db, "litigeHopital.paye").isEmpty());
    EXPECT_FALSE(totaux::ecarts(db, "patients.total_paye").isEmpty());

    MigrationV72().upgrade(db, prefs());
    sansEcart();
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT paye FROM litigeHopital WHERE iu = 'BS1'").toDouble(), 50);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT total_paye_hospit FROM patients WHERE iu = 'P1'").toDouble(), 50);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT total_paye FROM patients WHERE iu = 'P1'").toDouble(), 20);
    // Only the rows it moved go up again; the balance whose receipts are elsewhere stands.
    EXPECT_EQ(db.scalaire("SELECT GROUP_CONCAT(iu || ':' || paye || ':' || etat) FROM (SELECT * FROM litigeHopital ORDER BY iu)").toString(),
              "BS1:50.0:no,BS2:77.0:ok");
    EXPECT_EQ(db.scalaire("SELECT GROUP_CONCAT(iu || ':' || etat) FROM (SELECT * FROM patients ORDER BY iu)").toString(), "P1:no,P2:ok");
    // From then on they follow their receipts.
    db.exec("UPDATE ventes SET status = '0' WHERE iu = 'R1'");
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT paye FROM litigeHopital WHERE iu = 'BS1'").toDouble(), 250);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT total_paye_hospit FROM patients WHERE iu = 'P1'").toDouble(), 250);
    sansEcart();
}
}

namespace {
// Every sum the triggers and the list read finds its rows through an index that leads with the
// holder's key: a branch's whole sales or patients are never walked for one receipt.
TEST_F(TotauxHopital, ChaqueSommeLitSesLignesParLaCleDeSonTotal)
{
    SqliteDb& db = bdd().db();
    const QList<QPair<QString, QString>> sommes{
        {totaux_hopital::payeSejour("l"), "litigeHopital l"},   {totaux_hopital::recusIci("l"), "litigeHopital l"},
        {totaux_hopital::payeHospit("p"), "patients p"},       {totaux_hopital::totalHospit("p"), "patients p"},
        {totaux_hopital::payeConsultation("p"), "patients p"},
    };
    for (const auto& [somme, table] : sommes) {
        SCOPED_TRACE(somme.toStdString());
        QStringList plan;
        for (const auto& l : db.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT %1 FROM %2 WHERE %3.rowid = 1").arg(somme, table, table.right(1))))
            plan << l.value("detail").toString();
        ASSERT_FALSE(plan.isEmpty());
        for (const QString& etape : plan) {
            EXPECT_FALSE(etape.startsWith("SCAN ")) << etape.toStdString();
            if (etape.startsWith("SEARCH v ")) EXPECT_TRUE(etape.contains("(id_produit=?")) << etape.toStdString();
        }
    }
}
}
