// Amounts typed on the tax item sheet: what is not a sum of the currency's cents under the bound
// is refused with its reason before anything is written, and the sheet keeps the typed text.
#include "fixture_taxes.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include "taxes/libelles_taxes_screen.h"
#include <QComboBox>
#include <QJsonArray>

using namespace zolt;
using namespace zolt::test;

namespace {

// Runs typed amounts through the real item sheet and compares the table, the messages and the
// field after each try.
class SaisieMontantsTaxes : public TaxesTest {
protected:
    // Hides the bars still on screen, so that a message from the previous amount cannot satisfy
    // the check on the next one.
    void effacerMessages()
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
};

// One typed text with its currency and its expected fate; montant is read only when accepte is
// true, so refused cases carry 0.
struct CasMontant {
    QString saisi;
    QString devise;
    bool accepte;
    double montant;
};

// The shared inputs are all tried in FC; the cases added after them cover other currencies and
// zero.
const QList<CasMontant> casMontants = [] {
    QList<CasMontant> cas;
    for (const SaisieTypee& s : saisiesArgent()) cas.append({s.texte, "FC", s.accepte, s.valeur});
    // U+202F is the narrow no-break space: "1 500,50" typed with it must be read as 1500.5. Zero
    // is a valid amount.
    return cas << CasMontant{QString::fromUtf8("1\u202F500,50"), "USD", true, 1500.5} << CasMontant{"0", "FC", true, 0}
               // A currency without cents takes whole amounts only.
               << CasMontant{"1500,50", "XAF", false, 0} << CasMontant{"1 500", "XAF", true, 1500};
}();

TEST_F(SaisieMontantsTaxes, TheItemSheetWritesOnlyAFiniteAmountInTheCurrencysCents)
{
    auto& db = DatabaseService::instance();
    // The currencies must be stored before the screen opens, since the sheet offers those it
    // loaded.
    for (const char* d : {"FC", "USD", "XAF"}) db.insert("devises", {{"devise", d}, {"idm", "M1"}, {"status", "0"}});
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    ASSERT_EQ(e->devises(), QStringList({"FC", "USD", "XAF"}));
    int n = 0;
    for (const CasMontant& c : casMontants) {
        SCOPED_TRACE(c.saisi.toStdString() + " " + c.devise.toStdString());
        effacerMessages();
        // A new label for each round, "Droit 1", "Droit 2" and so on, lets the query find the row
        // of this round among those already written.
        const QString libelle = QStringLiteral("Droit %1").arg(++n);
        const auto lignes = [] { return requete("SELECT COUNT(*) AS n FROM libelles_taxes").first().value("n").toInt(); };
        const int avant = lignes();
        e->_showLibelleModal();
        QWidget* p = e->feuille()->panneau();
        saisir(p, "champLibelle", libelle);
        choisir(p, "choixDevise", c.devise);
        auto* devise = trouver<QComboBox>(p, "choixDevise");
        // Qt emits activated only for a choice made by the user, not for an index set from code,
        // so it is sent by hand to let the sheet react to the currency.
        devise->activated(devise->currentIndex());
        saisir(p, "champMontant", c.saisi);
        cliquer(p, "boutonEnregistrer");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Libellé ajouté")); })) << f->messages().join('|').toStdString();
            const auto l = requete("SELECT montant, devise FROM libelles_taxes WHERE libelle = ?", {libelle});
            ASSERT_EQ(l.size(), 1);
            EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), c.montant);
            EXPECT_EQ(l.first().value("devise").toString(), c.devise);
            continue;
        }
        // The expected reason comes from the parser itself, so a change of wording does not break
        // the test.
        const nombres::Saisie attendu = nombres::lireSaisieMontant(c.saisi, c.devise);
        // Guards the next check: an empty reason would mean that the parser accepts what the case
        // calls refused.
        ASSERT_FALSE(attendu.erreur.isEmpty());
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(attendu.erreur); })) << f->messages().join('|').toStdString();
        // Leaves time for a late write before the rows are counted.
        patienter(50);
        EXPECT_FALSE(f->aAffiche(QString::fromUtf8("Libellé ajouté")));
        EXPECT_EQ(lignes(), avant) << "nothing written";
        ASSERT_TRUE(e->feuille() && e->feuille()->isVisible()) << "the sheet stays open for a correction";
        EXPECT_EQ(trouver<QLineEdit>(p, "champMontant")->text(), c.saisi);
    }
}

// A change refused for its amount leaves the stored item as it was, and online nothing is sent.
TEST_F(SaisieMontantsTaxes, ARefusedAmountChangesNoItemAndPostsNothing)
{
    DatabaseService::instance().insert("libelles_taxes", {{"iu", "L1"}, {"libelle", "Boutique"}, {"montant", 700}, {"devise", "FC"}, {"idm", "M1"}, {"status", "0"}});
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    ASSERT_EQ(e->tous().size(), 1);
    for (const char* saisi : {"inf", "1e400", "-5"}) {
        effacerMessages();
        e->_showLibelleModal(e->tous().first());
        QWidget* p = e->feuille()->panneau();
        saisir(p, "champMontant", saisi);
        cliquer(p, "boutonEnregistrer");
        patienter(50);
        EXPECT_FALSE(f->aAffiche(QString::fromUtf8("Libellé modifié"))) << saisi;
        // Some message must appear; its wording is left open.
        EXPECT_FALSE(f->messages().isEmpty()) << saisi;
        EXPECT_EQ(trouver<QLineEdit>(p, "champMontant")->text(), saisi);
    }
    EXPECT_DOUBLE_EQ(requete("SELECT montant FROM libelles_taxes WHERE iu = 'L1'").first().value("montant").toDouble(), 700);

    enLigne();
    // An empty list lets the online screen finish loading with no items; the forced answer is
    // lifted before the save.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", QJsonArray()}}));
    auto* enligne = ouvrirEcran<LibellesTaxesScreen>();
    serveur().nePlusForcer("/zolt/mob/api_taxes_mobile.php");
    enligne->_showLibelleModal();
    QWidget* p = enligne->feuille()->panneau();
    saisir(p, "champLibelle", "Droit de place");
    saisir(p, "champMontant", "nan");
    cliquer(p, "boutonEnregistrer");
    patienter(100);
    // The refusal must come before the request: after 100 ms no save has been posted.
    EXPECT_TRUE(postes("save_libelle").isEmpty());
    EXPECT_FALSE(f->aAffiche(QString::fromUtf8("Libellé ajouté")));
}
}
