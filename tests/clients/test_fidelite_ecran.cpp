// The branch's loyalty movements screen: the month or a period, the search, the cards and the deletion.
#include "clients/fidelite_client_screen.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "defauts_disposition.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include <QDateEdit>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace test_fidelite_ecran {

// Opens the screen through the navigator on a real database, with the clock held in February 2026.
// Tests insert movements first, then open the screen, and compare the rows it shows with those
// left in the table.
class FideliteEcran : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        // The default period is the month of this date, 1 to 28 February 2026, so the dates in the
        // tests are chosen around those two bounds.
        Horloge::fixer(QDateTime(QDate(2026, 2, 14), QTime(9, 30)));
        ouvrirBase();
        // These two match the defaults in `mouvement`, so a row belongs to the current branch
        // unless a test says otherwise.
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        // Dialogs go first, while the navigator they were opened from still exists, and the clock
        // is released once the screens are gone.
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Inserts a movement that the screen would list for a date in the month, and returns its row
    // id. `autres` replaces or adds columns, so each test spells out just what makes its row
    // different.
    qint64 mouvement(const QString& client, const QString& date, const QVariantMap& autres = {})
    {
        QVariantMap m{{"client", client}, {"date_operation", date}, {"facture", "F1"}, {"status", "0"}, {"type", "Entree"},
                      {"user", "Agent"},  {"etat", "no"},           {"telephone", "0810"}, {"point", 10}, {"idm", "M1"}, {"id_suc", "S1"}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) m[it.key()] = it.value();
        return bdd().insert("gestion_fidelite", m);
    }
    FideliteClientScreen* ouvrir()
    {
        // Opening goes through the navigator, so the screen is then its current widget. The cast
        // gives null if another widget is on top, and the wait is then skipped.
        ouvrirFideliteClientScreen(nav->currentWidget());
        auto* e = qobject_cast<FideliteClientScreen*>(nav->currentWidget());
        EXPECT_TRUE(e && attendreQue([&] { return !e->chargement(); }));
        return e;
    }
    static QStringList clients(const Lignes& l)
    {
        QStringList r;
        for (const auto& m : l) r << m.value("client").toString();
        return r;
    }
    std::unique_ptr<Navigateur> nav;
};

TEST_F(FideliteEcran, ListsTheBranchMonthOnlyWithCountingAndSettledMovements)
{
    // Awa on the first day and Bola on the last show that both bounds are included, and that
    // statuses 0 and 5 are both listed. Each other row breaks a single condition, so one that
    // slips through names the filter at fault.
    mouvement("Awa", "2026-02-01");
    mouvement("Bola", "2026-02-28", {{"status", "5"}});                  // last day of the month
    mouvement("Cito", "2026-03-01");                                      // next month
    mouvement("Dina", "2026-02-10", {{"status", "1"}});                   // deleted
    mouvement("Eyo", "2026-02-10", {{"status", "2"}});
    mouvement("Fafa", "2026-02-10", {{"id_suc", "S2"}});
    mouvement("Gola", "2026-02-10", {{"idm", "M2"}});
    auto* e = ouvrir();
    ASSERT_TRUE(e);
    EXPECT_EQ(clients(e->affiches()), (QStringList{"Awa", "Bola"}));
    EXPECT_EQ(e->liste()->model()->rowCount(), 2);
}

TEST_F(FideliteEcran, SearchMatchesAnyTextColumnAndAReloadShowsEveryRowAgain)
{
    mouvement("Awa", "2026-02-01", {{"status", "5"}, {"type", "Sortie"}});
    mouvement("Bola", "2026-02-03", {{"telephone", "0999"}});
    mouvement("Cito", "2026-02-04", {{"facture", "FX"}, {"type", "Sortie"}});
    auto* e = ouvrir();
    ASSERT_TRUE(e);
    // Every case finds its text in one column: no default value contains a 5, so "5" can match
    // Awa's status alone. "entree" in lower case finds "Entree", so case is ignored, and an empty
    // search brings all rows back.
    const QList<QPair<QString, QStringList>> cas{{"5", {"Awa"}},          // the status takes part
                                                 {"entree", {"Bola"}},
                                                 {"0999", {"Bola"}},
                                                 {"2026-02-04", {"Cito"}},
                                                 {"zzz", {}},
                                                 {"", {"Awa", "Bola", "Cito"}}};
    for (const auto& [q, attendus] : cas) {
        saisir(e, "champRecherche", q);
        EXPECT_EQ(clients(e->affiches()), attendus) << q.toStdString();
    }
    // The search leaves Bola alone; the reload must then show all three rows instead of filtering
    // the fresh ones again.
    saisir(e, "champRecherche", "bola");
    cliquer(e, "boutonActualiser");
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(e->affiches().size(), 3);
}

TEST_F(FideliteEcran, CardsReadPointsBadgeAndDates)
{
    struct Cas {
        QVariant point, date, status;
        QString points, badge, dateAffichee, statut;
    };
    // A missing amount and a zero both read "0 pts", but the missing one has no badge while zero
    // counts as a credit. A date without a time gets midnight, an unrecognised one is shown as
    // stored, and a null status reads as unpaid.
    const QList<Cas> cas{{QVariant(), "2024-03-07", "0", "0 pts", "", "07/03/2024 00:00", "Non payé"},
                         {-4.5, "2024-03-07T10:20:00", "5", "-4.5 pts", "Débit", "07/03/2024 10:20", "Payé"},
                         {12, "07-03-2024", QVariant(), "12 pts", "Crédit", "07-03-2024", "Non payé"},
                         {0, QVariant(), "0", "0 pts", "Crédit", "Date inconnue", "Non payé"}};
    for (const auto& c : cas) {
        const auto carte = ModeleMouvementsFidelite::carte({{"point", c.point}, {"date_operation", c.date}, {"status", c.status}});
        EXPECT_EQ(carte.points, c.points);
        EXPECT_EQ(carte.badge, c.badge);
        EXPECT_EQ(carte.date, c.dateAffichee);
        EXPECT_EQ(carte.statut, c.statut);
        // The map holds neither a client nor a type, so each card falls back to its placeholder
        // texts.
        EXPECT_EQ(carte.nom, "Non renseigné");
        EXPECT_EQ(carte.type, "N/A");
    }
}

TEST_F(FideliteEcran, DeletingMarksOnlyThatMovementAndKeepsItsUploadFlag)
{
    // Already flagged "ok", so a deletion that reset the flag to "no" would show.
    const qint64 a = mouvement("Awa", "2026-02-01", {{"etat", "ok"}});
    mouvement("Awa", "2026-02-02", {{"point", 3}});
    auto* e = ouvrir();
    ASSERT_TRUE(e && e->affiches().size() == 2);
    // The button acts on the current row, here the movement of 1 February.
    e->liste()->setCurrentIndex(e->liste()->model()->index(0, 0));
    cliquer(e, "boutonSupprimer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmationSuppression")) != nullptr; }));
    // Both movements belong to Awa, so this text cannot tell which one will go; the row ids
    // checked below do.
    EXPECT_EQ(trouver<QLabel>(d, "texteConfirmation")->text(), "Voulez-vous vraiment supprimer le client Awa ?");
    cliquer(d, "confirmerSuppression");
    ASSERT_TRUE(attendreQue([&] { return e->affiches().size() == 1; }));
    EXPECT_EQ(e->affiches().first().value("point").toDouble(), 3);
    // Read straight from the table: the deleted movement keeps its row and takes status 1, which
    // the month's query leaves out.
    const Lignes rows = bdd().rawQuery("SELECT id, status, etat FROM gestion_fidelite ORDER BY id");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("id").toLongLong(), a);
    EXPECT_EQ(rows[0].value("status").toString(), "1");
    EXPECT_EQ(rows[0].value("etat").toString(), "ok");   // loyalty movements are not uploaded
    EXPECT_EQ(rows[1].value("status").toString(), "0");
    EXPECT_TRUE(BarreMessage::textesVisibles(e).contains("Client supprimé avec succès"));
}

TEST_F(FideliteEcran, APickedPeriodLoadsThenActualiserReturnsToTheMonth)
{
    mouvement("Ancien", "2025-12-31");
    mouvement("Courant", "2026-02-10");
    auto* e = ouvrir();
    ASSERT_TRUE(e);
    cliquer(e, "boutonPeriode");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("choixPeriodeFidelite")) != nullptr; }));
    // The December movement falls on the last day of the period, so the end date has to be
    // included.
    trouver<QDateEdit>(d, "debutPeriode")->setDate(QDate(2025, 12, 1));
    trouver<QDateEdit>(d, "finPeriode")->setDate(QDate(2025, 12, 31));
    cliquer(d, "validerPeriode");
    // The content is awaited together with the loading flag, because the flag alone could still be
    // false from before the new load.
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && clients(e->affiches()) == QStringList{"Ancien"}; }));
    cliquer(e, "boutonActualiser");
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && clients(e->affiches()) == QStringList{"Courant"}; }));
}

TEST_F(FideliteEcran, MissingTableIsCreatedAndAnEmptyListSaysSo)
{
    // Dropped after the base is open and before the screen is, so the screen itself has to bring
    // the table back.
    bdd().execute("DROP TABLE gestion_fidelite");
    auto* e = ouvrir();
    ASSERT_TRUE(e);
    ASSERT_TRUE(attendreQue([&] { return !bdd().rawQuery("SELECT name FROM sqlite_master WHERE name = 'gestion_fidelite'").isEmpty(); }));
    // This reload runs on the table just created, so the empty text comes from a query that finds
    // no rows.
    cliquer(e, "boutonActualiser");
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    auto* vide = trouver<QLabel>(e, "texteVide");
    ASSERT_TRUE(vide);
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(vide->text(), "Aucun client trouvé");
    // The empty page reads whole at the window's width and at a narrow one.
    for (const int largeur : {1366, 600}) {
        nav->resize(largeur, 800);
        // Lets the resize reach the layouts before they are measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(disposition::defautsVus(nav.get(), nav.get(), QStringLiteral("fidelite_vide_%1").arg(largeur)), QStringList()) << largeur;
    }
}
}
