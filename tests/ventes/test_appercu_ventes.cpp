// The checkout: its cart and totals, its invoice number, and the recording of a sale locally and
// on the server, once whatever happens between the first attempt and the last.
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_appercu_ventes.h"
#include "scripts_factures.h"
#include "serveur_demo.h"
#include "services/conversion_devise.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/appercu_ventes.h"
#include "ventes/paiement_sheet.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Opens the checkout on a cart of user U7, in USD at a rate of 2500. Tests work on the local
// database unless they set internet_only to "oui", in which case the cart has to be placed on the
// demo server with panierServeur() instead of panierLocal().
class Appercu : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 30, 5)));
        for (auto [k, v] : QList<QPair<QString, QString>>{{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"email", "awa@b.cd"},
                                                            {"devise", "USD"}, {"taux", "2500"}, {"secteur", "PHARMACIE"}})
            prefs().setString(k, v);
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        // Dialogs go first, then the navigator, and the base fixture last, so the screens are
        // destroyed while the environment they were built in still stands.
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }

    // A cart line as the sales screens write it.
    QVariantMap ligne(const QString& iu, double qte, double pv, const QString& devise = "USD", double remise = 0)
    {
        // An open cart line has status 3 and bears the user's id, U7, where a recorded one bears
        // its invoice number; validation replaces both. The totals are derived: ligne("a", 2, 30)
        // gives tot_pv 60 and tot_pa 30.
        return {{"produit", "Produit " + iu}, {"qte", qte}, {"pv", pv}, {"tot_pv", qte * pv}, {"tot_pa", qte * pv / 2}, {"remise", remise}, {"tva", 0},
                {"devise", devise}, {"status", "3"}, {"facture", "U7"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", iu}, {"barcode", "BC" + iu},
                {"date_operation", "2026-03-15"}, {"heure", "08:00"}};
    }
    void panierLocal(const QList<QVariantMap>& lignes)
    {
        for (const auto& l : lignes) bdd().insert("ventes", l);
    }
    void panierServeur(const QList<QVariantMap>& lignes)
    {
        QJsonArray a;
        for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
        demo::lignes_recues::stocker(serveur(), "ventes", "M1", a);
    }
    // Creates a new screen at each call, which lets a test stand in for a restart. The cart loads
    // asynchronously, so lines and totals may be read only once chargementTermine() is true. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    AppercuVentes* ouvrir()
    {
        auto* e = qobject_cast<AppercuVentes*>(creerEcranDisponible("AppercuVentes"));
        EXPECT_NE(e, nullptr);
        nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->chargementTermine(); }));
        return e;
    }
    // Reads the first column of the first row, so the query must return a row, as COUNT(*) does
    // even on an empty table, and should select a single column.
    int compte(const QString& sql, const QVariantList& args = {}) { return bdd().rawQuery(sql, args).first().first().toInt(); }
    QList<QVariantMap> serveurLignes(const QString& table) { return demo::lignes_recues::lire(serveur(), table, "M1"); }

    std::unique_ptr<Navigateur> nav;
};

// An amount that cannot be converted comes back unchanged, not as zero: 10 EURO stays 10 when FC
// is asked for. The result alone does not tell the two situations apart, which is what
// devisesConvertibles() is for.
TEST(ConversionDevise, ConvertsOnlyBetweenDollarsAndFrancs)
{
    struct Cas { const char* de; const char* vers; double montant, taux, attendu; };
    const Cas cas[] = {
        {" usd", "FC", 10, 0, 23000},   // a rate of 1 or less counts 2300, codes are trimmed and upper-cased
        {"USD", "FC", 10, 2500, 25000},
        {"FC", "USD", 5000, 2500, 2},
        {"EURO", "FC", 10, 2500, 10},
        {"", "FC", 7, 2500, 7},
        {"FC", "fc", 7, 2500, 7},
    };
    for (const Cas& c : cas) EXPECT_DOUBLE_EQ(convertirVersDeviseTotal(c.de, c.vers, c.montant, c.taux), c.attendu) << c.de << "→" << c.vers;
    EXPECT_TRUE(secteurAvecSelecteurDeviseMontant("SUPERMARCHE"));
    EXPECT_FALSE(secteurAvecSelecteurDeviseMontant("PHARMACIE"));
    // The sector decides which of the two codes holds: RESTAURANT keeps the first, PME takes the
    // second.
    EXPECT_EQ(deviseSaisieEffective("FC", "USD", "RESTAURANT"), "FC");
    EXPECT_EQ(deviseSaisieEffective("FC", "USD", "PME"), "USD");
    EXPECT_FALSE(devisesConvertibles("EURO", "USD"));
    EXPECT_TRUE(devisesConvertibles("usd", "FC"));
}

TEST(LectureValeurs, ReadNumbersLeniently)
{
    EXPECT_DOUBLE_EQ(toDouble(QVariant()), 0);
    EXPECT_DOUBLE_EQ(toDouble(QVariant(" 12.5 ")), 12.5);
    EXPECT_DOUBLE_EQ(toDouble(QVariant("abc")), 0);
    EXPECT_DOUBLE_EQ(toDouble(QVariant(3)), 3);
    EXPECT_EQ(toInt(QVariant("12.5")), 0);
    EXPECT_EQ(toInt(QVariant(-7.9)), -7);
    EXPECT_EQ(toInt(QVariant(" 42 ")), 42);
    EXPECT_EQ(toInt(QVariant(QStringList{"x"})), 0);
}

TEST_F(Appercu, ShowsTheCartItsTotalsAndTheNextInvoiceNumber)
{
    prefs().setString("valeur_initial_facture", "FA");
    // Padded to six digits, FA000001 to FA000040. FA000041 is left unused on purpose for the check
    // below: the number expected is FA000043, not the first gap.
    for (int i = 1; i <= 40; ++i)
        bdd().insert("ventes", {{"facture", QString("FA%1").arg(i, 6, 10, QChar('0'))}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", QString("old%1").arg(i)}});
    // 41 invoices, and the 42nd number already borne by one of them: it gives way to the next.
    bdd().insert("ventes", {{"facture", "FA000042"}, {"status", "5"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "old42"}});
    // ligne() multiplies by a qte of 0, so tot_pv is put right by hand to agree with qte_vente: 2
    // × 10 = 20.
    QVariantMap l1 = ligne("a", 0, 10);
    l1["qte_vente"] = 2;
    l1["tot_pv"] = 20;
    panierLocal({l1, ligne("b", 3, 5000, "FC"), ligne("autre", 1, 99)});
    bdd().rawUpdate("UPDATE ventes SET facture = 'U9' WHERE iu = 'autre'");   // another user's cart
    auto* e = ouvrir();
    // The line moved to U9 is left out; counted, it would make three lines and 119 USD.
    ASSERT_EQ(e->ventes().size(), 2);
    EXPECT_EQ(e->numeroFacture(), "FA000043");
    EXPECT_DOUBLE_EQ(e->totalsByCurrency().value("USD"), 20);
    EXPECT_DOUBLE_EQ(e->totalsByCurrency().value("FC"), 15000);
    // 15000 FC at 2500 is 6 USD, hence 26 in all.
    EXPECT_DOUBLE_EQ(e->totalAPayer(), 20 + 15000 / 2500.0);
    EXPECT_EQ(trouver<QLabel>(e, "totalConverti")->text(), "26,00 USD");
    // The label groups thousands with a narrow no-break space (U+202F), removed here to compare
    // the digits alone.
    EXPECT_EQ(trouver<QLabel>(e, "total_FC")->text().remove(QChar(0x202F)), "15000,00 FC");
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) {
        for (QSize taille : {QSize(1366, 800), QSize(420, 800)}) {
            nav->window()->resize(taille);
            // Lets the layout settle at the new size before the window is grabbed.
            QCoreApplication::processEvents();
            nav->window()->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + QString("/appercu_%1.png").arg(taille.width()));
        }
        nav->window()->resize(1366, 800);
    }
}

// The rows a validation leaves, sector by sector, for a part-paid sale with a discount.
TEST_F(Appercu, ValidationWritesTheRowsOfItsSector)
{
    // `statut` is the status expected on the sold lines, `journaux` and `clients` the number of
    // rows expected in each of those tables.
    struct Cas {
        const char* secteur;
        const char* statut;
        int journaux;
        int clients;
    };
    // PHARMACIE closes its lines at 5 and writes both a journal and a customer row, PME leaves
    // them at 0 with neither, and SUPERMARCHE closes at 5 with a journal row but no customer.
    const Cas cas[] = {{"PHARMACIE", "5", 1, 1}, {"PME", "0", 0, 0}, {"SUPERMARCHE", "5", 1, 0}};
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.secteur);
        // Several counts below are not limited to one invoice, so rows left by the previous sector
        // would be counted again.
        bdd().execute("DELETE FROM ventes");
        bdd().execute("DELETE FROM journaliers");
        bdd().execute("DELETE FROM clients");
        prefs().setString("secteur", c.secteur);
        // A suffix per sector keeps the `iu` of the lines distinct: x1 and y1, then x2 and y2.
        const QString p = QString::number(++n);
        panierLocal({ligne("x" + p, 2, 30), ligne("y" + p, 1, 40)});
        auto* e = ouvrir();
        // The cart is worth 2 × 30 + 40 = 100. Less 10 of discount, 90 is due; 50 is paid and 40
        // remains owing.
        e->saisie().montant = "50";
        e->saisie().remise = "10";
        ASSERT_TRUE(attendre(e->_handleSave("Mama Lea", "0990000001")));
        // Validation leaves the invoice number in the preferences; the counts below use it to tie
        // the rows to this one sale.
        const QString facture = prefs().texte("facture");
        EXPECT_FALSE(facture.isEmpty());
        // The discount is itself a row of `ventes` under the same invoice, so it is set aside here
        // and counted on its own two lines down.
        EXPECT_EQ(compte("SELECT COUNT(*) FROM ventes WHERE status = ? AND facture = ? AND produit <> 'Remise'", {c.statut, facture}), 2);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 0);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM ventes WHERE produit = 'Remise' AND remise = 10 AND facture = ?", {facture}), 1);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM journaliers WHERE montant = 50 AND facture = ?", {facture}), c.journaux);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM clients WHERE client = 'Mama Lea'"), c.clients);
        if (c.clients) {
            const auto cl = bdd().rawQuery("SELECT montant, montant_paye, montant_restant FROM clients").first();
            EXPECT_DOUBLE_EQ(cl.value("montant").toDouble(), 90);   // the net: the total less the discount
            EXPECT_DOUBLE_EQ(cl.value("montant_paye").toDouble(), 50);
            EXPECT_DOUBLE_EQ(cl.value("montant_restant").toDouble(), 40);
        }
        EXPECT_EQ(prefs().texte("client"), "Mama Lea");
        EXPECT_EQ(prefs().texte(AppercuVentes::clefVenteEnCours), "");
        nav->pop();
    }
}

TEST_F(Appercu, AnExistingCustomerIsUpdatedOnceWithinTheMerchant)
{
    // Three customers of the same name: two under this merchant, one under another. Only c1 may
    // change, so a name match must stop at one row and stay within the merchant.
    bdd().insert("clients", {{"client", "Mama Lea"}, {"idm", "M1"}, {"status", 0}, {"montant", 100}, {"montant_paye", 100}, {"iu", "c1"}});
    bdd().insert("clients", {{"client", "Mama Lea"}, {"idm", "M1"}, {"status", 0}, {"montant", 7}, {"montant_paye", 7}, {"iu", "c2"}});
    bdd().insert("clients", {{"client", "Mama Lea"}, {"idm", "AUTRE"}, {"status", 0}, {"montant", 5}, {"montant_paye", 0}, {"iu", "c3"}});
    panierLocal({ligne("a", 1, 80)});
    auto* e = ouvrir();
    e->saisie().montant = "30";
    ASSERT_TRUE(attendre(e->_handleSave("Mama Lea", "099")));
    const auto rows = bdd().rawQuery("SELECT iu, montant, montant_paye, montant_restant FROM clients ORDER BY iu");
    // The sale is added to what the customer already had: 100 + 80 = 180 bought, 100 + 30 = 130
    // paid, and the difference of 50 owing. Ordering by `iu` makes the indexes 0, 1 and 2 stand
    // for c1, c2 and c3.
    EXPECT_DOUBLE_EQ(rows[0].value("montant").toDouble(), 180);
    EXPECT_DOUBLE_EQ(rows[0].value("montant_paye").toDouble(), 130);
    EXPECT_DOUBLE_EQ(rows[0].value("montant_restant").toDouble(), 50);
    EXPECT_DOUBLE_EQ(rows[1].value("montant").toDouble(), 7);
    EXPECT_DOUBLE_EQ(rows[2].value("montant").toDouble(), 5);
}

// The server device's till keeps cart figures for the process: a recorded sale empties them, a
// refused one leaves them.
TEST_F(Appercu, ARecordedSaleEmptiesTheServerTillsCartFigures)
{
    panierLocal({ligne("a", 1, 80)});
    // The cache is static and outlives a screen, so an entry put here before the checkout opens is
    // still there when the sale is recorded.
    VentesServeurDonnees::cache().insert(42, StatsPanier{80, 1, 0});
    prefs().setString("clients_pre", "oui");
    auto* e = ouvrir();
    e->saisie().montant = "80";
    // With clients_pre at "oui", a customer absent from the table is refused. The second attempt
    // uses the same screen, so the changed preference counts without opening the checkout again.
    EXPECT_FALSE(attendre(e->_handleSave("Inconnu", "099")));
    EXPECT_TRUE(VentesServeurDonnees::cache().contains(42));
    prefs().setString("clients_pre", "non");
    ASSERT_TRUE(attendre(e->_handleSave("Inconnu", "099")));
    // The whole cache must be empty, not just entry 42.
    EXPECT_TRUE(VentesServeurDonnees::cache().isEmpty());
}

// Refusals are shown before anything is written: the cart stays open, no row appears.
TEST_F(Appercu, RefusalsWriteNothing)
{
    // `preparer` sets up the cart and the preference that cause the refusal; `message` is a
    // fragment to be found in the text shown.
    struct Cas {
        const char* nom;
        std::function<void()> preparer;
        const char* message;
    };
    // In the last case, the rate of 1 is refused because the cart mixes USD and FC.
    // convertirVersDeviseTotal() would quietly count 2300 for such a rate, so the refusal has to
    // come from the checkout itself.
    const QList<Cas> cas{
        {"client absent du fichier", [this] { prefs().setString("clients_pre", "oui"); panierLocal({ligne("a", 1, 10)}); }, "Le client n'existe pas"},
        {"devises inconvertibles", [this] { panierLocal({ligne("a", 1, 10), ligne("b", 1, 10, "EURO")}); }, "ne se convertissent pas"},
        {"taux manquant", [this] { prefs().setString("taux", "1"); panierLocal({ligne("a", 1, 10), ligne("b", 1, 5000, "FC")}); }, "taux de change"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        bdd().execute("DELETE FROM ventes");
        // Defaults are restored before `preparer` runs, since it may override them; in the other
        // order its setting would be lost, and without the reset one case would leak into the
        // next.
        prefs().setString("clients_pre", "non");
        prefs().setString("taux", "2500");
        c.preparer();
        auto* e = ouvrir();
        e->saisie().montant = "1";
        e->saisie().remise = "1";
        // A refusal answers false, whereas a lost connection throws, as the test of the cut
        // connection expects.
        EXPECT_FALSE(attendre(e->_handleSave("Inconnu", "099")));
        EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(e).join("|").contains(c.message); }))
                << BarreMessage::textesVisibles(e).join("|").toStdString();
        // The discount typed above would show here as a row with another status if it had been
        // written before the refusal.
        EXPECT_EQ(compte("SELECT COUNT(*) FROM ventes WHERE status <> '3'"), 0);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM clients"), 0);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM journaliers"), 0);
        // The flag must be released after a refusal, or the cashier could not correct the entry
        // and validate again.
        EXPECT_FALSE(e->_isProcessing());
        nav->pop();
    }
}

// Online, the connection is cut once before the cart lines are closed, once after the server
// closed them; each time the checkout opened again (as after a restart) leaves one sale: one
// discount line, one journal row, the customer's amounts and points once.
TEST_F(Appercu, OnlineACutConnectionStillRecordsTheSaleOnce)
{
    // The loyalty preferences are set so that the sale also leaves a row in gestion_fidelite, one
    // more thing a replay could double.
    prefs().setString("internet_only", "oui");
    prefs().setString("fidelite_client", "oui");
    prefs().setString("ne_pas_considerer_point_par_produit", "oui");
    prefs().setString("montant_points", "10");
    prefs().setString("points_fidelite", "1");
    // `Avant` cuts before the server has stored anything, `Apres` once it has. The checkout sees
    // the same lost connection in both and cannot tell which one happened.
    enum class Coupure { Aucune, Avant, Apres };
    Coupure coupure = Coupure::Avant;
    // `coupure` is read at each request through the reference, so setting it to `Aucune` lets the
    // reopened checkout through.
    serveur().routeAction("/zolt/mob/api_appercu_ventes.php", "update_vente_status", [&](const demo::Requete& r, demo::ServeurDemo& s) {
        if (coupure == Coupure::Avant) return demo::Reponse::coupure();
        const demo::Reponse rep = demo::repondreAppercuVentes(r, s);
        return coupure == Coupure::Apres ? demo::Reponse::coupure() : rep;
    });
    for (Coupure mode : {Coupure::Avant, Coupure::Apres}) {
        SCOPED_TRACE(mode == Coupure::Avant ? "avant" : "après");
        // Both rounds share one server, so lines and customer carry the round's suffix to be told
        // apart at the end.
        const QString p = mode == Coupure::Avant ? "1" : "2";
        const QString client = "Client " + p;
        panierServeur({ligne("a" + p, 2, 30), ligne("b" + p, 1, 40)});
        coupure = mode;
        auto* e = ouvrir();
        ASSERT_EQ(e->ventes().size(), 2);
        e->saisie().montant = "50";
        e->saisie().remise = "10";
        EXPECT_THROW(attendre(e->_handleSave(client, "099")), std::exception);
        EXPECT_FALSE(e->_isProcessing());
        nav->pop();
        coupure = Coupure::Aucune;
        auto* repris = ouvrir();
        // Cut before closing, the cart is still open: the amounts are typed again on the new
        // screen and the validation is replayed over what the first attempt had already written.
        if (mode == Coupure::Avant) {
            ASSERT_EQ(repris->ventes().size(), 2);
            repris->saisie().montant = "50";
            repris->saisie().remise = "10";
            ASSERT_TRUE(attendre(repris->_handleSave(client, "099")));
        } else {
            EXPECT_TRUE(repris->ventes().isEmpty());   // the server closed the lines: nothing left to record
        }
        nav->pop();
        QSet<QString> factures;
        int remises = 0, lignes = 0;
        for (const auto& v : serveurLignes("ventes")) {
            // Product lines are sorted by the end of their `iu` ("a1" belongs to round 1).
            // Discount rows are let through whatever their `iu` and sorted by customer just below.
            if (!v.value("iu").toString().endsWith(p) && v.value("produit") != "Remise") continue;
            if (v.value("produit") == "Remise") {
                if (v.value("client") == client) ++remises;
                continue;
            }
            ++lignes;
            EXPECT_EQ(v.value("status").toString(), "5");
            factures.insert(v.value("facture").toString());
        }
        EXPECT_EQ(lignes, 2);
        EXPECT_EQ(factures.size(), 1);
        EXPECT_EQ(remises, 1);
        int journaux = 0, points = 0;
        for (const auto& j : serveurLignes("journaliers")) journaux += j.value("client") == client;
        for (const auto& f : serveurLignes("gestion_fidelite")) points += f.value("client") == client;
        EXPECT_EQ(journaux, 1);
        EXPECT_EQ(points, 1);
        for (const auto& c : serveurLignes("clients"))
            if (c.value("client") == client) {
                // 100 less the discount of 10, counted once; a replay that added it again would
                // give 180 and 100 paid.
                EXPECT_DOUBLE_EQ(c.value("montant").toDouble(), 90);
                EXPECT_DOUBLE_EQ(c.value("montant_paye").toDouble(), 50);
            }
    }
}

// A double press runs one validation: the second answers no and writes nothing.
TEST_F(Appercu, ADoublePressRecordsOnce)
{
    prefs().setString("internet_only", "oui");   // the first validation waits on the server: the second arrives meanwhile
    panierServeur({ligne("a", 1, 80)});
    auto* e = ouvrir();
    e->saisie().montant = "80";
    e->saisie().remise = "5";
    // The task is kept without being awaited. A QCoro task starts at once and runs to its first
    // suspension, so the busy flag is already set when the call returns, and the second press
    // finds it.
    auto premiere = e->_handleSave("Kabila", "099");
    EXPECT_TRUE(e->_isProcessing());
    EXPECT_FALSE(attendre(e->_handleSave("Kabila", "099")));
    // QCoro::Task can be moved but not copied, hence std::move to hand over the pending
    // validation.
    EXPECT_TRUE(attendre(std::move(premiere)));
    int remises = 0, clients = 0;
    for (const auto& v : serveurLignes("ventes")) remises += v.value("produit") == "Remise";
    for (const auto& c : serveurLignes("clients")) clients += c.value("client") == "Kabila";
    // The discount of 5 is there to be counted: a second validation would leave two such rows.
    EXPECT_EQ(remises, 1);
    EXPECT_EQ(clients, 1);
}
}
