// The import of the catalogue, stock movements, sales and customers: local changes waiting for
// upload are never reverted, opening balances are never copied, barcodes meet in canonical form.
#include "outils_import.h"

using namespace zolt;
using namespace zolt::test;

namespace {
class CatalogueVentes : public ImportTest {
protected:
    // The flag etat decides how the import treats the row: "no" marks a change still waiting for
    // upload, while "ok" and "rejete" let the server's status through.
    qint64 venteLocale(const QString& iu, const QString& barcode, const QString& etat, const QString& status = "0")
    {
        return bdd().insert("ventes", {{"iu", iu}, {"barcode", barcode}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", etat}, {"status", status},
                                       {"qte", 1}, {"pv", 10}, {"produit", "Local"}});
    }
    // The barcode is a JSON value so that a test can send it as text or as a number. The cost is
    // text and the price a number, so the totals also depend on text being converted.
    static QJsonObject venteServeur(const QString& iu, const QJsonValue& barcode, const QString& status = "1")
    {
        return QJsonObject{{"iu", iu},  {"barcode", barcode}, {"idm", "M1"},      {"id_suc", "S1"},  {"status", status},
                           {"qte", 2}, {"pa", "12.5"},      {"pv", 15},        {"id_produit", 42}, {"produit", "Savon"},
                           {"date_operation", "2026-12-01"}};
    }
};
}

TEST_F(CatalogueVentes, SalesLinesKeepPendingChangesAndTakeTheServersStatusOtherwise)
{
    venteLocale("A", "123", "no");
    venteLocale("B", "123", "ok");
    venteLocale("C", "123", "rejete");
    venteLocale("D", "777", "ok");
    // The local lines have status 0 and the server sends 1, so the status shows which side won.
    // B's barcode comes as a number and C's as "123.00"; both must meet the local "123", or a
    // second line would be inserted and the count of three below would rise.
    demo::stockerLignes(serveur(), "ventes", "M1",
                        {venteServeur("A", "123"), venteServeur("B", 123.0), venteServeur("C", "123.00"), venteServeur("D", 777),
                         venteServeur("OUVERTE", "555", "3"), venteServeur("NOUVELLE", "888")});
    ASSERT_TRUE(executer(etapeDe({}, "Ventes")).ok);
    EXPECT_EQ(ligne("SELECT status, etat FROM ventes WHERE iu = 'A'").value("status").toString(), "0");
    EXPECT_EQ(ligne("SELECT etat FROM ventes WHERE iu = 'A'").value("etat").toString(), "no");
    for (const char* iu : {"B", "C", "D"}) {
        SCOPED_TRACE(iu);
        const auto l = ligne("SELECT status, etat, produit FROM ventes WHERE iu = ?", {iu});
        EXPECT_EQ(l.value("status").toString(), "1");
        EXPECT_EQ(l.value("etat").toString(), "ok");
    }
    EXPECT_EQ(lignes("ventes", "iu IN ('B', 'C', 'D')"), 3) << "a barcode with a zero fraction is the same line";
    EXPECT_EQ(lignes("ventes", "iu = 'OUVERTE'"), 0) << "an open cart line is never copied";
    const auto n = ligne("SELECT * FROM ventes WHERE iu = 'NOUVELLE'");
    // The server row carries no totals; they are worked out from its quantity and unit prices: 2 ×
    // 12.5 = 25 and 2 × 15 = 30.
    EXPECT_DOUBLE_EQ(n.value("tot_pa").toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(n.value("tot_pv").toDouble(), 30.0);
    // The server's numeric product id 42 is stored as text with a prefix, not as a bare number.
    EXPECT_EQ(n.value("id_produit").toString(), "No42");
    EXPECT_EQ(n.value("barcode").toString(), "888");
    EXPECT_EQ(n.value("etat").toString(), "ok");
    EXPECT_GT(n.value("id_enligne").toLongLong(), 0);
}

TEST_F(CatalogueVentes, AQuantityThatIsNoNumberGivesZeroTotals)
{
    QJsonObject v = venteServeur("Q", "999");
    // This replaces the quantity of 2. The text reads as 0, so both products are 0, and the step
    // must still end well rather than fail on one bad value.
    v.insert("qte", "beaucoup");
    demo::stockerLignes(serveur(), "ventes", "M1", {v});
    ASSERT_TRUE(executer(etapeDe({}, "Ventes")).ok);
    const auto l = ligne("SELECT qte, tot_pa, tot_pv FROM ventes WHERE iu = 'Q'");
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 0);
    EXPECT_DOUBLE_EQ(l.value("tot_pa").toDouble(), 0);
    EXPECT_DOUBLE_EQ(l.value("tot_pv").toDouble(), 0);
}

TEST_F(CatalogueVentes, OpeningBalancesAreNeverCopiedFromTheServer)
{
    // Both rows share barcode, branch and date; E1 is left out for its operation, "Report
    // initial". E2 sends its quantity as text and must still be stored as 4.
    demo::stockerLignes(serveur(), "entre_sorties", "M1",
                        {QJsonObject{{"iu", "E1"}, {"barcode", "123"}, {"operation", "Report initial"}, {"qte", 50}, {"id_suc", "S1"},
                                     {"date_operation", "2026-12-01"}},
                         QJsonObject{{"iu", "E2"}, {"barcode", "123"}, {"operation", "Entrée"}, {"qte", "4"}, {"id_suc", "S1"}, {"id_produit", 7},
                                     {"date_operation", "2026-12-01"}}});
    ASSERT_TRUE(executer(etapeDe({}, "Entrées stock")).ok);
    EXPECT_EQ(lignes("entre_sorties", "iu = 'E1'"), 0);
    const auto l = ligne("SELECT qte, id_produit, etat FROM entre_sorties WHERE iu = 'E2'");
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 4);
    EXPECT_EQ(l.value("id_produit").toString(), "No7");
    EXPECT_EQ(l.value("etat").toString(), "ok");
}

TEST_F(CatalogueVentes, APendingProductTakesOnlyTheServersQuantity)
{
    // Neither local product is given an iu, so the server's rows can meet them by barcode alone,
    // with the number 123.0 matching the text "123".
    bdd().insert("produits", {{"barcode", "123"}, {"produit", "Savon modifié"}, {"pa", 4}, {"pv", 6}, {"qte", 1}, {"idm", "M1"}, {"id_suc", "S1"},
                              {"etat", "no"}});
    bdd().insert("produits", {{"barcode", "456"}, {"produit", "Ancien"}, {"pa", 1}, {"pv", 2}, {"qte", 1}, {"idm", "M1"}, {"id_suc", "S1"},
                              {"etat", "ok"}});
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "P1"}, {"barcode", 123.0}, {"produit", "Savon"}, {"pa", 40}, {"pv", 60}, {"qte", 9}, {"status", "0"},
                                     {"id_suc", "S1"}},
                         QJsonObject{{"iu", "P2"}, {"barcode", "456"}, {"produit", "Nouveau nom"}, {"pa", 3}, {"pv", "5"}, {"qte", 2}, {"status", "0"},
                                     {"id_suc", "S1"}},
                         QJsonObject{{"iu", "P3"}, {"produit", "Sans code"}, {"status", "0"}, {"id_suc", "S1"}}});
    ASSERT_TRUE(executer(etapeDe({}, "Produits")).ok);
    const auto attente = ligne("SELECT produit, pv, qte, tot_pv, etat FROM produits WHERE barcode = '123'");
    EXPECT_EQ(attente.value("produit").toString(), "Savon modifié");
    EXPECT_DOUBLE_EQ(attente.value("pv").toDouble(), 6);
    EXPECT_DOUBLE_EQ(attente.value("qte").toDouble(), 9);
    // The total joins the server's quantity with the local price: 9 × 6 = 54. The server's own
    // price would give 540, and the old quantity 6.
    EXPECT_DOUBLE_EQ(attente.value("tot_pv").toDouble(), 54);
    // The flag must stay "no", or the local name and prices would no longer be waiting for upload.
    EXPECT_EQ(attente.value("etat").toString(), "no");
    const auto remplace = ligne("SELECT produit, pv, qte, tot_pv, etat FROM produits WHERE barcode = '456'");
    EXPECT_EQ(remplace.value("produit").toString(), "Nouveau nom");
    // This product had nothing pending, so quantity and price both come from the server: 2 × 5 =
    // 10, with the price sent as text.
    EXPECT_DOUBLE_EQ(remplace.value("tot_pv").toDouble(), 10);
    EXPECT_EQ(remplace.value("etat").toString(), "ok");
    EXPECT_EQ(lignes("produits"), 2) << "a product without barcode is skipped";
}

TEST_F(CatalogueVentes, CategoriesAndCustomersWithoutKeyAreSkipped)
{
    // The two steps skip on different fields: C2 has an iu but no category name, while the skipped
    // customer has a name but an empty iu. C1's empty status must be stored as "0".
    demo::stockerLignes(serveur(), "categories", "M1",
                        {QJsonObject{{"iu", "C1"}, {"categorie", "Boissons"}, {"idm", "M1"}, {"status", ""}},
                         QJsonObject{{"iu", "C2"}, {"categorie", ""}, {"idm", "M1"}}});
    demo::stockerLignes(serveur(), "clients", "M1",
                        {QJsonObject{{"iu", "K1"}, {"nom", "Amani"}, {"idm", "M1"}, {"etat", "ok"}}, QJsonObject{{"iu", ""}, {"nom", "Sans clé"}, {"idm", "M1"}}});
    ASSERT_TRUE(executer(etapeDe({}, "Catégories")).ok);
    ASSERT_TRUE(executer(etapeDe({}, "Clients")).ok);
    EXPECT_EQ(lignes("categories"), 1);
    EXPECT_EQ(ligne("SELECT status, etat FROM categories").value("status").toString(), "0");
    EXPECT_EQ(ligne("SELECT etat FROM categories").value("etat").toString(), "ok");
    EXPECT_EQ(lignes("clients"), 1);
}

namespace {
// The sales and the movements steps meet a row already here by the same rules.
struct EtapeLignes {
    // The label handed to etapeDe. It has to name the step that fills the table below, because the
    // tests seed and read that table directly.
    const char* libelle;
    const char* table;
};

// Runs every test once per table, so a rule changed in one step alone fails under that table's
// name. Local and server rows differ in product, quantity and date, which shows whose values a met
// row ended with.
class LignesPresentes : public ImportTest, public ::testing::WithParamInterface<EtapeLignes> {
protected:
    // Returns the row's id, since two local rows may share one iu. The barcode is a variant so
    // that it can be null.
    qint64 locale(const QString& iu, const QVariant& barcode, const QString& etat, const QString& status = "0")
    {
        return bdd().insert(GetParam().table, {{"iu", iu}, {"barcode", barcode}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", etat}, {"status", status},
                                               {"qte", 1}, {"produit", "Local"}, {"operation", "Entree"}, {"date_operation", "2026-11-01"}});
    }
    // The status is a JSON value so that a test can send null, which is not the same as an empty
    // text.
    static QJsonObject serveurDe(const QString& iu, const QJsonValue& barcode, const QJsonValue& status)
    {
        return QJsonObject{{"iu", iu},  {"barcode", barcode}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", status}, {"qte", 7},
                           {"pa", 2}, {"pv", 3}, {"id_produit", 9}, {"produit", "Serveur"}, {"operation", "Sortie"}, {"date_operation", "2026-12-01"}};
    }
    QVariantMap ligneId(qint64 id) { return ligne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(GetParam().table), {id}); }
};
}

TEST_P(LignesPresentes, AMetRowTakesOnlyTheServersStatusAndFlagAndAPendingOneNothing)
{
    const qint64 deja = locale("A", "123", "ok");
    const qint64 attente = locale("B", "123", "no");
    // Two local rows share the key C, with "55" and "55.0" as spellings of one barcode. The
    // server's single row updates the first one inserted; the second keeps status 0.
    const qint64 premier = locale("C", "55", "ok");
    const qint64 second = locale("C", "55.0", "ok");
    // The server sends a null status for D: the local status 4 must stay, while the flag still
    // goes from "rejete" to "ok".
    const qint64 sansStatut = locale("D", "66", "rejete", "4");
    // A null barcode here must meet the empty text the server sends for E.
    const qint64 sansCode = locale("E", QVariant(), "ok");
    demo::stockerLignes(serveur(), GetParam().table, "M1",
                        {serveurDe("A", 123.0, "1"), serveurDe("B", "123", "1"), serveurDe("C", 55, "1"), serveurDe("D", "66", QJsonValue()),
                         serveurDe("E", "", "1")});
    ASSERT_TRUE(executer(etapeDe({}, GetParam().libelle)).ok);
    // Six rows were inserted locally and five came from the server, so a count above six would
    // mean that a server row failed to meet its local one.
    EXPECT_EQ(lignes(GetParam().table), 6) << "every server row met a local one";
    struct Attendu {
        qint64 id;
        const char* status;
        const char* etat;
    };
    for (const Attendu& a : {Attendu{deja, "1", "ok"}, Attendu{attente, "0", "no"}, Attendu{premier, "1", "ok"}, Attendu{second, "0", "ok"},
                             Attendu{sansStatut, "4", "ok"}, Attendu{sansCode, "1", "ok"}}) {
        SCOPED_TRACE(a.id);
        const QVariantMap l = ligneId(a.id);
        EXPECT_EQ(l.value("status").toString(), a.status);
        EXPECT_EQ(l.value("etat").toString(), a.etat);
        EXPECT_EQ(l.value("produit").toString(), "Local") << "a met row keeps its own values";
        EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 1);
    }
}

TEST_P(LignesPresentes, ANewRowLeavesItsMissingAndNullValuesToTheColumnsDefaults)
{
    QJsonObject o = serveurDe("N", "777", "0");
    // A value can be absent in two ways, and both are tried: fields sent as null, and fields
    // removed from the object altogether.
    o.insert("mode_paiement", QJsonValue());
    o.insert("remise", QJsonValue());
    o.remove("operation");
    o.remove("qte");
    o.insert("numero_lot", QJsonValue());
    demo::stockerLignes(serveur(), GetParam().table, "M1", {o});
    ASSERT_TRUE(executer(etapeDe({}, GetParam().libelle)).ok);
    const QVariantMap l = ligne(QStringLiteral("SELECT * FROM %1 WHERE iu = 'N'").arg(GetParam().table));
    ASSERT_FALSE(l.isEmpty());
    // The server row has no such field, so the value comes from the column itself.
    EXPECT_EQ(l.value("delete_user").toString(), "no");
    EXPECT_EQ(l.value("numero_lot").toString(), "") << "a text column is written empty, not left out";
    EXPECT_FALSE(l.value("numero_lot").isNull());
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 0) << "a missing quantity reads as zero";
    EXPECT_EQ(l.value("produit").toString(), "Serveur");
    EXPECT_EQ(l.value("id_produit").toString(), "No9");
    EXPECT_EQ(l.value("etat").toString(), "ok");
    if (QString(GetParam().table) == "ventes") {
        EXPECT_EQ(l.value("mode_paiement").toString(), "Cash");
        // The server's "Sortie" was removed above, so this one is the default of the sales table.
        // The movements table has none, and its operation stays null.
        EXPECT_EQ(l.value("operation").toString(), "Sortie");
        EXPECT_DOUBLE_EQ(l.value("remise").toDouble(), 0);
    } else {
        EXPECT_TRUE(l.value("operation").isNull());
    }
}

// The look-up of each row runs on one of the table's key indexes, for a barcode and for none.
TEST_P(LignesPresentes, TheLookUpOfEachRowUsesTheTablesKeyIndex)
{
    const EtapeImport e = etapeDe({}, GetParam().libelle);
    // The next line dereferences this optional part of the step, so the test has to stop here if
    // it is absent.
    ASSERT_TRUE(e.directe);
    // The writer is built from the step's own table and keys, so a change to them changes the SQL
    // checked below.
    EcritureDirecte d(bdd().db(), e.table, *e.directe, e.cles, e.miseAJour, e.drapeau);
    // The text follows the wording of SQLite's plan, columns in index order. The sales index goes
    // straight from idm to iu, while the movements index has the branch between them.
    const QString index = QString(GetParam().table) == "ventes" ? "idx_v_iu_bc (idm=? AND iu=? AND barcode=?)"
                                                               : "idx_es_iu (idm=? AND id_suc=? AND iu=? AND barcode=?)";
    for (bool vide : {false, true}) {
        SCOPED_TRACE(vide);
        QStringList plan;
        // EXPLAIN QUERY PLAN describes the search without running it, so the bound values need not
        // match any row. The last three are one barcode in three spellings.
        for (const auto& l : bdd().rawQuery("EXPLAIN QUERY PLAN " + d.sqlRecherche(vide), {"K", "M1", "S1", "1", "1.0", "1.00"}))
            plan << l.value("detail").toString();
        // Without a barcode the index serves one column fewer. The cut also drops the closing
        // bracket, which is put back: "idx_v_iu_bc (idm=? AND iu=? AND barcode=?)" becomes
        // "idx_v_iu_bc (idm=? AND iu=?)".
        const QString attendu = vide ? index.left(index.lastIndexOf(" AND barcode=?")) + ")" : index;
        // A plan may have several lines, so they are joined before the search. A full read of the
        // table would show as SCAN and fail here.
        EXPECT_TRUE(plan.join('|').contains("SEARCH " + QString(GetParam().table) + " USING INDEX " + attendu)) << plan.join('|').toStdString();
    }
}

// The instances are named after the table because GoogleTest accepts only letters, digits and
// underscores in these names; the label "Entrées stock" has a space and an accent.
INSTANTIATE_TEST_SUITE_P(Etapes, LignesPresentes, ::testing::Values(EtapeLignes{"Ventes", "ventes"}, EtapeLignes{"Entrées stock", "entre_sorties"}),
                         [](const auto& i) { return std::string(i.param.table); });
