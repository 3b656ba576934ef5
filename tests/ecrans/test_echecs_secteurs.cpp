// A write the database refuses, on screens of several sectors: the user reads what was not saved
// and what to do, in French, never SQLite's text nor the statement it ran, and nothing is written.
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "hopital/chambres_lits_screen.h"
#include "hotel/hotel_chambres_screen.h"
#include "pilotage_ecrans.h"
#include "salon/vente_service_salon.h"
#include "services/database_service.h"
#include "transport/bus_gestion.h"
#include <QDialog>
#include <QLineEdit>
#include <functional>

namespace zolt::test {
namespace test_echecs_secteurs {

// Runs one scenario over a table of screens, each entry pairing a function that opens the screen
// with one that fills its form and presses save. The loop opens the screen on a writable database,
// counts the target table, switches the connection to read-only, saves, then waits for the
// expected sentence. Writing is allowed again before the texts and the row count are checked. The
// fixture supplies the session preferences and the one salon service that the sale needs.
class EchecsSecteurs : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (const auto& [k, v] : {std::pair{"idm", "M1"}, {"idsuc", "S1"}, {"role", "Admin"}, {"nom", "Agent Kasa"}, {"email", "agent@kasa.cd"},
                                   {"internet_only", "non"}})
            prefs().setString(k, v);
        // The salon case opens the first service displayed, so at least one row must exist for
        // this shop and branch.
        bdd().insert("services_salon", {{"nom_service", "Coupe homme"}, {"categorie", "Coupe"}, {"prix", 20.0}, {"devise", "USD"}, {"idm", "M1"},
                                        {"id_suc", "S1"}, {"status", "0"}, {"iu", "1700000000001"}});
    }
    void TearDown() override
    {
        bdd().db().exec("PRAGMA query_only = 0");
        supprimerDialoguesOuverts();
        ZoltTest::TearDown();
    }
    static DatabaseService& bdd() { return DatabaseService::instance(); }
    // SQLite cannot bind a table name as a parameter, hence the text substitution; the names come
    // from the literals of the table of cases.
    static int lignes(const char* table) { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

struct Cas {
    const char* nom;
    const char* table;   // where the write would have gone
    // The widget returned here is the one handed to ecrire as its second argument.
    std::function<QWidget*(Fenetre&)> ouvrir;
    std::function<void(Fenetre&, QWidget*)> ecrire;
    // First sentence of the expected message; the read-only explanation is appended to it.
    QString quoi;
};

TEST_F(EchecsSecteurs, UneEcritureRefuseeDitEnFrancaisCeQuiNAPasEteEnregistre)
{
    const QList<Cas> cas = {
        {"chambre d'hôpital", "chambresHopital",
         [](Fenetre& f) -> QWidget* {
             auto* e = new ChambreHopitalScreen;
             f.nav->push(e);
             return e;
         },
         [](Fenetre&, QWidget* e) {
             cliquer(e, "ajouter");
             QDialog* d = nullptr;
             // The condition also assigns d, so the dialog found by the last poll is the one
             // filled below. A failed ASSERT leaves only this lambda; the loop's own checks still
             // run.
             ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueAjoutChambre")) != nullptr; }));
             saisir(d, "description", "Pédiatrie");
             saisir(d, "code", "P-01");
             saisir(d, "nombre_max", "2");
             saisir(d, "tarif", "25");
             trouver<QLineEdit>(d, "categorie")->setText("VIP");
             cliquer(d, "enregistrer");
         },
         "La chambre n'a pas été ajoutée."},
        {"chambre d'hôtel", "hotel_chambres",
         [](Fenetre& f) -> QWidget* {
             auto* e = new HotelChambresScreen;
             f.nav->push(e);
             // EXPECT rather than ASSERT: the latter returns without a value, which a lambda
             // returning QWidget* cannot do.
             EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
             return e;
         },
         [](Fenetre& f, QWidget* e) {
             cliquer(e, "ajouterChambre");
             QWidget* form = nullptr;
             ASSERT_TRUE(attendreQue([&] { return (form = f.superpose("formulaireChambre")) != nullptr; }));
             saisir(form, "numeroChambre", "101");
             cliquer(form, "enregistrerChambre");
         },
         "La chambre n'a pas été enregistrée."},
        {"bus", "bus",
         [](Fenetre& f) -> QWidget* {
             auto* b = new BusScreen;
             f.nav->push(b);
             EXPECT_TRUE(attendreQue([b] { return !b->chargement(); }));
             return b;
         },
         [](Fenetre&, QWidget* b) {
             cliquer(b, "Ajouter un bus");
             QWidget* d = nullptr;
             ASSERT_TRUE(attendreQue([&] { return (d = dialogue("DialogueBus")) != nullptr; }));
             saisir(d, "Immatriculation", "1234AB01");
             saisir(d, "Places", "45");
             cliquer(d, "Ajouter");
         },
         "Le bus n'a pas été ajouté."},
        {"vente de salon", "ventes",
         [](Fenetre& f) -> QWidget* {
             auto* e = qobject_cast<VenteServiceSalonScreen*>(creerEcran("VenteServiceSalonScreen"));
             EXPECT_NE(e, nullptr);
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
             return e;
         },
         [](Fenetre&, QWidget* w) {
             auto* e = static_cast<VenteServiceSalonScreen*>(w);
             e->_openBottomSheet(e->affiches().value(0));
             ASSERT_NE(e->feuille(), nullptr);
             saisir(e->feuille(), "champClient", "Amani");
             cliquer(e->feuille(), "boutonEnregistrer");
         },
         "La vente n'a pas été enregistrée."},
    };
    // The leading space joins the two sentences, as in "Le bus n'a pas été ajouté. Le fichier des
    // données est…".
    const QString lectureSeule = QStringLiteral(" Le fichier des données est en lecture seule : vérifiez ses droits d'écriture, puis réessayez.");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Fenetre f(1366, 800);
        QWidget* e = c.ouvrir(f);
        // Counted after opening, so rows written while the screen opens do not distort the
        // comparison.
        const int avant = lignes(c.table);
        // With query_only on, SQLite still answers SELECT but refuses INSERT, UPDATE and DELETE
        // with a read-only error.
        bdd().db().exec("PRAGMA query_only = 1");
        c.ecrire(f, e);
        EXPECT_TRUE(attendreQue([&] { return f.aAffiche(c.quoi + lectureSeule); })) << f.messages().join(" | ").toStdString();
        bdd().db().exec("PRAGMA query_only = 0");
        // Fragments of SQLite's error and of SQL statements, matched in any letter case against
        // each message the window reports.
        for (const QString& m : f.messages())
            for (const char* anglais : {"readonly", "attempt", "INSERT", "UPDATE", "VALUES", "database", "sqlite"})
                EXPECT_FALSE(m.contains(QLatin1String(anglais), Qt::CaseInsensitive)) << m.toStdString();
        EXPECT_EQ(lignes(c.table), avant);
        supprimerDialoguesOuverts();
    }
}
}
}
