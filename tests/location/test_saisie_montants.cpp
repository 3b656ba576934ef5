// Amounts typed in the rental forms, driven as a user types them: what is not a finite amount of
// the currency's cents under the bound is refused with its reason before anything is written, the
// form stays open with the text as typed, and what reads is written exactly.
#include "../transport/outils_transport.h"
#include "components/feuille_bas.h"
#include "factures/imprimer_screen.h"
#include "location/biens_location_screen.h"
#include "location/contrat_form.h"
#include "location/location_contrats.h"
#include "location/location_item_page.h"
#include "location/location_operation_page.h"
#include "outils_impression.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

QString texte(const SaisieTypee& c) { return QString::fromUtf8(c.texte); }
// The expected reason is taken from nombres::lireSaisie() itself. The tests therefore check that
// the reason reaches the screen with the right prefix, and stay valid when its wording changes.
QString raison(const SaisieTypee& c) { return nombres::lireSaisie(texte(c)).erreur; }

// Each test runs through saisiesArgent() with a new window per entry and counts the tables before
// the dialog is used. A refused entry must leave those counts and the typed text as they were; an
// accepted one must add a row holding exactly c.valeur. Rows stay in the database from one entry
// to the next, so the tests compare with the earlier count and give each good or item its own
// name.
class SaisieMontantsLocation : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    FauxDialogue impression;
    void SetUp() override
    {
        TransportTest::SetUp();
        prefs().setString("id", "7");
        // The goods made by bien() belong to this category, and GoodPrice picks it from the add
        // dialog's list, so it has to exist before a screen is opened.
        bdd().insert("categories", {{"categorie", "Salles"}, {"idm", "M1"}});
    }
    void TearDown() override
    {
        f.reset();
        TransportTest::TearDown();
    }
    // A table name cannot be bound as a parameter, so it is joined into the query; callers pass
    // fixed names. COUNT(*) gives one row even for an empty table, so first() has something to
    // read.
    int lignes(const QString& table) { return local("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    QMap<QString, int> compter(const QStringList& tables)
    {
        QMap<QString, int> m;
        for (const QString& t : tables) m.insert(t, lignes(t));
        return m;
    }
    // Compares the tables named in the snapshot and no others, so a test must give compter() each
    // table that a refusal could have touched.
    void inchange(const QMap<QString, int>& avant)
    {
        for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(lignes(it.key()), it.value()) << it.key().toStdString();
    }
    // Success is recognised by the green background of a message bar, whatever its text.
    bool succesAffiche() const
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get()))
            if (b->fond() == BarreMessage::vert()) return true;
        return false;
    }
    // A client of "no" means that the good is free; a name means that it is rented. The key is
    // "B-" plus the name, as in "B-Salle 1", and the tests use it as iutable to tie a clients row
    // to the good.
    static void bien(const QString& nom, const QString& frequence, double prix, const QString& client = "no")
    {
        bdd().insert("biens", {{"nom", nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"categorie", "Salles"}, {"frequence", frequence}, {"prix", prix},
                               {"client", client}, {"iu", "B-" + nom}, {"devise", "USD"}, {"status", "0"}});
    }
    // Opens the register in a new window, which replaces that of the previous entry, so pointers
    // kept from an earlier call are no longer valid. It waits until the screen is at rest and
    // shows a tile, or has no goods at all, as can happen on the first round of GoodPrice.
    BiensLocationScreen* registre()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* p = new BiensLocationScreen;
        f->nav->push(p);
        EXPECT_TRUE(attendreQue([p] { return p->auRepos() && (p->biens().isEmpty() || p->findChild<QPushButton*>("tuileBien")); }));
        patienter(50);
        return p;
    }
    // Clicks the visible tile of the named good and waits for the expected dialog. Goods of
    // earlier rounds have tiles too, hence the search by accessible name. The result is null when
    // the tile or the dialog does not come, so callers assert on it before typing.
    QDialog* ouvrirTuile(BiensLocationScreen* p, const QString& nom, const QString& dialogueNom)
    {
        QPushButton* t = nullptr;
        attendreQue([&] {
            for (auto* x : p->findChildren<QPushButton*>("tuileBien"))
                if (x->accessibleName() == nom && !x->isHidden()) t = x;
            return t != nullptr;
        });
        if (!t) return nullptr;
        QTest::mouseClick(t, Qt::LeftButton);
        // The outcome of the wait is not used: the lookup that follows returns null if the dialog
        // never opened.
        attendreQue([&] { return dialogue<QDialog>(dialogueNom) != nullptr; });
        return dialogue<QDialog>(dialogueNom);
    }
    // A refusal said over the screen: the dialog stays with the text, nothing is written.
    void verifierRefus(QDialog* d, const QString& champ, const SaisieTypee& c, const QString& message, const QMap<QString, int>& avant)
    {
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); }, 2000)) << f->messages().join('|').toStdString();
        EXPECT_TRUE(d->isVisible());
        // The field must hold the text exactly as typed, neither emptied nor reformatted, so that
        // the user can correct it.
        EXPECT_EQ(trouver<QLineEdit>(d, champ)->text(), texte(c));
        EXPECT_FALSE(succesAffiche());
        inchange(avant);
    }
};

// Renting a good out: a part payment is written as typed, in its payment line and its record.
TEST_F(SaisieMontantsLocation, RentOutPayment)
{
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        const QString nom = QStringLiteral("Salle %1").arg(++n);
        bien(nom, "Jour", 100000);
        auto* p = registre();
        // Counted after the good is inserted and before the dialog opens, so that any difference
        // comes from the dialog alone.
        const auto avant = compter({"clients", "journaliers", "ventes"});
        QDialog* d = ouvrirTuile(p, nom, "dialogueLouer");
        ASSERT_NE(d, nullptr);
        saisir(d, "champClient", "Nora");
        saisir(d, "champTelephoneClient", "0811111111");
        saisir(d, "champUnites", "2");
        trouver<QLineEdit>(d, "champDateDebut")->setText("2026-12-18");
        saisir(d, "champMontantLocation", texte(c));
        cliquer(d, "enregistrerLocation");
        if (!c.accepte) {
            // This dialog puts "Erreur : " before the field's name; the monthly and overdue
            // dialogs say "Montant : " directly.
            verifierRefus(d, "champMontantLocation", c, "Erreur : Montant : " + raison(c), avant);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("journaliers") == avant.value("journaliers") + 1; }));
        // The highest id is the row this entry has just added, as rows of earlier entries are
        // still in the table.
        EXPECT_DOUBLE_EQ(local("SELECT montant FROM journaliers ORDER BY id DESC LIMIT 1").first().value("montant").toDouble(), c.valeur);
        EXPECT_DOUBLE_EQ(local("SELECT montant_paye FROM clients ORDER BY id DESC LIMIT 1").first().value("montant_paye").toDouble(), c.valeur);
        // A rental payment goes to journaliers and clients; it must not add a sales row as well.
        EXPECT_EQ(lignes("ventes"), avant.value("ventes"));
    }
}

// A month's payment of a rented good: the payment and its receipt row, or nothing.
TEST_F(SaisieMontantsLocation, MonthlyPayment)
{
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        const QString nom = QStringLiteral("Appartement %1").arg(++n);
        bien(nom, "Mois", 100000, "Lina");
        // The good alone only says that Lina rents it. This row, tied by iutable, gives the
        // monthly frequency and the end date, and the tile is then expected to open the monthly
        // payment dialog.
        bdd().insert("clients", {{"client", "Lina"}, {"iutable", "B-" + nom}, {"frequence", "Mois"}, {"date_fin", "2027-01-18"}});
        auto* p = registre();
        const auto avant = compter({"paiementloyer", "ventes"});
        QDialog* d = ouvrirTuile(p, nom, "dialoguePaiementMensuel");
        ASSERT_NE(d, nullptr);
        saisir(d, "champMontantMois", texte(c));
        cliquer(d, "enregistrerPaiementMois");
        if (!c.accepte) {
            verifierRefus(d, "champMontantMois", c, "Montant : " + raison(c), avant);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("paiementloyer") == avant.value("paiementloyer") + 1; }));
        EXPECT_DOUBLE_EQ(local("SELECT paye FROM paiementloyer ORDER BY id DESC LIMIT 1").first().value("paye").toDouble(), c.valeur);
        // The same amount must stand in both tables: paye in the payment and pv in its receipt
        // row.
        EXPECT_DOUBLE_EQ(local("SELECT pv FROM ventes ORDER BY id DESC LIMIT 1").first().value("pv").toDouble(), c.valeur);
    }
}

// The amount of an overdue rental, when sales may be changed: its receipt row, or nothing, and the
// good stays rented while the amount is refused.
TEST_F(SaisieMontantsLocation, OverdueSettlement)
{
    // This preference makes the overdue amount editable. The isReadOnly() check below confirms it,
    // since typing into a read-only field would change nothing.
    prefs().setString("modifier_vente", "oui");
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        const QString nom = QStringLiteral("Salle en retard %1").arg(++n);
        bien(nom, "Heure", 25, "Mado");
        // The rental ended on 2026-12-18 at 07:00. The tile opens the overdue dialog only if that
        // moment is already past.
        bdd().insert("clients", {{"client", "Mado"}, {"iutable", "B-" + nom}, {"frequence", "Heure"}, {"date_fin", "2026-12-18"}, {"heure_fin", "07:00"}});
        auto* p = registre();
        const auto avant = compter({"ventes"});
        QDialog* d = ouvrirTuile(p, nom, "dialogueRetard");
        ASSERT_NE(d, nullptr);
        ASSERT_FALSE(trouver<QLineEdit>(d, "champMontantRetard")->isReadOnly());
        saisir(d, "champMontantRetard", texte(c));
        cliquer(d, "enregistrerRetard");
        if (!c.accepte) {
            verifierRefus(d, "champMontantRetard", c, "Montant : " + raison(c), avant);
            // Settling must not free the good when the amount is refused: its client is still
            // "Mado" and has not gone back to "no".
            EXPECT_EQ(local("SELECT client FROM biens WHERE iu = ?", {"B-" + nom}).first().value("client").toString(), "Mado");
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("ventes") == avant.value("ventes") + 1; }));
        EXPECT_DOUBLE_EQ(local("SELECT tot_pv FROM ventes ORDER BY id DESC LIMIT 1").first().value("tot_pv").toDouble(), c.valeur);
    }
}

// A good's price in the add dialog: the good, or the reason and the dialog kept.
TEST_F(SaisieMontantsLocation, GoodPrice)
{
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        auto* p = registre();
        const auto avant = compter({"biens"});
        cliquer(p, "ajouterBien");
        QDialog* d = nullptr;
        // The assignment sits inside the condition, so d is set by the very lookup that ends the
        // wait.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueAjoutBien")) != nullptr; }));
        const QString nom = QStringLiteral("Bien %1").arg(++n);
        saisir(d, "champNomBien", nom);
        choisir(d, "champCategorieBien", "Salles");
        choisir(d, "champFrequenceBien", "Jour");
        choisir(d, "champDeviseBien", "USD");
        saisir(d, "champPrixBien", texte(c));
        cliquer(d, "confirmerAjoutBien");
        if (!c.accepte) {
            // Here the refusal comes in a message box and not in a bar over the screen, so
            // verifierRefus() does not fit and its checks are repeated by hand.
            QMessageBox* info = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (info = dialogue<QMessageBox>("information")) != nullptr; }));
            EXPECT_EQ(info->text(), "Prix : " + raison(c));
            cliquer(info, "okInformation");
            // The box has to be gone before the add dialog is examined, so that what is checked is
            // the state the user returns to.
            ASSERT_TRUE(attendreQue([&] { return !dialogue<QMessageBox>("information"); }));
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(trouver<QLineEdit>(d, "champPrixBien")->text(), texte(c));
            inchange(avant);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("biens") == avant.value("biens") + 1; }));
        // The good is found by its name, which the counter makes unique: "Bien 3" belongs to the
        // third entry alone.
        EXPECT_DOUBLE_EQ(local("SELECT prix FROM biens WHERE nom = ?", {nom}).first().value("prix").toDouble(), c.valeur);
    }
}

// The amount paid now and the deposit of a new contract: the contract and its receipt row.
TEST_F(SaisieMontantsLocation, ContractPaymentAndDeposit)
{
    lc::verifierColonnes();
    int n = 0;
    // Each entry is tried first as the amount paid and then as the deposit, one field per round,
    // so a refusal can only come from the field under test. The counter runs on across both
    // passes: with 10 entries the second pass would start at IT11, and no key is used twice.
    for (const char* champ : {"champPaye", "champCaution"})
        for (const SaisieTypee& c : saisiesArgent()) {
            SCOPED_TRACE(std::string(champ) + " " + c.texte);
            const QString iu = QStringLiteral("IT%1").arg(++n);
            const QString designation = QStringLiteral("Camion %1").arg(n);
            ajouter("loc_items", {{"iu", iu}, {"designation", designation}, {"categorie", "VEHICULE"}, {"type_tarification", "JOUR"},
                                  {"prix_unitaire", 100000.0}, {"devise", "USD"}, {"etat", "DISPONIBLE"}, {"sys", "2026-12-01 08:00:00"}});
            f = std::make_unique<Fenetre>(1366, 800);
            auto* page = new LocationOperationPage;
            f->nav->push(page);
            ASSERT_TRUE(attendreQue([page] { return page->auRepos() && page->findChild<QLabel*>("texteVide"); }));
            patienter(20);
            QPushButton* carte = nullptr;
            // Items of earlier rounds also have cards, so the card is chosen by its designation.
            // The search is repeated because the cards may appear after the page has come to rest.
            ASSERT_TRUE(attendreQue([&] {
                for (auto* x : page->findChildren<QPushButton*>("carteItem"))
                    if (x->accessibleName() == designation && !x->isHidden()) carte = x;
                return carte != nullptr;
            }));
            const auto avant = compter({"loc_contrats", "ventes"});
            QTest::mouseClick(carte, Qt::LeftButton);
            ContratForm* form = nullptr;
            // The form is looked for inside the contract sheet, and form stays null until both are
            // there. The wait therefore cannot end on a sheet that is still empty.
            ASSERT_TRUE(attendreQue([&] {
                auto* feuille = f->superpose<FeuilleBas>("feuilleContrat");
                return (form = feuille ? feuille->findChild<ContratForm*>() : nullptr) != nullptr;
            }));
            saisir(form, "champNom", "Kito");
            saisir(form, "champQuantite", "1");
            saisir(form, champ, texte(c));
            cliquer(form, "enregistrerContrat");
            // The message names the field at fault, so the expected prefix follows the field that
            // was filled.
            const QString libelle = QString::fromLatin1(champ) == "champPaye" ? "Montant payé maintenant" : "Caution";
            if (!c.accepte) {
                EXPECT_TRUE(attendreQue([&] { return f->aAffiche(libelle + " : " + raison(c)); }, 2000)) << f->messages().join('|').toStdString();
                // After a refusal the sheet must still be over the page, with the form and its
                // text in it.
                EXPECT_TRUE(f->superpose<FeuilleBas>("feuilleContrat") != nullptr);
                EXPECT_EQ(trouver<QLineEdit>(form, champ)->text(), texte(c));
                inchange(avant);
                continue;
            }
            ASSERT_TRUE(attendreQue([&] { return lignes("loc_contrats") == avant.value("loc_contrats") + 1; }));
            const QVariantMap k = local("SELECT * FROM loc_contrats ORDER BY id DESC LIMIT 1").first();
            // A payment also gives a sales row, which has its own wait because it may be written
            // after the contract. For a deposit only the contract's caution is compared.
            if (QString::fromLatin1(champ) == "champPaye") {
                EXPECT_DOUBLE_EQ(k.value("montant_paye").toDouble(), c.valeur);
                ASSERT_TRUE(attendreQue([&] { return lignes("ventes") == avant.value("ventes") + 1; }));
            } else {
                EXPECT_DOUBLE_EQ(k.value("caution").toDouble(), c.valeur);
            }
        }
}

// A rental item's unit price: the item, or the message and the sheet kept with the text.
TEST_F(SaisieMontantsLocation, ItemPrice)
{
    // Done once, before the loop: adding the same column a second time would be an error in SQL.
    bdd().execute("ALTER TABLE loc_items ADD COLUMN occupant TEXT DEFAULT ''");
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        f = std::make_unique<Fenetre>(1366, 800);
        auto* p = new LocationItemPage;
        f->nav->push(p);
        ASSERT_TRUE(attendreQue([p] { return p->auRepos(); }));
        const auto avant = compter({"loc_items"});
        cliquer(p, "ajouterArticle");
        // The sheet is looked up without a wait, so the click has to open it before cliquer()
        // returns.
        auto* feuille = f->superpose("formulaireArticle");
        ASSERT_NE(feuille, nullptr);
        const QString nom = QStringLiteral("Article %1").arg(++n);
        saisir(feuille, "champDesignation", nom);
        saisir(feuille, "champPrix", texte(c));
        cliquer(feuille, "sauverArticle");
        if (!c.accepte) {
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez entrer un prix valide. " + raison(c)); }, 2000));
            // Compares the pointers: it must be the same sheet that stayed open, not a new one put
            // in its place.
            EXPECT_EQ(f->superpose("formulaireArticle"), feuille);
            EXPECT_EQ(trouver<QLineEdit>(feuille, "champPrix")->text(), texte(c));
            inchange(avant);
            continue;
        }
        // Also waits for the page to be at rest, because the next round replaces the window and
        // with it this page.
        ASSERT_TRUE(attendreQue([&] { return lignes("loc_items") == avant.value("loc_items") + 1 && p->auRepos(); }));
        EXPECT_DOUBLE_EQ(local("SELECT prix_unitaire FROM loc_items WHERE designation = ?", {nom}).first().value("prix_unitaire").toDouble(), c.valeur);
    }
}
}
