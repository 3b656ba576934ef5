/*
 * Seeds enrolments, fee types and payments for two school years, then drives the scale screen, the
 * unpaid-fees report and the enrolment service and checks what they store, show and print. A scale
 * is the JSON text in an enrolment's frais_detail; applying one writes that text, and the report
 * subtracts payments from it. The helpers write the rows, and baremesStockes reads the scales back
 * from whichever side a pass is meant to have touched. Three of the tests run once offline and
 * once online over the same rows, so a pass that writes must not upset what the next one expects.
 * Screens load asynchronously, hence the waits on occupe() before reading results.
 */
#include "ecole/baremes_frais_annee.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/rapport_reinscriptions_ecole.h"
#include "ecole/section_option_classe_selector.h"
#include "outils_ecole.h"
#include "outils_impression.h"
#include "services/nombres.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace zolt::test {
namespace {

// Two years, two classes, learners enrolled in the past year with and without a scale, and
// fee types of the branch, the same locally and on the server.
class BaremesEtImpayes : public AvecEcole {
protected:
    // The current year is 2025-2026, while the tests enrol their learners in 2024-2025. A test
    // about those learners therefore has to choose the past year itself, after the screen has
    // opened on its own default.
    void SetUp() override
    {
        AvecEcole::SetUp();
        prefs().setString("annee", "2025-2026");
        prefs().setString("entreprise", "Complexe Scolaire Lumière");
        // The third argument is the code. Enrolments and payments in these tests carry the year's
        // name, "2024-2025", and not A24, whereas for classes they carry the code, 6A or 5A.
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
        semerReference(QStringLiteral("classes"), QStringLiteral("6e A"), QStringLiteral("6A"), QStringLiteral("GEN"));
        semerReference(QStringLiteral("classes"), QStringLiteral("5e A"), QStringLiteral("5A"), QStringLiteral("GEN"));
        // The current price of REI is 20, but baremeAncien says 15. The difference tells the
        // sources apart: with 5 paid, a balance of 10 can come from the scale alone, since the
        // current price would leave 15.
        semer(QStringLiteral("fraisAutres"), {{"nom", "Réinscription"}, {"code", "REI"}, {"montant", 20}, {"devise", "USD"}});
        semer(QStringLiteral("fraisAutres"), {{"nom", "Bulletin"}, {"code", "BUL"}, {"montant", 5}, {"devise", "USD"}});
    }

    // The scale is stored exactly as given, so a test can pass JSON text, "no" or an empty text.
    // The iu joins matricule and year: one learner may be enrolled in several years, but enrolling
    // the same pair twice would repeat the identifier.
    void inscrire(const QString& matricule, const QString& nom, const QString& annee, const QString& classe, const QString& bareme)
    {
        semer(QStringLiteral("inscriptions_ecole"), {{"matricule", matricule},
                                                     {"nom_complet", nom},
                                                     {"annee_scolaire", annee},
                                                     {"classe", classe},
                                                     {"frais_detail", bareme},
                                                     {"iu", "INS" + matricule + annee}});
    }

    // A payment is tied to its debt by three columns: barcode holds the learner, id_categorie the
    // fee code and operation the school year. The counter at the end of iu keeps two payments of
    // the same fee apart, as with M2 below, whose rows end in 2 and 3.
    void payer(const QString& matricule, const QString& code, const QString& annee, double montant, const QString& devise = "USD")
    {
        semer(QStringLiteral("ventes"), {{"barcode", matricule},
                                         {"id_categorie", code},
                                         {"operation", annee},
                                         {"pv", montant},
                                         {"devise", devise},
                                         {"nature", "PAIEMENT FRAIS"},
                                         {"iu", "V" + matricule + code + QString::number(++_ventes)}});
    }

    // The scales of a year as they are stored, locally or on the server.
    QHash<QString, QString> baremesStockes(bool online, const QString& annee)
    {
        // Keyed by matricule, so if a learner had two rows in the same year the last one read
        // would win. A learner who is absent reads back as an empty text through value(), not as
        // an error.
        QHash<QString, QString> r;
        if (online) {
            for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("inscriptions_ecole"), idm))
                if (o.value("annee_scolaire").toString() == annee) r.insert(o.value("matricule").toString(), o.value("frais_detail").toString());
        } else {
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT matricule, frais_detail FROM inscriptions_ecole WHERE annee_scolaire=?"), {annee}))
                r.insert(l.value("matricule").toString(), l.value("frais_detail").toString());
        }
        return r;
    }

    // Text taken from a PDF table pads its columns with a varying number of blanks. Runs of spaces
    // and tabs shrink to one space so a whole row can be compared, while line breaks stay, keeping
    // separate rows apart.
    static QString simple(QString t) { return t.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" ")); }

private:
    int _ventes = 0;
};

// Two lines, 150 and 15 USD. The tests compare this text whole, so a scale that must be kept has
// to stay identical to the character, not merely equal in amounts.
const QString baremeAncien = QStringLiteral(R"([{"code":"FRSC","libelle":"Frais scolaire","montant":150,"devise":"USD"},{"code":"REI","libelle":"Réinscription","montant":15,"devise":"USD"}])");

TEST_F(BaremesEtImpayes, UneAnneeSansBaremePartDesFraisActuelsEtNEcritQueLesLignesChiffrees)
{
    // "no" and the empty text both mean that there is no scale: below, two enrolments are counted
    // and zero scales.
    inscrire("M1", "Amani Grace", "2024-2025", "6A", "no");
    inscrire("M2", "Bolamba Paul", "2024-2025", "5A", "");
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = new BaremesFraisAnneeScreen;
        f.nav->push(e);
        // Waiting for occupe() to be false is not enough just after the push, because it could be
        // read before loading has begun. Requiring lines as well proves that the first load has
        // finished.
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->lignes().isEmpty(); })) << online;
        // The years come newest first, although they were seeded oldest first.
        EXPECT_EQ(e->annees(), (QStringList{"2025-2026", "2024-2025"}));
        e->choisirAnnee(QStringLiteral("2024-2025"));
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        EXPECT_EQ(e->nombreInscriptions(), 2);
        EXPECT_EQ(e->nombreBaremes(), 0);
        const auto& l = e->lignes();
        ASSERT_EQ(l.size(), 3);   // the school fee, then the fee types by name
        EXPECT_EQ(l[0].code->text(), QStringLiteral("FRSC"));
        EXPECT_EQ(l[0].libelle->text(), QStringLiteral("Frais scolaire"));
        // FRSC has no row among the seeded fee types, so there is no current price to propose and
        // the amount starts empty. BUL and REI do have rows, and BUL shows its 5.
        EXPECT_TRUE(l[0].montant->text().isEmpty());
        EXPECT_EQ(l[1].code->text(), QStringLiteral("BUL"));
        EXPECT_EQ(l[1].montant->text(), QStringLiteral("5"));
        EXPECT_EQ(l[2].code->text(), QStringLiteral("REI"));
        // The school fee stays empty (left out); the bulletin is unticked; the re-enrolment is typed
        // with a comma and loses its label; a new line without code is left out.
        l[1].inclus->setChecked(false);
        l[2].montant->setText(QStringLiteral("12,5"));
        l[2].libelle->clear();
        e->ajouterLigne({{"montant", "3"}});
        cliquer(e, QStringLiteral("appliquerBareme"));
        QDialog* c = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (c = dialogue<QDialog>(QStringLiteral("confirmationBareme"))) != nullptr; }));
        // Of the four lines on screen only REI survives: FRSC has no amount, BUL is unticked and
        // the added line has no code. Hence 1 fee, for 2 enrolments of which 0 have a scale.
        EXPECT_EQ(trouver<QLabel>(c, QStringLiteral("questionDialogue"))->text(),
                  QStringLiteral("1 frais seront enregistrés comme barème de toute l'année scolaire 2024-2025.\n\n2 inscription(s) concernée(s), "
                                 "dont 0 ayant déjà un barème.\n\nLes barèmes existants seront REMPLACÉS.\n\nLes montants déjà PAYÉS ne sont "
                                 "jamais modifiés."));
        cliquer(c, QStringLiteral("boutonOui"));
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Barème appliqué à 2 inscription(s).")); })) << online;
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        EXPECT_EQ(e->nombreBaremes(), 2);
        // The typed "12,5" becomes the number 12.5, the cleared label falls back to the code and
        // the currency comes from the fee type. The comparison is on text, so the order of the
        // keys counts too.
        const QString attendu = QStringLiteral(R"([{"code":"REI","libelle":"REI","montant":12.5,"devise":"USD"}])");
        const auto stockes = baremesStockes(online, QStringLiteral("2024-2025"));
        EXPECT_EQ(stockes.value("M1"), attendu) << online;
        EXPECT_EQ(stockes.value("M2"), attendu) << online;
        // Local writes go to the local table only; online ones to the server only.
        EXPECT_NE(baremesStockes(!online, QStringLiteral("2024-2025")).value("M1"), attendu);
        // The reload shows the scale just written.
        ASSERT_EQ(e->lignes().size(), 1);
        EXPECT_EQ(e->lignes()[0].montant->text(), QStringLiteral("12.5"));
        // Reset the local scales so that the online pass starts as the local one did.
        bdd().execute(QStringLiteral("UPDATE inscriptions_ecole SET frais_detail='no'"));
    }
}

// With replacement off, an enrolment is written if it belongs to the year and class and has no
// scale yet. M1 fails the last condition and M3 the class, which leaves M2.
TEST_F(BaremesEtImpayes, SansRemplacerSeulesLesInscriptionsSansBaremeDeLaClasseSontCompletees)
{
    inscrire("M1", "Amani Grace", "2024-2025", "6A", baremeAncien);
    inscrire("M2", "Bolamba Paul", "2024-2025", "6A", "no");
    inscrire("M3", "Chance Eli", "2024-2025", "5A", "no");
    for (bool online : {false, true}) {
        enLigne(online);
        InscriptionEcoleService s;
        const QVariantList lignes{QVariantMap{{"code", "FRSC"}, {"libelle", "Frais scolaire"}, {"montant", 100}, {"devise", "USD"}}};
        // The result is the number of enrolments written. It is 1 in both passes, because the
        // local pass leaves the server's M2 at "no" for the online pass to fill.
        EXPECT_EQ(attendre(s.appliquerBareme(QStringLiteral("2024-2025"), QStringLiteral("6A"), false, lignes)), 1) << online;
        const auto b = baremesStockes(online, QStringLiteral("2024-2025"));
        EXPECT_EQ(b.value("M1"), baremeAncien);
        EXPECT_TRUE(b.value("M2").contains("\"montant\":100"));
        EXPECT_EQ(b.value("M3"), QStringLiteral("no"));
        // An empty year matches nothing and gives 0, even with replacement on and no class to
        // narrow it. It must not be taken to mean every year.
        EXPECT_EQ(attendre(s.appliquerBareme(QString(), QString(), true, lignes)), 0);
    }
    // The screen takes its lines from the first enrolment that has a scale and words its target.
    enLigne(false);
    Fenetre f(1366, 800);
    auto* e = new BaremesFraisAnneeScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->lignes().isEmpty(); }));
    e->choisirAnnee(QStringLiteral("2024-2025"));
    e->choisirClasse(QStringLiteral("6A"));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    EXPECT_EQ(e->nombreInscriptions(), 2);
    // Both enrolments of 6A count now: M1 had its scale from the start, and M2 received one in the
    // local pass above. The 150 shown further down is M1's amount; M2's would be 100.
    EXPECT_EQ(e->nombreBaremes(), 2);
    ASSERT_EQ(e->lignes().size(), 2);
    EXPECT_EQ(e->lignes()[0].montant->text(), QStringLiteral("150"));
    trouver<QCheckBox>(e, QStringLiteral("remplacerBaremes"))->setChecked(false);
    EXPECT_EQ(trouver<QLabel>(e, QStringLiteral("sousTitreRemplacer"))->text(), QStringLiteral("Seules les inscriptions sans barème seront complétées."));
    cliquer(e, QStringLiteral("appliquerBareme"));
    QDialog* c = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (c = dialogue<QDialog>(QStringLiteral("confirmationBareme"))) != nullptr; }));
    const QString texte = trouver<QLabel>(c, QStringLiteral("questionDialogue"))->text();
    // With a class chosen the target reads "2024-2025 — 6A"; without one, as in the previous test,
    // it is worded as the whole school year.
    EXPECT_TRUE(texte.startsWith(QStringLiteral("2 frais seront enregistrés comme barème de 2024-2025 — 6A.")));
    EXPECT_TRUE(texte.contains(QStringLiteral("Les barèmes existants seront conservés.")));
    cliquer(c, QStringLiteral("boutonNon"));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // Answering no ends the operation in silence, with neither a success message nor an error.
    EXPECT_TRUE(f.messages().isEmpty());
}

TEST_F(BaremesEtImpayes, LesRefusDeLApplicationSontDitsEnOrange)
{
    Fenetre f(1366, 800);
    auto* e = new BaremesFraisAnneeScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->lignes().isEmpty(); }));
    // The lines are const here, yet clear() works because each one holds pointers to the fields on
    // screen. Emptying them all leaves nothing that could be applied.
    for (const auto& l : e->lignes()) l.montant->clear();
    cliquer(e, QStringLiteral("appliquerBareme"));
    // There is no wait after the click: the refusal has to come within the click itself, before
    // any confirmation is asked.
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Aucune ligne valide : renseignez au moins un montant.")));
    // "1.500.50" does not read as a number: the line is left out, and applying says why.
    e->lignes()[0].montant->setText(QStringLiteral("1.500.50"));
    EXPECT_TRUE(e->lignesValides().isEmpty());
    cliquer(e, QStringLiteral("appliquerBareme"));
    // The expected reason is taken from the number reader itself, preceded by the line's code, so
    // the screen has to pass on the reader's own words.
    EXPECT_TRUE(f.aAffiche(e->lignes()[0].code->text() + QStringLiteral(" : ") + nombres::lireSaisie(QStringLiteral("1.500.50")).erreur));
    EXPECT_EQ(dialogue<QDialog>(QStringLiteral("confirmationBareme")), nullptr);
    // Spaces between the thousands read as the one reader of typed amounts reads them.
    e->lignes()[0].montant->setText(QStringLiteral("1 500.50"));
    // The other amounts are still empty from the clearing above, so exactly one line is valid, and
    // "1 500.50" reads as 1500.5.
    ASSERT_EQ(e->lignesValides().size(), 1);
    EXPECT_DOUBLE_EQ(e->lignesValides()[0].toMap().value("montant").toDouble(), 1500.5);
}

// The balance is the scale's amount for the fee less the payments with the same learner, fee code
// and year. M1 gives 15 - 5 = 10, M2 gives 15 - 15 = 0 and M4 gives 30 - 0 = 30. The passes only
// read, so nothing needs resetting between them.
TEST_F(BaremesEtImpayes, LesImpayesDUnFraisSeLisentDesBaremesEtDesPaiementsDeLAnnee)
{
    inscrire("M1", "Bolamba Paul", "2024-2025", "6A", baremeAncien);   // owes 15, paid 5
    inscrire("M2", "amani Grace", "2024-2025", "5A", baremeAncien);    // paid 15 (10 + 5)
    inscrire("M3", "Chance Eli", "2024-2025", "6A", QStringLiteral(R"([{"code":"FRSC","montant":150}])"));   // no such fee
    inscrire("M4", "Dieu Merci", "2024-2025", "6A",
             QStringLiteral(R"([{"code":"REI","montant":"30","devise":"FC"}])"));   // owes 30 FC
    payer("M1", "REI", "2024-2025", 5);
    payer("M2", "REI", "2024-2025", 10);
    payer("M2", "REI", "2024-2025", 5);
    payer("M1", "REI", "2023-2024", 50);   // another year: not counted
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = new RapportReinscriptionsScreen;
        f.nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->annee().isEmpty(); }));
        EXPECT_EQ(e->annee(), QStringLiteral("2025-2026"));   // the current year
        EXPECT_EQ(e->frais(), QStringLiteral("REI"));          // "Réinscription" holds "inscription"
        e->choisirAnnee(QStringLiteral("2024-2025"));
        cliquer(e, QStringLiteral("rechercher"));
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        // By default the report keeps the balances still owed, so M1 and M4 appear. M2 has
        // settled, and M3 has no REI line in its scale.
        ASSERT_EQ(e->resultats().size(), 2) << online;
        EXPECT_EQ(e->resultats()[0].value("matricule").toString(), QStringLiteral("M1"));
        EXPECT_DOUBLE_EQ(e->resultats()[0].value("solde").toDouble(), 10);
        EXPECT_EQ(e->resultats()[1].value("devise").toString(), QStringLiteral("FC"));

        trouver<QCheckBox>(e, QStringLiteral("soldesRestants"))->setChecked(false);
        cliquer(e, QStringLiteral("rechercher"));
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        // Removing the filter adds M2 with its zero balance but not M3: a learner whose scale
        // lacks the fee is no debtor at zero, and gets no row at all.
        ASSERT_EQ(e->resultats().size(), 3);   // sorted by name, lower-cased: amani first
        EXPECT_EQ(e->resultats()[0].value("matricule").toString(), QStringLiteral("M2"));
        EXPECT_DOUBLE_EQ(e->resultats()[0].value("solde").toDouble(), 0);

        cliquer(e, QStringLiteral("genererPdf"));
        QDialog* options = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (options = dialogue<QDialog>(QStringLiteral("DialogueRapportGenere"))) != nullptr; }));
        // Dismissing the dialog does not discard the document, which is read from the screen just
        // after.
        options->reject();
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
        const QByteArray pdf = e->documentPdf();
        // A4 portrait, in points.
        EXPECT_EQ(taillePagePdf(pdf).toSize(), QSize(595, 842));
        const QString t = simple(pdftotext(pdf));
        EXPECT_TRUE(t.contains(QStringLiteral("SITUATION D'UN FRAIS"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Frais: REI - Réinscription")));
        EXPECT_TRUE(t.contains(QStringLiteral("Classe: Toutes")));
        EXPECT_TRUE(t.contains(QStringLiteral("Effectif: 3")));
        EXPECT_FALSE(t.contains(QStringLiteral("Adresse:")));
        // The row reads rank, matricule, name, class, amount due, paid, balance and currency.
        EXPECT_TRUE(t.contains(QStringLiteral("1 M2 amani Grace 5A 15.00 15.00 0.00 USD")));
        // Totals per currency in the order first met.
        EXPECT_TRUE(t.contains(QStringLiteral("USD 30.00 20.00 10.00")));
        EXPECT_TRUE(t.contains(QStringLiteral("FC 30.00 0.00 30.00")));
        EXPECT_LT(t.indexOf(QStringLiteral("USD 30.00 20.00")), t.indexOf(QStringLiteral("FC 30.00 0.00")));
        EXPECT_TRUE(t.contains(QStringLiteral("ZOLT par Norvanta - Page 1/1")));
    }
}

TEST_F(BaremesEtImpayes, SansFraisChoisiLaRechercheLeDemande)
{
    // The report preselects a fee whose name contains "inscription". Once REI is renamed, neither
    // "Transport" nor "Bulletin" matches, so the screen opens with no fee chosen.
    bdd().execute(QStringLiteral("UPDATE fraisAutres SET nom='Transport' WHERE code='REI'"));
    Fenetre f(1366, 800);
    auto* e = new RapportReinscriptionsScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->annee().isEmpty(); }));
    EXPECT_TRUE(e->frais().isEmpty());
    cliquer(e, QStringLiteral("rechercher"));
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Choisissez l'année scolaire et le frais.")));
    e->choisirFrais(QStringLiteral("BUL"));
    cliquer(e, QStringLiteral("rechercher"));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The year is still the current one, in which nobody was enrolled, so the search succeeds with
    // an empty list. That case has its own message and label, distinct from the refusal above.
    EXPECT_TRUE(e->resultats().isEmpty());
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Aucun impayé pour ce frais.")));
    EXPECT_TRUE(trouver<QLabel>(e, QStringLiteral("aucunResultat"))->isVisible());
}
}
}
