// A count is the shelf at its moment. Two devices of a shop (A, B) and the demo server hold « Savon »;
// the clerks count it on the inventory's screens (the sessions list, « Nouvel inventaire », the count
// page, « Valider l'inventaire ») while the other till sells. Whatever device counts and whenever a
// row reaches it, every device and the server show the product as its latest count plus the rows
// made after that count: a row made before a count and received after it is in the count, and of
// two counts of one product the later stands.
#include "boutique_appareils.h"
#include "saisie_mouvement.h"
#include "inventaire/inventaire_comptage_screen.h"
#include "inventaire/inventaire_screen.h"
#include "factures/envois_jour.h"
#include "services/api_http.h"
#include "services/stock_reconciliation_service.h"
#include "inventaire/inventaire_service.h"
#include <QDialog>
#include <QPointer>
#include <cctype>
#include <memory>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace comptes_deux_appareils {

class CompteDeLaBoutique : public BoutiqueAppareils {
protected:
    const QString bc = QStringLiteral("6100200777");

    // The server holds « Savon » at `qte`, and A and B have received it.
    void savonSurLesDeux(double qte) { BoutiqueAppareils::savonSurLesDeux(bc, QStringLiteral("PR-SAVON-INV"), qte); }

    // An inventory of this device on its screens, the count page open as the clerk leaves it.
    struct Comptage {
        std::unique_ptr<Fenetre> f;
        QPointer<InventaireScreen> liste;
        QPointer<InventaireComptageScreen> ecran;
        QString code;
    };

    // A new session opened from the sessions list (« Nouvel inventaire », « Commencer »), or the
    // session `code` opened again on its count page; the page loaded.
    std::unique_ptr<Comptage> ouvrirInventaire(const QString& code = {})
    {
        auto c = std::make_unique<Comptage>();
        c->f = std::make_unique<Fenetre>(1366, 800);
        c->liste = new InventaireScreen;
        c->f->nav->push(c->liste);
        EXPECT_TRUE(attendreQue([&] { return c->liste && !c->liste->chargement(); }));
        if (code.isEmpty()) {
            cliquer(c->liste, "nouvelInventaire");
            QDialog* d = nullptr;
            EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueNouvelInventaire")) != nullptr; }));
            if (!d) return c;
            cliquer(d, "commencer");
            EXPECT_TRUE(attendreQue([&] { return qobject_cast<InventaireComptageScreen*>(c->f->courant()) != nullptr; }));
            c->ecran = qobject_cast<InventaireComptageScreen*>(c->f->courant());
        } else {
            c->ecran = new InventaireComptageScreen(code, idsuc);
            c->f->nav->push(c->ecran);
        }
        if (!c->ecran) return c;
        c->code = c->ecran->code();
        EXPECT_TRUE(attendreQue([&] { return c->ecran && c->ecran->nombreProduits() == 1 && !c->ecran->chargementEnCours(); }));
        return c;
    }
    // `q` typed in the product's count field, and saved.
    void compter(Comptage& c, double q)
    {
        ASSERT_TRUE(c.ecran);
        saisir(c.ecran, QStringLiteral("compte_") + bc, QString::number(q));
        ASSERT_TRUE(attendreQue([&] {
            return c.ecran && c.ecran->comptes().contains(bc) &&
                   InventaireService::nombre(c.ecran->comptes().value(bc).value(QStringLiteral("stock_compte"))) == q;
        })) << c.f->messages().join(QStringLiteral(" | ")).toStdString();
    }
    // « Valider l'inventaire », confirmed: the page closes on the sessions list.
    void valider(Comptage& c)
    {
        ASSERT_TRUE(c.ecran);
        const QPointer<InventaireComptageScreen> garde = c.ecran;
        cliquer(c.ecran, "valider");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueValiderInventaire")) != nullptr; }));
        cliquer(d, "confirmer");
        ASSERT_TRUE(attendreQue([&] { return !garde || garde->valide(); }, 60000)) << c.f->messages().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(attendreQue([&] { return c.f->courant() == c.liste; }));
        EXPECT_EQ(attendre(InventaireService().etat(c.code, idsuc)), InventaireService::EtatSession::Validee);
    }
    // The day's end on every device and the server, for this case's product.
    void partout(double attendu)
    {
        BoutiqueAppareils::partout(bc, attendu);
        EXPECT_EQ(lignesDuServeur(bc), 1) << "une ligne du produit sur le serveur";
    }
};

// Two counts of one product, one on each device, neither having received the other's when it
// counted: the later count stands. The server holds 20; A counts 30 and validates, and sends it.
struct CasDeuxComptes {
    const char* nom;
    // B counts before A does (A's count is then the later one).
    bool bCompteAvantA;
    // B receives A's validation after it counted and before it validates.
    bool bRecoitAvantDeValider;
    double attendu;
};
void PrintTo(const CasDeuxComptes& c, std::ostream* os) { *os << c.nom; }

const CasDeuxComptes deuxComptes[] = {
    {"B compte 25 apres A et valide sans avoir recu", false, false, 25},
    {"B compte 25 apres A, recoit A, puis valide", false, true, 25},
    {"B compte 25 avant A et valide apres lui", true, true, 30},
};

class DeuxComptes : public CompteDeLaBoutique, public ::testing::WithParamInterface<CasDeuxComptes> {};

TEST_P(DeuxComptes, LeCompteLePlusRecentFaitLeStock)
{
    const CasDeuxComptes& c = GetParam();
    savonSurLesDeux(20);
    QString codeB;
    if (c.bCompteAvantA) {
        a(10, 55);
        sur("B");
        auto b = ouvrirInventaire();
        compter(*b, 25);
        codeB = b->code;
    }
    a(11, 0);
    sur("A");
    {
        auto inv = ouvrirInventaire();
        compter(*inv, 30);
        a(11, 1);
        valider(*inv);
    }
    verifier(bc, 30, "A après sa validation");
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 30) << "le serveur a reçu le compte de A";

    sur("B");
    {
        a(11, 5);
        auto b = ouvrirInventaire(codeB);
        if (!c.bCompteAvantA) compter(*b, 25);
        if (c.bRecoitAvantDeValider) recevoir();
        a(11, 10);
        valider(*b);
    }
    partout(c.attendu);
}

INSTANTIATE_TEST_SUITE_P(Comptes, DeuxComptes, ::testing::ValuesIn(deuxComptes),
                         [](const ::testing::TestParamInfo<CasDeuxComptes>& i) {
                             std::string n = i.param.nom;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A sale of 3 at a till and a count on A, the shelf holding 33 before the sale. A sale the count's
// shelf already lacked is in the count; a sale made after it counts on top. Moments: the sale's
// row carries its day and its minute (`date_operation`, `heure`).
enum class Ordre {
    // B sells at 11:01, not sent; A counts 30 at 11:05 and validates; B sends afterwards.
    VenduAvantRecuApres,
    // B sells at 11:01 and sends; A, which has not received it, counts 30 at 11:05 and receives the
    // sale, its count page open, before it validates.
    VenduAvantRecuEntre,
    // A counts 30 at 11:05 (3 missing) and validates; B, which has not received it, sells 3 at 11:10.
    VenduApresNonRecu,
    // The same, B having received A's count before it sells.
    VenduApresRecu,
    // B sells at 11:05:10; A counts 30 at 11:05:40, the same minute, the 3 already gone.
    MemeMinuteAutreAppareil,
    // A counts 32 at 11:05:10 (1 missing), then sells 3 at its own till at 11:05:40, the same minute,
    // before it validates: A knows the sale came after its count.
    MemeMinuteIci,
    // A opens its count page at 11:05 (33 shown), sells 3 at its own till at 11:06, then counts the
    // shelf at 30 at 11:07: the sale, made here before the count, is in it.
    VenduIciAvantLeCompte,
};

struct CasVente {
    const char* nom;
    Ordre ordre;
    double attendu;
};
void PrintTo(const CasVente& c, std::ostream* os) { *os << c.nom; }

const CasVente ventes[] = {
    {"vendu sur B avant le compte, recu apres la validation", Ordre::VenduAvantRecuApres, 30},
    {"vendu sur B avant le compte, recu entre le compte et la validation", Ordre::VenduAvantRecuEntre, 30},
    {"vendu sur B apres le compte, sans l'avoir recu", Ordre::VenduApresNonRecu, 27},
    {"vendu sur B apres avoir recu le compte", Ordre::VenduApresRecu, 27},
    {"vendu sur B dans la minute du compte, avant lui", Ordre::MemeMinuteAutreAppareil, 30},
    {"vendu sur A dans la minute du compte, apres lui", Ordre::MemeMinuteIci, 29},
    {"vendu sur A entre l'ouverture de la page et le compte", Ordre::VenduIciAvantLeCompte, 30},
};

class UneVenteEtUnCompte : public CompteDeLaBoutique, public ::testing::WithParamInterface<CasVente> {};

TEST_P(UneVenteEtUnCompte, LeCompteTientLaVenteQuIlAVue)
{
    const CasVente& c = GetParam();
    savonSurLesDeux(33);
    switch (c.ordre) {
    case Ordre::VenduAvantRecuApres:
    case Ordre::MemeMinuteAutreAppareil: {
        const bool memeMinute = c.ordre == Ordre::MemeMinuteAutreAppareil;
        memeMinute ? a(11, 5, 10) : a(11, 1);
        sur("B");
        vendreALaCaisse(bc, 3);
        verifier(bc, 30, "B après sa vente");
        memeMinute ? a(11, 5, 40) : a(11, 5);
        sur("A");
        auto inv = ouvrirInventaire();
        compter(*inv, 30);
        a(11, 6);
        valider(*inv);
        break;
    }
    case Ordre::VenduAvantRecuEntre: {
        a(11, 1);
        sur("B");
        vendreALaCaisse(bc, 3);
        passe();
        EXPECT_DOUBLE_EQ(figureDuServeur(bc), 30) << "le serveur a reçu la vente";
        a(11, 5);
        sur("A");
        auto inv = ouvrirInventaire();
        // The page shows 33: the sale has not reached A. The shelf holds 30.
        compter(*inv, 30);
        recevoir();
        a(11, 6);
        valider(*inv);
        break;
    }
    case Ordre::VenduApresNonRecu:
    case Ordre::VenduApresRecu: {
        a(11, 5);
        sur("A");
        {
            auto inv = ouvrirInventaire();
            compter(*inv, 30);
            a(11, 6);
            valider(*inv);
        }
        passe();
        a(11, 10);
        sur("B");
        if (c.ordre == Ordre::VenduApresRecu) recevoir();
        vendreALaCaisse(bc, 3);
        break;
    }
    case Ordre::MemeMinuteIci: {
        a(11, 5, 10);
        sur("A");
        auto inv = ouvrirInventaire();
        compter(*inv, 32);
        a(11, 5, 40);
        vendreALaCaisse(bc, 3);
        a(11, 6);
        valider(*inv);
        break;
    }
    case Ordre::VenduIciAvantLeCompte: {
        a(11, 5);
        sur("A");
        auto inv = ouvrirInventaire();
        a(11, 6);
        vendreALaCaisse(bc, 3);
        a(11, 7);
        compter(*inv, 30);
        a(11, 8);
        valider(*inv);
        break;
    }
    }
    partout(c.attendu);
}

INSTANTIATE_TEST_SUITE_P(Ventes, UneVenteEtUnCompte, ::testing::ValuesIn(ventes),
                         [](const ::testing::TestParamInfo<CasVente>& i) {
                             std::string n = i.param.nom;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });
}

namespace comptes_deux_appareils {
// The counting device's upload answered: the server holds the other till's sales by then, one made
// before the count (which the count already lacked) and one after it; the answer's figure is the
// count less the later sale, which the counting device shows at once, before any reception. The
// entry screen's own upload of a movement typed there is answered so too.
enum class Envoi { Exporter, EnvoiDuJour, SaisieDUneEntree };
struct CasReponse {
    const char* nom;
    Envoi envoi;
};
void PrintTo(const CasReponse& c, std::ostream* os) { *os << c.nom; }
const CasReponse reponses[] = {
    {"Exporter les 7 derniers jours", Envoi::Exporter},
    {"une vente dont le recu envoie la journee", Envoi::EnvoiDuJour},
    {"une entree a la saisie", Envoi::SaisieDUneEntree},
};
class ReponseDeLEnvoi : public CompteDeLaBoutique, public ::testing::WithParamInterface<CasReponse> {};

TEST_P(ReponseDeLEnvoi, LAppareilQuiACompteTientLeChiffreDuServeur)
{
    savonSurLesDeux(21);
    a(10, 43);
    sur("A");
    vendreALaCaisse(bc, 2);
    a(10, 44);
    sur("B");
    {
        auto inv = ouvrirInventaire();
        compter(*inv, 19);
        a(10, 45);
        valider(*inv);
    }
    verifier(bc, 19, "B après sa validation");
    a(10, 47);
    sur("A");
    vendreALaCaisse(bc, 1);
    passe();
    a(10, 50);
    sur("B");
    double attendu = 18;
    if (GetParam().envoi == Envoi::Exporter) {
        attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    } else if (GetParam().envoi == Envoi::SaisieDUneEntree) {
        // Saved here, then sent at once with the count's movement by the screen itself.
        SaisieMouvement saisie;
        EXPECT_EQ(saisie.enregistrer(bc, "Entree", "2"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
        attendu = 20;
    } else {
        vendreALaCaisse(bc, 1);
        attendu = 17;
        attendre(EnvoisJour(bdd(), {}).tout());
    }
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), attendu) << "le serveur : le compte, moins les ventes faites après lui";
    verifier(bc, attendu, "B à la réponse de son envoi");
    partout(attendu);
}

INSTANTIATE_TEST_SUITE_P(Envois, ReponseDeLEnvoi, ::testing::ValuesIn(reponses),
                         [](const ::testing::TestParamInfo<CasReponse>& i) {
                             std::string n = i.param.nom;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });
}

namespace comptes_deux_appareils {
// A sale the count held, deleted after it on the other device: the count held its goods gone, and
// the deletion gives them back on top, on the server and on every device that receives it.
TEST_F(CompteDeLaBoutique, UneVenteQueLeCompteTenaitSupprimeeApresLuiRendSaQuantite)
{
    savonSurLesDeux(10);
    a(10, 5);
    sur("A");
    vendreALaCaisse(bc, 1);
    passe();
    sur("B");
    recevoir();
    a(10, 10);
    {
        auto inv = ouvrirInventaire();
        compter(*inv, 8);
        a(10, 11);
        valider(*inv);
    }
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 8) << "le compte de B";
    a(10, 20);
    sur("A");
    recevoir();
    verifier(bc, 8, "A a reçu le compte");
    supprimerVente(bc, 1);
    verifier(bc, 9, "A après la suppression");
    partout(9);
}

// A product whose code this device changed by its form, still waiting to go up, whose code the
// server changes again: the reception moves it to the server's code, one product, its figure kept.
TEST_F(CompteDeLaBoutique, UnProduitEnAttenteSuitLeCodeQueLeServeurLuiDonne)
{
    savonSurLesDeux(10);
    a(10, 5);
    sur("A");
    vendreALaCaisse(bc, 1);
    ASSERT_TRUE(changerCodeAuFormulaire(bc, QStringLiteral("6100200801")));
    const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_produit_update.php"),
                                                           champsDe("action", "changer_barcode", "idm", idm, "ancien", "6100200801", "nouveau", "6100200802")));
    ASSERT_TRUE(r.succes()) << r.message().toStdString();
    recevoir();
    QStringList codes;
    for (const auto& l : bdd().db().query("SELECT barcode FROM produits WHERE idm = ? AND id_suc = ? AND CAST(status AS TEXT) <> '1'", {idm, idsuc}))
        codes << StockService::bcStr(l.value("barcode"));
    EXPECT_EQ(codes, QStringList{QStringLiteral("6100200802")}) << "les produits de A après la réception";
    verifier(QStringLiteral("6100200802"), 9, "A sous le code du serveur");
}
}

namespace comptes_deux_appareils {
// A row the server serves under a code its product gave up (a store of an earlier server kept it
// so): the completion of « Recalage du stock » on a device that knows the change writes it under
// the code the product holds now, counted once in its stock, nothing left under the old code.
TEST_F(CompteDeLaBoutique, LeRecalageEcritLaLigneSousLeCodeQueSonProduitTientMaintenant)
{
    savonSurLesDeux(10);
    const QString nouveau = QStringLiteral("6100200801");
    a(10, 5);
    sur("A");
    ASSERT_TRUE(changerCodeAuFormulaire(bc, nouveau));
    a(10, 10);
    sur("B");
    vendreALaCaisse(bc, 1);
    passe();
    const QString iu = StockService::bcStr(bdd().db().scalaire("SELECT iu FROM ventes WHERE idm = ? LIMIT 1", {idm}));
    ASSERT_FALSE(iu.isEmpty());
    ASSERT_EQ(serveur().stockage().execute("UPDATE sync_lignes SET barcode = ?1, donnees = json_set(donnees, '$.barcode', ?1) WHERE tbl = 'ventes' "
                                           "AND idm = ?2 AND iu = ?3",
                                           {bc, idm, iu}),
              1);
    a(10, 15);
    sur("A");
    attendre(StockReconciliationService::reconcilier());
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE idm = ? AND barcode = ?", {idm, bc}).toInt(), 0) << "une vente sous l'ancien code";
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE idm = ? AND barcode = ?", {idm, nouveau}).toInt(), 1);
    verifier(nouveau, 9, "A après le recalage");
}
}

namespace comptes_deux_appareils {
// A product B made under the code the server already holds, with an opening stock of its own and
// still waiting to go up: the completion of « Recalage du stock » makes it the server's product, at
// the server's figure, B's own rows waiting counted on top, rather than the server's rows added to
// B's opening stock.
TEST_F(CompteDeLaBoutique, LeRecalageDonneAuProduitFaitIciLeChiffreDuServeur)
{
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", 10}, {"_base", 10}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                     {"nature", "Produit"}, {"iu", "PR-SAVON-INV"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    a(10, 5);
    sur("A");
    recevoir();
    vendreALaCaisse(bc, 1);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 9);
    a(10, 10);
    sur("B");
    produitAuFormulaire("Savon", bc, 4);
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE barcode = ? AND etat = 'no'", {bc}).toInt(), 1) << "le produit de B attend";
    attendre(StockReconciliationService::reconcilier());
    EXPECT_EQ(StockService::bcStr(bdd().db().scalaire("SELECT iu FROM produits WHERE barcode = ?", {bc})), QStringLiteral("PR-SAVON-INV"));
    verifier(bc, 13, "B : le chiffre du serveur, son entrée en attente en plus");
}
}
