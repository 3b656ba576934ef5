// Amounts and rates typed at the exchange desk, driven as a user types them: what is not a finite
// amount of the currency's cents (or a rate of its four decimals) under the bound is refused before
// anything is written, the field keeps its text, and what reads is written exactly.
#include "change/ecrans_change.h"
#include "outils_change.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {

// A rate keeps four decimals and must be above 0.
const SaisieTypee casTaux[] = {
    {"inf", false, 0},  {"nan", false, 0},        {"1e308", false, 0},      {"1e400", false, 0},       {"-5", false, 0},
    {"0", false, 0},    {"2800,12345", false, 0}, {"2 800,5", true, 2800.5}, {"1500.505", true, 1500.505}, {"2850", true, 2850},
};

// The cases hold UTF-8 bytes, converted here before they are typed or compared.
QString texte(const SaisieTypee& c) { return QString::fromUtf8(c.texte); }

// The tests share one pattern: open a fresh screen, count the rows of the tables concerned, type a
// case, confirm, then check either the refusal with unchanged counts or the exact values written.
// Where a field filters its input, the verdict comes from reading what the field kept, since that
// text can differ from the one typed.
class SaisieMontantsChange : public ChangeTest {
protected:
    // Held by pointer so that TearDown decides when it goes, relative to the window.
    std::unique_ptr<FauxDialogue> impression;
    void SetUp() override
    {
        ChangeTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
        // The quick desk applies the sale rate when it takes USD and gives FC: its tests expect
        // amounts multiplied by 2800, not by 2850.
        prefs().setString("taux_vente", "2800");
        prefs().setString("taux_achat", "2850");
    }
    void TearDown() override
    {
        f.reset();
        impression.reset();
        ChangeTest::TearDown();
    }
    // A table name cannot be a bound parameter, so it is joined to the query; the tests pass
    // literal names. COUNT(*) returns a row even for an empty table, which makes first() valid.
    static int lignes(const QString& table) { return requete("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    static QMap<QString, int> compter(const QStringList& tables)
    {
        QMap<QString, int> m;
        for (const QString& t : tables) m.insert(t, lignes(t));
        return m;
    }
    // Counts each table of the snapshot again. It compares numbers of rows and not their contents,
    // and it reads at once, so call it after the refusal has been shown.
    static void inchange(const QMap<QString, int>& avant)
    {
        for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(lignes(it.key()), it.value()) << it.key().toStdString();
    }
    bool succesAffiche() const
    {
        // Success is recognised by the green background of a visible message bar, whatever its
        // text.
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get()))
            if (b->fond() == BarreMessage::vert()) return true;
        return false;
    }
    static void paireUsdFc()
    {
        // The two rates differ so that a mix-up shows: with "multiplier" and the buy rate chosen,
        // 10 USD must give 28 000 FC, where the sale rate would give 28 500.
        DatabaseService::instance().insert("produits_change", {{"provenance", "USD"}, {"restituer", "FC"}, {"taux_achat", 2800.0}, {"taux_vente", 2850.0},
                                                               {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"operation", "multiplier"},
                                                               {"type_taux", "achat"}, {"iu", "USDFCS1"}});
    }
};

// The desk's amount and rate fields let only digits, "." and "," through, as typed: what a user
// ends with is read by the one reader, and the letters of « inf », « nan » and exponents, the
// minus sign and the spaces never reach it.
QString filtre(QLineEdit* champ)
{
    // Returns what the field really holds, which is what the screen will read. Once the minus sign
    // is dropped, "-5" is left as "5", a valid amount, although the case lists it as refused.
    const QString vu = champ->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9.,]*$")).match(vu).hasMatch()) << vu.toStdString();
    return vu;
}

// The quick desk: the amount received, USD to FC at 2800, writes the cash received and the cash
// given back, or nothing.
TEST_F(SaisieMontantsChange, QuickDeskAmount)
{
    // Supplies the cashier's till with FC, the currency this desk pays out. The row is inserted
    // before any count is taken, so it belongs to each snapshot.
    DatabaseService::instance().insert("approvisionner_caisse", {{"date_operation", "2026-12-18"}, {"montant", 1e9}, {"devise", "FC"}, {"caisse", "kasa@change.cd"},
                                                                 {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // These extra texts are made of characters the field lets through, so the reader itself has to
    // refuse them: three decimals for a currency of cents, two separators, zero, and an amount
    // above the bound.
    const auto tous = avecEnPlus(saisiesArgent(), {{"1500,505", false, 0}, {"1.5.0", false, 0}, {"0", false, 0}, {"9999999999999", false, 0}});
    int n = 0;
    for (const SaisieTypee& c : tous) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrirEcran<BureauChangeScreen>();
        const auto avant = compter({"approvisionner_caisse", "depenses"});
        // A new customer name for each case, as rows pile up in both tables over the loop: the
        // name is what finds this case's rows again.
        const QString client = QStringLiteral("Client %1").arg(++n);
        saisir(e, "champMontant", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(e, "champMontant"));
        // The same reader and the same options give the expected verdict, and on a refusal they
        // supply the exact reason the screen should show.
        const nombres::Saisie lu = nombres::lireSaisieMontant(vu, "USD", {.zeroPermis = false});
        saisir(e, "champClient", client);
        cliquer(e, "boutonEnregistrer");
        if (!lu) {
            // A text such as "inf" leaves the field empty, and an empty field is reported as a
            // missing entry rather than with the reader's reason.
            const QString message = vu.isEmpty() ? QStringLiteral("Veuillez remplir tous les champs obligatoires") : "Montant : " + lu.erreur;
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); }, 2000)) << f->messages().join('|').toStdString();
            EXPECT_EQ(dialogue<QDialog>("dialogueOperationReussie"), nullptr);
            EXPECT_EQ(trouver<QLineEdit>(e, "champMontant")->text(), vu);
            EXPECT_FALSE(succesAffiche());
            inchange(avant);
            continue;
        }
        QDialog* d = nullptr;
        // The lambda stores the dialog it finds, so the pointer is ready for use once the wait
        // succeeds.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueOperationReussie")) != nullptr; }));
        // The success message is awaited after this answer, because the dialog has to be closed
        // before it is checked.
        cliquer(d, "non");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Transaction enregistrée avec succès")); }));
        // One exchange writes two rows: the USD received under the customer's name in the first
        // table, and the FC given back under the same name as beneficiary in the second. For 10
        // USD they hold 10 and 28 000.
        EXPECT_DOUBLE_EQ(requete("SELECT montant FROM approvisionner_caisse WHERE client = ?", {client}).first().value("montant").toDouble(), lu.valeur);
        EXPECT_DOUBLE_EQ(requete("SELECT montant FROM depenses WHERE beneficiaire = ?", {client}).first().value("montant").toDouble(), lu.valeur * 2800);
        // The listed value is compared only for texts expected to be accepted; one made valid by
        // the filter has no value of its own in the table.
        if (c.accepte) EXPECT_DOUBLE_EQ(lu.valeur, c.valeur);
    }
}

// The quick desk's rate, typed by hand: a rate of four decimals above 0, or nothing written.
TEST_F(SaisieMontantsChange, QuickDeskRate)
{
    DatabaseService::instance().insert("approvisionner_caisse", {{"date_operation", "2026-12-18"}, {"montant", 1e9}, {"devise", "FC"}, {"caisse", "kasa@change.cd"},
                                                                 {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    int n = 0;
    for (const SaisieTypee& c : casTaux) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrirEcran<BureauChangeScreen>();
        const auto avant = compter({"approvisionner_caisse", "depenses"});
        const QString client = QStringLiteral("Client %1").arg(++n);
        saisir(e, "champTaux", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(e, "champTaux"));
        // Four decimals fit a rate, so "1500.505" passes here though an amount in USD would be
        // refused with three. "2800,12345" has five and is refused.
        const nombres::Saisie lu = nombres::lireSaisie(vu, {.decimales = 4, .zeroPermis = false});
        // The amount and the customer are valid in each case, which leaves the rate as the one
        // reason for a refusal.
        saisir(e, "champMontant", "10");
        saisir(e, "champClient", client);
        cliquer(e, "boutonEnregistrer");
        if (!lu) {
            // Unlike the amount, an empty rate gets the reader's own reason after "Taux : ", with
            // no separate message for a missing entry.
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Taux : " + lu.erreur); }, 2000)) << f->messages().join('|').toStdString();
            EXPECT_EQ(trouver<QLineEdit>(e, "champTaux")->text(), vu);
            inchange(avant);
            continue;
        }
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueOperationReussie")) != nullptr; }));
        cliquer(d, "non");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Transaction enregistrée avec succès")); }));
        // The amount given back shows which rate was used: "2 800,5" is kept as 2800.5 and turns
        // 10 USD into 28 005 FC.
        EXPECT_DOUBLE_EQ(requete("SELECT montant FROM depenses WHERE beneficiaire = ?", {client}).first().value("montant").toDouble(), 10 * lu.valeur);
        if (c.accepte) EXPECT_DOUBLE_EQ(lu.valeur, c.valeur);
    }
}

// An exchange operation on a pair: the amount received, or "Saisissez un montant valide" and no
// customer dialog.
TEST_F(SaisieMontantsChange, OperationAmountReceived)
{
    // Puts ten thousand million FC into the ledger before the first snapshot, for the exchanges to
    // draw on.
    mouvementLocal("FC", "entree", 1e10);
    paireUsdFc();
    const auto tous = avecEnPlus(saisiesArgent(), {{"1.5.", false, 0}, {"0", false, 0}});
    for (const SaisieTypee& c : tous) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrirEcran<ChangeServicesPage>();
        const auto avant = compter({"operations_changes", "caisse_change"});
        // The sheet is opened directly with the pair's row as read from the table, so the case
        // does not depend on the list of pairs being clicked.
        e->_openOperationModal(requete("SELECT * FROM produits_change").first());
        QWidget* feuille = f->superpose<QWidget>("feuilleOperation");
        ASSERT_NE(feuille, nullptr);
        saisir(feuille, "champMontantRecu", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(feuille, "champMontantRecu"));
        const nombres::Saisie lu = nombres::lireSaisieMontant(vu, "USD", {.zeroPermis = false});
        cliquer(feuille, "boutonValiderOperation");
        if (!lu) {
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Saisissez un montant valide"); }, 2000));
            // A dialog opened late would go unnoticed without this pause, as the next check
            // expects none.
            patienter(50);
            EXPECT_EQ(dialogue<QDialog>("dialogueClient"), nullptr);
            EXPECT_EQ(f->superpose<QWidget>("feuilleOperation"), feuille);
            EXPECT_EQ(trouver<QLineEdit>(feuille, "champMontantRecu")->text(), vu);
            EXPECT_DOUBLE_EQ(e->montantARemettre(), 0);
            inchange(avant);
            continue;
        }
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueClient")) != nullptr; }));
        saisir(d, "champNomClient", "Mbuyi");
        cliquer(d, "boutonValiderClient");
        // Confirming the customer is what writes the operation; the count going up by one tells
        // that the row can be read.
        ASSERT_TRUE(attendreQue([&] { return lignes("operations_changes") == avant.value("operations_changes") + 1; }));
        const QVariantMap o = requete("SELECT * FROM operations_changes ORDER BY id DESC LIMIT 1").first();
        EXPECT_DOUBLE_EQ(o.value("montant_recu").toDouble(), lu.valeur);
        // The pair's buy rate applies: 10 USD received must be recorded with 28 000 FC given back.
        EXPECT_DOUBLE_EQ(o.value("montant_remis").toDouble(), lu.valeur * 2800);
        if (c.accepte) EXPECT_DOUBLE_EQ(lu.valeur, c.valeur);
    }
}

// A pair's buy rate: four decimals above 0, or "Taux d'achat invalide" and no pair written.
TEST_F(SaisieMontantsChange, PairBuyRate)
{
    const char* devises[] = {"USD", "FC"};
    // Both currencies must be in the table before the form opens, since the form is asked to
    // choose them.
    for (const char* d : devises) DatabaseService::instance().insert("devises", {{"devise", d}, {"idm", "M1"}, {"status", "0"}});
    for (const SaisieTypee& c : casTaux) {
        SCOPED_TRACE(c.texte);
        // Emptied for each case, so that any row found afterwards was written by this case, and
        // none means a refusal.
        DatabaseService::instance().db().execute("DELETE FROM produits_change");
        auto* e = ouvrirEcran<ChangeServicesPage>();
        cliquer(e, "boutonAjouter");
        QWidget* s = f->superpose<QWidget>("formulaireService");
        ASSERT_NE(s, nullptr);
        choisir(s, "choixProvenance", "USD");
        choisir(s, "choixRestituer", "FC");
        choisir(s, "choixOperation", "Multiplier");
        choisir(s, "choixTypeTaux", "Taux d'achat");
        saisir(s, "champTauxAchat", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(s, "champTauxAchat"));
        const nombres::Saisie lu = nombres::lireSaisie(vu, {.decimales = 4, .zeroPermis = false});
        // A valid sale rate, typed after the field under test has been read, so that only the buy
        // rate can stop the form.
        saisir(s, "champTauxVente", "2900");
        cliquer(s, "boutonEnregistrerService");
        if (!lu) {
            // The message is fixed and does not carry the reader's reason, unlike the quick
            // desk's.
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Taux d'achat invalide"); }, 2000));
            EXPECT_EQ(f->superpose<QWidget>("formulaireService"), s);
            EXPECT_EQ(trouver<QLineEdit>(s, "champTauxAchat")->text(), vu);
            EXPECT_TRUE(requete("SELECT * FROM produits_change").isEmpty());
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return !requete("SELECT * FROM produits_change").isEmpty(); }));
        EXPECT_DOUBLE_EQ(requete("SELECT taux_achat FROM produits_change").first().value("taux_achat").toDouble(), lu.valeur);
        if (c.accepte) EXPECT_DOUBLE_EQ(lu.valeur, c.valeur);
    }
}

// An opening balance of the cash ledger: the movement, or "Montant invalide" with the reader's
// reason and the sheet kept.
TEST_F(SaisieMontantsChange, LedgerOpeningBalance)
{
    prefs().setString("role", "Admin");
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrirEcran<SoldeCaisseChangePage>();
        const auto avant = compter({"caisse_change"});
        trouver<QPushButton>(e, "boutonSoldeInitial")->click();
        ASSERT_TRUE(attendreQue([&] { return e->feuille() && e->feuille()->isVisible(); }));
        FeuilleMouvementCaisse* fe = e->feuille();
        saisir(fe, "champMontant", texte(c));
        fe->findChild<QPushButton*>("enregistrer")->click();
        if (!c.accepte) {
            // This field keeps the text as typed, letters included, so the raw case is read here
            // and its own verdict is used directly. The currency is the sheet's, as it sets how
            // many decimals are allowed.
            const QString raison = nombres::lireSaisieMontant(texte(c), fe->devise(), {.zeroPermis = false}).erreur;
            // An empty reason would mean that the reader accepts a text the case lists as refused.
            ASSERT_FALSE(raison.isEmpty());
            EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(e).contains("Montant invalide : " + raison); }, 2000))
                << BarreMessage::textesVisibles(e).join('|').toStdString();
            EXPECT_TRUE(fe->isVisible());
            EXPECT_EQ(fe->findChild<QLineEdit*>("champMontant")->text(), texte(c));
            inchange(avant);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("caisse_change") == avant.value("caisse_change") + 1; }));
        EXPECT_DOUBLE_EQ(requete("SELECT montant FROM caisse_change ORDER BY id DESC LIMIT 1").first().value("montant").toDouble(), c.valeur);
    }
}
}
