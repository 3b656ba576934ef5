// The day's figures: each statement and its text form, the branch filter, rows without currency,
// a failing statement, and the server's answer with its failures.
#include "outils_tableau.h"
#include "scripts_tableau_de_bord.h"
#include "services/database_service.h"
#include "services/service_locator.h"
#include "tableau_de_bord/dashboard_stats_service.h"

namespace zolt {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DashboardStats. With it, a failed comparison of two records prints them as compact JSON.
inline void PrintTo(const DashboardStats& s, std::ostream* os) { *os << QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact).toStdString(); }
}

namespace zolt::test {
namespace {

// Turns a multi-line figure into a set, so a comparison holds whatever order the currencies come
// in. A repeated line collapses into one, and an empty text gives a set holding one empty string,
// not an empty set.
QSet<QString> lignesDe(const QString& texte)
{
    // The list is named so that begin and end below belong to the same container.
    const QStringList l = texte.split('\n');
    return QSet<QString>(l.begin(), l.end());
}

// Inserts the same day into the program's database or the demo server's.
template <typename Inserer>
void remplirJournee(Inserer inserer, const QString& jour, const QString& hier)
{
    // The arguments follow the columns: unit price, quantity, discount, tax, then the total at
    // selling price and the total at cost. Status 0 is a live sale and 1 a deleted one; an invalid
    // QVariant as currency stores a null.
    auto vente = [&](QVariant devise, double pv, double qte, double remise, double tva, double totPv, double totPa, const QString& date,
                     const QString& suc, int status = 0, const QString& nature = {}) {
        inserer("ventes", {{"devise", devise}, {"pv", pv}, {"qte", qte}, {"remise", remise}, {"tva", tva}, {"tot_pv", totPv}, {"tot_pa", totPa},
                           {"date_operation", date}, {"id_suc", suc}, {"idm", "M1"}, {"status", status}, {"nature", nature}, {"produit", "x"}});
    };
    // Counts as 10 × 3 − 1 + 0.5 = 29.50 USD in the sales and as 30 − 20 − 1 = 9 USD in the
    // profit.
    vente("USD", 10, 3, 1, 0.5, 30, 20, jour, "S1");
    vente(QVariant(), 100, 1, 0, 0, 100, 60, jour, "S1");
    // Yesterday's sale and the deleted one after it carry large amounts, so either one slipping
    // into a total is seen at once.
    vente("USD", 1000, 1, 0, 0, 1000, 0, hier, "S1");
    vente("USD", 500, 1, 0, 0, 500, 0, jour, "S1", 1);
    vente("USD", 7, 1, 0, 0, 7, 5, jour, "S2");
    // A consultation adds its 4 USD to the sales but nothing to the profit, which stays at 9 USD.
    vente("USD", 4, 1, 0, 0, 4, 0, jour, "S1", 0, "Consultation");
    inserer("journaliers", {{"devise", "CDF"}, {"montant", 50}, {"date_operation", jour}, {"id_suc", "S1"}, {"idm", "M1"}, {"status", 0}});
    inserer("approvisionner_caisse", {{"devise", "USD"}, {"montant", 100}, {"date_operation", jour}, {"id_suc", "S1"}, {"idm", "M1"}, {"status", 0}});
    inserer("depenses", {{"devise", "FC"}, {"montant", 20}, {"date_operation", jour}, {"id_suc", "S1"}, {"idm", "M1"}, {"status", 0}});
    // This expense has no currency and the one before it is in FC: with the preference set to CDF
    // they must stay on two separate lines.
    inserer("depenses", {{"devise", QVariant()}, {"montant", 5}, {"date_operation", jour}, {"id_suc", "S1"}, {"idm", "M1"}, {"status", 0}});
    inserer("produits", {{"devise", "USD"}, {"pv", 2}, {"qte", 10}, {"barcode", "111"}, {"id_suc", "S1"}, {"idm", "M1"}, {"status", 0}});
    inserer("produits", {{"devise", QVariant()}, {"pv", 1}, {"qte", 5}, {"barcode", "222"}, {"id_suc", "S1"}, {"idm", "M1"}, {"status", 0}});
    // Same barcode as the first product but in another branch: a join on the barcode alone would
    // count the stock entry below twice, 12 USD instead of 1.5 × 4 = 6.
    inserer("produits", {{"devise", "USD"}, {"pv", 3}, {"qte", 1}, {"barcode", "111"}, {"id_suc", "S2"}, {"idm", "M1"}, {"status", 0}});
    inserer("entre_sorties", {{"barcode", "111"}, {"pa", 1.5}, {"qte", 4}, {"operation", "Entree"}, {"date_operation", jour}, {"id_suc", "S1"},
                              {"idm", "M1"}, {"status", 0}});
    inserer("categories", {{"categorie", "Boissons"}, {"idm", "M1"}, {"status", 0}});
    // The client belongs to S2 while the figures are loaded for S1, which shows that the client
    // count ignores the branch.
    inserer("clients", {{"client", "A"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", 0}});
}

// Sets the preferred currency to CDF, which differs from the FC used when no preference exists, so
// the tests can tell which of the two labelled a row without currency.
class Statistiques : public TableauTest {
protected:
    void SetUp() override
    {
        TableauTest::SetUp();
        prefs().setString("devise", "CDF");
    }
    // Without an argument the figures are those of the session's branch, S1; an empty string,
    // which is a value and not nullopt, asks for all branches. A new service is built for each
    // load.
    DashboardStats charger(std::optional<QString> suc = std::nullopt)
    {
        DashboardStatsService s(ServiceLocator().databaseService());
        return attendre(s.loadAll(suc));
    }
    // The second date only has to be another day than jour(): it dates the sale that must stay out
    // of the day's totals.
    void remplirLocal() { remplirJournee([](const char* t, const QVariantMap& v) { bdd().insert(t, v); }, jour(), "2026-03-17"); }
};

TEST_F(Statistiques, ChaqueChiffreDuJourSousSaFormeDeTexte)
{
    remplirLocal();
    const DashboardStats s = charger();
    EXPECT_EQ(lignesDe(s.total_produits), QSet<QString>({"20.00USD", "5.00CDF"}));
    // USD: 29.50 from the first sale plus 4 from the consultation. CDF: the sale of 100 without
    // currency plus the 50 of journaliers.
    EXPECT_EQ(lignesDe(s.total_ventes), QSet<QString>({"33.50USD", "150.00CDF"}));
    EXPECT_EQ(lignesDe(s.total_benefices), QSet<QString>({"9.00USD", "40.00CDF"}));
    // The entry meets its own branch's product only, not the other branch's with the same barcode.
    EXPECT_EQ(s.total_entrees, "6.00USD");
    // The treasury adds the 100 USD of cash supply to the day's 33.50. This text writes a decimal
    // comma and puts the currency first, unlike the sales text.
    EXPECT_EQ(s.totaux_tresorerie, "CDF: 150,00\nUSD: 133,50");
    // A row without currency is labelled with the currency it is counted under.
    EXPECT_EQ(lignesDe(s.total_depenses), QSet<QString>({"FC: 20.00", "CDF: 5.00"}));
    // The balance is the treasury less the expenses: 150 − 5 in CDF, and −20 in FC, a currency
    // that has an expense but no income.
    EXPECT_EQ(s.solde_tresorerie, "CDF: 145,00\nUSD: 133,50\nFC: -20,00");
    // Customers and categories count over every branch.
    EXPECT_EQ(s.total_clients, "1");
    // The day's data holds one category; the other is already in the local database before it is
    // filled.
    EXPECT_EQ(s.total_categories, "2");
    EXPECT_EQ(s.total_biens, "0.00");
    EXPECT_EQ(s.taux_absence_mois, "0%");

    // All branches: the other branch's sale counts too.
    EXPECT_EQ(lignesDe(charger(QString()).total_ventes), QSet<QString>({"40.50USD", "150.00CDF"}));
}

// Two empty forms must stay apart: a dash for a figure the user may not see, and a zero amount for
// a figure he may see but that has no movement.
TEST_F(Statistiques, SansDroitNiMouvementLesChiffresGardentLeurFormeVide)
{
    prefs().remove("voir_rapport_vente");
    prefs().setString("voir_vente_jour", "non");
    remplirLocal();
    DashboardStats s = charger();
    EXPECT_EQ(s.total_produits, "-");
    EXPECT_EQ(s.total_ventes, "-");
    // The treasury does not depend on the sales rights: it still includes the sales whose own
    // figure is hidden.
    EXPECT_EQ(s.totaux_tresorerie, "CDF: 150,00\nUSD: 133,50");

    bdd().execute("DELETE FROM ventes");
    bdd().execute("DELETE FROM journaliers");
    bdd().execute("DELETE FROM approvisionner_caisse");
    bdd().execute("DELETE FROM depenses");
    bdd().execute("DELETE FROM entre_sorties");
    // With no preferred currency left, the zero amounts are labelled FC; the expenses, checked
    // last, show a zero without any currency.
    prefs().remove("devise");
    prefs().setString("voir_vente_jour", "oui");
    s = charger();
    for (const QString& t : {s.total_ventes, s.total_entrees, s.total_benefices, s.totaux_tresorerie, s.solde_tresorerie}) EXPECT_EQ(t, "0.00FC");
    EXPECT_EQ(s.total_depenses, "0.00");
}

// The table is counted once before it is dropped, so the later "0" comes from the failing
// statement and not from an empty table. The stock entries show that the other figures still load.
TEST_F(Statistiques, UneRequeteQuiEchoueNeCouteQueSonChiffre)
{
    remplirLocal();
    bdd().insert("tbl", {{"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}});
    EXPECT_EQ(charger().total_tables, "1");
    bdd().execute("DROP TABLE tbl");
    const DashboardStats s = charger();
    EXPECT_EQ(s.total_tables, "0");
    EXPECT_EQ(s.total_entrees, "6.00USD");
}

// For a school the products figure holds the number of learners. The absence rate compares
// arrivals with learners × days having arrivals: 20 × 10 = 200 expected, 150 present, so 50 / 200
// = 25%.
TEST_F(Statistiques, LEcoleCompteSesApprenantsEtSonTauxDAbsence)
{
    prefs().setString("secteur", "ECOLE");
    for (int i = 0; i < 20; ++i) bdd().insert("apprenants", {{"matricule", QString("A%1").arg(i)}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}});
    // 10 days with arrivals, 150 learner-days present: 25 % absent.
    int presents = 0;
    for (int jourMois = 1; jourMois <= 10; ++jourMois)
        for (int i = 0; i < 15; ++i, ++presents)
            bdd().insert("presences_ecole", {{"matricule", QString("A%1").arg(i)}, {"date_presence", QString("2026-03-%1").arg(jourMois, 2, 10, QChar('0'))},
                                             {"heure_arrivee", "07:30"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // An arrival in February must not count: it would add an eleventh day and change the rate to
    // 69 / 220, about 31%.
    bdd().insert("presences_ecole", {{"matricule", "A19"}, {"date_presence", "2026-02-27"}, {"heure_arrivee", "07:30"}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "0"}});
    const DashboardStats s = charger();
    EXPECT_EQ(s.total_produits, "20");
    EXPECT_EQ(s.taux_absence_mois, "25%");
}

// The same day is written to the server's database and to the local one, and the two records must
// be equal field by field; a rule changed on one side alone fails here.
TEST_F(Statistiques, EnLigneLeServeurCalculeParLesMemesRegles)
{
    remplirJournee([this](const char* t, const QVariantMap& v) {
        auto& db = demo::tableau::base(serveur());
        QStringList cols, marques;
        QVariantList args;
        // Column names, markers and arguments are gathered in the same pass over the map, so their
        // positions agree.
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            cols << it.key();
            marques << "?";
            args << it.value();
        }
        db.execute(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(','), marques.join(',')), args);
    }, jour(), "2026-03-17");
    // The category already present locally is removed; otherwise the local count would be one
    // above the server's.
    bdd().execute("DELETE FROM categories");
    remplirLocal();
    // The local record must be read before the preference below turns the loads to the server.
    const DashboardStats local = charger();
    prefs().setString("internet_only", "oui");
    const DashboardStats enLigne = charger();
    EXPECT_EQ(enLigne, local);
    const auto req = serveur().requetesVers("/zolt/mob/api_dashboard_stats.php").last();
    EXPECT_EQ(req.champ("action"), "get_all_stats");
    EXPECT_EQ(req.champ("id_suc"), "S1");
    EXPECT_EQ(req.champ("secteur"), "VENTE EN GROS ET DETAIL");
    EXPECT_EQ(req.champ("voir_rapport_vente"), "oui");
    EXPECT_EQ(req.champ("devise"), "CDF");
    // With all branches the request carries an empty id_suc, not S1.
    EXPECT_EQ(charger(QString()).total_ventes.split('\n').size(), 2);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_dashboard_stats.php").last().champ("id_suc"), "");

    // Every failure gives the record of defaults.
    const QList<QPair<const char*, demo::Reponse>> echecs = {
        {"HTTP 500", demo::Reponse::json({{"status", "success"}, {"data", QJsonObject{{"total_clients", "9"}}}}, 500)},
        {"non JSON", demo::Reponse::brut("<html>erreur</html>", "text/html")},
        {"refus", demo::Reponse::erreur("Marchand inconnu")},
        {"nombre", demo::Reponse::json({{"status", "success"}, {"data", QJsonObject{{"total_clients", 9}}}})},
    };
    // The HTTP 500 case has a well-formed success body, so the status code alone must reject it.
    // In the last case one figure is a number instead of a text, and that is enough to give up the
    // whole record.
    for (const auto& [nom, rep] : echecs) {
        serveur().forcer("/zolt/mob/api_dashboard_stats.php", rep);
        EXPECT_EQ(charger(), DashboardStats{}) << nom;
    }
    // A missing key keeps its default; the others are read.
    serveur().forcer("/zolt/mob/api_dashboard_stats.php", demo::Reponse::json({{"status", "success"}, {"data", QJsonObject{{"total_clients", "9"}}}}));
    // Unlike the numeric 9 above, the text "9" is accepted.
    const DashboardStats partiel = charger();
    EXPECT_EQ(partiel.total_clients, "9");
    EXPECT_EQ(partiel.total_ventes, "-");
}

TEST_F(Statistiques, LeTableauMontreLesChiffresEtLesRechargePourLaSuccursaleEnVue)
{
    remplirLocal();
    Dashboard* d = ouvrir();
    for (auto* c : d->grille()->cartes())
        if (c->objectName() == "carte_Stock") {
            // Heard as shown: the title first, the figure last.
            EXPECT_TRUE(c->accessibleName().startsWith("Stock ")) << c->accessibleName().toStdString();
            EXPECT_TRUE(c->accessibleName().endsWith(" 6.00USD")) << c->accessibleName().toStdString();
        }
    EXPECT_EQ(d->figures().totaux_tresorerie, "CDF: 150,00\nUSD: 133,50");
    // The refresh of the online strip reloads the figures.
    prefs().setString("internet_only", "oui");
    // The window is closed and the dashboard opened again under the online preference; d has to be
    // taken again because the old pointer belonged to the closed window.
    f.reset();
    d = ouvrir();
    auto* strip = trouver<QWidget>(d, "bandeauEnLigne");
    ASSERT_TRUE(strip->isVisible());
    // Opening the dashboard has already sent requests, so the check is on exactly one more than
    // this count.
    const int avant = int(serveur().requetesVers("/zolt/mob/api_dashboard_stats.php").size());
    cliquer(d, "actualiserStats");
    // Waits for the end of the loading too, so that the test does not finish with an answer still
    // on its way.
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/api_dashboard_stats.php").size() == avant + 1 && !d->chargementFigures(); }));
}
}
}
