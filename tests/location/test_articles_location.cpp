// The rental items register: the entry's rules, keys made within one second, edits and deletions
// marked for upload, the manual exchange with the server, online mode and the screen.
#include "../transport/outils_transport.h"
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include "location/location_item_page.h"
#include "location/location_items.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;
namespace li = zolt::location_items;

namespace {
// These cases call the register's functions directly, then through its page, and compare two
// copies of loc_items: the device's, read with local() and ligne(), and the test server's, read
// with lignesTransport(). Two columns carry most of the checks: etat_sync is 'no' while a row
// waits for upload and 'ok' once sent or received, and status '1' marks a deleted row, which is
// kept so that the deletion can travel. The functions answer later, so their results go through
// attendre(), and the page is given time with attendreQue() until it is at rest. Rows are followed
// from one copy to the other by their key iu, not by their id.
class ArticlesLocation : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        // The base fixture goes first: the table must exist before a column is added to it.
        TransportTest::SetUp();
        // The renter's column, which the rental board adds to the table.
        bdd().execute("ALTER TABLE loc_items ADD COLUMN occupant TEXT DEFAULT ''");
    }
    void TearDown() override
    {
        // The window goes before the base fixture is taken down, so that no page outlives the
        // database and server it works with.
        f.reset();
        TransportTest::TearDown();
    }
    // The cards of a list shown before the last load are deleted once the loop turns.
    static void oublierAnciennesCartes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The price stays text, as typed in the form, since reading it is part of what is tested.
    li::SaisieItem saisie(const QString& nom, const QString& prix, const QString& cat = "VEHICULE", const QString& tarif = "JOUR",
                          const QString& devise = "USD")
    {
        return {nom, prix, cat, tarif, devise};
    }
    // Finds a row by its key whatever its status, so deleted rows can be checked too. No row gives
    // an empty map, and the comparison that follows fails on an empty value instead of reading
    // past the end of a list.
    QVariantMap ligne(const QString& iu)
    {
        const auto l = local("SELECT * FROM loc_items WHERE iu = ?", {iu});
        return l.isEmpty() ? QVariantMap{} : l.first();
    }
    // Gives the page once its first load is over. The window held in f owns what is shown, so the
    // pointer is good until f is replaced or reset. The wait uses EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    LocationItemPage* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* p = new LocationItemPage;
        f->nav->push(p);
        EXPECT_TRUE(attendreQue([p] { return p->auRepos(); }));
        return p;
    }
    // Keeps the order of the list, so comparing names also compares their order.
    QStringList noms(const QVariantList& l)
    {
        QStringList r;
        for (const auto& v : l) r << v.toMap().value("designation").toString();
        return r;
    }
};
}

TEST_F(ArticlesLocation, SaisieRefuseeOuPrixLu)
{
    // An empty refus means the entry is accepted and prix must match. One ending in ". " is the
    // start of a message whose reason follows, and any other is the whole message.
    struct Cas {
        li::SaisieItem s;
        QString refus;
        double prix;
    };
    // Among the prices, "12,5" gives 12.5 and "1 500,50" gives 1500.5, the space being dropped.
    // "1e3" and "inf" are refused although a plain conversion to double would take them, and
    // "12,505" because of its third decimal.
    const QList<Cas> cas = {
        {saisie("", "10"), "La désignation est requise", 0},
        {saisie("  ", "10"), "", 10},
        {saisie("Camion", ""), "Le prix unitaire est requis", 0},
        {saisie("Camion", "12,5"), "", 12.5},
        {saisie("Camion", "1 500,50"), "", 1500.5},
        // A price that is no amount of cents: the message, then the reason.
        {saisie("Camion", "12,5,0"), "Veuillez entrer un prix valide. ", 0},
        {saisie("Camion", "abc"), "Veuillez entrer un prix valide. ", 0},
        {saisie("Camion", "inf"), "Veuillez entrer un prix valide. ", 0},
        {saisie("Camion", "1e3"), "Veuillez entrer un prix valide. ", 0},
        {saisie("Camion", "-5"), "Veuillez entrer un prix valide. ", 0},
        {saisie("Camion", "12,505"), "Veuillez entrer un prix valide. ", 0},
    };
    for (const auto& c : cas) {
        // No case expects -1, so an accepted entry whose price was not written would show.
        double prix = -1;
        const auto refus = li::verifier(c.s, prix);
        if (c.refus.endsWith(". ")) {
            ASSERT_TRUE(refus.has_value()) << c.s.prix.toStdString();
            // The reason is taken from lireSaisie itself: its wording may change without touching
            // this table, as long as verifier still appends it to the message.
            EXPECT_EQ(*refus, c.refus + nombres::lireSaisie(c.s.prix).erreur);
            continue;
        }
        // An accepted entry has no message and compares as an empty text.
        EXPECT_EQ(refus.value_or(QString()), c.refus) << c.s.prix.toStdString();
        if (!refus) EXPECT_DOUBLE_EQ(prix, c.prix);
    }
}

TEST_F(ArticlesLocation, PrixEtDatesAffiches)
{
    // FCFA is shown as FC. Start and end are checked apart so that the thousands separator between
    // 1 and 500 is left open.
    EXPECT_TRUE(li::prix(1500.0, "FCFA").startsWith("FC 1"));
    EXPECT_TRUE(li::prix(1500.0, "FCFA").endsWith("500,00"));
    EXPECT_EQ(li::prix("12.5", "EURO"), QString::fromUtf8("€ 12,50"));
    // A missing price and an unreadable one both show as zero, and a currency without a symbol of
    // its own, such as CDF, shows its code.
    EXPECT_EQ(li::prix(QVariant(), "USD"), "$ 0,00");
    EXPECT_EQ(li::prix("x", "CDF"), "CDF 0,00");
    EXPECT_EQ(li::date("2026-12-18 09:30:15"), "18/12/2026 09:30");
    // A date that cannot be read is shown as it was stored, and a missing one as nothing.
    EXPECT_EQ(li::date("hier"), "hier");
    EXPECT_EQ(li::date(QVariant()), "");
}

TEST_F(ArticlesLocation, RechercheSurChaqueChamp)
{
    const QVariantList l = {
        QVariantMap{{"designation", "Camion benne"}, {"categorie", "VEHICULE"}, {"type_tarification", "JOUR"}, {"devise", "USD"}, {"prix_unitaire", 250.0}},
        QVariantMap{{"designation", "Grue"}, {"categorie", "ENGINS"}, {"type_tarification", "MOIS"}, {"devise", "FC"}, {"prix_unitaire", 1500.0}},
        QVariantMap{{"designation", "Tente"}, {"categorie", "EVENEMENTIEL"}, {"type_tarification", "HEURE"}, {"devise", "EURO"}, {"prix_unitaire", 40.0}},
    };
    // Case is ignored, and one text is looked for in several fields: "usd" finds a currency,
    // "MoIs" a rate, "engins" a category. Prices are searched as text with their decimal, which is
    // why both "250" and "1500.0" find their item. An empty search keeps the whole list in order.
    const QList<QPair<QString, QStringList>> cas = {{"", {"Camion benne", "Grue", "Tente"}},
                                                    {"usd", {"Camion benne"}},
                                                    {"MoIs", {"Grue"}},
                                                    {"engins", {"Grue"}},
                                                    {"250", {"Camion benne"}},
                                                    {"1500.0", {"Grue"}},
                                                    {"zzz", {}}};
    for (const auto& c : cas) EXPECT_EQ(noms(li::filtrer(l, c.first)), c.second) << c.first.toStdString();
}

TEST_F(ArticlesLocation, AjoutLocalEtClesDistinctesDansLaSeconde)
{
    const QString a = attendre(li::ajouter(saisie("Camion", "12,5")));
    const QString b = attendre(li::ajouter(saisie("Grue", "300", "ENGINS", "MOIS", "FC")));
    // The creation second and four random characters: two items of one second stay apart.
    for (const QString& k : {a, b}) {
        // Fourteen digits for 2026-12-18 09:30:15, then the four characters, make 18.
        EXPECT_EQ(k.size(), 18) << k.toStdString();
        EXPECT_TRUE(k.startsWith("20261218093015")) << k.toStdString();
    }
    EXPECT_NE(a, b);
    const auto r = ligne(a);
    EXPECT_EQ(r.value("code").toString(), a);
    EXPECT_EQ(r.value("etat").toString(), "DISPONIBLE");
    // The form has no field for the deposit, so a new item starts at zero.
    EXPECT_DOUBLE_EQ(r.value("caution_defaut").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(r.value("prix_unitaire").toDouble(), 12.5);
    EXPECT_EQ(r.value("status").toString(), "0");
    EXPECT_EQ(r.value("etat_sync").toString(), "no");
    EXPECT_EQ(r.value("idm").toString(), "M1");
    EXPECT_EQ(r.value("id_suc").toString(), "S1");
    // Another branch does not change how the key begins: that part comes from the second alone.
    prefs().setString("idsuc", "S2");
    EXPECT_TRUE(attendre(li::ajouter(saisie("Tente", "5"))).startsWith("20261218093015"));
}

TEST_F(ArticlesLocation, ModificationEtSuppressionMarqueesPourEnvoi)
{
    const QString iu = attendre(li::ajouter(saisie("Camion", "100")));
    const qint64 id = ligne(iu).value("id").toLongLong();
    // The row is put in the state of an item already sent and now rented. Marked 'ok' here, it can
    // be 'no' afterwards only if the edit marked it again.
    bdd().rawUpdate("UPDATE loc_items SET etat = 'LOUE', occupant = 'Kasongo', caution_defaut = 50, etat_sync = 'ok' WHERE id = ?", {id});
    attendre(li::modifier(id, saisie("Camion benne", "120", "MATERIEL", "SEMAINE", "EURO")));
    auto r = ligne(iu);
    EXPECT_EQ(r.value("designation").toString(), "Camion benne");
    EXPECT_EQ(r.value("categorie").toString(), "MATERIEL");
    EXPECT_EQ(r.value("type_tarification").toString(), "SEMAINE");
    EXPECT_EQ(r.value("devise").toString(), "EURO");
    EXPECT_DOUBLE_EQ(r.value("prix_unitaire").toDouble(), 120.0);
    EXPECT_EQ(r.value("code").toString(), iu);
    // An edit writes the five fields of the form and leaves the rest: losing etat or occupant
    // would free an item that is still rented.
    EXPECT_EQ(r.value("etat").toString(), "LOUE");
    EXPECT_EQ(r.value("occupant").toString(), "Kasongo");
    EXPECT_DOUBLE_EQ(r.value("caution_defaut").toDouble(), 50.0);
    EXPECT_EQ(r.value("etat_sync").toString(), "no");

    // Back to 'ok', so that the mark checked next comes from the deletion and not from the edit
    // before it.
    bdd().rawUpdate("UPDATE loc_items SET etat_sync = 'ok' WHERE id = ?", {id});
    attendre(li::supprimer(id));
    r = ligne(iu);
    // The row stays in the table with status '1', waiting for upload, while the list no longer
    // shows it.
    EXPECT_EQ(r.value("status").toString(), "1");
    EXPECT_EQ(r.value("etat_sync").toString(), "no");
    EXPECT_TRUE(attendre(li::charger()).isEmpty());
}

TEST_F(ArticlesLocation, ExportPuisImportParCle)
{
    EXPECT_EQ(attendre(li::exporter()).message, "Aucun article de location à synchroniser");
    const QString a = attendre(li::ajouter(saisie("Camion", "100")));
    const QString b = attendre(li::ajouter(saisie("Tente", "20")));
    // Deleted before it was ever sent, the tent must still reach the server.
    attendre(li::supprimer(ligne(b).value("id").toLongLong()));
    serveur().garderRequetes(10);
    const auto e = attendre(li::exporter());
    EXPECT_TRUE(e.succes) << e.message.toStdString();
    EXPECT_EQ(e.message, "Articles de location synchronisés avec succès !");
    const auto envois = serveur().requetesVers("/zolt/mob/sync_loc_items.php");
    // Both items travel in one request.
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.first().champ("idm"), "M1");
    EXPECT_EQ(envois.first().champ("idsuc"), "S1");
    const auto stockees = demo::transport::lignesTransport(serveur(), "loc_items", "M1");
    ASSERT_EQ(stockees.size(), 2);   // the deleted item is sent too
    EXPECT_EQ(stockees.last().value("status").toString(), "1");
    // What went is marked sent: a second export has nothing to carry.
    EXPECT_EQ(ligne(a).value("etat_sync").toString(), "ok");
    EXPECT_EQ(ligne(b).value("etat_sync").toString(), "ok");
    EXPECT_EQ(attendre(li::exporter()).message, "Aucun article de location à synchroniser");
    // Still one request: with nothing to send, the export answers without calling the server.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_loc_items.php").size(), 1);

    // The server's copy changes, and holds an item this device never had, numbered like a local one.
    demo::transport::ajouterLigneTransport(serveur(), "loc_items", {{"id", 900}, {"iu", "20261201080000"}, {"idm", "M1"}, {"id_suc", "S1"},
                                                                   {"designation", "Groupe électrogène"}, {"status", "0"}, {"etat", "DISPONIBLE"}});
    serveur().stockage().execute("UPDATE loc_items SET designation = 'Camion 10 t' WHERE iu = ?", {a});
    // The server brings back the tent, whose local row is deleted but marked sent, so the import
    // may replace it.
    serveur().stockage().execute("UPDATE loc_items SET status = '0' WHERE iu = ?", {b});
    // This local item takes id 900, which the server's new item also has. An import that matched
    // rows by id would overwrite it.
    bdd().insert("loc_items", {{"id", 900}, {"iu", "AUTRE"}, {"idm", "M1"}, {"id_suc", "S1"}, {"designation", "Local 900"}, {"status", "0"}});
    // Written straight to the table, so the row keeps its 'ok' mark. The renter is known on this
    // device alone, and the import must not blank it.
    bdd().rawUpdate("UPDATE loc_items SET occupant = 'Kasongo' WHERE iu = ?", {b});
    // The camion changed here since, not sent yet: its change goes up before any copy comes down.
    attendre(li::modifier(ligne(a).value("id").toLongLong(), saisie("Camion rouge", "100")));
    const auto i = attendre(li::importer());
    EXPECT_TRUE(i.succes) << i.message.toStdString();
    EXPECT_EQ(i.message, "Articles de location importés avec succès !");
    // The name typed here wins over the server's "Camion 10 t", and the row is still marked as
    // waiting.
    EXPECT_EQ(ligne(a).value("designation").toString(), "Camion rouge");
    EXPECT_EQ(ligne(a).value("etat_sync").toString(), "no");
    // The tent, sent deleted, took the server's later copy, marked as received; its renter stays.
    EXPECT_EQ(ligne(b).value("status").toString(), "0");
    EXPECT_EQ(ligne(b).value("occupant").toString(), "Kasongo");
    EXPECT_EQ(ligne(b).value("etat_sync").toString(), "ok");
    EXPECT_EQ(ligne("AUTRE").value("designation").toString(), "Local 900");
    const auto nouveau = ligne("20261201080000");
    EXPECT_EQ(nouveau.value("designation").toString(), QString::fromUtf8("Groupe électrogène"));
    EXPECT_EQ(nouveau.value("etat_sync").toString(), "ok");
    // Id 900 being taken by the other item, the received one gets an id of this device and keeps
    // its key.
    EXPECT_NE(nouveau.value("id").toLongLong(), 900);
    // The truck, the tent, the local item 900 and the generator: nothing doubled, nothing
    // overwritten.
    EXPECT_EQ(local("SELECT COUNT(*) AS n FROM loc_items").first().value("n").toInt(), 4);
}

TEST_F(ArticlesLocation, EchangesRefusesOuEnPanne)
{
    // There must be something to send, or the export would stop before reaching the server and its
    // forced answers.
    attendre(li::ajouter(saisie("Camion", "100")));
    serveur().forcer("/zolt/mob/sync_loc_items.php", demo::Reponse::erreur("Base indisponible"));
    EXPECT_EQ(attendre(li::exporter()).message, "Erreur : Base indisponible");
    serveur().forcer("/zolt/mob/sync_loc_items.php", demo::Reponse::brut("{}", "application/json", 500));
    // The item is still waiting after the first failure: had it been marked sent, this export
    // would say there is nothing to synchronise instead of giving the server's status.
    EXPECT_EQ(attendre(li::exporter()).message, "Erreur serveur : 500");
    // An error without a message of its own gives a fixed text.
    serveur().forcer("/zolt/mob/recuperer_loc_items.php", demo::Reponse::json({{"status", "error"}}));
    EXPECT_EQ(attendre(li::importer()).message, QString::fromUtf8("Aucune donnée"));
    // Earlier requests are forgotten, so the empty list below speaks of the import without a
    // branch alone: it is refused before anything is sent.
    serveur().oublierRequetes();
    serveur().garderRequetes(10);
    prefs().setString("idsuc", "");
    EXPECT_EQ(attendre(li::importer()).message, "ID utilisateur ou succursale manquant !");
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/recuperer_loc_items.php").isEmpty());
}

TEST_F(ArticlesLocation, EnLigneSurLaCopieDuServeur)
{
    enLigne(true);
    attendre(li::ajouter(saisie("Camion", "100")));
    // Online, the item goes to the server and no local copy is kept.
    EXPECT_TRUE(local("SELECT * FROM loc_items").isEmpty());
    auto stockees = demo::transport::lignesTransport(serveur(), "loc_items", "M1");
    ASSERT_EQ(stockees.size(), 1);
    EXPECT_TRUE(stockees.first().value("iu").toString().startsWith("20261218093015"));
    EXPECT_EQ(stockees.first().value("iu").toString().size(), 18);
    attendre(li::ajouter(saisie("Grue", "300")));
    stockees = demo::transport::lignesTransport(serveur(), "loc_items", "M1");
    ASSERT_EQ(stockees.size(), 2);
    EXPECT_TRUE(stockees.last().value("iu").toString().startsWith("20261218093015"));
    EXPECT_NE(stockees.last().value("iu"), stockees.first().value("iu"));
    // The ids used here are those of the server's rows, since the functions work on its copy in
    // this mode.
    attendre(li::supprimer(stockees.last().value("id").toLongLong()));
    const auto lus = attendre(li::charger());
    ASSERT_EQ(noms(lus), QStringList{"Camion"});
    const qint64 id = lus.first().toMap().value("id").toLongLong();
    attendre(li::modifier(id, saisie("Camion benne", "110")));
    EXPECT_EQ(noms(attendre(li::charger())), QStringList{"Camion benne"});
    attendre(li::supprimer(id));
    EXPECT_TRUE(attendre(li::charger()).isEmpty());
    // Online too, a deletion leaves the row in place with status '1', and it is the reading that
    // leaves it out.
    EXPECT_EQ(demo::transport::lignesTransport(serveur(), "loc_items", "M1").first().value("status").toString(), "1");
}

TEST_F(ArticlesLocation, EcranVideRechercheEtAjout)
{
    auto* p = ouvrir();
    auto* vide = trouver<QLabel>(p, "texteVide");
    ASSERT_NE(vide, nullptr);
    EXPECT_EQ(vide->text(), "Aucun article trouvé");
    EXPECT_FALSE(trouver<QPushButton>(p, "effacerRecherche")->isVisible());

    cliquer(p, "ajouterArticle");
    auto* feuille = f->superpose("formulaireArticle");
    ASSERT_NE(feuille, nullptr);
    saisir(feuille, "champDesignation", "Camion benne");
    saisir(feuille, "champPrix", "abc");
    cliquer(feuille, "sauverArticle");
    // Refused with its reason: the sheet stays with what was typed.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez entrer un prix valide. " + nombres::lireSaisie("abc").erreur); }));
    // A refused entry writes nothing.
    EXPECT_TRUE(local("SELECT * FROM loc_items").isEmpty());
    // The same object as before, so the sheet was not closed and opened again.
    ASSERT_EQ(f->superpose("formulaireArticle"), feuille);
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champPrix")->text(), "abc");
    cliquer(feuille, "annulerArticle");
    // The old sheet must be gone before the button is clicked again, or the search by name could
    // find it instead of the new one.
    ASSERT_TRUE(attendreQue([&] { return f->superpose("formulaireArticle") == nullptr; }));

    cliquer(p, "ajouterArticle");
    feuille = f->superpose("formulaireArticle");
    ASSERT_NE(feuille, nullptr);
    // The floating button opens an empty form.
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champDesignation")->text(), "");
    saisir(feuille, "champDesignation", "Camion benne");
    saisir(feuille, "champPrix", "250");
    choisir(feuille, "champDevise", "FCFA");
    choisir(feuille, "champCategorie", "ENGINS");
    cliquer(feuille, "sauverArticle");
    // The message alone is not enough: the list is read again after the save, so the wait also
    // covers the reload and the row it brings.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Article ajouté avec succès") && p->auRepos() && p->lignes().size() == 1; }));
    EXPECT_EQ(local("SELECT categorie FROM loc_items").first().value("categorie").toString(), "ENGINS");

    saisir(p, "rechercheArticles", "xyz");
    // The same label serves an empty register and a search without result, with the search quoted
    // in its text.
    EXPECT_EQ(vide->text(), "Aucun résultat pour \"xyz\"");
    EXPECT_TRUE(vide->isVisible());
    cliquer(p, "effacerRecherche");
    EXPECT_EQ(p->lignesAffichees().size(), 1);
    // The price is searched from the screen as well: 250 is found although the name does not hold
    // it.
    saisir(p, "rechercheArticles", "250");
    EXPECT_EQ(p->lignesAffichees().size(), 1);
    saisir(p, "rechercheArticles", "");
    patienter(50);
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when that
    // is not set. Nothing is checked on it.
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("articles_location_1366.png"));
}

TEST_F(ArticlesLocation, EcranModifieEtSupprimeApresConfirmation)
{
    attendre(li::ajouter(saisie("Camion", "100")));
    auto* p = ouvrir(760);
    ASSERT_EQ(p->lignes().size(), 1);
    entreeMenu(p, "menuArticle", "actionModifier");
    auto* feuille = f->superpose("formulaireArticle");
    ASSERT_NE(feuille, nullptr);
    // The stored 100.0 comes back into the form as "100". It is left untouched, so the save reads
    // this prefilled text again.
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champPrix")->text(), "100");
    saisir(feuille, "champDesignation", "Camion 10 t");
    cliquer(feuille, "sauverArticle");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Article modifié avec succès") && p->auRepos(); }));
    EXPECT_EQ(noms(p->lignes()), QStringList{"Camion 10 t"});

    // Refused, then confirmed.
    for (const QString bouton : {"boutonAnnulerSuppression", "boutonConfirmerSuppression"}) {
        // Cards replaced by a reload wait for their deletion. Without this, the search for
        // menuArticle could return a card of the former list.
        oublierAnciennesCartes();
        entreeMenu(p, "menuArticle", "actionSupprimer");
        QMessageBox* q = nullptr;
        // The dialog is looked for until it appears, and the search itself fills q for the click
        // that follows.
        ASSERT_TRUE(attendreQue([&] { return (q = f->superpose<QMessageBox>("confirmationSuppression")) != nullptr; }));
        cliquer(q, bouton);
        // In the first round this ends with the item still there: had cancelling deleted it, the
        // second round would find no menu to open.
        EXPECT_TRUE(attendreQue([&] { return !f->superpose<QMessageBox>("confirmationSuppression") && p->auRepos(); }));
    }
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Article supprimé avec succès") && p->lignes().isEmpty(); }));
    // The list is empty but the row remains, marked as deleted.
    EXPECT_EQ(local("SELECT status FROM loc_items").first().value("status").toString(), "1");
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("articles_location_760.png"));
}
