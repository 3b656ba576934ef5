// Amounts typed in the salon's forms (a service's price and shares, a hairdresser's payment, a
// sale's discount): what is not a sum of the currency's cents under the bound, or a share above
// 100, is refused with its reason before anything is written, the form keeps the typed text, and
// an accepted text writes exactly its amount.
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "saisies_montants.h"
#include "salon/services_salon.h"
#include "salon/situation_coiffeurs.h"
#include "salon/vente_service_salon.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QPointer>

using namespace zolt;
using namespace zolt::test;

namespace {

// Every money field of the salon reads these texts the same way (USD has cents).
const std::vector<SaisieTypee> saisiesSalon = avecEnPlus(saisiesArgent(), {{"1\u00A0500,50", true, 1500.5}});

// Runs one table of typed texts through the money fields of three salon screens, and a second list
// through the two share fields. Each turn clears old messages, counts the rows of the tables
// concerned, opens the form, types and confirms. A refused text goes to refuse(), which compares
// the message, the row counts and the form with what they were before. An accepted one is read
// back from the database as a number. The counts must be taken before the confirming click, and
// each form must be gone before the next turn opens its own.
class SaisieMontantsSalon : public ZoltTest {
protected:
    // The fixture's constructor binds this before the base is open, so it is usable from
    // ouvrirBase() on.
    DatabaseService& db = ServiceLocator().databaseService();
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        Horloge::fixer(QDateTime(QDate(2025, 3, 20), QTime(10, 0)));
        for (const auto& [k, v] : {std::pair{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Ana"}, {"email", "ana@salon.cd"}, {"entreprise", "Salon Chic"}})
            prefs().setString(k, v);
        // The sole hairdresser, hence row id 1, which is the suffix of boutonPayer_1 in the
        // payment test.
        db.insert("coiffeurs", {{"nom", "Mado"}, {"iu", "C1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    void TearDown() override
    {
        // The screens are destroyed before the clock is released and the base torn down, so they
        // do not outlive what they were opened on.
        f.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Opens the named screen in a new window and returns once it has loaded. T must be the class
    // registered under that name, or the cast gives null. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    template <typename T>
    T* ouvrir(const char* nom)
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<T*>(creerEcran(nom));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
        return e;
    }
    // Without this, a message still visible from the previous text could pass for the answer to
    // the current one.
    void effacerMessages()
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // Counts every row, deleted ones included. The table name is joined into the SQL because a
    // name cannot be a bound parameter, so pass fixed names from the tests.
    int compter(const QString& table) { return db.rawQuery("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    // A refusal: the message shown, no success, nothing written, the form open with its text.
    void refuse(const QString& message, QWidget* formulaire, QLineEdit* champ, const QString& texte, const QString& succes,
                const QMap<QString, int>& avant)
    {
        // Waits for the refusal itself first. The checks after it are about things that must not
        // happen, and would pass trivially if made before the form had answered.
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); }, 2000)) << message.toStdString() << " | vus : " << f->messages().join('|').toStdString();
        // Leaves a moment for a late success message or a late write to show up before their
        // absence is checked.
        patienter(50);
        EXPECT_FALSE(f->aAffiche(succes));
        for (auto it = avant.begin(); it != avant.end(); ++it) EXPECT_EQ(compter(it.key()), it.value()) << it.key().toStdString();
        // A failed ASSERT in this helper leaves the helper and not the test, which goes on with
        // its next statement.
        ASSERT_NE(formulaire, nullptr) << "the form stays open for a correction";
        EXPECT_TRUE(formulaire->isVisible()) << "the form stays open for a correction";
        // The field must hold the text exactly as typed, neither emptied nor reformatted, so that
        // the user can correct it.
        EXPECT_EQ(champ->text(), texte);
    }
    // Takes the state before an attempt, as table name to row count, for refuse() to compare with
    // afterwards.
    QMap<QString, int> comptes(const QStringList& tables)
    {
        QMap<QString, int> m;
        for (const QString& t : tables) m.insert(t, compter(t));
        return m;
    }
    // The QPointer becomes null when the dialog is destroyed. It is also null if the dialog did
    // not open, which callers should check before typing into it.
    QPointer<QDialog> formulaireService(QWidget* e)
    {
        cliquer(e, "boutonAjouter");
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueService")) != nullptr; }));
        return d;
    }
};

TEST_F(SaisieMontantsSalon, ServicePrice)
{
    auto* e = ouvrir<ServicesSalonScreen>("ServicesSalonScreen");
    int n = 0;
    for (const SaisieTypee& c : saisiesSalon) {
        // Names the typed text in any failure below, as all the texts go through the same lines.
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        const auto avant = comptes({"services_salon"});
        QPointer<QDialog> d = formulaireService(e);
        ASSERT_NE(d, nullptr);
        // Each turn has its own name, since the written row is found again by that name.
        const QString nom = QStringLiteral("Service %1").arg(++n);
        saisir(d, "champNomService", nom);
        saisir(d, "champPrix", c.texte);
        cliquer(d, "boutonValider");
        if (!c.accepte) {
            // The expected reason is taken from the parser with the currency, so the test follows
            // the parser's wording and checks that the form shows it after its own label.
            const nombres::Saisie lu = nombres::lireSaisieMontant(c.texte, "USD");
            refuse(QStringLiteral("Le prix doit être supérieur à 0 : ") + lu.erreur, d, trouver<QLineEdit>(d, "champPrix"), c.texte,
                   QStringLiteral("Service ajouté avec succès"), avant);
            // The refused form is still open at this point and has to be closed before the next
            // turn opens another.
            cliquer(d, "boutonAnnuler");
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Service ajouté avec succès")); }));
        const auto l = db.rawQuery("SELECT prix FROM services_salon WHERE nom_service = ?", {nom});
        ASSERT_EQ(l.size(), 1);
        // The stored price is compared as a number, so 1 500,50 typed with a no-break space must
        // come back as 1500.5.
        EXPECT_DOUBLE_EQ(l.first().value("prix").toDouble(), c.valeur);
    }
}

// A share is a number from 0 to 100; what is no number is refused, and the complement rule never
// writes « nan » or an endless rest into the other share.
TEST_F(SaisieMontantsSalon, ServiceShares)
{
    auto* e = ouvrir<ServicesSalonScreen>("ServicesSalonScreen");
    int n = 0;
    // Texts a plain conversion to double may let through or mishandle: inf and nan are not finite,
    // 1e308 is finite but far above 100, 1e400 exceeds what a double can hold, and 12.5x starts
    // like a number.
    for (const char* texte : {"inf", "nan", "1e308", "1e400", "12.5x"}) {
        SCOPED_TRACE(texte);
        for (const char* champ : {"champPourcentageCoiffeur", "champPourcentageProprietaire"}) {
            effacerMessages();
            const auto avant = comptes({"services_salon"});
            QPointer<QDialog> d = formulaireService(e);
            ASSERT_NE(d, nullptr);
            saisir(d, "champNomService", QStringLiteral("Part %1").arg(++n));
            // A valid price, so that the share is the one thing left to refuse.
            saisir(d, "champPrix", "20");
            auto* typed = trouver<QLineEdit>(d, champ);
            // Typed key by key, so the rule that fills the other share also runs on the partial
            // texts, such as 1 and 1e on the way to 1e308. The field must start empty, as refuse()
            // expects it to hold exactly this text.
            QTest::keyClicks(typed, texte);
            const char* autre = QByteArray(champ) == "champPourcentageCoiffeur" ? "champPourcentageProprietaire" : "champPourcentageCoiffeur";
            // Read before confirming, to see what the complement rule alone has put in the other
            // field.
            const QString reste = trouver<QLineEdit>(d, autre)->text();
            EXPECT_FALSE(reste.contains("nan") || reste.contains("inf")) << reste.toStdString();
            cliquer(d, "boutonValider");
            // The message begins with the label of the share that was typed, so a reason given for
            // the other field would fail.
            const QString libelle = QByteArray(champ) == "champPourcentageCoiffeur" ? QStringLiteral("% Coiffeur : ") : QStringLiteral("% Propriétaire : ");
            refuse(libelle + nombres::lireSaisie(texte).erreur, d, typed, texte, QStringLiteral("Service ajouté avec succès"), avant);
            cliquer(d, "boutonAnnuler");
        }
    }
    // A share typed with a decimal comma is read, and its exact rest is accepted as it stands.
    for (const auto& [texte, coiffeur, proprietaire] : {std::tuple{"35,5", 35.5, 64.5}, std::tuple{"99.9", 99.9, 100 - 99.9}}) {
        effacerMessages();
        QPointer<QDialog> d = formulaireService(e);
        const QString nom = QStringLiteral("Part %1").arg(++n);
        saisir(d, "champNomService", nom);
        saisir(d, "champPrix", "20");
        // Only the hairdresser's share is typed; the owner's comes from the complement rule, for
        // example 100 - 35.5 = 64.5.
        QTest::keyClicks(trouver<QLineEdit>(d, "champPourcentageCoiffeur"), texte);
        cliquer(d, "boutonValider");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Service ajouté avec succès")); })) << texte << f->messages().join('|').toStdString();
        const auto l = db.rawQuery("SELECT pourcentage_coiffeur, pourcentage_proprietaire FROM services_salon WHERE nom_service = ?", {nom});
        ASSERT_EQ(l.size(), 1);
        EXPECT_DOUBLE_EQ(l.first().value("pourcentage_coiffeur").toDouble(), coiffeur);
        // For 99.9 the expected rest is 100 - 99.9 in double arithmetic, a hair under 0.1. A rest
        // rounded to 0.1 would fall outside the tolerance of EXPECT_DOUBLE_EQ, which is four units
        // in the last place.
        EXPECT_DOUBLE_EQ(l.first().value("pourcentage_proprietaire").toDouble(), proprietaire);
    }
}

TEST_F(SaisieMontantsSalon, HairdresserPayment)
{
    auto* e = ouvrir<SituationCoiffeursScreen>("SituationCoiffeursScreen");
    for (const SaisieTypee& c : saisiesSalon) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        // Both tables are counted because a payment also writes an expense, and a refusal must
        // leave neither.
        const auto avant = comptes({"paiementcoiffeurs", "depenses"});
        cliquer(e, "boutonPayer_1");
        QPointer<QDialog> d;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialoguePaiementCoiffeur")) != nullptr; }));
        saisir(d, "champMontant", c.texte);
        cliquer(d, "boutonEnregistrer");
        if (!c.accepte) {
            refuse(QStringLiteral("Montant invalide : ") + nombres::lireSaisieMontant(c.texte, "USD").erreur, d, trouver<QLineEdit>(d, "champMontant"), c.texte,
                   QStringLiteral("Paiement enregistré"), avant);
            cliquer(d, "boutonAnnuler");
            // Waits until the dialog is really destroyed. Otherwise the next turn's search by name
            // could find this one again.
            ASSERT_TRUE(attendreQue([&] { return !d; }));
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Paiement enregistré")) && !d; }));
        // The highest id is the latest payment; the count below confirms that exactly one row was
        // added.
        const auto p = db.rawQuery("SELECT iu, montant FROM paiementcoiffeurs ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(compter("paiementcoiffeurs"), avant.value("paiementcoiffeurs") + 1);
        EXPECT_DOUBLE_EQ(p.first().value("montant").toDouble(), c.valeur);
        // The expense is found through the payment's key and must carry the same amount.
        const auto dep = db.rawQuery("SELECT montant FROM depenses WHERE iu = ?", {p.first().value("iu")});
        ASSERT_EQ(dep.size(), 1);
        EXPECT_DOUBLE_EQ(dep.first().value("montant").toDouble(), c.valeur);
        // The next turn clicks a button of this screen, so the screen has to be loaded again
        // first.
        ASSERT_TRUE(attendreQue([&] { return e->charge(); }));
    }
}

// The discount of a sale of a 2000 USD service: the total is the price less an accepted discount.
TEST_F(SaisieMontantsSalon, SaleDiscount)
{
    // Stands in for the print dialog, since an accepted sale leads to a receipt that prints by
    // itself.
    FauxDialogue faux;
    db.insert("services_salon", {{"nom_service", "Mariage"}, {"categorie", "Coiffure"}, {"prix", 2000.0}, {"devise", "USD"}, {"idm", "M1"},
                                 {"id_suc", "S1"}, {"status", "0"}, {"iu", "1700000000009"}});
    auto* e = ouvrir<VenteServiceSalonScreen>("VenteServiceSalonScreen");
    ASSERT_EQ(e->affiches().size(), 1);
    for (const SaisieTypee& c : saisiesSalon) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        // Clients are counted too: a name is typed below, and a refused sale must not leave that
        // client behind.
        const auto avant = comptes({"ventes", "clients"});
        e->_openBottomSheet(e->affiches().first());
        QPointer<FeuilleBas> feuille = e->feuille();
        ASSERT_NE(feuille, nullptr);
        saisir(feuille, "champRemise", c.texte);
        saisir(feuille, "champClient", "Kabeya");
        cliquer(feuille, "boutonEnregistrer");
        if (!c.accepte) {
            refuse(QStringLiteral("Remise : ") + nombres::lireSaisieMontant(c.texte, "USD").erreur, feuille, trouver<QLineEdit>(feuille, "champRemise"), c.texte,
                   QStringLiteral("Vente enregistrée avec succès"), avant);
            EXPECT_EQ(f->route(), "VenteServiceSalonScreen");
            feuille->fermer();
            // The sheet goes away some time after fermer(), and the next turn must open its own.
            ASSERT_TRUE(attendreQue([&] { return !feuille; }));
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionVenteSalon"; }));
        const auto v = db.rawQuery("SELECT remise, tot_pv FROM ventes ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(compter("ventes"), avant.value("ventes") + 1);
        EXPECT_DOUBLE_EQ(v.first().value("remise").toDouble(), c.valeur);
        // With 1 500,50 as the discount, the sale is written with 2000 - 1500.5 = 499.5.
        EXPECT_DOUBLE_EQ(v.first().value("tot_pv").toDouble(), 2000 - c.valeur);
        ASSERT_TRUE(attendreQue([&] { return !faux.ouvertures().isEmpty(); }));
        // Goes back from the receipt to the same sale screen, which the next turn uses through e.
        f->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return f->route() == "VenteServiceSalonScreen"; }));
    }
}
}
