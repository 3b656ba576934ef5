// The register's reads on the device: the members as their rows hold them, and each member's
// latest due date per category as SQLite's own MAX per group gives it.
#include "outils_salle.h"
#include "salle_sport/abonnes_salle_service.h"
#include "services/nombres.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// Rows are inserted straight into the tables, then the module's loaders are compared with literal
// results and with plain SQL over the same rows. The last test needs no rows: it filters a list
// built in memory.
class RegistreSalle : public SalleTest {
protected:
    // The defaults describe a payment that counts: branch S1 and status "0". The due date is a
    // QVariant so that a test can store NULL as well as an empty text.
    void paiement(const QString& iuAbonne, const QString& categorie, const QVariant& echeance, const QString& suc = "S1", const QString& statut = "0")
    {
        static int n = 0;
        bdd().insert("abonnements_salle", {{"iu", QStringLiteral("P%1").arg(++n)}, {"iu_abonne", iuAbonne}, {"categorie", categorie}, {"montant", 1000},
                                           {"devise", "FC"}, {"date_echeance", echeance}, {"idm", "M1"}, {"id_suc", suc}, {"status", statut}});
    }
    // The summary as a GROUP BY with MAX reads it from the same rows.
    static salle::EcheancesResume parSqlite()
    {
        salle::EcheancesResume r;
        // MAX skips NULL and compares text, which suits year-first dates: "2026-12-18 20:00" beats
        // "2026-12-18" because it is longer with the same start. A group with only NULL dates
        // gives NULL, read here as an empty text and dropped with the rows that have no member.
        for (const auto& l : bdd().rawQuery("SELECT iu_abonne, categorie, MAX(date_echeance) AS d FROM abonnements_salle WHERE idm = 'M1' AND "
                                            "id_suc = 'S1' AND status = '0' GROUP BY iu_abonne, categorie"))
            if (!l.value("iu_abonne").toString().isEmpty() && !l.value("d").toString().isEmpty())
                r[l.value("iu_abonne").toString()][l.value("categorie").toString()] = l.value("d").toString();
        return r;
    }
};

TEST_F(RegistreSalle, TheLatestDueDatePerMemberAndCategoryIsSqlitesMax)
{
    // Inserted out of order; a cancelled and another branch's later dates; a date with its time;
    // an undated payment beside a dated one; a member with only undated payments; no key.
    paiement("A", "ACCES", "2026-12-20");
    paiement("A", "ACCES", "2027-01-20");
    paiement("A", "ACCES", "2026-11-20");
    paiement("A", "ACCES", "2027-05-01", "S1", "1");
    paiement("A", "ACCES", "2027-06-01", "S2");
    paiement("A", "COACHING", QVariant());
    paiement("A", "COACHING", "2026-12-25");
    paiement("A", "JOUR", "2026-12-18");
    paiement("A", "JOUR", "2026-12-18 20:00");
    // With no date at all, B must be absent from the result, not present with an empty map.
    paiement("B", "ACCES", QVariant());
    paiement("C", "COACHING", "2026-10-01");
    paiement("C", "ACCES", "2026-12-01");
    paiement("", "ACCES", "2026-12-31");
    // An empty category is kept as a key of its own, unlike an empty member key, which drops the
    // row.
    paiement("D", "", "2026-12-02");
    paiement("D", "ACCES", "");

    // A's ACCES stops at 2027-01-20: the date in May has status "1" and the one in June belongs to
    // S2. D keeps only its empty category, since its ACCES date is an empty text.
    const salle::EcheancesResume attendu{{"A", {{"ACCES", "2027-01-20"}, {"COACHING", "2026-12-25"}, {"JOUR", "2026-12-18 20:00"}}},
                                         {"C", {{"ACCES", "2026-12-01"}, {"COACHING", "2026-10-01"}}},
                                         {"D", {{"", "2026-12-02"}}}};
    // The literal is first checked against SQLite, so a failure on the next line alone points to
    // the loader and not to the expected values.
    EXPECT_EQ(parSqlite(), attendu);
    EXPECT_EQ(attendre(salle::chargerEcheances(salle::ContexteSalle::lire())), attendu);
}

TEST_F(RegistreSalle, MembersComeAsTheirRowsHoldThemInNameOrder)
{
    // The name in lower case tests the ordering: by character code "bora" would come after
    // "Chance". One fee is stored as a number and the other as text, and both must read as reals.
    abonne("K1", "bora", "0822", {{"sexe", "F"}, {"profession", "Élève"}, {"coaching", "oui"}, {"montant_acces", 15000}, {"montant_coaching", "20000"},
                                  {"devise", "USD"}, {"qr_token", "K1"}});
    abonne("K2", "Amani", "0811", {{"sexe", "M"}, {"adresse", "Goma"}, {"coaching", "non"}, {"montant_acces", "abc"}, {"devise", "FC"}, {"qr_token", "T-99"}});
    abonne("K3", "Chance", {}, {{"sexe", "F"}, {"profession", "Élève"}, {"coaching", "oui"}, {"devise", "USD"}});
    // "Ailleurs" would sort before "Amani", so if the other branch leaked in, every index used
    // below would shift.
    abonne("K4", "Ailleurs", {}, {{"id_suc", "S2"}});
    abonne("K5", "Parti", {}, {{"status", "1"}});

    const QList<salle::AbonneSalle> l = attendre(salle::chargerRegistre(salle::ContexteSalle::lire()));
    QStringList noms;
    for (const auto& a : l) noms << a.nom;
    EXPECT_EQ(noms, QStringList({"Amani", "bora", "Chance"}));
    // Each member equals its row read by the gateway, both fees as reals ("abc" reads as 0).
    const Lignes lignes = bdd().rawQuery("SELECT iu, nom, telephone, sexe, adresse, profession, qr_token, coaching, devise, montant_acces, montant_coaching "
                                         "FROM abonnes_salle WHERE idm = 'M1' AND id_suc = 'S1' AND status = '0' ORDER BY nom COLLATE NOCASE");
    // The sizes are asserted first because the loop uses the same index in both lists.
    ASSERT_EQ(lignes.size(), l.size());
    for (int i = 0; i < l.size(); ++i) {
        const QVariantMap m = l.at(i).versMap();
        // versMap() must give exactly the selected columns, no more and no fewer.
        EXPECT_EQ(m.keys(), lignes.at(i).keys());
        for (const QString& k : m.keys()) {
            // Fees are compared as numbers because the rows hold them in mixed forms. The other
            // columns are compared as text, so NULL and an empty text count as equal.
            if (k.startsWith("montant_")) EXPECT_EQ(m.value(k).toDouble(), nombres::lireMontant(lignes.at(i).value(k))) << k.toStdString();
            else EXPECT_EQ(m.value(k).toString(), lignes.at(i).value(k).toString()) << k.toStdString();
        }
    }
    // Indexes follow the name order, not the insertion order: 0 is Amani (K2), 1 is bora (K1) and
    // 2 is Chance (K3).
    EXPECT_EQ(l.at(0).montantAcces, 0.0);
    EXPECT_EQ(l.at(1).montantCoaching, 20000.0);
    EXPECT_EQ(l.at(0).qrToken, "T-99");
    EXPECT_EQ(l.at(1).qrToken, "K1");
    EXPECT_TRUE(l.at(2).coache());
    // The rows by column name are the same members.
    const QVariantList maps = attendre(salle::chargerAbonnes(salle::ContexteSalle::lire()));
    ASSERT_EQ(maps.size(), 3);
    EXPECT_EQ(maps.at(1).toMap().value("montant_acces").toDouble(), 15000.0);
    EXPECT_EQ(maps.at(2).toMap().value("profession").toString(), "Élève");
}

TEST_F(RegistreSalle, TheSearchKeepsTheOrderAndIgnoresCase)
{
    QList<salle::AbonneSalle> l;
    for (const auto& [nom, tel, coaching] : QList<std::tuple<QString, QString, QString>>{
             {"Amani", "0811", "oui"}, {"BORA", "0822", "non"}, {"Chance", "0933", "oui"}}) {
        salle::AbonneSalle a;
        a.nom = nom;
        a.telephone = tel;
        // Coaching is the text "oui" or "non", as in the tables, and not a boolean.
        a.coaching = coaching;
        l << a;
    }
    const auto noms = [](const QList<salle::AbonneSalle>& r) {
        QStringList n;
        for (const auto& a : r) n << a.nom;
        return n;
    };
    struct Cas {
        QString requete;
        bool coaches;
        QStringList attendu;
    };
    // "  bor " shows that outer spaces and case are ignored. "08" is found in the telephones 0811
    // and 0822 but not in 0933, and asking for coached members then drops BORA. "a" is in all
    // three names, so there only the coaching flag removes BORA. An empty search keeps everyone.
    const QList<Cas> cas{{"", false, {"Amani", "BORA", "Chance"}}, {"  bor ", false, {"BORA"}}, {"08", false, {"Amani", "BORA"}},
                         {"08", true, {"Amani"}},          {"a", true, {"Amani", "Chance"}}, {"x", false, {}}};
    for (const Cas& c : cas) EXPECT_EQ(noms(salle::filtrerAbonnes(l, c.requete, c.coaches)), c.attendu) << c.requete.toStdString();
}
}
