// The savings and credit product catalogues: one screen with per-table settings. The list and its
// search, the category-driven form, typed rates, duplicates, edits and deletions and what they
// send, and the fetch that merges the server's rows.
#include "produits_financiers/catalogue_produits.h"
#include "outils_epargne.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the product catalogue screens the way a user does, then checks three places: the local
// table, the list on screen and the requests the demo server received. A test opens a screen in
// its own window, fills the dialog, presses its button and waits for a message or a request, since
// saving and sending are asynchronous. The helpers here find inputs by column name, so one form
// filler serves both the savings and the credit catalogue. Several tests end by waiting for
// echangesEnCours to reach zero, so that no exchange is still running when the window goes.
class Catalogues : public EpargneTest {
protected:
    template <typename T>
    T* ouvrir()
    {
        // Assigning f destroys the window of an earlier call, so a test should keep no pointer
        // into that one.
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new T;
        f->nav->push(e);
        return e;
    }
    // Fills the open dialog: name, category and the inputs by column, then presses its button.
    void remplir(QDialog* d, const QString& nom, const QString& categorie, const QMap<QString, QString>& saisies)
    {
        d->findChild<QLineEdit*>("produit")->setText(nom);
        auto* c = d->findChild<QComboBox*>("categorie");
        // The category comes before the other inputs because changing it can empty them. A text
        // the box lacks gives index -1, which leaves nothing selected; the refusal test uses that
        // with an empty category.
        c->setCurrentIndex(c->findText(categorie));
        for (auto it = saisies.cbegin(); it != saisies.cend(); ++it) {
            // A column may be a text input or a choice box, so both are looked up under its name.
            // A name found as neither is passed over without an error.
            if (auto* e = d->findChild<QLineEdit*>(it.key())) e->setText(it.value());
            if (auto* b = d->findChild<QComboBox*>(it.key())) b->setCurrentIndex(b->findText(it.value()));
        }
    }
    // The button is found by its object name, which differs between the adding dialog and the
    // editing one.
    void valider(QDialog* d) { d->findChild<QPushButton*>(d->objectName() == "ajouterProduitDialogue" ? "Enregistrer" : "Modifier")->click(); }
    // Returns an empty map when no row has that name, which lets the tests poll with isEmpty().
    // SQLite compares with case here, so "Ouverte" and "ouverte" are two products.
    QVariantMap ligne(const QString& table, const QString& produit)
    {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE produit = ?").arg(table), {produit}).value(0);
    }
    // Decodes the rows carried by one request to the script: the last one when rang is negative,
    // else the one at that position. No request, or a field that is not a JSON array, gives an
    // empty array.
    QJsonArray envoye(const QString& script, const QString& champ, int rang = -1)
    {
        const auto req = serveur().requetesVers(script);
        if (req.isEmpty()) return {};
        return QJsonDocument::fromJson(req.value(rang < 0 ? req.size() - 1 : rang).champ(champ).toUtf8()).array();
    }
    std::unique_ptr<Fenetre> f;
};

TEST_F(Catalogues, NumbersKeepOneDecimalAtLeastAndKeysHaveTenLettersOrDigits)
{
    for (auto [v, t] : QList<QPair<double, QString>>{{5, "5.0"}, {2.5, "2.5"}, {50000, "50000.0"}, {0.125, "0.125"}, {0, "0.0"}})
        EXPECT_EQ(CatalogueProduitsScreen::nombre(v), t) << v;
    // A rate reads a decimal comma or point, blanks around, two decimals and up to 100; the
    // contribution takes the cents of the currency typed beside it.
    const ReglagesCatalogue r = ProduitEpargneScreen::reglagesEpargne();
    // Copies the settings of one column out of the real screen's list, so the cases below run
    // under the limits the form uses. An unknown column gives a default field.
    const auto champ = [&r](const char* colonne) {
        for (const auto& c : r.champs)
            if (c.colonne == QLatin1String(colonne)) return c;
        return ChampCatalogue{};
    };
    struct Cas {
        const char* colonne;
        QString texte, devise;
        // No value means the text must be refused, which is not the same as a rate of 0.
        std::optional<double> attendu;
    };
    // "12,5" reads as 12.5 and "100" is the last rate taken: "100,01" is too high and "1.125" has
    // three decimals. "1e1" is refused although it would be 10. For the contribution, "1 500,50"
    // in FC gives 1500.5, while XAF has no cents and refuses "1500,5".
    for (const Cas& c : QList<Cas>{{"pourcentage_dat", "12,5", "", 12.5},   {"pourcentage_dat", " 3.25 ", "", 3.25},
                                   {"pourcentage_dat", "0", "", 0.0},       {"pourcentage_dat", "abc", "", std::nullopt},
                                   {"pourcentage_dat", "", "", std::nullopt}, {"pourcentage_dat", "  ", "", std::nullopt},
                                   {"pourcentage_dat", "100", "", 100.0},   {"pourcentage_dat", "100,01", "", std::nullopt},
                                   {"pourcentage_dat", "1.125", "", std::nullopt}, {"pourcentage_retrait", "inf", "", std::nullopt},
                                   {"pourcentage_retrait", "1e1", "", std::nullopt}, {"montant_cotisation", "1 500,50", "FC", 1500.5},
                                   {"montant_cotisation", "1500,5", "XAF", std::nullopt}, {"montant_cotisation", "1e308", "FC", std::nullopt}}) {
        // The currency is passed with the text because the decimals allowed in an amount depend on
        // it.
        const nombres::Saisie lu = CatalogueProduitsScreen::lireNombre(champ(c.colonne), {{c.colonne, c.texte}, {"devise", c.devise}});
        EXPECT_EQ(lu ? std::optional<double>(lu.valeur) : std::nullopt, c.attendu) << c.colonne << " " << c.texte.toStdString();
        // A reading gives either a value or an error text, never both and never neither.
        EXPECT_EQ(lu.erreur.isEmpty(), bool(lu)) << c.texte.toStdString();
    }
    const QString a = CatalogueProduitsScreen::generateRandomIU(), b = CatalogueProduitsScreen::generateRandomIU();
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{10}$").match(a).hasMatch());
    EXPECT_NE(a, b);
}

TEST_F(Catalogues, TheSearchFindsANameACategoryOrAFrequencyInAnyCase)
{
    ajouter("produit_epargne", {{"produit", "Tontine Mamans"}, {"iu", "PE2"}, {"categorie", "TOTTINE"}, {"pourcentage_retrait", 1}});
    ajouter("produit_epargne", {{"produit", "Autre agence"}, {"iu", "PE3"}, {"id_suc", "S2"}});
    ajouter("produit_epargne", {{"produit", "Supprimé"}, {"iu", "PE4"}, {"status", "1"}});
    auto* e = ouvrir<ProduitEpargneScreen>();
    // The product already there and Tontine Mamans. The row of branch S2 and the one with status 1
    // are in the table but not in the list.
    EXPECT_EQ(e->produits.size(), 2);
    // "tottine" can only match the category, since the name is spelt Tontine. "mensu" matches part
    // of a frequency, and an empty search brings both rows back.
    for (auto [texte, n] : QList<QPair<QString, int>>{{"tottine", 1}, {"mensu", 1}, {"LIBRE", 1}, {"zzz", 0}, {"", 2}}) {
        saisir(e, "rechercheProduits", texte);
        EXPECT_EQ(e->produits.size(), n) << texte.toStdString();
    }
    auto* liste = trouver<QListWidget>(e, "listeProduits");
    ASSERT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->item(1)->text(), "Tontine Mamans\n💰 Retrait: 1.0%\nTOTTINE");
}

TEST_F(Catalogues, ACategoryDecidesTheStoredValuesAndTypedRatesReadACommaOrAPoint)
{
    serveur().garderRequetes(20);
    auto* e = ouvrir<ProduitEpargneScreen>();
    // A rate that does not read is refused with its input's name and why; the dialog keeps it.
    QDialog* d = e->showAddDialog();
    remplir(d, "Dépôt à terme", "DAT", {{"pourcentage_dat", "abc"}, {"pourcentage_retrait", "1"}, {"frequence_interet", "Mensuel"}});
    valider(d);
    // The message must open with the input's label and quote what was typed, so that the user
    // knows which rate to correct.
    EXPECT_TRUE(attendreQue([&] {
        const QStringList m = f->messages();
        return std::any_of(m.begin(), m.end(), [](const QString& t) { return t.startsWith("Pourcentage DAT (%) : « abc »"); });
    })) << f->messages().join('|').toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->findChild<QLineEdit*>("pourcentage_dat")->text(), "abc");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM produit_epargne WHERE produit = 'Dépôt à terme'"), 0);
    // The same dialog is filled again, which also proves that a refusal leaves it usable. The
    // blanks around 2.5 are dropped and the comma in 12,5 is read as a point.
    remplir(d, "Dépôt à terme", "DAT", {{"pourcentage_dat", "12,5"}, {"pourcentage_retrait", " 2.5 "}, {"frequence_interet", "Mensuel"}});
    valider(d);
    // The request is awaited rather than the row: once it is on the server, the row it carries can
    // be read below.
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/sync_produits_epargne.php").size() == 1; }));
    QVariantMap l = ligne("produit_epargne", "Dépôt à terme");
    EXPECT_EQ(l.value("pourcentage_dat").toDouble(), 12.5);
    EXPECT_EQ(l.value("pourcentage_retrait").toDouble(), 2.5);
    EXPECT_EQ(l.value("frequence_interet").toString(), "Mensuel");
    EXPECT_EQ(l.value("montant_cotisation").toDouble(), 0);
    EXPECT_EQ(l.value("iu").toString().size(), 10);
    EXPECT_EQ(l.value("sys").toString(), "2026-12-18 10:00:00");
    // The new product alone is sent, with its row number and its numbers as numbers.
    const QJsonArray a = envoye("/zolt/mob/sync_produits_epargne.php", "produits_epargne");
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0]["iu"].toString(), l.value("iu").toString());
    // A rate sent as text would fail here: isDouble() is true for a JSON number only.
    EXPECT_TRUE(a[0]["pourcentage_dat"].isDouble());
    EXPECT_TRUE(a[0].toObject().contains("id"));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Produits d'épargne synchronisés en ligne avec succès !"); }));

    // What was typed before choosing an open contribution is not kept.
    d = e->showAddDialog();
    remplir(d, "Ouverte", "DAT", {{"pourcentage_dat", "9"}, {"pourcentage_retrait", "9"}});
    remplir(d, "Ouverte", "COTISATION OUVERTE", {});
    // Switching the category empties the rates typed under DAT. Otherwise the 9 would be stored
    // for a product that has no such rate.
    EXPECT_EQ(d->findChild<QLineEdit*>("pourcentage_dat")->text(), "");
    valider(d);
    ASSERT_TRUE(attendreQue([&] { return !ligne("produit_epargne", "Ouverte").isEmpty(); }));
    l = ligne("produit_epargne", "Ouverte");
    // One sum checks three columns: none of them can be negative, so it is 0 only if each is 0.
    EXPECT_EQ(l.value("pourcentage_dat").toDouble() + l.value("pourcentage_retrait").toDouble() + l.value("montant_cotisation").toDouble(), 0);
    EXPECT_EQ(l.value("devise").toString() + l.value("frequence_interet").toString(), "");

    // A fixed contribution needs its amount; the other messages by category.
    struct Cas {
        QString nom, categorie;
        QMap<QString, QString> saisies;
        QString message;
    };
    // Each case lacks one thing: the name, the category, the contribution's amount, a withdrawal
    // rate given as a blank, and for DAT the interest frequency. The blank shows that spaces count
    // as nothing typed.
    const QList<Cas> refus{{"", "COURANT", {{"pourcentage_retrait", "1"}}, "Veuillez remplir le nom du produit et la catégorie !"},
                           {"X", "", {}, "Veuillez remplir le nom du produit et la catégorie !"},
                           {"X", "COTISATION FERMEE", {{"devise", "FC"}}, "Veuillez saisir le montant de cotisation !"},
                           {"X", "TOTTINE", {{"pourcentage_retrait", " "}}, "Veuillez saisir le pourcentage de retrait !"},
                           {"X", "DAT", {{"pourcentage_dat", "1"}, {"pourcentage_retrait", "1"}}, "Veuillez remplir tous les champs !"}};
    for (const auto& c : refus) {
        d = e->showAddDialog();
        remplir(d, c.nom, c.categorie, c.saisies);
        valider(d);
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << c.message.toStdString();
        // A refusal keeps the dialog open, so it is closed by hand before the next case opens its
        // own.
        d->reject();
        patienter(20);
    }
    // A duplicate of a shown name is refused and the dialog closes; another case is another name.
    d = e->showAddDialog();
    // The dialog may be destroyed when it closes. QPointer turns null in that case, so the wait
    // below can accept a hidden dialog or a deleted one without touching freed memory.
    QPointer<QDialog> garde(d);
    remplir(d, "Ouverte", "COTISATION OUVERTE", {});
    valider(d);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Ce produit existe déjà !") && (!garde || !garde->isVisible()); }));
    d = e->showAddDialog();
    remplir(d, "ouverte", "COTISATION FERMEE", {{"montant_cotisation", "5000"}, {"devise", "FC"}});
    valider(d);
    ASSERT_TRUE(attendreQue([&] { return !ligne("produit_epargne", "ouverte").isEmpty(); }));
    EXPECT_EQ(ligne("produit_epargne", "ouverte").value("montant_cotisation").toDouble(), 5000);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM produit_epargne WHERE produit = 'Ouverte'"), 1);
    // Lets the last send finish before the picture is taken and the screen destroyed.
    attendreQue([e] { return e->echangesEnCours() == 0; });
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("produits_epargne_1366.png"));
}

TEST_F(Catalogues, AnEditIntoACurrentAccountDropsTheTermValuesAndSendsTheWholeCatalogue)
{
    serveur().garderRequetes(20);
    ajouter("produit_epargne", {{"produit", "Terme"}, {"iu", "PE7"}, {"categorie", "DAT"}, {"pourcentage_dat", 4}, {"pourcentage_retrait", 1.5},
                                {"frequence_interet", "Annuel"}});
    auto* e = ouvrir<ProduitEpargneScreen>();
    QDialog* d = e->showEditDialog(ligne("produit_epargne", "Terme"));
    EXPECT_EQ(d->windowTitle(), "Modifier : Terme");
    EXPECT_EQ(d->findChild<QLineEdit*>("pourcentage_retrait")->text(), "1.5");
    // No input is given, so the category alone changes. The 4 % term rate and the yearly frequency
    // must go, while the withdrawal rate of 1.5 stays because a current account uses it too.
    remplir(d, "Terme", "COURANT", {});
    valider(d);
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/sync_produits_epargne.php").size() == 1; }));
    const QVariantMap l = ligne("produit_epargne", "Terme");
    EXPECT_EQ(l.value("pourcentage_dat").toDouble(), 0);
    EXPECT_EQ(l.value("frequence_interet").toString(), "");
    EXPECT_EQ(l.value("pourcentage_retrait").toDouble(), 1.5);
    // The key survives the edit, so the server can match the row it already has instead of adding
    // another.
    EXPECT_EQ(l.value("iu").toString(), "PE7");
    // The edited product and the one that was already there: an edit sends the whole list, whereas
    // an addition sends its new row alone.
    EXPECT_EQ(envoye("/zolt/mob/sync_produits_epargne.php", "produits_epargne").size(), 2);
    attendreQue([e] { return e->echangesEnCours() == 0; });
}

TEST_F(Catalogues, OnlyTheAdministratorDeletesAndTheDeletionIsSent)
{
    serveur().garderRequetes(20);
    auto* e = ouvrir<ProduitCreditScreen>();
    const qint64 id = ligne("produit_credit", "Crédit PME").value("id").toLongLong();
    prefs().setString("role", "User");
    // The role is checked in deleteProduit itself, so calling it without the confirmation dialog
    // is refused as well.
    e->deleteProduit(id);
    EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."));
    EXPECT_EQ(ligne("produit_credit", "Crédit PME").value("status").toString(), "0");
    prefs().setString("role", "Admin");
    e->showDeleteDialog(id, "Crédit PME");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionProduit")) != nullptr; }));
    cliquer(d, "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/sync_produits_credit.php").size() == 1; }));
    // A deletion only changes the status. The row stays so that it can be sent, and this is how
    // the server learns of it.
    EXPECT_EQ(ligne("produit_credit", "Crédit PME").value("status").toString(), "1");
    EXPECT_TRUE(e->produits.isEmpty());
    const QJsonArray a = envoye("/zolt/mob/sync_produits_credit.php", "produits_credit");
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0]["status"].toString(), "1");
    attendreQue([e] { return e->echangesEnCours() == 0; });
    // What the server stored is what its online catalogue answers: the product is gone there too.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM produit_credit WHERE status = '0'"), 0);
    EXPECT_EQ(demo::epargne::lignesEpargne(serveur(), "produit_credit", "M1").value(0).value("status").toString(), "1");
}

TEST_F(Catalogues, CreditSearchReadsTheHiddenCategoryAndTheFormNeedsEveryInput)
{
    ajouter("produit_credit", {{"produit", "Court"}, {"iu", "PC2"}, {"categorie", "CREDIT COURT TERME"}, {"mode_remboursement", "CONSTANT"}});
    ajouter("produit_credit", {{"produit", "Moyen"}, {"iu", "PC3"}, {"categorie", "COURT MOYEN TERME"}, {"mode_remboursement", "DEGRESSIF"}});
    ajouter("produit_credit", {{"produit", "Long"}, {"iu", "PC4"}, {"categorie", "CREDIT LONG TERME"}, {"mode_remboursement", "DEGRESSIF"}});
    auto* e = ouvrir<ProduitCreditScreen>();
    // Names are sorted so that the comparisons do not depend on the order of the list.
    const auto noms = [e] {
        QStringList l;
        for (const auto& p : e->produits) l << p.value("produit").toString();
        l.sort();
        return l;
    };
    // Court matches by its name and its category, Moyen by its category alone, which the list does
    // not show.
    saisir(e, "rechercheProduits", "COURT");
    EXPECT_EQ(noms(), (QStringList{"Court", "Moyen"}));
    // Crédit PME is not found by "CREDIT": the search ignores case but not the accent.
    saisir(e, "rechercheProduits", "CREDIT");
    EXPECT_EQ(noms(), (QStringList{"Court", "Long"}));
    saisir(e, "rechercheProduits", "degres");
    EXPECT_EQ(noms(), (QStringList{"Long", "Moyen"}));
    EXPECT_TRUE(trouver<QListWidget>(e, "listeProduits")->item(0)->text().contains("Pénalité: 0.0%"));
    saisir(e, "rechercheProduits", "");
    QDialog* d = e->showAddDialog();
    EXPECT_EQ(d->windowTitle(), "Ajouter un Produit de Crédit");
    // An empty penalty is a missing input and is refused. The next attempt types 0, which is a
    // real value and passes.
    remplir(d, "Express", "COURT MOYEN TERME", {{"taux", "3,5"}, {"pourcentage_penalite", ""}, {"mode_remboursement", "CONSTANT"}});
    valider(d);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez remplir tous les champs !"); }));
    remplir(d, "Express", "COURT MOYEN TERME", {{"taux", "3,5"}, {"pourcentage_penalite", "0"}, {"mode_remboursement", "CONSTANT"}});
    valider(d);
    ASSERT_TRUE(attendreQue([&] { return !ligne("produit_credit", "Express").isEmpty(); }));
    const QVariantMap l = ligne("produit_credit", "Express");
    EXPECT_EQ(l.value("taux").toDouble(), 3.5);
    EXPECT_EQ(l.value("categorie").toString(), "COURT MOYEN TERME");
    EXPECT_EQ(l.value("mode_remboursement").toString(), "CONSTANT");
    attendreQue([e] { return e->echangesEnCours() == 0; });
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("produits_credit_1366.png"));
}

TEST_F(Catalogues, AFetchRewritesMatchingRowsStatusIncludedAndInsertsOtherBranchesUnlisted)
{
    // PE1 is known here and comes back with another rate and status 1, PE8 belongs to branch S2
    // and PE9 is new. The id of 99 is the server's own row number and must not replace the local
    // one.
    QJsonArray data{QJsonObject{{"iu", "PE1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"produit", "Epargne libre"}, {"categorie", "COURANT"},
                                {"pourcentage_retrait", 3}, {"status", "1"}, {"id", 99}},
                    QJsonObject{{"iu", "PE8"}, {"idm", "M1"}, {"id_suc", "S2"}, {"produit", "Nord"}, {"categorie", "COURANT"}, {"status", "0"}},
                    QJsonObject{{"iu", "PE9"}, {"idm", "M1"}, {"id_suc", "S1"}, {"produit", "Neuf"}, {"categorie", "EPARGNE SPECIALE"}, {"status", "0"}}};
    // The answer reads data by reference, so changing the variable changes what the next fetch
    // receives. The variable has to outlive this route.
    serveur().route("/zolt/mob/recuperer_produits_epargne.php", [&data](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"}, {"data", data}});
    });
    auto* e = ouvrir<ProduitEpargneScreen>();
    entreeMenu(e, "menuProduits", "importerProduits");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Produits d'épargne importés avec succès !"); }));
    EXPECT_EQ(ligne("produit_epargne", "Epargne libre").value("status").toString(), "1");
    EXPECT_EQ(ligne("produit_epargne", "Epargne libre").value("pourcentage_retrait").toDouble(), 3);
    EXPECT_EQ(ligne("produit_epargne", "Nord").value("id_suc").toString(), "S2");
    // Three rows are stored but one is listed: PE1 is now deleted and PE8 is another branch's.
    ASSERT_EQ(e->produits.size(), 1);
    EXPECT_EQ(e->produits[0].value("produit").toString(), "Neuf");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM produit_epargne WHERE id = 99"), 0);
    // A success with an empty list removes nothing: the three rows must still be there after it.
    data = QJsonArray();
    entreeMenu(e, "menuProduits", "importerProduits");
    EXPECT_TRUE(attendreQue([&] { return e->echangesEnCours() == 0; }));
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM produit_epargne"), 3);
    serveur().route("/zolt/mob/recuperer_produits_epargne.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "error"}});
    });
    entreeMenu(e, "menuProduits", "importerProduits");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucun produit d'épargne trouvé"); }));
}

TEST_F(Catalogues, ExportAndImportRoundTripThroughTheDemoServer)
{
    auto* e = ouvrir<ProduitCreditScreen>();
    bdd().rawUpdate("UPDATE produit_credit SET taux = 7, mode_remboursement = 'DEGRESSIF'");
    entreeMenu(e, "menuProduits", "exporterProduits");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Produits de crédit synchronisés en ligne avec succès !"); }));
    // The export must be over before the local rate changes, so that 7 and not 1 is what the
    // server holds.
    attendreQue([e] { return e->echangesEnCours() == 0; });
    bdd().rawUpdate("UPDATE produit_credit SET taux = 1");
    entreeMenu(e, "menuProduits", "importerProduits");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Produits de crédit importés avec succès !"); }));
    // The local rate was set to 1 after the export, so a 7 can only have come from the server.
    EXPECT_EQ(ligne("produit_credit", "Crédit PME").value("taux").toDouble(), 7);
    attendreQue([e] { return e->echangesEnCours() == 0; });
}

TEST_F(Catalogues, SendsRunOneAtATimeAndThoseAskedMeanwhileBecomeOneMoreWholeSend)
{
    serveur().garderRequetes(20);
    auto* e = ouvrir<ProduitEpargneScreen>();
    // The answer is held for a second, which leaves time to ask for two more sends while the first
    // is under way.
    serveur().route("/zolt/mob/sync_produits_epargne.php", [](const demo::Requete&, demo::ServeurDemo&) {
        demo::Reponse rep = demo::Reponse::json({{"status", "success"}});
        rep.delaiMs = 1000;
        return rep;
    });
    e->envoiProduitsUN("PE1");
    // The first send is on the server, its answer held: the next two are asked meanwhile.
    ASSERT_TRUE(attendreQue([this] { return serveur().requetesVers("/zolt/mob/sync_produits_epargne.php").size() == 1; }));
    e->envoiProduits();
    e->envoiProduits();
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_produits_epargne.php").size(), 1);
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }));
    // Three sends were asked and two left: the one in progress, then a single one standing for
    // both later requests. Since it sends the whole catalogue, one is enough.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_produits_epargne.php").size(), 2);
}
}
