// A school's two paid totals, the enrolment's (every fee of its year) and the learner's (his
// school fee of the current year), after each road that writes, confirms, cancels or removes a
// payment, each taken through its own call: both equal a fresh sum of their rows, and so does
// every other total the database keeps.
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_screen.h"
#include "ecole/attente_paiement_mobile_ecole.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "historique/suppression_vente.h"
#include "outils_ecole.h"
#include "plateforme/horloge.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/schema/totaux_liste.h"
#include <QApplication>
#include <functional>

namespace zolt::test {
namespace {

const QString anneeEnCours = QStringLiteral("2025-2026"), anneePassee = QStringLiteral("2024-2025"), anneeSuivante = QStringLiteral("2026-2027");

class TotauxEcole : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"annee", anneeEnCours}, {"devise", "USD"}, {"email", "caisse@ecole.cd"}, {"nom", "Caissier"}})
            prefs().setString(k, v);
        for (const char* code : {"E1", "R1"})
            semerApprenant(QString::fromLatin1(code), QStringLiteral("Eleve"), QString::fromLatin1(code),
                           {{"classe", "6B"}, {"section", "SC"}, {"tot_frais", 1000.0}, {"tutaire", "Mama"}, {"tel_tutaire", "0812223344"}});
    }

    QVariantMap apprenant(const QString& code)
    {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE code = ?"), {code}).value(0);
    }
    double paye(const QString& code) { return apprenant(code).value(QStringLiteral("paye")).toDouble(); }
    // The enrolment's kept total; none without an enrolment.
    std::optional<double> inscrit(const QString& code, const QString& an)
    {
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT montant_paye FROM inscriptions_ecole WHERE matricule = ? AND annee_scolaire = ? AND status = '0'"),
                                        {code, an});
        if (l.isEmpty()) return std::nullopt;
        return l.first().value(QStringLiteral("montant_paye")).toDouble();
    }
    // Sums written out here as the payment sheet and the enrolments define them.
    double frsc(const QString& code, const QString& an)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT TOTAL(pv) FROM ventes WHERE barcode = ? AND id_categorie = 'FRSC' AND operation = ? AND status = '0'"),
                                   {code, an}).toDouble();
    }
    double tout(const QString& code, const QString& an)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT TOTAL(pv) FROM ventes WHERE barcode = ? AND operation = ? AND status = '0'"), {code, an}).toDouble();
    }

    // Each road in a second of its own: the sheet's invoice numbers never collide.
    void seconde() { Horloge::fixer(QDateTime(QDate(2025, 10, 1), QTime(8, 0)).addSecs(++_secondes)); }

    bool feuille(const QString& code, const QString& frais, const QString& montant, const QString& an = anneeEnCours)
    {
        seconde();
        ApprenantsScreen registre;
        return attendre(registre.enregistrerPaiement(apprenant(code), {an, frais, QStringLiteral("Frais"), montant, QStringLiteral("USD"),
                                                                        QStringLiteral("2025-10-01"), QStringLiteral("Mama"), QStringLiteral("0812223344"),
                                                                        QStringLiteral("Cash")}));
    }
    QVariantMap ligne(const QString& code, const QString& frais, double montant, const QString& cle, const QString& an = anneeEnCours)
    {
        return {{"produit", "Frais"}, {"id_produit", frais}, {"id_categorie", frais}, {"iu", cle},        {"facture", "F" + cle},
                {"qte", 1},           {"pv", montant},       {"tot_pv", montant},    {"date_operation", "2025-10-01"},
                {"idm", idm},         {"id_suc", idsuc},     {"status", 0},          {"devise", "USD"},  {"operation", an},
                {"barcode", code},    {"tableid", "SC"},     {"print_resto", "6B"},  {"nature", "PAIEMENT FRAIS"}};
    }
    void mobile(const QString& code, const QString& frais, double montant)
    {
        QVariantMap l = ligne(code, frais, montant, QStringLiteral("MOB%1").arg(++_secondes));
        l.insert(QStringLiteral("mode_paiement"), QStringLiteral("Orange Money"));
        attendre(attente_mobile_ecole::enregistrerVenteFrais(l));
    }
    void reseau(const QString& code, const QString& frais, double montant)
    {
        seconde();
        QVariantMap l = ligne(code, frais, montant, {});
        l.remove(QStringLiteral("iu"));
        l.remove(QStringLiteral("facture"));
        apprenants_reseau::enregistrerPaiement(l);
    }
    QString supprimer(const QString& code, const QString& frais, const QString& an)
    {
        const qint64 id = bdd().db().scalaire(QStringLiteral("SELECT MAX(id) FROM ventes WHERE barcode = ? AND id_categorie = ? AND operation = ? AND status = '0'"),
                                              {code, frais, an}).toLongLong();
        return SuppressionVente::supprimerLocale(bdd(), id, idm, idsuc, QStringLiteral("Agent"));
    }
    // Rows as the server hands them back: a payment of another device, then its cancellation.
    void recue(const QVariantMap& l) { JournalPullService::appliquerJournal(bdd().db(), QStringLiteral("ventes"), {l}, idm, idsuc); }

    // Every total the database keeps, as its rows give it now.
    void toutEgal(const std::string& ou)
    {
        for (const auto& e : totaux::ecarts(bdd().db()))
            ADD_FAILURE() << ou << ": " << e.total.toStdString() << " [" << e.cle.toStdString() << "] " << e.tenu << " / " << e.frais;
    }

private:
    int _secondes = 0;
};

TEST_F(TotauxEcole, ChaqueRouteLaissePayesEtInscriptionsEgauxAleursPaiements)
{
    struct Etape {
        const char* route;
        std::function<void()> faire;
        double payeE1, inscritE1, payeR1, inscritR1;
    };
    const QList<Etape> etapes{
        {"feuille, FRSC 100 pour E1", [&] { EXPECT_TRUE(feuille("E1", "FRSC", "100")); }, 100, 100, 0, 0},
        {"mobile money confirmé, FRSC 30 pour E1", [&] { mobile("E1", "FRSC", 30); }, 130, 130, 0, 0},
        {"feuille, TRANS 7 pour E1", [&] { EXPECT_TRUE(feuille("E1", "TRANS", "7")); }, 130, 137, 0, 0},
        {"feuille, FRSC 50 pour R1", [&] { EXPECT_TRUE(feuille("R1", "FRSC", "50")); }, 130, 137, 50, 50},
        {"réseau local, FRSC 20 pour R1", [&] { reseau("R1", "FRSC", 20); }, 130, 137, 70, 70},
        {"historique : TRANS 7 de E1 supprimé", [&] { EXPECT_EQ(supprimer("E1", "TRANS", anneeEnCours), "Vente supprimée mais produit non trouvé pour mise à jour du stock."); },
         130, 130, 70, 70},
        {"feuille, FRSC 40 pour E1 en 2024-2025", [&] { EXPECT_TRUE(feuille("E1", "FRSC", "40", anneePassee)); }, 130, 130, 70, 70},
        {"historique : FRSC 40 de 2024-2025 supprimé",
         [&] { EXPECT_EQ(supprimer("E1", "FRSC", anneePassee), "Vente supprimée mais produit non trouvé pour mise à jour du stock."); }, 130, 130, 70, 70},
        {"reçu du serveur, FRSC 25 pour E1", [&] { recue(ligne("E1", "FRSC", 25, "SRV1")); }, 155, 155, 70, 70},
        {"reçu du serveur, le même annulé", [&] {
             QVariantMap l = ligne("E1", "FRSC", 25, "SRV1");
             l.insert(QStringLiteral("status"), 1);
             recue(l);
         }, 130, 130, 70, 70},
        {"réseau local, TRANS 5 pour R1", [&] { reseau("R1", "TRANS", 5); }, 130, 130, 70, 75},
    };
    for (const Etape& e : etapes) {
        SCOPED_TRACE(e.route);
        e.faire();
        EXPECT_DOUBLE_EQ(paye("E1"), e.payeE1);
        EXPECT_DOUBLE_EQ(paye("E1"), frsc("E1", anneeEnCours));
        EXPECT_DOUBLE_EQ(inscrit("E1", anneeEnCours).value_or(-1), e.inscritE1);
        EXPECT_DOUBLE_EQ(inscrit("E1", anneeEnCours).value_or(-1), tout("E1", anneeEnCours));
        EXPECT_DOUBLE_EQ(paye("R1"), e.payeR1);
        EXPECT_DOUBLE_EQ(paye("R1"), frsc("R1", anneeEnCours));
        EXPECT_DOUBLE_EQ(inscrit("R1", anneeEnCours).value_or(0), e.inscritR1);
        if (const auto i = inscrit("E1", anneePassee)) EXPECT_DOUBLE_EQ(*i, tout("E1", anneePassee));
        toutEgal(e.route);
    }
}

TEST_F(TotauxEcole, UnTotalDeplaceParUnePaiementLocalPartAuServeurCeluiDUnPaiementRecuGardeSonDrapeau)
{
    EXPECT_TRUE(feuille("E1", "FRSC", "100"));
    EXPECT_EQ(apprenant("E1").value("etat").toString(), "no");
    bdd().execute("UPDATE apprenants SET etat = 'ok'");
    bdd().execute("UPDATE inscriptions_ecole SET etat = 'ok'");
    // What the server sends back is no change here: nothing goes up again.
    recue(ligne("E1", "FRSC", 40, "SRV2"));
    EXPECT_DOUBLE_EQ(paye("E1"), 140);
    EXPECT_DOUBLE_EQ(inscrit("E1", anneeEnCours).value_or(-1), 140);
    EXPECT_EQ(apprenant("E1").value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM inscriptions_ecole").value(0).value("etat").toString(), "ok");
    // A learner row received with another figure takes its rows' sum, its flag kept.
    bdd().update("apprenants", {{"paye", 999}, {"etat", "ok"}}, "code = 'E1'");
    bdd().execute("UPDATE apprenants SET etat = 'ok'");
    EXPECT_DOUBLE_EQ(paye("E1"), 140);
    // A deletion made here goes up as its payment's cancellation; the learner and the enrolment,
    // whose paid fees the server keeps from the payments it holds, move and keep their flag.
    supprimer("E1", "FRSC", anneeEnCours);
    EXPECT_DOUBLE_EQ(paye("E1"), 100);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE barcode = 'E1' AND status = '1' AND etat = 'no'").value(0).value("n").toInt(), 1);
    EXPECT_EQ(apprenant("E1").value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM inscriptions_ecole").value(0).value("etat").toString(), "ok");
    toutEgal("drapeaux");
}

TEST_F(TotauxEcole, LaPromotionEtSonAnnulationGardentLesTotauxDesAnneesQuellesEcrivent)
{
    // Paid in advance for the next year, before the promotion opens its enrolment.
    EXPECT_TRUE(feuille("E1", "FRSC", "100"));
    EXPECT_TRUE(feuille("E1", "FRSC", "60", anneeSuivante));
    InscriptionEcoleService s;
    const Lignes entrees{QVariantMap{{"matricule", "E1"}, {"nom_complet", "Eleve E1"}, {"classe", "6B"}, {"section", "SC"}, {"statut", "inscrit"}}};
    attendre(s.passageClasse(anneeSuivante, anneeEnCours, "5B", entrees, {}, "", "", "promu"));
    EXPECT_DOUBLE_EQ(inscrit("E1", anneeSuivante).value_or(-1), 60);
    EXPECT_DOUBLE_EQ(inscrit("E1", anneeEnCours).value_or(-1), 100);
    toutEgal("promotion");
    attendre(s.annulerPassage(anneeSuivante, anneeEnCours, entrees));
    EXPECT_DOUBLE_EQ(inscrit("E1", anneeEnCours).value_or(-1), 100);
    toutEgal("annulation");
}

TEST_F(TotauxEcole, UneAutreAnneeCouranteFaitCompterSesFraisAuxApprenants)
{
    EXPECT_TRUE(feuille("E1", "FRSC", "100"));
    EXPECT_TRUE(feuille("E1", "FRSC", "40", anneePassee));
    EXPECT_DOUBLE_EQ(paye("E1"), 100);
    prefs().setString("annee", anneePassee);
    // The learners are read again: the learner search, the register.
    EcoleDataService donnees;
    const auto lu = attendre(donnees.getApprenantByMatricule("E1"));
    ASSERT_TRUE(lu);
    EXPECT_DOUBLE_EQ(lu->value("paye").toDouble(), 40);
    EXPECT_EQ(lu->value("etat").toString(), "no");
    toutEgal("année changée");
}
// A learner of another device, received from the server with his paid total and his enrolment's,
// none of his payments here: no road of this device rewrites those figures or sends them back,
// until his first payment here, which defines them.
TEST_F(TotauxEcole, UnApprenantRecuSansSesPaiementsGardeSesChiffresJusquASonPremierPaiementIci)
{
    const auto recevoir = [&](double paye, double inscrit) {
        demo::stockerLignes(serveur(), "apprenants", idm,
                            {QJsonObject{{"code", "X1"}, {"nom", "Loin"}, {"prenom", "X1"}, {"paye", paye}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"},
                                         {"iu", "APPX1"}, {"classe", "6B"}, {"section", "SC"}}});
        demo::stockerLignes(serveur(), "inscriptions_ecole", idm,
                            {QJsonObject{{"iu", "INSX1"}, {"matricule", "X1"}, {"annee_scolaire", anneeEnCours}, {"montant_paye", inscrit}, {"classe", "6B"},
                                         {"section", "SC"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}}});
        // The device's own download of the server's tables.
        enLigne(true);
        prefs().remove("mirror_last_ms");
        attendre(MirrorService::instance().importSilencieux());
        enLigne(false);
    };
    const Lignes entrees{QVariantMap{{"matricule", "X1"}, {"nom_complet", "Loin X1"}, {"classe", "6B"}, {"section", "SC"}, {"statut", "inscrit"}}};
    InscriptionEcoleService inscriptions;
    struct Route {
        const char* quoi;
        std::function<void()> faire;
        bool drapeauGarde = true;   // false where the road writes his rows itself (a new class), which sends them
    };
    const QList<Route> routes{
        {"reçu du serveur", [&] { recevoir(77, 30); }},
        {"un autre apprenant payé à la feuille", [&] { EXPECT_TRUE(feuille("E1", "FRSC", "100")); }},
        {"reçu encore du serveur", [&] { recevoir(77, 30); }},
        {"la feuille de paiement ouverte pour lui", [&] {
             ApprenantsScreen registre;
             registre.showPaymentDialog(apprenant("X1"));
             ASSERT_TRUE(attendreQue([] { return QApplication::activeModalWidget() != nullptr; }));
             QApplication::activeModalWidget()->close();
         }},
        {"le réseau local rafraîchit son total", [&] { apprenants_reseau::majPaye("X1", idm, idsuc, anneeEnCours); }},
        {"une autre année choisie puis la courante", [&] {
             EcoleDataService donnees;
             for (const QString& an : {anneePassee, anneeEnCours}) {
                 prefs().setString("annee", an);
                 ASSERT_TRUE(attendre(donnees.getApprenantByMatricule("X1")));
             }
         }},
        {"aucune année choisie", [&] {
             prefs().setString("annee", "");
             EcoleDataService::suivreAnneeCourante(bdd().db());
             prefs().setString("annee", anneeEnCours);
             EcoleDataService::suivreAnneeCourante(bdd().db());
         }},
        {"la promotion de sa classe", [&] { attendre(inscriptions.passageClasse(anneeSuivante, anneeEnCours, "5B", entrees, {}, "", "", "promu")); }, false},
        {"la promotion annulée", [&] { attendre(inscriptions.annulerPassage(anneeSuivante, anneeEnCours, entrees)); }, false},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.quoi);
        r.faire();
        ASSERT_FALSE(apprenant("X1").isEmpty());
        EXPECT_DOUBLE_EQ(paye("X1"), 77);
        EXPECT_DOUBLE_EQ(inscrit("X1", anneeEnCours).value_or(-1), 30);
        if (r.drapeauGarde) {
            EXPECT_EQ(apprenant("X1").value("etat").toString(), "ok");
            EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM inscriptions_ecole WHERE matricule = 'X1' AND annee_scolaire = ?", {anneeEnCours}).toString(), "ok");
        }
        toutEgal(r.quoi);
    }
    // His first payment here: his payments here define his totals from then on, and go up.
    EXPECT_TRUE(feuille("X1", "FRSC", "10"));
    EXPECT_DOUBLE_EQ(paye("X1"), 10);
    EXPECT_DOUBLE_EQ(inscrit("X1", anneeEnCours).value_or(-1), 10);
    EXPECT_EQ(apprenant("X1").value("etat").toString(), "no");
    toutEgal("premier paiement ici");
}

// A shop's sale line carries a barcode and may carry any text where a payment keeps its year:
// it is no school payment and moves no school total.
TEST_F(TotauxEcole, UneVenteDuMagasinNeBougeAucunTotalDeLEcole)
{
    EXPECT_TRUE(feuille("E1", "FRSC", "100"));
    QVariantMap vente = ligne("E1", "FRSC", 55, "VM1");
    vente.insert(QStringLiteral("nature"), QStringLiteral("Produit"));
    bdd().insert("ventes", vente);
    EXPECT_DOUBLE_EQ(paye("E1"), 100);
    EXPECT_DOUBLE_EQ(inscrit("E1", anneeEnCours).value_or(-1), 100);
    toutEgal("vente du magasin");
}
}
}
