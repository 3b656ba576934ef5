// The expenses list as the device reads it: each row as the gateway holds it, each card's texts,
// and the chosen card's own row behind its voucher.
#include "outils_depenses.h"
#include "depenses/depenses_donnees.h"
#include "inventaire/carte_inventaire.h"
#include "services/nombres.h"
#include <QDir>

using namespace zolt;
using namespace zolt::test;

namespace {

// Compares what the expenses list reads and shows with the rows of the local depenses table. Each
// test seeds rows with depense(), changes a few cells by plain SQL where an odd value is wanted,
// then reads them back through depensesLocales or through the cards of DepensesScreen. Both give
// the last inserted row first, so positions in the expected lists run against the order of
// insertion. The voucher test goes on to choose a card, print it and read the text of the PDF.
class ListeDepensesLocale : public AvecDepenses {};

TEST_F(ListeDepensesLocale, EachExpenseIsItsRowAsTheGatewayReadsIt)
{
    depense("a", "2026-03-02", "Loyer mars", 1234.5, "USD");
    depense("b", "2026-03-03 09:00", "Carburant", 20);
    depense("c", "2026-03-04", "Loyer mars", 7, "FC", "S2");
    // Row b gets a text where a number belongs, a NULL and an empty string; the loop below
    // compares as strings, where a NULL and an empty text read the same.
    bdd().execute("UPDATE depenses SET montant = 'douze', beneficiaire = NULL, type_depense = '' WHERE iu = 'b'");
    const QList<depenses::Depense> l = depenses::depensesLocales("M1", {}, QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Rows are compared by position, so this order must stay that of depensesLocales, and the
    // columns named here are exactly the keys versMap() must give.
    const Lignes lignes = bdd().rawQuery("SELECT id, iu, motif, categorie, montant, devise, date_operation, beneficiaire, user, type_depense, mode_paiement, "
                                         "status, idm, id_suc FROM depenses ORDER BY id DESC");
    ASSERT_EQ(l.size(), 3);
    ASSERT_EQ(lignes.size(), 3);
    for (int i = 0; i < l.size(); ++i) {
        const QVariantMap m = l.at(i).versMap();
        EXPECT_EQ(m.keys(), lignes.at(i).keys());
        for (const QString& k : m.keys()) {
            if (k == "montant") EXPECT_EQ(m.value(k).toDouble(), nombres::lireDecimal(lignes.at(i).value(k)));
            else EXPECT_EQ(m.value(k).toString(), lignes.at(i).value(k).toString()) << k.toStdString();
        }
    }
    EXPECT_EQ(l.at(1).montant, 0.0);   // an unreadable amount reads as 0, as on the card and the voucher
    EXPECT_EQ(l.at(2).id, lignes.at(2).value("id").toLongLong());
    // The branch filter leaves only expense c, seeded in S2; the empty branch in the call above
    // took all three.
    EXPECT_EQ(depenses::depensesLocales("M1", "S2", QDate(2026, 3, 1), QDate(2026, 3, 31)).size(), 1);
}

TEST_F(ListeDepensesLocale, TheCardsShowTheirRowAndTheChosenOnePrintsItsOwnVoucher)
{
    FauxDialogue impression;
    depense("a", "2026-03-02", "Loyer mars", 1234.5, "USD");
    depense("b", "2026-03-03", "Carburant", 20);
    // Without a type the card's third line is "Cash" alone, with no separator before it, while
    // expense a keeps "Charge · Cash".
    bdd().execute("UPDATE depenses SET type_depense = '' WHERE iu = 'b'");
    auto* e = ouvrir<DepensesScreen>();
    auto* v = trouver<QListView>(e, "listeDepenses");
    ASSERT_EQ(v->model()->rowCount(), 2);
    struct Cas {
        int rang;
        QString titre;
        QStringList lignes, droite;
    };
    const QList<Cas> cas{{0, "Carburant", {"Loyer", "Bailleur", "Cash"}, {"20,00 FC", "2026-03-03", "b"}},
                         {1, "Loyer mars", {"Loyer", "Bailleur", "Charge · Cash"}, {"1 234,50 USD", "2026-03-02", "a"}}};
    for (const Cas& c : cas) {
        const QModelIndex i = v->model()->index(c.rang, 0);
        EXPECT_EQ(i.data().toString(), c.titre);
        EXPECT_EQ(i.data(carte::Lignes).toStringList(), c.lignes) << c.titre.toStdString();
        QStringList droite = i.data(carte::Droite).toStringList();
        // Thousands are grouped with U+202F, a narrow no-break space, which would not equal the
        // plain space of the expected text.
        for (QString& t : droite) t.replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(droite, c.droite) << c.titre.toStdString();
    }
    EXPECT_FALSE(trouver<QPushButton>(e, "Imprimer")->isEnabled());
    choisirLigne(e, "Loyer mars");
    ASSERT_TRUE(trouver<QPushButton>(e, "Imprimer")->isEnabled());
    cliquer(e, "Imprimer");
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    const QString texte = pdftotext(impression.ouvertures().first().pdf);
    for (const QString& attendu : {QString("N°: a"), QString("Date: 2026-03-02"), QString("Loyer mars"), QString("Bailleur"), QString("1 234,50 USD")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();
    // A search refills the cards: nothing stays chosen.
    saisir(e, "recherche", "carbu");
    EXPECT_FALSE(trouver<QPushButton>(e, "Imprimer")->isEnabled());
}

TEST_F(ListeDepensesLocale, TheListReadsWideAndNarrow)
{
    // Days run from 01 to 18 and start again (i = 18 gives 2026-03-01), and amounts go from 0.5 to
    // 29000.5, so short and long cards share the list.
    for (int i = 0; i < 30; ++i)
        depense(QStringLiteral("n%1").arg(i), QStringLiteral("2026-03-%1").arg(1 + i % 18, 2, 10, QLatin1Char('0')),
                QStringLiteral("Carburant du groupe électrogène %1").arg(i), 1000.0 * i + 0.5, i % 2 ? "USD" : "FC");
    for (int largeur : {1366, 400}) {
        auto* e = ouvrir<DepensesScreen>(largeur, 800);
        auto* v = trouver<QListView>(e, "listeDepenses");
        ASSERT_EQ(v->model()->rowCount(), 30);
        EXPECT_GT(v->visualRect(v->model()->index(0, 0)).height(), 0);
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(QStringLiteral("depenses_%1.png").arg(largeur)));
    }
}
}
