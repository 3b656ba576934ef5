// Rental contracts: planned ends, amounts, penalties and remaining times; saves, payments and
// closings on the local tables (one transaction each) and online; numbers people read kept apart
// within one second; the period exchange, contracts following their item by key.
#include "../transport/outils_transport.h"
#include "capture_console.h"
#include "location/location_contrats.h"
#include "services/schema/version_v53.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;
namespace lc = zolt::location_contrats;

namespace {
// Start given to the test rentals, and the "now" handed to the remaining-time cases. It lies half
// an hour after the fixture's clock, which stands at 09:30:15 as the generated numbers show, so a
// value taken from the rental start can be told from one taken from the clock.
const QDateTime dix(QDate(2026, 12, 18), QTime(10, 0));

class ContratsLocation : public TransportTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first, because the column check and the preferences work on
        // what it prepares. The check adds the renter's column that the tests read back as
        // occupant, and U7 comes back as the seller on sales and as the operator on receipts.
        TransportTest::SetUp();
        lc::verifierColonnes();
        prefs().setString("id_user", "U7");
    }
    // Returns the item with this key, creating it when absent. For a key that exists, the tariff,
    // price and currency arguments are ignored: after item("IT1", "JOUR", 40), a plain item()
    // still gives the row priced 40, not 10. The map is a copy of the row, so a test that changes
    // the table must call this again.
    QVariantMap item(const QString& iu = "IT1", const QString& tarif = "JOUR", double prix = 10, const QString& devise = "USD")
    {
        auto l = local("SELECT * FROM loc_items WHERE iu = ?", {iu});
        if (l.isEmpty()) {
            ajouter("loc_items", {{"iu", iu}, {"designation", "Camion " + iu}, {"categorie", "VEHICULE"}, {"type_tarification", tarif},
                                  {"prix_unitaire", prix}, {"devise", devise}, {"etat", "DISPONIBLE"}});
            l = local("SELECT * FROM loc_items WHERE iu = ?", {iu});
        }
        return l.first();
    }
    // Builds a filled form. Quantity, payment and deposit stay text, as typed by a person, so that
    // the parsing is exercised too; an empty payment means nothing is paid now.
    static lc::SaisieContrat saisie(const QString& nom, const QString& quantite, const QString& paye, const QString& caution = "100")
    {
        lc::SaisieContrat s;
        s.nom = nom;
        s.telephone = "0810000000";
        s.adresse = "Goma";
        s.piece = "Passeport";
        s.numeroPiece = "P-77";
        s.debut = dix;
        s.quantite = quantite;
        s.caution = caution;
        s.payeMaintenant = paye;
        return s;
    }
    // Gives the first row with this number, or an empty map when there is none. Two branches may
    // hold the same number, so it suits tests where one branch wrote it.
    QVariantMap contrat(const QString& numero)
    {
        const auto l = local("SELECT * FROM loc_contrats WHERE numero_contrat = ?", {numero});
        return l.isEmpty() ? QVariantMap{} : l.first();
    }
    // The query must name its count n. An aggregate returns a row even on an empty table, which is
    // why first() needs no check here; a query without an aggregate could return none.
    int compte(const QString& sql, const QVariantList& args = {}) { return local(sql, args).first().value("n").toInt(); }
};
}

TEST_F(ContratsLocation, FinPrevueParTypeDeTarif)
{
    struct Cas {
        QString tarif;
        QString quantite;
        QDateTime fin;
    };
    // Weeks count 7 days and months 30, so 3 months end 90 days later. An empty or unknown tariff
    // falls back to days: ANNEE with 2 gives two days. Quantities are whole: "1.5" becomes 1, and
    // a text that is empty or no number becomes 1 as well, so a rental lasts at least one unit in
    // these cases.
    const QList<Cas> cas = {{"JOUR", "3", dix.addDays(3)},
                            {"SEMAINE", "3", dix.addDays(21)},
                            {"MOIS", "3", dix.addDays(90)},
                            {"HEURE", "3", QDateTime(dix.date(), QTime(13, 0))},
                            {"", "3", dix.addDays(3)},
                            {"ANNEE", "2", dix.addDays(2)},
                            {"JOUR", "1.5", dix.addDays(1)},
                            {"JOUR", "", dix.addDays(1)},
                            {"JOUR", "abc", dix.addDays(1)}};
    for (const auto& c : cas)
        EXPECT_EQ(lc::dateFinPrevue(dix, lc::quantite(c.quantite), c.tarif), c.fin) << c.tarif.toStdString() << ' ' << c.quantite.toStdString();
}

TEST_F(ContratsLocation, MontantsResteEtPenalite)
{
    struct Cas {
        QVariant prix;
        int n;
        double deja;
        QString paye;
        double total, payeMaintenant, totalPaye, reste;
    };
    // Columns are price, quantity, already paid, typed payment, then the four expected results. A
    // decimal comma is read as a point. Paying 45 on 30 keeps 45 as paid but stops the rest at 0
    // instead of -15. A missing or unreadable price counts as 0, and so does the unreadable
    // payment "abc"; the refusal of such a payment belongs to the save, not to this calculation.
    const QList<Cas> cas = {{10.0, 3, 0, "", 30, 0, 0, 30},
                            {"10", 3, 0, "12,5", 30, 12.5, 12.5, 17.5},
                            {10.0, 3, 0, "45", 30, 45, 45, 0},
                            {10.0, 3, 50, "20", 30, 20, 70, 0},
                            {QVariant(), 3, 0, "5", 0, 5, 5, 0},
                            {"x", 2, 10, "abc", 0, 0, 10, 0},
                            // 0.06 + 0.84 sums to 0.8999999999999999: nothing is left at the cent.
                            {0.9, 1, 0.06, "0.84", 0.9, 0.84, 0.9, 0}};
    for (const auto& c : cas) {
        const auto m = lc::montants(c.prix, c.n, c.deja, c.paye);
        EXPECT_DOUBLE_EQ(m.totalPrevu, c.total) << c.paye.toStdString();
        EXPECT_DOUBLE_EQ(m.payeMaintenant, c.payeMaintenant) << c.paye.toStdString();
        EXPECT_DOUBLE_EQ(m.totalPaye, c.totalPaye) << c.paye.toStdString();
        // This check catches the rounding case. EXPECT_DOUBLE_EQ accepts 0.8999999999999999 for
        // 0.9, but a leftover of about 1e-16 is not within its tolerance of 0, so the rest has to
        // be rounded to the cent to pass.
        EXPECT_DOUBLE_EQ(m.reste, c.reste) << c.paye.toStdString();
    }
    const QDateTime fin = dix;
    // The penalty is a tenth of the unit price for each whole day late. Five hours late costs
    // nothing; 3 days and 2 hours at 40 cost 3 x 4 = 12. A price stored as text works like a
    // number, and an early return or a missing planned end gives 0.
    EXPECT_DOUBLE_EQ(lc::penalite(40.0, fin, fin.addSecs(5 * 3600)), 0);
    EXPECT_DOUBLE_EQ(lc::penalite(40.0, fin, fin.addDays(3).addSecs(2 * 3600)), 12);
    EXPECT_DOUBLE_EQ(lc::penalite("40", fin, fin.addDays(1)), 4);
    EXPECT_DOUBLE_EQ(lc::penalite(40.0, fin, fin.addDays(-2)), 0);
    EXPECT_DOUBLE_EQ(lc::penalite(40.0, QDateTime(), fin), 0);
}

TEST_F(ContratsLocation, TempsRestantOuDepasse)
{
    // Makes a contract holding just the two dates, in the text form the table stores. The start
    // has a valid default, so a case can spoil it alone.
    const auto c = [](const QDateTime& fin, const QString& debut = "2026-12-01 08:00:00") {
        return QVariantMap{{"date_debut", debut}, {"date_fin_prevue", fin.toString("yyyy-MM-dd HH:mm:ss")}};
    };
    struct Cas {
        QVariantMap contrat;
        QString tarif, texte;
    };
    // Days and hours drop the unfinished part: 2 days 23 hours shows 2, and 5 hours under a daily
    // tariff shows 0. Weeks and months round upwards on the signed value: 10 days left is 1.43
    // weeks, shown as 2, while 10 days late is -1.43, shown as 1, and 20 days late is 0 months. An
    // unknown tariff counts days while time remains and gives no figure once late. An unreadable
    // start is an error even though the end alone gives the time left.
    const QList<Cas> cas = {{c(dix.addDays(2).addSecs(23 * 3600)), "JOUR", "Reste 2 j"},
                            {c(dix.addSecs(90 * 60)), "HEURE", "Reste 1 h"},
                            {c(dix.addDays(10)), "SEMAINE", "Reste 2 sem"},
                            {c(dix.addDays(-10)), "SEMAINE", QString::fromUtf8("Dépassé de 1 sem")},
                            {c(dix.addDays(-20)), "MOIS", QString::fromUtf8("Dépassé de 0 mois")},
                            {c(dix.addDays(40)), "MOIS", "Reste 2 mois"},
                            {c(dix.addSecs(5 * 3600)), "JOUR", "Reste 0 j"},
                            {c(dix.addDays(-3)), "JOUR", QString::fromUtf8("Dépassé de 3 j")},
                            {c(dix.addSecs(-7200)), "HEURE", QString::fromUtf8("Dépassé de 2 h")},
                            {c(dix.addDays(-1)), "ANNEE", QString::fromUtf8("Dépassé")},
                            {c(dix.addDays(4)), "ANNEE", "Reste 4 j"},
                            {c(dix.addDays(4), "hier"), "JOUR", "Erreur calcul"},
                            {QVariantMap{{"date_debut", "2026-12-01 08:00:00"}}, "JOUR", "Erreur calcul"}};
    for (const auto& k : cas) EXPECT_EQ(lc::tempsRestant(k.contrat, k.tarif, dix), k.texte) << k.texte.toStdString();
}

TEST_F(ContratsLocation, NouvelleLocationAvecPaiementEcritContratArticleEtRecu)
{
    const QVariantMap it = item();
    serveur().garderRequetes(10);
    // No existing contract is passed, which is what makes this a new rental; with a contract in
    // second place the same call updates it.
    const auto e = attendre(lc::enregistrer(it, std::nullopt, saisie("Mado Kasa", "3", "10"), "M1", "S1"));
    // The number takes the clock's second, 09:30:15, not the rental's start at 10:00. The row key
    // begins with the same 14 digits and carries 4 more characters.
    EXPECT_EQ(e.numeroContrat, "LOC-20261218093015");
    ASSERT_EQ(e.iu.size(), 18);
    EXPECT_TRUE(e.iu.startsWith("20261218093015"));
    const QVariantMap c = contrat(e.numeroContrat);
    ASSERT_FALSE(c.isEmpty());
    // Values are compared as text, so 10.0 matches whether the column gives back a number or a
    // string. For the rows expected empty, a null column passes too. With no penalty yet,
    // total_final equals total_prevu. Two state columns coexist: a closing moves statut and leaves
    // etat as it is.
    const QList<QPair<QString, QVariant>> attendus = {
        {"nom_client", "Mado Kasa"}, {"tel", "0810000000"}, {"adresse", "Goma"}, {"piece_identite", "Passeport"}, {"numero_piece", "P-77"},
        {"civilite", "M."}, {"type", "individu"}, {"id_item", it.value("id")}, {"iu_item", "IT1"}, {"date_debut", "2026-12-18 10:00:00"},
        {"date_fin_prevue", "2026-12-21 10:00:00"}, {"prix_unitaire", 10.0}, {"quantite", 3}, {"total_prevu", 30.0}, {"caution", 100.0},
        {"montant_paye", 10.0}, {"penalite", 0.0}, {"total_final", 30.0}, {"statut", "en_cours"}, {"etat_retour", ""}, {"km_depart", 0.0},
        {"idm", "M1"}, {"id_suc", "S1"}, {"iu", e.iu}, {"date_operation", "2026-12-18"}, {"etat", "en_cours"}, {"status", "0"},
        {"etat_sync", "no"}, {"id_client", ""}};
    for (const auto& [col, v] : attendus) EXPECT_EQ(c.value(col).toString(), v.toString()) << col.toStdString();
    const auto i = local("SELECT * FROM loc_items WHERE iu = 'IT1'").first();
    EXPECT_EQ(i.value("etat").toString(), "LOUE");
    EXPECT_EQ(i.value("occupant").toString(), "Mado Kasa");
    EXPECT_EQ(i.value("etat_sync").toString(), "no");

    // For a new rental the sale is stored under the contract's own key, which is how the test
    // finds it.
    const auto ventes = local("SELECT * FROM ventes WHERE iu = ?", {e.iu});
    ASSERT_EQ(ventes.size(), 1);
    const QVariantMap v = ventes.first();
    // The sale records the money received, not the rental: one unit priced at the amount paid,
    // here 10, whatever the number of days. Its invoice number shares the contract number's
    // timestamp.
    const QList<QPair<QString, QString>> colonnesVente = {
        {"produit", "Camion IT1"}, {"id_produit", it.value("id").toString()}, {"qte", "1"}, {"pv", "10"}, {"tot_pv", "10"}, {"mois", "12"},
        {"annee", "2026"}, {"date_operation", "2026-12-18"}, {"user", "U7"}, {"id_user", "U7"}, {"status", "0"}, {"mode_paiement", "Cash"},
        {"operation", "Sortie"}, {"client", "Mado Kasa"}, {"facture", "F20261218093015"}, {"devise", "USD"}, {"nature", "Service"},
        {"etat", "no"}, {"idm", "M1"}, {"id_suc", "S1"}};
    for (const auto& [col, val] : colonnesVente) EXPECT_EQ(v.value(col).toString(), val) << col.toStdString();

    ASSERT_TRUE(e.recu.has_value());
    const QVariantMap r = *e.recu;
    EXPECT_EQ(r.value("numero_contrat").toString(), e.numeroContrat);
    EXPECT_EQ(r.value("date_debut").toString(), "18/12/2026 10:00");
    EXPECT_EQ(r.value("date_fin_prevue").toString(), "21/12/2026 10:00");
    EXPECT_DOUBLE_EQ(r.value("total_paye").toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.value("montant_paye_maintenant").toDouble(), 10);
    // Three days at 10 make 30, less the 10 paid now. The receipt carries its dates already
    // formatted for reading, unlike the contract row.
    EXPECT_DOUBLE_EQ(r.value("reste").toDouble(), 20);
    EXPECT_DOUBLE_EQ(r.value("caution").toDouble(), 100);
    EXPECT_EQ(r.value("type_tarif").toString(), "JOUR");
    EXPECT_EQ(r.value("operateur").toString(), "U7");

    // The receipt row goes up at once, with its key, behind the form.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_ventes.php").isEmpty(); }));
    // The wait above ends on the first request. This pause leaves time for a second upload of the
    // same sale to show up, without which the count of one would prove little.
    patienter(50);
    const auto envois = serveur().requetesVers("/zolt/mob/sync_ventes.php");
    ASSERT_EQ(envois.size(), 1);
    const QJsonArray lignes = QJsonDocument::fromJson(envois.first().champ("ventes").toUtf8()).array();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().toObject().value("iu").toString(), e.iu);
    EXPECT_EQ(envois.first().champ("vendre_sans_stock"), "non");
}

TEST_F(ContratsLocation, SansPaiementNiVenteNiRecu)
{
    // An empty payment and a typed zero both mean no payment: the contract is written, but neither
    // a sale nor a receipt. The value is added to the item key so that each turn rents an item of
    // its own.
    for (const QString paye : {"", "0"}) {
        const QVariantMap it = item("IT-" + paye);
        const auto e = attendre(lc::enregistrer(it, std::nullopt, saisie("Client", "2", paye), "M1", "S1"));
        EXPECT_FALSE(e.recu.has_value()) << paye.toStdString();
        EXPECT_EQ(contrat(e.numeroContrat).value("montant_paye").toDouble(), 0.0);
    }
    // A payment that is no amount is refused before anything is written.
    EXPECT_THROW(attendre(lc::enregistrer(item("IT-abc"), std::nullopt, saisie("Client", "2", "abc"), "M1", "S1")), std::exception);
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM ventes"), 0);
    // The two contracts come from the loop; the refused payment has added none.
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM loc_contrats"), 2);
}

TEST_F(ContratsLocation, DeuxLocationsDansLaMemeSecondeOntDesNumerosDistincts)
{
    // The clock is fixed, so both saves fall in the same second. The second finds ...15 taken and
    // moves on to ...16, for the contract as for the invoice, and the row keys differ too.
    const auto a = attendre(lc::enregistrer(item("A"), std::nullopt, saisie("Un", "1", "5"), "M1", "S1"));
    const auto b = attendre(lc::enregistrer(item("B"), std::nullopt, saisie("Deux", "1", "5"), "M1", "S1"));
    EXPECT_EQ(a.numeroContrat, "LOC-20261218093015");
    EXPECT_EQ(b.numeroContrat, "LOC-20261218093016");
    EXPECT_NE(a.iu, b.iu);
    EXPECT_EQ(compte("SELECT COUNT(DISTINCT facture) AS n FROM ventes"), 2);
    EXPECT_EQ(local("SELECT facture FROM ventes WHERE iu = ?", {b.iu}).first().value("facture").toString(), "F20261218093016");
    // A receipt number already held moves a management payment on too.
    const auto g = attendre(lc::enregistrer(item("A"), contrat(a.numeroContrat), saisie("Un", "1", "5"), "M1", "S1"));
    // A managed contract keeps its number, but its payment needs a new invoice number: 15 and 16
    // are held, so it gets 17.
    EXPECT_EQ(g.numeroContrat, a.numeroContrat);
    EXPECT_EQ(local("SELECT facture FROM ventes WHERE iu = ?", {g.iu}).first().value("facture").toString(), "F20261218093017");
    // Another branch's numbers do not move this branch's.
    prefs().setString("idsuc", "S2");
    const auto autre = attendre(lc::enregistrer(item("C"), std::nullopt, saisie("Trois", "1", "5"), "M1", "S2"));
    EXPECT_EQ(autre.numeroContrat, "LOC-20261218093015");
}

TEST_F(ContratsLocation, GestionAjouteLePaiementEtRecalculeAvecLePrixDuJour)
{
    QVariantMap it = item();
    const auto e = attendre(lc::enregistrer(it, std::nullopt, saisie("Mado Kasa", "3", "50"), "M1", "S1"));
    QVariantMap c = contrat(e.numeroContrat);
    // Marks the contract as sent and moves its operation date back. Without this, the "no" and the
    // new date checked after the update could simply be left over from the first save.
    bdd().rawUpdate("UPDATE loc_contrats SET etat_sync = 'ok', date_operation = '2026-12-01' WHERE id = ?", {c.value("id")});
    bdd().rawUpdate("UPDATE loc_items SET prix_unitaire = 12 WHERE iu = 'IT1'");
    // The maps read earlier still hold the price of 10 and the old contract values, so both rows
    // are read again before being handed to the save.
    it = item();
    c = contrat(e.numeroContrat);
    Horloge::fixer(QDateTime(QDate(2026, 12, 19), QTime(8, 0)));
    auto s = saisie("Autre Nom", "4", "20", "150");
    const auto g = attendre(lc::enregistrer(it, c, s, "M1", "S1"));
    const QVariantMap apres = contrat(e.numeroContrat);
    // The new payment adds to the old one, 50 + 20 = 70, while the total is worked out afresh from
    // the item's present price and the new quantity, 12 x 4 = 48. The planned end is again counted
    // from the rental's start, 18 December plus 4 days, not from the day of the update.
    EXPECT_DOUBLE_EQ(apres.value("montant_paye").toDouble(), 70);
    EXPECT_DOUBLE_EQ(apres.value("total_prevu").toDouble(), 48);
    EXPECT_DOUBLE_EQ(apres.value("caution").toDouble(), 150);
    EXPECT_EQ(apres.value("quantite").toInt(), 4);
    EXPECT_EQ(apres.value("date_fin_prevue").toString(), "2026-12-22 10:00:00");
    EXPECT_EQ(apres.value("date_operation").toString(), "2026-12-19");
    // An update leaves the renter as first written, even when the form holds another name. The
    // contract's key stays as well; the key returned by the update belongs to the new sale.
    EXPECT_EQ(apres.value("nom_client").toString(), "Mado Kasa");
    EXPECT_EQ(apres.value("iu").toString(), e.iu);
    EXPECT_EQ(apres.value("etat_sync").toString(), "no");
    ASSERT_TRUE(g.recu.has_value());
    EXPECT_DOUBLE_EQ(g.recu->value("total_paye").toDouble(), 70);
    EXPECT_DOUBLE_EQ(g.recu->value("montant_paye_maintenant").toDouble(), 20);
    // Each payment leaves a sale of its own, whereas the contract is changed in place and not
    // duplicated.
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM ventes"), 2);
    EXPECT_DOUBLE_EQ(local("SELECT pv FROM ventes WHERE iu = ?", {g.iu}).first().value("pv").toDouble(), 20);
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM loc_contrats"), 1);
}

TEST_F(ContratsLocation, UnePanneAuMilieuNeLaisseRienDeLaLocation)
{
    const QVariantMap it = item();
    // The trigger makes the sale's insert fail, so the checks below show that the contract and the
    // item's new state are undone with it. The local save is called directly, which lets the
    // exception reach the test without a wait.
    bdd().execute("CREATE TRIGGER panne_vente BEFORE INSERT ON ventes BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    EXPECT_THROW(lc::enregistrerLocal(it, std::nullopt, saisie("Mado", "1", "10"), "M1", "S1"), std::exception);
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM loc_contrats"), 0);
    EXPECT_EQ(local("SELECT etat FROM loc_items WHERE iu = 'IT1'").first().value("etat").toString(), "DISPONIBLE");
    bdd().execute("DROP TRIGGER panne_vente");
    // The same item and form now go through, which also shows that the failed attempt left no
    // transaction open and no number or row in the way.
    EXPECT_TRUE(lc::enregistrerLocal(it, std::nullopt, saisie("Mado", "1", "10"), "M1", "S1").recu.has_value());
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM loc_contrats"), 1);
}

TEST_F(ContratsLocation, ClotureAvecPenaliteLibereArticle)
{
    const QVariantMap it = item("IT1", "JOUR", 40);
    const auto e = attendre(lc::enregistrer(it, std::nullopt, saisie("Mado", "1", ""), "M1", "S1"));
    // Cleared to "ok" so that the "no" read after the closing can come only from the closing
    // itself.
    bdd().rawUpdate("UPDATE loc_contrats SET etat_sync = 'ok'");
    Horloge::fixer(dix.addDays(4).addSecs(2 * 3600));   // 3 days and 2 hours past the planned end
    // Both rows are read afresh. The item exists already, so item() returns it with its price of
    // 40. One day from 18 December 10:00 ends on the 19th at 10:00; the return on the 22nd at
    // 12:00 counts 3 whole days late, so 12 is added to 40 to make 52.
    attendre(lc::cloturer(item(), contrat(e.numeroContrat)));
    const QVariantMap c = contrat(e.numeroContrat);
    EXPECT_DOUBLE_EQ(c.value("penalite").toDouble(), 12);
    EXPECT_DOUBLE_EQ(c.value("total_final").toDouble(), 52);
    EXPECT_EQ(c.value("statut").toString(), "termine");
    EXPECT_EQ(c.value("etat_retour").toString(), "BON");
    EXPECT_EQ(c.value("etat").toString(), "en_cours");
    EXPECT_EQ(c.value("date_retour_reelle").toString(), "2026-12-22 12:00:00");
    EXPECT_EQ(c.value("etat_sync").toString(), "no");
    const auto i = local("SELECT * FROM loc_items WHERE iu = 'IT1'").first();
    EXPECT_EQ(i.value("etat").toString(), "DISPONIBLE");
    EXPECT_EQ(i.value("occupant").toString(), "");
    // A closed contract must no longer be found as active, or the freed item would still appear to
    // have a renter's contract.
    EXPECT_TRUE(attendre(lc::contratsActifs({it.value("id").toLongLong()})).isEmpty());
}

TEST_F(ContratsLocation, ContratsActifsEnUneLecture)
{
    const qint64 a = item("A").value("id").toLongLong(), b = item("B").value("id").toLongLong(), c = item("C").value("id").toLongLong();
    const auto ligne = [](qint64 id, const QString& iu, const QString& sys, const QString& statut, const QString& status = "0") {
        return QVariantMap{{"id_item", id}, {"iu", iu}, {"sys", sys}, {"statut", statut}, {"status", status}, {"idm", "M1"}, {"id_suc", "S1"}};
    };
    // Item A holds three contracts: the most recent is closed and must be passed over, and of the
    // two still running the one with the later sys wins. Item B's single contract has status 1 and
    // does not count.
    bdd().insert("loc_contrats", ligne(a, "ancien", "2026-12-01 08:00:00", "en_cours"));
    bdd().insert("loc_contrats", ligne(a, "recent", "2026-12-10 08:00:00", "en_cours"));
    bdd().insert("loc_contrats", ligne(a, "clos", "2026-12-15 08:00:00", "termine"));
    bdd().insert("loc_contrats", ligne(b, "supprime", "2026-12-15 08:00:00", "en_cours", "1"));
    bdd().insert("loc_contrats", ligne(c, "seul", "2026-12-15 08:00:00", "en_cours"));
    const auto r = attendre(lc::contratsActifs({a, b, c}));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.value(a).value("iu").toString(), "recent");
    EXPECT_EQ(r.value(c).value("iu").toString(), "seul");
    // An item without a running contract is absent from the result, not present with an empty map,
    // so callers can test with contains().
    EXPECT_FALSE(r.contains(b));
}

TEST_F(ContratsLocation, EnLigneLeServeurGardeLeContrat)
{
    const QVariantMap local1 = item();
    enLigne(true);
    // The row is taken from the server's table, because online the save sends this row's id and
    // the server looks the item up by its own numbering.
    const QVariantMap it = distant("loc_items").first();
    serveur().garderRequetes(20);
    const auto e = attendre(lc::enregistrer(it, std::nullopt, saisie("Mado", "2", "15"), "M1", "S1"));
    EXPECT_EQ(e.numeroContrat, "LOC-20261218093015");
    ASSERT_TRUE(e.recu.has_value());
    const auto postes = serveur().requetesVers("/zolt/mob/api_transport_mobile.php");
    // Several actions share this address, so the save is picked out by its action field. One
    // request carries the contract, the sale and the item's new state together, and the checks
    // after it show that nothing is written to the local contracts or sales.
    const auto save = std::find_if(postes.begin(), postes.end(), [](const auto& r) { return r.champ("action") == "save_contrat"; });
    ASSERT_NE(save, postes.end());
    EXPECT_EQ(save->champ("item_id"), it.value("id").toString());
    EXPECT_EQ(save->champ("item_etat"), "LOUE");
    EXPECT_EQ(save->champ("occupant"), "Mado");
    EXPECT_FALSE(save->champ("vente").isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(save->champ("contrat").toUtf8()).object().value("iu_item").toString(), "IT1");
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM loc_contrats"), 0);
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM ventes"), 0);
    EXPECT_EQ(distant("loc_items").first().value("etat").toString(), "LOUE");
    const auto contrats = distant("loc_contrats");
    ASSERT_EQ(contrats.size(), 1);
    EXPECT_EQ(contrats.first().value("iu_item").toString(), "IT1");
    const auto actifs = attendre(lc::contratsActifs({it.value("id").toLongLong()}));
    ASSERT_EQ(actifs.size(), 1);

    // A second contract of the same second moves past the server's number.
    const QVariantMap b = item("B");
    // The number ending in 15 exists on the server and not in the local table, so reaching 16
    // shows that numbering online looks at the server.
    EXPECT_EQ(attendre(lc::enregistrer(b, std::nullopt, saisie("Deux", "1", ""), "M1", "S1")).numeroContrat, "LOC-20261218093016");

    attendre(lc::cloturer(it, actifs.cbegin().value()));
    EXPECT_EQ(distant("loc_contrats").first().value("statut").toString(), "termine");
    EXPECT_EQ(distant("loc_items").first().value("etat").toString(), "DISPONIBLE");
    serveur().forcer("/zolt/mob/api_transport_mobile.php", demo::Reponse::erreur("Contrat verrouillé"));
    // The server's own refusal text must reach the caller unchanged.
    EXPECT_EQ(erreurDe(lc::cloturer(it, actifs.cbegin().value())), QString::fromUtf8("Contrat verrouillé"));
    EXPECT_EQ(local1.value("etat").toString(), "DISPONIBLE");
}

TEST_F(ContratsLocation, ExportPuisImportSuiventLArticleParSaCle)
{
    EXPECT_EQ(attendre(lc::exporter(QDate(2026, 12, 1), QDate(2026, 12, 31))).message, "Aucun contrat à synchroniser pour cette période");
    const QVariantMap it = item();
    const auto e = attendre(lc::enregistrer(it, std::nullopt, saisie("Mado", "2", ""), "M1", "S1"));
    // A contract without an operation date lies in no period; the server holding a single contract
    // after the export shows that this one stayed behind.
    bdd().insert("loc_contrats", {{"iu", "VIDE"}, {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", ""}, {"statut", "en_cours"}});
    // A period whose end comes before its start selects nothing and gives the same message as an
    // empty table.
    EXPECT_EQ(attendre(lc::exporter(QDate(2026, 12, 19), QDate(2026, 12, 18))).message, "Aucun contrat à synchroniser pour cette période");
    serveur().garderRequetes(10);
    const auto r = attendre(lc::exporter(QDate(2026, 12, 18), QDate(2026, 12, 18)));
    EXPECT_TRUE(r.succes) << r.message.toStdString();
    EXPECT_EQ(r.message, QString::fromUtf8("Contrats synchronisés avec succès !"));
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_loc_contrats.php").size(), 1);
    EXPECT_EQ(distant("loc_contrats").size(), 1);
    EXPECT_EQ(contrat(e.numeroContrat).value("etat_sync").toString(), "ok") << "ce qui est parti est marqué envoyé";

    // The server's copy changes, and holds a contract on an item this device numbers otherwise.
    serveur().stockage().execute("UPDATE loc_contrats SET nom_client = 'Mado Kasa', total_prevu = 99 WHERE iu = ?", {e.iu});
    const QVariantMap autre = item("IT2");
    // The server knows this item as 777, a number from its own table. The item's key IT2 is what
    // links the contract to the local row.
    demo::transport::ajouterLigneTransport(serveur(), "loc_contrats", {{"id", 500}, {"iu", "NOUVEAU"}, {"idm", "M1"}, {"id_suc", "S1"},
                                                                      {"id_item", 777}, {"iu_item", "IT2"}, {"statut", "en_cours"}, {"status", "0"},
                                                                      {"date_operation", "2026-12-18"}, {"nom_client", "Kito"}});
    bdd().rawUpdate("UPDATE loc_contrats SET etat_sync = 'ok'");
    const auto i = attendre(lc::importer(QDate(2026, 12, 18), QDate(2026, 12, 18)));
    EXPECT_TRUE(i.succes) << i.message.toStdString();
    EXPECT_EQ(i.message, QString::fromUtf8("Contrats importés avec succès !"));
    const QVariantMap maj = contrat(e.numeroContrat);
    EXPECT_EQ(maj.value("nom_client").toString(), "Mado Kasa");
    EXPECT_DOUBLE_EQ(maj.value("total_prevu").toDouble(), 99);
    EXPECT_EQ(maj.value("etat_sync").toString(), "ok");
    // The import updates the contract found by its key and keeps it attached to the local item.
    // The new contract gets the local id of IT2 in place of 777, and a local row id of its own in
    // place of 500.
    EXPECT_EQ(maj.value("id_item").toLongLong(), it.value("id").toLongLong());
    const auto nouveau = local("SELECT * FROM loc_contrats WHERE iu = 'NOUVEAU'");
    ASSERT_EQ(nouveau.size(), 1);
    EXPECT_EQ(nouveau.first().value("id_item").toLongLong(), autre.value("id").toLongLong());
    EXPECT_NE(nouveau.first().value("id").toLongLong(), 500);
    // Importing a running contract does not touch the item: its state stays as this device had it.
    EXPECT_EQ(local("SELECT etat FROM loc_items WHERE iu = 'IT2'").first().value("etat").toString(), "DISPONIBLE");

    serveur().forcer("/zolt/mob/recuperer_loc_contrats.php", demo::Reponse::brut("{}", "application/json", 503));
    EXPECT_EQ(attendre(lc::importer(QDate(2026, 12, 18), QDate(2026, 12, 18))).message, "Erreur serveur : 503");
    serveur().forcer("/zolt/mob/recuperer_loc_contrats.php", demo::Reponse::json({{"status", "error"}}));
    EXPECT_EQ(attendre(lc::importer(QDate(2026, 12, 18), QDate(2026, 12, 18))).message, QString::fromUtf8("Aucune donnée"));
    // A contract changed here waits to go up; a refused export leaves it waiting.
    ASSERT_EQ(bdd().update("loc_contrats", {{"tel", "0990"}}, "iu = ?", {e.iu}), 1);
    serveur().forcer("/zolt/mob/sync_loc_contrats.php", demo::Reponse::erreur("Base indisponible"));
    EXPECT_EQ(attendre(lc::exporter(QDate(2026, 12, 18), QDate(2026, 12, 18))).message, "Erreur : Base indisponible");
    EXPECT_EQ(contrat(e.numeroContrat).value("etat_sync").toString(), "no");
    prefs().setString("idsuc", "");
    EXPECT_EQ(attendre(lc::importer(QDate(2026, 12, 18), QDate(2026, 12, 18))).message, "ID utilisateur ou succursale manquant !");
}

TEST_F(ContratsLocation, EtapeDeSchemaDonneLaCleDeLArticleAuxAnciensContrats)
{
    const QVariantMap it = item();
    // Two contracts from before the item key existed: one whose item is found by id, and one whose
    // id 9999 matches no item and must keep an empty key instead of failing the step.
    bdd().insert("loc_contrats", {{"iu", "ANCIEN"}, {"id_item", it.value("id")}, {"iu_item", ""}, {"idm", "M1"}, {"id_suc", "S1"}});
    bdd().insert("loc_contrats", {{"iu", "ORPHELIN"}, {"id_item", 9999}, {"iu_item", ""}, {"idm", "M1"}, {"id_suc", "S1"}});
    MigrationV53().upgrade(bdd().db(), prefs());
    MigrationV53().upgrade(bdd().db(), prefs());   // runs again after a partial run
    EXPECT_EQ(local("SELECT iu_item FROM loc_contrats WHERE iu = 'ANCIEN'").first().value("iu_item").toString(), "IT1");
    EXPECT_EQ(local("SELECT iu_item FROM loc_contrats WHERE iu = 'ORPHELIN'").first().value("iu_item").toString(), "");
}

TEST_F(ContratsLocation, ColonnesVerifieesAvantAjout)
{
    // The fixture's first check added the renter's column; a second check finds both columns.
    EXPECT_EQ(compte("SELECT COUNT(*) AS n FROM pragma_table_info('loc_items') WHERE name = 'occupant'"), 1);
    // Capturing starts after the fixture's own check, so only the second check's output is read.
    // Columns already present must cause neither an attempt to add them nor a duplicate column
    // error on the console.
    CaptureConsole console;
    lc::verifierColonnes();
    const QString t = console.texte();
    EXPECT_FALSE(t.contains("occupant")) << t.toStdString();
    EXPECT_FALSE(t.contains("Colonnes")) << t.toStdString();
    EXPECT_FALSE(t.contains("duplicate")) << t.toStdString();
}
