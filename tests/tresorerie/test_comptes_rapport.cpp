// The treasury accounts (store and screen, upload and download) and the treasury report (local
// and online gathering, rows, running balances, totals, the PDF and its screen).
#include "outils_tresorerie.h"
#include "tresorerie/comptes_tresorerie.h"
#include "tresorerie/gestion_compte.h"
#include "tresorerie/rapport_caisse_donnees.h"
#include "tresorerie/rapportcaisse.h"
#include "plateforme/dossiers.h"
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

namespace rc = rapport_caisse;
namespace ct = comptes_tresorerie;

class Comptes : public AvecTresorerie {
protected:
    // Inserts straight into the table, without the checks of the screen, so tests can create
    // duplicate names and rows already deleted (status 1).
    qint64 compte(const QString& nom, const QString& idm = "M1", int statut = 0)
    {
        return bdd().insert("compte_tresorerie", {{"compte", nom}, {"idm", idm}, {"status", statut}});
    }
    // Reads through ct::vivants, so a deleted account is missing here even though its row is still
    // in the table.
    QStringList noms()
    {
        QStringList r;
        for (const auto& l : ct::vivants("M1")) r << l.value("compte").toString();
        return r;
    }
};

// A duplicate means the same name for the same merchant; the same name under another merchant is a
// separate account.
TEST_F(Comptes, DuplicatesCollapsePerNameAndMerchantKeepingTheLiveRowWithTheSmallestId)
{
    // Inserted first so that the deleted row has the smallest id. Keeping the smallest id without
    // looking at the status would then keep the wrong row.
    const qint64 morte = compte("Cash", "M1", 1);
    const qint64 vive = compte("Cash");
    compte("Cash");
    const qint64 autre = compte("Cash", "M2");
    compte("MPESA");
    // Of the five rows, the deleted "Cash" and the second live "Cash" of M1 go. The first live
    // one, that of M2 and "MPESA" stay.
    EXPECT_EQ(ct::supprimerDoublons(), 2);
    const Lignes restent = bdd().rawQuery("SELECT id FROM compte_tresorerie WHERE compte = 'Cash' ORDER BY id");
    ASSERT_EQ(restent.size(), 2);
    EXPECT_EQ(restent.at(0).value("id").toLongLong(), vive);
    EXPECT_EQ(restent.at(1).value("id").toLongLong(), autre);
    EXPECT_NE(restent.at(0).value("id").toLongLong(), morte);
    // A name only deleted keeps its smallest row.
    compte("Wave", "M1", 1);
    compte("Wave", "M1", 1);
    ct::supprimerDoublons();
    EXPECT_EQ(bdd().rawQuery("SELECT id FROM compte_tresorerie WHERE compte = 'Wave'").size(), 1);
}

TEST_F(Comptes, TheTableIsRebuiltOnlyWhenAnotherConstraintIsLeft)
{
    compte("Cash");
    // The table as the application creates it needs no rebuild, and false tells so.
    EXPECT_FALSE(ct::retirerContraintes());
    bdd().execute("DROP TABLE compte_tresorerie");
    // Here the name alone is unique, so a second merchant could not have its own "Cash" until the
    // rebuild.
    bdd().execute("CREATE TABLE compte_tresorerie (id INTEGER PRIMARY KEY AUTOINCREMENT, compte TEXT UNIQUE, idm TEXT, status INTEGER DEFAULT 0)");
    // The table was replaced behind the service's back, so the columns it remembers must be
    // forgotten before the next use.
    DatabaseService::viderCacheColonnes();
    // The explicit id 7 shows that the rebuild copies ids: a renumbered single row would get 1.
    bdd().execute("INSERT INTO compte_tresorerie (id, compte, idm, status) VALUES (7, 'Cash', 'M1', 0)");
    EXPECT_TRUE(ct::retirerContraintes());
    // The same name is now accepted for another merchant; ids are kept.
    compte("Cash", "M2");
    EXPECT_EQ(colonne("SELECT id FROM compte_tresorerie WHERE idm = 'M1'"), "7");
    // A second run finds nothing left to remove, so the operation can be repeated without
    // rebuilding again.
    EXPECT_FALSE(ct::retirerContraintes());
}

TEST_F(Comptes, AFileWithoutTheTableGetsTheSixDefaultsAndSystemAccountsCannotBeDeleted)
{
    bdd().execute("DROP TABLE compte_tresorerie");
    DatabaseService::viderCacheColonnes();
    // Opening the screen is enough to bring back the dropped table and its default accounts; the
    // test waits for the end of the loading before it counts.
    auto* e = ouvrir<GestionCompteScreen>([](auto* s) { return s->ouvert() && !s->chargement(); });
    EXPECT_EQ(e->nombre(), 6);
    EXPECT_EQ(trouver<QLabel>(e, "nombreComptes")->text(), "6 comptes");
    ASSERT_TRUE(attendreQue([e] { return e->comptes().size() == 6; }));
    struct Cas {
        const char* nom;
        bool systeme;
    };
    // The comparison is exact, including case: "Cash" is a system account but "cash" is not, and
    // "Wave" is an ordinary one.
    for (const Cas& c : {Cas{"Cash", true}, Cas{"cash", false}, Cas{"AfriMoney", true}, Cas{"Wave", false}})
        EXPECT_EQ(ct::estParDefaut(c.nom), c.systeme) << c.nom;
    // A system account has an information button, which explains why it stays.
    cliquer(e, "info_Cash");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueInformation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("dialogueInformation"), "texte")->text(),
              "\"Cash\" est un compte système et ne peut pas être supprimé.");
    cliquer(dialogue<QDialog>("dialogueInformation"), "OK");
}

// The account "Ancien" is deleted before the screen opens, to show that a deleted name is still
// taken.
TEST_F(Comptes, AddingTrimsTheNameRefusesATakenOneAndDeletingKeepsTheRow)
{
    compte("Ancien", "M1", 1);
    auto* e = ouvrir<GestionCompteScreen>([](auto* s) { return s->ouvert() && !s->chargement(); });
    e->ajouterParDialogue();
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueNouveauCompte") != nullptr; }));
    QDialog* d = dialogue<QDialog>("dialogueNouveauCompte");
    cliquer(d, "Enregistrer");   // empty: nothing happens
    EXPECT_TRUE(d->isVisible());
    // The spaces around the name must be gone when it is stored: noms() below looks for exactly
    // "Wave".
    saisir(d, "nomCompte", " Wave ");
    cliquer(d, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Compte créé avec succès !"); }));
    ASSERT_TRUE(attendreQue([&] { return noms().contains("Wave"); }));
    // Only live accounts are counted, so "Wave" makes 1 and the deleted "Ancien" adds nothing.
    EXPECT_TRUE(attendreQue([e] { return e->nombre() == 1; }));
    // Calls the screen's method directly, without the dialog. The refusal leaves the old row as it
    // was: its status stays 1, so adding the name again does not revive the account.
    attendre(e->_addCompte("Ancien"));
    EXPECT_TRUE(f->aAffiche("Ce compte existe déjà !"));
    EXPECT_EQ(colonne("SELECT status FROM compte_tresorerie WHERE compte = 'Ancien'"), "1");
    // Deleting keeps the row with status 1 and still uploads it.
    const QVariant id = bdd().rawQuery("SELECT id FROM compte_tresorerie WHERE compte = 'Wave'").value(0).value("id");
    attendre(e->_deleteCompte(id));
    EXPECT_TRUE(f->aAffiche("Compte supprimé avec succès"));
    EXPECT_EQ(colonne("SELECT status FROM compte_tresorerie WHERE compte = 'Wave'"), "1");
    // The row is still in the table, but the screen no longer counts it.
    EXPECT_EQ(e->nombre(), 0);
    attendre(e->envoiComptes());
    // Deleted accounts are part of the upload, which is how the server learns of the deletion.
    // "Ancien" had status 1 from the start and must be there too.
    const QString envoye = serveur().requetesVers("/zolt/mob/sync_comptetreso.php").value(0).champ("comptes");
    EXPECT_TRUE(envoye.contains("\"Wave\"") && envoye.contains("\"Ancien\"")) << envoye.toStdString();
}

// Each name covers one case of the merge: known here only, deleted here but live on the server,
// and new here with or without a status.
TEST_F(Comptes, TheDownloadLetsTheServerStatusWinAndNeverDeletesALocalName)
{
    compte("Local seul");
    // Deleted here while the server says "0", so the download brings it back to life.
    compte("MPESA", "M1", 1);
    demo::stockerLignes(serveur(), "compte_tresorerie", "M1",
                        {QJsonObject{{"iu", "MPESA"}, {"compte", "MPESA"}, {"idm", "M1"}, {"status", "0"}},
                         QJsonObject{{"iu", "Wave"}, {"compte", "Wave"}, {"idm", "M1"}},
                         QJsonObject{{"iu", "Cash"}, {"compte", "Cash"}, {"idm", "M1"}, {"status", "1"}}});
    // "Wave" comes without a status and counts as live. "Cash" is new here and arrives with status
    // 1: its row is stored, but it does not appear among the live names.
    EXPECT_TRUE(attendre(ct::recevoir("M1")));
    EXPECT_EQ(noms(), QStringList({"Local seul", "MPESA", "Wave"}));
    EXPECT_EQ(colonne("SELECT status FROM compte_tresorerie WHERE compte = 'Cash'"), "1");
    // An export with no row at all for the merchant is an error.
    EXPECT_THROW(attendre(ct::envoyer("M9")), std::runtime_error);
}

// The helpers below write one row in each source of the report, all for merchant M1 and branch S1.
// Their dates fall inside the period that filtres() sets.
class RapportCaisse : public AvecTresorerie {
protected:
    // Two identical calls give two distinct sales, because each row gets its own iu from the
    // counter below.
    void vente(const QString& produit, double pv, const QString& devise = "FC", const QString& jour = "2026-03-05", const QString& facture = "F1",
               const QString& client = "Client A", const QString& user = "kasa@boutique.cd", const QString& mode = "Cash")
    {
        bdd().insert("ventes", {{"produit", produit}, {"tot_pv", pv}, {"remise", 0}, {"tva", 0}, {"devise", devise}, {"date_operation", jour},
                                {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"client", client}, {"facture", facture}, {"id_user", user},
                                {"mode_paiement", mode}, {"iu", QString::number(qrand())}});
    }
    // The amount is a QVariant so that a test can store an empty text. The user is a name ("Kasa")
    // here, while the other sources hold an email, so a filter by email has to be translated for
    // the expenses.
    void depense(const QString& motif, const QVariant& montant, const QString& devise = "FC", const QString& jour = "2026-03-06",
                 const QString& user = "Kasa")
    {
        bdd().insert("depenses", {{"motif", motif}, {"montant", montant}, {"devise", devise}, {"date_operation", jour}, {"status", "0"}, {"idm", "M1"},
                                  {"id_suc", "S1"}, {"beneficiaire", "Bailleur"}, {"user", user}, {"mode_paiement", "Cash"}, {"iu", motif}});
    }
    // The iu joins invoice and amount: F9 with 30 gives "F930". Two payments of the same amount on
    // one invoice would therefore share their iu.
    void journalier(const QString& facture, double montant, const QString& client = "Client A", const QString& jour = "2026-03-07")
    {
        bdd().insert("journaliers", {{"facture", facture}, {"montant", montant}, {"devise", "FC"}, {"date_operation", jour}, {"status", "0"},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"client", client}, {"iduser", "kasa@boutique.cd"}, {"mode_paiement", "Cash"},
                                     {"iu", facture + QString::number(montant)}});
    }
    // A counter and not a random number: it gives 1, 2, 3 and so on, unique within the run because
    // the static variable is kept between tests.
    static int qrand()
    {
        static int n = 0;
        return ++n;
    }
    // The period is the whole of March 2026 for branch S1. "Tous" means no restriction, for the
    // user as for the account.
    rc::Filtres filtres(const QString& utilisateur = "Tous", const QString& compte = "Tous")
    {
        rc::Filtres f;
        f.debut = "2026-03-01";
        f.fin = "2026-03-31";
        f.utilisateur = utilisateur;
        f.compte = compte;
        f.idSuc = "S1";
        return f;
    }
    // Keeps the order of the rows, so comparing the result checks the sort as well as the content.
    static QStringList libelles(const rc::Donnees& d)
    {
        QStringList r;
        for (const auto& l : d.lignes) r << l.libelle;
        return r;
    }
};

TEST_F(RapportCaisse, GathersEveryLocalSourceIntoRowsPerCurrency)
{
    // The opening balance is read on the first day of the period only. Counting the 999 of the
    // next day would give 1099 in place of 100.
    solde("s1", "2026-03-01", 100);
    solde("s2", "2026-03-02", 999);                // not the start day
    solde("s3", "2026-03-01", 7, "EURO");          // a currency only in the balances
    entree("a", "2026-03-03", "Apport", 50);
    // The three "Pain" sales make one line of 10 + 15 + 5 = 30, even though the last is on invoice
    // F2: the invoice does not split a group.
    vente("Pain", 10);
    vente("Pain", 15);
    vente("Pain", 5, "FC", "2026-03-05", "F2");     // same client, product, currency: one line
    depense("Loyer", 20, "USD");
    depense("Vide", QString(""), "FC", "2026-03-07");   // an empty amount counts 0
    journalier("F9", 30, "Client B", "2026-03-08");
    // A credit invoice settled through a ticket counts once, through the ticket.
    vente("Lait", 40, "FC", "2026-03-08", "F9", "Client B");
    const rc::Donnees d = rc::donneesLocales(rc::lireReglages(), filtres());
    // Currencies follow their first appearance in the rows: FC with "Apport", USD with "Loyer".
    // EURO has no movement and comes last, from the balances.
    EXPECT_EQ(d.devises, QStringList({"FC", "USD", "EURO"}));
    EXPECT_EQ(d.soldesInitiaux.value("FC"), 100.0);
    EXPECT_EQ(d.soldesInitiaux.value("EURO"), 7.0);
    // "Lait" is missing because its invoice F9 has a payment. Only the 30 received counts and not
    // the 40 sold, or the same money would enter twice.
    EXPECT_EQ(libelles(d), QStringList({"Apport", "Pain", "Loyer", "Vide", "Paiement progressif pour la facture F9"}));
    const auto tot = rc::totaux(d.lignes, d.devises);
    // Supply 50, grouped sales 30 and ticket 30 make 110. The outflow in FC stays 0, since "Vide"
    // has no amount and "Loyer" is in USD.
    EXPECT_EQ(tot.value("FC").entree, 50 + 30 + 30);
    EXPECT_EQ(tot.value("FC").sortie, 0.0);
    EXPECT_EQ(tot.value("USD").sortie, 20.0);
    EXPECT_EQ(tot.value("USD").solde, -20.0);
    // Works on a copy because ajouterLigneInitiale changes the data it is given.
    rc::Donnees avec = d;
    rc::ajouterLigneInitiale(avec);
    EXPECT_EQ(avec.lignes.first().libelle, "SOLDE INITIAL");
    // The opening row enters the totals as any other row: 100 + 110 = 210.
    EXPECT_EQ(rc::totaux(avec.lignes, avec.devises).value("FC").solde, 210.0);
    // One balance per row, including rows in another currency, which repeat the previous value:
    // 100, then +50 = 150, +30 = 180, unchanged for "Loyer" (USD) and "Vide" (0), then +30 = 210.
    EXPECT_EQ(rc::soldesCourants(avec, "FC"), QList<double>({100, 150, 180, 180, 180, 210}));
    // No row moves EURO after the opening, so its balance is still 7 on the last line.
    EXPECT_EQ(rc::soldesCourants(avec, "EURO").last(), 7.0);
}

TEST_F(RapportCaisse, TheUserAndAccountFiltersRestrictEverySource)
{
    // Links the email to the name "Autre". Without it the filter on the email could not find the
    // expense, which is recorded under the name.
    bdd().insert("login", {{"email", "autre@boutique.cd"}, {"nom", "Autre"}, {"idm", "M1"}});
    solde("s1", "2026-03-01", 100, "FC", "no", "autre@boutique.cd");
    solde("s2", "2026-03-01", 5, "FC", "no", "kasa@boutique.cd", "MPESA");
    entree("a", "2026-03-03", "Par Kasa", 50);
    entree("b", "2026-03-04", "Par Autre", 60, "FC", "S1", "0", "no", "Cash", "autre@boutique.cd");
    entree("c", "2026-03-04", "En MPESA", 70, "FC", "S1", "0", "no", "MPESA");
    depense("Dépense Autre", 9, "FC", "2026-03-06", "Autre");
    struct Cas {
        QString utilisateur, compte;
        QStringList libelles;
        double soldeFc;
    };
    // Balances obey the same filters as the rows: 100 + 5 = 105 without a filter, 100 for the
    // other user, 5 for MPESA. The last case gives 0, because Kasa's only balance is on MPESA and
    // the 100 belongs to the other user.
    const Cas cas[] = {{"Tous", "Tous", {"Par Kasa", "Par Autre", "En MPESA", "Dépense Autre"}, 105},
                       {"autre@boutique.cd", "Tous", {"Par Autre", "Dépense Autre"}, 100},
                       {"Tous", "MPESA", {"En MPESA"}, 5},
                       {"kasa@boutique.cd", "Cash", {"Par Kasa"}, 0}};
    for (const Cas& c : cas) {
        const rc::Donnees d = rc::donneesLocales(rc::lireReglages(), filtres(c.utilisateur, c.compte));
        EXPECT_EQ(libelles(d), c.libelles) << c.utilisateur.toStdString() << " " << c.compte.toStdString();
        EXPECT_EQ(d.soldesInitiaux.value("FC"), c.soldeFc) << c.utilisateur.toStdString() << " " << c.compte.toStdString();
    }
    EXPECT_EQ(rc::nomCaissier(rc::lireReglages(), "autre@boutique.cd"), "Autre");
    // An email with no login row is shown as it is, so the report still names someone.
    EXPECT_EQ(rc::nomCaissier(rc::lireReglages(), "inconnu@x.cd"), "inconnu@x.cd");
    EXPECT_EQ(rc::nomCaissier(rc::lireReglages(), "Tous"), "Tous les utilisateurs");
}

// Runs one set of rows through both paths and compares the results, so a rule changed on one side
// only fails here.
TEST_F(RapportCaisse, TheServerGathersTheSameReportAsTheLocalTables)
{
    solde("s1", "2026-03-01", 100);
    entree("a", "2026-03-03", "Apport", 50, "USD");
    depense("Loyer", 20);
    // Gathered before the switch to online mode, to serve as the reference.
    const rc::Donnees local = rc::donneesLocales(rc::lireReglages(), filtres());
    // The same rows held by the server.
    for (const char* table : {"solde_caisse", "approvisionner_caisse", "depenses"}) {
        QList<QJsonObject> lignes;
        // Copies the local rows whole, with every column, so that both sides work on equal data.
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM ") + table)) lignes << QJsonObject::fromVariantMap(l);
        demo::stockerLignes(serveur(), table, "M1", lignes);
    }
    // The settings are read again by lireReglages on the next line; changing the preference after
    // that call would have no effect on it.
    prefs().setString("internet_only", "oui");
    const rc::Donnees enLigne = attendre(rc::donnees(rc::lireReglages(), filtres()));
    EXPECT_EQ(enLigne.devises, local.devises);
    EXPECT_EQ(enLigne.soldesInitiaux, local.soldesInitiaux);
    EXPECT_EQ(libelles(enLigne), libelles(local));
    // Compares each currency on its own, since a single sum could hide two opposite differences.
    for (const QString& d : local.devises) {
        EXPECT_EQ(rc::totaux(enLigne.lignes, enLigne.devises).value(d).solde, rc::totaux(local.lignes, local.devises).value(d).solde) << d.toStdString();
    }
    // Offline, the service is never called.
    rc::Reglages horsLigne = rc::lireReglages();
    // The preference still says "oui"; the flag in the settings alone is enough to stop the call,
    // which fails with an exception and not with an empty answer.
    horsLigne.enLigne = false;
    EXPECT_THROW(attendre(rc::appel(horsLigne, "get_users", {})), std::runtime_error);
}

TEST_F(RapportCaisse, TheDocumentIsLandscapeWithThreeColumnsPerCurrencyAndTheTotals)
{
    rc::Donnees d;
    d.devises = {"FC", "USD"};
    d.soldesInitiaux.insert("FC", 100);
    // The rows are given in the raw form, one map per movement, and formater turns them into
    // report lines. One inflow in FC and one outflow in USD fill both kinds of column.
    d.lignes = rc::formater({{{"type", "approvisionnement"}, {"libelle", "Apport"}, {"client", "Mbuyi"}, {"date_operation", "2026-03-03"}, {"devise", "FC"},
                              {"montant", 1500}},
                             {{"type", "depense"}, {"libelle", "Loyer"}, {"client", "Bailleur"}, {"date_operation", "2026-03-04"}, {"devise", "USD"},
                              {"montant", 20}}},
                            d.devises, "FC");
    rc::ajouterLigneInitiale(d);
    // The fields are filled by position. The last one is the account, which the end of the test
    // replaces.
    const rc::Entete e{"Kasa Market", "12 avenue", "099", "2026-03-01", "2026-03-31", "Tous les utilisateurs", "Gombe", "Tous"};
    const QByteArray pdf = rc::document(e, d);
    // These are the sides of an A4 page in points, with the long one as the width.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 841.89, 0.5);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 595.28, 0.5);
    const QString texte = pdftotext(pdf);
    // "1 600,00" is the opening 100 plus the 1500 received, written with a space between thousands
    // and a decimal comma. "-20,00" is the USD balance, which had no opening amount.
    for (const QString& attendu : {QString("Rapport de Trésorerie"), QString("Période: 2026-03-01 - 2026-03-31"), QString("Caissier: Tous les utilisateurs"),
                                   QString("Succursale: Gombe"), QString("Entrée FC"), QString("Sortie USD"), QString("Solde USD"), QString("SOLDE INITIAL"),
                                   QString("1 600,00"), QString("TOTAUX"), QString("-20,00")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();
    // The account line appears only when one account is chosen; with "Tous" it is left out.
    EXPECT_FALSE(texte.contains("Compte :"));
    rc::Entete avecCompte = e;
    avecCompte.compte = "MPESA";
    EXPECT_TRUE(pdftotext(rc::document(avecCompte, d)).contains("Compte : MPESA"));
}

// The report read a row at a time from the tables is the document of the rows gathered whole:
// on a shared day the sources keep their order (supplies, sales, expenses, payments), the
// currencies their order of appearance (one only in the opening balances last), the filters
// and the opening row the same.
TEST_F(RapportCaisse, TheReportReadRowByRowIsTheDocumentOfTheRowsGatheredWhole)
{
    bdd().insert("login", {{"email", "autre@boutique.cd"}, {"nom", "Autre"}, {"idm", "M1"}});
    solde("s1", "2026-03-01", 100);
    solde("s3", "2026-03-01", 7, "EURO");
    // The four rows of 5 March are inserted in the reverse of the expected order (payment,
    // expense, sale, supply), so the order of insertion cannot produce the right result by chance.
    journalier("F9", 30, "Client B", "2026-03-05");
    depense("Loyer", 20, "USD", "2026-03-05");
    vente("Pain", 10, "FC", "2026-03-05");
    entree("a", "2026-03-05", "Apport", 50, "CDF");
    entree("b", "2026-03-04", "Par Autre", 60, "FC", "S1", "0", "no", "Cash", "autre@boutique.cd");
    entree("c", "2026-03-06", "En MPESA", 70, "", "S1", "0", "no", "MPESA");
    depense("Vide", QString(""), "FC", "2026-03-02");
    vente("Lait", 40, "FC", "2026-03-08", "F9", "Client B");
    // The day after the end of the period: it must be absent from both documents.
    entree("d", "2026-04-01", "Hors période", 99);
    const rc::Entete e{"Kasa Market", "12 avenue", "099", "2026-03-01", "2026-03-31", "Tous les utilisateurs", "Gombe", "Tous"};
    // Repeats the comparison without a filter, then with a user and with an account, since the two
    // ways of reading apply the filters separately.
    for (const auto& [utilisateur, compte] : QList<QPair<QString, QString>>{{"Tous", "Tous"}, {"autre@boutique.cd", "Tous"}, {"Tous", "MPESA"}}) {
        rc::Donnees d = rc::donneesLocales(rc::lireReglages(), filtres(utilisateur, compte));
        // Must come before the comparison of the counts: the source includes the opening row in
        // nombre.
        rc::ajouterLigneInitiale(d);
        const rc::SourceLignes source = rc::sourceLocale(rc::lireReglages(), filtres(utilisateur, compte));
        const std::string cas = (utilisateur + " " + compte).toStdString();
        EXPECT_EQ(source.devises, d.devises) << cas;
        EXPECT_EQ(source.nombre, d.lignes.size()) << cas;
        // Any open device can receive the document; a memory buffer lets the test read it back
        // without a file.
        QBuffer flux;
        flux.open(QIODevice::WriteOnly);
        rc::ecrireDocument(flux, e, source);
        // The -layout option keeps the position of the words on the page, so a value that slips
        // into another column shows up as a difference.
        const QString lu = pdftotext(flux.data(), {"-layout"});
        EXPECT_EQ(lu, pdftotext(rc::document(e, d), {"-layout"})) << cas;
        EXPECT_FALSE(lu.contains(QStringLiteral("Hors période"))) << cas;
    }
    rc::Donnees d = rc::donneesLocales(rc::lireReglages(), filtres());
    // "Vide" on 2 March is the first row and puts FC first, even with no amount. CDF and USD
    // follow on 5 March in the order of their sources, and EURO exists only in the balances.
    EXPECT_EQ(d.devises, QStringList({"FC", "CDF", "USD", "EURO"}));
    EXPECT_EQ(libelles(d), QStringList({"Vide", "Par Autre", "Apport", "Pain", "Loyer", "Paiement progressif pour la facture F9", "En MPESA"}));
}

TEST_F(RapportCaisse, TheScreenAsksForDatesAndAUserAndKeepsTheEndAfterTheStart)
{
    // The role and the empty branch must be set before the screen opens, because it shows them at
    // once: all branches, with no right to change.
    prefs().setString("role", "Caissier");
    prefs().setString("idsuc", "");
    bdd().insert("login", {{"email", "kasa@boutique.cd"}, {"nom", "Kasa"}, {"idm", "M1"}});
    bdd().insert("compte_tresorerie", {{"compte", "MPESA"}, {"idm", "M1"}, {"status", 0}});
    auto* e = ouvrir<RapportCaisseScreen>([](auto* s) { return s->pret(); });
    EXPECT_EQ(trouver<QPushButton>(e, "succursale")->text(), "Toutes les succursales");
    EXPECT_EQ(trouver<QLineEdit>(e, "compte")->text(), "Tous");
    EXPECT_EQ(e->choixComptes(), QStringList({"Tous", "MPESA"}));
    // One login row and the choice "Tous", which stands at index 0 below.
    ASSERT_EQ(e->choixUtilisateurs().size(), 2);
    e->choisirDebut(QDate(2026, 3, 1));
    EXPECT_TRUE(e->choisirFin(QDate(2026, 3, 31)));
    // The dates are set but no user is chosen yet, so the generation stops with a message. "Tous"
    // has to be picked too; it is not assumed.
    cliquer(e, "generer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez sélectionner les dates et un utilisateur"); }));
    // 1 February is before the start of 1 March. The refusal keeps the previous end date and does
    // not clear it.
    EXPECT_FALSE(e->choisirFin(QDate(2026, 2, 1)));
    EXPECT_EQ(trouver<QLineEdit>(e, "dateFin")->text(), "2026-03-31");
    // A start later than the current end (2 April after 31 March) is accepted, and it is the end
    // that is emptied. A new one is needed before the report can be generated.
    e->choisirDebut(QDate(2026, 4, 2));
    EXPECT_EQ(trouver<QLineEdit>(e, "dateFin")->text(), "");
    EXPECT_TRUE(f->aAffiche("La date de fin ne peut pas être avant la date de début"));
    e->choisirUtilisateur(1);
    EXPECT_EQ(trouver<QLineEdit>(e, "utilisateur")->text(), "kasa@boutique.cd");
    e->choisirUtilisateur(0);
    EXPECT_EQ(trouver<QLineEdit>(e, "utilisateur")->text(), "Tous");
    // A non-administrator's branch cannot be changed.
    cliquer(e, "succursale");
    EXPECT_EQ(trouver<QPushButton>(e, "succursale")->text(), "Toutes les succursales");
    EXPECT_TRUE(e->idSuccursale().isEmpty());
    // A full generation offers the report and keeps the screen usable.
    EXPECT_TRUE(e->choisirFin(QDate(2026, 4, 30)));
    // The date lies between 2 and 30 April, the period now on the screen. The row belongs to S1
    // and is still included, since no branch is selected.
    entree("a", "2026-04-03", "Apport", 50);
    cliquer(e, "generer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueOptionsRapport") != nullptr; }));
    EXPECT_TRUE(pdftotext(e->dernierPdf()).contains("Apport"));
    // The screen counts as generating for as long as the options dialog is open, even though the
    // PDF is already there. Choosing an option ends this state and enables the button again.
    EXPECT_TRUE(e->generation());
    cliquer(dialogue<QDialog>("dialogueOptionsRapport"), "Sauvegarder");
    EXPECT_TRUE(attendreQue([e] { return !e->generation() && trouver<QPushButton>(e, "generer")->isEnabled(); }));
    // The saved copy, shown in the viewer.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF"; }));
    const QDir norvanta(Dossiers::norvanta());
    const QStringList enregistres = norvanta.entryList({"rapport_caisse_*.pdf"});
    ASSERT_EQ(enregistres.size(), 1);
    // The suffix is the fixed time of the fixture as two-digit year, month, day, then hour,
    // minute, second.
    EXPECT_EQ(enregistres.first(), "rapport_caisse_260318_101530.pdf");
    // A second save within the same second leaves one file.
    e->_savePdfToAppDirectory(Dossiers::temporaire() + "/rapport_caisse.pdf");
    // The clock does not move, so the second save gets the same name and the folder still holds a
    // single report.
    EXPECT_EQ(norvanta.entryList({"rapport_caisse_*.pdf"}).size(), 1);
}
}
