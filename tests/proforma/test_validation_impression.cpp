// The pro-forma preview and its validation, the documents, the print and reprint screens, the
// upload of the pending lines and the history.
#include "components/barre_message.h"
#include "outils_impression.h"
#include "outils_proforma.h"
#include "plateforme/canaux.h"
#include "proforma/appercu_proforma.h"
#include "proforma/documents_proforma.h"
#include "proforma/historique_proforma.h"
#include "proforma/imprimer_proforma.h"
#include "scripts_sync.h"
#include "services/reglages_installation.h"
#include <QAccessible>
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSettings>

using namespace zolt;
using namespace zolt::test;

namespace {
// Drives the pro-forma from the open lines to the archive: preview, validation sheet, print
// screen, upload, reprint and history. The tests act on real screens, then check three places
// where the result must agree: the proforma and clients tables, the preferences that hand the
// validated pro-forma to the print screen, and the text of the produced PDF, read through this
// helper. Status '3' marks an open line, '0' a validated one and '1' a deleted one; etat goes from
// 'no' to 'ok' once the server has accepted the line.
QString texte(const QByteArray& pdf)
{
    // Narrow spaces of the French grouping read back as plain spaces; the layout's runs of
    // spaces between a label and its amount count as one.
    QString t = pdftotext(pdf, {"-layout"}).replace(QChar(0x202f), ' ').replace(QChar(0xa0), ' ');
    return t.replace(QRegularExpression(" {2,}"), " ");
}

// Shared steps for the tests that start from the preview. ouvrirApercu returns before the lines
// are known to be loaded, so each caller waits for two lines before it goes on; valider then goes
// through the sheet up to the save button and leaves the outcome to the caller.
class Validation : public ProformaTest {
protected:
    // Two open lines of the user: 2 × 10 with VAT 3.2, 1 × 5 with a discount of 1.
    void lignesOuvertes()
    {
        // While a line is open, facture holds the user's mark ("7") and not yet a document number;
        // validation overwrites it. The two lines add up to 20 + 3.2 + 5 - 1 = 27.20.
        ligne({{"produit", "Riz"}, {"qte", 2.0}, {"pv", 10.0}, {"tva", 3.2}, {"status", "3"}, {"facture", "7"}, {"client", QVariant()}, {"etat", "no"}});
        ligne({{"produit", "Sel"}, {"qte", 1.0}, {"pv", 5.0}, {"remise", 1.0}, {"status", "3"}, {"facture", "7"}, {"client", QVariant()}, {"etat", "no"}});
    }
    AppercuProformaVentes* ouvrirApercu(Fenetre& f)
    {
        auto* a = new AppercuProformaVentes;
        f.nav->push(a);
        return a;
    }
    // Fills and saves the validation sheet.
    void valider(Fenetre& f, AppercuProformaVentes* a, const QString& client, const QString& numero)
    {
        cliquer(a, "terminer");
        QWidget* feuille = f.superpose("feuilleValidation");
        // A fatal assertion needs a function returning void, and it leaves this helper alone, not
        // the test that called it.
        ASSERT_NE(feuille, nullptr);
        saisir(feuille, "champClient", client);
        saisir(feuille, "champTelephone", "0991112233");
        trouver<QPlainTextEdit>(feuille, "champDetail")->setPlainText("Kinshasa, Gombe");
        saisir(feuille, "champNumero", numero);
        choisir(feuille, "champDevise", "Dollars américains (USD)");
        cliquer(feuille, "enregistrer");
    }
};

TEST_F(Validation, ThePreviewShowsTheUsersOpenLinesAndValidatesThemInOneStep)
{
    lignesOuvertes();
    // These two lines each differ from the user's by one criterion, the mark "8" or the branch S2.
    // The price of 99 would show at once in the total if either slipped in.
    ligne({{"produit", "Huile"}, {"qte", 1.0}, {"pv", 99.0}, {"status", "3"}, {"facture", "8"}});   // another user
    ligne({{"produit", "Sucre"}, {"qte", 1.0}, {"pv", 99.0}, {"status", "3"}, {"facture", "7"}, {"id_suc", "S2"}});
    bdd().insert("clients", {{"client", "Mukendi Jean"}, {"tel", "0990000000"}, {"adresse", "Lemba"}, {"idm", "M1"}, {"id_suc", "S1"}});
    Fenetre f(1366, 800);
    auto* a = ouvrirApercu(f);
    ASSERT_TRUE(attendreQue([&] { return a->lignes().size() == 2; }));
    EXPECT_DOUBLE_EQ(a->_calculateTotalGeneral(), 20 + 3.2 + 5 - 1);
    EXPECT_EQ(trouverAffiche<QLabel>(a, "totalGeneral")->text(), "27.20");
    photo(a, "apercu_proforma");

    // A suggestion fills the three fields; the address becomes the detail.
    cliquer(a, "terminer");
    QWidget* feuille = f.superpose("feuilleValidation");
    ASSERT_NE(feuille, nullptr);
    photo(a, "apercu_proforma_feuille");
    // Three lower-case letters are enough to find "Mukendi Jean" among the customers.
    saisir(feuille, "champClient", "muk");
    ASSERT_TRUE(attendreQue([&] { return a->suggestions().size() == 1; }));
    toucherLigne(trouver<QListWidget>(feuille, "suggestions"), "Mukendi Jean");
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champTelephone")->text(), "0990000000");
    EXPECT_EQ(trouver<QPlainTextEdit>(feuille, "champDetail")->toPlainText(), "Lemba");
    // The proposed number is the test's clock written as year, month, day, hour, minute and
    // second: 2026-12-15 09:05:03 gives 261215090503.
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champNumero")->text(), "261215090503");
    // Retyping the name after a suggestion keeps the telephone and the detail it filled in. That
    // is why the rows below pair Ngalula Marie with 0990000000 and Lemba.
    saisir(feuille, "champClient", "Ngalula Marie");
    saisir(feuille, "champNumero", "PF-001");
    choisir(feuille, "champDevise", "Dollars américains (USD)");
    // Must exist before the click: the print screen opens its print dialog by itself as soon as it
    // is shown.
    FauxDialogue dialogue;
    cliquer(feuille, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "ImprimerProformaScreen"; }));
    // Ordered by id, so l[0] and l[1] are the user's lines, l[2] is Huile and l[3] is Sucre, in
    // the order of insertion.
    const Lignes l = bdd().rawQuery("SELECT produit, status, facture, client, tel_client, operation, mode_paiement, etat FROM proforma ORDER BY id");
    EXPECT_EQ(l[0].value("status").toString() + l[0].value("facture").toString() + l[0].value("client").toString(), "0PF-001Ngalula Marie");
    // The columns do not say what they hold: operation takes the currency code cut from "Dollars
    // américains (USD)", and mode_paiement takes the detail text. The email_client preference
    // receives that same detail.
    EXPECT_EQ(l[1].value("operation").toString(), "USD");
    EXPECT_EQ(l[1].value("mode_paiement").toString(), "Lemba");
    EXPECT_EQ(l[1].value("tel_client").toString(), "0990000000");
    EXPECT_EQ(l[2].value("status").toString(), "3");   // another user's line stays open
    EXPECT_EQ(l[3].value("status").toString(), "3");   // the other branch's too
    EXPECT_EQ(prefs().texte("facture"), "PF-001");
    EXPECT_EQ(prefs().texte("dev_client"), "USD");
    EXPECT_EQ(prefs().texte("email_client"), "Lemba");
    const Lignes c = bdd().rawQuery("SELECT client, tel, email, adresse, iu FROM clients WHERE client = 'Ngalula Marie'");
    ASSERT_EQ(c.size(), 1);
    // The unknown customer is created along with the validation, but the detail typed in the sheet
    // does not become the address, which gets a fixed word.
    EXPECT_EQ(c[0].value("adresse").toString(), "inconnu");
    EXPECT_EQ(c[0].value("iu").toString().size(), 18);
    // The print screen printed the pro-forma at once.
    ASSERT_TRUE(attendreQue([&] { return !dialogue.ouvertures().isEmpty(); }));
    const QString t = texte(dialogue.ouvertures().first().pdf);
    EXPECT_TRUE(t.contains("N°: PF-001"));
    EXPECT_TRUE(t.contains("Ngalula Marie"));
    // Back: the sheet again, its fields still filled.
    f.nav->pop();
    // The sheet must reopen on its own after the return; nothing clicks "terminer" again here.
    ASSERT_TRUE(attendreQue([&] { return f.superpose("feuilleValidation") != nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(f.superpose("feuilleValidation"), "champClient")->text(), "Ngalula Marie");
}

TEST_F(Validation, ANameSetByAnAssistiveToolIsSaved)
{
    lignesOuvertes();
    Fenetre f(1366, 800);
    auto* a = ouvrirApercu(f);
    ASSERT_TRUE(attendreQue([&] { return a->lignes().size() == 2; }));
    cliquer(a, "terminer");
    QWidget* feuille = f.superpose("feuilleValidation");
    ASSERT_NE(feuille, nullptr);
    // A screen reader, an on-screen keyboard or dictation sets the whole text, no key typed.
    QAccessibleInterface* champ = QAccessible::queryAccessibleInterface(trouver<QLineEdit>(feuille, "champClient"));
    ASSERT_NE(champ, nullptr);
    // This path ends in QLineEdit::setText, which emits textChanged but not textEdited. A sheet
    // listening to textEdited alone would save without the name.
    champ->setText(QAccessible::Value, "Ilunga Paul");
    saisir(feuille, "champNumero", "PF-077");
    FauxDialogue dialogue;
    cliquer(feuille, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "ImprimerProformaScreen"; }));
    const Lignes l = bdd().rawQuery("SELECT DISTINCT client FROM proforma WHERE facture = 'PF-077'");
    // DISTINCT over the two validated lines: a single row means both received the same customer.
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("client").toString(), "Ilunga Paul");
}

TEST_F(Validation, AUsedNumberIsRefusedLocallyAndByTheServer)
{
    lignesOuvertes();
    // The number belongs to a deleted line, and it still counts as used.
    ligne({{"facture", "PF-9"}, {"status", "1"}});
    // Both passes work on the same two open lines, so the local refusal must leave them untouched
    // for the online pass to find them.
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "en ligne" : "local");
        enLigne(online);
        if (online) {
            // The server knows the branch's lines as the device uploaded them.
            serveurConnaitLesLignes();
        }
        Fenetre f;
        auto* a = ouvrirApercu(f);
        ASSERT_TRUE(attendreQue([&] { return a->lignes().size() == 2; }));
        valider(f, a, "Ngalula", "PF-9");
        // Locally the number is checked against the device's table and has a dialog of its own.
        // Online the refusal comes back as a failed save, in the general save dialog, with the
        // same text.
        const QString nom = online ? "dialogueEnregistrement" : "dialogueNumeroExistant";
        ASSERT_TRUE(attendreQue([&] { return dialogue<QMessageBox>(nom) != nullptr; }));
        auto* b = dialogue<QMessageBox>(nom);
        EXPECT_EQ(b->windowTitle(), online ? "Enregistrement impossible" : "Numéro existant");
        EXPECT_EQ(b->text(), "Ce numéro de facture existe déjà. Veuillez en générer un nouveau.");
        b->close();
        EXPECT_EQ(f.route(), "AppercuProformaVentes");
        // A refusal leaves no trace: no number in the preferences, both lines still open and no
        // customer created.
        EXPECT_FALSE(prefs().contient("facture"));
        EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM proforma WHERE status = '3'").value(0).value("n").toInt(), 2);
        EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM clients WHERE client = 'Ngalula'").isEmpty());
    }
}

TEST_F(Validation, ADatabaseFailureWritesNothingAndSaysSo)
{
    lignesOuvertes();
    // A trigger stands for a failing write of the numbering.
    bdd().db().exec("CREATE TRIGGER refus BEFORE UPDATE OF facture ON proforma BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    Fenetre f;
    auto* a = ouvrirApercu(f);
    ASSERT_TRUE(attendreQue([&] { return a->lignes().size() == 2; }));
    valider(f, a, "Ngalula", "PF-1");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QMessageBox>("dialogueEnregistrement") != nullptr; }));
    // RAISE(ABORT) reaches the application as a constraint error, hence the wording about a
    // refused value. The trigger's own text, "disque plein", is not shown.
    EXPECT_EQ(dialogue<QMessageBox>("dialogueEnregistrement")->text(),
              "La proforma n'a pas été enregistrée. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la "
              "saisie, puis réessayez.");
    dialogue<QMessageBox>("dialogueEnregistrement")->close();
    // The trigger blocks updates of facture, not inserts into clients, so an empty table shows
    // that the customer is not kept when the numbering fails.
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM clients").isEmpty());
    EXPECT_FALSE(prefs().contient("facture"));
    EXPECT_TRUE(trouver<QPushButton>(f.superpose("feuilleValidation"), "enregistrer")->isEnabled());
}

// The pro-forma document, one case per setting that changes it.
TEST_F(Validation, TheDocumentFollowsItsSettings)
{
    // present lists texts the PDF must contain and absent those it must not; the second matters
    // most here, since a zero discount or VAT has to remove its whole row.
    struct Cas {
        const char* nom;
        double remise, tva;
        bool quantites;
        QString mention;
        QString idm;
        QStringList present, absent;
    };
    // The single line is 3 × 411.5 = 1234.50. VAT of 100 gives 1 334,50; a discount of 34.5 gives
    // 1 200,00. Amounts in the table keep a point, while the totals use a comma and grouped
    // thousands. In the last case "FACTURE" would also match inside "FACTURE PROFORMA", so the
    // absent text is what tells the two titles apart.
    const QList<Cas> cas = {
        {"sans remise ni TVA", 0, 0, true, "", "M1", {"Total HT: 1 234,50FC", "Total TTC: 1 234,50FC", "FACTURE PROFORMA", "1234.50", "3.0"},
         {"Remise:", "TVA:", "Observation"}},
        {"TVA seule", 0, 100, true, "", "M1", {"TVA: 100,00FC", "Total TTC: 1 334,50FC"}, {"Remise:", "Total après remise"}},
        {"remise", 34.5, 0, true, "", "M1", {"Remise: 34,50FC", "Total après remise: 1 200,00FC", "Total TTC: 1 200,00FC"}, {"TVA:"}},
        {"sans quantités", 0, 0, false, "", "M1", {"Désignation", "Observation", "sac de 25 kg"}, {"P.U"}},
        {"mention", 0, 0, true, "Valable 30 jours", "M1", {"Valable 30 jours"}, {}},
        {"mention non", 0, 0, true, "non", "M1", {}, {"non\n"}},
        {"marchand facture", 0, 0, true, "", "04281937465019283746", {"FACTURE"}, {"FACTURE PROFORMA"}},
    };
    // The temporary QSettings writes the file when it is destroyed at the end of the statement,
    // before titreProforma is called with this idm.
    QSettings(ReglagesInstallation::chemin(), QSettings::IniFormat).setValue("idmFacture", "04281937465019283746");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DocumentProforma d;
        d.entete = EnTeteProforma::lire();
        d.titre = titreProforma(c.idm);
        d.numero = "PF-7";
        d.date = "15/12/2026 09:05";
        d.client = "Ngalula Marie";
        d.devise = "FC";
        d.quantites = c.quantites;
        // The word "non" stands for no mention at all and must not be printed as text; an empty
        // string prints nothing either.
        d.mention = mentionProforma(c.mention);
        d.facture.lignes = {{{"produit", "Ciment"}, {"qte", 3.0}, {"pv", 411.5}, {"total", 1234.5}, {"nature", "sac de 25 kg"}}};
        d.facture.remise = c.remise;
        d.facture.tva = c.tva;
        const QByteArray pdf = pdfProforma(d, FormatPdf::a4());
        const QString t = texte(pdf);
        for (const auto& p : c.present) EXPECT_TRUE(t.contains(p)) << p.toStdString() << "\n" << t.toStdString();
        for (const auto& a : c.absent) EXPECT_FALSE(t.contains(a)) << a.toStdString();
    }
    // A5 from the print path: the page takes that size.
    DocumentProforma vide;
    vide.titre = "FACTURE PROFORMA";
    const QSizeF a5 = taillePagePdf(pdfProforma(vide, FormatPdf::a5()));
    // Sizes are in points: 148 × 210 mm at 72 points per inch is about 419.5 × 595.3.
    EXPECT_NEAR(a5.width(), 419.5, 1);
    EXPECT_NEAR(a5.height(), 595.3, 1);
    EXPECT_TRUE(texte(pdfProforma(vide, FormatPdf::a5())).contains("Total TTC: 0,00"));
}

TEST_F(Validation, ThePrintScreenUploadsThePendingLinesAndSharesTheDocument)
{
    const qint64 a = ligne({{"facture", "PF-1"}, {"etat", "no"}, {"qte", 2.0}, {"pv", 10.0}});
    // A deleted line is uploaded like the others as long as it is pending; the S2 line is not.
    // Hence two lines in the single request checked below.
    const qint64 b = ligne({{"facture", "PF-0"}, {"status", "1"}, {"etat", "no"}});
    ligne({{"facture", "PF-2"}, {"etat", "no"}, {"id_suc", "S2"}});
    prefs().setString("facture", "PF-1");
    prefs().setString("client", "Ngalula Marie");
    prefs().setString("phone_client", "0991112233");
    prefs().setString("email_client", "");
    prefs().setString("dev_client", "USD");
    serveur().garderRequetes(20);
    FauxDialogue dialogue;
    Fenetre f(1366, 800);
    auto* e = new ImprimerProformaScreen;
    f.nav->push(e);
    // The upload and the printing both start with the screen and may end in either order, so both
    // are awaited.
    ASSERT_TRUE(attendreQue([&] { return !e->envoiEnCours() && !dialogue.ouvertures().isEmpty(); }));
    photo(e, "imprimer_proforma");
    const auto envois = serveur().requetesVers("/zolt/mob/sync_proformas.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].champ("idsuc"), "S1");
    EXPECT_EQ(QJsonDocument::fromJson(envois[0].champ("proformas").toUtf8()).array().size(), 2);
    const auto etat = [&](qint64 id) { return bdd().rawQuery("SELECT etat FROM proforma WHERE id = ?", {id}).value(0).value("etat").toString(); };
    EXPECT_EQ(etat(a), "ok");
    EXPECT_EQ(etat(b), "ok");
    EXPECT_TRUE(f.aAffiche("Proformas synchronisées en ligne avec succès !"));
    const QString t = texte(dialogue.ouvertures().first().pdf);
    EXPECT_TRUE(t.contains("Date: 15/12/2026 09:05"));
    EXPECT_TRUE(t.contains("Tél: 0991112233"));
    // An empty email preference drops the label as well as the value.
    EXPECT_FALSE(t.contains("Email:"));
    EXPECT_TRUE(t.contains("Total TTC: 20,00USD"));

    // Share: the A4 document in a folder of its own, with the customer's message.
    QList<QCborValue> partages;
    // The handler replaces the platform's share sheet and records each request, so nothing leaves
    // the test.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& v) {
        partages << v;
        return ReponseCanal::succes(true);
    }));
    for (int i = 0; i < 2; ++i) {
        cliquer(e, "envoyerClient");
        // Waits for the share to finish as well as to arrive, so that the second click does not
        // fall while the first is still under way.
        ASSERT_TRUE(attendreQue([&] { return partages.size() == i + 1 && !e->partageEnCours(); }));
    }
    const QString p1 = partages[0]["fichiers"][0].toString(), p2 = partages[1]["fichiers"][0].toString();
    EXPECT_TRUE(p1.endsWith("/facture_proforma_15-12-2026.pdf"));
    // Both files have the same name, made from the date, so separate folders are what keeps the
    // second share from overwriting the first.
    EXPECT_NE(QFileInfo(p1).path(), QFileInfo(p2).path());
    EXPECT_EQ(partages[0]["texte"].toString(), "Mr, Mme Ngalula Marie, voici votre facture proforma du 15-12-2026\nBoutique Kasa\n12 avenue du Commerce");
    QFile pdf(p1);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray octets = pdf.readAll();
    EXPECT_NEAR(taillePagePdf(octets).width(), 595.3, 1);
    // The shared document writes its date unpadded, "2026-12-15 9:5:3", unlike the printed one
    // with "15/12/2026 09:05".
    EXPECT_TRUE(texte(octets).contains("Date: 2026-12-15 9:5:3"));
    // The handler captures the local list by reference while the channel registry outlives the
    // test, so it has to be removed before returning.
    Canaux::instance().enregistrer(canal::partage, {});
}

TEST_F(Validation, AFailedUploadLeavesTheLinesPendingAndAChangedLineStaysPending)
{
    struct Cas {
        const char* nom;
        demo::Reponse reponse;
    };
    // Three ways to fail: an HTTP error, a reply whose status is an error, and a body that is not
    // JSON. The line must stay 'no' after each, or it would never be sent again.
    const QList<Cas> cas = {{"HTTP 500", demo::Reponse::erreur("panne", 500)},
                            {"statut error", demo::Reponse::erreur("refus")},
                            {"non JSON", demo::Reponse::brut("<html>", "text/html")}};
    const qint64 id = ligne({{"facture", "PF-1"}, {"etat", "no"}});
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        serveur().forcer("/zolt/mob/sync_proformas.php", c.reponse);
        attendre(proforma::envoiProformas(nullptr));
        EXPECT_EQ(bdd().rawQuery("SELECT etat FROM proforma WHERE id = ?", {id}).value(0).value("etat").toString(), "no");
    }
    serveur().nePlusForcer("/zolt/mob/sync_proformas.php");
    // A line edited while its upload is under way stays pending for the next one.
    serveur().forcer("/zolt/mob/sync_proformas.php", [] {
        demo::Reponse r = demo::Reponse::json({{"status", "success"}});
        r.delaiMs = 300;
        return r;
    }());
    bool fini = false;
    // Started without waiting, unlike the calls above, so that the line can be changed while the
    // reply is delayed.
    executerEnBoucle(proforma::envoiProformas(nullptr), [&](std::exception_ptr) { fini = true; });
    // At 100 ms the reply, held for 300 ms, has not arrived yet, so the change below falls between
    // the sending and the acknowledgement.
    patienter(100);
    bdd().update("proforma", {{"client", "Autre"}}, "id = ?", {id});
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    // The server answered success, but for the old content. Marking the line 'ok' would leave the
    // new customer name on the device alone.
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM proforma WHERE id = ?", {id}).value(0).value("etat").toString(), "no");
}

TEST_F(Validation, TheDuplicateConvertsByTheRateRuleAndNamesItsOwnCustomer)
{
    ligne({{"facture", "PF-3"}, {"produit", "Ciment"}, {"qte", 2.0}, {"pv", 10.0}, {"remise", 1.0}, {"tva", 2.0}, {"client", "Mukendi"}});
    // The preference holds the last validated customer. The duplicate must print the one given to
    // its constructor instead.
    prefs().setString("client", "Dernier Client");
    struct Cas {
        const char* nom;
        QString convertir, taux;
        QStringList present;
    };
    // The base total is 20 - 1 + 2 = 21. At 2500 the price becomes 25000 and the total 52500. With
    // a missing or unreadable rate the conversion uses 2300: 10 gives 23000 and 21 gives 48300.
    // With "non" the stored rate is ignored.
    const QList<Cas> cas = {
        {"sans conversion", "non", "2500", {"10.00", "20.00", "Total TTC: 21.00"}},
        {"taux 2500", "oui", "2500", {"25000.00", "50000.00", "Remise: 2500.00", "TVA: 5000.00", "Total TTC: 52500.00"}},
        {"taux absent", "oui", "", {"23000.00", "Total TTC: 48300.00"}},
        {"taux illisible", "oui", "abc", {"23000.00"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        prefs().setString("convertir_enfc", c.convertir);
        // Removing the key tests a rate that was never set, which is not the same as one set to an
        // empty text.
        if (c.taux.isEmpty())
            prefs().remove("taux");
        else
            prefs().setString("taux", c.taux);
        FauxDialogue dialogue;
        Fenetre f;
        auto* e = new ImprimerProformaEncoreScreen("PF-3", "Mukendi");
        f.nav->push(e);
        ASSERT_TRUE(attendreQue([&] { return !dialogue.ouvertures().isEmpty(); }));
        const QString t = texte(dialogue.ouvertures().first().pdf);
        for (const auto& p : c.present) EXPECT_TRUE(t.contains(p)) << p.toStdString() << "\n" << t.toStdString();
        EXPECT_TRUE(t.contains("Client : Mukendi"));
        EXPECT_TRUE(t.contains("Duplicata"));
        EXPECT_TRUE(t.contains("Qté"));
    }
}

TEST_F(Validation, TheHistoryListsSearchesReprintsAndDeletes)
{
    ligne({{"facture", "PF-1"}, {"client", "Ngalula"}, {"qte", 2.0}, {"pv", 10.0}, {"tva", 1.0}, {"date_operation", "2026-01-05"}});
    ligne({{"facture", "PF-1"}, {"client", "Ngalula"}, {"qte", 1.0}, {"pv", 5.0}, {"remise", 2.0}, {"date_operation", "2026-01-06"}});
    ligne({{"facture", "PF-2"}, {"client", QVariant()}, {"qte", 1.0}, {"pv", 7.5}, {"date_operation", "pas une date"}});
    ligne({{"facture", "PF-3"}, {"client", "Mbuyi"}, {"status", "1"}});
    ligne({{"facture", "PF-4"}, {"client", "Mbuyi"}, {"id_suc", "S2"}});
    // The online pass goes first because the local one deletes PF-1 in the device's table. The
    // local pass expects all three entries again, so the online deletion must leave the device's
    // live rows in place.
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "en ligne" : "local");
        enLigne(online);
        if (online) {
            serveurConnaitLesLignes();
        }
        Fenetre f(1366, 800);
        auto* h = new HistoriqueProformaScreen;
        f.nav->push(h);
        ASSERT_TRUE(attendreQue([&] { return h->modele()->toutes().size() == 3; }));
        QStringList vus;
        for (const auto& e : h->modele()->affichees()) vus << e.numero + "|" + e.tiers + "|" + ModeleDocuments::dateAffichee(e.date) + "|" + QString::number(e.total, 'f', 2);
        vus.sort();
        // PF-1 is 20 + 1 + 5 - 2 = 24.00, repeated for its two dates. PF-2 has no customer and a
        // date that does not parse, and it is still listed with its text as stored.
        EXPECT_EQ(vus, (QStringList{"PF-1|Ngalula|2026-01-05|24.00", "PF-1|Ngalula|2026-01-06|24.00", "PF-2||pas une date|7.50"}));
        saisir(h, "champRecherche", "2026-01-06");
        EXPECT_EQ(h->modele()->rowCount(), 1);
        saisir(h, "champRecherche", "NGAL");
        EXPECT_EQ(h->modele()->rowCount(), 2);
        photo(h, online ? "historique_proforma_en_ligne" : "historique_proforma");
        // Reprint: the entry's own customer goes with its number.
        FauxDialogue dialogue;
        // The search "NGAL" is still active, so row 0 is an entry of PF-1 whatever the order of
        // the full list.
        h->vue()->setCurrentIndex(h->modele()->index(0, 0));
        cliquer(h, "imprimer");
        ASSERT_TRUE(attendreQue([&] { return f.route() == "ImprimerProformaEncoreScreen"; }));
        ASSERT_TRUE(attendreQue([&] { return !dialogue.ouvertures().isEmpty(); }));
        EXPECT_TRUE(texte(dialogue.ouvertures().first().pdf).contains("Client : Ngalula"));
        f.nav->pop();
        // Delete: the whole list again, the entry gone.
        h->vue()->setCurrentIndex(h->modele()->index(0, 0));
        cliquer(h, "supprimer");
        // Deletion goes by number: choosing one entry of PF-1 removes both, from three entries to
        // one.
        ASSERT_TRUE(attendreQue([&] { return h->modele()->toutes().size() == 1; }));
        // The entry left, PF-2, does not match "NGAL"; seeing it means the search no longer
        // filters the list.
        EXPECT_EQ(h->modele()->rowCount(), 1);
        if (!online) {
            // The rows are kept with status '1' and go back to pending, so that the next upload
            // tells the server about the deletion.
            EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM proforma WHERE facture = 'PF-1' AND status = '1' AND etat = 'no'").value(0).value("n").toInt(), 2);
            // The other branch's PF-4 is not touched; the deletion was pushed at once.
            ASSERT_TRUE(attendreQue([&] { return !demo::lignesStockees(serveur(), "proforma", "M1").isEmpty(); }));
            // Called directly because the list does not offer PF-4. The branch is checked in the
            // deletion itself, not just by what is displayed.
            h->_deleteBon("PF-4");
            EXPECT_EQ(bdd().rawQuery("SELECT status FROM proforma WHERE facture = 'PF-4'").value(0).value("status").toString(), "0");
        }
        // An entry without a number cannot be reprinted.
        h->_redirectToPrintScreen({QString(), "X", "2026-01-01", 0});
        EXPECT_TRUE(f.aAffiche("Le numéro de facture est vide."));
    }
}
}
