// What an agent types in the card sheets (a new card's stake and price, a deposit's count of
// boxes): what is not a finite number of the field's decimals under its bound is refused in
// French before anything is written, no success is shown, the sheet keeps the text, and an
// accepted text writes exactly its value. A balance held as no finite sum pays nothing out.
#include "epargne_carte/cartes_epargne_carte.h"
#include "epargne_carte/imprimer_carte_epargne.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "outils_epargne_carte.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QLineEdit>
#include <limits>

using namespace zolt;
using namespace zolt::test;

namespace {

// Money of a currency with cents.
const std::vector<SaisieTypee> saisiesArgentCarte = avecEnPlus(saisiesArgent(), {{"1\u202F500,50", true, 1500.5}});

// The cases drive the screens as an agent would: ouvrir() shows the register, a menu entry opens a
// sheet, feuille() finds it, the sheet is filled in and its button clicked; then refuse() checks a
// refusal, or revenir() leaves the receipt that follows a success.
class SaisieMontantsCarte : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    std::unique_ptr<FauxDialogue> impression;
    // The fake dialog is in place before any screen, since a receipt prints by itself. Card prices
    // are set in USD while the stakes are in FC, so a price booked in the card's own currency
    // would be noticed.
    void SetUp() override
    {
        EpargneCarteTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
        prefs().setString("devise_carte", "USD");
    }
    // Sheets with work under way are waited for, up to 20 seconds, before the window that shows
    // them is destroyed; the fake dialog and the base fixture go after it. A case that never made
    // a window skips the wait.
    void TearDown() override
    {
        if (f)
            attendreQue([] { return MembreEpargneCarteSheet::enCours() == 0 && OperationCarteSheet::enCours() == 0 && NouvelleCarteSheet::enCours() == 0; },
                        20000);
        f.reset();
        impression.reset();
        EpargneCarteTest::TearDown();
    }
    // Returns once the screen has started and finished loading, or when the wait has run out.
    // EXPECT is used because a GoogleTest ASSERT can't leave a function that returns a value.
    MembresEpargneCarteScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new MembresEpargneCarteScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([&] { return e->demarre() && !e->chargement(); }));
        return e;
    }
    // A sheet may open some time after the click that asks for it, hence the wait. The result is
    // null when none came, so callers check it before use.
    template <typename T>
    T* feuille(const QString& nom)
    {
        EXPECT_TRUE(attendreQue([&] { return f->superpose<T>(nom) != nullptr; })) << nom.toStdString();
        return f->superpose<T>(nom);
    }
    // Clears the bars of the previous case: its message could otherwise satisfy the wait for the
    // same words in the next one.
    void effacerMessages()
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // Counts the rows whatever their status. The table name is joined into the text because SQL
    // can't bind an identifier.
    static int compter(const QString& table) { return int(requete("SELECT COUNT(*) AS n FROM " + table).value(0).value("n").toLongLong()); }
    // The receipt opened over the register prints by itself; the agent then goes back.
    void revenir()
    {
        const int avant = int(impression->ouvertures().size());
        // If the receipt has already printed when this is called, the count of openings won't rise
        // again, and the second condition ends the wait.
        ASSERT_TRUE(attendreQue([&] { return int(impression->ouvertures().size()) > avant || qobject_cast<ImprimerCarteEpargne*>(f->courant()); }));
        auto* r = qobject_cast<ImprimerCarteEpargne*>(f->courant());
        ASSERT_NE(r, nullptr);
        // The print must be over before the receipt is popped, so that the job isn't cut short.
        ASSERT_TRUE(attendreQue([&] { return !r->impressionEnCours(); }));
        f->nav->pop();
    }
    // A refusal: the message, no success, the counts unchanged, the sheet open with its text.
    void refuse(const QString& message, const QString& succes, const QPointer<QWidget>& s, const QString& champ, const QString& texte,
                const QMap<QString, int>& avant)
    {
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << message.toStdString() << " | " << f->messages().join('|').toStdString();
        // A short wait, so that a success message or a write arriving late would still be caught
        // by the checks below.
        patienter(30);
        EXPECT_FALSE(f->aAffiche(succes));
        for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(compter(it.key()), it.value()) << it.key().toStdString();
        // The QPointer turns null if the sheet was destroyed. This ASSERT leaves refuse() only,
        // which is why callers test the pointer again before closing the sheet.
        ASSERT_TRUE(s) << "the sheet stays open for a correction";
        EXPECT_TRUE(s->isVisible()) << "the sheet stays open for a correction";
        EXPECT_EQ(trouver<QLineEdit>(s, champ)->text(), texte);
    }
};

TEST_F(SaisieMontantsCarte, ANewCardsStakeAndPrice)
{
    attendre(svc().addMembre({{"nom", "Kasa"}, {"prenom", "Lea"}, {"telephone", "0990001122"}}));
    auto* e = ouvrir();
    struct Champ {
        const char* nom;
        QString message;   // the sheet's words for a stake it refuses; the price has none of its own
        QString devise;    // the currency the field's cents are those of
    };
    // The stake is read with the cents of FC and the price with those of USD; the expected message
    // is the sheet's prefix followed by the reader's own error for that currency.
    for (const Champ& champ : {Champ{"miseCarte", "Mise invalide. ", "FC"}, Champ{"prixCarte", "Montant de la carte invalide. ", "USD"}}) {
        for (const SaisieTypee& c : saisiesArgentCarte) {
            SCOPED_TRACE((QString::fromLatin1(champ.nom) + " « " + c.texte + " »").toStdString());
            effacerMessages();
            // Both tables are counted, because a card created with a price writes a card row and a
            // sale row.
            const QMap<QString, int> avant{{"cartes_membres", compter("cartes_membres")}, {"operations_epargne_carte", compter("operations_epargne_carte")}};
            entreeMenu(e, "actionsMembre", "Nouvelle carte");
            QPointer<NouvelleCarteSheet> n = feuille<NouvelleCarteSheet>("NouvelleCarteSheet");
            ASSERT_TRUE(n);
            choisir(n, "deviseCarte", "FC");
            // Only one of the two fields gets the text under trial; the other holds a valid 500 or
            // 2, so a refusal can't be blamed on it.
            const bool mise = QLatin1String(champ.nom) == QLatin1String("miseCarte");
            saisir(n, "miseCarte", mise ? c.texte : QStringLiteral("500"));
            saisir(n, "prixCarte", mise ? QStringLiteral("2") : c.texte);
            cliquer(n, "enregistrerCarte");
            if (!c.accepte) {
                refuse(champ.message + nombres::lireSaisieMontant(c.texte, champ.devise).erreur, "Carte créée.", n.data(), champ.nom, c.texte, avant);
                ASSERT_TRUE(n);
                // The refused sheet is still open and has to go before the next turn opens a new
                // one under the same name.
                n->fermer();
                patienter(20);
                continue;
            }
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Carte créée."); }));
            revenir();
            EXPECT_EQ(compter("cartes_membres"), avant["cartes_membres"] + 1);
            const QVariantMap recu = e->dernierRecu();
            const Lignes carte = requete("SELECT mise FROM cartes_membres WHERE iu = ?", {recu.value("iu")});
            ASSERT_EQ(carte.size(), 1);
            EXPECT_DOUBLE_EQ(carte[0].value("mise").toDouble(), mise ? c.valeur : 500);
            // A sold card's price is its one "carte" operation, in the card price's currency.
            const Lignes vente = requete("SELECT montant, devise FROM operations_epargne_carte WHERE iu_carte = ? AND operation = 'carte'", {recu.value("iu")});
            ASSERT_EQ(vente.size(), 1);
            EXPECT_DOUBLE_EQ(vente[0].value("montant").toDouble(), mise ? 2 : c.valeur);
            EXPECT_EQ(vente[0].value("devise").toString(), "USD");
        }
    }
}

TEST_F(SaisieMontantsCarte, ADepositsCountOfBoxes)
{
    QString membre;
    const QString carte = membreEtCarte("Kasa", 500, "FC", &membre);
    auto* e = ouvrir();
    // A whole count above 0: no sign, no decimals, no exponent; the card's bound in its words.
    const std::vector<SaisieTypee> cas = {{"inf", false, 0}, {"nan", false, 0},      {"1e308", false, 0},    {"1e400", false, 0},
                                    {"-5", false, 0},  {"1 500,50", false, 0}, {"1500.505", false, 0}, {"2.5", false, 0},
                                    {"1500", false, 0}, {"3", true, 3}};
    // Boxes deposited so far: all turns share one card, so its sum in the table is compared with
    // this running total.
    int deposees = 0;
    for (const SaisieTypee& c : cas) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        const QMap<QString, int> avant{{"operations_epargne_carte", compter("operations_epargne_carte")}};
        entreeMenu(e, "actionsMembre", "Dépôt / Retrait");
        auto* cartes = feuille<CartesActivesSheet>("CartesActivesSheet");
        ASSERT_NE(cartes, nullptr);
        cartes->ouvrirCarte(0);
        QPointer<OperationCarteSheet> s = feuille<OperationCarteSheet>("OperationCarteSheet");
        ASSERT_TRUE(s);
        saisir(s, "nombreCases", c.texte);
        cliquer(s, "validerOperation");
        if (!c.accepte) {
            // 1500 is a well-formed count, so it gets past the reading and is stopped by the
            // card's 31 boxes, with a different message.
            const QString message = QString(c.texte) == "1500" ? QStringLiteral("Total des cases ne peut dépasser 31.") : QStringLiteral("Nombre de cases invalide.");
            refuse(message, "Dépôt enregistré.", s.data(), "nombreCases", c.texte, avant);
            ASSERT_TRUE(s);
            s->fermer();
            patienter(20);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Dépôt enregistré."); }));
        ASSERT_TRUE(attendreQue([] { return OperationCarteSheet::enCours() == 0; }));
        revenir();
        deposees += int(c.valeur);
        EXPECT_EQ(requete("SELECT SUM(nombre_case) AS n FROM operations_epargne_carte WHERE iu_carte = ? AND operation = 'depot'", {carte}).value(0).value("n").toInt(),
                  deposees);
        // 3 boxes at a stake of 500 give 1500.
        EXPECT_DOUBLE_EQ(e->dernierRecu().value("montant").toDouble(), c.valeur * 500);
    }
}

TEST_F(SaisieMontantsCarte, ABalanceThatIsNoFiniteSumPaysNothingOut)
{
    QString membre;
    const QString carte = membreEtCarte("Kasa", 500, "FC", &membre);
    // A deposit written before typed amounts were checked.
    bdd().insert("operations_epargne_carte", {{"iu_carte", carte}, {"iu_membre", membre}, {"operation", "depot"}, {"montant", std::numeric_limits<double>::infinity()},
                                              {"nombre_case", 1}, {"devise", "FC"}, {"mise", 500.0}, {"date_operation", "2026-12-18"}, {"status", "0"},
                                              {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "ANCIEN"}});
    // Counted after the infinite deposit is in, so a withdrawal row would show as one more.
    const int avant = compter("operations_epargne_carte");
    auto* e = ouvrir();
    entreeMenu(e, "actionsMembre", "Dépôt / Retrait");
    auto* cartes = feuille<CartesActivesSheet>("CartesActivesSheet");
    ASSERT_NE(cartes, nullptr);
    cartes->ouvrirCarte(0);
    auto* s = feuille<OperationCarteSheet>("OperationCarteSheet");
    ASSERT_NE(s, nullptr);
    cliquer(s, "chipRetrait");
    // The mode is checked first, since the same button also validates deposits.
    ASSERT_EQ(s->mode(), "retrait");
    cliquer(s, "validerOperation");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucun solde à retirer."); })) << f->messages().join('|').toStdString();
    patienter(30);
    EXPECT_FALSE(f->aAffiche("Retrait enregistré."));
    EXPECT_EQ(compter("operations_epargne_carte"), avant);
}
}
