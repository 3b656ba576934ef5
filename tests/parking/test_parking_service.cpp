// The parking data service: the fee rule, durations and subscriptions as tables of cases; reads,
// saves and deletes locally and through the server script; ticket codes and keys; entries, exits
// and receipts written together, and what is resent after a cut.
#include "outils_parking.h"
#include "scripts_parking.h"
#include <QRegularExpression>
#include <QSet>
#include <limits>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the data service from its pure rules up to complete operations. The plain tests call
// static functions with tables of cases; the fixture tests go through a service that works on the
// local database, or on a demo server once enLigne is called. Entries, exits and new subscribers
// travel as an OperationParking holding a first row and its receipt: executer writes them and
// returns the operation with its progress marked, and passing that result back resumes where it
// stopped. The clock stands at 10:00:00 on 18 December 2026, so dates, codes and keys have known
// beginnings.
class ServiceParking : public ParkingTest {};

// An invalid mode leaves the key out of the tariff. The slice and the free minutes are QVariant so
// that a case can pass them as text, as a row or an answer may hold them.
QVariantMap tarif(const QVariant& mode, double prix, const QVariant& tranche, const QVariant& franchise, double plafond)
{
    QVariantMap t{{"prix", prix}, {"tranche_minutes", tranche}, {"franchise_minutes", franchise}, {"plafond_jour", plafond}};
    if (mode.isValid()) t.insert("mode", mode);
    return t;
}

TEST(RegleTarif, FeeOfAStayByModeSliceFreeMinutesAndDailyCap)
{
    struct Cas {
        QVariantMap tarif;
        int minutes;
        double attendu;
    };
    // 500 for each started hour after 15 free minutes, at most 3000 a day. The free minutes are
    // taken off first: 75 - 15 = 60 is one slice, 76 - 15 = 61 is two.
    const QVariantMap horaire = tarif("horaire", 500, 60, 15, 3000);
    // A daily flat rate bills started days, with at least one, and ignores the free minutes: a
    // stay of 0 minutes already costs 2000.
    const QVariantMap jour = tarif("forfait_jour", 2000, 60, 15, 0);
    // Worked case of 1500 minutes hourly: 1485 billed minutes make 25 slices, so 12500; the stay
    // has started two days, so the cap is 2 x 3000 = 6000. With the texts "30" and "5", 36 minutes
    // leave 31, hence two slices at 10.
    const Cas cas[] = {
        {horaire, 10, 0},       {horaire, 15, 0},      {horaire, 16, 500},     {horaire, 75, 500},
        {horaire, 76, 1000},    {horaire, 600, 3000},  {horaire, 1500, 6000},  {jour, 0, 2000},
        {jour, 1440, 2000},     {jour, 1441, 4000},
        // No mode reads as hourly; a subscription tariff also bills by the slice.
        {tarif(QVariant(), 500, 60, 0, 0), 61, 1000},
        {tarif("abonnement", 500, 60, 0, 0), 61, 1000},
        // A slice of 0, or the text 60.0, is a slice of one minute.
        {tarif("horaire", 10, 0, 0, 0), 7, 70},
        {tarif("horaire", 10, QString("60.0"), 0, 0), 7, 70},
        {tarif("horaire", 10, QString("30"), QString("5"), 0), 36, 20},
        // Free minutes beyond the stay: nothing, whatever the cap.
        {tarif("horaire", 500, 60, 120, 100), 90, 0},
        // No cap, and a cap above the fee, change nothing.
        {tarif("horaire", 500, 60, 0, 0), 600, 5000},
        {tarif("horaire", 500, 60, 0, 99999), 600, 5000},
        // The cap counts started days on the whole stay.
        {tarif("horaire", 500, 60, 0, 3000), 1441, 6000},
        {tarif("horaire", 500, 60, 0, 3000), 1440, 3000},
    };
    for (const Cas& c : cas)
        EXPECT_DOUBLE_EQ(ParkingService::computeMontant(c.tarif, c.minutes), c.attendu)
            << c.tarif.value("mode").toString().toStdString() << " " << c.minutes << " min";
}

TEST(RegleTarif, DurationIsWholeMinutesTruncatedAndNeverNegative)
{
    struct Cas {
        const char* entree;
        const char* sortie;
        int attendu;
    };
    // Seconds are dropped and not rounded: 59 seconds is 0 minutes and 61 seconds is 1. An exit
    // before the entry gives 0, as does a time that is empty or lacks its seconds. The last case
    // crosses two midnights: 24 h 30 is 1470 minutes.
    const Cas cas[] = {{"2026-12-18 10:00:00", "2026-12-18 10:00:59", 0}, {"2026-12-18 10:00:00", "2026-12-18 10:01:00", 1},
                       {"2026-12-18 10:00:00", "2026-12-18 10:01:01", 1}, {"2026-12-18 10:00:00", "2026-12-18 09:00:00", 0},
                       {"", "2026-12-18 10:00:00", 0},                    {"2026-12-18 10:00", "2026-12-18 11:00:00", 0},
                       {"2026-12-17 23:30:00", "2026-12-19 00:00:00", 1470}};
    for (const Cas& c : cas) EXPECT_EQ(ParkingService::dureeMinutes(c.entree, c.sortie), c.attendu) << c.entree << " → " << c.sortie;
}

TEST(RegleTarif, SubscriptionInForceThroughItsEndDate)
{
    // abonneValide receives only the subscriber and compares the end date with the application's
    // clock, so the clock has to be fixed first.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    struct Cas {
        QVariantMap abonne;
        bool attendu;
    };
    // A missing status counts as active, and a missing or empty end date as no end. The status is
    // compared exactly, so "Actif" with a capital is refused, and a suspended subscriber is
    // refused even with a later end date.
    const Cas cas[] = {{{{"statut", "actif"}, {"date_fin", "2026-12-18"}}, true},
                       {{{"date_fin", "2026-12-18"}}, true},
                       {{{"statut", "actif"}, {"date_fin", "2026-12-17"}}, false},
                       {{{"statut", "suspendu"}, {"date_fin", "2027-06-01"}}, false},
                       {{{"statut", "actif"}, {"date_fin", ""}}, true},
                       {{{"statut", "actif"}}, true},
                       {{{"statut", "Actif"}}, false}};
    for (const Cas& c : cas)
        EXPECT_EQ(ParkingService::abonneValide(c.abonne), c.attendu)
            << c.abonne.value("statut").toString().toStdString() << " " << c.abonne.value("date_fin").toString().toStdString();
    // This test has no fixture to restore the clock; left fixed, it would freeze the time for the
    // tests that follow.
    Horloge::liberer();
}

TEST(RegleTarif, NumberReadersOfRowsAndAnswers)
{
    EXPECT_EQ(ParkingService::_i(QString("7")), 7);
    EXPECT_EQ(ParkingService::_i(7.9), 7);
    // A number is truncated, but a text must be a whole number or it reads as 0. This is how the
    // slice text "60.0" above becomes 0, then a slice of one minute.
    EXPECT_EQ(ParkingService::_i(QString("7.9")), 0);
    EXPECT_EQ(ParkingService::_i(QVariant()), 0);
    EXPECT_DOUBLE_EQ(ParkingService::_d(QString(" 12.5 ")), 12.5);
    EXPECT_DOUBLE_EQ(ParkingService::_d(QString("abc")), 0);
    EXPECT_DOUBLE_EQ(ParkingService::_d(3), 3);
    // Infinity and NaN become 0, even when written as the text "inf", so one bad value cannot
    // spoil a sum.
    for (const QVariant& v : {QVariant(std::numeric_limits<double>::infinity()), QVariant(std::numeric_limits<double>::quiet_NaN()), QVariant(QString("inf"))})
        EXPECT_EQ(ParkingService::_d(v), 0) << v.toString().toStdString();
    EXPECT_TRUE(ParkingService::reseauMobile("Orange Money"));
    // Mobile networks are matched on the exact name, capitals included.
    EXPECT_FALSE(ParkingService::reseauMobile("orange money"));
    EXPECT_FALSE(ParkingService::reseauMobile("Cash"));
}

TEST_F(ServiceParking, TariffsAreTheMerchantsLiveRowsByLabelAndBranch)
{
    // The rows give just what differs from the fixture's defaults, which are this merchant, branch
    // S1 and a live status.
    ligneLocale("parking_tarifs", {{"libelle", "voiture"}, {"prix", 500}});
    ligneLocale("parking_tarifs", {{"libelle", "Camion"}, {"prix", 900}, {"id_suc", "S2"}});
    // A status of 1 marks a deleted row, which no list may show.
    ligneLocale("parking_tarifs", {{"libelle", "Bus"}, {"status", "1"}});
    ligneLocale("parking_tarifs", {{"libelle", "Autre marchand"}, {"idm", "7"}});
    ligneLocale("parking_tarifs", {{"libelle", "Moto"}});
    ParkingService s = service();
    QStringList noms;
    for (const auto& t : attendre(s.getTarifs("S1"))) noms << t.value("libelle").toString();
    EXPECT_EQ(noms, QStringList({"Moto", "voiture"}));
    noms.clear();
    // An empty branch lifts the branch filter, so the S2 tariff appears, while the deleted row and
    // the other merchant's stay out.
    for (const auto& t : attendre(s.getTarifs(""))) noms << t.value("libelle").toString();
    EXPECT_EQ(noms, QStringList({"Camion", "Moto", "voiture"}));
}

TEST_F(ServiceParking, SaveCompletesANewRowAndAnEditKeepsItsKeyAndBranch)
{
    ParkingService s = service();
    // Without an id the row is inserted, and the service fills in the status, the merchant, the
    // branch and the key.
    attendre(s.saveTarif({{"libelle", "Horaire"}, {"prix", 500.0}}));
    auto l = requete("SELECT * FROM parking_tarifs");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["status"].toString(), "0");
    EXPECT_EQ(l[0]["idm"].toString(), "42");
    EXPECT_EQ(l[0]["id_suc"].toString(), "S1");
    // The key is PKT, the merchant 42, the time as yyMMddHHmmss, then three digits that tell apart
    // rows made in the same second.
    EXPECT_TRUE(QRegularExpression("^PKT42261218100000\\d{3}$").match(l[0]["iu"].toString()).hasMatch()) << l[0]["iu"].toString().toStdString();
    const QString id = l[0]["id"].toString();
    // With an id the existing row is updated. The branch and key passed in are stored as given;
    // filling them again would move the row to S1 and break its link with the server's copy.
    attendre(s.saveTarif({{"libelle", "Horaire 2"}, {"prix", 600.0}, {"id_suc", "S9"}, {"iu", "CLE"}}, id));
    l = requete("SELECT * FROM parking_tarifs");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["libelle"].toString(), "Horaire 2");
    EXPECT_EQ(l[0]["id_suc"].toString(), "S9");
    EXPECT_EQ(l[0]["iu"].toString(), "CLE");
    // For tariffs, etat "no" marks the row as still to be uploaded.
    EXPECT_EQ(l[0]["etat"].toString(), "no");
}

TEST_F(ServiceParking, SubscriberBadgeIsMadeOnlyWhenEmpty)
{
    ParkingService s = service();
    attendre(s.saveAbonne({{"nom", "A"}}));
    // A single space is not empty: it is stored untouched, whereas a missing badge and an empty
    // one are both replaced.
    attendre(s.saveAbonne({{"nom", "B"}, {"badge", " "}}));
    attendre(s.saveAbonne({{"nom", "C"}, {"badge", ""}}));
    const auto l = requete("SELECT nom, badge FROM parking_abonnes ORDER BY nom");
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0]["badge"].toString().startsWith("BADGE42"));
    EXPECT_EQ(l[1]["badge"].toString(), " ");
    EXPECT_TRUE(l[2]["badge"].toString().startsWith("BADGE42"));
}

TEST_F(ServiceParking, NegativeTariffOrSubscriptionValuesAreRefusedAndNothingWritten)
{
    ParkingService s = service();
    for (const char* cle : {"prix", "tranche_minutes", "franchise_minutes", "plafond_jour", "penalite_perte"}) {
        QVariantMap v{{"libelle", "X"}, {"prix", 1.0}};
        // Replaces the valid price in the first pass and adds a second, negative field in the
        // others, so each field is refused by itself.
        v.insert(cle, -1);
        try {
            attendre(s.saveTarif(v));
            // Reached when nothing is thrown, which would otherwise let the case pass unnoticed.
            ADD_FAILURE() << cle << " négatif accepté";
        } catch (const ErreurParking& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Les valeurs négatives ne sont pas acceptées.")) << cle;
        }
    }
    EXPECT_THROW(attendre(s.saveAbonne({{"nom", "X"}, {"montant", -5.0}})), ErreurParking);
    // The check comes before the write, so neither table holds a row after the refusals.
    EXPECT_TRUE(requete("SELECT 1 FROM parking_tarifs UNION ALL SELECT 1 FROM parking_abonnes").isEmpty());
}

TEST_F(ServiceParking, DeleteIsSoftAndFlagsTheRowForUpload)
{
    // Starts as already uploaded, so the change back to "no" below can come only from the delete.
    const qint64 id = ligneLocale("parking_tarifs", {{"libelle", "Moto"}, {"etat", "ok"}});
    ParkingService s = service();
    attendre(s.deleteTarif(QString::number(id)));
    // The row leaves the lists but stays in the table, so the deletion itself can still be sent to
    // the server.
    EXPECT_TRUE(attendre(s.getTarifs("S1")).isEmpty());
    const auto l = requete("SELECT status, etat FROM parking_tarifs");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["status"].toString(), "1");
    EXPECT_EQ(l[0]["etat"].toString(), "no");
}

TEST_F(ServiceParking, PaymentModesFallBackToCash)
{
    ParkingService s = service();
    // With no account recorded the list still offers Cash, so a payment mode can be chosen.
    EXPECT_EQ(attendre(s.getComptes()), QStringList{"Cash"});
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "Cash"}, {"idm", "42"}, {"status", 0}});
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", ""}, {"idm", "42"}, {"status", 0}});
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "MPESA"}, {"idm", "42"}, {"status", 0}});
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "Banque"}, {"idm", "42"}, {"status", 1}});
    // The account with an empty name and the deleted one are skipped, and Cash appears once.
    EXPECT_EQ(attendre(s.getComptes()), QStringList({"Cash", "MPESA"}));
}

TEST_F(ServiceParking, TicketByCodePrefersTheOpenTicketThenTheNewestLiveOne)
{
    // The open ticket is inserted first and belongs to another branch: it must still win over the
    // paid one added later, and the search by code must not stop at the user's branch.
    ligneLocale("parking_tickets", {{"code_ticket", "PK1"}, {"etat", "en_cours"}, {"plaque", "OUVERT"}, {"id_suc", "S2"}});
    ligneLocale("parking_tickets", {{"code_ticket", "PK1"}, {"etat", "paye"}, {"plaque", "FERME"}});
    // Newest of all and open, but deleted, so it must not be returned.
    ligneLocale("parking_tickets", {{"code_ticket", "PK1"}, {"etat", "en_cours"}, {"plaque", "SUPPRIME"}, {"status", "1"}});
    ligneLocale("parking_tickets", {{"code_ticket", "PK2"}, {"etat", "paye"}, {"plaque", "ANCIEN"}});
    ligneLocale("parking_tickets", {{"code_ticket", "PK2"}, {"etat", "paye"}, {"plaque", "RECENT"}});
    ligneLocale("parking_tickets", {{"code_ticket", "PK3"}, {"idm", "7"}, {"etat", "en_cours"}});
    ParkingService s = service();
    EXPECT_EQ(attendre(s.getTicketByCode("PK1")).value_or(QVariantMap{}).value("plaque").toString(), "OUVERT");
    // Neither PK2 ticket is open, so the one added last is taken.
    EXPECT_EQ(attendre(s.getTicketByCode("PK2")).value_or(QVariantMap{}).value("plaque").toString(), "RECENT");
    // Another merchant's ticket gives the same empty result as a code that does not exist.
    EXPECT_FALSE(attendre(s.getTicketByCode("PK3")).has_value());
    EXPECT_FALSE(attendre(s.getTicketByCode("PK9")).has_value());
}

TEST_F(ServiceParking, EntriesOfOneSecondGetDistinctCodesAndKeys)
{
    ParkingService s = service();
    QSet<QString> codes, cles;
    // The clock does not move, so all sixty entries share one timestamp and differ by two final
    // digits. Sixty blind draws among 100 values would almost surely repeat, so the suffix cannot
    // be left to chance alone.
    for (int i = 0; i < 60; ++i) {
        const QVariantMap t = attendre(s.creerEntree("FC", "", "", QString("AB%1").arg(i), "", 0, "Voiture"));
        codes << t.value("code_ticket").toString();
        cles << t.value("iu").toString();
        EXPECT_TRUE(QRegularExpression("^PK261218100000\\d{2}$").match(t.value("code_ticket").toString()).hasMatch());
    }
    EXPECT_EQ(codes.size(), 60);
    EXPECT_EQ(cles.size(), 60);
}

TEST_F(ServiceParking, EntryWritesTheTicketAsTheAttendantOfTheOwnBranch)
{
    ParkingService s = service();
    const QVariantMap t = attendre(s.creerEntree("USD", "Cash", "A-01", "AB 12 CD", "3", 1500, "Moto"));
    const auto l = requete("SELECT * FROM parking_tickets");
    ASSERT_EQ(l.size(), 1);
    // The returned map carries the id of the stored row, which the exit needs later.
    EXPECT_EQ(t.value("id").toLongLong(), l[0]["id"].toLongLong());
    EXPECT_EQ(l[0]["heure_entree"].toString(), "2026-12-18 10:00:00");
    EXPECT_EQ(l[0]["date_operation"].toString(), "2026-12-18");
    EXPECT_EQ(l[0]["etat"].toString(), "en_cours");
    EXPECT_EQ(l[0]["agent_entree"].toString(), "Mbala");
    EXPECT_EQ(l[0]["id_suc"].toString(), "S1");
    // A flat rate paid on arrival fills both the amount due and the amount paid.
    EXPECT_DOUBLE_EQ(l[0]["montant_du"].toDouble(), 1500);
    EXPECT_DOUBLE_EQ(l[0]["montant_paye"].toDouble(), 1500);
    // A ticket's etat holds its parking state, so its upload mark lives in etat_sync instead,
    // unlike tariffs.
    EXPECT_EQ(l[0]["etat_sync"].toString(), "no");
    EXPECT_TRUE(l[0]["iu"].toString().startsWith("PKTK42261218100000"));
}

TEST_F(ServiceParking, ExitAndItsReceiptAreOneLocalTransaction)
{
    ParkingService s = service();
    const QVariantMap t = attendre(s.creerEntree("FC", "", "", "AB1", "", 0, "Voiture"));
    OperationParking op;
    op.genre = OperationParking::Genre::Sortie;
    // Prepares the closing fields for 90 minutes and 1000 paid; nothing is written until executer
    // runs.
    op.ligne = s.champsSortie(90, "Cash", t.value("id").toString(), 1000);
    // The receipt names its ticket by both code and id. The id is known here because the entry was
    // saved first.
    op.encaissement = s.ligneEncaissement("Stationnement AB1", "Cash", "AB1", "ticket", 1000, t.value("code_ticket").toString(), "FC",
                                          t.value("id").toString());
    // A receipt the database refuses must leave the ticket open.
    DatabaseService::instance().execute("CREATE TRIGGER refus BEFORE INSERT ON parking_encaissements BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    // The result replaces op, since it carries the error and the progress marks that the next call
    // works from.
    op = attendre(s.executer(op));
    EXPECT_FALSE(op.premierFait);
    // Said in French with what to do, never with SQLite's own text.
    EXPECT_EQ(op.erreur, QStringLiteral("L'opération n'a pas été enregistrée. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : "
                                        "vérifiez la saisie, puis réessayez."));
    // Closing the ticket and writing the receipt are undone together, so the stay can still be
    // paid.
    EXPECT_EQ(requete("SELECT etat FROM parking_tickets")[0]["etat"].toString(), "en_cours");
    DatabaseService::instance().execute("DROP TRIGGER refus");
    // The same operation is sent again without being rebuilt, which shows that a failure leaves it
    // fit for another try.
    op = attendre(s.executer(op));
    EXPECT_TRUE(op.complete());
    EXPECT_TRUE(op.erreur.isEmpty());
    const auto tk = requete("SELECT * FROM parking_tickets")[0];
    EXPECT_EQ(tk["etat"].toString(), "paye");
    EXPECT_EQ(tk["duree_minutes"].toInt(), 90);
    EXPECT_DOUBLE_EQ(tk["montant_paye"].toDouble(), 1000);
    EXPECT_EQ(tk["agent_sortie"].toString(), "Mbala");
    const auto enc = requete("SELECT * FROM parking_encaissements");
    // One receipt after two attempts: the refused one left nothing behind.
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0]["ticket_id"].toString(), t.value("id").toString());
    EXPECT_EQ(enc[0]["libelle"].toString(), "Stationnement AB1");
}

TEST_F(ServiceParking, ReceiptLabelIsTrimmedAndItsCurrencyDefaultsToTheUsers)
{
    ParkingService s = service();
    // The label ends with a space, and neither currency nor ticket is given: they are stored as
    // the trimmed text, the user's FC and an empty ticket id.
    const QVariantMap e = attendre(s.enregistrerEncaissement("Pénalité ticket perdu ", "Cash", "", "penalite", 2000));
    EXPECT_EQ(e.value("libelle").toString(), QStringLiteral("Pénalité ticket perdu"));
    const auto l = requete("SELECT * FROM parking_encaissements");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["devise"].toString(), "FC");
    EXPECT_EQ(l[0]["heure"].toString(), "10:00:00");
    EXPECT_EQ(l[0]["user"].toString(), "Mbala");
    EXPECT_EQ(l[0]["ticket_id"].toString(), "");
}

TEST_F(ServiceParking, ServerRefusalsAndBadAnswersBecomeErrors)
{
    enLigne();
    struct Cas {
        demo::Reponse reponse;
        const char* attendu;
    };
    // The server's own message is kept when there is one, with a general text otherwise. Valid
    // JSON that is not an object is an invalid answer, and an HTTP error reports its code and
    // ignores the message in the body.
    const Cas cas[] = {{demo::Reponse::erreur("Marchand inconnu"), "Exception: Marchand inconnu"},
                       {demo::Reponse::json(QJsonObject{{"status", "error"}}), "Exception: Erreur serveur"},
                       {demo::Reponse::brut("[1,2]", "application/json"), "Exception: Réponse invalide"},
                       {demo::Reponse::erreur("absent", 404), "Exception: HTTP 404"}};
    for (const Cas& c : cas) {
        serveur().forcer(ParkingService::script(), c.reponse);
        ParkingService s = service();
        try {
            attendre(s.getTarifs("S1"));
            ADD_FAILURE() << c.attendu;
        } catch (const ErreurParking& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.attendu));
        }
    }
    serveur().forcer(ParkingService::script(), demo::Reponse::brut("<html>", "text/html"));
    ParkingService s = service();
    // Only the error type is checked for a page that is not JSON; its wording is left open.
    EXPECT_THROW(attendre(s.getTarifs("S1")), ErreurParking);
    serveur().forcer(ParkingService::script(), demo::Reponse::json(QJsonObject{{"status", "success"}}));
    // A success without data is an empty list and not an error, and the payment modes then fall
    // back to Cash.
    EXPECT_TRUE(attendre(s.getTarifs("S1")).isEmpty());
    EXPECT_EQ(attendre(s.getComptes()), QStringList{"Cash"});
}

TEST_F(ServiceParking, OnlineReadsSendTheBranchAsChosen)
{
    enLigne();
    // The price is held as text on the server, so reading a tariff must cope with numbers in that
    // form.
    ligneServeur("parking_tarifs", {{"libelle", "Moto"}, {"prix", "500"}});
    ligneServeur("parking_tarifs", {{"libelle", "Bus"}, {"id_suc", "S2"}});
    ParkingService s = service();
    EXPECT_EQ(attendre(s.getTarifs("S1")).size(), 1);
    EXPECT_EQ(attendre(s.getTarifs("")).size(), 2);
    const auto reqs = serveur().requetesVers(ParkingService::script());
    ASSERT_GE(reqs.size(), 2);
    // The last request is the one made for all branches: it must carry no branch, not the user's
    // own S1.
    EXPECT_EQ(reqs.last().champ("id_suc"), "");
    EXPECT_EQ(reqs.last().champ("action"), "get_tarifs");
}

TEST_F(ServiceParking, OnlineEntryWithFlatRateLinksTheReceiptToTheServersTicketId)
{
    enLigne();
    ParkingService s = service();
    OperationParking op;
    op.genre = OperationParking::Genre::Entree;
    // Only builds the row. The ticket code is made at this point, so the receipt can carry it
    // before anything is sent.
    op.ligne = s.ligneEntree("FC", "Cash", "", "AB1", "", 1500, "Voiture");
    // No ticket id is passed because the server has yet to assign it; executer puts it in the
    // receipt once the ticket is stored.
    op.encaissement = s.ligneEncaissement("Stationnement forfait AB1", "Cash", "AB1", "ticket", 1500, op.ligne.value("code_ticket").toString(), "FC");
    op = attendre(s.executer(op));
    ASSERT_TRUE(op.complete()) << op.erreur.toStdString();
    const auto tickets = demo::lignesStockees(serveur(), "parking_tickets", "42");
    const auto encs = demo::lignesStockees(serveur(), "parking_encaissements", "42");
    ASSERT_EQ(tickets.size(), 1);
    ASSERT_EQ(encs.size(), 1);
    EXPECT_EQ(op.ligne.value("id").toString(), tickets[0].value("id").toVariant().toString());
    EXPECT_EQ(encs[0].value("ticket_id").toString(), tickets[0].value("id").toVariant().toString());
    // Amounts reach the server as text with a decimal, "1500.0", and whole numbers without one,
    // "0".
    EXPECT_EQ(tickets[0].value("montant_paye").toString(), "1500.0");
    EXPECT_EQ(tickets[0].value("duree_minutes").toString(), "0");
}

TEST_F(ServiceParking, CutBetweenClosingAndReceiptNamesWhatIsRecordedAndResendsOnlyTheReceipt)
{
    enLigne();
    ligneServeur("parking_tickets", {{"code_ticket", "PK1"}, {"etat", "en_cours"}, {"plaque", "AB1"}, {"heure_entree", "2026-12-18 08:00:00"}});
    const QString id = demo::lignesStockees(serveur(), "parking_tickets", "42")[0].value("id").toVariant().toString();
    // Counts down in the route below: the first receipt is cut off, and later ones reach the
    // normal script.
    int coupures = 1;
    serveur().routeAction(ParkingService::script(), "add_encaissement", [&coupures](const demo::Requete& r, demo::ServeurDemo& s) {
        if (coupures-- > 0) return demo::Reponse::coupure();
        return demo::parking::repondre(r, s);
    });
    ParkingService s = service();
    OperationParking op;
    op.genre = OperationParking::Genre::Sortie;
    op.ligne = s.champsSortie(120, "Cash", id, 1000);
    op.encaissement = s.ligneEncaissement("Stationnement AB1", "Cash", "AB1", "ticket", 1000, "PK1", "FC", id);
    op = attendre(s.executer(op));
    // Online, the closing and the receipt are two requests, so one can succeed alone, which the
    // local transaction rules out. The two marks say which half is done.
    EXPECT_TRUE(op.premierFait);
    EXPECT_FALSE(op.encaissementFait);
    EXPECT_TRUE(op.erreur.startsWith(QStringLiteral("Ticket clôturé, encaissement non enregistré : "))) << op.erreur.toStdString();
    EXPECT_EQ(demo::lignesStockees(serveur(), "parking_tickets", "42")[0].value("etat").toString(), "paye");
    // Counted before the second call, so the check below sees whether the resend closed the ticket
    // again.
    const int clotures = requetesAction("cloturer_ticket");
    op = attendre(s.executer(op));
    EXPECT_TRUE(op.complete()) << op.erreur.toStdString();
    EXPECT_EQ(requetesAction("cloturer_ticket"), clotures);
    const auto encs = demo::lignesStockees(serveur(), "parking_encaissements", "42");
    ASSERT_EQ(encs.size(), 1);
    // The resend keeps the key made with the receipt, by which the server can recognise it if the
    // first try had in fact arrived.
    EXPECT_EQ(encs[0].value("iu").toString(), op.encaissement.value("iu").toString());
}

TEST_F(ServiceParking, OnlineSubscriberKeepsItsKeyAndBadgeWhenOnlyItsFirstPaymentIsResent)
{
    enLigne();
    // Here the server answers with a refusal instead of dropping the connection; the first step
    // must be remembered in the same way.
    int refus = 1;
    serveur().routeAction(ParkingService::script(), "add_encaissement", [&refus](const demo::Requete& r, demo::ServeurDemo& s) {
        if (refus-- > 0) return demo::Reponse::erreur("Caisse fermée");
        return demo::parking::repondre(r, s);
    });
    ParkingService s = service();
    OperationParking op;
    op.genre = OperationParking::Genre::Abonne;
    // No key, badge or branch is given. They are added by executer and returned in op.ligne, which
    // is why the result must be kept for the second call.
    op.ligne = {{"nom", "Kabila"}, {"montant", 30000.0}, {"devise", "FC"}};
    op.encaissement = s.ligneEncaissement("Abonnement parking - Kabila", "Cash", "", "abonnement", 30000, {}, "FC");
    op = attendre(s.executer(op));
    EXPECT_EQ(op.erreur, QStringLiteral("Abonné enregistré, encaissement non enregistré : Exception: Caisse fermée"));
    const QString badge = op.ligne.value("badge").toString();
    EXPECT_TRUE(badge.startsWith("BADGE42"));
    op = attendre(s.executer(op));
    EXPECT_TRUE(op.complete()) << op.erreur.toStdString();
    // One request in all: the second call went straight to the payment.
    EXPECT_EQ(requetesAction("add_abonne"), 1);
    const auto abonnes = demo::lignesStockees(serveur(), "parking_abonnes", "42");
    ASSERT_EQ(abonnes.size(), 1);
    EXPECT_EQ(abonnes[0].value("badge").toString(), badge);
    EXPECT_EQ(abonnes[0].value("id_suc").toString(), "S1");
    EXPECT_EQ(demo::lignesStockees(serveur(), "parking_encaissements", "42").size(), 1);
}

TEST_F(ServiceParking, ReceiptSentTwiceUnderOneKeyIsStoredOnce)
{
    enLigne();
    ParkingService s = service();
    const QVariantMap l = s.ligneEncaissement("Stationnement AB1", "Cash", "AB1", "ticket", 1000);
    OperationParking op;
    op.genre = OperationParking::Genre::Sortie;
    // Marks the closing as done, so executer sends the receipt alone and no ticket is needed.
    op.premierFait = true;
    op.encaissement = l;
    // The returned progress is dropped on purpose, so the next call sends the same receipt under
    // the same key, as after a lost answer. The server must keep a single row.
    attendre(s.executer(op));
    attendre(s.executer(op));
    EXPECT_EQ(demo::lignesStockees(serveur(), "parking_encaissements", "42").size(), 1);
}

TEST_F(ServiceParking, HomeFiguresCountPresentsTodaysTicketsActiveSubscribersAndTakingsPerCurrency)
{
    // Still parked since the 10th: it counts among those present whatever its date, but not among
    // today's tickets.
    ligneLocale("parking_tickets", {{"etat", "en_cours"}, {"date_operation", "2026-12-10"}});
    ligneLocale("parking_tickets", {{"etat", "en_cours"}, {"date_operation", "2026-12-18"}});
    ligneLocale("parking_tickets", {{"etat", "paye"}, {"date_operation", "2026-12-18"}});
    ligneLocale("parking_tickets", {{"etat", "en_cours"}, {"date_operation", "2026-12-18"}, {"id_suc", "S2"}});
    // The home figure goes by status alone, so this subscriber counts despite an end date in the
    // past; abonneValide is the function that looks at the date.
    ligneLocale("parking_abonnes", {{"statut", "actif"}, {"date_fin", "2020-01-01"}});
    ligneLocale("parking_abonnes", {{"statut", "suspendu"}});
    ligneLocale("parking_encaissements", {{"montant", 1000}, {"devise", "FC"}, {"date_operation", "2026-12-18"}, {"type_operation", "ticket"}});
    ligneLocale("parking_encaissements", {{"montant", 500}, {"devise", ""}, {"date_operation", "2026-12-18"}, {"type_operation", "penalite"}});
    ligneLocale("parking_encaissements", {{"montant", 10}, {"devise", "USD"}, {"date_operation", "2026-12-18"}, {"type_operation", "ticket"}});
    ligneLocale("parking_encaissements", {{"montant", 7}, {"devise", "USD"}, {"date_operation", "2026-12-12"}, {"type_operation", "ticket"}});
    ligneLocale("parking_encaissements", {{"montant", 99}, {"devise", "USD"}, {"date_operation", "2026-12-11"}, {"type_operation", "ticket"}});
    ParkingService s = service();
    const QVariantMap st = attendre(s.statsDashboard());
    EXPECT_EQ(st.value("presents").toInt(), 2);
    // Today's tickets count open and paid ones alike, again without the one of S2.
    EXPECT_EQ(st.value("ticketsJour").toInt(), 2);
    EXPECT_EQ(st.value("abonnesActifs").toInt(), 1);
    const QVariantMap r = st.value("recetteJour").toMap();
    // 1000 plus the 500 without a currency, which counts as the user's FC.
    EXPECT_DOUBLE_EQ(r.value("FC").toDouble(), 1500);
    EXPECT_DOUBLE_EQ(r.value("USD").toDouble(), 10);
    EXPECT_EQ(r.size(), 2);
    const auto sept = attendre(s.recette7Jours());
    // Seven days including today run from the 12th to the 18th, so the 99 USD of the 11th is left
    // out. The oldest day comes first.
    ASSERT_EQ(sept.size(), 4);
    EXPECT_EQ(sept[0].value("date_operation").toString(), "2026-12-12");
    // Today's kinds per currency: the 10 USD ticket stays apart from the 1,000 FC one.
    QStringList rep;
    for (const auto& g : attendre(s.repartitionJour()))
        rep << g.value("type_operation").toString() + "/" + g.value("devise").toString() + "=" + QString::number(g.value("total").toDouble());
    // Here an empty currency stays a group of its own, unlike in the day's takings above, so a
    // caller has to put the user's currency in its place.
    EXPECT_EQ(rep, QStringList({"penalite/=500", "ticket/FC=1000", "ticket/USD=10"}));
}

TEST_F(ServiceParking, OnlineHomeFiguresComeFromTheScript)
{
    enLigne();
    ligneServeur("parking_tickets", {{"etat", "en_cours"}, {"date_operation", "2026-12-18"}});
    ParkingService s = service();
    const QVariantMap st = attendre(s.statsDashboard());
    EXPECT_EQ(st.value("presents").toInt(), 1);
    EXPECT_EQ(st.value("ticketsJour").toInt(), 1);
    serveur().forcer(ParkingService::script(), demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", QJsonArray{}}}));
    // The figures must come as an object; a list, even an empty one, is refused instead of being
    // shown as zeros.
    EXPECT_THROW(attendre(s.statsDashboard()), ErreurParking);
    serveur().forcer(ParkingService::script(),
                     demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"presents", "7"}, {"recetteJour", QJsonArray{}}}}}));
    const QVariantMap st2 = attendre(s.statsDashboard());
    // A count sent as text is still read as a number.
    EXPECT_EQ(st2.value("presents").toInt(), 7);
    // Inside the figures an empty list is accepted for the takings and reads as no currency at
    // all.
    EXPECT_TRUE(st2.value("recetteJour").toMap().isEmpty());
}
}
