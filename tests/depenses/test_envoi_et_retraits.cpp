// The batch upload of pending expenses, the office withdrawals, the categories and the reports.
#include "outils_depenses.h"
#include "depenses/categories_depenses_service.h"
#include "depenses/depenses_donnees.h"
#include "depenses/depenses_rapport.h"
#include "services/pdf/bon_a4.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>

using namespace zolt;
using namespace zolt::test;

namespace {

// The setup comes unchanged from AvecDepenses. Several cases call the functions of depenses
// directly, without opening a screen.
class EnvoiDepenses : public AvecDepenses {};

TEST_F(EnvoiDepenses, SendsBatchesOf500ThenMarksOnlyTheRowsNobodyChanged)
{
    // Written in one transaction, which wakes no background upload.
    bdd().transaction([](Transaction& t) {
        // 1001 is two full batches of 500 plus one row, so the last, partial batch is covered too.
        // The extra row in S2 checks that the upload keeps to the branch it was given.
        for (int i = 0; i < 1001; ++i)
            t.insert("depenses", {{"iu", QString("k%1").arg(i)}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"montant", i}, {"status", "0"}});
        t.insert("depenses", {{"iu", "ailleurs"}, {"idm", "M1"}, {"id_suc", "S2"}, {"etat", "no"}});
    });
    // A row changed between the read and the answer stays pending.
    bool modifiee = false;
    // The task is started but not yet awaited, which leaves room to change a row while the upload
    // is under way.
    auto tache = depenses::envoyer("M1", "S1", 500, std::chrono::seconds(60));
    attendreQue([&] {
        // Once the first request has reached the server, the upload is running but not finished.
        // modifiee makes the update happen once only, although the condition is polled repeatedly.
        if (!modifiee && serveur().requetesVers("/zolt/mob/sync_depenses.php").size() == 1) {
            bdd().execute("UPDATE depenses SET montant = 7777 WHERE iu = 'k1000'");
            modifiee = true;
        }
        return modifiee;
    });
    // The task is moved into attendre, which runs it to its end and returns its result; tache must
    // not be used afterwards.
    const depenses::ResultatEnvoi r = attendre(std::move(tache));
    EXPECT_TRUE(r.erreur.isEmpty());
    const auto envois = serveur().requetesVers("/zolt/mob/sync_depenses.php");
    ASSERT_EQ(envois.size(), 3);
    QList<qsizetype> tailles;
    for (const auto& e : envois) {
        tailles << QJsonDocument::fromJson(e.champ("depenses").toUtf8()).array().size();
        EXPECT_EQ(e.champ("idsuc"), "S1");
    }
    EXPECT_EQ(tailles, QList<qsizetype>({500, 500, 1}));
    // 1001 rows are sent but 1000 marked: k1000 changed on the way, so marking it would hide the
    // new amount 7777 from the next upload. The server nevertheless counts 1001, since it received
    // that row as well.
    EXPECT_EQ(r.marquees, 1000);
    EXPECT_EQ(colonne("SELECT etat FROM depenses WHERE iu = 'k1000'"), "no");
    EXPECT_EQ(colonne("SELECT etat FROM depenses WHERE iu = 'ailleurs'"), "no");
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "depenses", "M1"), 1001);
}

TEST_F(EnvoiDepenses, ARefusedBatchStopsTheUploadAndMarksNothing)
{
    // Three rows with a batch size of 2 make two batches. A refusal of the first must leave the
    // three rows pending.
    for (int i = 0; i < 3; ++i) depense(QString("r%1").arg(i), "2026-03-01", "X", 1);
    struct Cas {
        demo::Reponse reponse;
        QString erreur;
    };
    // The three answers fail in different ways: a 200 that carries an error message, shown as it
    // is; a status of error without a message, replaced by a general text; and an HTTP 500,
    // reported by its code and not by the word "panne" in the answer.
    const QList<Cas> cas{{demo::Reponse::erreur("base pleine", 200), "base pleine"},
                         {demo::Reponse::json(QJsonObject{{"status", "error"}}), "Échec de la synchronisation"},
                         {demo::Reponse::erreur("panne", 500), "Erreur serveur 500"}};
    for (const Cas& c : cas) {
        serveur().forcer("/zolt/mob/sync_depenses.php", c.reponse);
        // The cases can share the same rows because a refused upload marks none, so the three are
        // still pending for the next turn.
        const depenses::ResultatEnvoi r = attendre(depenses::envoyer("M1", "S1", 2, std::chrono::seconds(10)));
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(r.marquees, 0);
        EXPECT_EQ(bdd().rawQuery("SELECT * FROM depenses WHERE etat = 'ok'").size(), 0);
    }
    serveur().nePlusForcer("/zolt/mob/sync_depenses.php");
    // The next upload sends them all again; the server keeps each key once.
    EXPECT_EQ(attendre(depenses::envoyer("M1", "S1", 2, std::chrono::seconds(10))).marquees, 3);
    // With the three rows marked, a further upload finds nothing to send, and the count on the
    // server stays at 3.
    EXPECT_EQ(attendre(depenses::envoyer("M1", "S1", 2, std::chrono::seconds(10))).envoyees, 0);
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "depenses", "M1"), 3);
}

TEST_F(EnvoiDepenses, TypedAmountsReadWithPointOrCommaAndNothingElse)
{
    // A space between thousands and up to two decimals are accepted. Signs, exponents, words, a
    // second comma and a third decimal are not. An empty text is refused here, whereas the value
    // of a fixed asset may be left empty.
    const QList<QPair<QString, std::optional<double>>> cas{{"1500", 1500.0},   {"1500.50", 1500.5},      {"1500,50", 1500.5},
                                                          {"1 500,50", 1500.5}, {"", std::nullopt},      {"12,5,1", std::nullopt},
                                                          {"-3", std::nullopt}, {"douze", std::nullopt}, {"inf", std::nullopt},
                                                          {"1e308", std::nullopt}, {"1500.505", std::nullopt}};
    for (const auto& [texte, attendu] : cas) {
        const nombres::Saisie s = depenses::lireMontantSaisi(texte, "FC");
        EXPECT_EQ(s ? std::optional<double>(s.valeur) : std::nullopt, attendu) << texte.toStdString();
        // A reading has either a value or an error text, never both and never neither, so callers
        // can test one and show the other.
        EXPECT_EQ(s.erreur.isEmpty(), attendu.has_value()) << texte.toStdString();
    }
}

TEST_F(EnvoiDepenses, AWithdrawalIsRecordedLocallyPrintedAndUploadedInOneRequest)
{
    FauxDialogue impression;
    prefs().setString("internet_only", "oui");   // withdrawals stay local whatever the mode
    prefs().setString("devise", "USD");
    // This older row has an empty currency and is already marked as sent. The wait further down
    // asks for both USD and ok, since ok alone would be true from the start.
    bdd().insert("depenses", {{"iu", "vieux"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"devise", ""}, {"motif", "Ancien"}, {"etat", "ok"}});
    auto* e = ouvrir<RetraitScreen>();
    cliquer(e, "ajouterDepense");
    FormulaireDepense* fo = e->formulaire();
    EXPECT_EQ(trouver<QLabel>(fo, "titreFormulaire")->text(), "Nouveau Retrait");
    // The withdrawal form has no worker field at all, so the lookup gives a null pointer; code
    // shared with the expense form must not count on that field.
    EXPECT_EQ(trouver<QLineEdit>(fo, "travailleur"), nullptr);
    saisir(fo, "motif", "Retrait client");
    // In a withdrawal the category field holds the network, and it is saved in the column
    // categorie like an expense's category.
    fo->setCategorie("MPESA");
    saisir(fo, "beneficiaire", "Ilunga");
    saisir(fo, "montant", "250");
    const QString iu = trouver<QLineEdit>(fo, "numeroBon")->text();
    cliquer(fo, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    EXPECT_TRUE(pdftotext(impression.ouvertures().first().pdf).contains("MPESA"));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM depenses WHERE iu = ?", {iu}).value(0);
    EXPECT_EQ(l.value("categorie").toString(), "MPESA");
    // These three columns stay NULL rather than empty, whereas the expense form writes a type,
    // "Cash" and a user.
    EXPECT_TRUE(l.value("type_depense").isNull());
    EXPECT_TRUE(l.value("mode_paiement").isNull());
    EXPECT_TRUE(l.value("id_user").isNull());
    // A non-cashier's save gives the user's currency to older rows without one.
    ASSERT_TRUE(attendreQue([&] { return colonne("SELECT etat FROM depenses WHERE iu = 'vieux'") == "ok" && colonne("SELECT devise FROM depenses WHERE iu = 'vieux'") == "USD"; }));
    // The new withdrawal and the older row share one request. The count is read after both
    // conditions above hold, so a second request sent before then would show.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_depenses.php").size(), 1);
    // The network stays for the next withdrawal of this screen.
    cliquer(e, "ajouterDepense");
    ASSERT_TRUE(attendreQue([e] { return e->formulaire() != nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(e->formulaire(), "categorie")->text(), "MPESA");
}

// The ledger made on first use finds a voucher number through its index, and a withdrawal comes
// back as its merchant and branch hold it, never another merchant's row of the same number.
TEST_F(EnvoiDepenses, TheLedgerMadeOnFirstUseFindsANumberByItsIndexAndAWithdrawalReadsItsOwnRow)
{
    // The table is dropped to start as on a first use. The cached columns go with it, as they
    // would otherwise still describe the dropped table.
    bdd().execute("DROP TABLE depenses");
    DatabaseService::viderCacheColonnes();
    depenses::preparerTable(true);
    // EXPLAIN QUERY PLAN runs no search; SQLite answers with the way it would do it, and the
    // detail column names the index used. A full scan would give no index name.
    const auto plan = bdd().rawQuery("EXPLAIN QUERY PLAN SELECT id FROM depenses WHERE iu = 'R1' LIMIT 1");
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.first().value("detail").toString().contains("idx_depenses_iu")) << plan.first().value("detail").toString().toStdString();
    // The other merchant's R1 is inserted first, so reading back by number alone could return
    // Airtel and 5. The row returned must match on merchant and branch too.
    bdd().insert("depenses", {{"iu", "R1"}, {"idm", "M2"}, {"id_suc", "S1"}, {"categorie", "Airtel"}, {"montant", 5.0}, {"status", "0"}});
    const QVariantMap relue = depenses::enregistrerRetrait({{"iu", "R1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"categorie", "M-Pesa"}, {"montant", 40.0},
                                                            {"motif", "Retrait"}, {"status", "0"}, {"devise", "USD"}});
    EXPECT_EQ(relue.value("idm").toString(), "M1");
    EXPECT_EQ(relue.value("categorie").toString(), "M-Pesa");
    EXPECT_TRUE(depenses::numeroExiste("R1"));
}

TEST_F(EnvoiDepenses, TheWithdrawalSearchReadsTheMotifThenTheNetwork)
{
    // The network is looked at only when the motif is absent: "Loyer" on the network "ABC" stays
    // hidden, while the same search finds "abc" when there is no motif. Case does not matter in
    // either field.
    const QList<std::tuple<QVariant, QString, bool>> cas{{"ABC payment", "Orange Money", true},
                                                         {"Loyer", "ABC", false},
                                                         {QVariant(), "abc", true},
                                                         {QVariant(), QString(), false}};
    for (const auto& [motif, reseau, visible] : cas)
        EXPECT_EQ(depenses::visibleRetrait({{"motif", motif}, {"categorie", reseau.isNull() ? QVariant() : QVariant(reseau)}}, "abc"), visible)
            << motif.toString().toStdString() << "/" << reseau.toStdString();
}

TEST_F(EnvoiDepenses, CategoriesAreSeededOncePerMerchantAndNamesCompareWithoutCaseOrBlanks)
{
    CategoriesDepensesService s(bdd());
    const QList<QVariantMap> cats = attendre(s.getCategories());
    ASSERT_EQ(cats.size(), 27);
    EXPECT_EQ(cats.first().value("libelle").toString(), "Achat de Marchandises et Matieres Premieres");   // sorted by name
    // The defaults are created in one go, so keys built from the time alone would collide; 27
    // distinct values in the set show that they do not.
    QSet<QString> cles;
    for (const auto& c : cats) cles.insert(c.value("iu").toString());
    EXPECT_EQ(cles.size(), 27);
    EXPECT_EQ(prefs().texte("cat_dep_seeded"), "M1");
    // " loyer" differs from a seeded name only by its leading blank and its case, so it is refused
    // as a duplicate.
    EXPECT_FALSE(attendre(s.ajouter(" loyer")));
    EXPECT_TRUE(attendre(s.ajouter("Gardiennage")));
    // With the rows marked deleted and the merchant's mark erased, only the deleted rows are left
    // to show that the seeding has already been done. Counting live rows alone would bring the 27
    // back.
    bdd().execute("UPDATE categories_depenses SET status = '1'");
    prefs().setString("cat_dep_seeded", "");
    EXPECT_TRUE(attendre(s.getCategories()).isEmpty());   // every row deleted: no second seeding
    // Online, a server without categories gives the defaults, without keys.
    prefs().setString("internet_only", "oui");
    const QList<QVariantMap> enLigne = attendre(s.getCategories());
    ASSERT_EQ(enLigne.size(), 27);
    // The online defaults keep the order of their own list and start with "Logiciel"; the local
    // list is sorted and starts with "Achat".
    EXPECT_EQ(enLigne.first().value("libelle").toString(), "Logiciel");
    EXPECT_TRUE(enLigne.first().value("iu").toString().isEmpty());
}

TEST_F(EnvoiDepenses, TheVoucherLeavesOutAnEmptyInformationLineAndCutsLongTexts)
{
    BonA4 bon;
    bon.succursale = "Gombe";
    bon.adresse = "Avenue du Commerce";
    bon.titre = "BON DE SORTIE";
    // The motif repeats its phrase 40 times to overflow its space. The empty beneficiary checks
    // the opposite of the information line: its label is printed even without a value.
    bon.details = {{"Motif:", QString("très long motif ").repeated(40)}, {"Bénéficiaire:", ""}};
    bon.montant = "1,00 FC";
    const QString sans = pdftotext(construireBonA4(bon), {"-raw"});
    bon.info = "RCCM 123";
    // The two vouchers differ only by info, so the RCCM line can come from nowhere else.
    const QString avec = pdftotext(construireBonA4(bon), {"-raw"});
    EXPECT_FALSE(sans.contains("RCCM"));
    EXPECT_TRUE(avec.contains("RCCM 123"));
    EXPECT_TRUE(sans.contains("Bénéficiaire:"));
    // Two lines of the motif at most.
    EXPECT_LT(sans.count("très long motif"), 40);
}

TEST_F(EnvoiDepenses, ReportsTotalPerCurrencyAndShowTheBranchForAllBranches)
{
    depense("a", "2026-03-02", "Loyer", 100, "USD");
    depense("b", "2026-03-03 17:00", "Eau", 1500.5, "FC");   // the end day with a time is included
    depense("c", "2026-03-03", "Autre", 20, "USD", "S2");
    // Only S1 has a record with a name. The report therefore shows "Gombe" for S1 and falls back
    // on the key itself for S2.
    bdd().insert("succursal", {{"id_suc", "S1"}, {"idm", "M1"}, {"nom_succursal", "Gombe"}});
    // An empty branch takes in all branches, so row c of S2 is included.
    const Lignes lignes = depenses::lignesRapportDepenses("M1", "", QDate(2026, 3, 1), QDate(2026, 3, 3));
    ASSERT_EQ(lignes.size(), 3);
    const auto totaux = depenses::totauxParDevise(lignes);
    ASSERT_EQ(totaux.size(), 2);
    EXPECT_EQ(totaux.at(0), qMakePair(QString("FC"), 1500.5));
    // Amounts are added within one currency only: 100 from S1 and 20 from S2 make 120 USD, and the
    // 1500.5 FC stay apart.
    EXPECT_EQ(totaux.at(1), qMakePair(QString("USD"), 120.0));
    depenses::EnteteRapport e{"Boutique Kasa", "Toutes les succursales", "Av. 1", "0812", "Kasa", "2026-03-18 10:15:30", "01/03/2026 - 03/03/2026"};
    const QByteArray pdf = depenses::rapportDepenses(e, lignes, true);
    EXPECT_GT(taillePagePdf(pdf).width(), taillePagePdf(pdf).height());   // landscape
    const QString t = pdftotext(pdf);
    for (const QString& attendu : {QString("Rapport des Dépenses"), QString("Succursale"), QString("Gombe"), QString("S2"),
                                   QString("TOTAL FC: 1 500,50"), QString("TOTAL USD: 120,00"), QString("Total USD")})
        EXPECT_TRUE(t.contains(attendu)) << attendu.toStdString() << "\n" << t.toStdString();
    // The withdrawal report compares stored texts: the end day with a time is left out.
    const Lignes retraits = depenses::lignesRapportRetraits("M1", "S1", QDate(2026, 3, 1), QDate(2026, 3, 3));
    // Of the three rows, c belongs to S2, and b is left out because the text "2026-03-03 17:00"
    // sorts after "2026-03-03". Only row a remains, unlike in the expense report over the same
    // days.
    EXPECT_EQ(retraits.size(), 1);
    EXPECT_TRUE(pdftotext(depenses::rapportRetraits(e, retraits)).contains("Total USD"));
    // A period without rows still gives the headings.
    EXPECT_TRUE(pdftotext(depenses::rapportDepenses(e, {}, false)).contains("Bénéficiaire"));
}
}
