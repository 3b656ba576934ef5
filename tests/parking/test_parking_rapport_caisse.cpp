// The parking cash report: receipts and expenses in date order with one entry, exit and
// balance column per currency, the period and branch, and the A4 landscape PDF it offers.
#include "components/feuille_bas.h"
#include "outils_impression.h"
#include "outils_parking.h"
#include "parking/parking_rapport_caisse.h"
#include <QBuffer>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Feeds receipts and expenses to the cash report, as plain maps or as rows of the local tables,
// and checks the lines, totals and printed text that come out. lignesRapport merges the two lists
// into ordered lines that _buildPdf prints, while sourceLocale and ecrirePdf print straight from
// the tables; one test requires both paths to give the same text. The screen tests press the real
// button and take the PDF from the fake print dialog. In the row builders an invalid QVariant and
// an empty text are different inputs, because the report may label them differently.
QVariantMap enc(const char* jour, const char* heure, QVariant devise, double montant, QVariant libelle = "Stationnement AB1")
{
    return {{"date_operation", jour}, {"heure", heure}, {"devise", devise}, {"montant", montant}, {"libelle", libelle}, {"plaque", "AB1"}};
}

// An invalid motif leaves the key out of the row, whereas an empty one is stored as empty text.
// The report prints "Dépense" for the first and a blank label for the second.
QVariantMap dep(const char* jour, QVariant devise, double montant, QVariant motif = "Gardien")
{
    QVariantMap d{{"date_operation", jour}, {"devise", devise}, {"montant", montant}, {"beneficiaire", "Kalala"}};
    if (motif.isValid()) d.insert("motif", motif);
    return d;
}

class RapportParking : public ParkingTest {
protected:
    // Generates from the screen and returns the PDF handed to the print dialog.
    QByteArray generer(ParkingRapportCaisseScreen* e, FauxDialogue& faux)
    {
        cliquer(e, "Générer le rapport");
        // The report is produced asynchronously, so the sheet appears some time after the click.
        EXPECT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("optionsPdfParking") != nullptr; }));
        auto* feuille = f->superpose<FeuilleBas>("optionsPdfParking");
        // ASSERT macros need a function returning void, so a failed wait above does not stop this
        // helper; returning empty bytes avoids clicking in a null sheet.
        if (!feuille) return {};
        cliquer(feuille, "Afficher / Imprimer");
        // Waits for both the screen to be idle and the dialog to have opened, so a following step
        // does not meet a screen that is still busy.
        EXPECT_TRUE(attendreQue([&] { return !e->occupe() && !faux.ouvertures().isEmpty(); }));
        return faux.ouvertures().isEmpty() ? QByteArray() : faux.ouvertures().last().pdf;
    }
};

TEST(LignesRapportParking, CurrenciesInTextOrderExpensesFirstOnTheirDateAndEmptyCurrencyIsTheUsers)
{
    // The last argument is the user's currency, which replaces an empty one. The receipts are
    // given out of time order on purpose: 15:00 comes before 08:00 and 07:00.
    const RapportCaisseParking r = ParkingRapportCaisseScreen::lignesRapport(
        {enc("2026-12-02", "09:00:00", "USD", 10), enc("2026-12-01", "15:00:00", "FC", 1000, ""), enc("2026-12-01", "08:00:00", "", 500),
         enc("2026-12-01", "07:00:00", "EURO", 3, QVariant())},
        {dep("2026-12-01", "FCFA", 200), dep("2026-12-02", "FC", 300, QVariant()), dep("2026-12-02", "FC", 50, "")}, "FC");
    // Plain text order puts FC before FCFA, since a prefix sorts before the longer word.
    EXPECT_EQ(r.devises, QStringList({"EURO", "FC", "FCFA", "USD"}));
    QStringList ordre;
    for (const auto& l : r.lignes) ordre << l.value("date_operation").toString() + " " + l.value("libelle").toString();
    // All four lines are of 1 December: the expense, then the receipts of 07:00, 08:00 and 15:00.
    // For a receipt, a missing label and an empty one both become "Encaissement parking".
    EXPECT_EQ(ordre.mid(0, 4), QStringList({"2026-12-01 Gardien", "2026-12-01 Encaissement parking", "2026-12-01 Stationnement AB1",
                                            "2026-12-01 Encaissement parking"}));
    EXPECT_TRUE(ordre.contains(QStringLiteral("2026-12-02 Dépense")));
    // The expense with an empty reason keeps an empty label, so its entry here ends right after
    // the space.
    EXPECT_TRUE(ordre.contains("2026-12-02 "));
    // In a total, first is the money in and second the money out. FC takes 1000 plus the 500
    // without a currency; its expenses are 300 + 50 = 350.
    EXPECT_DOUBLE_EQ(r.totaux.value("FC").first, 1500);
    EXPECT_DOUBLE_EQ(r.totaux.value("FC").second, 350);
    EXPECT_DOUBLE_EQ(r.totaux.value("FCFA").second, 200);
    EXPECT_DOUBLE_EQ(r.lignes[2].value("entree_FC").toDouble(), 500);
    // A line reads as 0 in the columns of the other currencies.
    EXPECT_DOUBLE_EQ(r.lignes[2].value("entree_USD").toDouble(), 0);
    EXPECT_DOUBLE_EQ(r.lignes[0].value("sortie_FCFA").toDouble(), 200);
}

TEST_F(RapportParking, ReportOfThePeriodWithRunningBalancesAndTotals)
{
    FauxDialogue faux;
    ligneLocale("parking_encaissements", enc("2026-12-03", "10:00:00", "FC", 1500));
    ligneLocale("parking_encaissements", enc("2026-12-05", "11:00:00", "", 500));
    // The day before the period starts; its large amount is easy to spot if it slips into the
    // report.
    ligneLocale("parking_encaissements", enc("2026-11-30", "11:00:00", "FC", 99999));
    QVariantMap ailleurs = enc("2026-12-04", "11:00:00", "FC", 7777);
    // Same period and merchant but another branch, so this row must stay out of a report for S1.
    ailleurs.insert("id_suc", "S2");
    ligneLocale("parking_encaissements", ailleurs);
    DatabaseService::instance().insert("depenses", {{"idm", "42"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", "2026-12-03"}, {"devise", "USD"},
                                                    {"montant", 20.0}, {"motif", "Ampoules"}, {"beneficiaire", "Quincaillerie"}});
    auto* e = ouvrirEcran<ParkingRapportCaisseScreen>();
    ASSERT_TRUE(e->pret());
    // The screen opens on the current month up to today: the 1st to the 18th of December.
    EXPECT_EQ(e->du()->date(), QDate(2026, 12, 1));
    EXPECT_EQ(e->au()->date(), QDate(2026, 12, 18));
    EXPECT_EQ(e->idSuccursale(), "S1");
    // This user is tied to one branch, so the branch chooser stays hidden; the administrator's
    // test below sees it.
    EXPECT_FALSE(trouver<QWidget>(e, "carteSuccursale")->isVisibleTo(e));
    photo(e, "rapport_1366");
    const QByteArray pdf = generer(e, faux);
    const QSizeF page = taillePagePdf(pdf);
    // A4 landscape, 297 x 210 mm, is 841.9 x 595.3 points.
    EXPECT_NEAR(page.width(), 841.9, 1);
    EXPECT_NEAR(page.height(), 595.3, 1);
    const QString t = pdftotext(pdf).simplified();
    for (const char* attendu : {"Parking Central", "Av. du Commerce 12", "Tél: 0811111111", "Rapport de caisse - Parking", "Période : 2026-12-01 au 2026-12-18",
                                "Succursale : Ma succursale", "Entrée FC", "Sortie USD", "Solde USD", "Ampoules", "Quincaillerie", "TOTAUX"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // Two receipts in FC (the empty currency counts as the user's), one expense in USD.
    EXPECT_TRUE(t.contains("TOTAUX 2 000,00 0,00 2 000,00 0,00 20,00 -20,00")) << t.toStdString();
    // Looks for a piece of the November amount, 99 999, so the check does not depend on which
    // blank separates the thousands.
    EXPECT_FALSE(t.contains("99"));
    EXPECT_FALSE(t.contains("7 777"));
}

TEST_F(RapportParking, EveryPageCarriesTheHeaderAndTheTableHeaderAndTheLastBalanceIsTheTotal)
{
    QList<QVariantMap> encs;
    // Minutes wrap after 59, so the times 10:00 to 10:19 occur twice and the sort also meets equal
    // keys. Eighty lines are enough to need a second page.
    for (int i = 0; i < 80; ++i) encs << enc("2026-12-03", qPrintable(QString("10:%1:00").arg(i % 60, 2, 10, QChar('0'))), "FC", 100);
    const RapportCaisseParking r = ParkingRapportCaisseScreen::lignesRapport(encs, {dep("2026-12-02", "FC", 500)}, "FC");
    const QByteArray pdf = ParkingRapportCaisseScreen::_buildPdf(r, "2026-12-01", "2026-12-18", "Toutes les succursales");
    const int pages = pagesPdf(pdf);
    ASSERT_GE(pages, 2);
    for (int i = 1; i <= pages; ++i) {
        // Equal -f and -l values read a single page, and -layout keeps the cells of a row on one
        // text line, which the header check relies on.
        const QString t = pdftotext(pdf, {"-f", QString::number(i), "-l", QString::number(i), "-layout"}).simplified();
        EXPECT_TRUE(t.contains("Rapport de caisse - Parking")) << i;
        EXPECT_TRUE(t.contains("Période : 2026-12-01 au 2026-12-18")) << i;
        EXPECT_TRUE(t.contains("Entrée FC Sortie FC Solde FC")) << i;
    }
    // The expense comes first: the balance starts below zero and ends at the total.
    const QString premiere = pdftotext(pdf, {"-f", "1", "-l", "1", "-layout"}).simplified();
    // Number, date, label, beneficiary, money out, balance. The empty entry cell prints nothing,
    // unlike the totals row, which does print 0,00.
    EXPECT_TRUE(premiere.contains("1 2026-12-02 Gardien Kalala 500,00 -500,00")) << premiere.toStdString();
    const QString derniere = pdftotext(pdf, {"-f", QString::number(pages), "-l", QString::number(pages), "-layout"}).simplified();
    // 80 x 100 = 8 000 in, 500 out, 7 500 left. The first 7 500,00 is the balance of the last
    // line, just before the totals row.
    EXPECT_TRUE(derniere.contains("7 500,00 TOTAUX 8 000,00 500,00 7 500,00")) << derniere.toStdString();
}

// The report read a row at a time from the device's tables is the document of the lines loaded
// whole: same order on a shared date (an expense before the day's receipts, a receipt before an
// expense of the same time, a receipt without a time first), same currencies and labels, same
// branch and period filter; and a period without lines says so.
TEST_F(RapportParking, TheReportReadRowByRowFromTheTablesIsTheOneOfTheLinesLoadedWhole)
{
    ligneLocale("parking_encaissements", enc("2026-12-03", "10:00:00", "FC", 1500));
    ligneLocale("parking_encaissements", enc("2026-12-03", "", "USD", 7, ""));
    QVariantMap sansHeure = enc("2026-12-03", "", "", 250, QVariant());
    // This row has no time at all, while the one before has an empty time; both must sort in the
    // same place on the two paths.
    sansHeure.remove("heure");
    ligneLocale("parking_encaissements", sansHeure);
    ligneLocale("parking_encaissements", enc("2026-12-02", "18:30:00", "EURO", 3));
    ligneLocale("parking_encaissements", enc("2026-11-30", "11:00:00", "FC", 99999));
    QVariantMap ailleurs = enc("2026-12-04", "11:00:00", "FC", 7777);
    ailleurs.insert("id_suc", "S2");
    ligneLocale("parking_encaissements", ailleurs);
    // The expenses cover a reason given, missing and empty, an empty currency, and a date after
    // the period's end.
    for (const auto& [jour, devise, montant, motif] : QList<std::tuple<const char*, const char*, double, QVariant>>{
             {"2026-12-03", "USD", 20, "Ampoules"}, {"2026-12-03", "", 40, QVariant()}, {"2026-12-01", "FCFA", 60, ""}, {"2026-12-20", "FC", 80, "Hors période"}}) {
        QVariantMap d{{"idm", "42"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", jour}, {"devise", devise}, {"montant", montant}, {"beneficiaire", "Kalala"}};
        if (motif.isValid()) d.insert("motif", motif);
        DatabaseService::instance().insert("depenses", d);
    }
    ParkingService s = service();
    // An empty branch means every branch, so the S2 receipt of 7 777 must appear in the second
    // pass and not in the first.
    for (const QString& suc : {QString("S1"), QString()}) {
        const RapportCaisseParking r = ParkingRapportCaisseScreen::lignesRapport(attendre(s.getEncaissements("2026-12-01", "2026-12-18", suc)),
                                                                                 attendre(s.getDepenses("2026-12-01", "2026-12-18", suc)), "FC");
        const SourceCaisseParking source = ParkingRapportCaisseScreen::sourceLocale(s.config(), "2026-12-01", "2026-12-18", suc);
        // The source knows its currencies and line count before any line is written, and they must
        // agree with the lists loaded whole.
        EXPECT_EQ(source.devises, r.devises);
        EXPECT_EQ(source.nombre, r.lignes.size());
        QBuffer flux;
        flux.open(QIODevice::WriteOnly);
        ParkingRapportCaisseScreen::ecrirePdf(flux, source, "2026-12-01", "2026-12-18", "Gombe");
        const QString lu = pdftotext(flux.data(), {"-layout"});
        // Compares the extracted text with its layout, not the bytes, so both writers must also
        // agree on columns and row order.
        EXPECT_EQ(lu, pdftotext(ParkingRapportCaisseScreen::_buildPdf(r, "2026-12-01", "2026-12-18", "Gombe"), {"-layout"})) << suc.toStdString();
        EXPECT_EQ(lu.contains("7 777"), suc.isEmpty());
        EXPECT_FALSE(lu.contains("99 999"));
        EXPECT_FALSE(lu.contains(QStringLiteral("Hors période")));
    }
    const SourceCaisseParking vide = ParkingRapportCaisseScreen::sourceLocale(s.config(), "2027-01-01", "2027-01-31", "S1");
    EXPECT_EQ(vide.nombre, 0);
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    // A source without lines still gives a readable document.
    ParkingRapportCaisseScreen::ecrirePdf(flux, vide, "2027-01-01", "2027-01-31", "Gombe");
    EXPECT_TRUE(pdftotext(flux.data()).contains(QStringLiteral("Aucune opération sur la période")));
}

TEST_F(RapportParking, EmptyPeriodAndAdministratorsBranchChoice)
{
    FauxDialogue faux;
    // Set before the screen opens, which then starts on all branches, shown as an empty id.
    admin();
    auto* e = ouvrirEcran<ParkingRapportCaisseScreen>();
    EXPECT_EQ(e->idSuccursale(), "");
    EXPECT_EQ(trouver<QLabel>(e, "ligneSuccursale")->text(), "Toutes les succursales");
    EXPECT_TRUE(trouver<QWidget>(e, "carteSuccursale")->isVisibleTo(e));
    e->du()->setDate(QDate(2026, 12, 20));
    // Moving the start past the end drags the end along, and the reverse below, so the period
    // cannot be inverted: the end was the 18th and follows to the 20th.
    EXPECT_EQ(e->au()->date(), QDate(2026, 12, 20));
    e->au()->setDate(QDate(2026, 12, 10));
    EXPECT_EQ(e->du()->date(), QDate(2026, 12, 10));
    e->choisirSuccursale("S2", "Kintambo");
    const QString t = pdftotext(generer(e, faux)).simplified();
    EXPECT_TRUE(t.contains("Succursale : Kintambo"));
    EXPECT_TRUE(t.contains(QStringLiteral("Aucune opération sur la période")));
    // Without lines there is no totals row either.
    EXPECT_FALSE(t.contains("TOTAUX"));
}

TEST_F(RapportParking, AFailedReadSaysSoAndTheButtonComesBack)
{
    enLigne();
    // The failure comes from the server's answer to the read, before any PDF exists, which is why
    // no sheet may open.
    serveur().forcer(ParkingService::script(), demo::Reponse::erreur("Base indisponible"));
    auto* e = ouvrirEcran<ParkingRapportCaisseScreen>();
    cliquer(e, "Générer le rapport");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Erreur lors de la génération : Exception: Base indisponible"))) << f->messages().join("|").toStdString();
    EXPECT_TRUE(trouver<QPushButton>(e, "Générer le rapport")->isEnabled());
    EXPECT_EQ(f->superpose<FeuilleBas>("optionsPdfParking"), nullptr);
}
}
