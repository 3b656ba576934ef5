// The currency pairs screen: the list, the search, the pair form's checks and duplicates, the
// local column additions, deletion; the exchange computations; online through the script.
#include "change/change_services.h"
#include "capture_console.h"
#include "outils_change.h"
#include "pilotage_ecrans.h"
#include <QComboBox>
#include <QDir>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the currency pairs screen through its widgets, then checks the result in the table, in
// the messages and in what was posted to the scripts. The fixture seeds currencies and pairs,
// opens the page, fills the form and submits it. The form is looked up again at each use, and a
// null answer means it has closed, which is what the submitting helper waits for. Rows the first
// list must show are seeded before the page opens, and the online test switches mode before
// opening too. The computation test calls the page's static functions and needs no screen.
class ServicesChange : public ChangeTest {
protected:
    ChangeServicesPage* ouvrir() { return ouvrirEcran<ChangeServicesPage>(); }
    static void devise(const QString& code) { DatabaseService::instance().insert("devises", {{"devise", code}, {"idm", "M1"}, {"status", "0"}}); }
    // The defaults give a live pair of branch S1. The key joins couple and branch, so USD, FC and
    // S1 give "USDFCS1": the same couple may be seeded in two branches without sharing a key, but
    // twice in one branch it would repeat it.
    static void paire(const QString& de, const QString& vers, double achat, double vente, const QString& idSuc = "S1", const QString& status = "0",
                      const QString& operation = "multiplier", const QString& type = "achat")
    {
        DatabaseService::instance().insert("produits_change", {{"provenance", de}, {"restituer", vers}, {"taux_achat", achat}, {"taux_vente", vente},
                                                               {"idm", "M1"}, {"id_suc", idSuc}, {"status", status}, {"operation", operation},
                                                               {"type_taux", type}, {"iu", de + vers + idSuc}});
    }
    // Keeps the order of the list, so that one comparison checks both which pairs are shown and
    // how they are sorted.
    static QStringList couples(const QList<QVariantMap>& l)
    {
        QStringList r;
        for (const auto& p : l) r << p.value("provenance").toString() + ">" + p.value("restituer").toString();
        return r;
    }
    QWidget* formulaire() const { return f->superpose<QWidget>("formulaireService"); }
    // Fills the open pair form; an empty text leaves that choice unset.
    void remplir(const QString& de, const QString& vers, const QString& operation, const QString& type, const QString& achat, const QString& vente)
    {
        QWidget* s = formulaire();
        // A fatal assertion in a helper leaves only the helper: the test that called it goes on to
        // its next line.
        ASSERT_NE(s, nullptr);
        if (!de.isEmpty()) choisir(s, "choixProvenance", de);
        if (!vers.isEmpty()) choisir(s, "choixRestituer", vers);
        if (!operation.isEmpty()) choisir(s, "choixOperation", operation);
        if (!type.isEmpty()) choisir(s, "choixTypeTaux", type);
        // Unlike the choices, the rates are typed even when empty; that is how the empty rate case
        // reaches the form's check.
        saisir(s, "champTauxAchat", achat);
        saisir(s, "champTauxVente", vente);
    }
    // Only for submissions that close the sheet, accepted or refused. When the form stays open, as
    // with an unreadable rate, this wait would run out and fail.
    void valider(ChangeServicesPage* e)
    {
        cliquer(formulaire(), "boutonEnregistrerService");
        // A closed sheet is not enough: the list may still be reloading, and a test reading it at
        // once could see the rows from before the save.
        ASSERT_TRUE(attendreQue([&] { return formulaire() == nullptr && !e->chargement(); }));
    }
};

TEST_F(ServicesChange, ListsTheBranchsLivePairsNewestFirstAndSearchesAfterAPause)
{
    paire("USD", "FC", 2800, 2850);
    paire("FC", "USD", 2800, 2850);
    paire("EURO", "FC", 3000, 3100);
    paire("GBP", "FC", 1, 2, "S2");          // another branch
    paire("CHF", "FC", 1, 2, "S1", "1");     // deleted
    auto* e = ouvrir();
    // The three live pairs of S1 come back in the reverse of their insertion; the GBP row belongs
    // to S2 and the CHF row has status 1, so neither shows.
    EXPECT_EQ(couples(e->affiches()), QStringList({"EURO>FC", "FC>USD", "USD>FC"}));
    // The picture goes to the folder named by ZOLT_CAPTURES when that variable is set, otherwise
    // to the one dossier() gives.
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("services_change_1366.png"));

    auto* vue = trouver<QTableView>(e, "listeServices");
    // Row 2 is the pair inserted first, since the newest is on top.
    EXPECT_EQ(vue->model()->index(2, 0).data().toString(), QString::fromUtf8("USD → FC"));
    EXPECT_EQ(vue->model()->index(2, 1).data().toString(), "Achat: 2800.0 / Vente: 2850.0");
    // Typed in lower case and found on either side of the couple: FC>USD and USD>FC remain,
    // EURO>FC goes.
    saisir(e, "champRecherche", "usd");
    // Must be read right after typing, before the event loop runs long enough for the pause to
    // end.
    EXPECT_EQ(e->affiches().size(), 3);   // not yet: the search waits 400 ms
    ASSERT_TRUE(attendreQue([&] { return e->affiches().size() == 2; }));
    EXPECT_EQ(couples(e->affiches()), QStringList({"FC>USD", "USD>FC"}));
    saisir(e, "champRecherche", "zzz");
    ASSERT_TRUE(attendreQue([&] { return e->affiches().isEmpty(); }));
    EXPECT_EQ(trouver<QLabel>(e, "texteVide")->text(), QString::fromUtf8("Aucun résultat"));
}

TEST_F(ServicesChange, EmptyBranchSaysSoAndOldTablesGetTheirColumns)
{
    // The columns are dropped before the page opens, because opening it is what puts them back.
    DatabaseService::instance().execute("ALTER TABLE produits_change DROP COLUMN operation");
    DatabaseService::instance().execute("ALTER TABLE operations_changes DROP COLUMN tel_client");
    // The capture has to start before the page opens, or the lines printed while the columns are
    // added would be missed.
    CaptureConsole console;
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "texteVide")->text(), "Aucun service de change");
    EXPECT_TRUE(console.texte().contains("Colonne 'operation' ajoutée.")) << console.texte().toStdString();
    EXPECT_TRUE(console.texte().contains(QString::fromUtf8("Colonne 'tel_client' ajoutée à operations_changes.")));
    // This column was not dropped, so nothing may be announced for it: only absent columns are
    // added.
    EXPECT_FALSE(console.texte().contains("Colonne 'type_taux'"));
    paire("USD", "FC", 1, 2);
    // The seeded row names its operation, so this shows that the restored column takes and returns
    // a value, not that it has a default.
    EXPECT_EQ(requete("SELECT operation FROM produits_change").value(0).value("operation").toString(), "multiplier");
}

TEST_F(ServicesChange, FormChecksEachFieldInOrder)
{
    devise("USD");
    devise("FC");
    auto* e = ouvrir();
    // USD was inserted first, yet FC is expected first here; the online test expects USD then FC.
    EXPECT_EQ(e->devises(), QStringList({"FC", "USD"}));
    struct Cas {
        const char *de, *vers, *operation, *type, *achat, *vente, *message;
    };
    // Each row is valid up to the check it aims at, so the message tells which check spoke. In the
    // third, the couple is USD to USD and both rates are "x": the currency message must win, as
    // the rates are read last. In the last, "0,0" reads as zero with its decimal comma, and a zero
    // rate is refused.
    const Cas cas[] = {
        {"", "FC", "Multiplier", "Taux d'achat", "1", "1", "Sélectionnez la devise de provenance"},
        {"USD", "", "Multiplier", "Taux d'achat", "1", "1", "Sélectionnez la devise à restituer"},
        {"USD", "USD", "Multiplier", "Taux d'achat", "x", "x", "La devise de provenance et celle restituée doivent être différentes"},
        {"USD", "FC", "", "Taux d'achat", "1", "1", "Choisissez l'opération (Multiplier ou Diviser)"},
        {"USD", "FC", "Diviser", "", "1", "1", "Choisissez le type de taux (Achat ou Vente)"},
        {"USD", "FC", "Diviser", "Taux de vente", "0", "1", "Taux d'achat invalide"},
        {"USD", "FC", "Diviser", "Taux de vente", "", "1", "Taux d'achat invalide"},
        {"USD", "FC", "Diviser", "Taux de vente", "1.2.3", "1", "Taux d'achat invalide"},
        {"USD", "FC", "Diviser", "Taux de vente", "2800", "0,0", "Taux de vente invalide"},
    };
    for (const Cas& c : cas) {
        cliquer(e, "boutonAjouter");
        remplir(QString::fromUtf8(c.de), c.vers, c.operation, QString::fromUtf8(c.type), c.achat, c.vente);
        // The messages starting with "Taux" are the rate refusals, which leave the sheet open. The
        // others close it, so the common helper can wait for that.
        if (!QString::fromUtf8(c.message).startsWith("Taux")) {
            valider(e);
            EXPECT_TRUE(f->aAffiche(QString::fromUtf8(c.message))) << c.message;
            continue;
        }
        // A rate that does not read keeps the sheet open with what was typed.
        cliquer(formulaire(), "boutonEnregistrerService");
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8(c.message)); })) << c.message;
        // Fatal on purpose: the lines below search inside the sheet and need it to exist.
        ASSERT_NE(formulaire(), nullptr);
        EXPECT_EQ(trouver<QLineEdit>(formulaire(), "champTauxAchat")->text(), c.achat);
        // The button must be usable again after the refusal, or the user could not correct the
        // rate and resubmit.
        EXPECT_TRUE(trouver<QPushButton>(formulaire(), "boutonEnregistrerService")->isEnabled());
        // The sheet is closed by hand so that the next case starts from a new form, without the
        // texts of this one.
        cliquer(formulaire(), "boutonAnnulerService");
        ASSERT_TRUE(attendreQue([&] { return formulaire() == nullptr; }));
    }
    // None of the nine refusals may have written a row, not even a deleted one, hence no filter on
    // status.
    EXPECT_TRUE(requete("SELECT * FROM produits_change").isEmpty());
}

TEST_F(ServicesChange, AddsWithADecimalCommaAndRefusesTheSameCoupleInTheBranch)
{
    devise("USD");
    devise("FC");
    paire("USD", "FC", 1, 2, "S2");   // the same couple elsewhere does not count
    paire("USD", "FC", 1, 2, "S1", "1");   // nor a deleted one
    auto* e = ouvrir();
    cliquer(e, "boutonAjouter");
    EXPECT_EQ(trouver<QLabel>(formulaire(), "titreFeuille")->text(), "Ajouter un service");
    patienter(300);
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("formulaire_service_1366.png"));

    remplir("USD", "FC", "Multiplier", QString::fromUtf8("Taux d'achat"), "2800,5", "2850");
    valider(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Service change ajouté")));
    // The filter leaves out the S2 row and the deleted S1 row seeded above, so the single line
    // left is the one the form added.
    const Lignes l = requete("SELECT * FROM produits_change WHERE status = '0' AND id_suc = 'S1'");
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].value("taux_achat").toDouble(), 2800.5);
    // The labels of the form are not what is stored: "Multiplier" becomes "multiplier" and "Taux
    // d'achat" becomes "achat".
    EXPECT_EQ(l[0].value("operation").toString(), "multiplier");
    EXPECT_EQ(l[0].value("type_taux").toString(), "achat");
    // The last four characters vary from run to run, so the key is matched by pattern, anchored at
    // both ends to check its length as well.
    EXPECT_TRUE(QRegularExpression("^20261218100000[A-Z0-9]{4}$").match(l[0].value("iu").toString()).hasMatch());
    cliquer(e, "boutonAjouter");
    // Operation, type and rates all differ from the stored pair and it is still refused: only the
    // two currencies and the branch count.
    remplir("USD", "FC", "Diviser", QString::fromUtf8("Taux de vente"), "1", "1");
    valider(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Ce couple de devises existe déjà")));
    cliquer(e, "boutonAjouter");
    // The direction matters: FC to USD is another couple than USD to FC and is accepted.
    remplir("FC", "USD", "Diviser", QString::fromUtf8("Taux de vente"), "2800", "2850");
    valider(e);
    EXPECT_EQ(couples(e->affiches()), QStringList({"FC>USD", "USD>FC"}));
}

TEST_F(ServicesChange, ModifiesWithoutChangingTheKeyAndOpensMissingChoicesAsDefaults)
{
    devise("USD");
    devise("FC");
    // Inserted directly because the helper would fill in both choices; here they must be null, and
    // the key a known one to compare after the update.
    DatabaseService::instance().insert("produits_change", {{"provenance", "USD"}, {"restituer", "FC"}, {"taux_achat", 2800.0}, {"taux_vente", 2850.0},
                                                           {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "K1"}, {"operation", QVariant()},
                                                           {"type_taux", QVariant()}});
    auto* e = ouvrir();
    trouver<QTableView>(e, "listeServices")->selectRow(0);
    cliquer(e, "boutonModifier");
    QWidget* s = formulaire();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "titreFeuille")->text(), "Modifier le service");
    EXPECT_EQ(trouver<QComboBox>(s, "choixOperation")->currentText(), "Multiplier");
    EXPECT_EQ(trouver<QComboBox>(s, "choixTypeTaux")->currentText(), QString::fromUtf8("Taux d'achat"));
    // The number stored as 2800 is shown with a decimal, the same way as in the list.
    EXPECT_EQ(trouver<QLineEdit>(s, "champTauxAchat")->text(), "2800.0");
    EXPECT_EQ(trouver<QPushButton>(s, "boutonEnregistrerService")->text(), "MODIFIER");
    saisir(s, "champTauxVente", "2900");
    valider(e);   // its own couple: allowed
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Service change modifié")));
    const Lignes l = requete("SELECT * FROM produits_change");
    // One row in the whole table: the change was written in place, not as a deletion followed by
    // an addition.
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("iu").toString(), "K1");
    EXPECT_DOUBLE_EQ(l[0].value("taux_vente").toDouble(), 2900);
    // An edited row is marked as waiting for its upload, so that the change can go up later.
    EXPECT_EQ(l[0].value("etat").toString(), "no");
}

TEST_F(ServicesChange, DeletesAfterConfirmationAndFreesTheCouple)
{
    paire("USD", "FC", 1, 2);
    auto* e = ouvrir();
    trouver<QTableView>(e, "listeServices")->selectRow(0);
    cliquer(e, "boutonSupprimer");
    QDialog* d = nullptr;
    // The dialog appears after the click has returned, so the condition stores the pointer as soon
    // as it finds it.
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionService")) != nullptr; }));
    cliquer(d, "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Service supprimé")) && !e->chargement(); }));
    EXPECT_TRUE(e->affiches().isEmpty());
    // The row stays in the table with status 1; deletion only hides it from the list and from the
    // duplicate check.
    EXPECT_EQ(requete("SELECT status FROM produits_change").value(0).value("status").toString(), "1");
    // The empty option means no row is left out of the search, as for an addition. A false answer
    // lets the couple be entered again.
    EXPECT_FALSE(attendre(e->_combinationExists("USD", "FC", std::nullopt)));
}

TEST_F(ServicesChange, ComputesTheAmountToGiveAndTheSignedProfit)
{
    // A null operation or type leaves the key out of the map altogether. The rates are variants so
    // that a case can give a number, a text or nothing.
    const auto p = [](const char* op, const char* type, QVariant achat, QVariant vente) {
        QVariantMap m{{"provenance", "X"}, {"restituer", "Y"}, {"taux_achat", achat}, {"taux_vente", vente}};
        if (op) m.insert("operation", op);
        if (type) m.insert("type_taux", type);
        return m;
    };
    struct Cas {
        QVariantMap paire;
        double recu, remis, profit;
    };
    // Multiplying, 100 at the buying rate 2800 gives 280000, and the profit is 100 × (2850 − 2800)
    // = 5000. Dividing, 285000 at the selling rate 2850 gives 100, and the profit is 285000 / 2800
    // − 100, about 1.79. The type picks the rate for the amount to give but does not change the
    // profit's formula. Without choices the pair counts as multiply and buy: 2 × 2800 = 5600.
    const QList<Cas> cas{
        {p("multiplier", "achat", 2800.0, 2850.0), 100, 280000, 5000},
        {p("diviser", "vente", 2800.0, 2850.0), 285000, 100, 285000.0 / 2800 - 100},
        {p("multiplier", "vente", 2850.0, 2800.0), 100, 280000, -5000},   // sell below buy: a loss
        {p("diviser", "achat", 0.0, 2850.0), 100, 0, -100 / 2850.0},      // zero rate: 0 to give, its term 0
        {p(nullptr, nullptr, "2800", "2850"), 2, 5600, 100},             // missing choices; rates as text
        {p("multiplier", "achat", QVariant(), QVariant()), 10, 0, 0},
    };
    for (const Cas& c : cas) {
        EXPECT_DOUBLE_EQ(ChangeServicesPage::_calculerMontantRemis(c.paire, c.recu), c.remis);
        // The profit is a difference of quotients, so it is compared within a tolerance rather
        // than as an exact double.
        EXPECT_NEAR(ChangeServicesPage::_calculerProfit(c.paire, c.recu), c.profit, 1e-9);
    }
}

TEST_F(ServicesChange, OnlineListFormAndDeleteGoThroughTheScripts)
{
    // Comes before the page is opened, so that its first load already goes to the script and not
    // to the local table.
    enLigne();
    demo::stockerLignes(serveur(), "devises", "M1",
                        {QJsonObject{{"iu", "D1"}, {"devise", "USD"}, {"status", "0"}}, QJsonObject{{"iu", "D2"}, {"devise", "FC"}, {"status", "0"}}});
    demo::stockerLignes(serveur(), "produits_change", "M1",
                        {QJsonObject{{"iu", "P1"}, {"provenance", "USD"}, {"restituer", "FC"}, {"taux_achat", "2800"}, {"taux_vente", "2850"},
                                     {"id_suc", "S1"}, {"status", "0"}, {"id_serveur", "4"}},
                         QJsonObject{{"iu", "P2"}, {"provenance", "EURO"}, {"restituer", "FC"}, {"taux_achat", "3000"}, {"taux_vente", "abc"},
                                     {"id_suc", "S1"}, {"status", "0"}, {"id_serveur", "5"}}});
    auto* e = ouvrir();
    EXPECT_EQ(e->devises(), QStringList({"USD", "FC"}));
    ASSERT_EQ(e->affiches().size(), 2);
    // The id on screen is the row's id_serveur, here 4; the update below sends such an id.
    EXPECT_EQ(e->affiches()[0].value("id").toInt(), 4);
    EXPECT_DOUBLE_EQ(e->affiches()[0].value("taux_achat").toDouble(), 2800);
    // The rates arrive as text. One that does not read, "abc", becomes the number 0 and not a
    // leftover text, so computations can rely on its type.
    EXPECT_EQ(e->affiches()[1].value("taux_vente").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(e->affiches()[1].value("taux_vente").toDouble(), 0);

    cliquer(e, "boutonAjouter");
    remplir("USD", "FC", "Multiplier", QString::fromUtf8("Taux d'achat"), "1", "1");
    valider(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Ce couple de devises existe déjà")));
    // An addition has no row of its own to leave out, so no id to exclude is sent.
    EXPECT_TRUE(postes("/zolt/mob/api_produits_change.php", "combination").value(0).champs.value("exclude_id").isNull());
    cliquer(e, "boutonAjouter");
    remplir("FC", "USD", "Diviser", QString::fromUtf8("Taux de vente"), "2800", "2850,5");
    valider(e);
    const auto ins = postes("/zolt/mob/api_produits_change.php", "insert");
    ASSERT_EQ(ins.size(), 1);
    // The comma typed by the user is sent as a point.
    EXPECT_EQ(ins[0].champ("taux_vente"), "2850.5");
    EXPECT_EQ(ins[0].champ("operation"), "diviser");
    EXPECT_EQ(ins[0].champ("id_suc"), "S1");
    EXPECT_EQ(e->affiches().size(), 3);

    trouver<QTableView>(e, "listeServices")->selectRow(0);
    // Read before the edit, while row 0 is surely the selected one; the reload after saving could
    // replace the list.
    const int id = e->affiches()[0].value("id").toInt();
    cliquer(e, "boutonModifier");
    // Saved without any change: the couple is found unchanged on the server, and only the excluded
    // id lets it pass.
    valider(e);
    EXPECT_EQ(postes("/zolt/mob/api_produits_change.php", "combination").last().champ("exclude_id"), QString::number(id));
    EXPECT_EQ(postes("/zolt/mob/api_produits_change.php", "update").size(), 1);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Service change modifié")));
}

TEST_F(ServicesChange, FailedLoadKeepsThePairsAndSaysWhy)
{
    paire("USD", "FC", 1, 2);
    auto* e = ouvrir();
    enLigne();
    // Built by hand and pushed over the first page, so that both live in the same window: one
    // loaded with its pair, one about to fail.
    auto* enLigneEcran = new ChangeServicesPage;
    // The failing answer is in place before the page is pushed, so that its load meets it.
    serveur().forcer("/zolt/mob/api_produits_change.php", demo::Reponse::brut("x", "text/html", 503));
    f->nav->push(enLigneEcran);
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur de chargement: HTTP 503"); }));
    // A failed load must also end the loading state, or the page would look busy for good.
    EXPECT_FALSE(enLigneEcran->chargement());
    EXPECT_EQ(e->affiches().size(), 1);
}
}
