// A product's code changed (by B's edit form or on the server) while A still held the product
// under its old code: what A sends under the old code afterwards (« Exporter » of the last week, a
// sale and the day's pushes, an entry typed before the change reached it, its pass after the
// dashboard's import) is the product's own on
// the server. The server keeps one product under the product's key, under the new code, at the
// shop's figure, every row of it stored and served under the new code, nothing left under the old
// one, through every later pass and reception of both devices. A code given up and then given to
// another product names the first one for a row made before the second took it, the second after.
// The server's online scripts (the sales screen's cart, the till, the catalogue's lookups) asked
// under the old code act on that product too, and a device that sends the product under a key of
// its own that the server took as that product's reaches it after the change.
#include "boutique_appareils.h"
#include "factures/envois_jour.h"
#include "profil/dialogue_import_periode.h"
#include "produits/modifier_produit.h"
#include "saisie_mouvement.h"
#include "scripts_ventes.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

enum class ChangementDeCode { FormulaireDeB, Serveur };
enum class EnvoiSousAncienCode { Exporter, VenteEtEnvoiDuJour, EntreeEtPasse, VenteEntreeEtPasse, ImportEtPasse, ImportReessayeEtPasse };

struct CasAncienCode {
    const char* nom;
    bool sansLigne;        // the product has no movement or sale row in the branch, only its opening stock
    ChangementDeCode changement;
    EnvoiSousAncienCode envoi;
    double figure;         // the shop's figure, which the server must hold
    int lignes;            // the product's movement and sale rows on the server (the form's opening stock is one)
};
void PrintTo(const CasAncienCode& c, std::ostream* os) { *os << c.nom; }

const CasAncienCode casAncienCode[] = {
    {"formulaire de B, « Exporter » de A", false, ChangementDeCode::FormulaireDeB, EnvoiSousAncienCode::Exporter, 12, 3},
    {"serveur, « Exporter » de A", false, ChangementDeCode::Serveur, EnvoiSousAncienCode::Exporter, 12, 3},
    {"serveur, vente de A et envoi du jour", false, ChangementDeCode::Serveur, EnvoiSousAncienCode::VenteEtEnvoiDuJour, 11, 4},
    {"formulaire de B, vente de A et envoi du jour", false, ChangementDeCode::FormulaireDeB, EnvoiSousAncienCode::VenteEtEnvoiDuJour, 11, 4},
    {"formulaire de B, entrée de A", false, ChangementDeCode::FormulaireDeB, EnvoiSousAncienCode::EntreeEtPasse, 17, 4},
    {"serveur, import du tableau de bord de A", false, ChangementDeCode::Serveur, EnvoiSousAncienCode::ImportEtPasse, 12, 3},
    {"formulaire de B, import du tableau de bord de A", false, ChangementDeCode::FormulaireDeB, EnvoiSousAncienCode::ImportEtPasse, 12, 3},
    {"produit sans ligne, serveur, entrée de A", true, ChangementDeCode::Serveur, EnvoiSousAncienCode::EntreeEtPasse, 25, 1},
    {"produit sans ligne, formulaire de B, entrée de A", true, ChangementDeCode::FormulaireDeB, EnvoiSousAncienCode::EntreeEtPasse, 25, 1},
    {"serveur, entrée de A", false, ChangementDeCode::Serveur, EnvoiSousAncienCode::EntreeEtPasse, 17, 4},
    {"serveur, vente et entrée de A", false, ChangementDeCode::Serveur, EnvoiSousAncienCode::VenteEntreeEtPasse, 14, 5},
    {"formulaire de B, vente et entrée de A", false, ChangementDeCode::FormulaireDeB, EnvoiSousAncienCode::VenteEntreeEtPasse, 14, 5},
    {"serveur, import de A, page refusée et « Réessayer »", false, ChangementDeCode::Serveur, EnvoiSousAncienCode::ImportReessayeEtPasse, 12, 3},
    {"formulaire de B, import de A, page refusée et « Réessayer »", false, ChangementDeCode::FormulaireDeB,
     EnvoiSousAncienCode::ImportReessayeEtPasse, 12, 3},
    {"produit sans ligne, serveur, vente et entrée de A", true, ChangementDeCode::Serveur, EnvoiSousAncienCode::VenteEntreeEtPasse, 22, 2},
};

class AncienCodeAuServeur : public BoutiqueAppareils {
protected:
    const QString ancien = QStringLiteral("6100200300");
    const QString nouveau = QStringLiteral("6100200777");
    QString cle;   // the product's key on the server

    // The product's edit form on this device, the barcode typed anew and saved: the form changes it
    // on the server first.
    void changerAuFormulaire()
    {
        QStringList messages;
        ASSERT_TRUE(changerCodeAuFormulaire(ancien, nouveau, &messages)) << messages.join(" | ").toStdString();
    }
    // The code changed on the server's side, as the merchant's back office changes it.
    void changerAuServeur(const QString& de, const QString& vers)
    {
        const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                               champsDe("action", "changer_barcode", "idm", idm, "ancien", de, "nouveau", vers)));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
    }
    // The server's movement and sale rows of that code, as its downloads serve them.
    int lignesDuCode(const QString& bc)
    {
        int n = 0;
        for (const char* t : {"entre_sorties", "ventes"})
            for (const auto& l : demo::lignesStockees(serveur(), QLatin1String(t), idm))
                if (StockService::bcStr(l.value("barcode").toVariant()) == bc && l.value("operation").toString() != "Report initial") ++n;
        return n;
    }
    // What the server moved for a code no product held: a row it could not put on a product.
    double effetsSansProduit(const QString& bc)
    {
        return demo::stock::base(serveur())
            .scalaire("SELECT COALESCE(SUM(d), 0) FROM sync_effets_sans_produit WHERE idm = ? AND barcode = ?", {idm, bc})
            .toDouble();
    }
    // The server's side: one product under the product's key, under the new code, at the shop's
    // figure, its rows under the new code, nothing under the old one (neither in the rows the
    // devices download nor in the scripts' own tables).
    void serveurALaFigure(double figure, int lignes, const std::string& moment)
    {
        SCOPED_TRACE(moment);
        const auto produits = produitsDuServeur(nouveau);
        ASSERT_EQ(produits.size(), 1) << "le serveur ne tient pas un seul produit sous le nouveau code";
        EXPECT_EQ(produits.first().value("iu").toString(), cle) << "le produit a changé de clé";
        EXPECT_DOUBLE_EQ(produits.first().value("qte").toVariant().toDouble(), figure);
        EXPECT_EQ(lignesDuServeur(ancien), 0) << "un second produit sous l'ancien code";
        int cles = 0;
        for (const auto& p : demo::lignesStockees(serveur(), "produits", idm))
            if (p.value("iu").toString() == cle) ++cles;
        EXPECT_EQ(cles, 1);
        EXPECT_EQ(lignesDuCode(ancien), 0) << "des lignes servies sous l'ancien code";
        EXPECT_EQ(lignesDuCode(nouveau), lignes);
        EXPECT_DOUBLE_EQ(effetsSansProduit(ancien), 0);
        EXPECT_DOUBLE_EQ(effetsSansProduit(nouveau), 0);
        EXPECT_EQ(demo::stock::base(serveur()).scalaire("SELECT COUNT(*) FROM srv_produits WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0);
        EXPECT_EQ(demo::stock::base(serveur()).scalaire("SELECT COUNT(*) FROM srv_mouvements WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0);
        EXPECT_DOUBLE_EQ(demo::stock::produit(serveur(), idm, idsuc, ancien).value("qte").toDouble(), figure)
            << "l'ancien code ne désigne plus le produit";
    }

    // A device's side: one live product under the product's key, under the new code, at the shop's
    // figure, its kept stock its journal, no product, movement or sale line left under the old code.
    void appareilALaFigure(double figure, const std::string& moment)
    {
        SCOPED_TRACE(moment);
        SCOPED_TRACE("appareil " + appareils->courant().toStdString());
        const Lignes p = bdd().db().query("SELECT barcode, qte FROM produits WHERE idm = ? AND id_suc = ? AND iu = ? AND CAST(status AS TEXT) <> '1'",
                                          {idm, idsuc, cle});
        ASSERT_EQ(p.size(), 1) << "l'appareil ne tient pas un seul produit sous la clé du produit";
        EXPECT_EQ(StockService::bcStr(p.first().value("barcode")), nouveau);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE idm = ? AND id_suc = ? AND CAST(status AS TEXT) <> '1'", {idm, idsuc}).toInt(), 1)
            << "un second produit dans la succursale";
        EXPECT_EQ(stockDe(ancien), std::nullopt) << "un produit reste sous l'ancien code";
        verifier(nouveau, figure, moment);
        for (const char* t : {"entre_sorties", "ventes"})
            EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idm = ? AND CAST(barcode AS TEXT) = ?").arg(QLatin1String(t)),
                                          {idm, ancien}).toInt(), 0)
                << t << " : des lignes restent sous l'ancien code";
        // What the device received is written as sent: a pass sends nothing of it again.
        const qsizetype envois = serveur().requetes().size();
        passe();
        EXPECT_EQ(clesEnvoyeesDepuis(serveur(), envois), QStringList()) << "une ligne reçue repart au serveur";
    }
    // A receives (it is the device in use), then B: both, and the server at the end, at `figure`.
    void lesDeuxRecoivent(double figure, int lignes)
    {
        recevoir();
        appareilALaFigure(figure, "A après sa réception");
        sur("B");
        recevoir();
        appareilALaFigure(figure, "B après sa réception");
        serveurALaFigure(figure, lignes, "à la fin");
    }
    // « Importer » of the dashboard, its first page of products refused by the server, then
    // « Réessayer » on that step, as the user presses it.
    void importerAvecPageRefusee()
    {
        demo::Panne panne{demo::Panne::Type::Erreur500Apres};
        demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_produits", panne);
        ImportProgressDialog d(DashboardImportService::_buildSteps(prefs().texte("secteur")),
                               DashboardImportService::contexte(QDate(2020, 1, 1), Horloge::maintenant().date()), nullptr);
        d.open();
        const auto fini = [&] { return attendreQue([&] { return d.etat().termine && !d.etat().relance; }, 20000); };
        ASSERT_TRUE(fini());
        int refusee = -1;
        for (int i = 0; i < int(d.etat().resultats.size()); ++i)
            if (!d.etat().resultats[size_t(i)].ok && refusee < 0) refusee = i;
        ASSERT_GE(refusee, 0) << "aucune étape n'a échoué";
        cliquer(&d, QStringLiteral("reessayer_%1").arg(refusee));
        ASSERT_TRUE(fini());
        EXPECT_TRUE(d.reussi());
        d.close();
    }

    // A makes the product by its form with 10 in stock, types an entry of 5 and sells 3; its pass
    // sends the three rows, and B receives them. Or the server holds it at 20 with no row in the
    // branch, and both devices receive it.
    void produitDeAVuParB(bool sansLigne)
    {
        sur("A");
        if (sansLigne) {
            // The server holds it at 20 with no row of it: the devices receive it as it is.
            demo::stockerLignes(serveur(), "produits", idm,
                                {QJsonObject{{"produit", "Savon"}, {"barcode", ancien}, {"qte", 20}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                             {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
            recevoir();
        } else {
            produitAuFormulaire("Savon", ancien, 10);
            SaisieMouvement saisie;
            EXPECT_EQ(saisie.enregistrer(ancien, "Entree", "5"), "✅ Quantité ajoutée avec succès !");
            saisie.fermer();
            vendreALaCaisse(ancien, 3);
        }
        passe();
        recevoir();
        ASSERT_EQ(lignesDuServeur(ancien), 1);
        cle = produitsDuServeur(ancien).first().value("iu").toString();
        ASSERT_FALSE(cle.isEmpty());
        ASSERT_DOUBLE_EQ(figureDuServeur(ancien), sansLigne ? 20 : 12);
        sur("B");
        recevoir();
    }
    // The product made by A and seen by B; B sells 2 and sends them; the server then changes its
    // code, which neither device has received: the server holds 10 under the new code.
    void venteDeBPuisChangementAuServeur()
    {
        ASSERT_NO_FATAL_FAILURE(produitDeAVuParB(false));
        vendreALaCaisse(ancien, 2);
        passe();
        ASSERT_NO_FATAL_FAILURE(changerAuServeur(ancien, nouveau));
        serveurALaFigure(10, 4, "juste après le changement");
    }
    // A, not told of the change, runs « Exporter » of the last seven days under the old code; the
    // answer's figure, which counts B's sale, shows on A under the code A still holds.
    void exporterSurASousLAncienCode()
    {
        sur("A");
        attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
        serveurALaFigure(10, 4, "après « Exporter » de A sous l'ancien code");
        EXPECT_EQ(stockDe(ancien), std::optional<double>(10));
    }
};

class AncienCodeParRoute : public AncienCodeAuServeur, public ::testing::WithParamInterface<CasAncienCode> {};

TEST_P(AncienCodeParRoute, LeServeurPoseCeQuiArriveSousLAncienCodeSurLeProduitDeLaCle)
{
    const auto& c = GetParam();
    serveur().garderRequetes(1000);
    produitDeAVuParB(c.sansLigne);
    if (HasFatalFailure()) return;

    // The change, A not told yet.
    if (c.changement == ChangementDeCode::FormulaireDeB) {
        sur("B");
        changerAuFormulaire();
    } else {
        changerAuServeur(ancien, nouveau);
    }
    if (HasFatalFailure()) return;
    serveurALaFigure(c.sansLigne ? 20 : 12, c.sansLigne ? 0 : 3, "juste après le changement");

    // A, which still holds the product under its old code, sends under it.
    sur("A");
    switch (c.envoi) {
    case EnvoiSousAncienCode::Exporter:
        attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
        break;
    case EnvoiSousAncienCode::VenteEtEnvoiDuJour: {
        vendreALaCaisse(ancien, 1);
        EnvoisJour jour(bdd(), {});
        attendre(jour.envoiProduitsFacture());
        attendre(jour.envoiVentesJour());
        break;
    }
    case EnvoiSousAncienCode::ImportEtPasse:
        EXPECT_TRUE(importer());
        passe();
        break;
    case EnvoiSousAncienCode::ImportReessayeEtPasse:
        importerAvecPageRefusee();
        if (HasFatalFailure()) return;
        passe();
        break;
    case EnvoiSousAncienCode::EntreeEtPasse: {
        mouvement(ancien, "Entree", 5, {{"produit", "Savon"}});
        passe();
        break;
    }
    case EnvoiSousAncienCode::VenteEntreeEtPasse: {
        vendreALaCaisse(ancien, 3);
        mouvement(ancien, "Entree", 5, {{"produit", "Savon"}});
        passe();
        break;
    }
    }
    serveurALaFigure(c.figure, c.lignes, "après l'envoi de A sous l'ancien code");

    // Nothing of what follows moves it again: A's pass and reception, B's, A's again.
    passe();
    serveurALaFigure(c.figure, c.lignes, "après une passe de A");
    recevoir();
    passe();
    serveurALaFigure(c.figure, c.lignes, "après la réception de A");
    appareilALaFigure(c.figure, "A après sa réception");
    sur("B");
    recevoir();
    passe();
    recevoir();
    serveurALaFigure(c.figure, c.lignes, "après la réception et la passe de B");
    appareilALaFigure(c.figure, "B après sa réception et sa passe");
    sur("A");
    attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    serveurALaFigure(c.figure, c.lignes, "après un second « Exporter » de A");
    recevoir();
    appareilALaFigure(c.figure, "A après un second « Exporter » et sa réception");
    // A third device that signs in afterwards.
    sur("C");
    EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
    appareilALaFigure(c.figure, "C à sa connexion");
    serveurALaFigure(c.figure, c.lignes, "après la connexion de C");
}

INSTANTIATE_TEST_SUITE_P(Cas, AncienCodeParRoute, ::testing::ValuesIn(casAncienCode),
                         [](const ::testing::TestParamInfo<CasAncienCode>& i) { return std::to_string(i.index); });

// B sells 2 of the product and sends them; the server changes its code; A, not told, exports
// under the old code, and the server's answer names the figure the product holds under the new
// code, which counts B's sale. A's next road is « Recalage du stock », whose back-fill brings B's
// sale and the change: the sale counts once on A, whether its page comes before or after the
// product's.
TEST_F(AncienCodeAuServeur, LeRecalageApresUnExporterSousLAncienCodeCompteUneFoisLaVenteDeB)
{
    venteDeBPuisChangementAuServeur();
    if (HasFatalFailure()) return;

    exporterSurASousLAncienCode();
    ASSERT_TRUE(attendre(StockReconciliationService::reconcilier())) << StockReconciliationService::raisonReport().toStdString();
    appareilALaFigure(10, "A après son recalage");
    recevoir();
    appareilALaFigure(10, "A après sa réception");
    serveurALaFigure(10, 4, "à la fin");
}

// B sells 2 of the product and sends them; A, by « Exporter » under the code they still share,
// takes the server's figure of 10, which counts B's sale, before A holds the sale itself. The
// server then changes the code, numbering the sale again to move it. A's « Recalage du stock »
// back-fills the sale under the new code: the figure A laid already counts it, so it counts once,
// though its number now comes after the figure's.
TEST_F(AncienCodeAuServeur, LeRecalageApresLeChangementNeComptePasDeuxFoisUneVenteQueLaFigureComptait)
{
    ASSERT_NO_FATAL_FAILURE(produitDeAVuParB(false));
    vendreALaCaisse(ancien, 2);
    passe();
    sur("A");
    attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    ASSERT_EQ(stockDe(ancien), std::optional<double>(10)) << "la figure de la réponse, qui compte la vente de B";
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE qte = 2").toInt(), 0) << "A tient déjà la vente de B";
    ASSERT_NO_FATAL_FAILURE(changerAuServeur(ancien, nouveau));
    serveurALaFigure(10, 4, "juste après le changement");

    ASSERT_TRUE(attendre(StockReconciliationService::reconcilier())) << StockReconciliationService::raisonReport().toStdString();
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE qte = 2").toInt(), 1) << "le recalage n'a pas apporté la vente de B";
    appareilALaFigure(10, "A après son recalage");
    ASSERT_NO_FATAL_FAILURE(lesDeuxRecoivent(10, 4));
}

// B sells 2 of the product and sends them; the server changes its code; A, not told, types an
// entry of 4 in the movement dialog, which sends it under the old code at once. The server takes
// it onto the product of the key and answers the figure under the new code, which counts B's sale
// and A's entry: A holds that figure at once under the code it still holds, then follows the change
// at its reception without counting B's sale twice.
TEST_F(AncienCodeAuServeur, LEntreeALaSaisieSousLAncienCodeDonneLaFigureDuProduitDeLaCle)
{
    venteDeBPuisChangementAuServeur();
    if (HasFatalFailure()) return;

    sur("A");
    {
        SaisieMouvement saisie;
        EXPECT_EQ(saisie.enregistrer(ancien, "Entree", "4"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
    }
    EXPECT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    serveurALaFigure(14, 5, "après l'entrée de A sous l'ancien code");
    EXPECT_EQ(stockDe(ancien), std::optional<double>(14)) << "la figure de la réponse, sous le code que A tient encore";
    ASSERT_NO_FATAL_FAILURE(lesDeuxRecoivent(14, 5));
}

// The same, A's next road being its ordinary reception: the page brings B's sale under the new
// code and the product's change; the product follows its new code before the sale lands, so the
// sale counts once, in the server's figure.
TEST_F(AncienCodeAuServeur, LaReceptionApresUnExporterSousLAncienCodeCompteUneFoisLaVenteDeB)
{
    venteDeBPuisChangementAuServeur();
    if (HasFatalFailure()) return;

    exporterSurASousLAncienCode();
    recevoir();
    appareilALaFigure(10, "A après sa réception");
    recevoir();
    appareilALaFigure(10, "A après une seconde réception");
    serveurALaFigure(10, 4, "à la fin");
}

// The server's record of a code given up and later given to another product: P gives its code up
// at 10:00; A, not told, sells one of P under it at 10:05; B makes Q under that code at 10:30 and
// sells two of it at 10:40. Whatever the order they reach the server in, A's sale is P's (made
// before Q took the code), B's is Q's; the record stands across both.
class CodeRepris : public AncienCodeAuServeur, public ::testing::WithParamInterface<bool> {};

TEST_P(CodeRepris, UneLigneVaAuProduitQuiTenaitLeCodeASonMoment)
{
    const bool venteDeAEnPremier = GetParam();
    const QDate jour = Horloge::maintenant().date();
    sur("A");
    produitAuFormulaire("Savon", ancien, 10);
    passe();
    recevoir();
    cle = produitsDuServeur(ancien).first().value("iu").toString();
    ASSERT_FALSE(cle.isEmpty());
    sur("B");
    recevoir();

    Horloge::fixer(QDateTime(jour, QTime(10, 0)));
    changerAuServeur(ancien, nouveau);
    if (HasFatalFailure()) return;
    sur("A");
    Horloge::fixer(QDateTime(jour, QTime(10, 5)));
    vendreALaCaisse(ancien, 1);
    if (venteDeAEnPremier) passe();

    sur("B");
    Horloge::fixer(QDateTime(jour, QTime(10, 20)));
    recevoir();
    Horloge::fixer(QDateTime(jour, QTime(10, 30)));
    produitAuFormulaire("Savon liquide", ancien, 7);
    passe();
    Horloge::fixer(QDateTime(jour, QTime(10, 40)));
    vendreALaCaisse(ancien, 2);
    passe();

    if (!venteDeAEnPremier) {
        sur("A");
        Horloge::fixer(QDateTime(jour, QTime(10, 50)));
        passe();
    }
    const auto q = produitsDuServeur(ancien);
    ASSERT_EQ(q.size(), 1) << "le second produit n'a pas pris le code rendu";
    EXPECT_NE(q.first().value("iu").toString(), cle);
    EXPECT_DOUBLE_EQ(q.first().value("qte").toVariant().toDouble(), 5) << "le second produit compte une vente qui n'est pas la sienne";
    EXPECT_EQ(lignesDuCode(ancien), 2);
    {
        const auto p = produitsDuServeur(nouveau);
        ASSERT_EQ(p.size(), 1);
        EXPECT_EQ(p.first().value("iu").toString(), cle);
        EXPECT_DOUBLE_EQ(p.first().value("qte").toVariant().toDouble(), 9) << "la vente de A sous l'ancien code n'est pas sur son produit";
        EXPECT_EQ(lignesDuCode(nouveau), 2);
    }
    EXPECT_DOUBLE_EQ(effetsSansProduit(ancien), 0);
    EXPECT_DOUBLE_EQ(effetsSansProduit(nouveau), 0);
}

INSTANTIATE_TEST_SUITE_P(Ordres, CodeRepris, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "VenteDeAEnPremier" : "VenteDeAEnDernier"); });
}

namespace {

// The server's own scripts asked under the old code after the change (a device online that had
// not yet received it): each acts on the product that holds the key now, under its new code.
enum class ScriptSousAncienCode {
    EntreeEnLigne, FicheEnLigne, ChangementRepete, Inventaire, StockDuProduit,
    VenteEnLigne, RechercheEnLigne, CaisseEnLigne, HistoriqueDuCatalogue, RechercheAuCatalogue
};

struct CasScript {
    const char* nom;
    ScriptSousAncienCode script;
    double figure;
};
void PrintTo(const CasScript& c, std::ostream* os) { *os << c.nom; }

const CasScript casScripts[] = {
    {"entrée en ligne", ScriptSousAncienCode::EntreeEnLigne, 16},
    {"fiche en ligne", ScriptSousAncienCode::FicheEnLigne, 12},
    {"changement envoyé une seconde fois", ScriptSousAncienCode::ChangementRepete, 12},
    {"inventaire en ligne", ScriptSousAncienCode::Inventaire, 10},
    {"stock du produit", ScriptSousAncienCode::StockDuProduit, 12},
    {"vente en ligne", ScriptSousAncienCode::VenteEnLigne, 10},
    {"recherche de la vente en ligne", ScriptSousAncienCode::RechercheEnLigne, 12},
    {"caisse en ligne", ScriptSousAncienCode::CaisseEnLigne, 10},
    {"historique et suppression au catalogue", ScriptSousAncienCode::HistoriqueDuCatalogue, 10},
    {"recherche au catalogue", ScriptSousAncienCode::RechercheAuCatalogue, 12},
};

class ScriptsSousAncienCode : public AncienCodeAuServeur, public ::testing::WithParamInterface<CasScript> {
protected:
    ReponseApi poster(const char* script, const ChampsFormulaire& champs)
    {
        return attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/") + QLatin1String(script), champs));
    }
    static QString json(const QJsonValue& v)
    {
        return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    // The server's product as the scripts list it (its id is what the online screens send).
    QString idDuProduit()
    {
        return demo::stock::base(serveur()).scalaire("SELECT id FROM srv_produits WHERE idm = ? AND iu = ?", {idm, cle}).toString();
    }
    // The online cart's lines of that code.
    int lignesDuPanierEnLigne(const QString& bc)
    {
        return demo::ventes::base(serveur()).scalaire("SELECT COUNT(*) FROM srv_ventes WHERE idm = ? AND barcode = ?", {idm, bc}).toInt();
    }
    // A cart line of the online sales screen, as it sends it.
    QJsonObject ligneEnLigne(const QString& iu, const QString& bc, double q)
    {
        return QJsonObject{{"iu", iu}, {"barcode", bc}, {"id_produit", idDuProduit()}, {"produit", "Savon"}, {"qte", q}, {"qte_vente", q},
                           {"pv", 3}, {"pa", 2}, {"nature", "Produit"}, {"status", "3"}, {"facture", "7"}, {"devise", "USD"},
                           {"date_operation", Horloge::maintenant().date().toString(Qt::ISODate)}, {"idm", idm}, {"id_suc", idsuc}};
    }
    ReponseApi ventesEnLigne(const char* action, ChampsFormulaire champs)
    {
        champs << qMakePair(QStringLiteral("action"), QString::fromLatin1(action)) << qMakePair(QStringLiteral("idm"), idm)
               << qMakePair(QStringLiteral("id_suc"), idsuc) << qMakePair(QStringLiteral("facture"), QStringLiteral("7"));
        return poster("api_ventes.php", champs);
    }
    // What a list of products answered holds of each code: (code, quantity) of each product.
    static QList<QPair<QString, double>> produitsListes(const ReponseApi& r)
    {
        QList<QPair<QString, double>> l;
        for (const auto& v : r.json.value("data").toArray())
            l.append({StockService::bcStr(v.toObject().value("barcode").toVariant()), v.toObject().value("qte").toVariant().toDouble()});
        return l;
    }
    void installerLeProduit()
    {
        demo::stockerLignes(serveur(), "produits", idm,
                            {QJsonObject{{"produit", "Savon"}, {"barcode", ancien}, {"qte", 12}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                         {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
        cle = QStringLiteral("PR-SAVON");
    }
};

TEST_P(ScriptsSousAncienCode, LeScriptAgitSurLeProduitQuiTientLaCle)
{
    const auto& c = GetParam();
    sur("A");
    installerLeProduit();
    changerAuServeur(ancien, nouveau);
    if (HasFatalFailure()) return;
    const QString jour = Horloge::maintenant().date().toString(Qt::ISODate);
    switch (c.script) {
    case ScriptSousAncienCode::EntreeEnLigne: {
        const QJsonObject m{{"barcode", ancien}, {"operation", "Entree"}, {"qte", 4}, {"pa", 2}, {"pv", 3}, {"idm", idm}, {"id_suc", idsuc},
                            {"iu", "VEK-EN-LIGNE"}, {"num", "VEK-EN-LIGNE"}, {"date_operation", jour}, {"produit", "Savon"}, {"status", "0"}};
        const ReponseApi r = poster("api_entrees.php", champsDe("action", "insert_operation", "idm", idm, "id_suc", idsuc, "data", json(m)));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        EXPECT_DOUBLE_EQ(r.json.value("new_qte").toDouble(), 16);
        serveurALaFigure(c.figure, 1, c.nom);
        break;
    }
    case ScriptSousAncienCode::FicheEnLigne: {
        const QJsonObject fiche{{"produit", "Savon parfumé"}, {"pa", 2}, {"pv", 4}, {"nature", "Produit"}, {"devise", "USD"}};
        const ReponseApi r = poster("api_produit_update.php", champsDe("action", "update_produit_v2", "barcode", ancien, "nouveau_barcode", ancien, "idm",
                                                                        idm, "id_suc", idsuc, "data", json(fiche), "champs_toutes", "{}"));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        serveurALaFigure(c.figure, 0, c.nom);
        EXPECT_EQ(produitsDuServeur(nouveau).value(0).value("produit").toString(), "Savon parfumé");
        break;
    }
    case ScriptSousAncienCode::ChangementRepete:
        changerAuServeur(ancien, nouveau);
        serveurALaFigure(c.figure, 0, c.nom);
        break;
    case ScriptSousAncienCode::Inventaire: {
        ASSERT_TRUE(poster("api_inventaire.php", champsDe("action", "create", "idm", idm, "id_suc", idsuc, "code", "INV-1", "user", "Kasa", "date", jour)).succes());
        const QJsonArray comptes{QJsonObject{{"barcode", ancien}, {"produit", "Savon"}, {"stock_theorique", 12}, {"stock_compte", 10}, {"pa", 2}}};
        ASSERT_TRUE(poster("api_inventaire.php", champsDe("action", "save_counts", "idm", idm, "id_suc", idsuc, "code", "INV-1", "data", json(comptes))).succes());
        const ReponseApi r = poster("api_inventaire.php", champsDe("action", "close", "idm", idm, "id_suc", idsuc, "code", "INV-1", "user", "Kasa"));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        serveurALaFigure(c.figure, 1, c.nom);
        EXPECT_EQ(demo::stock::base(serveur()).scalaire("SELECT COUNT(*) FROM srv_inventaire_lignes WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0);
        break;
    }
    case ScriptSousAncienCode::StockDuProduit: {
        const ReponseApi r = poster("api_produit_update.php", champsDe("action", "stock_produit", "idm", idm, "id_suc", idsuc, "barcode", ancien));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        EXPECT_DOUBLE_EQ(r.json.value("qte").toDouble(), c.figure);
        serveurALaFigure(c.figure, 0, c.nom);
        break;
    }
    case ScriptSousAncienCode::VenteEnLigne: {
        // The online sales screen listed the product before the change: its line goes under the
        // old code, and again after a lost answer.
        for (int fois = 0; fois < 2; ++fois) {
            const ReponseApi r = ventesEnLigne("add_vente", champsDe("data", json(ligneEnLigne("VL-1", ancien, 2))));
            ASSERT_TRUE(r.succes()) << r.message().toStdString();
            EXPECT_DOUBLE_EQ(r.json.value("new_stock").toDouble(), c.figure) << "envoi " << fois;
        }
        EXPECT_EQ(lignesDuPanierEnLigne(ancien), 0) << "la ligne est gardée sous l'ancien code";
        EXPECT_EQ(lignesDuPanierEnLigne(nouveau), 1);
        const ReponseApi liste = ventesEnLigne("get_ventes_list", {});
        ASSERT_EQ(liste.json.value("data").toArray().size(), 1);
        EXPECT_EQ(liste.json.value("data").toArray().first().toObject().value("barcode").toString(), nouveau);
        const ReponseApi pages = ventesEnLigne("get_produits", {});
        EXPECT_EQ(produitsListes(pages), (QList<QPair<QString, double>>{{nouveau, c.figure}}));
        EXPECT_DOUBLE_EQ(demo::ventes::stockApresVentes(serveur(), idm, idsuc, ancien), c.figure);
        serveurALaFigure(12, 0, c.nom);
        break;
    }
    case ScriptSousAncienCode::RechercheEnLigne: {
        const ReponseApi r = ventesEnLigne("search_produits", champsDe("query", ancien));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        EXPECT_EQ(produitsListes(r), (QList<QPair<QString, double>>{{nouveau, c.figure}})) << "l'ancien code ne trouve pas le produit";
        serveurALaFigure(c.figure, 0, c.nom);
        break;
    }
    case ScriptSousAncienCode::CaisseEnLigne: {
        const QJsonObject l{{"iu", "CL-1"}, {"facture", "7"}, {"id_produit", idDuProduit()}, {"barcode", ancien}, {"produit", "Savon"}, {"qte", 2},
                            {"pv", 3}, {"pa", 2}, {"tva", 0}, {"nature", "Produit"}, {"devise", "USD"}, {"date_operation", jour}};
        ASSERT_TRUE(poster("api_caisse.php", champsDe("action", "enregistrer_vente", "idm", idm, "id_suc", idsuc, "data", json(l))).succes());
        const ReponseApi panier = poster("api_caisse.php", champsDe("action", "get_ventes", "idm", idm, "id_suc", idsuc, "facture", "7"));
        ASSERT_EQ(panier.json.value("ventes").toArray().size(), 1);
        EXPECT_EQ(panier.json.value("ventes").toArray().first().toObject().value("barcode").toString(), nouveau);
        const ReponseApi r = poster("api_caisse.php", champsDe("action", "valider_vente", "idm", idm, "id_suc", idsuc, "facture", "F-1", "panier", "7",
                                                               "client", "Client de passage", "montant_recu", "6", "iu", "VC-1", "devise", "USD"));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        serveurALaFigure(c.figure, 1, c.nom);
        break;
    }
    case ScriptSousAncienCode::HistoriqueDuCatalogue: {
        // A device's day push of a sale keyed under the old code before it received the change.
        const QJsonArray ventes{QJsonObject{{"iu", "VJ-1"}, {"barcode", ancien}, {"produit", "Savon"}, {"qte", 2}, {"pv", 3}, {"status", "0"},
                                            {"nature", "Produit"}, {"facture", "F-2"}, {"date_operation", jour}, {"idm", idm}, {"id_suc", idsuc}}};
        ASSERT_TRUE(poster("sync_ventes.php", champsDe("ventes", json(ventes), "idm", idm)).succes());
        serveurALaFigure(c.figure, 1, c.nom);
        for (const QString& bc : {ancien, nouveau}) {
            SCOPED_TRACE(bc.toStdString());
            const ReponseApi h = poster("api_produits.php", champsDe("action", "get_mouvements", "idm", idm, "id_suc", idsuc, "barcode", bc,
                                                                     "startDate", jour, "endDate", jour));
            ASSERT_TRUE(h.succes()) << h.message().toStdString();
            const QJsonArray data = h.json.value("data").toArray();
            ASSERT_EQ(data.size(), 1) << "la vente sous l'ancien code manque à l'historique du produit";
            EXPECT_EQ(data.first().toObject().value("source").toString(), "vente");
            EXPECT_DOUBLE_EQ(data.first().toObject().value("qte").toDouble(), 2);
            EXPECT_DOUBLE_EQ(h.json.value("report").toString().toDouble(), 12);
        }
        const ReponseApi i = poster("api_produits.php", champsDe("action", "infos_suppression", "idm", idm, "id_suc", idsuc, "id", idDuProduit()));
        ASSERT_TRUE(i.succes()) << i.message().toStdString();
        EXPECT_EQ(i.json.value("infos").toObject().value("nb_ventes").toInt(), 1);
        EXPECT_DOUBLE_EQ(i.json.value("infos").toObject().value("qte").toDouble(), c.figure);
        break;
    }
    case ScriptSousAncienCode::RechercheAuCatalogue: {
        const ReponseApi r = poster("api_produits.php", champsDe("action", "search_produits", "idm", idm, "id_suc", idsuc, "query", ancien));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        EXPECT_EQ(produitsListes(r), (QList<QPair<QString, double>>{{nouveau, c.figure}})) << "l'ancien code ne trouve pas le produit";
        serveurALaFigure(c.figure, 0, c.nom);
        break;
    }
    }
}

// The online cart across the change: a line added under the code before the change is the
// product's after it, counted once in its figure, listed under the new code; a line added and one
// deleted afterwards move that same figure.
TEST_F(ScriptsSousAncienCode, LePanierEnLigneSuitLeChangementDuCode)
{
    sur("A");
    installerLeProduit();
    {
        const ReponseApi r = ventesEnLigne("add_vente", champsDe("data", json(ligneEnLigne("VL-1", ancien, 2))));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        ASSERT_DOUBLE_EQ(r.json.value("new_stock").toDouble(), 10);
    }
    changerAuServeur(ancien, nouveau);
    if (HasFatalFailure()) return;
    EXPECT_EQ(lignesDuPanierEnLigne(ancien), 0) << "la ligne du panier est restée sous l'ancien code";
    EXPECT_EQ(lignesDuPanierEnLigne(nouveau), 1);
    EXPECT_EQ(produitsListes(ventesEnLigne("get_produits", {})), (QList<QPair<QString, double>>{{nouveau, 10}}))
        << "le panier ne compte plus dans la figure du produit";
    {
        const ReponseApi r = ventesEnLigne("add_vente", champsDe("data", json(ligneEnLigne("VL-2", nouveau, 1))));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        EXPECT_DOUBLE_EQ(r.json.value("new_stock").toDouble(), 9);
    }
    const QJsonArray lignes = ventesEnLigne("get_ventes_list", {}).json.value("data").toArray();
    ASSERT_EQ(lignes.size(), 2);
    for (const auto& l : lignes) EXPECT_EQ(l.toObject().value("barcode").toString(), nouveau);
    {
        const ReponseApi r = ventesEnLigne("delete_vente", champsDe("vente_id", lignes.first().toObject().value("id").toVariant().toString()));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
        EXPECT_DOUBLE_EQ(r.json.value("new_stock").toDouble(), 11);
    }
    serveurALaFigure(12, 0, "après le panier en ligne");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptsSousAncienCode, ::testing::ValuesIn(casScripts),
                         [](const ::testing::TestParamInfo<CasScript>& i) { return std::to_string(i.index); });
}

namespace {

// The till's online cart across the change: a line of P added at 10:00 under its code; the code
// goes to Y at 10:05 and another product Q takes the code given up at 10:10; the sale validated at
// 10:20 is P's, under Y, and Q's figure counts nothing of it.
class CaisseEnLigneCodeRepris : public AncienCodeAuServeur {};

TEST_F(CaisseEnLigneCodeRepris, LaLigneDuPanierResteAuProduitQuiLaPrise)
{
    const QDate jour = Horloge::maintenant().date();
    sur("A");
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"produit", "Savon"}, {"barcode", ancien}, {"qte", 12}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                     {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    cle = QStringLiteral("PR-SAVON");
    const QString id = demo::stock::base(serveur()).scalaire("SELECT id FROM srv_produits WHERE idm = ? AND iu = ?", {idm, cle}).toString();
    const auto caisse = [&](ChampsFormulaire champs) {
        champs << qMakePair(QStringLiteral("idm"), idm) << qMakePair(QStringLiteral("id_suc"), idsuc);
        return attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_caisse.php"), champs));
    };
    Horloge::fixer(QDateTime(jour, QTime(10, 0)));
    const QJsonObject l{{"iu", "CL-1"}, {"facture", "7"}, {"id_produit", id}, {"barcode", ancien}, {"produit", "Savon"}, {"qte", 2}, {"pv", 3},
                        {"pa", 2}, {"tva", 0}, {"nature", "Produit"}, {"devise", "USD"}, {"date_operation", jour.toString(Qt::ISODate)}};
    ASSERT_TRUE(caisse(champsDe("action", "enregistrer_vente", "data", QString::fromUtf8(QJsonDocument(l).toJson(QJsonDocument::Compact)))).succes());
    Horloge::fixer(QDateTime(jour, QTime(10, 5)));
    changerAuServeur(ancien, nouveau);
    if (HasFatalFailure()) return;
    Horloge::fixer(QDateTime(jour, QTime(10, 10)));
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"produit", "Savon liquide"}, {"barcode", ancien}, {"qte", 7}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                     {"nature", "Produit"}, {"iu", "PR-LIQUIDE"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    Horloge::fixer(QDateTime(jour, QTime(10, 20)));
    const QJsonArray panier = caisse(champsDe("action", "get_ventes", "facture", "7")).json.value("ventes").toArray();
    ASSERT_EQ(panier.size(), 1);
    EXPECT_EQ(panier.first().toObject().value("barcode").toString(), nouveau) << "la ligne du panier n'est plus celle de son produit";
    const ReponseApi r = caisse(champsDe("action", "valider_vente", "facture", "F-1", "panier", "7", "client", "Client de passage", "montant_recu", "6",
                                         "iu", "VC-1", "devise", "USD"));
    ASSERT_TRUE(r.succes()) << r.message().toStdString();

    const auto p = produitsDuServeur(nouveau);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p.first().value("iu").toString(), cle);
    EXPECT_DOUBLE_EQ(p.first().value("qte").toVariant().toDouble(), 10) << "la vente n'est pas sur le produit de la ligne";
    EXPECT_EQ(lignesDuCode(nouveau), 1);
    const auto q = produitsDuServeur(ancien);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.first().value("iu").toString(), "PR-LIQUIDE");
    EXPECT_DOUBLE_EQ(q.first().value("qte").toVariant().toDouble(), 7) << "le produit qui a repris le code compte une vente qui n'est pas la sienne";
    EXPECT_EQ(lignesDuCode(ancien), 0);
    EXPECT_DOUBLE_EQ(effetsSansProduit(ancien), 0);
    EXPECT_DOUBLE_EQ(effetsSansProduit(nouveau), 0);
}
}

namespace {

// A device that made the product under a key of its own while the server held it, and sent it by
// the day's push of the invoice's products, which names it the server's product without giving the
// device the server's key: after the server changes the product's code, the device, not told yet,
// sends its product under its own key and the old code. The server takes it as its product, under
// its key and the new code, at its figure: no second product.
enum class EnvoiDeLaCle { Passe, Exporter };
class CleDeLAppareil : public AncienCodeAuServeur, public ::testing::WithParamInterface<EnvoiDeLaCle> {};

TEST_P(CleDeLAppareil, LaCleDeLAppareilAtteintLeProduitApresLeChangementDeCode)
{
    sur("A");
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"produit", "Savon"}, {"barcode", ancien}, {"qte", 20}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                     {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    cle = QStringLiteral("PR-SAVON");
    produitAuFormulaire("Savon", ancien, 10);
    if (HasFatalFailure()) return;
    const QString cleDeA = bdd().db().scalaire("SELECT iu FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, ancien}).toString();
    ASSERT_FALSE(cleDeA.isEmpty());
    ASSERT_NE(cleDeA, cle);
    vendreALaCaisse(ancien, 1);
    {
        EnvoisJour jour(bdd(), {});
        attendre(jour.envoiProduitsFacture());
    }
    // The push named A's product the server's, and A keeps its own key.
    ASSERT_EQ(lignesDuServeur(ancien), 1);
    ASSERT_EQ(produitsDuServeur(ancien).first().value("iu").toString(), cle);
    ASSERT_EQ(bdd().db().scalaire("SELECT iu FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, ancien}).toString(), cleDeA);
    // The server's 20, A's form's opening stock of 10 on top, A's sale of one still waiting here.
    ASSERT_DOUBLE_EQ(figureDuServeur(ancien), 20);

    changerAuServeur(ancien, nouveau);
    if (HasFatalFailure()) return;
    sur("A");
    if (GetParam() == EnvoiDeLaCle::Passe)
        passe();
    else
        attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    serveurALaFigure(29, 2, "après l'envoi de A sous sa clé et l'ancien code");
    for (const auto& p : demo::lignesStockees(serveur(), "produits", idm)) EXPECT_NE(p.value("iu").toString(), cleDeA) << "un second produit sous la clé de A";

    recevoir();
    passe();
    serveurALaFigure(29, 2, "après la réception et la passe de A");
    EXPECT_EQ(stockDe(nouveau), std::optional<double>(29));
    EXPECT_EQ(stockDe(ancien), std::nullopt);
    attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    serveurALaFigure(29, 2, "après un « Exporter » de A");
}

INSTANTIATE_TEST_SUITE_P(Envois, CleDeLAppareil, ::testing::Values(EnvoiDeLaCle::Passe, EnvoiDeLaCle::Exporter),
                         [](const ::testing::TestParamInfo<EnvoiDeLaCle>& i) { return std::string(i.param == EnvoiDeLaCle::Passe ? "Passe" : "Exporter"); });
}

namespace {
// Two changes of the product's code within one second (X to Y, then Y to Z), the first by the
// server or by A's edit form, the second by the server, while B still held X and A held the code
// of the first change: each device's sale under the code it held lands on the product under Z, on
// every device and on the server, the record of the codes read in the order the changes were
// made, never by their moment (both have the same).
struct CasDeuxChangements {
    const char* nom;
    bool premierAuFormulaireDeA;
};
void PrintTo(const CasDeuxChangements& c, std::ostream* os) { *os << c.nom; }
const CasDeuxChangements deuxChangements[] = {
    {"deux changements au serveur", false},
    {"le formulaire de A puis le serveur", true},
};
class DeuxChangementsDansLaSeconde : public AncienCodeAuServeur, public ::testing::WithParamInterface<CasDeuxChangements> {
protected:
    const QString dernier = QStringLiteral("6100200888");
};

TEST_P(DeuxChangementsDansLaSeconde, ChaqueVenteVaAuProduitSousSonDernierCode)
{
    sur("A");
    produitAuFormulaire("Savon", ancien, 10);
    passe();
    recevoir();
    cle = produitsDuServeur(ancien).first().value("iu").toString();
    ASSERT_FALSE(cle.isEmpty());
    sur("B");
    recevoir();

    sur("A");
    const QDateTime instant = Horloge::maintenant();
    if (GetParam().premierAuFormulaireDeA) {
        QStringList messages;
        ASSERT_TRUE(changerCodeAuFormulaire(ancien, nouveau, &messages)) << messages.join(" | ").toStdString();
    } else {
        changerAuServeur(ancien, nouveau);
    }
    Horloge::fixer(instant);
    changerAuServeur(nouveau, dernier);
    if (HasFatalFailure()) return;
    // Each device sells under the code it holds, before it received the server's change.
    const QString codeDeA = GetParam().premierAuFormulaireDeA ? nouveau : ancien;
    vendreALaCaisse(codeDeA, 1);
    passe();
    sur("B");
    vendreALaCaisse(ancien, 1);
    passe();

    EXPECT_DOUBLE_EQ(figureDuServeur(dernier), 8);
    EXPECT_EQ(lignesDuServeur(ancien) + lignesDuServeur(nouveau), 0);
    EXPECT_EQ(lignesDuCode(ancien) + lignesDuCode(nouveau), 0) << "des lignes servies sous un code quitté";
    const auto surChaqueAppareil = [&](const std::string& moment) {
        SCOPED_TRACE(moment);
        const Lignes p = bdd().db().query("SELECT barcode FROM produits WHERE idm = ? AND id_suc = ? AND CAST(status AS TEXT) <> '1'", {idm, idsuc});
        ASSERT_EQ(p.size(), 1) << "plus d'un produit dans la succursale";
        EXPECT_EQ(StockService::bcStr(p.first().value("barcode")), dernier);
        verifier(dernier, 8, moment);
        for (const QString& quitte : {ancien, nouveau})
            for (const char* t : {"entre_sorties", "ventes"})
                EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idm = ? AND CAST(barcode AS TEXT) = ?").arg(QLatin1String(t)),
                                              {idm, quitte}).toInt(), 0)
                    << t << " : des lignes sous le code quitté " << quitte.toStdString();
    };
    recevoir();
    surChaqueAppareil("B après sa réception");
    sur("A");
    recevoir();
    surChaqueAppareil("A après sa réception");
    sur("C");
    EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
    surChaqueAppareil("C à sa connexion");
    EXPECT_DOUBLE_EQ(figureDuServeur(dernier), 8);
}

INSTANTIATE_TEST_SUITE_P(Changements, DeuxChangementsDansLaSeconde, ::testing::ValuesIn(deuxChangements),
                         [](const ::testing::TestParamInfo<CasDeuxChangements>& i) {
                             return std::string(i.param.premierAuFormulaireDeA ? "FormulaireDeAPuisServeur" : "DeuxFoisAuServeur");
                         });
}
