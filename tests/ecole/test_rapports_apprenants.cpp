// The register's learner reports read back from their PDFs: the payment history, the fee
// collection list and its dialog, the learners list; in both data modes and in a university's words.
#include "ecole/apprenants_screen.h"
#include "ecole/detail_frais.h"
#include "outils_ecole.h"
#include "outils_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

namespace zolt::test {
namespace {

// Five learners seen through both data modes: A1 to D4 share section SC, option BIO and class 6B,
// while E5 sits in 5A with neither section nor option, so filters on these must leave him out. The
// bool parameter is the mode, false for local and true for online, and the expected figures are
// the same in both unless a test says otherwise.
class RapportsApprenants : public AvecEcole, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // Minute and second are below ten on purpose: the reports print them without padding, as
        // 14:5:9.
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(14, 5, 9)));
        prefs().setString("annee", "2025-2026");
        prefs().setString("devise", "USD");
        prefs().setString("nom", "Caissier");
        prefs().setString("entreprise", "Complexe Lumière");
        prefs().setString("nomsuccursale", "Site Nord");
        prefs().setString("adresse", "12 av. du Lac");
        semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Biochimie"), QStringLiteral("BIO"), QStringLiteral("SC"));
        semerReference(QStringLiteral("classes"), QStringLiteral("Sixième B"), QStringLiteral("6B"), QStringLiteral("BIO"));
        const QVariantMap place{{"section", "SC"}, {"optiona", "BIO"}, {"classe", "6B"}};
        // Takes its map by value and adds the shared section, option and class, so each learner
        // below states only what sets him apart.
        auto avec = [&](QVariantMap m) {
            for (auto it = place.cbegin(); it != place.cend(); ++it) m.insert(it.key(), it.value());
            return m;
        };
        // A stored paid total that no payment of the year backs must not be trusted.
        semerApprenant("A1", "Amisi", "Alice", avec({{"sexe", "F"}, {"tot_frais", 300.0}, {"paye", 999.0}, {"tel_tutaire", "0811"}}));
        semerApprenant("B2", "Bahati", "Bruno", avec({{"sexe", "M"}, {"tot_frais", 300.0}}));
        // The lower-case sex is deliberate: the list report prints it but counts neither a boy nor
        // a girl for it.
        semerApprenant("C3", "Chance", "Carl", avec({{"sexe", "m"}, {"tot_frais", 300.0}}));
        semerApprenant("D4", "Dibwe", "Dora", avec({{"sexe", "F"}, {"tot_frais", 0.0}}));
        semerApprenant("E5", "Ebondo", "Eli", {{"sexe", "M"}, {"classe", "5A"}, {"tot_frais", 300.0}});
        payer("A1", "FRSC", 100, "2025-2026");
        // Dated 2025-10-01 like the others, so only the year held in "operation" tells it from
        // this year's payment. A report that went by the date would give Alice 300 instead of 100.
        payer("A1", "FRSC", 200, "2024-2025");
        payer("B2", "FRSC", 350, "2025-2026");
        // A fully waived school fee on Carl's scale.
        semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS3"}, {"matricule", "C3"}, {"annee_scolaire", "2025-2026"}, {"classe", "6B"},
                                                     {"section", "SC"}, {"optiona", "BIO"},
                                                     {"frais_detail", R"([{"code":"FRSC","libelle":"Frais scolaire","montant":0}])"}});
        enLigne(GetParam());
    }

    // The fixed time is held outside the fixture, so it has to be released here or later tests
    // would run in March 2026.
    void TearDown() override
    {
        Horloge::liberer();
        AvecEcole::TearDown();
    }

    // Records a fee payment the way the reports look for it: the learner's code in "barcode", the
    // fee's code in "id_categorie" and the school year in "operation". The product is the fee's
    // code too, which is why the history prints TRANS and not Transport.
    void payer(const QString& matricule, const QString& code, double pv, const QString& annee, const QString& devise = QStringLiteral("USD"),
               const QString& date = QStringLiteral("2025-10-01"))
    {
        semer(QStringLiteral("ventes"), {{"barcode", matricule}, {"id_categorie", code}, {"pv", pv}, {"tot_pv", pv}, {"devise", devise},
                                         {"operation", annee}, {"nature", "PAIEMENT FRAIS"}, {"date_operation", date}, {"produit", code}});
    }

    ApprenantsScreen* ouvrir(Fenetre& f)
    {
        auto* e = new ApprenantsScreen;
        f.nav->push(e);
        // Waiting for the end of loading alone is not enough: the tests pick learners out of
        // lignes(), so an empty list counts as not ready. A test that removed every learner would
        // fail here.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement() && !e->lignes().isEmpty(); }));
        return e;
    }

    // Waits for the report's options, closes them and hands the document's text back.
    QString texteRapport(ApprenantsScreen* e, const QString& prefixe, QSize page = QSize(595, 842))
    {
        QDialog* options = nullptr;
        // Returns an empty text if the dialog never opens, so the caller's first check on the
        // content fails instead of a null pointer being used.
        if (!attendreQue([&] { return (options = dialogue<QDialog>(QStringLiteral("DialogueRapportGenere"))) != nullptr; })) return {};
        options->reject();
        // The document is read only once no report is in progress, after the options dialog has
        // been closed. The default page is A4 upright, in points; landscape reports pass 842 by
        // 595.
        EXPECT_TRUE(attendreQue([e] { return e->rapportsEnCours() == 0; }));
        EXPECT_EQ(e->dernierPrefixe(), prefixe);
        EXPECT_EQ(taillePagePdf(e->dernierPdf()).toSize(), page);
        return pdftotext(e->dernierPdf());
    }

    // Columns come out of the PDF with varying gaps, so runs of spaces and tabs become one space.
    // Line breaks stay, hence an expected text must lie on a single line of the document. An empty
    // cell vanishes, as Bruno's missing phone does between "M" and "300.00".
    static QString simple(QString t) { return t.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" ")); }
};

// Checks the selection rule alone, on rows built in memory with no window or database. The
// selection is either one of three sentences or a minimum amount given as text.
TEST(LignesRecouvrement, CriteresEtMontantMinimum)
{
    auto a = [](const char* code, double du, double paye) { return QVariantMap{{"code", code}, {"tot_frais", du}, {"paye", paye}}; };
    // One row per case: paid exactly, overpaid, paid in part, paid nothing, and nothing due. The
    // last one matters because 0 paid of 0 due could pass for both "all paid" and "nothing paid";
    // the three sentences leave it out and only the minimum of 0 keeps it.
    const Lignes l{a("TOUT", 100, 100), a("PLUS", 100, 150), a("PART", 100, 40), a("RIEN", 100, 0), a("ZERO", 0, 0)};
    struct Cas {
        QString selection;
        QStringList codes;
    };
    // A minimum keeps those who paid at least that much, bounds included: 100 keeps the 100 and
    // the 150. NaN and a text that is neither a known sentence nor a number select nobody, rather
    // than everybody.
    for (const Cas& c : {Cas{QStringLiteral("Ceux qui ont payé la totalité"), {"TOUT", "PLUS"}},
                         Cas{QStringLiteral("Ceux qui n ont pas payé la totalité"), {"PART"}},
                         Cas{QStringLiteral("Ceux qui n ont rien payé"), {"RIEN"}}, Cas{QStringLiteral("0"), {"TOUT", "PLUS", "PART", "RIEN", "ZERO"}},
                         Cas{QStringLiteral("100"), {"TOUT", "PLUS"}}, Cas{QStringLiteral("NaN"), {}}, Cas{QStringLiteral("autre"), {}}}) {
        QStringList codes;
        for (const QStringList& r : ApprenantsScreen::lignesRecouvrement(l, c.selection, QStringLiteral("FRSC"), {}, QStringLiteral("USD")))
            codes << r[1];
        EXPECT_EQ(codes, c.codes) << c.selection.toStdString();
    }
    const QList<QStringList> r = ApprenantsScreen::lignesRecouvrement(l, QStringLiteral("Ceux qui ont payé la totalité"), QStringLiteral("FRSC"), {},
                                                                      QStringLiteral("USD"));
    ASSERT_EQ(r.size(), 2);
    // The rank counts the rows kept, not those given. Fields absent from the row become empty
    // cells so the columns stay aligned, and an overpayment gives a negative balance: 100 - 150 =
    // -50.
    EXPECT_EQ(r[1], QStringList({"2", "PLUS", "", "", "", "", "", "100.00", "150.00", "-50.00", "USD"}));
}

TEST_P(RapportsApprenants, RecouvrementDuFraisScolaireCompteLesPaiementsDeLAnneeChoisie)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // The option comes before the section, then the class, the selection, the fee and the year.
    // All six are strings, so swapped arguments would compile and merely filter on the wrong
    // column.
    e->_openRecouvrementReport(QStringLiteral("BIO"), QStringLiteral("SC"), QStringLiteral("6B"), QStringLiteral("0"), QStringLiteral("FRSC"),
                               QStringLiteral("2025-2026"));
    const QString t = simple(texteRapport(e, QStringLiteral("recouvrement")));
    EXPECT_TRUE(t.contains("RECOUVREMENT - FRAIS SCOLAIRE")) << t.toStdString();
    EXPECT_TRUE(t.contains("Complexe Lumière"));
    EXPECT_TRUE(t.contains("Site Nord"));
    EXPECT_TRUE(t.contains("Date: 2026-03-15 14:5:9"));
    EXPECT_TRUE(t.contains("Section: Scientifique"));
    EXPECT_TRUE(t.contains("Option: Biochimie"));
    EXPECT_TRUE(t.contains("Classe: Sixième B"));
    EXPECT_TRUE(t.contains("Catégorie: 0"));
    // A minimum of 0 keeps Dora, who owes and paid nothing; with Alice, Bruno and Carl that makes
    // four.
    EXPECT_TRUE(t.contains("Apprenants: 4"));
    // Alice's stored 999 is not the year's: her 100 of this year is.
    EXPECT_TRUE(t.contains("1 A1 Amisi Alice F 0811 300.00 100.00 200.00 USD")) << t.toStdString();
    EXPECT_TRUE(t.contains("2 B2 Bahati Bruno M 300.00 350.00 -50.00 USD")) << t.toStdString();
    // Carl's waiver on his scale is his due.
    EXPECT_TRUE(t.contains("3 C3 Chance Carl m 0.00 0.00 0.00 USD"));
    EXPECT_FALSE(t.contains("E5"));
    EXPECT_TRUE(t.contains("Totaux par devise"));
    // Due 300 + 300 + 0 + 0, paid 100 + 350. The balance is the plain difference, so Bruno's 50
    // too much lowers what Alice still owes, from 200 to 150.
    EXPECT_TRUE(t.contains("USD 600.00 450.00 150.00"));
    EXPECT_TRUE(t.contains("ZOLT par Norvanta - Page 1/1"));
}

TEST_P(RapportsApprenants, RecouvrementDUnAutreFraisDansSaDevise)
{
    // The amount due and the currency come from the fee itself, not from the learner's tot_frais,
    // so each learner owes 50 FC here.
    semer(QStringLiteral("fraisAutres"), {{"code", "TRANS"}, {"nom", "Transport"}, {"montant", 50.0}, {"devise", "FC"}});
    payer("B2", "TRANS", 50, "2025-2026", "FC");
    payer("A1", "TRANS", 20, "2025-2026", "FC");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    e->_openRecouvrementReport(QStringLiteral("BIO"), QStringLiteral("SC"), QStringLiteral("6B"), QStringLiteral("Ceux qui n ont pas payé la totalité"),
                               QStringLiteral("TRANS"), QStringLiteral("2025-2026"));
    const QString t = simple(texteRapport(e, QStringLiteral("recouvrement")));
    EXPECT_TRUE(t.contains("RECOUVREMENT - TRANSPORT")) << t.toStdString();
    EXPECT_TRUE(t.contains("1 A1 Amisi Alice F 0811 50.00 20.00 30.00 FC"));
    EXPECT_FALSE(t.contains("B2"));
    // The total covers only the rows listed. Bruno has paid his 50 in full, and Carl and Dora, who
    // paid nothing, belong to another selection, so Alice's 50 - 20 = 30 is all that remains.
    EXPECT_TRUE(t.contains("FC 50.00 20.00 30.00"));
}

TEST_P(RapportsApprenants, LeDialogueDeRecouvrementExigeSesEntreesEtOffreLeFraisScolaireSansAutreFrais)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    e->showRecouvrerAutreDialog();
    auto* d = dialogue<QDialog>(QStringLiteral("dialogueRecouvrement"));
    ASSERT_NE(d, nullptr);
    auto* sel = trouver<QWidget>(d, "selecteurRecouvrement");
    ASSERT_NE(sel, nullptr);
    // Searching with nothing filled in must show the message and leave the dialog open for
    // correction.
    cliquer(d, "rechercherRecouvrement");
    EXPECT_TRUE(f.aAffiche("Veuillez renseigner tous les critères correctement!"));
    EXPECT_TRUE(d->isVisible());
    // No fee type at all: the school fee is still offered.
    cliquer(d, "choisir_fraisRecouvrement");
    QListWidget* liste = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (liste = trouverPartout<QListWidget>("choixFraisRecouvrementListe")) != nullptr; }));
    ASSERT_EQ(liste->count(), 1);
    toucherLigne(liste, "Frais Scolaire :");
    // The list shows a label but the field takes the fee's code, which is what the search works
    // with.
    EXPECT_EQ(trouver<QLineEdit>(d, "fraisRecouvrement")->text(), "FRSC");
    cliquer(d, "choisir_anneeRecouvrement");
    // The amount mode refuses a decimal comma.
    auto* type = trouver<QComboBox>(d, "typeRecouvrement");
    type->setCurrentIndex(1);
    // Index 1 switches from the sentences to a minimum amount, so the sentence field must go.
    // isVisibleTo asks whether it is hidden within the dialog, whatever the state of the dialog
    // itself.
    EXPECT_FALSE(trouver<QLineEdit>(d, "categorie")->isVisibleTo(d));
    saisir(d, "montantMinimum", "12,5");
    d->reject();
}

// The minimum of the collection list, typed as a user types it: what is no amount in cents is
// refused with its reason and no list is made; what reads keeps those who paid at least as much.
TEST_P(RapportsApprenants, LeMontantMinimumDuRecouvrementSeLitEnCentimes)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QStringList cas = saisiesMontants;
    // Two values around Bruno's 350 join the shared samples: 350 itself must still keep him, while
    // 350.01, a single cent more, must not.
    cas << QStringLiteral("350") << QStringLiteral("350,01");
    for (const QString& saisi : cas) {
        SCOPED_TRACE(saisi.toStdString());
        // One window serves all the values, so message bars left by an earlier pass are hidden
        // before the next value is tried.
        for (BarreMessage* b : BarreMessage::visibles(f.fenetre.get())) b->hide();
        e->showRecouvrerAutreDialog();
        auto* d = dialogue<QDialog>(QStringLiteral("dialogueRecouvrement"));
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(attendreQue([d] { return trouver<QComboBox>(d, QStringLiteral("choixSection"))->count() == 1; }));
        // The order is needed: each choice fills the next box, and the wait for one entry gives
        // that time to happen. One entry is right because a single section, option and class are
        // seeded; another reference row would make these waits fail.
        for (const char* n : {"choixSection", "choixOption", "choixClasse"}) {
            auto* c = trouver<QComboBox>(d, QString::fromLatin1(n));
            ASSERT_TRUE(attendreQue([c] { return c->count() == 1; })) << n;
            c->setCurrentIndex(0);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so it is sent by hand. The index is set first so that a slot reading the box
            // finds the new choice.
            emit c->activated(0);
        }
        // The two read-only fields as their choices fill them.
        trouver<QLineEdit>(d, "fraisRecouvrement")->setText("FRSC");
        trouver<QLineEdit>(d, "anneeRecouvrement")->setText("2025-2026");
        trouver<QComboBox>(d, "typeRecouvrement")->setCurrentIndex(1);
        taperMontant(trouver<QLineEdit>(d, "montantMinimum"), saisi);
        cliquer(d, "rechercherRecouvrement");
        // The expected outcome comes from the same reader of amounts: a value that reads must give
        // a list, any other must give its error text after the general message.
        const nombres::Saisie lu = nombres::lireSaisie(saisi);
        if (lu) {
            const QString t = simple(texteRapport(e, QStringLiteral("recouvrement")));
            EXPECT_TRUE(t.contains("RECOUVREMENT - FRAIS SCOLAIRE")) << t.toStdString();
            // Bruno paid 350 this year, Alice 100.
            EXPECT_EQ(t.contains(" B2 Bahati Bruno "), lu.valeur <= 350) << t.toStdString();
            // This holds only while every sample that reads is above 100, the amount Alice paid
            // this year. Adding a smaller valid amount to the shared samples would put her in the
            // list and fail here.
            EXPECT_FALSE(t.contains(" A1 Amisi Alice ")) << t.toStdString();
            continue;
        }
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Veuillez renseigner tous les critères correctement! ") + lu.erreur)) << f.messages().join('|').toStdString();
        // Leaves time for a report started in spite of the refusal to show its dialog; checking at
        // once would prove little.
        patienter(50);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogue<QDialog>(QStringLiteral("DialogueRapportGenere")), nullptr);
        EXPECT_EQ(trouver<QLineEdit>(d, "montantMinimum")->text(), saisi);
        d->reject();
        // A plain event pass may leave deleteLater pending. Forcing it destroys a closed dialog
        // awaiting deletion, so the next pass cannot find the old one under the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(RapportsApprenants, HistoriqueDePaiementTotalParDeviseLaPlusRecenteDAbord)
{
    payer("A1", "TRANS", 5000, "2025-2026", "FC", "2025-11-02");
    // A payment with no currency, which must neither be dropped from the list nor be mixed into
    // the totals of USD or FC.
    payer("A1", "DIV", 7, "2025-2026", "", "2025-11-03");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QVariantMap a;
    for (const auto& l : e->lignes())
        if (l.value("code") == "A1") a = l;
    // The history prints the rows it is handed, so the descending order is set by this query. It
    // has no condition on the year, unlike the collection list.
    const Lignes paiements = bdd().rawQuery("SELECT * FROM ventes WHERE barcode='A1' ORDER BY date_operation DESC");
    e->_printHistoriquePaiement(paiements, a);
    const QString t = simple(texteRapport(e, QStringLiteral("historique_paiement")));
    EXPECT_TRUE(t.contains("HISTORIQUE DE PAIEMENT")) << t.toStdString();
    EXPECT_TRUE(t.contains("Apprenant: Amisi Alice"));
    EXPECT_TRUE(t.contains("Matricule: A1"));
    EXPECT_TRUE(t.contains("2025-11-02 TRANS 5000.00 FC"));
    EXPECT_TRUE(t.contains("Total payé"));
    const int fc = t.indexOf("Total payé FC"), usd = t.indexOf("Total payé USD");
    ASSERT_GE(fc, 0);
    ASSERT_GE(usd, 0);
    // The 7 of 3 November comes before the 5000 of 2 November.
    EXPECT_LT(t.indexOf("7.00"), t.indexOf("5000.00"));
    // Both school years count: 100 + 200. Adding the 7 that has no currency would give 307.00.
    EXPECT_TRUE(t.contains("300.00"));
    EXPECT_TRUE(t.contains("ZOLT par Norvanta - Page 1/1"));
}

TEST_P(RapportsApprenants, ListeDesApprenantsCompteGarconsEtFilles)
{
    // Set before the screen is opened; it changes the wording of the report, with "étudiants" and
    // "année académique", and leaves out the section line.
    prefs().setString("secteur", "UNIVERSITE");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Only the option is given. An empty filter means no restriction, and Éli, who has no option,
    // is left out by this one.
    e->_openListeReport(QStringLiteral("BIO"), QString(), QString());
    const QString t = simple(texteRapport(e, QStringLiteral("liste_apprenants")));
    EXPECT_TRUE(t.contains("LISTE DES ÉTUDIANTS")) << t.toStdString();
    EXPECT_TRUE(t.contains("Option: Biochimie"));
    EXPECT_FALSE(t.contains("Section:"));
    EXPECT_TRUE(t.contains("Garçons: 1"));
    EXPECT_TRUE(t.contains("Filles: 2"));
    // The lower-case "m" is listed but counted nowhere.
    EXPECT_TRUE(t.contains("Effectif: 3"));
    EXPECT_TRUE(t.contains("3 C3 Chance Carl m"));
    EXPECT_FALSE(t.contains("E5"));
    EXPECT_TRUE(t.contains("Année académique: 2025-2026")) << t.toStdString();
}

TEST_P(RapportsApprenants, LeMenuOuvreLesDialoguesDesRapports)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    auto* menu = trouver<QToolButton>(e, "menuApprenants");
    ASSERT_NE(menu, nullptr);
    // The menu entries carry their label as object name, so renaming one without the other breaks
    // this lookup or the check on the text below.
    QAction* liste = menu->menu()->findChild<QAction*>("Liste des Apprenants");
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->text(), "Liste des Apprenants");
    liste->trigger();
    auto* d = dialogue<QDialog>("dialogueListe");
    ASSERT_NE(d, nullptr);
    cliquer(d, "rechercherListe");
    const QString t = simple(texteRapport(e, QStringLiteral("liste_apprenants")));
    // With no filter Éli is included: two boys, Bruno and Éli, and two girls, Alice and Dora.
    // Carl's lower-case "m" again stays out of the count.
    EXPECT_TRUE(t.contains("Effectif: 4")) << t.toStdString();
    ASSERT_NE(menu->menu()->findChild<QAction*>("Recouvrement"), nullptr);
}

TEST_P(RapportsApprenants, UneLectureEnEchecDonneUnMessageSansDocument)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Online the school script fails; locally the classes cannot be read.
    if (GetParam())
        serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), demo::Reponse::brut("oups", "text/plain", 500));
    else
        bdd().execute("ALTER TABLE classes RENAME TO classes_perdues");
    e->_openListeReport(QString(), QString(), QString());
    // texteRapport() cannot be used here, as it waits for an options dialog that a failed read
    // must not open. The count of running reports has to return to zero on failure too.
    EXPECT_TRUE(attendreQue([e] { return e->rapportsEnCours() == 0; }));
    EXPECT_TRUE(e->dernierPdf().isEmpty());
    // Online the server's failure reads as before; locally the reason is SQLite's, and the user
    // reads what to do, never its text.
    const QString attendu = GetParam() ? QStringLiteral("Erreur : HTTP 500")
                                       : QStringLiteral("La liste n'a pas pu être établie. Une erreur de la base de données l'en a empêché : "
                                                        "réessayez ; si elle revient, redémarrez le programme.");
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche(attendu); })) << f.messages().join("|").toStdString();
    // Table names belong to the database's own error text, so no message may contain one. The
    // filter matches part of a message and so catches classes_perdues as well.
    EXPECT_TRUE(f.messages().filter("classes").isEmpty()) << f.messages().join("|").toStdString();
    EXPECT_EQ(dialogue<QDialog>("chargeurRapport"), nullptr);
}

TEST_P(RapportsApprenants, DetailDesFraisParAnneeAvecLesPaiementsHorsBareme)
{
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
    semer(QStringLiteral("fraisAutres"), {{"code", "TRANS"}, {"nom", "Transport"}, {"montant", 50.0}, {"devise", "FC"}});
    // The enrolment fixes that year's fees: 150 due instead of 300 after a 50 % grant. Transport
    // is not in its detail, so it does not appear for 2024-2025, while this year, without an
    // enrolment, shows it.
    semer(QStringLiteral("inscriptions_ecole"),
          {{"iu", "INS1"}, {"matricule", "A1"}, {"annee_scolaire", "2024-2025"}, {"classe", "6B"}, {"section", "SC"}, {"optiona", "BIO"},
           {"frais_detail", R"([{"code":"FRSC","libelle":"Frais scolaire","montant":150,"plein":300,"remise_type":"pct","remise_val":50}])"}});
    // LABO exists in no fee table and not in the enrolment: a payment with nothing due against it.
    payer("A1", "LABO", 15, "2024-2025");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QVariantMap a;
    for (const auto& l : e->lignes())
        if (l.value("code") == "A1") a = l;
    e->_showDetailBottomSheet(a);
    FeuilleDetailFrais* s = nullptr;
    // The sheet must exist before its loading state is asked, so the order of the two conditions
    // matters.
    ASSERT_TRUE(attendreQue([&] { return (s = trouverPartout<FeuilleDetailFrais>("detailFrais")) != nullptr && !s->chargement(); }));
    // The current year is offered first although the years table does not hold it.
    auto* choix = trouver<QComboBox>(s, "choixAnneeDetail");
    EXPECT_EQ(choix->itemText(0), "2025-2026");
    EXPECT_EQ(s->anneeChoisie(), "2025-2026");
    EXPECT_EQ(trouver<QLabel>(s, "inscriptionDetail")->text(), "Aucune inscription enregistrée pour cette année scolaire");
    // This year: the school fee and the transport, which concerns every class.
    ASSERT_EQ(s->lignesDetail().size(), 2);
    EXPECT_EQ(s->lignesDetail()[0].libelle, "Frais scolaire");
    EXPECT_DOUBLE_EQ(s->lignesDetail()[0].totalPaye, 100);
    s->choisirAnnee("2024-2025");
    ASSERT_TRUE(attendreQue([&] { return !s->chargement(); }));
    EXPECT_EQ(trouver<QLabel>(s, "inscriptionDetail")->text(), "Classe : Sixième B   •   Section : Scientifique   •   Option : Biochimie");
    ASSERT_EQ(s->lignesDetail().size(), 2);
    EXPECT_EQ(s->lignesDetail()[0].libelle, "Frais scolaire  (Bourse 50 %)");
    EXPECT_DOUBLE_EQ(s->lignesDetail()[0].totalPaye, 200);
    EXPECT_EQ(s->lignesDetail()[1].libelle, "LABO");
    // No amount due is not the same as zero due: the value is absent, and the table shows a dash
    // in its place.
    EXPECT_FALSE(s->lignesDetail()[1].totalAPayer.has_value());
    auto* tableau = trouver<QTableWidget>(s, "tableauDetail");
    // Two fees and one total row, since both are in USD.
    ASSERT_EQ(tableau->rowCount(), 3);
    EXPECT_EQ(tableau->item(0, 3)->text(), "-50.00");
    EXPECT_EQ(tableau->item(1, 1)->text(), "—");
    EXPECT_EQ(tableau->item(2, 0)->text(), "TOTAL USD");
    // The unplanned 15 counts as paid: 200 + 15. With 150 due, the balance printed in the PDF is
    // therefore -65.
    EXPECT_EQ(tableau->item(2, 2)->text(), "215.00");
    // Back to the first year loads it again.
    const int avant = s->chargements();
    s->choisirAnnee("2025-2026");
    // Choosing the year already shown must not start a second load, so the two calls add one to
    // the counter.
    s->choisirAnnee("2025-2026");
    ASSERT_TRUE(attendreQue([&] { return !s->chargement(); }));
    EXPECT_EQ(s->chargements(), avant + 1);
    s->choisirAnnee("2024-2025");
    ASSERT_TRUE(attendreQue([&] { return !s->chargement(); }));
    cliquer(s, "genererDetail");
    const QString t = simple(texteRapport(e, QStringLiteral("detail_frais")));
    EXPECT_TRUE(t.contains("DÉTAIL DES FRAIS")) << t.toStdString();
    EXPECT_TRUE(t.contains("Classe: Sixième B"));
    EXPECT_TRUE(t.contains("Année: 2024-2025"));
    EXPECT_TRUE(t.contains("Frais scolaire (Bourse")) << t.toStdString();
    EXPECT_TRUE(t.contains("150.00 200.00 -50.00 USD"));
    EXPECT_TRUE(t.contains("LABO - 15.00 - USD"));
    EXPECT_TRUE(t.contains("USD 150.00 215.00 -65.00"));
    s->close();
}

TEST_P(RapportsApprenants, NouveauxInscritsParInscriptionOuParAnneeDEntree)
{
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
    // No sex is given here, so the boy counted below comes from Éli's learner record. The next
    // enrolment has no learner left, and its own name and sex must serve.
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "E5"}, {"annee_scolaire", "2025-2026"}, {"classe", "5A"},
                                                 {"type_inscription", "nouveau"}, {"nom_complet", "Ebondo Eli"}});
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS2"}, {"matricule", "GONE"}, {"annee_scolaire", "2025-2026"}, {"classe", "6B"},
                                                 {"type_inscription", "nouveau"}, {"nom_complet", "Zola Parti"}, {"sexe", "F"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Enrolments are matched on the year's name, 2025-2026, and the fallback on its code, A25, so
    // both are passed. The option is the fourth argument here, not the first as in the list
    // report.
    e->_openNouveauxInscritsReport(QStringLiteral("A25"), QStringLiteral("2025-2026"), {}, {}, {});
    QString t = simple(texteRapport(e, QStringLiteral("nouveaux_inscrits"), QSize(842, 595)));
    EXPECT_TRUE(t.contains("LISTE DES NOUVEAUX INSCRITS - 2025-2026")) << t.toStdString();
    EXPECT_TRUE(t.contains("Section: Toutes"));
    EXPECT_TRUE(t.contains("Garçons: 1"));
    EXPECT_TRUE(t.contains("Filles: 1"));
    EXPECT_TRUE(t.contains("Effectif: 2"));
    EXPECT_LT(t.indexOf("Ebondo"), t.indexOf("Zola Parti"));
    // A class with no new enrolment falls back on the learners who entered that year.
    bdd().execute("UPDATE apprenants SET annee_entree='A25' WHERE code='B2'");
    // The SQL update above changes the local database only; the same row is stored on the server
    // so that the online mode finds the entry year too.
    demo::stockerLignes(serveur(), "apprenants", idm,
                        {QJsonObject::fromVariantMap(bdd().rawQuery("SELECT * FROM apprenants WHERE code='B2'").value(0))});
    // Neither enrolment carries an option, so the BIO filter leaves none and the fallback applies.
    // Of the learners with that option, only Bruno has A25 as entry year.
    e->_openNouveauxInscritsReport(QStringLiteral("A25"), QStringLiteral("2025-2026"), QString(), QStringLiteral("BIO"), QString());
    t = simple(texteRapport(e, QStringLiteral("nouveaux_inscrits"), QSize(842, 595)));
    EXPECT_TRUE(t.contains("Option: Biochimie")) << t.toStdString();
    EXPECT_TRUE(t.contains("1 B2 Bahati Bruno M"));
    EXPECT_TRUE(t.contains("Effectif: 1"));
    // Nothing at all: a message and no document.
    e->_openNouveauxInscritsReport(QStringLiteral("A30"), QStringLiteral("2030-2031"), QString(), QString(), QString());
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Aucun nouvel inscrit pour 2030-2031 avec ce filtre."); }));
    EXPECT_EQ(e->rapportsEnCours(), 0);
}

// Each TEST_P runs twice, with Local or EnLigne at the end of its name, so a failure tells which
// data mode broke.
INSTANTIATE_TEST_SUITE_P(Modes, RapportsApprenants, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });
}
}
