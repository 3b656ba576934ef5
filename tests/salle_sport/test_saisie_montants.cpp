// Amounts typed in the gym's forms (member fees, coach salary, subscription payment, level-test
// mark): what is not a finite number of the field's decimals under its bound is refused in French
// before anything is written, the form stays open with the typed text, and an accepted text
// writes exactly its amount.
#include "outils_salle.h"
#include "components/barre_message.h"
#include "saisies_montants.h"
#include "salle_sport/abonnes_salle_screen.h"
#include "salle_sport/coachs_salle_screen.h"
#include "salle_sport/feuilles_paiement_salle.h"
#include "salle_sport/salle_sport_api.h"
#include "salle_sport/tests_niveau_salle_screen.h"
#include "services/nombres.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Money in a currency with cents, never negative.
const std::vector<SaisieTypee> casArgent =
    avecEnPlus(saisiesArgent(), {{"abc", false, 0}, {"1\u202F500,50", true, 1500.5}, {"12.5", true, 12.5}});

// A mark: no fixed scale and a minus sign allowed, two decimals at most.
const std::vector<SaisieTypee> casMoyenne = {
    {"inf", false, 0},   {"nan", false, 0},    {"1e308", false, 0},       {"1e400", false, 0},  {"1500.505", false, 0},
    {"douze", false, 0}, {"-5", true, -5},     {"1 500,50", true, 1500.5}, {"1500", true, 1500}, {"14,25", true, 14.25},
};

// Each test types a table of texts into one form, one pass per text. A refused text goes through
// verifierRefus(), which needs the row counts taken before the press; an accepted one is read back
// from the table. Every pass must leave no form open and no message visible for the next.
class SaisieMontantsSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // A test that stops before calling fenetre() leaves f null. The coach and level-test
        // screens are given time to finish their work before the window that holds them is
        // destroyed.
        if (f) {
            for (auto* e : f->fenetre->findChildren<CoachsSalleScreen*>()) attendreQue([e] { return !e->occupe(); });
            for (auto* e : f->fenetre->findChildren<TestsNiveauSalleScreen*>()) attendreQue([e] { return !e->occupe(); });
        }
        f.reset();
        SalleTest::TearDown();
    }
    // The window is not opened in SetUp, so that a test can first set the clock, the rows or the
    // online mode.
    void fenetre() { f = std::make_unique<Fenetre>(1366, 800); }
    void effacerMessages()
    {
        // The same messages come back on every pass, so one left visible would satisfy the next
        // wait before the form had answered.
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // SQL cannot bind a table name as a parameter, so it is joined to the text; callers pass fixed
    // names.
    int lignes(const QString& table) { return bdd().rawQuery("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    // A refused text: the expected message only, the form still open with its text, nothing written.
    // The form may be gone when it wrongly accepted the text: both are watched.
    void verifierRefus(QPointer<FeuilleBas> feuille, QPointer<QLineEdit> champ, const SaisieTypee& c, const QString& message, const QString& succes,
                       const QMap<QString, int>& avant)
    {
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        // The pause leaves time for a late success message or write to appear; without it the
        // checks for their absence could pass too early.
        patienter(50);
        EXPECT_FALSE(f->aAffiche(succes));
        // The map names every table the form could write, with its count before the press.
        for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(lignes(it.key()), it.value()) << it.key().toStdString() << ": nothing written";
        // A QPointer becomes null when its object is deleted, so a form that closed itself makes
        // the test fail here instead of being read after its end.
        ASSERT_TRUE(feuille && !feuille->estFermee()) << "the form stays open for a correction";
        ASSERT_TRUE(champ);
        // The text must be kept as typed, neither cleared nor put into another format.
        EXPECT_EQ(champ->text(), c.texte);
        // The form is closed here because the next pass opens its own.
        feuille->fermer();
    }
};

TEST_F(SaisieMontantsSalle, TheMemberFormWritesOnlyFeesInTheCurrencysCents)
{
    fenetre();
    auto* e = new AbonnesSalleScreen(false);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    // The counter runs on through both fees, so each name is used once and reading the row back by
    // name finds exactly one.
    int n = 0;
    // Both fees, each typed while the other holds a plain amount.
    for (const QString champ : {QStringLiteral("Frais d'accès mensuel"), QStringLiteral("Frais coaching mensuel")}) {
        const QString autre = champ.startsWith("Frais d'accès") ? QStringLiteral("Frais coaching mensuel") : QStringLiteral("Frais d'accès mensuel");
        for (const SaisieTypee& c : casArgent) {
            SCOPED_TRACE(champ.toStdString() + " « " + std::string(c.texte) + " »");
            effacerMessages();
            const QString nom = QStringLiteral("Membre %1").arg(++n);
            // The count is taken before the form opens and is only used when the text is refused.
            const QMap<QString, int> avant{{"abonnes_salle", lignes("abonnes_salle")}};
            cliquer(e, "ajouterAbonne");
            FeuilleAbonne* s = nullptr;
            // The form appears some time after the click, so the wait looks for it again and again
            // and keeps the pointer as soon as it is found.
            ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleAbonne>("FeuilleAbonne")) != nullptr; }));
            saisir(s, "Nom complet *", nom);
            // Coaching is ticked in every pass, so passes differ only in which fee holds the text
            // under test.
            s->findChild<QCheckBox*>("Coaching personnalisé")->setChecked(true);
            saisir(s, autre, "100");
            saisir(s, champ, c.texte);
            cliquer(s, "validerAbonne");
            if (!c.accepte) {
                // The reason comes from the shared reader instead of being copied here. What this
                // test fixes is that the form shows it after the field's label, as in "Frais
                // d'accès mensuel : " and then the reason.
                const nombres::Saisie attendu = nombres::lireSaisieMontant(c.texte, "FC");
                // The reader itself must refuse the text; with an empty reason the expected
                // message would be no more than the label.
                ASSERT_FALSE(attendu.erreur.isEmpty());
                verifierRefus(s, s->findChild<QLineEdit*>(champ), c, champ + " : " + attendu.erreur, "Abonné ajouté.", avant);
                // An ASSERT that fails inside verifierRefus() only leaves that helper, so the test
                // has to stop itself.
                if (HasFatalFailure()) return;
                continue;
            }
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Abonné ajouté."); })) << f->messages().join('|').toStdString();
            const Lignes l = bdd().rawQuery("SELECT montant_acces, montant_coaching FROM abonnes_salle WHERE nom = ?", {nom});
            ASSERT_EQ(l.size(), 1);
            const bool acces = champ == "Frais d'accès mensuel";
            // Both columns are read, the typed amount in one and 100 in the other, so fees written
            // to each other's column would be noticed.
            EXPECT_DOUBLE_EQ(l.first().value(acces ? "montant_acces" : "montant_coaching").toDouble(), c.valeur);
            EXPECT_DOUBLE_EQ(l.first().value(acces ? "montant_coaching" : "montant_acces").toDouble(), 100);
            // Adding a member makes the list load again; the next pass waits for the end of that.
            ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
        }
    }
    // An empty fee is no fee: the member is written with 0.
    effacerMessages();
    cliquer(e, "ajouterAbonne");
    FeuilleAbonne* s = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleAbonne>("FeuilleAbonne")) != nullptr; }));
    saisir(s, "Nom complet *", "Sans frais");
    cliquer(s, "validerAbonne");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Abonné ajouté."); }));
    // The fee field was never touched, so this covers a field left empty and not a typed zero.
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT montant_acces FROM abonnes_salle WHERE nom = 'Sans frais'").value(0).value("montant_acces").toDouble(), 0);
}

TEST_F(SaisieMontantsSalle, TheCoachFormWritesOnlyASalaryInTheCurrencysCents)
{
    fenetre();
    auto* e = new CoachsSalleScreen;
    f->nav->push(e);
    // This screen has two states to wait for, its work in progress and its loading; the form is
    // opened only when both are over.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
    int n = 0;
    for (const SaisieTypee& c : casArgent) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        const QString nom = QStringLiteral("Coach %1").arg(++n);
        const QMap<QString, int> avant{{"coachs_salle", lignes("coachs_salle")}};
        // The form comes back directly from the call, so there is nothing to poll for, unlike the
        // member form opened by a click.
        FeuilleCoach* s = e->_showCoachForm();
        saisir(s, "Nom complet *", nom);
        saisir(s, "Salaire mensuel", c.texte);
        cliquer(s, "validerCoach");
        if (!c.accepte) {
            // The coach form shows the reader's reason alone, without the field's label in front.
            verifierRefus(s, s->findChild<QLineEdit*>("Salaire mensuel"), c, nombres::lireSaisieMontant(c.texte, "FC").erreur, "Coach ajouté.", avant);
            if (HasFatalFailure()) return;
            continue;
        }
        // The message alone is not enough: the screen must also have finished its work before the
        // row is read and the next form opened.
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Coach ajouté.") && !e->occupe(); })) << f->messages().join('|').toStdString();
        const Lignes l = bdd().rawQuery("SELECT montant_salaire FROM coachs_salle WHERE nom = ?", {nom});
        ASSERT_EQ(l.size(), 1);
        EXPECT_DOUBLE_EQ(l.first().value("montant_salaire").toDouble(), c.valeur);
    }
}

TEST_F(SaisieMontantsSalle, ThePaymentDialogRecordsOnlyAnAmountAboveZeroInTheCurrencysCents)
{
    Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 45)));
    // The member's currency is USD and the test picks no other in the dialog, so the payment must
    // be stored in USD.
    abonne("A1", "Amani", "0812", {{"montant_acces", 15000.0}, {"devise", "USD"}});
    fenetre();
    auto* e = new AbonnesSalleScreen(false);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->affiches().isEmpty(); }));
    // Zero and an empty text are added as refused here, although the member form takes an empty
    // fee as 0: a payment must be above zero.
    const auto cas = avecEnPlus(casArgent, {{"0", false, 0}, {"", false, 0}});
    for (const SaisieTypee& c : cas) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        // A payment writes a subscription and a sale, so a refusal must leave both tables as they
        // were.
        const QMap<QString, int> avant{{"abonnements_salle", lignes("abonnements_salle")}, {"ventes", lignes("ventes")}};
        FeuillePaiementSalle* d = e->_showPaiement(e->affiches().first().toMap());
        saisir(d, "Montant", c.texte);
        cliquer(d, "Encaisser");
        if (!c.accepte) {
            // A text the reader refused says why; zero reads, and is refused alone.
            const nombres::Saisie lu = nombres::lireSaisieMontant(QString::fromUtf8(c.texte), d->findChild<QComboBox*>("Devise")->currentText());
            // For "0" the reader succeeds and the message is "Montant invalide." alone; for "abc"
            // the reader's reason follows it.
            verifierRefus(d, d->montant(), c, lu ? QStringLiteral("Montant invalide.") : QStringLiteral("Montant invalide. ") + lu.erreur, "Paiement enregistré ✔", avant);
            if (HasFatalFailure()) return;
            continue;
        }
        // An accepted payment leads to the receipt screen, so the route is what shows that it went
        // through.
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerAbonnementSalle"; })) << f->messages().join('|').toStdString();
        EXPECT_TRUE(f->aAffiche("Paiement enregistré ✔"));
        // Payments have no name to search by, so the latest id is the one just recorded.
        const Lignes p = bdd().rawQuery("SELECT montant, devise, iu_vente FROM abonnements_salle ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(p.size(), 1);
        EXPECT_DOUBLE_EQ(p.first().value("montant").toDouble(), c.valeur);
        EXPECT_EQ(p.first().value("devise").toString(), "USD");
        // iu_vente links the payment to its sale. One subscription is sold, so the unit price and
        // the total both equal the typed amount.
        const Lignes v = bdd().rawQuery("SELECT pv, tot_pv FROM ventes WHERE iu = ?", {p.first().value("iu_vente")});
        ASSERT_EQ(v.size(), 1);
        EXPECT_DOUBLE_EQ(v.first().value("tot_pv").toDouble(), c.valeur);
        EXPECT_DOUBLE_EQ(v.first().value("pv").toDouble(), c.valeur);
        // The receipt is removed and the member list must be back on top and loaded, because the
        // next pass takes its first member again.
        f->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return f->courant() == e && !e->chargement(); }));
    }
}

TEST_F(SaisieMontantsSalle, TheLevelTestFormWritesOnlyAFiniteMark)
{
    fenetre();
    auto* e = new TestsNiveauSalleScreen({{"iu", "A1"}, {"nom", "Zawadi"}});
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
    for (const SaisieTypee& c : casMoyenne) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        const QMap<QString, int> avant{{"tests_niveau_salle", lignes("tests_niveau_salle")}};
        FeuilleTestNiveau* s = e->_addTest();
        saisir(s, "Moyenne obtenue (/20 ou /100) *", c.texte);
        cliquer(s, "Enregistrer le test");
        if (!c.accepte) {
            // One fixed message serves every refused mark; the reader's reason is not shown,
            // unlike in the other forms.
            verifierRefus(s, s->moyenne(), c, "Moyenne invalide.", "Test enregistré ✔", avant);
            if (HasFatalFailure()) return;
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Test enregistré ✔") && !e->occupe(); })) << f->messages().join('|').toStdString();
        // The row is found by its latest id, and the count below shows that one press wrote
        // exactly one mark.
        const Lignes l = bdd().rawQuery("SELECT moyenne FROM tests_niveau_salle ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(l.size(), 1);
        EXPECT_DOUBLE_EQ(l.first().value("moyenne").toDouble(), c.valeur);
        EXPECT_EQ(lignes("tests_niveau_salle"), avant.value("tests_niveau_salle") + 1);
    }
}

// Online, a refused amount never reaches the gym's script.
TEST_F(SaisieMontantsSalle, OnlineARefusedAmountPostsNothing)
{
    abonne("A1", "Amani", "0812", {{"montant_acces", 15000.0}, {"devise", "FC"}});
    // The mode is switched before the window exists, so the screen is online from its first load.
    enLigne(true);
    serveur().garderRequetes(100);
    fenetre();
    auto* e = new AbonnesSalleScreen(false);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->affiches().isEmpty(); }));
    // The list is built anew from the server's requests at each call, so it must be called after
    // the pause to include late ones.
    const auto actions = [&] {
        QStringList l;
        for (const auto& r : serveur().requetesVers(SalleSportApi::script)) l << r.champ("action");
        return l;
    };
    // Three kinds of refusal: a word that names infinity, a number beyond the largest double
    // (about 1.8e308), and a negative amount.
    for (const char* saisi : {"inf", "1e400", "-5"}) {
        SCOPED_TRACE(saisi);
        cliquer(e, "ajouterAbonne");
        FeuilleAbonne* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleAbonne>("FeuilleAbonne")) != nullptr; }));
        saisir(s, "Nom complet *", "Neema");
        saisir(s, "Frais d'accès mensuel", saisi);
        cliquer(s, "validerAbonne");
        // The form is closed at once, without waiting for its message: this test only looks at
        // what was sent.
        s->fermer();
        FeuillePaiementSalle* d = e->_showPaiement(e->affiches().first().toMap());
        saisir(d, "Montant", saisi);
        cliquer(d, "Encaisser");
        d->fermer();
    }
    // Nothing is supposed to happen, so there is no event to wait for; the pause gives a wrongly
    // sent request time to arrive.
    patienter(100);
    // contains() on a string list compares whole entries, so "add_abonne" does not match
    // "add_abonnement" and each action needs its own check.
    EXPECT_FALSE(actions().contains("add_abonne")) << actions().join(',').toStdString();
    EXPECT_FALSE(actions().contains("add_abonnement")) << actions().join(',').toStdString();
    EXPECT_FALSE(f->aAffiche("Abonné ajouté."));
    EXPECT_FALSE(f->aAffiche("Paiement enregistré ✔"));
}
}
