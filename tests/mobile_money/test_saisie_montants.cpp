// Amounts and percentages typed in the mobile-money forms, driven as a user types them. The
// fields let only digits, "." and "," through; what a user ends with is read by the one reader of
// typed amounts: what is not a finite amount of the currency's cents (or a percentage of at most
// 100) under the bound is refused before anything is written, the field keeps its text, and what
// reads is written exactly.
#include "mobile_money/messagerie_financiere_screen.h"
#include "mobile_money/resaux.h"
#include "impression/ui_impression.h"
#include "outils_agent.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {

const std::vector<SaisieTypee> casMontants = avecEnPlus(saisiesArgent(), {{"1.5.0", false, 0}, {"0", false, 0}});

// A percentage of a withdrawal: at most 100, with four decimals.
const SaisieTypee casPourcentages[] = {
    {"inf", false, 0}, {"nan", false, 0},      {"1e308", false, 0}, {"-5", false, 0},   {"1500", false, 0}, {"100,01", false, 0},
    {"2,5", true, 2.5}, {"1.23456", false, 0}, {"0", true, 0},      {"100", true, 100},
};

QString texte(const SaisieTypee& c) { return QString::fromUtf8(c.texte); }

// What the field shows once typed: never a letter, a sign or a space.
QString filtre(QLineEdit* champ)
{
    const QString vu = champ->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9.,]*$")).match(vu).hasMatch()) << vu.toStdString();
    return vu;
}

class SaisieMontantsMobileMoney : public AgentTest {
protected:
    std::unique_ptr<FauxDialogue> impression;
    void SetUp() override
    {
        AgentTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        f.reset();
        impression.reset();
        AgentTest::TearDown();
    }
    static int lignes(const QString& table) { return requete("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    static void choisirLigne(ReseauxPage* e, const QString& libelle)
    {
        auto* vue = trouver<QTableView>(e, "listeReseaux");
        for (int i = 0; i < vue->model()->rowCount(); ++i)
            if (vue->model()->index(i, 0).data().toString() == libelle) vue->selectRow(i);
    }
};

// A network's withdrawal percentage: the network, or "Pourcentage de retrait invalide".
TEST_F(SaisieMontantsMobileMoney, NetworkPercentage)
{
    int n = 0;
    for (const SaisieTypee& c : casPourcentages) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrirEcran<ReseauxPage>();
        const int avant = lignes("resaux");
        const QString libelle = QStringLiteral("Réseau %1").arg(++n);
        if (!e->formulaireVisible()) cliquer(e, "boutonAjouter");
        saisir(e, "champLibelle", libelle);
        saisir(e, "champPourcentage", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(e, "champPourcentage"));
        const nombres::Saisie lu = nombres::lireSaisie(vu, {.decimales = 4, .maximum = 100});
        cliquer(e, "boutonEnregistrer");
        if (!lu) {
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Pourcentage de retrait invalide"); }, 2000));
            EXPECT_TRUE(e->formulaireVisible());
            EXPECT_EQ(trouver<QLineEdit>(e, "champPourcentage")->text(), vu);
            EXPECT_EQ(lignes("resaux"), avant);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return !e->chargement() && lignes("resaux") == avant + 1; }));
        EXPECT_DOUBLE_EQ(requete("SELECT pourcentage_retrait FROM resaux WHERE libelle = ?", {libelle}).first().value("pourcentage_retrait").toDouble(),
                         lu.valeur);
        if (c.accepte) EXPECT_DOUBLE_EQ(lu.valeur, c.valeur);
    }
}

// A deposit on a network: the operation and its cash movement, or "Montant invalide" with the
// reader's reason and the sheet kept with the text.
TEST_F(SaisieMontantsMobileMoney, OperationAmount)
{
    DatabaseService::instance().insert("resaux", {{"libelle", "M-Pesa"}, {"pourcentage_retrait", 2.0}, {"idm", "M1"}, {"status", "0"}, {"iu", "MP"}});
    for (const SaisieTypee& c : casMontants) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrirEcran<ReseauxPage>();
        const int operations = lignes("operations_mobile_money"), mouvements = lignes("caisse_change");
        choisirLigne(e, "M-Pesa");
        cliquer(e, "boutonOperation");
        QWidget* feuille = e->feuilleOperation();
        ASSERT_NE(feuille, nullptr);
        auto* type = trouver<QComboBox>(feuille, "choixType");
        type->setCurrentIndex(type->findData("DEPOT"));
        trouver<QComboBox>(feuille, "choixDevise")->setCurrentText("USD");
        saisir(feuille, "champMontant", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(feuille, "champMontant"));
        const nombres::Saisie lu = nombres::lireSaisieMontant(vu, "USD", {.zeroPermis = false});
        saisir(feuille, "champClient", "Kabila");
        cliquer(feuille, "boutonEnregistrerOperation");
        if (!lu) {
            // The reader's reason follows the refusal: what to type instead.
            ASSERT_FALSE(lu.erreur.isEmpty());
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Montant invalide : ") + lu.erreur); }, 2000)) << f->messages().join('|').toStdString();
            patienter(50);
            EXPECT_EQ(e->feuilleOperation(), feuille);
            EXPECT_TRUE(feuille->isVisible());
            EXPECT_EQ(trouver<QLineEdit>(feuille, "champMontant")->text(), vu);
            EXPECT_FALSE(f->aAffiche(QString::fromUtf8("Dépôt enregistré avec succès")));
            EXPECT_EQ(lignes("operations_mobile_money"), operations);
            EXPECT_EQ(lignes("caisse_change"), mouvements);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("operations_mobile_money") == operations + 1; }));
        EXPECT_DOUBLE_EQ(requete("SELECT montant FROM operations_mobile_money ORDER BY id DESC LIMIT 1").first().value("montant").toDouble(), lu.valeur);
        ASSERT_TRUE(attendreQue([&] { return lignes("caisse_change") == mouvements + 1; }));
        EXPECT_DOUBLE_EQ(requete("SELECT montant FROM caisse_change ORDER BY id DESC LIMIT 1").first().value("montant").toDouble(), lu.valeur);
        if (c.accepte) EXPECT_DOUBLE_EQ(lu.valeur, c.valeur);
    }
}

// A withdrawal's percentage, typed on the operation: the fee row at that percentage, or
// "Pourcentage de retrait invalide" and nothing written.
TEST_F(SaisieMontantsMobileMoney, OperationPercentage)
{
    DatabaseService::instance().insert("resaux", {{"libelle", "M-Pesa"}, {"pourcentage_retrait", 2.0}, {"idm", "M1"}, {"status", "0"}, {"iu", "MP"}});
    caisseLocale("USD", 1e9);
    for (const SaisieTypee& c : casPourcentages) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrirEcran<ReseauxPage>();
        const int operations = lignes("operations_mobile_money");
        choisirLigne(e, "M-Pesa");
        cliquer(e, "boutonOperation");
        QWidget* feuille = e->feuilleOperation();
        ASSERT_NE(feuille, nullptr);
        auto* type = trouver<QComboBox>(feuille, "choixType");
        type->setCurrentIndex(type->findData("RETRAIT"));
        trouver<QComboBox>(feuille, "choixDevise")->setCurrentText("USD");
        saisir(feuille, "champMontant", "1000");
        saisir(feuille, "champClient", "Kabila");
        saisir(feuille, "champPourcentageOperation", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(feuille, "champPourcentageOperation"));
        const nombres::Saisie lu = nombres::lireSaisie(vu, {.decimales = 4, .maximum = 100, .videVautZero = true});
        cliquer(feuille, "boutonEnregistrerOperation");
        if (!lu) {
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Pourcentage de retrait invalide"); }, 2000));
            EXPECT_EQ(e->feuilleOperation(), feuille);
            EXPECT_EQ(trouver<QLineEdit>(feuille, "champPourcentageOperation")->text(), vu);
            EXPECT_EQ(lignes("operations_mobile_money"), operations);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("operations_mobile_money") >= operations + 1 && !e->chargement(); }));
        const QVariantMap retrait = requete("SELECT * FROM operations_mobile_money WHERE operation = 'RETRAIT' ORDER BY id DESC LIMIT 1").first();
        EXPECT_DOUBLE_EQ(retrait.value("pourcentage_retrait").toDouble(), lu.valeur);
        EXPECT_EQ(lignes("operations_mobile_money"), operations + (lu.valeur > 0 ? 2 : 1));
        if (c.accepte) EXPECT_DOUBLE_EQ(lu.valeur, c.valeur);
    }
}

// The financial letter's amount: the words follow an amount that reads; the generation refuses
// any other with the request for an amount.
TEST_F(SaisieMontantsMobileMoney, LetterAmount)
{
    prefs().setString("entreprise", "Alpha Sarl");
    prefs().setString("devise", "USD");
    for (const SaisieTypee& c : casMontants) {
        SCOPED_TRACE(c.texte);
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new MessagerieFinanciereScreen;
        f->nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return e->charge(); }));
        saisir(e, "montant", texte(c));
        const QString vu = filtre(trouver<QLineEdit>(e, "montant"));
        const nombres::Saisie lu = nombres::lireSaisieMontant(vu, "USD", {.zeroPermis = false});
        auto* mots = trouver<QLabel>(e, "montantEnLettres");
        if (!lu) {
            EXPECT_FALSE(mots->isVisibleTo(e));
            cliquer(e, "genererDocument");
            auto* b = BandeauMessage::courant(e);
            ASSERT_NE(b, nullptr);
            // Zero is asked for again; a text the reader refused says why (its rule of 0 aside).
            const nombres::Saisie refus = nombres::lireSaisieMontant(vu, "USD");
            EXPECT_EQ(b->texte(), refus || vu.trimmed().isEmpty() ? QStringLiteral("Saisissez un montant supérieur à zéro.")
                                                                 : QStringLiteral("Saisissez un montant supérieur à zéro. ") + refus.erreur);
            EXPECT_FALSE(e->enGeneration());
            EXPECT_EQ(trouver<QLineEdit>(e, "montant")->text(), vu);
            continue;
        }
        EXPECT_TRUE(mots->isVisibleTo(e));
        if (c.accepte && c.valeur == 1500.5) EXPECT_EQ(mots->text(), "Mille cinq cents dollars américains et cinquante cents.");
        if (c.accepte && c.valeur == 1500) EXPECT_EQ(mots->text(), "Mille cinq cents dollars américains.");
    }
}
}
