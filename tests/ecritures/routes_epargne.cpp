/*
 * Builds the write scenarios for member savings and credit, the cooperative bank and card savings.
 * A route joins a name, the preferences to set, a seeder for the other members' rows, a
 * preparation for run k and an action that makes the write and checks the tables. What the action
 * needs from the preparation passes through a shared map keyed by k. The member page routes go
 * through OperationsScreenState, the two merge routes call fusionnerOperations directly, and the
 * bank and card routes call their own functions or service. Asynchronous calls are awaited before
 * the tables are read.
 */
#include "route_ecriture.h"
#include "banque_cooperative/coopec_donnees.h"
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_credit/operations_screen_state.h"
#include <QMap>
#include <memory>

namespace zolt::test::ecritures {

namespace {

// ---- Savings and credit: the member page --------------------------------------------------

QString membreDe(int k) { return QStringLiteral("MB%1").arg(k); }
// Each key is a prefix followed by the run number, so run 3 owns PE3, PC3, EP3 and CR3.
// Preparation and checks rebuild the key from k instead of passing it along, so a prefix must
// change here and nowhere else.
QString produitEpargneDe(int k) { return QStringLiteral("PE%1").arg(k); }
QString produitCreditDe(int k) { return QStringLiteral("PC%1").arg(k); }
QString compteEpargneDe(int k) { return QStringLiteral("EP%1").arg(k); }
QString compteCreditDe(int k) { return QStringLiteral("CR%1").arg(k); }

// The e-mail is the one the seeded operations carry in id_user, and the sector text is the one
// ouvrirPage hands to the page, so preferences, rows and page agree.
void preparerEpargne(Banc& b)
{
    b.prefs.setString("email", "caisse@coop.cd");
    b.prefs.setString("secteur", "EPARGNE ET CREDIT");
}

// Other members of the branch, each with his savings and credit accounts, a deposit and a grant,
// and other products of the catalogues.
void semerEpargne(Banc& b, int debut, int n)
{
    // These columns hold the same value on each seeded row. Status '0' is the live state, the one
    // the checks count; idm and id_suc put the rows in the same institution and branch as the
    // run's own member, so queries must tell them apart by key.
    const QVariantMap commun{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}};
    // The first map gives fixed values and the second gives SQL expressions in which i is the
    // row's number: row 12 gets the key AUTRE12. The prefix differs from the MB of membreDe, so a
    // seeded member is not taken for a run's member.
    b.semer("membres_epargne", debut, n, commun, {{"nom", "'Autre ' || i"}, {"iu", "'AUTRE' || i"}});
    b.semer("produit_epargne", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"pourcentage_retrait", 3.0}},
            {{"produit", "'Autre épargne ' || i"}, {"iu", "'PEA' || i"}});
    b.semer("produit_credit", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"taux", 4.0}},
            {{"produit", "'Autre crédit ' || i"}, {"iu", "'PCA' || i"}});
    // The accounts start from the common columns and add their own. Their sums are written as zero
    // even though operations are seeded for them further down.
    QVariantMap compte = commun;
    compte.insert({{"iu_produit", "PE0"}, {"devise", "FC"}, {"entree", 0.0}, {"sortie", 0.0}, {"interet", 0.0}});
    // The same i links the tables: member AUTRE12 owns savings account EA12 and credit account
    // CA12, and the operations below name the same pair. Changing one expression alone would leave
    // operations without their account.
    b.semer("comptes_epargne", debut, n, compte, {{"iu_membre", "'AUTRE' || i"}, {"numero_compte", "'EA' || i"}});
    QVariantMap credit = commun;
    credit.insert({{"iu_produit", "PC0"}, {"devise", "USD"}, {"octroi", 0.0}, {"rembours", 0.0}, {"penalite", 0.0}, {"taux", 0.0}});
    b.semer("comptes_credit", debut, n, credit, {{"iu_membre", "'AUTRE' || i"}, {"numero_compte", "'CA' || i"}, {"numero_epargne", "'EA' || i"}});
    // Restarting from the common columns keeps account columns such as entree and sortie out of
    // the operation rows.
    QVariantMap op = commun;
    op.insert({{"iu_produit", "PE0"}, {"type", "Epargne"}, {"operation", "depot"}, {"montant", 50.0}, {"devise", "FC"}, {"date_operation", "2026-12-01"},
               {"id_user", "caisse@coop.cd"}});
    b.semer("operations", debut, n, op, {{"iu_membre", "'AUTRE' || i"}, {"numero_compte", "'EA' || i"}, {"iu", "'OEA' || i"}});
    // Inserting a map replaces the values of keys already present, so the deposit turns into a
    // grant in USD on PC0, while the amount of 50, the date and the user stay as set above.
    op.insert({{"iu_produit", "PC0"}, {"type", "Credit"}, {"operation", "octroi"}, {"devise", "USD"}});
    b.semer("operations", debut, n, op, {{"iu_membre", "'AUTRE' || i"}, {"numero_compte", "'CA' || i"}, {"iu", "'OCA' || i"}});
}

// Run k's own member and products; with `comptes`, his savings account in FC holding a deposit of
// 1,000 and his credit account in USD holding a grant of 500.
void ouvrirMembre(Banc& b, int k, bool comptes)
{
    // The 2 stored in pourcentage_retrait is what the withdrawal route relies on: 2% of 200 gives
    // the fee of 4 it expects.
    b.db.execute("INSERT INTO produit_epargne (produit, iu, pourcentage_retrait, idm, id_suc, status) VALUES (?, ?, 2, ?, ?, '0')",
                 {QStringLiteral("Epargne libre %1").arg(k), produitEpargneDe(k), b.idm, b.idsuc});
    // The 5 stored in taux is what the grant route relies on: 5% of 1,000 gives an interest of 50.
    b.db.execute("INSERT INTO produit_credit (produit, iu, taux, idm, id_suc, status) VALUES (?, ?, 5, ?, ?, '0')",
                 {QStringLiteral("Crédit PME %1").arg(k), produitCreditDe(k), b.idm, b.idsuc});
    b.db.execute("INSERT INTO membres_epargne (nom, prenom, iu, type_membre, idm, id_suc, status) VALUES (?, 'Lunda', ?, 'Particulier', ?, ?, '0')",
                 {QStringLiteral("Membre %1").arg(k), membreDe(k), b.idm, b.idsuc});
    // Without accounts, the member also has no operation, so the first deposit route must see
    // exactly one deposit and an account that did not exist before.
    if (!comptes) return;
    // The account's sums are left at zero on purpose of the data below: the 1,000 that the checks
    // later find in entree can only come from the deposit row, not from this insert.
    b.db.execute("INSERT INTO comptes_epargne (iu_membre, iu_produit, nom_produit, numero_compte, devise, entree, sortie, interet, idm, id_suc, status) "
                 "VALUES (?, ?, 'Epargne libre', ?, 'FC', 0, 0, 0, ?, ?, '0')",
                 {membreDe(k), produitEpargneDe(k), compteEpargneDe(k), b.idm, b.idsuc});
    b.db.execute("INSERT INTO comptes_credit (iu_membre, iu_produit, nom_produit, numero_compte, numero_epargne, devise, octroi, rembours, penalite, taux, "
                 "idm, id_suc, status) VALUES (?, ?, 'Crédit PME', ?, ?, 'USD', 0, 0, 0, 0, ?, ?, '0')",
                 {membreDe(k), produitCreditDe(k), compteCreditDe(k), compteEpargneDe(k), b.idm, b.idsuc});
    // One statement serves both operations; the status is fixed to '0' so that both count as live.
    const QString sql = QStringLiteral("INSERT INTO operations (iu_membre, iu_produit, numero_compte, type, operation, montant, devise, iu, idm, id_suc, status) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0')");
    // The key D followed by k is how the deletion route finds this deposit again. Its FC currency
    // keeps it apart from the grant in USD, so removing it can empty the member's FC figures
    // without touching the others.
    b.db.execute(sql, {membreDe(k), produitEpargneDe(k), compteEpargneDe(k), "Epargne", "depot", 1000.0, "FC", QStringLiteral("D%1").arg(k), b.idm, b.idsuc});
    b.db.execute(sql, {membreDe(k), produitCreditDe(k), compteCreditDe(k), "Credit", "octroi", 500.0, "USD", QStringLiteral("G%1").arg(k), b.idm, b.idsuc});
}

using Pages = std::shared_ptr<QMap<int, std::shared_ptr<OperationsScreenState>>>;

// Member k's page as the members register opens it, its loading done, the form filled but for
// the amount.
std::shared_ptr<OperationsScreenState> ouvrirPage(Banc& b, int k, const QString& type = {}, const QString& operation = {}, const QString& devise = {})
{
    // The page gets its member by hand instead of from the register's list. The key and the full
    // name, nom followed by 'Lunda', repeat what ouvrirMembre stored, so the rows must be inserted
    // before the page is built.
    auto s = std::make_shared<OperationsScreenState>(
        MembreOperations{membreDe(k), "0990001122", QStringLiteral("Membre %1 Lunda").arg(k), "Particulier", "EPARGNE ET CREDIT", b.idsuc, "Principale"});
    s->initState();
    // initState leaves loading under way, so the page is ready only when the loading flag is down
    // and the type controller exists. Filling the form earlier would work on products not yet
    // loaded.
    EXPECT_TRUE(Attente::attendreQue([&] { return !s->_chargement && s->_typeOperationController; }));
    Attente::patienter(20);
    // With no type, the page is returned loaded but with its form untouched. The deletion and
    // account creation routes use it so, as they call the page's methods directly.
    if (type.isEmpty()) return s;
    // The type comes first because produitsDuType is read after it, and the change handler runs
    // only when the page does not already show that type. Product, operation and currency are then
    // chosen in that order.
    if (s->_typeOperation != type) s->_onTypeOperationChange(type);
    // A type other than 'Credit' looks for the savings product's key, 'Produit' included. If the
    // type's list does not hold that key, the loop selects nothing and the page keeps the choice
    // it had.
    const QString produit = type == QLatin1String("Credit") ? produitCreditDe(k) : produitEpargneDe(k);
    for (const auto& p : s->produitsDuType())
        if (p.value("iu").toString() == produit) s->choisirProduit(p);
    s->choisirOperation(operation);
    s->choisirDevise(devise);
    return s;
}

// Only the member's key is bound, so the statement must hold exactly one placeholder. Counts and
// sums alike come back as double, which lets the checks compare them directly with whole numbers.
double valeur(Banc& b, const QString& sql, int k) { return b.db.scalaire(sql, {membreDe(k)}).toDouble(); }

// A recording of the member page: the form filled in `avant`, the amount typed and the button's
// call awaited here; `verifier` checks what it wrote.
Route routePage(std::string nom, const QString& type, const QString& operation, const QString& devise, const QString& montant, bool comptes,
                std::function<void(Banc&, int)> verifier)
{
    // The map sits behind a shared pointer because the two lambdas below are copied into the
    // route: both copies must reach the same pages, and the map must live as long as the route
    // does.
    Pages pages = std::make_shared<Pages::element_type>();
    return {std::move(nom),
            preparerEpargne,
            semerEpargne,
            [pages, type, operation, devise, comptes](Banc& b, int k) {
                // The rows go in before the page opens, since the page reads its products while
                // loading and the form then picks among them.
                ouvrirMembre(b, k, comptes);
                pages->insert(k, ouvrirPage(b, k, type, operation, devise));
            },
            [pages, montant, verifier](Banc& b, int k) {
                // This copy of the pointer keeps the page alive until the lambda ends, even once
                // its entry has been taken out of the map.
                auto s = pages->value(k);
                s->_montantController->setText(montant);
                // Waiting for the save to finish is what allows the check to read the tables on
                // the next line.
                Attente::attendre(s->_enregistrerOperation());
                verifier(b, k);
                // The page is released once checked, so pages do not pile up in the map from one
                // run to the next.
                pages->remove(k);
            }};
}

// ---- Cooperative bank ----------------------------------------------------------------------

QString tmpDe(int k) { return QStringLiteral("%1").arg(7000 + k); }
// The account key starts with SE where the seeded ones start with SA. The member's own key from
// tmpDe is digits only, 7003 for run 3, because it is also stored as a number in solde_epargne.
QString sousCompteDe(int k) { return QStringLiteral("SE%1").arg(k); }

// These preferences belong to the bank's routes alone and replace the e-mail and sector set for
// the savings page, so a route must name the preparation that matches its seeder.
void preparerCoopec(Banc& b)
{
    b.prefs.setString("email", "caisse@coop.cd");
    b.prefs.setString("id", "12");
    b.prefs.setString("secteur", "LUMBank");
    b.prefs.setString("id_guichet", "7");
    b.prefs.setString("exercice_c", "21");
    b.prefs.setString("taux", "2300");
}

// Other members of the branch, their savings accounts, deposits and ledger rows.
void semerCoopec(Banc& b, int debut, int n)
{
    b.semer("membres", debut, n, {{"idm", b.idm}, {"idsuc", b.idsuc}, {"delete_status", 0}, {"prenom", "Autre"}},
            {{"nom", "'Autre ' || i"}, {"tmp", "'A' || i"}, {"telephone", "'08' || i"}});
    b.semer("solde_epargne", debut, n,
            {{"idm", b.idm}, {"idsuc", b.idsuc}, {"delete_status", 0}, {"devise", "FC"}, {"compta_principal", "33"}, {"compta_secondaire", "330"},
             {"id_produit", 4}, {"categorie", "EPARGNE A VUE"}},
            {{"iu", "'SA' || i"}, {"idmemb", "i"}, {"compta", "'33' || i"}, {"compta_indiv", "'33' || i"}});
    // Each seeded deposit names member A and account SA of the same i, and its key TA is the one
    // the ledger rows below repeat in id_compta.
    b.semer("operationsCoopec", debut, n,
            {{"idm", b.idm}, {"idsuc", b.idsuc}, {"delete_status", 0}, {"devise", "FC"}, {"montant", 40.0}, {"operation", "depot"}, {"libelle", "depot"},
             {"date_operation", "2026-12-18"}},
            {{"idtrans", "'TA' || i"}, {"idmemb", "'A' || i"}, {"id_sous_compte", "'SA' || i"}});
    // Two passes give each seeded deposit a pair of ledger rows, one per role, the same number of
    // rows that the deletion route expects for a real deposit.
    for (const char* role : {"Debit", "Credit"})
        b.semer("livre_compta", debut, n,
                {{"idm", b.idm}, {"idsuc", b.idsuc}, {"delete_status", 0}, {"devise", "FC"}, {"debit", 40.0}, {"role", role}, {"date_operation", "2026-12-18"}},
                {{"id_compta", "'TA' || i"}, {"idmemb", "'A' || i"}});
}

// Run k's member and his savings account in FC.
QVariantMap ouvrirMembreCoopec(Banc& b, int k)
{
    // The member key is stored here as text, while the account below binds the same digits as an
    // integer. A key with a letter in it would turn into 0 in toLongLong and lose the link.
    b.db.execute("INSERT INTO membres (nom, prenom, tmp, telephone, civilite, idm, idsuc, delete_status) VALUES (?, 'Lunda', ?, '0990001122', 'M', ?, ?, 0)",
                 {QStringLiteral("Mado %1").arg(k), tmpDe(k), b.idm, b.idsuc});
    b.db.execute("INSERT INTO solde_epargne (iu, idmemb, devise, compta, compta_principal, compta_secondaire, compta_indiv, id_produit, categorie, idm, "
                 "idsuc, delete_status) VALUES (?, ?, 'FC', ?, '33', '330', ?, 4, 'EPARGNE A VUE', ?, ?, 0)",
                 {sousCompteDe(k), tmpDe(k).toLongLong(), QStringLiteral("330%1").arg(k), QStringLiteral("330%1").arg(k), b.idm, b.idsuc});
    // The whole row is read back because enregistrerDepot takes the member as a map of columns.
    // The filter on idm keeps the search inside the bench's institution.
    return b.db.query("SELECT * FROM membres WHERE tmp = ? AND idm = ?", {tmpDe(k), b.idm}).value(0);
}

// ---- Card savings --------------------------------------------------------------------------

void preparerCarte(Banc& b)
{
    // The preferences are set before the service is first asked for figures, so that its sums are
    // worked out with them in place.
    b.prefs.setString("email", "agent@ec.cd");
    b.prefs.setString("secteur", "EPARGNE A LA CARTE");
    // The home has shown its figures: the sums it keeps per currency follow every write after.
    Attente::attendre(EpargneCarteService::instance().getStats());
}

// Other members of the branch, each with a card of 31 boxes and a deposit of two.
void semerCarte(Banc& b, int debut, int n)
{
    const QVariantMap commun{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"user", "agent@ec.cd"}, {"nom_user", "Kasa Mbuyi"}};
    QVariantMap membre = commun;
    membre.insert("prenom", "Autre");
    b.semer("membres_epargnes_cartes", debut, n, membre, {{"nom", "'Autre ' || i"}, {"iu", "'MCA' || i"}});
    QVariantMap carte = commun;
    // The stake of 500 is repeated in the operation below, where two boxes make the amount of
    // 1,000; the three values must change together to stay consistent.
    carte.insert({{"mise", 500.0}, {"devise", "FC"}, {"status_retrait", "en cours"}, {"date_operation", "2026-12-01"}});
    b.semer("cartes_membres", debut, n, carte, {{"iu", "'CCA' || i"}, {"iu_membre", "'MCA' || i"}, {"numero", "'N' || i"}});
    QVariantMap op = commun;
    op.insert({{"mise", 500.0}, {"devise", "FC"}, {"montant", 1000.0}, {"nombre_case", 2}, {"operation", "depot"}, {"date_operation", "2026-12-01"}});
    // The operation points to both the card and its member through the same i: OCA12 belongs to
    // card CCA12 of member MCA12.
    b.semer("operations_epargne_carte", debut, n, op, {{"iu", "'OCA' || i"}, {"iu_carte", "'CCA' || i"}, {"iu_membre", "'MCA' || i"}});
}

// The service returns these two keys when it creates the rows. They cannot be rebuilt from k as
// the other keys can, so they have to be kept between preparation and action.
struct Carte {
    QString membre, carte;
};
using Cartes = std::shared_ptr<QMap<int, Carte>>;

// Run k's member and his card of stake 500 FC, sold without a price; with `cases`, that many
// boxes paid already.
Carte ouvrirCarte(int k, int cases)
{
    auto& s = EpargneCarteService::instance();
    // The member must exist first: the key returned here goes into the card, and both keys then go
    // into the deposit. Each call is awaited because the next one needs its result.
    const QString m = Attente::attendre(s.addMembre({{"nom", QStringLiteral("Kasa %1").arg(k)}, {"prenom", "Lea"}, {"telephone", "0990001122"}}));
    const QString c = Attente::attendre(s.addCarte({{"iu_membre", m}, {"date_operation", "2026-12-18"}, {"mise", 500.0}, {"devise", "FC"},
                                                     {"numero", QStringLiteral("C-%1").arg(k)}, {"mois", "Décembre"}, {"annee", "2026"}},
                                                    QString(), QStringLiteral("Kasa %1 Lea").arg(k), 0));
    // With zero boxes no deposit is made and the card stays empty. Otherwise the amount follows
    // from stake and boxes: 2 boxes of 500 make 1,000 paid in.
    if (cases > 0) Attente::attendre(s.addDepot("2026-12-18", "FC", c, m, QStringLiteral("Kasa %1 Lea").arg(k), 500, cases));
    return {m, c};
}
}

// The list is returned by value and its lambdas are run later, so they capture helpers and shared
// maps by copy, not by reference to locals of this function.
std::vector<Route> routesEpargne()
{
    std::vector<Route> r;

    // The member page's recordings: a deposit and a withdrawal with its fee on his savings account,
    // a first deposit that opens the account, a grant with its interest and a repayment.
    const auto ligne = [](Banc& b, int k, const char* operation) {
        // The operation's name is written into the text, which leaves the member as the single
        // placeholder valeur binds; it must therefore hold no quote. The count takes live rows of
        // all accounts and types of the member, so the opening deposit is included.
        return valeur(b, QStringLiteral("SELECT COUNT(*) FROM operations WHERE iu_membre = ? AND status = '0' AND operation = '%1'").arg(QLatin1String(operation)), k);
    };
    // Two deposits are counted, the opening one and this one, and the account shows 1,000 + 250 =
    // 1,250.
    r.push_back(routePage("epargne_depot", "Epargne", "depot", "FC", "250", true, [ligne](Banc& b, int k) {
        EXPECT_EQ(ligne(b, k, "depot"), 2);
        EXPECT_EQ(valeur(b, "SELECT entree FROM comptes_epargne WHERE iu_membre = ?", k), 1250);
    }));
    // The fee is a row of its own, named 'frais', and also leaves the account: 1,000 - 200 - 4 =
    // 796, the 4 being the product's 2% of 200.
    r.push_back(routePage("epargne_retrait", "Epargne", "retrait", "FC", "200", true, [ligne](Banc& b, int k) {
        EXPECT_EQ(ligne(b, k, "frais"), 1);
        EXPECT_EQ(valeur(b, "SELECT entree - sortie FROM comptes_epargne WHERE iu_membre = ?", k), 796);
    }));
    // With no opening deposit the count is one, and the 300 read from comptes_epargne shows that
    // the save itself created the account.
    r.push_back(routePage("epargne_premier_depot", "Epargne", "depot", "FC", "300", false, [ligne](Banc& b, int k) {
        EXPECT_EQ(ligne(b, k, "depot"), 1);
        EXPECT_EQ(valeur(b, "SELECT entree FROM comptes_epargne WHERE iu_membre = ?", k), 300);
    }));
    // Interest is booked as a separate 'Taux interet' row and kept in its own column. The sum
    // covers the opening grant, the new one and its interest: 500 + 1,000 + 50 = 1,550.
    r.push_back(routePage("credit_octroi", "Credit", "octroi", "USD", "1000", true, [ligne](Banc& b, int k) {
        EXPECT_EQ(ligne(b, k, "Taux interet"), 1);
        EXPECT_EQ(valeur(b, "SELECT octroi + taux FROM comptes_credit WHERE iu_membre = ?", k), 1550);
    }));
    // The repayment is read from its own column, which started at zero, so the 120 is this
    // operation alone; the grant of 500 is held in another column.
    r.push_back(routePage("credit_remboursement", "Credit", "rembours", "USD", "120", true, [ligne](Banc& b, int k) {
        EXPECT_EQ(ligne(b, k, "rembours"), 1);
        EXPECT_EQ(valeur(b, "SELECT rembours FROM comptes_credit WHERE iu_membre = ?", k), 120);
    }));

    // A product deposit, booked on no account: it moves the member's figures alone.
    r.push_back(routePage("epargne_depot_produit", "Produit", "depot", "USD", "40", true, [ligne](Banc& b, int k) {
        // The count does not look at the type, so the opening savings deposit is one of the two.
        // The next check is limited to USD, where that deposit in FC does not enter, which leaves
        // 40.
        EXPECT_EQ(ligne(b, k, "depot"), 2);
        EXPECT_EQ(valeur(b, "SELECT depots FROM operations_membres WHERE iu_membre = ? AND devise = 'USD'", k), 40);
    }));

    // An operation deleted from the member's history.
    {
        Pages pages = std::make_shared<Pages::element_type>();
        r.push_back({"epargne_suppression", preparerEpargne, semerEpargne,
                     [pages](Banc& b, int k) {
                         ouvrirMembre(b, k, true);
                         pages->insert(k, ouvrirPage(b, k));
                     },
                     [pages](Banc& b, int k) {
                         auto s = pages->value(k);
                         // The deletion takes the operation as a full row, as the history would
                         // hold it, so the opening deposit is read back by its key before the
                         // call.
                         const QVariantMap depot = b.db.query("SELECT * FROM operations WHERE iu = ? AND idm = ?", {QStringLiteral("D%1").arg(k), b.idm}).value(0);
                         Attente::attendre(s->_supprimerOperationHybride(depot));
                         // The deposit was the only FC operation, so the account falls from 1,000
                         // to 0 and the member's FC line in operations_membres disappears rather
                         // than staying at zero.
                         EXPECT_EQ(valeur(b, "SELECT entree FROM comptes_epargne WHERE iu_membre = ?", k), 0);
                         EXPECT_EQ(valeur(b, "SELECT COUNT(*) FROM operations_membres WHERE iu_membre = ? AND devise = 'FC'", k), 0);
                         // Its upload to the server ends before the page goes.
                         EXPECT_TRUE(Attente::attendreQue([&] { return !s->_chargement; }));
                         pages->remove(k);
                     }});
    }

    // The account sheet's creation: a savings account for a member who has none.
    {
        Pages pages = std::make_shared<Pages::element_type>();
        r.push_back({"epargne_ouverture_compte", preparerEpargne, semerEpargne,
                     [pages](Banc& b, int k) {
                         ouvrirMembre(b, k, false);
                         pages->insert(k, ouvrirPage(b, k));
                     },
                     [pages](Banc& b, int k) {
                         auto s = pages->value(k);
                         QVariantMap produit;
                         // The product is looked for among those the page has loaded, by the run's
                         // key, since the list also holds the seeded products. It passes to
                         // creerCompte as a whole row, not as a key.
                         for (const auto& p : s->_produitsEpargne)
                             if (p.value("iu").toString() == produitEpargneDe(k)) produit = p;
                         EXPECT_TRUE(Attente::attendre(s->creerCompte("Epargne", QStringLiteral("NOUVEAU%1").arg(k), produit, "FC")));
                         EXPECT_EQ(valeur(b, "SELECT COUNT(*) FROM comptes_epargne WHERE iu_membre = ? AND status = '0'", k), 1);
                         pages->remove(k);
                     }});
    }

    // The download's merge: three of the member's operations cancelled on the server, five new.
    r.push_back({"epargne_fusion_telechargement", preparerEpargne, semerEpargne,
                 [](Banc& b, int k) {
                     ouvrirMembre(b, k, true);
                     // These three live deposits of 10 are the ones the download cancels. They
                     // count in the account until then, so their leaving it is part of what the
                     // final sum proves.
                     for (int j = 0; j < 3; ++j)
                         b.db.execute("INSERT INTO operations (iu_membre, iu_produit, numero_compte, type, operation, montant, devise, iu, idm, id_suc, status) "
                                      "VALUES (?, ?, ?, 'Epargne', 'depot', 10, 'FC', ?, ?, ?, '0')",
                                      {membreDe(k), produitEpargneDe(k), compteEpargneDe(k), QStringLiteral("FK%1_%2").arg(k).arg(j), b.idm, b.idsuc});
                 },
                 [](Banc& b, int k) {
                     Lignes recues;
                     // The first three rows reuse the FK keys with status '1', and the other five,
                     // j from 3 to 7, have FN keys unknown here and status '0'.
                     for (int j = 0; j < 8; ++j)
                         recues << QVariantMap{{"iu", j < 3 ? QStringLiteral("FK%1_%2").arg(k).arg(j) : QStringLiteral("FN%1_%2").arg(k).arg(j)},
                                               {"iu_membre", membreDe(k)}, {"iu_produit", produitEpargneDe(k)}, {"nom_produit", "Epargne libre"},
                                               {"numero_compte", compteEpargneDe(k)}, {"type", "Epargne"}, {"montant", 20.0}, {"devise", "FC"},
                                               {"operation", "depot"}, {"sys", "2026-12-18 09:00:00"}, {"id_user", "autre@coop.cd"},
                                               {"date_operation", "2026-12-18"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", j < 3 ? "1" : "0"}};
                     // The merge sorts rows by key: five unknown ones are new and three whose
                     // status differs are modified. The checks read through the bench, so it and
                     // the service must work on the same database.
                     const FusionOperations f = fusionnerOperations(DatabaseService::instance(), recues, b.idm, b.idsuc);
                     EXPECT_EQ(f.nouvelles, 5);
                     EXPECT_EQ(f.modifiees, 3);
                     // The cancelled deposits bring nothing, neither their old 10 nor the received
                     // 20, and the five new ones add 100 to the opening 1,000, giving 1,100.
                     EXPECT_EQ(valeur(b, "SELECT entree FROM comptes_epargne WHERE iu_membre = ?", k), 1000 + 5 * 20);
                 },
                 /* passeDEnvoi */ false, /* recoit */ true});

    // A download that brings back live three keys deleted here (their deletion is sent again), gives
    // three known keys the other status, and adds operations on the member's account and on an
    // account this device never opened.
    r.push_back({"epargne_fusion_cles_supprimees_ici", preparerEpargne, semerEpargne,
                 [](Banc& b, int k) {
                     ouvrirMembre(b, k, true);
                     const QString sql = QStringLiteral("INSERT INTO operations (iu_membre, iu_produit, numero_compte, type, operation, montant, devise, iu, idm, "
                                                        "id_suc, status, etat) VALUES (?, ?, ?, 'Epargne', 'depot', 10, 'FC', ?, ?, ?, ?, 'ok')");
                     // RS rows are deleted here and RC rows live, both with etat 'ok'. Starting
                     // from 'ok' matters: the later check for 'no' then shows that the merge
                     // itself put the deletions back in the queue.
                     for (int j = 0; j < 3; ++j) {
                         b.db.execute(sql, {membreDe(k), produitEpargneDe(k), compteEpargneDe(k), QStringLiteral("RS%1_%2").arg(k).arg(j), b.idm, b.idsuc, "1"});
                         b.db.execute(sql, {membreDe(k), produitEpargneDe(k), compteEpargneDe(k), QStringLiteral("RC%1_%2").arg(k).arg(j), b.idm, b.idsuc, "0"});
                     }
                 },
                 [](Banc& b, int k) {
                     Lignes recues;
                     const auto recue = [&](const QString& iu, const QString& compte, const QString& devise, const char* statut) {
                         recues << QVariantMap{{"iu", iu}, {"iu_membre", membreDe(k)}, {"iu_produit", produitEpargneDe(k)}, {"nom_produit", "Epargne libre"},
                                               {"numero_compte", compte}, {"type", "Epargne"}, {"montant", 20.0}, {"devise", devise},
                                               {"operation", "depot"}, {"sys", "2026-12-18 09:00:00"}, {"id_user", "autre@coop.cd"},
                                               {"date_operation", "2026-12-18"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", statut}};
                     };
                     // Each known key arrives with the status opposite to the local one, yet the
                     // two cases end differently: a deletion made here wins over a live row
                     // received, while a deletion received is applied.
                     for (int j = 0; j < 3; ++j) {
                         recue(QStringLiteral("RS%1_%2").arg(k).arg(j), compteEpargneDe(k), "FC", "0");
                         recue(QStringLiteral("RC%1_%2").arg(k).arg(j), compteEpargneDe(k), "FC", "1");
                     }
                     // Each pass adds one row to the member's own account in FC and one to an
                     // account number absent from comptes_epargne, in USD, so that the two sums
                     // cannot mix.
                     for (int j = 0; j < 2; ++j) {
                         recue(QStringLiteral("RN%1_%2").arg(k).arg(j), compteEpargneDe(k), "FC", "0");
                         recue(QStringLiteral("RA%1_%2").arg(k).arg(j), QStringLiteral("JAMAIS%1").arg(k), "USD", "0");
                     }
                     // Of the ten rows received, the four RN and RA are new, the three RC are
                     // modified and the three RS count as unchanged, although their etat does move
                     // to 'no'.
                     const FusionOperations f = fusionnerOperations(DatabaseService::instance(), recues, b.idm, b.idsuc);
                     EXPECT_EQ(f.nouvelles, 4);
                     EXPECT_EQ(f.modifiees, 3);
                     EXPECT_EQ(f.inchangees, 3);
                     // The deletions made here stay, and wait to be sent again.
                     EXPECT_EQ(valeur(b, "SELECT COUNT(*) FROM operations WHERE iu_membre = ? AND iu LIKE 'RS%' AND status = '1' AND etat = 'no'", k), 3);
                     EXPECT_EQ(valeur(b, "SELECT COUNT(*) FROM operations WHERE iu_membre = ? AND iu LIKE 'RC%' AND status = '1'", k), 3);
                     // Account number and currency are both part of the search because the member
                     // now has two savings accounts, which valeur could not tell apart with its
                     // single bound key.
                     const auto entree = [&](const QString& compte, const char* devise) {
                         return b.db.scalaire("SELECT entree FROM comptes_epargne WHERE iu_membre = ? AND numero_compte = ? AND devise = ? AND status = '0'",
                                              {membreDe(k), compte, devise})
                             .toDouble();
                     };
                     // The three received deleted leave the account; the account never opened here
                     // is opened with its operations' sum.
                     EXPECT_EQ(entree(compteEpargneDe(k), "FC"), 1000 + 2 * 20);
                     EXPECT_EQ(entree(QStringLiteral("JAMAIS%1").arg(k), "USD"), 2 * 20);
                 },
                 /* passeDEnvoi */ false, /* recoit */ true});

    // The cooperative bank's deposit with its two ledger rows, and its deletion from the history.
    {
        // The member's row is kept for the action, so that the deposit is the only write made
        // there.
        auto membres = std::make_shared<QMap<int, QVariantMap>>();
        r.push_back({"coopec_depot", preparerCoopec, semerCoopec, [membres](Banc& b, int k) { membres->insert(k, ouvrirMembreCoopec(b, k)); },
                     [membres](Banc& b, int k) {
                         const QVariantMap recu = coopec::enregistrerDepot(membres->value(k), sousCompteDe(k), 150);
                         // The transaction key returned by the deposit also identifies its ledger
                         // rows, so this one pair of values serves both checks.
                         const QVariantList cle{recu.value("idtrans"), b.idm};
                         EXPECT_EQ(b.db.scalaire("SELECT COUNT(*) FROM operationsCoopec WHERE idtrans = ? AND idm = ?", cle).toInt(), 1);
                         // Debits and credits of the transaction must cancel out. TOTAL gives 0.0
                         // where SUM would give NULL, so a side left empty does not spoil the
                         // subtraction.
                         EXPECT_EQ(b.db.scalaire("SELECT TOTAL(debit) - TOTAL(credit) FROM livre_compta WHERE id_compta = ? AND idm = ?", cle).toDouble(), 0);
                     }});
        auto operations = std::make_shared<QMap<int, QVariantMap>>();
        r.push_back({"coopec_suppression", preparerCoopec, semerCoopec,
                     [operations](Banc& b, int k) {
                         // The deposit belongs to the preparation here, which leaves the deletion
                         // alone in the action. Opening the member as an argument is enough: it is
                         // finished before the deposit starts.
                         const QVariantMap recu = coopec::enregistrerDepot(ouvrirMembreCoopec(b, k), sousCompteDe(k), 150);
                         operations->insert(k, b.db.query("SELECT * FROM operationsCoopec WHERE idtrans = ? AND idm = ?", {recu.value("idtrans"), b.idm}).value(0));
                     },
                     [operations](Banc& b, int k) {
                         const QVariantMap op = operations->value(k);
                         EXPECT_TRUE(coopec::marquerSupprimee(op));
                         const QVariantList cle{op.value("idtrans"), b.idm};
                         // Deletion marks rows instead of removing them, so both ledger rows of
                         // the deposit must still be there, with delete_status at 1.
                         EXPECT_EQ(b.db.scalaire("SELECT COUNT(*) FROM livre_compta WHERE id_compta = ? AND idm = ? AND delete_status = 1", cle).toInt(), 2);
                     }});
    }

    // Card savings: a deposit of boxes, a card sold at its price, the closing payout.
    {
        // This map serves both the deposit and the payout routes. An insert for the same k
        // replaces the earlier card, so a route must finish its action on k before the other one
        // prepares that k.
        Cartes cartes = std::make_shared<Cartes::element_type>();
        r.push_back({"carte_depot", preparerCarte, semerCarte, [cartes](Banc&, int k) { cartes->insert(k, ouvrirCarte(k, 2)); },
                     [cartes](Banc&, int k) {
                         auto& s = EpargneCarteService::instance();
                         const Carte c = cartes->value(k);
                         // Three boxes join the two paid in the preparation: 5 × 500 = 2,500, less
                         // one box of 500, leaves 2,000. This second deposit returns no fee key of
                         // its own.
                         const OperationEcrite op = Attente::attendre(s.addDepot("2026-12-18", "FC", c.carte, c.membre, QStringLiteral("Kasa %1 Lea").arg(k), 500, 3));
                         EXPECT_FALSE(op.iu.isEmpty());
                         EXPECT_TRUE(op.iuFrais.isEmpty());
                         // The sheet's receipt reads the balance: five boxes less the fee of one.
                         EXPECT_EQ(Attente::attendre(s.getSolde(c.carte)).value("solde").toDouble(), 2000);
                     }});
        auto membres = std::make_shared<QMap<int, QString>>();
        r.push_back({"carte_vente", preparerCarte, semerCarte,
                     [membres](Banc&, int k) {
                         membres->insert(k, Attente::attendre(EpargneCarteService::instance().addMembre(
                                                {{"nom", QStringLiteral("Kasa %1").arg(k)}, {"prenom", "Lea"}, {"telephone", "0990001122"}})));
                     },
                     [membres](Banc& b, int k) {
                         auto& s = EpargneCarteService::instance();
                         // Unlike ouvrirCarte, which passes 0, this sale passes a price of 1,000.
                         // It is booked as a 'carte' operation and does not enter the member's
                         // savings, so the new card's balance is still 0.
                         const QString iu = Attente::attendre(s.addCarte({{"iu_membre", membres->value(k)}, {"date_operation", "2026-12-18"}, {"mise", 500.0},
                                                                          {"devise", "FC"}, {"numero", QStringLiteral("V-%1").arg(k)}, {"mois", "Décembre"},
                                                                          {"annee", "2026"}},
                                                                         QString(), QStringLiteral("Kasa %1 Lea").arg(k), 1000));
                         EXPECT_EQ(Attente::attendre(s.getSolde(iu)).value("solde").toDouble(), 0);
                         EXPECT_EQ(b.db.scalaire("SELECT COUNT(*) FROM operations_epargne_carte WHERE idm = ? AND operation = 'carte' AND status = '0' AND iu_carte = ?",
                                                 {b.idm, iu})
                                       .toInt(),
                                   1);
                     }});
        auto soldes = std::make_shared<QMap<int, double>>();
        r.push_back({"carte_retrait", preparerCarte, semerCarte,
                     [cartes, soldes](Banc&, int k) {
                         // Six boxes of 500 make 3,000, and one box withheld leaves the 2,500 that
                         // the action expects to find.
                         const Carte c = ouvrirCarte(k, 6);
                         cartes->insert(k, c);
                         // The sheet opens on the card's balance.
                         soldes->insert(k, Attente::attendre(EpargneCarteService::instance().getSolde(c.carte)).value("solde").toDouble());
                     },
                     [cartes, soldes](Banc& b, int k) {
                         auto& s = EpargneCarteService::instance();
                         const Carte c = cartes->value(k);
                         EXPECT_EQ(soldes->value(k), 2500);
                         // The payout takes the balance read in the preparation as its amount, so
                         // it empties the card only if nothing was paid in between. It also closes
                         // the card, whose status_retrait becomes 'fait'.
                         const OperationEcrite op = Attente::attendre(s.addRetrait("2026-12-18", "FC", c.carte, c.membre, QStringLiteral("Kasa %1 Lea").arg(k), 500,
                                                                                   soldes->value(k)));
                         EXPECT_FALSE(op.iu.isEmpty());
                         EXPECT_EQ(b.db.scalaire("SELECT status_retrait FROM cartes_membres WHERE iu = ? AND idm = ?", {c.carte, b.idm}).toString(), "fait");
                     }});
    }
    return r;
}
}
