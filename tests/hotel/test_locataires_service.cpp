// Long-stay tenants: the month computations, and the data service's tenant operations locally
// and against the demo server's hotel script.
#include "hotel/locataires_mois.h"
#include "outils_hotel.h"
#include "serveur_demo.h"
#include "services/database_service.h"

using namespace zolt;
using namespace zolt::test;
using namespace zolt::hotel;

namespace {
void aujourdhui(const char* iso) { Horloge::fixer(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)); }

QVariantMap loyer(const QString& periode, QVariant du, double paye, double deduit = 0, const QString& devise = "FC")
{
    return {{"periode", periode}, {"montant_du", du}, {"montant_paye", paye}, {"deduit_garantie", deduit}, {"devise", devise}};
}

QStringList periodes(const Lignes& l)
{
    QStringList p;
    for (const auto& e : l) p << e.value("periode").toString();
    return p;
}

struct CasImpayes {
    const char* nom;
    QString bail;
    Lignes loyers;
    QStringList attendus;
};

class MoisLocataire : public ::testing::Test {
protected:
    void TearDown() override { Horloge::liberer(); }
};
}

TEST_F(MoisLocataire, PremierMoisEtMoisJusquAuMoisCourant)
{
    aujourdhui("2025-02-10T09:00:00");
    EXPECT_EQ(moisDebutLoc({{"date_debut_bail", "2024-11-15"}}, {}), "2024-11");
    // Without a lease start, the earliest well-formed period; malformed ones are skipped.
    EXPECT_EQ(moisDebutLoc({}, {loyer("2025-01", 1, 0), loyer("2024-12", 1, 0), loyer("2024-1", 1, 0)}), "2024-12");
    EXPECT_EQ(moisDebutLoc({{"date_debut_bail", "bientôt"}}, {}), "");
    EXPECT_EQ(moisJusquaCourant("2024-11"), QStringList({"2024-11", "2024-12", "2025-01", "2025-02"}));
    EXPECT_TRUE(moisJusquaCourant("2025-03").isEmpty());
    EXPECT_TRUE(moisJusquaCourant("x2025-01").isEmpty());
    // At most 600 months: 600 back stops short of the current month, 599 back ends on it.
    const QStringList l600 = moisJusquaCourant("1975-02");
    ASSERT_EQ(l600.size(), 600);
    EXPECT_EQ(l600.last(), "2025-01");
    const QStringList l599 = moisJusquaCourant("1975-04");
    EXPECT_EQ(l599.size(), 599);
    EXPECT_EQ(l599.last(), "2025-02");
}

TEST_F(MoisLocataire, MoisImpayesSelonLesLignesEtLaGarantie)
{
    aujourdhui("2025-02-10T09:00:00");
    const std::vector<CasImpayes> cas{
        {"bail sans ligne: tout est dû", "2024-11-15", {}, {"2024-11", "2024-12", "2025-01", "2025-02"}},
        {"mois payé, mois partiel", "2024-12-01", {loyer("2025-02", 100, 100), loyer("2025-01", 100, 40)}, {"2024-12", "2025-01"}},
        // What the deposit covered settles the month with the cash.
        {"mois réglé par la garantie", "2025-01-01", {loyer("2025-02", 100, 0, 100), loyer("2025-01", 100, 60, 40)}, {}},
        {"reste de moins d'un demi-centime réglé", "2025-02-01", {loyer("2025-02", 100, 99.996)}, {}},
        {"reste d'un centime dû", "2025-02-01", {loyer("2025-02", 100, 99.99)}, {"2025-02"}},
        {"montant dû manquant: le loyer", "2025-02-01", {loyer("2025-02", QVariant(), 50)}, {"2025-02"}},
        {"ligne après le mois courant ignorée", "2025-02-01", {loyer("2025-02", 100, 100), loyer("2025-05", 100, 0)}, {}},
        {"bail futur: les lignes qui doivent", "2025-06-01", {loyer("2025-07", 100, 100), loyer("2025-08", 100, 10)}, {"2025-08"}},
        {"ni bail ni ligne", "", {}, {}},
    };
    for (const auto& c : cas) {
        const QVariantMap loc{{"date_debut_bail", c.bail}, {"loyer_mensuel", 100.0}, {"devise", "FC"}};
        EXPECT_EQ(periodes(moisImpayesReels(loc, c.loyers)), c.attendus) << c.nom;
    }
    const Lignes i = moisImpayesReels({{"date_debut_bail", "2025-02-01"}, {"loyer_mensuel", 100.0}}, {loyer("2025-02", QVariant(), 50)});
    ASSERT_EQ(i.size(), 1);
    EXPECT_DOUBLE_EQ(i.first().value("montant_du").toDouble(), 100);
    EXPECT_DOUBLE_EQ(i.first().value("montant_paye").toDouble(), 50);
    // A rent of 0 leaves months without a row settled.
    EXPECT_TRUE(moisImpayesReels({{"date_debut_bail", "2024-01-01"}, {"loyer_mensuel", 0.0}}, {}).isEmpty());
}

TEST_F(MoisLocataire, ArrieresParDeviseSansJamaisLesAdditionner)
{
    aujourdhui("2025-02-10T09:00:00");
    const QVariantMap loc{{"date_debut_bail", "2025-01-01"}, {"loyer_mensuel", 100.0}, {"devise", "FC"}};
    const Lignes impayes = moisImpayesReels(loc, {loyer("2025-01", 20, 0, 0, "USD"), loyer("2025-02", 100, 30, 20)});
    const MontantsParDevise a = arrieres(loc, impayes);
    EXPECT_DOUBLE_EQ(a.valeur("FC"), 50);
    EXPECT_DOUBLE_EQ(a.valeur("USD"), 20);
    EXPECT_EQ(texteParDevise(a, "FC").replace(QChar(0x202F), ' '), "50,00 FC + 20,00 USD");
    EXPECT_EQ(texteParDevise(arrieres(loc, {}), "FC"), "0,00 FC");
}

TEST_F(MoisLocataire, TarifDeLaChambreEtGarantieEnUnites)
{
    const Lignes tarifs{{{"id", 1}, {"mode", "nuitee"}, {"prix", 30.0}, {"type_chambre", ""}},
                        {{"id", 2}, {"mode", "mois"}, {"prix", 450.0}, {"type_chambre", "Appartement"}},
                        {{"id", 3}, {"mode", "heure"}, {"prix", 5.0}, {"type_chambre", "appartement"}}};
    EXPECT_EQ(_tarifDe({{"id_tarif_defaut", 1}, {"type", "appartement"}}, tarifs).value("id").toInt(), 1);
    // A default that matches nothing falls back to the type, ignoring case; an empty type never matches.
    EXPECT_EQ(_tarifDe({{"id_tarif_defaut", 9}, {"type", "APPARTEMENT"}}, tarifs).value("id").toInt(), 2);
    EXPECT_TRUE(_tarifDe({{"type", ""}}, tarifs).isEmpty());
    EXPECT_EQ(garantieEnUnites(300, 150, "mois"), "2 mois");
    EXPECT_EQ(garantieEnUnites(225, 150, "mois"), "1.5 mois");
    EXPECT_EQ(garantieEnUnites(0, 150, "mois"), "0 mois");
    EXPECT_EQ(garantieEnUnites(300, 0, "mois"), "");
    // The room of a tenant without a room id: the first, by number, whose number starts `bien`.
    const Lignes chambres{{{"id", 5}, {"numero", "1"}}, {{"id", 6}, {"numero", "12"}}};
    EXPECT_EQ(chambreDuLocataire({{"id_chambre", 0}, {"bien", "12 (studio)"}}, chambres).value("id").toInt(), 5);
    EXPECT_EQ(chambreDuLocataire({{"id_chambre", 6}, {"bien", "1"}}, chambres).value("id").toInt(), 6);
    // Instalments: not JSON or not a list reads as none; a non-object element as an empty map.
    EXPECT_TRUE(tranchesDuMois({{"paiements_json", "oops"}}).isEmpty());
    EXPECT_TRUE(tranchesDuMois({{"paiements_json", "{}"}}).isEmpty());
    const QVariantList t = tranchesDuMois({{"paiements_json", "[3,{\"montant\":5}]"}});
    ASSERT_EQ(t.size(), 2);
    EXPECT_TRUE(t.first().toMap().isEmpty());
    EXPECT_DOUBLE_EQ(t.last().toMap().value("montant").toDouble(), 5);
}

// ---- The data service, locally and online

namespace {
class Locataires : public HotelDeuxModes {
protected:
    HotelService h;
    void SetUp() override
    {
        HotelDeuxModes::SetUp();
        aujourdhui("2025-03-12T10:00:00");
    }
    QString creer(double garantie = 300, const QString& devise = "FC")
    {
        return attendre(h.saveLocataire({{"nom", "Kabila Jean"}, {"tel", "0990000002"}, {"loyer_mensuel", 150.0}, {"devise", devise},
                                         {"date_debut_bail", "2025-01-01"}, {"bien", "A1"}},
                                        garantie));
    }
    // The rows of the shared ledger wherever this mode writes them.
    Lignes lignes(const QString& sql, const QVariantList& args = {})
    {
        if (GetParam()) return serveur().stockage().query(sql, args);
        return bdd().rawQuery(sql, args);
    }
    QVariantMap mois(const QString& iu, const QString& periode)
    {
        for (const auto& l : attendre(h.getLoyers(iu)))
            if (l.value("periode").toString() == periode) return l;
        return {};
    }
};
}

TEST_P(Locataires, LocataireAvecGarantieInitialeListeEtSolde)
{
    const QString iu = creer(300);
    EXPECT_TRUE(iu.startsWith("HLC")) << iu.toStdString();
    const Lignes l = attendre(h.getLocataires());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("nom").toString(), "Kabila Jean");
    EXPECT_DOUBLE_EQ(attendre(h.soldeGarantie(iu)), 300);
    const Lignes g = attendre(h.getGaranties(iu));
    ASSERT_EQ(g.size(), 1);
    EXPECT_EQ(g.first().value("motif").toString(), "Garantie initiale");
    // The initial deposit is not a cash receipt.
    EXPECT_TRUE(lignes("SELECT * FROM ventes WHERE nature='GARANTIE LOCATAIRE'").isEmpty());
    // Editing the tenant keeps one deposit.
    attendre(h.saveLocataire({{"iu", iu}, {"nom", "Kabila J."}, {"loyer_mensuel", 150.0}}, 500));
    EXPECT_DOUBLE_EQ(attendre(h.soldeGarantie(iu)), 300);
    EXPECT_EQ(attendre(h.getLocataires()).first().value("nom").toString(), "Kabila J.");
    // The list with its figures in one read.
    const Lignes s = attendre(h.getLocatairesSituation());
    ASSERT_EQ(s.size(), 1);
    EXPECT_DOUBLE_EQ(s.first().value("solde_garantie").toDouble(), 300);
    // Its unpaid months are those its rent rows give.
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "0990000002", "FC", iu, "Cash", 0, 150, 40, "2025-02"));
    const QVariantMap t = attendre(h.getLocatairesSituation()).first();
    EXPECT_EQ(periodes(impayesDuLocataire(t)), periodes(moisImpayesReels(t, attendre(h.getLoyers(iu)))));
    EXPECT_TRUE(periodes(impayesDuLocataire(t)).contains("2025-02"));
}

TEST_P(Locataires, DeuxTranchesDontUneSurLaGarantieSoldentLeMois)
{
    const QString iu = creer(300);
    QVariantMap r = attendre(h.ajouterTrancheLoyer("Kabila Jean", "0990000002", "FC", iu, "Cash", 0, 150, 100, "2025-03"));
    EXPECT_DOUBLE_EQ(r.value("montant_paye").toDouble(), 100);
    EXPECT_EQ(r.value("statut").toString(), "partiel");
    r = attendre(h.ajouterTrancheLoyer("Kabila Jean", "0990000002", "FC", iu, "Mobile", 50, 150, 0, "2025-03"));
    // Cash 100 and 50 from the deposit settle the month of 150.
    EXPECT_DOUBLE_EQ(r.value("montant_paye").toDouble(), 100);
    EXPECT_EQ(r.value("statut").toString(), "paye");
    const QVariantMap m = mois(iu, "2025-03");
    EXPECT_DOUBLE_EQ(m.value("deduit_garantie").toDouble(), 50);
    const QVariantList tranches = tranchesDuMois(m);
    ASSERT_EQ(tranches.size(), 2);
    EXPECT_DOUBLE_EQ(tranches.last().toMap().value("deduit_garantie").toDouble(), 50);
    EXPECT_DOUBLE_EQ(tranches.last().toMap().value("montant").toDouble(), 0);
    EXPECT_DOUBLE_EQ(attendre(h.soldeGarantie(iu)), 250);
    // One cash receipt only: the deduction moves no cash.
    const Lignes v = lignes("SELECT * FROM ventes WHERE nature='PAIEMENT LOYER'");
    ASSERT_EQ(v.size(), 1);
    EXPECT_DOUBLE_EQ(v.first().value("pv").toDouble(), 100);
    EXPECT_EQ(v.first().value("produit").toString(), "Loyer 2025-03 - Kabila Jean");
    EXPECT_EQ(v.first().value("facture").toString(), iu);
    // The deposit-settled month is no longer unpaid; January and February still are.
    const QVariantMap loc = attendre(h.getLocataires()).first();
    EXPECT_EQ(periodes(moisImpayesReels(loc, attendre(h.getLoyers(iu)))), QStringList({"2025-01", "2025-02"}));
}

TEST_P(Locataires, RegularisationEtAnnulationSansToucherAuMoisPartiel)
{
    const QString iu = creer(0);
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 150, 40, "2025-02"));
    // A part-paid month is never overwritten; a month without money is recorded paid.
    EXPECT_FALSE(attendre(h.enregistrerLoyer("FC", iu, "2025-02", 150, 150)));
    EXPECT_TRUE(attendre(h.enregistrerLoyer("FC", iu, "2025-01", 150, 150)));
    EXPECT_DOUBLE_EQ(mois(iu, "2025-02").value("montant_paye").toDouble(), 40);
    EXPECT_EQ(mois(iu, "2025-01").value("statut").toString(), "paye");
    // No cash for a regularisation.
    EXPECT_EQ(lignes("SELECT * FROM ventes").size(), 1);
    // Cancelling the month brings it back as unpaid in full.
    attendre(h.annulerLoyer(mois(iu, "2025-01").value("iu").toString()));
    EXPECT_TRUE(mois(iu, "2025-01").isEmpty());
    const QVariantMap loc = attendre(h.getLocataires()).first();
    const Lignes imp = moisImpayesReels(loc, attendre(h.getLoyers(iu)));
    ASSERT_EQ(periodes(imp), QStringList({"2025-01", "2025-02", "2025-03"}));
    EXPECT_DOUBLE_EQ(imp.first().value("montant_du").toDouble(), 150);
}

TEST_P(Locataires, MouvementsDeGarantieEtCaisse)
{
    const QString iu = creer(0, "USD");
    attendre(h.addGarantie(iu, "depot", "USD", "Caution", 200, "Kabila Jean", "099", true, "Cash"));
    attendre(h.addGarantie(iu, "restitution", "USD", "Départ", 50, "Kabila Jean", "099", true, "Cash"));
    attendre(h.addGarantie(iu, "deduction", "USD", "", 30, "Kabila Jean", "099", false));
    // A movement in another currency is never added to the balance.
    attendre(h.addGarantie(iu, "depot", "FC", "", 1000, "Kabila Jean", "099", false));
    EXPECT_DOUBLE_EQ(attendre(h.soldeGarantie(iu)), 120);
    EXPECT_DOUBLE_EQ(attendre(h.getLocatairesSituation()).first().value("solde_garantie").toDouble(), 120);
    const Lignes v = lignes("SELECT * FROM ventes WHERE nature='GARANTIE LOCATAIRE'");
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v.first().value("produit").toString(), "Garantie / caution - Kabila Jean");
    const Lignes d = lignes("SELECT * FROM depenses");
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.first().value("categorie").toString(), "Restitution garantie");
    EXPECT_EQ(d.first().value("motif").toString(), "Restitution de garantie - Kabila Jean");
    // Cancelling the refund raises the balance again.
    QString cle;
    for (const auto& g : attendre(h.getGaranties(iu)))
        if (g.value("type").toString() == "restitution") cle = g.value("iu").toString();
    attendre(h.annulerGarantie(cle));
    EXPECT_DOUBLE_EQ(attendre(h.soldeGarantie(iu)), 170);
    // Deleting the tenant keeps its rows but takes it off the list.
    attendre(h.supprimerLocataire(iu, {}));
    EXPECT_TRUE(attendre(h.getLocataires()).isEmpty());
    EXPECT_EQ(attendre(h.getGaranties(iu)).size(), 3);
}

TEST_P(Locataires, UnMoisAnnuleRevitSousSaCleAuPaiementSuivant)
{
    const QString iu = creer(0);
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 150, 40, "2025-02"));
    const QString cle = mois(iu, "2025-02").value("iu").toString();
    ASSERT_TRUE(cle.startsWith("HLY")) << cle.toStdString();
    attendre(h.annulerLoyer(cle));
    EXPECT_TRUE(mois(iu, "2025-02").isEmpty());
    // The next instalment takes the cancelled row up again from what it held.
    const QVariantMap r = attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 150, 30, "2025-02"));
    EXPECT_DOUBLE_EQ(r.value("montant_paye").toDouble(), 70);
    EXPECT_EQ(r.value("statut").toString(), "partiel");
    const QVariantMap m = mois(iu, "2025-02");
    EXPECT_EQ(m.value("iu").toString(), cle);
    EXPECT_EQ(tranchesDuMois(m).size(), 2);
    EXPECT_EQ(lignes("SELECT * FROM hotel_loyers WHERE periode='2025-02'").size(), 1);
    // Both receipts stand: cancelling a month leaves its cash rows as they were.
    EXPECT_EQ(lignes("SELECT * FROM ventes WHERE nature='PAIEMENT LOYER' AND status='0'").size(), 2);

    // A cancelled month regularised: the same row, paid at the amount given, nothing from the
    // deposit, its instalments kept.
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 20, 150, 25, "2025-01"));
    const QString janvier = mois(iu, "2025-01").value("iu").toString();
    attendre(h.annulerLoyer(janvier));
    EXPECT_TRUE(attendre(h.enregistrerLoyer("FC", iu, "2025-01", 150, 150)));
    const QVariantMap j = mois(iu, "2025-01");
    EXPECT_EQ(j.value("iu").toString(), janvier);
    EXPECT_EQ(j.value("statut").toString(), "paye");
    EXPECT_DOUBLE_EQ(j.value("montant_paye").toDouble(), 150);
    EXPECT_DOUBLE_EQ(j.value("deduit_garantie").toDouble(), 0);
    EXPECT_EQ(tranchesDuMois(j).size(), 1);
    // A live month with money is still never overwritten.
    EXPECT_FALSE(attendre(h.enregistrerLoyer("FC", iu, "2025-02", 150, 150)));
}

TEST_P(Locataires, StatutDesTranchesEtLoyersEnRetard)
{
    const QString iu = creer(500);
    struct Cas {
        const char* periode;
        double du, tranche, deduction;
        const char* statut;
        double paye;
        bool enRetard;
    };
    // March 2025 is the current month; the cash and the deposit's part settle a month together.
    const QList<Cas> cas{
        {"2024-10", 500, 300, 0, "partiel", 300, true},
        {"2024-11", 0, 40, 0, "partiel", 40, false},          // nothing due is never paid, nor late
        {"2024-12", 0, 0, 0, "impaye", 0, false},
        {"2025-01", 500, 0, 100, "partiel", 0, true},         // from the deposit only: no cash
        {"2025-02", 150, 149.996, 0, "paye", 149.996, false},     // less than half a cent left is settled
        {"2025-03", 150, 149.99, 0, "partiel", 149.99, true},     // a cent is not
        {"2025-04", 150, 10, 0, "partiel", 10, false},        // a future month is never late
    };
    for (const Cas& c : cas) {
        const QVariantMap r = attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", c.deduction, c.du, c.tranche, c.periode));
        EXPECT_EQ(r.value("statut").toString(), c.statut) << c.periode;
        EXPECT_NEAR(r.value("montant_paye").toDouble(), c.paye, 1e-9) << c.periode;
    }
    // A second instalment completes the first month; the row keeps both instalments.
    QVariantMap r = attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 500, 200, "2024-10"));
    EXPECT_EQ(r.value("statut").toString(), "paye");
    EXPECT_DOUBLE_EQ(r.value("montant_paye").toDouble(), 500);
    EXPECT_EQ(tranchesDuMois(mois(iu, "2024-10")).size(), 2);
    // The month paid from the deposit only: an instalment of 0 noted, 100 kept back, no receipt.
    const QVariantMap janvier = mois(iu, "2025-01");
    EXPECT_DOUBLE_EQ(janvier.value("deduit_garantie").toDouble(), 100);
    ASSERT_EQ(tranchesDuMois(janvier).size(), 1);
    EXPECT_DOUBLE_EQ(tranchesDuMois(janvier).first().toMap().value("montant").toDouble(), 0);
    EXPECT_TRUE(lignes("SELECT * FROM ventes WHERE produit LIKE 'Loyer 2025-01%'").isEmpty());
    EXPECT_DOUBLE_EQ(attendre(h.soldeGarantie(iu)), 400);
    // Nothing paid at all on a month of nothing due writes no instalment.
    EXPECT_TRUE(tranchesDuMois(mois(iu, "2024-12")).isEmpty());

    QStringList retards;
    for (const auto& l : attendre(h.loyersEnRetard())) {
        retards << l.value("periode").toString();
        EXPECT_EQ(l.value("locataire").toString(), "Kabila Jean");
        EXPECT_EQ(l.value("devise").toString(), "FC");
    }
    EXPECT_EQ(retards, QStringList({"2025-03", "2025-01"}));
}

TEST_P(Locataires, SeulUnNouveauLocataireApporteUneGarantieInitiale)
{
    // Saving a known key brings no deposit, whatever amount is passed; a new tenant with 0 none either.
    const QString iu = creer(0);
    EXPECT_TRUE(attendre(h.getGaranties(iu)).isEmpty());
    attendre(h.saveLocataire({{"iu", iu}, {"nom", "Kabila Jean"}, {"loyer_mensuel", 150.0}}, 250));
    EXPECT_TRUE(attendre(h.getGaranties(iu)).isEmpty());
    EXPECT_DOUBLE_EQ(attendre(h.soldeGarantie(iu)), 0);
    // A removed tenant saved again under its key is live again, with its rows as they were.
    attendre(h.ajouterTrancheLoyer("Kabila Jean", "", "FC", iu, "Cash", 0, 150, 50, "2025-03"));
    attendre(h.supprimerLocataire(iu, {}));
    EXPECT_TRUE(attendre(h.getLocataires()).isEmpty());
    attendre(h.saveLocataire({{"iu", iu}, {"nom", "Kabila Jean"}, {"loyer_mensuel", 150.0}}, 0));
    ASSERT_EQ(attendre(h.getLocataires()).size(), 1);
    EXPECT_DOUBLE_EQ(mois(iu, "2025-03").value("montant_paye").toDouble(), 50);
}

INSTANTIATE_TEST_SUITE_P(Modes, Locataires, ::testing::Bool(), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });
