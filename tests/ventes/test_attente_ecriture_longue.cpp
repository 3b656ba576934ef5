// The sales screens' writes while an import holds the database: each waits for its end with the
// event loop running (the import is let go from a timer of that loop, which never fires while the
// window is held), the screen says so meanwhile, and the write is made once after the commit, in
// the order the cashier asked, double presses acting once.
#include "ecriture_retenue.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "rendu_attente.h"
#include "test_caisse_fixture.h"
#include "components/registre_ecrans.h"
#include "services/ecriture_longue.h"
#include "ventes/appercu_ventes.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/modify_product_dialog.h"
#include "ventes/ventes_serveur_screen.h"
#include "ventes/ventes_serveur_tuiles.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>

using namespace zolt;
using namespace zolt::test;

namespace {

// Runs one parameterised test over a table of three sales-screen writers, each against an import
// that holds the database. A row opens its screen, acts while the import runs, tells when its
// write is in the database and checks the result; the fixture carries the window, the product ids
// and the answers from one step to the next. The screen is opened before the import starts and the
// gesture is made after it. A 20 ms timer lets the import go once the waiting message has been
// checked, and the test then waits for both ends.
class AttenteEcriture;

// One writer of the sales screens: what the cashier opens, what he does while the import holds
// the database, what shows it written, and what must then hold.
struct Ecrivain {
    // Serves three times: in gtest's failure text, in the generated test's name and in the name
    // given to the rendering of the waiting screen.
    const char* nom;
    // Runs before the import starts, so its own inserts find the database free. A null screen
    // stops the test at once.
    std::function<QWidget*(AttenteEcriture&)> ouvrir;
    // Has to come back while the import is still held: the test checks that right after it.
    std::function<void(AttenteEcriture&, QWidget*)> agir;
    // Polled from the 20 ms timer and from the final wait, during the import too, so it must only
    // read.
    std::function<bool(AttenteEcriture&)> ecrit;
    std::function<void(AttenteEcriture&)> verifier;
};

// gtest finds this overload through the argument's namespace and prints the row's name in place of
// the raw bytes of the struct.
void PrintTo(const Ecrivain& e, std::ostream* os) { *os << e.nom; }

class AttenteEcriture : public CaissierTest, public ::testing::WithParamInterface<Ecrivain> {
public:
    using CaissierTest::attendreQue;
    void SetUp() override
    {
        CaissierTest::SetUp();
        fen = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        // The reverse of SetUp: dialogs that a row left open go first, then the window, then what
        // the base fixture set up.
        supprimerDialoguesOuverts();
        fen.reset();
        CaissierTest::TearDown();
    }
    // The barcode is made from the name ("Riz" gives "BCRiz"), so two products of one test need
    // different names. Returns the row id that the cart lines carry as id_produit.
    qint64 produit(const QString& nom, double qte, double pv)
    {
        return bdd().insert(QStringLiteral("produits"), {{"produit", nom}, {"barcode", QStringLiteral("BC") + nom}, {"qte", qte}, {"pa", 5}, {"pv", pv},
                                                         {"nature", "Produit"}, {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    // Status '3' marks the lines still in the cart. Ordering by id puts the line written first at
    // the front.
    Lignes lignes(qint64 id)
    {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE id_produit = ? AND status = '3' ORDER BY id"), {id});
    }
    int compte(const QString& sql) { return bdd().db().scalaire(sql).toInt(); }
    VentesServeurScreen* till()
    {
        auto* e = new VentesServeurScreen;
        fen->nav->push(e);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer does not allow.
        EXPECT_TRUE(attendreQue([e] { return e->initialise(); }));
        return e;
    }
    // Looks the product up by name in the model. An unknown name leaves the selection as it was,
    // and among equal names the last row wins.
    static void choisir(VentesServeurScreen* e, const QString& nom)
    {
        for (int i = 0; i < e->modele()->rowCount(); ++i)
            if (e->modele()->produit(i).value("produit").toString() == nom) e->liste()->setCurrentIndex(e->modele()->index(i));
    }

    std::unique_ptr<Fenetre> fen;
    // Set by the row's opening step and read by its later steps. gtest builds a new fixture for
    // each row, so they start at 0 again.
    qint64 riz = 0, sucre = 0;
    // Empty until the matching save has answered, which tells a sale still waiting from one
    // refused with false.
    std::optional<bool> premiere, seconde;
};

TEST_P(AttenteEcriture, UneEcritureDeVenteAttendLaFinDeLImportSansTenirLaFenetreEtSeFaitUneFoisDansLOrdre)
{
    const Ecrivain& c = GetParam();
    QWidget* ecran = c.ouvrir(*this);
    ASSERT_NE(ecran, nullptr);
    // Starts with no permit, so the import stays held until the timer below releases one.
    QSemaphore feu;
    bool fini = false;
    // The callback marks the end for a failure as well as for a success; the count of imported
    // products further down tells them apart.
    executerEnBoucle(importRetenu(&feu), [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(EcritureLongue::enCours());
    int tours = 0;
    // avantLaFin records a write seen while the import was running, vu says the checks on the
    // waiting screen are over, and lache keeps the permit from being given twice.
    bool avantLaFin = false, vu = false, lache = false;
    QTimer battement;
    battement.setInterval(20);
    QObject::connect(&battement, &QTimer::timeout, [&] {
        if (c.ecrit(*this) && EcritureLongue::enCours()) avantLaFin = true;
        // Five ticks are about 100 ms of running event loop. Without vu the import could end
        // during the checks and the message would be gone before it was read.
        if (++tours >= 5 && vu && !lache) {
            lache = true;
            feu.release();
        }
    });
    battement.start();

    c.agir(*this, ecran);
    // The presses came back at once: the import still holds the database, nothing is written,
    // and the screen says what waits, in words a screen reader hears.
    EXPECT_TRUE(EcritureLongue::enCours());
    EXPECT_FALSE(c.ecrit(*this));
    auto* etat = trouver<QLabel>(ecran, "attenteEnregistrement");
    ASSERT_NE(etat, nullptr);
    EXPECT_TRUE(etat->isVisibleTo(ecran));
    EXPECT_TRUE(etat->text().startsWith(QStringLiteral("Un autre enregistrement est en cours : "))) << etat->text().toStdString();
    // The label has no accessible name of its own, so what a screen reader says comes from the
    // visible text and the two cannot differ.
    EXPECT_TRUE(etat->accessibleName().isEmpty());
    EXPECT_EQ(nomEntendu(etat), etat->text());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(etat)->role(), QAccessible::Notification);
    // As the cashier sees it at each width, while it waits.
    EXPECT_EQ(defautsEnAttente(*fen, QStringLiteral("attente_") + QString::fromUtf8(c.nom).replace(' ', '_')), QStringList());
    // Holds however long the rendering took: vu is still false, so the timer could not let the
    // import go.
    EXPECT_TRUE(EcritureLongue::enCours());
    vu = true;

    // Both conditions are needed, as the write comes after the import's end and may need more
    // turns of the loop.
    ASSERT_TRUE(attendreQue([&] { return fini && c.ecrit(*this); }));
    battement.stop();
    EXPECT_GE(tours, 5) << "la fenêtre a été tenue pendant l'attente";
    EXPECT_FALSE(avantLaFin) << "écrit avant la fin de l'import";
    EXPECT_EQ(produitsImportes(), 1);
    c.verifier(*this);
    EXPECT_FALSE(etat->isVisibleTo(ecran));
    for (const QString& m : fen->messages()) EXPECT_FALSE(m.contains(QStringLiteral("Erreur"))) << m.toStdString();
}

// The steps are lambdas without captures in a constant table, so all that they share passes
// through the fixture argument.
const Ecrivain ecrivains[] = {
    {"taps au till du serveur",
     [](AttenteEcriture& f) -> QWidget* {
         f.riz = f.produit("Riz", 10, 100);
         f.sucre = f.produit("Sucre", 10, 50);
         return f.till();
     },
     [](AttenteEcriture& f, QWidget* w) {
         auto* e = static_cast<VentesServeurScreen*>(w);
         f.choisir(e, "Riz");
         cliquer(e, "ajouterProduit");
         // A second press on the product waiting is not taken.
         f.choisir(e, "Sucre");
         f.choisir(e, "Riz");
         // Riz was left and chosen again, so the button is off because of the product waiting.
         // Sucre is then accepted, which shows that other products are not blocked.
         EXPECT_FALSE(trouver<QPushButton>(e, "ajouterProduit")->isEnabled());
         f.choisir(e, "Sucre");
         cliquer(e, "ajouterProduit");
     },
     [](AttenteEcriture& f) { return f.lignes(f.riz).size() == 1 && f.lignes(f.sucre).size() == 1; },
     [](AttenteEcriture& f) {
         const Lignes r = f.lignes(f.riz), s = f.lignes(f.sucre);
         EXPECT_DOUBLE_EQ(r.first().value("qte").toDouble(), 1);
         EXPECT_DOUBLE_EQ(s.first().value("qte").toDouble(), 1);
         // Ids grow with each insert, so the smaller id is the line written first.
         EXPECT_LT(r.first().value("id").toLongLong(), s.first().value("id").toLongLong()) << "dans l'ordre des taps";
         // 10 less one tap is 9; a press taken twice would leave 8.
         EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM produits WHERE id = ?", {f.riz}).toDouble(), 9);
     }},
    {"ligne modifiée au till du serveur",
     [](AttenteEcriture& f) -> QWidget* {
         f.riz = f.produit("Riz", 10, 100);
         return f.till();
     },
     [](AttenteEcriture& f, QWidget* w) {
         auto* e = static_cast<VentesServeurScreen*>(w);
         f.choisir(e, "Riz");
         trouver<QPushButton>(e, "vendreProduit")->click();
         auto* d = dialogue<ModifyProductDialog>("ModifyProductDialog");
         // Returns from this lambda alone; the test body goes on after it.
         ASSERT_NE(d, nullptr);
         d->champQuantite()->setText("3");
         trouver<QPushButton>(d, "valider")->click();
     },
     [](AttenteEcriture& f) { return f.lignes(f.riz).size() == 1; },
     [](AttenteEcriture& f) {
         EXPECT_DOUBLE_EQ(f.lignes(f.riz).first().value("qte").toDouble(), 3);
         // 3 pieces at 100 make 300, and the stock goes from 10 to 7.
         EXPECT_DOUBLE_EQ(f.lignes(f.riz).first().value("tot_pv").toDouble(), 300);
         EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM produits WHERE id = ?", {f.riz}).toDouble(), 7);
     }},
    {"validation de la vente",
     [](AttenteEcriture& f) -> QWidget* {
         f.riz = f.produit("Riz", 10, 100);
         // Two lines of one cart, inserted directly: the sale to validate has more than one row to
         // close.
         for (const char* iu : {"L1", "L2"})
             bdd().insert("ventes", {{"produit", "Riz"}, {"id_produit", f.riz}, {"qte", 1}, {"pv", 100}, {"tot_pv", 100}, {"tva", 0}, {"remise", 0},
                                     {"devise", "FC"}, {"status", "3"}, {"facture", "U7"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", iu}});
         auto* e = qobject_cast<AppercuVentes*>(creerEcranDisponible("AppercuVentes"));
         if (!e) return nullptr;
         f.fen->nav->push(e);
         EXPECT_TRUE(AttenteEcriture::attendreQue([e] { return e->chargementTermine(); }));
         return e;
     },
     [](AttenteEcriture& f, QWidget* w) {
         auto* e = static_cast<AppercuVentes*>(w);
         // The screen and the result are passed as parameters because a coroutine keeps its
         // parameters in its own frame, while captures would go with the temporary lambda at the
         // end of this statement.
         executerEnBoucle(
             [](AppercuVentes* a, std::optional<bool>* r) -> QCoro::Task<> { *r = co_await a->_handleSave("Mama Lea", "0990000001"); }(e, &f.premiere),
             [](std::exception_ptr) {});
         // Pressed again while the sale waits: refused at once.
         executerEnBoucle([](AppercuVentes* a, std::optional<bool>* r) -> QCoro::Task<> { *r = co_await a->_handleSave("Mama Lea", "0990000001"); }(e, &f.seconde),
                          [](std::exception_ptr) {});
         // Read without turning the loop in between: the second press has its refusal already, the
         // first has no answer yet.
         EXPECT_EQ(f.seconde, std::optional<bool>(false));
         EXPECT_FALSE(f.premiere.has_value());
     },
     [](AttenteEcriture& f) { return f.compte("SELECT COUNT(*) FROM ventes WHERE status = '3'") == 0; },
     [](AttenteEcriture& f) {
         // The rows can be closed in the database before the coroutine has resumed and stored its
         // answer, so the answer is waited for separately.
         ASSERT_TRUE(AttenteEcriture::attendreQue([&] { return f.premiere.has_value(); }));
         EXPECT_TRUE(*f.premiere);
         EXPECT_EQ(f.compte("SELECT COUNT(*) FROM ventes WHERE status = '0' AND client = 'Mama Lea' AND facture LIKE 'F%'"), 2);
         // Both lines carry one invoice number, so the cart was closed as a single sale.
         EXPECT_EQ(f.compte("SELECT COUNT(DISTINCT facture) FROM ventes WHERE status = '0'"), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(EcrivainsDesVentes, AttenteEcriture, ::testing::ValuesIn(ecrivains),
                         [](const ::testing::TestParamInfo<Ecrivain>& i) {
                             std::string n;
                             // gtest accepts letters, digits and underscores in a test name. The
                             // cast is needed because isalnum is undefined for a negative char,
                             // which the bytes of an accented UTF-8 letter can be.
                             for (const char* p = i.param.nom; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });
}
