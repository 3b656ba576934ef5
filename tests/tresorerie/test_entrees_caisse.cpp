// The cash top-up screen and its store: start-up statements, the list and its search, the add
// form and its voucher, deletions, the two uploads, the entries report and the opening balances.
#include "outils_tresorerie.h"
#include "services/nombres.h"
#include "tresorerie/approvisionnercaisse.h"
#include "tresorerie/caisse_store.h"
#include "tresorerie/soldecaisse.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Shared steps of the tests below: open the page, open its form, and reduce rows to their
// descriptions so that one comparison checks both content and order. The database, the
// preferences, the demo server and the window f come from the base.
class EntreesCaisse : public AvecTresorerie {
protected:
    // Returns once the first load is over, so the rows a test wants listed are inserted before
    // this call.
    ApprovisionCaissePage* ecran() { return ouvrir<ApprovisionCaissePage>([](auto* e) { return e->ouvert() && !e->chargement(); }); }

    // Opens the add form and returns it. The check is an EXPECT because a fatal assertion cannot
    // be used in a function that returns a value; the result can therefore be null after a
    // failure.
    FormulaireEntree* formulaire(ApprovisionCaissePage* e)
    {
        cliquer(e, "ajouterEntree");
        // A page can still hold its previous, closed form, as when a test opens a second one, so a
        // non-null pointer is not enough.
        EXPECT_TRUE(attendreQue([e] { return e->formulaire() != nullptr && !e->formulaire()->estFermee(); }));
        return e->formulaire();
    }

    static QStringList libelles(const QList<QVariantMap>& l)
    {
        QStringList r;
        for (const auto& m : l) r << m.value("libelle").toString();
        return r;
    }
};

// Starts from a table without mode_paiement and without solde_caisse, then checks what the first
// run adds and what the second leaves alone.
TEST_F(EntreesCaisse, TheStartUpStatementsRunTwiceWithoutChangingAnything)
{
    bdd().execute("DROP TABLE approvisionner_caisse");
    // There is no mode_paiement here, so the query for it below works only if the preparation has
    // added the column.
    bdd().execute("CREATE TABLE approvisionner_caisse (id INTEGER PRIMARY KEY AUTOINCREMENT, date_operation TEXT, montant REAL, devise TEXT, "
                  "caisse TEXT, nom_caissier TEXT, provenance TEXT, nom_provenance TEXT, libelle TEXT, idm TEXT, id_suc TEXT, client TEXT, "
                  "iu TEXT, status TEXT, etat TEXT, sys TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
    // The table was replaced behind the cache, which could still describe the columns of the
    // dropped one.
    DatabaseService::viderCacheColonnes();
    // The row starts as "ok" with a null source name, so both the return to "no" and the copied
    // description are visible changes.
    bdd().execute("INSERT INTO approvisionner_caisse (iu, libelle, nom_provenance, etat) VALUES ('a', 'Apport', NULL, 'ok')");
    bdd().execute("DROP TABLE solde_caisse");
    tresorerie::preparerTables();
    // The old table got its mode ("Cash", pending again) and its description copied.
    EXPECT_EQ(colonne("SELECT mode_paiement FROM approvisionner_caisse"), "Cash");
    EXPECT_EQ(colonne("SELECT etat FROM approvisionner_caisse"), "no");
    EXPECT_EQ(colonne("SELECT nom_provenance FROM approvisionner_caisse"), "Apport");
    EXPECT_TRUE(bdd().db().tableExiste("solde_caisse"));
    // value_or(false) makes a preference that was never written fail too.
    EXPECT_TRUE(prefs().getBool("rename_libelle").value_or(false));
    // A second run: the copy is not made again and an empty mode stays empty.
    bdd().execute("UPDATE approvisionner_caisse SET nom_provenance = 'changé', mode_paiement = ''");
    // The empty mode is the telling value: a run that filled every empty mode again would turn it
    // back into "Cash".
    tresorerie::preparerTables();
    EXPECT_EQ(colonne("SELECT nom_provenance FROM approvisionner_caisse"), "changé");
    EXPECT_EQ(colonne("SELECT mode_paiement FROM approvisionner_caisse"), "");
}

// The copy of old descriptions runs again after a sign-out (which does not keep its preference):
// it fills only a source name an older release left empty, marked to go up, so that each entry
// reads the same on every device and the server; a source name of its own is never rewritten, and
// a second run changes nothing.
TEST_F(EntreesCaisse, TheCopyOfOldDescriptionsFillsOnlyEmptySourceNamesAndSendsThem)
{
    // Four cases: a source name equal to the description, one that differs, a null one and an
    // empty one. All start as "ok", so a later "no" can only come from the preparation.
    for (const auto& [iu, nom, libelle] : {std::tuple<const char*, QVariant, const char*>{"FORM", "Apport", "Apport"},
                                           {"CHANGE", "Amani Furaha", "Change devise FC vers USD (Taux : 2800)"},
                                           {"ANCIENNE", QVariant(), "Fonds de caisse"},
                                           {"VIDE", "", "Reliquat"}})
        bdd().db().execute("INSERT INTO approvisionner_caisse (iu, nom_provenance, libelle, idm, id_suc, status, etat) VALUES (?, ?, ?, 'M1', 'S1', '0', 'ok')",
                           {iu, nom, libelle});
    // Pass 0 fills ANCIENNE and VIDE; pass 1 finds no empty name left and marks nothing.
    for (int passage = 0; passage < 2; ++passage) {
        SCOPED_TRACE(passage);
        // Removing the preference is what lets the copy run again. With it in place the second
        // pass would skip the copy and prove nothing.
        prefs().remove("rename_libelle");
        tresorerie::preparerTables();
        EXPECT_EQ(colonne("SELECT nom_provenance FROM approvisionner_caisse WHERE iu = 'FORM'"), "Apport");
        EXPECT_EQ(colonne("SELECT nom_provenance FROM approvisionner_caisse WHERE iu = 'CHANGE'"), "Amani Furaha");
        EXPECT_EQ(colonne("SELECT nom_provenance FROM approvisionner_caisse WHERE iu = 'ANCIENNE'"), "Fonds de caisse");
        EXPECT_EQ(colonne("SELECT nom_provenance FROM approvisionner_caisse WHERE iu = 'VIDE'"), "Reliquat");
        // The inner query sorts by iu, hence ANCIENNE before VIDE. group_concat gives null over no
        // rows, which COALESCE turns into the empty text expected on the second pass.
        const QString attendues = passage == 0 ? "ANCIENNE,VIDE" : "";
        EXPECT_EQ(colonne("SELECT COALESCE(group_concat(iu, ','), '') FROM (SELECT iu FROM approvisionner_caisse WHERE etat = 'no' ORDER BY iu)"),
                  attendues);
        // Back to "ok", so that marks seen in the next pass were made by that pass.
        bdd().db().execute("UPDATE approvisionner_caisse SET etat = 'ok'");
    }
}

// A table made here on first use finds a voucher number through its index, as the schema's.
TEST_F(EntreesCaisse, ATableMadeOnFirstUseGetsItsVoucherNumberIndex)
{
    // Dropped first, so that the table and its index both come from preparerTables().
    bdd().execute("DROP TABLE approvisionner_caisse");
    tresorerie::preparerTables();
    // SQLite names the index it would use in the detail column of the plan; a full scan would not
    // mention it.
    const auto plan = bdd().rawQuery("EXPLAIN QUERY PLAN SELECT 1 FROM approvisionner_caisse WHERE iu = 'BE1' LIMIT 1");
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.first().value("detail").toString().contains("idx_approvisionner_caisse_iu")) << plan.first().value("detail").toString().toStdString();
    bdd().insert("approvisionner_caisse", {{"iu", "BE1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    EXPECT_TRUE(tresorerie::numeroUtilise("BE1"));
    EXPECT_FALSE(tresorerie::numeroUtilise("BE2"));
}

// Of the four rows, c is left out by its status 1 and d by its branch S2. The two others come
// newest first: 10 March, then 1 March.
TEST_F(EntreesCaisse, ListsTheBranchLiveEntriesNewestFirstAndSearchesThem)
{
    entree("a", "2026-03-01", "Apport associé", 1500);
    entree("b", "2026-03-10", "Fonds de caisse", 20, "USD");
    entree("c", "2026-03-12", "Supprimée", 7, "FC", "S1", "1");
    entree("d", "2026-03-12", "Autre branche", 8, "FC", "S2");
    auto* e = ecran();
    EXPECT_EQ(libelles(e->entrees()), QStringList({"Fonds de caisse", "Apport associé"}));
    struct Cas {
        const char* texte;
        QStringList attendus;
    };
    // The search ignores case and looks at the description, the date, the amount and the currency.
    // The amount is matched as "1500.0", so "1 500" with its space finds nothing.
    const Cas cas[] = {{"FONDS", {"Fonds de caisse"}},
                       {"2026-03-01", {"Apport associé"}},
                       {"1500.0", {"Apport associé"}},   // the amount as a real
                       {"usd", {"Fonds de caisse"}},
                       {"1 500", {}},
                       {"", {"Fonds de caisse", "Apport associé"}}};
    for (const Cas& c : cas) {
        // All the searches go through the same field in turn, and the last one shows that clearing
        // it brings every row back. entreesAffichees() is the filtered list, while entrees() above
        // is the loaded one.
        saisir(e, "recherche", QString::fromUtf8(c.texte));
        EXPECT_EQ(libelles(e->entreesAffichees()), c.attendus) << c.texte;
    }
    // An absent value never matches.
    EXPECT_FALSE(tresorerie::entreeVisible({{"libelle", QVariant()}, {"devise", "FC"}}, "sans"));
}

TEST_F(EntreesCaisse, TheNewEntryFormKeepsToItsWidthAndClosesOnItsCloseButton)
{
    auto* e = ecran();
    cliquer(e, "ajouterEntree");
    // Fatal here, unlike in the helper, because the form is used through its pointer straight
    // after.
    ASSERT_TRUE(attendreQue([e] { return e->formulaire() != nullptr && !e->formulaire()->estFermee(); }));
    FormulaireEntree* fo = e->formulaire();
    // Lets pending layout events run before the geometry is read.
    QCoreApplication::processEvents();
    const QRect p = fo->panneau()->geometry();
    const int largeur = e->window()->width();
    // The panel takes the window's width up to 760. A window of 1366 gives a panel of 760 starting
    // at 303; one of 420 gives 420 starting at 0.
    EXPECT_EQ(p.width(), std::min(largeur, 760));
    EXPECT_EQ(p.left(), (largeur - p.width()) / 2);
    EXPECT_LE(p.height(), 720);
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) e->window()->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/nouvelle_entree.png");
    cliquer(fo, "fermerFormulaire");
    // Both outcomes count as closed: the page has dropped the form, or still holds it marked as
    // closed.
    EXPECT_TRUE(attendreQue([e] { return !e->formulaire() || e->formulaire()->estFermee(); }));
}

// Follows one entry from the form to the local row, the customer, the list, the printed voucher
// and the server.
TEST_F(EntreesCaisse, ASavedEntryIsWrittenWithItsCustomerPrintedAndUploaded)
{
    // Created before the save, since the voucher is read back from the openings it records.
    FauxDialogue impression;
    // Dated the day before the entry, so the upload of the day must leave it pending; the last
    // lines check this.
    solde("s-autre-jour", "2026-03-17", 10);
    auto* e = ecran();
    FormulaireEntree* fo = formulaire(e);
    const QString numero = trouver<QLineEdit>(fo, "numeroBon")->text();
    // The number starts with the date and time, 2026-03-18 10:15:30 as fourteen digits, followed
    // by four more characters.
    EXPECT_TRUE(numero.startsWith("20260318101530"));
    EXPECT_EQ(numero.size(), 18);
    cliquer(fo, "nouveauNumero");
    EXPECT_NE(trouver<QLineEdit>(fo, "numeroBon")->text(), numero);
    EXPECT_EQ(trouver<QComboBox>(fo, "modePaiement")->currentText(), "Cash");
    saisir(fo, "montant", "1500.5");
    choisir(fo, "devise", "USD");
    saisir(fo, "client", "Mbuyi");
    saisir(fo, "libelle", "Apport du gérant");
    // Read again because nouveauNumero has replaced the first number, and before the save because
    // the form may be gone afterwards.
    const QString iu = trouver<QLineEdit>(fo, "numeroBon")->text();
    cliquer(fo, "enregistrer");
    // The voucher opening shows that the save went through. Fatal, because first() below needs an
    // opening.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    // value(0) gives an empty map when no row was written, so the comparisons fail instead of
    // reading past the end.
    const QVariantMap l = bdd().rawQuery("SELECT * FROM approvisionner_caisse WHERE iu = ?", {iu}).value(0);
    EXPECT_EQ(l.value("montant").toDouble(), 1500.5);
    EXPECT_EQ(l.value("devise").toString(), "USD");
    EXPECT_EQ(l.value("caisse").toString(), "kasa@boutique.cd");
    EXPECT_EQ(l.value("nom_caissier").toString(), "Kasa");
    // The description is stored as the source name as well. provenance holds the category, which
    // is empty here because none was chosen.
    EXPECT_EQ(l.value("nom_provenance").toString(), "Apport du gérant");
    EXPECT_EQ(l.value("provenance").toString(), "");
    EXPECT_EQ(l.value("mode_paiement").toString(), "Cash");
    // The customer typed in the form was not in the table before; saving creates it once, under
    // the merchant and the branch.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM clients WHERE client = 'Mbuyi' AND idm = 'M1' AND id_suc = 'S1'").size(), 1);
    EXPECT_EQ(libelles(e->entrees()), QStringList({"Apport du gérant"}));

    // The voucher on the one A4 voucher page.
    const QByteArray pdf = impression.ouvertures().first().pdf;
    // The width of A4 in points: 210 mm / 25.4 x 72 = 595.28.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 0.5);
    EXPECT_EQ(pagesPdf(pdf), 1);
    const QString texte = pdftotext(pdf);
    // The voucher prints the amount with a space between thousands, a comma and two decimals, so
    // 1500.5 becomes "1 500,50".
    for (const QString& attendu : {QString("GOMBE"), QString("BON D'ENTRÉE CAISSE"), "N°: " + iu, QString("Date: 2026-03-18"), QString("Tél: 0990000000"),
                                   QString("Libellé:"), QString("Client:"), QString("Mbuyi"), QString("1 500,50 USD"), QString("Signature Caissier"),
                                   QString("Signature Client")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();

    // Both uploads of the day: the entry marked sent, no balance pending today.
    ASSERT_TRUE(attendreQue([&] { return colonne("SELECT etat FROM approvisionner_caisse WHERE iu = '" + iu + "'") == "ok"; }));
    EXPECT_EQ(demo::lignesStockees(serveur(), "approvisionner_caisse", "M1").size(), 1);
    // The balance upload runs for 18 March only. It finds nothing to send and says so, while the
    // balance of the 17th stays at "no".
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucun solde caisse à synchroniser pour cette période !"); }));
    EXPECT_EQ(colonne("SELECT etat FROM solde_caisse"), "no");
}

// One form goes through three refusals and then a successful save, so each refusal must leave it
// open and usable.
TEST_F(EntreesCaisse, TheFormRefusesAUsedNumberAMissingInvoiceAndAnUnreadableAmount)
{
    FauxDialogue impression;
    // Another branch, another year and a deleted row: none of these frees a number for use again.
    entree("PRIS", "2025-01-01", "Ancienne", 1, "FC", "S9", "1");
    auto* e = ecran();
    FormulaireEntree* fo = formulaire(e);
    saisir(fo, "numeroBon", "PRIS");
    cliquer(fo, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Numéro de bon déjà utilisé"); }));
    EXPECT_FALSE(fo->estFermee());
    // The button must come back after a refusal, otherwise the cashier could not correct the entry
    // and try again.
    EXPECT_TRUE(attendreQue([fo] { return trouver<QPushButton>(fo, "enregistrer")->isEnabled(); }));

    // "Paiement Facture" asks for the invoice and keeps it with the description.
    EXPECT_FALSE(trouver<QLineEdit>(fo, "numeroFacture")->isVisibleTo(fo));
    choisir(fo, "categorie", "Paiement Facture");
    // isVisibleTo() asks whether the field would show with the form, whatever the state of the
    // windows above it.
    EXPECT_TRUE(trouver<QLineEdit>(fo, "numeroFacture")->isVisibleTo(fo));
    saisir(fo, "numeroBon", "NEUF");
    saisir(fo, "libelle", "Règlement");
    // The amount is wrong and the invoice is missing at the same time. The first message is about
    // the invoice, so that check comes before the one on the amount.
    saisir(fo, "montant", "douze");
    cliquer(fo, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez saisir le numéro de facture"); }));
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM approvisionner_caisse WHERE iu = 'NEUF'").size(), 0);
    saisir(fo, "numeroFacture", "FS-12");
    cliquer(fo, "enregistrer");
    // The expected text is taken from the parser itself, so the test follows its wording and
    // checks only that the form passes the reason on.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Montant : ") + nombres::lireSaisieMontant("douze", "FC").erreur); }))
        << f->messages().join('|').toStdString();
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM approvisionner_caisse WHERE iu = 'NEUF'").size(), 0);
    EXPECT_FALSE(fo->estFermee());
    // The space is read as a thousands separator and the comma as the decimal mark: 1500.5.
    saisir(fo, "montant", "1 500,50");
    cliquer(fo, "enregistrer");
    // Exactly one opening, so none of the three refused attempts printed a voucher.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM approvisionner_caisse WHERE iu = 'NEUF'").value(0);
    EXPECT_EQ(l.value("montant").toDouble(), 1500.5);
    // The invoice number is added to the description in brackets, and the same text goes to the
    // source name and the voucher. The category goes to provenance.
    EXPECT_EQ(l.value("libelle").toString(), "Règlement (Facture FS-12)");
    EXPECT_EQ(l.value("nom_provenance").toString(), "Règlement (Facture FS-12)");
    EXPECT_EQ(l.value("provenance").toString(), "Paiement Facture");
    EXPECT_TRUE(pdftotext(impression.ouvertures().first().pdf).contains("Règlement (Facture FS-12)"));

    // Another category never asks for it; the next form starts without a category.
    FormulaireEntree* fo2 = formulaire(e);
    choisir(fo2, "categorie", "Solde");
    EXPECT_FALSE(trouver<QLineEdit>(fo2, "numeroFacture")->isVisibleTo(fo2));
    EXPECT_EQ(fo2->categorie(), "Solde");
    // Closed before the next call, or the helper could return this same form with its category
    // still chosen.
    fo2->fermer();
    FormulaireEntree* fo3 = formulaire(e);
    EXPECT_EQ(fo3->categorie(), "");
}

// A deletion changes the row instead of removing it: status becomes "1" and etat returns to "no",
// so the next upload carries the deletion to the server.
TEST_F(EntreesCaisse, ADeletionKeepsTheRowPendingAndLeavesTheList)
{
    const qint64 id = entree("a", "2026-03-02", "Apport", 100, "FC", "S1", "0", "ok");
    auto* e = ecran();
    auto* v = trouver<QListView>(e, "listeEntrees");
    // The deletion concerns the current row, so one is selected before the button is clicked.
    v->setCurrentIndex(v->model()->index(0, 0));
    cliquer(e, "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueSuppression") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("dialogueSuppression"), "texte")->text(), "Voulez-vous vraiment supprimer cette entrée caisse ?");
    cliquer(dialogue<QDialog>("dialogueSuppression"), "Confirmer");
    // The list is awaited because it is reloaded after the confirmation.
    ASSERT_TRUE(attendreQue([e] { return e->entrees().isEmpty(); }));
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Entrée caisse supprimée"); }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM approvisionner_caisse WHERE id = ?", {id}).value(0);
    EXPECT_EQ(l.value("status").toString(), "1");
    EXPECT_EQ(l.value("etat").toString(), "no");
}

// Only rows of the requested day that are still at "no" go up, deleted ones included. Here that is
// "sup" for the entries and "s1" for the balances.
TEST_F(EntreesCaisse, TheEntriesAndTheBalancesUploadsSendTheDaysPendingRows)
{
    entree("vu", "2026-03-18", "Déjà envoyée", 1, "FC", "S1", "0", "ok");
    entree("sup", "2026-03-18", "Supprimée", 2, "FC", "S1", "1", "no");
    entree("hier", "2026-03-17", "Hier", 3);
    solde("s1", "2026-03-18", 50);
    solde("s2", "2026-03-18", 60, "USD", "ok");
    const QDate jour(2026, 3, 18);
    // The same date serves as both bounds, and rows of that day are sent, so the period includes
    // its ends.
    const auto r = attendre(tresorerie::envoyerEntrees("M1", "S1", jour, jour));
    EXPECT_TRUE(r.envoye);
    const auto envoi = serveur().requetesVers("/zolt/mob/sync_approvisionner_caisse.php").value(0);
    // The rows travel as JSON text in one field. The quotes in the searches make them match a
    // whole value and not part of another word.
    const QString envoye = envoi.champ("approvisionnements");
    // The entry the server holds already is not sent again: it would put this older copy back.
    EXPECT_TRUE(!envoye.contains("\"vu\"") && envoye.contains("\"sup\"") && !envoye.contains("\"hier\"")) << envoye.toStdString();
    EXPECT_EQ(envoi.champ("idsuc"), "S1");
    EXPECT_EQ(colonne("SELECT etat FROM approvisionner_caisse WHERE iu = 'sup'"), "ok");
    EXPECT_EQ(colonne("SELECT etat FROM approvisionner_caisse WHERE iu = 'hier'"), "no");
    // A second call finds the row marked "ok" and reports rien, which is told apart from a failed
    // upload.
    EXPECT_TRUE(attendre(tresorerie::envoyerEntrees("M1", "S1", jour, jour)).rien) << "nothing left to send";
    const auto rs = attendre(tresorerie::envoyerSoldes("M1", "S1", jour, jour));
    EXPECT_TRUE(rs.envoye);
    const QString soldes = serveur().requetesVers("/zolt/mob/sync_solde_caisse.php").value(0).champ("soldes");
    EXPECT_TRUE(soldes.contains("\"s1\"") && !soldes.contains("\"s2\"")) << soldes.toStdString();
    EXPECT_TRUE(attendre(tresorerie::envoyerSoldes("M1", "S1", jour, jour)).rien);
}

// Whatever the bad answer, the result must hold an error text, even when the server gives no
// message, and the row must stay at "no" so that it can be sent again.
TEST_F(EntreesCaisse, ARefusedOrUnreadableUploadMarksNothing)
{
    struct Cas {
        const char* nom;
        demo::Reponse reponse;
    };
    // An answer that is not JSON, a refusal in valid JSON, an HTTP error and a cut connection.
    const Cas cas[] = {{"non JSON", demo::Reponse::brut("<html>Erreur</html>", "text/html")},
                       {"refus sans message", demo::Reponse::json(QJsonObject{{"status", "error"}})},
                       {"HTTP 500", demo::Reponse::erreur("panne", 500)},
                       {"coupure", demo::Reponse::coupure()}};
    entree("a", "2026-03-18", "Apport", 1);
    const QDate jour(2026, 3, 18);
    for (const Cas& c : cas) {
        // A server that answers this upload badly.
        const demo::Reponse reponse = c.reponse;
        // The route is set again on each turn. The handler keeps its own copy of the answer
        // because it outlives this iteration.
        serveur().route("/zolt/mob/sync_approvisionner_caisse.php", [reponse](const demo::Requete&, demo::ServeurDemo&) { return reponse; });
        const auto r = attendre(tresorerie::envoyerEntrees("M1", "S1", jour, jour));
        EXPECT_FALSE(r.envoye) << c.nom;
        EXPECT_FALSE(r.erreur.isEmpty()) << c.nom;
        // This also keeps the loop meaningful: a row marked "ok" would leave the next case with
        // nothing to send.
        EXPECT_EQ(colonne("SELECT etat FROM approvisionner_caisse"), "no") << c.nom;
    }
}

// With internet_only set, the list, the save and the deletion work on the server's rows and the
// local table stays empty throughout.
TEST_F(EntreesCaisse, OnlineTheListTheSaveAndTheDeleteGoThroughTheServer)
{
    FauxDialogue impression;
    // Set before the page opens, because its first load already depends on it.
    prefs().setString("internet_only", "oui");
    // The amounts are texts, as the server may hold them, one of them is not a number, and neither
    // row has an id.
    demo::stockerLignes(serveur(), "approvisionner_caisse", "M1",
                        {QJsonObject{{"iu", "x1"}, {"libelle", "Apport"}, {"montant", "1500"}, {"date_operation", "2026-03-04"}, {"status", "0"},
                                     {"id_suc", "S1"}, {"idm", "M1"}, {"devise", "FC"}},
                         QJsonObject{{"iu", "x2"}, {"libelle", "Illisible"}, {"montant", "abc"}, {"date_operation", "2026-03-05"}, {"status", "0"},
                                     {"id_suc", "S1"}, {"idm", "M1"}}});
    auto* e = ecran();
    ASSERT_EQ(libelles(e->entrees()), QStringList({"Illisible", "Apport"}));
    // An unreadable amount keeps its row in the list, with 0 as its value.
    EXPECT_EQ(e->entrees().at(0).value("montant").toDouble(), 0.0);
    EXPECT_EQ(e->entrees().at(1).value("montant").toDouble(), 1500.0);
    // The stored rows have no id, yet the listed ones must have a positive one.
    EXPECT_GT(e->entrees().at(1).value("id").toLongLong(), 0);
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM approvisionner_caisse").size(), 0);
    FormulaireEntree* fo = formulaire(e);
    // The server's labels.
    EXPECT_GE(trouver<QComboBox>(fo, "categorie")->findText("Apport"), 0);
    saisir(fo, "montant", "40");
    saisir(fo, "libelle", "Versement");
    cliquer(fo, "enregistrer");
    // Waits for the list to hold the new row beside the two stored ones.
    ASSERT_TRUE(attendreQue([e] { return e->entrees().size() == 3; }));
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM approvisionner_caisse").size(), 0);
    QVariantMap ajoutee;
    // Found by its description, so the test does not rely on its place in the list.
    for (const auto& l : e->entrees())
        if (l.value("libelle") == "Versement") ajoutee = l;
    EXPECT_EQ(ajoutee.value("montant").toDouble(), 40.0);
    e->_confirmDeleteApprovisionnement(ajoutee);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueSuppression") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueSuppression"), "Confirmer");
    ASSERT_TRUE(attendreQue([e] { return e->entrees().size() == 2; }));
    QString statut;
    // Looks directly into the server's store: the row is still there with status 1, although the
    // list no longer shows it. If it had been removed, statut would stay empty and the check would
    // fail.
    for (const auto& o : demo::lignesStockees(serveur(), "approvisionner_caisse", "M1"))
        if (o.value("libelle").toString() == "Versement") statut = o.value("status").toString();
    EXPECT_EQ(statut, "1");
}

TEST_F(EntreesCaisse, TheReportTotalsEachCurrencyInTheOrderItFirstAppears)
{
    // A missing currency counts as FC and an amount stored as text is still added: 5 + 2.5 = 7.5.
    // The order is that of first appearance, so USD stays ahead of FC.
    const QList<QVariantMap> lignes{{{"devise", "USD"}, {"montant", 10}},
                                    {{"devise", QVariant()}, {"montant", 5}},
                                    {{"devise", "FC"}, {"montant", "2.5"}},
                                    {{"devise", "EURO"}, {"montant", 1}}};
    const auto t = tresorerie::totauxEntrees(lignes);
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t.at(0), qMakePair(QString("USD"), 10.0));
    EXPECT_EQ(t.at(1), qMakePair(QString("FC"), 7.5));
    EXPECT_EQ(t.at(2), qMakePair(QString("EURO"), 1.0));

    // Two entries fall in March; the one of 3 February must stay out of the report.
    entree("a", "2026-03-02", "Apport", 1500, "USD");
    entree("b", "2026-03-03", "Fonds", 200, "FC");
    entree("c", "2026-02-03", "Avant", 9, "FC");
    tresorerie::Contexte c = tresorerie::lireContexte();
    const auto rows = attendre(tresorerie::lignesRapportEntrees(c, QDate(2026, 3, 1), QDate(2026, 3, 31)));
    ASSERT_EQ(rows.size(), 2);
    // The USD entry has the earlier date, so only a sort by currency puts FC first.
    EXPECT_EQ(rows.at(0).value("devise").toString(), "FC");   // by currency locally
    // Filled by position, so the order of these values must follow that of the struct's fields.
    tresorerie::EnteteEntrees en{"Kasa Market", "Gombe", "12 avenue", "099", "Kasa", "2026-03-18 10:15:30", "2026-03-01 - 2026-03-31"};
    const QString texte = pdftotext(tresorerie::rapportEntrees(en, rows));
    for (const QString& attendu : {QString("Kasa Market"), QString("Succursale : Gombe"), QString("Rapport des Entrées Caisse"), QString("Agent: Kasa"),
                                   QString("Période: 2026-03-01 - 2026-03-31"), QString("1 500,00 USD"), QString("Total FC"), QString("Total USD")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();

    // A period without live entries: the message, no document.
    auto* e = ecran();
    // The call is awaited to its end, so the message can be checked at once without polling.
    attendre(e->_openApprovisionnementReport(QDate(2025, 1, 1), QDate(2025, 1, 2)));
    EXPECT_TRUE(f->aAffiche("Aucune donnée pour cette période"));
}

// Works like the entries screen: the newest balance comes first, and a deletion marks the row and
// puts it back to "no" for the next upload.
TEST_F(EntreesCaisse, TheBalancesScreenListsAndDeletesTheBranchBalances)
{
    const qint64 id = solde("s1", "2026-03-18", 1500, "FC", "ok");
    solde("s2", "2026-03-10", 20, "USD");
    auto* e = ouvrir<SoldeCaisseScreen>([](auto* s) { return !s->chargement(); });
    ASSERT_EQ(e->soldes().size(), 2);
    auto* v = trouver<QListView>(e, "listeSoldes");
    // Row 0 is the balance of 18 March. Its card shows 1500.0, without the separators used in the
    // printed reports.
    const QString carte = v->model()->index(0, 0).data().toString();
    EXPECT_EQ(carte, "1500.0 FC");   // the plain stored form
    v->setCurrentIndex(v->model()->index(0, 0));
    cliquer(e, "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueConfirmation") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueConfirmation"), "Confirmer");
    ASSERT_TRUE(attendreQue([e] { return e->soldes().size() == 1; }));
    EXPECT_TRUE(f->aAffiche("Enregistrement supprimé"));
    // Read by id because the row remains in the table. It started as "ok", so the "no" comes from
    // the deletion.
    const QVariantMap l = bdd().rawQuery("SELECT * FROM solde_caisse WHERE id = ?", {id}).value(0);
    EXPECT_EQ(l.value("status").toString(), "1");
    EXPECT_EQ(l.value("etat").toString(), "no");
    // Without a merchant the list is empty.
    prefs().setString("idm", "");
    // Balance s2 is still in the table and not deleted, so an empty list here is due to the
    // missing merchant and not to a lack of rows.
    auto* vide = ouvrir<SoldeCaisseScreen>([](auto* s) { return !s->chargement(); });
    EXPECT_TRUE(vide->soldes().isEmpty());
}
}
