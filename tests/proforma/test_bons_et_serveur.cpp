// Purchase orders (preview, history, prints), the import of the branch's pro-formas and the
// server's scripts.
#include "components/barre_message.h"
#include "outils_impression.h"
#include "outils_proforma.h"
#include "proforma/appercu_bon.h"
#include "proforma/historique_bon.h"
#include "proforma/imprimer_bon.h"
#include "scripts_sync.h"
#include "services/dashboard_import_service.h"
#include "stock/bon_commandes.h"
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace zolt;
using namespace zolt::test;

namespace {
// Runs the purchase-order screens, the import and the server scripts against the local database
// and the test server. Rows are seeded through ligneBon or the server's stored lines, a screen or
// request acts on them, and the result is read back by SQL, from the model or from the captured
// PDF. The clock is fixed at 2026-12-15 09:05:03 and the user's id is 7, so generated numbers and
// keys are predictable. Screen work is asynchronous, so the tests wait on a condition before
// reading what an action left.
class Bons : public ProformaTest {
protected:
    // Values in v replace the defaults of the same name, so a test names just what differs. The
    // default line belongs to branch S1, under num 7, and is worth 3 × 12.5 = 37.50.
    qint64 ligneBon(const QVariantMap& v)
    {
        QVariantMap l = {{"produit", "Ciment"}, {"qte", 3}, {"pa", 12.5}, {"status", "0"}, {"num", "7"}, {"idm", "M1"}, {"id_suc", "S1"},
                         {"date_operation", "2026-12-15"}, {"iu", QString("B%1").arg(++_bons)}, {"etat", "ok"}};
        l.insert(v);
        return bdd().insert("bons_commandes", l);
    }
    // Gives successive lines the keys B1, B2 and so on. GoogleTest builds a new fixture for each
    // test, so the count restarts at 0.
    int _bons = 0;
    // The -layout option keeps columns apart with runs of spaces. Folding each run into one space
    // lets a test look for "Total: 38.00" whatever the column widths.
    static QString texte(const QByteArray& pdf) { return pdftotext(pdf, {"-layout"}).replace(QRegularExpression(" {2,}"), " "); }
};

// Follows one order from preview to supplier sheet to print screen, then goes back and validates
// with the same supplier. The two default-numbered lines of S1 must be renumbered together, while
// the line of S2 keeps its number.
TEST_F(Bons, ThePreviewValidatesTheShownLinesUnderAFreeNumber)
{
    ligneBon({});
    ligneBon({{"produit", "Fer"}, {"qte", 2}, {"pa", 0.25}});
    const qint64 ailleurs = ligneBon({{"id_suc", "S2"}});
    // The fixed clock would give 20261215090503, which this line already holds, so validation has
    // to move on to 20261215090504. The line itself stays out of the preview, which shows two
    // lines.
    ligneBon({{"num", "20261215090503"}, {"fournisseur", "Ancien"}});   // this second is taken
    // A supplier with an empty telephone already exists. If empty telephones were compared as
    // equal, the new supplier, also entered without one, would be taken for a duplicate and not
    // recorded.
    bdd().insert("fournisseurs", {{"nom", "Sans Tel"}, {"tel", ""}, {"idm", "X"}, {"id_suc", "Y"}});
    // Must exist before the print screen opens, since that screen prints without a click and its
    // PDF is read from here.
    FauxDialogue dialogue;
    Fenetre f(1366, 800);
    auto* a = new AppercuBonVentes;
    f.nav->push(a);
    ASSERT_EQ(a->lignes().size(), 2);
    // 3 × 12.5 + 2 × 0.25 = 37.50 + 0.50. Counting the S2 line as well would give 75.50.
    EXPECT_EQ(trouverAffiche<QLabel>(a, "totalGeneral")->text(), "Total général: 38.00");
    photo(a, "apercu_bon");
    cliquer(a, "ouvrirValidation");
    QWidget* feuille = f.superpose("feuilleFournisseur");
    ASSERT_NE(feuille, nullptr);
    // Set as an assistive tool sets it, whole, with no key typed.
    QAccessible::queryAccessibleInterface(trouver<QLineEdit>(feuille, "champFournisseur"))->setText(QAccessible::Value, "Cimenterie Lukala");
    // An empty telephone matches no supplier: the new one is recorded.
    cliquer(feuille, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "ImprimerBonScreen"; }));
    EXPECT_EQ(prefs().texte("facture"), "20261215090504");
    EXPECT_EQ(prefs().texte("fournisseur"), "Cimenterie Lukala");
    const Lignes l = bdd().rawQuery("SELECT id, num, fournisseur, etat FROM bons_commandes WHERE num = '20261215090504' ORDER BY id");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("fournisseur").toString(), "Cimenterie Lukala");
    // The renumbered lines were seeded with etat "ok"; validation turns them to "no", the mark of
    // a change still to be sent.
    EXPECT_EQ(l[0].value("etat").toString(), "no");
    EXPECT_EQ(bdd().rawQuery("SELECT num FROM bons_commandes WHERE id = ?", {ailleurs}).value(0).value("num").toString(), "7");
    const Lignes four = bdd().rawQuery("SELECT iu, idm FROM fournisseurs WHERE nom = 'Cimenterie Lukala'");
    ASSERT_EQ(four.size(), 1);
    // The supplier's key starts with the clock's own second, 03, and not with the order number,
    // which was moved to 04. Four capital letters follow.
    EXPECT_TRUE(QRegularExpression("^20261215090503[A-Z]{4}$").match(four[0].value("iu").toString()).hasMatch());
    // The print screen printed the order at once.
    ASSERT_TRUE(attendreQue([&] { return !dialogue.ouvertures().isEmpty(); }));
    const QString t = texte(dialogue.ouvertures().first().pdf);
    // Hours, minutes and seconds are printed without leading zeros, so 09:05:03 reads 9:5:3,
    // whereas amounts keep two decimals.
    for (const QString& p : {"Bon des Commandes", "Fournisseur : Cimenterie Lukala", "Numéro : 20261215090504", "Date : 2026-12-15 9:5:3", "12.50",
                             "37.50", "0.25", "0.50", "Total: 38.00", "Application: ZOLT", "par Norvanta"})
        EXPECT_TRUE(t.contains(p)) << p.toStdString() << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Succursale :"));

    // The same supplier again: reported by name, not recorded twice; the order still goes on.
    f.nav->pop();
    // The sheet is still there over the preview once the print screen is popped, with the
    // supplier's name in its field, so nothing is typed again before the second click.
    auto* feuille2 = f.superpose("feuilleFournisseur");
    ASSERT_NE(feuille2, nullptr);
    cliquer(feuille2, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Ce nom de fournisseur est déjà enregistré."); }));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM fournisseurs WHERE nom = 'Cimenterie Lukala'").value(0).value("n").toInt(), 1);
}

// Five lines are seeded and two must be listed: those of S1 that have a supplier and status 0. The
// others fail on one point each: no supplier, status 1, or branch S2.
TEST_F(Bons, TheOrderHistoryListsValidatedOrdersAndDeletesThemAsMarks)
{
    ligneBon({{"num", "20261201100000"}, {"fournisseur", "Lukala"}, {"date_operation", "2026-12-01"}});
    ligneBon({{"num", "20261201100000"}, {"fournisseur", "Lukala"}, {"qte", 2}, {"pa", 0.25}, {"date_operation", "2026-12-02"}});
    ligneBon({{"num", "7"}});   // being built: no supplier yet
    ligneBon({{"num", "20261101100000"}, {"fournisseur", "Ancien"}, {"status", "1"}});
    ligneBon({{"num", "20261201100000"}, {"fournisseur", "Lukala"}, {"id_suc", "S2"}});
    // A supplier left in the preferences by an earlier order. The print further down must name
    // Lukala, from the selected order, and not this one.
    prefs().setString("fournisseur", "Dernier");
    Fenetre f(1366, 800);
    auto* h = new HistoriqueBonScreen;
    f.nav->push(h);
    ASSERT_TRUE(attendreQue([&] { return h->modele()->toutes().size() == 2; }));
    for (const auto& e : h->modele()->toutes()) {
        EXPECT_EQ(e.numero, "20261201100000");
        // Both rows carry the total of the whole order, 37.50 + 0.50, not their own amount. The S2
        // line shares the number, so a sum by number alone would give 75.50.
        EXPECT_DOUBLE_EQ(e.total, 38);
    }
    // The search ignores case and looks at the supplier; the next one matches the date, which
    // differs between the two lines of the order.
    saisir(h, "champRecherche", "LUKA");
    EXPECT_EQ(h->modele()->rowCount(), 2);
    saisir(h, "champRecherche", "2026-12-02");
    EXPECT_EQ(h->modele()->rowCount(), 1);
    photo(h, "historique_bon");
    FauxDialogue dialogue;
    h->vue()->setCurrentIndex(h->modele()->index(0, 0));
    cliquer(h, "imprimer");
    ASSERT_TRUE(attendreQue([&] { return !dialogue.ouvertures().isEmpty(); }));
    EXPECT_TRUE(texte(dialogue.ouvertures().first().pdf).contains("Fournisseur : Lukala"));
    f.nav->pop();
    h->vue()->setCurrentIndex(h->modele()->index(0, 0));
    cliquer(h, "supprimer");
    // The date search is still in place and shows one row, yet both lines of the order go:
    // deletion works on the order number, not on the visible row.
    ASSERT_TRUE(attendreQue([&] { return h->modele()->toutes().isEmpty(); }));
    EXPECT_EQ(h->modele()->rowCount(), 0);
    // Deleted lines stay in the table with status 1 and etat "no". The line seeded with status 1
    // has etat "ok", so it is not counted here.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM bons_commandes WHERE status = '1' AND etat = 'no'").value(0).value("n").toInt(), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM bons_commandes WHERE id_suc = 'S2'").value(0).value("status").toString(), "0");
}

// No order line is seeded, so the preview opened by "valider" has to show its empty notice.
TEST_F(Bons, ThePurchaseOrderScreenOpensThesePreviewAndHistoryScreens)
{
    Fenetre f;
    auto* b = new BonEntreesScreen;
    f.nav->push(b);
    entreeMenu(b, "menuBons", "historiqueBons");
    EXPECT_EQ(f.route(), "HistoriqueBonScreen");
    f.nav->pop();
    cliquer(b, "valider");
    EXPECT_EQ(f.route(), "AppercuBonVentes");
    EXPECT_NE(trouver<QLabel>(f.courant(), "aucunBon"), nullptr);
}

// Three server lines cover the three outcomes: K1 meets a local line still pending and is ignored,
// K2 is new and is inserted, K3 belongs to S2 and is left out.
TEST_F(Bons, TheImportBringsTheBranchsProFormasAndLeavesPendingLinesAlone)
{
    // The etat "no" is what protects this line: it holds a local change, which the server's K1
    // would otherwise overwrite.
    ligne({{"iu", "K1"}, {"produit", "Local en attente"}, {"etat", "no"}});
    demo::stockerLignes(serveur(), "proforma", "M1",
                        {QJsonObject{{"iu", "K1"}, {"produit", "Du serveur"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", "2026-12-10"}},
                         QJsonObject{{"iu", "K2"}, {"produit", "Nouveau"}, {"qte", 2}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                     {"facture", "PF-8"}, {"date_operation", "2026-12-10"}},
                         QJsonObject{{"iu", "K3"}, {"produit", "Autre branche"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}, {"date_operation", "2026-12-10"}}});
    DashboardImportService import;
    EXPECT_TRUE(attendre(import.importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, {})));
    const Lignes l = bdd().rawQuery("SELECT iu, produit, id_enligne, etat, qte FROM proforma ORDER BY iu");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("produit").toString(), "Local en attente");
    EXPECT_EQ(l[1].value("iu").toString(), "K2");
    EXPECT_EQ(l[1].value("id_enligne").toInt(), 1);
    EXPECT_EQ(l[1].value("etat").toString(), "ok");
    EXPECT_DOUBLE_EQ(l[1].value("qte").toDouble(), 2);
}

// Both requests carry the same iu, by which the server recognises the repeat. Each answer must
// report a quantity of 1; adding qte_delta twice would make the second one 2.
TEST_F(Bons, ATapReceivedTwiceIsAddedOnce)
{
    const qint64 id = produit("Riz", 6, 10, 0);
    const ChampsFormulaire champs = champsDe("action", "add_proforma", "idm", "M1", "id_suc", "S1", "id_produit", QString::number(id), "qte_delta", "1",
                                             "facture", "7", "user", "Kasa", "id_user", "k@b.cd", "iu", "20261215090503ABCD");
    for (int i = 0; i < 2; ++i) {
        const ReponseApi r = attendre(ApiHttp::postUnique("/zolt/mob/api_proforma.php", champs, std::chrono::seconds(5)));
        EXPECT_EQ(r.json.value("product_stats").toObject().value("totalCount").toDouble(), 1);
        EXPECT_EQ(r.json.value("count").toInt(), 1);
    }
}

// Sends the same two lines twice, keyed by iu. Comparing the full stored lines, and not just their
// number, also catches a repeat that alters a field.
TEST_F(Bons, TheBatchScriptStoresByKeyAndARepeatChangesNothing)
{
    const QJsonArray rangs{QJsonObject{{"id", 4}, {"iu", "K1"}, {"facture", "PF-1"}, {"produit", "Riz"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}},
                           QJsonObject{{"id", 5}, {"iu", "K2"}, {"produit", "Sel"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "3"}}};
    const auto envoyer = [&] {
        const ReponseApi r = attendre(ApiHttp::postUnique("/zolt/mob/sync_proformas.php",
                                                          champsDe("proformas", QString::fromUtf8(QJsonDocument(rangs).toJson()), "idm", "M1", "idsuc", "S1"),
                                                          std::chrono::seconds(5)));
        EXPECT_EQ(r.status(), "success");
    };
    envoyer();
    const auto avant = demo::lignesStockees(serveur(), "proforma", "M1");
    envoyer();
    EXPECT_EQ(demo::lignesStockees(serveur(), "proforma", "M1"), avant);
    EXPECT_EQ(avant.size(), 2);
    // The pro-forma script sees them: the branch's history and a number refused.
    const ReponseApi h = attendre(ApiHttp::postUnique("/zolt/mob/api_proforma.php",
                                                      champsDe("action", "validate_proforma", "idm", "M1", "id_suc", "S1", "facture", "PF-1", "client", "X",
                                                               "tel", "", "detail", "", "devise", "FC"),
                                                      std::chrono::seconds(5)));
    EXPECT_EQ(h.status(), "error");
    EXPECT_TRUE(h.message().contains("existe déjà"));
}
}
