// The cooperative's credit and savings catalogues: the form's checks and stored values (trimmed
// names, typed numbers with a comma or a point), names taken among the merchant's live products,
// the administrator's deletion, and the whole catalogue sent to and merged from the demo server.
#include "banque_cooperative/dashboard_coopec_screen.h"
#include "banque_cooperative/produits_coopec_screen.h"
#include "scripts_banque_cooperative.h"
#include "outils_coopec.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {

// Shared by the credit and the savings catalogues: the helpers take the table's name, and the
// forms' inputs are found by object names that match the columns.
class CataloguesCoopec : public CoopecEcranTest {
protected:
    // Fills the open form: name, category and the inputs by column, then presses its button.
    static void remplir(QDialog* d, const QString& nom, const QString& categorie, const QMap<QString, QString>& saisies = {})
    {
        // The name's input is called "produit", although the column it fills is "nom".
        d->findChild<QLineEdit*>("produit")->setText(nom);
        auto* c = d->findChild<QComboBox*>("categorie");
        // A text that is not in the list gives index -1, which clears the selection. Unless the
        // list has an empty entry, that is how a case passes "" for no category.
        c->setCurrentIndex(c->findText(categorie));
        for (auto it = saisies.cbegin(); it != saisies.cend(); ++it) {
            // The key is tried against each kind of input, and only the kind that exists is set. A
            // key that matches none is skipped silently, so a misspelt column shows up only in the
            // checks on the stored row.
            if (auto* e = d->findChild<QLineEdit*>(it.key())) e->setText(it.value());
            if (auto* p = d->findChild<QPlainTextEdit*>(it.key())) p->setPlainText(it.value());
            if (auto* b = d->findChild<QComboBox*>(it.key())) b->setCurrentIndex(b->findText(it.value()));
        }
    }
    // Saving is a separate step from `remplir`, so a case can look at the filled form first. The
    // dialog's object name tells the add form from the edit form, whose buttons are named
    // differently.
    static void valider(QDialog* d) { d->findChild<QPushButton*>(d->objectName() == "ajouterProduitDialogue" ? "Ajouter" : "Modifier")->click(); }
    // Only null is checked, not deletion: ask it soon after the click, while the dialog object
    // still exists.
    static bool ouvert(QDialog* d) { return d && d->isVisible(); }
    // Reads past the screen's filters: deleted rows and other merchants' rows come back too,
    // oldest first, so value(0) is the first one inserted. The match on the name is exact,
    // including case and blanks.
    static Lignes lignes(const QString& table, const QString& nom)
    {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE nom = ? ORDER BY id").arg(table), {nom});
    }
    // The caller's values are written last and win over the defaults. The default key is "K" and
    // the first nine characters of the name, so "Crédit PME" gets "KCrédit PM". Two names that
    // begin alike would share a key, so cases that match on keys pass their own.
    static qint64 produit(const QString& table, const QVariantMap& m)
    {
        QVariantMap l{{"idm", "M1"}, {"delete_status", 0}, {"iu", "K" + m.value("nom").toString().left(9)}};
        for (auto it = m.cbegin(); it != m.cend(); ++it) l.insert(it.key(), it.value());
        return bdd().insert(table, l);
    }
    static double scalaire(const QString& sql) { return bdd().db().scalaire(sql, {}).toDouble(); }
    // Decodes the rows carried as JSON text in one field of the last request to the script. No
    // request, or text that is not a JSON array, gives an empty array, so callers check the size
    // before reading elements.
    QJsonArray envoye(const QString& script, const QString& champ)
    {
        const auto req = serveur().requetesVers(script);
        if (req.isEmpty()) return {};
        return QJsonDocument::fromJson(req.last().champ(champ).toUtf8()).array();
    }
    // A form filled in throughout, with one number typed with a comma and another with a point.
    // The blanks around the comment are there to show what is trimmed and what is not.
    static QMap<QString, QString> creditComplet()
    {
        return {{"taux_interet", "12,5"}, {"duree", "6"},        {"penalite_credit", "2.5"},         {"frais_etude", "10"},
                {"devise_frais_etude", "USD"}, {"mode_remboursement", "DEGRESSIF"}, {"type_frais_etude", "FIXE"},
                {"modalite_application_penalite", "MENSUEL"}, {"type_credit", "URGENT"}, {"commentaire", " à revoir "}, {"origine_fonds", "Fonds propres"}};
    }
};

// Follows one product from the typed form to the stored row and to its line in the list.
TEST_F(CataloguesCoopec, ANewCreditProductIsStoredTrimmedWithItsTypedValuesAndEmptyAccounts)
{
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    QDialog* d = e->showAddDialog();
    EXPECT_EQ(d->windowTitle(), "Nouveau produit");
    remplir(d, "  Crédit PME  ", "CREDIT COURT TERME", creditComplet());
    patienter(20);
    d->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("produit_credit_coopec_form.png"));
    valider(d);
    EXPECT_TRUE(f->aAffiche("Produit ajouté avec succès"));
    const QVariantMap p = lignes("credit_produit", "Crédit PME").value(0);
    // Found under the trimmed name: had the blanks been stored, the exact match would return
    // nothing and the next line would stop the case.
    ASSERT_FALSE(p.isEmpty());
    EXPECT_DOUBLE_EQ(p.value("taux_interet").toDouble(), 12.5);   // a decimal comma reads
    EXPECT_EQ(p.value("duree").toLongLong(), 6);
    EXPECT_DOUBLE_EQ(p.value("penalite_credit").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(p.value("frais_etude").toDouble(), 10);
    EXPECT_EQ(p.value("categorie").toString(), "CREDIT COURT TERME");
    EXPECT_EQ(p.value("devise_frais_etude").toString(), "USD");
    EXPECT_EQ(p.value("type_credit").toString(), "URGENT");
    // Only the name loses its outer blanks; the comment is kept as typed.
    EXPECT_EQ(p.value("commentaire").toString(), " à revoir ");
    EXPECT_EQ(p.value("idm").toString(), "M1");
    EXPECT_EQ(p.value("delete_status").toInt(), 0);
    // The time of the clock held by the fixture, which makes an exact comparison possible.
    EXPECT_EQ(p.value("sys").toString(), "2026-12-18 10:00:00");
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{10}$").match(p.value("iu").toString()).hasMatch()) << p.value("iu").toString().toStdString();
    // The account columns have no input in this form. They must hold empty text and not NULL, two
    // states that toString alone would not tell apart, hence the pair of checks.
    for (const char* c : {"sous_compte_credit_produit_credit", "compte_penalite_indiv", "compte_secondaire_credit"}) {
        EXPECT_FALSE(p.value(c).isNull()) << c;
        EXPECT_EQ(p.value(c).toString(), "") << c;
    }
    // The list shows it with its rate as stored, and nothing went to the server.
    ASSERT_EQ(e->produits().size(), 1);
    auto* liste = trouver<QListWidget>(e, "listeProduits");
    ASSERT_EQ(liste->count(), 1);
    // The list writes the rate with a point whatever was typed: "12,5" went in and 12.5% comes
    // out.
    EXPECT_EQ(liste->item(0)->text(), "Crédit PME\nTaux: 12.5% | Durée: 6 mois\nCREDIT COURT TERME");
    EXPECT_FALSE(liste->item(0)->icon().isNull());
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_produits_credit.php").isEmpty());
}

// Names are compared after trimming, with case counted, and against live products only.
TEST_F(CataloguesCoopec, TheSameNameIsRefusedWithOrWithoutBlanksAndTheFormStaysOpen)
{
    produit("credit_produit", {{"nom", "Crédit PME"}});
    produit("credit_produit", {{"nom", "Ancien"}, {"delete_status", 1}});
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    for (const QString& nom : {QString("Crédit PME"), QString(" Crédit PME ")}) {
        QDialog* d = e->showAddDialog();
        remplir(d, nom, "CREDIT LONG TERME", creditComplet());
        valider(d);
        EXPECT_TRUE(f->aAffiche("Ce produit existe déjà !"));
        EXPECT_TRUE(ouvert(d));
        // Closes the refused form, so that the next round starts from a new one.
        d->reject();
    }
    // Two refusals later there is still the one row inserted at the start.
    EXPECT_EQ(lignes("credit_produit", "Crédit PME").size(), 1);
    // Another case is another name; a deleted product frees its name.
    for (const QString& nom : {QString("crédit pme"), QString("Ancien")}) {
        QDialog* d = e->showAddDialog();
        remplir(d, nom, "CREDIT LONG TERME", creditComplet());
        valider(d);
        EXPECT_FALSE(ouvert(d)) << nom.toStdString();
    }
    EXPECT_EQ(lignes("credit_produit", "crédit pme").size(), 1);
    // The deleted row stays in the table beside the new one of the same name, hence two.
    EXPECT_EQ(lignes("credit_produit", "Ancien").size(), 2);
}

// Each row of the table goes through a new form. A refusal must show its message, keep the form
// open with its inputs untouched and store nothing; an accepted row must close the form and store
// the typed numbers.
TEST_F(CataloguesCoopec, RequiredInputsAreCheckedAsTypedAndNumbersThatDoNotReadAreRefused)
{
    struct Cas {
        const char* quoi;
        QString nom, categorie;
        QMap<QString, QString> saisies;
        QString refus;   // the start of the message, empty when the product is saved
        double taux;
        qint64 duree;
    };
    const QString requis = "Veuillez remplir les champs obligatoires.";
    // The required inputs are tested one missing at a time. The pair with a fee of 150 shows that
    // the limit of 100 depends on the fee's type: refused as a percentage, accepted as a fixed
    // amount. Several refused rows can share the name "D" because none of them is stored.
    const QList<Cas> cas{
        {"no name", "", "CREDIT LONG TERME", {{"taux_interet", "3"}, {"duree", "2"}}, requis, 0, 0},
        {"no rate", "A", "CREDIT LONG TERME", {{"duree", "2"}}, requis, 0, 0},
        {"no duration", "B", "CREDIT LONG TERME", {{"taux_interet", "3"}}, requis, 0, 0},
        {"no category", "C", "", {{"taux_interet", "3"}, {"duree", "2"}}, requis, 0, 0},
        {"words for a rate", "D", "CREDIT LONG TERME", {{"taux_interet", "dix"}, {"duree", "6"}}, "Taux d'intérêt (%) * : « dix »", 0, 0},
        {"words in a duration", "D", "CREDIT LONG TERME", {{"taux_interet", "10"}, {"duree", "6 mois"}}, "Durée (en mois) * : « 6 mois »", 0, 0},
        {"a rate over 100", "D", "CREDIT LONG TERME", {{"taux_interet", "150"}, {"duree", "6"}}, "Taux d'intérêt (%) * : ", 0, 0},
        {"a fee as a percentage over 100", "D", "CREDIT LONG TERME",
         {{"taux_interet", "10"}, {"duree", "6"}, {"frais_etude", "150"}, {"type_frais_etude", "POURCENTAGE"}}, "Frais d'étude : ", 0, 0},
        {"a point", "E", "COURT MOYEN TERME", {{"taux_interet", " 7.25 "}, {"duree", "12"}}, "", 7.25, 12},
        {"a fixed fee of 150", "F", "COURT MOYEN TERME", {{"taux_interet", "7"}, {"duree", "12"}, {"frais_etude", "150"}, {"type_frais_etude", "FIXE"}}, "", 7, 12},
    };
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    for (const Cas& c : cas) {
        QDialog* d = e->showAddDialog();
        remplir(d, c.nom, c.categorie, c.saisies);
        valider(d);
        // An empty `refus` marks the rows that must be saved, and every check below turns on it.
        const bool accepte = c.refus.isEmpty();
        EXPECT_EQ(!ouvert(d), accepte) << c.quoi;
        const QStringList dits = f->messages();
        // For an accepted row the predicate is false for every message, so this check holds
        // whatever was shown. For a refused one, some message must begin with the expected text;
        // its end is left free.
        EXPECT_EQ(std::any_of(dits.begin(), dits.end(), [&](const QString& m) { return !accepte && m.startsWith(c.refus); }), !accepte)
            << c.quoi << " " << dits.join('|').toStdString();
        if (ouvert(d)) {
            // What was typed stays for a correction.
            for (auto it = c.saisies.cbegin(); it != c.saisies.cend(); ++it)
                if (auto* champ = d->findChild<QLineEdit*>(it.key())) EXPECT_EQ(champ->text(), it.value()) << c.quoi;
            d->reject();
        }
        // The next case reads only its own message.
        for (auto* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
        const Lignes l = lignes("credit_produit", c.nom);
        // An ASSERT, because the lines below read l[0].
        ASSERT_EQ(l.size(), accepte ? 1 : 0) << c.quoi;
        if (!accepte) continue;
        EXPECT_DOUBLE_EQ(l[0].value("taux_interet").toDouble(), c.taux) << c.quoi;
        EXPECT_EQ(l[0].value("duree").toLongLong(), c.duree) << c.quoi;
    }
}

// Covers the three outcomes of a rename: another live product's name is refused, the product's own
// name is accepted even with a trailing blank, and columns that the form does not show survive the
// save.
TEST_F(CataloguesCoopec, AnEditKeepsItsOwnNameRefusesAnotherLiveOneAndLeavesKeysAndAccounts)
{
    // The key and the penalty account are given recognisable values, so that an edit that rewrote
    // them would be noticed.
    const qint64 id = produit("credit_produit", {{"nom", "Crédit PME"},
                                                 {"taux_interet", 12.0},
                                                 {"duree", 6},
                                                 {"categorie", "CREDIT COURT TERME"},
                                                 {"type_credit", "SCOLAIRE"},
                                                 {"compte_penalite", "5701"},
                                                 {"commentaire", "Ligne 1\nLigne 2"},
                                                 {"iu", "ABCDEFGHIJ"}});
    produit("credit_produit", {{"nom", "Crédit Agricole"}});
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    ASSERT_EQ(e->produits().size(), 2);
    // The list is in name order: "Crédit Agricole" comes first, so index 1 is "Crédit PME"
    // although it was inserted first.
    QDialog* d = e->showEditDialog(e->produits().value(1));
    EXPECT_EQ(d->windowTitle(), "Modifier produit");
    // A real number is shown with its decimal, "12.0", and the whole number of months without one.
    EXPECT_EQ(d->findChild<QLineEdit*>("taux_interet")->text(), "12.0");
    EXPECT_EQ(d->findChild<QLineEdit*>("duree")->text(), "6");
    EXPECT_EQ(d->findChild<QComboBox*>("type_credit")->currentText(), "SCOLAIRE");
    EXPECT_EQ(d->findChild<QPlainTextEdit*>("commentaire")->toPlainText(), "Ligne 1\nLigne 2");
    EXPECT_EQ(d->findChild<QComboBox*>("categorie")->currentText(), "CREDIT COURT TERME");
    d->findChild<QLineEdit*>("produit")->setText("Crédit Agricole");
    valider(d);
    EXPECT_TRUE(f->aAffiche("Un autre produit porte déjà ce nom !"));
    EXPECT_TRUE(ouvert(d));
    // Once trimmed this is the name the row already has, so the search for duplicates must leave
    // out the row being edited.
    d->findChild<QLineEdit*>("produit")->setText("Crédit PME ");
    d->findChild<QLineEdit*>("taux_interet")->setText("9,5");
    valider(d);
    EXPECT_FALSE(ouvert(d));
    EXPECT_TRUE(f->aAffiche("Produit modifié avec succès"));
    // Read by id and not by name, so the check stays on the edited row whatever name was stored.
    const QVariantMap p = bdd().rawQuery("SELECT * FROM credit_produit WHERE id = ?", {id}).value(0);
    EXPECT_EQ(p.value("nom").toString(), "Crédit PME");
    EXPECT_DOUBLE_EQ(p.value("taux_interet").toDouble(), 9.5);
    EXPECT_EQ(p.value("iu").toString(), "ABCDEFGHIJ");
    EXPECT_EQ(p.value("compte_penalite").toString(), "5701");
    EXPECT_EQ(p.value("commentaire").toString(), "Ligne 1\nLigne 2");
    EXPECT_EQ(p.value("idm").toString(), "M1");
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_produits_credit.php").isEmpty());
}

// Deletion needs the role to be exactly "Admin": "admin" is refused here, although the home's menu
// accepts any case. The role is changed while the screen is open, so it has to be read at the
// moment of the request.
TEST_F(CataloguesCoopec, OnlyTheAdministratorDeletesAfterConfirmingAndTheRowStaysFlagged)
{
    const qint64 id = produit("credit_produit", {{"nom", "Crédit PME"}});
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    prefs().setString("role", "admin");
    // This can be awaited because a refusal ends without asking anything.
    attendre(e->showDeleteDialog(id, "Crédit PME"));
    EXPECT_TRUE(f->aAffiche("Seul un administrateur peut supprimer un produit de crédit."));
    EXPECT_EQ(dialogue<QDialog>("confirmerSuppressionProduit"), nullptr);
    prefs().setString("role", "Admin");
    // Cancelling comes first and must leave the flag at 0. The same row is then deleted for good
    // measure of the other button, and its flag goes to 1.
    for (const char* bouton : {"Annuler", "Supprimer"}) {
        // Not awaited, unlike the refusal above: the confirmation has to be answered by the lines
        // that follow.
        e->showDeleteDialog(id, "Crédit PME");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionProduit")) != nullptr; }));
        EXPECT_EQ(d->windowTitle(), "Confirmation");
        cliquer(d, bouton);
        ASSERT_TRUE(attendreQue([&] { return !dialogue<QDialog>("confirmerSuppressionProduit"); }));
        patienter(20);
        // The row is still found after the deletion because only its flag changes; the screen's
        // own list is what loses it.
        EXPECT_EQ(lignes("credit_produit", "Crédit PME").value(0).value("delete_status").toInt(), QString(bouton) == "Supprimer" ? 1 : 0) << bouton;
    }
    EXPECT_TRUE(f->aAffiche("Produit supprimé"));
    EXPECT_TRUE(e->produits().isEmpty());
    // The savings catalogue says its own refusal.
    auto* s = ouvrir<ProduitEpargneCoopecScreen>();
    prefs().setString("role", "Caissier");
    // The id belongs to the credit table, which does not matter here: the role is refused before
    // any row is touched.
    attendre(s->showDeleteDialog(id, "x"));
    EXPECT_TRUE(f->aAffiche("Seul un administrateur peut supprimer un produit d'épargne."));
}

// Walks the export through nothing to send, a success, an HTTP error and a refusal by the server.
// The local rows must come through all of them unchanged.
TEST_F(CataloguesCoopec, TheExportSendsEveryRowOfTheMerchantAndSaysWhyItFailed)
{
    serveur().garderRequetes(20);
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    attendre(e->envoiProduits());
    EXPECT_TRUE(f->aAffiche("Erreur : Exception: Aucune donnée à synchroniser !"));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_produits_credit.php").isEmpty());
    // Three rows, of which two must leave: the live one and the deleted one, whose flag tells the
    // server about the deletion. The third belongs to merchant M2 and stays here.
    produit("credit_produit", {{"nom", "Crédit PME"}, {"taux_interet", 12.0}, {"duree", 6}});
    produit("credit_produit", {{"nom", "Retiré"}, {"delete_status", 1}});
    produit("credit_produit", {{"nom", "Autre marchand"}, {"idm", "M2"}});
    attendre(e->envoiProduits());
    EXPECT_TRUE(f->aAffiche("Produits de crédit synchronisés en ligne avec succès !"));
    const auto req = serveur().requetesVers("/zolt/mob/sync_produits_credit.php");
    // Exactly one: the attempt with an empty catalogue must not have reached the server.
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].champ("idm"), "M1");
    EXPECT_EQ(req[0].champ("idsuc"), "S1");
    const QJsonArray a = envoye("/zolt/mob/sync_produits_credit.php", "produits_credit");
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0]["nom"].toString(), "Crédit PME");
    EXPECT_EQ(a[0]["taux_interet"].toDouble(), 12.0);
    EXPECT_TRUE(a[0].toObject().contains("id"));
    EXPECT_EQ(a[1]["delete_status"].toInt(), 1);
    // The store holds the cooperative's rows in their own shape, the deleted one flagged.
    const Lignes recus = demo::coopec::produitsRecus(serveur(), "produits_credit", "M1");
    ASSERT_EQ(recus.size(), 2);
    EXPECT_EQ(recus[1].value("delete_status").toInt(), 1);
    // A status other than 200, and a refusal, read as exceptions.
    serveur().forcer("/zolt/mob/sync_produits_credit.php", demo::Reponse::erreur("indisponible", 500));
    attendre(e->envoiProduits());
    // For an HTTP failure the user sees the status code, not the text of the reply; the refusal
    // below shows the server's own message.
    EXPECT_TRUE(f->aAffiche("Erreur : Exception: Erreur serveur : 500"));
    serveur().forcer("/zolt/mob/sync_produits_credit.php", demo::Reponse::erreur("Quota dépassé"));
    attendre(e->envoiProduits());
    EXPECT_TRUE(f->aAffiche("Erreur : Exception: Quota dépassé"));
    EXPECT_EQ(lignes("credit_produit", "Crédit PME").size(), 1);
}

// Three server rows, one for each outcome: the first key is updated, the second is new here, and
// the third brings a deletion.
TEST_F(CataloguesCoopec, TheImportMergesOnKeyAndMerchantAndFillsMissingValues)
{
    // The rate differs from the server's 8.0, so the merge must visibly change it. The account is
    // absent from the server's row, so it must survive.
    const qint64 id = produit("credit_produit", {{"nom", "Crédit PME"}, {"iu", "IU00000001"}, {"taux_interet", 5.0}, {"compte_penalite", "5701"}});
    produit("credit_produit", {{"nom", "À cacher"}, {"iu", "IU00000003"}});
    demo::coopec::ajouterProduit(serveur(), "produits_credit",
                                 {{"iu", "IU00000001"}, {"idm", "M1"}, {"nom", "Crédit PME+"}, {"taux_interet", 8.0}, {"duree", 3}, {"sys", "2026-12-01 09:00:00"}});
    demo::coopec::ajouterProduit(serveur(), "produits_credit", {{"iu", "IU00000002"}, {"idm", "M1"}, {"nom", "Crédit Neuf"}, {"taux_interet", 4.0}});
    demo::coopec::ajouterProduit(serveur(), "produits_credit", {{"iu", "IU00000003"}, {"idm", "M1"}, {"nom", "À cacher"}, {"delete_status", 1}});
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    // Two live products before the import and two after it, but not the same two, which is why the
    // names are compared at the end.
    ASSERT_EQ(e->produits().size(), 2);
    attendre(e->recevoirProduits());
    EXPECT_TRUE(f->aAffiche("Produits de crédit importés avec succès !"));
    const QVariantMap maj = bdd().rawQuery("SELECT * FROM credit_produit WHERE id = ?", {id}).value(0);
    EXPECT_EQ(maj.value("nom").toString(), "Crédit PME+");
    EXPECT_DOUBLE_EQ(maj.value("taux_interet").toDouble(), 8.0);
    EXPECT_EQ(maj.value("compte_penalite").toString(), "5701");   // accounts stay
    EXPECT_EQ(maj.value("sys").toString(), "2026-12-01 09:00:00");
    const QVariantMap neuf = lignes("credit_produit", "Crédit Neuf").value(0);
    ASSERT_FALSE(neuf.isEmpty());
    EXPECT_EQ(neuf.value("iu").toString(), "IU00000002");
    // The server's row had no penalty: it is stored as 0 and not as NULL, and a missing text such
    // as the credit type as an empty string.
    EXPECT_FALSE(neuf.value("penalite_credit").isNull());
    EXPECT_DOUBLE_EQ(neuf.value("penalite_credit").toDouble(), 0.0);
    EXPECT_EQ(neuf.value("type_credit").toString(), "");
    EXPECT_FALSE(neuf.value("type_credit").isNull());
    EXPECT_EQ(neuf.value("delete_status").toInt(), 0);
    // Two local rows and one new: a merge that inserted instead of updating would give more.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM credit_produit"), 3);
    // The server's deletion hides the local product; the list shows the two live ones.
    EXPECT_EQ(lignes("credit_produit", "À cacher").value(0).value("delete_status").toInt(), 1);
    QStringList noms;
    for (const auto& p : e->produits()) noms << p.value("nom").toString();
    EXPECT_EQ(noms, (QStringList{"Crédit Neuf", "Crédit PME+"}));
}

// Whatever goes wrong with the reply, the user gets a message and the table keeps its single row.
TEST_F(CataloguesCoopec, TheImportSaysWhatItFoundAndWritesNothingOtherwise)
{
    serveur().garderRequetes(20);
    produit("credit_produit", {{"nom", "Crédit PME"}, {"iu", "IU00000001"}});
    auto* e = ouvrir<ProduitCreditCoopecScreen>();
    struct Cas {
        const char* quoi;
        std::optional<demo::Reponse> reponse;
        QString message;
    };
    // The replies go from valid but empty to badly shaped. A success without "data" counts as
    // nothing found, while "data" that is a text, or a list holding the number 42, is an error.
    // Each message differs from the others, so one left from an earlier round cannot satisfy a
    // later check.
    const QList<Cas> cas{
        {"nothing found", demo::Reponse::json({{"status", "success"}}), "Aucun produit de crédit trouvé"},
        {"a refusal", demo::Reponse::json({{"status", "error"}, {"message", "Marchand inconnu"}}), "Marchand inconnu"},
        {"HTTP 500", demo::Reponse::erreur("panne", 500), "Erreur serveur : 500."},
        {"rows that are no list", demo::Reponse::json({{"status", "success"}, {"data", "rien"}}),
         "Erreur lors de la synchronisation : les données reçues ne sont pas une liste"},
        {"a row that is no object", demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{42}}}),
         "Erreur lors de la synchronisation : une ligne reçue n'est pas un objet"},
    };
    for (const Cas& c : cas) {
        // Every case must carry a reply, since the optional is read without a check.
        serveur().forcer("/zolt/mob/recuperer_produits_credit.php", *c.reponse);
        attendre(e->recevoirProduits());
        EXPECT_TRUE(f->aAffiche(c.message)) << c.quoi;
    }
    serveur().nePlusForcer("/zolt/mob/recuperer_produits_credit.php");
    // Counted before the branch is emptied, so that the comparison below proves the import stopped
    // without sending a request.
    const int avant = serveur().requetesVers("/zolt/mob/recuperer_produits_credit.php").size();
    prefs().setString("idsuc", "");
    attendre(e->recevoirProduits());
    EXPECT_TRUE(f->aAffiche("Erreur : ID utilisateur ou succursale manquant !"));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/recuperer_produits_credit.php").size(), avant);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM credit_produit"), 1);
    EXPECT_EQ(lignes("credit_produit", "Crédit PME").size(), 1);
}

// Takes one savings product through the form, the server and back, then adds a second one that
// exists only on the server.
TEST_F(CataloguesCoopec, TheSavingsCatalogueStoresItsTypeTwiceAndRoundTripsThroughTheServer)
{
    auto* e = ouvrir<ProduitEpargneCoopecScreen>();
    QDialog* d = e->showAddDialog();
    remplir(d, "Sans catégorie", "", {{"taux_interet", "3"}});
    valider(d);
    EXPECT_TRUE(f->aAffiche("Veuillez remplir les champs obligatoires."));
    // The same dialog is filled again: the refusal for the missing category left it open.
    remplir(d, " Épargne bloquée ", "DEPOT A TERME",
            {{"taux_interet", "4,5"}, {"pourcentage_retrait", "10"}, {"type_epargne", "BLOQUEE"}, {"role", "Principal"}, {"unite_penalite", "MOIS"}});
    valider(d);
    EXPECT_FALSE(ouvert(d));
    const QVariantMap p = lignes("epargne_produit", "Épargne bloquée").value(0);
    ASSERT_FALSE(p.isEmpty());
    // The chosen type goes into two columns, and both must hold it.
    EXPECT_EQ(p.value("type").toString(), "BLOQUEE");
    EXPECT_EQ(p.value("type_epargne").toString(), "BLOQUEE");
    EXPECT_EQ(p.value("duree_interet").toLongLong(), 0);   // not required
    EXPECT_DOUBLE_EQ(p.value("taux_interet").toDouble(), 4.5);
    EXPECT_EQ(p.value("sous_compte_credit_produit_epargne").toString(), "");
    auto* liste = trouver<QListWidget>(e, "listeProduits");
    ASSERT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->item(0)->text(), "Épargne bloquée\nTaux: 4.5% | Type: BLOQUEE\nDEPOT A TERME · Principal");
    // Opening the edit form checks that the stored type is found again in its list; nothing is
    // saved from it.
    QDialog* m = e->showEditDialog(e->produits().value(0));
    EXPECT_EQ(m->findChild<QComboBox*>("type_epargne")->currentText(), "BLOQUEE");
    m->reject();
    // Sent, then changed here, then fetched back: the server's values win, matched on the key.
    attendre(e->envoiProduits());
    EXPECT_TRUE(f->aAffiche("Produits d'épargne synchronisés en ligne avec succès !"));
    ASSERT_EQ(demo::coopec::produitsRecus(serveur(), "produits_epargne", "M1").size(), 1);
    // The local rate is moved from 4.5 to 1, so finding 4.5 again after the import proves that the
    // value came from the server.
    bdd().rawUpdate("UPDATE epargne_produit SET taux_interet = 1");
    demo::coopec::ajouterProduit(serveur(), "produits_epargne", {{"iu", "SRV0000001"}, {"idm", "M1"}, {"nom", "Scolaire"}, {"categorie", "EPARGNE"}});
    attendre(e->recevoirProduits());
    EXPECT_TRUE(f->aAffiche("Produits d'épargne importés avec succès !"));
    // The product sent earlier came back onto its own row; only "Scolaire" was added.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM epargne_produit"), 2);
    EXPECT_DOUBLE_EQ(lignes("epargne_produit", "Épargne bloquée").value(0).value("taux_interet").toDouble(), 4.5);
    const QVariantMap s = lignes("epargne_produit", "Scolaire").value(0);
    EXPECT_EQ(s.value("duree_interet").toLongLong(), 0);
    EXPECT_FALSE(s.value("penalite_rupture").isNull());
    EXPECT_EQ(s.value("role").toString(), "");
    EXPECT_FALSE(s.value("role").isNull());
    patienter(20);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("produits_epargne_coopec.png"));
}

TEST_F(CataloguesCoopec, TheHomeMenuOpensTheCreditCatalogueInItsPlaceAndItsBackArrowReturns)
{
    // The window is built here because the case needs the home as the first screen and then
    // follows the window, not a screen, through two changes.
    f = std::make_unique<Fenetre>(1366, 800);
    auto* accueil = new DashboardCoopecScreen;
    f->nav->push(accueil);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardCoopecScreen"; }));
    accueil->_onMenu("Produit Crédit");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ProduitCreditCoopecScreen"; }));
    // From here on only the window is asked, for its route and its current screen. The first
    // home's pointer is not used again, as that screen may have been replaced.
    cliquer(f->courant(), "retour");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardCoopecScreen"; }));
}
}
