// One customer's loyalty history sheet: periods, figures, money value, deletion and export, on
// the device and through the server.
#include "clients/fidelite_donnees.h"
#include "clients/fidelite_historique.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace test_fidelite_historique {

// Opens the sheet for one customer over a navigator, with the clock fixed. Movements are first
// written on the device; `passerEnLigne` can then move them to the test server, so the same data
// is read by either road.
class HistoriqueFidelite : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        // The month filter therefore spans 1 to 28 February, and the exported file takes its name
        // from this date and time.
        Horloge::fixer(QDateTime(QDate(2026, 2, 18), QTime(9, 30)));   // a Wednesday
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        // The delete button depends on this exact spelling: "admin" in lower case does not get it.
        prefs().setString("role", "Admin");
        prefs().setString("devise", "FC");
        prefs().setString("entreprise", "Boutique Alpha");
        prefs().setString("nom", "Agent Un");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        // Open dialogs and then the screens go before the clock is released, so neither outlives
        // the state it was built on.
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    qint64 mouvement(const QString& type, double points, const QString& date, const QVariantMap& autres = {})
    {
        // The slash in the customer's name is deliberate: it has to survive in searches and
        // documents but cannot stand in a file name. `iu` takes a new number for each row, so no
        // two movements share a key.
        QVariantMap m{{"client", "Awa/Bola"}, {"date_operation", date}, {"facture", "F1"},   {"status", "0"},  {"type", type},
                      {"user", "Agent"},      {"point", points},        {"idm", "M1"},       {"id_suc", "S1"}, {"iu", QStringLiteral("F%1").arg(++_n)}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) m[it.key()] = it.value();
        return bdd().insert("gestion_fidelite", m);
    }
    // The device's rows as the server keeps them, then the device works online.
    void passerEnLigne()
    {
        // Call it after the last insertion and before opening the sheet. The local rows are
        // deleted once copied, so a movement listed afterwards can only have come from the server.
        QJsonArray a;
        for (const auto& l : bdd().rawQuery("SELECT * FROM gestion_fidelite")) a.append(QJsonObject::fromVariantMap(l));
        demo::lignes_recues::stocker(serveur(), "gestion_fidelite", "M1", a);
        bdd().execute("DELETE FROM gestion_fidelite");
        prefs().setString("internet_only", "oui");
    }
    HistoriqueFideliteSheet* ouvrir()
    {
        // Returns once the first load has ended, so figures and lists can be read at once.
        auto* h = HistoriqueFideliteSheet::ouvrir(nav->currentWidget(), {{"client", "Awa/Bola"}, {"tel", "0810"}});
        EXPECT_TRUE(attendreQue([&] { return !h->chargement(); }));
        return h;
    }
    // The label must exist: the result of the search is used without a null check.
    static QString texte(QWidget* w, const char* nom) { return w->findChild<QLabel*>(nom)->text(); }
    std::unique_ptr<Navigateur> nav;
    int _n = 0;
};

TEST_F(HistoriqueFidelite, MoneyValueOfPointsFollowsTheSettings)
{
    // `nePas` selects the rate: "non" uses the `montant` and `points` pair, "oui" the pair ending
    // in U.
    struct Cas {
        QString nePas, montant, points, montantU, pointsU;
        double p, attendu;
    };
    // The value is points × amount ÷ points per amount: 25 × 1000 ÷ 10 = 2500, and with the usage
    // pair 25 × 500 ÷ 10 = 1250. A zero divisor gives 0 in both pairs. Unreadable text differs: it
    // counts as 1 in the first pair, so 7 points stay 7, but gives 0 as the usage divisor.
    const QList<Cas> cas{{"non", "1", "1", "1", "1", 25, 25},          // every setting absent
                         {"non", "1000", "10", "1", "1", 25, 2500},
                         {"non", "1000", "0", "1", "1", 25, 0},
                         {"non", "abc", "x", "1", "1", 7, 7},            // unreadable: 1
                         {"oui", "1", "1", "500", "10", 25, 1250},
                         {"oui", "1", "1", "500", "0", 25, 0},
                         {"oui", "1", "1", "500", "abc", 25, 0},
                         {"oui", "1", "1", "500", "10", 0, 0}};
    for (const auto& c : cas) {
        fidelite::Reglages r;
        r.nePasConsiderer = c.nePas, r.montantPoints = c.montant, r.pointsFidelite = c.points;
        r.montantPointsUtilisation = c.montantU, r.pointsFideliteUtilisation = c.pointsU;
        EXPECT_DOUBLE_EQ(fidelite::equivalent(c.p, r), c.attendu) << c.montant.toStdString() << "/" << c.pointsU.toStdString();
    }
}

TEST_F(HistoriqueFidelite, TheMonthShowsFiguresTabsAndCardsOfBothTypes)
{
    // Sets 1000 FC for 10 points, so the balance of 25 points is worth 2500 FC.
    prefs().setString("montant_points", "1000");
    prefs().setString("points_fidelite", "10");
    // Three movements count: 20 + 10 earned and 5 spent, leaving 25. The rows of 99 points are
    // each excluded for a different reason, next month, status 1, null status or another branch,
    // and any one let in would visibly change the totals.
    mouvement("Entree", 20, "2026-02-01");
    mouvement("Entree", 10, "2026-02-28", {{"status", "5"}, {"facture", "inconnu"}});
    mouvement("Sortie", 5, "2026-02-10");
    mouvement("Entree", 99, "2026-03-01");                                   // next month
    mouvement("Entree", 99, "2026-02-10", {{"status", "1"}});
    mouvement("Entree", 99, "2026-02-10", {{"status", QVariant()}});
    mouvement("Entree", 99, "2026-02-10", {{"id_suc", "S2"}});
    auto* h = ouvrir();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->cumuls().size(), 2);
    EXPECT_EQ(h->cumuls().first().value("date_operation").toString(), "2026-02-28");   // newest first
    EXPECT_EQ(texte(h, "statCumules"), "30,00");
    EXPECT_EQ(texte(h, "statUtilises"), "5,00");
    EXPECT_EQ(texte(h, "statSolde"), "25,00");
    // The thousands separator is a narrow no-break space, replaced here so the expected text can
    // be typed plainly. The currency sits on its own line.
    EXPECT_EQ(texte(h, "statEquivalent").replace(QChar(0x202F), ' '), "2 500,00\nFC");
    auto* onglets = h->findChild<QTabWidget*>("ongletsFidelite");
    EXPECT_EQ(onglets->tabText(0), "Cumul (2)");
    EXPECT_EQ(onglets->tabText(1), "Utilisation (1)");
    auto* liste = h->findChild<QListWidget*>("listeEntree");
    ASSERT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->item(0)->text(), "10,00 pts\n2026-02-28");   // "inconnu": no invoice line
    EXPECT_EQ(liste->item(1)->text(), "20,00 pts\n2026-02-01\nFacture: F1");
    // The badge is the first letter of the customer's name.
    EXPECT_EQ(texte(h, "badgeClient"), "A");
}

TEST_F(HistoriqueFidelite, ChipsComputeTheirPeriodFromTheClock)
{
    struct Cas {
        QDateTime maintenant;
        QString cle;
        QDate debut, fin;
    };
    // Weeks run from Monday to Sunday, so both 16 and 22 February 2026 give the same seven days.
    // February 2024 ends on the 29th, December must not spill into the next year, and an unknown
    // key falls back to the month.
    const QList<Cas> cas{{QDateTime(QDate(2026, 2, 16), QTime(8, 0)), "semaine", QDate(2026, 2, 16), QDate(2026, 2, 22)},   // Monday
                         {QDateTime(QDate(2026, 2, 22), QTime(8, 0)), "semaine", QDate(2026, 2, 16), QDate(2026, 2, 22)},   // Sunday
                         {QDateTime(QDate(2024, 2, 10), QTime(8, 0)), "mois", QDate(2024, 2, 1), QDate(2024, 2, 29)},
                         {QDateTime(QDate(2026, 12, 5), QTime(8, 0)), "mois", QDate(2026, 12, 1), QDate(2026, 12, 31)},
                         {QDateTime(QDate(2026, 12, 5), QTime(8, 0)), "inconnue", QDate(2026, 12, 1), QDate(2026, 12, 31)},
                         {QDateTime(QDate(2026, 7, 5), QTime(8, 0)), "annee", QDate(2026, 1, 1), QDate(2026, 12, 31)},
                         {QDateTime(QDate(2026, 7, 5), QTime(23, 0)), "today", QDate(2026, 7, 5), QDate(2026, 7, 5)}};
    auto* h = ouvrir();
    ASSERT_TRUE(h);
    for (const auto& c : cas) {
        // The clock moves while the same sheet stays open, so the period must be worked out at
        // each filter and not once at opening.
        Horloge::fixer(c.maintenant);
        attendre(h->_applyFilter(c.cle));
        EXPECT_EQ(h->debut(), c.debut) << c.cle.toStdString();
        EXPECT_EQ(h->fin(), c.fin) << c.cle.toStdString();
    }
}

TEST_F(HistoriqueFidelite, MoreSpentThanEarnedShowsNoBalanceAndAnEmptyPeriodSaysSo)
{
    // The balance would be 3 - 8 = -5; it is held at zero, and the money value follows it.
    mouvement("Entree", 3, "2026-02-02");
    mouvement("Sortie", 8, "2026-02-03");
    auto* h = ouvrir();
    ASSERT_TRUE(h);
    EXPECT_EQ(texte(h, "statSolde"), "0,00");
    EXPECT_EQ(texte(h, "statEquivalent"), "0,00\nFC");
    cliquer(h, "puce_today");
    // The filter name is awaited too, since the loading flag may still be false just after the
    // click. No movement is dated 18 February, so the period is empty.
    ASSERT_TRUE(attendreQue([&] { return !h->chargement() && h->filtre() == "today"; }));
    EXPECT_TRUE(h->cumuls().isEmpty());
    EXPECT_TRUE(h->findChild<QLabel*>("texteVideEntree")->isVisible());
    EXPECT_EQ(h->findChild<QTabWidget*>("ongletsFidelite")->tabText(0), "Cumul (0)");
}

TEST_F(HistoriqueFidelite, BothModesListTheSameMovements)
{
    mouvement("Entree", 20, "2026-02-01");
    mouvement("Entree", 7, "2026-02-12", {{"status", "5"}});
    mouvement("Entree", 9, "2026-02-12", {{"status", "1"}});
    mouvement("Entree", 9, "2026-02-12", {{"id_suc", "S2"}});
    mouvement("Sortie", 4, "2026-02-13");
    // The comparison keeps to the points, which are enough to identify each row here and leave
    // aside how each source types its other columns.
    const auto points = [](const Lignes& l) {
        QList<double> r;
        for (const auto& m : l) r << fidelite::d(m.value("point"));
        return r;
    };
    const auto c = fidelite::Contexte::lire();
    // Must be loaded before `passerEnLigne`, which empties the local table.
    const Lignes local = attendre(fidelite::chargerMouvements(c, "Awa/Bola", "Entree", QDate(2026, 2, 1), QDate(2026, 2, 28)));
    passerEnLigne();
    // The context is read again because `c` was taken while the device still worked locally.
    const Lignes distant = attendre(fidelite::chargerMouvements(fidelite::Contexte::lire(), "Awa/Bola", "Entree", QDate(2026, 2, 1), QDate(2026, 2, 28)));
    // Newest first, so 7 comes before 20. The deleted row, the other branch's row and the "Sortie"
    // are absent from both lists.
    EXPECT_EQ(points(local), (QList<double>{7, 20}));
    EXPECT_EQ(points(distant), points(local));
    // A server that refuses gives an empty list, without a message.
    serveur().forcer("/zolt/mob/api_fidelite_mobile.php", demo::Reponse::erreur("Indisponible"));
    EXPECT_TRUE(attendre(fidelite::chargerMouvements(fidelite::Contexte::lire(), "Awa/Bola", "Entree", {}, {})).isEmpty());
}

TEST_F(HistoriqueFidelite, AnAdministratorDeletesAMovementLocally)
{
    mouvement("Entree", 20, "2026-02-01");
    const qint64 id = mouvement("Entree", 5, "2026-02-02");
    auto* h = ouvrir();
    ASSERT_TRUE(h && h->cumuls().size() == 2);
    auto* liste = h->findChild<QListWidget*>("listeEntree");
    // The list is newest first, so row 0 is the movement of 5 points whose id was kept.
    liste->setCurrentRow(0);
    cliquer(h, "supprimerEntree");
    ASSERT_TRUE(attendreQue([&] { return h->cumuls().size() == 1; }));
    // The row stays in the table with status 1; it is not erased.
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM gestion_fidelite WHERE id = ?", {id}).first().value("status").toString(), "1");
    EXPECT_EQ(liste->count(), 1);
    // The figures are recomputed after the deletion: 25 points become 20.
    EXPECT_EQ(texte(h, "statCumules"), "20,00");
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Enregistrement supprimé."));
}

// A deletion the server refused leaves the movement on the sheet, since it is still counted.
TEST_F(HistoriqueFidelite, AnOnlineDeletionCountsOnlyWhenTheServerTookIt)
{
    mouvement("Entree", 20, "2026-02-01");
    mouvement("Entree", 5, "2026-02-02");
    passerEnLigne();
    auto* h = ouvrir();
    ASSERT_TRUE(h && h->cumuls().size() == 2);
    auto* liste = h->findChild<QListWidget*>("listeEntree");
    // Forced after the sheet has loaded, because listing and deleting go through the same script:
    // set earlier, it would have emptied the list as well.
    serveur().forcer("/zolt/mob/api_fidelite_mobile.php", demo::Reponse::erreur("Suppression interdite"));
    liste->setCurrentRow(0);
    cliquer(h, "supprimerEntree");
    // The message is the thing to wait for, since a refused deletion leaves the list unchanged.
    ASSERT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(nav->currentWidget()).contains("Erreur suppression: Suppression interdite"); }));
    EXPECT_EQ(h->cumuls().size(), 2);
    EXPECT_EQ(liste->count(), 2);
    serveur().nePlusForcer("/zolt/mob/api_fidelite_mobile.php");
    // Selected again so the second attempt does not depend on the selection surviving the first.
    liste->setCurrentRow(0);
    cliquer(h, "supprimerEntree");
    ASSERT_TRUE(attendreQue([&] { return h->cumuls().size() == 1; }));
    // The server no longer lists it.
    const Lignes restants = attendre(fidelite::chargerMouvements(fidelite::Contexte::lire(), "Awa/Bola", "Entree", {}, {}));
    // Null dates set no period, so this is all the server still lists for the customer's "Entree"
    // movements.
    ASSERT_EQ(restants.size(), 1);
    EXPECT_DOUBLE_EQ(fidelite::d(restants.first().value("point")), 20);
}

TEST_F(HistoriqueFidelite, OnlyAnAdministratorHasTheBin)
{
    // The role is read when the sheet is built, so it is set before each opening. "admin" shows
    // that the comparison is case-sensitive.
    for (const char* role : {"admin", "User"}) {
        prefs().setString("role", role);
        auto* h = ouvrir();
        EXPECT_EQ(h->findChild<QPushButton*>("supprimerEntree"), nullptr) << role;
        // The sheet is nested inside the widget that covers the screen; removing that ancestor
        // clears it before the next role is tried.
        h->parentWidget()->parentWidget()->deleteLater();
        // deleteLater acts when control returns to an event loop, which does not happen inside
        // this loop, so the deletion is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HistoriqueFidelite, ExportingAListWritesTheCustomerDocument)
{
    mouvement("Entree", 20.5, "2026-02-01", {{"facture", "inconnu"}});
    mouvement("Entree", 4, "2026-02-03", {{"facture", "FAC-9"}});
    auto* h = ouvrir();
    ASSERT_TRUE(h);
    // No "Sortie" exists, so this export must stop at the message and open no report dialog.
    h->findChild<QTabWidget*>("ongletsFidelite")->setCurrentIndex(1);
    cliquer(h, "pdfSortie");
    EXPECT_TRUE(BarreMessage::textesVisibles(h).contains("Aucune donnée à exporter."));
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
    h->findChild<QTabWidget*>("ongletsFidelite")->setCurrentIndex(0);
    cliquer(h, "pdfEntree");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    cliquer(d, "sauvegarder");
    // Saving ends after the click returns, so the folder is polled until the document appears.
    ASSERT_TRUE(attendreQue([&] { return !QDir(Dossiers::norvanta()).entryList({"*.pdf"}).isEmpty(); }));
    const QStringList fichiers = QDir(Dossiers::norvanta()).entryList({"*.pdf"});
    // The slash of "Awa/Bola" becomes an underscore, followed by the fixed clock's date and time:
    // 18 February 2026 at 09:30:00.
    EXPECT_EQ(fichiers, QStringList{"fidelite_Awa_Bola_260218_093000.pdf"});
    QFile f(Dossiers::norvanta() + "/" + fichiers.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Line breaks and special spaces are reduced to single spaces, so a table row can be matched
    // as one string whatever its layout in the document.
    const QString t = pdftotext(f.readAll(), {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').simplified();
    // Rows are numbered newest first and add up to 4 + 20.5 = 24.50. The document prints "inconnu"
    // as the invoice, whereas the card on the sheet leaves that line out.
    for (const char* a : {"HISTORIQUE CUMUL POINTS — AWA/BOLA", "Client: Awa/Bola", "Agent: Agent Un", "Période: 01/02/2026 - 28/02/2026",
                          "Total points: 24,50", "# Date Facture Agent Points", "1 2026-02-03 FAC-9 Agent 4,00", "2 2026-02-01 inconnu Agent 20,50",
                          "Enregistrements 2", "Total points cumulés 24,50"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
}
}
